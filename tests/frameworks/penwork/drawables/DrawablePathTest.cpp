/*
 * Unit tests for PWDrawablePath, a drawable whose geometry is a Bezier path, covering resizing,
 * rotation, length trimming and extension, splitting, point editing, flattening, parallels, mouse
 * editing, copying and archiving. Most cases build the same three-point L from elbow() and check
 * exact coordinates worked out from its legs. Edits made inside container.step are recorded so
 * that container.undo->undo() can reverse them, and several tests rely on that to restore the path
 * before checking the next case. Refused inputs are checked by asserting that the path keeps its
 * previous value.
 */
#include "tests/frameworks/penwork/drawables/DrawableTestSupport.h"

#include "frameworks/penwork/drawables/PWDrawablePath.h"
#include "frameworks/penwork/drawables/PWDrawableShape.h"
#include "frameworks/penwork/styles/PWStyle.h"

#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"

#include <gtest/gtest.h>

#include <cmath>

using drawablestest::Container;
using drawablestest::Observer;
using ElementType = pf::BezierPath::ElementType;

namespace {

// Builds an open or closed path through the points in order, so tests can state paths as point
// lists.
pf::Ref<pf::BezierPath> polyline(const QList<QPointF>& points, bool closed = false)
{
    return pf::BezierPath::pathWithPolygon(points, closed);
}

// An L of two legs, 30 then 40 long: 70 in all.
pf::Ref<PWDrawablePath> elbow()
{
    return PWDrawablePath::drawablePathWithPath(*polyline({QPointF(0, 0), QPointF(30, 0), QPointF(30, 40)}));
}

// Compares each coordinate separately within the tolerance, because computed points carry rounding
// error that EXPECT_EQ would reject.
void expectNear(const QPointF& a, const QPointF& b, double tolerance = 1e-6)
{
    EXPECT_NEAR(a.x(), b.x(), tolerance);
    EXPECT_NEAR(a.y(), b.y(), tolerance);
}

TEST(DrawablesPath, GeometryComesFromThePathAndEditsMoveItsPoints)
{
    Container container;
    auto path = elbow();
    path->setContainer(&container);
    // Location is the centre of the bounds (0,0)-(30,40), and size is their extent.
    EXPECT_EQ(path->location(), QPointF(15, 20));
    EXPECT_EQ(path->size(), QSizeF(30, 40));

    container.step([&] {
        path->setLocation(QPointF(115, 20));
        path->setSize(QSizeF(60, 40));
    });
    // Moving the centre to x=115 puts the bounds at 100..130. Widening to 60 about that centre
    // gives 85..145, so x=85 and width 60.
    EXPECT_EQ(path->path()->bounds(), QRectF(85, 0, 60, 40));
    container.undo->undo();
    EXPECT_TRUE(path->path()->isEqual(polyline({QPointF(0, 0), QPointF(30, 0), QPointF(30, 40)}).get()));

    // Rotation turns the points about the centre and is remembered as the angle.
    container.step([&] { path->setAngle(M_PI / 2); });
    // A quarter turn swaps the extents, so the 30 by 40 L measures 40 by 30.
    EXPECT_NEAR(path->angle(), M_PI / 2, 1e-12);
    EXPECT_NEAR(path->size().width(), 40, 1e-9);
    EXPECT_NEAR(path->size().height(), 30, 1e-9);
    container.undo->undo();
    EXPECT_EQ(path->angle(), 0.0);
    expectNear(path->path()->firstPoint(), QPointF(0, 0));

    // A horizontal line has no height to scale.
    auto line = PWDrawablePath::drawablePathWithPath(*polyline({QPointF(0, 0), QPointF(10, 0)}));
    line->setSize(QSizeF(20, 5));
    // Zero height stays zero whatever height is asked for.
    EXPECT_EQ(line->size(), QSizeF(20, 0));
}

TEST(DrawablesPath, LengthTrimsOrExtendsAndIsObservedThroughPath)
{
    Container container;
    auto path = elbow();
    path->setContainer(&container);
    EXPECT_NEAR(path->length(), 70, 1e-9);
    Observer observer;
    path->addObserver(&observer, "length");

    container.step([&] { path->setValueForKeyPath(50.0, "length"); });
    EXPECT_NEAR(path->length(), 50, 1e-6);
    // 50 is the whole 30-long first leg plus 20 down the second, which ends at (30,20).
    expectNear(path->path()->currentPoint(), QPointF(30, 20));
    // Setting by key path notifies the observer exactly once.
    EXPECT_EQ(observer.count("length"), 1);

    // Longer: the last leg goes on in its own direction.
    container.step([&] { path->setLength(100); });
    EXPECT_NEAR(path->length(), 100, 1e-6);
    // The 40-long second leg grows to 70 to make up 100, so the end moves to (30,70).
    expectNear(path->path()->currentPoint(), QPointF(30, 70));

    // Each step undoes separately, in reverse order.
    container.undo->undo();
    EXPECT_NEAR(path->length(), 50, 1e-6);
    container.undo->undo();
    EXPECT_NEAR(path->length(), 70, 1e-6);

    // Refused: nothing, negative, not a number.
    for (double bad : {0.0, -5.0, std::nan("")})
        path->setLength(bad);
    // Every refused value leaves the 70 that the undos restored.
    EXPECT_NEAR(path->length(), 70, 1e-6);
    path->removeObserver(&observer);
}

TEST(DrawablesPath, LengthExtendsACurveWithAStraightPiece)
{
    auto curve = pf::BezierPath::path();
    curve->moveTo(QPointF(0, 0));
    curve->curveTo(QPointF(100, 0), QPointF(30, -40), QPointF(70, -40));
    auto path = PWDrawablePath::drawablePathWithPath(*curve);
    const double length = path->length();
    path->setLength(length + 10);
    EXPECT_NEAR(path->length(), length + 10, 1e-3);
    // The extension is a new line element after the move and the curve, so the count is 3 and the
    // curve keeps its shape.
    EXPECT_EQ(path->path()->elementCount(), 3);

    // A closed path has no end to carry on from; trimming still works.
    auto square = PWDrawablePath::drawablePathWithPath(*pf::BezierPath::pathWithRect(QRectF(0, 0, 10, 10)));
    square->setLength(80);
    // The square's perimeter is 40; asking for 80 changes nothing, because a closed path cannot be
    // extended.
    EXPECT_NEAR(square->length(), 40, 1e-9);
    square->setLength(25);
    EXPECT_NEAR(square->length(), 25, 1e-6);
}

TEST(DrawablesPath, LengthForPointAlongThePath)
{
    auto path = elbow();
    // A point 1 off the first leg measures to its foot on the leg, 15 along.
    EXPECT_NEAR(path->lengthForPoint(QPointF(15, 1)), 15, 1e-6);
    // The foot falls on the second leg 20 down, so the result is 30 + 20.
    EXPECT_NEAR(path->lengthForPoint(QPointF(31, 20)), 50, 1e-6);
    EXPECT_NEAR(path->lengthForPoint(QPointF(0, 0)), 0, 1e-9);
    // A point far from the path, or a NaN coordinate, yields a negative result rather than a
    // length.
    EXPECT_LT(path->lengthForPoint(QPointF(100, 100)), 0);
    EXPECT_LT(path->lengthForPoint(QPointF(std::nan(""), 0)), 0);
}

TEST(DrawablesPath, DivideKeepsTheFirstPartAndReturnsTheRest)
{
    Container container;
    auto style = PWStyle::styleWithFillColour(pf::Color(), pf::Color::blue());
    auto path = elbow();
    path->setStyle(style);
    path->setContainer(&container);
    pf::Ref<PWDrawablePath> rest;
    container.step([&] { rest = path->dividePathAtLength(40); });
    ASSERT_TRUE(rest);
    // The original keeps the first 40: all 30 of the first leg and 10 of the second, ending at
    // (30,10). The returned piece holds the remaining 30 and starts there.
    EXPECT_NEAR(path->length(), 40, 1e-6);
    EXPECT_NEAR(rest->length(), 30, 1e-6);
    expectNear(path->path()->currentPoint(), QPointF(30, 10));
    expectNear(rest->path()->firstPoint(), QPointF(30, 10));
    // The two pieces are two objects now: each has its own style, alike.
    ASSERT_TRUE(rest->style());
    EXPECT_NE(rest->style(), style);
    EXPECT_TRUE(rest->style()->isEqualToStyle(style.get()));
    // The new piece is not placed in any container.
    EXPECT_EQ(rest->container(), nullptr);

    container.undo->undo();
    // Undo rejoins the cut, bringing back the full 70.
    EXPECT_NEAR(path->length(), 70, 1e-6);

    // No cut at either end or beyond.
    for (double at : {0.0, -1.0, 70.0, 500.0, std::nan("")})
        EXPECT_FALSE(path->dividePathAtLength(at)) << at;
    EXPECT_NEAR(path->length(), 70, 1e-6);
}

TEST(DrawablesPath, MovingAPointCarriesItsControlPoints)
{
    auto curve = pf::BezierPath::path();
    curve->moveTo(QPointF(0, 0));
    curve->curveTo(QPointF(100, 0), QPointF(20, 30), QPointF(80, 30));
    curve->curveTo(QPointF(200, 0), QPointF(120, -30), QPointF(180, -30));
    auto path = PWDrawablePath::drawablePathWithPath(*curve);
    // Element 1's end point, (100, 0).
    const int part = PWDrawablePath::partCode(1, 2);
    EXPECT_EQ(path->knobPoint(part), QPointF(100, 0));
    ASSERT_TRUE(path->movePathPart(part, QPointF(100, 10)));
    const auto& e1 = path->path()->elementAt(1);
    const auto& e2 = path->path()->elementAt(2);
    EXPECT_EQ(e1.points[2], QPointF(100, 10));
    // Moving the end by (0,10) shifts the second control point of the same curve from (80,30) to
    // (80,40).
    EXPECT_EQ(e1.points[1], QPointF(80, 40));
    // It also shifts the first control point of the following curve from (120,-30) to (120,-20),
    // which keeps the join smooth.
    EXPECT_EQ(e2.points[0], QPointF(120, -20));
    // A control point moves alone.
    ASSERT_TRUE(path->movePathPart(PWDrawablePath::partCode(2, 0), QPointF(0, 0)));
    EXPECT_EQ(path->path()->elementAt(1).points[2], QPointF(100, 10));
    // Element 9 does not exist, so the move is refused.
    EXPECT_FALSE(path->movePathPart(PWDrawablePath::partCode(9, 0), QPointF(0, 0)));
    // A move element has only point 0, so index 2 is refused.
    EXPECT_FALSE(path->movePathPart(PWDrawablePath::partCode(0, 2), QPointF(0, 0)));
}

TEST(DrawablesPath, ClosedPathStartAndEndMoveTogether)
{
    auto triangle = pf::BezierPath::path();
    triangle->moveTo(QPointF(0, 0));
    triangle->lineTo(QPointF(10, 0));
    triangle->lineTo(QPointF(10, 10));
    // The last line returns to the start point, so the start and the final point coincide.
    triangle->lineTo(QPointF(0, 0));
    triangle->closePath();
    auto path = PWDrawablePath::drawablePathWithPath(*triangle);
    path->movePathPart(PWDrawablePath::partCode(0, 0), QPointF(-5, -5));
    EXPECT_EQ(path->path()->elementAt(0).points[0], QPointF(-5, -5));
    // Moving the start also moves the closing line's end, which keeps the shape closed at the same
    // point.
    EXPECT_EQ(path->path()->elementAt(3).points[0], QPointF(-5, -5));
}

TEST(DrawablesPath, InsertAndDeletePoints)
{
    auto path = elbow();
    const int part = path->insertPointAtPoint(QPointF(10, 1));
    // A hit returns a positive part code for the new point, and 0 means a miss (checked below).
    ASSERT_GT(part, 0);
    EXPECT_EQ(path->path()->elementCount(), 4);
    // The click at (10,1) snaps onto the first leg at (10,0). Splitting a straight leg leaves the
    // length at 70.
    EXPECT_EQ(path->knobPoint(part), QPointF(10, 0));
    EXPECT_NEAR(path->length(), 70, 1e-9);
    EXPECT_EQ(path->insertPointAtPoint(QPointF(500, 500)), 0);

    // On a curve the split keeps the shape.
    auto curve = pf::BezierPath::path();
    curve->moveTo(QPointF(0, 0));
    curve->curveTo(QPointF(100, 0), QPointF(0, 50), QPointF(100, 50));
    auto bent = PWDrawablePath::drawablePathWithPath(*curve);
    const double length = bent->length();
    // (50,37.5) lies on this curve at its parameter midpoint, so the click falls on the curve.
    ASSERT_GT(bent->insertPointAtPoint(QPointF(50, 37.5), 2.0), 0);
    EXPECT_EQ(bent->path()->elementCount(), 3);
    // The two halves trace the original curve, so the length matches within curve-measuring error.
    EXPECT_NEAR(bent->length(), length, 1e-3);

    ASSERT_TRUE(path->deletePointAtPart(part));
    // Removing the inserted point restores exactly the original L.
    EXPECT_TRUE(path->path()->isEqual(elbow()->path().get()));
    ASSERT_TRUE(path->deletePointAtPart(PWDrawablePath::partCode(0, 0)));
    // Deleting the start makes the old corner (30,0) the new start.
    EXPECT_EQ(path->path()->firstPoint(), QPointF(30, 0));
    // Two points are the least a path keeps.
    EXPECT_FALSE(path->deletePointAtPart(PWDrawablePath::partCode(0, 0)));
    EXPECT_EQ(path->path()->elementCount(), 2);
}

TEST(DrawablesPath, CloseOpenAndReverse)
{
    auto path = elbow();
    EXPECT_FALSE(path->isPathClosed());
    path->closePath();
    EXPECT_TRUE(path->isPathClosed());
    // Closing adds the 50-long line from (30,40) back to (0,0), so 70 + 50 = 120.
    EXPECT_NEAR(path->length(), 120, 1e-9);
    path->openPath();
    EXPECT_FALSE(path->isPathClosed());
    // Opening removes that closing line again.
    EXPECT_NEAR(path->length(), 70, 1e-9);
    path->reversePath();
    // Reversing swaps the ends: the path now starts at the old end point and finishes at the old
    // start.
    EXPECT_EQ(path->path()->firstPoint(), QPointF(30, 40));
    EXPECT_EQ(path->path()->currentPoint(), QPointF(0, 0));
}

TEST(DrawablesPath, SimpleStraightLineTest)
{
    struct Case {
        const char* name;
        pf::Ref<pf::BezierPath> path;
        bool straight;
    };
    auto curveOnLine = pf::BezierPath::path();
    curveOnLine->moveTo(QPointF(0, 0));
    // Both control points lie on the chord, so the curve is straight in fact.
    curveOnLine->curveTo(QPointF(90, 0), QPointF(30, 0), QPointF(60, 0));
    auto curveOff = pf::BezierPath::path();
    curveOff->moveTo(QPointF(0, 0));
    curveOff->curveTo(QPointF(90, 0), QPointF(30, 5), QPointF(60, 0));
    // A path counts as a simple straight line only when it is one open, straight segment of
    // non-zero length.
    const QList<Case> cases{
        {"line", polyline({QPointF(0, 0), QPointF(10, 10)}), true},
        {"curve on its chord", curveOnLine, true},
        {"bent curve", curveOff, false},
        {"two legs", polyline({QPointF(0, 0), QPointF(10, 0), QPointF(20, 0)}), false},
        {"closed", polyline({QPointF(0, 0), QPointF(10, 0)}, true), false},
        {"no length", polyline({QPointF(3, 3), QPointF(3, 3)}), false},
        {"empty", pf::BezierPath::path(), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PWDrawablePath::drawablePathWithPath(*c.path)->isSimpleStraightLine(), c.straight) << c.name;
}

TEST(DrawablesPath, FlatteningAndParallels)
{
    auto circle = PWDrawablePath::drawablePathWithPath(*pf::BezierPath::pathWithOval(QRectF(0, 0, 100, 100)));
    circle->setFlatness(8.0);
    EXPECT_EQ(circle->flatness(), 8.0);
    circle->setFlatness(-1);
    // A negative flatness is refused and the earlier value kept.
    EXPECT_EQ(circle->flatness(), 8.0);
    // flattenedPath returns a copy made of straight pieces. flattenPath then replaces the object's
    // own path with an equal result.
    auto flat = circle->flattenedPath();
    for (const auto& e : flat->elements())
        EXPECT_NE(e.type, ElementType::CurveTo);
    circle->flattenPath();
    EXPECT_TRUE(circle->path()->isEqual(flat.get()));

    auto line = PWDrawablePath::drawablePathWithPath(*polyline({QPointF(0, 0), QPointF(100, 0)}));
    auto parallel = line->makeParallelWithOffset(10, false);
    ASSERT_TRUE(parallel);
    // Positive offsets lie to the left of travel: up the screen.
    EXPECT_EQ(parallel->path()->bounds(), QRectF(0, -10, 100, 0));
    ASSERT_TRUE(parallel->style());
    // The parallel gets a style of its own, equal to the line's but a separate object.
    EXPECT_NE(parallel->style(), line->style());
    EXPECT_TRUE(parallel->style()->isEqualToStyle(line->style().get()));
    EXPECT_TRUE(line->makeParallelWithOffset(5, true));
    // A NaN offset yields null.
    EXPECT_FALSE(line->makeParallelWithOffset(std::nan(""), false));
}

TEST(DrawablesPath, PointHandlesWhenSelectedAndDragging)
{
    Container container;
    auto path = elbow();
    path->setContainer(&container);
    // Point handles are only hit-tested on a selected object, so the path is added to the
    // selection first.
    container.selected.insert(path.get());
    const int corner = path->hitPart(QPointF(30, 0));
    // (30,0) is the corner, the single point of element 1, the first line.
    EXPECT_EQ(corner, PWDrawablePath::partCode(1, 0));
    container.step([&] {
        path->mouseDownAtPoint(QPointF(30, 0), corner, false);
        path->mouseDraggedAtPoint(QPointF(40, 0), corner, false);
        path->mouseUpAtPoint(QPointF(40, 0), corner, false);
    });
    // The drag carries the corner from x=30 to x=40.
    EXPECT_EQ(path->path()->elementAt(1).points[0], QPointF(40, 0));

    // The whole object drags by the mouse's travel.
    container.step([&] {
        path->mouseDownAtPoint(QPointF(35, 20), PWDrawableObject::kEntireObjectPart, false);
        path->mouseDraggedAtPoint(QPointF(45, 25), PWDrawableObject::kEntireObjectPart, false);
    });
    // The mouse travels (10,5), so the start moves from (0,0) to (10,5).
    EXPECT_EQ(path->path()->firstPoint(), QPointF(10, 5));
}

TEST(DrawablesPath, ValidityCopiesAndUngrouping)
{
    EXPECT_TRUE(elbow()->objectIsValid());
    // A path of zero length is invalid, and so is a default-constructed path with no points.
    EXPECT_FALSE(PWDrawablePath::drawablePathWithPath(*polyline({QPointF(1, 1), QPointF(1, 1)}))->objectIsValid());
    EXPECT_FALSE(std::make_shared<PWDrawablePath>()->objectIsValid());

    auto path = elbow();
    auto copy = std::static_pointer_cast<PWDrawablePath>(path->copy());
    copy->moveBy(10, 0);
    // The copy has its own path, so moving it leaves the original at (0,0).
    EXPECT_EQ(path->path()->firstPoint(), QPointF(0, 0));
    path->group(nullptr, QTransform::fromScale(2, 2));
    // Grouping applies the transform to the points: scaling by 2 doubles the length from 70 to
    // 140.
    EXPECT_NEAR(path->length(), 140, 1e-9);
}

TEST(DrawablesPath, ArchiveRoundTripRetiredNameAndDamage)
{
    auto path = elbow();
    path->setAngle(0.5);
    // Encoding and decoding keeps both the path and the angle.
    auto decoded = pf::KeyedUnarchiver::unarchiveObjectOfClass<PWDrawablePath>(pf::KeyedArchiver::archivedData(path));
    ASSERT_TRUE(decoded);
    EXPECT_TRUE(decoded->path()->isEqual(path->path().get()));
    EXPECT_EQ(decoded->angle(), 0.5);

    pf::KeyedArchiver archiver;
    archiver.setClassNameForClass("PWXTrack", PWDrawablePath::staticClass());
    archiver.encodeObject(path, pf::KeyedArchiver::kRootKey);
    auto track = pf::KeyedUnarchiver::unarchiveObject(archiver.encodedData());
    ASSERT_TRUE(track);
    // An archive whose class is written as PWXTrack still decodes to a PWDrawablePath.
    EXPECT_TRUE(track->isMemberOf(PWDrawablePath::staticClass()));

    // A shape's archive read as a path has no path under the path's key: an empty path.
    pf::KeyedArchiver wrong;
    // The shape is written under the path's class name, so the path's decoder reads a shape's
    // keys.
    wrong.setClassNameForClass("PWDrawablePath", PWDrawableShape::staticClass());
    wrong.encodeObject(PWDrawableShape::drawableShapeWithRect(QRectF(0, 0, 5, 5)), pf::KeyedArchiver::kRootKey);
    auto empty = pf::KeyedUnarchiver::unarchiveObjectOfClass<PWDrawablePath>(wrong.encodedData());
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->path()->isEmpty());
    // An empty path has zero length rather than an error.
    EXPECT_EQ(empty->length(), 0.0);
}

} // namespace
