/*
 * Runs each scheduled timer on a single-shot QTimer that lives on the scheduling thread, while a
 * process-wide registry holds a strong reference to every valid timer so callers need not keep
 * one. The QTimer's timeout reaches tick through a weak reference. tick waits on if the deadline
 * has not passed, and on the main thread compares the run loop's current mode with the timer's
 * modes. A matching mode goes to fireFromLoop, which re-arms a repeating timer before fire runs
 * the target's selector or the action. invalidate stops the QTimer on its own thread, cancels any
 * request queued on the main run loop and drops the registry's reference; m_mutex guards the fire
 * date and that request, which other threads read and change.
 */
#include "platform/foundation/Timer.h"

#include "platform/foundation/Exception.h"
#include "platform/foundation/SideTable.h"

#include <QThread>
#include <QTimer>

#include <cmath>
#include <unordered_map>
#include <utility>

PF_DEFINE_CLASS_NAMED(pf::Timer, pf::Object, "pf::Timer")
{
    b.property("userInfo", &pf::Timer::userInfo);
    b.property("timeInterval", &pf::Timer::timeInterval);
    b.property("fireDate", &pf::Timer::fireDate, &pf::Timer::setFireDate);
    b.property("isValid", &pf::Timer::isValid);
    b.method("invalidate", &pf::Timer::invalidate);
    b.method("fire", &pf::Timer::fire);
}

namespace pf {

namespace {

// The scheduled timers, kept alive as the run loop keeps them until they are invalidated.
struct ScheduledTimers {
    std::mutex mutex;
    // Keyed by the raw pointer so invalidate can find its own entry from this alone; the value is
    // the reference that keeps the timer alive.
    std::unordered_map<const Timer*, Ref<Timer>> timers;

