/*
 * Adds five named operations to the application delegate's base class while the program's static
 * objects are set up, and each one forwards to a shared controller. Three of them open help, and
 * they differ only in where the help identifier comes from: the first argument, the sender's
 * title, or the fixed contents identifier. The other two show the preferences or welcome window
 * and pass the sender on.
 */
#include "app/ApplicationDelegate+QuilloryActions.h"

#include "app/CVLPrefsController.h"
#include "app/QLRYVideoSplashController.h"
#include "app/VNQLHelpTrampoline.h"
#include "platform/foundation/Class.h"
#include "platform/ui/Application.h"
#include "platform/ui/ApplicationDelegate.h"
#include "platform/ui/MenuItem.h"

#include <QAction>

namespace {

// A sender's title: a menu item's, a button's or a string given as is.
QString titleOf(const QVariant& sender)
{
    // A string passed as the sender is used as the title itself, so a caller can hand over a help
    // name directly.
    if (sender.typeId() == QMetaType::QString)
        return sender.toString();
    if (pf::Ref<pf::MenuItem> item = pf::objectCast<pf::MenuItem>(sender))
        return item->title();
    // Any other object is asked for its "text" property, which Qt buttons carry. An object without
    // that property, or a sender that holds no QObject, gives an empty title.
    if (auto* object = sender.value<QObject*>()) {
        const QVariant text = object->property("text");
        if (text.isValid())
            return text.toString();
    }
    return {};
}

// Runs with the program's static set-up, before any delegate is made, so the operations are
// there from the first event on.
const bool g_installed = [] {
    ApplicationDelegateQuilloryActions::install();
    return true;
}();

} // namespace

void ApplicationDelegateQuilloryActions::install()
{
    pf::Class& delegate = pf::ApplicationDelegate::staticClass();
    delegate.addMethod(QStringLiteral("showHelpItemNamed:"), [](pf::Reflective&, const QVariantList& args) {
        // QList::value returns a default QVariant when no argument was passed, so the identifier
        // is then an empty string.
        VNQLHelpTrampoline::sharedHelpTrampoline()->showHelpForIdentifier(args.value(0).toString());
        return QVariant();
    });
    delegate.addMethod(QStringLiteral("showHelpItemWithTitleOfSender:"), [](pf::Reflective&, const QVariantList& args) {
        VNQLHelpTrampoline::sharedHelpTrampoline()->showHelpForIdentifier(titleOf(args.value(0)));
        return QVariant();
    });
    delegate.addMethod(QStringLiteral("showHelp:"), [](pf::Reflective&, const QVariantList&) {
        VNQLHelpTrampoline::sharedHelpTrampoline()->showHelpForIdentifier(kContentsIdentifier);
        return QVariant();
    });
    delegate.addMethod(QStringLiteral("openPreferences:"), [](pf::Reflective&, const QVariantList& args) {
        // The sender is passed on as it came, whatever its type.
        CVLPrefsController::sharedPrefsController()->showWindow(args.value(0));
        return QVariant();
    });
    delegate.addMethod(QStringLiteral("showWelcomeToQuillory:"), [](pf::Reflective&, const QVariantList& args) {
        QLRYVideoSplashController::sharedVideoSplashController()->showWindow(args.value(0));
        return QVariant();
    });
}
