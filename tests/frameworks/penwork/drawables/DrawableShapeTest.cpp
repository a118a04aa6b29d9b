/*
 * Checks how a drawable shape keeps its outline as a path fitted into the unit square centred on
 * the origin, and places it through a location, size, angle and offset. Most tests build shapes
 * with the class factories and compare logicalBounds, path and renderingPath against rectangles
 * worked out by hand. Tests that need undo or redraw records attach a drawablestest::Container and
 * wrap each edit in its step, so the edit forms one undo group. Other tests cover handle drags,
 * grouping transforms, conversion to and from a path, archiving, and shapes that share an outline.
 */
#include "tests/frameworks/penwork/drawables/DrawableTestSupport.h"

#include "frameworks/penwork/drawables/PWDrawablePath.h"
#include "frameworks/penwork/drawables/PWDrawableShape.h"
#include "frameworks/penwork/styles/PWStyle.h"

#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"
#include "platform/graphics/GraphicsContext.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <cmath>

using drawablestest::Container;

namespace {

// Compares each coordinate within 1e-9, because knob points reached through a rotation by M_PI / 2
// pick up rounding that exact equality would reject.
void expectNear(const QPointF& a, const QPointF& b)
{
    EXPECT_NEAR(a.x(), b.x(), 1e-9);
    EXPECT_NEAR(a.y(), b.y(), 1e-9);
}

TEST(DrawablesShape, ConstructorsPlaceTheUnitPathOnTheRectangle)
{
    // The rectangle 10,20 100 x 50 gives a centre of (10 + 50, 20 + 25) = (60, 45), and its size
    // becomes the scale of the unit path, so logicalBounds maps back to the rectangle it was made
    // from.
    auto rect = PWDrawableShape::drawableShapeWithRect(QRectF(10, 20, 100, 50));
    EXPECT_EQ(rect->location(), QPointF(60, 45));
    EXPECT_EQ(rect->size(), QSizeF(100, 50));
    EXPECT_EQ(rect->path()->bounds(), QRectF(-0.5, -0.5, 1, 1));
    EXPECT_EQ(rect->logicalBounds(), QRectF(10, 20, 100, 50));

    // The oval is compared within 1e-6 because its curved outline gives bounds that need not match
    // the rectangle exactly.
    auto oval = PWDrawableShape::drawableShapeWithOvalInRect(QRectF(0, 0, 40, 20));
    const QRectF b = oval->logicalBounds();
    EXPECT_NEAR(b.width(), 40, 1e-6);
    EXPECT_NEAR(b.height(), 20, 1e-6);
    // The corner of the bounds lies outside an oval.
    EXPECT_FALSE(oval->renderingPath()->containsPoint(QPointF(1, 1)));
}

TEST(DrawablesShape, SetPathNormalisesIntoTheUnitSquareAndKeepsTheTransform)
{
    Container container;
    // The shape must belong to a container so that setPath records an undo action that undo() can
    // reverse.
    auto shape = PWDrawableShape::drawableShapeWithRect(QRectF(0, 0, 100, 100));
    shape->setContainer(&container);
    // The triangle spans 500..900 by 500..700, far from the unit square, so the test shows that
    // setPath rescales it instead of storing it as given.
    auto triangle = pf::BezierPath::pathWithPolygon({QPointF(500, 500), QPointF(900, 500), QPointF(700, 700)}, true);
    container.step([&] { shape->setPath(triangle); });
    EXPECT_EQ(shape->path()->bounds(), QRectF(-0.5, -0.5, 1, 1));
    EXPECT_EQ(shape->logicalBounds(), QRectF(0, 0, 100, 100));
    // Undoing the single step brings back the unit rectangle outline the factory built.
    container.undo->undo();
    EXPECT_TRUE(shape->path()->isEqual(pf::BezierPath::pathWithRect(QRectF(-0.5, -0.5, 1, 1)).get()));

    // Nothing usable is refused.
    shape->setPath(pf::BezierPath::path());
    // An empty path, a null path and a path with a NaN coordinate are each ignored, so the path
    // stays the unit square from the undo above.
    shape->setPath(nullptr);
    auto broken = pf::BezierPath::path();
    broken->moveTo(QPointF(0, 0));
    broken->lineTo(QPointF(std::nan(""), 1));
    shape->setPath(broken);
    EXPECT_EQ(shape->path()->bounds(), QRectF(-0.5, -0.5, 1, 1));
}

// One drag case: the handle part to grab, the point the pointer reaches, and the logicalBounds the
// shape should then have.
struct HandleCase {
    int part;
    QPointF to;
    QRectF expected;
};

class DrawablesShapeHandles : public ::testing::TestWithParam<HandleCase> { };

// Dragging a handle of the unrotated 0,0 .. 100,50 rectangle moves its edges only.
TEST_P(DrawablesShapeHandles, DragMovesTheGrabbedEdges)
{
    const HandleCase& c = GetParam();
    auto shape = PWDrawableShape::drawableShapeWithRect(QRectF(0, 0, 100, 50));
    // A full down, drag, up sequence starting from the knob's own position, so the grab point adds
    // no offset of its own.
    shape->mouseDownAtPoint(shape->knobPoint(c.part), c.part, false);
    shape->mouseDraggedAtPoint(c.to, c.part, false);
    shape->mouseUpAtPoint(c.to, c.part, false);
    const QRectF b = shape->logicalBounds();
    EXPECT_NEAR(b.left(), c.expected.left(), 1e-9);
    EXPECT_NEAR(b.top(), c.expected.top(), 1e-9);
    EXPECT_NEAR(b.width(), c.expected.width(), 1e-9);
    EXPECT_NEAR(b.height(), c.expected.height(), 1e-9);
}

// Side handles read only one coordinate of the drop point, which is why the other coordinate can
// be 999. For example, the left handle moved to x = -20 gives left -20 and width 100 + 20 = 120.
INSTANTIATE_TEST_SUITE_P(
    Handles, DrawablesShapeHandles,
    ::testing::Values(HandleCase{PWDrawableShape::kRightHandle, QPointF(150, 999), QRectF(0, 0, 150, 50)},
                      HandleCase{PWDrawableShape::kLeftHandle, QPointF(-20, 999), QRectF(-20, 0, 120, 50)},
                      HandleCase{PWDrawableShape::kBottomHandle, QPointF(999, 80), QRectF(0, 0, 100, 80)},
                      HandleCase{PWDrawableShape::kTopLeftHandle, QPointF(10, 10), QRectF(10, 10, 90, 40)},
                      HandleCase{PWDrawableShape::kBottomRightHandle, QPointF(200, 100), QRectF(0, 0, 200, 100)},
                      // Dragged past the opposite edge: the shape stops short instead of
                      // taking a negative size.
                      HandleCase{PWDrawableShape::kRightHandle, QPointF(-50, 0), QRectF(0, 0, 0.01, 50)}));

TEST(DrawablesShape, RotatedShapeResizesAlongItsOwnAxes)
{
    auto shape = PWDrawableShape::drawableShapeWithRect(QRectF(0, 0, 100, 50));
    // Rotation turns the shape about its centre at (50, 25).
    shape->setAngle(M_PI / 2);
    // Turned a quarter clockwise, the shape's right edge faces down.
    const QPointF right = shape->knobPoint(PWDrawableShape::kRightHandle);
    // The right knob sits half the width (50) from the centre along the turned x axis, so it lands
    // at (50, 25 + 50).
    expectNear(right, QPointF(50, 75));
    const QPointF left = shape->knobPoint(PWDrawableShape::kLeftHandle);
    // Moving the right knob 40 further along the shape's own axis widens it from 100 to 140 and
    // leaves the height alone. The left knob staying put shows that the opposite edge is held
    // fixed.
    shape->mouseDraggedAtPoint(right + QPointF(0, 40), PWDrawableShape::kRightHandle, false);
    EXPECT_NEAR(shape->size().width(), 140, 1e-9);
    EXPECT_NEAR(shape->size().height(), 50, 1e-9);
    expectNear(shape->knobPoint(PWDrawableShape::kLeftHandle), left);
}

TEST(DrawablesShape, AspectLockedCornerDragKeepsProportionsAndRotationHandleTurns)
{
    auto shape = PWDrawableShape::drawableShapeWithRect(QRectF(0, 0, 100, 50));
    shape->setAspectRatioLocked(true);
    // The drop point (200, 60) alone would give a ratio of 200 : 60. With the lock, the width of
    // 200 wins and the height follows at 100, so the ratio stays 2.
    shape->mouseDraggedAtPoint(QPointF(200, 60), PWDrawableShape::kBottomRightHandle, false);
    EXPECT_NEAR(shape->size().width() / shape->size().height(), 2.0, 1e-9);
    EXPECT_NEAR(shape->size().width(), 200, 1e-9);

    // The rotation handle is dragged to a point straight right of the centre, which turns the
    // shape a quarter turn.
    shape->mouseDraggedAtPoint(shape->location() + QPointF(100, 0), PWDrawableShape::kRotationHandle, false);
    EXPECT_NEAR(shape->angle(), M_PI / 2, 1e-9);
}

TEST(DrawablesShape, MovingASelectedShapeRedrawsWhereItsRotationKnobWasAndIs)
{
    Container container;
    auto shape = PWDrawableShape::drawableShapeWithRect(QRectF(0, 0, 100, 50));
    shape->setContainer(&container);
    container.selected.insert(shape.get());
    // Knob positions are taken with the shape selected, because only then does the redraw area
    // have to reach the rotation knob.
    const QPointF before = shape->knobPoint(PWDrawableShape::kRotationHandle);
    container.redisplayed.clear();
    // Moving by (200, 100) inside one step makes the container record every rectangle the shape
    // asks it to redraw.
    container.step([&] { shape->moveBy(200, 100); });
    const QPointF after = shape->knobPoint(PWDrawableShape::kRotationHandle);
    // The knob stands above the shape, outside its bounds, yet both its places are redrawn.
    ASSERT_FALSE(shape->bounds().adjusted(-5, -5, 5, 5).contains(after));
    // True when some recorded redraw rectangle holds the point, with a 1e-6 margin for edges that
    // fall exactly on it.
    auto redrawn = [&](QPointF point) {
        for (const QRectF& rect : container.redisplayed)
            if (rect.adjusted(-1e-6, -1e-6, 1e-6, 1e-6).contains(point))
                return true;
        return false;
    };
    EXPECT_TRUE(redrawn(before));
    EXPECT_TRUE(redrawn(after));

    // Not selected, only what it draws.
    container.selected.clear();
    container.redisplayed.clear();
    container.step([&] { shape->moveBy(-200, -100); });
    // Once the shape is no longer selected, moving it back redraws only its old and new drawn
    // area, and the old knob position lies outside both.
    EXPECT_FALSE(redrawn(after));
}

TEST(DrawablesShape, OffsetMovesTheRotationCentre)
{
    auto shape = PWDrawableShape::drawableShapeWithRect(QRectF(0, 0, 100, 100));
    // An offset of (-0.5, -0.5) puts the unit path's corner at the location (50, 50), so the 100 x
    // 100 square now spans 50..150.
    shape->setOffset(QPointF(-0.5, -0.5)); // the location is now the top-left corner
    EXPECT_EQ(shape->logicalBounds(), QRectF(50, 50, 100, 100));
    // Turning by M_PI about the corner at (50, 50) swings the square to -50..50, which shows that
    // the offset also moves the centre of rotation.
    shape->setAngle(M_PI);
    const QRectF b = shape->logicalBounds();
    EXPECT_NEAR(b.left(), -50, 1e-9);
    EXPECT_NEAR(b.top(), -50, 1e-9);
}

TEST(DrawablesShape, UngroupingAppliesTheGroupTransform)
{
    auto shape = PWDrawableShape::drawableShapeWithRect(QRectF(0, 0, 10, 20));
    QTransform t;
    t.translate(100, 0);
    t.scale(2, 3);
    // The transform scales by (2, 3) and then shifts by 100 in x, so 0..10 x 0..20 becomes
    // 100..120 x 0..60. A null group is passed, so only the transform applies.
    shape->group(nullptr, t);
    EXPECT_EQ(shape->logicalBounds(), QRectF(100, 0, 20, 60));

    // A mirroring transform flips the outline rather than the size.
    auto wedge = PWDrawableShape::drawableShapeWithPath(
        *pf::BezierPath::pathWithPolygon({QPointF(0, 0), QPointF(10, 0), QPointF(0, 10)}, true));
    // A vertical flip maps the wedge to (0, 0), (10, 0), (0, -10). The size stays positive, and
    // the flip shows up in the outline instead.
    wedge->group(nullptr, QTransform::fromScale(1, -1));
    EXPECT_GT(wedge->size().height(), 0);
    // (1, -8) lies inside the flipped wedge, but (8, -8) lies past its slanted edge, because there
    // x + |y| = 16 exceeds 10.
    EXPECT_TRUE(wedge->renderingPath()->containsPoint(QPointF(1, -8)));
    EXPECT_FALSE(wedge->renderingPath()->containsPoint(QPointF(8, -8)));
}

TEST(DrawablesShape, ConvertsToAPathAndBackKeepingOutlineAndStyle)
{
    auto style = PWStyle::styleWithFillColour(pf::Color::red(), pf::Color());
    auto shape = PWDrawableShape::drawableShapeWithOvalInRect(QRectF(0, 0, 40, 20), style);
    shape->setAngle(0.3);
    shape->setName("Egg");
    // makePath bakes the angle and size into the path itself, carrying over the style object and
    // the name.
    auto path = shape->makePath();
    ASSERT_TRUE(path);
    EXPECT_EQ(path->style(), style);
    EXPECT_EQ(path->name(), "Egg");
    EXPECT_TRUE(path->path()->isEqual(shape->transformedPath().get()));

    // Converting back gives a shape with the same style and, within 1e-6, the same bounds as the
    // rotated original.
    auto back = path->makeShape();
    ASSERT_TRUE(back);
    EXPECT_EQ(back->style(), style);
    const QRectF a = back->logicalBounds();
    const QRectF b = shape->logicalBounds();
    EXPECT_NEAR(a.left(), b.left(), 1e-6);
    EXPECT_NEAR(a.width(), b.width(), 1e-6);
    EXPECT_NEAR(a.height(), b.height(), 1e-6);
}

TEST(DrawablesShape, ValidityAndDirectControlsSetting)
{
    EXPECT_TRUE(PWDrawableShape::drawableShapeWithRect(QRectF(0, 0, 1, 1))->objectIsValid());
    // A zero width makes the shape invalid.
    EXPECT_FALSE(PWDrawableShape::drawableShapeWithRect(QRectF(0, 0, 0, 10))->objectIsValid());
    auto shape = PWDrawableShape::drawableShapeWithRect(QRectF(0, 0, 10, 10));
    // This setting is shared by every shape, so the test switches it back on before it ends,
    // leaving the other tests with knobs.
    PWDrawableShape::setShowsDirectControls(false);
    EXPECT_TRUE(shape->knobParts().isEmpty());
    PWDrawableShape::setShowsDirectControls(true);
    EXPECT_EQ(shape->knobParts().size(), 9);
}

// Rectangles and ovals share their outline in memory; nothing done to one may reach another,
// and each still archives an outline of its own.
TEST(DrawablesShape, ShapesWithTheSameOutlineStayIndependent)
{
    auto a = PWDrawableShape::drawableShapeWithRect(QRectF(0, 0, 10, 20));
    auto b = PWDrawableShape::drawableShapeWithRect(QRectF(50, 50, 4, 4));
    auto c = PWDrawableShape::drawableShapeWithOvalInRect(QRectF(0, 0, 10, 10));
    auto d = PWDrawableShape::drawableShapeWithOvalInRect(QRectF(20, 0, 30, 10));
    const auto unitRect = pf::BezierPath::pathWithRect(QRectF(-0.5, -0.5, 1, 1));
    const auto unitOval = pf::BezierPath::pathWithOval(QRectF(-0.5, -0.5, 1, 1));
    ASSERT_TRUE(a->path()->isEqual(unitRect.get()));
    ASSERT_TRUE(d->path()->isEqual(unitOval.get()));

    // path() hands back a copy, so changing it changes neither this shape nor any shape with the
    // same outline.
    a->path()->lineTo(QPointF(3, 3)); // a copy: changes neither shape
    EXPECT_TRUE(a->path()->isEqual(unitRect.get()));
    // A kite has as many elements as a rectangle, but is not one.
    a->setPath(pf::BezierPath::pathWithPolygon({QPointF(5, 0), QPointF(10, 4), QPointF(5, 20), QPointF(0, 4)}, true));
    EXPECT_FALSE(a->path()->isEqual(unitRect.get()));
    // The point half a unit inside the kite's bounding corner lies outside the kite, showing that
    // the rendered outline really changed.
    EXPECT_FALSE(a->renderingPath()->containsPoint(a->logicalBounds().topLeft() + QPointF(0.5, 0.5)));
    EXPECT_TRUE(b->path()->isEqual(unitRect.get()));
    EXPECT_EQ(b->logicalBounds(), QRectF(50, 50, 4, 4));

    // The copy is then mirrored, along with one of the ovals, to show that a mirror reaches
    // neither the original nor the other shape with the same outline.
    auto e = std::static_pointer_cast<PWDrawableShape>(b->copy());
    e->group(nullptr, QTransform::fromScale(1, -1));
    c->group(nullptr, QTransform::fromScale(-1, 1));
    EXPECT_TRUE(b->path()->isEqual(unitRect.get()));
    EXPECT_TRUE(d->path()->isEqual(unitOval.get()));
    EXPECT_EQ(d->logicalBounds(), QRectF(20, 0, 30, 10));

    // Each shape is archived and read back, and the decoded shape must keep its own outline and
    // bounds.
    for (const auto& shape : {b, d, e}) {
        auto decoded =
            pf::KeyedUnarchiver::unarchiveObjectOfClass<PWDrawableShape>(pf::KeyedArchiver::archivedData(shape));
        ASSERT_TRUE(decoded);
        EXPECT_TRUE(decoded->path()->isEqual(shape->path().get()));
        EXPECT_EQ(decoded->logicalBounds(), shape->logicalBounds());
    }
}

// A decoded outline has exactly the points that were archived, whether it is one of the common
// outlines or any other path filling the unit square.
TEST(DrawablesShape, DecodedOutlinesKeepEveryPointExactly)
{
    auto kite = PWDrawableShape::drawableShapeWithRect(QRectF(0, 0, 10, 20));
    kite->setPath(
        pf::BezierPath::pathWithPolygon({QPointF(5, 0), QPointF(10, 4), QPointF(5, 20), QPointF(0, 4)}, true));
    auto curved = PWDrawableShape::drawableShapeWithRect(QRectF(0, 0, 3, 7));
    auto outline = pf::BezierPath::pathWithOval(QRectF(0, 0, 3, 7));
    // A point at one third cannot be stored exactly in a double, so this outline checks that
    // archiving keeps the bits, not a rounded value.
    outline->lineTo(QPointF(1.0 / 3.0, 0.1));
    curved->setPath(outline);
    for (const auto& shape : {PWDrawableShape::drawableShapeWithRect(QRectF(1, 2, 3, 4)),
                              PWDrawableShape::drawableShapeWithOvalInRect(QRectF(0, 0, 7, 3)), kite, curved}) {
        auto decoded =
            pf::KeyedUnarchiver::unarchiveObjectOfClass<PWDrawableShape>(pf::KeyedArchiver::archivedData(shape));
        ASSERT_TRUE(decoded);
        const auto before = shape->path(), after = decoded->path();
        // Element types and every point coordinate are compared with exact equality. The indices
        // are printed on failure to show which point differs.
        ASSERT_EQ(after->elementCount(), before->elementCount());
        for (int i = 0; i < before->elementCount(); ++i) {
            const auto& x = before->elements()[i];
            const auto& y = after->elements()[i];
            ASSERT_EQ(x.type, y.type);
            for (int p = 0; p < x.pointCount(); ++p) {
                EXPECT_EQ(x.points[size_t(p)].x(), y.points[size_t(p)].x()) << i << " " << p;
                EXPECT_EQ(x.points[size_t(p)].y(), y.points[size_t(p)].y()) << i << " " << p;
            }
        }
        EXPECT_EQ(decoded->logicalBounds(), shape->logicalBounds());
    }
}

// Drawing a rectangle's selection (its handles' frame comes from the unit square) once left
// every rectangle of every drawing moved onto that frame.
TEST(DrawablesShape, DrawingTheSelectionLeavesOtherRectanglesAlone)
{
    auto selected = PWDrawableShape::drawableShapeWithRect(QRectF(10, 10, 30, 20));
    auto other = PWDrawableShape::drawableShapeWithRect(QRectF(60, 60, 8, 8));
    QImage image(100, 100, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        // The painter is wrapped in a graphics context scope so drawSelectedState has a context to
        // draw into.
        pf::GraphicsContextScope scope(painter, true, true);
        selected->drawSelectedState();
    }
    // Drawing one shape's selection must leave the geometry of other shapes, and of shapes built
    // afterwards, unchanged.
    EXPECT_EQ(other->logicalBounds(), QRectF(60, 60, 8, 8));
    EXPECT_EQ(selected->logicalBounds(), QRectF(10, 10, 30, 20));
    EXPECT_TRUE(PWDrawableShape::drawableShapeWithRect(QRectF(0, 0, 1, 1))
                    ->path()
                    ->isEqual(pf::BezierPath::pathWithRect(QRectF(-0.5, -0.5, 1, 1)).get()));
}

TEST(DrawablesShape, ArchiveRoundTripAndRetiredNames)
{
    auto shape = PWDrawableShape::drawableShapeWithOvalInRect(QRectF(5, 5, 30, 10));
    shape->setAngle(1.0);
    const QByteArray data = pf::KeyedArchiver::archivedData(shape);
    auto decoded = pf::KeyedUnarchiver::unarchiveObjectOfClass<PWDrawableShape>(data);
    ASSERT_TRUE(decoded);
    EXPECT_TRUE(decoded->path()->isEqual(shape->path().get()));
    // Comparing renderingPath bounds checks that the angle of 1.0 survived the archive along with
    // the path.
    EXPECT_EQ(decoded->renderingPath()->bounds(), shape->renderingPath()->bounds());

    for (const char* retired : {"PWXLabelShape", "PWXLabelledShape"}) {
        pf::KeyedArchiver archiver;
        // The archive writes the shape under a retired class name. The test first confirms that
        // the name is in the data, then that the unarchiver still returns a PWDrawableShape.
        archiver.setClassNameForClass(QString::fromLatin1(retired), PWDrawableShape::staticClass());
        archiver.encodeObject(shape, pf::KeyedArchiver::kRootKey);
        const QByteArray old = archiver.encodedData();
        ASSERT_TRUE(old.contains(retired));
        pf::Error error;
        auto read = pf::KeyedUnarchiver::unarchiveObject(old, &error);
        ASSERT_TRUE(read) << retired << qPrintable(error.description());
        EXPECT_TRUE(read->isMemberOf(PWDrawableShape::staticClass())) << retired;
    }
}

} // namespace
