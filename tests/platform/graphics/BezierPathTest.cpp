// Paths: construction, geometry, flattening, reversal, archiving and painting.
#include <gtest/gtest.h>

#include "platform/foundation/Exception.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"
#include "platform/graphics/BezierPath.h"
#include "platform/graphics/BezierPathGeom.h"

#include <2geom/bezier-curve.h>
#include <2geom/circle.h>
#include <2geom/path.h>

#include <QDataStream>
#include <QImage>
#include <QPainter>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <vector>

namespace {

using pf::BezierPath;
using pf::Ref;
using Type = BezierPath::ElementType;

// 4/3·tan(π/8), about 0.5523: how far a quarter circle's cubic control points lie from its ends,
// as a fraction of the radius. Every expected curve point below is built from it.
const double kKappa = 4.0 / 3.0 * std::tan(M_PI / 8.0);
// A quiet NaN, fed in wherever input must be rejected or ignored.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// One expected element: its type and the points it must carry, in stored order.
struct Expected {
    Type type;
    std::vector<QPointF> points;
};

double distance(const QPointF& a, const QPointF& b)
{
    return std::hypot(a.x() - b.x(), a.y() - b.y());
}

// Checks the element count first, then each element's type and point count, then each point within
// `tolerance`. An ASSERT failing here ends only this helper, not the calling test.
void expectElements(const BezierPath& path, const std::vector<Expected>& expected, double tolerance = 1e-9)
{
    ASSERT_EQ(path.elementCount(), int(expected.size())) << qPrintable(path.description());
    for (int i = 0; i < path.elementCount(); ++i) {
        SCOPED_TRACE(i);
        const BezierPath::Element& e = path.elementAt(i);
        ASSERT_EQ(e.type, expected[i].type);
        ASSERT_EQ(e.pointCount(), int(expected[i].points.size()));
        for (int p = 0; p < e.pointCount(); ++p)
            EXPECT_LE(distance(e.points[p], expected[i].points[p]), tolerance)
                << "point " << p << ": " << e.points[p].x() << ", " << e.points[p].y();
    }
}

// The cubic Bernstein form: t = 0 gives p0, t = 1 gives p3, and c1 and c2 pull the curve between
// them.
QPointF cubicPoint(const QPointF& p0, const QPointF& c1, const QPointF& c2, const QPointF& p3, double t)
{
    const double s = 1 - t;
    return s * s * s * p0 + 3 * s * s * t * c1 + 3 * s * t * t * c2 + t * t * t * p3;
}

// Samples every curve of a path, with the point each curve starts from.
void forEachCurveSample(const BezierPath& path, int samples, const std::function<void(const QPointF&)>& visit)
{
    // The start is (0, 0). Each element's last point becomes the start of the next curve; a
    // ClosePath carries no points and leaves it unchanged.
    QPointF current;
    for (const BezierPath::Element& e : path.elements()) {
        if (e.type == Type::CurveTo) {
            // samples + 1 points, both ends included, at t = i / samples.
            for (int i = 0; i <= samples; ++i)
                visit(cubicPoint(current, e.points[0], e.points[1], e.points[2], double(i) / samples));
        }
        if (e.pointCount() > 0)
            current = e.points[e.pointCount() - 1];
    }
}

// Smallest distance from `point` to any LineTo segment of a flattened path. Each segment is
// measured with its projection parameter clamped to [0, 1], so points beyond an end are measured
// to that end; a segment of no length counts as its start point.
double distanceToPolyline(const QPointF& point, const BezierPath& polyline)
{
    double best = std::numeric_limits<double>::infinity();
    QPointF current;
    for (const BezierPath::Element& e : polyline.elements()) {
        if (e.type == Type::LineTo) {
            const QPointF chord = e.points[0] - current;
            const double length = QPointF::dotProduct(chord, chord);
            const double t =
                length > 0 ? std::clamp(QPointF::dotProduct(point - current, chord) / length, 0.0, 1.0) : 0.0;
            best = std::min(best, distance(point, current + t * chord));
        }
        if (e.pointCount() > 0)
            current = e.points[0];
    }
    return best;
}

// Number of elements of the given type.
int countOf(const BezierPath& path, Type type)
{
    return int(std::count_if(path.elements().begin(), path.elements().end(),
                             [type](const BezierPath::Element& e) { return e.type == type; }));
}

// --- Construction -------------------------------------------------------------------------------

TEST(BezierPathConstruction, ShapesHaveTheirElements)
{
    const double k = kKappa;
    // Each case: a name, a factory that builds the path, and the elements it must have.
    const struct {
        const char* name;
        std::function<Ref<BezierPath>()> make;
        std::vector<Expected> elements;
    } cases[] = {
        {"rect",
         [] { return BezierPath::pathWithRect(QRectF(10, 20, 30, 40)); },
         {{Type::MoveTo, {{10, 20}}},
          {Type::LineTo, {{40, 20}}},
          {Type::LineTo, {{40, 60}}},
          {Type::LineTo, {{10, 60}}},
          {Type::ClosePath, {}}}},
        {"rect of negative size",
         [] { return BezierPath::pathWithRect(QRectF(40, 60, -30, -40)); },
         {{Type::MoveTo, {{10, 20}}},
          {Type::LineTo, {{40, 20}}},
          {Type::LineTo, {{40, 60}}},
          {Type::LineTo, {{10, 60}}},
          {Type::ClosePath, {}}}},
        {"oval",
         [] { return BezierPath::pathWithOval(QRectF(0, 0, 20, 10)); },
         {{Type::MoveTo, {{20, 5}}},
          {Type::CurveTo, {{20, 5 + 5 * k}, {10 + 10 * k, 10}, {10, 10}}},
          {Type::CurveTo, {{10 - 10 * k, 10}, {0, 5 + 5 * k}, {0, 5}}},
          {Type::CurveTo, {{0, 5 - 5 * k}, {10 - 10 * k, 0}, {10, 0}}},
          {Type::CurveTo, {{10 + 10 * k, 0}, {20, 5 - 5 * k}, {20, 5}}},
          {Type::ClosePath, {}}}},
        // Top right sharp, bottom left clamped from 30 to 25.
        {"rounded rect per corner",
         [] { return BezierPath::pathWithRoundedRect(QRectF(0, 0, 100, 50), 10, 0, 30, 5); },
         {{Type::MoveTo, {{10, 0}}},
          {Type::LineTo, {{100, 0}}},
          {Type::LineTo, {{100, 45}}},
          {Type::CurveTo, {{100, 45 + 5 * k}, {95 + 5 * k, 50}, {95, 50}}},
          {Type::LineTo, {{25, 50}}},
          {Type::CurveTo, {{25 - 25 * k, 50}, {0, 25 + 25 * k}, {0, 25}}},
          {Type::LineTo, {{0, 10}}},
          {Type::CurveTo, {{0, 10 - 10 * k}, {10 - 10 * k, 0}, {10, 0}}},
          {Type::ClosePath, {}}}},
        {"rounded rect with x and y radii",
         [] { return BezierPath::pathWithRoundedRect(QRectF(0, 0, 40, 20), 10, 5); },
         {{Type::MoveTo, {{10, 0}}},
          {Type::LineTo, {{30, 0}}},
          {Type::CurveTo, {{30 + 10 * k, 0}, {40, 5 - 5 * k}, {40, 5}}},
          {Type::LineTo, {{40, 15}}},
          {Type::CurveTo, {{40, 15 + 5 * k}, {30 + 10 * k, 20}, {30, 20}}},
          {Type::LineTo, {{10, 20}}},
          {Type::CurveTo, {{10 - 10 * k, 20}, {0, 15 + 5 * k}, {0, 15}}},
          {Type::LineTo, {{0, 5}}},
          {Type::CurveTo, {{0, 5 - 5 * k}, {10 - 10 * k, 0}, {10, 0}}},
          {Type::ClosePath, {}}}},
        {"rounded rect of radius zero is a rect",
         [] { return BezierPath::pathWithRoundedRect(QRectF(0, 0, 40, 20), 0, 0, 0, 0); },
         {{Type::MoveTo, {{0, 0}}},
          {Type::LineTo, {{40, 0}}},
          {Type::LineTo, {{40, 20}}},
          {Type::LineTo, {{0, 20}}},
          {Type::ClosePath, {}}}},
        {"open polygon",
         [] {
             // Left open: a move and two lines, with no ClosePath.
             return BezierPath::pathWithPolygon({{0, 0}, {10, 0}, {5, 5}}, false);
         },
         {{Type::MoveTo, {{0, 0}}}, {Type::LineTo, {{10, 0}}}, {Type::LineTo, {{5, 5}}}}},
        {"closed polygon",
         [] {
             // Closed: the same three elements plus a ClosePath, with no extra line back to (0,
             // 0).
             return BezierPath::pathWithPolygon({{0, 0}, {10, 0}, {5, 5}}, true);
         },
         {{Type::MoveTo, {{0, 0}}}, {Type::LineTo, {{10, 0}}}, {Type::LineTo, {{5, 5}}}, {Type::ClosePath, {}}}},
        {"empty polygon", [] { return BezierPath::pathWithPolygon({}, true); }, {}},
        {"square",
         [] { return BezierPath::pathWithRegularPolygon(QPointF(0, 0), 10, 4); },
         {{Type::MoveTo, {{0, -10}}},
          {Type::LineTo, {{10, 0}}},
          {Type::LineTo, {{0, 10}}},
          {Type::LineTo, {{-10, 0}}},
          {Type::ClosePath, {}}}},
        {"star",
         [] { return BezierPath::pathWithStar(QPointF(0, 0), 10, 5, 2, 0); },
         {{Type::MoveTo, {{10, 0}}},
          {Type::LineTo, {{0, 5}}},
          {Type::LineTo, {{-10, 0}}},
          {Type::LineTo, {{0, -5}}},
          {Type::ClosePath, {}}}},
    };
    // Each case's element list encodes several rules. A rect of negative size gives the same
    // elements as (10, 20, 30, 40), starting at its top left. An oval starts at its right middle
    // (20, 5) and reaches the bottom (10, 10) first. In the rounded rect the bottom-left radius of
    // 30 becomes 25, half the height of 50. The regular square starts straight up at (0, -10). The
    // star alternates radii 10 and 5 at quarter turns from angle 0.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        expectElements(*c.make(), c.elements);
    }
}

