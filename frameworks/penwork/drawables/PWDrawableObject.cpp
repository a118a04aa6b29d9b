/*
 * Implements the base drawable: a shape placed by location, size, angle and offset, drawn through
 * an attached style, held weakly by a container. Each edit checks its value, registers undo with
 * the container's undo manager, and tells the container before and after so the old and new shown
 * areas are redrawn and its spatial index gets the old bounds. Bounds are computed from the
 * rendering path and the style, then cached until an edit or style change clears them. The class
 * table registered below exposes properties, dependent key paths and selector-style methods, and
 * the static helpers read class methods back from that table. The rest covers selection drawing,
 * hit testing, dragging, archiving, and converting the object to another class on double-click.
 */
#include "frameworks/penwork/drawables/PWDrawableObject.h"

#include "frameworks/penwork/support/PWClassSettings.h"

#include "frameworks/penwork/archiving/PWStylePasteboard.h"
#include "frameworks/penwork/drawables/PWDrawableNameProvider.h"
#include "frameworks/penwork/drawables/PWKnob.h"
#include "frameworks/penwork/editing/PWLayerEditing.h"
#include "frameworks/penwork/editing/PWObjectConversion.h"
#include "frameworks/penwork/layers/PWDrawing.h"
#include "frameworks/penwork/layers/PWLayer.h"
#include "frameworks/penwork/layers/PWObjectDrawingLayer.h"
#include "frameworks/penwork/output/PWRenderingOutput.h"
#include "frameworks/penwork/styles/PWRendererSupport.h"
#include "frameworks/penwork/styles/PWRenderingPathScope.h"
#include "frameworks/penwork/styles/PWStyle.h"
#include "frameworks/penwork/support/RVUndoManager.h"
#include "frameworks/penwork/view/PWDrawingView.h"
#include "platform/ui/Menu.h"
#include "platform/ui/MenuItem.h"
#include "platform/ui/Pasteboard.h"

#include "platform/foundation/Error.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/graphics/GraphicsContext.h"

#include <QCoreApplication>
#include <QHash>
#include <QPainter>

#include <cmath>

namespace {

// Archive keys.
const QString kLocationKey = QStringLiteral("pw_drawable_location");
const QString kSizeKey = QStringLiteral("pw_drawable_size");
const QString kAngleKey = QStringLiteral("pw_drawable_angle");
const QString kOffsetKey = QStringLiteral("pw_drawable_offset");
const QString kVisibleKey = QStringLiteral("pw_drawable_visible");
const QString kLockedKey = QStringLiteral("pw_drawable_locked");
const QString kLocationLockedKey = QStringLiteral("pw_drawable_locationLocked");
const QString kGhostedKey = QStringLiteral("pw_drawable_ghosted");
const QString kAspectLockedKey = QStringLiteral("pw_drawable_aspectRatioLocked");
const QString kNameKey = QStringLiteral("pw_drawable_name");
const QString kUserInfoKey = QStringLiteral("pw_drawable_userInfo");
const QString kMetadataKey = QStringLiteral("pw_drawable_metadata");
// The style is always encoded, even when null; on decoding it replaces the constructor's style
// only when this key is present.
const QString kStyleKey = QStringLiteral("pw_drawable_style");

// Class settings; the model runs on the main thread.
std::shared_ptr<PWDrawableNameProvider> s_nameProvider;
// Nesting counter: each disableNameProvider() adds one and each enableNameProvider() takes one
// away, never going below zero. The provider is used only at zero, so two disables followed by one
// enable leave it off.
int s_nameProviderDisableCount = 0;
// The user-defaults keys of the class settings; the variables are their defaults.
const QString kDisplaysSizeInfoKey = PWDrawableObject::kDisplaysSizeInfoWhenDraggingDefaultsKey;
const QString kMetadataUndoableKey = QStringLiteral("PWDrawableObjectMetadataChangesAreUndoable");
const bool s_displaysSizeInfoWhenDragging = true;
const bool s_metadataChangesAreUndoable = false;

// Both helpers reject NaN and infinities. Every setter and the decoder refuse or replace a value
// that fails them.
bool finite(const QPointF& p)
{
    return std::isfinite(p.x()) && std::isfinite(p.y());
}
bool finite(const QSizeF& s)
{
    return std::isfinite(s.width()) && std::isfinite(s.height());
}

// Sizes are never negative: a negative extent becomes 0.
QSizeF clampedSize(const QSizeF& size)
{
    return QSizeF(std::max(0.0, size.width()), std::max(0.0, size.height()));
}

// Each axis is held to [-0.5, 0.5], the half-extent of the unit square the rendering path starts
// from. At ±0.5 the location falls on an edge or corner of the shape, so (0.8, -0.2) becomes (0.5,
// -0.2).
QPointF clampedOffset(const QPointF& offset)
{
    return QPointF(std::clamp(offset.x(), -0.5, 0.5), std::clamp(offset.y(), -0.5, 0.5));
}

// Folds one double into the running seed. The result depends on the order in which values are
// mixed.
quint64 mix(quint64 seed, double value)
{
    return qHashMulti(seed, value);
}

} // namespace

// The value-less key that observers watch to hear of visual changes. announceVisualChange() fires
// it.
const QString PWDrawableObject::kVisualChangeKey = QStringLiteral("visual_change");

