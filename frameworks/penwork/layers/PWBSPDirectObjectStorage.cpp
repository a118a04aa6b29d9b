#include "frameworks/penwork/layers/PWBSPDirectObjectStorage.h"

#include "frameworks/penwork/drawables/PWDrawableObject.h"
#include "frameworks/penwork/layers/PWBandedDrawing.h"
#include "platform/foundation/ClassBuilder.h"
#include "platform/foundation/ParallelRanges.h"

#include <algorithm>
#include <cmath>

PF_DEFINE_CLASS(PWBSPDirectObjectStorage, PWObjectStorage)
{
}

namespace {

// Batches this large are measured on several threads before they are indexed.
constexpr qsizetype kMeasureAheadFrom = 4096;
constexpr size_t kMeasureChunk = 1024;

// Measuring is most of indexing a large batch (a layer filled as a drawing opens). An object
// that draws on several threads at once reads only itself, its path, its container's transform
// and a plain style, so it is measured ahead on the workers; measuring fills its own bounds
// cache and nothing else, and a batch holds each object once (the layer refuses repeats and
// objects that belong to a group), so no two workers measure one object. The others are
// measured as they are indexed, on this thread.
void measureAhead(const QList<pf::Ref<PWDrawableObject>>& objects)
{
    pf::ParallelRanges::run(size_t(objects.size()), kMeasureChunk, [&](size_t begin, size_t end, size_t) {
        for (size_t i = begin; i < end; ++i) {
            const PWDrawableObject& object = *objects[qsizetype(i)];
            try {
                if (PWBandedDrawing::drawsOffThread(object))
                    object.bounds();
            } catch (...) {
                // Left unmeasured: indexing measures it again here and meets the failure itself.
            }
        }
    });
}

} // namespace

PWBSPDirectObjectStorage::PWBSPDirectObjectStorage() = default;

PWBSPDirectObjectStorage::~PWBSPDirectObjectStorage()
{
    forgetPlaces(); // the objects may outlive the index
}

void PWBSPDirectObjectStorage::forgetPlaces()
{
    for (Entry& entry : m_slots)
        if (entry.object && entry.object->indexPlace().index == this)
            entry.object->indexPlace() = {};
}

PWBSPDirectObjectStorage::Entry* PWBSPDirectObjectStorage::entryOf(const PWDrawableObject* object)
{
    return const_cast<Entry*>(std::as_const(*this).entryOf(object));
}

const PWBSPDirectObjectStorage::Entry* PWBSPDirectObjectStorage::entryOf(const PWDrawableObject* object) const
{
    const PWDrawableObject::IndexPlace& place = object->indexPlace();
    if (place.index == this && place.slot < m_slots.size() && m_slots[place.slot].object == object)
        return &m_slots[place.slot];
    if (m_elsewhere.isEmpty())
        return nullptr;
    auto found = m_elsewhere.constFind(object);
    return found == m_elsewhere.constEnd() ? nullptr : &m_slots[found.value()];
}

void PWBSPDirectObjectStorage::release(Entry& entry)
{
    const auto slot = quint32(&entry - m_slots.data());
    PWDrawableObject::IndexPlace& place = entry.object->indexPlace();
    if (place.index == this && place.slot == slot)
        place = {};
    else
        m_elsewhere.remove(entry.object);
    entry = Entry();
    m_freeSlots.push_back(slot);
}

bool PWBSPDirectObjectStorage::cellRange(const QRectF& rect, CellRange* range)
{
    const double left = rect.left(), right = rect.right(), top = rect.top(), bottom = rect.bottom();
    if (!std::isfinite(left) || !std::isfinite(right) || !std::isfinite(top) || !std::isfinite(bottom))
        return false;
    // Beyond this the cell numbers would not fit the key; such objects are "large".
    constexpr double kLimit = 1.0e9;
    if (std::abs(left) > kLimit || std::abs(right) > kLimit || std::abs(top) > kLimit || std::abs(bottom) > kLimit)
        return false;
    range->x0 = qint64(std::floor(std::min(left, right) / kCellSize));
    range->x1 = qint64(std::floor(std::max(left, right) / kCellSize));
    range->y0 = qint64(std::floor(std::min(top, bottom) / kCellSize));
    range->y1 = qint64(std::floor(std::max(top, bottom) / kCellSize));
    return true;
}

void PWBSPDirectObjectStorage::index(const PWDrawableObject* object)
{
    quint32 slot = 0;
    if (!m_freeSlots.empty()) {
        slot = m_freeSlots.back();
        m_freeSlots.pop_back();
    } else {
        slot = quint32(m_slots.size());
        m_slots.emplace_back();
    }
    Entry& entry = m_slots[slot];
    entry.object = object;
    PWDrawableObject::IndexPlace& place = object->indexPlace();
    if (!place.index)
        place = {this, slot};
    else
        m_elsewhere.insert(object, slot);
    entry.bounds = object->bounds();
    entry.large = !cellRange(entry.bounds, &entry.cells) || entry.cells.cellCount() > kMaxCellsPerObject;
    if (entry.large) {
        m_large.push_back(object);
    } else {
        for (qint64 x = entry.cells.x0; x <= entry.cells.x1; ++x)
            for (qint64 y = entry.cells.y0; y <= entry.cells.y1; ++y)
                m_cells[cellKey(x, y)].push_back(object);
    }
}

