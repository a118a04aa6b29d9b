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

    T* allocate(size_t count)
    {
        const size_t bytes = count * sizeof(T);
        void* memory = nullptr;
        if (bytes >= 2 * kHugePage) {
            memory = std::aligned_alloc(kHugePage, (bytes + kHugePage - 1) & ~(kHugePage - 1));
            if (memory)
                adviseHugePages(memory, bytes);
        } else {
            memory = std::malloc(bytes);
        }
        if (!memory)
            throw std::bad_alloc();
        return static_cast<T*>(memory);
    }
    void deallocate(T* memory, size_t) noexcept { std::free(memory); }

    template <class U>
    bool operator==(const HugePageAllocator<U>&) const noexcept
    {
        return true;
    }

private:
    static constexpr size_t kHugePage = size_t(2) * 1024 * 1024;
};

} // namespace pf
