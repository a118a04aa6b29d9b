/*
 * Reads a file-system tree into an in-memory FileWrapper tree of regular files, folders and
 * symbolic links, and writes such a tree back so that it replaces the target in one step. Reading
 * goes through TreeReader, which walks entries relative to open folder descriptors without
 * following links, and refuses cycles, over-deep nesting, special files and names that decode
 * alike. A regular file is written through writeDataAtomically. A folder or link is built by
 * TreeWriter inside a locked "<name>.tmp-XXXXXX" folder beside the target, synced, then exchanged
 * or renamed into place, after which the leftovers are removed. A test hook guarded by a mutex,
 * and an atomic flag, let tests make a step fail or turn off the exchange path.
 */
#include "platform/foundation/FileWrapper.h"

#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/Exception.h"
#include "platform/foundation/Log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QScopeGuard>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace pf {

namespace {

// Deep enough for any real package; a hostile tree nested deeper is refused, not recursed into.
constexpr int kMaximumDepth = 256;

// Function-local static, so it is built on first use whatever the order of static initialisation;
// it guards failureHook.
std::mutex& hookMutex()
{
    static std::mutex mutex;
    return mutex;
}

// The installed test hook, read and replaced only under hookMutex; it is empty until a test sets
// one, so no failure is injected.
std::function<bool(const QString&)>& failureHook()
{
    static std::function<bool(const QString&)> hook;
    return hook;
}

// When false, moveIntoPlace skips renameat2 and takes the move-aside path, as on a file system
// that cannot exchange.
std::atomic<bool> g_renameExchangeEnabled{true};

// Copies the hook under the lock and calls the copy outside it. A hook that itself sets a new hook
// therefore cannot deadlock on the non-recursive mutex, and a concurrent replacement cannot
// destroy the function while it runs. Answers false when no hook is set.
bool injectedFailure(const QString& path)
{
    std::function<bool(const QString&)> hook;
    {
        std::lock_guard lock(hookMutex());
        hook = failureHook();
    }
    return hook && hook(path);
}

// Converts to the local 8-bit file-name encoding that the POSIX calls below take.
QByteArray encoded(const QString& path)
{
    return QFile::encodeName(path);
}

// Avoids a doubled slash: ("/", "a") gives "/a", while ("/x", "a") gives "/x/a".
QString joined(const QString& folder, const QString& name)
{
    return folder.endsWith(u'/') ? folder + name : folder + u'/' + name;
}

QString couldNotRead(const QString& path)
{
    return QStringLiteral("The file “%1” couldn't be opened.").arg(path);
}

QString couldNotSave(const QString& path)
{
    return QStringLiteral("The file “%1” couldn't be saved.").arg(path);
}

// The system's text for an errno value, used as the reason in write errors.
QString posixReason(int posix)
{
    return QString::fromLocal8Bit(std::strerror(posix));
}

// ---- Reading ----

class TreeReader {
public:
    // Keeps a reference to the options, so the reader must not outlive them; readFromPath builds
    // it on the stack for one read.
    TreeReader(const FileWrapper::ReadingOptions& options, Error* error) : m_options(options), m_error(error) { }

    FileWrapperRef read(int dirFd, const QByteArray& name, const QString& path, int depth);

private:
    FileWrapperRef readLink(int dirFd, const QByteArray& name, const QString& path);
    FileWrapperRef readFolder(int dirFd, const QByteArray& name, const QString& path, int depth);
    // Records the error and answers a null wrapper, so every failure path can be a single return.
    FileWrapperRef failed(int code, const QString& description, const QString& path, int posix)
    {
        fail(m_error, fileSystemError(code, description, path, posix));
        return {};
    }

