/*
 * Tests the folder browser controller, which shows root folders and their subfolders in an outline
 * view, tells its delegate about selections, file clicks and changes on disk, and remembers which
 * rows were expanded. The fixture builds a temporary tree with the roots "Folder 10", "folder 2"
 * and "Folder 1", some nested folders and one picture. It lowers the folder watcher's latency so
 * changes on disk arrive quickly, sets a Recorder as the delegate, and restores the default
 * latency in TearDown. addRoots() adds the three roots, and topRows() reads the names of the
 * top-level rows through the controller's data-source methods.
 */
#include "browsers/RVFolderBrowserController.h"
#include "browsers/RVFolderWatcher.h"
#include "platform/foundation/Exception.h"
#include "platform/foundation/FileManager.h"
#include "platform/ui/Cell.h"
#include "tests/browsers/BrowsersTestSupport.h"
#include "tests/support/TestSupport.h"
#include "widgets/RVIconTextFieldCell.h"

#include <QCoreApplication>

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using pf::Ref;
using namespace quillory::test;

class Recorder : public RVFolderBrowserDelegate {
public:
    void folderBrowserDidSelectFolder(RVFolderBrowserController&, const Ref<RVFolderInfo>& folder) override
    {
        // A cleared selection arrives as a null folder and is recorded as "-".
        selected.append(folder ? folder->name() : QString("-"));
    }
    void folderBrowserWasNotifiedOfChangeOnDisk(RVFolderBrowserController&, const Ref<RVFolderInfo>& folder) override
    {
        changed.append(folder->name());
    }
    void folderBrowserUserClickedFile(RVFolderBrowserController&, const Ref<RVFolderInfo>& file) override
    {
        files.append(file->name());
    }
    // Names reported to the delegate, in order of arrival, one list per callback.
    QStringList selected, changed, files;
};

class FolderBrowserTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A 0.1 latency lets changes on disk arrive well inside the waitUntil calls below.
        RVFolderWatcher::defaultWatcher().setLatency(0.1);
        // mkpath also creates each missing parent, so this single loop builds all three roots.
        for (const char* name : {"Folder 10/Inner", "Folder 10/Tenth", "folder 2/Inner", "Folder 1/Inner/Deep"})
            QDir().mkpath(dir.filePath(name));
        touch(dir.filePath("Folder 1/Inner/picture.png"));
        browser = std::make_shared<RVFolderBrowserController>();
        browser->setDelegate(&recorder);
        // Every test starts its browser from an empty list of roots.
        browser->setRootItems({});
    }
    void TearDown() override { RVFolderWatcher::defaultWatcher().setLatency(RVFolderWatcher::kDefaultLatency); }
    void addRoots()
    {
        for (const char* name : {"Folder 10", "folder 2", "Folder 1"})
            ASSERT_TRUE(browser->addRootItemWithURL(QUrl::fromLocalFile(dir.filePath(name))));
    }
    QStringList topRows()
    {
        QStringList names;
        pf::OutlineView& outline = *browser->outlineView();
        // The empty item asks for the top level, which shows the roots, or the children of the
        // last root when roots are hidden.
        for (int i = 0; i < browser->numberOfChildrenOfItem(outline, {}); ++i)
            names.append(pf::objectCast<RVFolderInfo>(browser->child(outline, i, {}))->name());
        return names;
    }
    QTemporaryDir dir;
    Ref<RVFolderBrowserController> browser;
    Recorder recorder;
};

