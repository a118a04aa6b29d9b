/*
 * Checks VNQLTabView, the tabbed sidebar: where tabs are drawn for each alignment, how a delegate
 * fills tabs by identifier, how removing, moving and restoring keep the selection, how options
 * follow the preferences, and how clicks, held presses and drags reorder tabs or move them between
 * sidebars. Each test gets a 700 by 400 window view holding two 300-wide sidebars, left and right,
 * that share one Sidebars delegate, which records what it is told and gives known tabs an
 * InspPanelController. Drags never open a real drag session: a test installs a drag runner that
 * plays the destination strip's callbacks itself, and for a Command press it runs within
 * mouseDown, so the tab order can be checked right after the call. SetUp clears the tab
 * preferences and TearDown removes the runner.
 */
#include <gtest/gtest.h>

#include "inspectors/VNQLDragTabProxy.h"
#include "inspectors/VNQLTabContentViewController.h"
#include "inspectors/VNQLTabLayer.h"
#include "inspectors/VNQLTabView.h"
#include "inspectors/VNQLTabViewTitleView.h"

#include "platform/foundation/Exception.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Event.h"
#include "platform/ui/Menu.h"
#include "platform/ui/MenuItem.h"
#include "platform/ui/Pasteboard.h"
#include "tests/support/TestSupport.h"
#include "widgets/Color+VNQLApplicationColors.h"

#include <QElapsedTimer>
#include <QFontMetricsF>

#include <QWidget>
#include <cmath>

#include <memory>

using pf::Ref;

namespace {

// Smallest content controller: its title is its identifier, its view an empty QWidget, and
// panelAction is registered as "panelAction:" by PF_DEFINE_CLASS below so action validation has
// one action to accept.
class InspPanelController : public VNQLTabContentViewController {
    PF_CLASS(InspPanelController)
public:
    explicit InspPanelController(const QString& identifier = {}) : VNQLTabContentViewController(identifier)
    {
        setTitle(identifier);
    }
    void loadView() override { setView(new QWidget); }
    void panelAction(const QVariant&) { }
};

// Fills tabs by identifier as the document does; a tab it does not know is removed again.
class Sidebars : public VNQLTabViewDelegate {
public:
    // Tabs with any other identifier are removed again as soon as they are added.
    QStringList known{"Style", "Geometry", "Text", "Layers"};

    // Counts every addition, including tabs it then removes; a tab with no identifier, such as an
    // InspFixedTab, is left as it is.
    void tabViewDidAddTab(VNQLTabView* tabView, VNQLTabContentView* tab, int) override
    {
        ++added;
        if (tab->tabIdentifier().isEmpty())
            return;
        if (!known.contains(tab->tabIdentifier())) {
            tabView->removeTabFromView(tab);
            return;
        }
        // A fresh controller per tab, titled by the identifier, so a tab's title and content come
        // from its identifier alone.
        tab->setContentViewWithController(std::make_shared<InspPanelController>(tab->tabIdentifier()));
    }
    // Records only the destination index, so a test can see how many moves were reported and where
    // they went.
    void tabViewDidMoveTab(VNQLTabView*, VNQLTabContentView*, int toIndex) override { moves << toIndex; }
    void tabViewDidBecomeEmpty(VNQLTabView* tabView) override { emptied << tabView; }
    void tabViewDidChangeInterfaceState(VNQLTabView*) override { ++stateChanges; }

