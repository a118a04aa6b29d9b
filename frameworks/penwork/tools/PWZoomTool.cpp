/*
 * Implements the zoom tool. Mouse down remembers the start point, dragging tracks a dashed
 * marquee, and mouse up either zooms the view to the dragged rectangle or zooms about the clicked
 * point by kZoomFactor. The cursor is a magnifier drawn on each call, with a plus when zooming in.
 */
#include "frameworks/penwork/tools/PWZoomTool.h"

#include "frameworks/penwork/geometry/Geometry.h"
#include "frameworks/penwork/tools/PWToolView.h"
#include "platform/foundation/ClassBuilder.h"

#include <QPainter>
#include <QPixmap>

#include <cmath>

namespace {

// Falls back to 1 when there is no view or its scale is zero, negative, infinite or NaN, so the
// screen-length drag test stays meaningful.
double viewScale(const PWToolEvent& event)
{
    const double scale = event.view ? event.view->scale() : 1.0;
    return std::isfinite(scale) && scale > 0.0 ? scale : 1.0;
}

// A 24 x 24 pixmap; the hot spot (8, 8) sits at the lens centre, and the vertical stroke turns the
// minus into a plus for zooming in.
QCursor magnifier(bool out)
{
    QPixmap pixmap(24, 24);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::black, 2));
    painter.setBrush(QColor(255, 255, 255, 200));
    painter.drawEllipse(QRectF(2, 2, 13, 13));
    painter.drawLine(QPointF(13.5, 13.5), QPointF(21, 21));
    painter.setPen(QPen(Qt::black, 1.5));
    painter.drawLine(QPointF(5.5, 8.5), QPointF(11.5, 8.5));
    if (!out)
        painter.drawLine(QPointF(8.5, 5.5), QPointF(8.5, 11.5));
    painter.end();
    return QCursor(pixmap, 8, 8);
}

} // namespace

PF_DEFINE_CLASS(PWZoomTool, PWDrawingTool)
{
    b.property("zoomsOut", &PWZoomTool::zoomsOut, &PWZoomTool::setZoomsOut);
}

PWZoomTool::PWZoomTool() = default;

QCursor PWZoomTool::cursor() const
{
    return magnifier(m_zoomsOut);
}

int PWZoomTool::mouseDownAtPoint(const QPointF& point, PWDrawableObject*, PWLayer*, const PWToolEvent&,
                                 PWToolUndoDelegate*)
{
    m_start = point;
    // Clearing the marquee keeps drawToolFeedback silent until a drag happens.
    m_rect = QRectF();
    return 0;
}

void PWZoomTool::mouseDraggedToPoint(const QPointF& point, int, PWLayer*, const PWToolEvent& event, PWToolUndoDelegate*)
{
    const QRectF old = m_rect;
    m_rect = pw::NSRectFromTwoPoints(m_start, point);
    // Repaints the union of old and new marquee, widened by 2 drawing units on each side, so the
    // previous outline is erased too.
    if (event.view)
        event.view->setNeedsDisplayInDrawingRect(old.united(m_rect).adjusted(-2, -2, 2, 2));
}

bool PWZoomTool::mouseUpAtPoint(const QPointF& point, int, PWLayer*, const PWToolEvent& event, PWToolUndoDelegate*)
{
    const QRectF dragged = pw::NSRectFromTwoPoints(m_start, point);
    if (event.view && !m_rect.isNull())
        event.view->setNeedsDisplayInDrawingRect(m_rect.adjusted(-2, -2, 2, 2));
    m_rect = QRectF();
    if (!event.view)
        return false;
    const double scale = viewScale(event);
    // Option flips the direction: zooming out when exactly one of zoomsOut and Option is set.
    const bool zoomOut = m_zoomsOut != event.optionKey();
    // The drag is measured in screen units: a 3 x 1 drag at scale 2 spans 6, at least 4, so the
    // view zooms to the rectangle. Zooming out always takes the click path below.
    if (!zoomOut && std::max(dragged.width(), dragged.height()) * scale >= kMinimumDrag) {
        event.view->zoomViewToRect(dragged);
        return true;
    }
    const QRectF visible = event.view->visibleDrawingRect();
    if (visible.isEmpty())
        return false;
    // Zooming in by 2 halves the visible size: a 400 x 300 view clicked at (100, 100) zooms to a
    // 200 x 150 rectangle from (0, 25) to (200, 175).
    const double factor = zoomOut ? 1.0 / kZoomFactor : kZoomFactor;
    const QSizeF size = visible.size() / factor;
    event.view->zoomViewToRect(QRectF(point - QPointF(size.width() / 2.0, size.height() / 2.0), size));
    return true;
}

void PWZoomTool::drawToolFeedback(QPainter& painter, const QRectF&, double) const
{
    if (m_rect.isNull())
        return;
    painter.save();
    QPen pen(Qt::darkGray);
    pen.setCosmetic(true);
    pen.setStyle(Qt::DashLine);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(m_rect);
    painter.restore();
}
