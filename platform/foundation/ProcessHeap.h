#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace pf {

// Sets up the process's heap as the program runs it; called once at start-up, before any thread
// but the first is started.
//
// When a heap must grow, malloc takes 64 MB more than it lacks from the system rather than the
// 128 KB it takes by default. Reading or writing a map's drawing of 100,000 objects grows a
// thread's heap by hundreds of megabytes, and each step is a call into the system that waits on
// the memory map, behind the threads faulting in memory beside it; opened in the window, such a
// drawing shows about a tenth sooner. Pages are still only taken as they are used.
void growHeapsInLargeSteps();

// For as long as it lives, faults in on a thread of its own the memory the first thread's heap
// has taken from the system and not used yet, as the heap grows. Reading a drawing of a million
// objects grows that heap by gigabytes, and each fresh page would otherwise be met by the
// reading thread; where the system hands its free memory back to a host, as a virtual machine's
// balloon does, such pages are slow to touch first. Faulting in writes nothing, so it never
// races malloc's own use of the pages.
//
// Does nothing when made off the first thread (whose allocations come from heaps of other
// kinds) or where no thread can be had.
class HeapGrowthWarmer {
public:
    HeapGrowthWarmer();
    ~HeapGrowthWarmer();
    HeapGrowthWarmer(const HeapGrowthWarmer&) = delete;
    HeapGrowthWarmer& operator=(const HeapGrowthWarmer&) = delete;

    bool isWarming() const { return m_thread.joinable(); }

private:
    void run(char* from);

    std::mutex m_mutex;
    std::condition_variable m_stopped;
    std::atomic<bool> m_stopping{false};
    std::thread m_thread;
};

} // namespace pf
