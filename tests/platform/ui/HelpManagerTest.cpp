// Help requests: the handler the program sets, and the application delegate's help command.
#include "platform/ui/HelpManager.h"
#include "platform/foundation/ClassBuilder.h"
#include "platform/ui/Application.h"
#include "platform/ui/ApplicationDelegate.h"

#include <gtest/gtest.h>

namespace {

// Answers "showHelpItemNamed:" and keeps what it was asked for.
class HelpingDelegate : public pf::ApplicationDelegate {
    PF_CLASS(HelpingDelegate)
public:
    QStringList asked;
};

} // namespace

PF_DEFINE_CLASS(HelpingDelegate, pf::ApplicationDelegate)
{
    // Registers the command by selector; it records the first argument as text and returns an
    // empty QVariant, and a delegate without this method fails the delegate route.
    b.method("showHelpItemNamed:", [](HelpingDelegate& self, const QVariantList& args) {
        self.asked << args.value(0).toString();
        return QVariant();
    });
}

namespace {

// No handler is set in this program but the tests' own.
class HelpManagerTest : public ::testing::Test {
protected:
    // The handler is held process-wide, so each test clears it when it ends.
    void TearDown() override { pf::HelpManager::setHandler({}); }
};

TEST_F(HelpManagerTest, WithoutAHandlerNothingIsShown)
{
    pf::HelpManager::setHandler({});
    EXPECT_FALSE(pf::HelpManager::hasHandler());
    EXPECT_FALSE(pf::HelpManager::showHelpForIdentifier(QStringLiteral("export")));
}

TEST_F(HelpManagerTest, TheHandlerGetsTheIdentifierAndAnswersForIt)
{
    QStringList asked;
    // The handler returns true only for "star", and showHelpForIdentifier reports that answer;
    // both identifiers still reach the handler, in order.
    pf::HelpManager::setHandler([&asked](const QString& identifier) {
        asked << identifier;
        return identifier == QLatin1String("star");
    });
    EXPECT_TRUE(pf::HelpManager::showHelpForIdentifier(QStringLiteral("star")));
    EXPECT_FALSE(pf::HelpManager::showHelpForIdentifier(QStringLiteral("nobody")));
    EXPECT_EQ(asked, (QStringList{QStringLiteral("star"), QStringLiteral("nobody")}));
}

TEST_F(HelpManagerTest, TheDelegateRouteNeedsADelegateThatAnswersTheHelpCommand)
{
    // Installs an Application only when none exists, and saves the current delegate so it can be
    // restored at the end for other tests.
    if (!pf::Application::shared())
        pf::Application::install(std::make_shared<pf::Application>());
    pf::Application* application = pf::Application::shared();
    pf::Ref<pf::ApplicationDelegate> previous =
        application->delegate() ? application->delegate()->ref<pf::ApplicationDelegate>() : nullptr;

    application->setDelegate(std::make_shared<pf::ApplicationDelegate>());
    // A plain ApplicationDelegate has no showHelpItemNamed: method, so the delegate route reports
    // false.
    EXPECT_FALSE(pf::HelpManager::showHelpItemNamedByApplicationDelegate(QStringLiteral("export")));

    auto delegate = std::make_shared<HelpingDelegate>();
    application->setDelegate(delegate);
    EXPECT_TRUE(pf::HelpManager::showHelpItemNamedByApplicationDelegate(QStringLiteral("the-layers-tab")));
    EXPECT_EQ(delegate->asked, QStringList{QStringLiteral("the-layers-tab")});

    application->setDelegate(previous);
}

} // namespace
