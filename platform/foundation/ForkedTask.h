#pragma once

#include "platform/foundation/Error.h"

#include <chrono>
#include <functional>

namespace pf {

// Runs work in a child process forked from this one. The child sees the program's memory as it
// was at the fork, whatever the parent changes afterwards, so a snapshot of a large document
// costs the parent only the fork, not the time to encode and write it. The child runs the work
// on its one thread and ends: it must not use the parent's thread pools, display connection or
// event loop. This is the one place the program forks itself; QUILLORY_NO_FORK=1 turns it off.
class ForkedTask {
public:
    // The work, run in the child; answers whether it succeeded, filling `error` when not.
    using Work = std::function<bool(Error* error)>;
    // Runs on the parent's event loop once the child has ended. `ran` is false when the child
    // ended without an answer (it crashed, or took longer than its limit and was killed).
    using Done = std::function<void(bool ran, bool ok, const Error& error)>;

    // Starts `work` in a child that may take `limit`; false when no child could be started
    // (forking is off, or the system refused), and the caller does the work itself.
    static bool start(Work work, Done done, std::chrono::milliseconds limit);
    static bool isEnabled();
    // Turns forking off for the rest of the process, after a child that ended without an answer.
    static void disable();
    // Whether this process is such a child.
    static bool isChild();
};

} // namespace pf
