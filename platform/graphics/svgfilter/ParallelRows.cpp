#include "platform/graphics/svgfilter/ParallelRows.h"

#include <algorithm>
#include <thread>
#include <vector>

namespace pf::svgfilter {

void parallelRows(int rows, long long cost, const std::function<void(int, int)>& work)
{
    if (rows <= 0)
        return;
    constexpr long long kWorthAThread = 200'000;
    const long long total = cost * rows;
    int threads = int(std::min<long long>(std::max(1u, std::thread::hardware_concurrency()),
                                          total / kWorthAThread));
    threads = std::clamp(threads, 1, rows);
    if (threads == 1) {
        work(0, rows);
        return;
    }
    std::vector<std::thread> pool;
    pool.reserve(threads - 1);
    const int band = (rows + threads - 1) / threads;
    for (int first = band; first < rows; first += band)
        pool.emplace_back(work, first, std::min(rows, first + band));
    work(0, std::min(rows, band));
    for (auto& thread : pool)
        thread.join();
}

} // namespace pf::svgfilter
