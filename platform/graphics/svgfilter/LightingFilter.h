#pragma once

#include "platform/graphics/svgfilter/PrimitiveContext.h"
#include "platform/graphics/svgfilter/SvgFilter.h"

namespace pf::svgfilter {

// feDiffuseLighting and feSpecularLighting: the input's alpha read as a height map, lit by
// its feDistantLight, fePointLight or feSpotLight child.
class LightingFilter {
public:
    static QImage lighting(const Element& primitive, const QImage& input, const PrimitiveContext& context);
};

} // namespace pf::svgfilter
