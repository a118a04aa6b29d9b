#include "frameworks/penwork/svg/PWSVGRepeatedSubpaths.h"

#include "frameworks/penwork/svg/PWSVGWindingParts.h"
#include "platform/graphics/BezierPath.h"

#include <QHash>
#include <QList>
#include <QPainterPath>
#include <QRectF>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <optional>
#include <vector>

namespace {

using Type = pf::BezierPath::ElementType;

// Where each subpath of `path` starts, and its end after the last; empty for an empty path.
QList<int> subpathStarts(const pf::BezierPath& path)
{
    const QList<pf::BezierPath::Element>& elements = path.elements();
    QList<int> starts;
    for (int i = 0; i < int(elements.size()); ++i)
        if (i == 0 || elements[i].type == Type::MoveTo)
            starts.append(i);
    if (!starts.isEmpty())
        starts.append(int(elements.size()));
    return starts;
}

void appendElement(pf::BezierPath& path, const pf::BezierPath::Element& e)
{
    switch (e.type) {
    case Type::MoveTo: path.moveTo(e.points[0]); break;
    case Type::LineTo: path.lineTo(e.points[0]); break;
    case Type::CurveTo: path.curveTo(e.points[2], e.points[0], e.points[1]); break;
    case Type::ClosePath: path.closePath(); break;
    }
}

// One piece of a subpath's closed outline, as the fill sees it: a line or a cubic.
struct Segment {
    QPointF from;
    QPointF control1;
    QPointF control2;
    QPointF to;
    bool curve = false;

