#pragma once

#include <QPainterPath>
#include <QPen>
#include <QPointF>

namespace pf {

// Receives an outline element by element.
class OutlineSink {
public:
    virtual ~OutlineSink() = default;
    virtual void moveTo(const QPointF& p) = 0;
    virtual void lineTo(const QPointF& p) = 0;
    virtual void cubicTo(const QPointF& c1, const QPointF& c2, const QPointF& end) = 0;
};

// Outlines a solid stroke as QPainterPathStroker does, handing the outline's elements to a sink
// as Qt's stroker makes them instead of building a QPainterPath of them: for a long line, the
// path's growth and the reading back of its elements cost as much as the stroker's own joins.
// The sink sees exactly the elements createStroke's path would hold: Qt's stroker is configured
// as QPainterPathStroker configures it, and what QPainterPath leaves out of what it is given
// (a point where the path already stands, a curve of no extent, a move replacing a move, points
// it cannot hold) is left out here too.
class OutlineStroker {
public:
    // Outlines `path` stroked with `pen` (its width, cap, join and miter limit; its style is taken
    // to be solid) following curves to `threshold`, as QPainterPathStroker(pen) with that curve
    // threshold would.
    static void outline(const QPainterPath& path, const QPen& pen, double threshold, OutlineSink& sink);
};

} // namespace pf
