/*
 * Holds back Qt input events for code that pulls them itself, then delivers them later. nextEvent
 * first scans the queue. If nothing matches, it installs an application-wide event filter and runs
 * the main run loop in the given mode until a matching event is queued or the deadline passes;
 * m_depth counts nested callers so they share one filter. eventFilter translates each mouse, wheel
 * or key event, keeps a clone of the Qt event and swallows the original. Once the outermost taker
 * returns, leftovers go through a zero-delay timer to flush. flush hands each one to dispatch,
 * which resends or rebuilds the Qt event and marks it in m_replaying so the filter lets it
 * through.
 */
#include "platform/ui/EventQueue.h"

#include "platform/foundation/RunLoop.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <cmath>

namespace pf {

namespace {

// Only these types are held back; double clicks are swallowed separately in eventFilter, and enter
// and leave pass through untouched.
bool isQueuedInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease: return true;
    default: return false;
    }
}

// The top-level widget a QWindow shows, for events Qt hands to the window first.
QWidget* widgetOfWindow(const QWindow* window)
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->windowHandle() == window)
            return widget;
    }
    return nullptr;
}

// Turns an absolute date on Event::now's clock into a deadline. A date now or past, or NaN (which
// fails seconds > 0), gives zero. Infinity or more than a million seconds waits forever. Anything
// else is rounded up to whole milliseconds, so 0.0101 s ahead becomes 11 ms.
QDeadlineTimer deadlineFor(double untilDate)
{
    const double seconds = untilDate - Event::now();
    if (!(seconds > 0))
        return QDeadlineTimer(0);
    if (std::isinf(seconds) || seconds > 1e6)
        return QDeadlineTimer(QDeadlineTimer::Forever);
    return QDeadlineTimer(qint64(std::ceil(seconds * 1000)));
}

} // namespace

EventQueue& EventQueue::shared()
{
    static EventQueue* queue = new EventQueue;
    return *queue;
}

std::optional<Event> EventQueue::nextEvent(EventMask mask, double untilDate, const QString& mode, bool dequeue)
{
    // Scans from the front so the oldest matching event wins; events outside the mask stay where
    // they are.
    auto take = [&]() -> std::optional<Event> {
        for (qsizetype i = 0; i < m_queue.size(); ++i) {
            if (!(m_queue[i].mask() & mask))
                continue;
            Event event = m_queue[i];
            if (dequeue)
                m_queue.removeAt(i);
            return event;
        }
        return std::nullopt;
    };
    if (auto event = take())
        return event;
    // Only the outermost call installs the filter; nested calls from handlers run inside runMode
    // only raise the depth.
    if (m_depth++ == 0)
        qApp->installEventFilter(this);
    std::optional<Event> found;
    try {
        // The first pass always runs the loop once, even with a passed date, so Qt events already
        // pending can be filtered into the queue before giving up.
        bool first = true;
        while (!found) {
            const QDeadlineTimer deadline = deadlineFor(untilDate);
            if (!first && deadline.hasExpired())
                break;
            first = false;
            RunLoop::main().runMode(mode, deadline);
            found = take();
        }
    } catch (...) {
        if (--m_depth == 0)
            qApp->removeEventFilter(this);
        throw;
    }
    if (--m_depth == 0)
        qApp->removeEventFilter(this);
    // Unmatched or undequeued events are scheduled; flush does nothing while an outer nextEvent is
    // still taking.
    if (!m_queue.isEmpty())
        scheduleFlush();
    return found;
}

void EventQueue::discardEvents(EventMask mask, const Event* before)
{
    // "Before" by time; events of the same moment by their number.
    auto earlier = [before](const Event& e) {
        // With no `before`, every event counts as earlier, so all events of the mask are removed.
        return !before || e.timestamp < before->timestamp
            || (e.timestamp == before->timestamp && e.eventNumber < before->eventNumber);
    };
    m_queue.removeIf([&](const Event& e) { return (e.mask() & mask) && earlier(e); });
}

void EventQueue::postEvent(const Event& event, bool atStart)
{
    // While a taker runs this only queues, and nextEvent hands the event out; otherwise a flush
    // delivers it.
    if (atStart)
        m_queue.prepend(event);
    else
        m_queue.append(event);
    if (m_depth == 0)
        scheduleFlush();
}

