/*
 * Tests the export sheet controller against a small drawing and against real documents. The
 * fixture builds a 100 by 50 drawing whose object layer, named Ink, holds one selected shape named
 * Box. It adds a hidden slices layer with one slice titled Corner and points an export operation
 * at a temporary folder. The controller gets that operation and loads its window, so the controls
 * hold the operation's values. The controller edits its own copy, read back through edited():
 * ending with code 1 asks the delegate and exports, while code 0 or cancelling exports nothing.
 * CountingDelegate counts the requests and notices and can refuse.
 */
#include "DocumentTestSupport.h"

#include "app/VNQLExportController.h"
#include "app/VNQLExportControllerDelegate.h"
#include "app/VNQLExportOperation.h"
#include "app/VNQLExportOperationController.h"
#include "drawing/PWDrawing+SlicesLayer.h"
#include "drawing/PWXSlice.h"
#include "drawing/VNQLSlicesLayer.h"
#include "frameworks/penwork/drawables/PWDrawableShape.h"
#include "frameworks/penwork/layers/PWGridLayer.h"
#include "frameworks/penwork/layers/PWObjectDrawingLayer.h"
#include "frameworks/penwork/support/RVUndoManager.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/PresentationHook.h"
#include "platform/ui/Sheet.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QImage>
#include <QLineEdit>
#include <QMessageBox>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTableWidget>

namespace {

using namespace quillory::test;
using pf::Ref;

class CountingDelegate : public VNQLExportControllerDelegate {
public:
    // Counts each request to export and answers with consent, which the refusal test sets to
    // false.
    bool exportControllerWillExportWithOperation(VNQLExportController&, const Ref<VNQLExportOperation>&) override
    {
        ++asked;
        return consent;
    }
    // Counts finished exports; tests expect it to stay at zero whenever nothing was written.
    void exportControllerDidExportWithOperation(VNQLExportController&, const Ref<VNQLExportOperation>&) override
    {
        ++told;
    }
    bool consent = true;
    int asked = 0;
    int told = 0;
};

class ExportControllerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        drawing = PWDrawing::defaultDrawing();
        drawing->setDrawingSize(QSizeF(100, 50));
        layer = std::dynamic_pointer_cast<PWObjectDrawingLayer>(
            drawing->firstLayerOfClass(PWObjectDrawingLayer::staticClass(), true));
        ASSERT_TRUE(layer);
        layer->setLayerName(QStringLiteral("Ink"));
        auto shape = PWDrawableShape::drawableShapeWithRect(QRectF(10, 10, 30, 20));
        shape->setName(QStringLiteral("Box"));
        layer->addObject(shape);
        drawing->setActiveLayer(layer);
        layer->addObjectToSelection(shape);
        auto slices = std::make_shared<VNQLSlicesLayer>();
        drawing->addLayer(slices);
        // Hidden on purpose: a later check shows that choosing slices as the source does not make
        // this layer visible.
        slices->setVisible(false);
        Ref<PWXSlice> slice = slices->addNewSlice();
        slice->setBounds(QRectF(0, 0, 40, 25));
        slice->setTitle(QStringLiteral("Corner"));

        operation = std::make_shared<VNQLExportOperation>();
        operation->setDrawing(drawing);
        operation->setFolderURL(QUrl::fromLocalFile(folder.path()));
        // Turned off so the exports in these tests do not try to show the written files.
        operation->setShowInFinder(false);
        controller->setDelegate(&delegate);
        controller->setExportOperation(operation);
        controller->window(); // loads the controls and pushes the values into them
    }
    Ref<VNQLExportOperation> edited() const { return controller->exportOperation(); }
    QStringList files() const { return QDir(folder.path()).entryList(QDir::Files); }

    QTemporaryDir folder;
    Ref<PWDrawing> drawing;
    Ref<PWObjectDrawingLayer> layer;
    Ref<VNQLExportOperation> operation;
    // Created for each test from the factory, so every test starts with a fresh sheet.
    Ref<VNQLExportController> controller = VNQLExportController::exportController();
    CountingDelegate delegate;
};

