/*
 * Draws a button cell as a rounded, gradient-filled bezel whose colour follows the cell's state
 * and highlight, and can pop up a menu when the mouse is held down on it. When delayed menus are
 * on and the cell has a menu, a press arms a one-shot timer in startTrackingAt, and a release
 * cancels it in stopTracking. If the timer fires while the cell is still highlighted, it pops the
 * menu, posts a mouse-up of its own to end tracking, and turns the cell on. Without a menu of its
 * own, menu builds a one-item Copy menu from the represented object, whose action copyAction gives
 * that object the general pasteboard.
 */
#include "widgets/RVStyleButtonCell.h"

#include "widgets/Color+RVStyleButton.h"
#include "widgets/RVStyleButtonCellDelegate.h"

#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Timer.h"
#include "platform/graphics/BezierPath.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/Shadow.h"
#include "platform/ui/Application.h"
#include "platform/ui/Bundle.h"
#include "platform/ui/EventQueue.h"
#include "platform/ui/Matrix.h"
#include "platform/ui/Menu.h"
#include "platform/ui/MenuItem.h"
#include "platform/ui/Pasteboard.h"

#include <QPainter>

#include <cmath>

PF_DEFINE_CLASS(RVStyleButtonCell, pf::ButtonCell)
{
    b.property("cornerRadius", &RVStyleButtonCell::cornerRadius, &RVStyleButtonCell::setCornerRadius);
    b.property("showsMenuAfterDelay", &RVStyleButtonCell::showsMenuAfterDelay,
               &RVStyleButtonCell::setShowsMenuAfterDelay);
    // Registered by name so the Copy item built in menu(), whose action is this string and whose
    // target is the cell, can reach copyAction.
    b.method("copyAction:", &RVStyleButtonCell::copyAction);
}

RVStyleButtonCell::RVStyleButtonCell()
{
    setDefaults(pf::Color::rgbGrey(1.0));
}

RVStyleButtonCell::RVStyleButtonCell(const QString& title) : pf::ButtonCell(title)
{
    setDefaults(pf::Color::rgbGrey(1.0));
}

RVStyleButtonCell::~RVStyleButtonCell()
{
    cancelMenuTimer();
}

// Shared by both constructors and awakeFromNib, which differ only in the background grey they
// pass; the radius set here is the one drawBezelWithFrame rounds with.
void RVStyleButtonCell::setDefaults(const pf::Color& background)
{
    setHighlightsBy(pf::ChangeBackgroundCellMask);
    setBordered(true);
    setBackgroundColor(background);
    mOnStateColour = stickyButtonColour();
    mMixedStateColour = pf::Color::blue();
    mCornerRadius = 6.0;
}

void RVStyleButtonCell::awakeFromNib()
{
    setDefaults(pf::Color::rgbGrey(0.93));
}

pf::Ref<pf::Cell> RVStyleButtonCell::copyCell() const
{
    auto copy = std::make_shared<RVStyleButtonCell>(*this);
    copy->setControlView(nullptr);
    // A copy starts without a pending press of its own.
    copy->mMenuTimer.reset();
    return copy;
}

const pf::Gradient& RVStyleButtonCell::backgroundFillGradient()
{
    static const pf::Gradient gradient(pf::Color::rgbGrey(0.9), pf::Color::rgbGrey(0.98));
    return gradient;
}

// Picks the mixed, on or background colour by state, then darkens it by 0.1 when pressed or in any
// state but off. An off cell under the mouse gets its background shadowed by 0.1, while an idle
// off cell keeps it unchanged.
pf::Color RVStyleButtonCell::colourForCurrentState() const
{
    pf::Color colour;
    switch (state()) {
    case pf::ControlState::Mixed: colour = mMixedStateColour; break;
    case pf::ControlState::On: colour = mOnStateColour; break;
    default: colour = backgroundColor(); break;
    }
    // A state with no colour set draws nothing rather than a default.
    if (!colour.isValid())
        return pf::Color::clear();
    if (isHighlighted() || state() != pf::ControlState::Off)
        colour = colour.shadowWithLevel(0.1);
    return colour;
}

pf::Gradient RVStyleButtonCell::gradientForCurrentState() const
{
    const pf::Color start = colourForCurrentState();
    const bool active = isHighlighted() || state() != pf::ControlState::Off;
    // The end colour is a further 0.1 darker while pressed or not off and only 0.05 darker when
    // idle, so active cells get a darker start and a steeper fill.
    return pf::Gradient(start, start.shadowWithLevel(active ? 0.1 : 0.05));
}

