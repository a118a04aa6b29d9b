/*
 * Tests RVAugmentedButton and several small toolbar widgets. The button asks its delegate for a
 * popover and tells the delegate before showing it. It shows the popover transient on edge 1 after
 * a control-click or a keyboard context menu, and a right-click press also shows it. It keeps the
 * popover only while someone else holds it. It hands the popover's content controller an action
 * and then a target through selector names registered with the class builder. The remaining tests
 * cover even segment widths, title helpers for segmented controls and toolbar items, toolbar item
 * validation through the target, and where RVLineEdgeView draws its line.
 */
#include "widgets/RVAugmentedButton.h"
#include "widgets/RVAugmentedButtonDelegate.h"
#include "widgets/RVLineEdgeView.h"
#include "widgets/RVSegmentedControl.h"
#include "widgets/RVToolbarItem.h"
#include "widgets/SegmentedControl+PWTitle.h"
#include "widgets/ToolbarItem+PWTitle.h"

#include "platform/foundation/ClassBuilder.h"
#include "platform/ui/Button.h"
#include "platform/ui/Popover.h"
#include "platform/ui/Responder.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

#include <QApplication>
#include <QContextMenuEvent>

#include <gtest/gtest.h>

namespace {

using pf::Ref;

class Content : public pf::ViewController {
public:
    // Gives every popover in these tests a real 100 by 60 view to show.
    void loadView() override
    {
        auto* view = new QWidget;
        view->resize(100, 60);
        setView(view);
    }
};

// Answers as the layers panel's opacity popover does: records what the button hands it.
class OpacityContent : public Content {
    PF_CLASS(OpacityContent)
public:
    void setControlsAction(const QString& action) { calls << QStringLiteral("action ") + action; }
    // Records only whether the target arrived as a valid variant, as 1 or 0.
    void setTarget(const QVariant& target) { calls << QStringLiteral("target ") + QString::number(target.isValid()); }
    QStringList calls;
};

class PopoverSource : public RVAugmentedButtonDelegate {
public:
    // Counts each request, so a test can see when the button asks again instead of reusing a
    // popover it remembered.
    Ref<pf::Popover> popoverForAugmentedButton(RVAugmentedButton&) override
    {
        ++asked;
        return popover;
    }
    void augmentedButtonWillShowPopover(RVAugmentedButton&) override { ++willShow; }
    Ref<pf::Popover> popover;
    int asked = 0;
    int willShow = 0;
};

} // namespace

// Registers the two setters under their selector names, so they can be called by name on a content
// controller.
PF_DEFINE_CLASS_NAMED(OpacityContent, pf::ViewController, "RVAugmentedButtonTestOpacityContent")
{
    b.method("setControlsAction:", &OpacityContent::setControlsAction);
    b.method("setTarget:", &OpacityContent::setTarget);
}

namespace {

class AugmentedButton : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto* root = new pf::View(QRectF(0, 0, 300, 200));
        // The button covers x 20 to 60 and y 20 to 40, which takes in the (30, 30) used for every
        // click below.
        button = new RVAugmentedButton(QRectF(20, 20, 40, 20));
        root->addSubview(button);
        window.setContentView(root);
        window.setFrame(QRectF(200, 300, 300, 200));
        window.show();
        source.popover = std::make_shared<pf::Popover>();
        source.popover->setContentViewController(std::make_shared<Content>());
        // Without animation the popover reports isShown as soon as it is shown, so tests can check
        // it straight away.
        source.popover->setAnimates(false);
    }
    // Closes the popover so it is not left shown after the test ends.
    void TearDown() override { source.popover->close(); }
    pf::Event click(unsigned flags)
    {
        // A left mouse down at (30, 30): flags 0 make a plain click and ControlKeyMask makes a
        // control-click.
        pf::Event event =
            pf::Event::mouseEvent(pf::LeftMouseDown, QPointF(30, 30), flags, pf::Event::now(), 0, 0, 1, 1);
        event.window = &window;
        return event;
    }
    pf::Window window;
    RVAugmentedButton* button = nullptr;
    PopoverSource source;
};

