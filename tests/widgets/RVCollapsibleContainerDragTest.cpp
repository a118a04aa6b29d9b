/*
 * Tests drag-and-drop reordering of collapsible container panes within one container and between
 * two containers in the same window. The fixture builds two top-level containers side by side,
 * fills them with titled panes, enables reordering and attaches a recording delegate to each. The
 * drop helper sets the static dragging view and then makes the destination calls in order:
 * entered, updated, prepare, perform. Tests check title order, delegate indices, frames and the
 * shared dragging-view state. Other tests replace the drag session's exec with a hook so they can
 * inspect state while a title-bar drag is running.
 */
#include "widgets/RVCollapsibleContainerView.h"
#include "widgets/RVCollapsibleContainerViewDelegate.h"

#include "platform/foundation/Exception.h"
#include "platform/ui/DraggingInfo.h"
#include "platform/ui/Pasteboard.h"
#include "platform/ui/Window.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

using Container = RVCollapsibleContainerView;

// Records what a container reports to its delegate. The value -1 means the call never came, and
// the accept flag sets the answer to a foreign drop.
class MoveRecorder : public RVCollapsibleContainerViewDelegate {
public:
    // Returning the accept flag lets RefusedForeignDropIsNotPerformedAndLeavesNoGap refuse the
    // drop by setting it to false.
    bool containerViewWillAcceptDroppedView(RVCollapsibleContainerView&, pf::View*, int index) override
    {
        askedIndex = index;
        return accept;
    }
    // Only a performed move writes this, so DroppingJustBelowItselfIsRefused can expect -1 after a
    // refused drop.
    void containerViewDidMoveSubview(RVCollapsibleContainerView&, pf::View*, int index) override { movedTo = index; }
    bool accept = true;
    int askedIndex = -1;
    int movedTo = -1;
};

// Two top-level containers side by side in one window, with three 40-point panes in the first
// and two in the second.
class ContainerDrag : public ::testing::Test {
protected:
    // Left spans x 0 to 280 and right spans x 300 to 580 in the root view, so the two never
    // overlap. Both live in the same window, which is what canAcceptDragFrom checks for.
    void SetUp() override
    {
        auto* root = new pf::View(QRectF(0, 0, 600, 400));
        window.setContentView(root);
        window.setFrame(QRectF(100, 100, 600, 400));
        left = new Container(QRectF(0, 0, 280, 100));
        right = new Container(QRectF(300, 0, 280, 100));
        root->addSubview(left);
        root->addSubview(right);
        // Titles L0 to L2 and R0 to R1 let titles() report the order after a move.
        for (int i = 0; i < 3; ++i)
            panes.append(addPane(left, QStringLiteral("L%1").arg(i)));
        for (int i = 0; i < 2; ++i)
            others.append(addPane(right, QStringLiteral("R%1").arg(i)));
        // With reordering off, a title-bar drag never starts, as the last test shows.
        left->setAllowsReordering(true);
        right->setAllowsReordering(true);
        left->setDelegate(&leftDelegate);
        right->setDelegate(&rightDelegate);
    }
    // The dragging view is static, so a value left here would be seen by the next test. The window
    // member is declared before the recorders and so outlives them; clearing the delegates keeps
    // the containers from pointing at destroyed recorders.
    void TearDown() override
    {
        left->setDelegate(nullptr);
        right->setDelegate(nullptr);
        Container::setDraggingView(nullptr);
    }
    static Container* addPane(Container* to, const QString& title)
    {
        // The pane holds one 18-point view inside a 40-point frame, which gives the pane tops of
        // 0, 40 and 80.
        auto* pane = new Container(QRectF(0, 0, 280, 40));
        pane->setTitle(title);
        pane->addViewToContent(new pf::View(QRectF(0, 0, 280, 18)));
        to->addViewToContent(pane);
        return pane;
    }
    // A drag of `pane` from `source` at `point` in `over`'s coordinates.
    pf::DraggingInfo info(Container* source, Container* over, QPointF point)
    {
        // The point is converted from the container's coordinates to window coordinates, because
        // dragging info carries a window location.
        return pf::DraggingInfo(pf::Pasteboard::drag(), source, pf::DragOperationGeneric,
                                over->convertPointToView(point, nullptr), &window, 1);
    }
    // Every hosted view must be a Container. In this fixture each hosted view is a pane made by
    // addPane.
    QStringList titles(Container* c) const
    {
        QStringList result;
        for (pf::View* view : c->hostedViews())
            result << qobject_cast<Container*>(view)->title();
        return result;
    }
    // Pane tops sit at 22 (title bar) + 0, 40, 80 in the container's own coordinates.
    bool drop(Container* source, Container* pane, Container* over, QPointF point)
    {
        // The container looks at the static dragging view to learn which pane is moving before the
        // drag even enters.
        Container::setDraggingView(pane);
        // For a pane that still sits in its source container, the pane is hidden only for a drop
        // back into that same container, so its slot is empty as it would be during a real
        // title-bar drag. A pane dropped into another container stays visible.
        if (source == pane->parentContainerView())
            pane->setHidden(source == over);
        // A foreign pane is refused here unless the destination allows drags from other views.
        if (over->draggingEntered(info(source, over, point)) == pf::DragOperationNone)
            return false;
        // Entering may grow the container; the pointer is asked for again where it now is.
        const pf::DraggingInfo drag = info(source, over, point);
        // This positions the gap under the pointer. Its returned operation is ignored, and prepare
        // and perform decide the outcome.
        over->draggingUpdated(drag);
        if (!over->prepareForDragOperation(drag))
            return false;
        const bool performed = over->performDragOperation(drag);
        pane->setHidden(false);
        return performed;
    }
    // The window is declared first, so it is destroyed last, after both recorders.
    pf::Window window;
    Container* left = nullptr;
    Container* right = nullptr;
    QList<Container*> panes;
    QList<Container*> others;
    MoveRecorder leftDelegate;
    MoveRecorder rightDelegate;
};

