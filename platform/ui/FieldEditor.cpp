/*
 * A one-line editor shared by each top-level window, kept in a static table and moved onto
 * whichever host it edits for. beginEditing reparents, sizes and focuses it and records the
 * delegate. Edits notify the delegate, and Return, Tab, Back-tab, Escape or losing focus go
 * through end. end asks the delegate, hides the editor via finish, posts the end notification and
 * then tells the delegate. A Reflective delegate is tracked by a weak liveness token and is no
 * longer called once that expires; m_ending makes an end started during another one return false.
 */
#include "platform/ui/FieldEditor.h"

#include "platform/foundation/NotificationCenter.h"

#include <QFocusEvent>
#include <QHash>
#include <QKeyEvent>

// Exposes the text and the editing state as reflective properties named stringValue and editing.
PF_DEFINE_CLASS_NAMED(pf::FieldEditor, pf::Reflective, "pf::FieldEditor")
{
    b.property("stringValue", &pf::FieldEditor::text);
    b.property("editing", &pf::FieldEditor::isEditing);
}

namespace pf {

namespace {

// Keyed by top-level widget; an entry is removed when its window is destroyed, and the QPointer
// turns null if the editor dies first.
QHash<const QWidget*, QPointer<FieldEditor>>& editorsByWindow()
{
    static QHash<const QWidget*, QPointer<FieldEditor>> editors;
    return editors;
}

} // namespace

FieldEditor::FieldEditor(QWidget* parent) : QLineEdit(parent)
{
    setFrame(false);
    hide();
    connect(this, &QLineEdit::textEdited, this, [this] { textWasEdited(); });
}

FieldEditor::~FieldEditor() = default;

FieldEditor* FieldEditor::forWindow(QWidget* window, bool create)
{
    if (!window)
        return nullptr;
    // Any widget resolves to its top-level window, so all fields of one window share one editor.
    window = window->window();
    auto& editors = editorsByWindow();
    FieldEditor* editor = editors.value(window);
    if (!editor && create) {
        editor = new FieldEditor(window);
        editors.insert(window, editor);
        // The window pointer is captured only as a key for removal, not dereferenced.
        QObject::connect(window, &QObject::destroyed, [window] { editorsByWindow().remove(window); });
    }
    return editor;
}

bool FieldEditor::endEditingInWindow(QWidget* window)
{
    FieldEditor* editor = forWindow(window, false);
    // True also when there is no editor or it is not editing.
    return !editor || !editor->isEditing() || editor->endEditing(TextMovement::Other);
}

bool FieldEditor::beginEditing(QWidget* host, const QRect& qtRect, const QString& text, FieldEditorDelegate* delegate)
{
    if (!host || !delegate)
        return false;
    // An editor already editing for another host must end first; a refusal leaves it with the old
    // delegate.
    if (m_editing && !endEditing(TextMovement::Other))
        return false;
    if (!delegate->textShouldBeginEditing(*this))
        return false;
    m_delegate = delegate;
    // Drops the previous delegate's token before possibly taking the new one's.
    m_delegateLiveness.reset();
    m_delegateIsReflective = false;
    if (auto* reflective = dynamic_cast<Reflective*>(delegate)) {
        m_delegateLiveness = reflective->livenessToken();
        m_delegateIsReflective = true;
    }
    m_editing = true;
    m_changed = false;
    // Reparenting moves the shared editor onto the host, which is why qtRect is in host
    // coordinates.
    setParent(host);
    setGeometry(qtRect);
    setText(text);
    show();
    raise();
    setFocus(Qt::OtherFocusReason);
    return true;
}

bool FieldEditor::endEditing(TextMovement movement)
{
    return end(movement, true);
}

bool FieldEditor::end(TextMovement movement, bool refocusHost)
{
    if (!m_editing)
        return true;
    if (m_ending)
        return false;
    FieldEditorDelegate* delegate = m_delegate;
    if (m_delegateIsReflective && m_delegateLiveness.expired())
        delegate = nullptr;
    m_ending = true;
    // A refusal clears m_ending and leaves editing and the focus as they were.
    if (delegate && !delegate->textShouldEndEditing(*this)) {
        m_ending = false;
        return false;
    }
    // The editor is hidden and its delegate fields are cleared before anyone hears of the end; the
    // delegate is called through the local copy.
    finish(refocusHost);
    NotificationCenter::defaultCenter().post(NSTextDidEndEditingNotification, this, {{NSTextMovement, int(movement)}});
    if (delegate)
        delegate->textDidEndEditing(*this, movement);
    m_ending = false;
    return true;
}

void FieldEditor::abortEditing()
{
    if (m_editing)
        finish(false);
}

void FieldEditor::finish(bool refocusHost)
{
    m_editing = false;
    m_delegate = nullptr;
    m_delegateLiveness.reset();
    m_delegateIsReflective = false;
    // Reads the focus before clearFocus and hide change it.
    const bool hadFocus = window()->focusWidget() == this;
    QWidget* host = parentWidget();
    if (host && host->focusProxy() == this)
        host->setFocusProxy(nullptr);
    // Let go of the focus first: hiding a focused widget would hand it to the next one.
    if (hadFocus)
        clearFocus();
    hide();
    // Back to the host, which stays first responder after a Return as the platform's field does.
    if (refocusHost && hadFocus && host && host->focusPolicy() != Qt::NoFocus && host->isVisible())
        host->setFocus(Qt::OtherFocusReason);
}

bool FieldEditor::resignFirstResponder()
{
    // The focus goes where the caller sends it, not back to the field.
    return end(TextMovement::Other, false);
}

void FieldEditor::textWasEdited()
{
    if (!m_editing)
        return;
    FieldEditorDelegate* delegate = m_delegate;
    if (m_delegateIsReflective && m_delegateLiveness.expired())
        delegate = nullptr;
    // m_changed makes the begin notification and callback happen once per editing session, on the
    // first edit.
    if (!m_changed) {
        m_changed = true;
        NotificationCenter::defaultCenter().post(NSTextDidBeginEditingNotification, this);
        if (delegate)
            delegate->textDidBeginEditing(*this);
    }
    NotificationCenter::defaultCenter().post(NSTextDidChangeNotification, this);
    // Rechecks m_editing because the begin callback or a notification observer may have ended
    // editing.
    if (delegate && m_editing)
        delegate->textDidChange(*this);
}

bool FieldEditor::event(QEvent* event)
{
    // Tab would otherwise move the focus before the editor sees it as a way of ending.
    if (event->type() == QEvent::KeyPress && m_editing) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            // Handled and accepted here so the focus chain never sees the Tab.
            keyPressEvent(key);
            return true;
        }
    }
    return QLineEdit::event(event);
}

