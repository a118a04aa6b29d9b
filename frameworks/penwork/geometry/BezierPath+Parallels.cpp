/*
 * Builds the parallel of a sub-path at a signed offset. Each segment is offset on its own into a
 * chunk: lines are shifted exactly, and curves are approximated by Hermite cubics that are halved
 * until they keep within the flatness. Consecutive chunks are then joined at their corners, and
 * the last to the first when the sub-path is closed. The joins use a round arc, a miter, a bevel,
 * a path through the corner, or a trim at the crossing. Because joins edit the ends of
 * neighbouring chunks, every join is made before the pieces are stitched into one path.
 * `arcPieces` supplies the cubic arcs used for round joins.
 */
#include "frameworks/penwork/geometry/BezierPath+Parallels.h"

#include "frameworks/penwork/geometry/BezierPath+Intersections.h"

#include <2geom/bezier-curve.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace pw::detail {

namespace {

// A curve's parallel is split in halves at most this often, whatever the flatness asks.
constexpr int kMaxSubdivisions = 8;

using Settings = ParallelSettings;

// The z-component of a × b: positive when b turns counterclockwise from a, and zero when they are
// parallel.
double crossProduct(const Geom::Point& a, const Geom::Point& b)
{
    return a.x() * b.y() - a.y() * b.x();
}

// The parallel of one original segment, and what the joins need to know of that segment.
struct Chunk {
    std::vector<CurvePtr> pieces;
    // The original segment's final point, which is the corner that the joins turn about.
    Geom::Point end;
    Geom::Point startTangent;
    Geom::Point endTangent;
};

Geom::Point offsetPoint(const Geom::Curve& curve, double t, double offset)
{
    return curve.pointAt(t) + leftNormal(curve.unitTangentAt(t)) * offset;
}

// A point of the parallel and its derivative by the curve's time: the parallel moves at the
// curve's speed times (1 + offset * curvature).
std::pair<Geom::Point, Geom::Point> offsetPointAndVelocity(const Geom::Curve& curve, double t, const Settings& s)
{
    const std::vector<Geom::Point> derivatives = curve.pointAndDerivatives(t, 2);
    const Geom::Point& velocity = derivatives[1];
    const double speed = Geom::L2(velocity);
    // Where the curve barely moves, the velocity is answered as zero, so the cubic's handle there
    // collapses onto its end.
    if (speed < 1e-9 * s.scale)
        return {derivatives[0] + leftNormal(curve.unitTangentAt(t)) * s.offset, Geom::Point(0, 0)};
    // Signed curvature: the cross product of velocity and acceleration over the speed cubed.
    const double curvature = crossProduct(velocity, derivatives[2]) / (speed * speed * speed);
    return {derivatives[0] + leftNormal(velocity / speed) * s.offset, velocity * (1.0 + s.offset * curvature)};
}

// The parallel of curve times t0..t1 as cubic pieces: a Hermite cubic through the parallel's
// ends and end derivatives, halved until it keeps within the flatness.
void offsetSpan(const Geom::Curve& curve, double t0, double t1, const Settings& s, int depth,
                std::vector<CurvePtr>& out)
{
    const auto [q0, v0] = offsetPointAndVelocity(curve, t0, s);
    const auto [q3, v3] = offsetPointAndVelocity(curve, t1, s);
    // Hermite to Bézier: over a span of length t1 − t0, the handles lie a third of the span times
    // the time-derivative away from the ends.
    const double third = (t1 - t0) / 3.0;
    auto cubic = std::make_unique<Geom::CubicBezier>(q0, q0 + v0 * third, q3 - v3 * third, q3);
    // After 8 halvings (at most 256 pieces per curve), the fit is kept whatever its error.
    if (depth < kMaxSubdivisions) {
        double error = 0.0;
        // The error is sampled only at a quarter, half and three quarters of the span.
        for (double u : {0.25, 0.5, 0.75})
            error =
                std::max(error, Geom::distance(cubic->pointAt(u), offsetPoint(curve, t0 + u * (t1 - t0), s.offset)));
        if (error > s.flatness) {
            const double middle = 0.5 * (t0 + t1);
            offsetSpan(curve, t0, middle, s, depth + 1, out);
            offsetSpan(curve, middle, t1, s, depth + 1, out);
            return;
        }
    }
    out.push_back(std::move(cubic));
}

std::optional<Chunk> offsetCurve(const Geom::Curve& curve, const Settings& s)
{
    // Degenerate or vanishingly small segments give no chunk, and `joinedParallel` skips them.
    if (curve.isDegenerate() || Geom::L2(curve.boundsFast().dimensions()) <= 1e-12 * s.scale)
        return std::nullopt;
    Chunk chunk;
    chunk.end = curve.finalPoint();
    chunk.startTangent = curve.unitTangentAt(0.0);
    chunk.endTangent = curve.unitTangentAt(1.0);
    if (curve.isLineSegment()) {
        const Geom::Point shift = leftNormal(chunk.startTangent) * s.offset;
        chunk.pieces.push_back(
            std::make_unique<Geom::LineSegment>(curve.initialPoint() + shift, curve.finalPoint() + shift));
    } else {
        offsetSpan(curve, 0.0, 1.0, s, 0, chunk.pieces);
    }
    return chunk;
}

CurvePtr line(const Geom::Point& from, const Geom::Point& to)
{
    return std::make_unique<Geom::LineSegment>(from, to);
}

// Joins the parallel of one segment to the next one's at their corner: outside the bend by a
// miter or a bevel, inside it by cutting both where they cross (or, where they do not, by a
// line whose loop the loop cutting removes).
void join(Chunk& a, Chunk& b, const Settings& s)
{
    const Geom::Point endPoint = a.pieces.back()->finalPoint();
    const Geom::Point startPoint = b.pieces.front()->initialPoint();
    // Ends within 1e-9 of the scale apart are treated as meeting: b's start is snapped onto a's
    // end.
    if (Geom::distance(endPoint, startPoint) <= 1e-9 * s.scale) {
        b.pieces.front()->setInitial(endPoint);
        return;
    }
    const Geom::Point& in = a.endTangent;
    const Geom::Point& out = b.startTangent;
    const double turn = crossProduct(in, out);
    // Outside means the turn's sign agrees with the offset's sign. A full reversal, with a turn
    // near zero and the tangents opposed, also counts as outside.
    const bool outside = turn * s.offset > 0.0 || (std::abs(turn) <= 1e-12 && Geom::dot(in, out) < 0.0);
    if (outside && s.join == CornerJoin::Round) {
        const Geom::Point from = endPoint - a.end, to = startPoint - a.end;
        const double start = std::atan2(from.y(), from.x());
        // `remainder` puts the sweep in [−π, π]; when its sign disagrees with the turn, it is
        // taken the long way round.
        double sweep = std::remainder(std::atan2(to.y(), to.x()) - start, 2 * std::numbers::pi);
        // Round the outside of the bend: the arc turns the way the path does.
        if ((turn > 0.0) != (sweep > 0.0) && std::abs(turn) > 1e-12)
            sweep = sweep > 0.0 ? sweep - 2 * std::numbers::pi : sweep + 2 * std::numbers::pi;
        for (CurvePtr& piece : arcPieces(a.end, std::abs(s.offset), start, sweep))
            a.pieces.push_back(std::move(piece));
        // The arc's last point is snapped exactly onto the next chunk's start.
        a.pieces.back()->setFinal(startPoint);
        return;
    }
    if (outside) {
        if (s.join == CornerJoin::Miter && std::abs(turn) > 1e-12) {
            // Solves for where the line from `endPoint` along `in` meets the line through
            // `startPoint` along `out`: cross(startPoint − endPoint, out) / cross(in, out).
            const double along = crossProduct(startPoint - endPoint, out) / turn;
            const Geom::Point miter = endPoint + in * along;
            // The miter must lie ahead of `endPoint` and no farther from the corner than
            // `miterLimit` times the offset; otherwise the join falls back to a bevel.
            if (along > 0.0 && Geom::distance(miter, a.end) <= s.miterLimit * std::abs(s.offset)) {
                a.pieces.push_back(line(endPoint, miter));
                a.pieces.push_back(line(miter, startPoint));
                return;
            }
        }
        a.pieces.push_back(line(endPoint, startPoint));
        return;
    }
    // Passing through the original corner leaves an overlap that a later merge is expected to
    // remove.
    if (s.throughInnerCorners) {
        a.pieces.push_back(line(endPoint, a.end));
        a.pieces.push_back(line(a.end, startPoint));
        return;
    }
    // A closed sub-path with a single chunk joins that chunk to itself, and such a join is not
    // intersected.
    if (&a != &b) {
        const auto crossings = intersections(*a.pieces.back(), *b.pieces.front());
        const Geom::CurveIntersection* best = nullptr;
        for (const auto& x : crossings) {
            // Picks the crossing nearest the meeting ends: the least sum of a's remaining time and
            // b's elapsed time.
            if (!best || (1.0 - x.first) + x.second < (1.0 - best->first) + best->second)
                best = &x;
        }
        if (best) {
            const double endTime = best->first;
            const double startTime = best->second;
            const Geom::Point meeting = a.pieces.back()->pointAt(endTime);
            // After trimming, both ends are set to the same point, so the parallel has no gap
            // there.
            a.pieces.back().reset(a.pieces.back()->portion(0.0, endTime));
            b.pieces.front().reset(b.pieces.front()->portion(startTime, 1.0));
            a.pieces.back()->setFinal(meeting);
            b.pieces.front()->setInitial(meeting);
            return;
        }
    }
    a.pieces.push_back(line(endPoint, startPoint));
}

} // namespace

