#pragma once

// The program's memory tuning lives in this folder, behind one switch that turns all of it off,
// so that the same program can be measured both ways:
//
//     QUILLORY_PLAIN_MEMORY=1 quillory
//
// runs with malloc as it comes and frees everything where it is let go of. A trick stays here
// only while measuring it side by side with the switch set shows it pays on its path; what is
// kept is BackgroundRelease (freeing a large archive's tables off the opening thread).
namespace pf::memory {

// The name of the environment variable that turns every trick off ("1" does; unset, empty or
// "0" leaves them on). It is read once, the first time it is asked.
inline constexpr const char* kPlainMemoryVariable = "QUILLORY_PLAIN_MEMORY";

// Whether every trick is off.
bool isPlain();
// Whether the variable's value (null when unset) asks for every trick off.
bool plainMemoryAskedBy(const char* value);

} // namespace pf::memory
