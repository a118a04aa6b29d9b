/*
 * Moves user content from earlier installs into this program's support folder, once per user.
 * migrateFromEarlierVersion drives the work. It first checks for a marker file, then makes the
 * support folder under the bundle identifier. Next it scans the Collections and Templates
 * subfolders of up to three earlier support folders and copies each item in with a name that does
 * not clash. Last it writes the marker. Collections are staged under a hidden name and renamed
 * into place, their catalogue file renamed to match. Templates are copied straight to their final
 * path and removed on failure.
 */
#include "app/VNQLApplicationMigrator.h"

#include "frameworks/penwork/support/RVLog.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/FileManager.h"
#include "platform/ui/Bundle.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QUuid>

namespace {

QString userSupportFolder(pf::Error* error)
{
    // The false argument asks the file manager not to create the folder; the path comes back as a
    // string and may be empty on failure, with error filled.
    return pf::FileManager::defaultManager().URLForDirectory(pf::FileManager::SearchPath::ApplicationSupport, {}, false,
                                                             error);
}

bool makeFolder(const QString& path, QString* problem)
{
    // An existing folder is success with nothing done; problem is written only on failure.
    if (QFileInfo(path).isDir())
        return true;
    // mkpath also makes missing parent folders. The second check catches a path that exists but is
    // not a folder.
    if (QDir().mkpath(path) && QFileInfo(path).isDir())
        return true;
    *problem = QFileInfo::exists(path) ? QStringLiteral("a file is in the way")
                                       : QStringLiteral("the folder could not be made");
    return false;
}

// Copies a file or a whole folder. Symbolic links are skipped, so that a collection never
// drags in files from elsewhere on the disk.
bool copyItem(const QString& source, const QString& target, QString* problem)
{
    const QFileInfo info(source);
    // A link counts as copied, so a folder holding links copies without them and without failing.
    if (info.isSymLink())
        return true;
    if (info.isDir()) {
        // mkdir fails when the target already exists, so the caller must pass a fresh target path.
        if (!QDir().mkdir(target)) {
            *problem = QStringLiteral("could not create %1").arg(target);
            return false;
        }
        const QDir folder(source);
        const QFileInfoList entries =
            folder.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        for (const QFileInfo& entry : entries) {
            // Recursion stops at the first failure and leaves the part already copied on disk;
            // callers remove it.
            if (!copyItem(entry.filePath(), QDir(target).filePath(entry.fileName()), problem))
                return false;
        }
        return true;
    }
    // Reached for anything that is neither a folder nor a plain file, including a path that
    // vanished during the copy.
    if (!info.isFile()) {
        *problem = QStringLiteral("%1 is not there").arg(source);
        return false;
    }
    QFile file(source);
    // QFile::copy does not overwrite, so an existing target also ends here with its error text.
    if (!file.copy(target)) {
        *problem = file.errorString();
        return false;
    }
    return true;
}

// The first of "<base>", "<base> 2.<ext>", "<base> 3.<ext>"... not present in `folder`.
QString freeName(const QString& folder, const QString& name)
{
    const QFileInfo info(name);
    // completeBaseName and suffix split at the last dot. "Shapes.pack" gives base "Shapes",
    // extension "pack"; a name with no dot gets a bare counter, as in "Notes 2".
    const QString base = info.completeBaseName();
    const QString extension = info.suffix();
    QString candidate = name;
    // A free name is returned unchanged. With "Shapes.pack" and "Shapes 2.pack" taken, the loop
    // tries "Shapes 2.pack" and then returns "Shapes 3.pack".
    for (unsigned long counter = 2; QFileInfo::exists(QDir(folder).filePath(candidate)); ++counter) {
        candidate = QStringLiteral("%1 %2").arg(base).arg(counter);
        if (!extension.isEmpty())
            candidate += QLatin1Char('.') + extension;
    }
    return candidate;
}

QFileInfoList visibleEntries(const QString& folder, bool* ok)
{
    const QDir dir(folder);
    *ok = dir.exists() && dir.isReadable();
    if (!*ok)
        return {};
    // No QDir::Hidden flag, so dot-files, including a stray ".migrating-" staging folder, are
    // skipped. Entries come sorted by name.
    return dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

QUrl VNQLApplicationMigrator::appSupportFolder()
{
    pf::Error error;
    const QString base = userSupportFolder(&error);
    // A relative path would resolve against the working directory, so it is refused like an empty
    // one.
    if (base.isEmpty() || QDir::isRelativePath(base)) {
        RVLog(kFileEvent,
              QStringLiteral("Failed to locate ~/Library/Application Support/, error: %1").arg(error.description()));
        return {};
    }
    // Called by each migrate step, so the folder is re-made if it has been removed in between.
    const QString folder = QDir(base).filePath(pf::Bundle::main().bundleIdentifier());
    QString problem;
    if (!makeFolder(folder, &problem)) {
        RVLog(kFileEvent, QStringLiteral("Unable to create URL on disk: %1, error: %2").arg(folder, problem));
        return {};
    }
    return QUrl::fromLocalFile(folder);
}

QUrl VNQLApplicationMigrator::quilloryAppStoreSupportFolder()
{
    // The store edition ran sandboxed, with its own data folder inside its container.
    return QUrl::fromLocalFile(
        QDir::home().filePath(QStringLiteral(".var/app/") + kEarlierStoreIdentifier + QStringLiteral("/data")));
}

QList<QUrl> VNQLApplicationMigrator::earlierSupportFolders()
{
    pf::Error error;
    const QString base = userSupportFolder(&error);
    // With no base folder the store container is not returned either, although its path does not
    // depend on the base.
    if (base.isEmpty() || QDir::isRelativePath(base))
        return {};
    return {QUrl::fromLocalFile(QDir(base).filePath(kEarlierStoreIdentifier)),
            QUrl::fromLocalFile(QDir(base).filePath(kEarlierDirectIdentifier)), quilloryAppStoreSupportFolder()};
}

QList<QUrl> VNQLApplicationMigrator::existingSubfolders(const QString& name)
{
    QList<QUrl> found;
    for (const QUrl& folder : earlierSupportFolders()) {
        const QString path = QDir(folder.toLocalFile()).filePath(name);
        // Only candidates that exist as folders are returned; a missing earlier install gives an
        // empty list.
        if (QFileInfo(path).isDir())
            found.append(QUrl::fromLocalFile(path));
    }
    return found;
}

QList<QUrl> VNQLApplicationMigrator::URLsOfCollectionsToMigrate()
{
    return existingSubfolders(kCollectionsFolderName);
}

QList<QUrl> VNQLApplicationMigrator::URLsOfTemplatesToMigrate()
{
    return existingSubfolders(kTemplatesFolderName);
}

bool VNQLApplicationMigrator::hasMigrated()
{
    pf::Error error;
    const QString base = userSupportFolder(&error);
    // Checks the marker's path without making any folder, so it is safe to call before
    // appSupportFolder.
    if (base.isEmpty())
        return false;
    const QString marker = QDir(QDir(base).filePath(pf::Bundle::main().bundleIdentifier())).filePath(kMarkerFileName);
    return QFileInfo::exists(marker);
}

bool VNQLApplicationMigrator::migrateFromEarlierVersion()
{
    // Once the marker exists this returns true at once, whether or not the first run moved
    // anything.
    if (hasMigrated())
        return true;
    // Without a support folder there is nowhere to put anything, the marker included: the
    // next launch tries again.
    const QUrl support = appSupportFolder();
    if (support.isEmpty())
        return false;
    RVLog(kFileEvent, QStringLiteral("Looking for older version User Content for migration..."));
    // Each item overwrites this flag, so the returned value is the outcome of the last collection
    // or template tried, and false when none were found.
    bool result = false;
    for (const QUrl& folder : URLsOfCollectionsToMigrate()) {
        bool ok = false;
        const QFileInfoList entries = visibleEntries(folder.toLocalFile(), &ok);
        // An unreadable collections folder is logged and skipped; the other earlier folders are
        // still scanned.
        if (!ok) {
            RVLog(kFileEvent,
                  QStringLiteral("Unable to migrate %1 because an error occurred: %2")
                      .arg(folder.toLocalFile(), QStringLiteral("the folder cannot be read")));
            continue;
        }
        for (const QFileInfo& entry : entries) {
            // Only entries with the collection extension, in any letter case, are taken; other
            // files in the folder are ignored.
            if (entry.suffix().compare(kCollectionExtension, Qt::CaseInsensitive) != 0)
                continue;
            result = migrateSymbolLibrary(QUrl::fromLocalFile(entry.filePath()));
            if (result)
                RVLog(kFileEvent, QStringLiteral("Migrated Symbol Library from %1").arg(entry.filePath()));
        }
    }
    for (const QUrl& folder : URLsOfTemplatesToMigrate()) {
        bool ok = false;
        // Here ok is not checked: an unreadable templates folder yields no entries and is passed
        // over without a log line.
        const QFileInfoList entries = visibleEntries(folder.toLocalFile(), &ok);
        for (const QFileInfo& entry : entries) {
            // Every visible entry is taken as a template, whatever its extension.
            result = migrateTemplate(QUrl::fromLocalFile(entry.filePath()));
            if (result)
                RVLog(kFileEvent, QStringLiteral("Migrated Template from %1").arg(entry.filePath()));
        }
    }
    // The marker is written even when items failed, so failures are not retried. QSaveFile writes
    // to a temporary file and replaces the marker only on commit, so no half-written marker is
    // left.
    QSaveFile marker(QDir(support.toLocalFile()).filePath(kMarkerFileName));
    const QByteArray text =
        QStringLiteral("migrated:%1").arg(QDateTime::currentDateTime().toString(Qt::ISODate)).toUtf8();
    // A failed marker write is only logged; hasMigrated stays false and the whole scan runs again
    // on the next launch.
    if (!marker.open(QIODevice::WriteOnly) || marker.write(text) != text.size() || !marker.commit())
        RVLog(kFileEvent, QStringLiteral("could not write the migration marker: %1").arg(marker.errorString()));
    RVLog(kFileEvent, QStringLiteral("Migration complete."));
    return result;
}

bool VNQLApplicationMigrator::migrateSymbolLibrary(const QUrl& collection)
{
    const QUrl support = appSupportFolder();
    if (support.isEmpty())
        return false;
    const QString destination = QDir(support.toLocalFile()).filePath(kCollectionsFolderName);
    QString problem;
    if (!makeFolder(destination, &problem)) {
        RVLog(kFileEvent, QStringLiteral("could not create directory, error = %1").arg(problem));
        return false;
    }
    const QFileInfo source(collection.toLocalFile());
    // The free name is chosen in the destination. For example "Shapes.pack" becomes "Shapes
    // 2.pack" when a library of that name is already there.
    const QString name = freeName(destination, source.fileName());
    const QString target = QDir(destination).filePath(name);
    // Copied under a temporary name and moved into place only when whole, so that the library
    // never finds a half-copied collection, nor one whose catalogue does not match its name.
    const QString staging =
        QDir(destination)
            .filePath(QStringLiteral(".migrating-%1").arg(QUuid::createUuid().toString(QUuid::WithoutBraces)));
    // Removes the staging copy on every failure path after staging is named.
    auto discard = [&staging] { QDir(staging).removeRecursively(); };
    if (!copyItem(source.filePath(), staging, &problem)) {
        RVLog(kFileEvent, QStringLiteral("Failed to copy %1 to %2, error: %3").arg(source.filePath(), target, problem));
        discard();
        return false;
    }
    // A renamed collection has its catalogue renamed from the old base name to the new one.
    // "Shapes.<catalogue>" becomes "Shapes 2.<catalogue>" for "Shapes 2.pack".
    if (name != source.fileName()) {
        const QString oldCatalogue =
            QDir(staging).filePath(source.completeBaseName() + QLatin1Char('.') + kCatalogueExtension);
        const QString newCatalogue =
            QDir(staging).filePath(QFileInfo(name).completeBaseName() + QLatin1Char('.') + kCatalogueExtension);
        if (!QFile::rename(oldCatalogue, newCatalogue)) {
            RVLog(kFileEvent,
                  QStringLiteral("An error occurred when renaming the catalogue file at %1, error: %2")
                      .arg(oldCatalogue, QStringLiteral("it could not be renamed")));
            discard();
            return false;
        }
    }
    // The target is checked again before the move, so an item that appeared there since the name
    // was chosen is never replaced.
    if (QFileInfo::exists(target) || !QDir().rename(staging, target)) {
        RVLog(kFileEvent,
              QStringLiteral("Failed to copy %1 to %2, error: %3")
                  .arg(source.filePath(), target, QStringLiteral("the copy could not be moved into place")));
        discard();
        return false;
    }
    return true;
}

bool VNQLApplicationMigrator::migrateTemplate(const QUrl& templateURL)
{
    const QUrl support = appSupportFolder();
    if (support.isEmpty())
        return false;
    const QString destination =
        QDir(support.toLocalFile()).filePath(kTemplatesFolderName + QLatin1Char('/') + kMigratedTemplatesFolderName);
    QString problem;
    if (!makeFolder(destination, &problem)) {
        RVLog(kFileEvent,
              QStringLiteral("Unable to create folder for migrated Templates at %1, error: %2")
                  .arg(destination, problem));
        return false;
    }
    const QFileInfo source(templateURL.toLocalFile());
    // Copies straight to the final path, with no staging step, under a name free at this moment.
    const QString target = QDir(destination).filePath(freeName(destination, source.fileName()));
    if (!copyItem(source.filePath(), target, &problem)) {
        RVLog(
            kFileEvent,
            QStringLiteral("Failed to copy item at %1 because an error occurred: %2").arg(source.filePath(), problem));
        // A template package copied in part is no template: leave nothing behind.
        if (QFileInfo(target).isDir())
            QDir(target).removeRecursively();
        return false;
    }
    return true;
}
