#include "platform/foundation/ProcessHeap.h"

#include "platform/foundation/memory/MemoryTuning.h"
#include "platform/foundation/memory/PageWarmer.h"

#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

// Asked after a C library header, which is what says whether this is glibc.
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <system_error>

namespace pf {

namespace {

// The end of the first thread's heap, asked of the system: glibc's own copy is the first
// thread's to change.
char* programBreak()
{
    return reinterpret_cast<char*>(syscall(SYS_brk, 0));
}

} // namespace

HeapGrowthWarmer::HeapGrowthWarmer()
{
#if defined(__GLIBC__) && defined(MADV_POPULATE_WRITE)
    if (memory::isPlain() || gettid() != getpid())
        return;
    // From the start of the heap's unused top: below it lie pages malloc has handed out.
    char* const end = programBreak();
    char* const from = end - std::min(mallinfo2().keepcost, size_t(reinterpret_cast<uintptr_t>(end)));
    m_reached = reinterpret_cast<uintptr_t>(from);
    m_break = reinterpret_cast<uintptr_t>(end);
    try {
        m_thread = std::thread([this, from] { run(from); });
    } catch (const std::system_error&) {
        // The heap's pages are met as they are used, as without warming.
    }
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
    m_stopped.notify_one();
    m_thread.join();
}

void HeapGrowthWarmer::run(char* from)
{
    // Checked every millisecond: faulting in runs several times faster than a reading thread
    // allocates, so the warm stretch keeps ahead of it.
    // Each round faults in at most kAhead and what the owner reached meanwhile, so a stop never
    // waits long.
    uintptr_t warmed = reinterpret_cast<uintptr_t>(from);
    for (;;) {
        const uintptr_t end = reinterpret_cast<uintptr_t>(programBreak());
        m_break.store(end, std::memory_order_relaxed);
        if (end < warmed)
            warmed = end; // the heap gave memory back; what it takes again is fresh
        const uintptr_t target = std::min(end, m_reached.load(std::memory_order_relaxed) + kAhead);
        if (warmed < target) {
            memory::faultIn(reinterpret_cast<char*>(warmed), size_t(target - warmed));
            warmed = target;
        }
        std::unique_lock lock(m_mutex);
        if (m_stopped.wait_for(lock, std::chrono::milliseconds(1), [this] { return m_stopping; }))
            return;
    }
}

} // namespace pf
