#include "platform/graphics/svgfilter/ParallelRows.h"

#include "platform/foundation/ParallelRanges.h"

#include <algorithm>
#include <thread>

namespace pf::svgfilter {

void parallelRows(int rows, long long cost, const std::function<void(int, int)>& work)
{
    if (rows <= 0)
        return;
    // A band is at least a thread's worth of work, and there are no more bands than cores, so a
    // small picture stays on the calling thread.
    constexpr long long kWorthAThread = 1'000'000;
    const long long rowsWorthAThread = std::max<long long>(1, kWorthAThread / std::max<long long>(1, cost));
    const long long cores = std::max(1u, std::thread::hardware_concurrency());
    const long long band = std::max(rowsWorthAThread, (rows + cores - 1) / cores);
    ParallelRanges::run(size_t(rows), size_t(band),
                        [&](size_t first, size_t last, size_t) { work(int(first), int(last)); });
}

} // namespace pf::svgfilter
