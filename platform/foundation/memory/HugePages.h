#pragma once

#include <cstddef>

namespace pf::memory {

inline constexpr size_t kHugePageBytes = size_t(2) * 1024 * 1024;

// Asks the system to back the whole huge pages inside [begin, begin + bytes) of anonymous
// memory with huge pages when they are first touched: touching fresh memory 4 KB at a time is
// slow, and a large table filled all over at once touches a great deal of it. Only worth it for
// memory not yet touched; a range holding no whole huge page is left alone, as is everything
// with the memory tricks off.
void adviseHugePages(void* begin, size_t bytes);

// Memory for a large table filled all at once, freed with std::free: from two huge pages up it
// is aligned to huge pages and asked for in them; smaller amounts, and all with the memory
// tricks off, come from malloc as usual. Throws std::bad_alloc when none is to be had.
void* allocateInHugePages(size_t bytes);

// An allocator that takes its blocks through allocateInHugePages, for a vector sized up front.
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
    void deallocate(T* memory, size_t) noexcept;

    template <class U>
    bool operator==(const HugePageAllocator<U>&) const noexcept
    {
        return true;
    }
};

void freeHugePages(void* memory) noexcept;

template <class T>
void HugePageAllocator<T>::deallocate(T* memory, size_t) noexcept
{
    freeHugePages(memory);
}

} // namespace pf::memory
