/*
 * Checks the placement rule that keeps windows on screen and clear of palettes, first as a pure
 * function over a table of cases, then through installed placement acting on real shown windows.
 * placedFrame takes the frame asked for, the usable area, the palette rectangles, a least size and
 * whether the window may be resized, and returns the frame to use. The fixture installs placement
 * before each test and deletes every window made through make() afterwards. Shown windows are
 * checked at once and again after a pause, so both the first placement and the one after the
 * window system frames them are covered.
 */
#include "platform/ui/WindowPlacement.h"
#include "platform/ui/Panel.h"
#include "platform/ui/Window.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

namespace {

using pf::WindowPlacement;

// One table row: a label printed on failure, the frame asked for, the palettes to keep clear of,
// the least size a resizable frame may shrink to, whether it may be resized, and the frame
// placedFrame must return.
struct PlacementCase {
    const char* what;
    QRect frame;
    QList<QRect> palettes;
    QSize minimum;
    bool resizable;
    QRect expected;
};

// A 1400 x 878 screen below a 22-point panel; the tools palette at its right.
const QRect kArea(0, 22, 1400, 878);
// It spans x 1269 to 1376 and y 80 to 551, so a frame moved left of it ends at x 1269 and one
// moved below it starts at y 552; the area's bottom edge is at 22 + 878 = 900.
const QRect kPalette(1269, 80, 108, 472);

TEST(WindowPlacement, KeepsAFrameOnScreenAndClearOfThePalettes)
{
    // Worked rows: past the bottom, 900 − 607 puts the top at 293; over the palette, 1269 − 862
    // gives x 407; the small dialog needs 52 down (552 − 500) but 81 left (1350 − 1269), so it
    // goes below; a fixed 1300 × 400 frame finds neither 1269 wide beside the palette nor 400 tall
    // below it (900 − 552 = 348), so it stays over it.
    const PlacementCase cases[] = {
        {"on screen and clear: stays",
         QRect(100, 100, 400, 300),
         {kPalette},
         {100, 100},
         true,
         QRect(100, 100, 400, 300)},
        {"past the bottom: moves up", QRect(1, 315, 862, 607), {}, {100, 100}, true, QRect(1, 293, 862, 607)},
        {"past the right and bottom, over the palette: moves left of it and up",
         QRect(700, 400, 862, 607),
         {kPalette},
         {100, 100},
         true,
         QRect(407, 293, 862, 607)},
        {"past the left and top: moves right and down",
         QRect(-20, -5, 300, 200),
         {},
         {100, 100},
         false,
         QRect(0, 22, 300, 200)},
        {"the screen's size: shrinks beside the palette",
         QRect(0, 0, 1402, 927),
         {kPalette},
         {400, 300},
         true,
         QRect(0, 22, 1269, 878)},
        {"too wide beside the palette and too tall below it, fixed size: covers the palette",
         QRect(0, 100, 1300, 400),
         {kPalette},
         {1300, 400},
         false,
         QRect(0, 100, 1300, 400)},
        {"too wide beside the palette, fixed size: below it",
         QRect(0, 100, 1300, 300),
         {kPalette},
         {1300, 300},
         false,
         QRect(0, 552, 1300, 300)},
        {"larger than the screen, fixed size: title bar stays on screen",
         QRect(50, -40, 1600, 1000),
         {},
         {},
         false,
         QRect(0, 22, 1600, 1000)},
        {"small dialog over the palette: moves below it where that is nearer",
         QRect(1200, 500, 150, 100),
         {kPalette},
         {150, 100},
         false,
         QRect(1200, 552, 150, 100)},
        {"two palettes: the room between them",
         QRect(30, 100, 400, 300),
         {QRect(0, 80, 120, 500), kPalette},
         {100, 100},
         true,
         QRect(120, 100, 400, 300)},
        {"palette elsewhere on another screen: ignored",
         QRect(100, 100, 400, 300),
         {QRect(1500, 80, 108, 472)},
         {100, 100},
         true,
         QRect(100, 100, 400, 300)},
    };
    for (const PlacementCase& c : cases)
        EXPECT_EQ(WindowPlacement::placedFrame(c.frame, kArea, c.palettes, c.minimum, c.resizable), c.expected)
            << c.what;
}

// Windows shown while placement is installed, on the test screen.
class ShownWindows : public ::testing::Test {
protected:
    // Placement is installed before every test so that each window shown here goes through it;
    // these tests rely on that rather than calling placedFrame.
    void SetUp() override { WindowPlacement::install(); }
    void TearDown() override
    {
        // The fixture owns every window made through make() and deletes them here, in the order
        // made; a test must not delete them itself.
        for (QWidget* window : std::as_const(m_windows))
            delete window;
    }
    // Builds a W from the given arguments, records it for deletion in TearDown and returns it
    // unshown.
    template <class W, class... Args>
    W* make(Args&&... args)
    {
        auto* window = new W(std::forward<Args>(args)...);
        m_windows.append(window);
        return window;
    }
    // The primary screen's usable area, without the space the desktop reserves for its panels;
    // every expectation below is measured against it.
    static QRect area() { return QGuiApplication::primaryScreen()->availableGeometry(); }
    QList<QWidget*> m_windows;
};

TEST_F(ShownWindows, APlainWindowOpensOnScreenAndClearOfAPalette)
{
    ASSERT_TRUE(WindowPlacement::isInstalled());
    const QRect screen = area();
    auto* palette = make<pf::Panel>();
    palette->resize(100, 300);
    // 120 in from the right and 40 below the top, the palette lies inside the usable area, which
    // is confirmed before it is used as an obstacle.
    palette->move(screen.right() - 120, screen.top() + 40);
    palette->show();
    ASSERT_TRUE(WindowPlacement::isPalette(palette));
    const QRect paletteFrame = palette->frameGeometry();
    EXPECT_TRUE(screen.contains(paletteFrame));

    // A plain QWidget window, as the library's, asked to open past the right and bottom edges.
    auto* window = make<QWidget>(nullptr, Qt::Window);
    window->resize(screen.width() / 2, screen.height() / 2);
    // Half the screen each way, asked to open 200 from the right and 100 from the bottom: it fits
    // once moved, so it must be moved and not shrunk.
    window->move(screen.right() - 200, screen.bottom() - 100);
    window->show();
    // The never-true condition makes waitUntil a 400 pause, after which the same checks run again.
    for (int pass = 0; pass < 2; ++pass) {
        const QRect frame = window->frameGeometry();
        EXPECT_TRUE(screen.contains(frame)) << "pass " << pass;
        EXPECT_FALSE(frame.intersects(paletteFrame)) << "pass " << pass;
        EXPECT_EQ(window->size(), QSize(screen.width() / 2, screen.height() / 2)) << "pass " << pass;
        // Once framed by the window system it is checked again.
        quillory::test::waitUntil([] { return false; }, 400);
    }
}

TEST_F(ShownWindows, AWindowComesBackWhereItWasLeftOverAPalette)
{
    const QRect screen = area();
    auto* palette = make<pf::Panel>();
    palette->resize(100, 300);
    palette->move(screen.right() - 120, screen.top() + 40);
    palette->show();
    const QRect paletteFrame = palette->frameGeometry();

    // Saved overlapping the palette, as the user left it.
    auto* window = make<pf::Window>();
    window->resize(300, 200);
    const QRect saved(QPoint(screen.right() - 400, screen.top() + 60), QSize(300, 200));
    window->setGeometry(saved);
    // Going through setFrameFromString is what sets this window apart from the fresh one below:
    // this restored frame is kept over the palette, while the fresh one with the same geometry is
    // moved off it.
    ASSERT_TRUE(window->setFrameFromString(window->stringWithSavedFrame()));
    const QRect restored = window->geometry();
    window->show();
    for (int pass = 0; pass < 2; ++pass) {
        EXPECT_EQ(window->geometry(), restored) << "pass " << pass;
        EXPECT_TRUE(window->frameGeometry().intersects(paletteFrame)) << "pass " << pass;
        quillory::test::waitUntil([] { return false; }, 400);
    }

    // One nothing restored is still moved clear of it.
    auto* fresh = make<pf::Window>();
    fresh->setGeometry(restored);
    fresh->show();
    EXPECT_FALSE(fresh->frameGeometry().intersects(paletteFrame));
}

TEST_F(ShownWindows, APaletteIsKeptOnScreenAndSheetsArePlacedByTheirOwners)
{
    const QRect screen = area();
    auto* palette = make<pf::Panel>();
    palette->resize(100, 300);
    // Placed 40 from the right and 50 above the top, the palette is partly off screen and must be
    // brought fully on.
    palette->move(screen.right() - 40, screen.top() - 50);
    palette->show();
    EXPECT_TRUE(screen.contains(palette->frameGeometry()));

    // A frameless dialog stands for a sheet: placement leaves it where it was set, even past the
    // right edge, and does not record it as placed.
    auto* sheet = make<QWidget>(nullptr, Qt::Dialog | Qt::FramelessWindowHint);
    sheet->setGeometry(screen.right() - 40, 10, 200, 100);
    sheet->show();
    EXPECT_EQ(sheet->geometry(), QRect(screen.right() - 40, 10, 200, 100));
    EXPECT_FALSE(WindowPlacement::isPlaced(sheet));
}

TEST_F(ShownWindows, AWindowNothingPlacedOpensInTheMiddle)
{
    const QRect screen = area();
    // Given a size but no place: centred across within 8, above the middle, yet below the top.
    auto* window = make<QWidget>(nullptr, Qt::Window);
    window->resize(300, 200);
    window->show();
    const QRect frame = window->frameGeometry();
    EXPECT_NEAR(frame.center().x(), screen.center().x(), 8);
    EXPECT_LT(frame.center().y(), screen.center().y());
    EXPECT_GT(frame.top(), screen.top());
}

TEST_F(ShownWindows, AFixedSizeWindowIsMovedNotResized)
{
    const QRect screen = area();
    auto* dialog = make<pf::Window>();
    // Not resizable and of fixed size, starting 80 left of the screen near its bottom, so only a
    // move can bring it on screen.
    dialog->setResizable(false);
    dialog->setFixedSize(300, 200);
    dialog->move(-80, screen.bottom() - 20);
    dialog->show();
    EXPECT_EQ(dialog->size(), QSize(300, 200));
    EXPECT_TRUE(screen.contains(dialog->frameGeometry()));
}

} // namespace
