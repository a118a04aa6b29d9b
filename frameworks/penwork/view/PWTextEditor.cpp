/*
 * A borderless QTextEdit laid over a text shape or text path in a drawing view, for editing that
 * object's text in place. It loads a copy of the object's editing document with fonts scaled to
 * the view's zoom and screen resolution, and remembers that scale in m_loadedScale so edited runs
 * can be turned back into drawing sizes. It makes itself the shared font manager's target: caret
 * and selection moves are reported to the manager, and changeFont and changeAttributes apply the
 * manager's conversions to the selection or to the object's adornment. updatePlacement sizes the
 * widget over the object's frame and reloads the document when the view scale changes. commit
 * writes text and runs back only while the object is still editable; Escape and Return emit
 * finishRequested, and typing emits textEdited.
 */
#include "frameworks/penwork/view/PWTextEditor.h"

#include "frameworks/penwork/drawables/PWTextPath.h"
#include "frameworks/penwork/drawables/PWTextShape.h"
#include "frameworks/penwork/renderers/PWTextAdornment.h"
#include "frameworks/penwork/view/PWDrawingView.h"

#include "platform/foundation/ClassBuilder.h"
#include "platform/foundation/Variant.h"
#include "platform/graphics/Font.h"
#include "platform/ui/FontManager.h"

#include <QKeyEvent>
#include <QScopedValueRollback>
#include <QTextBlock>
#include <QTextDocument>

#include <cmath>

namespace {

// The pieces the editor needs from either kind of text object. For any other object they stay
// default: an empty frame, no document and no wrapping.
struct TextHooks {
    QRectF frame;
    QTransform transform;
    std::unique_ptr<QTextDocument> document;
    PWTextFormat format;
    pf::Ref<PWTextAdornment> adornment;
    bool wraps = false;
};

// Without `withDocument` the document is left out (asked on every move of the caret).
TextHooks hooksFor(const PWDrawableObject& object, bool withDocument = true)
{
    TextHooks hooks;
    if (auto* shape = dynamic_cast<const PWTextShape*>(&object)) {
        hooks.frame = shape->editingFrame();
        hooks.transform = shape->editingTransform();
        if (withDocument)
            hooks.document = shape->editingDocument();
        hooks.format = shape->textFormat();
        hooks.adornment = shape->textAdornment();
        hooks.wraps = !shape->growsWithText();
    } else if (auto* path = dynamic_cast<const PWTextPath*>(&object)) {
        hooks.frame = path->editingFrame();
        hooks.transform = path->editingTransform();
        if (withDocument)
            hooks.document = path->editingDocument();
        hooks.format = path->textFormat();
        // Text on a path never wraps, so the format handed on says so too.
        hooks.format.wrapsLines = false;
        hooks.adornment = path->textAdornment();
    }
    return hooks;
}

// The document's fonts grown by the view's scale so the editor shows the text as large as
// the drawing does.
void scaleFonts(QTextDocument& document, double scale)
{
    if (scale == 1.0)
        return;
    QFont base = document.defaultFont();
    if (base.pointSizeF() > 0)
        base.setPointSizeF(base.pointSizeF() * scale);
    document.setDefaultFont(base);
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid())
                continue;
            QTextCharFormat format = fragment.charFormat();
            const double size = format.fontPointSize();
            if (size <= 0)
                continue;
            format.setFontPointSize(size * scale);
            QTextCursor cursor(&document);
            cursor.setPosition(fragment.position());
            cursor.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
            cursor.setCharFormat(format);
        }
    }
}

QFont fontOfFormat(const QTextCharFormat& format, const QTextDocument& document)
{
    return pwtext::resolvedFont(format, document);
}

// Fonts sized in pixels (point size −1) and non-finite or non-positive factors leave the font
// unchanged.
QFont resized(QFont font, double factor)
{
    if (font.pointSizeF() > 0.0 && factor > 0.0 && std::isfinite(factor))
        font.setPointSizeF(font.pointSizeF() * factor);
    return font;
}

