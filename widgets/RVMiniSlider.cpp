/*
 * Implements a straight slider, whose value maps linearly onto a track inset 10 points from each
 * end, and a circular one, whose value is an angle placing the knob on a ring. Pointer positions
 * are turned back into values by the inverse of each knob placement. On the circular slider, Shift
 * snaps the angle to 15-degree steps and shows tick marks while the knob is pressed.
 */
#include "widgets/RVMiniSlider.h"

#include "widgets/BezierPath+RVAdditions.h"
#include "widgets/RVMiniControlCluster.h"

#include "platform/graphics/BezierPath.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Event.h"

#include <QtMath>

#include <cmath>

PF_DEFINE_CLASS(RVMiniSlider, RVMiniControl)
{
}
PF_DEFINE_CLASS(RVMiniCircularSlider, RVMiniSlider)
{
}

namespace {

bool shiftHeld(unsigned modifierFlags)
{
    return (modifierFlags & pf::ShiftKeyMask) != 0;
}

} // namespace

RVMiniSlider::RVMiniSlider(const QRectF& bounds)
    : RVMiniControl(bounds), m_knobImage(pf::Image::imageNamed(QStringLiteral("smallBlueKnob")))
{
}

RVMiniSlider::~RVMiniSlider() = default;

void RVMiniSlider::setShowTickMarks(bool show)
{
    if (show == m_ticks)
        return;
    m_ticks = show;
    setNeedsDisplay();
}

QSizeF RVMiniSlider::knobSize(QSizeF fallback) const
{
    const QSizeF size = m_knobImage ? m_knobImage->size() : QSizeF();
    // A missing image or an image with an empty size gives the fallback.
    return size.isEmpty() ? fallback : size;
}

QRectF RVMiniSlider::knobRect() const
{
    const QRectF area = bounds();
    const QRectF track = area.adjusted(kTrackInset, 1, -kTrackInset, -1);
    const float length = float(area.width() - 2 * kTrackInset);
    const QSizeF size = knobSize(QSizeF(8, 8));
    // For example, with bounds 0 to 120 wide, the track is 100 long; value 0.5 centres the knob at
    // x 10 + 50 = 60.
    return QRectF(track.left() + length * value() - 0.5 * size.width(), area.center().y() - 0.5 * size.height(),
                  size.width(), size.height());
}

qint64 RVMiniSlider::hitTestPoint(QPointF point)
{
    if (!bounds().contains(point))
        return kPartNone;
    // A press inside the bounds but off the knob gives kPartWhole, which mouseDownAt refuses.
    return knobRect().contains(point) ? kPartKnob : kPartWhole;
}

bool RVMiniSlider::mouseDownAt(QPointF point, qint64 part, unsigned modifierFlags)
{
    Q_UNUSED(modifierFlags)
    if (part != kPartKnob)
        return false;
    setupInfoWindowAtPoint(point, value());
    return true;
}

bool RVMiniSlider::mouseDraggedAt(QPointF point, qint64 part, unsigned modifierFlags)
{
    RVMiniControl::mouseDraggedAt(point, part, modifierFlags);
    const QRectF area = bounds();
    const double length = area.width() - 2 * kTrackInset;
    // A slider no longer than its insets has no track to map the pointer onto.
    if (!(length > 0))
        return true;
    // This is the inverse of knobRect: a pointer at x 60 on that 120-wide slider gives (60 - 10) /
    // 100 = 0.5.
    const float newValue = float((point.x() - (area.left() + kTrackInset)) / length);
    // The old knob rect is invalidated before the value changes and the new one after.
    setNeedsDisplayInRect(knobRect());
    setValue(newValue);
    setNeedsDisplayInRect(knobRect());
    return true;
}

void RVMiniSlider::draw()
{
    pf::GraphicsContext* context = pf::GraphicsContext::current();
    if (!context)
        return;
    const QRectF area = bounds();
    {
        pf::GraphicsStateSaver saved(context);
        // The shadow is set inside the saved state, so only the background casts it.
        applyShadow();
        context->setFillColour(themeColour(0));
        context->fillPath(*bezierPathWithRoundEndedRectInRect(area));
    }
    const double y = area.center().y();
    auto groove = pf::BezierPath::path();
    groove->setLineWidth(0.5);
    groove->moveTo(QPointF(area.left() + kTrackInset, y));
    groove->lineTo(QPointF(area.right() - kTrackInset, y));
    context->setStrokeColour(themeColour(1));
    context->strokePath(*groove);
    // The same groove is stroked a second time, one point lower, in another theme colour.
    groove->transform(QTransform::fromTranslate(0, 1));
    context->setStrokeColour(themeColour(5));
    context->strokePath(*groove);
    if (m_knobImage)
        m_knobImage->draw(*context, knobRect(), {}, pf::CompositingOperation::SourceAtop, clusterAlpha(), true);
}

// --- Circular slider

RVMiniCircularSlider::RVMiniCircularSlider(const QRectF& bounds) : RVMiniSlider(bounds)
{
    // Value 0 puts the knob on the ring along the positive x axis from the centre.
    setMinValue(-M_PI);
    setMaxValue(M_PI);
    setValue(0);
    setInfoWindowMode(kInfoWindowNearPoint);
}

