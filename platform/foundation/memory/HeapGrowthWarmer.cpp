#include "platform/foundation/memory/HeapGrowthWarmer.h"

#include "platform/foundation/memory/HeapPages.h"
#include "platform/foundation/memory/MemoryTuning.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <system_error>

namespace pf::memory {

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
