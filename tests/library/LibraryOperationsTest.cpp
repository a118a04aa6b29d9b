/*
 * Exercises library operations through the public library API and the default notification center:
 * transfers between document and user libraries, trashing, orphan detection on disk, the libraries
 * menu and its helpers, document-library folders, batch adds, name collisions, the registry shim's
 * hold on objects and group ordering. Tests build their libraries with the LibraryTest helpers
 * (makeLibrary, addObject, namedStyle), and several call initializeRegistry first so the built-in
 * groups and the default user library exist. Each notification observer is added just before one
 * call and removed right after it, so the locals it captures by reference are never touched once
 * that call returns.
 */
#include "LibraryTestSupport.h"

#include "library/PWXLibraryCategory.h"
#include "library/PWXLibraryGroupMenuHandler.h"
#include "library/PWXLibraryMenuHelper.h"
#include "library/PWXLibraryRegistryShim.h"
#include "platform/ui/Menu.h"
#include "platform/ui/MenuItem.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QFileInfo>

using namespace library_test;

namespace {

// Adds nothing to LibraryTest; the setup and teardown are inherited, and the class only gives
// these tests their own suite name.
class LibraryOperations : public LibraryTest { };

// Collects a menu's item titles in order, for comparing whole menus in one expectation.
QStringList titles(pf::Menu& menu)
{
    // The menu is updated before it is read because the tests call this again after changing the
    // library, for example after adding Coast and Cliffs, and expect the new titles to appear.
    menu.update();
    QStringList out;
    for (const auto& item : menu.items())
        out.append(item->title());
    return out;
}

} // namespace

TEST_F(LibraryOperations, StylesLeavingADocumentLibraryAreCopiedAndSubstituted)
{
    // The registry is set up before any library is made, so the user library and the document
    // library below are registered in their groups.
    PWXLibrary::initializeRegistry();
    pf::Ref<PWXLibrary> user = PWXLibrary::userLibraryWithPreferredName("Mine");
    pf::Ref<PWStyle> style = namedStyle("Shore");
    // The document library gets a single item that wraps this style, and that item is found below
    // by the style's uniqueKey.
    pf::Ref<PWXLibrary> document = PWXLibrary::documentLibraryWithName("Chart.qlry", {style}, true);
    ASSERT_TRUE(user && document);
    pf::Ref<PWXLibraryItem> source = document->itemWithUniqueID(style->uniqueKey());
    ASSERT_TRUE(source);
    pf::Ref<PWXLibraryCategory> coast = user->addCategoryWithName("Coast");
    QVariantMap substitution;
    // The observer captures substitution by reference, so it is removed right after the single
    // transfer and never outlives this scope.
    const quint64 token = pf::NotificationCenter::defaultCenter().addObserver(
        kPWXStyleSubstitutionWasPerformed, nullptr,
        [&](const pf::Notification& note) { substitution = note.userInfo; });
    // Leaving a document library makes a copy: the result is a different item (49), the document
    // keeps its own (50), and the substitution notice pairs the old style with the new item's
    // represented object (53, 54).
    pf::Ref<PWXLibraryItem> moved = user->transferItem(source, coast, false);
    pf::NotificationCenter::defaultCenter().removeObserver(token);
    ASSERT_TRUE(moved);
    EXPECT_NE(moved, source);
    EXPECT_TRUE(document->containsUniqueID(style->uniqueKey())); // copied, not moved
    EXPECT_TRUE(coast->items().contains(moved));
    // A transferred item goes both into the named category and into the library's All Items
    // category.
    EXPECT_TRUE(user->allItemsCategory()->items().contains(moved));
    EXPECT_EQ(pf::objectCast<PWStyle>(substitution.value("old_style")), style);
    EXPECT_EQ(pf::objectCast<PWStyle>(substitution.value("new_style")), moved->representedObject());
    EXPECT_TRUE(moved->hasValidPath());
    // Moving between user libraries moves the item itself, renamed when its name is taken.
    pf::Ref<PWXLibrary> other = PWXLibrary::userLibraryWithPreferredName("Other");
    // "Shore" is already taken in the target, so the incoming item must be renamed; the expected
    // name is "Shore-1", and its represented style is renamed with it (63).
    addObject(*other, namedStyle("Shore"));
    // Between two user libraries, with no category given, the item object itself moves: the result
    // equals moved (61), and the source library no longer lists its key (65).
    pf::Ref<PWXLibraryItem> again = other->transferItem(moved, nullptr, false);
    ASSERT_TRUE(again);
    EXPECT_EQ(again, moved);
    EXPECT_EQ(again->name(), "Shore-1");
    EXPECT_EQ(std::dynamic_pointer_cast<PWStyle>(again->representedObject())->name(), "Shore-1");
    EXPECT_TRUE(again->hasValidPath());
    EXPECT_FALSE(user->containsUniqueID(again->uniqueKey()));
    // The item is already in this library, so transferring it there again returns no item.
    EXPECT_FALSE(other->transferItem(again, nullptr, true)); // already here
}

