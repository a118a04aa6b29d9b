/*
 * Drives the palette tools added beyond the basic set through a ToolFixture with clicks, drags and
 * keys, then checks the layer's objects, path geometry and the undo stack. The tools covered are
 * path point insertion and deletion, pan, text path, polygon, round-end rectangle and wedge. Three
 * helpers support the checks: one builds an open polyline, one answers the layer's single object,
 * and one flattens a path to its end points so geometry compares as a plain point list. Class-wide
 * switches such as the creation style and the start-editing flag are set just around the gesture
 * that needs them and put back at once.
 */
#include "ToolsTestSupport.h"

#include "frameworks/penwork/drawables/PWArcPath.h"
#include "frameworks/penwork/drawables/PWDrawablePath.h"
#include "frameworks/penwork/drawables/PWRoundRectShape.h"
#include "frameworks/penwork/drawables/PWTextPath.h"
#include "frameworks/penwork/drawables/PWTextShape.h"
#include "frameworks/penwork/styles/PWStyle.h"
#include "frameworks/penwork/tools/PWObjectCreationTool.h"
#include "frameworks/penwork/tools/PWPanTool.h"
#include "frameworks/penwork/tools/PWPathPointTool.h"
#include "frameworks/penwork/tools/PWPolygonTool.h"
#include "frameworks/penwork/tools/PWRoundEndRectangleTool.h"
#include "frameworks/penwork/tools/PWTextPathTool.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace tools_test;
using Type = pf::BezierPath::ElementType;

namespace {

// Answers null unless the layer holds exactly one object, so a gesture that made none or several
// fails the caller's cast-and-assert rather than picking one of them.
pf::Ref<PWDrawableObject> onlyObject(const ToolFixture& f)
{
    return f.layer->countOfObjects() == 1 ? f.layer->objectInObjectsAtIndex(0) : nullptr;
}

// An open path through the points.
pf::Ref<PWDrawablePath> polyline(std::initializer_list<QPointF> points)
{
    pf::BezierPath path;
    // The first point opens the subpath with moveTo and each later one adds a straight segment, so
    // three points give moveTo, lineTo, lineTo and no close; an empty list leaves the path with no
    // elements.
    bool first = true;
    for (const QPointF& p : points) {
        if (first)
            path.moveTo(p);
        else
            path.lineTo(p);
        first = false;
    }
    return PWDrawablePath::drawablePathWithPath(path);
}

// Lists one point per element, the point that element ends on, and skips ClosePath, which adds
// none of its own: a closed four-corner polygon still answers just its four corners.
QList<QPointF> endPoints(const PWDrawablePath& path)
{
    QList<QPointF> points;
    // path() answers a copy: it has to outlive the loop over its elements.
    const auto copy = path.path();
    for (const auto& e : copy->elements()) {
        if (e.type == Type::ClosePath)
            continue;
        // A curve element carries its two control points before its end point, which is points[2];
        // move and line elements keep their only point in points[0].
        points.append(e.type == Type::CurveTo ? e.points[2] : e.points[0]);
    }
    return points;
}

} // namespace