    bool operator==(const Segment&) const = default;
    Segment reversed() const { return {to, control2, control1, from, curve}; }
};

bool pointLess(const QPointF& a, const QPointF& b)
{
    return a.x() < b.x() || (a.x() == b.x() && a.y() < b.y());
}

bool segmentLess(const Segment& a, const Segment& b)
{
    if (a.from != b.from)
        return pointLess(a.from, b.from);
    if (a.curve != b.curve)
        return b.curve;
    if (a.control1 != b.control1)
        return pointLess(a.control1, b.control1);
    if (a.control2 != b.control2)
        return pointLess(a.control2, b.control2);
    return pointLess(a.to, b.to);
}

// The closed outline a subpath fills: its pieces, a close drawn where it is implied, and lines
// that go nowhere left out. Null where its first element is not a move.
std::optional<QList<Segment>> outlineOf(const QList<pf::BezierPath::Element>& elements, int begin, int end)
{
    if (elements[begin].type != Type::MoveTo)
        return std::nullopt;
    QList<Segment> outline;
    const QPointF start = elements[begin].points[0];
    QPointF current = start;
    auto lineTo = [&](const QPointF& to) {
        if (to != current)
            outline.append({current, current, to, to, false});
        current = to;
    };
    for (int i = begin + 1; i < end; ++i) {
        const pf::BezierPath::Element& e = elements[i];
        if (e.type == Type::LineTo) {
            lineTo(e.points[0]);
        } else if (e.type == Type::CurveTo) {
            outline.append({current, e.points[0], e.points[1], e.points[2], true});
            current = e.points[2];
        } else if (e.type == Type::ClosePath) {
            lineTo(start);
        }
    }
    lineTo(start);
    return outline;
}

// A subpath's outline may start at any of its pieces; more candidates than this (pieces
// starting at one point) and the subpath is left as it stands rather than compared at length.
constexpr int kMostRotations = 8;

// `outline` turned to start at its least piece, so that copies starting elsewhere compare equal.
std::optional<QList<Segment>> canonicalRotation(const QList<Segment>& outline)
{
    const int n = int(outline.size());
    QList<int> candidates;
    for (int i = 0; i < n; ++i) {
        if (!candidates.isEmpty() && pointLess(outline[candidates[0]].from, outline[i].from))
            continue;
        if (!candidates.isEmpty() && pointLess(outline[i].from, outline[candidates[0]].from))
            candidates.clear();
        candidates.append(i);
        if (candidates.size() > kMostRotations)
            return std::nullopt;
    }
    auto less = [&](int a, int b) {
        for (int k = 0; k < n; ++k) {
            const Segment& x = outline[(a + k) % n];
            const Segment& y = outline[(b + k) % n];
            if (segmentLess(x, y))
                return true;
            if (segmentLess(y, x))
                return false;
        }
        return false;
    };
    const int best = *std::min_element(candidates.cbegin(), candidates.cend(), less);
    QList<Segment> rotated;
    rotated.reserve(n);
    for (int k = 0; k < n; ++k)
        rotated.append(outline[(best + k) % n]);
    return rotated;
}

bool outlineLess(const QList<Segment>& a, const QList<Segment>& b)
{
    return std::lexicographical_compare(a.cbegin(), a.cend(), b.cbegin(), b.cend(), segmentLess);
}

size_t hashOf(const QList<Segment>& outline)
{
    size_t hash = qHash(outline.size());
    for (const Segment& s : outline)
        hash = qHashMulti(hash, s.from.x(), s.from.y(), s.control1.x(), s.control1.y(), s.control2.x(), s.control2.y(),
                          s.to.x(), s.to.y(), s.curve);
    return hash;
}

// The copies of one outline, whichever point they start from and whichever way they run.
struct Group {
    QList<Segment> outline; // in the direction counted as forward
    int first = 0; // its first subpath
    bool firstForward = true; // whether the first runs forward
    int copies = 0;
    int net = 0; // forward copies less reversed ones
    QRectF bounds; // of its points, controls included
    QRectF extent; // of the outline itself
    int keep = 0; // copies the fill keeps, negative for reversed ones
};

QRectF boundsOf(const QList<Segment>& outline)
{
    double left = outline[0].from.x(), right = left, top = outline[0].from.y(), bottom = top;
    for (const Segment& s : outline)
        for (const QPointF& p : {s.from, s.control1, s.control2, s.to}) {
            left = std::min(left, p.x());
            right = std::max(right, p.x());
            top = std::min(top, p.y());
            bottom = std::max(bottom, p.y());
        }
    return QRectF(QPointF(left, top), QPointF(right, bottom));
}

// Outlines this close, as a share of the path's size, count as copies of each other: copies
// written out with other rounding cover what the first covers but for slivers far thinner
// than a pixel, and drawn together their edges would darken as exact copies' do.
constexpr double kHair = 1e-6;

bool near(const QPointF& a, const QPointF& b, double hair)
{
    return std::abs(a.x() - b.x()) <= hair && std::abs(a.y() - b.y()) <= hair;
}

bool nearlyEqual(const Segment& a, const Segment& b, double hair)
{
    return a.curve == b.curve && near(a.from, b.from, hair) && near(a.control1, b.control1, hair)
        && near(a.control2, b.control2, hair) && near(a.to, b.to, hair);
}

// Whether `b` runs along `a` within `hair`, starting at any of its pieces.
bool runsAlong(const QList<Segment>& a, const QList<Segment>& b, double hair)
{
    const int n = int(a.size());
    if (n != int(b.size()))
        return false;
    int tried = 0;
    for (int start = 0; start < n && tried <= kMostRotations; ++start) {
        if (!near(b[start].from, a[0].from, hair))
            continue;
        ++tried;
        bool along = true;
        for (int k = 0; k < n && along; ++k)
            along = nearlyEqual(a[k], b[(start + k) % n], hair);
        if (along)
            return true;
    }
    return false;
}

QList<Segment> reversedOutline(const QList<Segment>& outline)
{
    QList<Segment> reversed;
    reversed.reserve(outline.size());
    for (auto it = outline.crbegin(); it != outline.crend(); ++it)
        reversed.append(it->reversed());
    return reversed;
}

// Beyond this many outlines the nonzero rule counts the whole path as one part rather than
// spend the sorting it takes to tell parts apart.
constexpr int kMostPartedGroups = 4096;

// `groups` parted into sets whose bounds do not reach one another's, split again and again
// along x and y where no box spans a gap. Outside its bounds an outline's winding number is 0,
// so the sets' winding numbers never add up.
QList<QList<int>> standingApart(const QList<Group>& groups, const QList<int>& members)
{
    if (members.size() > kMostPartedGroups)
        return {members};
    QList<QList<int>> done;
    QList<QList<int>> pending{members};
    while (!pending.isEmpty()) {
        QList<int> set = pending.takeLast();
        bool split = false;
        for (int axis = 0; axis < 2 && !split; ++axis) {
            auto low = [&](int g) { return axis == 0 ? groups[g].bounds.left() : groups[g].bounds.top(); };
            auto high = [&](int g) { return axis == 0 ? groups[g].bounds.right() : groups[g].bounds.bottom(); };
            std::sort(set.begin(), set.end(), [&](int a, int b) { return low(a) < low(b); });
            QList<int> part;
            double reach = high(set[0]);
            for (int g : set) {
                if (!part.isEmpty() && low(g) > reach) {
                    pending.append(part);
                    part.clear();
                    split = true;
                }
                reach = part.isEmpty() ? high(g) : std::max(reach, high(g));
                part.append(g);
            }
            if (split)
                pending.append(part);
        }
        if (!split)
            done.append(set);
    }
    return done;
}

// The way a convex outline turns (1 or -1), from its control points; 0 for one that is not
// convex or goes round more than once. Inside a convex outline the winding number is that
// way, 0 outside.
int convexTurn(const QList<Segment>& outline)
{
    QList<QPointF> corners;
    auto add = [&](const QPointF& p) {
        if (corners.isEmpty() || corners.last() != p)
            corners.append(p);
    };
    for (const Segment& s : outline) {
        add(s.from);
        if (s.curve) {
            add(s.control1);
            add(s.control2);
        }
    }
    while (corners.size() > 1 && corners.last() == corners.first())
        corners.removeLast();
    const int n = int(corners.size());
    if (n < 3)
        return 0;
    int turn = 0;
    double turned = 0.0;
    for (int i = 0; i < n; ++i) {
        const QPointF a = corners[(i + 1) % n] - corners[i];
        const QPointF b = corners[(i + 2) % n] - corners[(i + 1) % n];
        const double cross = a.x() * b.y() - a.y() * b.x();
        const double dot = a.x() * b.x() + a.y() * b.y();
        // Points in a line (where curves meet smoothly) turn neither way, within rounding.
        if (std::abs(cross) > 1e-9 * std::hypot(a.x(), a.y()) * std::hypot(b.x(), b.y())) {
            const int sign = cross > 0.0 ? 1 : -1;
            if (turn != 0 && sign != turn)
                return 0;
            turn = sign;
        } else if (dot < 0.0) {
            return 0; // turns back on itself
        }
        turned += std::atan2(cross, dot);
    }
    return std::abs(std::abs(turned) - 2.0 * M_PI) < 1e-6 ? turn : 0;
}

QPainterPath painterPathOf(const QList<Segment>& outline)
{
    QPainterPath path(outline[0].from);
    for (const Segment& s : outline)
        if (s.curve)
            path.cubicTo(s.control1, s.control2, s.to);
        else
            path.lineTo(s.to);
    path.closeSubpath();
    return path;
}

// Whether the part's winding numbers are all of one sign wherever they are not 0, as a sum of
// convex outlines and of rings (a convex hole inside a convex outline, counted as often the
// other way), every one of them winding the same way. Such a path covers the union of what
// each of them covers however many copies each has, so one copy of each is enough.
bool windsOneWay(const QList<Group>& groups, const QList<int>& part)
{
    QHash<int, int> weight; // copies times the way the outline turns
    for (int g : part) {
        const int turn = convexTurn(groups[g].outline);
        if (turn == 0)
            return false;
        weight.insert(g, groups[g].net * turn);
    }
    // The outermost outline tells the way; each outline wound the other way must be the hole of
    // one wound this way, as often, around it.
    QList<int> bySize = part;
    std::sort(bySize.begin(), bySize.end(), [&](int a, int b) {
        return groups[a].bounds.width() * groups[a].bounds.height()
            > groups[b].bounds.width() * groups[b].bounds.height();
    });
    const int way = weight.value(bySize.first()) > 0 ? 1 : -1;
    QSet<int> usedOutlines;
    for (auto hole = bySize.crbegin(); hole != bySize.crend(); ++hole) {
        if (weight.value(*hole) * way > 0)
            continue;
        const Group& h = groups[*hole];
        bool ringed = false;
        for (auto outer = std::next(hole); outer != bySize.crend() && !ringed; ++outer) {
            const Group& o = groups[*outer];
            if (usedOutlines.contains(*outer) || weight.value(*outer) != -weight.value(*hole)
                || !o.bounds.contains(h.bounds))
                continue;
            const QPainterPath inside = painterPathOf(o.outline);
            ringed = true;
            for (const Segment& s : h.outline)
                for (const QPointF& p : {s.from, s.control1, s.control2})
                    ringed = ringed && inside.contains(p);
            if (ringed)
                usedOutlines.insert(*outer);
        }
        if (!ringed)
            return false;
    }
    return true;
}

// An outline flattened to points, each with how far round the outline it lies (0 to 1), for
// telling outlines written with other pieces (a curve split in two, a circle started elsewhere,
// a line written as a curve) that run along each other.
struct Trace {
    QList<QPointF> points;
    QList<double> at;
};

// A curve is cut into at most this many lines; one that needs more to stay within the tolerance
// is not traced.
constexpr int kMostPiecesPerCurve = 256;

// `outline` as lines no farther than `tolerance` from it, or nothing where that takes more
// points than `budget` holds (what is spent is taken from it) or the outline has no length.
std::optional<Trace> traceOf(const QList<Segment>& outline, double tolerance, qint64& budget)
{
    Trace trace;
    trace.points.append(outline[0].from);
    for (const Segment& s : outline) {
        int pieces = 1;
        if (s.curve) {
            // A cubic's lines stray at most an eighth of its second derivative's bound (six
            // times the larger second difference of its points) over the square of their count.
            const QPointF d1 = s.from - 2.0 * s.control1 + s.control2;
            const QPointF d2 = s.control1 - 2.0 * s.control2 + s.to;
            const double bend = std::max(std::hypot(d1.x(), d1.y()), std::hypot(d2.x(), d2.y()));
            const double needed = std::ceil(std::sqrt(0.75 * bend / tolerance));
            if (!(needed <= kMostPiecesPerCurve))
                return std::nullopt;
            pieces = std::max(1, int(needed));
        }
        budget -= pieces;
        if (budget < 0)
            return std::nullopt;
        for (int k = 1; k <= pieces; ++k) {
            const double t = double(k) / pieces, u = 1.0 - t;
            trace.points.append(s.curve ? u * u * u * s.from + 3.0 * u * u * t * s.control1
                                        + 3.0 * u * t * t * s.control2 + t * t * t * s.to
                                        : s.to);
        }
    }
    double length = 0.0;
    trace.at.append(0.0);
    for (int i = 1; i < int(trace.points.size()); ++i) {
        const QPointF step = trace.points[i] - trace.points[i - 1];
        length += std::hypot(step.x(), step.y());
        trace.at.append(length);
    }
    if (!(length > 0.0))
        return std::nullopt;
    for (double& at : trace.at)
        at /= length;
    return trace;
}

Trace reversedTrace(const Trace& trace)
{
    Trace reversed;
    for (auto it = trace.points.crbegin(); it != trace.points.crend(); ++it)
        reversed.points.append(*it);
    for (auto it = trace.at.crbegin(); it != trace.at.crend(); ++it)
        reversed.at.append(1.0 - *it);
    return reversed;
}

// The point `at` (0 to 1) of the way round `trace`.
QPointF pointAt(const Trace& trace, double at)
{
    const int n = int(trace.points.size());
    const int i =
        std::clamp(int(std::upper_bound(trace.at.cbegin(), trace.at.cend(), at) - trace.at.cbegin()), 1, n - 1);
    const double from = trace.at[i - 1], to = trace.at[i];
    const double t = to > from ? std::clamp((at - from) / (to - from), 0.0, 1.0) : 0.0;
    return trace.points[i - 1] + t * (trace.points[i] - trace.points[i - 1]);
}

// Whether closed `b` runs along `a` within `tolerance`: started from the point of `b` nearest
// to `a`'s start, the points that lie as far round each are never farther apart. Between the
// points of either the distance changes linearly, so checking them all bounds it everywhere,
// and one outline can then be moved onto the other without crossing any point farther out:
// the winding numbers of the two agree but within `tolerance` of them.
bool runsAlongTrace(const Trace& a, const Trace& b, double tolerance)
{
    double nearest = std::numeric_limits<double>::infinity();
    double offset = 0.0;
    for (int j = 1; j < int(b.points.size()); ++j) {
        const QPointF along = b.points[j] - b.points[j - 1];
        const double squared = QPointF::dotProduct(along, along);
        const double t = squared > 0.0
            ? std::clamp(QPointF::dotProduct(a.points[0] - b.points[j - 1], along) / squared, 0.0, 1.0)
            : 0.0;
        const QPointF gap = b.points[j - 1] + t * along - a.points[0];
        const double distance = std::hypot(gap.x(), gap.y());
        if (distance < nearest) {
            nearest = distance;
            offset = b.at[j - 1] + t * (b.at[j] - b.at[j - 1]);
        }
    }
    if (!(nearest <= tolerance))
        return false;
    auto wrapped = [](double at) { return at - std::floor(at); };
    auto close = [&](const QPointF& p, const QPointF& q) {
        return std::hypot(p.x() - q.x(), p.y() - q.y()) <= tolerance;
    };
    for (int i = 0; i < int(a.points.size()); ++i)
        if (!close(a.points[i], pointAt(b, wrapped(a.at[i] + offset))))
            return false;
    for (int j = 0; j < int(b.points.size()); ++j)
        if (!close(b.points[j], pointAt(a, wrapped(b.at[j] - offset))))
            return false;
    return true;
}

// The subpaths of a path, those that draw one outline gathered into groups.
struct Copies {
    QList<Group> groups; // joined groups are left empty (no copies)
    QList<int> groupOf; // per subpath, -1 for one left as it stands
    bool changes = false; // whether any subpath is a copy or winds nowhere
};

// Gathers the copies of each subpath's outline: alike whatever point they start from and
// whichever way they run, and a hair (a millionth of the path's size) or `within` apart, written
// with the same pieces or not. With `closedOnly`, subpaths not closed are left as they stand.
Copies copiesOf(const pf::BezierPath& path, const QList<int>& starts, double within, bool closedOnly)
{
    const QList<pf::BezierPath::Element>& elements = path.elements();
    const int count = int(starts.size()) - 1;
    Copies copies;
    QList<Group>& groups = copies.groups;
    copies.groupOf = QList<int>(count, -1);
    QMultiHash<size_t, int> byHash;
    for (int s = 0; s < count; ++s) {
        if (closedOnly
            && std::find_if(elements.begin() + starts[s], elements.begin() + starts[s + 1],
                            [](const pf::BezierPath::Element& e) { return e.type == Type::ClosePath; })
                != elements.begin() + starts[s + 1] - 1)
            continue;
        const std::optional<QList<Segment>> outline = outlineOf(elements, starts[s], starts[s + 1]);
        if (!outline || outline->isEmpty())
            continue;
        std::optional<QList<Segment>> forward = canonicalRotation(*outline);
        std::optional<QList<Segment>> backward = canonicalRotation(reversedOutline(*outline));
        if (!forward || !backward)
            continue;
        // An outline that runs back over itself winds nowhere.
        const int direction = outlineLess(*forward, *backward) ? 1 : outlineLess(*backward, *forward) ? -1 : 0;
        QList<Segment>& key = direction >= 0 ? *forward : *backward;
        const size_t hash = hashOf(key);
        int found = -1;
        for (auto it = byHash.constFind(hash); it != byHash.cend() && it.key() == hash; ++it)
            if (groups[it.value()].outline == key) {
                found = it.value();
                break;
            }
        if (found < 0) {
            found = int(groups.size());
            byHash.insert(hash, found);
            Group group;
            group.bounds = boundsOf(key);
            group.outline = std::move(key);
            group.first = s;
            group.firstForward = direction >= 0;
            groups.append(std::move(group));
        }
        Group& group = groups[found];
        ++group.copies;
        group.net += direction;
        copies.groupOf[s] = found;
        copies.changes = copies.changes || group.copies > 1 || direction == 0;
    }

    // Outlines that run along each other join the group of the first, forward or reversed.
    // Only outlines whose extents lie within the tolerance of each other side are compared,
    // and the pieces and points compared and traced are bounded by the path's size.
    QList<int> joined(groups.size());
    std::iota(joined.begin(), joined.end(), 0);
    const QRectF extent = path.controlPointBounds();
    const double hair = std::max(kHair * std::max(extent.width(), extent.height()), within);
    if (hair > 0.0 && groups.size() > 1 && groups.size() <= kMostPartedGroups) {
        for (Group& group : groups)
            group.extent = painterPathOf(group.outline).boundingRect();
        const double reach = hair * (1.0 + 1e-9);
        QList<int> order = joined;
        std::sort(order.begin(), order.end(),
                  [&](int a, int b) { return groups[a].extent.left() < groups[b].extent.left(); });
        qint64 budget = 64 * qint64(elements.size()) + 65536;
        QList<std::optional<Trace>> traces(groups.size());
        QList<bool> traced(groups.size(), false);
        auto traceFor = [&](int g) -> const std::optional<Trace>& {
            if (!traced[g]) {
                traced[g] = true;
                traces[g] = traceOf(groups[g].outline, hair / 4.0, budget);
            }
            return traces[g];
        };
        for (int i = 0; i < int(order.size()); ++i) {
            Group& first = groups[order[i]];
            if (joined[order[i]] != order[i])
                continue;
            QList<Segment> firstReversed;
            std::optional<Trace> firstTraceReversed;
            for (int j = i + 1; j < int(order.size()) && budget > 0; ++j) {
                Group& other = groups[order[j]];
                if (other.extent.left() - first.extent.left() > reach)
                    break;
                if (joined[order[j]] != order[j] || std::abs(other.extent.right() - first.extent.right()) > reach
                    || std::abs(other.extent.top() - first.extent.top()) > reach
                    || std::abs(other.extent.bottom() - first.extent.bottom()) > reach)
                    continue;
                int direction = 0;
                if (other.outline.size() == first.outline.size()) {
                    budget -= 2 * first.outline.size();
                    if (runsAlong(first.outline, other.outline, hair)) {
                        direction = 1;
                    } else {
                        if (firstReversed.isEmpty())
                            firstReversed = reversedOutline(first.outline);
                        if (runsAlong(firstReversed, other.outline, hair))
                            direction = -1;
                    }
                }
                if (direction == 0) {
                    const std::optional<Trace>& a = traceFor(order[i]);
                    const std::optional<Trace>& b = traceFor(order[j]);
                    if (!a || !b)
                        continue;
                    budget -= a->points.size() + b->points.size();
                    if (runsAlongTrace(*a, *b, hair)) {
                        direction = 1;
                    } else {
                        if (!firstTraceReversed)
                            firstTraceReversed = reversedTrace(*a);
                        budget -= a->points.size() + b->points.size();
                        if (runsAlongTrace(*firstTraceReversed, *b, hair))
                            direction = -1;
                    }
                }
                if (direction == 0)
                    continue;
                first.copies += other.copies;
                first.net += direction * other.net;
                // The copy written first stands for them all.
                if (other.first < first.first) {
                    first.first = other.first;
                    first.firstForward = other.firstForward == (direction > 0);
                }
                joined[order[j]] = order[i];
                copies.changes = true;
            }
        }
    }

    for (int& g : copies.groupOf)
        if (g >= 0)
            g = joined[g];
    for (int g = 0; g < int(groups.size()); ++g)
        if (joined[g] != g)
            groups[g].copies = groups[g].net = 0;
    return copies;
}

// Whether copiesOf may find anything in `path`. Outlines that repeat or run along one another
// have the same bounds to within the tolerance, and an outline that runs back over itself
// encloses no area: a path of lines alone whose subpaths each enclose some area, with bounds
// apart from every other's, is left as it stands without its outlines compared piece by piece
// (a map's countries, thousands of points and scores of islands each).
bool mayHoldCopies(const pf::BezierPath& path, const QList<int>& starts, double within)
{
    const QList<pf::BezierPath::Element>& elements = path.elements();
    const QRectF extent = path.controlPointBounds();
    const double hair = std::max(kHair * std::max(extent.width(), extent.height()), within);
    const double magnitude = std::max(
        {std::abs(extent.left()), std::abs(extent.right()), std::abs(extent.top()), std::abs(extent.bottom())});
    // Room for rounding, and for points that compare equal within QPointF's tolerance.
    const double slack = hair * 1.001 + 1e-9 * magnitude;
    struct Box {
        double left, top, right, bottom;
    };
    std::vector<Box> boxes;
    boxes.reserve(starts.size());
    for (int s = 0; s + 1 < int(starts.size()); ++s) {
        if (elements[starts[s]].type != Type::MoveTo)
            continue; // no outline
        const QPointF start = elements[starts[s]].points[0];
        Box box{start.x(), start.y(), start.x(), start.y()};
        // Twice the area enclosed, measured from the start to keep the products small.
        double area = 0.0;
        QPointF previous(0.0, 0.0);
        int points = 1;
        for (int i = starts[s] + 1; i < starts[s + 1]; ++i) {
            const pf::BezierPath::Element& e = elements[i];
            if (e.type == Type::CurveTo)
                return true;
            if (e.type != Type::LineTo)
                continue;
            const QPointF p = e.points[0] - start;
            area += previous.x() * p.y() - previous.y() * p.x();
            previous = p;
            box = {std::min(box.left, e.points[0].x()), std::min(box.top, e.points[0].y()),
                   std::max(box.right, e.points[0].x()), std::max(box.bottom, e.points[0].y())};
            ++points;
        }
        const double size = std::max(box.right - box.left, box.bottom - box.top);
        if (!(std::abs(area) > 1e-9 * points * size * (size + magnitude)))
            return true; // may run back over itself
        boxes.push_back(box);
    }
    std::sort(boxes.begin(), boxes.end(), [](const Box& a, const Box& b) { return a.left < b.left; });
    for (size_t i = 0; i < boxes.size(); ++i)
        for (size_t j = i + 1; j < boxes.size() && boxes[j].left - boxes[i].left <= slack; ++j)
            if (std::abs(boxes[j].right - boxes[i].right) <= slack && std::abs(boxes[j].top - boxes[i].top) <= slack
                && std::abs(boxes[j].bottom - boxes[i].bottom) <= slack)
                return true;
    return false;
}

int commonDivisor(const QList<Group>& groups, const QList<int>& part)
{
    int divisor = 0;
    for (int g : part)
        divisor = std::gcd(divisor, std::abs(groups[g].net));
    return divisor;
}

// Outlines are told apart for the nonzero rule on lines this far (as a share of the path's
// size) from them at most.
constexpr double kPartingTolerance = 1.0 / 4096;

// `part` (outlines whose bounds meet) split further where its outlines' fills never meet: a
// frame round a drawing written several times, or a dot written some other number of times
// in one of its holes, would otherwise leave every copy of the drawing in place. Split only
// where that keeps fewer copies; left whole where the outlines cannot be traced within
// `budget` (what is spent is taken from it).
QList<QList<int>> windingParts(const QList<Group>& groups, const QList<int>& part, double tolerance, qint64& budget)
{
    if (part.size() < 2 || windsOneWay(groups, part))
        return {part};
    const int divisor = commonDivisor(groups, part);
    if (std::all_of(part.cbegin(), part.cend(), [&](int g) { return std::abs(groups[g].net) == divisor; }))
        return {part};
    QList<QPolygonF> outlines;
    QList<int> counts;
    for (int g : part) {
        const std::optional<Trace> trace = traceOf(groups[g].outline, tolerance, budget);
        if (!trace)
            return {part};
        outlines.append(QPolygonF(trace->points));
        counts.append(groups[g].net);
    }
    const std::optional<QList<QList<int>>> found = PWSVGWindingParts::parts(outlines, counts, tolerance, budget);
    if (!found)
        return {part};
    QList<QList<int>> split;
    for (const QList<int>& indexes : *found) {
        QList<int> members;
        for (int i : indexes)
            members.append(part[i]);
        split.append(members);
    }
    return split;
}

} // namespace

