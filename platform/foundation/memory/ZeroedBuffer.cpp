/*
 * Hands out a zeroed buffer of the asked size in one of two ways, and frees it the matching way.
 * When it is large and the memory tricks are on, it comes from an anonymous mmap and is released
 * with munmap. Otherwise it comes from calloc and is released with free. A non-null m_mapping is
 * what marks the first kind, and the move assignment and release() both go by it.
 */
#include "platform/foundation/memory/ZeroedBuffer.h"

#include "platform/foundation/memory/HugePages.h"
#include "platform/foundation/memory/MemoryTuning.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <new>
#include <utility>

namespace pf::memory {

ZeroedBuffer::ZeroedBuffer(size_t bytes, Pages pages) : m_size(bytes)
{
    if (bytes >= kMappedFrom && !isPlain()) {
        // Asked for in huge pages: one more than needed, so that the data can start on a
        // huge page's boundary.
        const size_t slack = pages == Pages::Huge ? kHugePageBytes : 0;
        m_mappingSize = bytes + slack;
        void* mapped = mmap(nullptr, m_mappingSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapped == MAP_FAILED)
            throw std::bad_alloc();
        m_mapping = mapped;
        const uintptr_t start = reinterpret_cast<uintptr_t>(mapped);
        // Rounds up to the next huge page boundary. For example, with 2 MB of slack, a mapping at
        // 0x7f0000001000 gives data at 0x7f0000200000. At most slack - 1 bytes are skipped, so all
        // `bytes` still lie inside the mapping.
        m_data = reinterpret_cast<char*>(slack ? (start + slack - 1) & ~uintptr_t(slack - 1) : start);
        if (pages == Pages::Huge)
            adviseHugePages(m_data, bytes);
        return;
    }
    // At least one byte, so that a zero-size request does not get a null pointer from calloc and
    // throw; m_size stays 0.
    m_data = static_cast<char*>(std::calloc(bytes > 0 ? bytes : 1, 1));
    if (!m_data)
        throw std::bad_alloc();
}

ZeroedBuffer& ZeroedBuffer::operator=(ZeroedBuffer&& other) noexcept
{
    if (this != &other) {
        // Frees what this buffer held before taking over. Emptying `other` leaves its destructor
        // nothing to free.
        release();
        m_data = std::exchange(other.m_data, nullptr);
        m_size = std::exchange(other.m_size, 0);
        m_mapping = std::exchange(other.m_mapping, nullptr);
        m_mappingSize = std::exchange(other.m_mappingSize, 0);
    }
    return *this;
}

void ZeroedBuffer::release()
{
    // Unmaps from m_mapping over the whole m_mappingSize, because m_data may lie past the
    // mapping's start once aligned.
    if (m_mapping)
        munmap(m_mapping, m_mappingSize);
    else
        std::free(m_data);
    m_data = nullptr;
    m_size = 0;
    m_mapping = nullptr;
    m_mappingSize = 0;
}

} // namespace pf::memory