// Builds the class table for the drawable. Reflection, observing and scripting go through these
// names rather than through C++ calls.
PF_DEFINE_CLASS(PWDrawableObject, RVObservableObject)
{
    b.protocol(pf::kCodingProtocol);
    b.property("location", &PWDrawableObject::location, &PWDrawableObject::setLocation);
    b.property("size", &PWDrawableObject::size, &PWDrawableObject::setSize);
    b.property("angle", &PWDrawableObject::angle, &PWDrawableObject::setAngle);
    b.property("angleInDegrees", &PWDrawableObject::angleInDegrees, &PWDrawableObject::setAngleInDegrees);
    b.property("xLocation", &PWDrawableObject::xLocation, &PWDrawableObject::setXLocation);
    b.property("yLocation", &PWDrawableObject::yLocation, &PWDrawableObject::setYLocation);
    b.property("width", &PWDrawableObject::width, &PWDrawableObject::setWidth);
    b.property("height", &PWDrawableObject::height, &PWDrawableObject::setHeight);
    b.property("offset", &PWDrawableObject::offset, &PWDrawableObject::setOffset);
    b.property("aspectRatioLocked", &PWDrawableObject::aspectRatioLocked, &PWDrawableObject::setAspectRatioLocked);
    b.property("visible", &PWDrawableObject::visible, &PWDrawableObject::setVisible);
    b.property("locked", &PWDrawableObject::locked, &PWDrawableObject::setLocked);
    b.property("locationLocked", &PWDrawableObject::locationLocked, &PWDrawableObject::setLocationLocked);
    b.property("ghosted", &PWDrawableObject::ghosted, &PWDrawableObject::setGhosted);
    b.property("pendingCreation", &PWDrawableObject::isPendingCreation, &PWDrawableObject::setPendingCreation);
    b.property("name", &PWDrawableObject::name, &PWDrawableObject::setName);
    b.property("userInfo", &PWDrawableObject::userInfo, &PWDrawableObject::setUserInfo);
    b.property("metadata", &PWDrawableObject::metadata, &PWDrawableObject::setMetadata);
    b.property("style", &PWDrawableObject::style, &PWDrawableObject::setStyle);
    // Runs before "style" is set through the table, so a value that is not a style is rejected
    // with an error instead of being stored.
    b.validator("style", [](PWDrawableObject& self, QVariant* value, pf::Error* error) {
        return self.validateStyle(value, error);
    });
    b.property("bounds", &PWDrawableObject::bounds);
    b.property("logicalBounds", &PWDrawableObject::logicalBounds);
    b.property("boundsIgnoringLabels", &PWDrawableObject::boundsIgnoringLabels);
    b.property("renderingPath", &PWDrawableObject::renderingPath);
    b.property("geometryChecksum", &PWDrawableObject::geometryChecksum);
    b.property("displayName", &PWDrawableObject::displayName);
    // Read-only: gives the container's layer as an object variant, or an invalid QVariant when the
    // object has no layer.
    b.property("layer",
               [](const PWDrawableObject& self) -> QVariant {
                   PWLayer* layer = self.layer();
                   return layer ? pf::toVariant(layer->ref<pf::Object>()) : QVariant();
               },
               {});
    // The pseudo key observers watch for visual changes; it has no value. Spelled out here:
    // the class table may be filled before this file's constants exist.
    b.property(QStringLiteral("visual_change"), [](const PWDrawableObject&) { return QVariant(); }, {});

    // Observers of a derived key are also told when the keys listed for it change. For example, a
    // change of "size" is reported to observers of "width", "bounds" and "geometryChecksum".
    b.keyPathsAffecting("xLocation", {"location"});
    b.keyPathsAffecting("yLocation", {"location"});
    b.keyPathsAffecting("width", {"size"});
    b.keyPathsAffecting("height", {"size"});
    b.keyPathsAffecting("angleInDegrees", {"angle"});
    b.keyPathsAffecting("logicalBounds", {"location", "size", "angle", "offset"});
    // Only "bounds" lists "style", because the style's renderers can reach past the logical shape.
    b.keyPathsAffecting("bounds", {"location", "size", "angle", "offset", "style"});
    b.keyPathsAffecting("renderingPath", {"location", "size", "angle", "offset"});
    b.keyPathsAffecting("geometryChecksum", {"location", "size", "angle", "offset"});

    // Selector-style names let menus and scripts call these members by name.
    b.method("resizeWidthBy:heightBy:", &PWDrawableObject::resizeWidthBy);
    b.method("rotateByAngle:", &PWDrawableObject::rotateByAngle);
    b.method("moveByX:byY:", &PWDrawableObject::moveBy);
    b.method("detachStyle", &PWDrawableObject::detachStyle);
    b.method("notifyVisualChange", &PWDrawableObject::notifyVisualChange);
    b.method("addMetadata:", &PWDrawableObject::addMetadata);

    // The base list lives in the observable table (its class operation answers it), where an
    // extension of the framework may extend or replace it for every drawable class.
    RVObservableObject::appendObservableKeyPaths(b.cls(), PWDrawableObject::observableKeyPaths());
    // The base answers an empty name, which classForAutomaticDoubleClickConversion() turns into no
    // conversion.
    b.classMethod("classForAutomaticDoubleClickConversion",
                  [](const pf::Class&, const QVariantList&) { return QVariant(); });
    // Copy and move offer the two style types and a colour; any other operation offers nothing.
    b.classMethod("pasteboardTypesForOperation:", [](const pf::Class&, const QVariantList& args) {
        const int operation = args.value(0).toInt();
        if (operation == Qt::CopyAction || operation == Qt::MoveAction)
            return QVariant(QStringList{kPWStylePasteboardType, kPWStyleKeyPasteboardType, pf::NSPasteboardTypeColor});
        return QVariant(QStringList());
    });
    b.method("shouldConvertToClass:",
             std::function<QVariant(PWDrawableObject&, const QVariantList&)>(
                 [](PWDrawableObject& object, const QVariantList& args) {
                     // An unknown class name gives false rather than an error.
                     const pf::Class* cls = pf::Class::named(args.value(0).toString());
                     return QVariant(cls && object.shouldConvertToClass(*cls));
                 }));
    b.method("validateMenuItem:",
             std::function<QVariant(PWDrawableObject&, const QVariantList&)>(
                 [](PWDrawableObject& object, const QVariantList& args) {
                     // An argument that is not a menu item disables the item.
                     pf::Ref<pf::MenuItem> item = pf::objectCast<pf::MenuItem>(args.value(0));
                     return QVariant(item && object.validateMenuItem(*item));
                 }));
    b.method("assignUserName:withFlag:", &PWDrawableObject::assignUserName);
    b.method("copyDrawingStyle:",
             std::function<QVariant(PWDrawableObject&, const QVariantList&)>(
                 [](PWDrawableObject& object, const QVariantList&) {
                     // Always copies to the general pasteboard. The argument list is ignored.
                     return QVariant(object.copyDrawingStyle(*pf::Pasteboard::general()));
                 }));
    b.method("convertForDoubleClick:",
             std::function<QVariant(PWDrawableObject&, const QVariantList&)>(
                 [](PWDrawableObject& object, const QVariantList&) {
                     return QVariant(bool(object.convertForDoubleClick()));
                 }));
    b.classMethod("displayName", [](const pf::Class&, const QVariantList&) {
        return QVariant(QCoreApplication::translate("PWDrawableObject", "Object"));
    });
    b.classMethod("displaysSizeInfoWhenDragging", [](const pf::Class&, const QVariantList&) {
        return QVariant(PWDrawableObject::displaysSizeInfoWhenDragging());
    });
    b.classMethod("setDisplaysSizeInfoWhenDragging:", [](const pf::Class&, const QVariantList& args) {
        PWDrawableObject::setDisplaysSizeInfoWhenDragging(pf::variantToBool(args.value(0)));
        return QVariant();
    });
    b.classMethod("metadataChangesAreUndoable", [](const pf::Class&, const QVariantList&) {
        return QVariant(PWDrawableObject::metadataChangesAreUndoable());
    });
    b.classMethod("setMetadataChangesAreUndoable:", [](const pf::Class&, const QVariantList& args) {
        PWDrawableObject::setMetadataChangesAreUndoable(pf::variantToBool(args.value(0)));
        return QVariant();
    });
    b.classMethod("disableNameProvider", [](const pf::Class&, const QVariantList&) {
        PWDrawableObject::disableNameProvider();
        return QVariant();
    });
    b.classMethod("enableNameProvider", [](const pf::Class&, const QVariantList&) {
        PWDrawableObject::enableNameProvider();
        return QVariant();
    });
}

// Class settings ---------------------------------------------------------------------------

void PWDrawableObject::setNameProvider(std::shared_ptr<PWDrawableNameProvider> provider)
{
    // Takes effect for objects constructed afterwards: the constructor decides whether an object
    // will ask the provider for its name.
    s_nameProvider = std::move(provider);
}

std::shared_ptr<PWDrawableNameProvider> PWDrawableObject::nameProvider()
{
    return s_nameProvider;
}

void PWDrawableObject::disableNameProvider()
{
    ++s_nameProviderDisableCount;
}

void PWDrawableObject::enableNameProvider()
{
    // Extra enables are ignored, so an unbalanced enable cannot push the count below zero.
    if (s_nameProviderDisableCount > 0)
        --s_nameProviderDisableCount;
}

bool PWDrawableObject::isNameProviderEnabled()
{
    return s_nameProviderDisableCount == 0;
}

bool PWDrawableObject::displaysSizeInfoWhenDragging()
{
    return PWClassSettings::flag(kDisplaysSizeInfoKey, s_displaysSizeInfoWhenDragging);
}
void PWDrawableObject::setDisplaysSizeInfoWhenDragging(bool displays)
{
    PWClassSettings::setFlag(kDisplaysSizeInfoKey, displays);
}
bool PWDrawableObject::metadataChangesAreUndoable()
{
    return PWClassSettings::flag(kMetadataUndoableKey, s_metadataChangesAreUndoable);
}
void PWDrawableObject::setMetadataChangesAreUndoable(bool undoable)
{
    PWClassSettings::setFlag(kMetadataUndoableKey, undoable);
}

// The key paths observers of any drawable are given by default. "name", "metadata" and
// "aspectRatioLocked" are not in the list.
QStringList PWDrawableObject::observableKeyPaths()
{
    return {"location", "size",     "angle", "visible", "locked",
            "offset",   "userInfo", "style", "ghosted", "locationLocked"};
}

