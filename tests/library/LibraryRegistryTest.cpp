/*
 * Tests the library registry: loading user libraries on first use, choosing and naming the default
 * user library, finding which library holds a unique key across groups, the registry shim,
 * registering styles, matching read-back objects to library objects, and removing document
 * libraries. Each test builds libraries through the LibraryTest fixture or the local userLibrary
 * helper, then checks results through PWXLibrary's static calls. Lookups only see a library once
 * the registry has been initialized or the library has been added to a group, so each test does
 * that before it queries.
 */
#include "LibraryTestSupport.h"

#include "drawing/PWStyle+CartavelExtensions.h"
#include "library/PWXLibraryRegistryShim.h"

#include <QFileInfo>

#include <thread>

using namespace library_test;

namespace {

// Gives these tests the shared LibraryTest setup under their own suite name.
class LibraryRegistry : public LibraryTest { };

// A user library of the registry holding `objects`.
pf::Ref<PWXLibrary> userLibrary(const QString& name, const QList<pf::Ref<pf::Object>>& objects)
{
    // The library is built inside the user library folder, so it sits with the libraries the
    // registry loads from disk.
    pf::Ref<PWXLibrary> library =
        PWXLibrary::libraryWithPath(QDir(PWXLibrary::userLibraryFolder()).filePath(name), true);
    for (const pf::Ref<pf::Object>& object : objects)
        library->addItem(PWXLibraryItem::itemWithLibraryObject(object));
    // Adding the library to the user group is the step the lookups in these tests rely on to find
    // its items.
    PWXLibrary::addLibraryToGroup(library, PWXLibraryGroup::kUserGroupName, false);
    return library;
}

} // namespace

TEST_F(LibraryRegistry, FirstUseLoadsTheUserLibrariesAndMakesTheDefaultOne)
{
    pf::Ref<PWStyle> style = namedStyle("Saved");
    {
        // The inner scope drops the test's reference before initializeRegistry runs, so the lookup
        // below has to find the style through what the registry loaded.
        pf::Ref<PWXLibrary> onDisk = makeLibrary("Zeta");
        addObject(*onDisk, style);
    }
    PWXLibrary::initializeRegistry();
    const QList<pf::Ref<PWXLibrary>> users = PWXLibrary::librariesInGroup(PWXLibraryGroup::kUserGroupName);
    // Two user libraries are expected: Zeta from disk plus the default collection made on first
    // use.
    ASSERT_EQ(users.size(), 2);
    pf::Ref<PWXLibrary> fallback = PWXLibrary::defaultUserLibrary();
    ASSERT_TRUE(fallback);
    EXPECT_EQ(fallback->name(), PWXLibrary::defaultUserLibraryName());
    EXPECT_TRUE(fallback->name().endsWith(" Collection"));
    // The default's name is also stored in user defaults under kDefaultUserLibraryNameDefault.
    EXPECT_EQ(pf::UserDefaults::standard().stringForKey(PWXLibrary::kDefaultUserLibraryNameDefault), fallback->name());
    EXPECT_EQ(PWXLibrary::libraryContainingItemWithUniqueID(style->uniqueKey())->name(), "Zeta");
    EXPECT_EQ(PWXLibrary::libraryExtension(), "symlibrary");
}

TEST_F(LibraryRegistry, ContainingLibrarySearchesGroupsInOrderAndLibrariesByName)
{
    pf::Ref<PWStyle> shared = namedStyle("Shared");
    // Beta is added before Alpha, so getting Alpha below shows that libraries are searched by
    // name, not by the order they were added.
    pf::Ref<PWXLibrary> beta = userLibrary("Beta", {shared});
    pf::Ref<PWXLibrary> alpha = userLibrary("Alpha", {shared});
    // A document library holding the same key (no user library is consulted when it is made
    // from an unknown style, so it is added afterwards).
    pf::Ref<PWXLibrary> document = PWXLibrary::documentLibraryWithName("Plan.qlry", {}, false);
    ASSERT_TRUE(document);
    document->addItem(PWXLibraryItem::itemWithLibraryObject(shared), false);
    ASSERT_TRUE(document->containsUniqueID(shared->uniqueKey()));

    // With no group list, the user group answers before the document library that holds the same
    // key. Naming only the documents group limits the search to it.
    EXPECT_EQ(PWXLibrary::libraryContainingItemWithUniqueID(shared->uniqueKey()), alpha);
    EXPECT_EQ(
        PWXLibrary::libraryContainingItemWithUniqueID(shared->uniqueKey(), {PWXLibraryGroup::kDocumentsGroupName}),
        document);
    // Both an unknown key and an empty key give a null reference.
    EXPECT_FALSE(PWXLibrary::libraryContainingItemWithUniqueID("no-such-key"));
    EXPECT_FALSE(PWXLibrary::libraryContainingItemWithUniqueID(QString()));
}

