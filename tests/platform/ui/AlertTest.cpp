/*
 * Checks pf::Alert's return codes, default and escape buttons, suppression checkbox and sheet
 * lifetime by answering its dialogs through PresentationHook, which is handed each dialog as it is
 * presented. tagButtons stamps each button with its position in alert.buttons(), and pressButton
 * installs a hook that clicks the button carrying the wanted stamp. A test must tag after its last
 * addButton and install the hook before runModal, since the hook fires during that call. TearDown
 * clears the hook so a later test is not answered by an earlier one's hook.
 */
#include "platform/ui/Alert.h"
#include "platform/ui/PresentationHook.h"
#include "platform/ui/Sheet.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QWidget>

namespace {

using pf::Alert;
using pf::PresentationHook;

struct WindowsAlertTest : ::testing::Test {
    void TearDown() override { PresentationHook::clear(); }

    // Answers every alert presented from now on by pressing its button at `index`.
    static void pressButton(int index)
    {
        // A failed ASSERT in this lambda returns only from the lambda, so the failure is recorded
        // while runModal is still waiting for an answer.
        PresentationHook::set([index](QWidget* dialog) {
            auto* box = qobject_cast<QMessageBox*>(dialog);
            ASSERT_NE(box, nullptr);
            const auto buttons = box->buttons();
            // An index past the last button fails here, where the loop below would otherwise click
            // nothing.
            ASSERT_LT(index, buttons.size());
            // Pressed by title order the caller gave, not by the box's layout order.
            for (QAbstractButton* button : buttons)
                if (button->property("alertIndex").toInt() == index)
                    button->click();
        });
    }

