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

// The sweep: every curve in `order` (sorted along `along`), after it is met, with each pair of
// curves whose bounds overlap and that are worth intersecting (touching neighbours are skipped
// when asked to, and always when both are straight). `pair(first, second)` answers false to
// stop; `met(i)` runs once a curve has been paired with those before it.
template <class Pair, class Met>
void sweepPairs(const std::vector<Geom::Rect>& bounds, const std::vector<size_t>& order, Geom::Dim2 along,
                Geom::Dim2 across, bool skipTouching, const std::vector<const Geom::Curve*>& curves, Pair pair, Met met)
{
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
            if (!pair(first, second))
                return;
        }
        active.push_back(i);
        met(i);
    }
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
    if (pairLimit) {
        size_t pairs = 0;
        sweepPairs(
            bounds, order, along, across, skipTouching, curves, [&](size_t, size_t) { return ++pairs <= pairLimit; },
            [](size_t) {});
        if (pairs > pairLimit) {
            if (cutShort)
                *cutShort = true;
            return crossings;
        }
    }
    sweepPairs(
        bounds, order, along, across, skipTouching, curves,
        [&](size_t first, size_t second) {
            for (const auto& x : intersections(*curves[first], *curves[second]))
                add(first, second, x.first, x.second);
            return true;
        },
        [&](size_t i) {
            if (curves[i]->isLineSegment())
                return;
            for (const auto& x : selfIntersections(*curves[i])) {
                if (std::abs(x.first - x.second) > 1e-9)
                    add(i, i, std::min(x.first, x.second), std::max(x.first, x.second));
            }
        });
    return crossings;
}

} // namespace pw::detail
