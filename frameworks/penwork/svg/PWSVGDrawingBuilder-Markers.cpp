// Markers: the content of marker elements drawn as objects at a path's vertices, turned as
// the marker's orient says and clipped to its viewport unless its overflow shows.
#include "frameworks/penwork/svg/PWSVGDrawingBuilder.h"

#include "frameworks/penwork/drawables/PWClippingGroup.h"
#include "frameworks/penwork/drawables/PWDrawableShape.h"
#include "frameworks/penwork/styles/PWFill.h"
#include "frameworks/penwork/styles/PWStyle.h"
#include "frameworks/penwork/svg/PWSVGStyle.h"
#include "frameworks/penwork/svg/PWSVGValueParsing.h"

#include "platform/graphics/BezierPath.h"

#include <2geom/bezier-curve.h>
#include <2geom/elliptical-arc.h>
#include <2geom/pathvector.h>

#include <QScopeGuard>
#include <QtMath>

#include <cmath>
#include <optional>

using pwsvg::LengthAxis;
using pwsvg::Style;

namespace {

struct Vertex {
    QPointF point;
    std::optional<QPointF> in; // the direction the path arrives in
    std::optional<QPointF> out; // the direction it leaves in
};

std::optional<QPointF> direction(const Geom::Curve& curve, double t)
{
    // A Bézier curve leaves its start towards its first control point that lies elsewhere,
    // and arrives at its end from the last such point; where control points coincide with an
    // end, a derivative taken there would point the wrong way.
    if (const auto* bezier = dynamic_cast<const Geom::BezierCurve*>(&curve); bezier && (t == 0.0 || t == 1.0)) {
        const unsigned order = bezier->order();
        const Geom::Point end = bezier->controlPoint(t == 0.0 ? 0 : order);
        for (unsigned k = 1; k <= order; ++k) {
            const Geom::Point other = bezier->controlPoint(t == 0.0 ? k : order - k);
            const Geom::Point d = t == 0.0 ? other - end : end - other;
            const double length = Geom::L2(d);
            if (length > 1e-12 && std::isfinite(length))
                return QPointF(d[Geom::X] / length, d[Geom::Y] / length);
        }
        return std::nullopt;
    }
    const Geom::Point tangent = curve.unitTangentAt(t);
    if (!std::isfinite(tangent[Geom::X]) || !std::isfinite(tangent[Geom::Y])
        || (tangent[Geom::X] == 0.0 && tangent[Geom::Y] == 0.0))
        return std::nullopt;
    return QPointF(tangent[Geom::X], tangent[Geom::Y]);
}

QPointF qt(const Geom::Point& p)
{
    return QPointF(p[Geom::X], p[Geom::Y]);
}

// Every vertex of the path: each subpath's start and the end of each of its segments, a
// closing segment of no length included, with the directions in and out of it; a closed
// subpath arrives at its start by its closing segment. A segment of no length takes its
// direction from the nearest segment before it in its subpath, else the nearest after it, else
// the last direction of the subpaths before.
QList<Vertex> verticesOf(const Geom::PathVector& paths)
{
    QList<Vertex> vertices;
    std::optional<QPointF> last;
    for (const Geom::Path& path : paths) {
        const bool closed = path.closed();
        // The closing segment is one even where it has no length (lib2geom leaves it out then).
        const size_t n = path.size_open() + (closed ? 1 : 0);
        if (n == 0) {
            vertices.append({qt(path.initialPoint()), last, last});
            continue;
        }
        auto segment = [&](size_t k) -> const Geom::Curve& {
            return k < path.size_open() ? path[k] : path.closingSegment();
        };
        QList<std::optional<QPointF>> starts(static_cast<qsizetype>(n));
        QList<std::optional<QPointF>> ends(static_cast<qsizetype>(n));
        for (size_t k = 0; k < n; ++k) {
            starts[qsizetype(k)] = direction(segment(k), 0.0);
            ends[qsizetype(k)] = direction(segment(k), 1.0);
        }
        for (qsizetype k = 0; k < qsizetype(n); ++k) {
            if (starts[k])
                continue;
            std::optional<QPointF> found;
            for (qsizetype j = k - 1; j >= 0 && !found; --j)
                found = ends[j];
            for (qsizetype j = k + 1; j < qsizetype(n) && !found; ++j)
                found = starts[j];
            starts[k] = ends[k] = found ? found : last;
        }
        vertices.append({qt(path.initialPoint()), closed ? ends.last() : std::nullopt, starts.first()});
        for (qsizetype k = 0; k + 1 < qsizetype(n); ++k)
            vertices.append({qt(segment(size_t(k)).finalPoint()), ends[k], starts[k + 1]});
        vertices.append({qt(segment(n - 1).finalPoint()), ends.last(), closed ? starts.first() : std::nullopt});
        last = ends.last();
    }
    return vertices;
}

// The angle that halves the turn from `in` to `out`; either alone when the other is missing.
double bisectorAngle(const Vertex& vertex)
{
    if (vertex.in && vertex.out) {
        const double a = std::atan2(vertex.in->y(), vertex.in->x());
        const double b = std::atan2(vertex.out->y(), vertex.out->x());
        double turn = b - a;
        while (turn > M_PI)
            turn -= 2 * M_PI;
        while (turn <= -M_PI)
            turn += 2 * M_PI;
        return a + turn / 2.0;
    }
    if (vertex.in)
        return std::atan2(vertex.in->y(), vertex.in->x());
    if (vertex.out)
        return std::atan2(vertex.out->y(), vertex.out->x());
    return 0.0;
}

// orient as an angle in radians (deg, grad, rad or turn; degrees without a unit); nothing for
// auto and auto-start-reverse, 0 for what cannot be read.
std::optional<double> fixedOrient(const QString& text, bool* reverseAtStart)
{
    const QString value = text.trimmed();
    *reverseAtStart = value == u"auto-start-reverse";
    if (value == u"auto" || *reverseAtStart)
        return std::nullopt;
    struct Unit {
        const char* suffix;
        double toRadians;
    };
    static const Unit units[] = {{"deg", M_PI / 180.0}, {"grad", M_PI / 200.0}, {"rad", 1.0}, {"turn", 2 * M_PI}};
    for (const Unit& unit : units)
        if (value.endsWith(QLatin1String(unit.suffix))) {
            const auto number = pwsvg::parseNumber(QStringView(value).chopped(qsizetype(qstrlen(unit.suffix))));
            return number ? *number * unit.toRadians : 0.0;
        }
    const auto number = pwsvg::parseNumber(value);
    return number ? qDegreesToRadians(*number) : 0.0;
}

// refX or refY: a length (a percentage of the document's viewport, as for other lengths), or a
// keyword naming the content box's near side, middle or far side; 0 for what cannot be read.
double referenceCoordinate(const QString& text, QStringView nearKeyword, QStringView farKeyword, LengthAxis axis,
                           double start, double side, const QSizeF& viewport, double fontSize)
{
    const QString value = text.trimmed();
    if (value == nearKeyword)
        return start;
    if (value == u"center")
        return start + side / 2.0;
    if (value == farKeyword)
        return start + side;
    const auto parsed = pwsvg::parseLength(value);
    return parsed ? pwsvg::resolveLength(*parsed, axis, viewport, fontSize) : 0.0;
}

} // namespace

