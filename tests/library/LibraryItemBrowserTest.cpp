/*
 * Exercises the item browser controller against a small owner that records the deletions and
 * selections it reports and supplies a settings root, page headers and a resorting switch. Each
 * test starts from a fixture that removes stored defaults under the "ROOT_" prefix and turns off
 * threaded image loading. The fixture then builds a collection "Shelf" with four masters, Oak,
 * Birch, Ash and Elm, and a 600 by 400 browser whose delegate is the owner. The tests cover icon
 * sizes and sort codes, stored settings, selection and disabled sets across content changes,
 * editing state from locks, the delete sheet, print layout and PDF output, and sort menu
 * validation.
 */
#include "LibraryTestSupport.h"

#include "library/PWXLibraryItemViewController.h"
#include "platform/foundation/Exception.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Image.h"
#include "platform/ui/MenuItem.h"
#include "platform/ui/PresentationHook.h"
#include "platform/ui/PrintInfo.h"
#include "platform/ui/Sheet.h"
#include "widgets/RVLabelledIconCell.h"
#include "widgets/RVPrintableZDDistributedView.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QTemporaryDir>

using namespace library_test;

namespace {

// Records what the browser tells its owner.
class Owner : public PWXLibraryItemViewControllerDelegate {
public:
    // The browser builds its settings keys from this root, an underscore and the setting name,
    // e.g. "ROOT_PWLIB_ITEM_VIEW_iconSizing", which the fixture clears by prefix.
    QString root = "ROOT";
    // Each delete request appends one index set, so the list's size counts requests and each entry
    // holds the indexes as the browser saw them then.
    QList<pf::IndexSet> deleted;
    QList<pf::IndexSet> selections;
    // Returned whenever the browser asks whether it may resort; a test sets it false to see sort
    // menu items refused.
    bool resorting = true;
    QString saveSettingsRootNameForItemViewController(PWXLibraryItemViewController&) override { return root; }
    void deleteItemsAtIndexes(const pf::IndexSet& indexes) override { deleted.append(indexes); }
    void itemSelectionChanged(const pf::IndexSet& indexes) override { selections.append(indexes); }
    bool libraryItemViewControllerAllowsResorting(PWXLibraryItemViewController&) override { return resorting; }
    // The page number is put into the text so a test can check that the browser passes the page
    // through unchanged.
    QString printHeaderStringForPage(int page) override { return QString("Header %1").arg(page); }
};

class LibraryItemBrowser : public LibraryTest {
protected:
    void SetUp() override
    {
        LibraryTest::SetUp();
        // Settings outlive a browser in the standard defaults, so without this a layout mode or
        // sizing stored by one test would be read back by the next.
        for (const QString& key : pf::UserDefaults::standard().dictionaryRepresentation().keys())
            if (key.startsWith("ROOT_"))
                pf::UserDefaults::standard().removeObjectForKey(key);
        // Turned back on in TearDown so other suites keep the threaded default.
        PWXLibraryItem::setLoadsImagesUsingThread(false);
        shelf = makeLibrary("Shelf");
        PWXLibrary::addLibraryToGroup(shelf, PWXLibraryGroup::kUserGroupName, false);
        for (const char* name : {"Oak", "Birch", "Ash", "Elm"})
            items.append(addObject(*shelf, namedMaster(name)));
        // The browser holds the owner by pointer, so the owner must stay alive until the browser
        // is released in TearDown.
        browser = std::make_shared<PWXLibraryItemViewController>();
        browser->setDelegate(&owner);
        browser->containerView()->resize(600, 400);
    }
    void TearDown() override
    {
        // Released before the base teardown so the browser is gone while the collection and the
        // owner it refers to still exist.
        browser.reset();
        PWXLibraryItem::setLoadsImagesUsingThread(true);
        LibraryTest::TearDown();
    }
    QStringList names(const QList<pf::Ref<PWXLibraryItem>>& list)
    {
        QStringList result;
        for (const auto& item : list)
            result.append(item->name());
        return result;
    }

