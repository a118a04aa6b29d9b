/*
 * Tests that an application delegate with none of the program's own operations still answers the
 * help, preferences and welcome actions. Performing each one is checked for its effect: the help
 * window at the right page or fragment, the preferences window shown and the welcome splash
 * visible. The fixture installs a new application for each test and releases the shared splash,
 * preferences and web window controllers, so no window or delegate carries over between tests.
 */
#include "app/ApplicationDelegate+QuilloryActions.h"
#include "app/CVLPrefsController.h"
#include "app/QLRYVideoSplashController.h"
#include "app/VNQLHelpTrampoline.h"
#include "app/VNQLWebViewWindowController.h"
#include "platform/foundation/ClassBuilder.h"
#include "platform/ui/Application.h"
#include "platform/ui/ApplicationDelegate.h"
#include "platform/ui/HelpManager.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>


namespace {

// A delegate of its own, with none of the program's operations; it opens no untitled document.
class PlainDelegate : public pf::ApplicationDelegate {
    PF_CLASS(PlainDelegate)
public:
    bool applicationShouldOpenUntitledFile(pf::Application&) override { return false; }
};

} // namespace

// Registers PlainDelegate as a subclass of pf::ApplicationDelegate; the empty body adds no actions
// of its own.
PF_DEFINE_CLASS(PlainDelegate, pf::ApplicationDelegate) {}

namespace {

class DelegateCommandsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Released first so welcomeShown cannot see a splash window left by an earlier test.
        QLRYVideoSplashController::releaseSharedVideoSplashController();
        application = std::make_shared<pf::Application>();
        pf::Application::install(application);
    }
    // Each shared controller the test may create is released, and a new application replaces the
    // one holding this test's delegate.
    void TearDown() override
    {
        QLRYVideoSplashController::releaseSharedVideoSplashController();
        CVLPrefsController::releaseSharedPrefsController();
        VNQLWebViewWindowController::releaseSharedWebWindowController();
        pf::Application::install(std::make_shared<pf::Application>());
    }
    // Asks whether a shared controller exists before fetching it, so the check alone does not
    // depend on one being made.
    static bool welcomeShown()
    {
        return QLRYVideoSplashController::sharedVideoSplashControllerAvailable()
               && QLRYVideoSplashController::sharedVideoSplashController()->window()->isVisible();
    }

    pf::Ref<pf::Application> application;
};

// Every delegate answers the help, preferences and welcome commands, so the help buttons that
// ask the application for a page reach the help window.
TEST_F(DelegateCommandsTest, AnyDelegateAnswersTheHelpPreferencesAndWelcomeCommands)
{
    auto delegate = std::make_shared<PlainDelegate>();
    application->setDelegate(delegate);
    // Streaming the action name into the failure message shows which action went unanswered.
    for (const char* action : {"showHelpItemNamed:", "showHelpItemWithTitleOfSender:", "showHelp:", "openPreferences:",
                               "showWelcomeToQuillory:"})
        EXPECT_TRUE(delegate->respondsTo(QString::fromLatin1(action))) << action;

    // The item name "export" becomes the page export.html.
    EXPECT_TRUE(pf::HelpManager::showHelpItemNamedByApplicationDelegate(QStringLiteral("export")));
    ASSERT_TRUE(VNQLWebViewWindowController::sharedWebWindowControllerAvailable());
    EXPECT_EQ(VNQLWebViewWindowController::sharedWebWindowController()->URL().fileName(), QStringLiteral("export.html"));
    // An empty sender goes to the help index page.
    delegate->perform(QStringLiteral("showHelp:"), {QVariant()});
    EXPECT_EQ(VNQLWebViewWindowController::sharedWebWindowController()->URL().fileName(), QStringLiteral("index.html"));
    // The sender's title becomes the URL fragment rather than a page name.
    delegate->perform(QStringLiteral("showHelpItemWithTitleOfSender:"), {QStringLiteral("graph-paper")});
    EXPECT_EQ(VNQLWebViewWindowController::sharedWebWindowController()->URL().fragment(), QStringLiteral("graph-paper"));

    // Preferences and welcome are checked by their windows being visible.
    delegate->perform(QStringLiteral("openPreferences:"), {QVariant()});
    EXPECT_TRUE(CVLPrefsController::sharedPrefsController()->window()->isVisible());
    delegate->perform(QStringLiteral("showWelcomeToQuillory:"), {QVariant()});
    EXPECT_TRUE(welcomeShown());
}

} // namespace
