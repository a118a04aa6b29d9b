/*
 * Draws a group's members several times, each copy moved, turned and scaled by one more step of
 * the same transform than the copy before, optionally washed with a colour that deepens along the
 * run. repeatTransformsForObject builds that chain of transforms from the settings and the
 * object's location and angle. render walks the chain forward or backward and hands each transform
 * and its tint to renderRepeat. boundsNeededForObject unions the members' bounds under the same
 * chain, so the area asked for covers every copy. Setters, key-value validators and initWithCoder
 * each keep NaN out of the settings and hold offsets, scales and the repeat count to kMaxDelta,
 * kMinScale...kMaxScale and kMaxRepeats.
 */
#include "frameworks/penwork/renderers/PWRepeatTransformGroup.h"

#include "frameworks/penwork/renderers/PWOffscreenLayer.h"
#include "frameworks/penwork/renderers/PWRendererGeometry.h"
#include "frameworks/penwork/styles/PWRendererSupport.h"

#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"
#include "platform/foundation/Log.h"
#include "platform/graphics/GraphicsContext.h"

#include <algorithm>
#include <cmath>

namespace {

// Keys under which each setting is archived; renaming one stops values in earlier archives from
// being found under it.
const QString kDeltaXArchiveKey = QStringLiteral("pw_repeatTransformGroup_deltaX");
const QString kDeltaYArchiveKey = QStringLiteral("pw_repeatTransformGroup_deltaY");
const QString kScaleXArchiveKey = QStringLiteral("pw_repeatTransformGroup_scaleX");
const QString kScaleYArchiveKey = QStringLiteral("pw_repeatTransformGroup_scaleY");
const QString kDeltaAngleArchiveKey = QStringLiteral("pw_repeatTransformGroup_deltaAngle");
const QString kRepeatsArchiveKey = QStringLiteral("pw_repeatTransformGroup_numberOfRepeats");
const QString kRelativeArchiveKey = QStringLiteral("pw_repeatTransformGroup_angleIsRelative");
const QString kReversedArchiveKey = QStringLiteral("pw_repeatTransformGroup_reversed");
const QString kBlendColourArchiveKey = QStringLiteral("pw_repeatTransformGroup_blendColour");

// Beyond these a repeat covers no pixel or more than any drawing: the repeats end there.
constexpr double kMinDeterminant = 1e-10;
constexpr double kMaxCoordinate = 1e7;

// True when the accumulated transform can still be drawn: a finite determinant between
// kMinDeterminant and its inverse, and every matrix entry and offset finite and within
// kMaxCoordinate. Example: with both scales at 0.5, each step multiplies the determinant by 0.25;
// after 16 steps it is about 2.3e-10, after 17 about 5.8e-11, so the seventeenth repeat fails and
// the run stops at 16.
bool drawable(const QTransform& t)
{
    const double det = t.determinant();
    if (!std::isfinite(det) || std::abs(det) < kMinDeterminant || std::abs(det) > 1.0 / kMinDeterminant)
        return false;
    for (double v : {t.m11(), t.m12(), t.m21(), t.m22(), t.dx(), t.dy()}) {
        if (!std::isfinite(v) || std::abs(v) > kMaxCoordinate)
            return false;
    }
    return true;
}

} // namespace