TEST(BezierPathConstruction, PolygonCornerCountsOutOfRangeRaise)
{
    // Two corners is below the smallest polygon, so both this and kMaxPolygonCorners + 1 throw.
    EXPECT_THROW(BezierPath::pathWithRegularPolygon(QPointF(), 10, 2), pf::InvalidArgumentException);
    EXPECT_THROW(BezierPath::pathWithRegularPolygon(QPointF(), 10, BezierPath::kMaxPolygonCorners + 1),
                 pf::InvalidArgumentException);
    // A star of one point, or of INT_MAX points, throws as well.
    EXPECT_THROW(BezierPath::pathWithStar(QPointF(), 10, 5, 1), pf::InvalidArgumentException);
    EXPECT_THROW(BezierPath::pathWithStar(QPointF(), 10, 5, std::numeric_limits<int>::max()),
                 pf::InvalidArgumentException);
    // Seven corners give a move, six lines and a ClosePath: the close stands in for the seventh
    // side.
    EXPECT_EQ(BezierPath::pathWithRegularPolygon(QPointF(), 10, 7)->elementCount(), 8);
}

TEST(BezierPathConstruction, SegmentsWithoutCurrentPointStartSubpaths)
{
    BezierPath path;
    // A line with no current point starts a subpath at its own end, so both the move and the line
    // go to (3, 4).
    path.lineTo(QPointF(3, 4));
    expectElements(path, {{Type::MoveTo, {{3, 4}}}, {Type::LineTo, {{3, 4}}}});

    BezierPath curve;
    // curveTo takes the end first, then the two controls. With no current point the move goes to
    // the first control point (1, 2), not the end (10, 0).
    curve.curveTo(QPointF(10, 0), QPointF(1, 2), QPointF(5, 5));
    EXPECT_EQ(curve.elementAt(0).type, Type::MoveTo);
    EXPECT_EQ(curve.elementAt(0).points[0], QPointF(1, 2));

    // After a close, a line starts again from the closed sub-path's start.
    BezierPath closed;
    closed.moveTo(QPointF(1, 1));
    closed.lineTo(QPointF(5, 1));
    closed.closePath();
    // A second close right after the first adds no element, as the expected list below shows.
    closed.closePath(); // nothing more to close
    // Closing returns the current point to the subpath's start.
    EXPECT_EQ(closed.currentPoint(), QPointF(1, 1));
    // The next line inserts a move to (1, 1) before itself, so it begins a second subpath.
    closed.lineTo(QPointF(1, 9));
    expectElements(closed,
                   {{Type::MoveTo, {{1, 1}}},
                    {Type::LineTo, {{5, 1}}},
                    {Type::ClosePath, {}},
                    {Type::MoveTo, {{1, 1}}},
                    {Type::LineTo, {{1, 9}}}});
    EXPECT_EQ(closed.subpathCount(), 2);

    BezierPath empty;
    empty.closePath();
    EXPECT_TRUE(empty.isEmpty());
    // An empty path reports (0, 0) as its current point.
    EXPECT_EQ(empty.currentPoint(), QPointF(0, 0));
}

TEST(BezierPathConstruction, RelativeOperationsCountFromTheCurrentPoint)
{
    BezierPath path;
    // A relative move in an empty path counts from (0, 0).
    path.relativeMoveTo(QPointF(2, 3)); // from (0, 0)
    path.relativeLineTo(QPointF(10, 0));
    // All three points of a relative curve are offsets from the same current point (12, 3). The
    // first control (5, 0) becomes (17, 3), the second (5, 10) becomes (17, 13), and the end (0,
    // 10) becomes (12, 13).
    path.relativeCurveTo(QPointF(0, 10), QPointF(5, 0), QPointF(5, 10));
    expectElements(
        path, {{Type::MoveTo, {{2, 3}}}, {Type::LineTo, {{12, 3}}}, {Type::CurveTo, {{17, 3}, {17, 13}, {12, 13}}}});
    // firstPoint is the point of the path's first move.
    EXPECT_EQ(path.firstPoint(), QPointF(2, 3));
}

TEST(BezierPathConstruction, ElementAccessChecksTheIndex)
{
    auto path = BezierPath::pathWithRect(QRectF(0, 0, 10, 10));
    // A LineTo holds one point, so only (20, 0) of the three given points is stored.
    path->setAssociatedPoints(1, {QPointF(20, 0), QPointF(99, 99), QPointF(99, 99)});
    EXPECT_EQ(path->elementAt(1).points[0], QPointF(20, 0));
    // Points beyond the element's own count are not taken.
    EXPECT_EQ(path->elementAt(1).points[1], QPointF());
    EXPECT_EQ(path->elementAt(1).type, Type::LineTo);
    // A rect has five elements, at indexes 0 to 4; -1 and 5 lie just outside, and both reading and
    // writing there throw.
    for (int index : {-1, 5}) {
        EXPECT_THROW(path->elementAt(index), pf::Exception);
        EXPECT_THROW(path->setAssociatedPoints(index, {}), pf::Exception);
    }
}

// --- Arcs ---------------------------------------------------------------------------------------