std::vector<CurvePtr> arcPieces(const Geom::Point& centre, double radius, double startAngle, double sweep)
{
    std::vector<CurvePtr> pieces;
    // One cubic per quarter turn or part of one: a sweep of π gives 2. The −1e-9 keeps an exact
    // π/2 from rounding up to 2 pieces.
    const int count = std::max(1, int(std::ceil(std::abs(sweep) / (std::numbers::pi / 2) - 1e-9)));
    const double step = sweep / count;
    // The standard cubic handle length for a circular arc: 4/3 · tan(step/4) · r, about 0.5523 r
    // for a quarter turn.
    const double handle = 4.0 / 3.0 * std::tan(step / 4.0) * radius;
    for (int i = 0; i < count; ++i) {
        const double a0 = startAngle + i * step, a1 = a0 + step;
        const Geom::Point d0(std::cos(a0), std::sin(a0)), d1(std::cos(a1), std::sin(a1));
        const Geom::Point p0 = centre + d0 * radius, p1 = centre + d1 * radius;
        pieces.push_back(std::make_unique<Geom::CubicBezier>(p0, p0 + Geom::Point(-d0.y(), d0.x()) * handle,
                                                             p1 - Geom::Point(-d1.y(), d1.x()) * handle, p1));
    }
    return pieces;
}

