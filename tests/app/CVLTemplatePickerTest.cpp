/*
 * Tests the template picker and its items against the built-in stationery folder and against
 * packages made in a temporary folder. It covers how items are listed, sorted, filtered and cached
 * by URL, how page size, units and map scale are read from package entries, and how thumbnails are
 * made in the background with a placeholder sheet shaped like the page. It also covers packages
 * whose entries are FIFOs, links to devices or damaged archives, the import of templates into the
 * user's templates folder, and opening a template as an untitled document. The fixture clears the
 * item cache and the saved folder bookmark before and after each test; afterwards it also releases
 * the shared picker and deletes the user templates folder.
 */
#include "DocumentTestSupport.h"

#include "app/CVLTemplateItem.h"
#include "app/CVLTemplatePickerController.h"
#include "app/PWXMapScale.h"
#include "app/VNQLStationery.h"
#include "app/VNQLTemplateDocumentOpener.h"
#include "frameworks/measurement/RVUnitLength.h"
#include "frameworks/penwork/layers/PWDrawing.h"
#include "platform/foundation/Bookmark.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/PrintInfo.h"

#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>

namespace {

using namespace quillory::test;
using pf::Ref;

// The stationery subfolder inside the document templates folder, where the built-in templates
// live.
QString stationery()
{
    return QDir(RVCartavelDocument::documentTemplatesURL().toLocalFile())
        .filePath(CVLTemplatePickerController::kStationeryFolder);
}

// Builds the path of "<name>.qlry" in the stationery folder. The URL is returned whether or not
// such a package exists.
QUrl stationeryTemplate(const QString& name)
{
    return QUrl::fromLocalFile(QDir(stationery()).filePath(name + QStringLiteral(".qlry")));
}

// Creates any missing parent folders, so a whole package can be made by writing a single entry. A
// failed open only ends this helper, not the test.
void writeFile(const QString& path, const QByteArray& data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(data);
}

// Item names in list order, so sort results compare as plain string lists.
QStringList names(const QList<Ref<CVLTemplateItem>>& items)
{
    QStringList out;
    for (const auto& item : items)
        out.append(item->name());
    return out;
}

// Records each URL the picker asks to open, in order, so tests can tell whether zero, one or more
// templates were opened.
class RecordingPickerDelegate : public CVLTemplatePickerDelegate {
public:
    void openSelectedTemplateURL(const QUrl& url) override { opened.append(url); }
    QList<QUrl> opened;
};

class TemplatePickerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        documentController();
        // Items are cached per URL across tests, so the cache is emptied to keep an earlier test's
        // items out of this one.
        CVLTemplateItem::invalidateCache();
        // Without a saved folder bookmark, the picker opens on its default folder.
        pf::UserDefaults::standard().removeObjectForKey(CVLTemplatePickerController::kSelectedFolderBookmarkDefault);
    }
    void TearDown() override
    {
        CVLTemplatePickerController::releaseTemplatePicker();
        CVLTemplateItem::invalidateCache();
        QDir(RVCartavelDocument::userTemplatesURL().toLocalFile()).removeRecursively();
        pf::UserDefaults::standard().removeObjectForKey(CVLTemplatePickerController::kSelectedFolderBookmarkDefault);
    }
    // A scratch folder that is removed with its contents when the fixture is destroyed.
    QTemporaryDir temp;
};

TEST_F(TemplatePickerTest, BuiltInStationeryIsListedWithSizesAndTheMapSheetsScale)
{
    const QList<QUrl> urls = RVCartavelDocument::availableTemplateURLs();
    const QList<Ref<CVLTemplateItem>> items = CVLTemplateItem::templateItemsWithURLs(urls);
    // Names sort character by character, so "A4 Landscape" comes before "A4 Portrait".
    EXPECT_EQ(names(items), (QStringList{"A4 Landscape", "A4 Portrait", "Map Sheet 1-25000", "US Letter"}));
    const struct {
        QString name;
        QString info;
    } sizes[] = {
        {"A4 Portrait", "21.0 x 29.7 cm"},
        {"A4 Landscape", "29.7 x 21.0 cm"},
        {"US Letter", "8.5 x 11.0 in"},
        {"Map Sheet 1-25000", "42.0 x 29.7 cm"},
    };
    // The info text gives width by height in each template's own units, one decimal place each.
    for (const auto& size : sizes) {
        Ref<CVLTemplateItem> item = CVLTemplateItem::cachedObjectForURL(stationeryTemplate(size.name));
        ASSERT_TRUE(item) << qPrintable(size.name);
        EXPECT_EQ(item->dimensionsAndScaleInfo(), size.info);
    }
    Ref<PWXMapScale> scale = CVLTemplateItem::cachedObjectForURL(stationeryTemplate("Map Sheet 1-25000"))->scale();
    ASSERT_TRUE(scale);
    EXPECT_DOUBLE_EQ(scale->scale(), 25000.0);
    EXPECT_TRUE(RVCartavelDocument::hasTemplatesAvailable());
}