TEST(BezierPathArc, DirectionAndSweep)
{
    const QPointF centre(50, 50);
    const double r = 10;
    const struct {
        const char* name;
        double start, end;
        bool clockwise;
        // The end point of each CurveTo after the initial move, in order.
        std::vector<QPointF> curveEnds;
    } cases[] = {
        {"quarter anticlockwise", 0, 90, false, {{50, 60}}},
        {"quarter clockwise goes the long way", 0, 90, true, {{50, 40}, {40, 50}, {50, 60}}},
        {"end below start anticlockwise", 90, 0, false, {{40, 50}, {50, 40}, {60, 50}}},
        {"full circle", 0, 360, false, {{50, 60}, {40, 50}, {50, 40}, {60, 50}}},
        {"full circle clockwise over two turns", 0, 720, true, {{50, 40}, {40, 50}, {50, 60}, {60, 50}}},
        {"over a turn keeps the remainder", 0, 450, false, {{50, 60}}},
        {"300 degrees in four parts",
         30,
         -30,
         false,
         {{50 + r * std::cos(M_PI / 180 * 105), 50 + r * std::sin(M_PI / 180 * 105)},
          {50 + r * std::cos(M_PI / 180 * 180), 50 + r * std::sin(M_PI / 180 * 180)},
          {50 + r * std::cos(M_PI / 180 * 255), 50 + r * std::sin(M_PI / 180 * 255)},
          {50 + r * std::cos(M_PI / 180 * 330), 50 + r * std::sin(M_PI / 180 * 330)}}},
        {"no sweep", 45, 45, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BezierPath path;
        // Angles grow towards +y, so with y pointing down, "anticlockwise" from 0 to 90 runs from
        // (60, 50) to (50, 60). The cases show sweeps split into equal parts of at most 90
        // degrees. For example, 30 to -30 anticlockwise sweeps 300 degrees as four parts of 75,
        // ending at 105, 180, 255 and 330. A turn of 720 clockwise still draws just one circle.
        path.appendArc(centre, r, c.start, c.end, c.clockwise);
        // One move plus one curve per part; the "no sweep" case leaves only the move.
        ASSERT_EQ(path.elementCount(), int(c.curveEnds.size()) + 1);
        EXPECT_EQ(path.elementAt(0).type, Type::MoveTo);
        const double start = qDegreesToRadians(c.start);
        // The move goes to the point of the circle at the start angle.
        EXPECT_LE(distance(path.elementAt(0).points[0], centre + r * QPointF(std::cos(start), std::sin(start))), 1e-9);
        for (size_t i = 0; i < c.curveEnds.size(); ++i) {
            ASSERT_EQ(path.elementAt(int(i) + 1).type, Type::CurveTo);
            EXPECT_LE(distance(path.elementAt(int(i) + 1).points[2], c.curveEnds[i]), 1e-9) << i;
        }
        // The cubic quarters stay within a few ten-thousandths of the radius of the circle.
        forEachCurveSample(path, 32, [&](const QPointF& p) { EXPECT_NEAR(distance(p, centre), r, 3e-4 * r); });
    }
}

TEST(BezierPathArc, ControlPointsFollowTheTangent)
{
    BezierPath path;
    path.appendArc(QPointF(0, 0), 10, 0, 90);
    // From (10, 0) to (0, 10). The first control lies 10·kappa along the tangent at the start
    // (+y). The second lies 10·kappa back along the tangent at the end (+x).
    expectElements(path, {{Type::MoveTo, {{10, 0}}}, {Type::CurveTo, {{10, 10 * kKappa}, {10 * kKappa, 10}, {0, 10}}}});

    BezierPath clockwise;
    // Clockwise from 0 to -90 gives the same controls mirrored into negative y.
    clockwise.appendArc(QPointF(0, 0), 10, 0, -90, true);
    expectElements(clockwise,
                   {{Type::MoveTo, {{10, 0}}}, {Type::CurveTo, {{10, -10 * kKappa}, {10 * kKappa, -10}, {0, -10}}}});
}

TEST(BezierPathArc, JoinsTheCurrentPointWithALine)
{
    BezierPath path;
    path.moveTo(QPointF(0, 0));
    // With a current point already set, a line joins it to the arc's start (10, 0) instead of a
    // new move.
    path.appendArc(QPointF(0, 0), 10, 0, 90);
    expectElements(path,
                   {{Type::MoveTo, {{0, 0}}},
                    {Type::LineTo, {{10, 0}}},
                    {Type::CurveTo, {{10, 10 * kKappa}, {10 * kKappa, 10}, {0, 10}}}});
}

TEST(BezierPathArc, TangentArcFromPoint)
{
    BezierPath path;
    path.moveTo(QPointF(0, 0));
    // The radius-5 circle touches the line (0, 0)→(10, 0) at (5, 0) and the line (10, 0)→(10, 10)
    // at (10, 5). The result is a line to (5, 0), then a quarter curve to (10, 5).
    path.appendArcFromPoint(QPointF(10, 0), QPointF(10, 10), 5);
    expectElements(path,
                   {{Type::MoveTo, {{0, 0}}},
                    {Type::LineTo, {{5, 0}}},
                    {Type::CurveTo, {{5 + 5 * kKappa, 0}, {10, 5 - 5 * kKappa}, {10, 5}}}});

    // Turning the other way bends the arc the other way.
    BezierPath other;
    other.moveTo(QPointF(0, 0));
    // Turning towards negative y puts the circle's centre at (5, -5), so the curve ends at (10,
    // -5).
    other.appendArcFromPoint(QPointF(10, 0), QPointF(10, -10), 5);
    expectElements(other,
                   {{Type::MoveTo, {{0, 0}}},
                    {Type::LineTo, {{5, 0}}},
                    {Type::CurveTo, {{5 + 5 * kKappa, 0}, {10, -5 + 5 * kKappa}, {10, -5}}}});

    // Collinear points, onwards or back, give a line to the first point.
    for (const QPointF& point2 : {QPointF(20, 0), QPointF(-5, 0)}) {
        BezierPath line;
        line.moveTo(QPointF(0, 0));
        line.appendArcFromPoint(QPointF(10, 0), point2, 5);
        expectElements(line, {{Type::MoveTo, {{0, 0}}}, {Type::LineTo, {{10, 0}}}});
    }
}

// --- Bounds and hit tests -------------------------------------------------------------------------

TEST(BezierPathGeometry, ExactBoundsFollowTheCurve)
{
    BezierPath bulge;
    bulge.moveTo(QPointF(0, 0));
    bulge.curveTo(QPointF(10, 0), QPointF(-4, 10), QPointF(10, 10));
    // Control-point bounds take every stored point as it is: x from the control at -4 to 10, y
    // from 0 to 10.
    EXPECT_EQ(bulge.controlPointBounds(), QRectF(-4, 0, 14, 10));
    // y = 30 t (1 - t) peaks at 7.5; x = -12 t + 54 t^2 - 32 t^3 dips to -0.72 at t = 1/8.
    const QRectF exact = bulge.bounds();
    EXPECT_NEAR(exact.bottom(), 7.5, 1e-9);
    EXPECT_NEAR(exact.top(), 0, 1e-9);
    EXPECT_NEAR(exact.right(), 10, 1e-9);
    double minX = 0;
    // 10001 samples find the dip to within 1e-6 of the exact left edge.
    forEachCurveSample(bulge, 10000, [&](const QPointF& p) { minX = std::min(minX, p.x()); });
    EXPECT_LT(exact.left(), -0.5);
    EXPECT_NEAR(exact.left(), minX, 1e-6);

    // A curve after a line, its start and first control point within what came before, its
    // second control point outside: x = 10 + 15 t + 75 t^2 - 90 t^3 peaks at 13.521.
    BezierPath afterLine;
    afterLine.moveTo(QPointF(0, 0));
    afterLine.lineTo(QPointF(10, 10));
    afterLine.curveTo(QPointF(10, 0), QPointF(5, 5), QPointF(20, 5));
    // The curve runs from (10, 10) to the end (10, 0) with controls (5, 5) and (20, 5). Its
    // greatest x, near t = 0.738, lies inside the curve, beyond every end point and short of the
    // outer control.
    EXPECT_NEAR(afterLine.bounds().right(), 13.521019, 1e-5);
    // The top of 0 comes from the first move (0, 0) and the curve's end (10, 0).
    EXPECT_EQ(afterLine.bounds().top(), 0);

    // An oval's extremes are its curve ends, so its exact bounds match its rect to within 1e-9.
    const QRectF oval = BezierPath::pathWithOval(QRectF(1, 2, 20, 10))->bounds();
    EXPECT_NEAR(oval.left(), 1, 1e-9);
    EXPECT_NEAR(oval.top(), 2, 1e-9);
    EXPECT_NEAR(oval.width(), 20, 1e-9);
    EXPECT_NEAR(oval.height(), 10, 1e-9);
}

TEST(BezierPathGeometry, BoundsOfEmptyAndPointPaths)
{
    // An empty path has a null rect for both kinds of bounds.
    EXPECT_TRUE(BezierPath().bounds().isNull());
    EXPECT_TRUE(BezierPath().controlPointBounds().isNull());

    BezierPath point;
    point.moveTo(QPointF(3, 4));
    // A lone move gives a box of no size at its point.
    for (const QRectF& box : {point.bounds(), point.controlPointBounds()}) {
        EXPECT_EQ(box.topLeft(), QPointF(3, 4));
        EXPECT_EQ(box.size(), QSizeF(0, 0));
    }

    // A move on its own still counts, even though a rectangle of no size does not unite.
    point.moveTo(QPointF(-1, 10));
    point.lineTo(QPointF(5, 10));
    // The box runs from the second move's -1 to the line's 5 in x, and from the first move's 4 to
    // 10 in y.
    EXPECT_EQ(point.bounds(), QRectF(QPointF(-1, 4), QPointF(5, 10)));
}

TEST(BezierPathGeometry, ContainmentByWindingRule)
{
    // Two circles running the same way: the inner one counts twice under non-zero.
    BezierPath ring;
    ring.appendOval(QRectF(0, 0, 100, 100));
    ring.appendOval(QRectF(25, 25, 50, 50));
    const struct {
        QPointF point;
        bool nonZero, evenOdd;
    } cases[] = {
        {{50, 50}, true, false},
        {{10, 50}, true, true},
        {{-5, 50}, false, false},
        {{99, 99}, false, false},
    };
    // At (50, 50) both circles wind the same way, so non-zero counts 2 (inside) and even-odd
    // counts 2 crossings (outside). (10, 50) lies only in the outer circle. (99, 99) lies inside
    // the outer circle's box but about 69.3 from its centre, beyond the radius 50.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.point.x() << ", " << c.point.y());
        ring.setWindingRule(BezierPath::WindingRule::NonZero);
        // The rule is switched back and forth on the same path for each point.
        EXPECT_EQ(ring.containsPoint(c.point), c.nonZero);
        ring.setWindingRule(BezierPath::WindingRule::EvenOdd);
        EXPECT_EQ(ring.containsPoint(c.point), c.evenOdd);
    }

    // An open sub-path encloses its area as if closed.
    auto open = BezierPath::pathWithPolygon({{0, 0}, {10, 0}, {0, 10}}, false);
    // The triangle's open side is closed from (0, 10) back to (0, 0). (2, 2) lies inside the
    // hypotenuse x + y = 10; (8, 8) lies beyond it.
    EXPECT_TRUE(open->containsPoint(QPointF(2, 2)));
    EXPECT_FALSE(open->containsPoint(QPointF(8, 8)));
}

TEST(BezierPathGeometry, StrokeHitTestUsesCapJoinAndMiter)
{
    BezierPath line;
    line.moveTo(QPointF(0, 0));
    line.lineTo(QPointF(100, 0));
    // Width 10 covers 5 on each side: (50, 4) is inside and (50, 6) is outside.
    EXPECT_TRUE(line.strokeContainsPoint(QPointF(50, 4), 10));
    EXPECT_FALSE(line.strokeContainsPoint(QPointF(50, 6), 10));
    // A width of zero or NaN makes the stroke hit nothing, even on the line.
    EXPECT_FALSE(line.strokeContainsPoint(QPointF(50, 0), 0));
    EXPECT_FALSE(line.strokeContainsPoint(QPointF(50, 0), kNaN));

    const struct {
        BezierPath::LineCap cap;
        bool beyondEnd, nearCorner;
    } caps[] = {
        {BezierPath::LineCap::Butt, false, false},
        {BezierPath::LineCap::Square, true, true},
        {BezierPath::LineCap::Round, true, false},
    };
    for (const auto& c : caps) {
        SCOPED_TRACE(int(c.cap));
        line.setLineCapStyle(c.cap);
        // (-3, 0) lies beyond the start. A butt cap stops at the start; square and round caps
        // reach 5 past it.
        EXPECT_EQ(line.strokeContainsPoint(QPointF(-3, 0), 10), c.beyondEnd);
        // (-4, 4) lies within the square cap's corner but about 5.66 from the end, outside the
        // round cap's radius of 5.
        EXPECT_EQ(line.strokeContainsPoint(QPointF(-4, 4), 10), c.nearCorner);
    }

    // A 60 degree corner: its miter is twice the width long, reaching (8.66, -5).
    BezierPath corner;
    corner.moveTo(QPointF(-100, 0));
    corner.lineTo(QPointF(0, 0));
    // The second segment runs at 120 degrees, making a 60-degree corner at (0, 0). The miter tip
    // lies 5 / sin 30° = 10 from the corner, along -30 degrees.
    corner.lineTo(QPointF(-50, 50 * std::sqrt(3.0)));
    // Close to the miter tip (8.66, -5) and beyond the bevel, so only a drawn miter covers it.
    const QPointF nearTip(7.5, -4.2);
    const struct {
        BezierPath::LineJoin join;
        double miterLimit;
        bool hit;
    } joins[] = {
        {BezierPath::LineJoin::Miter, 10, true},   {BezierPath::LineJoin::Miter, 2.1, true},
        {BezierPath::LineJoin::Miter, 1.9, false}, {BezierPath::LineJoin::Bevel, 10, false},
        {BezierPath::LineJoin::Round, 10, false},
    };
    // The miter length over the width is 1 / sin 30° = 2. A limit of 2.1 keeps the miter; 1.9
    // falls back to a bevel and misses the point, as do the bevel and round joins.
    for (const auto& j : joins) {
        SCOPED_TRACE(testing::Message() << int(j.join) << " limit " << j.miterLimit);
        corner.setLineJoinStyle(j.join);
        corner.setMiterLimit(j.miterLimit);
        EXPECT_EQ(corner.strokeContainsPoint(nearTip, 10), j.hit);
    }
    corner.setLineJoinStyle(BezierPath::LineJoin::Round);
    // (4, -2) is about 4.47 from the corner, inside the round join's radius of 5.
    EXPECT_TRUE(corner.strokeContainsPoint(QPointF(4.0, -2.0), 10)); // within 5 of the corner, beyond the bevel
}