bool EventQueue::dispatch(const Event& event)
{
    // A held-back Qt event is resent as a fresh clone. m_replaying lets exactly that object past
    // the filter, and setReplayed makes fromQt answer the stored Event instead of counting clicks
    // and deltas again. The previous value is restored for nested dispatches.
    if (event.qtEvent && event.qtReceiver) {
        std::unique_ptr<QEvent> copy(event.qtEvent->clone());
        const QEvent* previous = m_replaying;
        m_replaying = copy.get();
        Event::setReplayed(copy.get(), &event);
        QCoreApplication::sendEvent(event.qtReceiver, copy.get());
        Event::setReplayed(nullptr, nullptr);
        m_replaying = previous;
        return true;
    }
    QWidget* window = event.window;
    if (!window)
        return false;
    const QPointF local = Event::qtPointFromWindow(window, event.locationInWindow);
    const Qt::KeyboardModifiers modifiers = qtModifiersFromFlags(event.modifierFlags);
    std::unique_ptr<QEvent> made;
    // Made mouse events go to the deepest child under the location, or the window itself when
    // there is none.
    QWidget* receiver = window->childAt(local.toPoint());
    if (!receiver)
        receiver = window;
    // buttonNumber 0 and any number above 2 map to the left button.
    const Qt::MouseButton button = event.buttonNumber == 1 ? Qt::RightButton
        : event.buttonNumber == 2                          ? Qt::MiddleButton
                                                           : Qt::LeftButton;
    const QPointF inReceiver = receiver->mapFrom(window, local);
    const QPointF global = window->mapToGlobal(local);
    switch (event.type) {
    case LeftMouseDown:
    case RightMouseDown:
    case OtherMouseDown:
        made = std::make_unique<QMouseEvent>(QEvent::MouseButtonPress, inReceiver, global, button, button, modifiers);
        break;
    case LeftMouseUp:
    case RightMouseUp:
    case OtherMouseUp:
        made = std::make_unique<QMouseEvent>(QEvent::MouseButtonRelease, inReceiver, global, button, Qt::NoButton,
                                             modifiers);
        break;
    case LeftMouseDragged:
    case RightMouseDragged:
    case OtherMouseDragged:
        // A drag is a move with the button held, so it appears only in the held-buttons argument.
        made = std::make_unique<QMouseEvent>(QEvent::MouseMove, inReceiver, global, Qt::NoButton, button, modifiers);
        break;
    case MouseMoved:
        made =
            std::make_unique<QMouseEvent>(QEvent::MouseMove, inReceiver, global, Qt::NoButton, Qt::NoButton, modifiers);
        break;
    case KeyDown:
    case KeyUp:
        receiver = window->focusWidget() ? window->focusWidget() : window;
        made = std::make_unique<QKeyEvent>(event.type == KeyDown ? QEvent::KeyPress : QEvent::KeyRelease, event.qtKey,
                                           modifiers, event.characters, event.isARepeat);
        break;
    // Made events of other types, such as scroll or flags events, are not rebuilt and report as
    // not delivered.
    default: return false;
    }
    Event::setReplayed(made.get(), &event);
    const QEvent* previous = m_replaying;
    m_replaying = made.get();
    QCoreApplication::sendEvent(receiver, made.get());
    m_replaying = previous;
    Event::setReplayed(nullptr, nullptr);
    return true;
}

bool EventQueue::eventFilter(QObject* watched, QEvent* event)
{
    // Replays, and anything arriving while no nextEvent is running, pass through untouched.
    if (event == m_replaying || m_depth == 0)
        return false;
    // A double click follows its press, which the queue already holds.
    if (event->type() == QEvent::MouseButtonDblClick)
        return watched->isWidgetType() || qobject_cast<QWindow*>(watched);
    if (!isQueuedInput(event->type()))
        return false;
    QWidget* receiver = nullptr;
    if (watched->isWidgetType())
        receiver = static_cast<QWidget*>(watched);
    else if (auto* window = qobject_cast<QWindow*>(watched))
        receiver = widgetOfWindow(window);
    if (!receiver)
        return false;
    std::optional<Event> translated = Event::fromQt(event, receiver);
    if (!translated)
        return false;
    // Keeps its own copy because the event passed in belongs to Qt; returning true stops its
    // delivery now.
    translated->qtEvent = std::shared_ptr<const QEvent>(event->clone());
    translated->qtReceiver = watched;
    m_queue.append(*translated);
    return true;
}

void EventQueue::scheduleFlush()
{
    // Coalesces requests into one pending zero-delay timer.
    if (m_flushScheduled)
        return;
    m_flushScheduled = true;
    QTimer::singleShot(0, this, [this] {
        m_flushScheduled = false;
        flush();
    });
}

void EventQueue::flush()
{
    // Someone is taking events again: they stay for that loop.
    if (m_depth > 0)
        return;
    // Rechecks the depth on each turn because a dispatched handler may start its own nextEvent,
    // which then takes the rest.
    while (!m_queue.isEmpty() && m_depth == 0) {
        const Event event = m_queue.takeFirst();
        dispatch(event);
    }
}

} // namespace pf