// The sheet a template without a thumbnail shows has its page's proportions.
TEST_F(TemplatePickerTest, APlaceholderHasThePagesOrientation)
{
    // Finds the bounding box of every pixel with any opacity. For a transparent 100 by 100 image
    // with a sheet drawn over columns 20 to 79 and rows 10 to 89, the result is 60 wide and 80
    // high.
    auto sheetOf = [](const QImage& image) {
        QRect sheet;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qAlpha(image.pixel(x, y)) > 0)
                    sheet |= QRect(x, y, 1, 1);
        return sheet;
    };
    auto landscape = std::make_shared<CVLTemplateItem>(stationeryTemplate("A4 Landscape"));
    ASSERT_TRUE(landscape);
    // A4 landscape in points at 72 per inch: 297 mm is 841.9 pt and 210 mm is 595.3 pt.
    EXPECT_NEAR(landscape->pageSize().width(), 841.9, 0.5);
    EXPECT_NEAR(landscape->pageSize().height(), 595.3, 0.5);
    const QRect wide = sheetOf(CVLTemplatePickerController::placeholderImage(landscape->pageSize()));
    // 841.9 / 595.3 is about 1.414. The 0.03 tolerance allows for the sheet being rounded to whole
    // pixels.
    EXPECT_NEAR(double(wide.width()) / wide.height(), 841.9 / 595.3, 0.03);
    const QRect tall = sheetOf(
        CVLTemplatePickerController::placeholderImage(CVLTemplateItem(stationeryTemplate("A4 Portrait")).pageSize()));
    EXPECT_NEAR(double(tall.height()) / tall.width(), 841.9 / 595.3, 0.03);
    // Without a size: a portrait sheet.
    const QString bare = QDir(temp.path()).filePath("Bare.qlry");
    // An empty folder named like a package has no entry to take a page size from.
    QDir().mkpath(bare);
    EXPECT_TRUE(CVLTemplateItem(QUrl::fromLocalFile(bare)).pageSize().isEmpty());
    // An empty size gives a sheet taller than it is wide.
    const QRect unknown = sheetOf(CVLTemplatePickerController::placeholderImage({}));
    EXPECT_GT(unknown.height(), unknown.width());
}

// A template whose thumbnail or information is a FIFO, or leads to /dev/zero, shows the
// placeholder: nothing waits on it (Quit would wait on the worker for ever) or reads it whole.
TEST_F(TemplatePickerTest, ATemplateOfFifosAndDevicesShowsThePlaceholder)
{
    const QString package = QDir(temp.path()).filePath("Hostile.qlry");
    QDir().mkpath(QDir(package).filePath(RVCartavelDocument::kQuickLookEntry));
    // The thumbnail entry is made a FIFO, so a plain open and read of it would wait for a writer
    // that never comes.
    FifoGuard thumbnail(QDir(package).filePath(RVCartavelDocument::kQuickLookEntry + QLatin1Char('/')
                                               + RVCartavelDocument::kThumbnailEntry));
    ASSERT_TRUE(thumbnail.isMade());
    // Reading the information entry through this link would never reach an end of file.
    ASSERT_TRUE(QFile::link("/dev/zero", QDir(package).filePath(RVCartavelDocument::kInfoEntry)));
    // A null image shows that thumbnail generation gave up on the FIFO rather than blocking.
    EXPECT_TRUE(CVLTemplateItem::generateImage(package).isNull());
    EXPECT_TRUE(CVLTemplateItem(QUrl::fromLocalFile(package)).pageSize().isEmpty());
    // The guard's check must find no reader of the pipe left for it to release.
    EXPECT_FALSE(thumbnail.releasedAReader());
}

