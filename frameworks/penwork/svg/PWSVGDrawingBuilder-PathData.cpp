// Path data: the d attribute read into lib2geom's paths or straight into a path, up to its first
// error, as SVG draws it.
#include "frameworks/penwork/svg/PWSVGDrawingBuilder.h"
#include "frameworks/penwork/svg/PWSVGPathDataReader.h"
#include "frameworks/penwork/svg/PWSVGStyle.h"

#include <2geom/angle.h>
#include <2geom/elliptical-arc.h>
#include <2geom/path-sink.h>

#include "platform/graphics/BezierPath.h"
#include "platform/graphics/BezierPathGeom.h"

#include <cmath>
#include <optional>

static_assert(PWSVGPathDataReader::kMaxCoordinate == PWSVGDrawingBuilder::kMaxCoordinate);

namespace {

Geom::Point geomPoint(QPointF p)
{
    return Geom::Point(p.x(), p.y());
}

bool samePoint(QPointF a, QPointF b)
{
    return a.x() == b.x() && a.y() == b.y();
}

// What an arc of path data draws, as SVG draws a degenerate one: nothing for an arc to the
// point it starts at, a straight line for one whose radii are zero or too small to place an
// ellipse by (subnormal, or so small that the ellipse cannot be worked out), else the arc.
struct ArcPiece {
    enum Kind { Nothing, Line, Arc } kind = Nothing;
    // For an arc: the radii and rotation it was made from, and the arc.
    double rx = 0.0;
    double ry = 0.0;
    double rotation = 0.0;
    std::optional<Geom::EllipticalArc> arc;

