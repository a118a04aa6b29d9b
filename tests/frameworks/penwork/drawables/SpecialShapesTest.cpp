/*
 * Checks the parametric drawables (regular polygons and stars, arcs and round rectangles) by
 * reading the Bezier path each one builds from its parameters. The free helpers reduce a path to
 * its on-curve points or to element counts and push an object through a binary keyed archive and
 * back. Polygon, arc and round-rectangle tests compare the built geometry with numbers worked out
 * from the parameters. One table-driven test runs all three kinds through key-value setting inside
 * a shapestest::Container undo step, and the last two check conversion to plain drawables and
 * archive round trips.
 */
#include "frameworks/penwork/drawables/PWArcPath.h"
#include "frameworks/penwork/drawables/PWRegularPolygonPath.h"
#include "frameworks/penwork/drawables/PWRoundRectShape.h"
#include "frameworks/penwork/styles/PWStyle.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"
#include "tests/frameworks/penwork/drawables/ShapesTestSupport.h"

#include <gtest/gtest.h>

#include <QLineF>

#include <cmath>

namespace {

using shapestest::Container;
using shapestest::Observer;

// The on-curve points of every element but the close.
QList<QPointF> onCurvePoints(const pf::BezierPath& path)
{
    // The last point of each element is its on-curve end: the only point of a move or line, and
    // the end point of a cubic after its two handles.
    QList<QPointF> points;
    for (const auto& element : path.elements()) {
        // The close element is skipped because it adds no new corner, so a closed square yields
        // four points, not five.
        if (element.type == pf::BezierPath::ElementType::ClosePath)
            continue;
        points.append(element.points[element.pointCount() - 1]);
    }
    return points;
}

int countOf(const pf::BezierPath& path, pf::BezierPath::ElementType type)
{
    // Each matching element adds one, since the bool comparison converts to 0 or 1.
    int n = 0;
    for (const auto& element : path.elements())
        n += element.type == type;
    return n;
}

// Compares each axis on its own, so a miss reports which coordinate is off.
void expectPointNear(const QPointF& actual, const QPointF& expected, double tolerance = 1e-6)
{
    EXPECT_NEAR(actual.x(), expected.x(), tolerance);
    EXPECT_NEAR(actual.y(), expected.y(), tolerance);
}

template <class T>
pf::Ref<T> roundTrip(const pf::Ref<T>& object)
{
    // EXPECT rather than ASSERT lets the helper return the possibly null result, so each caller
    // must ASSERT_TRUE on it before reading from it.
    pf::Error error;
    const QByteArray data = pf::KeyedArchiver::archivedData(object, pf::PropertyListFormat::Binary, &error);
    EXPECT_FALSE(data.isEmpty()) << error.description().toStdString();
    auto read = pf::KeyedUnarchiver::unarchiveObjectOfClass<T>(data, &error);
    EXPECT_TRUE(read) << error.description().toStdString();
    return read;
}

// Polygons and stars -------------------------------------------------------------------------

TEST(ShapesPolygon, CornersLieOnTheirCircles)
{
    struct Case {
        int sides;
        bool star;
    };
    // Three plain polygons and two stars, so both the odd and even side counts and the alternating
    // inner points are covered.
    for (const Case c : {Case{3, false}, Case{5, false}, Case{6, false}, Case{5, true}, Case{8, true}}) {
        SCOPED_TRACE(testing::Message() << c.sides << (c.star ? " star" : " polygon"));
        // Centre (50, 40) and radius 20; with inner ratio 0.4 the valley points of a star lie on a
        // circle of radius 20 × 0.4 = 8.
        auto polygon = PWRegularPolygonPath::polygonWithCentre(QPointF(50, 40), 20, c.sides);
        polygon->setStar(c.star);
        polygon->setInnerRadius(0.4);
        const pf::Ref<pf::BezierPath> path = polygon->path();
        const QList<QPointF> corners = onCurvePoints(*path);
        // A star has a tip and a valley per side, so a 5-pointed star has 10 on-curve points and
        // an 8-pointed one has 16.
        const int expected = c.star ? 2 * c.sides : c.sides;
        ASSERT_EQ(corners.size(), expected);
        EXPECT_EQ(countOf(*path, pf::BezierPath::ElementType::CurveTo), 0);
        EXPECT_EQ(countOf(*path, pf::BezierPath::ElementType::ClosePath), 1);
        for (int k = 0; k < expected; ++k) {
            // Odd indices of a star are valleys on the inner circle. With no angle set, corner k
            // sits at 2πk/expected, so corner 0 is at (70, 40), straight right of the centre.
            const double r = (c.star && k % 2) ? 8.0 : 20.0;
            const double phi = 2 * M_PI * k / expected;
            expectPointNear(corners.at(k), QPointF(50 + r * std::cos(phi), 40 + r * std::sin(phi)));
        }
    }
}

TEST(ShapesPolygon, DefaultSymbolStarPointsUp)
{
    // The name provider is switched off only around construction of the bare object and switched
    // back on before anything else runs.
    PWDrawableObject::disableNameProvider();
    auto star = std::make_shared<PWRegularPolygonPath>();
    PWDrawableObject::enableNameProvider();
    star->setNumberOfSides(5);
    star->setStar(true);
    star->setRadius(16.0);
    star->setInnerRadius(0.38);
    star->setPathCreationMode(0);
    // The test expects this angle to put the first tip straight above the centre, at (0, -16) in
    // y-down coordinates.
    star->setAngle(4.71238898038469);
    const QList<QPointF> corners = onCurvePoints(*star->path());
    ASSERT_EQ(corners.size(), 10);
    expectPointNear(corners.at(0), QPointF(0, -16));
    // The second point is the first valley, 16 × 0.38 = 6.08 from the origin.
    EXPECT_NEAR(QLineF(QPointF(), corners.at(1)).length(), 16 * 0.38, 1e-9);
    EXPECT_EQ(star->location(), QPointF(0, 0));
}

TEST(ShapesPolygon, SpreadRoundsTipsButKeepsThemOnTheCircle)
{
    // A square of radius 10 has corners (10, 0), (0, 10), (-10, 0) and (0, -10); with tip spread
    // 0.5 each side becomes one cubic.
    auto polygon = PWRegularPolygonPath::polygonWithCentre(QPointF(), 10, 4);
    polygon->setTipSpread(0.5);
    const pf::Ref<pf::BezierPath> path = polygon->path();
    EXPECT_EQ(countOf(*path, pf::BezierPath::ElementType::CurveTo), 4);
    // Element 0 is the move to the first tip, so element 1 is the first cubic: points[0] its first
    // handle and points[2] its end.
    const auto& first = path->elementAt(1);
    // The handle leaves the tip at (10, 0) along the tangent (straight down, y-down).
    expectPointNear(first.points[0], QPointF(10, 0.5 * std::hypot(10, 10) / 2));
    // The curve still ends exactly on the next corner, which is what keeps the tips on the circle.
    expectPointNear(first.points[2], QPointF(0, 10));
}

TEST(ShapesPolygon, SidesAndRatiosAreClampedAndResizeKeepsItRegular)
{
    // Two sides is below the minimum and is raised to 3; a million is lowered to kMaximumSides.
    auto polygon = PWRegularPolygonPath::polygonWithCentre(QPointF(), 10, 2);
    EXPECT_EQ(polygon->numberOfSides(), 3);
    polygon->setNumberOfSides(1'000'000);
    EXPECT_EQ(polygon->numberOfSides(), PWRegularPolygonPath::kMaximumSides);
    polygon->setNumberOfSides(4);
    // The inner ratio is held to at most 1.0, so a valley can never lie outside the tips.
    polygon->setInnerRadius(3.0);
    EXPECT_EQ(polygon->innerRadius(), 1.0);
    // A negative or NaN radius is ignored, so the radius stays at 10.
    polygon->setRadius(-1);
    polygon->setRadius(std::nan(""));
    EXPECT_EQ(polygon->radius(), 10.0);

    // A square of corners on the axes is 20 x 20; stretching keeps it regular at the smaller factor.
    polygon->setSize(QSizeF(40, 30));
    // Corners on the axes make a 20 × 20 box; the factors are 40/20 = 2 and 30/20 = 1.5, and the
    // smaller one gives radius 10 × 1.5 = 15.
    EXPECT_DOUBLE_EQ(polygon->radius(), 15.0);
    // Location stays the centre through the resize.
    EXPECT_EQ(polygon->location(), QPointF(0, 0));
    polygon->moveBy(5, 5);
    // After moving by (5, 5), the first corner (15, 0) is at (20, 5).
    expectPointNear(onCurvePoints(*polygon->path()).first(), QPointF(20, 5));
}

// Key-value behaviour shared by the parametric shapes ------------------------------------------

TEST(ShapesSpecial, ParameterEditsAnnounceThePathRecordUndoAndRespectTheLock)
{
    struct Case {
        const char* name;
        std::function<pf::Ref<PWDrawableObject>()> make;
        QString key;
        QVariant value;
    };
    // Each case pairs a factory with one key and a value different from the factory default, so a
    // change can be seen.
    const Case cases[] = {
        {"polygon sides", [] { return PWRegularPolygonPath::polygonWithCentre(QPointF(), 10, 5); }, "numberOfSides", 7},
        {"polygon star", [] { return PWRegularPolygonPath::polygonWithCentre(QPointF(), 10, 5); }, "isStar", true},
        {"arc radius", [] { return PWArcPath::arcPathWithCentre(QPointF(), 10, 0, 90); }, "radius", 25.0},
        {"arc type", [] { return PWArcPath::arcPathWithCentre(QPointF(), 10, 0, 90); }, "arcType", 2},
        {"round rect radius", [] { return PWRoundRectShape::roundRectShapeWithRect(QRectF(0, 0, 50, 40), 5); },
         "cornerRadius", 12.0},
        {"round rect corners", [] { return PWRoundRectShape::roundRectShapeWithRect(QRectF(0, 0, 50, 40), 5); },
         "cornerFlags", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto container = std::make_shared<Container>();
        auto object = c.make();
        // Attaching the container gives the object an undo manager, which the undo check below
        // depends on.
        object->setContainer(container.get());
        const QVariant before = object->valueForKey(c.key);
        const QVariant pathBefore = object->valueForKey("path");
        Observer observer;
        object->addObserver(&observer, c.key);
        object->addObserver(&observer, "path");

        // The set must notify both the parameter key and "path", since the path is derived from
        // the parameters.
        container->step([&] { object->setValueForKey(c.value, c.key); });
        EXPECT_TRUE(pf::isEqual(object->valueForKey(c.key), c.value));
        EXPECT_TRUE(observer.keys.contains(c.key));
        EXPECT_TRUE(observer.keys.contains("path"));
        EXPECT_FALSE(pf::isEqual(object->valueForKey("path"), pathBefore));

        observer.keys.clear();
        // Setting an equal value again must post no notification.
        object->setValueForKey(c.value, c.key); // equal: nothing
        EXPECT_TRUE(observer.keys.isEmpty());

        // Undo must restore the parameter and with it the path, because the step above made one
        // undo group.
        container->undo->undo();
        EXPECT_TRUE(pf::isEqual(object->valueForKey(c.key), before));
        EXPECT_TRUE(pf::isEqual(object->valueForKey("path"), pathBefore));

        // Locking is done in a step of its own so the earlier group stays separate; after it a set
        // must leave the key at its original value.
        container->step([&] { object->setLocked(true); });
        object->setValueForKey(c.value, c.key);
        EXPECT_TRUE(pf::isEqual(object->valueForKey(c.key), before));
        // The observer lives on this loop iteration's stack, so it is removed before it goes out
        // of scope.
        object->removeObserver(&observer);
    }
}

// Arcs ---------------------------------------------------------------------------------------

TEST(ShapesArc, ArcTypesShapeThePath)
{
    // Centre (100, 100), radius 10, from 0° to 90°: the arc starts at (110, 100), and with y
    // pointing down it ends at (100, 110).
    auto arc = PWArcPath::arcPathWithCentre(QPointF(100, 100), 10, 0, 90);
    pf::Ref<pf::BezierPath> path = arc->path();
    expectPointNear(path->firstPoint(), QPointF(110, 100));
    expectPointNear(path->currentPoint(), QPointF(100, 110)); // clockwise on screen
    EXPECT_EQ(countOf(*path, pf::BezierPath::ElementType::ClosePath), 0);
    EXPECT_EQ(arc->location(), QPointF(100, 100));

    // A chord closes the open arc straight across; a pie wedge starts at the centre and closes
    // back to it.
    arc->setArcType(PWArcPath::kChord);
    EXPECT_EQ(countOf(*arc->path(), pf::BezierPath::ElementType::ClosePath), 1);
    arc->setArcType(PWArcPath::kPieWedge);
    path = arc->path();
    expectPointNear(path->firstPoint(), QPointF(100, 100));
    EXPECT_EQ(countOf(*path, pf::BezierPath::ElementType::ClosePath), 1);
    // A type out of range is expected to read back as kPieWedge.
    arc->setArcType(7);
    EXPECT_EQ(arc->arcType(), PWArcPath::kPieWedge);
}

TEST(ShapesArc, SubtendedAngleRotationAndFullCircle)
{
    // 350° to 10° wraps through 0°, so the span is 20°, not 340°.
    auto arc = PWArcPath::arcPathWithCentre(QPointF(), 10, 350, 10);
    EXPECT_DOUBLE_EQ(arc->subtendedAngle(), 20.0);
    // The end moves while the start stays put, so 350° + 90° is stored as 440° without wrapping.
    arc->setSubtendedAngle(90);
    EXPECT_DOUBLE_EQ(arc->endAngle(), 440.0);
    EXPECT_DOUBLE_EQ(arc->subtendedAngle(), 90.0);
    // Spans of 0° and 400° are both refused and leave 90° in place.
    arc->setSubtendedAngle(0);
    arc->setSubtendedAngle(400);
    EXPECT_DOUBLE_EQ(arc->subtendedAngle(), 90.0);

    // The rotation is given in radians and moves the start by 90°, from 350° to 440°. The first
    // point is then at 440° − 360° = 80°.
    arc->rotateByAngle(M_PI / 2);
    EXPECT_NEAR(arc->startAngle(), 440.0, 1e-9);
    EXPECT_NEAR(arc->subtendedAngle(), 90.0, 1e-9);
    expectPointNear(arc->path()->firstPoint(), QPointF(10 * std::cos(80 * M_PI / 180), 10 * std::sin(80 * M_PI / 180)),
                    1e-9);

    // An end equal to the start is read as a full turn, not an empty arc.
    arc->setEndAngle(arc->startAngle());
    EXPECT_DOUBLE_EQ(arc->subtendedAngle(), 360.0);
    const QRectF circle = arc->path()->bounds();
    // Cubic segments stand for the circle, a few thousandths off at most.
    EXPECT_NEAR(circle.width(), 20.0, 0.01);
    EXPECT_NEAR(circle.height(), 20.0, 0.01);

    // A 40 × 60 box keeps the arc circular at half the smaller side, giving a radius of 20.
    arc->setSize(QSizeF(40, 60));
    EXPECT_NEAR(arc->radius(), 20.0, 0.01);
}

// Round rectangles ---------------------------------------------------------------------------

TEST(ShapesRoundRect, EachFlagRoundsItsOwnCorner)
{
    const QRectF rect(0, 0, 100, 60);
    struct Case {
        int flag;
        QPointF corner;
    };
    const Case corners[] = {{PWRoundRectShape::kTopLeftCorner, rect.topLeft()},
                            {PWRoundRectShape::kTopRightCorner, rect.topRight()},
                            {PWRoundRectShape::kBottomLeftCorner, rect.bottomLeft()},
                            {PWRoundRectShape::kBottomRightCorner, rect.bottomRight()}};
    // For the 100 × 60 rect the centre is (50, 30), so the test point lies one unit inward along
    // both axes from whichever corner is given.
    auto inside = [&](const QPointF& corner) {
        // One unit in from the corner, towards the centre.
        return corner + QPointF(corner.x() < 50 ? 1 : -1, corner.y() < 30 ? 1 : -1);
    };
    // With radius 10, the point (1, 1) is about 12.7 from the rounding centre (10, 10), so only
    // the rounded corner leaves its test point outside.
    for (const Case& rounded : corners) {
        SCOPED_TRACE(rounded.flag);
        auto shape = PWRoundRectShape::roundRectShapeWithRect(rect, 10);
        shape->setCornerFlags(rounded.flag);
        const pf::Ref<pf::BezierPath> outline = shape->transformedPath();
        for (const Case& other : corners)
            EXPECT_EQ(outline->containsPoint(inside(other.corner)), other.flag != rounded.flag);
    }
    auto shape = PWRoundRectShape::roundRectShapeWithRect(rect, 10);
    // Bits beyond the four corner flags are dropped, leaving kAllCorners.
    shape->setCornerFlags(0xFF);
    EXPECT_EQ(shape->cornerFlags(), PWRoundRectShape::kAllCorners);
}

TEST(ShapesRoundRect, ResizingKeepsTheCornerRadius)
{
    auto shape = PWRoundRectShape::roundRectShapeWithRect(QRectF(0, 0, 100, 60), 10);
    shape->resizeWidthBy(3, 0.5); // 300 x 30, the same centre
    // The expected box keeps the centre (50, 30): 300 wide from -100 and 30 high from 15.
    const QRectF box(-100, 15, 300, 30);
    const pf::Ref<pf::BezierPath> outline = shape->transformedPath();
    EXPECT_NEAR(outline->bounds().width(), 300, 1e-6);
    // The top edge still leaves the top-left corner 10 units along.
    bool found = false;
    // The corner radius stays 10 after the resize rather than being scaled, so an on-curve point
    // must sit 10 units right of the top-left corner on the top edge.
    for (const QPointF& p : onCurvePoints(*outline))
        found |= std::abs(p.x() - (box.left() + 10)) < 1e-6 && std::abs(p.y() - box.top()) < 1e-6;
    EXPECT_TRUE(found);
    // (-99, 16) falls inside the rounded corner's cut, so it must be outside the outline.
    EXPECT_FALSE(outline->containsPoint(box.topLeft() + QPointF(1, 1)));
}

// Conversion and archiving -------------------------------------------------------------------

TEST(ShapesSpecial, ConversionKeepsGeometryAndStyle)
{
    auto style = PWStyle::styleWithFillColour(pf::Color(QColor(Qt::green)), pf::Color(QColor(Qt::black)));
    auto rect = PWRoundRectShape::roundRectShapeWithRect(QRectF(10, 10, 80, 40), 8, style);
    rect->rotateByAngle(0.4);
    // makePlainShape must give exactly PWDrawableShape, not a subclass, with the same outline
    // after rotation and the same style object.
    auto plainShape = rect->makePlainShape();
    EXPECT_TRUE(plainShape->isMemberOf(PWDrawableShape::staticClass()));
    EXPECT_TRUE(plainShape->transformedPath()->isEqual(rect->transformedPath().get()));
    EXPECT_EQ(plainShape->style(), style);

    auto star = PWRegularPolygonPath::polygonWithCentre(QPointF(5, 5), 30, 6, style);
    star->setStar(true);
    // A star converts to a plain PWDrawablePath whose path equals the parametric one.
    auto plainPath = star->makePlainPath();
    EXPECT_TRUE(plainPath->isMemberOf(PWDrawablePath::staticClass()));
    EXPECT_TRUE(plainPath->path()->isEqual(star->path().get()));
    EXPECT_EQ(plainPath->style(), style);

    auto arc = PWArcPath::arcPathWithCentre(QPointF(), 10, 0, 120, PWArcPath::kPieWedge, style);
    EXPECT_TRUE(arc->makePlainPath()->path()->isEqual(arc->path().get()));
}

TEST(ShapesSpecial, ArchivesKeepTheParameters)
{
    // Every polygon parameter is set away from its default, so reading a default back would fail
    // the checks.
    auto star = PWRegularPolygonPath::polygonWithCentre(QPointF(3, 4), 30, 7);
    star->setStar(true);
    star->setInnerRadius(0.3);
    star->setTipSpread(0.2);
    star->setValleySpread(0.1);
    star->setShowsSpreadControls(true);
    star->setAngle(1.0);
    auto readStar = roundTrip(star);
    ASSERT_TRUE(readStar);
    EXPECT_EQ(readStar->numberOfSides(), 7);
    EXPECT_TRUE(readStar->isStar());
    EXPECT_DOUBLE_EQ(readStar->innerRadius(), 0.3);
    EXPECT_DOUBLE_EQ(readStar->valleySpread(), 0.1);
    EXPECT_TRUE(readStar->showsSpreadControls());
    // Comparing the paths also covers the tip spread and angle, which are not read back one by
    // one.
    EXPECT_TRUE(readStar->path()->isEqual(star->path().get()));

    auto arc = PWArcPath::arcPathWithCentre(QPointF(1, 2), 15, 30, 200, PWArcPath::kChord);
    auto readArc = roundTrip(arc);
    ASSERT_TRUE(readArc);
    EXPECT_EQ(readArc->location(), QPointF(1, 2));
    EXPECT_DOUBLE_EQ(readArc->endAngle(), 200.0);
    EXPECT_EQ(readArc->arcType(), PWArcPath::kChord);
    EXPECT_TRUE(readArc->path()->isEqual(arc->path().get()));

    auto rect = PWRoundRectShape::roundRectShapeWithRect(QRectF(0, 0, 40, 20), 6);
    rect->setCornerFlags(PWRoundRectShape::kTopLeftCorner | PWRoundRectShape::kBottomRightCorner);
    auto readRect = roundTrip(rect);
    ASSERT_TRUE(readRect);
    // The read flags must equal the value of the top-left and bottom-right combination.
    EXPECT_EQ(readRect->cornerFlags(), 9);
    EXPECT_DOUBLE_EQ(readRect->cornerRadius(), 6.0);
    EXPECT_TRUE(readRect->transformedPath()->isEqual(rect->transformedPath().get()));
}

} // namespace
