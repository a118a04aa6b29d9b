/*
 * Exercises Timer: actions given as a block or as a target and selector, repeating and one-shot
 * firing, invalidation and lifetime, mode filtering on the main run loop, fire-date changes,
 * exceptions, the scheduling thread, and arguments that are refused or corrected. Each timer comes
 * from Timer::scheduledTimer, which schedules it at once, and is driven by waitUntil or by
 * explicit runMode passes. Repeating timers are invalidated before their test ends so they do not
 * go on firing into later tests on the shared main loop.
 */
#include <gtest/gtest.h>

#include "platform/foundation/Exception.h"
#include "platform/foundation/Object.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Timer.h"
#include "tests/support/TestSupport.h"

#include <QEventLoop>
#include <QThread>

#include <atomic>

using pf::Ref;
using pf::Timer;
using quillory::test::waitUntil;

namespace {

// Records the userInfo of the sender when it is a Timer, or the string "no timer" when it is not.
class TimerTestTarget : public pf::Object {
    PF_CLASS(TimerTestTarget)
public:
    void tick(const Ref<pf::Object>& timer)
    {
        auto t = std::dynamic_pointer_cast<Timer>(timer);
        ticks << (t ? t->userInfo() : QVariant(QStringLiteral("no timer")));
    }
    QVariantList ticks;
};

PF_DEFINE_CLASS(TimerTestTarget, pf::Object)
{
    b.method("tick:", &TimerTestTarget::tick);
}

void spinFor(int milliseconds)
{
    // The condition is never true, so this always spins events for the full number of
    // milliseconds.
    waitUntil([] { return false; }, milliseconds);
}

} // namespace

TEST(Timer, RepeatingTimerFiresUntilInvalidated)
{
    int fired = 0;
    // Repeats every 0.005 seconds until invalidated.
    Ref<Timer> timer = Timer::scheduledTimer(0.005, true, [&](Timer&) { ++fired; });
    EXPECT_TRUE(timer->isValid());
    EXPECT_DOUBLE_EQ(timer->timeInterval(), 0.005);
    ASSERT_TRUE(waitUntil([&] { return fired >= 3; }));
    timer->invalidate();
    EXPECT_FALSE(timer->isValid());
    const int afterInvalidate = fired;
    // Any tick already queued would show here. After invalidate the count must stay the same.
    spinFor(30);
    EXPECT_EQ(fired, afterInvalidate);
}

TEST(Timer, TargetReceivesTheTimerAndAOneShotTimerEndsAfterFiring)
{
    TimerTestTarget target;
    // The map becomes the timer's userInfo, which tick records.
    Ref<Timer> timer = Timer::scheduledTimer(0.001, false, &target, "tick:", QVariantMap{{"duration", 0.25}});
    // A one-shot timer reports an interval of 0, not its 0.001 second delay.
    EXPECT_DOUBLE_EQ(timer->timeInterval(), 0.0);
    ASSERT_TRUE(waitUntil([&] { return !target.ticks.isEmpty(); }));
    EXPECT_EQ(target.ticks.first().toMap().value("duration").toDouble(), 0.25);
    // A one-shot timer becomes invalid by itself after firing once.
    EXPECT_FALSE(timer->isValid());
    spinFor(20);
    EXPECT_EQ(target.ticks.size(), 1);
}

TEST(Timer, AScheduledTimerIsKeptAliveUntilInvalidated)
{
    int fired = 0;
    // The test keeps only a weak reference, so the schedule alone holds the timer alive.
    pf::Weak<Timer> weak = Timer::scheduledTimer(0.002, true, [&](Timer& timer) {
        if (++fired == 3)
            timer.invalidate(); // drops the last reference while it runs
    });
    EXPECT_FALSE(weak.expired());
    // After the third firing invalidates the timer, nothing else owns it and the weak reference
    // expires.
    ASSERT_TRUE(waitUntil([&] { return weak.expired(); }));
    EXPECT_EQ(fired, 3);
}

TEST(Timer, ATimerWhoseTargetDiedInvalidatesItself)
{
    auto target = std::make_unique<TimerTestTarget>();
    Ref<Timer> timer = Timer::scheduledTimer(0.002, true, target.get(), "tick:", {});
    // The timer holds the target by raw pointer. Once the target is gone, its next firing must
    // invalidate the timer instead of calling tick.
    target.reset();
    EXPECT_TRUE(waitUntil([&] { return !timer->isValid(); }));
}