// Uses the sender if it is a font manager, otherwise the shared one.
pf::FontManager* managerFrom(const QVariant& sender)
{
    if (auto manager = std::dynamic_pointer_cast<pf::FontManager>(pf::objectFromVariant(sender)))
        return manager.get();
    return pf::FontManager::shared();
}

} // namespace

// Exposes the two font manager actions by name so they can be invoked on this editor as the
// manager's target.
PF_DEFINE_CLASS(PWTextEditor, pf::Reflective)
{
    b.method("changeFont:", &PWTextEditor::changeFont);
    b.method("changeAttributes:", &PWTextEditor::changeAttributes);
}

PWTextEditor::PWTextEditor(PWDrawingView& view, const pf::Ref<PWDrawableObject>& object)
    : QTextEdit(&view), m_view(view), m_object(object)
{
    setFrameStyle(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setAcceptRichText(false);
    setAutoFillBackground(true);
    // The document is loaded before placement, because updatePlacement measures it.
    loadDocument();
    updatePlacement();
    // The font manager's changes come here while the text is edited, wherever the focus is
    // (a click in an inspector must not lose them).
    pf::FontManager::shared()->setTarget(this);
    connect(this, &QTextEdit::cursorPositionChanged, this, [this] { reportSelectionToFontManager(); });
    // Text that grows with what is typed: the editor widens and heightens with it.
    connect(this, &QTextEdit::textChanged, this, [this] {
        const pf::Ref<PWDrawableObject> object = m_object.lock();
        if (object && !hooksFor(*object, false).wraps)
            updatePlacement();
    });
    connect(this, &QTextEdit::selectionChanged, this, [this] { reportSelectionToFontManager(); });
    // m_loading is set while loadDocument swaps documents, so reloads do not count as edits.
    connect(this, &QTextEdit::textChanged, this, [this] {
        if (!m_loading)
            emit textEdited();
    });
    reportSelectionToFontManager();
}

PWTextEditor::~PWTextEditor()
{
    // The target is cleared only if it is still this editor, so another editor that took over
    // keeps it.
    detachFromFontManager();
}

void PWTextEditor::detachFromFontManager()
{
    pf::FontManager* manager = pf::FontManager::shared();
    if (manager->target() == this)
        manager->setTarget(nullptr);
}

// The same two types that hooksFor recognises.
bool PWTextEditor::canEditObject(const PWDrawableObject* object)
{
    return dynamic_cast<const PWTextShape*>(object) || dynamic_cast<const PWTextPath*>(object);
}

bool PWTextEditor::objectIsEditable() const
{
    pf::Ref<PWDrawableObject> object = m_object.lock();
    // The object must still exist, sit in a container and drawing, and be unlocked.
    return object && object->container() && object->drawing() && !object->locked();
}

void PWTextEditor::commit()
{
    // A non-editable object takes nothing back, and nothing is reported.
    if (!objectIsEditable())
        return;
    pf::Ref<PWDrawableObject> object = m_object.lock();
    const QString text = toPlainText();
    const PWTextRuns runs = editedRuns();
    if (auto* shape = dynamic_cast<PWTextShape*>(object.get()))
        shape->commitEditedText(text, runs);
    else if (auto* path = dynamic_cast<PWTextPath*>(object.get()))
        path->commitEditedText(text, runs);
}

PWTextFormat PWTextEditor::objectFormat() const
{
    pf::Ref<PWDrawableObject> object = m_object.lock();
    return object ? hooksFor(*object, false).format : PWTextFormat();
}

PWTextRuns PWTextEditor::editedRuns() const
{
    // Fonts are divided by the load scale so runs hold drawing sizes. A scale of 0 means nothing
    // was loaded yet, and 1.0 is used.
    return pwtext::runsFromDocument(*document(), objectFormat(), m_loadedScale > 0 ? m_loadedScale : 1.0);
}

// Without text, the object's own editing document is shown. With text, a fresh document is built
// from that text and those runs (or none), using the object's format and text width. Nothing
// happens if the object is gone or gives no document.
void PWTextEditor::loadDocument(const QString* text, const PWTextRuns* runs)
{
    pf::Ref<PWDrawableObject> object = m_object.lock();
    if (!object)
        return;
    TextHooks hooks = hooksFor(*object);
    if (!hooks.document)
        return;
    if (text) {
        PWTextFormat format = hooks.format;
        format.runs = runs ? *runs : PWTextRuns();
        hooks.document = pwtext::editingDocument(*text, format, hooks.document->textWidth());
    }
    // The text edit keeps its own document: copy the content in, with fonts at the view scale.
    std::unique_ptr<QTextDocument> scaled(hooks.document->clone());
    scaleFonts(*scaled, fontScale());
    scaled->setDocumentMargin(0);
    // A document loaded earlier is ours to delete; the text edit's own first one it deletes
    // itself when replaced. Decide before replacing, while the pointer is still good.
    QTextDocument* previous = document();
    QTextDocument* ours = (previous && previous->parent() == this) ? previous : nullptr;
    QTextDocument* loaded = scaled.release();
    loaded->setParent(this);
    // Holds m_loading true until the function returns, covering the textChanged signal that
    // setDocument sends.
    const QScopedValueRollback loading(m_loading, true);
    setDocument(loaded);
    delete ours;
    m_loadedScale = fontScale();
    // The caret starts at the end of the text.
    moveCursor(QTextCursor::End);
}

double PWTextEditor::fontScale() const
{
    const int dpi = logicalDpiY();
    // The view scale times points per logical pixel. For example, scale 1 at 96 dpi gives 0.75, so
    // a 12-point font is set at 9 points and drawn 12 pixels tall.
    return m_view.scale() * (dpi > 0 ? 72.0 / dpi : 1.0);
}

void PWTextEditor::updatePlacement()
{
    pf::Ref<PWDrawableObject> object = m_object.lock();
    if (!object)
        return;
    // Any change in the exact scale reloads the document. The typed text and runs are preserved
    // because editedRuns divides by the old m_loadedScale before the reload.
    if (m_loadedScale != fontScale()) {
        // Reloaded at the new scale with what has been typed so far, runs and all.
        const QString text = toPlainText();
        const PWTextRuns runs = editedRuns();
        loadDocument(&text, &runs);
    }
    const TextHooks hooks = hooksFor(*object, false);
    // The frame is mapped through the object's transform into drawing coordinates, then into view
    // coordinates.
    const QRectF inDrawing = hooks.transform.mapRect(hooks.frame);
    QRectF inView = m_view.convertRectFromDrawing(inDrawing);
    // Room for the caret, and at least one line for empty text.
    const double minimumHeight = fontMetrics().height() + 4;
    if (inView.height() < minimumHeight)
        inView.setHeight(minimumHeight);
    if (inView.width() < 40)
        inView.setWidth(40);
    // A width of −1 turns wrapping off in QTextDocument.
    document()->setTextWidth(hooks.wraps ? inView.width() : -1);
    if (!hooks.wraps) {
        // Unwrapped lines: the editor holds all of them, with room for the caret.
        const QSizeF typed = document()->size();
        inView.setWidth(std::max(inView.width(), document()->idealWidth() + cursorWidth() + 2));
        inView.setHeight(std::max(inView.height(), typed.height()));
    }
    // toAlignedRect rounds outward to whole pixels.
    setGeometry(inView.toAlignedRect());
}

void PWTextEditor::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        emit finishRequested();
        return;
    }
    const bool isReturn = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (isReturn) {
        pf::Ref<PWDrawableObject> object = m_object.lock();
        // In a text box, Return types a newline only when PWTextShape's setting says so; on a
        // path, Return always finishes.
        const bool typesNewline = dynamic_cast<PWTextShape*>(object.get()) && PWTextShape::returnInsertsNewline();
        // Option-Return always types a newline in a text box.
        const bool forced = dynamic_cast<PWTextShape*>(object.get()) && (event->modifiers() & Qt::AltModifier);
        if (!typesNewline && !forced) {
            emit finishRequested();
            return;
        }
    }
    QTextEdit::keyPressEvent(event);
}

