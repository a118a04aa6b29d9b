/*
 * Drives a document's drawing set-up and its display-unit options, and checks the undo steps and
 * notifications they produce. The fixture opens a new document, keeps its drawing and runs pending
 * events before each test, then closes every document afterwards. Tests begin a set-up to get a
 * settings map, edit the keys and either preview it, commit it or cancel it. They also check
 * refused settings and the offer to add graph paper. Counter observes one notification posted by
 * the document, and scale builds a map scale from paper centimetres to ground kilometres.
 */
#include "DocumentTestSupport.h"

#include "app/PWXMapScale.h"
#include "frameworks/measurement/RVMeasurement.h"
#include "frameworks/measurement/RVUnitLength.h"
#include "frameworks/penwork/layers/PWGridLayer.h"
#include "frameworks/penwork/support/RVUndoManager.h"
#include "platform/foundation/Exception.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Variant.h"
#include "platform/ui/PresentationHook.h"

#include <QAbstractButton>
#include <QCoreApplication>

namespace {

using namespace quillory::test;
using pf::Ref;

class DrawingSetupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        document = newDocument();
        ASSERT_TRUE(document);
        drawing = document->drawing();
        // Runs events queued while the document opened, so they do not show up later as
        // notifications or undo steps.
        QCoreApplication::processEvents();
    }
    void TearDown() override
    {
        for (const auto& open : QList<pf::Ref<pf::Document>>(documentController().documents()))
            open->close();
    }
    RVUndoManager& undo() const { return *drawing->undoManager(); }
    // Counts the posts of `name` by the document while alive.
    struct Counter {
        // The observer block captures this, so the Counter must stay where it is while it is
        // registered; the destructor removes it, so the block never outlives the counter.
        Counter(const QString& name, pf::Reflective* object)
            : token(pf::NotificationCenter::defaultCenter().addObserver(name, object,
                                                                        [this](const pf::Notification&) { ++count; }))
        {
        }
        ~Counter() { pf::NotificationCenter::defaultCenter().removeObserver(token); }
        int count = 0;
        quint64 token;
    };
    static Ref<PWXMapScale> scale(double cm, double km)
    {
        return std::make_shared<PWXMapScale>(RVMeasurement::measurementWithDoubleValue(cm, RVUnitLength::centimeters()),
                                             RVMeasurement::measurementWithDoubleValue(km, RVUnitLength::kilometers()));
    }

    Ref<RVCartavelDocument> document;
    Ref<PWDrawing> drawing;
};

TEST_F(DrawingSetupTest, MapScaleChangesAreUndoableAndAnnounced)
{
    Counter will(RVCartavelDocument::kMapScaleWillChangeNotification, document.get());
    Counter did(RVCartavelDocument::kMapScaleDidChangeNotification, document.get());
    const Ref<PWXMapScale> before = document->mapScale();
    const int steps = undo().numberOfUndoActions();

    // An equal copy of the current scale posts no change and records no undo step.
    document->setMapScale(std::static_pointer_cast<PWXMapScale>(before->copy()));
    QCoreApplication::processEvents();
    EXPECT_EQ(did.count, 0) << "an equal scale changes nothing";
    EXPECT_EQ(undo().numberOfUndoActions(), steps);

    document->setMapScale(scale(2, 1));
    QCoreApplication::processEvents();
    EXPECT_EQ(will.count, 1);
    EXPECT_EQ(did.count, 1);
    ASSERT_EQ(undo().numberOfUndoActions(), steps + 1);
    EXPECT_EQ(undo().undoActionName(), QStringLiteral("Change Map Scale"));
    undo().undo();
    EXPECT_TRUE(document->mapScale()->isEqualToMapScale(before.get()));
    undo().redo();
    EXPECT_TRUE(document->mapScale()->isEqualToMapScale(scale(2, 1).get()));
    // One post for the change, one for the undo and one for the redo make three.
    EXPECT_EQ(did.count, 3);
}

