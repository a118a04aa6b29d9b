/*
 * Makes and resolves file bookmarks kept as binary property lists. create stats the absolute,
 * cleaned path and records it with its device, inode, volume root and modification time. resolve
 * parses that record, checks each field's type, and answers the recorded path when it still
 * exists; when it does not, it looks in the same folder for an entry with the recorded device and
 * inode. `stale` reports when the answer no longer matches the recorded identity. The
 * security-scoped access calls only consult a process-wide flag that tests can set.
 */
#include "platform/foundation/Bookmark.h"

#include "platform/foundation/PropertyList.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>
#include <QVariantMap>

#include <atomic>
#include <cerrno>
#include <cstring>

#include <sys/stat.h>

namespace pf {

namespace {

const QString kPathKey = QStringLiteral("path");
const QString kDeviceKey = QStringLiteral("device");
const QString kInodeKey = QStringLiteral("inode");
const QString kVolumeRootKey = QStringLiteral("volumeRoot");
const QString kModificationDateKey = QStringLiteral("modificationDate");

// Atomic because it may be read and set from any thread; only the testing hook sets it.
std::atomic<bool> refusesSecurityScopedAccess{false};

struct Identity {
    quint64 device = 0;
    quint64 inode = 0;
    bool operator==(const Identity&) const = default;
};

// Fills `status` and answers true, or answers false with errno set.
bool statPath(const QString& path, struct stat* status)
{
    // QFile::encodeName gives the path in the file system's encoding.
    return ::stat(QFile::encodeName(path).constData(), status) == 0;
}

Identity identityOf(const struct stat& status)
{
    return Identity{quint64(status.st_dev), quint64(status.st_ino)};
}

// A POSIX code other than 0 adds its strerror text as the failure reason and an underlying error
// in the POSIX domain.
Error posixError(int code, const QString& description, const QString& path, int posixCode)
{
    QVariantMap info{{NSLocalizedDescriptionKey, description}, {NSFilePathErrorKey, path}};
    if (posixCode != 0) {
        info.insert(NSLocalizedFailureReasonErrorKey, QString::fromLocal8Bit(std::strerror(posixCode)));
        info.insert(NSUnderlyingErrorKey, QVariant::fromValue(Error(kPFPosixErrorDomain, posixCode)));
    }
    return Error(kPFFoundationErrorDomain, code, info);
}

// Uses ENOENT as the underlying code; the description names only the file, not its folder.
Error notFound(const QString& path)
{
    return posixError(kErrorFileNotFound,
                      QStringLiteral("The file “%1” couldn't be found.").arg(QFileInfo(path).fileName()), path, ENOENT);
}

Error damaged(const QString& reason, const Error& underlying = {})
{
    QVariantMap info{{NSLocalizedDescriptionKey, QStringLiteral("The bookmark data is damaged: %1.").arg(reason)}};
    if (!underlying.isNull())
        info.insert(NSUnderlyingErrorKey, QVariant::fromValue(underlying));
    return Error(kPFFoundationErrorDomain, kErrorFileReadCorrupt, info);
}

// Accepts signed or unsigned 64-bit integers; any other type, such as a string of digits, is
// refused.
bool isInteger(const QVariant& value)
{
    return value.typeId() == QMetaType::LongLong || value.typeId() == QMetaType::ULongLong;
}

// A renamed file keeps its device and inode; look for it among its old neighbours.
QString findInFolder(const QString& folder, const Identity& identity)
{
    const QDir dir(folder);
    // Hidden and system entries are included, since the file may have been renamed to any of them.
    const QStringList names = dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& name : names) {
        const QString candidate = dir.filePath(name);
        struct stat status { };
        // Entries that cannot be stat'ed are skipped rather than ending the search.
        if (statPath(candidate, &status) && identityOf(status) == identity)
            return candidate;
    }
    return {};
}

} // namespace