void FieldEditor::keyPressEvent(QKeyEvent* event)
{
    if (!m_editing) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    auto movementFor = [event]() -> std::optional<TextMovement> {
        switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter: return TextMovement::Return;
        // Shift-Tab can arrive as Key_Tab with Shift held or as Key_Backtab; both mean Backtab.
        case Qt::Key_Tab: return event->modifiers() & Qt::ShiftModifier ? TextMovement::Backtab : TextMovement::Tab;
        case Qt::Key_Backtab: return TextMovement::Backtab;
        case Qt::Key_Escape: return TextMovement::Cancel;
        default: return std::nullopt;
        }
    };
    if (const auto movement = movementFor()) {
        FieldEditorDelegate* delegate = m_delegate;
        static const QHash<TextMovement, QString> commands{
            {TextMovement::Return, QStringLiteral("insertNewline:")},
            {TextMovement::Tab, QStringLiteral("insertTab:")},
            {TextMovement::Backtab, QStringLiteral("insertBacktab:")},
            {TextMovement::Cancel, QStringLiteral("cancelOperation:")},
        };
        // A live delegate may take the command. Otherwise editing ends with the movement and the
        // host gets the focus back through endEditing.
        if (delegate && !(m_delegateIsReflective && m_delegateLiveness.expired())
            && delegate->doCommandBySelector(*this, commands.value(*movement))) {
            event->accept();
            return;
        }
        endEditing(*movement);
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void FieldEditor::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    // A context menu of the editor itself takes the focus only for a moment.
    if (m_editing && event->reason() != Qt::PopupFocusReason)
        end(TextMovement::Other, false);
}

} // namespace pf