    int added = 0;
    int stateChanges = 0;
    QList<int> moves;
    // One entry per report, so a view reported empty twice would show twice.
    QList<VNQLTabView*> emptied;
};

// A tab that needs a fixed width.
class InspFixedTab : public VNQLTabContentView {
public:
    explicit InspFixedTab(double width) : m_width(width) { }
    // Returns the width it was built with, so the geometry test fixes each tab's need exactly.
    double widthNeededForTab() const override { return m_width; }

private:
    double m_width;
};

// Identifiers in strip order, left to right.
QStringList identifiers(const VNQLTabView& view)
{
    QStringList ids;
    for (VNQLTabContentView* tab : view.tabViews())
        ids << tab->tabIdentifier();
    return ids;
}

QString selectedIdentifier(const VNQLTabView& view)
{
    // Empty when nothing is selected, so an empty strip compares equal to an empty string.
    return view.selectedTab() ? view.selectedTab()->tabIdentifier() : QString();
}

class TabViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Both keys are removed before any sidebar is made, since a new sidebar takes its options
        // from the preferences and an earlier test may have written them.
        pf::UserDefaults::standard().removeObjectForKey(kVNQLTabViewOptionsPreferencesKey);
        pf::UserDefaults::standard().removeObjectForKey(kVNQLTabViewAlignmentPreferencesKey);
        // 700 wide: left covers 0 to 300 and right 400 to 700, with a gap of 100 between them.
        window = std::make_unique<pf::View>(QRectF(0, 0, 700, 400));
        left = makeSidebar(QRectF(0, 0, 300, 400));
        right = makeSidebar(QRectF(400, 0, 300, 400));
    }
    // The runner is set through a static call and its lambdas capture test locals by reference, so
    // it is cleared before those locals go.
    void TearDown() override { VNQLTabView::setDragRunnerForTesting({}); }

    VNQLTabView* makeSidebar(const QRectF& frame)
    {
        auto* view = new VNQLTabView(frame);
        window->addSubview(view);
        // The delegate is the fixture's sidebars member, declared before window and so destroyed
        // after it, which keeps the pointer valid as long as the views exist.
        view->setDelegate(&sidebars);
        return view;
    }

    void fill(VNQLTabView* view, const QStringList& ids)
    {
        for (const QString& id : ids)
            view->addTabWithIdentifier(id);
        // Tabs the delegate removed leave no gap, so index 0 is the first identifier it kept.
        view->setCurrentTab(0);
    }

    // A mouse event at a point of the tab view.
    static pf::Event mouseAt(VNQLTabView* view, QPointF point, unsigned flags = 0)
    {
        pf::Event event;
        // Events carry window coordinates, so the point is converted from the tab view with a null
        // target view.
        event.locationInWindow = view->convertPointToView(point, nullptr);
        event.modifierFlags = flags;
        return event;
    }

    static pf::DraggingInfo dragInfo(VNQLTabView* source, VNQLTabView* over, QPointF point)
    {
        // A pasteboard carrying the tab drag type, offered with the private operation at the point
        // converted from over into window coordinates, as a strip's dragging callbacks receive it.
        auto pasteboard = std::make_shared<pf::Pasteboard>();
        pasteboard->declareTypes({kVNQLTabViewDragType});
        pasteboard->setPropertyList(kVNQLTabViewDragType, kVNQLTabViewDragType);
        return pf::DraggingInfo(pasteboard, source, pf::DragOperationPrivate, over->convertPointToView(point, nullptr),
                                over->window(), 1);
    }

    // The rectangle's centre lies inside the tab, so a press there hits that tab.
    static QPointF centreOfTab(VNQLTabView* view, int index) { return view->rectOfTabAtIndex(index).center(); }

    Sidebars sidebars;
    std::unique_ptr<pf::View> window;
    VNQLTabView* left = nullptr;
    VNQLTabView* right = nullptr;
};

} // namespace

PF_DEFINE_CLASS(InspPanelController, VNQLTabContentViewController)
{
    b.method("panelAction:", &InspPanelController::panelAction);
}

TEST_F(TabViewTest, TabRectanglesFollowTheAlignment)
{
    // Four tabs needing 40 points in a strip 300 wide and 29 high: W = 76, M = 38.
    for (int i = 0; i < 4; ++i)
        left->addTab(new InspFixedTab(40));
    // The title strip is the top 29 points of the 300-wide sidebar.
    ASSERT_EQ(left->tabsRect(), QRectF(0, 0, 300, 29));
    struct Case {
        int alignment;
        double firstLeft;
        double width;
    };
    // Right alignment: four tabs of 40 overlapping by one point span 4 × 40 − 3 = 157, so the
    // first starts at 300 − 157 = 143; centring starts halfway there, 143 / 2 = 71.5, which lands
    // on 71.
    for (const Case& c : QList<Case>{{VNQLTabView::AlignCentre, 71, 40},
                                     {VNQLTabView::AlignRight, 143, 40},
                                     {VNQLTabView::AlignLeft, 0, 40},
                                     {VNQLTabView::AlignFill, 0, 76}}) {
        SCOPED_TRACE(c.alignment);
        left->setTabAlignment(c.alignment);
        EXPECT_EQ(left->rectOfTabAtIndex(0), QRectF(c.firstLeft, 3, c.width, 25));
        // Neighbours overlap by one point.
        EXPECT_EQ(left->rectOfTabAtIndex(1).left(), c.firstLeft + c.width - 1);
    }
    // Filling, the last tab reaches the strip's right edge.
    EXPECT_EQ(left->rectOfTabAtIndex(3).right(), 300);
    // A narrow need is raised to the least width.
    left->setTabAlignment(VNQLTabView::AlignLeft);
    left->addTab(new InspFixedTab(10));
    EXPECT_EQ(left->rectOfTabAtIndex(4).width(), 38);
    // Left-aligned, tab 0 spans 0 to 40 and holds x = 20.
    EXPECT_EQ(left->indexOfTabContainingPoint(QPointF(20, 10)), 0);
    // With each tab starting 39 after the previous, the fifth starts at 156 and at 38 wide ends at
    // 194, leaving x = 299 in no tab.
    EXPECT_EQ(left->indexOfTabContainingPoint(QPointF(299, 10)), VNQLTabView::kNoTab);
    // Centring sums what the tabs need, not the least width they are drawn at: four tabs of 40
    // and one of 10 in a strip of 300 (W = 61) leave ceil(300 - 170) + 4 = 134, half of it 67.
    left->setTabAlignment(VNQLTabView::AlignCentre);
    EXPECT_EQ(left->rectOfTabAtIndex(0).left(), 67);
}

