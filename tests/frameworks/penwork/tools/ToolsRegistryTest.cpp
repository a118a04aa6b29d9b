/*
 * Tests the drawing tool registry and the tool controller. The registry side covers named lookup
 * of the standard tools, registering and replacing tools, and saving tool settings to user
 * defaults and loading them again at registration. The controller side covers cursors, tool change
 * notifications, routing mouse events to the current tool or to a layer that handles them itself,
 * auto-revert, layer auto-activation, arrow-key nudges, snapping toggles and undo grouping when a
 * mouse up never comes. RecordingTool is a minimal tool that records what the controller calls on
 * it, and OwnToolsLayer records the events a layer receives once it claims them. The registry and
 * several switches are process-wide, so tests register under their own names and restore the
 * switches they change.
 */
#include "ToolsTestSupport.h"

#include "frameworks/penwork/styles/PWStyle.h"
#include "frameworks/penwork/tools/PWFreehandTool.h"
#include "frameworks/penwork/tools/PWObjectCreationTool.h"
#include "frameworks/penwork/tools/PWSelectAndEditTool.h"
#include "frameworks/penwork/tools/PWZoomTool.h"
#include "frameworks/penwork/view/PWViewController.h"
#include "platform/foundation/UserDefaults.h"

#include <gtest/gtest.h>

using namespace tools_test;

namespace {

// A tool that keeps a string as its persistent data, and counts its hook calls.
class RecordingTool : public PWDrawingTool {
public:
    // An empty memo answers no data at all rather than an empty byte array.
    std::optional<QByteArray> persistentData() const override
    {
        return memo.isEmpty() ? std::nullopt : std::optional<QByteArray>(memo);
    }
    // Accepts any bytes and keeps them, so a successful reload shows up as memo matching what was
    // saved.
    bool shouldLoadPersistentData(const QByteArray& data) override
    {
        memo = data;
        return true;
    }
    void toolControllerDidSetTool(PWToolController&) override { ++didSet; }
    void toolControllerWillUnsetTool(PWToolController&) override { ++willUnset; }
    // Keeps the target and modifiers it was given and answers part code 7, which the routing test
    // expects the controller to hand back to the drag.
    int mouseDownAtPoint(const QPointF&, PWDrawableObject* target, PWLayer*, const PWToolEvent& event,
                         PWToolUndoDelegate*) override
    {
        lastTarget = target;
        lastModifiers = event.modifiers;
        return 7;
    }
    void mouseDraggedToPoint(const QPointF&, int part, PWLayer*, const PWToolEvent&, PWToolUndoDelegate*) override
    {
        draggedPart = part;
    }
    // answer is the mouse-up result; the auto-revert test sets it false for a gesture that did
    // nothing.
    bool mouseUpAtPoint(const QPointF&, int, PWLayer*, const PWToolEvent&, PWToolUndoDelegate*) override
    {
        return answer;
    }

    QByteArray memo;
    int didSet = 0;
    int willUnset = 0;
    int draggedPart = 0;
    // Kept only for comparison with the object that was hit.
    PWDrawableObject* lastTarget = nullptr;
    Qt::KeyboardModifiers lastModifiers;
    bool answer = true;
};

// A layer that does its own mouse handling.
class OwnToolsLayer : public PWObjectDrawingLayer {
public:
    // By claiming its own tools, the layer receives mouse down, drag and up instead of the current
    // tool.
    bool implementsOwnTools() const override { return true; }
    void mouseDown(const QPointF& p, Qt::KeyboardModifiers, QWidget*) override { events.append("down"); }
    void mouseDragged(const QPointF& p, Qt::KeyboardModifiers, QWidget*) override { events.append("drag"); }
    void mouseUp(const QPointF& p, Qt::KeyboardModifiers, QWidget*) override { events.append("up"); }
    QStringList events;
};

} // namespace

