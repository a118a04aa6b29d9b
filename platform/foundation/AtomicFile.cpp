#include "platform/foundation/AtomicFile.h"

#include "platform/foundation/OutsideFile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace pf {

Error fileSystemError(int code, const QString& description, const QString& path, int posixError, const QString& reason)
{
    QVariantMap info;
    info.insert(NSLocalizedDescriptionKey, description);
    info.insert(NSFilePathErrorKey, path);
    if (!reason.isEmpty())
        info.insert(NSLocalizedFailureReasonErrorKey, reason);
    else if (posixError != 0)
        info.insert(NSLocalizedFailureReasonErrorKey, QString::fromLocal8Bit(std::strerror(posixError)));
    if (posixError != 0)
        info.insert(NSUnderlyingErrorKey, QVariant::fromValue(Error(kPFPosixErrorDomain, posixError)));
    return Error(kPFFoundationErrorDomain, code, info);
}

Error fileSystemError(int code, const QString& description, const QString& path, const QString& reason)
{
    return fileSystemError(code, description, path, 0, reason);
}

int readErrorCode(int posixError)
{
    switch (posixError) {
    case ENOENT: return kErrorFileNotFound;
    case EACCES:
    case EPERM: return kErrorFileReadNoPermission;
    case ENAMETOOLONG: return kErrorFileReadInvalidFileName;
    default: return kErrorFileRead;
    }
}

int writeErrorCode(int posixError)
{
    switch (posixError) {
    case ENOENT: return kErrorFileNotFound;
    case EACCES:
    case EPERM:
    case EROFS: return kErrorFileWriteNoPermission;
    case EEXIST: return kErrorFileWriteExists;
    case ENAMETOOLONG: return kErrorFileWriteInvalidFileName;
    case ENOSPC:
    case EDQUOT: return kErrorFileWriteOutOfSpace;
    default: return kErrorFileWrite;
    }
}

namespace {

QString couldNotSave(const QString& path)
{
    return QStringLiteral("The file “%1” couldn't be saved.").arg(path);
}

QString couldNotOpen(const QString& path)
{
    return QStringLiteral("The file “%1” couldn't be opened.").arg(path);
}

std::atomic<qint64> g_bytesRead{0};

bool isKernelFileSystem(int fd)
{
    struct statfs info { };
    if (::fstatfs(fd, &info) != 0)
        return true;
    switch (info.f_type) {
    case PROC_SUPER_MAGIC:
    case SYSFS_MAGIC:
    case DEBUGFS_MAGIC:
    case TRACEFS_MAGIC:
    case SECURITYFS_MAGIC:
    case CGROUP_SUPER_MAGIC:
    case CGROUP2_SUPER_MAGIC:
    case BPF_FS_MAGIC: return true;
    default: return false;
    }
}

} // namespace

unsigned userFileMode()
{
    // The umask can only be read by setting it; put back at once. /proc shows it without
    // touching it, where /proc is there.
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (!line.startsWith("Umask:"))
                continue;
            bool ok = false;
            const unsigned mask = line.mid(6).trimmed().toUInt(&ok, 8);
            if (ok)
                return 0666u & ~mask;
        }
    }
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666u & ~unsigned(mask);
}

bool giveUserFileMode(int fd)
{
    return fd >= 0 && ::fchmod(fd, mode_t(userFileMode())) == 0;
}

int writeAll(int fd, const QByteArray& data)
{
    const char* next = data.constData();
    qsizetype left = data.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, next, size_t(left));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (written == 0)
            return EIO;
        next += written;
        left -= written;
    }
    return 0;
}

bool writeDataAtomically(const QByteArray& data, const QString& path, Error* error)
{
    const QFileInfo info(path);
    if (info.fileName().isEmpty())
        return fail(error, fileSystemError(kErrorFileWriteInvalidFileName, couldNotSave(path), path, EINVAL));
    const QString folder = info.absolutePath();
    if (!QFileInfo(folder).isDir())
        return fail(
            error,
            fileSystemError(kErrorFileNotFound,
                            QStringLiteral("The file “%1” couldn't be saved because the folder “%2” doesn't exist.")
                                .arg(path, folder),
                            path, ENOENT));
    if (info.isDir())
        return fail(error, fileSystemError(kErrorFileWrite, couldNotSave(path), path, EISDIR));

    // Without a temporary file in the folder there is no atomic replace; never fall back to
    // writing over the old file.
    QSaveFile file(path);
    file.setDirectWriteFallback(false);
    errno = 0;
    if (!file.open(QIODevice::WriteOnly)) {
        const int posix = errno;
        return fail(error, fileSystemError(writeErrorCode(posix), couldNotSave(path), path, posix, file.errorString()));
    }
    // QSaveFile's commit neither reports a failure to write its buffer out nor one to sync the
    // file, and would put a short or unsynced file in place of the old one: the data is written
    // past its buffer and synced here, and both are checked before anything replaces it.
    if (const int posix = writeAll(file.handle(), data); posix != 0) {
        file.cancelWriting();
        return fail(error, fileSystemError(writeErrorCode(posix), couldNotSave(path), path, posix));
    }
    if (::fdatasync(file.handle()) != 0 && errno != EINVAL) {
        const int posix = errno;
        file.cancelWriting();
        return fail(error, fileSystemError(writeErrorCode(posix), couldNotSave(path), path, posix));
    }
    if (!file.commit()) {
        const int posix = errno;
        return fail(error, fileSystemError(writeErrorCode(posix), couldNotSave(path), path, posix, file.errorString()));
    }
    return true;
}

