/*
 * Measures lengths along a path through an arc-length index built from its geometry. The index
 * gives the total length, the point and direction at a given length, and the length at a curve
 * time. The free functions build a fresh index on each call. `PathMeasure` builds one in its
 * constructor and reuses it for every query.
 */
#include "frameworks/penwork/geometry/BezierPath+Length.h"

#include "frameworks/penwork/geometry/BezierPath+ArcLength.h"

#include <cmath>
#include <limits>

namespace pw {

using detail::ArcLengthIndex;

namespace {

// `slope` is set to 0 first, so it stays 0 when the path has no curves. A path with no curves
// answers the start of its first sub-path, or the origin if there are no sub-paths at all.
QPointF pointAtLength(const ArcLengthIndex& index, double length, double* slope)
{
    if (slope)
        *slope = 0.0;
    if (!index.hasCurves()) {
        if (index.paths().empty())
            return QPointF();
        const Geom::Point start = index.paths().front().initialPoint();
        return QPointF(start.x(), start.y());
    }
    // A NaN length is read as 0.
    const auto time = index.timeAtLength(std::isnan(length) ? 0.0 : length);
    const Geom::Point point = index.paths().pointAt(*time);
    if (slope) {
        // The slope is an angle in radians from atan2: a direction of (0, 1) gives π/2.
        const Geom::Point direction = index.directionAt(*time);
        *slope = std::atan2(direction.y(), direction.x());
    }
    return QPointF(point.x(), point.y());
}

} // namespace

double length(const pf::BezierPath& path)
{
    return ArcLengthIndex(detail::geometryOf(path)).totalLength();
}

QPointF pointOnPathAtLength(const pf::BezierPath& path, double length, double* slope)
{
    return pointAtLength(ArcLengthIndex(detail::geometryOf(path)), length, slope);
}

// The index is built once here, so repeated lengths and points cost no rebuilding.
PathMeasure::PathMeasure(const pf::BezierPath& path)
    : m_path(path), m_index(std::make_unique<ArcLengthIndex>(detail::geometryOf(path)))
{
}

PathMeasure::~PathMeasure() = default;

double PathMeasure::length() const
{
    return m_index->totalLength();
}

QPointF PathMeasure::pointAtLength(double length, double* slope) const
{
    return pw::pointAtLength(*m_index, length, slope);
}

// Answers −1 for an empty path, a non-finite point, no nearest time, or a nearest distance beyond
// `tolerance`. `*distance` starts at infinity and is set to the true distance once one is found,
// even when that distance exceeds the tolerance. A path with only a start point measures to that
// point and answers length 0.
double nearestLengthToPoint(const pf::BezierPath& path, const QPointF& point, double tolerance, double* distance)
{
    if (distance)
        *distance = std::numeric_limits<double>::infinity();
    const ArcLengthIndex index(detail::geometryOf(path));
    if (index.paths().empty() || !std::isfinite(point.x()) || !std::isfinite(point.y()))
        return -1.0;
    const Geom::Point target(point.x(), point.y());
    double nearestDistance = std::numeric_limits<double>::infinity();
    double nearestLength = 0.0;
    if (index.hasCurves()) {
        const auto time = index.paths().nearestTime(target, &nearestDistance);
        if (!time)
            return -1.0;
        nearestLength = index.lengthAtTime(*time);
    } else {
        nearestDistance = Geom::distance(index.paths().front().initialPoint(), target);
    }
    if (distance)
        *distance = nearestDistance;
    return nearestDistance <= tolerance ? nearestLength : -1.0;
}

} // namespace pw
