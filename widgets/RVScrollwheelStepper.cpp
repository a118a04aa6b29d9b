/*
 * Makes a stepper follow the scroll wheel with RVScrollwheelStep's rule, wrapping only when
 * valueWraps is set, then sends the action.
 */
#include "widgets/RVScrollwheelStepper.h"

#include "widgets/RVScrollwheelStep.h"

#include "platform/ui/Event.h"

PF_DEFINE_CLASS(RVScrollwheelStepper, pf::Stepper)
{
}

RVScrollwheelStepper::RVScrollwheelStepper(QWidget* parent) : pf::Stepper(parent)
{
}

void RVScrollwheelStepper::scrollWheel(const pf::Event& event)
{
    if (!isEnabled())
        return;
    const auto value =
        RVScrollwheelStep::valueAfterScroll(doubleValue(), event.deltaY, minValue(), maxValue(), valueWraps());
    // No step means no change and no action.
    if (!value)
        return;
    setDoubleValue(*value);
    sendAction();
}
