/*
 * Exercises the shared library manager window: its outline of groups, collections and categories,
 * the item browser it drives, menu validation, the delete, smart category, info and sharing
 * sheets, drag and drop, paste and stored settings. Dialogs are answered through PresentationHook,
 * which TearDown clears so one test's hook cannot answer another's dialogs. The manager is one
 * shared instance; tests of remembered state release it and open a new one, which reads the stored
 * values again.
 */
#include "LibraryTestSupport.h"

#include "library/PWXFixedLengthLibraryCategory.h"
#include "library/PWXLibraryCategory.h"
#include "library/PWXLibraryGetInfoController.h"
#include "library/PWXLibraryItemViewController.h"
#include "library/PWXLibraryManagerTransfers.h"
#include "library/PWXLibraryPredicate.h"
#include "library/PWXLibraryPredicateEditor.h"
#include "library/PWXLibrarySharingController.h"
#include "library/PWXLibrarySmartCategory.h"
#include "library/PWXLibrarySmartCategoryEditController.h"
#include "platform/ui/DraggingInfo.h"
#include "platform/ui/MenuItem.h"
#include "platform/ui/Pasteboard.h"
#include "platform/ui/PresentationHook.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/Sheet.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>

using namespace library_test;

namespace {

using Manager = PWXLibraryManagerWindowController;

// A support folder with two user collections: Trees (Oak, Birch, Ash, Elm; a category
// "Broadleaf" holding Oak and Birch, with a sub-category "Big" holding Oak) and Stones (one item).
class LibraryManagerCommands : public LibraryTest {
protected:
    void SetUp() override
    {
        LibraryTest::SetUp();
        pf::UserDefaults& defaults = pf::UserDefaults::standard();
        // These keys hold what the manager remembers between openings; removing them makes each
        // test open it on defaults.
        for (const QString& key : {Manager::kShowLibraryCountsKey, Manager::kShowCategoryCountsKey,
                                   Manager::kSortModeKey, Manager::kLastCategoryKey, Manager::kLastSelectionKey,
                                   Manager::kConfirmCategoryDeleteKey, Manager::kShowDocumentsKey})
            defaults.removeObjectForKey(key);
        // The registry is set up before the collections are made so they can be added to the user
        // group.
        PWXLibrary::initializeRegistry();
        trees = makeLibrary("Trees");
        for (const char* name : {"Oak", "Birch", "Ash", "Elm"})
            items.append(addObject(*trees, namedMaster(name)));
        broadleaf = trees->addCategoryWithName("Broadleaf");
        broadleaf->addItems({items[0], items[1]});
        big = broadleaf->addCategoryWithName("Big");
        big->addItem(items[0]);
        stones = makeLibrary("Stones");
        addObject(*stones, namedMaster("Flint"));
        // In the user group the collections appear under "MY LIBRARY" and count as user
        // collections.
        PWXLibrary::addLibraryToGroup(trees, PWXLibraryGroup::kUserGroupName, false);
        PWXLibrary::addLibraryToGroup(stones, PWXLibraryGroup::kUserGroupName, false);
    }
    void TearDown() override
    {
        pf::PresentationHook::clear();
        LibraryTest::TearDown();
    }
    pf::Ref<Manager> openManager()
    {
        // The same instance is returned until releaseSharedLibraryManager is called.
        pf::Ref<Manager> manager = Manager::sharedLibraryManager();
        manager->showWindow();
        return manager;
    }
    // Selects the library's own row (All Items), whatever of it was selected before.
    static bool selectLibraryRow(Manager& manager, const pf::Ref<PWXLibrary>& library)
    {
        manager.outlineView()->deselectAll();
        return manager.selectLibrary(library);
    }
    static QStringList names(const QList<pf::Ref<PWXLibraryItem>>& list)
    {
        QStringList result;
        for (const auto& item : list)
            result.append(item->name());
        return result;
    }
    static QStringList rowTitles(pf::OutlineView& outline)
    {
        QStringList titles;
        // Each title is indented two spaces per outline level, so a collection reads "  Trees" and
        // a category inside it "    Broadleaf".
        for (int row = 0; row < outline.numberOfRows(); ++row)
            titles.append(QString(outline.levelForRow(row) * 2, ' ') + outline.objectValueAt(0, row).toString());
        return titles;
    }

