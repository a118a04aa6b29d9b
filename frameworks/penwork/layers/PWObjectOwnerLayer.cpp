/*
 * Keeps a layer's drawable objects in a storage object whose class is chosen when the layer is
 * built or decoded. On top of that storage it adds selection, an object pending creation,
 * reordering, snapping, drawing and archiving. Edits go through insertObjects,
 * removeObjectsAtIndexes, applyMoves and reorderObjects; each registers its inverse with the undo
 * manager, wraps the storage change in change notices on the objects key, posts a layer
 * notification and marks the touched area for redisplay. The selection is a set of raw pointers,
 * and a list in stacking order is derived from it on demand and cached against the storage's
 * generation. The object pending creation has this layer as its container but stays outside the
 * storage, so index upkeep skips it while drawing still includes it.
 */
#include "frameworks/penwork/layers/PWObjectOwnerLayer.h"

#include "frameworks/penwork/drawables/PWDrawableObject.h"
#include "frameworks/penwork/layers/PWBSPDirectObjectStorage.h"
#include "frameworks/penwork/layers/PWDrawing.h"
#include "frameworks/penwork/layers/PWLinearObjectStorage.h"
#include "frameworks/penwork/styles/PWStyle.h"
#include "platform/foundation/ClassBuilder.h"
#include "platform/foundation/Exception.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/graphics/GraphicsContext.h"

#include <QMutex>

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

// Archive key for the object list; the next key holds the snapping flag in the same archive.
const QString kObjectsKey = QStringLiteral("pw_objects_objects");
const QString kSnapToObjectsKey = QStringLiteral("pw_objects_allowsSnapToObjects");
// User-defaults key under which the chosen storage class name persists between runs.
const QString kStorageClassDefault = QStringLiteral("kPWObjectOwnerLayerStorageClass");
// Key names passed to the change notices; they match the property names registered for observers.
const QString kObjects = QStringLiteral("objects");
const QString kSelection = QStringLiteral("selection");

// Guards the process-wide storage class pointer, which every layer construction reads and
// setStorageClass writes; a function-local static, so it exists before its first use.
QMutex& storageClassMutex()
{
    static QMutex mutex;
    return mutex;
}

// Takes the class named in user defaults only when it is a creatable PWObjectStorage subclass; an
// empty, unknown or unsuitable name falls back to PWBSPDirectObjectStorage.
const pf::Class* storageClassFromDefaults()
{
    const QString name = pf::UserDefaults::standard().stringForKey(kStorageClassDefault);
    const pf::Class* cls = name.isEmpty() ? nullptr : pf::Class::named(name);
    if (cls && cls->isSubclassOf(PWObjectStorage::staticClass()) && cls->canCreate())
        return cls;
    return &PWBSPDirectObjectStorage::staticClass();
}

// Returns a reference so setStorageClass can assign through it; user defaults are read once, on
// the first call.
const pf::Class*& currentStorageClass()
{
    static const pf::Class* cls = storageClassFromDefaults();
    return cls;
}

// Creates storage from the current class and falls back to a BSP direct storage when the result is
// null or not a PWObjectStorage. Only the constructor and initWithCoder call this, so a class
// change applies to layers built or decoded afterwards, not to existing ones.
pf::Ref<PWObjectStorage> makeStorage()
{
    auto storage = std::dynamic_pointer_cast<PWObjectStorage>(PWObjectOwnerLayer::storageClass().create());
    return storage ? storage : std::make_shared<PWBSPDirectObjectStorage>();
}

// What a selected object shows: its bounds and its handles, which can stand outside them (the
// rotation knob sits above the top edge); the knobs' own size is added by the views.
QRectF selectionExtent(const PWDrawableObject& object)
{
    return object.withKnobPoints(object.bounds(), object.containerTransform());
}

// An empty list yields a null rectangle, which redisplayObjects never passes on.
QRectF unitedBounds(const PWObjectOwnerLayer::ObjectList& objects)
{
    QRectF area;
    for (const auto& object : objects)
        area = area.united(object->bounds());
    return area;
}

} // namespace

