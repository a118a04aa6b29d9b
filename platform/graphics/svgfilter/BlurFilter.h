#pragma once

#include "platform/graphics/svgfilter/PrimitiveContext.h"
#include "platform/graphics/svgfilter/SvgFilter.h"

namespace pf::svgfilter {

// Gaussian blur of premultiplied pictures: three running-sum box blurs for a deviation of
// 2 pixels or more (the usual approximation, as fast at any radius), a true Gaussian kernel
// below; large pictures are blurred by several threads.
class BlurFilter {
public:
    // Deviations are clamped to this many pixels; past it a blur is a flat smear anyway.
    static constexpr double kMaxDeviation = 1000;

    // Blurs the pixels inside `area` (outside reads as transparent). A deviation of 0 leaves
    // that direction alone.
    static void blur(QImage& image, double deviationX, double deviationY, const QRect& area);

    static QImage gaussianBlur(const Element& primitive, const QImage& input, const PrimitiveContext& context);
    static QImage dropShadow(const Element& primitive, const QImage& input, const PrimitiveContext& context);
};

} // namespace pf::svgfilter
