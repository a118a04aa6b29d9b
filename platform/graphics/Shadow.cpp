/*
 * Implements the shadow value, whose offset, blur radius and colour are key-value coded and
 * archived, and draws it under a shape. The setters clean up their input and announce a change
 * only when the stored value differs, and decoding goes through the same setters. drawWithShadow
 * calls castShadow and then the shape. castShadow draws the shape into an off-screen layer that
 * covers the visible device area plus the blur's reach, takes its alpha, blurs it with three box
 * passes, tints it and composites it in device pixels. The scale limit lives in the user defaults
 * and is read on each cast.
 */
#include "platform/graphics/Shadow.h"

#include "platform/graphics/DevicePixels.h"

#include "platform/foundation/UserDefaults.h"

#include "platform/foundation/Exception.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <vector>

// The colour property passes through a QVariant holding a shared Color, with an empty QVariant
// standing for the invalid colour in both directions.
PF_DEFINE_CLASS_NAMED(pf::Shadow, pf::Object, "pf::Shadow")
{
    using pf::Shadow;
    b.protocol(pf::kCodingProtocol);
    b.property(Shadow::kShadowOffsetKey, &Shadow::shadowOffset, &Shadow::setShadowOffset);
    b.property(Shadow::kShadowBlurRadiusKey, &Shadow::shadowBlurRadius, &Shadow::setShadowBlurRadius);
    b.property(
        Shadow::kShadowColorKey, std::function<QVariant(const Shadow&)>([](const Shadow& shadow) {
            const pf::Color& colour = shadow.shadowColor();
            return colour.isValid() ? pf::toVariant(std::make_shared<pf::Color>(colour)) : QVariant();
        }),
        std::function<void(Shadow&, const QVariant&)>([](Shadow& shadow, const QVariant& value) {
            if (!value.isValid()) {
                shadow.setShadowColor(pf::Color());
                return;
            }
            const pf::Ref<pf::Color> colour = pf::objectCast<pf::Color>(value);
            // A valid value that is not a Color throws instead of leaving the colour unchanged.
            if (!colour)
                throw pf::InvalidArgumentException(
                    QStringLiteral("-[pf::Shadow setShadowColor:]: %1 is not a colour").arg(pf::describe(value)));
            shadow.setShadowColor(*colour);
        }));
}

namespace pf {

namespace {

const QString kShadowScaleLimitKey = QStringLiteral("PWShadowScaleLimit");

// Past these the off-screen work would cost more than the shadow is worth: a larger layer is
// rendered at a lower resolution and scaled up, a wider blur is as good as uniform.
constexpr double kMaxLayerPixels = 8.0 * 1024 * 1024;
constexpr double kMaxBoxRadius = 2048.0;

double finiteOrZero(double value)
{
    return std::isfinite(value) ? value : 0.0;
}

// The smallest rect holding every pixel with some alpha.
QRect alphaBounds(const QImage& image)
{
    // The bounds start inverted, so right stays -1 when no pixel has alpha and an empty QRect is
    // returned; pixels are read as 32-bit QRgb values.
    int left = image.width(), right = -1, top = image.height(), bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        int first = -1;
        int last = -1;
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(row[x]) != 0) {
                if (first < 0)
                    first = x;
                last = x;
            }
        }
        if (first < 0)
            continue;
        left = std::min(left, first);
        right = std::max(right, last);
        top = std::min(top, y);
        bottom = y;
    }
    return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

// One box pass of `radius` over `count` values `stride` apart; what lies outside counts as 0.
void boxPass(uchar* values, int count, int stride, int radius, std::vector<uchar>& scratch)
{
    // The line is copied first because results are written in place while the running sum still
    // needs the old values.
    scratch.resize(size_t(count));
    for (int i = 0; i < count; ++i)
        scratch[size_t(i)] = values[qsizetype(i) * stride];
    const int window = 2 * radius + 1;
    long sum = 0;
    // The first window is centred on index 0, so it holds indices 0 to radius; min keeps it inside
    // a line shorter than the radius.
    for (int i = 0; i <= std::min(radius, count - 1); ++i)
        sum += scratch[size_t(i)];
    for (int i = 0; i < count; ++i) {
        values[qsizetype(i) * stride] = uchar((sum + window / 2) / window);
        if (i + radius + 1 < count)
            sum += scratch[size_t(i + radius + 1)];
        if (i - radius >= 0)
            sum -= scratch[size_t(i - radius)];
    }
}

