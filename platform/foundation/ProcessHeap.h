#pragma once

namespace pf {

// Sets up the process's heap as the program runs it; called once at start-up, before any thread
// but the first is started.
//
// When a heap must grow, malloc takes 64 MB more than it lacks from the system rather than the
// 128 KB it takes by default. Reading or writing a map's drawing of 100,000 objects grows a
// thread's heap by hundreds of megabytes, and each step is a call into the system that waits on
// the memory map, behind the threads faulting in memory beside it; opened in the window, such a
// drawing shows about a tenth sooner. Pages are still only taken as they are used.
void growHeapsInLargeSteps();

} // namespace pf
