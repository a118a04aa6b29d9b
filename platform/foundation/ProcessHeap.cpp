#include "platform/foundation/ProcessHeap.h"

#include "platform/foundation/PageWarmer.h"

#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <system_error>

namespace pf {

void growHeapsInLargeSteps()
{
#ifdef __GLIBC__
    mallopt(M_TOP_PAD, 64 * 1024 * 1024);
#endif
}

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
    if (gettid() != getpid())
        return;
    // From the start of the heap's unused top: below it lie pages malloc has handed out.
    char* const end = programBreak();
    char* const from = end - std::min(mallinfo2().keepcost, size_t(reinterpret_cast<uintptr_t>(end)));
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
    // Warmed up to here: the heap grows 64 MB at a step (growHeapsInLargeSteps), well ahead of a
    // check every millisecond.
    char* warmed = from;
    constexpr size_t kPiece = size_t(2) * 1024 * 1024; // a stop never waits on more than this
    for (;;) {
        char* const end = programBreak();
        if (end < warmed)
            warmed = end; // the heap gave memory back; what it takes again is fresh
        while (warmed < end && !m_stopping.load(std::memory_order_relaxed)) {
            const size_t piece = std::min(kPiece, size_t(end - warmed));
            faultIn(warmed, piece);
            warmed += piece;
        }
        std::unique_lock lock(m_mutex);
        if (m_stopped.wait_for(lock, std::chrono::milliseconds(1), [this] { return m_stopping.load(); }))
            return;
    }
}

} // namespace pf
