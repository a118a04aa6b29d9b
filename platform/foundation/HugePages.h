#pragma once

#include <QtGlobal>

#include <sys/mman.h>

#include <cstddef>
#include <cstdlib>
#include <new>

namespace pf {

inline constexpr size_t kHugePageBytes = size_t(2) * 1024 * 1024;

// Asks the kernel to back the whole 2 MB pages inside [begin, begin + bytes) of anonymous
// memory with huge pages when they are first touched. Touching fresh memory page by page is
// slow, and large short-lived buffers (an archive being written, say) touch a great deal of it.
// Only worth it for memory not yet touched; a range holding no whole huge page is left alone.
inline void adviseHugePages(void* begin, size_t bytes)
{
#ifdef MADV_HUGEPAGE
    constexpr quintptr kHugePage = quintptr(kHugePageBytes);
    const quintptr first = (quintptr(begin) + kHugePage - 1) & ~(kHugePage - 1);
    const quintptr end = (quintptr(begin) + bytes) & ~(kHugePage - 1);
    if (end > first)
        madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
#else
    Q_UNUSED(begin);
    Q_UNUSED(bytes);
#endif
}

// Memory for a large table filled all at once, freed with std::free: from two huge pages up it
// is aligned to huge pages and asked for in them, smaller amounts come from malloc as usual.
// Throws std::bad_alloc when none is to be had.
inline void* allocateInHugePages(size_t bytes)
{
    void* memory = nullptr;
    if (bytes >= 2 * kHugePageBytes) {
        memory = std::aligned_alloc(kHugePageBytes, (bytes + kHugePageBytes - 1) & ~(kHugePageBytes - 1));
        if (memory)
            adviseHugePages(memory, bytes);
    } else {
        memory = std::malloc(bytes);
    }
    if (!memory)
        throw std::bad_alloc();
    return memory;
}

} // namespace pf
