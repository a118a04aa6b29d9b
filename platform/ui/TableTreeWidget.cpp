/*
 * Hosts a table's rows in a QTreeView driven by the table: a model and selection model built on
 * the table present its rows, and the header stays hidden because the table sets the widths. User
 * actions go back to the table, expansion toggles, clicks, cell tracking, editing, double actions,
 * tool tips and drags, while the table pushes its own state in through applyExpansion,
 * showSelection and the style setters. m_applyingExpansion keeps expansion pushed by the table
 * from being sent back to it as a toggle.
 */
#include "platform/ui/TableTreeWidget.h"

#include "platform/ui/Event.h"
#include "platform/ui/TableItemDelegate.h"
#include "platform/ui/TableItemModel.h"
#include "platform/ui/TableSelectionModel.h"
#include "platform/ui/TableView.h"

#include <QCursor>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>

namespace pf {

TableTreeWidget::TableTreeWidget(TableView& table)
    : QTreeView(&table), m_table(table), m_model(new TableItemModel(table, this))
{
    setModel(m_model);
    m_selection = new TableSelectionModel(table, *m_model);
    QItemSelectionModel* old = selectionModel();
    setSelectionModel(m_selection);
    // The default selection model the view made is replaced, then deleted.
    delete old;
    setItemDelegate(new TableItemDelegate(table, *m_model, this));
    setFrameShape(QFrame::NoFrame);
    setSelectionBehavior(SelectRows);
    setSelectionMode(ExtendedSelection);
    setUniformRowHeights(false);
    setAllColumnsShowFocus(true);
    setExpandsOnDoubleClick(false);
    setEditTriggers(DoubleClicked | EditKeyPressed | SelectedClicked);
    // Drops go to the table, which asks its data source.
    setDragDropMode(DragOnly);
    // Both the widget and its viewport refuse drops.
    setAcceptDrops(false);
    viewport()->setAcceptDrops(false);
    // Starts flat: no outline column, no indentation.
    applyOutlineStyle(-1, 0);

    // The table sets every width itself, the last column's included.
    header()->setStretchLastSection(false);
    header()->setSectionsMovable(false);
    header()->setMinimumSectionSize(0);
    header()->hide();
    connect(this, &QTreeView::expanded, this, [this](const QModelIndex& index) { expansionToggled(index, true); });
    connect(this, &QTreeView::collapsed, this, [this](const QModelIndex& index) { expansionToggled(index, false); });
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { m_table.rowWidgetScrolled(); });
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { m_table.rowWidgetScrolled(); });
}

void TableTreeWidget::applyOutlineStyle(int outlineColumn, double indentation)
{
    // A negative outlineColumn means a flat table: no decoration, indentation or expanding, and
    // treePosition falls back to 0.
    setRootIsDecorated(outlineColumn >= 0);
    setIndentation(outlineColumn >= 0 ? qRound(indentation) : 0);
    setTreePosition(std::max(0, outlineColumn));
    setItemsExpandable(outlineColumn >= 0);
}

void TableTreeWidget::applyHighlightStyle()
{
    // The source-list style gets a fixed base color; any other style goes back to a default
    // palette wholesale.
    const bool sourceList = m_table.selectionHighlightStyle() == TableView::SelectionHighlightStyle::SourceList;
    setAlternatingRowColors(false);
    QPalette p = palette();
    if (sourceList)
        p.setColor(QPalette::Base, QColor(232, 236, 241));
    else
        p = QPalette();
    setPalette(p);
}

void TableTreeWidget::applyExpansion()
{
    // Set around the walk so the expanded and collapsed signals it causes are not relayed to the
    // table.
    m_applyingExpansion = true;
    applyExpansion(m_table.rowTree().root());
    m_applyingExpansion = false;
}

void TableTreeWidget::applyExpansion(TableRowTree::Node* node)
{
    // Walks only loaded lists, so it never makes the tree load children.
    if (!node->loaded)
        return;
    for (const auto& child : node->children) {
        const QModelIndex index = m_model->indexForNode(child.get());
        // Only differences are applied, so signals fire only for real changes.
        if (isExpanded(index) != child->expanded)
            setExpanded(index, child->expanded);
        applyExpansion(child.get());
    }
}

void TableTreeWidget::expansionToggled(const QModelIndex& index, bool expanded)
{
    if (m_applyingExpansion)
        return;
    m_table.rowWidgetToggledExpansion(m_model->nodeForIndex(index), expanded);
}

void TableTreeWidget::showSelection()
{
    m_selection->showTableSelection();
}

bool TableTreeWidget::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event)
{
    const int row = m_model->rowForIndex(index);
    // Refused for an unknown row, a trigger not enabled, or a cell the table says cannot be
    // edited.
    if (row < 0 || !(trigger & editTriggers()) || !m_table.isCellEditable(index.column(), row))
        return false;
    std::optional<Event> pfEvent = event ? Event::fromQt(event, viewport()) : std::nullopt;
    // The table runs the editing itself; the answer is true only if it ended up editing this row.
    m_table.editColumn(index.column(), row, false, pfEvent ? &*pfEvent : nullptr);
    return m_table.editedRow() == row;
}

