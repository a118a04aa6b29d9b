/*
 * Records the device and inode of what a path names, using lstat. Later it searches a single
 * folder's entries for a name with the same pair, so a file that was renamed or moved within its
 * disk can be found again.
 */
#include "platform/foundation/FileIdentity.h"

#include <QFile>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace pf {

FileIdentity FileIdentity::of(const QString& path)
{
    FileIdentity identity;
    struct stat status { };
    if (path.isEmpty() || ::lstat(QFile::encodeName(path).constData(), &status) != 0)
        return identity;
    identity.m_valid = true;
    identity.m_device = status.st_dev;
    identity.m_inode = status.st_ino;
    return identity;
}

QString FileIdentity::findIn(const QString& folder) const
{
    if (!m_valid || folder.isEmpty())
        return {};
    DIR* dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return {};
    QString found;
    struct stat folderStatus { };
    // Another disk mounted over the folder (or the folder's own disk gone) holds other files.
    if (::fstat(::dirfd(dir), &folderStatus) == 0 && folderStatus.st_dev == m_device) {
        while (const dirent* entry = ::readdir(dir)) {
            // d_ino from readdir is only a cheap first filter; a match is confirmed with fstatat
            // below before it counts.
            if (entry->d_ino != m_inode)
                continue;
            const QString name = QFile::decodeName(entry->d_name);
            // "." and ".." carry the inode of the folder or its parent; skipping them means the
            // folder itself is never answered.
            if (name == QLatin1String(".") || name == QLatin1String(".."))
                continue;
            struct stat status { };
            // AT_SYMLINK_NOFOLLOW matches the lstat in of(), so a link is compared by its own
            // identity rather than its target's.
            if (::fstatat(::dirfd(dir), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 && status.st_dev == m_device
                && status.st_ino == m_inode) {
                found = folder + QLatin1Char('/') + name;
                break;
            }
        }
    }
    ::closedir(dir);
    return found;
}

} // namespace pf
