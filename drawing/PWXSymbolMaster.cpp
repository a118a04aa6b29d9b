/*
 * Keeps one private copy of a drawable as a symbol master that any number of placed instances
 * draw, and tells those instances, plus observers of the notification centre, before and after
 * each change. installObject is the single path by which a drawable enters: it refuses locked
 * masters and drawables that would draw this master, copies the donor, moves the drawable to the
 * origin and moves its metadata into the attributes template. Clients sit in a slot list indexed
 * by the order they were added. Reading an archive goes through initWithCoder and then
 * awakeAfterUsingCoder, which swaps in the master already registered under the same unique key, or
 * registers this one on the main thread.
 */
#include "drawing/PWXSymbolMaster.h"

#include "drawing/PWDrawableObject+CartavelExtensions.h"
#include "drawing/PWXSymbol.h"
#include "drawing/PWXSymbolManager.h"
#include "drawing/PWXSymbolMasterClient.h"
#include "frameworks/penwork/drawables/PWDrawableObject.h"
#include "frameworks/penwork/drawables/PWDrawableShape.h"
#include "frameworks/penwork/drawables/PWImageDataManager.h"
#include "frameworks/penwork/drawables/PWRegularPolygonPath.h"
#include "frameworks/penwork/drawables/PWShapeGroup.h"
#include "frameworks/penwork/layers/PWObjectOwnerLayer.h"
#include "frameworks/penwork/renderers/PWTextAdornment.h"
#include "frameworks/penwork/styles/PWStyle.h"
#include "frameworks/penwork/support/PWUniqueID.h"
#include "platform/ui/Pasteboard.h"

#include "platform/foundation/Date.h"
#include "platform/foundation/Exception.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"
#include "platform/foundation/Markers.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/GraphicsContext.h"

#include <QCoreApplication>

#include <cmath>
#include <mutex>

namespace {

const QString kUniqueKeyKey = QStringLiteral("PWXSymbolMaster_uniqueKey");
const QString kGraphicKey = QStringLiteral("PWXSymbolMaster_graphic");
const QString kTemplateKey = QStringLiteral("PWXSymbolMaster_attributesTemplate");
const QString kNameKey = QStringLiteral("PWXSymbolMaster_name");
const QString kDescriptionKey = QStringLiteral("PWXSymbolMaster_userDescription");
const QString kAutoDetachKey = QStringLiteral("PWXSymbolMaster_autoDetach");
const QString kLockedKey = QStringLiteral("PWXSymbolMaster_locked");
const QString kDisableSequencingKey = QStringLiteral("PWXSymbolMaster_disableSequencing");
const QString kDefaultSeqKindKey = QStringLiteral("PWXSymbolMaster_defaultSeqKind");
const QString kNoDetachStyleKey = QStringLiteral("PWXSymbolMaster_noDetachStyle");
const QString kTimestampKey = QStringLiteral("PWXSymbolMaster_timestamp");
const QString kPrescaleKey = QStringLiteral("PWXSymbolMaster_prescale");
const QString kPDFSwatchKey = QStringLiteral("PDF");

// Translates in the "PWXSymbolMaster" context, so user-visible default descriptions follow the
// application's language.
QString tr(const char* text)
{
    return QCoreApplication::translate("PWXSymbolMaster", text);
}

// Current time in seconds since the platform reference date; stored as the modification timestamp.
double now()
{
    return pf::Date::timeIntervalSinceReferenceDateNow();
}

// Set while this thread asks the registry for a master it has just read, so that the registry's
// own lookups do not resolve again. Per thread: a document may be read on a worker thread.
thread_local bool t_resolving = false;

// Masters read on a worker thread wait here, by key, until the main thread registers them, so
// that one document read there still shares one master per key.
thread_local QHash<QString, pf::Weak<PWXSymbolMaster>> t_readOffMainThread;

// A generated default master, made with automatic naming off.
pf::Ref<PWXSymbolMaster> generatedMaster(const QString& name, const QString& description,
                                         const std::function<pf::Ref<PWDrawableObject>()>& makeObject)
{
    // A master already registered under this name wins, and makeObject is then never called.
    if (auto registered =
            std::dynamic_pointer_cast<PWXSymbolMaster>(PWXSymbolManager::sharedSymbolManager()->symbolWithName(name)))
        return registered;
    // Only reached when no registered master of that name exists; the new master is not registered
    // here.
    pf::Ref<PWDrawableObject> object = makeObject();
    auto master = PWXSymbolMaster::symbolMasterWithObject(object, name);
    master->setUserDescription(description);
    return master;
}

} // namespace

