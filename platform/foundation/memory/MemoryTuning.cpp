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
    // When a heap must grow, malloc takes 64 MB more than it lacks from the system rather than
    // the 128 KB it takes by default. Reading or writing a drawing of 100,000 objects grows the
    // heap by hundreds of megabytes, and each step is a call into the system that waits on the
    // memory map. Pages are still only taken as they are used; the cost is that a heap keeps as
    // much freed memory at its top (up to 64 MB) rather than handing it back.
    mallopt(M_TOP_PAD, 64 * 1024 * 1024);
#endif
}

void giveBackFreeMemory()
{
    if (isPlain())
        return;
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

} // namespace pf::memory
