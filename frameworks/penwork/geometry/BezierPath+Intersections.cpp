#include "frameworks/penwork/geometry/BezierPath+Intersections.h"

#include "platform/graphics/GeomSharedState.h"

#include <algorithm>
#include <numeric>

namespace pw::detail {

namespace {

bool touches(const Geom::Curve& a, const Geom::Curve& b)
{
    return a.finalPoint() == b.initialPoint() || b.finalPoint() == a.initialPoint();
}

// How many pairs of curves the sweep would intersect, counted until past `limit`.
size_t pairsOverlapping(const std::vector<Geom::Rect>& bounds, const std::vector<size_t>& order, Geom::Dim2 along,
                        Geom::Dim2 across, bool skipTouching, const std::vector<const Geom::Curve*>& curves,
                        size_t limit)
{
    size_t pairs = 0;
    std::vector<size_t> active;
    for (size_t i : order) {
        const double front = bounds[i][along].min();
        std::erase_if(active, [&](size_t j) { return bounds[j][along].max() < front; });
        for (size_t j : active) {
            if (!bounds[j][across].intersects(bounds[i][across]))
                continue;
            const Geom::Curve& a = *curves[std::min(i, j)];
            const Geom::Curve& b = *curves[std::max(i, j)];
            if (touches(a, b) && (skipTouching || (a.isLineSegment() && b.isLineSegment())))
                continue;
            if (++pairs > limit)
                return pairs;
        }
        active.push_back(i);
    }
    return pairs;
}

} // namespace

std::vector<Geom::CurveIntersection> intersections(const Geom::Curve& a, const Geom::Curve& b)
{
    const pf::GeomSharedState::CrossingSearch search;
    return a.intersect(b);
}

std::vector<Geom::CurveIntersection> selfIntersections(const Geom::Curve& curve)
{
    const pf::GeomSharedState::CrossingSearch search;
    return curve.intersectSelf();
}

std::vector<CurveCrossing> crossingsAmong(const std::vector<const Geom::Curve*>& curves, bool skipTouching,
                                          size_t pairLimit, bool* cutShort)
{
    std::vector<CurveCrossing> crossings;
    if (cutShort)
        *cutShort = false;
    if (curves.empty())
        return crossings;
    std::vector<Geom::Rect> bounds;
    bounds.reserve(curves.size());
    Geom::Rect all = curves.front()->boundsFast();
    for (const Geom::Curve* curve : curves) {
        bounds.push_back(curve->boundsFast());
        all.unionWith(bounds.back());
    }
    // Sweep along the longer side, where the bounds spread out most.
    const Geom::Dim2 along = all.width() >= all.height() ? Geom::X : Geom::Y;
    const Geom::Dim2 across = along == Geom::X ? Geom::Y : Geom::X;
    std::vector<size_t> order(curves.size());
    std::iota(order.begin(), order.end(), size_t(0));
    std::sort(order.begin(), order.end(),
              [&](size_t a, size_t b) { return bounds[a][along].min() < bounds[b][along].min(); });

    // lib2geom can answer doubtful times where curves only touch (tangent neighbours, for
    // one): a crossing counts only when both curves really are at its point then.
    const double tolerance = 1e-6 * std::max({1.0, all.width(), all.height()});
    auto add = [&](size_t first, size_t second, double firstTime, double secondTime) {
        const Geom::Point a = curves[first]->pointAt(firstTime);
        const Geom::Point b = curves[second]->pointAt(secondTime);
        if (Geom::distance(a, b) <= tolerance)
            crossings.push_back({first, second, firstTime, secondTime, Geom::middle_point(a, b)});
    };
    // Where the pairs to test are limited, they are counted first, from the bounds alone: a set
    // over the limit (offset pieces that all lie over one another) is known as such before any
    // pair is intersected in vain.
    if (pairLimit && pairsOverlapping(bounds, order, along, across, skipTouching, curves, pairLimit) > pairLimit) {
        if (cutShort)
            *cutShort = true;
        return crossings;
    }
    std::vector<size_t> active;
    for (size_t i : order) {
        const double front = bounds[i][along].min();
        std::erase_if(active, [&](size_t j) { return bounds[j][along].max() < front; });
        for (size_t j : active) {
            if (!bounds[j][across].intersects(bounds[i][across]))
                continue;
            const size_t first = std::min(i, j);
            const size_t second = std::max(i, j);
            const Geom::Curve& a = *curves[first];
            const Geom::Curve& b = *curves[second];
            if (touches(a, b) && (skipTouching || (a.isLineSegment() && b.isLineSegment())))
                continue;
            for (const auto& x : intersections(a, b))
                add(first, second, x.first, x.second);
        }
        active.push_back(i);
        if (!curves[i]->isLineSegment()) {
            for (const auto& x : selfIntersections(*curves[i])) {
                if (std::abs(x.first - x.second) > 1e-9)
                    add(i, i, std::min(x.first, x.second), std::max(x.first, x.second));
            }
        }
    }
    return crossings;
}

} // namespace pw::detail
