#pragma once

#include "platform/graphics/svgfilter/SvgFilter.h"

namespace pf::svgfilter {

// Runs one <filter> element's primitives over a picture: wires in/in2/result, works out each
// primitive's subregion, moves pictures between sRGB and linearRGB as each primitive asks,
// and answers the last result in sRGB, cut to the filter region.
class FilterGraph {
public:
    // `graphic` is the SourceGraphic (the source's picture, or the previous filter's result);
    // `firstPrimitive` is the chain-wide index of this filter's first child (feImage pictures
    // are keyed by it: every child of every filter counts) and is moved past its children.
    // Each result is let go after its last reader (see FilterPlan).
    static QImage run(const Element& filter, QImage graphic, const Source& source, int& firstPrimitive);
};

} // namespace pf::svgfilter
