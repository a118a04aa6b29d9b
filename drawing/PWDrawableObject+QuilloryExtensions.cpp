/*
 * Sets up double-click conversion of drawables. For each registered class, `convertsTo` stores the
 * name of the class it turns into as the class method "classForAutomaticDoubleClickConversion";
 * groups and image shapes get an empty answer, meaning no conversion. `install` also sets
 * `confirmObjectConversion` as the framework's conversion confirmer. For round rectangles, arcs,
 * regular polygons and reshapable shapes, the confirmer asks the user first, unless the user has
 * turned the question off through a saved default.
 */
#include "drawing/PWDrawableObject+QuilloryExtensions.h"

#include "frameworks/penwork/drawables/PWArcPath.h"
#include "frameworks/penwork/drawables/PWDrawablePath.h"
#include "frameworks/penwork/drawables/PWDrawableShape.h"
#include "frameworks/penwork/drawables/PWImageShape.h"
#include "frameworks/penwork/drawables/PWRegularPolygonPath.h"
#include "frameworks/penwork/drawables/PWReshapableShape.h"
#include "frameworks/penwork/drawables/PWRoundRectShape.h"
#include "frameworks/penwork/drawables/PWShapeGroup.h"
#include "platform/foundation/Class.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Alert.h"

#include <QApplication>
#include <QCoreApplication>

const QString PWDrawableObjectQuilloryExtensions::kConfirmObjectConversionAlertKey =
    QStringLiteral("kQuilloryConfirmObjectConversionAlert");

namespace {

void convertsTo(pf::Class& cls, const pf::Class* target)
{
    // The target's name is read once, at install; a null target gives an empty name.
    const QString name = target ? target->name() : QString();
    cls.addClassMethod(
        QStringLiteral("classForAutomaticDoubleClickConversion"),
        [name](const pf::Class&, const QVariantList&) { return name.isEmpty() ? QVariant() : QVariant(name); });
}

bool isSpecialShape(const PWDrawableObject& object)
{
    const pf::Class& cls = object.objClass();
    return cls.isSubclassOf(PWRoundRectShape::staticClass()) || cls.isSubclassOf(PWArcPath::staticClass())
        || cls.isSubclassOf(PWRegularPolygonPath::staticClass()) || cls.isSubclassOf(PWReshapableShape::staticClass());
}

} // namespace

void PWDrawableObjectQuilloryExtensions::install()
{
    convertsTo(PWDrawableShape::staticClass(), &PWDrawablePath::staticClass());
    convertsTo(PWDrawablePath::staticClass(), &PWDrawableShape::staticClass());
    convertsTo(PWArcPath::staticClass(), &PWDrawablePath::staticClass());
    convertsTo(PWRegularPolygonPath::staticClass(), &PWDrawableShape::staticClass());
    convertsTo(PWRoundRectShape::staticClass(), &PWDrawablePath::staticClass());
    convertsTo(PWShapeGroup::staticClass(), nullptr);
    convertsTo(PWImageShape::staticClass(), nullptr);

    PWDrawableObject::setConversionConfirmer(&confirmObjectConversion);
}

bool PWDrawableObjectQuilloryExtensions::confirmObjectConversion(PWDrawableObject& object, const pf::Class&)
{
    // Objects that are not special shapes convert without asking.
    if (!isSpecialShape(object))
        return true;
    pf::UserDefaults& defaults = pf::UserDefaults::standard();
    // The user has already chosen to suppress the question, so conversion goes ahead.
    if (defaults.boolForKey(kConfirmObjectConversionAlertKey))
        return true;
    pf::Ref<pf::Alert> alert = pf::Alert::legacy(
        QCoreApplication::translate("PWDrawableObject", "Really Convert Object?"),
        QCoreApplication::translate("PWDrawableObject", "Convert"),
        QCoreApplication::translate("PWDrawableObject", "Cancel"), QString(),
        QCoreApplication::translate("PWDrawableObject",
                                    "When you convert objects such as Regular Polygons, Round Rectangles, Arcs and "
                                    "Wedges, they will lose their special status and become ordinary path objects."));
    alert->setShowsSuppressionButton(true);
    // The beep comes just before the modal alert is shown.
    QApplication::beep();
    const int answer = alert->runModal();
    // The suppression state is saved whatever the answer. Ticking the box and then pressing Cancel
    // still turns the question off, and later conversions then go ahead without asking.
    defaults.setBool(alert->isSuppressed(), kConfirmObjectConversionAlertKey);
    // Only the default button, "Convert", confirms; any other return refuses.
    return answer == pf::kAlertDefaultReturn;
}