    Owner owner;
    pf::Ref<PWXLibrary> shelf;
    QList<pf::Ref<PWXLibraryItem>> items;
    pf::Ref<PWXLibraryItemViewController> browser;
};

TEST_F(LibraryItemBrowser, IconSizesAndSortCodes)
{
    // Pairs of sizing code and icon side: codes 0 to 4 give 80, 96, 128, 48 and 96; the unknown
    // code -1 falls back to 96.
    const QList<std::pair<int, double>> sizes{{0, 80}, {1, 96}, {2, 128}, {3, 48}, {4, 96}, {-1, 96}};
    for (const auto& [code, side] : sizes)
        EXPECT_EQ(PWXLibraryItemViewController::iconSizeForSizing(code), side) << code;

    struct Case {
        int code;
        QString key;
        bool ascending;
        int sortedBy;
    };
    // Each case is a code, the first descriptor's key, its direction and the column read back; the
    // low bits pick the column (0 name, 1 kind, 2 locked). A negative 16-bit code is descending:
    // -32767 is 0x8001, kind, and -32768 is 0x8000, name. The unknown 7 falls back to name
    // ascending.
    const QList<Case> cases{{0, "name", true, 0},
                            {1, "kind", true, 1},
                            {2, "locked", true, 2},
                            {-32767, "kind", false, 1},
                            {-32768, "name", false, 0},
                            {7, "name", true, 0},
                            // The sign is the 16-bit code's: 0x8002 is "locked", descending.
                            {0x8002, "locked", false, 2}};
    for (const Case& c : cases) {
        // Clearing first means each case sees only what setSortedBy makes, not a descriptor left
        // over from the case before.
        browser->setSortDescriptors({});
        browser->setSortedBy(c.code);
        const QList<pf::SortDescriptor> descriptors = browser->sortDescriptors();
        ASSERT_FALSE(descriptors.isEmpty()) << c.code;
        EXPECT_EQ(descriptors.first().key(), c.key) << c.code;
        EXPECT_EQ(descriptors.first().ascending(), c.ascending) << c.code;
        EXPECT_EQ(browser->sortedBy(), c.sortedBy) << c.code;
        // No second descriptor on the same key.
        int same = 0;
        for (const auto& d : descriptors)
            same += d.key() == c.key ? 1 : 0;
        EXPECT_EQ(same, 1);
    }
}

TEST_F(LibraryItemBrowser, SettingsAreStoredUnderTheOwnersRootAndReadBack)
{
    pf::UserDefaults& defaults = pf::UserDefaults::standard();
    // Fresh: icons, 80 points, upscaling on (stored inverted, so absent), badges off.
    EXPECT_EQ(browser->layoutMode(), 0);
    // 80 by 80 is the cell for sizing code 0, the default.
    EXPECT_EQ(browser->cellSize(), QSizeF(80, 80));
    EXPECT_TRUE(browser->iconsCanBeScaledUp());
    EXPECT_FALSE(browser->showsLockBadging());

    browser->setIconSizing(2);
    browser->setIconsCanBeScaledUp(false);
    browser->setShowsLockBadging(true);
    browser->setIconViewBackgroundColour(4);
    browser->setLayoutMode(1);
    EXPECT_EQ(defaults.integerForKey("ROOT_PWLIB_ITEM_VIEW_iconSizing"), 2);
    // The key holds "scaling forbidden", so setting upscaling off stores true.
    EXPECT_TRUE(defaults.boolForKey("ROOT_PWLIB_ITEM_VIEW_iconUpscaling")) << "stored inverted: YES means off";
    EXPECT_TRUE(defaults.boolForKey("ROOT_PWLIB_ITEM_VIEW_lockBadging"));
    // Unlike the other settings, the background colour key has no PWLIB_ITEM_VIEW_ part after the
    // root.
    EXPECT_EQ(defaults.integerForKey("ROOT_bkgColorIndex"), 4);
    EXPECT_EQ(defaults.integerForKey("ROOT_PWLIB_ITEM_VIEW_layoutMode"), 1);
    // Sizing changes only in icon layout.
    browser->setIconSizing(3);
    EXPECT_EQ(browser->iconSizing(), 2);

    // A second browser with the same owner reads the same root's keys, so every setting written
    // above comes back.
    auto again = std::make_shared<PWXLibraryItemViewController>();
    again->setDelegate(&owner);
    EXPECT_EQ(again->layoutMode(), 1);
    EXPECT_EQ(again->iconSizing(), 2);
    EXPECT_FALSE(again->iconsCanBeScaledUp());
    EXPECT_TRUE(again->showsLockBadging());
    EXPECT_EQ(again->backgroundColourCode(), 4);

    // Storing false in the inverted key means scaling is allowed, which a fresh browser must
    // report.
    defaults.setBool(false, "ROOT_PWLIB_ITEM_VIEW_iconUpscaling");
    auto third = std::make_shared<PWXLibraryItemViewController>();
    third->setDelegate(&owner);
    EXPECT_TRUE(third->iconsCanBeScaledUp());
}

TEST_F(LibraryItemBrowser, ContentKeepsTheSelectionAndDisabledSets)
{
    // Layouts 0 (icons) and 1 (list) are run alike, so both views must keep the same selection and
    // disabled state.
    for (int layout : {0, 1}) {
        browser->setLayoutMode(layout);
        browser->setContent(items);
        browser->selectItems({items[0], items[1], items[2]});
        EXPECT_EQ(names(browser->selectedItems()), (QStringList{"Oak", "Birch", "Ash"})) << layout;
        browser->setContent(items); // the same array: nothing changes
        EXPECT_EQ(browser->selectedItems().size(), 3) << layout;
        // The new content is Elm, Ash, Oak: Birch drops out of the selection, and the rest are
        // reported in content order, Ash before Oak.
        browser->setContent({items[3], items[2], items[0]});
        EXPECT_EQ(names(browser->selectedItems()), (QStringList{"Ash", "Oak"})) << layout;
        // The false argument asks for the selection to be dropped even though every selected item
        // is still present.
        browser->setContent(items, false);
        EXPECT_TRUE(browser->selectedItems().isEmpty()) << layout;

        // An empty set disables every item, while std::nullopt means none is disabled; the two
        // must not be confused.
        browser->setDisabledItems(pf::IndexSet());
        for (int i = 0; i < items.size(); ++i)
            EXPECT_TRUE(browser->isItemDisabled(i));
        browser->setDisabledItems(std::nullopt);
        EXPECT_FALSE(browser->isItemDisabled(0));
        browser->setDisabledItems(pf::IndexSet(1));
        EXPECT_TRUE(browser->isItemDisabled(1));
        EXPECT_FALSE(browser->isItemDisabled(2));
        browser->setDisabledItems(std::nullopt);
        // Cleared so the next layout pass starts from no content.
        browser->setContent({});
    }
    // Unknown items are ignored; reveal answers whether it selected.
    browser->setContent({items[0]});
    // Birch is not in the content, so reveal selects nothing and answers false.
    EXPECT_FALSE(browser->revealItem(items[1], true));
    EXPECT_TRUE(browser->revealItem(items[0], true));
    EXPECT_EQ(browser->selectedItems(), QList<pf::Ref<PWXLibraryItem>>{items[0]});
}

TEST_F(LibraryItemBrowser, EditingStateFollowsTheLocks)
{
    browser->setContent(items);
    // The result has three states: 0 when nothing or only locked items are selected, 1 when all
    // are unlocked, kMixedEditing when only some are.
    EXPECT_EQ(browser->isEditingEnabled(), 0) << "nothing selected";
    browser->selectItems({items[0], items[1]});
    EXPECT_EQ(browser->isEditingEnabled(), 1);
    items[1]->setLocked(true);
    EXPECT_EQ(browser->isEditingEnabled(), PWXLibraryItemViewController::kMixedEditing);
    // Turning editing off locks every selected item, so no selected item stays unlocked.
    browser->setEditingEnabled(false);
    EXPECT_TRUE(items[0]->locked());
    EXPECT_EQ(browser->isEditingEnabled(), 0);
    EXPECT_EQ(browser->selectedUnlockedItems().size(), 0);
}

TEST_F(LibraryItemBrowser, DeleteSheetNamesAndDeletesOnlyTheUnlockedItemsItShowed)
{
    // One item is named in curly quotes; several are counted, and the text names the collection
    // they leave.
    EXPECT_TRUE(
        PWXLibraryItemViewController::deleteSheetText({items[0]}).startsWith("Really delete \u201COak\u201D? "));
    const QString several = PWXLibraryItemViewController::deleteSheetText({items[0], items[1], items[2]});
    EXPECT_TRUE(several.startsWith(
        "Really delete 3 Items? The items will be permanently removed from the collection \u201CShelf\u201D"));

    browser->containerView()->show();
    browser->setContent(items);
    items[1]->setLocked(true);
    browser->selectItems({items[0], items[1], items[2]});
    // Selection is Oak, Birch (locked) and Ash; the sheet offers only the unlocked two and its
    // label counts the one kept.
    browser->deleteAction({});
    ASSERT_TRUE(browser->deleteSheet());
    EXPECT_EQ(names(browser->itemsToDelete()), (QStringList{"Oak", "Ash"})) << "locked items are not offered";
    EXPECT_TRUE(browser->deleteSheet()->findChild<QLabel*>()->text().endsWith(
        "1 locked item(s) of the selection will be kept."));
    // While the sheet is open the list reloads in another order and Ash is locked.
    browser->setContent({items[3], items[2], items[1], items[0]});
    browser->selectItems({items[3]});
    items[2]->setLocked(true);
    browser->deleteItemsOKAction({});
    // The deletion and the sheet's closing are checked only after pending events run.
    QApplication::processEvents();
    ASSERT_EQ(owner.deleted.size(), 1);
    EXPECT_EQ(owner.deleted.first().toList(), (QList<qint64>{3})) << "Oak, where it is now; not the selected Elm";
    EXPECT_FALSE(browser->deleteSheet());

    // Cancel deletes nothing; with only locked items selected there is no sheet.
    browser->selectItems({items[3]});
    browser->deleteAction({});
    browser->deleteItemsCancelAction({});
    QApplication::processEvents();
    EXPECT_EQ(owner.deleted.size(), 1);
    // With only locked items selected there is no sheet, and the user is told why.
    QStringList told;
    // Every dialog goes to this hook, which records its text and informative text and clicks its
    // first button so no modal alert waits.
    pf::PresentationHook::set([&](QWidget* dialog) {
        auto* box = qobject_cast<QMessageBox*>(dialog);
        ASSERT_NE(box, nullptr);
        told.append(box->text() + " | " + box->informativeText());
        box->buttons().first()->click();
    });
    // Only the locked Birch is selected, so an alert replaces the sheet.
    browser->selectItems({items[1]});
    browser->deleteAction({});
    EXPECT_FALSE(browser->deleteSheet());
    // So is a collection that cannot change.
    browser->selectItems({items[3]});
    // Content changes are allowed again before the check so the collection is left as the fixture
    // made it.
    items[3]->library()->setAllowsContentChanges(false);
    browser->deleteAction({});
    items[3]->library()->setAllowsContentChanges(true);
    EXPECT_FALSE(browser->deleteSheet());
    // The hook is cleared before the comparison so no later dialog is captured.
    pf::PresentationHook::clear();
    EXPECT_EQ(told,
              (QStringList{"Locked Items Cannot Be Deleted | \u201CBirch\u201D is locked. Choose Allow Editing in the "
                           "Actions menu to unlock it, then delete it.",
                           "Items Cannot Be Deleted | The collection \u201CShelf\u201D cannot be changed."}));
}

TEST_F(LibraryItemBrowser, PrintingLaysOutWholeColumnsAndWritesPages)
{
    struct Case {
        double width;
        int count, columns, rows;
    };
    // Each cell takes 52 points, 50 plus a one-point inset on each side. 520 wide fits 10 columns,
    // so 11 items need 2 rows. Widths 51 and 10 still get one column, and 0 items give 1 column
    // and 0 rows.
    const QList<Case> cases{{520, 10, 10, 1}, {520, 11, 10, 2}, {51, 3, 1, 3}, {10, 2, 1, 2}, {0, 0, 1, 0}};
    for (const Case& c : cases) {
        const auto layout = PWXLibraryItemViewController::printLayoutForWidth(c.width, c.count);
        EXPECT_EQ(layout.columns, c.columns) << c.width;
        EXPECT_EQ(layout.rows, c.rows) << c.width;
        EXPECT_EQ(layout.height, c.rows * 52.0);
    }

    auto info = std::make_shared<pf::PrintInfo>();
    browser->setContent(items);
    // The printable view follows the browser's content and uses fixed 50-point cells with headers
    // and footers on.
    std::unique_ptr<RVPrintableZDDistributedView> view(browser->makePrintableView(*info));
    EXPECT_TRUE(view->showsHeaders());
    EXPECT_TRUE(view->showsFooters());
    EXPECT_EQ(view->cellSize(), QSizeF(50, 50));
    EXPECT_EQ(view->contentInset(), 0.0f);
    EXPECT_EQ(view->cellInset(), QSizeF(1, 1));
    EXPECT_EQ(view->frame().width(), PWXLibraryItemViewController::printableWidth(*info));
    // Header text comes from the owner's printHeaderStringForPage with the same page number.
    EXPECT_EQ(browser->headerStringForPage(*view, 2), "Header 2");
    // Printing never shows lock badges.
    items[0]->setLocked(true);
    auto cell = std::make_shared<RVLabelledIconCell>();
    browser->positionForCell(*view, cell.get(), 0);
    EXPECT_FALSE(cell->badgeImage()) << "no badges until the user asks for them";
    browser->setShowsLockBadging(true);
    browser->positionForCell(*view, cell.get(), 0);
    EXPECT_TRUE(cell->badgeImage()) << "on screen a locked item is badged";
    {
        // Inside this graphics context scope the same call, with badging on, must give no badge
        // and must already have the cell's image.
        QImage page(10, 10, QImage::Format_ARGB32);
        QPainter painter(&page);
        pf::GraphicsContextScope printing(painter, true, false);
        browser->positionForCell(*view, cell.get(), 0);
        EXPECT_FALSE(cell->badgeImage());
        EXPECT_TRUE(cell->image()) << "the preview is loaded at once for the page";
    }

    QTemporaryDir folder;
    const QString path = folder.filePath("items.pdf");
    ASSERT_TRUE(browser->printToPDF(info, path));
    QFile pdf(path);
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    EXPECT_TRUE(pdf.read(5).startsWith("%PDF"));
}

TEST_F(LibraryItemBrowser, PdfPreviewArrangesTheItemsInColumns)
{
    // Four items in three columns give two rows; with 48-point icons and a one-point inset each
    // cell is 50, so the page is 150 by 100.
    const QByteArray pdf = PWXLibraryItemViewController::pdfPreviewForContent(items, 3, 3);
    ASSERT_TRUE(pdf.startsWith("%PDF"));
    pf::Ref<pf::Image> page = pf::Image::fromPdfData(pdf);
    ASSERT_TRUE(page);
    // Icons of 48 points plus their one-point inset on each side: 3 columns, 2 rows.
    EXPECT_EQ(page->size(), QSizeF(150, 100));
    EXPECT_TRUE(pf::UserDefaults::standard().objectForKey("_PWLIB_ITEM_VIEW_iconSizing").isNull())
        << "a browser with no owner stores no settings";
    // Zero columns and rows are refused with an exception rather than an empty page.
    EXPECT_THROW(PWXLibraryItemViewController::pdfPreviewForContent(items, 0, 0), pf::Exception);
}

TEST_F(LibraryItemBrowser, SortingIsRefusedWhenTheOwnerForbidsIt)
{
    // Tag 1 is the kind column, matching sort code 1 above.
    auto item = pf::MenuItem::make("Kind", "sortByAction:");
    item->setTag(1);
    EXPECT_TRUE(browser->validateMenuItem(*item));
    owner.resorting = false;
    EXPECT_FALSE(browser->validateMenuItem(*item));
    // A refused sort item is also shown unchecked.
    EXPECT_EQ(item->state(), pf::ControlState::Off);
}

} // namespace
