#include "platform/graphics/StrokeLookahead.h"

#include "platform/graphics/StripStroker.h"

#include <QImage>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <mutex>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace pf {

namespace {

// Where this thread stands: the lookahead and item a worker draws, and the lookahead whose
// item the drawing thread draws.
struct Recording {
    StrokeLookahead* lookahead = nullptr;
    size_t item = 0;
};
thread_local Recording t_recording;
thread_local StrokeLookahead* t_drawing = nullptr;

// The workers of every lookahead; their own pool, so that neither waits for the other's jobs.
// A lookahead waits for its workers before it goes, so none outlives the call that made it.
// Fewer than the processors: the drawing thread fills each outline on all of them, and three
// workers keep ahead of it on eight where more only take turns with the filling (and each
// keeps a heap of its own).
QThreadPool& lookaheadPool()
{
    static QThreadPool pool;
    static std::once_flag once;
    std::call_once(once, [] { pool.setMaxThreadCount(std::max(1, QThread::idealThreadCount() / 2 - 1)); });
    return pool;
}

} // namespace

size_t StrokeLookahead::itemsAhead()
{
    // Enough for every worker to hold an item and have another waiting, and no more: each item
    // holds its outlines, half a megabyte for a line across a page, until it is drawn.
    return size_t(2 * lookaheadPool().maxThreadCount());
}

StrokeLookahead::StrokeLookahead(QPainter& target, size_t count, Draw draw)
    : m_target(&target),
      m_visible(StripStroker::visibleArea(target)),
      m_hints(target.renderHints()),
      m_draw(std::move(draw)),
      m_ahead(itemsAhead()),
      m_slots(count)
{
    m_workers = int(std::min<size_t>(size_t(lookaheadPool().maxThreadCount()), count));
    for (int i = 0; i < m_workers; ++i)
        lookaheadPool().start([this] {
            work();
            m_finished.release();
        });
}

StrokeLookahead::~StrokeLookahead()
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
    }
    m_changed.notify_all();
    m_finished.acquire(m_workers);
#ifdef __GLIBC__
    // Each worker's heap keeps what its outlines took, some megabytes for lines across a page,
    // for as long as the program runs unless handed back; an export's image data comes next.
    if (m_workers > 0)
        malloc_trim(0);
#endif
}

void StrokeLookahead::work()
{
    QImage canvas(1, 1, QImage::Format_ARGB32_Premultiplied);
    for (;;) {
        size_t item = 0;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_changed.wait(lock, [&] {
                return m_stopping || m_next >= m_slots.size() || m_next < m_reached + m_ahead;
            });
            if (m_stopping || m_next >= m_slots.size())
                return;
            item = m_next++;
            if (m_slots[item].state != State::Waiting)
                continue;
            m_slots[item].state = State::Running;
        }
        t_recording = {this, item};
        try {
            QPainter painter(&canvas);
            painter.setRenderHints(m_hints, true);
            m_draw(painter, item);
        } catch (...) {
            // The drawing thread draws the item too, and meets the fault there.
        }
        t_recording = {};
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_slots[item].state = State::Done;
        }
        m_changed.notify_all();
    }
}

void StrokeLookahead::startDrawing(size_t item)
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        if (item >= m_slots.size())
            return;
        // What the items before it kept is no longer wanted.
        for (size_t i = std::min(m_reached, item); i < item; ++i)
            std::vector<std::pair<StripOutlineSource, StripOutline>>().swap(m_slots[i].outlines);
        m_reached = std::max(m_reached, item);
        m_current = item;
        // Not begun: drawn here alone, sooner than waiting for a worker to begin it.
        if (m_slots[item].state == State::Waiting)
            m_slots[item].state = State::DrawnHere;
    }
    m_changed.notify_all();
}

void StrokeLookahead::finishDrawing(size_t item)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_current.reset();
    if (item < m_slots.size())
        std::vector<std::pair<StripOutlineSource, StripOutline>>().swap(m_slots[item].outlines);
}

StrokeLookahead::Drawing::Drawing(StrokeLookahead& lookahead, size_t item)
    : m_lookahead(lookahead), m_item(item), m_outer(t_drawing)
{
    t_drawing = &lookahead;
    lookahead.startDrawing(item);
}

StrokeLookahead::Drawing::~Drawing()
{
    m_lookahead.finishDrawing(m_item);
    t_drawing = m_outer;
}

size_t StrokeLookahead::outlinesTaken() const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_taken;
}

bool StrokeLookahead::isRecording()
{
    return t_recording.lookahead != nullptr;
}

QRectF StrokeLookahead::recordingArea()
{
    return t_recording.lookahead ? t_recording.lookahead->m_visible : QRectF();
}

void StrokeLookahead::record(StripOutlineSource source, StripOutline outline)
{
    StrokeLookahead* lookahead = t_recording.lookahead;
    if (!lookahead)
        return;
    const std::lock_guard<std::mutex> lock(lookahead->m_mutex);
    lookahead->m_slots[t_recording.item].outlines.emplace_back(std::move(source), std::move(outline));
}

std::optional<StripOutline> StrokeLookahead::take(const QPainter& painter, const StripOutlineSource& source)
{
    StrokeLookahead* lookahead = t_drawing;
    if (!lookahead || lookahead->m_target != &painter)
        return std::nullopt;
    std::unique_lock<std::mutex> lock(lookahead->m_mutex);
    if (!lookahead->m_current)
        return std::nullopt;
    Slot& slot = lookahead->m_slots[*lookahead->m_current];
    lookahead->m_changed.wait(lock, [&] { return slot.state != State::Running; });
    auto& outlines = slot.outlines;
    for (auto it = outlines.begin(); it != outlines.end(); ++it) {
        if (it->first == source) {
            std::optional<StripOutline> outline(std::move(it->second));
            outlines.erase(it);
            ++lookahead->m_taken;
            return outline;
        }
    }
    return std::nullopt;
}

} // namespace pf
