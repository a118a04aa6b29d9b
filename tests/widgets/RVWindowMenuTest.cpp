/*
 * Exercises RVWindowMenu, a pop-up window that hosts a content view, through its screen clamping,
 * its look, its tracking loop and its fade. Each fixture test queues mouse events timestamped from
 * t0, then hands the press to trackWithEvent or popUpWindowMenu. The loop reads the queued events
 * and forwards the ones it keeps to RecordingView, whose call list the test compares. The shared
 * event queue is emptied before and after every fixture test, so leftovers never reach the next
 * loop.
 */
#include "widgets/RVWindowMenu.h"

#include "WidgetTestSupport.h"
#include "tests/support/TestSupport.h"

#include "platform/ui/Application.h"
#include "platform/ui/EventQueue.h"
#include "platform/ui/View.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace {

using widgettest::mouse;

// Records what the menu forwards to it.
class RecordingView : public pf::View {
public:
    using pf::View::View;
    void mouseDown(const pf::Event&) override { calls << QStringLiteral("down"); }
    void mouseDragged(const pf::Event& event) override
    {
        calls << QStringLiteral("dragged");
        // Only the last drag's window location is kept, so a test can check where the final
        // forwarded drag landed.
        lastDrag = event.locationInWindow;
    }
    void mouseUp(const pf::Event&) override { calls << QStringLiteral("up"); }
    void flagsChanged(const pf::Event&) override { calls << QStringLiteral("flags"); }
    void scrollWheel(const pf::Event&) override { calls << QStringLiteral("scroll"); }
    QStringList calls;
    QPointF lastDrag;
};

class WindowMenu : public ::testing::Test {
protected:
    void SetUp() override
    {
        pf::EventQueue::shared().discardEvents(pf::kAnyEventMask);
        view = new RecordingView(QRectF(0, 0, 100, 80));
        menu = RVWindowMenu::windowMenuWithContentView(view);
        menu->show();
        // t0 is the base for every posted timestamp, and the press handed to the loop carries t0
        // itself, so `after` is the delay since the press.
        t0 = pf::Event::now();
    }
    void TearDown() override
    {
        // menu is a QPointer, so it is null once a fade has deleted the menu, and deleting null
        // does nothing.
        delete menu.data();
        pf::EventQueue::shared().discardEvents(pf::kAnyEventMask);
    }
    void post(int type, QPointF at, double after)
    {
        pf::EventQueue::shared().postEvent(mouse(type, at, 0, t0 + after, 1, menu), false);
    }
    RecordingView* view = nullptr;
    QPointer<RVWindowMenu> menu;
    double t0 = 0;
};

TEST(WindowMenuGeometry, KeepsTheMenuOnItsScreen)
{
    const QRectF screen(0, 0, 1000, 800);
    struct Case {
        QRectF frame;
        QPointF origin;
    };
    // Worked clamp on the 1000 by 800 screen: a 225-wide frame at x 900 would reach 1125, so it
    // moves to 1000 − 225 = 775. One at y 700 moves up to 800 − 225 = 575, and a negative x or y
    // is raised to 0.
    for (const Case c : {Case{{100, 100, 225, 225}, {100, 100}}, Case{{900, 100, 225, 225}, {775, 100}},
                         Case{{-30, 700, 225, 225}, {0, 575}}, Case{{100, -50, 225, 225}, {100, 0}}})
        EXPECT_EQ(RVWindowMenu::frameKeptOnScreen(c.frame, screen).topLeft(), c.origin)
            << c.frame.x() << "," << c.frame.y();
}

TEST(WindowMenuGeometry, OnlyButtonEventsCountAsMouseEvents)
{
    for (int type = 1; type <= 27; ++type) {
        // Types 1 to 4, 6, 7 and 25 upward count as mouse events; 5 and 8 to 24 do not.
        const bool mouseType = type == 1 || type == 2 || type == 3 || type == 4 || type == 6 || type == 7 || type >= 25;
        EXPECT_EQ(pf::Event::isMouseEventType(type), mouseType) << type;
    }
}

TEST_F(WindowMenu, TakesTheLookOfAPopUpMenu)
{
    EXPECT_EQ(menu->level(), pf::kPopUpMenuWindowLevel);
    EXPECT_NEAR(menu->alphaValue(), 0.95, 0.01);
    EXPECT_TRUE(menu->canBecomeMainWindow());
    EXPECT_EQ(menu->mainView(), view);
    EXPECT_EQ(menu->frame().size(), QSizeF(100, 80));
    EXPECT_EQ(view->frame().topLeft(), QPointF(0, 0));
}

