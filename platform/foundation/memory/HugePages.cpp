/*
 * Allocates memory for large tables, aligning blocks of two huge pages or more and advising the
 * kernel to back them with huge pages. Other blocks come from plain malloc. Both kinds are freed
 * with std::free.
 */
#include "platform/foundation/memory/HugePages.h"

#include "platform/foundation/memory/MemoryTuning.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <new>

namespace pf::memory {

void adviseHugePages(void* begin, size_t bytes)
{
#ifdef MADV_HUGEPAGE
    if (isPlain())
        return;
    constexpr uintptr_t kHugePage = uintptr_t(kHugePageBytes);
    // Rounds the start up and the end down to 2 MB, so only whole huge pages are advised. Begin at
    // 1 MB with 5 MB gives first 2 MB and end 6 MB, so 4 MB is advised.
    const uintptr_t first = (reinterpret_cast<uintptr_t>(begin) + kHugePage - 1) & ~(kHugePage - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(begin) + bytes) & ~(kHugePage - 1);
    if (end > first)
        madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
#else
    (void)begin;
    (void)bytes;
#endif
}

void* allocateInHugePages(size_t bytes)
{
    void* memory = nullptr;
    if (bytes >= 2 * kHugePageBytes && !isPlain()) {
        // aligned_alloc is given a size that is a multiple of the alignment, so the request is
        // rounded up: 5 MB becomes 6 MB.
        memory = std::aligned_alloc(kHugePageBytes, (bytes + kHugePageBytes - 1) & ~(kHugePageBytes - 1));
        if (memory)
            adviseHugePages(memory, bytes);
    } else {
        memory = std::malloc(bytes);
    }
    // A failure on either path throws instead of returning null.
    if (!memory)
        throw std::bad_alloc();
    return memory;
}

void freeHugePages(void* memory) noexcept
{
    std::free(memory);
}

} // namespace pf::memory
