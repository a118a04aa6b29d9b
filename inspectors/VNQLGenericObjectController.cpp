/*
 * Shows the values that a data source's selected objects have in common and writes the pane's
 * edits back to all of them. Attaching a data source schedules a reload on the main run loop. When
 * it runs, loadContent keeps only the objects of the managed classes, and startObservingContent
 * observes the key paths of interest, records the base values for percentages and pushes each
 * common value into the pane through its setters. Change notices then reload key paths, either at
 * once or batched for large content. setCommonValue writes one value to every object as a single
 * undo step and remembers that step so the caller can name it.
 */
#include "inspectors/VNQLGenericObjectController.h"

#include "frameworks/penwork/support/RVLog.h"
#include "frameworks/penwork/support/RVObservableObject.h"
#include "platform/foundation/Exception.h"
#include "platform/foundation/Markers.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UndoManager.h"
#include "platform/foundation/ValueTransformer.h"
#include "platform/foundation/Variant.h"
#include "platform/graphics/Color.h"
#include "platform/ui/Bundle.h"
#include "platform/ui/ColorWell.h"
#include "platform/ui/Control.h"
#include "platform/ui/Menu.h"
#include "platform/ui/MenuItem.h"
#include "widgets/Color+VNQLApplicationColors.h"
#include "widgets/String+CamelCase.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <algorithm>
#include <cmath>
#include <utility>

PF_DEFINE_CLASS(VNQLGenericObjectController, pf::ViewController)
{
}

namespace {

// The context of this class's observations.
char observationContext;

// Incremented once per key path pushed into a pane by reloadDataForKeyPaths, summed over every
// controller, and read by totalReloadCount.
quint64 reloadsOfAllPanes = 0;

// Numbers and other boxed values (points, sizes, rectangles) go through a transformer.
bool isBoxedValue(const QVariant& value)
{
    // Invalid values and the multiple and not-applicable markers are never transformed, so the
    // markers reach setValueForKeyPathInPane unchanged.
    if (!value.isValid() || pf::isMarker(value))
        return false;
    if (pf::isNumber(value))
        return true;
    // Both the integer and the floating geometry types count as boxed.
    switch (value.metaType().id()) {
    case QMetaType::QPointF:
    case QMetaType::QSizeF:
    case QMetaType::QRectF:
    case QMetaType::QPoint:
    case QMetaType::QSize:
    case QMetaType::QRect: return true;
    default: return false;
    }
}

// Reads one key path of many objects. A plain key's getter is found once for each class of
// them, not by name for every object (as valueForKey would find it).
class KeyPathReader {
public:
    // A key path without a dot is a single key and can use the per-class getter cache; a dotted
    // path goes through valueForKeyPath on every call.
    explicit KeyPathReader(const QString& keyPath)
        : m_keyPath(keyPath), m_plain(!keyPath.contains(QLatin1Char('.'))) { }
    QVariant operator()(const pf::Reflective& object)
    {
        if (!m_plain)
            return object.valueForKeyPath(m_keyPath);
        // The cache is keyed by class pointer, so subclasses get entries of their own.
        const pf::Class* cls = &object.objClass();
        // The content mixes a few classes: a short list is searched faster than a table.
        auto known =
            std::find_if(m_getters.begin(), m_getters.end(), [cls](const auto& entry) { return entry.first == cls; });
        if (known == m_getters.end()) {
            std::shared_ptr<const pf::Class::Property> property = cls->property(m_keyPath);
            // A property without a getter is cached as null, so that class falls back to
            // valueForKey without the property being looked up again.
            if (property && !property->get)
                property.reset();
            m_getters.emplace_back(cls, std::move(property));
            known = m_getters.end() - 1;
        }
        return known->second ? known->second->get(object) : object.valueForKey(m_keyPath);
    }

private:
    // A reference: a reader must not outlive the string it was built from, which holds for the key
    // path lists of startObservingContent and commonValuesForKeyPaths.
    const QString& m_keyPath;
    const bool m_plain;
    std::vector<std::pair<const pf::Class*, std::shared_ptr<const pf::Class::Property>>> m_getters;
};

QString multipleValuesString()
{
    // The same text is the lookup key and the fallback, so the untranslated text appears when no
    // localisation is found.
    return pf::Bundle::main().localizedString(QStringLiteral("<multiple values>"), QStringLiteral("<multiple values>"));
}

} // namespace

VNQLGenericObjectController::VNQLGenericObjectController(const QString& nibName) : pf::ViewController(nibName)
{
    RVLogObjCMethod("initialising generic object controller '%s'", qPrintable(nibName));
}

// The notification observer, content observations and both kinds of scheduled run-loop work are
// removed here; the scheduled blocks also check the liveness token as a second guard.
VNQLGenericObjectController::~VNQLGenericObjectController()
{
    pf::NotificationCenter::defaultCenter().removeObserver(this);
    if (m_content) {
        stopObservingContent(*m_content);
        m_content.reset();
    }
    cancelPendingAssignments();
    cancelPendingReload();
}

const pf::Class& VNQLGenericObjectController::managedObjectClass() const
{
    // A subclass that does not override this gets pf::Object's class, and keyPathsOfInterest then
    // works from that class.
    RVLogObjCMethod("+managedObjectClass must be overridden for all concrete subclasses (%s)", qPrintable(className()));
    return pf::Object::staticClass();
}

bool VNQLGenericObjectController::isKindOfManagedObjectClasses(const pf::Reflective& object) const
{
    // True when the object is a kind of any non-null entry of managedObjectClasses(); null entries
    // are skipped.
    for (const pf::Class* cls : managedObjectClasses())
        if (cls && object.isKindOf(*cls))
            return true;
    return false;
}