// Registers the key-value properties. Each numeric one gets a validator that refuses non-finite
// input and clamps it to a range before the setter sees it; the blend colour is converted to and
// from a QVariant in both directions.
PF_DEFINE_CLASS(PWRepeatTransformGroup, PWRastGroup)
{
    using pw::renderers::validateNumber;
    using G = PWRepeatTransformGroup;
    b.protocol(pf::kCodingProtocol);
    b.property(G::kDeltaXKey, &G::deltaX, &G::setDeltaX);
    b.validator(G::kDeltaXKey, [](G&, QVariant* value, pf::Error* error) {
        return validateNumber(value, -G::kMaxDelta, G::kMaxDelta, QStringLiteral("The x offset"), error);
    });
    b.property(G::kDeltaYKey, &G::deltaY, &G::setDeltaY);
    b.validator(G::kDeltaYKey, [](G&, QVariant* value, pf::Error* error) {
        return validateNumber(value, -G::kMaxDelta, G::kMaxDelta, QStringLiteral("The y offset"), error);
    });
    b.property(G::kScaleXKey, &G::scaleX, &G::setScaleX);
    b.validator(G::kScaleXKey, [](G&, QVariant* value, pf::Error* error) {
        return validateNumber(value, G::kMinScale, G::kMaxScale, QStringLiteral("The x scale"), error);
    });
    b.property(G::kScaleYKey, &G::scaleY, &G::setScaleY);
    b.validator(G::kScaleYKey, [](G&, QVariant* value, pf::Error* error) {
        return validateNumber(value, G::kMinScale, G::kMaxScale, QStringLiteral("The y scale"), error);
    });
    b.property(G::kDeltaAngleKey, &G::deltaAngle, &G::setDeltaAngle);
    b.validator(G::kDeltaAngleKey, [](G&, QVariant* value, pf::Error* error) {
        // The rotation is checked here only against ±1e9, while setDeltaAngle itself accepts any
        // finite value.
        return validateNumber(value, -1e9, 1e9, QStringLiteral("The rotation"), error);
    });
    b.property(G::kNumberOfRepeatsKey, &G::numberOfRepeats, &G::setNumberOfRepeats);
    b.validator(G::kNumberOfRepeatsKey, [](G&, QVariant* value, pf::Error* error) {
        // After clamping to 0...kMaxRepeats the value is rounded to the nearest int, so 2.6
        // reaches setNumberOfRepeats as 3.
        if (!validateNumber(value, 0, G::kMaxRepeats, QStringLiteral("The number of repeats"), error))
            return false;
        *value = int(std::lround(value->toDouble()));
        return true;
    });
    b.property(G::kAngleIsRelativeKey, &G::angleIsRelative, &G::setAngleIsRelative);
    b.property(G::kReversedKey, &G::reversed, &G::setReversed);
    // The blend colour travels as a QVariant through the shared colour helpers; the string names
    // this setter as context for the conversion.
    b.property(G::kBlendColourKey, std::function<QVariant(const G&)>([](const G& group) {
                   return pw::renderers::colourToVariant(group.blendColour());
               }),
               std::function<void(G&, const QVariant&)>([](G& group, const QVariant& value) {
                   group.setBlendColour(pw::renderers::colourFromVariant(
                       value, QStringLiteral("-[PWRepeatTransformGroup setBlendColour:]")));
               }));
}

PWRepeatTransformGroup::PWRepeatTransformGroup() = default;

void PWRepeatTransformGroup::setDeltaX(double delta)
{
    // NaN is logged and ignored, keeping the old value; infinities are clamped to ±kMaxDelta like
    // any other out-of-range number.
    if (std::isnan(delta))
        return PF_LOG("PWRepeatTransformGroup: deltaX NaN refused");
    changeProperty(m_deltaX, std::clamp(delta, -kMaxDelta, kMaxDelta), kDeltaXKey);
}

void PWRepeatTransformGroup::setDeltaY(double delta)
{
    if (std::isnan(delta))
        return PF_LOG("PWRepeatTransformGroup: deltaY NaN refused");
    changeProperty(m_deltaY, std::clamp(delta, -kMaxDelta, kMaxDelta), kDeltaYKey);
}

void PWRepeatTransformGroup::setScaleX(double scale)
{
    if (std::isnan(scale))
        return PF_LOG("PWRepeatTransformGroup: scaleX NaN refused");
    // Same pattern as the offsets: NaN is refused, and everything else is clamped to
    // kMinScale...kMaxScale.
    changeProperty(m_scaleX, std::clamp(scale, kMinScale, kMaxScale), kScaleXKey);
}