// Three box passes each way: close to a Gaussian of about `radius` standard deviation.
void blurAlpha(QImage& alpha, int radius)
{
    std::vector<uchar> scratch;
    const int stride = int(alpha.bytesPerLine());
    uchar* bits = alpha.bits();
    // Each pass widens the reach by the radius, so three passes reach 3 × radius, the spread
    // castShadow reserves around the shape.
    for (int pass = 0; pass < 3; ++pass) {
        for (int y = 0; y < alpha.height(); ++y)
            boxPass(bits + qsizetype(y) * stride, alpha.width(), 1, radius, scratch);
        for (int x = 0; x < alpha.width(); ++x)
            boxPass(bits + x, alpha.height(), stride, radius, scratch);
    }
}

} // namespace

Shadow::Shadow() : m_color(Color::withWhite(0.0, 1.0 / 3.0))
{
}

void Shadow::setShadowOffset(const QSizeF& offset)
{
    const QSizeF value(finiteOrZero(offset.width()), finiteOrZero(offset.height()));
    if (value != m_offset)
        setObservedValue(m_offset, value, kShadowOffsetKey);
}

void Shadow::setShadowBlurRadius(double radius)
{
    // NaN becomes 0 but positive infinity is kept; castShadow caps the radius it draws with at
    // kMaxBoxRadius.
    const double value = std::isnan(radius) ? 0.0 : std::max(0.0, radius);
    if (value != m_blurRadius)
        setObservedValue(m_blurRadius, value, kShadowBlurRadiusKey);
}

void Shadow::setShadowColor(const Color& colour)
{
    if (colour != m_color)
        setObservedValue(m_color, colour, kShadowColorKey);
}

QRectF Shadow::shadowBoundsForBounds(const QRectF& bounds) const
{
    // United by hand: QRectF::united skips an empty rect, and a point or a line still casts.
    const QRectF object = bounds.normalized();
    // Model coordinates run y-down, so the offset's height is negated: bounds (0, 0, 10, 10),
    // offset (3, 4) and blur 2 give the shadow (3, -4, 10, 10), the union (0, -4) to (13, 10), and
    // grown by 2, (-2, -6) to (15, 12).
    const QRectF shadow = object.translated(m_offset.width(), -m_offset.height());
    const QPointF topLeft(std::min(object.left(), shadow.left()), std::min(object.top(), shadow.top()));
    const QPointF bottomRight(std::max(object.right(), shadow.right()), std::max(object.bottom(), shadow.bottom()));
    return QRectF(topLeft, bottomRight).adjusted(-m_blurRadius, -m_blurRadius, m_blurRadius, m_blurRadius);
}

// Kept in the user defaults, so the limit the user chose holds after a relaunch.
double Shadow::shadowScaleLimit()
{
    bool ok = false;
    const double stored = UserDefaults::standard().cachedObjectForKey(kShadowScaleLimitKey).toDouble(&ok);
    // A missing, non-numeric, infinite or non-positive stored value reads as 0, meaning no limit.
    return ok && std::isfinite(stored) && stored > 0 ? stored : 0.0;
}

void Shadow::setShadowScaleLimit(double limit)
{
    UserDefaults::standard().setDouble(std::isfinite(limit) ? std::max(0.0, limit) : 0.0, kShadowScaleLimitKey);
}

