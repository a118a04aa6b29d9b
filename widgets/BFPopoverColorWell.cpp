/*
 * A colour well that edits through the shared colour picker popover. It uses the colour panel
 * instead when mUseColorPanelIfAvailable is set and the panel is already showing. mIsActive,
 * mHasPopover, mDeactivating and mPopoverClosing let deactivate and the popover's close callback
 * call into each other without repeating work. A click toggles the well, and a double-click moves
 * editing from a visible panel into the popover. Two styles are drawn here: a pop-up-menu shape
 * with an arrow column, and a round one. Other styles are drawn by the base class.
 */
#include "widgets/BFPopoverColorWell.h"

#include "widgets/BFColorPickerPopover.h"
#include "widgets/ChequeredPattern.h"
#include "widgets/Color+VNQLApplicationColors.h"
#include "widgets/Gradient+VNQLApplicationColors.h"

#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Image.h"
#include "platform/ui/ColorPanel.h"

#include <QPainter>
#include <QPainterPath>

PF_DEFINE_CLASS(BFPopoverColorWell, pf::ColorWell)
{
}

namespace {

pf::Ref<pf::Image> upDownArrows()
{
    // Built once and then shared. A named image is used when one exists; otherwise two black 7 by
    // 11 triangles are drawn.
    static const pf::Ref<pf::Image> image = [] {
        if (pf::Ref<pf::Image> named = pf::Image::imageNamed(QStringLiteral("VN_Updown_Menu_Arrows")))
            return named;
        return pf::Image::withDrawing(QSizeF(7, 11), [](QPainter& painter, const QSizeF&) {
            painter.setRenderHint(QPainter::Antialiasing);
            QPainterPath up;
            up.moveTo(0.5, 4.5);
            up.lineTo(3.5, 0.5);
            up.lineTo(6.5, 4.5);
            up.closeSubpath();
            QPainterPath down;
            down.moveTo(0.5, 6.5);
            down.lineTo(3.5, 10.5);
            down.lineTo(6.5, 6.5);
            down.closeSubpath();
            painter.fillPath(up, Qt::black);
            painter.fillPath(down, Qt::black);
        });
    }();
    return image;
}

} // namespace

BFPopoverColorWell::BFPopoverColorWell(QWidget* parent) : pf::ColorWell(parent)
{
}

BFPopoverColorWell::BFPopoverColorWell(const QRectF& frame, QWidget* parent) : pf::ColorWell(parent)
{
    setFrame(frame);
}

BFPopoverColorWell::~BFPopoverColorWell()
{
    // Deactivating first closes an open popover. The well then stops being the popover's delegate,
    // so the shared popover keeps no pointer to it.
    if (mIsActive)
        deactivate();
    BFColorPickerPopover* shared = BFColorPickerPopover::sharedPopover();
    if (shared->delegate() == this)
        shared->setDelegate(nullptr);
}

BFColorPickerPopover* BFPopoverColorWell::popover() const
{
    // Null unless this well is the one that opened the popover.
    return mHasPopover ? BFColorPickerPopover::sharedPopover() : nullptr;
}

void BFPopoverColorWell::activate(bool exclusive)
{
    if (mIsActive)
        return;
    pf::ColorPanel* panel = pf::ColorPanel::shared();
    // The panel's target is cleared before either path activates.
    panel->setTarget(nullptr);
    // With a visible panel that this well may use, it activates like a plain well and no popover
    // appears.
    if (mUseColorPanelIfAvailable && panel->isVisible()) {
        pf::ColorWell::activate(exclusive);
        mIsActive = true;
        return;
    }
    activateWithPopover();
}

void BFPopoverColorWell::activateWithPopover()
{
    if (mIsActive)
        return;
    BFColorPickerPopover* shared = BFColorPickerPopover::sharedPopover();
    // Colour, well and delegate are all set before the popover is shown relative to this well's
    // bounds.
    mHasPopover = true;
    shared->setColor(color());
    shared->setColorWell(this);
    shared->setDelegate(this);
    shared->showRelativeToRect(bounds(), this, mPreferredEdgeForPopover);
    // The well takes the panel without the panel coming on screen.
    pf::ColorPanel::disablePanel();
    // Popover activation is always exclusive.
    pf::ColorWell::activate(true);
    pf::ColorPanel::enablePanel();
    mIsActive = true;
}

void BFPopoverColorWell::deactivate()
{
    // Closing the popover reports back here; the first call does the work.
    if (!mIsActive || mDeactivating)
        return;
    mDeactivating = true;
    // Cleared up front, so nested calls made while tearing down return at the guard.
    mIsActive = false;
    pf::ColorWell::deactivate();
    if (mHasPopover) {
        BFColorPickerPopover* shared = BFColorPickerPopover::sharedPopover();
        // Another well may already have taken the popover. If so, it is left alone.
        if (shared->colorWell() == this) {
            shared->setColorWell(nullptr);
            // A popover already closing is not asked again.
            if (!mPopoverClosing)
                shared->performClose();
        }
        mHasPopover = false;
    }
    mDeactivating = false;
}

void BFPopoverColorWell::clickCompleted()
{
    // Clicking an active well closes it.
    if (mIsActive) {
        deactivate();
        return;
    }
    BFColorPickerPopover* shared = BFColorPickerPopover::sharedPopover();
    // A popover open for another well closes without animation, and its animation setting is then
    // restored.
    if (shared->isShown()) {
        const bool animated = shared->animates();
        shared->setAnimates(false);
        shared->close();
        shared->setAnimates(animated);
    }
    shared->removeTargetAndAction();
    // A shift-click activates without deactivating other wells.
    activate(!mShiftClick);
}

