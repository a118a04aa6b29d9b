/*
 * Draws an oval and a rectangle through a fake tool view, then restyles and moves the oval using
 * the Style tab's fill and stroke panes and the selection tool. It then walks the undo stack from
 * newest to oldest. The `drag` helper picks a tool and plays one press, four drag events and a
 * release, with `settle()` after each. The undo history is cleared first, so the stack holds only
 * this session's steps. The shared creation style is reset to null at the end.
 */
#include "tests/frameworks/penwork/tools/ToolsTestSupport.h"
#include "tests/styleeditor/StyleEditorTestSupport.h"

#include "styleeditor/RVDashEditor.h"
#include "styleeditor/VNQLStyleEditSub_PWFill.h"
#include "styleeditor/VNQLStyleEditSub_PWStroke.h"

#include "frameworks/penwork/styles/PWFill.h"
#include "frameworks/penwork/styles/PWStroke.h"
#include "frameworks/penwork/styles/PWStrokeDash.h"
#include "frameworks/penwork/tools/PWObjectCreationTool.h"
#include "frameworks/penwork/tools/PWToolRegistry.h"
#include "platform/ui/Button.h"

using namespace style_test;
using pf::Ref;

namespace {

// A user's session: two objects drawn in turn, the first restyled in the Style tab and moved.
// Every step on the stack has a name, each undoes what it names, and the object that was not
// restyled keeps its own style throughout.
TEST_F(StyleEditorTest, ASessionOfEditsLeavesOnlyNamedStepsThatUndoWhatTheyName)
{
    auto creation = PWStyle::styleWithFillColour(pf::Color(QColor(Qt::yellow)), pf::Color(QColor(Qt::black)));
    // The checks that the oval and rectangle hold different styles, and that the rectangle keeps
    // its fill and stroke, assume this style is not sharable.
    ASSERT_FALSE(creation->styleSharable());
    PWObjectCreationTool::setStyleForCreatedObjects(creation);
    tools_test::FakeToolView view(drawing);
    view.visible = QRectF(0, 0, 600, 400);
    PWToolController tools(view);
    auto drag = [&](const QString& tool, QPointF from, QPointF to) {
        // An empty tool name means the selection tool.
        tools.setCurrentTool(tool.isEmpty() ? PWDrawingTool::selectionTool()
                                            : PWDrawingTool::drawingToolWithName(tool));
        tools.mouseDown(view, from, Qt::NoModifier, 1);
        // Four events at quarter steps: a drag from (10,10) to (110,60) passes (35,22.5), (60,35),
        // (85,47.5) and ends at (110,60).
        for (int i = 1; i <= 4; ++i)
            tools.mouseDragged(view, from + (to - from) * (i / 4.0), Qt::NoModifier);
        tools.mouseUp(view, to, Qt::NoModifier);
        settle();
    };
    settle();
    // Anything queued while the test was set up is dropped here, so the six-step count below
    // counts only this session.
    undo().removeAllActions();

    drag(kPWOvalToolName, {10, 10}, {110, 60});
    drag(kPWRectangleToolName, {200, 10}, {300, 60});
    ASSERT_EQ(layer->countOfObjects(), 2);
    // Objects are indexed in drawing order, so the oval is at 0 and the rectangle at 1.
    const Ref<PWDrawableObject> oval = layer->objectInObjectsAtIndex(0);
    const Ref<PWDrawableObject> rectangle = layer->objectInObjectsAtIndex(1);
    ASSERT_NE(oval->style(), rectangle->style());

    select({oval});
    auto* fillPane = pane<VNQLStyleEditSub_PWFill>(1);
    auto* strokePane = pane<VNQLStyleEditSub_PWStroke>(0);
    // If either pane is missing, the failure message lists the classes of the panes that were
    // found.
    ASSERT_TRUE(fillPane && strokePane) << qPrintable(paneClasses().join(QLatin1Char(',')));
    fillPane->enabledCheckbox()->setState(pf::ControlState::Off);
    // The checkbox's state is set first because the action is called directly, as if the checkbox
    // had sent it, and reads the state from it.
    fillPane->enabledAction(sender(fillPane->enabledCheckbox()));
    settle();
    strokePane->strokeWidthAction(4.0);
    settle();
    auto dashEditor = std::make_shared<RVDashEditor>();
    dashEditor->setDash(PWStrokeDash::dashWithPattern({6, 2}, 2));
    strokePane->dashDidChange(*dashEditor);
    settle();
    // Grabbed by its outline: with the fill off, the inside is empty.
    drag(QString(), {95.36, 52.68}, {95.36, 152.68});

    auto fill = [](const Ref<PWDrawableObject>& object) {
        // Takes the first renderer of that class; `value(0)` yields a default-constructed Ref when
        // the style has none.
        return object->style()->renderersOfClass<PWFill>().value(0);
    };
    auto stroke = [](const Ref<PWDrawableObject>& object) {
        return object->style()->renderersOfClass<PWStroke>().value(0);
    };
    EXPECT_FALSE(fill(oval)->enabled());
    EXPECT_DOUBLE_EQ(stroke(oval)->width(), 4.0);
    // The rectangle drawn with the same creation style is untouched.
    EXPECT_TRUE(fill(rectangle)->enabled());
    EXPECT_NE(stroke(rectangle)->width(), 4.0);
    EXPECT_FALSE(stroke(rectangle)->dash());

    // Six steps are expected, in this order: create oval, create rectangle, fill off, stroke
    // width, dash, move.
    const QList<pf::UndoGroup> steps = undo().undoStack();
    QStringList names;
    for (const pf::UndoGroup& step : steps) {
        EXPECT_FALSE(step.actionName().isEmpty()) << qPrintable(undo().dumpState());
        names.append(step.actionName());
    }
    // The count is checked after the loop, so steps with empty names are still reported when the
    // count is wrong.
    ASSERT_EQ(steps.size(), 6) << qPrintable(undo().dumpState());

    // Undone newest first, each by its name, each undoing what it names.
    const QRectF moved = oval->bounds();
    auto undoStep = [&](const QString& name) {
        // The menu title must name the step before it is undone, which ties each name to the
        // change the next check sees reversed.
        EXPECT_EQ(undo().undoMenuItemTitle(), QStringLiteral("Undo %1").arg(name));
        undo().undo();
        settle();
    };
    // Undoing the downward move brings the oval's top back above where it ended.
    undoStep(names[5]);
    EXPECT_LT(oval->bounds().top(), moved.top());
    undoStep(names[4]);
    EXPECT_FALSE(stroke(oval)->dash());
    undoStep(names[3]);
    EXPECT_NE(stroke(oval)->width(), 4.0);
    undoStep(names[2]);
    EXPECT_TRUE(fill(oval)->enabled());
    // Undoing the rectangle's creation leaves only the oval.
    undoStep(names[1]);
    EXPECT_EQ(layer->countOfObjects(), 1);
    undoStep(names[0]);
    EXPECT_EQ(layer->countOfObjects(), 0);
    EXPECT_FALSE(undo().canUndo());
    // Resets the static creation style so later tests do not draw with this one.
    PWObjectCreationTool::setStyleForCreatedObjects(nullptr);
}

} // namespace