// Registers the layer's scriptable surface: read-only properties, one settable property, methods
// by selector name and two class methods. The keyPathsAffecting calls tell observers of a derived
// value when its source key changes; for example, an observer of countOfSelection hears of every
// change to selection.
PF_DEFINE_CLASS(PWObjectOwnerLayer, PWLayer)
{
    b.protocol(pf::kCodingProtocol);
    b.property("objects", std::function<QVariant(const PWObjectOwnerLayer&)>([](const PWObjectOwnerLayer& layer) {
                   QVariantList list;
                   for (const auto& object : layer.objects())
                       list.append(pf::toVariant(object));
                   return QVariant(list);
               }),
               {});
    b.property("selection", &PWObjectOwnerLayer::selectionList);
    b.property("selectedAvailableObjects",
               std::function<QVariant(const PWObjectOwnerLayer&)>([](const PWObjectOwnerLayer& layer) {
                   QVariantList list;
                   for (const auto& object : layer.selectedAvailableObjects())
                       list.append(pf::toVariant(object));
                   return QVariant(list);
               }),
               {});
    b.property("countOfSelection", &PWObjectOwnerLayer::countOfSelection);
    b.property("countOfSelectedAvailableObjects", &PWObjectOwnerLayer::countOfSelectedAvailableObjects);
    b.property("singleSelection", &PWObjectOwnerLayer::singleSelection);
    b.property("allowsSnapToObjects", &PWObjectOwnerLayer::allowsSnapToObjects,
               &PWObjectOwnerLayer::setAllowsSnapToObjects);
    b.keyPathsAffecting("countOfSelection", {"selection"});
    b.keyPathsAffecting("countOfSelectedAvailableObjects", {"selection"});
    b.keyPathsAffecting("singleSelection", {"selection"});
    b.keyPathsAffecting("selectedAvailableObjects", {"selection"});
    b.keyPathsAffecting("countOfObjects", {"objects"});
    b.method("addObject:", &PWObjectOwnerLayer::addObject);
    b.method("removeObject:", &PWObjectOwnerLayer::removeObject);
    b.method("objectInObjectsAtIndex:", &PWObjectOwnerLayer::objectInObjectsAtIndex);
    b.method("replaceSelectionWithObject:", &PWObjectOwnerLayer::replaceSelectionWithObject);
    b.method("deselectAll", &PWObjectOwnerLayer::deselectAll);
    b.method("selectAll", &PWObjectOwnerLayer::selectAll);
    b.method("recordSelectionForUndo", &PWObjectOwnerLayer::recordSelectionForUndo);
    b.method("commitSelectionUndoWithActionName:", &PWObjectOwnerLayer::commitSelectionUndoWithActionName);
    b.method("removePendingObject", &PWObjectOwnerLayer::removePendingObject);
    b.method("addObjectPendingCreation:", &PWObjectOwnerLayer::addObjectPendingCreation);
    b.method("commitPendingObjectWithUndoActionName:", &PWObjectOwnerLayer::commitPendingObjectWithUndoActionName);
    b.classMethod("storageClass", [](const pf::Class&, const QVariantList&) {
        return QVariant(PWObjectOwnerLayer::storageClass().name());
    });
    // An argument that resolves to no class is ignored silently; a resolved class that is not a
    // creatable storage makes setStorageClass raise.
    b.classMethod("setStorageClass:", [](const pf::Class&, const QVariantList& arguments) {
        if (const pf::Class* cls = pf::Class::named(arguments.value(0).toString()))
            PWObjectOwnerLayer::setStorageClass(*cls);
        return QVariant();
    });
}

// The storage is made from the class that is current at the moment of construction.
PWObjectOwnerLayer::PWObjectOwnerLayer() : m_storage(makeStorage())
{
}

PWObjectOwnerLayer::~PWObjectOwnerLayer() = default;

const pf::Class& PWObjectOwnerLayer::storageClass()
{
    // The lock covers only the read of the pointer; the class object is returned by reference.
    QMutexLocker lock(&storageClassMutex());
    return *currentStorageClass();
}

// Validation comes before the lock, so a bad class raises and leaves the current class as it was.
// The name goes to user defaults after the lock is released, so storageClassFromDefaults picks it
// up on the next launch.
void PWObjectOwnerLayer::setStorageClass(const pf::Class& cls)
{
    if (!cls.isSubclassOf(PWObjectStorage::staticClass()) || !cls.canCreate())
        pf::raise(pf::NSInvalidArgumentException, QStringLiteral("%1 is not an object storage class").arg(cls.name()));
    {
        QMutexLocker lock(&storageClassMutex());
        currentStorageClass() = &cls;
    }
    pf::UserDefaults::standard().setObject(cls.name(), kStorageClassDefault);
}

// Objects -----------------------------------------------------------------------------------------

qint64 PWObjectOwnerLayer::countOfObjects() const
{
    return m_storage->count();
}

const std::vector<pf::Ref<PWDrawableObject>>& PWObjectOwnerLayer::objects() const
{
    return m_storage->objects();
}

PWObjectOwnerLayer::ObjectList PWObjectOwnerLayer::objectList() const
{
    // Copies the storage's vector into an ObjectList for callers that need that list type.
    return ObjectList(objects().begin(), objects().end());
}

pf::Ref<PWDrawableObject> PWObjectOwnerLayer::objectInObjectsAtIndex(qint64 index) const
{
    // Only existing indexes are accepted, from 0 to count minus 1.
    if (index < 0 || index >= countOfObjects())
        pf::raise(pf::NSRangeException,
                  QStringLiteral("object index %1 beyond bounds (count %2)").arg(index).arg(countOfObjects()));
    return m_storage->objectAtIndex(index);
}

qint64 PWObjectOwnerLayer::indexOfObject(const PWDrawableObject* object) const
{
    return m_storage->indexOfObject(object);
}

// Returns the storage indexes of the listed objects and leaves out any the layer does not hold.
// Example of the walk: with 80 objects, a list of 11 (more than 80/8 = 10) is matched in one pass,
// comparing each stored object with the next wanted one. If the list is out of stacking order or
// holds a foreign object, the pass ends with next short of the list size and the per-object lookup
// runs instead. With no objects at all, count/8 is 0, the walk finds nothing, and the lookup
// returns an empty set.
pf::IndexSet PWObjectOwnerLayer::indexesOfObjectsInArray(const ObjectList& objects) const
{
    const qint64 count = countOfObjects();
    if (objects.size() > count / 8) {
        // A good part of the layer listed in stacking order, as a selection is: one walk along
        // the order finds them, without building the index map of every object.
        pf::IndexSet inOrder;
        qsizetype next = 0;
        for (qint64 i = 0; i < count && next < objects.size(); ++i) {
            if (m_storage->objectAtIndex(i) == objects[next]) {
                inOrder.add(i);
                ++next;
            }
        }
        if (next == objects.size())
            return inOrder;
    }
    // Fallback path: one indexOfObject per listed object. kNotFound results are dropped, and
    // duplicates collapse in the set.
    pf::IndexSet indexes;
    for (const auto& object : objects) {
        const qint64 index = indexOfObject(object.get());
        if (index != pf::kNotFound)
            indexes.add(index);
    }
    return indexes;
}

