#pragma once

#include <cstddef>
#include <functional>

namespace pf {

// Runs `work(begin, end, worker)` over [0, count) in consecutive chunks of `chunk` items (the
// last may be shorter), on the calling thread and short-lived threads that each take the next
// chunk left until none is, so that uneven chunks even out; returns once all are done. There
// are no more workers than the machine has cores (capped at kMostWorkers) or than chunks, so a
// small count runs on the calling thread alone; `worker` (below workersFor) tells them apart,
// for results gathered per worker. When no thread can be started, the calling thread does the
// rest. `work` must not throw.
class ParallelRanges {
public:
    static constexpr size_t kMostWorkers = 8;

    static size_t workersFor(size_t count, size_t chunk);
    static void run(size_t count, size_t chunk,
                    const std::function<void(size_t begin, size_t end, size_t worker)>& work);
};

} // namespace pf
