/*
 * Tests pf::UndoManager through a small reflective model whose changes register their own inverse,
 * the way the drawing model does. A fixture builds a fresh manager and a model wired to one shared
 * trace list. Each test changes the model, ends event-loop turns with endTurn or runInTurns, and
 * then checks the undo and redo stacks, the trace of replayed calls, notifications and the text
 * dump. Several tests loop over case tables and rebuild the manager and model for each case,
 * because grouping state and stacks carry over between calls. Registrations name methods by
 * selector strings, so each selector a test replays must be bound in the class definition below
 * the model.
 */
#include <gtest/gtest.h>

#include "platform/foundation/Exception.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UndoManager.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QSet>
#include <QTimer>

namespace {

// A model object that records its own undo, as the drawing model does: each change registers
// the change that puts the old state back.
class UndoModel : public pf::Object {
    // Gives UndoModel the reflective hooks that PF_DEFINE_CLASS_NAMED fills in below. A selector
    // passed to registerUndo must be bound there, or registration raises
    // NSInvalidArgumentException, as the misuse test shows.
    PF_CLASS(UndoModel)
public:
    // Not owned: the fixture's Ref keeps the manager alive. While this is null, no change
    // registers anything.
    pf::UndoManager* undoManager = nullptr;
    // Every call of setValue, as "<label>=<value>", with "(undoing)"/"(redoing)" while replaying.
    QStringList* trace = nullptr;
    // Prefix of each trace entry, so tests with two models can tell "m=…" from "o=…" or "d=…".
    QString label = QStringLiteral("m");
    // Runs inside setValue, after the undo registration.
    std::function<void()> duringSet;

    int value() const { return m_value; }
    // Undo calls this same setter with the old value, so the replay registers the reverse change
    // in turn. From 2, setValue(3) registers setValue: 2. Undoing calls setValue(2), which traces
    // "m=2(undoing)" and registers setValue: 3, and that registration becomes the redo step.
    void setValue(int value)
    {
        if (trace) {
            QString entry = label + QLatin1Char('=') + QString::number(value);
            // The flags are read at call time, so entries made by a replay carry the flag and
            // fresh edits carry none.
            if (undoManager && undoManager->isUndoing())
                entry += QStringLiteral("(undoing)");
            if (undoManager && undoManager->isRedoing())
                entry += QStringLiteral("(redoing)");
            trace->append(entry);
        }
        // Registering before the assignment is what captures the old value; swapping the two would
        // make undo restore the new value.
        if (undoManager)
            undoManager->registerUndo(this, QStringLiteral("setValue:"), m_value);
        m_value = value;
        // Runs last, after both the registration and the assignment, so a hook that undoes or
        // names the action sees the value already changed.
        if (duringSet)
            duringSet();
    }

    // A change that is not a setter: each one must be undone on its own.
    QList<int> items() const { return m_items; }
    // Each call registers its own removeItem: action with the same item, so three adds stay three
    // actions even with coalescing on.
    void addItem(int item)
    {
        m_items.append(item);
        if (undoManager)
            undoManager->registerUndo(this, QStringLiteral("removeItem:"), item);
    }
    void removeItem(int item)
    {
        // removeOne drops the first equal item and does nothing when the item is missing, yet the
        // addItem: registration still happens. Undoing that registration appends the item at the
        // end of the list.
        m_items.removeOne(item);
        if (undoManager)
            undoManager->registerUndo(this, QStringLiteral("addItem:"), item);
    }

    // Two values changed together, undone through a recorded invocation.
    QString pair() const { return m_pair; }
    // The recorded invocation carries both old values, so undoing calls setPair through the
    // "setFirst:second:" binding, and that call records the reverse pair for redo. The first
    // record holds an empty string and 0.
    void setPair(const QString& first, int second)
    {
        if (undoManager)
            undoManager->prepareWithInvocationTarget(this).record(QStringLiteral("setFirst:second:"),
                                                                  {m_pairFirst, m_pairSecond});
        m_pairFirst = first;
        m_pairSecond = second;
        // Derived display text checked by the tests: "a" and 1 give "a/1".
        m_pair = first + QLatin1Char('/') + QString::number(second);
    }

    // Bound as "explode" so that a recorded invocation can make a replay raise partway through a
    // step.
    void explode() { throw pf::Exception(pf::NSGenericException, QStringLiteral("the action failed")); }

private:
    // Starts at 0, the value every test expects after undoing back to the start.
    int m_value = 0;
    QList<int> m_items;
    QString m_pair;
    QString m_pairFirst;
    int m_pairSecond = 0;
};

} // namespace

// The name "UndoManagerTest.Model" is what dumpState prints after a selector. No method named
// setValue: is bound, so that selector reaches UndoModel::setValue through the "value" property.
// setFirst:second: maps to setPair, whose two parameters match the two recorded arguments.
PF_DEFINE_CLASS_NAMED(UndoModel, pf::Object, "UndoManagerTest.Model")
{
    b.property(QStringLiteral("value"), &UndoModel::value, &UndoModel::setValue)
        .method(QStringLiteral("addItem:"), &UndoModel::addItem)
        .method(QStringLiteral("removeItem:"), &UndoModel::removeItem)
        .method(QStringLiteral("setFirst:second:"), &UndoModel::setPair)
        .method(QStringLiteral("explode"), &UndoModel::explode);
}

