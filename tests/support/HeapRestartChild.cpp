// A program that starts over with huge page heaps as the program does, for the test of the
// restart. It prints "start TUNABLES" (or "start (unset)") each time it starts, then "running"
// once it goes on, and the number of huge page kilobytes its own memory has after it wrote 64 MB.
#include "platform/foundation/memory/MemoryTuning.h"

#include <QFile>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

int main(int, char* argv[])
{
    const char* tunables = std::getenv(pf::memory::kMallocTunablesVariable);
    std::printf("start %s\n", tunables ? tunables : "(unset)");
    pf::memory::restartWithHugePageHeaps(argv);
    std::printf("running\n");
    // Small blocks, as a drawing's objects are: they come from the heap, not mappings of their own.
    constexpr size_t kBlocks = 64 * 1024;
    auto blocks = std::make_unique<char*[]>(kBlocks);
    for (size_t i = 0; i < kBlocks; ++i) {
        blocks[i] = static_cast<char*>(std::malloc(1000));
        std::memset(blocks[i], 1, 1000);
    }
    QFile status(QStringLiteral("/proc/self/smaps_rollup"));
    if (status.open(QIODevice::ReadOnly))
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("AnonHugePages:"))
                std::printf("huge %lld\n", line.mid(14).trimmed().split(' ').value(0).toLongLong());
    for (size_t i = 0; i < kBlocks; ++i)
        std::free(blocks[i]);
    return 0;
}