pf::Ref<pf::BezierPath> PWSVGRepeatedSubpaths::forStroke(const pf::BezierPath& path, bool dashed, double within)
{
    const QList<pf::BezierPath::Element>& elements = path.elements();
    const QList<int> starts = subpathStarts(path);
    const int count = int(starts.size()) - 1;
    if (count < 2)
        return nullptr;
    auto same = [&](int a, int b) {
        return starts[a + 1] - starts[a] == starts[b + 1] - starts[b]
            && std::equal(elements.begin() + starts[a], elements.begin() + starts[a + 1], elements.begin() + starts[b]);
    };
    QMultiHash<size_t, int> byHash;
    QList<bool> repeat(count, false);
    bool repeats = false;
    for (int s = 0; s < count; ++s) {
        size_t hash = 0;
        for (int i = starts[s]; i < starts[s + 1]; ++i) {
            hash = qHashMulti(hash, int(elements[i].type));
            for (int p = 0; p < elements[i].pointCount(); ++p)
                hash = qHashMulti(hash, elements[i].points[p].x(), elements[i].points[p].y());
        }
        for (auto it = byHash.constFind(hash); it != byHash.cend() && it.key() == hash; ++it)
            if (same(it.value(), s)) {
                repeat[s] = repeats = true;
                break;
            }
        if (!repeat[s])
            byHash.insert(hash, s);
    }
    // Undashed, a closed subpath strokes alike whatever point it starts from and whichever way
    // it runs: each outline's first copy is stroked.
    if (!dashed && mayHoldCopies(path, starts, within)) {
        const Copies copies = copiesOf(path, starts, within, true);
        for (int s = 0; s < count; ++s) {
            const int g = copies.groupOf[s];
            if (g >= 0 && copies.groups[g].first != s)
                repeat[s] = repeats = true;
        }
    }
    if (!repeats)
        return nullptr;
    auto once = pf::BezierPath::path();
    once->setWindingRule(path.windingRule());
    for (int s = 0; s < count; ++s)
        if (!repeat[s])
            for (int i = starts[s]; i < starts[s + 1]; ++i)
                appendElement(*once, elements[i]);
    return once;
}

