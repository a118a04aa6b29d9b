/*
 * Draws and hit-tests selection handles at a fixed size on screen. The handle size is stored in
 * class settings and scaled per knob type. knobRect divides that size by the view scale set on
 * this object, while drawKnob divides by the scale read from the current painter's world
 * transform. A drawn handle and its hit area therefore match only while the owner keeps the view
 * scale in step with the painter's zoom. hitTestKnob maps the point into the knob's own rotated
 * frame and then asks knobRect.
 */
#include "frameworks/penwork/drawables/PWKnob.h"

#include "frameworks/penwork/support/PWClassSettings.h"

#include "platform/graphics/GraphicsContext.h"

#include <QPainter>
#include <QPainterPath>
#include <QTransform>

#include <atomic>
#include <cmath>

PF_DEFINE_CLASS(PWKnob, pf::Object)
{
    b.property("viewScale", &PWKnob::viewScale, &PWKnob::setViewScale);
}

namespace {

// The user-defaults key of the handle size; the variable is its default.
const QString kControlKnobSizeKey = QStringLiteral("PWKnobControlKnobSize");
const QSizeF s_knobSize(8.0, 8.0);

// A value passes only if it is finite and greater than zero; zero, negatives, NaN and infinities
// fail. This keeps every stored size and scale usable as a divisor.
bool usable(double value)
{
    return std::isfinite(value) && value > 0.0;
}

// The square (or circle) of a knob, before rotation, centred on the origin.
double sideForType(int type, double side)
{
    // With the default side of 8, a location knob is 12, an off-path knob is 6 and every other
    // type is 8.
    switch (type) {
    case PWKnob::kLocationKnobType: return side * 1.5;
    case PWKnob::kOffPathKnobType: return side * 0.75;
    default: return side;
    }
}

} // namespace

QSizeF PWKnob::controlKnobSize()
{
    // Asked for every redraw request of every object changed: the stored size is read again
    // only after the user defaults change.
    static const PWClassSettings::Size stored(kControlKnobSizeKey, s_knobSize);
    return stored.value();
}

void PWKnob::setControlKnobSize(const QSizeF& size)
{
    // An empty, negative or infinite side leaves the stored size unchanged, so no handle can
    // become empty or unbounded.
    if (!usable(size.width()) || !usable(size.height()))
        return;
    PWClassSettings::setSize(kControlKnobSizeKey, size);
}

PWKnob* PWKnob::defaultKnobs()
{
    // The instance is made on first call and held by the static Ref for the life of the program,
    // so the returned raw pointer stays valid.
    static pf::Ref<PWKnob> knobs = std::make_shared<PWKnob>();
    return knobs.get();
}

void PWKnob::setViewScale(double scale)
{
    // Otherwise the previous scale stays, so knobRect never divides by zero or by a non-finite
    // value.
    if (usable(scale))
        m_viewScale = scale;
}

QRectF PWKnob::knobRect(const QPointF& point, int type) const
{
    const QSizeF size = controlKnobSize();
    // For example, the default side of 8 at view scale 2 gives a 4 by 4 square in model units,
    // which shows as 8 by 8 on screen; a location knob at that scale gives 6 by 6.
    const double w = sideForType(type, size.width()) / m_viewScale;
    const double h = sideForType(type, size.height()) / m_viewScale;
    return QRectF(point.x() - w / 2, point.y() - h / 2, w, h);
}

void PWKnob::drawKnob(const QPointF& point, int type, double angle, const QColor& colour) const
{
    pf::GraphicsContext* context = pf::GraphicsContext::current();
    if (!context)
        return;
    QPainter& painter = context->painter();
    painter.save();
    // Keep the knob its screen size under the painter's zoom.
    const QTransform device = painter.worldTransform();
    // The square root of the determinant's magnitude is the mean linear scale: a zoom of 2 on both
    // axes gives determinant 4 and scale 2. A singular or non-finite transform falls back to 1.
    double scale = std::sqrt(std::abs(device.determinant()));
    if (!usable(scale))
        scale = 1.0;
    const QSizeF size = controlKnobSize();
    const double w = sideForType(type, size.width()) / scale;
    const double h = sideForType(type, size.height()) / scale;
    painter.translate(point);
    // The angle is in radians and is converted to degrees for QPainter; a non-finite angle draws
    // the knob unturned.
    if (std::isfinite(angle))
        painter.rotate(angle * 180.0 / M_PI);
    const QRectF square(-w / 2, -h / 2, w, h);
    QPen pen(Qt::black);
    // A cosmetic pen stays one device pixel wide whatever the transform, so outlines do not
    // thicken or vanish with zoom.
    pen.setCosmetic(true);
    pen.setWidthF(1.0);
    painter.setRenderHint(QPainter::Antialiasing, true);
    switch (type) {
    case kRotationKnobType:
    case kOnPathKnobType:
        painter.setPen(pen);
        painter.setBrush(colour.isValid() ? colour : QColor(Qt::white));
        painter.drawEllipse(square);
        break;
    case kLocationKnobType: {
        // A target: a circle with a cross through it.
        pen.setColor(colour.isValid() ? colour : QColor(Qt::black));
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        // The circle is inset by a sixth on each side, so it spans the middle two thirds and the
        // cross arms reach past it to the square's edges.
        painter.drawEllipse(square.adjusted(w / 6, h / 6, -w / 6, -h / 6));
        painter.drawLine(QPointF(square.left(), 0), QPointF(square.right(), 0));
        painter.drawLine(QPointF(0, square.top()), QPointF(0, square.bottom()));
        break;
    }
    case kOffPathKnobType:
        painter.setPen(pen);
        painter.setBrush(colour.isValid() ? colour : QColor(Qt::white));
        painter.drawRect(square);
        break;
    // Locked handles ignore the colour argument and always draw grey.
    case kLockedKnobType:
        pen.setColor(Qt::gray);
        painter.setPen(pen);
        painter.setBrush(QColor(Qt::lightGray));
        painter.drawRect(square);
        break;
    default:
        painter.setPen(pen);
        painter.setBrush(colour.isValid() ? colour : QColor(64, 128, 255));
        painter.drawRect(square);
        break;
    }
    // Undoes the translation, rotation, pen, brush and hint, so the caller's painter state is
    // unchanged.
    painter.restore();
}

bool PWKnob::hitTestKnob(const QPointF& point, const QPointF& knobPoint, int type, double angle) const
{
    // Test in the knob's own turned frame, so a rotated handle is hit where it is drawn.
    QTransform toKnob;
    toKnob.translate(knobPoint.x(), knobPoint.y());
    if (std::isfinite(angle))
        toKnob.rotateRadians(angle);
    bool invertible = false;
    // A translation followed by a rotation is always invertible; a failed inversion simply counts
    // as no hit.
    const QTransform fromDrawing = toKnob.inverted(&invertible);
    if (!invertible)
        return false;
    const QPointF local = fromDrawing.map(point);
    // This uses the view scale, not the painter scale drawKnob uses, so the hit area matches the
    // drawn handle only when the two scales agree.
    return knobRect(QPointF(), type).contains(local);
}
