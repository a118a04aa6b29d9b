#include "platform/graphics/PainterPathBuilder.h"

#include <QtGui/private/qpainterpath_p.h>
#include <QtGui/private/qvectorpath_p.h>

#include <cmath>
#include <memory>

namespace pf {

namespace {

// Points further out than this the painter path refuses, or may: such paths are left to it.
constexpr double kFarthestCoordinate = 1e100;

// False for a point not a number too.
bool withinReach(const QPointF& p)
{
    return std::abs(p.x()) < kFarthestCoordinate && std::abs(p.y()) < kFarthestCoordinate;
}

// Whether the painter path takes `a` and `b` for one point. Points apart by more than a
// millionth of a millionth of their size are not, which settles nearly every pair without
// the painter path's own fuzzy compare.
bool samePoint(const QPointF& a, const QPointF& b)
{
    const double scaleX = std::abs(a.x()) + std::abs(b.x()) + 1.0;
    const double scaleY = std::abs(a.y()) + std::abs(b.y()) + 1.0;
    if (std::abs(a.x() - b.x()) > 1e-11 * scaleX || std::abs(a.y() - b.y()) > 1e-11 * scaleY)
        return false;
    return a == b;
}

// The elements a painter path holds after the calls for a path's elements, worked out as those
// calls work them out: a fresh painter path holds a move to the origin, a move after a move
// takes its place, a line to the point it starts at is left out and so is a curve of one point,
// a segment after a close starts a subpath where the closed one ended, and a close draws a line
// home unless the end lies home or within the painter path's fuzzy compare of it (then it is set
// there).
class PainterPathElements {
public:
    // Room for `most` elements, which the calls for the path cannot pass.
    explicit PainterPathElements(qsizetype most)
        : m_points(std::make_unique_for_overwrite<qreal[]>(size_t(2 * most))),
          m_types(std::make_unique_for_overwrite<QPainterPath::ElementType[]>(size_t(most)))
    {
        append(QPointF(0.0, 0.0), QPainterPath::MoveToElement);
    }

    void moveTo(const QPointF& p, qsizetype source)
    {
        m_requireMoveTo = false;
        if (m_types[size_t(m_size - 1)] == QPainterPath::MoveToElement)
            setLast(p);
        else
            append(p, QPainterPath::MoveToElement);
        m_subpathStart = m_size - 1;
        m_subpathSource = source;
    }

    void lineTo(const QPointF& p)
    {
        maybeMoveTo();
        if (samePoint(p, last()))
            return;
        append(p, QPainterPath::LineToElement);
        // The painter path takes a line of three points, or of four that ends where it starts,
        // for convex, which the raster engine fills otherwise.
        m_mayBeConvex = m_size <= 4;
    }

    void cubicTo(const QPointF& c1, const QPointF& c2, const QPointF& e)
    {
        if (last() == c1 && c1 == c2 && c2 == e)
            return;
        maybeMoveTo();
        append(c1, QPainterPath::CurveToElement);
        append(c2, QPainterPath::CurveToDataElement);
        append(e, QPainterPath::CurveToDataElement);
    }

    void close()
    {
        if (m_size == 1 && m_types[0] == QPainterPath::MoveToElement)
            return;
        m_requireMoveTo = true;
        const QPointF first = at(m_subpathStart);
        const QPointF end = last();
        if (first.x() == end.x() && first.y() == end.y())
            return;
        if (qFuzzyCompare(first.x(), end.x()) && qFuzzyCompare(first.y(), end.y()))
            setLast(first);
        else
            append(first, QPainterPath::LineToElement);
    }

    qsizetype size() const { return m_size; }
    const qreal* points() const { return m_points.get(); }
    const QPainterPath::ElementType* types() const { return m_types.get(); }
    // The index of the last subpath's move, and that of the element it was made for.
    qsizetype subpathStart() const { return m_subpathStart; }
    qsizetype subpathSource() const { return m_subpathSource; }
    bool requiresMoveTo() const { return m_requireMoveTo; }
    bool mayBeConvex() const { return m_mayBeConvex; }

private:
    // A segment after a close starts a subpath at the close's end.
    void maybeMoveTo()
    {
        if (m_requireMoveTo) {
            append(last(), QPainterPath::MoveToElement);
            m_requireMoveTo = false;
        }
    }

