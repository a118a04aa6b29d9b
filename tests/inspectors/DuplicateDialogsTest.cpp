/*
 * Drives the linear, polar and parallel duplication sheets through their controllers and checks
 * what each one hands on. The fake document is a recorder object that registers selector-named
 * methods and logs the name and arguments of each call. The fixture shows an 800×600 parent window
 * and creates a fresh recorder for every test, and it ends any sheet still attached at teardown.
 * The centre-picking tests queue synthetic mouse and key events before entering sample mode, so
 * those queued events are what the controller reads. The last test goes through a real document
 * and counts the objects on the layer after each sheet's duplication.
 */
#include "inspectors/CVLParallelDuplicateController.h"
#include "inspectors/DuplicateDialogFields.h"
#include "inspectors/RVLinearDuplicateController.h"
#include "inspectors/RVPolarDuplicateController.h"

#include "../app/DocumentTestSupport.h"

#include "frameworks/penwork/drawables/PWDrawableShape.h"
#include "frameworks/penwork/layers/PWObjectDrawingLayer.h"
#include "platform/foundation/ClassBuilder.h"
#include "platform/foundation/Variant.h"
#include "platform/ui/Event.h"
#include "platform/ui/EventQueue.h"
#include "platform/ui/Sheet.h"
#include "platform/ui/Window.h"

#include <QCoreApplication>

#include <limits>

#include <gtest/gtest.h>

namespace {

using pf::Ref;

// A document stand-in that records what the sheets hand it.
class DuplicationRecorder : public pf::Object {
    PF_CLASS(DuplicationRecorder)
public:
    // Names are appended in call order, and tests compare the whole list, so any unexpected extra
    // call makes them fail.
    QStringList calls;
    // Only the most recent call's arguments are kept; each record overwrites them.
    QVariantList lastArguments;
    // Answer given to countOfItemsInSelection; the polar tests set it to 2 or 1 to switch
    // auto-fitting off or on.
    qint64 selected = 1;
    void record(const char* name, const QVariantList& arguments)
    {
        calls.append(QString::fromLatin1(name));
        lastArguments = arguments;
    }
};

// Without the duplication operations: a sheet must not call what is not there.
class SilentDelegate : public pf::Object {
    PF_CLASS(SilentDelegate)
};

} // namespace

// The selector strings are the names the sheets' calls are matched against; every duplication
// handler records its call and returns true.
PF_DEFINE_CLASS_NAMED(DuplicationRecorder, pf::Object, "DuplicateDialogsTestRecorder")
{
    b.method("doLinearDuplicateCopies:offset:", [](DuplicationRecorder& r, const QVariantList& a) {
        r.record("linear", a);
        return QVariant(true);
    });
    b.method("doPolarDuplicateCopies:centre:incAngle:rotateCopies:", [](DuplicationRecorder& r, const QVariantList& a) {
        r.record("polar", a);
        return QVariant(true);
    });
    b.method("doAutoPolarDuplicateWithCentre:", [](DuplicationRecorder& r, const QVariantList& a) {
        r.record("auto", a);
        return QVariant(true);
    });
    b.method("parallelCopyWithOffset:numberOfCopies:smooth:", [](DuplicationRecorder& r, const QVariantList& a) {
        r.record("parallel", a);
        return QVariant(true);
    });
    // Hands back the current value of selected, so a test can change the selection size between
    // sheets.
    b.method("countOfItemsInSelection",
             [](DuplicationRecorder& r, const QVariantList&) { return QVariant(r.selected); });
    // Ten grid units a pixel, measured from the screen's origin.
    b.method("gridPointForGlobalPoint:snapToGrid:", [](DuplicationRecorder& r, const QVariantList& a) {
        // Also logs "grid", so sampling a centre adds an entry to calls; the centre-picking tests
        // do not inspect calls.
        r.calls.append(QStringLiteral("grid"));
        const QPointF global = a.value(0).toPointF();
        // The snap flag is ignored; for example the global point (450, 720) becomes the grid point
        // (45, 72).
        return QVariant(QPointF(global.x() / 10, global.y() / 10));
    });
}

// Registers no methods, so none of the duplication or grid selectors can be found on it.
PF_DEFINE_CLASS_NAMED(SilentDelegate, pf::Object, "DuplicateDialogsTestSilentDelegate")
{
}