TEST_F(DrawingSetupTest, UnitDisplayOptionsChooseTheDisplayedUnit)
{
    document->setUnitDisplayOption(0);
    Counter changed(RVCartavelDocument::kDisplayUnitOptionsChangedNotification, document.get());
    document->setMapScale(scale(4, 1)); // 1:25,000
    document->setUnitDisplayOption(0);
    // The option was already 0 before the counter started, so setting 0 again posts nothing.
    EXPECT_EQ(changed.count, 0) << "the same option posts nothing";

    const auto cm = RVUnitLength::centimeters();
    const Ref<RVMeasurement> twoCm = RVMeasurement::measurementWithDoubleValue(2, cm);
    struct Case {
        int option;
        Ref<RVUnitLength> unit;
        double multiplier;
        double converted; // 2 cm on paper, in the converted measurement's unit
    };
    // Option 0 shows drawing units, option 1 shows points and option 2 shows ground kilometres. At
    // 1:25,000, 2 cm on paper is 50,000 cm on the ground, which is 0.5 km.
    const Case cases[] = {
        {0, cm, cm->conversionFactorForPoints(), 2.0},
        {1, RVUnitLength::points(), 1.0, 2 * cm->conversionFactorForPoints()},
        {2, RVUnitLength::kilometers(), 25000.0, 0.5},
    };
    for (const Case& c : cases) {
        document->setUnitDisplayOption(c.option);
        EXPECT_TRUE(document->convertedDisplayUnitsForDrawing(*drawing)->isEqualToUnit(c.unit)) << c.option;
        EXPECT_NEAR(document->conversionMultiplierForDisplayUnits(), c.multiplier, 1e-6) << c.option;
        EXPECT_NEAR(document->convertedMeasurement(twoCm, *drawing)->doubleValue(), c.converted, 1e-9) << c.option;
        EXPECT_TRUE(drawing->delegateConvertedDisplayUnits()->isEqualToUnit(c.unit)) << "the drawing asks the document";
    }
    // Within the loop, setting 0 again posts nothing, while changing to 1 and then to 2 posts once
    // each.
    EXPECT_EQ(changed.count, 2);

    // Ground units need a map scale; without one lengths read in drawing units.
    document->setMapScale(nullptr);
    // With no scale, option 2 falls back to centimetres, the drawing's own units.
    EXPECT_TRUE(document->convertedDisplayUnitsForDrawing(*drawing)->isEqualToUnit(cm));
    EXPECT_NEAR(document->conversionMultiplierForDisplayUnits(), cm->conversionFactorForPoints(), 1e-9);
    EXPECT_NEAR(document->convertedMeasurement(twoCm, *drawing)->doubleValue(), 2.0, 1e-9);
}