TEST_F(ExportControllerTest, TheSheetEditsACopy)
{
    // The controller holds a different object from the one it was given. The source change below
    // lands only in that copy, and ending with code 0 leaves the original at the drawing source,
    // asks nobody and writes nothing.
    EXPECT_NE(edited(), operation);
    controller->formatAction(); // current item is PNG
    controller->exportSourceTypeAction(VNQLExportOperation::kLayersSource);
    controller->sheetDidEnd(0);
    EXPECT_EQ(operation->sourceType(), VNQLExportOperation::kDrawingSource);
    EXPECT_EQ(edited()->sourceType(), VNQLExportOperation::kLayersSource);
    EXPECT_EQ(delegate.asked, 0);
    EXPECT_TRUE(files().isEmpty());
}

TEST_F(ExportControllerTest, TheFormatChoosesTheControls)
{
    struct Case {
        const char* label;
        quint64 format;
        bool dpi, quality, transparency;
    };
    // Every listed format enables resolution, scale and colour space except PDF. Only JPEG enables
    // quality, and only TIFF and PNG enable transparency.
    for (const Case& c : {Case{"TIFF", VNQLExportOperation::kTIFFFormat, true, false, true},
                          Case{"BMP", VNQLExportOperation::kBMPFormat, true, false, false},
                          Case{"GIF", VNQLExportOperation::kGIFFormat, true, false, false},
                          Case{"JPEG", VNQLExportOperation::kJPEGFormat, true, true, false},
                          Case{"PNG", VNQLExportOperation::kPNGFormat, true, false, true},
                          Case{"PDF", VNQLExportOperation::kPDFFormat, false, false, false}}) {
        SCOPED_TRACE(c.label);
        // The pop-up item is found by the format number stored as its data, and formatAction is
        // then called to carry the choice into the edited operation.
        controller->formatPopUp()->setCurrentIndex(controller->formatPopUp()->findData(QVariant::fromValue(c.format)));
        controller->formatAction();
        EXPECT_EQ(edited()->format(), c.format);
        EXPECT_EQ(controller->isBitmapFormat(), c.dpi);
        EXPECT_EQ(controller->dpiField()->isEnabled(), c.dpi);
        EXPECT_EQ(controller->scaleField()->isEnabled(), c.dpi);
        EXPECT_EQ(controller->colorspacePopUp()->isEnabled(), c.dpi);
        EXPECT_EQ(controller->qualityField()->isEnabled(), c.quality);
        EXPECT_EQ(controller->transparentCheckbox()->isEnabled(), c.transparency);
    }
}

TEST_F(ExportControllerTest, SourcesAndNamingChooseTheControls)
{
    struct Case {
        const char* label;
        int type;
        QString title;
        QStringList names;
        bool layersPopUp;
        bool namingEnabled;
    };
    // The second column's header follows the source: Layers for the whole drawing and for layers,
    // Slices for slices and Objects for the selection. Only the selection shows the layers pop-up,
    // and naming by name is disabled only for the whole drawing.
    for (const Case& c : {Case{"drawing", 0, QStringLiteral("Layers"), {}, false, false},
                          Case{"layers", 2, QStringLiteral("Layers"), {}, false, true},
                          Case{"slices", 3, QStringLiteral("Slices"), {QStringLiteral("Corner 1")}, false, true},
                          Case{"selection", 4, QStringLiteral("Objects"), {QStringLiteral("Box")}, true, true}}) {
        SCOPED_TRACE(c.label);
        controller->exportSourceTypeAction(c.type);
        EXPECT_TRUE(controller->sourceButtons()->button(c.type)->isChecked());
        EXPECT_EQ(controller->sourceButtons()->checkedId(), c.type);
        EXPECT_EQ(controller->sourcesTable()->horizontalHeaderItem(1)->text(), c.title);
        EXPECT_EQ(controller->layersPopUp()->isHidden(), !c.layersPopUp);
        EXPECT_EQ(controller->namingButtons()->button(VNQLExportOperation::kRootAndName)->isEnabled(), c.namingEnabled);
        QStringList names;
        for (int row = 0; row < controller->sourcesTable()->rowCount(); ++row)
            names.append(controller->sourcesTable()->item(row, 1)->text());
        // The slice is listed as Corner 1 although its title is Corner. The layers case checks
        // only that Ink is among the rows, because the drawing has other layers too.
        if (!c.names.isEmpty())
            EXPECT_EQ(names, c.names);
        if (c.type == 2)
            EXPECT_TRUE(names.contains(QStringLiteral("Ink")));
        // The slices' own format is offered for slices only; every other format always.
        const auto* formats = qobject_cast<QStandardItemModel*>(controller->formatPopUp()->model());
        ASSERT_TRUE(formats);
        for (int row = 0; row < formats->rowCount(); ++row) {
            // Items store their format under Qt::UserRole. The slice format is enabled only in the
            // slices case, type 3.
            const bool sliceFormat =
                formats->item(row)->data(Qt::UserRole).toULongLong() == VNQLExportOperation::kSliceFormat;
            EXPECT_EQ(formats->item(row)->isEnabled(), !sliceFormat || c.type == 3) << row;
        }
    }
    EXPECT_FALSE(slicesLayer(*drawing)->visible()); // choosing slices changes nothing in the drawing

    // The first-index field is enabled for the root-and-index scheme and disabled for root only.
    controller->namingSchemeAction(VNQLExportOperation::kRootAndIndex);
    EXPECT_TRUE(controller->firstIndexField()->isEnabled());
    controller->namingSchemeAction(VNQLExportOperation::kRootOnly);
    EXPECT_FALSE(controller->firstIndexField()->isEnabled());
    EXPECT_EQ(edited()->fileNamingOption(), VNQLExportOperation::kRootOnly);
}

