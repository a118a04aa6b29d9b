#pragma once

#include <memory>

namespace pf::memory {

// Lets go of `memory` (its last reference) on a thread of its own, so that its owner can go on:
// the tables of an archive of hundreds of thousands of objects take a good part of a second to
// free. What it holds must be memory alone, touched by no one else. One thread, started the
// first time it is needed, frees in order what it is given, and is stopped and joined when the
// program exits, once all of it is freed. With the memory tricks off (see MemoryTuning.h), or
// when no thread can be had, `memory` is let go of at once on the calling thread.
void releaseInBackground(std::shared_ptr<void> memory);

} // namespace pf::memory
