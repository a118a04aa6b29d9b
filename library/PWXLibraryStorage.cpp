/*
 * Maps one collection folder to the paths of its category file and item packages, and reads,
 * writes, renames, copies and removes them. The object holds only the folder path without its
 * extension and the Places; every path is rebuilt from these on each call, so when renameFolder
 * updates m_base, every later path follows. isShipped compares the folder with the bundle's
 * resource of the same name, and that answer decides whether the category file is the one in the
 * folder or a working copy in the working-copies folder. installCategoryFile seeds a missing
 * working copy from the original.
 */
#include "library/PWXLibraryStorage.h"

#include "frameworks/penwork/support/RVLog.h"
#include "library/PWXLibraryItem.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/OutsideFile.h"
#include "platform/foundation/PropertyList.h"
#include "platform/ui/Bundle.h"
#include "platform/ui/Workspace.h"
#include "widgets/FileManager+FindFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

namespace {

// Strips one trailing ".symlibrary": "/x/Arrows.symlibrary" gives "/x/Arrows", and a path without
// that suffix passes through unchanged.
QString withoutFolderExtension(const QString& path)
{
    const QString suffix = QLatin1Char('.') + PWXLibraryStorage::folderExtension();
    return path.endsWith(suffix) ? path.chopped(suffix.size()) : path;
}

} // namespace

// Default Places, so the main bundle and the user collection folder are used.
PWXLibraryStorage::PWXLibraryStorage(const QString& folder) : PWXLibraryStorage(folder, Places())
{
}

// cleanPath runs before the suffix is stripped, so "/x/Arrows.symlibrary/" also becomes
// "/x/Arrows"; an empty folder keeps m_base empty, which every method treats as a null storage.
PWXLibraryStorage::PWXLibraryStorage(const QString& folder, Places places)
    : m_base(folder.isEmpty() ? QString() : withoutFolderExtension(QDir::cleanPath(folder))),
      m_places(std::move(places))
{
}

QString PWXLibraryStorage::userCollectionsFolder()
{
    const QUrl support = thisApplicationsSupportFolderURL();
    // With no support folder the answer is empty, which categoryFilePath(true) turns into an empty
    // path.
    return support.isEmpty() ? QString() : QDir(support.toLocalFile()).filePath(QStringLiteral("Symbol Libraries"));
}

const pf::Bundle& PWXLibraryStorage::shippedBundle() const
{
    // A null Places::shipped falls back to the main bundle.
    return m_places.shipped ? *m_places.shipped : pf::Bundle::main();
}

QString PWXLibraryStorage::workingCopiesFolder() const
{
    // An empty Places::workingCopies falls back to the user collection folder.
    return m_places.workingCopies.isEmpty() ? userCollectionsFolder() : m_places.workingCopies;
}

// Paths -----------------------------------------------------------------------------------------

QString PWXLibraryStorage::folderPath() const
{
    // Re-appends the extension to the base: "/x/Arrows" gives "/x/Arrows.symlibrary".
    return m_base.isEmpty() ? QString() : m_base + QLatin1Char('.') + folderExtension();
}

QString PWXLibraryStorage::internalName() const
{
    // The base's last component, e.g. "Arrows" for "/x/Arrows".
    return QFileInfo(m_base).fileName();
}

bool PWXLibraryStorage::isShipped() const
{
    if (m_base.isEmpty())
        return false;
    // The folder must be the bundle's own: a user's collection that happens to share a
    // shipped collection's name is still the user's.
    const QString resource = shippedBundle().pathForResource(internalName(), folderExtension());
    // Canonical paths resolve links and relative parts, so the same folder reached two ways still
    // matches; a folder that does not exist has an empty canonical path and never matches an
    // existing resource.
    return !resource.isEmpty()
        && QFileInfo(resource).canonicalFilePath() == QFileInfo(folderPath()).canonicalFilePath();
}

QString PWXLibraryStorage::categoryFilePath() const
{
    // Decides shipped or not on each call, from the disk as it is now.
    return categoryFilePath(isShipped());
}