    void append(const QPointF& p, QPainterPath::ElementType type)
    {
        m_points[size_t(2 * m_size)] = p.x();
        m_points[size_t(2 * m_size + 1)] = p.y();
        m_types[size_t(m_size)] = type;
        ++m_size;
    }

    QPointF at(qsizetype i) const { return QPointF(m_points[size_t(2 * i)], m_points[size_t(2 * i + 1)]); }
    QPointF last() const { return at(m_size - 1); }
    void setLast(const QPointF& p)
    {
        m_points[size_t(2 * m_size - 2)] = p.x();
        m_points[size_t(2 * m_size - 1)] = p.y();
    }

    std::unique_ptr<qreal[]> m_points; // x and y of each element
    std::unique_ptr<QPainterPath::ElementType[]> m_types;
    qsizetype m_size = 0;
    qsizetype m_subpathStart = 0;
    qsizetype m_subpathSource = -1;
    bool m_requireMoveTo = false;
    bool m_mayBeConvex = false;
};

// Draws `element` into `path` through the painter path's own calls.
void appendThroughCalls(QPainterPath& path, const BezierPath::Element& element)
{
    switch (element.type) {
    case BezierPath::ElementType::MoveTo: path.moveTo(element.points[0]); break;
    case BezierPath::ElementType::LineTo: path.lineTo(element.points[0]); break;
    case BezierPath::ElementType::CurveTo: path.cubicTo(element.points[0], element.points[1], element.points[2]); break;
    case BezierPath::ElementType::ClosePath: path.closeSubpath(); break;
    }
}

} // namespace

std::optional<QPainterPath> PainterPathBuilder::build(const QList<BezierPath::Element>& elements, Qt::FillRule fillRule)
{
    if (elements.size() < kLeastElements)
        return std::nullopt;
    // The fresh path's move, then at most two elements for each: a close's line and a
    // segment's move after a close, or a curve's three.
    qsizetype most = 1;
    for (const BezierPath::Element& e : elements)
        most += e.type == BezierPath::ElementType::CurveTo ? 4 : 2;
    PainterPathElements built(most);
    for (qsizetype i = 0; i < elements.size(); ++i) {
        const BezierPath::Element& e = elements[i];
        switch (e.type) {
        case BezierPath::ElementType::MoveTo:
            if (!withinReach(e.points[0]))
                return std::nullopt;
            built.moveTo(e.points[0], i);
            break;
        case BezierPath::ElementType::LineTo:
            if (!withinReach(e.points[0]))
                return std::nullopt;
            built.lineTo(e.points[0]);
            break;
        case BezierPath::ElementType::CurveTo:
            if (!withinReach(e.points[0]) || !withinReach(e.points[1]) || !withinReach(e.points[2]))
                return std::nullopt;
            built.cubicTo(e.points[0], e.points[1], e.points[2]);
            break;
        case BezierPath::ElementType::ClosePath: built.close(); break;
        }
    }
    if (built.mayBeConvex())
        return std::nullopt;
    const uint rule = fillRule == Qt::OddEvenFill ? QVectorPath::OddEvenFill : QVectorPath::WindingFill;
    // Handed over at once, the elements leave the painter path's subpath start at its first
    // element, its bounds unset and no close pending. So everything up to the last subpath is
    // handed over and that subpath drawn through the calls, which set those; a path of one
    // subpath is closed again through the calls where it ended closed (its end lies home by
    // now, so that close adds nothing) or has its first point set again, which marks its
    // bounds for working out.
    if (built.subpathStart() > 0) {
        // A move after a move takes its place: the last subpath's would not follow the rest.
        if (built.types()[built.subpathStart() - 1] == QPainterPath::MoveToElement)
            return std::nullopt;
        QPainterPath path = QVectorPath(built.points(), int(built.subpathStart()), built.types(),
                                        QVectorPath::ArbitraryShapeHint | rule)
                                .convertToPainterPath();
        for (qsizetype i = built.subpathSource(); i < elements.size(); ++i)
            appendThroughCalls(path, elements[i]);
        return path;
    }
    QPainterPath path =
        QVectorPath(built.points(), int(built.size()), built.types(), QVectorPath::ArbitraryShapeHint | rule)
            .convertToPainterPath();
    if (built.requiresMoveTo()) {
        path.closeSubpath();
    } else {
        const QPainterPath::Element first = path.elementAt(0);
        path.setElementPositionAt(0, first.x, first.y);
    }
    return path;
}

} // namespace pf
