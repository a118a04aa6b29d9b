/*
 * Drives a gradient stop bar through its mouse, drop, menu-command and colour-panel entry points,
 * and checks the stops, selection and swatch boxes that result. The fixture gives every test a
 * 220-wide control whose target is a StopsListener, so each change the control reports adds one to
 * listener->changes. setStops replaces the gradient and then zeroes that count, so only changes
 * the test makes itself are counted. The at helper turns a fraction of the bar into a point.
 * positions reads back the stops' positions in the control's list order, rounded to thousandths so
 * that float noise does not break equality checks.
 */
#include "styleeditor/PWXGradientControl.h"

#include "platform/foundation/ClassBuilder.h"
#include "platform/ui/ColorPanel.h"
#include "platform/ui/Event.h"
#include "platform/ui/MenuItem.h"

#include <gtest/gtest.h>

namespace {

// The control sends its action to this object, and the method registered for it below counts each
// call in changes.
class StopsListener : public pf::Object {
    PF_CLASS(StopsListener)
public:
    int changes = 0;
};

// A control 220 wide: its interior runs from x 9 to 211 (202 wide), stops' boxes are 17 wide.
class GradientControlTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Keeps the shared colour panel from opening or taking colours while the control selects
        // stops; TearDown turns it back on after the control has been destroyed.
        pf::ColorPanel::disablePanel();
        listener = std::make_shared<StopsListener>();
        control = std::make_unique<PWXGradientControl>();
        control->setFrame(QRectF(0, 0, 220, 32));
        control->setTarget(listener.get());
        control->setAction(QStringLiteral("stopsChanged:"));
        control->setShowsPositionInfo(false);
        // Red at 0 and blue at 1 is the starting gradient for every test that does not set its
        // own.
        setStops({{pf::Color::red(), 0.0}, {pf::Color::blue(), 1.0}});
    }
    void TearDown() override
    {
        control.reset();
        pf::ColorPanel::enablePanel();
    }
    void setStops(const QList<pf::ColorStop>& stops)
    {
        control->setGradient(std::make_shared<pf::Gradient>(stops));
        listener->changes = 0;
    }
    // Maps a fraction of the bar to an x in the 9 to 211 interior: at(0.5) is (110, 16) and
    // at(1.0) is (211, 16). A y of 16 is the middle of the 32-high frame.
    static QPointF at(double position, double y = 16) { return QPointF(9 + position * 202, y); }
    QList<double> positions() const
    {
        QList<double> list;
        for (const auto& stop : control->stops())
            list.append(std::round(double(stop->position()) * 1000) / 1000);
        return list;
    }

    pf::Ref<StopsListener> listener;
    std::unique_ptr<PWXGradientControl> control;
};

} // namespace

// Registers stopsChanged:, the selector the fixture sets as the control's action, so every send
// from the control reaches this lambda.
PF_DEFINE_CLASS(StopsListener, pf::Object)
{
    b.method("stopsChanged:", [](StopsListener& self, const QVariantList&) {
        ++self.changes;
        return QVariant();
    });
}

TEST_F(GradientControlTest, AddingMovingAndDeletingStopsKeepsTwoAtLeast)
{
    // A new stop without a colour takes the gradient's colour where it lands.
    PWXColourStop* middle = control->addColorStop(std::nullopt, at(0.5));
    ASSERT_TRUE(middle);
    // The new stop is appended, not sorted, so positions() reads 0, 1, 0.5. Halfway from red to
    // blue gives a red of 0.5, and the gradient itself now blends to a blue of 0.5 there.
    EXPECT_EQ(positions(), (QList<double>{0, 1, 0.5}));
    EXPECT_NEAR(middle->colour().redComponent(), 0.5, 0.01);
    EXPECT_EQ(listener->changes, 1);
    EXPECT_NEAR(control->gradient()->interpolatedColorAtLocation(0.5).blueComponent(), 0.5, 0.01);

    // Dragging moves it (clamped at the ends, Shift steps by 1 %).
    control->mouseDownAt(at(0.5));
    // With Shift held the position snaps to whole percent, so the x for 0.3234 lands on 0.32. It
    // is compared after rounding to six places because positions are floats.
    control->mouseDraggedAt(at(0.3234), pf::ShiftKeyMask);
    EXPECT_DOUBLE_EQ(std::round(middle->position() * 1e6) / 1e6, 0.32);
    // An x of -20 lies left of the interior's start at 9, so the stop is clamped to 0.
    control->mouseDraggedAt(QPointF(-20, 16), 0);
    EXPECT_EQ(middle->position(), 0.0f);
    control->mouseUpAt(QPointF(-20, 16));
    // The stop that was clicked and dragged stays selected after the mouse comes up.
    EXPECT_EQ(control->selectedStop(), middle);

    // Out of the safe area it disappears from the bar, comes back inside, and is deleted when
    // released outside; the selection and the drag forget it.
    control->mouseDownAt(at(0.0));
    ASSERT_EQ(control->dragStop(), control->stopAtPoint(at(0.0)));
    PWXColourStop* dragged = control->dragStop();
    // A y of 100 is far below the 32-high frame, so with three stops the dragged stop becomes the
    // deletion candidate.
    control->mouseDraggedAt(QPointF(110, 100), 0);
    EXPECT_EQ(control->deletionCandidate(), dragged);
    control->mouseDraggedAt(at(0.2), 0);
    EXPECT_EQ(control->deletionCandidate(), nullptr);
    control->mouseDraggedAt(QPointF(110, 100), 0);
    // Released while it is still the candidate, the stop is removed, and the selection, the drag
    // stop and the candidate all clear.
    control->mouseUpAt(QPointF(110, 100));
    EXPECT_EQ(control->stops().size(), 2);
    EXPECT_EQ(control->selectedStop(), nullptr);
    EXPECT_EQ(control->dragStop(), nullptr);
    EXPECT_EQ(control->deletionCandidate(), nullptr);

    // With two stops left, dragging off moves instead of deleting; the remove command and
    // removing at a point refuse too.
    control->mouseDownAt(at(1.0));
    // Only two stops remain, so leaving the area marks no candidate.
    control->mouseDraggedAt(QPointF(110, 100), 0);
    EXPECT_EQ(control->deletionCandidate(), nullptr);
    control->mouseUpAt(QPointF(110, 100));
    // Neither removal at a point nor the remove command takes the bar below two stops.
    control->removeColorStopAtPoint(at(0.5));
    control->removeStop({});
    EXPECT_EQ(control->stops().size(), 2);
}

