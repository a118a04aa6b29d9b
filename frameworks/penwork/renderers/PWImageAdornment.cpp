/*
 * Draws an image over a shape, placed at the object's centre with scaling, rotation, opacity,
 * compositing and optional clipping to the shape's path. render and renderPath compute a placement
 * with imageTransform and pass it to drawImage. boundsNeededForObject uses the same transform to
 * report the area touched. Setters and class validators screen values before changeProperty stores
 * them, and initWithCoder restores archived settings with defaults for missing or invalid entries.
 */
#include "frameworks/penwork/renderers/PWImageAdornment.h"

#include "frameworks/penwork/renderers/PWCompositing.h"
#include "frameworks/penwork/renderers/PWRendererGeometry.h"
#include "frameworks/penwork/styles/PWRendererSupport.h"

#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"
#include "platform/foundation/Log.h"
#include "platform/graphics/GraphicsContext.h"

#include <algorithm>
#include <cmath>

namespace {

// initWithCoder reads these exact strings; changing one makes stored values decode as missing.
const QString kImageArchiveKey = QStringLiteral("pw_imageAdornment_image");
const QString kClippingArchiveKey = QStringLiteral("pw_imageAdornment_clipping");
const QString kScaleArchiveKey = QStringLiteral("pw_imageAdornment_scale");
const QString kOpacityArchiveKey = QStringLiteral("pw_imageAdornment_opacity");
const QString kAngleArchiveKey = QStringLiteral("pw_imageAdornment_angleInDegrees");
const QString kFittingArchiveKey = QStringLiteral("pw_imageAdornment_fittingOption");
const QString kOperationArchiveKey = QStringLiteral("pw_imageAdornment_operation");

// Wraps a message in the foundation domain's invalid-value coder error for the validators below.
pf::Error invalidValue(const QString& what)
{
    return pf::Error::make(pf::kPFFoundationErrorDomain, pf::kErrorCoderInvalidValue, what);
}

// Only the two named clipping values are accepted.
bool validClipping(qint64 clipping)
{
    return clipping == PWImageAdornment::kNoClipping || clipping == PWImageAdornment::kClipToPath;
}

// Fitting options are the inclusive range 0 to kLastFittingOption.
bool validFitting(qint64 option)
{
    return option >= 0 && option <= PWImageAdornment::kLastFittingOption;
}

// An integer property that takes only the values `valid` accepts.
template <class Valid>
std::function<bool(PWImageAdornment&, QVariant*, pf::Error*)> choiceValidator(Valid valid, const QString& what)
{
    // Rejects non-numbers, fractional numbers and numbers that valid refuses; for example 1.5
    // fails because floor gives 1, while 1.0 passes on to valid(1).
    return [valid, what](PWImageAdornment&, QVariant* value, pf::Error* error) {
        const double number = value->toDouble();
        if (!pf::isNumber(*value) || number != std::floor(number) || !valid(qint64(number)))
            return pf::fail(error, invalidValue(what));
        return true;
    };
}

} // namespace

