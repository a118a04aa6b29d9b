/*
 * Tests the layout, collapsing, title-bar controls, delegate notices and saved configuration of
 * RVCollapsibleContainerView. The expected heights add up a 22-point title bar (none in style 0),
 * the content inset on both sides and the stacked heights of the hosted views. A nested container
 * passes its height change up to every container above it. Collapse and expand animate the frame
 * size, so final heights are read only after animationsEnd reports that the frameSize animation
 * has stopped. Configuration data is a property list that holds identifiers, titles, collapsed
 * states and nested containers, and restoring it rebuilds them.
 */
#include "widgets/RVCollapsibleContainerView.h"
#include "widgets/RVCollapsibleContainerViewDelegate.h"

#include "platform/foundation/PropertyList.h"
#include "platform/graphics/BezierPath.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Button.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>

namespace {

using Container = RVCollapsibleContainerView;

// The default width of 240 is what the close-button and width checks below assume.
Container* container(double height, double width = 240)
{
    return new Container(QRectF(0, 0, width, height));
}

// A hosted view is stretched to the content width, so its own width of 50 does not matter.
pf::View* plainView(double height)
{
    return new pf::View(QRectF(0, 0, 50, height));
}

// This waits up to 3000 ms for the frameSize animation that collapse and expand run.
bool animationsEnd(Container* c)
{
    return quillory::test::waitUntil([c] { return !pf::Animator::isAnimating(c, QStringLiteral("frameSize")); }, 3000);
}

TEST(RVCollapsibleContainerView, EmptyContainerIsItsTitleBarAndInset)
{
    struct Case {
        int style;
        double inset;
        double height;
    };
    // Styles 1 and 2 both have a 22-point bar, and style 0 has none. The inset is added to the
    // bar, so style 1 with inset 3 gives 25, and style 0 with inset 3 gives 3.
    for (const Case c : {Case{1, 0, 22}, Case{1, 3, 25}, Case{0, 3, 3}, Case{2, 0, 22}}) {
        std::unique_ptr<Container> top(container(100));
        top->setTitleBarStyle(c.style);
        top->setContentInset(c.inset);
        top->arrangeSubviews();
        EXPECT_DOUBLE_EQ(top->frame().height(), c.height) << c.style << " " << c.inset;
        EXPECT_DOUBLE_EQ(top->height(), c.height);
    }
}

// Containers are made while a context menu is open (selecting an object builds the style
// panes): making one opens no window, which would close the menu.
TEST(RVCollapsibleContainerView, MakingOneOpensNoWindowAndLeavesAnOpenMenuOpen)
{
    // A popped-up menu closes when another window opens, so it must still be visible after the
    // container is made and pending events are processed.
    QMenu menu;
    menu.addAction(QStringLiteral("Copy"));
    menu.popup(QPoint(40, 40));
    ASSERT_TRUE(quillory::test::waitUntil([&] { return menu.isVisible(); }));
    std::unique_ptr<Container> made(container(100));
    QCoreApplication::processEvents();
    EXPECT_TRUE(menu.isVisible());
    for (QWidget* window : QApplication::topLevelWidgets())
        EXPECT_FALSE(window->isVisible() && qobject_cast<pf::Button*>(window)) << "a button shown as a window";
    menu.hide();
}

TEST(RVCollapsibleContainerView, StacksViewsWithTheInsetAndFitsItsHeight)
{
    std::unique_ptr<Container> top(container(100));
    top->setContentInset(2);
    // A's height of 10.4 counts as 10: b starts at 10 + 2 = 12, and c starts at 12 + 20 + 2 = 34.
    pf::View* a = plainView(10.4);
    pf::View* b = plainView(20);
    pf::View* c = plainView(5);
    top->addViewToContent(a);
    top->addViewToContent(b);
    top->addViewToContent(c);
    EXPECT_EQ(top->hostedViews(), (QList<pf::View*>{a, b, c}));
    EXPECT_DOUBLE_EQ(a->frame().y(), 0);
    EXPECT_DOUBLE_EQ(b->frame().y(), 12);
    EXPECT_DOUBLE_EQ(c->frame().y(), 34);
    // The height is 65, made of 22 for the bar, 2 for the top inset, 34 + 5 = 39 for the content
    // and 2 for the bottom inset.
    EXPECT_DOUBLE_EQ(top->frame().height(), 65);
    // The hosted width is 240 − 2 × 2 = 236.
    EXPECT_DOUBLE_EQ(b->frame().width(), 236);
    // Adding a hosted view again changes nothing; removing one closes the gap.
    top->addViewToContent(b);
    EXPECT_EQ(top->hostedViews().size(), 3);
    top->removeViewFromContent(b);
    EXPECT_DOUBLE_EQ(c->frame().y(), 12);
    // With b gone the content ends at 12 + 5 = 17, so the height is 22 + 2 + 17 + 2 = 43.
    EXPECT_DOUBLE_EQ(top->frame().height(), 22 + 19 + 2);
}

TEST(RVCollapsibleContainerView, SubcontainersAreIndentedAndReflowTheirParents)
{
    std::unique_ptr<Container> top(container(100));
    Container* level1 = container(50);
    top->addViewToContent(level1);
    EXPECT_EQ(level1->parentContainerView(), top.get());
    EXPECT_EQ(level1->indentationLevel(), 1);
    // A first-level subcontainer is not shifted. Each deeper level moves 6 points right and
    // narrows by the same amount.
    EXPECT_DOUBLE_EQ(level1->frame().x(), 0);
    Container* level2 = container(40);
    level1->addViewToContent(level2);
    EXPECT_EQ(level2->indentationLevel(), 2);
    EXPECT_DOUBLE_EQ(level2->frame().x(), 6);
    EXPECT_DOUBLE_EQ(level2->frame().width(), level1->contentView()->bounds().width() - 6);
    // Hosting a subcontainer registers the internal drag type on the parent, so panes can be
    // dropped there.
    EXPECT_TRUE(top->registeredDraggedTypes().contains(kRVCollapsibleContainerViewInternalDragType));
    // Each empty subcontainer is its title bar; heights flow up the tree.
    EXPECT_DOUBLE_EQ(level2->frame().height(), 22);
    // Each level adds its own 22-point bar: 22, then 44, then 66.
    EXPECT_DOUBLE_EQ(level1->frame().height(), 44);
    EXPECT_DOUBLE_EQ(top->frame().height(), 66);
    level2->setFrameSize(QSizeF(level2->frame().width(), 60));
    // Level2 grows to 60, so level1 becomes 22 + 60 = 82 and top becomes 22 + 82 = 104.
    EXPECT_DOUBLE_EQ(top->frame().height(), 104);
    EXPECT_TRUE(level2->isLastInStack());
}

TEST(RVCollapsibleContainerView, CollapsesToItsTitleBarAndExpandsBack)
{
    std::unique_ptr<Container> top(container(100));
    Container* pane = container(200);
    pane->setTitleBarStyle(1);
    top->addViewToContent(pane);
    pane->setFrameSize(QSizeF(pane->frame().width(), 200));
    ASSERT_DOUBLE_EQ(top->frame().height(), 222);
    // The content hides and the button turns off at once. Only the height waits for the animation.
    pane->setCollapsed(true);
    EXPECT_TRUE(pane->contentView()->isHidden());
    EXPECT_EQ(pane->collapseButton()->state(), pf::ControlState::Off);
    ASSERT_TRUE(animationsEnd(pane));
    EXPECT_DOUBLE_EQ(pane->frame().height(), 22);
    EXPECT_DOUBLE_EQ(top->frame().height(), 44);
    pane->setCollapsed(false);
    ASSERT_TRUE(animationsEnd(pane));
    // The expanded height of 200 is remembered and restored, and the parent follows it back to
    // 222.
    EXPECT_DOUBLE_EQ(pane->frame().height(), 200);
    EXPECT_DOUBLE_EQ(top->frame().height(), 222);

    Container* bare = container(80);
    bare->setTitleBarStyle(0);
    bare->addViewToContent(plainView(30));
    top->addViewToContent(bare);
    // With no bar and no inset, the height is just the 30 points of content, and collapsing takes
    // it to 0.
    ASSERT_DOUBLE_EQ(bare->frame().height(), 30);
    bare->setCollapsed(true);
    ASSERT_TRUE(animationsEnd(bare));
    EXPECT_DOUBLE_EQ(bare->frame().height(), 0);
}

TEST(RVCollapsibleContainerView, CollapsingMidExpansionKeepsTheArrangedHeight)
{
    std::unique_ptr<Container> pane(container(200));
    pane->setCollapsed(true);
    ASSERT_TRUE(animationsEnd(pane.get()));
    pane->setCollapsed(false);
    // The expansion is interrupted once the height passes 60, and the container is collapsed
    // again.
    ASSERT_TRUE(quillory::test::waitUntil([&] { return pane->frame().height() > 60; }, 2000));
    pane->setCollapsed(true);
    ASSERT_TRUE(animationsEnd(pane.get()));
    pane->setCollapsed(false);
    ASSERT_TRUE(animationsEnd(pane.get()));
    // The height reached mid-animation is not kept as the expanded height, so expanding still ends
    // at 200.
    EXPECT_DOUBLE_EQ(pane->frame().height(), 200);
}

class CollapseRecorder : public RVCollapsibleContainerViewDelegate {
public:
    void containerViewDidCollapse(RVCollapsibleContainerView&) override { events << QStringLiteral("collapse"); }
    void containerViewDidUncollapse(RVCollapsibleContainerView&) override { events << QStringLiteral("expand"); }
    void containerViewConfigurationDidChange(RVCollapsibleContainerView&) override { ++configurationChanges; }
    QStringList events;
    int configurationChanges = 0;
};

// The collapse notice arrives only after the animation. The test waits for any configuration
// change and then expects exactly one for the whole collapse.
TEST(RVCollapsibleContainerView, DelegateHearsTheEndOfAnimationsAndOneConfigurationChangePerBurst)
{
    std::unique_ptr<Container> pane(container(120));
    CollapseRecorder recorder;
    pane->setDelegate(&recorder);
    pane->setCollapsed(true);
    ASSERT_TRUE(quillory::test::waitUntil([&] { return !recorder.events.isEmpty(); }, 3000));
    EXPECT_EQ(recorder.events, QStringList{QStringLiteral("collapse")});
    ASSERT_TRUE(quillory::test::waitUntil([&] { return recorder.configurationChanges > 0; }, 3000));
    EXPECT_EQ(recorder.configurationChanges, 1);
    // The recorder is declared after the pane and so is destroyed first. Clearing the delegate
    // keeps the pane from pointing at it.
    pane->setDelegate(nullptr);
}

TEST(RVCollapsibleContainerView, CollapseAllAndExpandAllTouchEveryHostedContainer)
{
    std::unique_ptr<Container> top(container(100));
    Container* a = container(60);
    Container* b = container(60);
    top->addViewToContent(a);
    top->addViewToContent(b);
    // CollapseAll and expandAll reach every hosted container, here a and b.
    top->collapseAll();
    EXPECT_TRUE(a->collapsed());
    EXPECT_TRUE(b->collapsed());
    top->expandAll();
    EXPECT_FALSE(a->collapsed());
    EXPECT_FALSE(b->collapsed());
    // The collapse button's new state decides.
    a->collapseButton()->setState(pf::ControlState::Off);
    // The collapse button is passed as the sender. Without a modifier, only a is affected.
    a->collapseAction(QVariant::fromValue(static_cast<QObject*>(a->collapseButton())));
    EXPECT_TRUE(a->collapsed());
    EXPECT_FALSE(b->collapsed());
}

TEST(RVCollapsibleContainerView, OptionClickCollapsesOrExpandsAllSiblings)
{
    std::unique_ptr<Container> top(container(100));
    Container* a = container(60);
    Container* b = container(60);
    top->addViewToContent(a);
    top->addViewToContent(b);
    pf::Event optionClick = pf::Event::mouseEvent(pf::LeftMouseUp, QPointF(), pf::AlternateKeyMask, 0, 0, 0, 1, 1);
    // The current event is an option-click (AlternateKeyMask). While it is set, collapseAction
    // acts on every sibling, not just a.
    pf::Event::setCurrent(optionClick);
    a->collapseButton()->setState(pf::ControlState::Off);
    a->collapseAction(QVariant::fromValue(static_cast<QObject*>(a->collapseButton())));
    EXPECT_TRUE(a->collapsed());
    EXPECT_TRUE(b->collapsed());
    // A second call under the same option-click expands both again.
    a->collapseAction(QVariant::fromValue(static_cast<QObject*>(a->collapseButton())));
    // The current event is reset so that later tests see no modifier.
    pf::Event::setCurrent(std::nullopt);
    EXPECT_FALSE(a->collapsed());
    EXPECT_FALSE(b->collapsed());
}

TEST(RVCollapsibleContainerView, StyleChangesNeverShowTheHelpButton)
{
    std::unique_ptr<Container> top(container(100));
    EXPECT_TRUE(top->helpButtonView()->isHidden());
    // Asking for the help button does not survive style changes: every style keeps it hidden.
    top->setHelpButtonVisible(true);
    top->setTitleBarStyle(0);
    EXPECT_TRUE(top->helpButtonView()->isHidden());
    EXPECT_TRUE(top->collapseButton()->isHidden());
    // Style 0 hides the collapse button and starts the content at the top, with no bar above it.
    EXPECT_DOUBLE_EQ(top->contentView()->frame().y(), 0);
    top->setTitleBarStyle(1);
    EXPECT_TRUE(top->helpButtonView()->isHidden());
    EXPECT_FALSE(top->collapseButton()->isHidden());
    EXPECT_EQ(top->titleCheckbox(), nullptr);
    top->setTitleBarStyle(2);
    // Only style 2 creates the title checkbox.
    ASSERT_NE(top->titleCheckbox(), nullptr);
    EXPECT_EQ(top->titleCheckbox()->frame(), QRectF(16, 4, 24, 14));
}

// A long title is cut to the room between the bar's controls, never drawn over them.
TEST(RVCollapsibleContainerView, TheTitleKeepsClearOfTheBarsControls)
{
    std::unique_ptr<Container> top(container(100));
    const QRectF bar = top->titleBarRect();
    // With the default style and no extra controls, the title starts 28 points into the bar.
    EXPECT_DOUBLE_EQ(top->titleInset(bar), 28.0);
    top->setTitleBarStyle(2);
    top->setAuxiliaryIcon(pf::Image::make(QSizeF(12, 12)));
    top->auxiliaryImageView()->setHidden(false);
    const double inset = top->titleInset(bar);
    // The left inset moves past both the checkbox and the auxiliary icon. The right inset keeps
    // the title left of the close button.
    EXPECT_GE(bar.left() + inset, top->titleCheckbox()->frame().right());
    EXPECT_GE(bar.left() + inset, top->auxiliaryImageView()->frame().right());
    top->setCloseButton(Container::closeButton());
    EXPECT_LE(bar.right() - top->titleInset(bar), top->closingButton()->frame().left());
}

TEST(RVCollapsibleContainerView, CloseButtonRemovesTheContainerFromItsParent)
{
    std::unique_ptr<Container> top(container(100));
    Container* pane = container(50);
    top->addViewToContent(pane);
    auto* close = Container::closeButton();
    pane->setCloseButton(close);
    EXPECT_EQ(pane->closingButton(), close);
    // The expected x is 240 − 15.4 − 3.0 = 221.6, measured from the 240-point width.
    EXPECT_DOUBLE_EQ(close->frame().x(), 240 - 15.4 - 3.0);
    // Closing removes the pane from its parent and detaches it. The parent shrinks back to its
    // bare 22-point bar.
    pane->closeAction();
    EXPECT_TRUE(top->hostedViews().isEmpty());
    EXPECT_EQ(pane->parentContainerView(), nullptr);
    EXPECT_DOUBLE_EQ(top->frame().height(), 22);
}

TEST(RVCollapsibleContainerView, FromAnInterfaceFileItHasNoTitleBarAndReorders)
{
    std::unique_ptr<Container> top(container(100));
    EXPECT_FALSE(top->allowsReordering());
    top->setCloseButton(Container::closeButton());
    // Loading from an interface file switches to style 0, turns reordering on and hides any close
    // button.
    top->awakeFromNib();
    EXPECT_EQ(top->titleBarStyle(), 0);
    EXPECT_TRUE(top->allowsReordering());
    EXPECT_TRUE(top->closingButton()->isHidden());
    EXPECT_DOUBLE_EQ(top->collapseButton()->frame().x(), 5.0);
    EXPECT_DOUBLE_EQ(top->collapseButton()->frame().center().y(), -1.5);
    EXPECT_DOUBLE_EQ(top->contentView()->frame().y(), 0);
}

TEST(RVCollapsibleContainerView, DoubleClickInTheTitleBarToggles)
{
    std::unique_ptr<Container> top(container(100));
    // A double click (clickCount 2) at y 10 lands inside the 22-point title bar and collapses the
    // container.
    pf::Event click =
        pf::Event::mouseEvent(pf::LeftMouseDown, top->convertPointToView(QPointF(50, 10), nullptr), 0, 0, 0, 0, 2, 1);
    top->mouseDown(click);
    EXPECT_TRUE(top->collapsed());
    click.clickCount = 1;
    // A single click in the bar does not toggle, so the container stays collapsed.
    top->mouseDown(click);
    EXPECT_TRUE(top->collapsed());
    click.clickCount = 2;
    click.locationInWindow = top->convertPointToView(QPointF(50, 60), nullptr);
    // A double click at y 60 lies below the title bar, so it does not expand the container.
    top->mouseDown(click);
    EXPECT_TRUE(top->collapsed());
}

TEST(RVCollapsibleContainerView, ZigZagHasAnEvenNumberOfTeeth)
{
    struct Case {
        double height;
        int teeth;
    };
    // Heights of 35 and 40 give 4 teeth, 50 gives 6, and 9 gives 0. The count is even in every
    // case.
    for (const Case c : {Case{35, 4}, Case{40, 4}, Case{50, 6}, Case{9, 0}}) {
        const auto path = Container::zigZagEdgeInRect(QRectF(0, 0, 6, c.height));
        // Move, the teeth, two closing lines and the close.
        EXPECT_EQ(path->elementCount(), 1 + c.teeth + 2 + 1) << c.height;
    }
}

TEST(RVCollapsibleContainerView, TopCornerRadiusIsLimitedByTheBounds)
{
    std::unique_ptr<Container> top(container(12, 100));
    top->setCornerRadius(10);
    // A radius of 10 is cut to 6, half the 12-point height. A negative radius becomes 0.
    EXPECT_DOUBLE_EQ(top->bodyCornerRadius(), 6);
    top->setCornerRadius(-3);
    EXPECT_DOUBLE_EQ(top->bodyCornerRadius(), 0);
}

TEST(RVCollapsibleContainerView, ConfigurationRoundTripRebuildsNestedContainers)
{
    std::unique_ptr<Container> original(container(100));
    Container* fill = container(60);
    fill->setTitle(QStringLiteral("Fill"));
    Container* stroke = container(60);
    stroke->setTitle(QStringLiteral("Stroke"));
    Container* inner = container(30);
    original->addViewToContent(fill);
    original->addViewToContent(plainView(15));
    original->addViewToContent(stroke);
    stroke->addViewToContent(inner);
    // Stroke is saved while collapsed, so the restore must bring back the collapsed state.
    stroke->setCollapsed(true);
    ASSERT_TRUE(animationsEnd(stroke));
    const QByteArray data = original->configurationData();
    const QVariantMap map = pf::PropertyList::value(data).toMap();
    EXPECT_EQ(map.value(QStringLiteral("cv_ident")).toString(), original->cvident());
    // The top container has no title, so no title key is written.
    EXPECT_FALSE(map.contains(QStringLiteral("cv_title")));
    // Only the two subcontainers are saved. The plain view between them is left out.
    EXPECT_EQ(map.value(QStringLiteral("cv_subviews")).toList().size(), 2);

    std::unique_ptr<Container> restored(container(100));
    restored->addViewToContent(plainView(10));
    // Restoring replaces the restored container's own plain view, leaving just the two saved
    // subcontainers.
    restored->restoreFromConfigurationData(data);
    EXPECT_EQ(restored->cvident(), original->cvident());
    ASSERT_EQ(restored->hostedViews().size(), 2);
    auto* restoredStroke = restored->subcontainerWithCVIdentifier(stroke->cvident());
    ASSERT_NE(restoredStroke, nullptr);
    EXPECT_EQ(restoredStroke->title(), QStringLiteral("Stroke"));
    EXPECT_TRUE(restoredStroke->collapsed());
    // The search goes into nested containers, so inner is found inside stroke. An unknown
    // identifier gives nullptr.
    EXPECT_NE(restored->subcontainerWithCVIdentifier(inner->cvident()), nullptr);
    EXPECT_EQ(restored->subcontainerWithCVIdentifier(fill->cvident())->title(), QStringLiteral("Fill"));
    EXPECT_EQ(restored->subcontainerWithCVIdentifier(QStringLiteral("nope")), nullptr);
}

TEST(RVCollapsibleContainerView, DamagedOrIdentlessConfigurationsLoseNothing)
{
    std::unique_ptr<Container> top(container(100));
    pf::View* kept = plainView(10);
    top->addViewToContent(kept);
    const QString identifier = top->cvident();
    // Data that is not a property list changes nothing: the hosted views and the identifier stay
    // as they were.
    top->restoreFromConfigurationData(QByteArrayLiteral("not a property list"));
    EXPECT_EQ(top->hostedViews(), QList<pf::View*>{kept});
    EXPECT_EQ(top->cvident(), identifier);

    const QByteArray identless = pf::PropertyList::data(
        QVariantMap{{QStringLiteral("cv_title"), QStringLiteral("Old")}, {QStringLiteral("cv_collapsed"), false}},
        pf::PropertyListFormat::XML);
    // A configuration with no identifier keeps the current one but still applies the saved title.
    top->restoreFromConfigurationData(identless);
    EXPECT_EQ(top->cvident(), identifier);
    EXPECT_EQ(top->title(), QStringLiteral("Old"));
    top->setCvident(QString());
    // With the identifier cleared, the restore makes a new non-empty one, and the next save writes
    // it.
    top->restoreFromConfigurationData(identless);
    EXPECT_FALSE(top->cvident().isEmpty());
    EXPECT_FALSE(pf::PropertyList::value(top->configurationData())
                     .toMap()
                     .value(QStringLiteral("cv_ident"))
                     .toString()
                     .isEmpty());
}

TEST(RVCollapsibleContainerView, IdentifiersAreFreshUuids)
{
    const QString a = Container::uniqueCVIdentifier();
    // 36 characters is the length of a hyphenated UUID string, and each call gives a new one.
    EXPECT_EQ(a.size(), 36);
    EXPECT_NE(a, Container::uniqueCVIdentifier());
}

} // namespace