TEST_F(GradientControlTest, RemovingTheSelectedStopClearsEveryReferenceToIt)
{
    // Three stops, so removing one is allowed.
    setStops({{pf::Color::red(), 0.0}, {pf::Color::green(), 0.5}, {pf::Color::blue(), 1.0}});
    PWXColourStop* middle = control->stopAtPoint(at(0.5));
    control->setSelectedStop(middle);
    // removeStop acts on the selected stop, and the single removal gives exactly one report.
    control->removeStop({});
    EXPECT_EQ(positions(), (QList<double>{0, 1}));
    EXPECT_EQ(control->selectedStop(), nullptr);
    EXPECT_EQ(listener->changes, 1);

    setStops({{pf::Color::red(), 0.0}, {pf::Color::green(), 0.5}, {pf::Color::blue(), 1.0}});
    control->removeColorStopAtPoint(at(0.5));
    EXPECT_EQ(positions(), (QList<double>{0, 1}));
    // Only two stops are left again, so removing the stop at 0 is refused.
    control->removeColorStopAtPoint(at(0.0));
    EXPECT_EQ(control->stops().size(), 2);
}

TEST_F(GradientControlTest, OverlappingStopsShareTheBarInBands)
{
    // A gradient's stops come in order of position: white, then the three that overlap.
    setStops(
        {{pf::Color::red(), 0.5}, {pf::Color::green(), 0.5}, {pf::Color::blue(), 0.51}, {pf::Color::white(), 0.0}});
    // The boxes come back in the order of the control's stops: white at 0, then red, green and
    // blue.
    const QList<QRectF> boxes = control->allSwatchBoxes();
    const double height = control->swatchBoxForPosition(0).height();
    ASSERT_EQ(boxes.size(), 4);
    EXPECT_EQ(boxes[0].height(), height);
    for (int i = 1; i < 4; ++i) {
        // Red and green share 0.5, and blue at 0.51 is only 0.01 × 202 = 2.02 points away, well
        // inside a 17-wide box. So the three split the height into thirds stacked from the top,
        // with box i lying i − 1 thirds down.
        EXPECT_NEAR(boxes[i].height(), height / 3, 1e-9) << i;
        EXPECT_NEAR(boxes[i].y(), control->swatchBoxForPosition(0).y() + (i - 1) * height / 3, 1e-9) << i;
    }
    // The box under a point belongs to the stop drawn there.
    EXPECT_EQ(control->stopAtPoint(QPointF(at(0.5).x(), boxes[2].center().y())), control->stops()[2].get());
    // Two stops at one place each take half.
    setStops({{pf::Color::red(), 0.4}, {pf::Color::green(), 0.4}});
    EXPECT_NEAR(control->allSwatchBoxes()[1].height(), height / 2, 1e-9);
}

TEST_F(GradientControlTest, FlipMirrorsPositionsAndSendsOnce)
{
    setStops({{pf::Color::red(), 0.2}, {pf::Color::blue(), 0.9}});
    // Each position p becomes 1 − p, so 0.2 goes to 0.8 and 0.9 goes to 0.1. The list order is
    // kept, and the whole flip reports one change.
    control->flip({});
    EXPECT_EQ(positions(), (QList<double>{0.8, 0.1}));
    EXPECT_EQ(listener->changes, 1);
}

