/*
 * A numeric text field whose value is mirrored by a popover holding a slider and, when asked for,
 * a stepper, both aimed at an RVAugmentationSliderController. The field either builds its own
 * popover (makePopover), which it owns and closes, or adopts one handed to awakeFromNib, which it
 * only joins as delegate; mOwnsPopover decides both the closing and which fallback limits
 * setLimitsFromFormatter uses. Values flow both ways: showing the popover, setObjectValue and live
 * typing push the field's value into the controller, while sliderOrStepperAction takes a control's
 * value into the field and sends the field's action. A weak slot shared by every augmented field
 * records which popover is current, and editing that ends with Tab, Backtab, Cancel or Escape
 * closes the popover unless it is being opened.
 */
#include "widgets/RVAugmentedTextField.h"

#include "widgets/RVAugmentationSliderController.h"
#include "widgets/RVAugmentedTextFieldCell.h"
#include "widgets/RVAugmentedTextFieldEditor.h"

#include "platform/foundation/ClassBuilder.h"
#include "platform/foundation/NumberFormatter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Responder.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Stepper.h"

#include <algorithm>
#include <cmath>

PF_DEFINE_CLASS(RVAugmentedTextField, pf::TextField)
{
    // Registered under these names so calls built from a name, such as a control's action or a
    // delayed perform, can reach these two methods.
    b.method("sliderOrStepperAction:", &RVAugmentedTextField::sliderOrStepperAction);
    b.method("showPopover", &RVAugmentedTextField::showPopover);
}

namespace {

pf::Weak<pf::Popover>& currentPopover()
{
    // One slot for the whole process, built on first use; being weak, it never keeps a popover
    // alive and reads as empty once that popover is freed.
    static pf::Weak<pf::Popover> popover;
    return popover;
}

} // namespace

// The RVAugmentedTextFieldCell makes editing go through the per-window augmented field editor (see
// fieldEditorForView). A plain owned popover without a stepper is made at once, so a field that is
// never configured further still has one.
RVAugmentedTextField::RVAugmentedTextField(const QRectF& frame, QWidget* parent)
    : pf::TextField(std::make_shared<RVAugmentedTextFieldCell>(), parent)
{
    setFrame(frame);
    setEditable(true);
    setBezeled(true);
    setDrawsBackground(true);
    makePopover(0);
}

RVAugmentedTextField::~RVAugmentedTextField()
{
    // Each step undoes only what is still this field's: the delegate link if it still points here,
    // the shared slot if it holds this popover, and the popover itself only when this field made
    // it; an adopted popover is left as it is.
    if (mSliderPopover) {
        if (mSliderPopover->delegate() == this)
            mSliderPopover->setDelegate(nullptr);
        if (currentAugmentedPopover() == mSliderPopover.get())
            setCurrentAugmentedPopover(nullptr);
        if (mOwnsPopover)
            mSliderPopover->close();
    }
}

void RVAugmentedTextField::setAugmentedTextFieldPopoversEnabled(bool enabled)
{
    pf::UserDefaults::standard().setBool(enabled, kPopoversEnabledKey);
}

bool RVAugmentedTextField::augmentedTextFieldPopoversEnabled()
{
    // Read afresh on every showPopoverAndFocus, so changing the default takes effect at the next
    // show; the scroll wheel changes the value whatever it says.
    return pf::UserDefaults::standard().boolForKey(kPopoversEnabledKey);
}

pf::Popover* RVAugmentedTextField::currentAugmentedPopover()
{
    // The strong reference from lock() lasts only for this expression, so the pointer returned is
    // fit for comparison, and is null once the popover has been freed.
    return currentPopover().lock().get();
}

void RVAugmentedTextField::setCurrentAugmentedPopover(pf::Popover* popover)
{
    // Stored weakly through the popover's own reference; null clears the slot.
    currentPopover() = popover ? popover->ref<pf::Popover>() : nullptr;
}

void RVAugmentedTextField::awakeFromNib(const pf::Ref<pf::Popover>& connectedPopover, unsigned options)
{
    // A given popover replaces the current one: an owned one is closed first, the new one is
    // adopted (not owned) and the field becomes its delegate.
    if (connectedPopover) {
        if (mSliderPopover && mOwnsPopover)
            mSliderPopover->close();
        mSliderPopover = connectedPopover;
        mOwnsPopover = false;
        mSliderPopover->setDelegate(this);
    } else if (options != 0 || !mSliderPopover) {
        // Without a given popover, a new one is built only when options are asked for or there is
        // none; the constructor's plain popover is otherwise kept.
        makePopover(options);
    }
    // The slider range as it stands becomes the fallback for setLimitsFromFormatter; with content
    // that is not an RVAugmentationSliderController the getters just return the old mMin and mMax.
    mMin = sliderMinimumValue();
    mMax = sliderMaximumValue();
    if (auto number = formatter())
        setLimitsFromFormatter(*number);
}

