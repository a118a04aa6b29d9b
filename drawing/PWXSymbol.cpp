/*
 * Places a shared master object in a drawing at its own location, angle and scale, optionally with
 * its own local copy of the style. An instance joins its master's client list on the main thread
 * and is told before and after each master change. The "did change" call resets the cached master
 * bounds, from which size, bounds, hit testing and the size handle are derived through
 * localTransform. Sequence membership comes from the owning layer's sequence for the master, and
 * is rechecked when the master or the container changes. Edits register their own undo and are
 * often wrapped by asUndoStep into one named step. Archiving stores the master and the geometry,
 * and awakeAfterUsingCoder attaches the decoded master.
 */
#include "drawing/PWXSymbol.h"

#include "drawing/PWXSymbolMaster.h"
#include "drawing/PWXSymbolSequence.h"
#include "frameworks/penwork/StringAdditions.h"
#include "frameworks/penwork/archiving/PWStylePasteboard.h"
#include "frameworks/penwork/drawables/PWKnob.h"
#include "frameworks/penwork/drawables/PWShapeGroup.h"
#include "frameworks/penwork/layers/PWObjectOwnerLayer.h"
#include "frameworks/penwork/styles/PWRasterizer.h"
#include "frameworks/penwork/styles/PWStyle.h"
#include "frameworks/penwork/support/RVLog.h"
#include "frameworks/penwork/support/RVUndoManager.h"
#include "frameworks/penwork/tools/PWDrawingTool.h"

#include "platform/foundation/Error.h"
#include "platform/foundation/Exception.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"
#include "platform/foundation/Markers.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/ui/Alert.h"
#include "platform/ui/Menu.h"
#include "platform/ui/MenuItem.h"
#include "platform/ui/Pasteboard.h"
#include "platform/ui/UserInterfaceItem.h"

#include <QCoreApplication>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace {

const QString kMasterKey = QStringLiteral("PWXSymbol_master");
const QString kLocationKey = QStringLiteral("PWXSymbol_location");
const QString kAngleKey = QStringLiteral("PWXSymbol_angle");
const QString kAbsoluteAngleKey = QStringLiteral("PWXSymbol_absoluteAngle");
const QString kScaleFactorKey = QStringLiteral("PWXSymbol_scaleFactor");
const QString kUseLocalStyleKey = QStringLiteral("PWXSymbol_useLocalStyle");
const QString kLabelsHiddenKey = QStringLiteral("PWXSymbol_labelsHidden");
const QString kScaleVisuallyKey = QStringLiteral("PWXSymbol_scaleVisually");
const QString kIgnoresDTsKey = QStringLiteral("PWXSymbol_ignoresDTs");
// encodeWithCoder always writes true here; an archive that lacks the flag decodes false, which
// drops the cached bounds and re-attaches the master through setMaster when the instance awakes.
const QString kModernSequenceKey = QStringLiteral("PWXSymbol_hasModernTypeSequence");
const QString kCachedMasterBoundsKey = QStringLiteral("PWXSymbol_cachedMasterBounds");
// The drawing tool that pickUpSymbol hands the master to, looked up by this name.
const QString kStampToolName = QStringLiteral("Clip-Art Stamp");

// Read when an instance is constructed or decoded; changing it later leaves existing instances as
// they are.
bool s_defaultSizeHandleVisible = true;

QString tr(const char* text)
{
    return QCoreApplication::translate("PWXSymbol", text);
}

// Read at construction from a master and on decoding; copies keep the value of their source.
bool readsScaleVisually()
{
    return pf::UserDefaults::standard().boolForKey(kSymbolsDefaultScaleVisually);
}

} // namespace

bool PWXSymbol::defaultSymbolsScaleVisually()
{
    return readsScaleVisually();
}

namespace {

// Runs `edit` as one undo step named `name` on the object's undo manager (without one, just runs it).
void asUndoStep(RVUndoManager* undo, const QString& name, const std::function<void()>& edit)
{
    if (!undo) {
        edit();
        return;
    }
    // The group is closed even when the edit throws, so the manager is never left with an open
    // group. The action name is set only after a normal return and only when it is non-empty.
    undo->beginUndoGrouping();
    try {
        edit();
    } catch (...) {
        undo->endUndoGrouping();
        throw;
    }
    undo->endUndoGrouping();
    if (!name.isEmpty())
        undo->setActionName(name);
}

// The tag and title of a menu item (or other interface item) sending an action.
int tagOfSender(const QVariant& sender)
{
    auto* item = dynamic_cast<pf::UserInterfaceItem*>(pf::objectFromVariant(sender).get());
    // A non-item sender is read as an integer, so a plain number works as the tag and anything
    // unconvertible gives 0.
    return item ? item->tag() : sender.toInt();
}

QString titleOfSender(const QVariant& sender)
{
    // A string sender is the title itself. Any other sender that is not an interface item gives an
    // empty title, and the sequence moves then leave the undo action name alone.
    if (sender.typeId() == QMetaType::QString)
        return sender.toString();
    auto* item = dynamic_cast<pf::UserInterfaceItem*>(pf::objectFromVariant(sender).get());
    return item ? item->plainTitle() : QString();
}

} // namespace

