/*
 * Draws one item as an image with its title in a capped box, archives its look, and starts
 * in-place title editing. Drawing runs through drawInteriorWithFrame, which takes the flip from
 * the view, gets a Layout from layoutForFrame, fills the name box, draws the title and then the
 * image in the rectangle imageDrawingRect works out. Font size, title rectangle and layout all
 * derive from the frame's height through textSizeForBox. The m_flags bits are shared state:
 * setHighlighted keeps Selected in step with the base highlight, drawing sets Flipped, and
 * editWithFrame and endEditing set and clear CurrentlyEditing around a field-editor session.
 */
#include "widgets/ZDFinderIconCell.h"

#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"
#include "platform/foundation/Log.h"
#include "platform/graphics/BezierPath.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/SystemColor.h"
#include "platform/ui/FieldEditor.h"
#include "platform/ui/Window.h"
#include "widgets/BezierPath+CappedBoxes.h"
#include "widgets/Image+NiceScaling.h"
#include "widgets/String+ZDTruncation.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

// Names pf::TextFieldCell as the base and lists the coding protocol, matching the Coding base in
// the header.
PF_DEFINE_CLASS(ZDFinderIconCell, pf::TextFieldCell)
{
    b.protocol(pf::kCodingProtocol);
}

namespace {

// Keys shared by encodeWithCoder and initWithCoder; a key read back that is absent makes decoding
// fall back to a default.
const QString kImageKey = QStringLiteral("ZDFICimage");
const QString kNameColorKey = QStringLiteral("ZDFICnameColor");
const QString kBoxColorKey = QStringLiteral("ZDFICboxColor");
const QString kImagePositionKey = QStringLiteral("ZDFICimagePosition");
const QString kSelectionColorKey = QStringLiteral("ZDFICselectionColor");
const QString kBgColorKey = QStringLiteral("ZDFICbgColor");
const QString kTruncateModeKey = QStringLiteral("ZDFICtruncateMode");
const QString kAlphaKey = QStringLiteral("ZDFICalpha");

pf::Ref<pf::Image> applicationIcon()
{
    return pf::Image::imageNamed(QStringLiteral("NSApplicationIcon"));
}

// Decides the name-box and image-box colours. Drawing to anything but the screen counts as active;
// no view or window counts as inactive; a pf::Window answers by main-window status, any other
// window by Qt's active state.
bool isActive(const pf::View* view)
{
    pf::GraphicsContext* context = pf::GraphicsContext::current();
    if (context && !context->isDrawingToScreen())
        return true; // printing counts as active
    if (!view || !view->window())
        return false;
    if (auto* window = qobject_cast<pf::Window*>(view->window()))
        return window->isMainWindow();
    return view->window()->isActiveWindow();
}

QFont titleFont(double size)
{
    return pf::Font::systemFont(size).qFont();
}

// An invalid colour is written as a null object, which decodeColour turns into its fallback, so an
// unset background colour reads back unset.
void encodeColour(pf::KeyedArchiver& coder, const pf::Color& colour, const QString& key)
{
    coder.encodeObject(colour.isValid() ? std::make_shared<pf::Color>(colour) : nullptr, key);
}

pf::Color decodeColour(pf::KeyedUnarchiver& coder, const QString& key, const pf::Color& fallback)
{
    auto colour = std::dynamic_pointer_cast<pf::Color>(coder.decodeObjectForKey(key));
    return colour ? *colour : fallback;
}

} // namespace

// Delegates to the text constructor, so every cell goes through init.
ZDFinderIconCell::ZDFinderIconCell() : ZDFinderIconCell(QStringLiteral("ZDDVYroviTolvik"))
{
}

ZDFinderIconCell::ZDFinderIconCell(const QString& text) : pf::TextFieldCell(text)
{
    init();
}

// Clears the highlight in the base and the Selected bit together, gives the cell the application
// icon, and centres the title because the default position is ImageAbove.
void ZDFinderIconCell::init()
{
    pf::TextFieldCell::setHighlighted(false);
    m_flags &= ~quint32(Selected);
    pf::Cell::setImage(applicationIcon());
    makeAlignmentConformImagePosition();
    resetColors();
}

// setImage after construction replaces the application icon that init set.
pf::Ref<ZDFinderIconCell> ZDFinderIconCell::imageCell(const pf::Ref<pf::Image>& image)
{
    auto cell = std::make_shared<ZDFinderIconCell>(QStringLiteral("ZDDVZDTL"));
    cell->setImage(image);
    return cell;
}

