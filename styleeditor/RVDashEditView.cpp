/*
 * Draws a sample line stroked with the dash and turns drags on handles into edits of that dash.
 * Each draw rebuilds the path across the view at the baseline, lets the delegate draw behind it,
 * strokes a dashed copy, then recomputes the handle rectangles from the pattern and phase. A mouse
 * down picks a handle from those rectangles, so hit testing uses the layout of the last draw.
 * Drags go through calcDashForPoint, which writes to the dash and tells the delegate, and a mouse
 * up drops the selection.
 */
#include "styleeditor/RVDashEditView.h"

#include "platform/foundation/ClassBuilder.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/ui/Event.h"

#include <QPainter>

PF_DEFINE_CLASS(RVDashEditView, pf::View)
{
}

RVDashEditView::RVDashEditView(QWidget* parent)
    : pf::View(parent), mPath(pf::BezierPath::path()), mLineColour(pf::Color::grey())
{
    // The preview starts with a 5-point line.
    mPath->setLineWidth(5.0);
    setFrame(QRectF(0, 0, 300, 80));
}

void RVDashEditView::setDash(const pf::Ref<PWStrokeDash>& dash)
{
    mDash = dash;
    setNeedsDisplay(true);
}

void RVDashEditView::setLineColour(const pf::Color& colour)
{
    mLineColour = colour;
    setNeedsDisplay(true);
}

void RVDashEditView::setLineWidth(double width)
{
    // Widths below 1 are raised to 1, so the scale used for handles is never below 1 when it
    // follows the width.
    mPath->setLineWidth(std::max(width, 1.0));
    setNeedsDisplay(true);
}

void RVDashEditView::setLineCapStyle(pf::BezierPath::LineCap cap)
{
    mPath->setLineCapStyle(cap);
    setNeedsDisplay(true);
}

void RVDashEditView::setLineJoinStyle(pf::BezierPath::LineJoin join)
{
    mPath->setLineJoinStyle(join);
    setNeedsDisplay(true);
}

double RVDashEditView::baseline() const
{
    const QRectF b = bounds();
    // A quarter of the way down the view: top 0 and height 80 give a baseline of 20.
    return (2 * b.top() + b.height()) / 4;
}

double RVDashEditView::scale() const
{
    return mDash && mDash->scalesToLineWidth() ? mPath->lineWidth() : 1.0;
}

void RVDashEditView::resetPath()
{
    const QRectF b = bounds();
    mPath->removeAllPoints();
    mPath->moveTo(QPointF(b.left() + kInset, baseline()));
    mPath->lineTo(QPointF(b.right() - kInset, baseline()));
}

void RVDashEditView::calcHandles()
{
    mHandles.clear();
    if (!mDash)
        return;
    const double s = scale();
    const double p = mDash->phase() * s;
    const double maxY = bounds().bottom();
    // Handles are placed by their left edge, half a handle left of each element's end: with phase
    // 0, scale 1 and pattern [10, 5], the first handle's left edge is 14 and its centre is 18,
    // which is the inset of 8 plus 10.
    double x = kInset - kInset / 2 + p;
    // No more than kMaxCount handles are made, whatever the pattern holds.
    const QList<double> pattern = mDash->pattern().mid(0, PWStrokeDash::kMaxCount);
    for (double element : pattern) {
        x += element * s;
        QRectF handle(x, baseline() + 15, kHandleSize, kHandleSize);
        // Short elements put handles on top of each other: each one met moves this one
        // further from the line, never past the bottom edge.
        for (const QRectF& placed : std::as_const(mHandles)) {
            if (handle.intersects(placed)) {
                // The handle drops below the one it meets by that one's height plus 1; at the
                // bottom edge it is held at the bottom instead.
                handle.moveTop(handle.top() + placed.height() + 1.0);
                if (handle.bottom() > maxY)
                    handle.moveTop(maxY - kHandleSize);
            }
        }
        mHandles.append(handle);
    }
    // The phase marker starts at the phase offset from the line's start, below the line by the
    // scale or by 2, whichever is larger.
    mPhaseHandle = QRectF(p + kInset, baseline() + std::max(s, 2.0), 5, 10);
}

qint64 RVDashEditView::mouseInHandle(QPointF point) const
{
    // Element handles are tested before the phase handle; where two overlap, the lower index wins.
    for (qsizetype i = 0; i < mHandles.size(); ++i)
        if (mHandles[i].contains(point))
            return i;
    if (mPhaseHandle.contains(point))
        return kPhaseHandle;
    return kNoHandle;
}

