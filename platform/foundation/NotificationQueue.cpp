/*
 * Holds notifications under a mutex, numbered in queue order, and posts them later through a
 * NotificationCenter. An ASAP post schedules one queued call on the context's thread, and an idle
 * post starts a zero-interval single-shot timer there; both end in flush, which posts only entries
 * of its style queued before it began. PostNow skips the queue and posts at once on the caller's
 * thread.
 */
#include "platform/foundation/NotificationQueue.h"

#include "platform/foundation/Exception.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/SideTable.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <mutex>
#include <vector>

namespace pf {

namespace {

struct Entry {
    // A flush posts only entries numbered below the counter it read at its start.
    quint64 sequence = 0;
    Notification notification;
    // The sender is not retained: once it has gone the notification is not posted, and it
    // matches no new object that happens to live at the same address.
    WeakHandle sender;
    PostingStyle style = PostingStyle::PostASAP;

    bool senderDied() const { return notification.object && !sender.get(); }
    bool matches(const Notification& other, CoalescingFlags mask) const
    {
        if (mask.testFlag(Coalescing::OnName) && notification.name != other.name)
            return false;
        if (mask.testFlag(Coalescing::OnSender)) {
            // With OnSender, an entry without a sender matches only a notification without one,
            // and one with a sender matches only that same living object.
            if (notification.object ? !sender.is(other.object) : other.object != nullptr)
                return false;
        }
        return true;
    }
};

} // namespace

struct NotificationQueue::Private {
    explicit Private(NotificationCenter& center) : center(center)
    {
        // Parented to `context`, so it shares its thread and is deleted with it.
        idleTimer = new QTimer(&context);
        idleTimer->setSingleShot(true);
        idleTimer->setInterval(0);
        QObject::connect(idleTimer, &QTimer::timeout, &context, [this] { flush(PostingStyle::PostWhenIdle); });
    }

    NotificationCenter& center;
    std::mutex mutex;
    std::vector<Entry> entries; // in the order they were queued
    quint64 nextSequence = 1;
    // Keeps at most one ASAP flush pending; the flush clears it as it starts, so entries queued
    // during it schedule another.
    bool asapScheduled = false;

    // Lives on the queue's thread; destroyed first, which discards pending flushes.
    QObject context;
    QTimer* idleTimer = nullptr;

    template <class Predicate>
    std::vector<Entry> takeLocked(Predicate matches)
    {
        std::vector<Entry> taken;
        // Unmatched entries stay at the front in queue order; matched ones move out to the caller,
        // which destroys them after releasing the mutex.
        auto kept = std::stable_partition(entries.begin(), entries.end(), [&](const Entry& e) { return !matches(e); });
        std::move(kept, entries.end(), std::back_inserter(taken));
        entries.erase(kept, entries.end());
        return taken;
    }

    void schedule(PostingStyle style);
    void flush(PostingStyle style);
};

void NotificationQueue::Private::schedule(PostingStyle style)
{
    if (style == PostingStyle::PostASAP) {
        {
            std::lock_guard lock(mutex);
            if (asapScheduled)
                return;
            asapScheduled = true;
        }
        // A posted call runs on the next pass, before the zero timer of the idle posts.
        QMetaObject::invokeMethod(
            &context, [this] { flush(PostingStyle::PostASAP); }, Qt::QueuedConnection);
        return;
    }
    // A QTimer is started on its own thread, so other threads ask for the start through a queued
    // call.
    if (QThread::currentThread() == context.thread())
        idleTimer->start();
    else
        QMetaObject::invokeMethod(idleTimer, qOverload<>(&QTimer::start), Qt::QueuedConnection);
}

void NotificationQueue::Private::flush(PostingStyle style)
{
    // What is waiting for the next turn goes before what waits for idle time.
    if (style == PostingStyle::PostWhenIdle)
        flush(PostingStyle::PostASAP);
    quint64 end;
    {
        std::lock_guard lock(mutex);
        if (style == PostingStyle::PostASAP)
            asapScheduled = false;
        end = nextSequence;
    }
    // Notifications queued by the observers of this flush wait for the next one.
    for (;;) {
        std::vector<Entry> next;
        {
            std::lock_guard lock(mutex);
            // One entry is taken per pass and posted with the mutex released, so observers may
            // queue or dequeue meanwhile; one dequeued before its turn is never posted.
            auto it = std::find_if(entries.begin(), entries.end(),
                                   [&](const Entry& e) { return e.sequence < end && e.style == style; });
            if (it == entries.end())
                return;
            next.push_back(std::move(*it));
            entries.erase(it);
        }
        const Entry& entry = next.front();
        if (entry.senderDied())
            continue;
        detail::runLoggingExceptions(QStringLiteral("An observer of %1").arg(entry.notification.name),
                                     [&] { center.post(entry.notification); });
    }
}

NotificationQueue::NotificationQueue(NotificationCenter& center) : d(std::make_unique<Private>(center))
{
}

NotificationQueue::~NotificationQueue() = default;

void NotificationQueue::enqueue(const Notification& notification, PostingStyle style, CoalescingFlags coalesce)
{
    std::vector<Entry> dropped;
    {
        std::lock_guard lock(d->mutex);
        // Matching queued entries are taken out before the new one is added, so it replaces them
        // at the queue's end; with PostNow they are simply dropped.
        if (coalesce.toInt() != 0)
            dropped = d->takeLocked([&](const Entry& e) { return e.matches(notification, coalesce); });
        if (style != PostingStyle::PostNow) {
            Entry entry;
            entry.sequence = d->nextSequence++;
            entry.notification = notification;
            entry.sender = weakHandle(notification.object);
            entry.style = style;
            d->entries.push_back(std::move(entry));
        }
    }
    dropped.clear();
    if (style == PostingStyle::PostNow)
        d->center.post(notification);
    else
        d->schedule(style);
}

void NotificationQueue::dequeueNotificationsMatching(const Notification& notification, CoalescingFlags coalesceMask)
{
    std::vector<Entry> dropped;
    std::lock_guard lock(d->mutex);
    // `dropped` outlives the lock, so the taken entries are destroyed after the mutex is released.
    dropped = d->takeLocked([&](const Entry& e) { return e.matches(notification, coalesceMask); });
}

} // namespace pf
