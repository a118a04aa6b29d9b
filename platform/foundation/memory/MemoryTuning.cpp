#include "platform/foundation/memory/MemoryTuning.h"

#include <QFile>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <unistd.h>

// Asked after a C library header, which is what says whether this is glibc.
#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace pf::memory {

bool plainMemoryAskedBy(const char* value)
{
    return value && *value && std::strcmp(value, "0") != 0;
}

bool isPlain()
{
    static const bool plain = plainMemoryAskedBy(std::getenv(kPlainMemoryVariable));
    return plain;
}

void setUpProcessHeap()
{
    if (isPlain())
        return;
#ifdef __GLIBC__
    mallopt(M_TOP_PAD, int(kHeapTopPad));
#endif
}

bool hugePageRestartWanted(bool plain, const char* tunables, const QByteArray& systemSetting)
{
    // Under "always" every heap has huge pages already; under "never" none can.
    return !plain && !tunables && systemSetting.contains("[madvise]");
}

// The tunable came with glibc 2.35; a sanitizer's allocator takes no glibc settings.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PF_MEMORY_SANITIZER_ALLOCATOR 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define PF_MEMORY_SANITIZER_ALLOCATOR 1
#endif
#if defined(__GLIBC__) && (__GLIBC__ > 2 || __GLIBC_MINOR__ >= 35) && !defined(PF_MEMORY_SANITIZER_ALLOCATOR)
#define PF_MEMORY_GLIBC_TUNABLES 1
#endif

bool mallocTakesHugePageTunable()
{
#ifdef PF_MEMORY_GLIBC_TUNABLES
    return true;
#else
    return false;
#endif
}

void restartWithHugePageHeaps(char** argv)
{
#ifdef PF_MEMORY_GLIBC_TUNABLES
    QFile setting(QStringLiteral("/sys/kernel/mm/transparent_hugepage/enabled"));
    const QByteArray systemSetting = setting.open(QIODevice::ReadOnly) ? setting.read(256) : QByteArray();
    if (!hugePageRestartWanted(isPlain(), std::getenv(kMallocTunablesVariable), systemSetting))
        return;
    if (setenv(kMallocTunablesVariable, kHugePageHeapTunables, 0) != 0)
        return;
    std::fflush(nullptr); // what is written but not yet out would be lost
    execv("/proc/self/exe", argv);
    // Could not start over: carry on as we are, and leave the programs this one starts as they were.
    unsetenv(kMallocTunablesVariable);
#else
    (void)argv;
#endif
}

} // namespace pf::memory
