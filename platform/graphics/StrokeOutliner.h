#pragma once

#include <QPainterPath>
#include <QPen>

class QPainter;
class QTransform;

namespace pf {

// Outlines strokes as finely as they are seen.
//
// Qt's stroker follows a curve with pieces of its parallel, each accepted when it lies within
// the curve threshold of the true parallel, taken relative to half the line's width (it strays
// by up to about half the threshold times half the width). Its default, 0.25, which the engine's
// own strokes use at every scale, keeps lines up to four pixels wide within a quarter of a
// pixel, but a circle's wider line comes out some 7 % thinner between its nodes and round ends
// look cut off. Dashes are worse: the dasher turns curves into straight pieces a quarter of a
// path unit long, however far the drawing is zoomed in. Here wider lines are outlined with a
// threshold that keeps them within a quarter of a device pixel and within about 1 % of their
// width, and dashes are cut from a path straightened to a quarter of a device pixel.
class StrokeOutliner {
public:
    // The curve threshold for a line `width` path units wide drawn at `scale` device pixels
    // per unit: Qt's default where that keeps within a quarter of a pixel.
    static double curveThreshold(double width, double scale);

    // Whether `path` holds any curve.
    static bool hasCurves(const QPainterPath& path);

    // The most `transform` stretches a length in any direction.
    static double scaleOf(const QTransform& transform);

    // The outline of `path` stroked with `pen` (its dashes too) for drawing at `scale`; as
    // QPainterPathStroker(pen).createStroke(path), but as fine as that scale shows.
    static QPainterPath outline(const QPainterPath& path, const QPen& pen, double scale);

    // The outline for geometry that is kept or measured rather than drawn at one scale (hit
    // tests, bounds, shapes made of strokes): within about 1 % of the line's width everywhere.
    static QPainterPath outline(const QPainterPath& path, const QPen& pen);

    // The bounds of `pen`'s stroke of `path` wherever it is drawn: those of the outline, grown
    // where the path curves by the most a finer outline may differ from it. Null where the
    // stroke covers nothing.
    static QRectF strokeBounds(const QPainterPath& path, const QPen& pen);

    // Strokes `path` with `pen` as painter.strokePath(path, pen) would, filling an outline made
    // for the painter's scale, and answers true; or answers false, having drawn nothing, where
    // the engine's own stroke is as good (straight lines, lines up to four pixels wide and not
    // dashed along curves zoomed in), where it draws lines its own way (a cosmetic pen, a pen
    // a pixel wide or less) or where the device keeps strokes as strokes (PDF, printing).
    static bool stroke(QPainter& painter, const QPainterPath& path, const QPen& pen);
    // Strokes `path` with `pen` through stroke(), or the engine's own way where that declines.
    static void strokePath(QPainter& painter, const QPainterPath& path, const QPen& pen);

    // Qt's own threshold.
    static constexpr double kEngineThreshold = 0.25;
    // The stroker's pieces stray from the true parallel by up to about this times the threshold
    // times half the width.
    static constexpr double kStrayPerThreshold = 0.5;
    // The coarsest threshold used for wider lines: the outline strays by about 1 % of the
    // line's width at most.
    static constexpr double kCoarsestThreshold = 0.05;
    // The finest: Qt's stroker does not return at all for thresholds near zero.
    static constexpr double kFinestThreshold = 0.001;
    // Dashed lines of more patterns than this are left to the engine, which draws them as a
    // paler solid line (as it does any line of more than 10,000 dash patterns).
    static constexpr double kMostDashPatterns = 10000.0;
};

} // namespace pf
