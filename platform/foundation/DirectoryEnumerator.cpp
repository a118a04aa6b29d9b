/*
 * Walks a folder tree depth first, one path per next() call, each folder's entries in sorted order
 * and a folder's contents straight after the folder itself. m_folders is a stack of listings, each
 * with its own cursor. A folder is entered only on the call after it is returned. Symbolic links
 * are never followed. Unreadable folders are skipped, and the first failure is kept.
 */
#include "platform/foundation/DirectoryEnumerator.h"

#include "platform/foundation/FileManager.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>

namespace pf {

DirectoryEnumerator::DirectoryEnumerator(const QString& path, bool includeHidden) : m_includeHidden(includeHidden)
{
    enter(QDir::cleanPath(path));
}

void DirectoryEnumerator::enter(const QString& path)
{
    Error failure;
    QStringList paths = FileManager::defaultManager().contentsOfDirectory(path, !m_includeHidden, &failure);
    if (!failure.isNull()) {
        // Only the first failure is kept; later unreadable folders are passed over without a
        // trace.
        if (m_error.isNull())
            m_error = failure;
        return;
    }
    if (!paths.isEmpty())
        m_folders.push_back(Folder{std::move(paths), 0});
}

QString DirectoryEnumerator::next()
{
    // Descending is put off until now so that skipDescendants() can still prevent it.
    if (m_lastIsDirectory && !m_skipDescendants)
        enter(m_last);
    m_skipDescendants = false;
    m_lastIsDirectory = false;
    m_last.clear();

    while (!m_folders.empty()) {
        Folder& folder = m_folders.back();
        if (folder.next >= folder.paths.size()) {
            m_folders.pop_back();
            continue;
        }
        m_last = folder.paths.at(folder.next++);
        struct stat status { };
        // lstat, so a link to a folder reads as not a directory and its target is never walked.
        m_lastIsDirectory = ::lstat(QFile::encodeName(m_last).constData(), &status) == 0 && S_ISDIR(status.st_mode);
        return m_last;
    }
    // Once every listing is used up, this and every later call answer empty.
    return {};
}

} // namespace pf