// --- Flattening ---------------------------------------------------------------------------------

TEST(BezierPathFlattening, StaysWithinTheFlatness)
{
    BezierPath path;
    path.moveTo(QPointF(0, 0));
    path.curveTo(QPointF(100, 0), QPointF(0, 100), QPointF(100, 100));
    path.curveTo(QPointF(300, 40), QPointF(300, -200), QPointF(150, 300)); // a loop
    path.closePath();
    // On its chord's line, but running beyond both its ends.
    path.moveTo(QPointF(0, 500));
    // The end is (10, 500); the controls (40, 500) and (-20, 500) lie on the chord's line beyond
    // either end.
    path.curveTo(QPointF(10, 500), QPointF(40, 500), QPointF(-20, 500));

    int previousCount = 0;
    for (double flatness : {5.0, 1.0, 0.6, 0.1, 0.01}) {
        SCOPED_TRACE(flatness);
        const auto flat = path.flattened(flatness);
        // Whatever the flatness, the result has no curves, starts with a move, and keeps both
        // subpaths and the one close.
        EXPECT_EQ(countOf(*flat, Type::CurveTo), 0);
        EXPECT_EQ(flat->elementAt(0).type, Type::MoveTo);
        EXPECT_EQ(flat->subpathCount(), 2);
        EXPECT_EQ(countOf(*flat, Type::ClosePath), 1);
        double worst = 0;
        // Each curve is sampled 2001 times against the polyline, and the worst distance must stay
        // within the flatness, with a relative slack of 1e-9 for rounding.
        forEachCurveSample(path, 2000,
                           [&](const QPointF& p) { worst = std::max(worst, distanceToPolyline(p, *flat)); });
        EXPECT_LE(worst, flatness * (1 + 1e-9));
        // Each finer flatness must give strictly more elements than the one before.
        EXPECT_GT(flat->elementCount(), previousCount);
        previousCount = flat->elementCount();
    }
}

TEST(BezierPathFlattening, UnusableFlatnessFallsBackToTheDefault)
{
    auto path = BezierPath::pathWithOval(QRectF(0, 0, 200, 100));
    path->setLineWidth(3);
    const auto reference = path->flattened(BezierPath::defaultFlatness());
    // Zero, negative and NaN flatness all give exactly the default's result.
    for (double flatness : {0.0, -1.0, kNaN})
        EXPECT_TRUE(path->flattened(flatness)->isEqual(reference.get())) << flatness;
    // The flattened path keeps the source's settings, such as its line width.
    EXPECT_EQ(reference->lineWidth(), 3);
    EXPECT_GT(path->flattened(0.01)->elementCount(), reference->elementCount());
    EXPECT_EQ(BezierPath::defaultFlatness(), 0.6);

    // The path's own flatness is used without an argument.
    path->setFlatness(0.01);
    EXPECT_TRUE(path->flattened()->isEqual(path->flattened(0.01).get()));
    // An unusable flatness resets the path to the default rather than keeping the earlier 0.01.
    path->setFlatness(-2);
    EXPECT_EQ(path->flatness(), BezierPath::defaultFlatness());
}

