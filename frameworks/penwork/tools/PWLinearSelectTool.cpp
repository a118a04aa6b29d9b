/*
 * Selects by drawing a line. The tool tracks the segment from mouse down to mouse up and shows it
 * as dashed feedback. At mouse up it samples points along the segment and hit-tests each object of
 * the owner layer. Shift adds the hits to the selection; otherwise they replace it. The answer is
 * true only when something was crossed.
 */
#include "frameworks/penwork/tools/PWLinearSelectTool.h"

#include "frameworks/penwork/drawables/PWDrawableObject.h"
#include "frameworks/penwork/layers/PWObjectOwnerLayer.h"
#include "frameworks/penwork/tools/PWToolView.h"
#include "platform/foundation/ClassBuilder.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

PF_DEFINE_CLASS(PWLinearSelectTool, PWDrawingTool)
{
}

namespace {

QRectF lineRect(const QLineF& line)
{
    // normalized() gives reversed drags a positive size; the 2-unit margin, in drawing units, also
    // serves as the repaint area of the dashed feedback.
    return QRectF(line.p1(), line.p2()).normalized().adjusted(-2, -2, 2, 2);
}

double scaleOf(const PWToolEvent& event)
{
    const double scale = event.view ? event.view->scale() : 1.0;
    // A missing or non-positive scale counts as 1, which keeps the spacing division at mouse up
    // finite.
    return scale > 0 ? scale : 1.0;
}

} // namespace

QList<pf::Ref<PWDrawableObject>> PWLinearSelectTool::objectsCrossedBy(const QLineF& line,
                                                                      const QList<pf::Ref<PWDrawableObject>>& objects,
                                                                      double spacing)
{
    QList<pf::Ref<PWDrawableObject>> crossed;
    // The negated test also refuses NaN spacing.
    if (!(spacing > 0))
        return crossed;
    // Example: a length of 10 at spacing 0.5 gives 20 steps, so 21 points are tested including
    // both ends; a zero-length line still gets one step.
    const int steps = std::max(1, int(std::ceil(line.length() / spacing)));
    const QRectF reach = lineRect(line);
    for (const pf::Ref<PWDrawableObject>& object : objects) {
        // The bounds test skips the per-point hit tests for objects far from the line.
        if (!object || !object->bounds().intersects(reach))
            continue;
        for (int i = 0; i <= steps; ++i) {
            // break adds each object at most once, and the input order is kept.
            if (object->hitTest(line.pointAt(double(i) / steps))) {
                crossed.append(object);
                break;
            }
        }
    }
    return crossed;
}

int PWLinearSelectTool::mouseDownAtPoint(const QPointF& point, PWDrawableObject*, PWLayer*, const PWToolEvent&,
                                         PWToolUndoDelegate*)
{
    m_line = QLineF(point, point);
    // A nonzero part code starts the gesture.
    return 1;
}

void PWLinearSelectTool::mouseDraggedToPoint(const QPointF& point, int, PWLayer*, const PWToolEvent& event,
                                             PWToolUndoDelegate*)
{
    // Repainting the old extent before moving the end and the new one after clears the earlier
    // feedback.
    if (event.view)
        event.view->setNeedsDisplayInDrawingRect(lineRect(m_line));
    m_line.setP2(point);
    if (event.view)
        event.view->setNeedsDisplayInDrawingRect(lineRect(m_line));
}

bool PWLinearSelectTool::mouseUpAtPoint(const QPointF& point, int, PWLayer* layer, const PWToolEvent& event,
                                        PWToolUndoDelegate*)
{
    // Replays the last drag so the released point is part of the line.
    mouseDraggedToPoint(point, 0, layer, event, nullptr);
    const QLineF line = m_line;
    // Resetting to a null line before the repaint makes drawToolFeedback draw nothing there.
    m_line = QLineF();
    if (event.view)
        event.view->setNeedsDisplayInDrawingRect(lineRect(line));
    auto* owner = dynamic_cast<PWObjectOwnerLayer*>(layer);
    if (!owner)
        return false;
    QList<pf::Ref<PWDrawableObject>> crossed =
        objectsCrossedBy(line, owner->objectList(), kSampleSpacing / scaleOf(event));
    if (event.shiftKey())
        owner->addObjectsToSelection(crossed);
    else
        owner->exchangeSelectionWithObjectsFromArray(crossed);
    // With no hits and no Shift, the selection is exchanged with an empty list, yet the answer is
    // false.
    return !crossed.isEmpty();
}

void PWLinearSelectTool::drawToolFeedback(QPainter& painter, const QRectF&, double scale) const
{
    if (m_line.isNull())
        return;
    painter.save();
    // A width of 1/scale keeps the dashed line one screen unit wide at any zoom.
    painter.setPen(QPen(QColor(0x30, 0x70, 0xd0), 1.0 / (scale > 0 ? scale : 1.0), Qt::DashLine));
    painter.drawLine(m_line);
    painter.restore();
}
