/*
 * Builds the outline of an area chosen from up to two filled operands. All sub-paths are closed
 * and cut wherever their curves cross. A union-find set merges the cut points into shared
 * vertices, and each piece of curve between two vertices becomes an edge. An edge is kept only
 * when points just left and just right of it get different answers from the selector, judged by
 * winding numbers counted through a CurveGrid. Kept edges are turned so that the area lies on
 * their left, doubles are dropped, and the rest are chained end to start into closed sub-paths.
 */
#include "frameworks/penwork/geometry/BezierPath+Regions.h"

#include "frameworks/penwork/geometry/BezierPath+Intersections.h"
#include "frameworks/penwork/geometry/BezierPath+SpatialIndex.h"

#include <2geom/bezier-curve.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <tuple>
#include <unordered_map>

namespace pw::detail {

namespace {

// Places closer than this (times the drawing's scale) are taken as one.
constexpr double kSnap = 1e-7;

// A cut on one curve: the time on that curve and the vertex the cut lands on.
struct Split {
    double t;
    size_t vertex;
};

// The piece of curve `curve` between times `from` < `to`. `reversed` means it is travelled from
// `to` back to `from`, with `start` and `end` already swapped; `used` marks it as chained, or
// dropped as a double.
struct Edge {
    size_t curve;
    double from;
    double to;
    size_t start; // vertex, after merging
    size_t end;
    bool reversed = false;
    bool used = false;
};

// Union-find over points: each vertex has a parent index, and find follows parents up to the root
// that stands for its merged group.
class VertexSet {
public:
    size_t add(const Geom::Point& point)
    {
        m_points.push_back(point);
        // A new vertex is its own root.
        m_parent.push_back(m_parent.size());
        return m_points.size() - 1;
    }
    size_t find(size_t v)
    {
        while (m_parent[v] != v) {
            // Path halving: each step points a vertex at its grandparent, which shortens later
            // searches.
            m_parent[v] = m_parent[m_parent[v]];
            v = m_parent[v];
        }
        return v;
    }
    void join(size_t a, size_t b)
    {
        a = find(a);
        b = find(b);
        // The lower index becomes the root, so a group is represented by its earliest-added
        // vertex.
        if (a != b)
            m_parent[std::max(a, b)] = std::min(a, b);
    }
    const Geom::Point& point(size_t v) const { return m_points[v]; }
    size_t size() const { return m_points.size(); }

    // Joins vertices that lie within `tolerance` of each other: a sweep along x.
    void joinNear(double tolerance)
    {
        std::vector<size_t> order(m_points.size());
        std::iota(order.begin(), order.end(), size_t(0));
        // Once the points are sorted by x, each point looks ahead only while x stays within
        // tolerance, and then tests y. Joins pass through the union-find, so a chain of points,
        // each close to the next, becomes one vertex even when its ends are farther apart.
        std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return m_points[a].x() < m_points[b].x(); });
        for (size_t i = 0; i < order.size(); ++i) {
            const Geom::Point& p = m_points[order[i]];
            for (size_t j = i + 1; j < order.size() && m_points[order[j]].x() - p.x() <= tolerance; ++j) {
                if (std::abs(m_points[order[j]].y() - p.y()) <= tolerance)
                    join(order[i], order[j]);
            }
        }
    }

private:
    std::vector<Geom::Point> m_points;
    std::vector<size_t> m_parent;
};

} // namespace