void Shadow::drawWithShadow(QPainter& painter, const std::function<void(QPainter&)>& drawShape, double scale) const
{
    PF_PARAMETER_ASSERT(scale > 0 && std::isfinite(scale));
    // Without a shape or an active painter, neither the shadow nor the shape is drawn.
    if (!drawShape || !painter.isActive())
        return;
    // The shadow goes first so the shape lands on top of it.
    castShadow(painter, drawShape, scale);
    drawShape(painter);
}

void Shadow::castShadow(QPainter& painter, const std::function<void(QPainter&)>& drawShape, double scale) const
{
    if (!m_color.isValid() || m_color.alphaComponent() <= 0.0)
        return;
    QPaintDevice* device = painter.device();
    const QTransform toDevice = painter.deviceTransform();
    // The square root of the determinant's magnitude is the transform's mean scale, unchanged by
    // rotation or flipping: scaling x by 2 and y by 8 gives sqrt 16 = 4 device pixels per unit.
    const double devicePerUser = std::sqrt(std::abs(toDevice.determinant()));
    if (!(devicePerUser > 0) || !std::isfinite(devicePerUser))
        return;
    const double pixelRatio = device->devicePixelRatioF() > 0 ? device->devicePixelRatioF() : 1.0;

    // zoom excludes the device pixel ratio, so the limit caps the same zoom on any screen: with
    // ratio 2, 4 device pixels per unit and scale 1, zoom is 2; a limit of 1.5 caps it, leaving 3
    // device pixels per unit.
    double zoom = devicePerUser / pixelRatio * scale;
    const double limit = shadowScaleLimit();
    if (limit > 0 && zoom > limit)
        zoom = limit;
    const double devicePerBase = zoom * pixelRatio;
    // Device pixels run y-down and the offset y-up, whatever the transform does.
    const QPointF offset(m_offset.width() * devicePerBase, -m_offset.height() * devicePerBase);
    if (!std::isfinite(offset.x()) || !std::isfinite(offset.y()))
        return;
    // Half the blur radius in device pixels: blur 4 at 2 device pixels per unit gives radius 4,
    // and spread 12.
    const int boxRadius = int(std::lround(std::min(m_blurRadius * devicePerBase / 2.0, kMaxBoxRadius)));
    const int spread = 3 * boxRadius;

    // Only shadow that can show is worth making: the device pixels within the clip and the
    // area being repainted, and the shape within reach of the blur around them.
    const QRectF visible = DevicePixels::paintableRect(painter);
    if (visible.isEmpty())
        return;
    const QRect region = visible.toAlignedRect().adjusted(-spread, -spread, spread, spread);
    const double area = double(region.width()) * double(region.height());
    // Larger regions are drawn reduced so that the layer holds about kMaxLayerPixels: a 4096 ×
    // 4096 region gives sqrt(1/2) ≈ 0.707 and a 2897 × 2897 layer.
    const double reduction = area > kMaxLayerPixels ? std::sqrt(kMaxLayerPixels / area) : 1.0;

    // The shape, already moved by the offset, in a layer over the region.
    QImage layer(std::max(1, int(std::ceil(region.width() * reduction))),
                 std::max(1, int(std::ceil(region.height() * reduction))), QImage::Format_ARGB32_Premultiplied);
    if (layer.isNull())
        return;
    // The layer's alpha alone decides the shadow, so it must start clear.
    layer.fill(Qt::transparent);
    // Same resolution as the device, so that text measured in points comes out the same size.
    layer.setDotsPerMeterX(int(std::lround(device->logicalDpiX() / 0.0254)));
    layer.setDotsPerMeterY(int(std::lround(device->logicalDpiY() / 0.0254)));
    {
        QPainter shape(&layer);
        shape.setRenderHints(painter.renderHints());
        shape.setPen(painter.pen());
        shape.setBrush(painter.brush());
        shape.setFont(painter.font());
        // QTransform products apply left to right: user space to device, then shifted by the
        // offset and by the region's origin so that the region's corner is the layer's (0, 0),
        // then scaled by the reduction.
        shape.setTransform(toDevice * QTransform::fromTranslate(offset.x() - region.x(), offset.y() - region.y())
                           * QTransform::fromScale(reduction, reduction));
        drawShape(shape);
    }

    // The inner QPainter ended at the closing brace, so the layer is finished here.
    const QRect shapeBounds = alphaBounds(layer);
    if (shapeBounds.isEmpty())
        return;
    const int layerRadius = int(std::lround(boxRadius * reduction));
    const int layerSpread = 3 * layerRadius;
    // Only the shape's alpha bounds plus the three-pass reach are blurred and tinted, not the
    // whole layer.
    const QRect blurArea = shapeBounds.adjusted(-layerSpread, -layerSpread, layerSpread, layerSpread) & layer.rect();
    QImage alpha = layer.copy(blurArea).convertToFormat(QImage::Format_Alpha8);
    // The full layer is released before blurring.
    layer = QImage();
    if (alpha.isNull())
        return;
    if (layerRadius > 0)
        blurAlpha(alpha, layerRadius);

    QImage tinted(alpha.size(), QImage::Format_ARGB32_Premultiplied);
    if (tinted.isNull())
        return;
    tinted.fill(Qt::transparent);
    {
        QPainter tint(&tinted);
        tint.fillRect(tinted.rect(), m_color.brush());
        // The colour fills the image, then DestinationIn keeps it only as far as the blurred alpha
        // covers.
        tint.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        tint.drawImage(0, 0, alpha);
    }

    // Composited in the device pixels it was measured in: for a view drawn into its window's
    // backing store, those lie at the view's place in the window.
    painter.save();
    // If the painter cannot be set to device pixels, no shadow is drawn; the saved state is
    // restored either way.
    if (!DevicePixels::drawInDevicePixels(painter)) {
        painter.restore();
        return;
    }
    if (reduction < 1.0)
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Dividing by the reduction maps layer pixels back to device pixels: with reduction 0.5,
    // region x 100 and a blur area at x 10, 50 wide, the image is drawn at x 120, 100 wide.
    const QRectF target(region.x() + blurArea.x() / reduction, region.y() + blurArea.y() / reduction,
                        blurArea.width() / reduction, blurArea.height() / reduction);
    painter.drawImage(target, tinted);
    painter.restore();
}