TEST_F(LibraryOperations, TrashingItemsNeedsPermissionAndForgetsThemEverywhere)
{
    // A library whose first item sits two categories deep, so the check at 84 covers nested
    // categories as well.
    pf::Ref<PWXLibrary> library = makeLibrary("Bin");
    pf::Ref<PWXLibraryItem> one = addObject(*library, namedStyle("One"));
    pf::Ref<PWXLibraryItem> two = addObject(*library, namedStyle("Two"));
    library->addCategoryWithName("Box")->addCategoryWithName("Inner")->addItem(one);
    // While content changes are off, trashing is refused and the item's package stays on disk.
    library->setAllowsContentChanges(false);
    EXPECT_FALSE(library->trashItems({one}));
    EXPECT_TRUE(one->hasValidPath());
    library->setAllowsContentChanges(true);
    // An empty list is refused as well, even though changes are allowed.
    EXPECT_FALSE(library->trashItems({}));
    // The package path is taken before trashing so the test can then check that the folder is gone
    // from disk.
    const QString package = one->path();
    ASSERT_TRUE(library->trashItems({one}));
    EXPECT_FALSE(QFileInfo::exists(package));
    EXPECT_FALSE(library->containsUniqueID(one->uniqueKey()));
    // Trashing also removes the item from every category that held it, here Inner under Box, and
    // leaves the other item alone (85).
    EXPECT_TRUE(library->categoriesWithItem(one.get()).isEmpty());
    EXPECT_TRUE(library->containsUniqueID(two->uniqueKey()));
}

TEST_F(LibraryOperations, OrphanedPackagesAreFoundWhateverTheCounts)
{
    pf::Ref<PWXLibrary> library = makeLibrary("Orphans");
    pf::Ref<PWXLibraryItem> kept = addObject(*library, namedStyle("Kept"));
    pf::Ref<PWXLibraryItem> lost = addObject(*library, namedStyle("Lost"));
    pf::Ref<PWXLibraryItem> orphan = addObject(*library, namedStyle("Orphan"));
    // The category file forgets "Orphan" (its package stays) and "Kept" loses its package:
    // the folder then holds exactly one entry more than there are items.
    const QString orphanPackage = orphan->filename();
    // Moving the package aside around removeItem keeps it on disk while the item is dropped from
    // the library's records; it is then moved back under its own filename.
    const QString hidden = QDir(library->path()).filePath("hidden");
    ASSERT_TRUE(QDir().rename(orphan->path(), hidden));
    library->removeItem(orphan);
    ASSERT_TRUE(QDir().rename(hidden, QDir(library->path()).filePath(orphanPackage)));
    // Kept stays a recorded item but loses its package. With one package missing and one extra,
    // comparing counts alone would not single out Orphan, yet the result must name exactly its
    // filename.
    QDir(kept->path()).removeRecursively();
    const auto found = library->orphanedItems();
    ASSERT_TRUE(found);
    EXPECT_EQ(*found, QStringList{orphanPackage});
    // Lost is removed only after the scan, so during the scan it is an ordinary item whose package
    // is present.
    library->removeItem(lost);
    // For a library made from an empty path, orphanedItems gives no result at all rather than an
    // empty list.
    EXPECT_FALSE(PWXLibrary::libraryWithPath(QString(), true)->orphanedItems());
}