// The copy constructor copies colours, flags and the image reference; the control view is cleared
// so the copy is not tied to this cell's view.
pf::Ref<pf::Cell> ZDFinderIconCell::copyCell() const
{
    auto copy = std::make_shared<ZDFinderIconCell>(*this);
    copy->setControlView(nullptr);
    return copy;
}

// An invalid background colour means drawing fills no background.
void ZDFinderIconCell::resetColors()
{
    m_nameColor = pf::SystemColor::controlBackground();
    m_boxColor = pf::SystemColor::selectedTextBackground();
    m_selectionColor = pf::SystemColor::alternateSelectedControl();
    m_bgColor = pf::Color();
}

// --- Archiving

void ZDFinderIconCell::encodeWithCoder(pf::KeyedArchiver& coder) const
{
    // Images are kept as their TIFF data.
    if (const pf::Ref<pf::Image> icon = image(); icon && icon->isValid())
        coder.encodeData(icon->TIFFRepresentation(), kImageKey);
    // Position and truncate mode go out as int32, alpha as float and the title under its own key.
    encodeColour(coder, m_nameColor, kNameColorKey);
    encodeColour(coder, m_boxColor, kBoxColorKey);
    coder.encodeInt32(qint32(m_imagePosition), kImagePositionKey);
    encodeColour(coder, m_selectionColor, kSelectionColorKey);
    encodeColour(coder, m_bgColor, kBgColorKey);
    coder.encodeInt32(qint32(m_truncateMode), kTruncateModeKey);
    coder.encodeFloat(m_alpha, kAlphaKey);
    coder.encodeString(stringValue(), QStringLiteral("ZDFICtitle"));
}

void ZDFinderIconCell::initWithCoder(pf::KeyedUnarchiver& coder)
{
    // Does not call init: defaults are set here, truncate mode 5, ImageAbove from the member
    // initialiser if the key is absent, alpha 1. Empty or undecodable image data falls back to the
    // application icon.
    setHighlighted(false);
    m_truncateMode = 5;
    const QByteArray data = coder.decodeData(kImageKey);
    pf::Ref<pf::Image> icon = data.isEmpty() ? nullptr : pf::Image::fromData(data);
    pf::Cell::setImage(icon ? icon : applicationIcon());
    m_nameColor = decodeColour(coder, kNameColorKey, pf::SystemColor::controlBackground());
    // The box-colour fallback is secondarySelectedControl, whereas resetColors uses
    // selectedTextBackground.
    m_boxColor = decodeColour(coder, kBoxColorKey, pf::SystemColor::secondarySelectedControl());
    if (coder.containsValueForKey(kImagePositionKey))
        m_imagePosition = unsigned(coder.decodeInt32(kImagePositionKey));
    m_selectionColor = decodeColour(coder, kSelectionColorKey, pf::SystemColor::alternateSelectedControl());
    m_bgColor = decodeColour(coder, kBgColorKey, pf::Color());
    if (coder.containsValueForKey(kTruncateModeKey))
        m_truncateMode = unsigned(coder.decodeInt32(kTruncateModeKey));
    m_alpha = coder.containsValueForKey(kAlphaKey) ? coder.decodeFloat(kAlphaKey) : 1.0f;
    if (coder.containsValueForKey(QStringLiteral("ZDFICtitle")))
        setStringValue(coder.decodeString(QStringLiteral("ZDFICtitle")));
    // Alignment follows whatever position was decoded.
    makeAlignmentConformImagePosition();
}

// --- Appearance

void ZDFinderIconCell::setImage(const pf::Ref<pf::Image>& image)
{
    // Setting the same image object again skips the base call.
    if (image == this->image())
        return;
    pf::Cell::setImage(image);
}

void ZDFinderIconCell::setImagePosition(unsigned position)
{
    m_imagePosition = position;
    makeAlignmentConformImagePosition();
}

void ZDFinderIconCell::makeAlignmentConformImagePosition()
{
    // Only the vertical placements force centred alignment; left and right leave the alignment as
    // it was.
    if (m_imagePosition == ImageBelow || m_imagePosition == ImageAbove)
        setAlignment(Qt::AlignHCenter);
}

