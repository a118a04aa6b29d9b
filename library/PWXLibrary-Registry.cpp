/*
 * Keeps the process-wide registry of libraries, sorted into groups: factory libraries from the
 * application bundle, user libraries from the user library folder and document libraries from a
 * folder of their own. It answers lookups by name, unique item key, identifier and path.
 * initializeRegistry loads every group once on the main thread, picks the default user library,
 * clears the document library folder when document libraries are temporary and observes
 * application quit; most lookups call it first. The default user library is held weakly in the
 * registry and mirrored in user defaults and as the style name provider. Document libraries are
 * made per name and taken away by removeDocumentLibrary or at quit.
 */
#include "library/PWXLibrary.h"

#include "frameworks/penwork/styles/PWStyle.h"
#include "frameworks/penwork/support/RVLog.h"
#include "library/PWXLibraryCategory.h"
#include "library/PWXLibraryGroup.h"
#include "library/PWXLibraryGroupMenuHandler.h"
#include "library/PWXLibraryItem.h"
#include "library/PWXLibraryObjectProtocol.h"
#include "library/PWXLibraryZipArchive.h"
#include "platform/foundation/Exception.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/PlatformNotifications.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Bundle.h"
#include "platform/ui/Menu.h"
#include "platform/ui/Workspace.h"
#include "widgets/FileManager+FindFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>

// The class side of the library: the registry of every library, by group.

namespace {

// All strings here are translated in the "PWXLibrary" context.
QString tr(const char* text)
{
    return QCoreApplication::translate("PWXLibrary", text);
}

// loading stops a nested call from starting a second load; defaultUserLibrary is weak, so the
// registry does not keep that library alive; a quitObservation of 0 means no observer is
// registered.
struct Registry {
    bool loaded = false;
    bool loading = false;
    pf::Weak<PWXLibrary> defaultUserLibrary;
    quint64 quitObservation = 0;
};

Registry& registry()
{
    // A function-local static, built on first use and shared by every caller.
    static Registry state;
    return state;
}

} // namespace

// Folders and names ------------------------------------------------------------------------------------

QString PWXLibrary::documentLibraryFolder()
{
    const QString folder = userLibraryFolder();
    // Empty when there is no user library folder, which makes callers give up.
    return folder.isEmpty() ? QString() : QDir(folder).filePath(QStringLiteral("Temporary Document Libraries"));
}

QString PWXLibrary::registeredUserName()
{
    // Read once and cached for the life of the process.
    static const QString name = pf::Workspace::fullUserName();
    return name;
}

QString PWXLibrary::localizedAllItemsCategoryName()
{
    return tr("All Items");
}
QString PWXLibrary::localizedRecentlyUsedCategoryName()
{
    return tr("Recently Used");
}
QString PWXLibrary::localizedRecentlyAddedCategoryName()
{
    return tr("Recently Added");
}

void PWXLibrary::initializeRegistry()
{
    Registry& state = registry();
    // Returns at once when loaded, while loading, or off the main thread, so callers on a worker
    // see only what is already registered.
    if (state.loaded || state.loading || !pf::RunLoop::isMainThread())
        return;
    state.loading = true;
    // loaded is set before defaultUserLibrary runs, because that call enters initializeRegistry
    // again and must return straight away.
    allLibraries();
    state.loaded = true;
    state.loading = false;
    defaultUserLibrary();
    // When document libraries are temporary, any document library folder found at start is
    // removed.
    if (documentLibrariesAreTemporary())
        pf::FileManager::defaultManager().removeItem(documentLibraryFolder());
    // The observer is added once and its id kept, so resetRegistryForTesting can remove it.
    if (state.quitObservation == 0)
        state.quitObservation = pf::NotificationCenter::defaultCenter().addObserver(
            pf::NSApplicationWillTerminateNotification, nullptr,
            [](const pf::Notification&) { applicationWillQuitAll(); });
}

void PWXLibrary::resetRegistryForTesting()
{
    Registry& state = registry();
    if (state.quitObservation != 0)
        pf::NotificationCenter::defaultCenter().removeObserver(state.quitObservation);
    // The style name provider is cleared only when it is a library, so any other provider is left
    // in place.
    if (PWStyle::nameProvider() && dynamic_cast<PWXLibrary*>(PWStyle::nameProvider()))
        PWStyle::setNameProvider(nullptr);
    // A fresh registry, with every group unregistered, makes the next lookup load everything
    // again.
    state = Registry();
    PWXLibraryGroup::unregisterAllGroups();
}

