#include "platform/graphics/StrokeOutliner.h"

#include <QPaintEngine>
#include <QPainter>
#include <QPainterPathStroker>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace pf {

namespace {

// The stroker's pieces stray from the true parallel by up to about half the threshold times
// half the width.
constexpr double kStrayPerThreshold = 0.5;
// How far an outline may stray, in device pixels.
constexpr double kPixelTolerance = 0.25;

double halfWidthInPixels(double width, double scale)
{
    const double half = std::abs(width) / 2.0 * std::abs(scale);
    return std::isfinite(half) ? half : 0.0;
}

// Whether Qt's default threshold keeps a line of that half width within the tolerance.
bool engineFollowsCurves(double halfWidth)
{
    return kStrayPerThreshold * StrokeOutliner::kEngineThreshold * halfWidth <= kPixelTolerance;
}

bool hasCurves(const QPainterPath& path)
{
    const int count = path.elementCount();
    for (int i = 0; i < count; ++i)
        if (path.elementAt(i).type == QPainterPath::CurveToElement)
            return true;
    return false;
}

bool isDashed(const QPen& pen)
{
    return pen.style() != Qt::SolidLine && pen.style() != Qt::NoPen;
}

// How many times the pen's dash pattern repeats across the path's extent, as the engine
// counts them.
double dashPatterns(const QPainterPath& path, const QPen& pen)
{
    double pattern = 0.0;
    for (double length : pen.dashPattern())
        pattern += std::max(length, 0.0);
    pattern *= pen.widthF() > 0.0 ? pen.widthF() : 1.0;
    const QRectF extent = path.controlPointRect();
    const double longest = std::max(extent.width(), extent.height());
    return pattern > 0.0 ? longest / pattern : HUGE_VAL;
}

// The outline with that curve threshold, its dashes cut `dashScale` times larger (the dasher
// straightens curves to a quarter of a unit of the path it is given).
QPainterPath outlineWith(const QPainterPath& path, const QPen& pen, double threshold, double dashScale)
{
    if (!isDashed(pen) || dashScale == 1.0) {
        QPainterPathStroker stroker(pen);
        stroker.setCurveThreshold(threshold);
        return stroker.createStroke(path);
    }
    // The dash pattern is in widths, so it grows with the width.
    QPen scaled(pen);
    scaled.setWidthF(pen.widthF() * dashScale);
    QPainterPathStroker stroker(scaled);
    stroker.setCurveThreshold(threshold);
    const QPainterPath outline = stroker.createStroke(QTransform::fromScale(dashScale, dashScale).map(path));
    return QTransform::fromScale(1.0 / dashScale, 1.0 / dashScale).map(outline);
}

// ---- Bounds of long lines ------------------------------------------------------------------
//
// The stroker outlines each piece of a path on its own and joins it to the one before, so the
// outline of a long line is the union of the outlines of its runs of pieces, each run taken with
// the piece before it for the join at its start; with flat caps the cuts add nothing a run's own
// outline does not hold. Runs whose outline could not reach past what the others already cover
// need not be outlined at all: only those near the line's edges are, which spares a road
// thousands of pieces long, wound up in a small area, nearly all of its outlining.

// Pieces of a path taken to a run.
constexpr int kPiecesPerRun = 8;
// Paths of fewer pieces are outlined whole.
constexpr int kLeastPiecesForRuns = 4 * kPiecesPerRun;

struct Piece {
    QPointF points[4];
    int count = 0; // 2 for a line, 4 for a cubic
    QPointF start() const { return points[0]; }
    QPointF end() const { return points[count - 1]; }
    bool isPoint() const
    {
        for (int i = 1; i < count; ++i)
            if (points[i] != points[0])
                return false;
        return true;
    }
    // The directions it leaves its start and reaches its end in; null where it is a point.
    QPointF startDirection() const
    {
        for (int i = 1; i < count; ++i)
            if (points[i] != points[0])
                return points[i] - points[0];
        return {};
    }
    QPointF endDirection() const
    {
        for (int i = count - 2; i >= 0; --i)
            if (points[i] != points[count - 1])
                return points[count - 1] - points[i];
        return {};
    }
    QRectF controlBounds() const
    {
        double left = points[0].x(), right = left, top = points[0].y(), bottom = top;
        for (int i = 1; i < count; ++i) {
            left = std::min(left, points[i].x());
            right = std::max(right, points[i].x());
            top = std::min(top, points[i].y());
            bottom = std::max(bottom, points[i].y());
        }
        return QRectF(QPointF(left, top), QPointF(right, bottom));
    }
};

// The pieces of each subpath of `path`, or nothing where it holds elements of another kind.
std::optional<std::vector<std::vector<Piece>>> piecesOf(const QPainterPath& path)
{
    std::vector<std::vector<Piece>> subpaths;
    QPointF current;
    const int count = path.elementCount();
    for (int i = 0; i < count; ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        switch (e.type) {
        case QPainterPath::MoveToElement:
            subpaths.emplace_back();
            current = e;
            break;
        case QPainterPath::LineToElement:
            if (subpaths.empty())
                return std::nullopt;
            subpaths.back().push_back(Piece{{current, e}, 2});
            current = e;
            break;
        case QPainterPath::CurveToElement: {
            if (subpaths.empty() || i + 2 >= count)
                return std::nullopt;
            const QPainterPath::Element c2 = path.elementAt(i + 1);
            const QPainterPath::Element end = path.elementAt(i + 2);
            if (c2.type != QPainterPath::CurveToDataElement || end.type != QPainterPath::CurveToDataElement)
                return std::nullopt;
            subpaths.back().push_back(Piece{{current, e, c2, end}, 4});
            current = end;
            i += 2;
            break;
        }
        case QPainterPath::CurveToDataElement: return std::nullopt;
        }
    }
    return subpaths;
}

// How far from a corner between pieces running `in` and then `out` its join may reach.
double joinReach(const QPointF& in, const QPointF& out, const QPen& pen)
{
    const double half = pen.widthF() / 2.0;
    if (pen.joinStyle() != Qt::MiterJoin && pen.joinStyle() != Qt::SvgMiterJoin)
        return half;
    // A miter's tip stops at the miter limit, in widths either way it is read.
    const double longest = pen.widthF() * std::max(1.0, pen.miterLimit());
    const double inLength = std::hypot(in.x(), in.y());
    const double outLength = std::hypot(out.x(), out.y());
    if (!(inLength > 0.0) || !(outLength > 0.0))
        return longest;
    // The tip lies half a width over the cosine of half the turn from the corner.
    const double cosine = (in.x() * out.x() + in.y() * out.y()) / (inLength * outLength);
    const double cosineOfHalf = std::sqrt(std::max(0.0, (1.0 + cosine) / 2.0));
    return cosineOfHalf > half / longest ? std::max(half, half / cosineOfHalf) : longest;
}

struct Run {
    const std::vector<Piece>* pieces;
    size_t first; // the first piece the run outlines, the join before it included
    size_t end;
    bool wraps; // the closing join of a closed subpath: its last piece, then its first
    QRectF reach; // where its outline may reach at most
};

QPainterPath runPath(const Run& run)
{
    const std::vector<Piece>& pieces = *run.pieces;
    std::vector<const Piece*> taken;
    if (run.wraps) {
        taken = {&pieces.back(), &pieces.front()};
    } else {
        // The piece before the run for the join at its start, passing over points, which the
        // stroker passes over too.
        size_t before = run.first;
        while (before > 0 && (before == run.first || pieces[before].isPoint()))
            --before;
        for (size_t i = before; i < run.end; ++i)
            taken.push_back(&pieces[i]);
    }
    QPainterPath path;
    path.moveTo(taken.front()->start());
    for (const Piece* piece : taken) {
        if (piece->count == 2)
            path.lineTo(piece->points[1]);
        else
            path.cubicTo(piece->points[1], piece->points[2], piece->points[3]);
    }
    return path;
}

// The bounds of the outline of a long flat-capped solid line, made from the runs of pieces
// that may reach its edges; nothing where the path is not one the runs can stand for.
std::optional<QRectF> boundsFromRuns(const QPainterPath& path, const QPen& pen)
{
    if (pen.capStyle() != Qt::FlatCap || isDashed(pen) || !(pen.widthF() > 0.0)
        || path.elementCount() < kLeastPiecesForRuns)
        return std::nullopt;
    const std::optional<std::vector<std::vector<Piece>>> subpaths = piecesOf(path);
    if (!subpaths)
        return std::nullopt;
    // A little more than half the width: the stroker's parallels stray from the true ones.
    const double half = pen.widthF() / 2.0 * (1.0 + StrokeOutliner::kCoarsestThreshold);
    std::vector<Run> runs;
    for (const std::vector<Piece>& pieces : *subpaths) {
        if (pieces.empty())
            continue;
        for (size_t first = 0; first < pieces.size(); first += kPiecesPerRun) {
            Run run{&pieces, first, std::min(pieces.size(), first + kPiecesPerRun), false, QRectF()};
            QRectF reach;
            for (size_t i = run.first; i < run.end; ++i) {
                const double grow = i > 0
                    ? std::max(half, joinReach(pieces[i - 1].endDirection(), pieces[i].startDirection(), pen))
                    : half;
                const QRectF box = pieces[i].controlBounds().adjusted(-grow, -grow, grow, grow);
                reach = reach.isNull() ? box : reach.united(box);
            }
            run.reach = reach;
            runs.push_back(run);
        }
        // The stroker closes a subpath that ends where it starts (as near as it compares points) with
        // a join.
        if (pieces.size() > 1 && qFuzzyCompare(pieces.back().end().x(), pieces.front().start().x())
            && qFuzzyCompare(pieces.back().end().y(), pieces.front().start().y())) {
            const double grow =
                std::max(half, joinReach(pieces.back().endDirection(), pieces.front().startDirection(), pen));
            const QRectF box = pieces.back().controlBounds().united(pieces.front().controlBounds());
            runs.push_back(Run{&pieces, 0, 0, true, box.adjusted(-grow, -grow, grow, grow)});
        }
    }
    if (runs.empty())
        return std::nullopt;
    QRectF bounds;
    std::vector<bool> outlined(runs.size(), false);
    const auto outlineRun = [&](size_t i) {
        outlined[i] = true;
        const QRectF area = outlineWith(runPath(runs[i]), pen, StrokeOutliner::kCoarsestThreshold, 1.0).boundingRect();
        if (!area.isNull())
            bounds = bounds.isNull() ? area : bounds.united(area);
    };
    // The runs reaching furthest each way first, so that most others fall within at once.
    size_t furthest[4] = {};
    for (size_t i = 1; i < runs.size(); ++i) {
        const QRectF& r = runs[i].reach;
        if (r.left() < runs[furthest[0]].reach.left())
            furthest[0] = i;
        if (r.right() > runs[furthest[1]].reach.right())
            furthest[1] = i;
        if (r.top() < runs[furthest[2]].reach.top())
            furthest[2] = i;
        if (r.bottom() > runs[furthest[3]].reach.bottom())
            furthest[3] = i;
    }
    for (const size_t i : furthest)
        if (!outlined[i])
            outlineRun(i);
    for (size_t i = 0; i < runs.size(); ++i)
        if (!outlined[i] && !(bounds.contains(runs[i].reach)))
            outlineRun(i);
    return bounds;
}
} // namespace