// Registers the class's dynamic interface: key-value properties with their validators, class
// methods that describe the output properties, and selector-named actions that forward to member
// functions.
PF_DEFINE_CLASS(PWXSymbol, PWDrawableObject)
{
    b.protocol(pf::kCodingProtocol);
    b.property("master", std::function<QVariant(const PWXSymbol&)>([](const PWXSymbol& s) {
                   // A null master is exposed as an invalid QVariant, not as a null object.
                   return s.master() ? pf::toVariant(std::static_pointer_cast<pf::Object>(s.master())) : QVariant();
               }),
               std::function<void(PWXSymbol&, const QVariant&)>(
                   [](PWXSymbol& s, const QVariant& v) { s.setMaster(pf::objectCast<PWXSymbolMaster>(v)); }));
    b.method("setMaster:",
             std::function<QVariant(PWXSymbol&, const QVariantList&)>([](PWXSymbol& s, const QVariantList& a) {
                 s.setMaster(pf::objectCast<PWXSymbolMaster>(a.value(0)));
                 return QVariant();
             }));
    b.property("scaleFactor", &PWXSymbol::scaleFactor, &PWXSymbol::setScaleFactor);
    b.validator("scaleFactor", [](PWXSymbol& s, QVariant* v, pf::Error* e) { return s.validateScaleFactor(v, e); });
    b.validator("angle", [](PWXSymbol& s, QVariant* v, pf::Error* e) { return s.validateAngle(v, e); });
    b.property("usesLocalStyle", &PWXSymbol::usesLocalStyle, &PWXSymbol::setUsesLocalStyle);
    b.property("objectAngleIsAbsolute", &PWXSymbol::objectAngleIsAbsolute, &PWXSymbol::setObjectAngleIsAbsolute);
    b.property("positionInSequence", &PWXSymbol::positionInSequence, &PWXSymbol::setPositionInSequence);
    b.property("ignoresDataTransformers", &PWXSymbol::ignoresDataTransformers, &PWXSymbol::setIgnoresDataTransformers);
    b.property("masterName", &PWXSymbol::masterName);
    b.classMethod("observableKeyPaths",
                  [](const pf::Class&, const QVariantList&) { return QVariant(PWXSymbol::observableKeyPaths()); });
    b.classMethod("canBeConvertedToSymbol", [](const pf::Class&, const QVariantList&) { return QVariant(false); });
    b.classMethod("displayName", [](const pf::Class&, const QVariantList&) { return QVariant(tr("Symbol")); });
    b.classMethod("pasteboardTypesForOperation:", [](const pf::Class&, const QVariantList&) {
        return QVariant(QStringList{PWXSymbolMaster::dataPasteboardType(), PWXSymbolMaster::keyPasteboardType(),
                                    pf::NSPasteboardTypeColor});
    });
    b.classMethod("availableOutputProperties", [](const pf::Class&, const QVariantList&) {
        return QVariant(PWXSymbol::availableOutputProperties());
    });
    // The acceptableTypesFor… and displayNameFor… class methods are found by name by
    // outputPropertyTable, so each property in availableOutputProperties needs the exact
    // capitalised name to appear there.
    b.classMethod("acceptableTypesForStyle", [](const pf::Class&, const QVariantList&) {
        return QVariant(QVariantList{0, 1, 2, 3, 4});
    });
    b.classMethod("acceptableTypesForScaleFactor",
                  [](const pf::Class&, const QVariantList&) { return QVariant(QVariantList{}); });
    b.classMethod("acceptableTypesForAngle",
                  [](const pf::Class&, const QVariantList&) { return QVariant(QVariantList{}); });
    b.classMethod("acceptableTypesForLabelAttributes", [](const pf::Class&, const QVariantList&) {
        return QVariant(QVariantList{0, 1, 3, 4, 5});
    });
    b.classMethod("displayNameForStyle", [](const pf::Class&, const QVariantList&) { return QVariant(tr("Style")); });
    b.classMethod("displayNameForScaleFactor",
                  [](const pf::Class&, const QVariantList&) { return QVariant(tr("Scale Factor")); });
    b.classMethod("displayNameForAngle", [](const pf::Class&, const QVariantList&) { return QVariant(tr("Angle")); });
    b.classMethod("displayNameForLabelAttributes",
                  [](const pf::Class&, const QVariantList&) { return QVariant(tr("Label Style")); });
    // Adapts a void action into a registered method that answers an invalid QVariant.
    auto action = [](std::function<void(PWXSymbol&, const QVariantList&)> fn) {
        return std::function<QVariant(PWXSymbol&, const QVariantList&)>([fn](PWXSymbol& s, const QVariantList& a) {
            fn(s, a);
            return QVariant();
        });
    };
    b.method("detachSymbol:", action([](PWXSymbol& s, const QVariantList&) { s.detachSymbol(); }));
    b.method("pickUpSymbol:", action([](PWXSymbol& s, const QVariantList& a) {
                 // The second argument is keepInstance; with a single argument it is false and the
                 // picked-up instance is removed.
                 s.pickUpSymbol(a.size() > 1 && pf::variantToBool(a.value(1)));
             }));
    b.method("copySymbolMaster:", action([](PWXSymbol& s, const QVariantList&) { s.copySymbolMaster(); }));
    b.method("revealMasterSymbol:", action([](PWXSymbol& s, const QVariantList&) { s.revealMasterSymbol(); }));
    b.method("pasteSymbolMaster:", action([](PWXSymbol& s, const QVariantList&) { s.pasteSymbolMaster(); }));
    b.method("selectMatchingStyle:", action([](PWXSymbol& s, const QVariantList&) { s.selectMatchingStyle(); }));
    // Registered so the selector resolves; it does nothing.
    b.method("symbolInstanceWasPlaced:", action([](PWXSymbol&, const QVariantList&) {}));
    b.method("scaleSymbolWithTagOfSender:",
             action([](PWXSymbol& s, const QVariantList& a) { s.scaleSymbolWithTag(tagOfSender(a.value(0))); }));
    b.method("moveForwardInSequence:",
             action([](PWXSymbol& s, const QVariantList& a) { s.moveForwardInSequence(titleOfSender(a.value(0))); }));
    b.method("moveBackwardInSequence:",
             action([](PWXSymbol& s, const QVariantList& a) { s.moveBackwardInSequence(titleOfSender(a.value(0))); }));
    b.method("moveToStartOfSequence:",
             action([](PWXSymbol& s, const QVariantList& a) { s.moveToStartOfSequence(titleOfSender(a.value(0))); }));
    b.method("moveToEndOfSequence:",
             action([](PWXSymbol& s, const QVariantList& a) { s.moveToEndOfSequence(titleOfSender(a.value(0))); }));
    b.method("setSequenceKindAction:",
             action([](PWXSymbol& s, const QVariantList& a) { s.setSequenceKind(tagOfSender(a.value(0))); }));
    b.method("toggleAutoRenumbering:", action([](PWXSymbol& s, const QVariantList&) { s.toggleAutoRenumbering(); }));
    b.method("insertKeyTable:", action([](PWXSymbol& s, const QVariantList&) { s.insertKeyTable(); }));
    b.method("renumberSequence:", action([](PWXSymbol& s, const QVariantList&) { s.renumberSequenceAfterAsking(); }));
}

bool PWXSymbol::defaultSizeHandleVisible()
{
    return s_defaultSizeHandleVisible;
}
void PWXSymbol::setDefaultSizeHandleVisible(bool visible)
{
    s_defaultSizeHandleVisible = visible;
}

// The sequence positions start as not found until a sequence numbers the instance.
PWXSymbol::PWXSymbol()
    : m_showSizeHandle(s_defaultSizeHandleVisible), m_sequenceIndex(pf::kNotFound), m_priorSequenceIndex(pf::kNotFound)
{
}

PWXSymbol::PWXSymbol(const pf::Ref<PWXSymbolMaster>& master) : PWXSymbol()
{
    PF_ASSERT(master, "cannot initialise with a nil master");
    // A null master is asserted against but tolerated, with a scale of 1. Otherwise the master's
    // prescale is the starting scale factor.
    m_scaleFactor = master ? master->prescale() : 1.0;
    // The master is attached once the instance is held by a reference (setMaster needs it).
    m_master = master;
    m_scaleVisually = readsScaleVisually();
}

// The copy shares the master but not the source's sequence pointer; copy() joins it to the master
// once a Ref holds it.
PWXSymbol::PWXSymbol(const PWXSymbol& other)
    : PWDrawableObject(other), PWDrawableContainer(), PWXSymbolMasterClient(), m_master(other.m_master),
      m_scaleFactor(other.m_scaleFactor), m_absoluteAngle(other.m_absoluteAngle),
      m_useLocalStyle(other.m_useLocalStyle), m_showSizeHandle(other.m_showSizeHandle),
      m_scaleVisually(other.m_scaleVisually), m_labelsHidden(other.m_labelsHidden),
      m_sequenceIndex(other.m_sequenceIndex), m_priorSequenceIndex(other.m_priorSequenceIndex),
      m_modernSequencing(other.m_modernSequencing), m_masterBounds(other.m_masterBounds)
{
}

PWXSymbol::~PWXSymbol()
{
    // Only an instance that joined is removed, so the master's list is left alone by instances
    // that never joined.
    if (m_master && m_joined)
        m_master->removeSymbolMasterClient(this);
}

// Master -----------------------------------------------------------------------------------------