TEST_F(AugmentedButton, ControlClickShowsTheDelegatesPopoverTransientOnTheMinYEdge)
{
    button->setDelegate(&source);
    // Edge 1 is the default, and the popover is expected to take the same edge when shown.
    EXPECT_EQ(button->preferredEdge(), 1u);
    button->mouseDown(click(pf::ControlKeyMask));
    ASSERT_TRUE(source.popover->isShown());
    EXPECT_EQ(source.popover->behavior(), pf::Popover::Transient);
    EXPECT_EQ(source.popover->preferredEdge(), 1);
    EXPECT_EQ(source.willShow, 1);
    // Showing the popover is expected to leave the button unhighlighted.
    EXPECT_FALSE(button->isHighlighted());
}

TEST_F(AugmentedButton, WithoutPopoverOrDelegateARightClickDoesNothing)
{
    // Without a delegate there is nothing to ask, so no popover is made or remembered.
    button->rightMouseDown(click(0));
    EXPECT_EQ(button->popover(), nullptr);
    EXPECT_FALSE(source.popover->isShown());
}

// A view that counts the context menus asked of it.
class MenuCountingView : public pf::View {
public:
    using pf::View::View;
    QMenu* menuForEvent(const pf::Event&) override
    {
        ++asked;
        return nullptr;
    }
    int asked = 0;
};

TEST_F(AugmentedButton, ARightClickShowsThePopoverAloneNotTheMenuOfWhatHoldsTheButton)
{
    auto* row = new MenuCountingView(QRectF(0, 0, 200, 40));
    auto* eye = new RVAugmentedButton(QRectF(150, 10, 18, 18));
    row->addSubview(eye);
    // The content view has to be a pf::View before the row can be added to it.
    ASSERT_TRUE(dynamic_cast<pf::View*>(window.contentView()));
    dynamic_cast<pf::View*>(window.contentView())->addSubview(row);
    const QPoint inside(5, 5);
    const auto contextClick = [&](QWidget* target, QContextMenuEvent::Reason reason) {
        QContextMenuEvent event(reason, inside, target->mapToGlobal(inside));
        QApplication::sendEvent(target, &event);
    };

    // Without a popover the row's menu is the row's business.
    contextClick(eye, QContextMenuEvent::Mouse);
    // Without a popover the context menu event falls through to the row, which is asked once.
    EXPECT_EQ(row->asked, 1);

    eye->setDelegate(&source);
    contextClick(eye, QContextMenuEvent::Mouse);
    // With a delegate the event stops at the button: the row is not asked again, and the mouse
    // form does not open the popover here because the press already does.
    EXPECT_EQ(row->asked, 1);
    EXPECT_FALSE(source.popover->isShown()) << "the mouse's right click shows it on the press";
    contextClick(eye, QContextMenuEvent::Keyboard);
    EXPECT_EQ(row->asked, 1);
    // The keyboard form has no press before it, so it opens the popover itself, still without
    // asking the row.
    EXPECT_TRUE(source.popover->isShown());
}

TEST_F(AugmentedButton, RemembersThePopoverOnlyWhileSomeoneKeepsIt)
{
    button->setDelegate(&source);
    // Asking twice costs only one request to the delegate, because the first answer is remembered.
    EXPECT_EQ(button->popover(), source.popover);
    EXPECT_EQ(button->popover(), source.popover);
    EXPECT_EQ(source.asked, 1);
    std::weak_ptr<pf::Popover> old = source.popover;
    source.popover = std::make_shared<pf::Popover>();
    // The old popover expires once the source drops it, which shows the button held it only
    // weakly; the next call therefore asks the delegate again.
    EXPECT_TRUE(old.expired());
    EXPECT_EQ(button->popover(), source.popover);
    EXPECT_EQ(source.asked, 2);
}

TEST_F(AugmentedButton, HandsTheOpacityPopoverItsActionThenTarget)
{
    auto opacity = std::make_shared<OpacityContent>();
    source.popover->setContentViewController(opacity);
    button->setDelegate(&source);
    button->setPopoverAction(QStringLiteral("changeOpacity:"));
    auto target = std::make_shared<pf::Object>();
    button->setPopoverTarget(target.get());
    button->prepareAndShowPopover();
    // The action must arrive before the target, and the target must arrive as a valid value.
    EXPECT_EQ(opacity->calls, (QStringList{QStringLiteral("action changeOpacity:"), QStringLiteral("target 1")}));
}

