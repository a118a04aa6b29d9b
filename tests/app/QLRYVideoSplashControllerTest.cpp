/*
 * Drives the welcome video window through its shared controller, with the standard user defaults
 * and the default notification center as the state each call reads or leaves behind. Each test
 * starts and ends with both welcome-video keys removed and the shared controller released, so
 * sharedVideoSplashController() builds a fresh controller from absent preferences. A notification
 * observer counts how often the window reports itself dismissed. The tests cover the launch
 * checkbox storing its preference, the four link buttons with their pages and gradients, where a
 * button's page opens, and the close hint that keeps coming back until it is suppressed.
 */
#include "app/QLRYVideoSplashController.h"
#include "app/VNQLHelpTrampoline.h"
#include "app/VNQLWebViewWindowController.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDesktopServices>

namespace {

using pf::Ref;

// The same store the controller reads and writes, so a test can check what a click stored.
pf::UserDefaults& defaults()
{
    return pf::UserDefaults::standard();
}

class VideoSplashTest : public ::testing::Test {
protected:
    // The keys go before the controller is released, so the next shared controller starts from no
    // stored preference at all rather than from one a previous test wrote.
    void SetUp() override
    {
        defaults().removeObjectForKey(QStringLiteral("kQuilloryWillShowWelcomeVideoAtLaunch"));
        defaults().removeObjectForKey(QStringLiteral("kQuilloryShouldShowWelcomeVideoCloseAlert"));
        QLRYVideoSplashController::releaseSharedVideoSplashController();
        // The closure captures this, so the token is kept in dismissals and the observer is
        // removed in TearDown before the fixture is destroyed; each posting adds one to dismissed.
        dismissals = pf::NotificationCenter::defaultCenter().addObserver(
            QStringLiteral("kQuilloryWelcomeVideoDismissed"), nullptr,
            [this](const pf::Notification&) { ++dismissed; });
    }
    // The observer goes first, while the fixture it points into still exists; releasing the
    // controller and clearing the keys again keeps this test's choices out of the next one.
    void TearDown() override
    {
        pf::NotificationCenter::defaultCenter().removeObserver(dismissals);
        QLRYVideoSplashController::releaseSharedVideoSplashController();
        defaults().removeObjectForKey(QStringLiteral("kQuilloryWillShowWelcomeVideoAtLaunch"));
        defaults().removeObjectForKey(QStringLiteral("kQuilloryShouldShowWelcomeVideoCloseAlert"));
    }

    // Token from addObserver, needed to remove the observer; 0 until SetUp has run.
    quint64 dismissals = 0;
    // Number of dismissal notifications seen since SetUp.
    int dismissed = 0;
};

// With no stored key the video shows at launch; one click stores false as a real entry, which is
// why objectForKey is valid afterwards instead of the key being absent and read as a default.
TEST_F(VideoSplashTest, ShowsAtLaunchUntilTheUserTurnsItOff)
{
    EXPECT_TRUE(QLRYVideoSplashController::shouldDisplayWelcomeVideoAtLaunch());
    const Ref<QLRYVideoSplashController> splash = QLRYVideoSplashController::sharedVideoSplashController();
    splash->showWindow({});
    QCheckBox* box = splash->showAtLaunchCheckbox();
    EXPECT_TRUE(box->isChecked());
    EXPECT_FALSE(splash->userHasManuallySetLaunchPreference());
    box->click();
    EXPECT_FALSE(defaults().boolForKey(QStringLiteral("kQuilloryWillShowWelcomeVideoAtLaunch")));
    EXPECT_TRUE(defaults().objectForKey(QStringLiteral("kQuilloryWillShowWelcomeVideoAtLaunch")).isValid());
    EXPECT_FALSE(QLRYVideoSplashController::shouldDisplayWelcomeVideoAtLaunch());
    EXPECT_TRUE(splash->userHasManuallySetLaunchPreference());

    // Reopened (from the Help menu), the box shows the stored preference.
    box->setChecked(true);
    // showWindow reads the stored false back into the box, undoing the setChecked(true) made on
    // the widget directly.
    splash->showWindow({});
    EXPECT_FALSE(box->isChecked());
}

TEST_F(VideoSplashTest, ButtonsCarryTheirTagsPagesAndGradients)
{
    const Ref<QLRYVideoSplashController> splash = QLRYVideoSplashController::sharedVideoSplashController();
    // Called only so the window and its buttons get built; the result is not used.
    splash->window();
    const QList<RVSimpleHoverButtonView*> buttons = splash->hoverButtons();
    ASSERT_EQ(buttons.size(), 4);
    // Listed in tag order: button i carries tag i + 1 and page pages[i].
    const QString pages[] = {QLRYVideoSplashController::kGettingStartedURL, QLRYVideoSplashController::kTutorialsURL,
                             QLRYVideoSplashController::kUserForumURL, QLRYVideoSplashController::kUserGuideURL};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(buttons[i]->tag(), i + 1);
        EXPECT_EQ(buttons[i]->representedObject().toUrl(), QUrl(pages[i]));
        EXPECT_EQ(buttons[i]->action(), QStringLiteral("webResourceActionWithTagOfSender:"));
        EXPECT_NE(buttons[i]->contentImage(), nullptr) << i;
        EXPECT_EQ(buttons[i]->hoverGradient(), QLRYVideoSplashController::version2HoverGradient());
    }
    // Only the red component is compared at each end, within 0.01; for example the normal gradient
    // runs from about 0.175 at location 0 to about 0.133 at location 1.
    const struct {
        Ref<pf::Gradient> gradient;
        double start, end;
    } greys[] = {{QLRYVideoSplashController::version2NormalGradient(), 0.175, 0.133},
                 {QLRYVideoSplashController::version2HoverGradient(), 0.2, 0.3},
                 {QLRYVideoSplashController::version2PressedGradient(), 0.09, 0.125}};
    for (const auto& g : greys) {
        EXPECT_NEAR(g.gradient->interpolatedColorAtLocation(0.0).qColor().redF(), g.start, 0.01);
        EXPECT_NEAR(g.gradient->interpolatedColorAtLocation(1.0).qColor().redF(), g.end, 0.01);
    }
    // Losing key status leaves no button highlighted.
    buttons[2]->setState(RVSimpleHoverButtonView::Hover);
    // The controller is handed its own window as a pf::Window, as the window would do on losing
    // key status, and must drop the Hover state set just before.
    splash->windowDidResignKey(*qobject_cast<pf::Window*>(splash->window()));
    EXPECT_EQ(buttons[2]->state(), unsigned(RVSimpleHoverButtonView::Normal));
}