TEST_F(TemplatePickerTest, StationeryWrittenByTheProgramMatchesWhatShips)
{
    // The shipped files are the generator's output: the same sheets, readable the same way.
    ASSERT_TRUE(VNQLStationery::writeStationery(temp.path()));
    const QList<QUrl> made = RVCartavelDocument::availableTemplatesAtURL(QUrl::fromLocalFile(temp.path()), false);
    // The generator writes one package per sheet it defines.
    ASSERT_EQ(made.size(), VNQLStationery::sheets().size());
    for (const QUrl& url : made) {
        CVLTemplateItem fresh(url);
        // Each generated package is compared with the shipped one of the same name.
        CVLTemplateItem shipped(stationeryTemplate(fresh.name()));
        EXPECT_EQ(fresh.dimensionsAndScaleInfo(), shipped.dimensionsAndScaleInfo()) << qPrintable(fresh.name());
    }
}

TEST_F(TemplatePickerTest, ItemsAreCachedSortedPlainlyAndFilteredWithoutRegardToCase)
{
    QList<QUrl> urls;
    for (const char* name : {"b plan", "Harbour", "A map", "Old harbour"})
        urls.append(QUrl::fromLocalFile(QDir(temp.path()).filePath(QString::fromLatin1(name) + ".qlry")));
    const QList<Ref<CVLTemplateItem>> all = CVLTemplateItem::templateItemsWithURLs(urls);
    // Plain character order puts upper case before lower case: 'O' is 79 and 'b' is 98, so "Old
    // harbour" sorts before "b plan".
    EXPECT_EQ(names(all), (QStringList{"A map", "Harbour", "Old harbour", "b plan"}));
    // A second call with the same URLs returns the very same cached object, not an equal copy.
    EXPECT_EQ(CVLTemplateItem::templateItemsWithURLs(urls).first(), all.first()) << "one item per path";

    // The filter matches a substring whatever its case, so "HARBOUR" finds both "Harbour" and "Old
    // harbour".
    EXPECT_EQ(names(CVLTemplateItem::templateItemsWithURLs(urls, {}, "HARBOUR")),
              (QStringList{"Harbour", "Old harbour"}));
    // A null filter string means no filtering.
    EXPECT_EQ(CVLTemplateItem::templateItemsWithURLs(urls, {}, QString()).size(), 4);

    // A previous item of the same URL is kept in place of the cached one.
    auto previous = std::make_shared<CVLTemplateItem>(urls[1]);
    // The item for urls[1] passed in as a previous item is the one returned, not the cached item
    // for that URL.
    const QList<Ref<CVLTemplateItem>> replaced = CVLTemplateItem::templateItemsWithURLs(urls, {previous}, "harbour");
    ASSERT_EQ(replaced.size(), 2);
    EXPECT_EQ(replaced.first(), previous);
}

TEST_F(TemplatePickerTest, PackagesWithoutInformationOrWithADamagedAuxiliaryEntryShowNothing)
{
    const QString bare = QDir(temp.path()).filePath("Bare.qlry");
    QDir().mkpath(bare);
    // With no information entry there is nothing to show, so the text is empty rather than a
    // made-up size.
    EXPECT_TRUE(CVLTemplateItem(QUrl::fromLocalFile(bare)).dimensionsAndScaleInfo().isEmpty());

    // A real auxiliary entry cut short, and one that is no archive at all.
    QFile real(
        QDir(stationeryTemplate("Map Sheet 1-25000").toLocalFile()).filePath(RVCartavelDocument::kAuxiliaryEntry));
    ASSERT_TRUE(real.open(QIODevice::ReadOnly));
    // Half of a real archive and some text that is no archive at all give two different kinds of
    // damage.
    const QByteArray archive = real.readAll();
    for (const QByteArray& damaged : {archive.left(archive.size() / 2), QByteArray("not an archive")}) {
        // Both rounds use the same path. The WriteOnly open in writeFile truncates the file, so
        // the second round's content replaces the first.
        const QString package = QDir(temp.path()).filePath("Damaged.qlry");
        writeFile(QDir(package).filePath(RVCartavelDocument::kAuxiliaryEntry), damaged);
        // A damaged auxiliary entry gives no scale rather than a wrong one.
        EXPECT_FALSE(CVLTemplateItem(QUrl::fromLocalFile(package)).scale());
    }
}

