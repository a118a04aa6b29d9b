#include "platform/foundation/PageWarmer.h"

#include <sys/mman.h>

#include <algorithm>
#include <system_error>

namespace pf {

namespace {

void faultIn(char* begin, size_t bytes)
{
#ifdef MADV_POPULATE_WRITE
    // Aligned down to a page, as the call asks; the page before holds the owner's own bytes,
    // which faulting in leaves as they are. A kernel without the call answers an error: the
    // owner then faults the pages in itself, as it would have done anyway.
    constexpr uintptr_t kPage = 4096;
    const uintptr_t first = reinterpret_cast<uintptr_t>(begin) & ~(kPage - 1);
    madvise(reinterpret_cast<void*>(first), reinterpret_cast<uintptr_t>(begin) + bytes - first, MADV_POPULATE_WRITE);
#else
    (void)begin;
    (void)bytes;
#endif
}

} // namespace

void PageWarmer::begin(char* base, size_t size, size_t filled)
{
    m_base = base;
    m_size = size;
    m_warmed = std::min(filled, size);
    m_next = kNever;
    if (size >= kSmallest)
        warmNext();
}

void PageWarmer::warmNext()
{
    const size_t from = m_warmed;
    const size_t to = std::min(m_size, from + kStretch);
    m_warmed = to;
    // The next stretch is asked for once the filling is half a stretch from the warm end.
    m_next = to < m_size ? to - kStretch / 2 : kNever;
    if (to <= from)
        return;
    try {
        m_pending.push_back(std::async(std::launch::async, faultIn, m_base + from, to - from));
    } catch (const std::system_error&) {
        // No thread to spare: the filling faults the pages in itself.
    }
}

void PageWarmer::wait()
{
    for (std::future<void>& pending : m_pending)
        pending.wait();
    m_pending.clear();
}

} // namespace pf