TEST_F(FolderBrowserTest, RootsSortAsPeopleReadNumbersAndAreAddedOnce)
{
    EXPECT_EQ(browser->numberOfChildrenOfItem(*browser->outlineView(), {}), 0);
    browser->setShowRootItems(false);
    EXPECT_EQ(browser->numberOfChildrenOfItem(*browser->outlineView(), {}), 0) << "no roots, roots hidden";
    browser->setShowRootItems(true);
    addRoots();
    // Numbers sort by value and case is ignored, so 1 comes before 2, which comes before 10, even
    // though "folder 2" is lower case.
    EXPECT_EQ(topRows(), (QStringList{"Folder 1", "folder 2", "Folder 10"}));
    // The same folder written with a trailing slash is seen as a duplicate, so the root is not
    // added again.
    EXPECT_FALSE(browser->addRootItemWithURL(QUrl::fromLocalFile(dir.filePath("folder 2") + "/")));
    browser->setShowRootItems(false);
    EXPECT_EQ(topRows(), (QStringList{"Inner", "Tenth"})) << "the children of the root that sorts last";
    // A null root is refused with an exception, not ignored.
    EXPECT_THROW(browser->addRootItem(nullptr), pf::Exception);
}

TEST_F(FolderBrowserTest, SelectsByIdentifierAndRemovesDeletableRoots)
{
    addRoots();
    // An identifier is the names from root to node joined with '|'.
    browser->selectItemWithIdentifier("Folder 1|Inner|Deep");
    ASSERT_TRUE(browser->selectedItem());
    EXPECT_EQ(browser->selectedItem()->identifier(), "Folder 1|Inner|Deep");
    EXPECT_EQ(recorder.selected.last(), "Deep");
    // An item's persistent object is its identifier, and itemForPersistentObject maps the
    // identifier back to the same item.
    EXPECT_EQ(
        browser->persistentObjectForItem(*browser->outlineView(), pf::toVariant(browser->selectedItem())).toString(),
        "Folder 1|Inner|Deep");
    EXPECT_EQ(browser->itemForPersistentObject(*browser->outlineView(), "folder 2|Inner"),
              pf::toVariant(browser->itemWithIdentifier("folder 2|Inner")));
    // An identifier that matches nothing leaves the current selection as it is.
    browser->selectItemWithIdentifier("Nothing|Here");
    EXPECT_EQ(browser->selectedItem()->name(), "Deep");

    // The selection lies under "Folder 1", and that whole root is removed.
    browser->removeSelectedItemAction({});
    EXPECT_EQ(topRows(), (QStringList{"folder 2", "Folder 10"}));
}

TEST_F(FolderBrowserTest, AFileRowSelectsItsFolderAndTellsTheDelegate)
{
    addRoots();
    // After sorting, the first root is "Folder 1"; only it lists files, and its cache is cleared
    // and the view reloaded so picture.png appears.
    browser->rootItems().first()->setIncludesFiles(true);
    browser->rootItems().first()->clearCacheAndNotify();
    browser->reload();
    Ref<RVFolderInfo> picture = browser->itemWithURL(QUrl::fromLocalFile(dir.filePath("Folder 1/Inner/picture.png")));
    ASSERT_TRUE(picture);
    browser->expandItem(picture, false);
    pf::OutlineView& outline = *browser->outlineView();
    const int row = outline.rowForItem(pf::toVariant(picture));
    ASSERT_GE(row, 0);
    // Proposing the file's row reports the file to the delegate and, because files cannot be
    // selected, gives back its parent folder's row instead.
    const pf::IndexSet answer = browser->selectionIndexesForProposedSelection(outline, pf::IndexSet(row));
    EXPECT_EQ(recorder.files, QStringList{"picture.png"});
    EXPECT_EQ(answer.firstIndex(), outline.rowForItem(pf::toVariant(picture->parent())));
    browser->setCanSelectFiles(true);
    // Once files can be selected, the proposed row is accepted as it is.
    EXPECT_EQ(browser->selectionIndexesForProposedSelection(outline, pf::IndexSet(row)).firstIndex(), row);
}

