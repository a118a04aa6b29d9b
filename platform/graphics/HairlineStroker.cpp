#include "platform/graphics/HairlineStroker.h"

#include "platform/graphics/StrokeOutliner.h"

#include <QPaintEngine>
#include <QPainter>

#include <cmath>

namespace pf {

std::optional<double> HairlineStroker::hairlineAlpha(const QTransform& toDevice, double width)
{
    if (!(width > 0.0))
        return std::nullopt;
    // Thinner than a pixel whichever way the line runs.
    if (!(width * StrokeOutliner::scaleOf(toDevice) < 1.0))
        return std::nullopt;
    const double area = std::abs(toDevice.m11() * toDevice.m22() - toDevice.m12() * toDevice.m21());
    const double alpha = width * std::sqrt(area);
    if (!(alpha > 0.0))
        return std::nullopt;
    return alpha;
}

bool HairlineStroker::stroke(QPainter& painter, const QPainterPath& path, const QPen& pen)
{
    if (!painter.isActive() || !painter.testRenderHint(QPainter::Antialiasing))
        return false;
    if (pen.style() != Qt::SolidLine || pen.isCosmetic() || pen.brush().style() != Qt::SolidPattern)
        return false;
    const QPaintEngine* engine = painter.paintEngine();
    if (!engine || engine->type() != QPaintEngine::Raster)
        return false;
    const std::optional<double> alpha = hairlineAlpha(painter.deviceTransform(), pen.widthF());
    if (!alpha)
        return false;
    // The engine draws a cosmetic pen thinner than a pixel as a one-pixel line of that alpha.
    QPen hairline(pen);
    hairline.setCosmetic(true);
    hairline.setWidthF(*alpha);
    // The engine sets a pen up again unless handed the very one it drew with last: the lines
    // of a map are drawn with one pen, kept here.
    thread_local QPen t_lastHairline;
    if (!(t_lastHairline == hairline))
        t_lastHairline = hairline;
    painter.strokePath(path, t_lastHairline);
    return true;
}

} // namespace pf
