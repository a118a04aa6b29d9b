/*
 * Builds the ordered list of Reflective objects an untargeted action is offered to, and answers
 * which of them takes an action or keeps an undo manager. ChainBuilder appends entries in visit
 * order, skips any already present, and follows each Responder's next links right after adding it.
 * current() reads the key and main windows from Application on every call, so each query rebuilds
 * the chain. responds and perform use Responder's overridable methods when the object is a
 * Responder.
 */
#include "platform/ui/ResponderChain.h"

#include "platform/foundation/Reflective.h"
#include "platform/ui/Application.h"
#include "platform/ui/ApplicationDelegate.h"
#include "platform/ui/Document.h"
#include "platform/ui/DocumentController.h"
#include "platform/ui/Responder.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowController.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>

namespace pf {

namespace {

// A widget that is being typed into keeps the text commands (Select All, Copy) and their keys.
bool takesTyping(const QWidget* widget)
{
    // qobject_cast also matches subclasses, so any derived edit or spin box counts as taking
    // typing.
    if (qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QAbstractSpinBox*>(widget)
        || qobject_cast<const QTextEdit*>(widget) || qobject_cast<const QPlainTextEdit*>(widget))
        return true;
    auto* combo = qobject_cast<const QComboBox*>(widget);
    // A combo box counts only when editable; a plain selector passes commands on.
    return combo && combo->isEditable();
}

class ChainBuilder {
public:
    QList<Reflective*> chain;
    // Something of the program is being typed into (a field, or one in a popover).
    const bool typing = takesTyping(QApplication::focusWidget());

    // Adds the responder and its explicit next links, each once.
    void add(Responder* responder)
    {
        // The loop ends at the first next link that is not Reflective or is already listed, so a
        // cycle of links cannot loop forever.
        while (responder) {
            Reflective* r = responder->reflective();
            if (!r || chain.contains(r))
                return;
            chain.append(r);
            responder = responder->nextResponder();
        }
    }

    void add(Reflective* object)
    {
        if (!object || chain.contains(object))
            return;
        // A Reflective that is also a Responder goes through the Responder overload, so its next
        // links follow it.
        if (auto* responder = dynamic_cast<Responder*>(object)) {
            add(responder);
            return;
        }
        chain.append(object);
    }

    void addWidgetAndAncestors(QWidget* widget)
    {
        // The climb stops after the widget that is a window, so an owner window above a dialog is
        // never visited. For example, a field inside a panel in a window adds the field, its
        // controller, the panel, its controller, the window and its controller.
        for (QWidget* w = widget; w; w = w->isWindow() ? nullptr : w->parentWidget()) {
            add(dynamic_cast<Reflective*>(w));
            add(widgetController(w));
        }
    }

    void addWidgetChain(QWidget* widget)
    {
        if (!widget)
            return;
        QWidget* window = widget->window();
        addWidgetAndAncestors(widget);
        // The window's commands reach the widget they act on whatever had the keyboard last,
        // unless it is being typed into.
        if (QWidget* fallback = defaultResponder(window); fallback && !typing && !takesTyping(widget))
            addWidgetAndAncestors(fallback);
        // Only a pf Window has a delegate to add.
        if (auto* platformWindow = qobject_cast<Window*>(window))
            add(dynamic_cast<Reflective*>(platformWindow->delegate()));
        if (WindowController* controller = WindowController::forWindow(window)) {
            // The window controller comes before its document.
            add(static_cast<Reflective*>(controller));
            if (Document* document = controller->document())
                add(static_cast<Reflective*>(document));
        }
    }
};

} // namespace

QList<Reflective*> ResponderChain::forWindows(QWidget* keyWindow, QWidget* mainWindow)
{
    ChainBuilder builder;
    // window() lets a child widget stand for its window.
    if (keyWindow)
        builder.addWidgetChain(firstResponder(keyWindow->window()));
    // The main window is skipped when it is the same top-level window as the key window.
    if (mainWindow && (!keyWindow || mainWindow->window() != keyWindow->window()))
        builder.addWidgetChain(firstResponder(mainWindow->window()));
    Application* application = Application::shared();
    // The application-wide entries always come after every window entry.
    builder.add(static_cast<Reflective*>(application));
    if (ApplicationDelegate* delegate = application->delegate())
        builder.add(static_cast<Reflective*>(delegate));
    // The document controller is added only when this call returns a non-null object.
    if (DocumentController* documents = DocumentController::sharedIfMade())
        builder.add(static_cast<Reflective*>(documents));
    return builder.chain;
}

QList<Reflective*> ResponderChain::current()
{
    Application* application = Application::shared();
    return forWindows(application->keyWindow(), application->mainWindow());
}

bool ResponderChain::responds(const Reflective& receiver, const QString& action)
{
    if (auto* responder = dynamic_cast<const Responder*>(&receiver))
        return responder->respondsToAction(action);
    return receiver.respondsTo(action);
}

void ResponderChain::perform(Reflective& receiver, const QString& action, const QVariant& sender)
{
    if (auto* responder = dynamic_cast<Responder*>(&receiver))
        responder->performAction(action, sender);
    else
        receiver.perform(action, {sender});
}

Reflective* ResponderChain::targetForAction(const QString& action, Reflective* target)
{
    // An empty action returns null without building a chain.
    if (action.isEmpty())
        return nullptr;
    if (target)
        return responds(*target, action) ? target : nullptr;
    for (Reflective* candidate : current()) {
        if (responds(*candidate, action))
            return candidate;
    }
    return nullptr;
}

UndoManager* ResponderChain::undoManager()
{
    // Each entry is asked only for its own manager, because the chain already contains every next
    // link.
    for (Reflective* candidate : current()) {
        if (auto* responder = dynamic_cast<Responder*>(candidate)) {
            if (UndoManager* manager = responder->ownUndoManager())
                return manager;
        }
    }
    return nullptr;
}

} // namespace pf