TEST(ExportControllerColumns, ColumnsReadTheSourcesKeys)
{
    struct Case {
        QString column;
        int type;
        QString keyPath;
    };
    // The column identifier and source type together choose the key read from each source. The
    // same column can read different keys, for example size reads drawing.size for the whole
    // drawing and displaySize for the selection. Type 1 gives no key at all.
    for (const Case& c : {Case{"name", 0, "layerName"}, Case{"size", 0, "drawing.size"}, Case{"name", 2, "layerName"},
                          Case{"visible", 2, "visible"}, Case{"name", 3, "name"}, Case{"size", 3, "size"},
                          Case{"name", 4, "name"}, Case{"size", 4, "displaySize"}, Case{"name", 1, ""}}) {
        SCOPED_TRACE(qPrintable(c.column + QString::number(c.type)));
        EXPECT_EQ(VNQLExportController::keyPathForColumnIdentifier(c.column, c.type), c.keyPath);
    }
}

TEST_F(ExportControllerTest, SelectionWithoutAnObjectLayerDisablesTableAndExport)
{
    // With the ink layer present, the selection source enables both the table and the export
    // button.
    controller->exportSourceTypeAction(VNQLExportOperation::kSelectionSource);
    EXPECT_TRUE(controller->sourcesTable()->isEnabled());
    EXPECT_TRUE(controller->exportButton()->isEnabled());
    ASSERT_TRUE(drawing->removeLayer(layer));
    ASSERT_FALSE(drawing->firstLayerOfClass(PWObjectDrawingLayer::staticClass(), true));
    // Switching away and back makes the controller look at the drawing again, now that it has no
    // object layer.
    controller->exportSourceTypeAction(VNQLExportOperation::kDrawingSource);
    controller->exportSourceTypeAction(VNQLExportOperation::kSelectionSource);
    EXPECT_FALSE(controller->sourcesTable()->isEnabled());
    EXPECT_FALSE(controller->exportButton()->isEnabled());
}

TEST_F(ExportControllerTest, AllAndNoneSwitchEveryRowAndTheExportButton)
{
    controller->exportSourceTypeAction(VNQLExportOperation::kSlicesSource);
    // allNoneAction(1) unchecks every row and disables export; allNoneAction(0) checks them all
    // again and enables it.
    controller->allNoneAction(1);
    EXPECT_FALSE(controller->exportButton()->isEnabled());
    EXPECT_EQ(controller->sourcesTable()->item(0, 0)->checkState(), Qt::Unchecked);
    controller->allNoneAction(0);
    EXPECT_TRUE(controller->exportButton()->isEnabled());
    EXPECT_EQ(controller->sourcesTable()->item(0, 0)->checkState(), Qt::Checked);
    // A row switched off in the table: left out of the export, still shown in the drawing.
    controller->sourcesTable()->item(0, 0)->setCheckState(Qt::Unchecked);
    // The single slice, unchecked by hand, is excluded in the operation, yet its visible key stays
    // true. With no row checked, the export button turns off.
    EXPECT_FALSE(edited()->isSourceIncluded(edited()->sources().constFirst()));
    EXPECT_TRUE(edited()->sources().constFirst()->valueForKey(QStringLiteral("visible")).toBool());
    EXPECT_FALSE(controller->exportButton()->isEnabled());
}

