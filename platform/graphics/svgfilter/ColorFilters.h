#pragma once

#include "platform/graphics/svgfilter/PrimitiveContext.h"
#include "platform/graphics/svgfilter/SvgFilter.h"

#include <array>

namespace pf::svgfilter {

// The primitives that change each pixel's colour on its own, on unpremultiplied values.
class ColorFilters {
public:
    using Matrix = std::array<double, 20>;

    // The saturate matrix for any amount (feColorMatrix clamps its value to 0..1 first; the
    // saturate() filter function may oversaturate).
    static Matrix saturateMatrix(double amount);

    // feColorMatrix's matrix for its type and values (identity where they are unusable).
    static Matrix colorMatrixOf(const Element& primitive);
    static QImage applyMatrix(const QImage& input, const Matrix& matrix, const QRect& area);

    static QImage colorMatrix(const Element& primitive, const QImage& input, const PrimitiveContext& context);
    static QImage componentTransfer(const Element& primitive, const QImage& input, const PrimitiveContext& context);

    // The transfer function of one feFuncX element as a table over 0..255.
    static std::array<quint8, 256> transferTable(const Element& function);
};

} // namespace pf::svgfilter
