#pragma once

#include "platform/graphics/svgfilter/SvgFilter.h"

namespace pf::svgfilter {

// The CSS filter functions of a `filter` property value, each turned into a <filter> element
// of the equivalent primitives (in sRGB, as the functions are defined). Such an element
// carries "function" (its name) and "outset" (how far, in user units, its effect reaches
// past the element's bounding box: left top right bottom) so that its region can be found.
class FilterFunctions {
public:
    static std::optional<Chain> parse(QStringView value, const QColor& currentColor, double fontSize = 16.0);
    static bool isFunctionFilter(const Element& filter);
    // The bounding box grown by the function's reach.
    static std::optional<QRectF> region(const Element& filter, const QRectF& boundingBox);
    // A CSS length (px, mm, cm, in, pt, pc, Q, em, ex, or a bare number as SVG allows) in
    // user units.
    static std::optional<double> parseLength(QStringView text, double fontSize = 16.0);
};

} // namespace pf::svgfilter
