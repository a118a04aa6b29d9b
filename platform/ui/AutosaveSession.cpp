/*
 * Keeps a run's autosave folder and its record file in step with an in-memory list of entries. The
 * record is a property list with one dictionary per copy. folder() makes and locks the folder on
 * first use; reservePath hands out unused names, and record and discard change the list and
 * rewrite the record at once. claimLeftSessions locks the folders of ended runs and loads them;
 * adopt renames their copies into this run's folder, and release unlocks a folder and deletes it
 * when it is empty.
 */
#include "platform/ui/AutosaveSession.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/PropertyList.h"
#include "platform/ui/AutosaveLock.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUuid>

namespace pf {

namespace {

// These are the keys of each record dictionary. The record file's own name is never handed out for
// a copy, and the folder scan skips it.
const QString kRecordFileName = QStringLiteral("Documents.plist");
const QString kAutosaveKey = QStringLiteral("autosave");
const QString kFileURLKey = QStringLiteral("fileURL");
const QString kFileTypeKey = QStringLiteral("fileType");
const QString kDisplayNameKey = QStringLiteral("displayName");
const QString kSavedVersionKey = QStringLiteral("savedVersion");
const QString kFileStampKey = QStringLiteral("fileStamp");

// A session's lock sits beside its folder, so that removing the folder never removes a lock
// that someone holds.
std::unique_ptr<AutosaveLock> lockFor(const QString& folder)
{
    return std::make_unique<AutosaveLock>(folder + QStringLiteral(".lock"));
}

// Files a write leaves for a moment next to its target (a package being made), never copies.
bool isWorkFile(const QString& name)
{
    // For example, ".draft" and "Notes.tmp-1" are skipped by load, while "Notes" is kept.
    return name.startsWith(QLatin1Char('.')) || name.contains(QStringLiteral(".tmp-"));
}

// The files of a package, by their paths inside it.
QStringList filesUnder(const QString& folder)
{
    QStringList files;
    // Hidden and system files are included and subdirectories are walked, so every file inside a
    // package counts toward its stamp.
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(QDir(folder).relativeFilePath(it.next()));
    return files;
}

bool removePath(const QString& path)
{
    const QFileInfo info(path);
    // A real directory goes with its contents, while a symlink is removed as a link only. A
    // dangling symlink reports that it does not exist, so it needs its own test before it is taken
    // as already gone.
    if (info.isDir() && !info.isSymLink())
        return QDir(path).removeRecursively();
    return !info.exists() && !info.isSymLink() ? true : QFile::remove(path);
}

} // namespace

AutosaveSession::AutosaveSession() = default;

AutosaveSession::AutosaveSession(const QString& folder, std::unique_ptr<AutosaveLock> lock)
    : m_folder(folder), m_lock(std::move(lock))
{
    // A left folder's record is read at once, so entries() is filled before the caller decides
    // whether to keep the session.
    load();
}

AutosaveSession::~AutosaveSession() = default;

AutosaveSession& AutosaveSession::current()
{
    // Never destroyed: like a crash, an end without release() leaves the lock to be found
    // stale, and nothing runs after the application's folders may have gone.
    static AutosaveSession* session = new AutosaveSession;
    return *session;
}

QString AutosaveSession::rootFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/Autosave Information");
}

QString AutosaveSession::folder()
{
    if (!m_folder.isEmpty())
        return m_folder;
    if (!QDir().mkpath(rootFolder()))
        return {};
    // Locked before the folder exists: a folder without a live lock is a left one.
    const QString candidate = rootFolder() + QLatin1Char('/') + QUuid::createUuid().toString(QUuid::WithoutBraces);
    std::unique_ptr<AutosaveLock> lock = lockFor(candidate);
    // On either failure the local lock object is destroyed, which closes a held lock file without
    // removing it. m_folder stays empty, so a later call tries again with a new name.
    if (!lock->tryLock() || !QDir().mkpath(candidate)) {
        log(QStringLiteral("the autosave folder %1 could not be made").arg(candidate));
        return {};
    }
    m_lock = std::move(lock);
    m_folder = candidate;
    return m_folder;
}

QString AutosaveSession::recordPath() const
{
    return m_folder + QLatin1Char('/') + kRecordFileName;
}

