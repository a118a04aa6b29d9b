#include <gtest/gtest.h>

#include "tests/platform/foundation/memory/ResidentPages.h"

#include "platform/foundation/memory/HeapPages.h"
#include "platform/foundation/memory/IdleHeapWarmer.h"
#include "platform/foundation/memory/MemoryTuning.h"

#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

using pf::memory::IdleHeapWarmer;

constexpr size_t kMiB = 1024 * 1024;

TEST(IdleHeapWarmerTest, TheStretchKeptWarmIsWhatTheHeapHoldsBesidesItsTopPadUpTo64MB)
{
    const struct {
        size_t heap;
        size_t stretch;
    } cases[] = {
        {0, 0},
        {40 * kMiB, 0},
        {64 * kMiB, 0},
        {70 * kMiB, 6 * kMiB},
        {100 * kMiB, 36 * kMiB},
        {128 * kMiB, 64 * kMiB},
        {4096 * kMiB, 64 * kMiB},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IdleHeapWarmer::stretchFor(c.heap), c.stretch) << c.heap / kMiB << " MB";
}

// The heap grows by a large step: its unused top stays untouched until the main thread's loop
// sleeps, and then the heap's top stretch is faulted in.
TEST(IdleHeapWarmerTest, TheHeapsTopIsFaultedInWhenTheLoopSleeps)
{
    if (pf::memory::isPlain())
        GTEST_SKIP() << "the memory tricks are off";
    pf::memory::setUpProcessHeap();
    IdleHeapWarmer warmer;
    ASSERT_TRUE(warmer.isWatching()) << "tests run on the main thread";

    constexpr size_t kBlock = 4000; // below any threshold for a mapping of its own
    // Until the heap has grown, with some megabytes in it besides its first pad (so that the
    // stretch is not empty): the step it took is untouched past the block that took it.
    const uintptr_t begin = pf::memory::heapBegin();
    uintptr_t start = pf::memory::programBreak();
    std::vector<void*> blocks;
    uintptr_t highest = 0;
    while (blocks.size() * kBlock < 512 * kMiB) {
        blocks.push_back(std::malloc(kBlock));
        highest = std::max(highest, reinterpret_cast<uintptr_t>(blocks.back()));
        const uintptr_t now = pf::memory::programBreak();
        if (now != start && highest > begin + 32 * kMiB)
            break;
        start = now;
    }
    const uintptr_t end = pf::memory::programBreak();
    auto freeBlocks = [&] {
        for (void* block : blocks)
            std::free(block);
    };
    if (end == start) {
        freeBlocks();
        GTEST_SKIP() << "malloc does not grow this process's heap by its break (a sanitizer's allocator)";
    }
    const size_t stretch = IdleHeapWarmer::stretchFor(end - begin);
    // The step is 64 MB past what malloc lacked; past the huge page the last block is on, the
    // step is untouched.
    const uintptr_t untouchedFrom = highest + kBlock + 4 * kMiB;
    const uintptr_t warmFrom = std::max(end - stretch, untouchedFrom);
    ASSERT_GT(end, warmFrom + 4 * kMiB) << "a heap of " << (end - begin) / kMiB << " MB";
    size_t pages = 0;
    EXPECT_EQ(residentPages(warmFrom, end, &pages), 0u) << "before the loop slept, of " << pages;

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    size_t resident = 0;
    do {
        QEventLoop loop;
        QTimer::singleShot(10, &loop, &QEventLoop::quit);
        loop.exec();
        resident = residentPages(warmFrom, end, &pages);
    } while (resident < pages && std::chrono::steady_clock::now() < deadline);
    EXPECT_EQ(resident, pages) << "of the heap's top stretch";
    freeBlocks();
}

} // namespace
