/*
 * Shares one notification observation per name among all the library items watching styles or
 * masters. watch records an item, its address and its list of names under the object, and observes
 * each name the first time any item asks for it; stop removes the item. deliver runs for every
 * observed post and collects the items watching the posting object for that name. It calls
 * objectChanged on each, directly on the main thread or queued there from other threads.
 */
#include "library/PWXLibraryObjectWatch.h"

#include "library/PWXLibraryItem.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"

PWXLibraryObjectWatch& PWXLibraryObjectWatch::shared()
{
    static PWXLibraryObjectWatch* watch = new PWXLibraryObjectWatch; // outlives every item
    return *watch;
}

void PWXLibraryObjectWatch::watch(const pf::Reflective* object, const pf::Weak<PWXLibraryItem>& item,
                                  const QStringList& names)
{
    // The item is locked first, so a watch for an item already gone records nothing.
    const pf::Ref<PWXLibraryItem> held = item.lock();
    if (!object || !held)
        return;
    QStringList unheard;
    {
        const QMutexLocker lock(&m_mutex);
        // Only the address of the names list is kept, so the list must outlive the watcher; a name
        // once observed stays observed.
        m_watchers[object].append(Watcher{item, held.get(), &names});
        for (const QString& name : names)
            if (!m_observed.contains(name)) {
                m_observed.append(name);
                unheard.append(name);
            }
    }
    // Observed outside the lock: the centre may deliver to this watch as it adds.
    for (const QString& name : unheard)
        pf::NotificationCenter::defaultCenter().addObserver(
            name, nullptr, [this](const pf::Notification& notification) { deliver(notification); });
}

void PWXLibraryObjectWatch::stop(const pf::Reflective* object, const PWXLibraryItem* item)
{
    const QMutexLocker lock(&m_mutex);
    auto found = m_watchers.find(object);
    if (found == m_watchers.end())
        return;
    // Matches by address because an item being destroyed can no longer be locked. An object left
    // with no watchers loses its entry.
    found->removeIf([item](const Watcher& watcher) { return watcher.address == item || watcher.item.expired(); });
    if (found->isEmpty())
        m_watchers.erase(found);
}

void PWXLibraryObjectWatch::deliver(const pf::Notification& notification)
{
    // Watchers are copied under the lock and told after it is released, so objectChanged may call
    // watch or stop without blocking on this non-recursive mutex.
    QList<pf::Weak<PWXLibraryItem>> told;
    {
        const QMutexLocker lock(&m_mutex);
        const auto found = m_watchers.constFind(notification.object);
        if (found == m_watchers.constEnd())
            return;
        for (const Watcher& watcher : *found)
            if (watcher.names->contains(notification.name))
                told.append(watcher.item);
    }
    const QString name = notification.name;
    for (const pf::Weak<PWXLibraryItem>& weak : told) {
        if (!pf::RunLoop::isMainThread()) {
            pf::performOnMainThread(
                [weak, name] {
                    // The item is locked again when the queued call runs, so one gone by then is
                    // skipped.
                    if (pf::Ref<PWXLibraryItem> item = weak.lock())
                        item->objectChanged(name);
                },
                false);
            continue;
        }
        if (pf::Ref<PWXLibraryItem> item = weak.lock())
            item->objectChanged(name);
    }
}
