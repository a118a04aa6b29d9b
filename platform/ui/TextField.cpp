/*
 * Implements a text field that edits its text through a field editor shared with its window and
 * acts as that editor's delegate. Editing starts when the field becomes first responder, is
 * clicked, or gets focus by Tab; the cell's editWithFrame or selectWithFrame attaches the editor.
 * The begin, change and end callbacks then parse the text through the formatter, post control
 * notifications, forward to the optional TextFieldDelegate and send the action. Text that is
 * refused gets a beep, a red frame and a tooltip. m_editor can point at an editor that now serves
 * another field, so every editing path goes through currentEditor(). After Tab or Back-tab, focus
 * moves to the next stop in reading order within the field's scroll pane or window.
 */
#include "platform/ui/TextField.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/NumberFormatter.h"
#include "platform/ui/Application.h"
#include "platform/ui/Cell.h"
#include "platform/ui/Event.h"
#include "platform/ui/Responder.h"

#include <QAbstractScrollArea>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QPainter>
#include <QTimer>
#include <QToolTip>

#include <algorithm>
#include <utility>

// Exposes editable, selectable and placeholderString as named properties and selectText: as a
// named method through the builder b.
PF_DEFINE_CLASS_NAMED(pf::TextField, pf::Control, "pf::TextField")
{
    b.property("editable", &pf::TextField::isEditable, &pf::TextField::setEditable);
    b.property("selectable", &pf::TextField::isSelectable, &pf::TextField::setSelectable);
    b.property("placeholderString", &pf::TextField::placeholderString, &pf::TextField::setPlaceholderString);
    b.method("selectText:", &pf::TextField::selectText);
}

