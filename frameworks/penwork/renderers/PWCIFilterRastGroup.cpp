/*
 * Draws a group's members through one filter picked by name from a fixed table, which gives each
 * name a kind (blur, invert or monochrome), a blur variant and a radius in points. render paints
 * the children into a PWOffscreenLayer, changes that image in place and composites it back. The
 * layer's bounds and its device-pixel margin both come from filterReach, so the blurred spill is
 * not cut off. The name goes through key-value coding with a validator and a length limit, and
 * decoding drops overlong names.
 */
#include "frameworks/penwork/renderers/PWCIFilterRastGroup.h"

#include "frameworks/penwork/renderers/PWImageBlur.h"
#include "frameworks/penwork/renderers/PWOffscreenLayer.h"

#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"
#include "platform/foundation/Log.h"
#include "platform/graphics/GraphicsContext.h"

#include <cmath>
#include <optional>

namespace {

const QString kFilterNameArchiveKey = QStringLiteral("pw_ciFilterGroup_filterName");

enum class FilterKind { Blur, Invert, Mono };

struct Filter {
    const char* name;
    FilterKind kind;
    pw::renderers::BlurKind blur;
    double radius; // points
};

// The blur kind and radius in the CIColorInvert and CIPhotoEffectMono rows are never read:
// filterReach returns 0 for non-blur kinds, and render dispatches on kind.
constexpr Filter kFilters[] = {
    {"CIGaussianBlur", FilterKind::Blur, pw::renderers::BlurKind::Gaussian, 10.0},
    {"CIBoxBlur", FilterKind::Blur, pw::renderers::BlurKind::Box, 10.0},
    {"CIDiscBlur", FilterKind::Blur, pw::renderers::BlurKind::Disc, 8.0},
    {"CIMotionBlur", FilterKind::Blur, pw::renderers::BlurKind::Motion, 20.0},
    {"CIColorInvert", FilterKind::Invert, pw::renderers::BlurKind::Gaussian, 0.0},
    {"CIPhotoEffectMono", FilterKind::Mono, pw::renderers::BlurKind::Gaussian, 0.0},
};

// A linear, case-sensitive exact match against the table. An empty or unknown name gives nullopt,
// which every caller treats as "no filter".
std::optional<Filter> filterNamed(const QString& name)
{
    for (const Filter& filter : kFilters) {
        if (name == QLatin1String(filter.name))
            return filter;
    }
    return std::nullopt;
}

// How far the effect spreads past the members, in points. A Gaussian spreads over three radii, the
// other blurs over one, and each gets 1 point of slack: CIGaussianBlur 10 gives 31 and CIDiscBlur
// 8 gives 9.
double filterReach(const Filter& filter)
{
    if (filter.kind != FilterKind::Blur)
        return 0.0;
    return (filter.blur == pw::renderers::BlurKind::Gaussian ? 3.0 * filter.radius : filter.radius) + 1.0;
}

// Both work on premultiplied pixels: inverting takes each channel from the pixel's alpha.
void invert(QImage& image)
{
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = row[x];
            const int a = qAlpha(p);
            // Each channel becomes alpha minus channel, so it never exceeds alpha and the pixel
            // stays valid premultiplied. For example a=128, r=28 gives r=100, and fully
            // transparent pixels stay all zero.
            row[x] = qRgba(a - qRed(p), a - qGreen(p), a - qBlue(p), a);
        }
    }
}

void monochrome(QImage& image)
{
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = row[x];
            // BT.709 luma weights scaled by 10000, with +5000 rounding to the nearest integer. The
            // weights sum to 10000 and each premultiplied channel is at most alpha, so luma never
            // exceeds alpha. Grey 200,200,200 stays 200.
            const int luma = (qRed(p) * 2126 + qGreen(p) * 7152 + qBlue(p) * 722 + 5000) / 10000;
            row[x] = qRgba(luma, luma, luma, qAlpha(p));
        }
    }
}

} // namespace

PF_DEFINE_CLASS(PWCIFilterRastGroup, PWRastGroup)
{
    b.protocol(pf::kCodingProtocol);
    b.property(PWCIFilterRastGroup::kFilterNameKey, &PWCIFilterRastGroup::filterName,
               &PWCIFilterRastGroup::setFilterName);
    // Nil or null is accepted, which clears the filter. Any other value must already be a QString
    // of at most kMaxFilterNameLength characters; a number, for example, fails with an
    // invalid-value error instead of being converted.
    b.validator(PWCIFilterRastGroup::kFilterNameKey, [](PWCIFilterRastGroup&, QVariant* value, pf::Error* error) {
        if (pf::isNilOrNull(*value))
            return true;
        if (value->typeId() != QMetaType::QString
            || value->toString().size() > PWCIFilterRastGroup::kMaxFilterNameLength)
            return pf::fail(error,
                            pf::Error::make(pf::kPFFoundationErrorDomain, pf::kErrorCoderInvalidValue,
                                            QStringLiteral("The filter name must be a short string.")));
        return true;
    });
}