QList<pf::Ref<PWXLibrary>> PWXLibrary::librariesInGroup(const QString& groupName)
{
    PF_ASSERT(!groupName.isNull(), "group name was nil");
    pf::Ref<PWXLibraryGroup> group = PWXLibraryGroup::groupWithName(groupName);
    // A missing group, or one whose libraries are not loaded, gives an empty list.
    return group ? group->libraries().value_or(QList<pf::Ref<PWXLibrary>>()) : QList<pf::Ref<PWXLibrary>>();
}

void PWXLibrary::addLibraryToGroup(const pf::Ref<PWXLibrary>& library, const QString& groupName, bool replaceExisting)
{
    PF_ASSERT(library, "unable to add nil library");
    PF_ASSERT(!groupName.isNull(), "no group name was specified");
    PF_ASSERT(!groupName.isEmpty(), "group name was empty");
    // The checks are repeated as plain conditions, so a nil library or empty group name returns
    // quietly wherever the assertions don't stop execution.
    if (!library || groupName.isEmpty())
        return;
    pf::Ref<PWXLibraryGroup> group = PWXLibraryGroup::groupWithName(groupName);
    // A group is made and registered the first time its name is used.
    if (!group) {
        group = std::make_shared<PWXLibraryGroup>(groupName);
        PWXLibraryGroup::registerGroup(group);
    }
    // With replaceExisting, a different library object at the same path leaves the group; the same
    // object is kept.
    if (replaceExisting && !library->path().isEmpty())
        if (pf::Ref<PWXLibrary> existing = group->libraryWithPath(library->path()); existing && existing != library)
            group->removeLibrary(existing);
    group->addLibrary(library);
}

void PWXLibrary::removeLibraryFromGroup(const pf::Ref<PWXLibrary>& library, const QString& groupName)
{
    PF_ASSERT(library, "cannot remove nil library");
    if (!library || groupName.isEmpty())
        return;
    if (pf::Ref<PWXLibraryGroup> group = PWXLibraryGroup::groupWithName(groupName))
        group->removeLibrary(library);
}

QList<pf::Ref<PWXLibrary>> PWXLibrary::factoryLibraries()
{
    pf::Ref<PWXLibraryGroup> group = PWXLibraryGroup::factoryGroup();
    // Scanned once; later calls return the cached list.
    if (group->librariesLoaded())
        return *group->libraries();
    QList<pf::Ref<PWXLibrary>> found;
    for (const QString& folder : pf::Bundle::main().pathsForResourcesOfType(libraryExtension())) {
        pf::Ref<PWXLibrary> library = libraryWithPath(folder, false);
        // Factory content is read-only, while categories may change unless the library is damaged.
        library->setAllowsContentChanges(false);
        library->setAllowsCategoryChanges(!library->isDamaged());
        found.append(library);
    }
    group->setLibraries(found);
    return found;
}

QList<pf::Ref<PWXLibrary>> PWXLibrary::userLibraries()
{
    pf::Ref<PWXLibraryGroup> group = PWXLibraryGroup::userGroup();
    if (group->librariesLoaded())
        return *group->libraries();
    // Each library is filed under the group it records, or the user group when it records none, so
    // the user folder can fill other groups too.
    for (const pf::Ref<PWXLibrary>& library : librariesAtPath(userLibraryFolder()))
        addLibraryToGroup(library, library->group().isEmpty() ? PWXLibraryGroup::kUserGroupName : library->group(),
                          false);
    // An empty list still marks the user group as loaded, so the folder is not scanned again.
    if (!group->librariesLoaded())
        group->setLibraries({});
    return *group->libraries();
}

QList<pf::Ref<PWXLibrary>> PWXLibrary::documentsLibraries()
{
    pf::Ref<PWXLibraryGroup> group = PWXLibraryGroup::documentsGroup();
    if (group->librariesLoaded())
        return *group->libraries();
    const QList<pf::Ref<PWXLibrary>> found = librariesAtPath(documentLibraryFolder());
    // Only a non-empty result is stored, so an empty folder is scanned again on the next call.
    if (!found.isEmpty())
        group->setLibraries(found);
    return found;
}