TEST_F(TabViewTest, AStripWithoutTabsHasNoRectangles)
{
    // An index past the end and kNoTab both give an empty rectangle rather than failing.
    EXPECT_TRUE(left->rectOfTabAtIndex(0).isEmpty());
    EXPECT_TRUE(left->rectOfTabAtIndex(VNQLTabView::kNoTab).isEmpty());
    EXPECT_EQ(left->indexOfTabContainingPoint(QPointF(150, 10)), VNQLTabView::kNoTab);
    // Laying out and updating tool tips with no tabs must run through without error.
    left->titleView()->layoutTabs();
    left->titleView()->updateTooltips();
}

TEST_F(TabViewTest, TheDelegateFillsEachTabByItsIdentifier)
{
    // "Mystery" is not among the delegate's known identifiers, so it is removed as soon as it is
    // added.
    fill(left, {"Style", "Geometry", "Mystery"});
    EXPECT_EQ(identifiers(*left), QStringList({"Style", "Geometry"}));
    VNQLTabContentView* tab = left->tabWithIdentifier("Geometry");
    ASSERT_TRUE(tab);
    EXPECT_EQ(tab->title(), QStringLiteral("Geometry"));
    ASSERT_TRUE(tab->viewController());
    // The content view shown is the controller's own view.
    EXPECT_EQ(tab->contentView(), tab->viewController()->view());
    EXPECT_EQ(left->tabWithIdentifier("Mystery"), nullptr);
    left->selectTabWithIdentifier("Geometry");
    EXPECT_EQ(left->currentTab(), 1);
    // Only the selected tab's content is visible.
    EXPECT_FALSE(tab->isHidden());
    EXPECT_TRUE(left->tabWithIdentifier("Style")->isHidden());
    EXPECT_TRUE(left->selectedTabContentViewController());
    // An index past the last tab is ignored and the selection stays where it was.
    left->setCurrentTab(7);
    EXPECT_EQ(left->currentTab(), 1);
}

TEST_F(TabViewTest, RemovingTabsKeepsASensibleSelection)
{
    fill(left, {"Style", "Geometry", "Text"});
    left->setCurrentTab(2);
    // Removing a tab before the selected one keeps that tab selected.
    left->removeTabFromView(left->tabWithIdentifier("Style"));
    EXPECT_EQ(selectedIdentifier(*left), QStringLiteral("Text"));
    // Text moves from index 2 to 1 but stays selected.
    EXPECT_EQ(left->currentTab(), 1);
    // Removing the selected tab selects tab 0.
    left->removeTabFromView(left->tabWithIdentifier("Text"));
    EXPECT_EQ(selectedIdentifier(*left), QStringLiteral("Geometry"));
    // A tab of another view is ignored.
    fill(right, {"Layers"});
    // The tab belongs to right, so both strips stay as they were.
    left->removeTabFromView(right->tabWithIdentifier("Layers"));
    EXPECT_EQ(right->numberOfTabs(), 1);
    // The last one leaves the view empty with no current tab.
    left->removeTabFromView(left->tabWithIdentifier("Geometry"));
    EXPECT_EQ(left->currentTab(), VNQLTabView::kNoTab);
    // Reported once, for left only.
    EXPECT_EQ(sidebars.emptied, QList<VNQLTabView*>{left});
}

TEST_F(TabViewTest, MovingTabsKeepsTheSelectedTabSelected)
{
    fill(left, {"Style", "Geometry", "Text"});
    left->setCurrentTab(1);
    // The selected tab moved from 1 to 2 and the selection went with it.
    left->moveTabAtIndex(1, 2);
    EXPECT_EQ(identifiers(*left), QStringList({"Style", "Text", "Geometry"}));
    EXPECT_EQ(left->currentTab(), 2);
    // Moving Style from 0 to the end shifts Geometry from 2 to 1, still selected.
    left->moveTabAtIndex(0, 2);
    EXPECT_EQ(identifiers(*left), QStringList({"Text", "Geometry", "Style"}));
    EXPECT_EQ(selectedIdentifier(*left), QStringLiteral("Geometry"));
    EXPECT_EQ(sidebars.moves, QList<int>({2, 2}));
    // An index past the end and a negative one are ignored; no further move reaches the delegate.
    left->moveTabAtIndex(0, 3);
    left->moveTabAtIndex(-1, 0);
    EXPECT_EQ(sidebars.moves.size(), 2);
}

