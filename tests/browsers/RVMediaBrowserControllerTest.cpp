/*
 * Checks the media browser window as a whole: its stored bookmarks and settings, the first-opening
 * state, folder listings and filtering, commands that follow the selection, fetch progress,
 * thumbnails made only for visible cells, reaction to folder changes and the quick-look panel. The
 * fixture clears every setting the browser reads, makes sure the platform's Pictures folder
 * exists, and writes real pictures into a temporary tree with two folders named Photos in
 * different places. Tests build the browser with makeBrowser at a fixed size so the grid's layout
 * is predictable, and TearDown clears alert responders. Several tests shorten the default
 * watcher's latency or wait for the loader queue before ending.
 */
#include "browsers/RVMediaBrowserController.h"
#include "browsers/RVAsynchronousImageLoader.h"
#include "browsers/RVFolderWatcher.h"
#include "browsers/RVImageBrowserView.h"
#include "platform/foundation/Bookmark.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/MainMenu.h"
#include "platform/ui/MenuItem.h"
#include "platform/ui/Pasteboard.h"
#include "platform/ui/PresentationHook.h"
#include "tests/browsers/BrowsersTestSupport.h"
#include "tests/support/TestSupport.h"
#include "widgets/RVSingleTitleTableHeaderView.h"

#include <QCoreApplication>
#include <QImage>
#include <QLineEdit>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThreadPool>

#include <gtest/gtest.h>

namespace {

using pf::Ref;
using namespace quillory::test;

// The standard defaults the browser itself reads and writes, used to inspect what it stored.
pf::UserDefaults& defaults()
{
    return pf::UserDefaults::standard();
}

// Parent folders are made first; the suffix is compared in lower case, so "a.JPG" and "b.Jpg" hold
// JPEG data. A failed ASSERT returns only from this helper.
void writeImage(const QString& path, QSize size = QSize(64, 48))
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    ASSERT_TRUE(image.save(path, QFileInfo(path).suffix().toLower() == "png" ? "PNG" : "JPEG"));
}

// Reduces items to their file names, in listing order, so listings compare as plain lists.
QStringList names(const QList<Ref<RVImagePath>>& items)
{
    QStringList out;
    for (const auto& item : items)
        out.append(QFileInfo(item->path()).fileName());
    return out;
}

class MediaBrowserTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Removing every key the browser reads makes each test start from the first-opening state.
        for (const QString& key : {RVMediaBrowserController::kRVMediaBrowserBookmarkedItems2,
                                   RVMediaBrowserController::kRVMediaBrowserBookmarkedItems,
                                   RVMediaBrowserController::kRVMediaBrowserLastFolderPrefsKey,
                                   RVMediaBrowserController::kRVMediaBrowserZoomLevelPrefsKey,
                                   RVMediaBrowserController::kRVMediaBrowserShowsAllFilesPrefsKey,
                                   RVImagePath::kRVMediaBrowserShowFileExtensions})
            defaults().removeObjectForKey(key);
        // The Pictures folder is the browser's default root, so it must exist for the
        // first-opening and reset tests.
        pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
        QDir().mkpath(pictures);
        writeImage(dir.filePath("Photos/a.JPG"));
        writeImage(dir.filePath("Photos/b.Jpg"));
        // Tabby sits one level down, in Cats, to show that the listing includes subfolders.
        writeImage(dir.filePath("Photos/Cats/Tabby.png"), QSize(640, 480));
        touch(dir.filePath("Photos/vector.svg"),
              "<svg xmlns='http://www.w3.org/2000/svg' width='10' height='10'><rect width='10' height='10'/></svg>");
        // A second folder named Photos, elsewhere, for the bookmarks that are kept by path.
        writeImage(dir.filePath("Other/Photos/c.png"));
    }
    // Clears any alert responders set through answerAlerts so they cannot answer alerts in later
    // tests.
    void TearDown() override { pf::PresentationHook::clear(); }
    Ref<RVMediaBrowserController> makeBrowser()
    {
        auto browser = std::make_shared<RVMediaBrowserController>();
        // A fixed size fixes how many grid cells are visible at once, which the scrolling and
        // thumbnail tests depend on.
        browser->window()->resize(700, 500);
        return browser;
    }
    Ref<RVFolderInfo> root(const QString& relative)
    {
        return RVFolderInfo::folderInfoWithURL(QUrl::fromLocalFile(dir.filePath(relative)));
    }
    QTemporaryDir dir;
    QString pictures;
};

