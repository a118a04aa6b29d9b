#pragma once

#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <QTransform>

#include <cstddef>
#include <vector>

namespace pf {

// A stroke's outline in device pixels, cut at the borders of strips of rows, ready for
// StripStroker to fill strip by strip.
struct StripOutline {
    // One strip's share of the outline: the polygons cut to its rows, each run outside them
    // folded onto the border it left by, which adds only level edges (and level edges cover
    // nothing).
    struct Strip {
        std::vector<QPointF> points;
        std::vector<size_t> starts;
        size_t polygon = size_t(-1);
    };
    std::vector<Strip> strips; // from the strip `firstStrip` down
    int firstStrip = 0;
};

// What a StripOutline is made from: two equal sources make the very same outline.
struct StripOutlineSource {
    QPainterPath path;
    double width = 0;
    Qt::PenCapStyle cap = Qt::SquareCap;
    Qt::PenJoinStyle join = Qt::BevelJoin;
    double miterLimit = 0;
    QTransform toDevice;
    QRectF area; // the device pixels it may draw in

    // Equal to the last bit: a path that differs anywhere makes another outline.
    bool operator==(const StripOutlineSource& other) const;
};

} // namespace pf
