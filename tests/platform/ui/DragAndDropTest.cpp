/*
 * Drives DraggingSession through a scripted Qt drag instead of a real one. playOver returns an
 * exec hook that sends enter, move and then either leave or drop events to a target view. The
 * session must pass the source, mask, location and pasteboard on to the view's dragging callbacks
 * and report the final operation to both the caller and the source. HookReset clears the hook when
 * each fixture ends. The last test checks the conversions between platform operation bits and Qt
 * drop actions.
 */
#include "platform/ui/DraggingSession.h"
#include "platform/ui/View.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QMimeData>

using namespace pf;

namespace {

// Offers Private within the application and nothing outside it by default; tests change these
// masks to pick the case the session sees. ended stays -1 until draggingSessionEnded runs, which
// tells a session that never started apart from one that ended with None.
class Source : public DraggingSource {
public:
    unsigned inside = DragOperationPrivate;
    unsigned outside = DragOperationNone;
    unsigned draggingSourceOperationMask(DraggingContext context) override
    {
        return context == DraggingContext::WithinApplication ? inside : outside;
    }
    void draggingSessionEnded(DraggingSession&, QPointF, unsigned operation) override { ended = int(operation); }
    int ended = -1;
};

// Records each dragging callback in log in the order received, and answers entry with answer and
// perform with accept, so a test can refuse the drop at either step.
class Target : public View {
public:
    using View::View;
    unsigned answer = DragOperationPrivate;
    bool accept = true;
    QStringList log;
    DraggingSource* seenSource = nullptr;
    unsigned seenMask = 0;
    QPointF seenLocation;
    unsigned draggingEntered(const DraggingInfo& info) override
    {
        log << "entered";
        seenSource = info.draggingSource();
        seenMask = info.draggingSourceOperationMask();
        seenLocation = info.draggingLocation();
        return answer;
    }
    void draggingExited(const DraggingInfo*) override { log << "exited"; }
    bool performDragOperation(const DraggingInfo& info) override
    {
        log << "perform " + info.draggingPasteboard()->stringForType("kVNQLDrawableRowPasteboardType");
        return accept;
    }
    void concludeDragOperation(const DraggingInfo&) override { log << "conclude"; }
};

// Plays a drag over `target` at Qt point `at`, dropping when `drop` is set.
DraggingSession::ExecHook playOver(QWidget* target, QPoint at, bool drop)
{
    // Stands in for QDrag::exec: an unaccepted enter ends with IgnoreAction and sends no move;
    // when not dropping, or when the move is refused, a leave is sent so the target's exit
    // callback runs.
    return [=](QDrag& drag, Qt::DropActions supported) {
        QDragEnterEvent enter(at, supported, drag.mimeData(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        if (!enter.isAccepted())
            return Qt::IgnoreAction;
        QDragMoveEvent move(at, supported, drag.mimeData(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &move);
        if (!drop || !move.isAccepted()) {
            QDragLeaveEvent leave;
            QApplication::sendEvent(target, &leave);
            return Qt::IgnoreAction;
        }
        QDropEvent dropEvent(QPointF(at), supported, drag.mimeData(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &dropEvent);
        // The action the target accepted becomes exec's result, which the session turns back into
        // a platform operation for the caller and the source.
        return dropEvent.isAccepted() ? dropEvent.dropAction() : Qt::IgnoreAction;
    };
}

// Declared as the fixture's last member, so it is destroyed first and the test hook never carries
// over into another test.
struct HookReset {
    ~HookReset() { DraggingSession::setExecHookForTesting({}); }
};

} // namespace

class DragAndDrop : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The source view fills the window's left half and the target its right half; the target
        // only takes drags whose pasteboard declares the row type, which SetUp declares and fills
        // with "row 3".
        window.resize(100, 100);
        sourceView = new View(QRectF(0, 0, 50, 100), &window);
        target = new Target(QRectF(50, 0, 50, 100), &window);
        target->registerForDraggedTypes({"kVNQLDrawableRowPasteboardType"});
        pasteboard = Pasteboard::withName("drag test");
        pasteboard->declareTypes({"kVNQLDrawableRowPasteboardType"});
        pasteboard->setString("row 3", "kVNQLDrawableRowPasteboardType");
    }
    QWidget window;
    View* sourceView = nullptr;
    Target* target = nullptr;
    Ref<Pasteboard> pasteboard;
    Source source;
    HookReset reset;
};

TEST_F(DragAndDrop, InProcessDropSeesTheSourceAndEndsWithTheDestinationsOperation)
{
    // Qt point (10, 80) in the target lies 10 + 50 = 60 across the window and 100 - 80 = 20 up
    // from its bottom, which is the location the target must see.
    DraggingSession::setExecHookForTesting(playOver(target, {10, 80}, true));
    const unsigned result = DraggingSession::begin(sourceView, pasteboard, &source, {}, {}, Event());
    EXPECT_EQ(result, unsigned(DragOperationPrivate));
    EXPECT_EQ(source.ended, int(DragOperationPrivate));
    EXPECT_EQ(target->seenSource, &source);
    EXPECT_EQ(target->seenMask, unsigned(DragOperationPrivate));
    EXPECT_EQ(target->seenLocation, QPointF(60, 20)); // window coordinates, y up
    // No exit is logged between entry and drop; the drop runs perform, which reads "row 3" from
    // the pasteboard, and then conclude.
    EXPECT_EQ(target->log, (QStringList{"entered", "perform row 3", "conclude"}));
    EXPECT_EQ(DraggingSession::current(), nullptr);
}

TEST_F(DragAndDrop, RefusedOrUnregisteredDropsEndWithNone)
{
    // With accept false, performDragOperation refuses, so a drop that was entered and moved over
    // still ends with None for both the caller and the source.
    target->accept = false;
    DraggingSession::setExecHookForTesting(playOver(target, {10, 10}, true));
    EXPECT_EQ(DraggingSession::begin(sourceView, pasteboard, &source, {}, {}, Event()), unsigned(DragOperationNone));
    EXPECT_EQ(source.ended, int(DragOperationNone));

    target->log.clear();
    // Redeclaring the pasteboard as "other" removes the row type, so the target is never entered.
    pasteboard->declareTypes({"other"});
    EXPECT_EQ(DraggingSession::begin(sourceView, pasteboard, &source, {}, {}, Event()), unsigned(DragOperationNone));
    EXPECT_TRUE(target->log.isEmpty()); // never asked: the drag carries none of its types

    // A source that offers nothing never starts.
    source.inside = DragOperationNone;
    source.ended = -1;
    EXPECT_EQ(DraggingSession::begin(sourceView, pasteboard, &source, {}, {}, Event()), unsigned(DragOperationNone));
    EXPECT_EQ(source.ended, -1);
}

TEST_F(DragAndDrop, LeavingWithoutDropTellsTheDestinationAndDeleteNeedsAnOutsideDrop)
{
    DraggingSession::setExecHookForTesting(playOver(target, {10, 10}, false));
    // Once the window is hidden, only the outside mask applies; a drag that leaves without a drop
    // then ends with Delete when that mask holds it, and with None when it holds only Copy.
    source.outside = DragOperationCopy | DragOperationDelete;
    window.hide(); // the pointer is over no window of the application
    EXPECT_EQ(DraggingSession::begin(sourceView, pasteboard, &source, {}, {}, Event()), unsigned(DragOperationDelete));
    EXPECT_EQ(target->log, (QStringList{"entered", "exited"}));
    source.outside = DragOperationCopy;
    EXPECT_EQ(DraggingSession::begin(sourceView, pasteboard, &source, {}, {}, Event()), unsigned(DragOperationNone));
}

TEST(DragOperations, PlatformOperationsMapToQtActions)
{
    // Private and Generic both become MoveAction; a mask of Copy | Delete yields only CopyAction,
    // and Qt's Copy | Link maps back to the two matching bits.
    EXPECT_EQ(DraggingSession::qtActionForOperation(DragOperationPrivate), Qt::MoveAction);
    EXPECT_EQ(DraggingSession::qtActionForOperation(DragOperationGeneric), Qt::MoveAction);
    EXPECT_EQ(DraggingSession::qtActionForOperation(DragOperationCopy), Qt::CopyAction);
    EXPECT_EQ(DraggingSession::qtActionForOperation(DragOperationNone), Qt::IgnoreAction);
    EXPECT_EQ(DraggingSession::qtActionsForMask(DragOperationCopy | DragOperationDelete),
              Qt::DropActions(Qt::CopyAction));
    EXPECT_EQ(DraggingSession::maskForQtActions(Qt::CopyAction | Qt::LinkAction),
              unsigned(DragOperationCopy | DragOperationLink));
}