double StrokeOutliner::curveThreshold(double width, double scale)
{
    const double halfWidth = halfWidthInPixels(width, scale);
    if (engineFollowsCurves(halfWidth))
        return kEngineThreshold;
    return std::clamp(kPixelTolerance / (kStrayPerThreshold * halfWidth), kFinestThreshold, kCoarsestThreshold);
}

double StrokeOutliner::scaleOf(const QTransform& transform)
{
    // The largest singular value of the linear part.
    const double a = transform.m11();
    const double b = transform.m12();
    const double c = transform.m21();
    const double d = transform.m22();
    const double half = (a * a + b * b + c * c + d * d) / 2.0;
    const double determinant = a * d - b * c;
    const double scale = std::sqrt(half + std::sqrt(std::max(0.0, half * half - determinant * determinant)));
    return std::isfinite(scale) ? scale : 0.0;
}

QPainterPath StrokeOutliner::outline(const QPainterPath& path, const QPen& pen, double scale)
{
    const double dashScale = std::isfinite(scale) && scale > 1.0 ? scale : 1.0;
    return outlineWith(path, pen, curveThreshold(pen.widthF(), scale), dashScale);
}

QPainterPath StrokeOutliner::outline(const QPainterPath& path, const QPen& pen)
{
    return outlineWith(path, pen, kCoarsestThreshold, 1.0);
}

