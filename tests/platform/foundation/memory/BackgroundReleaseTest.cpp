#include <gtest/gtest.h>

#include "platform/foundation/memory/BackgroundRelease.h"
#include "platform/foundation/memory/MemoryTuning.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <future>
#include <mutex>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Says where and in which order it was let go of.
struct Probe {
    struct Record {
        std::mutex mutex;
        std::vector<int> order;
        std::thread::id thread;
        std::promise<void> allGone;
        int expected = 0;
    };
    Probe(Record& record, int number) : record(record), number(number) { }
    ~Probe()
    {
        std::lock_guard lock(record.mutex);
        record.order.push_back(number);
        record.thread = std::this_thread::get_id();
        if (int(record.order.size()) == record.expected)
            record.allGone.set_value();
    }
    Record& record;
    int number;
};

TEST(BackgroundReleaseTest, MemoryIsLetGoOfOnAnotherThreadInTheOrderGiven)
{
    if (pf::memory::isPlain())
        GTEST_SKIP() << "the memory tricks are off";
    Probe::Record record;
    record.expected = 3;
    std::future<void> allGone = record.allGone.get_future();
    for (int number = 1; number <= 3; ++number)
        pf::memory::releaseInBackground(std::make_shared<Probe>(record, number));
    ASSERT_EQ(allGone.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    std::lock_guard lock(record.mutex);
    EXPECT_EQ(record.order, (std::vector<int>{1, 2, 3}));
    EXPECT_NE(record.thread, std::this_thread::get_id());
}

// Run in processes of their own, which read the switch afresh and exit.
class BackgroundReleaseProcessTest : public testing::Test {
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(BackgroundReleaseProcessTest, WithTheSwitchSetMemoryIsLetGoOfAtOnceOnTheCaller)
{
    EXPECT_EXIT(
        {
            setenv(pf::memory::kPlainMemoryVariable, "1", 1);
            Probe::Record record;
            record.expected = 1;
            pf::memory::releaseInBackground(std::make_shared<Probe>(record, 1));
            const bool here = record.order.size() == 1 && record.thread == std::this_thread::get_id();
            std::_Exit(here ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

std::atomic<bool> slowProbeGone{false};

struct SlowProbe {
    ~SlowProbe()
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        slowProbeGone = true;
    }
};

// The releasing thread is joined when the program exits, after freeing what it was given: it
// never runs on while the program ends.
TEST_F(BackgroundReleaseProcessTest, AnOrderlyExitWaitsForWhatIsBeingLetGoOf)
{
    EXPECT_EXIT(
        {
            // Registered before the releasing thread is made, so run after it is joined.
            std::atexit([] { _exit(slowProbeGone ? 0 : 4); });
            pf::memory::releaseInBackground(std::make_shared<SlowProbe>());
            std::exit(5);
        },
        testing::ExitedWithCode(0), "");
}

} // namespace
