/*
 * Draws a shape's interior as parallel hatch lines and holds the settings that shape them. render
 * and renderPath both lead to renderHatching, which gets the lines from hatchLinesForPath in the
 * shape's turned frame, clips to the shape and strokes the lines with the stored width, caps,
 * joins, dash and colour. Setters refuse NaN or invalid enums and clamp the rest before
 * changeProperty stores them. The class definition's validators instead report out-of-range edits
 * as errors. initWithCoder applies the same ranges to archived values, with fallbacks.
 */
#include "frameworks/penwork/renderers/PWHatching.h"

#include "frameworks/penwork/renderers/PWRendererGeometry.h"
#include "frameworks/penwork/styles/PWRendererSupport.h"

#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"
#include "platform/foundation/Log.h"
#include "platform/graphics/GraphicsContext.h"

#include <QTransform>

#include <algorithm>
#include <cmath>

namespace {

// initWithCoder reads by these same strings, so renaming one makes an already archived value
// decode as missing and fall back to its default.
const QString kColourArchiveKey = QStringLiteral("pw_hatching_colour");
const QString kWidthArchiveKey = QStringLiteral("pw_hatching_width");
const QString kSpacingArchiveKey = QStringLiteral("pw_hatching_spacing");
const QString kLeadInArchiveKey = QStringLiteral("pw_hatching_leadInProportion");
const QString kAngleArchiveKey = QStringLiteral("pw_hatching_angleInDegrees");
const QString kRelativeArchiveKey = QStringLiteral("pw_hatching_angleIsRelativeToObject");
const QString kRoughnessArchiveKey = QStringLiteral("pw_hatching_roughness");
const QString kWobblynessArchiveKey = QStringLiteral("pw_hatching_wobblyness");
const QString kCapArchiveKey = QStringLiteral("pw_hatching_lineCapStyle");
const QString kJoinArchiveKey = QStringLiteral("pw_hatching_lineJoinStyle");
const QString kDashArchiveKey = QStringLiteral("pw_hatching_dash");

// Accepts every integer from Butt to Square inclusive; the setter and initWithCoder both rely on
// it to screen raw integers.
bool validCap(int cap)
{
    return cap >= int(pf::BezierPath::LineCap::Butt) && cap <= int(pf::BezierPath::LineCap::Square);
}

// Same inclusive range test as validCap, from Miter to Bevel.
bool validJoin(int join)
{
    return join >= int(pf::BezierPath::LineJoin::Miter) && join <= int(pf::BezierPath::LineJoin::Bevel);
}

} // namespace

