/*
 * Opens and reads files from outside the program through the detail helpers for regular files,
 * refusing any whose size exceeds the caller's limit. It builds the errors for such refusals,
 * writing both sizes through sizeText.
 */
#include "platform/foundation/OutsideFile.h"

#include "platform/foundation/AtomicFile.h"

#include <QFileInfo>
#include <QLocale>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pf {

namespace {

QString fileName(const QString& path)
{
    return QFileInfo(path).fileName();
}

} // namespace

QString OutsideFile::sizeText(qint64 bytes)
{
    static const char* const units[] = {"KB", "MB", "GB", "TB"};
    // Anything under 1024 is given in bytes, in the singular for exactly one.
    if (bytes < 1024)
        return bytes == 1 ? QStringLiteral("1 byte") : QStringLiteral("%1 bytes").arg(bytes);
    double value = double(bytes);
    int unit = -1;
    // Divides until below 1024, stopping at TB: 1536 bytes divides once to 1.5 with unit 0, which
    // gives "1.5 KB".
    while (value >= 1024.0 && unit < 3) {
        value /= 1024.0;
        ++unit;
    }
    // One decimal below ten, whole numbers above: "2.5 GB", "64 MB".
    const QString number = value < 10.0 ? QLocale().toString(value, 'f', 1) : QLocale().toString(qint64(value + 0.5));
    return QStringLiteral("%1 %2").arg(number, QLatin1String(units[unit]));
}

Error OutsideFile::tooLargeError(const QString& path, qint64 size, qint64 maxBytes)
{
    return fileSystemError(
        kErrorFileReadTooLarge,
        QStringLiteral("The file “%1” couldn't be opened because it is too large.").arg(fileName(path)), path,
        QStringLiteral("The file is %1; a file of this kind may hold at most %2.")
            .arg(sizeText(size), sizeText(maxBytes)));
}

std::unique_ptr<QFile> OutsideFile::open(const QString& path, qint64 maxBytes, Error* error)
{
    // A negative descriptor means the helper refused the file or failed, and has filled in error.
    const int fd = detail::openRegularFileAt(AT_FDCWD, QFile::encodeName(path), true, path, error);
    if (fd < 0)
        return nullptr;
    struct stat status { };
    if (::fstat(fd, &status) != 0) {
        // Saved before close, which may change errno.
        const int posix = errno;
        ::close(fd);
        fail(error,
             fileSystemError(readErrorCode(posix),
                             QStringLiteral("The file “%1” couldn't be opened.").arg(fileName(path)), path, posix));
        return nullptr;
    }
    // A sparse file says its size without holding it: refused before a byte is read.
    if (status.st_size > maxBytes) {
        ::close(fd);
        fail(error, tooLargeError(path, status.st_size, maxBytes));
        return nullptr;
    }
    auto file = std::make_unique<QFile>(path);
    // With AutoCloseHandle the QFile owns the descriptor from here and closes it itself.
    if (!file->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        fail(error,
             fileSystemError(kErrorFileRead, QStringLiteral("The file “%1” couldn't be opened.").arg(fileName(path)),
                             path, file->errorString()));
        return nullptr;
    }
    return file;
}

QByteArray OutsideFile::read(const QString& path, qint64 maxBytes, Error* error)
{
    return detail::readRegularFileAt(AT_FDCWD, QFile::encodeName(path), true, path, error,
                                     std::min(maxBytes, std::numeric_limits<qint64>::max() - 1));
}

qint64 OutsideFile::bytesRead()
{
    return detail::regularFileBytesRead();
}

} // namespace pf