// The row of the layer of that name in the sources table.
int rowOfLayer(VNQLExportController& controller, const QString& name)
{
    // Matches on the second column's text. Returns -1 when no row matches, which callers assert
    // against.
    for (int row = 0; row < controller.sourcesTable()->rowCount(); ++row)
        if (controller.sourcesTable()->item(row, 1)->text() == name)
            return row;
    return -1;
}

TEST_F(ExportControllerTest, ChoosingWhatToExportNeverChangesTheDrawing)
{
    RVUndoManager* undo = drawing->undoManager();
    ASSERT_TRUE(undo);
    undo->removeAllActions();
    Ref<PWGridLayer> grid = drawing->gridLayer();
    ASSERT_TRUE(grid && grid->visible());
    QWidget parent;
    parent.show();
    // Opens the sheet on the settings, runs `choose` on it and ends it with `code`.
    auto runSheet = [&](int type, const std::function<void(VNQLExportController&)>& choose, int code) {
        // Each run opens a fresh sheet on the shared operation. Only code 1 copies the sheet's
        // edited settings back into operation, so the next run starts from what was exported, and
        // a cancelled run leaves the settings as they were.
        auto sheet = VNQLExportController::exportController();
        sheet->beginSheetExportOperation(operation, &parent);
        sheet->exportSourceTypeAction(type);
        choose(*sheet);
        QWidget* shown = pf::Sheet::attachedSheet(&parent);
        ASSERT_TRUE(shown);
        pf::Sheet::endSheet(shown, code);
        if (code == 1)
            operation = sheet->exportOperation();
    };
    // Checks that ticking a row changes inclusion in the sheet's own operation, and that the name
    // cell cannot be edited in this source.
    auto setRow = [](VNQLExportController& sheet, const QString& name, bool on) {
        const int row = rowOfLayer(sheet, name);
        ASSERT_GE(row, 0) << qPrintable(name);
        sheet.sourcesTable()->item(row, 0)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
        EXPECT_EQ(sheet.exportOperation()->isSourceIncluded(sheet.exportOperation()->sources().value(row)), on);
        EXPECT_FALSE(sheet.sourcesTable()->item(row, 1)->flags() & Qt::ItemIsEditable);
    };

    runSheet(
        VNQLExportOperation::kDrawingSource,
        [&](VNQLExportController& sheet) { setRow(sheet, grid->layerName(), false); }, 0);
    // After the cancelled run the grid is still shown and still included in the shared settings,
    // the undo stack is empty and no file was written.
    EXPECT_TRUE(grid->visible());
    EXPECT_TRUE(operation->isSourceIncluded(grid)); // the document's own settings are untouched
    EXPECT_FALSE(undo->canUndo());
    EXPECT_TRUE(files().isEmpty());

    // Exporting the drawing without its ink: the box is not drawn, the ink layer stays shown.
    runSheet(
        VNQLExportOperation::kDrawingSource,
        [&](VNQLExportController& sheet) { setRow(sheet, QStringLiteral("Ink"), false); }, 1);
    ASSERT_EQ(files(), QStringList{QStringLiteral("Untitled_.png")});
    const QImage picture(QDir(folder.path()).filePath(files().constFirst()));
    ASSERT_FALSE(picture.isNull());
    // Pixel (25,20) is read as a point inside the box's rect, which starts at (10,10) and measures
    // 30 by 20. Zero alpha there shows the excluded Ink layer was not drawn.
    EXPECT_EQ(qAlpha(picture.pixel(25, 20)), 0);
    EXPECT_TRUE(layer->visible());
    EXPECT_TRUE(grid->visible());
    EXPECT_FALSE(operation->isSourceIncluded(layer)); // kept as the export's setting
    EXPECT_FALSE(undo->canUndo());

    // A hidden layer chosen for export is drawn, and stays hidden.
    QFile::remove(QDir(folder.path()).filePath(files().constFirst()));
    layer->setVisible(false);
    undo->removeAllActions();
    runSheet(
        VNQLExportOperation::kLayersSource,
        [&](VNQLExportController& sheet) {
            // Every row is turned off, then Ink alone is turned on, so only the hidden ink layer
            // is exported. The picture must show it while the layer itself stays hidden.
            sheet.allNoneAction(1);
            setRow(sheet, QStringLiteral("Ink"), true);
        },
        1);
    ASSERT_EQ(files().size(), 1);
    const QImage inked(QDir(folder.path()).filePath(files().constFirst()));
    EXPECT_GT(qAlpha(inked.pixel(25, 20)), 0);
    EXPECT_FALSE(layer->visible());
    EXPECT_TRUE(grid->visible());
    EXPECT_FALSE(undo->canUndo());
}