// Validators fail with an error on out-of-range values, whereas the setters clamp silently, so the
// same input can be rejected through validation yet accepted through a direct call.
PF_DEFINE_CLASS(PWHatching, PWRasterizer)
{
    using pw::renderers::validateNumber;
    b.protocol(pf::kCodingProtocol);
    // Colour has no validator; both directions go through variant conversion helpers, and the
    // setter passes a label string to colourFromVariant.
    b.property(PWHatching::kColourKey, std::function<QVariant(const PWHatching&)>([](const PWHatching& hatching) {
                   return pw::renderers::colourToVariant(hatching.colour());
               }),
               std::function<void(PWHatching&, const QVariant&)>([](PWHatching& hatching, const QVariant& value) {
                   hatching.setColour(
                       pw::renderers::colourFromVariant(value, QStringLiteral("-[PWHatching setColour:]")));
               }));
    b.property(PWHatching::kWidthKey, &PWHatching::width, &PWHatching::setWidth);
    b.validator(PWHatching::kWidthKey, [](PWHatching&, QVariant* value, pf::Error* error) {
        return validateNumber(value, 0.0, PWHatching::kMaxWidth, QStringLiteral("The line width"), error);
    });
    b.property(PWHatching::kSpacingKey, &PWHatching::spacing, &PWHatching::setSpacing);
    b.validator(PWHatching::kSpacingKey, [](PWHatching&, QVariant* value, pf::Error* error) {
        return validateNumber(value, PWHatching::kMinSpacing, PWHatching::kMaxSpacing, QStringLiteral("The spacing"),
                              error);
    });
    b.property(PWHatching::kLeadInProportionKey, &PWHatching::leadInProportion, &PWHatching::setLeadInProportion);
    b.validator(PWHatching::kLeadInProportionKey, [](PWHatching&, QVariant* value, pf::Error* error) {
        return validateNumber(value, 0.0, 1.0, QStringLiteral("The lead-in"), error);
    });
    b.property(PWHatching::kAngleInDegreesKey, &PWHatching::angleInDegrees, &PWHatching::setAngleInDegrees);
    b.validator(PWHatching::kAngleInDegreesKey, [](PWHatching&, QVariant* value, pf::Error* error) {
        // The angle bound is only a sanity range; setAngleInDegrees itself accepts any finite
        // value.
        return validateNumber(value, -1e9, 1e9, QStringLiteral("The angle"), error);
    });
    b.property(PWHatching::kAngleIsRelativeToObjectKey, &PWHatching::angleIsRelativeToObject,
               &PWHatching::setAngleIsRelativeToObject);
    b.property(PWHatching::kRoughnessKey, &PWHatching::roughness, &PWHatching::setRoughness);
    b.validator(PWHatching::kRoughnessKey, [](PWHatching&, QVariant* value, pf::Error* error) {
        return validateNumber(value, 0.0, 1.0, QStringLiteral("The roughness"), error);
    });
    b.property(PWHatching::kWobblynessKey, &PWHatching::wobblyness, &PWHatching::setWobblyness);
    b.validator(PWHatching::kWobblynessKey, [](PWHatching&, QVariant* value, pf::Error* error) {
        return validateNumber(value, 0.0, PWHatching::kMaxWobblyness, QStringLiteral("The wobble"), error);
    });
    b.property(PWHatching::kLineCapStyleKey, &PWHatching::lineCapStyle, &PWHatching::setLineCapStyle);
    b.property(PWHatching::kLineJoinStyleKey, &PWHatching::lineJoinStyle, &PWHatching::setLineJoinStyle);
    b.property(PWHatching::kDashKey, &PWHatching::dash, &PWHatching::setDash);
}

PWHatching::PWHatching() = default;

// The dash is duplicated through its own copy(), so the new hatching never shares a dash object
// with the original; a null dash stays null.
PWHatching::PWHatching(const PWHatching& other)
    : PWRasterizer(other), m_colour(other.m_colour), m_width(other.m_width), m_spacing(other.m_spacing),
      m_leadIn(other.m_leadIn), m_angle(other.m_angle), m_angleIsRelative(other.m_angleIsRelative),
      m_roughness(other.m_roughness), m_wobblyness(other.m_wobblyness), m_lineCap(other.m_lineCap),
      m_lineJoin(other.m_lineJoin),
      m_dash(other.m_dash ? std::static_pointer_cast<PWStrokeDash>(other.m_dash->copy()) : nullptr)
{
}

void PWHatching::setColour(const pf::Color& colour)
{
    changeProperty(m_colour, colour, kColourKey);
}

void PWHatching::setWidth(double width)
{
    // NaN is refused because std::clamp returns NaN unchanged, since every comparison with it is
    // false; infinities are clamped like any other value.
    if (std::isnan(width))
        return PF_LOG("PWHatching: width NaN refused");
    changeProperty(m_width, std::clamp(width, 0.0, kMaxWidth), kWidthKey);
}

void PWHatching::setSpacing(double spacing)
{
    if (std::isnan(spacing))
        return PF_LOG("PWHatching: spacing NaN refused");
    // The lower clamp at kMinSpacing keeps the line loop in hatchLinesForPath from stepping by
    // zero.
    changeProperty(m_spacing, std::clamp(spacing, kMinSpacing, kMaxSpacing), kSpacingKey);
}

void PWHatching::setLeadInProportion(double proportion)
{
    if (std::isnan(proportion))
        return PF_LOG("PWHatching: lead-in NaN refused");
    changeProperty(m_leadIn, std::clamp(proportion, 0.0, 1.0), kLeadInProportionKey);
}

