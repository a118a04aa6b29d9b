/*
 * Creates round-ended rectangles by box dragging. The constructor installs a unit rounded
 * rectangle centred on the origin as the prototype, and setPrototype only lets another
 * PWRoundRectShape replace it. shapeObject lets the base class size the new object, then sets its
 * corner radius to half the shorter side so both short ends become semicircles.
 */
#include "frameworks/penwork/tools/PWRoundEndRectangleTool.h"

#include "frameworks/penwork/drawables/PWRoundRectShape.h"
#include "platform/foundation/ClassBuilder.h"

#include <algorithm>

PF_DEFINE_CLASS(PWRoundEndRectangleTool, PWObjectCreationTool)
{
}

PWRoundEndRectangleTool::PWRoundEndRectangleTool()
{
    PWObjectCreationTool::setPrototype(PWRoundRectShape::roundRectShapeWithRect(QRectF(-0.5, -0.5, 1.0, 1.0), 0.5));
    setCreationMode(CreationMode::kBoxCreation);
}

void PWRoundEndRectangleTool::setPrototype(pf::Ref<PWDrawableObject> prototype)
{
    // Any other kind of prototype is dropped, and the current one stays.
    if (std::dynamic_pointer_cast<PWRoundRectShape>(prototype))
        PWObjectCreationTool::setPrototype(std::move(prototype));
}

void PWRoundEndRectangleTool::shapeObject(PWDrawableObject& object, const QPointF& anchor, const QPointF& point,
                                          const PWToolEvent& event) const
{
    PWObjectCreationTool::shapeObject(object, anchor, point, event);
    auto* shape = dynamic_cast<PWRoundRectShape*>(&object);
    if (!shape)
        return;
    const QSizeF size = shape->size();
    // An 80 × 30 shape gets radius 15, so each 30-point end is a full half circle.
    shape->setCornerRadius(std::min(size.width(), size.height()) / 2.0);
    shape->setCornerFlags(PWRoundRectShape::kAllCorners);
}
