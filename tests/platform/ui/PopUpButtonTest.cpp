// Pop-up and pull-down buttons over a menu: selection by tag, index and represented object,
// and what choosing an item does.
#include "platform/ui/PopUpButton.h"
#include "platform/ui/Menu.h"
#include "platform/ui/MenuItem.h"
#include "tests/platform/ui/ControlTestSupport.h"

#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QStyle>

namespace {

class PopUpButtonTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        button = new pf::PopUpButton(active.window.get());
        button->setFrame(QRectF(10, 10, 120, 24));
        button->addItemsWithTitles({QStringLiteral("Metres"), QStringLiteral("Feet"), QStringLiteral("Miles")});
        for (int i = 0; i < 3; ++i) {
            button->itemAtIndex(i)->setTag(10 + i);
            button->itemAtIndex(i)->setRepresentedObject(QStringLiteral("unit-%1").arg(i));
        }
        button->setAction(QStringLiteral("takeValue:"));
        button->show();
    }

    quillory::test::ActiveWindow active;
    pf::PopUpButton* button = nullptr;
};

TEST_F(PopUpButtonTest, SelectsByTagIndexAndRepresentedObject)
{
    // A pop-up shows its first item until told otherwise, and marks only the selected one.
    EXPECT_EQ(button->indexOfSelectedItem(), 0);
    EXPECT_TRUE(button->selectItemWithTag(12));
    EXPECT_EQ(button->titleOfSelectedItem(), QStringLiteral("Miles"));
    EXPECT_EQ(button->title(), QStringLiteral("Miles"));
    EXPECT_EQ(button->intValue(), 2);
    EXPECT_FALSE(button->selectItemWithTag(99));
    EXPECT_EQ(button->indexOfSelectedItem(), 2);

    const int feet = button->indexOfItemWithRepresentedObject(QStringLiteral("unit-1"));
    EXPECT_EQ(feet, 1);
    EXPECT_EQ(button->indexOfItemWithRepresentedObject(QStringLiteral("unit-9")), -1);
    button->selectItemAtIndex(feet);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(button->itemAtIndex(i)->state(), i == 1 ? pf::ControlState::On : pf::ControlState::Off) << i;

    button->selectItemAtIndex(7);
    EXPECT_EQ(button->selectedItem(), nullptr);
}

TEST_F(PopUpButtonTest, RemovingItemsKeepsTheSelectionOnTheSameItem)
{
    button->selectItemWithTag(12);
    button->removeItemAtIndex(0);
    EXPECT_EQ(button->titleOfSelectedItem(), QStringLiteral("Miles"));
    EXPECT_EQ(button->indexOfSelectedItem(), 1);
    // An added title already there moves rather than appearing twice.
    button->addItemWithTitle(QStringLiteral("Feet"));
    EXPECT_EQ(button->itemTitles(), (QStringList{QStringLiteral("Miles"), QStringLiteral("Feet")}));
}

TEST_F(PopUpButtonTest, ChoosingAnItemSelectsItAndSendsTheAction)
{
    button->itemChosen(button->itemAtIndex(2));
    ASSERT_EQ(active.recorder->actions.size(), 1);
    EXPECT_EQ(pf::Control::fromSender(active.recorder->senders.value(0)), button);
    EXPECT_EQ(button->indexOfSelectedItem(), 2);
}

TEST_F(PopUpButtonTest, PullDownShowsItsFirstItemAsTitleAndNeverSelectsIt)
{
    button->setPullsDown(true);
    EXPECT_EQ(button->title(), QStringLiteral("Metres"));
    // The title item is hidden while the menu shows, and cannot be chosen.
    EXPECT_EQ(button->indexOfSelectedItem(), -1);
    button->itemChosen(button->itemAtIndex(0));
    EXPECT_TRUE(active.recorder->actions.isEmpty());
    button->itemChosen(button->itemAtIndex(1));
    EXPECT_EQ(button->title(), QStringLiteral("Metres"));
    EXPECT_EQ(button->indexOfSelectedItem(), 1);
    EXPECT_EQ(active.recorder->actions.size(), 1);
}

TEST_F(PopUpButtonTest, ALongTitleIsShortenedInTheMiddleOnlyWhenAskedTo)
{
    const QString whole = QStringLiteral("Nimbus Sans Narrow Condensed [urw]");
    button->insertItemWithTitle(whole, 0);
    button->selectItemAtIndex(0);
    // Cut off where the room ends, as before, unless the cell truncates.
    EXPECT_EQ(button->displayedTitle(), whole);
    button->cell()->setLineBreakMode(pf::LineBreakByTruncatingMiddle);
    const QString shown = button->displayedTitle();
    EXPECT_TRUE(shown.startsWith(QStringLiteral("Nimbus"))) << qPrintable(shown);
    EXPECT_TRUE(shown.endsWith(QStringLiteral("[urw]"))) << qPrintable(shown);
    EXPECT_TRUE(shown.contains(QChar(0x2026))) << qPrintable(shown);
    EXPECT_LT(QFontMetricsF(button->font()).horizontalAdvance(shown), 120 - 18);
    // A short title shows whole.
    button->selectItemAtIndex(1);
    EXPECT_EQ(button->displayedTitle(), QStringLiteral("Metres"));
}

TEST_F(PopUpButtonTest, AMenuTallerThanTheScreenScrollsInOneColumn)
{
    // A machine's fonts: several hundred families.
    QStringList names;
    for (int i = 0; i < 600; ++i)
        names.append(QStringLiteral("Noto Serif Family %1").arg(i));
    button->addItemsWithTitles(names);
    QMenu* menu = button->menu()->qMenu();
    EXPECT_EQ(menu->style()->styleHint(QStyle::SH_Menu_Scrollable, nullptr, menu), 1);
    // One column: every item under the first, none beside it.
    const QList<QAction*> actions = menu->actions();
    ASSERT_GT(actions.size(), 600);
    EXPECT_EQ(menu->actionGeometry(actions.last()).x(), menu->actionGeometry(actions.first()).x());
    // Shown, it is no taller than the screen.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    menu->popup(screen.topLeft());
    EXPECT_LE(menu->height(), screen.height());
    menu->hide();
}

} // namespace