QStringList VNQLGenericObjectController::keyPathsOfInterest() const
{
    const pf::Class& cls = managedObjectClass();
    // Only observable classes yield key paths; for any other class the list is empty, and nothing
    // is then observed or pushed into the pane.
    if (cls.isSubclassOf(RVObservableObject::staticClass()))
        return RVObservableObject::observableKeyPaths(cls);
    return {};
}

quint64 VNQLGenericObjectController::totalReloadCount()
{
    return reloadsOfAllPanes;
}

// Data source

VNQLObjectControllerDataSource* VNQLGenericObjectController::dataSource() const
{
    // A data source attached with an object is checked through that object's liveness token, and
    // null is returned once the object has gone. One attached without an object (setDataSource
    // with a non-reflective source) is returned without that check.
    if (m_dataSourceObject && m_dataSourceToken.expired())
        return nullptr;
    return m_dataSource;
}

void VNQLGenericObjectController::setDataSource(VNQLObjectControllerDataSource* dataSource)
{
    // The same pointer cast to a reflective object, or null, in which case there is no liveness
    // check and no formatter notification.
    attach(dataSource, dynamic_cast<pf::Reflective*>(dataSource));
}

void VNQLGenericObjectController::setDataSourceObject(pf::Reflective* object)
{
    auto* dataSource = dynamic_cast<VNQLObjectControllerDataSource*>(object);
    // A null object detaches the data source; a non-null object that is not a data source throws
    // before anything changes.
    if (object && !dataSource)
        throw pf::InternalInconsistencyException(
            QStringLiteral("the data source %1 does not conform the the VNQLObjectControllerDataSource protocol")
                .arg(object->description()));
    attach(dataSource, object);
}

void VNQLGenericObjectController::attach(VNQLObjectControllerDataSource* dataSource, pf::Reflective* object)
{
    pf::NotificationCenter& center = pf::NotificationCenter::defaultCenter();
    // The old subscription is removed only while its object is still alive; the token tells
    // whether the stored pointer can still be used.
    if (m_dataSourceObject && !m_dataSourceToken.expired())
        center.removeObserver(this, kVNQLGeometryControllerFormatterDidChange, m_dataSourceObject);
    m_dataSource = dataSource;
    m_dataSourceObject = object;
    m_dataSourceToken = object ? object->livenessToken() : std::weak_ptr<void>();
    // Detaching clears the content at once, while attaching schedules a fresh load through
    // reloadContent before subscribing to the new object's formatter changes.
    if (!dataSource) {
        unloadContent();
        return;
    }
    reloadContent();
    if (object)
        center.addObserver(
            this, [this](const pf::Notification& notification) { formatterChanged(notification); },
            kVNQLGeometryControllerFormatterDidChange, object);
}

pf::NumberFormatter* VNQLGenericObjectController::dataSourceNumberFormatter() const
{
    VNQLObjectControllerDataSource* source = dataSource();
    // Both data source accessors go through dataSource(), so they return null once the source's
    // object has gone.
    return source ? source->numberFormatterForCurrentDisplayUnits() : nullptr;
}

pf::UndoManager* VNQLGenericObjectController::dataSourceUndoManager() const
{
    VNQLObjectControllerDataSource* source = dataSource();
    return source ? source->undoManager() : nullptr;
}

// Content

void VNQLGenericObjectController::reloadContent()
{
    // The view is loaded first so the pane's controls exist when values arrive; a failure is only
    // logged, and the reload goes on without a view.
    if (!isViewLoaded()) {
        try {
            QWidget* loaded = view();
            RVLogObjCMethod("Loading view for '%s', view = %p", qPrintable(className()), static_cast<void*>(loaded));
        } catch (const pf::Exception& e) {
            RVLogObjCMethod("no view for '%s': %s", qPrintable(className()), qPrintable(e.reason()));
        }
    }
    // The old content is dropped now, and the new content is loaded on the next turn of the main
    // run loop (delay 0). The token stops the block if this controller is destroyed first, and the
    // handle lets cancelPendingAssignments cancel it.
    unloadContent();
    std::weak_ptr<void> token = livenessToken();
    const quint64 handle = pf::RunLoop::main().perform(
        [this, token] {
            if (token.expired())
                return;
            newObjectWasAssigned();
        },
        0);
    // Several reloads before the run loop turns queue several handles, and each run of
    // newObjectWasAssigned consumes the oldest one.
    m_pendingAssignments.append(handle);
}

void VNQLGenericObjectController::cancelPendingAssignments()
{
    for (quint64 handle : std::as_const(m_pendingAssignments))
        pf::RunLoop::main().cancel(handle);
    m_pendingAssignments.clear();
}

void VNQLGenericObjectController::newObjectWasAssigned()
{
    // The oldest handle is removed, which matches the block now running only if the blocks run in
    // the order they were scheduled.
    if (!m_pendingAssignments.isEmpty())
        m_pendingAssignments.removeFirst();
    for (const QString& property : propertiesExpressibleAsPercentage())
        changeUIStateForPercentageProperty(propertyIsExpressedAsPercentage(property), property);
    // Loads and observes the content if reloadContent left it unloaded; a later queued assignment
    // finds it already loaded and loads nothing again.
    content();
}