QList<pf::Ref<PWXLibrary>> PWXLibrary::allLibraries()
{
    // The three loaders run first so their groups are filled; every registered group then
    // contributes its libraries.
    factoryLibraries();
    userLibraries();
    documentsLibraries();
    QList<pf::Ref<PWXLibrary>> all;
    for (const pf::Ref<PWXLibraryGroup>& group : PWXLibraryGroup::allGroups())
        all.append(group->libraries().value_or(QList<pf::Ref<PWXLibrary>>()));
    return all;
}

QList<pf::Ref<PWXLibrary>> PWXLibrary::librariesAtPath(const QString& folder)
{
    QList<pf::Ref<PWXLibrary>> found;
    if (folder.isEmpty())
        return found;
    const QDir dir(folder);
    for (const QString& entry : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        // Only subfolders with the library extension are considered.
        if (QFileInfo(entry).suffix() != libraryExtension())
            continue;
        // A damaged library is listed too (empty and read-only): left out, it would look lost.
        pf::Ref<PWXLibrary> library = libraryWithPath(dir.filePath(entry), false);
        // Libraries that libraryWithPath reports as not on disk are skipped.
        if (!library->hasPresenceOnDisk())
            continue;
        found.append(library);
    }
    // The order is locale-aware by name; the sort is stable, so equal names keep the listing's
    // order.
    std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
        return QString::localeAwareCompare(a->name(), b->name()) < 0;
    });
    return found;
}

pf::Ref<PWXLibrary> PWXLibrary::libraryWithName(const QString& name, const QString& groupName)
{
    initializeRegistry();
    // An empty group name searches every group in turn, and the first match wins.
    for (const pf::Ref<PWXLibraryGroup>& group : PWXLibraryGroup::allGroups()) {
        if (!groupName.isEmpty() && group->name() != groupName)
            continue;
        if (pf::Ref<PWXLibrary> library = group->libraryWithName(name))
            return library;
    }
    return nullptr;
}

QList<pf::Ref<PWXLibrary>> PWXLibrary::librariesInGroups(const QStringList& groups)
{
    // The libraries belong to the main thread: a document read on a worker finds nothing here
    // and has its objects matched on the main thread afterwards.
    if (!pf::RunLoop::isMainThread())
        return {};
    // The registry is loaded here on the main thread, before the groups are read.
    initializeRegistry();
    QList<pf::Ref<PWXLibrary>> libraries;
    // An empty list of groups means every group.
    for (const pf::Ref<PWXLibraryGroup>& group : PWXLibraryGroup::allGroups())
        if (groups.isEmpty() || groups.contains(group->name()))
            libraries.append(group->libraries().value_or(QList<pf::Ref<PWXLibrary>>()));
    return libraries;
}

pf::Ref<PWXLibrary> PWXLibrary::libraryContainingItemWithUniqueID(const QString& key, const QStringList& groups)
{
    // An empty key never matches.
    if (key.isEmpty())
        return nullptr;
    for (const pf::Ref<PWXLibrary>& library : librariesInGroups(groups))
        if (library->containsUniqueID(key))
            return library;
    return nullptr;
}

pf::Ref<PWXLibrary> PWXLibrary::libraryContainingIdentifier(const QString& identifier)
{
    // For "A.B.C" the parts are "A", "B" and "C": the group's clean name is matched against "A",
    // then a library's identifier against "A.B"; fewer than two parts gives null.
    const QStringList parts = identifier.split(QLatin1Char('.'));
    if (parts.size() < 2)
        return nullptr;
    initializeRegistry();
    // Identifiers carry clean names: a collection named "v1.2" is "v12" in them.
    for (const pf::Ref<PWXLibraryGroup>& group : PWXLibraryGroup::allGroups()) {
        if (group->cleanName() != parts[0])
            continue;
        for (const pf::Ref<PWXLibrary>& library : group->libraries().value_or(QList<pf::Ref<PWXLibrary>>()))
            if (library->identifier() == parts[0] + QLatin1Char('.') + parts[1])
                return library;
    }
    return nullptr;
}

