/*
 * Queues closures whose runs are counted in a State shared by the queue and every closure it has
 * posted. addOperation appends an Operation to the pending list, then posts a closure that calls
 * State::execute, either to the queue's own QThreadPool or, for the main queue, queued onto the
 * application object. Whoever runs or cancels an operation first marks it claimed under the lock,
 * so a later arrival of its posted closure does nothing. The file also keeps the pools handed to
 * finishBeforeExit, and runs detached threads.
 */
#include "platform/foundation/OperationQueue.h"

#include "platform/foundation/AutoreleasePool.h"
#include "platform/foundation/Exception.h"
#include "platform/foundation/RunLoop.h"

#include <QCoreApplication>
#include <QThreadPool>

#include <algorithm>
#include <condition_variable>
#include <list>
#include <mutex>
#include <thread>
#include <vector>

namespace pf {

namespace {

struct Operation {
    std::function<void()> work;
    // Set once, under the queue's lock, by whoever runs or cancels it.
    bool claimed = false;
    // Lets execute erase the operation from pending in constant time; it is meaningful only while
    // the operation is still listed, that is until it is claimed.
    std::list<std::shared_ptr<Operation>>::iterator position;
};

} // namespace

struct OperationQueue::State {
    std::mutex mutex;
    std::condition_variable finished;
    std::list<std::shared_ptr<Operation>> pending;
    int running = 0;

    bool idleLocked() const { return pending.empty() && running == 0; }

    void execute(const std::shared_ptr<Operation>& operation)
    {
        {
            std::lock_guard lock(mutex);
            // An operation that was cancelled, or already run by a main-thread wait, still has its
            // posted closure arrive here, and it ends at this check.
            if (operation->claimed)
                return;
            operation->claimed = true;
            pending.erase(operation->position);
            ++running;
        }
        {
            AutoreleasePool pool;
            detail::runLoggingExceptions(QStringLiteral("An operation"), operation->work);
            operation->work = nullptr; // what it captured goes before it counts as finished
        }
        {
            std::lock_guard lock(mutex);
            --running;
        }
        // Waiters recheck idleLocked, so notifying after the lock is released is enough.
        finished.notify_all();
    }
};

OperationQueue& OperationQueue::mainQueue()
{
    // Never deleted; its m_pool stays null, which makes addOperation post to the application
    // object.
    static auto* queue = new OperationQueue(MainTag{});
    return *queue;
}

OperationQueue::OperationQueue(MainTag) : m_state(std::make_shared<State>())
{
}

OperationQueue::OperationQueue(int maxConcurrent)
    : m_state(std::make_shared<State>()), m_pool(std::make_unique<QThreadPool>())
{
    PF_PARAMETER_ASSERT(maxConcurrent == -1 || maxConcurrent > 0);
    // With -1 the pool keeps its default thread count.
    if (maxConcurrent > 0)
        m_pool->setMaxThreadCount(maxConcurrent);
}

OperationQueue::~OperationQueue()
{
    // Only pool queues wait here; the main queue has no pool.
    if (m_pool)
        m_pool->waitForDone();
}

void OperationQueue::addOperation(std::function<void()> work)
{
    PF_PARAMETER_ASSERT(work);
    auto operation = std::make_shared<Operation>();
    operation->work = std::move(work);
    {
        std::lock_guard lock(m_state->mutex);
        operation->position = m_state->pending.insert(m_state->pending.end(), operation);
    }
    // Holding the State by shared_ptr keeps it alive for as long as any posted closure does.
    auto run = [state = m_state, operation] { state->execute(operation); };
    if (m_pool) {
        m_pool->start(std::move(run));
        return;
    }
    QCoreApplication* app = QCoreApplication::instance();
    PF_ASSERT(app, "The main queue needs the application object");
    QMetaObject::invokeMethod(app, std::move(run), Qt::QueuedConnection);
}

void OperationQueue::waitUntilAllOperationsAreFinished()
{
    // Queued calls cannot run while this thread blocks, so pending operations run here from the
    // front; the closures posted for them later find them claimed.
    if (!m_pool && RunLoop::isMainThread()) {
        for (;;) {
            std::shared_ptr<Operation> next;
            {
                std::lock_guard lock(m_state->mutex);
                if (m_state->pending.empty())
                    return;
                next = m_state->pending.front();
            }
            m_state->execute(next);
        }
    }
    std::unique_lock lock(m_state->mutex);
    // Wakes once pending is empty and nothing runs, as notified by execute or cancelAllOperations.
    m_state->finished.wait(lock, [this] { return m_state->idleLocked(); });
}

int OperationQueue::operationCount() const
{
    std::lock_guard lock(m_state->mutex);
    return int(m_state->pending.size()) + m_state->running;
}

void OperationQueue::cancelAllOperations()
{
    std::list<std::shared_ptr<Operation>> cancelled;
    {
        std::lock_guard lock(m_state->mutex);
        for (auto& operation : m_state->pending)
            operation->claimed = true;
        // Swapping empties pending under the lock; the claimed flags set just above keep any
        // closure already posted from running its operation.
        cancelled.swap(m_state->pending);
    }
    // Their captures go now, outside the lock, rather than when their turn comes.
    for (auto& operation : cancelled)
        operation->work = nullptr;
    if (m_pool)
        m_pool->clear();
    m_state->finished.notify_all();
}

namespace {

std::vector<QThreadPool*>& poolsToFinish()
{
    static std::vector<QThreadPool*> pools;
    return pools;
}

// Drops the work that has not started and waits for the running work.
void finishPool(QThreadPool& pool)
{
    pool.clear();
    pool.waitForDone();
}

void finishPools()
{
    for (QThreadPool* pool : poolsToFinish())
        finishPool(*pool);
}

} // namespace

void finishBeforeExit(QThreadPool& pool)
{
    auto& pools = poolsToFinish();
    // A pool handed in twice is registered once.
    if (std::find(pools.begin(), pools.end(), &pool) != pools.end())
        return;
    pools.push_back(&pool);
    if (auto* application = QCoreApplication::instance())
        QObject::connect(application, &QCoreApplication::aboutToQuit, &pool, [&pool] { finishPool(pool); });
    if (pools.size() == 1)
        qAddPostRoutine(finishPools);
}

void detachThread(std::function<void()> work)
{
    PF_PARAMETER_ASSERT(work);
    std::thread([work = std::move(work)] {
        AutoreleasePool pool;
        detail::runLoggingExceptions(QStringLiteral("A detached thread"), work);
    }).detach();
}

} // namespace pf
