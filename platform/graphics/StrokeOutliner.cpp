#include "platform/graphics/StrokeOutliner.h"

#include "platform/graphics/OutlineHypot.h"

#include <QPaintEngine>
#include <QPainter>
#include <QPainterPathStroker>
#include <QTransform>

#include <algorithm>
#include <cmath>

namespace pf {

namespace {

// How far an outline may stray, in device pixels.
constexpr double kPixelTolerance = 0.25;

double halfWidthInPixels(double width, double scale)
{
    const double half = std::abs(width) / 2.0 * std::abs(scale);
    return std::isfinite(half) ? half : 0.0;
}

// Whether Qt's default threshold keeps a line of that half width within the tolerance.
bool engineFollowsCurves(double halfWidth)
{
    return StrokeOutliner::kStrayPerThreshold * StrokeOutliner::kEngineThreshold * halfWidth <= kPixelTolerance;
}

bool isDashed(const QPen& pen)
{
    return pen.style() != Qt::SolidLine && pen.style() != Qt::NoPen;
}

// How many times the pen's dash pattern repeats across the path's extent, as the engine
// counts them.
double dashPatterns(const QPainterPath& path, const QPen& pen)
{
    double pattern = 0.0;
    for (double length : pen.dashPattern())
        pattern += std::max(length, 0.0);
    pattern *= pen.widthF() > 0.0 ? pen.widthF() : 1.0;
    const QRectF extent = path.controlPointRect();
    const double longest = std::max(extent.width(), extent.height());
    return pattern > 0.0 ? longest / pattern : HUGE_VAL;
}

// The outline with that curve threshold, its dashes cut `dashScale` times larger (the dasher
// straightens curves to a quarter of a unit of the path it is given).
QPainterPath outlineWith(const QPainterPath& path, const QPen& pen, double threshold, double dashScale)
{
    const OutlineHypot::Scope cheaperHypot;
    if (!isDashed(pen) || dashScale == 1.0) {
        QPainterPathStroker stroker(pen);
        stroker.setCurveThreshold(threshold);
        return stroker.createStroke(path);
    }
    // The dash pattern is in widths, so it grows with the width.
    QPen scaled(pen);
    scaled.setWidthF(pen.widthF() * dashScale);
    QPainterPathStroker stroker(scaled);
    stroker.setCurveThreshold(threshold);
    const QPainterPath outline = stroker.createStroke(QTransform::fromScale(dashScale, dashScale).map(path));
    return QTransform::fromScale(1.0 / dashScale, 1.0 / dashScale).map(outline);
}

} // namespace

bool StrokeOutliner::hasCurves(const QPainterPath& path)
{
    const int count = path.elementCount();
    for (int i = 0; i < count; ++i)
        if (path.elementAt(i).type == QPainterPath::CurveToElement)
            return true;
    return false;
}

double StrokeOutliner::curveThreshold(double width, double scale)
{
    const double halfWidth = halfWidthInPixels(width, scale);
    if (engineFollowsCurves(halfWidth))
        return kEngineThreshold;
    return std::clamp(kPixelTolerance / (kStrayPerThreshold * halfWidth), kFinestThreshold, kCoarsestThreshold);
}

double StrokeOutliner::scaleOf(const QTransform& transform)
{
    // The largest singular value of the linear part.
    const double a = transform.m11();
    const double b = transform.m12();
    const double c = transform.m21();
    const double d = transform.m22();
    const double half = (a * a + b * b + c * c + d * d) / 2.0;
    const double determinant = a * d - b * c;
    const double scale = std::sqrt(half + std::sqrt(std::max(0.0, half * half - determinant * determinant)));
    return std::isfinite(scale) ? scale : 0.0;
}

QPainterPath StrokeOutliner::outline(const QPainterPath& path, const QPen& pen, double scale)
{
    const double dashScale = std::isfinite(scale) && scale > 1.0 ? scale : 1.0;
    return outlineWith(path, pen, curveThreshold(pen.widthF(), scale), dashScale);
}

QPainterPath StrokeOutliner::outline(const QPainterPath& path, const QPen& pen)
{
    return outlineWith(path, pen, kCoarsestThreshold, 1.0);
}

bool StrokeOutliner::stroke(QPainter& painter, const QPainterPath& path, const QPen& pen)
{
    if (!painter.isActive() || pen.style() == Qt::NoPen || pen.isCosmetic() || !hasCurves(path))
        return false;
    const QPaintEngine* engine = painter.paintEngine();
    if (!engine || engine->type() != QPaintEngine::Raster)
        return false;
    // The engine draws pens of a pixel or less with a rasterizer of its own, which no outline
    // would match.
    const double scale = scaleOf(painter.deviceTransform());
    if (!(pen.widthF() * scale > 1.0))
        return false;
    const bool dashed = isDashed(pen);
    if (engineFollowsCurves(halfWidthInPixels(pen.widthF(), scale)) && !(dashed && scale > 1.0))
        return false;
    if (dashed && dashPatterns(path, pen) > kMostDashPatterns)
        return false;
    painter.fillPath(outline(path, pen, scale), pen.brush());
    return true;
}

void StrokeOutliner::strokePath(QPainter& painter, const QPainterPath& path, const QPen& pen)
{
    if (!stroke(painter, path, pen))
        painter.strokePath(path, pen);
}

} // namespace pf
