/*
 * Exercises the main run loop's deferred requests, cancellation, modes, hand-off from other
 * threads, end-of-turn observers and autorelease pools. Requests are queued with perform on
 * RunLoop::main() and then driven in one of three ways: by waitUntil, which spins events for a
 * bounded time; by explicit runMode passes with deadlines; or by runLoopUntil, whose turns end by
 * waiting. Every test uses the same RunLoop::main(), so a request left queued or a mode left
 * active by one test would show up in the next. The last three tests check that autoreleased
 * objects live until their pool or turn ends.
 */
#include <gtest/gtest.h>

#include "platform/foundation/AutoreleasePool.h"
#include "platform/foundation/Exception.h"
#include "platform/foundation/Object.h"
#include "platform/foundation/RunLoop.h"
#include "tests/support/TestSupport.h"

#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <thread>

using pf::RunLoop;
using quillory::test::waitUntil;

namespace {

// Target that perform reaches by selector string; each delivered argument is appended to received
// in the order the calls arrive.
class RunLoopTestTarget : public pf::Object {
    PF_CLASS(RunLoopTestTarget)
public:
    void record(const QVariant& value) { received << value; }
    QVariantList received;
};

// Registers record: as the only selector of this class, so a request naming any other selector
// finds no method to call.
PF_DEFINE_CLASS(RunLoopTestTarget, pf::Object)
{
    b.method("record:", &RunLoopTestTarget::record);
}

// Reports its own destruction.
struct Tracked : pf::Object {
    // The flag is held by raw pointer and written in the destructor, so it must outlive every
    // Tracked made from it.
    explicit Tracked(std::atomic<bool>* destroyed) : destroyed(destroyed) { }
    ~Tracked() override { *destroyed = true; }
    std::atomic<bool>* destroyed;
};

void spinBriefly()
{
    // The condition is never true, so this always spins events until waitUntil's limit of 30 runs
    // out. Tests call it after a wait succeeds, so that a request that should not run has had time
    // to show itself.
    waitUntil([] { return false; }, 30);
}

// Runs the main loop as the application does, so that its turns end by waiting, until
// `condition` holds or a few seconds pass.
bool runLoopUntil(const std::function<bool()>& condition)
{
    QEventLoop loop;
    QTimer poll;
    // Polls every 5 ms and quits the loop as soon as the condition holds. The single shot at 5000
    // ms bounds the wait if it never does.
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (condition())
            loop.quit();
    });
    poll.start(5);
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    loop.exec();
    // Rechecks after exec so that a run ended by the 5000 ms quit reports false.
    return condition();
}

} // namespace

TEST(RunLoop, PerformRunsOnALaterTurnWithItsArgument)
{
    RunLoopTestTarget target;
    RunLoop::main().perform(&target, "record:", 7, 0);
    // A zero delay still defers the call. Nothing has run when perform returns.
    EXPECT_TRUE(target.received.isEmpty());
    ASSERT_TRUE(waitUntil([&] { return !target.received.isEmpty(); }));
    EXPECT_EQ(target.received, QVariantList{7});
}

TEST(RunLoop, RequestsRunInTheOrderTheyComeDue)
{
    QStringList order;
    // Queued first but due 30 ms later, so it runs last. Requests due at the same time keep the
    // order they were queued in.
    RunLoop::main().perform([&] { order << "late"; }, 0.03);
    RunLoop::main().perform([&] { order << "first"; }, 0);
    RunLoop::main().perform(
        [&] {
            order << "second";
            // Made while requests run: waits for the next turn, after those already due.
            RunLoop::main().perform([&] { order << "fourth"; }, 0);
        },
        0);
    RunLoop::main().perform([&] { order << "third"; }, 0);
    ASSERT_TRUE(waitUntil([&] { return order.size() == 5; }));
    EXPECT_EQ(order, QStringList({"first", "second", "third", "fourth", "late"}));
}

