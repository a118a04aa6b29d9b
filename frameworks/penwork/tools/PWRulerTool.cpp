/*
 * Draws a temporary line from the press point to the drag point and labels it with its length and
 * angle. Mouse down starts the line and records the view and the drawing. Each drag moves the end,
 * snapping it to 15 degree steps with Shift, and mouse up applies the last point but reports no
 * edit. The line stays in m_line, and drawToolFeedback paints it until the tool is unset, which
 * repaints its area and clears it.
 */
#include "frameworks/penwork/tools/PWRulerTool.h"

#include "frameworks/penwork/layers/PWDrawing.h"
#include "frameworks/penwork/tools/PWToolView.h"
#include "platform/foundation/ClassBuilder.h"
#include "platform/graphics/MeasurableFont.h"

#include <QFont>
#include <QPainter>

#include <cmath>

PF_DEFINE_CLASS(PWRulerTool, PWDrawingTool)
{
}

namespace {

constexpr double kAngleStep = 15.0;

QPointF constrained(const QPointF& anchor, const QPointF& point)
{
    const QLineF line(anchor, point);
    // Keeps the length and rounds the angle to the nearest multiple of 15. A line of length 10 at
    // 50° becomes length 10 at 45°, built from the origin and then moved onto the anchor.
    const double angle = std::round(line.angle() / kAngleStep) * kAngleStep;
    QLineF snapped = QLineF::fromPolar(line.length(), angle);
    snapped.translate(anchor);
    return snapped.p2();
}

} // namespace

double PWRulerTool::lengthInDrawingUnits(const PWDrawing* drawing) const
{
    // Without a drawing, the length stays in points.
    return drawing ? drawing->convertLength(lengthInPoints()) : lengthInPoints();
}

// A null line, from a press with no drag, reads 0 degrees.
double PWRulerTool::angleInDegrees() const
{
    // QLineF's angle is anticlockwise in y-up terms; the drawing is y-down, so the angle the
    // user sees on screen is QLineF's own.
    return m_line.isNull() ? 0.0 : std::fmod(m_line.angle(), 360.0);
}

QString PWRulerTool::measurementText(const PWDrawing* drawing) const
{
    // The length has two decimals and the angle one. With no drawing, 12.345 points at 45° reads
    // "12.35 pt, 45.0°".
    const QString length = drawing
        ? QStringLiteral("%1 %2").arg(lengthInDrawingUnits(drawing), 0, 'f', 2).arg(drawing->abbreviatedDrawingUnits())
        : QStringLiteral("%1 pt").arg(lengthInPoints(), 0, 'f', 2);
    return QStringLiteral("%1, %2°").arg(length).arg(angleInDegrees(), 0, 'f', 1);
}

void PWRulerTool::invalidate(const PWToolEvent& event) const
{
    if (event.view && !m_line.isNull()) {
        // The label sits beside the end point: keep a generous margin around the line.
        const double margin = 120.0 / (event.view->scale() > 0 ? event.view->scale() : 1.0);
        event.view->setNeedsDisplayInDrawingRect(
            QRectF(m_line.p1(), m_line.p2()).normalized().adjusted(-margin, -margin, margin, margin));
    }
}

int PWRulerTool::mouseDownAtPoint(const QPointF& point, PWDrawableObject*, PWLayer*, const PWToolEvent& event,
                                  PWToolUndoDelegate*)
{
    // Repaints the previous measurement before replacing it, so its old label is erased.
    invalidate(event);
    m_line = QLineF(point, point);
    // The drawing and view are kept so the label's units and the final repaint are known without
    // an event.
    m_drawing = event.view ? event.view->drawing() : nullptr;
    m_view = event.view;
    return 1;
}

void PWRulerTool::mouseDraggedToPoint(const QPointF& point, int, PWLayer*, const PWToolEvent& event,
                                      PWToolUndoDelegate*)
{
    // Invalidating both before and after moving the end repaints the old extent and the new one.
    invalidate(event);
    m_line.setP2(event.shiftKey() ? constrained(m_line.p1(), point) : point);
    invalidate(event);
}

bool PWRulerTool::mouseUpAtPoint(const QPointF& point, int partCode, PWLayer* layer, const PWToolEvent& event,
                                 PWToolUndoDelegate* delegate)
{
    // Release applies the same step as a drag, including the Shift snapping.
    mouseDraggedToPoint(point, partCode, layer, event, delegate);
    // Measuring is no edit: the tool stays for the next measurement.
    return false;
}

void PWRulerTool::toolControllerWillUnsetTool(PWToolController&)
{
    // There is no event here, so the stored view is used, with a fixed 200-unit margin.
    if (m_view && !m_line.isNull())
        m_view->setNeedsDisplayInDrawingRect(
            QRectF(m_line.p1(), m_line.p2()).normalized().adjusted(-200, -200, 200, 200));
    m_line = QLineF();
    m_view = nullptr;
}

void PWRulerTool::drawToolFeedback(QPainter& painter, const QRectF&, double scale) const
{
    if (m_line.isNull())
        return;
    // unit is one screen pixel in drawing units, so the line, ticks and label keep their on-screen
    // size at any zoom.
    const double unit = 1.0 / (scale > 0 ? scale : 1.0);
    painter.save();
    painter.setPen(QPen(QColor(0xd0, 0x40, 0x30), 1.0 * unit));
    painter.drawLine(m_line);
    // End ticks across the line.
    QLineF normal = m_line.normalVector();
    normal.setLength(5 * unit);
    for (const QPointF& end : {m_line.p1(), m_line.p2()}) {
        // d is the normal scaled to 5 pixels, so each tick runs 5 pixels to both sides of its end,
        // across the line.
        const QPointF d = normal.p2() - normal.p1();
        painter.drawLine(end - d, end + d);
    }
    // Ten points on the screen, however far the view zooms in.
    QFont font = painter.font();
    font.setPointSizeF(10.0 * unit);
    const pf::MeasurableFont label(font);
    const QString text = measurementText(m_drawing);
    // The label starts 8 pixels right of and above the end point.
    const QPointF at = m_line.p2() + QPointF(8 * unit, -8 * unit);
    const QRectF box = label.boundingRect(text);
    // The background box is the text's bounds plus 2 pixels left and right and 1 pixel above and
    // below.
    painter.fillRect(QRectF(at + box.topLeft(), box.size()).adjusted(-2 * unit, -1 * unit, 2 * unit, 1 * unit),
                     QColor(255, 255, 240, 230));
    painter.setPen(Qt::black);
    label.drawText(painter, at, text);
    painter.restore();
}