TEST_F(GradientControlTest, AColourDropRecoloursAStopOrAddsOne)
{
    // A drop with no colour is refused.
    EXPECT_FALSE(control->dropColour(std::nullopt, at(0.5)));
    // At 1.0 a stop lies under the point, so that stop is recoloured and no stop is added.
    ASSERT_TRUE(control->dropColour(pf::Color::green(), at(1.0)));
    EXPECT_EQ(control->stops().size(), 2);
    EXPECT_EQ(control->stops()[1]->colour(), pf::Color::green());
    // At 0.5 there is no stop, so a third one is appended at index 2 and selected.
    ASSERT_TRUE(control->dropColour(pf::Color::green(), at(0.5)));
    EXPECT_EQ(control->stops().size(), 3);
    EXPECT_EQ(control->selectedStop(), control->stops()[2].get());
    // The panel's colours go to the selected stop.
    control->changeColor(pf::toVariant(std::make_shared<pf::Color>(pf::Color::white())));
    EXPECT_EQ(control->stops()[2]->colour(), pf::Color::white());
}

TEST_F(GradientControlTest, ADisabledControlTakesNoMouseDropOrCommand)
{
    // None of the entry points below may change the two stops or the change count.
    control->setEnabled(false);
    control->mouseDownAt(at(0.0));
    control->mouseDraggedAt(at(0.5), 0);
    control->mouseUpAt(at(0.5));
    EXPECT_FALSE(control->dropColour(pf::Color::green(), at(0.5)));
    EXPECT_FALSE(control->addColorStop(pf::Color::green(), at(0.5)));
    control->newStop({});
    control->flip({});
    EXPECT_EQ(positions(), (QList<double>{0, 1}));
    EXPECT_EQ(listener->changes, 0);
    pf::Ref<pf::MenuItem> item = pf::MenuItem::make(QStringLiteral("New"), QStringLiteral("newStop:"));
    // Menu validation also reports the New command as unavailable.
    EXPECT_FALSE(control->validateUserInterfaceItem(*item));
}

TEST_F(GradientControlTest, ANarrowControlAnswersPositionZero)
{
    // With 9 points of margin on each side, a width of 18 leaves an interior of 0, and the
    // narrower widths leave a negative one. Each width must give position 0 for the point.
    for (double width : {18.0, 10.0, 0.0}) {
        control->setFrame(QRectF(0, 0, width, 32));
        EXPECT_EQ(control->relativePositionOfPoint(QPointF(5, 10)), 0.0) << width;
    }
}

TEST_F(GradientControlTest, EveryChangeOfTheStopsDropsTheSwatchCache)
{
    // Box of the last stop, the one added, flipped and dragged below. value() gives a default rect
    // if the list is too short.
    auto boxOfLast = [&] { return control->allSwatchBoxes().value(control->stops().size() - 1); };
    control->addColorStop(pf::Color::green(), at(0.25), true);
    // Each check reads the boxes right after a change, so a box kept from the earlier stops would
    // still sit at the old x.
    EXPECT_NEAR(boxOfLast().center().x(), at(0.25).x(), 0.01);
    control->flip({});
    EXPECT_NEAR(boxOfLast().center().x(), at(0.75).x(), 0.01);
    // The stop at 0.75 is selected first, so the removeStop call below removes it.
    control->setSelectedStop(control->stops().last().get());
    control->mouseDownAt(at(0.75));
    control->mouseDraggedAt(at(0.6), 0);
    EXPECT_NEAR(boxOfLast().center().x(), at(0.6).x(), 0.01);
    control->mouseUpAt(at(0.6));
    control->removeStop({});
    EXPECT_EQ(control->allSwatchBoxes().size(), 2);
    setStops({{pf::Color::red(), 0.3}, {pf::Color::blue(), 0.7}});
    EXPECT_NEAR(control->allSwatchBoxes().value(0).center().x(), at(0.3).x(), 0.01);
}

TEST_F(GradientControlTest, ClickingTheSelectedStopAgainDeselectsIt)
{
    // The first click on the stop at 1.0 selects it and makes the control the colour panel's
    // target.
    control->mouseDownAt(at(1.0));
    control->mouseUpAt(at(1.0));
    PWXColourStop* selected = control->selectedStop();
    ASSERT_TRUE(selected);
    EXPECT_EQ(pf::ColorPanel::shared()->target(), control.get());
    // Clicking the selected stop a second time deselects it.
    control->mouseDownAt(at(1.0));
    control->mouseUpAt(at(1.0));
    EXPECT_EQ(control->selectedStop(), nullptr);
    // A click on another stop selects that stop.
    control->mouseDownAt(at(0.0));
    control->mouseUpAt(at(0.0));
    EXPECT_EQ(control->selectedStop(), control->stopAtPoint(at(0.0)));
}

TEST_F(GradientControlTest, ANewFrameMovesTheBoxes)
{
    // At a width of 220, the stop at 1.0 is centred at 211. At a width of 120 it is centred at 120
    // − 9 = 111.
    EXPECT_NEAR(control->allSwatchBoxes().value(1).center().x(), 211, 0.01);
    control->setFrame(QRectF(0, 0, 120, 32));
    EXPECT_NEAR(control->allSwatchBoxes().value(1).center().x(), 111, 0.01);
}
