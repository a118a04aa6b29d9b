#include "platform/foundation/NotificationCenter.h"

#include "platform/foundation/Exception.h"
#include "platform/foundation/SideTable.h"

#include <algorithm>
#include <atomic>
#include <iterator>

namespace pf {

struct NotificationCenter::Observation {
    quint64 token = 0;
    // Observations made with a token have no observer.
    bool hasObserver = false;
    WeakHandle observer;
    QString selector;
    Handler handler;
    QString name;
    // A sender filter. Once the sender is gone the observation can match nothing: a new
    // object at the same address is not the sender that was meant.
    bool hasSender = false;
    WeakHandle sender;
    std::atomic<bool> active{true};

    bool deliverable() const
    {
        if (!active.load())
            return false;
        if (hasObserver && !observer.get())
            return false;
        if (hasSender && !sender.get())
            return false;
        return true;
    }

    bool matches(const Notification& notification) const
    {
        if (!name.isEmpty() && name != notification.name)
            return false;
        return !hasSender || sender.is(notification.object);
    }
};

NotificationCenter& NotificationCenter::defaultCenter()
{
    // Never destroyed: objects released late in shutdown still remove their observations.
    static auto* center = new NotificationCenter;
    return *center;
}

NotificationCenter::NotificationCenter() = default;

NotificationCenter::~NotificationCenter() = default;

void NotificationCenter::addObserver(Reflective* observer, const QString& selector, const QString& name,
                                     const Reflective* object)
{
    PF_PARAMETER_ASSERT(observer);
    PF_PARAMETER_ASSERT(!selector.isEmpty());
    auto observation = std::make_shared<Observation>();
    observation->hasObserver = true;
    observation->observer = weakHandle(observer);
    observation->selector = selector;
    observation->name = name;
    observation->hasSender = object != nullptr;
    observation->sender = weakHandle(object);
    add(std::move(observation));
}

void NotificationCenter::addObserver(Reflective* observer, Handler handler, const QString& name,
                                     const Reflective* object)
{
    PF_PARAMETER_ASSERT(observer);
    PF_PARAMETER_ASSERT(handler);
    auto observation = std::make_shared<Observation>();
    observation->hasObserver = true;
    observation->observer = weakHandle(observer);
    observation->handler = std::move(handler);
    observation->name = name;
    observation->hasSender = object != nullptr;
    observation->sender = weakHandle(object);
    add(std::move(observation));
}

quint64 NotificationCenter::addObserver(const QString& name, const Reflective* object, Handler handler)
{
    PF_PARAMETER_ASSERT(handler);
    auto observation = std::make_shared<Observation>();
    observation->handler = std::move(handler);
    observation->name = name;
    observation->hasSender = object != nullptr;
    observation->sender = weakHandle(object);
    return add(std::move(observation));
}

quint64 NotificationCenter::add(std::shared_ptr<Observation> observation)
{
    Observations dead;
    std::lock_guard lock(m_mutex);
    sweepSome(dead, kCreditPerAdd);
    observation->token = m_nextToken++;
    const quint64 token = observation->token;
    Bucket& bucket = m_buckets[observation->name];
    if (observation->hasSender)
        bucket.bySender[observation->sender.pointer].emplace(token, observation);
    else
        bucket.anySender.emplace(token, observation);
    if (observation->hasObserver)
        m_byObserver[observation->observer.pointer].emplace(token, observation);
    m_byToken.emplace_hint(m_byToken.end(), token, std::move(observation));
    return token;
}

void NotificationCenter::unlink(const std::shared_ptr<Observation>& observation, Observations& out)
{
    const quint64 token = observation->token;
    auto found = m_byToken.find(token);
    if (found == m_byToken.end())
        return;
    out.push_back(std::move(found->second));
    m_byToken.erase(found);
    if (auto bucket = m_buckets.find(observation->name); bucket != m_buckets.end()) {
        if (observation->hasSender) {
            if (auto list = bucket->bySender.find(observation->sender.pointer); list != bucket->bySender.end()) {
                list->second.erase(token);
                if (list->second.empty())
                    bucket->bySender.erase(list);
            }
        } else {
            bucket->anySender.erase(token);
        }
        if (bucket->anySender.empty() && bucket->bySender.empty())
            m_buckets.erase(bucket);
    }
    if (observation->hasObserver) {
        if (auto list = m_byObserver.find(observation->observer.pointer); list != m_byObserver.end()) {
            list->second.erase(token);
            if (list->second.empty())
                m_byObserver.erase(list);
        }
    }
}

void NotificationCenter::sweepSome(Observations& out, unsigned credit)
{
    // Finding where the sweep stopped and each look after it are mostly cache misses, so a
    // large centre (a document's thousands of styles each observing) is swept a run at a time
    // once its calls have earned it: two looks for each observation added, which outpaces the
    // adding so the dead never pile up, and one for every two posts, so that a centre only
    // posted through still drops them. A small centre is swept whole on every call.
    constexpr size_t kLooksPerSweep = 32;
    const size_t looks = std::min(m_byToken.size(), kLooksPerSweep);
    if (m_byToken.size() > kLooksPerSweep) {
        m_sweepCredit += credit;
        if (m_sweepCredit < kLooksPerSweep * kCreditPerLook)
            return;
        m_sweepCredit -= kLooksPerSweep * kCreditPerLook;
    }
    Observations dead;
    auto at = m_byToken.upper_bound(m_sweptUpTo);
    for (size_t looked = 0; looked < looks; ++looked, ++at) {
        if (at == m_byToken.end())
            at = m_byToken.begin();
        if (!at->second->deliverable())
            dead.push_back(at->second);
        m_sweptUpTo = at->first;
    }
    for (const auto& observation : dead)
        unlink(observation, out);
}

void NotificationCenter::removeObserver(quint64 token)
{
    Observations removed;
    std::lock_guard lock(m_mutex);
    if (auto found = m_byToken.find(token); found != m_byToken.end()) {
        const std::shared_ptr<Observation> observation = found->second;
        observation->active = false;
        unlink(observation, removed);
    }
}

void NotificationCenter::removeObserver(Reflective* observer, const QString& name, const Reflective* object)
{
    if (!observer)
        return;
    Observations removed;
    std::lock_guard lock(m_mutex);
    auto list = m_byObserver.find(observer);
    if (list == m_byObserver.end())
        return;
    // Compared by address alone: observers remove themselves from their destructors, when
    // they can no longer be reached through their liveness.
    Observations matching;
    for (const auto& [token, observation] : list->second)
        if ((name.isEmpty() || observation->name == name) && (!object || observation->sender.pointer == object))
            matching.push_back(observation);
    for (const auto& observation : matching) {
        observation->active = false;
        unlink(observation, removed);
    }
}

void NotificationCenter::collect(const Ordered& list, const Notification& notification, Observations& targets,
                                 Observations& dead)
{
    for (const auto& [token, observation] : list) {
        if (!observation->deliverable())
            dead.push_back(observation);
        else if (observation->matches(notification))
            targets.push_back(observation);
    }
}

void NotificationCenter::post(const Notification& notification)
{
    Observations targets;
    {
        Observations dead;
        Observations gone;
        std::lock_guard lock(m_mutex);
        sweepSome(gone, kCreditPerPost);
        // The observations of this name and those of every name, each of this sender or of any.
        int sources = 0;
        auto gatherFrom = [&](const Ordered& list) {
            const size_t before = targets.size();
            collect(list, notification, targets, dead);
            sources += targets.size() > before ? 1 : 0;
        };
        auto gather = [&](const QString& name) {
            auto bucket = m_buckets.constFind(name);
            if (bucket == m_buckets.constEnd())
                return;
            if (notification.object) {
                if (auto list = bucket->bySender.find(notification.object); list != bucket->bySender.end())
                    gatherFrom(list->second);
            }
            gatherFrom(bucket->anySender);
        };
        gather(notification.name);
        if (!notification.name.isEmpty())
            gather(QString());
        // Delivered in the order they were registered, whichever list holds them.
        if (sources > 1)
            std::sort(targets.begin(), targets.end(), [](const auto& a, const auto& b) { return a->token < b->token; });
        for (const auto& observation : dead)
            unlink(observation, gone);
    }
    for (const auto& observation : targets) {
        // Removed by an earlier observer of this post, or its observer has gone since.
        if (!observation->active.load())
            continue;
        Reflective* observer = observation->observer.get();
        if (observation->hasObserver && !observer)
            continue;
        if (observation->handler)
            observation->handler(notification);
        else
            observer->perform(observation->selector, {QVariant::fromValue(notification)});
    }
}

void NotificationCenter::post(const QString& name, Reflective* object, const QVariantMap& userInfo)
{
    post(Notification{name, object, userInfo});
}

} // namespace pf
