/*
 * Splits [0, count) into chunks that workers claim in turn from a shared atomic counter.
 * workersFor sizes the team, and run starts workers 1 and above on threads while the calling
 * thread works as worker 0, then joins them.
 */
#include "platform/foundation/ParallelRanges.h"

#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>
#include <vector>

namespace pf {

size_t ParallelRanges::workersFor(size_t count, size_t chunk)
{
    chunk = std::max<size_t>(chunk, 1);
    // Rounds up: a count of 10 with chunks of 4 gives 3 chunks, so 3 workers even on 8 cores.
    const size_t chunks = (count + chunk - 1) / chunk;
    // A hardware_concurrency of 0, meaning unknown, counts as 1.
    const size_t cores = std::clamp<size_t>(std::thread::hardware_concurrency(), 1, kMostWorkers);
    return std::clamp<size_t>(chunks, 1, cores);
}

void ParallelRanges::run(size_t count, size_t chunk, const std::function<void(size_t, size_t, size_t)>& work)
{
    chunk = std::max<size_t>(chunk, 1);
    const size_t workers = workersFor(count, chunk);
    std::atomic<size_t> next{0};
    auto drain = [&](size_t worker) {
        // Each fetch_add claims the next chunk; a start at or past count ends that worker.
        for (size_t begin = next.fetch_add(chunk); begin < count; begin = next.fetch_add(chunk))
            work(begin, std::min(count, begin + chunk), worker);
    };
    std::vector<std::thread> threads;
    threads.reserve(workers);
    for (size_t worker = 1; worker < workers; ++worker) {
        try {
            threads.emplace_back(drain, worker);
        } catch (const std::system_error&) {
            break; // the workers started and this thread take every chunk
        }
    }
    drain(0);
    for (std::thread& thread : threads)
        thread.join();
}

} // namespace pf