TEST(BezierPathFlattening, DegenerateCurvesTerminate)
{
    const double huge = 1e300;
    const struct {
        const char* name;
        QPointF start, control1, control2, end;
    } cases[] = {
        {"a point", {5, 5}, {5, 5}, {5, 5}, {5, 5}},
        {"controls on the chord", {0, 0}, {3, 0}, {7, 0}, {10, 0}},
        {"NaN controls", {0, 0}, {kNaN, kNaN}, {1, kNaN}, {10, 0}},
        {"infinite controls", {0, 0}, {INFINITY, 0}, {0, -INFINITY}, {10, 0}},
        {"huge coordinates", {-huge, -huge}, {huge, -huge}, {-huge, huge}, {huge, huge}},
        {"far controls", {0, 0}, {1e12, 1e12}, {-1e12, 1e12}, {1, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BezierPath path;
        path.moveTo(c.start);
        path.curveTo(c.end, c.control1, c.control2);
        // A flatness of 1e-9 forces subdivision as deep as it will go.
        const auto flat = path.flattened(1e-9);
        EXPECT_GE(flat->elementCount(), 2);
        // At most a move and 65536 lines (1 + 2^16). Subdivision stays bounded even for NaN,
        // infinite, huge or far-off control points.
        EXPECT_LE(flat->elementCount(), 1 + (1 << 16));
        EXPECT_EQ(countOf(*flat, Type::CurveTo), 0);
    }
}

// --- Reversal -----------------------------------------------------------------------------------

TEST(BezierPathReversal, SubpathsReverseInPlace)
{
    BezierPath path;
    // A closed triangle, then an open line and curve.
    path.moveTo(QPointF(0, 0));
    path.lineTo(QPointF(10, 0));
    path.lineTo(QPointF(0, 10));
    path.closePath();
    path.moveTo(QPointF(20, 0));
    path.lineTo(QPointF(30, 0));
    // End (40, 10), controls (32, 0) and (40, 8).
    path.curveTo(QPointF(40, 10), QPointF(32, 0), QPointF(40, 8));
    path.setLineWidth(4);

    // Each subpath is reversed in its own place and the subpaths keep their order. The open one
    // now starts from its old end (40, 10). Its curve has the controls swapped and ends at the old
    // start (30, 0), followed by the line back to (20, 0).
    const auto reversed = path.reversed();
    expectElements(*reversed,
                   {{Type::MoveTo, {{0, 0}}},
                    {Type::LineTo, {{0, 10}}},
                    {Type::LineTo, {{10, 0}}},
                    {Type::ClosePath, {}},
                    {Type::MoveTo, {{40, 10}}},
                    {Type::CurveTo, {{40, 8}, {32, 0}, {30, 0}}},
                    {Type::LineTo, {{20, 0}}}});
    // Settings such as line width carry over to the reversed path.
    EXPECT_EQ(reversed->lineWidth(), 4);
    // Reversing twice gives back a path equal to the original.
    EXPECT_TRUE(reversed->reversed()->isEqual(&path));
}

TEST(BezierPathReversal, ClosedCurvesKeepTheirStart)
{
    const auto oval = BezierPath::pathWithOval(QRectF(0, 0, 20, 10));
    const auto reversed = oval->reversed();
    const double k = kKappa;
    // A closed subpath keeps its starting point (20, 5), but now runs through the top (10, 0)
    // first.
    expectElements(*reversed,
                   {{Type::MoveTo, {{20, 5}}},
                    {Type::CurveTo, {{20, 5 - 5 * k}, {10 + 10 * k, 0}, {10, 0}}},
                    {Type::CurveTo, {{10 - 10 * k, 0}, {0, 5 - 5 * k}, {0, 5}}},
                    {Type::CurveTo, {{0, 5 + 5 * k}, {10 - 10 * k, 10}, {10, 10}}},
                    {Type::CurveTo, {{10 + 10 * k, 10}, {20, 5 + 5 * k}, {20, 5}}},
                    {Type::ClosePath, {}}});
    EXPECT_TRUE(reversed->reversed()->isEqual(oval.get()));

    // A closed sub-path whose closing line has no length reverses without a stray line.
    BezierPath square;
    square.moveTo(QPointF(0, 0));
    square.lineTo(QPointF(10, 0));
    square.lineTo(QPointF(10, 10));
    square.lineTo(QPointF(0, 0));
    square.closePath();
    // The closing line of no length is dropped. The reversed square starts at (0, 0) and goes to
    // (10, 10), then (10, 0), then closes, with no extra line.
    expectElements(
        *square.reversed(),
        {{Type::MoveTo, {{0, 0}}}, {Type::LineTo, {{10, 10}}}, {Type::LineTo, {{10, 0}}}, {Type::ClosePath, {}}});
}

TEST(BezierPathReversal, ReversedInnerCircleCutsAHole)
{
    BezierPath ring;
    ring.appendOval(QRectF(0, 0, 100, 100));
    // The reversed inner circle winds against the outer one, so under non-zero the centre's
    // winding count is 0.
    ring.appendPath(*BezierPath::pathWithOval(QRectF(25, 25, 50, 50))->reversed());
    EXPECT_FALSE(ring.containsPoint(QPointF(50, 50)));
    EXPECT_TRUE(ring.containsPoint(QPointF(10, 50)));
}

// --- Appending and transforming -------------------------------------------------------------------

TEST(BezierPathAppend, WithAndWithoutTheFirstMove)
{
    // An open polygon of three elements, starting with a move to (50, 50).
    const auto other = BezierPath::pathWithPolygon({{50, 50}, {20, 0}, {20, 10}}, false);

    BezierPath whole;
    whole.moveTo(QPointF(0, 0));
    whole.lineTo(QPointF(10, 0));
    whole.appendPath(*other);
    // The appended path's move starts a second subpath: 2 + 3 elements.
    EXPECT_EQ(whole.subpathCount(), 2);
    EXPECT_EQ(whole.elementCount(), 5);

    BezierPath continued;
    continued.moveTo(QPointF(0, 0));
    continued.lineTo(QPointF(10, 0));
    // Without its move, the appended path's lines continue from (10, 0), and the point (50, 50) is
    // lost.
    continued.appendPathRemovingInitialMoveTo(*other);
    expectElements(
        continued,
        {{Type::MoveTo, {{0, 0}}}, {Type::LineTo, {{10, 0}}}, {Type::LineTo, {{20, 0}}}, {Type::LineTo, {{20, 10}}}});

    // An empty path has nothing to continue, so it keeps the move.
    BezierPath empty;
    empty.appendPathRemovingInitialMoveTo(*other);
    // In an empty path there is nothing to continue, so the move is kept and the result equals
    // `other`.
    EXPECT_TRUE(empty.isEqual(other.get()));

    // Appending a path to itself.
    auto rect = BezierPath::pathWithRect(QRectF(0, 0, 1, 1));
    // The five elements the rect had before the call are appended, giving ten, not a repeating
    // growth.
    rect->appendPath(*rect);
    EXPECT_EQ(rect->elementCount(), 10);
    EXPECT_EQ(rect->subpathCount(), 2);
}

TEST(BezierPathAppend, TransformMapsEveryPoint)
{
    BezierPath path;
    path.moveTo(QPointF(1, 1));
    path.curveTo(QPointF(4, 1), QPointF(2, 3), QPointF(3, 3));
    path.closePath();
    // Settings other than the defaults, each of which the mapped path keeps.
    path.setLineWidth(2.5);
    path.setLineCapStyle(BezierPath::LineCap::Round);
    path.setLineJoinStyle(BezierPath::LineJoin::Bevel);
    path.setMiterLimit(3.0);
    path.setFlatness(0.3);
    path.setWindingRule(BezierPath::WindingRule::EvenOdd);
    path.setLineDash({4, 2}, 1);
    // Qt applies the scale first and then the translation. For example (1, 1) becomes (2, 3) +
    // (10, 20) = (12, 23).
    const QTransform t = QTransform::fromTranslate(10, 20).scale(2, 3);
    const auto moved = path.transformed(t);
    // The curve was given as end (4, 1) with controls (2, 3) and (3, 3). It is stored as controls
    // then end, mapped to (14, 29), (16, 29) and (18, 23).
    expectElements(
        *moved, {{Type::MoveTo, {{12, 23}}}, {Type::CurveTo, {{14, 29}, {16, 29}, {18, 23}}}, {Type::ClosePath, {}}});
    // transformed leaves its source untouched.
    EXPECT_EQ(path.elementAt(0).points[0], QPointF(1, 1));
    path.transform(t);
    // transform changes the path in place and gives the same elements and settings as the mapped
    // copy.
    EXPECT_TRUE(path.isEqual(moved.get()));
}

// Mapping a path gives, bit for bit, what QTransform gives each of its points, for every kind of
// transform: a drawing's pixels and stored coordinates must not move by a rounding step. The
// transform's kind is set by which of its entries are not the identity's, so each case leaves
// some entries out; the values are awkward so that a term taken in another order rounds
// otherwise, and -0.0 shows a term added that should not be.
TEST(BezierPathAppend, TransformedPointsAreQTransformsBitForBit)
{
    BezierPath path;
    path.moveTo(QPointF(0.1, -0.0));
    path.lineTo(QPointF(-3.7e5, 1.0 / 3.0));
    path.curveTo(QPointF(7.123456789, -2.2e-7), QPointF(-0.0, 5.5), QPointF(1e9, -1e-9));
    path.closePath();
    const struct {
        const char* kind;
        QTransform transform;
        QTransform::TransformationType expected;
    } cases[] = {
        {"identity", QTransform(), QTransform::TxNone},
        {"translation", QTransform::fromTranslate(0.3, -0.7), QTransform::TxTranslate},
        {"scale", QTransform(1.1, 0, 0, -0.9, 0.3, 0.0), QTransform::TxScale},
        {"rotation", QTransform().rotate(33.3).translate(0.1, 0.2), QTransform::TxRotate},
        {"shear", QTransform(1.0, 0.37, 0.0, 1.0, 0.0, -0.0), QTransform::TxShear},
        {"projection", QTransform(1.1, 0.2, 1e-4, 0.3, 0.9, 2e-5, 0.5, -0.5, 1.01), QTransform::TxProject},
    };
    for (const auto& c : cases) {
        // The type is checked first, so each case really covers the kind of transform it names.
        ASSERT_EQ(c.transform.type(), c.expected) << c.kind;
        const auto mapped = path.transformed(c.transform);
        ASSERT_EQ(mapped->elementCount(), path.elementCount()) << c.kind;
        for (int i = 0; i < path.elementCount(); ++i) {
            const auto& from = path.elementAt(i);
            const auto& to = mapped->elementAt(i);
            EXPECT_EQ(to.type, from.type) << c.kind;
            for (int p = 0; p < from.pointCount(); ++p) {
                const QPointF want = c.transform.map(from.points[size_t(p)]);
                // Comparing bytes tells -0.0 from 0.0 and catches any last-bit rounding
                // difference, which operator== on QPointF would hide.
                EXPECT_EQ(std::memcmp(&to.points[size_t(p)], &want, sizeof want), 0)
                    << c.kind << " element " << i << " point " << p << ": " << to.points[size_t(p)].x() << ", "
                    << to.points[size_t(p)].y() << " against " << want.x() << ", " << want.y();
            }
        }
    }
}

// --- Copying, equality and key-value coding -------------------------------------------------------

TEST(BezierPathObject, CopyIsFullAndIndependent)
{
    auto path = BezierPath::pathWithOval(QRectF(0, 0, 10, 10));
    path->setLineWidth(2.5);
    path->setLineCapStyle(BezierPath::LineCap::Round);
    path->setLineDash({4, 2}, 1);
    path->setWindingRule(BezierPath::WindingRule::EvenOdd);
    // copy returns a general object, cast back to a path here.
    auto copy = std::dynamic_pointer_cast<BezierPath>(path->copy());
    ASSERT_TRUE(copy);
    EXPECT_TRUE(copy->isEqual(path.get()));
    EXPECT_EQ(copy->hash(), path->hash());
    copy->lineTo(QPointF(1, 1));
    // The original keeps its six elements (a move, four curves, a close) after the copy gains a
    // line.
    EXPECT_EQ(path->elementCount(), 6);
    EXPECT_FALSE(copy->isEqual(path.get()));

    // Each change alters one thing, down to the dash phase alone or a single point, and each must
    // break equality.
    const std::function<void(BezierPath&)> changes[] = {
        [](BezierPath& p) { p.setLineWidth(3); },
        [](BezierPath& p) { p.setLineJoinStyle(BezierPath::LineJoin::Bevel); },
        [](BezierPath& p) { p.setMiterLimit(4); },
        [](BezierPath& p) { p.setFlatness(0.1); },
        [](BezierPath& p) {
            p.setLineDash({4, 3}, 1);
        },
        [](BezierPath& p) {
            p.setLineDash({4, 2}, 0);
        },
        [](BezierPath& p) { p.setWindingRule(BezierPath::WindingRule::NonZero); },
        [](BezierPath& p) { p.setAssociatedPoints(0, {QPointF(11, 5)}); },
    };
    for (size_t i = 0; i < std::size(changes); ++i) {
        // The copy constructor gives an equal path that can then be changed on its own.
        BezierPath changed(*path);
        EXPECT_TRUE(changed.isEqual(path.get()));
        changes[i](changed);
        EXPECT_FALSE(changed.isEqual(path.get())) << i;
    }

    const QString text = path->description();
    EXPECT_TRUE(text.contains(QStringLiteral("pf::BezierPath")));
    EXPECT_TRUE(text.contains(QStringLiteral("6 elements")));
    // The first element is listed in the order "x y moveto".
    EXPECT_TRUE(text.contains(QStringLiteral("10 5 moveto")));
    EXPECT_EQ(text.count(QStringLiteral("curveto")), 4);
}

TEST(BezierPathObject, DefaultsApplyToNewPathsOnly)
{
    BezierPath before;
    EXPECT_EQ(before.lineWidth(), 1.0);
    EXPECT_EQ(before.miterLimit(), 10.0);
    EXPECT_EQ(before.flatness(), 0.6);

    BezierPath::setDefaultLineWidth(3);
    BezierPath::setDefaultMiterLimit(4);
    BezierPath::setDefaultFlatness(0.2);
    BezierPath::setDefaultLineWidth(kNaN); // ignored
    BezierPath::setDefaultFlatness(0);
    // A NaN width, a zero flatness and a negative miter limit are ignored, so the earlier 3, 0.2
    // and 4 stand.
    BezierPath::setDefaultMiterLimit(-1);
    BezierPath after;
    EXPECT_EQ(after.lineWidth(), 3.0);
    EXPECT_EQ(after.miterLimit(), 4.0);
    EXPECT_EQ(after.flatness(), 0.2);
    // A path made before the change keeps its width of 1.
    EXPECT_EQ(before.lineWidth(), 1.0);
    // The defaults are shared by every path in the process, so they are put back for the tests
    // that follow.
    BezierPath::setDefaultLineWidth(1);
    BezierPath::setDefaultMiterLimit(10);
    BezierPath::setDefaultFlatness(0.6);
}

TEST(BezierPathObject, KeyValueCodingOfTheSettings)
{
    auto path = BezierPath::path();
    path->setValueForKey(2.5, QStringLiteral("lineWidth"));
    path->setValueForKey(3.0, QStringLiteral("miterLimit"));
    path->setValueForKey(0.25, QStringLiteral("flatness"));
    // Integers map onto the enums: cap 1 is Round, join 2 is Bevel, winding 1 is EvenOdd.
    path->setValueForKey(1, QStringLiteral("lineCapStyle"));
    path->setValueForKey(2, QStringLiteral("lineJoinStyle"));
    path->setValueForKey(1, QStringLiteral("windingRule"));
    EXPECT_EQ(path->lineWidth(), 2.5);
    EXPECT_EQ(path->miterLimit(), 3.0);
    EXPECT_EQ(path->flatness(), 0.25);
    EXPECT_EQ(path->lineCapStyle(), BezierPath::LineCap::Round);
    EXPECT_EQ(path->lineJoinStyle(), BezierPath::LineJoin::Bevel);
    EXPECT_EQ(path->windingRule(), BezierPath::WindingRule::EvenOdd);
    EXPECT_EQ(path->valueForKey(QStringLiteral("lineJoinStyle")).toInt(), 2);
    EXPECT_EQ(path->valueForKey(QStringLiteral("lineWidth")).toDouble(), 2.5);

    // A cap of 3, a winding of -1 and a string where a number is wanted all throw.
    EXPECT_THROW(path->setValueForKey(3, QStringLiteral("lineCapStyle")), pf::InvalidArgumentException);
    EXPECT_THROW(path->setValueForKey(-1, QStringLiteral("windingRule")), pf::InvalidArgumentException);
    EXPECT_THROW(path->setValueForKey(QStringLiteral("round"), QStringLiteral("lineJoinStyle")),
                 pf::InvalidArgumentException);
    // A set that throws leaves the earlier value, Round, in place.
    EXPECT_EQ(path->lineCapStyle(), BezierPath::LineCap::Round);
    EXPECT_TRUE(pf::Coding::isArchivable(BezierPath::staticClass()));
    // The class is found by its registered name.
    EXPECT_EQ(pf::Class::named(QStringLiteral("pf::BezierPath")), &BezierPath::staticClass());
}

// --- Archiving ----------------------------------------------------------------------------------

Ref<BezierPath> roundTrip(const Ref<BezierPath>& path, pf::PropertyListFormat format, pf::Error* error)
{
    // Archives the path and decodes it as a path. Either step can fill `error`, and null is
    // returned when decoding fails.
    const QByteArray data = pf::KeyedArchiver::archivedData(path, format, error);
    return pf::KeyedUnarchiver::unarchiveObjectOfClass<BezierPath>(data, error);
}

TEST(BezierPathArchiving, RoundTripKeepsElementsAndSettings)
{
    // The values are picked to test exact storage: odd fractions, extremes near 1e-300 and 1e300,
    // a width of zero, a zero in the dash pattern and a fractional phase.
    auto path = BezierPath::pathWithRoundedRect(QRectF(0.1, 0.2, 30.3, 20.7), 3, 0, 5, 7);
    path->moveTo(QPointF(-1e-300, 1e300));
    path->lineTo(QPointF(1.0 / 3.0, 2.0 / 3.0));
    path->setLineWidth(0);
    path->setLineCapStyle(BezierPath::LineCap::Square);
    path->setLineJoinStyle(BezierPath::LineJoin::Round);
    path->setMiterLimit(2.5);
    path->setFlatness(0.05);
    path->setWindingRule(BezierPath::WindingRule::EvenOdd);
    path->setLineDash({5, 0, 1.5}, 2.25);
    for (auto format : {pf::PropertyListFormat::Binary, pf::PropertyListFormat::XML}) {
        pf::Error error;
        const auto decoded = roundTrip(path, format, &error);
        ASSERT_TRUE(decoded) << qPrintable(error.description());
        EXPECT_TRUE(decoded->isEqual(path.get()));
        // Bit for bit, not merely within QPointF's fuzzy equality.
        for (int i = 0; i < path->elementCount(); ++i) {
            // All three point slots of every element are compared, including the unused ones,
            // using exact double equality.
            for (int p = 0; p < 3; ++p) {
                EXPECT_EQ(decoded->elementAt(i).points[p].x(), path->elementAt(i).points[p].x());
                EXPECT_EQ(decoded->elementAt(i).points[p].y(), path->elementAt(i).points[p].y());
            }
        }
    }
    // A null error pointer is accepted, and the empty path comes back empty.
    const auto empty = roundTrip(BezierPath::path(), pf::PropertyListFormat::Binary, nullptr);
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->isEmpty());
}

// Writes whatever keys a test wants, under the path's class name.
class ForgedPath
    : public pf::Object
    , public pf::Coding {
    // Reports pf::BezierPath as its archive class name, so an archive of whatever `write` encodes
    // decodes as a path. Its own decoding is left empty.
    PF_CLASS(ForgedPath)
public:
    std::function<void(pf::KeyedArchiver&)> write;
    void encodeWithCoder(pf::KeyedArchiver& coder) const override { write(coder); }
    void initWithCoder(pf::KeyedUnarchiver&) override { }
    QString classNameForArchiver() const override { return QStringLiteral("pf::BezierPath"); }
};
// Registered under a name of its own and declaring the coding protocol.
PF_DEFINE_CLASS_NAMED(ForgedPath, pf::Object, "BezierPathTest.ForgedPath")
{
    b.protocol(pf::kCodingProtocol);
}

// Archives a ForgedPath and decodes the data as a path. Failures are recorded but the result,
// perhaps null, is still returned, so callers assert on it.
Ref<BezierPath> decodeForged(const std::function<void(pf::KeyedArchiver&)>& write)
{
    auto forged = std::make_shared<ForgedPath>();
    forged->write = write;
    pf::Error error;
    const QByteArray data = pf::KeyedArchiver::archivedData(forged, pf::PropertyListFormat::Binary, &error);
    EXPECT_FALSE(data.isEmpty()) << qPrintable(error.description());
    auto decoded = pf::KeyedUnarchiver::unarchiveObjectOfClass<BezierPath>(data, &error);
    EXPECT_TRUE(decoded) << qPrintable(error.description());
    return decoded;
}

// The element layout: a type byte, then x, y pairs of little-endian doubles.
struct Blob {
    // One element: a type byte, then each coordinate's eight bytes, lowest first. The shifts make
    // the order the same on any host. For example element(1, {{3, 4}}) adds 1 + 16 = 17 bytes, and
    // element(3) adds one.
    QByteArray bytes;
    Blob& element(quint8 type, std::initializer_list<QPointF> points = {})
    {
        bytes.append(char(type));
        for (const QPointF& p : points) {
            for (double v : {p.x(), p.y()}) {
                quint64 bits;
                std::memcpy(&bits, &v, sizeof bits);
                for (int i = 0; i < 8; ++i)
                    bytes.append(char((bits >> (8 * i)) & 0xff));
            }
        }
        return *this;
    }
};

TEST(BezierPathArchiving, ElementsFollowTheDocumentedLayout)
{
    // The types are 0 move, 1 line, 2 curve and 3 close. A curve's points come as the two
    // controls, then the end. The blob is 17 + 17 + 49 + 1 = 84 bytes.
    const QByteArray blob =
        Blob().element(0, {{1, 2}}).element(1, {{3, 4}}).element(2, {{5, 6}, {7, 8}, {9, 10}}).element(3).bytes;
    const auto decoded = decodeForged([&](pf::KeyedArchiver& coder) {
        coder.encodeData(blob, QStringLiteral("PWPath_elements"));
        coder.encodeInt64(4, QStringLiteral("PWPath_elementCount"));
    });
    ASSERT_TRUE(decoded);
    expectElements(*decoded,
                   {{Type::MoveTo, {{1, 2}}},
                    {Type::LineTo, {{3, 4}}},
                    {Type::CurveTo, {{5, 6}, {7, 8}, {9, 10}}},
                    {Type::ClosePath, {}}});
    // Settings that are missing keep the defaults, not zero.
    EXPECT_EQ(decoded->lineWidth(), BezierPath::defaultLineWidth());
    EXPECT_EQ(decoded->miterLimit(), BezierPath::defaultMiterLimit());
    EXPECT_EQ(decoded->flatness(), BezierPath::defaultFlatness());
}

TEST(BezierPathArchiving, DamagedElementsDecodeToAnEmptyPath)
{
    // A move, a line and a close: 17 + 17 + 1 = 35 bytes, three elements.
    const QByteArray good = Blob().element(0, {{1, 2}}).element(1, {{3, 4}}).element(3).bytes;
    const struct {
        const char* name;
        QByteArray blob;
        qint64 count;
    } cases[] = {
        {"truncated", good.left(good.size() - 2), 3},
        {"count too high", good, 4},
        {"count too low", good, 2},
        {"huge count", good, qint64(1) << 40},
        {"negative count", good, -1},
        {"unknown type", Blob().element(0, {{1, 2}}).element(7).bytes, 2},
        {"NaN point", Blob().element(0, {{1, 2}}).element(1, {{kNaN, 4}}).bytes, 2},
        {"infinite point", Blob().element(0, {{INFINITY, 2}}).bytes, 1},
        {"no first move", Blob().element(1, {{1, 2}}).bytes, 1},
        {"line after close", Blob().element(0, {{1, 2}}).element(1, {{3, 4}}).element(3).element(1, {{5, 6}}).bytes, 4},
        {"trailing bytes", good + QByteArray("xyz"), 3},
        {"not a blob", QByteArray(), 3},
    };
    // Each case damages either the blob or its count, and the path comes back empty. The cases
    // cover a cut blob, counts that do not match the data, huge or negative counts, type 7, NaN or
    // infinite coordinates, a first element that is not a move, a line after a close with no new
    // move, extra bytes, and no data at all. The width of 3 and cap 2 (Square) still decode.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto decoded = decodeForged([&](pf::KeyedArchiver& coder) {
            coder.encodeData(c.blob, QStringLiteral("PWPath_elements"));
            coder.encodeInt64(c.count, QStringLiteral("PWPath_elementCount"));
            coder.encodeDouble(3.0, QStringLiteral("PWPath_lineWidth"));
            coder.encodeInt32(2, QStringLiteral("PWPath_lineCapStyle"));
        });
        ASSERT_TRUE(decoded);
        EXPECT_TRUE(decoded->isEmpty());
        // The rest of the archive still counts.
        EXPECT_EQ(decoded->lineWidth(), 3.0);
        EXPECT_EQ(decoded->lineCapStyle(), BezierPath::LineCap::Square);
    }
}

