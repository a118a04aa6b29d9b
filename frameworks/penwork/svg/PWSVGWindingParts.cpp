#include "frameworks/penwork/svg/PWSVGWindingParts.h"

#include <QHash>
#include <QRectF>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace {

class Sets {
public:
    explicit Sets(int count) : m_parent(count) { std::iota(m_parent.begin(), m_parent.end(), 0); }
    int find(int i)
    {
        while (m_parent[i] != i)
            i = m_parent[i] = m_parent[m_parent[i]];
        return i;
    }
    void unite(int a, int b) { m_parent[find(a)] = find(b); }

private:
    QList<int> m_parent;
};

double distanceToSegment(const QPointF& p, const QPointF& a, const QPointF& b)
{
    const QPointF along = b - a;
    const double squared = QPointF::dotProduct(along, along);
    const double t = squared > 0.0 ? std::clamp(QPointF::dotProduct(p - a, along) / squared, 0.0, 1.0) : 0.0;
    const QPointF gap = a + t * along - p;
    return std::hypot(gap.x(), gap.y());
}

double cross(const QPointF& a, const QPointF& b, const QPointF& c)
{
    return (b.x() - a.x()) * (c.y() - a.y()) - (b.y() - a.y()) * (c.x() - a.x());
}

// Whether segments ab and cd come within `reach` of each other (crossing included).
bool segmentsMeet(const QPointF& a, const QPointF& b, const QPointF& c, const QPointF& d, double reach)
{
    const double d1 = cross(a, b, c), d2 = cross(a, b, d), d3 = cross(c, d, a), d4 = cross(c, d, b);
    if (((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0)))
        return true;
    return distanceToSegment(a, c, d) <= reach || distanceToSegment(b, c, d) <= reach
        || distanceToSegment(c, a, b) <= reach || distanceToSegment(d, a, b) <= reach;
}

QRectF segmentBox(const QPointF& a, const QPointF& b, double grow)
{
    return QRectF(QPointF(std::min(a.x(), b.x()), std::min(a.y(), b.y())),
                  QPointF(std::max(a.x(), b.x()), std::max(a.y(), b.y())))
        .adjusted(-grow, -grow, grow, grow);
}

// Closed-rectangle overlap: boxes of zero width (a vertical line) still meet.
bool boxesMeet(const QRectF& a, const QRectF& b)
{
    return a.left() <= b.right() && b.left() <= a.right() && a.top() <= b.bottom() && b.top() <= a.bottom();
}

// The i-th line of a closed outline, the closing one last.
std::pair<QPointF, QPointF> line(const QPolygonF& outline, int i)
{
    return {outline[i], outline[(i + 1) % outline.size()]};
}

// How many times the closed outline winds round `p`, one way counted positive.
int windingNumber(const QPolygonF& outline, const QPointF& p)
{
    int winding = 0;
    for (int i = 0; i < int(outline.size()); ++i) {
        const auto [a, b] = line(outline, i);
        if (a.y() <= p.y()) {
            if (b.y() > p.y() && cross(a, b, p) > 0)
                ++winding;
        } else if (b.y() <= p.y() && cross(a, b, p) < 0) {
            --winding;
        }
    }
    return winding;
}

} // namespace

