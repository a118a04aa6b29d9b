#include <gtest/gtest.h>

#include "tests/platform/foundation/memory/ResidentPages.h"

#include "platform/foundation/memory/HeapGrowthWarmer.h"
#include "platform/foundation/memory/MemoryTuning.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {

char* programBreak()
{
    return reinterpret_cast<char*>(syscall(SYS_brk, 0));
}

// The heap grows by a large step. What it took and has not handed out yet is faulted in by the
// warmer at least three quarters of a stretch ahead of the highest place its owner reached, not
// left for the first allocation that reaches it; the rest of the step stays untouched.
TEST(HeapGrowthWarmerTest, TheHeapsGrowthIsFaultedInAStretchAheadOfItsOwner)
{
    if (pf::memory::isPlain())
        GTEST_SKIP() << "the memory tricks are off";
    pf::memory::setUpProcessHeap();
    pf::memory::HeapGrowthWarmer warmer;
    ASSERT_TRUE(warmer.isWarming()) << "tests run on the first thread";

    constexpr size_t kBlock = 4000; // below any threshold for a mapping of its own
    constexpr size_t kMiB = 1024 * 1024;
    char* const start = programBreak();
    std::vector<void*> blocks;
    char* highest = nullptr;
    // Well past the first place reached, where the warmer began, so that following its owner is
    // what keeps it ahead.
    while (highest < start + 24 * kMiB && blocks.size() * kBlock < 256 * kMiB) {
        blocks.push_back(std::malloc(kBlock));
        warmer.reached(blocks.back());
        highest = std::max(highest, static_cast<char*>(blocks.back()));
    }
    char* const end = programBreak();
    auto freeBlocks = [&] {
        for (void* block : blocks)
            std::free(block);
    };
    if (highest < start + 24 * kMiB || end < start + 24 * kMiB) {
        freeBlocks();
        GTEST_SKIP() << "malloc does not grow this process's heap by its break (a sanitizer's allocator)";
    }
    // Past the highest block lies the step's unused rest, tens of megabytes untouched by malloc
    // (it takes 64 MB more than it lacks).
    char* const unusedFrom = highest + kBlock + 4096;
    // Asked for a stretch ahead each time the owner has gone a quarter of one on.
    char* const warmEnd = highest + pf::memory::HeapGrowthWarmer::kAhead * 3 / 4;
    char* const coldFrom = highest + pf::memory::HeapGrowthWarmer::kAhead + 4 * kMiB; // beyond the last piece
    ASSERT_GT(end - coldFrom, ptrdiff_t(8 * kMiB));

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    size_t pages = 0;
    size_t resident = residentPages(unusedFrom, warmEnd, &pages);
    while (resident < pages && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        resident = residentPages(unusedFrom, warmEnd, &pages);
    }
    EXPECT_EQ(resident, pages) << "of the stretch ahead";
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(residentPages(coldFrom, end, &pages), 0u) << "of " << pages << " pages beyond the stretch";
    freeBlocks();
}

TEST(HeapGrowthWarmerTest, AWarmerMadeOffTheFirstThreadDoesNothing)
{
    bool warming = true;
    std::thread([&] {
        pf::memory::HeapGrowthWarmer warmer;
        warming = warmer.isWarming();
    }).join();
    EXPECT_FALSE(warming);
}

} // namespace
