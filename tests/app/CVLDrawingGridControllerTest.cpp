/*
 * Tests CVLDrawingGridController, the sheet for drawing size, units, margins, grid and paper.
 * RecordingDelegate supplies the settings map the sheet loads and records each map it hands back
 * with its preview-or-cancel flag, plus the end code. Most tests open the sheet on a hand-built A4
 * centimetre map and check what Preview, Apply, OK and Cancel send, how a unit change converts
 * lengths, and when pages and controls appear. The second fixture runs the sheet on a real
 * document to check undo, unit changes with a grid and a cancelled preview.
 */
#include "DocumentTestSupport.h"

#include "app/CVLDrawingGridController.h"
#include "app/CVLDrawingGridControllerDelegate.h"
#include "app/PWXMapScale.h"
#include "frameworks/measurement/RVMeasurement.h"
#include "frameworks/measurement/RVUnitLength.h"
#include "frameworks/penwork/layers/PWGridLayer.h"
#include "frameworks/penwork/support/RVUndoManager.h"
#include "platform/foundation/Exception.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/Variant.h"
#include "platform/ui/ColorWell.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QFile>
#include <QImage>
#include <QSpinBox>
#include <QTabWidget>

namespace {

using namespace quillory::test;
using pf::Ref;

// Keys of the settings map that the sheet reads and writes; the tests build and check maps with
// them.
const QString kWidth = QStringLiteral("kCVLDrawingSizeHorizontalValue");
const QString kHeight = QStringLiteral("kCVLDrawingSizeVerticalValue");
const QString kBase = QStringLiteral("kCVLDrawingSizeBaseValue");
const QString kFactor = QStringLiteral("kCVLDrawingUnitConversionValue");
const QString kUnits = QStringLiteral("kCVLDrawingModernUnitsKey");
const QString kLeft = QStringLiteral("kCVLDrawingMarginLeftValue");
const QString kTop = QStringLiteral("kCVLDrawingMarginTopValue");
const QString kMapScale = QStringLiteral("CVLQ_MAP_SCALE_INFO_KEY");
const QString kPaper = QStringLiteral("kCVLPaperColourValue");

// Records what the sheet hands over.
class RecordingDelegate : public CVLDrawingGridControllerDelegate {
public:
    // Returns whatever open() stored, so each test decides what the sheet loads.
    std::optional<QVariantMap> dictionaryOfDrawingSettings() override { return settings; }
    bool performsDrawingSetUp() const override { return true; }
    // Each call is appended in order, so tests read the most recent hand-over from sent.last().
    void performDrawingSetUpWithOptions(const QVariantMap& given, bool isPreviewOrCancel) override
    {
        sent.append({given, isPreviewOrCancel});
    }
    // ended stays -1 until the sheet ends; 1 means OK and 0 means Cancel in the tests below.
    void drawingSetUpDidEnd(int code) override { ended = code; }

    QVariantMap settings;
    QList<std::pair<QVariantMap, bool>> sent;
    int ended = -1;
};

// A map scale of 1 cm on the drawing to 5 km.
Ref<PWXMapScale> mapScale()
{
    return std::make_shared<PWXMapScale>(RVMeasurement::measurementWithDoubleValue(1, RVUnitLength::centimeters()),
                                         RVMeasurement::measurementWithDoubleValue(5, RVUnitLength::kilometers()));
}

// An A4 page in centimetres with 2 cm margins and a grid.
QVariantMap a4Settings(double factor = RVUnitLength::centimeters()->conversionFactorForPoints())
{
    // kBase holds the page in points, 21 by 29.7 times the points per centimetre, while kWidth and
    // kHeight hold the same page in centimetres. The factor defaults to the centimetre factor;
    // passing another value lets a test store it at a different precision.
    const double cm = RVUnitLength::centimeters()->conversionFactorForPoints();
    return {{kBase, QSizeF(21 * cm, 29.7 * cm)},
            {kWidth, 21.0},
            {kHeight, 29.7},
            {kFactor, factor},
            {kUnits, pf::toVariant(RVUnitLength::centimeters())},
            {kLeft, 2.0},
            {kTop, 2.0},
            {QStringLiteral("kCVLDrawingMarginRightValue"), 2.0},
            {QStringLiteral("kCVLDrawingMarginBottomValue"), 2.0},
            {QStringLiteral("kCVLGridSpanMultiplierValue"), 1.0},
            {QStringLiteral("kCVLGridDivisionsValue"), 4},
            {QStringLiteral("kCVLGridMajorsValue"), 5},
            {QStringLiteral("kCVLRulerLabelIntervalValue"), 1},
            {QStringLiteral("kCVLGridThemeSelectorValue"), 1},
            {QStringLiteral("kCVLGridTypeValue"), 1},
            {QStringLiteral("kCVLGridIsoShowVerticalsFlagValue"), true},
            {QStringLiteral("kCVLGridVisibleValue"), true},
            {kMapScale, pf::toVariant(mapScale())}};
}

class DrawingGridControllerTest : public ::testing::Test {
protected:
    // page selects which tab opens; the sheet is begun with no parent window.
    void open(const QVariantMap& settings, unsigned page = 0)
    {
        delegate.settings = settings;
        controller->beginDialogWithParentWindow(nullptr, &delegate, page);
    }
    void TearDown() override
    {
        // Hidden so the next open starts from a closed sheet.
        if (controller->dialog())
            controller->dialog()->hide();
        // "Set as default" writes the user's defaults; later tests expect a new document's own.
        for (const QString& key :
             {RVCartavelDocument::kDefaultSizeDefault, RVCartavelDocument::kDefaultMarginsDefault,
              RVCartavelDocument::kDefaultDrawingScaleDefault, RVCartavelDocument::kDefaultDrawingUnitsDefault})
            pf::UserDefaults::standard().removeObjectForKey(key);
    }
    // The dialog's live values, which never include the map scale.
    QVariantMap current() const { return controller->dictionaryOfCurrentDialogSettings(); }

