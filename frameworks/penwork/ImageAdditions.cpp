/*
 * Makes images for drawing: giving an image a point size through its device pixel ratio, drawing
 * an image centred on a background, and rasterising a filled path, each answering an unchanged or
 * empty image for sizes it cannot use.
 */
#include "frameworks/penwork/ImageAdditions.h"

#include "platform/graphics/ImageScaling.h"

#include <QPainter>

#include <cmath>

namespace pw {

namespace {

// Pixels per point, kept within what an image can hold.
constexpr double kMaximumImageSide = 16384;

QSizeF pointSize(const QImage& image)
{
    return QSizeF(image.size()) / image.devicePixelRatio();
}

} // namespace

QImage imageWithFitToSize(const QImage& image, double side)
{
    // A null image or a side that is zero, negative, NaN or infinite comes back as it is; !(side >
    // 0) is what catches NaN.
    if (image.isNull() || !(side > 0) || !std::isfinite(side))
        return image;
    const QSizeF pixels(image.size());
    // The longer pixel side over `side` becomes the device pixel ratio: an 800 by 600 image fitted
    // to 200 gets ratio 4 and shows as 200 by 150 points, with its pixels untouched.
    const double ratio = std::max(pixels.width(), pixels.height()) / side;
    QImage fitted = image;
    fitted.setDevicePixelRatio(ratio);
    return fitted;
}

QImage imageFromImage(const QImage& image, const QSizeF& size, const pf::Color& background)
{
    if (!(size.width() > 0) || !(size.height() > 0) || size.width() > kMaximumImageSide
        || size.height() > kMaximumImageSide)
        return QImage();
    QImage result(QSize(int(std::ceil(size.width())), int(std::ceil(size.height()))),
                  QImage::Format_ARGB32_Premultiplied);
    result.fill(Qt::transparent);
    QPainter painter(&result);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.fillRect(QRectF(QPointF(0, 0), size), background.brush());
    if (!image.isNull()) {
        const QSizeF drawn = pf::ImageScaling::fitSize(pointSize(image), size);
        // The fitted image is centred: a 50 by 50 drawing in a 100 by 50 result starts at x 25, y
        // 0.
        const QRectF target(QPointF((size.width() - drawn.width()) / 2, (size.height() - drawn.height()) / 2), drawn);
        painter.drawImage(target, image, QRectF(QPointF(0, 0), QSizeF(image.size())));
    }
    return result;
}

QImage imageWithFillColour(const pf::BezierPath& path, const pf::Color& colour, double scale)
{
    const QRectF bounds = path.bounds();
    if (path.isEmpty() || !(bounds.width() > 0) || !(bounds.height() > 0) || !(scale > 0))
        return QImage();
    const double width = std::ceil(bounds.width() * scale);
    const double height = std::ceil(bounds.height() * scale);
    if (width > kMaximumImageSide || height > kMaximumImageSide)
        return QImage();
    QImage image(QSize(int(width), int(height)), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // Scaling before translating moves the path in its own units, so the bounds' top-left lands at
    // pixel 0,0; bounds of 10.2 by 5 at scale 2 give a 21 by 10 image.
    painter.scale(scale, scale);
    painter.translate(-bounds.topLeft());
    path.fill(painter, colour.brush());
    return image;
}

} // namespace pw