// Asks the class table, so a replacement or extension registered there wins. A class without the
// method gives an empty list.
QStringList PWDrawableObject::observableKeyPathsForClass(const pf::Class& cls)
{
    if (!cls.respondsToClassMethod("observableKeyPaths"))
        return {};
    return cls.performClassMethod("observableKeyPaths").toStringList();
}

// The class method answers a class name; an empty or unregistered name gives nullptr.
pf::Class* PWDrawableObject::classForAutomaticDoubleClickConversion(const pf::Class& cls)
{
    if (!cls.respondsToClassMethod("classForAutomaticDoubleClickConversion"))
        return nullptr;
    const QVariant answer = cls.performClassMethod("classForAutomaticDoubleClickConversion");
    const QString name = answer.toString();
    return name.isEmpty() ? nullptr : pf::Class::named(name);
}

QStringList PWDrawableObject::pasteboardTypesForOperation(const pf::Class& cls, Qt::DropAction operation)
{
    if (!cls.respondsToClassMethod("pasteboardTypesForOperation:"))
        return {};
    // The drop action travels as a plain int, the form the class method reads back with toInt().
    return cls.performClassMethod("pasteboardTypesForOperation:", {int(operation)}).toStringList();
}

QString PWDrawableObject::displayNameForClass(const pf::Class& cls)
{
    // Without a displayName class method, the class's own name is used.
    if (!cls.respondsToClassMethod("displayName"))
        return cls.name();
    return cls.performClassMethod("displayName").toString();
}

// A class-supplied icon wins when it converts to a QImage. Otherwise a default instance is drawn
// as a 24×24 swatch, and a class whose instances are not drawables gets a null image.
QImage PWDrawableObject::classIcon(const pf::Class& cls)
{
    if (cls.respondsToClassMethod("icon")) {
        const QVariant icon = cls.performClassMethod("icon");
        if (icon.canConvert<QImage>())
            return icon.value<QImage>();
    }
    auto object = std::dynamic_pointer_cast<PWDrawableObject>(cls.create());
    if (!object)
        return {};
    // A sample of the kind: the default instance given a visible size.
    if (object->size().isEmpty())
        object->setSize(QSizeF(20, 20));
    return object->icon();
}

// Life --------------------------------------------------------------------------------------

PWDrawableObject::PWDrawableObject() : PWDrawableObject(nullptr)
{
}

PWDrawableObject::PWDrawableObject(const pf::Ref<PWStyle>& style)
{
    // Only a flag is set here; the provider is asked on the first read of name(). A provider set
    // after construction is never asked for this object.
    m_needsProviderName = s_nameProvider && isNameProviderEnabled();
    // A null style means the shared default style, so a new object always starts with one.
    attachStyle(style ? style : PWStyle::defaultStyle());
}

// The container, bounds cache, drag state and pending-creation flag are not in the list, so a copy
// is not placed in any container. The provider flag is copied, so an unnamed new object's copy
// still asks for a name.
PWDrawableObject::PWDrawableObject(const PWDrawableObject& other)
    : RVObservableObject(other), PWRenderable(other), PWStyleClient(other), pf::Coding(other),
      m_location(other.m_location), m_size(other.m_size), m_angle(other.m_angle), m_offset(other.m_offset),
      m_visible(other.m_visible), m_locked(other.m_locked), m_locationLocked(other.m_locationLocked),
      m_ghosted(other.m_ghosted), m_aspectRatioLocked(other.m_aspectRatioLocked),
      m_needsProviderName(other.m_needsProviderName), m_name(other.m_name), m_userInfo(other.m_userInfo),
      m_metadata(other.m_metadata)
{
    // A sharable style is attached as is, making the copy another client of the same style.
    pf::Ref<PWStyle> style = other.m_style;
    // A private style stays private: the copy gets its own.
    if (style && !style->styleSharable())
        style = style->clone();
    attachStyle(style);
}

PWDrawableObject::~PWDrawableObject()
{
    // Removes this object from its style's clients before the style reference goes.
    detachFromStyle();
}

pf::Ref<pf::Object> PWDrawableObject::copy() const
{
    // Copies with PWDrawableObject's copy constructor.
    return std::make_shared<PWDrawableObject>(*this);
}

// Edit helpers ------------------------------------------------------------------------------

void PWDrawableObject::registerUndo(const QString& setter, const QVariant& oldValue)
{
    if (RVUndoManager* manager = undoManager())
        manager->registerUndo(this, setter, oldValue);
}

void PWDrawableObject::performGeometryChange(const QString& key, const std::function<void()>& change)
{
    // Only a container is told the old bounds; outside one they would be measured for nothing.
    PWDrawableContainer* c = container();
    // Old bounds are measured before the change. Without a container no one would receive them, so
    // the measurement is skipped.
    const QRectF oldBounds = c ? bounds() : QRectF();
    // The area shown before the change, handles included, is redrawn now, while it can still be
    // measured.
    if (const QRectF oldArea = c ? shownArea(*c) : QRectF(); !oldArea.isNull())
        c->objectNeedsDisplayInRect(this, oldArea);
    // The will/did notices bracket the mutation so observers see the before and after values.
    willChangeValueForKey(key);
    change();
    // The cache is cleared before didChange so an observer that reads bounds gets the new
    // geometry, not the stale one.
    clearBoundsCache();
    didChangeValueForKey(key);
    // Lets the container move the object in its spatial index from the old bounds, and clears the
    // cache again.
    notifyGeometryChange(oldBounds);
    // Announced once, when the object shows its new geometry.
    notifyVisualChange();
}

void PWDrawableObject::setCachedBounds(const QRectF& bounds) const
{
    // Mutable cache written from const bounds(); valid until clearBoundsCache().
    m_cachedBounds = bounds;
    m_boundsCacheValid = true;
}

void PWDrawableObject::clearBoundsCache() const
{
    m_boundsCacheValid = false;
    m_cachedBounds = QRectF();
}

// Geometry ----------------------------------------------------------------------------------

QPointF PWDrawableObject::location() const
{
    return m_location;
}

// Refused when the point is not finite, unchanged, not editable, or location-locked. setXLocation,
// setYLocation, moveBy and dragging all go through here, so the lock stops all of them.
void PWDrawableObject::setLocation(const QPointF& location)
{
    if (!finite(location) || location == this->location() || !canEdit() || m_locationLocked)
        return;
    registerUndoOfValue(QStringLiteral("setLocation:"), this->location());
    performGeometryChange(QStringLiteral("location"), [&] { m_location = location; });
}

QSizeF PWDrawableObject::size() const
{
    return m_size;
}

void PWDrawableObject::setSize(const QSizeF& size)
{
    if (!finite(size))
        return;
    // Clamped before the comparison, so asking for (-5, 10) on a 0×10 object is a no-op.
    const QSizeF newSize = clampedSize(size);
    if (newSize == this->size() || !canEdit())
        return;
    registerUndoOfValue(QStringLiteral("setSize:"), this->size());
    performGeometryChange(QStringLiteral("size"), [&] { m_size = newSize; });
}

double PWDrawableObject::angle() const
{
    return m_angle;
}

void PWDrawableObject::setAngle(double angle)
{
    // The angle is stored as given, in radians, with no wrapping: 7 stays 7, not 7 − 2π.
    if (!std::isfinite(angle) || angle == this->angle() || !canEdit())
        return;
    registerUndo(QStringLiteral("setAngle:"), this->angle());
    performGeometryChange(QStringLiteral("angle"), [&] { m_angle = angle; });
}

QPointF PWDrawableObject::offset() const
{
    return m_offset;
}

void PWDrawableObject::setOffset(const QPointF& offset)
{
    if (!finite(offset))
        return;
    // Compared after clamping, so (0.9, 0) on an offset already at (0.5, 0) changes nothing.
    const QPointF newOffset = clampedOffset(offset);
    if (newOffset == m_offset || !canEdit())
        return;
    registerUndoOfValue(QStringLiteral("setOffset:"), m_offset);
    performGeometryChange(QStringLiteral("offset"), [&] { m_offset = newOffset; });
}

