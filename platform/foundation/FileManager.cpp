/*
 * File operations on local paths. Most methods stat or list through system calls directly and turn
 * errno into an Error through fileSystemError with readErrorCode or writeErrorCode. They report
 * failure by answering false or empty, with the Error filled in through fail(). Copying goes
 * through std::filesystem, and a failed copy is removed with detail::removeTree. Moving renames,
 * and across disks it falls back to copying and then removing. A process-wide set of extensions,
 * guarded by a mutex, decides which folders count as packages, and defaultManager is one shared
 * instance.
 */
#include "platform/foundation/FileManager.h"

#include "platform/foundation/AtomicFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStandardPaths>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace pf {

namespace {

// Deep enough for any real tree; comparing a deeper one answers "not equal" instead of recursing.
constexpr int kMaximumDepth = 256;

QByteArray encoded(const QString& path)
{
    // encodeName gives the local 8-bit file-name bytes that the system calls take.
    return QFile::encodeName(path);
}

std::filesystem::path fsPath(const QString& path)
{
    // Built from the encoded bytes, so the name reaches the system in that same encoding.
    return std::filesystem::path(encoded(path).toStdString());
}

QString absolute(const QString& path)
{
    // Relative paths resolve against the current directory, and "." and ".." parts are folded:
    // "a/./b/../c" from /home gives /home/a/c.
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

QString joined(const QString& folder, const QString& name)
{
    // Avoids a doubled slash: joined("/tmp/", "x") and joined("/tmp", "x") both give "/tmp/x".
    // joined(folder, {}) gives the folder with exactly one trailing slash.
    return folder.endsWith(u'/') ? folder + name : folder + u'/' + name;
}

bool lstatItem(const QString& path, struct stat* status)
{
    // lstat examines a symbolic link itself, not its target.
    return ::lstat(encoded(path).constData(), status) == 0;
}

// The raw entry names of a folder, "." and ".." left out; nullopt with errno set on failure.
// Qt's listings pass over a folder they cannot read in silence, so this reads it directly.
std::optional<std::vector<QByteArray>> entryNames(const QByteArray& path, bool skipHidden)
{
    DIR* folder = ::opendir(path.constData());
    if (!folder)
        return std::nullopt;
    std::vector<QByteArray> names;
    // readdir answers null both at the end and on failure, so errno is reset before each call and
    // only a nonzero errno tells the two apart.
    errno = 0;
    while (const dirent* entry = ::readdir(folder)) {
        const char* name = entry->d_name;
        const bool dots = std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0;
        if (!dots && !(skipHidden && name[0] == '.'))
            names.emplace_back(name);
        errno = 0;
    }
    // Saved before closedir, which may change errno.
    const int posix = errno;
    ::closedir(folder);
    if (posix != 0) {
        errno = posix;
        return std::nullopt;
    }
    // Sorted by bytes, so two folders with the same entries give equal lists for itemsEqual.
    std::sort(names.begin(), names.end());
    return names;
}

bool filesEqual(const QByteArray& first, const QByteArray& second)
{
    const int a = detail::openRegularFileAt(AT_FDCWD, first, false, {}, nullptr);
    if (a < 0)
        return false;
    const int b = detail::openRegularFileAt(AT_FDCWD, second, false, {}, nullptr);
    if (b < 0) {
        ::close(a);
        return false;
    }
    QFile fileA;
    QFile fileB;
    // AutoCloseHandle hands the descriptors to the QFile objects, which close them when they go
    // out of scope.
    fileA.open(a, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle);
    fileB.open(b, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle);
    constexpr qint64 kChunk = 64 * 1024;
    for (;;) {
        const QByteArray chunkA = fileA.read(kChunk);
        const QByteArray chunkB = fileB.read(kChunk);
        // Stops at the first differing chunk or read error. Two empty chunks together mean both
        // files ended at the same point, so they are equal.
        if (chunkA != chunkB || fileA.error() != QFileDevice::NoError || fileB.error() != QFileDevice::NoError)
            return false;
        if (chunkA.isEmpty())
            return true;
    }
}

bool linksEqual(const QByteArray& first, const QByteArray& second)
{
    char a[PATH_MAX];
    char b[PATH_MAX];
    const ssize_t lengthA = ::readlink(first.constData(), a, sizeof a);
    const ssize_t lengthB = ::readlink(second.constData(), b, sizeof b);
    // Links are equal when their target text matches byte for byte; a failed readlink on either
    // side makes them unequal.
    return lengthA >= 0 && lengthA == lengthB && std::memcmp(a, b, size_t(lengthA)) == 0;
}

bool itemsEqual(const QByteArray& first, const QByteArray& second, int depth)
{
    struct stat a { };
    struct stat b { };
    if (::lstat(first.constData(), &a) != 0 || ::lstat(second.constData(), &b) != 0)
        return false;
    // Items of different kinds, such as a file and a folder, are never equal.
    if ((a.st_mode & S_IFMT) != (b.st_mode & S_IFMT))
        return false;
    // Sizes are compared first, so files of different lengths are never read.
    if (S_ISREG(a.st_mode))
        return a.st_size == b.st_size && filesEqual(first, second);
    if (S_ISLNK(a.st_mode))
        return linksEqual(first, second);
    // Devices, pipes and sockets answer false, as does any folder deeper than kMaximumDepth.
    if (!S_ISDIR(a.st_mode) || depth > kMaximumDepth)
        return false;
    const auto namesA = entryNames(first, false);
    const auto namesB = entryNames(second, false);
    // The sorted name lists must match exactly before any entry is compared, so an extra or
    // missing entry fails without reading content.
    if (!namesA || !namesB || *namesA != *namesB)
        return false;
    for (const QByteArray& name : *namesA) {
        if (!itemsEqual(first + '/' + name, second + '/' + name, depth + 1))
            return false;
    }
    return true;
}

struct PackageExtensions {
    std::mutex mutex;
    QSet<QString> extensions;
};

PackageExtensions& packageExtensions()
{
    // A function-local static, so it is made once on first use.
    static PackageExtensions registry;
    return registry;
}

} // namespace

FileManager& FileManager::defaultManager()
{
    static FileManager manager;
    return manager;
}

QString FileManager::URLForDirectory(SearchPath directory, const QString& appropriateFor, bool create,
                                     Error* error) const
{
    Q_UNUSED(appropriateFor);
    // appropriateFor is ignored. Each case maps to a QStandardPaths location; ApplicationSupport
    // and the default both use GenericDataLocation.
    QStandardPaths::StandardLocation location = QStandardPaths::GenericDataLocation;
    switch (directory) {
    case SearchPath::ApplicationSupport: location = QStandardPaths::GenericDataLocation; break;
    case SearchPath::Documents: location = QStandardPaths::DocumentsLocation; break;
    case SearchPath::Pictures: location = QStandardPaths::PicturesLocation; break;
    case SearchPath::Caches: location = QStandardPaths::GenericCacheLocation; break;
    }
    const QString path = QStandardPaths::writableLocation(location);
    // writableLocation answers empty when the location cannot be determined, and that is reported
    // as file-not-found with ENOENT.
    if (path.isEmpty()) {
        fail(error,
             fileSystemError(
                 kErrorFileNotFound,
                 QStringLiteral("The folder “%1” couldn't be found.").arg(QStandardPaths::displayName(location)), {},
                 ENOENT));
        return {};
    }
    // With create, the whole chain of folders down to the path is made.
    if (create && !createDirectory(path, true, error))
        return {};
    return path;
}

QString FileManager::temporaryDirectory() const
{
    return QDir::tempPath();
}

bool FileManager::createDirectory(const QString& path, bool intermediates, Error* error) const
{
    // Made absolute first, so the slash scan below walks down from the root.
    const QString target = absolute(path);
    const QString description = QStringLiteral("The folder “%1” couldn't be created.").arg(path);
    // Makes one folder; one that is there already, or appears meanwhile, is fine.
    auto make = [&](const QString& folder) {
        struct stat status { };
        // stat follows links, so a link to a folder counts as that folder.
        if (::stat(encoded(folder).constData(), &status) == 0) {
            if (S_ISDIR(status.st_mode))
                return true;
            return fail(
                error,
                fileSystemError(
                    kErrorFileWriteExists,
                    QStringLiteral("The folder “%1” couldn't be created because a file named “%2” already exists.")
                        .arg(path, folder),
                    path, EEXIST));
        }
        if (::mkdir(encoded(folder).constData(), 0777) == 0)
            return true;
        const int posix = errno;
        // mkdir can fail with EEXIST when the folder appeared after the stat above; a folder found
        // there then is accepted.
        if (posix == EEXIST && ::stat(encoded(folder).constData(), &status) == 0 && S_ISDIR(status.st_mode))
            return true;
        if (posix == EEXIST)
            return fail(
                error,
                fileSystemError(
                    kErrorFileWriteExists,
                    QStringLiteral("The folder “%1” couldn't be created because a file named “%2” already exists.")
                        .arg(path, folder),
                    path, EEXIST));
        return fail(error, fileSystemError(writeErrorCode(posix), description, path, posix));
    };
    if (intermediates) {
        // Starts at index 1 to skip the root slash. For "/a/b/c" this makes "/a" and then "/a/b",
        // and make(target) below makes "/a/b/c".
        for (qsizetype slash = target.indexOf(u'/', 1); slash > 0; slash = target.indexOf(u'/', slash + 1)) {
            if (!make(target.left(slash)))
                return false;
        }
    }
    return make(target);
}

bool FileManager::copyItem(const QString& from, const QString& to, Error* error) const
{
    const QString description = QStringLiteral("The item “%1” couldn't be copied to “%2”.").arg(from, to);
    struct stat source { };
    if (!lstatItem(from, &source)) {
        const int posix = errno;
        return fail(error, fileSystemError(readErrorCode(posix), description, from, posix));
    }
    struct stat destination { };
    // Any existing destination, even a dangling link, is refused, so nothing is ever overwritten.
    if (lstatItem(to, &destination))
        return fail(
            error,
            fileSystemError(
                kErrorFileWriteExists,
                QStringLiteral(
                    "The item “%1” couldn't be copied to “%2” because an item with the same name already exists.")
                    .arg(from, to),
                to, EEXIST));
    // lstat of the destination failed; any cause other than its absence is reported as a write
    // error on the destination.
    if (errno != ENOENT) {
        const int posix = errno;
        return fail(error, fileSystemError(writeErrorCode(posix), description, to, posix));
    }
    if (S_ISDIR(source.st_mode)) {
        // A folder copied into itself would keep finding the copy it is making.
        const QString sourceFolder = QFileInfo(from).canonicalFilePath();
        // The destination's parent with links resolved; empty when it does not exist, and then
        // this check is skipped.
        const QString destinationParent = QFileInfo(QFileInfo(absolute(to)).absolutePath()).canonicalFilePath();
        // The trailing slash from joined keeps "/src" from matching a sibling such as "/src2".
        if (!destinationParent.isEmpty()
            && (destinationParent == sourceFolder || destinationParent.startsWith(joined(sourceFolder, {}))))
            return fail(error,
                        fileSystemError(kErrorFileWrite,
                                        QStringLiteral("The folder “%1” couldn't be copied into itself.").arg(from), to,
                                        EINVAL));
    } else if (!S_ISREG(source.st_mode) && !S_ISLNK(source.st_mode)) {
        return fail(
            error,
            fileSystemError(
                kErrorFileRead,
                QStringLiteral("The item “%1” couldn't be copied because it isn't a file, folder or link.").arg(from),
                from, EINVAL));
    }

    std::error_code failure;
    // recursive takes whole folders, and copy_symlinks copies links as links rather than their
    // targets.
    std::filesystem::copy(fsPath(from), fsPath(to),
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::copy_symlinks,
                          failure);
    if (failure) {
        // `to` did not exist before; a half-made copy is of no use to anyone.
        detail::removeTree(to);
        return fail(error, fileSystemError(writeErrorCode(failure.value()), description, to, failure.value()));
    }
    return true;
}

bool FileManager::moveItem(const QString& from, const QString& to, Error* error) const
{
    const QString description = QStringLiteral("The item “%1” couldn't be moved to “%2”.").arg(from, to);
    struct stat status { };
    if (!lstatItem(from, &status)) {
        const int posix = errno;
        return fail(error, fileSystemError(readErrorCode(posix), description, from, posix));
    }
    if (lstatItem(to, &status))
        return fail(
            error,
            fileSystemError(
                kErrorFileWriteExists,
                QStringLiteral(
                    "The item “%1” couldn't be moved to “%2” because an item with the same name already exists.")
                    .arg(from, to),
                to, EEXIST));
    if (::rename(encoded(from).constData(), encoded(to).constData()) == 0)
        return true;
    const int posix = errno;
    // rename fails with EXDEV across file systems. The source is then copied and removed, and it
    // is removed only after the copy succeeds.
    if (posix == EXDEV)
        return copyItem(from, to, error) && removeItem(from, error);
    return fail(error, fileSystemError(writeErrorCode(posix), description, to, posix));
}

bool FileManager::removeItem(const QString& path, Error* error) const
{
    const QString description = QStringLiteral("The item “%1” couldn't be removed.").arg(path);
    struct stat status { };
    if (!lstatItem(path, &status)) {
        const int posix = errno;
        return fail(error, fileSystemError(readErrorCode(posix), description, path, posix));
    }
    // removeTree answers the errno of its failure, and zero on success.
    if (const int posix = detail::removeTree(path))
        return fail(error, fileSystemError(writeErrorCode(posix), description, path, posix));
    return true;
}

bool FileManager::fileExists(const QString& path, bool* isDirectory) const
{
    struct stat status { };
    // Unlike the other checks, stat follows links here, so a dangling link reports false.
    const bool exists = !path.isEmpty() && ::stat(encoded(path).constData(), &status) == 0;
    if (isDirectory)
        *isDirectory = exists && S_ISDIR(status.st_mode);
    return exists;
}

bool FileManager::contentsEqual(const QString& first, const QString& second) const
{
    return itemsEqual(encoded(first), encoded(second), 0);
}

QStringList FileManager::contentsOfDirectory(const QString& path, bool skipHidden, Error* error) const
{
    const auto names = entryNames(encoded(path), skipHidden);
    if (!names) {
        const int posix = errno;
        fail(error,
             fileSystemError(readErrorCode(posix), QStringLiteral("The folder “%1” couldn't be opened.").arg(path),
                             path, posix));
        return {};
    }
    QStringList decoded;
    decoded.reserve(qsizetype(names->size()));
    for (const QByteArray& name : *names)
        decoded.append(QFile::decodeName(name));
    // Sorted again after decoding, since the order of decoded strings can differ from the byte
    // order of the raw names.
    std::sort(decoded.begin(), decoded.end());
    QStringList paths;
    paths.reserve(decoded.size());
    // Full paths are returned, not bare names.
    for (const QString& name : decoded)
        paths.append(joined(path, name));
    return paths;
}

QVariantMap FileManager::attributesOfItem(const QString& path, Error* error) const
{
    struct stat status { };
    if (!lstatItem(path, &status)) {
        const int posix = errno;
        fail(error,
             fileSystemError(readErrorCode(posix), QStringLiteral("The attributes of “%1” couldn't be read.").arg(path),
                             path, posix));
        return {};
    }
    QString type = NSFileTypeUnknown;
    if (S_ISDIR(status.st_mode))
        type = NSFileTypeDirectory;
    else if (S_ISREG(status.st_mode))
        type = NSFileTypeRegular;
    else if (S_ISLNK(status.st_mode))
        type = NSFileTypeSymbolicLink;
    // Seconds and nanoseconds combined into milliseconds: tv_sec 10 with tv_nsec 2,500,000 gives
    // 10,002 ms. fromMSecsSinceEpoch gives local time.
    const qint64 modified = qint64(status.st_mtim.tv_sec) * 1000 + status.st_mtim.tv_nsec / 1000000;
    return {
        {NSFileSize, qint64(status.st_size)},
        {NSFileModificationDate, QDateTime::fromMSecsSinceEpoch(modified)},
        {NSFileType, type},
    };
}

void FileManager::registerPackageExtension(const QString& extension)
{
    // An empty extension is ignored; isPackage never matches an empty suffix anyway.
    if (extension.isEmpty())
        return;
    PackageExtensions& registry = packageExtensions();
    std::lock_guard lock(registry.mutex);
    // Stored lowercased and looked up lowercased, so "Bundle" and "bundle" are one extension.
    registry.extensions.insert(extension.toLower());
}

bool FileManager::isPackage(const QString& path)
{
    const QFileInfo info(path);
    // suffix() is the part after the last dot, so "a.tar.gz" is checked as "gz".
    const QString extension = info.suffix().toLower();
    // Only existing folders can be packages, and isDir follows links.
    if (extension.isEmpty() || !info.isDir())
        return false;
    PackageExtensions& registry = packageExtensions();
    std::lock_guard lock(registry.mutex);
    return registry.extensions.contains(extension);
}

} // namespace pf
