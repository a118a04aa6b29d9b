#pragma once

#include <QPainterPath>
#include <QPen>
#include <QRectF>
#include <QtGlobal>

#include <cmath>

class QPainter;

namespace pf {

// Strokes long paths into an image a strip of rows at a time, for the pixels filling their outline
// gives at a fraction of the cost.
//
// The raster engine fills a stroke's outline through a cell buffer of a few kilobytes: an
// outline crossing the whole image overflows it, and the engine then splits the rows in two and
// walks the whole outline again for each half, over and over, so that its cost grows with the
// outline's length times the rows it spans (a road across a map takes seconds). Here the outline
// is made once, as the engine makes it, flattened as the engine flattens it, cut at the borders
// of strips of rows, and each strip's part filled on its own: every fill meets only its own
// edges. The cuts fall on whole rows, where the coverage the engine computes for a pixel depends
// only on the edges inside its row, so the pixels are the engine's own but for rounding in the
// last of the 64 steps it places an edge in. Where the painter draws over a premultiplied image
// clipped at most to a rectangle on pixel borders (an export, a band of a banded drawing), the
// strips are filled straight into the pixels by StripFiller, which gives the engine's coverage
// within two levels without its cell pool; elsewhere the engine fills each strip.
class StripStroker {
public:
    // Strokes `path` with `pen` as StrokeOutliner::stroke would (an outline as fine as the
    // scale asks, filled by the engine) and answers true, or answers false having drawn nothing
    // where the painter, the pen or the path are not of the kind handled here (then the caller
    // strokes the plain way): an antialiased painter on an image, a transform of a scale the
    // same along both axes and a translation, a solid pen of a solid colour more than a pixel
    // wide, and a path of many elements spanning many rows.
    //
    // On a worker of a StrokeLookahead it keeps the outline for the drawing thread instead;
    // there, it fills the outline a worker made where one was made from the same stroke.
    static bool stroke(QPainter& painter, const QPainterPath& path, const QPen& pen);

    // The device pixels the painter may draw in: its device's, within its clip's bounds.
    static QRectF visibleArea(const QPainter& painter);

    // std::round without the call into the C library (halves away from zero, a negative value
    // rounding to zero keeping its sign), for placing each outline point on the engine's grid.
    static double roundHalfAway(double v)
    {
        // Past 2^52 every double is whole already; NaN stays NaN.
        if (!(std::abs(v) < 0x1p52))
            return v;
        const double whole = double(static_cast<long long>(v));
        const double rest = v - whole; // exact
        if (rest >= 0.5)
            return whole + 1.0;
        if (rest <= -0.5)
            return whole - 1.0;
        return whole == 0.0 ? std::copysign(0.0, v) : whole;
    }

    // Paths of fewer elements than this take the plain way: the engine fills them well.
    static constexpr int kMinimumElements = 64;
    // The rows of one strip.
    static constexpr int kStripRows = 16;
};

} // namespace pf