double PWDrawableObject::angleInDegrees() const
{
    // Converted on every read: an angle of π reads as 180.
    return angle() * 180.0 / M_PI;
}

void PWDrawableObject::setAngleInDegrees(double degrees)
{
    if (std::isfinite(degrees))
        setAngle(degrees * M_PI / 180.0);
}

void PWDrawableObject::setXLocation(double x)
{
    setLocation(QPointF(x, location().y()));
}
void PWDrawableObject::setYLocation(double y)
{
    setLocation(QPointF(location().x(), y));
}

// With the aspect locked and a positive current width, the height follows the width: 100×50 set to
// width 40 becomes 40×20. A negative width gives height 0, and setSize then clamps the width to 0.
void PWDrawableObject::setWidth(double width)
{
    if (!std::isfinite(width))
        return;
    const QSizeF current = size();
    QSizeF newSize(width, current.height());
    // A current width of 0 has no ratio to keep, so only the width changes.
    if (m_aspectRatioLocked && current.width() > 0.0)
        newSize.setHeight(current.height() * std::max(0.0, width) / current.width());
    setSize(newSize);
}

void PWDrawableObject::setHeight(double height)
{
    if (!std::isfinite(height))
        return;
    const QSizeF current = size();
    QSizeF newSize(current.width(), height);
    // Mirror of setWidth: 100×50 set to height 25 with the lock on becomes 50×25.
    if (m_aspectRatioLocked && current.height() > 0.0)
        newSize.setWidth(current.width() * std::max(0.0, height) / current.height());
    setSize(newSize);
}

void PWDrawableObject::setAspectRatioLocked(bool locked)
{
    if (locked == m_aspectRatioLocked || !canEdit())
        return;
    registerUndo("setAspectRatioLocked:", m_aspectRatioLocked);
    // Only width and height consult this flag. setSize and resizeWidthBy take any proportions.
    setObservedValue(m_aspectRatioLocked, locked, "aspectRatioLocked");
}

void PWDrawableObject::moveBy(double dx, double dy)
{
    if (!std::isfinite(dx) || !std::isfinite(dy))
        return;
    // Moves through setLocation, so a location-locked object does not move.
    setLocation(location() + QPointF(dx, dy));
}

void PWDrawableObject::resizeWidthBy(double xFactor, double yFactor)
{
    // Factors must be positive and finite: 2 and 0.5 turn 100×50 into 200×25, while a factor of 0
    // or less is ignored entirely.
    if (!std::isfinite(xFactor) || !std::isfinite(yFactor) || xFactor <= 0.0 || yFactor <= 0.0)
        return;
    const QSizeF current = size();
    setSize(QSizeF(current.width() * xFactor, current.height() * yFactor));
}

void PWDrawableObject::rotateByAngle(double radians)
{
    // A zero turn is skipped, so it neither reaches setAngle nor registers undo.
    if (std::isfinite(radians) && radians != 0.0)
        setAngle(angle() + radians);
}

QTransform PWDrawableObject::transform() const
{
    // Maps a unit-square point p to location + R(angle)·(size·(p − offset)). For example, with
    // location (10, 20), size 100×50, angle 0 and offset 0, the point (0.5, 0.5) lands at (60,
    // 45).
    QTransform t;
    const QPointF loc = location();
    const QSizeF sz = size();
    t.translate(loc.x(), loc.y());
    t.rotateRadians(angle());
    t.scale(sz.width(), sz.height());
    const QPointF off = offset();
    t.translate(-off.x(), -off.y());
    return t;
}

QTransform PWDrawableObject::containerTransform() const
{
    // Identity without a container, so a free object renders in its own coordinates.
    PWDrawableContainer* c = container();
    return c ? c->renderingTransform() : QTransform();
}

// State -------------------------------------------------------------------------------------

void PWDrawableObject::setVisible(bool visible)
{
    // Visibility, lock and ghosting are set without consulting canEdit(), so an object can still
    // be hidden, unlocked or ghosted when other edits are refused.
    if (visible == m_visible)
        return;
    registerUndo("setVisible:", m_visible);
    setObservedValue(m_visible, visible, "visible");
    notifyVisualChange();
}

void PWDrawableObject::setLocked(bool locked)
{
    if (locked == m_locked)
        return;
    registerUndo("setLocked:", m_locked);
    setObservedValue(m_locked, locked, "locked");
    // The selection highlight shows the lock.
    notifyVisualChange();
}

void PWDrawableObject::setLocationLocked(bool locked)
{
    // Guarded by canEdit() like the geometry setters, unlike the plain lock.
    if (locked == m_locationLocked || !canEdit())
        return;
    registerUndo("setLocationLocked:", m_locationLocked);
    setObservedValue(m_locationLocked, locked, "locationLocked");
}

void PWDrawableObject::setGhosted(bool ghosted)
{
    if (ghosted == m_ghosted)
        return;
    registerUndo("setGhosted:", m_ghosted);
    setObservedValue(m_ghosted, ghosted, "ghosted");
    notifyVisualChange();
}

void PWDrawableObject::setPendingCreation(bool pending)
{
    // Not undoable and not archived. While it is set, drawSelectedState() draws nothing.
    if (pending != m_pendingCreation)
        setObservedValue(m_pendingCreation, pending, "pendingCreation");
}

QString PWDrawableObject::name() const
{
    // The provider is asked once, when the name is first wanted, so that it sees the object's
    // real class (a constructor sees only the base).
    if (m_needsProviderName) {
        m_needsProviderName = false;
        if (s_nameProvider && m_name.isEmpty())
            m_name = s_nameProvider->nameForNewInstance(*this);
    }
    return m_name;
}

void PWDrawableObject::setName(const QString& name)
{
    // Read through name() so a provider name is made first. Setting the same name it produced is
    // then a no-op rather than an undo step.
    const QString current = this->name();
    if (name == current || !canEdit())
        return;
    registerUndo("setName:", current);
    setObservedValue(m_name, name, "name");
}

void PWDrawableObject::setUserInfo(const QVariantMap& userInfo)
{
    // Compared as a whole map: an equal map registers no undo and sends no notices.
    if (userInfo == m_userInfo || !canEdit())
        return;
    registerUndo("setUserInfo:", m_userInfo);
    setObservedValue(m_userInfo, userInfo, "userInfo");
}

// Metadata ----------------------------------------------------------------------------------

void PWDrawableObject::setMetadata(const QVariantMap& metadata)
{
    // Undo is recorded only when the class setting metadataChangesAreUndoable() is on; its default
    // here is off.
    if (metadata == m_metadata || !canEdit())
        return;
    if (metadataChangesAreUndoable())
        registerUndo("setMetadata:", m_metadata);
    setObservedValue(m_metadata, metadata, "metadata");
    // Metadata may show through text renderers.
    clearBoundsCache();
    notifyVisualChange();
}

// Incoming keys override existing ones and no key is removed: {a: 1, b: 2} with {b: 3} gives {a:
// 1, b: 3}.
void PWDrawableObject::addMetadata(const QVariantMap& metadata)
{
    QVariantMap merged = m_metadata;
    for (auto it = metadata.constBegin(); it != metadata.constEnd(); ++it)
        merged.insert(it.key(), it.value());
    setMetadata(merged);
}

QVariant PWDrawableObject::metadataObjectForKey(const QString& key) const
{
    // This object's value wins. An absent key falls through to the container's metadata, for
    // example a layer's or a drawing's.
    const auto it = m_metadata.constFind(key);
    if (it != m_metadata.constEnd())
        return *it;
    PWDrawableContainer* c = container();
    return c ? c->metadataObjectForKey(key) : QVariant();
}

void PWDrawableObject::setMetadataObject(const QVariant& value, const QString& key)
{
    QVariantMap changed = m_metadata;
    // An invalid QVariant removes the key, giving a way to delete one entry through setMetadata.
    if (value.isValid())
        changed.insert(key, value);
    else
        changed.remove(key);
    setMetadata(changed);
}