    static ArcPiece line()
    {
        ArcPiece piece;
        piece.kind = Line;
        return piece;
    }
};

// The arc written with these numbers (radii as written, rotation in degrees), from `from`; none
// where lib2geom cannot make it at all, which is damage in the data.
std::optional<ArcPiece> arcPiece(QPointF from, double rx, double ry, double degrees, bool largeArc, bool sweep,
                                 QPointF to)
{
    const Geom::Point start = geomPoint(from);
    const Geom::Point end = geomPoint(to);
    if (start == end)
        return ArcPiece{};
    // The arc as written settles its radii (grown where they cannot reach the end) and its
    // rotation; the arc drawn is made again from those, as lib2geom's parser hands them on.
    std::optional<Geom::EllipticalArc> written;
    try {
        written.emplace(start, std::abs(rx), std::abs(ry), Geom::rad_from_deg(degrees), largeArc, sweep, end);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    const double writtenRx = written->ray(Geom::X);
    const double writtenRy = written->ray(Geom::Y);
    if (!std::isnormal(writtenRx) || !std::isnormal(writtenRy))
        return ArcPiece::line();
    ArcPiece piece{ArcPiece::Arc, writtenRx, writtenRy, double(written->rotationAngle()), std::nullopt};
    try {
        piece.arc.emplace(start, piece.rx, piece.ry, piece.rotation, largeArc, sweep, end);
    } catch (const std::exception&) {
        return ArcPiece::line();
    }
    const Geom::Rect bounds = piece.arc->boundsFast();
    if (!std::isfinite(bounds.width()) || !std::isfinite(bounds.height()) || !std::isfinite(bounds.left())
        || !std::isfinite(bounds.top()))
        return ArcPiece::line();
    return piece;
}

// Drawings write a point in five characters or more ("1 2 " repeating a line takes four, but
// is rare); data written tighter grows the list past the room made for it.
constexpr qsizetype kLeastCharsPerElement = 5;

// Builds lib2geom's paths: a subpath each, as its own path sink would from its parser.
class GeomPathsBuilder : public PWSVGPathDataReader::Sink {
public:
    explicit GeomPathsBuilder(Geom::PathVector& paths) : m_sink(Geom::SubpathInserter(paths)) { }

    void moveTo(QPointF to) override { m_sink.moveTo(geomPoint(to)); }
    void lineTo(QPointF to) override { m_sink.lineTo(geomPoint(to)); }
    void quadTo(QPointF control, QPointF to) override { m_sink.quadTo(geomPoint(control), geomPoint(to)); }
    void cubicTo(QPointF control1, QPointF control2, QPointF to) override
    {
        m_sink.curveTo(geomPoint(control1), geomPoint(control2), geomPoint(to));
    }
    bool arcTo(QPointF from, double rx, double ry, double degrees, bool largeArc, bool sweep, QPointF to) override
    {
        const std::optional<ArcPiece> piece = arcPiece(from, rx, ry, degrees, largeArc, sweep, to);
        if (!piece)
            return false;
        if (piece->kind == ArcPiece::Line) {
            m_sink.lineTo(geomPoint(to));
        } else if (piece->kind == ArcPiece::Arc) {
            // Made again here from the same numbers: the very arc piece->arc is.
            m_sink.arcTo(piece->rx, piece->ry, piece->rotation, largeArc, sweep, geomPoint(to));
        }
        return true;
    }
    void closePath() override { m_sink.closePath(); }
    void finish() { m_sink.flush(); }

private:
    Geom::PathIteratorSink<Geom::SubpathInserter> m_sink;
};

// Builds the path bezierPathFromGeomPathVector makes of GeomPathsBuilder's paths, without them:
// quadratics raised to cubics, arcs cut into cubics, and a close after a line (or an arc as
// straight as one) back to the subpath's start drawing that line as the close, as lib2geom
// closes a path. So the last such segment is held back until what follows it is known.
class BezierPathBuilder : public PWSVGPathDataReader::Sink {
public:
    explicit BezierPathBuilder(pf::BezierPath& path) : m_path(path) { }

    void moveTo(QPointF to) override
    {
        appendHeldBack();
        m_path.moveTo(to);
        m_inPath = true;
        m_start = m_current = to;
    }

    void lineTo(QPointF to) override
    {
        beginSegment();
        m_heldLine = to;
        m_current = to;
    }

    void quadTo(QPointF control, QPointF to) override
    {
        beginSegment();
        // Raised to the cubic with the same curve, written as the conversion from lib2geom's
        // quadratics writes it.
        const QPointF start = m_current;
        m_path.curveTo(to, start + 2.0 / 3.0 * (control - start), to + 2.0 / 3.0 * (control - to));
        m_current = to;
    }

    void cubicTo(QPointF control1, QPointF control2, QPointF to) override
    {
        beginSegment();
        m_path.curveTo(to, control1, control2);
        m_current = to;
    }

    bool arcTo(QPointF from, double rx, double ry, double degrees, bool largeArc, bool sweep, QPointF to) override
    {
        std::optional<ArcPiece> piece = arcPiece(from, rx, ry, degrees, largeArc, sweep, to);
        if (!piece)
            return false;
        if (piece->kind == ArcPiece::Line) {
            lineTo(to);
        } else if (piece->kind == ArcPiece::Arc) {
            beginSegment();
            if (piece->arc->isLineSegment())
                m_heldArc = std::move(piece->arc);
            else
                pf::appendGeomCurve(m_path, *piece->arc);
            m_current = to;
        }
        return true;
    }

    void closePath() override
    {
        if (!m_inPath)
            return;
        const bool lineHomeHeld = (m_heldLine && samePoint(*m_heldLine, m_start))
            || (m_heldArc && m_heldArc->finalPoint() == geomPoint(m_start));
        if (lineHomeHeld) {
            m_heldLine.reset();
            m_heldArc.reset();
        }
        appendHeldBack();
        m_path.closePath();
        m_inPath = false;
        m_current = m_start;
    }

    void finish() { appendHeldBack(); }

private:
    // A segment after a close starts a subpath of its own at the closed one's start.
    void beginSegment()
    {
        if (!m_inPath) {
            m_path.moveTo(m_start);
            m_inPath = true;
        }
        appendHeldBack();
    }

    void appendHeldBack()
    {
        if (m_heldLine)
            m_path.lineTo(*m_heldLine);
        else if (m_heldArc)
            pf::appendGeomCurve(m_path, *m_heldArc);
        m_heldLine.reset();
        m_heldArc.reset();
    }

    pf::BezierPath& m_path;
    bool m_inPath = false;
    QPointF m_start;
    QPointF m_current;
    std::optional<QPointF> m_heldLine;
    std::optional<Geom::EllipticalArc> m_heldArc;
};

} // namespace

Geom::PathVector pwsvg::readPathData(const QString& data)
{
    Geom::PathVector paths;
    GeomPathsBuilder builder(paths);
    PWSVGPathDataReader::read(data, builder);
    builder.finish();
    return paths;
}

std::shared_ptr<pf::BezierPath> pwsvg::readPathDataAsBezierPath(const QString& data)
{
    auto path = pf::BezierPath::path();
    // Room once for the elements of data written as tightly as drawings are, given back after:
    // grown as it is read, a long path's list is copied or moved over and over, in memory
    // that is new to the process each time. Room past what is read is never touched.
    path->reserve(data.size() / kLeastCharsPerElement + 1);
    BezierPathBuilder builder(*path);
    PWSVGPathDataReader::read(data, builder);
    builder.finish();
    if (path->isEmpty())
        return nullptr;
    path->squeeze();
    return path;
}
