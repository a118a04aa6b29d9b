/*
 * Creates text shapes in box mode, or edits the text under the click instead. mouseDownAtPoint
 * decides between the two: over an unlocked, visible text shape or text path, with a view and
 * without Command, it selects that object and starts editing it; otherwise normal creation runs.
 * finishObject gives a plain click a box of kDefaultBoxSize that grows with its text, and
 * didCreateObject opens the editor on the new shape or records the creation.
 */
#include "frameworks/penwork/tools/PWTextTool.h"

#include "frameworks/penwork/drawables/PWTextPath.h"
#include "frameworks/penwork/drawables/PWTextShape.h"
#include "frameworks/penwork/layers/PWObjectOwnerLayer.h"
#include "frameworks/penwork/styles/PWStyle.h"
#include "frameworks/penwork/tools/PWNewTextCreation.h"
#include "frameworks/penwork/tools/PWToolView.h"
#include "platform/foundation/ClassBuilder.h"

PF_DEFINE_CLASS(PWTextTool, PWObjectCreationTool)
{
}

PWTextTool::PWTextTool()
{
    // A unit square centred on the origin; box creation reshapes it to the dragged or default box.
    setPrototype(PWTextShape::textShapeWithRect(QRectF(-0.5, -0.5, 1.0, 1.0), QString()));
    setCreationMode(CreationMode::kBoxCreation);
}

pf::Ref<PWStyle> PWTextTool::style() const
{
    if (pf::Ref<PWStyle> own = ownStyle())
        return own;
    // Each new text gets its own copy of the shared default to change.
    const pf::Ref<PWStyle> shared = PWStyle::defaultTextStyle();
    // Null when there is no default text style, or when the copy is not a PWStyle.
    return shared ? std::dynamic_pointer_cast<PWStyle>(shared->mutableCopy()) : nullptr;
}

int PWTextTool::mouseDownAtPoint(const QPointF& point, PWDrawableObject* target, PWLayer* layer,
                                 const PWToolEvent& event, PWToolUndoDelegate* delegate)
{
    auto* owner = dynamic_cast<PWObjectOwnerLayer*>(layer);
    const bool isText = dynamic_cast<PWTextShape*>(target) || dynamic_cast<PWTextPath*>(target);
    // Any failed condition falls back to creating a new text; Command held forces creation even
    // over existing text.
    if (!owner || !isText || target->locked() || !target->visible() || !event.view || event.commandKey())
        return PWObjectCreationTool::mouseDownAtPoint(point, target, layer, event, delegate);
    // The text under the click is edited, not covered by a new one.
    abandonCreation();
    owner->replaceSelectionWithObject(std::static_pointer_cast<PWDrawableObject>(target->shared_from_this()));
    event.view->beginTextEditing(target);
    // The whole-object part code is what the controller hands back on the following drags and the
    // mouse up.
    return PWDrawableObject::kEntireObjectPart;
}

bool PWTextTool::finishObject(PWDrawableObject& object, bool dragged, const PWToolEvent& event)
{
    if (!dragged) {
        // For a click at anchor (10, 20) the box spans (10, 20) to (210, 60); it is shaped as if
        // dragged to its bottom-right corner with no modifiers.
        const QRectF box(anchor(), kDefaultBoxSize);
        shapeObject(object, box.topLeft(), box.bottomRight(),
                    PWToolEvent{box.bottomRight(), Qt::NoModifier, 1, event.view});
        // A click makes text that grows with what is typed; a dragged box keeps its width.
        if (auto* text = dynamic_cast<PWTextShape*>(&object))
            text->setGrowsWithText(true);
    }
    // Every object is kept, clicked or dragged.
    return true;
}

void PWTextTool::didCreateObject(PWDrawableObject& object, const PWToolEvent& event)
{
    if (typesIntoNewObject(event) && !event.view->beginTextEditingOfNewObject(object, actionName()))
        PWNewTextCreation::recordCreation(object, actionName());
}

// Requires a view, since didCreateObject dereferences event.view when this is true.
bool PWTextTool::typesIntoNewObject(const PWToolEvent& event) const
{
    return PWTextShape::startEditingOnObjectCreation() && event.view;
}
