/*
 * Keeps a button's kind and look as two masks and lays it out and draws it. setButtonType turns
 * each type into one mask for how a press highlights and one for how the On state shows, and the
 * effective title and image, the style option's flags and the template state are all read from
 * those masks. The geometry splits the bounds into indicator, image and title rects in that
 * dependency order, and cellSizeForBounds adds up the same parts with matching gaps. A press
 * counter, bumped on every start and stop of tracking, lets a delayed timer tell whether its press
 * is still the current one before it pops up the cell's menu.
 */
#include "platform/ui/ButtonCell.h"

#include "platform/foundation/Variant.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Control.h"
#include "platform/ui/Menu.h"
#include "platform/ui/View.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QTimer>

#include <cmath>

PF_DEFINE_CLASS_NAMED(pf::ButtonCell, pf::ActionCell, "pf::ButtonCell")
{
    b.property("title", &pf::ButtonCell::title, &pf::ButtonCell::setTitle);
    b.property("alternateTitle", &pf::ButtonCell::alternateTitle, &pf::ButtonCell::setAlternateTitle);
    b.property("menuDelay", &pf::ButtonCell::menuDelay, &pf::ButtonCell::setMenuDelay);
    b.property(
        "alternateImage", [](const pf::ButtonCell& cell) { return pf::toVariant(cell.alternateImage()); },
        [](pf::ButtonCell& cell, const QVariant& value) { cell.setAlternateImage(pf::objectCast<pf::Image>(value)); },
        false);
}