TEST_F(DrawingSetupTest, TheSettingsDictionaryDescribesTheDrawing)
{
    // Points equal to 1 cm and 2 cm, which the settings read back divided by the unit factor as
    // left 1 and bottom 2.
    drawing->setMargins(28.3464566929, 0, 0, 56.6929133858);
    QVariantMap settings = document->dictionaryOfDrawingSettings();
    const double factor = drawing->unitToPointsConversionFactor();
    EXPECT_EQ(settings.value("kCVLDrawingSizeBaseValue").toSizeF(), drawing->drawingSize());
    EXPECT_DOUBLE_EQ(settings.value("kCVLDrawingUnitConversionValue").toDouble(), factor);
    EXPECT_NEAR(settings.value("kCVLDrawingMarginLeftValue").toDouble(), 1.0, 1e-9);
    EXPECT_NEAR(settings.value("kCVLDrawingMarginBottomValue").toDouble(), 2.0, 1e-9);
    EXPECT_NEAR(settings.value("kCVLDrawingSizeHorizontalValue").toDouble(), drawing->drawingSize().width() / factor,
                1e-9);
    EXPECT_EQ(settings.value("kCVLDrawingUnitAbbreviatedStringValue").toString(), QStringLiteral("cm"));
    EXPECT_FALSE(settings.value("kCVLPortraitOrLandscape").toBool()) << "the default page is wider than high";
    EXPECT_EQ(settings.value("kCVLGridThemeSelectorValue").toInt(), 1);
    // The index grid key is present and true, but the drawing grid key is left out while the
    // drawing has a grid.
    EXPECT_TRUE(settings.value("kCVLIndexGridMissing").toBool());
    EXPECT_FALSE(settings.contains("kCVLDrawingGridMissing"));
    // The grid was locked, as new drawings have it; building the dictionary unlocks it.
    EXPECT_FALSE(settings.value("kCVLGridLockedValue").toBool()) << "the grid is unlocked for the sheet";
    EXPECT_FALSE(drawing->gridLayer()->locked());
    EXPECT_TRUE(pf::fromVariant<Ref<PWXMapScale>>(settings.value("CVLQ_MAP_SCALE_INFO_KEY")));
    EXPECT_TRUE(pf::fromVariant<Ref<RVUnitLength>>(settings.value("kCVLDrawingModernUnitsKey")));

    // Without a grid layer the settings say so, and every grid key is left out.
    drawing->removeLayer(drawing->gridLayer());
    settings = document->dictionaryOfDrawingSettings();
    EXPECT_TRUE(settings.value("kCVLDrawingGridMissing").toBool());
    for (const char* key :
         {"kCVLGridSpanMultiplierValue", "kCVLGridVisibleValue", "kCVLGridTypeValue", "kCVLGridLockedValue"})
        EXPECT_FALSE(settings.contains(key)) << key;
}

TEST_F(DrawingSetupTest, ASetUpIsOneStepThatUndoesToTheOriginalSettings)
{
    const QSizeF size = drawing->drawingSize();
    const double span = drawing->gridLayer()->spanMultiplier();
    const Ref<PWXMapScale> mapScale = document->mapScale();
    const QColor paper = drawing->paperColour().qColor();
    QVariantMap settings = document->beginDrawingSetUp();
    settings["kCVLPaperColourValue"] = QColor(Qt::yellow);
    // Counts undo steps only after the set-up has begun.
    const int steps = undo().numberOfUndoActions();
    settings["kCVLDrawingSizeBaseValue"] = QSizeF(600, 400);
    settings["kCVLDrawingMarginLeftValue"] = 1.0;
    settings["kCVLGridSpanMultiplierValue"] = 2.0;
    settings["kCVLDrawingModernUnitsKey"] = pf::toVariant(RVUnitLength::inches());
    settings["CVLQ_MAP_SCALE_INFO_KEY"] = pf::toVariant(scale(1, 1));

    // Previewing applies the settings to the drawing at once but records no undo step.
    document->performDrawingSetUpWithOptions(settings, true);
    EXPECT_EQ(drawing->drawingSize(), QSizeF(600, 400)) << "a preview shows the settings";
    QCoreApplication::processEvents();
    EXPECT_EQ(undo().numberOfUndoActions(), steps) << "previews make no undo steps";

    ASSERT_TRUE(document->performDrawingSetUpWithOptions(settings, false));
    QCoreApplication::processEvents();
    const double cm = RVUnitLength::centimeters()->conversionFactorForPoints();
    EXPECT_EQ(drawing->drawingSize(), QSizeF(600, 400));
    // The left margin of 1 is multiplied by the settings' unit factor, still that of centimetres,
    // so it becomes about 28.35 points, even though the units switch to inches.
    EXPECT_NEAR(drawing->leftMargin(), cm, 1e-9) << "margins are multiplied by the unit factor of the settings";
    EXPECT_DOUBLE_EQ(drawing->gridLayer()->spanMultiplier(), 2.0);
    EXPECT_TRUE(drawing->units()->isEqualToUnit(RVUnitLength::inches()));
    EXPECT_EQ(drawing->paperColour().qColor(), QColor(Qt::yellow));
    EXPECT_TRUE(drawing->gridLayer()->locked()) << "a set-up locks the grid";
    ASSERT_EQ(undo().numberOfUndoActions(), steps + 1);
    EXPECT_EQ(undo().undoActionName(), QStringLiteral("Drawing Setup"));

    // A single undo restores the size, margins, grid span, units, map scale and paper colour
    // together.
    undo().undo();
    EXPECT_EQ(drawing->drawingSize(), size);
    EXPECT_NEAR(drawing->leftMargin(), 0.0, 1e-9);
    EXPECT_DOUBLE_EQ(drawing->gridLayer()->spanMultiplier(), span);
    EXPECT_TRUE(drawing->units()->isEqualToUnit(RVUnitLength::centimeters()));
    EXPECT_TRUE(document->mapScale()->isEqualToMapScale(mapScale.get()));
    EXPECT_EQ(drawing->paperColour().qColor(), paper) << "the paper colour the drawing had, or none";
    undo().redo();
    EXPECT_EQ(drawing->drawingSize(), QSizeF(600, 400));
    EXPECT_NEAR(drawing->leftMargin(), cm, 1e-9);
    EXPECT_TRUE(drawing->units()->isEqualToUnit(RVUnitLength::inches()));
    EXPECT_TRUE(document->mapScale()->isEqualToMapScale(scale(1, 1).get()));
}