QRectF RVMiniCircularSlider::circleBounds() const
{
    // For example, 100 by 80 bounds give an 84 by 64 inner rect and a 64-point square centred in
    // the bounds.
    const QRectF inner = bounds().adjusted(8, 8, -8, -8);
    const double side = std::min(inner.width(), inner.height());
    QRectF square(0, 0, side, side);
    square.moveCenter(bounds().center());
    return square;
}

pf::Ref<pf::BezierPath> RVMiniCircularSlider::circlePath() const
{
    const QRectF circle = circleBounds();
    // Ovals 4 outside and 4 inside the circle, filled even-odd, leave an 8-point band.
    auto path = pf::BezierPath::pathWithOval(circle.adjusted(-4, -4, 4, 4));
    path->appendOval(circle.adjusted(4, 4, -4, -4));
    path->setWindingRule(pf::BezierPath::WindingRule::EvenOdd);
    return path;
}

QRectF RVMiniCircularSlider::knobRect() const
{
    const QRectF circle = circleBounds();
    const double r = 0.5 * circle.width();
    const QPointF knob = circle.center() + QPointF(r * std::cos(value()), r * std::sin(value()));
    const QSizeF size = knobSize(QSizeF(20, 20));
    return QRectF(knob - QPointF(0.5 * size.width(), 0.5 * size.height()), size);
}

float RVMiniCircularSlider::snappedAngle(float angle)
{
    const float step = float(M_PI / 12);
    const float rem = std::fmod(angle, step);
    // The step is 15 degrees and half a step is 7.5: 20 degrees has a remainder of 5 and becomes
    // 15, while 25 has a remainder of 10 and becomes 30.
    return rem > float(M_PI / 24) ? angle - rem + step : angle - rem;
}

float RVMiniCircularSlider::degreesForValue(double value)
{
    // For example, value -pi/2 reads -90.
    return std::fmod(float(value * 180.0 / M_PI), 360.0f);
}

bool RVMiniCircularSlider::mouseDownAt(QPointF point, qint64 part, unsigned modifierFlags)
{
    Q_UNUSED(point)
    setShowTickMarks(shiftHeld(modifierFlags));
    if (part != kPartKnob)
        return false;
    setupInfoWindowAtPoint(knobRect().topLeft(), degreesForValue(value()), QStringLiteral("0.0°"));
    m_hilite = true;
    setNeedsDisplay();
    return true;
}

bool RVMiniCircularSlider::mouseDraggedAt(QPointF point, qint64 part, unsigned modifierFlags)
{
    // Any drag sets the angle from the pointer's position about the circle's centre; atan2's -pi
    // to pi range matches the value range.
    Q_UNUSED(part)
    const QPointF centre = circleBounds().center();
    float angle = float(std::atan2(point.y() - centre.y(), point.x() - centre.x()));
    setShowTickMarks(shiftHeld(modifierFlags));
    if (shiftHeld(modifierFlags))
        angle = snappedAngle(angle);
    setNeedsDisplayInRect(knobRect());
    setValue(angle);
    setNeedsDisplayInRect(knobRect());
    flagsChanged(modifierFlags);
    updateInfoWindowAtPoint(knobRect().topLeft(), degreesForValue(value()));
    return true;
}

void RVMiniCircularSlider::mouseUpAt(QPointF point, qint64 part, unsigned modifierFlags)
{
    m_hilite = false;
    flagsChanged(modifierFlags);
    setNeedsDisplay();
    RVMiniSlider::mouseUpAt(point, part, modifierFlags);
}

void RVMiniCircularSlider::flagsChanged(unsigned modifierFlags)
{
    setShowTickMarks(shiftHeld(modifierFlags));
}

void RVMiniCircularSlider::draw()
{
    pf::GraphicsContext* context = pf::GraphicsContext::current();
    if (!context)
        return;
    auto ring = circlePath();
    {
        pf::GraphicsStateSaver saved(context);
        context->setFillColour(themeColour(0));
        context->fillPath(*ring);
    }
    // The 24 ticks, 15 degrees apart, run from 4 inside to 4 outside the circle, across the band.
    // They join the ring path after its fill, so they are only stroked.
    if (showTickMarks() && m_hilite) {
        const QRectF circle = circleBounds();
        const QPointF centre = circle.center();
        const double w = circle.width();
        for (int i = 0; i < kTickCount; ++i) {
            const double angle = i * M_PI / 12;
            const QPointF direction(std::cos(angle), std::sin(angle));
            ring->moveTo(centre + direction * (0.5 * w - 4));
            ring->lineTo(centre + direction * (0.5 * w + 4));
        }
    }
    ring->setLineWidth(0.5);
    context->setStrokeColour(themeColour(1));
    context->strokePath(*ring);

    auto knob = pf::BezierPath::pathWithOval(knobRect().adjusted(4, 4, -4, -4));
    knob->setLineWidth(0.5);
    // The knob's grey takes the cluster alpha and darkens while pressed.
    const pf::Color grey = pf::Color::lightGrey().colorWithAlphaComponent(clusterAlpha());
    context->setFillColour(m_hilite ? grey.shadowWithLevel(0.33) : grey);
    context->fillPath(*knob);
    context->strokePath(*knob);
}