void VNQLGenericObjectController::unloadContent()
{
    cancelPendingReload();
    // The list is copied so its objects stay referenced while their observers are removed.
    // m_content is reset before that so observeValueForKeyPath, which returns when there is no
    // content, ignores any notice sent during the removal.
    if (m_content) {
        // Kept alive until this event has been handled, as a released array would be.
        const QList<pf::Ref<pf::Object>> old = *m_content;
        m_content.reset();
        m_contentIndexes.clear();
        stopObservingContent(old);
    }
    // Base values are cleared even when no content was loaded.
    m_percentageBaseValues.clear();
}

void VNQLGenericObjectController::setContentObjects(const QList<pf::Ref<pf::Object>>& objects)
{
    // The index maps each object to its place in the content: it serves the membership test of
    // observeValueForKeyPath and the slot in the base value tables. For a duplicate object, the
    // later position wins.
    m_content = objects;
    m_contentIndexes.clear();
    m_contentIndexes.reserve(objects.size());
    for (qsizetype i = 0; i < objects.size(); ++i)
        m_contentIndexes.insert(objects[i].get(), i);
}

void VNQLGenericObjectController::loadContent()
{
    QList<pf::Ref<pf::Object>> kept;
    // Whether each class of the selection is managed here, worked out once for the class.
    std::vector<std::pair<const pf::Class*, bool>> managed;
    // Caches the answer for each class so that isKindOfManagedObjectClasses runs once per class
    // instead of once per selected object.
    auto isManaged = [&](const pf::Object& object) {
        const pf::Class* cls = &object.objClass();
        for (const auto& [known, answer] : managed)
            if (known == cls)
                return answer;
        managed.emplace_back(cls, isKindOfManagedObjectClasses(object));
        return managed.back().second;
    };
    if (VNQLObjectControllerDataSource* source = dataSource()) {
        const QList<pf::Ref<pf::Object>> selected = source->selectedContentForObjectController(this);
        kept.reserve(selected.size());
        // Null entries and objects of unmanaged classes are dropped.
        for (const pf::Ref<pf::Object>& object : selected)
            if (object && isManaged(*object))
                kept.append(object);
    }
    // The content and its indexes must be set before observation starts, because the first reload
    // and the base value lookups read them. An empty list still counts as loaded, so content()
    // does not load again.
    setContentObjects(kept);
    startObservingContent(kept);
    if (kept.isEmpty())
        setControlStateForNil();
}

QList<pf::Ref<pf::Object>> VNQLGenericObjectController::content()
{
    // Loads lazily: an absent content, rather than an empty one, is what triggers loading.
    if (!m_content)
        loadContent();
    return m_content.value_or(QList<pf::Ref<pf::Object>>());
}

void VNQLGenericObjectController::setContent(const QList<pf::Ref<pf::Object>>& objects)
{
    // Takes the given objects as they are, without the data source or the managed-class filter.
    unloadContent();
    setContentObjects(objects);
    startObservingContent(objects);
    if (objects.isEmpty())
        setControlStateForNil();
}

void VNQLGenericObjectController::reloadData()
{
    // Loading already pushes every value through startObservingContent, so nothing more is
    // reloaded here.
    if (!m_content) {
        content();
        return;
    }
    if (m_content->isEmpty()) {
        setControlStateForNil();
        return;
    }
    reloadDataForKeyPaths(keyPathsOfInterest());
}

void VNQLGenericObjectController::reloadDataForKeyPath(const QString& keyPath)
{
    reloadDataForKeyPaths({keyPath});
}

void VNQLGenericObjectController::reloadDataForKeyPaths(const QStringList& keyPaths)
{
    // All key paths are read in one pass over the content; the counters then go up once for each
    // key path pushed into the pane.
    const QVariantList values = commonValuesForKeyPaths(keyPaths);
    for (qsizetype i = 0; i < keyPaths.size(); ++i) {
        ++m_reloadCount;
        ++reloadsOfAllPanes;
        setValueForKeyPathInPane(values[i], keyPaths[i]);
    }
}

// Observation