TEST_F(DrawingSetupTest, SettingsWithoutAUsablePageAreRefused)
{
    const QVariantMap original = document->beginDrawingSetUp();
    const QSizeF size = drawing->drawingSize();
    struct Case {
        const char* what;
        const char* key;
        QVariant value;
    };
    const Case cases[] = {
        {"zero unit factor", "kCVLDrawingUnitConversionValue", 0.0},
        {"negative unit factor", "kCVLDrawingUnitConversionValue", -2.0},
        {"missing unit factor", "kCVLDrawingUnitConversionValue", QVariant()},
        {"zero size", "kCVLDrawingSizeBaseValue", QSizeF(0, 100)},
        {"negative size", "kCVLDrawingSizeBaseValue", QSizeF(100, -5)},
        {"margins eating the page", "kCVLDrawingMarginLeftValue", 1000.0},
        {"negative margin", "kCVLDrawingMarginTopValue", -1.0},
    };
    for (const Case& c : cases) {
        // Each case starts from the original settings with a valid size, so only the one bad value
        // is tested. A left margin of 1000 times the centimetre factor is about 28,346 points,
        // wider than the 600-point page.
        QVariantMap settings = original;
        settings["kCVLDrawingSizeBaseValue"] = QSizeF(600, 400);
        // An invalid QVariant marks a case where the key is removed instead of set.
        if (c.value.isValid())
            settings[c.key] = c.value;
        else
            settings.remove(c.key);
        EXPECT_FALSE(document->performDrawingSetUpWithOptions(settings, false)) << c.what;
        // A refused set-up leaves the drawing's size unchanged.
        EXPECT_EQ(drawing->drawingSize(), size) << c.what;
    }
    // Numbers beyond any count leave the grid as it was.
    QVariantMap huge = original;
    // Out-of-range grid numbers do not refuse the set-up: it succeeds, and the grid type stays 0
    // and the divisions keep their value.
    huge["kCVLGridTypeValue"] = 1e20;
    huge["kCVLGridDivisionsValue"] = -1e12;
    const int divisions = drawing->gridLayer()->divisions();
    EXPECT_TRUE(document->performDrawingSetUpWithOptions(huge, false));
    EXPECT_EQ(drawing->gridType(), 0);
    EXPECT_EQ(drawing->gridLayer()->divisions(), divisions);

    // An empty settings map throws instead of returning false, both for a commit and for a
    // preview.
    EXPECT_THROW(document->performDrawingSetUpWithOptions(QVariantMap(), false), pf::Exception);
    EXPECT_THROW(document->performDrawingPreviewWithOptions(QVariantMap()), pf::Exception);
}

