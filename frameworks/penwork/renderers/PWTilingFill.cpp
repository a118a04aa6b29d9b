/*
 * Fills a path with a repeated raster image at an adjustable opacity, with the tiles anchored at
 * the top-left of the path's bounds. The image is held twice: as raw bytes, which equality and
 * archiving use, and as a decoded QImage, which drawing uses. setImageData is the one setter that
 * changes both, and setImage reaches it by first encoding to PNG. The opacity is kept within 0 to
 * 1, and NaN is refused.
 */
#include "frameworks/penwork/renderers/PWTilingFill.h"

#include "frameworks/penwork/renderers/PWRendererGeometry.h"
#include "frameworks/penwork/styles/PWRendererSupport.h"

#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"
#include "platform/foundation/Log.h"
#include "platform/graphics/GraphicsContext.h"

#include <QBuffer>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {
const QString kImageDataArchiveKey = QStringLiteral("pw_tilingFill_imageData");
const QString kOpacityArchiveKey = QStringLiteral("pw_tilingFill_opacity");
} // namespace

PF_DEFINE_CLASS(PWTilingFill, PWFill)
{
    b.protocol(pf::kCodingProtocol);
    b.property(PWTilingFill::kImageKey, &PWTilingFill::image, &PWTilingFill::setImage);
    b.property(PWTilingFill::kOpacityKey, &PWTilingFill::opacity, &PWTilingFill::setOpacity);
    b.validator(PWTilingFill::kOpacityKey, [](PWTilingFill&, QVariant* value, pf::Error* error) {
        return pw::renderers::validateNumber(value, 0.0, 1.0, QStringLiteral("The opacity"), error);
    });
    b.method("setImageData:",
             std::function<QVariant(PWTilingFill&, const QVariantList&)>(
                 [](PWTilingFill& fill, const QVariantList& arguments) {
                     // With no argument, value(0) gives an empty QVariant and therefore empty
                     // bytes, which clear the image. The bool result tells whether the bytes were
                     // taken.
                     return QVariant(fill.setImageData(arguments.value(0).toByteArray()));
                 }));
}

PWTilingFill::PWTilingFill() = default;

bool PWTilingFill::setImageData(const QByteArray& data, pf::Error* error)
{
    QImage image;
    // Empty bytes mean no image, and any other bytes must decode. This check runs before the
    // equality test, so unreadable bytes fail even when they match the stored ones.
    if (!data.isEmpty()) {
        image = QImage::fromData(data);
        if (image.isNull())
            return pf::fail(error,
                            pf::Error::make(pf::kPFFoundationErrorDomain, pf::kErrorCoderInvalidValue,
                                            QStringLiteral("The tiling image could not be read."),
                                            QStringLiteral("The data is not an image in a known format.")));
    }
    if (data == m_imageData)
        return true;
    // A refused will-change notice leaves both the bytes and the decoded image as they were.
    if (!notifyWillChange(kImageKey))
        return pf::fail(error,
                        pf::Error::make(pf::kPFFoundationErrorDomain, pf::kErrorCoderInvalidValue,
                                        QStringLiteral("The tiling fill is locked.")));
    m_imageData = data;
    m_image = image;
    notifyDidChange(kImageKey);
    return true;
}

void PWTilingFill::setImage(const QImage& image)
{
    QByteArray png;
    // A null image becomes empty bytes and clears the fill. A PNG that fails to encode leaves the
    // fill unchanged.
    if (!image.isNull()) {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        if (!image.save(&buffer, "PNG"))
            return;
    }
    setImageData(png);
}

void PWTilingFill::setOpacity(double opacity)
{
    if (std::isnan(opacity))
        return PF_LOG("PWTilingFill: opacity NaN refused");
    // Out-of-range values are clamped rather than refused: 1.5 stores 1.0 and -0.2 stores 0.0.
    changeProperty(m_opacity, std::clamp(opacity, 0.0, 1.0), kOpacityKey);
}

void PWTilingFill::renderPath(const pf::BezierPath& path)
{
    pf::GraphicsContext* context = pf::GraphicsContext::current();
    // Nothing is drawn without a current context, with an empty path, with no decoded image, or at
    // zero opacity.
    if (!context || path.isEmpty() || m_image.isNull() || m_opacity <= 0.0)
        return;
    // The saver restores the context state, including the shadow set next, once drawing ends.
    pf::GraphicsStateSaver saver(context);
    pw::renderers::setShadow(*context, shadow().get());
    const QPainterPath area = path.toQPainterPath();
    const QRectF bounds = path.bounds();
    context->draw([&](QPainter& painter) {
        painter.save();
        // The fill's opacity multiplies the painter's own opacity: 0.5 on the painter and 0.4 here
        // draw at 0.2.
        painter.setOpacity(painter.opacity() * m_opacity);
        QBrush tiles(m_image);
        // Moving the brush origin to the bounds' corner makes the tiles travel with the shape. For
        // example, bounds at (30, 40) put a tile's top-left at (30, 40).
        tiles.setTransform(QTransform::fromTranslate(bounds.left(), bounds.top()));
        painter.fillPath(area, tiles);
        painter.restore();
    });
}

QString PWTilingFill::displayName() const
{
    return QStringLiteral("Tiling Fill");
}

QStringList PWTilingFill::observableKeyPaths() const
{
    return PWFill::observableKeyPaths() << kImageKey << kOpacityKey;
}

void PWTilingFill::registerActionNames() const
{
    PWFill::registerActionNames();
    setActionName(QStringLiteral("Change Tiling Image"), kImageKey);
    setActionName(QStringLiteral("#kind# Opacity"), kOpacityKey);
}

pf::Ref<pf::Object> PWTilingFill::copy() const
{
    return std::make_shared<PWTilingFill>(*this);
}

bool PWTilingFill::isEqual(const pf::Reflective* other) const
{
    if (!PWFill::isEqual(other))
        return false;
    const auto* fill = static_cast<const PWTilingFill*>(other);
    // The stored bytes are compared, not the decoded images, so the same pixels in two different
    // encodings compare unequal.
    return fill->m_imageData == m_imageData && fill->m_opacity == m_opacity;
}

void PWTilingFill::encodeWithCoder(pf::KeyedArchiver& coder) const
{
    PWFill::encodeWithCoder(coder);
    coder.encodeData(m_imageData, kImageDataArchiveKey);
    coder.encodeDouble(m_opacity, kOpacityArchiveKey);
}

void PWTilingFill::initWithCoder(pf::KeyedUnarchiver& coder)
{
    PWFill::initWithCoder(coder);
    // An archive without an opacity reads as fully opaque, and a stored opacity is passed through
    // clampedValue with the range 0 to 1.
    m_imageData = coder.decodeData(kImageDataArchiveKey);
    m_image = pw::renderers::imageFromData(m_imageData);
    // Bytes that no longer read as an image are kept (saving again loses nothing); the fill
    // then draws nothing.
    m_opacity = coder.containsValueForKey(kOpacityArchiveKey)
        ? pw::renderers::clampedValue(coder.decodeDouble(kOpacityArchiveKey), 0.0, 1.0, 1.0)
        : 1.0;
}