QRectF StrokeOutliner::strokeBounds(const QPainterPath& path, const QPen& pen)
{
    const std::optional<QRectF> fromRuns = boundsFromRuns(path, pen);
    const QRectF area = fromRuns ? *fromRuns : outline(path, pen).boundingRect();
    // Straight pieces, joins and caps come out exact at any threshold.
    if (area.isNull() || !hasCurves(path))
        return area;
    const double stray = kStrayPerThreshold * kCoarsestThreshold * std::abs(pen.widthF()) / 2.0;
    return area.adjusted(-stray, -stray, stray, stray);
}

bool StrokeOutliner::stroke(QPainter& painter, const QPainterPath& path, const QPen& pen)
{
    if (!painter.isActive() || pen.style() == Qt::NoPen || pen.isCosmetic() || !hasCurves(path))
        return false;
    const QPaintEngine* engine = painter.paintEngine();
    if (!engine || engine->type() != QPaintEngine::Raster)
        return false;
    // The engine draws pens of a pixel or less with a rasterizer of its own, which no outline
    // would match.
    const double scale = scaleOf(painter.deviceTransform());
    if (!(pen.widthF() * scale > 1.0))
        return false;
    const bool dashed = isDashed(pen);
    if (engineFollowsCurves(halfWidthInPixels(pen.widthF(), scale)) && !(dashed && scale > 1.0))
        return false;
    if (dashed && dashPatterns(path, pen) > kMostDashPatterns)
        return false;
    painter.fillPath(outline(path, pen, scale), pen.brush());
    return true;
}

void StrokeOutliner::strokePath(QPainter& painter, const QPainterPath& path, const QPen& pen)
{
    if (!stroke(painter, path, pen))
        painter.strokePath(path, pen);
}

} // namespace pf