void ZDFinderIconCell::setHighlighted(bool highlighted)
{
    pf::TextFieldCell::setHighlighted(highlighted);
    // Keeps the Selected bit matching the base highlight so flags() reports it.
    m_flags = highlighted ? (m_flags | Selected) : (m_flags & ~quint32(Selected));
}

void ZDFinderIconCell::setFlipped(bool flipped)
{
    m_flags = flipped ? (m_flags | Flipped) : (m_flags & ~quint32(Flipped));
}

void ZDFinderIconCell::setDrawSeparator(bool draw)
{
    m_flags = draw ? (m_flags | DrawSeparator) : (m_flags & ~quint32(DrawSeparator));
}

// With a view this only marks the frame for redrawing; without one it draws at once into the
// current context.
void ZDFinderIconCell::highlight(bool flag, const QRectF& frame, pf::View* view)
{
    setHighlighted(flag);
    if (view)
        view->setNeedsDisplayInRect(frame);
    else
        drawWithFrame(frame, nullptr);
}

// --- Geometry

double ZDFinderIconCell::textSizeForBox(const QRectF& frame) const
{
    // For positions 2 to 5 the size is a tenth of the height, truncated, at least 7: a frame 64
    // high gives 6 and so 7, one 120 high gives 12. Any other position uses 9.
    if (m_imagePosition >= ImageLeft && m_imagePosition <= ImageAbove)
        return std::max(7.0, std::trunc(frame.height() / 10));
    return 9;
}

QSizeF ZDFinderIconCell::cellSizeForBounds(const QRectF& bounds) const
{
    QSizeF size = pf::TextFieldCell::cellSizeForBounds(bounds);
    if (const pf::Ref<pf::Image> icon = image())
        size.setHeight(size.height() + icon->size().height() + 2 + 4);
    return size;
}

QRectF ZDFinderIconCell::imageRectForBounds(const QRectF& bounds) const
{
    // Keeps the bottom 16 points for the title, then insets 2 on each side: 64 by 64 bounds at the
    // origin give (2, 2, 60, 44).
    return QRectF(bounds.x(), bounds.y(), bounds.width(), bounds.height() - 16).adjusted(2, 2, -2, -2);
}

QRectF ZDFinderIconCell::titleRectForFrame(const QRectF& frame) const
{
    // Height is m_textLines lines plus 2. When the cell or its control view is flipped, the
    // rectangle sits at the frame's far y edge, else at its origin edge.
    const double lineHeight = QFontMetricsF(titleFont(textSizeForBox(frame))).height();
    const double height = m_textLines * lineHeight + 2;
    const bool flipped = isFlipped() || (controlView() && controlView()->isFlipped());
    const double y = flipped ? frame.y() + frame.height() - height : frame.y();
    return QRectF(frame.x(), y, frame.width(), height);
}

pf::AttributedString ZDFinderIconCell::attributedTitleForFrame(const QRectF& frame) const
{
    return pf::AttributedString(stringValue(), titleAttributesForFrame(frame));
}

// --- Drawing

