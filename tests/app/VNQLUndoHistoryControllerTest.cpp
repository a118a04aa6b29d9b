/*
 * Tests the undo history controller, which lists an undo manager's steps in a list widget, done
 * steps first and undone steps after them in italics, and which steps the manager to a chosen row
 * one undo or redo at a time, driven by a timer. HistoryCounter holds an int, and each change
 * registers its own named undo; fiveSteps() records five such changes, each in its own group. The
 * fixture sets the step interval and attaches a fresh manager for every test, and
 * waitForStepping() blocks until the timer has finished so results can be checked.
 */
#include "app/VNQLUndoHistoryController.h"

#include "platform/foundation/ClassBuilder.h"
#include "platform/foundation/Object.h"
#include "platform/foundation/UndoManager.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QListWidget>

#include <gtest/gtest.h>

namespace {

// A counter whose changes are undoable, one named step each.
class HistoryCounter : public pf::Object {
    PF_CLASS(HistoryCounter)
public:
    int value = 0;
    void set(pf::UndoManager& undo, int to, const QString& name)
    {
        const int previous = value;
        // The undo block calls set() again with the previous value and the same name, so
        // performing it registers the reverse change in turn; redo depends on this and keeps the
        // row's name.
        undo.registerUndo(this, [this, &undo, previous, name] { set(undo, previous, name); });
        // The action name becomes the row text, for example "Step 3".
        undo.setActionName(name);
        value = to;
    }
};

} // namespace

PF_DEFINE_CLASS(HistoryCounter, pf::Object)
{
}

namespace {

class UndoHistoryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        undo = std::make_shared<pf::UndoManager>();
        counter = std::make_shared<HistoryCounter>();
        history.setStepInterval(10);
        history.setUndoManager(undo.get());
    }
    // Five done steps named "Step 1" ... "Step 5", the counter at 5.
    void fiveSteps()
    {
        for (int i = 1; i <= 5; ++i) {
            undo->beginUndoGrouping();
            counter->set(*undo, i, QStringLiteral("Step %1").arg(i));
            undo->endUndoGrouping();
        }
    }
    bool waitForStepping()
    {
        // Polls until the controller stops stepping, with 10000 as the limit passed to waitUntil;
        // false means it never stopped.
        return quillory::test::waitUntil([&] { return !history.isStepping(); }, 10000);
    }
    QStringList rows() const
    {
        QStringList texts;
        for (int i = 0; i < history.listWidget()->count(); ++i)
            texts.append(history.listWidget()->item(i)->text());
        return texts;
    }

    pf::Ref<pf::UndoManager> undo;
    pf::Ref<HistoryCounter> counter;
    // Declared last, so it is destroyed first, before the manager it watches.
    VNQLUndoHistoryController history;
};

TEST_F(UndoHistoryTest, ListsDoneThenUndoneStepsAndFollowsChanges)
{
    fiveSteps();
    EXPECT_EQ(rows(), (QStringList{"Step 1", "Step 2", "Step 3", "Step 4", "Step 5"}));
    // The current position is the row of the last done step: row 4, "Step 5".
    EXPECT_EQ(history.indexOfCurrentUndoPosition(), 4);
    undo->undo();
    undo->undo();
    EXPECT_EQ(rows(), (QStringList{"Step 1", "Step 2", "Step 3", "Step 4", "Step 5"}))
        << "the next step to redo comes first after the done ones";
    // After two undos, "Step 3" at row 2 is the last done step; rows 3 and 4 are undone.
    EXPECT_EQ(history.indexOfCurrentUndoPosition(), 2);
    EXPECT_FALSE(history.listWidget()->item(2)->font().italic());
    EXPECT_TRUE(history.listWidget()->item(3)->font().italic()) << "undone rows are italic";
    EXPECT_EQ(history.listWidget()->item(3)->font().pointSizeF(), history.listWidget()->item(2)->font().pointSizeF())
        << "undone rows keep the list's size";

    undo->beginUndoGrouping();
    counter->set(*undo, 9, QStringLiteral("Other"));
    undo->endUndoGrouping();
    // An edit made after undoing clears the redo stack, so "Step 4" and "Step 5" give way to
    // "Other".
    EXPECT_EQ(rows(), (QStringList{"Step 1", "Step 2", "Step 3", "Other"})) << "a new edit drops the undone rows";

    undo->removeAllActions();
    EXPECT_TRUE(rows().isEmpty()) << "emptied stacks (saving, closing) empty the list";
    EXPECT_EQ(history.indexOfCurrentUndoPosition(), -1);
}

TEST_F(UndoHistoryTest, SteppingBackToTheFirstRowUndoesFourSteps)
{
    fiveSteps();
    // Going from row 4 to row 0 takes four undos; goToRow returns true at once and the counter is
    // unchanged until the timer runs.
    ASSERT_TRUE(history.goToRow(0));
    EXPECT_TRUE(history.isStepping()) << "the steps come from a timer";
    EXPECT_EQ(counter->value, 5);
    ASSERT_TRUE(waitForStepping());
    EXPECT_EQ(counter->value, 1) << "the chosen step stays done";
    // One undo is left, "Step 1", and the four undone steps are on the redo stack.
    EXPECT_EQ(undo->numberOfUndoActions(), 1);
    EXPECT_EQ(undo->numberOfRedoActions(), 4);

    // Going from row 0 to row 3 takes three redos, which bring the counter to 4.
    ASSERT_TRUE(history.goToRow(3));
    ASSERT_TRUE(waitForStepping());
    EXPECT_EQ(counter->value, 4) << "going forward redoes up to the chosen step";
    EXPECT_EQ(history.indexOfCurrentUndoPosition(), 3);
}

TEST_F(UndoHistoryTest, RowsThatAreNotAStepAwayDoNothing)
{
    EXPECT_FALSE(history.goToRow(0)) << "an empty history";
    fiveSteps();
    // Rows that need no step, or that lie outside 0 to 4, return false and start no timer.
    EXPECT_FALSE(history.goToRow(4)) << "the current position";
    EXPECT_FALSE(history.goToRow(5));
    EXPECT_FALSE(history.goToRow(-1));
    EXPECT_FALSE(history.isStepping());
    // Detaching the manager empties the list, after which there is no row to go to.
    history.setUndoManager(nullptr);
    EXPECT_TRUE(rows().isEmpty());
    EXPECT_FALSE(history.goToRow(0));
}

TEST_F(UndoHistoryTest, SteppingStopsWhenTheHistoryChangesUnderIt)
{
    fiveSteps();
    ASSERT_TRUE(history.goToRow(0));
    // The stacks are emptied while steps are still pending; the stepping must stop by itself and
    // leave the counter at 5.
    undo->removeAllActions();
    ASSERT_TRUE(waitForStepping()) << "no step left to take: the timer stops";
    EXPECT_EQ(counter->value, 5);
}

TEST_F(UndoHistoryTest, ChoosingARowInTheListSteps)
{
    fiveSteps();
    history.listWidget()->setCurrentRow(1);
    // The selected row, row 1, is used as the target, so the manager ends at "Step 2".
    history.goToSelectedHistoryAction();
    ASSERT_TRUE(waitForStepping());
    EXPECT_EQ(counter->value, 2);
}

} // namespace