TEST_F(ExportControllerTest, CancellingTheSheetLeavesTheDocumentUnedited)
{
    Ref<RVCartavelDocument> document = newDocument();
    ASSERT_TRUE(document);
    Ref<PWGridLayer> grid = document->drawing()->gridLayer();
    ASSERT_TRUE(grid && grid->visible());
    // Opened by selector on the document and fetched back from it. Unticking the grid and every
    // row and then cancelling must leave the drawing, the document's edited flag and its undo
    // stack untouched.
    document->perform("showExportDialogWithPreferredSource:", {VNQLExportOperation::kLayersSource});
    Ref<VNQLExportController> sheet = document->exportController();
    ASSERT_TRUE(sheet);
    const int row = rowOfLayer(*sheet, grid->layerName());
    ASSERT_GE(row, 0);
    sheet->sourcesTable()->item(row, 0)->setCheckState(Qt::Unchecked);
    sheet->allNoneAction(1);
    sheet->cancelAction();
    EXPECT_TRUE(grid->visible());
    EXPECT_FALSE(document->isDocumentEdited());
    EXPECT_FALSE(document->drawingUndoManager()->canUndo());
    document->close();
}

// "Show files when done" is the user's choice: unticked once, the sheet of another drawing (or
// of a later session) starts unticked, until the user ticks it again. Settings a document kept
// keep their own.
TEST_F(ExportControllerTest, TheChoiceToShowTheFilesIsRememberedForNewSettings)
{
    pf::UserDefaults& defaults = pf::UserDefaults::standard();
    // The stored choice is removed here and again at the end, so the test neither depends on nor
    // leaves behind a remembered preference.
    defaults.removeObjectForKey(VNQLExportOperation::kShowInFinderDefault);
    EXPECT_TRUE(std::make_shared<VNQLExportOperation>()->showInFinder()) << "shown until the user chooses";
    auto sheetFor = [&](const Ref<VNQLExportOperation>& settings) {
        Ref<VNQLExportController> sheet = VNQLExportController::exportController();
        sheet->setExportOperation(settings);
        sheet->window();
        return sheet;
    };
    Ref<VNQLExportController> first = sheetFor(std::make_shared<VNQLExportOperation>());
    QCheckBox* box = first->showInFinderCheckbox();
    ASSERT_TRUE(box && box->isChecked());
    // Clicking the box stores the choice at once: the sheet is then cancelled, yet the next new
    // settings still start unticked.
    box->click();
    EXPECT_FALSE(first->exportOperation()->showInFinder());
    first->cancelAction();

    Ref<VNQLExportController> next = sheetFor(std::make_shared<VNQLExportOperation>());
    ASSERT_TRUE(next->showInFinderCheckbox());
    EXPECT_FALSE(next->showInFinderCheckbox()->isChecked());
    EXPECT_FALSE(next->exportOperation()->showInFinder());
    // Settings kept with a document are as they were kept.
    auto kept = std::make_shared<VNQLExportOperation>();
    kept->setShowInFinder(true);
    // Settings restored from their saved state keep their own true, whatever the remembered choice
    // is.
    auto restored = VNQLExportOperation::exportOperationWithRestorableStateInfo(kept->restorableStateInfo());
    ASSERT_TRUE(restored);
    EXPECT_TRUE(restored->showInFinder());

    // Ticking the box again makes new settings default to showing the files.
    next->showInFinderCheckbox()->click();
    EXPECT_TRUE(std::make_shared<VNQLExportOperation>()->showInFinder());
    defaults.removeObjectForKey(VNQLExportOperation::kShowInFinderDefault);
}

