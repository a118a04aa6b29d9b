#include <gtest/gtest.h>

#include "platform/foundation/ProcessHeap.h"

#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {

char* programBreak()
{
    return reinterpret_cast<char*>(syscall(SYS_brk, 0));
}

bool allResident(char* begin, char* end)
{
    const uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE));
    const uintptr_t first = (reinterpret_cast<uintptr_t>(begin) + page - 1) & ~(page - 1);
    const uintptr_t last = reinterpret_cast<uintptr_t>(end) & ~(page - 1);
    if (last <= first)
        return true;
    std::vector<unsigned char> resident((last - first) / page);
    if (mincore(reinterpret_cast<void*>(first), last - first, resident.data()) != 0)
        return false;
    for (const unsigned char r : resident)
        if (!(r & 1))
            return false;
    return true;
}

// The heap grows by a large step; what it took and has not handed out yet is faulted in by the
// warmer, not left for the first allocation that reaches it.
TEST(ProcessHeapTest, TheHeapsUnusedGrowthIsFaultedInAhead)
{
    pf::growHeapsInLargeSteps();
    pf::HeapGrowthWarmer warmer;
    ASSERT_TRUE(warmer.isWarming()) << "tests run on the first thread";

    constexpr size_t kBlock = 4000; // below any threshold for a mapping of its own
    constexpr size_t kMiB = 1024 * 1024;
    char* const start = programBreak();
    std::vector<void*> blocks;
    while (programBreak() < start + 8 * kMiB && blocks.size() * kBlock < 256 * kMiB)
        blocks.push_back(std::malloc(kBlock));
    char* const end = programBreak();
    if (end < start + 8 * kMiB) {
        for (void* block : blocks)
            std::free(block);
        GTEST_SKIP() << "malloc does not grow this process's heap by its break (a sanitizer's allocator)";
    }
    // Past the last block lies the step's unused rest, tens of megabytes untouched by malloc.
    char* const unusedFrom = static_cast<char*>(blocks.back()) + kBlock + 4096;
    ASSERT_GT(end - unusedFrom, ptrdiff_t(16 * kMiB));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    bool warmed = false;
    while (!(warmed = allResident(unusedFrom, end)) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_TRUE(warmed);
    for (void* block : blocks)
        std::free(block);
}

TEST(ProcessHeapTest, AWarmerMadeOffTheFirstThreadDoesNothing)
{
    bool warming = true;
    std::thread([&] {
        pf::HeapGrowthWarmer warmer;
        warming = warmer.isWarming();
    }).join();
    EXPECT_FALSE(warming);
}

} // namespace