void VNQLGenericObjectController::startObservingContent(const QList<pf::Ref<pf::Object>>& objects)
{
    // While this flag is set, setValueForKeyPathInPane records the values shown first as the ones
    // revertOrCancel restores.
    m_isStartingObservation = true;
    m_revertOrCancelSettings.clear();
    m_unobservedKeyPaths.clear();
    // The per-class caches are keyed by class pointer and rebuilt for the new content.
    m_observedKeys.clear();
    const QStringList keyPaths = keyPathsOfInterest();
    const QStringList percentages = propertiesExpressibleAsPercentage();
    // Each percentage property gets one slot per object, filled with kNoBaseValue until a base is
    // read.
    for (const QString& keyPath : percentages)
        m_percentageBaseValues[keyPath].assign(size_t(objects.size()), kNoBaseValue);
    // Each percentage property's table of base values, found once rather than per object
    // (and again after a pane's handler of an invalid key path has run).
    QList<BaseValues*> bases;
    std::vector<KeyPathReader> readBase(percentages.cbegin(), percentages.cend());
    // Pointers into the table are fetched again after a pane handler runs, since the handler may
    // add entries to the table and move them.
    auto findBases = [&] {
        bases.clear();
        for (const QString& keyPath : percentages)
            bases.append(&m_percentageBaseValues[keyPath]);
    };
    findBases();
    // The first object of each key path that could not be observed, reported after the values
    // are shown (a pane's handler of an invalid key path has the last word on its controls).
    QList<QPair<QString, pf::Ref<pf::Object>>> invalid;
    auto logInvalid = [](const QString& keyPath, const pf::Object& object, const pf::Exception& e) {
        RVLogObjCMethod("keyPath '%s' not valid for %s, exception = %s [ignored]", qPrintable(keyPath),
                        qPrintable(object.description()), qPrintable(e.reason()));
    };
    // Only the first object failing a key path is kept for its pane handler, but every failure is
    // logged.
    auto reportInvalid = [&](const QString& keyPath, const pf::Ref<pf::Object>& object, const pf::Exception& e) {
        const bool reported =
            std::any_of(invalid.begin(), invalid.end(), [&](const auto& entry) { return entry.first == keyPath; });
        if (!reported)
            invalid.append({keyPath, object});
        logInvalid(keyPath, *object, e);
    };
    for (qsizetype at = 0; at < objects.size(); ++at) {
        const pf::Ref<pf::Object>& object = objects[at];
        // A key a class lacks raises for every object of that class: the keys are tried on the
        // first object of each class, and its other objects are observed without reading ahead.
        const pf::Class* cls = &object->objClass();
        // A class found here has had its plain keys checked; the stored observation is empty when
        // none of them could be read.
        auto known = m_observedKeys.constFind(cls);
        const bool checked = known != m_observedKeys.constEnd();
        // Creates an empty set the first time a class is seen.
        QSet<QString>& unobserved = m_unobservedKeyPaths[cls];
        // Only the first object of each class tries the plain keys. A key that raises is marked
        // unobserved for the whole class and is not tried again on its other objects.
        if (!checked) {
            auto plainKeys = std::make_shared<QStringList>();
            for (const QString& keyPath : keyPaths) {
                if (keyPath.contains(QLatin1Char('.')))
                    continue;
                try {
                    object->valueForKey(keyPath);
                    plainKeys->append(keyPath);
                } catch (const pf::Exception& e) {
                    unobserved.insert(keyPath);
                    reportInvalid(keyPath, object, e);
                }
            }
            std::optional<pf::KeysObservation> observation;
            // The shared observation is made only when at least one plain key was readable, but
            // the class is recorded either way.
            if (!plainKeys->isEmpty())
                observation.emplace(this, std::move(plainKeys), &observationContext);
            known = m_observedKeys.insert(cls, std::move(observation));
        }
        // Percentage properties that the class lacks are skipped; others read this object's base
        // into slot at of the property's table.
        for (qsizetype i = 0; i < percentages.size(); ++i) {
            const QString& keyPath = percentages[i];
            if (unobserved.contains(keyPath))
                continue;
            try {
                // A value that cannot be a base fails this object alone.
                recordBaseValue((*bases[i])[size_t(at)], object.get(), keyPath, readBase[size_t(i)](*object));
            } catch (const pf::Exception& e) {
                // A pane handler of the key path takes over the failure; without one it is only
                // logged. The table pointers are fetched again either way.
                if (!invalidKeyPath(keyPath, object.get()))
                    logInvalid(keyPath, *object, e);
                findBases();
            }
        }
        // The pane reads the values it shows itself: a change carries none (reading them for
        // each object changed would double the cost of every edit of a large selection).
        if (*known)
            (*known)->observe(*object);
        // Dotted key paths are observed object by object. The checked option is passed only for
        // objects after the first of their class.
        for (const QString& keyPath : keyPaths) {
            if (!keyPath.contains(QLatin1Char('.')) || unobserved.contains(keyPath))
                continue;
            try {
                // A failure marks the key path unobserved for the class, so later objects of that
                // class skip it and stopObservingContent does not try to remove it.
                object->addObserver(this, keyPath, checked ? pf::ObservingOptions(pf::ObservingKeyPathChecked) : 0,
                                    &observationContext);
            } catch (const pf::Exception& e) {
                unobserved.insert(keyPath);
                reportInvalid(keyPath, object, e);
            }
        }
    }
    // Each key path's common value once, however many objects share it.
    if (!objects.isEmpty())
        reloadDataForKeyPaths(keyPaths);
    // Run after the reload so each pane handler of an invalid key path has the last word on its
    // controls.
    for (const auto& [keyPath, object] : std::as_const(invalid))
        invalidKeyPath(keyPath, object.get());
    // Earlier edits are forgotten, so revertOrCancel covers only edits made to this content.
    m_modifiedProperties.clear();
    m_isStartingObservation = false;
}

void VNQLGenericObjectController::stopObservingContent(const QList<pf::Ref<pf::Object>>& objects)
{
    // The plain keys of the whole content at once, each object left as it is.
    for (std::optional<pf::KeysObservation>& observation : m_observedKeys)
        if (observation)
            observation->stopObservingAll();
    // Plain keys were stopped above through the shared observations; only dotted key paths remain
    // to be removed object by object.
    QStringList dottedKeyPaths = keyPathsOfInterest();
    dottedKeyPaths.removeIf([](const QString& keyPath) { return !keyPath.contains(QLatin1Char('.')); });
    if (dottedKeyPaths.isEmpty())
        return;
    for (const pf::Ref<pf::Object>& object : objects) {
        // Key paths marked unobserved for the object's class were never added and are skipped.
        const QSet<QString> unobserved = m_unobservedKeyPaths.value(&object->objClass());
        for (const QString& keyPath : std::as_const(dottedKeyPaths)) {
            if (unobserved.contains(keyPath))
                continue;
            try {
                object->removeObserver(this, keyPath, &observationContext);
            } catch (const pf::Exception&) {
                // It was never observed (the key path did not apply to it).
            }
        }
    }
}

