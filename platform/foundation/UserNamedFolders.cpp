/*
 * Keeps one process-wide list of folders the user named, each canonical and noted only once, with
 * a single mutex guarding the list. addFolderOfTypedPath works out a typed path's folder with
 * folderOfTypedPath against the current directory, resolves links and appends the result.
 * treeHolding then answers with the shortest noted folder whose tree holds the folder it is asked
 * about.
 */
#include "platform/foundation/UserNamedFolders.h"

#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QStringList>

namespace pf {

namespace {

QMutex& foldersLock()
{
    static QMutex lock;
    return lock;
}

QStringList& noted()
{
    static QStringList folders;
    return folders;
}

bool treeHolds(const QString& tree, const QString& folder)
{
    // Adding '/' keeps "/a/bc" from counting as inside "/a/b"; a tree already ending in '/', such
    // as the root, is used as it is.
    return folder == tree || folder.startsWith(tree.endsWith(u'/') ? tree : tree + u'/');
}

} // namespace

QString UserNamedFolders::folderOfTypedPath(const QString& typedPath, const QString& workingFolder)
{
    if (typedPath.isEmpty())
        return {};
    const QString clean = QDir::cleanPath(QDir::fromNativeSeparators(typedPath));
    if (QDir::isAbsolutePath(clean)) {
        // Typed from the working folder or elsewhere: the user stood in the working folder
        // only where the file lies in its tree.
        const QString working = QDir::cleanPath(workingFolder);
        // For example, working folder "/w" and "/w/sub/f.svg" give "/w", while "/x/f.svg" gives
        // "/x".
        if (!working.isEmpty() && treeHolds(working, clean))
            return working;
        return QFileInfo(clean).absolutePath();
    }
    QString folder = QDir::cleanPath(workingFolder);
    // cleanPath has already cancelled "a/.." pairs, so only leading ".." steps remain. Working
    // folder "/home/u/p" with "../../x.svg" loops twice and gives "/home".
    for (QStringView rest(clean); rest == u".." || rest.startsWith(u"../"); rest = rest.mid(3)) {
        const qsizetype slash = folder.lastIndexOf(u'/');
        // A slash at index 0, as in "/home", or no slash at all, leaves "/", so climbing stops at
        // the root.
        folder = slash > 0 ? folder.left(slash) : QStringLiteral("/");
    }
    return folder;
}

void UserNamedFolders::addFolderOfTypedPath(const QString& typedPath)
{
    // canonicalFilePath is empty for a folder that does not exist, so such a path is never noted.
    const QString folder = QFileInfo(folderOfTypedPath(typedPath, QDir::currentPath())).canonicalFilePath();
    if (folder.isEmpty())
        return;
    QMutexLocker locker(&foldersLock());
    if (!noted().contains(folder))
        noted().append(folder);
}

QString UserNamedFolders::treeHolding(const QString& folder)
{
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    if (canonical.isEmpty())
        return canonical;
    QMutexLocker locker(&foldersLock());
    QString widest = canonical;
    for (const QString& tree : noted()) {
        // The shortest holder is the widest, since every noted folder is canonical like
        // `canonical`; on a tie of length, the first one found stays.
        if (treeHolds(tree, canonical) && tree.size() < widest.size())
            widest = tree;
    }
    return widest;
}

void UserNamedFolders::clear()
{
    QMutexLocker locker(&foldersLock());
    noted().clear();
}

} // namespace pf