    Ref<CVLDrawingGridController> controller = CVLDrawingGridController::drawingGridController();
    RecordingDelegate delegate;
};

TEST_F(DrawingGridControllerTest, LoadingShowsTheSettingsWithoutTheMapScale)
{
    // The width field shows 21 with the centimetre symbol in its suffix.
    open(a4Settings());
    EXPECT_DOUBLE_EQ(controller->widthField()->value(), 21.0);
    EXPECT_EQ(controller->unitsPopUp()->currentText(), RVUnitLength::centimeters()->fullName());
    EXPECT_TRUE(controller->widthField()->suffix().contains(RVUnitLength::centimeters()->symbol()));
    // The map scale is kept only in originalSettings, not in the live values.
    EXPECT_FALSE(current().contains(kMapScale));
    EXPECT_TRUE(controller->originalSettings().contains(kMapScale));
    EXPECT_EQ(current().value(QStringLiteral("kCVLDrawingUnitAbbreviatedStringValue")).toString(),
              RVUnitLength::centimeters()->symbol());
}

TEST_F(DrawingGridControllerTest, SwitchingUnitsConvertsSizeAndMarginsKeepingPoints)
{
    open(a4Settings());
    const double cm = RVUnitLength::centimeters()->conversionFactorForPoints();
    controller->unitsPopUp()->setCurrentIndex(3); // inches
    // With about 28.35 points per centimetre, 21 cm becomes 21 × 28.35 / 72 ≈ 8.27 in; the margins
    // and the grid span convert the same way.
    controller->drawingUnitsPopUpAction();
    EXPECT_NEAR(current().value(kWidth).toDouble(), 21.0 * cm / 72.0, 1e-9);
    EXPECT_NEAR(current().value(kHeight).toDouble(), 29.7 * cm / 72.0, 1e-9);
    EXPECT_NEAR(current().value(kLeft).toDouble(), 2.0 * cm / 72.0, 1e-9);
    EXPECT_NEAR(current().value(kTop).toDouble(), 2.0 * cm / 72.0, 1e-9);
    EXPECT_NEAR(current().value(QStringLiteral("kCVLDrawingMarginRightValue")).toDouble(), 2.0 * cm / 72.0, 1e-9);
    EXPECT_NEAR(current().value(QStringLiteral("kCVLDrawingMarginBottomValue")).toDouble(), 2.0 * cm / 72.0, 1e-9);
    // The grid span multiplier is a length too and converts with the page.
    EXPECT_NEAR(current().value(QStringLiteral("kCVLGridSpanMultiplierValue")).toDouble(), 1.0 * cm / 72.0, 1e-9);
    EXPECT_DOUBLE_EQ(current().value(kFactor).toDouble(), 72.0);
    EXPECT_EQ(current().value(kBase).toSizeF(), QSizeF(21 * cm, 29.7 * cm)); // points untouched
    // The spin box rounds to its own decimals, hence the looser tolerance than for the stored
    // value.
    EXPECT_NEAR(controller->widthField()->value(), 21.0 * cm / 72.0, 1e-3);
    EXPECT_TRUE(pf::fromVariant<Ref<RVUnitLength>>(current().value(kUnits))->isEqualToUnit(RVUnitLength::inches()));

    // And back: the lengths come home.
    controller->unitsPopUp()->setCurrentIndex(2);
    controller->drawingUnitsPopUpAction();
    EXPECT_NEAR(current().value(kWidth).toDouble(), 21.0, 1e-9);
}

TEST_F(DrawingGridControllerTest, AFactorEqualInStoredPrecisionConvertsNothing)
{
    // Settings saved with the factor in single precision, and in full precision.
    for (double stored : {double(float(RVUnitLength::centimeters()->conversionFactorForPoints())),
                          RVUnitLength::centimeters()->conversionFactorForPoints()}) {
        open(a4Settings(stored));
        for (int reload = 0; reload < 3; ++reload)
            controller->setSettingsWithDictionary(current());
        EXPECT_EQ(current().value(kWidth).toDouble(), 21.0);
        EXPECT_EQ(current().value(kLeft).toDouble(), 2.0);
        // Cancelled so the next round opens a closed sheet.
        controller->cancelButtonAction();
    }
}

TEST_F(DrawingGridControllerTest, PreviewOffSendsTheOriginalAndPreviewOnTheEdits)
{
    open(a4Settings());
    // With preview off, Apply is the way to send edits.
    EXPECT_TRUE(controller->applyButton()->isEnabled());
    // With preview off, an edit still sends a hand-over, but it carries the original width of 21
    // with the flag set.
    controller->widthField()->setValue(30.0); // the field's action runs
    ASSERT_FALSE(delegate.sent.isEmpty());
    EXPECT_EQ(delegate.sent.last().first.value(kWidth).toDouble(), 21.0);
    EXPECT_TRUE(delegate.sent.last().second);

    // Turning preview on disables Apply and sends the edit at once, with kBase recomputed to 30 cm
    // in points.
    controller->previewCheckBox()->setChecked(true);
    controller->previewCheckBoxAction();
    EXPECT_FALSE(controller->applyButton()->isEnabled());
    EXPECT_EQ(delegate.sent.last().first.value(kWidth).toDouble(), 30.0);
    const double cm = RVUnitLength::centimeters()->conversionFactorForPoints();
    EXPECT_NEAR(delegate.sent.last().first.value(kBase).toSizeF().width(), 30.0 * cm, 1e-9);
    EXPECT_TRUE(delegate.sent.last().second);
    EXPECT_FALSE(delegate.sent.last().first.contains(kMapScale)); // the edits never carry it
}

TEST_F(DrawingGridControllerTest, EndingHandsOverCommitOrRevert)
{
    struct Case {
        const char* label;
        bool applyFirst;
        bool ok;
        double expectedWidth;
        bool expectedPreviewFlag;
        bool carriesMapScale;
    };
    // OK commits the edit of 25 with the flag false and no map scale. Cancel sends the original 21
    // with the flag set and the map scale, even after an Apply.
    for (const Case& c : {Case{"ok", false, true, 25.0, false, false}, Case{"cancel", false, false, 21.0, true, true},
                          Case{"cancel after apply", true, false, 21.0, true, true}}) {
        SCOPED_TRACE(c.label);
        delegate.sent.clear();
        open(a4Settings());
        controller->widthField()->setValue(25.0);
        if (c.applyFirst) {
            controller->applyButtonAction();
            EXPECT_EQ(delegate.sent.last().first.value(kWidth).toDouble(), 25.0);
            EXPECT_FALSE(delegate.sent.last().second);
        }
        if (c.ok)
            controller->okButtonAction();
        else
            controller->cancelButtonAction();
        ASSERT_FALSE(delegate.sent.isEmpty());
        EXPECT_EQ(delegate.sent.last().first.value(kWidth).toDouble(), c.expectedWidth);
        EXPECT_EQ(delegate.sent.last().second, c.expectedPreviewFlag);
        EXPECT_EQ(delegate.sent.last().first.contains(kMapScale), c.carriesMapScale);
        EXPECT_EQ(delegate.ended, c.ok ? 1 : 0);
        // Every case ends with the dialog hidden.
        EXPECT_FALSE(controller->dialog()->isVisible());
    }
}

TEST_F(DrawingGridControllerTest, WithoutAGridTheGraphPaperPageGoes)
{
    // Page 1 is the graph paper page when there is a grid.
    open(a4Settings(), 1);
    EXPECT_EQ(controller->selectedPage(), 1);
    controller->cancelButtonAction();

    QVariantMap settings = a4Settings();
    // With kCVLDrawingGridMissing the graph paper page goes: the requested page falls back to 0
    // and one tab remains.
    settings[QStringLiteral("kCVLDrawingGridMissing")] = true;
    open(settings, 1);
    EXPECT_FALSE(controller->hasGraphPaperPage());
    EXPECT_EQ(controller->selectedPage(), 0);
    EXPECT_EQ(controller->tabView()->count(), 1);
}

TEST_F(DrawingGridControllerTest, GridControlsFollowTypeThemeAndLock)
{
    open(a4Settings());
    // Grid type 1 shows the iso verticals box; type 0 hides it and stores 0.
    EXPECT_FALSE(controller->isoVerticalsCheckBox()->isHidden());
    controller->gridTypePopUp()->setCurrentIndex(0);
    controller->gridTypeAction();
    EXPECT_TRUE(controller->isoVerticalsCheckBox()->isHidden());
    EXPECT_EQ(current().value(QStringLiteral("kCVLGridTypeValue")).toInt(), 0);

    // Separate colours: the theme well is off, the three others on.
    EXPECT_FALSE(controller->themeWell()->isEnabled());
    EXPECT_TRUE(controller->spanWell()->isEnabled());
    // Choosing theme 0 turns the theme well on and the separate wells off.
    controller->themeMatrixAction(0);
    EXPECT_TRUE(controller->themeWell()->isEnabled());
    EXPECT_FALSE(controller->majorsWell()->isEnabled());

    QVariantMap locked = a4Settings();
    locked[QStringLiteral("kCVLGridLockedValue")] = true;
    // A locked grid disables all four colour wells and both grid fields.
    controller->setSettingsWithDictionary(locked);
    for (QWidget* control :
         {static_cast<QWidget*>(controller->themeWell()), static_cast<QWidget*>(controller->spanWell()),
          static_cast<QWidget*>(controller->divisionsWell()), static_cast<QWidget*>(controller->majorsWell()),
          static_cast<QWidget*>(controller->spanField()), static_cast<QWidget*>(controller->divisionsField())})
        EXPECT_FALSE(control->isEnabled());
}

TEST_F(DrawingGridControllerTest, ThePaperImageMustBeAnImage)
{
    open(a4Settings());
    QTemporaryDir folder;
    const QString text = folder.filePath(QStringLiteral("notes.png")); // named like an image, is not one
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("just some words");
    file.close();
    // The file's content decides, not its extension; a missing file also fails, and neither stores
    // a paper colour.
    EXPECT_FALSE(controller->setPaperImageFromFile(text));
    EXPECT_FALSE(controller->setPaperImageFromFile(folder.filePath(QStringLiteral("missing.png"))));
    EXPECT_FALSE(current().contains(kPaper));

    // A real 4 by 4 PNG gives a pattern colour for the paper.
    QImage image(4, 4, QImage::Format_ARGB32);
    image.fill(Qt::darkGreen);
    const QString png = folder.filePath(QStringLiteral("paper.png"));
    ASSERT_TRUE(image.save(png));
    EXPECT_TRUE(controller->setPaperImageFromFile(png));
    auto colour = pf::fromVariant<Ref<pf::Color>>(current().value(kPaper));
    ASSERT_TRUE(colour);
    EXPECT_TRUE(colour->isPattern());
    EXPECT_FALSE(CVLDrawingGridController::paperImageFileTypes().contains(QStringLiteral("txt")));
}

TEST_F(DrawingGridControllerTest, SetAsDefaultKeepsTheDrawingsMapScale)
{
    const Ref<PWXMapScale> scale = mapScale();
    QVariantMap settings = a4Settings();
    // The map scale is set in the loaded map, so only originalSettings can supply it to the
    // defaults.
    settings[kMapScale] = pf::toVariant(scale);
    open(settings);
    // Writes the user defaults; TearDown removes them again.
    controller->setDrawingSizeDefaultsAction();
    Ref<PWXMapScale> stored = RVCartavelDocument::defaultDrawingScale();
    ASSERT_TRUE(stored);
    EXPECT_TRUE(stored->isEqualToMapScale(scale.get()));
    EXPECT_TRUE(RVCartavelDocument::defaultDrawingUnits()->isEqualToUnit(RVUnitLength::centimeters()));
    const double cm = RVUnitLength::centimeters()->conversionFactorForPoints();
    // The stored size is in points, 21 cm in points.
    EXPECT_NEAR(RVCartavelDocument::defaultDrawingSize().width(), 21 * cm, 1e-3);
}

TEST_F(DrawingGridControllerTest, UnitsMustBeGiven)
{
    // Building the UI with null units throws pf::Exception.
    EXPECT_THROW(controller->setupUIForUnits(nullptr), pf::Exception);
}

// The sheet on a real document.
class DocumentDrawingSetupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each test works on a new document.
        document = newDocument();
        ASSERT_TRUE(document);
        drawing = document->drawing();
    }
    void TearDown() override
    {
        // Iterates a copy, so closing a document cannot change the list being walked.
        for (const auto& open : QList<pf::Ref<pf::Document>>(documentController().documents()))
            open->close();
    }
    Ref<RVCartavelDocument> document;
    Ref<PWDrawing> drawing;
};