QByteArray readData(const QString& path, bool mapped, Error* error)
{
    Q_UNUSED(mapped);
    return detail::readRegularFileAt(AT_FDCWD, QFile::encodeName(path), true, path, error);
}

namespace detail {

int openRegularFileAt(int dirFd, const QByteArray& name, bool followLink, const QString& displayPath, Error* error)
{
    // O_NONBLOCK keeps a FIFO from stalling the open; it has no effect on regular files.
    int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
    if (!followLink)
        flags |= O_NOFOLLOW;
    const int fd = ::openat(dirFd, name.constData(), flags);
    if (fd < 0) {
        const int posix = errno;
        fail(error, fileSystemError(readErrorCode(posix), couldNotOpen(displayPath), displayPath, posix));
        return -1;
    }
    struct stat status { };
    // Files of the kernel's own file systems (/proc, /sys) say they are empty and then may
    // stream without end.
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || isKernelFileSystem(fd)) {
        const int posix = S_ISDIR(status.st_mode) ? EISDIR : EINVAL;
        ::close(fd);
        fail(error,
             fileSystemError(
                 kErrorFileRead,
                 QStringLiteral("The file “%1” couldn't be opened because it isn't a regular file.").arg(displayPath),
                 displayPath, posix));
        return -1;
    }
    return fd;
}

QByteArray readRegularFileAt(int dirFd, const QByteArray& name, bool followLink, const QString& displayPath,
                             Error* error, qint64 maxBytes)
{
    const int fd = openRegularFileAt(dirFd, name, followLink, displayPath, error);
    if (fd < 0)
        return {};
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        fail(error, fileSystemError(kErrorFileRead, couldNotOpen(displayPath), displayPath));
        return {};
    }
    // A sparse file says its size without holding it: refused before a byte is read.
    const qint64 size = file.size();
    if (size > maxBytes) {
        fail(error, OutsideFile::tooLargeError(displayPath, size, maxBytes));
        return {};
    }
    // The size is not trusted further: a file that grows while it is read is cut one byte past
    // the limit and refused. Room is made for the size it says, never for the limit.
    QByteArray data;
    data.reserve(qsizetype(size) + 1);
    constexpr qint64 kChunk = qint64(1) << 20;
    while (data.size() <= maxBytes) {
        const qsizetype before = data.size();
        const qint64 wanted = std::min(kChunk, maxBytes - before + 1);
        data.resize(before + qsizetype(wanted));
        const qint64 got = file.read(data.data() + before, wanted);
        data.resize(before + qsizetype(std::max<qint64>(got, 0)));
        if (got <= 0)
            break;
    }
    g_bytesRead += data.size();
    if (file.error() != QFileDevice::NoError) {
        fail(error, fileSystemError(kErrorFileRead, couldNotOpen(displayPath), displayPath, file.errorString()));
        return {};
    }
    if (data.size() > maxBytes) {
        fail(error, OutsideFile::tooLargeError(displayPath, data.size(), maxBytes));
        return {};
    }
    if (data.isNull())
        data = QByteArray("");
    return data;
}

qint64 regularFileBytesRead()
{
    return g_bytesRead.load();
}

int removeTree(const QString& path)
{
    std::error_code failure;
    std::filesystem::remove_all(std::filesystem::path(QFile::encodeName(path).toStdString()), failure);
    return failure.value();
}

namespace {

// Gives the owner full permission on `folder` and every folder inside it, links not followed.
void openFoldersToOwner(const std::filesystem::path& folder)
{
    std::error_code ignored;
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                 ignored);
    for (const auto& entry : std::filesystem::directory_iterator(folder, ignored))
        if (!entry.is_symlink(ignored) && entry.is_directory(ignored))
            openFoldersToOwner(entry.path());
}

} // namespace

int removeReplacedTree(const QString& path)
{
    const std::filesystem::path tree(QFile::encodeName(path).toStdString());
    std::error_code ignored;
    if (std::filesystem::is_directory(std::filesystem::symlink_status(tree, ignored)))
        openFoldersToOwner(tree);
    return removeTree(path);
}

} // namespace detail

} // namespace pf
