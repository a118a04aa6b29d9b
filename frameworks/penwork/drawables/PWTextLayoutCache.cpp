/*
 * Hands back one kept box layout while the text, format, box size, box transform and asking thread
 * all match, and charges its outline size to a budget shared by every cache in the process.
 * Layouts that are not in a box always skip the cache. The mutex guards only the kept entry.
 * Layout itself runs unlocked, so two threads may both lay out the text, and the later store
 * replaces the earlier.
 */
#include "frameworks/penwork/drawables/PWTextLayoutCache.h"

#include "frameworks/penwork/styles/PWRenderable.h"

#include <atomic>

namespace {

std::atomic<qint64> g_keptBytes{0};
std::atomic<qint64> g_layoutsMade{0};

// Counts the path elements of the glyphs, plus each coloured path that differs from them, times
// the size of one element. A coloured path equal to the glyphs is counted once.
qint64 outlineBytes(const PWTextLayout& layout)
{
    qint64 elements = layout.glyphs().elementCount();
    for (const auto& [path, colour] : layout.colouredGlyphs())
        if (!(path == layout.glyphs()))
            elements += path.elementCount();
    return elements * qint64(sizeof(QPainterPath::Element));
}

} // namespace

PWTextLayoutCache& PWTextLayoutCache::operator=(const PWTextLayoutCache& other)
{
    if (this != &other)
        clear();
    return *this;
}

PWTextLayoutCache::~PWTextLayoutCache()
{
    clear();
}

void PWTextLayoutCache::clear()
{
    const std::lock_guard lock(m_mutex);
    if (m_kept)
        g_keptBytes -= m_kept->bytes;
    m_kept.reset();
}

PWTextLayout PWTextLayoutCache::layoutForObject(const QString& text, const PWTextFormat& format,
                                                const PWRenderable& object)
{
    // Only box layouts are kept: a layout along a path would be keyed by the whole path.
    if (format.layoutMode != PWTextFormat::LayoutInBox) {
        ++g_layoutsMade;
        return pwtext::layoutForObject(text, format, object);
    }
    const QSizeF size = object.size();
    const QTransform transform = pwtext::boxTransform(object);
    const std::thread::id thread = std::this_thread::get_id();
    {
        const std::lock_guard lock(m_mutex);
        if (m_kept && m_kept->thread == thread && m_kept->size == size && m_kept->transform == transform
            && m_kept->text == text && m_kept->format == format)
            return m_kept->layout;
    }
    ++g_layoutsMade;
    PWTextLayout layout = pwtext::layoutForObject(text, format, object);
    const qint64 bytes = outlineBytes(layout) + text.size() * qint64(sizeof(QChar));
    const std::lock_guard lock(m_mutex);
    if (m_kept) {
        g_keptBytes -= m_kept->bytes;
        m_kept.reset();
    }
    // Kept only while the budget holds it; else the next asking lays the text out again.
    if (g_keptBytes.fetch_add(bytes) + bytes <= kMaxKeptBytes)
        m_kept.reset(new Kept{text, format, size, transform, thread, layout, bytes});
    else
        g_keptBytes -= bytes;
    return layout;
}

qint64 PWTextLayoutCache::keptBytes()
{
    return g_keptBytes.load();
}

qint64 PWTextLayoutCache::layoutsMade()
{
    return g_layoutsMade.load();
}