// Publishes the coding protocol, one by-name method, the observable properties and the
// observableKeyPaths class method to the reflective runtime; dataTransformers and uniqueKey get no
// setter, so they are read-only through it.
PF_DEFINE_CLASS(PWXSymbolMaster, pf::Object)
{
    b.protocol(pf::kCodingProtocol);
    // Asked by name by whatever drags a style or a symbol out of a swatch.
    b.method(QStringLiteral("copyToPasteboard:"),
             std::function<QVariant(PWXSymbolMaster&, const QVariantList&)>(
                 [](PWXSymbolMaster& self, const QVariantList& arguments) {
                     // An argument that is not a pasteboard is ignored and the call still answers
                     // an empty variant.
                     if (auto pasteboard = pf::objectCast<pf::Pasteboard>(arguments.value(0)))
                         self.copyToPasteboard(pasteboard.get());
                     return QVariant();
                 }));
    b.property("name", &PWXSymbolMaster::name, &PWXSymbolMaster::setName);
    b.property("userDescription", &PWXSymbolMaster::userDescription, &PWXSymbolMaster::setUserDescription);
    b.property("sequenceable", &PWXSymbolMaster::sequenceable, &PWXSymbolMaster::setSequenceable);
    b.property("defaultSequenceKind", &PWXSymbolMaster::defaultSequenceKind, &PWXSymbolMaster::setDefaultSequenceKind);
    b.property("locked", &PWXSymbolMaster::locked, &PWXSymbolMaster::setLocked);
    b.property("autoDetachesInstances", &PWXSymbolMaster::autoDetachesInstances,
               &PWXSymbolMaster::setAutoDetachesInstances);
    b.property("image", &PWXSymbolMaster::image, &PWXSymbolMaster::setImage);
    b.property("dataTransformers", &PWXSymbolMaster::dataTransformers);
    b.property("detachesStyle", &PWXSymbolMaster::detachesStyle, &PWXSymbolMaster::setDetachesStyle);
    b.property("prescale", &PWXSymbolMaster::prescale, &PWXSymbolMaster::setPrescale);
    b.property("uniqueKey", &PWXSymbolMaster::uniqueKey);
    b.classMethod("observableKeyPaths", [](const pf::Class&, const QVariantList&) {
        return QVariant(PWXSymbolMaster::observableKeyPaths());
    });
}

QString PWXSymbolMaster::keyPasteboardType()
{
    return QStringLiteral("org.quillory.pbtype.symbolmasterkey");
}
QString PWXSymbolMaster::dataPasteboardType()
{
    return QStringLiteral("org.quillory.pbtype.symbolmaster");
}

// Every new master, including each copy, starts with a fresh unique key and the current time as
// its modification time.
PWXSymbolMaster::PWXSymbolMaster() : m_uniqueKey(PWUniqueID::uniqueKey()), m_modTime(now())
{
}

PWXSymbolMaster::~PWXSymbolMaster()
{
    // Undoes the links installObject made: the master stops being a client of every style and
    // stops being the drawable's container.
    if (m_object) {
        for (const auto& style : m_object->allStyles())
            style->removeClient(this);
        m_object->setContainer(nullptr);
    }
}

// Class operations -------------------------------------------------------------------------------

pf::Ref<PWXSymbolMaster> PWXSymbolMaster::symbolMasterWithObject(const pf::Ref<PWDrawableObject>& object,
                                                                 const QString& name)
{
    // setObject stores a copy of `object`, not `object` itself; the caller's drawable stays
    // unchanged and unowned by the master.
    auto master = std::make_shared<PWXSymbolMaster>();
    master->setObject(object);
    master->setName(name);
    return master;
}

pf::Ref<PWXSymbolMaster> PWXSymbolMaster::symbolMasterWithPasteboard(const pf::Pasteboard* pasteboard)
{
    PF_ASSERT(pasteboard, "cannot create symbol master from nil pasteboard");
    if (!pasteboard)
        return nullptr;
    // When the key type is the one offered and the key is registered, the registered master is
    // answered as is; an unknown key falls through to the archived data.
    const QString type = pasteboard->availableTypeFromArray({keyPasteboardType(), dataPasteboardType()});
    if (type == keyPasteboardType())
        if (auto master = PWXSymbolManager::registeredSymbolForKey(pasteboard->stringForType(type)))
            return master;
    const QByteArray data = pasteboard->dataForType(dataPasteboardType());
    // Unarchiving may itself answer a registered master with the same key (see
    // awakeAfterUsingCoder).
    return data.isEmpty() ? nullptr : pf::KeyedUnarchiver::unarchiveObjectOfClass<PWXSymbolMaster>(data);
}