QString PWXLibraryStorage::categoryFilePath(bool shipped) const
{
    if (m_base.isEmpty())
        return {};
    const QString fileName = internalName() + QLatin1Char('.') + categoryFileExtension();
    // A user collection keeps "Arrows.categories" inside "Arrows.symlibrary"; a shipped one maps
    // to "<working copies>/Arrows.categories", a flat folder keyed only by the internal name.
    if (!shipped)
        return QDir(folderPath()).filePath(fileName);
    const QString folder = workingCopiesFolder();
    // No working-copies folder gives an empty path rather than a path relative to the current
    // directory.
    return folder.isEmpty() ? QString() : QDir(folder).filePath(fileName);
}

QString PWXLibraryStorage::originalCategoryFilePath() const
{
    if (m_base.isEmpty())
        return {};
    // Always the file inside the folder, whether or not the collection is shipped.
    return QDir(folderPath()).filePath(internalName() + QLatin1Char('.') + categoryFileExtension());
}

QString PWXLibraryStorage::packagePath(const QString& itemName) const
{
    // The item name goes through PWXLibraryItem::cleanedName first, so names that clean to the
    // same text share one package path.
    return QDir(folderPath())
        .filePath(PWXLibraryItem::cleanedName(itemName) + QLatin1Char('.') + PWXLibraryItem::libraryItemExtension());
}

bool PWXLibraryStorage::hasPackageNamed(const QString& itemName) const
{
    return QFileInfo::exists(packagePath(itemName));
}

// Reading ---------------------------------------------------------------------------------------

PWXLibraryStorage::Reading PWXLibraryStorage::readCategoryFile(const QString& file, QVariantMap* info,
                                                               QString* reason) const
{
    // Missing is kept apart from Unreadable so callers can tell an absent file from a damaged one;
    // `reason` is set only when given.
    if (file.isEmpty() || !pf::FileManager::defaultManager().fileExists(file)) {
        if (reason)
            *reason = QStringLiteral("there is no such file");
        return Reading::Missing;
    }
    pf::Error error;
    const QVariant read = pf::PropertyList::read(file, nullptr, &error);
    // A property list whose root is not a dictionary counts as Unreadable even with no error;
    // `reason` then gets the error's description, whatever it holds.
    if (!error.isNull() || read.typeId() != QMetaType::QVariantMap) {
        if (reason)
            *reason = error.localizedDescription();
        return Reading::Unreadable;
    }
    if (info)
        *info = read.toMap();
    return Reading::Readable;
}

bool PWXLibraryStorage::workingCopyDiffersFromOriginal() const
{
    if (!isShipped())
        return false;
    const QString working = categoryFilePath(true);
    const QString original = originalCategoryFilePath();
    // The working copy and the original are the same file when Places names the collection folder
    // itself as the working-copies folder.
    if (working.isEmpty() || working == original)
        return false;
    const QByteArray a = pf::OutsideFile::read(working, pf::PropertyList::kMaxFileBytes);
    const QByteArray b = pf::OutsideFile::read(original, pf::PropertyList::kMaxFileBytes);
    // Reads are capped at kMaxFileBytes; a null read from either file answers false, not a
    // difference.
    return !a.isNull() && !b.isNull() && a != b;
}

