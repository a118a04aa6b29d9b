#pragma once

#include "platform/graphics/svgfilter/PrimitiveContext.h"
#include "platform/graphics/svgfilter/SvgFilter.h"

namespace pf::svgfilter {

// feConvolveMatrix. An unusable kernel (bad order, wrong number of values, target outside
// the kernel) makes the result transparent black.
class ConvolveFilter {
public:
    // Kernels are limited to this many rows or columns, and this many cells in all, so that
    // a file cannot ask for hours of work.
    static constexpr int kMaxOrder = 64;
    static constexpr int kMaxCells = 1024;

    static QImage convolveMatrix(const Element& primitive, const QImage& input, const PrimitiveContext& context);
};

} // namespace pf::svgfilter