TEST(Timer, TicksInAnotherModeAreSkippedButCommonModeTimersFire)
{
    pf::RunLoop& loop = pf::RunLoop::main();
    int defaultTicks = 0, commonTicks = 0, oneShot = 0;
    Ref<Timer> defaultTimer = Timer::scheduledTimer(0.002, true, [&](Timer&) { ++defaultTicks; });
    Ref<Timer> commonTimer = Timer::scheduledTimer(0.002, true, [&](Timer&) { ++commonTicks; }, {pf::kCommonModes});
    Ref<Timer> oneShotTimer = Timer::scheduledTimer(0.001, false, [&](Timer&) { ++oneShot; });

    const int defaultBefore = defaultTicks;
    QDeadlineTimer limit(5000);
    // Only modal-mode passes run here, so only the common-mode timer may fire. The loop stops
    // after five of its ticks, or after five seconds.
    while (commonTicks < 5 && !limit.hasExpired())
        loop.runMode(pf::kModalPanelRunLoopMode, QDeadlineTimer(20));
    EXPECT_GE(commonTicks, 5);
    EXPECT_EQ(defaultTicks, defaultBefore);
    // The one-shot timer came due in the modal mode: it waits for its mode rather than
    // being lost.
    EXPECT_EQ(oneShot, 0);
    EXPECT_TRUE(oneShotTimer->isValid());

    // Back in ordinary default-mode turns, the pending one-shot and the default timer fire again.
    ASSERT_TRUE(waitUntil([&] { return oneShot == 1 && defaultTicks > defaultBefore; }));
    EXPECT_FALSE(oneShotTimer->isValid());
    defaultTimer->invalidate();
    commonTimer->invalidate();
}

TEST(Timer, FireDateCanBeMovedAndFireRunsAtOnce)
{
    int fired = 0;
    // A 1000 second interval puts the first firing well past 900 seconds from now.
    Ref<Timer> timer = Timer::scheduledTimer(1000, true, [&](Timer&) { ++fired; }, {pf::kCommonModes});
    EXPECT_GT(timer->fireDate(), QDateTime::currentDateTime().addSecs(900));

    timer->fire(); // does not change the schedule
    EXPECT_EQ(fired, 1);
    EXPECT_TRUE(timer->isValid());

    // A date in the past makes the timer due at once.
    timer->setFireDate(QDateTime::currentDateTime().addSecs(-5));
    ASSERT_TRUE(waitUntil([&] { return fired == 2; }));
    // After the moved firing it goes back to its interval.
    EXPECT_GT(timer->fireDate(), QDateTime::currentDateTime().addSecs(900));
    spinFor(20);
    EXPECT_EQ(fired, 2);
    timer->invalidate();
    timer->fire(); // an invalid timer does nothing
    EXPECT_EQ(fired, 2);
}

TEST(Timer, AnActionThatThrowsDoesNotStopARepeatingTimer)
{
    int fired = 0;
    Ref<Timer> timer = Timer::scheduledTimer(0.002, true, [&](Timer&) {
        ++fired;
        // The exception must not invalidate the timer. Two firings show it kept repeating.
        throw std::runtime_error("tick failed");
    });
    EXPECT_TRUE(waitUntil([&] { return fired >= 2; }));
    timer->invalidate();
}

TEST(Timer, ATimerFiresOnTheThreadThatScheduledIt)
{
    std::atomic<QThread*> firedOn{nullptr};
    std::atomic<bool> invalidated{false};
    QThread* worker = QThread::create([&] {
        QEventLoop loop;
        // Scheduled from a worker thread that runs its own QEventLoop, so the timer fires there
        // and its action stops that loop.
        Ref<Timer> timer = Timer::scheduledTimer(0.001, false,
                                                 [&](Timer&) {
                                                     firedOn = QThread::currentThread();
                                                     loop.quit();
                                                 },
                                                 {pf::kEventTrackingRunLoopMode}); // modes belong to the main run loop
        loop.exec();
        // A one-shot timer is invalid after firing, even on a worker thread.
        invalidated = !timer->isValid();
    });
    worker->start();
    EXPECT_TRUE(waitUntil([&] { return worker->isFinished(); }));
    EXPECT_EQ(firedOn.load(), worker);
    EXPECT_TRUE(invalidated);
    // isFinished was seen true above; wait then ensures the thread is done before it is deleted.
    worker->wait();
    delete worker;
}

TEST(Timer, BadSchedulesAreRefusedOrMadeSafe)
{
    TimerTestTarget target;
    EXPECT_THROW(Timer::scheduledTimer(1, false, nullptr, "tick:", {}), pf::Exception);
    EXPECT_THROW(Timer::scheduledTimer(1, false, &target, "", {}), pf::Exception);
    EXPECT_THROW(Timer::scheduledTimer(1, false, Timer::Action()), pf::Exception);
    // An empty mode list is refused, as are a null target, an empty selector and an empty action
    // above.
    EXPECT_THROW(Timer::scheduledTimer(1, false, [](Timer&) {}, {}), pf::Exception);
    // A repeating timer with no interval must not spin the loop; it still fires.
    int fired = 0;
    Ref<Timer> timer = Timer::scheduledTimer(-1, true, [&](Timer&) { ++fired; });
    // A negative interval on a repeating timer is replaced by a positive one, so it fires
    // repeatedly without spinning the loop.
    EXPECT_GT(timer->timeInterval(), 0.0);
    EXPECT_TRUE(waitUntil([&] { return fired >= 2; }));
    timer->invalidate();
}