std::optional<Geom::Path> joinedParallel(const Geom::Path& subpath, const ParallelSettings& s)
{
    std::vector<Chunk> chunks;
    for (size_t c = 0; c < subpath.size_default(); ++c) {
        if (auto chunk = offsetCurve(subpath[c], s))
            chunks.push_back(std::move(*chunk));
    }
    if (chunks.empty())
        return std::nullopt;
    for (size_t i = 0; i + 1 < chunks.size(); ++i)
        join(chunks[i], chunks[i + 1], s);
    const bool closed = subpath.closed();
    if (closed)
        join(chunks.back(), chunks.front(), s);

    // The path starts at the first piece's start as the closing join left it.
    Geom::Path parallel(chunks.front().pieces.front()->initialPoint());
    parallel.setStitching(true);
    for (Chunk& chunk : chunks) {
        for (CurvePtr& piece : chunk.pieces)
            appendJoined(parallel, std::move(piece));
    }
    if (closed) {
        // A closing gap within 1e-9 of the scale is snapped shut before the path is closed.
        if (Geom::distance(parallel.finalPoint(), parallel.initialPoint()) <= 1e-9 * s.scale)
            parallel.setFinal(parallel.initialPoint());
        parallel.close(true);
    }
    return parallel;
}

} // namespace pw::detail