PF_DEFINE_CLASS(PWImageAdornment, PWRasterizer)
{
    using pw::renderers::validateNumber;
    b.protocol(pf::kCodingProtocol);
    b.property(PWImageAdornment::kImageKey, &PWImageAdornment::image, &PWImageAdornment::setImage);
    // An empty variant is accepted, so the image can be cleared; any other value must convert to
    // QImage.
    b.validator(PWImageAdornment::kImageKey, [](PWImageAdornment&, QVariant* value, pf::Error* error) {
        if (value->isValid() && !value->canConvert<QImage>())
            return pf::fail(error, invalidValue(QStringLiteral("The adornment must be an image.")));
        return true;
    });
    b.property(PWImageAdornment::kClippingKey, &PWImageAdornment::clipping, &PWImageAdornment::setClipping);
    b.validator(PWImageAdornment::kClippingKey, choiceValidator(validClipping, QStringLiteral("Unknown clipping.")));
    b.property(PWImageAdornment::kScaleKey, &PWImageAdornment::scale, &PWImageAdornment::setScale);
    b.validator(PWImageAdornment::kScaleKey, [](PWImageAdornment&, QVariant* value, pf::Error* error) {
        return validateNumber(value, PWImageAdornment::kMinScale, PWImageAdornment::kMaxScale,
                              QStringLiteral("The scale"), error);
    });
    b.property(PWImageAdornment::kOpacityKey, &PWImageAdornment::opacity, &PWImageAdornment::setOpacity);
    b.validator(PWImageAdornment::kOpacityKey, [](PWImageAdornment&, QVariant* value, pf::Error* error) {
        return validateNumber(value, 0.0, 1.0, QStringLiteral("The opacity"), error);
    });
    b.property(PWImageAdornment::kAngleInDegreesKey, &PWImageAdornment::angleInDegrees,
               &PWImageAdornment::setAngleInDegrees);
    b.validator(PWImageAdornment::kAngleInDegreesKey, [](PWImageAdornment&, QVariant* value, pf::Error* error) {
        return validateNumber(value, -1e9, 1e9, QStringLiteral("The angle"), error);
    });
    b.property(PWImageAdornment::kFittingOptionKey, &PWImageAdornment::fittingOption,
               &PWImageAdornment::setFittingOption);
    b.validator(PWImageAdornment::kFittingOptionKey,
                choiceValidator(validFitting, QStringLiteral("Unknown fitting option.")));
    b.property(PWImageAdornment::kOperationKey, &PWImageAdornment::operation, &PWImageAdornment::setOperation);
    // The INT_MAX test comes first so the narrowing to int cannot wrap a large value into an
    // accepted one.
    b.validator(PWImageAdornment::kOperationKey,
                choiceValidator([](qint64 v) { return v <= INT_MAX && pw::renderers::isCompositingValue(int(v)); },
                                QStringLiteral("Unknown compositing operation.")));
}

PWImageAdornment::PWImageAdornment() = default;

// Only the image is set; every other setting keeps its default.
PWImageAdornment::PWImageAdornment(const QImage& image) : m_image(image)
{
}

void PWImageAdornment::setImage(const QImage& image)
{
    changeProperty(m_image, image, kImageKey);
}

void PWImageAdornment::setClipping(unsigned clipping)
{
    // Unknown clipping values are logged and leave the current value unchanged.
    if (!validClipping(clipping))
        return PF_LOG("PWImageAdornment: clipping %u refused", clipping);
    changeProperty(m_clipping, clipping, kClippingKey);
}

void PWImageAdornment::setScale(double scale)
{
    if (std::isnan(scale))
        return PF_LOG("PWImageAdornment: scale NaN refused");
    // NaN is refused because std::clamp would pass it through; everything else is clamped into
    // kMinScale to kMaxScale.
    changeProperty(m_scale, std::clamp(scale, kMinScale, kMaxScale), kScaleKey);
}

void PWImageAdornment::setOpacity(double opacity)
{
    if (std::isnan(opacity))
        return PF_LOG("PWImageAdornment: opacity NaN refused");
    changeProperty(m_opacity, std::clamp(opacity, 0.0, 1.0), kOpacityKey);
}

void PWImageAdornment::setAngleInDegrees(double degrees)
{
    if (!std::isfinite(degrees))
        return PF_LOG("PWImageAdornment: angle %f refused", degrees);
    changeProperty(m_angle, degrees, kAngleInDegreesKey);
}

void PWImageAdornment::setFittingOption(int option)
{
    if (!validFitting(option))
        return PF_LOG("PWImageAdornment: fitting option %d refused", option);
    changeProperty(m_fitting, option, kFittingOptionKey);
}

void PWImageAdornment::setOperation(unsigned operation)
{
    // Values above kLastCompositingValue are logged and refused.
    if (operation > unsigned(pw::renderers::kLastCompositingValue))
        return PF_LOG("PWImageAdornment: compositing operation %u refused", operation);
    changeProperty(m_operation, operation, kOperationKey);
}

