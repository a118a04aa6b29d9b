/*
 * The Slider keeps its value as a double in Control's object value. Every setter that changes the
 * range, type, tick count or snapping runs the current value through setObjectValue again, so the
 * value always meets the current constraints. Dragging turns points into values with valueForPoint
 * and stores them through the same override. Drawing turns the value into an integer position from
 * 0 to kStyleSteps and hands it to Qt's style as a slider or a dial.
 */
#include "platform/ui/Slider.h"

#include <QPainter>
#include <QStyleOptionSlider>

#include <cmath>
#include <numbers>

// Lists minValue, maxValue and numberOfTickMarks with their getters and setters for the class
// registered under this name.
PF_DEFINE_CLASS_NAMED(pf::Slider, pf::Control, "pf::Slider")
{
    b.property("minValue", &pf::Slider::minValue, &pf::Slider::setMinValue);
    b.property("maxValue", &pf::Slider::maxValue, &pf::Slider::setMaxValue);
    b.property("numberOfTickMarks", &pf::Slider::numberOfTickMarks, &pf::Slider::setNumberOfTickMarks);
}

namespace pf {

namespace {

// Qt's style draws integer sliders; this many steps stand for the range.
constexpr int kStyleSteps = 10000;

} // namespace

Slider::Slider(QWidget* parent) : Control(parent)
{
    setContinuous(true);
    // Calls the base directly, so the starting value is stored without constraining; 0 already
    // lies inside the default range of 0 to 1.
    Control::setObjectValue(0.0);
}

// A minimum at or above the maximum makes constrainedValue return the minimum. For example, min 5
// and max 1 set the value to 5.
void Slider::setMinValue(double value)
{
    m_min = value;
    setObjectValue(doubleValue());
}

void Slider::setMaxValue(double value)
{
    m_max = value;
    setObjectValue(doubleValue());
}

void Slider::setSliderType(SliderType type)
{
    m_type = type;
    setObjectValue(doubleValue());
}

// A circular slider is never vertical, and a square bounds counts as horizontal.
bool Slider::isVertical() const
{
    return m_type == SliderType::Linear && bounds().height() > bounds().width();
}

void Slider::setNumberOfTickMarks(int count)
{
    m_ticks = std::max(0, count);
    setObjectValue(doubleValue());
}

void Slider::setAllowsTickMarkValuesOnly(bool only)
{
    m_tickValuesOnly = only;
    setObjectValue(doubleValue());
}

// Evenly spaced from min to max. For example, min 0, max 10 and 5 ticks give index 2 → 0 + 10·2/4
// = 5. The index is not range-checked.
double Slider::tickMarkValueAtIndex(int index) const
{
    if (m_ticks < 1)
        return m_min;
    if (m_ticks == 1)
        return (m_min + m_max) / 2;
    return m_min + (m_max - m_min) * index / (m_ticks - 1);
}

double Slider::closestTickMarkValueToValue(double value) const
{
    return snappedValue(value, m_min, m_max, m_ticks);
}

// Non-finite input and an empty or inverted range give min. When wrapping, with min 0 and max 360,
// -30 → fmod gives -30 → plus 360 = 330, and 360 → 0, so max itself is never returned.
double Slider::constrainedValue(double value, double min, double max, bool wraps)
{
    if (!std::isfinite(value))
        return min;
    if (max <= min)
        return min;
    if (!wraps)
        return std::clamp(value, min, max);
    const double span = max - min;
    double wrapped = std::fmod(value - min, span);
    if (wrapped < 0)
        wrapped += span;
    return min + wrapped;
}

// Rounds to the nearest tick index and clamps it, so values outside the range land on the end
// ticks. For example, range 0 to 10 with 3 ticks gives step 5, and 7.4 → round(1.48) = 1 → 5. A
// zero step, from min equal to max, gives min.
double Slider::snappedValue(double value, double min, double max, int ticks)
{
    if (ticks < 1)
        return value;
    if (ticks == 1)
        return (min + max) / 2;
    const double step = (max - min) / (ticks - 1);
    if (step == 0)
        return min;
    const double index = std::clamp(std::round((value - min) / step), 0.0, double(ticks - 1));
    return min + index * step;
}

void Slider::setObjectValue(const QVariant& value)
{
    const bool wraps = m_type == SliderType::Circular;
    double v = constrainedValue(value.toDouble(), m_min, m_max, wraps);
    if (m_tickValuesOnly) {
        v = snappedValue(v, m_min, m_max, m_ticks);
        // The last tick of a ring is its first.
        if (wraps && v >= m_max)
            v = m_min;
    }
    Control::setObjectValue(v);
}

double Slider::valueForPoint(QPointF point) const
{
    const QRectF b = bounds();
    if (m_type == SliderType::Circular) {
        // Zero at the top, clockwise, in the view's own orientation.
        const QPointF d = point - b.center();
        // atan2(x, up) is 0 straight up and π/2 to the right. So in range 0 to 100, a point right
        // of the centre gives turn 0.25 → 25, and one above the centre gives 0.
        const double up = isFlipped() ? -d.y() : d.y();
        double turn = std::atan2(d.x(), up) / (2 * std::numbers::pi);
        if (turn < 0)
            turn += 1;
        return m_min + turn * (m_max - m_min);
    }
    // Half a knob at each end is dead space, so the knob's centre reaches the ends. For a width of
    // 110: x = 5 → 0, x = 55 → 0.5, x = 105 → 1.
    const double knob = 10;
    if (isVertical()) {
        const double length = std::max(1.0, b.height() - knob);
        double fraction = (point.y() - b.y() - knob / 2) / length;
        // In flipped (y-down) coordinates the top gives fraction 0, so flipping it keeps the
        // maximum at the top in both orientations.
        if (isFlipped())
            fraction = 1 - fraction;
        return m_min + std::clamp(fraction, 0.0, 1.0) * (m_max - m_min);
    }
    const double length = std::max(1.0, b.width() - knob);
    const double fraction = std::clamp((point.x() - b.x() - knob / 2) / length, 0.0, 1.0);
    return m_min + fraction * (m_max - m_min);
}

void Slider::trackPoint(QPointF point, bool)
{
    setObjectValue(valueForPoint(point));
}

void Slider::trackingEnded(bool)
{
    // The knob was wherever the pointer went: the last value counts even outside.
    if (!isContinuous())
        sendAction();
}

void Slider::drawRect(const QRectF&)
{
    const double span = m_max - m_min;
    // For example, range 0 to 2 and value 0.5 → 0.25 × 10000 = 2500. An empty or inverted range
    // draws at 0.
    const int position = span > 0 ? int(std::lround((doubleValue() - m_min) / span * kStyleSteps)) : 0;
    const bool circular = m_type == SliderType::Circular;
    const bool vertical = isVertical();
    const bool enabled = isEnabled();
    Cell::drawUpright(bounds(), [&](QPainter& painter, const QRectF& rect) {
        QStyleOptionSlider option;
        option.initFrom(this);
        option.rect = rect.toAlignedRect();
        option.minimum = 0;
        option.maximum = kStyleSteps;
        option.orientation = vertical ? Qt::Vertical : Qt::Horizontal;
        // Upright painting runs y-down: a vertical slider's minimum is at the bottom.
        option.upsideDown = vertical;
        option.sliderPosition = position;
        option.sliderValue = position;
        if (!enabled)
            option.state &= ~QStyle::State_Enabled;
        if (m_ticks > 0) {
            // Steps between ticks in style units; 5 ticks → 10000 / 4 = 2500.
            option.tickInterval = m_ticks > 1 ? kStyleSteps / (m_ticks - 1) : kStyleSteps;
            option.tickPosition =
                m_tickPosition == TickMarkPosition::Above || m_tickPosition == TickMarkPosition::Leading
                ? QSlider::TicksAbove
                : QSlider::TicksBelow;
        }
        if (circular) {
            option.dialWrapping = true;
            // The dial's zero is at the bottom; ours at the top.
            option.sliderPosition = option.sliderValue = (position + kStyleSteps / 2) % kStyleSteps;
            option.subControls = QStyle::SC_All;
            option.notchTarget = m_ticks > 1 ? 3.7 : 0;
            style()->drawComplexControl(QStyle::CC_Dial, &option, &painter, this);
            return;
        }
        option.subControls = QStyle::SC_SliderGroove | QStyle::SC_SliderHandle
            | (m_ticks > 0 ? QStyle::SC_SliderTickmarks : QStyle::SC_None);
        style()->drawComplexControl(QStyle::CC_Slider, &option, &painter, this);
    });
}

} // namespace pf
