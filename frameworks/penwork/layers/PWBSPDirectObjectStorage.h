#pragma once

#include "frameworks/penwork/layers/PWObjectStorage.h"

#include <QHash>

#include <vector>

// Keeps the objects in stacking order plus a spatial index, so that rectangle and point queries
// look only at the objects near the place asked about. The index is a uniform grid of square
// cells (kCellSize points): each object is listed in every cell its bounds cover; objects
// covering more than kMaxCellsPerObject cells, and objects with bounds that are not finite, go
// in one list that every query looks at.
class PWBSPDirectObjectStorage : public PWObjectStorage {
    PF_CLASS(PWBSPDirectObjectStorage)
public:
    static constexpr double kCellSize = 128.0;
    static constexpr qint64 kMaxCellsPerObject = 256;

    PWBSPDirectObjectStorage();
    ~PWBSPDirectObjectStorage() override;

    void objectDidChangeBounds(const PWDrawableObject* object) override;
    QList<pf::Ref<PWDrawableObject>> objectsIntersectingRect(const QRectF& rect) const override;
    QList<pf::Ref<PWDrawableObject>> objectsAtPoint(const QPointF& point) const override;

protected:
    void didInsert(const QList<pf::Ref<PWDrawableObject>>& objects) override;
    void willRemove(const std::vector<const PWDrawableObject*>& objects) override;

private:
    struct CellRange {
        qint64 x0 = 0, y0 = 0, x1 = -1, y1 = -1;
        qint64 cellCount() const { return (x1 - x0 + 1) * (y1 - y0 + 1); }
        bool operator==(const CellRange&) const = default;
    };
    struct Entry {
        const PWDrawableObject* object = nullptr; // null while the slot is free
        QRectF bounds;
        CellRange cells;
        bool large = false;
    };
    static quint64 cellKey(qint64 x, qint64 y) { return (quint64(quint32(qint32(x))) << 32) | quint32(qint32(y)); }
    // The cells a rectangle covers; false when it is not finite or covers too many.
    static bool cellRange(const QRectF& rect, CellRange* range);
    // The object's entry, or null when it is not indexed here.
    Entry* entryOf(const PWDrawableObject* object);
    const Entry* entryOf(const PWDrawableObject* object) const;
    void index(const PWDrawableObject* object);
    void unindex(const PWDrawableObject* object);
    // Takes the object's entry out of the slots (its cells are the caller's to clear).
    void release(Entry& entry);
    // Clears the place of every object this index holds, so that none points at it.
    void forgetPlaces();
    void collect(const QRectF& rect, std::vector<const PWDrawableObject*>& out) const;

    QHash<quint64, std::vector<const PWDrawableObject*>> m_cells;
    std::vector<const PWDrawableObject*> m_large;
    // Each indexed object's entry, in the order they were indexed (mostly their stacking order,
    // so that an edit of many objects meets their entries in turn). An object keeps its slot in
    // its IndexPlace; one whose place another index holds (an object on its way from one layer
    // to another) is found through m_elsewhere.
    std::vector<Entry> m_slots;
    std::vector<quint32> m_freeSlots;
    QHash<const PWDrawableObject*, quint32> m_elsewhere;
};
