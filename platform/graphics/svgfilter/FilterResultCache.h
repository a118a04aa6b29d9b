#pragma once

#include "platform/graphics/svgfilter/SvgFilter.h"

#include <QImage>
#include <QList>

#include <mutex>
#include <optional>

namespace pf::svgfilter {

// The latest answers of chain runs, so that drawing an element again at the same scale (a
// repaint, the next band of an export) shows the picture already filtered instead of running
// its chain again. An answer is found by everything it depends on: the chain, the source's
// place, scale, paints and pictures, and the source's pixels themselves, so that an element
// drawn differently never finds an old answer. The least recently used answers go first once
// their pixels pass kMaxBytes. Safe from any thread.
class FilterResultCache {
public:
    static constexpr qint64 kMaxBytes = qint64(64) * 1024 * 1024;

    struct Key {
        quint64 a = 0, b = 0;
        friend bool operator==(const Key&, const Key&) = default;
    };

    static FilterResultCache& shared();
    static Key keyOf(const Chain& chain, const Source& source, const QImage& graphic);

    std::optional<QImage> find(const Key& key);
    // Keeps `answer`, unless it alone is larger than a quarter of the cache.
    void keep(const Key& key, const QImage& answer);
    void clear();
    qint64 bytes() const;

private:
    struct Entry {
        Key key;
        QImage image;
    };
    mutable std::mutex mutex_;
    QList<Entry> entries_; // most recently used last
    qint64 bytes_ = 0;
};

} // namespace pf::svgfilter
