/*
 * Helpers the renderers share: converting colours to and from key-value QVariants, a thread-local
 * switch that leaves shadows out while it is set, shadow checks built on that switch, and clipping
 * to one side of a path. ShapeOnlyDrawing nests by saving the previous flag and restoring it when
 * destroyed. setShadow and boundsWithShadow both decide through shadowShows, so drawing and bounds
 * agree.
 */
#include "frameworks/penwork/styles/PWRendererSupport.h"

#include "frameworks/penwork/styles/PWStyle.h"

#include "platform/foundation/Exception.h"
#include "platform/graphics/BezierPath.h"
#include "platform/graphics/GraphicsContext.h"

#include <QPainterPath>

namespace pw::renderers {

QVariant colourToVariant(const pf::Color& colour)
{
    // An invalid colour becomes an empty variant, which colourFromVariant turns back into an
    // invalid colour.
    return colour.isValid() ? pf::toVariant(std::make_shared<pf::Color>(colour)) : QVariant();
}

pf::Color colourFromVariant(const QVariant& value, const QString& where)
{
    if (pf::isNilOrNull(value))
        return pf::Color();
    const pf::Ref<pf::Color> colour = pf::objectCast<pf::Color>(value);
    if (!colour)
        throw pf::InvalidArgumentException(QStringLiteral("%1: %2 is not a colour").arg(where, pf::describe(value)));
    return *colour;
}

namespace {
thread_local bool t_shapeOnly = false;
} // namespace

ShapeOnlyDrawing::ShapeOnlyDrawing() : m_wasActive(t_shapeOnly)
{
    t_shapeOnly = true;
}

ShapeOnlyDrawing::~ShapeOnlyDrawing()
{
    t_shapeOnly = m_wasActive;
}

bool ShapeOnlyDrawing::isActive()
{
    return t_shapeOnly;
}

bool shadowShows(const pf::Shadow* shadow)
{
    return shadow && PWStyle::willDrawShadows() && !t_shapeOnly;
}

void setShadow(pf::GraphicsContext& context, const pf::Shadow* shadow)
{
    context.setShadow(shadowShows(shadow) ? shadow : nullptr);
}

QRectF boundsWithShadow(const QRectF& bounds, const pf::Shadow* shadow)
{
    // Null bounds stay null rather than growing into a shadow-sized box.
    if (bounds.isNull() || !shadowShows(shadow))
        return bounds;
    return shadow->shadowBoundsForBounds(bounds);
}

void clipToSide(pf::GraphicsContext& context, const pf::BezierPath& path, int clipping, double reach)
{
    if (clipping != 1 && clipping != 2)
        return;
    const QPainterPath area = path.toQPainterPath();
    QPainterPath clip;
    if (clipping == 2) {
        clip = area;
    } else {
        QPainterPath everything;
        // Path bounds 0,0,10,10 with reach 3 give -3,-3,16,16 minus the path, a band up to 3 wide
        // outside it.
        everything.addRect(path.controlPointBounds().adjusted(-reach, -reach, reach, reach));
        clip = everything.subtracted(area);
    }
    QPainter& painter = context.painter();
    // Intersects with any clip already set, so an enclosing clip still holds.
    painter.setClipPath(clip, painter.hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
}

} // namespace pw::renderers
