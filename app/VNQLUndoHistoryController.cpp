/*
 * Mirrors an undo manager's history in a list widget and steps the manager to a chosen row. The
 * manager is held weakly, and its change notifications drop the cached names and rebuild the list.
 * Choosing a row sets a target count of done steps. A timer then undoes or redoes one group per
 * tick until that count is reached, or until a step changes nothing. m_reloading makes selection
 * handling ignore anything reached while the list is being rebuilt.
 */
#include "app/VNQLUndoHistoryController.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UndoManager.h"

#include <QFont>
#include <QListWidget>
#include <QVBoxLayout>

VNQLUndoHistoryController::VNQLUndoHistoryController(QWidget* parent) : QWidget(parent)
{
    m_list = new QListWidget(this);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_list);
    // A click and an activation (Enter or double-click) lead to the same place. goToRow refuses
    // the current row, so firing both does no harm.
    connect(m_list, &QListWidget::itemClicked, this, [this] { goToSelectedHistoryAction(); });
    connect(m_list, &QListWidget::itemActivated, this, [this] { goToSelectedHistoryAction(); });
    m_timer.setInterval(kStepIntervalMs);
    connect(&m_timer, &QTimer::timeout, this, [this] { step(); });
}

VNQLUndoHistoryController::~VNQLUndoHistoryController()
{
    // Detaching removes the observers, whose callbacks capture this, before the widget goes away.
    setUndoManager(nullptr);
}

void VNQLUndoHistoryController::setUndoManager(pf::UndoManager* manager)
{
    // Stopping first means a target chosen for the old manager is never applied to the new one.
    stopStepping();
    auto& center = pf::NotificationCenter::defaultCenter();
    for (quint64 token : m_observations)
        center.removeObserver(token);
    m_observations.clear();
    // Only a weak reference is kept. If the manager is destroyed, undoManager() yields null and
    // the next reload shows an empty list.
    m_undoManager = manager ? manager->ref<pf::UndoManager>() : pf::Ref<pf::UndoManager>();
    // Invalidated before reload, so the new manager's stacks are read rather than the old cache.
    m_cacheValid = false;
    if (manager) {
        // Every change of either stack: a closed step, an undo, a redo, and the stacks emptied
        // (saving and closing clear them).
        for (const QString& name :
             {pf::RVUndoManagerDidCloseTopLevelGroup, pf::NSUndoManagerDidUndoChangeNotification,
              pf::NSUndoManagerDidRedoChangeNotification, pf::NSUndoManagerCheckpointNotification})
            m_observations.append(
                center.addObserver(name, manager, [this](const pf::Notification&) { undoUpdated(); }));
    }
    reload();
}

void VNQLUndoHistoryController::undoUpdated()
{
    m_cacheValid = false;
    reload();
}

QStringList VNQLUndoHistoryController::orderedUndoAndRedoTaskNames()
{
    if (m_cacheValid)
        return m_cachedTaskNames;
    m_cachedTaskNames.clear();
    if (pf::UndoManager* manager = undoManager()) {
        for (const pf::UndoGroup& group : manager->undoStack())
            m_cachedTaskNames.append(group.actionName());
        // The redo stack is walked from its end, so the next group to redo follows the last done
        // step directly.
        const QList<pf::UndoGroup> redo = manager->redoStack();
        for (auto it = redo.crbegin(); it != redo.crend(); ++it)
            m_cachedTaskNames.append(it->actionName());
    }
    m_cacheValid = true;
    return m_cachedTaskNames;
}

int VNQLUndoHistoryController::indexOfCurrentUndoPosition() const
{
    pf::UndoManager* manager = undoManager();
    // Worked: 3 done steps fill rows 0–2, so the current row is 2; with none done it is -1 and no
    // row is current.
    return manager ? manager->numberOfUndoActions() - 1 : -1;
}

void VNQLUndoHistoryController::reload()
{
    const QStringList names = orderedUndoAndRedoTaskNames();
    const int current = indexOfCurrentUndoPosition();
    // The flag is held across clearing and reselecting, so goToSelectedHistoryAction ignores
    // anything it receives during the rebuild.
    m_reloading = true;
    m_list->clear();
    // Undone rows differ from done ones by their slant alone, in the list's own size.
    QFont undone = m_list->font();
    undone.setItalic(true);
    for (int row = 0; row < names.size(); ++row) {
        auto* item = new QListWidgetItem(names[row], m_list);
        // Worked: 3 done and 2 undone steps give current 2, so rows 3 and 4 are italic.
        if (row > current)
            item->setFont(undone);
    }
    // With -1, nothing is selected. The bound check keeps a stale count from selecting a row that
    // does not exist.
    if (current >= 0 && current < m_list->count())
        m_list->setCurrentRow(current);
    m_reloading = false;
}

bool VNQLUndoHistoryController::goToRow(int row)
{
    pf::UndoManager* manager = undoManager();
    if (!manager)
        return false;
    // The range comes from the manager's counts rather than the list, so a list that has not been
    // reloaded cannot widen it.
    const int rows = manager->numberOfUndoActions() + manager->numberOfRedoActions();
    if (row < 0 || row >= rows || row == indexOfCurrentUndoPosition())
        return false;
    // Worked: with 3 done and 2 undone, row 0 sets a target of 1 and takes two undos; row 4 sets a
    // target of 5 and takes two redos. The first step comes one interval after the click.
    m_targetUndoCount = row + 1;
    m_timer.start();
    return true;
}

void VNQLUndoHistoryController::goToSelectedHistoryAction()
{
    if (m_reloading)
        return;
    const QList<QListWidgetItem*> selected = m_list->selectedItems();
    // Nothing selected, or more than one row, starts no stepping.
    if (selected.size() != 1)
        return;
    goToRow(m_list->row(selected.front()));
}

void VNQLUndoHistoryController::step()
{
    pf::UndoManager* manager = undoManager();
    // A target of -1 means nothing is in progress. A manager that has gone away also ends the
    // stepping.
    if (!manager || m_targetUndoCount < 0) {
        stopStepping();
        return;
    }
    const int done = manager->numberOfUndoActions();
    const int undone = manager->numberOfRedoActions();
    // If neither move is possible (target reached, or the stack needed is empty), the stepping
    // ends.
    if (done > m_targetUndoCount && manager->canUndo())
        manager->undo();
    else if (done < m_targetUndoCount && manager->canRedo())
        manager->redo();
    else {
        stopStepping();
        return;
    }
    // A step that changed neither stack would repeat for ever: stop there.
    const bool moved = manager->numberOfUndoActions() != done || manager->numberOfRedoActions() != undone;
    // Stopping as soon as the target is reached saves the timer one idle tick.
    if (!moved || manager->numberOfUndoActions() == m_targetUndoCount)
        stopStepping();
}

void VNQLUndoHistoryController::stopStepping()
{
    m_timer.stop();
    // -1 is the marker step() treats as having no target.
    m_targetUndoCount = -1;
}
