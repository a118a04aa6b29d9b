#pragma once

#include <functional>

namespace pf::svgfilter {

// Runs `work(first, last)` over bands of the rows [0, rows) through pf::ParallelRanges, on several
// threads when the job is large enough to pay for them (`cost` is the work per row, roughly in
// pixels).
void parallelRows(int rows, long long cost, const std::function<void(int first, int last)>& work);

} // namespace pf::svgfilter
