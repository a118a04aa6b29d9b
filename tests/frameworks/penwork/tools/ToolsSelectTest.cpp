/*
 * Tests the selection tool as driven through a ToolFixture, where clicks and drags reach the
 * selection tool unless another tool is chosen. The areas covered are clicking and shift-clicking,
 * marquee selection, moving with snapping to grid, guides and other objects, and option-drag
 * copies. It also covers resize and rotate handles, large selections shown as frames, path point
 * edits, text editing and group entry by double click, and moving on all layers. The rest covers
 * clicks through locked layers and shadows, guide moving and deletion, dimension guides, and
 * guides dragged out of the rulers. Each test checks selection, geometry and undo action names,
 * and saves and restores the process-wide switches it changes.
 */
#include "ToolsTestSupport.h"

#include "frameworks/penwork/drawables/PWDrawablePath.h"
#include "frameworks/penwork/drawables/PWShapeGroup.h"
#include "frameworks/penwork/drawables/PWTextShape.h"
#include "frameworks/penwork/layers/PWDrawingViewTarget.h"
#include "frameworks/penwork/layers/PWGridLayer.h"
#include "frameworks/penwork/layers/PWGuideLayer.h"
#include "frameworks/penwork/styles/PWFill.h"
#include "frameworks/penwork/styles/PWStroke.h"
#include "frameworks/penwork/styles/PWStyle.h"
#include "frameworks/penwork/tools/PWDimensionGuide.h"
#include "frameworks/penwork/tools/PWSelectAndEditTool.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace tools_test;

namespace {

// Compares each axis within a tolerance, since snapped and rotated positions come from
// floating-point arithmetic.
void expectPointNear(const QPointF& actual, const QPointF& expected, double tolerance = 1e-6)
{
    EXPECT_NEAR(actual.x(), expected.x(), tolerance);
    EXPECT_NEAR(actual.y(), expected.y(), tolerance);
}

} // namespace

TEST(ToolsSelect, ClicksSelectAndShiftClicksToggle)
{
    ToolFixture f;
    auto a = f.addRect({10, 10, 30, 30});
    auto b = f.addRect({100, 10, 30, 30});
    // A plain click selects the rectangle under it and nothing else.
    f.click({20, 20});
    EXPECT_EQ(f.layer->selection(), (PWObjectOwnerLayer::ObjectList{a}));
    // Shift adds the second rectangle to the selection.
    f.click({110, 20}, Qt::ShiftModifier);
    EXPECT_EQ(f.layer->countOfSelection(), 2);
    // Shift on a selected object removes it, leaving only the second.
    f.click({20, 20}, Qt::ShiftModifier);
    EXPECT_EQ(f.layer->selection(), (PWObjectOwnerLayer::ObjectList{b}));
    // A plain click on empty space clears the selection.
    f.click({300, 300});
    EXPECT_EQ(f.layer->countOfSelection(), 0);
    // Selecting records no undo.
    EXPECT_EQ(f.undo()->numberOfUndoActions(), 0);
}

TEST(ToolsSelect, MarqueeSelectsWhatItMeets)
{
    ToolFixture f;
    auto a = f.addRect({10, 10, 20, 20});
    auto b = f.addRect({50, 10, 20, 20});
    auto c = f.addRect({200, 200, 20, 20});
    auto locked = f.addRect({60, 60, 10, 10});
    locked->setLocked(true);
    // The band from (0, 0) to (55, 80) takes the first rectangle whole and the second by its left
    // five units, so overlap is enough; the third lies far off.
    f.drag({0, 0}, {55, 80});
    const auto selection = f.layer->selection();
    EXPECT_EQ(selection, (PWObjectOwnerLayer::ObjectList{a, b}));
    auto* tool = dynamic_cast<PWSelectAndEditTool*>(PWDrawingTool::selectionTool().get());
    // Once the drag ends the band is gone, though the view was asked to redisplay during it.
    EXPECT_TRUE(tool->marqueeRect().isNull());
    EXPECT_FALSE(f.view.redisplayed.isEmpty());

    // Shift adds what the new band meets to the existing selection, giving three.
    f.drag({190, 190}, {230, 230}, Qt::ShiftModifier);
    EXPECT_EQ(f.layer->countOfSelection(), 3);
    // A band over empty space, without Shift, clears the selection.
    f.drag({300, 300}, {320, 320});
    EXPECT_EQ(f.layer->countOfSelection(), 0);
}

