/*
 * Settles a text object that was put in its layer without undo so it could be typed into at once.
 * finish reaches the object through a weak reference and clears the undo actions that target it. A
 * text that holds something then becomes one named undo step through recordCreation; an empty one
 * is removed with undo registration off. recordCreation takes the object out silently and adds it
 * back inside an undo group, so that group alone undoes the object's arrival.
 */
#include "frameworks/penwork/tools/PWNewTextCreation.h"

#include "frameworks/penwork/drawables/PWTextPath.h"
#include "frameworks/penwork/drawables/PWTextShape.h"
#include "frameworks/penwork/layers/PWObjectOwnerLayer.h"
#include "frameworks/penwork/support/RVUndoManager.h"
#include "platform/foundation/UndoManager.h"

namespace {

PWObjectOwnerLayer* ownerLayer(const PWDrawableObject& object)
{
    // Null when the object has no layer or its layer is not an owner layer; callers then do
    // nothing.
    return dynamic_cast<PWObjectOwnerLayer*>(object.layer());
}

} // namespace

PWNewTextCreation::PWNewTextCreation(PWDrawableObject& object, QString actionName)
    : m_object(object.ref<PWDrawableObject>()), m_actionName(std::move(actionName))
{
}

bool PWNewTextCreation::isFor(const PWDrawableObject* object) const
{
    // A null pointer never matches, even after the weak reference has expired and lock yields
    // null.
    return object && m_object.lock().get() == object;
}

bool PWNewTextCreation::isEmptyText(const PWDrawableObject& object)
{
    if (const auto* shape = dynamic_cast<const PWTextShape*>(&object))
        return shape->text().isEmpty();
    if (const auto* path = dynamic_cast<const PWTextPath*>(&object))
        return path->text().isEmpty();
    // Objects of neither text kind count as not empty, so finish keeps and records them.
    return false;
}

void PWNewTextCreation::finish()
{
    // The object may be gone by now; then lock yields null and there is nothing to settle.
    const pf::Ref<PWDrawableObject> object = m_object.lock();
    PWObjectOwnerLayer* layer = object ? ownerLayer(*object) : nullptr;
    if (!layer)
        return;
    RVUndoManager* manager = layer->undoManager();
    // Whatever was done to the object while it was being typed into is part of its creation.
    if (manager)
        manager->removeAllActionsWithTarget(object.get());
    if (!isEmptyText(*object)) {
        recordCreation(*object, m_actionName);
        return;
    }
    // Neither the removal of the empty text nor its earlier silent addition leaves an undo step.
    pf::UndoRegistrationDisabled noUndo(manager);
    layer->removeObject(object);
}

void PWNewTextCreation::recordCreation(PWDrawableObject& object, const QString& actionName)
{
    PWObjectOwnerLayer* layer = ownerLayer(object);
    if (!layer)
        return;
    RVUndoManager* manager = layer->undoManager();
    if (!manager)
        return;
    // A strong reference keeps the object alive between its removal from the layer and its
    // addition back.
    const pf::Ref<PWDrawableObject> kept = object.ref<PWDrawableObject>();
    {
        pf::UndoRegistrationDisabled noUndo(manager);
        // The silent removal returns the layer to its state before the object came, so the grouped
        // add below is recorded as the whole change.
        layer->removeObject(kept);
    }
    manager->beginUndoGrouping();
    layer->addObject(kept);
    layer->replaceSelectionWithObject(kept);
    manager->endUndoGrouping();
    // An empty name leaves the group with whatever name the manager gives it.
    if (!actionName.isEmpty())
        manager->setActionName(actionName);
}
