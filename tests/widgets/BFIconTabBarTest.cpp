/*
 * Tests the icon tab bar: finding the tab under an x, how selection follows single or multiple
 * mode, and how pressing and dragging select or deselect tabs. The fixture gives a 300 by 34 bar
 * five icon-less items and a Listener delegate. Listener records the selected indexes at each
 * delegate call, so the tests can check that programmatic changes leave it silent while mouse
 * changes notify it.
 */
#include "widgets/BFIconTabBar.h"
#include "widgets/BFIconTabBarDelegate.h"

#include "WidgetTestSupport.h"

#include <gtest/gtest.h>

namespace {

using widgettest::mouse;

class Listener : public BFIconTabBarDelegate {
public:
    void tabBarChangedSelection(BFIconTabBar& bar) override { selections.append(bar.selectedIndexes().toList()); }
    QList<QList<qint64>> selections;
};

class IconTabBar : public ::testing::Test {
protected:
    void SetUp() override
    {
        bar.setFrame(QRectF(0, 0, 300, 34));
        QList<pf::Ref<BFIconTabBarItem>> items;
        for (int i = 0; i < 5; ++i)
            items.append(BFIconTabBarItem::itemWithIcon(nullptr, QStringLiteral("tab %1").arg(i)));
        bar.setItems(items);
        bar.setDelegate(&listener);
    }
    // The middle of tab `index` (a parentless bar's frame is in window coordinates).
    static QPointF tab(int index) { return QPointF(4.0 + index * 32 + 16, 17); }
    QList<qint64> selection() const { return bar.selectedIndexes().toList(); }

