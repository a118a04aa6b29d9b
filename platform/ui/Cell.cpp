/*
 * Implements the base cell. It registers the scriptable properties, turns the stored variant value
 * into text and numbers (through the formatter when one is set), keeps the off/on/mixed state, and
 * lays out and draws the value inside the bezel or border insets. All drawing goes through
 * drawUpright, so text draws the right way up in flipped and unflipped views alike. drawWithFrame
 * draws the frame and then calls the overridable drawInteriorWithFrame. In-place editing puts the
 * field editor over the title rectangle, mapped into widget coordinates, and endEditing writes the
 * editor's text back through setStringValue.
 */
#include "platform/ui/Cell.h"

#include "platform/foundation/NumberFormatter.h"
#include "platform/foundation/Variant.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/SystemColor.h"
#include "platform/ui/Event.h"
#include "platform/ui/FieldEditor.h"
#include "platform/ui/Menu.h"
#include "platform/ui/View.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QTextOption>

#include <cmath>

PF_DEFINE_CLASS_NAMED(pf::Cell, pf::Object, "pf::Cell")
{
    b.property("objectValue", &pf::Cell::objectValue, &pf::Cell::setObjectValue);
    b.property("stringValue", &pf::Cell::stringValue, &pf::Cell::setStringValue);
    b.property("intValue", &pf::Cell::intValue, &pf::Cell::setIntValue);
    // integerValue and floatValue are aliases that share the accessors of intValue and
    // doubleValue.
    b.property("integerValue", &pf::Cell::intValue, &pf::Cell::setIntValue);
    b.property("doubleValue", &pf::Cell::doubleValue, &pf::Cell::setDoubleValue);
    b.property("floatValue", &pf::Cell::doubleValue, &pf::Cell::setDoubleValue);
    b.property("title", &pf::Cell::title, &pf::Cell::setTitle);
    b.property("enabled", &pf::Cell::isEnabled, &pf::Cell::setEnabled);
    b.property("highlighted", &pf::Cell::isHighlighted, &pf::Cell::setHighlighted);
    b.property("editable", &pf::Cell::isEditable, &pf::Cell::setEditable);
    b.property("selectable", &pf::Cell::isSelectable, &pf::Cell::setSelectable);
    b.property("representedObject", &pf::Cell::representedObject, &pf::Cell::setRepresentedObject);
    b.property("toolTip", &pf::Cell::toolTip, &pf::Cell::setToolTip);
    // The state travels as an int, so a script that sets it still goes through setState, and Mixed
    // still becomes On when mixed states are not allowed.
    b.property(
        "state", [](const pf::Cell& cell) { return QVariant(int(cell.state())); },
        [](pf::Cell& cell, const QVariant& value) { cell.setState(pf::ControlState(value.toInt())); }, true);
    b.property(
        "image", [](const pf::Cell& cell) { return pf::toVariant(cell.image()); },
        [](pf::Cell& cell, const QVariant& value) { cell.setImage(pf::objectCast<pf::Image>(value)); }, false);
}