TEST_F(TabViewTest, TheLayoutRoundTripsThroughTheStateDictionaryAndArchive)
{
    fill(left, {"Style", "Geometry", "Text"});
    left->setCurrentTab(2);
    left->setTabOptions(VNQLTabView::ShowTitles | VNQLTabView::ShowIcons);
    left->setTabAlignment(VNQLTabView::AlignLeft);
    // The state info names the tabs in order and gives the selection as an index into that list.
    const QVariantMap info = left->restorableStateInfo();
    EXPECT_EQ(info.value("identifierList").toStringList(), QStringList({"Style", "Geometry", "Text"}));
    EXPECT_EQ(info.value("selectedTab").toULongLong(), 2u);

    fill(right, {"Layers"});
    // The preference is set to something else first, so the options checked below must come from
    // the info, not the preferences.
    pf::UserDefaults::standard().setInteger(VNQLTabView::ShowIcons, kVNQLTabViewOptionsPreferencesKey);
    const int changesBefore = sidebars.stateChanges;
    // Right's own Layers tab is replaced wholesale by the three saved tabs.
    ASSERT_TRUE(right->restoreWithStateInfo(info));
    // A restore does not report an interface-state change to the delegate.
    EXPECT_EQ(sidebars.stateChanges, changesBefore);
    EXPECT_EQ(identifiers(*right), QStringList({"Style", "Geometry", "Text"}));
    EXPECT_EQ(selectedIdentifier(*right), QStringLiteral("Text"));
    EXPECT_EQ(right->tabOptions(), VNQLTabView::ShowTitles | VNQLTabView::ShowIcons);
    EXPECT_EQ(right->tabAlignment(), VNQLTabView::AlignLeft);
    // Restoring does not write the preferences.
    EXPECT_EQ(pf::UserDefaults::standard().integerForKey(kVNQLTabViewOptionsPreferencesKey), VNQLTabView::ShowIcons);

    auto* third = makeSidebar(QRectF(0, 0, 300, 400));
    // restorableState is the archived form; a third sidebar restored from left's archive must
    // report exactly left's state info.
    ASSERT_TRUE(third->restoreFromState(left->restorableState()));
    EXPECT_EQ(third->restorableStateInfo(), left->restorableStateInfo());
}

TEST_F(TabViewTest, ALayoutOfTheWrongShapeChangesNothing)
{
    fill(left, {"Style", "Geometry"});
    const QVariantList ids{QStringLiteral("Text")};
    struct Case {
        const char* name;
        QVariantMap info;
    };
    const QList<Case> cases = {
        {"empty", {}},
        {"no identifiers", {{"selectedTab", 0}}},
        {"empty identifier list", {{"identifierList", QVariantList()}}},
        {"identifiers not a list", {{"identifierList", QStringLiteral("Text")}}},
        {"identifiers not strings", {{"identifierList", QVariantList{1, 2}}}},
        {"selection not a number", {{"identifierList", ids}, {"selectedTab", QStringLiteral("one")}}},
        {"options not a number", {{"identifierList", ids}, {"tabOptions", QVariantList()}}},
        {"alignment not a number", {{"identifierList", ids}, {"tabAlignment", QVariantMap()}}},
    };
    // Each malformed map is refused as a whole: false comes back and left keeps its two tabs with
    // tab 0 selected.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(left->restoreWithStateInfo(c.info));
        EXPECT_EQ(identifiers(*left), QStringList({"Style", "Geometry"}));
        EXPECT_EQ(left->currentTab(), 0);
    }
    // Empty bytes and bytes that are no archive are refused the same way.
    EXPECT_FALSE(left->restoreFromState(QByteArray()));
    EXPECT_FALSE(left->restoreFromState(QByteArray("not an archive")));
    EXPECT_EQ(identifiers(*left), QStringList({"Style", "Geometry"}));
}

