/*
 * Collects undo actions into groups and replays closed groups as undo and redo steps. A
 * registration goes through addAction into the innermost open group. When none is open and
 * grouping by event is on, it opens one and queues a close for the end of the event-loop turn,
 * guarded by a serial so a stale close does nothing. Closing a nested group moves its actions into
 * its parent; closing the outermost pushes a step onto the undo stack, or onto the redo stack
 * while undoing, trimmed to the levels of undo. replay pops a step, opens a group named like it
 * and runs its actions newest first with m_undoing or m_redoing set, so what they register becomes
 * the opposite step.
 */
#include "platform/foundation/UndoManager.h"

#include "platform/foundation/Exception.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"

#include <QCoreApplication>
#include <QObject>

#include <atomic>

PF_DEFINE_CLASS_NAMED(pf::UndoManager, pf::Object, "pf::UndoManager")
{
    using M = pf::UndoManager;
    b.method("undo", &M::undo);
    b.method("redo", &M::redo);
    b.method("canUndo", &M::canUndo);
    b.method("canRedo", &M::canRedo);
    b.method("isUndoing", &M::isUndoing);
    b.method("isRedoing", &M::isRedoing);
    b.method("beginUndoGrouping", &M::beginUndoGrouping);
    b.method("endUndoGrouping", &M::endUndoGrouping);
    b.method("groupingLevel", &M::groupingLevel);
    b.method("setActionName:", &M::setActionName);
    b.method("undoActionName", &M::undoActionName);
    b.method("redoActionName", &M::redoActionName);
    b.method("undoMenuItemTitle", &M::undoMenuItemTitle);
    b.method("redoMenuItemTitle", &M::redoMenuItemTitle);
    b.method("disableUndoRegistration", &M::disableUndoRegistration);
    b.method("enableUndoRegistration", &M::enableUndoRegistration);
    b.method("isUndoRegistrationEnabled", &M::isUndoRegistrationEnabled);
    b.method("removeAllActions", &M::removeAllActions);
    b.method("disableUndoTaskCoalescing", &M::disableUndoTaskCoalescing);
    b.method("enableUndoTaskCoalescing", &M::enableUndoTaskCoalescing);
    b.property("levelsOfUndo", &M::levelsOfUndo, &M::setLevelsOfUndo);
    b.property("groupsByEvent", &M::groupsByEvent, &M::setGroupsByEvent);
}

