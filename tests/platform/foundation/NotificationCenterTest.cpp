/*
 * Tests for a notification center and the queue built on it. The center delivers each post at
 * once, on the posting thread and in registration order, to every observation whose name and
 * sender filters match; an empty name or null sender matches anything. Observations are added as
 * tokens, as handlers tied to an observer object, or as selector names on the observer, and are
 * removed by token, by observer, or by observer narrowed by name and sender. Observations whose
 * observer or sender has been destroyed are skipped and released over later calls. The queue hands
 * notifications to the center on a later turn of its own thread: PostNow before ASAP before idle,
 * merging duplicates by a coalescing mask and dropping dequeued notifications or ones whose sender
 * died.
 */
#include <gtest/gtest.h>

#include "platform/foundation/Exception.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/NotificationQueue.h"
#include "platform/foundation/Object.h"
#include "platform/foundation/PlatformNotifications.h"
#include "tests/support/TestSupport.h"

#include <atomic>
#include <thread>
#include <vector>

using pf::Notification;
using pf::NotificationCenter;
using quillory::test::waitUntil;

namespace {

// Keeps a copy of every notification passed to noticed, in arrival order, so selector-based
// observations can be checked against what was posted.
class NotificationTestObserver : public pf::Object {
    PF_CLASS(NotificationTestObserver)
public:
    void noticed(const Notification& notification) { received.push_back(notification); }
    std::vector<Notification> received;
};

// Binds noticed to the selector string "noticed:", which addObserver later looks up by that exact
// text, colon included.
PF_DEFINE_CLASS(NotificationTestObserver, pf::Object)
{
    b.method("noticed:", &NotificationTestObserver::noticed);
}

// Has no behaviour; only its address is used, as the sender pointer that observations filter on.
class NotificationTestSender : public pf::Object { };

// Flattens notifications to their names in delivery order, so a whole delivery sequence can be
// compared as one list.
QStringList namesOf(const std::vector<Notification>& notifications)
{
    QStringList names;
    for (const auto& n : notifications)
        names << n.name;
    return names;
}

} // namespace