void PWRepeatTransformGroup::setScaleY(double scale)
{
    if (std::isnan(scale))
        return PF_LOG("PWRepeatTransformGroup: scaleY NaN refused");
    changeProperty(m_scaleY, std::clamp(scale, kMinScale, kMaxScale), kScaleYKey);
}

void PWRepeatTransformGroup::setDeltaAngle(double radians)
{
    // Unlike the other numbers, the angle is not clamped: any finite value is kept, while NaN and
    // infinities are logged and refused.
    if (!std::isfinite(radians))
        return PF_LOG("PWRepeatTransformGroup: deltaAngle %f refused", radians);
    changeProperty(m_deltaAngle, radians, kDeltaAngleKey);
}

void PWRepeatTransformGroup::setNumberOfRepeats(int repeats)
{
    // Negative counts become 0, which leaves only the untransformed original to draw.
    changeProperty(m_repeats, std::clamp(repeats, 0, kMaxRepeats), kNumberOfRepeatsKey);
}

void PWRepeatTransformGroup::setAngleIsRelative(bool relative)
{
    changeProperty(m_angleIsRelative, relative, kAngleIsRelativeKey);
}

void PWRepeatTransformGroup::setReversed(bool reversed)
{
    changeProperty(m_reversed, reversed, kReversedKey);
}

void PWRepeatTransformGroup::setBlendColour(const pf::Color& colour)
{
    changeProperty(m_blendColour, colour, kBlendColourKey);
}

// Entry 0 is the identity, the members as they are, and entry k is the step applied k times. Read
// in the order points pass through it, the step moves the object's location to the origin, undoes
// the frame angle, scales, turns by deltaAngle, offsets by (deltaX, deltaY), restores the frame
// angle and moves back. So scale and turn happen about the location, and with a relative angle the
// offset runs along the object's own axes.
QList<QTransform> PWRepeatTransformGroup::repeatTransformsForObject(const PWRenderable& object) const
{
    const QPointF centre = object.location();
    // A non-finite object angle is treated as 0, so it cannot spread into every transform.
    const double frame = m_angleIsRelative && std::isfinite(object.angle()) ? object.angle() : 0.0;
    QTransform step;
    step.translate(centre.x(), centre.y());
    step.rotateRadians(frame);
    step.translate(m_deltaX, m_deltaY);
    step.rotateRadians(m_deltaAngle);
    step.scale(m_scaleX, m_scaleY);
    step.rotateRadians(-frame);
    step.translate(-centre.x(), -centre.y());

    // The original comes first, so the list always holds at least one entry, even with no repeats.
    QList<QTransform> transforms{QTransform()};
    QTransform current;
    for (int k = 1; k <= m_repeats; ++k) {
        // current * step applies current first and step after, so after k passes current is step
        // to the power k.
        current = current * step;
        // The first undrawable power ends the run and later powers are not tried, so fewer than
        // m_repeats repeats may come back.
        if (!drawable(current))
            break;
        transforms.append(current);
    }
    return transforms;
}

// Draws the members once under `transform`, with the context's state held by the saver for this
// scope, so the concatenated transform applies only to this repeat.
void PWRepeatTransformGroup::renderRepeat(const PWRenderable& object, const QTransform& transform, double tint)
{
    pf::GraphicsContext* context = pf::GraphicsContext::current();
    pf::GraphicsStateSaver saver(context);
    context->concat(transform);
    if (tint <= 0.0) {
        renderChildren(object);
        return;
    }
    // A tint needs the repeat's pixels: drawn alone, then washed with the colour where it drew.
    PWOffscreenLayer layer(*context, PWRastGroup::boundsNeededForObject(object));
    // Without a layer, this repeat is skipped entirely rather than drawn untinted.
    if (layer.isNull())
        return;
    layer.paint([&] { renderChildren(object); });
    {
        // The painter lives in its own block, so it ends before the layer is composited.
        QPainter wash(&layer.image());
        // SourceAtop lays the colour only where the layer already has pixels and keeps their
        // alpha, so transparent areas stay transparent.
        wash.setCompositionMode(QPainter::CompositionMode_SourceAtop);
        wash.setOpacity(std::min(1.0, tint));
        QColor colour = m_blendColour.qColor();
        // render has already folded the colour's own alpha into tint; keeping it here would apply
        // it twice.
        colour.setAlphaF(1.0);
        wash.fillRect(layer.image().rect(), colour);
    }
    layer.composite();
}