TEST(ToolsRegistry, HoldsTheStandardToolsUnderTheirNames)
{
    struct Case {
        QString name;
        const pf::Class& cls;
    };
    // Each standard name must answer a tool of the listed class that knows its own name and that
    // the shared registry contains.
    const Case cases[] = {
        {kPWSelectToolName, PWSelectAndEditTool::staticClass()},
        {kPWRectangleToolName, PWObjectCreationTool::staticClass()},
        {kPWRoundRectangleToolName, PWObjectCreationTool::staticClass()},
        {kPWOvalToolName, PWObjectCreationTool::staticClass()},
        {kPWLineToolName, PWObjectCreationTool::staticClass()},
        {kPWPathToolName, PWObjectCreationTool::staticClass()},
        {kPWFreehandToolName, PWFreehandTool::staticClass()},
        {kPWStandardRegularPolygonPathToolName, PWObjectCreationTool::staticClass()},
        {kPWArcToolName, PWObjectCreationTool::staticClass()},
        {kPWTextToolName, PWObjectCreationTool::staticClass()},
        {kPWImageToolName, PWObjectCreationTool::staticClass()},
        {kPWZoomToolName, PWZoomTool::staticClass()},
    };
    for (const Case& c : cases) {
        pf::Ref<PWDrawingTool> tool = PWDrawingTool::drawingToolWithName(c.name);
        ASSERT_TRUE(tool) << c.name.toStdString();
        EXPECT_TRUE(tool->isKindOf(c.cls)) << c.name.toStdString();
        EXPECT_EQ(tool->registeredName(), c.name);
        EXPECT_TRUE(PWToolRegistry::shared().containsTool(tool.get()));
    }
    // selectionTool() is the tool registered as Select, and an unknown name answers null.
    EXPECT_EQ(PWDrawingTool::selectionTool(), PWDrawingTool::drawingToolWithName("Select"));
    EXPECT_FALSE(PWDrawingTool::drawingToolWithName("No Such Tool"));
    EXPECT_TRUE(PWDrawingTool::selectionTool()->isSelectionTool());
}

TEST(ToolsRegistry, RegistersReplacesAndRefuses)
{
    // The registry is shared by the whole process, so the names used here belong to this test
    // alone.
    auto& registry = PWToolRegistry::shared();
    auto first = std::make_shared<RecordingTool>();
    // A keyboard equivalent set before registering must still be there afterwards.
    first->setKeyboardEquivalent("u");
    EXPECT_TRUE(PWDrawingTool::registerDrawingTool(first, "Registry Test Tool"));
    EXPECT_EQ(PWDrawingTool::drawingToolWithName("Registry Test Tool"), first);
    EXPECT_EQ(first->keyboardEquivalent(), "u");
    EXPECT_TRUE(registry.toolNames().contains("Registry Test Tool"));

    // A null tool and an empty name are both refused.
    EXPECT_FALSE(PWDrawingTool::registerDrawingTool(nullptr, "Null Tool"));
    EXPECT_FALSE(PWDrawingTool::registerDrawingTool(std::make_shared<RecordingTool>(), QString()));
    // One tool has one name.
    EXPECT_FALSE(PWDrawingTool::registerDrawingTool(first, "Another Name"));
    // The refused second registration must leave no entry under the new name.
    EXPECT_FALSE(registry.containsToolNamed("Another Name"));

    auto second = std::make_shared<RecordingTool>();
    // Registering another tool under a taken name replaces the first: the first loses its name and
    // its place in the registry, and the name is listed once.
    EXPECT_TRUE(PWDrawingTool::registerDrawingTool(second, "Registry Test Tool"));
    EXPECT_EQ(PWDrawingTool::drawingToolWithName("Registry Test Tool"), second);
    EXPECT_TRUE(first->registeredName().isEmpty());
    EXPECT_FALSE(registry.containsTool(first.get()));
    EXPECT_EQ(registry.toolNames().count("Registry Test Tool"), 1);
}