ZDFinderIconCell::Layout ZDFinderIconCell::layoutForFrame(const QRectF& frame, bool flipped) const
{
    Layout layout;
    unsigned position = m_imagePosition;
    // Flipped, "below" and "above" trade places so that the picture looks the same.
    if (flipped && position == ImageBelow)
        position = ImageAbove;
    else if (flipped && position == ImageAbove)
        position = ImageBelow;
    const QFont font = titleFont(textSizeForBox(frame));
    const QFontMetricsF metrics(font);
    const QString full = stringValue();
    const double h0 = metrics.height();
    double allowance = 0;
    const pf::Ref<pf::Image> icon = image();
    const QSizeF iconSize = icon ? icon->size() : QSizeF();
    // Side placements keep room for the icon scaled to fit the frame, plus 2.8, truncated. The
    // title may then use the frame width less this, one line height and 6: a 100-wide frame, image
    // above, line height 15, gives 79.
    if ((position == ImageLeft || position == ImageRight) && !iconSize.isEmpty())
        allowance = std::trunc(scaledSizeToFitSize(iconSize, frame.size()).width() + 2.8);
    const double maxWidth = frame.width() - allowance - h0 - 6.0;
    layout.title = truncatedTitle(full, font, m_truncateMode, maxWidth);
    const double tw = metrics.horizontalAdvance(layout.title);
    const double th = metrics.height();

    QRectF title(frame.topLeft(), QSizeF(tw, th));
    QRectF box;
    if (position == ImageBelow || position == ImageAbove) {
        // Centred title, 1 point from the frame's origin edge for ImageAbove or from the far edge
        // for ImageBelow. The box widens by 3 plus half the text height, truncated, each side:
        // height 15 gives 10.
        title.moveLeft(frame.x() + std::trunc((frame.width() - tw) / 2));
        title.moveTop(position == ImageAbove ? frame.y() + 1 : frame.y() + frame.height() - th - 1);
        const double grow = 3 + std::trunc(th / 2);
        box = title.adjusted(-grow, -1, grow, 1);
    } else if (position == ImageLeft || position == ImageRight) {
        // Vertically centred title, 3 points in from the left or right edge, box 6 wider each
        // side.
        title.moveTop(frame.y() + std::trunc((frame.height() - th) / 2));
        title.moveLeft(position == ImageLeft ? frame.x() + 3 : frame.x() + frame.width() - tw - 3);
        box = title.adjusted(-6, -1, 6, 1);
    } else {
        // Other positions let title and box take the whole frame.
        title = frame;
        box = frame;
    }

    // The image gets the frame less the box, inset 1.4, then squared to its height. For a 64 by 64
    // frame, image above and box 17 high: 61.2 by 44.2 becomes 44.2 square, shifted right by
    // trunc(17 / 2) = 8.
    QRectF imageRect = frame;
    switch (position) {
    case ImageLeft:
    case ImageRight: imageRect.setWidth(imageRect.width() - box.width()); break;
    case ImageBelow: imageRect.setHeight(imageRect.height() - box.height()); break;
    case ImageAbove: imageRect.setTop(imageRect.top() + box.height()); break;
    // An unsupported position is logged and the image keeps the whole inset frame.
    default: pf::log(QStringLiteral("ZDFinderIconCell - Unsupported image position mode.")); break;
    }
    imageRect.adjust(1.4, 1.4, -1.4, -1.4);
    if (imageRect.width() > imageRect.height()) {
        const double oldWidth = imageRect.width();
        imageRect.setWidth(imageRect.height());
        if (position == ImageBelow || position == ImageAbove)
            imageRect.translate(std::trunc((oldWidth - imageRect.height()) / 2), 0);
    }
    const double side = imageRect.width();
    // Title and box were placed before the image width was known; this moves them past the image
    // on its side.
    if (position == ImageLeft) {
        title.translate(side + 3, 0);
        box.translate(side + 3, 0);
    } else if (position == ImageRight) {
        imageRect.moveLeft(frame.x() + frame.width() - side - 1);
        title.translate(-(side + 3), 0);
        box.translate(-(side + 3), 0);
    }
    layout.titleRect = title;
    layout.nameBox = box;
    layout.imageRect = imageRect;
    return layout;
}