TEST(NotificationCenter, ObserversFilterByNameSenderOrBoth)
{
    NotificationCenter center;
    NotificationTestSender s1, s2;
    struct Case {
        const char* label;
        QString name;
        const pf::Reflective* sender;
        QStringList expected;
    };
    // The four posts below are A from s1, A from s2, B from s1 and B with no sender. For example,
    // the case with an empty name and s1 gets A1 and B1: A2 comes from s2, and B- has no sender,
    // so it cannot match a sender filter.
    const std::vector<Case> cases = {
        {"name from any sender", "A", nullptr, {"A1", "A2"}},
        {"every name from one sender", "", &s1, {"A1", "B1"}},
        {"name and sender", "A", &s1, {"A1"}},
        {"everything", "", nullptr, {"A1", "A2", "B1", "B-"}},
    };
    std::vector<QStringList> seen(cases.size());
    // Only the odd indices act as observer objects; the vector is never resized, so their
    // addresses stay valid while the center holds them.
    std::vector<NotificationTestObserver> observers(cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        auto record = [&seen, i](const Notification& n) { seen[i] << n.userInfo.value("tag").toString(); };
        // Odd cases use the observer-object overload and even cases use the token overload, so
        // both forms face the same filtering; the two overloads take the handler, name and sender
        // in different argument orders.
        if (i % 2)
            center.addObserver(&observers[i], record, cases[i].name, cases[i].sender);
        else
            center.addObserver(cases[i].name, cases[i].sender, record);
    }
    center.post("A", &s1, {{"tag", "A1"}});
    center.post("A", &s2, {{"tag", "A2"}});
    center.post("B", &s1, {{"tag", "B1"}});
    center.post("B", nullptr, {{"tag", "B-"}});
    for (size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(seen[i], cases[i].expected) << cases[i].label;
}

TEST(NotificationCenter, MatchingObserversAreCalledInRegistrationOrderWhateverTheyFilterOn)
{
    // Observations of one name, of every name, of one sender and of any sender are kept apart;
    // a post that matches several of them still reaches them in the order they were made.
    NotificationCenter center;
    NotificationTestSender sender, other;
    QStringList calls;
    struct Observation {
        const char* tag;
        QString name;
        const pf::Reflective* sender;
    };
    // For A from sender, only "other name" and "other sender" fail to match, which leaves seven
    // calls in creation order. For B with no sender, only the two any-name, any-sender
    // observations and "other name" match, because a sender filter never matches a post that has
    // no object.
    const std::vector<Observation> made = {
        {"name+sender", "A", &sender}, {"any", "", nullptr},         {"name", "A", nullptr},
        {"sender", "", &sender},       {"other name", "B", nullptr}, {"name+sender 2", "A", &sender},
        {"other sender", "A", &other}, {"any 2", "", nullptr},       {"name 2", "A", nullptr},
    };
    for (const Observation& observation : made)
        center.addObserver(observation.name, observation.sender,
                           [&calls, tag = QString::fromLatin1(observation.tag)](const Notification&) { calls << tag; });
    center.post("A", &sender);
    EXPECT_EQ(calls, QStringList({"name+sender", "any", "name", "sender", "name+sender 2", "any 2", "name 2"}));
    calls.clear();
    center.post("B", nullptr);
    EXPECT_EQ(calls, QStringList({"any", "other name", "any 2"}));
}

TEST(NotificationCenter, SelectorObserverReceivesTheWholeNotification)
{
    NotificationCenter center;
    NotificationTestObserver observer;
    NotificationTestSender sender;
    // The center calls noticed on the observer with the notification as posted, so its name,
    // object and userInfo all arrive. The constant's text is the identifier itself.
    center.addObserver(&observer, "noticed:", pf::NSUserDefaultsDidChangeNotification, nullptr);
    center.post(pf::NSUserDefaultsDidChangeNotification, &sender, {{"Data", 3}});
    ASSERT_EQ(observer.received.size(), 1u);
    EXPECT_EQ(observer.received[0].name, "NSUserDefaultsDidChangeNotification");
    EXPECT_EQ(observer.received[0].object, &sender);
    EXPECT_EQ(observer.received[0].userInfo.value("Data").toInt(), 3);
}

TEST(NotificationCenter, RemovingDuringDeliveryIsSafeAndTakesEffectAtOnce)
{
    NotificationCenter center;
    NotificationTestObserver first, second, third, late;
    QStringList calls;
    // During delivery, first removes second and itself and adds late. Second is not called in the
    // same post, so removal takes effect at once. Late is only reached from the next post, where
    // it comes after third because it was registered later.
    center.addObserver(
        &first,
        [&](const Notification&) {
            calls << "first";
            center.removeObserver(&second);
            center.removeObserver(&first);
            // Added during delivery: not called for this post.
            center.addObserver(
                &late, [&](const Notification&) { calls << "late"; }, "N", nullptr);
        },
        "N", nullptr);
    center.addObserver(
        &second, [&](const Notification&) { calls << "second"; }, "N", nullptr);
    center.addObserver(
        &third, [&](const Notification&) { calls << "third"; }, "N", nullptr);

    center.post("N");
    EXPECT_EQ(calls, QStringList({"first", "third"}));
    calls.clear();
    center.post("N");
    EXPECT_EQ(calls, QStringList({"third", "late"}));
}

TEST(NotificationCenter, RemovalSelectsByNameAndSender)
{
    NotificationCenter center;
    NotificationTestObserver observer;
    NotificationTestSender s1, s2;
    QStringList seen;
    auto record = [&](const Notification& n) { seen << n.name + (n.object == &s1 ? "1" : "2"); };
    auto observeAll = [&] {
        center.removeObserver(&observer);
        for (const char* name : {"A", "B"})
            for (const pf::Reflective* sender : {&s1, &s2})
                center.addObserver(&observer, record, name, sender);
    };
    auto postAll = [&] {
        seen.clear();
        for (const char* name : {"A", "B"})
            for (NotificationTestSender* sender : {&s1, &s2})
                center.post(name, sender);
        return seen;
    };
    observeAll();
    // observeAll starts each round from four observations. Removing by name alone drops A from
    // both senders, removing by sender alone with an empty name drops both names for s1, and
    // giving both a name and a sender drops exactly one of the four.
    center.removeObserver(&observer, "A");
    EXPECT_EQ(postAll(), QStringList({"B1", "B2"}));
    observeAll();
    center.removeObserver(&observer, {}, &s1);
    EXPECT_EQ(postAll(), QStringList({"A2", "B2"}));
    observeAll();
    center.removeObserver(&observer, "B", &s2);
    EXPECT_EQ(postAll(), QStringList({"A1", "A2", "B1"}));
    center.removeObserver(&observer);
    EXPECT_TRUE(postAll().isEmpty());

    int tokenCalls = 0;
    // The token overload returns an id, and removing by that id stops every later delivery to it.
    const quint64 token = center.addObserver("A", nullptr, [&](const Notification&) { ++tokenCalls; });
    center.post("A");
    center.removeObserver(token);
    center.post("A");
    EXPECT_EQ(tokenCalls, 1);
}

TEST(NotificationCenter, DestroyedObserversAndSendersAreSkippedAndDropped)
{
    NotificationCenter center;
    auto captured = std::make_shared<int>(0);
    int calls = 0;
    auto observer = std::make_unique<NotificationTestObserver>();
    auto sender = std::make_unique<NotificationTestSender>();
    center.addObserver(observer.get(), "noticed:", "N", nullptr);
    center.addObserver(
        observer.get(), [captured, &calls](const Notification&) { ++calls; }, "N", nullptr);
    center.addObserver("N", sender.get(), [captured, &calls](const Notification&) { ++calls; });
    // The test holds one reference and each of the two closures holds one; the selector
    // observation holds none. A count of 3 shows the center keeps copies of its handlers.
    EXPECT_EQ(captured.use_count(), 3);
    // Destroyed without removing their observations.
    observer.reset();
    sender.reset();
    NotificationTestSender other;
    // The post comes from a different live sender, so nothing can be called: the observer-bound
    // observations are dead and the sender-filtered one does not match. The count falling to 1
    // afterwards shows this call released all three dead observations.
    center.post("N", &other);
    EXPECT_EQ(calls, 0);
    // Both observations are gone with what their handlers held.
    EXPECT_EQ(captured.use_count(), 1);
}

TEST(NotificationCenter, ALargeCentreDropsItsDeadObservationsAsItIsUsed)
{
    // Far more observations than one sweep looks at: they are dropped over later calls.
    NotificationCenter center;
    auto captured = std::make_shared<int>(0);
    std::vector<std::unique_ptr<NotificationTestObserver>> observers;
    // Each closure copies captured, so after the observers die the count of 501 is the 500 dead
    // observations plus the test's own reference.
    for (int i = 0; i < 500; ++i) {
        observers.push_back(std::make_unique<NotificationTestObserver>());
        center.addObserver(
            observers.back().get(), [captured](const Notification&) {}, "N", nullptr);
    }
    NotificationTestObserver survivor;
    int calls = 0;
    center.addObserver(
        &survivor, [&calls](const Notification&) { ++calls; }, "Other", nullptr);
    observers.clear();
    EXPECT_EQ(captured.use_count(), 501);
    // N is never posted, yet the count still reaches 1 after these 1500 posts of Other. This shows
    // that calls unrelated to the dead observations sweep them away in parts, while the survivor
    // is still reached on every post.
    for (int i = 0; i < 1500; ++i)
        center.post("Other", nullptr);
    EXPECT_EQ(captured.use_count(), 1);
    EXPECT_EQ(calls, 1500);
}

TEST(NotificationCenter, HandlerThatReleasesItsOwnerDuringRemovalDoesNotDeadlock)
{
    // The handler holds the last reference to its observer, whose destructor removes itself.
    struct SelfRemoving : pf::Object {
        NotificationCenter* center = nullptr;
        ~SelfRemoving() override { center->removeObserver(this); }
    };
    NotificationCenter center;
    // The token's handler captures this shared pointer. Once the local is reset, that handler
    // holds the last reference, so removing the token runs ~SelfRemoving inside removeObserver.
    auto observer = std::make_shared<SelfRemoving>();
    observer->center = &center;
    SelfRemoving* raw = observer.get();
    const quint64 token = center.addObserver("N", nullptr, [observer](const Notification&) {});
    center.addObserver(
        raw, [](const Notification&) {}, "M", nullptr);
    observer.reset();
    center.removeObserver(token); // destroys the observer: its destructor calls back in
    int calls = 0;
    // Registering and posting still work after that re-entrant removal, so the center was not left
    // blocked. Only this new observation counts calls.
    center.addObserver("M", nullptr, [&](const Notification&) { ++calls; });
    center.post("M");
    EXPECT_EQ(calls, 1);
}

TEST(NotificationCenter, ExceptionReachesThePosterAndTheCentreStaysUsable)
{
    NotificationCenter center;
    QStringList calls;
    // post passes the thrown pf::Exception on to its caller and stops there, so "after" is not
    // reached in that post; once the thrower is removed, the same post reaches it.
    const quint64 thrower = center.addObserver("N", nullptr, [&](const Notification&) {
        calls << "thrower";
        pf::raise(pf::NSInternalInconsistencyException, "observer failed");
    });
    center.addObserver("N", nullptr, [&](const Notification&) { calls << "after"; });
    EXPECT_THROW(center.post("N"), pf::Exception);
    EXPECT_EQ(calls, QStringList({"thrower"}));
    center.removeObserver(thrower);
    center.post("N");
    EXPECT_EQ(calls, QStringList({"thrower", "after"}));
}

TEST(NotificationCenter, PostFromAWorkerThreadArrivesOnThatThread)
{
    NotificationCenter center;
    std::thread::id deliveredOn;
    // deliveredOn is written on the worker during its post and read only after join, which shows
    // the handler runs on the posting thread.
    center.addObserver("Background", nullptr, [&](const Notification&) { deliveredOn = std::this_thread::get_id(); });
    std::thread::id workerId;
    std::thread worker([&] {
        workerId = std::this_thread::get_id();
        center.post("Background");
    });
    worker.join();
    EXPECT_EQ(deliveredOn, workerId);
    EXPECT_NE(deliveredOn, std::this_thread::get_id());
}

TEST(NotificationCenter, ConcurrentPostingAndRegistrationStayConsistent)
{
    NotificationCenter center;
    std::atomic<int> delivered{0};
    const quint64 steady = center.addObserver("N", nullptr, [&](const Notification&) { ++delivered; });
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // Four threads each add, post and remove their own observation 500 times. Steady must see
        // each of the 2000 posts exactly once, whatever the other threads register in between.
        threads.emplace_back([&] {
            for (int i = 0; i < 500; ++i) {
                const quint64 token = center.addObserver("N", nullptr, [](const Notification&) {});
                center.post("N");
                center.removeObserver(token);
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(delivered.load(), 4 * 500);
    center.removeObserver(steady);
}

// The queue

namespace {

// The catch-all observation records everything the center posts, so posted shows what the queue
// delivered and in what order. queue is declared after center, so it is built after it and
// destroyed before it.
struct QueueFixture {
    NotificationCenter center;
    pf::NotificationQueue queue{center};
    std::vector<Notification> posted;
    QueueFixture()
    {
        center.addObserver({}, nullptr, [this](const Notification& n) { posted.push_back(n); });
    }
    // First waits for at least the expected count, then takes a short wait that never succeeds so
    // any extra posts arrive before the caller counts. The result reports only whether the first
    // wait was met.
    bool settle(size_t expected)
    {
        const bool reached = waitUntil([&] { return posted.size() >= expected; }, 2000);
        waitUntil([] { return false; }, 20); // and nothing more arrives
        return reached;
    }
};

} // namespace

TEST(NotificationQueue, CoalescedNotificationsLeaveTheLatestQueued)
{
    QueueFixture f;
    NotificationTestSender s1, s2;
    // By default a new notification replaces a queued one with the same name and sender, and it
    // goes at the end. The A from s1 here is dropped for the one at 370, which leaves A from s2,
    // then B, then A with n equal to 2.
    f.queue.enqueue({"A", &s1, {{"n", 1}}}, pf::PostingStyle::PostASAP);
    f.queue.enqueue({"A", &s2, {}}, pf::PostingStyle::PostASAP);
    f.queue.enqueue({"B", &s1, {}}, pf::PostingStyle::PostASAP);
    f.queue.enqueue({"A", &s1, {{"n", 2}}}, pf::PostingStyle::PostASAP);
    // An ASAP enqueue never posts within the enqueue call itself.
    EXPECT_TRUE(f.posted.empty()); // not before a later turn
    ASSERT_TRUE(f.settle(3));
    ASSERT_EQ(f.posted.size(), 3u);
    EXPECT_EQ(namesOf(f.posted), QStringList({"A", "B", "A"}));
    EXPECT_EQ(f.posted[0].object, &s2);
    EXPECT_EQ(f.posted[2].object, &s1);
    EXPECT_EQ(f.posted[2].userInfo.value("n").toInt(), 2);
}

TEST(NotificationQueue, CoalescingMaskChoosesWhatMatches)
{
    using pf::Coalescing;
    NotificationTestSender s1, s2;
    struct Case {
        const char* label;
        pf::CoalescingFlags mask;
        Notification second;
        size_t expected;
    };
    // With OnName, any two notifications named A merge whatever their senders. OnSender compares
    // senders only, combining both flags needs both to match, and None keeps even identical
    // notifications apart.
    const std::vector<Case> cases = {
        {"on name, other sender", Coalescing::OnName, {"A", &s2, {}}, 1},
        {"on name, other name", Coalescing::OnName, {"B", &s1, {}}, 2},
        {"on sender, other name", Coalescing::OnSender, {"B", &s1, {}}, 1},
        {"on sender, other sender", Coalescing::OnSender, {"A", &s2, {}}, 2},
        {"on both, other sender", Coalescing::OnName | Coalescing::OnSender, {"A", &s2, {}}, 2},
        {"none, same notification", Coalescing::None, {"A", &s1, {}}, 2},
    };
    for (const auto& c : cases) {
        QueueFixture f;
        f.queue.enqueue({"A", &s1, {}}, pf::PostingStyle::PostASAP, c.mask);
        f.queue.enqueue(c.second, pf::PostingStyle::PostASAP, c.mask);
        f.settle(c.expected);
        EXPECT_EQ(f.posted.size(), c.expected) << c.label;
    }
}

TEST(NotificationQueue, ASAPPostsGoBeforeIdlePostsAndPostNowIsImmediate)
{
    QueueFixture f;
    // PostNow posts inside enqueue, and soon goes ahead of idle even though it was queued later.
    f.queue.enqueue({"idle", nullptr, {}}, pf::PostingStyle::PostWhenIdle);
    f.queue.enqueue({"soon", nullptr, {}}, pf::PostingStyle::PostASAP);
    f.queue.enqueue({"now", nullptr, {}}, pf::PostingStyle::PostNow);
    EXPECT_EQ(namesOf(f.posted), QStringList({"now"}));
    ASSERT_TRUE(f.settle(3));
    EXPECT_EQ(namesOf(f.posted), QStringList({"now", "soon", "idle"}));

    // Posting now takes the place of a matching queued notification.
    f.posted.clear();
    // Posting dup now also removes the queued ASAP dup, so settle finds no second post.
    f.queue.enqueue({"dup", nullptr, {}}, pf::PostingStyle::PostASAP);
    f.queue.enqueue({"dup", nullptr, {}}, pf::PostingStyle::PostNow);
    EXPECT_EQ(f.posted.size(), 1u);
    f.settle(2);
    EXPECT_EQ(f.posted.size(), 1u);
}

TEST(NotificationQueue, DequeuedAndOrphanedNotificationsAreNotPosted)
{
    QueueFixture f;
    NotificationTestSender keeper;
    auto doomed = std::make_unique<NotificationTestSender>();
    f.queue.enqueue({"A", &keeper, {}}, pf::PostingStyle::PostASAP);
    f.queue.enqueue({"B", &keeper, {}}, pf::PostingStyle::PostWhenIdle);
    f.queue.enqueue({"C", doomed.get(), {}}, pf::PostingStyle::PostASAP);
    f.queue.enqueue({"D", nullptr, {}}, pf::PostingStyle::PostASAP);
    // With OnName this drops A whatever its sender. Destroying doomed drops C, and D, being ASAP,
    // then comes before the idle B.
    f.queue.dequeueNotificationsMatching({"A", &keeper, {}}, pf::Coalescing::OnName);
    doomed.reset(); // its notification would carry a dangling sender
    ASSERT_TRUE(f.settle(2));
    EXPECT_EQ(namesOf(f.posted), QStringList({"D", "B"}));

    f.posted.clear();
    f.queue.enqueue({"E", nullptr, {}}, pf::PostingStyle::PostASAP);
    // An empty notification with no coalescing flags matches every queued entry, so E is never
    // posted.
    f.queue.dequeueNotificationsMatching({}, pf::Coalescing::None); // no criteria: everything
    f.settle(1);
    EXPECT_TRUE(f.posted.empty());
}

TEST(NotificationQueue, ObserverThatThrowsDoesNotStopTheRestOfTheQueue)
{
    QueueFixture f;
    // The catch-all observation was registered first, so it records bad before this one throws;
    // the throw does not stop the queue from posting good afterwards.
    f.center.addObserver("bad", nullptr, [](const Notification&) { throw std::runtime_error("observer failed"); });
    f.queue.enqueue({"bad", nullptr, {}}, pf::PostingStyle::PostASAP);
    f.queue.enqueue({"good", nullptr, {}}, pf::PostingStyle::PostASAP);
    ASSERT_TRUE(f.settle(2));
    EXPECT_EQ(namesOf(f.posted), QStringList({"bad", "good"}));
}

TEST(NotificationQueue, EnqueuedFromAWorkerThreadPostsOnTheQueueThread)
{
    QueueFixture f;
    std::thread::id postedOn;
    f.center.addObserver("W", nullptr, [&](const Notification&) { postedOn = std::this_thread::get_id(); });
    // The two enqueues from the worker merge into one despite their different styles, and it is
    // posted on the thread that runs the queue, here the test's own thread.
    std::thread worker([&] {
        f.queue.enqueue({"W", nullptr, {}}, pf::PostingStyle::PostWhenIdle);
        f.queue.enqueue({"W", nullptr, {}}, pf::PostingStyle::PostASAP);
    });
    worker.join();
    ASSERT_TRUE(f.settle(1));
    EXPECT_EQ(f.posted.size(), 1u); // coalesced across styles
    EXPECT_EQ(postedOn, std::this_thread::get_id());
}

TEST(NotificationCenter, PlatformNotificationNamesAreTheirOwnNames)
{
    // Each platform name constant must hold exactly its own identifier as text.
    const std::vector<std::pair<QString, const char*>> names = {
        {pf::NSWindowDidBecomeMainNotification, "NSWindowDidBecomeMainNotification"},
        {pf::NSWindowDidResignMainNotification, "NSWindowDidResignMainNotification"},
        {pf::NSApplicationWillTerminateNotification, "NSApplicationWillTerminateNotification"},
        {pf::NSUserDefaultsDidChangeNotification, "NSUserDefaultsDidChangeNotification"},
        {pf::NSViewFrameDidChangeNotification, "NSViewFrameDidChangeNotification"},
        {pf::NSViewBoundsDidChangeNotification, "NSViewBoundsDidChangeNotification"},
    };
    for (const auto& [value, name] : names)
        EXPECT_EQ(value, QString::fromLatin1(name));
}
