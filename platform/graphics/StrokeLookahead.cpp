#include "platform/graphics/StrokeLookahead.h"

#include "platform/graphics/GeomSharedState.h"
#include "platform/graphics/StripStroker.h"

#include <QImage>
#include <QThread>

#include <algorithm>
#include <mutex>
#include <system_error>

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

// Workers for a lookahead: three keep ahead of the drawing thread, which fills each outline on
// all the processors; more only take turns with the filling (and each keeps a heap of its own).
// Outlining takes longer than filling, so on fewer processors three still finish sooner than
// one (a page of tangled roads on four: 0.42 s against 0.78, for the same processor time).
// Threads of its own, not a shared pool's: a lookahead never waits for another's work, even one
// begun around it on the same thread.
int workerCount()
{
    return QThread::idealThreadCount() > 1 ? 3 : 1;
}

} // namespace

size_t StrokeLookahead::itemsAhead()
{
    // Enough for every worker to hold an item and have another waiting, and no more: each item
    // holds its outlines, half a megabyte for a line across a page, until it is drawn.
    return size_t(2 * workerCount());
}

StrokeLookahead::StrokeLookahead(QPainter& target, size_t count, Draw draw)
    : m_target(&target), m_visible(StripStroker::visibleArea(target)), m_hints(target.renderHints()),
      m_draw(std::move(draw)), m_ahead(itemsAhead()), m_slots(count)
{
    const size_t workers = std::min(size_t(workerCount()), count);
    // What the workers draw may reach lib2geom (a stroke's parallel).
    GeomSharedState::prepare();
    try {
        m_workers.reserve(workers);
        for (size_t i = 0; i < workers; ++i)
            m_workers.emplace_back([this] { work(); });
    } catch (const std::system_error&) {
        // Fewer workers: the drawing thread draws what none takes.
    } catch (...) {
        stopWorkers();
        throw;
    }
}

void StrokeLookahead::stopWorkers()
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
    }
    m_changed.notify_all();
    for (std::thread& worker : m_workers)
        worker.join();
    m_workers.clear();
}

StrokeLookahead::~StrokeLookahead()
{
    stopWorkers();
}

void StrokeLookahead::work()
{
    QImage canvas(1, 1, QImage::Format_ARGB32_Premultiplied);
    for (;;) {
        size_t item = 0;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_changed.wait(lock,
                           [&] { return m_stopping || m_next >= m_slots.size() || m_next < m_reached + m_ahead; });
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
