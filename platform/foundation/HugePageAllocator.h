#pragma once

#include "platform/foundation/HugePages.h"

#include <cstddef>
#include <cstdlib>
#include <new>

namespace pf {

// An allocator for large tables that are filled all at once (a vector sized up front): blocks
// of 4 MB or more are aligned to huge pages and asked for in them, since faulting fresh memory in
// page by page is slow. Smaller blocks come from malloc as usual.
template <class T>
class HugePageAllocator {
public:
    using value_type = T;

    HugePageAllocator() = default;
    template <class U>
    HugePageAllocator(const HugePageAllocator<U>&) noexcept
    {
    }

    T* allocate(size_t count) { return static_cast<T*>(allocateInHugePages(count * sizeof(T))); }
    void deallocate(T* memory, size_t) noexcept { std::free(memory); }

    template <class U>
    bool operator==(const HugePageAllocator<U>&) const noexcept
    {
        return true;
    }
};

} // namespace pf
