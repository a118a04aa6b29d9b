#pragma once

#include "platform/foundation/Notification.h"

#include <QHash>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace pf {

class Reflective;

// Delivers notifications by name and sender to the observers registered for them. Safe to use
// from any thread: a post is delivered synchronously on the posting thread, in registration
// order. Observers are not retained; one that has been destroyed is skipped and dropped.
class NotificationCenter {
public:
    using Handler = std::function<void(const Notification&)>;

    static NotificationCenter& defaultCenter();

    // A private centre (tests, or a subsystem that keeps its traffic to itself).
    NotificationCenter();
    ~NotificationCenter();
    NotificationCenter(const NotificationCenter&) = delete;
    NotificationCenter& operator=(const NotificationCenter&) = delete;

    // An empty `name` observes every name; a null `object` observes any sender. Delivery calls
    // observer->perform(selector, {QVariant::fromValue(notification)}).
    void addObserver(Reflective* observer, const QString& selector, const QString& name, const Reflective* object);
    void addObserver(Reflective* observer, Handler handler, const QString& name, const Reflective* object);
    // For callers that are not Reflective: answers a token that removeObserver(token) ends.
    quint64 addObserver(const QString& name, const Reflective* object, Handler handler);

    void removeObserver(quint64 token);
    // An empty `name` or a null `object` matches every observation of `observer`.
    void removeObserver(Reflective* observer, const QString& name = {}, const Reflective* object = nullptr);

    // Exceptions thrown by an observer reach the poster; later observers miss that post.
    void post(const Notification& notification);
    void post(const QString& name, Reflective* object = nullptr, const QVariantMap& userInfo = {});

private:
    struct Observation;
    using Observations = std::vector<std::shared_ptr<Observation>>;
    // Observations in registration order (their tokens rise with it).
    using Ordered = std::map<quint64, std::shared_ptr<Observation>>;
    // The observations of one name (or, under the empty name, of every name): by sender, and
    // those of any sender. A post looks only at the few lists that can match it.
    struct Bucket {
        std::unordered_map<const void*, Ordered> bySender;
        Ordered anySender;
    };

    quint64 add(std::shared_ptr<Observation> observation);
    // Takes an observation out of every index; the caller destroys it once the lock is
    // released, since its handler may own objects whose destruction calls back into the centre.
    void unlink(const std::shared_ptr<Observation>& observation, Observations& out);
    // Takes out the observations whose observer or sender has gone: each call looks at the
    // next few in turn, so that a small centre is swept whole and a large one bit by bit.
    // `credit` is what the call earns towards the next run of looks.
    void sweepSome(Observations& out, unsigned credit);
    static constexpr unsigned kCreditPerLook = 2;
    static constexpr unsigned kCreditPerAdd = 2 * kCreditPerLook;
    static constexpr unsigned kCreditPerPost = 1;
    void collect(const Ordered& list, const Notification& notification, Observations& targets, Observations& dead);

    std::mutex m_mutex;
    QHash<QString, Bucket> m_buckets;
    Ordered m_byToken;
    std::unordered_map<const void*, Ordered> m_byObserver;
    quint64 m_sweptUpTo = 0;
    unsigned m_sweepCredit = 0;
    quint64 m_nextToken = 1;
};

} // namespace pf
