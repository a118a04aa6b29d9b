/*
 * Lists the files of chosen extensions in a folder, and optionally in the folders below it, and
 * keeps that listing until the folder watcher reports a change. files() scans once and caches the
 * result, fileURLs() is built from that cache, and reset() drops both. setFileTypes,
 * setIncludesSubFolders and the watcher callback each call reset(). The constructor registers for
 * the folder itself, and each scan re-registers for the folders it entered, so a change in any of
 * them makes the next request scan again.
 */
#include "browsers/RVFolderEnumerator.h"

#include "browsers/RVFolderWatcher.h"
#include "frameworks/penwork/support/RVLog.h"
#include "platform/foundation/ClassBuilder.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/Notification.h"
#include "widgets/FileManager+FindFolder.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>

PF_DEFINE_CLASS(RVFolderEnumerator, pf::Object)
{
    // watchFolders names this same selector string when it registers with the watcher.
    b.method("folderWatcherNotification:", &RVFolderEnumerator::folderWatcherNotification);
}

// The path is cleaned once here so that it compares equal to the cleaned paths the scan puts into
// its entered and watched sets.
RVFolderEnumerator::RVFolderEnumerator(const QString& path) : m_folder(QDir::cleanPath(path))
{
    if (QFileInfo(m_folder).isDir())
        watchFolders({m_folder});
    else
        RVLog(kFileEvent, QStringLiteral("folder enumerator for '%1': the folder does not exist").arg(m_folder));
    RVLog(kFileEvent, QStringLiteral("initialised folder enumerator for path '%1'").arg(m_folder));
}

// A folder missing at construction leaves the watched set empty, so only an enumerator that
// registered unregisters.
RVFolderEnumerator::~RVFolderEnumerator()
{
    if (!m_watchedFolders.isEmpty())
        RVFolderWatcher::defaultWatcher().removeObserver(this);
}

pf::Ref<RVFolderEnumerator> RVFolderEnumerator::folderEnumeratorWithPath(const QString& path)
{
    return std::make_shared<RVFolderEnumerator>(path);
}

pf::Ref<RVFolderEnumerator> RVFolderEnumerator::folderEnumeratorWithPath(const QString& path, bool includeSubFolders,
                                                                         const QStringList& fileTypes)
{
    // The new enumerator has no listing yet, so the setters below only record settings and nothing
    // is scanned until files() is called.
    auto enumerator = std::make_shared<RVFolderEnumerator>(path);
    enumerator->setIncludesSubFolders(includeSubFolders);
    enumerator->setFileTypes(fileTypes);
    return enumerator;
}

QStringList RVFolderEnumerator::filesAtFolderPath(const QString& path, const QStringList& fileTypes)
{
    // The enumerator is not kept after this call, so nothing is cached between calls and each call
    // scans again.
    return folderEnumeratorWithPath(path, false, fileTypes)->files();
}

QStringList RVFolderEnumerator::filesInApplicationSupportFolderOfTypes(const QStringList& fileTypes)
{
    const QUrl support = thisApplicationsSupportFolderURL();
    // An empty support-folder URL gives an empty list instead of a scan of an empty path.
    return support.isEmpty() ? QStringList() : filesAtFolderPath(support.toLocalFile(), fileTypes);
}

void RVFolderEnumerator::setFileTypes(const QStringList& types)
{
    m_fileTypes = types;
    reset();
}

void RVFolderEnumerator::setIncludesSubFolders(bool include)
{
    // Only a real change forgets the listing.
    if (include == m_includesSubFolders)
        return;
    m_includesSubFolders = include;
    reset();
}

QStringList RVFolderEnumerator::files()
{
    // The listing is made lazily, on the first call after construction or reset().
    if (!m_files)
        m_files = scanFolder();
    return *m_files;
}

QList<QUrl> RVFolderEnumerator::fileURLs()
{
    // This is built from files(), so it can trigger the scan; reset() drops it together with the
    // file list.
    if (!m_fileURLs) {
        QList<QUrl> urls;
        for (const QString& path : files())
            urls.append(QUrl::fromLocalFile(path));
        m_fileURLs = urls;
    }
    return *m_fileURLs;
}

void RVFolderEnumerator::reset()
{
    m_files.reset();
    m_fileURLs.reset();
}

