#include "platform/foundation/memory/BackgroundRelease.h"

#include "platform/foundation/memory/MemoryTuning.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

namespace pf::memory {

namespace {

class ReleaseThread {
public:
    // Made on first use, so destroyed, and joined, before whatever was made earlier at exit.
    static ReleaseThread& shared()
    {
        static ReleaseThread thread;
        return thread;
    }

    ~ReleaseThread()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_posted.notify_one();
        if (m_thread.joinable())
            m_thread.join();
    }

    // False when no thread could be had.
    bool post(std::shared_ptr<void>& memory)
    {
        std::lock_guard lock(m_mutex);
        if (m_stopping)
            return false;
        if (!m_thread.joinable()) {
            try {
                m_thread = std::thread([this] { run(); });
            } catch (const std::system_error&) {
                return false;
            }
        }
        m_queue.push_back(std::move(memory));
        m_posted.notify_one();
        return true;
    }

private:
    ReleaseThread() = default;

    // Until the program exits and nothing is left to free.
    void run()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_posted.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
            if (m_queue.empty())
                return;
            std::shared_ptr<void> memory = std::move(m_queue.front());
            m_queue.pop_front();
            lock.unlock();
            memory.reset();
            lock.lock();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_posted;
    std::deque<std::shared_ptr<void>> m_queue;
    bool m_stopping = false;
    std::thread m_thread;
};

} // namespace

void releaseInBackground(std::shared_ptr<void> memory)
{
    if (!memory || isPlain())
        return; // let go of here
    ReleaseThread::shared().post(memory); // when it cannot, `memory` is let go of here
}

} // namespace pf::memory
