#include "ToolsTestSupport.h"

#include "frameworks/penwork/tools/PWSelectAndEditTool.h"
#include "frameworks/penwork/view/PWDrawingView.h"

#include <QCoreApplication>
#include <QEnterEvent>
#include <QFocusEvent>
#include <QKeyEvent>

#include <gtest/gtest.h>

using namespace tools_test;

// The drawing view's own controller, driven through the view's interface.
TEST(ToolsDrawingView, TheViewsControllerCreatesAndMovesObjects)
{
    auto drawing = PWDrawing::defaultDrawing();
    PWDrawingView view;
    view.setDrawing(drawing);
    PWToolController* controller = view.toolController();
    ASSERT_TRUE(controller);
    auto layer = std::dynamic_pointer_cast<PWObjectOwnerLayer>(drawing->activeLayer());
    ASSERT_TRUE(layer);

    controller->setCurrentTool(PWDrawingTool::drawingToolWithName(kPWRectangleToolName));
    EXPECT_EQ(view.cursorForView().shape(), Qt::CrossCursor);
    controller->mouseDown(view, {10, 10}, Qt::NoModifier, 1);
    controller->mouseDragged(view, {40, 30}, Qt::NoModifier);
    controller->mouseUp(view, {50, 40}, Qt::NoModifier);
    ASSERT_EQ(layer->countOfObjects(), 1);
    auto shape = layer->objectInObjectsAtIndex(0);
    EXPECT_EQ(shape->logicalBounds(), QRectF(10, 10, 40, 30));
    EXPECT_EQ(view.selectedObjects(), (QList<pf::Ref<PWDrawableObject>>{shape}));

    controller->setCurrentTool(nullptr);
    controller->mouseDown(view, {30, 25}, Qt::NoModifier, 1);
    controller->mouseDragged(view, {40, 25}, Qt::NoModifier);
    controller->mouseUp(view, {40, 25}, Qt::NoModifier);
    EXPECT_EQ(shape->logicalBounds(), QRectF(20, 10, 40, 30));
    EXPECT_EQ(drawing->undoManager()->undoActionName(), "Move");
    EXPECT_EQ(controller->toolView().widget(), &view);
}

// Command held over the drawing shows the tool's Command pointer; when the focus leaves while it
// is held (Command-E opens the export sheet, where it is let go), the tool's own pointer comes
// back, and the focus or the pointer coming back shows the one for the keys held then.
TEST(ToolsDrawingView, ThePointerForgetsAModifierLetGoWhileTheFocusWasElsewhere)
{
    auto drawing = PWDrawing::defaultDrawing();
    PWDrawingView view;
    view.setDrawing(drawing);
    auto tool = std::make_shared<PWSelectAndEditTool>();
    tool->setCursor(QCursor(Qt::PointingHandCursor), Qt::ControlModifier);
    view.toolController()->setCurrentTool(tool);
    ASSERT_EQ(view.cursorForView().shape(), Qt::ArrowCursor);

    QKeyEvent commandDown(QEvent::KeyPress, Qt::Key_Control, Qt::ControlModifier);
    QCoreApplication::sendEvent(&view, &commandDown);
    ASSERT_EQ(view.cursorForView().shape(), Qt::PointingHandCursor);

    QFocusEvent focusLeaves(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    QCoreApplication::sendEvent(&view, &focusLeaves);
    EXPECT_EQ(view.cursorForView().shape(), Qt::ArrowCursor);
    EXPECT_EQ(view.cursor().shape(), Qt::ArrowCursor);

    // Back with the key held again, then with nothing held (offscreen, no key is held).
    QCoreApplication::sendEvent(&view, &commandDown);
    ASSERT_EQ(view.cursorForView().shape(), Qt::PointingHandCursor);
    QFocusEvent focusReturns(QEvent::FocusIn, Qt::ActiveWindowFocusReason);
    QCoreApplication::sendEvent(&view, &focusReturns);
    EXPECT_EQ(view.cursorForView().shape(), Qt::ArrowCursor);
    QCoreApplication::sendEvent(&view, &commandDown);
    QEnterEvent pointerReturns(QPointF(10, 10), QPointF(10, 10), QPointF(10, 10));
    QCoreApplication::sendEvent(&view, &pointerReturns);
    EXPECT_EQ(view.cursorForView().shape(), Qt::ArrowCursor);
}