bool PWXSymbolMaster::canInitWithPasteboard(const pf::Pasteboard* pasteboard)
{
    return pasteboard && !pasteboard->availableTypeFromArray({keyPasteboardType(), dataPasteboardType()}).isEmpty();
}

pf::Ref<PWXSymbolMaster> PWXSymbolMaster::defaultSymbolMaster()
{
    static pf::Ref<PWXSymbolMaster> master;
    static std::once_flag once;
    // call_once builds the master a single time even with concurrent callers; later calls answer
    // that same object whatever the registry holds then.
    std::call_once(once, [] {
        master = generatedMaster(QStringLiteral("Default Symbol"), tr("Automatically generated default symbol"), [] {
            // Automatic naming is switched off only while the star is built and back on before it
            // is answered.
            PWDrawableObject::disableNameProvider();
            auto star = PWRegularPolygonPath::polygonWithCentre({}, 16.0, 5);
            star->setStar(true);
            star->setInnerRadius(0.38);
            star->setPathCreationMode(0);
            star->setAngle(4.71238898038469);
            PWDrawableObject::enableNameProvider();
            return pf::Ref<PWDrawableObject>(star);
        });
    });
    return master;
}

pf::Ref<PWXSymbolMaster> PWXSymbolMaster::defaultSymbolMasterForPointObjectImport()
{
    static pf::Ref<PWXSymbolMaster> master;
    static std::once_flag once;
    std::call_once(once, [] {
        master = generatedMaster(
            QStringLiteral("Imported Point Symbol"),
            tr("Automatically generated symbol used when importing point objects from shapefiles"), [] {
                return pf::Ref<PWDrawableObject>(PWDrawableShape::drawableShapeWithOvalInRect(QRectF(-2, -2, 4, 4)));
            });
        // Set once, after creation, so a registered master of that name also has sequencing turned
        // off.
        master->setSequenceable(false);
    });
    return master;
}

pf::Ref<PWDrawableObject> PWXSymbolMaster::invalidSymbolObject()
{
    // A fresh shape on each call, not shared between callers.
    return PWDrawableShape::drawableShapeWithOvalInRect(
        QRectF(-2, -2, 4, 4), PWStyle::styleWithFillColour(pf::Color(QColor(Qt::red)), pf::Color(QColor(Qt::gray))));
}

QList<pf::Ref<pf::Object>> PWXSymbolMaster::validSymbolDonorObjectsFromArray(const QList<pf::Ref<pf::Object>>& objects)
{
    QList<pf::Ref<pf::Object>> out;
    for (const auto& object : objects) {
        // A drawable answers for itself: a group only when every member may become a symbol.
        const auto* drawable = dynamic_cast<const PWDrawableObject*>(object.get());
        // Non-drawables are asked through their class; a null object, or a class without
        // "canBeConvertedToSymbol", is left out. The input order is kept.
        const bool may = drawable ? PWDrawableObjectCartavelExtensions::canBeConvertedToSymbol(*drawable)
                                  : object && object->objClass().respondsToClassMethod("canBeConvertedToSymbol")
                && pf::variantToBool(object->objClass().performClassMethod("canBeConvertedToSymbol"));
        if (may)
            out.append(object);
    }
    return out;
}

// Instances --------------------------------------------------------------------------------------

pf::Ref<PWXSymbol> PWXSymbolMaster::symbolWithLocation(const QPointF& location)
{
    return symbolWithLocation(location, 1.0);
}

pf::Ref<PWXSymbol> PWXSymbolMaster::symbolWithLocation(const QPointF& location, double documentPrescale)
{
    // The instance holds a strong reference to its master, so a master stays alive while any
    // instance made here does.
    auto master = ref<PWXSymbolMaster>();
    auto symbol = std::make_shared<PWXSymbol>(master);
    symbol->setMaster(master);
    symbol->setLocation(location);
    // The document prescale multiplies whatever scale the new instance starts with, e.g. 1.0 with
    // documentPrescale 2.5 gives 2.5.
    symbol->setScaleFactor(symbol->scaleFactor() * documentPrescale);
    return symbol;
}

