// When the key window goes away, the window that was key before it takes the keyboard back, so
// the program is never left with no key window (its palettes would hide as if it were inactive).
#include "platform/ui/Panel.h"
#include "platform/ui/Window.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QTimer>

namespace {

bool becomesActive(QWidget& window)
{
    return quillory::test::waitUntil([&] { return QApplication::activeWindow() == &window; }, 2000);
}

TEST(KeyWindow, ClosingTheKeyWindowHandsTheKeyToThePreviousOne)
{
    pf::Window document;
    document.resize(200, 200);
    pf::Panel palette;
    palette.resize(60, 60);
    pf::Window welcome;
    welcome.resize(100, 100);

    document.makeKeyAndOrderFront();
    ASSERT_TRUE(becomesActive(document));
    palette.makeKeyAndOrderFront();
    ASSERT_TRUE(becomesActive(palette));
    welcome.makeKeyAndOrderFront();
    ASSERT_TRUE(becomesActive(welcome));

    // A panel is passed over: the document, key before the palette, gets the keyboard.
    welcome.close();
    EXPECT_TRUE(becomesActive(document)) << (QApplication::activeWindow()
                                                 ? QApplication::activeWindow()->metaObject()->className()
                                                 : "none");
    EXPECT_TRUE(palette.isVisible());
}

// The welcome window closes from its own alert: the alert, key at that moment, hands the
// keyboard to its hidden parent as it goes.
TEST(KeyWindow, AWindowClosedUnderItsAlertStillHandsTheKeyBack)
{
    pf::Window document;
    document.resize(200, 200);
    document.makeKeyAndOrderFront();
    ASSERT_TRUE(becomesActive(document));
    pf::Window welcome;
    welcome.resize(100, 100);
    welcome.makeKeyAndOrderFront();
    ASSERT_TRUE(becomesActive(welcome));

    QMessageBox alert(&welcome);
    alert.setText(QStringLiteral("Closing"));
    QTimer::singleShot(0, &alert, [&] {
        welcome.close();
        alert.accept();
    });
    alert.exec();
    EXPECT_TRUE(becomesActive(document));
}

// A window opened as another closes (a document after the panel that chose it) stays key.
TEST(KeyWindow, AWindowOpenedAsTheKeyOneClosesStaysKey)
{
    pf::Window older;
    older.resize(100, 100);
    older.makeKeyAndOrderFront();
    ASSERT_TRUE(becomesActive(older));
    pf::Window chooser;
    chooser.resize(100, 100);
    chooser.makeKeyAndOrderFront();
    ASSERT_TRUE(becomesActive(chooser));

    pf::Window opened;
    opened.resize(100, 100);
    chooser.close();
    opened.makeKeyAndOrderFront();
    ASSERT_TRUE(becomesActive(opened));
    quillory::test::waitUntil([] { return false; }, 50);
    EXPECT_EQ(QApplication::activeWindow(), &opened);
}

// Turning to another program leaves no window key in this one: nothing is taken back.
TEST(KeyWindow, TurningToAnotherProgramTakesNothingBack)
{
    pf::Window document;
    document.resize(200, 200);
    document.makeKeyAndOrderFront();
    ASSERT_TRUE(becomesActive(document));
    QApplication::setActiveWindow(nullptr);
    quillory::test::waitUntil([] { return false; }, 120);
    EXPECT_EQ(QApplication::activeWindow(), nullptr);
}

TEST(KeyWindow, HidingAWindowThatIsNotKeyLeavesTheKeyAlone)
{
    pf::Window first;
    first.resize(100, 100);
    pf::Window second;
    second.resize(100, 100);
    first.makeKeyAndOrderFront();
    ASSERT_TRUE(becomesActive(first));
    second.makeKeyAndOrderFront();
    ASSERT_TRUE(becomesActive(second));

    first.orderOut();
    quillory::test::waitUntil([] { return false; }, 50);
    EXPECT_EQ(QApplication::activeWindow(), &second);
}

} // namespace
