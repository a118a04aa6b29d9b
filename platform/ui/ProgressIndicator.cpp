/*
 * Draws a progress indicator either as a style-drawn bar or as a spinning wheel, and registers its
 * value, range and indeterminate properties and its animation methods with the class builder. A 50
 * ms timer advances m_phase and requests a redraw; drawRect reads that phase to place the sweeping
 * block or shade the spokes. Value changes made off the widget's thread are posted to the
 * application object and applied again there. setStyle, setIndeterminate and setDoubleValue, which
 * the range setters and incrementBy go through, end in setNeedsDisplay.
 */
#include "platform/ui/ProgressIndicator.h"

#include "platform/graphics/SystemColor.h"
#include "platform/ui/Cell.h"

#include <QCoreApplication>
#include <QPainter>
#include <QPointer>
#include <QStyleOptionProgressBar>
#include <QThread>

#include <cmath>

PF_DEFINE_CLASS_NAMED(pf::ProgressIndicator, pf::View, "pf::ProgressIndicator")
{
    b.property("doubleValue", &pf::ProgressIndicator::doubleValue, &pf::ProgressIndicator::setDoubleValue);
    b.property("minValue", &pf::ProgressIndicator::minValue, &pf::ProgressIndicator::setMinValue);
    b.property("maxValue", &pf::ProgressIndicator::maxValue, &pf::ProgressIndicator::setMaxValue);
    b.property("indeterminate", &pf::ProgressIndicator::isIndeterminate, &pf::ProgressIndicator::setIndeterminate);
    b.method("startAnimation:", &pf::ProgressIndicator::startAnimation);
    b.method("stopAnimation:", &pf::ProgressIndicator::stopAnimation);
}

namespace pf {

namespace {

// Timer interval, giving 20 frames a second.
constexpr int kFrameMilliseconds = 50;
// Spoke count of the wheel; each spoke is turned 360 / 12 = 30 degrees from the one before.
constexpr int kSpokes = 12;

} // namespace

ProgressIndicator::ProgressIndicator(QWidget* parent) : View(parent)
{
    m_timer.setInterval(kFrameMilliseconds);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        // Keeps the phase bounded: after 999 it goes back to 0.
        m_phase = (m_phase + 1) % 1000;
        setNeedsDisplay(true);
    });
}

void ProgressIndicator::setStyle(ProgressIndicatorStyle style)
{
    m_style = style;
    setNeedsDisplay(true);
}
void ProgressIndicator::setIndeterminate(bool indeterminate)
{
    m_indeterminate = indeterminate;
    setNeedsDisplay(true);
}
void ProgressIndicator::setMinValue(double value)
{
    m_min = value;
    // Re-applies the current value so it is clamped into the new range.
    setDoubleValue(m_value);
}
void ProgressIndicator::setMaxValue(double value)
{
    m_max = value;
    setDoubleValue(m_value);
}

void ProgressIndicator::setDoubleValue(double value)
{
    // From another thread the call is queued on the application object, which runs it on the main
    // thread; the QPointer drops the call if the indicator is destroyed first.
    if (QThread::currentThread() != thread()) {
        QPointer<ProgressIndicator> self(this);
        QMetaObject::invokeMethod(
            qApp,
            [self, value] {
                if (self)
                    self->setDoubleValue(value);
            },
            Qt::QueuedConnection);
        return;
    }
    // NaN and infinite values become the minimum.
    if (!std::isfinite(value))
        value = m_min;
    // With an empty or inverted range (max <= min) the value is pinned to min; otherwise it is
    // clamped, so with 0..100, 150 becomes 100 and -5 becomes 0.
    m_value = m_max > m_min ? std::clamp(value, m_min, m_max) : m_min;
    setNeedsDisplay(true);
}

void ProgressIndicator::incrementBy(double delta)
{
    // Same thread hop as setDoubleValue; the delta is added to whatever value is current when the
    // queued call runs.
    if (QThread::currentThread() != thread()) {
        QPointer<ProgressIndicator> self(this);
        QMetaObject::invokeMethod(
            qApp,
            [self, delta] {
                if (self)
                    self->incrementBy(delta);
            },
            Qt::QueuedConnection);
        return;
    }
    // The sum is clamped by setDoubleValue, so overshoot is lost: at 95 of 100, incrementBy(10)
    // gives 100.
    setDoubleValue(m_value + delta);
}