void PWXSymbolMaster::addSymbolMasterClient(PWXSymbolMasterClient* client)
{
    if (!client)
        return;
    auto* reflective = dynamic_cast<pf::Reflective*>(client);
    // The index is the slot count before the push: three clients get 0, 1 and 2; after removing
    // the second, a fourth client gets 3.
    client->setSymbolMasterClientIndex(unsigned(m_symbols.size()));
    // A client that is not Reflective gets an empty token, which counts as expired, so symbols()
    // leaves it out.
    m_symbols.push_back({client, reflective ? reflective->livenessToken() : std::weak_ptr<void>()});
}

void PWXSymbolMaster::removeSymbolMasterClient(PWXSymbolMasterClient* client)
{
    if (!client)
        return;
    const unsigned index = client->symbolMasterClientIndex();
    // The index is checked against both the range and the stored pointer, so a client not held
    // here, or already removed, changes nothing.
    if (index < m_symbols.size() && m_symbols[index].client == client)
        m_symbols[index] = {};
}

QList<PWXSymbolMasterClient*> PWXSymbolMaster::symbols() const
{
    QList<PWXSymbolMasterClient*> out;
    // Emptied slots and clients whose liveness token has expired are skipped; the list is built
    // fresh on each call, so notifying clients while they add or remove themselves does not
    // disturb the walk.
    for (const ClientSlot& slot : m_symbols)
        if (slot.client && !slot.liveness.expired())
            out.append(slot.client);
    return out;
}

void PWXSymbolMaster::drawSymbolInstance(PWXSymbol* instance)
{
    PF_ASSERT(instance, "nil symbol when drawing");
    if (!instance || !m_object)
        return;
    pf::GraphicsContext* context = pf::GraphicsContext::current();
    if (!context)
        return;
    pf::GraphicsStateSaver saver(context);
    // A group draws with its own members' styles; only a non-group drawable takes the instance's
    // local style.
    pf::Ref<PWStyle> localStyle = (!isGroupObject() && instance->usesLocalStyle()) ? instance->style() : nullptr;
    // The drawable renders through the instance's transform while the instance holds it.
    m_object->setContainer(instance);
    try {
        if (localStyle)
            m_object->drawContentWithStyle(localStyle.get());
        else
            m_object->drawContent();
    } catch (...) {
        // The container goes back to the master on every path out, even when drawing throws, so
        // the drawable is never left pointing at an instance.
        m_object->setContainer(this);
        throw;
    }
    m_object->setContainer(this);
}

void PWXSymbolMaster::selectAllSymbols()
{
    QList<pf::Ref<PWDrawableObject>> instances;
    PWObjectOwnerLayer* layer = nullptr;
    for (PWXSymbolMasterClient* client : symbols()) {
        auto* symbol = dynamic_cast<PWXSymbol*>(client);
        if (!symbol)
            continue;
        // The layer is taken from the first instance whose layer is an object owner layer;
        // instances on any other layer are skipped.
        if (!layer)
            layer = dynamic_cast<PWObjectOwnerLayer*>(symbol->layer());
        if (layer && symbol->layer() == layer)
            instances.append(symbol->ref<PWDrawableObject>());
    }
    // With no such instance the current selection is left unchanged.
    if (layer)
        layer->exchangeSelectionWithObjectsFromArray(instances);
}

// The drawable -----------------------------------------------------------------------------------

bool PWXSymbolMaster::setObject(const pf::Ref<PWDrawableObject>& object)
{
    return installObject(object, true);
}

pf::Ref<PWDrawableObject> PWXSymbolMaster::donorCopy(const PWDrawableObject& object)
{
    // An instance gives a copy of its master's drawable with the instance's scale and rotation
    // applied, e.g. scale 2 and angle 0.5 on a drawable at angle 0.25 gives a copy twice the size
    // at angle 0.75.
    if (auto* instance = dynamic_cast<const PWXSymbol*>(&object)) {
        pf::Ref<PWDrawableObject> drawable = instance->masterObject();
        // An instance whose master has no drawable yields null, and installObject then empties the
        // master.
        if (!drawable)
            return nullptr;
        auto copy = std::dynamic_pointer_cast<PWDrawableObject>(drawable->copy());
        copy->resizeWidthBy(instance->scaleFactor(), instance->scaleFactor());
        copy->setAngle(copy->angle() + instance->angle());
        return copy;
    }
    return std::dynamic_pointer_cast<PWDrawableObject>(object.copy());
}

