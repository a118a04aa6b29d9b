#include "platform/foundation/memory/HeapGrowthWarmer.h"

#include "platform/foundation/memory/MemoryTuning.h"

#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <system_error>

namespace pf::memory {

namespace {

// The end of the first thread's heap, asked of the system: glibc's own record of it is the
// first thread's to read.
uintptr_t programBreak()
{
    return uintptr_t(syscall(SYS_brk, 0));
}

// Faults the pages of [begin, end) in, as writing to each would, without writing: what they hold
// stays as it is. A kernel without the call answers an error, and the owner meets the pages
// itself, as it would have anyway.
void faultIn(uintptr_t begin, uintptr_t end)
{
#ifdef MADV_POPULATE_WRITE
    constexpr uintptr_t kPage = 4096;
    // A huge page at a time: the call holds the memory map's lock while it faults, and the
    // owner's own allocations wait for that lock.
    constexpr uintptr_t kPiece = uintptr_t(2) * 1024 * 1024;
    for (uintptr_t first = begin & ~(kPage - 1); first < end;) {
        const uintptr_t last = std::min(end, (first + kPiece) & ~(kPiece - 1));
        madvise(reinterpret_cast<void*>(first), last - first, MADV_POPULATE_WRITE);
        first = last;
    }
#else
    (void)begin;
    (void)end;
#endif
}

} // namespace

HeapGrowthWarmer::HeapGrowthWarmer()
{
#if defined(__GLIBC__) && defined(MADV_POPULATE_WRITE)
    if (isPlain() || gettid() != getpid())
        return;
    try {
        m_thread = std::thread([this] { run(); });
    } catch (const std::system_error&) {
        return; // the heap's pages are met as they are used, as without warming
    }
    // The first place reached starts the warming: below it lies memory malloc has handed out.
    m_nextAsk = 0;
#endif
}

HeapGrowthWarmer::~HeapGrowthWarmer()
{
    if (!m_thread.joinable())
        return;
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_asked.notify_one();
    m_thread.join();
}

void HeapGrowthWarmer::ask(uintptr_t at)
{
    const uintptr_t end = reinterpret_cast<uintptr_t>(sbrk(0));
    if (at >= end)
        return; // off the heap: a block mapped for itself
    m_nextAsk = at + kAhead / 4;
    {
        std::lock_guard lock(m_mutex);
        m_reached = at;
        m_target = std::min(end, at + kAhead);
    }
    m_asked.notify_one();
}

void HeapGrowthWarmer::run()
{
    uintptr_t warmed = 0;
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_asked.wait(lock, [&] { return m_stopping || m_target > warmed; });
        if (m_stopping)
            return;
        const uintptr_t target = m_target;
        // What lies below the owner is in use already; a first place in a hole low in the heap,
        // and the next one at its top, leave nothing between them to warm.
        const uintptr_t from = std::max(warmed, m_reached);
        lock.unlock();
        // The heap may have given memory back meanwhile; what it takes again is fresh.
        const uintptr_t end = std::min(target, programBreak());
        faultIn(std::min(from, end), end);
        warmed = end;
        lock.lock();
    }
}

} // namespace pf::memory