// Raises on a null entry, on an object that already has a container, and on an object listed twice
// in one batch. insertObjects runs this before changing any state, so a rejected batch leaves the
// layer untouched.
void PWObjectOwnerLayer::checkNewObjects(const ObjectList& objects) const
{
    QSet<const PWDrawableObject*> seen;
    for (const auto& object : objects) {
        if (!object)
            pf::raise(pf::NSInvalidArgumentException, QStringLiteral("cannot add a nil object to a layer"));
        if (object->container() || seen.contains(object.get()))
            pf::raise(pf::NSInvalidArgumentException,
                      QStringLiteral("%1 already belongs to a layer or group").arg(object->description()));
        seen.insert(object.get());
    }
}

void PWObjectOwnerLayer::addObject(const pf::Ref<PWDrawableObject>& object)
{
    insertObject(object, countOfObjects());
}

void PWObjectOwnerLayer::addObjectsFromArray(const ObjectList& objects)
{
    // Appends above the current top: with 5 objects, adding 3 gives indexes 5, 6 and 7.
    insertObjects(objects, pf::IndexSet::range(countOfObjects(), objects.size()));
}

void PWObjectOwnerLayer::insertObject(const pf::Ref<PWDrawableObject>& object, qint64 index)
{
    insertObjects({object}, pf::IndexSet(index));
}

// Central insertion path. Preconditions are one index per object and a highest index below the
// count after insertion; for example, 5 objects plus 2 new ones allows indexes up to 6.
void PWObjectOwnerLayer::insertObjects(const ObjectList& objects, const pf::IndexSet& indexes)
{
    // An empty batch with no indexes does nothing; an empty batch that comes with indexes fails
    // the count check below and raises.
    if (objects.isEmpty() && indexes.isEmpty())
        return;
    if (indexes.count() != objects.size())
        pf::raise(pf::NSInvalidArgumentException,
                  QStringLiteral("%1 objects for %2 indexes").arg(objects.size()).arg(indexes.count()));
    if (indexes.lastIndex() >= countOfObjects() + objects.size())
        pf::raise(
            pf::NSRangeException,
            QStringLiteral("object index %1 beyond bounds (count %2)").arg(indexes.lastIndex()).arg(countOfObjects()));
    checkNewObjects(objects);
    if (RVUndoManager* manager = undoManager())
        manager->registerUndo(this, [this, objects] { removeObjectsInArray(objects); });
    willChange(pf::ChangeKind::Insertion, indexes, kObjects);
    // Containers are set before the storage insertion and before didChange, so observers see
    // objects already owned by this layer; holdsObject relies on this.
    for (const auto& object : objects)
        object->setContainer(this);
    m_storage->insertObjects(objects, indexes);
    didChange(pf::ChangeKind::Insertion, indexes, kObjects);
    pf::NotificationCenter::defaultCenter().post(kPWLayerDidAddObject, this);
    redisplayObjects(objects);
}

void PWObjectOwnerLayer::removeObject(const pf::Ref<PWDrawableObject>& object)
{
    removeObjectsInArray({object});
}

// Objects the layer does not hold are skipped; if none remain, removeObjectsAtIndexes returns at
// once.
void PWObjectOwnerLayer::removeObjectsInArray(const ObjectList& objects)
{
    removeObjectsAtIndexes(indexesOfObjectsInArray(objects));
}

// The order of steps matters. The objects are collected while the indexes still point at them. The
// selection is pruned so it never keeps a removed pointer. The area is redrawn while the objects
// are still in place. The undo reinserts the same objects at the same indexes. Containers are
// cleared only after the storage removal.
void PWObjectOwnerLayer::removeObjectsAtIndexes(const pf::IndexSet& indexes)
{
    if (indexes.isEmpty())
        return;
    if (indexes.lastIndex() >= countOfObjects())
        pf::raise(
            pf::NSRangeException,
            QStringLiteral("object index %1 beyond bounds (count %2)").arg(indexes.lastIndex()).arg(countOfObjects()));
    ObjectList removed;
    removed.reserve(indexes.count());
    indexes.forEach([&](qint64 index) { removed.append(m_storage->objectAtIndex(index)); });

    // The selection loses what goes: when that is all of it (a Delete) or none of it, without a
    // copy of the selection to take the objects out of one by one.
    qsizetype selectedRemoved = 0;
    for (const auto& object : removed)
        selectedRemoved += m_selection.contains(object.get()) ? 1 : 0;
    if (selectedRemoved == m_selection.size()) {
        setSelection({});
    } else if (selectedRemoved > 0) {
        QSet<const PWDrawableObject*> remaining = m_selection;
        for (const auto& object : removed)
            remaining.remove(object.get());
        setSelection(std::move(remaining));
    }

    redisplayObjects(removed);
    if (RVUndoManager* manager = undoManager())
        manager->registerUndo(this, [this, removed, indexes] { insertObjects(removed, indexes); });
    willChange(pf::ChangeKind::Removal, indexes, kObjects);
    m_storage->removeObjectsAtIndexes(indexes);
    for (const auto& object : removed)
        object->setContainer(nullptr);
    didChange(pf::ChangeKind::Removal, indexes, kObjects);
    pf::NotificationCenter::defaultCenter().post(kPWLayerDidRemoveObject, this);
}

// One move with notices, a reorder notification carrying both indexes, and a redraw of the moved
// object at its new place. It registers no undo; applyMoves and moveObjectsInArray register one
// themselves.
void PWObjectOwnerLayer::moveWithoutUndo(qint64 from, qint64 to)
{
    willChangeValueForKey(kObjects);
    m_storage->moveObject(from, to);
    didChangeValueForKey(kObjects);
    pf::NotificationCenter::defaultCenter().post(
        kPWLayerDidReorderObjects, this, {{QStringLiteral("old_index"), from}, {QStringLiteral("new_index"), to}});
    setNeedsDisplayInRect(m_storage->objectAtIndex(to)->bounds());
}