void RVAugmentedTextField::makePopover(unsigned options)
{
    // Only bit 2 (kStepperOption) is tested; other bits are ignored here.
    const bool withStepper = options & kStepperOption;
    auto* content = new pf::View(QRectF(0, 0, 130, 23));
    // With a stepper the slider loses 16 points: area is 114 wide, the slider sits inset by 3 at
    // (3, 3, 108, 17) and the 15-wide stepper starts at x 114 in the 130-wide content.
    const QRectF area(0, 0, withStepper ? 130 - 16 : 130, 23);
    auto controller = std::make_shared<RVAugmentationSliderController>();
    auto* slider = new pf::Slider;
    slider->setFrame(area.adjusted(3, 3, -3, -3));
    slider->setContinuous(true);
    // The 0…1 range is only a start; setLimitsFromFormatter later sets the real limits through the
    // controller.
    slider->setMinValue(0);
    slider->setMaxValue(1);
    // The controls hold a plain pointer to the controller; the shared reference is the one handed
    // to the popover as its content view controller below.
    slider->setTarget(controller.get());
    slider->setAction(QStringLiteral("sliderAction:"));
    content->addSubview(slider);
    controller->setSliderControl(slider);
    if (withStepper) {
        auto* stepper = new pf::Stepper;
        stepper->setFrame(QRectF(area.width(), 0, 15, 23));
        stepper->setContinuous(true);
        stepper->setMinValue(0);
        stepper->setMaxValue(1);
        stepper->setIncrement(1);
        stepper->setTarget(controller.get());
        stepper->setAction(QStringLiteral("sliderAction:"));
        content->addSubview(stepper);
        controller->setStepperControl(stepper);
    }
    controller->setView(content);
    controller->setTextField(this);
    // The previous owned popover is closed before it is replaced, so it is not left on screen with
    // nothing holding it.
    if (mSliderPopover && mOwnsPopover)
        mSliderPopover->close();
    mSliderPopover = std::make_shared<pf::Popover>();
    mSliderPopover->setContentViewController(controller);
    mSliderPopover->setBehavior(pf::Popover::Semitransient);
    mSliderPopover->setDelegate(this);
    mOwnsPopover = true;
}

void RVAugmentedTextField::setLimitsFromFormatter(const pf::NumberFormatter& formatter)
{
    // Lower limit: the formatter's minimum when it has one, else 0 for an owned popover or the
    // recorded mMin for an adopted one.
    double minimum = mOwnsPopover ? 0.0 : mMin;
    if (formatter.minimum())
        minimum = *formatter.minimum();
    // Upper limit: the formatter's maximum with 0 read as 100; without one, an owned popover gets
    // 1 for a percent formatter and 1000 for any other style, and an adopted one keeps mMax. A
    // plain decimal formatter with no limits thus gives 0…1000.
    double maximum = mMax;
    if (formatter.maximum()) {
        maximum = *formatter.maximum();
        if (maximum == 0)
            maximum = 100;
    } else if (mOwnsPopover) {
        maximum = formatter.style() == pf::NumberFormatter::Style::Percent ? 1.0 : 1000.0;
    }
    setSliderMinimumValue(minimum);
    setSliderMaximumValue(maximum);
}

RVAugmentationSliderController* RVAugmentedTextField::sliderController() const
{
    // The dynamic_cast gives null for content of any other class, which turns every slider call
    // below into a no-op and makes the getters fall back to mMin and mMax.
    return mSliderPopover ? dynamic_cast<RVAugmentationSliderController*>(mSliderPopover->contentViewController().get())
                          : nullptr;
}

void RVAugmentedTextField::setSliderMinimumValue(double value)
{
    if (auto* controller = sliderController())
        controller->setSliderMinimumValue(value);
}

void RVAugmentedTextField::setSliderMaximumValue(double value)
{
    if (auto* controller = sliderController())
        controller->setSliderMaximumValue(value);
}

double RVAugmentedTextField::sliderMinimumValue() const
{
    auto* controller = sliderController();
    return controller ? controller->sliderMinimumValue() : mMin;
}

double RVAugmentedTextField::sliderMaximumValue() const
{
    auto* controller = sliderController();
    return controller ? controller->sliderMaximumValue() : mMax;
}

void RVAugmentedTextField::showPopover()
{
    showPopoverAndFocus(true);
}

void RVAugmentedTextField::showPopoverAndFocus(bool focus)
{
    // Nothing is shown when popovers are disabled, the field cannot be changed, it has no popover,
    // or a show is already under way.
    if (!augmentedTextFieldPopoversEnabled() || !isEnabled() || !isEditable() || !mSliderPopover || mOpeningPopover)
        return;
    // Held true while focusing and showing: taking first responder may end another edit, and
    // textDidEndEditing and doCommandBySelector check this flag so they do not close the popover
    // being opened.
    mOpeningPopover = true;
    if (focus) {
        if (QWidget* window = windowWidget())
            pf::makeFirstResponder(window, this);
    }
    // Recorded before the show so popoverDidClose and other fields see this popover as the current
    // one.
    setCurrentAugmentedPopover(mSliderPopover.get());
    // The slider starts at the field's present value.
    if (auto* controller = sliderController())
        controller->setSliderValue(doubleValue());
    mSliderPopover->showRelativeToRect(bounds(), this, mPreferredEdge);
    mOpeningPopover = false;
}

