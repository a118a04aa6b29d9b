/*
 * Maps a document path to a lock file in an "Open Documents" folder under the application data
 * location, named by the SHA-1 hex digest of the file's canonical path. An AutosaveLock is held on
 * that file while the document is open. take creates and locks it, isHeldElsewhere probes it by
 * briefly locking and unlocking it, and destroying the object unlocks it.
 */
#include "platform/ui/OpenDocumentLock.h"

#include "platform/ui/AutosaveLock.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace pf {

namespace {

// The same file reached through a link or another spelling of its path is one file.
QString canonical(const QString& filePath)
{
    const QString resolved = QFileInfo(filePath).canonicalFilePath();
    // canonicalFilePath is empty for a file that does not exist yet. The cleaned absolute path
    // then gives a stable key for it.
    return resolved.isEmpty() ? QDir::cleanPath(QFileInfo(filePath).absoluteFilePath()) : resolved;
}

} // namespace

QString OpenDocumentLock::lockPathFor(const QString& filePath)
{
    const QString folder =
        QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/Open Documents");
    // An empty path, or a folder that cannot be made, gives an empty path. Callers treat that as
    // "no lock".
    if (filePath.isEmpty() || !QDir().mkpath(folder))
        return {};
    const QByteArray hash = QCryptographicHash::hash(canonical(filePath).toUtf8(), QCryptographicHash::Sha1).toHex();
    return folder + QLatin1Char('/') + QString::fromLatin1(hash) + QStringLiteral(".lock");
}

std::unique_ptr<OpenDocumentLock> OpenDocumentLock::take(const QString& filePath)
{
    const QString path = lockPathFor(filePath);
    if (path.isEmpty())
        return nullptr;
    auto lock = std::make_unique<AutosaveLock>(path);
    if (!lock->tryLock())
        return nullptr;
    return std::unique_ptr<OpenDocumentLock>(new OpenDocumentLock(filePath, std::move(lock)));
}

bool OpenDocumentLock::isHeldElsewhere(const QString& filePath)
{
    const QString path = lockPathFor(filePath);
    // With no lock file present, nobody can hold it.
    if (path.isEmpty() || !QFileInfo::exists(path))
        return false;
    AutosaveLock probe(path);
    // A lock that cannot be taken counts as held. A successful probe is released at once.
    if (!probe.tryLock())
        return true;
    probe.unlock();
    return false;
}

OpenDocumentLock::OpenDocumentLock(QString filePath, std::unique_ptr<AutosaveLock> lock)
    : m_filePath(std::move(filePath)), m_lock(std::move(lock))
{
}

OpenDocumentLock::~OpenDocumentLock()
{
    m_lock->unlock();
}

} // namespace pf