TEST(RunLoop, CancellationMatchesTargetSelectorAndAnEqualArgument)
{
    RunLoopTestTarget target, other;
    RunLoop& loop = RunLoop::main();
    loop.perform(&target, "record:", 1, 0);
    loop.perform(&target, "record:", 2, 0);
    loop.perform(&target, "record:", QVariantList{"x", 1}, 0);
    // Same selector and argument as the first request, but another target, so the cancellation by
    // target below leaves this one queued.
    loop.perform(&other, "record:", 1, 0);
    // Equal, not identical: other integer widths and a rebuilt list.
    loop.cancelPreviousPerformRequests(&target, "record:", QVariant(qlonglong(1)));
    loop.cancelPreviousPerformRequests(&target, "record:", QVariantList{"x", qint64(1)});
    // The selector differs from every queued request, so nothing is cancelled and the request with
    // 2 still runs.
    loop.cancelPreviousPerformRequests(&target, "other:", 2);
    ASSERT_TRUE(waitUntil([&] { return !target.received.isEmpty() && !other.received.isEmpty(); }));
    // Gives the two cancelled requests time to run before the check, if they were still queued.
    spinBriefly();
    EXPECT_EQ(target.received, QVariantList{2});
    EXPECT_EQ(other.received, QVariantList{1});

    target.received.clear();
    loop.perform(&target, "record:", 1, 0);
    loop.perform(&target, "record:", 2, 0);
    const quint64 handle = loop.perform(&other, "record:", 3, 0);
    loop.perform(&other, "record:", 4, 0);
    // With no selector or argument, every request for target is cancelled: both 1 and 2.
    loop.cancelPreviousPerformRequests(&target);
    // Removes only the request with this handle (argument 3); the request with 4 for the same
    // target and selector still runs, giving {1, 4}.
    loop.cancel(handle);
    ASSERT_TRUE(waitUntil([&] { return other.received.size() == 2; }));
    spinBriefly();
    EXPECT_TRUE(target.received.isEmpty());
    EXPECT_EQ(other.received, QVariantList({1, 4}));
}

TEST(RunLoop, ARequestCancelledByAnEarlierOneOfTheSameTurnDoesNotRun)
{
    RunLoopTestTarget target;
    // Runs in the same turn as the record: request queued after it. That request is already due
    // but must be skipped once cancelled.
    RunLoop::main().perform([&] { RunLoop::main().cancelPreviousPerformRequests(&target); }, 0);
    RunLoop::main().perform(&target, "record:", 1, 0);
    bool done = false;
    // Queued after record:, so once done is true the record: request has had its place in the
    // turn.
    RunLoop::main().perform([&] { done = true; }, 0);
    ASSERT_TRUE(waitUntil([&] { return done; }));
    EXPECT_TRUE(target.received.isEmpty());
}

TEST(RunLoop, ARequestWhoseTargetDiedIsDroppedWithItsArgument)
{
    std::atomic<bool> argumentDestroyed{false};
    auto target = std::make_unique<RunLoopTestTarget>();
    // The argument owns the Tracked through a shared pointer inside the variant, and the queued
    // request keeps it alive.
    RunLoop::main().perform(target.get(), "record:", pf::toVariant(std::make_shared<Tracked>(&argumentDestroyed)), 0);
    target.reset();
    // Destroying the target does not free the request at once. The argument is released only when
    // the loop reaches the request and drops it.
    EXPECT_FALSE(argumentDestroyed);
    EXPECT_TRUE(waitUntil([&] { return argumentDestroyed.load(); }));
}

TEST(RunLoop, ExceptionsFromRequestsAreContainedAndLaterRequestsRun)
{
    RunLoopTestTarget target;
    bool after = false;
    RunLoop::main().perform([] { pf::raise(pf::NSInternalInconsistencyException, "deferred failure"); }, 0);
    // No method is registered for this selector. Like the exception above, the failure must stay
    // inside its request.
    RunLoop::main().perform(&target, "noSuchSelector:", 1, 0);
    RunLoop::main().perform([&] { after = true; }, 0);
    EXPECT_TRUE(waitUntil([&] { return after; }));
}

TEST(RunLoop, RequestsRunOnlyInTheirModes)
{
    RunLoop& loop = RunLoop::main();
    QStringList ran;
    QString modeSeen;
    loop.perform([&] { ran << "default"; }, 0);
    loop.perform(
        [&] {
            ran << "common";
            modeSeen = loop.currentMode();
        },
        0, {pf::kCommonModes});
    loop.perform([&] { ran << "tracking"; }, 0, {pf::kEventTrackingRunLoopMode});
    // Listed for both the modal and the default mode, so it can run in either pass.
    loop.perform([&] { ran << "modal"; }, 0, {pf::kModalPanelRunLoopMode, pf::kDefaultRunLoopMode});

    QDeadlineTimer limit(2000);
    // Only modal-mode passes run here. Just the common-mode and modal requests qualify, so two
    // runs mark both done, bounded by two seconds.
    while (ran.size() < 2 && !limit.hasExpired())
        loop.runMode(pf::kModalPanelRunLoopMode, QDeadlineTimer(50));
    // Let the pass that follows run out its limit too, with nothing of its mode left.
    loop.runMode(pf::kModalPanelRunLoopMode, QDeadlineTimer(20));
    // Both requests come due together, and this test does not check which of them ran first.
    ran.sort();
    EXPECT_EQ(ran, QStringList({"common", "modal"}));
    // currentMode reports the mode of the pass that is running, not a mode the request was queued
    // for.
    EXPECT_EQ(modeSeen, pf::kModalPanelRunLoopMode);
    // Once runMode returns, the loop is back in the default mode.
    EXPECT_EQ(loop.currentMode(), pf::kDefaultRunLoopMode);

    // The default-mode request that came due in the modal pass runs once the mode is back.
    ASSERT_TRUE(waitUntil([&] { return ran.contains("default"); }));
    spinBriefly();
    EXPECT_FALSE(ran.contains("tracking"));
    // A tracking-only request is never run by ordinary turns. It needs an explicit pass in its own
    // mode.
    loop.runMode(pf::kEventTrackingRunLoopMode, QDeadlineTimer(2000));
    EXPECT_TRUE(ran.contains("tracking"));
}

