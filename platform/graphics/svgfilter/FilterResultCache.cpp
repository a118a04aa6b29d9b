/*
 * Keeps recent filter answers in one process-wide cache guarded by a mutex, keyed by a 128-bit
 * hash of the filter chain, the source's settings and the input picture's pixels. keyOf builds the
 * key, find returns a kept answer and marks it most recently used, and keep stores one and drops
 * the least recently used until the byte total fits kMaxBytes.
 */
#include "platform/graphics/svgfilter/FilterResultCache.h"

#include <QHash>

namespace pf::svgfilter {

namespace {

// Two hashes of everything an answer depends on, with different seeds: 128 bits.
class KeyHasher {
public:
    // Strings go in as their UTF-16 code units and numbers as raw bytes, so -0.0 and 0.0 give
    // different keys.
    void add(const QString& text) { addBytes(text.constData(), text.size() * qsizetype(sizeof(QChar))); }
    void add(double value) { addBytes(&value, sizeof value); }
    void add(qint64 value) { addBytes(&value, sizeof value); }
    void add(const QRectF& rect)
    {
        for (double v : {rect.x(), rect.y(), rect.width(), rect.height()})
            add(v);
    }
    void add(const QColor& colour) { add(qint64(colour.rgba64())); }
    // Counts of attributes and children go in before them, so different tree shapes cannot run
    // together; children are hashed recursively, in order.
    void add(const Element& element)
    {
        add(element.name);
        add(qint64(element.attributes.size()));
        for (auto it = element.attributes.cbegin(); it != element.attributes.cend(); ++it) {
            add(it.key());
            add(it.value());
        }
        add(qint64(element.children.size()));
        for (const Element& child : element.children)
            add(child);
    }
    void addBytes(const void* bytes, qsizetype size)
    {
        // The length goes in too, so that "ab" + "c" and "a" + "bc" differ.
        a_ = qHashBits(bytes, size_t(size), a_ ^ quint64(size));
        b_ = qHashBits(bytes, size_t(size), b_ + 0x9e3779b97f4a7c15ull * quint64(size + 1));
    }
    FilterResultCache::Key key() const { return {a_, b_}; }

private:
    quint64 a_ = 0x2545f4914f6cdd1dull;
    quint64 b_ = 0x6a09e667f3bcc909ull;
};

qint64 bytesOf(const QImage& image)
{
    return image.sizeInBytes();
}

} // namespace

FilterResultCache& FilterResultCache::shared()
{
    // Made on first use; the language makes that construction happen once even across threads.
    static FilterResultCache cache;
    return cache;
}

FilterResultCache::Key FilterResultCache::keyOf(const Chain& chain, const Source& source, const QImage& graphic)
{
    KeyHasher hasher;
    hasher.add(qint64(chain.size()));
    for (const Element& filter : chain)
        hasher.add(filter);
    hasher.add(source.userRect);
    hasher.add(source.boundingBox);
    hasher.add(source.scaleX);
    hasher.add(source.scaleY);
    hasher.add(source.fillPaint);
    hasher.add(source.strokePaint);
    // feImage pictures count by their cacheKey and user rectangle, not by their pixels.
    for (auto it = source.images.cbegin(); it != source.images.cend(); ++it) {
        hasher.add(qint64(it.key()));
        hasher.add(it.value().image.cacheKey());
        hasher.add(it.value().userRect);
    }
    hasher.add(qint64(graphic.width()));
    hasher.add(qint64(graphic.height()));
    // Only width * 4 bytes of each scan line are hashed, so padding at line ends does not change
    // the key.
    for (int y = 0; y < graphic.height(); ++y)
        hasher.addBytes(graphic.constScanLine(y), qsizetype(graphic.width()) * 4);
    return hasher.key();
}

std::optional<QImage> FilterResultCache::find(const Key& key)
{
    std::lock_guard lock(mutex_);
    // Searched from the newest end; a hit moves to the end, which the eviction in keep treats as
    // most recent.
    for (qsizetype i = entries_.size() - 1; i >= 0; --i) {
        if (entries_[i].key == key) {
            entries_.move(i, entries_.size() - 1);
            return entries_.last().image;
        }
    }
    return std::nullopt;
}

void FilterResultCache::keep(const Key& key, const QImage& answer)
{
    const qint64 size = bytesOf(answer);
    // Null answers and any larger than a quarter of the budget are not kept; the size is taken
    // before the lock.
    if (answer.isNull() || size > kMaxBytes / 4)
        return;
    std::lock_guard lock(mutex_);
    // A repeated key replaces its old entry and takes its bytes off the total.
    for (qsizetype i = 0; i < entries_.size(); ++i) {
        if (entries_[i].key == key) {
            bytes_ -= bytesOf(entries_[i].image);
            entries_.removeAt(i);
            break;
        }
    }
    entries_.append({key, answer});
    bytes_ += size;
    // The oldest entries, at the front, go first until the total fits.
    while (bytes_ > kMaxBytes && !entries_.isEmpty()) {
        bytes_ -= bytesOf(entries_.first().image);
        entries_.removeFirst();
    }
}

void FilterResultCache::clear()
{
    std::lock_guard lock(mutex_);
    entries_.clear();
    bytes_ = 0;
}

qint64 FilterResultCache::bytes() const
{
    std::lock_guard lock(mutex_);
    return bytes_;
}

} // namespace pf::svgfilter