// Applies the moves in order, then registers the reverse sequence, so undo and redo alternate
// through this same method. Example: the moves (1,2) then (3,1) register the undo moves (1,3) then
// (2,1).
void PWObjectOwnerLayer::applyMoves(const std::vector<std::pair<qint64, qint64>>& moves)
{
    if (moves.empty())
        return;
    for (const auto& [from, to] : moves)
        moveWithoutUndo(from, to);
    // Each single move is undone by the opposite move, newest first.
    std::vector<std::pair<qint64, qint64>> inverse;
    for (auto it = moves.rbegin(); it != moves.rend(); ++it)
        inverse.emplace_back(it->second, it->first);
    if (RVUndoManager* manager = undoManager())
        manager->registerUndo(this, [this, inverse] { applyMoves(inverse); });
}

// An object the layer does not hold is ignored. The target must be an existing index, unlike
// insertion, where it may equal the count. A move to the object's own place registers nothing.
void PWObjectOwnerLayer::moveObject(const pf::Ref<PWDrawableObject>& object, qint64 index)
{
    const qint64 from = indexOfObject(object.get());
    if (from == pf::kNotFound)
        return;
    if (index < 0 || index >= countOfObjects())
        pf::raise(pf::NSRangeException,
                  QStringLiteral("object index %1 beyond bounds (count %2)").arg(index).arg(countOfObjects()));
    if (from != index)
        applyMoves({{from, index}});
}

// Trace with A B C D E at 0 to 4, moving D and B to index 0. The block sorts to (1,B),(3,D); none
// of it lies below 0, so staying is 0 and there is no anchor. B moves from 1 to 0, giving B A C D
// E. D then goes just above B, from 3 to 1, giving B D A C E. With index 5 instead, the anchor is
// E, and the result is A C E B D.
void PWObjectOwnerLayer::moveObjectsInArray(const ObjectList& objects, qint64 index)
{
    // The objects in stacking order, once each.
    std::vector<std::pair<qint64, const PWDrawableObject*>> block;
    QSet<const PWDrawableObject*> moving;
    for (const auto& object : objects) {
        const qint64 at = indexOfObject(object.get());
        if (at != pf::kNotFound && !moving.contains(object.get())) {
            moving.insert(object.get());
            block.emplace_back(at, object.get());
        }
    }
    if (block.empty())
        return;
    std::sort(block.begin(), block.end());
    // The index is clamped, so any index past the end puts the block at the top.
    index = std::clamp<qint64>(index, 0, countOfObjects());
    // Where the block goes among the objects that stay: after the first `staying` of them.
    qint64 movedBelow = 0;
    for (const auto& entry : block)
        if (entry.first < index)
            ++movedBelow;
    const qint64 staying = index - movedBelow;
    const PWDrawableObject* anchor = nullptr;
    qint64 seen = 0;
    for (const auto& object : this->objects()) {
        if (seen == staying)
            break;
        if (!moving.contains(object.get())) {
            anchor = object.get();
            ++seen;
        }
    }
    // Each object in turn goes just above the one placed before it (the first just above the
    // anchor): a sequence of single moves, each announced, that leaves the block together.
    std::vector<std::pair<qint64, qint64>> moves;
    const PWDrawableObject* previous = anchor;
    for (const auto& entry : block) {
        const qint64 from = indexOfObject(entry.second);
        // When the object sits below its target, taking it out first shifts the target down by
        // one; hence the decrement.
        qint64 to = previous ? indexOfObject(previous) + 1 : 0;
        if (from < to)
            --to;
        if (from != to) {
            moveWithoutUndo(from, to);
            moves.emplace_back(from, to);
        }
        previous = entry.second;
    }
    if (moves.empty())
        return;
    // Same undo form as in applyMoves, built only from the moves actually made.
    std::vector<std::pair<qint64, qint64>> inverse;
    for (auto it = moves.rbegin(); it != moves.rend(); ++it)
        inverse.emplace_back(it->second, it->first);
    if (RVUndoManager* manager = undoManager())
        manager->registerUndo(this, [this, inverse] { applyMoves(inverse); });
}

// Sets a whole new order in one step. It returns false and changes nothing when the sizes differ,
// when the order is already the current one, or when the list holds a null, an object not
// contained here, or a repeat.
bool PWObjectOwnerLayer::reorderObjects(const std::vector<pf::Ref<PWDrawableObject>>& order)
{
    const std::vector<pf::Ref<PWDrawableObject>>& current = objects();
    if (order.size() != current.size() || order == current)
        return false;
    QSet<const PWDrawableObject*> seen;
    seen.reserve(qsizetype(order.size()));
    for (const auto& object : order) {
        if (!object || object->container() != this || seen.contains(object.get()))
            return false;
        seen.insert(object.get());
    }
    // Only objects whose position changed are redrawn: reordering A B C to A C B redraws B's
    // bounds united with C's.
    QRectF moved;
    for (size_t i = 0; i < order.size(); ++i)
        if (order[i] != current[i])
            moved = moved.united(order[i]->bounds());
    // current is the reference returned by objects(), so its copy for the undo is taken before
    // setOrder.
    std::vector<pf::Ref<PWDrawableObject>> previous = current;
    if (RVUndoManager* manager = undoManager())
        manager->registerUndo(this, [this, previous] { reorderObjects(previous); });
    willChangeValueForKey(kObjects);
    m_storage->setOrder(order);
    didChangeValueForKey(kObjects);
    pf::NotificationCenter::defaultCenter().post(kPWLayerDidReorderObjects, this);
    if (!moved.isNull())
        setNeedsDisplayInRect(moved);
    return true;
}