TEST_F(TabViewTest, RestoringFiltersUnknownTabsAndRepairsTheSelectionAndOptions)
{
    struct Case {
        const char* name;
        QVariantMap info;
        QStringList tabs;
        QString selected;
        int options;
        int alignment;
    };
    // Undo is unknown to the delegate, so every case restores Style and Text only.
    const QVariantList ids{QStringLiteral("Style"), QStringLiteral("Undo"), QStringLiteral("Text")};
    // Index 2 named Text in the saved list, which becomes index 1 once Undo is dropped, so Text
    // stays selected; index 1 named Undo itself and Text, the tab after it, is chosen; 9 is past
    // the list and Text is chosen too; no selection or kNotFound fall back to Style; options of 0
    // or out of range become 2 and an alignment out of range becomes 0.
    const QList<Case> cases = {
        {"selection after an unknown tab",
         {{"identifierList", ids}, {"selectedTab", 2}},
         {"Style", "Text"},
         "Text",
         2,
         0},
        {"selection of an unknown tab", {{"identifierList", ids}, {"selectedTab", 1}}, {"Style", "Text"}, "Text", 2, 0},
        {"selection out of range", {{"identifierList", ids}, {"selectedTab", 9}}, {"Style", "Text"}, "Text", 2, 0},
        {"no selection", {{"identifierList", ids}}, {"Style", "Text"}, "Style", 2, 0},
        {"selection of none",
         {{"identifierList", ids}, {"selectedTab", pf::kNotFound}},
         {"Style", "Text"},
         "Style",
         2,
         0},
        {"options 0",
         {{"identifierList", ids}, {"tabOptions", 0}, {"tabAlignment", 2}},
         {"Style", "Text"},
         "Style",
         2,
         2},
        {"options and alignment out of range",
         {{"identifierList", ids}, {"tabOptions", 12}, {"tabAlignment", 40}},
         {"Style", "Text"},
         "Style",
         2,
         0},
        {"text only", {{"identifierList", ids}, {"tabOptions", 1}}, {"Style", "Text"}, "Style", 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(left->restoreWithStateInfo(c.info));
        EXPECT_EQ(identifiers(*left), c.tabs);
        EXPECT_EQ(selectedIdentifier(*left), c.selected);
        EXPECT_EQ(left->tabOptions(), c.options);
        EXPECT_EQ(left->tabAlignment(), c.alignment);
        // Bit 1 of the options governs whether the first tab shows its title.
        EXPECT_EQ(left->tabViews().first()->isTitleVisible(), bool(c.options & 1));
    }
    // Emptying the view on the way is not reported; a restore that keeps no tab is.
    EXPECT_TRUE(sidebars.emptied.isEmpty());
    // Returns true though no tab survives, and only this restore is reported to the delegate as
    // emptying left.
    EXPECT_TRUE(left->restoreWithStateInfo({{"identifierList", QVariantList{QStringLiteral("Undo")}}}));
    EXPECT_EQ(sidebars.emptied, QList<VNQLTabView*>{left});
}

TEST_F(TabViewTest, OptionsComeFromThePreferencesAndChangeThemForLaterSidebars)
{
    // A stored 0 does not leave the new sidebar showing nothing: it still shows icons.
    pf::UserDefaults::standard().setInteger(0, kVNQLTabViewOptionsPreferencesKey);
    auto* fresh = makeSidebar(QRectF(0, 0, 200, 200));
    EXPECT_EQ(fresh->tabOptions(), VNQLTabView::ShowIcons);
    fill(fresh, {"Style"});
    EXPECT_FALSE(fresh->tabViews().first()->isTitleVisible());
    EXPECT_TRUE(fresh->tabViews().first()->isIconVisible());

    // Setting options on one sidebar leaves existing sidebars alone but becomes the options of
    // sidebars made after it.
    fresh->setTabOptions(VNQLTabView::ShowTitles);
    EXPECT_TRUE(fresh->tabViews().first()->isTitleVisible());
    EXPECT_FALSE(fresh->tabViews().first()->isIconVisible());
    EXPECT_EQ(left->tabOptions(), VNQLTabView::ShowIcons);
    EXPECT_EQ(makeSidebar(QRectF(0, 0, 200, 200))->tabOptions(), VNQLTabView::ShowTitles);

    // The strip's menu checks the options and alignment in force.
    auto menu = VNQLTabView::makeStandardMenu();
    for (const auto& item : menu->items()) {
        if (item->isSeparatorItem())
            continue;
        // Each item is validated against fresh before the states are read below.
        EXPECT_TRUE(fresh->validateMenuItem(*item));
    }
    EXPECT_EQ(menu->itemAtIndex(2)->state(), pf::ControlState::On); // text only
    EXPECT_EQ(menu->itemAtIndex(0)->state(), pf::ControlState::Off); // icon and text
    EXPECT_EQ(menu->itemWithTitle("Centre Tabs")->state(), pf::ControlState::On);
    EXPECT_EQ(menu->itemWithTitle("Fill Tab Bar")->state(), pf::ControlState::Off);
}

TEST_F(TabViewTest, TheStripMenuListsTheTabsAndSelectsByName)
{
    fill(left, {"Style", "Geometry"});
    // The menu lists one item per tab, titled by the tab's title and wired to selectTabWithName:.
    auto menu = left->titleView()->menuWithTabs();
    ASSERT_TRUE(menu);
    pf::MenuItem* item = menu->itemWithTitle("Geometry");
    ASSERT_TRUE(item);
    EXPECT_EQ(item->action(), QStringLiteral("selectTabWithName:"));
    // The menu item itself is passed as the action's argument, as a menu would send it.
    left->selectTabWithName(pf::toVariant(pf::Ref<pf::Object>(menu->items().at(menu->indexOfItem(item)))));
    EXPECT_EQ(selectedIdentifier(*left), QStringLiteral("Geometry"));
    // Option items such as "Icon Only" are in the same menu as the tab names.
    EXPECT_TRUE(menu->itemWithTitle("Icon Only"));
    // Turning the tab titles off leaves them out of menus built afterwards.
    left->setAddTabTitlesToMenu(false);
    EXPECT_EQ(left->titleView()->menuWithTabs()->itemWithTitle("Geometry"), nullptr);
}

TEST_F(TabViewTest, TabContentControllersValidateTheirOwnActions)
{
    InspPanelController controller("Geometry");
    auto item = pf::MenuItem::make("Act", "panelAction:");
    // Only an action the controller's class registered validates.
    EXPECT_TRUE(controller.validateUserInterfaceItem(*item));
    item->setAction("otherAction:");
    EXPECT_FALSE(controller.validateUserInterfaceItem(*item));
    // A null controller, a null tab and a drag proxy over null each throw pf::Exception.
    EXPECT_THROW(left->addTabWithContentViewController(nullptr), pf::Exception);
    EXPECT_THROW(left->addTab(nullptr), pf::Exception);
    EXPECT_THROW(VNQLDragTabProxy(nullptr), pf::Exception);
}

TEST_F(TabViewTest, AClickSelectsAndAHeldPressStartsADrag)
{
    fill(left, {"Style", "Geometry", "Text"});
    int drags = 0;
    // Counts each drag started and refuses it, so no drag changes the tabs.
    VNQLTabView::setDragRunnerForTesting([&](VNQLTabView&, const pf::Event&) {
        ++drags;
        return unsigned(pf::DragOperationNone);
    });

    // A quick click.
    left->mouseDown(mouseAt(left, centreOfTab(left, 1)));
    // Highlighted while pressed, then cleared on release.
    EXPECT_TRUE(left->tabViewAtIndex(1)->isHighlighted());
    left->mouseUp(mouseAt(left, centreOfTab(left, 1)));
    EXPECT_EQ(left->currentTab(), 1);
    EXPECT_FALSE(left->tabViewAtIndex(1)->isHighlighted());

    // Leaving the tab before half a second cancels the drag; releasing outside selects nothing.
    left->mouseDown(mouseAt(left, centreOfTab(left, 2)));
    // Moved to (150, 200), well below the strip, so the press leaves the tab.
    left->mouseDragged(mouseAt(left, QPointF(150, 200)));
    EXPECT_FALSE(left->tabViewAtIndex(2)->isHighlighted());
    QElapsedTimer timer;
    timer.start();
    // Waits past 700 ms, longer than the half second of a held press, to show the timer was
    // cancelled rather than just not yet due.
    quillory::test::waitUntil([&] { return timer.elapsed() > 700; }, 1000);
    left->mouseUp(mouseAt(left, QPointF(150, 200)));
    EXPECT_EQ(drags, 0);
    EXPECT_EQ(left->currentTab(), 1);

    // Holding the press starts the drag.
    left->mouseDown(mouseAt(left, centreOfTab(left, 2)));
    // Held still on the tab, the drag starts on its own within two seconds, before any mouseUp.
    EXPECT_TRUE(quillory::test::waitUntil([&] { return drags == 1; }, 2000));
    left->mouseUp(mouseAt(left, centreOfTab(left, 2)));
    // With Command held it starts at once.
    left->mouseDown(mouseAt(left, centreOfTab(left, 0), pf::CommandKeyMask));
    // Counted at once, without waiting, so a Command press starts the drag within mouseDown.
    EXPECT_EQ(drags, 2);
}

TEST_F(TabViewTest, DraggingAlongTheStripReordersAndARefusedDropPutsTheTabBack)
{
    fill(left, {"Style", "Geometry", "Text"});
    // Plays the strip's part of a drag: entering over tab 1's centre, then moving five points
    // right, past its middle, swaps the dragged Style with Geometry.
    VNQLTabView::setDragRunnerForTesting([&](VNQLTabView& source, const pf::Event&) {
        VNQLTabViewTitleView* strip = source.titleView();
        // Past the middle of the right-hand neighbour.
        const QRectF next = source.rectOfTabAtIndex(1);
        EXPECT_EQ(strip->draggingEntered(dragInfo(&source, &source, next.center())), pf::DragOperationPrivate);
        strip->draggingUpdated(dragInfo(&source, &source, next.center() + QPointF(5, 0)));
        // Accepting the drop keeps the new order.
        return unsigned(pf::DragOperationPrivate);
    });
    left->mouseDown(mouseAt(left, centreOfTab(left, 0), pf::CommandKeyMask));
    EXPECT_EQ(identifiers(*left), QStringList({"Geometry", "Style", "Text"}));
    // The dragged tab is still selected, and both it and its tab layer are shown again after the
    // drag.
    EXPECT_EQ(selectedIdentifier(*left), QStringLiteral("Style"));
    EXPECT_FALSE(left->tabWithIdentifier("Style")->isHidden());
    EXPECT_FALSE(left->tabWithIdentifier("Style")->existingTabLayer()->isHidden());

    // Dropped outside any strip: back where the press began.
    VNQLTabView::setDragRunnerForTesting([&](VNQLTabView& source, const pf::Event&) {
        source.titleView()->draggingUpdated(
            dragInfo(&source, &source, source.rectOfTabAtIndex(2).center() + QPointF(5, 0)));
        // During the drag Style has moved past Text to the end.
        EXPECT_EQ(identifiers(source), QStringList({"Geometry", "Text", "Style"}));
        // Refusing the drop puts the order back as it was when the press began.
        return unsigned(pf::DragOperationNone);
    });
    left->mouseDown(mouseAt(left, centreOfTab(left, 1), pf::CommandKeyMask));
    EXPECT_EQ(identifiers(*left), QStringList({"Geometry", "Style", "Text"}));
    // The dragged view is cleared once the drag ends.
    EXPECT_EQ(left->draggingView(), nullptr);
}

TEST_F(TabViewTest, ATabDroppedOnTheOtherSidebarMovesThereWithItsPanel)
{
    fill(left, {"Style", "Geometry"});
    fill(right, {"Text", "Layers"});
    const int addedBefore = sidebars.added;
    VNQLTabContentView* geometry = left->tabWithIdentifier("Geometry");
    const Ref<pf::ViewController> controller = geometry->viewController();
    VNQLTabView::setDragRunnerForTesting([&](VNQLTabView& source, const pf::Event&) {
        // Entering the right strip over its tab 1 makes room for the incoming tab, so right counts
        // three tabs during the drag.
        VNQLTabViewTitleView* strip = right->titleView();
        const QPointF over = centreOfTab(right, 1);
        EXPECT_EQ(strip->draggingEntered(dragInfo(&source, right, over)), pf::DragOperationPrivate);
        EXPECT_TRUE(right->hasExternalDrag());
        EXPECT_EQ(right->numberOfTabs(), 3);
        EXPECT_TRUE(strip->prepareForDragOperation(dragInfo(&source, right, over)));
        EXPECT_TRUE(strip->performDragOperation(dragInfo(&source, right, over)));
        return unsigned(pf::DragOperationPrivate);
    });
    left->mouseDown(mouseAt(left, centreOfTab(left, 1), pf::CommandKeyMask));

    EXPECT_EQ(identifiers(*left), QStringList({"Style"}));
    EXPECT_EQ(selectedIdentifier(*left), QStringLiteral("Style"));
    // Geometry lands where it entered, between Text and Layers, and is selected there.
    EXPECT_EQ(identifiers(*right), QStringList({"Text", "Geometry", "Layers"}));
    EXPECT_EQ(selectedIdentifier(*right), QStringLiteral("Geometry"));
    EXPECT_EQ(geometry->tabView(), right);
    EXPECT_EQ(geometry->superview(), right);
    // The same tab view and controller move over; no tab is made anew, so the delegate's add count
    // stays unchanged.
    EXPECT_EQ(geometry->viewController(), controller);
    EXPECT_FALSE(geometry->isHidden());
    EXPECT_TRUE(right->tabWithIdentifier("Text")->isHidden());
    EXPECT_EQ(sidebars.added, addedBefore);
    EXPECT_FALSE(right->hasExternalDrag());

    // The only tab of a sidebar moved away leaves it empty.
    VNQLTabView::setDragRunnerForTesting([&](VNQLTabView& source, const pf::Event&) {
        // x = 290 lies right of right's tabs, so Style is placed last.
        right->titleView()->draggingEntered(dragInfo(&source, right, QPointF(290, 10)));
        right->titleView()->performDragOperation(dragInfo(&source, right, QPointF(290, 10)));
        return unsigned(pf::DragOperationPrivate);
    });
    left->mouseDown(mouseAt(left, centreOfTab(left, 0), pf::CommandKeyMask));
    // Left lost its only tab and is reported empty once.
    EXPECT_EQ(left->numberOfTabs(), 0);
    EXPECT_EQ(sidebars.emptied, QList<VNQLTabView*>{left});
    EXPECT_EQ(identifiers(*right).last(), QStringLiteral("Style"));
}

TEST_F(TabViewTest, ATabDraggedAcrossTheOtherSidebarAndBackLeavesItAsItWas)
{
    fill(left, {"Style", "Geometry"});
    fill(right, {"Text", "Layers"});
    // Layers is selected in right before the drag passes over it.
    right->setCurrentTab(1);
    VNQLTabView::setDragRunnerForTesting([&](VNQLTabView& source, const pf::Event&) {
        VNQLTabViewTitleView* strip = right->titleView();
        strip->draggingEntered(dragInfo(&source, right, centreOfTab(right, 0)));
        strip->draggingUpdated(dragInfo(&source, right, centreOfTab(right, 0)));
        EXPECT_EQ(right->selectedTab()->tabLayer(), nullptr); // the gap of the stand-in
        // Exiting with a null info, then refusing the drop.
        strip->draggingExited(nullptr);
        return unsigned(pf::DragOperationNone);
    });
    left->mouseDown(mouseAt(left, centreOfTab(left, 1), pf::CommandKeyMask));
    // Right is back to its two tabs with Layers selected and shown, and left keeps Geometry
    // selected.
    EXPECT_EQ(identifiers(*right), QStringList({"Text", "Layers"}));
    EXPECT_EQ(selectedIdentifier(*right), QStringLiteral("Layers"));
    EXPECT_FALSE(right->tabWithIdentifier("Layers")->isHidden());
    EXPECT_EQ(identifiers(*left), QStringList({"Style", "Geometry"}));
    EXPECT_EQ(selectedIdentifier(*left), QStringLiteral("Geometry"));
}

TEST_F(TabViewTest, ADropFromAnotherWindowIsRefusedWhileDragsStayInTheirWindow)
{
    fill(left, {"Style"});
    pf::View otherWindow(QRectF(0, 0, 300, 400));
    auto* elsewhere = new VNQLTabView(QRectF(0, 0, 300, 400));
    otherWindow.addSubview(elsewhere);
    fill(elsewhere, {"Text"});
    VNQLTabView::setDragRunnerForTesting([&](VNQLTabView& source, const pf::Event&) {
        // By default a strip in another window refuses the drag.
        EXPECT_EQ(elsewhere->titleView()->draggingEntered(dragInfo(&source, elsewhere, QPointF(10, 10))),
                  pf::DragOperationNone);
        // Lifting the same-window limit on the destination makes it accept.
        elsewhere->setDragsLimitedToSameWindow(false);
        EXPECT_EQ(elsewhere->titleView()->draggingEntered(dragInfo(&source, elsewhere, QPointF(10, 10))),
                  pf::DragOperationPrivate);
        // Exiting leaves elsewhere with only its own tab.
        elsewhere->titleView()->draggingExited(nullptr);
        return unsigned(pf::DragOperationNone);
    });
    left->mouseDown(mouseAt(left, centreOfTab(left, 0), pf::CommandKeyMask));
    EXPECT_EQ(identifiers(*elsewhere), QStringList({"Text"}));
    EXPECT_EQ(identifiers(*left), QStringList({"Style"}));
    // A tab can never be dragged outside the application.
    EXPECT_EQ(left->draggingSourceOperationMask(pf::DraggingContext::OutsideApplication), pf::DragOperationNone);
}

TEST_F(TabViewTest, ATabTakesItsIconFromTheControllersResource)
{
    // An image for an empty tab view is always available.
    EXPECT_FALSE(VNQLTabView::emptyTabViewImage().isNull());
    left->setTabOptions(VNQLTabView::ShowTitles | VNQLTabView::ShowIcons);
    auto controller = std::make_shared<InspPanelController>("Geometry");
    // The icon is looked up as a resource by this name.
    controller->setTabIcon(QStringLiteral("VNCR_Stamp.png"));
    controller->setTabTooltip(QStringLiteral("Sizes and positions"));
    VNQLTabContentView* tab = left->addTabWithContentViewController(controller);
    ASSERT_FALSE(tab->icon().isNull());
    // Without a "_selected" resource the selected tab shows the plain icon.
    EXPECT_EQ(tab->selectedIcon(), tab->icon());
    EXPECT_EQ(tab->toolTipText(), QStringLiteral("Sizes and positions"));
    // With titles shown the need is 50 plus the title's advance in the default title font, rounded
    // up; with icons alone it is 50.
    EXPECT_EQ(tab->widthNeededForTab(),
              std::ceil(50 + QFontMetricsF(VNQLTabContentView::defaultTitleFont()).horizontalAdvance("Geometry")));
    left->setTabOptions(VNQLTabView::ShowIcons);
    EXPECT_EQ(tab->widthNeededForTab(), 50);

    auto missing = std::make_shared<InspPanelController>("Text");
    missing->setTabIcon(QStringLiteral("no_such_icon.png"));
    // A resource that cannot be found leaves the icon null, but the tab is still added.
    EXPECT_TRUE(left->addTabWithContentViewController(missing)->icon().isNull());
}

TEST_F(TabViewTest, ASidebarPaintsItsStripTabsAndPanel)
{
    fill(left, {"Style", "Geometry"});
    left->setBordered(true);
    const QImage image = left->cacheDisplayInRect(left->bounds());
    ASSERT_FALSE(image.isNull());
    // Pixels per point on each axis, since the cached image may be larger than the bounds in
    // points.
    const QPointF scale(image.width() / left->bounds().width(), image.height() / left->bounds().height());
    auto pixel = [&](double x, double y) { return image.pixelColor(int(x * scale.x()), int(y * scale.y())).rgb(); };
    // Beside the centred tabs the strip shows its own background; below it the panel's.
    EXPECT_EQ(pixel(5, 12), VNQLUnderpageBackgroundColour().qColor().rgb());
    EXPECT_EQ(pixel(150, 200), VNQLWindowBackgroundColour().qColor().rgb());
    // A tab is drawn where its rectangle is.
    const QRectF tab = left->rectOfTabAtIndex(1);
    // Four points below the top of tab 1's rectangle the colour differs from the strip's
    // background, so a tab is drawn there.
    EXPECT_NE(pixel(tab.center().x(), tab.top() + 4), VNQLUnderpageBackgroundColour().qColor().rgb());
}