void AutosaveSession::load()
{
    // The list is rebuilt from disk; entries held before are dropped.
    m_entries.clear();
    QSet<QString> recorded;
    // A result that is not a list converts to an empty one, which leaves the folder scan below to
    // find the copies.
    const QVariantList records = PropertyList::read(recordPath()).toList();
    for (const QVariant& value : records) {
        const QVariantMap record = value.toMap();
        const QString name = record.value(kAutosaveKey).toString();
        // Only names inside the folder count: a record never points the program elsewhere.
        if (name.isEmpty() || name.contains(QLatin1Char('/')) || name == QStringLiteral("..") || recorded.contains(name)
            || !QFileInfo::exists(m_folder + QLatin1Char('/') + name))
            continue;
        recorded.insert(name);
        const QString file = record.value(kFileURLKey).toString();
        // Only the copy's file name is stored, so the path is rebuilt from the folder. An empty
        // fileURL string becomes an empty URL, which marks an untitled document.
        m_entries.append({QUrl::fromLocalFile(m_folder + QLatin1Char('/') + name), file.isEmpty() ? QUrl() : QUrl(file),
                          record.value(kFileTypeKey).toString(), record.value(kDisplayNameKey).toString(),
                          record.value(kSavedVersionKey).toBool(), record.value(kFileStampKey).toString()});
    }
    // A copy the record does not name (written before its record, a record that could not be
    // written or read) still holds someone's work: it is kept, to be offered by its contents.
    const QFileInfoList found =
        QDir(m_folder).entryInfoList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& info : found) {
        const QString name = info.fileName();
        if (name == kRecordFileName || recorded.contains(name) || isWorkFile(name) || info.isSymLink())
            continue;
        // The display name is the file name up to its last dot, so "Report.draft.txt" gives
        // "Report.draft".
        m_entries.append({QUrl::fromLocalFile(info.absoluteFilePath()), {}, {}, info.completeBaseName(), false, {}});
    }
}

bool AutosaveSession::save()
{
    // With nothing to keep, the record file is deleted rather than written empty.
    if (m_entries.isEmpty()) {
        QFile::remove(recordPath());
        return true;
    }
    QVariantList records;
    for (const Entry& entry : m_entries) {
        QVariantMap record{{kAutosaveKey, QFileInfo(entry.autosaveURL.toLocalFile()).fileName()},
                           {kFileURLKey, entry.fileURL.isEmpty() ? QString() : entry.fileURL.toString()},
                           {kFileTypeKey, entry.fileType},
                           {kDisplayNameKey, entry.displayName},
                           {kSavedVersionKey, entry.savedVersion}};
        // The stamp key is left out when it is empty; load reads a missing key as an empty string.
        if (!entry.fileStamp.isEmpty())
            record.insert(kFileStampKey, entry.fileStamp);
        records.append(record);
    }
    Error error;
    if (!PropertyList::write(records, recordPath(), PropertyListFormat::XML, &error)) {
        log(QStringLiteral("the autosave record could not be written: ") + error.description());
        return false;
    }
    return true;
}

QString AutosaveSession::pathForCopy(const QString& fileName)
{
    // For "Notes.txt" the names tried are "Notes.txt", "2 Notes.txt", "3 Notes.txt" and so on.
    return reservePath([&fileName](int n) { return n == 1 ? fileName : QStringLiteral("%1 %2").arg(n).arg(fileName); });
}

QString AutosaveSession::reservePath(const std::function<QString(int n)>& nameFor)
{
    if (folder().isEmpty())
        return {};
    auto taken = [this](const QString& path) {
        if (m_reserved.contains(path) || QFileInfo(path).fileName() == kRecordFileName || QFileInfo(path).exists()
            || QFileInfo(path).isSymLink())
            return true;
        for (const Entry& entry : m_entries)
            if (QFileInfo(entry.autosaveURL.toLocalFile()).absoluteFilePath() == path)
                return true;
        return false;
    };
    QString target;
    // The loop stops at the first free absolute path; because n starts at 1, the first try is the
    // plain name.
    for (int n = 1; target.isEmpty() || taken(target); ++n)
        target = QFileInfo(m_folder + QLatin1Char('/') + nameFor(n)).absoluteFilePath();
    // The path stays reserved until unreserve, so a later call cannot hand it out again even
    // before the copy is written.
    m_reserved.insert(target);
    return target;
}

bool AutosaveSession::isReserved(const QUrl& url) const
{
    return !url.isEmpty() && m_reserved.contains(QFileInfo(url.toLocalFile()).absoluteFilePath());
}

void AutosaveSession::unreserve(const QUrl& url)
{
    if (!url.isEmpty())
        m_reserved.remove(QFileInfo(url.toLocalFile()).absoluteFilePath());
}

