// Text edited in place over the drawing: the editor's life, and committing what is typed.

#include "frameworks/penwork/view/PWDrawingView.h"

#include "frameworks/penwork/drawables/PWDrawableObject.h"
#include "frameworks/penwork/layers/PWDrawing.h"
#include "frameworks/penwork/layers/PWObjectDrawingLayer.h"
#include "frameworks/penwork/tools/PWToolController.h"
#include "frameworks/penwork/view/PWTextEditor.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UndoManager.h"

#include <QApplication>
#include <QFocusEvent>
#include <QPointer>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

bool PWDrawingView::beginTextEditingAtPoint(QPointF drawingPoint)
{
    auto layer = std::dynamic_pointer_cast<PWObjectOwnerLayer>(activeLayer());
    if (!layer)
        return false;
    pf::Ref<PWDrawableObject> hit = layer->hitObject(drawingPoint);
    return hit && PWTextEditor::canEditObject(hit.get()) && beginTextEditing(hit.get());
}

bool PWDrawingView::beginTextEditing(PWDrawableObject* object)
{
    if (!object || !PWTextEditor::canEditObject(object) || !m_drawing || object->drawing() != m_drawing.get()
        || object->locked() || !object->visible())
        return false;
    if (m_textEditor) {
        if (m_textEditor->object().get() == object)
            return true;
        finishTextEditing(true);
    }
    pf::Ref<PWDrawableObject> ref = object->ref<PWDrawableObject>();
    pf::NotificationCenter& centre = pf::NotificationCenter::defaultCenter();
    centre.post(kPWDrawingViewWillBeginTextEditing, this);
    m_textEditor = new PWTextEditor(*this, ref);
    // Queued: the editor asks from inside its own key handling.
    connect(
        m_textEditor.data(), &PWTextEditor::finishRequested, this, [this] { finishTextEditing(true); },
        Qt::QueuedConnection);
    connect(m_textEditor.data(), &PWTextEditor::textEdited, this,
            [this] { pf::NotificationCenter::defaultCenter().post(kPWDrawingViewDidChangeEditedText, this); });
    m_textEditor->show();
    m_textEditor->setFocus(Qt::OtherFocusReason);
    centre.post(kPWDrawingViewDidBeginTextEditing, this);
    return true;
}

bool PWDrawingView::beginTextEditingOfNewObject(PWDrawableObject& object, const QString& actionName)
{
    if (!beginTextEditing(&object))
        return false;
    m_newText.emplace(object, actionName);
    return true;
}

void PWDrawingView::endTextEditing()
{
    finishTextEditing(true);
}

void PWDrawingView::commitTextEditing()
{
    if (!m_textEditor)
        return;
    const pf::Ref<PWDrawableObject> object = m_textEditor->object();
    const QTextCursor cursor = m_textEditor->textCursor();
    const int anchor = cursor.anchor();
    const int position = cursor.position();
    // Reopening the editor takes the focus; it goes back where it was when the editor lacked it.
    const QPointer<QWidget> focused = m_textEditor->hasFocus() ? nullptr : QApplication::focusWidget();
    finishTextEditing(true);
    // A new text left empty is gone from the drawing by now, and stays gone.
    if (!object || !beginTextEditing(object.get()))
        return;
    QTextCursor restored(m_textEditor->document());
    const int end = std::max(0, m_textEditor->document()->characterCount() - 1);
    restored.setPosition(std::clamp(anchor, 0, end));
    restored.setPosition(std::clamp(position, 0, end), QTextCursor::KeepAnchor);
    m_textEditor->setTextCursor(restored);
    if (focused)
        focused->setFocus(Qt::OtherFocusReason);
}

void PWDrawingView::finishTextEditing(bool commit)
{
    if (!m_textEditor)
        return;
    PWTextEditor* editor = m_textEditor.data();
    m_textEditor = nullptr;
    std::optional<PWNewTextCreation> created;
    if (m_newText && m_newText->isFor(editor->object().get()))
        created = std::move(m_newText);
    m_newText.reset();
    editor->detachFromFontManager();
    if (commit) {
        // A new text's typing is part of its creation step, not a step of its own.
        pf::UndoRegistrationDisabled noUndo(created && m_drawing ? m_drawing->undoManager() : nullptr);
        editor->commit();
    }
    editor->hide();
    editor->deleteLater();
    if (created)
        created->finish();
    if (isVisible())
        setFocus(Qt::OtherFocusReason);
    pf::NotificationCenter::defaultCenter().post(kPWDrawingViewDidEndTextEditing, this);
}

bool PWDrawingView::isEditingText() const
{
    return !m_textEditor.isNull();
}

PWDrawableObject* PWDrawingView::editedTextObject() const
{
    return m_textEditor ? m_textEditor->object().get() : nullptr;
}

QTextEdit* PWDrawingView::textEditor() const
{
    return m_textEditor.data();
}

void PWDrawingView::focusInEvent(QFocusEvent* event)
{
    RVZoomView::focusInEvent(event);
    if (m_toolController)
        setCursorForView(m_toolController->cursor());
    // While a text is edited the keys are its own: a window that comes back to the front (after
    // a save panel, say) gives its view the focus, and the view hands it on.
    if (m_textEditor && m_textEditor->isVisible())
        m_textEditor->setFocus(event->reason());
}
