#pragma once

#include <QPointF>
#include <QStringView>

// Reads SVG path data ("M 0 0 L 10 10 ...") where it lies, number by number, handing each
// segment to a sink in absolute coordinates as soon as its numbers are read: no token, string
// or list is made along the way, so a map's megabytes of data cost no allocation per segment.
//
// It reads the grammar lib2geom's parser reads: commands with their implicit repeats, numbers
// run together ("1.5.5-2e3" is 1.5, .5 and -2000), arc flags without separators. It keeps the
// smooth curves' reflected control points as that parser keeps them and leaves out an arc to
// the point it starts at, so sinks that build lib2geom's paths get the same paths.
//
// Data draws up to its first error, as SVG asks: a character that has no place there, a
// number that is not finite or lies beyond kMaxCoordinate, a command short of numbers. The
// segments whole before it are drawn (a close too); the one it cuts short is not. A number
// too small to be told from zero (subnormal) reads as zero.
class PWSVGPathDataReader {
public:
    // What the data draws, in the order it draws it.
    class Sink {
    public:
        virtual ~Sink() = default;
        virtual void moveTo(QPointF to) = 0;
        virtual void lineTo(QPointF to) = 0;
        virtual void quadTo(QPointF control, QPointF to) = 0;
        virtual void cubicTo(QPointF control1, QPointF control2, QPointF to) = 0;
        // An arc from `from` (the current point, never `to`) with the radii as written (the
        // signs too) and its x axis turned by `degrees`. Answers false where the arc cannot be
        // drawn at all: the data is then damaged there.
        virtual bool arcTo(QPointF from, double rx, double ry, double degrees, bool largeArc, bool sweep,
                           QPointF to) = 0;
        virtual void closePath() = 0;
    };

    // Reads `data` into `sink` up to its first error; answers whether it read it all.
    static bool read(QStringView data, Sink& sink);

    // Numbers further from zero than this are damage: no drawing reaches them, and arcs out
    // there would be cut into pieces without end.
    static constexpr double kMaxCoordinate = 1e9;
};
