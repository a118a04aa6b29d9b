/*
 * Gives each new drawable a name made from its display name and a per-class index, through one
 * shared instance.
 */
#include "drawing/VNQLPWDrawableNameProvider.h"

#include "drawing/PWDrawableObject+VNQLObjectNaming.h"
#include "frameworks/penwork/drawables/PWDrawableObject.h"

PF_DEFINE_CLASS(VNQLPWDrawableNameProvider, pf::Object)
{
}

pf::Ref<VNQLPWDrawableNameProvider> VNQLPWDrawableNameProvider::sharedNameProvider()
{
    // A function-local static is created once, on the first call, thread-safely under C++11; every
    // later call returns the same pointer.
    static const pf::Ref<VNQLPWDrawableNameProvider> shared = std::make_shared<VNQLPWDrawableNameProvider>();
    return shared;
}

QString VNQLPWDrawableNameProvider::nameForNewInstance(const PWDrawableObject& object)
{
    // Example: display name "Rectangle" and index 3 give "Rectangle 3".
    return QStringLiteral("%1 %2")
        .arg(object.displayName())
        .arg(PWDrawableObjectVNQLObjectNaming::nextObjectIndex(object.objClass()));
}