void PWRepeatTransformGroup::render(const PWRenderable& object)
{
    if (!pf::GraphicsContext::current())
        return;
    const QList<QTransform> transforms = repeatTransformsForObject(object);
    // Tinting needs a valid colour with some alpha and at least one repeat, which also keeps the
    // division below away from zero.
    const bool tinted = m_blendColour.isValid() && m_blendColour.alphaComponent() > 0.0 && m_repeats > 0;
    const int count = int(transforms.size());
    for (int i = 0; i < count; ++i) {
        // Reversed walks the list backward, so the original is drawn last, on top of its repeats;
        // the tint still follows k, not the drawing order.
        const int k = m_reversed ? count - 1 - i : i;
        // Tint grows linearly with the repeat index: alpha 0.8 with 4 repeats gives 0, 0.2, 0.4,
        // 0.6 and 0.8. If drawable cut the run short, the last copy stays below the full alpha.
        const double tint = tinted ? m_blendColour.alphaComponent() * double(k) / m_repeats : 0.0;
        renderRepeat(object, transforms[k], tint);
    }
}

// The members' bounds united with their image under every repeat transform. A null members
// rectangle is returned unchanged, since there is nothing to repeat.
QRectF PWRepeatTransformGroup::boundsNeededForObject(const PWRenderable& object) const
{
    const QRectF members = PWRastGroup::boundsNeededForObject(object);
    if (members.isNull())
        return members;
    QRectF bounds = members;
    for (const QTransform& transform : repeatTransformsForObject(object)) {
        const QRectF moved = transform.mapRect(members);
        bounds = QRectF(QPointF(std::min(bounds.left(), moved.left()), std::min(bounds.top(), moved.top())),
                        QPointF(std::max(bounds.right(), moved.right()), std::max(bounds.bottom(), moved.bottom())));
    }
    return bounds;
}

QString PWRepeatTransformGroup::displayName() const
{
    return QStringLiteral("Repeater");
}

QStringList PWRepeatTransformGroup::observableKeyPaths() const
{
    return PWRastGroup::observableKeyPaths()
        << kDeltaXKey << kDeltaYKey << kScaleXKey << kScaleYKey << kDeltaAngleKey << kNumberOfRepeatsKey
        << kAngleIsRelativeKey << kReversedKey << kBlendColourKey;
}

void PWRepeatTransformGroup::registerActionNames() const
{
    PWRastGroup::registerActionNames();
    setActionName(QStringLiteral("#kind# X Offset"), kDeltaXKey);
    setActionName(QStringLiteral("#kind# Y Offset"), kDeltaYKey);
    setActionName(QStringLiteral("#kind# X Scale"), kScaleXKey);
    setActionName(QStringLiteral("#kind# Y Scale"), kScaleYKey);
    setActionName(QStringLiteral("#kind# Rotation"), kDeltaAngleKey);
    setActionName(QStringLiteral("#kind# Number Of Repeats"), kNumberOfRepeatsKey);
    setActionName(QStringLiteral("#kind# Relative Rotation"), kAngleIsRelativeKey);
    setActionName(QStringLiteral("#kind# Reverse Order"), kReversedKey);
    setActionName(QStringLiteral("#kind# Blend Colour"), kBlendColourKey);
}