void PWXSymbol::joinMaster()
{
    // Repeated calls are harmless: without a master, or once joined, there is nothing to do.
    if (!m_master || m_joined)
        return;
    // The client list belongs to the main thread; an instance read elsewhere joins there.
    if (!pf::RunLoop::isMainThread()) {
        pf::Weak<PWXSymbol> weakSelf = std::static_pointer_cast<PWXSymbol>(weak_from_this().lock());
        // The weak reference lets an instance destroyed before the main thread runs be skipped.
        // m_joined stays false until the scheduled join runs.
        pf::performOnMainThread(
            [weakSelf] {
                if (auto self = weakSelf.lock())
                    self->joinMaster();
            },
            false);
        return;
    }
    m_master->addSymbolMasterClient(this);
    m_joined = true;
}

void PWXSymbol::leaveMaster()
{
    if (m_master && m_joined)
        m_master->removeSymbolMasterClient(this);
    // m_joined is cleared even without a master, so a later joinMaster starts fresh.
    m_joined = false;
}

void PWXSymbol::setMaster(const pf::Ref<PWXSymbolMaster>& master)
{
    // The one-argument form always rechecks the sequence, and so does undo's restore.
    setMaster(master, true);
}

void PWXSymbol::setMaster(const pf::Ref<PWXSymbolMaster>& master, bool creatingSequenceIfNeeded)
{
    // The same master is re-attached when it is not yet joined; that is how awakeAfterUsingCoder
    // attaches a master. A locked symbol keeps its master.
    if ((master == m_master && m_joined) || locked())
        return;
    if (RVUndoManager* undo = undoManager()) {
        // Undo brings back the old master together with the local style it drew with.
        pf::Ref<PWXSymbolMaster> oldMaster = m_master;
        const bool oldLocal = m_useLocalStyle;
        pf::Ref<PWStyle> oldStyle = PWDrawableObject::style();
        pf::Weak<PWXSymbol> weakSelf = std::static_pointer_cast<PWXSymbol>(weak_from_this().lock());
        // Undo restores the master through setMaster, which registers the redo. It then puts back
        // the local-style flag and the stored style directly, because setMaster has just forced
        // the master's style.
        undo->registerUndo(this, [weakSelf, oldMaster, oldLocal, oldStyle] {
            auto self = weakSelf.lock();
            if (!self)
                return;
            self->setMaster(oldMaster);
            self->m_useLocalStyle = oldLocal;
            self->PWDrawableObject::setStyle(oldStyle);
            self->notifyVisualChange();
        });
    }
    // Redisplays the old appearance first and captures the old bounds, so notifyGeometryChange can
    // report the area the old master covered.
    notifyVisualChange();
    const QRectF oldBounds = bounds();
    // The old sequence is read before the master changes, because adjustSequence compares it with
    // the layer's sequence for the new master.
    PWXSymbolSequence* oldSequence = creatingSequenceIfNeeded ? sequence() : nullptr;
    leaveMaster();
    m_master = master;
    // Null marks the cached bounds as stale, so the next geometry query measures the new master.
    m_masterBounds = QRectF();
    if (m_master) {
        addMetadata(m_master->attributesTemplate());
        joinMaster();
        willChangeValueForKey("usesLocalStyle");
        // A new master always starts on its own style; the will/did pair reports the flag change
        // to observers.
        m_useLocalStyle = false;
        didChangeValueForKey("usesLocalStyle");
        notifyGeometryChange(oldBounds);
        notifyVisualChange();
        pf::NotificationCenter::defaultCenter().post(kPWXSymbolMasterWasReplacedNotification, this);
    }
    // With a null master, the change notifications above are skipped, but the sequence is still
    // rechecked. The layer then finds none, so the instance leaves its old sequence.
    if (creatingSequenceIfNeeded)
        adjustSequence(oldSequence);
}

pf::Ref<PWDrawableObject> PWXSymbol::masterObject() const
{
    return m_master ? m_master->object() : nullptr;
}
QString PWXSymbol::masterName() const
{
    return m_master ? m_master->name() : QString();
}
QString PWXSymbol::userDescription() const
{
    return m_master ? m_master->userDescription() : QString();
}

pf::Ref<PWDrawableObject> PWXSymbol::mutableCopyOfMasterObject() const
{
    pf::Ref<PWDrawableObject> drawable = masterObject();
    if (!drawable)
        return nullptr;
    // The copy's metadata is replaced by the master's attribute template only when that template
    // is non-empty. m_master is known to be non-null here because masterObject returned an object.
    auto copy = std::dynamic_pointer_cast<PWDrawableObject>(drawable->copy());
    if (copy && !m_master->attributesTemplate().isEmpty())
        copy->setMetadata(m_master->attributesTemplate());
    return copy;
}

// Geometry ---------------------------------------------------------------------------------------

void PWXSymbol::setLocation(const QPointF& location)
{
    // A locked symbol, an unchanged value and a non-finite coordinate are all ignored. The old
    // value is registered for undo before the change.
    if (locked() || location == m_location || !std::isfinite(location.x()) || !std::isfinite(location.y()))
        return;
    registerUndo("setLocation:", pf::toVariant(m_location));
    performGeometryChange("location", [&] { m_location = location; });
}

void PWXSymbol::setAngle(double angle)
{
    if (locked() || angle == m_angle || !std::isfinite(angle))
        return;
    registerUndo("setAngle:", m_angle);
    performGeometryChange("angle", [&] { m_angle = angle; });
}

// The factor is clamped before it is compared, so a value past either limit while already at that
// limit is no change. Example: with kMaximumScale at the current scale, asking for twice that does
// nothing.
void PWXSymbol::setScaleFactor(double factor)
{
    if (!std::isfinite(factor))
        return;
    factor = std::clamp(factor, kMinimumScale, kMaximumScale);
    if (factor == m_scaleFactor || locked())
        return;
    registerUndo("setScaleFactor:", m_scaleFactor);
    // The action name is set only for a fresh edit, so undo and redo keep the name of the step
    // being reversed.
    if (RVUndoManager* undo = undoManager(); undo && !undo->isUndoing() && !undo->isRedoing())
        undo->setActionName(tr("Scale Symbol"));
    performGeometryChange("scaleFactor", [&] { m_scaleFactor = factor; });
}

// Changes without undo and even while locked. The bounds cache is cleared because an absolute
// angle drops the rotation from localTransform.
void PWXSymbol::setObjectAngleIsAbsolute(bool absolute)
{
    if (absolute == m_absoluteAngle)
        return;
    notifyVisualChange();
    m_absoluteAngle = absolute;
    clearBoundsCache();
    notifyVisualChange();
}

void PWXSymbol::resizeWidthBy(double xFactor, double yFactor)
{
    if (!std::isfinite(xFactor) || !std::isfinite(yFactor) || xFactor <= 0.0 || yFactor <= 0.0)
        return;
    // Scaling stays uniform and uses the smaller factor. Example: (2, 3) multiplies the scale by
    // 2.
    setScaleFactor(m_scaleFactor * std::min(xFactor, yFactor));
}

QSizeF PWXSymbol::size() const
{
    updateCachedBoundsIfNeeded();
    // The size is unrotated: the master's bounds times the scale, whatever the angle.
    return m_masterBounds.size() * m_scaleFactor;
}

