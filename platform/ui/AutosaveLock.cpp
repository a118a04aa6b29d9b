#include "platform/ui/AutosaveLock.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QSysInfo>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pf {

AutosaveLock::AutosaveLock(const QString& path) : m_path(path)
{
}

AutosaveLock::~AutosaveLock()
{
    // Let go without removing the file: a lock dropped this way is as a crash leaves it.
    if (m_fd >= 0)
        ::close(m_fd);
}

bool AutosaveLock::tryLock()
{
    if (m_fd >= 0)
        return true;
    const QByteArray path = QFile::encodeName(m_path);
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    // The holder before may have removed the file while this run waited for its lock: a lock
    // on a file no longer at the path guards nothing.
    struct stat opened = {}, named = {};
    if (::fstat(fd, &opened) != 0 || ::stat(path.constData(), &named) != 0 || opened.st_ino != named.st_ino
        || opened.st_dev != named.st_dev) {
        ::close(fd);
        return false;
    }
    // Who holds it, for a person looking at the folder; the lock itself is the flock.
    const QByteArray holder = QByteArray::number(QCoreApplication::applicationPid()) + '\n'
        + QCoreApplication::applicationName().toUtf8() + '\n' + QSysInfo::machineHostName().toUtf8() + '\n'
        + QDateTime::currentDateTimeUtc().toString(Qt::ISODate).toUtf8() + '\n';
    if (::ftruncate(fd, 0) == 0 && ::write(fd, holder.constData(), size_t(holder.size())) < 0) {
        // Only the note is lost; the lock is held.
    }
    m_fd = fd;
    return true;
}

void AutosaveLock::unlock()
{
    if (m_fd < 0)
        return;
    // Removed while still held, so nobody takes a lock on a file about to go.
    ::unlink(QFile::encodeName(m_path).constData());
    ::close(m_fd);
    m_fd = -1;
}

} // namespace pf