Geom::PathVector pwsvg::rectMarkerPath(const QRectF& r, double rx, double ry)
{
    Geom::PathVector paths;
    Geom::Path path(Geom::Point(r.left() + rx, r.top()));
    auto arcTo = [&](double x, double y) {
        if (rx > 0.0 && ry > 0.0)
            path.appendNew<Geom::EllipticalArc>(rx, ry, 0.0, false, true, Geom::Point(x, y));
    };
    path.appendNew<Geom::LineSegment>(Geom::Point(r.right() - rx, r.top()));
    arcTo(r.right(), r.top() + ry);
    path.appendNew<Geom::LineSegment>(Geom::Point(r.right(), r.bottom() - ry));
    arcTo(r.right() - rx, r.bottom());
    path.appendNew<Geom::LineSegment>(Geom::Point(r.left() + rx, r.bottom()));
    arcTo(r.left(), r.bottom() - ry);
    path.appendNew<Geom::LineSegment>(Geom::Point(r.left(), r.top() + ry));
    arcTo(r.left() + rx, r.top());
    // Z draws a segment of no length back to the start: lib2geom takes a last line that
    // ends at the start for the closing segment, so the line back is given on its own.
    path.appendNew<Geom::LineSegment>(path.initialPoint());
    path.close(true);
    paths.push_back(path);
    return paths;
}

