/*
 * Makes a slider follow the scroll wheel: vertical wheel movement steps the value by
 * RVScrollwheelStep's rule, wrapping for circular sliders, and then the action is sent.
 */
#include "widgets/RVScrollwheelSlider.h"

#include "widgets/RVScrollwheelStep.h"

#include "platform/ui/Event.h"

PF_DEFINE_CLASS(RVScrollwheelSlider, pf::Slider)
{
}

RVScrollwheelSlider::RVScrollwheelSlider(QWidget* parent) : pf::Slider(parent)
{
}

void RVScrollwheelSlider::scrollWheel(const pf::Event& event)
{
    if (!isEnabled())
        return;
    const auto value = RVScrollwheelStep::valueAfterScroll(doubleValue(), event.deltaY, minValue(), maxValue(),
                                                           sliderType() == pf::SliderType::Circular);
    // A zero or non-finite deltaY sets nothing and sends no action.
    if (!value)
        return;
    setDoubleValue(*value);
    sendAction();
}