QString PWDrawableObject::metadataStringForKey(const QString& key) const
{
    const QVariant value = metadataObjectForKey(key);
    // Values that cannot convert to a string read as an empty string, and so does a missing key.
    return value.canConvert<QString>() ? value.toString() : QString();
}

void PWDrawableObject::setMetadataString(const QString& value, const QString& key)
{
    setMetadataObject(value, key);
}

qint64 PWDrawableObject::metadataIntegerForKey(const QString& key) const
{
    const QVariant value = metadataObjectForKey(key);
    // A missing or non-numeric value reads as 0, and so does a NaN or infinite one.
    if (!pf::isNumber(value))
        return 0;
    const double d = value.toDouble();
    return std::isfinite(d) ? value.toLongLong() : 0;
}

void PWDrawableObject::setMetadataInteger(qint64 value, const QString& key)
{
    setMetadataObject(value, key);
}

// Style -------------------------------------------------------------------------------------

pf::Ref<PWStyle> PWDrawableObject::style() const
{
    return m_style;
}

void PWDrawableObject::setStyle(pf::Ref<PWStyle> style)
{
    // Identity comparison: an equal but distinct style still counts as a change.
    if (style == m_style || !canEdit())
        return;
    registerUndoOfValue(QStringLiteral("setStyle:"), m_style);
    // Redraws the old look before the swap, and again afterwards once the new bounds are known.
    notifyVisualChange();
    // Bounds measured under the old style go to the container, so its spatial index drops the old
    // area.
    const QRectF oldBounds = container() ? bounds() : QRectF();
    willChangeValueForKey(QStringLiteral("style"));
    attachStyle(style);
    clearBoundsCache();
    didChangeValueForKey(QStringLiteral("style"));
    notifyGeometryChange(oldBounds);
    notifyVisualChange();
}

bool PWDrawableObject::validateStyle(QVariant* value, pf::Error* error)
{
    // A missing or null value passes, so the style can be set to null through the table.
    if (!value || pf::isNilOrNull(*value))
        return true;
    if (pf::objectCast<PWStyle>(*value))
        return true;
    return pf::fail(error,
                    pf::Error::make(pf::kPFFoundationErrorDomain, pf::kErrorCoderInvalidValue,
                                    QCoreApplication::translate("PWDrawableObject", "The value is not a style.")));
}

void PWDrawableObject::detachStyle()
{
    if (!m_style || !canEdit())
        return;
    // Only a style that others may hold needs a private copy.
    if (m_style->countOfClients() <= 1 && !m_style->isStyleRegistered())
        return;
    // The clone is set through setStyle, so detaching can be undone like any style change.
    pf::Ref<PWStyle> copy = m_style->clone();
    setStyle(copy);
}

QList<pf::Ref<PWStyle>> PWDrawableObject::allStyles() const
{
    if (m_style)
        return {m_style};
    return {};
}

// Keyed by the current style's raw pointer. An object whose style is not in the table keeps it.
void PWDrawableObject::replaceStyles(const QHash<const PWStyle*, pf::Ref<PWStyle>>& replacements)
{
    auto found = replacements.constFind(m_style.get());
    if (found != replacements.constEnd())
        setStyle(found.value());
}

void PWDrawableObject::styleWillChange(PWStyle&, const QString&)
{
    // Redraws the current area before the style alters it.
    notifyVisualChange();
}

void PWDrawableObject::styleDidChange(PWStyle&, const QString&)
{
    // Cached bounds, if still valid, were measured before the change. Otherwise bounds() measures
    // with the style as it is now.
    const QRectF oldBounds = m_boundsCacheValid ? m_cachedBounds : bounds();
    clearBoundsCache();
    notifyGeometryChange(oldBounds);
    notifyVisualChange();
}

void PWDrawableObject::attachStyle(const pf::Ref<PWStyle>& style)
{
    // The previous style loses this client first, so no style keeps a client it no longer serves.
    detachFromStyle();
    m_style = style;
    if (m_style) {
        m_style->addClient(this);
        // A style without an undo manager adopts this object's, which is null while there is no
        // container.
        if (!m_style->undoManager())
            m_style->setUndoManager(undoManager());
    }
}

void PWDrawableObject::detachFromStyle()
{
    // A style this object alone holds goes with it: its list of clients is not worth updating
    // (when a large drawing is freed, that was a search in every object's style).
    if (m_style && m_style.use_count() > 1)
        m_style->removeClient(this);
    m_style.reset();
}

// Container ---------------------------------------------------------------------------------

PWDrawableContainer* PWDrawableObject::container() const
{
    // Once the container's liveness token has expired, the pointer is never handed out, so a
    // destroyed container is never dereferenced.
    if (!m_container || m_containerAlive.expired())
        return nullptr;
    return m_container;
}

void PWDrawableObject::setContainer(PWDrawableContainer* container)
{
    m_container = container;
    pf::Reflective* reflective = container ? container->containerAsReflective() : nullptr;
    // Watches the container's liveness token through the Reflective it answers.
    m_containerAlive = reflective ? reflective->livenessToken() : std::weak_ptr<void>();
    // A container that is no Reflective cannot be watched, so it is not kept.
    if (!reflective)
        m_container = nullptr;
    // A style still lacking an undo manager takes the new container's.
    if (m_style && !m_style->undoManager())
        m_style->setUndoManager(undoManager());
    // Bounds include the container's rendering transform, so they are measured again for the new
    // container.
    clearBoundsCache();
}

void PWDrawableObject::containerDidMove()
{
    // Setting the same container again refreshes the liveness token and clears the bounds cache. A
    // container already expired is dropped.
    setContainer(container());
}

PWLayer* PWDrawableObject::layer() const
{
    PWDrawableContainer* c = container();
    return c ? c->layer() : nullptr;
}

PWDrawing* PWDrawableObject::drawing() const
{
    PWDrawableContainer* c = container();
    return c ? c->drawing() : nullptr;
}

RVUndoManager* PWDrawableObject::undoManager() const
{
    PWDrawableContainer* c = container();
    return c ? c->undoManager() : nullptr;
}

bool PWDrawableObject::isSelected() const
{
    PWDrawableContainer* c = container();
    // Answered by the container; an object in no container is never selected.
    return c && c->isSelectedObject(this);
}

// Bounds and rendering ----------------------------------------------------------------------

QRectF PWDrawableObject::bounds() const
{
    // A cached value is returned until an edit, a style change or setContainer clears it.
    if (m_boundsCacheValid)
        return m_cachedBounds;
    // The outline and every renderer of the style measure one rendering path, made once.
    const PWRenderingPathScope sharedPath(*this);
    QRectF result = logicalBounds();
    if (m_style) {
        const QRectF needed = m_style->boundsNeededForObject(*this);
        // A style rect with any extent is merged in. When the logical bounds are null, the style's
        // rect is used alone.
        if (needed.isValid() || !needed.isNull())
            result = result.isNull() ? needed : result.united(needed);
    }
    setCachedBounds(result);
    return result;
}

QRectF PWDrawableObject::logicalBounds() const
{
    // Reads the path through the scope, which supplies the path shared by an open bounds() call
    // when there is one.
    const pf::Ref<pf::BezierPath> path = PWRenderingPathScope::renderingPathOf(*this);
    return path ? path->bounds() : QRectF();
}

pf::Ref<pf::BezierPath> PWDrawableObject::renderingPath() const
{
    // A unit square centred on the origin, then the object's transform, then the container's. With
    // location (10, 20), size 100×50, angle 0 and offset 0, it becomes the rect from (-40, -5) to
    // (60, 45), centred on the location.
    auto path = pf::BezierPath::pathWithRect(QRectF(-0.5, -0.5, 1.0, 1.0));
    path->transform(transform() * containerTransform());
    return path;
}