TEST(RVSegmentedControl, SharesItsWidthEvenlyOnResize)
{
    struct Case {
        int segments;
        double width;
        double expected;
    };
    // Each case fits the width minus one point for each segment plus one, shared evenly: (100 − 4)
    // / 3 = 32, (51 − 3) / 2 = 24 and (10 − 2) / 1 = 8.
    for (const Case c : {Case{3, 100, 32}, Case{2, 51, 24}, Case{1, 10, 8}}) {
        RVSegmentedControl control;
        control.setSegmentCount(c.segments);
        control.setFrameSize(QSizeF(c.width, 24));
        for (int s = 0; s < c.segments; ++s)
            EXPECT_DOUBLE_EQ(control.widthForSegment(s), c.expected) << c.segments << " " << c.width;
    }
    // Resizing a control that has no segments must leave its count at zero.
    RVSegmentedControl empty;
    empty.setFrameSize(QSizeF(100, 24));
    EXPECT_EQ(empty.segmentCount(), 0);
}

TEST(TitleExtensions, SegmentedTitleIsTheSelectedLabelAndEmptyWithoutSelection)
{
    pf::SegmentedControl control;
    control.setSegmentCount(2);
    control.setLabel(QStringLiteral("Fill"), 0);
    control.setLabel(QStringLiteral("Stroke"), 1);
    // With no selected segment the title is an empty string, not the first label.
    EXPECT_EQ(title(control), QString());
    control.setSelectedSegment(1);
    EXPECT_EQ(title(control), QStringLiteral("Stroke"));

    pf::ToolbarItem item(QStringLiteral("zoom"));
    item.setLabel(QStringLiteral("Zoom"));
    // The toolbar item's title is its label "Zoom", not its identifier "zoom".
    EXPECT_EQ(title(item), QStringLiteral("Zoom"));
}

class Refuser
    : public pf::Object
    , public pf::Responder {
    PF_CLASS(Refuser)
public:
    // Records the action it was asked about and answers with whatever allow holds.
    bool validateUserInterfaceItem(pf::UserInterfaceItem& item) override
    {
        seenAction = item.action();
        return allow;
    }
    bool allow = false;
    QString seenAction;
};

} // namespace

PF_DEFINE_CLASS_NAMED(Refuser, pf::Object, "RVToolbarItemTestRefuser")
{
}

namespace {

TEST(RVToolbarItem, EnablesItsControlByTheTargetsAnswer)
{
    auto refuser = std::make_shared<Refuser>();
    auto* control = new pf::Button;
    control->setTarget(refuser.get());
    control->setAction(QStringLiteral("align:"));
    RVToolbarItem item(QStringLiteral("align"));
    item.setView(control);
    // validate asks the control's target about the control's action and enables the control by the
    // answer: false disables it, and after allow is set, true enables it.
    item.validate();
    EXPECT_FALSE(control->isEnabled());
    EXPECT_EQ(refuser->seenAction, QStringLiteral("align:"));
    refuser->allow = true;
    item.validate();
    EXPECT_TRUE(control->isEnabled());
}

TEST(RVLineEdgeView, DrawsAlongTheLeftWhenTallElseAlongTheBottom)
{
    RVLineEdgeView tall(QRectF(0, 0, 4, 40));
    // A 4 by 40 view is taller than wide, so its line runs down the left side half a point in from
    // the edge.
    EXPECT_EQ(tall.edgeLine(), QLineF(0.5, 0, 0.5, 40));
    RVLineEdgeView wide(QRectF(0, 0, 40, 4));
    // A 40 by 4 view gets a horizontal line half a point from y 0 across its full width.
    EXPECT_EQ(wide.edgeLine(), QLineF(0, 0.5, 40, 0.5));
    EXPECT_FALSE(wide.isOpaque());
    EXPECT_DOUBLE_EQ(wide.lineWidth(), 0.5);
}

} // namespace