TEST_F(DocumentDrawingSetupTest, OKIsOneUndoableStep)
{
    const QSizeF before = drawing->drawingSize();
    document->openDrawingSizePanel({});
    Ref<CVLDrawingGridController> sheet = document->drawingGridController();
    ASSERT_TRUE(sheet->dialog()->isVisible());
    // The field is in drawing units, so adding 100 there adds 100 times the factor in points.
    sheet->widthField()->setValue(before.width() / drawing->unitToPointsConversionFactor() + 100.0);
    sheet->okButtonAction();
    EXPECT_NEAR(drawing->drawingSize().width(), before.width() + 100.0 * drawing->unitToPointsConversionFactor(), 1e-6);
    // The whole OK is one undo step named "Drawing Setup", and one undo restores the size.
    EXPECT_EQ(drawing->undoManager()->undoActionName(), QStringLiteral("Drawing Setup"));
    drawing->undoManager()->undo();
    EXPECT_EQ(drawing->drawingSize(), before);
}

// Centimetres to millimetres keeps the page, the margins and the grid's squares the same size.
TEST_F(DocumentDrawingSetupTest, ChangingUnitsKeepsEveryLengthTheGridIncluded)
{
    Ref<PWGridLayer> grid = drawing->gridLayer();
    ASSERT_TRUE(grid);
    drawing->setUnits(RVUnitLength::centimeters());
    // The span multiplier starts at 1.0 with 4 divisions.
    grid->setSpan(1.0, 4, 5, 1);
    const double cm = RVUnitLength::centimeters()->conversionFactorForPoints();
    // Margins are given in points: 2 cm left and 1 cm top.
    drawing->setMargins(2 * cm, 1 * cm, 2 * cm, 1 * cm);
    const QSizeF size = drawing->drawingSize();
    document->openDrawingSizePanel({});
    Ref<CVLDrawingGridController> sheet = document->drawingGridController();
    sheet->unitsPopUp()->setCurrentIndex(1); // millimetres
    sheet->drawingUnitsPopUpAction();
    sheet->okButtonAction();

    EXPECT_TRUE(drawing->units()->isEqualToUnit(RVUnitLength::millimeters()));
    // One centimetre is ten millimetres, so the multiplier becomes 10 while the span stays one
    // centimetre in points.
    EXPECT_NEAR(grid->spanMultiplier(), 10.0, 1e-6);
    EXPECT_NEAR(grid->spanDistance(), cm, 1e-6);
    EXPECT_EQ(grid->divisions(), 4);
    EXPECT_NEAR(drawing->leftMargin(), 2 * cm, 1e-4);
    EXPECT_NEAR(drawing->topMargin(), 1 * cm, 1e-4);
    EXPECT_NEAR(drawing->drawingSize().width(), size.width(), 1e-4);
}