// Builds the image-to-context transform: shift the image so its centre is the origin, scale,
// rotate by the object angle plus the adornment's own angle, then move to centre.
QTransform PWImageAdornment::imageTransform(const QSizeF& size, const QPointF& centre, double radians) const
{
    QTransform placing;
    // A null image gets the identity transform and draws nothing later.
    if (m_image.isNull())
        return placing;
    const double w = m_image.width();
    const double h = m_image.height();
    double sx = m_scale;
    double sy = m_scale;
    // Example for a 200×100 image in a 100×100 area: FitProportionally gives sx = sy = min(0.5, 1)
    // = 0.5, drawing 100×50; StretchToFill gives 0.5 and 1.0; any other option uses m_scale for
    // both axes.
    if (m_fitting == FitProportionally) {
        sx = sy = std::min(size.width() / w, size.height() / h);
    } else if (m_fitting == StretchToFill) {
        sx = size.width() / w;
        sy = size.height() / h;
    }
    // QTransform applies later calls first to points, so the final translate by -w/2, -h/2 acts on
    // the image before scaling and rotation.
    placing.translate(centre.x(), centre.y());
    placing.rotateRadians(radians + m_angle * M_PI / 180.0);
    // A non-finite factor becomes 0, which makes the determinant 0 so that drawImage skips
    // drawing.
    placing.scale(std::isfinite(sx) ? sx : 0.0, std::isfinite(sy) ? sy : 0.0);
    placing.translate(-w / 2.0, -h / 2.0);
    return placing;
}

void PWImageAdornment::drawImage(const pf::BezierPath& path, const QTransform& placing)
{
    pf::GraphicsContext* context = pf::GraphicsContext::current();
    // Skips drawing without a context, with no image, with zero opacity, or when the placement
    // collapses the image to no area.
    if (!context || m_image.isNull() || m_opacity <= 0.0 || placing.determinant() == 0.0)
        return;
    // The saver undoes the clip, composition mode, opacity and transform changes below when the
    // method returns.
    pf::GraphicsStateSaver saver(context);
    if (m_clipping == kClipToPath)
        context->addClip(path);
    QPainter& painter = context->painter();
    painter.setCompositionMode(pw::renderers::compositionModeForValue(int(m_operation)));
    // Opacity multiplies whatever opacity the painter already has, so a half-transparent context
    // at 0.5 gives 0.25.
    painter.setOpacity(painter.opacity() * m_opacity);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The placement is combined with the painter's current transform rather than replacing it.
    painter.setTransform(placing, true);
    painter.drawImage(QPointF(0, 0), m_image);
}

void PWImageAdornment::render(const PWRenderable& object)
{
    if (!pf::GraphicsContext::current())
        return;
    const pf::Ref<pf::BezierPath> path = pathForObject(object);
    if (!path || path->isEmpty())
        return;
    // An object is placed at its location, with its own size and angle.
    drawImage(*path, imageTransform(object.size(), object.location(), object.angle()));
}

void PWImageAdornment::renderPath(const pf::BezierPath& path)
{
    if (path.isEmpty())
        return;
    // A bare path has no object, so its bounds give the size and centre and the rotation is only
    // the adornment's own angle.
    const QRectF bounds = path.bounds();
    drawImage(path, imageTransform(bounds.size(), bounds.center(), 0.0));
}

QRectF PWImageAdornment::boundsNeededForObject(const PWRenderable& object) const
{
    const pf::Ref<pf::BezierPath> path = pathForObject(object);
    if (!path || path->isEmpty() || m_image.isNull())
        return QRectF();
    const QTransform placing = imageTransform(object.size(), object.location(), object.angle());
    // The image rectangle is mapped through the same placement as drawing and padded one unit each
    // way.
    QRectF area = placing.mapRect(QRectF(QPointF(0, 0), QSizeF(m_image.size()))).adjusted(-1, -1, 1, 1);
    if (m_clipping == kClipToPath)
        area &= path->bounds().adjusted(-1, -1, 1, 1);
    return area;
}