TEST_F(MediaBrowserTest, TheWindowMenusListOfWindowsLeavesTheBrowserOut)
{
    auto browser = makeBrowser();
    browser->window()->show();
    QWidget drawingWindow;
    drawingWindow.setWindowTitle(QStringLiteral("Harbour Map"));
    drawingWindow.show();
    const pf::Ref<pf::MainMenu> menus = pf::MainMenu::makeStandard();
    pf::Menu* windowMenu = menus->menuWithTitle(QStringLiteral("Window"));
    ASSERT_TRUE(windowMenu);
    // The Window menu's window list is filled only when menuNeedsUpdate runs.
    menus->menuNeedsUpdate(*windowMenu);
    QStringList titles;
    for (const auto& item : windowMenu->items())
        titles << item->title();
    EXPECT_TRUE(titles.contains(QStringLiteral("Harbour Map"))) << qPrintable(titles.join(u'|'));
    // The browser window is open, yet it must not appear in the list.
    EXPECT_FALSE(titles.contains(QStringLiteral("Media Browser"))) << qPrintable(titles.join(u'|'));
    browser->window()->close();
}

// The sources' title bar is drawn in the header's own height: a taller widget would push the
// title's lower part out of the bar.
TEST_F(MediaBrowserTest, TheSourcesTitleBarIsAsHighAsItsHeader)
{
    auto browser = makeBrowser();
    const auto headers = browser->window()->findChildren<RVSingleTitleTableHeaderView*>();
    ASSERT_EQ(headers.size(), 1);
    EXPECT_EQ(headers.first()->title(), QStringLiteral("Image Sources"));
    // The header's widget height must equal its frame height, rounded, so the title fits inside
    // the bar.
    EXPECT_EQ(headers.first()->height(), qRound(headers.first()->frame().height()));
}

TEST_F(MediaBrowserTest, BookmarksAreKeyedByPathSoFoldersOfOneNameAreAllKept)
{
    RVMediaBrowserController::addRootBookmark(root("Photos"));
    RVMediaBrowserController::addRootBookmark(root("Other/Photos"));
    // A subfolder is not a root and is ignored, so two bookmarks remain.
    RVMediaBrowserController::addRootBookmark(root("Photos")->subFolders().first()); // no root: ignored
    const QVariantMap stored = defaults().dictionaryForKey("kRVMediaBrowserBookmarkedItems2");
    // Keyed by path, the two folders named Photos are both stored.
    EXPECT_EQ(stored.size(), 2);
    EXPECT_EQ(RVMediaBrowserController::bookmarkedRootItems().size(), 2);

    // A folder that went away is not shown but stays remembered.
    QDir(dir.filePath("Other")).removeRecursively();
    // The removed folder is no longer shown, while its stored entry stays.
    EXPECT_EQ(RVMediaBrowserController::bookmarkedRootItems().size(), 1);
    EXPECT_EQ(defaults().dictionaryForKey("kRVMediaBrowserBookmarkedItems2").size(), 2);

    RVMediaBrowserController::removeRootBookmark(root("Photos"));
    EXPECT_EQ(defaults().dictionaryForKey("kRVMediaBrowserBookmarkedItems2").size(), 1);
}

