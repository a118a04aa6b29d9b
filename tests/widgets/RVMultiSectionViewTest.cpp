/*
 * Tests for the stack of collapsible sections and the window that hosts it. The fixture puts the
 * stack in a window as its autoresizing content view, so adding, removing, opening or closing a
 * section makes the window's content take the stack's height while its top edge stays put. Because
 * the window's resize may settle after a call returns, heights are polled with a timeout rather
 * than read once. Further tests cover nil-argument errors, a section's defaults and title colour,
 * and a window that keeps its active colours when inactive.
 */
#include "widgets/RVMultiSectionView.h"
#include "widgets/RVNonDeactivatingWindow.h"
#include "widgets/RVSectionView.h"

#include "platform/foundation/Exception.h"
#include "platform/ui/Window.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>

#include <cmath>

namespace {

class MultiSection : public ::testing::Test {
protected:
    void SetUp() override
    {
        stack = new RVMultiSectionView(QRectF(0, 0, 220, 200));
        // Autoresizing lets the stack follow the window when the stack grows or shrinks it.
        stack->setAutoresizingMask(pf::ViewWidthSizable | pf::ViewHeightSizable);
        window.setContentView(stack);
        window.setFrame(window.frameRectForContentRect(QRectF(100, 100, 220, 200)));
        // Reset after the window frame change, so each test starts with the stack exactly filling
        // the 220 × 200 content.
        stack->setFrame(QRectF(0, 0, 220, 200));
    }
    RVSectionView* section(double height) { return new RVSectionView(QRectF(0, 0, 220, height)); }
    QRectF content() const { return window.contentRectForFrameRect(window.frame()); }
    bool contentHeightIs(double height)
    {
        // Polls for up to 2000 ms and allows half a point, so a resize that lands after the call
        // still passes.
        return quillory::test::waitUntil([&] { return qAbs(content().height() - height) < 0.5; }, 2000);
    }
    pf::Window window;
    RVMultiSectionView* stack = nullptr;
};

TEST_F(MultiSection, StacksSectionsFromTheTopOverlappingByOnePointAndFitsTheWindow)
{
    const QRectF before = content();
    const double top = before.y() + before.height();
    stack->addSection(section(116));
    stack->addSection(section(16));
    stack->addSection(section(66));
    // Each section loses one point to overlap: (116 - 1) + (16 - 1) + (66 - 1) = 195.
    ASSERT_TRUE(contentHeightIs(195));
    EXPECT_DOUBLE_EQ(content().y() + content().height(), top);
    // The content shrank by 5 from the bottom; the sections hang from the top.
    QList<double> origins;
    // Adding 5 back to each y measures it from where the original 200-point content began; actual
    // origins are 80, 65 and 0, each section's top one point above the next one's bottom.
    for (RVSectionView* s : stack->sections())
        origins.append(s->frame().y() - (stack->bounds().height() - 200));
    EXPECT_EQ(origins, (QList<double>{85, 70, 5}));
}

TEST_F(MultiSection, OpeningAClosedSectionGrowsItAndTheWindowDownwards)
{
    RVSectionView* closed = section(16);
    EXPECT_FALSE(closed->isOpen());
    stack->addSection(section(116));
    stack->addSection(closed);
    // One open section and one closed: (116 - 1) + (16 - 1) = 130.
    ASSERT_TRUE(contentHeightIs(115 + 15));
    const double top = content().y() + content().height();
    closed->open();
    EXPECT_TRUE(closed->isOpen());
    // Opening restores the full open height, 116, and the window grows to (116 - 1) × 2 = 230 with
    // its top unchanged.
    EXPECT_DOUBLE_EQ(closed->frame().height(), 116);
    ASSERT_TRUE(contentHeightIs(230));
    EXPECT_DOUBLE_EQ(content().y() + content().height(), top);
    closed->close();
    EXPECT_DOUBLE_EQ(closed->frame().height(), 16);
    EXPECT_TRUE(contentHeightIs(130));
}

TEST_F(MultiSection, ClosingHidesTheContentAndTogglingFollowsTheSender)
{
    RVSectionView* s = section(116);
    auto* inner = new pf::View(QRectF(0, 0, 220, 100), s);
    s->setContentView(inner);
    stack->addSection(s);
    // The toggle reads its sender's value: 0 closes and 1 opens, rather than flipping the current
    // state.
    s->toggleOpenCloseAction(0);
    EXPECT_FALSE(s->isOpen());
    EXPECT_TRUE(inner->isHidden());
    s->toggleOpenCloseAction(1);
    EXPECT_TRUE(s->isOpen());
    EXPECT_FALSE(inner->isHidden());
    EXPECT_DOUBLE_EQ(s->frame().height(), 116);
}

TEST_F(MultiSection, RemovingAndInsertingRestack)
{
    RVSectionView* a = section(50);
    RVSectionView* b = section(30);
    stack->addSection(a);
    // Index 0 puts b on top of the stack, ahead of a.
    stack->insertSection(b, 0);
    EXPECT_EQ(stack->sectionAtIndex(0), b);
    EXPECT_EQ(a->hostView(), stack);
    // (30 - 1) + (50 - 1) = 78.
    ASSERT_TRUE(contentHeightIs(78));
    stack->removeSection(b);
    // A removed section's host is cleared, so it no longer points at the stack.
    EXPECT_EQ(b->hostView(), nullptr);
    EXPECT_EQ(stack->sections(), QList<RVSectionView*>{a});
    EXPECT_TRUE(contentHeightIs(49));
}

TEST_F(MultiSection, NilSectionsFailWithTheirMessages)
{
    struct Case {
        std::function<void()> call;
        QString message;
        int line;
    };
    const QList<Case> cases{
        {[&] { stack->addSection(nullptr); }, QStringLiteral("cannot adda nil section"), 38},
        {[&] { stack->insertSection(nullptr, 0); }, QStringLiteral("cannot add a nil section"), 60},
        {[&] { stack->removeSection(nullptr); }, QStringLiteral("cannot remove a nil section"), 49},
        {[&] { stack->sectionDidOpen(nullptr); }, QStringLiteral("received sectionDidOpen with nil"), 84},
        {[&] { stack->sectionDidClose(nullptr); }, QStringLiteral("received sectionDidClose with nil"), 92},
    };
    // Each call must throw; reaching the next line records the case's message as a failure.
    for (const Case& c : cases) {
        try {
            c.call();
            ADD_FAILURE() << c.message.toStdString();
        } catch (const pf::Exception& e) {
            EXPECT_TRUE(e.reason().contains(c.message)) << e.reason().toStdString();
            // The exception also records a line in its user info, which must match the case's
            // expected value.
            EXPECT_EQ(e.userInfo().value(pf::kPFExceptionLineKey).toInt(), c.line);
        }
    }
}

TEST(RVSectionView, StartsDisabledAndUntitledAndEnablesAll)
{
    RVMultiSectionView stack(QRectF(0, 0, 100, 100));
    auto* s = new RVSectionView(QRectF(0, 0, 100, 40));
    EXPECT_EQ(s->title(), QStringLiteral("untitled"));
    EXPECT_FALSE(s->enabled());
    EXPECT_DOUBLE_EQ(s->maxHeight(), 100);
    // The 16-point title bar sits at the top of the 40-point section, so its origin is 40 - 16 =
    // 24.
    EXPECT_EQ(s->titleBarRect(), QRectF(0, 24, 100, 16));
    stack.addSection(s);
    stack.setEnabled(true);
    // Enabling the stack enables every section in it.
    EXPECT_TRUE(s->enabled());
    s->awakeFromNib();
    // Loading from a nib sets the maximum height to the section's height less its title bar: 40 -
    // 16 = 24.
    EXPECT_DOUBLE_EQ(s->maxHeight(), 24);
}

// A disabled section's title still reads on its grey bar, whatever the desktop's theme.
TEST(RVSectionView, ADisabledTitleReadsOnItsBar)
{
    // The application palette is shared by all tests, so it is saved here and put back at the end.
    QPalette light = QApplication::palette();
    const QPalette saved = light;
    light.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(190, 190, 190));
    QApplication::setPalette(light);
    // A light disabled text colour would not read on the grey bar, so the section must substitute
    // one at least 0.25 apart in lightness.
    EXPECT_GE(std::abs(RVSectionView::disabledTitleColour().qColor().lightnessF() - RVSectionView::kDisabledBarGrey),
              0.25);
    light.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(80, 80, 80));
    QApplication::setPalette(light);
    EXPECT_EQ(RVSectionView::disabledTitleColour().qColor(), QColor(80, 80, 80)); // the platform's, where it reads
    QApplication::setPalette(saved);
}

TEST(RVNonDeactivatingWindow, InactiveColoursAreTheActiveOnes)
{
    RVNonDeactivatingWindow window;
    QPalette colours = window.palette();
    colours.setColor(QPalette::Active, QPalette::Button, Qt::red);
    colours.setColor(QPalette::Inactive, QPalette::Button, Qt::blue);
    window.setPalette(colours);
    // Setting the palette copies the active colours over the inactive ones, so the window looks
    // the same when another window has focus.
    EXPECT_EQ(window.palette().color(QPalette::Inactive, QPalette::Button), QColor(Qt::red));
    EXPECT_TRUE(window.hasActiveControls());
}

} // namespace