bool RVFolderEnumerator::includeFileAtPath(const QString& path) const
{
    // An empty type list accepts every entry. Otherwise the suffix (the text after the last dot)
    // must equal a type exactly, including case: for 'a.tar.gz' the suffix is 'gz', so only the
    // type 'gz' matches.
    return m_fileTypes.isEmpty() || m_fileTypes.contains(QFileInfo(path).suffix(), Qt::CaseSensitive);
}

QStringList RVFolderEnumerator::scanFolder()
{
    QStringList found;
    // This is checked on every scan, because the folder can vanish after construction.
    if (!QFileInfo(m_folder).isDir()) {
        RVLog(kFileEvent, QStringLiteral("Folder specified does not exist or is not a folder: '%1'").arg(m_folder));
        return found;
    }
    RVLog(kFileEvent,
          QStringLiteral("%1 starting scan of folder '%2', fileTypes = %3")
              .arg(description(), m_folder, m_fileTypes.join(QStringLiteral(", "))));
    // entered starts with the root and collects each folder queued for a visit; it then becomes
    // the set of folders to watch.
    QSet<QString> entered{m_folder};
    // Depth first, each folder's entries in name order; a link is never entered.
    QStringList folders{m_folder};
    while (!folders.isEmpty()) {
        // folders is used as a stack: takeLast pops the folder queued most recently.
        const QString folder = folders.takeLast();
        const QFileInfoList entries = QDir(folder).entryInfoList(
            QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
        QStringList below;
        QStringList added;
        for (const QFileInfo& entry : entries) {
            const QString path = QDir::cleanPath(entry.absoluteFilePath());
            const bool directory = entry.isDir();
            const bool package = directory && pf::FileManager::isPackage(path);
            RVLog(kFileEvent,
                  QStringLiteral("checking: %1 (directory = %2, package = %3)")
                      .arg(path)
                      .arg(int(directory))
                      .arg(int(package)));
            // Directories are tested here too, so a folder or package whose extension matches is
            // listed as one file. An entry with no extension is never listed, even when the type
            // list is empty.
            if (!entry.suffix().isEmpty() && includeFileAtPath(path)) {
                added.append(path);
                RVLog(kFileEvent, QStringLiteral("enumerator added file(1) '%1'").arg(path));
            }
            // Subfolders are queued only when asked for, and never packages, links or a path
            // already queued.
            if (directory && !package && m_includesSubFolders && !entry.isSymLink() && !entered.contains(path)) {
                entered.insert(path);
                below.append(path);
            }
        }
        // A folder's own files come before anything found below it.
        found.append(added);
        // Reversing makes the first subfolder by name the next one popped. Example: /a holding b/,
        // c.txt and d/ queues [/a/d, /a/b], so /a/b and everything below it are scanned before
        // /a/d.
        std::reverse(below.begin(), below.end());
        folders.append(below);
    }
    RVLog(kFileEvent, "--- folder scan complete ---");
    // Without subfolders, entered holds only the root, so the watch narrows to it.
    watchFolders(entered);
    return found;
}

void RVFolderEnumerator::watchFolders(const QSet<QString>& folders)
{
    RVFolderWatcher& watcher = RVFolderWatcher::defaultWatcher();
    // Folders no longer in the set are dropped first. Then only the new ones that are still
    // directories are registered, so a folder already watched is not registered twice.
    for (const QString& gone : m_watchedFolders - folders)
        watcher.removeObserver(this, QUrl::fromLocalFile(gone));
    for (const QString& folder : folders - m_watchedFolders) {
        if (QFileInfo(folder).isDir())
            watcher.addObserver(this, QStringLiteral("folderWatcherNotification:"), QUrl::fromLocalFile(folder));
    }
    m_watchedFolders = folders;
}

void RVFolderEnumerator::folderWatcherNotification(const QVariant& notification)
{
    // Clearing is enough: the next files() call scans again and refreshes the watched set.
    reset();
    RVLog(kFileEvent,
          QStringLiteral("folder enumerator %1 automatically reset by notification from file system (path = %2)")
              .arg(description(),
                   notification.value<pf::Notification>().userInfo.value(QStringLiteral("path")).toString()));
}
