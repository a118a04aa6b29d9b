/*
 * Provides the helpers the tests share: paths to the temporary home and the fixtures, a wait that
 * keeps the Qt event loop turning, a way to run code without root's permission override, and a
 * FIFO guard. The guard's writer thread wakes a reader blocked on the FIFO. That thread and the
 * destructor share m_stopping under m_mutex, and the destructor sets it before joining the thread.
 */
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>

#include <thread>

#include <fcntl.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace quillory::test {

QString homeFolder()
{
    return qEnvironmentVariable("HOME");
}

QString fixturePath(const QString& name)
{
#ifdef QUILLORY_FIXTURES_DIR
    return QDir(QStringLiteral(QUILLORY_FIXTURES_DIR)).filePath(name);
#else
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("fixtures/") + name);
#endif
}

bool waitUntil(const std::function<bool()>& condition, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    // The condition is tested before the deadline, so a zero timeout still answers true when the
    // condition already holds.
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        // Events are processed for at most 10 ms per turn, so the condition is checked again soon
        // after each batch.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

void runWithoutPermissionOverride(const std::function<void()>& body)
{
    // body is captured by reference; the join below keeps it alive for the thread's whole run.
    std::thread worker([&body] {
        if (::geteuid() == 0) {
            __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
            __user_cap_data_struct data[2] = {};
            ::syscall(SYS_capget, &header, data);
            // Each capability's bit is cleared from the effective set only, and only on this
            // thread: for example, capability 1 clears bit 1 of data[0].
            for (int capability : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER})
                data[capability / 32].effective &= ~(1u << (capability % 32));
            ::syscall(SYS_capset, &header, data);
        }
        body();
    });
    worker.join();
}

FifoGuard::FifoGuard(const QString& path, int releaseAfterMs) : m_path(path)
{
    m_made = ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
    if (!m_made)
        return;
    m_writer = std::thread([this, releaseAfterMs] {
        std::unique_lock lock(m_mutex);
        auto wait = std::chrono::milliseconds(releaseAfterMs);
        while (!m_stop.wait_for(lock, wait, [this] { return m_stopping; })) {
            // Succeeds only while a reader has the FIFO open, blocked or not.
            const int fd = ::open(QFile::encodeName(m_path).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) {
                m_released = true;
                ::close(fd);
            }
            // After the first wait of releaseAfterMs, the writer tries again every 100 ms until it
            // is stopped.
            wait = std::chrono::milliseconds(100);
        }
    });
}

FifoGuard::~FifoGuard()
{
    if (!m_writer.joinable())
        return;
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_stop.notify_all();
    m_writer.join();
}

} // namespace quillory::test