    const FileWrapper::ReadingOptions& m_options;
    Error* m_error;
    // The folders being read, from the top down, to refuse a tree that contains itself.
    std::vector<std::pair<dev_t, ino_t>> m_openFolders;
};

// Classifies the entry itself, relative to dirFd and without following a link, so a link is kept
// as a link. depth is 0 for the top item and grows by one per folder level.
FileWrapperRef TreeReader::read(int dirFd, const QByteArray& name, const QString& path, int depth)
{
    struct stat status { };
    if (::fstatat(dirFd, name.constData(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
        const int posix = errno;
        return failed(readErrorCode(posix), couldNotRead(path), path, posix);
    }
    if (S_ISLNK(status.st_mode))
        return readLink(dirFd, name, path);
    if (S_ISDIR(status.st_mode))
        return readFolder(dirFd, name, path, depth);
    if (S_ISREG(status.st_mode)) {
        // Reads at most maxFileBytes. A null array is taken as failure and returned as a null
        // wrapper; no error is set here.
        QByteArray contents = detail::readRegularFileAt(dirFd, name, false, path, m_error, m_options.maxFileBytes);
        if (contents.isNull())
            return {};
        return FileWrapper::regularFile(std::move(contents));
    }
    // A FIFO, socket or device has no contents to keep, and opening one could block.
    return failed(kErrorFileRead,
                  QStringLiteral("The file “%1” couldn't be opened because it isn't a file, folder or link.").arg(path),
                  path, EINVAL);
}

FileWrapperRef TreeReader::readLink(int dirFd, const QByteArray& name, const QString& path)
{
    // readlinkat does not add a terminating NUL and answers the byte count, so the buffer is cut
    // to that length below.
    QByteArray destination(PATH_MAX, Qt::Uninitialized);
    const ssize_t length = ::readlinkat(dirFd, name.constData(), destination.data(), destination.size());
    if (length < 0) {
        const int posix = errno;
        return failed(readErrorCode(posix), couldNotRead(path), path, posix);
    }
    // A result filling the whole buffer may have been cut short, so it is refused rather than kept
    // as a shortened destination.
    if (length >= destination.size())
        return failed(kErrorFileRead, couldNotRead(path), path, ENAMETOOLONG);
    destination.truncate(length);
    return FileWrapper::symbolicLink(QFile::decodeName(destination));
}

FileWrapperRef TreeReader::readFolder(int dirFd, const QByteArray& name, const QString& path, int depth)
{
    // The top folder has depth 0, so folders down to depth 256 are read and one at depth 257 is
    // refused.
    if (depth > kMaximumDepth)
        return failed(kErrorFileReadCorrupt,
                      QStringLiteral("The folder “%1” couldn't be opened because it is nested too deeply.").arg(path),
                      path, ELOOP);
    // O_NOFOLLOW: the entry was a folder when examined; if it has become a link since, refuse it
    // rather than read whatever it points at.
    const int fd = ::openat(dirFd, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        const int posix = errno;
        return failed(readErrorCode(posix), couldNotRead(path), path, posix);
    }
    // On success the DIR stream owns fd, and the guard's closedir closes both; on failure fd is
    // still ours and is closed by hand.
    DIR* folder = ::fdopendir(fd);
    if (!folder) {
        const int posix = errno;
        ::close(fd);
        return failed(readErrorCode(posix), couldNotRead(path), path, posix);
    }
    auto closeFolder = qScopeGuard([folder] { ::closedir(folder); });

    struct stat status { };
    // Stats the descriptor actually opened, not the name, so the identity is that of the folder
    // being read.
    if (::fstat(fd, &status) != 0) {
        const int posix = errno;
        return failed(readErrorCode(posix), couldNotRead(path), path, posix);
    }
    const std::pair<dev_t, ino_t> identity(status.st_dev, status.st_ino);
    // m_openFolders holds only the ancestors on the current path, so a match means the folder has
    // been reached through itself, for example by a bind mount.
    for (const auto& open : m_openFolders) {
        if (open == identity)
            return failed(kErrorFileReadCorrupt,
                          QStringLiteral("The folder “%1” couldn't be opened because it contains itself.").arg(path),
                          path, ELOOP);
    }

    std::vector<QByteArray> names;
    // readdir answers null both at the end and on an error, so errno is cleared before each call
    // and checked afterwards to tell them apart.
    errno = 0;
    while (const dirent* entry = ::readdir(folder)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            names.emplace_back(entry->d_name);
        errno = 0;
    }
    if (errno != 0) {
        const int posix = errno;
        return failed(readErrorCode(posix), couldNotRead(path), path, posix);
    }

    // Pushed only once this folder has been listed, and popped by the guard on every return, so
    // the vector mirrors the recursion path.
    m_openFolders.push_back(identity);
    auto leaveFolder = qScopeGuard([this] { m_openFolders.pop_back(); });
    QMap<QString, FileWrapperRef> children;
    for (const QByteArray& childName : names) {
        const QString key = QFile::decodeName(childName);
        // The readsEntry filter applies only to the top folder's direct entries; everything below
        // them is read in full.
        if (depth == 0 && m_options.readsEntry && !m_options.readsEntry(key))
            continue;
        const QString childPath = joined(path, key);
        // Two names that decode alike would overwrite one another when written back.
        if (children.contains(key))
            return failed(
                kErrorFileReadInvalidFileName,
                QStringLiteral("The file “%1” couldn't be opened because its name is not valid.").arg(childPath),
                childPath, EILSEQ);
        // Recurses relative to fd, so renaming an ancestor during the read cannot redirect it. One
        // failed child aborts the whole read with the error that child set.
        FileWrapperRef child = read(fd, childName, childPath, depth + 1);
        if (!child)
            return {};
        children.insert(key, std::move(child));
    }
    // directory() gives each child its key as filename.
    return FileWrapper::directory(std::move(children));
}

// ---- Writing ----

bool validateTree(const FileWrapper& wrapper, const QString& target, const QString& relative, Error* error)
{
    // Checks every key at every level with isValidFilename. relative builds the shown path, such
    // as "a/b" for b inside a; the error always names the target.
    for (auto it = wrapper.fileWrappers().cbegin(); it != wrapper.fileWrappers().cend(); ++it) {
        const QString name = relative.isEmpty() ? it.key() : relative + u'/' + it.key();
        if (!FileWrapper::isValidFilename(it.key())) {
            QString shown = name;
            // Shows a NUL as the two characters "\0" so the message stays readable.
            shown.replace(QChar(u'\0'), QStringLiteral("\\0"));
            return fail(
                error,
                fileSystemError(
                    kErrorFileWriteInvalidFileName,
                    QStringLiteral("The file “%1” couldn't be saved because the name “%2” inside it is not valid.")
                        .arg(target, shown),
                    target, EINVAL));
        }
        if (!validateTree(*it.value(), target, name, error))
            return false;
    }
    return true;
}

QString randomSuffix()
{
    // sizeof counts the terminating NUL, hence the -1: bounded(62) picks only among the 62 letters
    // and digits.
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QString suffix;
    // Six characters, which is the exact length removeLeftoverWrites looks for.
    for (int i = 0; i < 6; ++i)
        suffix += QChar::fromLatin1(letters[QRandomGenerator::global()->bounded(int(sizeof letters - 1))]);
    return suffix;
}

// Makes a folder's entries durable; answers the error number, 0 when they are (or when the
// file system cannot sync a folder).
int syncFolder(const QString& path)
{
    const int fd = ::open(encoded(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    // EINVAL and ENOTSUP count as success, since some file systems cannot fsync a folder. errno is
    // read before close, so close cannot overwrite it.
    const int posix = ::fsync(fd) == 0 || errno == EINVAL || errno == ENOTSUP ? 0 : errno;
    ::close(fd);
    return posix;
}

// Writes a tree into a fresh temporary folder, then swaps it with the target.
class TreeWriter {
public:
    // The calls go in order: makeTemporaryFolder, then writeItem or writeChildren into it, then
    // moveIntoPlace.
    TreeWriter(QString target, Error* error) : m_target(std::move(target)), m_error(error) { }

    // Creates "<name>.tmp-XXXXXX" next to the target; empty on failure.
    QString makeTemporaryFolder();
    bool writeItem(const FileWrapper& wrapper, const QString& path);
    bool writeChildren(const FileWrapper& folder, const QString& path);
    // Moves `item` to the target. When something was there, it ends up at `item` (exchanged)
    // or is removed.
    bool moveIntoPlace(const QString& item);

private:
    // When the item lies inside the temporary folder, its path relative to that folder is added to
    // the reason. With temporary "/d/p.tmp-Ab12Cd" and item "/d/p.tmp-Ab12Cd/x/y", the reason
    // becomes "… (x/y)". The description always names the target.
    bool failed(int code, const QString& item, const QString& reason)
    {
        const QString shown = m_temporaryFolder.isEmpty() || !item.startsWith(m_temporaryFolder)
            ? reason
            : QStringLiteral("%1 (%2)").arg(reason, item.mid(m_temporaryFolder.size() + 1));
        return fail(m_error, fileSystemError(code, couldNotSave(m_target), m_target, shown));
    }
    bool failedPosix(int posix, const QString& item) { return failed(writeErrorCode(posix), item, posixReason(posix)); }
    // Whether the testing hook makes the write fail at `item`; fills the error when it does.
    bool injected(const QString& item)
    {
        if (!injectedFailure(item))
            return false;
        failed(kErrorFileWrite, item, QStringLiteral("The write was interrupted."));
        return true;
    }

    QString m_target;
    QString m_temporaryFolder;
    // Held on the temporary folder while it is written, so that a later write's clean-up
    // tells it from one left by a killed write.
    int m_lockFd = -1;
    Error* m_error;

public:
    // Closing the descriptor releases the flock, so the folder counts as in use until the writer
    // is destroyed.
    ~TreeWriter()
    {
        if (m_lockFd >= 0)
            ::close(m_lockFd);
    }
};

// Tries up to 100 random names. EEXIST means a collision and another try; any other error stops at
// once. After 100 collisions it fails with EEXIST.
QString TreeWriter::makeTemporaryFolder()
{
    const QFileInfo info(m_target);
    const QString prefix = joined(info.absolutePath(), info.fileName() + QStringLiteral(".tmp-"));
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString candidate = prefix + randomSuffix();
        // Not mkdtemp: that makes the folder private, and this folder becomes the package.
        if (::mkdir(encoded(candidate).constData(), 0777) == 0) {
            m_temporaryFolder = candidate;
            // The lock is best effort: if the open or the flock fails, the write goes on without
            // it, and m_lockFd stays -1 when the open fails.
            m_lockFd = ::open(encoded(candidate).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (m_lockFd >= 0)
                ::flock(m_lockFd, LOCK_EX | LOCK_NB);
            return candidate;
        }
        if (errno != EEXIST) {
            failedPosix(errno, candidate);
            return {};
        }
    }
    failedPosix(EEXIST, prefix);
    return {};
}

bool TreeWriter::writeItem(const FileWrapper& wrapper, const QString& path)
{
    // The hook is consulted for each item, so a test can make the write fail at any path in the
    // tree.
    if (injected(path))
        return false;
    switch (wrapper.kind()) {
    case FileWrapper::Kind::RegularFile: {
        QFile file(path);
        // NewOnly refuses an existing path, so nothing already in the temporary folder is
        // overwritten.
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return failed(kErrorFileWrite, path, file.errorString());
        // Written past Qt's buffer, so that a disk filling up part way tells its reason.
        if (const int posix = writeAll(file.handle(), wrapper.regularFileContents()); posix != 0)
            return failedPosix(posix, path);
        // Contents are made durable before the folder is synced and swapped in.
        if (::fsync(file.handle()) != 0)
            return failedPosix(errno, path);
        return true;
    }
    case FileWrapper::Kind::SymbolicLink:
        // The destination is stored as given, relative or absolute, and is neither checked nor
        // resolved.
        if (::symlink(encoded(wrapper.symbolicLinkDestination()).constData(), encoded(path).constData()) != 0)
            return failedPosix(errno, path);
        return true;
    case FileWrapper::Kind::Directory:
        // The folder is made first, then filled; writeChildren syncs it once its entries are
        // written.
        if (::mkdir(encoded(path).constData(), 0777) != 0)
            return failedPosix(errno, path);
        return writeChildren(wrapper, path);
    }
    return false;
}

bool TreeWriter::writeChildren(const FileWrapper& folder, const QString& path)
{
    // Children are written in key order and the loop stops at the first failure; the partial tree
    // is left for the caller's clean-up.
    for (auto it = folder.fileWrappers().cbegin(); it != folder.fileWrappers().cend(); ++it) {
        if (!writeItem(*it.value(), joined(path, it.key())))
            return false;
    }
    // A folder whose entries may not be on disk is no package to put in place of the old one.
    if (const int posix = syncFolder(path))
        return failedPosix(posix, path);
    return true;
}

bool TreeWriter::moveIntoPlace(const QString& item)
{
    const QByteArray target = encoded(m_target);
    struct stat status { };
    // lstat, so a link at the target counts as something there, whatever it points at.
    if (::lstat(target.constData(), &status) != 0) {
        if (errno != ENOENT)
            return failedPosix(errno, m_target);
        if (injected(m_target))
            return false;
        // Nothing is at the target, so a plain rename puts the item there.
        if (::rename(encoded(item).constData(), target.constData()) != 0)
            return failedPosix(errno, m_target);
        return true;
    }

    if (g_renameExchangeEnabled.load()) {
        if (injected(m_target))
            return false;
        // Swaps both names in one step; afterwards item names the old contents, which the caller's
        // guard removes with the temporary folder.
        if (::renameat2(AT_FDCWD, encoded(item).constData(), AT_FDCWD, target.constData(), RENAME_EXCHANGE) == 0)
            return true;
        // These errors mean the exchange is not supported here, so the code falls through to the
        // move-aside path; any other error fails the write.
        if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
            return failedPosix(errno, m_target);
    }

    // The file system cannot exchange: move the old item aside, the new one in, and put the
    // old one back if the new one cannot take its place.
    const QFileInfo info(m_target);
    QString aside;
    // Finds an unused "<name>.old-XXXXXX" beside the target, taking a name only when lstat reports
    // ENOENT.
    for (int attempt = 0; attempt < 100 && aside.isEmpty(); ++attempt) {
        const QString candidate =
            joined(info.absolutePath(), info.fileName() + QStringLiteral(".old-") + randomSuffix());
        struct stat existing { };
        if (::lstat(encoded(candidate).constData(), &existing) != 0 && errno == ENOENT)
            aside = candidate;
    }
    if (aside.isEmpty())
        return failedPosix(EEXIST, m_target);
    // From here until the next rename succeeds, nothing is at the target.
    if (::rename(target.constData(), encoded(aside).constData()) != 0)
        return failedPosix(errno, m_target);
    int posix = 0;
    // The hook here stands for a failure of the second rename, reported as EIO, so that the
    // put-back path can be exercised.
    if (injectedFailure(m_target))
        posix = EIO;
    else if (::rename(encoded(item).constData(), target.constData()) != 0)
        posix = errno;
    if (posix != 0) {
        // If the put-back also fails, the old contents stay at the aside name, which both the log
        // and the error report.
        if (::rename(encoded(aside).constData(), target.constData()) != 0) {
            PF_WARN("The old contents of \"%s\" could not be put back; they are in \"%s\".", qUtf8Printable(m_target),
                    qUtf8Printable(aside));
            return failed(writeErrorCode(posix), m_target,
                          QStringLiteral("%1; the old contents are in “%2”").arg(posixReason(posix), aside));
        }
        return failedPosix(posix, m_target);
    }
    // The new item is already in place, so a failure to remove the old one is only logged.
    if (const int removal = detail::removeReplacedTree(aside))
        PF_WARN("The old contents of \"%s\" could not be removed from \"%s\": %s", qUtf8Printable(m_target),
                qUtf8Printable(aside), std::strerror(removal));
    return true;
}

} // namespace

// ---- FileWrapper ----

FileWrapperRef FileWrapper::regularFile(QByteArray contents)
{
    FileWrapperRef wrapper(new FileWrapper(Kind::RegularFile));
    wrapper->m_contents = std::move(contents);
    return wrapper;
}

FileWrapperRef FileWrapper::directory(QMap<QString, FileWrapperRef> children)
{
    FileWrapperRef wrapper(new FileWrapper(Kind::Directory));
    for (auto it = children.begin(); it != children.end(); ++it) {
        // A null child is a caller error and is asserted against.
        PF_PARAMETER_ASSERT(it.value() != nullptr);
        // Each child takes its key as filename, and as preferred filename when it has none.
        it.value()->setFilename(it.key());
        if (it.value()->preferredFilename().isEmpty())
            it.value()->setPreferredFilename(it.key());
    }
    wrapper->m_children = std::move(children);
    return wrapper;
}

FileWrapperRef FileWrapper::symbolicLink(QString destination)
{
    FileWrapperRef wrapper(new FileWrapper(Kind::SymbolicLink));
    wrapper->m_linkDestination = std::move(destination);
    return wrapper;
}

FileWrapperRef FileWrapper::readFromPath(const QString& path, Error* error)
{
    // Reads with default ReadingOptions.
    return readFromPath(path, ReadingOptions(), error);
}

FileWrapperRef FileWrapper::readFromPath(const QString& path, const ReadingOptions& options, Error* error)
{
    // For example, "a//b/../c/" becomes "a/c".
    const QString clean = QDir::cleanPath(path);
    // The link's destination is read under the name the user gave.
    QString source = clean;
    // Only a link at the given path itself is followed; links inside the tree are kept as links.
    // canonicalFilePath is empty when the destination is missing.
    if (options.followsLinkAtPath && QFileInfo(clean).isSymLink()) {
        source = QFileInfo(clean).canonicalFilePath();
        if (source.isEmpty()) {
            fail(error,
                 fileSystemError(kErrorFileNotFound,
                                 QStringLiteral("The file “%1” couldn't be opened because the file its link "
                                                "leads to doesn't exist.")
                                     .arg(clean),
                                 clean, ENOENT));
            return nullptr;
        }
    }
    TreeReader reader(options, error);
    // AT_FDCWD makes a relative path resolve against the current folder; the top item has depth 0.
    FileWrapperRef wrapper = reader.read(AT_FDCWD, encoded(source), source, 0);
    if (wrapper) {
        // For example, reading "docs/Link", which leads to "/x/Real.pkg", gives the wrapper the
        // name "Link".
        const QString name = QFileInfo(clean).fileName();
        wrapper->setFilename(name);
        wrapper->setPreferredFilename(name);
    }
    return wrapper;
}

bool FileWrapper::isValidFilename(const QString& name)
{
    // "a.txt" passes; "", ".", "..", "a/b" and any name with a NUL do not.
    return !name.isEmpty() && name != u"." && name != u".." && !name.contains(u'/') && !name.contains(QChar(u'\0'));
}

QString FileWrapper::filenameWithoutExtension() const
{
    // Uses the filename, falling back to the preferred filename. Because dot must be above 0,
    // ".profile" is kept whole, and "a.tar.gz" gives "a.tar".
    const QString& name = m_filename.isEmpty() ? m_preferredFilename : m_filename;
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot > 0 ? name.left(dot) : name;
}

bool FileWrapper::contains(const FileWrapper* wrapper) const
{
    // Compares by identity, recursively; addFileWrapper uses it to refuse a child that would make
    // a cycle.
    if (this == wrapper)
        return true;
    for (const FileWrapperRef& child : m_children) {
        if (child->contains(wrapper))
            return true;
    }
    return false;
}

QString FileWrapper::addFileWrapper(const FileWrapperRef& child)
{
    PF_PARAMETER_ASSERT(child != nullptr);
    PF_ASSERT(isDirectory(), "Only a directory file wrapper has children");
    // A child already present is matched by pointer and keeps its key, so it is never added twice.
    for (auto it = m_children.cbegin(); it != m_children.cend(); ++it) {
        if (it.value() == child)
            return it.key();
    }
    // The preferred name comes first, the filename second.
    const QString wanted = child->preferredFilename().isEmpty() ? child->filename() : child->preferredFilename();
    // Answers an empty string for an invalid name, or when the child is or contains this folder.
    if (!isValidFilename(wanted) || child->contains(this))
        return {};

    QString name = wanted;
    // On a clash a number goes before the extension: "Notes.txt" becomes "Notes 2.txt", then
    // "Notes 3.txt". ".cfg", whose only dot is at 0, becomes ".cfg 2".
    if (m_children.contains(name)) {
        const qsizetype dot = wanted.lastIndexOf(u'.');
        const QString stem = dot > 0 ? wanted.left(dot) : wanted;
        const QString extension = dot > 0 ? wanted.mid(dot) : QString();
        for (int number = 2; m_children.contains(name); ++number)
            name = QStringLiteral("%1 %2%3").arg(stem).arg(number).arg(extension);
    }
    // Only the filename takes the unique name; the preferred filename is left as it was.
    child->setFilename(name);
    m_children.insert(name, child);
    return name;
}

QString FileWrapper::addRegularFile(QByteArray contents, const QString& preferredName)
{
    FileWrapperRef file = regularFile(std::move(contents));
    // addFileWrapper may change the name to keep it unique; the name used is returned.
    file->setPreferredFilename(preferredName);
    return addFileWrapper(file);
}

void FileWrapper::removeFileWrapper(const FileWrapperRef& child)
{
    // Matches by pointer; an absent child is a no-op.
    for (auto it = m_children.begin(); it != m_children.end(); ++it) {
        if (it.value() == child) {
            m_children.erase(it);
            return;
        }
    }
}

void FileWrapper::updateFilenames(const QString& name)
{
    // Sets this wrapper's filename, then each descendant's to its key, recursively.
    m_filename = name;
    for (auto it = m_children.cbegin(); it != m_children.cend(); ++it)
        it.value()->updateFilenames(it.key());
}

bool FileWrapper::writeToPath(const QString& path, int options, Error* error)
{
    // The name is judged as given: "", "." or "a/.." would otherwise name the current folder
    // (or its parent) once made absolute, and writing would replace it.
    const QString clean = QDir::cleanPath(path);
    const QString name = QFileInfo(clean).fileName();
    // With current folder "/home/u", "p/../q.pkg" gives name "q.pkg" and target "/home/u/q.pkg".
    const QFileInfo info(QDir::cleanPath(QFileInfo(clean).absoluteFilePath()));
    const QString target = info.absoluteFilePath();
    if (path.isEmpty() || !isValidFilename(name))
        return fail(error, fileSystemError(kErrorFileWriteInvalidFileName, couldNotSave(path), path, EINVAL));
    // Every name in the tree is checked before anything touches the disk, so a bad name leaves
    // nothing half-written.
    if (!validateTree(*this, target, {}, error))
        return false;
    // The parent folder must already exist; it is not created.
    if (!QFileInfo(info.absolutePath()).isDir())
        return fail(
            error,
            fileSystemError(kErrorFileNotFound,
                            QStringLiteral("The file “%1” couldn't be saved because the folder “%2” doesn't exist.")
                                .arg(target, info.absolutePath()),
                            target, ENOENT));

    // A regular file goes through writeDataAtomically, after the test hook has had its say.
    if (isRegularFile()) {
        if (injectedFailure(target))
            return fail(error,
                        fileSystemError(kErrorFileWrite, couldNotSave(target), target,
                                        QStringLiteral("The write was interrupted.")));
        if (!writeDataAtomically(m_contents, target, error))
            return false;
    } else {
        // A package made read-only is refused as a read-only file is: the folder would be
        // exchanged whole, its mode with it.
        if (::faccessat(AT_FDCWD, encoded(target).constData(), W_OK, AT_EACCESS) != 0 && errno == EACCES)
            return fail(error, fileSystemError(kErrorFileWriteNoPermission, couldNotSave(target), target, EACCES));
        // The writer is declared before the guard, so it is destroyed after it, and the temporary
        // folder is removed while still locked.
        TreeWriter writer(target, error);
        const QString temporary = writer.makeTemporaryFolder();
        if (temporary.isEmpty())
            return false;
        // Whatever is left here at the end (a failed tree, or the old item after an exchange)
        // goes.
        auto removeTemporary = qScopeGuard([&temporary] {
            if (const int failure = detail::removeReplacedTree(temporary))
                PF_WARN("The temporary \"%s\" could not be removed: %s", qUtf8Printable(temporary),
                        std::strerror(failure));
        });
        // A link is made inside the temporary folder, which then holds whatever it replaces.
        const QString item = isDirectory() ? temporary : joined(temporary, name);
        // For a folder, the temporary folder itself becomes the package; for a link, the link is
        // written inside it.
        const bool written = isDirectory() ? writer.writeChildren(*this, temporary) : writer.writeItem(*this, item);
        if (!written || !writer.moveIntoPlace(item))
            return false;
        // Best effort: the new package is in place whether or not its name is durable yet.
        syncFolder(info.absolutePath());
        // Removes abandoned temporary folders from earlier writes. This write's own folder is
        // still locked, so it is skipped here and left to the guard.
        removeLeftoverWrites(target);
    }
    // Only with this option do the wrappers take the written name and their keys as filenames.
    if (options & kFileWrapperWritingWithNameUpdating)
        updateFilenames(name);
    return true;
}

// Answers how many leftovers were removed; 0 when nothing is at the path or its folder cannot be
// listed.
int FileWrapper::removeLeftoverWrites(const QString& path)
{
    const QFileInfo info(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
    const QByteArray folder = encoded(info.absolutePath());
    struct stat target { };
    if (::lstat(encoded(info.absoluteFilePath()).constData(), &target) != 0)
        return 0;
    DIR* dir = ::opendir(folder.constData());
    if (!dir)
        return 0;
    // "<name>.tmp-" and the six letters or digits of randomSuffix, and nothing else.
    const QByteArray prefix = encoded(info.fileName() + QStringLiteral(".tmp-"));
    QList<QByteArray> leftovers;
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        // Needs exactly prefix plus six letters or digits. "p.pkg.tmp-Ab12Cd" matches;
        // "p.pkg.tmp-Ab12" and "p.pkg.tmp-Ab12Cd.x" do not. Names are gathered first and handled
        // after the listing ends.
        if (name.size() != prefix.size() + 6 || !name.startsWith(prefix))
            continue;
        const QByteArray suffix = name.mid(prefix.size());
        if (std::all_of(suffix.cbegin(), suffix.cend(),
                        [](char c) { return std::isalnum(static_cast<unsigned char>(c)); }))
            leftovers.append(name);
    }
    const int dirFd = ::dirfd(dir);
    int removed = 0;
    for (const QByteArray& name : leftovers) {
        struct stat status { };
        // Only real folders count; a link or file with a matching name is left alone.
        if (::fstatat(dirFd, name.constData(), &status, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(status.st_mode))
            continue;
        const int fd = ::openat(dirFd, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            continue;
        // A write still running holds its folder; a lock that can be had belongs to a write
        // that ended without removing it.
        const bool abandoned = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
        const QString leftover = QFile::decodeName(folder) + QLatin1Char('/') + QFile::decodeName(name);
        if (abandoned) {
            if (const int failure = detail::removeReplacedTree(leftover))
                PF_WARN("The unfinished write \"%s\" could not be removed: %s", qUtf8Printable(leftover),
                        std::strerror(failure));
            else
                ++removed;
        }
        ::close(fd);
    }
    ::closedir(dir);
    return removed;
}

void FileWrapper::setFailureInjectionForTesting(std::function<bool(const QString&)> fail)
{
    // Replaces the hook under the mutex; an empty function turns injection off.
    std::lock_guard lock(hookMutex());
    failureHook() = std::move(fail);
}

void FileWrapper::setRenameExchangeEnabledForTesting(bool enabled)
{
    // Takes effect at the next moveIntoPlace, which reads the flag each time.
    g_renameExchangeEnabled.store(enabled);
}

} // namespace pf
