/*
 * Counts, with mincore, how many whole pages of an address range are resident in memory.
 */
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <vector>

// How many of the pages wholly inside [begin, end) are resident, and (in *pages) of how many.
inline size_t residentPages(uintptr_t begin, uintptr_t end, size_t* pages)
{
    const uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE));
    // The start is rounded up and the end down to page boundaries, so only whole pages count. With
    // 4096-byte pages, [100, 9000) gives first 4096 and last 8192: one page.
    const uintptr_t first = (begin + page - 1) & ~(page - 1);
    const uintptr_t last = end & ~(page - 1);
    *pages = last > first ? (last - first) / page : 0;
    if (*pages == 0)
        return 0;
    std::vector<unsigned char> resident(*pages);
    // If mincore fails the result is zero, while *pages still holds the page count.
    if (mincore(reinterpret_cast<void*>(first), last - first, resident.data()) != 0)
        return 0;
    size_t count = 0;
    for (const unsigned char r : resident)
        count += r & 1;
    return count;
}

inline size_t residentPages(const char* begin, const char* end, size_t* pages)
{
    return residentPages(reinterpret_cast<uintptr_t>(begin), reinterpret_cast<uintptr_t>(end), pages);
}
