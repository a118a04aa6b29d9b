#include <gtest/gtest.h>

#include "platform/foundation/memory/MemoryTuning.h"

namespace {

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

} // namespace