bool VNQLGenericObjectController::invalidKeyPath(const QString& keyPath, pf::Reflective* object)
{
    RVLogObjCMethod("invalid key path '%s'", qPrintable(keyPath));
    // Builds the selector from the capitalised last component of the key path followed by a colon;
    // the result tells whether the pane has such a handler.
    const QString selector =
        QStringLiteral("invalidateControlsFor%1:").arg(capitalizedStringPreservingCamelCase(lastComponent(keyPath)));
    if (!respondsTo(selector))
        return false;
    auto* target = dynamic_cast<pf::Object*>(object);
    // An object that is not a pf::Object is passed as an invalid value.
    perform(selector, {target ? pf::toVariant(target->ref()) : QVariant()});
    return true;
}

void VNQLGenericObjectController::observeValueForKeyPath(const QString& keyPath, pf::Reflective* object,
                                                         const QVariantMap&, void* context)
{
    // Notices are ignored from other contexts, when no content is loaded, and for the key path
    // setCommonValue is writing, whose reload that write makes itself.
    if (context != &observationContext || !m_content || keyPath == m_settingKeyPath)
        return;
    // Content larger than kImmediateReloadLimit batches its reloads into one run-loop pass;
    // smaller content reloads on each notice.
    const bool later = m_content->size() > kImmediateReloadLimit;
    // An edit of thousands of objects sends a notice for each of them: once this key path's
    // reload is scheduled, later notices of it add nothing and skip the lookup in the content
    // (a fetch from memory each, where the content does not fit the processor's cache).
    if (later && m_pendingReload && m_changedKeyPaths.contains(keyPath))
        return;
    // Notices from objects outside the current content are ignored.
    if (!m_contentIndexes.contains(object))
        return;
    if (later)
        reloadChangedKeyPathsLater(keyPath);
    else
        reloadDataForKeyPath(keyPath);
}

void VNQLGenericObjectController::reloadChangedKeyPathsLater(const QString& keyPath)
{
    // Each key path is kept once, in the order it first changed.
    if (!m_changedKeyPaths.contains(keyPath))
        m_changedKeyPaths.append(keyPath);
    if (m_pendingReload)
        return;
    std::weak_ptr<void> token = livenessToken();
    // A single block is scheduled for all batched key paths, in the common modes.
    m_pendingReload = pf::RunLoop::main().perform(
        [this, token] {
            if (token.expired())
                return;
            // The handle and the list are cleared before reloading, so a notice arriving during
            // the reload schedules a new pass rather than being lost.
            m_pendingReload = 0;
            const QStringList changed = std::exchange(m_changedKeyPaths, {});
            if (!m_content || m_content->isEmpty())
                return;
            reloadDataForKeyPaths(changed);
        },
        0, {pf::kCommonModes});
}

void VNQLGenericObjectController::cancelPendingReload()
{
    if (m_pendingReload)
        pf::RunLoop::main().cancel(m_pendingReload);
    m_pendingReload = 0;
    m_changedKeyPaths.clear();
}

// Values

QVariant VNQLGenericObjectController::commonValueForKeyPath(const QString& keyPath)
{
    // commonValuesForKeyPaths always returns one entry per key path, so the first entry exists.
    return commonValuesForKeyPaths({keyPath}).constFirst();
}

QVariantList VNQLGenericObjectController::commonValuesForKeyPaths(const QStringList& keyPaths)
{
    const QStringList ofInterest = keyPathsOfInterest();
    for (const QString& keyPath : keyPaths)
        PF_ASSERT(ofInterest.contains(keyPath),
                  "the key path '%s' is read as a common value but is not among the pane's key paths of interest",
                  qPrintable(keyPath));
    // For empty or unloaded content the result holds one invalid value per key path.
    QVariantList values(keyPaths.size());
    if (!m_content || m_content->isEmpty())
        return values;
    // One pass over the objects for all the key paths: each object of a large selection is
    // read while it is at hand, rather than once for each key path.
    struct Reading {
        KeyPathReader read;
        bool asPercentage;
        bool settled = false; // mixed, or not applicable to some object
    };
    std::vector<Reading> readings;
    readings.reserve(size_t(keyPaths.size()));
    for (const QString& keyPath : keyPaths)
        readings.push_back(Reading{KeyPathReader(keyPath), propertyIsExpressedAsPercentage(keyPath)});
    // Counts the key paths still undecided, so the walk over the content can stop early.
    qsizetype open = keyPaths.size();
    for (const pf::Ref<pf::Object>& object : std::as_const(*m_content)) {
        for (qsizetype i = 0; i < keyPaths.size(); ++i) {
            Reading& reading = readings[size_t(i)];
            if (reading.settled)
                continue;
            QVariant& running = values[i];
            QVariant value;
            try {
                // A read that raises makes the key path not applicable, and it is not read again.
                value = reading.read(*object);
            } catch (const pf::Exception&) {
                running = pf::notApplicableMarker();
                reading.settled = true;
                --open;
                continue;
            }
            // Percentage properties compare each object's fraction of its base, not its raw value.
            if (reading.asPercentage)
                value = percentageValueOfValue(value, object.get(), keyPaths[i]);
            // A nil or null running value is replaced rather than compared. For values nil, 5 and
            // 5 the result is 5; for 2, 2 and 3 it becomes the multiple marker at the third
            // object.
            if (pf::isNilOrNull(running)) {
                running = value;
            } else if (!pf::isEqual(value, running)) {
                running = pf::multipleValuesMarker();
                reading.settled = true;
                --open;
            }
        }
        if (open == 0)
            break;
    }
    for (qsizetype i = 0; i < keyPaths.size(); ++i) {
        // Only boxed values that have a transformer are converted for display.
        if (isBoxedValue(values[i]))
            if (pf::Ref<pf::ValueTransformer> transformer = transformerForKeyPath(keyPaths[i]))
                values[i] = transformer->transformedValue(values[i]);
    }
    return values;
}

