/*
 * Builds each drawable class's list of observable key paths by chaining lists. The base drawable
 * class answers its own list. Each class registered through `appendKeyPaths` answers its
 * superclass's full list followed by its own keys, so the lists grow down the class tree.
 * Observers can also be sent the current values of key paths in the form of an ordinary change
 * notification. `sendInitialValuesForAllPropertiesToObserver` uses the chained list of the
 * object's real class.
 */
#include "drawing/PWDrawableObject+KVOExtensions.h"

#include "frameworks/penwork/drawables/PWArcPath.h"
#include "frameworks/penwork/drawables/PWDrawablePath.h"
#include "frameworks/penwork/drawables/PWImageShape.h"
#include "frameworks/penwork/drawables/PWRegularPolygonPath.h"
#include "frameworks/penwork/drawables/PWRoundRectShape.h"
#include "platform/foundation/Class.h"
#include "platform/foundation/Markers.h"

namespace {

// The class's list: its superclass's, then `own`.
void appendKeyPaths(pf::Class& cls, const QStringList& own)
{
    // Subclasses inherit the operation: the list starts from this class's superclass, not the
    // asking class's, so nothing is listed twice.
    const pf::Class* superclass = cls.superclass();
    // The superclass is read once, at install, and kept in the closure. The list itself is built
    // at each call by asking that superclass, which may ask its own in turn. Example: a superclass
    // answering A, B and own keys {C} give A, B, C.
    cls.addClassMethod(QStringLiteral("observableKeyPaths"), [own, superclass](const pf::Class&, const QVariantList&) {
        QStringList keys = superclass ? PWDrawableObject::observableKeyPathsForClass(*superclass) : QStringList();
        return QVariant(keys + own);
    });
}

} // namespace

void PWDrawableObjectKVOExtensions::install()
{
    // The base list sits on the drawable class itself: its superclasses are no drawables.
    const QStringList base = PWDrawableObject::observableKeyPaths();
    // The base list is copied once at install; changes to `observableKeyPaths` made later are not
    // seen through the class method.
    PWDrawableObject::staticClass().addClassMethod(
        QStringLiteral("observableKeyPaths"), [base](const pf::Class&, const QVariantList&) { return QVariant(base); });
    appendKeyPaths(PWDrawablePath::staticClass(), {"path", "length"});
    // Marks "length" as depending on "path", so observers of length are told whenever the path
    // changes.
    PWDrawablePath::staticClass().setKeyPathsForValuesAffecting(QStringLiteral("length"), {QStringLiteral("path")});
    appendKeyPaths(
        PWRegularPolygonPath::staticClass(),
        {"numberOfSides", "radius", "showsSpreadControls", "innerRadius", "tipSpread", "valleySpread", "isStar"});
    appendKeyPaths(PWImageShape::staticClass(),
                   {"imageOpacity", "compositingOperation", "imageDrawsOnTop", "imageSmoothing", "imageScale"});
    appendKeyPaths(PWArcPath::staticClass(), {"radius", "startAngle", "endAngle", "arcType"});
    appendKeyPaths(PWRoundRectShape::staticClass(), {"cornerRadius"});
}

void PWDrawableObjectKVOExtensions::sendInitialValuesForProperties(PWDrawableObject& object,
                                                                   const QStringList& keyPaths,
                                                                   pf::Reflective& observer, void* context)
{
    // One change map is reused; each pass overwrites the new-value key, so every notification
    // carries only its own key path's value.
    QVariantMap change;
    for (const QString& keyPath : keyPaths) {
        const QVariant value = object.valueForKeyPath(keyPath);
        // A key path with no value is sent as the null marker, so the change map always holds the
        // new-value key.
        change.insert(pf::NSKeyValueChangeNewKey, value.isValid() ? value : pf::null());
        // Observers are called synchronously, one key path at a time, in list order.
        observer.observeValueForKeyPath(keyPath, &object, change, context);
    }
}

void PWDrawableObjectKVOExtensions::sendInitialValuesForAllPropertiesToObserver(PWDrawableObject& object,
                                                                                pf::Reflective& observer, void* context)
{
    // Takes the list from the object's actual class, so keys added by subclasses are included.
    sendInitialValuesForProperties(object, PWDrawableObject::observableKeyPathsForClass(object.objClass()), observer,
                                   context);
}