void PWHatching::setAngleInDegrees(double degrees)
{
    // The angle is never clamped or wrapped, only required to be finite, so 405 stays 405.
    if (!std::isfinite(degrees))
        return PF_LOG("PWHatching: angle %f refused", degrees);
    changeProperty(m_angle, degrees, kAngleInDegreesKey);
}

void PWHatching::setAngleIsRelativeToObject(bool relative)
{
    changeProperty(m_angleIsRelative, relative, kAngleIsRelativeToObjectKey);
}

void PWHatching::setRoughness(double roughness)
{
    if (std::isnan(roughness))
        return PF_LOG("PWHatching: roughness NaN refused");
    changeProperty(m_roughness, std::clamp(roughness, 0.0, 1.0), kRoughnessKey);
}

void PWHatching::setWobblyness(double wobblyness)
{
    if (std::isnan(wobblyness))
        return PF_LOG("PWHatching: wobblyness NaN refused");
    changeProperty(m_wobblyness, std::clamp(wobblyness, 0.0, kMaxWobblyness), kWobblynessKey);
}

void PWHatching::setLineCapStyle(pf::BezierPath::LineCap cap)
{
    // The cast lets an out-of-range enum value be tested and logged as an integer.
    if (!validCap(int(cap)))
        return PF_LOG("PWHatching: line cap style %d refused", int(cap));
    changeProperty(m_lineCap, cap, kLineCapStyleKey);
}

void PWHatching::setLineJoinStyle(pf::BezierPath::LineJoin join)
{
    if (!validJoin(int(join)))
        return PF_LOG("PWHatching: line join style %d refused", int(join));
    changeProperty(m_lineJoin, join, kLineJoinStyleKey);
}

void PWHatching::setDash(const pf::Ref<PWStrokeDash>& dash)
{
    changeProperty(m_dash, dash, kDashKey);
}

// Builds horizontal lines in the hatching's turned frame, one per spacing step, then turns them
// back into the path's coordinates. The lines overshoot the area and are left unclipped;
// renderHatching clips them to the shape.
pf::Ref<pf::BezierPath> PWHatching::hatchLinesForPath(const pf::BezierPath& path, double extraDegrees,
                                                      quint64 seed) const
{
    auto lines = pf::BezierPath::path();
    if (path.isEmpty())
        return lines;
    // Lines run along x in the hatching's own frame; the path is measured in that frame.
    const pw::renderers::TurnedFrame frame = pw::renderers::turnedFrameForPath(path, m_angle + extraDegrees);
    const QRectF& area = frame.area;
    if (!area.isValid() && area.height() <= 0.0 && area.width() <= 0.0)
        return lines;
    // Spacing is raised to area height / kMaxLines when that is larger, which caps the line count
    // for tall areas whatever m_spacing says.
    const double spacing = std::max(m_spacing, area.height() / kMaxLines);
    // Each line extends past both sides by the stroke width, the wobble amount and one more unit,
    // so caps and wobble leave no gap at the area's edges.
    const double reach = m_width + m_wobblyness + 1.0;
    // One random state starts at seed and is shared by the jitter and wobble steps of every line.
    quint64 state = seed;
    for (int k = 0;; ++k) {
        // Example: top 0, height 100, spacing 8, lead-in 0.5 gives y = 4, 12, … 100, so k runs 0
        // to 12 for 13 lines; k > kMaxLines is a backstop on the count.
        double y = area.top() + (m_leadIn + k) * spacing;
        if (y > area.bottom() || k > kMaxLines)
            break;
        if (m_roughness > 0.0)
            y += pw::renderers::signedRandom(state) * m_roughness * spacing / 2.0;
        auto line = pf::BezierPath::path();
        line->moveTo(QPointF(area.left() - reach, y));
        line->lineTo(QPointF(area.right() + reach, y));
        if (m_wobblyness > 0.0)
            line = pw::renderers::roughenedPath(*line, m_wobblyness, state ^ quint64(k));
        lines->appendPath(*line);
    }
    // The turn maps the horizontal lines back to the requested angle around the path.
    lines->transform(frame.turn);
    return lines;
}

