/*
 * Implements the main thread's run loop on top of Qt's event loop. Requests from any thread go
 * into one mutex-guarded list in the order they were made. A single-shot precise timer, owned by
 * an object on the main thread, is re-armed for the soonest request that may run in the current
 * mode. When it fires, service drops requests whose target died and runs the expired ones for that
 * mode in deadline order, then re-arms. runMode pushes a mode, handles events once and then runs
 * the end-of-turn observers, which also run whenever the dispatcher is about to block.
 */
#include "platform/foundation/RunLoop.h"

#include "platform/foundation/AutoreleasePool.h"
#include "platform/foundation/Exception.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/SideTable.h"
#include "platform/foundation/Variant.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <mutex>
#include <vector>

namespace pf {

namespace {

// A pending deferred call; `handle` identifies it both for cancel and for service's second lookup,
// `due` is when it may run and `modes` where it may run.
struct Request {
    quint64 handle = 0;
    // Requests made with a function have no target.
    bool hasTarget = false;
    WeakHandle target;
    QString selector;
    QVariant argument;
    std::function<void()> action;
    QStringList modes;
    QDeadlineTimer due;

    bool targetDied() const { return hasTarget && !target.get(); }
};

// Held by shared_ptr so that a pass's snapshot can still reach an entry after it is removed;
// removal clears `active` under the mutex so that snapshot skips it.
struct EndOfTurnObserver {
    quint64 token = 0;
    std::function<void()> run;
    bool active = true;
};

} // namespace

struct RunLoop::Private {
    RunLoop* q = nullptr;
    // Lives on the main thread; owns the timer that wakes the loop for the next request.
    QObject context;
    QTimer* wakeTimer = nullptr;

    // Guards requests, nextHandle, endOfTurnObservers and each observer's `active` flag; it is not
    // recursive, so nothing that locks it may be called while it is held.
    std::mutex mutex;
    std::vector<Request> requests; // in the order they were made
    // Starts at 1 and only grows, so no request is handed the handle 0.
    quint64 nextHandle = 1;
    std::vector<std::shared_ptr<EndOfTurnObserver>> endOfTurnObservers;
    quint64 nextObserverToken = 1;

    // Main thread only.
    QStringList modeStack;
    bool runningEndOfTurn = false;

