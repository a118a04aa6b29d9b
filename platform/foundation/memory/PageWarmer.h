#pragma once

#include <cstddef>
#include <future>
#include <vector>

namespace pf::memory {

// Faults the pages of [begin, begin + bytes) in, as writing to each would, without writing: what
// they hold stays as it is. Does nothing where the system cannot.
void faultIn(char* begin, size_t bytes);

// Faults in fresh memory on other threads a stretch ahead of a thread that fills it from the
// start, so that the kernel's clearing of new pages (a large part of writing a big archive)
// runs beside the filling instead of inside it. The pages read as zero and are filled by their
// owner alone: warming writes nothing anyone can see. Only worth it for large regions; does
// nothing with the memory tricks off (see MemoryTuning.h).
//
// The region must stay where it is until wait() returns (the destructor waits): wait before
// freeing, growing or moving it.
class PageWarmer {
public:
    // Regions smaller than this are left alone.
    static constexpr size_t kSmallest = size_t(4) * 1024 * 1024;

    PageWarmer() = default;
    ~PageWarmer() { wait(); }
    PageWarmer(const PageWarmer&) = delete;
    PageWarmer& operator=(const PageWarmer&) = delete;

    // A region of `size` bytes at `base`, filled up to `filled` so far; warms its next stretch.
    // Earlier regions still warming go on (they must stay too until wait()).
    void begin(char* base, size_t size, size_t filled = 0);
    // The whole region at once, for one filled in no order.
    void beginWhole(char* base, size_t size)
    {
        begin(base, size);
        while (m_next != kNever)
            warmNext();
    }
    // The filling has reached `offset` into the region.
    void reached(size_t offset)
    {
        if (offset >= m_next)
            warmNext();
    }
    // Until every stretch asked for is warm.
    void wait();

private:
    static constexpr size_t kStretch = size_t(8) * 1024 * 1024;
    static constexpr size_t kNever = ~size_t(0);
    void warmNext();

    char* m_base = nullptr;
    size_t m_size = 0;
    size_t m_warmed = 0; // the end of what has been asked for
    size_t m_next = kNever; // the offset whose filling asks for the next stretch
    std::vector<std::future<void>> m_pending;
};

} // namespace pf::memory