// --- The font manager ------------------------------------------------------------------------

QList<QFont> PWTextEditor::selectedFonts() const
{
    // Fonts come back at drawing sizes, without duplicates, so more than one entry means a mixed
    // selection. With no selection, the typing font is used.
    const double scale = m_loadedScale > 0 ? m_loadedScale : 1.0;
    QList<QFont> fonts;
    const QTextCursor cursor = textCursor();
    if (!cursor.hasSelection()) {
        fonts.append(resized(fontOfFormat(currentCharFormat(), *document()), 1.0 / scale));
        return fonts;
    }
    const int from = cursor.selectionStart();
    const int to = cursor.selectionEnd();
    for (QTextBlock block = document()->findBlock(from); block.isValid() && block.position() < to;
         block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            // Fragments entirely before or after the selection are skipped.
            if (!fragment.isValid() || fragment.position() + fragment.length() <= from || fragment.position() >= to)
                continue;
            const QFont font = resized(fontOfFormat(fragment.charFormat(), *document()), 1.0 / scale);
            if (!fonts.contains(font))
                fonts.append(font);
        }
    }
    // Covers a selection that touches no fragment, such as one holding only block separators.
    if (fonts.isEmpty())
        fonts.append(resized(fontOfFormat(currentCharFormat(), *document()), 1.0 / scale));
    return fonts;
}