TEST_F(DrawingSetupTest, CancellingRestoresTheSettingsAndTheGridLock)
{
    // Covers both lock states: beginning a set-up unlocks the grid, and cancelling restores the
    // lock it had along with the previewed settings.
    for (bool locked : {true, false}) {
        drawing->gridLayer()->setLocked(locked);
        const QSizeF size = drawing->drawingSize();
        QVariantMap settings = document->beginDrawingSetUp();
        EXPECT_FALSE(drawing->gridLayer()->locked());
        settings["kCVLDrawingSizeBaseValue"] = QSizeF(300, 300);
        settings["kCVLGridVisibleValue"] = false;
        document->performDrawingSetUpWithOptions(settings, true);
        EXPECT_FALSE(drawing->gridLayer()->visible());
        document->cancelDrawingSetUp();
        EXPECT_EQ(drawing->drawingSize(), size);
        EXPECT_TRUE(drawing->gridLayer()->visible());
        EXPECT_EQ(drawing->gridLayer()->locked(), locked);
    }
}

// File > Graph Paper... on a drawing without graph paper offers to add some, as one undo step.
TEST_F(DrawingSetupTest, GraphPaperIsOfferedToADrawingWithout)
{
    pf::Ref<PWGridLayer> old = drawing->gridLayer();
    ASSERT_TRUE(old);
    {
        // Removes the grid without recording an undo step, so the undo loop below cannot bring it
        // back.
        pf::UndoRegistrationDisabled quiet(drawing->undoManager());
        drawing->removeLayer(old);
    }
    ASSERT_FALSE(drawing->gridLayer());
    drawing->setUnits(RVUnitLength::points()); // as a drawing read from an SVG file has
    QCoreApplication::processEvents();

    // Declining adds nothing.
    pf::PresentationHook::set([](QWidget* dialog) { dialog->close(); });
    document->openGridSettingsPanel({});
    EXPECT_FALSE(drawing->gridLayer());

    // Accepting adds locked graph paper under every layer, and opens the set-up on it.
    QStringList seen;
    // Clicks the button that accepts the offer; any other dialog is closed.
    pf::PresentationHook::set([&seen](QWidget* dialog) {
        seen.append(dialog->windowTitle());
        for (auto* button : dialog->findChildren<QAbstractButton*>())
            if (button->text() == QStringLiteral("Add Graph Paper")) {
                button->click();
                return;
            }
        dialog->close();
    });
    document->openGridSettingsPanel({});
    // Clears the hook so dialogs shown later are no longer intercepted.
    pf::PresentationHook::set({});
    pf::Ref<PWGridLayer> grid = drawing->gridLayer();
    ASSERT_TRUE(grid);
    // The layer with the last index is the bottom layer, since the front of the list is the top.
    EXPECT_EQ(drawing->indexOfLayer(grid.get()), drawing->countOfLayers() - 1) << "the bottom layer";
    EXPECT_EQ(grid->layerName(), QStringLiteral("Graph Paper"));
    // The span is about 28 points even though the drawing is in points, so the paper gets a
    // spacing near one centimetre.
    EXPECT_NEAR(grid->spanDistance(), 28.0, 1.0) << "about a centimetre, not one point";
    // Adding fails while the drawing already has a grid.
    EXPECT_FALSE(document->addGraphPaper()) << "only one";
    QCoreApplication::processEvents();
    // Undoes at most three steps and stops once the grid is gone.
    for (int i = 0; i < 3 && drawing->gridLayer(); ++i)
        undo().undo(); // the set-up the dialog began, then the adding
    EXPECT_FALSE(drawing->gridLayer());

    // Adding directly gives a locked grid and an undo step named for it.
    ASSERT_TRUE(document->addGraphPaper());
    EXPECT_TRUE(drawing->gridLayer()->locked());
    QCoreApplication::processEvents();
    EXPECT_EQ(undo().undoActionName(), QStringLiteral("Add Graph Paper"));
}

} // namespace
