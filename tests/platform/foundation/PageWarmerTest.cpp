#include <gtest/gtest.h>

#include "platform/foundation/PageWarmer.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstring>

namespace {

// Fresh anonymous memory, as a large table of the archiver gets.
struct FreshRegion {
    explicit FreshRegion(size_t size) : size(size)
    {
        void* mapped = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        bytes = mapped == MAP_FAILED ? nullptr : static_cast<char*>(mapped);
    }
    ~FreshRegion()
    {
        if (bytes)
            munmap(bytes, size);
    }
    size_t size;
    char* bytes;
};

// Filling a region while it is warmed ahead keeps every byte written, and what warming reaches
// before the filling still reads as zero: warming writes nothing the owner can see.
TEST(PageWarmerTest, FillingAWarmedRegionKeepsItsBytesAndTheRestReadsZero)
{
    struct Case {
        size_t size;
        size_t alreadyFilled;
        size_t filledTo;
    };
    constexpr size_t kMiB = 1024 * 1024;
    const Case cases[] = {
        {64 * kMiB, 0, 40 * kMiB}, // several stretches, stopping part way
        {64 * kMiB, 3 * kMiB + 5, 64 * kMiB}, // a region taken over part filled, filled to its end
        {pf::PageWarmer::kSmallest - 1, 0, 1 * kMiB}, // too small to warm: left alone
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.size << " bytes from " << c.alreadyFilled);
        FreshRegion region(c.size);
        ASSERT_NE(region.bytes, nullptr);
        std::memset(region.bytes, 0x5a, c.alreadyFilled);
        {
            pf::PageWarmer warmer;
            warmer.begin(region.bytes, region.size, c.alreadyFilled);
            for (size_t at = c.alreadyFilled; at < c.filledTo; ++at) {
                region.bytes[at] = char(at * 7 + 1);
                if (at % 4096 == 0)
                    warmer.reached(at);
            }
        } // waits
        for (size_t at = 0; at < c.alreadyFilled; ++at)
            ASSERT_EQ(region.bytes[at], char(0x5a)) << at;
        for (size_t at = c.alreadyFilled; at < c.filledTo; ++at)
            ASSERT_EQ(region.bytes[at], char(at * 7 + 1)) << at;
        for (size_t at = c.filledTo; at < c.size; ++at)
            ASSERT_EQ(region.bytes[at], 0) << at;
    }
}

} // namespace
