/*
 * Keeps one timestamp per document, the time of the oldest change without a copy, with -1 when
 * none waits. All times come from a process-wide steady clock that a test may replace.
 */
#include "platform/ui/AutosaveSchedule.h"

#include <QElapsedTimer>

#include <algorithm>

namespace pf {

namespace {

AutosaveSchedule::Clock& clockOverride()
{
    static AutosaveSchedule::Clock clock;
    return clock;
}

} // namespace

qint64 AutosaveSchedule::now()
{
    if (const Clock& clock = clockOverride())
        return clock();
    // The timer starts on the first call that needs it, so times count from then and not from
    // program start.
    static QElapsedTimer started = [] {
        QElapsedTimer timer;
        timer.start();
        return timer;
    }();
    return started.elapsed();
}

void AutosaveSchedule::setClock(Clock clock)
{
    clockOverride() = std::move(clock);
}

void AutosaveSchedule::noteChange()
{
    if (m_oldestUnkept < 0)
        m_oldestUnkept = now();
}

void AutosaveSchedule::copyStarted()
{
    m_oldestUnkept = -1;
}

void AutosaveSchedule::copyFailed()
{
    m_oldestUnkept = now();
}

void AutosaveSchedule::clear()
{
    m_oldestUnkept = -1;
}

qint64 AutosaveSchedule::msecsUntilDue(qint64 delayMs) const
{
    if (m_oldestUnkept < 0)
        return -1;
    // With a change at 1000, a delay of 5000 and now at 3500, the answer is 2500; at 7000 it is 0,
    // not -2000.
    return std::max<qint64>(0, m_oldestUnkept + delayMs - now());
}

} // namespace pf
