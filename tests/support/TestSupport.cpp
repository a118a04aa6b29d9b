#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>

#include <thread>

#include <linux/capability.h>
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
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

void runWithoutPermissionOverride(const std::function<void()>& body)
{
    std::thread worker([&body] {
        if (::geteuid() == 0) {
            __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
            __user_cap_data_struct data[2] = {};
            ::syscall(SYS_capget, &header, data);
            for (int capability : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER})
                data[capability / 32].effective &= ~(1u << (capability % 32));
            ::syscall(SYS_capset, &header, data);
        }
        body();
    });
    worker.join();
}

} // namespace quillory::test
