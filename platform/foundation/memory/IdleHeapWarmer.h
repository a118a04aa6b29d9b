#pragma once

#include "platform/foundation/memory/MemoryTuning.h"

#include <algorithm>
#include <cstddef>
#include <memory>

namespace pf::memory {

// While the program waits for its user, faults in on a thread of its own the top of the first
// thread's heap: memory malloc has taken from the system and not handed out yet, which the next
// edit is given first. An edit of a large selection takes tens of megabytes the heap has only
// just taken (its undo step, the inspectors' observation of each object); where the system hands
// its free memory back to a host, as a virtual machine's balloon does, such pages are slow to
// touch first, and an edit of 100,000 objects spent up to a sixth of its time meeting them.
//
// How much is kept warm follows what the heap holds besides the room it keeps at its top, up to
// 64 MB: an edit of all of a drawing's objects takes a good part of what they hold again (Select
// All of 100,000 objects took 42 MB of the 70 MB they held), so a small drawing's program keeps
// little warm it may never use, and a large one's has ready what such an edit takes. The top is looked at each time the
// main thread's loop goes to sleep, and warmed when the heap's end has moved since; pages already in are passed over.
//
// Only of use once setUpProcessHeap has been called: a heap grown 128 KB at a time has nothing
// ahead to warm. Does nothing with the memory tricks off or where no thread can be had.
class IdleHeapWarmer {
public:
    static constexpr size_t kMostAhead = size_t(64) * 1024 * 1024;

    // How much of the top of a heap of `heapBytes` is kept warm.
    static constexpr size_t stretchFor(size_t heapBytes)
    {
        return std::min(kMostAhead, heapBytes - std::min(heapBytes, kHeapTopPad));
    }

    // Makes the program's warmer, watching the main thread's loop until the program exits;
    // called once on that thread, after the application object is made. Later calls do nothing.
    static void install();

    // Watches the main thread's loop for as long as it lives; made on that thread.
    IdleHeapWarmer();
    ~IdleHeapWarmer();
    IdleHeapWarmer(const IdleHeapWarmer&) = delete;
    IdleHeapWarmer& operator=(const IdleHeapWarmer&) = delete;

    bool isWatching() const { return m_watching != nullptr; }

private:
    class Watching;
    std::unique_ptr<Watching> m_watching;
};

} // namespace pf::memory
