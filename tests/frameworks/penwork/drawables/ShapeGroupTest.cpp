/*
 * Tests PWShapeGroup. A group made from shapes takes a location and size that enclose its members.
 * Members keep their geometry in group space, and the group's transform places them where they are
 * shown. TwoShapes gives most tests a fixed pair with known bounds. The shared Container supplies
 * an undo manager and records redisplays, so edits through the group can be undone and traced.
 * Other tests cover selection drawing, clipping (through CountedShape's draw counter), ungrouping
 * that keeps what was shown, hit testing, copying and archiving.
 */
#include "frameworks/penwork/drawables/PWDrawableShape.h"
#include "frameworks/penwork/drawables/PWShapeGroup.h"
#include "frameworks/penwork/layers/PWDrawing.h"
#include "frameworks/penwork/layers/PWObjectDrawingLayer.h"
#include "frameworks/penwork/styles/PWStyle.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"
#include "platform/graphics/GraphicsContext.h"
#include "tests/frameworks/penwork/drawables/ShapesTestSupport.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <cmath>
#include <functional>

namespace {

// A shape that counts its drawings.
class CountedShape : public PWDrawableShape {
    PF_CLASS(CountedShape)
public:
    void drawContent() override
    {
        ++drawn;
        PWDrawableShape::drawContent();
    }
    // Reset to zero by drawnWith before each draw, so a non-zero count means drawn in that pass.
    int drawn = 0;
};

} // namespace

PF_DEFINE_CLASS(CountedShape, PWDrawableShape)
{
}

namespace {

using shapestest::Container;

// Compares left, top, width and height separately within a tolerance, since rotations and scaling
// leave floating-point error.
void expectRectNear(const QRectF& actual, const QRectF& expected, double tolerance = 1e-6)
{
    EXPECT_NEAR(actual.left(), expected.left(), tolerance);
    EXPECT_NEAR(actual.top(), expected.top(), tolerance);
    EXPECT_NEAR(actual.width(), expected.width(), tolerance);
    EXPECT_NEAR(actual.height(), expected.height(), tolerance);
}

// Left spans (0, 0) to (10, 10) and right spans (20, 0) to (30, 20). Their union is 30 x 20
// centred at (15, 10), which is what the first test expects for location and size.
struct TwoShapes {
    pf::Ref<PWDrawableShape> left = PWDrawableShape::drawableShapeWithRect(QRectF(0, 0, 10, 10));
    pf::Ref<PWDrawableShape> right = PWDrawableShape::drawableShapeWithRect(QRectF(20, 0, 10, 20));
    pf::Ref<PWShapeGroup> group = PWShapeGroup::groupWithObjects({left, right});
};

TEST(ShapesGroup, GroupEnclosesMembersWhereTheyAreDrawn)
{
    TwoShapes s;
    EXPECT_EQ(s.group->location(), QPointF(15, 10));
    EXPECT_EQ(s.group->size(), QSizeF(30, 20));
    expectRectNear(s.group->logicalBounds(), QRectF(0, 0, 30, 20));
    expectRectNear(s.left->logicalBounds(), QRectF(0, 0, 10, 10));
    expectRectNear(s.right->logicalBounds(), QRectF(20, 0, 10, 20));
    EXPECT_EQ(s.left->container(), static_cast<PWDrawableContainer*>(s.group.get()));
    EXPECT_EQ(s.group->indexOfObject(s.right.get()), 1);
    EXPECT_TRUE(s.group->bounds().contains(s.right->bounds()));
}

// A member edited in place (inside an entered group) can leave the frame the group was made
// with: the selection outline goes round the members as they are.
TEST(ShapesGroup, SelectionOutlineFollowsMembersEditedInPlace)
{
    TwoShapes s;
    auto container = std::make_shared<Container>();
    // Gives the group an undo manager and a redisplay target. Without it, the edit in step would
    // have nowhere to be recorded.
    s.group->setContainer(container.get());
    container->step([&] { s.right->moveBy(30, 20); }); // now (50, 20) to (60, 40)
    QImage image(100, 60, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        pf::GraphicsContextScope scope(painter, true);
        s.group->drawSelectedState();
    }
    // Looks at the 3 x 3 pixels around the point and counts any non-zero alpha, so antialiasing
    // and half-pixel placement of the outline do not matter.
    auto inked = [&](int x, int y) {
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -1; dy <= 1; ++dy)
                if (image.rect().contains(x + dx, y + dy) && qAlpha(image.pixel(x + dx, y + dy)) > 0)
                    return true;
        return false;
    };
    EXPECT_TRUE(inked(55, 40)) << "the outline's bottom edge reaches the moved member";
    EXPECT_TRUE(inked(60, 30)) << "and its right edge";
    // x = 30 is the right edge of the frame the group was built with (0 to 30).
    EXPECT_FALSE(inked(30, 10)) << "the old frame's right edge is gone";
}

