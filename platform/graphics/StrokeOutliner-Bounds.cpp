// The bounds of strokes, found without outlining the whole of a stroke where that can be done
// exactly: the outline of a line of straight pieces is worked out from its corners, and that
// of a long line from the few runs of its pieces near its edges.
#include "platform/graphics/StrokeOutliner.h"

#include <QLineF>

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace pf {

namespace {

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
    // Most outlines measured are one subpath: its pieces get their room at once.
    int moves = 0;
    for (int i = 0; i < count && moves < 2; ++i)
        moves += path.elementAt(i).type == QPainterPath::MoveToElement ? 1 : 0;
    for (int i = 0; i < count; ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        switch (e.type) {
        case QPainterPath::MoveToElement:
            subpaths.emplace_back();
            if (moves == 1)
                subpaths.back().reserve(size_t(count));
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

// Whether the stroker closes the subpath with a join: it ends where it starts, as near as the
// stroker compares points.
bool isClosed(const std::vector<Piece>& pieces)
{
    return pieces.size() > 1 && qFuzzyCompare(pieces.back().end().x(), pieces.front().start().x())
        && qFuzzyCompare(pieces.back().end().y(), pieces.front().start().y());
}

// A path of straight pieces as its points, each subpath's in a row: pieces join each point to
// the next within a subpath. Measuring a map's borders reads millions of points, held this way
// at a sixth of the room of their pieces.
struct Polyline {
    struct Subpath {
        size_t first; // the index of its first point
        size_t count; // of points
        size_t pieceCount() const { return count > 0 ? count - 1 : 0; }
    };
    std::vector<QPointF> points;
    std::vector<Subpath> subpaths;

    Piece piece(const Subpath& subpath, size_t i) const
    {
        return Piece{{points[subpath.first + i], points[subpath.first + i + 1]}, 2};
    }
    // As isClosed for the subpath's pieces.
    bool isClosed(const Subpath& subpath) const
    {
        if (subpath.pieceCount() < 2)
            return false;
        const QPointF start = points[subpath.first];
        const QPointF end = points[subpath.first + subpath.count - 1];
        return qFuzzyCompare(end.x(), start.x()) && qFuzzyCompare(end.y(), start.y());
    }
};

// The points of `path`, or nothing where it holds curves or a line before any move.
std::optional<Polyline> polylineOf(const QPainterPath& path)
{
    Polyline line;
    const int count = path.elementCount();
    line.points.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        if (e.type == QPainterPath::MoveToElement)
            line.subpaths.push_back({line.points.size(), 0});
        else if (e.type != QPainterPath::LineToElement || line.subpaths.empty())
            return std::nullopt;
        line.points.push_back(e);
        ++line.subpaths.back().count;
    }
    return line;
}

// ---- Bounds of straight lines --------------------------------------------------------------
//
// The outline of straight pieces with flat caps and bevel or SVG miter joins is made of each
// piece's parallels half a width either side and, at a corner's outer side, the miter's tip
// where the stroker keeps it (no further from the corner than half the width times the miter
// limit); the inner side turns back through the corner itself. Its bounds are those points'.

// How near the limit a miter may be before which way the stroker goes is left to it.
constexpr double kMiterLimitMargin = 1e-9;

// The bounds of the outline of a line of straight pieces; nothing where it holds curves, a piece
// of no length, other joins or caps, or a miter too near the limit.
std::optional<QRectF> boundsOfStraightLine(const Polyline& line, const QPen& pen)
{
    if (pen.joinStyle() != Qt::SvgMiterJoin && pen.joinStyle() != Qt::BevelJoin)
        return std::nullopt;
    const double half = pen.widthF() / 2.0;
    const double longestMiter = pen.widthF() * pen.miterLimit() / 2.0;
    double left = HUGE_VAL, top = HUGE_VAL, right = -HUGE_VAL, bottom = -HUGE_VAL;
    const auto take = [&](const QPointF& p) {
        left = std::min(left, p.x());
        right = std::max(right, p.x());
        top = std::min(top, p.y());
        bottom = std::max(bottom, p.y());
    };
    // The parallels' offset along a piece: half a width to its left.
    const auto offset = [half](const Piece& piece) {
        const QPointF d = piece.end() - piece.start();
        const double length = std::hypot(d.x(), d.y());
        return QPointF(-d.y(), d.x()) * (half / length);
    };
    // The tip of the miter at the corner where `in` meets `out` (their parallels' offsets
    // `inOffset` and `outOffset`), on the side `side` (1 or -1); false where the miter is too
    // near the limit to tell.
    const auto miter = [&](const Piece& in, const QPointF& inOffset, const Piece& out, const QPointF& outOffset,
                           double side) {
        const QPointF corner = in.end();
        const QLineF before(in.start() + side * inOffset, corner + side * inOffset);
        const QLineF after(corner + side * outOffset, out.end() + side * outOffset);
        QPointF tip;
        if (before.intersects(after, &tip) == QLineF::NoIntersection)
            return true; // parallel: no corner
        // The outer side only: the parallels meet beyond the end of the one and before the
        // start of the other. Elsewhere the outline turns back through the corner.
        const QPointF along = before.p2() - before.p1();
        const QPointF fromEnd = tip - before.p2();
        const QPointF alongNext = after.p2() - after.p1();
        const QPointF toStart = after.p1() - tip;
        if (!(QPointF::dotProduct(fromEnd, along) > 0.0 && QPointF::dotProduct(toStart, alongNext) > 0.0))
            return true;
        const double length = std::hypot(tip.x() - corner.x(), tip.y() - corner.y());
        if (std::abs(length - longestMiter) <= kMiterLimitMargin * std::max(1.0, longestMiter))
            return false;
        if (length <= longestMiter)
            take(tip);
        return true;
    };
    // Only pieces and corners near the edges of the path's own points can reach past the
    // others: the outline lies within half a width of a piece's ends but at a corner's miter,
    // which reaches no further than the longest miter from the corner, and the outline reaches
    // at least as far as the path's points each way. So the rest of a map's border, thousands of
    // corners well inside it, is passed over; whichever way the stroker took a miter there near
    // the limit, the bounds would be the same.
    double pathLeft = HUGE_VAL, pathTop = HUGE_VAL, pathRight = -HUGE_VAL, pathBottom = -HUGE_VAL;
    for (const Polyline::Subpath& subpath : line.subpaths) {
        for (size_t j = 0; j < subpath.pieceCount(); ++j) {
            const Piece piece = line.piece(subpath, j);
            if (piece.isPoint())
                return std::nullopt;
            for (const QPointF& p : {piece.start(), piece.end()}) {
                pathLeft = std::min(pathLeft, p.x());
                pathRight = std::max(pathRight, p.x());
                pathTop = std::min(pathTop, p.y());
                pathBottom = std::max(pathBottom, p.y());
            }
        }
    }
    const double reach = std::max(half, longestMiter) * (1.0 + 1e-9);
    const auto nearEdge = [&](const QPointF& p) {
        return p.x() - reach <= pathLeft || p.x() + reach >= pathRight || p.y() - reach <= pathTop
            || p.y() + reach >= pathBottom;
    };
    for (const Polyline::Subpath& subpath : line.subpaths) {
        const size_t pieceCount = subpath.pieceCount();
        for (size_t j = 0; j < pieceCount; ++j) {
            const Piece piece = line.piece(subpath, j);
            if (!nearEdge(piece.start()) && !nearEdge(piece.end()))
                continue;
            const QPointF o = offset(piece);
            for (const QPointF& p : {piece.start() + o, piece.start() - o, piece.end() + o, piece.end() - o})
                take(p);
        }
        if (pen.joinStyle() == Qt::BevelJoin)
            continue;
        for (size_t i = 1; i <= pieceCount; ++i) {
            if (i == pieceCount && !line.isClosed(subpath))
                break;
            const size_t next = i % pieceCount;
            const Piece in = line.piece(subpath, i - 1);
            if (!nearEdge(in.end()))
                continue;
            const Piece out = line.piece(subpath, next);
            const QPointF inOffset = offset(in);
            const QPointF outOffset = offset(out);
            if (!miter(in, inOffset, out, outOffset, 1.0) || !miter(in, inOffset, out, outOffset, -1.0))
                return std::nullopt;
        }
    }
    if (!(left <= right && top <= bottom))
        return std::nullopt;
    return QRectF(QPointF(left, top), QPointF(right, bottom));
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
std::optional<QRectF> boundsFromRuns(const std::vector<std::vector<Piece>>& subpaths, const QPen& pen)
{
    size_t pieceCount = 0;
    for (const std::vector<Piece>& pieces : subpaths)
        pieceCount += pieces.size();
    if (pieceCount < size_t(kLeastPiecesForRuns))
        return std::nullopt;
    // A little more than half the width: the stroker's parallels stray from the true ones.
    const double half = pen.widthF() / 2.0 * (1.0 + StrokeOutliner::kCoarsestThreshold);
    std::vector<Run> runs;
    for (const std::vector<Piece>& pieces : subpaths) {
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
        if (isClosed(pieces)) {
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
        const QRectF area = StrokeOutliner::outline(runPath(runs[i]), pen).boundingRect();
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

QRectF StrokeOutliner::strokeBounds(const QPainterPath& path, const QPen& pen)
{
    std::optional<QRectF> area;
    const bool curved = hasCurves(path);
    const bool solid = pen.style() == Qt::SolidLine && pen.widthF() > 0.0 && std::isfinite(pen.widthF());
    if (solid && pen.capStyle() == Qt::FlatCap) {
        const bool straightJoins = pen.joinStyle() == Qt::SvgMiterJoin || pen.joinStyle() == Qt::BevelJoin;
        if (!curved && straightJoins)
            if (const std::optional<Polyline> line = polylineOf(path))
                area = boundsOfStraightLine(*line, pen);
        if (!area)
            if (const std::optional<std::vector<std::vector<Piece>>> subpaths = piecesOf(path))
                area = boundsFromRuns(*subpaths, pen);
    }
    if (!area)
        area = outline(path, pen).boundingRect();
    // Straight pieces, joins and caps come out exact at any threshold.
    if (area->isNull() || !curved)
        return *area;
    const double stray = kStrayPerThreshold * kCoarsestThreshold * std::abs(pen.widthF()) / 2.0;
    return area->adjusted(-stray, -stray, stray, stray);
}

} // namespace pf