PWObjectOwnerLayer::ObjectList PWObjectOwnerLayer::objectsInRect(const QRectF& rect) const
{
    // The storage does the spatial query; invisible objects are dropped afterwards.
    ObjectList found = m_storage->objectsIntersectingRect(rect);
    found.removeIf([](const pf::Ref<PWDrawableObject>& object) { return !object->visible(); });
    return found;
}

pf::Ref<PWDrawableObject> PWObjectOwnerLayer::hitObject(const QPointF& point) const
{
    // Returns the first object in the storage's list for the point that is visible and passes its
    // own hit test, or null if there is none.
    for (const auto& object : m_storage->objectsAtPoint(point))
        if (object->visible() && object->hitTest(point))
            return object;
    return nullptr;
}

void PWObjectOwnerLayer::redisplayObjects(const ObjectList& objects)
{
    if (!objects.isEmpty())
        setNeedsDisplayInRect(unitedBounds(objects));
}

// Pending creation --------------------------------------------------------------------------------

void PWObjectOwnerLayer::addObjectPendingCreation(const pf::Ref<PWDrawableObject>& object)
{
    // A pending object is drawn by the layer and has it as container, but it is in neither the
    // storage nor the selection; commitPendingObjectWithUndoActionName turns it into a stored
    // object.
    if (!object)
        pf::raise(pf::NSInvalidArgumentException, QStringLiteral("cannot hold a nil pending object"));
    // Handing in the current pending object again does nothing.
    if (object == m_pending)
        return;
    // Any earlier pending object is let go before the container check below runs.
    removePendingObject();
    if (object->container())
        pf::raise(pf::NSInvalidArgumentException,
                  QStringLiteral("%1 already belongs to a layer or group").arg(object->description()));
    m_pending = object;
    object->setPendingCreation(true);
    object->setContainer(this);
    setNeedsDisplayInRect(object->bounds());
}

void PWObjectOwnerLayer::removePendingObject()
{
    if (!m_pending)
        return;
    pf::Ref<PWDrawableObject> pending = std::move(m_pending);
    m_pending.reset();
    // The redraw uses the bounds while the object still has its container.
    setNeedsDisplayInRect(pending->bounds());
    pending->setContainer(nullptr);
    pending->setPendingCreation(false);
}

void PWObjectOwnerLayer::commitPendingObjectWithUndoActionName(const QString& name)
{
    if (!m_pending)
        return;
    // A reference is held first, because removePendingObject clears m_pending and the container,
    // and addObject requires an object with no container.
    pf::Ref<PWDrawableObject> object = m_pending;
    removePendingObject();
    addObject(object);
    // addObject has already registered the undo; this only names it, and an empty name leaves
    // whatever name was set elsewhere.
    if (RVUndoManager* manager = undoManager(); manager && !name.isEmpty())
        manager->setActionName(name);
}

// Selection --------------------------------------------------------------------------------------

PWObjectOwnerLayer::ObjectList PWObjectOwnerLayer::selection() const
{
    // The cached list is reused while it is valid and the storage generation matches the one it
    // was built against. The generation check lets a storage-side change relist the selection even
    // though setSelection was not called. The base-object copy is cleared because it is derived
    // from this list.
    if (m_selectionListValid && m_selectionListGeneration == m_storage->generation())
        return m_selectionList;
    m_selectionObjectsValid = false;
    m_selectionObjects.clear();
    m_selectionList = listSelection();
    m_selectionListGeneration = m_storage->generation();
    m_selectionListValid = true;
    return m_selectionList;
}

// Base-class view of the same cached list, rebuilt only after selection() has relisted.
QList<pf::Ref<pf::Object>> PWObjectOwnerLayer::selectionAsObjects() const
{
    selection(); // lists the selection anew where it or the storage changed
    if (!m_selectionObjectsValid) {
        m_selectionObjects.reserve(m_selectionList.size());
        for (const pf::Ref<PWDrawableObject>& object : std::as_const(m_selectionList))
            m_selectionObjects.append(object);
        m_selectionObjectsValid = true;
    }
    return m_selectionObjects;
}

// Called on every selection change and on decoding; it also drops the cached frames area used
// while dragging.
void PWObjectOwnerLayer::forgetSelectionList()
{
    m_selectionFramesAreaValid = false;
    m_selectionListValid = false;
    m_selectionList.clear(); // holds no object the selection let go
    m_selectionObjectsValid = false;
    m_selectionObjects.clear();
}

// Lists the selected objects in stacking order. For a selection larger than an eighth of the layer
// (for example, more than 10 of 80), the storage walks its own order. Otherwise each object is
// looked up and the index pairs are sorted; on that path, pointers the storage does not find are
// left out.
PWObjectOwnerLayer::ObjectList PWObjectOwnerLayer::listSelection() const
{
    if (m_selection.size() > countOfObjects() / 8)
        return m_storage->inStackingOrder(m_selection); // nothing to sort
    std::vector<std::pair<qint64, const PWDrawableObject*>> ordered;
    ordered.reserve(size_t(m_selection.size()));
    for (const PWDrawableObject* object : m_selection)
        if (const qint64 index = indexOfObject(object); index != pf::kNotFound)
            ordered.emplace_back(index, object);
    std::sort(ordered.begin(), ordered.end());
    ObjectList out;
    out.reserve(qsizetype(ordered.size()));
    for (const auto& entry : ordered)
        out.append(m_storage->objectAtIndex(entry.first));
    return out;
}

QVariantList PWObjectOwnerLayer::selectionList() const
{
    QVariantList list;
    for (const auto& object : selection())
        list.append(pf::toVariant(object));
    return list;
}

PWObjectOwnerLayer::ObjectList PWObjectOwnerLayer::selectedAvailableObjects() const
{
    // Keeps the visible, unlocked objects of the selection, still in stacking order.
    ObjectList out = selection();
    out.removeIf([](const pf::Ref<PWDrawableObject>& object) { return !object->visible() || object->locked(); });
    return out;
}