void BFPopoverColorWell::mouseDown(const pf::Event& event)
{
    // Stored for clickCompleted, which runs after the base class handles the click.
    mShiftClick = event.modifierFlags & pf::ShiftKeyMask;
    // A double-click while the panel is on screen switches this well to the popover.
    if (event.clickCount == 2 && pf::ColorPanel::sharedExists() && pf::ColorPanel::shared()->isVisible()) {
        // Editing moves from the panel into the popover.
        deactivate();
        activateWithPopover();
        return;
    }
    pf::ColorWell::mouseDown(event);
}

void BFPopoverColorWell::popoverWillClose(pf::Popover&, const QString& reason)
{
    // Only a standard close sends the colour and deactivates. Other close reasons are ignored
    // here.
    if (reason != pf::NSPopoverCloseReasonStandard)
        return;
    // sendAction can destroy this well, so the guarded pointer is checked before any member is
    // touched.
    QPointer<BFPopoverColorWell> self(this);
    // A continuous well has already sent every change, so only a non-continuous one sends on
    // close.
    if (!isContinuous())
        sendAction();
    if (!self)
        return;
    // Tells deactivate that the popover is already closing, so performClose is not called again.
    mPopoverClosing = true;
    deactivate();
    mPopoverClosing = false;
}

// --- Drawing

void BFPopoverColorWell::drawRect(const QRectF& dirtyRect)
{
    switch (mColorWellStyle) {
    case PopUpMenuStyle: drawPopUpMenuStyleColorWell(dirtyRect); break;
    case RoundStyle: drawRoundStyleColorWell(dirtyRect); break;
    default: pf::ColorWell::drawRect(dirtyRect); break;
    }
}

void BFPopoverColorWell::drawPopUpMenuStyleColorWell(const QRectF& dirtyRect)
{
    pf::GraphicsContext* context = pf::GraphicsContext::current();
    if (!context)
        return;
    QPainter& painter = context->painter();
    const QRectF b = bounds();
    const bool enabled = isEnabled();
    // A rounded box inset 3 points with a 4-point corner radius. All fills are clipped to it.
    const QRectF r0 = centerScanRect(b.adjusted(3.0, 3.0, -3.0, -3.0));
    QPainterPath rounded;
    rounded.addRoundedRect(r0, 4.0, 4.0);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setClipPath(rounded, Qt::IntersectClip);
    if (mIsActive)
        painter.fillRect(dirtyRect, pf::Color::lightGrey().qColor());
    else
        VNQLSelectedControlGradient()->drawInRect(painter, r0, 90.0);
    // The swatch leaves the rightmost 13 points of the box for the arrow column.
    const QRectF r1 = centerScanRect(r0.adjusted(0, 0, -13.0, 0));
    // A translucent colour is painted over a chequered pattern so its transparency shows.
    if (color().alphaComponent() < 1.0)
        painter.fillRect(r1, chequeredPatternColour().brush());
    painter.fillRect(r1, color().brush());
    const QColor frame = enabled ? VNQLControlFrameColour().qColor() : pf::Color::lightGrey().qColor();
    // The separator stands 14 points from the right edge. The half point puts the line on a pixel
    // centre.
    const double separator = b.right() - 14.0 + 0.5;
    painter.setPen(QPen(frame, 0.8));
    painter.drawLine(QPointF(separator, b.top()), QPointF(separator, b.bottom()));
    // Clipping is turned off so the frame stroke is drawn at full width.
    painter.setClipping(false);
    painter.setPen(QPen(frame, 1.0));
    painter.drawPath(rounded);
    painter.setPen(QPen(enabled ? pf::Color::lightGrey().qColor() : pf::Color::withWhite(0.85).qColor(), 1.0));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(r1);
    painter.restore();
    if (enabled) {
        const pf::Ref<pf::Image> arrows = upDownArrows();
        // A 14-point-wide column inset 4 points top and bottom. The arrows are scaled
        // proportionally into it and drawn at 0.7 opacity.
        const QRectF box =
            centerScanRect(QRectF(b.right() - 14.0, b.top() + 4.0, 14.0, std::max(0.0, b.height() - 8.0)));
        const QRectF fitted = pf::Cell::scaledImageRect(arrows->size(), box, pf::ImageScaling::ProportionallyUpOrDown);
        arrows->draw(fitted, {}, pf::CompositingOperation::SourceOver, 0.7);
    }
}

void BFPopoverColorWell::drawRoundStyleColorWell(const QRectF& dirtyRect)
{
    pf::GraphicsContext* context = pf::GraphicsContext::current();
    if (!context)
        return;
    QPainter& painter = context->painter();
    const bool enabled = isEnabled();
    // The outer ring is inset 1 point, and the colour disc sits a further 3 points inside it.
    const QRectF r0 = centerScanRect(bounds().adjusted(1.0, 1.0, -1.0, -1.0));
    QPainterPath outer;
    outer.addEllipse(r0);
    const QColor frame = enabled ? VNQLControlFrameColour().qColor() : pf::Color::lightGrey().qColor();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setClipPath(outer, Qt::IntersectClip);
    if (mIsActive)
        painter.fillRect(dirtyRect, pf::Color::lightGrey().qColor());
    else
        VNQLSelectedControlGradient()->drawInRect(painter, r0, 90.0);
    QPainterPath inner;
    inner.addEllipse(r0.adjusted(3.0, 3.0, -3.0, -3.0));
    if (color().alphaComponent() < 1.0)
        painter.fillPath(inner, chequeredPatternColour().brush());
    painter.fillPath(inner, color().brush());
    painter.strokePath(inner, QPen(frame, 0.33));
    painter.restore();
    // The outer ring is stroked after restoring, so the clip does not cut it in half.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.strokePath(outer, QPen(frame, 0.33));
    painter.restore();
}