TEST_F(MediaBrowserTest, TheOlderListIsMigratedOnceKeepingWhatCannotBeResolved)
{
    QDir().mkpath(dir.filePath("Gone"));
    // The bookmark is created while Gone exists; the folder is then removed so it can no longer be
    // resolved.
    const QByteArray gone = pf::Bookmark::create(dir.filePath("Gone"), 0);
    QDir(dir.filePath("Gone")).removeRecursively();
    defaults().setObject(QVariantList{pf::Bookmark::create(dir.filePath("Photos"), 0), gone},
                         "kRVMediaBrowserBookmarkedItems");
    // Reading the roots moves the older list to the new key once: the old key is removed, both
    // entries are carried over, and only the resolvable one is shown.
    const QList<Ref<RVFolderInfo>> roots = RVMediaBrowserController::bookmarkedRootItems();
    ASSERT_EQ(roots.size(), 1);
    EXPECT_EQ(roots.first()->name(), "Photos");
    EXPECT_FALSE(defaults().objectForKey("kRVMediaBrowserBookmarkedItems").isValid());
    const QVariantMap migrated = defaults().dictionaryForKey("kRVMediaBrowserBookmarkedItems2");
    EXPECT_EQ(migrated.size(), 2) << "the unresolved entry is carried over";
    EXPECT_TRUE(migrated.values().contains(gone));
}

TEST_F(MediaBrowserTest, FirstOpeningShowsThePicturesFolderSelected)
{
    // On first opening the browser adds Pictures as its only root, selects it, lists p.png and
    // stores one bookmark.
    writeImage(pictures + "/p.png");
    auto browser = makeBrowser();
    ASSERT_EQ(browser->folderController()->rootItems().size(), 1);
    EXPECT_EQ(browser->folderController()->rootItems().first()->path(), QFileInfo(pictures).canonicalFilePath());
    ASSERT_TRUE(browser->folder());
    EXPECT_EQ(names(browser->images()), QStringList{"p.png"});
    EXPECT_EQ(RVMediaBrowserController::bookmarkedRootItems().size(), 1);
}

TEST_F(MediaBrowserTest, RootAndRepeatedFoldersAreRefusedWithAnAlert)
{
    auto browser = makeBrowser();
    QStringList seen;
    answerAlerts(&seen, "OK");
    // "/" is refused with one alert; Photos is added; Photos with a trailing slash is the same
    // folder and brings the second alert.
    browser->addFolderRoot(QUrl::fromLocalFile("/"));
    browser->addFolderRoot(QUrl::fromLocalFile(dir.filePath("Photos")));
    browser->addFolderRoot(QUrl::fromLocalFile(dir.filePath("Photos") + "/"));
    ASSERT_EQ(seen.size(), 2);
    EXPECT_TRUE(seen[0].startsWith("Root Folder Not Allowed|You cannot add the root folder"));
    EXPECT_EQ(seen[1], "Folder Already Added|Top-level Folders can only be added to the browser once.");
    // The stored key is the cleaned path, without a trailing slash.
    EXPECT_TRUE(defaults()
                    .dictionaryForKey("kRVMediaBrowserBookmarkedItems2")
                    .contains(QDir::cleanPath(dir.filePath("Photos"))));
}

TEST_F(MediaBrowserTest, ShowsTheFolderTreesImagesFilteredByExactTypesAndName)
{
    auto browser = makeBrowser();
    browser->setFolder(root("Photos"));
    // Types match only the listed spellings, so a.JPG is shown and b.Jpg is not, while Tabby.png
    // from Cats is included.
    EXPECT_EQ(names(browser->images()), (QStringList{"a.JPG", "Tabby.png", "vector.svg"}))
        << "Jpg is not a listed spelling; the folders below are included";
    // The filter ignores case: "TAB" matches Tabby.png.
    browser->setFilterString("TAB");
    EXPECT_EQ(names(browser->images()), QStringList{"Tabby.png"});
    browser->setFilterString("");
    EXPECT_EQ(browser->images().size(), 3);

    // Typing in the search field filters the grid as setFilterString does.
    browser->searchField()->setText("vec");
    EXPECT_EQ(browser->images().size(), 1);
    browser->setFolder(root("Other/Photos"));
    EXPECT_TRUE(browser->searchField()->text().isEmpty()) << "choosing a folder clears the filter";
    EXPECT_EQ(names(browser->images()), QStringList{"c.png"});
    // The last folder is stored by its name, not its path.
    EXPECT_EQ(defaults().stringForKey("kRVMediaBrowserLastFolderPrefsKey"), "Photos");
}

