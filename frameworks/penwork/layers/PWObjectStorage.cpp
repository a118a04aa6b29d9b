/*
 * Keeps a layer's drawable objects in one vector in stacking order, and looks up an object's index
 * through a hash from object to index that is rebuilt only when needed. Every edit of the vector
 * bumps the generation. Appending at the end extends the hash in place; any other insert, removal,
 * move or new order marks it stale, so the next lookup rebuilds it in one pass. Subclasses hear of
 * insertions after the vector has changed and of removals before it does, through didInsert and
 * willRemove.
 */
#include "frameworks/penwork/layers/PWObjectStorage.h"

#include "frameworks/penwork/drawables/PWDrawableObject.h"
#include "platform/foundation/ClassBuilder.h"

#include <algorithm>
#include <functional>

PF_DEFINE_CLASS(PWObjectStorage, pf::Object)
{
    b.property("count", &PWObjectStorage::count);
}

PWObjectStorage::PWObjectStorage() = default;

PWObjectStorage::~PWObjectStorage() = default;

// Const because the hash is a cache: indexOfObject and orderedRefs call this lazily from const
// queries.
void PWObjectStorage::rebuildIndexMap() const
{
    m_indexes.clear();
    m_indexes.reserve(qsizetype(m_objects.size()));
    for (size_t i = 0; i < m_objects.size(); ++i)
        m_indexes.insert(m_objects[i].get(), qint64(i));
    m_indexesValid = true;
}

qint64 PWObjectStorage::indexOfObject(const PWDrawableObject* object) const
{
    // Null is answered without touching the cache, so asking for it never forces a rebuild.
    if (!object)
        return pf::kNotFound;
    if (!m_indexesValid)
        rebuildIndexMap();
    auto it = m_indexes.constFind(object);
    return it == m_indexes.cend() ? pf::kNotFound : it.value();
}

void PWObjectStorage::insertObjects(const QList<pf::Ref<PWDrawableObject>>& objects, const pf::IndexSet& indexes)
{
    if (objects.isEmpty())
        return;
    const qint64 first = count();
    // Only the first index is checked: the new objects are taken to fill the end. With 5 objects
    // and indexes {5,6}, the new ones land at 5 and 6.
    if (indexes.firstIndex() == first) {
        // The common case (a layer filled as a drawing opens or a file is imported): the new
        // objects go at the end in one batch.
        m_objects.insert(m_objects.end(), objects.cbegin(), objects.cend());
        ++m_generation;
        // Existing entries keep their indexes when objects are appended, so a valid map stays
        // valid by adding only the new entries.
        if (m_indexesValid) {
            m_indexes.reserve(qsizetype(m_objects.size()));
            for (size_t i = size_t(first); i < m_objects.size(); ++i)
                m_indexes.insert(m_objects[i].get(), qint64(i));
        }
        didInsert(objects);
        return;
    }
    // Merge in one pass: every index of the set takes the next new object.
    std::vector<pf::Ref<PWDrawableObject>> merged;
    merged.reserve(m_objects.size() + size_t(objects.size()));
    qsizetype next = 0;
    size_t old = 0;
    const qint64 total = count() + objects.size();
    // Example: [A,B,C] with new [X,Y] at {0,3} gives a total of 5, filled as X,A,B,Y,C. Each old
    // object moves once, and the shifted indexes make the map stale.
    for (qint64 i = 0; i < total; ++i) {
        if (next < objects.size() && indexes.contains(i))
            merged.push_back(objects[next++]);
        else if (old < m_objects.size())
            merged.push_back(std::move(m_objects[old++]));
    }
    m_objects = std::move(merged);
    ++m_generation;
    m_indexesValid = false;
    didInsert(objects);
}

void PWObjectStorage::removeObjectsAtIndexes(const pf::IndexSet& indexes)
{
    if (indexes.isEmpty())
        return;
    std::vector<const PWDrawableObject*> leaving;
    leaving.reserve(size_t(indexes.count()));
    // Indexes past the end are left out of the hook's list, and the hook runs while the objects
    // are still held.
    indexes.forEach([&](qint64 index) {
        if (index >= 0 && index < count())
            leaving.push_back(m_objects[size_t(index)].get());
    });
    willRemove(leaving);
    size_t write = 0;
    // Compacts in place, keeping the survivors in their order.
    for (size_t read = 0; read < m_objects.size(); ++read) {
        if (indexes.contains(qint64(read)))
            continue;
        if (write != read)
            m_objects[write] = std::move(m_objects[read]);
        ++write;
    }
    m_objects.resize(write);
    ++m_generation;
    m_indexesValid = false;
}

void PWObjectStorage::moveObject(qint64 from, qint64 to)
{
    if (from == to)
        return;
    ++m_generation;
    auto first = m_objects.begin();
    // Example with [A,B,C,D]: from 1 to 3 gives [A,C,D,B]; from 3 to 1 gives [A,D,B,C]. The
    // indexes are not checked here.
    if (from < to)
        std::rotate(first + from, first + from + 1, first + to + 1);
    else
        std::rotate(first + to, first + from, first + from + 1);
    m_indexesValid = false;
}

void PWObjectStorage::setOrder(std::vector<pf::Ref<PWDrawableObject>> order)
{
    m_objects = std::move(order);
    ++m_generation;
    m_indexesValid = false;
}

QList<pf::Ref<PWDrawableObject>> PWObjectStorage::inStackingOrder(const QSet<const PWDrawableObject*>& objects) const
{
    QList<pf::Ref<PWDrawableObject>> out;
    out.reserve(objects.size());
    // Costs one pass over every held object, however few are asked for. Objects not held are
    // skipped.
    for (const pf::Ref<PWDrawableObject>& object : m_objects)
        if (objects.contains(object.get()))
            out.append(object);
    return out;
}

QList<pf::Ref<PWDrawableObject>> PWObjectStorage::orderedRefs(const std::vector<const PWDrawableObject*>& objects,
                                                              bool topmostFirst) const
{
    QList<pf::Ref<PWDrawableObject>> out;
    // More than an eighth of the layer takes the full pass; otherwise the map is used and sorted.
    // With 1000 objects, 126 objects take the pass and 125 use the map.
    if (objects.size() > m_objects.size() / 8) {
        // A good part of the layer (a Select All): one pass over the stacking order picks them
        // in order, with no index map to rebuild and nothing to sort.
        out = inStackingOrder(QSet<const PWDrawableObject*>(objects.cbegin(), objects.cend()));
        if (topmostFirst)
            std::reverse(out.begin(), out.end());
        return out;
    }
    if (!m_indexesValid)
        rebuildIndexMap();
    std::vector<qint64> indexes;
    indexes.reserve(objects.size());
    for (const PWDrawableObject* object : objects)
        if (auto it = m_indexes.constFind(object); it != m_indexes.cend())
            indexes.push_back(it.value());
    if (topmostFirst)
        std::sort(indexes.begin(), indexes.end(), std::greater<>());
    else
        std::sort(indexes.begin(), indexes.end());
    out.reserve(qsizetype(indexes.size()));
    for (qint64 index : indexes)
        out.append(m_objects[size_t(index)]);
    return out;
}
