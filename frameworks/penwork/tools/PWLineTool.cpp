/*
 * Creates straight lines. The prototype is always a path drawable, and shapeObject rewrites the
 * new object's path as one segment from the drag's anchor to the current point. With Shift held,
 * the segment snaps to the nearest multiple of 45 degrees and keeps its dragged length.
 */
#include "frameworks/penwork/tools/PWLineTool.h"

#include "frameworks/penwork/drawables/PWDrawablePath.h"
#include "platform/foundation/ClassBuilder.h"

#include <cmath>

PF_DEFINE_CLASS(PWLineTool, PWObjectCreationTool)
{
}

PWLineTool::PWLineTool()
{
    pf::BezierPath line;
    line.moveTo({0, 0});
    line.lineTo({1, 0});
    // The qualified call stores the prototype in the base class; it is a unit segment that
    // shapeObject replaces.
    PWObjectCreationTool::setPrototype(PWDrawablePath::drawablePathWithPath(line));
}

void PWLineTool::setPrototype(pf::Ref<PWDrawableObject> prototype)
{
    // Prototypes that are not path drawables are ignored silently, so shapeObject always finds a
    // path.
    if (std::dynamic_pointer_cast<PWDrawablePath>(prototype))
        PWObjectCreationTool::setPrototype(std::move(prototype));
}

void PWLineTool::shapeObject(PWDrawableObject& object, const QPointF& anchor, const QPointF& point,
                             const PWToolEvent& event) const
{
    auto* path = dynamic_cast<PWDrawablePath*>(&object);
    // Objects that are not paths are left unchanged.
    if (!path)
        return;
    QPointF end = point;
    if (event.shiftKey()) {
        const QPointF d = point - anchor;
        const double length = std::hypot(d.x(), d.y());
        const double step = M_PI / 4.0;
        // Example: a drag of (10, 3) has an angle of 0.29 rad, and 0.29 / 0.785 rounds to 0, so
        // the end point becomes anchor + (10.44, 0).
        const double angle = std::round(std::atan2(d.y(), d.x()) / step) * step;
        end = anchor + QPointF(length * std::cos(angle), length * std::sin(angle));
    }
    auto line = pf::BezierPath::path();
    line->moveTo(anchor);
    line->lineTo(end);
    path->setPath(line);
}
