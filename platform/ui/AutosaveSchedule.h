#pragma once

#include <QtGlobal>

#include <functional>

namespace pf {

// When a document's next autosave is due. The delay runs from the oldest change that no copy
// holds yet, so that a user who keeps editing cannot put the copy off: whatever is done next,
// at most one delay's work is ever without a copy.
class AutosaveSchedule {
public:
    // Milliseconds on a clock that never goes back; the program's steady clock unless a test
    // sets its own (an empty function puts the steady clock back).
    using Clock = std::function<qint64()>;
    static qint64 now();
    static void setClock(Clock clock);

    // A change was made now.
    void noteChange();
    // A copy of every change so far is being written: only changes made from now on wait.
    void copyStarted();
    // The copy could not be written: its changes are without a copy again, and the next
    // attempt waits a whole delay from now, so that a disk that refuses is not asked again and
    // again.
    void copyFailed();
    // Every change has a copy, or there is nothing left to keep (the user saved or gave up).
    void clear();

    bool isScheduled() const { return m_oldestUnkept >= 0; }
    // Milliseconds from now until the copy is due for a delay of `delayMs`: 0 when it is due
    // already, -1 when nothing waits for a copy.
    qint64 msecsUntilDue(qint64 delayMs) const;

private:
    qint64 m_oldestUnkept = -1;
};

} // namespace pf