QTransform PWXSymbol::localTransform() const
{
    // Qt composes left to right: rotate, then scale, then move.
    QTransform t;
    // Points in master-local coordinates (relative to the master object's location) map to
    // location + scale × rotate(p). For example, with scale 2 and no angle, (-10, -10) lands 20
    // points up and left of the location.
    t.translate(m_location.x(), m_location.y());
    if (m_scaleFactor != 1.0)
        t.scale(m_scaleFactor, m_scaleFactor);
    if (!m_absoluteAngle && m_angle != 0.0)
        t.rotateRadians(m_angle);
    return t;
}

QTransform PWXSymbol::renderingTransform() const
{
    // With visual scaling, drawContent applies the transform to the painter instead, so the
    // rendering transform is the identity.
    if (m_scaleVisually)
        return {};
    return localTransform() * containerTransform();
}

pf::Ref<pf::BezierPath> PWXSymbol::renderingPath() const
{
    pf::Ref<PWDrawableObject> drawable = masterObject();
    if (!drawable)
        return std::make_shared<pf::BezierPath>();
    // The drawable's own path is in its container's coordinates: ours while it renders here.
    pf::Ref<pf::BezierPath> path = drawable->renderingPath();
    // While the master's drawable is contained by this symbol, as during drawing, its path is
    // already in our coordinates.
    if (drawable->container() == this)
        return path;
    // Other paths are transformed on a copy, which leaves the drawable's own path as it is.
    auto copy = std::make_shared<pf::BezierPath>(*path);
    if (!m_scaleVisually)
        copy->transform(localTransform());
    return copy;
}

void PWXSymbol::updateCachedBoundsIfNeeded() const
{
    // A null rectangle means not measured. Without a master or master object the cache stays null,
    // and every later call tries again.
    if (!m_masterBounds.isNull() || !m_master)
        return;
    pf::Ref<PWDrawableObject> drawable = m_master->object();
    if (!drawable)
        return;
    const QPointF origin = drawable->location();
    // The bounds are made relative to the master object's location. Example: an object at (100,
    // 50) with bounds (90, 40, 20, 20) caches (-10, -10, 20, 20).
    m_masterBounds = m_master->objectBoundsIgnoringLabels().translated(-origin);
}

QRectF PWXSymbol::logicalBounds() const
{
    updateCachedBoundsIfNeeded();
    return localTransform().mapRect(m_masterBounds);
}

QRectF PWXSymbol::bounds() const
{
    if (hasCachedBounds())
        return cachedBounds();
    // Computed once per cache, outset by kBoundsOutset on every side around the transformed master
    // bounds.
    const QRectF computed = logicalBounds().adjusted(-kBoundsOutset, -kBoundsOutset, kBoundsOutset, kBoundsOutset);
    setCachedBounds(computed);
    return computed;
}

bool PWXSymbol::objectIsValid() const
{
    // Without a master, or with empty master bounds, the size is zero and the symbol is invalid.
    const QSizeF s = size();
    return s.width() > 0.0 && s.height() > 0.0;
}

// Style ------------------------------------------------------------------------------------------

pf::Ref<PWStyle> PWXSymbol::style() const
{
    // The instance's own stored style counts only while the local flag is set; otherwise the
    // master's style is shared.
    if (m_useLocalStyle)
        return PWDrawableObject::style();
    return m_master ? m_master->style() : nullptr;
}

void PWXSymbol::setStyle(pf::Ref<PWStyle> style)
{
    // While the master's style is in use, a style assignment is ignored rather than passed on to
    // the master.
    if (!m_useLocalStyle || locked())
        return;
    PWDrawableObject::setStyle(std::move(style));
}

void PWXSymbol::setUsesLocalStyle(bool local)
{
    // Group masters never take a local style. The flag and stored style change together, and undo
    // restores them in that order.
    if (!m_master || m_master->isGroupObject() || local == m_useLocalStyle || locked())
        return;
    pf::Ref<PWStyle> masterStyle = m_master->style();
    // A copy of the master's style is stored in both directions, so turning local on starts from
    // the master's current look.
    pf::Ref<PWStyle> copy = masterStyle ? std::static_pointer_cast<PWStyle>(masterStyle->mutableCopy()) : nullptr;
    if (RVUndoManager* undo = undoManager()) {
        pf::Weak<PWXSymbol> weakSelf = std::static_pointer_cast<PWXSymbol>(weak_from_this().lock());
        const bool old = m_useLocalStyle;
        pf::Ref<PWStyle> oldStyle = PWDrawableObject::style();
        undo->registerUndo(this, [weakSelf, old, oldStyle] {
            if (auto self = weakSelf.lock()) {
                self->setUsesLocalStyle(old);
                self->PWDrawableObject::setStyle(oldStyle);
            }
        });
    }
    notifyVisualChange();
    willChangeValueForKey("usesLocalStyle");
    m_useLocalStyle = local;
    // Undo registration is ours above; the style store itself is not a separate step.
    if (RVUndoManager* undo = undoManager())
        undo->disableUndoRegistration();
    PWDrawableObject::setStyle(copy);
    if (RVUndoManager* undo = undoManager())
        undo->enableUndoRegistration();
    didChangeValueForKey("usesLocalStyle");
    clearBoundsCache();
    notifyVisualChange();
}

bool PWXSymbol::refuse(pf::Error* error, const QString& reason) const
{
    // Always answers false, so validators can return its result directly; the error is filled only
    // when one is asked for.
    if (error)
        *error =
            pf::Error(kCartavelErrorDomain, kPWXSymbolInvalidValueError, {{pf::NSLocalizedDescriptionKey, reason}});
    return false;
}

bool PWXSymbol::validateStyle(QVariant* value, pf::Error* error)
{
    // A null value pointer is refused, as is any style value for a symbol without a master or with
    // a group master.
    if (!value)
        return refuse(error, tr("No style was given."));
    if (!m_master || m_master->isGroupObject())
        return refuse(error, tr("A symbol whose master is a group takes no style."));
    // An invalid value, or a null one that holds no object, means "no style" and is accepted
    // unchanged.
    if (!value->isValid() || (value->isNull() && !pf::objectFromVariant(*value)))
        return true;
    if (pf::objectCast<PWStyle>(*value))
        return true;
    // A single renderer is turned into a full style: a copy of the current style with this
    // renderer's class replaced, or a new style holding only the renderer. The value is rewritten
    // to that style.
    if (auto renderer = pf::objectCast<PWRasterizer>(*value)) {
        pf::Ref<PWStyle> current = style();
        pf::Ref<PWStyle> result;
        if (current) {
            result = std::static_pointer_cast<PWStyle>(current->mutableCopy());
            // The renderer joins the copy, replacing one of its own class.
            for (const auto& same : result->renderersOfClass(renderer->objClass()))
                result->removeRenderer(same.get());
            result->addRenderer(std::static_pointer_cast<PWRasterizer>(renderer->copy()));
        } else {
            result = std::make_shared<PWStyle>();
            result->addRenderer(std::static_pointer_cast<PWRasterizer>(renderer->copy()));
        }
        *value = pf::toVariant(std::static_pointer_cast<pf::Object>(result));
        return true;
    }
    return refuse(error, tr("That value is not a style."));
}

