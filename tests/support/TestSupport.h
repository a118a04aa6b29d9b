#pragma once

#include <QString>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace quillory::test {

// The temporary folder that stands in for the user's home during this test run.
QString homeFolder();

// A path inside the folder of shared test fixtures.
QString fixturePath(const QString& name);

// Runs the Qt event loop until `condition` holds or `timeoutMs` passes; answers whether it held.
bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 5000);

// Runs `body` on a thread that meets file permissions as a user does. Root passes every
// permission check whatever the mode bits say; capabilities belong to a thread, so a helper
// thread that gives up the override meets the permissions a user meets.
void runWithoutPermissionOverride(const std::function<void()>& body);

// A FIFO made at a path where a file is expected. A reader that opens it as a plain file blocks
// until a writer comes, for ever in the program; here the guard comes as the writer once
// `releaseAfterMs` has passed (and again while it lives), so such a reader gets an empty file
// and the test fails on what it read, never hangs. releasedAReader() says whether it had to.
class FifoGuard {
public:
    explicit FifoGuard(const QString& path, int releaseAfterMs = 10000);
    ~FifoGuard();
    FifoGuard(const FifoGuard&) = delete;
    FifoGuard& operator=(const FifoGuard&) = delete;

    bool isMade() const { return m_made; }
    bool releasedAReader() const { return m_released.load(); }

private:
    QString m_path;
    bool m_made = false;
    std::atomic<bool> m_released{false};
    std::mutex m_mutex;
    std::condition_variable m_stop;
    bool m_stopping = false;
    std::thread m_writer;
};

} // namespace quillory::test