TEST_F(MediaBrowserTest, ItemsSurviveReloadsAndDragAsFileURLs)
{
    auto browser = makeBrowser();
    browser->setFolder(root("Photos"));
    const Ref<RVImagePath> first = browser->images().first();
    // A reload keeps the same item object for the same file, so its loaded state survives.
    browser->reload();
    EXPECT_EQ(browser->images().first(), first);
    auto pasteboard = pf::Pasteboard::withName("browsers-test");
    // One selected index writes one file URL to the pasteboard.
    EXPECT_EQ(browser->imageBrowserWriteItemsAtIndexes(*browser->imageBrowserView(), pf::IndexSet(0), *pasteboard), 1);
    EXPECT_EQ(pasteboard->readURLs(), QList<QUrl>{first->url()});
}

TEST_F(MediaBrowserTest, CommandsFollowTheSelection)
{
    auto browser = makeBrowser();
    browser->setFolder(root("Photos"));
    QString title;
    // With nothing selected, the reveal command is disabled.
    EXPECT_FALSE(browser->validateUserInterfaceItem("revealInFinderAction:"));
    browser->selectItem(browser->images()[1]); // Tabby.png
    // The menu title is filled in through the second argument and depends on the kind of file
    // selected.
    EXPECT_TRUE(browser->validateUserInterfaceItem("createDocumentWithImageAction:", &title));
    EXPECT_EQ(title, "New Document With Image");
    EXPECT_FALSE(browser->validateUserInterfaceItem("viewSourceAction:")) << "no source for a raster image";
    // No source URL is offered while a raster image is selected.
    EXPECT_TRUE(browser->urlForViewSourceController(*std::make_shared<RVViewSourceController>()).isEmpty());
    browser->selectItem(browser->images()[2]); // vector.svg
    EXPECT_TRUE(browser->validateUserInterfaceItem("viewSourceAction:"));
    browser->validateUserInterfaceItem("createDocumentWithImageAction:", &title);
    EXPECT_EQ(title, "New Document With SVG File");

    QStringList seen;
    answerAlerts(&seen, "OK");
    // Double-clicking does not open the picture; it shows an alert, titled with the name without
    // its extension, telling how to add the image.
    browser->imageBrowserCellWasDoubleClickedAtIndex(*browser->imageBrowserView(), 0);
    EXPECT_EQ(seen, QStringList{"a|To add this image to your document, drag the image into the active layer"});
}

TEST_F(MediaBrowserTest, ProgressCountsEachItemOnceAndNeverBelowZero)
{
    auto browser = makeBrowser();
    // The addresses of a and b serve as fetch tokens: completing an unknown token leaves the count
    // at 0, and starting the same token twice counts it once.
    int a = 0, b = 0;
    browser->fetchCompleted(&a);
    EXPECT_EQ(browser->pendingFetches(), 0);
    browser->fetchStarted(&a);
    browser->fetchStarted(&a);
    browser->fetchStarted(&b);
    EXPECT_EQ(browser->pendingFetches(), 2);
    EXPECT_TRUE(browser->isProgressShown());
    browser->fetchCompleted(&a);
    browser->fetchCompleted(&a);
    EXPECT_EQ(browser->pendingFetches(), 1);
    browser->fetchCompleted(&b);
    EXPECT_EQ(browser->pendingFetches(), 0);
    // The progress indicator goes away after the count reaches zero, not necessarily at once.
    EXPECT_TRUE(waitUntil([&] { return !browser->isProgressShown(); }));
}

// When the last fetch completes the grid goes back to its start, or to the selected item.
TEST_F(MediaBrowserTest, TheLastFetchScrollsToTheStartOrTheSelection)
{
    // Zero-padded names, 000 to 059, make the listing order follow the numbers.
    for (int i = 0; i < 60; ++i)
        writeImage(dir.filePath(QStringLiteral("Many/%1.png").arg(i, 3, 10, QLatin1Char('0'))));
    auto browser = makeBrowser();
    browser->showWindow({});
    browser->setFolder(root("Many"));
    RVImageBrowserView* grid = browser->imageBrowserView();
    grid->setZoomValue(1.0);
    QCoreApplication::processEvents();
    int a = 0;
    grid->scrollIndexToVisible(59);
    ASSERT_FALSE(browser->itemVisibleInView(*browser->images().first()));
    // With nothing selected, the last fetch completing scrolls the grid back to its first item.
    browser->fetchStarted(&a);
    browser->fetchCompleted(&a);
    EXPECT_TRUE(browser->itemVisibleInView(*browser->images().first()));

    browser->selectItem(browser->images()[40]);
    grid->scrollIndexToVisible(0);
    browser->fetchStarted(&a);
    browser->fetchCompleted(&a);
    // With item 40 selected, the grid scrolls to the selection instead of to the start.
    EXPECT_TRUE(browser->itemVisibleInView(*browser->images()[40]));
}

