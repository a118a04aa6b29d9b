#include "platform/foundation/memory/MemoryTuning.h"

#include <cstdlib>
#include <cstring>

namespace pf::memory {

bool plainMemoryAskedBy(const char* value)
{
    return value && *value && std::strcmp(value, "0") != 0;
}

bool isPlain()
{
    static const bool plain = plainMemoryAskedBy(std::getenv(kPlainMemoryVariable));
    return plain;
}

} // namespace pf::memory