namespace pf {

TextField::TextField(QWidget* parent) : TextField(std::make_shared<TextFieldCell>(), parent)
{
}

// A null cell is replaced by a fresh TextFieldCell, so cell() is never null and textFieldCell()'s
// static_cast holds from construction on. StrongFocus lets both clicks and Tab focus the field.
TextField::TextField(const Ref<TextFieldCell>& cell, QWidget* parent)
    : Control(cell ? Ref<Cell>(cell) : Ref<Cell>(std::make_shared<TextFieldCell>()), parent)
{
    textFieldCell()->setEditable(true);
    textFieldCell()->setBezeled(true);
    textFieldCell()->setDrawsBackground(true);
    textFieldCell()->setLineBreakMode(LineBreakByClipping);
    setFocusPolicy(Qt::StrongFocus);
}

TextField::~TextField()
{
    // Nothing may reach this field through the editor once it is gone.
    if (m_editor && m_editor->isEditing() && m_editor->delegate() == this)
        m_editor->abortEditing();
}

// sizeToFit runs after every styling call, so it measures the field as finally configured.
TextField* TextField::label(const QString& text, QWidget* parent)
{
    auto* field = new TextField(parent);
    field->setStringValue(text);
    field->setEditable(false);
    field->setSelectable(false);
    field->setBezeled(false);
    field->setBordered(false);
    field->setDrawsBackground(false);
    field->sizeToFit();
    return field;
}

TextFieldCell* TextField::textFieldCell() const
{
    // Unchecked cast: valid only because the constructor installs a TextFieldCell and setCell
    // refuses every other kind.
    return static_cast<TextFieldCell*>(cell());
}

void TextField::setCell(const Ref<Cell>& cell)
{
    // A cell of any other type is ignored without notice, and the current cell stays.
    if (std::dynamic_pointer_cast<TextFieldCell>(cell))
        Control::setCell(cell);
}

void TextField::setEditable(bool editable)
{
    cell()->setEditable(editable);
    // If this field is being edited, turning editable off makes the editor read-only instead of
    // ending the edit. The focus policy below is recomputed, so a field that is neither editable
    // nor selectable stops taking focus.
    if (!editable && m_editor && m_editor->isEditing() && m_editor->delegate() == this)
        m_editor->setReadOnly(true);
    setFocusPolicy(acceptsFirstResponder() ? Qt::StrongFocus : Qt::NoFocus);
    setNeedsDisplay(true);
}

void TextField::setSelectable(bool selectable)
{
    cell()->setSelectable(selectable);
    setFocusPolicy(acceptsFirstResponder() ? Qt::StrongFocus : Qt::NoFocus);
}

void TextField::setBezeled(bool bezeled)
{
    cell()->setBezeled(bezeled);
    setNeedsDisplay(true);
}
void TextField::setBordered(bool bordered)
{
    cell()->setBordered(bordered);
    setNeedsDisplay(true);
}
void TextField::setDrawsBackground(bool draws)
{
    textFieldCell()->setDrawsBackground(draws);
    setNeedsDisplay(true);
}

void TextField::setPlaceholderString(const QString& placeholder)
{
    textFieldCell()->setPlaceholderString(placeholder);
    // The live editor is updated only when it is editing this field, never another field's
    // session.
    if (FieldEditor* editor = currentEditor())
        editor->setPlaceholderText(placeholder);
    setNeedsDisplay(true);
}

void TextField::setTextColor(const Color& colour)
{
    textFieldCell()->setTextColor(colour);
    setNeedsDisplay(true);
}
void TextField::setBackgroundColor(const Color& colour)
{
    textFieldCell()->setBackgroundColor(colour);
    setNeedsDisplay(true);
}

TextFieldDelegate* TextField::delegate() const
{
    // A Reflective delegate whose liveness token has expired reads as null. A non-reflective
    // delegate is returned as stored, so whoever owns it must clear it before destroying it.
    if (m_delegateIsReflective && m_delegateLiveness.expired())
        return nullptr;
    return m_delegate;
}

void TextField::setDelegate(TextFieldDelegate* delegate)
{
    // The token is reset first, so a previous Reflective delegate's token cannot outlive the
    // switch to a plain delegate.
    m_delegate = delegate;
    m_delegateLiveness.reset();
    m_delegateIsReflective = false;
    if (auto* reflective = dynamic_cast<Reflective*>(delegate)) {
        m_delegateLiveness = reflective->livenessToken();
        m_delegateIsReflective = true;
    }
}

void TextField::setObjectValue(const QVariant& value)
{
    // The editor is given stringValue(), the value's formatted text, not the raw variant.
    Control::setObjectValue(value);
    if (FieldEditor* editor = currentEditor())
        editor->setText(stringValue());
}

void TextField::setStringValue(const QString& text)
{
    Control::setStringValue(text);
    if (FieldEditor* editor = currentEditor())
        editor->setText(stringValue());
}

// --- Editing

FieldEditor* TextField::currentEditor() const
{
    // m_editor is a QPointer and reads null once the editor is destroyed. The delegate test
    // excludes a shared editor that is now editing another field.
    return m_editor && m_editor->isEditing() && m_editor->delegate() == this ? m_editor.data() : nullptr;
}

// Returns true at once if already editing. Otherwise it needs a window and an editable or
// selectable field. It uses the cell's own editor if there is one, else the window's.
// m_textChanged restarts for each session. The final currentEditor() check confirms that the cell
// really started editing with this field as delegate.
bool TextField::beginEditing(const Event* event, bool selectAll)
{
    if (currentEditor())
        return true;
    QWidget* window = windowWidget();
    if (!window || !(isEditable() || isSelectable()))
        return false;
    FieldEditor* editor = cell()->fieldEditorForView(this);
    if (!editor)
        editor = FieldEditor::forWindow(window);
    m_editor = editor;
    m_textChanged = false;
    const QRectF frame = cellFrame();
    if (selectAll)
        cell()->selectWithFrame(frame, this, editor, this, 0, int(stringValue().size()));
    else
        cell()->editWithFrame(frame, this, editor, this, event);
    if (!currentEditor())
        return false;
    // Focus given to the field goes on to the editor while it edits.
    setFocusProxy(editor);
    return true;
}

// Returns whether editing started, so a field that cannot edit refuses to become first responder.
bool TextField::becomeFirstResponder()
{
    return beginEditing(nullptr, true);
}

// Repeats the select-all on a live editor. Otherwise it gets an editor either directly (already
// first responder) or through makeFirstResponder, which calls becomeFirstResponder.
void TextField::selectText(const QVariant&)
{
    QWidget* window = windowWidget();
    if (!window)
        return;
    if (currentEditor()) {
        currentEditor()->selectAll();
        return;
    }
    // Already first responder (after a Return) it only needs the editor again.
    if (firstResponder(window) == this)
        beginEditing(nullptr, true);
    else
        makeFirstResponder(window, this);
}

// Clicking a field that is not yet first responder makes it first responder, which selects all;
// clicking one that already is starts editing with the event. Then the click point is taken from
// window coordinates to widget coordinates and offset by the editor's top-left. deselect drops the
// select-all so the caret lands where the user clicked.
void TextField::mouseDown(const Event& event)
{
    if (!isEnabled() || !(isEditable() || isSelectable()))
        return;
    if (!currentEditor()) {
        QWidget* window = windowWidget();
        if (!window)
            return;
        if (firstResponder(window) == this ? !beginEditing(&event, false) : !makeFirstResponder(window, this))
            return;
    }
    if (FieldEditor* editor = currentEditor()) {
        const QPointF point = convertPointFromView(event.locationInWindow, nullptr);
        const QPointF local = boundsToWidgetTransform().map(point) - QPointF(editor->geometry().topLeft());
        editor->deselect();
        editor->setCursorPosition(editor->cursorPositionAt(local.toPoint()));
    }
}

void TextField::focusInEvent(QFocusEvent* event)
{
    Control::focusInEvent(event);
    // Reached by the keyboard (Tab) rather than through makeFirstResponder; focus coming back
    // from the editor at the end of editing does not start it again.
    const bool byKeyboard = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
    // The acceptsFirstResponder test keeps a disabled or read-only field from editing when tabbed
    // into.
    if (byKeyboard && !currentEditor() && acceptsFirstResponder())
        beginEditing(nullptr, true);
}

// Sends the action without touching the editor or its text.
void TextField::performClick(const QVariant&)
{
    if (isEnabled())
        sendAction();
}

// With no formatter, the text itself is the value and is always accepted.
bool TextField::parse(const QString& text, QVariant* value, QString* error) const
{
    auto formatter = this->formatter();
    if (!formatter) {
        *value = text;
        return true;
    }
    return formatter->getObjectValue(text, value, error);
}

bool TextField::validateEditing()
{
    FieldEditor* editor = currentEditor();
    if (!editor)
        return true;
    QVariant value;
    QString error;
    if (!parse(editor->text(), &value, &error))
        return false;
    // Control's setter, not this class's override: the override would rewrite the editor's text in
    // the middle of typing.
    Control::setObjectValue(value);
    return true;
}

void TextField::abortEditing()
{
    if (FieldEditor* editor = currentEditor()) {
        // The focus proxy is dropped before the editor ends, so focus given to the field is no
        // longer forwarded to it.
        setFocusProxy(nullptr);
        editor->abortEditing();
    }
}

void TextField::postControlNotification(const QString& name, FieldEditor& editor, const QVariantMap& extra)
{
    // extra is copied, then the editor is added under NSFieldEditor; the field is the
    // notification's object.
    QVariantMap info = extra;
    info.insert(NSFieldEditor, QVariant::fromValue<QObject*>(&editor));
    NotificationCenter::defaultCenter().post(name, this, info);
}

void TextField::clearRefusal()
{
    if (m_refusal.isEmpty())
        return;
    // The tooltip saved at the first refusal comes back; with no refusal showing, the call does
    // nothing.
    m_refusal.clear();
    setToolTip(m_toolTipBeforeRefusal);
    update();
}

void TextField::textDidBeginEditing(FieldEditor& editor)
{
    clearRefusal();
    // Marks the session as having edits; textDidEndEditing reads this for sendsActionOnEndEditing.
    m_textChanged = true;
    postControlNotification(NSControlTextDidBeginEditingNotification, editor);
    if (TextFieldDelegate* d = delegate())
        d->controlTextDidBeginEditing(*this);
}

void TextField::textDidChange(FieldEditor& editor)
{
    postControlNotification(NSControlTextDidChangeNotification, editor);
    // A delegate may destroy the field; the QPointer stops the continuous action from reaching a
    // dead object. A continuous field sends only text its formatter accepts.
    QPointer<TextField> self(this);
    if (TextFieldDelegate* d = delegate())
        d->controlTextDidChange(*this);
    if (self && isContinuous() && validateEditing())
        sendAction();
}

// The delegate can veto first; then the formatter is checked. If the formatter rejects the text,
// the delegate may still accept it as plain text. Otherwise the user gets a beep and a refusal.
// Example: a field with reverting on gets "abc" from a number formatter; it beeps, frames itself
// in red, ends editing with m_reverting set, and its value is unchanged.
bool TextField::textShouldEndEditing(FieldEditor& editor)
{
    const QString text = editor.text();
    if (TextFieldDelegate* d = delegate(); d && !d->textShouldEndEditing(*this, text))
        return false;
    QVariant value;
    QString error;
    if (parse(text, &value, &error))
        return true;
    TextFieldDelegate* d = delegate();
    if (d && d->didFailToFormatString(*this, text, error))
        return true;
    Application::beep();
    showRefusal(text, error);
    if (!m_revertsRefusedText)
        return false;
    m_reverting = true;
    return true;
}

void TextField::showRefusal(const QString& text, const QString& reason)
{
    // Many desktops mute the beep: the reason shows by the field, where the user looks.
    const QString message = reason.isEmpty()
        ? QCoreApplication::translate("pf::TextField", "\u201c%1\u201d cannot be used here.").arg(text)
        : reason;
    // Only the first refusal saves the tooltip, so a second refusal does not save the first
    // refusal's message as the original.
    if (m_refusal.isEmpty())
        m_toolTipBeforeRefusal = toolTip();
    m_refusal = message;
    setToolTip(message);
    update();
    // Shown once the field has let go of the keyboard: a tooltip goes at the next focus change.
    QTimer::singleShot(0, this, [this, message] {
        if (isVisible())
            QToolTip::showText(mapToGlobal(QPoint(0, height())), message, this);
    });
}

void TextField::textDidEndEditing(FieldEditor& editor, TextMovement movement)
{
    setFocusProxy(nullptr);
    // Reads and clears the revert flag in one step, so the next session starts clean.
    const bool reverted = std::exchange(m_reverting, false);
    QVariant value;
    QString error;
    if (reverted)
        update(); // the value stays; the field shows it again
    else if (parse(editor.text(), &value, &error)) {
        clearRefusal();
        Control::setObjectValue(value);
    } else
        Control::setObjectValue(editor.text()); // the delegate accepted the unformatted text
    // A reverted session counts as unchanged, so sendsActionOnEndEditing does not fire for it.
    const bool changed = m_textChanged && !reverted;
    m_textChanged = false;
    QPointer<TextField> self(this);
    // Observers and the delegate may destroy the field; self is checked after each before touching
    // members.
    postControlNotification(NSControlTextDidEndEditingNotification, editor, {{NSTextMovement, int(movement)}});
    if (!self)
        return;
    if (TextFieldDelegate* d = delegate())
        d->controlTextDidEndEditing(*this, movement);
    if (!self)
        return;
    // Example: Tab after typing, with sendsActionOnEndEditing on, sends the action and then moves
    // focus. Tab with no typing only moves focus. Return sends the action unless the text was
    // reverted.
    if ((movement == TextMovement::Return && !reverted) || (m_sendsActionOnEndEditing && changed))
        sendAction();
    if (self)
        moveFocusAfter(movement);
}

bool TextField::doCommandBySelector(FieldEditor& editor, const QString& selector)
{
    // The delegate gets each command first. Escape reverts only on a reverting field; otherwise
    // false leaves the command to the editor.
    TextFieldDelegate* d = delegate();
    if (d && d->doCommandBySelector(*this, selector))
        return true;
    if (m_revertsRefusedText && selector == QLatin1String("cancelOperation:")) {
        revertEditing(editor);
        return true;
    }
    return false;
}

void TextField::revertEditing(FieldEditor& editor)
{
    // The window's focus widget, whether or not the window is active just now.
    const bool hadFocus = editor.window() && editor.window()->focusWidget() == &editor;
    // Cleared before the abort so the discarded session does not count as a change.
    m_textChanged = false;
    setFocusProxy(nullptr);
    editor.abortEditing();
    // The field stays first responder, as after Return, showing its value again.
    if (hadFocus && focusPolicy() != Qt::NoFocus && isVisible())
        setFocus(Qt::OtherFocusReason);
    update();
}

namespace {

bool isTabStop(const QWidget* widget, const QWidget* window)
{
    // A stop lies in the same window, is not a field editor, is visible and enabled, and accepts
    // Tab focus.
    return widget->window() == window && !qobject_cast<const FieldEditor*>(widget) && widget->isVisible()
        && widget->isEnabled() && (widget->focusPolicy() & Qt::TabFocus);
}

// The part of the window a field's Tab stays in: the content of the scroll area it lies in (a
// sidebar's pane), else the whole window.
QWidget* tabArea(QWidget* field)
{
    QWidget* area = field;
    // Walks up the parents. It stops at the window, or at a widget whose parent is the viewport of
    // a QAbstractScrollArea, which is the scroll content. Example: field → content C → viewport V
    // → scroll S: at C, S's viewport is V, so the area is C.
    for (QWidget* up = field->parentWidget(); up; up = up->parentWidget()) {
        area = up;
        if (up->isWindow())
            break;
        QWidget* viewport = up->parentWidget();
        auto* scroll = viewport ? qobject_cast<QAbstractScrollArea*>(viewport->parentWidget()) : nullptr;
        if (scroll && scroll->viewport() == viewport)
            break;
    }
    return area;
}

} // namespace

void TextField::moveFocusAfter(TextMovement movement)
{
    if (movement != TextMovement::Tab && movement != TextMovement::Backtab)
        return;
    QWidget* window = windowWidget();
    if (!window)
        return;
    // Tab goes in reading order (rows from the top, each from the left) through the stops of
    // the field's area: the order widgets were made in, which the focus chain keeps, is not
    // the order the user reads them in once panes are built and swapped.
    QWidget* area = tabArea(this);
    // The field is always included, even if it would not pass isTabStop, so indexOf(this) finds
    // it.
    QList<QWidget*> stops;
    for (QWidget* widget : area->findChildren<QWidget*>())
        if (widget == this || isTabStop(widget, window))
            stops.append(widget);
    if (stops.size() > 1) {
        auto place = [area](const QWidget* widget) { return widget->mapTo(area, QPoint(0, 0)); };
        // stable_sort keeps findChildren order for widgets that start at the same point.
        std::stable_sort(stops.begin(), stops.end(), [&](const QWidget* a, const QWidget* b) {
            const QPoint pa = place(a), pb = place(b);
            return pa.y() != pb.y() ? pa.y() < pb.y() : pa.x() < pb.x();
        });
        const qsizetype here = stops.indexOf(this);
        // stops.size() - 1 steps backwards modulo the size. Example: with 4 stops and here = 0,
        // Back-tab visits 3, 2, 1. The first stop that accepts first responder wins; if none does,
        // focus stays.
        const qsizetype step = movement == TextMovement::Tab ? 1 : stops.size() - 1;
        for (qsizetype i = (here + step) % stops.size(); i != here; i = (i + step) % stops.size())
            if (makeFirstResponder(window, stops.at(i)))
                return;
        return;
    }
    // Alone in its area: the next (or previous) widget in the window's focus chain.
    QWidget* candidate = this;
    // The guard caps the walk at 1000 steps in case the focus chain cycles without coming back to
    // this field.
    for (int guard = 0; guard < 1000; ++guard) {
        candidate = movement == TextMovement::Tab ? candidate->nextInFocusChain() : candidate->previousInFocusChain();
        if (!candidate || candidate == this)
            return;
        if (!isTabStop(candidate, window))
            continue;
        if (makeFirstResponder(window, candidate))
            return;
    }
}

void TextField::drawRect(const QRectF&)
{
    // While the editor is up it shows the text; the bezel is still the cell's.
    if (currentEditor()) {
        // A copy with empty value and placeholder draws the bezel and background under the editor
        // without the text appearing twice; the field's own cell keeps its value.
        auto copy = std::static_pointer_cast<TextFieldCell>(textFieldCell()->copyCell());
        copy->setObjectValue(QString());
        copy->setPlaceholderString(QString());
        copy->drawWithFrame(cellFrame(), this);
        return;
    }
    cell()->drawWithFrame(cellFrame(), this);
    if (!m_refusal.isEmpty()) {
        // The refused field stands out until it is edited again.
        Cell::drawUpright(bounds(), [](QPainter& painter, const QRectF& frame) {
            painter.setPen(QPen(QColor(0xd0, 0x20, 0x20), 2));
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(frame.adjusted(1, 1, -1, -1));
        });
    }
}

} // namespace pf
