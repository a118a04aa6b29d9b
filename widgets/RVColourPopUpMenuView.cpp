/*
 * Gives a colour control two ways to change its colour. A mouse press held for menuDelay pops up
 * an RVColourPickerView in a window menu. A release inside the bounds toggles selection, and while
 * selected a hidden RVColorWell is the colour panel's active well. Both paths end in takeColour,
 * which stores the colour (opaque when transparency is disallowed), passes it to the proxy well
 * and sends the control's action. The delayed menu is a run-loop task whose id is kept in
 * mPendingMenu so that mouseUp can cancel it. The proxy well's deactivation notification clears
 * the selection.
 */
#include "widgets/RVColourPopUpMenuView.h"

#include "widgets/ChequeredPattern.h"
#include "widgets/RVColorWell.h"
#include "widgets/RVColourPickerView.h"
#include "widgets/RVWindowMenu.h"

#include "platform/foundation/ClassBuilder.h"
#include "platform/foundation/Notification.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/SystemColor.h"
#include "platform/ui/Application.h"
#include "platform/ui/ColorPanel.h"

#include <QPainter>
#include <QPainterPath>

// Registers the three handlers under the selector strings that the picker's action, the proxy
// well's action and the notification observer use; renaming one side without the other breaks the
// link.
PF_DEFINE_CLASS(RVColourPopUpMenuView, pf::Control)
{
    b.method("colourChangeFromPicker:", &RVColourPopUpMenuView::colourChangeFromPicker);
    b.method("proxyWellColorChange:", &RVColourPopUpMenuView::proxyWellColorChange);
    b.method("proxyWellDeactivated:", &RVColourPopUpMenuView::proxyWellDeactivated);
}

namespace {

// A turn-down arrow 24 points high: the application's image when it has one.
pf::Ref<pf::Image> arrowImage(const QString& name, const QColor& shade)
{
    // The named image is scaled to 24 points high, keeping its proportions: a 10 x 20 image
    // becomes 12 x 24. A zero height falls back to a 24-point width.
    if (const pf::Ref<pf::Image> named = pf::Image::imageNamed(name)) {
        const QSizeF size = named->size();
        pf::Ref<pf::Image> copy =
            named->resized(QSizeF(size.height() > 0 ? size.width() * 24.0 / size.height() : 24.0, 24.0));
        copy->setCacheMode(pf::ImageCacheMode::Never);
        return copy;
    }
    // Without an application image, a filled triangle pointing down, 8 points wide and 5 high, is
    // drawn in `shade` on a 24-point square.
    return pf::Image::withDrawing(QSizeF(24.0, 24.0), [shade](QPainter& painter, const QSizeF&) {
        QPainterPath path;
        path.moveTo(8, 9);
        path.lineTo(16, 9);
        path.lineTo(12, 14);
        path.closeSubpath();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(path, shade);
    });
}

} // namespace

RVColourPopUpMenuView::RVColourPopUpMenuView(const QRectF& frame, QWidget* parent) : pf::Control(parent)
{
    setFrame(frame);
    pf::Control::setEnabled(true);
    setColor(pf::Color::grey());
    // The proxy links the control to the colour panel; it is never shown.
    mProxyWell = new RVColorWell;
    mProxyWell->resize(frame.size().toSize());
    mProxyWell->setTarget(this);
    mProxyWell->setAction(QStringLiteral("proxyWellColorChange:"));
    mProxyWell->setColor(mColour);
    // Only deactivations posted by this control's own proxy well are observed; the destructor
    // removes the observer.
    pf::NotificationCenter::defaultCenter().addObserver(this, QStringLiteral("proxyWellDeactivated:"),
                                                        kRVColorWellDeactivated, mProxyWell);
}

RVColourPopUpMenuView::~RVColourPopUpMenuView()
{
    pf::NotificationCenter::defaultCenter().removeObserver(this);
    // Drops any menu still waiting on its delay.
    pf::RunLoop::main().cancel(mPendingMenu);
    // The colour panel must never serve a control that is gone.
    mProxyWell->deactivate();
    // An opaque-only control hid the panel's alpha when it was selected, so alpha is shown again
    // here, but only if the shared panel exists, so that destruction never creates one.
    if (mSelected && mNoTransparency && pf::ColorPanel::sharedExists())
        pf::ColorPanel::shared()->setShowsAlpha(true);
    // The proxy well belongs to this control and dies with it.
    delete mProxyWell;
}