TEST(ToolsRegistry, ActionNameFallsBackToTheDefault)
{
    auto tool = std::make_shared<RecordingTool>();
    // Unregistered and without an action name, a tool answers Edit; once registered it answers its
    // name, and an explicit action name overrides both.
    EXPECT_EQ(tool->actionName(), "Edit");
    PWDrawingTool::registerDrawingTool(tool, "Action Name Tool");
    EXPECT_EQ(tool->actionName(), "Action Name Tool");
    tool->setActionName("Cut Path");
    EXPECT_EQ(tool->actionName(), "Cut Path");
    auto rectangle = std::dynamic_pointer_cast<PWObjectCreationTool>(PWDrawingTool::drawingToolWithName("Rectangle"));
    // Creation tools name their undo steps New followed by the kind of object, as in New Polygon.
    EXPECT_TRUE(rectangle->actionName().startsWith("New "));
}

TEST(ToolsRegistry, SettingsAndPersistentDataSurviveARelaunch)
{
    auto freehand = std::dynamic_pointer_cast<PWFreehandTool>(PWDrawingTool::drawingToolWithName(kPWFreehandToolName));
    auto oval = std::dynamic_pointer_cast<PWObjectCreationTool>(PWDrawingTool::drawingToolWithName(kPWOvalToolName));
    auto recording = std::make_shared<RecordingTool>();
    recording->memo = "master-key-42";
    PWDrawingTool::registerDrawingTool(recording, "Persistent Tool");
    // Changes three kinds of setting before saving: a number on Freehand, a style on Oval and
    // opaque persistent data on the recording tool.
    freehand->setEpsilon(3.5);
    auto style = PWStyle::styleWithFillColour(pf::Color(QColor(Qt::red)), pf::Color(QColor(Qt::black)));
    oval->setStyle(style);

    PWDrawingTool::saveDefaults();

    // Fresh tools registered under the same names (as at the next launch) take the settings.
    auto freshOval = std::make_shared<PWObjectCreationTool>();
    auto freshRecording = std::make_shared<RecordingTool>();
    pf::UserDefaults& defaults = pf::UserDefaults::standard();
    // Saved settings are a map keyed by tool name; copying the Freehand and Oval entries under new
    // names lets fresh tools registered under those names pick them up, as they would at a later
    // launch.
    QVariantMap all = defaults.dictionaryForKey(kPWDrawingToolSettingsDefaultsKey);
    ASSERT_TRUE(all.contains(kPWFreehandToolName));
    ASSERT_TRUE(all.contains(kPWOvalToolName));
    all.insert("Persistent Freehand", all.value(kPWFreehandToolName));
    all.insert("Persistent Oval", all.value(kPWOvalToolName));
    defaults.setObject(all, kPWDrawingToolSettingsDefaultsKey);
    // Settings are read when a tool is registered, so each fresh tool is registered only after the
    // defaults are in place.
    ASSERT_TRUE(PWDrawingTool::registerDrawingTool(freshRecording, "Persistent Tool"));
    auto laterFreehand = std::make_shared<PWFreehandTool>();
    ASSERT_TRUE(PWDrawingTool::registerDrawingTool(laterFreehand, "Persistent Freehand"));
    ASSERT_TRUE(PWDrawingTool::registerDrawingTool(freshOval, "Persistent Oval"));

    // The persistent data comes back byte for byte, the epsilon as 3.5 and the style as an equal
    // style.
    EXPECT_EQ(freshRecording->memo, "master-key-42");
    EXPECT_DOUBLE_EQ(laterFreehand->epsilon(), 3.5);
    ASSERT_TRUE(freshOval->ownStyle());
    EXPECT_TRUE(freshOval->ownStyle()->isEqualToStyle(style.get()));

    // The shared Freehand and Oval tools are put back so later tests see their defaults.
    freehand->setEpsilon(0.0);
    oval->setStyle(nullptr);
}