quint64 PWDrawableObject::geometryChecksum() const
{
    const QPointF loc = location();
    const QSizeF sz = size();
    const QPointF off = offset();
    // A fixed starting seed. Mixes, in a fixed order, the seven geometry values and then six
    // container matrix entries, so a change to any of them feeds the checksum.
    quint64 seed = 0x5057;
    for (double v : {loc.x(), loc.y(), sz.width(), sz.height(), angle(), off.x(), off.y()})
        seed = mix(seed, v);
    const QTransform ct = containerTransform();
    for (double v : {ct.m11(), ct.m12(), ct.m21(), ct.m22(), ct.dx(), ct.dy()})
        seed = mix(seed, v);
    return seed;
}

void PWDrawableObject::drawContent()
{
    drawContentWithStyle(m_style.get());
}

void PWDrawableObject::drawContentWithStyle(PWStyle* style)
{
    pf::GraphicsContext* context = pf::GraphicsContext::current();
    // Nothing is drawn without a current graphics context, without a style, or while hidden.
    if (!context || !style || !m_visible)
        return;
    if (m_ghosted) {
        // A ghost is its outline only, faint.
        pf::GraphicsStateSaver saver(context);
        // A cosmetic pen, so the ghost outline keeps its width at any zoom. Its colour is
        // half-transparent grey.
        QPen pen(QColor(128, 128, 128, 128));
        pen.setCosmetic(true);
        context->painter().setPen(pen);
        context->painter().setBrush(Qt::NoBrush);
        context->painter().drawPath(renderingPath()->toQPainterPath());
        return;
    }
    // The style saves and restores the state around its renderers itself.
    style->render(*this);
}

QTransform PWDrawableObject::knobTransform() const
{
    // Knob positions are mapped with the container's transform only, matching how renderingPath()
    // places the object.
    return containerTransform();
}

void PWDrawableObject::drawSelectedState()
{
    pf::GraphicsContext* context = pf::GraphicsContext::current();
    // An object still being created gets no selection marks.
    if (!context || m_pendingCreation)
        return;
    const QColor colour = selectionMarkColour();
    pf::GraphicsStateSaver saver(context);
    QPainter& painter = context->painter();
    strokeSelectionOutline(painter, colour);
    PWKnob* knobs = knobsToDraw();
    const QTransform toView = knobTransform();
    // Every knob is drawn turned by the object's angle; a locked object uses the locked knob type.
    for (int part : knobParts()) {
        const int type = m_locked ? PWKnob::kLockedKnobType : PWKnob::kControlKnobType;
        knobs->drawKnob(toView.map(knobPoint(part)), type, angle(), colour);
    }
}

QColor PWDrawableObject::selectionMarkColour() const
{
    const PWDrawableContainer* c = container();
    const QColor colour = c ? c->selectionColour() : QColor();
    // An invalid container colour, or no container, falls back to the same blue as
    // PWDrawableContainer's default.
    return colour.isValid() ? colour : QColor(64, 128, 255);
}

PWKnob* PWDrawableObject::knobsToDraw() const
{
    PWDrawableContainer* c = container();
    // A container without its own knobs gets the shared defaults.
    return (c && c->knobs()) ? c->knobs() : PWKnob::defaultKnobs();
}

void PWDrawableObject::strokeSelectionOutline(QPainter& painter, const QColor& colour) const
{
    // A locked object's outline is grey, whatever the selection colour.
    QPen pen(m_locked ? QColor(Qt::gray) : colour);
    pen.setCosmetic(true);
    pen.setWidthF(1.0);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(renderingPath()->toQPainterPath());
}

QByteArray PWDrawableObject::pdf()
{
    // The output remembers the object behind the data, so bitmaps asked of it later render
    // the object itself.
    return PWRenderingOutput::pdf(*this);
}

// Hit testing and mouse ---------------------------------------------------------------------

int PWDrawableObject::hitPart(const QPointF& point) const
{
    // Hidden objects and non-finite points never hit.
    if (!m_visible || !finite(point))
        return kNoPart;
    PWDrawableContainer* c = container();
    // Knobs are tested first, and only on a selected, unlocked object, so a knob wins over the
    // body beneath it.
    if (!m_locked && c && c->isSelectedObject(this)) {
        PWKnob* knobs = c->knobs() ? c->knobs() : PWKnob::defaultKnobs();
        const QTransform toView = knobTransform();
        for (int part : knobParts())
            if (knobs->hitTestKnob(point, toView.map(knobPoint(part)), PWKnob::kControlKnobType, angle()))
                return part;
    }
    const QRectF area = bounds();
    // Thin objects get a little room all round.
    if (!area.adjusted(-3, -3, 3, 3).contains(point))
        return kNoPart;
    // Past the quick test, only pixels actually drawn near the point count.
    return hitTest(point) ? kEntireObjectPart : kNoPart;
}

namespace {

// Whether what `draw` paints (drawing coordinates) lands within a few units of `point`. Shadows
// and halos are not drawn: a click picks what the object is, not what it casts.
bool drawingTouchesPoint(const PWDrawableObject& object, const QPointF& point, const std::function<void()>& draw)
{
    // Render what falls in a small square round the point and see whether anything landed.
    // Objects thinner than a few units get a wider square so they can still be picked.
    const QRectF area = object.bounds();
    // Half the side of the square probed, in drawing units. Objects thinner than 4 units get 3
    // instead of 1.5.
    const double tolerance = (area.width() < 4.0 || area.height() < 4.0) ? 3.0 : 1.5;
    const int side = 8;
    QImage probe(side, side, QImage::Format_ARGB32_Premultiplied);
    probe.fill(Qt::transparent);
    {
        QPainter painter(&probe);
        // Maps the square from the point minus tolerance to the point plus tolerance onto the 8×8
        // image: scale 8/3 for tolerance 1.5, or 8/6 for tolerance 3.
        painter.scale(side / (2 * tolerance), side / (2 * tolerance));
        painter.translate(-point.x() + tolerance, -point.y() + tolerance);
        // Makes the painter the current graphics context, so drawContentWithStyle() draws into the
        // probe.
        pf::GraphicsContextScope scope(painter, true);
        const pw::renderers::ShapeOnlyDrawing shapeOnly;
        draw();
    }
    // Any non-transparent pixel counts as a hit, however faint.
    for (int y = 0; y < side; ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(probe.constScanLine(y));
        for (int x = 0; x < side; ++x)
            if (qAlpha(line[x]) > 0)
                return true;
    }
    return false;
}

} // namespace

bool PWDrawableObject::hitTest(const QPointF& point) const
{
    // An object without a style draws nothing, so it never hits.
    if (!m_style || !finite(point))
        return false;
    // Everything the object draws counts: a text object's glyphs come from its own drawing,
    // not from its style.
    auto* self = const_cast<PWDrawableObject*>(this);
    return drawingTouchesPoint(*this, point, [self] { self->drawContentWithStyle(self->m_style.get()); });
}

void PWDrawableObject::mouseDownAtPoint(const QPointF& point, int part, bool controlFlag)
{
    // The anchor is snapped like every later drag point, so the offset between them stays on the
    // grid.
    m_dragAnchor = snappedMousePoint(point, controlFlag);
    m_dragStartLocation = location();
    m_dragging = true;
    // Set for the length of the drag; mouseUpAtPoint() clears it and redraws.
    m_lowQualityDrawing = true;
}

void PWDrawableObject::mouseDraggedAtPoint(const QPointF& point, int part, bool controlFlag)
{
    // Only whole-object drags move the object; a knob part is left to the code handling that part.
    if (part != kEntireObjectPart || !m_dragging)
        return;
    const QPointF p = snappedMousePoint(point, controlFlag);
    // Location is the start plus how far the snapped point has travelled. Starting at (100, 100)
    // with anchor (110, 105), dragging to (130, 105) gives (120, 100). Each step goes through
    // setLocation, so locks and undo apply.
    setLocation(m_dragStartLocation + (p - m_dragAnchor));
}

void PWDrawableObject::mouseUpAtPoint(const QPointF& point, int part, bool controlFlag)
{
    m_dragging = false;
    // Redraws once at full quality after the drag ends.
    if (m_lowQualityDrawing) {
        m_lowQualityDrawing = false;
        notifyVisualChange();
    }
}

