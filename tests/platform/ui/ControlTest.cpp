// Target-action of controls: where a click's action lands, and when no click happens.
#include "platform/ui/Control.h"
#include "platform/foundation/Object.h"
#include "platform/ui/ButtonCell.h"
#include "tests/platform/ui/ControlTestSupport.h"

#include <gtest/gtest.h>

namespace {

// A model object taking the action when it is the explicit target.
class ActionTargetObject : public pf::Object {
    PF_CLASS(ActionTargetObject)
public:
    int taken = 0;
};

} // namespace

// Registers takeValue: under its selector name so a control's action string can reach this object;
// the handler ignores its arguments and only counts calls.
PF_DEFINE_CLASS(ActionTargetObject, pf::Object)
{
    b.method("takeValue:",
             std::function<QVariant(ActionTargetObject&, const QVariantList&)>(
                 [](ActionTargetObject& self, const QVariantList&) {
                     ++self.taken;
                     return QVariant();
                 }));
}

namespace {

using quillory::test::ActiveWindow;

// Each test gets a button-cell control in an active window whose recorder view is first responder.
// The control sits at 10,10, is 80 by 24, and has action takeValue: and tag 7.
class ControlTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        control = new pf::Control(std::make_shared<pf::ButtonCell>(QStringLiteral("Go")), active.window.get());
        control->setFrame(QRectF(10, 10, 80, 24));
        control->setAction(QStringLiteral("takeValue:"));
        control->setTag(7);
        control->show();
    }

    // A point inside the control in its own coordinates: 20,12 lies within the 80 by 24 bounds.
    QPointF inside() const { return QPointF(20, 12); }

    ActiveWindow active;
    pf::Control* control = nullptr;
};

// With no target set, the action should reach the recorder through the chain, and the recorded
// first argument should decode back to this very control, with its tag.
TEST_F(ControlTest, ClickSendsTheActionUpTheChainWithTheControlAsSender)
{
    ASSERT_EQ(QApplication::activeWindow(), active.window.get());
    quillory::test::click(control, inside());
    ASSERT_EQ(active.recorder->actions, QStringList{QStringLiteral("takeValue:")});
    pf::Control* sender = pf::Control::fromSender(active.recorder->senders.value(0));
    ASSERT_EQ(sender, control);
    EXPECT_EQ(sender->tag(), 7);
}

// The target is a raw pointer taken from a shared_ptr; after the reset the control is expected to
// report nullptr.
TEST_F(ControlTest, AnExplicitTargetTakesTheActionInsteadOfTheChain)
{
    auto target = std::make_shared<ActionTargetObject>();
    control->setTarget(target.get());
    control->performClick();
    EXPECT_EQ(target->taken, 1);
    EXPECT_TRUE(active.recorder->actions.isEmpty());
    // Once the target is gone the action travels the chain again.
    target.reset();
    EXPECT_EQ(control->target(), nullptr);
    control->performClick();
    EXPECT_EQ(active.recorder->actions.size(), 1);
}

// Three routes to an action are tried and none may send: a press released at 200,100, a click on
// the disabled control, and performClick while disabled.
TEST_F(ControlTest, NoActionWithoutACompletedEnabledClick)
{
    // Released outside: the press is abandoned.
    quillory::test::pressDragRelease(control, inside(), QPointF(200, 100));
    EXPECT_FALSE(control->isHighlighted());
    control->setEnabled(false);
    quillory::test::click(control, inside());
    control->performClick();
    EXPECT_TRUE(active.recorder->actions.isEmpty());
    // An empty selector with no target also reports that nothing was sent.
    EXPECT_FALSE(control->sendAction(QString(), nullptr));
}

// A bare control parses 12.5pt as 12.5 and gives 13 as its int value; 2.25 prints without trailing
// zeros.
TEST_F(ControlTest, ValuesGoThroughTheCell)
{
    auto plain = new pf::Control(active.window.get());
    plain->setStringValue(QStringLiteral("12.5pt"));
    EXPECT_DOUBLE_EQ(plain->doubleValue(), 12.5);
    EXPECT_EQ(plain->intValue(), 13);
    plain->setDoubleValue(2.25);
    EXPECT_EQ(plain->stringValue(), QStringLiteral("2.25"));
    EXPECT_EQ(plain->valueForKey(QStringLiteral("doubleValue")).toDouble(), 2.25);
    // A replaced cell becomes the control's.
    auto cell = std::make_shared<pf::ActionCell>(QStringLiteral("x"));
    plain->setCell(cell);
    EXPECT_EQ(cell->controlView(), plain);
    // Passing nullptr to setCell leaves the previous cell in place.
    plain->setCell(nullptr);
    EXPECT_EQ(plain->cell(), cell.get());
}

} // namespace

#include "platform/ui/Button.h"
#include "platform/ui/Menu.h"
#include "platform/ui/PresentationHook.h"
#include "tests/support/TestSupport.h"

#include <QMenu>

namespace {

// Holding a button with a delayed menu pops the menu up instead of clicking.
TEST(ButtonTest, HeldPressShowsTheMenuAndSendsNoAction)
{
    quillory::test::ActiveWindow active;
    auto* button = pf::Button::pushButton(QStringLiteral("Tools"), active.window.get());
    button->setFrame(QRectF(10, 10, 80, 24));
    button->setAction(QStringLiteral("takeValue:"));
    // Explicit: the menu showing moves window activation, and with it the chain.
    button->setTarget(active.recorder);
    auto menu = pf::Menu::make();
    menu->addItem(QStringLiteral("Copy"), QString());
    button->setMenu(menu);
    button->setMenuDelay(0.05);
    button->show();

    int shown = 0;
    // Stands in for presenting the menu: it counts each presentation and closes the widget at
    // once, so the test never blocks on it.
    pf::PresentationHook::set([&shown](QWidget* widget) {
        ++shown;
        widget->close();
    });
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(20, 12), button->mapToGlobal(QPointF(20, 12)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(button, &press);
    // The press alone, without a release, must bring the menu up exactly once within the wait.
    EXPECT_TRUE(quillory::test::waitUntil([&] { return shown == 1; }, 2000));
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(20, 12), button->mapToGlobal(QPointF(20, 12)),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    // The release comes after the menu showed, so it must neither send the action nor leave the
    // button highlighted.
    QApplication::sendEvent(button, &release);
    pf::PresentationHook::clear();
    EXPECT_TRUE(active.recorder->actions.isEmpty());
    EXPECT_FALSE(button->isHighlighted());

    // A quick click is an ordinary click.
    quillory::test::click(button, QPointF(20, 12));
    EXPECT_EQ(active.recorder->actions.size(), 1);
    // Its timer finds the press over and shows nothing.
    quillory::test::waitUntil([] { return false; }, 100);
    EXPECT_EQ(shown, 1);
}

} // namespace