TEST(ToolsRegistry, DamagedSettingsLeaveTheToolWithItsDefaults)
{
    pf::UserDefaults& defaults = pf::UserDefaults::standard();
    QVariantMap all = defaults.dictionaryForKey(kPWDrawingToolSettingsDefaultsKey);
    // Each entry is broken differently: an epsilon that is not a number with a style that is not
    // an archive, style bytes that do not load, and an entry that is not a map at all.
    all.insert("Damaged Freehand", QVariantMap{{"epsilon", "lots"}, {"style", QByteArray("not an archive")}});
    all.insert("Damaged Oval", QVariantMap{{"style", QByteArray("bplist00garbage")}});
    all.insert("Damaged Plain", QStringLiteral("not a dictionary"));
    defaults.setObject(all, kPWDrawingToolSettingsDefaultsKey);

    auto freehand = std::make_shared<PWFreehandTool>();
    auto oval = std::make_shared<PWObjectCreationTool>();
    auto plain = std::make_shared<RecordingTool>();
    // Registration still succeeds and each tool keeps its defaults: epsilon 0, no style of its own
    // and an empty memo.
    EXPECT_TRUE(PWDrawingTool::registerDrawingTool(freehand, "Damaged Freehand"));
    EXPECT_TRUE(PWDrawingTool::registerDrawingTool(oval, "Damaged Oval"));
    EXPECT_TRUE(PWDrawingTool::registerDrawingTool(plain, "Damaged Plain"));
    EXPECT_DOUBLE_EQ(freehand->epsilon(), 0.0);
    EXPECT_FALSE(freehand->ownStyle());
    EXPECT_FALSE(oval->ownStyle());
    EXPECT_TRUE(plain->memo.isEmpty());
}

TEST(ToolsRegistry, CursorsForModifiersAndTheCurrentTool)
{
    auto tool = std::make_shared<RecordingTool>();
    const QCursor dropper(Qt::PointingHandCursor);
    // A cursor set for Control is used whenever Control is among the modifiers, even with the
    // keypad flag too; Shift or no modifier falls back to the arrow.
    tool->setCursor(dropper, Qt::ControlModifier);
    EXPECT_EQ(tool->cursorForModifiers(Qt::ControlModifier).shape(), Qt::PointingHandCursor);
    EXPECT_EQ(tool->cursorForModifiers(Qt::ControlModifier | Qt::KeypadModifier).shape(), Qt::PointingHandCursor);
    EXPECT_EQ(tool->cursorForModifiers(Qt::ShiftModifier).shape(), Qt::ArrowCursor);
    EXPECT_EQ(tool->cursorForModifiers(Qt::NoModifier).shape(), Qt::ArrowCursor);

    ToolFixture f;
    f.use(kPWRectangleToolName);
    // Choosing the rectangle tool puts a crosshair on the view, and the controller reports the
    // same cursor.
    EXPECT_EQ(f.view.cursorShape, Qt::CrossCursor);
    EXPECT_EQ(f.controller.cursorForModifiers(Qt::NoModifier).shape(), Qt::CrossCursor);
    // A tool that cannot work on the active layer, and may not turn to another, shows that it
    // cannot.
    const bool saved = PWToolController::toolsAutoActivateValidLayer();
    // With auto-activation off and the active layer locked the tool has nowhere to draw, so the
    // controller shows the forbidden cursor.
    PWToolController::setToolsAutoActivateValidLayer(false);
    f.layer->setLocked(true);
    EXPECT_EQ(f.controller.cursorForModifiers(Qt::NoModifier).shape(), Qt::ForbiddenCursor);
    // The switch is process-wide and is restored before the test ends.
    PWToolController::setToolsAutoActivateValidLayer(saved);
}

TEST(ToolsController, ChangingToolsTellsTheToolsAndObservers)
{
    ToolFixture f;
    auto tool = std::make_shared<RecordingTool>();
    // Counts each posting of the tool change notification and keeps the object that posted it.
    NotificationCounter changes(kPWDidChangeToolNotification);
    f.controller.setCurrentTool(tool);
    EXPECT_EQ(tool->didSet, 1);
    ASSERT_EQ(changes.count(), 1);
    EXPECT_EQ(changes.objects[0], &f.controller);
    // Key-value access under drawingTool reports the new tool.
    EXPECT_EQ(f.controller.valueForKey("drawingTool"), pf::toVariant(tool));

    // Setting the tool already current posts nothing.
    f.controller.setCurrentTool(tool); // no change
    EXPECT_EQ(changes.count(), 1);

    // Setting null calls the old tool's will-unset hook and falls back to the selection tool,
    // which is itself a change and posts again.
    f.controller.setCurrentTool(nullptr);
    EXPECT_EQ(tool->willUnset, 1);
    EXPECT_EQ(f.controller.currentTool(), PWDrawingTool::selectionTool());
    EXPECT_EQ(changes.count(), 2);
}

