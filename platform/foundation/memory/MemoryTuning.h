#pragma once

// The program's memory tuning, in one place: how the process's heap is set up and when freed
// heap memory is handed back to the system. Every such trick can be turned off at once, so that
// the same program can be measured both ways:
//
//     QUILLORY_PLAIN_MEMORY=1 quillory
//
// runs with malloc's own settings and never hands memory back by itself.
namespace pf::memory {

// The name of the environment variable that turns every trick off ("1" does; unset, empty or
// "0" leaves them on). It is read once, the first time it is asked.
inline constexpr const char* kPlainMemoryVariable = "QUILLORY_PLAIN_MEMORY";

// Whether every trick is off.
bool isPlain();
// Whether the variable's value (null when unset) asks for every trick off.
bool plainMemoryAskedBy(const char* value);

// Sets up the process's heap as the program runs it; called once at start-up, before any thread
// but the first is started.
void setUpProcessHeap();

// Hands the heaps' freed memory back to the system. For after work whose scratch lay on the
// heaps of threads that are gone or idle, when something large comes next.
void giveBackFreeMemory();

} // namespace pf::memory