    void add(Ref<Timer> timer)
    {
        std::lock_guard lock(mutex);
        timers.emplace(timer.get(), std::move(timer));
    }
    Ref<Timer> take(const Timer* timer)
    {
        std::lock_guard lock(mutex);
        auto it = timers.find(timer);
        if (it == timers.end())
            return nullptr;
        Ref<Timer> taken = std::move(it->second);
        timers.erase(it);
        return taken;
    }
};

ScheduledTimers& scheduledTimers()
{
    // Allocated once and never deleted, so timers invalidated during static destruction still find
    // the registry.
    static auto* registry = new ScheduledTimers;
    return *registry;
}

} // namespace

Timer::Timer(Passkey) : m_target(std::make_unique<WeakHandle>())
{
}

Timer::~Timer()
{
    if (!m_timer)
        return;
    // A QObject may be deleted directly only on its own thread; from any other thread its deletion
    // is queued to that thread's event loop.
    if (m_timer->thread() == QThread::currentThread())
        delete m_timer;
    else
        m_timer->deleteLater();
}

Ref<Timer> Timer::scheduledTimer(double interval, bool repeats, Reflective* target, const QString& selector,
                                 const QVariant& userInfo, const QStringList& modes)
{
    PF_PARAMETER_ASSERT(target);
    PF_PARAMETER_ASSERT(!selector.isEmpty());
    auto timer = std::make_shared<Timer>(Passkey{});
    timer->m_hasTarget = true;
    *timer->m_target = weakHandle(target);
    timer->m_selector = selector;
    timer->m_userInfo = userInfo;
    return schedule(std::move(timer), interval, repeats, modes);
}

Ref<Timer> Timer::scheduledTimer(double interval, bool repeats, Action action, const QStringList& modes)
{
    PF_PARAMETER_ASSERT(action);
    auto timer = std::make_shared<Timer>(Passkey{});
    timer->m_action = std::move(action);
    return schedule(std::move(timer), interval, repeats, modes);
}

Ref<Timer> Timer::schedule(Ref<Timer> timer, double interval, bool repeats, const QStringList& modes)
{
    PF_PARAMETER_ASSERT(!modes.isEmpty());
    // A repeating timer with no interval would spin the loop; a tenth of a millisecond is
    // the least, which the event loop rounds up to one.
    timer->m_interval = (std::isnan(interval) || interval <= 0) ? 0.0001 : interval;
    timer->m_repeats = repeats;
    timer->m_modes = modes;
    timer->m_timer = new QTimer;
    // Single shot: every firing is re-armed by arm or tick, so each wait is computed from the
    // deadline rather than left to Qt's own repeat.
    timer->m_timer->setSingleShot(true);
    timer->m_timer->setTimerType(Qt::PreciseTimer);
    Weak<Timer> weak = timer;
    // The lambda holds only a weak reference, so the QTimer never keeps its Timer alive, and the
    // QTimer is the connection's context, so the connection dies with it.
    QObject::connect(timer->m_timer, &QTimer::timeout, timer->m_timer, [weak] {
        if (Ref<Timer> strong = weak.lock())
            strong->tick();
    });
    timer->m_valid = true;
    scheduledTimers().add(timer);
    timer->arm(timer->m_interval);
    return timer;
}

void Timer::arm(double seconds)
{
    m_due = detail::deadlineAfter(seconds);
    {
        std::lock_guard lock(m_mutex);
        // The clamp keeps the millisecond count within qint64: an infinite delay becomes 1e15 ms,
        // about thirty thousand years ahead.
        m_fireDate = QDateTime::currentDateTime().addMSecs(qint64(std::min(seconds, 1e12) * 1000));
    }
    if (m_due.isForever())
        m_timer->stop();
    else
        m_timer->start(detail::timerMilliseconds(m_due));
}

void Timer::tick()
{
    if (!isValid())
        return;
    // Woken early, or a delay longer than one timer can wait: wait on.
    if (!m_due.hasExpired()) {
        m_timer->start(detail::timerMilliseconds(m_due));
        return;
    }
    if (RunLoop::isMainThread() && !detail::modesInclude(m_modes, RunLoop::main().currentMode())) {
        if (m_repeats) {
            arm(m_interval);
            return;
        }
        Weak<Timer> weak = ref<Timer>();
        // A one-shot timer is handed to the main run loop with its own modes, so it fires once one
        // of them is current; the request is stored so invalidate and setFireDate can cancel it.
        const quint64 request = RunLoop::main().perform(
            [weak] {
                if (Ref<Timer> strong = weak.lock())
                    strong->fireFromLoop();
            },
            0, m_modes);
        std::lock_guard lock(m_mutex);
        m_waitingRequest = request;
        return;
    }
    fireFromLoop();
}

void Timer::fireFromLoop()
{
    {
        std::lock_guard lock(m_mutex);
        m_waitingRequest = 0;
    }
    if (!isValid())
        return;
    // Re-arming before the call lets the action's own setFireDate or invalidate take effect
    // instead of being overwritten afterwards.
    if (m_repeats)
        arm(m_interval);
    detail::runLoggingExceptions(QStringLiteral("A timer"), [this] { fire(); });
}

void Timer::fire()
{
    Ref<Timer> self = ref<Timer>(); // the action may invalidate it, dropping the last reference
    if (!isValid())
        return;
    try {
        if (m_hasTarget) {
            Reflective* target = m_target->get();
            if (!target) {
                invalidate();
                return;
            }
            target->perform(m_selector, {toVariant(self)});
        } else {
            m_action(*this);
        }
    } catch (...) {
        // A one-shot timer is spent even when its action throws; the exception still reaches
        // fireFromLoop's logger or the caller of fire.
        if (!m_repeats)
            invalidate();
        throw;
    }
    if (!m_repeats)
        invalidate();
}

void Timer::invalidate()
{
    Ref<Object> self = weak_from_this().lock(); // kept until this call returns
    if (!m_valid.exchange(false))
        return;
    cancelWaitingRequest();
    QTimer* qtimer = m_timer;
    onTimerThread([qtimer] { qtimer->stop(); });
    // Moving the registry's reference into a local drops it when the call returns, while self
    // above keeps the object alive until then.
    Ref<Timer> released = scheduledTimers().take(this);
}

void Timer::cancelWaitingRequest()
{
    quint64 request;
    {
        std::lock_guard lock(m_mutex);
        request = std::exchange(m_waitingRequest, 0);
    }
    if (request)
        RunLoop::main().cancel(request);
}

QDateTime Timer::fireDate() const
{
    std::lock_guard lock(m_mutex);
    return m_fireDate;
}

void Timer::setFireDate(const QDateTime& date)
{
    if (!isValid() || !date.isValid())
        return;
    cancelWaitingRequest();
    const double seconds = QDateTime::currentDateTime().msecsTo(date) / 1000.0;
    Weak<Timer> weak = ref<Timer>();
    // arm touches the QTimer, so it runs on the timer's thread; the weak reference makes the
    // queued work do nothing if the timer died meanwhile.
    onTimerThread([weak, seconds] {
        Ref<Timer> strong = weak.lock();
        if (strong && strong->isValid())
            strong->arm(seconds);
    });
}

void Timer::onTimerThread(std::function<void()> work)
{
    if (m_timer->thread() == QThread::currentThread())
        work();
    else
        QMetaObject::invokeMethod(m_timer, std::move(work), Qt::QueuedConnection);
}

} // namespace pf