namespace {

class DuplicateDialogs : public ::testing::Test {
protected:
    void SetUp() override
    {
        parent = std::make_unique<pf::Window>();
        // A shown parent with a known frame gives the sheets a visible window to attach to, and
        // gives centre picking a global geometry to map points from.
        parent->setGeometry(100, 100, 800, 600);
        parent->show();
        recorder = std::make_shared<DuplicationRecorder>();
    }
    void TearDown() override
    {
        // The list holds just the one attached sheet; the null check skips the case where OK or
        // cancel already ended it.
        for (QWidget* sheet : {pf::Sheet::attachedSheet(parent.get())})
            if (sheet)
                pf::Sheet::endSheet(sheet, 0);
    }
    // Sets the text without firing the field's action, so each test calls the matching action
    // itself when it needs the sheet to revalidate.
    static void type(pf::TextField* field, const QString& text) { field->setStringValue(text); }

    std::unique_ptr<pf::Window> parent;
    Ref<DuplicationRecorder> recorder;
};

// Parsing rules: surrounding spaces are trimmed, fractions and values of zero or below are numbers
// but not copy counts, non-finite or float-overflowing text is neither, and a count above the
// maximum is clamped rather than refused.
TEST(DuplicateDialogFieldsTest, OnlyUsableNumbersAndCopyCountsPass)
{
    using namespace DuplicateDialogFields;
    struct Case {
        const char* text;
        std::optional<double> number;
        std::optional<int> copies;
    };
    const Case cases[] = {
        {"3", 3.0, 3},
        {" 12 ", 12.0, 12},
        {"2.5", 2.5, std::nullopt},
        {"0", 0.0, std::nullopt},
        {"-4", -4.0, std::nullopt},
        {"", std::nullopt, std::nullopt},
        {"abc", std::nullopt, std::nullopt},
        {"inf", std::nullopt, std::nullopt},
        {"nan", std::nullopt, std::nullopt},
        {"1e39", std::nullopt, std::nullopt}, // beyond a single-precision float
        {"1e300", std::nullopt, std::nullopt},
        {"20000", 20000.0, maximumCopies()},
    };
    for (const Case& c : cases) {
        // Both sides are optionals, so a value where nullopt was expected, or the reverse, fails;
        // the text is streamed into the failure message.
        EXPECT_EQ(number(QString::fromLatin1(c.text)), c.number) << c.text;
        EXPECT_EQ(copies(QString::fromLatin1(c.text)), c.copies) << c.text;
    }
    // Pins the cap at 10000, the figure the capping test below expects.
    EXPECT_EQ(maximumCopies(), 10000);
}

TEST_F(DuplicateDialogs, LinearSheetPassesItsValuesOnOKAndNothingOnCancel)
{
    RVLinearDuplicateController controller;
    controller.beginLinearDuplicationDialog(parent.get(), recorder);
    EXPECT_EQ(pf::Sheet::attachedSheet(parent.get()), controller.window());
    type(controller.numberOfCopiesTextField(), QStringLiteral("4"));
    type(controller.xOffsetTextField(), QStringLiteral("2.5"));
    type(controller.yOffsetTextField(), QStringLiteral("-1"));
    // Revalidates after the three fields were typed into, which is what enables OK.
    controller.xyOffsetAction({});
    EXPECT_TRUE(controller.okButton()->isEnabled());
    controller.okAction({});
    ASSERT_EQ(recorder->calls, QStringList{QStringLiteral("linear")});
    EXPECT_EQ(recorder->lastArguments.value(0).toInt(), 4);
    // The offset arrives as a size whose width is the x offset and whose height is the y offset.
    EXPECT_EQ(recorder->lastArguments.value(1).toSizeF(), QSizeF(2.5, -1));
    // A successful OK ends the sheet.
    EXPECT_FALSE(controller.window()->isVisible());

    // The same controller is opened again; cancelling must leave the single earlier call as the
    // only one.
    controller.beginLinearDuplicationDialog(parent.get(), recorder);
    controller.cancelAction({});
    EXPECT_EQ(recorder->calls.size(), 1) << "cancel calls nothing";
}

TEST_F(DuplicateDialogs, LinearSheetRefusesUnusableValues)
{
    RVLinearDuplicateController controller;
    controller.beginLinearDuplicationDialog(parent.get(), recorder);
    // Each row is copies, x, y and holds exactly one unusable field: an empty, zero, negative or
    // fractional count, or an infinite, NaN, empty or float-overflowing offset.
    const std::tuple<const char*, const char*, const char*> refused[] = {
        {"", "1", "1"},    {"0", "1", "1"},   {"-2", "1", "1"}, {"1.5", "1", "1"},
        {"3", "inf", "0"}, {"3", "1", "nan"}, {"3", "", "0"},   {"3", "1", "1e40"},
    };
    for (const auto& [copies, x, y] : refused) {
        type(controller.numberOfCopiesTextField(), QString::fromLatin1(copies));
        type(controller.xOffsetTextField(), QString::fromLatin1(x));
        type(controller.yOffsetTextField(), QString::fromLatin1(y));
        // Even when the bad value is an offset, the copies action turns OK off, so it rechecks
        // every field.
        controller.numberOfCopiesAction({});
        EXPECT_FALSE(controller.okButton()->isEnabled()) << copies << " " << x << " " << y;
        controller.okAction({}); // Return in a field
        // A refused OK leaves the sheet attached instead of ending it.
        EXPECT_EQ(pf::Sheet::attachedSheet(parent.get()), controller.window()) << "the sheet stays up";
    }
    // Even a sheet ended with OK behind the button's back hands nothing unusable on.
    pf::Sheet::endSheet(controller.window(), 1);
    // Not one of the eight refused rows, nor the forced end, reached the recorder.
    EXPECT_TRUE(recorder->calls.isEmpty());
}

TEST_F(DuplicateDialogs, LinearCopyCountsBeyondTheMaximumAreCapped)
{
    RVLinearDuplicateController controller;
    controller.beginLinearDuplicationDialog(parent.get(), recorder);
    type(controller.numberOfCopiesTextField(), QStringLiteral("250000"));
    controller.okAction({});
    ASSERT_EQ(recorder->calls, QStringList{QStringLiteral("linear")});
    // 250000 is not refused; it is passed on clamped to the 10000 maximum.
    EXPECT_EQ(recorder->lastArguments.value(0).toInt(), 10000);
}

TEST_F(DuplicateDialogs, PolarSheetSetUpFollowsTheSelection)
{
    RVPolarDuplicateController controller;
    recorder->selected = 2;
    controller.beginPolarDuplicationDialog(parent.get(), recorder);
    // Defaults of 7 copies and 45° fit 360 / (7 + 1): the original plus its copies fill the full
    // turn.
    EXPECT_EQ(controller.copiesTextField()->stringValue(), QStringLiteral("7"));
    EXPECT_EQ(controller.angleIncrementTextField()->stringValue(), QStringLiteral("45"));
    EXPECT_EQ(controller.rotateCopiesCheckbox()->state(), pf::ControlState::On);
    // Auto-fitting is offered for a selection of one object only.
    EXPECT_FALSE(controller.autoFitCircleCheckbox()->isEnabled()) << "two objects cannot be fitted";
    controller.cancelAction({});

    recorder->selected = 1;
    controller.beginPolarDuplicationDialog(parent.get(), recorder);
    EXPECT_TRUE(controller.autoFitCircleCheckbox()->isEnabled());
    type(controller.copiesTextField(), QStringLiteral("3"));
    controller.copiesAction({});
    // 360 / (3 + 1) = 90.
    EXPECT_EQ(controller.angleIncrementTextField()->doubleValue(), 90.0);
    type(controller.copiesTextField(), QStringLiteral("0"));
    controller.copiesAction({});
    // A refused count leaves the last derived angle in place.
    EXPECT_EQ(controller.angleIncrementTextField()->doubleValue(), 90.0) << "no angle from a refused count";
    EXPECT_FALSE(controller.okButton()->isEnabled());
    controller.cancelAction({});
    EXPECT_TRUE(recorder->calls.isEmpty()) << "cancelling calls nothing";
}

TEST_F(DuplicateDialogs, PolarSheetHandsOnManualOrAutomaticDuplication)
{
    RVPolarDuplicateController controller;
    controller.beginPolarDuplicationDialog(parent.get(), recorder);
    type(controller.centreXTextField(), QStringLiteral("5"));
    type(controller.centreYTextField(), QStringLiteral("-2"));
    type(controller.copiesTextField(), QStringLiteral("5"));
    controller.copiesAction({});
    // Switched off so the fourth argument can be checked as false.
    controller.rotateCopiesCheckbox()->setState(pf::ControlState::Off);
    controller.duplicateAction({});
    ASSERT_EQ(recorder->calls, QStringList{QStringLiteral("polar")});
    EXPECT_EQ(recorder->lastArguments.value(0).toInt(), 5);
    EXPECT_EQ(recorder->lastArguments.value(1).toPointF(), QPointF(5, -2));
    // 360 / (5 + 1) = 60, derived from the count by copiesAction.
    EXPECT_DOUBLE_EQ(recorder->lastArguments.value(2).toDouble(), 60.0);
    EXPECT_FALSE(recorder->lastArguments.value(3).toBool());

    controller.beginPolarDuplicationDialog(parent.get(), recorder);
    type(controller.centreXTextField(), QStringLiteral("1"));
    type(controller.centreYTextField(), QStringLiteral("1"));
    controller.autoFitCircleCheckbox()->setState(pf::ControlState::On);
    controller.rotateCopiesCheckbox()->setState(pf::ControlState::Off);
    // Turning auto-fit on disables the count and angle fields and forces rotation on.
    controller.autoFitAction({});
    EXPECT_FALSE(controller.copiesTextField()->isEnabled());
    EXPECT_FALSE(controller.angleIncrementTextField()->isEnabled());
    EXPECT_EQ(controller.rotateCopiesCheckbox()->state(), pf::ControlState::On);
    type(controller.angleIncrementTextField(), QStringLiteral("nonsense")); // not needed when fitting
    // checkOKButton returns validity directly; the disabled angle field does not count against it.
    EXPECT_TRUE(controller.checkOKButton());
    controller.duplicateAction({});
    // With auto-fit on, duplicateAction calls the auto selector, whose single argument is the
    // centre.
    EXPECT_EQ(recorder->calls.last(), QStringLiteral("auto"));
    EXPECT_EQ(recorder->lastArguments.value(0).toPointF(), QPointF(1, 1));

    controller.beginPolarDuplicationDialog(parent.get(), recorder);
    // The centre is checked on its own: both an empty x and an infinite x turn OK off.
    type(controller.centreXTextField(), QString());
    controller.centreAction({});
    EXPECT_FALSE(controller.okButton()->isEnabled()) << "an empty centre";
    type(controller.centreXTextField(), QStringLiteral("inf"));
    controller.centreAction({});
    EXPECT_FALSE(controller.okButton()->isEnabled()) << "a centre out of reach";
}

// Centre picking ----------------------------------------------------------------------------

class CentrePicking : public DuplicateDialogs {
protected:
    void SetUp() override
    {
        // Opens a polar sheet with a valid centre (3, 4), so each test can see whether picking
        // replaced, kept or emptied it.
        DuplicateDialogs::SetUp();
        controller = std::make_shared<RVPolarDuplicateController>();
        controller->beginPolarDuplicationDialog(parent.get(), recorder);
        sheet = controller->window();
        type(controller->centreXTextField(), QStringLiteral("3"));
        type(controller->centreYTextField(), QStringLiteral("4"));
        controller->centreAction({});
    }
    void TearDown() override
    {
        // Ends this fixture's own sheet first, so the base teardown then finds none attached.
        pf::Sheet::endSheet(sheet, 0);
        DuplicateDialogs::TearDown();
    }
    // A made event at a global Qt point.
    void post(int type, QPointF global)
    {
        // Turns the global Qt point into a sheet-local one, then into window coordinates as the
        // event expects.
        const QPointF inSheet = global - QPointF(sheet->mapToGlobal(QPointF(0, 0)));
        const QPointF location = pf::Event::windowPointFromQt(sheet, inSheet);
        // KeyDown builds a key event for the character "x"; any other type builds a mouse event,
        // and number is incremented each time so no two mouse events share it.
        pf::Event event = type == pf::KeyDown
            ? pf::Event::keyEvent(type, location, 0, pf::Event::now(), 0, QStringLiteral("x"), QStringLiteral("x"),
                                  false, 7)
            : pf::Event::mouseEvent(type, location, 0, pf::Event::now(), 0, ++number, 1, 1);
        // Addressed to the sheet so the controller's event loop receives it.
        event.window = sheet;
        pf::EventQueue::shared().postEvent(event, false);
    }
    // 40 and 60 points beyond the frame's bottom-right corner, so the point is outside the sheet.
    QPointF outside() const { return QPointF(sheet->frameGeometry().bottomRight()) + QPointF(40, 60); }
    QPointF inside() const { return QRectF(sheet->frameGeometry()).center(); }

