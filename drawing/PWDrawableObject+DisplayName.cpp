/*
 * Gives drawable classes the names and size text that users see, through the framework's class
 * tables. `named` puts a "displayName" class method on one class, returning a fixed English name
 * translated in the "PWDrawableObject" context. `install` does this for the base drawable class
 * and ten kinds of drawable, and adds an instance method "displaySize" to the base class, backed
 * by `displaySize`.
 */
#include "drawing/PWDrawableObject+DisplayName.h"

#include "frameworks/penwork/drawables/PWArcPath.h"
#include "frameworks/penwork/drawables/PWClippingGroup.h"
#include "frameworks/penwork/drawables/PWDrawablePath.h"
#include "frameworks/penwork/drawables/PWDrawableShape.h"
#include "frameworks/penwork/drawables/PWImageShape.h"
#include "frameworks/penwork/drawables/PWRegularPolygonPath.h"
#include "frameworks/penwork/drawables/PWRoundRectShape.h"
#include "frameworks/penwork/drawables/PWShapeGroup.h"
#include "frameworks/penwork/drawables/PWTextPath.h"
#include "frameworks/penwork/drawables/PWTextShape.h"
#include "platform/foundation/Class.h"

#include <QCoreApplication>

#include <cmath>

namespace {

void named(pf::Class& cls, const char* name)
{
    // The lambda keeps the raw `name` pointer, so only strings that live as long as the program,
    // like the literals passed in `install`, belong here. The translation is looked up at each
    // call, so the name follows whatever translator is loaded at that moment.
    cls.addClassMethod(QStringLiteral("displayName"), [name](const pf::Class&, const QVariantList&) {
        return QVariant(QCoreApplication::translate("PWDrawableObject", name));
    });
}

} // namespace

void PWDrawableObjectDisplayName::install()
{
    named(PWDrawableObject::staticClass(), "Object");
    named(PWDrawableShape::staticClass(), "Shape");
    named(PWDrawablePath::staticClass(), "Path");
    named(PWArcPath::staticClass(), "Arc");
    named(PWRegularPolygonPath::staticClass(), "Regular Polygon");
    named(PWShapeGroup::staticClass(), "Group");
    named(PWClippingGroup::staticClass(), "Clipping Group");
    named(PWTextShape::staticClass(), "Text");
    named(PWTextPath::staticClass(), "Text Path");
    named(PWImageShape::staticClass(), "Image Shape");
    named(PWRoundRectShape::staticClass(), "Round-Cornered Rectangle");
    PWDrawableObject::staticClass().addMethod(QStringLiteral("displaySize"),
                                              [](pf::Reflective& self, const QVariantList&) {
                                                  // The unchecked cast relies on the method being
                                                  // reached only through objects of the drawable class
                                                  // or its subclasses.
                                                  return QVariant(displaySize(static_cast<PWDrawableObject&>(self)));
                                              });
}

// Each side of the bounds is rounded up and printed with no decimals: bounds of 10.2 by 3.0 give
// "11 x 3 px".
QString PWDrawableObjectDisplayName::displaySize(const PWDrawableObject& object)
{
    const QRectF bounds = object.bounds();
    return QStringLiteral("%1 x %2 px")
        .arg(std::ceil(bounds.width()), 0, 'f', 0)
        .arg(std::ceil(bounds.height()), 0, 'f', 0);
}
