#pragma once

#include <cstddef>

namespace pf::memory {

// A buffer that reads as zero until written, for memory filled in no order or only in part.
// A large one is mapped straight from the system: fresh pages need no clearing, only the pages
// written are ever touched, and all of it goes back to the system when the buffer goes. Asked
// for in huge pages, it starts on a huge page's boundary and is backed by them where the system
// gives them. A small one, or any with the memory tricks off (see MemoryTuning.h), comes from
// calloc.
class ZeroedBuffer {
public:
    // Buffers from this size up are mapped from the system.
    static constexpr size_t kMappedFrom = size_t(4) * 1024 * 1024;
    static constexpr size_t kHugePageBytes = size_t(2) * 1024 * 1024;

    enum class Pages { Small, Huge };

    ZeroedBuffer() = default;
    // Throws std::bad_alloc when the memory cannot be had.
    explicit ZeroedBuffer(size_t bytes, Pages pages = Pages::Small);
    ~ZeroedBuffer() { release(); }
    ZeroedBuffer(ZeroedBuffer&& other) noexcept { *this = static_cast<ZeroedBuffer&&>(other); }
    ZeroedBuffer& operator=(ZeroedBuffer&& other) noexcept;
    ZeroedBuffer(const ZeroedBuffer&) = delete;
    ZeroedBuffer& operator=(const ZeroedBuffer&) = delete;

    char* data() const { return m_data; }
    size_t size() const { return m_size; }
    // Whether the memory was mapped from the system rather than taken from the heap.
    bool isMapped() const { return m_mapping != nullptr; }

private:
    void release();

    char* m_data = nullptr;
    size_t m_size = 0;
    void* m_mapping = nullptr; // when mapped: where the mapping starts, at or before m_data
    size_t m_mappingSize = 0;
};

} // namespace pf::memory
