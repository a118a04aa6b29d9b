#include <gtest/gtest.h>

#include "platform/foundation/memory/PageWarmer.h"
#include "platform/foundation/memory/ZeroedBuffer.h"

#include <cstdint>
#include <cstring>

namespace {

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
        {pf::memory::PageWarmer::kSmallest - 1, 0, 1 * kMiB}, // too small to warm: left alone
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.size << " bytes from " << c.alreadyFilled);
        pf::memory::ZeroedBuffer buffer(c.size);
        char* const bytes = buffer.data();
        std::memset(bytes, 0x5a, c.alreadyFilled);
        {
            pf::memory::PageWarmer warmer;
            warmer.begin(bytes, c.size, c.alreadyFilled);
            for (size_t at = c.alreadyFilled; at < c.filledTo; ++at) {
                bytes[at] = char(at * 7 + 1);
                if (at % 4096 == 0)
                    warmer.reached(at);
            }
        } // waits
        for (size_t at = 0; at < c.alreadyFilled; ++at)
            ASSERT_EQ(bytes[at], char(0x5a)) << at;
        for (size_t at = c.alreadyFilled; at < c.filledTo; ++at)
            ASSERT_EQ(bytes[at], char(at * 7 + 1)) << at;
        for (size_t at = c.filledTo; at < c.size; ++at)
            ASSERT_EQ(bytes[at], 0) << at;
    }
}

} // namespace