TEST(BezierPathArchiving, UnusableSettingsKeepTheDefaults)
{
    // Every setting is unusable: a NaN width, a negative miter limit, an infinite flatness, cap 9,
    // join -3, the winding rule as a string, seven bytes of dash pattern and a NaN phase.
    const auto decoded = decodeForged([](pf::KeyedArchiver& coder) {
        coder.encodeDouble(kNaN, QStringLiteral("PWPath_lineWidth"));
        coder.encodeDouble(-1, QStringLiteral("PWPath_miterLimit"));
        coder.encodeDouble(INFINITY, QStringLiteral("PWPath_flatness"));
        coder.encodeInt32(9, QStringLiteral("PWPath_lineCapStyle"));
        coder.encodeInt32(-3, QStringLiteral("PWPath_lineJoinStyle"));
        coder.encodeString(QStringLiteral("evenodd"), QStringLiteral("PWPath_windingRule"));
        coder.encodeData(QByteArray(7, '\1'), QStringLiteral("PWPath_dashPattern"));
        coder.encodeDouble(kNaN, QStringLiteral("PWPath_dashPhase"));
    });
    ASSERT_TRUE(decoded);
    BezierPath fresh;
    // Each unusable setting keeps its default, so the result equals a fresh path.
    EXPECT_TRUE(decoded->isEqual(&fresh)) << qPrintable(decoded->description());
}