void ZDFinderIconCell::drawInteriorWithFrame(const QRectF& frame, pf::View* view)
{
    pf::GraphicsContext* context = pf::GraphicsContext::current();
    // Without a current context nothing is drawn.
    if (!context)
        return;
    const bool flipped = view ? view->isFlipped() : isFlipped();
    // Stores the flip so titleRectForFrame and isFlipped see the view's orientation.
    setFlipped(flipped);
    const bool active = isActive(view);
    const bool highlighted = isHighlighted();

    // Background and separator are drawn before the clip, so the 2-point separator stroke can
    // reach past the frame.
    if (m_bgColor.isValid()) {
        context->setFillColour(m_bgColor);
        context->fillRect(frame);
    }
    if (drawSeparator()) {
        auto line = pf::BezierPath::path();
        line->moveTo(QPointF(frame.x(), frame.y() + frame.height() - 1));
        line->lineTo(QPointF(frame.x() + frame.width(), frame.y() + frame.height() - 1));
        line->setLineWidth(2.0);
        line->setLineCapStyle(pf::BezierPath::LineCap::Round);
        context->setStrokeColour(pf::Color::lightGrey());
        context->strokePath(*line);
    }

    // The saver restores the clip and graphics state on every exit, early return included.
    pf::GraphicsStateSaver saver(context);
    context->addClip(*pf::BezierPath::pathWithRect(frame));
    // Recorded for lastTextFontSize().
    m_textFontSize = textSizeForBox(frame);
    const QFont font = titleFont(m_textFontSize);
    // Highlighted text uses the selection colour's contrasting colour; every colour here takes
    // m_alpha.
    const pf::Color textColour = (highlighted ? m_selectionColor.contrastingColor() : pf::SystemColor::controlText())
                                     .colorWithAlphaComponent(m_alpha);
    const pf::Color boxColour = (highlighted ? m_selectionColor : m_nameColor).colorWithAlphaComponent(m_alpha);
    const Layout layout = layoutForFrame(frame, flipped);

    // In an inactive window the name box is filled with secondarySelectedControl whether or not it
    // is highlighted.
    context->setFillColour(active ? boxColour : pf::SystemColor::secondarySelectedControl());
    context->fillPath(*bezierPathWithCappedBoxInRect(layout.nameBox));
    const QString title = layout.title;
    const QColor colour = textColour.qColor();
    pf::Cell::drawUpright(layout.titleRect, [&](QPainter& painter, const QRectF& local) {
        painter.setFont(font);
        painter.setPen(colour);
        painter.drawText(local, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, title);
    });

    if (highlighted) {
        // The selection box behind the image is the laid-out image rectangle with 5-point rounded
        // corners and a thin grey outline.
        auto box = pf::BezierPath::pathWithRoundedRect(layout.imageRect, 5, 5);
        box->setLineJoinStyle(pf::BezierPath::LineJoin::Round);
        box->setLineWidth(0.4);
        context->setFillColour(
            (active ? m_boxColor : pf::SystemColor::secondarySelectedControl()).colorWithAlphaComponent(m_alpha));
        context->fillPath(*box);
        context->setStrokeColour(pf::Color::grey());
        context->strokePath(*box);
        context->setColour(pf::Color::black());
    }

    const pf::Ref<pf::Image> icon = image();
    const QRectF drawn = imageDrawingRect(layout.imageRect);
    // An image with no size has nothing to scale or draw.
    if (!icon || drawn.isEmpty())
        return;
    context->setImageInterpolation(pf::ImageInterpolation::High);
    icon->draw(*context, drawn, {}, pf::CompositingOperation::SourceOver, m_alpha, true);
}

QRectF ZDFinderIconCell::imageDrawingRect(const QRectF& imageRect) const
{
    const pf::Ref<pf::Image> icon = image();
    const QSizeF iconSize = icon ? icon->size() : QSizeF();
    if (iconSize.isEmpty())
        return {};
    const QRectF target = imageRect.adjusted(2, 2, -2, -2);
    QSizeF drawn = iconSize;
    if (m_imageScaling == kScaleUpOrDown || iconSize.width() > target.width() || iconSize.height() > target.height())
        drawn = scaledSizeToFitSize(iconSize, target.size());
    const QPointF origin(std::trunc(imageRect.x() + (imageRect.width() - drawn.width()) / 2),
                         std::trunc(imageRect.y() + (imageRect.height() - drawn.height()) / 2));
    return QRectF(origin, drawn);
}

void ZDFinderIconCell::editWithFrame(const QRectF& frame, pf::View* view, pf::FieldEditor* editor,
                                     pf::FieldEditorDelegate* delegate, const pf::Event* event)
{
    // Needs a view, an editor and an editable or selectable cell; otherwise it returns leaving the
    // flags alone.
    if (!view || !editor || !(isEditable() || isSelectable()))
        return;
    m_flags |= CurrentlyEditing;
    setUpFieldEditorAttributes(*editor);
    editor->setFont(titleFont(textSizeForBox(frame)));
    const QRectF title = titleRectForFrame(frame);
    // The title rectangle is mapped from view bounds to widget pixels for the editor.
    const QRect qtRect = view->boundsToWidgetTransform().mapRect(title).toAlignedRect();
    // A refused start clears CurrentlyEditing again; on success all the title text is selected.
    if (!editor->beginEditing(view, qtRect, stringValue(), delegate)) {
        m_flags &= ~quint32(CurrentlyEditing);
        return;
    }
    editor->selectAll();
}

void ZDFinderIconCell::endEditing(pf::FieldEditor& editor)
{
    // The flag is cleared before the base class ends the session.
    m_flags &= ~quint32(CurrentlyEditing);
    pf::TextFieldCell::endEditing(editor);
}