Geom::PathVector pwsvg::ellipseMarkerPath(const QPointF& c, double rx, double ry)
{
    Geom::PathVector paths;
    Geom::Path path(Geom::Point(c.x() + rx, c.y()));
    path.appendNew<Geom::EllipticalArc>(rx, ry, 0.0, false, true, Geom::Point(c.x(), c.y() + ry));
    path.appendNew<Geom::EllipticalArc>(rx, ry, 0.0, false, true, Geom::Point(c.x() - rx, c.y()));
    path.appendNew<Geom::EllipticalArc>(rx, ry, 0.0, false, true, Geom::Point(c.x(), c.y() - ry));
    path.appendNew<Geom::EllipticalArc>(rx, ry, 0.0, false, true, Geom::Point(c.x() + rx, c.y()));
    path.close(true);
    paths.push_back(path);
    return paths;
}

bool PWSVGDrawingBuilder::buildMarkers(const Geom::PathVector& paths, const Style& style, const QTransform& ctm,
                                       double opacity, Objects& out)
{
    const QList<Vertex> vertices = verticesOf(paths);
    if (vertices.isEmpty())
        return true;
    // The marked element's gradients and patterns, taken by context paints, lie over it.
    std::shared_ptr<const pwsvg::ContextSpace> space;
    if (const Geom::OptRect box = paths.boundsExact())
        space = std::make_shared<const pwsvg::ContextSpace>(
            pwsvg::ContextSpace{QRectF(box->left(), box->top(), box->width(), box->height()), ctm});
    const auto outerSpace = std::exchange(m_contextSpace, space);
    const auto restoreSpace = qScopeGuard([&] { m_contextSpace = outerSpace; });
    // Each marker's style (with this element as its context) is worked out once, not at each
    // vertex.
    QHash<const PWSVGElement*, Style> markerStyles;
    auto styleOf = [&](const PWSVGElement& marker) -> const Style& {
        auto found = markerStyles.constFind(&marker);
        if (found == markerStyles.constEnd()) {
            const Style* outer = std::exchange(m_context, &style);
            found = markerStyles.insert(&marker, inheritedStyle(marker));
            m_context = outer;
        }
        return *found;
    };
    for (qsizetype i = 0; i < vertices.size(); ++i) {
        const bool isStart = i == 0;
        const bool isEnd = i == vertices.size() - 1;
        // The first vertex takes the start marker, the last the end marker, all others the
        // middle one.
        QList<const QString*> wanted;
        if (isStart)
            wanted.append(&style.markerStart);
        if (!isStart && !isEnd)
            wanted.append(&style.markerMid);
        if (isEnd)
            wanted.append(&style.markerEnd);
        for (const QString* id : wanted) {
            const PWSVGElement* marker = referencedElement(*id, "marker");
            if (!marker)
                continue;
            bool reverse = false;
            const std::optional<double> fixed = fixedOrient(marker->attribute(QStringLiteral("orient")), &reverse);
            // The start marker of a closed subpath points along its first segment, and an end
            // marker where the path closes along the closing segment, as other renderers draw
            // them; vertices within the path halve the turn.
            Vertex vertex = vertices[i];
            if (id == &style.markerStart && vertex.out)
                vertex.in.reset();
            if (id == &style.markerEnd && vertex.in)
                vertex.out.reset();
            double angle = fixed ? *fixed : bisectorAngle(vertex);
            if (!fixed && reverse && isStart && id == &style.markerStart)
                angle += M_PI;
            if (!buildMarker(*marker, styleOf(*marker), vertices[i].point, angle, style, ctm, opacity, out))
                return false;
        }
    }
    return true;
}

