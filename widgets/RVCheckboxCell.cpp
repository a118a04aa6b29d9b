/*
 * A checkbox cell that runs its own tracking loop: it stays highlighted while the pointer is
 * inside the cell's rect, and on a mouse-up inside it flips its value and returns true. copyCell
 * detaches the copy from the original's control view.
 */
#include "widgets/RVCheckboxCell.h"

#include "platform/foundation/RunLoop.h"
#include "platform/ui/EventQueue.h"

PF_DEFINE_CLASS(RVCheckboxCell, pf::ButtonCell)
{
}

pf::Ref<pf::Cell> RVCheckboxCell::copyCell() const
{
    auto copy = std::make_shared<RVCheckboxCell>(*this);
    // The copy is not tied to the view that shows the original.
    copy->setControlView(nullptr);
    return copy;
}

bool RVCheckboxCell::trackMouse(const pf::Event&, const QRectF& rect, pf::View* view, bool)
{
    const auto redisplay = [&] {
        if (view)
            view->setNeedsDisplayInRect(rect);
    };
    const auto isInside = [&](const pf::Event& e) {
        // Event locations are converted into the view's coordinates; with no view the window point
        // is tested as it is.
        const QPointF point = view ? view->convertPointFromView(e.locationInWindow, nullptr) : e.locationInWindow;
        return rect.contains(point);
    };
    setHighlighted(true);
    redisplay();
    const pf::EventMask mask = pf::eventMaskFromType(pf::LeftMouseDragged) | pf::eventMaskFromType(pf::LeftMouseUp);
    bool inside = true;
    for (;;) {
        // Blocks in the event-tracking run-loop mode, taking only drag and mouse-up events from
        // the queue, with no time limit.
        const auto next = pf::EventQueue::shared().nextEvent(mask, pf::EventQueue::kDistantFuture,
                                                             pf::kEventTrackingRunLoopMode, true);
        if (!next)
            break;
        const bool nowInside = isInside(*next);
        if (next->type == pf::LeftMouseUp) {
            setHighlighted(false);
            // Only a release inside toggles: any non-zero value becomes 0, and 0 becomes 1.
            if (nowInside)
                setIntValue(intValue() != 0 ? 0 : 1);
            redisplay();
            return nowInside;
        }
        // Highlight and redraw change only when the pointer crosses the rect's edge, not on every
        // drag event.
        if (nowInside != inside) {
            inside = nowInside;
            setHighlighted(inside);
            redisplay();
        }
    }
    // No mouse-up came (the queue gave up): leave the value as it was.
    setHighlighted(false);
    redisplay();
    return false;
}