    Ref<RVPolarDuplicateController> controller;
    QWidget* sheet = nullptr;
    int number = 1000;
};

TEST_F(CentrePicking, ReleasingOverTheDrawingKeepsThePickedPoint)
{
    // The events are queued before sample mode starts; sampleCentrePointModeAction consumes them
    // and finishes on the mouse-up.
    const QPointF target = outside();
    post(pf::MouseMoved, target - QPointF(20, 20));
    post(pf::LeftMouseDown, target);
    post(pf::LeftMouseUp, target);
    controller->sampleCentrePointModeAction({});
    EXPECT_FALSE(controller->isSampleMode());
    // Grid points are a tenth of global points, as the recorder computes, so a target at (1040,
    // 760) would give a centre of (104, 76).
    EXPECT_NEAR(controller->centreXTextField()->doubleValue(), target.x() / 10, 1e-9);
    EXPECT_NEAR(controller->centreYTextField()->doubleValue(), target.y() / 10, 1e-9);
    EXPECT_TRUE(controller->okButton()->isEnabled());
    // The sample button returns to Off once the mode ends.
    EXPECT_EQ(controller->sampleModeButton()->state(), pf::ControlState::Off);
}

TEST_F(CentrePicking, AKeyOrAReleaseInsideTheSheetEmptiesTheCentre)
{
    // One pass ends the sampling with a key press, the other with a click released inside the
    // sheet.
    for (bool key : {true, false}) {
        // The centre is reset on each pass because the previous pass emptied it.
        type(controller->centreXTextField(), QStringLiteral("3"));
        type(controller->centreYTextField(), QStringLiteral("4"));
        post(pf::MouseMoved, outside());
        if (key) {
            post(pf::KeyDown, outside());
        } else {
            post(pf::LeftMouseDown, inside());
            post(pf::LeftMouseUp, inside());
        }
        controller->sampleCentrePointModeAction({});
        EXPECT_FALSE(controller->isSampleMode()) << key;
        EXPECT_TRUE(controller->centreXTextField()->stringValue().isEmpty()) << key;
        EXPECT_TRUE(controller->centreYTextField()->stringValue().isEmpty()) << key;
        EXPECT_FALSE(controller->okButton()->isEnabled()) << key;
    }
}

TEST_F(CentrePicking, NeedsADelegateThatFindsGridPoints)
{
    // Without a grid-point method the sampling stops at once and the typed centre is kept.
    controller->setDelegate(std::make_shared<SilentDelegate>());
    controller->sampleCentrePointModeAction({});
    EXPECT_FALSE(controller->isSampleMode());
    EXPECT_EQ(controller->centreXTextField()->stringValue(), QStringLiteral("3"));
}

TEST_F(DuplicateDialogs, ParallelSheetStartsFromItsDefaultsAndCallsOnlyWhatIsThere)
{
    CVLParallelDuplicateController controller;
    controller.beginParallelDuplicateDialogOnParent(parent.get(), recorder);
    // Defaults: one copy, offset 30, smoothing off.
    EXPECT_EQ(controller.copiesTextField()->stringValue(), QStringLiteral("1"));
    EXPECT_EQ(controller.offsetTextField()->stringValue(), QStringLiteral("30"));
    EXPECT_EQ(controller.smoothCheckbox()->state(), pf::ControlState::Off);
    type(controller.offsetTextField(), QStringLiteral("-12.5"));
    type(controller.copiesTextField(), QStringLiteral("3"));
    controller.smoothCheckbox()->setState(pf::ControlState::On);
    controller.okAction({});
    ASSERT_EQ(recorder->calls, QStringList{QStringLiteral("parallel")});
    // The argument order is offset, copies, smooth.
    EXPECT_DOUBLE_EQ(recorder->lastArguments.value(0).toDouble(), -12.5);
    EXPECT_EQ(recorder->lastArguments.value(1).toInt(), 3);
    EXPECT_TRUE(recorder->lastArguments.value(2).toBool());

    controller.beginParallelDuplicateDialogOnParent(parent.get(), recorder);
    type(controller.copiesTextField(), QStringLiteral("0"));
    // This sheet revalidates through controlTextDidChange rather than through a field action.
    controller.controlTextDidChange(*controller.copiesTextField());
    EXPECT_FALSE(controller.okButton()->isEnabled());
    controller.cancelAction({});

    // The silent delegate has no parallel method; OK still ends the sheet, and the recorder keeps
    // its single earlier call.
    controller.beginParallelDuplicateDialogOnParent(parent.get(), std::make_shared<SilentDelegate>());
    type(controller.copiesTextField(), QStringLiteral("2"));
    controller.okAction({});
    EXPECT_FALSE(controller.window()->isVisible()) << "the sheet goes even when nothing answers";
    EXPECT_EQ(recorder->calls.size(), 1);
}

// Through the document ------------------------------------------------------------------------

TEST(DuplicateDialogsDocumentTest, TheSheetsValuesReachTheDocumentsDuplication)
{
    using namespace quillory::test;
    auto document = newDocument();
    ASSERT_TRUE(document);
    // Window controllers are made first so the document has a window to attach sheets to.
    document->makeWindowControllers();
    ASSERT_TRUE(document->windowControllers().first()->window());
    auto layer = document->activeObjectLayer();
    auto square = PWDrawableShape::drawableShapeWithRect(QRectF(10, 10, 20, 20));
    layer->addObject(square);
    // One 20×20 square is added and selected.
    layer->addObjectToSelection(square);

    document->linearDuplicate({});
    Ref<RVLinearDuplicateController> controller = document->linearDuplicateController();
    ASSERT_TRUE(controller);
    EXPECT_EQ(pf::Sheet::attachedSheet(document->windowForSheet()), controller->window());
    controller->numberOfCopiesTextField()->setStringValue(QStringLiteral("3"));
    controller->xOffsetTextField()->setStringValue(QStringLiteral("1"));
    controller->yOffsetTextField()->setStringValue(QStringLiteral("0"));
    controller->okAction({});
    // One original plus three copies.
    EXPECT_EQ(layer->countOfObjects(), 4);

    document->linearDuplicate({});
    // The document reuses its controller instead of making a second sheet.
    EXPECT_EQ(document->linearDuplicateController(), controller) << "one sheet a document";
    controller->numberOfCopiesTextField()->setStringValue(QStringLiteral("-1"));
    // OK with −1 is refused, so cancel is what dismisses the sheet, and the count stays at 4.
    controller->okAction({});
    controller->cancelAction({});
    EXPECT_EQ(layer->countOfObjects(), 4);

    document->polarDuplicate({});
    ASSERT_TRUE(document->polarDuplicateController());
    auto polar = document->polarDuplicateController();
    polar->copiesTextField()->setStringValue(QStringLiteral("2"));
    // Two copies give an increment of 360 / (2 + 1) = 120.
    polar->copiesAction({});
    polar->duplicateAction({});
    EXPECT_EQ(layer->countOfObjects(), 4 + 3 * 2) << "two copies of each of the three selected";

    // Values out of reach never reach the drawing, whoever calls.
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Each direct call with an infinite or NaN value returns false, and the count stays at the 10
    // reached above.
    EXPECT_FALSE(document->doLinearDuplicateCopies(2, QSizeF(inf, 0)));
    EXPECT_FALSE(document->doLinearDuplicateCopies(2, QSizeF(0, nan)));
    EXPECT_FALSE(document->doPolarDuplicateCopies(2, QPointF(nan, 0), 30, true));
    EXPECT_FALSE(document->doPolarDuplicateCopies(2, QPointF(0, 0), inf, true));
    EXPECT_FALSE(document->parallelCopyWithOffset(nan, 2, false));
    EXPECT_EQ(layer->countOfObjects(), 10);
    document->close();
}

} // namespace