TEST(ToolsController, SetMakesTheToolCurrentEverywhere)
{
    ToolFixture a;
    ToolFixture b;
    auto zoom = PWDrawingTool::drawingToolWithName(kPWZoomToolName);
    NotificationCounter changes(kPWDidChangeToolNotification);
    // Calling set() on the tool makes it current in every controller: both fixtures and the shared
    // current tool, each controller posting its own change naming the zoom tool.
    zoom->set();
    EXPECT_EQ(a.controller.currentTool(), zoom);
    EXPECT_EQ(b.controller.currentTool(), zoom);
    EXPECT_EQ(PWDrawingTool::sharedCurrentTool(), zoom);
    EXPECT_GE(changes.count(), 2);
    for (pf::Reflective* object : changes.objects)
        EXPECT_EQ(pf::objectCast<PWDrawingTool>(object->valueForKey("drawingTool")), zoom);
    // The selection tool is made current again so other tests start from it.
    PWDrawingTool::selectionTool()->set();
}

TEST(ToolsController, RoutesTheGestureToTheToolWithTheTargetAndPart)
{
    ToolFixture f;
    auto shape = f.addRect({10, 10, 40, 40});
    auto tool = std::make_shared<RecordingTool>();
    f.controller.setCurrentTool(tool);
    // mouseDown answers the tool's part code, 7, and the rectangle under (30, 30) arrives as the
    // target along with Shift.
    EXPECT_EQ(f.controller.mouseDown(f.view, {30, 30}, Qt::ShiftModifier, 1), 7);
    EXPECT_EQ(tool->lastTarget, shape.get());
    EXPECT_EQ(tool->lastModifiers, Qt::ShiftModifier);
    f.controller.mouseDragged(f.view, {35, 35}, Qt::NoModifier);
    // The part code from the mouse down is what the drag receives.
    EXPECT_EQ(tool->draggedPart, 7);
    f.controller.mouseUp(f.view, {35, 35}, Qt::NoModifier);
    // After the mouse up the controller has stopped tracking.
    EXPECT_FALSE(f.controller.isTracking());

    // A drag without a mouse down reaches no tool.
    tool->draggedPart = 0;
    // With no mouse down first, the drag must not reach the tool, so draggedPart keeps the 0 just
    // set.
    f.controller.mouseDragged(f.view, {40, 40}, Qt::NoModifier);
    EXPECT_EQ(tool->draggedPart, 0);
}

TEST(ToolsController, AutomaticRevertAfterOneUse)
{
    ToolFixture f;
    NotificationCounter reverts(kPWDidChangeToolAutoRevertStateNotification);
    // Toggling turns auto-revert on and posts its own notification, sent by the controller.
    f.controller.toggleAutoRevertAction();
    EXPECT_TRUE(f.controller.automaticallyReverts());
    ASSERT_EQ(reverts.count(), 1);
    EXPECT_EQ(reverts.objects[0], &f.controller);

    auto tool = std::make_shared<RecordingTool>();
    f.controller.setCurrentTool(tool);
    tool->answer = false; // a gesture that did nothing keeps the tool
    f.click({20, 20});
    EXPECT_EQ(f.controller.currentTool(), tool);
    tool->answer = true;
    f.click({20, 20});
    // A mouse up that answers true counts as a use, and the controller returns to the selection
    // tool.
    EXPECT_EQ(f.controller.currentTool(), PWDrawingTool::selectionTool());

    // The second toggle turns auto-revert off, so the tool now stays after a click; that toggle is
    // the second notification.
    f.controller.toggleAutoRevertAction();
    f.controller.setCurrentTool(tool);
    f.click({20, 20});
    EXPECT_EQ(f.controller.currentTool(), tool);
    EXPECT_EQ(reverts.count(), 2);
}