TEST_F(LibraryRegistry, WorkerThreadsNeverReachTheLibraries)
{
    pf::Ref<PWStyle> style = namedStyle("Main only");
    userLibrary("Main", {style});
    // This confirms the style is reachable on the main thread, so the null results on the worker
    // come from the thread and not from a missing item.
    ASSERT_TRUE(PWXLibrary::libraryContainingItemWithUniqueID(style->uniqueKey()));
    pf::Ref<PWXLibrary> found;
    pf::Ref<PWStyle> viaShim;
    // Starts true, so a false result can only come from the worker's call.
    bool contains = true;
    std::thread worker([&] {
        found = PWXLibrary::libraryContainingItemWithUniqueID(style->uniqueKey());
        pf::Ref<PWXLibraryRegistryShim> shim = PWXLibraryRegistryShim::shim();
        viaShim = shim->styleForKey(style->uniqueKey());
        contains = shim->containsKey(style->uniqueKey());
    });
    // Joining before the checks ensures the worker has finished writing the captured variables.
    worker.join();
    EXPECT_FALSE(found);
    EXPECT_FALSE(viaShim);
    EXPECT_FALSE(contains);
}

TEST_F(LibraryRegistry, ShimLooksUpStylesAndMastersButCountsOnlyUserAndFactoryKeys)
{
    pf::Ref<PWStyle> style = namedStyle("Kept");
    pf::Ref<PWXSymbolMaster> master = namedMaster("Tree");
    userLibrary("Shelf", {style, master});
    pf::Ref<PWStyle> documentOnly = namedStyle("Only in a document");
    ASSERT_TRUE(PWXLibrary::documentLibraryWithName("Map", {documentOnly}, false));

    pf::Ref<PWXLibraryRegistryShim> shim = PWXLibraryRegistryShim::shim();
    EXPECT_EQ(shim->styleForKey(style->uniqueKey()), style);
    EXPECT_EQ(shim->symbolForKey(master->uniqueKey()), master);
    // Lookups are typed: a style key asked for as a symbol, or a master key asked for as a style,
    // gives null.
    EXPECT_FALSE(shim->symbolForKey(style->uniqueKey()));
    EXPECT_FALSE(shim->styleForKey(master->uniqueKey()));
    // styleForKey also reaches document libraries, but containsKey counts only user and factory
    // keys. So the document-only style is found but not counted.
    EXPECT_EQ(shim->styleForKey(documentOnly->uniqueKey()), documentOnly);
    EXPECT_TRUE(shim->containsKey(style->uniqueKey()));
    EXPECT_FALSE(shim->containsKey(documentOnly->uniqueKey()));
    // The name is returned unchanged, and symbolWithName finds nothing, even though a master named
    // Tree is in a user library.
    EXPECT_EQ(shim->uniqueNameForName("Tree"), "Tree");
    EXPECT_FALSE(shim->symbolWithName("Tree"));
    EXPECT_TRUE(shim->imageManager());
    // Separate shim() calls give the same image manager.
    EXPECT_EQ(shim->imageManager(), PWXLibraryRegistryShim::shim()->imageManager());
}

