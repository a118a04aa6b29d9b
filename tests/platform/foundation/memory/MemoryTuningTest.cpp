#include <gtest/gtest.h>

#include "platform/foundation/memory/HugePages.h"
#include "platform/foundation/memory/MemoryTuning.h"
#include "platform/foundation/memory/ZeroedBuffer.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace {

using pf::memory::ZeroedBuffer;

constexpr size_t kMiB = 1024 * 1024;

bool allZero(const char* bytes, size_t size)
{
    for (size_t i = 0; i < size; ++i)
        if (bytes[i] != 0)
            return false;
    return true;
}

TEST(MemoryTuningTest, TheSwitchIsOnlyTurnedByAValueOtherThanZero)
{
    struct Case {
        const char* value;
        bool plain;
    };
    const Case cases[] = {{nullptr, false}, {"", false}, {"0", false}, {"1", true}, {"yes", true}, {"00", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "(unset)");
        EXPECT_EQ(pf::memory::plainMemoryAskedBy(c.value), c.plain);
    }
}

// Every buffer reads as zero, holds what is written to it, and is as large as asked; a large
// one is mapped from the system (unless the tests run with the tricks off), and one in huge
// pages starts on a huge page's boundary.
TEST(MemoryTuningTest, ZeroedBuffersReadAsZeroAndLargeOnesAreMapped)
{
    const size_t sizes[] = {0, 1, 4095, ZeroedBuffer::kMappedFrom - 1, ZeroedBuffer::kMappedFrom,
                            ZeroedBuffer::kMappedFrom + 12345};
    for (const ZeroedBuffer::Pages pages : {ZeroedBuffer::Pages::Small, ZeroedBuffer::Pages::Huge}) {
        for (const size_t size : sizes) {
            SCOPED_TRACE(testing::Message() << size << " bytes, huge " << (pages == ZeroedBuffer::Pages::Huge));
            ZeroedBuffer buffer(size, pages);
            ASSERT_NE(buffer.data(), nullptr);
            EXPECT_EQ(buffer.size(), size);
            EXPECT_TRUE(allZero(buffer.data(), size));
            const bool mapped = size >= ZeroedBuffer::kMappedFrom && !pf::memory::isPlain();
            EXPECT_EQ(buffer.isMapped(), mapped);
            if (mapped && pages == ZeroedBuffer::Pages::Huge)
                EXPECT_EQ(reinterpret_cast<uintptr_t>(buffer.data()) % pf::memory::kHugePageBytes, 0u);
            if (size > 0) {
                std::memset(buffer.data(), 0x7e, size);
                EXPECT_EQ(buffer.data()[size - 1], 0x7e);
            }
        }
    }
}

TEST(MemoryTuningTest, AMovedBufferLeavesItsSourceEmpty)
{
    ZeroedBuffer source(ZeroedBuffer::kMappedFrom, ZeroedBuffer::Pages::Huge);
    char* const data = source.data();
    source.data()[17] = 5;
    ZeroedBuffer target(100);
    target = std::move(source);
    EXPECT_EQ(target.data(), data);
    EXPECT_EQ(target.data()[17], 5);
    EXPECT_EQ(target.size(), ZeroedBuffer::kMappedFrom);
    EXPECT_EQ(source.data(), nullptr);
    EXPECT_EQ(source.size(), 0u);
    EXPECT_FALSE(source.isMapped());
}

// With the switch set in the environment, large buffers and tables come from the heap. Run in
// a process of its own, which reads the switch afresh.
TEST(MemoryTuningTest, WithTheSwitchSetLargeBuffersComeFromTheHeap)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            setenv(pf::memory::kPlainMemoryVariable, "1", 1);
            if (!pf::memory::isPlain())
                std::_Exit(1);
            ZeroedBuffer buffer(4 * ZeroedBuffer::kMappedFrom, ZeroedBuffer::Pages::Huge);
            if (buffer.isMapped() || !allZero(buffer.data(), buffer.size()))
                std::_Exit(2);
            // Not aligned to huge pages: a plain malloc block sits just past its header.
            void* table = pf::memory::allocateInHugePages(8 * pf::memory::kHugePageBytes);
            const bool aligned = reinterpret_cast<uintptr_t>(table) % pf::memory::kHugePageBytes == 0;
            std::free(table);
            std::exit(aligned ? 3 : 0);
        },
        testing::ExitedWithCode(0), "");
}

} // namespace