Geom::PathVector regionOutline(const std::vector<RegionOperand>& operands, const RegionSelector& select)
{
    // Every operand's sub-paths, closed, and their curves with the operand they belong to.
    std::vector<Geom::Path> closedPaths;
    std::vector<int> pathOperand;
    // Only the first two operands take part, matching the two flags the selector receives.
    for (size_t k = 0; k < operands.size() && k < 2; ++k) {
        for (Geom::Path path : *operands[k].paths) {
            path.close(true);
            // Once closed, a sub-path with no segments, counting its closing segment, contributes
            // nothing.
            if (path.size_default() == 0)
                continue;
            closedPaths.push_back(std::move(path));
            pathOperand.push_back(int(k));
        }
    }
    std::vector<const Geom::Curve*> curves;
    std::vector<int> curveOperand;
    std::vector<size_t> curveStart, curveEnd;
    VertexSet vertices;
    Geom::PathVector everything;
    for (size_t p = 0; p < closedPaths.size(); ++p) {
        const Geom::Path& path = closedPaths[p];
        everything.push_back(path);
        const size_t first = vertices.size();
        const size_t count = path.size_default();
        // Each curve starts at its own vertex and ends at the next curve's start vertex, the last
        // wrapping to the first, so neighbouring curves share a vertex from the outset.
        for (size_t c = 0; c < count; ++c)
            vertices.add(path[c].initialPoint());
        for (size_t c = 0; c < count; ++c) {
            curves.push_back(&path[c]);
            curveOperand.push_back(pathOperand[p]);
            curveStart.push_back(first + c);
            curveEnd.push_back(first + (c + 1) % count);
        }
    }
    if (curves.empty())
        return {};
    const double scale = scaleOf(everything);
    // Example: a drawing 200 units across gives a snap distance of 2e-5.
    const double snap = kSnap * scale;

    // Split every curve where it meets another (or itself).
    std::vector<std::vector<Split>> splits(curves.size());
    for (size_t c = 0; c < curves.size(); ++c) {
        // A curve's two ends are cuts too, so every curve yields at least one candidate edge.
        splits[c].push_back({0.0, curveStart[c]});
        splits[c].push_back({1.0, curveEnd[c]});
    }
    for (const CurveCrossing& crossing : crossingsAmong(curves)) {
        // Each crossing gets one fresh vertex, shared by both curves it cuts.
        const size_t v = vertices.add(crossing.point);
        splits[crossing.first].push_back({crossing.firstTime, v});
        splits[crossing.second].push_back({crossing.secondTime, v});
    }
    // Merges vertices that rounding placed apart, such as a crossing found right at a curve's end.
    vertices.joinNear(snap);
    std::vector<Edge> edges;
    for (size_t c = 0; c < curves.size(); ++c) {
        auto& list = splits[c];
        std::sort(list.begin(), list.end(), [](const Split& a, const Split& b) { return a.t < b.t; });
        // Splits at (nearly) the same time are the same place.
        for (size_t i = 1; i < list.size(); ++i) {
            if (list[i].t - list[i - 1].t < 1e-9)
                vertices.join(list[i].vertex, list[i - 1].vertex);
        }
    }
    for (size_t c = 0; c < curves.size(); ++c) {
        const auto& list = splits[c];
        for (size_t i = 1; i < list.size(); ++i) {
            const size_t a = vertices.find(list[i - 1].vertex);
            const size_t b = vertices.find(list[i].vertex);
            // Pieces with no time span are skipped. So are pieces whose two ends merged and whose
            // middle lies within snap of their start, as such pieces are too small to matter; a
            // loop that returns to its own vertex is kept.
            if (list[i].t - list[i - 1].t < 1e-9)
                continue;
            if (a == b
                && Geom::distance(curves[c]->pointAt(list[i - 1].t),
                                  curves[c]->pointAt(0.5 * (list[i - 1].t + list[i].t)))
                    <= snap)
                continue;
            edges.push_back({c, list[i - 1].t, list[i].t, a, b});
        }
    }

    // Keep the pieces on the border of the selected area, each turned to have it on its left.
    CurveGrid grid(curves);
    // Decides whether `point` is in the selected area. Signed crossings of a ray towards the
    // grid's nearest side give each operand's winding number, and the operand's fill rule turns
    // that into inside or outside. Example: a winding number of 2 is inside under nonzero but
    // outside under even-odd.
    auto insideAt = [&](const Geom::Point& point) {
        const CurveGrid::Ray ray = grid.shortestRay(point);
        int winding[2] = {0, 0};
        for (size_t index : grid.curvesAlongRay(point, ray))
            winding[curveOperand[index]] += grid.crossings(index, point, ray);
        std::array<bool, 2> inside{};
        for (size_t k = 0; k < operands.size() && k < 2; ++k)
            inside[k] = operands[k].rule == FillRule::EvenOdd ? (winding[k] % 2 != 0) : (winding[k] != 0);
        return select(inside);
    };
    std::vector<Edge> kept;
    for (Edge& edge : edges) {
        const Geom::Curve& curve = *curves[edge.curve];
        const double middle = 0.5 * (edge.from + edge.to);
        const Geom::Point point = curve.pointAt(middle);
        const Geom::Point tangent = curve.unitTangentAt(middle);
        // Skips pieces whose curve has no usable direction at their middle.
        if (Geom::L2(tangent) < 0.5)
            continue;
        const double chord = Geom::distance(curve.pointAt(edge.from), curve.pointAt(edge.to));
        // The probe distance stays small next to the drawing and the piece, but is at least four
        // snaps. Example: scale 100 (snap 1e-5) and chord 10 give min(1e-4, 0.5) = 1e-4, which is
        // above 4e-5, so the step is 1e-4.
        const double step = std::max(std::min(1e-6 * scale, 0.05 * chord), 4.0 * snap);
        const Geom::Point normal = leftNormal(tangent) * step;
        const bool left = insideAt(point + normal);
        const bool right = insideAt(point - normal);
        // The same answer on both sides means the piece lies inside or outside the area, not on
        // its border.
        if (left == right)
            continue;
        // With the area on the right, the piece is travelled backwards.
        edge.reversed = !left;
        if (edge.reversed)
            std::swap(edge.start, edge.end);
        kept.push_back(edge);
    }
    // Pieces that lie on top of each other (shared borders) are kept once.
    for (Edge& edge : kept) {
        // Ends are refreshed to their roots because merges made after the edges were built may
        // have changed them.
        edge.start = vertices.find(edge.start);
        edge.end = vertices.find(edge.end);
    }
    std::vector<size_t> byEnds(kept.size());
    std::iota(byEnds.begin(), byEnds.end(), size_t(0));
    // Sorting by (start, end) places pieces with the same ends next to each other.
    std::sort(byEnds.begin(), byEnds.end(), [&](size_t a, size_t b) {
        return std::tie(kept[a].start, kept[a].end) < std::tie(kept[b].start, kept[b].end);
    });
    auto middleOf = [&](const Edge& e) { return curves[e.curve]->pointAt(0.5 * (e.from + e.to)); };
    for (size_t i = 0; i < byEnds.size(); ++i) {
        Edge& edge = kept[byEnds[i]];
        // Looks back over earlier pieces with the same ends. One that is still in play and passes
        // through nearly the same middle makes this piece a double; pieces with the same ends but
        // different middles are both kept.
        for (size_t j = i; j-- > 0;) {
            const Edge& other = kept[byEnds[j]];
            if (other.start != edge.start || other.end != edge.end)
                break;
            if (!other.used && Geom::distance(middleOf(other), middleOf(edge)) <= 16 * snap) {
                edge.used = true; // taken as chained already: left out
                break;
            }
        }
    }

    // Chain the pieces into closed sub-paths.
    std::unordered_map<size_t, std::vector<size_t>> leaving;
    // Lists the pieces leaving each vertex, in kept order.
    for (size_t i = 0; i < kept.size(); ++i)
        leaving[kept[i].start].push_back(i);
    auto pieceOf = [&](const Edge& edge) {
        const Geom::Curve& curve = *curves[edge.curve];
        // A reversed piece is cut from `to` back to `from`. Its end is then set exactly on the
        // vertex point, so consecutive pieces meet where the chain expects.
        CurvePtr piece(edge.reversed ? curve.portion(edge.to, edge.from) : curve.portion(edge.from, edge.to));
        piece->setFinal(vertices.point(edge.end));
        return piece;
    };
    Geom::PathVector result;
    for (size_t first = 0; first < kept.size(); ++first) {
        if (kept[first].used)
            continue;
        Geom::Path path(vertices.point(kept[first].start));
        path.setStitching(true);
        size_t current = first;
        while (true) {
            Edge& edge = kept[current];
            edge.used = true;
            appendJoined(path, pieceOf(edge));
            // The chain is finished once it returns to its first vertex.
            if (edge.end == kept[first].start)
                break;
            const auto& next = leaving[edge.end];
            // At a vertex with several unused pieces leaving it, the first in kept order is taken.
            auto unused = std::find_if(next.begin(), next.end(), [&](size_t i) { return !kept[i].used; });
            if (unused == next.end())
                break; // an open end (rounding); the close below bridges it
            current = *unused;
        }
        path.close(true);
        result.push_back(std::move(path));
    }
    return result;
}

Geom::PathVector withoutOverlaps(const Geom::PathVector& paths, FillRule rule)
{
    // One operand, selecting what it fills: the outline of the path's filled area, with
    // overlapping parts merged into a single border.
    return regionOutline({{&paths, rule}}, [](const std::array<bool, 2>& inside) { return inside[0]; });
}

} // namespace pw::detail
