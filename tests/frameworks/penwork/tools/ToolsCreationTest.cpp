/*
 * Tests for the creation tools and the zoom tool. Each test drives the tools through ToolFixture
 * clicks, drags, keys and modifiers, then checks the objects on the fixture's layer, the
 * selection, the undo stack, styles and the view's records. Tools come from
 * PWDrawingTool::drawingToolWithName and their settings are process-wide, as are the creation
 * style and the text-editing flag. Tests that change a prototype or one of these settings put it
 * back or clear it before returning, so later tests start from the defaults.
 */
#include "ToolsTestSupport.h"

#include "frameworks/penwork/drawables/PWArcPath.h"
#include "frameworks/penwork/drawables/PWDrawablePath.h"
#include "frameworks/penwork/drawables/PWImageShape.h"
#include "frameworks/penwork/drawables/PWRegularPolygonPath.h"
#include "frameworks/penwork/drawables/PWRoundRectShape.h"
#include "frameworks/penwork/drawables/PWTextShape.h"
#include "frameworks/penwork/layers/PWGridLayer.h"
#include "frameworks/penwork/styles/PWFill.h"
#include "frameworks/penwork/styles/PWStyle.h"
#include "frameworks/penwork/tools/PWBezierPathTool.h"
#include "frameworks/penwork/tools/PWFreehandTool.h"
#include "frameworks/penwork/tools/PWObjectCreationTool.h"
#include "frameworks/penwork/tools/PWZoomTool.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cmath>

using namespace tools_test;

namespace {

// Compares left, top, width and height one at a time, so a failure names the component that is
// off. The default tolerance absorbs floating-point rounding in the computed bounds.
void expectRectNear(const QRectF& actual, const QRectF& expected, double tolerance = 1e-6)
{
    EXPECT_NEAR(actual.left(), expected.left(), tolerance);
    EXPECT_NEAR(actual.top(), expected.top(), tolerance);
    EXPECT_NEAR(actual.width(), expected.width(), tolerance);
    EXPECT_NEAR(actual.height(), expected.height(), tolerance);
}

// Returns null unless the layer holds exactly one object. A test asserting on the result therefore
// also fails when a gesture made nothing or made extra objects.
pf::Ref<PWDrawableObject> onlyObject(const ToolFixture& f)
{
    return f.layer->countOfObjects() == 1 ? f.layer->objectInObjectsAtIndex(0) : nullptr;
}

} // namespace

// Each tool is dragged from (60, 40) back to (10, 10). The box must be normalised to left 10, top
// 10, width 50, height 30. The creation must also leave one "New …" undo action that undo removes
// and redo restores.
TEST(ToolsCreation, BoxToolsMakeTheirObjectFromTheDrag)
{
    // Holds the tool name and the class the created object must be. The rectangle and oval tools
    // both expect PWDrawableShape; the round rectangle tool expects its subclass.
    struct Case {
        QString tool;
        const pf::Class& cls;
    };
    const Case cases[] = {
        {kPWRectangleToolName, PWDrawableShape::staticClass()},
        {kPWRoundRectangleToolName, PWRoundRectShape::staticClass()},
        {kPWOvalToolName, PWDrawableShape::staticClass()},
    };
    for (const Case& c : cases) {
        // Labels failures with the tool name, since every case runs in the same test.
        SCOPED_TRACE(c.tool.toStdString());
        ToolFixture f;
        f.use(c.tool);
        f.drag({60, 40}, {10, 10}); // dragged up and left: the box is normalised
        auto object = onlyObject(f);
        ASSERT_TRUE(object);
        EXPECT_TRUE(object->isKindOf(c.cls));
        expectRectNear(object->logicalBounds(), {10, 10, 50, 30});
        // After mouse-up the object is committed: it is no longer pending, and the layer's pending
        // slot is empty.
        EXPECT_FALSE(object->isPendingCreation());
        EXPECT_FALSE(f.layer->pendingObject());
        EXPECT_TRUE(f.layer->isSelectedObject(object.get()));
        EXPECT_EQ(f.undo()->numberOfUndoActions(), 1);
        EXPECT_TRUE(f.undo()->undoActionName().startsWith("New ")) << f.undo()->undoActionName().toStdString();
        f.undo()->undo();
        EXPECT_EQ(f.layer->countOfObjects(), 0);
        f.undo()->redo();
        EXPECT_EQ(f.layer->countOfObjects(), 1);
    }
}