TEST_F(LibraryRegistry, RegisteringAStyleAddsALockedCopyToTheDefaultLibrary)
{
    pf::Ref<PWStyle> held = namedStyle("Held");
    userLibrary("Shelf", {held});
    pf::Ref<PWXLibraryRegistryShim> shim = PWXLibraryRegistryShim::shim();
    // The style is already in a library, so registering it returns null.
    EXPECT_FALSE(shim->registerStyle(held));

    // Same name, but a new object with its own key that no library holds.
    pf::Ref<PWStyle> fresh = namedStyle("Held");
    QVariantMap substitution;
    // Records the userInfo of the substitution notification posted during registerStyle. The
    // observer is removed straight after, so it does not outlive the captured map.
    const quint64 token = pf::NotificationCenter::defaultCenter().addObserver(
        kPWXStyleSubstitutionWasPerformed, nullptr,
        [&](const pf::Notification& note) { substitution = note.userInfo; });
    auto item = std::dynamic_pointer_cast<PWXLibraryItem>(shim->registerStyle(fresh));
    pf::NotificationCenter::defaultCenter().removeObserver(token);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->library(), PWXLibrary::defaultUserLibrary().get());
    auto copy = std::dynamic_pointer_cast<PWStyle>(item->representedObject());
    ASSERT_TRUE(copy);
    // The library keeps a locked copy, and the style passed in stays unlocked.
    EXPECT_NE(copy, fresh);
    EXPECT_TRUE(copy->locked());
    EXPECT_FALSE(fresh->locked());
    // The notification reports the passed style as old_style and the library copy as new_style.
    EXPECT_EQ(pf::objectCast<PWStyle>(substitution.value("old_style")), fresh);
    EXPECT_EQ(pf::objectCast<PWStyle>(substitution.value("new_style")), copy);
    EXPECT_TRUE(QFileInfo(item->path()).isDir());
    // Registering also selects the new item in the shared library manager.
    ASSERT_TRUE(PWXLibraryManagerWindowController::sharedLibraryManagerAvailable());
    EXPECT_EQ(PWXLibraryManagerWindowController::sharedLibraryManager()->selectedItemUniqueID(), item->uniqueKey());
}

TEST_F(LibraryRegistry, AStyleKnowsTheLibraryHoldingIt)
{
    pf::Ref<PWStyle> style = namedStyle("Loose");
    // A style held by no library reports null.
    EXPECT_FALSE(PWStyleCartavelExtensions::library(*style));
    pf::Ref<PWXLibrary> shelf = userLibrary("Shelf", {style});
    EXPECT_EQ(PWStyleCartavelExtensions::library(*style), shelf);
}

TEST_F(LibraryRegistry, MatchingMapsKnownObjectsToTheLibrarysOwn)
{
    pf::Ref<PWStyle> style = namedStyle("Kept");
    userLibrary("Shelf", {style});
    // The same style read back from another archive: equal key, another object.
    pf::Ref<PWStyle> twin = std::dynamic_pointer_cast<PWStyle>(
        PWStyleCartavelExtensions::libraryObjectWithFileData(PWStyleCartavelExtensions::fileData(style)));
    ASSERT_TRUE(twin);
    ASSERT_EQ(twin->uniqueKey(), style->uniqueKey());
    ASSERT_NE(twin, style);
    pf::Ref<PWStyle> unknown = namedStyle("Unknown");
    // Objects whose key a library holds are replaced by the library's own object. Unknown objects
    // pass through unchanged, and the input order is kept.
    const QList<pf::Ref<pf::Object>> matched = PWXLibrary::libraryItemsMatchingItemsInSet({twin, unknown});
    EXPECT_EQ(matched, (QList<pf::Ref<pf::Object>>{style, unknown}));
}