bool PWXSymbolMaster::reaches(const PWDrawableObject& object, const PWXSymbolMaster* target,
                              QSet<const PWXSymbolMaster*>& visited)
{
    if (auto* instance = dynamic_cast<const PWXSymbol*>(&object)) {
        const PWXSymbolMaster* master = instance->master().get();
        if (!master)
            return false;
        if (master == target)
            return true;
        // Each master is followed at most once, so an existing loop among other masters ends: from
        // an instance of M1 whose drawable is an instance of M2, whose drawable is an instance of
        // M1, the walk visits M1 and M2 and then answers false.
        if (visited.contains(master))
            return false;
        visited.insert(master);
        return master->m_object && reaches(*master->m_object, target, visited);
    }
    // Groups are searched member by member; any other drawable cannot reach a master.
    if (auto* group = dynamic_cast<const PWShapeGroup*>(&object))
        for (const auto& member : group->members())
            if (member && reaches(*member, target, visited))
                return true;
    return false;
}

bool PWXSymbolMaster::isReachedFrom(const PWDrawableObject& object) const
{
    QSet<const PWXSymbolMaster*> visited;
    return reaches(object, this, visited);
}

bool PWXSymbolMaster::installObject(const pf::Ref<PWDrawableObject>& object, bool notify)
{
    // Setting the drawable already held, or any drawable while locked, answers false and changes
    // nothing.
    if (object == m_object || m_locked)
        return false;
    // A drawable that draws this master would draw itself without end.
    if (object && isReachedFrom(*object))
        return false;
    // Copy first: the donor may be held only through the drawable about to be let go.
    pf::Ref<PWDrawableObject> copy = object ? donorCopy(*object) : nullptr;
    // With detachesStyle on, the copy's style is detached before the master subscribes to the
    // copy's styles.
    if (copy && m_detachesStyle)
        copy->detachStyle();
    // Cached images belong to the old drawable and are dropped before clients hear of the change.
    m_swatchCache.clear();
    m_icon = QImage();
    if (notify)
        notifyMasterWillChange();
    // Clients hear will-change while the old drawable is still installed.
    releaseObject();
    m_object = copy;
    if (m_object) {
        m_object->setContainer(this);
        const QRectF oldBounds = m_object->bounds();
        // The drawable is moved to the origin, so its location is the instance's anchor point; the
        // geometry notice carries the bounds from before the move.
        m_object->setLocation(QPointF());
        m_object->notifyGeometryChange(oldBounds);
        // The drawable's metadata becomes the master's attributes template and is emptied on the
        // drawable itself.
        m_attributesTemplate = m_object->metadata();
        m_object->setMetadata({});
        for (const auto& style : m_object->allStyles())
            style->addClient(this);
    }
    // Installing a drawable always recomputes the sequenceable flag, overwriting any value set
    // earlier.
    m_sequencable = styleSuggestsSequenceable();
    if (notify)
        notifyMasterDidChange();
    return true;
}

void PWXSymbolMaster::releaseObject()
{
    if (!m_object)
        return;
    // Must run before m_object is reset, while the styles can still be reached.
    for (const auto& style : m_object->allStyles())
        style->removeClient(this);
    m_object->setContainer(nullptr);
    m_object.reset();
}

QSizeF PWXSymbolMaster::objectSize() const
{
    return m_object ? m_object->size() : QSizeF();
}

pf::Ref<PWStyle> PWXSymbolMaster::style() const
{
    return m_object ? m_object->style() : nullptr;
}

bool PWXSymbolMaster::isGroupObject() const
{
    // Used by drawSymbolInstance to decide whether an instance's local style applies.
    return bool(std::dynamic_pointer_cast<PWShapeGroup>(m_object));
}

QRectF PWXSymbolMaster::objectBoundsIgnoringLabels() const
{
    if (!m_object)
        return {};
    // Drawables that do not respond to boundsIgnoringLabels give their full bounds.
    return m_object->respondsTo(QStringLiteral("boundsIgnoringLabels")) ? m_object->boundsIgnoringLabels()
                                                                        : m_object->bounds();
}

bool PWXSymbolMaster::styleSuggestsSequenceable() const
{
    if (!m_object)
        return false;
    for (const auto& style : m_object->allStyles()) {
        // Only styles with a text adornment can hold the placeholder; null styles are skipped.
        if (!style || !style->hasTextAdornment())
            continue;
        for (const auto& adornment : style->renderersOfClass<PWTextAdornment>())
            if (adornment->string().contains(kSequencePlaceholder, Qt::CaseInsensitive))
                return true;
    }
    return false;
}

// Properties -------------------------------------------------------------------------------------