TEST(ToolsController, LayersWithTheirOwnToolsTakeTheGesture)
{
    ToolFixture f;
    auto own = std::make_shared<OwnToolsLayer>();
    f.drawing->addLayer(own);
    f.drawing->setActiveLayer(own);
    auto tool = std::make_shared<RecordingTool>();
    f.controller.setCurrentTool(tool);
    // A drag made in two steps gives down, two drags and up, all sent to the layer; the tool
    // receives neither a part nor a target.
    f.drag({5, 5}, {50, 50}, Qt::NoModifier, 2);
    EXPECT_EQ(own->events, (QStringList{"down", "drag", "drag", "up"}));
    EXPECT_EQ(tool->draggedPart, 0);
    EXPECT_FALSE(tool->lastTarget);
}

TEST(ToolsController, AutoActivatesAValidLayerUnderThePoint)
{
    const bool saved = PWToolController::toolsAutoActivateValidLayer();
    ToolFixture f;
    auto lower = f.layer;
    auto upper = std::make_shared<PWObjectDrawingLayer>();
    f.drawing->addLayer(upper);
    f.drawing->setActiveLayer(upper);
    // The rectangle sits on the lower layer while the upper one is active, so selecting it by a
    // click means crossing layers.
    auto shape = f.addRect({10, 10, 40, 40}, lower.get());

    // With auto-activation off, the click stays on the upper layer and selects nothing below.
    PWToolController::setToolsAutoActivateValidLayer(false);
    f.click({30, 30});
    EXPECT_EQ(f.drawing->activeLayer(), upper);
    EXPECT_EQ(lower->countOfSelection(), 0);

    // With it on, the click makes the lower layer active and selects the rectangle there.
    PWToolController::setToolsAutoActivateValidLayer(true);
    f.click({30, 30});
    EXPECT_EQ(f.drawing->activeLayer(), lower);
    EXPECT_TRUE(lower->isSelectedObject(shape.get()));
    // A locked layer is not valid for the tool and is not activated.
    f.drawing->setActiveLayer(upper);
    // Locking the lower layer makes it ineligible, so the upper layer stays active.
    lower->setLocked(true);
    f.click({30, 30});
    EXPECT_EQ(f.drawing->activeLayer(), upper);
    lower->setLocked(false);

    // Out of the box a click reaches another layer's object (a reopened drawing whose active
    // layer is another one is selectable at once); the "auto-activate layers" preference of
    // the views turns it off.
    pf::UserDefaults::standard().removeObjectForKey(QStringLiteral("PWToolControllerAutoActivateValidLayer"));
    // With the stored preference removed the controller's switch reads as on, and the views' layer
    // auto-activation default then decides whether the click crosses layers.
    EXPECT_TRUE(PWToolController::toolsAutoActivateValidLayer());
    const bool viewsSaved = PWViewController::layerAutoActivationDefault();
    PWViewController::setLayerAutoActivationDefault(false);
    f.click({30, 30});
    EXPECT_EQ(f.drawing->activeLayer(), upper);
    PWViewController::setLayerAutoActivationDefault(true);
    f.click({30, 30});
    EXPECT_EQ(f.drawing->activeLayer(), lower);
    PWViewController::setLayerAutoActivationDefault(viewsSaved);
    // Both process-wide switches are restored.
    PWToolController::setToolsAutoActivateValidLayer(saved);
}

TEST(ToolsController, AHiddenActiveLayerHandsTheNewObjectToAVisibleLayerOrTheUserIsTold)
{
    ToolFixture f;
    auto hidden = std::make_shared<PWObjectDrawingLayer>();
    f.drawing->addLayer(hidden);
    f.drawing->setActiveLayer(hidden);
    hidden->setVisible(false);
    f.use(kPWRectangleToolName);
    // The active layer is hidden, so the rectangle dragged from (20, 30) to (80, 70) goes to the
    // visible fixture layer as 60 by 40, that layer becomes active, and no refusal is shown.
    f.drag({20, 30}, {80, 70});
    EXPECT_EQ(hidden->countOfObjects(), 0);
    ASSERT_EQ(f.layer->countOfObjects(), 1);
    const QRectF made = f.layer->objectInObjectsAtIndex(0)->logicalBounds();
    EXPECT_NEAR(made.left(), 20, 1e-6);
    EXPECT_NEAR(made.width(), 60, 1e-6);
    EXPECT_NEAR(made.height(), 40, 1e-6);
    EXPECT_EQ(f.drawing->activeLayer(), f.layer);
    EXPECT_TRUE(f.view.refusals.isEmpty());

    // With nothing that can show it, nothing is made and the user hears why.
    f.layer->setVisible(false);
    // With both layers hidden the drag adds nothing, so the total stays at one object, and the
    // view receives exactly one refusal message.
    f.drag({100, 100}, {150, 150});
    EXPECT_EQ(f.layer->countOfObjects() + hidden->countOfObjects(), 1);
    EXPECT_EQ(f.view.refusals, QStringList{QStringLiteral("There is no layer to draw in.")});
    // Puts the selection tool back before the fixture goes.
    f.controller.setCurrentTool(PWDrawingTool::selectionTool());
}