    quint64 add(Request request);
    // Takes out the requests `matches` accepts; the caller destroys them once the lock is
    // released, since an argument may own an object whose destruction calls back in.
    template <class Predicate>
    std::vector<Request> takeLocked(Predicate matches);
    void scheduleRearm();
    void rearm();
    void service();
    void runEndOfTurnObservers();
};

quint64 RunLoop::Private::add(Request request)
{
    PF_PARAMETER_ASSERT(!request.modes.isEmpty());
    quint64 handle;
    {
        // The handle is assigned under the same lock as the push, so handles rise in list order.
        std::lock_guard lock(mutex);
        handle = nextHandle++;
        request.handle = handle;
        requests.push_back(std::move(request));
    }
    // Called after the lock is released, because rearm takes the mutex itself.
    scheduleRearm();
    return handle;
}

template <class Predicate>
std::vector<Request> RunLoop::Private::takeLocked(Predicate matches)
{
    std::vector<Request> taken;
    // The unmatched requests stay in front in their original order; the matched ones are moved to
    // the back, then out.
    auto kept = std::stable_partition(requests.begin(), requests.end(), [&](const Request& r) { return !matches(r); });
    std::move(kept, requests.end(), std::back_inserter(taken));
    requests.erase(kept, requests.end());
    return taken;
}

void RunLoop::Private::scheduleRearm()
{
    // Off the main thread the rearm is queued to `context`, which lives on the main thread, so the
    // wake timer is only started or stopped from its own thread.
    if (RunLoop::isMainThread())
        rearm();
    else
        QMetaObject::invokeMethod(
            &context, [this] { rearm(); }, Qt::QueuedConnection);
}

// Arms the wake timer for the earliest request that may run in the current mode. Requests
// that came due in another mode wait for the next change of mode, which rearms.
void RunLoop::Private::rearm()
{
    const QString mode = q->currentMode();
    int earliest = -1;
    {
        std::lock_guard lock(mutex);
        for (const Request& request : requests) {
            int wait;
            // A dead target arms for 0 ms whatever its modes, so the next service drops it soon.
            if (request.targetDied())
                wait = 0; // let the next pass drop it
            else if (!detail::modesInclude(request.modes, mode) || request.due.isForever())
                continue;
            else
                wait = detail::timerMilliseconds(request.due);
            // Keeps the smallest wait: with requests due in 30 ms and 5 ms, the timer is armed for
            // 5 ms.
            if (earliest < 0 || wait < earliest)
                earliest = wait;
        }
    }
    // No request can run in this mode, so the timer is stopped rather than left armed.
    if (earliest < 0)
        wakeTimer->stop();
    else
        wakeTimer->start(earliest);
}

void RunLoop::Private::service()
{
    const QString mode = q->currentMode();
    std::vector<Request> dead;
    // Only deadlines and handles are copied out; each request is fetched again when its turn
    // comes.
    std::vector<std::pair<QDeadlineTimer, quint64>> ready;
    {
        std::lock_guard lock(mutex);
        dead = takeLocked([](const Request& r) { return r.targetDied(); });
        for (const Request& request : requests)
            if (request.due.hasExpired() && detail::modesInclude(request.modes, mode))
                ready.emplace_back(request.due, request.handle);
    }
    // The dead requests are destroyed here, after the lock is released.
    dead.clear();
    // Earliest deadline first; equal deadlines keep list order, which is the order they were made.
    // Requests due 10 ms ago and 5 ms ago run in that order.
    std::stable_sort(ready.begin(), ready.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& entry : ready) {
        // An earlier request of this pass may have cancelled this one.
        std::vector<Request> taken;
        {
            std::lock_guard lock(mutex);
            // Taking the request out before it runs means it runs once, and one cancelled by an
            // earlier action of this pass is simply not found.
            taken = takeLocked([&](const Request& r) { return r.handle == entry.second; });
        }
        if (taken.empty())
            continue;
        const Request& request = taken.front();
        if (request.hasTarget) {
            // The target may have died during an earlier action of this pass.
            Reflective* target = request.target.get();
            if (!target)
                continue;
            // Exceptions are logged so none escapes into the Qt event loop.
            detail::runLoggingExceptions(QStringLiteral("A deferred %1").arg(request.selector),
                                         [&] { target->perform(request.selector, {request.argument}); });
        } else {
            detail::runLoggingExceptions(QStringLiteral("A deferred call"), request.action);
        }
    }
    // Requests made while these actions ran were not in `ready`; they wait for the timer armed
    // here.
    rearm();
}

void RunLoop::Private::runEndOfTurnObservers()
{
    // An observer that runs the loop itself must not start the observers again.
    if (runningEndOfTurn)
        return;
    // Only touched on the main thread, so it needs no lock.
    runningEndOfTurn = true;
    // A copy under the lock lets observers add or remove observers while the pass runs.
    std::vector<std::shared_ptr<EndOfTurnObserver>> snapshot;
    {
        std::lock_guard lock(mutex);
        snapshot = endOfTurnObservers;
    }
    for (const auto& observer : snapshot) {
        bool active;
        {
            std::lock_guard lock(mutex);
            active = observer->active;
        }
        if (active)
            detail::runLoggingExceptions(QStringLiteral("An end-of-turn observer"), observer->run);
    }
    runningEndOfTurn = false;
}

// Made on first use from whichever thread asks; initialising the local static is thread-safe.
RunLoop& RunLoop::main()
{
    // Never destroyed: late requests during shutdown must find it.
    static RunLoop* loop = new RunLoop;
    return *loop;
}

RunLoop::RunLoop() : d(std::make_unique<Private>())
{
    QCoreApplication* app = QCoreApplication::instance();
    PF_ASSERT(app, "The main run loop needs the application object");
    d->q = this;
    // Parented to `context`, so it moves to the main thread along with it and is destroyed with
    // it.
    d->wakeTimer = new QTimer(&d->context);
    d->wakeTimer->setSingleShot(true);
    d->wakeTimer->setTimerType(Qt::PreciseTimer);
    // `context` as receiver makes the timeout run service on the main thread.
    QObject::connect(d->wakeTimer, &QTimer::timeout, &d->context, [this] { d->service(); });
    // May be made first from a worker thread; it belongs to the main thread.
    d->context.moveToThread(app->thread());
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance(app->thread());
    PF_ASSERT(dispatcher, "The main thread has no event dispatcher");
    // Fires each time the main thread's dispatcher is about to wait for events, which makes the
    // end-of-turn hook.
    QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, &d->context,
                     [this] { d->runEndOfTurnObservers(); });
}

// Defined here, where Private is complete, as unique_ptr requires.
RunLoop::~RunLoop() = default;

bool RunLoop::isMainThread()
{
    QCoreApplication* app = QCoreApplication::instance();
    // False before the application object exists or after it is gone.
    return app && QThread::currentThread() == app->thread();
}