void RVStyleButtonCell::drawBezelWithFrame(const QRectF& frame, pf::View*)
{
    // The delegate is told before the context check, so it hears of each drawing even when nothing
    // gets painted.
    if (mDrawingDelegate)
        mDrawingDelegate->styleButtonCellWillDrawBackgroundInFrame(*this, frame);
    pf::GraphicsContext* context = pf::GraphicsContext::current();
    if (!context)
        return;
    QPainter& painter = context->painter();
    const QPainterPath path =
        pf::BezierPath::pathWithRoundedRect(frame, mCornerRadius, mCornerRadius)->toQPainterPath();
    // Saved so the rounded clip and compositing mode end with this bezel and do not limit later
    // drawing.
    painter.save();
    painter.setClipPath(path, Qt::IntersectClip);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    if (isEnabled())
        gradientForCurrentState().drawInPath(painter, path, 90.0);
    if (isBordered() && isEnabled()) {
        // A thicker stroke marks a cell that is on or mixed.
        const double width = state() == pf::ControlState::Off ? 0.5 : 0.75;
        painter.strokePath(path, QPen(pf::Color::darkGrey().qColor(), width));
    }
    painter.restore();
}

void RVStyleButtonCell::drawImage(const pf::Image& image, const QRectF& frame, pf::View* view)
{
    // A frame with a NaN side draws nothing rather than feeding it into the inset and triangle
    // positions.
    if (std::isnan(frame.width()) || std::isnan(frame.height()))
        return;
    pf::GraphicsContext* context = pf::GraphicsContext::current();
    if (!context)
        return;
    // Inset by 1.5 points on each side, so a 20-point frame leaves a 17-point image area.
    const QRectF inset = frame.adjusted(1.5, 1.5, -1.5, -1.5);
    context->saveGraphicsState();
    context->setImageInterpolation(pf::ImageInterpolation::High);
    context->setCompositingOperation(pf::CompositingOperation::SourceOver);
    pf::ButtonCell::drawImage(image, inset, view);
    if (!isEnabled())
        context->painter().fillRect(inset, QColor::fromRgbF(1, 1, 1, 0.25));
    // The triangle also appears for a cell with no menu of its own whose represented object has a
    // name, since menu() builds one then. Its origin is snapped to whole points: with the frame's
    // right edge at 100 and a 7-point-wide triangle, x = floor(93) + 4 = 97.
    if (menu() && mShowMenuAfterDelay) {
        if (auto triangle = pf::Image::imageNamed(QStringLiteral("menu_triangle"))) {
            const QSizeF size = triangle->size();
            const QPointF at(std::floor(frame.right() - size.width()) + 4.0,
                             std::floor(frame.bottom() - size.height()) + 1.0);
            context->setImageInterpolation(pf::ImageInterpolation::Low);
            triangle->draw(QRectF(at, size));
        }
    }
    context->restoreGraphicsState();
}

void RVStyleButtonCell::drawImage(const pf::Image& image, const QRectF& rect, bool flipped,
                                  pf::ImageInterpolation quality, double fraction)
{
    pf::GraphicsContext* context = pf::GraphicsContext::current();
    if (!context)
        return;
    context->saveGraphicsState();
    context->setImageInterpolation(quality);
    if (flipped) {
        // About the rectangle's own middle, so the image stays where it was asked to be.
        QTransform flip;
        flip.translate(0, rect.y() * 2 + rect.height());
        flip.scale(1, -1);
        context->painter().setTransform(flip, true);
    }
    // Template images get a white shadow offset by (1.5, -1.5) with no blur.
    if (image.isTemplate()) {
        pf::Shadow shadow;
        shadow.setShadowColor(pf::Color::white());
        shadow.setShadowOffset(QSizeF(1.5, -1.5));
        shadow.setShadowBlurRadius(0);
        context->setShadow(shadow);
    }
    image.draw(rect, {}, pf::CompositingOperation::SourceOver, fraction);
    context->restoreGraphicsState();
}

QRectF RVStyleButtonCell::imageRectForBounds(const QRectF& bounds) const
{
    return bounds.adjusted(1.0, 1.0, -1.0, -1.0);
}

