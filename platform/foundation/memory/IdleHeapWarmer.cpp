#include "platform/foundation/memory/IdleHeapWarmer.h"

#include "platform/foundation/memory/HeapPages.h"
#include "platform/foundation/memory/MemoryTuning.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QObject>
#include <QThread>

#include <sys/mman.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <system_error>
#include <thread>

namespace pf::memory {

class IdleHeapWarmer::Watching {
public:
    Watching() = default;

    ~Watching()
    {
        QObject::disconnect(m_connection);
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_asked.notify_one();
        if (m_thread.joinable())
            m_thread.join();
    }

    bool watch(QAbstractEventDispatcher* dispatcher)
    {
        m_heapBegin = heapBegin();
        m_connection = QObject::connect(
            dispatcher, &QAbstractEventDispatcher::aboutToBlock, dispatcher, [this] { idle(); }, Qt::DirectConnection);
        return bool(m_connection);
    }

private:
    // The main thread's loop is about to sleep.
    void idle()
    {
        const uintptr_t end = reinterpret_cast<uintptr_t>(sbrk(0));
        if (end == m_lastEnd || end <= m_heapBegin)
            return;
        m_lastEnd = end;
        std::lock_guard lock(m_mutex);
        if (!m_thread.joinable()) {
            try {
                m_thread = std::thread([this] { run(); });
            } catch (const std::system_error&) {
                return; // the pages are met as they are used, as without warming
            }
        }
        m_from = end - IdleHeapWarmer::stretchFor(end - m_heapBegin);
        m_to = end;
        m_asked.notify_one();
    }

    void run()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_asked.wait(lock, [this] { return m_stopping || m_to > m_from; });
            if (m_stopping)
                return;
            const uintptr_t from = m_from;
            const uintptr_t to = m_to;
            m_from = m_to = 0;
            lock.unlock();
            // The heap may have given its top back meanwhile; what it takes again is fresh.
            faultIn(from, std::min(to, programBreak()));
            lock.lock();
        }
    }

    QMetaObject::Connection m_connection;
    uintptr_t m_heapBegin = 0;
    uintptr_t m_lastEnd = 0; // the main thread's: the heap's end when last warmed
    std::mutex m_mutex;
    std::condition_variable m_asked;
    uintptr_t m_from = 0; // under m_mutex: what is to be warmed next
    uintptr_t m_to = 0; // under m_mutex
    bool m_stopping = false; // under m_mutex
    std::thread m_thread;
};

IdleHeapWarmer::IdleHeapWarmer()
{
#if defined(__GLIBC__) && defined(MADV_POPULATE_WRITE)
    QCoreApplication* application = QCoreApplication::instance();
    if (isPlain() || !application || QThread::currentThread() != application->thread())
        return;
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance(application->thread());
    if (!dispatcher)
        return;
    auto watching = std::make_unique<Watching>();
    if (watching->watch(dispatcher))
        m_watching = std::move(watching);
#endif
}

IdleHeapWarmer::~IdleHeapWarmer() = default;

void IdleHeapWarmer::install()
{
    // Made on first use, so destroyed, and its thread joined, before what was made earlier.
    static IdleHeapWarmer warmer;
}

} // namespace pf::memory