void PWHatching::renderHatching(const pf::BezierPath& path, double extraDegrees, quint64 seed)
{
    pf::GraphicsContext* context = pf::GraphicsContext::current();
    // Nothing is drawn without a current context, for an empty path, or for an invalid or fully
    // transparent colour.
    if (!context || path.isEmpty() || !m_colour.isValid() || m_colour.alphaComponent() <= 0.0)
        return;
    const pf::Ref<pf::BezierPath> lines = hatchLinesForPath(path, extraDegrees, seed);
    if (lines->isEmpty())
        return;
    // The saver restores the context on return, so the clip added next does not leak to later
    // drawing.
    pf::GraphicsStateSaver saver(context);
    context->addClip(path);
    lines->setLineWidth(m_width);
    lines->setLineCapStyle(m_lineCap);
    lines->setLineJoinStyle(m_lineJoin);
    // The dash is applied after width, cap and join are set on the same path.
    if (m_dash)
        m_dash->applyToPath(*lines);
    context->setColour(m_colour);
    context->strokePath(*lines);
}

void PWHatching::render(const PWRenderable& object)
{
    if (!pf::GraphicsContext::current())
        return;
    const pf::Ref<pf::BezierPath> path = pathForObject(object);
    if (!path)
        return;
    // Object angles are radians; an angle of π/2 adds 90 degrees to the hatching's own angle.
    const double extra = m_angleIsRelative ? object.angle() * 180.0 / M_PI : 0.0;
    // The seed depends only on the path and the object's geometry checksum.
    renderHatching(*path, extra, pw::renderers::seedForPath(*path, object.geometryChecksum()));
}

void PWHatching::renderPath(const pf::BezierPath& path)
{
    // A bare path has no object angle or checksum, so the extra angle is 0 and the checksum passed
    // is 0.
    renderHatching(path, 0.0, pw::renderers::seedForPath(path, 0));
}

// The path's bounds suffice because renderHatching clips every line to the path.
QRectF PWHatching::boundsNeededForObject(const PWRenderable& object) const
{
    const pf::Ref<pf::BezierPath> path = pathForObject(object);
    return path && !path->isEmpty() ? path->bounds() : QRectF();
}

QString PWHatching::displayName() const
{
    return QStringLiteral("Hatch Fill");
}

QStringList PWHatching::observableKeyPaths() const
{
    return PWRasterizer::observableKeyPaths()
        << kColourKey << kWidthKey << kSpacingKey << kLeadInProportionKey << kAngleInDegreesKey << kRoughnessKey
        << kWobblynessKey << kLineCapStyleKey << kLineJoinStyleKey << kDashKey << kAngleIsRelativeToObjectKey;
}

// The base class registers its names first, then each hatching property gets its own.
void PWHatching::registerActionNames() const
{
    PWRasterizer::registerActionNames();
    setActionName(QStringLiteral("#kind# Colour"), kColourKey);
    setActionName(QStringLiteral("#kind# Line Width"), kWidthKey);
    setActionName(QStringLiteral("#kind# Spacing"), kSpacingKey);
    setActionName(QStringLiteral("#kind# Lead-In"), kLeadInProportionKey);
    setActionName(QStringLiteral("#kind# Angle"), kAngleInDegreesKey);
    setActionName(QStringLiteral("#kind# Relative Angle"), kAngleIsRelativeToObjectKey);
    setActionName(QStringLiteral("#kind# Roughness"), kRoughnessKey);
    setActionName(QStringLiteral("#kind# Wobble"), kWobblynessKey);
    setActionName(QStringLiteral("#kind# Line Cap"), kLineCapStyleKey);
    setActionName(QStringLiteral("#kind# Line Join"), kLineJoinStyleKey);
    setActionName(QStringLiteral("#kind# Dash"), kDashKey);
}

// Goes through the copy constructor, so the dash is duplicated too.
pf::Ref<pf::Object> PWHatching::copy() const
{
    return std::make_shared<PWHatching>(*this);
}