TEST_F(ExportControllerTest, ValuesFromTheControlsAreBounded)
{
    struct Case {
        const char* label;
        void (VNQLExportController::*action)(const QVariant&);
        QVariant given;
        double (VNQLExportOperation::*read)() const;
        double expected;
    };
    // Each case calls an action through a member pointer and reads the value back. Resolution is
    // kept within 1 to 2400, scale within 0.01 to 100 and quality within 0 to 1, and in-range
    // values pass unchanged.
    for (const Case& c :
         {Case{"dpi high", &VNQLExportController::dpiAction, 1e9, &VNQLExportOperation::dpi, 2400.0},
          Case{"dpi zero", &VNQLExportController::dpiAction, 0.0, &VNQLExportOperation::dpi, 1.0},
          Case{"dpi fine", &VNQLExportController::dpiAction, 300.0, &VNQLExportOperation::dpi, 300.0},
          Case{"scale negative", &VNQLExportController::scaleAction, -5.0, &VNQLExportOperation::scale, 0.01},
          Case{"scale high", &VNQLExportController::scaleAction, 1e6, &VNQLExportOperation::scale, 100.0},
          Case{"quality high", &VNQLExportController::qualityAction, 7.0, &VNQLExportOperation::quality, 1.0},
          Case{"quality low", &VNQLExportController::qualityAction, -1.0, &VNQLExportOperation::quality, 0.0}}) {
        SCOPED_TRACE(c.label);
        (controller.get()->*c.action)(c.given);
        EXPECT_DOUBLE_EQ((edited().get()->*c.read)(), c.expected);
    }
    const double dpiBefore = edited()->dpi();
    // A NaN resolution is ignored, so the previous value stays.
    controller->dpiAction(std::numeric_limits<double>::quiet_NaN());
    EXPECT_DOUBLE_EQ(edited()->dpi(), dpiBefore);
}

TEST_F(ExportControllerTest, NamesStayInTheChosenFolder)
{
    QTemporaryDir outside;
    // The first chosen folder does not exist yet; the second call names the same folder after it
    // has been made.
    controller->chooseFolder(QUrl::fromLocalFile(QDir(outside.path()).filePath(QStringLiteral("inner"))));
    ASSERT_TRUE(QDir(outside.path()).mkdir(QStringLiteral("inner")));
    controller->chooseFolder(QUrl::fromLocalFile(QDir(outside.path()).filePath(QStringLiteral("inner"))));
    // A root with parent steps must come out without any slash.
    controller->fileNameRootAction(QStringLiteral("../../escape"));
    EXPECT_FALSE(edited()->fileNameRoot().contains(QLatin1Char('/')));
    controller->exportSourceTypeAction(VNQLExportOperation::kSelectionSource);
    controller->namingSchemeAction(VNQLExportOperation::kRootAndName);
    // The object's name, edited in the table, tries to climb out too.
    controller->sourcesTable()->item(0, 1)->setText(QStringLiteral("/../../../x"));
    // Despite the parent steps in both the root and the edited name, the single file lands in
    // inner and nothing appears in its parent.
    ASSERT_TRUE(controller->sheetDidEnd(1));
    const QStringList inner = QDir(QDir(outside.path()).filePath(QStringLiteral("inner"))).entryList(QDir::Files);
    EXPECT_EQ(inner.size(), 1);
    EXPECT_EQ(QDir(outside.path()).entryList(QDir::Files), QStringList());
    for (const QUrl& url : edited()->filesWrittenURLs())
        EXPECT_EQ(QFileInfo(url.toLocalFile()).absolutePath(), QDir(outside.path()).filePath(QStringLiteral("inner")));
}

TEST_F(ExportControllerTest, EachSourceExports)
{
    struct Case {
        const char* label;
        int type;
        QString file;
    };
    // Files from each case stay in the folder, so the check looks for one name among them rather
    // than the whole list. Names are the root, an underscore and the source's name; the whole
    // drawing has no name part, which gives Untitled_.png.
    for (const Case& c :
         {Case{"drawing", 0, QStringLiteral("Untitled_.png")}, Case{"layers", 2, QStringLiteral("Untitled_Ink.png")},
          Case{"slices", 3, QStringLiteral("Untitled_Corner 1.png")},
          Case{"selection", 4, QStringLiteral("Untitled_Box.png")}}) {
        SCOPED_TRACE(c.label);
        controller->exportSourceTypeAction(c.type);
        if (c.type != 0)
            controller->namingSchemeAction(VNQLExportOperation::kRootAndName);
        ASSERT_TRUE(controller->sheetDidEnd(1));
        EXPECT_TRUE(files().contains(c.file)) << qPrintable(files().join(QLatin1Char(',')));
    }
    // Each of the four exports asked the delegate once and told it once.
    EXPECT_EQ(delegate.asked, 4);
    EXPECT_EQ(delegate.told, 4);
}