quint64 RunLoop::perform(Reflective* target, const QString& selector, const QVariant& argument, double delaySeconds,
                         const QStringList& modes)
{
    PF_PARAMETER_ASSERT(target);
    PF_PARAMETER_ASSERT(!selector.isEmpty());
    Request request;
    request.hasTarget = true;
    request.target = weakHandle(target);
    request.selector = selector;
    request.argument = argument;
    request.modes = modes;
    // A delay of 0 or less gives a deadline that has already expired, so the request runs on the
    // next service.
    request.due = detail::deadlineAfter(delaySeconds);
    return d->add(std::move(request));
}

quint64 RunLoop::perform(std::function<void()> action, double delaySeconds, const QStringList& modes)
{
    PF_PARAMETER_ASSERT(action);
    Request request;
    request.action = std::move(action);
    request.modes = modes;
    request.due = detail::deadlineAfter(delaySeconds);
    return d->add(std::move(request));
}

// In three steps: the requests for this target and selector are found under the lock, their
// arguments are compared without it, and then the matching ones are taken out by handle. A request
// that ran in between is not found.
void RunLoop::cancelPreviousPerformRequests(Reflective* target, const QString& selector, const QVariant& argument)
{
    // Arguments are compared outside the lock: comparing objects runs their own code.
    std::vector<std::pair<quint64, QVariant>> candidates;
    {
        std::lock_guard lock(d->mutex);
        for (const Request& request : d->requests)
            if (request.hasTarget && request.target.pointer == target && request.selector == selector)
                candidates.emplace_back(request.handle, request.argument);
    }
    std::vector<quint64> matching;
    for (const auto& candidate : candidates)
        if (isEqual(candidate.second, argument))
            matching.push_back(candidate.first);
    if (matching.empty())
        return;
    // Destroyed when this block ends, after the lock guard above has released the mutex.
    std::vector<Request> cancelled;
    {
        std::lock_guard lock(d->mutex);
        cancelled = d->takeLocked(
            [&](const Request& r) { return std::find(matching.begin(), matching.end(), r.handle) != matching.end(); });
    }
    // The timer then follows whatever is now the earliest request.
    d->scheduleRearm();
}

void RunLoop::cancelPreviousPerformRequests(Reflective* target)
{
    std::vector<Request> cancelled;
    {
        std::lock_guard lock(d->mutex);
        cancelled = d->takeLocked([&](const Request& r) { return r.hasTarget && r.target.pointer == target; });
    }
    d->scheduleRearm();
}

void RunLoop::cancel(quint64 handle)
{
    std::vector<Request> cancelled;
    {
        std::lock_guard lock(d->mutex);
        // An unknown handle, or one whose request already ran, takes nothing.
        cancelled = d->takeLocked([&](const Request& r) { return r.handle == handle; });
    }
    d->scheduleRearm();
}

QString RunLoop::currentMode() const
{
    // Off the main thread the answer is always the default mode, because modeStack belongs to the
    // main thread.
    if (!isMainThread() || d->modeStack.isEmpty())
        return kDefaultRunLoopMode;
    return d->modeStack.last();
}

void RunLoop::runMode(const QString& mode, QDeadlineTimer limit)
{
    PF_ASSERT(isMainThread(), "runMode runs the main thread's loop");
    PF_PARAMETER_ASSERT(!mode.isEmpty() && mode != kCommonModes);

    // Pushing the mode rearms for requests that may run in it; the destructor pops it and rearms
    // for the outer mode, even when the pass ends by an exception.
    struct ModeScope {
        Private* d;
        ModeScope(Private* d, const QString& mode) : d(d)
        {
            d->modeStack.append(mode);
            d->rearm();
        }
        ~ModeScope()
        {
            d->modeStack.removeLast();
            d->rearm();
        }
    } modeScope(d.get(), mode);
    // What this pass's events autorelease goes when the pass ends, not with the turn that
    // called it, whose own objects must outlive the pass.
    AutoreleasePool pool;

    // An expired limit only handles what is pending. Otherwise the pass waits, a forever limit
    // until any event arrives and a finite one until the limit timer's event at the latest.
    QEventLoop::ProcessEventsFlags flags = QEventLoop::AllEvents;
    QTimer limitTimer;
    if (!limit.hasExpired()) {
        flags |= QEventLoop::WaitForMoreEvents;
        if (!limit.isForever()) {
            limitTimer.setSingleShot(true);
            limitTimer.setTimerType(Qt::PreciseTimer);
            limitTimer.start(detail::timerMilliseconds(limit));
        }
    }
    QCoreApplication::processEvents(flags);
    // Called explicitly so that a pass that never blocks still ends its turn; the runningEndOfTurn
    // guard stops nested runs.
    d->runEndOfTurnObservers();
}