void VNQLGenericObjectController::setValueForKeyPathInPane(const QVariant& value, const QString& keyPath)
{
    if (pf::isMultipleValuesMarker(value)) {
        setMixedValueForKeyPath(keyPath);
    } else {
        // Revert values are recorded only during the first reload after observation starts, and
        // only when the pane supports revert or cancel.
        if (supportsRevertOrCancel() && m_isStartingObservation)
            m_revertOrCancelSettings.insert(keyPath, value);
        // Null becomes an invalid value before reaching the pane's setter.
        const QVariant given = pf::isNull(value) ? QVariant() : value;
        const QString key = lastComponent(keyPath);
        if (respondsTo(pf::setterSelector(key)))
            setValueForKey(given, key);
        else
            RVLogObjCMethod("%s does not implement -%s", qPrintable(className()), qPrintable(pf::setterSelector(key)));
    }
    // Called with the value as received, markers included.
    observedValueForKeyDidChangeTo(keyPath, value);
}

void VNQLGenericObjectController::setMixedValueForKeyPath(const QString& keyPath)
{
    // The mixed-value selector takes no argument; the localised multiple-values text through the
    // plain setter is the fallback.
    const QString selector =
        QStringLiteral("setMixedValueFor") + capitalizedStringPreservingCamelCase(lastComponent(keyPath));
    if (respondsTo(selector)) {
        perform(selector);
        return;
    }
    RVLogObjCMethod("%s does not respond to -%s, attempting to set generic multiple values string instead",
                    qPrintable(className()), qPrintable(selector));
    const QString key = lastComponent(keyPath);
    if (respondsTo(pf::setterSelector(key)))
        setValueForKey(multipleValuesString(), key);
    else
        RVLogObjCMethod("%s does not implement -%s", qPrintable(className()), qPrintable(pf::setterSelector(key)));
}

void VNQLGenericObjectController::setCommonValue(const QVariant& value, const QString& keyPath)
{
    PF_ASSERT(keyPathsOfInterest().contains(keyPath), "keyPath '%s' used as setter not present in -keyPathsOfInterest",
              qPrintable(keyPath));
    // Until this write records a step, no earlier step may take its name.
    m_lastWriteStep = 0;
    // Resetting first means an early return below leaves lastWriteRecordedUndo false.
    m_lastWriteInOpenGroup = false;
    // Markers are not written. A non-empty m_settingKeyPath means another write is still running,
    // and this one is dropped.
    if (!m_content || pf::isMultipleValuesMarker(value) || pf::isNotApplicableMarker(value)
        || !m_settingKeyPath.isEmpty())
        return;
    QVariant written = value;
    if (pf::Ref<pf::ValueTransformer> transformer = transformerForKeyPath(keyPath))
        if (transformer->allowsReverseTransformation())
            written = transformer->reverseTransformedValue(written);
    // Suppresses the observer's reloads of this key path while the objects change; finish clears
    // it and reloads once.
    m_settingKeyPath = keyPath;
    m_modifiedProperties.insert(keyPath);

    // Everything this edit writes is one undo step, whatever the number of objects.
    pf::UndoManager* undo = dataSourceUndoManager();
    // No grouping during undo or redo, so the inverse steps are not wrapped in new groups.
    const bool grouping = undo && !undo->isUndoing() && !undo->isRedoing();
    // Inside a caller's open group this write is not a step of its own, so only whether it wrote
    // anything is recorded.
    const bool inOpenGroup = grouping && undo->groupingLevel() > 0;
    const std::optional<pf::UndoGroup> topBefore = grouping ? undo->peekUndo() : std::nullopt;
    bool wroteAny = false;
    if (grouping)
        undo->beginUndoGrouping();
    auto finish = [&] {
        if (grouping) {
            undo->endUndoGrouping();
            if (inOpenGroup) {
                m_lastWriteInOpenGroup = wroteAny;
            } else {
                const std::optional<pf::UndoGroup> top = undo->peekUndo();
                // A step is recorded only if the top of the undo stack changed identity during
                // this write, which an edit that wrote nothing may not do.
                if (top && (!topBefore || top->identity() != topBefore->identity()))
                    m_lastWriteStep = top->identity();
            }
        }
        m_settingKeyPath.clear();
        reloadDataForKeyPath(keyPath);
    };
    try {
        const bool asPercentage = propertyIsExpressedAsPercentage(keyPath);
        // Works on a copy, so setters that change the content do not disturb the loop.
        const QList<pf::Ref<pf::Object>> objects = *m_content;
        for (const pf::Ref<pf::Object>& object : objects) {
            // The written value is a fraction of each object's own base: 1.5 over a base of 4
            // writes 6.
            QVariant forObject = asPercentage ? valueForPercentage(written, object.get(), keyPath) : written;
            if (asPercentage && !forObject.isValid())
                continue; // no reference to scale by
            // shouldSetValue may adjust the value or refuse this object.
            if (shouldSetValue(&forObject, object.get(), keyPath)) {
                object->setValueForKeyPath(forObject, keyPath);
                wroteAny = true;
            }
        }
    } catch (...) {
        // The group is closed and the guard cleared even when a setter throws, before the
        // exception is passed on.
        finish();
        throw;
    }
    finish();
}