bool Shadow::operator==(const Shadow& other) const
{
    return m_offset == other.m_offset && m_blurRadius == other.m_blurRadius && m_color == other.m_color;
}

Ref<Object> Shadow::copy() const
{
    return std::make_shared<Shadow>(*this);
}

bool Shadow::isEqual(const Reflective* other) const
{
    // A null pointer or anything other than a Shadow compares unequal.
    const auto* shadow = dynamic_cast<const Shadow*>(other);
    return shadow && *this == *shadow;
}

QString Shadow::description() const
{
    return QStringLiteral("<pf::Shadow offset (%1, %2) blur %3 %4>")
        .arg(m_offset.width())
        .arg(m_offset.height())
        .arg(m_blurRadius)
        .arg(m_color.description());
}

void Shadow::encodeWithCoder(KeyedArchiver& coder) const
{
    coder.encodeSize(m_offset, kShadowOffsetKey);
    coder.encodeDouble(m_blurRadius, kShadowBlurRadiusKey);
    // An invalid colour is archived as a null object, which initWithCoder reads back as an invalid
    // colour.
    coder.encodeObject(m_color.isValid() ? std::make_shared<Color>(m_color) : nullptr, kShadowColorKey);
}

void Shadow::initWithCoder(KeyedUnarchiver& coder)
{
    // Decoded values pass through the setters, so they are cleaned up and observers are told of
    // changes.
    setShadowOffset(coder.decodeSize(kShadowOffsetKey));
    setShadowBlurRadius(coder.decodeDouble(kShadowBlurRadiusKey));
    const Ref<Color> colour = coder.decodeObjectOfClass<Color>(kShadowColorKey);
    setShadowColor(colour ? *colour : Color());
}

} // namespace pf
