/*
 * Shared helpers for the tool tests: a fake view that records what tools ask of it, a fixture that
 * wires a default drawing, that view and a tool controller together, and a counter for
 * notifications. The fixture starts with the selection tool and an empty undo stack. Its add
 * helpers insert objects without undo, so a test's undo checks see only tool actions. Its drag and
 * click helpers feed the controller mouse down, dragged and up events in that order.
 */
#pragma once

#include "frameworks/penwork/drawables/PWDrawableShape.h"
#include "frameworks/penwork/layers/PWDrawing.h"
#include "frameworks/penwork/layers/PWObjectDrawingLayer.h"
#include "frameworks/penwork/support/RVUndoManager.h"
#include "frameworks/penwork/tools/PWToolController.h"
#include "frameworks/penwork/tools/PWToolRegistry.h"
#include "frameworks/penwork/tools/PWToolView.h"
#include "platform/foundation/NotificationCenter.h"

#include <QCoreApplication>
#include <QList>

namespace tools_test {

// A view that records what the tools ask of it.
class FakeToolView : public PWToolView {
public:
    // The drawing is only held; the view never changes it.
    explicit FakeToolView(pf::Ref<PWDrawing> drawing) : m_drawing(std::move(drawing)) { }

    PWDrawing* drawing() const override { return m_drawing.get(); }
    double scale() const override { return m_scale; }
    void setScale(double scale) override { m_scale = scale; }
    QRectF visibleDrawingRect() const override { return visible; }
    // Each zoom is logged and becomes the visible rect.
    void zoomViewToRect(const QRectF& rect) override
    {
        zoomedTo.append(rect);
        visible = rect;
    }
    // Scrolling keeps the visible size and only recenters on the rect.
    void scrollToDrawingRect(const QRectF& rect) override { visible.moveCenter(rect.center()); }
    // Drawing-to-view mapping is a pure scale with no offset, so points are easy to predict in
    // tests.
    QPointF convertFromDrawing(const QPointF& p) const override { return p * m_scale; }
    void setNeedsDisplayInDrawingRect(const QRectF& rect) override { redisplayed.append(rect); }
    void beginTextEditing(PWDrawableObject* object) override { editedText.append(object); }
    bool beginTextEditingOfNewObject(PWDrawableObject& object, const QString&) override
    {
        editedText.append(&object);
        return true;
    }
    void setToolCursor(const QCursor& cursor) override { cursorShape = cursor.shape(); }
    // There is no real widget, so the view always returns nullptr.
    QWidget* widget() const override { return nullptr; }
    // Only the message is kept; the second string is dropped.
    void refuse(const QString& message, const QString&) override { refusals.append(message); }

    pf::Ref<PWDrawing> m_drawing;
    double m_scale = 1.0;
    QRectF visible{0, 0, 400, 300};
    QList<QRectF> zoomedTo;
    QList<QRectF> redisplayed;
    QList<PWDrawableObject*> editedText;
    QStringList refusals;
    Qt::CursorShape cursorShape = Qt::ArrowCursor;
};

// A default drawing (grid, one object layer, guides), a fake view and its tool controller.
struct ToolFixture {
    // The members are built in declared order (drawing, view, controller), so the view gets a
    // ready drawing and the controller a ready view.
    ToolFixture() : drawing(PWDrawing::defaultDrawing()), view(drawing), controller(view)
    {
        // Null if the default drawing's active layer is not an object layer.
        layer = std::dynamic_pointer_cast<PWObjectDrawingLayer>(drawing->activeLayer());
        // Clears whatever building the drawing put on the undo stack.
        undo()->removeAllActions();
        controller.setCurrentTool(PWDrawingTool::selectionTool());
    }

    RVUndoManager* undo() const { return drawing->undoManager(); }
    // Closes the undo group that setting up opened and forgets it, so only the tools' steps
    // are on the stack.
    void settle()
    {
        QCoreApplication::processEvents();
        undo()->removeAllActions();
    }

    // Adds an object without recording undo, so only the tools' steps are on the stack.
    template <class T>
    pf::Ref<T> add(pf::Ref<T> object, PWObjectOwnerLayer* into = nullptr)
    {
        // Registration is switched off only around the insert and switched back on straight after.
        undo()->disableUndoRegistration();
        (into ? into : layer.get())->addObject(object);
        undo()->enableUndoRegistration();
        return object;
    }
    pf::Ref<PWDrawableShape> addRect(const QRectF& rect, PWObjectOwnerLayer* into = nullptr)
    {
        return add(PWDrawableShape::drawableShapeWithRect(rect), into);
    }

    void use(const QString& toolName) { controller.setCurrentTool(PWDrawingTool::drawingToolWithName(toolName)); }

    // Sends one down, `steps` evenly spaced drags that end at `to`, then up. From (0,0) to (40,0)
    // with 4 steps, the drags land at x = 10, 20, 30 and 40.
    void drag(QPointF from, QPointF to, Qt::KeyboardModifiers modifiers = Qt::NoModifier, int steps = 4)
    {
        controller.mouseDown(view, from, modifiers, 1);
        for (int i = 1; i <= steps; ++i)
            controller.mouseDragged(view, from + (to - from) * (double(i) / steps), modifiers);
        controller.mouseUp(view, to, modifiers);
    }
    // Down then up at one point; clickCount is passed only to mouseDown.
    void click(QPointF at, Qt::KeyboardModifiers modifiers = Qt::NoModifier, int clickCount = 1)
    {
        controller.mouseDown(view, at, modifiers, clickCount);
        controller.mouseUp(view, at, modifiers);
    }

    pf::Ref<PWDrawing> drawing;
    FakeToolView view;
    PWToolController controller;
    pf::Ref<PWObjectDrawingLayer> layer;
};

// Records the notifications of one name while it lives.
class NotificationCounter {
public:
    explicit NotificationCounter(const QString& name)
    {
        // With a null object it hears that name from any sender. The lambda captures this, so the
        // counter must stay where it was built until the destructor removes it by token.
        m_token = pf::NotificationCenter::defaultCenter().addObserver(name, nullptr, [this](const pf::Notification& n) {
            // The sender is stored without const so tests can compare it with their own pointers.
            objects.append(const_cast<pf::Reflective*>(n.object));
            infos.append(n.userInfo);
        });
    }
    ~NotificationCounter() { pf::NotificationCenter::defaultCenter().removeObserver(m_token); }
    // Each notification adds one sender and one info, so this is the number received.
    int count() const { return int(objects.size()); }

    QList<pf::Reflective*> objects;
    QList<QVariantMap> infos;

private:
    quint64 m_token = 0;
};

} // namespace tools_test