TEST_F(WindowMenu, APressDragAndSlowReleaseReachTheMainView)
{
    post(pf::LeftMouseDragged, QPointF(30, 30), 0.1);
    pf::Event scroll = mouse(pf::ScrollWheel, QPointF(30, 30), 0, t0 + 0.15, 0, menu);
    pf::EventQueue::shared().postEvent(scroll, false);
    post(pf::LeftMouseUp, QPointF(30, 30), 0.3);
    // The loop forwards the press it was given first, then drains the queue: the drag, the scroll,
    // and the release 0.3 after the press, which ends tracking.
    menu->trackWithEvent(mouse(pf::LeftMouseDown, QPointF(20, 20), 0, t0, 1, menu));
    EXPECT_EQ(view->calls, (QStringList{"down", "dragged", "scroll", "up"}));
    EXPECT_EQ(view->lastDrag, QPointF(30, 30));
}

TEST_F(WindowMenu, AQuickClickLeavesItOpenForASecondClick)
{
    // The release comes 0.1 after the press, so it is not forwarded and tracking goes on. The
    // second press at (50, 50) lies inside the 100 by 80 menu, so it and its release reach the
    // view.
    post(pf::LeftMouseUp, QPointF(20, 20), 0.1);
    post(pf::LeftMouseDown, QPointF(50, 50), 0.5);
    post(pf::LeftMouseUp, QPointF(50, 50), 0.6);
    menu->trackWithEvent(mouse(pf::LeftMouseDown, QPointF(20, 20), 0, t0, 1, menu));
    EXPECT_EQ(view->calls, (QStringList{"down", "down", "up"}));

    view->calls.clear();
    post(pf::LeftMouseUp, QPointF(20, 20), 0.1);
    // This press at x 150 falls outside the 100-wide menu, so tracking ends without forwarding it.
    post(pf::LeftMouseDown, QPointF(150, 50), 0.5);
    menu->trackWithEvent(mouse(pf::LeftMouseDown, QPointF(20, 20), 0, t0, 1, menu));
    EXPECT_EQ(view->calls, QStringList{"down"});
}

TEST_F(WindowMenu, LeavingTheApplicationEndsTracking)
{
    pf::Event left =
        pf::Event::otherEvent(pf::AppKitDefined, {}, 0, t0 + 0.1, 0, pf::kApplicationDeactivatedEventSubtype);
    // The deactivation is queued ahead of the drag, so the loop stops at it and never reads the
    // drag.
    pf::EventQueue::shared().postEvent(left, false);
    post(pf::LeftMouseDragged, QPointF(30, 30), 0.2);
    menu->trackWithEvent(mouse(pf::LeftMouseDown, QPointF(20, 20), 0, t0, 1, menu));
    EXPECT_EQ(view->calls, QStringList{"down"});
}

TEST_F(WindowMenu, MouseEventsOfOtherWindowsAreMovedIntoIt)
{
    pf::Window other;
    other.setFrame(QRectF(300, 300, 200, 200));
    other.show();
    menu->setFrame(QRectF(350, 320, 100, 80));
    const pf::Event outside = mouse(pf::LeftMouseDragged, QPointF(60, 30), 0, t0, 1, &other);
    // Worked move: (60, 30) in the window at (300, 300) is (360, 330) on screen, which is (10, 10)
    // from the menu's origin at (350, 320). The timestamp is kept.
    const pf::Event moved = menu->transmogrify(outside);
    EXPECT_EQ(moved.window, menu.data());
    EXPECT_NEAR(moved.locationInWindow.x(), 10, 1.0);
    EXPECT_NEAR(moved.locationInWindow.y(), 10, 1.0);
    EXPECT_EQ(moved.timestamp, outside.timestamp);
    pf::Event key = outside;
    key.type = pf::KeyDown;
    // A key event is not a mouse event, so it comes back still naming the other window.
    EXPECT_EQ(menu->transmogrify(key).window, &other);
}

TEST_F(WindowMenu, PoppingUpTracksThenFadesAndGoesAway)
{
    post(pf::LeftMouseUp, QPointF(30, 30), 0.3);
    RVWindowMenu::popUpWindowMenu(menu, QPointF(0, 0), mouse(pf::LeftMouseDown, QPointF(20, 20), 0, t0, 1, menu),
                                  nullptr);
    EXPECT_EQ(view->calls, (QStringList{"down", "up"}));
    ASSERT_TRUE(menu);
    // Right after tracking, the menu is alive but fading. The QPointer turns null once the fade
    // ends and the menu is deleted.
    EXPECT_TRUE(menu->isFading());
    EXPECT_TRUE(quillory::test::waitUntil([&] { return menu.isNull(); }));
}

TEST_F(WindowMenu, AZeroFadeEndsAtOnceAndNoMenuShowsNothing)
{
    menu->fadeWithTimeInterval(0);
    EXPECT_FALSE(menu->isVisible());
    // The zero-length fade hides the menu at once, but deletion arrives as a deferred-delete
    // event. Those events are flushed before the pointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(menu.isNull());

    post(pf::LeftMouseUp, QPointF(30, 30), 0.3);
    RVWindowMenu::popUpWindowMenu(nullptr, QPointF(0, 0), mouse(pf::LeftMouseDown, QPointF(20, 20)), nullptr);
    // With no menu nothing is tracked, so the queued release is still waiting in the queue.
    EXPECT_EQ(pf::EventQueue::shared().count(), 1);
}

} // namespace