TEST_F(LibraryOperations, MenusListGroupsLibrariesAndCategoriesWithTheirHelpers)
{
    PWXLibrary::initializeRegistry();
    pf::Ref<pf::Menu> menu = pf::Menu::make();
    // A caller's own first item, which renewLibrariesMenu is expected to keep in place.
    menu->addItem(pf::MenuItem::make("Choose…"));
    // Options 3 and the action string are handed on; the check at 138 finds the same options on
    // the helper of a nested submenu.
    PWXLibrary::renewLibrariesMenu(menu, 3, nullptr, "pickCategory:");
    QStringList shown = titles(*menu);
    // At least the caller's item plus the three group headings checked below.
    ASSERT_GE(shown.size(), 4);
    EXPECT_EQ(shown.first(), "Choose…"); // the caller's own first item is left alone
    EXPECT_TRUE(shown.contains("VINTREL LIBRARY") && shown.contains("MY LIBRARY") && shown.contains("OPEN DOCUMENTS"));
    pf::Ref<PWXLibrary> library = PWXLibrary::defaultUserLibrary();
    pf::Ref<PWXLibraryCategory> coast = library->addCategoryWithName("Coast");
    coast->addCategoryWithName("Cliffs");
    shown = titles(*menu);
    // The user library's row is found by its displayed name, since its position depends on the
    // groups above it.
    const int row = int(shown.indexOf(library->name()));
    ASSERT_GE(row, 0);
    pf::MenuItem* libraryItem = menu->itemAtIndex(row);
    // Each library and category row carries its identifier as the represented object, so whatever
    // handles the shared action can resolve which entry was chosen.
    EXPECT_EQ(libraryItem->representedObject().toString(), library->identifier());
    EXPECT_EQ(libraryItem->action(), "pickCategory:");
    ASSERT_TRUE(libraryItem->submenu());
    pf::Menu* categories = libraryItem->submenu();
    const QStringList categoryTitles = titles(*categories);
    const int coastRow = int(categoryTitles.indexOf("Coast"));
    ASSERT_GE(coastRow, 0);
    pf::MenuItem* coastItem = categories->itemAtIndex(coastRow);
    EXPECT_EQ(coastItem->representedObject().toString(), coast->identifier());
    ASSERT_TRUE(coastItem->submenu());
    // Subcategories nest as submenus under their parent's row, and they carry the same action
    // (137).
    EXPECT_EQ(titles(*coastItem->submenu()), QStringList{"Cliffs"});
    EXPECT_EQ(coastItem->submenu()->itemAtIndex(0)->action(), "pickCategory:");
    EXPECT_EQ(PWXLibraryMenuHelper::menuHelperForMenu(coastItem->submenu())->options(), 3);
    // Read-only categories are set apart.
    EXPECT_TRUE(categories->itemAtIndex(int(categoryTitles.indexOf("All Items")))->hasAttributedTitle());
    // The trail to a chosen category is marked; other items are not.
    PWXLibraryGroupMenuHandler::sharedGroupMenuHandler()->setBoldTitlingForMenuTrail(coastItem,
                                                                                     coast->identifier() + ".Cliffs");
    EXPECT_TRUE(coastItem->titleAttributes().underline);
    PWXLibraryGroupMenuHandler::sharedGroupMenuHandler()->setBoldTitlingForMenuTrail(coastItem,
                                                                                     library->identifier() + ".Other");
    EXPECT_FALSE(coastItem->titleAttributes().underline);
}