PWCIFilterRastGroup::PWCIFilterRastGroup() = default;

void PWCIFilterRastGroup::setFilterName(const QString& name)
{
    // An overlong name is refused and logged, not truncated, so the current name stays as it was.
    if (name.size() > kMaxFilterNameLength)
        return PF_LOG("PWCIFilterRastGroup: filter name of %lld characters refused", qlonglong(name.size()));
    changeProperty(m_filterName, name, kFilterNameKey);
}

bool PWCIFilterRastGroup::hasKnownFilter() const
{
    return filterNamed(m_filterName).has_value();
}

void PWCIFilterRastGroup::render(const PWRenderable& object)
{
    pf::GraphicsContext* context = pf::GraphicsContext::current();
    if (!context)
        return;
    // With an unknown or empty name the children are drawn directly, without an offscreen layer.
    const std::optional<Filter> filter = filterNamed(m_filterName);
    if (!filter) {
        renderChildren(object);
        return;
    }
    // The square root of the device transform's |determinant| is its average scale from user units
    // to pixels. A 2× zoom gives determinant 4 and scale 2, so a Gaussian reach of 31 points
    // becomes a 62-pixel margin.
    const double devicePerUser = std::sqrt(std::abs(context->painter().deviceTransform().determinant()));
    const int margin = int(std::ceil(filterReach(*filter) * devicePerUser));
    PWOffscreenLayer layer(*context, boundsNeededForObject(object), margin);
    // If no layer could be made, nothing is drawn, not even the unfiltered children.
    if (layer.isNull())
        return;
    layer.paint([&] { renderChildren(object); });
    switch (filter->kind) {
    case FilterKind::Blur:
        // The radius is in points; multiplying by the layer's pixelsPerUnit keeps the blur the
        // same size at any zoom.
        pw::renderers::blurImage(layer.image(), filter->blur, filter->radius * layer.pixelsPerUnit());
        break;
    case FilterKind::Invert: invert(layer.image()); break;
    case FilterKind::Mono: monochrome(layer.image()); break;
    }
    layer.composite();
}

QRectF PWCIFilterRastGroup::boundsNeededForObject(const PWRenderable& object) const
{
    const QRectF members = PWRastGroup::boundsNeededForObject(object);
    const std::optional<Filter> filter = filterNamed(m_filterName);
    // Null member bounds and unknown filters return the members' bounds unchanged. Otherwise every
    // side grows by the reach in user units, 31 points for CIGaussianBlur.
    if (members.isNull() || !filter)
        return members;
    const double reach = filterReach(*filter);
    return members.adjusted(-reach, -reach, reach, reach);
}

QString PWCIFilterRastGroup::displayName() const
{
    return QStringLiteral("Core Image Filter Group");
}

QStringList PWCIFilterRastGroup::observableKeyPaths() const
{
    return PWRastGroup::observableKeyPaths() << kFilterNameKey;
}

void PWCIFilterRastGroup::registerActionNames() const
{
    PWRastGroup::registerActionNames();
    setActionName(QStringLiteral("Change Filter"), kFilterNameKey);
}

pf::Ref<pf::Object> PWCIFilterRastGroup::copy() const
{
    return std::make_shared<PWCIFilterRastGroup>(*this);
}

bool PWCIFilterRastGroup::isEqual(const pf::Reflective* other) const
{
    return PWRastGroup::isEqual(other) && static_cast<const PWCIFilterRastGroup*>(other)->m_filterName == m_filterName;
}

void PWCIFilterRastGroup::encodeWithCoder(pf::KeyedArchiver& coder) const
{
    PWRastGroup::encodeWithCoder(coder);
    coder.encodeString(m_filterName, kFilterNameArchiveKey);
}

void PWCIFilterRastGroup::initWithCoder(pf::KeyedUnarchiver& coder)
{
    PWRastGroup::initWithCoder(coder);
    const QString name = coder.decodeString(kFilterNameArchiveKey);
    // Names over the limit decode as empty, meaning no filter. Shorter unknown names are kept as
    // they are.
    m_filterName = name.size() <= kMaxFilterNameLength ? name : QString();
}
