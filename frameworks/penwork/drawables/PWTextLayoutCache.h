#pragma once

#include "frameworks/penwork/drawables/PWTextLayout.h"

#include <QSizeF>
#include <QString>
#include <QTransform>

#include <memory>
#include <mutex>
#include <thread>

class PWRenderable;

// A text object's box layout, kept for the text, look and box it was made for, so that measuring
// and drawing the object lay it out once. The layouts every object keeps share one budget of
// glyph outline memory; past it a layout is made again at each asking. A kept layout serves
// only the thread that made it (glyph outlines are not shared between threads). Copies start
// empty.
class PWTextLayoutCache {
public:
    PWTextLayoutCache() = default;
    PWTextLayoutCache(const PWTextLayoutCache&) { }
    PWTextLayoutCache& operator=(const PWTextLayoutCache&);
    ~PWTextLayoutCache();

    // pwtext::layoutForObject, answered from the kept layout when it was made for the same.
    PWTextLayout layoutForObject(const QString& text, const PWTextFormat& format, const PWRenderable& object);
    void clear();

    // Bytes of glyph outlines all kept layouts hold, and the most they may hold.
    static qint64 keptBytes();
    static constexpr qint64 kMaxKeptBytes = qint64(64) << 20;
    // Layouts made since the program started (kept ones answered again are not counted).
    static qint64 layoutsMade();

private:
    struct Kept {
        QString text;
        PWTextFormat format;
        QSizeF size;
        QTransform transform;
        std::thread::id thread;
        PWTextLayout layout;
        qint64 bytes = 0;
    };

    std::mutex m_mutex;
    std::unique_ptr<Kept> m_kept;
};
