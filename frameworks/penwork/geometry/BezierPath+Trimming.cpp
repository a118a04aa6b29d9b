/*
 * Cuts pf::BezierPath values by arc length: keeping a start, an end, a middle or a stretch of
 * given length, splitting in two, or redrawing as short line segments. Each public function turns
 * its arguments into a range of lengths and passes it to `trimmed`. `trimmed` settles the NaN,
 * empty and whole-path cases, and `piece` cuts each sub-path through an ArcLengthIndex built from
 * the path's geometry. Results keep the source's settings.
 */
#include "frameworks/penwork/geometry/BezierPath+Trimming.h"

#include "frameworks/penwork/geometry/BezierPath+ArcLength.h"
#include "frameworks/penwork/geometry/BezierPath+Length.h"

#include <cmath>
#include <limits>

namespace pw {

using detail::ArcLengthIndex;

namespace {

// Upper bound on the number of line segments bezierPathWithFragmentedLineSegments may produce.
constexpr double kMaxFragments = 1'000'000;

// The piece of the path between two lengths, 0 <= from < to <= L.
pf::Ref<pf::BezierPath> piece(const pf::BezierPath& path, const ArcLengthIndex& index, double from, double to)
{
    const Geom::PathVector& paths = index.paths();
    Geom::PathVector result;
    for (size_t p = 0; p < paths.size(); ++p) {
        const double start = index.subpathStart(p);
        const double end = index.subpathEnd(p);
        // Sub-paths with no length, or lying wholly outside the range, are skipped; sub-paths
        // wholly inside it are kept uncut.
        if (end <= start || end <= from || start >= to)
            continue;
        if (from <= start && to >= end) {
            result.push_back(paths[p]);
            continue;
        }
        // Lengths clamped to this sub-path's span become path times, and the portion of the
        // sub-path between them is kept.
        const auto first = index.timeAtLength(std::max(from, start), p);
        const auto last = index.timeAtLength(std::min(to, end), p);
        result.push_back(paths[p].portion(first->asPathTime(), last->asPathTime()));
    }
    return detail::pathLike(path, result);
}

pf::Ref<pf::BezierPath> trimmed(const pf::BezierPath& path, const ArcLengthIndex& index, double from, double to)
{
    if (std::isnan(from) || std::isnan(to))
        return detail::emptyPathLike(path);
    const double total = index.totalLength();
    // Example: with a total of 10, from -3 and to 4 give the range 0 to 4, while from 12 gives an
    // empty path.
    from = std::max(from, 0.0);
    if (to <= from || from >= total)
        return detail::emptyPathLike(path);
    // A range covering the whole path returns a copy, which keeps the source's elements as they
    // are.
    if (from <= 0.0 && to >= total)
        return detail::copyOf(path);
    return piece(path, index, from, std::min(to, total));
}

pf::Ref<pf::BezierPath> trimmed(const pf::BezierPath& path, double from, double to)
{
    return trimmed(path, ArcLengthIndex(detail::geometryOf(path)), from, to);
}

} // namespace

pf::Ref<pf::BezierPath> bezierPathByTrimmingToLength(const pf::BezierPath& path, double length)
{
    return trimmed(path, 0.0, length);
}

pf::Ref<pf::BezierPath> bezierPathByTrimmingFromLength(const pf::BezierPath& path, double length)
{
    if (std::isnan(length))
        return detail::emptyPathLike(path);
    // A length at or below 0 keeps everything; a length at or past the total leaves nothing,
    // through trimmed.
    if (length <= 0.0)
        return detail::copyOf(path);
    return trimmed(path, length, std::numeric_limits<double>::infinity());
}

pf::Ref<pf::BezierPath> bezierPathByTrimmingFromLength(const pf::BezierPath& path, double start, double pieceLength)
{
    return PathMeasure(path).pieceFromLength(start, pieceLength);
}

pf::Ref<pf::BezierPath> PathMeasure::pieceFromLength(double start, double pieceLength) const
{
    if (std::isnan(start) || std::isnan(pieceLength) || pieceLength <= 0.0)
        return detail::emptyPathLike(m_path);
    // Start is clamped before the length is added, so start -2 with length 5 gives the range 0 to
    // 5.
    start = std::max(start, 0.0);
    // The measure's own index is reused, so repeated pieces do not measure the path again.
    return trimmed(m_path, *m_index, start, start + pieceLength);
}

pf::Ref<pf::BezierPath> bezierPathByTrimmingFromBothEnds(const pf::BezierPath& path, double length)
{
    if (std::isnan(length))
        return detail::emptyPathLike(path);
    if (length <= 0.0)
        return detail::copyOf(path);
    const ArcLengthIndex index(detail::geometryOf(path));
    const double total = index.totalLength();
    // Example: with a total of 10, length 3 keeps 3 to 7, and length 5 or more leaves nothing.
    if (2.0 * length >= total)
        return detail::emptyPathLike(path);
    return trimmed(path, index, length, total - length);
}

std::pair<pf::Ref<pf::BezierPath>, pf::Ref<pf::BezierPath>> splitPathAtLength(const pf::BezierPath& path, double length)
{
    if (std::isnan(length))
        return {detail::emptyPathLike(path), detail::emptyPathLike(path)};
    // A length at or below 0 gives an empty first part and a full copy as the second; a length at
    // or past the total gives the reverse.
    return {bezierPathByTrimmingToLength(path, length), bezierPathByTrimmingFromLength(path, length)};
}

pf::Ref<pf::BezierPath> bezierPathWithFragmentedLineSegments(const pf::BezierPath& path, double segmentLength)
{
    auto result = detail::emptyPathLike(path);
    // Zero, negative and NaN lengths give an empty path that keeps the source's settings.
    if (!(segmentLength > 0.0))
        return result;
    const ArcLengthIndex index(detail::geometryOf(path));
    const Geom::PathVector& paths = index.paths();

    // Count first, so that a tiny segment length cannot ask for an unbounded path.
    std::vector<double> lengths;
    double pieces = 0.0;
    for (const auto& subpath : paths) {
        for (size_t c = 0; c < subpath.size_default(); ++c) {
            lengths.push_back(ArcLengthIndex::curveLength(subpath[c]));
            pieces += std::ceil(lengths.back() / segmentLength);
        }
    }
    // Above the cap, or when the count is NaN, the segment length is widened so that the total
    // length splits into about kMaxFragments pieces; the tiny factor and term keep it above zero.
    if (!(pieces <= kMaxFragments))
        segmentLength = index.totalLength() / kMaxFragments * (1.0 + 1e-9) + 1e-300;

    size_t curveNumber = 0;
    for (const auto& subpath : paths) {
        const Geom::Point start = subpath.initialPoint();
        result->moveTo(QPointF(start.x(), start.y()));
        for (size_t c = 0; c < subpath.size_default(); ++c) {
            const Geom::Curve& curve = subpath[c];
            // Lengths are read back in the same order in which they were measured above.
            const double curveLength = lengths[curveNumber++];
            if (curveLength <= 0.0)
                continue;
            // Each curve is split into equal lengths, never across curves. Example: length 10 with
            // segment length 3 gives count 4 and step 2.5, so three inner points and then the
            // curve's end.
            const int count = std::max(1, int(std::ceil(curveLength / segmentLength)));
            const double step = curveLength / count;
            double t = 0.0;
            for (int k = 1; k < count; ++k) {
                // Each inner point comes from ArcLengthIndex::timeAfter, starting from the
                // previous point's time.
                t = ArcLengthIndex::timeAfter(curve, t, step, curveLength - (k - 1) * step);
                const Geom::Point point = curve.pointAt(t);
                result->lineTo(QPointF(point.x(), point.y()));
            }
            // The curve's own end is added exactly, so rounding in the steps never moves the joins
            // between curves.
            const Geom::Point end = curve.finalPoint();
            result->lineTo(QPointF(end.x(), end.y()));
        }
        if (subpath.closed())
            result->closePath();
    }
    return result;
}

} // namespace pw