TEST_F(DocumentDrawingSetupTest, CancellingAPreviewRestoresTheDrawing)
{
    const QSizeF before = drawing->drawingSize();
    // The undo count is taken so the cancel can be shown to add no step.
    const int steps = drawing->undoManager()->numberOfUndoActions();
    document->openGridSettingsPanel({});
    Ref<CVLDrawingGridController> sheet = document->drawingGridController();
    // The grid panel opens on the graph paper page only when the drawing has a grid.
    EXPECT_EQ(sheet->selectedPage(), drawing->gridLayer() ? 1 : 0);
    sheet->previewCheckBox()->setChecked(true);
    sheet->previewCheckBoxAction();
    // With preview on, the height change reaches the drawing at once.
    sheet->heightField()->setValue(sheet->heightField()->value() + 50.0);
    EXPECT_NE(drawing->drawingSize(), before); // shown at once
    sheet->cancelButtonAction();
    EXPECT_EQ(drawing->drawingSize(), before);
    EXPECT_EQ(drawing->undoManager()->numberOfUndoActions(), steps);
    // The sheet opens again with fresh settings.
    document->openDrawingSizePanel({});
    // Reopening loads the drawing's real height in drawing units, so times the factor it matches
    // the original in points.
    EXPECT_NEAR(sheet->heightField()->value() * drawing->unitToPointsConversionFactor(), before.height(), 1e-3);
    sheet->cancelButtonAction();
}

} // namespace