TEST_F(LibraryOperations, AMenuHelperLivesExactlyAsLongAsItsMenu)
{
    // Taken as a baseline because helpers from other menus may still be alive.
    const int before = PWXLibraryMenuHelper::liveHelperCount();
    pf::Ref<PWXLibrary> library = makeLibrary("Helpers");
    pf::Ref<pf::Menu> menu = library->categoriesMenuWithOptions(1, nullptr, "a:");
    EXPECT_EQ(PWXLibraryMenuHelper::liveHelperCount(), before + 1);
    const pf::Menu* address = menu.get();
    // Releasing the only reference destroys the menu, and its helper goes with it, so the live
    // count returns to the baseline.
    menu.reset();
    EXPECT_EQ(PWXLibraryMenuHelper::liveHelperCount(), before);
    // A later menu, even at the same address, finds no helper of the old one.
    EXPECT_FALSE(PWXLibraryMenuHelper::menuHelperForMenu(address));
    pf::Ref<pf::Menu> later = pf::Menu::make();
    EXPECT_FALSE(PWXLibraryMenuHelper::menuHelperForMenu(later.get()));
    // Setting a second helper on the same menu replaces the first: the lookup then returns the
    // helper with action "c:".
    PWXLibraryMenuHelper::setMenuHelper(std::make_shared<PWXLibraryMenuHelper>(nullptr, "b:", 0), later.get());
    PWXLibraryMenuHelper::setMenuHelper(std::make_shared<PWXLibraryMenuHelper>(nullptr, "c:", 0), later.get());
    EXPECT_EQ(PWXLibraryMenuHelper::menuHelperForMenu(later.get())->action(), "c:");
}

TEST_F(LibraryOperations, TwoOpenDocumentsOfOneNameKeepTwoFolders)
{
    PWXLibrary::initializeRegistry();
    // Two open documents with the same name are given distinct directories (174–176), and both are
    // listed among the document libraries (177).
    pf::Ref<PWXLibrary> first = PWXLibrary::documentLibraryWithName("Plan.qlry", {namedStyle("A")}, true);
    pf::Ref<PWXLibrary> second = PWXLibrary::documentLibraryWithName("Plan.qlry", {namedStyle("B")}, true);
    ASSERT_TRUE(first && second);
    EXPECT_NE(first->path(), second->path());
    EXPECT_TRUE(QFileInfo(first->path()).isDir());
    EXPECT_TRUE(QFileInfo(second->path()).isDir());
    EXPECT_EQ(PWXLibrary::documentsLibraries().size(), 2);
    EXPECT_EQ(first->itemCount(), 1);
}

TEST_F(LibraryOperations, StylesJoiningADocumentLibraryReachItsSmartCategoryAndCategoryFileAndStayObserved)
{
    PWXLibrary::initializeRegistry();
    pf::Ref<PWStyle> first = namedStyle("Shore");
    pf::Ref<PWXLibrary> document = PWXLibrary::documentLibraryWithName("Atlas.qlry", {first}, true);
    ASSERT_TRUE(document);
    // The smart category is created along with the document library and already holds its single
    // style.
    pf::Ref<PWXLibraryCategory> allStyles = document->categoryWithName("All Styles");
    ASSERT_TRUE(allStyles);
    EXPECT_EQ(allStyles->allElements().size(), 1);

    pf::Ref<PWStyle> road = namedStyle("Road");
    pf::Ref<PWStyle> river = namedStyle("River");
    QStringList added;
    const quint64 token = pf::NotificationCenter::defaultCenter().addObserver(
        kPWXLibraryDidAddItem, document.get(), [&](const pf::Notification& note) {
            added << pf::objectCast<PWXLibraryItem>(note.userInfo.value("item"))->name();
        });
    // The batch repeats Road and includes a style the library already holds, so only Road and
    // River are announced, once each and in batch order, which leaves three items.
    document->addUnknownItemsFromSet({road, river, road, first});
    pf::NotificationCenter::defaultCenter().removeObserver(token);
    EXPECT_EQ(added, QStringList({"Road", "River"}));
    EXPECT_EQ(document->itemCount(), 3);
    // The smart category caught up with the whole batch, and so did the file listing the items.
    EXPECT_EQ(allStyles->allElements().size(), 3);
    // The category file on disk must name every item's key once the batch is done, not only the
    // style the library started with.
    const QByteArray categories = fileBytes(document->categoryFilePath());
    for (const pf::Ref<PWStyle>& style : {first, road, river})
        EXPECT_TRUE(categories.contains(style->uniqueKey().toUtf8())) << qPrintable(style->name());

    // Each item follows its style's renaming, and only its own style's.
    road->setName("Motorway");
    EXPECT_EQ(document->itemWithUniqueID(road->uniqueKey())->name(), "Motorway");
    EXPECT_EQ(document->itemWithUniqueID(river->uniqueKey())->name(), "River");
}