    BFIconTabBar bar;
    Listener listener;
};

TEST_F(IconTabBar, FindsTheTabUnderAnX)
{
    struct Case {
        double x;
        int index;
    };
    // Tabs begin at x 4 and are 32 wide, so five tabs end at 4 + 5 × 32 = 164. So 35.9 is still in
    // tab 0, 36 starts tab 1, 99 falls in tab 2 (68 to 100), and 164 is past the last tab.
    for (const Case c :
         {Case{3, -1}, Case{4, 0}, Case{35.9, 0}, Case{36, 1}, Case{99, 2}, Case{163.9, 4}, Case{164, -1}}) {
        EXPECT_EQ(bar.indexAtX(c.x), c.index) << c.x;
        EXPECT_EQ(bar.itemAtX(c.x) != nullptr, c.index >= 0) << c.x;
    }
    BFIconTabBar three;
    three.setItems(bar.items().mid(0, 3));
    // With three tabs the bar ends at 4 + 3 × 32 = 100, so 99 hits tab 2 and 100 hits no tab.
    EXPECT_EQ(three.indexAtX(99), 2);
    EXPECT_EQ(three.indexAtX(100), -1);
    bar.setItemWidth(0);
    EXPECT_EQ(bar.itemAtX(4), nullptr);
    EXPECT_EQ(bar.itemAtX(1000), nullptr);
}

TEST_F(IconTabBar, NewItemsSelectTheFirstTabWithoutNotifyingAndPruneTheSelection)
{
    EXPECT_EQ(selection(), QList<qint64>{0});
    EXPECT_TRUE(listener.selections.isEmpty());
    bar.setMultipleSelection(true);
    bar.selectIndexes(pf::IndexSet::range(2, 3), false);
    // range takes a start and a count, so 2, 3 and 4 are selected; cutting the bar to three tabs
    // leaves only index 2.
    bar.setItems(bar.items().mid(0, 3));
    EXPECT_EQ(selection(), QList<qint64>{2});
    EXPECT_EQ(bar.selectedItems().size(), 1);
    bar.setItems({});
    EXPECT_EQ(bar.selectedIndex(), -1);
    EXPECT_EQ(bar.selectedItem(), nullptr);
    EXPECT_TRUE(bar.selectedItems().isEmpty());
    EXPECT_TRUE(listener.selections.isEmpty());
}

TEST_F(IconTabBar, SelectingFollowsTheSelectionMode)
{
    bar.selectIndex(3);
    EXPECT_EQ(selection(), QList<qint64>{3});
    bar.setMultipleSelection(true);
    bar.selectIndex(1);
    EXPECT_EQ(selection(), (QList<qint64>{1, 3}));
    bar.selectIndexes(pf::IndexSet(4), false);
    EXPECT_EQ(selection(), QList<qint64>{4});
    bar.selectIndexes(pf::IndexSet::range(0, 2), true);
    EXPECT_EQ(selection(), (QList<qint64>{0, 1, 4}));
    bar.deselectIndex(0);
    bar.deselectItem(bar.items()[4]);
    EXPECT_EQ(selection(), QList<qint64>{1});
    bar.selectIndex(3);
    // Turning multiple selection off leaves just 1 of {1, 3}.
    bar.setMultipleSelection(false);
    EXPECT_EQ(selection(), QList<qint64>{1});
    // In single mode, an extending set of two indexes selects only 2.
    bar.selectIndexes(pf::IndexSet::range(2, 2), true);
    EXPECT_EQ(selection(), QList<qint64>{2});
    // Selecting an item not in the bar, or an index out of range, leaves the selection as it was.
    bar.selectItem(BFIconTabBarItem::itemWithIcon(nullptr, QString()));
    EXPECT_EQ(selection(), QList<qint64>{2});
    bar.selectIndex(7);
    EXPECT_EQ(selection(), QList<qint64>{2});
    EXPECT_TRUE(listener.selections.isEmpty());
}

TEST_F(IconTabBar, SelectAllTakesEveryTabOrKeepsOne)
{
    bar.selectIndex(2);
    // In single mode, selectAll keeps the current tab, or picks the first tab when none is
    // selected.
    bar.selectAll();
    EXPECT_EQ(selection(), QList<qint64>{2});
    bar.deselectAll();
    bar.selectAll();
    EXPECT_EQ(selection(), QList<qint64>{0});
    bar.setMultipleSelection(true);
    bar.selectAll();
    EXPECT_EQ(selection(), (QList<qint64>{0, 1, 2, 3, 4}));
}

TEST_F(IconTabBar, PressingAndDraggingSelectsOneTabAtATime)
{
    bar.mouseDown(mouse(pf::LeftMouseDown, tab(1)));
    bar.mouseDragged(mouse(pf::LeftMouseDragged, tab(1) + QPointF(5, 0)));
    bar.mouseDragged(mouse(pf::LeftMouseDragged, tab(3)));
    bar.mouseUp(mouse(pf::LeftMouseUp, tab(3)));
    EXPECT_EQ(selection(), QList<qint64>{3});
    // Only real changes notify: the 5-point move inside tab 1 adds nothing, so the delegate sees
    // {1} and then {3}.
    EXPECT_EQ(listener.selections, (QList<QList<qint64>>{{1}, {3}}));
}

TEST_F(IconTabBar, DraggingFromASelectedTabDeselectsAndFromAnUnselectedOneSelects)
{
    bar.setMultipleSelection(true);
    bar.selectIndexes(pf::IndexSet::range(0, 4), false);
    // The press lands on tab 1, which is selected, so the drag deselects: 1, 2 and 3 go, leaving 0
    // of range(0, 4), which is 0 to 3.
    bar.mouseDown(mouse(pf::LeftMouseDown, tab(1)));
    bar.mouseDragged(mouse(pf::LeftMouseDragged, tab(2)));
    bar.mouseDragged(mouse(pf::LeftMouseDragged, tab(3)));
    bar.mouseUp(mouse(pf::LeftMouseUp, tab(3)));
    EXPECT_EQ(selection(), QList<qint64>{0});
    bar.mouseDown(mouse(pf::LeftMouseDown, tab(2)));
    // From unselected tab 2 the drag selects; the move jumps straight to tab 4, so 4 is added and
    // 3 is not.
    bar.mouseDragged(mouse(pf::LeftMouseDragged, tab(4)));
    bar.mouseUp(mouse(pf::LeftMouseUp, tab(4)));
    EXPECT_EQ(selection(), (QList<qint64>{0, 2, 4}));
    // Five notifications in all: three deselections and two selections.
    EXPECT_EQ(listener.selections.size(), 5);
    // A press beside the tabs changes nothing.
    bar.mouseDown(mouse(pf::LeftMouseDown, QPointF(250, 17)));
    EXPECT_EQ(listener.selections.size(), 5);
}

TEST_F(IconTabBar, SendsItsActionOnEveryMouseChange)
{
    auto recorder = std::make_shared<widgettest::ActionRecorder>();
    bar.setTarget(recorder.get());
    bar.setAction(QStringLiteral("record:"));
    bar.mouseDown(mouse(pf::LeftMouseDown, tab(4)));
    bar.mouseUp(mouse(pf::LeftMouseUp, tab(4)));
    // Mouse down and up on the same tab send one action, and the programmatic select afterwards
    // sends none.
    bar.selectIndex(0);
    ASSERT_EQ(recorder->count(), 1);
    EXPECT_EQ(pf::Control::fromSender(recorder->senders[0]), &bar);
}

} // namespace
