/*
 * Converts paths between BezierPath elements and lib2geom path vectors. toGeomPathVector walks the
 * elements once and builds one Geom::Path per sub-path, dropping a sub-path when any of its points
 * is not finite. bezierPathFromGeomPathVector goes back: it starts each Geom::Path with a move and
 * hands each curve to appendGeomCurve. Lines, quadratics and cubics map directly; any other curve
 * is approximated by cubics within kGeomCurveTolerance.
 */
#include "platform/graphics/BezierPathGeom.h"

#include <2geom/bezier-curve.h>
#include <2geom/path.h>
#include <2geom/sbasis-to-bezier.h>

#include <cmath>

namespace pf {

namespace {

Geom::Point geomPoint(const QPointF& point)
{
    return Geom::Point(point.x(), point.y());
}

QPointF qtPoint(const Geom::Point& point)
{
    return QPointF(point.x(), point.y());
}

bool isFinitePoint(const QPointF& point)
{
    return std::isfinite(point.x()) && std::isfinite(point.y());
}

// Appends a line, quadratic or cubic; false for any other curve.
bool appendBezier(BezierPath& path, const Geom::Curve& curve)
{
    const auto* bezier = dynamic_cast<const Geom::BezierCurve*>(&curve);
    if (!bezier)
        return false;
    // The order is the degree. A line ends at control point 1 and a cubic at control point 3;
    // curveTo takes the end before the two controls.
    switch (bezier->order()) {
    case 1: path.lineTo(qtPoint(bezier->controlPoint(1))); return true;
    case 2: {
        // Degree elevation: the cubic with these controls is the same curve.
        const QPointF start = qtPoint(bezier->controlPoint(0));
        const QPointF control = qtPoint(bezier->controlPoint(1));
        const QPointF end = qtPoint(bezier->controlPoint(2));
        // For example, start (0, 0), control (3, 3) and end (6, 0) give cubic controls (2, 2) and
        // (4, 2).
        path.curveTo(end, start + 2.0 / 3.0 * (control - start), end + 2.0 / 3.0 * (control - end));
        return true;
    }
    case 3:
        path.curveTo(qtPoint(bezier->controlPoint(3)), qtPoint(bezier->controlPoint(1)),
                     qtPoint(bezier->controlPoint(2)));
        return true;
    default: return false;
    }
}

} // namespace

void appendGeomCurve(BezierPath& path, const Geom::Curve& curve)
{
    if (appendBezier(path, curve))
        return;
    // Any other curve goes through its s-basis form to a path of cubics. A piece that is not a
    // Bézier of order 1 to 3 becomes a line to its end.
    const Geom::Path cubics = Geom::cubicbezierpath_from_sbasis(curve.toSBasis(), kGeomCurveTolerance);
    for (size_t i = 0; i < cubics.size_open(); ++i) {
        if (!appendBezier(path, cubics[i]))
            path.lineTo(qtPoint(cubics[i].finalPoint()));
    }
    // The pieces may end a rounding error away from the curve's own end.
    if (path.currentPoint() != qtPoint(curve.finalPoint()))
        path.lineTo(qtPoint(curve.finalPoint()));
}

Geom::PathVector toGeomPathVector(const BezierPath& path)
{
    Geom::PathVector result;
    Geom::Path current;
    bool started = false;
    bool usable = true;
    // Resetting started keeps a later close, move or end of the list from pushing the same
    // sub-path twice.
    const auto flush = [&] {
        if (started && usable)
            result.push_back(current);
        started = false;
    };

    for (const BezierPath::Element& e : path.elements()) {
        // Once a point is not finite, usable stays false until the next move resets it. Later
        // lines and curves are skipped, and the whole sub-path is left out.
        for (int i = 0; i < e.pointCount(); ++i)
            usable = usable && isFinitePoint(e.points[i]);
        switch (e.type) {
        case BezierPath::ElementType::MoveTo:
            flush();
            usable = isFinitePoint(e.points[0]);
            current = Geom::Path(geomPoint(usable ? e.points[0] : QPointF()));
            started = true;
            break;
        case BezierPath::ElementType::LineTo:
            if (usable)
                current.appendNew<Geom::LineSegment>(geomPoint(e.points[0]));
            break;
        case BezierPath::ElementType::CurveTo:
            if (usable)
                current.appendNew<Geom::CubicBezier>(geomPoint(e.points[0]), geomPoint(e.points[1]),
                                                     geomPoint(e.points[2]));
            break;
        case BezierPath::ElementType::ClosePath:
            // Geom::Path::close supplies the segment back to the start. The flush ends the
            // sub-path, because BezierPath begins whatever follows a close with a move.
            current.close(true);
            flush();
            break;
        }
    }
    // A last sub-path left open is pushed here.
    flush();
    return result;
}

Ref<BezierPath> bezierPathFromGeomPathVector(const Geom::PathVector& paths)
{
    auto result = BezierPath::path();
    for (const Geom::Path& path : paths) {
        result->moveTo(qtPoint(path.initialPoint()));
        // size_open leaves out the closing segment; closePath stands for it.
        for (size_t i = 0; i < path.size_open(); ++i)
            appendGeomCurve(*result, path[i]);
        if (path.closed())
            result->closePath();
    }
    return result;
}

} // namespace pf