TEST(ToolsController, ArrowKeysNudgeTheSelectionAsOneStepEach)
{
    ToolFixture f;
    auto shape = f.addRect({10, 10, 20, 20});
    auto fixed = f.addRect({60, 60, 20, 20});
    // The second rectangle is selected but location-locked, so the nudges move only the first.
    fixed->setLocationLocked(true);
    f.layer->exchangeSelectionWithObjectsFromArray({shape, fixed});
    f.settle();
    // Right moves 1 unit and Shift-Down moves 10, so the centre goes from (20, 20) to (21, 30);
    // each key press is its own Nudge step.
    EXPECT_TRUE(f.controller.keyDown(f.view, Qt::Key_Right, Qt::NoModifier));
    EXPECT_TRUE(f.controller.keyDown(f.view, Qt::Key_Down, Qt::ShiftModifier));
    EXPECT_EQ(shape->location(), QPointF(21, 30));
    EXPECT_EQ(fixed->location(), QPointF(70, 70));
    EXPECT_EQ(f.undo()->numberOfUndoActions(), 2);
    EXPECT_EQ(f.undo()->undoActionName(), "Nudge");
    f.undo()->undo();
    EXPECT_EQ(shape->location(), QPointF(21, 20));
    // Keys other than arrows are not taken, and arrows with nothing selected answer false.
    EXPECT_FALSE(f.controller.keyDown(f.view, Qt::Key_A, Qt::NoModifier));
    f.layer->deselectAll();
    EXPECT_FALSE(f.controller.keyDown(f.view, Qt::Key_Left, Qt::NoModifier));
}

TEST(ToolsController, TogglesSnapping)
{
    ToolFixture f;
    const bool grid = f.drawing->snapsToGrid();
    const bool guides = f.drawing->snapsToGuides();
    f.controller.toggleSnapToGrid();
    f.controller.toggleSnapToGuides();
    EXPECT_EQ(f.drawing->snapsToGrid(), !grid);
    EXPECT_EQ(f.drawing->snapsToGuides(), !guides);
    // The controller also answers to the action selector for toggling the grid by name.
    EXPECT_TRUE(f.controller.respondsTo("toggleSnapToGrid:"));
}

TEST(ToolsController, AMissedMouseUpClosesTheGestureUndoGroup)
{
    ToolFixture f;
    auto shape = f.addRect({10, 10, 20, 20});
    // The drag moves the rectangle 10 to the right inside the undo group that the mouse down
    // opened.
    f.controller.mouseDown(f.view, {20, 20}, Qt::NoModifier, 1);
    f.controller.mouseDragged(f.view, {30, 20}, Qt::NoModifier);
    // The next mouse down arrives without a mouse up in between.
    f.controller.mouseDown(f.view, {200, 200}, Qt::NoModifier, 1);
    f.controller.mouseUp(f.view, {200, 200}, Qt::NoModifier);
    // The second mouse down must close the first group: the grouping level is back at 0, and the
    // move is one undoable action.
    EXPECT_EQ(f.undo()->groupingLevel(), 0);
    EXPECT_EQ(f.undo()->numberOfUndoActions(), 1);
    f.undo()->undo();
    // Undoing that action returns the rectangle to where it started.
    EXPECT_EQ(shape->location(), QPointF(20, 20));
}