namespace pf {

namespace {

// "setValue:": an operation that puts back a whole state, so a later registration of it
// within one group adds nothing to the oldest.
bool isSetterSelector(const QString& selector)
{
    // For example "setWidth:" passes; "setWidth:height:" has two colons, "settle:" has a lowercase
    // fourth character and "set:" is too short, so none of these coalesce.
    return selector.size() > 4 && selector.startsWith(QLatin1String("set")) && selector.at(3).isUpper()
        && selector.endsWith(QLatin1Char(':')) && selector.count(QLatin1Char(':')) == 1;
}

bool sameOwner(const std::weak_ptr<void>& a, const std::weak_ptr<void>& b)
{
    // Neither precedes the other exactly when both share a control block; two empty tokens also
    // count as the same owner.
    return !a.owner_before(b) && !b.owner_before(a);
}

// Clears the flag however the scope is left, including by an exception.
struct FlagReset {
    bool& flag;
    ~FlagReset() { flag = false; }
};

} // namespace

bool UndoManager::Action::hasTarget(const Reflective* object, const std::weak_ptr<void>& token) const
{
    // The token tells apart a later object that happens to live at a dead target's address.
    return target == object && sameOwner(alive, token);
}

void UndoManager::Action::run() const
{
    // A gone target makes the action do nothing, so a replayed step can run fewer actions than it
    // holds.
    if (!targetAlive())
        return;
    // An action may drop the last reference to its own target; keep it alive until it returns.
    Ref<Object> keepAlive;
    // keepAlive stays null for a target that is not an Object or is not owned by a shared pointer.
    if (auto* object = dynamic_cast<Object*>(target))
        keepAlive = object->weak_from_this().lock();
    if (function)
        function();
    else
        target->perform(selector, arguments);
}

QString UndoManager::Action::description() const
{
    const QString what = function ? QStringLiteral("(function)") : selector;
    const QString on = targetAlive() ? target->className() : QStringLiteral("(target gone)");
    return QStringLiteral("%1 on %2").arg(what, on);
}

void UndoManager::InvocationRecorder::record(const QString& selector, const QVariantList& arguments)
{
    PF_PARAMETER_ASSERT(m_target);
    PF_PARAMETER_ASSERT(!selector.isEmpty());
    // Checked at registration, so a bad selector fails where it was registered rather than later
    // at undo.
    if (!m_target->respondsTo(selector))
        throw InvalidArgumentException(
            QStringLiteral("%1 does not respond to %2 registered for undo").arg(m_target->className(), selector));
    Action action;
    action.target = m_target;
    action.alive = m_target->livenessToken();
    action.selector = selector;
    action.arguments = arguments;
    m_manager->addAction(std::move(action));
}

UndoManager::UndoManager() : m_turnReceiver(std::make_unique<QObject>())
{
}

quint64 UndoManager::nextGroupIdentity()
{
    // Shared by every manager and atomic, so identities stay distinct across managers and threads;
    // the first is 1, leaving 0 for none.
    static std::atomic<quint64> last{0};
    return ++last;
}

UndoManager::~UndoManager() = default;

void UndoManager::registerUndo(Reflective* target, const QString& selector, const QVariant& argument)
{
    prepareWithInvocationTarget(target).record(selector, {argument});
}

void UndoManager::registerUndo(Reflective* target, std::function<void()> function)
{
    PF_PARAMETER_ASSERT(target);
    PF_PARAMETER_ASSERT(function);
    Action action;
    action.target = target;
    action.alive = target->livenessToken();
    action.function = std::move(function);
    addAction(std::move(action));
}

UndoManager::InvocationRecorder UndoManager::prepareWithInvocationTarget(Reflective* target)
{
    PF_PARAMETER_ASSERT(target);
    return InvocationRecorder(this, target);
}

void UndoManager::addAction(Action action)
{
    // A disabled manager drops the action before any group is opened, so no empty event group is
    // left behind.
    if (!isUndoRegistrationEnabled())
        return;
    if (m_openGroups.empty()) {
        // With grouping by event off this raises instead of opening a group.
        PF_ASSERT(m_groupsByEvent, "undo registration of %s with no undo group open",
                  qUtf8Printable(action.description()));
        openGroupForEvent();
    }
    // A fresh change makes the undone steps unreachable; changes made by undoing or redoing
    // are the steps themselves.
    if (!m_undoing && !m_redoing)
        m_redoStack.clear();

    Group& group = m_openGroups.back();
    // Example: setWidth: with 10, then setWidth: with 12 on the same target in one group keeps
    // only the first, so undo restores 10. Only the last action is compared, so any registration
    // in between breaks the run.
    if (m_coalescing && !action.function && action.arguments.size() == 1 && isSetterSelector(action.selector)
        && !group.actions.empty()) {
        const Action& last = group.actions.back();
        if (!last.function && last.selector == action.selector && last.hasTarget(action.target, action.alive))
            return;
    }
    group.actions.push_back(std::move(action));
}

void UndoManager::beginUndoGrouping()
{
    openGroup(QString());
}

void UndoManager::openGroup(const QString& name)
{
    // A checkpoint is posted only when opening a nested group, not for a new top-level one.
    if (!m_openGroups.empty())
        post(NSUndoManagerCheckpointNotification);
    Group group;
    group.name = name;
    m_openGroups.push_back(std::move(group));
    post(NSUndoManagerDidOpenUndoGroupNotification);
}

void UndoManager::endUndoGrouping()
{
    PF_ASSERT(!m_openGroups.empty(), "endUndoGrouping with no undo group open");
    post(NSUndoManagerCheckpointNotification);
    post(NSUndoManagerWillCloseUndoGroupNotification);

    Group group = std::move(m_openGroups.back());
    m_openGroups.pop_back();
    bool stepAdded = false;
    if (!m_openGroups.empty()) {
        Group& parent = m_openGroups.back();
        // An empty nested group adds nothing and its name is dropped, so naming an empty inner
        // group leaves the parent's name alone.
        if (!group.actions.empty()) {
            std::move(group.actions.begin(), group.actions.end(), std::back_inserter(parent.actions));
            // The name given last describes what the user did.
            if (!group.name.isEmpty())
                parent.name = group.name;
        }
    } else {
        // Clearing the serial makes any queued end-of-turn close for this group a no-op.
        m_eventGroupSerial = 0;
        if (!group.actions.empty()) {
            // While redoing m_undoing is false, so the step lands on the undo stack; pushStep
            // trims the oldest steps past the levels of undo.
            pushStep(m_undoing ? m_redoStack : m_undoStack, std::move(group));
            stepAdded = true;
        }
    }
    post(NSUndoManagerDidCloseUndoGroupNotification);
    // Posted after the generic close notification, and only when a step was really added.
    if (stepAdded)
        post(RVUndoManagerDidCloseTopLevelGroup);
}

void UndoManager::openGroupForEvent()
{
    openGroup(QString());
    // Each event group gets a new serial, e.g. 3 then 4; a queued close carrying 3 then finds
    // m_eventGroupSerial at 4 or 0 and returns.
    const quint64 serial = ++m_lastEventGroupSerial;
    m_eventGroupSerial = serial;
    QMetaObject::invokeMethod(
        m_turnReceiver.get(), [this, serial] { closeGroupForEvent(serial); }, Qt::QueuedConnection);
}

void UndoManager::closeGroupForEvent(quint64 serial)
{
    if (serial != m_eventGroupSerial)
        return; // closed already, by undo, redo or an explicit end
    // Requeued rather than closed, so the outer group stays open turn after turn until the inner
    // ones end.
    if (groupingLevel() > 1) {
        // A group begun inside it spans turns (a drag); the outer group waits for it.
        QMetaObject::invokeMethod(
            m_turnReceiver.get(), [this, serial] { closeGroupForEvent(serial); }, Qt::QueuedConnection);
        return;
    }
    // Nothing may be thrown into the event loop.
    try {
        endUndoGrouping();
    } catch (const std::exception& e) {
        PF_WARN("closing the undo group at the end of the event-loop turn failed: %s", e.what());
    }
}

void UndoManager::undo()
{
    replay(m_undoStack, true);
}

void UndoManager::redo()
{
    replay(m_redoStack, false);
}

void UndoManager::replay(std::vector<Group>& from, bool undoing)
{
    const char* what = undoing ? "undo" : "redo";
    PF_ASSERT(!m_undoing && !m_redoing, "%s while %s", what, m_undoing ? "undoing" : "redoing");
    // An open top-level group is closed first, so registrations still pending become a step before
    // the replay.
    if (groupingLevel() == 1)
        endUndoGrouping();
    PF_ASSERT(groupingLevel() == 0, "%s with nested undo groups open", what);
    if (from.empty())
        return;

    post(undoing ? NSUndoManagerWillUndoChangeNotification : NSUndoManagerWillRedoChangeNotification);
    // The step leaves its stack before any action runs, so a failing action still consumes it.
    const Group group = std::move(from.back());
    from.pop_back();
    std::exception_ptr failure;
    {
        // The flag keeps registrations from clearing the redo stack and makes endUndoGrouping
        // choose the opposite stack; reset clears it before the Did notification.
        bool& flag = undoing ? m_undoing : m_redoing;
        flag = true;
        FlagReset reset{flag};
        try {
            // What the actions register is the opposite step, named like this one.
            openGroup(group.name);
            // Newest first, the reverse of the order the changes were registered in.
            for (auto action = group.actions.rbegin(); action != group.actions.rend(); ++action)
                action->run();
        } catch (...) {
            failure = std::current_exception();
        }
        // Also after a failure: the inverses of what did run must stay reachable.
        closeGroupsAfterReplay();
    }
    post(undoing ? NSUndoManagerDidUndoChangeNotification : NSUndoManagerDidRedoChangeNotification);
    if (failure)
        std::rethrow_exception(failure);
}

void UndoManager::closeGroupsAfterReplay()
{
    // An action that left groups open must not leave the manager unable to undo again.
    while (!m_openGroups.empty())
        endUndoGrouping();
}

bool UndoManager::canUndo() const
{
    // Nested groups or a replay in progress would make undo() raise, so nothing counts as undoable
    // then.
    if (m_undoing || m_redoing || groupingLevel() > 1)
        return false;
    // Matches replay, which would first close this group into a step.
    if (groupingLevel() == 1 && !m_openGroups.front().actions.empty())
        return true;
    return !m_undoStack.empty();
}

bool UndoManager::canRedo() const
{
    return !m_undoing && !m_redoing && groupingLevel() <= 1 && !m_redoStack.empty();
}

void UndoManager::setActionName(const QString& name)
{
    // While replaying, the open group is the step being built, so the name goes to the opposite
    // step.
    if (!m_openGroups.empty())
        m_openGroups.back().name = name;
    else if (!m_undoStack.empty())
        m_undoStack.back().name = name;
}

QString UndoManager::undoActionName() const
{
    // Mirrors canUndo: an open top-level group with actions is the step undo() would replay.
    if (groupingLevel() == 1 && !m_undoing && !m_redoing && !m_openGroups.front().actions.empty())
        return m_openGroups.front().name;
    return m_undoStack.empty() ? QString() : m_undoStack.back().name;
}

QString UndoManager::redoActionName() const
{
    return m_redoStack.empty() ? QString() : m_redoStack.back().name;
}

QString UndoManager::undoMenuItemTitle() const
{
    return undoMenuTitleForUndoActionName(undoActionName());
}

QString UndoManager::redoMenuItemTitle() const
{
    const QString name = redoActionName();
    // Both titles go through the "pf::UndoManager" translation context.
    if (name.isEmpty())
        return QCoreApplication::translate("pf::UndoManager", "Redo");
    return QCoreApplication::translate("pf::UndoManager", "Redo %1").arg(name);
}

QString UndoManager::undoMenuTitleForUndoActionName(const QString& actionName) const
{
    if (actionName.isEmpty())
        return QCoreApplication::translate("pf::UndoManager", "Undo");
    return QCoreApplication::translate("pf::UndoManager", "Undo %1").arg(actionName);
}

void UndoManager::disableUndoRegistration()
{
    // Counted rather than a flag, so nested disable and enable pairs from different callers
    // compose.
    ++m_disableCount;
}

void UndoManager::enableUndoRegistration()
{
    PF_ASSERT(m_disableCount > 0, "enableUndoRegistration without a matching disableUndoRegistration");
    --m_disableCount;
}

void UndoManager::setLevelsOfUndo(int levels)
{
    PF_PARAMETER_ASSERT(levels >= 0);
    m_levelsOfUndo = levels;
    trim(m_undoStack);
    trim(m_redoStack);
}

void UndoManager::pushStep(std::vector<Group>& stack, Group group)
{
    stack.push_back(std::move(group));
    trim(stack);
}

void UndoManager::trim(std::vector<Group>& stack) const
{
    // Example: with levels 3 and 5 steps, the 2 oldest at the front are erased and the 3 newest
    // kept; levels 0 keeps all.
    if (m_levelsOfUndo > 0 && stack.size() > size_t(m_levelsOfUndo))
        stack.erase(stack.begin(), stack.end() - m_levelsOfUndo);
}

void UndoManager::removeAllActions()
{
    m_undoStack.clear();
    m_redoStack.clear();
    // Open groups are emptied but not closed, so callers' matching endUndoGrouping calls still
    // find them.
    for (Group& group : m_openGroups)
        group.actions.clear();
    // Lists of the history (the undo history panel) learn that the stacks are gone.
    post(NSUndoManagerCheckpointNotification);
}

void UndoManager::removeAllActionsWithTarget(const Reflective* target)
{
    if (!target)
        return;
    // Taken once from the target, so an action whose dead target's address was reused by this
    // object is kept.
    const std::weak_ptr<void> token = target->livenessToken();
    auto removeFrom = [&](Group& group) {
        std::erase_if(group.actions, [&](const Action& action) { return action.hasTarget(target, token); });
    };
    for (auto* stack : {&m_undoStack, &m_redoStack}) {
        for (Group& group : *stack)
            removeFrom(group);
        // Emptied steps leave the stacks, but open groups stay even when empty.
        std::erase_if(*stack, [](const Group& group) { return group.actions.empty(); });
    }
    for (Group& group : m_openGroups)
        removeFrom(group);
    post(NSUndoManagerCheckpointNotification);
}

QList<UndoGroup> UndoManager::undoStack() const
{
    QList<UndoGroup> groups;
    for (const Group& group : m_undoStack)
        groups.append(group.snapshot());
    return groups;
}

QList<UndoGroup> UndoManager::redoStack() const
{
    QList<UndoGroup> groups;
    for (const Group& group : m_redoStack)
        groups.append(group.snapshot());
    return groups;
}

std::optional<UndoGroup> UndoManager::peekUndo() const
{
    if (m_undoStack.empty())
        return std::nullopt;
    return m_undoStack.back().snapshot();
}

std::optional<UndoGroup> UndoManager::peekRedo() const
{
    if (m_redoStack.empty())
        return std::nullopt;
    return m_redoStack.back().snapshot();
}

QString UndoManager::dumpState() const
{
    // Written after every change, so it stays short whatever the history holds: the newest
    // steps and each one's first actions, with counts of the rest.
    QString text;
    auto dumpGroup = [&text](const Group& group, const QString& label) {
        const QString name =
            group.name.isEmpty() ? QStringLiteral("(unnamed)") : QLatin1Char('"') + group.name + QLatin1Char('"');
        text += QStringLiteral("  %1 %2, %3 action(s)\n").arg(label, name).arg(group.actions.size());
        size_t listed = 0;
        // Newest actions are listed first, the order undo runs them in.
        for (auto action = group.actions.rbegin(); action != group.actions.rend() && listed < kDumpedActionsPerStep;
             ++action, ++listed)
            text += QStringLiteral("      %1\n").arg(action->description());
        if (group.actions.size() > listed)
            text += QStringLiteral("      ... %1 more action(s)\n").arg(group.actions.size() - listed);
    };
    auto dumpStack = [&](const std::vector<Group>& stack, const QString& title) {
        text += QStringLiteral("%1: %2 step(s), next first\n").arg(title).arg(stack.size());
        const size_t shown = std::min(stack.size(), kDumpedSteps);
        // Walks from the top of the stack down, labelling the top step 1; e.g. 25 steps show 1. to
        // 20. and then 5 older.
        for (size_t i = stack.size(); i > stack.size() - shown; --i)
            dumpGroup(stack[i - 1], QStringLiteral("%1.").arg(stack.size() - i + 1));
        if (stack.size() > shown)
            text += QStringLiteral("  ... %1 older step(s)\n").arg(stack.size() - shown);
    };
    dumpStack(m_undoStack, QStringLiteral("Undo stack"));
    dumpStack(m_redoStack, QStringLiteral("Redo stack"));
    text += QStringLiteral("Open groups: %1, innermost last\n").arg(m_openGroups.size());
    for (size_t i = 0; i < m_openGroups.size(); ++i)
        dumpGroup(m_openGroups[i], QStringLiteral("level %1").arg(i + 1));
    text += QStringLiteral("Registration %1 (disabled %2 time(s)), coalescing %3, levels of undo %4%5%6\n")
                .arg(isUndoRegistrationEnabled() ? QStringLiteral("enabled") : QStringLiteral("disabled"))
                .arg(m_disableCount)
                .arg(m_coalescing ? QStringLiteral("on") : QStringLiteral("off"))
                .arg(m_levelsOfUndo == 0 ? QStringLiteral("unlimited") : QString::number(m_levelsOfUndo))
                .arg(m_undoing ? QStringLiteral(", undoing") : QString())
                .arg(m_redoing ? QStringLiteral(", redoing") : QString());
    return text;
}

void UndoManager::post(const QString& name)
{
    NotificationCenter::defaultCenter().post(name, this);
}

UndoRegistrationDisabled::UndoRegistrationDisabled(UndoManager* manager) : m_manager(manager)
{
    // A null manager leaves the guard with nothing to do, and the destructor checks the same
    // pointer.
    if (m_manager)
        m_manager->disableUndoRegistration();
}

UndoRegistrationDisabled::~UndoRegistrationDisabled()
{
    if (!m_manager)
        return;
    // A destructor must not throw; enabling fails only when someone else enabled too often.
    try {
        m_manager->enableUndoRegistration();
    } catch (const std::exception& e) {
        PF_WARN("re-enabling undo registration failed: %s", e.what());
    }
}

} // namespace pf

bool pf::UndoManager::explodeTopUndoStep()
{
    // A step of fewer than two actions has nothing to split.
    if (m_undoing || m_redoing || !m_openGroups.empty() || m_undoStack.empty() || m_undoStack.back().actions.size() < 2)
        return false;
    Group top = std::move(m_undoStack.back());
    m_undoStack.pop_back();
    // Undoing runs a step's actions newest first, so the oldest action goes lowest.
    for (Action& action : top.actions) {
        Group piece;
        piece.name = top.name;
        piece.actions.push_back(std::move(action));
        // push_back rather than pushStep, so trim never runs and no older step is dropped.
        m_undoStack.push_back(std::move(piece));
    }
    return true;
}