TEST_F(TemplatePickerTest, ThumbnailsArriveInTheBackgroundAndAFailureIsNotRetried)
{
    // The first image() call returns null at once and starts the background fetch.
    auto good = std::make_shared<CVLTemplateItem>(stationeryTemplate("A4 Portrait"));
    EXPECT_TRUE(good->image().isNull()) << "made in the background";
    EXPECT_TRUE(good->isFetchingImage());
    ASSERT_TRUE(waitUntil([&] { return !good->isFetchingImage(); }));
    EXPECT_FALSE(good->image().isNull());
    EXPECT_FALSE(good->imageFailed());

    const QString package = QDir(temp.path()).filePath("No Thumbnail.qlry");
    writeFile(QDir(package).filePath("QuickLook/Thumbnail.jpg"), QByteArray("not a picture"));
    auto bad = std::make_shared<CVLTemplateItem>(QUrl::fromLocalFile(package));
    // Asking for the image starts the fetch, which fails because the thumbnail entry is not a
    // picture.
    bad->image();
    ASSERT_TRUE(waitUntil([&] { return !bad->isFetchingImage(); }));
    EXPECT_TRUE(bad->imageFailed());
    EXPECT_TRUE(bad->image().isNull());
    // After a failure, image() gives null without starting another fetch.
    EXPECT_FALSE(bad->isFetchingImage()) << "a failed thumbnail is not made again";
}

TEST_F(TemplatePickerTest, AThumbnailInTheMakingKeepsItsItemAlive)
{
    auto item = std::make_shared<CVLTemplateItem>(stationeryTemplate("US Letter"));
    // A weak pointer shows when the item is freed without keeping it alive.
    std::weak_ptr<CVLTemplateItem> watched = item;
    item->image();
    item.reset();
    // With the test's own reference and the cache both gone, only the pending thumbnail work can
    // still be holding the item.
    CVLTemplateItem::invalidateCache();
    EXPECT_FALSE(watched.expired());
    EXPECT_TRUE(waitUntil([&] { return watched.expired(); })) << "let go once the thumbnail arrived";
}

TEST_F(TemplatePickerTest, PickerOpensOnStationeryWithoutAUsableBookmarkAndFilters)
{
    // A bookmark is saved to a folder that is then deleted, so the saved bookmark cannot be used.
    const QString gone = QDir(temp.path()).filePath("Gone");
    QDir().mkpath(gone);
    pf::UserDefaults::standard().setObject(pf::Bookmark::create(gone, 0),
                                           CVLTemplatePickerController::kSelectedFolderBookmarkDefault);
    QDir(gone).removeRecursively();

    Ref<CVLTemplatePickerController> picker = CVLTemplatePickerController::templatePicker();
    // Without a usable bookmark the picker falls back to the stationery folder.
    EXPECT_EQ(QDir::cleanPath(picker->templatesRootURL().toLocalFile()), QDir::cleanPath(stationery()));
    // Four built-in templates fill the grid.
    EXPECT_EQ(picker->grid()->count(), 4);
    EXPECT_TRUE(picker->cancelButton()->isHidden());
    ASSERT_TRUE(picker->folderBrowser()->selectedItem());
    EXPECT_EQ(picker->folderBrowser()->selectedItem()->name(), CVLTemplatePickerController::kStationeryFolder);

    // The lower-case "a4" matches both A4 templates.
    picker->searchField()->setText("a4");
    EXPECT_EQ(names(picker->templates()), (QStringList{"A4 Landscape", "A4 Portrait"}));
    picker->searchField()->clear();
    EXPECT_EQ(picker->templates().size(), 4);
}