TEST_F(FolderBrowserTest, ChangesOnDiskReloadTheChangedRowsAndKeepTheSelectionWhileItExists)
{
    addRoots();
    browser->selectItemWithIdentifier("Folder 1|Inner|Deep");
    Ref<RVFolderInfo> inner = browser->itemWithIdentifier("Folder 1|Inner");
    browser->expandItem(inner, false);

    // Below a root: that node's rows are read again.
    QDir().mkpath(dir.filePath("Folder 1/Inner/Added"));
    ASSERT_TRUE(waitUntil([&] {
        return browser->outlineView()->rowForItem(pf::toVariant(browser->itemWithIdentifier("Folder 1|Inner|Added")))
            >= 0;
    }));
    EXPECT_EQ(browser->selectedItem()->identifier(), "Folder 1|Inner|Deep");

    // The root itself: reloaded, the delegate told, the vanished selection dropped.
    browser->selectItemWithIdentifier("Folder 1|Inner");
    // Deleting the selected folder makes the watcher report a change on its root, and the
    // selection, which no longer exists, is dropped.
    QDir(dir.filePath("Folder 1/Inner")).removeRecursively();
    ASSERT_TRUE(waitUntil([&] { return recorder.changed.contains("Folder 1"); }));
    EXPECT_FALSE(browser->selectedItem());
}

} // namespace

namespace {

TEST_F(FolderBrowserTest, NameColumnShowsEachNodesNameAndIcon)
{
    addRoots();
    pf::OutlineView& outline = *browser->outlineView();
    outline.resize(300, 400);
    // One row for each of the three roots, in sorted order, so row 0 is "Folder 1".
    ASSERT_EQ(outline.numberOfRows(), 3);
    pf::Ref<pf::Cell> cell = outline.preparedCellAtColumn(0, 0);
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->stringValue(), "Folder 1");
    auto iconCell = std::dynamic_pointer_cast<RVIconTextFieldCell>(cell);
    ASSERT_TRUE(iconCell);
    EXPECT_TRUE(iconCell->textFieldIcon());
    // The name column must be wide enough for the text to show.
    EXPECT_GT(outline.rectOfColumn(0).width(), 100);
    // The row draws its name: dark text on the light row.
    outline.show();
    QCoreApplication::processEvents();
    const QImage shot = outline.grab().toImage();
    // The text area is row 1's cell frame, moved right by kTextIndent to skip the icon.
    const QRect text = outline.frameOfCellAtColumn(0, 1).toRect().adjusted(RVIconTextFieldCell::kTextIndent, 0, 0, 0);
    int dark = 0;
    // Counts pixels darker than mid-grey in the text area; x is kept inside the image in case the
    // cell is wider than the grab.
    for (int y = text.top(); y <= text.bottom(); ++y)
        for (int x = text.left(); x <= std::min(text.right(), shot.width() - 1); ++x)
            dark += qGray(shot.pixel(x, y)) < 128;
    // More than ten dark pixels is taken as a drawn name.
    EXPECT_GT(dark, 10);
}

} // namespace

namespace {

TEST_F(FolderBrowserTest, ExpandedFoldersAreRememberedByIdentifier)
{
    addRoots();
    pf::OutlineView& outline = *browser->outlineView();
    // Expanded rows are saved under this autosave name.
    outline.setAutosaveName("BrowsersTest");
    outline.setAutosaveExpandedItems(true);
    browser->expandItemWithIdentifier("Folder 1|Inner");

    // A second controller with the same roots and autosave name must restore the expansion,
    // matched by identifier and not by object.
    auto again = std::make_shared<RVFolderBrowserController>();
    again->setRootItems({});
    for (const char* name : {"Folder 10", "folder 2", "Folder 1"})
        again->addRootItemWithURL(QUrl::fromLocalFile(dir.filePath(name)));
    again->outlineView()->setAutosaveName("BrowsersTest");
    again->outlineView()->setAutosaveExpandedItems(true);
    EXPECT_TRUE(again->outlineView()->isItemExpanded(pf::toVariant(again->itemWithIdentifier("Folder 1|Inner"))));
    // Only the row that was expanded comes back expanded.
    EXPECT_FALSE(again->outlineView()->isItemExpanded(pf::toVariant(again->itemWithIdentifier("folder 2"))));
}

} // namespace