TEST_F(MediaBrowserTest, ThumbnailsAreMadeOnlyForVisibleItems)
{
    for (int i = 0; i < 60; ++i)
        writeImage(dir.filePath(QStringLiteral("Many/%1.png").arg(i, 3, 10, QLatin1Char('0'))));
    auto browser = makeBrowser();
    browser->showWindow({});
    browser->setFolder(root("Many"));
    RVImageBrowserView* grid = browser->imageBrowserView();
    grid->setZoomValue(1.0);
    QCoreApplication::processEvents();
    // A synchronous repaint asks for thumbnails of the visible cells only, so more than none and
    // fewer than all 60 are made.
    grid->viewport()->repaint();
    const int made = grid->thumbnailsMade();
    EXPECT_GT(made, 0);
    EXPECT_LT(made, 60);
    EXPECT_FALSE(browser->itemVisibleInView(*browser->images().last()));
    EXPECT_TRUE(browser->itemVisibleInView(*browser->images().first()));
    grid->viewport()->repaint();
    // A thumbnail already on its way is not requested again on repaint.
    EXPECT_EQ(grid->thumbnailsMade(), made) << "a thumbnail on its way is not asked for again";
    ASSERT_TRUE(waitUntil([&] { return !grid->isLoadingThumbnails(); }));
    grid->viewport()->repaint();
    EXPECT_EQ(grid->thumbnailsMade(), made) << "each thumbnail is made once";
    browser->window()->close();
}

// A FIFO named like a picture, in a folder the browser shows, is painted as an empty cell: the
// grid asks a worker for its thumbnail, which refuses it without waiting.
TEST_F(MediaBrowserTest, AFifoAmongThePicturesNeverStallsThePainting)
{
    QDir().mkpath(dir.filePath("Pipes"));
    writeImage(dir.filePath("Pipes/a.png"));
    // A FIFO named like a PNG, so the browser lists it among the pictures.
    FifoGuard fifo(dir.filePath("Pipes/b.png"));
    ASSERT_TRUE(fifo.isMade());
    auto browser = makeBrowser();
    browser->showWindow({});
    browser->setFolder(root("Pipes"));
    RVImageBrowserView* grid = browser->imageBrowserView();
    QCoreApplication::processEvents();
    grid->viewport()->repaint();
    ASSERT_TRUE(waitUntil([&] { return grid->thumbnailsMade() > 0 && !grid->isLoadingThumbnails(); }));
    // Subtitle reads go through the loader queue too; draining it covers them before the FIFO
    // check.
    for (const auto& item : browser->images())
        item->imageSubtitle();
    RVAsynchronousImageLoader::imageLoaderQueue().waitForDone();
    QCoreApplication::processEvents();
    grid->viewport()->repaint();
    // A false result means no reader was ever left blocked on the FIFO.
    EXPECT_FALSE(fifo.releasedAReader()) << "a reader waited on the FIFO";
    browser->window()->close();
}

TEST_F(MediaBrowserTest, AChangeInTheShownTreeReloadsTheGrid)
{
    // The default watcher is shared by the process; its latency is shortened here and restored at
    // the end of the test.
    RVFolderWatcher::defaultWatcher().setLatency(0.1);
    auto browser = makeBrowser();
    browser->setFolder(root("Photos"));
    // Loading the subfolders here brings Cats into the tree before the new file is written.
    browser->folder()->subFolders();
    writeImage(dir.filePath("Photos/Cats/new.png"));
    EXPECT_TRUE(waitUntil([&] { return names(browser->images()).contains("new.png"); }));
    RVFolderWatcher::defaultWatcher().setLatency(RVFolderWatcher::kDefaultLatency);
}

} // namespace