QColor PWTextEditor::selectedColour() const
{
    // Only the format at the caret is consulted; without an explicit colour, the object's colour
    // applies.
    const QTextCharFormat format = currentCharFormat();
    if (format.hasProperty(QTextFormat::ForegroundBrush))
        return format.foreground().color();
    return objectFormat().colour;
}

void PWTextEditor::reportSelectionToFontManager()
{
    pf::FontManager* manager = pf::FontManager::shared();
    // An editor that is no longer the target stays silent.
    if (manager->target() != this)
        return;
    const QList<QFont> fonts = selectedFonts();
    const bool multiple = fonts.size() > 1;
    manager->setSelectedFont(pf::Font::fromQFont(fonts.first()), multiple);
    pf::Ref<PWDrawableObject> object = m_object.lock();
    const TextHooks hooks = object ? hooksFor(*object, false) : TextHooks();
    // Adornment attributes are the base, with font, size and colour taken from the first selected
    // font and the caret.
    QVariantMap attributes = hooks.adornment ? hooks.adornment->textAttributes() : QVariantMap();
    attributes.insert(kPWTextFontAttribute, fonts.first());
    attributes.insert(kPWTextFontSizeAttribute, fonts.first().pointSizeF());
    attributes.insert(kPWTextColourAttribute, selectedColour());
    manager->setSelectedAttributes(attributes, multiple);
}

void PWTextEditor::changeSelectedFormats(const std::function<void(QTextCharFormat&)>& change)
{
    QTextCursor cursor = textCursor();
    if (!cursor.hasSelection()) {
        QTextCharFormat format = currentCharFormat();
        // The fully resolved font is written in first, so the change starts from complete font
        // properties rather than inherited gaps.
        format.setFont(fontOfFormat(format, *document()), QTextCharFormat::FontPropertiesAll);
        change(format);
        setCurrentCharFormat(format);
        return;
    }
    // The stretches are collected first: changing one splits and merges fragments.
    const int from = cursor.selectionStart();
    const int to = cursor.selectionEnd();
    QList<std::pair<std::pair<int, int>, QTextCharFormat>> stretches;
    for (QTextBlock block = document()->findBlock(from); block.isValid() && block.position() < to;
         block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid())
                continue;
            const int start = std::max(from, fragment.position());
            const int end = std::min(to, fragment.position() + fragment.length());
            if (end > start)
                stretches.append({{start, end}, fragment.charFormat()});
        }
    }
    // The edit block makes all the stretch changes one undo step.
    cursor.beginEditBlock();
    for (auto& [range, format] : stretches) {
        format.setFont(fontOfFormat(format, *document()), QTextCharFormat::FontPropertiesAll);
        change(format);
        QTextCursor stretch(document());
        stretch.setPosition(range.first);
        stretch.setPosition(range.second, QTextCursor::KeepAnchor);
        stretch.setCharFormat(format);
    }
    cursor.endEditBlock();
}

