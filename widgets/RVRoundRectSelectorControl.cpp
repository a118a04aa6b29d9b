/*
 * Draws a rounded square whose rounded corners follow the bits in mCorners, split into four
 * quadrants, and lets a click in a quadrant flip that quadrant's corner bit. drawRect fills and
 * shadows the shape, clips to it and draws every segment, highlighting the one mouseDown is
 * tracking while the pointer stays inside it; in the mixed state the outline is dashed. mouseDown
 * runs its own loop over drag and mouse-up events, and a mouse-up inside the pressed quadrant
 * toggles the bit through setCorners and sends the action. setCorners and setState only store the
 * value and request a redraw.
 */
#include "widgets/RVRoundRectSelectorControl.h"

#include "widgets/BezierPath+RoundRectangles.h"
#include "widgets/Color+VNQLApplicationColors.h"
#include "widgets/Gradient+VNQLApplicationColors.h"

#include "platform/foundation/RunLoop.h"
#include "platform/graphics/BezierPath.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Shadow.h"
#include "platform/ui/EventQueue.h"

#include <QPainter>

PF_DEFINE_CLASS(RVRoundRectSelectorControl, pf::Control)
{
    b.property("corners", &RVRoundRectSelectorControl::corners, &RVRoundRectSelectorControl::setCorners);
}

namespace {

// These bits go straight to bezierPathWithRoundedRect as its corner options.
constexpr unsigned kTopLeft = 1;
constexpr unsigned kBottomLeft = 2;
constexpr unsigned kTopRight = 4;
constexpr unsigned kBottomRight = 8;

} // namespace

RVRoundRectSelectorControl::RVRoundRectSelectorControl(QWidget* parent) : pf::Control(parent)
{
}

RVRoundRectSelectorControl::RVRoundRectSelectorControl(const QRectF& frame, QWidget* parent) : pf::Control(parent)
{
    setFrame(frame);
}

void RVRoundRectSelectorControl::setCorners(unsigned corners)
{
    // Any value is stored unchecked, including bits above the four corners.
    mCorners = corners;
    setNeedsDisplay();
}

void RVRoundRectSelectorControl::setState(long long state)
{
    mState = state;
    setNeedsDisplay();
}

QString RVRoundRectSelectorControl::description() const
{
    return QStringLiteral("%1 corners=%2").arg(pf::Control::description()).arg(mCorners);
}

QRectF RVRoundRectSelectorControl::selectorRect() const
{
    // Inset by 5 on each side, pixel-aligned, then shifted half a point.
    return centerScanRect(bounds().adjusted(5, 5, -5, -5)).translated(0.5, 0.5);
}

QRectF RVRoundRectSelectorControl::segmentRectForCorner(unsigned corner) const
{
    const QRectF r = selectorRect();
    const double halfWidth = r.width() / 2;
    const double halfHeight = r.height() / 2;
    // Any value other than a single corner bit, such as 0 or a combination, yields the top-left
    // quadrant.
    const bool right = corner == kTopRight || corner == kBottomRight;
    const bool bottom = corner == kBottomLeft || corner == kBottomRight;
    // Example: a 40×40 selector at (5,5) gives (25,25,20,20) for kBottomRight.
    return QRectF(r.x() + (right ? halfWidth : 0), r.y() + (bottom ? halfHeight : 0), halfWidth, halfHeight);
}

unsigned RVRoundRectSelectorControl::cornerAtPoint(QPointF point) const
{
    const QPointF middle = selectorRect().center();
    // Points exactly on a middle line count as top or left; points outside the selector still map
    // to the quadrant on their side.
    const bool right = point.x() > middle.x();
    const bool bottom = point.y() > middle.y();
    if (bottom)
        return right ? kBottomRight : kBottomLeft;
    return right ? kTopRight : kTopLeft;
}

