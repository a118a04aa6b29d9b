/*
 * Implements a table or outline cell that draws a colour as a shiny swatch and, when its menu is
 * enabled, adds a small triangle that opens a colour picker. A click calls trackMouse, which may
 * ask the table's delegate for permission, then runTracking, which pops up a swatch-mode
 * RVColourPickerView inside an RVWindowMenu. While the menu is open, the picker reports each
 * colour through colourChangeFromPicker into one process-wide TrackingState, and the highlighted
 * cell draws that colour in place of its own. After the popup call returns, the last reported
 * colour becomes the cell's value, and the shared state is cleared.
 */
#include "widgets/RVColourCell.h"

#include "widgets/RVColourPickerView.h"
#include "widgets/RVWindowMenu.h"

#include "platform/foundation/ClassBuilder.h"
#include "platform/graphics/Gradient.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/ui/Application.h"
#include "platform/ui/OutlineView.h"
#include "platform/ui/OutlineViewDelegate.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewDelegate.h"

#include <QPainter>
#include <QPainterPath>

PF_DEFINE_CLASS(RVColourCell, pf::Cell)
{
    // The picker's action is set by this same name in runTracking, so the two strings must match.
    b.method("colourChangeFromPicker:", &RVColourCell::colourChangeFromPicker);
}

namespace {

// There is a single instance of this state for all cells. inProgress stops a second tracking from
// starting, and colour holds the picker's latest report.
struct TrackingState {
    pf::Color colour;
    bool inProgress = false;
};

TrackingState& tracking()
{
    static TrackingState state;
    return state;
}

// A small downward triangle, 4 points high, filled with `shade`.
pf::Ref<pf::Image> triangleImage(const QString& name, const QColor& shade)
{
    // A named image is scaled to 4 points high and keeps its aspect ratio, so an image of 14×8
    // becomes 7×4; an image with zero height becomes 4×4.
    if (const pf::Ref<pf::Image> named = pf::Image::imageNamed(name)) {
        const QSizeF size = named->size();
        pf::Ref<pf::Image> copy =
            named->resized(QSizeF(size.height() > 0 ? size.width() * 4.0 / size.height() : 4.0, 4.0));
        copy->setCacheMode(pf::ImageCacheMode::Never);
        return copy;
    }
    // Without a named image, the triangle is drawn at 7×4 with its point at the bottom centre.
    return pf::Image::withDrawing(QSizeF(7.0, 4.0), [shade](QPainter& painter, const QSizeF& size) {
        QPainterPath path;
        path.moveTo(0, 0);
        path.lineTo(size.width(), 0);
        path.lineTo(size.width() / 2, size.height());
        path.closeSubpath();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(path, shade);
    });
}

} // namespace

pf::Ref<pf::Cell> RVColourCell::copyCell() const
{
    return std::make_shared<RVColourCell>(*this);
}

void RVColourCell::setObjectValue(const QVariant& value)
{
    pf::Color colour;
    // This accepts a wrapped pf::Color or a plain QColor. Any other value leaves the colour
    // invalid, which setColorValue stores as an empty value, and the cell is enabled in every
    // case.
    if (auto ref = pf::fromVariant<pf::Ref<pf::Color>>(value))
        colour = *ref;
    else if (value.canConvert<QColor>() && value.userType() == QMetaType::QColor)
        colour = pf::Color(value.value<QColor>());
    setColorValue(colour);
    setEnabled(true);
}

void RVColourCell::setColorValue(const pf::Color& colour)
{
    mColourRef = colour;
    // An invalid colour is stored as an empty QVariant rather than as a wrapped colour.
    pf::Cell::setObjectValue(colour.isValid() ? pf::toVariant(std::make_shared<pf::Color>(colour)) : QVariant());
}

void RVColourCell::setState(pf::ControlState state)
{
    // Any state other than Off counts as highlighted, and shownColour then prefers the tracking
    // colour.
    mHighlighted = state != pf::ControlState::Off;
}

pf::Color RVColourCell::trackingColour()
{
    return tracking().colour;
}

void RVColourCell::setTrackingColour(const pf::Color& colour)
{
    tracking().colour = colour;
}

bool RVColourCell::isTrackingInProgress()
{
    return tracking().inProgress;
}

pf::Ref<pf::Image> RVColourCell::menuTriangleImageDark()
{
    static const pf::Ref<pf::Image> image = triangleImage(QStringLiteral("VN_Menu_Triangle"), QColor(40, 40, 40));
    return image;
}

pf::Ref<pf::Image> RVColourCell::menuTriangleImageLight()
{
    static const pf::Ref<pf::Image> image =
        triangleImage(QStringLiteral("VN_Menu_Triangle_Light"), QColor(235, 235, 235));
    return image;
}

void RVColourCell::colourChangeFromPicker(const QVariant& sender)
{
    auto* picker = qobject_cast<RVColourPickerView*>(sender.value<QObject*>());
    if (!picker)
        return;
    setTrackingColour(picker->color());
    drawImmediately();
}

