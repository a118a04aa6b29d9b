/*
 * Orders an encoding thread and a writing thread through one mutex and one condition variable. The
 * encoding thread publishes marks and answers, and the writing thread waits on them. stop() wakes
 * every waiter and then joins. The other notifications use notify_one, since only the writing
 * thread waits.
 */
#include "platform/foundation/EncodingProgress.h"

#include <system_error>

namespace pf {

bool EncodingProgress::start(std::function<void()> write)
{
    try {
        m_thread = std::thread(std::move(write));
        return true;
    } catch (const std::system_error&) {
        return false;
    }
}

void EncodingProgress::join()
{
    if (m_thread.joinable())
        m_thread.join();
}

void EncodingProgress::stop()
{
    {
        std::lock_guard lock(m_mutex);
        // Set under the lock before notifying, so a waiter checking its predicate cannot miss it.
        m_stopped = true;
    }
    m_moved.notify_all();
    join();
}

size_t EncodingProgress::advance(size_t ready, quint64 uidBound)
{
    size_t wanted = kNone;
    {
        std::lock_guard lock(m_mutex);
        m_mark.ready = ready;
        m_mark.uidBound = uidBound;
        // While an answer is posted and not yet taken, kNone keeps the encoding thread from
        // answering twice.
        if (!m_answer)
            wanted = m_wanted;
    }
    m_moved.notify_one();
    return wanted;
}

void EncodingProgress::finish(size_t ready, quint64 uidBound)
{
    {
        std::lock_guard lock(m_mutex);
        m_mark = Mark{ready, uidBound, true};
    }
    m_moved.notify_one();
}

void EncodingProgress::answer(quint64 uid)
{
    {
        std::lock_guard lock(m_mutex);
        m_answer = uid;
    }
    m_moved.notify_one();
}

std::optional<EncodingProgress::Mark> EncodingProgress::waitBeyond(size_t written)
{
    std::unique_lock lock(m_mutex);
    // The predicate also guards against spurious wakeups; a stop wins over a done mark.
    m_moved.wait(lock, [&] { return m_stopped || m_mark.done || m_mark.ready > written; });
    if (m_stopped)
        return std::nullopt;
    return m_mark;
}

std::optional<quint64> EncodingProgress::waitForAnswer(size_t conditional, bool& stopped)
{
    std::unique_lock lock(m_mutex);
    m_wanted = conditional;
    // Any stale answer to an earlier request is dropped before waiting.
    m_answer.reset();
    m_moved.wait(lock, [&] { return m_stopped || m_mark.done || m_answer.has_value(); });
    // Cleared after waking, so advance() stops reporting a request nobody waits on any more.
    m_wanted = kNone;
    stopped = m_stopped;
    if (m_stopped || !m_answer)
        return std::nullopt;
    const quint64 uid = *m_answer;
    // Consumed here, so the next request starts without an answer.
    m_answer.reset();
    return uid;
}

bool EncodingProgress::isStopped()
{
    std::lock_guard lock(m_mutex);
    return m_stopped;
}

} // namespace pf