TEST(RunLoop, ModesNestAndRunModeRefusesTheCommonModes)
{
    RunLoop& loop = RunLoop::main();
    QStringList modes;
    loop.perform(
        [&] {
            modes << loop.currentMode();
            // Queued during the modal pass, it runs in the nested tracking pass below and records
            // that mode, not the modal one.
            loop.perform([&] { modes << loop.currentMode(); }, 0, {pf::kCommonModes});
            loop.runMode(pf::kEventTrackingRunLoopMode, QDeadlineTimer(2000));
            // After the nested pass returns, the outer modal mode is current again, giving the
            // third entry.
            modes << loop.currentMode();
        },
        0, {pf::kCommonModes});
    loop.runMode(pf::kModalPanelRunLoopMode, QDeadlineTimer(2000));
    EXPECT_EQ(modes,
              QStringList({pf::kModalPanelRunLoopMode, pf::kEventTrackingRunLoopMode, pf::kModalPanelRunLoopMode}));
    // The common modes can be a request's mode but not a mode to run in. The throw leaves the
    // current mode unchanged.
    EXPECT_THROW(loop.runMode(pf::kCommonModes, QDeadlineTimer(0)), pf::Exception);
    EXPECT_EQ(loop.currentMode(), pf::kDefaultRunLoopMode);
}

TEST(RunLoop, PerformOnMainThreadRunsAtOnceThereAndHandsOffFromWorkers)
{
    bool ranInline = false;
    // Called on the main thread, the work runs before the call returns, even without waiting.
    pf::performOnMainThread([&] { ranInline = true; }, false);
    EXPECT_TRUE(ranInline);

    // Without waiting: the worker goes on, the work runs on the main thread later.
    std::atomic<bool> workerDone{false};
    std::atomic<bool> ranOnMain{false};
    QThread* mainThread = QThread::currentThread();
    std::thread worker([&] {
        pf::performOnMainThread([&] { ranOnMain = QThread::currentThread() == mainThread; }, false);
        workerDone = true;
    });
    // The join finishes before the main loop is spun again, which shows that the non-waiting call
    // returned without the work having run.
    worker.join();
    EXPECT_TRUE(workerDone);
    EXPECT_TRUE(waitUntil([&] { return ranOnMain.load(); }));

    // Waiting: the worker sees the result, and the work's exception, when the call returns.
    std::atomic<bool> finished{false};
    bool resultSeen = false;
    QString raised;
    // The waiting call blocks until the main thread runs the work. That happens only while
    // waitUntil spins the main loop, so join must come after the wait, not before.
    std::thread waiter([&] {
        int result = 0;
        pf::performOnMainThread([&] { result = QThread::currentThread() == mainThread ? 42 : -1; }, true);
        resultSeen = result == 42;
        try {
            // An exception raised by the work on the main thread is rethrown to the waiting caller
            // with its reason kept.
            pf::performOnMainThread([] { pf::raise(pf::NSInvalidArgumentException, "bad hand-off"); }, true);
        } catch (const pf::Exception& e) {
            raised = e.reason();
        }
        finished = true;
    });
    EXPECT_TRUE(waitUntil([&] { return finished.load(); }));
    waiter.join();
    EXPECT_TRUE(resultSeen);
    EXPECT_EQ(raised, "bad hand-off");
}

TEST(RunLoop, EndOfTurnObserversRunAfterEachTurnAndEachPass)
{
    RunLoop& loop = RunLoop::main();
    int calls = 0;
    const quint64 token = loop.addEndOfTurnObserver([&] { ++calls; });
    // A pass with an already expired deadline still ends at least once, so the observer is called.
    loop.runMode(pf::kDefaultRunLoopMode, QDeadlineTimer(0));
    EXPECT_GE(calls, 1);
    calls = 0;
    // Ordinary turns that end by waiting must call the observer as well, at least twice here.
    EXPECT_TRUE(runLoopUntil([&] { return calls >= 2; }));
    loop.removeEndOfTurnObserver(token);
    calls = 0;
    // After removal the token no longer calls the observer, even though a pass ends.
    loop.runMode(pf::kDefaultRunLoopMode, QDeadlineTimer(0));
    EXPECT_EQ(calls, 0);
}

