#pragma once

#include "platform/graphics/StripOutline.h"

#include <QPainter>
#include <QRectF>

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace pf {

// Makes the outlines of the long strokes of the next few items of a run on worker threads,
// while the drawing thread fills those of the items before them: made one after another on the
// drawing thread, the outlines of a page of long lines take most of its time.
//
// A worker draws an item into a painter of its own that shows nothing: StripStroker, called
// there, keeps the outline it makes instead of filling it. The drawing thread then draws the
// items in their order into the target as it would have, and StripStroker takes the outline
// made for the item being drawn wherever one was made from the very same path, pen, transform
// and area, and makes its own otherwise; so the pixels are those of drawing without one.
//
// `draw(painter, item)` draws item `item` as the drawing thread will, setting the target's
// transform on `painter` first (the area strokes may reach is the target's, whatever the
// painter's clip). It runs on a worker while the drawing thread draws the items before it, so
// it must only read what they share.
class StrokeLookahead {
public:
    using Draw = std::function<void(QPainter& painter, size_t item)>;

    // Starts on items 0 .. count - 1, which this thread will draw into `target` as the painter
    // stands now.
    StrokeLookahead(QPainter& target, size_t count, Draw draw);
    // Drops the items not started and waits for those being drawn.
    ~StrokeLookahead();
    StrokeLookahead(const StrokeLookahead&) = delete;
    StrokeLookahead& operator=(const StrokeLookahead&) = delete;

    // While one lives, this thread draws `item` (items come in increasing order; any may be
    // left out): its strokes into the target take the outlines made for it, and the workers
    // may run that many items further on.
    class Drawing {
    public:
        Drawing(StrokeLookahead& lookahead, size_t item);
        ~Drawing();
        Drawing(const Drawing&) = delete;
        Drawing& operator=(const Drawing&) = delete;

    private:
        StrokeLookahead& m_lookahead;
        size_t m_item;
        StrokeLookahead* m_outer;
    };

    // For StripStroker. Whether this thread is a worker drawing an item, and the device pixels
    // of the target its strokes may reach.
    static bool isRecording();
    static QRectF recordingArea();
    // Keeps the outline a worker made for its item.
    static void record(StripOutlineSource source, StripOutline outline);
    // The outline made ahead from `source` for the item this thread draws into `painter` now,
    // waiting for the worker drawing it; none where no worker made it.
    static std::optional<StripOutline> take(const QPainter& painter, const StripOutlineSource& source);

    // Items the workers may run ahead of the one being drawn.
    static size_t itemsAhead();

    // How many outlines the drawing thread took from the workers so far.
    size_t outlinesTaken() const;

private:
    enum class State { Waiting, Running, Done, DrawnHere };
    struct Slot {
        State state = State::Waiting;
        std::vector<std::pair<StripOutlineSource, StripOutline>> outlines;
    };

    void work();
    void stopWorkers();
    void startDrawing(size_t item);
    void finishDrawing(size_t item);

    const QPainter* m_target;
    QRectF m_visible;
    QPainter::RenderHints m_hints;
    Draw m_draw;
    size_t m_ahead;

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<Slot> m_slots;
    size_t m_next = 0; // the next item for a worker
    size_t m_reached = 0; // the item being drawn or the last one drawn
    std::optional<size_t> m_current;
    bool m_stopping = false;
    size_t m_taken = 0;
    std::vector<std::thread> m_workers; // joined before the lookahead goes
};

} // namespace pf
