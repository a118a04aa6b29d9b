// Observation of properties by key path. Every observation keeps one registration per object
// along its path; a change of an intermediate object re-binds the rest of the path, and a
// change of any key a dependent key rests on is announced for the dependent key too.
// Delivery is synchronous on the thread that made the change, outside every lock, so an
// observer may add or remove observations while it is being told.

#include "platform/foundation/Reflective.h"

#include "platform/foundation/Exception.h"
#include "platform/foundation/Object.h"
#include "platform/foundation/SideTable.h"

namespace pf {

namespace {

// `hop` is the position along the key path of the object being registered, and `key` is the key
// observed there. Key-set observations register an empty key at hop 0.
void addRegistration(Reflective* object, const QString& key, const std::shared_ptr<PathObservation>& observation,
                     size_t hop)
{
    SideTable* table = object->sideTable();
    if (!table) {
        object->livenessToken(); // makes the table
        table = object->sideTable();
    }
    std::lock_guard lock(table->mutex);
    table->dropQuietRegistrations();
    table->registrations.push_back(Registration{key, observation, hop});
}

// Matches on both observation and hop, so an observation registered at several hops of one object
// loses only the one given.
void removeRegistration(Reflective* object, const PathObservation* observation, size_t hop)
{
    SideTable* table = object->sideTable();
    if (!table)
        return;
    std::lock_guard lock(table->mutex);
    auto& regs = table->registrations;
    std::erase_if(regs, [&](const Registration& r) { return r.observation.get() == observation && r.hop == hop; });
}

// An unreadable path gives an invalid QVariant; orNull turns it into null, and the isValid checks
// leave it out of old values.
QVariant readValue(const Reflective* object, const QString& keyPath)
{
    try {
        return object->valueForKeyPath(keyPath);
    } catch (const Exception&) {
        return QVariant();
    }
}

// Drops the registrations of every hop after `hop`. Call with the hops mutex held.
void unbindAfter(PathObservation& observation, size_t hop)
{
    // Works back from the last hop to hop + 1, then truncates hops to hop + 1 entries. Example:
    // for "a.b.c" with three hops and hop 0, the registrations at hops 2 and 1 go and one hop
    // remains. Dead objects are skipped.
    for (size_t i = size_t(observation.hops.size()); i > hop + 1; --i) {
        const WeakHandle& handle = observation.hops[qsizetype(i - 1)];
        if (Reflective* object = handle.get())
            removeRegistration(object, &observation, i - 1);
    }
    if (size_t(observation.hops.size()) > hop + 1)
        observation.hops.resize(qsizetype(hop + 1));
}

// Registers the hops after `hop` along the current values. Call with the hops mutex held.
void bindAfter(const std::shared_ptr<PathObservation>& observation, size_t hop)
{
    // Expects hops to hold exactly hop + 1 entries, since each new object is appended. It stops at
    // a missing object, a throwing key or a non-object value, so hops may end up shorter than
    // keys. Example: for "a.b.c" from hop 0, it reads a on the root to get X and registers b on X,
    // then reads b on X to get Y and registers c on Y. The last key's value is never followed.
    PathObservation& o = *observation;
    for (size_t i = hop; i + 1 < size_t(o.keys.size()); ++i) {
        Reflective* object = o.hops[qsizetype(i)].get();
        if (!object)
            return;
        QVariant value;
        try {
            value = object->valueForKey(o.keys[int(i)]);
        } catch (const Exception&) {
            return;
        }
        Ref<Object> next = objectFromVariant(value);
        if (!next)
            return;
        addRegistration(next.get(), o.keys[int(i + 1)], observation, i + 1);
        o.hops.push_back(weakHandle(next.get()));
    }
}

QVariant orNull(const QVariant& value)
{
    return value.isValid() ? value : null();
}

// For a change of some members of a list, the members at the changed indexes.
QVariant membersAt(const QVariant& value, const IndexSet& indexes)
{
    // Non-list values pass through whole, and indexes outside the list are skipped.
    if (value.metaType() != QMetaType::fromType<QVariantList>())
        return value;
    const QVariantList list = value.toList();
    QVariantList members;
    indexes.forEach([&](qint64 i) {
        if (i >= 0 && i < list.size())
            members.append(list.at(i));
    });
    return members;
}

// Unregisters the most recent observation rooted at `object` that `matches`, and answers it.
template <typename Match>
std::shared_ptr<PathObservation> takeRootObservation(const Reflective& object, const Match& matches)
{
    // Searching newest first removes the latest of duplicate observations. Only root (hop 0)
    // registrations are considered.
    SideTable* table = object.sideTable();
    if (!table)
        return nullptr;
    std::lock_guard lock(table->mutex);
    auto& regs = table->registrations;
    for (auto it = regs.rbegin(); it != regs.rend(); ++it) {
        if (it->hop == 0 && matches(*it->observation)) {
            std::shared_ptr<PathObservation> taken = it->observation;
            regs.erase(std::next(it).base());
            return taken;
        }
    }
    return nullptr;
}

// Stops an observation from being delivered and drops its registrations beyond the root. One
// shared by many objects goes on for the others.
void endObservation(PathObservation& observation)
{
    // Clearing active also silences records that willChange already captured. The hops lock keeps
    // this from interleaving with a rebind in didChange.
    if (observation.sharedByRoots)
        return;
    observation.active = false;
    std::lock_guard hopsLock(observation.hopsMutex);
    unbindAfter(observation, 0);
}

// The key itself comes first, then every key the class declares as depending on it; each gets its
// own will/did records.
QStringList changedKeys(const Reflective& object, const QString& key)
{
    QStringList keys{key};
    keys += object.objClass().keysAffectedBy(key);
    return keys;
}

} // namespace

// The rooted observations are collected under the table lock but ended outside it, since ending
// one removes registrations from other objects' tables. Registrations here from other
// observations' later hops are simply cleared.
Reflective::~Reflective()
{
    SideTable* table = m_sideTable.exchange(nullptr);
    if (!table)
        return;
    std::vector<std::shared_ptr<PathObservation>> rooted;
    {
        std::lock_guard lock(table->mutex);
        for (const Registration& r : table->registrations)
            if (r.hop == 0)
                rooted.push_back(r.observation);
        table->registrations.clear();
    }
    for (const auto& observation : rooted) {
        endObservation(*observation);
    }
    delete table;
}

bool Reflective::hasObservers() const
{
    SideTable* table = sideTable();
    if (!table)
        return false;
    std::lock_guard lock(table->mutex);
    table->dropQuietRegistrations();
    return !table->registrations.empty();
}

void Reflective::addObserver(Reflective* observer, const QString& keyPath, ObservingOptions options, void* context)
{
    PF_PARAMETER_ASSERT(observer != nullptr);
    PF_PARAMETER_ASSERT(!keyPath.isEmpty());
    // Reading the value first makes an unknown key raise before anything is registered.
    const bool read = !(options & ObservingKeyPathChecked) || (options & ObservingInitial);
    const QVariant current = read ? valueForKeyPath(keyPath) : QVariant();

    auto observation = std::make_shared<PathObservation>();
    observation->observer = weakHandle(observer);
    observation->root = weakHandle(this);
    observation->keyPath = keyPath;
    // "a.b" becomes ["a", "b"], and keys[i] is the key observed on hops[i].
    observation->keys = keyPath.split(QLatin1Char('.'));
    observation->options = options;
    observation->context = context;
    {
        // The hops lock keeps a concurrent rebind from interleaving with the first binding.
        std::lock_guard hopsLock(observation->hopsMutex);
        observation->hops.push_back(weakHandle(this));
        addRegistration(this, observation->keys.first(), observation, 0);
        bindAfter(observation, 0);
    }
    // Delivered after registration and outside all locks, carrying the value read before anything
    // was registered.
    if (options & ObservingInitial) {
        QVariantMap change{{NSKeyValueChangeKindKey, int(ChangeKind::Setting)}};
        if (options & ObservingNew)
            change.insert(NSKeyValueChangeNewKey, orNull(current));
        observer->observeValueForKeyPath(keyPath, this, change, context);
    }
}

void Reflective::removeObserver(Reflective* observer, const QString& keyPath, void* context)
{
    // Only key-path observations match (keySet unset); a null context matches any. When nothing
    // matches it throws and nothing changes.
    const std::shared_ptr<PathObservation> removed = takeRootObservation(*this, [&](const PathObservation& o) {
        return !o.keySet && o.observer.pointer == observer && o.keyPath == keyPath
            && (!context || o.context == context);
    });
    if (!removed) {
        throw Exception(
            NSRangeException,
            QStringLiteral(
                "Cannot remove an observer %1 for the key path \"%2\" from %3 because it is not registered as an observer.")
                .arg(observer ? observer->description() : QStringLiteral("(null)"), keyPath, description()));
    }
    endObservation(*removed);
}

// Registers at the root only, with no hops beyond it and no value read.
void Reflective::addObserverForKeys(Reflective* observer, const ObservedKeys& keys, void* context)
{
    PF_PARAMETER_ASSERT(observer != nullptr);
    PF_PARAMETER_ASSERT(keys && !keys->isEmpty());
    auto observation = std::make_shared<PathObservation>();
    observation->observer = weakHandle(observer);
    observation->root = weakHandle(this);
    observation->keySet = keys;
    observation->context = context;
    observation->hops.push_back(observation->root);
    addRegistration(this, QString(), observation, 0);
}

void Reflective::removeObserverForKeys(Reflective* observer, const ObservedKeys& keys, void* context)
{
    const std::shared_ptr<PathObservation> removed = takeRootObservation(*this, [&](const PathObservation& o) {
        return o.observer.pointer == observer && o.keySet == keys && (!context || o.context == context);
    });
    if (!removed)
        throw Exception(NSRangeException,
                        QStringLiteral("Cannot remove an observer %1 for %2 keys from %3 because it is not "
                                       "registered as an observer.")
                            .arg(observer ? observer->description() : QStringLiteral("(null)"))
                            .arg(keys ? keys->size() : 0)
                            .arg(description()));
    endObservation(*removed);
}

namespace {

// No root is stored: didChange uses the changing object as root. sharedByRoots makes
// endObservation leave it running for its other objects.
std::shared_ptr<PathObservation> sharedKeysObservation(const WeakHandle& observer, Reflective::ObservedKeys keys,
                                                       void* context)
{
    auto observation = std::make_shared<PathObservation>();
    observation->observer = observer;
    observation->keySet = std::move(keys);
    observation->context = context;
    observation->sharedByRoots = true;
    return observation;
}

} // namespace

KeysObservation::KeysObservation(Reflective* observer, Reflective::ObservedKeys keys, void* context)
{
    PF_PARAMETER_ASSERT(observer != nullptr);
    PF_PARAMETER_ASSERT(keys && !keys->isEmpty());
    m_observation = sharedKeysObservation(weakHandle(observer), std::move(keys), context);
}

void KeysObservation::observe(Reflective& object) const
{
    addRegistration(&object, QString(), m_observation, 0);
}

// Answers whether `object` held a registration of this observation.
bool KeysObservation::stopObserving(Reflective& object) const
{
    return takeRootObservation(object, [&](const PathObservation& o) { return &o == m_observation.get(); }) != nullptr;
}

// The old observation goes inactive, so registrations still left on objects and pending records
// deliver nothing. Later observe calls use the fresh copy.
void KeysObservation::stopObservingAll()
{
    m_observation->active = false;
    m_observation = sharedKeysObservation(m_observation->observer, m_observation->keySet, m_observation->context);
}

// Ends every root observation of `observer` on this object, both key-path and key-set ones, and
// throws nothing when none exist.
void Reflective::removeObserver(Reflective* observer)
{
    std::vector<std::shared_ptr<PathObservation>> removed;
    if (SideTable* table = sideTable()) {
        std::lock_guard lock(table->mutex);
        std::erase_if(table->registrations, [&](const Registration& r) {
            if (r.hop == 0 && r.observation->observer.pointer == observer) {
                removed.push_back(r.observation);
                return true;
            }
            return false;
        });
    }
    for (const auto& observation : removed) {
        endObservation(*observation);
    }
}

void Reflective::willChangeValueForKey(const QString& key)
{
    willChange(ChangeKind::Setting, IndexSet(), key);
}

void Reflective::didChangeValueForKey(const QString& key)
{
    didChange(ChangeKind::Setting, IndexSet(), key);
}

// For each changed key, the matching active registrations are snapshotted under the lock; old
// values and prior notices are then produced outside it. Every match is recorded, even one without
// Old or Prior, because didChange delivers from these records. Old values are read from the root
// along the whole key path: the whole value for Setting, nothing for Insertion, and the members at
// `indexes` for the other kinds.
void Reflective::willChange(ChangeKind kind, const IndexSet& indexes, const QString& key)
{
    SideTable* table = sideTable();
    if (!table)
        return;
    {
        // Most tables only hold a liveness token: with no observer and no change under way,
        // no key, nor any key it affects, has anything to record.
        std::lock_guard lock(table->mutex);
        table->dropQuietRegistrations();
        if (table->registrations.empty() && table->pending.empty())
            return;
    }
    for (const QString& k : changedKeys(*this, key)) {
        std::vector<PendingChange> records;
        {
            std::lock_guard lock(table->mutex);
            for (const Registration& r : table->registrations)
                if (r.matches(k) && r.observation->active)
                    records.push_back(PendingChange{r.observation, r.hop, {}});
        }
        for (PendingChange& record : records) {
            PathObservation& o = *record.observation;
            if (!(o.options & (ObservingOld | ObservingPrior)))
                continue;
            Reflective* root = o.root.get();
            if (!root)
                continue;
            const QVariant oldValue = readValue(root, o.keyPath);
            if (kind == ChangeKind::Setting)
                record.oldValue = orNull(oldValue);
            else if (kind != ChangeKind::Insertion)
                record.oldValue = membersAt(oldValue, indexes);
            if (o.options & ObservingPrior) {
                Reflective* observer = o.observer.get();
                if (!observer)
                    continue;
                QVariantMap change{{NSKeyValueChangeKindKey, int(kind)},
                                   {NSKeyValueChangeNotificationIsPriorKey, true}};
                if ((o.options & ObservingOld) && record.oldValue.isValid())
                    change.insert(NSKeyValueChangeOldKey, record.oldValue);
                if (kind != ChangeKind::Setting)
                    change.insert(NSKeyValueChangeIndexesKey, QVariant::fromValue(indexes));
                observer->observeValueForKeyPath(o.keyPath, root, change, o.context);
            }
        }
        std::lock_guard lock(table->mutex);
        // With nothing recorded and no change of this key under way, the matching didChange
        // would announce nothing either way; recording nothing keeps an unobserved object's
        // table empty (a hash once filled keeps its memory).
        auto pending = table->pendingFor(k);
        if (records.empty() && pending == table->pending.end())
            continue;
        if (pending == table->pending.end())
            pending = table->pending.insert(table->pending.end(), PendingKey{k, {}});
        // Records form a stack per key, so nested will/did pairs for the same key match innermost
        // first.
        pending->changes.push_back(std::move(records));
    }
}

// Pops the newest records for each changed key, so a didChange without a matching willChange
// announces nothing. New values are the whole value for Setting, nothing for Removal, and the
// members at `indexes` for the other kinds.
void Reflective::didChange(ChangeKind kind, const IndexSet& indexes, const QString& key)
{
    SideTable* table = sideTable();
    if (!table)
        return;
    {
        // Nothing recorded by a will-change: nothing to announce for any key.
        std::lock_guard lock(table->mutex);
        if (table->pending.empty())
            return;
    }
    for (const QString& k : changedKeys(*this, key)) {
        std::vector<PendingChange> records;
        {
            std::lock_guard lock(table->mutex);
            auto it = table->pendingFor(k);
            if (it == table->pending.end() || it->changes.empty())
                continue; // a did-change with no will-change announces nothing
            records = std::move(it->changes.back());
            it->changes.pop_back();
            if (it->changes.empty())
                table->pending.erase(it);
        }
        for (const PendingChange& record : records) {
            const std::shared_ptr<PathObservation>& observation = record.observation;
            PathObservation& o = *observation;
            if (!o.active)
                continue;
            // A change at a hop before the last re-binds the rest of the path. Example: observing
            // "doc.title" on a root whose doc is replaced (hop 0) unbinds title from the old doc
            // and binds it on the new one, and the observer then receives the new title.
            if (record.hop + 1 < size_t(o.keys.size())) {
                std::lock_guard hopsLock(o.hopsMutex);
                // Only while this object still stands at that hop of the path.
                if (size_t(o.hops.size()) > record.hop && o.hops[qsizetype(record.hop)].is(this)) {
                    unbindAfter(o, record.hop);
                    bindAfter(observation, record.hop);
                }
            }
            Reflective* observer = o.observer.get();
            // An observation of several keys is registered on its root alone: this object.
            Reflective* root = o.keySet ? this : o.root.get();
            if (!observer || !root)
                continue;
            QVariantMap change{{NSKeyValueChangeKindKey, int(kind)}};
            if (o.options & ObservingNew) {
                const QVariant newValue = readValue(root, o.keyPath);
                if (kind == ChangeKind::Setting)
                    change.insert(NSKeyValueChangeNewKey, orNull(newValue));
                else if (kind != ChangeKind::Removal)
                    change.insert(NSKeyValueChangeNewKey, membersAt(newValue, indexes));
            }
            if ((o.options & ObservingOld) && record.oldValue.isValid())
                change.insert(NSKeyValueChangeOldKey, record.oldValue);
            if (kind != ChangeKind::Setting)
                change.insert(NSKeyValueChangeIndexesKey, QVariant::fromValue(indexes));
            // A key-set observation reports the key that actually changed; a path observation
            // reports its whole key path.
            observer->observeValueForKeyPath(o.keySet ? k : o.keyPath, root, change, o.context);
        }
    }
}

} // namespace pf