bool PWXSymbol::validateScaleFactor(QVariant* value, pf::Error* error) const
{
    bool ok = false;
    const double factor = value ? value->toDouble(&ok) : 0.0;
    // A string is refused even when it reads as a number, such as "2"; only a numeric value
    // passes.
    if (!ok || !std::isfinite(factor) || !value->canConvert<double>() || value->typeId() == QMetaType::QString)
        return refuse(error, tr("The scale factor must be a number."));
    return true;
}

bool PWXSymbol::validateAngle(QVariant* value, pf::Error* error) const
{
    bool ok = false;
    const double angle = value ? value->toDouble(&ok) : 0.0;
    // As for the scale factor, text is refused even when it converts.
    if (!ok || !std::isfinite(angle) || value->typeId() == QMetaType::QString)
        return refuse(error, tr("The angle must be a number."));
    return true;
}

QList<pf::Ref<PWStyle>> PWXSymbol::allStyles() const
{
    pf::Ref<PWStyle> s = style();
    // Holds at most one style: the one the instance draws with.
    return s ? QList<pf::Ref<PWStyle>>{s} : QList<pf::Ref<PWStyle>>{};
}

// Drawing ----------------------------------------------------------------------------------------

void PWXSymbol::drawContent()
{
    pf::GraphicsContext* context = pf::GraphicsContext::current();
    // An invisible symbol, one without a master, or drawing outside a graphics context draws
    // nothing.
    if (!context || !m_master || !visible())
        return;
    pf::GraphicsStateSaver saver(context);
    // The visual-scale path moves the painter itself, and the saver undoes that after the master
    // has drawn.
    if (m_scaleVisually)
        context->painter().setTransform(localTransform() * containerTransform(), true);
    m_master->drawSymbolInstance(this);
}

void PWXSymbol::drawSelectedState()
{
    pf::GraphicsContext* context = pf::GraphicsContext::current();
    if (!context || isPendingCreation())
        return;
    updateCachedBoundsIfNeeded();
    QPainter* painter = &context->painter();
    pf::GraphicsStateSaver saver(context);
    QPainterPath outline;
    // The outline is the master bounds taken through the local and then the container transform,
    // so it follows rotation and scale.
    outline.addPolygon(localTransform().map(QPolygonF(m_masterBounds)));
    outline.closeSubpath();
    outline = containerTransform().map(outline);
    QPen wide(locked() ? QColor(211, 211, 211, 128) : QColor(0, 0, 255, 84), 4.0);
    wide.setJoinStyle(Qt::RoundJoin);
    painter->strokePath(outline, wide);
    QPen thin(locked() ? QColor(Qt::gray) : selectionMarkColour(), 0.5);
    painter->strokePath(outline, thin);
    // A locked symbol gets a grey outline and no knobs, so it offers no handles to drag.
    if (locked())
        return;
    PWKnob* knobs = knobsToDraw();
    knobs->drawKnob(containerTransform().map(m_location), PWKnob::kLocationKnobType, m_angle, QColor());
    if (m_showSizeHandle)
        knobs->drawKnob(containerTransform().map(sizeHandlePoint()), PWKnob::kSizeHandleKnobType, m_angle,
                        selectionMarkColour());
}

QPointF PWXSymbol::sizeHandlePoint() const
{
    updateCachedBoundsIfNeeded();
    // One point inside the far corner of the master bounds, in the container's coordinates after
    // localTransform.
    return localTransform().map(QPointF(m_masterBounds.right() - 1.0, m_masterBounds.bottom() - 1.0));
}

int PWXSymbol::hitPart(const QPointF& point) const
{
    // The order matters: first the cheap bounds test, then the size handle, then the master's own
    // hit test.
    if (!visible() || !bounds().contains(point))
        return kNoPart;
    if (m_showSizeHandle && !locked()
        && knobsToDraw()->hitTestKnob(point, sizeHandlePoint(), PWKnob::kSizeHandleKnobType, m_angle))
        return kSizeHandlePart;
    pf::Ref<PWDrawableObject> drawable = masterObject();
    if (!drawable)
        return kNoPart;
    bool invertible = false;
    const QTransform inverse = localTransform().inverted(&invertible);
    if (!invertible)
        return kNoPart;
    // The point is taken back to master-local coordinates, and the master's location is added back
    // to undo the translation in updateCachedBoundsIfNeeded. Any hit on the master counts as the
    // whole symbol.
    const QPointF local = inverse.map(point) + drawable->location();
    return drawable->hitPart(local) != kNoPart ? kEntireObjectPart : kNoPart;
}

void PWXSymbol::mouseDraggedAtPoint(const QPointF& point, int part, bool controlFlag)
{
    if (part != kSizeHandlePart) {
        PWDrawableObject::mouseDraggedAtPoint(point, part, controlFlag);
        return;
    }
    updateCachedBoundsIfNeeded();
    const QPointF p = snappedMousePoint(point, controlFlag);
    // The scale is twice the pointer's distance from the location over the master's diagonal.
    // Example: for 30 × 40 bounds the diagonal is 50, and a point 50 away gives scale 2. An empty
    // master ignores the drag.
    const double diagonal = std::hypot(m_masterBounds.width(), m_masterBounds.height());
    if (diagonal <= 0.0 || !std::isfinite(diagonal))
        return;
    setScaleFactor(2.0 * std::hypot(p.x() - m_location.x(), p.y() - m_location.y()) / diagonal);
}

void PWXSymbol::group(PWShapeGroup* group, const QTransform& transform)
{
    PF_ASSERT(group, "expected valid group");
    if (!group)
        return;
    // The location follows the group transform, the scale takes the smaller of the width and
    // height ratios, and the group's angle is added last.
    setLocation(transform.map(m_location));
    const QRectF reference = group->referenceRect();
    const QSizeF groupSize = group->size();
    // Degenerate groups give no ratio: the scale stays.
    if (reference.width() > 0.0 && reference.height() > 0.0 && groupSize.width() > 0.0 && groupSize.height() > 0.0) {
        const double ratio = std::min(groupSize.width() / reference.width(), groupSize.height() / reference.height());
        if (std::isfinite(ratio) && ratio > 0.0)
            setScaleFactor(m_scaleFactor * ratio);
    }
    rotateByAngle(group->angle());
}

bool PWXSymbol::performDragOperation(const pf::Pasteboard& pasteboard, const QPointF& point)
{
    if (locked())
        return false;
    if (PWXSymbolMaster::canInitWithPasteboard(&pasteboard)) {
        pf::Ref<PWXSymbolMaster> master = PWXSymbolMaster::symbolMasterWithPasteboard(&pasteboard);
        // Dropping the current master, or an undecodable one, is refused. The answer reports
        // whether setMaster actually took the new master.
        if (!master || master == m_master)
            return false;
        asUndoStep(undoManager(), tr("Drop Symbol Master"), [&] { setMaster(master); });
        return m_master == master;
    }
    const QStringList types = pasteboard.types();
    const bool styleDrop = types.contains(kPWStylePasteboardType) || types.contains(kPWStyleKeyPasteboardType);
    if ((styleDrop || types.contains(pf::NSPasteboardTypeColor)) && !m_useLocalStyle) {
        // The master's style is shared by every instance: what is dropped goes to a local copy.
        if (!m_master || m_master->isGroupObject() || !m_master->style())
            return false;
        if (styleDrop) {
            // The dropped style is validated before the switch to a local style, so a refused drop
            // leaves the symbol untouched. Colour drops are not checked here.
            QVariant value = pf::toVariant(PWStylePasteboard::styleFromPasteboard(pasteboard));
            if (value.isNull() || !validateStyle(&value, nullptr))
                return false;
        }
        bool done = false;
        asUndoStep(undoManager(), styleDrop ? tr("Apply Style") : tr("Set Fill Colour"), [&] {
            setUsesLocalStyle(true);
            // The base drop runs only once the switch succeeded. Both changes share one undo
            // group.
            done = m_useLocalStyle && PWDrawableObject::performDragOperation(pasteboard, point);
        });
        return done;
    }
    return PWDrawableObject::performDragOperation(pasteboard, point);
}