QPointF PWDrawableObject::snappedMousePoint(const QPointF& point, bool controlFlag) const
{
    PWDrawing* d = drawing();
    // Without a drawing, the point is used unsnapped.
    return d ? d->snapToGrid(point, controlFlag) : point;
}

// Announcements -----------------------------------------------------------------------------

void PWDrawableObject::notifyGeometryChange(const QRectF& oldBounds)
{
    // Cleared here as well, so every path announcing new geometry leaves no stale bounds.
    clearBoundsCache();
    if (PWDrawableContainer* c = container())
        c->objectDidChangeGeometry(this, oldBounds);
}

void PWDrawableObject::notifyVisualChange()
{
    // Redraws the shown area, handles included, then fires the pseudo key so observers learn of
    // the change.
    if (PWDrawableContainer* c = container())
        if (const QRectF area = shownArea(*c); !area.isNull())
            c->objectNeedsDisplayInRect(this, area);
    announceVisualChange();
}

void PWDrawableObject::announceVisualChange()
{
    // A will/did pair with no value change, so observers of "visual_change" are told that
    // something visible changed.
    willChangeValueForKey(kVisualChangeKey);
    didChangeValueForKey(kVisualChangeKey);
}

bool PWDrawableObject::showsHandlesIn(const PWDrawableContainer& container) const
{
    // A locked object never counts as showing handles, even when selected.
    return !m_locked && container.showsHandlesOfObject(this);
}

QRectF PWDrawableObject::shownArea(const PWDrawableContainer& container) const
{
    QRectF area = bounds();
    // Shown handles can stand outside what the object draws (the rotation knob sits above the
    // top edge): the area they cover is redrawn with it, before and after a change.
    if (!showsHandlesIn(container))
        return area;
    // Handles lie outside the drawn area, such as the rotation knob above the top edge, so the
    // redrawn area is grown to cover them.
    return withKnobPoints(area, knobTransform());
}

QRectF PWDrawableObject::withKnobPoints(QRectF area, const QTransform& toView) const
{
    // Grown point by point: a rectangle of no size would be ignored by united().
    for (int part : knobParts()) {
        const QPointF at = toView.map(knobPoint(part));
        // Non-finite knob points are skipped rather than spoiling the rectangle.
        if (!finite(at))
            continue;
        // A null area starts as the first knob point itself. Knobs at (5, 5) and (15, 5) alone
        // give a rect from (5, 5) to (15, 5).
        if (area.isNull())
            area = QRectF(at, at);
        area.setLeft(std::min(area.left(), at.x()));
        area.setRight(std::max(area.right(), at.x()));
        area.setTop(std::min(area.top(), at.y()));
        area.setBottom(std::max(area.bottom(), at.y()));
    }
    return area;
}

// Hooks -------------------------------------------------------------------------------------

void PWDrawableObject::group(PWShapeGroup*, const QTransform& transform)
{
    // Take the group's placement into the object's own geometry: moved, scaled along the
    // transform's axes and turned by its rotation.
    const QPointF newLocation = transform.map(location());
    // The scale along each axis is the length of that axis's column of the transform. The turn is
    // the angle of the x axis: scaling by 2 and rotating by 90° gives sx = sy = 2 and a turn of
    // π/2.
    const double sx = std::hypot(transform.m11(), transform.m12());
    const double sy = std::hypot(transform.m21(), transform.m22());
    const double turn = std::atan2(transform.m12(), transform.m11());
    // Each step goes through its setter, so a location lock keeps the object in place while size
    // and angle still change.
    setLocation(newLocation);
    if (std::isfinite(sx) && std::isfinite(sy) && sx > 0 && sy > 0)
        resizeWidthBy(sx, sy);
    rotateByAngle(turn);
}

bool PWDrawableObject::objectIsValid() const
{
    const QSizeF sz = size();
    // A zero, negative or non-finite extent makes the object invalid.
    return finite(sz) && sz.width() > 0.0 && sz.height() > 0.0;
}

QString PWDrawableObject::displayName() const
{
    // Uses the object's runtime class, so a subclass's displayName class method applies.
    return displayNameForClass(objClass());
}

QImage PWDrawableObject::icon() const
{
    return swatchImageWithSize(QSizeF(24, 24));
}