qint64 PWObjectOwnerLayer::countOfSelectedAvailableObjects() const
{
    // Counts straight from the set, without building the ordered list.
    qint64 count = 0;
    for (const PWDrawableObject* object : m_selection)
        if (object->visible() && !object->locked())
            ++count;
    return count;
}

pf::Ref<PWDrawableObject> PWObjectOwnerLayer::singleSelection() const
{
    // The set holds raw pointers; the lookup turns the single one back into a Ref, giving null
    // when the storage does not hold it.
    if (m_selection.size() != 1)
        return nullptr;
    const qint64 index = indexOfObject(*m_selection.begin());
    return index == pf::kNotFound ? nullptr : m_storage->objectAtIndex(index);
}

bool PWObjectOwnerLayer::isSelectedObject(const PWDrawableObject* object) const
{
    return m_selection.contains(object);
}

bool PWObjectOwnerLayer::showsHandlesOfObject(const PWDrawableObject* object) const
{
    // Handles are shown per object only when the selection is not marked by frames.
    return !marksSelectionByFrames() && m_selection.contains(object);
}

PWObjectOwnerLayer::ObjectList PWObjectOwnerLayer::selectedObjectsRespondingToSelector(const QString& selector) const
{
    ObjectList out = selection();
    out.removeIf([&selector](const pf::Ref<PWDrawableObject>& object) { return !object->respondsTo(selector); });
    return out;
}

// Redraws only what changes: objects that leave, objects that arrive, and, when the marking style
// differs between the old and new selection, every object of both. Example: with A selected,
// adding B in the same style redraws only B's extent.
void PWObjectOwnerLayer::setSelection(QSet<const PWDrawableObject*> objects)
{
    if (objects == m_selection)
        return;
    // What each side drew: handles for a few objects, the frame of the bounds for many.
    const bool oldFrames = marksSelectionByFrames();
    const bool newFrames = marksByFrames(objects.size());
    auto drawn = [](const PWDrawableObject& object, bool frame) {
        return frame ? object.bounds() : selectionExtent(object);
    };
    QRectF changed;
    for (const PWDrawableObject* object : m_selection)
        if (!objects.contains(object) || oldFrames != newFrames)
            changed = changed.united(drawn(*object, oldFrames));
    for (const PWDrawableObject* object : objects)
        if (!m_selection.contains(object) || oldFrames != newFrames)
            changed = changed.united(drawn(*object, newFrames));
    // The notices wrap both the swap and the cache reset, so an observer that asks during
    // didChange gets a freshly listed selection.
    willChangeValueForKey(kSelection);
    m_selection = std::move(objects);
    forgetSelectionList();
    didChangeValueForKey(kSelection);
    // Handles reach a little beyond the bounds.
    if (!changed.isNull())
        setNeedsDisplayInRect(changed.adjusted(-8, -8, 8, 8));
    pf::NotificationCenter::defaultCenter().post(kPWLayerSelectionDidChange, this);
}

void PWObjectOwnerLayer::replaceSelectionWithObject(const pf::Ref<PWDrawableObject>& object)
{
    exchangeSelectionWithObjectsFromArray(object ? ObjectList{object} : ObjectList{});
}

bool PWObjectOwnerLayer::holdsObject(const PWDrawableObject* object) const
{
    // The layer is the container of its objects from the moment they come in until they leave,
    // and of the object pending creation, which is not yet one of them. Asking the object saves
    // a look-up among many thousands (and the index that an edit leaves to be rebuilt).
    return object && object != m_pending.get() && object->container() == this;
}

// Replaces the selection. Objects the layer does not hold, including nulls and the pending object,
// are dropped rather than raising.
void PWObjectOwnerLayer::exchangeSelectionWithObjectsFromArray(const ObjectList& objects)
{
    QSet<const PWDrawableObject*> selection;
    selection.reserve(objects.size());
    for (const auto& object : objects)
        if (holdsObject(object.get()))
            selection.insert(object.get());
    setSelection(std::move(selection));
}

void PWObjectOwnerLayer::addObjectToSelection(const pf::Ref<PWDrawableObject>& object)
{
    addObjectsToSelection({object});
}

void PWObjectOwnerLayer::addObjectsToSelection(const ObjectList& objects)
{
    // Adds to the current selection with the same filtering; an object already selected stays
    // once, since the set keeps one of each.
    QSet<const PWDrawableObject*> selection = m_selection;
    for (const auto& object : objects)
        if (holdsObject(object.get()))
            selection.insert(object.get());
    setSelection(std::move(selection));
}

void PWObjectOwnerLayer::removeObjectFromSelection(const pf::Ref<PWDrawableObject>& object)
{
    removeObjectsFromSelection({object});
}

void PWObjectOwnerLayer::removeObjectsFromSelection(const ObjectList& objects)
{
    // Removing an object that is not selected is harmless: setSelection then sees an equal set and
    // returns.
    QSet<const PWDrawableObject*> selection = m_selection;
    for (const auto& object : objects)
        selection.remove(object.get());
    setSelection(std::move(selection));
}

void PWObjectOwnerLayer::selectAll()
{
    // Hidden and locked objects are skipped, so the result can be smaller than the object list.
    QSet<const PWDrawableObject*> selection;
    selection.reserve(qsizetype(objects().size()));
    for (const auto& object : objects())
        if (object->visible() && !object->locked())
            selection.insert(object.get());
    setSelection(std::move(selection));
}

void PWObjectOwnerLayer::deselectAll()
{
    setSelection({});
}

void PWObjectOwnerLayer::recordSelectionForUndo()
{
    // Takes a snapshot in stacking order for commitSelectionUndoWithActionName to compare against.
    m_recordedSelection = selection();
    m_hasRecordedSelection = true;
}