TEST_F(ExportControllerTest, ARefusingDelegateExportsNothing)
{
    delegate.consent = false;
    // Refusal makes sheetDidEnd return false and skips both the writing and the did-export notice.
    EXPECT_FALSE(controller->sheetDidEnd(1));
    EXPECT_TRUE(files().isEmpty());
    EXPECT_EQ(delegate.told, 0);
}

TEST_F(ExportControllerTest, AFailureIsShownInAnAlert)
{
    QString shown;
    // Captures the text of any message box that is presented and closes the box, so the test does
    // not wait on the alert. The hook is cleared right after the export, so later tests present
    // dialogs normally.
    pf::PresentationHook::set([&](QWidget* dialog) {
        if (auto* box = qobject_cast<QMessageBox*>(dialog)) {
            shown = box->text() + QLatin1Char('|') + box->informativeText();
            box->close();
        }
    });
    // The folder named gone was never created, so the export fails.
    edited()->setFolderURL(QUrl::fromLocalFile(QDir(folder.path()).filePath(QStringLiteral("gone"))));
    EXPECT_FALSE(controller->sheetDidEnd(1));
    pf::PresentationHook::clear();
    // The combined text starts with the controller's error message and contains an "(Error " part.
    EXPECT_TRUE(shown.startsWith(VNQLExportController::kErrorMessage)) << qPrintable(shown);
    EXPECT_TRUE(shown.contains(QStringLiteral("(Error ")));
    EXPECT_EQ(delegate.told, 0);
}

TEST_F(ExportControllerTest, TheGridKeepsItsPrintingSetting)
{
    Ref<PWGridLayer> grid = drawing->gridLayer();
    ASSERT_TRUE(grid);
    // Each printing setting is tried with both ending codes. While the sheet is up, the grid is
    // marked to draw to the printer, and ending the sheet either way restores the earlier setting.
    for (bool printed : {false, true}) {
        for (int code : {0, 1}) {
            grid->setShouldDrawToPrinter(printed);
            auto sheet = VNQLExportController::exportController();
            QWidget parent;
            parent.show();
            sheet->beginSheetExportOperation(operation, &parent);
            EXPECT_TRUE(grid->shouldDrawToPrinter()); // offered while the sheet is up
            pf::Sheet::endSheet(pf::Sheet::attachedSheet(&parent), code);
            EXPECT_EQ(grid->shouldDrawToPrinter(), printed);
        }
    }
}

TEST_F(ExportControllerTest, ADrawingWithoutAGridExports)
{
    // Exporting must still work when the drawing has no grid to mark and restore.
    drawing->removeLayer(drawing->gridLayer());
    ASSERT_FALSE(drawing->gridLayer());
    auto sheet = VNQLExportController::exportController();
    QWidget parent;
    parent.show();
    sheet->beginSheetExportOperation(operation, &parent);
    pf::Sheet::endSheet(pf::Sheet::attachedSheet(&parent), 1);
    EXPECT_EQ(files(), QStringList{QStringLiteral("Untitled_.png")});
}

TEST_F(ExportControllerTest, TheSheetKeepsItsControllerUntilItEnds)
{
    QWidget parent;
    parent.show();
    std::weak_ptr<VNQLExportController> watched;
    {
        // The only local reference goes out of scope at the end of this block; the weak pointer
        // shows that the open sheet keeps the controller alive.
        auto sheet = VNQLExportController::exportController();
        watched = sheet;
        sheet->beginSheetExportOperation(operation, &parent);
    }
    ASSERT_FALSE(watched.expired());
    QWidget* shown = pf::Sheet::attachedSheet(&parent);
    ASSERT_TRUE(shown);
    pf::Sheet::endSheet(shown, 1);
    EXPECT_EQ(files(), QStringList{QStringLiteral("Untitled_.png")});
    // Once the sheet ends, the controller may be released later rather than at once, hence the
    // wait of up to 5000 ms.
    EXPECT_TRUE(waitUntil([&] { return watched.expired(); }, 5000));
}

