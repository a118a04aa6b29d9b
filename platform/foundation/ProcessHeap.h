#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>

namespace pf {

// For as long as it lives, faults in on a thread of its own the memory the first thread's heap
// has taken from the system and not used yet, a little ahead of where its owner has reached.
// Reading a drawing of a million objects grows that heap by gigabytes, and each fresh page would
// otherwise be met by the reading thread; where the system hands its free memory back to a host,
// as a virtual machine's balloon does, such pages are slow to touch first. Faulting in writes
// nothing, so it never races malloc's own use of the pages.
//
// Only of use once memory::setUpProcessHeap has been called: a heap grown 128 KB at a time
// leaves nothing ahead to fault in. Does nothing with the memory tricks off, when made off the
// first thread (whose allocations come from heaps of other kinds) or where no thread can be had.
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
    // Places off that heap are ignored. Called by one thread.
    void reached(const void* place)
    {
        const uintptr_t at = reinterpret_cast<uintptr_t>(place);
        if (at > m_reached.load(std::memory_order_relaxed) && at < m_break.load(std::memory_order_relaxed))
            m_reached.store(at, std::memory_order_relaxed);
    }

private:
    void run(char* from);

    std::atomic<uintptr_t> m_reached{0};
    std::atomic<uintptr_t> m_break{0}; // as the warming thread last saw it
    std::mutex m_mutex;
    std::condition_variable m_stopped;
    bool m_stopping = false; // under m_mutex
    std::thread m_thread;
};

} // namespace pf