    // The stamp is the button's position in buttons(), which is the order the addButton calls
    // made, whatever order the box lays them out in.
    static void tagButtons(Alert& alert)
    {
        const auto buttons = alert.buttons();
        for (int i = 0; i < buttons.size(); ++i)
            buttons[i]->setProperty("alertIndex", i);
    }
};

// Each index is checked against a fresh alert: pressing "Keep Both" at index 2 must answer
// kAlertFirstButtonReturn + 2.
TEST_F(WindowsAlertTest, WindowsAlertRunModalAnswersThePressedButton)
{
    for (int index = 0; index < 3; ++index) {
        auto alert = std::make_shared<Alert>();
        alert->setMessageText(QStringLiteral("Replace the file?"));
        alert->addButton(QStringLiteral("Replace"));
        alert->addButton(QStringLiteral("Cancel"));
        alert->addButton(QStringLiteral("Keep Both"));
        tagButtons(*alert);
        pressButton(index);
        EXPECT_EQ(alert->runModal(), pf::kAlertFirstButtonReturn + index);
    }
}

// legacy takes the default, alternate and other titles in that order, so positions 0, 1 and 2
// answer the default, alternate and other codes.
TEST_F(WindowsAlertTest, WindowsAlertLegacyAnswersOneZeroAndMinusOne)
{
    struct Case {
        int index;
        int expected;
    };
    for (const Case& c :
         {Case{0, pf::kAlertDefaultReturn}, Case{1, pf::kAlertAlternateReturn}, Case{2, pf::kAlertOtherReturn}}) {
        auto alert =
            Alert::legacy(QStringLiteral("Save changes?"), QStringLiteral("Save"), QStringLiteral("Don't Save"),
                          QStringLiteral("Cancel"), QStringLiteral("Your changes will be lost."));
        EXPECT_EQ(alert->informativeText(), QStringLiteral("Your changes will be lost."));
        tagButtons(*alert);
        pressButton(c.index);
        EXPECT_EQ(alert->runModal(), c.expected);
    }
    // An other button without an alternate still answers -1.
    auto alert = Alert::legacy(QStringLiteral("Quit?"), QString(), QString(), QStringLiteral("Later"), QString());
    // With an empty alternate title only two buttons exist, and the empty default title reads
    // "OK".
    ASSERT_EQ(alert->buttons().size(), 2);
    EXPECT_EQ(alert->buttons()[0]->text(), QStringLiteral("OK"));
    // The other button sits at position 1 here, yet its code comes from its role, not its
    // position.
    EXPECT_EQ(alert->returnCodeForButton(alert->buttons()[1]), pf::kAlertOtherReturn);
}

// The first button added becomes the box's default and Cancel its escape button; window() is the
// QMessageBox itself.
TEST_F(WindowsAlertTest, WindowsAlertDefaultAndEscapeButtons)
{
    Alert alert;
    QPushButton* remove = alert.addButton(QStringLiteral("Delete"));
    QPushButton* cancel = alert.addButton(QStringLiteral("Cancel"));
    auto* box = qobject_cast<QMessageBox*>(alert.window());
    EXPECT_EQ(box->defaultButton(), remove);
    EXPECT_EQ(box->escapeButton(), cancel);

    // With no button added the alert shows a single OK.
    Alert bare;
    // pressButton(0) matches the OK whether or not it exists yet to be tagged, since an unset
    // property converts to 0 through QVariant::toInt.
    tagButtons(bare);
    pressButton(0);
    EXPECT_EQ(bare.runModal(), pf::kAlertFirstButtonReturn);
    ASSERT_EQ(bare.buttons().size(), 1);
    EXPECT_EQ(bare.buttons()[0]->text(), QStringLiteral("OK"));
}

TEST_F(WindowsAlertTest, WindowsAlertSuppressionStateIsReadAfterAnyAnswer)
{
    Alert alert;
    alert.setShowsSuppressionButton(true);
    alert.addButton(QStringLiteral("OK"));
    alert.addButton(QStringLiteral("Cancel"));
    tagButtons(alert);
    // The hook captures the alert by reference; it runs during runModal, while the checkbox is
    // visible, and checks it before any button is pressed.
    PresentationHook::set([&](QWidget* dialog) {
        EXPECT_TRUE(alert.suppressionButton()->isVisible());
        alert.suppressionButton()->setChecked(true);
        alert.buttons()[1]->click();
    });
    EXPECT_EQ(alert.runModal(), pf::kAlertSecondButtonReturn);
    // The checkbox's state survives an answer other than the first button.
    EXPECT_TRUE(alert.isSuppressed());
}

// Checks that a sheet keeps its alert alive after the caller's last shared_ptr is gone and
// releases it once answered.
TEST_F(WindowsAlertTest, WindowsAlertAsSheetCompletesAndStaysAliveUntilThen)
{
    QWidget window;
    window.resize(500, 300);
    window.show();
    int answered = 0;
    std::weak_ptr<Alert> weak;
    {
        auto alert = std::make_shared<Alert>();
        weak = alert;
        alert->addButton(QStringLiteral("Delete"));
        alert->addButton(QStringLiteral("Cancel"));
        // The completion gets the answer code; Sheet::attachedSheet reports the box as the
        // window's sheet until then.
        alert->beginSheetModal(&window, [&](int code) { answered = code; });
        EXPECT_EQ(pf::Sheet::attachedSheet(&window), alert->window());
    }
    ASSERT_FALSE(weak.expired()); // the caller let go; the sheet keeps it
    weak.lock()->buttons()[1]->click();
    EXPECT_EQ(answered, pf::kAlertSecondButtonReturn);
    EXPECT_EQ(pf::Sheet::attachedSheet(&window), nullptr);
    // Release may come after the click returns, so the test waits for the weak pointer to expire.
    EXPECT_TRUE(quillory::test::waitUntil([&] { return weak.expired(); }));
}

// A completion holding the alert itself (as a caller keeps it for as long as the sheet shows)
// lets go of it as the sheet ends, inside the box's own button signal: the box outlives that
// signal, which still closes the dialog after the click.
TEST_F(WindowsAlertTest, WindowsAlertSheetWhoseCompletionHoldsItEndsWhole)
{
    QWidget window;
    window.resize(500, 300);
    window.show();
    int answered = 0;
    std::weak_ptr<Alert> weak;
    // QPointer turns null once the widget is deleted, which lets the test see the box's deferred
    // deletion.
    QPointer<QWidget> box;
    QPointer<QAbstractButton> ok;
    {
        auto alert = std::make_shared<Alert>();
        weak = alert;
        alert->addButton(QStringLiteral("OK"));
        box = alert->window();
        ok = alert->buttons().value(0);
        // Capturing alert ties its life to the completion, so the sheet holds the only strong
        // reference once the block ends.
        alert->beginSheetModal(&window, [alert, &answered](int code) { answered = code; });
    }
    // The button is still alive after the caller's scope ended, because the sheet keeps the alert
    // and its box.
    ASSERT_FALSE(ok.isNull());
    ok->click();
    EXPECT_EQ(answered, pf::kAlertFirstButtonReturn);
    EXPECT_EQ(pf::Sheet::attachedSheet(&window), nullptr);
    // The alert is gone as soon as the click's completion ran, but its box is not yet deleted.
    EXPECT_TRUE(weak.expired());
    // Processing deferred deletes is what finally frees the box.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(box.isNull());
}

// Destroying the window under a sheet answers kModalResponseAbort at once, and the alert stays
// usable for a later runModal.
TEST_F(WindowsAlertTest, WindowsAlertSheetOnAWindowThatGoesAwayAnswersAbort)
{
    auto window = std::make_unique<QWidget>();
    window->show();
    auto alert = std::make_shared<Alert>();
    int answered = 0;
    alert->beginSheetModal(window.get(), [&](int code) { answered = code; });
    window.reset();
    EXPECT_EQ(answered, pf::kModalResponseAbort);
    ASSERT_NE(alert->window(), nullptr); // the alert still owns its box
    // And it can be shown again.
    tagButtons(*alert);
    pressButton(0);
    EXPECT_EQ(alert->runModal(), pf::kAlertFirstButtonReturn);
}

} // namespace
