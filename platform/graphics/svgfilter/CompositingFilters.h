#pragma once

#include "platform/graphics/svgfilter/PrimitiveContext.h"
#include "platform/graphics/svgfilter/SvgFilter.h"

namespace pf::svgfilter {

// The primitives that lay pictures on one another: feBlend, feComposite and feMerge.
class CompositingFilters {
public:
    // feBlend: `top` (in) blended onto `bottom` (in2) with the element's mode.
    static QImage blend(const Element& primitive, const QImage& top, const QImage& bottom,
                        const PrimitiveContext& context);
    static QImage composite(const Element& primitive, const QImage& top, const QImage& bottom,
                            const PrimitiveContext& context);
    static QImage merge(const QList<QImage>& layers, const PrimitiveContext& context);
    // One layer of a merge laid on what `result` holds so far.
    static void mergeLayer(QImage& result, const QImage& layer, const PrimitiveContext& context);
};

} // namespace pf::svgfilter
