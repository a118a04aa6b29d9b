/*
 * Tests a popover shown against a view in a window: where it lands on screen, the order of
 * delegate calls and notifications around showing and closing, and the size of content that was
 * never sized. It also covers detaching into a window the delegate supplies, and which clicks
 * close it under each behaviour. Each test starts with a 300 by 200 window holding an anchor view
 * at (20, 20, 40, 20), and a popover without animation whose content is a SlidersController. A
 * recording delegate is attached, and notification observers are added in SetUp and removed in
 * TearDown.
 */
#include "platform/ui/Popover.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/PopoverDelegate.h"
#include "platform/ui/Screen.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QHBoxLayout>
#include <QMouseEvent>

namespace {

// Content made in code.
class SlidersController : public pf::ViewController {
public:
    void loadView() override
    {
        auto* view = new QWidget;
        view->resize(120, 80);
        setView(view);
    }
};

// Content laid out but never sized, as the inspectors make it.
class LaidOutController : public pf::ViewController {
public:
    // Margins of 8 and 6 around a fixed 150 by 30 child give a layout size of 166 by 42, and the
    // popover is expected to show the content at that size.
    void loadView() override
    {
        auto* view = new QWidget;
        auto* layout = new QHBoxLayout(view);
        layout->setContentsMargins(8, 6, 8, 6);
        auto* child = new QWidget(view);
        child->setFixedSize(150, 30);
        layout->addWidget(child);
        setView(view);
    }
};

struct RecordingDelegate : pf::PopoverDelegate {
    QStringList calls;
    // Left null, the delegate offers no window and detach is refused; allowClose is returned as
    // the answer to popoverShouldClose.
    pf::Window* detachTo = nullptr;
    bool allowClose = true;
    void popoverWillShow(pf::Popover&) override { calls << QStringLiteral("willShow"); }
    void popoverDidShow(pf::Popover&) override { calls << QStringLiteral("didShow"); }
    bool popoverShouldClose(pf::Popover&) override { return allowClose; }
    void popoverWillClose(pf::Popover&, const QString& reason) override
    {
        calls << QStringLiteral("willClose ") + reason;
    }
    void popoverDidClose(pf::Popover&, const QString& reason) override
    {
        calls << QStringLiteral("didClose ") + reason;
    }
    pf::Window* detachableWindowForPopover(pf::Popover&) override { return detachTo; }
};

struct PopoverTest : ::testing::Test {
    pf::Window window;
    pf::View* anchor = new pf::View(QRectF(20, 20, 40, 20));
    std::shared_ptr<pf::Popover> popover = std::make_shared<pf::Popover>();
    std::shared_ptr<SlidersController> content = std::make_shared<SlidersController>();
    RecordingDelegate delegate;
    QStringList notifications;
    // One observer token per notification, kept so that TearDown can remove both; the observers
    // capture this and must not outlive the fixture.
    quint64 tokens[2] = {};

