/*
 * Previews an arrow stroke drawn along a horizontal line across the view, with a round handle that
 * the user drags to resize one arrow head. The renderer is kept as a raw pointer, and a weak
 * liveness token is checked before each use. update() works out which end carries the handle and
 * where the handle sits, and a resize calls it again. Mouse down tests whether the press hit the
 * handle. Each drag turns the point into a head size through headSizeForPoint and passes it to the
 * delegate, and mouse up ends the drag.
 */
#include "styleeditor/PWXArrowView.h"

#include "frameworks/penwork/renderers/PWArrowStroke.h"
#include "platform/foundation/ClassBuilder.h"
#include "platform/graphics/BezierPath.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/ui/Event.h"

#include <QPainter>

PF_DEFINE_CLASS(PWXArrowView, pf::View)
{
}

PWXArrowView::PWXArrowView(QWidget* parent) : pf::View(parent)
{
    setFrame(QRectF(0, 0, 200, 60));
}

void PWXArrowView::setRasterizer(PWArrowStroke* rasterizer)
{
    mArrowRasterizerRef = rasterizer;
    // The weak token is how later calls learn that the renderer was destroyed. A null renderer
    // gets an empty token, which always reads as expired.
    mRasterizerLiveness = rasterizer ? rasterizer->livenessToken() : std::weak_ptr<void>();
    update();
}

void PWXArrowView::update()
{
    if (mRasterizerLiveness.expired())
        mArrowRasterizerRef = nullptr;
    // The handle goes on the right only when the end has a head and the start has none. In every
    // other case, including no heads at all, it stays on the left.
    mShowHeadDragOnRight = mArrowRasterizerRef && mArrowRasterizerRef->arrowHeadAtStart() == 0
        && mArrowRasterizerRef->arrowHeadAtEnd() != 0;
    setNeedsDisplay(true);
    mHeadAdjustmentTarget = calcTargetRect();
}

void PWXArrowView::setEnabled(bool enabled)
{
    if (mEnabled == enabled)
        return;
    mEnabled = enabled;
    setNeedsDisplay(true);
}

void PWXArrowView::resizeEvent(QResizeEvent* event)
{
    pf::View::resizeEvent(event);
    // The handle sits at the line's end, which moves with the view's width.
    update();
}

QRectF PWXArrowView::calcTargetRect() const
{
    if (!mArrowRasterizerRef)
        return {};
    const QRectF b = bounds();
    const int kind =
        mShowHeadDragOnRight ? mArrowRasterizerRef->arrowHeadAtEnd() : mArrowRasterizerRef->arrowHeadAtStart();
    // The handle is moved inward from the line's end by the trim length the renderer gives for
    // that head kind. For example, with width 200, the right side and a trim of 12: x = 200 − 8 −
    // 12 = 180.
    const double trim = mArrowRasterizerRef->trimLengthForKind(kind);
    const double x = mShowHeadDragOnRight ? b.right() - kInset - trim : b.left() + kInset + trim;
    // The handle is raised above the line by half the head width. The view is flipped, so y grows
    // downward.
    const double y = midY() - mArrowRasterizerRef->arrowHeadWidth() / 2;
    return QRectF(x - kHandleSize / 2, y - kHandleSize / 2, kHandleSize, kHandleSize);
}

pf::Ref<pf::BezierPath> PWXArrowView::renderingPath() const
{
    pf::Ref<pf::BezierPath> path = pf::BezierPath::path();
    path->moveTo(QPointF(bounds().left() + kInset, midY()));
    path->lineTo(QPointF(bounds().right() - kInset, midY()));
    return path;
}

QSizeF PWXArrowView::headSizeForPoint(QPointF point) const
{
    const QRectF b = bounds();
    // Length is measured from the line end that carries the handle towards the point. For example,
    // on the right side with width 200 and the point at x 170: 192 − 170 = 22. Half the width is
    // the point's height above the line, never less than half the stroke width.
    const double length = mShowHeadDragOnRight ? (b.right() - kInset) - point.x() : point.x() - (b.left() + kInset);
    const double strokeWidth = mArrowRasterizerRef ? mArrowRasterizerRef->width() : 0.0;
    const double halfWidth = std::max(midY() - point.y(), strokeWidth / 2);
    return QSizeF(length, 2 * halfWidth);
}

void PWXArrowView::drawRect(const QRectF& dirtyRect)
{
    pf::GraphicsContext* context = pf::GraphicsContext::current();
    if (!context)
        return;
    // This check is repeated here because drawing can happen after the renderer died without
    // update() having been called.
    if (mRasterizerLiveness.expired())
        mArrowRasterizerRef = nullptr;
    QPainter& painter = context->painter();
    painter.save();
    painter.fillRect(dirtyRect, Qt::white);
    painter.setPen(QPen(QColor(170, 170, 170), 1));
    painter.drawRect(bounds().adjusted(0.5, 0.5, -0.5, -0.5));
    painter.restore();
    if (!mArrowRasterizerRef)
        return;
    // The renderer draws the stroke using this view as its renderable: the path from
    // renderingPath, a zero angle and the view's bounds.
    mArrowRasterizerRef->render(*this);
    if (mEnabled) {
        const QRectF handle = calcTargetRect();
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        // A darker green shows while the handle is being dragged.
        painter.setBrush(mDraggingHead ? QColor(0, 128, 0) : QColor(0, 255, 0));
        painter.setPen(QPen(Qt::black, 0.5));
        painter.drawEllipse(handle);
        painter.restore();
    }
}

void PWXArrowView::mouseDown(const pf::Event& event)
{
    if (!mEnabled)
        return;
    const QPointF point = convertPointFromView(event.locationInWindow, nullptr);
    // The rect is recomputed rather than taken from the cache, because the renderer's head
    // settings may have changed since the last update().
    mHeadAdjustmentTarget = calcTargetRect();
    mDraggingHead = mHeadAdjustmentTarget.contains(point);
    setNeedsDisplayInRect(mHeadAdjustmentTarget);
}

void PWXArrowView::mouseDragged(const pf::Event& event)
{
    if (!mEnabled || !mDraggingHead)
        return;
    const QSizeF size = headSizeForPoint(convertPointFromView(event.locationInWindow, nullptr));
    // The view never changes the head itself; only the delegate applies the size.
    if (mDelegateRef)
        mDelegateRef->arrowViewSetArrowHeadSize(*this, size);
}

void PWXArrowView::mouseUp(const pf::Event&)
{
    if (!mEnabled)
        return;
    mDraggingHead = false;
    // Repaints the handle rect captured at mouse down, so that its colour returns to light green.
    setNeedsDisplayInRect(mHeadAdjustmentTarget);
}
