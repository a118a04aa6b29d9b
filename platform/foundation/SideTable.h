#pragma once

// The lazily made per-object state behind Reflective: the liveness token and the table of
// observations. Internal to the foundation layer.

#include "platform/foundation/Reflective.h"

#include <QHash>
#include <QStringList>
#include <QVarLengthArray>

#include <algorithm>

#include <memory>
#include <mutex>
#include <vector>

namespace pf {

// An object referred to without being kept alive.
struct WeakHandle {
    Reflective* pointer = nullptr;
    std::weak_ptr<void> alive;
    Reflective* get() const { return alive.expired() ? nullptr : pointer; }
    bool is(const Reflective* other) const { return pointer == other && !alive.expired(); }
};

WeakHandle weakHandle(const Reflective* object);

// One observer's observation of one key path from its root object; registered on every
// object along the path, one hop per key.
struct PathObservation {
    WeakHandle observer;
    WeakHandle root;
    QString keyPath;
    QStringList keys;
    // Set instead of a key path by an observation of several keys at once.
    Reflective::ObservedKeys keySet;
    // Registered on many objects at once (a KeysObservation): taking it off one object leaves
    // it active on the others, and it has no root of its own.
    bool sharedByRoots = false;
    ObservingOptions options = 0;
    void* context = nullptr;
    std::atomic<bool> active{true};
    // hops[i] is the object observed for keys[i]; hops[0] is the root. Most observations are
    // of keys of the root alone: their one hop takes no memory of its own, so that observing
    // thousands of selected objects costs one allocation each, not two.
    std::mutex hopsMutex;
    QVarLengthArray<WeakHandle, 2> hops;
};

struct Registration {
    QString key; // empty for an observation of several keys
    std::shared_ptr<PathObservation> observation;
    size_t hop = 0;

    bool matches(const QString& changed) const
    {
        // A short list: comparing in turn is cheaper than hashing the changed key.
        return key.isEmpty() ? observation->keySet->contains(changed) : key == changed;
    }
};

// What a will-change captured for its did-change.
struct PendingChange {
    std::shared_ptr<PathObservation> observation;
    size_t hop = 0;
    QVariant oldValue;
};

// The changes of one key under way on an object, innermost last.
struct PendingKey {
    QString key;
    std::vector<std::vector<PendingChange>> changes;
};

struct SideTable {
    std::shared_ptr<int> liveness = std::make_shared<int>(0);
    std::recursive_mutex mutex;
    std::vector<Registration> registrations;
    // Only the keys of the changes under way: a handful, searched in turn.
    std::vector<PendingKey> pending;

    // Drops the registrations of observations that ended everywhere at once (a whole
    // selection's, stopped without visiting each object). Call with the mutex held.
    void dropQuietRegistrations()
    {
        std::erase_if(registrations, [](const Registration& r) { return !r.observation->active; });
    }

    std::vector<PendingKey>::iterator pendingFor(const QString& key)
    {
        return std::find_if(pending.begin(), pending.end(), [&](const PendingKey& p) { return p.key == key; });
    }
};

} // namespace pf
