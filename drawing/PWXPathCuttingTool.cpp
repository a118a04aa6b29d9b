/*
 * A drawing tool that splits a path object in two at the point where the user presses or drags. A
 * press resets the cut flag and tries the object it was given. Each later drag event hit-tests the
 * layer itself and tries again, until one cut succeeds. Mouse-up reports whether a cut happened. A
 * press or drag over anything but a path clears the layer's selection instead. A cut is bracketed
 * by the undo delegate's will/did calls, adds the split-off part to the same owner layer and
 * leaves both parts selected.
 */
#include "drawing/PWXPathCuttingTool.h"

#include "frameworks/penwork/drawables/PWDrawablePath.h"
#include "frameworks/penwork/layers/PWObjectOwnerLayer.h"
#include "platform/foundation/Exception.h"
#include "platform/graphics/Image.h"

#include <QCoreApplication>
#include <QPixmap>

PF_DEFINE_CLASS(PWXPathCuttingTool, PWDrawingTool)
{
}

QString PWXPathCuttingTool::defaultActionName() const
{
    return QCoreApplication::translate("PWXPathCuttingTool", "Cut Path");
}

QCursor PWXPathCuttingTool::cursor() const
{
    static const QCursor cutter = [] {
        pf::Ref<pf::Image> image = pf::Image::imageNamed(QStringLiteral("VNCR_Cut_Path"));
        // Built once per process; the hotspot (4, 21) is in the image's pixels, and a plain
        // crosshair stands in when the image is missing.
        return image ? QCursor(QPixmap::fromImage(image->bitmap()), 4, 21) : QCursor(Qt::CrossCursor);
    }();
    return cutter;
}

int PWXPathCuttingTool::mouseDownAtPoint(const QPointF& point, PWDrawableObject* target, PWLayer* layer,
                                         const PWToolEvent&, PWToolUndoDelegate* delegate)
{
    // Each new gesture may cut once again.
    m_hasCut = false;
    cutOrDeselect(target, point, layer, delegate);
    return 0;
}

void PWXPathCuttingTool::mouseDraggedToPoint(const QPointF& point, int, PWLayer* layer, const PWToolEvent&,
                                             PWToolUndoDelegate* delegate)
{
    // Only one cut per gesture, so dragging on across the freshly split halves does not cut them
    // further.
    if (m_hasCut)
        return;
    auto* owner = dynamic_cast<PWObjectOwnerLayer*>(layer);
    // Without an owner layer there is nothing to hit and nothing to deselect, so the call below
    // does nothing.
    pf::Ref<PWDrawableObject> hit = owner ? owner->hitObject(point) : nullptr;
    cutOrDeselect(hit.get(), point, layer, delegate);
}

bool PWXPathCuttingTool::mouseUpAtPoint(const QPointF&, int, PWLayer*, const PWToolEvent&, PWToolUndoDelegate*)
{
    return m_hasCut;
}

void PWXPathCuttingTool::cutOrDeselect(PWDrawableObject* target, const QPointF& point, PWLayer* layer,
                                       PWToolUndoDelegate* delegate)
{
    if (auto* path = dynamic_cast<PWDrawablePath*>(target)) {
        cutPath(path, point, layer, delegate);
    } else if (auto* owner = dynamic_cast<PWObjectOwnerLayer*>(layer)) {
        owner->deselectAll();
    }
}

void PWXPathCuttingTool::cutPath(PWDrawablePath* path, const QPointF& point, PWLayer* layer,
                                 PWToolUndoDelegate* delegate)
{
    PF_ASSERT(path, "can't cut nil path");
    auto* owner = dynamic_cast<PWObjectOwnerLayer*>(layer);
    // The cut position is the distance along the path of the pressed point; on a path 100 long, a
    // point 40 along it cuts at 40, leaving pieces of 40 and 60.
    const float length = float(path->lengthForPoint(point));
    // The very start (or a point off the path) cuts nothing, and so does the very end: the cut
    // must leave two real paths.
    if (length <= 0.0f || length >= path->length() || !owner || path->locked())
        return;
    if (delegate)
        delegate->toolWillPerformUndoableAction(*this);
    pf::Ref<PWDrawablePath> newPath = path->dividePathAtLength(length);
    if (!newPath)
        return;
    owner->addObject(newPath);
    // The selection is replaced, not extended, by exactly the two halves.
    owner->exchangeSelectionWithObjectsFromArray({newPath, path->ref<PWDrawableObject>()});
    m_hasCut = true;
    if (delegate)
        delegate->toolDidPerformUndoableAction(*this);
}