void PWBSPDirectObjectStorage::unindex(const PWDrawableObject* object)
{
    Entry* found = entryOf(object);
    if (!found)
        return;
    auto drop = [object](std::vector<const PWDrawableObject*>& list) {
        auto found = std::find(list.begin(), list.end(), object);
        if (found != list.end()) {
            *found = list.back();
            list.pop_back();
        }
    };
    const Entry& entry = *found;
    if (entry.large) {
        drop(m_large);
    } else {
        for (qint64 x = entry.cells.x0; x <= entry.cells.x1; ++x)
            for (qint64 y = entry.cells.y0; y <= entry.cells.y1; ++y) {
                auto cell = m_cells.find(cellKey(x, y));
                if (cell == m_cells.end())
                    continue;
                drop(cell.value());
                if (cell.value().empty())
                    m_cells.erase(cell);
            }
    }
    release(*found);
}

void PWBSPDirectObjectStorage::didInsert(const QList<pf::Ref<PWDrawableObject>>& objects)
{
    // A batch (a layer filled as a drawing opens) makes room once rather than growing by steps.
    const size_t wanted = m_slots.size() + size_t(objects.size());
    if (wanted > m_slots.capacity())
        m_slots.reserve(std::max(wanted, 2 * m_slots.capacity()));
    if (objects.size() >= kMeasureAheadFrom)
        measureAhead(objects);
    for (const auto& object : objects)
        index(object.get());
}

void PWBSPDirectObjectStorage::willRemove(const std::vector<const PWDrawableObject*>& objects)
{
    if (objects.size() == size_t(count())) {
        // Every object goes (each once): nothing of the index stays.
        forgetPlaces();
        m_slots.clear();
        m_freeSlots.clear();
        m_elsewhere.clear();
        m_cells.clear();
        m_large.clear();
        return;
    }
    constexpr size_t kFew = 64;
    if (objects.size() <= kFew) {
        for (const PWDrawableObject* object : objects)
            unindex(object);
        return;
    }
    // Many go: their entries first, then each cell they were listed in keeps the objects that
    // still have an entry, in one pass over the cell rather than a search of it per object.
    std::vector<quint64> cells;
    bool anyLarge = false;
    for (const PWDrawableObject* object : objects) {
        Entry* entry = entryOf(object);
        if (!entry)
            continue;
        anyLarge = anyLarge || entry->large;
        if (!entry->large)
            for (qint64 x = entry->cells.x0; x <= entry->cells.x1; ++x)
                for (qint64 y = entry->cells.y0; y <= entry->cells.y1; ++y)
                    cells.push_back(cellKey(x, y));
        release(*entry);
    }
    std::sort(cells.begin(), cells.end());
    cells.erase(std::unique(cells.begin(), cells.end()), cells.end());
    // The objects going are still alive: their places say they have no entry now.
    const auto gone = [this](const PWDrawableObject* object) { return !entryOf(object); };
    for (quint64 key : cells) {
        auto cell = m_cells.find(key);
        if (cell == m_cells.end())
            continue;
        std::erase_if(cell.value(), gone);
        if (cell.value().empty())
            m_cells.erase(cell);
    }
    if (anyLarge)
        std::erase_if(m_large, gone);
}

void PWBSPDirectObjectStorage::objectDidChangeBounds(const PWDrawableObject* object)
{
    Entry* found = entryOf(object);
    if (!found)
        return;
    Entry& entry = *found;
    const QRectF bounds = object->bounds();
    if (entry.bounds == bounds)
        return;
    // A small move mostly stays within the same cells: only the bounds kept change.
    CellRange cells;
    if (!entry.large && cellRange(bounds, &cells) && cells == entry.cells) {
        entry.bounds = bounds;
        return;
    }
    unindex(object);
    index(object);
}

void PWBSPDirectObjectStorage::collect(const QRectF& rect, std::vector<const PWDrawableObject*>& out) const
{
    CellRange range;
    const bool bounded = cellRange(rect, &range);
    auto take = [&](const std::vector<const PWDrawableObject*>& list) {
        for (const PWDrawableObject* object : list) {
            const Entry* entry = entryOf(object);
            if (entry && meets(entry->bounds, rect))
                out.push_back(object);
        }
    };
    if (bounded && range.cellCount() <= qint64(m_cells.size())) {
        for (qint64 x = range.x0; x <= range.x1; ++x)
            for (qint64 y = range.y0; y <= range.y1; ++y) {
                auto cell = m_cells.constFind(cellKey(x, y));
                if (cell != m_cells.constEnd())
                    take(cell.value());
            }
    } else {
        // The query covers more cells than hold anything: look at the occupied ones.
        for (auto cell = m_cells.constBegin(); cell != m_cells.constEnd(); ++cell)
            take(cell.value());
    }
    // An object listed in several cells was met once per cell.
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    take(m_large);
}

QList<pf::Ref<PWDrawableObject>> PWBSPDirectObjectStorage::objectsIntersectingRect(const QRectF& rect) const
{
    CellRange range;
    if (!cellRange(rect, &range) || range.cellCount() * 2 >= qint64(m_cells.size())) {
        // The rectangle covers most of what is occupied (a whole-page redraw, say): one pass in
        // stacking order finds the same objects without gathering, sorting and looking each up
        // again.
        QList<pf::Ref<PWDrawableObject>> out;
        for (const pf::Ref<PWDrawableObject>& object : objects()) {
            const Entry* entry = entryOf(object.get());
            if (entry && meets(entry->bounds, rect))
                out.append(object);
        }
        return out;
    }
    std::vector<const PWDrawableObject*> found;
    collect(rect, found);
    return orderedRefs(found, false);
}

QList<pf::Ref<PWDrawableObject>> PWBSPDirectObjectStorage::objectsAtPoint(const QPointF& point) const
{
    std::vector<const PWDrawableObject*> found;
    collect(QRectF(point, QSizeF(0, 0)), found);
    return orderedRefs(found, true);
}
