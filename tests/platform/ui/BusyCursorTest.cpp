#include <gtest/gtest.h>

#include "platform/ui/BusyCursor.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <atomic>
#include <chrono>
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