TEST(ToolsCreation, ModifiersConstrainAndCentreTheBox)
{
    ToolFixture f;
    f.use(kPWRectangleToolName);
    // Shift squares the box on its longer side: the drag spans 50 by 20, so the result is 50 by 50
    // from (10, 10).
    f.drag({10, 10}, {60, 30}, Qt::ShiftModifier);
    expectRectNear(f.layer->objectInObjectsAtIndex(0)->logicalBounds(), {10, 10, 50, 50});
    // Alt treats the press point as the centre. The end (120, 110) gives half-extents 20 and 10,
    // so the box is (80, 90) with size 40 by 20.
    f.drag({100, 100}, {120, 110}, Qt::AltModifier);
    expectRectNear(f.layer->objectInObjectsAtIndex(1)->logicalBounds(), {80, 90, 40, 20});
}

TEST(ToolsCreation, PointsSnapToTheGridUnlessControlIsHeld)
{
    ToolFixture f;
    // With grid snapping on, both drag ends are snapped, so the expected box is built from the
    // grid's own snapped points.
    f.drawing->setSnapsToGrid(true);
    auto grid = f.drawing->gridLayer();
    ASSERT_TRUE(grid);
    const QPointF a(11.3, 12.7), b(93.1, 47.9);
    f.use(kPWRectangleToolName);
    f.drag(a, b);
    expectRectNear(f.layer->objectInObjectsAtIndex(0)->logicalBounds(),
                   QRectF(grid->snapPointToGrid(a), grid->snapPointToGrid(b)).normalized());
    // Guards the check above: if a were already on the grid, the comparison would not show that
    // snapping took place.
    ASSERT_NE(grid->snapPointToGrid(a), a);
    // Qt reports the Control key as MetaModifier on macOS. With it held the raw points are used;
    // QRectF(a, b) is already normalised because a lies above and left of b.
    f.drag(a, b, Qt::MetaModifier);
    expectRectNear(f.layer->objectInObjectsAtIndex(1)->logicalBounds(), QRectF(a, b));
}

// A plain click and a half-point drag are both too small to make a shape. Neither may leave an
// object, a pending object or an undo action.
TEST(ToolsCreation, DegenerateGesturesCreateNothing)
{
    for (const QString& name : {kPWRectangleToolName, kPWOvalToolName, kPWLineToolName,
                                kPWStandardRegularPolygonPathToolName, kPWArcToolName, kPWFreehandToolName}) {
        SCOPED_TRACE(name.toStdString());
        ToolFixture f;
        f.use(name);
        f.click({40, 40});
        f.drag({40, 40}, {40.5, 40.5});
        EXPECT_EQ(f.layer->countOfObjects(), 0);
        EXPECT_FALSE(f.layer->pendingObject());
        EXPECT_EQ(f.undo()->numberOfUndoActions(), 0);
    }
}