QImage PWDrawableObject::swatchImageWithSize(const QSizeF& requested) const
{
    const QRectF area = bounds();
    // Invalid or empty bounds give a null image.
    if (!area.isValid() || area.isEmpty())
        return {};
    QSizeF size = requested.isEmpty() ? area.size() : requested;
    // A swatch is a small picture: keep it within a sensible pixel budget.
    size = size.boundedTo(QSizeF(4096, 4096));
    QImage image(std::max(1, int(std::ceil(size.width()))), std::max(1, int(std::ceil(size.height()))),
                 QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // The whole bounds are fitted into the image and centred, keeping their proportions. Bounds of
    // 100×50 in a 24×24 swatch scale by 0.24 and occupy 24×12.
    const double scale = std::min(image.width() / area.width(), image.height() / area.height());
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.translate(image.width() / 2.0, image.height() / 2.0);
    painter.scale(scale, scale);
    painter.translate(-area.center());
    // Makes the painter current, so drawContent() draws into the swatch.
    pf::GraphicsContextScope scope(painter, true);
    // As the object draws on its layer: a group draws its members, each with its own style.
    const_cast<PWDrawableObject*>(this)->drawContent();
    return image;
}

QStringList PWDrawableObject::searchableStrings() const
{
    QStringList strings;
    const QString n = name();
    if (!n.isEmpty())
        strings << n;
    // Only non-empty string metadata values are added; numbers and other types are skipped.
    for (auto it = m_metadata.constBegin(); it != m_metadata.constEnd(); ++it)
        if (it.value().typeId() == QMetaType::QString && !it.value().toString().isEmpty())
            strings << it.value().toString();
    return strings;
}

void PWDrawableObject::addSearchablePropertiesToDictionary(QVariantMap& dictionary) const
{
    const QString n = name();
    if (!n.isEmpty())
        dictionary.insert("name", n);
    // String metadata goes under its own key, after the name, so a metadata key "name" replaces
    // the object's name in the dictionary.
    for (auto it = m_metadata.constBegin(); it != m_metadata.constEnd(); ++it)
        if (it.value().typeId() == QMetaType::QString)
            dictionary.insert(it.key(), it.value());
}

QString PWDrawableObject::description() const
{
    const QPointF loc = location();
    const QSizeF sz = size();
    // A debugging description: class, name, location, size and the angle in radians.
    return QStringLiteral("<%1 \"%2\" location (%3, %4) size %5 x %6 angle %7>")
        .arg(className(), name())
        .arg(loc.x())
        .arg(loc.y())
        .arg(sz.width())
        .arg(sz.height())
        .arg(angle());
}

// Archiving ---------------------------------------------------------------------------------

void PWDrawableObject::encodeWithCoder(pf::KeyedArchiver& coder) const
{
    coder.encodePoint(m_location, kLocationKey);
    coder.encodeSize(m_size, kSizeKey);
    coder.encodeDouble(m_angle, kAngleKey);
    coder.encodePoint(m_offset, kOffsetKey);
    coder.encodeBool(m_visible, kVisibleKey);
    coder.encodeBool(m_locked, kLockedKey);
    coder.encodeBool(m_locationLocked, kLocationLockedKey);
    coder.encodeBool(m_ghosted, kGhostedKey);
    coder.encodeBool(m_aspectRatioLocked, kAspectLockedKey);
    // Read through name(), so a provider name not yet made is made and archived.
    coder.encodeString(name(), kNameKey);
    // Empty maps are left out; decoding then reads an empty map.
    if (!m_userInfo.isEmpty())
        coder.encodePropertyListValue(m_userInfo, kUserInfoKey);
    if (!m_metadata.isEmpty())
        coder.encodePropertyListValue(m_metadata, kMetadataKey);
    coder.encodeObject(m_style, kStyleKey);
}

void PWDrawableObject::initWithCoder(pf::KeyedUnarchiver& coder)
{
    // A damaged value falls back to the default rather than being stored.
    const QPointF location = coder.decodePoint(kLocationKey);
    // Non-finite values fall back to zero, and size and offset are clamped as their setters would
    // clamp them.
    m_location = finite(location) ? location : QPointF();
    const QSizeF size = coder.decodeSize(kSizeKey);
    m_size = finite(size) ? clampedSize(size) : QSizeF();
    const double angle = coder.decodeDouble(kAngleKey);
    m_angle = std::isfinite(angle) ? angle : 0.0;
    const QPointF offset = coder.decodePoint(kOffsetKey);
    m_offset = finite(offset) ? clampedOffset(offset) : QPointF();
    // An archive without the visible key gives a visible object.
    m_visible = coder.containsValueForKey(kVisibleKey) ? coder.decodeBool(kVisibleKey) : true;
    m_locked = coder.decodeBool(kLockedKey);
    m_locationLocked = coder.decodeBool(kLocationLockedKey);
    m_ghosted = coder.decodeBool(kGhostedKey);
    m_aspectRatioLocked = coder.decodeBool(kAspectLockedKey);
    // A decoded object is not new: its archived name stands, empty or not.
    m_needsProviderName = false;
    m_name = coder.decodeString(kNameKey);
    m_userInfo = coder.decodePropertyListValue(kUserInfoKey).toMap();
    m_metadata = coder.decodePropertyListValue(kMetadataKey).toMap();
    // Without a style key, the constructor's style stays attached.
    if (coder.containsValueForKey(kStyleKey))
        attachStyle(coder.decodeObjectOfClass<PWStyle>(kStyleKey));
    // Fields are written directly, with no setters, so the cache is cleared once at the end.
    clearBoundsCache();
}

// Contextual menu, zooming and double-click conversion ------------------------------------------------

bool PWDrawableObject::populateContextualMenu(pf::Menu& menu, const QPointF&)
{
    // The menu entry is offered only if a conversion class exists, the object is unlocked, and a
    // converted object can actually be built.
    const pf::Class* cls = classForAutomaticDoubleClickConversion(objClass());
    if (!cls || locked() || !PWObjectConversion::toClass(*this, *cls))
        return false;
    auto item = pf::MenuItem::make(
        QCoreApplication::translate("PWDrawableObject", "Convert To %1").arg(displayNameForClass(*cls)),
        QStringLiteral("convertForDoubleClick:"));
    // Targets this object, so choosing the item calls its convertForDoubleClick: method.
    item->setTarget(this);
    menu.addItem(item);
    return true;
}

bool PWDrawableObject::zoomViewToObject(PWDrawingView* view)
{
    // Without a given view, the layer's current view is used; with neither, the call fails.
    if (!view) {
        if (PWLayer* layer = this->layer())
            view = layer->currentView();
    }
    if (!view)
        return false;
    view->zoomViewToRect(bounds());
    return true;
}

namespace {

PWDrawableObject::ConversionConfirmer& conversionConfirmer()
{
    // A function-local static, built on first use, so setting the confirmer does not depend on the
    // order in which statics are initialised.
    static PWDrawableObject::ConversionConfirmer confirmer;
    return confirmer;
}

} // namespace

void PWDrawableObject::setConversionConfirmer(ConversionConfirmer confirmer)
{
    conversionConfirmer() = std::move(confirmer);
}

bool PWDrawableObject::shouldConvertToClass(const pf::Class& cls)
{
    const ConversionConfirmer& confirmer = conversionConfirmer();
    // With no confirmer, every conversion goes ahead.
    return !confirmer || confirmer(*this, cls);
}

bool PWDrawableObject::performDragOperation(const pf::Pasteboard& pasteboard, const QPointF& point)
{
    Q_UNUSED(point);
    if (locked())
        return false;
    RVUndoManager* undo = undoManager();
    const QStringList types = pasteboard.types();
    // Style data on the pasteboard takes precedence over a colour.
    if (types.contains(kPWStylePasteboardType) || types.contains(kPWStyleKeyPasteboardType)) {
        QVariant value = pf::toVariant(PWStylePasteboard::styleFromPasteboard(pasteboard));
        pf::Error error;
        // A pasteboard style that fails validation, or a null one, declines the drop.
        if (value.isNull() || !validateStyle(&value, &error))
            return false;
        auto style = pf::fromVariant<pf::Ref<PWStyle>>(value);
        if (!style || style == this->style())
            return false;
        // The style change is grouped and titled "Apply Style" as one undo step.
        if (undo)
            undo->beginUndoGrouping();
        setStyle(style);
        if (undo) {
            undo->endUndoGrouping();
            undo->setActionName(QCoreApplication::translate("PWDrawableObject", "Apply Style"));
        }
        return true;
    }
    // A colour is read only when the pasteboard offers the colour type. An invalid colour, or an
    // object without a style, declines the drop.
    const QColor colour = types.contains(pf::NSPasteboardTypeColor) ? pasteboard.color() : QColor();
    if (!colour.isValid() || !style())
        return false;
    if (undo)
        undo->beginUndoGrouping();
    // The colour is for this object: a shared style is made its own first.
    detachStyle();
    style()->setFillColour(pf::Color(colour));
    if (undo) {
        undo->endUndoGrouping();
        undo->setActionName(QCoreApplication::translate("PWDrawableObject", "Set Fill Colour"));
    }
    return true;
}

bool PWDrawableObject::copyDrawingStyle(pf::Pasteboard& pasteboard) const
{
    pf::Ref<PWStyle> drawn = style();
    // An object without a style copies nothing and answers false.
    return drawn && PWStylePasteboard::copyToPasteboard(drawn, pasteboard);
}

bool PWDrawableObject::validateMenuItem(pf::MenuItem& item)
{
    // Every other action stays enabled; only conversion is checked.
    if (item.action() != QLatin1String("convertForDoubleClick:"))
        return true;
    const pf::Class* cls = classForAutomaticDoubleClickConversion(objClass());
    return cls && !locked() && PWObjectConversion::toClass(*this, *cls);
}

bool PWDrawableObject::assignUserName(const QString& name, bool undoable)
{
    // Blank or whitespace-only names are refused.
    if (name.trimmed().isEmpty() || !canEdit())
        return false;
    // undoable only decides whether the rename is grouped and titled "Rename"; setName registers
    // its own undo either way.
    RVUndoManager* undo = undoable ? undoManager() : nullptr;
    if (undo)
        undo->beginUndoGrouping();
    setName(name);
    if (undo) {
        undo->endUndoGrouping();
        undo->setActionName(QCoreApplication::translate("PWDrawableObject", "Rename"));
    }
    // Answers whether the name took, judged by reading it back.
    return this->name() == name;
}

pf::Ref<PWDrawableObject> PWDrawableObject::convertForDoubleClick()
{
    const pf::Class* cls = classForAutomaticDoubleClickConversion(objClass());
    // Only objects sitting directly in a drawing layer are converted: the new object must
    // take this one's place there.
    auto layer = dynamic_cast<PWObjectDrawingLayer*>(container());
    if (!cls || locked() || !layer || layer->indexOfObject(this) < 0)
        return nullptr;
    pf::Ref<PWDrawableObject> converted = PWObjectConversion::toClass(*this, *cls);
    // The converted object is built before the confirmer is asked, so a declined conversion has
    // still built, then discarded, the candidate.
    if (!converted || !shouldConvertToClass(*cls))
        return nullptr;
    const QString name =
        QCoreApplication::translate("PWDrawableObject", "Convert To %1").arg(displayNameForClass(*cls));
    // Holds a strong reference to this object through the replacement, which may remove the
    // layer's own reference.
    pf::Ref<PWDrawableObject> self = ref<PWDrawableObject>();
    // A failed replacement answers nullptr and leaves this object where it was.
    if (!PWLayerEditing::replaceObject(*layer, self, converted, name))
        return nullptr;
    return converted;
}