TEST_F(TemplatePickerTest, OkOpensExactlyOneSelectedTemplate)
{
    Ref<CVLTemplatePickerController> picker = CVLTemplatePickerController::templatePicker();
    RecordingPickerDelegate delegate;
    picker->setDelegate(&delegate);
    QListWidget* grid = picker->grid();
    ASSERT_GE(grid->count(), 2);
    // OK stays disabled until something is selected.
    EXPECT_FALSE(picker->okButton()->isEnabled());

    grid->item(0)->setSelected(true);
    grid->item(1)->setSelected(true);
    EXPECT_TRUE(picker->okButton()->isEnabled());
    // With two items selected there is no single selected template, so the URL is empty even
    // though OK is enabled.
    EXPECT_TRUE(picker->selectedTemplateURL().isEmpty());
    picker->okButtonAction({});
    EXPECT_TRUE(delegate.opened.isEmpty()) << "two selected: nothing opens";
    EXPECT_FALSE(picker->canRevealSelection());

    grid->clearSelection();
    grid->item(1)->setSelected(true);
    picker->okButtonAction({});
    ASSERT_EQ(delegate.opened.size(), 1);
    // Grid rows are in the same order as templates(), so row 1 is the second template.
    EXPECT_EQ(delegate.opened.first(), picker->templates().at(1)->url());
    EXPECT_FALSE(picker->canRevealSelection()) << "built-in templates are not revealed";
}

TEST_F(TemplatePickerTest, ImportCopiesTemplatesIntoAFolderNamedAfterTheirsAndReportsWhatItSkipped)
{
    const QString work = QDir(temp.path()).filePath("Work");
    QDir().mkpath(work);
    // Two templates are copied under new names, beside a file that is not a template.
    ASSERT_TRUE(pf::FileManager::defaultManager().copyItem(stationeryTemplate("A4 Portrait").toLocalFile(),
                                                           QDir(work).filePath("Plan.qlry")));
    ASSERT_TRUE(pf::FileManager::defaultManager().copyItem(stationeryTemplate("US Letter").toLocalFile(),
                                                           QDir(work).filePath("Letter.qlry")));
    writeFile(QDir(work).filePath("notes.txt"), "text");
    // Already there, so its copy fails; the others still arrive.
    const QString destination = QDir(RVCartavelDocument::userTemplatesURL().toLocalFile()).filePath("Work");
    // A file already at the target path makes the Plan copy fail.
    writeFile(QDir(destination).filePath("Plan.qlry"), "in the way");

    QStringList failures;
    const QUrl made = CVLTemplatePickerController::importTemplateFiles(
        {QUrl::fromLocalFile(QDir(work).filePath("Plan.qlry")), QUrl::fromLocalFile(QDir(work).filePath("notes.txt")),
         QUrl::fromLocalFile(QDir(work).filePath("Letter.qlry"))},
        &failures);
    ASSERT_EQ(QDir::cleanPath(made.toLocalFile()), QDir::cleanPath(destination));
    // Two failures are reported: notes.txt is skipped because it is not a template, and the copy
    // of Plan.qlry is blocked.
    EXPECT_EQ(failures.size(), 2) << qPrintable(failures.join('\n'));
    // The Letter package arrives whole, including its content entry.
    EXPECT_TRUE(QFileInfo(QDir(destination).filePath("Letter.qlry/VN_Content.drawing")).isFile());
    EXPECT_FALSE(QFileInfo::exists(QDir(destination).filePath("notes.txt")));

    Ref<CVLTemplatePickerController> picker = CVLTemplatePickerController::templatePicker();
    // Showing the imported folder selects its node in the folder browser, under the user templates
    // folder.
    picker->showImportedFolder(made);
    Ref<RVFolderInfo> node = picker->folderBrowser()->selectedItem();
    ASSERT_TRUE(node);
    EXPECT_EQ(node->name(), "Work");
    ASSERT_TRUE(node->parent());
    EXPECT_EQ(node->parent()->path(), QDir::cleanPath(RVCartavelDocument::userTemplatesURL().toLocalFile()));
    // The folder still lists Plan, because the blocking file is named like a package.
    EXPECT_EQ(names(picker->templates()), (QStringList{"Letter", "Plan"}));
    QFile inTheWay(QDir(destination).filePath("Plan.qlry"));
    ASSERT_TRUE(inTheWay.open(QIODevice::ReadOnly));
    EXPECT_EQ(inTheWay.readAll(), "in the way") << "a failed copy overwrites nothing";

    ASSERT_GT(picker->grid()->count(), 0);
    picker->grid()->item(0)->setSelected(true);
    // A template in the user's folder can be revealed, unlike the built-in ones.
    EXPECT_TRUE(picker->canRevealSelection()) << "a user template";
}