QByteArray Bookmark::create(const QString& path, int options, Error* error)
{
    Q_UNUSED(options);
    // An empty path is reported as not found rather than being resolved against the current
    // directory.
    if (path.isEmpty()) {
        fail(error, notFound(path));
        return {};
    }
    // Made absolute and cleaned so that the record does not depend on the current directory.
    const QString absolutePath = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    struct stat status { };
    if (!statPath(absolutePath, &status)) {
        // Saved at once, before any other call can change errno.
        const int code = errno;
        if (code == ENOENT || code == ENOTDIR)
            fail(error, notFound(absolutePath));
        else
            fail(error,
                 posixError(
                     kErrorFileRead,
                     QStringLiteral("The file “%1” couldn't be bookmarked.").arg(QFileInfo(absolutePath).fileName()),
                     absolutePath, code));
        return {};
    }
    // Nanoseconds are cut to whole milliseconds: 12 s and 345,678,901 ns give 12,345 ms.
    const qint64 modifiedMSecs = qint64(status.st_mtim.tv_sec) * 1000 + status.st_mtim.tv_nsec / 1000000;
    const QVariantMap record{
        {kPathKey, absolutePath},
        {kDeviceKey, qulonglong(status.st_dev)},
        {kInodeKey, qulonglong(status.st_ino)},
        {kVolumeRootKey, QStorageInfo(absolutePath).rootPath()},
        {kModificationDateKey, QDateTime::fromMSecsSinceEpoch(modifiedMSecs, Qt::UTC)},
    };
    return PropertyList::data(record, PropertyListFormat::Binary, error);
}

QString Bookmark::resolve(const QByteArray& data, int options, bool* stale, Error* error)
{
    Q_UNUSED(options);
    // Cleared first, so every failure leaves it false.
    if (stale)
        *stale = false;
    Error parseError;
    const QVariant parsed = PropertyList::value(data, nullptr, &parseError);
    if (!parseError.isNull()) {
        fail(error, damaged(QStringLiteral("it is not a property list"), parseError));
        return {};
    }
    // The record must be a dictionary; a bare value or an array counts as damaged.
    if (parsed.typeId() != QMetaType::QVariantMap) {
        fail(error, damaged(QStringLiteral("it does not hold a bookmark record")));
        return {};
    }
    const QVariantMap record = parsed.toMap();
    const QVariant pathValue = record.value(kPathKey);
    const QString path = pathValue.toString();
    // Every field is checked by type, including volumeRoot and modificationDate, which resolve
    // does not otherwise use.
    if (pathValue.typeId() != QMetaType::QString || !QDir::isAbsolutePath(path) || !isInteger(record.value(kDeviceKey))
        || !isInteger(record.value(kInodeKey)) || record.value(kVolumeRootKey).typeId() != QMetaType::QString
        || record.value(kModificationDateKey).typeId() != QMetaType::QDateTime) {
        fail(error, damaged(QStringLiteral("its record is incomplete")));
        return {};
    }
    const Identity recorded{record.value(kDeviceKey).toULongLong(), record.value(kInodeKey).toULongLong()};

    struct stat status { };
    // A path that still exists is answered as recorded. It is stale when a different file now
    // holds it, judged by device and inode.
    if (statPath(path, &status)) {
        if (stale)
            *stale = identityOf(status) != recorded;
        return path;
    }
    const int code = errno;
    // Only a missing file or folder leads to the search; other errors, such as a permission
    // failure, are reported.
    if (code != ENOENT && code != ENOTDIR) {
        fail(error,
             posixError(kErrorFileRead,
                        QStringLiteral("The file “%1” couldn't be reached.").arg(QFileInfo(path).fileName()), path,
                        code));
        return {};
    }
    // Only the recorded folder is searched, so a file moved to another folder is not found.
    const QString moved = findInFolder(QFileInfo(path).absolutePath(), recorded);
    if (moved.isEmpty()) {
        fail(error, notFound(path));
        return {};
    }
    // A file found under another name is always stale.
    if (stale)
        *stale = true;
    return moved;
}

// Grants access unless the testing flag refuses it; the path is not consulted.
bool Bookmark::startAccessingSecurityScopedResource(const QString& path)
{
    Q_UNUSED(path);
    return !refusesSecurityScopedAccess.load();
}

// There is nothing to release.
void Bookmark::stopAccessingSecurityScopedResource(const QString& path)
{
    Q_UNUSED(path);
}

void Bookmark::setRefusesSecurityScopedAccessForTesting(bool refuses)
{
    refusesSecurityScopedAccess.store(refuses);
}

} // namespace pf