void VNQLGenericObjectController::takeCommonValueFrom(QObject* sender, const QString& keyPath, bool allowingEmptyValue)
{
    QVariant value;
    // A colour well gives a new colour object and a control gives its object value; any other
    // sender leaves the value invalid.
    if (auto* well = qobject_cast<pf::ColorWell*>(sender))
        value = pf::toVariant(pf::Ref<pf::Object>(std::make_shared<pf::Color>(well->color())));
    else if (auto* control = qobject_cast<pf::Control*>(sender))
        value = control->objectValue();
    takeCommonValueFromValue(value, keyPath, allowingEmptyValue);
}

void VNQLGenericObjectController::takeCommonValueFromValue(const QVariant& value, const QString& keyPath,
                                                           bool allowingEmptyValue)
{
    // A value not taken writes nothing, so no earlier step may take this edit's name.
    m_lastWriteStep = 0;
    // Resetting first means an edit dropped below leaves lastWriteRecordedUndo false.
    m_lastWriteInOpenGroup = false;
    if (pf::isNilOrNull(value))
        return;
    // An empty string is dropped unless the caller allows it.
    if (value.metaType().id() == QMetaType::QString && value.toString().isEmpty() && !allowingEmptyValue)
        return;
    setCommonValue(value, keyPath);
}

int VNQLGenericObjectController::stateForKeyPath(const QString& keyPath)
{
    const QVariant value = commonValueForKeyPath(keyPath);
    // Returns -1 for mixed values, and 1 or 0 for booleans, numbers and integer strings: " 3 "
    // gives 1, "0" gives 0, and other text or not applicable gives 0.
    if (pf::isMultipleValuesMarker(value))
        return -1;
    if (value.metaType().id() == QMetaType::Bool || pf::isNumber(value))
        return value.toDouble() != 0 ? 1 : 0;
    if (value.metaType().id() == QMetaType::QString) {
        bool ok = false;
        const int number = value.toString().trimmed().toInt(&ok);
        if (ok)
            return number != 0 ? 1 : 0;
    }
    return 0;
}

// Undo naming

bool VNQLGenericObjectController::lastWriteRecordedUndo() const
{
    // True when the last write made its own undo step, or wrote something inside a caller's open
    // group.
    return m_lastWriteStep != 0 || m_lastWriteInOpenGroup;
}

void VNQLGenericObjectController::nameUndoActionForLastWrite(const QString& name)
{
    pf::UndoManager* undo = dataSourceUndoManager();
    if (!undo)
        return;
    // Inside a caller's group the current group is named, but only while it is still open.
    if (m_lastWriteInOpenGroup) {
        if (undo->groupingLevel() > 0)
            undo->setActionName(name);
        return;
    }
    if (m_lastWriteStep == 0 || undo->groupingLevel() > 0)
        return;
    const std::optional<pf::UndoGroup> top = undo->peekUndo();
    // Names the top step only if it is still the one the last write made, so a later unrelated
    // step keeps its own name.
    if (top && top->identity() == m_lastWriteStep)
        undo->setActionName(name);
}

// Transformers

void VNQLGenericObjectController::setTransformer(const pf::Ref<pf::ValueTransformer>& transformer,
                                                 const QString& keyPath)
{
    // A null transformer removes the key path's transformer.
    if (transformer)
        m_transformers.insert(keyPath, transformer);
    else
        m_transformers.remove(keyPath);
}

pf::Ref<pf::ValueTransformer> VNQLGenericObjectController::transformerForKeyPath(const QString& keyPath) const
{
    return m_transformers.value(keyPath);
}

// Percentages

void VNQLGenericObjectController::setPropertyExpressedAsPercentage(const QString& property, bool asPercentage)
{
    PF_ASSERT(propertiesExpressibleAsPercentage().contains(property),
              "'%s' is not listed as expressible as a percentage", qPrintable(property));
    const bool was = m_percentageProperties.contains(property);
    // Setting the current state again does nothing.
    if (was == asPercentage)
        return;
    if (asPercentage)
        m_percentageProperties.insert(property);
    else
        m_percentageProperties.remove(property);
    changeUIStateForPercentageProperty(asPercentage, property);
    // Reloads so the property is shown in its new form; the bases read when observation started
    // are used.
    if (m_content && !m_content->isEmpty())
        reloadDataForKeyPath(property);
}

bool VNQLGenericObjectController::propertyIsExpressedAsPercentage(const QString& property) const
{
    return m_percentageProperties.contains(property);
}

void VNQLGenericObjectController::setPropertiesExpressibleAsPercentage(bool asPercentage)
{
    for (const QString& property : propertiesExpressibleAsPercentage())
        setPropertyExpressedAsPercentage(property, asPercentage);
}

void VNQLGenericObjectController::recordOriginalValueOfObject(pf::Reflective* object, const QString& keyPath)
{
    PF_ASSERT(object != nullptr, "invalid object for recording original property value");
    // Only the content's objects are written as percentages, so only they have a place.
    const qsizetype at = m_contentIndexes.value(object, -1);
    if (at < 0)
        return;
    BaseValues& values = m_percentageBaseValues[keyPath];
    // The table may be missing or short, so it is first sized to the content, with kNoBaseValue in
    // new slots.
    values.resize(size_t(m_contentIndexes.size()), kNoBaseValue);
    recordBaseValue(values[size_t(at)], object, keyPath, object->valueForKeyPath(keyPath));
}

void VNQLGenericObjectController::recordBaseValue(double& base, pf::Reflective* object, const QString& keyPath,
                                                  const QVariant& value)
{
    // A non-numeric value throws and leaves the slot unchanged.
    if (!pf::isNumber(value))
        throw pf::InternalInconsistencyException(
            QStringLiteral("'%1' cannot be expressed as percentage (not a numeric property of %2)")
                .arg(keyPath, object->description()));
    base = value.toDouble();
}