// --- lib2geom -----------------------------------------------------------------------------------

TEST(BezierPathGeom, RoundTripThroughLib2geom)
{
    BezierPath path;
    path.appendRect(QRectF(0, 0, 10, 10));
    path.appendOval(QRectF(20, 0, 10, 6));
    path.moveTo(QPointF(50, 50));
    path.lineTo(QPointF(60, 50));
    path.curveTo(QPointF(70, 60), QPointF(65, 50), QPointF(70, 55));
    path.moveTo(QPointF(80, 80)); // a lone move

    // The rect, the oval, the open line and curve, and the lone move become four lib2geom paths.
    const Geom::PathVector vector = pf::toGeomPathVector(path);
    ASSERT_EQ(vector.size(), 4u);
    EXPECT_TRUE(vector[0].closed());
    // The rect's four sides are three open segments plus the closing segment, which size_open does
    // not count.
    EXPECT_EQ(vector[0].size_open(), 3u);
    EXPECT_TRUE(vector[1].closed());
    EXPECT_FALSE(vector[2].closed());
    EXPECT_NE(dynamic_cast<const Geom::CubicBezier*>(&vector[2][1]), nullptr);
    // A lone move becomes an empty path, and converting back restores it.
    EXPECT_TRUE(vector[3].empty());
    EXPECT_NEAR(vector[0].boundsExact()->width(), 10, 1e-12);

    const auto back = pf::bezierPathFromGeomPathVector(vector);
    EXPECT_TRUE(back->isEqual(&path)) << qPrintable(back->description());
}

TEST(BezierPathGeom, OtherCurvesBecomeCubics)
{
    // A circle is made of elliptical arcs in lib2geom.
    Geom::PathVector circle;
    // The circle is built from elliptical arcs, which come back approximated by cubics whose
    // samples stay within kGeomCurveTolerance of the radius 10.
    circle.push_back(Geom::Path(Geom::Circle(Geom::Point(5, 5), 10)));
    const auto fromCircle = pf::bezierPathFromGeomPathVector(circle);
    EXPECT_EQ(fromCircle->elementAt(0).type, Type::MoveTo);
    EXPECT_EQ(fromCircle->elementAt(fromCircle->elementCount() - 1).type, Type::ClosePath);
    EXPECT_GE(countOf(*fromCircle, Type::CurveTo), 2);
    forEachCurveSample(*fromCircle, 50,
                       [](const QPointF& p) { EXPECT_NEAR(distance(p, QPointF(5, 5)), 10, pf::kGeomCurveTolerance); });

    // A quadratic is raised to the same curve.
    Geom::Path quadratic(Geom::Point(0, 0));
    // Raising a quadratic to a cubic is exact. The controls lie two thirds of the way from each
    // end towards (10, 20): (6.67, 13.33) and (13.33, 13.33).
    quadratic.appendNew<Geom::QuadraticBezier>(Geom::Point(10, 20), Geom::Point(20, 0));
    Geom::PathVector vector;
    vector.push_back(quadratic);
    const auto fromQuadratic = pf::bezierPathFromGeomPathVector(vector);
    ASSERT_EQ(fromQuadratic->elementCount(), 2);
    const BezierPath::Element& cubic = fromQuadratic->elementAt(1);
    ASSERT_EQ(cubic.type, Type::CurveTo);
    for (double t : {0.1, 0.25, 0.5, 0.9}) {
        const Geom::Point expected = quadratic[0].pointAt(t);
        EXPECT_LE(distance(cubicPoint(QPointF(0, 0), cubic.points[0], cubic.points[1], cubic.points[2], t),
                           QPointF(expected.x(), expected.y())),
                  1e-12);
    }
}

TEST(BezierPathGeom, NonFiniteSubpathsAreLeftOut)
{
    BezierPath path;
    path.moveTo(QPointF(0, 0));
    // A NaN point drops its whole subpath, and the infinite move below is dropped as well. Only
    // the rect remains, as three open segments.
    path.lineTo(QPointF(kNaN, 1));
    path.lineTo(QPointF(2, 2));
    path.appendRect(QRectF(0, 0, 1, 1));
    path.moveTo(QPointF(INFINITY, 0));
    const Geom::PathVector vector = pf::toGeomPathVector(path);
    ASSERT_EQ(vector.size(), 1u);
    EXPECT_EQ(vector[0].size_open(), 3u);
}

// --- Qt paths, pens and painting ----------------------------------------------------------------

TEST(BezierPathPainting, QPainterPathConversions)
{
    QPainterPath qt;
    qt.addRect(QRectF(0, 0, 10, 20));
    qt.addEllipse(QRectF(30, 0, 10, 10));
    qt.moveTo(50, 50);
    qt.lineTo(60, 60);
    qt.setFillRule(Qt::OddEvenFill);
    const auto path = BezierPath::fromQPainterPath(qt);
    EXPECT_EQ(path->windingRule(), BezierPath::WindingRule::EvenOdd);
    EXPECT_EQ(path->subpathCount(), 3);
    // The rectangle's final line back to its start becomes a ClosePath, and so does the ellipse,
    // whose curves end where it began.
    const std::vector<Type> types = {Type::MoveTo,    Type::LineTo,  Type::LineTo,  Type::LineTo,  Type::ClosePath,
                                     Type::MoveTo,    Type::CurveTo, Type::CurveTo, Type::CurveTo, Type::CurveTo,
                                     Type::ClosePath, Type::MoveTo,  Type::LineTo};
    ASSERT_EQ(path->elementCount(), int(types.size()));
    for (int i = 0; i < path->elementCount(); ++i)
        EXPECT_EQ(path->elementAt(i).type, types[i]) << i;

    const QPainterPath back = path->toQPainterPath();
    EXPECT_EQ(back.fillRule(), Qt::OddEvenFill);
    // Qt stores each cubic as three elements and closes a rectangle with a line back to its start.
    // Equal counts and points show that the closes and curves convert back one for one.
    EXPECT_EQ(back.elementCount(), qt.elementCount());
    for (int i = 0; i < qt.elementCount(); ++i)
        EXPECT_EQ(QPointF(back.elementAt(i)), QPointF(qt.elementAt(i))) << i;
    EXPECT_TRUE(BezierPath::fromQPainterPath(back)->isEqual(path.get()));
}

// Drawing remembers the last conversion; what comes back must always be the path as it is now.
TEST(BezierPathPainting, QPainterPathFollowsEveryChangeAndCopy)
{
    auto path = BezierPath::pathWithRect(QRectF(0, 0, 10, 10));
    EXPECT_EQ(path->toQPainterPath().boundingRect(), QRectF(0, 0, 10, 10));
    // Changed in place after a conversion.
    path->setAssociatedPoints(0, {QPointF(-5, 0), {}, {}});
    EXPECT_EQ(path->toQPainterPath().boundingRect(), QRectF(-5, 0, 15, 10));
    path->lineTo(QPointF(40, 40));
    EXPECT_EQ(path->toQPainterPath().boundingRect(), QRectF(-5, 0, 45, 40));
    // A copy shares the elements until it changes; a new winding rule is a new fill rule.
    BezierPath copy(*path);
    copy.setWindingRule(BezierPath::WindingRule::EvenOdd);
    EXPECT_EQ(path->toQPainterPath().fillRule(), Qt::WindingFill);
    EXPECT_EQ(copy.toQPainterPath().fillRule(), Qt::OddEvenFill);
    // Scaling the copy by 2 doubles (-5, 0, 45, 40) to (-10, 0, 90, 80), while the original keeps
    // its own box.
    copy.transform(QTransform::fromScale(2, 2));
    EXPECT_EQ(copy.toQPainterPath().boundingRect(), QRectF(-10, 0, 90, 80));
    EXPECT_EQ(path->toQPainterPath().boundingRect(), QRectF(-5, 0, 45, 40));
    // A path gone and another made in its place.
    path.reset();
    auto other = BezierPath::pathWithRect(QRectF(1, 2, 3, 4));
    // A new path made after the old one is gone gets its own conversion, not the old one's.
    EXPECT_EQ(other->toQPainterPath().boundingRect(), QRectF(1, 2, 3, 4));
    EXPECT_TRUE(BezierPath::path()->toQPainterPath().isEmpty());
}