bool AutosaveSession::record(const Entry& entry)
{
    if (folder().isEmpty())
        return false;
    const QString path = QFileInfo(entry.autosaveURL.toLocalFile()).absoluteFilePath();
    // Only a copy directly inside this folder is recorded; a copy in a subfolder or elsewhere is
    // refused with false.
    if (QFileInfo(path).absolutePath() != QFileInfo(m_folder).absoluteFilePath())
        return false;
    // An entry for the same path is replaced, so recording a copy again renews it instead of
    // adding a duplicate.
    for (Entry& existing : m_entries) {
        if (QFileInfo(existing.autosaveURL.toLocalFile()).absoluteFilePath() == path) {
            existing = entry;
            return save();
        }
    }
    m_entries.append(entry);
    return save();
}

void AutosaveSession::discard(const QUrl& autosaveURL)
{
    if (autosaveURL.isEmpty())
        return;
    const QString path = QFileInfo(autosaveURL.toLocalFile()).absoluteFilePath();
    // The copy is removed even when no entry names it; the record is rewritten only when an entry
    // did.
    removePath(path);
    for (int i = 0; i < m_entries.size(); ++i) {
        if (QFileInfo(m_entries[i].autosaveURL.toLocalFile()).absoluteFilePath() == path) {
            m_entries.removeAt(i);
            save();
            return;
        }
    }
}

QList<AutosaveSession::Entry> AutosaveSession::entries() const
{
    return m_entries;
}

QList<std::shared_ptr<AutosaveSession>> AutosaveSession::claimLeftSessions()
{
    QList<std::shared_ptr<AutosaveSession>> left;
    // This run's folder is skipped by name. The name is empty when this run has made no folder
    // yet, and then it matches nothing.
    const QString own = QFileInfo(current().m_folder).fileName();
    const QFileInfoList folders =
        QDir(rootFolder()).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Time | QDir::Reversed);
    for (const QFileInfo& info : folders) {
        if (info.isSymLink() || info.fileName() == own)
            continue;
        std::unique_ptr<AutosaveLock> lock = lockFor(info.absoluteFilePath());
        // Held: a running copy of the program owns it.
        if (!lock->tryLock())
            continue;
        auto session = std::shared_ptr<AutosaveSession>(new AutosaveSession(info.absoluteFilePath(), std::move(lock)));
        // A claimed folder that holds no copy is deleted and unlocked at once instead of being
        // returned.
        if (session->entries().isEmpty())
            session->release();
        else
            left.append(session);
    }
    return left;
}

AutosaveSession::Entry AutosaveSession::adopt(AutosaveSession& from, const Entry& entry)
{
    // The returned entry starts without an autosave URL, so any failure below reports itself that
    // way.
    Entry moved = entry;
    moved.autosaveURL.clear();
    if (folder().isEmpty())
        return moved;
    const QFileInfo source(entry.autosaveURL.toLocalFile());
    const QString target = pathForCopy(source.fileName());
    // If the rename fails, the copy and its entry stay in `from`; the reserved target path stays
    // reserved here.
    if (!QDir().rename(source.absoluteFilePath(), target))
        return moved;
    moved.autosaveURL = QUrl::fromLocalFile(target);
    for (int i = 0; i < from.m_entries.size(); ++i) {
        if (from.m_entries[i].autosaveURL == entry.autosaveURL) {
            from.m_entries.removeAt(i);
            from.save();
            break;
        }
    }
    // The entry is recorded here only after `from` has dropped it from its record, so the two
    // records never name the copy at the same time.
    record(moved);
    return moved;
}

void AutosaveSession::release()
{
    // A folder that still holds copies stays, unlocked, for the next start to offer.
    if (!m_folder.isEmpty() && m_entries.isEmpty())
        QDir(m_folder).removeRecursively();
    // With the name cleared, a later folder() call makes and locks a new folder.
    m_folder.clear();
    m_entries.clear();
    m_reserved.clear();
    if (m_lock)
        m_lock->unlock();
    m_lock.reset();
}

QString AutosaveSession::fileStampOf(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return {};
    // A 1200-byte file with a modification time of 5000 ms gives "1200 5000".
    if (!info.isDir())
        return QStringLiteral("%1 %2").arg(info.size()).arg(info.lastModified().toMSecsSinceEpoch());
    // A package's latest time starts from its own folder's time, so a change to that time alone
    // changes the stamp.
    qint64 size = 0, latest = info.lastModified().toMSecsSinceEpoch();
    const QStringList files = filesUnder(path);
    for (const QString& file : files) {
        const QFileInfo part(path + QLatin1Char('/') + file);
        size += part.size();
        latest = std::max(latest, part.lastModified().toMSecsSinceEpoch());
    }
    // Two files of 100 and 300 bytes, the later one modified at 9000 ms, give "2 files 400 9000".
    return QStringLiteral("%1 files %2 %3").arg(files.size()).arg(size).arg(latest);
}

} // namespace pf