quint64 RunLoop::addEndOfTurnObserver(std::function<void()> observer)
{
    PF_PARAMETER_ASSERT(observer);
    auto entry = std::make_shared<EndOfTurnObserver>();
    entry->run = std::move(observer);
    std::lock_guard lock(d->mutex);
    // Tokens come from their own counter, starting at 1, under the lock.
    entry->token = d->nextObserverToken++;
    d->endOfTurnObservers.push_back(entry);
    return entry->token;
}

void RunLoop::removeEndOfTurnObserver(quint64 token)
{
    // Declared before the lock guard so it is destroyed after the unlock: the observer's function
    // and whatever it holds are freed outside the mutex.
    std::shared_ptr<EndOfTurnObserver> removed;
    std::lock_guard lock(d->mutex);
    auto& observers = d->endOfTurnObservers;
    auto it = std::find_if(observers.begin(), observers.end(), [&](const auto& o) { return o->token == token; });
    if (it == observers.end())
        return;
    (*it)->active = false;
    removed = std::move(*it);
    observers.erase(it);
}

void performOnMainThread(std::function<void()> action, bool waitUntilDone)
{
    PF_PARAMETER_ASSERT(action);
    if (RunLoop::isMainThread()) {
        // Inline on the main thread, so an exception reaches the caller directly whatever
        // `waitUntilDone` is.
        action();
        return;
    }
    QCoreApplication* app = QCoreApplication::instance();
    PF_ASSERT(app, "There is no main thread to hand work to");
    if (!waitUntilDone) {
        // Queued to the application object, which lives on the main thread; the action is moved
        // into the lambda.
        QMetaObject::invokeMethod(
            app,
            [action = std::move(action)] {
                detail::runLoggingExceptions(QStringLiteral("A main-thread call"), action);
            },
            Qt::QueuedConnection);
        return;
    }
    std::exception_ptr error;
    // The caller blocks until the lambda has run, so capturing by reference is sound; the
    // exception is carried back and rethrown on the caller's thread.
    QMetaObject::invokeMethod(
        app,
        [&] {
            try {
                action();
            } catch (...) {
                error = std::current_exception();
            }
        },
        Qt::BlockingQueuedConnection);
    if (error)
        std::rethrow_exception(error);
}

namespace detail {

QDeadlineTimer deadlineAfter(double seconds)
{
    // NaN and any delay of 0 or less make a deadline of 0 ns from now, which has already expired.
    if (std::isnan(seconds) || seconds <= 0)
        return QDeadlineTimer(0, Qt::PreciseTimer);
    // The bound also keeps seconds * 1e9 at most 1e18, within qint64.
    if (seconds >= 1e9) // beyond thirty years: never
        return QDeadlineTimer(QDeadlineTimer::Forever, Qt::PreciseTimer);
    // For example, 0.25 s becomes 250,000,000 ns.
    return QDeadlineTimer(std::chrono::nanoseconds(qint64(seconds * 1e9)), Qt::PreciseTimer);
}

int timerMilliseconds(const QDeadlineTimer& deadline)
{
    if (deadline.isForever())
        return INT_MAX;
    const qint64 nanoseconds = deadline.remainingTimeNSecs();
    // Rounds up so the timer never fires before the deadline: 1,000,001 ns left gives 2 ms.
    const qint64 milliseconds = (nanoseconds + 999999) / 1000000;
    return int(std::clamp<qint64>(milliseconds, 0, INT_MAX));
}

bool modesInclude(const QStringList& modes, const QString& mode)
{
    if (modes.contains(mode))
        return true;
    // The common modes stand for the default, modal-panel and event-tracking modes only. A request
    // for {common} does not run in some other custom mode.
    return modes.contains(kCommonModes)
        && (mode == kDefaultRunLoopMode || mode == kModalPanelRunLoopMode || mode == kEventTrackingRunLoopMode);
}

void runLoggingExceptions(const QString& what, const std::function<void()>& action)
{
    try {
        action();
    } catch (const Exception& e) {
        log(QStringLiteral("%1 raised %2: %3").arg(what, e.name(), e.reason()));
    } catch (const std::exception& e) {
        log(QStringLiteral("%1 threw: %2").arg(what, QString::fromLocal8Bit(e.what())));
    } catch (...) {
        log(QStringLiteral("%1 threw an unknown exception").arg(what));
    }
}

} // namespace detail

} // namespace pf
