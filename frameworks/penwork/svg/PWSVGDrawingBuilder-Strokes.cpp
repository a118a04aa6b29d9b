// Strokes under a transform that stretches one way more than another: SVG strokes a path in its
// own user space, so such a line is wider one way than the other, which a stroke renderer of one
// width cannot draw. There the stroke becomes its outline, filled with its colour.
#include "frameworks/penwork/drawables/PWDrawablePath.h"
#include "frameworks/penwork/styles/PWFill.h"
#include "frameworks/penwork/styles/PWStyle.h"
#include "frameworks/penwork/svg/PWSVGStyle.h"

#include "platform/graphics/BezierPath.h"
#include "platform/graphics/StrokeOutliner.h"

#include <cmath>

bool pwsvg::keepsLineWidths(const QTransform& ctm)
{
    // The images of the two axes are as long as each other and at right angles, within a
    // hundredth: the stretch is too slight to see in a line's width.
    const double ax = ctm.m11();
    const double ay = ctm.m12();
    const double bx = ctm.m21();
    const double by = ctm.m22();
    const double a = std::hypot(ax, ay);
    const double b = std::hypot(bx, by);
    if (!(a > 0.0) || !(b > 0.0))
        return true;
    return std::abs(a - b) <= 0.01 * std::max(a, b) && std::abs(ax * bx + ay * by) <= 0.01 * a * b;
}

pf::Ref<PWDrawableObject> pwsvg::strokeOutline(const pf::BezierPath& userPath, const Style& style,
                                               const QTransform& ctm, const pf::Color& colour, double opacity)
{
    pf::BezierPath line(userPath);
    line.setLineWidth(style.strokeWidth);
    line.setLineCapStyle(style.cap);
    line.setLineJoinStyle(style.join);
    line.setMiterLimit(style.miterLimit);
    double total = 0.0;
    for (double dash : style.dashes)
        total += dash;
    line.setLineDash(total > 0.0 ? style.dashes : QList<double>(), style.dashOffset);
    // Kept as a shape: as fine as the stroke would be drawn at four times the document's scale.
    const QPainterPath outline = pf::StrokeOutliner::outline(
        line.toQPainterPathForStroking(), line.pen(QBrush(Qt::black)), 4.0 * pf::StrokeOutliner::scaleOf(ctm));
    if (outline.isEmpty())
        return nullptr;
    auto path = pf::BezierPath::fromQPainterPath(outline)->transformed(ctm);
    path->setWindingRule(pf::BezierPath::WindingRule::NonZero);
    auto pwStyle = std::make_shared<PWStyle>();
    pwStyle->setOpacity(opacity);
    pwStyle->addRenderer(PWFill::fillWithColour(colour));
    return PWDrawablePath::drawablePathWithPath(*path, pwStyle);
}