void RVDashEditView::calcDashForPoint(QPointF point)
{
    if (!mDash)
        return;
    const double s = scale();
    // Guards the divisions below against a scale of 0.
    const double sp = s > 0 ? s : 1.0;
    const int count = mDash->count();
    if (mSelected == kPhaseHandle) {
        // The phase is the distance from the line's start in dash units, never negative: at scale
        // 5, x = 58 gives phase 10.
        mDash->setPhase(std::max(0.0, (point.x() - kInset) / sp));
    } else if (mSelected >= 0 && mSelected < count) {
        QList<double> pattern = mDash->pattern();
        // Where the selected element begins on screen: the inset, plus the scaled phase, plus
        // every earlier element.
        double start = s * mDash->phase() + kInset;
        for (qint64 i = 0; i < mSelected; ++i)
            start += pattern[i] * sp;
        // With scale 1, phase 0 and pattern [10, 5], dragging handle 1 to x = 30 gives start 18
        // and a new length of 12.
        pattern[mSelected] = std::max(0.0, (point.x() - start) / sp);
        // The element count is kept; only the selected element's length changes.
        mDash->setDashPattern(pattern, count);
    } else {
        return;
    }
    if (mDelegateRef)
        mDelegateRef->dashViewDidChangeDash(*this);
}

void RVDashEditView::drawHandles(QPainter& painter)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Only a selected element handle is filled; the phase handle is never filled.
    if (mSelected >= 0 && mSelected != kPhaseHandle && mSelected < mHandles.size()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::green);
        painter.drawEllipse(mHandles[mSelected]);
    }
    QPen pen(pf::Color::darkGrey().qColor(), 0);
    pen.setCosmetic(true);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    for (const QRectF& handle : std::as_const(mHandles)) {
        // Each handle has a stem from just below the line down to the handle's top.
        painter.drawLine(QPointF(handle.center().x(), baseline() + 3), QPointF(handle.center().x(), handle.top()));
        painter.drawEllipse(handle);
    }
    painter.restore();
}

void RVDashEditView::drawRect(const QRectF& dirtyRect)
{
    pf::GraphicsContext* context = pf::GraphicsContext::current();
    if (!context)
        return;
    QPainter& painter = context->painter();
    painter.save();
    painter.fillRect(dirtyRect, Qt::white);
    painter.setPen(QPen(pf::Color::lightGrey().qColor(), 1));
    painter.drawRect(bounds().adjusted(0.5, 0.5, -0.5, -0.5));

    // The path is rebuilt on every draw so that it follows the current bounds.
    resetPath();
    // The width is saved around the delegate's drawing and put back, so the preview's line width
    // stays the same.
    const double width = mPath->lineWidth();
    if (mDelegateRef)
        mDelegateRef->drawBackgroundForDashStroke(*mPath);
    mPath->setLineWidth(width);
    // The dash is applied to a copy, so mPath stays solid for the next draw.
    pf::Ref<pf::BezierPath> sample = std::static_pointer_cast<pf::BezierPath>(mPath->copy());
    const bool valid = mDash && mDash->isValid();
    if (mDash)
        mDash->applyToPath(*sample);
    // A dash that is set but invalid is drawn in red.
    mLastStrokeColour = valid || !mDash ? mLineColour : pf::Color(QColor(Qt::red));
    painter.setRenderHint(QPainter::Antialiasing);
    sample->stroke(painter, mLastStrokeColour.qColor());

    // Handles are recomputed on every draw, and mouseInHandle uses these rectangles.
    calcHandles();
    drawHandles(painter);
    painter.setPen(Qt::NoPen);
    painter.setBrush(pf::Color::darkGrey().qColor());
    const QRectF& r = mPhaseHandle;
    // A triangle with its point to the right, at the phase position.
    painter.drawPolygon(QPolygonF({r.topLeft(), QPointF(r.left(), r.bottom()), QPointF(r.right(), r.center().y())}));
    painter.restore();
}

void RVDashEditView::mouseDown(const pf::Event& event)
{
    // A miss selects kNoHandle, so the drags that follow do nothing.
    mSelected = mouseInHandle(convertPointFromView(event.locationInWindow, nullptr));
    setNeedsDisplay(true);
}

void RVDashEditView::mouseDragged(const pf::Event& event)
{
    if (mSelected == kNoHandle)
        return;
    calcDashForPoint(convertPointFromView(event.locationInWindow, nullptr));
    setNeedsDisplay(true);
}

void RVDashEditView::mouseUp(const pf::Event&)
{
    mSelected = kNoHandle;
    setNeedsDisplay(true);
}