void RVRoundRectSelectorControl::drawRect(const QRectF&)
{
    pf::GraphicsContext* context = pf::GraphicsContext::current();
    if (!context)
        return;
    QPainter& painter = context->painter();
    const QRectF r = selectorRect();
    // The radius is a sixth of the width, so a 40-wide selector gets a radius of about 6.67.
    const auto path = bezierPathWithRoundedRect(r, r.width() / 6.0, int(mCorners));
    const QPainterPath shape = path->toQPainterPath();

    // The saved state scopes the shadow and the clip, so the outline drawn afterwards is neither
    // shadowed nor clipped.
    context->saveGraphicsState();
    if (isEnabled()) {
        pf::Shadow shadow;
        shadow.setShadowBlurRadius(4);
        shadow.setShadowOffset(QSizeF(2, -2));
        shadow.setShadowColor(pf::Color::grey().colorWithAlphaComponent(0.66));
        context->setShadow(shadow);
        context->setFillColour(pf::Color::lightGrey());
        context->fillPath(*path);
        // The shadow is cleared before the gradient, so only the grey fill casts it.
        context->setShadow(nullptr);
        VNQLSelectedButtonGradient()->drawInPath(painter, shape, 90.0);
    } else {
        painter.fillPath(shape, pf::Color::withWhite(0.8).qColor());
    }
    // Clipping keeps segment highlights and lines inside the rounded corners.
    painter.setClipPath(shape, Qt::IntersectClip);
    // A segment is highlighted only while mouseDown is tracking its corner and the pointer is
    // inside it.
    for (const unsigned corner : {kTopLeft, kTopRight, kBottomRight, kBottomLeft})
        drawSegmentInRect(segmentRectForCorner(corner), corner, mMouseInSegment && mMouseTrackingCorner == corner);
    context->restoreGraphicsState();

    QPen outline((isEnabled() ? VNQLControlFrameColour() : VNQLLightControlFrameColour()).qColor(), 0.5);
    // The dashes run 3 points on and 3 off at the 0.5 pen width.
    if (mState == kMixedState) {
        // Qt counts dashes in pen widths.
        outline.setDashPattern({3.0 / 0.5, 3.0 / 0.5});
        outline.setDashOffset(0);
    }
    painter.save();
    painter.strokePath(shape, outline);
    painter.restore();
}

void RVRoundRectSelectorControl::drawSegmentInRect(const QRectF& rect, unsigned, bool highlighted)
{
    pf::GraphicsContext* context = pf::GraphicsContext::current();
    if (!context)
        return;
    QPainter& painter = context->painter();
    if (highlighted)
        VNQLHighlightedControlGradient()->drawInRect(painter, centerScanRect(rect).translated(0.5, -0.5), 90.0);
    painter.save();
    // Quarter-point lines mark the quadrant borders, black when enabled and grey when disabled.
    painter.setPen(QPen((isEnabled() ? pf::Color::black() : pf::Color::grey()).qColor(), 0.25));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(rect);
    painter.restore();
}

void RVRoundRectSelectorControl::mouseDown(const pf::Event& event)
{
    // Converting from a null view maps a window location into this control's coordinates.
    const auto pointOf = [this](const pf::Event& e) { return convertPointFromView(e.locationInWindow, nullptr); };
    mMouseTrackingCorner = cornerAtPoint(pointOf(event));
    // The target quadrant is fixed at the press; dragging into another quadrant never retargets
    // the click.
    const QRectF segment = segmentRectForCorner(mMouseTrackingCorner);
    mMouseInSegment = true;
    setNeedsDisplay();
    const pf::EventMask mask = pf::eventMaskFromType(pf::LeftMouseDragged) | pf::eventMaskFromType(pf::LeftMouseUp);
    // Blocks in the tracking run-loop mode and removes each drag or mouse-up event from the queue,
    // so other views never see them.
    for (;;) {
        const auto next = pf::EventQueue::shared().nextEvent(mask, pf::EventQueue::kDistantFuture,
                                                             pf::kEventTrackingRunLoopMode, true);
        // With no event, tracking ends without toggling.
        if (!next)
            break;
        const bool inside = segment.contains(pointOf(*next));
        if (next->type == pf::LeftMouseUp) {
            mMouseInSegment = false;
            setNeedsDisplay();
            if (inside) {
                // XOR flips only the pressed bit; for example, corners 15 with a click in the
                // bottom right give 7.
                setCorners(mCorners ^ mMouseTrackingCorner);
                // The action is sent only when one is set.
                if (!action().isEmpty())
                    sendAction();
            }
            break;
        }
        // A redraw is requested only when the pointer crosses the segment's edge.
        if (inside != mMouseInSegment) {
            mMouseInSegment = inside;
            setNeedsDisplay();
        }
    }
    // Reset so that later draws show no highlight.
    mMouseTrackingCorner = 0;
    mMouseInSegment = false;
}