namespace pf {

namespace {

// Regular falls out of the switch to the 14-point default.
double indicatorSize(ControlSize size)
{
    switch (size) {
    case ControlSize::Small: return 12;
    case ControlSize::Mini: return 10;
    case ControlSize::Regular: break;
    }
    return 14;
}

// Without a view, drawing falls back to the application's style.
QStyle* styleFor(View* view)
{
    return view ? view->style() : QApplication::style();
}

} // namespace

ButtonCell::ButtonCell()
{
    // Cells start bordered; only Switch and Radio turn this off, in setButtonType.
    setBordered(true);
}

ButtonCell::ButtonCell(const QString& title) : ButtonCell()
{
    m_title = title;
}

// The copy is detached from the original's control view, so it neither refers to that view nor
// draws into it.
Ref<Cell> ButtonCell::copyCell() const
{
    auto copy = std::make_shared<ButtonCell>(*this);
    copy->setControlView(nullptr);
    return copy;
}

// Both masks are overwritten on each call. Switch and Radio also force ImageLeft and no border,
// and a later change to another type does not restore either.
void ButtonCell::setButtonType(ButtonType type)
{
    m_type = type;
    switch (type) {
    case ButtonType::MomentaryLight:
        m_highlightsBy = ChangeBackgroundCellMask | ChangeGrayCellMask;
        m_showsStateBy = NoCellMask;
        break;
    case ButtonType::MomentaryPushIn:
        m_highlightsBy = PushInCellMask | ChangeGrayCellMask;
        m_showsStateBy = NoCellMask;
        break;
    case ButtonType::MomentaryChange:
        m_highlightsBy = ContentsCellMask;
        m_showsStateBy = NoCellMask;
        break;
    case ButtonType::PushOnPushOff:
        m_highlightsBy = PushInCellMask | ChangeGrayCellMask;
        m_showsStateBy = ChangeBackgroundCellMask | ChangeGrayCellMask;
        break;
    case ButtonType::OnOff:
        m_highlightsBy = ChangeBackgroundCellMask;
        m_showsStateBy = ChangeBackgroundCellMask;
        break;
    case ButtonType::Toggle:
        m_highlightsBy = PushInCellMask | ContentsCellMask;
        m_showsStateBy = ContentsCellMask;
        break;
    case ButtonType::Switch:
    case ButtonType::Radio:
        m_highlightsBy = ContentsCellMask;
        m_showsStateBy = ContentsCellMask;
        m_imagePosition = CellImagePosition::ImageLeft;
        setBordered(false);
        break;
    }
}

// A state mask alone is enough; switches, radios and disclosure bezels change state on click even
// without one.
bool ButtonCell::changesStateOnClick() const
{
    return m_showsStateBy != NoCellMask || m_type == ButtonType::Switch || m_type == ButtonType::Radio
        || m_bezelStyle == BezelStyle::Disclosure || m_bezelStyle == BezelStyle::RoundedDisclosure;
}

void ButtonCell::setObjectValue(const QVariant& value)
{
    setState(ControlState(value.toInt()));
}

// The object value is mirrored from state() as read back, not from the argument, so it matches
// whatever the base class stored; setObjectValue goes through here too, which keeps the two in
// step.
void ButtonCell::setState(ControlState state)
{
    ActionCell::setState(state);
    ActionCell::setObjectValue(int(this->state()));
}

// The alternate title is used on a press when the highlight mask has ContentsCellMask (Toggle,
// Switch) or while On when the state mask has it. An empty alternate title falls back to the
// title.
QString ButtonCell::effectiveTitle() const
{
    const bool alternate = (isHighlighted() && (m_highlightsBy & ContentsCellMask))
        || (state() == ControlState::On && (m_showsStateBy & ContentsCellMask));
    return alternate && !m_alternateTitle.isEmpty() ? m_alternateTitle : m_title;
}

Ref<Image> ButtonCell::effectiveImage() const
{
    const bool alternate = (isHighlighted() && (m_highlightsBy & ContentsCellMask))
        || (state() == ControlState::On && (m_showsStateBy & ContentsCellMask));
    return alternate && m_alternateImage ? m_alternateImage : image();
}

// The order matters: disabled beats pressed, and pressed beats On. On counts only for types that
// show state, so a MomentaryPushIn set On still gets Normal.
TemplateState ButtonCell::templateState() const
{
    if (!isEnabled())
        return TemplateState::Disabled;
    if (isHighlighted())
        return TemplateState::Pressed;
    if (state() == ControlState::On && m_showsStateBy != NoCellMask)
        return TemplateState::On;
    return TemplateState::Normal;
}

bool ButtonCell::hasIndicator() const
{
    return m_type == ButtonType::Switch || m_type == ButtonType::Radio || m_bezelStyle == BezelStyle::Disclosure
        || m_bezelStyle == BezelStyle::RoundedDisclosure;
}

// --- Geometry

QRectF ButtonCell::drawingRectForBounds(const QRectF& bounds) const
{
    // Example: bordered bounds of 100 by 24 give a 92 by 20 drawing rect.
    if (isBordered() && !hasIndicator())
        return bounds.adjusted(4, 2, -4, -2);
    return bounds;
}

QRectF ButtonCell::indicatorRectForBounds(const QRectF& bounds) const
{
    if (!hasIndicator())
        return {};
    // The indicator is capped by the shorter side of the bounds. Example: Regular in 100 by 20
    // gives 14, placed 2 in from the left and centred vertically; with no title and no image it is
    // centred horizontally instead.
    const double size = std::min(indicatorSize(controlSize()), std::min(bounds.width(), bounds.height()));
    const double x = m_title.isEmpty() && !image() ? bounds.center().x() - size / 2 : bounds.x() + 2;
    return QRectF(x, bounds.center().y() - size / 2, size, size);
}

QRectF ButtonCell::imageRectForBounds(const QRectF& bounds) const
{
    QRectF area = drawingRectForBounds(bounds);
    // Image and title start 4 points past the indicator's right edge.
    if (hasIndicator())
        area.setLeft(indicatorRectForBounds(bounds).right() + 4);
    if (!image() || m_imagePosition == CellImagePosition::NoImage)
        return {};
    const bool flipped = controlView() && controlView()->isFlipped();
    const double side = std::min(area.height(), image()->size().height());
    const double sideW = std::min(area.width(), image()->size().width());
    switch (m_imagePosition) {
    case CellImagePosition::ImageLeft:
        // The width is the larger of the clamped image sides, capped at the area's height.
        // Example: a 16 by 16 image in an 80 by 20 area gives a 16 wide, 20 high rect.
        return QRectF(area.x(), area.y(), std::min(area.height(), std::max(side, sideW)), area.height());
    case CellImagePosition::ImageRight:
        // On the right the image always gets a square as tall as the area.
        return QRectF(area.right() - area.height(), area.y(), area.height(), area.height());
    case CellImagePosition::ImageAbove:
    case CellImagePosition::ImageBelow: {
        // Above means nearer the top: the low y of a flipped view, the high y of an unflipped one.
        const bool atLowY = (m_imagePosition == CellImagePosition::ImageAbove) == flipped;
        // Above or below, the image takes 60 percent of the area's height and its full width.
        const double h = area.height() * 0.6;
        return QRectF(area.x(), atLowY ? area.y() : area.bottom() - h, area.width(), h);
    }
    // ImageOnly and ImageOverlaps give the image the whole area.
    default: return area;
    }
}

QRectF ButtonCell::titleRectForBounds(const QRectF& bounds) const
{
    QRectF area = drawingRectForBounds(bounds);
    if (hasIndicator())
        area.setLeft(indicatorRectForBounds(bounds).right() + 4);
    // Without an image, or with one drawn over the text, the title takes the whole area.
    if (!image() || m_imagePosition == CellImagePosition::NoImage
        || m_imagePosition == CellImagePosition::ImageOverlaps)
        return area;
    const QRectF imageArea = imageRectForBounds(bounds);
    switch (m_imagePosition) {
    case CellImagePosition::ImageOnly: return {};
    // A 3-point gap separates image and title on either side.
    case CellImagePosition::ImageLeft: return area.adjusted(imageArea.width() + 3, 0, 0, 0);
    case CellImagePosition::ImageRight: return area.adjusted(0, 0, -imageArea.width() - 3, 0);
    case CellImagePosition::ImageAbove:
    case CellImagePosition::ImageBelow:
        // If the image sits lower than the area's top, the title takes the upper remainder;
        // otherwise it starts at the image's bottom edge.
        return imageArea.y() > area.y()
            ? QRectF(area.x(), area.y(), area.width(), area.height() - imageArea.height())
            : QRectF(area.x(), imageArea.bottom(), area.width(), area.height() - imageArea.height());
    default: return area;
    }
}

QSizeF ButtonCell::cellSizeForBounds(const QRectF& bounds) const
{
    // Example: a bordered button with a 40-point-wide title and no image measures 40 + 4 + 24 = 68
    // wide and the font height plus 8 high, both rounded up.
    const QFontMetricsF metrics(font());
    double width = 0;
    double height = metrics.height();
    if (m_imagePosition != CellImagePosition::ImageOnly && !m_title.isEmpty())
        width += metrics.horizontalAdvance(m_title) + 4;
    if (image() && m_imagePosition != CellImagePosition::NoImage) {
        width += image()->size().width() + (width > 0 ? 3 : 0);
        height = std::max(height, image()->size().height());
    }
    if (hasIndicator())
        width += indicatorSize(controlSize()) + (width > 0 ? 6 : 2);
    if (isBordered() && !hasIndicator()) {
        width += 24;
        height += 8;
    }
    return QSizeF(std::ceil(width), std::ceil(height));
}

// --- Drawing

void ButtonCell::initStyleOption(QStyleOptionButton& option, const QRectF& rect, View* view) const
{
    if (view)
        option.initFrom(view);
    option.rect = rect.toAlignedRect();
    // Check and press bits that initFrom copied from the view are cleared, so only the cell's own
    // state shows.
    option.state &= ~(QStyle::State_Sunken | QStyle::State_On | QStyle::State_Off | QStyle::State_NoChange);
    option.state |= isEnabled() ? QStyle::State_Enabled : QStyle::State_None;
    if (!isEnabled())
        option.state &= ~QStyle::State_Enabled;
    // Only highlight masks that change the bezel draw it sunken; a contents-only highlight such as
    // Switch does not.
    if (isHighlighted() && (m_highlightsBy & (PushInCellMask | ChangeGrayCellMask | ChangeBackgroundCellMask)))
        option.state |= QStyle::State_Sunken;
    switch (state()) {
    case ControlState::On: option.state |= QStyle::State_On; break;
    case ControlState::Mixed: option.state |= QStyle::State_NoChange; break;
    case ControlState::Off: option.state |= QStyle::State_Off; break;
    }
    // A bezel button whose On state is not shown by background or gray, such as Toggle, loses
    // State_On so it does not look pushed in while On.
    if (!hasIndicator() && state() == ControlState::On
        && !(m_showsStateBy & (ChangeBackgroundCellMask | ChangeGrayCellMask)))
        option.state &= ~QStyle::State_On;
}

void ButtonCell::drawWithFrame(const QRectF& frame, View* view)
{
    // The bezel goes first so image and title land on top; indicator buttons draw the indicator
    // even when unbordered.
    if (isBordered() || hasIndicator())
        drawBezelWithFrame(frame, view);
    drawInteriorWithFrame(frame, view);
}

void ButtonCell::drawInteriorWithFrame(const QRectF& frame, View* view)
{
    const Ref<Image> shown = effectiveImage();
    if (shown && m_imagePosition != CellImagePosition::NoImage)
        drawImage(*shown, imageRectForBounds(frame), view);
    const QString text = effectiveTitle();
    if (!text.isEmpty() && m_imagePosition != CellImagePosition::ImageOnly)
        drawTitle(text, titleRectForBounds(frame), view);
}

void ButtonCell::drawBezelWithFrame(const QRectF& frame, View* view)
{
    QStyle* style = styleFor(view);
    if (hasIndicator()) {
        const QRectF indicator = indicatorRectForBounds(frame);
        // With an indicator but neither switch nor radio, it is a disclosure bezel: an arrow
        // pointing down when On and right otherwise.
        const bool disclosure = m_type != ButtonType::Switch && m_type != ButtonType::Radio;
        const QStyle::PrimitiveElement element = disclosure
            ? (state() == ControlState::On ? QStyle::PE_IndicatorArrowDown : QStyle::PE_IndicatorArrowRight)
            : (m_type == ButtonType::Radio ? QStyle::PE_IndicatorRadioButton : QStyle::PE_IndicatorCheckBox);
        drawUpright(indicator, [&](QPainter& painter, const QRectF& rect) {
            QStyleOptionButton option;
            initStyleOption(option, rect, view);
            style->drawPrimitive(element, &option, &painter, view);
        });
        return;
    }
    const Color background = m_backgroundColor;
    drawUpright(frame, [&](QPainter& painter, const QRectF& rect) {
        QStyleOptionButton option;
        initStyleOption(option, rect, view);
        // A set background colour replaces the style's bevel with a rounded rect, shaded 0.2
        // darker while sunken or On; the half-point inset puts the 1-point pen on pixel centres.
        if (background.isValid()) {
            const bool shaded = (option.state & (QStyle::State_Sunken | QStyle::State_On)) != 0;
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(QPen(SystemColor::grid().qColor(), 1));
            painter.setBrush(shaded ? background.shadowWithLevel(0.2).brush() : background.brush());
            painter.drawRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
            return;
        }
        style->drawControl(QStyle::CE_PushButtonBevel, &option, &painter, view);
    });
}

void ButtonCell::drawImage(const Image& image, const QRectF& frame, View* view)
{
    const QRectF target = scaledImageRect(image.size(), frame, m_imageScaling);
    // An empty target rect, such as from a zero-sized frame, draws nothing.
    if (target.isEmpty())
        return;
    const double fraction = isEnabled() ? 1.0 : 0.5;
    // Template images take their dimming from templateState's tint and are drawn opaque; other
    // images drop to half opacity when disabled.
    if (image.isTemplate()) {
        image.tinted(SystemColor::templateTint(templateState()).qColor())
            ->draw(target, {}, CompositingOperation::SourceOver, 1.0);
        return;
    }
    image.draw(target, {}, CompositingOperation::SourceOver, fraction);
}

void ButtonCell::drawTitle(const QString& title, const QRectF& frame, View* view)
{
    drawText(title, frame, textColourForState());
}

// --- Press and hold

bool ButtonCell::startTrackingAt(QPointF point, View* view)
{
    // Example: a press makes the counter 5 and the timer keeps 5; a release makes it 6, so the
    // timer that fires later finds a mismatch and does nothing.
    const int press = ++m_press;
    // The weak self and the guarded view stop the timer from acting on a cell or view destroyed in
    // the meantime; the view as context also drops the timer when the view is deleted.
    if (m_menuDelay > 0 && menu() && view) {
        Weak<Object> weakSelf = weak_from_this();
        QPointer<View> guardedView(view);
        QTimer::singleShot(int(m_menuDelay * 1000), view, [weakSelf, guardedView, press] {
            auto self = std::dynamic_pointer_cast<ButtonCell>(weakSelf.lock());
            if (self && guardedView)
                self->showMenuForHeldPress(guardedView, press);
        });
    }
    return true;
}

void ButtonCell::stopTracking(QPointF last, QPointF current, View* view, bool mouseIsUp)
{
    // Bumping the counter invalidates any menu timer started for the press that just ended.
    ++m_press;
}

void ButtonCell::showMenuForHeldPress(View* view, int press)
{
    // The menu opens only for the current press, and only while the cell is still highlighted.
    if (press != m_press || !isHighlighted())
        return;
    Ref<Menu> shown = menu();
    if (!shown)
        return;
    // The press became a menu: the button's click is over without an action.
    if (auto* control = dynamic_cast<Control*>(view))
        control->cancelTracking();
    setHighlighted(false);
    view->setNeedsDisplay(true);
    const QRectF bounds = view->bounds();
    // The corner chosen is the button's visual bottom-left in both flipped and unflipped views,
    // mapped through the widget transform to global coordinates.
    const QPointF corner =
        view->boundsToWidgetTransform().map(view->isFlipped() ? bounds.bottomLeft() : bounds.topLeft());
    shown->popUp(view->mapToGlobal(corner.toPoint()));
}

} // namespace pf
