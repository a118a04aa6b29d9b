/*
 * A shared popover hosts a color picker view controller and passes the picked color to a target
 * and action. showRelativeToRect installs a fresh BFColorPickerViewController, pushes the stored
 * color into its panel and then observes the panel's color key. Each change is copied into mColor
 * and sent to the target's action with the popover as the argument. A close through close(),
 * cancelOperation or a standard close notification drops the target and action and stops
 * observing. closeAndDeactivateColorWell also keeps the panel's color across the close and, unless
 * detaching, deactivates the served color well.
 */
#include "widgets/BFColorPickerPopover.h"

#include "widgets/BFColorPickerViewController.h"

#include "platform/foundation/ClassBuilder.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/ColorPanel.h"
#include "platform/ui/ColorWell.h"

PF_DEFINE_CLASS(BFColorPickerPopover, pf::Popover)
{
    // Makes cancelOperation: callable by its name on this class.
    b.method("cancelOperation:", &BFColorPickerPopover::cancelOperation);
}

BFColorPickerPopover::BFColorPickerPopover()
{
    setBehavior(Semitransient);
    // However it closes (a click outside, the platform), a standard close ends the
    // observation and forgets the target as close() does.
    mCloseObservation = pf::NotificationCenter::defaultCenter().addObserver(
        pf::NSPopoverDidCloseNotification, this, [this](const pf::Notification& note) {
            // Other reasons, such as the detach reason sent by closeAndDeactivateColorWell(false,
            // ...), leave the target and the observation in place.
            if (note.userInfo.value(pf::NSPopoverCloseReasonKey).toString() != pf::NSPopoverCloseReasonStandard)
                return;
            removeTargetAndAction();
            setObservingColor(false);
        });
}

BFColorPickerPopover::~BFColorPickerPopover()
{
    // The observer block captures this, so it is removed before the object is gone.
    pf::NotificationCenter::defaultCenter().removeObserver(mCloseObservation);
    setObservingColor(false);
}

BFColorPickerPopover* BFColorPickerPopover::sharedPopover()
{
    // Kept for the life of the process, past the application object: never destroyed.
    static const pf::Ref<BFColorPickerPopover>* popover =
        new pf::Ref<BFColorPickerPopover>(std::make_shared<BFColorPickerPopover>());
    return popover->get();
}

pf::ColorPanel* BFColorPickerPopover::colorPanel() const
{
    // While the picker controller is installed its panel is used; otherwise the panel last
    // observed, which may be null.
    if (auto controller = std::dynamic_pointer_cast<BFColorPickerViewController>(contentViewController()))
        return controller->colorPanel();
    return mColorPanel;
}

pf::Color BFColorPickerPopover::color() const
{
    if (pf::ColorPanel* panel = colorPanel())
        return panel->color();
    // Without a panel, this is the last color set or observed.
    return mColor;
}

void BFColorPickerPopover::setColor(const pf::Color& colour)
{
    mColor = colour;
    // Only a shown popover has a panel to update; otherwise the color waits in mColor for the next
    // show.
    if (isShown()) {
        if (pf::ColorPanel* panel = colorPanel())
            panel->setColor(colour);
    }
}

void BFColorPickerPopover::showRelativeToRect(const QRectF& rect, QWidget* view, int edge)
{
    // Reshowing closes without animation, which clears the target and action and deactivates the
    // well, and then restores the target and action so the caller's binding survives.
    if (isShown()) {
        pf::Reflective* keptTarget = target();
        const QString keptAction = action();
        const bool animated = animates();
        setAnimates(false);
        close();
        setAnimates(animated);
        setTarget(keptTarget);
        setAction(keptAction);
    }
    // A new controller is installed on each show, so colorPanel() afterwards returns its panel.
    setContentViewController(std::make_shared<BFColorPickerViewController>());
    pf::Popover::showRelativeToRect(rect, view, edge);
    if (pf::ColorPanel* panel = colorPanel())
        panel->setColor(mColor);
    // Observation starts only after the panel holds mColor, so that first set does not fire the
    // action.
    setObservingColor(true);
}

void BFColorPickerPopover::close()
{
    closeAndDeactivateColorWell(true, true, true);
}

void BFColorPickerPopover::cancelOperation(const QVariant&)
{
    close();
}

void BFColorPickerPopover::closeAndDeactivateColorWell(bool deactivateWell, bool removeTarget, bool removeObserver)
{
    if (removeTarget)
        removeTargetAndAction();
    if (removeObserver)
        setObservingColor(false);
    // The panel's color is read before closing and written back after, which keeps it across the
    // close.
    pf::ColorPanel* panel = colorPanel();
    const pf::Color colour = panel ? panel->color() : pf::Color();
    if (deactivateWell) {
        pf::Popover::close();
    } else {
        // The pickers go on elsewhere (torn off): the served well stays active.
        closeWithReason(pf::NSPopoverCloseReasonDetachToWindow);
    }
    if (panel && colour.isValid())
        panel->setColor(colour);
    if (deactivateWell)
        deactivateColorWell();
}

void BFColorPickerPopover::removeTargetAndAction()
{
    mTarget = pf::ActionTarget();
    mAction.clear();
}

void BFColorPickerPopover::deactivateColorWell()
{
    // mColorWell is cleared before deactivate is called, so anything reaching back into the
    // popover finds no well. The QPointer is null if the well has already been destroyed.
    QPointer<pf::ColorWell> well = mColorWell;
    mColorWell = nullptr;
    if (well)
        well->deactivate();
}

void BFColorPickerPopover::setObservingColor(bool observing)
{
    // A call with the current state does nothing, which keeps adding and removing the observer
    // paired.
    if (observing == mObservingColor)
        return;
    pf::ColorPanel* panel = colorPanel();
    if (observing) {
        // With no panel there is nothing to observe, and the flag stays false.
        if (!panel)
            return;
        panel->addObserver(this, QStringLiteral("color"), pf::ObservingNew, this);
        mColorPanel = panel;
    } else if (mColorPanel) {
        mColorPanel->removeObserver(this, QStringLiteral("color"), this);
    }
    mObservingColor = observing;
}

void BFColorPickerPopover::observeValueForKeyPath(const QString& keyPath, pf::Reflective* object, const QVariantMap&,
                                                  void* context)
{
    // Only changes registered by setObservingColor get through: this context, the color key, and
    // the panel being observed.
    if (context != this || keyPath != QLatin1String("color") || !mColorPanel || object != mColorPanel)
        return;
    mColor = mColorPanel->color();
    pf::Reflective* receiver = target();
    // The action goes only to a target that responds to it, with the popover wrapped as the single
    // argument.
    if (receiver && !mAction.isEmpty() && receiver->respondsTo(mAction))
        receiver->perform(mAction, {pf::toVariant(ref())});
}