void PWXSymbolMaster::setName(const QString& name)
{
    // Unchanged names and locked masters are ignored, so no notifications go out.
    if (m_locked || name == m_symbolName)
        return;
    notifyMasterWillChange();
    willChangeValueForKey("name");
    m_symbolName = name;
    didChangeValueForKey("name");
    // The name notification is posted after observers see the new value and before clients hear
    // did-change.
    pf::NotificationCenter::defaultCenter().post(kPWXSymbolMasterNameDidChange, this);
    notifyMasterDidChange();
}

// Each generated setter refuses while locked or when the value is unchanged; otherwise it wraps
// the assignment in client notifications outside and key-value notices inside.
#define PWX_GUARDED_SETTER(Setter, Type, Field, Key)                                                                   \
    void PWXSymbolMaster::Setter(Type value)                                                                           \
    {                                                                                                                  \
        if (m_locked || value == Field)                                                                                \
            return;                                                                                                    \
        notifyMasterWillChange();                                                                                      \
        willChangeValueForKey(QStringLiteral(Key));                                                                    \
        Field = value;                                                                                                 \
        didChangeValueForKey(QStringLiteral(Key));                                                                     \
        notifyMasterDidChange();                                                                                       \
    }

PWX_GUARDED_SETTER(setUserDescription, const QString&, m_userDescription, "userDescription")
PWX_GUARDED_SETTER(setSequenceable, bool, m_sequencable, "sequenceable")
PWX_GUARDED_SETTER(setDefaultSequenceKind, int, m_defaultSeqKind, "defaultSequenceKind")
PWX_GUARDED_SETTER(setAutoDetachesInstances, bool, m_autoDetach, "autoDetachesInstances")
PWX_GUARDED_SETTER(setPrescale, double, m_prescale, "prescale")

#undef PWX_GUARDED_SETTER

void PWXSymbolMaster::setLocked(bool locked)
{
    // Not guarded by the lock itself, so a locked master can always be unlocked.
    if (locked == m_locked)
        return;
    notifyMasterWillChange();
    willChangeValueForKey("locked");
    m_locked = locked;
    didChangeValueForKey("locked");
    // The lock notification goes out after the value is stored, so its receivers read the new
    // state.
    pf::NotificationCenter::defaultCenter().post(kPWXSymbolMasterLockStateDidChange, this);
    notifyMasterDidChange();
}

bool PWXSymbolMaster::isEqualToSymbolMaster(const PWXSymbolMaster* other) const
{
    // Equality is by unique key only; a copy gets a fresh key and is never equal to its source.
    return other && other->m_uniqueKey == m_uniqueKey;
}

void PWXSymbolMaster::setStylesUndoManager(pf::UndoManager* manager)
{
    if (m_object)
        for (const auto& style : m_object->allStyles())
            style->setUndoManager(manager);
}

QImage PWXSymbolMaster::image() const
{
    // Built lazily and kept until installObject or a style change clears it; setImage replaces it
    // until then.
    if (m_icon.isNull())
        m_icon = imageToFitSize(QSizeF(36, 24));
    return m_icon;
}

QImage PWXSymbolMaster::imageToFitSize(const QSizeF& size) const
{
    return imageToFitSize(size, false);
}

QImage PWXSymbolMaster::imageToFitSize(const QSizeF&, bool) const
{
    // One natural-size swatch serves every size until the drawable or its style changes.
    auto found = m_swatchCache.constFind(kPDFSwatchKey);
    // Every size answers the one cached swatch; the size and scale-up flag are not used.
    if (found != m_swatchCache.constEnd())
        return *found;
    // Without a drawable an empty image is cached and answered.
    QImage swatch = m_object ? m_object->swatchImageWithSize(QSizeF()) : QImage();
    m_swatchCache.insert(kPDFSwatchKey, swatch);
    return swatch;
}

// Library item -----------------------------------------------------------------------------------

QByteArray PWXSymbolMaster::fileData() const
{
    // Archives the master with its drawable through encodeWithCoder.
    return pf::KeyedArchiver::archivedData(std::const_pointer_cast<PWXSymbolMaster>(ref<PWXSymbolMaster>()));
}

pf::Ref<PWXSymbolMaster> PWXSymbolMaster::libraryObjectWithFileData(const QByteArray& data)
{
    // Reading back may answer the registered master with the same key instead of a new object.
    return pf::KeyedUnarchiver::unarchiveObjectOfClass<PWXSymbolMaster>(data);
}

pf::Ref<PWXSymbolMaster> PWXSymbolMaster::clone() const
{
    // A new master with its own key and a copy of the drawable; see copy().
    return std::static_pointer_cast<PWXSymbolMaster>(copy());
}

