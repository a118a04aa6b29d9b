/*
 * Gives the application the account holder's name and the product name, and changes how events and
 * actions are dispatched. It pumps one input event at a time while a modal window runs: events for
 * other windows are dropped, and clicks on them beep. Undo and redo actions are routed to the key
 * window's delegate when that delegate opts in by responding to willRedirectUndo.
 */
#include "app/VNQLApplication.h"

#include "app/VNQLDocumentWindow.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Bundle.h"
#include "platform/ui/Event.h"
#include "platform/ui/EventQueue.h"
#include "platform/ui/Window.h"

#include <QApplication>
#include <QWidget>

#include <pwd.h>
#include <unistd.h>

PF_DEFINE_CLASS(VNQLApplication, pf::Application)
{
}

VNQLApplication::~VNQLApplication()
{
    setTitle(QString());
}

QString VNQLApplication::registeredUserName()
{
    // The full name of the account (the first field of its comment), else its login name.
    if (const passwd* entry = getpwuid(getuid())) {
        // The account's comment field may be null, so it is read as empty rather than
        // dereferenced.
        const QString gecos = QString::fromLocal8Bit(entry->pw_gecos ? entry->pw_gecos : "");
        // Keeps only the text before the first comma, trimmed, so a field such as ",,," gives an
        // empty name and falls through to the login name.
        const QString fullName = gecos.section(QLatin1Char(','), 0, 0).trimmed();
        if (!fullName.isEmpty())
            return fullName;
        return QString::fromLocal8Bit(entry->pw_name);
    }
    // Used only when the account database has no entry for the current user id.
    return qEnvironmentVariable("USER");
}

QString VNQLApplication::productName()
{
    const QString name = pf::Bundle::main().objectForInfoDictionaryKey(QStringLiteral("CFBundleName")).toString();
    // A fixed name stands in when the bundle's info dictionary has no CFBundleName or it is empty.
    return name.isEmpty() ? QStringLiteral("Quillory") : name;
}

void VNQLApplication::fetchAndDispatchEventsModalForWindow(QWidget* window)
{
    // Taking the event lets paint and timer events run; only input is held back for us.
    std::optional<pf::Event> event =
        nextEventMatchingMask(pf::kAnyEventMask, pf::EventQueue::kDistantPast, pf::kModalPanelRunLoopMode, true);
    // The distant-past date makes this a poll: with nothing queued it returns at once and
    // dispatches nothing.
    if (!event)
        return;
    // Further queued events matching the mask are dropped, with the taken event as the bound, so
    // one call handles at most one event.
    discardEventsMatchingMask(pf::kAnyEventMask, &*event);
    QWidget* owner = event->window ? event->window->window() : nullptr;
    // Compares top-level widgets, so an event on any child of the modal window still counts as the
    // modal window's. A null modal window or an event with no window never matches.
    if (window && owner == window->window()) {
        sendEvent(*event);
        return;
    }
    // Events for other windows are swallowed; only left and right mouse-downs give audible
    // feedback.
    if (event->type == pf::LeftMouseDown || event->type == pf::RightMouseDown)
        beepForRefusedClick();
}

void VNQLApplication::beepForRefusedClick()
{
    beep();
}

pf::Reflective* VNQLApplication::keyWindowDelegate() const
{
    // Checks the platform window class first, then the document window. A key window of any other
    // kind, or a delegate that is not reflective, yields null.
    QWidget* window = keyWindow();
    if (auto* ours = qobject_cast<pf::Window*>(window))
        return dynamic_cast<pf::Reflective*>(ours->delegate());
    if (auto* document = qobject_cast<VNQLDocumentWindow*>(window))
        return dynamic_cast<pf::Reflective*>(document->delegate());
    return nullptr;
}

bool VNQLApplication::sendAction(const QString& action, pf::Reflective* target, const QVariant& sender)
{
    // Undo and redo go to the key window's delegate in place of the given target, but only if that
    // delegate answers willRedirectUndo. Every other action keeps its target.
    if (action == QStringLiteral("undo:") || action == QStringLiteral("redo:")) {
        if (pf::Reflective* delegate = keyWindowDelegate();
            delegate && delegate->respondsTo(QStringLiteral("willRedirectUndo")))
            return pf::Application::sendAction(action, delegate, sender);
    }
    return pf::Application::sendAction(action, target, sender);
}
