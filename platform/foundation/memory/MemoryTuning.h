#pragma once

#include <QByteArray>

#include <cstddef>

// The program's memory tuning lives in this folder, behind one switch that turns all of it off,
// so that the same program can be measured both ways:
//
//     QUILLORY_PLAIN_MEMORY=1 quillory
//
// runs with malloc's own settings and frees everything where it is let go of. A trick stays here
// only while measuring it side by side with the switch set shows it pays on its path: what is
// kept serves opening a large archive (setUpProcessHeap with HeapGrowthWarmer, and
// BackgroundRelease) and editing a large selection (restartWithHugePageHeaps, and IdleHeapWarmer).
namespace pf::memory {

// The name of the environment variable that turns every trick off ("1" does; unset, empty or
// "0" leaves them on). It is read once, the first time it is asked.
inline constexpr const char* kPlainMemoryVariable = "QUILLORY_PLAIN_MEMORY";

// Whether every trick is off.
bool isPlain();
// Whether the variable's value (null when unset) asks for every trick off.
bool plainMemoryAskedBy(const char* value);

// How much more than it lacks a heap takes from the system when it must grow, once
// setUpProcessHeap has run.
inline constexpr size_t kHeapTopPad = size_t(64) * 1024 * 1024;

// Sets up the process's heap as the program runs it; called once at start-up, before any thread
// but the first is started. When a heap must grow, malloc takes kHeapTopPad (64 MB) more than it
// lacks from the system rather than the 128 KB it takes by default, which leaves the heap warmers
// room ahead to fault in. Pages are still taken only as they are used or as a warmer faults
// them in ahead; the cost is that a heap keeps as much freed memory at its top (up to 64 MB)
// rather than handing it back.
void setUpProcessHeap();

// The environment variable through which glibc's malloc takes its settings at start-up.
inline constexpr const char* kMallocTunablesVariable = "GLIBC_TUNABLES";
// What the program gives it: back every heap with huge pages where the system allows them.
inline constexpr const char* kHugePageHeapTunables = "glibc.malloc.hugetlb=1";

// Whether the program should start over with kHugePageHeapTunables, given the switch, the
// variable's value (null when unset) and the system's transparent huge page setting (the text
// of /sys/kernel/mm/transparent_hugepage/enabled, empty when there is none). A value the caller
// gave the variable, even an empty one, stands; so does a system that never gives huge pages.
bool hugePageRestartWanted(bool plain, const char* tunables, const QByteArray& systemSetting);

// Whether this build's malloc takes kHugePageHeapTunables: glibc's own (2.35 or later), not a
// sanitizer's allocator.
bool mallocTakesHugePageTunable();

// Starts the program over in the same process, at once, with malloc asked to back its heaps with
// huge pages, when hugePageRestartWanted says so and malloc takes the setting; returns only when
// it did not. Called first thing in main, before any other thread starts: nothing the process
// did before survives.
//
// A drawing's objects lie spread over hundreds of megabytes. With 4 KB pages, each object an edit
// of a large selection reads costs a walk of the page tables as well (the processor keeps the
// translations of only a few megabytes), and an edit of 100,000 objects took half as long again
// as ten edits of 10,000. glibc takes the setting only from its environment before its first
// allocation, hence the restart. A debugger or valgrind sees the restart as an exec; giving the
// variable any value avoids it.
void restartWithHugePageHeaps(char** argv);

} // namespace pf::memory