TEST_F(TemplatePickerTest, ATemplateOpensAsAnUntitledCopyWithItsPaper)
{
    const QUrl url = stationeryTemplate("A4 Landscape");
    Ref<RVCartavelDocument> opened;
    bool done = false;
    VNQLTemplateDocumentOpener::openTemplateAsUntitledDocument(
        url, false, [&](const Ref<RVCartavelDocument>& document, const pf::Error&) {
            opened = document;
            done = true;
        });
    // Opening finishes asynchronously through the callback, so the test waits for it with a
    // generous time limit.
    ASSERT_TRUE(waitUntil([&] { return done; }, 20000));
    ASSERT_TRUE(opened);
    // An empty file URL leaves no file to save into, so the template cannot be written over.
    EXPECT_TRUE(opened->fileURL().isEmpty()) << "saving must never write over the template";
    // The layers panel names the drawing as the window does, not after the template.
    EXPECT_EQ(opened->drawing()->layerName(), opened->displayName());
    EXPECT_TRUE(opened->displayName().startsWith(QStringLiteral("Untitled"))) << qPrintable(opened->displayName());
    // A4 Landscape gives a drawing wider than it is tall.
    EXPECT_GT(opened->drawing()->drawingSize().width(), opened->drawing()->drawingSize().height());
    // No document is registered under the template's URL.
    EXPECT_FALSE(documentController().documentForURL(url));
    closeDocument(opened);

    // Each template keeps its own page and units, and prints on its paper.
    const struct {
        const char* name;
        QSizeF size;
        Ref<RVUnitLength> units;
        const char* paper;
        pf::PrintingOrientation orientation;
    } templates[] = {
        {"US Letter", QSizeF(612, 792), RVUnitLength::inches(), "Letter", pf::PrintingOrientation::Portrait},
        {"Map Sheet 1-25000", QSizeF(1190.5511811023623, 841.8897637795277), RVUnitLength::centimeters(), "A3",
         pf::PrintingOrientation::Landscape},
    };
    for (const auto& expected : templates) {
        // The flag and the document are reset, so each wait sees only this round's callback.
        done = false;
        opened = nullptr;
        VNQLTemplateDocumentOpener::openTemplateAsUntitledDocument(
            stationeryTemplate(QString::fromLatin1(expected.name)), false,
            [&](const Ref<RVCartavelDocument>& document, const pf::Error&) {
                opened = document;
                done = true;
            });
        ASSERT_TRUE(waitUntil([&] { return done; }, 20000));
        ASSERT_TRUE(opened) << expected.name;
        // The page size must match to 1e-6 points, so the template's size is taken over exactly.
        EXPECT_NEAR(opened->drawing()->drawingSize().width(), expected.size.width(), 1e-6) << expected.name;
        EXPECT_NEAR(opened->drawing()->drawingSize().height(), expected.size.height(), 1e-6) << expected.name;
        EXPECT_TRUE(opened->drawing()->units()->isEqualToUnit(expected.units)) << expected.name;
        EXPECT_EQ(opened->printInfo()->paperName(), QString::fromLatin1(expected.paper)) << expected.name;
        EXPECT_EQ(opened->printInfo()->orientation(), expected.orientation) << expected.name;
        closeDocument(opened);
    }

    done = false;
    pf::Error failure;
    // A missing package still calls back, with a null document and an error that is not null.
    VNQLTemplateDocumentOpener::openTemplateAsUntitledDocument(
        QUrl::fromLocalFile(QDir(temp.path()).filePath("Missing.qlry")), false,
        [&](const Ref<RVCartavelDocument>& document, const pf::Error& error) {
            EXPECT_FALSE(document);
            failure = error;
            done = true;
        });
    ASSERT_TRUE(waitUntil([&] { return done; }, 20000));
    EXPECT_FALSE(failure.isNull());
}

} // namespace