// The Size column shows the pixels the file gets, as the export rounds them (to the nearest,
// at dpi x scale / 72), and follows every change of resolution and scale.
TEST_F(ExportControllerTest, TheSizeColumnShowsThePixelsWritten)
{
    // Worked numbers: 100.4 × 300 / 72 = 418.33 and 50.6 × 300 / 72 = 210.83, which round to 418 ×
    // 211. At scale 2 they give 836.67 and 421.67, so 837 × 422. 144 dpi at half scale comes to
    // the same as 72 dpi at scale 1.
    drawing->setDrawingSize(QSizeF(100.4, 50.6));
    controller->formatAction(); // PNG
    struct Case {
        double dpi;
        double scale;
        const char* shown;
    };
    for (const Case& c : {Case{72, 1, "100 x 51 px"}, Case{300, 1, "418 x 211 px"}, Case{300, 2, "837 x 422 px"},
                          Case{144, 0.5, "100 x 51 px"}}) {
        SCOPED_TRACE(c.shown);
        controller->dpiAction(c.dpi);
        controller->scaleAction(c.scale);
        ASSERT_GE(controller->sourcesTable()->rowCount(), 1);
        EXPECT_EQ(controller->sourcesTable()->item(0, 2)->text(), QString::fromLatin1(c.shown));
        // The label is also checked against pixelSizeOfSource, with the drawing as the fallback
        // when the operation has no first source.
        const QSize written = edited()->pixelSizeOfSource(edited()->sources().value(0, drawing));
        EXPECT_EQ(QStringLiteral("%1 x %2 px").arg(written.width()).arg(written.height()),
                  QString::fromLatin1(c.shown));
    }
    // A change of resolution alone shows too.
    controller->scaleAction(1.0);
    EXPECT_EQ(controller->sourcesTable()->item(0, 2)->text(), QStringLiteral("201 x 101 px"));
    controller->dpiAction(72.0);
    EXPECT_EQ(controller->sourcesTable()->item(0, 2)->text(), QStringLiteral("100 x 51 px"));
    // The file is as large as the sheet said.
    controller->dpiAction(300.0);
    // The image read back must match the size the table showed at 300 dpi.
    controller->exportAction();
    ASSERT_EQ(files().size(), 1);
    const QImage image(QDir(folder.path()).filePath(files().first()));
    EXPECT_EQ(image.size(), QSize(418, 211));
}

// Exported files are named after the document, and after its new name once saved under one;
// a name the user typed stays.
TEST_F(ExportControllerTest, TheFileNameFollowsTheDocumentsName)
{
    Ref<RVCartavelDocument> document = newDocument();
    ASSERT_TRUE(document);
    // Each save under a new name updates the root used for export until a root is set by hand;
    // that root then survives later saves.
    ASSERT_TRUE(saveDocument(*document, QDir(folder.path()).filePath(QStringLiteral("First.qlry"))));
    EXPECT_EQ(document->exportOperationForExport()->fileNameRoot(), QStringLiteral("First"));
    ASSERT_TRUE(saveDocument(*document, QDir(folder.path()).filePath(QStringLiteral("Second.qlry"))));
    EXPECT_EQ(document->exportOperationForExport()->fileNameRoot(), QStringLiteral("Second"));
    document->exportOperationForExport()->setFileNameRoot(QStringLiteral("Chosen"));
    ASSERT_TRUE(saveDocument(*document, QDir(folder.path()).filePath(QStringLiteral("Third.qlry"))));
    EXPECT_EQ(document->exportOperationForExport()->fileNameRoot(), QStringLiteral("Chosen"));
    document->close();
}

TEST_F(ExportControllerTest, TheDocumentKeepsTheExportedSettings)
{
    Ref<RVCartavelDocument> document = newDocument();
    ASSERT_TRUE(document);
    document->exportOperationForExport()->setFolderURL(QUrl::fromLocalFile(folder.path()));
    document->exportOperationForExport()->setShowInFinder(false);
    // The slice pane and the layers panel ask for the sheet by name.
    document->perform("showExportDialogWithPreferredSource:", {VNQLExportOperation::kLayersSource});
    // The document's sheet opens on the layers source it was asked for.
    Ref<VNQLExportController> sheet = document->exportController();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->exportOperation()->sourceType(), VNQLExportOperation::kLayersSource);
    sheet->dpiAction(144.0);
    // After exporting, the document's own export settings hold the 144 dpi chosen in the sheet,
    // and a file was written.
    sheet->exportAction();
    EXPECT_DOUBLE_EQ(document->exportOperation()->dpi(), 144.0);
    EXPECT_FALSE(files().isEmpty());
    document->close();
}

} // namespace