std::optional<QStringList> PWXLibraryStorage::packagesNotKnown(const std::function<bool(const QString&)>& isKnown) const
{
    const QDir folder(folderPath());
    // nullopt for a null storage or an absent folder; an empty list means the folder was listed
    // and every package is known.
    if (m_base.isEmpty() || !folder.exists())
        return std::nullopt;
    // Every package is looked at: a count that happens to match says nothing about which
    // packages the category file names.
    QStringList unknown;
    const QString pattern = QStringLiteral("*.") + PWXLibraryItem::libraryItemExtension();
    // Only folders matching "*.libitem", sorted by name so the answer has a fixed order.
    for (const QString& entry : folder.entryList({pattern}, QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        const QVariant info = pf::PropertyList::read(QDir(folder.filePath(entry)).filePath(PWXLibraryItem::kInfoEntry));
        const QString key = info.toMap().value(PWXLibraryItem::kInfoIDKey).toString();
        // A package whose info entry is missing, unreadable or without an ID yields an empty key
        // and is not reported.
        if (!key.isEmpty() && !isKnown(key))
            unknown.append(entry);
    }
    return unknown;
}

// Writing ---------------------------------------------------------------------------------------

bool PWXLibraryStorage::makeFolder()
{
    pf::Error error;
    if (!pf::FileManager::defaultManager().createDirectory(folderPath(), true, &error)) {
        RVLog(kFileEvent,
              QStringLiteral("Library directory could not be created at path '%1'. Error = %2")
                  .arg(folderPath(), error.localizedDescription()));
        return false;
    }
    return true;
}

QString PWXLibraryStorage::installCategoryFile()
{
    const bool shipped = isShipped();
    const QString file = categoryFilePath(shipped);
    // A user collection's in-folder path is answered without checking that it exists; a null
    // storage gives empty.
    if (file.isEmpty() || !shipped)
        return file;
    pf::FileManager& files = pf::FileManager::defaultManager();
    // An existing working copy is kept as it is, so changes written to it are not overwritten by
    // the original.
    if (files.fileExists(file))
        return file;
    const QString folder = QFileInfo(file).path();
    pf::Error error;
    if (!files.createDirectory(folder, true, &error)) {
        RVLog(kFileEvent,
              QStringLiteral("unable to create the user symbol libraries folder '%1', error = %2")
                  .arg(folder, error.localizedDescription()));
        // Without the working-copies folder there is no place for a copy, so no file is answered.
        return {};
    }
    if (!files.copyItem(originalCategoryFilePath(), file, &error)) {
        RVLog(kFileEvent,
              QStringLiteral("unable to install category file for library '%1', error = %2")
                  .arg(internalName(), error.localizedDescription()));
        // When the copy fails, the original's path is answered so the categories can still be
        // read.
        return originalCategoryFilePath();
    }
    return file;
}

bool PWXLibraryStorage::writeCategoryFile(const QString& file, const QVariantMap& info)
{
    RVLog(kFileEvent, QStringLiteral("writing category file: %1").arg(file));
    pf::Error error;
    if (!pf::PropertyList::write(info, file, pf::PropertyListFormat::Binary, &error)) {
        RVLog(
            kFileEvent,
            QStringLiteral("an error occurred when serializing categories list: %1").arg(error.localizedDescription()));
        return false;
    }
    return true;
}

void PWXLibraryStorage::replaceWorkingCopyWithOriginal(const QString& file)
{
    const QVariant replacement = pf::PropertyList::read(originalCategoryFilePath());
    // A failed read or a non-dictionary root leaves `file` untouched.
    if (replacement.typeId() == QMetaType::QVariantMap)
        pf::PropertyList::write(replacement, file, pf::PropertyListFormat::Binary);
}

PWXLibraryStorage::Renaming PWXLibraryStorage::renameFolder(const QString& name)
{
    const QString parent = QFileInfo(m_base).path();
    // The new folder sits beside the old one; `name` is used as given. Renaming to the current
    // name finds the collection's own folder and answers NameTaken.
    const QString newFolder = QDir(parent).filePath(name + QLatin1Char('.') + folderExtension());
    pf::FileManager& files = pf::FileManager::defaultManager();
    if (files.fileExists(newFolder)) {
        RVLog(kFileEvent, QStringLiteral("name '%1' already in use - will not be changed").arg(name));
        return Renaming::NameTaken;
    }
    pf::Error error;
    // The folder moves first: the category file lives inside it.
    if (!files.moveItem(folderPath(), newFolder, &error)) {
        RVLog(kFileEvent,
              QStringLiteral("Library rename operation failed, error = %1").arg(error.localizedDescription()));
        return Renaming::Failed;
    }
    const QString oldName = internalName();
    // m_base changes only after the move succeeded, so both category paths below lie in the new
    // folder.
    m_base = QDir(parent).filePath(name);
    const QString oldFile = QDir(folderPath()).filePath(oldName + QLatin1Char('.') + categoryFileExtension());
    const QString newFile = QDir(folderPath()).filePath(name + QLatin1Char('.') + categoryFileExtension());
    RVLog(kFileEvent, QStringLiteral("will attempt to change name of '%1' to '%2'").arg(oldFile, newFile));
    // A failed category rename is only logged: the folder has already moved, so Done is answered
    // and the file keeps its old name.
    if (!files.moveItem(oldFile, newFile, &error))
        RVLog(kFileEvent,
              QStringLiteral("category file couldn't be renamed, error = %1").arg(error.localizedDescription()));
    return Renaming::Done;
}

PWXLibraryStorage PWXLibraryStorage::copyCollectionInto(const QString& source, const QString& folder)
{
    pf::FileManager& files = pf::FileManager::defaultManager();
    pf::Error error;
    // The destination folder is made only when it is not a directory already.
    if (!QFileInfo(folder).isDir() && !files.createDirectory(folder, true, &error)) {
        RVLog(kFileEvent,
              QStringLiteral("attempt to create user symbol directory failed, error: %1")
                  .arg(error.localizedDescription()));
        return {};
    }
    // uniqueFilenameForFilename picks a name against the entries of `folder`, so an existing
    // collection there is not overwritten.
    const QString destination = QDir(folder).filePath(uniqueFilenameForFilename(QFileInfo(source).fileName(), folder));
    if (!files.copyItem(source, destination, &error)) {
        RVLog(kFileEvent, QStringLiteral("import copy failed, error: %1").arg(error.localizedDescription()));
        return {};
    }
    PWXLibraryStorage copy(destination);
    // Building a storage strips the source's extension, giving the name its category file was
    // saved under.
    const QString oldName = PWXLibraryStorage(source).internalName();
    // When the unique name kept the original name, the category file already matches and nothing
    // moves.
    if (copy.internalName() != oldName) {
        const QString from = QDir(destination).filePath(oldName + QLatin1Char('.') + categoryFileExtension());
        if (!files.moveItem(from, copy.originalCategoryFilePath(), &error)) {
            RVLog(kFileEvent,
                  QStringLiteral("unable to rename categories file, error: %1").arg(error.localizedDescription()));
            // The whole copy is removed so no collection with a mismatched category file stays
            // behind.
            files.removeItem(destination);
            return {};
        }
    }
    return copy;
}

bool PWXLibraryStorage::removeFolder(QString* reason)
{
    pf::Error error;
    if (pf::FileManager::defaultManager().removeItem(folderPath(), &error))
        return true;
    // `reason` is written only on failure and only when given.
    if (reason)
        *reason = error.localizedDescription();
    return false;
}

bool PWXLibraryStorage::moveFolderToTrash()
{
    // The recycle call's outcome is not read; success is judged by whether the folder is still
    // there afterwards.
    pf::Workspace::shared().recycleURLs({QUrl::fromLocalFile(folderPath())}, nullptr);
    if (QFileInfo::exists(folderPath())) {
        RVLog(kFileEvent, QStringLiteral("failed to move %1 to trash, tag = %2").arg(folderPath()).arg(-1));
        return false;
    }
    return true;
}

bool PWXLibraryStorage::copyPackageIn(const QString& package, const QString& itemName)
{
    // packagePath cleans the name, so the package may be stored under a name differing from
    // `itemName`.
    const QString destination = packagePath(itemName);
    RVLog(kFileEvent, QStringLiteral("will attempt to copy file, src = '%1', dest = '%2'").arg(package, destination));
    pf::Error error;
    if (!pf::FileManager::defaultManager().copyItem(package, destination, &error)) {
        RVLog(kFileEvent,
              QStringLiteral("failed to copy item: %1, error = %2").arg(itemName, error.localizedDescription()));
        return false;
    }
    return true;
}

QStringList PWXLibraryStorage::movePackagesToTrash(const QStringList& packages)
{
    QList<QUrl> urls;
    for (const QString& package : packages)
        urls.append(QUrl::fromLocalFile(package));
    // One recycle call for all packages; each path is then checked on its own.
    pf::Workspace::shared().recycleURLs(urls, nullptr);
    QStringList left;
    for (const QString& package : packages)
        if (QFileInfo::exists(package))
            left.append(QFileInfo(package).fileName());
    if (!left.isEmpty())
        RVLog(kFileEvent,
              QStringLiteral("deletion of items {%1} failed, result = %2, path = %3")
                  .arg(left.join(QStringLiteral(", ")))
                  .arg(left.size())
                  .arg(folderPath()));
    return left;
}