TEST_F(LibraryRegistry, DocumentLibrariesAreRemovedOnceAndDeletedOnlyWhenTemporary)
{
    // Runs the same steps twice, first with kept and then with temporary document libraries.
    for (bool temporary : {false, true}) {
        SCOPED_TRACE(temporary);
        PWXLibrary::setDocumentLibrariesAreTemporary(temporary);
        pf::Ref<PWXLibrary> library = PWXLibrary::documentLibraryWithName("Site.qlry", {namedStyle("Site")}, true);
        ASSERT_TRUE(library);
        const QString path = library->path();
        ASSERT_TRUE(QFileInfo(path).isDir());
        // Removing the same library twice must post kPWXDocumentLibraryWasAddedOrRemoved only
        // once.
        const int posts = countNotifications(kPWXDocumentLibraryWasAddedOrRemoved, [&] {
            PWXLibrary::removeDocumentLibrary(library);
            PWXLibrary::removeDocumentLibrary(library);
        });
        EXPECT_EQ(posts, 1);
        EXPECT_TRUE(PWXLibrary::librariesInGroup(PWXLibraryGroup::kDocumentsGroupName).isEmpty());
        // The folder is deleted only when document libraries are temporary.
        EXPECT_EQ(QFileInfo(path).isDir(), !temporary);
        // Clears a kept folder so the next pass starts without it.
        QDir(path).removeRecursively();
    }
}

TEST_F(LibraryRegistry, FactoryLibrariesCanBeMadeWritable)
{
    pf::Ref<PWXLibrary> factory = makeLibrary("Factory");
    // The library starts read-only, so the toggle below is what changes allowsContentChanges.
    factory->setAllowsContentChanges(false);
    PWXLibraryGroup::factoryGroup()->setLibraries({factory});
    PWXLibrary::setFactoryLibrariesWritable(true);
    EXPECT_TRUE(factory->allowsContentChanges());
    PWXLibrary::setFactoryLibrariesWritable(false);
    EXPECT_FALSE(factory->allowsContentChanges());
}

// A default collection whose category file cannot be read stays listed under its name, empty,
// read-only and saying why; a stand-in beside it takes the implied operations.
TEST_F(LibraryRegistry, ADamagedDefaultCollectionIsListedBesideItsStandIn)
{
    const QString name = PWXLibrary::defaultUserLibraryName();
    const QString folder = QDir(PWXLibrary::userLibraryFolder()).filePath(name + ".symlibrary");
    QDir().mkpath(folder);
    const QString file = QDir(folder).filePath(name + ".categories");
    // Writes bytes that cannot be read as a category file into the default collection's folder
    // before the registry loads.
    QFile damaged(file);
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write("bplist00 broken");
    damaged.close();

    PWXLibrary::initializeRegistry();
    pf::Ref<PWXLibrary> listed = PWXLibrary::libraryWithName(name, PWXLibraryGroup::kUserGroupName);
    ASSERT_TRUE(listed);
    EXPECT_TRUE(listed->isDamaged());
    EXPECT_FALSE(listed->damageReason().isEmpty());
    // defaultUserLibrary gives a different, writable library, which makes two user libraries in
    // total.
    pf::Ref<PWXLibrary> standIn = PWXLibrary::defaultUserLibrary();
    ASSERT_TRUE(standIn);
    EXPECT_NE(standIn, listed);
    EXPECT_TRUE(standIn->allowsContentChanges());
    EXPECT_EQ(PWXLibrary::librariesInGroup(PWXLibraryGroup::kUserGroupName).size(), 2);
    // Quitting must leave the unreadable category file untouched, so its bytes are checked
    // afterwards.
    PWXLibrary::applicationWillQuitAll();
    EXPECT_EQ(fileBytes(file), QByteArray("bplist00 broken"));
}

// The default collection is named after the first word of the user's full name.
TEST_F(LibraryRegistry, TheDefaultCollectionIsNamedAfterTheUsersFirstName)
{
    // The first word is taken after trimming, recased to an upper first letter with the rest
    // lower, and followed by "’s Collection". For example, "  mARY   Jane " gives "mARY", then
    // "Mary". Empty or blank names give "My Collection".
    const std::pair<const char*, const char*> cases[] = {
        {"ann", "Ann’s Collection"},
        {"ann example", "Ann’s Collection"},
        {"  mARY   Jane ", "Mary’s Collection"},
        {"", "My Collection"},
        {"   ", "My Collection"},
    };
    // Streaming the input labels any failure with the name that caused it.
    for (const auto& [fullName, expected] : cases)
        EXPECT_EQ(PWXLibrary::defaultUserLibraryNameForFullName(QString::fromUtf8(fullName)),
                  QString::fromUtf8(expected))
            << fullName;
}
