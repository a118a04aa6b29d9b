/*
 * A field editor for augmented text fields, one per top-level window. forWindow looks editors up
 * in a process-wide table keyed by window, creating a hidden one as the window's child when asked;
 * the entry goes when the window is destroyed, and a deleted editor reads as null through its
 * QPointer. A mouse press in the editor first opens the popover of the field it edits, then does
 * the usual handling.
 */
#include "widgets/RVAugmentedTextFieldEditor.h"

#include "widgets/RVAugmentedTextField.h"

#include <QHash>
#include <QPointer>

PF_DEFINE_CLASS(RVAugmentedTextFieldEditor, pf::FieldEditor)
{
}

namespace {

QHash<QWidget*, QPointer<RVAugmentedTextFieldEditor>>& editorsByWindow()
{
    static QHash<QWidget*, QPointer<RVAugmentedTextFieldEditor>> editors;
    return editors;
}

} // namespace

RVAugmentedTextFieldEditor::RVAugmentedTextFieldEditor(QWidget* parent) : pf::FieldEditor(parent)
{
    resize(100, 20);
}

RVAugmentedTextFieldEditor* RVAugmentedTextFieldEditor::forWindow(QWidget* window, bool create)
{
    if (!window)
        return nullptr;
    // Any widget is reduced to its top-level window, so every field in a window shares one editor.
    window = window->window();
    auto& editors = editorsByWindow();
    RVAugmentedTextFieldEditor* editor = editors.value(window);
    if (!editor && create) {
        // Each window has its own, so editing in one window never takes it from another.
        editor = new RVAugmentedTextFieldEditor(window);
        editor->hide();
        editors.insert(window, editor);
        // The entry is dropped when the window goes, so a later window at the same address never
        // finds a stale editor; the captured pointer serves only as the key.
        QObject::connect(window, &QObject::destroyed, [window] { editorsByWindow().remove(window); });
    }
    return editor;
}

void RVAugmentedTextFieldEditor::mousePressEvent(QMouseEvent* event)
{
    // showPopover may change focus and end editing, which can delete this editor; the base handler
    // runs only if it still exists.
    QPointer<RVAugmentedTextFieldEditor> self(this);
    if (auto* field = dynamic_cast<RVAugmentedTextField*>(delegate()))
        field->showPopover();
    if (self)
        pf::FieldEditor::mousePressEvent(event);
}
