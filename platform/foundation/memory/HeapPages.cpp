#include "platform/foundation/memory/HeapPages.h"

#include <QFile>

#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>

namespace pf::memory {

uintptr_t programBreak()
{
    return uintptr_t(syscall(SYS_brk, 0));
}

uintptr_t heapBegin()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (maps.open(QIODevice::ReadOnly)) {
        // A line reads "begin-end perms offset device inode [heap]".
        for (QByteArray line = maps.readLine(); !line.isEmpty(); line = maps.readLine()) {
            if (!line.trimmed().endsWith("[heap]"))
                continue;
            bool ok = false;
            const uintptr_t begin = line.left(line.indexOf('-')).toULongLong(&ok, 16);
            if (ok)
                return begin;
        }
    }
    return programBreak();
}

void faultIn(uintptr_t begin, uintptr_t end)
{
#ifdef MADV_POPULATE_WRITE
    constexpr uintptr_t kPage = 4096;
    // A huge page at a time: the call holds the memory map's lock while it faults, and the
    // first thread's own allocations wait for that lock.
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

} // namespace pf::memory
