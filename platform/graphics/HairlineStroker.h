#pragma once

#include <QPainterPath>
#include <QPen>
#include <QTransform>

#include <optional>

class QPainter;

namespace pf {

// Draws lines thinner than a device pixel as hairlines: a line one pixel wide whose alpha is
// the line's width in pixels, as other renderers draw them. Outlining such a line costs a join
// worked out with angles at every vertex and gives nearly the same pixels: what a line of a
// twentieth of a pixel covers of a pixel is its width times its length there, which the hairline
// gives within the share its slope takes off a pixel-wide line. The hairline is the raster
// engine's own cosmetic line, which takes time in proportion to the segments.
class HairlineStroker {
public:
    // The alpha a hairline drawn through `toDevice` stands for a line `width` path units wide
    // with: the width in device pixels (the square root of the area the transform gives a
    // unit square, where it stretches one way more than another). None where the line is a
    // pixel wide or more in some direction, or of no width (which the engine draws as a
    // one-pixel line of its own).
    static std::optional<double> hairlineAlpha(const QTransform& toDevice, double width);

    // Strokes `path` with `pen` as a hairline and answers true; or answers false, having drawn
    // nothing, where the line is not thinner than a pixel or is dashed or cosmetic, where its
    // brush is not a solid colour, or where the painter is not an antialiased raster one (a
    // PDF keeps lines as lines).
    static bool stroke(QPainter& painter, const QPainterPath& path, const QPen& pen);
};

} // namespace pf