void RVColourCell::drawImmediately()
{
    if (mControlView)
        mControlView->setNeedsDisplayInRect(mFrame);
}

QRectF RVColourCell::colourRectForFrame(const QRectF& frame)
{
    // For a frame of 40×30 with kMaximumWidth at least 40, dy is 5 and the result is (4, 5, 32,
    // 20). A frame 24 points high or shorter gets only 1 point off the top and bottom.
    const double dy = frame.height() > 24.0 ? 5.0 : 1.0;
    QRectF limited = frame;
    limited.setWidth(std::min(frame.width(), kMaximumWidth));
    return limited.adjusted(4.0, dy, -4.0, -dy);
}

pf::Color RVColourCell::shownColour() const
{
    // Until the picker has reported a colour, the cell shows its own.
    if (mHighlighted && tracking().colour.isValid())
        return tracking().colour;
    return mColourRef;
}

void RVColourCell::drawInteriorWithFrame(const QRectF& frame, pf::View* view)
{
    pf::GraphicsContext* context = pf::GraphicsContext::current();
    // A cell without a valid colour draws nothing, not even the border.
    if (!context || !mColourRef.isValid())
        return;
    QPainter& painter = context->painter();
    const QRectF inner = colourRectForFrame(frame);
    const pf::Color shown = shownColour();
    if (shown.isValid()) {
        pf::Gradient::drawShinyGradientInRect(painter, inner, shown);
        if (mMenuEnabled) {
            const pf::Ref<pf::Image> triangle =
                shown.luminosity() <= 0.5 ? menuTriangleImageLight() : menuTriangleImageDark();
            const QSizeF size = triangle->size();
            // The triangle sits 3 points in from the right edge and 4 points up from the bottom of
            // the swatch.
            const double y = inner.bottom() - size.height() - 4.0;
            triangle->draw(QRectF(QPointF(inner.right() - size.width() - 3.0, y), size), {},
                           pf::CompositingOperation::SourceOver, 0.85);
        }
    }
    painter.save();
    painter.setPen(QPen((mMenuEnabled ? pf::Color::grey() : pf::Color::lightGrey()).qColor(), 1.0));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(inner);
    painter.restore();
}

bool RVColourCell::trackMouse(const pf::Event& event, const QRectF& cellFrame, pf::View* controlView, bool)
{
    // The method returns false without tracking while any cell is already tracking, on a double
    // click, or when the menu is disabled.
    if (tracking().inProgress || event.clickCount >= 2 || !mMenuEnabled)
        return false;
    tracking().inProgress = true;
    mControlView = controlView;
    mFrame = cellFrame;
    bool shown = false;
    bool allowed = true;
    // An outline view is also a table view, so its delegate is tried first. If that delegate is
    // not an RVColourCellDelegate, the table's delegate is tried instead.
    if (auto* table = dynamic_cast<pf::TableView*>(controlView)) {
        RVColourCellDelegate* delegate = nullptr;
        if (auto* outline = dynamic_cast<pf::OutlineView*>(table))
            delegate = dynamic_cast<RVColourCellDelegate*>(outline->delegate());
        if (!delegate)
            delegate = dynamic_cast<RVColourCellDelegate*>(table->delegate());
        if (delegate)
            allowed = delegate->colourCellShouldBeginTrackingInRow(*this, table->rowAtPoint(cellFrame.topLeft()));
    }
    if (allowed) {
        try {
            runTracking(event);
            shown = true;
        } catch (...) {
            tracking() = {};
            throw;
        }
    }
    // Clearing the state also drops the colour, so the next tracking starts with no reported
    // colour and shownColour falls back to the cell's own value.
    tracking() = {};
    return shown;
}

void RVColourCell::runTracking(const pf::Event& event)
{
    // The control view is guarded by a QPointer because it may go away while the menu is open.
    QPointer<pf::View> view = mControlView;
    setState(pf::ControlState::On);
    drawImmediately();
    // The anchor lies 6 points in from the left of the cell and 5 points up from its bottom, and
    // is converted with a null destination view.
    const QPointF corner(mFrame.x() + 6.0, mFrame.bottom() - 5.0);
    const QPointF anchor = view ? view->convertPointToView(corner, nullptr) : corner;
    auto* picker = new RVColourPickerView(QRectF(0, 0, kPickerSize, kPickerSize));
    picker->setMode(RVColourPickerView::SwatchMode);
    picker->setTarget(this);
    picker->setAction(QStringLiteral("colourChangeFromPicker:"));
    picker->setColorForUndefinedSelection(mColourRef);
    picker->setShowsInfo(false);
    RVWindowMenu* menu = RVWindowMenu::windowMenuWithContentView(picker);
    // The code after this call treats its return as the end of the menu: the state goes back to
    // Off, and the last colour the picker reported is committed. If the picker never reported a
    // colour, the cell keeps its old value.
    RVWindowMenu::popUpWindowMenu(menu, anchor, event, view);
    setState(pf::ControlState::Off);
    if (tracking().colour.isValid())
        setColorValue(tracking().colour);
    drawImmediately();
}