// A selected group shows its frame, turned with it, and its location mark in the layer's
// selection colour; it has no resize handles, so none are drawn. Locked, the frame is grey and
// the mark goes; unselected, nothing is drawn.
TEST(ShapesGroup, SelectedGroupShowsItsFrameAndLocationInTheSelectionColour)
{
    const QColor colour(0, 160, 0);
    struct Case {
        const char* name;
        bool selected;
        bool locked;
        double angle;
        QList<QPoint> marked; // pixels with the selection colour within a pixel of them
        QList<QPoint> blank; // pixels with no ink at all within a pixel of them
    };
    // The members span (20, 20) to (120, 100): the location is (70, 60). Turned by 30 degrees,
    // the frame's corners are (46.7, 0.4), (133.3, 50.4), (93.3, 119.6) and (6.7, 69.6), well
    // inside its bounds' rectangle at (110, 2) and (30, 118).
    const QList<Case> cases{
        {"selected",
         true,
         false,
         0.0,
         {{70, 20}, {120, 60}, {70, 100}, {20, 80}, {70, 60}, {66, 60}, {70, 64}},
         {{45, 60}, {95, 40}, {16, 16}, {124, 104}, {70, 10}}},
        {"turned",
         true,
         false,
         M_PI / 6,
         {{90, 25}, {113, 85}, {50, 95}, {27, 35}, {70, 60}},
         {{110, 2}, {30, 118}, {70, 20}, {120, 60}, {45, 60}}},
        {"locked", true, true, 0.0, {}, {{70, 60}, {45, 60}}},
        {"unselected", false, false, 0.0, {}, {{70, 20}, {120, 60}, {70, 60}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto left = PWDrawableShape::drawableShapeWithRect(QRectF(20, 20, 40, 40));
        auto right = PWDrawableShape::drawableShapeWithRect(QRectF(80, 20, 40, 80));
        auto group = PWShapeGroup::groupWithObjects({left, right});
        auto drawing = std::make_shared<PWDrawing>();
        auto layer = std::make_shared<PWObjectDrawingLayer>();
        drawing->addLayer(layer);
        drawing->setActiveLayer(layer);
        layer->setSelectionColour(colour);
        layer->addObject(group);
        // The angle is set before selection and the lock after it, so the locked case is still a
        // selected group.
        group->setAngle(c.angle);
        if (c.selected)
            layer->addObjectToSelection(group);
        group->setLocked(c.locked);
        // Unpremultiplied ARGB32 keeps an antialiased pixel's colour intact while only its alpha
        // drops, which the colour comparison below relies on.
        QImage image(160, 140, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        {
            QPainter painter(&image);
            pf::GraphicsContextScope scope(painter, true, true);
            layer->drawSelectionInContext(*pf::GraphicsContext::current(), QRectF(), true);
        }
        // Any ink near (x, y), or ink of the selection colour (antialiased edges keep the
        // colour and lose only alpha).
        auto near = [&](const QPoint& p, bool ofColour) {
            for (int dx = -1; dx <= 1; ++dx)
                for (int dy = -1; dy <= 1; ++dy) {
                    const QPoint q = p + QPoint(dx, dy);
                    if (!image.rect().contains(q))
                        continue;
                    const QColor ink = image.pixelColor(q);
                    if (ink.alpha() == 0)
                        continue;
                    if (!ofColour)
                        return true;
                    // Each channel may differ by up to 12, to absorb blending at edges.
                    if (std::abs(ink.red() - colour.red()) <= 12 && std::abs(ink.green() - colour.green()) <= 12
                        && std::abs(ink.blue() - colour.blue()) <= 12)
                        return true;
                }
            return false;
        };
        for (const QPoint& p : c.marked)
            EXPECT_TRUE(near(p, true)) << "no selection colour at " << p.x() << ", " << p.y();
        for (const QPoint& p : c.blank)
            EXPECT_FALSE(near(p, false)) << "ink at " << p.x() << ", " << p.y();
        // A locked frame is still drawn, but none of the ink near its top edge is in the selection
        // colour.
        if (c.locked) {
            // The frame is there, in grey.
            EXPECT_TRUE(near(QPoint(70, 20), false));
            EXPECT_FALSE(near(QPoint(70, 20), true));
        }
    }
}

// Under a clip, a group draws only the members whose bounds meet it (edges included), wherever
// the painter's transform puts them; without one it draws them all.
TEST(ShapesGroup, MembersOutsideTheClipAreNotDrawn)
{
    QList<pf::Ref<PWDrawableObject>> members;
    QList<CountedShape*> counted;
    // Member i spans x from 20i to 20i + 10 and y from 0 to 10, so a clip selects members by x
    // range alone.
    for (int i = 0; i < 10; ++i) {
        auto shape = std::make_shared<CountedShape>();
        shape->setLocation(QPointF(20 * i + 5, 5));
        shape->setSize(QSizeF(10, 10)); // from x = 20 i to 20 i + 10
        members.append(shape);
        counted.append(shape.get());
    }
    auto group = PWShapeGroup::groupWithObjects(members);
    // Resets the counters, lets setUp set a clip or transform on the painter, draws the group
    // once, and returns the indices of the members that were drawn.
    auto drawnWith = [&](const std::function<void(QPainter&)>& setUp) {
        for (CountedShape* shape : counted)
            shape->drawn = 0;
        QImage image(400, 40, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        pf::GraphicsContextScope scope(painter, true);
        setUp(painter);
        group->drawContent();
        QList<int> drawn;
        for (int i = 0; i < counted.size(); ++i)
            if (counted[i]->drawn > 0)
                drawn.append(i);
        return drawn;
    };
    EXPECT_EQ(drawnWith([](QPainter&) {}), (QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    // The clip spans x 45 to 65. It meets member 2 (40 to 50) and member 3 (60 to 70), but not
    // members 1 or 4.
    EXPECT_EQ(drawnWith([](QPainter& p) { p.setClipRect(QRectF(45, 0, 20, 20)); }), (QList<int>{2, 3}));
    // From the right edge of the third member's bounds to the left edge of the fourth's.
    const QRectF gap(QPointF(members[2]->bounds().right(), 0), QPointF(members[3]->bounds().left(), 20));
    EXPECT_EQ(drawnWith([&](QPainter& p) { p.setClipRect(gap); }), (QList<int>{2, 3}))
        << "a clip touching two members' edges";
    // After the translate, the clip spans 125 to 135 in the same coordinates the group draws in.
    // That meets only member 6 (120 to 130); read in device space it would be 225 to 235, past
    // every member.
    EXPECT_EQ(drawnWith([](QPainter& p) {
                  p.translate(100, 0);
                  p.setClipRect(QRectF(125, 0, 10, 20));
              }),
              (QList<int>{6}))
        << "the clip in the painter's own coordinates";
    // y 30 to 40 lies below every member (y 0 to 10), so nothing is drawn.
    EXPECT_EQ(drawnWith([](QPainter& p) { p.setClipRect(QRectF(0, 30, 400, 10)); }), QList<int>());
}

// Whatever the group does to its members' placement, ungrouping leaves each member drawn where
// the group showed it.
TEST(ShapesGroup, UngroupKeepsWhatTheGroupShowed)
{
    struct Case {
        const char* name;
        std::function<void(PWShapeGroup&)> edit;
        QRectF leftShown;
    };
    // Resize doubles the width and halves the height about the centre (15, 10). Left's x 0 maps to
    // 15 + (0 - 15) * 2 = -15, width 20. Its y 0 maps to 10 + (0 - 10) * 0.5 = 5, height 5.
    const Case cases[] = {
        {"move", [](PWShapeGroup& g) { g.moveBy(10, 5); }, QRectF(10, 5, 10, 10)},
        {"resize", [](PWShapeGroup& g) { g.resizeWidthBy(2, 0.5); }, QRectF(-15, 5, 20, 5)},
        // A quarter turn clockwise (y-down) about the group's centre (15, 10).
        {"rotate", [](PWShapeGroup& g) { g.rotateByAngle(M_PI / 2); }, QRectF(15, -5, 10, 10)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TwoShapes s;
        c.edit(*s.group);
        expectRectNear(s.left->logicalBounds(), c.leftShown);
        const QRectF rightShown = s.right->logicalBounds();

        // Members come back in order, with their container cleared and the group left empty. Their
        // own geometry must absorb the group's transform, or the bounds checks below would fail.
        const auto members = s.group->ungroup();
        ASSERT_EQ(members.size(), 2);
        EXPECT_EQ(members.first(), s.left);
        EXPECT_EQ(s.left->container(), nullptr);
        EXPECT_EQ(s.group->countOfMembers(), 0);
        expectRectNear(s.left->logicalBounds(), c.leftShown);
        expectRectNear(s.right->logicalBounds(), rightShown);
    }
}

TEST(ShapesGroup, MembersReachTheDrawingThroughTheGroup)
{
    auto container = std::make_shared<Container>();
    TwoShapes s;
    s.group->setContainer(container.get());
    EXPECT_EQ(s.left->undoManager(), container->undo.get());
    // A member's container transform is the group's rendering transform, which is how group-space
    // geometry reaches the drawing.
    EXPECT_EQ(s.left->containerTransform(), s.group->renderingTransform());

    container->step([&] { s.group->moveBy(100, 0); });
    // Clears the redisplays from the group move, so only the member's edit is examined.
    container->redisplayed.clear();
    container->step([&] { s.left->setLocation(QPointF(0, 5)); }); // group space: shown 100 further right
    ASSERT_FALSE(container->redisplayed.isEmpty());
    // The redisplay is reported with the group as the object, and in shown coordinates (left past
    // 90), not group space.
    EXPECT_EQ(container->lastObject, s.group.get());
    EXPECT_GT(container->redisplayed.last().left(), 90);
    // Left at group-space centre (0, 5) spans -5 to 5, shown at 95 to 105; right is shown at 120
    // to 130. Together that is x 95 to 130, 0 to 20 high.
    expectRectNear(s.group->logicalBounds(), QRectF(95, 0, 35, 20));
}

TEST(ShapesGroup, GroupEditsAndUngroupUndo)
{
    auto container = std::make_shared<Container>();
    TwoShapes s;
    s.group->setContainer(container.get());

    container->step([&] { s.group->resizeWidthBy(2, 2); });
    // Width and height both double about (15, 10): left's x 0 maps to -15 and its y 0 maps to -10,
    // each 20 long.
    expectRectNear(s.left->logicalBounds(), QRectF(-15, -10, 20, 20));
    container->undo->undo();
    expectRectNear(s.left->logicalBounds(), QRectF(0, 0, 10, 10));

    container->step([&] { s.group->moveBy(5, 0); });
    container->step([&] { s.group->ungroup(); });
    expectRectNear(s.left->logicalBounds(), QRectF(5, 0, 10, 10));
    ASSERT_EQ(s.group->countOfMembers(), 0);

    container->undo->undo();
    ASSERT_EQ(s.group->countOfMembers(), 2);
    EXPECT_EQ(s.left->container(), static_cast<PWDrawableContainer*>(s.group.get()));
    // Back in the group, the member's location is in group space again. The group's 5-unit move is
    // carried by the group, yet the shown bounds stay at x 5.
    EXPECT_EQ(s.left->location(), QPointF(5, 5)); // its group-space geometry again
    expectRectNear(s.left->logicalBounds(), QRectF(5, 0, 10, 10));

    // Redo ungroups again with the same shown placement.
    container->undo->redo();
    EXPECT_EQ(s.group->countOfMembers(), 0);
    expectRectNear(s.left->logicalBounds(), QRectF(5, 0, 10, 10));
}

TEST(ShapesGroup, ObjectAtPointFindsTheTopmostMember)
{
    auto under = PWDrawableShape::drawableShapeWithRect(
        QRectF(0, 0, 20, 20), PWStyle::styleWithFillColour(pf::Color(QColor(Qt::red)), pf::Color()));
    auto over = PWDrawableShape::drawableShapeWithRect(
        QRectF(10, 10, 20, 20), PWStyle::styleWithFillColour(pf::Color(QColor(Qt::blue)), pf::Color()));
    auto group = PWShapeGroup::groupWithObjects({under, over});
    // The point (15, 15) lies in both shapes; the later member is on top and wins. (50, 50) lies
    // in neither.
    EXPECT_EQ(group->objectAtPoint(QPointF(15, 15)), over);
    EXPECT_EQ(group->objectAtPoint(QPointF(5, 5)), under);
    EXPECT_EQ(group->objectAtPoint(QPointF(50, 50)), nullptr);
    group->moveBy(100, 0);
    EXPECT_EQ(group->objectAtPoint(QPointF(105, 5)), under);
    // Hit testing follows the moved group: (105, 5) now hits, and the old spot (5, 5) no longer
    // does.
    EXPECT_EQ(group->hitPart(QPointF(105, 5)), PWDrawableObject::kEntireObjectPart);
    EXPECT_EQ(group->hitPart(QPointF(5, 5)), PWDrawableObject::kNoPart);

    // Members are drawn in order: the top one covers the overlap.
    auto image = shapestest::render(*group, QSize(140, 40));
    EXPECT_EQ(QColor(image.pixel(115, 15)), QColor(Qt::blue));
    EXPECT_EQ(QColor(image.pixel(105, 5)), QColor(Qt::red));
}

TEST(ShapesGroup, CopiesAndArchivesKeepTheMembersAndTheirPlacement)
{
    TwoShapes s;
    s.group->moveBy(10, 0);
    s.group->rotateByAngle(0.3);
    const QRectF shown = s.left->logicalBounds();

    auto copy = std::dynamic_pointer_cast<PWShapeGroup>(s.group->copy());
    ASSERT_TRUE(copy);
    ASSERT_EQ(copy->countOfMembers(), 2);
    // The copy holds new member objects, each contained by the copy, yet shown in the same place
    // as the originals.
    EXPECT_NE(copy->members().first(), s.left);
    EXPECT_EQ(copy->members().first()->container(), static_cast<PWDrawableContainer*>(copy.get()));
    expectRectNear(copy->members().first()->logicalBounds(), shown);

    pf::Error error;
    const QByteArray archive = pf::KeyedArchiver::archivedData(s.group, pf::PropertyListFormat::Binary, &error);
    ASSERT_FALSE(archive.isEmpty()) << error.description().toStdString();
    auto read = pf::KeyedUnarchiver::unarchiveObjectOfClass<PWShapeGroup>(archive, &error);
    ASSERT_TRUE(read) << error.description().toStdString();
    ASSERT_EQ(read->countOfMembers(), 2);
    expectRectNear(read->members().first()->logicalBounds(), shown);
    // A binary archive round trip keeps the shown placement of the members and the group's
    // reference rectangle.
    expectRectNear(read->referenceRect(), s.group->referenceRect());
}

} // namespace