namespace {

// Ends the current turn of the event loop: runs what was queued, as the main loop does after
// each event.
void endTurn()
{
    // The manager closes the group it opened for a turn with a queued call. Running queued events
    // here ends that group, so an endTurn between two changes splits them into separate steps.
    QCoreApplication::processEvents();
}

// Runs each step in a turn of its own, as events the user makes one after another.
void runInTurns(std::vector<std::function<void()>> steps)
{
    // Unlike endTurn, this drives a nested event loop, so each step runs from the queue as a
    // separate event, the way user input arrives.
    QEventLoop loop;
    QObject context;
    size_t next = 0;
    // Captures everything by reference, itself included; the lambda runs only while loop.exec
    // keeps this frame alive.
    std::function<void()> runNext = [&] {
        if (next == steps.size()) {
            loop.quit();
            return;
        }
        steps[next++]();
        // The next step is posted only after this one returns. Calls the step queued, such as the
        // manager's turn close, therefore run first, and a step that spins processEvents itself
        // finds no next step pending.
        QMetaObject::invokeMethod(&context, runNext, Qt::QueuedConnection);
    };
    QMetaObject::invokeMethod(&context, runNext, Qt::QueuedConnection);
    // Five-second guard: if the chain stalls, the loop still quits and the assertion below reports
    // the shortfall instead of the test hanging.
    QTimer::singleShot(5000, &loop, [&] { loop.quit(); });
    loop.exec();
    // An ASSERT in a void helper returns only from the helper; the caller's own checks still run.
    ASSERT_EQ(next, steps.size()) << "the turns did not all run";
}

// Action count of each step, oldest step first, in undoStack order.
QList<int> actionCounts(const QList<pf::UndoGroup>& groups)
{
    QList<int> counts;
    for (const pf::UndoGroup& group : groups)
        counts.append(group.actionCount());
    return counts;
}

// Action name of each step, oldest first; an unnamed step gives an empty string.
QStringList actionNames(const QList<pf::UndoGroup>& groups)
{
    QStringList names;
    for (const pf::UndoGroup& group : groups)
        names.append(group.actionName());
    return names;
}

// Fresh for each test: a new manager, a model labelled "m", and an empty trace shared by every
// model made here.
class UndoManagerTest : public testing::Test {
protected:
    QStringList trace;
    // Members initialise in declaration order, and makeModel reads trace and um. Both must stay
    // declared above model; otherwise the model would read an unconstructed um.
    pf::Ref<pf::UndoManager> um = std::make_shared<pf::UndoManager>();
    pf::Ref<UndoModel> model = makeModel(QStringLiteral("m"));

    // Binds the new model to whichever manager um holds now. Tests that replace um must make their
    // models again afterwards, as the case loops do.
    pf::Ref<UndoModel> makeModel(const QString& label)
    {
        auto made = std::make_shared<UndoModel>();
        made->undoManager = um.get();
        made->trace = &trace;
        made->label = label;
        return made;
    }

    // Each value set in a turn of its own: one undo step each.
    void setInTurns(const QList<int>& values)
    {
        // An endTurn after each set closes the turn group, so {1, 2, 3} leaves three one-action
        // steps that restore 0, 1 and 2.
        for (int value : values) {
            model->setValue(value);
            endTurn();
        }
    }
};

} // namespace

