/*
 * Tests the shared EventQueue, which sits between Qt's posted events and the program. nextEvent
 * takes or peeks the first queued event that matches a mask, waiting up to a date, while unmatched
 * input stays queued and reaches widgets at the next event-loop turn. Events can also be made,
 * posted and discarded by mask. The last test checks that a ModalSession delivers only to its own
 * window and the windows it owns. Each fixture shows a real widget and discards everything queued
 * when it ends.
 */
#include "platform/ui/EventQueue.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/ModalSession.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>
#include <QWidget>

namespace {

using pf::Event;
using pf::EventQueue;

// Counts what reaches it.
class CountingWidget : public QWidget {
public:
    int presses = 0;
    int keys = 0;
    QList<int> clickCounts;

protected:
    void mousePressEvent(QMouseEvent*) override { ++presses; }
    void keyPressEvent(QKeyEvent*) override { ++keys; }
};

// Posts rather than sends, so the press enters Qt's queue, where EventQueue can see it before any
// widget does; (3, 3) lies inside the 100×100 widget.
void postPress(QWidget* widget)
{
    QCoreApplication::postEvent(widget,
                                new QMouseEvent(QEvent::MouseButtonPress, QPointF(3, 3),
                                                widget->mapToGlobal(QPointF(3, 3)), Qt::LeftButton, Qt::LeftButton,
                                                Qt::NoModifier));
}

void postKey(QWidget* widget)
{
    QCoreApplication::postEvent(widget,
                                new QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a")));
}

struct EventQueueTest : ::testing::Test {
    CountingWidget widget;
    // Processing events after show lets the window's own setup events through before a test counts
    // queue entries.
    void SetUp() override
    {
        widget.resize(100, 100);
        widget.show();
        QCoreApplication::processEvents();
    }
    void TearDown() override
    {
        // Clears anything a test left queued, so the next test starts with count() at 0.
        EventQueue::shared().discardEvents(pf::kAnyEventMask);
        QCoreApplication::processEvents();
    }
};

TEST_F(EventQueueTest, NextEventTakesTheFirstMatchAndHoldsInputBack)
{
    postKey(&widget);
    postPress(&widget);
    // With a LeftMouseDown mask and a date in the past, the call does not wait; it skips the
    // earlier key to take the press, and true removes the press from the queue.
    const auto event = EventQueue::shared().nextEvent(pf::eventMaskFromType(pf::LeftMouseDown),
                                                      EventQueue::kDistantPast, pf::kEventTrackingRunLoopMode, true);
    ASSERT_TRUE(event);
    EXPECT_EQ(event->type, pf::LeftMouseDown);
    EXPECT_EQ(event->window, &widget);
    // Neither reached the widget; the key is still queued.
    EXPECT_EQ(widget.presses, 0);
    EXPECT_EQ(widget.keys, 0);
    EXPECT_EQ(EventQueue::shared().count(), 1);
    // false only peeks: the key is returned but stays queued, so count() is still 1.
    const auto peeked =
        EventQueue::shared().nextEvent(pf::kAnyEventMask, EventQueue::kDistantPast, pf::kDefaultRunLoopMode, false);
    ASSERT_TRUE(peeked);
    EXPECT_EQ(peeked->type, pf::KeyDown);
    EXPECT_EQ(EventQueue::shared().count(), 1);

    // What nobody took is delivered at the next turn; the taken press only when dispatched.
    QCoreApplication::processEvents();
    EXPECT_EQ(widget.keys, 1);
    EXPECT_EQ(EventQueue::shared().count(), 0);
    EXPECT_TRUE(EventQueue::shared().dispatch(*event));
    EXPECT_EQ(widget.presses, 1);
}

TEST_F(EventQueueTest, WaitsUntilItsDateForAMatch)
{
    const double start = Event::now();
    // Nothing is queued, so the call waits until start + 0.05 and returns an empty result.
    EXPECT_FALSE(EventQueue::shared().nextEvent(pf::kAnyEventMask, start + 0.05, pf::kEventTrackingRunLoopMode, true));
    EXPECT_GE(Event::now() - start, 0.05);

    // The timer can only fire while nextEvent runs the loop; returning well before the five-second
    // date shows that the wait ends when the press arrives.
    QTimer::singleShot(20, &widget, [this] { postPress(&widget); });
    const auto event = EventQueue::shared().nextEvent(pf::eventMaskFromType(pf::LeftMouseDown), Event::now() + 5,
                                                      pf::kEventTrackingRunLoopMode, true);
    ASSERT_TRUE(event);
    EXPECT_LT(Event::now() - start, 4.0);
}

TEST_F(EventQueueTest, DiscardingAndPostingMadeEvents)
{
    const double now = Event::now();
    // early and later differ in type and in timestamp, one second apart; key shares early's
    // timestamp.
    const Event early = Event::mouseEvent(pf::LeftMouseDown, {}, 0, now, 0, 1, 1, 1);
    const Event later = Event::mouseEvent(pf::LeftMouseUp, {}, 0, now + 1, 0, 2, 1, 1);
    const Event key = Event::keyEvent(pf::KeyDown, {}, 0, now, 0, QStringLiteral("x"), QStringLiteral("x"), false, 0);
    EventQueue::shared().postEvent(later, false);
    EventQueue::shared().postEvent(early, true);
    EventQueue::shared().postEvent(key, false);
    // Discarding mouse downs and ups before later removes early but keeps later itself, so the
    // queue is left holding later and then key.
    EventQueue::shared().discardEvents(
        pf::eventMaskFromType(pf::LeftMouseDown) | pf::eventMaskFromType(pf::LeftMouseUp), &later);
    const auto first =
        EventQueue::shared().nextEvent(pf::kAnyEventMask, EventQueue::kDistantPast, pf::kDefaultRunLoopMode, true);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->type, pf::LeftMouseUp);
    const auto second =
        EventQueue::shared().nextEvent(pf::kAnyEventMask, EventQueue::kDistantPast, pf::kDefaultRunLoopMode, true);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->type, pf::KeyDown);
}

TEST(ModalSessionTest, DeliversOnlyToItsWindow)
{
    CountingWidget modal;
    CountingWidget other;
    other.show();
    auto* owned = new CountingWidget;
    // owned is a dialog whose parent is modal, so it belongs to the modal window and is deleted
    // along with it.
    owned->setParent(&modal, Qt::Dialog);
    {
        // While session exists, only the press sent to other is refused: modal and owned each get
        // theirs, and refusedMouseDowns counts one.
        pf::ModalSession session(&modal);
        owned->show();
        for (QWidget* target :
             {static_cast<QWidget*>(&modal), static_cast<QWidget*>(&other), static_cast<QWidget*>(owned)}) {
            postPress(target);
            postKey(target);
        }
        session.run();
        EXPECT_EQ(modal.presses, 1);
        EXPECT_EQ(modal.keys, 1);
        EXPECT_EQ(owned->presses, 1);
        EXPECT_EQ(other.presses, 0);
        EXPECT_EQ(other.keys, 0);
        // The mouse down beeped; the key went without a sound.
        EXPECT_EQ(session.refusedMouseDowns(), 1);
        EXPECT_FALSE(session.delivers(&other));
    }
    // Once the session is destroyed at the end of its block, other receives presses again.
    postPress(&other);
    QCoreApplication::processEvents();
    EXPECT_EQ(other.presses, 1);
}

} // namespace