pf::Ref<pf::Object> PWRepeatTransformGroup::copy() const
{
    return std::make_shared<PWRepeatTransformGroup>(*this);
}

bool PWRepeatTransformGroup::isEqual(const pf::Reflective* other) const
{
    if (!PWRastGroup::isEqual(other))
        return false;
    const auto* g = static_cast<const PWRepeatTransformGroup*>(other);
    // Every setting is compared exactly, including the blend colour; any difference makes the
    // groups unequal.
    return g->m_deltaX == m_deltaX && g->m_deltaY == m_deltaY && g->m_scaleX == m_scaleX && g->m_scaleY == m_scaleY
        && g->m_deltaAngle == m_deltaAngle && g->m_repeats == m_repeats && g->m_angleIsRelative == m_angleIsRelative
        && g->m_reversed == m_reversed && g->m_blendColour == m_blendColour;
}

void PWRepeatTransformGroup::encodeWithCoder(pf::KeyedArchiver& coder) const
{
    PWRastGroup::encodeWithCoder(coder);
    coder.encodeDouble(m_deltaX, kDeltaXArchiveKey);
    coder.encodeDouble(m_deltaY, kDeltaYArchiveKey);
    coder.encodeDouble(m_scaleX, kScaleXArchiveKey);
    coder.encodeDouble(m_scaleY, kScaleYArchiveKey);
    coder.encodeDouble(m_deltaAngle, kDeltaAngleArchiveKey);
    coder.encodeInt32(m_repeats, kRepeatsArchiveKey);
    coder.encodeBool(m_angleIsRelative, kRelativeArchiveKey);
    coder.encodeBool(m_reversed, kReversedArchiveKey);
    // An invalid colour is archived as a null object, and initWithCoder turns a null object back
    // into an invalid colour, which render treats as no tint.
    coder.encodeObject(m_blendColour.isValid() ? std::make_shared<pf::Color>(m_blendColour) : nullptr,
                       kBlendColourArchiveKey);
}

void PWRepeatTransformGroup::initWithCoder(pf::KeyedUnarchiver& coder)
{
    using pw::renderers::clampedValue;
    PWRastGroup::initWithCoder(coder);
    // NaN decodes to the fallbacks, 10 for x and 0 for y; other values are clamped to ±kMaxDelta.
    m_deltaX = clampedValue(coder.decodeDouble(kDeltaXArchiveKey), -kMaxDelta, kMaxDelta, 10.0);
    m_deltaY = clampedValue(coder.decodeDouble(kDeltaYArchiveKey), -kMaxDelta, kMaxDelta, 0.0);
    // A missing scale reads as 0: it means no scaling, not a collapse to the least scale.
    m_scaleX = coder.containsValueForKey(kScaleXArchiveKey)
        ? clampedValue(coder.decodeDouble(kScaleXArchiveKey), kMinScale, kMaxScale, 1.0)
        : 1.0;
    m_scaleY = coder.containsValueForKey(kScaleYArchiveKey)
        ? clampedValue(coder.decodeDouble(kScaleYArchiveKey), kMinScale, kMaxScale, 1.0)
        : 1.0;
    const double angle = coder.decodeDouble(kDeltaAngleArchiveKey);
    // Any finite angle is kept as it is, matching setDeltaAngle; anything else becomes 0.
    m_deltaAngle = std::isfinite(angle) ? angle : 0.0;
    // A count outside 0...kMaxRepeats is clamped, as in setNumberOfRepeats.
    m_repeats = std::clamp(int(coder.decodeInt32(kRepeatsArchiveKey)), 0, kMaxRepeats);
    m_angleIsRelative = coder.decodeBool(kRelativeArchiveKey);
    m_reversed = coder.decodeBool(kReversedArchiveKey);
    const pf::Ref<pf::Color> colour = coder.decodeObjectOfClass<pf::Color>(kBlendColourArchiveKey);
    m_blendColour = colour ? *colour : pf::Color();
}