// Commands ---------------------------------------------------------------------------------------

bool PWXSymbol::populateContextualMenu(pf::Menu& menu, const QPointF&)
{
    auto add = [&](const char* title, const QString& action, bool targeted = true) {
        pf::Ref<pf::MenuItem> item = pf::MenuItem::make(tr(title), action);
        // Pick Up is added without a target, unlike the other items.
        if (targeted)
            item->setTarget(this);
        menu.addItem(item);
    };
    add("Detach From Symbol Master", "detachSymbol:");
    add("Show Master In Library", "revealMasterSymbol:");
    add("Pick Up", "pickUpSymbol:", false);
    menu.addItem(pf::MenuItem::separator());
    add("Copy Style", "copyDrawingStyle:");
    add("Copy Symbol Master", "copySymbolMaster:");
    // Offered only while the general pasteboard holds a master.
    if (PWXSymbolMaster::canInitWithPasteboard(pf::Pasteboard::general().get()))
        add("Paste Symbol Master", "pasteSymbolMaster:");
    return true;
}

bool PWXSymbol::validateMenuItem(pf::MenuItem& item)
{
    const QString action = item.action();
    const bool sequenceable = m_master && m_master->sequenceable();
    PWXSymbolSequence* seq = sequence();
    if (action == "detachSymbol:" || action == "pickUpSymbol:" || action == "scaleSymbolWithTagOfSender:")
        return !locked();
    if (action == "pasteSymbolMaster:")
        return !locked() && PWXSymbolMaster::canInitWithPasteboard(pf::Pasteboard::general().get());
    if (action == "copySymbolMaster:" || action == "revealMasterSymbol:")
        return true;
    if (action == "renumberSequence:")
        return !locked() && seq && !seq->autoRenumbers();
    if (action == "toggleAutoRenumbering:") {
        item.setState(seq && seq->autoRenumbers() ? pf::ControlState::On : pf::ControlState::Off);
        return !locked();
    }
    if (action == "setSequenceKindAction:") {
        item.setState(seq && seq->sequenceKind() == item.tag() ? pf::ControlState::On : pf::ControlState::Off);
        return !locked() && sequenceable;
    }
    if (action == "moveForwardInSequence:" || action == "moveToEndOfSequence:")
        return !locked() && sequenceable && seq && positionInSequence() < seq->maxSequenceNumber();
    if (action == "moveBackwardInSequence:" || action == "moveToStartOfSequence:")
        return !locked() && sequenceable && seq && seq->startingOffset() < positionInSequence();
    if (action == "insertKeyTable:")
        return seq != nullptr;
    // What the table does not name (Copy, Copy Style, ...) stays as the framework has it.
    return PWDrawableObject::validateMenuItem(item) || !locked();
}

pf::Ref<PWDrawableObject> PWXSymbol::detachSymbol()
{
    auto* layer = dynamic_cast<PWObjectOwnerLayer*>(this->layer());
    if (!layer || locked())
        return nullptr;
    // The replacement is a copy of the master object carrying the instance's location, added
    // angle, uniform scale, metadata and, when set, local style.
    pf::Ref<PWDrawableObject> replacement = mutableCopyOfMasterObject();
    PF_ASSERT(replacement, "couldn't detach - object was nil");
    if (!replacement)
        return nullptr;
    // The drawn angle: an absolute angle is not applied to the drawing.
    const double drawnAngle = m_absoluteAngle ? 0.0 : m_angle;
    // The Ref keeps this instance alive after removeObject, until the method returns.
    auto self = ref<PWDrawableObject>();
    layer->recordSelectionForUndo();
    replacement->setLocation(m_location);
    replacement->setAngle(replacement->angle() + drawnAngle);
    replacement->resizeWidthBy(m_scaleFactor, m_scaleFactor);
    replacement->addMetadata(metadata());
    if (m_useLocalStyle && PWDrawableObject::style())
        replacement->setStyle(PWDrawableObject::style());
    // Added and selected before this instance is removed, all inside one selection undo named
    // "Detach Symbol".
    layer->addObject(replacement);
    layer->replaceSelectionWithObject(replacement);
    layer->removeObject(self);
    layer->commitSelectionUndoWithActionName(tr("Detach Symbol"));
    return replacement;
}

bool PWXSymbol::pickUpSymbol(bool keepInstance)
{
    pf::Ref<PWDrawingTool> tool = PWDrawingTool::drawingToolWithName(kStampToolName);
    if (!tool || locked() || !m_master || !tool->respondsTo("setSymbolMaster:"))
        return false;
    tool->perform("setSymbolMaster:", {pf::toVariant(std::static_pointer_cast<pf::Object>(m_master))});
    // The instance's metadata becomes the master's attribute template, so objects made from the
    // master with the tool carry it.
    m_master->setAttributesTemplate(metadata());
    tool->set();
    if (!keepInstance)
        if (auto* layer = dynamic_cast<PWObjectOwnerLayer*>(this->layer())) {
            auto self = ref<PWDrawableObject>();
            layer->recordSelectionForUndo();
            layer->removeObject(self);
            layer->commitSelectionUndoWithActionName(tr("Pick Up Symbol"));
        }
    return true;
}

void PWXSymbol::scaleSymbolWithTag(int tag)
{
    if (locked())
        return;
    // Example: tag 25 gives 2.5, and setScaleFactor still clamps the result.
    asUndoStep(undoManager(), tr("Change Symbol Scale"), [&] { setScaleFactor(tag / 10.0); });
}

namespace {

PWXSymbol::MasterRevealer& masterRevealer()
{
    // Empty until setMasterRevealer is called; until then revealing does nothing.
    static PWXSymbol::MasterRevealer revealer;
    return revealer;
}

} // namespace

void PWXSymbol::setMasterRevealer(MasterRevealer revealer)
{
    masterRevealer() = std::move(revealer);
}

void PWXSymbol::revealMasterSymbol() const
{
    if (m_master && masterRevealer())
        masterRevealer()(m_master->uniqueKey());
}

void PWXSymbol::copySymbolMaster() const
{
    pf::Ref<pf::Pasteboard> pasteboard = pf::Pasteboard::general();
    if (!m_master || !pasteboard)
        return;
    // Declaring no types clears the pasteboard with this symbol as owner before the master writes
    // its own types.
    pasteboard->declareTypes({}, const_cast<PWXSymbol*>(this));
    m_master->copyToPasteboard(pasteboard.get());
}