pf::Ref<PWXLibrary> PWXLibrary::registeredLibraryWithName(const QString& name)
{
    // Members that are not libraries are skipped; the name compared follows the same rule as
    // encodeWithCoder.
    for (const pf::Ref<PWXLibraryGroup>& group : PWXLibraryGroup::allGroups())
        for (const pf::Ref<PWXLibraryElement>& member : group->elements())
            if (auto library = std::dynamic_pointer_cast<PWXLibrary>(member))
                if ((library->internalName().isEmpty() ? library->PWXLibraryElement::name() : library->internalName())
                    == name)
                    return library;
    return nullptr;
}

QString PWXLibrary::displayNameForGroup(const QString& groupName)
{
    // The group name itself is the source text looked up in the "PWXLibraryGroup" context.
    return QCoreApplication::translate("PWXLibraryGroup", groupName.toUtf8().constData());
}

const QList<pf::SortDescriptor>& PWXLibrary::menuSortDescriptors()
{
    static const QList<pf::SortDescriptor> descriptors{
        pf::SortDescriptor(kNameKey, true, pf::SortDescriptor::Comparison::LocalizedStandardCompare)};
    return descriptors;
}

pf::Ref<pf::Menu> PWXLibrary::renewLibrariesMenu(const pf::Ref<pf::Menu>& menu, qint32 options, pf::Reflective* target,
                                                 const QString& action)
{
    // With no menu given, a new "Libraries" menu is made and filled.
    pf::Ref<pf::Menu> filled = menu ? menu : pf::Menu::make(tr("Libraries"));
    PWXLibraryGroupMenuHandler::sharedGroupMenuHandler()->renewMenu(filled, options, target, action);
    return filled;
}

pf::Ref<PWXLibrary> PWXLibrary::userLibraryWithPreferredName(const QString& preferred)
{
    initializeRegistry();
    const QString folder = userLibraryFolder();
    if (folder.isEmpty())
        return nullptr;
    // Unique among the registered user libraries and among the folders on disk: a folder
    // left there (a collection refused as damaged, say) is never taken over as the new one.
    QString name = uniqueUserLibraryName(safeFolderName(preferred));
    // The first free candidate wins: if "Shapes" is taken on disk or in the user group, "Shapes 1"
    // is tried, then "Shapes 2", and so on.
    const QString base = name;
    for (qint64 n = 1; QFileInfo::exists(QDir(folder).filePath(name + QLatin1Char('.') + libraryExtension()))
         || PWXLibraryGroup::userGroup()->libraryWithName(name);
         ++n)
        name = QStringLiteral("%1 %2").arg(base).arg(n);
    pf::Ref<PWXLibrary> library =
        libraryWithPath(QDir(folder).filePath(name + QLatin1Char('.') + libraryExtension()), true);
    // A library that ends up damaged or off disk is not registered, and null is returned.
    if (library->isDamaged() || !library->hasPresenceOnDisk())
        return nullptr;
    addLibraryToGroup(library, PWXLibraryGroup::kUserGroupName, false);
    return library;
}

pf::Ref<PWXLibrary> PWXLibrary::importLibraryAtPath(const QString& path)
{
    initializeRegistry();
    // A zip archive of a collection is unpacked beside nothing of the user's, then imported.
    if (QFileInfo(path).isFile() && PWXLibraryZipArchive::looksLikeZip(path)) {
        QTemporaryDir scratch;
        if (!scratch.isValid())
            return nullptr;
        QString error;
        const QString unpacked = PWXLibraryZipArchive::extractCollection(path, scratch.path(), &error);
        if (unpacked.isEmpty()) {
            RVLog(kFileEvent, QStringLiteral("'%1' is not a collection archive: %2").arg(path, error));
            return nullptr;
        }
        return importLibraryAtPath(unpacked);
    }
    if (!isValidLibraryAtPath(path))
        return nullptr;
    const QString folder = userLibraryFolder();
    if (folder.isEmpty())
        return nullptr;
    const QFileInfo source(path);
    // Folders are compared by canonical path, so a collection already inside the user folder is
    // registered where it lies rather than copied.
    if (QFileInfo(source.absolutePath()).canonicalFilePath() == QFileInfo(folder).canonicalFilePath()) {
        const QString name = source.completeBaseName();
        // A user library of the same name already registered is returned as it is.
        if (pf::Ref<PWXLibrary> existing = libraryWithName(name, PWXLibraryGroup::kUserGroupName)) {
            RVLog(kFileEvent, "library is already installed - returning existing library");
            return existing;
        }
        pf::Ref<PWXLibrary> library = libraryWithPath(source.absoluteFilePath(), false);
        if (library->isDamaged())
            return nullptr;
        addLibraryToGroup(library, library->group().isEmpty() ? PWXLibraryGroup::kUserGroupName : library->group(),
                          false);
        return library;
    }
    // A collection from elsewhere is copied into the user folder and loaded from the copy.
    const PWXLibraryStorage copy = PWXLibraryStorage::copyCollectionInto(source.absoluteFilePath(), folder);
    if (copy.isNull())
        return nullptr;
    pf::Ref<PWXLibrary> library = libraryWithPath(copy.folderPath(), false);
    if (library->isDamaged() || !library->hasPresenceOnDisk())
        return nullptr;
    addLibraryToGroup(library, library->group().isEmpty() ? PWXLibraryGroup::kUserGroupName : library->group(), false);
    return library;
}

