/*
 * Tests for a button view that draws a gradient for its normal, pressed or hover state and shows
 * either an image or text. The fixture sends the button's action to a recorder and clears the
 * shared event queue, then tests queue drag and release events ahead of calling the tracking
 * method, which reads them to decide whether the release came inside. They check gradient choice,
 * action sending on release inside versus outside, the state after tracking with hover on and off,
 * and that text replaces the image when drawn.
 */
#include "widgets/RVSimpleHoverButtonView.h"

#include "WidgetTestSupport.h"

#include "platform/ui/EventQueue.h"

#include <gtest/gtest.h>

namespace {

using widgettest::mouse;

class HoverButton : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Events left over from an earlier test would otherwise be read by this test's tracking.
        pf::EventQueue::shared().discardEvents(pf::kAnyEventMask);
        button.setTarget(recorder.get());
        button.setAction(QStringLiteral("record:"));
    }
    // A parentless view: its frame is in window coordinates.
    void post(int type, QPointF at) { pf::EventQueue::shared().postEvent(mouse(type, at), false); }

    // 200 × 120, so x = 250 lies outside and (100, 60) is near the centre.
    RVSimpleHoverButtonView button{QRectF(0, 0, 200, 120)};
    pf::Ref<widgettest::ActionRecorder> recorder = std::make_shared<widgettest::ActionRecorder>();
};

TEST_F(HoverButton, PicksTheGradientOfItsState)
{
    EXPECT_EQ(button.gradientForState(RVSimpleHoverButtonView::Normal),
              RVSimpleHoverButtonView::defaultNormalGradient());
    EXPECT_EQ(button.gradientForState(RVSimpleHoverButtonView::Pressed),
              RVSimpleHoverButtonView::defaultPressedGradient());
    EXPECT_EQ(button.gradientForState(RVSimpleHoverButtonView::Hover), RVSimpleHoverButtonView::defaultHoverGradient());
    // An unknown state falls back to the normal gradient.
    EXPECT_EQ(button.gradientForState(7), RVSimpleHoverButtonView::defaultNormalGradient());
    const auto pressed = RVSimpleHoverButtonView::defaultPressedGradient();
    EXPECT_EQ(pressed->colorStops().first().color, pf::Color::withWhite(0.7));
    EXPECT_EQ(pressed->colorStops().last().color, pf::Color::withWhite(0.5));
    EXPECT_TRUE(button.hoverEnabled());
}

TEST_F(HoverButton, AReleaseInsideSendsTheActionAndShowsTheHover)
{
    // The drag leaves the button and comes back before release, so only where the release lands
    // decides the result.
    post(pf::LeftMouseDragged, QPointF(250, 60));
    post(pf::LeftMouseDragged, QPointF(100, 60));
    post(pf::LeftMouseUp, QPointF(100, 60));
    // Tracking returns true and sends the action once for a release inside, and leaves the button
    // in its hover state.
    EXPECT_TRUE(button.trackMouseWithEvent(mouse(pf::LeftMouseDown, QPointF(100, 60))));
    EXPECT_EQ(recorder->count(), 1);
    EXPECT_EQ(button.state(), RVSimpleHoverButtonView::Hover);

    button.setHoverEnabled(false);
    post(pf::LeftMouseUp, QPointF(10, 10));
    // (10, 10) is inside the button, so the action is sent, but with hover off the state returns
    // to normal.
    button.mouseDown(mouse(pf::LeftMouseDown, QPointF(100, 60)));
    EXPECT_EQ(recorder->count(), 2);
    EXPECT_EQ(button.state(), RVSimpleHoverButtonView::Normal);
    // With hover off, entering the button does not switch to the hover state.
    button.mouseEntered(mouse(pf::MouseEntered, QPointF(10, 10)));
    EXPECT_EQ(button.state(), RVSimpleHoverButtonView::Normal);
}

TEST_F(HoverButton, AReleaseOutsideSendsNothing)
{
    post(pf::LeftMouseDragged, QPointF(250, 60));
    post(pf::LeftMouseUp, QPointF(250, 60));
    // A release outside returns false, sends nothing and leaves the normal state.
    EXPECT_FALSE(button.trackMouseWithEvent(mouse(pf::LeftMouseDown, QPointF(100, 60))));
    EXPECT_EQ(recorder->count(), 0);
    EXPECT_EQ(button.state(), RVSimpleHoverButtonView::Normal);
}

TEST_F(HoverButton, TextTakesThePlaceOfTheImage)
{
    const auto text =
        RVSimpleHoverButtonView::attributedStringForHoverButtonWithParts({"New", "A blank drawing", "A4"});
    // Each part is followed by a newline, including the last.
    EXPECT_EQ(text.string(), QStringLiteral("New\nA blank drawing\nA4\n"));
    const pf::Ref<pf::Image> red = pf::Image::withDrawing(QSizeF(40, 40), [](QPainter& painter, const QSizeF& size) {
        painter.fillRect(QRectF(QPointF(0, 0), size), Qt::red);
    });
    button.setContentImage(red);
    const QImage withImage = button.cacheDisplayInRect(button.bounds());
    const QPoint middle(withImage.width() / 2, withImage.height() / 2);
    // The red image covers the middle of the button.
    EXPECT_EQ(withImage.pixelColor(middle), QColor(Qt::red));
    button.setContentAttributedString(text);
    const QImage withText = button.cacheDisplayInRect(button.bounds());
    // Once text is set the middle is no longer red, so text is drawn in place of the image.
    EXPECT_NE(withText.pixelColor(middle), QColor(Qt::red));
}

} // namespace