// The cast relies on the base comparison having passed first; the dash is compared with sameValue
// rather than by pointer.
bool PWHatching::isEqual(const pf::Reflective* other) const
{
    if (!PWRasterizer::isEqual(other))
        return false;
    const auto* h = static_cast<const PWHatching*>(other);
    return h->m_colour == m_colour && h->m_width == m_width && h->m_spacing == m_spacing && h->m_leadIn == m_leadIn
        && h->m_angle == m_angle && h->m_angleIsRelative == m_angleIsRelative && h->m_roughness == m_roughness
        && h->m_wobblyness == m_wobblyness && h->m_lineCap == m_lineCap && h->m_lineJoin == m_lineJoin
        && sameValue(h->m_dash, m_dash);
}

void PWHatching::encodeWithCoder(pf::KeyedArchiver& coder) const
{
    PWRasterizer::encodeWithCoder(coder);
    // An invalid colour is archived as a null object; initWithCoder turns null back into a default
    // pf::Color.
    coder.encodeObject(m_colour.isValid() ? std::make_shared<pf::Color>(m_colour) : nullptr, kColourArchiveKey);
    coder.encodeDouble(m_width, kWidthArchiveKey);
    coder.encodeDouble(m_spacing, kSpacingArchiveKey);
    coder.encodeDouble(m_leadIn, kLeadInArchiveKey);
    coder.encodeDouble(m_angle, kAngleArchiveKey);
    coder.encodeBool(m_angleIsRelative, kRelativeArchiveKey);
    coder.encodeDouble(m_roughness, kRoughnessArchiveKey);
    coder.encodeDouble(m_wobblyness, kWobblynessArchiveKey);
    coder.encodeInt32(int(m_lineCap), kCapArchiveKey);
    coder.encodeInt32(int(m_lineJoin), kJoinArchiveKey);
    // A null dash is encoded as is, and decoding gives null back.
    coder.encodeObject(m_dash, kDashArchiveKey);
}

void PWHatching::initWithCoder(pf::KeyedUnarchiver& coder)
{
    using pw::renderers::clampedValue;
    PWRasterizer::initWithCoder(coder);
    const pf::Ref<pf::Color> colour = coder.decodeObjectOfClass<pf::Color>(kColourArchiveKey);
    m_colour = colour ? *colour : pf::Color();
    // clampedValue keeps the decoded number within the range and otherwise falls back to its last
    // argument, here 0.5.
    m_width = clampedValue(coder.decodeDouble(kWidthArchiveKey), 0.0, kMaxWidth, 0.5);
    // A missing or zero spacing is raised to the least one, never left to loop.
    m_spacing = clampedValue(coder.decodeDouble(kSpacingArchiveKey), kMinSpacing, kMaxSpacing, 8.0);
    m_leadIn = clampedValue(coder.decodeDouble(kLeadInArchiveKey), 0.0, 1.0, 0.0);
    const double angle = coder.decodeDouble(kAngleArchiveKey);
    // A missing or non-finite angle becomes 45 degrees.
    m_angle = std::isfinite(angle) ? angle : 45.0;
    m_angleIsRelative = coder.decodeBool(kRelativeArchiveKey);
    m_roughness = clampedValue(coder.decodeDouble(kRoughnessArchiveKey), 0.0, 1.0, 0.0);
    m_wobblyness = clampedValue(coder.decodeDouble(kWobblynessArchiveKey), 0.0, kMaxWobblyness, 0.0);
    const int cap = coder.decodeInt32(kCapArchiveKey);
    // An out-of-range stored cap falls back to Butt; the join below falls back to Miter.
    m_lineCap = validCap(cap) ? pf::BezierPath::LineCap(cap) : pf::BezierPath::LineCap::Butt;
    const int join = coder.decodeInt32(kJoinArchiveKey);
    m_lineJoin = validJoin(join) ? pf::BezierPath::LineJoin(join) : pf::BezierPath::LineJoin::Miter;
    // A missing or wrong-class dash decodes as null, which means undashed lines.
    m_dash = coder.decodeObjectOfClass<PWStrokeDash>(kDashArchiveKey);
}