// Records the URLs the desktop is asked to open.
class URLCatcher : public QObject {
    Q_OBJECT
public:
    // Registering an https handler sends QDesktopServices::openUrl calls for https URLs to open()
    // instead of a browser; the destructor removes it so later tests are not caught.
    URLCatcher() { QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "open"); }
    ~URLCatcher() override { QDesktopServices::unsetUrlHandler(QStringLiteral("https")); }
    QList<QUrl> opened;
public slots:
    void open(const QUrl& url) { opened.append(url); }
};

TEST_F(VideoSplashTest, AButtonOpensItsPageInTheBrowser)
{
    URLCatcher catcher;
    const Ref<QLRYVideoSplashController> splash = QLRYVideoSplashController::sharedVideoSplashController();
    splash->window();
    // Index 2 is the third button, tag 3, whose page is kUserForumURL; exactly one URL must reach
    // the desktop.
    splash->webResourceActionWithTagOfSender(splash->hoverButtons().at(2));
    ASSERT_EQ(catcher.opened.size(), 1);
    EXPECT_EQ(catcher.opened.first(), QUrl(QLRYVideoSplashController::kUserForumURL));
}

TEST_F(VideoSplashTest, TheUserGuideButtonOpensTheGuideThatComesWithTheProgram)
{
    URLCatcher catcher;
    // Released first so that sharedWebWindowControllerAvailable() below reports only the window
    // this button makes.
    VNQLWebViewWindowController::releaseSharedWebWindowController();
    const Ref<QLRYVideoSplashController> splash = QLRYVideoSplashController::sharedVideoSplashController();
    splash->window();
    const Ref<VNQLHelpTrampoline> help = VNQLHelpTrampoline::sharedHelpTrampoline();
    ASSERT_TRUE(help->hasIndex());
    // Index 3 is the user guide button; with a help index present its page opens in the program's
    // own web window at the local contents page, so nothing reaches the desktop handler.
    splash->webResourceActionWithTagOfSender(splash->hoverButtons().at(3));
    EXPECT_TRUE(catcher.opened.isEmpty());
    ASSERT_TRUE(VNQLWebViewWindowController::sharedWebWindowControllerAvailable());
    const Ref<VNQLWebViewWindowController> window = VNQLWebViewWindowController::sharedWebWindowController();
    EXPECT_TRUE(window->URL().isLocalFile());
    EXPECT_EQ(window->URL(), help->urlForIdentifier(VNQLHelpTrampoline::kContentsIdentifier));
    // Released again so later tests start without the web window.
    VNQLWebViewWindowController::releaseSharedWebWindowController();
}

// Closing first builds the hint and leaves the window visible, with no dismissal yet; the window
// hides only when the hint ends.
TEST_F(VideoSplashTest, TheFirstCloseShowsTheHintUntilItIsSuppressed)
{
    const Ref<QLRYVideoSplashController> splash = QLRYVideoSplashController::sharedVideoSplashController();
    splash->showWindow({});
    // The window's own close button goes through the hint as well.
    splash->window()->close();
    ASSERT_NE(splash->closeAlert(), nullptr);
    EXPECT_TRUE(splash->window()->isVisible());
    EXPECT_EQ(dismissed, 0);
    // Ending the hint with true stores false under the close-alert key, hides the window and posts
    // one dismissal.
    splash->closeAlertDidEnd(true);
    EXPECT_FALSE(splash->window()->isVisible());
    EXPECT_EQ(dismissed, 1);
    EXPECT_FALSE(defaults().boolForKey(QStringLiteral("kQuilloryShouldShowWelcomeVideoCloseAlert")));

    // Suppressed: closing hides at once.
    splash->showWindow({});
    // With the key now false, closing makes no hint and hides at once, posting the second
    // dismissal.
    splash->closeWindowAction();
    EXPECT_EQ(splash->closeAlert(), nullptr);
    EXPECT_FALSE(splash->window()->isVisible());
    EXPECT_EQ(dismissed, 2);
}

// Ending the hint with false leaves the close-alert key true, so the next close builds a new hint.
TEST_F(VideoSplashTest, AHintClosedWithoutSuppressionComesBack)
{
    const Ref<QLRYVideoSplashController> splash = QLRYVideoSplashController::sharedVideoSplashController();
    splash->showWindow({});
    splash->closeWindowAction();
    ASSERT_NE(splash->closeAlert(), nullptr);
    splash->closeAlertDidEnd(false);
    EXPECT_TRUE(defaults().boolForKey(QStringLiteral("kQuilloryShouldShowWelcomeVideoCloseAlert")));
    splash->showWindow({});
    splash->closeWindowAction();
    EXPECT_NE(splash->closeAlert(), nullptr);
}

} // namespace

#include "QLRYVideoSplashControllerTest.moc"