    pf::Ref<PWXLibrary> trees, stones;
    pf::Ref<PWXLibraryCategory> broadleaf, big;
    QList<pf::Ref<PWXLibraryItem>> items;
};

TEST_F(LibraryManagerCommands, OutlineShowsGroupsCollectionsAndCategories)
{
    pf::Ref<Manager> manager = openManager();
    pf::OutlineView& outline = *manager->outlineView();
    ASSERT_TRUE(manager->selectLibrary(trees));
    outline.expandItem(pf::toVariant(trees));
    outline.expandItem(pf::toVariant(broadleaf));
    const QStringList titles = rowTitles(outline);
    const int mine = int(titles.indexOf("MY LIBRARY"));
    // The user group is never the first row: another group heads the outline.
    ASSERT_GE(mine, 1) << titles.join('|').toStdString();
    EXPECT_EQ(titles.first(), "VINTREL LIBRARY");
    EXPECT_FALSE(titles.contains("OPEN DOCUMENTS")) << "the documents group is hidden";
    const int stonesRow = int(titles.indexOf("  Stones"));
    EXPECT_GT(stonesRow, mine);
    // Stones sorts before Trees, as collections are ordered by name.
    EXPECT_GT(titles.indexOf("  Trees"), stonesRow) << "collections by name";
    const int treesRow = int(titles.indexOf("  Trees"));
    // Categories sorted by name; the standard ones among them; the sub-category below its own.
    const QStringList below = titles.mid(treesRow + 1);
    EXPECT_TRUE(below.contains("    Broadleaf"));
    // Big must come straight after Broadleaf, one level deeper.
    EXPECT_EQ(below.value(below.indexOf("    Broadleaf") + 1), "      Big");
    EXPECT_TRUE(below.contains("    All Items"));

    // Group rows cannot be selected and are taller.
    const QVariant group = outline.itemAtRow(mine);
    EXPECT_TRUE(manager->isGroupItem(outline, group));
    // Group rows are 26 high against 20 for others, cannot be selected by the user, and selected
    // in code give no selected item.
    EXPECT_FALSE(manager->shouldSelectItem(outline, group));
    EXPECT_EQ(manager->heightOfRowByItem(outline, group), 26);
    EXPECT_EQ(manager->heightOfRowByItem(outline, pf::toVariant(trees)), 20);
    outline.selectRowIndexes(pf::IndexSet(mine), false);
    EXPECT_FALSE(manager->selectedItem());

    // Elements are known by their identifiers.
    EXPECT_EQ(manager->itemWithIdentifier(trees->identifier()), trees);
    EXPECT_EQ(manager->itemWithIdentifier(big->identifier()), big);
    // An identifier naming an unknown group finds nothing.
    EXPECT_FALSE(manager->itemWithIdentifier("NOSUCHGROUP.Trees"));
    EXPECT_FALSE(manager->itemWithIdentifier(""));
}

TEST_F(LibraryManagerCommands, SelectionListsItemsAndTheBottomBarCountsThem)
{
    pf::Ref<Manager> manager = openManager();
    PWXLibraryItemViewController* browser = manager->itemViewController();
    ASSERT_TRUE(manager->selectLibrary(trees));
    // Selecting a collection selects its All Items category, whose items come sorted by name.
    EXPECT_EQ(manager->lastSelectedCategory(), trees->allItemsCategory());
    EXPECT_EQ(names(manager->sortedAndFilteredItems()), (QStringList{"Ash", "Birch", "Elm", "Oak"}));
    EXPECT_EQ(manager->bottomBarInfoText(), "4 items (none selected)");
    browser->selectItems({items[0], items[2], items[3]});
    EXPECT_EQ(manager->bottomBarInfoText(), "4 items (3 selected)");
    // Several selected items are counted; one shows its name and kind, and a rename shows at once.
    EXPECT_EQ(manager->itemIdentifierText(), "3 items selected");
    browser->selectItems({items[3]});
    EXPECT_EQ(manager->itemIdentifierText(), "Elm (Clip Art)");
    // Renamed while selected, the item shows its new name.
    items[3]->setName(QStringLiteral("Rowan"));
    EXPECT_EQ(manager->itemIdentifierText(), "Rowan (Clip Art)");
    items[3]->setName(QStringLiteral("Elm"));
    EXPECT_EQ(manager->itemIdentifierText(), "Elm (Clip Art)");
    // The single selected item's identifier is stored, and the key is removed when nothing is
    // selected.
    EXPECT_EQ(pf::UserDefaults::standard().stringForKey("CVLQ_LIB_MANAGER_LAST_SELECTION"), items[3]->identifier());
    browser->selectItems({});
    EXPECT_EQ(manager->itemIdentifierText(), "no selection");
    EXPECT_FALSE(pf::UserDefaults::standard().objectForKey("CVLQ_LIB_MANAGER_LAST_SELECTION").isValid());

    ASSERT_TRUE(manager->selectLibrary(stones));
    // One item is written in the singular.
    EXPECT_EQ(manager->bottomBarInfoText(), "1 item (none selected)");

    // The category chosen is remembered and chosen again when the window opens next.
    ASSERT_TRUE(manager->selectCategory(big));
    EXPECT_EQ(names(manager->sortedAndFilteredItems()), QStringList{"Oak"});
    EXPECT_EQ(pf::UserDefaults::standard().stringForKey("LIBRARY_MANAGER_LAST_CAT_SELECTION"), big->identifier());
    // Releasing and reopening makes the new manager read the remembered category.
    Manager::releaseSharedLibraryManager();
    manager = openManager();
    EXPECT_EQ(manager->lastSelectedCategory(), big);
    // A stored category that no longer exists opens on nothing in particular, without failing.
    pf::UserDefaults::standard().setObject("MY LIBRARY.Trees.Gone", "LIBRARY_MANAGER_LAST_CAT_SELECTION");
    Manager::releaseSharedLibraryManager();
    manager = openManager();
    EXPECT_NE(manager->lastSelectedCategory(), big);
}

// A collection whose category file cannot be read is shown, empty, with the reason where the
// item count would be.
TEST_F(LibraryManagerCommands, ADamagedCollectionIsShownWithItsReason)
{
    // A collection folder whose categories file holds garbage cannot be read.
    const QString folder = QDir(PWXLibrary::userLibraryFolder()).filePath("Broken.symlibrary");
    QDir().mkpath(folder);
    QFile file(QDir(folder).filePath("Broken.categories"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("garbled");
    file.close();
    pf::Ref<PWXLibrary> broken = PWXLibrary::libraryWithPath(folder, false);
    PWXLibrary::addLibraryToGroup(broken, PWXLibraryGroup::kUserGroupName, false);
    pf::Ref<Manager> manager = openManager();
    ASSERT_TRUE(manager->selectLibrary(broken));
    EXPECT_TRUE(manager->sortedAndFilteredItems().isEmpty());
    // The bottom bar shows the library's damage reason, which names the unreadable file.
    EXPECT_EQ(manager->bottomBarInfoText(), broken->damageReason());
    EXPECT_TRUE(manager->bottomBarInfoText().contains("Broken.categories"));
}

TEST_F(LibraryManagerCommands, SearchFiltersByModeAndBecomesASmartCategory)
{
    pf::Ref<Manager> manager = openManager();
    ASSERT_TRUE(manager->selectLibrary(trees));
    struct Case {
        int mode;
        QString text;
        QStringList expected;
    };
    // Mode 0 keeps names containing the text in any case (Ash, Oak), 1 names beginning with it, 3
    // names ending with it. Mode 2 takes ? and * wildcards: "?l?" gives Elm, "*r*" gives Birch.
    // The unknown 7 behaves like 0, so "SH" finds Ash.
    const QList<Case> cases{{0, "A", {"Ash", "Oak"}}, {1, "a", {"Ash"}},     {3, "K", {"Oak"}},
                            {2, "?l?", {"Elm"}},      {2, "*r*", {"Birch"}}, {7, "SH", {"Ash"}}};
    for (const Case& c : cases) {
        manager->setFilterMode(c.mode);
        manager->setFilterString(c.text);
        EXPECT_EQ(names(manager->itemViewController()->content()), c.expected) << c.mode << c.text.toStdString();
    }
    manager->setFilterMode(1);
    manager->setFilterString("b");
    // A begins-with search for "b" becomes a smart category named "b" in curly quotes with a
    // BeginsWith rule; the search is then cleared.
    pf::Ref<PWXLibraryCategory> smart = manager->makeNewSmartCategoryFromFilter();
    ASSERT_TRUE(smart);
    EXPECT_EQ(smart->name(), "\u201Cb\u201D");
    EXPECT_TRUE(manager->filterString().isEmpty());
    EXPECT_EQ(names(smart->allElements()), QStringList{"Birch"});
    auto asSmart = std::dynamic_pointer_cast<PWXLibrarySmartCategory>(smart);
    ASSERT_TRUE(asSmart);
    EXPECT_EQ(asSmart->predicate()->comparisons().first().op, PWXLibraryPredicate::Operator::BeginsWith);
    // With the search cleared there is nothing to turn into a category.
    EXPECT_FALSE(manager->makeNewSmartCategoryFromFilter()) << "no search, no category";
}

TEST_F(LibraryManagerCommands, FixedLengthCategoriesKeepTheirOrderAndRefuseSorting)
{
    pf::Ref<Manager> manager = openManager();
    pf::Ref<PWXFixedLengthLibraryCategory> recent = trees->recentlyUsedCategory();
    ASSERT_TRUE(recent);
    // Renewing Elm, Oak, then Ash gives an order that is not by name, so equal lists show the
    // category's own order is kept.
    for (int i : {3, 0, 2})
        recent->renewItem(items[i]);
    ASSERT_TRUE(manager->selectCategory(recent));
    EXPECT_EQ(names(manager->sortedAndFilteredItems()), names(recent->orderedItems()));
    // A fixed-length category forbids resorting; the collection's All Items allows it.
    EXPECT_FALSE(manager->libraryItemViewControllerAllowsResorting(*manager->itemViewController()));
    ASSERT_TRUE(selectLibraryRow(*manager, trees));
    EXPECT_TRUE(manager->libraryItemViewControllerAllowsResorting(*manager->itemViewController()));
}

TEST_F(LibraryManagerCommands, DeleteCategoryActsOnTheCategoryItIsEnabledFor)
{
    pf::Ref<Manager> manager = openManager();
    pf::OutlineView& outline = *manager->outlineView();
    manager->selectLibrary(trees);
    outline.expandItem(pf::toVariant(trees));
    outline.expandItem(pf::toVariant(broadleaf));
    // Broadleaf (deletable) first, then the read-only "All Items" of the library.
    pf::IndexSet rows;
    rows.add(outline.rowForItem(pf::toVariant(broadleaf)));
    rows.add(outline.rowForItem(pf::toVariant(trees->allItemsCategory())));
    outline.selectRowIndexes(rows, false);
    ASSERT_EQ(manager->selectedCategories().size(), 2);
    auto item = pf::MenuItem::make("Delete Category", "deleteCategoryAction:");
    // Two categories are selected, and the command follows the last selected one's deletability.
    const bool enabled = manager->validateMenuItem(*item);
    EXPECT_EQ(enabled, manager->lastSelectedCategory()->isDeletable());

    // With Big last selected: the alert, its suppression box ticked, Delete.
    outline.selectRowIndexes(pf::IndexSet(outline.rowForItem(pf::toVariant(big))), false);
    ASSERT_EQ(manager->lastSelectedCategory(), big);
    EXPECT_TRUE(manager->validateMenuItem(*item));
    int alerts = 0;
    // Checks the alert's text, ticks its suppression box when it has one, and clicks its first
    // button to delete.
    pf::PresentationHook::set([&](QWidget* dialog) {
        auto* box = qobject_cast<QMessageBox*>(dialog);
        ASSERT_NE(box, nullptr);
        ++alerts;
        EXPECT_EQ(box->text(), "Delete Category");
        EXPECT_TRUE(box->informativeText().startsWith(
            "The category \u201CBig\u201D will be immediately removed from \u201CTrees\u201D."));
        if (QCheckBox* check = box->checkBox())
            check->setChecked(true);
        box->buttons().first()->click();
    });
    manager->deleteCategoryAction({});
    EXPECT_EQ(alerts, 1);
    EXPECT_FALSE(broadleaf->categoryWithName("Big"));
    // The ticked box stores the confirm key as true; with it set the next category goes without an
    // alert.
    EXPECT_TRUE(pf::UserDefaults::standard().boolForKey("kPWXLibraryConfirmCategoryDelete"));
    // Suppressed: the next one goes without asking.
    outline.selectRowIndexes(pf::IndexSet(outline.rowForItem(pf::toVariant(broadleaf))), false);
    manager->deleteCategoryAction({});
    EXPECT_EQ(alerts, 1);
    EXPECT_FALSE(trees->categoryWithName("Broadleaf"));
    // Deleting a category leaves its items in the collection.
    EXPECT_EQ(trees->itemCount(), 4) << "items stay in the collection";
}

TEST_F(LibraryManagerCommands, RemovingItemsAnswersWhetherAnyWentAndDeletingUsesTheItemsLibrary)
{
    pf::Ref<Manager> manager = openManager();
    ASSERT_TRUE(manager->selectCategory(broadleaf));
    ASSERT_EQ(names(manager->sortedAndFilteredItems()), (QStringList{"Birch", "Oak"}));
    // Broadleaf lists Birch then Oak; index 0 removes Birch from the category only, so the
    // collection still has four items.
    EXPECT_TRUE(manager->canRemoveItemsAtIndexes(pf::IndexSet(0)));
    EXPECT_TRUE(manager->removeItemsAtIndexes(pf::IndexSet(0)));
    EXPECT_EQ(names(broadleaf->items()), QStringList{"Oak"});
    EXPECT_EQ(trees->itemCount(), 4);
    // An index past the list removes nothing, and says so.
    EXPECT_FALSE(manager->removeItemsAtIndexes(pf::IndexSet(7)));

    // Deleting trashes through each item's own library, whatever is selected by then.
    ASSERT_TRUE(selectLibraryRow(*manager, trees));
    // Elm stays at the same index across the three calls because the first two delete nothing.
    const pf::Ref<PWXLibraryItem> elm = items[3];
    const QString package = elm->path();
    const int index = int(manager->sortedAndFilteredItems().indexOf(elm));
    ASSERT_GE(index, 0);
    // Refused by a collection that forbids changes and for a locked item; only the last call
    // trashes Elm and its package.
    trees->setAllowsContentChanges(false);
    manager->deleteItemsAtIndexes(pf::IndexSet(index));
    EXPECT_TRUE(trees->containsUniqueID(elm->uniqueKey())) << "a collection that forbids changes keeps its items";
    trees->setAllowsContentChanges(true);
    elm->setLocked(true);
    manager->deleteItemsAtIndexes(pf::IndexSet(index));
    EXPECT_TRUE(trees->containsUniqueID(elm->uniqueKey())) << "a locked item is never trashed";
    elm->setLocked(false);
    manager->deleteItemsAtIndexes(pf::IndexSet(index));
    EXPECT_FALSE(trees->containsUniqueID(elm->uniqueKey()));
    EXPECT_FALSE(QFileInfo::exists(package));
}

// The Delete key in the item list (either layout) and the bar's "-" ask to delete the selected
// items; "-" deletes the category instead when one is selected and the items lack the focus.
TEST_F(LibraryManagerCommands, DeleteKeyAndMinusButtonDeleteTheSelectedItems)
{
    pf::Ref<Manager> manager = openManager();
    PWXLibraryItemViewController* browser = manager->itemViewController();
    ASSERT_TRUE(manager->selectLibrary(trees));
    browser->selectItems({items[3]});
    // Both layouts and both the Delete and Backspace keys must open the sheet for the selected
    // item.
    for (int layout : {PWXLibraryItemViewController::IconLayout, PWXLibraryItemViewController::ListLayout}) {
        browser->setLayoutMode(PWXLibraryItemViewController::LayoutMode(layout));
        browser->selectItems({items[3]});
        for (Qt::Key key : {Qt::Key_Delete, Qt::Key_Backspace}) {
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
            QApplication::sendEvent(browser->activeView(), &press);
            ASSERT_TRUE(browser->deleteSheet()) << layout << " " << key;
            EXPECT_EQ(browser->itemsToDelete(), QList<pf::Ref<PWXLibraryItem>>{items[3]});
            // Cancelled and events processed so the sheet is closed before the next key.
            browser->deleteItemsCancelAction({});
            QApplication::processEvents();
        }
    }
    // All Items cannot be deleted: "-" is enabled for the selected items and deletes them.
    EXPECT_TRUE(manager->window()->findChild<pf::SegmentedControl*>("libraryBottomBar")->isEnabledForSegment(1));
    manager->bottomBarButtonAction(1);
    ASSERT_TRUE(browser->deleteSheet());
    browser->deleteItemsOKAction({});
    QApplication::processEvents();
    EXPECT_FALSE(trees->containsUniqueID(items[3]->uniqueKey()));

    // A deletable category with the focus outside the item list: "-" asks about the category.
    int alerts = 0;
    // Counts every dialog and clicks the last button of any message box.
    pf::PresentationHook::set([&](QWidget* dialog) {
        ++alerts;
        if (auto* box = qobject_cast<QMessageBox*>(dialog))
            box->buttons().last()->click();
    });
    ASSERT_TRUE(manager->selectCategory(broadleaf));
    browser->selectItems({items[0]});
    // Focus moves to the window so the item list lacks it; "-" then asks about Broadleaf and opens
    // no item sheet.
    manager->window()->setFocus();
    manager->bottomBarButtonAction(1);
    EXPECT_FALSE(browser->deleteSheet());
    EXPECT_EQ(alerts, 1);
    pf::PresentationHook::clear();
}

TEST_F(LibraryManagerCommands, DeleteCollectionSheetDeletesTheCollectionItNamed)
{
    pf::Ref<Manager> manager = openManager();
    ASSERT_TRUE(manager->selectLibrary(stones));
    const QString stonesPath = stones->path();
    manager->deleteLibraryAction({});
    ASSERT_TRUE(manager->libraryDeleteSheet());
    // The collection is captured when the sheet opens, so a later selection change does not alter
    // what OK deletes.
    EXPECT_EQ(manager->libraryToDelete(), stones);
    // The selection changes while the sheet is open; OK still deletes Stones.
    ASSERT_TRUE(manager->selectLibrary(trees));
    manager->libDeleteOKAction({});
    QApplication::processEvents();
    // The Stones folder is removed and the collection leaves the user group, while Trees stays.
    EXPECT_FALSE(QFileInfo::exists(stonesPath));
    EXPECT_FALSE(PWXLibraryGroup::userGroup()->libraries()->contains(stones));
    EXPECT_TRUE(QFileInfo::exists(trees->path()));
    // Cancel keeps it.
    ASSERT_TRUE(manager->selectLibrary(trees));
    manager->deleteLibraryAction({});
    manager->libDeleteCancelAction({});
    QApplication::processEvents();
    EXPECT_TRUE(QFileInfo::exists(trees->path()));
}

TEST_F(LibraryManagerCommands, MoveToCollectionMenuListsTheUserCollections)
{
    pf::Ref<PWXLibrary> third = makeLibrary("Third");
    PWXLibrary::addLibraryToGroup(third, PWXLibraryGroup::kUserGroupName, false);
    pf::Ref<Manager> manager = openManager();
    ASSERT_TRUE(manager->selectLibrary(trees));
    manager->itemViewController()->selectItems({items[2]});
    pf::Menu& menu = *manager->moveToMenu();
    const int count = manager->numberOfItemsInMenu(menu);
    const int libraries = int(manager->userLibraries().size());
    // Two leading entries, the new-collection item and a separator, come before one entry per user
    // collection, so filling starts at index 2.
    EXPECT_EQ(count, libraries + 2);
    QStringList titles;
    QList<bool> enabled;
    for (int i = 2; i < count; ++i) {
        auto item = pf::MenuItem::make("");
        manager->updateItem(menu, *item, i, false);
        titles.append(item->title());
        enabled.append(item->isEnabled());
    }
    ASSERT_TRUE(titles.contains("Trees"));
    // Ash's own collection is disabled as a target; other collections are enabled.
    EXPECT_FALSE(enabled[titles.indexOf("Trees")]) << "not into its own collection";
    // As the menu fills itself: the new-collection item, a separator, then the collections.
    menu.update();
    ASSERT_EQ(menu.numberOfItems(), libraries + 2);
    EXPECT_EQ(menu.itemAtIndex(0)->tag(), -1);
    EXPECT_TRUE(menu.itemAtIndex(1)->isSeparatorItem());
    EXPECT_FALSE(menu.itemAtIndex(2)->isSeparatorItem());
    menu.update();
    EXPECT_TRUE(menu.itemAtIndex(1)->isSeparatorItem());
    EXPECT_EQ(menu.numberOfItems(), libraries + 2);
    EXPECT_TRUE(enabled[titles.indexOf("Third")]);

    // The target collection travels as the menu item's represented object; after the move the
    // manager shows it.
    auto target = pf::MenuItem::make("Third", "moveToLibraryAction:");
    target->setRepresentedObject(pf::toVariant(third));
    manager->moveToLibraryAction(pf::toVariant(target));
    EXPECT_FALSE(trees->itemWithName("Ash"));
    EXPECT_TRUE(third->itemWithName("Ash"));
    EXPECT_EQ(manager->selectedLibrary(), third);
}

TEST_F(LibraryManagerCommands, SettingsUseTheirOwnKeys)
{
    pf::Ref<Manager> manager = openManager();
    pf::UserDefaults& defaults = pf::UserDefaults::standard();
    // Each toggle writes its own key; releasing and reopening the manager reads them back.
    manager->toggleShowLibraryCounts({});
    EXPECT_TRUE(defaults.boolForKey("LIB_MGR_SHOW_LIB_COUNTS"));
    EXPECT_FALSE(defaults.boolForKey("LIB_MGR_SHOW_CAT_COUNTS"));
    manager->toggleShowCategoryCounts({});
    manager->toggleShowLibraryCounts({});
    EXPECT_FALSE(defaults.boolForKey("LIB_MGR_SHOW_LIB_COUNTS"));
    EXPECT_TRUE(defaults.boolForKey("LIB_MGR_SHOW_CAT_COUNTS"));
    Manager::releaseSharedLibraryManager();
    manager = openManager();
    EXPECT_FALSE(manager->showsLibraryCounts());
    EXPECT_TRUE(manager->showsCategoryCounts());

    auto sortItem = pf::MenuItem::make("By Count", "sortMainListAction:");
    // Tag 2 sorts by count: descriptors on allElementsCount, then name, then classCode, and the
    // chosen menu item shows checked.
    sortItem->setTag(2);
    manager->sortMainListAction(pf::toVariant(sortItem));
    EXPECT_EQ(defaults.integerForKey("CVLQ_LIBRARY_MANAGER_SORTMODE"), 2);
    const QList<pf::SortDescriptor> descriptors = manager->outlineView()->sortDescriptors();
    ASSERT_EQ(descriptors.size(), 3);
    EXPECT_EQ(descriptors[0].key(), "allElementsCount");
    EXPECT_EQ(descriptors[1].key(), "name");
    EXPECT_EQ(descriptors[2].key(), "classCode");
    EXPECT_TRUE(manager->validateMenuItem(*sortItem));
    EXPECT_EQ(sortItem->state(), pf::ControlState::On);

    EXPECT_EQ(manager->windowFrameAutosaveName(), "CVLQ_LIBRARY_MANAGER_WFRAME");
    // The browser's settings keys take this root, as the layout mode key shows.
    EXPECT_EQ(manager->saveSettingsRootNameForItemViewController(*manager->itemViewController()), "CVLQ_LIB_MANAGER");
    manager->itemViewController()->setLayoutMode(1);
    EXPECT_EQ(defaults.integerForKey("CVLQ_LIB_MANAGER_PWLIB_ITEM_VIEW_layoutMode"), 1);
    manager->itemViewController()->setLayoutMode(0);
    // Element drags are accepted first, then items in the pasteboard type items write.
    EXPECT_EQ(Manager::acceptedPasteboardTypes().first(), "PWX_LIB_ELEMENT_TYPE");
    EXPECT_EQ(Manager::acceptedPasteboardTypes().value(1), "PWXLIBITEM_PB_TYPE");
}

TEST_F(LibraryManagerCommands, TransferCommandsAreEnabledWhereTheyCanAct)
{
    auto smart = std::make_shared<PWXLibrarySmartCategory>("Smart");
    trees->addCategory(smart);
    auto fixedRule = std::make_shared<PWXLibrarySmartCategory>("Styles Only");
    // A smart category whose rule may not be edited, so the edit command must be refused for it.
    fixedRule->setPredicateEditable(false);
    trees->addCategory(fixedRule);
    pf::Ref<Manager> manager = openManager();
    pf::Ref<PWXLibrary> factory = PWXLibrary::factoryLibraries().value(0);
    pf::Ref<pf::Pasteboard> general = pf::Pasteboard::general();
    general->clearContents();
    // Validates a fresh menu item for an action under the current selection.
    const auto enabled = [&](const char* action) {
        auto item = pf::MenuItem::make("x", action);
        return manager->validateMenuItem(*item);
    };

    ASSERT_TRUE(manager->selectLibrary(trees));
    EXPECT_TRUE(enabled("importLibraryAction:"));
    EXPECT_TRUE(enabled("exportLibraryAction:"));
    EXPECT_TRUE(enabled("toggleLibrarySharing:"));
    EXPECT_TRUE(enabled("getInfoAction:"));
    EXPECT_FALSE(enabled("paste:")) << "nothing to paste";
    EXPECT_FALSE(enabled("editSmartCategoryAction:")) << "All Items is no smart category";
    // Paste turns on only once library items are on the general pasteboard.
    ASSERT_TRUE(PWXLibraryItem::writeLibraryItems({items[3]}, general.get()));
    EXPECT_TRUE(enabled("paste:"));
    ASSERT_TRUE(manager->selectCategory(smart));
    EXPECT_TRUE(enabled("editSmartCategoryAction:"));
    ASSERT_TRUE(manager->selectCategory(fixedRule));
    EXPECT_FALSE(enabled("editSmartCategoryAction:")) << "its rule may not be edited";
    // Factory collections, if any, can be imported into but neither exported nor shared.
    if (factory && manager->selectLibrary(factory)) {
        EXPECT_FALSE(enabled("exportLibraryAction:"));
        EXPECT_FALSE(enabled("toggleLibrarySharing:"));
        EXPECT_TRUE(enabled("importLibraryAction:"));
    }
    manager->outlineView()->deselectAll();
    EXPECT_FALSE(enabled("paste:"));
    EXPECT_FALSE(enabled("exportLibraryAction:"));
    // The general pasteboard is cleared so these items do not reach later tests.
    general->clearContents();
}

TEST_F(LibraryManagerCommands, OutlineDragsAndDropsGoThroughTheTransfers)
{
    pf::Ref<Manager> manager = openManager();
    pf::OutlineView& outline = *manager->outlineView();
    ASSERT_TRUE(manager->selectCategory(broadleaf));
    // Puts the dragged items on a named pasteboard and wraps it in drag info allowing the given
    // operations.
    const auto dragOf = [](const QList<pf::Ref<PWXLibraryItem>>& dragged, unsigned mask) {
        auto pasteboard = pf::Pasteboard::withName(QStringLiteral("manager-drop-test"));
        EXPECT_TRUE(PWXLibraryItem::writeLibraryItems(dragged, pasteboard.get()));
        return pf::DraggingInfo(pasteboard, nullptr, mask, QPointF(), nullptr, 1);
    };
    pf::Ref<PWXLibraryCategory> conifers = trees->addCategoryWithName("Conifers");
    // Reloaded so the outline shows Conifers before it is used as a drop target.
    manager->reloadLibrary(trees, broadleaf);

    // Within one collection onto another category: linked, the source keeps them. A drop
    // proposed between rows lands on the row.
    pf::DraggingInfo link = dragOf({items[1]}, pf::DragOperationEvery);
    // Within one collection a drop links; a drop proposed at child 0 is moved onto the row itself,
    // with child index -1.
    EXPECT_EQ(manager->validateDrop(outline, link, pf::toVariant(conifers), 0), pf::DragOperationLink);
    EXPECT_EQ(outline.dropItem(), pf::toVariant(conifers));
    EXPECT_EQ(outline.dropChildIndex(), -1);
    // A category cannot take a drag from itself.
    EXPECT_EQ(manager->validateDrop(outline, link, pf::toVariant(broadleaf), -1), pf::DragOperationNone)
        << "onto itself";
    ASSERT_TRUE(manager->acceptDrop(outline, link, pf::toVariant(conifers), -1));
    EXPECT_TRUE(conifers->containsElement(items[1].get()));
    // Linking adds Birch to Conifers and leaves it in Broadleaf.
    EXPECT_TRUE(broadleaf->containsElement(items[1].get()));

    // Onto another collection, as the item browser offers it (copy, and delete for the trash):
    // copied.
    ASSERT_TRUE(manager->selectCategory(broadleaf));
    // Copy plus delete is what the item browser offers; onto another collection this becomes a
    // copy, leaving Oak in Trees.
    pf::DraggingInfo copy = dragOf({items[0]}, pf::DragOperationCopy | pf::DragOperationDelete);
    EXPECT_EQ(manager->validateDrop(outline, copy, pf::toVariant(stones), -1), pf::DragOperationCopy);
    ASSERT_TRUE(manager->acceptDrop(outline, copy, pf::toVariant(stones), -1));
    EXPECT_TRUE(stones->itemWithName("Oak"));
    EXPECT_TRUE(trees->itemWithName("Oak"));
    // After the drop the collection that took the items is shown with them selected.
    EXPECT_EQ(manager->selectedLibrary(), stones) << "the collection that took them is shown";
    EXPECT_EQ(names(manager->selection()), QStringList{"Oak"});

    // A group row takes nothing.
    EXPECT_EQ(manager->validateDrop(outline, copy, pf::toVariant(PWXLibraryGroup::userGroup()), -1),
              pf::DragOperationNone);

    // A category row drags as the internal category type; a collection row does not drag.
    auto pasteboard = pf::Pasteboard::withName(QStringLiteral("manager-drag-test"));
    // A category row goes on the pasteboard as the internal type, and the transfers remember it
    // until it is dropped.
    EXPECT_TRUE(manager->writeItems(outline, {pf::toVariant(conifers)}, *pasteboard));
    EXPECT_TRUE(pasteboard->types().contains("PWX_LIB_CAT_INTERNAL"));
    EXPECT_EQ(manager->transfers().draggingCategory(), conifers);
    pf::DraggingInfo category(pasteboard, nullptr, pf::DragOperationEvery, QPointF(), nullptr, 1);
    // A category dropped on another category moves there and becomes its child.
    EXPECT_EQ(manager->validateDrop(outline, category, pf::toVariant(broadleaf), -1), pf::DragOperationMove);
    ASSERT_TRUE(manager->acceptDrop(outline, category, pf::toVariant(broadleaf), -1));
    EXPECT_EQ(conifers->container(), broadleaf.get());
    EXPECT_FALSE(manager->transfers().draggingCategory()) << "forgotten once dropped";
    // A collection row cannot be dragged.
    EXPECT_FALSE(manager->writeItems(outline, {pf::toVariant(trees)}, *pasteboard));
}

TEST_F(LibraryManagerCommands, PasteCopiesIntoTheSelectedCategory)
{
    pf::Ref<PWXLibraryCategory> gravel = stones->addCategoryWithName("Gravel");
    pf::Ref<Manager> manager = openManager();
    pf::Ref<pf::Pasteboard> general = pf::Pasteboard::general();
    general->clearContents();
    // Copied from the item browser.
    ASSERT_TRUE(manager->selectLibrary(trees));
    manager->itemViewController()->selectItems({items[2], items[3]});
    auto copy = pf::MenuItem::make("Copy", "copy:");
    EXPECT_TRUE(manager->itemViewController()->validateMenuItem(*copy));
    // Copies the selected Ash and Elm onto the general pasteboard; pasting into Gravel copies them
    // in and leaves them in Trees.
    manager->itemViewController()->copy();
    ASSERT_TRUE(manager->selectCategory(gravel));
    manager->paste({});
    EXPECT_EQ(names(gravel->items()), (QStringList{"Ash", "Elm"}));
    EXPECT_TRUE(trees->itemWithName("Ash")) << "pasting copies";
    general->clearContents();
}

TEST_F(LibraryManagerCommands, SmartCategorySheetEditsTheSelectedCategoryAndRefreshesItsList)
{
    pf::Ref<Manager> manager = openManager();
    ASSERT_TRUE(manager->selectLibrary(trees));
    // A new smart category is made, selected, and opened in the editor sheet with the manager as
    // delegate.
    manager->newSmartCategoryAction({});
    auto smart = std::dynamic_pointer_cast<PWXLibrarySmartCategory>(manager->lastSelectedCategory());
    ASSERT_TRUE(smart);
    PWXLibrarySmartCategoryEditController& sheet = manager->smartCategoryEditor();
    EXPECT_EQ(pf::Sheet::attachedSheet(manager->window()), sheet.window()) << "a new one opens in the editor";
    EXPECT_EQ(sheet.smartCategory(), smart);
    EXPECT_EQ(sheet.delegate(), manager.get());
    // A text rule typed with an accent the name lacks still finds the item.
    qobject_cast<QLineEdit*>(sheet.predicateEditor()->valueControl(0))->setText("ÖAK");
    sheet.okAction();
    EXPECT_FALSE(pf::Sheet::attachedSheet(manager->window()));
    // After OK the sheet is gone and the item list already follows the new rule.
    EXPECT_EQ(names(manager->itemViewController()->content()), QStringList{"Oak"}) << "the list follows the new rule";

    // Edit again from the command.
    manager->editSmartCategoryAction({});
    EXPECT_EQ(pf::Sheet::attachedSheet(manager->window()), sheet.window());
    sheet.cancelAction();
}

TEST_F(LibraryManagerCommands, GetInfoFollowsTheItemSelectionAndSharingDescribesTheCollection)
{
    pf::Ref<Manager> manager = openManager();
    ASSERT_TRUE(manager->selectLibrary(trees));
    manager->itemViewController()->selectItems({items[2]});
    // The info panel's content follows the item selection, before and after the panel is shown.
    EXPECT_EQ(manager->getInfoController().content(), QList<pf::Ref<PWXLibraryItem>>{items[2]});
    manager->getInfoAction({});
    QWidget* panel = manager->getInfoController().view();
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(manager->getInfoController().nameField()->text(), "Ash");
    manager->itemViewController()->selectItems({items[2], items[3]});
    EXPECT_EQ(manager->getInfoController().content().size(), 2);

    trees->setUserDescription("Leafy");
    // The sharing sheet opens for the selected collection, and Submit writes its description field
    // back to the collection.
    manager->toggleLibrarySharing({});
    PWXLibrarySharingController& sharing = manager->sharingController();
    EXPECT_EQ(pf::Sheet::attachedSheet(manager->window()), sharing.window());
    EXPECT_EQ(sharing.library(), trees);
    EXPECT_EQ(sharing.descriptionField()->text(), "Leafy");
    sharing.descriptionField()->setText("Trees of the north");
    sharing.submitAction();
    EXPECT_EQ(trees->userDescription(), "Trees of the north");
}

TEST_F(LibraryManagerCommands, CollectionsOpenedFromElsewhereGoThroughTheImportChecks)
{
    pf::Ref<Manager> manager = openManager();
    QStringList messages;
    // Records each alert's title and clicks its first button.
    pf::PresentationHook::set([&messages](QWidget* dialog) {
        auto* box = qobject_cast<QMessageBox*>(dialog);
        ASSERT_NE(box, nullptr);
        messages.append(box->text());
        box->buttons().first()->click();
    });
    // Already installed: the user's own collection folder.
    EXPECT_FALSE(manager->confirmAndImportLibraryFile(trees->path(), true));
    EXPECT_FALSE(manager->confirmAndImportLibraryFile(QStringLiteral("/nonexistent/Thing.symlibrary"), true));
    pf::PresentationHook::clear();
    EXPECT_EQ(messages, (QStringList{"Collection Already Installed", "Invalid Collection"}));
}

} // namespace

namespace {

TEST_F(LibraryManagerCommands, NewCollectionsAndCategoriesAreMadeWhereSelected)
{
    pf::Ref<Manager> manager = openManager();
    pf::OutlineView& outline = *manager->outlineView();
    // A category inside the selected category, named uniquely, selected and being renamed.
    ASSERT_TRUE(manager->selectCategory(broadleaf));
    auto item = pf::MenuItem::make("New Category", "newCategoryAction:");
    EXPECT_TRUE(manager->validateMenuItem(*item));
    // A new category goes inside the selected one, is named "untitled category", is selected, and
    // its row is put into editing.
    manager->newCategoryAction({});
    pf::Ref<PWXLibraryCategory> made = broadleaf->categoryWithName("untitled category");
    ASSERT_TRUE(made);
    EXPECT_EQ(manager->lastSelectedCategory(), made);
    EXPECT_EQ(outline.editedRow(), outline.rowForItem(pf::toVariant(made)));
    // Editing is ended so later actions are not caught up in an open edit.
    outline.abortEditing();
    // Renaming through the outline re-sorts and keeps it selected.
    manager->setObjectValue(outline, "Acorns", outline.tableColumnWithIdentifier("name"), pf::toVariant(made));
    EXPECT_EQ(made->name(), "Acorns");
    EXPECT_EQ(manager->lastSelectedCategory(), made);
    // A second one at the library's top level.
    ASSERT_TRUE(selectLibraryRow(*manager, trees));
    manager->newCategoryAction({});
    EXPECT_TRUE(trees->categoryWithName("untitled category"));
    outline.abortEditing();
    // Smart and fixed-length categories take no sub-categories.
    ASSERT_TRUE(manager->selectCategory(trees->recentlyUsedCategory()));
    // A fixed-length category takes no sub-category, so the command is disabled.
    EXPECT_FALSE(manager->validateMenuItem(*item));

    // A new collection in "MY LIBRARY", selected; then made the default one.
    const qsizetype before = PWXLibrary::userLibraries().size();
    // A new collection joins the user collections and is selected; its name edit is ended at once.
    manager->newLibraryAction({});
    outline.abortEditing();
    ASSERT_EQ(PWXLibrary::userLibraries().size(), before + 1);
    pf::Ref<PWXLibrary> fresh = manager->selectedLibrary();
    ASSERT_TRUE(fresh);
    EXPECT_NE(fresh, trees);
    EXPECT_NE(fresh, stones);
    auto nominate = pf::MenuItem::make("Default", "nominateDefaultLibraryAction:");
    // Nominating only when the new collection is not already the default; afterwards the command
    // is refused and shown checked.
    if (fresh != PWXLibrary::defaultUserLibrary()) {
        EXPECT_TRUE(manager->validateMenuItem(*nominate));
        manager->nominateDefaultLibraryAction({});
    }
    EXPECT_EQ(PWXLibrary::defaultUserLibrary(), fresh);
    EXPECT_FALSE(manager->validateMenuItem(*nominate));
    EXPECT_EQ(nominate->state(), pf::ControlState::On);

    // A collection installed from elsewhere is shown selected.
    pf::Ref<PWXLibrary> installed = makeLibrary("Installed");
    PWXLibrary::addLibraryToGroup(installed, PWXLibraryGroup::kUserGroupName, false);
    // Told of a collection installed from elsewhere, the manager selects it.
    manager->libraryWasInstalled(installed);
    EXPECT_EQ(manager->selectedLibrary(), installed);
}

} // namespace