void PWObjectOwnerLayer::restoreSelection(const ObjectList& objects)
{
    // Registers the current selection as its own undo before switching, so undo and redo alternate
    // through this method.
    if (RVUndoManager* manager = undoManager()) {
        const ObjectList current = selection();
        manager->registerUndo(this, [this, current] { restoreSelection(current); });
    }
    exchangeSelectionWithObjectsFromArray(objects);
}

// Compares the snapshot with the current selection as sets, so a change of order alone counts as
// no change. An undo is registered only when the two differ and an undo manager exists. The
// snapshot is cleared either way, and the action name is set even when nothing was recorded.
void PWObjectOwnerLayer::commitSelectionUndoWithActionName(const QString& name)
{
    RVUndoManager* manager = undoManager();
    if (m_hasRecordedSelection) {
        QSet<const PWDrawableObject*> recorded;
        for (const auto& object : m_recordedSelection)
            recorded.insert(object.get());
        if (manager && recorded != m_selection) {
            const ObjectList previous = m_recordedSelection;
            manager->registerUndo(this, [this, previous] { restoreSelection(previous); });
        }
        m_recordedSelection.clear();
        m_hasRecordedSelection = false;
    }
    if (manager && !name.isEmpty())
        manager->setActionName(name);
}

// Snapping ------------------------------------------------------------------------------------------

void PWObjectOwnerLayer::setAllowsSnapToObjects(bool allows)
{
    if (allows == m_allowsSnapToObjects)
        return;
    setObservedValue(m_allowsSnapToObjects, allows, QStringLiteral("allowsSnapToObjects"));
    pf::NotificationCenter::defaultCenter().post(kPWLayerDidChangeSnapToObjects, this);
}

// Snaps to object points first, unless controlFlag is set or snapping is off. Each visible object
// near the point, other than the one passed in, offers its logical-bounds corners, centre and
// location, and the nearest within kObjectSnapTolerance wins. Because the test is <=, a later
// candidate at equal distance replaces an earlier one. With no object point found, the grid
// applies, then the guides unless controlFlag is set; with no drawing the point is returned as it
// is.
QPointF PWObjectOwnerLayer::snappedMousePoint(const QPointF& point, const PWDrawableObject* object,
                                              bool controlFlag) const
{
    PWDrawing* drawing = this->drawing();
    if (!controlFlag && m_allowsSnapToObjects) {
        const double tolerance = kObjectSnapTolerance;
        // The search box is a square of side twice the tolerance t, centred on the point. A
        // candidate in its corner lies t times the square root of 2 away and fails the distance
        // test.
        const QRectF near(point.x() - tolerance, point.y() - tolerance, 2 * tolerance, 2 * tolerance);
        std::optional<QPointF> best;
        double bestDistance = tolerance;
        for (const auto& other : m_storage->objectsIntersectingRect(near)) {
            if (other.get() == object || !other->visible())
                continue;
            const QRectF r = other->logicalBounds();
            for (const QPointF& candidate :
                 {r.topLeft(), r.topRight(), r.bottomLeft(), r.bottomRight(), r.center(), other->location()}) {
                const double distance = std::hypot(candidate.x() - point.x(), candidate.y() - point.y());
                if (distance <= bestDistance) {
                    bestDistance = distance;
                    best = candidate;
                }
            }
        }
        if (best)
            return *best;
    }
    if (!drawing)
        return point;
    const QPointF onGrid = drawing->snapToGrid(point, controlFlag);
    return controlFlag ? onGrid : drawing->snapToGuides(onGrid);
}

void PWObjectOwnerLayer::replaceStyles(const QHash<const PWStyle*, pf::Ref<PWStyle>>& replacements)
{
    // Each object maps its own style pointers; the layer only forwards the table.
    for (const auto& object : objects())
        object->replaceStyles(replacements);
}

// Drawing and container -------------------------------------------------------------------------

void PWObjectOwnerLayer::drawInContext(pf::GraphicsContext& context, const QRectF& rect, bool showingHighlighting)
{
    // Objects draw into the current context: make sure it is this one.
    std::optional<pf::GraphicsContextScope> scope;
    if (pf::GraphicsContext::current() != &context)
        scope.emplace(context.painter(), context.isFlipped(), context.isDrawingToScreen());
    // A null rect means draw everything; otherwise the storage supplies the objects meeting the
    // rect.
    const ObjectList visibleObjects = rect.isNull() ? objectList() : m_storage->objectsIntersectingRect(rect);
    for (const auto& object : visibleObjects)
        if (object->visible())
            object->drawContent();
    // The pending object is outside the storage, so it is tested by its bounds here and drawn
    // last, over the others.
    if (m_pending && (rect.isNull() || PWObjectStorage::meets(m_pending->bounds(), rect)))
        m_pending->drawContent();
}

void PWObjectOwnerLayer::drawSelection(const QRectF& rect) const
{
    // Needs a current context, so callers draw inside drawInContext or their own scope; without
    // one, nothing is drawn.
    pf::GraphicsContext* context = pf::GraphicsContext::current();
    if (!context)
        return;
    if (marksSelectionByFrames()) {
        QVector<QRectF> frames;
        frames.reserve(m_selection.size());
        // In stacking order, the order the objects mostly lie in memory: the set's own order
        // visits them at random, a fetch from memory each where they do not fit the cache.
        for (const pf::Ref<PWDrawableObject>& object : selection()) {
            if (!object->visible())
                continue;
            // Frames shift by the drag offset set through setSelectionFramesOffset, while the
            // objects themselves stay where they are.
            const QRectF frame = object->bounds().translated(m_selectionFramesOffset);
            if (rect.isNull() || PWObjectStorage::meets(frame, rect))
                frames.append(frame);
        }
        pf::GraphicsStateSaver saver(context);
        QPainter& painter = context->painter();
        // The colour each of them marks itself in.
        QPen pen((*m_selection.cbegin())->selectionMarkColour());
        pen.setCosmetic(true);
        pen.setWidthF(1.0);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.setRenderHint(QPainter::Antialiasing, false);
        // All frames go in one drawRects call, with a cosmetic one-pixel pen.
        painter.drawRects(frames);
        return;
    }
    // Handle mode: each visible selected object draws its own state when its extent, widened by
    // the same 8 points that setSelection redraws, meets the rect.
    for (const auto& object : selection())
        if (object->visible()
            && (rect.isNull() || PWObjectStorage::meets(selectionExtent(*object).adjusted(-8, -8, 8, 8), rect)))
            object->drawSelectedState();
}