TEST_F(ContainerDrag, SecondPaneDraggedAboveTheFirstsMiddleGoesFirst)
{
    // The pointer is at y 32. L0 spans 22 to 62 with its middle at 42, so 32 lies above the middle
    // and L1 takes index 0.
    EXPECT_TRUE(drop(left, panes[1], left, QPointF(10, 22 + 10)));
    EXPECT_EQ(titles(left), (QStringList{QStringLiteral("L1"), QStringLiteral("L0"), QStringLiteral("L2")}));
    EXPECT_EQ(leftDelegate.movedTo, 0);
    EXPECT_DOUBLE_EQ(panes[1]->frame().y(), 0);
    // Performing the drop clears the static dragging view.
    EXPECT_TRUE(Container::draggingView() == nullptr);
}

TEST_F(ContainerDrag, DroppingJustBelowItselfIsRefused)
{
    // At y 52, L0 is below its own middle (42) but above L1's middle (82). That is the slot it
    // already fills, so the drop is refused and no move is reported.
    EXPECT_FALSE(drop(left, panes[0], left, QPointF(10, 22 + 30)));
    EXPECT_EQ(titles(left), (QStringList{QStringLiteral("L0"), QStringLiteral("L1"), QStringLiteral("L2")}));
    EXPECT_EQ(leftDelegate.movedTo, -1);
}

TEST_F(ContainerDrag, BelowEveryPaneMovesToTheEnd)
{
    // At y 141 the pointer is past the last pane, which ends at 22 + 120 = 142 with its middle at
    // 122. L0 therefore goes to index 2.
    EXPECT_TRUE(drop(left, panes[0], left, QPointF(10, 22 + 119)));
    EXPECT_EQ(titles(left), (QStringList{QStringLiteral("L1"), QStringLiteral("L2"), QStringLiteral("L0")}));
    EXPECT_EQ(leftDelegate.movedTo, 2);
}