pf::Ref<pf::Image> RVColourPopUpMenuView::popUpMenuTriangleImage()
{
    // Built once, on first use, and shared by every control.
    static const pf::Ref<pf::Image> image =
        arrowImage(QStringLiteral("VN_Colour_Well_Turn_Down_Arrow_Dark"), QColor(30, 30, 30));
    return image;
}

pf::Ref<pf::Image> RVColourPopUpMenuView::invertedPopUpMenuTriangleImage()
{
    static const pf::Ref<pf::Image> image =
        arrowImage(QStringLiteral("VN_Colour_Well_Turn_Down_Arrow_Light"), QColor(240, 240, 240));
    return image;
}

void RVColourPopUpMenuView::setColor(const pf::Color& colour)
{
    pf::Color stored = colour;
    // An invalid colour is stored as it is and never reaches the proxy well.
    if (mNoTransparency && stored.isValid())
        stored = stored.colorWithAlphaComponent(1.0);
    mColour = stored;
    setNeedsDisplay();
    if (stored.isValid() && mProxyWell)
        mProxyWell->setColor(stored);
}

void RVColourPopUpMenuView::setHighlighted(bool highlighted)
{
    if (highlighted == mHighlighted)
        return;
    mHighlighted = highlighted;
    setNeedsDisplay();
}

void RVColourPopUpMenuView::setSelected(bool selected)
{
    // Setting the current value again does nothing, so the well is activated or deactivated once
    // per real change.
    if (selected == mSelected)
        return;
    mSelected = selected;
    setNeedsDisplay();
    if (selected) {
        // Makes the proxy well the panel's active well; an opaque-only control also hides the
        // panel's alpha.
        mProxyWell->activate(true);
        if (mNoTransparency)
            pf::ColorPanel::shared()->setShowsAlpha(false);
    } else {
        mProxyWell->deactivate();
        if (mNoTransparency && pf::ColorPanel::sharedExists())
            pf::ColorPanel::shared()->setShowsAlpha(true);
    }
}

void RVColourPopUpMenuView::setEnabled(bool enabled)
{
    if (enabled == isEnabled())
        return;
    pf::Control::setEnabled(enabled);
    setNeedsDisplay();
    // Disabling deactivates the proxy well so the panel stops editing this control.
    if (!enabled)
        mProxyWell->deactivate();
}

void RVColourPopUpMenuView::takeColour(const pf::Color& colour)
{
    setColor(colour);
    // With no action set the colour is stored, but no action is sent.
    if (!action().isEmpty())
        pf::Application::shared()->sendAction(action(), target(), senderValue());
}

void RVColourPopUpMenuView::colourChangeFromPicker(const QVariant& sender)
{
    // The sender arrives as a QVariant holding the picker; any other sender is ignored.
    if (auto* picker = qobject_cast<RVColourPickerView*>(sender.value<QObject*>()))
        takeColour(picker->color());
}

void RVColourPopUpMenuView::proxyWellColorChange(const QVariant&)
{
    // Changes from the colour panel are ignored while the control is disabled.
    if (isEnabled())
        takeColour(mProxyWell->color());
}

void RVColourPopUpMenuView::proxyWellDeactivated(const QVariant& notification)
{
    const auto note = notification.value<pf::Notification>();
    // Only a deactivation of this control's own well deselects it.
    if (note.object == mProxyWell)
        setSelected(false);
}

// --- Mouse

void RVColourPopUpMenuView::mouseDown(const pf::Event& event)
{
    if (!isEnabled())
        return;
    // The menu opens only once menuDelay (0.25 s) has passed; a mouseUp before then cancels it.
    if (menuDelay() > 0) {
        QPointer<RVColourPopUpMenuView> self(this);
        // Cancelling any earlier task keeps at most one menu queued.
        pf::RunLoop::main().cancel(mPendingMenu);
        mPendingMenu = pf::RunLoop::main().perform(
            [self, event] {
                if (self) {
                    // The id is cleared before tracking, so a later cancel is not handed a
                    // finished task.
                    self->mPendingMenu = 0;
                    self->trackMenuWithEvent(event);
                }
            },
            menuDelay());
    } else {
        trackMenuWithEvent(event);
    }
}

