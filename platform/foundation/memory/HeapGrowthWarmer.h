#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>

namespace pf::memory {

// For as long as it lives, faults in on a thread of its own the memory the first thread's heap
// has taken from the system and not used yet, a stretch ahead of where its owner has reached.
// Reading a large archive, or duplicating a large selection, grows that heap by hundreds of
// megabytes, and each fresh page would otherwise be met by the owner; where the system hands its
// free memory back to a host, as a virtual machine's balloon does, such pages are slow to touch
// first. Faulting in writes nothing, so it never races malloc's own use of the pages.
//
// The owner says how far it has reached; the first place it gives, and then each time it has
// gone a quarter of the stretch on, the warming thread is woken to fault in from there up to a
// stretch past it, so that warm memory lies at least three quarters of a stretch ahead. The
// thread never wakes by itself and is stopped and joined when the warmer goes.
//
// Only of use once setUpProcessHeap has been called: a heap grown 128 KB at a time leaves nothing
// ahead to fault in. Does nothing with the memory tricks off, when made off the first thread
// (whose allocations come from heaps of other kinds) or where no thread can be had.
class HeapGrowthWarmer {
public:
    // How far past the highest place reached memory is faulted in: enough for what a reading
    // thread allocates in tens of milliseconds, without holding much the heap may never use.
    static constexpr size_t kAhead = size_t(16) * 1024 * 1024;

    HeapGrowthWarmer();
    ~HeapGrowthWarmer();
    HeapGrowthWarmer(const HeapGrowthWarmer&) = delete;
    HeapGrowthWarmer& operator=(const HeapGrowthWarmer&) = delete;

    bool isWarming() const { return m_thread.joinable(); }
    // The owner has just been given `place` by malloc (a new object, say); memory from the
    // first thread's heap grows upwards, so the highest such place is about where it has reached.
    // Places off that heap are ignored. Called by the owner alone.
    void reached(const void* place)
    {
        if (reinterpret_cast<uintptr_t>(place) >= m_nextAsk)
            ask(reinterpret_cast<uintptr_t>(place));
    }

private:
    void ask(uintptr_t at);
    void run();

    uintptr_t m_nextAsk = UINTPTR_MAX; // the owner's: where it next wakes the warming thread
    std::mutex m_mutex;
    std::condition_variable m_asked;
    uintptr_t m_reached = 0; // under m_mutex: the owner's place when it last asked
    uintptr_t m_target = 0; // under m_mutex: where warming is to reach
    bool m_stopping = false; // under m_mutex
    std::thread m_thread;
};

} // namespace pf::memory
