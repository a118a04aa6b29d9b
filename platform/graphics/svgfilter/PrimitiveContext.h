#pragma once

#include <QImage>
#include <QPointF>
#include <QRect>
#include <QRectF>

#include <cmath>

namespace pf::svgfilter {

// What a primitive needs to know of the picture it works on: where its result may draw, and
// how the filter's user space maps to the picture's pixels (filter space).
struct PrimitiveContext {
    QSize canvas; // every input and result has this size
    QRect subregion; // pixels this primitive's result covers
    QRectF userSubregion; // the subregion in user space, before cutting to the filter region
    QRect filterRegion; // pixels of the filter region
    QPointF origin; // the user-space point at pixel (0, 0)
    double scaleX = 1, scaleY = 1; // pixels per user unit
    QRectF boundingBox; // the element's bounding box, user space
    bool objectBoundingBoxUnits = false; // primitiveUnits="objectBoundingBox"
    bool linearRgb = true; // the primitive works in linearRGB

    // A primitive's length (stdDeviation, dx, radius...) along x or y, in pixels.
    double pixelsX(double length) const
    {
        return (objectBoundingBoxUnits ? length * boundingBox.width() : length) * scaleX;
    }
    double pixelsY(double length) const
    {
        return (objectBoundingBoxUnits ? length * boundingBox.height() : length) * scaleY;
    }
    // A light's position in pixels (z is scaled like a length along the diagonal).
    double pixelX(double x) const
    {
        const double user = objectBoundingBoxUnits ? boundingBox.x() + x * boundingBox.width() : x;
        return (user - origin.x()) * scaleX;
    }
    double pixelY(double y) const
    {
        const double user = objectBoundingBoxUnits ? boundingBox.y() + y * boundingBox.height() : y;
        return (user - origin.y()) * scaleY;
    }
    double pixelZ(double z) const
    {
        const double diagonal = objectBoundingBoxUnits
            ? std::sqrt((boundingBox.width() * boundingBox.width() + boundingBox.height() * boundingBox.height()) / 2)
            : 1.0;
        return z * diagonal * std::sqrt((scaleX * scaleX + scaleY * scaleY) / 2);
    }
    QImage blank() const
    {
        QImage image(canvas, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        return image;
    }
};

} // namespace pf::svgfilter