// Example: dragging a frame-marked selection whose bounds union is (0,0,100,50) from offset (0,0)
// to (10,0) redraws (-2,-2,104,54) and (8,-2,104,54).
void PWObjectOwnerLayer::setSelectionFramesOffset(const QPointF& offset)
{
    if (offset == m_selectionFramesOffset)
        return;
    // The objects stay where they are until the move ends: their frames' area is measured as it
    // begins, not again at each step of the drag.
    if (!m_selectionFramesAreaValid) {
        m_selectionFramesArea = QRectF();
        if (marksSelectionByFrames())
            for (const pf::Ref<PWDrawableObject>& object : selection())
                m_selectionFramesArea = m_selectionFramesArea.united(object->bounds());
        m_selectionFramesAreaValid = true;
    }
    const QRectF frames = m_selectionFramesArea;
    const QPointF old = std::exchange(m_selectionFramesOffset, offset);
    if (offset.isNull())
        m_selectionFramesAreaValid = false; // the move is over, and its objects may have moved
    // In handle mode the area stays null, so nothing is redrawn here.
    if (frames.isNull())
        return;
    // A frame is drawn one pixel wide around the bounds.
    setNeedsDisplayInRect(frames.translated(old).adjusted(-2, -2, 2, 2));
    setNeedsDisplayInRect(frames.translated(offset).adjusted(-2, -2, 2, 2));
}

bool PWObjectOwnerLayer::shouldAutoActivateWithEvent(const QPointF& point, Qt::KeyboardModifiers modifiers) const
{
    // Whether the layer auto-activates depends only on it being allowed to become active and on a
    // hit at the point.
    return layerMayBecomeActive() && hitLayer(point);
}

PWImageDataManager* PWObjectOwnerLayer::imageManager() const
{
    PWDrawing* drawing = this->drawing();
    return drawing ? drawing->imageManager() : nullptr;
}

QVariant PWObjectOwnerLayer::metadataObjectForKey(const QString& key) const
{
    PWDrawing* drawing = this->drawing();
    // Without a drawing, or with an empty stored string, the result is an invalid QVariant.
    const QString value = drawing ? drawing->stringForKey(key) : QString();
    return value.isEmpty() ? QVariant() : QVariant(value);
}

// The pending object is not in the storage, so only stored objects update the index; the given
// rect is redrawn in every case.
void PWObjectOwnerLayer::objectNeedsDisplayInRect(PWDrawableObject* object, const QRectF& rect)
{
    // A style change alters the bounds without a geometry change: keep the index in step.
    if (object && object != m_pending.get())
        m_storage->objectDidChangeBounds(object);
    setNeedsDisplayInRect(rect);
}

// Redraws both where the object was and where it is now, so a move leaves no trace; a null object
// is ignored.
void PWObjectOwnerLayer::objectDidChangeGeometry(PWDrawableObject* object, const QRectF& oldBounds)
{
    if (!object)
        return;
    if (object != m_pending.get())
        m_storage->objectDidChangeBounds(object);
    setNeedsDisplayInRect(oldBounds);
    setNeedsDisplayInRect(object->bounds());
}

// Archiving -----------------------------------------------------------------------------------------

void PWObjectOwnerLayer::encodeWithCoder(pf::KeyedArchiver& coder) const
{
    // Encodes the stored objects in stacking order and the snapping flag; the selection and any
    // pending object are not archived.
    PWLayer::encodeWithCoder(coder);
    coder.encodeObjectList(objects(), kObjectsKey);
    coder.encodeBool(m_allowsSnapToObjects, kSnapToObjectsKey);
}

void PWObjectOwnerLayer::initWithCoder(pf::KeyedUnarchiver& coder)
{
    PWLayer::initWithCoder(coder);
    // Fresh storage from the class current now, with the cached selection data dropped, before any
    // object is decoded.
    m_storage = makeStorage();
    forgetSelectionList();
    ObjectList decoded;
    const QList<pf::Ref<pf::Object>> stored = coder.decodeObjectList(kObjectsKey);
    decoded.reserve(stored.size());
    for (const pf::Ref<pf::Object>& value : stored) {
        auto object = std::dynamic_pointer_cast<PWDrawableObject>(value);
        // A damaged archive may list an object twice or in two layers: keep the first (taken
        // objects have this layer as their container at once, so a repeat is seen as taken).
        if (!object || object->container())
            continue;
        object->setContainer(this);
        decoded.append(object);
    }
    // Decoded objects go into the storage as one batch at indexes 0 to n-1, directly, with no
    // undo, change notices or notifications.
    m_storage->insertObjects(decoded, pf::IndexSet::range(0, decoded.size()));
    m_allowsSnapToObjects = coder.decodeBool(kSnapToObjectsKey);
}

pf::Ref<pf::Object> PWObjectOwnerLayer::sequenceForSymbolMaster(const pf::Ref<pf::Object>&)
{
    return nullptr;
}