void PWTextEditor::changeFont(const QVariant& sender)
{
    pf::FontManager* manager = managerFrom(sender);
    const double scale = m_loadedScale > 0 ? m_loadedScale : 1.0;
    // The manager sees drawing sizes, and its result is scaled back. For example, 24 points shown
    // at scale 2 is passed as 12; if the manager returns 14, it is set at 28. An invalid result
    // leaves that stretch unchanged.
    changeSelectedFormats([&](QTextCharFormat& format) {
        const QFont current = resized(fontOfFormat(format, *document()), 1.0 / scale);
        const pf::Font converted = manager->convertFont(pf::Font::fromQFont(current));
        if (!converted.isValid())
            return;
        format.setFont(resized(converted.qFont(), scale), QTextCharFormat::FontPropertiesAll);
    });
    // A new size can change the space the text needs, and the manager is told the new fonts.
    updatePlacement();
    reportSelectionToFontManager();
}

void PWTextEditor::changeAttributes(const QVariant& sender)
{
    pf::FontManager* manager = managerFrom(sender);
    pf::Ref<PWDrawableObject> object = m_object.lock();
    if (!object)
        return;
    const TextHooks hooks = hooksFor(*object, false);
    // The manager converts what the selection shows now: the adornment's attributes plus the caret
    // colour.
    QVariantMap current = hooks.adornment ? hooks.adornment->textAttributes() : QVariantMap();
    current.insert(kPWTextColourAttribute, selectedColour());
    const QVariantMap converted = manager->convertAttributes(current);

    // The colour goes on the text; a colour taken away leaves it in the object's colour.
    const QColor colour = pwtext::colourFromAttributes(converted);
    const bool colourRemoved = !converted.contains(kPWTextColourAttribute);
    if (colourRemoved || colour != selectedColour()) {
        const QColor shown = colourRemoved ? hooks.format.colour : colour;
        changeSelectedFormats([&](QTextCharFormat& format) { format.setForeground(shown); });
    }

    // What runs cannot hold applies to the whole object, as its text adornment draws it.
    if (!hooks.adornment || !objectIsEditable())
        return;
    QVariantMap changed;
    // Font, size and colour are carried by runs. Only attributes that are new or differ go to the
    // adornment.
    for (auto it = converted.constBegin(); it != converted.constEnd(); ++it) {
        if (it.key() == kPWTextColourAttribute || it.key() == kPWTextFontAttribute
            || it.key() == kPWTextFontSizeAttribute)
            continue;
        if (!current.contains(it.key()) || current.value(it.key()) != it.value())
            changed.insert(it.key(), it.value());
    }
    // Attributes taken away (a colour, a shadow) are cleared.
    for (auto it = current.constBegin(); it != current.constEnd(); ++it)
        if (!converted.contains(it.key()) && it.key() != kPWTextColourAttribute)
            changed.insert(it.key(), QVariant());
    if (changed.isEmpty())
        return;
    hooks.adornment->setTextAttributes(changed);
    // The editor shows the alignment as the drawing will.
    if (changed.contains(kPWTextParagraphStyleAttribute)) {
        const QString text = toPlainText();
        const PWTextRuns runs = editedRuns();
        const int position = textCursor().position();
        loadDocument(&text, &runs);
        QTextCursor cursor = textCursor();
        cursor.setPosition(std::min(position, int(toPlainText().size())));
        setTextCursor(cursor);
    }
}
