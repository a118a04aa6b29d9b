/*
 * Runs modal tracking loops for a view. Events matching a mask are taken in the event-tracking
 * run-loop mode and handed to a block until the block sets stop or no event comes before the
 * deadline. trackMouseEvent first shows the block the event that started tracking, then follows
 * the mouse and modifier events after it.
 */
#include "widgets/View+EventTrackingBlock.h"

#include "platform/foundation/RunLoop.h"
#include "platform/ui/Application.h"

#include <limits>
#include <optional>

void trackMouseEvent(pf::View& view, const pf::Event& event, const RVEventTrackingBlock& block)
{
    // An empty block ends tracking at once, before any event is taken.
    if (!block)
        return;
    bool stop = false;
    block(&event, stop);
    if (stop)
        return;
    const pf::EventMask mask = pf::eventMaskFromType(pf::LeftMouseDown) | pf::eventMaskFromType(pf::LeftMouseUp)
        | pf::eventMaskFromType(pf::MouseMoved) | pf::eventMaskFromType(pf::LeftMouseDragged)
        | pf::eventMaskFromType(pf::FlagsChanged);
    trackEvents(view, mask, block);
}

void trackEvents(pf::View& view, pf::EventMask mask, const RVEventTrackingBlock& block)
{
    // The largest double as the deadline means no time-out.
    trackEvents(view, mask, std::numeric_limits<double>::max(), true, block);
}

void trackEvents(pf::View& view, pf::EventMask mask, double untilDate, bool dequeue, const RVEventTrackingBlock& block)
{
    if (!block)
        return;
    pf::Application* application = pf::Application::shared();
    bool stop = false;
    while (!stop) {
        // Without an application no event comes, so the block is called once with null and the
        // loop ends.
        std::optional<pf::Event> event = application
            ? application->nextEventMatchingMask(mask, untilDate, pf::kEventTrackingRunLoopMode, dequeue)
            : std::nullopt;
        // Older queued events are thrown away, so the block always sees the newest matching event.
        if (event)
            application->discardEventsMatchingMask(pf::kAnyEventMask, &*event);
        else
            stop = true; // timed out: the block hears of it with no event
        block(event ? &*event : nullptr, stop);
    }
}