// The polygon tool takes its centre from the press point and its radius and angle from the offset
// to the release point. For (100, 100) to (100, 140) the offset is (0, 40): radius 40, angle
// atan2(40, 0) = π/2.
TEST(ToolsCreation, CentredToolsTakeCentreRadiusAndAngleFromTheDrag)
{
    ToolFixture f;
    auto polygonTool = std::dynamic_pointer_cast<PWObjectCreationTool>(
        PWDrawingTool::drawingToolWithName(kPWStandardRegularPolygonPathToolName));
    // As the application configures it: a five-pointed star.
    auto prototype = std::dynamic_pointer_cast<PWRegularPolygonPath>(polygonTool->prototype());
    ASSERT_TRUE(prototype);
    // The prototype belongs to the shared tool. Its settings are saved here and restored after the
    // checks so the star setup does not carry into other tests.
    const int sides = prototype->numberOfSides();
    const bool star = prototype->isStar();
    const double inner = prototype->innerRadius();
    prototype->setNumberOfSides(5);
    prototype->setStar(true);
    prototype->setInnerRadius(0.38);

    f.use(kPWStandardRegularPolygonPathToolName);
    f.drag({100, 100}, {100, 140});
    auto polygon = std::dynamic_pointer_cast<PWRegularPolygonPath>(onlyObject(f));
    ASSERT_TRUE(polygon);
    // The created polygon copies the prototype's sides, star flag and inner radius, while
    // location, radius and angle come from the drag.
    EXPECT_EQ(polygon->location(), QPointF(100, 100));
    EXPECT_DOUBLE_EQ(polygon->radius(), 40.0);
    EXPECT_NEAR(polygon->angle(), M_PI / 2, 1e-9);
    EXPECT_EQ(polygon->numberOfSides(), 5);
    EXPECT_TRUE(polygon->isStar());
    EXPECT_DOUBLE_EQ(polygon->innerRadius(), 0.38);
    // The prototype itself stays out of the drawing.
    EXPECT_FALSE(prototype->container());
    prototype->setNumberOfSides(sides);
    prototype->setStar(star);
    prototype->setInnerRadius(inner);

    ToolFixture g;
    g.use(kPWArcToolName);
    // Shift keeps the angle to 15 degree steps: 40 degrees becomes 45.
    const double a = 40.0 * M_PI / 180.0;
    // The release point lies 30 units from the centre at 40 degrees, so the radius must be 30
    // whatever the angle snapping does.
    g.drag({50, 50}, QPointF(50, 50) + 30.0 * QPointF(std::cos(a), std::sin(a)), Qt::ShiftModifier);
    auto arc = std::dynamic_pointer_cast<PWArcPath>(onlyObject(g));
    ASSERT_TRUE(arc);
    EXPECT_EQ(arc->location(), QPointF(50, 50));
    EXPECT_NEAR(arc->radius(), 30.0, 1e-9);
    // The start angle is checked in degrees. Adding 360 before fmod maps a negative value such as
    // -315 into 0 to 360, so it compares with 45.
    EXPECT_NEAR(std::fmod(arc->startAngle() + 360.0, 360.0), 45.0, 1e-6);
}

TEST(ToolsCreation, LineToolDrawsAndConstrainsLines)
{
    ToolFixture f;
    f.use(kPWLineToolName);
    f.drag({10, 10}, {70, 30});
    auto line = std::dynamic_pointer_cast<PWDrawablePath>(onlyObject(f));
    ASSERT_TRUE(line);
    auto path = line->path();
    // A straight line is a two-element path: a move to the press point and a line to the release
    // point.
    ASSERT_EQ(path->elementCount(), 2);
    EXPECT_EQ(path->firstPoint(), QPointF(10, 10));
    EXPECT_EQ(path->currentPoint(), QPointF(70, 30));
    EXPECT_EQ(f.undo()->undoActionName(), "New Line");

    // Shift constrains the line. The release point is only 4 above the start over a run of 60, so
    // it snaps to horizontal and keeps y = 100.
    f.drag({10, 100}, {70, 104}, Qt::ShiftModifier);
    auto flat = std::dynamic_pointer_cast<PWDrawablePath>(f.layer->objectInObjectsAtIndex(1));
    EXPECT_NEAR(flat->path()->currentPoint().y(), 100.0, 1e-9);
}

// The class-wide creation style applies until a tool is given its own style, which then wins for
// that tool. Each change posts kPWDrawingToolCreatedObjectsStyleDidChange.
TEST(ToolsCreation, CreationStyleComesFromTheToolThenTheSharedStyle)
{
    ToolFixture f;
    auto rectangle =
        std::dynamic_pointer_cast<PWObjectCreationTool>(PWDrawingTool::drawingToolWithName(kPWRectangleToolName));
    auto shared = PWStyle::styleWithFillColour(pf::Color(QColor(Qt::green)), pf::Color(QColor(Qt::black)));
    auto own = PWStyle::styleWithFillColour(pf::Color(QColor(Qt::blue)), pf::Color(QColor(Qt::black)));
    NotificationCounter changes(kPWDrawingToolCreatedObjectsStyleDidChange);

    // Both styles are made sharable so the new objects hold these very instances, which lets the
    // style checks compare by identity.
    shared->setStyleSharable(true);
    own->setStyleSharable(true);
    PWObjectCreationTool::setStyleForCreatedObjects(shared);
    ASSERT_EQ(changes.count(), 1);
    // The class-wide change carries the new style in its info under "style".
    EXPECT_EQ(pf::objectCast<PWStyle>(changes.infos[0].value("style")), shared);
    f.use(kPWRectangleToolName);
    f.drag({0, 0}, {20, 20});
    EXPECT_EQ(f.layer->objectInObjectsAtIndex(0)->style(), shared);

    rectangle->setStyle(own);
    EXPECT_EQ(changes.count(), 2);
    // The per-tool change is posted with the tool itself as the notification object.
    EXPECT_EQ(changes.objects[1], rectangle.get());
    f.drag({30, 0}, {50, 20});
    EXPECT_EQ(f.layer->objectInObjectsAtIndex(1)->style(), own);

    // Clears both styles so later tests fall back to the default creation style.
    rectangle->setStyle(nullptr);
    PWObjectCreationTool::setStyleForCreatedObjects(nullptr);
}

