#pragma once

#include "platform/graphics/svgfilter/SvgFilter.h"

#include <QRect>
#include <QRectF>

#include <optional>

namespace pf::svgfilter {

// Where a filter and its primitives draw, in user space and in the picture's pixels.
class FilterRegion {
public:
    // The <filter> element's region for an element with this bounding box (filterUnits,
    // x/y/width/height, the 10 % margins by default); nullopt when it has no area.
    static std::optional<QRectF> filterRegion(const Element& filter, const QRectF& boundingBox);

    // A primitive's subregion in user space. `defaultRegion` is what it covers without
    // x/y/width/height of its own (the filter region).
    // nullopt when the subregion has no area (the primitive's result is transparent).
    static std::optional<QRectF> primitiveSubregion(const Element& primitive, bool objectBoundingBoxUnits,
                                                    const QRectF& boundingBox, const QRectF& defaultRegion);

    // The pixels of a user-space rectangle in a picture whose pixel (0, 0) starts at
    // `origin` with `scaleX`/`scaleY` pixels per user unit, cut to the picture's `size`.
    static QRect toPixels(const QRectF& user, const QPointF& origin, double scaleX, double scaleY, const QSize& size);
};

} // namespace pf::svgfilter