bool PWXSymbol::pasteSymbolMaster()
{
    pf::Ref<pf::Pasteboard> pasteboard = pf::Pasteboard::general();
    if (locked() || !PWXSymbolMaster::canInitWithPasteboard(pasteboard.get()))
        return false;
    pf::Ref<PWXSymbolMaster> master = PWXSymbolMaster::symbolMasterWithPasteboard(pasteboard.get());
    if (!master)
        return false;
    // Pasting the current master runs without a change, yet still answers true.
    asUndoStep(undoManager(), tr("Paste Symbol Master"), [&] { setMaster(master); });
    return true;
}

void PWXSymbol::selectMatchingStyle()
{
    if (m_master)
        m_master->selectAllSymbols();
}

// Sequence ---------------------------------------------------------------------------------------

PWXSymbolSequence* PWXSymbol::sequence() const
{
    // A plain pointer; m_sequenceObject holds the Ref when the sequence came from the layer.
    return m_sequenceRef;
}

void PWXSymbol::setSequence(PWXSymbolSequence* sequence)
{
    if (sequence != m_sequenceRef) {
        m_sequenceRef = sequence;
        // Clearing the pointer also releases the Ref that kept the sequence alive. The number is
        // reloaded either way.
        if (!sequence)
            m_sequenceObject.reset();
    }
    loadSequenceNumber();
}

void PWXSymbol::loadSequenceNumber()
{
    if (m_sequenceRef) {
        m_sequenceIndex = m_sequenceRef->sequenceNumberForSymbol(this);
        // When the sequence does not number this symbol, the metadata keeps its previous number
        // and string.
        if (m_sequenceIndex != pf::kNotFound) {
            setMetadataString(m_sequenceRef->sequenceStringForSymbol(this), kPWXSequenceNumberKey);
            setMetadataInteger(m_sequenceIndex, kPWXSequenceCardKey);
        }
    }
    notifyVisualChange();
}

void PWXSymbol::adjustSequence(PWXSymbolSequence* oldSequence)
{
    auto* layer = dynamic_cast<PWObjectOwnerLayer*>(this->layer());
    // The layer's current sequence for the master. Without an object-owning layer or a master,
    // there is none, so the instance only leaves its old sequence.
    pf::Ref<pf::Object> answer = (layer && m_master) ? layer->sequenceForSymbolMaster(m_master) : nullptr;
    auto* current = dynamic_cast<PWXSymbolSequence*>(answer.get());
    // Still in the right sequence: nothing changes.
    if (oldSequence && oldSequence == current)
        return;
    if (oldSequence)
        oldSequence->removeSymbol(this);
    // The pointer is cleared only when it still names the old sequence.
    if (m_sequenceRef == oldSequence)
        setSequence(nullptr);
    if (current) {
        m_sequenceObject = answer;
        current->addSymbol(this);
    }
}

qint64 PWXSymbol::positionInSequence() const
{
    // Live from the sequence while in one; otherwise the last index loaded.
    return m_sequenceRef ? m_sequenceRef->sequenceNumberForSymbol(this) : m_sequenceIndex;
}

void PWXSymbol::setPositionInSequence(qint64 position)
{
    if (!m_sequenceRef || locked())
        return;
    const qint64 offset = m_sequenceRef->startingOffset();
    // The sequence moves by zero-based index, so both positions drop the starting offset. Example:
    // with offset 1, moving from 3 to 5 moves index 2 to index 4.
    m_sequenceRef->moveSymbolAtIndex(positionInSequence() - offset, position - offset);
    loadSequenceNumber();
}

void PWXSymbol::moveInSequence(qint64 position, const QString& actionName)
{
    if (!m_sequenceRef || locked())
        return;
    setPositionInSequence(position);
    // An empty name, as from a sender without a title, leaves the undo name alone.
    if (RVUndoManager* undo = undoManager(); undo && !actionName.isEmpty())
        undo->setActionName(actionName);
}

void PWXSymbol::moveForwardInSequence(const QString& actionName)
{
    // One position after the current one; the menu validation offers this only below the maximum.
    moveInSequence(positionInSequence() + 1, actionName);
}
void PWXSymbol::moveBackwardInSequence(const QString& actionName)
{
    moveInSequence(positionInSequence() - 1, actionName);
}

void PWXSymbol::moveToStartOfSequence(const QString& actionName)
{
    if (m_sequenceRef)
        moveInSequence(m_sequenceRef->startingOffset(), actionName);
}

void PWXSymbol::moveToEndOfSequence(const QString& actionName)
{
    if (m_sequenceRef)
        moveInSequence(m_sequenceRef->maxSequenceNumber(), actionName);
}

void PWXSymbol::setSequenceKind(int kind)
{
    if (!m_sequenceRef || locked())
        return;
    m_sequenceRef->setSequenceKind(kind);
    if (RVUndoManager* undo = undoManager())
        undo->setActionName(tr("Sequence Type"));
}

void PWXSymbol::toggleAutoRenumbering()
{
    if (m_sequenceRef && !locked())
        m_sequenceRef->setAutoRenumbers(!m_sequenceRef->autoRenumbers());
}

void PWXSymbol::insertKeyTable()
{
    if (m_sequenceRef)
        m_sequenceRef->createAndInsertKeyTable();
}

void PWXSymbol::renumberSequenceAfterAsking()
{
    if (!m_sequenceRef || locked())
        return;
    pf::Ref<pf::Alert> alert = pf::Alert::legacy(
        tr("Renumber Symbol Sequence of '%1'?").arg(masterName()), tr("Cancel"), tr("Renumber"), QString(),
        tr("Symbol sequence number of new symbols with this master will be renumbered from 1. This will eliminate "
           "any gaps in the sequence."));
    // The alternate button answers 0.
    if (alert->runModal() == 0)
        renumberSequence();
}

void PWXSymbol::renumberSequence()
{
    if (!m_sequenceRef || locked())
        return;
    m_sequenceRef->renumber();
    loadSequenceNumber();
    if (RVUndoManager* undo = undoManager())
        undo->setActionName(tr("Renumber Symbols"));
}

PWXSymbolSequence* PWXSymbol::makeSequencable()
{
    // Answers the existing sequence, or null, without changes when the instance or master is
    // locked, there is no master, or a sequence already exists.
    if (locked() || !m_master || m_master->locked() || m_sequenceRef)
        return m_sequenceRef;
    m_master->setSequenceable(true);
    adjustSequence(nullptr);
    if (m_sequenceRef) {
        QList<PWXSymbol*> instances;
        // Only clients that are PWXSymbol instances are numbered; they are handed to the new
        // sequence in the master's client order.
        for (PWXSymbolMasterClient* client : m_master->symbols())
            if (auto* symbol = dynamic_cast<PWXSymbol*>(client))
                instances.append(symbol);
        m_sequenceRef->setSymbols(instances);
        if (RVUndoManager* undo = undoManager())
            undo->setActionName(tr("Make Sequenceable"));
    }
    return m_sequenceRef;
}

void PWXSymbol::makeUnsequencable()
{
    // Only the master's flag changes here; the instance's own sequence pointer is left as it is.
    if (m_sequenceRef && m_master)
        m_master->setSequenceable(false);
}

