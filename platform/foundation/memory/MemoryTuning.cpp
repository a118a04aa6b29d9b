#include "platform/foundation/memory/MemoryTuning.h"

#include <cstdlib>
#include <cstring>

// Asked after a C library header, which is what says whether this is glibc.
#ifdef __GLIBC__
#include <malloc.h>
#endif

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

void setUpProcessHeap()
{
    if (isPlain())
        return;
#ifdef __GLIBC__
    mallopt(M_TOP_PAD, 64 * 1024 * 1024);
#endif
}

} // namespace pf::memory