QList<pf::Ref<pf::Object>> PWXLibrary::libraryItemsMatchingItemsInSet(const QList<pf::Ref<pf::Object>>& objects)
{
    QList<pf::Ref<pf::Object>> matched;
    for (const pf::Ref<pf::Object>& object : objects) {
        const QString key = PWXLibraryObjectProtocol::uniqueKey(object);
        // Objects without a unique key are left out of the result altogether.
        if (key.isEmpty())
            continue;
        pf::Ref<pf::Object> found;
        if (pf::Ref<PWXLibrary> library = libraryContainingItemWithUniqueID(key))
            if (pf::Ref<PWXLibraryItem> item = library->itemWithUniqueID(key))
                found = item->representedObject();
        // An object whose key no library knows is kept as it is.
        if (!found)
            found = object;
        // Duplicates are dropped, and the order of first appearance is kept.
        if (!matched.contains(found))
            matched.append(found);
    }
    return matched;
}

QString PWXLibrary::defaultUserLibraryName()
{
    pf::UserDefaults& defaults = pf::UserDefaults::standard();
    // Once stored, the name stays, whatever the user's full name later becomes.
    const QString stored = defaults.stringForKey(kDefaultUserLibraryNameDefault);
    if (!stored.isEmpty())
        return stored;
    const QString name = defaultUserLibraryNameForFullName(registeredUserName());
    defaults.setObject(name, kDefaultUserLibraryNameDefault);
    return name;
}

QString PWXLibrary::defaultUserLibraryNameForFullName(const QString& fullName)
{
    // The first whitespace-separated word is taken and capitalized: "aLEX b" gives "Alex", then
    // "Alex’s Collection" before safeFolderName.
    QString first = fullName.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts).value(0);
    if (first.isEmpty())
        return tr("My Collection"); // rather than a possessive of no one
    first = first.left(1).toUpper() + first.mid(1).toLower();
    return safeFolderName(QStringLiteral("%1%2 %3").arg(first, tr("’s"), tr("Collection")));
}

pf::Ref<PWXLibrary> PWXLibrary::defaultUserLibrary()
{
    // An existing default is returned on any thread without touching the registry.
    if (pf::Ref<PWXLibrary> current = registry().defaultUserLibrary.lock())
        return current;
    // Off the main thread nothing is loaded or created, so null is returned.
    if (!pf::RunLoop::isMainThread())
        return nullptr;
    initializeRegistry();
    // initializeRegistry itself calls defaultUserLibrary, so a default may have been set during
    // that call.
    if (pf::Ref<PWXLibrary> current = registry().defaultUserLibrary.lock())
        return current;
    const QString name = defaultUserLibraryName();
    pf::Ref<PWXLibrary> library = libraryWithName(name, PWXLibraryGroup::kUserGroupName);
    // A damaged library of that name takes nothing in: a stand-in beside it does the work.
    if (library && library->isDamaged())
        library = nullptr;
    if (!library) {
        const QString folder = userLibraryFolder();
        if (folder.isEmpty())
            return nullptr;
        QString libraryName = name;
        // A damaged library of that name stays as it is on disk; the default gets a new name.
        if (QFileInfo::exists(QDir(folder).filePath(libraryName + QLatin1Char('.') + libraryExtension())))
            libraryName =
                safeFolderName(uniqueFilenameForFilename(libraryName + QLatin1Char('.') + libraryExtension(), folder))
                    .chopped(libraryExtension().size() + 1);
        library = libraryWithPath(QDir(folder).filePath(libraryName), true);
        // A library that ends up damaged or off disk is not registered, and no default is set.
        if (library->isDamaged() || !library->hasPresenceOnDisk())
            return nullptr;
        addLibraryToGroup(library, PWXLibraryGroup::kUserGroupName, false);
    }
    // The default is then also saved in user defaults and made the style name provider.
    setDefaultUserLibrary(library);
    return library;
}