// A band takes what it overlaps of an object's own outline: one that reaches only into a thick
// stroke, or up to the edge and no further, leaves the object alone.
TEST(ToolsSelect, AMarqueeMeetingOnlyTheStrokeOrTheEdgeTakesNothing)
{
    const struct Case {
        const char* name;
        double bandRight; // the band runs from x = 50 to here, over the shape's whole height
        bool takes;
    } cases[] = {
        {"into the stroke only", 95, false},
        {"up to the edge", 100, false},
        {"past the edge", 101, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ToolFixture f;
        auto style = std::make_shared<PWStyle>();
        style->addRenderer(PWStroke::strokeWithWidth(20, pf::Color::black())); // 10 beyond each edge
        auto shape = f.addRect({100, 100, 40, 40});
        shape->setStyle(style);
        // Confirms the stroke widens the bounds past x = 95, so the first case really reaches into
        // it.
        ASSERT_LT(shape->bounds().left(), 95);
        f.drag({50, 50}, {c.bandRight, 190});
        // Only the band that passes x = 100, the shape's own left edge, selects it.
        EXPECT_EQ(f.layer->isSelectedObject(shape.get()), c.takes);
    }
}

TEST(ToolsSelect, DraggingMovesTheSelectionAsOneUndoStep)
{
    ToolFixture f;
    auto a = f.addRect({10, 10, 20, 20});
    auto b = f.addRect({50, 10, 20, 20});
    f.layer->exchangeSelectionWithObjectsFromArray({a, b});
    // Dragging from (20, 20) to (45, 35) in six steps moves both rectangles by (25, 15) and
    // records a single Move.
    f.drag({20, 20}, {45, 35}, Qt::NoModifier, 6);
    EXPECT_EQ(a->location(), QPointF(45, 35));
    EXPECT_EQ(b->location(), QPointF(85, 35));
    EXPECT_EQ(f.undo()->numberOfUndoActions(), 1);
    EXPECT_EQ(f.undo()->undoActionName(), "Move");
    f.undo()->undo();
    EXPECT_EQ(a->location(), QPointF(20, 20));
    EXPECT_EQ(b->location(), QPointF(60, 20));

    // Locked objects stay, and a click without movement records nothing.
    b->setLocked(true);
    // The click selects the first rectangle alone; the drag then starts on the locked one and must
    // move nothing and record nothing.
    f.click({20, 20});
    f.drag({60, 20}, {90, 20});
    EXPECT_EQ(b->location(), QPointF(60, 20));
    EXPECT_EQ(f.undo()->numberOfUndoActions(), 0);
}

TEST(ToolsSelect, MovingSnapsToGridGuidesAndObjects)
{
    ToolFixture f;
    auto grid = f.drawing->gridLayer();
    ASSERT_TRUE(grid);
    auto moving = f.addRect({10, 10, 20, 20});

    // Grid: the moved box's top-left lands on a grid point; Control moves it freely.
    f.drawing->setSnapsToGrid(true);
    f.settle();
    // Unsnapped, the drag of (13.3, 7.1) would put the top-left at (23.3, 17.1); with grid
    // snapping it lands on the grid point the grid layer picks for that spot.
    f.drag({20, 20}, {33.3, 27.1});
    const QPointF topLeft = moving->logicalBounds().topLeft();
    expectPointNear(topLeft, grid->snapPointToGrid(QPointF(23.3, 17.1)));
    f.undo()->undo();
    // Meta, which Qt reports for the Control key on macOS, reverses grid snapping, so the box
    // lands exactly at (23.3, 17.1).
    f.drag({20, 20}, {33.3, 27.1}, Qt::MetaModifier);
    expectPointNear(moving->logicalBounds().topLeft(), {23.3, 17.1});
    f.undo()->undo();
    f.drawing->setSnapsToGrid(false);

    // Guides.
    f.drawing->setSnapsToGuides(true);
    f.drawing->guideLayer()->addVerticalGuide(100);
    f.settle();
    f.drag({20, 20}, {87, 20}); // right edge at 97: three units from the guide
    // The right edge goes from 97 to the guide at 100.
    EXPECT_NEAR(moving->logicalBounds().right(), 100.0, 1e-9);
    f.undo()->undo();
    f.drawing->setSnapsToGuides(false);

    // Other objects' edges and centres, when the layer allows it.
    auto other = f.addRect({200, 200, 40, 40});
    f.layer->setAllowsSnapToObjects(true);
    f.layer->replaceSelectionWithObject(moving);
    f.settle();
    f.drag({20, 20}, {208, 40}); // box left at 198, centre y 40: snaps left to 200
    EXPECT_NEAR(moving->logicalBounds().left(), 200.0, 1e-9);
    // Vertically the drag's 20 units are kept: the top goes from 10 to 30.
    EXPECT_NEAR(moving->logicalBounds().top(), 30.0, 1e-9);
    f.undo()->undo();
    // Control suspends object snapping (and, as everywhere, reverses grid snapping).
    f.drag({20, 20}, {208, 40}, Qt::MetaModifier);
    // Here the grid is off, so Meta turns grid snapping on for this move and the box goes to the
    // grid point for (198, 30), not to the other object's edge at 200.
    expectPointNear(moving->logicalBounds().topLeft(), grid->snapPointToGrid(QPointF(198, 30)));
    EXPECT_GT(std::abs(moving->logicalBounds().left() - 200.0), 1e-6);
    f.layer->setAllowsSnapToObjects(false);
}

TEST(ToolsSelect, OptionDragMovesCopies)
{
    ToolFixture f;
    auto original = f.addRect({10, 10, 20, 20});
    // Alt drags a copy: the original stays at (20, 20), the copy appended at index 1 goes to (120,
    // 20) and alone becomes selected, all in one Duplicate step.
    f.drag({20, 20}, {120, 20}, Qt::AltModifier);
    ASSERT_EQ(f.layer->countOfObjects(), 2);
    EXPECT_EQ(original->location(), QPointF(20, 20));
    auto copy = f.layer->objectInObjectsAtIndex(1);
    EXPECT_EQ(copy->location(), QPointF(120, 20));
    EXPECT_EQ(f.layer->selection(), (PWObjectOwnerLayer::ObjectList{copy}));
    EXPECT_EQ(f.undo()->numberOfUndoActions(), 1);
    EXPECT_EQ(f.undo()->undoActionName(), "Duplicate");
    f.undo()->undo();
    EXPECT_EQ(f.layer->countOfObjects(), 1);
    EXPECT_EQ(original->location(), QPointF(20, 20));
}

TEST(ToolsSelect, HandlesResizeAndRotate)
{
    ToolFixture f;
    auto shape = f.addRect({100, 100, 40, 20});
    f.layer->replaceSelectionWithObject(shape);
    const QPointF corner = shape->knobPoint(PWDrawableShape::kBottomRightHandle);
    // Dragging the bottom-right handle 20 right and 10 down grows the 40 by 20 rectangle to 60 by
    // 30 while its left edge stays at 100.
    f.drag(corner, corner + QPointF(20, 10));
    EXPECT_NEAR(shape->width(), 60.0, 1e-6);
    EXPECT_NEAR(shape->height(), 30.0, 1e-6);
    EXPECT_NEAR(shape->logicalBounds().left(), 100.0, 1e-6);
    EXPECT_EQ(f.undo()->undoActionName(), "Resize");
    f.undo()->undo();
    EXPECT_NEAR(shape->width(), 40.0, 1e-6);

    // Rotation; Shift keeps it to 15 degree steps.
    const QPointF centre = shape->location();
    // Point 50 units from the centre at the given angle, counted from straight up: the 90-degree
    // shift puts 0 degrees above the centre, and angles grow clockwise because y grows downwards.
    const auto handleAt = [&](double degrees) {
        const double a = (degrees - 90.0) * M_PI / 180.0;
        return centre + 50.0 * QPointF(std::cos(a), std::sin(a));
    };
    const QPointF handle = shape->knobPoint(PWDrawableShape::kRotationHandle);
    f.drag(handle, handleAt(50.0));
    EXPECT_NEAR(shape->angleInDegrees(), 50.0, 1e-6);
    EXPECT_EQ(f.undo()->undoActionName(), "Rotate");
    f.undo()->undo();
    EXPECT_NEAR(shape->angle(), 0.0, 1e-9);
    // Shift rounds the 50 degrees to the nearest 15-degree step, 45.
    f.drag(handle, handleAt(50.0), Qt::ShiftModifier);
    EXPECT_NEAR(shape->angleInDegrees(), 45.0, 1e-6);
    // The earlier resize and rotation were undone, so only this rotation is on the undo stack.
    EXPECT_EQ(f.undo()->numberOfUndoActions(), 1);
}

TEST(ToolsSelect, ASelectionTooLargeToShowItsHandlesHasNoneToGrab)
{
    // Past the limit the selection is drawn as frames: a drag from where a corner handle would
    // be moves the selection instead of resizing one object. At the limit handles still work.
    for (const qsizetype count :
         {PWObjectOwnerLayer::kHandledSelectionLimit, PWObjectOwnerLayer::kHandledSelectionLimit + 1}) {
        ToolFixture f;
        auto shape = f.addRect({100, 100, 40, 20});
        // The other count - 1 squares are 2 by 2, laid out 50 to a row from (400, 400), well away
        // from the shape and its handles.
        for (qsizetype i = 1; i < count; ++i)
            f.addRect({400.0 + double(i % 50) * 3, 400.0 + double(i / 50) * 3, 2, 2});
        f.layer->selectAll();
        ASSERT_EQ(f.layer->countOfSelection(), count);
        const QPointF corner = shape->knobPoint(PWDrawableShape::kBottomRightHandle);
        f.drag(corner, corner + QPointF(20, 10));
        const bool handled = count <= PWObjectOwnerLayer::kHandledSelectionLimit;
        SCOPED_TRACE(count);
        // With handles, the width grows to 60 and the left edge stays at 100; drawn as frames, the
        // whole selection moves by (20, 10), so the left edge goes to 120 and the width stays 40.
        EXPECT_NEAR(shape->width(), handled ? 60.0 : 40.0, 1e-6);
        EXPECT_NEAR(shape->logicalBounds().left(), handled ? 100.0 : 120.0, 1e-6);
    }
}

TEST(ToolsSelect, ALargeSelectionFollowsTheDragByItsFramesAndMovesWhenLetGo)
{
    ToolFixture f;
    auto shape = f.addRect({100, 100, 40, 20});
    for (qsizetype i = 0; i < PWObjectOwnerLayer::kHandledSelectionLimit; ++i)
        f.addRect({400.0 + double(i % 50) * 3, 400.0 + double(i / 50) * 3, 2, 2});
    f.layer->selectAll();
    const QPointF start = shape->location();

    // Collects every rectangle the drawing asks its controllers to redraw, so the test can check
    // that both the old and the new frame positions get redrawn.
    struct Target : PWDrawingViewTarget {
        QWidget* view() const override { return nullptr; }
        void drawingNeedsDisplayInRect(const QRectF& rect) override { redrawn = redrawn.united(rect); }
        QRectF redrawn;
    } target;
    f.drawing->addController(&target);

    // During the drag only the frames move, and they are redrawn where they were and are.
    f.controller.mouseDown(f.view, {120, 110}, Qt::NoModifier, 1);
    // The first drag shifts the frames by (10, 5); the collected area is cleared after it so only
    // the second drag's redraw is checked.
    f.controller.mouseDragged(f.view, {130, 115}, Qt::NoModifier);
    target.redrawn = QRectF();
    f.controller.mouseDragged(f.view, {150, 117}, Qt::NoModifier);
    EXPECT_EQ(shape->location(), start);
    // The frames are (30, 7) from the mouse down at (120, 110), yet the shape itself has not
    // moved.
    EXPECT_EQ(f.layer->selectionFramesOffset(), QPointF(30, 7));
    // The redraw covers the frames at their previous offset (10, 5) as well as at the new one (30,
    // 7).
    EXPECT_TRUE(target.redrawn.contains(shape->bounds().translated(10, 5)));
    EXPECT_TRUE(target.redrawn.contains(shape->bounds().translated(30, 7)));

    // Let go, every object moves once, as one step.
    f.controller.mouseUp(f.view, {150, 117}, Qt::NoModifier);
    // On mouse up the offset is cleared and every object moves by it once, as a single Move.
    EXPECT_EQ(f.layer->selectionFramesOffset(), QPointF());
    EXPECT_EQ(shape->location(), start + QPointF(30, 7));
    EXPECT_EQ(f.undo()->numberOfUndoActions(), 1);
    EXPECT_EQ(f.undo()->undoActionName(), "Move");

    // The next drag's frames are redrawn from where the objects lie now.
    f.controller.mouseDown(f.view, {150, 117}, Qt::NoModifier, 1);
    // The second drag starts from the moved objects, so its redraw is checked against the frames'
    // bounds where they lie now, offset by this drag's first step.
    f.controller.mouseDragged(f.view, {155, 120}, Qt::NoModifier);
    target.redrawn = QRectF();
    f.controller.mouseDragged(f.view, {160, 122}, Qt::NoModifier);
    EXPECT_EQ(shape->location(), start + QPointF(30, 7));
    QRectF frames;
    for (const auto& object : f.layer->selection())
        frames = frames.united(object->bounds());
    EXPECT_TRUE(target.redrawn.contains(frames.translated(10, 5)));
    f.controller.mouseUp(f.view, {160, 122}, Qt::NoModifier);
    // The two drags add up to (40, 12), and two undos take back both moves.
    EXPECT_EQ(shape->location(), start + QPointF(40, 12));
    f.undo()->undo();
    f.undo()->undo();
    EXPECT_EQ(shape->location(), start);

    // Putting the tool away mid-drag ends the drag where it stands; no frames are left behind.
    f.controller.mouseDown(f.view, {120, 110}, Qt::NoModifier, 1);
    f.controller.mouseDragged(f.view, {150, 117}, Qt::NoModifier);
    // Switching tools mid-drag must end the drag and leave no frame offset behind.
    f.use(kPWRulerToolName);
    EXPECT_EQ(f.layer->selectionFramesOffset(), QPointF());
    // The target lives on the stack, so it is taken off the drawing before the test returns.
    f.drawing->removeController(&target);
}

TEST(ToolsSelect, DraggingAPathPointEditsThePath)
{
    ToolFixture f;
    pf::BezierPath line;
    line.moveTo({10, 10});
    line.lineTo({100, 10});
    line.lineTo({100, 80});
    auto path = f.add(PWDrawablePath::drawablePathWithPath(line));
    f.layer->replaceSelectionWithObject(path);
    // partCode(1, 0) names point 0 of element 1, the corner at (100, 10); the assert checks that
    // hitPart finds it at its own knob.
    const int part = PWDrawablePath::partCode(1, 0);
    ASSERT_EQ(path->hitPart(path->knobPoint(part)), part);
    // Dragging that corner to (120, 30) moves only it; the path's start point stays where it was.
    f.drag({100, 10}, {120, 30});
    EXPECT_EQ(path->path()->elementAt(1).points[0], QPointF(120, 30));
    EXPECT_EQ(path->path()->elementAt(0).points[0], QPointF(10, 10));
    EXPECT_EQ(f.undo()->undoActionName(), "Edit Path");
    f.undo()->undo();
    EXPECT_EQ(path->path()->elementAt(1).points[0], QPointF(100, 10));
}

TEST(ToolsSelect, DoubleClickOnTextStartsEditing)
{
    ToolFixture f;
    auto text = f.add(PWTextShape::textShapeWithRect({10, 10, 100, 30}, "Hello"));
    auto box = f.addRect({200, 10, 30, 30});
    // The single click selects the text, and the double click then opens it for editing; a double
    // click on the plain rectangle opens nothing more.
    f.click({50, 25});
    f.click({50, 25}, Qt::NoModifier, 2);
    ASSERT_EQ(f.view.editedText.size(), 1);
    EXPECT_EQ(f.view.editedText[0], text.get());
    f.click({210, 20}, Qt::NoModifier, 2);
    EXPECT_EQ(f.view.editedText.size(), 1);
}

// A double click enters a group: its members are picked, moved and resized in place (in the
// group's own coordinates, however the group was moved), each gesture one undo step, until
// Escape or a click outside the members leaves it with the group selected again.
TEST(ToolsSelect, DoubleClickEntersAGroupToEditItsMembers)
{
    ToolFixture f;
    auto a = PWDrawableShape::drawableShapeWithRect(QRectF(10, 10, 20, 20));
    auto b = PWDrawableShape::drawableShapeWithRect(QRectF(50, 10, 20, 20));
    auto group = f.add(PWShapeGroup::groupWithObjects({a, b}));
    // Registration is off while the group moves so that move is not an undo step; the later undos
    // take back only the gestures.
    f.undo()->disableUndoRegistration();
    group->moveBy(100, 50); // members now show at (110, 60) and (150, 60)
    f.undo()->enableUndoRegistration();
    f.settle();
    auto* tool = dynamic_cast<PWSelectAndEditTool*>(PWDrawingTool::selectionTool().get());
    ASSERT_TRUE(tool);
    // Member a's centre shows at (120, 70): its own centre (20, 20) plus the group's move of (100,
    // 50).
    expectPointNear(a->bounds().center(), QPointF(120, 70), 1.0);

    // A single click on a member selects the whole group.
    f.click({120, 70});
    EXPECT_EQ(f.layer->selection(), QList<pf::Ref<PWDrawableObject>>{group});
    // The double click enters the group and chooses the member under the point, clearing the layer
    // selection so that member's handles show instead.
    f.click({120, 70}, Qt::NoModifier, 2);
    ASSERT_EQ(tool->enteredGroup(), group);
    EXPECT_EQ(tool->chosenMember(), a);
    EXPECT_TRUE(f.layer->selection().isEmpty()) << "the member's handles show, not the group's";
    f.settle();

    // Moving a member moves it alone, by what the pointer moved.
    f.drag({120, 70}, {150, 80}, Qt::NoModifier, 5);
    // Dragging 30 right and 10 down moves only a; b keeps its shown centre, and the layer still
    // holds just the group.
    expectPointNear(a->bounds().center(), QPointF(150, 80), 1.0);
    expectPointNear(b->bounds().center(), QPointF(160, 70), 1.0);
    EXPECT_EQ(f.layer->objects().size(), 1u);
    EXPECT_EQ(f.undo()->undoActionName(), "Move");
    EXPECT_EQ(tool->enteredGroup(), group) << "still inside";

    // Its handles resize it: the bottom-right corner goes 10 right and 10 down.
    const QRectF before = a->logicalBounds();
    // The drag starts on a's bottom-right corner, which falls on its resize handle.
    f.drag(before.bottomRight(), before.bottomRight() + QPointF(10, 10));
    EXPECT_NEAR(a->logicalBounds().width(), before.width() + 10, 0.5);
    EXPECT_NEAR(a->logicalBounds().height(), before.height() + 10, 0.5);
    EXPECT_EQ(f.undo()->undoActionName(), "Resize");
    // The first undo reverts the resize and the second the move, one step each.
    f.undo()->undo();
    EXPECT_NEAR(a->logicalBounds().width(), before.width(), 0.5);
    f.undo()->undo();
    expectPointNear(a->bounds().center(), QPointF(120, 70), 1.0);

    // Escape leaves, the group selected again.
    EXPECT_TRUE(f.controller.keyDown(f.view, Qt::Key_Escape, Qt::NoModifier));
    // Escape leaves the group and selects the group again.
    EXPECT_FALSE(tool->enteredGroup());
    EXPECT_EQ(f.layer->selection(), QList<pf::Ref<PWDrawableObject>>{group});

    // So does a click outside the members, which then acts as any click there.
    f.click({120, 70}, Qt::NoModifier, 2);
    // After entering again, a click at (300, 250), outside the members, leaves the group and then
    // acts as a click on empty space, clearing the selection.
    ASSERT_EQ(tool->enteredGroup(), group);
    f.click({300, 250});
    EXPECT_FALSE(tool->enteredGroup());
    EXPECT_TRUE(f.layer->selection().isEmpty());
}

TEST(ToolsSelect, MoveOnAllLayersMovesEverySelection)
{
    const bool saved = PWSelectAndEditTool::moveOperatesOnAllLayers();
    ToolFixture f;
    auto other = std::make_shared<PWObjectDrawingLayer>();
    f.drawing->addLayer(other);
    f.settle();
    auto mine = f.addRect({10, 10, 20, 20});
    auto theirs = f.addRect({100, 100, 20, 20}, other.get());
    // The other layer's selection is set directly; the drag on the active layer decides whether it
    // moves too.
    other->replaceSelectionWithObject(theirs);

    PWSelectAndEditTool::setMoveOperatesOnAllLayers(false);
    // With the switch off, only the active layer's selection moves.
    f.drag({20, 20}, {30, 20});
    EXPECT_EQ(theirs->location(), QPointF(110, 110));
    PWSelectAndEditTool::setMoveOperatesOnAllLayers(true);
    // With it on, both selections move by 10 as one step, and one undo brings the other layer's
    // object back.
    f.drag({30, 20}, {40, 20});
    EXPECT_EQ(mine->location(), QPointF(40, 20));
    EXPECT_EQ(theirs->location(), QPointF(120, 110));
    f.undo()->undo();
    EXPECT_EQ(theirs->location(), QPointF(110, 110));
    // The process-wide switch is restored.
    PWSelectAndEditTool::setMoveOperatesOnAllLayers(saved);
}

// A click on a locked layer's label, over the shadow an object below casts, picks nothing; a
// click really on that object still picks it.
TEST(ToolsSelect, ClicksOnLockedObjectsAndShadowsPickNothingBelow)
{
    ToolFixture f;
    auto shadow = std::make_shared<pf::Shadow>();
    // The shadow falls 40 below the shape, which spans y 100 to 150, so it covers roughly y 140 to
    // 190, all outside the shape's own outline.
    shadow->setShadowOffset(QSizeF(0, 40));
    shadow->setShadowColor(pf::Color::black());
    auto stroke = PWStroke::strokeWithWidth(2, pf::Color::black());
    stroke->setShadow(shadow);
    auto style = std::make_shared<PWStyle>();
    style->addRenderer(stroke);
    style->addRenderer(std::make_shared<PWFill>(pf::Color::white()));
    auto shape = f.addRect({100, 100, 100, 50});
    shape->setStyle(style);

    auto labels = std::make_shared<PWObjectDrawingLayer>();
    f.drawing->addLayer(labels);
    auto label = f.addRect({80, 130, 140, 80}, labels.get());
    labels->setLocked(true);
    f.drawing->setActiveLayer(labels);
    f.settle();

    // (150, 190) lies only over the locked label and the shadow, and (150, 60) lies over nothing;
    // neither click may select anything on either layer.
    for (const QPointF& offShape : {QPointF(150, 190), QPointF(150, 60)}) {
        f.click(offShape);
        EXPECT_TRUE(f.layer->selection().isEmpty()) << offShape.y();
        EXPECT_TRUE(labels->selection().isEmpty()) << offShape.y();
    }
    // (150, 140) is inside the shape and also inside the locked label; the label is passed over
    // and the shape on the other layer is picked.
    f.click({150, 140});
    EXPECT_TRUE(f.layer->isSelectedObject(shape.get()));
    EXPECT_FALSE(labels->isSelectedObject(label.get()));
}

TEST(ToolsSelect, GuidesMoveAndLeaveThroughTheDeletionRect)
{
    ToolFixture f;
    auto guides = f.drawing->guideLayer();
    guides->addHorizontalGuide(50);
    guides->setGuideDeletionRect({0, 0, 500, 500});
    f.settle();
    // Grabbing the guide one unit off, at y = 51, and dropping it at 120 moves it in one Move
    // Guide step.
    f.drag({300, 51}, {300, 120});
    EXPECT_EQ(guides->horizontalGuides(), (QList<double>{120}));
    EXPECT_EQ(f.undo()->numberOfUndoActions(), 1);
    EXPECT_EQ(f.undo()->undoActionName(), "Move Guide");
    f.undo()->undo();
    EXPECT_EQ(guides->horizontalGuides(), (QList<double>{50}));

    // Dropping it at y = 900, outside the 500 by 500 deletion rectangle, removes the guide, and
    // undo restores it.
    f.drag({300, 50}, {300, 900});
    EXPECT_TRUE(guides->horizontalGuides().isEmpty());
    f.undo()->undo();
    EXPECT_EQ(guides->horizontalGuides(), (QList<double>{50}));
}

TEST(ToolsSelect, DimensionGuidesShowDuringADragOnly)
{
    ToolFixture f;
    auto shape = f.addRect({10, 10, 20, 20});
    // The enable switch is process-wide, so it is saved here and restored at the end.
    const bool saved = PWDimensionGuide::dimensionGuidesEnabled();
    PWDimensionGuide::setDimensionGuidesEnabled(true);
    f.controller.mouseDown(f.view, {20, 20}, Qt::NoModifier, 1);
    // Dragging the rectangle by (30, 40) shows two guides, one vertical and one horizontal, while
    // the mouse is still down.
    f.controller.mouseDragged(f.view, {50, 60}, Qt::NoModifier);
    const auto shown = PWDimensionGuide::shownGuides();
    ASSERT_EQ(shown.size(), 2);
    for (const auto& guide : shown) {
        // Distances from the drawing's edges to the moved box (40, 50).
        EXPECT_DOUBLE_EQ(guide->length(), guide->isVertical() ? 50.0 : 40.0);
        EXPECT_FALSE(guide->label().isEmpty());
    }
    f.controller.mouseUp(f.view, {50, 60}, Qt::NoModifier);
    // The guides are gone once the mouse is up.
    EXPECT_TRUE(PWDimensionGuide::shownGuides().isEmpty());

    // Disabling guides for the shape class keeps them hidden during a drag even while guides are
    // enabled.
    PWDimensionGuide::setDimensionGuidesDisabled(true, PWDrawableShape::staticClass());
    f.controller.mouseDown(f.view, {50, 60}, Qt::NoModifier, 1);
    f.controller.mouseDragged(f.view, {60, 60}, Qt::NoModifier);
    EXPECT_TRUE(PWDimensionGuide::shownGuides().isEmpty());
    f.controller.mouseUp(f.view, {60, 60}, Qt::NoModifier);
    // Both switches are put back.
    PWDimensionGuide::setDimensionGuidesDisabled(false, PWDrawableShape::staticClass());
    PWDimensionGuide::setDimensionGuidesEnabled(saved);
}

TEST(ToolsGuides, DraggingOutOfARulerAddsAGuide)
{
    ToolFixture f;
    auto guides = f.drawing->guideLayer();
    guides->setGuideDeletionRect({0, 0, 500, 500});
    f.settle();
    // With true the drag makes a horizontal guide; dropped at y = 75 it is added as one Add Guide
    // step.
    ASSERT_TRUE(f.controller.beginGuideDragFromRuler(f.view, true, {100, 0}));
    f.controller.mouseDragged(f.view, {100, 40}, Qt::NoModifier);
    f.controller.mouseUp(f.view, {100, 75}, Qt::NoModifier);
    EXPECT_EQ(guides->horizontalGuides(), (QList<double>{75}));
    EXPECT_EQ(f.undo()->numberOfUndoActions(), 1);
    EXPECT_EQ(f.undo()->undoActionName(), "Add Guide");
    f.undo()->undo();
    EXPECT_FALSE(guides->hasGuides());

    // Dropped back outside the deletion rectangle, the new guide goes again.
    ASSERT_TRUE(f.controller.beginGuideDragFromRuler(f.view, false, {0, 100}));
    // With false the drag makes a vertical guide; dropped at x = -30, outside the deletion
    // rectangle, it is discarded and tracking ends.
    f.controller.mouseDragged(f.view, {-20, 100}, Qt::NoModifier);
    f.controller.mouseUp(f.view, {-30, 100}, Qt::NoModifier);
    EXPECT_FALSE(guides->hasGuides());
    EXPECT_FALSE(f.controller.isTracking());

    // A locked guide layer refuses the drag, and the refusal leaves no undo group open.
    guides->setLocked(true);
    f.settle();
    EXPECT_FALSE(f.controller.beginGuideDragFromRuler(f.view, true, {100, 10}));
    EXPECT_EQ(f.undo()->groupingLevel(), 0);
}