pf::Ref<pf::BezierPath> PWSVGRepeatedSubpaths::forFill(const pf::BezierPath& path, bool evenOdd, double within)
{
    const QList<pf::BezierPath::Element>& elements = path.elements();
    const QList<int> starts = subpathStarts(path);
    const int count = int(starts.size()) - 1;
    if (count < 2)
        return nullptr;

    if (!mayHoldCopies(path, starts, within))
        return nullptr;
    Copies copies = copiesOf(path, starts, within, false);
    if (!copies.changes)
        return nullptr;
    QList<Group>& groups = copies.groups;
    const QList<int>& groupOf = copies.groupOf;

    if (evenOdd) {
        for (Group& group : groups)
            group.keep = group.copies % 2;
    } else {
        QList<int> winding;
        for (int g = 0; g < int(groups.size()); ++g)
            if (groups[g].net != 0)
                winding.append(g);
        if (!winding.isEmpty()) {
            qint64 budget = 64 * qint64(elements.size()) + 65536;
            const QRectF extent = path.controlPointBounds();
            const double tolerance = kPartingTolerance * std::max(extent.width(), extent.height());
            for (const QList<int>& apart : standingApart(groups, winding))
                for (const QList<int>& part : windingParts(groups, apart, tolerance, budget)) {
                    const bool oneSign = windsOneWay(groups, part);
                    const int divisor = commonDivisor(groups, part);
                    for (int g : part)
                        groups[g].keep = oneSign ? (groups[g].net > 0 ? 1 : -1) : groups[g].net / divisor;
                }
        }
    }

    auto filled = pf::BezierPath::path();
    filled->setWindingRule(path.windingRule());
    for (int s = 0; s < count; ++s) {
        const int g = groupOf[s];
        if (g < 0) {
            for (int i = starts[s]; i < starts[s + 1]; ++i)
                appendElement(*filled, elements[i]);
            continue;
        }
        const Group& group = groups[g];
        if (group.first != s || group.keep == 0)
            continue;
        // The first copy as written where it runs the way kept, else the same copy reversed.
        const bool forward = evenOdd ? group.firstForward : group.keep > 0;
        for (int copy = 0; copy < std::abs(group.keep); ++copy) {
            if (forward == group.firstForward) {
                for (int i = starts[s]; i < starts[s + 1]; ++i)
                    appendElement(*filled, elements[i]);
                continue;
            }
            const QList<Segment> outline = reversedOutline(*outlineOf(elements, starts[s], starts[s + 1]));
            filled->moveTo(outline[0].from);
            for (const Segment& piece : outline)
                if (piece.curve)
                    filled->curveTo(piece.to, piece.control1, piece.control2);
                else
                    filled->lineTo(piece.to);
            filled->closePath();
        }
    }
    return filled->elements() == elements ? nullptr : filled;
}