void PWXLibrary::setDefaultUserLibrary(const pf::Ref<PWXLibrary>& library)
{
    Registry& state = registry();
    // Setting the same library again changes nothing and posts no notification.
    if (state.defaultUserLibrary.lock() == library)
        return;
    state.defaultUserLibrary = library;
    if (library) {
        pf::UserDefaults::standard().setObject(library->name(), kDefaultUserLibraryNameDefault);
        PWStyle::setNameProvider(library.get());
    } else {
        pf::UserDefaults::standard().removeObjectForKey(kDefaultUserLibraryNameDefault);
        PWStyle::setNameProvider(nullptr);
    }
    pf::NotificationCenter::defaultCenter().post(kPWXLibraryDefaultUserLibraryDidChange, nullptr);
}

QString PWXLibrary::uniqueUserLibraryName(const QString& name)
{
    return PWXLibraryGroup::userGroup()->uniqueLibraryName(name);
}

bool PWXLibrary::isValidLibraryAtPath(const QString& path)
{
    const QFileInfo folder(path);
    // Only a folder with the library extension is considered.
    if (!folder.isDir() || folder.suffix() != libraryExtension())
        return false;
    const PWXLibraryStorage storage(path);
    QVariantMap map;
    if (storage.readCategoryFile(storage.originalCategoryFilePath(), &map) != PWXLibraryStorage::Reading::Readable)
        return false;
    // The item count must match the stored checksum: three entries under the all-items key need a
    // checksum of 3.
    return map.contains(kCategoriesKey)
        && qulonglong(map.value(kAllItemsKey).toList().size()) == map.value(kChecksumKey).toULongLong();
}

pf::Ref<PWXLibrary> PWXLibrary::documentLibraryWithName(const QString& name, const QList<pf::Ref<pf::Object>>& objects,
                                                        bool createOnDisk)
{
    PF_ASSERT(!name.isNull(), "unable to make document library - name was nil");
    PF_ASSERT(!name.isEmpty(), "unable to make document library - name was empty");
    if (name.isEmpty() || !pf::RunLoop::isMainThread())
        return nullptr;
    initializeRegistry();
    QString base = name;
    // A file extension is stripped first: "Report.doc" becomes "Report".
    if (const QString suffix = QFileInfo(name).suffix(); !suffix.isEmpty())
        base.chop(suffix.size() + 1);
    base = safeFolderName(base);
    pf::Ref<PWXLibrary> library = std::make_shared<PWXLibrary>();
    if (createOnDisk) {
        const QString folder = documentLibraryFolder();
        if (folder.isEmpty())
            return nullptr;
        QString path = QDir(folder).filePath(base + QLatin1Char('.') + libraryExtension());
        // Another open document of the same name keeps its library: this one gets a folder
        // of its own rather than taking (and deleting) that one.
        if (pf::Ref<PWXLibraryGroup> open = PWXLibraryGroup::groupWithName(PWXLibraryGroup::kDocumentsGroupName)) {
            QString candidate = base;
            // Counting starts at 2: "Report 2", then "Report 3", until no open document library
            // uses the path.
            for (qint64 n = 2; open->libraryWithPath(path); ++n) {
                candidate = QStringLiteral("%1 %2").arg(base).arg(n);
                path = QDir(folder).filePath(candidate + QLatin1Char('.') + libraryExtension());
            }
        }
        bool isDirectory = false;
        pf::FileManager& files = pf::FileManager::defaultManager();
        // A plain file at the path blocks creation; a leftover folder is removed so the new
        // library starts empty.
        if (files.fileExists(path, &isDirectory)) {
            if (!isDirectory) {
                RVLog(kFileEvent,
                      QStringLiteral("Failed to create library - a (bogus?) file exists at '%1'").arg(path));
                return nullptr;
            }
            QString reason;
            if (!PWXLibraryStorage(path).removeFolder(&reason)) {
                RVLog(kFileEvent, QStringLiteral("Failed to remove old library '%1', error = %2").arg(path, reason));
                return nullptr;
            }
        }
        library->initWithPath(path, true);
    } else {
        library->setElementName(base);
        // Without a path the library lives in memory only, under the cleaned base name.
        library->initWithPath(QString(), true);
    }
    // The items are built from the objects, with the user and factory groups passed along as the
    // groups to consult.
    library->addItems(PWXLibraryItem::libraryItemsWithUnknownObjects(
                          objects, {PWXLibraryGroup::kUserGroupName, PWXLibraryGroup::kFactoryGroupName}),
                      false);
    // Document libraries take new content but keep their categories fixed.
    library->setAllowsContentChanges(true);
    library->setAllowsCategoryChanges(false);
    // Replacing by path drops any other library registered at the same folder.
    addLibraryToGroup(library, PWXLibraryGroup::kDocumentsGroupName, true);
    // Written out only when it has a folder on disk.
    if (createOnDisk)
        library->updateOnDisk();
    pf::NotificationCenter::defaultCenter().post(kPWXDocumentLibraryWasAddedOrRemoved, nullptr,
                                                 {{kLibraryUserInfoKey, pf::toVariant(library)}});
    return library;
}