TEST_F(LibraryOperations, APreferredNameTakenOnDiskIsNotTakenOver)
{
    PWXLibrary::initializeRegistry();
    const QString stray = QDir(PWXLibrary::userLibraryFolder()).filePath("Stray.symlibrary");
    // A folder with the preferred name already exists and holds a category file with junk
    // contents.
    QDir().mkpath(stray);
    QFile damaged(QDir(stray).filePath("Stray.categories"));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write("damaged");
    damaged.close();
    // The taken name is not reused: the new library becomes "Stray 1", the stray file is left byte
    // for byte as it was (226), and the next request for the same name gets "Stray 2".
    pf::Ref<PWXLibrary> made = PWXLibrary::userLibraryWithPreferredName("Stray");
    ASSERT_TRUE(made);
    EXPECT_EQ(made->name(), "Stray 1");
    EXPECT_EQ(fileBytes(damaged.fileName()), QByteArray("damaged"));
    EXPECT_EQ(PWXLibrary::userLibraryWithPreferredName("Stray")->name(), "Stray 2");
}

TEST_F(LibraryOperations, TheShimKeepsHandedObjectsOnlyUntilTheEventEnds)
{
    auto shim = PWXLibraryRegistryShim::shim();
    std::weak_ptr<PWStyle> weak;
    {
        pf::Ref<PWStyle> style = namedStyle("Passing");
        weak = style;
        // The shim is handed the only remaining reference just before the scope ends.
        shim->addObject(style, "key", {}, false);
    }
    // The style is still alive after its scope closes, so the shim holds it; it is released only
    // once pending events have run, and then the shim keeps no objects (241).
    EXPECT_FALSE(weak.expired());
    EXPECT_TRUE(quillory::test::waitUntil([&] { return weak.expired(); }));
    EXPECT_EQ(PWXLibraryRegistryShim::keptObjectCount(), 0);
}

TEST_F(LibraryOperations, GroupsListInTheirOrderAndPeerGroupsOnlyWithLibraries)
{
    PWXLibrary::initializeRegistry();
    // A registered group with no libraries, which must not appear in the flattened list.
    PWXLibraryGroup::registerGroup(std::make_shared<PWXLibraryGroup>("EMPTY PEERS"));
    pf::Ref<PWXLibrary> peer = makeLibrary("Peer");
    // Adding a library under a group name that does not exist yet makes that group appear in the
    // list, followed by the library.
    PWXLibrary::addLibraryToGroup(peer, "SURVEY TEAM", false);
    QStringList names;
    for (const auto& entry : PWXLibraryGroup::flattenedListOfGroupsAndLibraries())
        names.append(entry->name());
    const QString userLibrary = PWXLibrary::defaultUserLibrary()->name();
    EXPECT_EQ(names,
              (QStringList{"VINTREL LIBRARY", "MY LIBRARY", userLibrary, "OPEN DOCUMENTS", "SURVEY TEAM", "Peer"}));
    // Indexes follow the flattened list: position 5 is Peer, and 6 is past the end, so it yields
    // nothing.
    EXPECT_EQ(PWXLibraryGroup::libraryOrGroupWithUnifiedIndex(5), peer);
    EXPECT_FALSE(PWXLibraryGroup::libraryOrGroupWithUnifiedIndex(6));
    pf::Ref<PWXLibraryGroup> user = PWXLibraryGroup::userGroup();
    // Library lookup by name ignores case: the upper-cased name still finds the default user
    // library.
    EXPECT_EQ(user->libraryWithName(userLibrary.toUpper()), PWXLibrary::defaultUserLibrary());
    // A name already in use gets " 1" appended; a free name is returned unchanged.
    EXPECT_EQ(user->uniqueLibraryName(userLibrary), userLibrary + " 1");
    EXPECT_EQ(user->uniqueLibraryName("Unused"), "Unused");
}
