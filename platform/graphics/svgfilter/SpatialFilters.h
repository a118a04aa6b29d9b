#pragma once

#include "platform/graphics/svgfilter/PrimitiveContext.h"
#include "platform/graphics/svgfilter/SvgFilter.h"

namespace pf::svgfilter {

// The primitives that place, move or pick pixels: feFlood, feImage, feOffset, feTile,
// feMorphology and feDisplacementMap.
class SpatialFilters {
public:
    // A morphology radius is clamped to this many pixels.
    static constexpr int kMaxMorphologyRadius = 2000;

    static QImage flood(const Element& primitive, const PrimitiveContext& context);
    // feImage: a picture with a user-space rectangle (a drawn element) is drawn there, that
    // space starting at the subregion's corner; one without (a picture file) is fitted into
    // the subregion by the feImage's preserveAspectRatio.
    static QImage image(const Element& primitive, const PlacedImage& placed, const PrimitiveContext& context);
    static QImage offset(const Element& primitive, const QImage& input, const PrimitiveContext& context);
    // Repeats the `tile` rectangle of the input over the subregion.
    static QImage tile(const QImage& input, const QRect& tile, const PrimitiveContext& context);
    static QImage morphology(const Element& primitive, const QImage& input, const PrimitiveContext& context);
    static QImage displacementMap(const Element& primitive, const QImage& input, const QImage& map,
                                  const PrimitiveContext& context);

    // Where a picture of `size` goes in `viewport` for a preserveAspectRatio value.
    static QRectF fitted(const QSizeF& size, const QRectF& viewport, const QString& preserveAspectRatio);

    // The picture moved by whole pixels (dx, dy cut towards zero); what moves in is transparent.
    static QImage shifted(const QImage& image, double dx, double dy);
};

} // namespace pf::svgfilter