QString PWImageAdornment::displayName() const
{
    return QStringLiteral("Image Fill");
}

QStringList PWImageAdornment::observableKeyPaths() const
{
    return PWRasterizer::observableKeyPaths() << kClippingKey << kImageKey << kScaleKey << kOpacityKey
                                              << kAngleInDegreesKey << kFittingOptionKey << kOperationKey;
}

void PWImageAdornment::registerActionNames() const
{
    PWRasterizer::registerActionNames();
    setActionName(QStringLiteral("#kind# Image"), kImageKey);
    setActionName(QStringLiteral("#kind# Clipping"), kClippingKey);
    setActionName(QStringLiteral("#kind# Scale"), kScaleKey);
    setActionName(QStringLiteral("#kind# Opacity"), kOpacityKey);
    setActionName(QStringLiteral("#kind# Angle"), kAngleInDegreesKey);
    setActionName(QStringLiteral("#kind# Fitting"), kFittingOptionKey);
    setActionName(QStringLiteral("#kind# Compositing"), kOperationKey);
}

pf::Ref<pf::Object> PWImageAdornment::copy() const
{
    return std::make_shared<PWImageAdornment>(*this);
}

bool PWImageAdornment::isEqual(const pf::Reflective* other) const
{
    if (!PWRasterizer::isEqual(other))
        return false;
    const auto* a = static_cast<const PWImageAdornment*>(other);
    // Compares every stored setting after the base comparison has passed.
    return a->m_image == m_image && a->m_clipping == m_clipping && a->m_scale == m_scale && a->m_opacity == m_opacity
        && a->m_angle == m_angle && a->m_fitting == m_fitting && a->m_operation == m_operation;
}

void PWImageAdornment::encodeWithCoder(pf::KeyedArchiver& coder) const
{
    PWRasterizer::encodeWithCoder(coder);
    // The image is stored as data through imageToData and restored with imageFromData.
    coder.encodeData(pw::renderers::imageToData(m_image), kImageArchiveKey);
    coder.encodeInt32(qint32(m_clipping), kClippingArchiveKey);
    coder.encodeDouble(m_scale, kScaleArchiveKey);
    coder.encodeDouble(m_opacity, kOpacityArchiveKey);
    coder.encodeDouble(m_angle, kAngleArchiveKey);
    coder.encodeInt32(m_fitting, kFittingArchiveKey);
    coder.encodeInt32(qint32(m_operation), kOperationArchiveKey);
}

void PWImageAdornment::initWithCoder(pf::KeyedUnarchiver& coder)
{
    using pw::renderers::clampedValue;
    PWRasterizer::initWithCoder(coder);
    m_image = pw::renderers::imageFromData(coder.decodeData(kImageArchiveKey));
    const qint32 clipping = coder.decodeInt32(kClippingArchiveKey);
    m_clipping = validClipping(clipping) ? unsigned(clipping) : kNoClipping;
    // containsValueForKey separates an absent key from a stored value, so absent scale and opacity
    // default to 1.0.
    m_scale = coder.containsValueForKey(kScaleArchiveKey)
        ? clampedValue(coder.decodeDouble(kScaleArchiveKey), kMinScale, kMaxScale, 1.0)
        : 1.0;
    m_opacity = coder.containsValueForKey(kOpacityArchiveKey)
        ? clampedValue(coder.decodeDouble(kOpacityArchiveKey), 0.0, 1.0, 1.0)
        : 1.0;
    const double angle = coder.decodeDouble(kAngleArchiveKey);
    m_angle = std::isfinite(angle) ? angle : 0.0;
    const qint32 fitting = coder.decodeInt32(kFittingArchiveKey);
    m_fitting = validFitting(fitting) ? fitting : FitProportionally;
    // A missing or unrecognised operation falls back to 2, the same value the setter path would
    // store.
    const qint32 operation =
        coder.containsValueForKey(kOperationArchiveKey) ? coder.decodeInt32(kOperationArchiveKey) : 2;
    m_operation = pw::renderers::isCompositingValue(operation) ? unsigned(operation) : 2u;
}