TEST(ToolsMore, PaletteToolsAreRegisteredUnderTheirNames)
{
    struct Case {
        const char* name;
        const pf::Class& cls;
    };
    // Each name must answer a tool of the listed class whose registeredName gives the same name
    // back; both point-tool names share one class and differ only in mode, which is checked after
    // the loop.
    const Case cases[] = {
        {"Insert Path Point", PWPathPointTool::staticClass()},
        {"Delete Path Point", PWPathPointTool::staticClass()},
        {"Pan", PWPanTool::staticClass()},
        {"Text Path", PWTextPathTool::staticClass()},
        {"Polygon", PWPolygonTool::staticClass()},
        {"Round End Rectangle", PWRoundEndRectangleTool::staticClass()},
        {"Wedge", PWObjectCreationTool::staticClass()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto tool = PWDrawingTool::drawingToolWithName(c.name);
        ASSERT_TRUE(tool);
        EXPECT_TRUE(tool->isKindOf(c.cls));
        EXPECT_EQ(tool->registeredName(), c.name);
    }
    // The loop above has shown both names answer PWPathPointTool, so these casts succeed and
    // mode() alone tells the two apart.
    auto insert = std::dynamic_pointer_cast<PWPathPointTool>(PWDrawingTool::drawingToolWithName("Insert Path Point"));
    auto remove = std::dynamic_pointer_cast<PWPathPointTool>(PWDrawingTool::drawingToolWithName("Delete Path Point"));
    EXPECT_EQ(insert->mode(), PWPathPointTool::Mode::kInsertPoint);
    EXPECT_EQ(remove->mode(), PWPathPointTool::Mode::kDeletePoint);
}

TEST(ToolsMore, InsertPathPointSplitsTheClickedSegmentAsOneUndoStep)
{
    ToolFixture f;
    auto path = f.add(polyline({{0, 0}, {100, 0}, {100, 100}}));
    f.use("Insert Path Point");
    // The click lies one unit off the segment from (0, 0) to (100, 0); the new point is expected
    // on the segment at (50, 0), not at the click, giving four end points and one undo step.
    f.click({50, 1});
    EXPECT_EQ(endPoints(*path), (QList<QPointF>{{0, 0}, {50, 0}, {100, 0}, {100, 100}}));
    EXPECT_EQ(f.undo()->numberOfUndoActions(), 1);
    EXPECT_EQ(f.undo()->undoActionName(), "Insert Point");

    // Away from the outline, or off any path: nothing.
    f.click({30, 60});
    // (30, 60) lies inside the corner the path makes but away from both segments, and (300, 250)
    // is away from the path altogether; neither may add a point or an undo step.
    f.click({300, 250});
    EXPECT_EQ(endPoints(*path).size(), 4);
    EXPECT_EQ(f.undo()->numberOfUndoActions(), 1);

    // A single undo brings back the original three points, so the insertion was recorded as one
    // step.
    f.undo()->undo();
    EXPECT_EQ(endPoints(*path), (QList<QPointF>{{0, 0}, {100, 0}, {100, 100}}));
}

TEST(ToolsMore, DeletePathPointRemovesTheClickedPointButKeepsTwo)
{
    ToolFixture f;
    auto path = f.add(polyline({{0, 0}, {100, 0}, {100, 100}}));
    f.use("Delete Path Point");
    f.click({50, 1}); // on the outline, but no point there
    EXPECT_EQ(endPoints(*path).size(), 3);
    EXPECT_EQ(f.undo()->numberOfUndoActions(), 0);

    // (99, 1) is near the corner point at (100, 0), so that point goes and its neighbours join in
    // one straight segment, recorded as one Delete Point step.
    f.click({99, 1});
    EXPECT_EQ(endPoints(*path), (QList<QPointF>{{0, 0}, {100, 100}}));
    EXPECT_EQ(f.undo()->numberOfUndoActions(), 1);
    EXPECT_EQ(f.undo()->undoActionName(), "Delete Point");

    f.click({0, 0}); // the last two points stay
    EXPECT_EQ(endPoints(*path).size(), 2);
    EXPECT_EQ(f.undo()->numberOfUndoActions(), 1);

    f.undo()->undo();
    EXPECT_EQ(endPoints(*path), (QList<QPointF>{{0, 0}, {100, 0}, {100, 100}}));
}

TEST(ToolsMore, PointToolsLeaveParametricPathsAlone)
{
    ToolFixture f;
    // The arc is made from a centre, radius and angles rather than free points; both point tools
    // click where its circle of radius 50 meets the axes through the centre and must leave its
    // elements and the undo stack untouched.
    auto arc = f.add(PWArcPath::arcPathWithCentre({100, 100}, 50, 0, 180));
    const auto before = arc->path()->elements();
    for (const char* name : {"Insert Path Point", "Delete Path Point"}) {
        f.use(name);
        f.click({150, 100});
        f.click({100, 150});
    }
    EXPECT_EQ(arc->path()->elements(), before);
    EXPECT_EQ(f.undo()->numberOfUndoActions(), 0);
}

TEST(ToolsMore, PanScrollsTheViewByTheDragAndEditsNothing)
{
    ToolFixture f;
    f.addRect({10, 10, 40, 40});
    // At scale 2 one screen unit is half a drawing unit, and the visible rectangle starts at the
    // origin.
    f.view.m_scale = 2.0;
    f.view.visible = QRectF(0, 0, 200, 150);
    f.use("Pan");
    // A real view reports the mouse in drawing coordinates, which shift as it scrolls: map
    // each screen position through the view as it is at that moment.
    auto at = [&](QPointF screen) { return f.view.visible.topLeft() + screen / f.view.m_scale; };
    // Down at (100, 100), four drags of (25, 15) screen units and the up at (200, 160) add up to
    // 100 by 60 screen units.
    f.controller.mouseDown(f.view, at({100, 100}), Qt::NoModifier, 1);
    for (int i = 1; i <= 4; ++i)
        f.controller.mouseDragged(f.view, at(QPointF(100, 100) + QPointF(25, 15) * i), Qt::NoModifier);
    f.controller.mouseUp(f.view, at({200, 160}), Qt::NoModifier);
    // 100 by 60 screen units at a scale of 2: the drawing moved 50 by 30 with the mouse.
    EXPECT_NEAR(f.view.visible.left(), -50, 1e-9);
    EXPECT_NEAR(f.view.visible.top(), -30, 1e-9);
    // Panning only shifts the visible rectangle; its size stays 200 by 150.
    EXPECT_EQ(f.view.visible.size(), QSizeF(200, 150));
    // The rectangle under the drag must neither move nor become selected, and panning records no
    // undo.
    EXPECT_EQ(f.layer->countOfObjects(), 1);
    EXPECT_EQ(f.layer->countOfSelection(), 0);
    EXPECT_EQ(f.undo()->numberOfUndoActions(), 0);
}

TEST(ToolsMore, TextPathFollowsTheDragWithTheTextStyleAndStartsEditing)
{
    // The start-editing switch is class-wide, so it is saved here and restored straight after the
    // drag.
    const bool saved = PWTextShape::startEditingOnObjectCreation();
    PWTextShape::setStartEditingOnObjectCreation(true);
    // A graphic creation style would hide the text: the text path keeps the text style.
    PWObjectCreationTool::setStyleForCreatedObjects(PWStyle::defaultStyle());
    ToolFixture f;
    f.use("Text Path");
    f.drag({10, 20}, {110, 20});
    // The creation style is cleared as soon as the gesture is done so later tests do not inherit
    // it.
    PWObjectCreationTool::setStyleForCreatedObjects(nullptr);
    PWTextShape::setStartEditingOnObjectCreation(saved);

    auto textPath = std::dynamic_pointer_cast<PWTextPath>(onlyObject(f));
    ASSERT_TRUE(textPath);
    // The drag's two ends become the text path's only two end points.
    EXPECT_EQ(endPoints(*textPath), (QList<QPointF>{{10, 20}, {110, 20}}));
    EXPECT_TRUE(textPath->textAdornment());
    ASSERT_EQ(f.view.editedText.size(), 1);
    EXPECT_EQ(f.view.editedText[0], textPath.get());
    // Its creation becomes an undo step when the typing ends (the view's part).
    EXPECT_EQ(f.undo()->numberOfUndoActions(), 0);
}

TEST(ToolsMore, PolygonClicksCornersOfAClosedStraightPath)
{
    ToolFixture f;
    f.use("Polygon");
    // Fetched by name so its gesture state can be read between clicks.
    auto tool = std::dynamic_pointer_cast<PWPolygonTool>(PWDrawingTool::drawingToolWithName("Polygon"));
    f.click({10, 10});
    f.drag({60, 0}, {60, 10}); // a drag places the corner where it ends
    f.click({60, 60});
    f.click({10, 60});
    // Four corners in, the polygon is still open: it exists only as the layer's pending object,
    // not among the layer's objects.
    EXPECT_TRUE(tool->isGestureInProgress());
    EXPECT_EQ(f.layer->countOfObjects(), 0);
    ASSERT_TRUE(f.layer->pendingObject());
    // The double click ends the gesture at the last corner without adding a fifth corner, as the
    // four end points below show.
    f.click({10, 60}, Qt::NoModifier, 2);
    EXPECT_FALSE(tool->isGestureInProgress());

    auto polygon = std::dynamic_pointer_cast<PWDrawablePath>(onlyObject(f));
    ASSERT_TRUE(polygon);
    EXPECT_EQ(endPoints(*polygon), (QList<QPointF>{{10, 10}, {60, 10}, {60, 60}, {10, 60}}));
    EXPECT_TRUE(polygon->isPathClosed());
    const auto polygonPath = polygon->path();
    // A polygon has only straight sides, so no element may be a curve.
    for (const auto& e : polygonPath->elements())
        EXPECT_NE(e.type, Type::CurveTo);
    EXPECT_EQ(f.undo()->numberOfUndoActions(), 1);
    EXPECT_EQ(f.undo()->undoActionName(), "New Polygon");

    // Return ends a polygon too; Escape abandons one.
    f.click({100, 100});
    f.click({150, 100});
    f.click({150, 150});
    // keyDown answers true when the key was used; Return commits the three-corner polygon as the
    // second object.
    EXPECT_TRUE(f.controller.keyDown(f.view, Qt::Key_Return, Qt::NoModifier));
    EXPECT_EQ(f.layer->countOfObjects(), 2);
    f.click({200, 100});
    f.click({250, 100});
    f.click({250, 150});
    // Escape drops the pending third polygon without adding it; a second Escape, with no gesture
    // open, is not taken and answers false.
    EXPECT_TRUE(f.controller.keyDown(f.view, Qt::Key_Escape, Qt::NoModifier));
    EXPECT_EQ(f.layer->countOfObjects(), 2);
    EXPECT_FALSE(f.layer->pendingObject());
    EXPECT_FALSE(f.controller.keyDown(f.view, Qt::Key_Escape, Qt::NoModifier));

    // Each committed polygon is its own undo step, so two undos empty the layer.
    f.undo()->undo();
    f.undo()->undo();
    EXPECT_EQ(f.layer->countOfObjects(), 0);
}

TEST(ToolsMore, DraggedShapesTakeTheirGeometryFromTheDrag)
{
    ToolFixture f;
    f.use("Round End Rectangle");
    // A 100 by 30 drag makes a capsule whose corner radius is half the shorter side: 30 / 2 = 15.
    f.drag({10, 10}, {110, 40});
    auto capsule = std::dynamic_pointer_cast<PWRoundRectShape>(onlyObject(f));
    ASSERT_TRUE(capsule);
    EXPECT_EQ(capsule->logicalBounds(), QRectF(10, 10, 100, 30));
    EXPECT_DOUBLE_EQ(capsule->cornerRadius(), 15.0);
    EXPECT_EQ(capsule->cornerFlags(), PWRoundRectShape::kAllCorners);
    // Here the shorter side is the width, 20, so the radius is 10.
    f.drag({200, 10}, {220, 90}); // taller than wide
    auto tall = std::dynamic_pointer_cast<PWRoundRectShape>(f.layer->objectInObjectsAtIndex(1));
    ASSERT_TRUE(tall);
    EXPECT_DOUBLE_EQ(tall->cornerRadius(), 10.0);

    f.use("Wedge");
    // The drag start is the wedge's centre and the drag length its radius: (100, 200) to (100,
    // 240) gives 40.
    f.drag({100, 200}, {100, 240});
    ASSERT_EQ(f.layer->countOfObjects(), 3);
    auto wedge = std::dynamic_pointer_cast<PWArcPath>(f.layer->objectInObjectsAtIndex(2));
    ASSERT_TRUE(wedge);
    EXPECT_EQ(wedge->arcType(), PWArcPath::kPieWedge);
    EXPECT_EQ(wedge->location(), QPointF(100, 200));
    EXPECT_DOUBLE_EQ(wedge->radius(), 40.0);
    EXPECT_TRUE(wedge->isPathClosed());

    // Three shapes give three undo steps, and undoing all three empties the layer.
    EXPECT_EQ(f.undo()->numberOfUndoActions(), 3);
    for (int i = 0; i < 3; ++i)
        f.undo()->undo();
    EXPECT_EQ(f.layer->countOfObjects(), 0);
}

TEST(ToolsMore, DegenerateGesturesCreateNothing)
{
    for (const char* name :
         {"Round End Rectangle", "Wedge", "Text Path", "Polygon", "Insert Path Point", "Delete Path Point"}) {
        SCOPED_TRACE(name);
        ToolFixture f;
        f.use(name);
        // Each tool gets a click, a drag of half a unit each way and a double click at nearly the
        // same place; none may leave an object, a pending object, an undo step or text being
        // edited.
        f.click({40, 40});
        f.drag({40, 40}, {40.5, 40.5});
        f.click({40.5, 40.5}, Qt::NoModifier, 2);
        EXPECT_EQ(f.layer->countOfObjects(), 0);
        EXPECT_FALSE(f.layer->pendingObject());
        EXPECT_EQ(f.undo()->numberOfUndoActions(), 0);
        EXPECT_TRUE(f.view.editedText.isEmpty());
    }
    // Polygons of two corners, or of corners on one line.
    ToolFixture f;
    f.use("Polygon");
    // Two corners closed by a double click are too few for a polygon, so it is dropped.
    f.click({10, 10});
    f.click({50, 10});
    f.click({50, 10}, Qt::NoModifier, 2);
    // Three corners on the line y = 50, ended with Return, enclose nothing and are dropped as
    // well.
    f.click({10, 50});
    f.click({30, 50});
    f.click({60, 50});
    f.controller.keyDown(f.view, Qt::Key_Return, Qt::NoModifier);
    EXPECT_EQ(f.layer->countOfObjects(), 0);
    EXPECT_FALSE(f.layer->pendingObject());
    EXPECT_EQ(f.undo()->numberOfUndoActions(), 0);
}
