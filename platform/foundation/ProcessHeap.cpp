#include "platform/foundation/ProcessHeap.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace pf {

void growHeapsInLargeSteps()
{
#ifdef __GLIBC__
    mallopt(M_TOP_PAD, 64 * 1024 * 1024);
#endif
}

} // namespace pf