namespace {

TEST_F(MediaBrowserTest, ResetForgetsAddedFoldersAndTheSettingsAreStoredUnderTheirKeys)
{
    auto browser = makeBrowser();
    browser->addFolderRoot(QUrl::fromLocalFile(dir.filePath("Photos")));
    // The zoom is stored under its key as soon as the slider moves.
    browser->zoomSliderAction(0.75);
    EXPECT_FLOAT_EQ(defaults().floatForKey("kRVMediaBrowserZoomLevelPrefsKey"), 0.75f);
    // Quitting stores the names of the installed roots.
    browser->applicationWillQuit({});
    EXPECT_TRUE(defaults().stringArrayForKey("kRVMediaBrowserInstalledRootItems").contains("Photos"));

    // A reset forgets added folders: Pictures becomes the only root again, with one bookmark
    // stored.
    browser->resetToFactoryState({});
    ASSERT_EQ(browser->folderController()->rootItems().size(), 1);
    EXPECT_EQ(browser->folderController()->rootItems().first()->path(), QFileInfo(pictures).canonicalFilePath());
    EXPECT_EQ(defaults().dictionaryForKey("kRVMediaBrowserBookmarkedItems2").size(), 1);

    auto reopened = makeBrowser();
    // A new browser reads the stored zoom back.
    EXPECT_NEAR(reopened->imageBrowserView()->zoomValue(), 0.75, 0.01) << "the zoom comes back";
}

} // namespace

namespace {

TEST_F(MediaBrowserTest, ClosingTheWindowDropsPreviewsInFlight)
{
    // A drawing slow enough to preview that the preview is surely still being made when the
    // window closes.
    QString circles;
    // 20,000 circles make the preview slow enough to be still running when the window closes.
    for (int i = 0; i < 20000; ++i)
        circles += QStringLiteral("<circle cx='%1' cy='%2' r='3'/>").arg(i % 400).arg(i / 50);
    touch(dir.filePath("Photos/vector.svg"),
          ("<svg xmlns='http://www.w3.org/2000/svg' width='400' height='400'>" + circles + "</svg>").toUtf8());
    auto browser = makeBrowser();
    browser->showWindow({});
    browser->setFolder(root("Photos"));
    Ref<RVImagePath> svg;
    for (const auto& item : browser->images())
        if (item->isSVG())
            svg = item;
    ASSERT_TRUE(svg);
    svg->image();
    ASSERT_TRUE(svg->isRequestInProgress());
    // The count reaches 1 once the worker has started the preview.
    ASSERT_TRUE(waitUntil([&] { return browser->pendingFetches() == 1; })) << "the preview started";
    // Closing cancels the preview: the count drops to 0 and the item is no longer in progress, so
    // it can ask again when shown.
    browser->window()->close();
    EXPECT_EQ(browser->pendingFetches(), 0);
    EXPECT_FALSE(svg->isRequestInProgress()) << "the item may ask again when shown";
    // Any late completion of the cancelled preview arrives here, and the count stays at 0.
    QCoreApplication::processEvents();
    EXPECT_EQ(browser->pendingFetches(), 0) << "a cancelled preview never completes below zero";
}

} // namespace

#include "browsers/RVPreviewPanel.h"

#include <QKeyEvent>

namespace {

TEST_F(MediaBrowserTest, TheSpaceBarShowsAndHidesTheQuickLookAtTheSelection)
{
    auto browser = makeBrowser();
    browser->setFolder(root("Photos"));
    browser->selectItem(browser->images()[1]);
    // The space key sent to the grid opens the shared preview panel at the selected item; sent
    // again, it hides it.
    QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, " ");
    QCoreApplication::sendEvent(browser->imageBrowserView(), &space);
    ASSERT_TRUE(RVPreviewPanel::sharedPreviewPanel()->isVisible());
    EXPECT_EQ(RVPreviewPanel::sharedPreviewPanel()->previewItemURL(), browser->images()[1]->url());
    QCoreApplication::sendEvent(browser->imageBrowserView(), &space);
    EXPECT_FALSE(RVPreviewPanel::sharedPreviewPanel()->isVisible());
}

} // namespace