// Rectangles take a quicker way to the raster engine when antialiased; every path must still
// fill its own area: a rectangle within a level or two of the general fill, anything else
// (a near-rectangle, an open outline, two sub-paths) exactly as the general fill.
TEST(BezierPathPainting, FillOfRectanglesAndNearRectangles)
{
    struct Case {
        const char* name;
        QList<QPointF> points;
        bool close;
        bool rectangle;
    };
    // Only closed, axis-aligned, four-sided outlines count as rectangles. That includes one traced
    // the other way round and ending with a line back to its start.
    const QList<Case> cases = {
        {"along x", {{3.3, 4.6}, {40.2, 4.6}, {40.2, 30.1}, {3.3, 30.1}}, true, true},
        {"along y, back to the start", {{40.2, 30.1}, {40.2, 4.6}, {3.3, 4.6}, {3.3, 30.1}, {40.2, 30.1}}, true, true},
        {"skewed corner", {{3.3, 4.6}, {40.2, 4.6}, {44.2, 30.1}, {3.3, 30.1}}, true, false},
        {"last corner off", {{3.3, 4.6}, {40.2, 4.6}, {40.2, 30.1}, {9.0, 30.1}}, true, false},
        {"first side slanted", {{3.3, 4.6}, {40.2, 9.0}, {40.2, 30.1}, {3.3, 30.1}}, true, false},
        {"open", {{3.3, 4.6}, {40.2, 4.6}, {40.2, 30.1}, {3.3, 30.1}}, false, false},
        {"last line elsewhere", {{3.3, 4.6}, {40.2, 4.6}, {40.2, 30.1}, {3.3, 30.1}, {20, 20}}, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BezierPath path;
        path.moveTo(c.points[0]);
        for (qsizetype i = 1; i < c.points.size(); ++i)
            path.lineTo(c.points[i]);
        if (c.close)
            path.closePath();
        for (const bool antialias : {true, false}) {
            QImage drawn(50, 40, QImage::Format_ARGB32_Premultiplied), expected = drawn;
            drawn.fill(Qt::white);
            expected.fill(Qt::white);
            QPainter a(&drawn), b(&expected);
            for (QPainter* painter : {&a, &b}) {
                painter->setRenderHint(QPainter::Antialiasing, antialias);
                // A fractional translation puts every edge part way into a pixel, so antialiasing
                // blends the edges.
                painter->translate(0.3, 0.45);
            }
            path.fill(a, QColor(200, 30, 90, 180));
            // The reference: Qt's general path fill of the same outline and colour.
            b.fillPath(path.toQPainterPath(), QColor(200, 30, 90, 180));
            a.end();
            b.end();
            int worst = 0;
            for (int y = 0; y < drawn.height(); ++y)
                for (int x = 0; x < drawn.width(); ++x) {
                    const QColor p = drawn.pixelColor(x, y), q = expected.pixelColor(x, y);
                    worst = std::max({worst, std::abs(p.red() - q.red()), std::abs(p.green() - q.green()),
                                      std::abs(p.blue() - q.blue())});
                }
            // Antialiased rectangles may differ by up to four levels per channel; every other case
            // must match the reference exactly.
            EXPECT_LE(worst, c.rectangle && antialias ? 4 : 0) << "antialias " << antialias;
        }
    }
    // Two sub-paths are never taken for one rectangle.
    BezierPath two;
    two.appendRect(QRectF(2, 2, 10, 10));
    two.appendRect(QRectF(30, 20, 10, 10));
    QImage image(50, 40, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    two.fill(painter, QColor(Qt::black));
    painter.end();
    EXPECT_EQ(image.pixelColor(6, 6), QColor(Qt::black));
    EXPECT_EQ(image.pixelColor(35, 25), QColor(Qt::black));
    // The gap between the two squares stays white, so they are not filled as one rectangle
    // spanning both.
    EXPECT_EQ(image.pixelColor(20, 15), QColor(Qt::white));
}

TEST(BezierPathPainting, PenCarriesTheStrokeSettings)
{
    BezierPath path;
    path.setLineWidth(4);
    path.setLineCapStyle(BezierPath::LineCap::Round);
    path.setLineJoinStyle(BezierPath::LineJoin::Miter);
    path.setMiterLimit(3);
    path.setLineDash({8, 4}, 2);
    QPen pen = path.pen(QBrush(Qt::red));
    EXPECT_EQ(pen.widthF(), 4);
    EXPECT_FALSE(pen.isCosmetic());
    EXPECT_EQ(pen.capStyle(), Qt::RoundCap);
    // BezierPath's Miter join maps to Qt's SvgMiterJoin.
    EXPECT_EQ(pen.joinStyle(), Qt::SvgMiterJoin);
    EXPECT_EQ(pen.miterLimit(), 3);
    EXPECT_EQ(pen.color(), QColor(Qt::red));
    // QPen counts dashes in multiples of the width: {8, 4} over width 4 is {2, 1}, and the phase 2
    // becomes 0.5.
    EXPECT_EQ(pen.dashPattern(), QList<qreal>({2, 1}));
    EXPECT_EQ(pen.dashOffset(), 0.5);

    // An odd pattern repeats; a width of zero is a cosmetic pen counted in pixels.
    path.setLineWidth(0);
    path.setLineDash({3}, 1);
    pen = path.pen(QBrush(Qt::black));
    EXPECT_TRUE(pen.isCosmetic());
    // With width zero the pattern is counted in pixels and kept as given. The single entry {3}
    // repeats as {3, 3}, and the offset stays 1.
    EXPECT_EQ(pen.dashPattern(), QList<qreal>({3, 3}));
    EXPECT_EQ(pen.dashOffset(), 1);

    // Unusable dashes draw solid.
    for (const QList<double>& pattern : {QList<double>{0, 0}, QList<double>{4, -1}, QList<double>{kNaN, 2}}) {
        path.setLineDash(pattern, 0);
        // A pattern whose entries are all zero, or that holds a negative or NaN entry, is dropped,
        // and the pen draws solid.
        EXPECT_TRUE(path.dashPattern().isEmpty());
        EXPECT_EQ(path.pen(QBrush(Qt::black)).style(), Qt::SolidLine);
    }
}

TEST(BezierPathPainting, StrokeDrawsTheDashes)
{
    // Reports, for each x, whether row 10 or row 11 is painted.
    const auto paintedAt = [](const BezierPath& path, const QList<int>& xs) {
        QImage image(120, 20, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        path.stroke(painter, QBrush(Qt::black));
        painter.end();
        QList<bool> painted;
        for (int x : xs)
            painted.append(qAlpha(image.pixel(x, 10)) > 128 || qAlpha(image.pixel(x, 11)) > 128);
        // The line at y 10.5 with width 4 spans 8.5 to 12.5, so row 2 must stay empty.
        EXPECT_EQ(qAlpha(image.pixel(5, 2)), 0); // well outside the width
        return painted;
    };

    BezierPath line;
    line.moveTo(QPointF(0, 10.5));
    line.lineTo(QPointF(120, 10.5));
    line.setLineWidth(4);
    line.setLineDash({10, 10}, 0);
    // Dashes cover 0 to 10, 20 to 30 and so on, with gaps between.
    EXPECT_EQ(paintedAt(line, {5, 15, 25, 35, 45}), QList<bool>({true, false, true, false, true}));
    line.setLineDash({10, 10}, 5);
    // A phase of 5 shifts the pattern back 5. Dashes then cover 0 to 5 and 15 to 25, so x = 2, 17
    // and 22 are painted and 7, 12 and 27 are not.
    EXPECT_EQ(paintedAt(line, {2, 7, 12, 17, 22, 27}), QList<bool>({true, false, false, true, true, false}));
    // A cosmetic pen: dashes in pixels.
    line.setLineWidth(0);
    line.setLineDash({6, 6}, 0);
    // The cosmetic {6, 6} paints 0 to 6 and 12 to 18 in pixels.
    EXPECT_EQ(paintedAt(line, {2, 8, 14, 20}), QList<bool>({true, false, true, false}));
}

TEST(BezierPathPainting, FillUsesTheWindingRule)
{
    BezierPath ring;
    ring.appendOval(QRectF(0, 0, 40, 40));
    ring.appendOval(QRectF(10, 10, 20, 20));
    ring.setWindingRule(BezierPath::WindingRule::EvenOdd);
    QImage image(40, 40, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    ring.fill(painter, QBrush(Qt::black));
    painter.end();
    // The centre lies inside both circles, an even count, so it is unfilled.
    EXPECT_EQ(qAlpha(image.pixel(20, 20)), 0);
    EXPECT_EQ(qAlpha(image.pixel(5, 20)), 255);
    // (1, 1) is about 26.9 from the centre (20, 20), outside the outer circle's radius of 20.
    EXPECT_EQ(qAlpha(image.pixel(1, 1)), 0);
}

} // namespace