void PWXSymbolMaster::copyToPasteboard(pf::Pasteboard* pasteboard) const
{
    PF_ASSERT(pasteboard, "cannot write symbol to nil pasteboard");
    if (!pasteboard)
        return;
    // Both types are written: the key lets the running application find the registered master, the
    // archive serves anywhere the key is not registered.
    pasteboard->addTypes({keyPasteboardType(), dataPasteboardType()}, const_cast<PWXSymbolMaster*>(this));
    pasteboard->setString(m_uniqueKey, keyPasteboardType());
    pasteboard->setData(fileData(), dataPasteboardType());
}

QStringList PWXSymbolMaster::writableTypesForPasteboard(const pf::Pasteboard&) const
{
    return {keyPasteboardType(), dataPasteboardType()};
}

QVariant PWXSymbolMaster::pasteboardPropertyListForType(const QString& type) const
{
    // Lets the pasteboard fetch each type on demand; other types give an invalid variant.
    if (type == keyPasteboardType())
        return m_uniqueKey;
    if (type == dataPasteboardType())
        return fileData();
    return {};
}

QStringList PWXSymbolMaster::observableKeyPaths()
{
    return {"name",          "userDescription",
            "sequenceable",  "defaultSequenceKind",
            "locked",        "autoDetachesInstances",
            "image",         "dataTransformers",
            "detachesStyle", "prescale"};
}

void PWXSymbolMaster::sendInitialValuesForAllPropertiesToObserver(pf::Reflective* observer, void* context)
{
    if (!observer)
        return;
    for (const QString& keyPath : observableKeyPaths()) {
        QVariant value = valueForKey(keyPath);
        // Invalid values are replaced by the null marker, so the observer gets a new-value entry
        // for every key path.
        if (!value.isValid())
            value = pf::null();
        observer->observeValueForKeyPath(keyPath, this, {{pf::NSKeyValueChangeNewKey, value}}, context);
    }
}

QString PWXSymbolMaster::description() const
{
    // For example "Symbol Master 0x1234 'Star'; [key]" with the object address, name and unique
    // key.
    return QStringLiteral("Symbol Master %1 '%2'; [%3]")
        .arg(QString::asprintf("%p", static_cast<const void*>(this)), m_symbolName, m_uniqueKey);
}

pf::Ref<pf::Object> PWXSymbolMaster::copy() const
{
    auto master = std::make_shared<PWXSymbolMaster>();
    master->m_symbolName = m_symbolName;
    master->m_userDescription = m_userDescription;
    master->m_autoDetach = m_autoDetach;
    master->m_detachesStyle = m_detachesStyle;
    master->m_defaultSeqKind = m_defaultSeqKind;
    // setObject stores a copy of the drawable, so the two masters never share one; it runs while
    // the new master is still unlocked, since setObject refuses locked masters.
    master->setObject(m_object);
    // After the drawable, which would otherwise replace them with its own (emptied) metadata
    // and a recomputed sequenceable flag.
    master->m_attributesTemplate = m_attributesTemplate;
    master->m_sequencable = m_sequencable;
    // Copied last, after the drawable, so the lock cannot make setObject refuse it.
    master->m_locked = m_locked;
    return master;
}

PWImageDataManager* PWXSymbolMaster::imageManager() const
{
    pf::Ref<PWStyleRegistry> registry = PWXSymbolManager::sharedSymbolManager();
    // The symbol manager's own image store is preferred; any other registry gives its general
    // image manager, and no registry gives null.
    if (auto manager = std::dynamic_pointer_cast<PWXSymbolManager>(registry))
        return manager->symbolImagesManager().get();
    return registry ? registry->imageManager().get() : nullptr;
}

// Style client -----------------------------------------------------------------------------------

void PWXSymbolMaster::styleWillChange(PWStyle&, const QString&)
{
    notifyMasterWillChange();
}

void PWXSymbolMaster::styleDidChange(PWStyle&, const QString&)
{
    // Cached images show the old style and are dropped before clients redraw.
    m_swatchCache.clear();
    m_icon = QImage();
    notifyMasterDidChange();
}

void PWXSymbolMaster::notifyMasterWillChange()
{
    for (PWXSymbolMasterClient* client : symbols())
        client->symbolMasterWillChange(*this);
    pf::NotificationCenter::defaultCenter().post(kPWXSymbolMasterWillChange, this);
}

