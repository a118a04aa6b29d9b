/*
 * Implements the base drawing tool: registry calls forward to the shared PWToolRegistry, the
 * current tool is kept in a file-level weak reference, cursors are picked by modifier combination,
 * and the mouse hooks do nothing until a subclass overrides them. set() records the tool as
 * current and hands it to every tool controller. It posts kPWDidChangeToolNotification itself,
 * with the tool as the object, only when setToolInAllControllers answers false. The "drawingTool"
 * property lets observers read the tool from either kind of notification object in the same way.
 */
#include "frameworks/penwork/tools/PWDrawingTool.h"

#include "frameworks/penwork/layers/PWObjectDrawingLayer.h"
#include "frameworks/penwork/tools/PWToolController.h"
#include "frameworks/penwork/tools/PWToolRegistry.h"
#include "platform/foundation/ClassBuilder.h"
#include "platform/foundation/NotificationCenter.h"

namespace {

// Held weakly, so this reference never keeps a tool alive; sharedCurrentTool answers null once the
// tool is gone.
pf::Weak<PWDrawingTool> s_sharedCurrentTool;

} // namespace

PF_DEFINE_CLASS(PWDrawingTool, pf::Object)
{
    b.property("registeredName", &PWDrawingTool::registeredName);
    b.property("keyboardEquivalent", &PWDrawingTool::keyboardEquivalent);
    b.property("actionName", &PWDrawingTool::actionName, &PWDrawingTool::setActionName);
    // Observers of kPWDidChangeToolNotification read "drawingTool" of its object; a tool posted
    // as the object answers itself.
    b.property("drawingTool", std::function<QVariant(const PWDrawingTool&)>([](const PWDrawingTool& tool) {
                   // const_pointer_cast is needed because the getter receives a const tool; a tool
                   // not owned by a reference locks to null and answers an empty variant.
                   return pf::toVariant(std::const_pointer_cast<pf::Object>(tool.weak_from_this().lock()));
               }),
               {});
    b.method("set", &PWDrawingTool::set);
}

PWDrawingTool::PWDrawingTool() = default;
PWDrawingTool::~PWDrawingTool() = default;

bool PWDrawingTool::registerDrawingTool(const pf::Ref<PWDrawingTool>& tool, const QString& name)
{
    return PWToolRegistry::shared().registerTool(tool, name);
}

pf::Ref<PWDrawingTool> PWDrawingTool::drawingToolWithName(const QString& name)
{
    return PWToolRegistry::shared().toolWithName(name);
}

pf::Ref<PWDrawingTool> PWDrawingTool::selectionTool()
{
    return PWToolRegistry::shared().toolWithName(kPWSelectToolName);
}

void PWDrawingTool::saveDefaults()
{
    PWToolRegistry::shared().saveDefaults();
}

void PWDrawingTool::setKeyboardEquivalent(const QString& key, Qt::KeyboardModifiers modifiers)
{
    m_keyEquivalent = key;
    // With no key, the modifiers are dropped, so a cleared equivalent never keeps stale modifiers.
    m_keyEquivalentModifiers = key.isEmpty() ? Qt::NoModifier : modifiers;
}

void PWDrawingTool::set()
{
    // The cast is sound because `this` is a PWDrawingTool; only the shared owner is needed to
    // store the tool weakly and pass it on.
    auto self = std::static_pointer_cast<PWDrawingTool>(weak_from_this().lock());
    if (!self)
        return; // a tool not held by a reference cannot be kept as the current tool
    s_sharedCurrentTool = self;
    // When the controllers answer false, this object posts the notification instead, and its
    // "drawingTool" property answers the tool itself.
    if (!PWToolController::setToolInAllControllers(self))
        pf::NotificationCenter::defaultCenter().post(kPWDidChangeToolNotification, this);
}

pf::Ref<PWDrawingTool> PWDrawingTool::sharedCurrentTool()
{
    return s_sharedCurrentTool.lock();
}

QString PWDrawingTool::actionName() const
{
    // For example, a tool registered as "Line" with no stored name answers "Line"; an unregistered
    // tool answers "Edit".
    return m_actionName.isEmpty() ? defaultActionName() : m_actionName;
}

QString PWDrawingTool::defaultActionName() const
{
    return m_registeredName.isEmpty() ? QStringLiteral("Edit") : m_registeredName;
}

QCursor PWDrawingTool::cursor() const
{
    return QCursor(Qt::ArrowCursor);
}

void PWDrawingTool::setCursor(const QCursor& cursor, Qt::KeyboardModifiers modifiers)
{
    // The key is the exact modifier combination, so a cursor set for Shift|Alt is not used when
    // only Shift is held.
    m_modifierCursors.insert(int(modifiers), cursor);
}

QCursor PWDrawingTool::cursorForModifiers(Qt::KeyboardModifiers modifiers) const
{
    // The keypad flag says nothing about what the user holds.
    const int key = int(modifiers & ~Qt::KeypadModifier);
    // With no modifiers held (after dropping the keypad flag), the answer is always cursor().
    if (key != 0) {
        auto it = m_modifierCursors.constFind(key);
        if (it != m_modifierCursors.constEnd())
            return *it;
    }
    return cursor();
}

int PWDrawingTool::mouseDownAtPoint(const QPointF&, PWDrawableObject*, PWLayer*, const PWToolEvent&,
                                    PWToolUndoDelegate*)
{
    // Part code 0 means no part, so the base tool starts no gesture.
    return 0;
}

void PWDrawingTool::mouseDraggedToPoint(const QPointF&, int, PWLayer*, const PWToolEvent&, PWToolUndoDelegate*)
{
}

bool PWDrawingTool::mouseUpAtPoint(const QPointF&, int, PWLayer*, const PWToolEvent&, PWToolUndoDelegate*)
{
    // Answering false means the gesture did not do the tool's job, so the controller does not
    // revert to the selection tool.
    return false;
}

bool PWDrawingTool::isValidTargetLayer(const PWLayer* layer) const
{
    // Any layer that is not an object drawing layer fails the cast and is refused, whatever its
    // visibility.
    const auto* objectLayer = dynamic_cast<const PWObjectDrawingLayer*>(layer);
    return objectLayer && objectLayer->visible() && !objectLayer->locked();
}

QVariantMap PWDrawingTool::toolSettings() const
{
    return {};
}

void PWDrawingTool::applyToolSettings(const QVariantMap&)
{
}