bool PWSVGDrawingBuilder::buildMarker(const PWSVGElement& marker, const Style& markerStyle, const QPointF& vertex,
                                      double angle, const Style& style, const QTransform& ctm, double opacity,
                                      Objects& out)
{
    const double fs = markerStyle.fontSize;
    const double width = length(marker, QStringLiteral("markerWidth"), int(LengthAxis::Horizontal), fs, 3.0);
    const double height = length(marker, QStringLiteral("markerHeight"), int(LengthAxis::Vertical), fs, 3.0);
    if (!(width > 0.0) || !(height > 0.0))
        return true;
    QTransform viewBox;
    // What the reference point's keywords refer to: the viewBox, else the marker's own viewport.
    QRectF contentBox(0, 0, width, height);
    if (marker.hasAttribute(QStringLiteral("viewBox"))) {
        auto box = pwsvg::parseViewBox(marker.attribute(QStringLiteral("viewBox")));
        if (!box || !(box->width() > 0.0) || !(box->height() > 0.0))
            return true;
        viewBox = pwsvg::viewBoxTransform(*box, QRectF(0, 0, width, height),
                                          marker.attribute(QStringLiteral("preserveAspectRatio")));
        contentBox = *box;
    }
    const double refX =
        referenceCoordinate(marker.attribute(QStringLiteral("refX")), u"left", u"right", LengthAxis::Horizontal,
                            contentBox.left(), contentBox.width(), m_viewport, fs);
    const double refY =
        referenceCoordinate(marker.attribute(QStringLiteral("refY")), u"top", u"bottom", LengthAxis::Vertical,
                            contentBox.top(), contentBox.height(), m_viewport, fs);
    const double scale =
        marker.attribute(QStringLiteral("markerUnits")).trimmed() == u"userSpaceOnUse" ? 1.0 : style.strokeWidth;
    // The marker's viewport, (refX, refY) of its content on the vertex, turned and scaled.
    const QPointF reference = viewBox.map(QPointF(refX, refY));
    QTransform placement = QTransform::fromTranslate(-reference.x(), -reference.y());
    placement *= QTransform::fromScale(scale, scale);
    placement *= QTransform().rotateRadians(angle);
    placement *= QTransform::fromTranslate(vertex.x(), vertex.y());
    placement *= ctm;
    const QTransform content = viewBox * placement;
    if (!pwsvg::isFinite(content) || !(std::abs(content.determinant()) > 1e-18))
        return true;

    m_referenceStack.append(&marker);
    // The marked element is the context element of the marker's content.
    const Style* outerContext = std::exchange(m_context, &style);
    Objects drawn;
    const bool ok = buildChildren(marker, markerStyle, content, opacity * markerStyle.opacity, false, drawn);
    m_context = outerContext;
    m_referenceStack.removeLast();
    if (!ok)
        return false;
    if (drawn.size() == 0)
        return true;
    // overflow does not inherit, but may ask for its parent's value: what the parent declares,
    // else hidden on the elements that establish a viewport (the outermost svg aside), else
    // the initial visible.
    QString overflow = declaredProperties(marker).value(PWSVGProperty::Overflow).trimmed();
    for (const PWSVGElement* up = marker.parent; overflow == u"inherit"; up = up->parent) {
        if (!up) {
            overflow = QStringLiteral("visible");
            break;
        }
        overflow = declaredProperties(*up).value(PWSVGProperty::Overflow).trimmed();
        if (overflow.isEmpty()) {
            static const QStringList viewports = {"svg", "symbol", "image", "marker", "pattern"};
            const bool clipsByDefault = viewports.contains(up->name) && up->parent;
            overflow = clipsByDefault ? QStringLiteral("hidden") : QStringLiteral("visible");
        }
    }
    const bool clips = overflow != u"visible" && overflow != u"auto";
    auto viewport = pf::BezierPath::pathWithRect(QRectF(0, 0, width, height))->transformed(placement);
    QRectF shown;
    for (qsizetype i = 0; i < drawn.size(); ++i)
        shown = shown.isNull() ? drawn.objects[i]->bounds() : shown.united(drawn.objects[i]->bounds());
    // Content wholly within the viewport needs no clip; most markers are drawn so.
    if (!clips || viewport->bounds().contains(shown)) {
        appendGrouped(drawn, out);
        return true;
    }
    auto clipStyle = std::make_shared<PWStyle>();
    clipStyle->addRenderer(PWFill::fillWithColour(pf::Color(QColor(Qt::black))));
    return addObject(
        PWClippingGroup::clippingGroupWithObjects(
            drawn.objects, PWDrawableShape::drawableShapeWithPath(*viewport, clipStyle), PWClippingGroup::ClipCoverage),
        out);
}
