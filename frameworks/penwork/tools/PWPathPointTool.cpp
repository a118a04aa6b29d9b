/*
 * Implements a tool that inserts or deletes a single point of a drawable path with one click, the
 * mode being fixed at construction. mouseDownAtPoint does the edit at once, bracketed by the undo
 * delegate, and stores in m_edited whether anything changed; mouseUpAtPoint reports that flag and
 * clears it. For deletion, onCurvePartNear picks the on-curve point nearest the click within the
 * tolerance.
 */
#include "frameworks/penwork/tools/PWPathPointTool.h"

#include "frameworks/penwork/drawables/PWCentredPath.h"
#include "frameworks/penwork/drawables/PWDrawablePath.h"
#include "frameworks/penwork/tools/PWToolView.h"
#include "platform/foundation/ClassBuilder.h"

#include <QLineF>

#include <cmath>
#include <limits>

PF_DEFINE_CLASS(PWPathPointTool, PWDrawingTool)
{
}

PWPathPointTool::PWPathPointTool(Mode mode) : m_mode(mode)
{
}

QString PWPathPointTool::defaultActionName() const
{
    return m_mode == Mode::kInsertPoint ? QStringLiteral("Insert Point") : QStringLiteral("Delete Point");
}

int PWPathPointTool::onCurvePartNear(const PWDrawablePath& path, const QPointF& point, double tolerance)
{
    using Type = pf::BezierPath::ElementType;
    const pf::Ref<pf::BezierPath> outline = path.path();
    const QList<pf::BezierPath::Element>& elements = outline->elements();
    // A part code of 0 means no part; it is returned when no point lies within tolerance.
    int best = 0;
    double bestDistance = std::numeric_limits<double>::infinity();
    for (int i = 0; i < elements.size(); ++i) {
        const pf::BezierPath::Element& e = elements[i];
        // Close elements carry no point of their own.
        if (e.type == Type::ClosePath)
            continue;
        // A curve's own point is its last; its first two are the control points.
        const int which = e.type == Type::CurveTo ? 2 : 0;
        const double distance = QLineF(e.points[which], point).length();
        // The nearest point within tolerance wins; on a tie the earlier element stays, as the test
        // is strict.
        if (distance <= tolerance && distance < bestDistance) {
            best = PWDrawablePath::partCode(i, which);
            bestDistance = distance;
        }
    }
    return best;
}

int PWPathPointTool::mouseDownAtPoint(const QPointF& point, PWDrawableObject* target, PWLayer*,
                                      const PWToolEvent& event, PWToolUndoDelegate* delegate)
{
    m_edited = false;
    auto* path = dynamic_cast<PWDrawablePath*>(target);
    // Arcs and regular polygons rebuild their outline from their parameters: a point edited
    // by hand would not survive the next change.
    if (!path || dynamic_cast<PWCentredPath*>(target) || path->locked())
        return 0;
    const double scale = event.view ? event.view->scale() : 1.0;
    // The tolerance is fixed in screen units, so in drawing units it shrinks as the view zooms in:
    // at scale 2 it is half of kHitTolerance.
    const double tolerance = kHitTolerance / (std::isfinite(scale) && scale > 0.0 ? scale : 1.0);

    // The will-call comes before the edit whatever its outcome; the did-call follows only a real
    // change.
    if (delegate)
        delegate->toolWillPerformUndoableAction(*this);
    if (m_mode == Mode::kInsertPoint) {
        // A non-zero answer counts as an insertion.
        m_edited = path->insertPointAtPoint(point, tolerance) != 0;
    } else {
        const int part = onCurvePartNear(*path, point, tolerance);
        // Nothing is deleted unless a point lies near the click and the path accepts the deletion.
        m_edited = part != 0 && path->deletePointAtPart(part);
    }
    if (m_edited && delegate)
        delegate->toolDidPerformUndoableAction(*this);
    return 0;
}

bool PWPathPointTool::mouseUpAtPoint(const QPointF&, int, PWLayer*, const PWToolEvent&, PWToolUndoDelegate*)
{
    const bool edited = m_edited;
    m_edited = false;
    return edited;
}
