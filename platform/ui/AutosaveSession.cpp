#include "platform/ui/AutosaveSession.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/PropertyList.h"

#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QStandardPaths>
#include <QUuid>

namespace pf {

namespace {

const QString kRecordFileName = QStringLiteral("Documents.plist");
const QString kAutosaveKey = QStringLiteral("autosave");
const QString kFileURLKey = QStringLiteral("fileURL");
const QString kFileTypeKey = QStringLiteral("fileType");
const QString kDisplayNameKey = QStringLiteral("displayName");
const QString kSavedVersionKey = QStringLiteral("savedVersion");

// A session's lock sits beside its folder, so that removing the folder never removes a lock
// that someone holds.
std::unique_ptr<QLockFile> lockFor(const QString& folder)
{
    auto lock = std::make_unique<QLockFile>(folder + QStringLiteral(".lock"));
    // Only a lock whose process is gone is stale, however long a run lasts.
    lock->setStaleLockTime(0);
    return lock;
}

bool removePath(const QString& path)
{
    const QFileInfo info(path);
    if (info.isDir() && !info.isSymLink())
        return QDir(path).removeRecursively();
    return !info.exists() && !info.isSymLink() ? true : QFile::remove(path);
}

} // namespace

AutosaveSession::AutosaveSession() = default;

AutosaveSession::AutosaveSession(const QString& folder, std::unique_ptr<QLockFile> lock)
    : m_folder(folder), m_lock(std::move(lock))
{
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
    std::unique_ptr<QLockFile> lock = lockFor(candidate);
    if (!lock->tryLock(0) || !QDir().mkpath(candidate)) {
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
    m_entries.clear();
    const QVariantList records = PropertyList::read(recordPath()).toList();
    for (const QVariant& value : records) {
        const QVariantMap record = value.toMap();
        const QString name = record.value(kAutosaveKey).toString();
        // Only names inside the folder count: a record never points the program elsewhere.
        if (name.isEmpty() || name.contains(QLatin1Char('/')) || name == QStringLiteral("..")
            || !QFileInfo::exists(m_folder + QLatin1Char('/') + name))
            continue;
        const QString file = record.value(kFileURLKey).toString();
        m_entries.append({QUrl::fromLocalFile(m_folder + QLatin1Char('/') + name), file.isEmpty() ? QUrl() : QUrl(file),
                          record.value(kFileTypeKey).toString(), record.value(kDisplayNameKey).toString(),
                          record.value(kSavedVersionKey).toBool()});
    }
}

bool AutosaveSession::save()
{
    if (m_entries.isEmpty()) {
        QFile::remove(recordPath());
        return true;
    }
    QVariantList records;
    for (const Entry& entry : m_entries) {
        records.append(QVariantMap{{kAutosaveKey, QFileInfo(entry.autosaveURL.toLocalFile()).fileName()},
                                   {kFileURLKey, entry.fileURL.isEmpty() ? QString() : entry.fileURL.toString()},
                                   {kFileTypeKey, entry.fileType},
                                   {kDisplayNameKey, entry.displayName},
                                   {kSavedVersionKey, entry.savedVersion}});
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
    if (folder().isEmpty())
        return {};
    QString target = m_folder + QLatin1Char('/') + fileName;
    for (int n = 2; QFileInfo::exists(target) || QFileInfo(target).fileName() == kRecordFileName; ++n)
        target = m_folder + QLatin1Char('/') + QStringLiteral("%1 %2").arg(n).arg(fileName);
    return target;
}

bool AutosaveSession::record(const Entry& entry)
{
    if (folder().isEmpty())
        return false;
    const QString path = QFileInfo(entry.autosaveURL.toLocalFile()).absoluteFilePath();
    if (QFileInfo(path).absolutePath() != QFileInfo(m_folder).absoluteFilePath())
        return false;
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
    const QString own = QFileInfo(current().m_folder).fileName();
    const QFileInfoList folders =
        QDir(rootFolder()).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Time | QDir::Reversed);
    for (const QFileInfo& info : folders) {
        if (info.isSymLink() || info.fileName() == own)
            continue;
        std::unique_ptr<QLockFile> lock = lockFor(info.absoluteFilePath());
        // Held: a running copy of the program owns it.
        if (!lock->tryLock(0))
            continue;
        auto session = std::shared_ptr<AutosaveSession>(new AutosaveSession(info.absoluteFilePath(), std::move(lock)));
        if (session->entries().isEmpty())
            session->release();
        else
            left.append(session);
    }
    return left;
}

AutosaveSession::Entry AutosaveSession::adopt(AutosaveSession& from, const Entry& entry)
{
    Entry moved = entry;
    moved.autosaveURL.clear();
    if (folder().isEmpty())
        return moved;
    const QFileInfo source(entry.autosaveURL.toLocalFile());
    const QString target = pathForCopy(source.fileName());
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
    record(moved);
    return moved;
}

void AutosaveSession::release()
{
    // A folder that still holds copies stays, unlocked, for the next start to offer.
    if (!m_folder.isEmpty() && m_entries.isEmpty())
        QDir(m_folder).removeRecursively();
    m_folder.clear();
    m_entries.clear();
    if (m_lock)
        m_lock->unlock();
    m_lock.reset();
}

} // namespace pf
