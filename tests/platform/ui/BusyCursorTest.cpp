#include <gtest/gtest.h>

#include "platform/ui/BusyCursor.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <thread>

namespace {

using namespace std::chrono_literals;

// Records what the watch says, from whichever thread says it.
struct Told {
    void operator()(bool busy)
    {
        std::lock_guard lock(mutex);
        changes.push_back(busy);
    }
    std::vector<bool> snapshot()
    {
        std::lock_guard lock(mutex);
        return changes;
    }
    std::mutex mutex;
    std::vector<bool> changes;
};

// The main loop waiting for events (idle) for `ms`.
void idleFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Runs `work` as one event of the main loop, then lets the loop wait for events again.
void runAsOneEvent(const std::function<void()>& work)
{
    QEventLoop loop;
    QTimer::singleShot(0, &loop, [&] {
        work();
        QTimer::singleShot(100, &loop, &QEventLoop::quit);
    });
    loop.exec();
}

class BusyCursorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        pf::BusyCursor::install(200ms);
        ASSERT_TRUE(pf::BusyCursor::instance());
        pf::BusyCursor::instance()->setHook([this](bool busy) { told(busy); });
    }
    void TearDown() override { pf::BusyCursor::uninstall(); }

    Told told;
};

} // namespace

TEST_F(BusyCursorTest, WorkLongerThanTheThresholdShowsItAndTheNextWaitTakesItAway)
{
    // Far past the threshold: the watch polls at half of it.
    runAsOneEvent([] { std::this_thread::sleep_for(1000ms); });
    EXPECT_EQ(told.snapshot(), (std::vector<bool>{true, false}));
    EXPECT_FALSE(pf::BusyCursor::instance()->isShowing());
}

TEST_F(BusyCursorTest, ShortWorkAndIdleTimeShowNothing)
{
    for (int i = 0; i < 20; ++i)
        runAsOneEvent([] {});
    // Waiting for events is no work.
    idleFor(300);
    EXPECT_TRUE(told.snapshot().empty());
}

// A freeze made of several turns of the loop, each shorter than the threshold, with no wait
// between them (an edit, then the panes' deferred reloads, then the repaint): it shows the
// pointer, and the loop's first real wait takes it away.
TEST_F(BusyCursorTest, AFreezeOfSeveralShortTurnsWithoutAWaitShowsIt)
{
    QEventLoop loop;
    int turnsLeft = 6;
    std::function<void()> turn = [&] {
        std::this_thread::sleep_for(120ms);
        if (--turnsLeft > 0)
            QMetaObject::invokeMethod(&loop, turn, Qt::QueuedConnection);
        else
            QTimer::singleShot(150, &loop, &QEventLoop::quit);
    };
    QMetaObject::invokeMethod(&loop, turn, Qt::QueuedConnection);
    loop.exec();
    EXPECT_EQ(told.snapshot(), (std::vector<bool>{true, false}));
    EXPECT_FALSE(pf::BusyCursor::instance()->isShowing());
}

// Short events with waits between them, however long they go on (a pointer moved over the
// drawing), are no freeze.
TEST_F(BusyCursorTest, ShortEventsWithWaitsBetweenThemShowNothing)
{
    QEventLoop loop;
    QTimer ticks;
    int left = 60;
    QObject::connect(&ticks, &QTimer::timeout, &loop, [&] {
        std::this_thread::sleep_for(3ms);
        if (--left == 0)
            loop.quit();
    });
    ticks.start(8);
    loop.exec();
    EXPECT_TRUE(told.snapshot().empty());
}