void TableTreeWidget::noteClick(const QMouseEvent* event)
{
    // Records the click in table coordinates, so clickedRow is current for the checks below.
    m_table.noteClick(m_table.tablePointFromRowWidget(event->position()));
}

void TableTreeWidget::mousePressEvent(QMouseEvent* event)
{
    noteClick(event);
    // A context click shows the table's menu and leaves the selection alone.
    if (event->button() == Qt::RightButton) {
        event->accept();
        return;
    }
    // A group row takes no part in the selection: clicking it leaves the selection as it is.
    const QModelIndex pressed = indexAt(event->position().toPoint());
    // A press left of the cell's visual rect is taken as being on the disclosure control, which
    // falls through to QTreeView to toggle expansion.
    const bool onDisclosure = pressed.isValid() && event->position().x() < visualRect(pressed).left();
    if (!onDisclosure && m_table.clickedRow() >= 0 && m_table.isGroupRow(m_table.clickedRow())) {
        event->accept();
        return;
    }
    // A check box (or any cell that tracks clicks) takes the press in any row.
    if (!onDisclosure && event->button() == Qt::LeftButton
        && m_table.trackCellMouseDown(m_table.tablePointFromRowWidget(event->position()))) {
        event->accept();
        return;
    }
    QTreeView::mousePressEvent(event);
}

void TableTreeWidget::mouseMoveEvent(QMouseEvent* event)
{
    // While the table tracks a cell, drags go to it instead of QTreeView's selection dragging.
    if (m_table.isTrackingCell()) {
        m_table.trackCellMouseDragged(m_table.tablePointFromRowWidget(event->position()));
        event->accept();
        return;
    }
    QTreeView::mouseMoveEvent(event);
}

void TableTreeWidget::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_table.isTrackingCell()) {
        // The release ends the table's tracking and never reaches QTreeView.
        m_table.trackCellMouseUp(m_table.tablePointFromRowWidget(event->position()));
        event->accept();
        return;
    }
    QTreeView::mouseReleaseEvent(event);
}

bool TableTreeWidget::viewportEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::ToolTip: {
        auto* help = static_cast<QHelpEvent*>(event);
        // The event is always consumed, so only the table's tool tips show; empty text hides any
        // shown one.
        const QString text = m_table.toolTipForCellAt(m_table.tablePointFromRowWidget(QPointF(help->pos())));
        if (text.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), text, viewport());
        return true;
    }
    case QEvent::Resize: {
        // The base handles it first so the viewport already has its new size when the table is
        // told.
        const bool handled = QTreeView::viewportEvent(event);
        m_table.rowWidgetResized();
        return handled;
    }
    default: return QTreeView::viewportEvent(event);
    }
}

void TableTreeWidget::mouseDoubleClickEvent(QMouseEvent* event)
{
    noteClick(event);
    // With a double action set, it replaces QTreeView's handling of a left double click.
    if (event->button() == Qt::LeftButton && !m_table.doubleAction().isEmpty()) {
        m_table.performDoubleAction();
        event->accept();
        return;
    }
    QTreeView::mouseDoubleClickEvent(event);
}

void TableTreeWidget::startDrag(Qt::DropActions)
{
    QWidget* top = window();
    const QPointF windowPoint = Event::windowPointFromQt(top, QPointF(top->mapFromGlobal(QCursor::pos())));
    // Uses the current event if any, else builds a left drag at the cursor's window position; the
    // drop actions argument is ignored.
    const Event event = Event::current()
        ? *Event::current()
        : Event::mouseEvent(LeftMouseDragged, windowPoint, Event::currentModifierFlags(), Event::now(),
                            Event::windowNumberFor(this), 0, 1, 1.0);
    m_table.dragRows(m_table.selectedRowIndexes(), event);
}

void TableTreeWidget::paintEvent(QPaintEvent* event)
{
    QTreeView::paintEvent(event);
    const int row = m_table.dropHighlightRow();
    if (row < 0)
        return;
    // Table rects are in content coordinates, so the scroll offset is subtracted to draw in the
    // viewport.
    const QPointF offset(horizontalScrollBar()->value(), verticalScrollBar()->value());
    QPainter painter(viewport());
    painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
    const int rows = m_table.numberOfRows();
    if (m_table.dropHighlightIsAbove()) {
        // A row index at or past the end puts the line at the last row's bottom, or at 0 with no
        // rows.
        const double y =
            row < rows ? m_table.rectOfRow(row).top() : (rows > 0 ? m_table.rectOfRow(rows - 1).bottom() : 0);
        painter.drawLine(QPointF(0, y - offset.y()), QPointF(viewport()->width(), y - offset.y()));
    } else {
        painter.drawRoundedRect(m_table.rectOfRow(row).translated(-offset).adjusted(1, 1, -1, -1), 4, 4);
    }
}

} // namespace pf