TEST_F(ContainerDrag, IgnoredLeadingViewsStayPutAndIndicesCountAfterThem)
{
    // One leading hosted view is ignored, so L0 keeps its place.
    left->setIgnoredViewCount(1);
    // Above the first pane's middle: the gap still opens only after the ignored one.
    EXPECT_TRUE(drop(left, panes[2], left, QPointF(10, 22 + 5)));
    // The drop at y 27 still places L2 right after L0. Its reported index 0 counts only the views
    // after the ignored one.
    EXPECT_EQ(titles(left), (QStringList{QStringLiteral("L0"), QStringLiteral("L2"), QStringLiteral("L1")}));
    EXPECT_EQ(leftDelegate.movedTo, 0);
    EXPECT_DOUBLE_EQ(panes[0]->frame().y(), 0);
}

TEST_F(ContainerDrag, OtherContainersPanesNeedPermission)
{
    // R0 is dragged into left before left allows drags from other views, so entering is refused.
    Container::setDraggingView(others[0]);
    EXPECT_EQ(left->draggingEntered(info(right, left, QPointF(10, 30))), pf::DragOperationNone);
    left->setAllowsDragsFromOtherViews(true);
    pf::Window elsewhere;
    auto* stranger = new Container(QRectF(0, 0, 200, 100));
    elsewhere.setContentView(stranger);
    // The stranger sits in another window, so it is refused even after permission is given. Right,
    // in the same window, and left itself are both accepted.
    EXPECT_FALSE(left->canAcceptDragFrom(info(stranger, left, QPointF(10, 30))));
    EXPECT_TRUE(left->canAcceptDragFrom(info(right, left, QPointF(10, 30))));
    EXPECT_TRUE(left->canAcceptDragFrom(info(left, left, QPointF(10, 30))));
}

TEST_F(ContainerDrag, PaneFromAnotherContainerBelowEveryPaneGoesToTheEnd)
{
    left->setAllowsDragsFromOtherViews(true);
    // At y 322 the pointer is far below every pane, so R0 is appended.
    EXPECT_TRUE(drop(right, others[0], left, QPointF(10, 22 + 300)));
    EXPECT_EQ(titles(left),
              (QStringList{QStringLiteral("L0"), QStringLiteral("L1"), QStringLiteral("L2"), QStringLiteral("R0")}));
    EXPECT_EQ(titles(right), QStringList{QStringLiteral("R1")});
    // The delegate is asked for index 3, after the three existing panes.
    EXPECT_EQ(leftDelegate.askedIndex, 3);
    EXPECT_EQ(others[0]->parentContainerView(), left);
    // Left grows to 22 + 4 × 40 = 182 once it holds four panes.
    EXPECT_DOUBLE_EQ(left->frame().height(), 22 + 160);
}

TEST_F(ContainerDrag, PaneFromAnotherContainerGoesAtTheGap)
{
    left->setAllowsDragsFromOtherViews(true);
    // At y 72 the pointer is inside L1 (62 to 102) and above its middle at 82, so the gap opens at
    // index 1. The delegate is asked about that index and reports the move there.
    EXPECT_TRUE(drop(right, others[1], left, QPointF(10, 22 + 50)));
    EXPECT_EQ(titles(left),
              (QStringList{QStringLiteral("L0"), QStringLiteral("R1"), QStringLiteral("L1"), QStringLiteral("L2")}));
    EXPECT_EQ(leftDelegate.askedIndex, 1);
    EXPECT_EQ(leftDelegate.movedTo, 1);
}