QVariant VNQLGenericObjectController::originalValueOfObject(const pf::Reflective* object, const QString& keyPath) const
{
    PF_ASSERT(object != nullptr, "invalid object");
    const auto values = m_percentageBaseValues.constFind(keyPath);
    const qsizetype at = m_contentIndexes.value(object, -1);
    // Returns an invalid value when there is no table, the object is not in the content, its slot
    // lies beyond the table, or the base is NaN.
    if (values == m_percentageBaseValues.constEnd() || at < 0 || size_t(at) >= values->size())
        return {};
    const double base = (*values)[size_t(at)];
    return std::isnan(base) ? QVariant() : QVariant(base);
}

QVariant VNQLGenericObjectController::valueForPercentage(const QVariant& percentage, const pf::Reflective* object,
                                                         const QString& keyPath) const
{
    const QVariant reference = originalValueOfObject(object, keyPath);
    if (!pf::isNumber(reference) || !pf::isNumber(percentage))
        return {};
    const double base = reference.toDouble();
    // With a base of 0 the percentage is written as the value itself: 1.5 writes 1.5.
    if (base == 0)
        return percentage.toDouble();
    return percentage.toDouble() * base;
}

QVariant VNQLGenericObjectController::percentageValueOfValue(const QVariant& value, const pf::Reflective* object,
                                                             const QString& keyPath) const
{
    const QVariant reference = originalValueOfObject(object, keyPath);
    // With no base, a zero base or a non-number the fraction is 1.0, so such objects all show the
    // same value; otherwise value 6 over base 4 gives 1.5.
    if (!pf::isNumber(reference) || !pf::isNumber(value) || reference.toDouble() == 0)
        return 1.0;
    return value.toDouble() / reference.toDouble();
}

// Revert or cancel

bool VNQLGenericObjectController::canRevertOrCancel() const
{
    // Revert needs support from the pane, values captured at the start of observation and at least
    // one property edited since.
    return supportsRevertOrCancel() && !m_revertOrCancelSettings.isEmpty() && !m_modifiedProperties.isEmpty();
}

bool VNQLGenericObjectController::revertOrCancel()
{
    if (!canRevertOrCancel())
        return false;
    // A copy, because setCommonValue inserts into m_modifiedProperties; reverted properties stay
    // marked as modified.
    const QSet<QString> modified = m_modifiedProperties;
    for (const QString& keyPath : modified)
        if (m_revertOrCancelSettings.contains(keyPath))
            setCommonValue(m_revertOrCancelSettings.value(keyPath), keyPath);
    return true;
}

// Tagged menus

QSet<qint64> VNQLGenericObjectController::usedIntegerValuesForKeyPath(const QString& keyPath)
{
    // Loads the content if needed. Objects whose value raises or is not a number are skipped, and
    // the numbers are converted to qint64.
    QSet<qint64> used;
    for (const pf::Ref<pf::Object>& object : content()) {
        try {
            const QVariant value = object->valueForKeyPath(keyPath);
            if (pf::isNumber(value))
                used.insert(value.toLongLong());
        } catch (const pf::Exception&) {
        }
    }
    return used;
}

void VNQLGenericObjectController::selectMixedValuesInTaggedMenu(pf::Menu& menu, const QSet<qint64>& usedTags)
{
    // Items whose tag is in use are On when at most one tag is used and Mixed otherwise: for tags
    // {2, 5}, both items are Mixed and all others are Off.
    const pf::ControlState used = usedTags.size() < 2 ? pf::ControlState::On : pf::ControlState::Mixed;
    for (const pf::Ref<pf::MenuItem>& item : menu.items())
        item->setState(usedTags.contains(item->tag()) ? used : pf::ControlState::Off);
}

void VNQLGenericObjectController::selectMixedValuesInTaggedMenu(pf::Menu& menu, const QString& keyPath)
{
    selectMixedValuesInTaggedMenu(menu, usedIntegerValuesForKeyPath(keyPath));
}

// Key-value coding on the pane

QVariant VNQLGenericObjectController::valueForUndefinedKey(const QString&) const
{
    // An unknown key on the pane reads as not applicable instead of raising.
    return pf::notApplicableMarker();
}

void VNQLGenericObjectController::setNilValueForKey(const QString& key)
{
    RVLogObjCMethod("%s - an attempt to set nil as the value to -%s was ignored", qPrintable(className()),
                    qPrintable(key));
}

void VNQLGenericObjectController::awakeFromNib()
{
    pf::ViewController::awakeFromNib();
    // A view that takes a fill colour gets the panels' background.
    auto* reflective = isViewLoaded() ? dynamic_cast<pf::Reflective*>(view()) : nullptr;
    // The background is set only on a loaded view that answers setFillColor:.
    if (reflective && reflective->respondsTo(QStringLiteral("setFillColor:")))
        reflective->perform(
            QStringLiteral("setFillColor:"),
            {pf::toVariant(pf::Ref<pf::Object>(std::make_shared<pf::Color>(VNQLWindowBackgroundColour())))});
}

QString VNQLGenericObjectController::lastComponent(const QString& keyPath)
{
    const qsizetype dot = keyPath.lastIndexOf(QLatin1Char('.'));
    // "a.b.c" gives "c"; a key path without a dot is returned whole.
    return dot < 0 ? keyPath : keyPath.mid(dot + 1);
}