void PWXSymbolMaster::notifyMasterDidChange()
{
    // The timestamp is updated before clients hear the change, so they read the new one.
    m_modTime = now();
    for (PWXSymbolMasterClient* client : symbols())
        client->symbolMasterDidChange(*this);
    pf::NotificationCenter::defaultCenter().post(kPWXSymbolMasterDidChange, this);
}

// Coding -----------------------------------------------------------------------------------------

void PWXSymbolMaster::encodeWithCoder(pf::KeyedArchiver& coder) const
{
    coder.encodeString(m_uniqueKey, kUniqueKeyKey);
    // The drawable is given this master as its container again before it is encoded.
    if (m_object)
        m_object->setContainer(const_cast<PWXSymbolMaster*>(this));
    coder.encodeObject(m_object, kGraphicKey);
    coder.encodePropertyListValue(m_attributesTemplate, kTemplateKey);
    coder.encodeString(m_symbolName, kNameKey);
    coder.encodeString(m_userDescription, kDescriptionKey);
    coder.encodeBool(m_autoDetach, kAutoDetachKey);
    coder.encodeBool(m_locked, kLockedKey);
    // Sequencing and style detaching are stored negated, under the disable and no-detach keys.
    coder.encodeBool(!m_sequencable, kDisableSequencingKey);
    coder.encodeInt32(m_defaultSeqKind, kDefaultSeqKindKey);
    coder.encodeBool(!m_detachesStyle, kNoDetachStyleKey);
    coder.encodeDouble(m_modTime, kTimestampKey);
    // The prescale is stored as a float, so it loses precision beyond float range.
    coder.encodeFloat(float(m_prescale), kPrescaleKey);
}

void PWXSymbolMaster::initWithCoder(pf::KeyedUnarchiver& coder)
{
    m_uniqueKey = coder.decodeString(kUniqueKeyKey);
    // An archive with no key gets a fresh one, so it can never match a registered master.
    if (m_uniqueKey.isEmpty())
        m_uniqueKey = PWUniqueID::uniqueKey();
    m_swatchCache.clear();
    m_detachesStyle = !coder.decodeBool(kNoDetachStyleKey);
    const double prescale = coder.decodeFloat(kPrescaleKey);
    // Non-finite, zero or negative values fall back to 1.0: NaN and -2 give 1.0, 0.5 is kept.
    m_prescale = (std::isfinite(prescale) && prescale > 0.0) ? prescale : 1.0;
    // No notifications while reading: the reader may be a worker thread.
    installObject(coder.decodeObjectOfClass<PWDrawableObject>(kGraphicKey), false);
    const QVariant attributes = coder.decodePropertyListValue(kTemplateKey);
    // An archived template, when present, replaces the one installObject took from the drawable.
    if (attributes.isValid())
        m_attributesTemplate = attributes.toMap();
    m_symbolName = coder.decodeString(kNameKey);
    m_userDescription = coder.decodeString(kDescriptionKey);
    m_autoDetach = true;
    m_sequencable = false;
    m_defaultSeqKind = coder.decodeInt32(kDefaultSeqKindKey);
    m_modTime = coder.decodeDouble(kTimestampKey);
    m_locked = coder.decodeBool(kLockedKey);
    // A freshly read master starts with no clients; instances add themselves.
    m_symbols.clear();
}

pf::Ref<pf::Object> PWXSymbolMaster::awakeAfterUsingCoder(pf::KeyedUnarchiver&)
{
    // A master read while this thread is inside the registry lookup answers itself and is not
    // resolved again.
    if (t_resolving)
        return ref<pf::Object>();
    pf::Ref<PWXSymbolMaster> registered;
    {
        t_resolving = true;
        try {
            registered = PWXSymbolManager::registeredSymbolForKey(m_uniqueKey);
        } catch (...) {
            // The flag is cleared on every path out of the lookup, including a throw, so later
            // reads on this thread still resolve.
            t_resolving = false;
            throw;
        }
        t_resolving = false;
    }
    if (registered)
        return registered;
    if (!m_object)
        return ref<pf::Object>();
    auto self = ref<PWXSymbolMaster>();
    if (pf::RunLoop::isMainThread()) {
        PWXSymbolManager::registerSymbol(self);
        return self;
    }
    // Off the main thread the registry is only read; the main thread registers the master.
    if (auto earlier = t_readOffMainThread.value(m_uniqueKey).lock())
        return earlier;
    t_readOffMainThread.insert(m_uniqueKey, self);
    pf::performOnMainThread(
        [self] {
            if (!PWXSymbolManager::registeredSymbolForKey(self->uniqueKey()))
                PWXSymbolManager::registerSymbol(self);
        },
        false);
    return self;
}