TEST_F(ContainerDrag, RefusedForeignDropIsNotPerformedAndLeavesNoGap)
{
    left->setAllowsDragsFromOtherViews(true);
    leftDelegate.accept = false;
    const double before = left->frame().height();
    // The delegate refuses, so nothing moves. The gap that entering opened must also close again.
    EXPECT_FALSE(drop(right, others[0], left, QPointF(10, 22 + 10)));
    EXPECT_EQ(titles(right), (QStringList{QStringLiteral("R0"), QStringLiteral("R1")}));
    EXPECT_EQ(titles(left).size(), 3);
    // The gap closes with an animation, so frames and height are checked only after panes[0] stops
    // moving.
    ASSERT_TRUE(quillory::test::waitUntil([&] { return !panes[0]->isMoveAnimating(); }, 2000));
    EXPECT_DOUBLE_EQ(left->frame().height(), before);
    EXPECT_DOUBLE_EQ(panes[0]->frame().y(), 0);
    EXPECT_DOUBLE_EQ(panes[1]->frame().y(), 40);
}

TEST_F(ContainerDrag, ADragThatEndsNowhereForgetsThePaneAndSlidesBack)
{
    // The hook runs in place of the drag's exec. There it checks the pane as the title-bar drag
    // left it, opens a 40-point gap at y 32 and returns IgnoreAction, as a drag that ends over no
    // target would.
    pf::DraggingSession::setExecHookForTesting([&](QDrag&, Qt::DropActions) {
        EXPECT_EQ(Container::draggingView(), panes[1]);
        EXPECT_TRUE(panes[1]->isHidden());
        left->arrangeSubviewsForDraggingLocation(QPointF(10, 22 + 10), 40, false);
        return Qt::IgnoreAction;
    });
    panes[1]->dragViewTitleBarWithEvent(pf::Event());
    // The hook is reset before the checks so that later tests get the normal drag session.
    pf::DraggingSession::setExecHookForTesting({});
    EXPECT_EQ(Container::draggingView(), nullptr);
    EXPECT_FALSE(panes[1]->isHidden());
    ASSERT_TRUE(quillory::test::waitUntil([&] { return !panes[0]->isMoveAnimating(); }, 2000));
    // L0 slides back from the gap to 0, and L1 returns to 40.
    EXPECT_DOUBLE_EQ(panes[0]->frame().y(), 0);
    EXPECT_DOUBLE_EQ(panes[1]->frame().y(), 40);
}

TEST_F(ContainerDrag, MoveAnimationMovesTheOriginOnlyAndCanBeRedirected)
{
    Container* pane = panes[2];
    // The width of 999 is ignored: only the origin animates, and the width stays at 280.
    pane->setAnimatedFrame(QRectF(0, 200, 999, 40));
    EXPECT_TRUE(pane->isMoveAnimating());
    // A second call while the first animation is still running redirects it, so the pane ends at
    // 120, not 200.
    pane->setAnimatedFrame(QRectF(0, 120, 999, 40));
    ASSERT_TRUE(quillory::test::waitUntil([&] { return !pane->isMoveAnimating(); }, 2000));
    EXPECT_DOUBLE_EQ(pane->frame().y(), 120);
    EXPECT_DOUBLE_EQ(pane->frame().width(), 280);
}

TEST_F(ContainerDrag, TitleBarDragAsksTheParentOnlyWhenItAllowsReordering)
{
    // The parent container decides whether a title-bar drag may start, not the pane.
    left->setAllowsReordering(false);
    bool started = false;
    pf::DraggingSession::setExecHookForTesting([&](QDrag&, Qt::DropActions) {
        started = true;
        return Qt::IgnoreAction;
    });
    panes[0]->dragViewTitleBarWithEvent(pf::Event());
    EXPECT_FALSE(started);
    left->setAllowsReordering(true);
    panes[0]->dragViewTitleBarWithEvent(pf::Event());
    pf::DraggingSession::setExecHookForTesting({});
    EXPECT_TRUE(started);
    // After the session ends, the pane is visible again.
    EXPECT_FALSE(panes[0]->isHidden());
    EXPECT_EQ(pf::Pasteboard::drag()->stringForType(kRVCollapsibleContainerViewInternalDragType), QStringLiteral("A"));
}

} // namespace
