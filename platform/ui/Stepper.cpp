/*
 * Keeps a numeric value inside a minimum–maximum range and steps it by the increment when one of
 * the two arrows is pressed, drawing those arrows with the style's spin box controls. Every change
 * passes through setObjectValue, which clamps, so changing the range also corrects the current
 * value. Tracking decides at the press which half was hit. A continuous stepper steps right away;
 * any other stepper steps and sends its action only when released inside. steppedValue holds the
 * arithmetic, apart from any control state.
 */
#include "platform/ui/Stepper.h"

#include <QPainter>
#include <QStyleOptionSpinBox>

#include <cmath>

// Each property pairs a getter with its setter, so setting minValue or maxValue by name also
// re-clamps the value.
PF_DEFINE_CLASS_NAMED(pf::Stepper, pf::Control, "pf::Stepper")
{
    b.property("minValue", &pf::Stepper::minValue, &pf::Stepper::setMinValue);
    b.property("maxValue", &pf::Stepper::maxValue, &pf::Stepper::setMaxValue);
    b.property("increment", &pf::Stepper::increment, &pf::Stepper::setIncrement);
    b.property("valueWraps", &pf::Stepper::valueWraps, &pf::Stepper::setValueWraps);
}

namespace pf {

Stepper::Stepper(QWidget* parent) : Control(parent)
{
    // Calls the base setter directly, skipping the clamp; 0 already lies in the default 0 to 59
    // range.
    Control::setObjectValue(0.0);
}

void Stepper::setMinValue(double value)
{
    m_min = value;
    // Re-applies the current value so it is clamped to the new range: a value of 50 becomes 30
    // when the maximum drops to 30.
    setObjectValue(doubleValue());
}

void Stepper::setMaxValue(double value)
{
    m_max = value;
    setObjectValue(doubleValue());
}

void Stepper::setObjectValue(const QVariant& value)
{
    double v = value.toDouble();
    // NaN and infinities become the minimum.
    if (!std::isfinite(v))
        v = m_min;
    // An inverted range pins the value to the minimum; otherwise, with 0 to 59, a value of 75
    // becomes 59.
    Control::setObjectValue(m_max >= m_min ? std::clamp(v, m_min, m_max) : m_min);
}

double Stepper::steppedValue(double value, double increment, double min, double max, bool wraps, bool up)
{
    // An empty or inverted range always yields the minimum; for example, with min 5 and max 5 the
    // answer is 5.
    if (max <= min)
        return min;
    const double next = value + (up ? increment : -increment);
    // With the range 0 to 59 and increment 1, stepping up from 59 gives 60, which becomes 0 when
    // wrapping and stays 59 otherwise; stepping down from 0 mirrors this.
    if (next > max)
        return wraps ? min : max;
    if (next < min)
        return wraps ? max : min;
    return next;
}

void Stepper::step(bool up)
{
    setObjectValue(steppedValue(doubleValue(), m_increment, m_min, m_max, m_wraps, up));
}

bool Stepper::isUpperHalf(QPointF point) const
{
    const double middle = bounds().center().y();
    // In flipped coordinates y grows downward, so the upper half lies above the middle; unflipped,
    // it lies at or above it.
    return isFlipped() ? point.y() < middle : point.y() >= middle;
}

void Stepper::trackPoint(QPointF point, bool initial)
{
    // The arrow is chosen at the press and kept for the rest of the tracking.
    if (!initial)
        return;
    m_pressUp = isUpperHalf(point);
    // A continuous stepper acts at the press; the base sends the action for the change.
    if (isContinuous())
        step(m_pressUp);
}

void Stepper::trackingEnded(bool inside)
{
    // A continuous stepper already stepped at the press, and a release outside cancels.
    if (!inside || isContinuous())
        return;
    step(m_pressUp);
    sendAction();
}

void Stepper::drawRect(const QRectF&)
{
    // Read before drawing so that only the arrow under the press is sunken, and only while
    // tracking with the highlight on.
    const bool enabled = isEnabled();
    const bool pressed = isTracking() && isHighlighted();
    const bool pressUp = m_pressUp;
    Cell::drawUpright(bounds(), [&](QPainter& painter, const QRectF& rect) {
        QStyleOptionSpinBox option;
        option.initFrom(this);
        option.rect = rect.toAlignedRect();
        option.frame = false;
        // Both arrows are always marked steppable, even at an end of the range; only the control's
        // disabled state greys them.
        option.subControls = QStyle::SC_SpinBoxUp | QStyle::SC_SpinBoxDown;
        option.stepEnabled = QAbstractSpinBox::StepUpEnabled | QAbstractSpinBox::StepDownEnabled;
        if (!enabled)
            option.state &= ~QStyle::State_Enabled;
        if (pressed) {
            option.activeSubControls = pressUp ? QStyle::SC_SpinBoxUp : QStyle::SC_SpinBoxDown;
            option.state |= QStyle::State_Sunken;
        }
        style()->drawComplexControl(QStyle::CC_SpinBox, &option, &painter, this);
    });
}

} // namespace pf