    void SetUp() override
    {
        auto* root = new pf::View(QRectF(0, 0, 300, 200));
        root->addSubview(anchor);
        window.setContentView(root);
        window.setFrame(QRectF(200, 300, 300, 200));
        window.show();
        popover->setContentViewController(content);
        popover->setDelegate(&delegate);
        // With animation off, the tests check isShown and window visibility right after each show
        // and close call.
        popover->setAnimates(false);
        for (int i = 0; i < 2; ++i) {
            const QString name = i == 0 ? pf::NSPopoverDidShowNotification : pf::NSPopoverDidCloseNotification;
            tokens[i] = pf::NotificationCenter::defaultCenter().addObserver(
                name, popover.get(), [this, name](const pf::Notification& n) {
                    // Logs the notification name, a space and the close reason; did-show carries
                    // no reason, so its entry ends in a bare space.
                    notifications << name + u' ' + n.userInfo.value(pf::NSPopoverCloseReasonKey).toString();
                });
        }
    }
    void TearDown() override
    {
        for (quint64 token : tokens)
            pf::NotificationCenter::defaultCenter().removeObserver(token);
    }
};

TEST_F(PopoverTest, ShowsAtTheAnchorAndClosesWithItsNotifications)
{
    popover->showRelativeToRect(anchor->bounds(), anchor, pf::MaxYEdge);
    ASSERT_TRUE(popover->isShown());
    ASSERT_NE(popover->window(), nullptr);
    EXPECT_TRUE(popover->window()->isVisible());
    EXPECT_EQ(content->view()->window(), popover->window());
    // Above the anchor (its max-y edge, screen y up), centred on it.
    const QRectF anchorOnScreen = anchor->convertRectToScreen(anchor->bounds());
    const QRectF frame = popover->window()->frame();
    // Screen y points up here, so the popover's bottom edge sits on the anchor's top edge, at y
    // plus height.
    EXPECT_NEAR(frame.y(), anchorOnScreen.y() + anchorOnScreen.height(), 1.0)
        << frame.y() << " " << anchorOnScreen.y() << " " << anchorOnScreen.height();
    EXPECT_NEAR(frame.center().x(), anchorOnScreen.center().x(), 1.0);

    popover->close();
    EXPECT_FALSE(popover->isShown());
    EXPECT_FALSE(popover->window()->isVisible());
    EXPECT_EQ(delegate.calls,
              (QStringList{QStringLiteral("willShow"), QStringLiteral("didShow"),
                           QStringLiteral("willClose ") + pf::NSPopoverCloseReasonStandard,
                           QStringLiteral("didClose ") + pf::NSPopoverCloseReasonStandard}));
    EXPECT_EQ(notifications,
              (QStringList{pf::NSPopoverDidShowNotification + u' ',
                           pf::NSPopoverDidCloseNotification + u' ' + pf::NSPopoverCloseReasonStandard}));
    // The content stays its controller's.
    EXPECT_TRUE(content->isViewLoaded());
    // After closing, the content view has no parent but is still loaded by its controller.
    EXPECT_EQ(content->view()->parentWidget(), nullptr);
}

TEST_F(PopoverTest, SlidesAlongItsEdgeToStayOnTheScreen)
{
    // An anchor at the screen's left edge: centred on it, the popover would start off the screen.
    const QRectF screen = pf::Screen::mainVisibleFrame();
    ASSERT_FALSE(screen.isEmpty());
    window.setFrame(QRectF(screen.left(), screen.top() + 200, 300, 200));
    popover->showRelativeToRect(anchor->bounds(), anchor, pf::MaxYEdge);
    const QRectF anchorOnScreen = anchor->convertRectToScreen(anchor->bounds());
    const QRectF frame = popover->window()->frame();
    // Guards the premise: if the popover were centred on the anchor, its left edge would fall left
    // of the screen.
    ASSERT_LT(anchorOnScreen.center().x() - frame.width() / 2, screen.left());
    // Instead it is moved right along its edge to start at the screen's left, and its vertical
    // place stays the same.
    EXPECT_NEAR(frame.left(), screen.left(), 1.0);
    EXPECT_NEAR(frame.y(), anchorOnScreen.y() + anchorOnScreen.height(), 1.0);
    popover->close();
}

TEST_F(PopoverTest, ContentNeverSizedShowsAtItsLayoutsSize)
{
    popover->setContentViewController(std::make_shared<LaidOutController>());
    popover->showRelativeToRect(anchor->bounds(), anchor, pf::MaxYEdge);
    const QSize shown = popover->contentViewController()->view()->size();
    EXPECT_EQ(shown, QSize(150 + 16, 30 + 12));
    popover->close();
}

TEST_F(PopoverTest, DetachesIntoTheDelegatesWindow)
{
    // detach fails while nothing is shown. It fails again while shown if the delegate offers no
    // window, and the popover stays shown.
    EXPECT_FALSE(popover->detach()); // not shown
    popover->showRelativeToRect(anchor->bounds(), anchor, pf::MinYEdge);
    EXPECT_FALSE(popover->detach()); // no window offered
    EXPECT_TRUE(popover->isShown());

    pf::Window detached;
    delegate.detachTo = &detached;
    ASSERT_TRUE(popover->detach());
    EXPECT_TRUE(popover->isDetached());
    EXPECT_FALSE(popover->isShown());
    EXPECT_EQ(detached.contentView(), content->view());
    EXPECT_TRUE(detached.isVisible());
    EXPECT_TRUE(delegate.calls.contains(QStringLiteral("didClose ") + pf::NSPopoverCloseReasonDetachToWindow));
    // Takes the content view out of the local window before that window is destroyed at the end of
    // the test.
    detached.setContentView(nullptr);
}

// Sends a left-button press at local point (2, 2) straight to the widget, so it is handled before
// the call returns.
void pressOn(QWidget* widget)
{
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(2, 2), widget->mapToGlobal(QPointF(2, 2)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
}

TEST_F(PopoverTest, BehavioursDecideWhatClosesIt)
{
    // Application-defined: clicks elsewhere leave it.
    popover->showRelativeToRect(anchor->bounds(), anchor, pf::MaxXEdge);
    // Under the default behaviour, a click on the anchor, outside the popover, leaves it shown.
    pressOn(anchor);
    EXPECT_TRUE(popover->isShown());

    // Semi-transient: a click in the application outside closes it, unless the delegate refuses.
    popover->setBehavior(pf::Popover::Semitransient);
    delegate.allowClose = false;
    // Semitransient asks popoverShouldClose first, and a refusal keeps the popover open.
    pressOn(anchor);
    EXPECT_TRUE(popover->isShown());
    delegate.allowClose = true;
    pressOn(content->view());
    EXPECT_TRUE(popover->isShown()); // inside
    pressOn(anchor);
    EXPECT_FALSE(popover->isShown());
}

} // namespace