void PWXLibrary::removeDocumentLibrary(const pf::Ref<PWXLibrary>& library)
{
    if (!library)
        return;
    pf::Ref<PWXLibraryGroup> group = PWXLibraryGroup::groupWithName(PWXLibraryGroup::kDocumentsGroupName);
    // Only a library registered in the documents group is removed; anything else is ignored.
    if (!group || !group->elements().contains(library))
        return;
    group->removeLibrary(library);
    // Its folder is deleted only when document libraries are temporary.
    if (documentLibrariesAreTemporary())
        library->deleteOnDisk();
    pf::NotificationCenter::defaultCenter().post(kPWXDocumentLibraryWasAddedOrRemoved, nullptr,
                                                 {{kLibraryUserInfoKey, pf::toVariant(library)}});
}

void PWXLibrary::setDocumentLibrariesAreTemporary(bool temporary)
{
    // Stored in user defaults, where initializeRegistry, removeDocumentLibrary and quit read it.
    pf::UserDefaults::standard().setBool(temporary, kDocumentLibsAreTemporaryDefault);
}

bool PWXLibrary::documentLibrariesAreTemporary()
{
    return pf::UserDefaults::standard().boolForKey(kDocumentLibsAreTemporaryDefault);
}

void PWXLibrary::setFactoryLibrariesWritable(bool writable)
{
    // Only content permission changes; category permission stays as factoryLibraries set it.
    for (const pf::Ref<PWXLibrary>& library : factoryLibraries())
        library->setAllowsContentChanges(writable);
}

void PWXLibrary::applicationWillQuitAll()
{
    RVLog(kInfoEvent, "PWXLibrary got +applicationWillQuit:");
    // Every library runs its own quit handling before any temporary document library is deleted.
    for (const pf::Ref<PWXLibrary>& library : allLibraries())
        library->applicationWillQuit();
    if (documentLibrariesAreTemporary()) {
        if (pf::Ref<PWXLibraryGroup> group = PWXLibraryGroup::groupWithName(PWXLibraryGroup::kDocumentsGroupName))
            for (const pf::Ref<PWXLibrary>& library : group->libraries().value_or(QList<pf::Ref<PWXLibrary>>()))
                library->deleteOnDisk();
        // Unregistering the documents group and removing the folder leave no document library
        // behind after quit.
        PWXLibraryGroup::unregisterGroup(PWXLibraryGroup::kDocumentsGroupName);
        pf::Error error;
        const QString folder = documentLibraryFolder();
        if (!folder.isEmpty() && QFileInfo::exists(folder)
            && !pf::FileManager::defaultManager().removeItem(folder, &error))
            RVLog(kFileEvent,
                  QStringLiteral("documents folder not deleted: error = %1").arg(error.localizedDescription()));
    }
}