TEST_F(UndoManagerTest, GroupsFollowExplicitNestingAndEventLoopTurns)
{
    // Each case runs its script on a fresh manager, then one endTurn, and lists the expected
    // action count of every step left on the undo stack.
    struct Case {
        const char* name;
        std::function<void(pf::UndoManager&, UndoModel&)> script;
        QList<int> steps; // actions of each undo step, oldest first
    };
    const Case cases[] = {
        {"nested explicit groups make one step",
         [](pf::UndoManager& um, UndoModel& m) {
             // Outer explicit group at level 1. setValue(1) lands at that level, and the nested
             // group takes setValue(2) and addItem(7), so the one step holds three actions.
             um.beginUndoGrouping();
             m.setValue(1);
             um.beginUndoGrouping();
             EXPECT_EQ(um.groupingLevel(), 2);
             m.setValue(2);
             m.addItem(7);
             um.endUndoGrouping();
             um.endUndoGrouping();
         },
         {2 + 1}},
        {"an empty group leaves no step",
         [](pf::UndoManager& um, UndoModel&) {
             // Groups closed with nothing registered leave no step behind, nested ones included.
             um.beginUndoGrouping();
             um.beginUndoGrouping();
             um.endUndoGrouping();
             um.endUndoGrouping();
         },
         {}},
        {"two registrations in one turn are one step",
         [](pf::UndoManager&, UndoModel& m) {
             // One queued step with two registrations: the turn group opened by the first
             // registration also takes the second.
             runInTurns({[&] {
                 m.setValue(1);
                 m.addItem(3);
             }});
         },
         {2}},
        {"registrations in two turns are two steps",
         [](pf::UndoManager&, UndoModel& m) {
             // Two queued steps: the turn close queued after the first runs before the second, so
             // each change is its own step.
             runInTurns({[&] { m.setValue(1); }, [&] { m.setValue(2); }});
         },
         {1, 1}},
        {"a nested event pass ends the turn's group",
         [](pf::UndoManager&, UndoModel& m) {
             runInTurns({[&] {
                 m.setValue(1);
                 // processEvents inside the step runs the queued close early, so setValue(2) opens
                 // a fresh turn group: two steps from one event.
                 QCoreApplication::processEvents();
                 m.setValue(2);
             }});
         },
         {1, 1}},
        {"a group begun inside the turn's group keeps it open across turns",
         [](pf::UndoManager& um, UndoModel& m) {
             runInTurns({[&] {
                             m.setValue(1);
                             // The explicit group nests inside the open turn group, giving level
                             // 2. The first turn's close does not end the turn group while the
                             // explicit group is open, so setValue(2) joins the first step, and
                             // only the third turn's setValue(3) starts the second step.
                             um.beginUndoGrouping();
                         },
                         [&] {
                             EXPECT_EQ(um.groupingLevel(), 2);
                             m.setValue(2);
                             um.endUndoGrouping();
                         },
                         [&] { m.setValue(3); }});
         },
         {2, 1}},
        {"a disabled registration opens no group",
         [](pf::UndoManager& um, UndoModel& m) {
             // With registration disabled, setValue neither records nor opens a turn group, so the
             // level stays 0 and no step is left.
             um.disableUndoRegistration();
             m.setValue(1);
             EXPECT_EQ(um.groupingLevel(), 0);
             um.enableUndoRegistration();
         },
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The manager and model are replaced for each case, so no stack or open group leaks from
        // one case into the next; makeModel must run after the new um is set.
        um = std::make_shared<pf::UndoManager>();
        model = makeModel(QStringLiteral("m"));
        c.script(*um, *model);
        // Closes any turn group the script left open before the level and the stacks are checked.
        endTurn();
        EXPECT_EQ(um->groupingLevel(), 0);
        EXPECT_EQ(actionCounts(um->undoStack()), c.steps);
    }
}

TEST_F(UndoManagerTest, StepsAreUndoneNewestActionFirst)
{
    // A second model on the same manager, labelled "o", shows the replay order across targets.
    auto other = makeModel(QStringLiteral("o"));
    um->beginUndoGrouping();
    model->setValue(1);
    other->setValue(5);
    model->setValue(2);
    um->endUndoGrouping();
    trace.clear();
    um->undo();
    // m registered setValue: 0, then o registered setValue: 0, then m registered setValue: 1. Undo
    // replays them in reverse (m=1, o=0, m=0), and both models end at 0.
    EXPECT_EQ(trace, (QStringList{"m=1(undoing)", "o=0(undoing)", "m=0(undoing)"}));
    EXPECT_EQ(model->value(), 0);
    EXPECT_EQ(other->value(), 0);
}

TEST_F(UndoManagerTest, UndoClosesTheOpenTurnGroupAndItsQueuedCloseStaysHarmless)
{
    // There is no explicit group and no endTurn, so the registration opens a turn group at level 1
    // that is still open here.
    model->setValue(1);
    EXPECT_EQ(um->groupingLevel(), 1);
    EXPECT_TRUE(um->canUndo());
    // Undo is allowed with that one turn group open: it closes the group and undoes it as a step.
    um->undo();
    EXPECT_EQ(model->value(), 0);
    EXPECT_TRUE(um->canRedo());
    // The end-of-turn close queued for the first group must not end one begun since.
    um->beginUndoGrouping();
    endTurn();
    EXPECT_EQ(um->groupingLevel(), 1);
    um->endUndoGrouping();
}

TEST_F(UndoManagerTest, WithoutGroupingByEventARegistrationNeedsAnOpenGroup)
{
    // With turn grouping off, only an explicit group can take a registration.
    um->setGroupsByEvent(false);
    try {
        // registerUndo raises NSInternalInconsistencyException inside setValue, after the trace
        // entry but before the value changes, so nothing reaches the stacks.
        model->setValue(1);
        FAIL() << "registering with no group open did not raise";
    } catch (const pf::Exception& e) {
        EXPECT_EQ(e.name(), pf::NSInternalInconsistencyException);
    }
    endTurn();
    EXPECT_EQ(um->numberOfUndoActions(), 0);
    um->beginUndoGrouping();
    model->setValue(2);
    endTurn();
    EXPECT_EQ(um->groupingLevel(), 1); // no turn closes an explicit group
    um->endUndoGrouping();
    EXPECT_EQ(um->numberOfUndoActions(), 1);
}

TEST_F(UndoManagerTest, MisuseRaisesAndLeavesTheStacksAlone)
{
    // Each case misuses a fresh manager, must raise the named exception, and must leave both
    // stacks empty.
    struct Case {
        const char* name;
        QString exception;
        std::function<void(pf::UndoManager&, UndoModel&)> misuse;
    };
    const Case cases[] = {
        {"ending with no group open", pf::NSInternalInconsistencyException,
         [](pf::UndoManager& um, UndoModel&) { um.endUndoGrouping(); }},
        {"undoing with nested groups open", pf::NSInternalInconsistencyException,
         [](pf::UndoManager& um, UndoModel&) {
             um.beginUndoGrouping();
             um.beginUndoGrouping();
             // Two open levels make undo raise; one level, the turn group, is allowed, as the
             // earlier test shows.
             um.undo();
         }},
        {"redoing with nested groups open", pf::NSInternalInconsistencyException,
         [](pf::UndoManager& um, UndoModel&) {
             um.beginUndoGrouping();
             um.beginUndoGrouping();
             um.redo();
         }},
        {"enabling more often than disabled", pf::NSInternalInconsistencyException,
         [](pf::UndoManager& um, UndoModel&) {
             um.disableUndoRegistration();
             um.enableUndoRegistration();
             // The second enable has no disable left to pair with.
             um.enableUndoRegistration();
         }},
        {"a null target", pf::NSInvalidArgumentException,
         [](pf::UndoManager& um, UndoModel&) { um.registerUndo(nullptr, QStringLiteral("setValue:"), 1); }},
        {"a selector the target does not answer", pf::NSInvalidArgumentException,
         [](pf::UndoManager& um, UndoModel& m) { um.registerUndo(&m, QStringLiteral("noSuchThing:"), 1); }},
        {"a null function", pf::NSInvalidArgumentException,
         [](pf::UndoManager& um, UndoModel& m) { um.registerUndo(&m, std::function<void()>()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        um = std::make_shared<pf::UndoManager>();
        model = makeModel(QStringLiteral("m"));
        try {
            c.misuse(*um, *model);
            ADD_FAILURE() << "did not raise";
        } catch (const pf::Exception& e) {
            EXPECT_EQ(e.name(), c.exception);
        }
        // Closes whatever groups the case left open, innermost first, so the empty-stack checks
        // see the final state; ending empty groups adds no step.
        while (um->groupingLevel() > 0)
            um->endUndoGrouping();
        EXPECT_EQ(um->numberOfUndoActions(), 0);
        EXPECT_EQ(um->numberOfRedoActions(), 0);
    }
}

TEST_F(UndoManagerTest, UndoAndRedoPingPongThroughTheModelsOwnRegistrations)
{
    // Three steps, restoring 0, 1 and 2 from oldest to newest; the value is now 3.
    setInTurns({1, 2, 3});
    struct Step {
        bool undo;
        int value;
        bool canUndo;
        bool canRedo;
    };
    // From 3: undo to 2, undo to 1, redo to 2, undo to 1, undo to 0 where undo runs out, redo
    // three times to 3 where redo runs out, then undo to 2. Each row gives the direction, the
    // value after, and canUndo and canRedo after.
    const Step steps[] = {
        {true, 2, true, true},  {true, 1, true, true},   {false, 2, true, true},
        {true, 1, true, true},  {true, 0, false, true},  {false, 1, true, true},
        {false, 2, true, true}, {false, 3, true, false}, {true, 2, true, true},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(QStringLiteral("%1 to %2").arg(s.undo ? "undo" : "redo").arg(s.value).toStdString());
        trace.clear();
        // The ternary only picks the call; neither result is used.
        s.undo ? um->undo() : um->redo();
        EXPECT_EQ(model->value(), s.value);
        // Exactly one setter call per replay, flagged by the direction that ran it.
        EXPECT_EQ(trace, QStringList{QStringLiteral("m=%1(%2)").arg(s.value).arg(s.undo ? "undoing" : "redoing")});
        // The flags hold only while a replay runs and must be clear again afterwards.
        EXPECT_FALSE(um->isUndoing());
        EXPECT_FALSE(um->isRedoing());
        EXPECT_EQ(um->canUndo(), s.canUndo);
        EXPECT_EQ(um->canRedo(), s.canRedo);
        // Each replay moves one step between the stacks, so the three steps are never lost or
        // doubled.
        EXPECT_EQ(um->numberOfUndoActions() + um->numberOfRedoActions(), 3);
    }
    // Redoing past the newest state changes nothing.
    um->redo();
    EXPECT_EQ(model->value(), 3);
    // At 3 with no redo step, redo changes nothing and does not raise.
    um->redo();
    EXPECT_EQ(model->value(), 3);
}

TEST_F(UndoManagerTest, AFreshChangeClearsRedoButChangesMadeByRedoingDoNot)
{
    setInTurns({1, 2, 3});
    // Two undos reach 1 with two redo steps. The redo back to 2 registers its inverse while
    // redoing, and that must not clear the remaining redo step to 3.
    um->undo();
    um->undo();
    um->redo(); // registers while redoing
    EXPECT_TRUE(um->canRedo());
    EXPECT_EQ(um->numberOfRedoActions(), 1);

    // A registration outside any replay clears the redo stack at once, before the turn even ends.
    model->setValue(10); // a fresh change, still in its turn
    EXPECT_FALSE(um->canRedo());
    EXPECT_EQ(um->numberOfRedoActions(), 0);
    endTurn();
    // Undoes setValue(10), whose registered old value was 2.
    um->undo();
    EXPECT_EQ(model->value(), 2);
}

TEST_F(UndoManagerTest, ActionNamesFollowTheStepIntoRedoAndBack)
{
    // With empty stacks the titles carry no action name.
    EXPECT_EQ(um->undoMenuItemTitle(), QStringLiteral("Undo"));
    EXPECT_EQ(um->redoMenuItemTitle(), QStringLiteral("Redo"));

    model->setValue(1);
    // Names the turn group that is still open.
    um->setActionName(QStringLiteral("Move")); // named after the model registered, same turn
    EXPECT_EQ(um->undoActionName(), QStringLiteral("Move"));
    endTurn();
    model->setValue(2);
    endTurn();
    // Nothing is open now, so the name goes to the top step, the one restoring 1.
    um->setActionName(QStringLiteral("Resize")); // no group open: names the top step
    EXPECT_EQ(actionNames(um->undoStack()), (QStringList{"Move", "Resize"}));

    // The name travels with the step onto the redo stack, and the title of the next undo step
    // shows its own name.
    um->undo();
    EXPECT_EQ(um->redoActionName(), QStringLiteral("Resize"));
    EXPECT_EQ(um->redoMenuItemTitle(), QStringLiteral("Redo Resize"));
    EXPECT_EQ(um->undoMenuItemTitle(), QStringLiteral("Undo Move"));
    um->redo();
    EXPECT_EQ(um->undoActionName(), QStringLiteral("Resize"));

    // A model that names the change again while undoing renames the redo step.
    model->duringSet = [this] {
        if (um->isUndoing())
            um->setActionName(QStringLiteral("Restore"));
    };
    um->undo();
    EXPECT_EQ(um->redoActionName(), QStringLiteral("Restore"));

    // A name given inside a nested group names the step.
    model->duringSet = nullptr;
    // An explicit group, then a nested group; the name given at the inner level ends on the one
    // step that the outer end closes.
    um->beginUndoGrouping();
    model->setValue(5);
    um->beginUndoGrouping();
    model->addItem(1);
    um->setActionName(QStringLiteral("Add Item"));
    um->endUndoGrouping();
    um->endUndoGrouping();
    EXPECT_EQ(um->undoActionName(), QStringLiteral("Add Item"));
}

TEST_F(UndoManagerTest, MenuTitlesForActionNames)
{
    // An empty name gives the bare title; a name holding %1 appears as written, placeholder
    // included.
    const std::pair<QString, QString> cases[] = {
        {QString(), QStringLiteral("Undo")},
        {QStringLiteral("Move"), QStringLiteral("Undo Move")},
        {QStringLiteral("Change %1 Color"), QStringLiteral("Undo Change %1 Color")},
    };
    for (const auto& [name, title] : cases)
        EXPECT_EQ(um->undoMenuTitleForUndoActionName(name), title) << qPrintable(name);
}

TEST_F(UndoManagerTest, DisablingRegistrationIsCountedAndLeavesRedoAlone)
{
    // One step, then undone: the value is 0 and there is one redo step.
    setInTurns({1});
    um->undo();
    // Disabling is counted: two disables need two enables, so after one enable registration is
    // still off.
    um->disableUndoRegistration();
    um->disableUndoRegistration();
    um->enableUndoRegistration();
    EXPECT_FALSE(um->isUndoRegistrationEnabled());
    // Ignored registration: no turn group and no step, and the redo step survives because nothing
    // was recorded. The value still becomes 7.
    model->setValue(7);
    EXPECT_EQ(um->groupingLevel(), 0);
    EXPECT_TRUE(um->canRedo()); // an ignored registration is no fresh change
    um->enableUndoRegistration();
    EXPECT_TRUE(um->isUndoRegistrationEnabled());
    // The first change after re-enabling is fresh: it clears the redo step and records setValue:
    // 7.
    model->setValue(8);
    endTurn();
    EXPECT_EQ(um->numberOfUndoActions(), 1);
    // Undo restores 7, the value set while registration was off, not 0.
    um->undo();
    EXPECT_EQ(model->value(), 7);
}

TEST_F(UndoManagerTest, RegistrationGuardReenablesOnEveryWayOut)
{
    // The guard disables registration for its lifetime and enables it again when destroyed, here
    // on both the throwing and the normal way out.
    auto disabledSet = [this](bool fail) {
        pf::UndoRegistrationDisabled guard(um);
        model->setValue(1);
        if (fail)
            throw pf::Exception(pf::NSGenericException, QStringLiteral("reading failed"));
    };
    EXPECT_THROW(disabledSet(true), pf::Exception);
    EXPECT_TRUE(um->isUndoRegistrationEnabled());
    disabledSet(false);
    EXPECT_TRUE(um->isUndoRegistrationEnabled());
    endTurn();
    // Neither call left a step, because the setter ran while registration was disabled both times.
    EXPECT_EQ(um->numberOfUndoActions(), 0);
    {
        // Guards can be built from a reference, a raw pointer or the Ref, and a null pointer is
        // accepted. After the block, the two real guards have enabled twice for their two
        // disables.
        pf::UndoRegistrationDisabled outer(*um);
        pf::UndoRegistrationDisabled inner(um.get());
        pf::UndoRegistrationDisabled none(static_cast<pf::UndoManager*>(nullptr));
    }
    EXPECT_TRUE(um->isUndoRegistrationEnabled());
}

TEST_F(UndoManagerTest, LevelsOfUndoKeepTheNewestStepsOnBothStacks)
{
    // At most two steps are kept; older ones fall off as new ones come.
    um->setLevelsOfUndo(2);
    setInTurns({1, 2, 3, 4});
    // Four steps were made; only the newest two, restoring 3 and 2, remain.
    EXPECT_EQ(um->numberOfUndoActions(), 2);
    um->undo();
    um->undo();
    // Two undos from 4 reach 2, and the step back to 1 is gone.
    EXPECT_EQ(model->value(), 2);
    EXPECT_FALSE(um->canUndo());

    // 0 lifts the limit: afterwards three steps are kept, above the old limit of two. The fresh
    // sets also clear the redo steps to 3 and 4.
    um->setLevelsOfUndo(0);
    setInTurns({5, 6, 7});
    um->undo();
    um->undo(); // value 5: undo holds the step to 2, redo the steps to 7 and to 6
    // Lowering the limit trims both stacks at once and keeps the top of each: the undo step to 2
    // and the redo step to 6. The redo step to 7 is dropped.
    um->setLevelsOfUndo(1);
    EXPECT_EQ(um->numberOfUndoActions(), 1);
    EXPECT_EQ(um->numberOfRedoActions(), 1);
    um->redo();
    EXPECT_EQ(model->value(), 6); // the nearest redo step is the one kept
    EXPECT_FALSE(um->canRedo());
    // Redoing pushed a step onto the full undo stack: the step back to 2 is gone.
    um->undo();
    EXPECT_EQ(model->value(), 5);
    EXPECT_FALSE(um->canUndo());
    // A negative limit raises.
    EXPECT_THROW(um->setLevelsOfUndo(-1), pf::Exception);
}

TEST_F(UndoManagerTest, RemovingTheActionsOfATargetDropsStepsLeftEmpty)
{
    auto other = makeModel(QStringLiteral("o"));
    model->setValue(1); // step 1: model only
    endTurn();
    model->setValue(2); // step 2: both
    other->setValue(20);
    endTurn();
    other->setValue(30); // step 3: other only, undone onto the redo stack
    endTurn();
    // Undoing step 3 leaves its inverse, other's setValue: 30, waiting on the redo stack.
    um->undo();
    // Step 1 keeps its action and step 2 keeps only model's setValue: 1. The redo step, left with
    // no actions, is dropped instead of kept as an empty step.
    um->removeAllActionsWithTarget(other.get());
    EXPECT_EQ(actionCounts(um->undoStack()), (QList<int>{1, 1}));
    EXPECT_EQ(um->numberOfRedoActions(), 0);
    trace.clear();
    um->undo();
    um->undo();
    EXPECT_EQ(trace, (QStringList{"m=1(undoing)", "m=0(undoing)"}));
    // other's setValue: 0 was removed from step 2, so other stays at 20.
    EXPECT_EQ(other->value(), 20);
}

TEST_F(UndoManagerTest, RemovingAllActionsKeepsOpenGroupsAndTheDisableCount)
{
    // After two steps and one undo: one step on each stack.
    setInTurns({1, 2});
    um->undo();
    um->beginUndoGrouping();
    // The explicit group is open at level 1 with one action in it.
    model->setValue(9);
    um->disableUndoRegistration();
    // Clears both stacks and the open group's actions, yet keeps the level and the disable count,
    // so the caller's later end and enable still pair up.
    um->removeAllActions();
    EXPECT_EQ(um->groupingLevel(), 1);
    EXPECT_FALSE(um->isUndoRegistrationEnabled());
    um->enableUndoRegistration(); // the caller's pair still matches
    um->endUndoGrouping(); // and so does its group, now empty
    EXPECT_FALSE(um->canUndo());
    EXPECT_FALSE(um->canRedo());
    EXPECT_EQ(um->numberOfUndoActions() + um->numberOfRedoActions(), 0);
}

TEST_F(UndoManagerTest, ActionsOfADestroyedTargetAreSkipped)
{
    // The manager does not keep this model alive: after the reset below, the dump marks its
    // actions "(target gone)".
    auto doomed = makeModel(QStringLiteral("d"));
    bool functionRan = false;
    um->beginUndoGrouping();
    model->setValue(1);
    doomed->setValue(2);
    // The function overload takes a target too, so the function is tied to doomed and skipped
    // along with it.
    um->registerUndo(doomed.get(), [&] { functionRan = true; });
    um->endUndoGrouping();
    // Destroys doomed while two of the step's three actions still name it.
    doomed.reset();
    EXPECT_TRUE(um->dumpState().contains(QStringLiteral("(target gone)")));
    trace.clear();
    um->undo();
    // Only model's action ran; the step still reaches the redo stack, holding what that replay
    // registered.
    EXPECT_EQ(trace, QStringList{"m=0(undoing)"});
    EXPECT_FALSE(functionRan);
    EXPECT_TRUE(um->canRedo());
}

TEST_F(UndoManagerTest, CoalescingMergesRepeatedSettersOnly)
{
    // Each case edits inside one explicit group with coalescing on or off, and gives the action
    // count of that step and the state that undo must restore.
    struct Case {
        const char* name;
        bool coalescing;
        std::function<void(UndoModel& m, UndoModel& other)> edit;
        int actions;
        int valueAfterUndo;
        QList<int> itemsAfterUndo;
    };
    const Case cases[] = {
        {"a drag of one setter is one action",
         true,
         [](UndoModel& m, UndoModel&) {
             // Five sets of one setter on one target: with coalescing they merge into one action
             // that still restores the first old value, 0.
             for (int v = 1; v <= 5; ++v)
                 m.setValue(v);
         },
         1,
         0,
         {}},
        {"without coalescing every registration is kept",
         false,
         [](UndoModel& m, UndoModel&) {
             for (int v = 1; v <= 5; ++v)
                 m.setValue(v);
         },
         5,
         0,
         {}},
        {"other targets are not merged",
         true,
         [](UndoModel& m, UndoModel& other) {
             // o's set between the two sets on m keeps them apart: three actions.
             m.setValue(1);
             other.setValue(1);
             m.setValue(2);
         },
         3,
         0,
         {}},
        {"changes that are not setters are all kept",
         true,
         [](UndoModel& m, UndoModel&) {
             // addItem registrations are not setters, so none of them merge.
             m.addItem(1);
             m.addItem(2);
             m.addItem(3);
         },
         3,
         0,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        um = std::make_shared<pf::UndoManager>();
        model = makeModel(QStringLiteral("m"));
        auto other = makeModel(QStringLiteral("o"));
        um->setCoalescing(c.coalescing);
        // One explicit group, so every edit falls into the single step checked below.
        um->beginUndoGrouping();
        c.edit(*model, *other);
        um->endUndoGrouping();
        // ASSERT ends the whole test here, because the next line dereferences peekUndo.
        ASSERT_TRUE(um->peekUndo());
        EXPECT_EQ(um->peekUndo()->actionCount(), c.actions);
        um->undo();
        EXPECT_EQ(model->value(), c.valueAfterUndo);
        EXPECT_EQ(other->value(), 0);
        EXPECT_EQ(model->items(), c.itemsAfterUndo);
        um->redo();
        // numberOfUndoActions counts steps: redoing one step leaves one step, however many actions
        // it holds.
        EXPECT_EQ(um->numberOfUndoActions(), 1);
    }
    // Callers switch coalescing off around multi-step edits by responds-to.
    for (const char* selector : {"disableUndoTaskCoalescing", "enableUndoTaskCoalescing"})
        EXPECT_TRUE(um->respondsTo(QString::fromLatin1(selector))) << selector;
    // Performing the selector by name toggles the same flag that isCoalescing reports.
    um->perform(QStringLiteral("disableUndoTaskCoalescing"));
    EXPECT_FALSE(um->isCoalescing());
    um->perform(QStringLiteral("enableUndoTaskCoalescing"));
    EXPECT_TRUE(um->isCoalescing());
}

TEST_F(UndoManagerTest, SeveralArgumentsAreRecordedForOneAction)
{
    // Each setPair runs in its own turn: two one-action steps.
    model->setPair(QStringLiteral("a"), 1);
    endTurn();
    model->setPair(QStringLiteral("b"), 2);
    endTurn();
    um->undo();
    // The invocation recorded by the second setPair restores both parts at once.
    EXPECT_EQ(model->pair(), QStringLiteral("a/1"));
    um->redo();
    EXPECT_EQ(model->pair(), QStringLiteral("b/2"));
}

TEST_F(UndoManagerTest, NotificationsArriveInOrderWithTheReplayFlagsVisible)
{
    // Each entry is the notification name with "NSUndoManager" and "Notification" removed, plus
    // the replay flag active when it was posted.
    QStringList seen;
    std::vector<quint64> tokens;
    auto& center = pf::NotificationCenter::defaultCenter();
    for (const QString& name :
         {pf::NSUndoManagerCheckpointNotification, pf::NSUndoManagerDidOpenUndoGroupNotification,
          pf::NSUndoManagerWillCloseUndoGroupNotification, pf::NSUndoManagerDidCloseUndoGroupNotification,
          pf::NSUndoManagerWillUndoChangeNotification, pf::NSUndoManagerDidUndoChangeNotification,
          pf::NSUndoManagerWillRedoChangeNotification, pf::NSUndoManagerDidRedoChangeNotification,
          pf::RVUndoManagerDidCloseTopLevelGroup}) {
        // Observes only notifications whose object is this manager; the token is kept so the
        // observer can be removed.
        tokens.push_back(center.addObserver(name, um.get(), [&](const pf::Notification& n) {
            EXPECT_EQ(n.object, um.get());
            QString shortName = n.name;
            shortName.remove(QStringLiteral("NSUndoManager")).remove(QStringLiteral("Notification"));
            if (um->isUndoing())
                shortName += QStringLiteral("(undoing)");
            if (um->isRedoing())
                shortName += QStringLiteral("(redoing)");
            seen.append(shortName);
        }));
    }
    um->beginUndoGrouping();
    um->beginUndoGrouping();
    model->setValue(1);
    um->endUndoGrouping();
    um->endUndoGrouping();
    um->undo();
    um->redo();
    // The default center outlives the test, and the observers capture seen and um by reference, so
    // they must be removed before this scope ends.
    for (quint64 token : tokens)
        center.removeObserver(token);

    // The outer begin posts only DidOpen, and a nested begin posts a Checkpoint first. Each end
    // posts Checkpoint, WillClose and DidClose, and only the outermost end adds
    // RVUndoManagerDidCloseTopLevelGroup. The registration itself posts nothing. Undo and redo
    // each post their Will and Did pair with the flag off, and between those pairs comes the group
    // that collects the replay's registration, with the flag on.
    const QStringList expected = {
        // begin, nested begin
        "DidOpenUndoGroup",
        "Checkpoint",
        "DidOpenUndoGroup",
        // nested end, end
        "Checkpoint",
        "WillCloseUndoGroup",
        "DidCloseUndoGroup",
        "Checkpoint",
        "WillCloseUndoGroup",
        "DidCloseUndoGroup",
        "RVUndoManagerDidCloseTopLevelGroup",
        // undo
        "WillUndoChange",
        "DidOpenUndoGroup(undoing)",
        "Checkpoint(undoing)",
        "WillCloseUndoGroup(undoing)",
        "DidCloseUndoGroup(undoing)",
        "RVUndoManagerDidCloseTopLevelGroup(undoing)",
        "DidUndoChange",
        // redo
        "WillRedoChange",
        "DidOpenUndoGroup(redoing)",
        "Checkpoint(redoing)",
        "WillCloseUndoGroup(redoing)",
        "DidCloseUndoGroup(redoing)",
        "RVUndoManagerDidCloseTopLevelGroup(redoing)",
        "DidRedoChange",
    };
    EXPECT_EQ(seen, expected);
}

TEST_F(UndoManagerTest, AnActionThatRaisesConsumesItsStepAndKeepsWhatRanRedoable)
{
    // explode is recorded first and setValue: 0 second, so undo, replaying newest first, restores
    // 0 before the step raises.
    um->beginUndoGrouping();
    um->prepareWithInvocationTarget(model.get()).record(QStringLiteral("explode"), {});
    model->setValue(5);
    um->setActionName(QStringLiteral("Paste"));
    um->endUndoGrouping();

    // Once the exception has left undo, the undoing flag is clear, no group is open, and the step
    // is gone from the undo stack. The redo step holds what ran and keeps the name "Paste".
    EXPECT_THROW(um->undo(), pf::Exception); // setValue: undone first, then the failure
    EXPECT_FALSE(um->isUndoing());
    EXPECT_EQ(um->groupingLevel(), 0);
    EXPECT_EQ(model->value(), 0);
    EXPECT_FALSE(um->canUndo());
    ASSERT_TRUE(um->peekRedo());
    EXPECT_EQ(um->peekRedo()->actionName(), QStringLiteral("Paste"));
    // Redo replays only setValue: 5, because explode left no registration.
    um->redo();
    EXPECT_EQ(model->value(), 5);

    // Undoing again from inside an action is refused, and unwinds the same way.
    model->duringSet = [this] { um->undo(); };
    EXPECT_THROW(um->undo(), pf::InternalInconsistencyException);
    model->duringSet = nullptr;
    EXPECT_FALSE(um->isUndoing());
    EXPECT_EQ(um->groupingLevel(), 0);
    // setValue(0) had already run when the hook raised, and its registration survives as the redo
    // step, so redo brings back 5.
    EXPECT_EQ(model->value(), 0);
    um->redo();
    EXPECT_EQ(model->value(), 5);
}

TEST_F(UndoManagerTest, StacksCanBeInspectedForTheHistoryList)
{
    EXPECT_FALSE(um->peekUndo());
    EXPECT_FALSE(um->peekRedo());
    model->setValue(1);
    um->setActionName(QStringLiteral("Move"));
    endTurn();
    // The step "Add" holds two actions: setValue: 1 and removeItem: 4.
    um->beginUndoGrouping();
    model->setValue(2);
    model->addItem(4);
    um->setActionName(QStringLiteral("Add"));
    um->endUndoGrouping();
    // Opens an unnamed turn group, which the undo below moves to the redo stack.
    model->setValue(3);
    endTurn();
    um->undo();

    EXPECT_EQ(actionNames(um->undoStack()), (QStringList{"Move", "Add"}));
    EXPECT_EQ(actionCounts(um->undoStack()), (QList<int>{1, 2}));
    // An unnamed step reports an empty name; the dump prints it as "(unnamed)".
    EXPECT_EQ(actionNames(um->redoStack()), QStringList{""});
    EXPECT_EQ(actionCounts(um->redoStack()), QList<int>{1});
    ASSERT_TRUE(um->peekUndo());
    ASSERT_TRUE(um->peekRedo());
    EXPECT_EQ(um->peekUndo(), um->undoStack().last());
    EXPECT_EQ(um->peekUndo()->actionName(), "Add");
    EXPECT_EQ(um->peekRedo(), um->redoStack().last());
    // numberOfUndoActions counts steps: 2 here, although the steps hold 1 + 2 = 3 actions.
    EXPECT_EQ(um->numberOfUndoActions(), 2);
    EXPECT_EQ(um->numberOfRedoActions(), 1);

    const QString dump = um->dumpState();
    // The dump names each action by its selector and its target's class name, as in "removeItem:
    // on UndoManagerTest.Model".
    for (const char* part : {"Undo stack: 2 step(s)", "\"Add\", 2 action(s)", "removeItem: on UndoManagerTest.Model",
                             "Redo stack: 1 step(s)", "(unnamed), 1 action(s)", "Open groups: 0"})
        EXPECT_TRUE(dump.contains(QString::fromUtf8(part))) << part << "\n" << qPrintable(dump);
    // The newest step is listed first.
    EXPECT_LT(dump.indexOf(QStringLiteral("\"Add\"")), dump.indexOf(QStringLiteral("\"Move\"")));
}

// The dump is written after every change: however long the history and however large its steps,
// it lists the newest steps and the first actions of each, and counts the rest.
TEST_F(UndoManagerTest, TheDumpOfALongHistoryStaysShort)
{
    // Five more steps than the dump lists, each with three more actions than it lists for a step.
    const int steps = int(pf::UndoManager::kDumpedSteps) + 5;
    const int actions = int(pf::UndoManager::kDumpedActionsPerStep) + 3;
    for (int step = 0; step < steps; ++step) {
        um->beginUndoGrouping();
        for (int i = 0; i < actions; ++i)
            model->addItem(i);
        um->setActionName(QStringLiteral("Step %1").arg(step));
        um->endUndoGrouping();
    }
    const QString dump = um->dumpState();
    // The header counts every step, but only the newest kDumpedSteps are listed: Step 5 through
    // Step steps-1. Step 4 and older fall into the "5 older" line.
    EXPECT_TRUE(dump.contains(QStringLiteral("Undo stack: %1 step(s)").arg(steps))) << qPrintable(dump);
    EXPECT_TRUE(dump.contains(QStringLiteral("\"Step %1\", %2 action(s)").arg(steps - 1).arg(actions)));
    EXPECT_TRUE(dump.contains(QStringLiteral("\"Step 5\"")));
    EXPECT_FALSE(dump.contains(QStringLiteral("\"Step 4\"")));
    EXPECT_TRUE(dump.contains(QStringLiteral("... 5 older step(s)")));
    EXPECT_TRUE(dump.contains(QStringLiteral("... 3 more action(s)")));
    // Each listed step shows kDumpedActionsPerStep of its actions, so removeItem: appears exactly
    // listed steps times listed actions.
    EXPECT_EQ(dump.count(QStringLiteral("removeItem:")),
              int(pf::UndoManager::kDumpedSteps * pf::UndoManager::kDumpedActionsPerStep));
}

// Of a step's actions, the newest are the ones listed: three older removals are only counted.
TEST_F(UndoManagerTest, TheDumpListsTheNewestActionsOfAStep)
{
    // removeItem(i) on an empty list removes nothing but still registers addItem:, so the step's
    // three oldest actions are addItem: and the newer ones are removeItem:.
    um->beginUndoGrouping();
    for (int i = 0; i < 3; ++i)
        model->removeItem(i);
    for (int i = 0; i < int(pf::UndoManager::kDumpedActionsPerStep); ++i)
        model->addItem(i);
    um->endUndoGrouping();
    const QString dump = um->dumpState();
    // The selector counted is the registered inverse, so the removeItem: entries come from the
    // addItem calls. The 8 and the 11 assume kDumpedActionsPerStep is 8, giving 3 + 8 actions.
    EXPECT_EQ(dump.count(QStringLiteral("removeItem:")), 8) << qPrintable(dump);
    EXPECT_EQ(dump.count(QStringLiteral("addItem:")), 0) << qPrintable(dump);
    EXPECT_TRUE(dump.contains(QStringLiteral("11 action(s)"))) << qPrintable(dump);
    EXPECT_TRUE(dump.contains(QStringLiteral("... 3 more action(s)"))) << qPrintable(dump);
}

namespace {

// Identity of each step, oldest first.
QList<quint64> identities(const QList<pf::UndoGroup>& groups)
{
    QList<quint64> ids;
    for (const pf::UndoGroup& group : groups)
        ids.append(group.identity());
    return ids;
}

} // namespace

// The history list undoes until a chosen step is on top: steps alike in name and size must
// still be told apart, and a step must stay itself while others come and go above it.
TEST_F(UndoManagerTest, StepsAreToldApartByIdentityNotByName)
{
    // Three one-action steps, all named "Move": they differ only by identity.
    for (int value = 1; value <= 3; ++value) {
        model->setValue(value);
        um->setActionName(QStringLiteral("Move"));
        endTurn();
    }
    const QList<pf::UndoGroup> steps = um->undoStack();
    ASSERT_EQ(steps.size(), 3);
    EXPECT_NE(steps[0], steps[1]);
    EXPECT_NE(steps[1], steps[2]);
    // A recorded step carries a nonzero identity.
    EXPECT_NE(steps[0].identity(), 0u);
    // peekUndo is the top of undoStack, its last entry.
    EXPECT_EQ(um->peekUndo(), steps[2]);

    // Renaming the top step keeps it the same step.
    um->setActionName(QStringLiteral("Nudge"));
    EXPECT_EQ(um->peekUndo(), steps[2]);
    EXPECT_EQ(um->peekUndo()->actionName(), "Nudge");

    // Undo until the first step is on top, as the history list steps back.
    int undone = 0;
    // Comparing by identity stops at steps[0], even though every step has the same name and size.
    while (um->canUndo() && um->peekUndo() != steps[0]) {
        um->undo();
        ++undone;
    }
    // Two undos from 3 reach 1.
    EXPECT_EQ(undone, 2);
    EXPECT_EQ(model->value(), 1);
    EXPECT_EQ(um->undoStack(), QList<pf::UndoGroup>{steps[0]});
    // The undone steps became new redo steps, each its own.
    const QList<pf::UndoGroup> redo = um->redoStack();
    ASSERT_EQ(redo.size(), 2);
    EXPECT_NE(redo[0], redo[1]);
    // Each replay builds a fresh redo step, so none carries an identity from the undo stack.
    EXPECT_FALSE(steps.contains(redo[0]) || steps.contains(redo[1]));

    // Redo until the older of them is next: one redo.
    int redone = 0;
    // redoStack is oldest first: redo[1], the step back to 2, is on top, and redo[0] is the step
    // back to 3, so one redo brings redo[0] to the top.
    while (um->canRedo() && um->peekRedo() != redo[0]) {
        um->redo();
        ++redone;
    }
    EXPECT_EQ(redone, 1);
    EXPECT_EQ(model->value(), 2);
    // The step below the replays keeps its identity throughout.
    EXPECT_EQ(um->undoStack().first(), steps[0]) << "a step below keeps its identity";
}

TEST_F(UndoManagerTest, ExplodingTheTopStepMakesNewStepsOfOneAction)
{
    // One step of three addItem calls, holding three removeItem: actions.
    um->beginUndoGrouping();
    model->addItem(1);
    model->addItem(2);
    model->addItem(3);
    um->setActionName(QStringLiteral("Add"));
    um->endUndoGrouping();
    const pf::UndoGroup whole = *um->peekUndo();
    // Splits the step into one step per action, oldest at the bottom and newest on top, each with
    // the old name and a fresh identity.
    ASSERT_TRUE(um->explodeTopUndoStep());
    const QList<pf::UndoGroup> pieces = um->undoStack();
    EXPECT_EQ(actionNames(pieces), (QStringList{"Add", "Add", "Add"}));
    EXPECT_EQ(actionCounts(pieces), (QList<int>{1, 1, 1}));
    const QList<quint64> ids = identities(pieces);
    EXPECT_EQ(QSet<quint64>(ids.begin(), ids.end()).size(), 3);
    EXPECT_FALSE(pieces.contains(whole)) << "the whole step is gone";
    um->undo();
    // The top piece is removeItem: 3, the newest action, so one undo leaves 1 and 2.
    EXPECT_EQ(model->items(), (QList<int>{1, 2}));
}