void PWXSymbol::setContainer(PWDrawableContainer* container)
{
    // Captured before the base call changes the layer, so leaving a layer can still remove the
    // instance from its old sequence.
    PWXSymbolSequence* current = m_sequenceRef;
    const bool wasOnLayer = layer() != nullptr;
    PWDrawableObject::setContainer(container);
    // Joining the master may be deferred to the main thread.
    joinMaster();
    if (layer())
        adjustSequence(current);
    else if (wasOnLayer && current) {
        current->removeSymbol(this);
        setSequence(nullptr);
    }
}

// Output properties ------------------------------------------------------------------------------

QStringList PWXSymbol::availableOutputProperties()
{
    return {"scaleFactor", "style", "angle", "labelAttributes"};
}

namespace {

QVariantMap outputPropertyTable(const QString& format)
{
    QVariantMap table;
    const pf::Class& cls = PWXSymbol::staticClass();
    for (const QString& property : PWXSymbol::availableOutputProperties()) {
        // Builds a selector such as "acceptableTypesForScaleFactor"; properties without that class
        // method are left out of the table.
        const QString selector = format.arg(pw::stringByCapitalizingFirstCharacter(property));
        if (cls.respondsToClassMethod(selector))
            table.insert(property, cls.performClassMethod(selector));
    }
    return table;
}

} // namespace

QVariantMap PWXSymbol::acceptableTypesForOutputProperties()
{
    return outputPropertyTable("acceptableTypesFor%1");
}
QVariantMap PWXSymbol::displayNamesForOutputProperties()
{
    return outputPropertyTable("displayNameFor%1");
}

// Description ------------------------------------------------------------------------------------

void PWXSymbol::addSearchablePropertiesToDictionary(QVariantMap& dictionary) const
{
    if (m_master)
        m_master->addSearchablePropertiesToDictionary(dictionary);
}

QString PWXSymbol::displayName() const
{
    return tr("Symbol");
}

QString PWXSymbol::description() const
{
    return QStringLiteral("%1, Master: %2")
        .arg(PWDrawableObject::description(), m_master ? m_master->description() : QStringLiteral("(null)"));
}

QStringList PWXSymbol::observableKeyPaths()
{
    // Adds this class's keys to the inherited observable paths.
    return PWDrawableObject::observableKeyPaths()
        + QStringList{"scaleFactor", "usesLocalStyle", "positionInSequence", "name", "ignoresDataTransformers"};
}

PWImageDataManager* PWXSymbol::imageManager() const
{
    PWDrawableContainer* c = container();
    // The container's image manager comes first, then the master's.
    return c ? c->imageManager() : (m_master ? m_master->imageManager() : nullptr);
}

// Master client ----------------------------------------------------------------------------------

void PWXSymbol::symbolMasterWillChange(PWXSymbolMaster&)
{
    notifyVisualChange();
    // Saved so symbolMasterDidChange can report the area the symbol covered before the master
    // changed.
    m_oldBoundsSaved = bounds();
}

void PWXSymbol::symbolMasterDidChange(PWXSymbolMaster&)
{
    // Clears the cached master bounds so the new master is measured again before the geometry
    // change is reported.
    m_masterBounds = QRectF();
    notifyGeometryChange(m_oldBoundsSaved);
    notifyVisualChange();
}

// Copying and coding -----------------------------------------------------------------------------

pf::Ref<pf::Object> PWXSymbol::copy() const
{
    // Made through make_shared so joinMaster can take a weak reference to the new instance.
    auto symbol = std::make_shared<PWXSymbol>(*this);
    symbol->joinMaster();
    return symbol;
}

void PWXSymbol::encodeWithCoder(pf::KeyedArchiver& coder) const
{
    PWDrawableObject::encodeWithCoder(coder);
    coder.encodeObject(m_master, kMasterKey);
    coder.encodePoint(m_location, kLocationKey);
    coder.encodeDouble(m_angle, kAngleKey);
    coder.encodeBool(m_absoluteAngle, kAbsoluteAngleKey);
    coder.encodeDouble(m_scaleFactor, kScaleFactorKey);
    coder.encodeBool(m_useLocalStyle, kUseLocalStyleKey);
    coder.encodeBool(m_labelsHidden, kLabelsHiddenKey);
    coder.encodeBool(m_scaleVisually, kScaleVisuallyKey);
    // Both flags are always written as true, so every archive written here decodes as modern and
    // keeps its cached bounds.
    coder.encodeBool(true, kIgnoresDTsKey);
    coder.encodeBool(true, kModernSequenceKey);
    coder.encodeRect(m_masterBounds, kCachedMasterBoundsKey);
}

void PWXSymbol::initWithCoder(pf::KeyedUnarchiver& coder)
{
    PWDrawableObject::initWithCoder(coder);
    // Transient state is reset rather than decoded.
    m_showSizeHandle = s_defaultSizeHandleVisible;
    m_sequenceIndex = pf::kNotFound;
    m_priorSequenceIndex = pf::kNotFound;
    // Non-finite decoded values fall back to the origin, an angle of 0 and a scale of 1.
    m_location = coder.decodePoint(kLocationKey);
    if (!std::isfinite(m_location.x()) || !std::isfinite(m_location.y()))
        m_location = QPointF();
    const double angle = coder.decodeDouble(kAngleKey);
    m_angle = std::isfinite(angle) ? angle : 0.0;
    m_absoluteAngle = coder.decodeBool(kAbsoluteAngleKey);
    // The scale is decoded as a float, then clamped into range.
    const double scale = coder.decodeFloat(kScaleFactorKey);
    // Neither zero nor a value that is not finite can scale anything.
    m_scaleFactor = (std::isfinite(scale) && scale > 0.0) ? std::clamp(scale, kMinimumScale, kMaximumScale) : 1.0;
    m_useLocalStyle = coder.decodeBool(kUseLocalStyleKey);
    m_labelsHidden = coder.decodeBool(kLabelsHiddenKey);
    m_scaleVisually = readsScaleVisually();
    m_modernSequencing = coder.decodeBool(kModernSequenceKey);
    const QRectF cached = coder.decodeRect(kCachedMasterBoundsKey);
    const bool finiteRect = std::isfinite(cached.x()) && std::isfinite(cached.y()) && std::isfinite(cached.width())
        && std::isfinite(cached.height());
    m_masterBounds = finiteRect ? cached : QRectF();
    // A missing key means a damaged archive and gets the default master. A key that fails to
    // decode leaves the master null, and the object is then dropped on awaking.
    if (!coder.containsValueForKey(kMasterKey)) {
        RVLog(kFileEvent, QStringLiteral("substituting default master for corrupted symbol '%1'").arg(name()));
        m_master = PWXSymbolMaster::defaultSymbolMaster();
    } else {
        m_master = coder.decodeObjectOfClass<PWXSymbolMaster>(kMasterKey);
    }
    if (!m_modernSequencing)
        m_masterBounds = QRectF();
    clearBoundsCache();
}

pf::Ref<pf::Object> PWXSymbol::awakeAfterUsingCoder(pf::KeyedUnarchiver&)
{
    if (!m_master) {
        RVLog(kFileEvent, QStringLiteral("%1 failed to load symbol master (object skipped)").arg(description()));
        // Null drops the object from the decoded result.
        return nullptr;
    }
    // Attaching needs the instance held by a reference; the master's client list is the main
    // thread's (joinMaster hands the join over there).
    if (m_modernSequencing)
        joinMaster();
    else
        setMaster(std::exchange(m_master, nullptr), true);
    return ref<pf::Object>();
}
