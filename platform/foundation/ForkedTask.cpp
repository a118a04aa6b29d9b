/*
 * Runs work in a forked child and reports its result back on the parent's event loop. start makes
 * a close-on-exec pipe and forks. The child runs the work, writes an encoded answer (success flag,
 * then the error's domain, code, description and reason) into the pipe and leaves with _exit. The
 * parent keeps the read end in a self-deleting ChildWatch. That watch collects bytes until end of
 * file or the time limit, reaps the child, decodes the answer and calls done. Two flags gate
 * forking: g_disabled, set by disable(), and g_isChild, set in every child so that a child never
 * forks again.
 */
#include "platform/foundation/ForkedTask.h"

#include "platform/foundation/Log.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDataStream>
#include <QIODevice>
#include <QObject>
#include <QSocketNotifier>
#include <QTimer>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace pf {

namespace {

std::atomic<bool> g_disabled{false};
bool g_isChild = false;

// The field order here must match decodedAnswer exactly; the error fields are written even on
// success.
QByteArray encodedAnswer(bool ok, const Error& error)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << ok << error.domain() << qint32(error.code()) << error.localizedDescription()
        << error.localizedFailureReason();
    return bytes;
}

// Answers false for a truncated or malformed answer, such as one cut off when the child was killed
// mid-write. `error` is filled only when the child reported failure.
bool decodedAnswer(const QByteArray& bytes, bool* ok, Error* error)
{
    QDataStream in(bytes);
    QString domain, description, reason;
    qint32 code = 0;
    in >> *ok >> domain >> code >> description >> reason;
    if (in.status() != QDataStream::Ok)
        return false;
    if (!*ok)
        *error = Error::make(domain, code, description, reason);
    return true;
}

// The parent's side of one child: its answer as it arrives, its end, and its time limit.
class ChildWatch : public QObject {
public:
    // Deletes itself through deleteLater in finish, so start creates it with new and keeps no
    // pointer; the notifier is its QObject child.
    ChildWatch(pid_t pid, int readFd, ForkedTask::Done done, std::chrono::milliseconds limit)
        : m_pid(pid), m_readFd(readFd), m_done(std::move(done))
    {
        m_notifier = new QSocketNotifier(readFd, QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, [this] { readAnswer(); });
        m_limit.setSingleShot(true);
        // After SIGKILL, finish's waitpid reaps the child; the status is then "signaled", not
        // "exited", so done gets ran false.
        connect(&m_limit, &QTimer::timeout, this, [this] {
            PF_WARN("A child process took longer than its limit and is ended.");
            ::kill(m_pid, SIGKILL);
            finish();
        });
        m_limit.start(int(limit.count()));
    }

private:
    // The descriptor is non-blocking, so this drains everything available. EAGAIN means the child
    // is still running, so the next activation resumes here.
    void readAnswer()
    {
        char buffer[4096];
        for (;;) {
            const ssize_t got = ::read(m_readFd, buffer, sizeof buffer);
            if (got > 0) {
                m_answer.append(buffer, got);
                continue;
            }
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0 && errno == EAGAIN)
                return;
            break; // the child has closed its end: it is ending
        }
        finish();
    }

    // The notifier and timer are switched off before the descriptor is closed so neither fires
    // again. m_done is moved out before deleteLater, which only defers deletion, so done still
    // runs safely afterwards.
    void finish()
    {
        m_notifier->setEnabled(false);
        m_limit.stop();
        ::close(m_readFd);
        int status = 0;
        while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) { }
        bool ok = false;
        Error error;
        // For example, a child killed by SIGKILL fails WIFEXITED, and one that left with _exit(2)
        // fails the status check; both give ran false and ok false.
        const bool ran = WIFEXITED(status) && WEXITSTATUS(status) == 0 && decodedAnswer(m_answer, &ok, &error);
        ForkedTask::Done done = std::move(m_done);
        deleteLater();
        if (done)
            done(ran, ran && ok, error);
    }

    pid_t m_pid;
    int m_readFd;
    ForkedTask::Done m_done;
    QSocketNotifier* m_notifier = nullptr;
    QTimer m_limit;
    QByteArray m_answer;
};

// The child: runs the work, hands its answer up and ends without running anything of the
// parent's (no exit handlers, no static destructors, no buffered output written twice).
[[noreturn]] void runChild(int writeFd, const ForkedTask::Work& work)
{
    // Set before the work runs, so code inside it sees isChild() true and isEnabled() false.
    g_isChild = true;
    // A signal meant for the parent's session is no business of the child's handlers.
    for (int signal : {SIGTERM, SIGHUP, SIGINT})
        ::signal(signal, SIG_DFL);
    bool ok = false;
    Error error;
    try {
        ok = work(&error);
    } catch (const std::exception& e) {
        ok = false;
        error = Error::make(kPFFoundationErrorDomain, kErrorFileWrite, QString::fromLocal8Bit(e.what()));
    }
    const QByteArray answer = encodedAnswer(ok, error);
    const char* data = answer.constData();
    qsizetype left = answer.size();
    // Loops over partial writes. A failed write exits with status 2, which the parent reads as "no
    // answer".
    while (left > 0) {
        const ssize_t written = ::write(writeFd, data, size_t(left));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            ::_exit(2);
        data += written;
        left -= written;
    }
    ::_exit(0);
}

} // namespace

bool ForkedTask::isEnabled()
{
    // The environment is read once per process. QCoreApplication is required because ChildWatch
    // relies on the event loop.
    static const bool offByEnvironment = qEnvironmentVariableIntValue("QUILLORY_NO_FORK") == 1;
    return !offByEnvironment && !g_disabled.load() && !g_isChild && QCoreApplication::instance();
}

void ForkedTask::disable()
{
    g_disabled.store(true);
}

bool ForkedTask::isChild()
{
    return g_isChild;
}

// Answers true as soon as the child exists; done comes later on the event loop. The parent closes
// its write end so that end of file arrives once the child exits.
bool ForkedTask::start(Work work, Done done, std::chrono::milliseconds limit)
{
    if (!isEnabled())
        return false;
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return false;
    const pid_t pid = ::fork();
    if (pid < 0) {
        PF_WARN("No child process could be started: %s", std::strerror(errno));
        ::close(fds[0]);
        ::close(fds[1]);
        return false;
    }
    if (pid == 0) {
        ::close(fds[0]);
        runChild(fds[1], work);
    }
    ::close(fds[1]);
    ::fcntl(fds[0], F_SETFL, ::fcntl(fds[0], F_GETFL) | O_NONBLOCK);
    new ChildWatch(pid, fds[0], std::move(done), limit);
    return true;
}

} // namespace pf
