#pragma once

// The program's memory tuning lives in this folder, behind one switch that turns all of it off,
// so that the same program can be measured both ways:
//
//     QUILLORY_PLAIN_MEMORY=1 quillory
//
// runs with malloc's own settings and frees everything where it is let go of. A trick stays here
// only while measuring it side by side with the switch set shows it pays on its path: what is
// kept serves opening a large archive (setUpProcessHeap with HeapGrowthWarmer, and
// BackgroundRelease).
namespace pf::memory {

// The name of the environment variable that turns every trick off ("1" does; unset, empty or
// "0" leaves them on). It is read once, the first time it is asked.
inline constexpr const char* kPlainMemoryVariable = "QUILLORY_PLAIN_MEMORY";

// Whether every trick is off.
bool isPlain();
// Whether the variable's value (null when unset) asks for every trick off.
bool plainMemoryAskedBy(const char* value);

// Sets up the process's heap as the program runs it; called once at start-up, before any thread
// but the first is started. When a heap must grow, malloc takes 64 MB more than it lacks from the
// system rather than the 128 KB it takes by default, which leaves HeapGrowthWarmer room ahead to
// fault in. Pages are still only taken as they are used; the cost is that a heap keeps as much
// freed memory at its top (up to 64 MB) rather than handing it back.
void setUpProcessHeap();

} // namespace pf::memory
