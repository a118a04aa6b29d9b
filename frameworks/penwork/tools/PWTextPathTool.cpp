/*
 * Sets up the text-along-a-path tool, a line tool whose prototype is a text path with an empty
 * string on the segment from (0,0) to (1,0), styled with its own copy of the default text style.
 * Only text-path prototypes are taken. After creation the view is asked to open its text editor on
 * the new path, and when it does not, the creation is recorded through PWNewTextCreation.
 */
#include "frameworks/penwork/tools/PWTextPathTool.h"

#include "frameworks/penwork/drawables/PWTextPath.h"
#include "frameworks/penwork/drawables/PWTextShape.h"
#include "frameworks/penwork/styles/PWStyle.h"
#include "frameworks/penwork/tools/PWNewTextCreation.h"
#include "frameworks/penwork/tools/PWToolView.h"
#include "platform/foundation/ClassBuilder.h"

namespace {

// The default text style is shared: each text path gets its own copy to change.
pf::Ref<PWStyle> copyOfDefaultTextStyle()
{
    const pf::Ref<PWStyle> shared = PWStyle::defaultTextStyle();
    // Null when there is no default text style, or when the copy is not a PWStyle.
    return shared ? std::dynamic_pointer_cast<PWStyle>(shared->mutableCopy()) : nullptr;
}

} // namespace

PF_DEFINE_CLASS(PWTextPathTool, PWLineTool)
{
}

PWTextPathTool::PWTextPathTool()
{
    pf::BezierPath line;
    line.moveTo({0, 0});
    line.lineTo({1, 0});
    PWLineTool::setPrototype(PWTextPath::textPathWithPath(line, QString(), copyOfDefaultTextStyle()));
}

void PWTextPathTool::setPrototype(pf::Ref<PWDrawableObject> prototype)
{
    // Any other prototype is dropped without notice, and the current one stays.
    if (std::dynamic_pointer_cast<PWTextPath>(prototype))
        PWLineTool::setPrototype(std::move(prototype));
}

pf::Ref<PWStyle> PWTextPathTool::style() const
{
    if (pf::Ref<PWStyle> own = ownStyle())
        return own;
    // A fresh copy on every call, so no two created paths share one style.
    return copyOfDefaultTextStyle();
}

void PWTextPathTool::didCreateObject(PWDrawableObject& object, const PWToolEvent& event)
{
    // Only when typesIntoNewObject holds; if the view does not begin editing, the creation is
    // recorded under the action name instead.
    if (typesIntoNewObject(event) && !event.view->beginTextEditingOfNewObject(object, actionName()))
        PWNewTextCreation::recordCreation(object, actionName());
}

bool PWTextPathTool::typesIntoNewObject(const PWToolEvent& event) const
{
    // The view check matters because didCreateObject dereferences event.view once this is true.
    return PWTextShape::startEditingOnObjectCreation() && event.view;
}
