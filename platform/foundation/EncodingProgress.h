#pragma once

#include <QtGlobal>

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

namespace pf {

// How far the encoding of an archive has got, handed to a thread that writes the archive out
// behind it: the encoding thread marks entries finished, the writing thread waits for them.
// Nothing of the archive is shared through it; it only orders the two threads, so that what
// the encoding thread wrote before a mark is seen by the writing thread after it.
class EncodingProgress {
public:
    struct Mark {
        size_t ready = 0; // entries below this are finished and stay as they are
        quint64 uidBound = 0; // every UID they refer to is below this
        bool done = false; // encoding is over: nothing more comes
    };
    static constexpr size_t kNone = ~size_t(0);

    EncodingProgress() = default;
    // Stops the writing thread and waits for it.
    ~EncodingProgress() { stop(); }
    EncodingProgress(const EncodingProgress&) = delete;
    EncodingProgress& operator=(const EncodingProgress&) = delete;

    // Runs `write` on a thread of its own; false when no thread could be had.
    bool start(std::function<void()> write);
    bool isStarted() const { return m_thread.joinable(); }
    // Waits for the writing thread to end; a stop asked for beforehand ends it early.
    void join();
    void stop();

    // From the encoding thread. Answers the conditional reference the writing thread waits for,
    // or kNone, for the encoding thread to answer when it can.
    size_t advance(size_t ready, quint64 uidBound);
    void finish(size_t ready, quint64 uidBound);
    void answer(quint64 uid);

    // From the writing thread: the mark once it is past `written` or done; none when stopped.
    std::optional<Mark> waitBeyond(size_t written);
    // The UID conditional reference `conditional` resolves to, once the encoding thread knows it
    // for good; none when encoding ends first (the reference then reads as resolved) or stops.
    // `stopped` says which.
    std::optional<quint64> waitForAnswer(size_t conditional, bool& stopped);
    bool isStopped();

private:
    std::mutex m_mutex;
    std::condition_variable m_moved;
    Mark m_mark;
    bool m_stopped = false;
    size_t m_wanted = kNone;
    std::optional<quint64> m_answer;
    std::thread m_thread;
};

} // namespace pf