bool RVStyleButtonCell::startTrackingAt(QPointF point, pf::View* view)
{
    // Arms the timer only when the cell would show a menu, delayed menus are on, no press is
    // already pending, and there is a view to pop up in; otherwise this is ordinary tracking.
    if (menu() && mShowMenuAfterDelay && !mMenuTimer && view) {
        // The timer holds only a weak reference, so a cell freed before it fires is not called
        // back.
        pf::Weak<pf::Object> weakSelf = weak_from_this();
        // Fires once after kMenuDelay, in the event-tracking mode as well as the default one, so
        // it can fire while the button is held down.
        mMenuTimer =
            pf::Timer::scheduledTimer(kMenuDelay, false,
                                      [weakSelf](pf::Timer&) {
                                          if (auto self = std::dynamic_pointer_cast<RVStyleButtonCell>(weakSelf.lock()))
                                              self->menuDelayCallback();
                                      },
                                      {pf::kEventTrackingRunLoopMode, pf::kDefaultRunLoopMode});
        // Kept with the view for the mouse-up that menuDelayCallback posts after popping the menu.
        mMouseDownPoint = view->convertPointToView(point, nullptr);
        mTrackingView = view;
    }
    return pf::ButtonCell::startTrackingAt(point, view);
}

void RVStyleButtonCell::stopTracking(QPointF last, QPointF current, pf::View* view, bool mouseIsUp)
{
    // A release before the delay is a plain click: the menu must not pop up afterwards.
    cancelMenuTimer();
    pf::ButtonCell::stopTracking(last, current, view, mouseIsUp);
}

void RVStyleButtonCell::cancelMenuTimer()
{
    // With no timer pending only the reset happens, which is the usual case for the destructor and
    // for stopTracking.
    if (mMenuTimer)
        mMenuTimer->invalidate();
    mMenuTimer.reset();
}

void RVStyleButtonCell::menuDelayCallback()
{
    // Cleared first so the next press can arm a new timer.
    mMenuTimer.reset();
    pf::View* view = mTrackingView;
    pf::Ref<pf::Menu> shown = menu();
    // A press that has left the cell, so that it is no longer highlighted, gets no menu.
    if (!isHighlighted() || !view || !shown)
        return;
    const pf::Event* current = pf::Application::shared()->currentEvent();
    pf::Menu::popUpContextMenu(*shown, current, view);
    // The menu swallowed the real release: end the button's tracking with one of our own.
    pf::Event up = pf::Event::mouseEvent(pf::LeftMouseUp, mMouseDownPoint, 0, pf::Event::now(), 0, 0, 1, 0.0);
    up.window = view->window();
    pf::EventQueue::shared().postEvent(up, true);
    // Inside a matrix, the cell that showed the menu becomes the selected one; the matrix is
    // scanned because the cell knows its view but not its own row and column.
    if (auto* matrix = qobject_cast<pf::Matrix*>(view)) {
        for (int row = 0; row < matrix->numberOfRows(); ++row) {
            for (int column = 0; column < matrix->numberOfColumns(); ++column) {
                if (matrix->cellAtRow(row, column) == this)
                    matrix->selectCellAtRow(row, column);
            }
        }
    }
    setState(pf::ControlState::On);
}

pf::Ref<pf::Menu> RVStyleButtonCell::menu() const
{
    // The cell's own menu wins; the Copy menu is built only when there is none.
    if (auto own = pf::ButtonCell::menu())
        return own;
    const auto object = pf::fromVariant<pf::Ref<pf::Object>>(representedObject());
    if (!object || !object->respondsTo(QStringLiteral("name")))
        return nullptr;
    const QString name = object->valueForKey(QStringLiteral("name")).toString();
    // An empty localization falls back to the untranslated format, and %@ then takes the name, so
    // "Blue" gives Copy 'Blue'. Each call builds a fresh menu.
    const QString format = pf::Bundle::main().localizedString(QStringLiteral("Copy '%@'"), QString());
    auto copyMenu = std::make_shared<pf::Menu>();
    QString title = format.isEmpty() ? QStringLiteral("Copy '%@'") : format;
    title.replace(QStringLiteral("%@"), name);
    auto item = copyMenu->addItem(title, QStringLiteral("copyAction:"));
    item->setTarget(const_cast<RVStyleButtonCell*>(this));
    return copyMenu;
}

void RVStyleButtonCell::copyAction(const QVariant&)
{
    const auto object = pf::fromVariant<pf::Ref<pf::Object>>(representedObject());
    // Objects without copyToPasteboard: are passed over, so the item does nothing for them.
    if (object && object->respondsTo(QStringLiteral("copyToPasteboard:")))
        object->perform(QStringLiteral("copyToPasteboard:"), {pf::toVariant(pf::Pasteboard::general())});
}