std::optional<QList<QList<int>>> PWSVGWindingParts::parts(const QList<QPolygonF>& outlines, const QList<int>& counts,
                                                          double tolerance, qint64& budget)
{
    const int n = int(outlines.size());
    if (counts.size() != n
        || std::any_of(outlines.cbegin(), outlines.cend(), [](const QPolygonF& outline) { return outline.isEmpty(); }))
        return std::nullopt;
    // Lines farther apart than this leave the outlines they stand for apart as well, with room
    // for the point one of them is counted round at.
    const double reach = 4.0 * tolerance;
    QList<QRectF> boxes;
    boxes.reserve(n);
    for (const QPolygonF& outline : outlines)
        boxes.append(outline.boundingRect());

    // Outlines that come within reach of each other, joined into clusters.
    Sets clusters(n);
    auto meet = [&](int i, int j) -> std::optional<bool> {
        const QRectF near = boxes[j].adjusted(-reach, -reach, reach, reach);
        for (int s = 0; s < int(outlines[i].size()); ++s) {
            const auto [a, b] = line(outlines[i], s);
            if (!boxesMeet(segmentBox(a, b, 0.0), near))
                continue;
            const QRectF box = segmentBox(a, b, reach);
            budget -= outlines[j].size();
            if (budget < 0)
                return std::nullopt;
            for (int t = 0; t < int(outlines[j].size()); ++t) {
                const auto [c, d] = line(outlines[j], t);
                if (boxesMeet(box, segmentBox(c, d, 0.0)) && segmentsMeet(a, b, c, d, reach))
                    return true;
            }
        }
        return false;
    };
    QList<int> byLeft(n);
    std::iota(byLeft.begin(), byLeft.end(), 0);
    std::sort(byLeft.begin(), byLeft.end(), [&](int a, int b) { return boxes[a].left() < boxes[b].left(); });
    for (int x = 0; x < n; ++x) {
        const int i = byLeft[x];
        for (int y = x + 1; y < n && boxes[byLeft[y]].left() <= boxes[i].right() + reach; ++y) {
            const int j = byLeft[y];
            if (!boxesMeet(boxes[i].adjusted(-reach, -reach, reach, reach), boxes[j])
                || clusters.find(i) == clusters.find(j))
                continue;
            const std::optional<bool> met = meet(i, j);
            if (!met)
                return std::nullopt;
            if (*met)
                clusters.unite(i, j);
        }
    }

    QHash<int, QList<int>> members;
    for (int i = 0; i < n; ++i)
        members[clusters.find(i)].append(i);
    QList<int> roots = members.keys();
    QHash<int, QRectF> clusterBox;
    for (int root : roots)
        for (int i : members[root])
            clusterBox[root] = clusterBox[root].isNull() ? boxes[i] : clusterBox[root].united(boxes[i]);

    // A cluster that winds round another is the larger one: the larger come first, so that
    // every cluster winding round one is placed before it.
    std::sort(roots.begin(), roots.end(), [&](int a, int b) {
        const QRectF& x = clusterBox[a];
        const QRectF& y = clusterBox[b];
        return x.width() + x.height() > y.width() + y.height();
    });
    // Each cluster, at its place, is given a part of its own unless some parts' outlines wind
    // round it (their winding numbers, added up part by part, not 0 at its outlines): then it
    // joins those, and they join each other. Every cluster is then wound round by no part but
    // its own, and so wherever one part's winding number is not 0 no other part's is.
    Sets parts(n);
    QList<int> placed;
    for (int root : roots) {
        const QPointF at = outlines[members[root].first()].first();
        QHash<int, int> round; // winding number by part
        for (int other : placed) {
            if (--budget < 0)
                return std::nullopt;
            if (!boxesMeet(clusterBox[other], QRectF(at, at)))
                continue;
            for (int i : members[other]) {
                if (!boxesMeet(boxes[i], QRectF(at, at)))
                    continue;
                budget -= outlines[i].size();
                if (budget < 0)
                    return std::nullopt;
                round[parts.find(other)] += counts[i] * windingNumber(outlines[i], at);
            }
        }
        for (auto it = round.cbegin(); it != round.cend(); ++it)
            if (it.value() != 0)
                parts.unite(it.key(), root);
        placed.append(root);
    }

    QHash<int, QList<int>> byPart;
    QList<int> order;
    for (int i = 0; i < n; ++i) {
        const int part = parts.find(clusters.find(i));
        if (!byPart.contains(part))
            order.append(part);
        byPart[part].append(i);
    }
    QList<QList<int>> result;
    for (int part : order)
        result.append(byPart[part]);
    return result;
}