TEST(RunLoop, BadRequestsAreRefused)
{
    RunLoopTestTarget target;
    EXPECT_THROW(RunLoop::main().perform(nullptr, "record:", 1, 0), pf::Exception);
    EXPECT_THROW(RunLoop::main().perform(&target, "", 1, 0), pf::Exception);
    // An empty mode list is refused, like a null target, an empty selector or an empty function.
    EXPECT_THROW(RunLoop::main().perform(&target, "record:", 1, 0, {}), pf::Exception);
    EXPECT_THROW(RunLoop::main().perform(std::function<void()>(), 0), pf::Exception);
    // Delays that are not numbers run at once; absurd ones never come due.
    RunLoop::main().perform(&target, "record:", 1, std::nan(""));
    // A delay of 1e300 seconds never comes due. Cancelling its handle below keeps it from staying
    // queued for later tests.
    const quint64 never = RunLoop::main().perform(&target, "record:", 2, 1e300);
    EXPECT_TRUE(waitUntil([&] { return target.received.size() == 1; }));
    RunLoop::main().cancel(never);
}

// Autorelease pools

TEST(AutoreleasePool, NestedPoolsReleaseWhatWasAutoreleasedInsideThem)
{
    std::atomic<bool> outerGone{false}, innerGone{false}, lateGone{false};
    {
        pf::AutoreleasePool outer;
        // Goes into outer, the innermost pool at this point.
        pf::autorelease(std::make_shared<Tracked>(&outerGone));
        {
            pf::AutoreleasePool inner;
            // Releasing this one autoreleases another into the same pool.
            struct Chaining : Tracked {
                std::atomic<bool>* late;
                Chaining(std::atomic<bool>* gone, std::atomic<bool>* late) : Tracked(gone), late(late) { }
                // Autoreleases a new object while the inner pool is draining, so the drain must go
                // on until the pool is empty.
                ~Chaining() override { pf::autorelease(std::make_shared<Tracked>(late)); }
            };
            pf::autorelease(std::make_shared<Chaining>(&innerGone, &lateGone));
            EXPECT_FALSE(innerGone);
        }
        EXPECT_TRUE(innerGone);
        // Shows that the object added during the drain was released by the same inner pool.
        EXPECT_TRUE(lateGone);
        // The inner pool releases only its own objects. The outer one keeps its object until its
        // scope ends.
        EXPECT_FALSE(outerGone);
    }
    EXPECT_TRUE(outerGone);
}

TEST(AutoreleasePool, TheMainThreadReleasesAtTheEndOfTheTurn)
{
    std::atomic<bool> gone{false};
    bool aliveThroughTheHandler = false;
    RunLoop::main().perform(
        [&] {
            pf::autorelease(std::make_shared<Tracked>(&gone));
            // The object is still alive for the rest of the handler. The pool of the turn releases
            // it only after the handler returns.
            aliveThroughTheHandler = !gone;
        },
        0);
    // Runs turns that end by waiting, the point at which the main thread drains its pool.
    EXPECT_TRUE(runLoopUntil([&] { return gone.load(); }));
    EXPECT_TRUE(aliveThroughTheHandler);
}

TEST(AutoreleasePool, NestedLoopsDoNotReleaseTheObjectsOfTheHandlerThatRunsThem)
{
    std::atomic<bool> gone{false}, nestedGone{false};
    bool aliveAfterPass = false, aliveAfterNestedLoop = false, nestedReleased = false;
    bool handled = false;
    RunLoop::main().perform(
        [&] {
            pf::autorelease(std::make_shared<Tracked>(&gone));
            // A nested zero-deadline pass inside the handler must not drain the object the handler
            // autoreleased.
            RunLoop::main().runMode(pf::kDefaultRunLoopMode, QDeadlineTimer(0));
            aliveAfterPass = !gone;
            // A modal loop inside the handler: its own turns release only what they made.
            RunLoop::main().perform([&] { pf::autorelease(std::make_shared<Tracked>(&nestedGone)); }, 0);
            QEventLoop nested;
            QTimer poll;
            QObject::connect(&poll, &QTimer::timeout, &nested, [&] {
                if (nestedGone)
                    nested.quit();
            });
            poll.start(5);
            QTimer::singleShot(3000, &nested, &QEventLoop::quit);
            nested.exec();
            nestedReleased = nestedGone;
            // The handler's object survives the nested loop's turns and is released only after the
            // handler itself ends.
            aliveAfterNestedLoop = !gone;
            handled = true;
        },
        0);
    EXPECT_TRUE(runLoopUntil([&] { return handled && gone; }));
    EXPECT_TRUE(aliveAfterPass);
    EXPECT_TRUE(nestedReleased);
    EXPECT_TRUE(aliveAfterNestedLoop);
}