void RVAugmentedTextField::sliderOrStepperAction(const QVariant& sender)
{
    // A sender that is not a control is ignored.
    pf::Control* control = pf::Control::fromSender(sender);
    if (!control)
        return;
    // Without a formatter, or with one that disallows floats, the value is rounded to the nearest
    // integer, halves away from zero: 2.5 becomes 3, -2.5 becomes -3.
    auto number = formatter();
    if (number && number->allowsFloats())
        setDoubleValue(control->doubleValue());
    else
        setIntegerValue(int(std::lround(control->doubleValue())));
    // The field's own target then hears the change as if the user had typed it.
    sendAction();
}

void RVAugmentedTextField::setObjectValue(const QVariant& value)
{
    pf::TextField::setObjectValue(value);
    // Every value set on the field, including the scroll wheel's, is mirrored into the slider.
    if (auto* controller = sliderController())
        controller->setSliderValue(doubleValue());
}

void RVAugmentedTextField::textDidChange(pf::FieldEditor& editor)
{
    // The base handler may cause the field to be deleted; the guard stops before touching its
    // members.
    QPointer<RVAugmentedTextField> self(this);
    pf::TextField::textDidChange(editor);
    if (!self)
        return;
    auto* controller = sliderController();
    if (!controller)
        return;
    // Typed text moves the slider live; with a formatter, text it cannot parse leaves the slider
    // where it was.
    const QString text = editor.text();
    if (auto number = formatter()) {
        QVariant parsed;
        QString error;
        if (number->getObjectValue(text, &parsed, &error))
            controller->setSliderValue(parsed.toDouble());
    } else {
        controller->setSliderValue(text.toDouble());
    }
}

void RVAugmentedTextField::textDidEndEditing(pf::FieldEditor& editor, pf::TextMovement movement)
{
    QPointer<RVAugmentedTextField> self(this);
    pf::TextField::textDidEndEditing(editor, movement);
    if (!self)
        return;
    // Return and other movements keep the popover open; only Tab, Backtab and Cancel close it, and
    // not while showPopoverAndFocus is itself moving focus.
    const bool closes = movement == pf::TextMovement::Tab || movement == pf::TextMovement::Backtab
        || movement == pf::TextMovement::Cancel;
    if (closes && !mOpeningPopover && mSliderPopover)
        mSliderPopover->close();
}

bool RVAugmentedTextField::doCommandBySelector(pf::FieldEditor& editor, const QString& selector)
{
    QPointer<RVAugmentedTextField> self(this);
    // Only a command the base class handled can close the popover.
    const bool handled = pf::TextField::doCommandBySelector(editor, selector);
    // Escape that put the value back ends the edit as Escape ending it does: the slider goes.
    if (self && handled && selector == QLatin1String("cancelOperation:") && !mOpeningPopover && mSliderPopover)
        mSliderPopover->close();
    return handled;
}

void RVAugmentedTextField::scrollWheel(const pf::Event& event)
{
    // Only a field the user may change follows the wheel.
    if (!isEnabled() || !isEditable() || !mSliderPopover)
        return;
    // Shows the popover without taking focus; when popovers are disabled this does nothing, but
    // the value below still changes.
    showPopoverAndFocus(false);
    double multiplier = 1.0;
    if (auto number = formatter()) {
        // The wheel delta is divided by the formatter's multiplier, absent or zero counting as 1:
        // with a multiplier of 100, a delta of 5 changes the value by 0.05.
        multiplier = number->multiplier().value_or(1.0);
        if (multiplier == 0)
            multiplier = 1.0;
    }
    const double low = sliderMinimumValue();
    const double high = sliderMaximumValue();
    double value = doubleValue() + event.deltaY / multiplier;
    // Ordering the limits with min and max keeps std::clamp valid when the maximum is below the
    // minimum: limits 10 and 0 clamp to 0…10. In a 0…1 range, 0.98 plus 0.05 becomes 1.
    value = std::clamp(value, std::min(low, high), std::max(low, high));
    // setObjectValue also moves the slider; sendAction then reports the change.
    setObjectValue(value);
    sendAction();
}

void RVAugmentedTextField::performClick(const QVariant&)
{
    QWidget* window = windowWidget();
    // The popover shows only if the field actually became first responder.
    if (window && pf::makeFirstResponder(window, this))
        showPopover();
}

void RVAugmentedTextField::popoverDidClose(pf::Popover& popover, const QString&)
{
    // Only this field's popover: another field's may be the one shown now.
    if (currentAugmentedPopover() == &popover && &popover == mSliderPopover.get())
        setCurrentAugmentedPopover(nullptr);
}

RVAugmentedTextFieldEditor* RVAugmentedTextField::augmentedFieldEditor() const
{
    // The editor is looked up by this field's window; with no window forWindow gives null.
    return RVAugmentedTextFieldEditor::forWindow(windowWidget());
}