void RVColourPopUpMenuView::mouseUp(const pf::Event& event)
{
    pf::RunLoop::main().cancel(mPendingMenu);
    mPendingMenu = 0;
    // The release point is converted from window to view coordinates; a release outside the bounds
    // leaves the selection as it is.
    if (isEnabled() && bounds().contains(convertPointFromView(event.locationInWindow, nullptr)))
        setSelected(!mSelected);
}

void RVColourPopUpMenuView::trackMenuWithEvent(const pf::Event& event)
{
    // After popUpWindowMenu returns, this view may be gone, so the pointer is checked before the
    // flags are reset.
    QPointer<RVColourPopUpMenuView> self(this);
    setHighlighted(true);
    mMenuIsPoppedUp = true;
    const QRectF b = bounds();
    // The menu hangs from the control's bottom-left corner, given in window coordinates; because
    // the view is flipped, bottom is the larger y.
    const QPointF anchor = convertPointToView(QPointF(b.x(), b.bottom()), nullptr);
    auto* picker = new RVColourPickerView(QRectF(0, 0, 225, 225));
    // Option held at the press opens the wheel; otherwise the swatch grid opens.
    picker->setMode((event.modifierFlags & pf::AlternateKeyMask) ? RVColourPickerView::SpectrumMode
                                                                 : RVColourPickerView::SwatchMode);
    picker->setTarget(this);
    picker->setAction(QStringLiteral("colourChangeFromPicker:"));
    picker->setColorForUndefinedSelection(mColour);
    picker->setShowsInfo(false);
    // The wheel starts at the current colour's brightness; no colour, or a pattern, starts at
    // half.
    picker->setBrightness(mColour.isValid() && !mColour.isPattern() ? mColour.brightnessComponent() : 0.5);
    RVWindowMenu* menu = RVWindowMenu::windowMenuWithContentView(picker);
    RVWindowMenu::popUpWindowMenu(menu, anchor, event, this);
    if (!self)
        return;
    setHighlighted(false);
    mMenuIsPoppedUp = false;
}

// --- Drawing

void RVColourPopUpMenuView::drawRect(const QRectF&)
{
    pf::GraphicsContext* context = pf::GraphicsContext::current();
    if (!context)
        return;
    QPainter& painter = context->painter();
    const QRectF b = bounds();
    const bool enabled = isEnabled();
    // The first state that holds sets the background: disabled, then highlighted (menu up), then
    // selected (panel editing), then white.
    pf::Color background = pf::Color::white();
    if (!enabled)
        background = pf::SystemColor::windowBackground();
    else if (mHighlighted)
        background = pf::Color::grey();
    else if (mSelected)
        background = pf::SystemColor::currentControlTint();
    painter.fillRect(b, background.brush());
    const QRectF inner = b.adjusted(4.0, 4.0, -4.0, -4.0);
    if (mColour.isValid()) {
        // A translucent colour is laid over a chequered pattern so its transparency shows.
        if (mColour.alphaComponent() < 1.0)
            painter.fillRect(inner, chequeredPatternColour().brush());
        painter.fillRect(inner, mColour.brush());
    }
    const QColor frame = (enabled ? pf::Color::darkGrey() : pf::Color::lightGrey()).qColor();
    painter.save();
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(frame, 0.5));
    painter.drawRect(b);
    painter.setPen(QPen(frame, 0.25));
    painter.drawRect(inner);
    painter.restore();
    if (enabled) {
        const pf::Ref<pf::Image> arrow =
            mColour.luminosity() > 0.5 ? popUpMenuTriangleImage() : invertedPopUpMenuTriangleImage();
        // Placed 23 points in from the right and 21 up from the bottom, at 90% opacity.
        arrow->draw(QRectF(QPointF(b.right() - 23.0, b.bottom() - 21.0), arrow->size()), {},
                    pf::CompositingOperation::SourceOver, 0.9);
    }
}
