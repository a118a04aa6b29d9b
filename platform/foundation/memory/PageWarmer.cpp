#include "platform/foundation/memory/PageWarmer.h"

#include "platform/foundation/memory/MemoryTuning.h"

#include <sys/mman.h>

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>

namespace pf::memory {

void faultIn(char* begin, size_t bytes)
{
#ifdef MADV_POPULATE_WRITE
    // Aligned down to a page, as the call asks; the page before holds the owner's own bytes,
    // which faulting in leaves as they are. A kernel without the call answers an error: the
    // owner then faults the pages in itself, as it would have done anyway.
    constexpr uintptr_t kPage = 4096;
    // A huge page at a time: the call holds the memory map's lock while it faults, and the
    // filling thread's own allocations wait for that lock.
    constexpr uintptr_t kPiece = uintptr_t(2) * 1024 * 1024;
    const uintptr_t end = reinterpret_cast<uintptr_t>(begin) + bytes;
    for (uintptr_t first = reinterpret_cast<uintptr_t>(begin) & ~(kPage - 1); first < end;) {
        const uintptr_t last = std::min(end, (first + kPiece) & ~(kPiece - 1));
        madvise(reinterpret_cast<void*>(first), last - first, MADV_POPULATE_WRITE);
        first = last;
    }
#else
    (void)begin;
    (void)bytes;
#endif
}

namespace {

// Threads that fault memory in for every warmer, started the first time one is needed and
// stopped and joined when the program exits. Starting a thread for each stretch would map its
// stack on the filling thread, and mapping waits for the faulting already under way: the very
// wait warming is meant to take off the filling thread.
class WarmingThreads {
public:
    static constexpr int kThreads = 3;

    static WarmingThreads& shared()
    {
        static WarmingThreads threads;
        return threads;
    }

    ~WarmingThreads()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_posted.notify_all();
        for (std::thread& thread : m_threads)
            thread.join();
    }

    // False when no thread could be had.
    bool post(std::promise<void>& done, char* begin, size_t bytes)
    {
        std::lock_guard lock(m_mutex);
        if (!m_started)
            start();
        if (m_threads.empty() || m_stopping)
            return false;
        m_tasks.push_back(Task{std::move(done), begin, bytes});
        m_posted.notify_one();
        return true;
    }

private:
    struct Task {
        std::promise<void> done;
        char* begin;
        size_t bytes;
    };

    WarmingThreads() = default;

    void start()
    {
        m_started = true;
        for (int i = 0; i < kThreads; ++i) {
            try {
                m_threads.emplace_back([this] { run(); });
            } catch (const std::system_error&) {
                break;
            }
        }
    }
    // Until the program exits; a stretch posted before is faulted in first, since its owner
    // may be waiting on it.
    void run()
    {
        for (;;) {
            Task task;
            {
                std::unique_lock lock(m_mutex);
                m_posted.wait(lock, [&] { return m_stopping || !m_tasks.empty(); });
                if (m_tasks.empty())
                    return;
                task = std::move(m_tasks.front());
                m_tasks.pop_front();
            }
            faultIn(task.begin, task.bytes);
            task.done.set_value();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_posted;
    std::deque<Task> m_tasks;
    std::vector<std::thread> m_threads;
    bool m_started = false;
    bool m_stopping = false;
};

} // namespace

void PageWarmer::begin(char* base, size_t size, size_t filled)
{
    m_base = base;
    m_size = size;
    m_warmed = std::min(filled, size);
    m_next = kNever;
    if (size >= kSmallest && !isPlain())
        warmNext();
}

void PageWarmer::warmNext()
{
    const size_t from = m_warmed;
    const size_t to = std::min(m_size, from + kStretch);
    m_warmed = to;
    // The next stretch is asked for once the filling is half a stretch from the warm end.
    m_next = to < m_size ? to - kStretch / 2 : kNever;
    if (to <= from)
        return;
    std::promise<void> done;
    std::future<void> warmed = done.get_future();
    // With no thread to spare, the filling faults the pages in itself.
    if (WarmingThreads::shared().post(done, m_base + from, to - from))
        m_pending.push_back(std::move(warmed));
}

void PageWarmer::wait()
{
    for (std::future<void>& pending : m_pending)
        pending.wait();
    m_pending.clear();
}

} // namespace pf::memory
