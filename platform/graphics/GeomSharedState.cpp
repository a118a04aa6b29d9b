#include "platform/graphics/GeomSharedState.h"

#include <2geom/choose.h>

namespace pf {

namespace {

std::mutex& crossingMutex()
{
    static std::mutex mutex;
    return mutex;
}

// Filled while the program loads, on its one thread. The template's table is one object in the
// whole process (a unique symbol that lib2geom's own calls resolve to as well).
const bool g_preparedAtLoad = (GeomSharedState::prepare(), true);

} // namespace

void GeomSharedState::prepare()
{
    static std::once_flag once;
    std::call_once(once, [] { Geom::choose<double>(kBinomialRows - 1, 0); });
}

GeomSharedState::CrossingSearch::CrossingSearch() : m_lock(crossingMutex())
{
}

} // namespace pf