namespace pf {

namespace {

// Regular gives 13, Small 11 and Mini 9. font() then passes the size through Font::interfaceSize.
double pointSizeFor(ControlSize size)
{
    switch (size) {
    case ControlSize::Small: return 11;
    case ControlSize::Mini: return 9;
    case ControlSize::Regular: break;
    }
    return 13;
}

// Only the three truncating modes elide. Wrapping and clipping modes give ElideNone, so drawText
// leaves their text whole unless the last line is set to truncate.
Qt::TextElideMode elideMode(LineBreakMode mode)
{
    switch (mode) {
    case LineBreakByTruncatingHead: return Qt::ElideLeft;
    case LineBreakByTruncatingMiddle: return Qt::ElideMiddle;
    case LineBreakByTruncatingTail: return Qt::ElideRight;
    default: return Qt::ElideNone;
    }
}

} // namespace

// The text becomes the object value, so a cell built this way starts with a QString value.
Cell::Cell(const QString& text) : m_value(text)
{
}

Cell::~Cell() = default;

Ref<Cell> Cell::copyCell() const
{
    // The default copy shares the formatter's shared_ptr rather than duplicating it. The control
    // view is cleared so that the copy is not bound to the original's host.
    auto copy = std::make_shared<Cell>(*this);
    copy->m_controlView = nullptr;
    return copy;
}

// --- Value

void Cell::setObjectValue(const QVariant& value)
{
    m_value = value;
}

QString Cell::stringValue() const
{
    // The formatter only handles numeric values; string values skip it.
    if (m_formatter && isNumber(m_value))
        return m_formatter->stringForObjectValue(m_value);
    // Bools skip the numeric branch and show through toString. Precision 'g' with 15 digits prints
    // 0.1 as "0.1" rather than showing binary noise.
    if (isNumber(m_value) && m_value.typeId() != QMetaType::Bool)
        return QString::number(m_value.toDouble(), 'g', 15);
    return m_value.toString();
}

void Cell::setStringValue(const QString& text)
{
    // Without a formatter, the text is stored as a string value exactly as given.
    if (!m_formatter) {
        setObjectValue(text);
        return;
    }
    QVariant parsed;
    if (m_formatter->getObjectValue(text, &parsed, nullptr))
        setObjectValue(parsed);
}

int Cell::intValue() const
{
    // lround rounds halves away from zero: 2.5 gives 3 and -2.5 gives -3.
    return int(std::lround(doubleValue()));
}

double Cell::doubleValue() const
{
    // A leading number is read by scanning digits, signs, dots and exponent letters, then
    // shortening the prefix until it parses. "1.5e3x" scans 5 characters and gives 1500. "1e"
    // fails whole and then parses "1". "abc" scans nothing and falls to 0.
    if (isNumber(m_value))
        return m_value.toDouble();
    if (m_value.typeId() == QMetaType::QString) {
        // Reads the leading number of the text, as the platform does ("12pt" is 12).
        const QString text = m_value.toString().trimmed();
        int end = 0;
        while (end < text.size() && (text[end].isDigit() || QStringLiteral("+-.eE").contains(text[end])))
            ++end;
        for (; end > 0; --end) {
            bool ok = false;
            const double value = text.left(end).toDouble(&ok);
            if (ok)
                return value;
        }
    }
    return 0.0;
}

// --- State

void Cell::setState(ControlState state)
{
    // The stored state is never Mixed while mixed states are off.
    if (state == ControlState::Mixed && !m_allowsMixedState)
        state = ControlState::On;
    m_state = state;
}

ControlState Cell::nextState() const
{
    // The cycle is On to Off; Off to Mixed (when allowed) or On; Mixed to On.
    switch (m_state) {
    case ControlState::On: return ControlState::Off;
    case ControlState::Off: return m_allowsMixedState ? ControlState::Mixed : ControlState::On;
    case ControlState::Mixed: break;
    }
    return ControlState::On;
}

void Cell::setEditable(bool editable)
{
    // Only the flag is stored; isSelectable ORs it in, so m_selectable keeps its own value.
    m_editable = editable;
}

QFont Cell::font() const
{
    // An explicit font wins. Otherwise the application font is used, sized by the control size.
    if (m_hasFont)
        return m_font;
    QFont font = QGuiApplication::font();
    font.setPointSizeF(Font::interfaceSize(pointSizeFor(m_controlSize)));
    return font;
}

// --- Geometry

QRectF Cell::drawingRectForBounds(const QRectF& bounds) const
{
    // A bezel takes 3 points off each side and a border 1 point. A bezeled 100×20 frame gives a
    // 94×14 rectangle at (3,3); titleRectForBounds then narrows it to 90 wide.
    if (m_bezeled)
        return bounds.adjusted(3, 3, -3, -3);
    if (m_bordered)
        return bounds.adjusted(1, 1, -1, -1);
    return bounds;
}

QRectF Cell::titleRectForBounds(const QRectF& bounds) const
{
    return drawingRectForBounds(bounds).adjusted(2, 0, -2, 0);
}

QRectF Cell::imageRectForBounds(const QRectF& bounds) const
{
    return drawingRectForBounds(bounds);
}

QSizeF Cell::cellSizeForBounds(const QRectF& bounds) const
{
    QSizeF content;
    // The image is measured only when there is no value, matching what drawInteriorWithFrame
    // draws. The extra 4 on text widths matches the title rectangle's 2-point side margins.
    if (m_image && !m_value.isValid()) {
        content = m_image->size();
    } else {
        const QFontMetricsF metrics(font());
        const QString text = stringValue();
        if (wraps() && bounds.width() > 0) {
            // The height of 1e6 leaves wrapped text effectively unbounded downwards, so only the
            // width limits it.
            const QRectF needed = metrics.boundingRect(QRectF(0, 0, bounds.width() - 4, 1e6), Qt::TextWordWrap, text);
            content = QSizeF(needed.width() + 4, needed.height());
        } else {
            content = QSizeF(metrics.horizontalAdvance(text) + 4, metrics.height());
        }
    }
    // The insets are both sides of the drawing-rect margins. Text 50.3 wide and 15.2 tall in a
    // bezeled cell gives ceil(60.3) = 61 by ceil(21.2) = 22.
    const double inset = m_bezeled ? 6 : m_bordered ? 2 : 0;
    return QSizeF(std::ceil(content.width() + inset), std::ceil(content.height() + inset));
}

QSizeF Cell::cellSize() const
{
    // Huge bounds let wrapping text lay out at its natural width.
    return cellSizeForBounds(QRectF(0, 0, 1e6, 1e6));
}

// --- Drawing

void Cell::drawUpright(const QRectF& frame, const std::function<void(QPainter&, const QRectF&)>& draw)
{
    GraphicsContext* context = GraphicsContext::current();
    // Nothing draws without a current graphics context or with an empty frame.
    if (!context || frame.isEmpty())
        return;
    QPainter& painter = context->painter();
    painter.save();
    // A flipped view already runs y downwards, so moving to the frame's corner is enough.
    // Otherwise the origin moves to the frame's top edge (y plus height in y-up space) and y is
    // mirrored. save and restore keep the transform from leaking to later drawing.
    if (context->isFlipped()) {
        painter.translate(frame.topLeft());
    } else {
        painter.translate(frame.x(), frame.y() + frame.height());
        painter.scale(1, -1);
    }
    draw(painter, QRectF(QPointF(0, 0), frame.size()));
    painter.restore();
}

QRectF Cell::scaledImageRect(QSizeF imageSize, const QRectF& area, ImageScaling scaling)
{
    // An empty image or area gives a null rectangle.
    if (imageSize.isEmpty() || area.isEmpty())
        return {};
    QSizeF size = imageSize;
    switch (scaling) {
    case ImageScaling::AxesIndependently: size = area.size(); break;
    case ImageScaling::ProportionallyUpOrDown: size = imageSize.scaled(area.size(), Qt::KeepAspectRatio); break;
    case ImageScaling::ProportionallyDown:
        // This mode only shrinks. A 200×100 image in a 50×50 area becomes 50×25, placed 12.5 down
        // from the area's top. A smaller image keeps its size.
        if (imageSize.width() > area.width() || imageSize.height() > area.height())
            size = imageSize.scaled(area.size(), Qt::KeepAspectRatio);
        break;
    case ImageScaling::None: break;
    }
    // Every mode centres, so None may spill past the area evenly on all sides.
    return QRectF(area.center().x() - size.width() / 2, area.center().y() - size.height() / 2, size.width(),
                  size.height());
}

void Cell::drawText(const QString& text, const QRectF& rect, const QColor& colour) const
{
    if (text.isEmpty())
        return;
    // The attributes are read before the lambda so that it needs only the captures.
    const QFont cellFont = font();
    const LineBreakMode mode = m_lineBreakMode;
    const Qt::Alignment horizontal = m_alignment & Qt::AlignHorizontal_Mask;
    // Truncating the last visible line turns wrapping off, so such text draws as a single elided
    // line.
    const bool wrapping = wraps() && !m_truncatesLastLine;
    drawUpright(rect, [&](QPainter& painter, const QRectF& local) {
        painter.setFont(cellFont);
        painter.setPen(colour);
        const QFontMetricsF metrics(cellFont);
        if (wrapping) {
            QTextOption option(horizontal | Qt::AlignTop);
            option.setWrapMode(mode == LineBreakByCharWrapping ? QTextOption::WrapAnywhere : QTextOption::WordWrap);
            painter.drawText(local, text, option);
            return;
        }
        QString shown = text;
        // A truncating last line forces eliding at the tail whatever the mode. Non-truncating
        // modes draw the text whole and clip it.
        if (elideMode(mode) != Qt::ElideNone || m_truncatesLastLine)
            shown = metrics.elidedText(text, m_truncatesLastLine ? Qt::ElideRight : elideMode(mode), local.width());
        painter.drawText(local, int(horizontal | Qt::AlignVCenter | Qt::TextSingleLine), shown);
    });
}

QColor Cell::textColourForState() const
{
    return (m_enabled ? SystemColor::controlText() : SystemColor::disabledControlText()).qColor();
}

void Cell::drawWithFrame(const QRectF& frame, View* view)
{
    // A bezel fills with the control background; a plain border only strokes.
    if (m_bordered || m_bezeled) {
        const bool bezeled = m_bezeled;
        drawUpright(frame, [bezeled](QPainter& painter, const QRectF& rect) {
            painter.setPen(QPen(SystemColor::grid().qColor(), 1));
            painter.setBrush(bezeled ? SystemColor::controlBackground().qColor() : QColor(Qt::transparent));
            // The half-point inset centres the 1-point pen on the pixels just inside the frame, so
            // the stroke is not half clipped.
            painter.drawRect(rect.adjusted(0.5, 0.5, -0.5, -0.5));
        });
    }
    drawInteriorWithFrame(frame, view);
}

void Cell::drawInteriorWithFrame(const QRectF& frame, View* view)
{
    // With no value, the image is drawn at half opacity when disabled, and no text follows.
    if (m_image && !m_value.isValid()) {
        const QRectF target =
            scaledImageRect(m_image->size(), imageRectForBounds(frame), ImageScaling::ProportionallyDown);
        m_image->draw(target, {}, CompositingOperation::SourceOver, m_enabled ? 1.0 : 0.5);
        return;
    }
    drawText(stringValue(), titleRectForBounds(frame), textColourForState());
}

// --- Tracking

unsigned Cell::hitTestForEvent(const Event& event, const QRectF& frame, View* view) const
{
    // Without a view, the window location is used as it stands.
    const QPointF point = view ? view->convertPointFromView(event.locationInWindow, nullptr) : event.locationInWindow;
    if (!frame.contains(point))
        return CellHitNone;
    unsigned result = CellHitContentArea;
    // The trackable bit is never set here.
    if (m_editable || m_selectable)
        result |= CellHitEditableTextArea;
    return result;
}

// --- Editing

void Cell::setUpFieldEditorAttributes(FieldEditor& editor) const
{
    editor.setFont(font());
    editor.setAlignment((m_alignment & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter);
    // A cell that is only selectable edits read-only.
    editor.setReadOnly(!m_editable);
}

void Cell::editWithFrame(const QRectF& frame, View* view, FieldEditor* editor, FieldEditorDelegate* delegate,
                         const Event* event)
{
    // Nothing starts without a view and an editor, or for a cell that is neither editable nor
    // selectable.
    if (!view || !editor || !(m_editable || m_selectable))
        return;
    setUpFieldEditorAttributes(*editor);
    // The title rectangle is mapped into widget pixels and rounded outward to whole pixels for the
    // editor widget.
    const QRect qtRect = view->boundsToWidgetTransform().mapRect(titleRectForBounds(frame)).toAlignedRect();
    if (!editor->beginEditing(view, qtRect, stringValue(), delegate))
        return;
    if (event) {
        const QPointF point = view->convertPointFromView(event->locationInWindow, nullptr);
        // The click is brought into the editor's own coordinates so the caret lands where the user
        // clicked.
        const QPointF local = view->boundsToWidgetTransform().map(point) - QPointF(qtRect.topLeft());
        editor->setCursorPosition(editor->cursorPositionAt(local.toPoint()));
    }
}

void Cell::selectWithFrame(const QRectF& frame, View* view, FieldEditor* editor, FieldEditorDelegate* delegate,
                           int start, int length)
{
    editWithFrame(frame, view, editor, delegate, nullptr);
    // The selection is applied only if editing actually began.
    if (editor && editor->isEditing())
        editor->setSelection(start, length);
}

void Cell::endEditing(FieldEditor& editor)
{
    // This goes through setStringValue, so text the formatter rejects leaves the old value in
    // place.
    setStringValue(editor.text());
}

QString Cell::description() const
{
    // The result reads like "<ClassName value>".
    return QStringLiteral("<%1 %2>").arg(className(), describe(m_value));
}

} // namespace pf
