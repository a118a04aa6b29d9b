#pragma once

#include <cstdint>

// What the heap warmers share: where the first thread's heap lies, and faulting in its pages.
// Internal to this folder.
namespace pf::memory {

// The end of the first thread's heap, asked of the system: glibc's own record of it is the
// first thread's to read.
uintptr_t programBreak();

// Where the first thread's heap begins, from the process's map of its memory; where it ends now
// when the map shows no heap.
uintptr_t heapBegin();

// Faults the pages of [begin, end) in, as writing to each would, without writing: what they hold
// stays as it is, so it never races malloc's own use of them. Pages already in are passed over
// at the cost of a look at the page tables. A kernel without the call answers an error, and the
// pages are met by whoever uses them first, as they would have been anyway.
void faultIn(uintptr_t begin, uintptr_t end);

} // namespace pf::memory