double ProgressIndicator::fraction() const
{
    // Range 20..120 with value 70 gives (70 - 20) / 100 = 0.5; an empty or inverted range gives 0.
    return m_max > m_min ? (m_value - m_min) / (m_max - m_min) : 0.0;
}

void ProgressIndicator::startAnimation(const QVariant&)
{
    // An active timer is left running, since restarting a QTimer would reset its interval.
    if (!m_timer.isActive())
        m_timer.start();
    setNeedsDisplay(true);
}

void ProgressIndicator::stopAnimation(const QVariant&)
{
    m_timer.stop();
    setNeedsDisplay(true);
}

void ProgressIndicator::drawRect(const QRectF&)
{
    const bool animating = isAnimating();
    // A stopped indeterminate indicator draws nothing unless displayedWhenStopped, in either
    // style.
    if (m_indeterminate && !animating && !m_displayedWhenStopped)
        return;
    // The phase is read once so the whole frame uses one value.
    const int phase = m_phase;
    if (m_style == ProgressIndicatorStyle::Spinning) {
        // The wheel, even when determinate, is drawn only while animating or when
        // displayedWhenStopped.
        if (!animating && !m_displayedWhenStopped)
            return;
        const QColor colour = SystemColor::controlText().qColor();
        Cell::drawUpright(bounds(), [&](QPainter& painter, const QRectF& rect) {
            painter.setRenderHint(QPainter::Antialiasing);
            const double radius = std::min(rect.width(), rect.height()) / 2;
            painter.translate(rect.center());
            for (int i = 0; i < kSpokes; ++i) {
                QColor spoke = colour;
                // While animating, each spoke's opacity runs from 0.15 to 1.0 by its offset from
                // the phase: at phase 0 spoke 0 gets 0.15 and spoke 11 gets 1.0, and the pattern
                // moves one spoke per frame. Stopped, every spoke is drawn at 0.3.
                spoke.setAlphaF(animating ? 0.15 + 0.85 * ((i + phase) % kSpokes) / double(kSpokes - 1) : 0.3);
                // The stroke width is a sixth of the radius, but never under 1.
                painter.setPen(QPen(spoke, std::max(1.0, radius / 6), Qt::SolidLine, Qt::RoundCap));
                // Each spoke runs from 45% to 90% of the radius, pointing up before the painter is
                // rotated for the next one.
                painter.drawLine(QPointF(0, -radius * 0.45), QPointF(0, -radius * 0.9));
                painter.rotate(360.0 / kSpokes);
            }
        });
        return;
    }
    const double filled = fraction();
    const bool indeterminate = m_indeterminate;
    Cell::drawUpright(bounds(), [&](QPainter& painter, const QRectF& rect) {
        QStyleOptionProgressBar option;
        option.initFrom(this);
        option.rect = rect.toAlignedRect();
        option.minimum = 0;
        // The style option takes integers, so the fraction is scaled to 0..1000: 0.456 becomes
        // 456.
        option.maximum = 1000;
        option.progress = indeterminate ? 0 : int(std::lround(filled * 1000));
        option.state |= QStyle::State_Horizontal;
        QWidget::style()->drawControl(QStyle::CE_ProgressBarGroove, &option, &painter, this);
        // A determinate bar draws its filled contents and stops; an indeterminate one has only the
        // groove, plus the sweeping block while animating.
        if (!indeterminate) {
            QWidget::style()->drawControl(QStyle::CE_ProgressBarContents, &option, &painter, this);
            return;
        }
        if (!animating)
            return;
        // A block sweeping along the bar.
        const double block = rect.width() / 4;
        // The block moves a fortieth of the width per frame and wraps over width plus block,
        // starting one block to the left so it slides in: width 200 gives a 50-wide block at x =
        // (phase * 5 mod 250) - 50.
        const double x = std::fmod(phase * rect.width() / 40.0, rect.width() + block) - block;
        // The block is clipped to the bar inset by 2 on every side.
        painter.fillRect(QRectF(x, rect.y() + 2, block, rect.height() - 4).intersected(rect.adjusted(2, 2, -2, -2)),
                         SystemColor::currentControlTint().brush());
    });
}

} // namespace pf
