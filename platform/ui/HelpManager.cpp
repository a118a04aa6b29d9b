/*
 * Holds one process-wide help handler set by the program and forwards help requests to it, or to
 * the application delegate's showHelpItemNamed: when asked.
 */
#include "platform/ui/HelpManager.h"

#include "platform/foundation/Log.h"
#include "platform/ui/Application.h"
#include "platform/ui/ApplicationDelegate.h"

namespace pf {

namespace {

HelpManager::Handler& handlerSlot()
{
    // Function-local static, so the slot exists on first use and a later setHandler replaces it.
    static HelpManager::Handler handler;
    return handler;
}

} // namespace

void HelpManager::setHandler(Handler handler)
{
    handlerSlot() = std::move(handler);
}

bool HelpManager::hasHandler()
{
    return bool(handlerSlot());
}

bool HelpManager::showHelpForIdentifier(const QString& identifier)
{
    const Handler& handler = handlerSlot();
    if (!handler) {
        log(QStringLiteral("no help to show for '%1'").arg(identifier));
        Application::beep();
        return false;
    }
    // The handler's answer is returned as is.
    return handler(identifier);
}

bool HelpManager::showHelpItemNamedByApplicationDelegate(const QString& identifier)
{
    Application* application = Application::shared();
    ApplicationDelegate* delegate = application ? application->delegate() : nullptr;
    // Without an application, a delegate or that selector, nothing is shown and the answer is
    // false.
    if (!delegate || !delegate->respondsTo(QStringLiteral("showHelpItemNamed:")))
        return false;
    delegate->perform(QStringLiteral("showHelpItemNamed:"), {identifier});
    return true;
}

} // namespace pf