// A new object takes the creation style itself only if the style is sharable or registered.
// Otherwise each object gets its own copy, and two objects from the same style do not share it.
TEST(ToolsCreation, NewObjectsShareTheCreationStyleOnlyWhenItIsMeantToBeShared)
{
    // Precondition for the "private" case: if styles were sharable by default, an unflagged style
    // would be shared too.
    ASSERT_FALSE(PWStyle::stylesAreSharableByDefault());
    struct Case {
        const char* name;
        bool sharable;
        bool registered;
        bool shared;
    };
    const Case cases[] = {
        {"private", false, false, false},
        {"sharable", true, false, true},
        {"library", false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ToolFixture f;
        auto creation = PWStyle::styleWithFillColour(pf::Color(QColor(Qt::green)), pf::Color(QColor(Qt::black)));
        creation->setStyleSharable(c.sharable);
        creation->setStyleRegistered(c.registered);
        PWObjectCreationTool::setStyleForCreatedObjects(creation);
        f.use(kPWOvalToolName);
        f.drag({0, 0}, {20, 20});
        f.use(kPWRectangleToolName);
        f.drag({30, 0}, {50, 20});
        ASSERT_EQ(f.layer->countOfObjects(), 2);
        const pf::Ref<PWStyle> first = f.layer->objectInObjectsAtIndex(0)->style();
        const pf::Ref<PWStyle> second = f.layer->objectInObjectsAtIndex(1)->style();
        EXPECT_EQ(first == creation, c.shared);
        EXPECT_EQ(first == second, c.shared);
        auto fillOf = [](const pf::Ref<PWStyle>& style) {
            return style->renderersOfClass<PWFill>().value(0)->colour();
        };
        EXPECT_EQ(fillOf(second), pf::Color(QColor(Qt::green)));

        // Recolouring the second object's style shows whether the first holds the same instance.
        // Shared cases turn red; the private case stays green.
        second->setFillColour(pf::Color(QColor(Qt::red)));
        EXPECT_EQ(fillOf(first), c.shared ? pf::Color(QColor(Qt::red)) : pf::Color(QColor(Qt::green)));
        PWObjectCreationTool::setStyleForCreatedObjects(nullptr);
    }
}

TEST(ToolsCreation, CommandClickPicksUpAStyleWhenEnabled)
{
    ToolFixture f;
    auto picked = PWStyle::styleWithFillColour(pf::Color(QColor(Qt::yellow)), pf::Color(QColor(Qt::black)));
    auto source = f.addRect({10, 10, 40, 40});
    source->setStyle(picked);
    auto oval = std::dynamic_pointer_cast<PWObjectCreationTool>(PWDrawingTool::drawingToolWithName(kPWOvalToolName));
    f.use(kPWOvalToolName);

    oval->setStylePickupEnabled(false);
    // Qt reports the Command key as ControlModifier on macOS. With pick-up disabled, the drag over
    // the source rectangle just creates an oval.
    f.drag({30, 30}, {80, 80}, Qt::ControlModifier);
    EXPECT_EQ(f.layer->countOfObjects(), 2); // created, no pick-up
    EXPECT_NE(PWObjectCreationTool::styleForCreatedObjects(), picked);

    oval->setStylePickupEnabled(true);
    // With pick-up enabled, the same gesture over the source takes its style as the creation style
    // and creates nothing, so the count stays at 2.
    f.drag({30, 30}, {80, 80}, Qt::ControlModifier);
    EXPECT_EQ(f.layer->countOfObjects(), 2); // picked up, nothing created
    EXPECT_EQ(PWObjectCreationTool::styleForCreatedObjects(), picked);
    PWObjectCreationTool::setStyleForCreatedObjects(nullptr);
}

TEST(ToolsCreation, ImageToolPlacesItsPicture)
{
    ToolFixture f;
    auto imageTool =
        std::dynamic_pointer_cast<PWObjectCreationTool>(PWDrawingTool::drawingToolWithName(kPWImageToolName));
    f.use(kPWImageToolName);
    f.drag({0, 0}, {30, 30});
    // With no prototype the image tool has no picture, so a drag places nothing.
    EXPECT_EQ(f.layer->countOfObjects(), 0); // nothing to place yet

    QImage picture(8, 4, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    imageTool->setPrototype(PWImageShape::imageShapeWithImage(picture));
    f.drag({10, 20}, {50, 40});
    auto image = std::dynamic_pointer_cast<PWImageShape>(onlyObject(f));
    ASSERT_TRUE(image);
    // The placed image takes the dragged box, 40 by 20, not its own 8 by 4 aspect, while the
    // picture keeps its pixel size.
    expectRectNear(image->logicalBounds(), {10, 20, 40, 20});
    EXPECT_EQ(image->image().size(), picture.size());
    imageTool->setPrototype(nullptr);
}

TEST(ToolsCreation, TextToolMakesABoxAndStartsEditing)
{
    const bool saved = PWTextShape::startEditingOnObjectCreation();
    // The flag is process-wide, so its old value is saved above and restored at the end.
    PWTextShape::setStartEditingOnObjectCreation(true);
    ToolFixture f;
    f.use(kPWTextToolName);
    f.click({20, 30});
    auto text = std::dynamic_pointer_cast<PWTextShape>(onlyObject(f));
    ASSERT_TRUE(text);
    // A click gives a box at the click point with a default size of 200 by 40. With the flag on,
    // editing starts on the new shape, which the fixture's view records.
    expectRectNear(text->logicalBounds(), QRectF(QPointF(20, 30), QSizeF(200, 40)));
    ASSERT_EQ(f.view.editedText.size(), 1);
    EXPECT_EQ(f.view.editedText[0], text.get());

    PWTextShape::setStartEditingOnObjectCreation(false);
    // With the flag off, a drag sizes the text box from the gesture (80 by 60), and no further
    // editing is recorded.
    f.drag({0, 100}, {80, 160});
    EXPECT_EQ(f.layer->countOfObjects(), 2);
    expectRectNear(f.layer->objectInObjectsAtIndex(1)->logicalBounds(), {0, 100, 80, 60});
    EXPECT_EQ(f.view.editedText.size(), 1);
    PWTextShape::setStartEditingOnObjectCreation(saved);
}

TEST(ToolsCreation, NewTextTakesACopyOfTheDefaultTextStyleNotTheGraphicStyle)
{
    const bool saved = PWTextShape::startEditingOnObjectCreation();
    PWTextShape::setStartEditingOnObjectCreation(false);
    const pf::Ref<PWStyle> previous = PWObjectCreationTool::styleForCreatedObjects();
    // A red graphic creation style is installed to show that text shapes ignore it.
    PWObjectCreationTool::setStyleForCreatedObjects(PWStyle::styleWithFillColour(pf::Color::red(), pf::Color::black()));
    ToolFixture f;
    f.use(kPWTextToolName);
    f.click({20, 30});
    f.click({20, 130});
    ASSERT_EQ(f.layer->countOfObjects(), 2);
    auto first = std::dynamic_pointer_cast<PWTextShape>(f.layer->objectInObjectsAtIndex(0));
    auto second = std::dynamic_pointer_cast<PWTextShape>(f.layer->objectInObjectsAtIndex(1));
    ASSERT_TRUE(first && second);
    ASSERT_TRUE(first->textAdornment());
    // Each text shape gets its own copy of the default text style, so the two styles differ from
    // each other and from the default itself.
    EXPECT_NE(first->style(), second->style());
    EXPECT_NE(first->style(), PWStyle::defaultTextStyle());
    PWObjectCreationTool::setStyleForCreatedObjects(previous);
    PWTextShape::setStartEditingOnObjectCreation(saved);
}

TEST(ToolsCreation, BezierPathToolClicksCornersAndDragsCurves)
{
    ToolFixture f;
    f.use(kPWPathToolName);
    auto tool = std::dynamic_pointer_cast<PWBezierPathTool>(PWDrawingTool::drawingToolWithName(kPWPathToolName));
    f.click({10, 10});
    f.click({60, 10});
    // After two clicks the path is still under construction: it sits in the layer's pending slot
    // and is not yet counted as an object.
    EXPECT_TRUE(tool->isGestureInProgress());
    ASSERT_TRUE(f.layer->pendingObject());
    EXPECT_EQ(f.layer->countOfObjects(), 0);
    // Dragging sets the outgoing handle at (80, 60). The incoming handle mirrors it through the
    // point: 60 - (80 - 60) = 40, giving (40, 60).
    f.drag({60, 60}, {80, 60}); // a curve through (60, 60)
    f.click({10, 60});
    // A click count of 2 at the last point ends the path without adding a point. The path ends
    // with four elements: move, line to (60, 10), curve to (60, 60), curve to (10, 60).
    f.click({10, 60}, Qt::NoModifier, 2); // double click ends
    EXPECT_FALSE(tool->isGestureInProgress());
    auto path = std::dynamic_pointer_cast<PWDrawablePath>(onlyObject(f));
    ASSERT_TRUE(path);
    auto bezier = path->path();
    ASSERT_EQ(bezier->elementCount(), 4);
    EXPECT_EQ(bezier->elementAt(1).type, pf::BezierPath::ElementType::LineTo);
    EXPECT_EQ(bezier->elementAt(2).type, pf::BezierPath::ElementType::CurveTo);
    EXPECT_EQ(bezier->elementAt(3).type, pf::BezierPath::ElementType::CurveTo);
    // The handle behind (60, 60) mirrors the dragged one ahead of it.
    EXPECT_EQ(bezier->elementAt(2).points[1], QPointF(40, 60));
    EXPECT_EQ(bezier->elementAt(3).points[0], QPointF(80, 60));
    EXPECT_EQ(f.undo()->numberOfUndoActions(), 1);
    EXPECT_EQ(f.undo()->undoActionName(), "New Path");
    // The whole path, however many clicks it took, is one undo action.
    f.undo()->undo();
    EXPECT_EQ(f.layer->countOfObjects(), 0);
}

TEST(ToolsCreation, BezierPathEndsByKeyOrByClosing)
{
    ToolFixture f;
    f.use(kPWPathToolName);
    // Return and Escape both end the path and keep it, so two paths exist after the loop.
    for (int key : {Qt::Key_Return, Qt::Key_Escape}) {
        f.click({10, 10});
        f.click({50, 10});
        EXPECT_TRUE(f.controller.keyDown(f.view, key, Qt::NoModifier));
    }
    EXPECT_EQ(f.layer->countOfObjects(), 2);
    // With no path under way, Return is not handled and keyDown reports false.
    EXPECT_FALSE(f.controller.keyDown(f.view, Qt::Key_Return, Qt::NoModifier));

    // A click on the first point closes the path.
    f.click({100, 100});
    f.click({150, 100});
    f.click({150, 150});
    // (101, 101) lands close enough to the first point (100, 100) to count as a click on it, so
    // the path is closed and committed.
    f.click({101, 101});
    ASSERT_EQ(f.layer->countOfObjects(), 3);
    auto closed = std::dynamic_pointer_cast<PWDrawablePath>(f.layer->objectInObjectsAtIndex(2))->path();
    EXPECT_EQ(closed->elementAt(closed->elementCount() - 1).type, pf::BezierPath::ElementType::ClosePath);

    // One point is no path.
    f.click({200, 200});
    // The key is handled, but a single point makes no object, and the pending path is dropped.
    EXPECT_TRUE(f.controller.keyDown(f.view, Qt::Key_Return, Qt::NoModifier));
    EXPECT_EQ(f.layer->countOfObjects(), 3);
    EXPECT_FALSE(f.layer->pendingObject());
}

TEST(ToolsCreation, SwitchingToolsEndsAPathUnderConstruction)
{
    ToolFixture f;
    // With auto-revert on, the controller goes back to the selection tool once a path ends.
    f.controller.toggleAutoRevertAction();
    f.use(kPWPathToolName);
    f.click({10, 10});
    f.click({50, 10});
    // Still under way: no revert yet.
    EXPECT_EQ(f.controller.currentTool()->registeredName(), kPWPathToolName);
    // Switching tools mid-path commits the path rather than discarding it.
    f.controller.setCurrentTool(PWDrawingTool::selectionTool());
    EXPECT_EQ(f.layer->countOfObjects(), 1);
    EXPECT_FALSE(f.layer->pendingObject());

    f.use(kPWPathToolName);
    f.click({10, 50});
    f.click({50, 50});
    // Ending a path by key triggers the auto-revert, so the selection tool is current afterwards.
    f.controller.keyDown(f.view, Qt::Key_Enter, Qt::NoModifier);
    EXPECT_EQ(f.controller.currentTool(), PWDrawingTool::selectionTool());
}

TEST(ToolsCreation, FreehandSimplifiesTheTrace)
{
    // A straight trace with a little wobble comes down to its ends.
    QList<QPointF> trace;
    // The wobble is 0.2, under the 1.0 tolerance, so only the two ends survive. In the corner
    // case, (10, 0) is 5 from the chord from (0, 0) to (10, 10), so it is kept.
    for (int i = 0; i <= 100; ++i)
        trace.append({double(i), (i % 2) * 0.2});
    EXPECT_EQ(PWFreehandTool::simplifiedPoints(trace, 1.0), (QList<QPointF>{trace.front(), trace.back()}));
    // A corner survives.
    const QList<QPointF> corner{{0, 0}, {5, 0}, {10, 0}, {10, 5}, {10, 10}};
    EXPECT_EQ(PWFreehandTool::simplifiedPoints(corner, 0.5), (QList<QPointF>{{0, 0}, {10, 0}, {10, 10}}));

    ToolFixture f;
    f.use(kPWFreehandToolName);
    // The controller is driven directly to send 60 drag events along half a sine wave of height
    // 40.
    f.controller.mouseDown(f.view, {0, 0}, Qt::NoModifier, 1);
    for (int i = 1; i <= 60; ++i) {
        const double t = i / 60.0 * M_PI;
        f.controller.mouseDragged(f.view, {100 * t, 40 * std::sin(t)}, Qt::NoModifier);
    }
    f.controller.mouseUp(f.view, {100 * M_PI, 0}, Qt::NoModifier);
    auto path = std::dynamic_pointer_cast<PWDrawablePath>(onlyObject(f));
    ASSERT_TRUE(path);
    // The fitted path uses curves and far fewer elements than the 61 samples, yet it keeps the
    // wave's height to within 3.
    EXPECT_LT(path->path()->elementCount(), 30);
    EXPECT_GE(path->path()->elementCount(), 3);
    EXPECT_EQ(path->path()->elementAt(1).type, pf::BezierPath::ElementType::CurveTo);
    EXPECT_NEAR(path->logicalBounds().height(), 40.0, 3.0);
    EXPECT_EQ(f.undo()->numberOfUndoActions(), 1);
}

TEST(ToolsZoom, ClicksAndDragsZoomTheView)
{
    ToolFixture f;
    auto zoom = std::dynamic_pointer_cast<PWZoomTool>(PWDrawingTool::drawingToolWithName(kPWZoomToolName));
    f.use(kPWZoomToolName);
    // A locked layer does not stop zooming, because the tool changes only the view.
    f.layer->setLocked(true); // the zoom tool works on any layer
    f.click({100, 100});
    ASSERT_EQ(f.view.zoomedTo.size(), 1);
    // A plain click zooms in to a 200 by 150 rectangle centred on (100, 100). An Alt click doubles
    // it to 400 by 300, and with zoomsOut set a plain click doubles again to 800 by 600: 100 - 400
    // = -300.
    expectRectNear(f.view.zoomedTo.back(), {0, 25, 200, 150});

    f.click({100, 100}, Qt::AltModifier); // Option zooms out
    expectRectNear(f.view.zoomedTo.back(), {-100, -50, 400, 300});

    zoom->setZoomsOut(true);
    f.click({100, 100});
    expectRectNear(f.view.zoomedTo.back(), {-300, -200, 800, 600});
    zoom->setZoomsOut(false);

    // A drag zooms to exactly the dragged box. No zoom step adds an undo action.
    f.drag({10, 10}, {50, 30});
    expectRectNear(f.view.zoomedTo.back(), {10, 10, 40, 20});
    EXPECT_EQ(f.undo()->numberOfUndoActions(), 0);
}
