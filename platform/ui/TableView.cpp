/*
 * Shows rows from a data source in one of two bodies, either a cell-based tree widget or a layout
 * of row views; buildBody keeps exactly one of them and rebuilds it whenever the mode changes. Row
 * structure lives in a TableRowTree that asks the table itself, as its TableRowSource, for
 * children. Row positions are cached as running row tops. Selection is an IndexSet of row numbers
 * that is mapped again through items or nodes after each reload or splice. Most data source and
 * delegate calls go through small wrappers that cope with either being absent. Editing,
 * button-cell click tracking, dragging out and drops each keep their own state, and reloads and
 * splices cancel editing and tracking first.
 */
#include "platform/ui/TableView.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/graphics/Image.h"
#include "platform/ui/ActionCell.h"
#include "platform/ui/Application.h"
#include "platform/ui/ButtonCell.h"
#include "platform/ui/FieldEditor.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Menu.h"
#include "platform/ui/Pasteboard.h"
#include "platform/ui/TableCellEditor.h"
#include "platform/ui/TableCellTracker.h"
#include "platform/ui/TableHeaderView.h"
#include "platform/ui/TableItemModel.h"
#include "platform/ui/TableRowView.h"
#include "platform/ui/TableRowViewLayout.h"
#include "platform/ui/TableTreeWidget.h"
#include "platform/ui/TableViewDelegate.h"
#include "platform/ui/TextField.h"

#include <QCursor>
#include <QHeaderView>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

PF_DEFINE_CLASS_NAMED(pf::TableView, pf::View, "pf::TableView")
{
}

namespace pf {

namespace {

// Qt dynamic property name under which makeViewWithIdentifier stamps each factory-made view with
// its identifier, so identifierOfView can read it back later.
const char* const kIdentifierProperty = "pfUserInterfaceIdentifier";

} // namespace

TableView::TableView(QWidget* parent)
    : View(parent), m_tree(std::make_unique<TableRowTree>(static_cast<TableRowSource&>(*this)))
{
    setFocusPolicy(Qt::StrongFocus);
    // The header is made before buildBody because buildBody ends in updateBoundsForScroll and
    // layoutHeader, which read m_headerView; the 100 width is only a start, since layoutHeader
    // sets the frame to the table's width.
    m_headerView = new TableHeaderView(QRectF(0, 0, 100, TableHeaderView::kDefaultHeight));
    addSubview(m_headerView);
    m_headerView->setTableView(this);
    buildBody();
}

TableView::~TableView()
{
    // Runs first so that no teardown below reaches a data source or delegate that may already be
    // destroyed.
    prepareForDestruction();
    // Row views and the model ask the table for rows while they go.
    m_rowViews.reset();
    // Deleted after the row views; m_treeWidget is nulled so that no later call sees a dangling
    // pointer.
    delete m_treeWidget;
    m_treeWidget = nullptr;
}

void TableView::prepareForDestruction()
{
    // Guarded so the destructor may call this again after an earlier explicit call.
    if (m_destroying)
        return;
    // From here on numberOfChildren and dataSourceValue return nothing, even before the pointers
    // below are cleared.
    m_destroying = true;
    // The data source and delegate may already be gone: nothing may ask them from here on.
    m_dataSource = nullptr;
    m_delegate = nullptr;
    // Editing and click tracking end after the delegate is cleared, so neither can call back into
    // it.
    abortEditing();
    m_tracker.reset();
}

void TableView::setViewBased(bool viewBased)
{
    // Setting the current mode again does nothing; a real switch throws away the old body, so the
    // rows must be loaded again into the new one.
    if (viewBased == m_viewBased)
        return;
    m_viewBased = viewBased;
    buildBody();
    reloadData();
}

void TableView::buildBody()
{
    // Only one body exists at a time: the old row-view layout and tree widget are both destroyed
    // before the mode chooses which one to make.
    m_rowViews.reset();
    delete m_treeWidget;
    m_treeWidget = nullptr;
    if (m_viewBased) {
        m_rowViews = std::make_unique<TableRowViewLayout>(*this);
    } else {
        m_treeWidget = new TableTreeWidget(*this);
        m_treeWidget->show();
        // Header widths and the outline column style are pushed into the new widget right away,
        // because it starts with defaults.
        syncHeader();
        outlineStyleChanged();
    }
    updateBoundsForScroll();
}

void TableView::setHeaderView(TableHeaderView* headerView)
{
    // A header replaced by another is detached and deleted, so the table owns the header it holds;
    // passing null leaves no header, and headerHeight then returns 0.
    if (headerView == m_headerView)
        return;
    if (m_headerView) {
        m_headerView->setTableView(nullptr);
        delete m_headerView.data();
    }
    m_headerView = headerView;
    if (m_headerView) {
        addSubview(m_headerView);
        m_headerView->setTableView(this);
    }
    updateBoundsForScroll();
}

void TableView::layoutHeader()
{
    // headerHeight is 0 in view-based mode, so the header is hidden there and the tree widget,
    // when present, fills the whole rect.
    const double height = headerHeight();
    if (m_headerView) {
        const bool shown = height > 0;
        m_headerView->setHidden(!shown);
        if (shown) {
            // Pinned to the top of the table's visible area, scrolling sideways with the rows.
            m_headerView->setFrame(QRectF(bounds().topLeft(), QSizeF(bounds().width(), height)));
            // Its bounds x follows the horizontal scroll, so the column titles line up with the
            // scrolled cells.
            m_headerView->setBoundsOrigin(QPointF(scrollOffsetX(), 0));
            m_headerView->raise();
            m_headerView->setNeedsDisplay(true);
        }
    }
    if (m_treeWidget) {
        // The widget sits below the header; for example, with a 23-high header in a 300-high table
        // it covers y 23 to 300. Geometry is set only when it differs, to avoid needless resize
        // events.
        const QRect area = rect().adjusted(0, qRound(height), 0, 0);
        if (m_treeWidget->geometry() != area)
            m_treeWidget->setGeometry(area);
    }
}

// --- Columns

void TableView::addTableColumn(const Ref<TableColumn>& column)
{
    // Null and duplicate columns are ignored; a column that belongs to another table is first
    // removed from that table.
    if (!column || m_columns.contains(column))
        return;
    if (TableView* old = column->tableView())
        old->removeTableColumn(column.get());
    m_columns.append(column);
    column->setTableView(this);
    // Null means the column set changed, which resets the whole item model rather than a single
    // column.
    columnDidChange(nullptr);
}

void TableView::removeTableColumn(TableColumn* column)
{
    const int index = indexOfColumn(column);
    if (index < 0)
        return;
    // The Ref keeps the column alive while it is detached, even if the list held the last
    // reference.
    const Ref<TableColumn> keep = m_columns.takeAt(index);
    keep->setTableView(nullptr);
    // A removed column must not stay highlighted, since highlightedTableColumn compares by
    // pointer.
    if (m_highlightedColumn == column)
        m_highlightedColumn = nullptr;
    columnDidChange(nullptr);
}

TableColumn* TableView::tableColumnWithIdentifier(const QString& identifier) const
{
    const int index = columnWithIdentifier(identifier);
    return index >= 0 ? m_columns[index].get() : nullptr;
}

// The first column with a matching identifier wins; -1 is returned when none matches.
int TableView::columnWithIdentifier(const QString& identifier) const
{
    for (int i = 0; i < m_columns.size(); ++i) {
        if (m_columns[i]->identifier() == identifier)
            return i;
    }
    return -1;
}

int TableView::indexOfColumn(const TableColumn* column) const
{
    for (int i = 0; i < m_columns.size(); ++i) {
        if (m_columns[i].get() == column)
            return i;
    }
    return -1;
}

void TableView::columnDidChange(TableColumn* column)
{
    // A non-null column refreshes only that column of the model, while null resets every cell; in
    // both cases widths, expansion and selection are then applied again to the widget.
    if (m_headerView)
        m_headerView->setNeedsDisplay(true);
    if (m_treeWidget) {
        if (column)
            m_treeWidget->itemModel().columnChanged(indexOfColumn(column));
        else
            m_treeWidget->itemModel().resetAll();
        syncHeader();
        m_treeWidget->applyExpansion();
        m_treeWidget->showSelection();
    }
    if (m_rowViews) {
        if (!column)
            m_rowViews->reloadAll();
        layoutRowViews(false);
    }
}

void TableView::syncHeader()
{
    // m_syncingHeader stops re-entry while sections are being resized; it is reset at the end, so
    // a nested call during the loop does nothing.
    if (!m_treeWidget || m_syncingHeader)
        return;
    m_syncingHeader = true;
    // The widget's own header stays hidden (the header view draws the headers) but still
    // sets the widths of the columns, the last one reaching the right edge.
    QHeaderView* header = m_treeWidget->header();
    for (int i = 0; i < m_columns.size(); ++i) {
        header->setSectionHidden(i, m_columns[i]->isHidden());
        const QRectF shown = rectOfColumn(i);
        // Hidden columns give a null rect and keep their old section width; only shown columns are
        // resized.
        if (!shown.isNull())
            header->resizeSection(i, qRound(shown.width()));
    }
    if (m_headerView)
        m_headerView->setNeedsDisplay(true);
    m_syncingHeader = false;
}

void TableView::rowWidgetResized()
{
    syncHeader();
    layoutHeader();
}

double TableView::visibleRowWidth() const
{
    // The viewport's width is used once it is laid out; before that, and in view-based mode, the
    // table's own width stands in.
    if (m_treeWidget && m_treeWidget->viewport()->width() > 0)
        return m_treeWidget->viewport()->width();
    return bounds().width();
}

// --- Data source and delegate

void TableView::setDataSource(TableViewDataSource* dataSource)
{
    // Every change reloads, since row count and values come from the data source.
    m_dataSource = dataSource;
    reloadData();
}

void TableView::setDelegate(TableViewDelegate* delegate)
{
    // The delegate decides row heights and group rows, so a new delegate needs a full reload too.
    m_delegate = delegate;
    reloadData();
}

int TableView::numberOfChildren(const QVariant& item)
{
    // Only the root, the invalid item, has children, which keeps the table flat; a negative count
    // is clamped to 0, and once destruction has started no rows are reported.
    return !item.isValid() && m_dataSource && !m_destroying ? std::max(0, m_dataSource->numberOfRowsInTableView(*this))
                                                            : 0;
}

QVariant TableView::childOfItem(int index, const QVariant&)
{
    // A row's item is its index, so items saved before a reload name the same row numbers
    // afterwards.
    return index;
}

// --- Rows

int TableView::numberOfRows()
{
    return m_tree->numberOfRows();
}

void TableView::reloadData()
{
    // Editing and tracking are cancelled before the rows they point at change, and the selection
    // is saved as items while the old nodes still exist.
    abortEditing();
    stopTrackingCell();
    const QVariantList selected = selectedItems();
    m_dropHighlightRow = -1;
    if (m_rowViews)
        m_rowViews->reloadAll();
    // The model's begin/end reset brackets the tree reload so the widget never reads a
    // half-rebuilt tree.
    if (m_treeWidget)
        m_treeWidget->itemModel().beginReset();
    m_tree->reloadAll();
    if (m_treeWidget)
        m_treeWidget->itemModel().endReset();
    rowsChanged(selected);
}

void TableView::reloadDataForRowIndexes(const IndexSet& rows, const IndexSet& columns)
{
    // Only marks cells as changed; the row count is not asked for again, so rows and columns must
    // still be in range.
    if (m_treeWidget) {
        rows.forEach([&](qint64 row) {
            columns.forEach([&](qint64 column) { m_treeWidget->itemModel().cellChanged(int(row), int(column)); });
        });
    }
    if (m_rowViews)
        m_rowViews->reloadCells(rows, columns);
}

void TableView::noteHeightOfRowsWithIndexesChanged(const IndexSet& rows)
{
    // The cached row tops are made stale, so the next geometry query adds up the heights again.
    m_geometryValid = false;
    if (m_treeWidget)
        rows.forEach([&](qint64 row) { m_treeWidget->itemModel().rowHeightChanged(int(row)); });
    // Rows of views grow and shrink over the open animation group's time (or the slide's).
    refreshRows(true);
}

void TableView::setRowHeight(double height)
{
    // Heights are clamped to at least 1, so 0 or -5 becomes 1.
    m_rowHeight = std::max(1.0, height);
    m_geometryValid = false;
    if (m_treeWidget)
        m_treeWidget->itemModel().allRowHeightsChanged();
    refreshRows();
}

bool TableView::isGroupRow(int row)
{
    // Out-of-range rows are never group rows, so the delegate is only asked about rows that exist.
    return row >= 0 && row < numberOfRows() && delegateIsGroupRow(row);
}

QVariantList TableView::selectedItems()
{
    QVariantList items;
    // Selected rows that no longer have a node are skipped.
    m_selection.forEach([&](qint64 row) {
        if (TableRowTree::Node* node = m_tree->nodeAtRow(int(row)))
            items.append(node->item);
    });
    return items;
}

void TableView::rowsChanged(const QVariantList& selectedItemsBefore)
{
    // Rows are renumbered and geometry made stale before the saved items are looked up again.
    m_tree->invalidateRows();
    m_geometryValid = false;
    IndexSet rows;
    for (const QVariant& item : selectedItemsBefore) {
        TableRowTree::Node* node = m_tree->findNode(item);
        // The root and nodes without a row are dropped, and an empty table keeps no selection.
        if (node && node != m_tree->root() && m_tree->numberOfRows() > 0 && node->row >= 0)
            rows.add(node->row);
    }
    if (m_treeWidget)
        m_treeWidget->applyExpansion();
    // The selection-change notification is sent only when the remapped set differs from the old
    // one.
    setSelectionInternal(rows, rows != m_selection);
    // Inside beginUpdates, layoutRowViews does nothing, so the row views wait for endUpdates to
    // lay out.
    refreshRows(m_updateDepth > 0);
}

void TableView::refreshRows(bool animate)
{
    if (m_treeWidget) {
        m_treeWidget->showSelection();
        m_treeWidget->viewport()->update();
    }
    if (m_rowViews)
        layoutRowViews(animate);
    updateBoundsForScroll();
    syncHeader();
}

void TableView::layoutRowViews(bool animate)
{
    // Skipped while updates are open; the final endUpdates calls refreshRows(true), which lays
    // them out once.
    if (m_rowViews && m_updateDepth == 0)
        m_rowViews->layout(animate);
}

// --- Geometry

double TableView::heightOfRow(int row)
{
    // A delegate height of 0 or below, or no delegate, means the table's default row height.
    const double height = delegateHeightOfRow(row);
    return height > 0 ? height : m_rowHeight;
}

void TableView::rebuildGeometry()
{
    // m_rowTops holds rows+1 running sums, so row r spans m_rowTops[r] to m_rowTops[r+1]; heights
    // 20, 30 and 20 give 0, 20, 50, 70.
    const int rows = numberOfRows();
    // The cache is kept only while valid and sized for the current row count, so a changed count
    // rebuilds it even without invalidation.
    if (m_geometryValid && int(m_rowTops.size()) == rows + 1)
        return;
    m_rowTops.assign(size_t(rows) + 1, 0.0);
    for (int row = 0; row < rows; ++row)
        m_rowTops[size_t(row) + 1] = m_rowTops[size_t(row)] + heightOfRow(row);
    m_geometryValid = true;
}

QRectF TableView::rectOfRow(int row)
{
    rebuildGeometry();
    if (row < 0 || row >= numberOfRows())
        return {};
    double width = 0;
    for (const Ref<TableColumn>& column : m_columns) {
        if (!column->isHidden())
            width += column->width();
    }
    // The row spans the shown columns or the visible width, whichever is larger; columns of 100
    // and 150 in a 400-wide viewport give 400.
    width = std::max(width, visibleRowWidth());
    return QRectF(0, m_rowTops[size_t(row)], width, m_rowTops[size_t(row) + 1] - m_rowTops[size_t(row)]);
}

QRectF TableView::rectOfColumn(int column)
{
    // Hidden and out-of-range columns give a null rect, which callers use as a miss.
    if (column < 0 || column >= m_columns.size() || m_columns[column]->isHidden())
        return {};
    // Built first because the column height below reads m_rowTops.back(), which needs at least one
    // entry.
    rebuildGeometry();
    double x = 0;
    for (int i = 0; i < column; ++i) {
        if (!m_columns[i]->isHidden())
            x += m_columns[i]->width();
    }
    double width = m_columns[column]->width();
    // The last shown column takes the rest of the table's width, as the header draws it.
    bool last = true;
    for (int i = column + 1; i < m_columns.size(); ++i)
        last = last && m_columns[i]->isHidden();
    // For example, widths 100 and 150 in a 400-wide view: column 1 starts at x 100 and widens to
    // max(150, 300) = 300.
    if (last)
        width = std::max(width, visibleRowWidth() - x);
    // The column rect spans the full height of all rows.
    return QRectF(x, 0, width, m_rowTops.back());
}

QRectF TableView::frameOfCellAtColumn(int column, int row)
{
    const QRectF rowRect = rectOfRow(row);
    const QRectF columnRect = rectOfColumn(column);
    // A null row or column rect means there is no cell, and callers get a null frame.
    if (rowRect.isNull() || columnRect.isNull())
        return {};
    QRectF cell(columnRect.x(), rowRect.y(), columnRect.width(), rowRect.height());
    if (column == outlineColumnIndex()) {
        const double indent = indentationForRow(row);
        // The indent is clamped so the left edge never passes the right, leaving a zero-width cell
        // in a narrow column rather than a negative one.
        cell.setLeft(std::min(cell.right(), cell.left() + indent));
    }
    return cell;
}

double TableView::indentationForRow(int row)
{
    TableRowTree::Node* node = m_tree->nodeAtRow(row);
    // No outline column means no indentation at all; with 16 per level, a level 0 row is indented
    // 16.
    if (!node || outlineColumnIndex() < 0)
        return 0;
    // Room for the disclosure triangle, then one step per level.
    return indentationPerLevel() * (node->level + 1);
}

int TableView::rowAtPoint(QPointF point)
{
    rebuildGeometry();
    // Points above the first row or at or below the last row's bottom edge hit no row.
    if (point.y() < 0 || point.y() >= m_rowTops.back())
        return -1;
    // upper_bound finds the first top above y, and the entry before it is the row; with tops 0,
    // 20, 50, 70, y 20 lands on index 2, so row 1, and a shared edge belongs to the lower row.
    const auto it = std::upper_bound(m_rowTops.begin(), m_rowTops.end(), point.y());
    return int(it - m_rowTops.begin()) - 1;
}

int TableView::columnAtPoint(QPointF point)
{
    // Column ranges are half-open and hidden columns are skipped; because the last shown column is
    // widened, clicks out to the right edge still hit it.
    for (int i = 0; i < m_columns.size(); ++i) {
        const QRectF r = rectOfColumn(i);
        if (!r.isNull() && point.x() >= r.left() && point.x() < r.right())
            return i;
    }
    return -1;
}

double TableView::headerHeight() const
{
    // There is a header band only in cell-based mode with a header that is set and visible; its
    // height is the header's current frame height.
    if (!m_treeWidget || !m_headerVisible || !m_headerView)
        return 0;
    return m_headerView->frame().height();
}

void TableView::setHeaderVisible(bool visible)
{
    m_headerVisible = visible;
    syncHeader();
    updateBoundsForScroll();
}

int TableView::scrollOffsetY() const
{
    if (m_treeWidget)
        return m_treeWidget->verticalScrollBar()->value();
    // The tree widget's scroll bar is used in cell-based mode and the row-view layout's own offset
    // in view-based mode; with no body the offset is 0.
    return m_rowViews ? m_rowViews->scrollY() : 0;
}

int TableView::scrollOffsetX() const
{
    return m_treeWidget ? m_treeWidget->horizontalScrollBar()->value() : 0;
}

void TableView::updateBoundsForScroll()
{
    // Moving the origin up by the header height puts table y 0 just under the header; with no
    // scroll and a 23-high header, the origin is (0, -23).
    const QPointF origin(scrollOffsetX(), scrollOffsetY() - headerHeight());
    if (bounds().topLeft() != origin)
        setBoundsOrigin(origin);
    layoutHeader();
}

QPointF TableView::tablePointFromRowWidget(QPointF point) const
{
    // Adds the scroll offsets to turn a point in the rows widget's viewport into table
    // coordinates.
    return point + QPointF(scrollOffsetX(), scrollOffsetY());
}

void TableView::scrollRowToVisible(int row)
{
    const QRectF r = rectOfRow(row);
    // Rows out of range have a null rect and are ignored.
    if (r.isNull())
        return;
    if (m_treeWidget) {
        // Column 0 is enough for scrolling because only the row's vertical position matters to
        // scrollTo.
        if (QModelIndex index = m_treeWidget->itemModel().indexForRow(row, 0); index.isValid())
            m_treeWidget->scrollTo(index);
    }
    if (m_rowViews)
        m_rowViews->scrollToRect(r);
    updateBoundsForScroll();
}

void TableView::resizeEvent(QResizeEvent* event)
{
    // The header is laid out before the row views hear of the new size, and bounds are synced last
    // so the scroll origin matches.
    View::resizeEvent(event);
    layoutHeader();
    if (m_rowViews)
        m_rowViews->tableResized();
    updateBoundsForScroll();
}

void TableView::scrollWheel(const Event& event)
{
    // Row views scroll by the negated delta; the cell-based widget handles the wheel through the
    // base view.
    if (m_rowViews)
        m_rowViews->scrollBy(-event.scrollingDeltaY);
    else
        View::scrollWheel(event);
}

bool TableView::validateProposedFirstResponder(View& view, const Event&)
{
    // Image views take focus only when editable; text fields take it while editing or when
    // editable or selectable; any other view is accepted.
    if (auto* image = qobject_cast<ImageView*>(&view))
        return image->isEditable();
    if (auto* field = qobject_cast<TextField*>(&view))
        return field->currentEditor() || field->isEditable() || field->isSelectable();
    return true;
}

void TableView::mouseDown(const Event& event)
{
    // In cell-based mode the tree widget handles clicks through the base view; the code below
    // handles view-based rows only.
    if (!m_viewBased) {
        View::mouseDown(event);
        return;
    }
    const QPointF point = convertPointFromView(event.locationInWindow, nullptr);
    noteClick(point);
    m_mouseDownPoint = point;
    m_dragStarted = false;
    // The clicked row and press point are recorded first, so mouseDragged and the double action
    // can use them.
    makeFirstResponder(windowWidget(), this);
    // A double click only runs the double action and leaves the selection as it is.
    if (event.clickCount >= 2) {
        performDoubleAction();
        return;
    }
    const int row = m_clickedRow;
    if (row < 0) {
        // A click below the last row proposes an empty selection, which proposeSelection refuses
        // to apply when empty selection is not allowed.
        proposeSelection(IndexSet());
        return;
    }
    IndexSet proposed;
    if (event.modifierFlags & CommandKeyMask) {
        proposed = m_selection;
        // Command toggles the clicked row in or out of the current selection.
        proposed.contains(row) ? proposed.remove(row) : proposed.add(row);
    } else if ((event.modifierFlags & ShiftKeyMask) && !m_selection.isEmpty()) {
        proposed = m_selection;
        // Shift extends from whichever end of the selection is farther from the click: with {5, 6,
        // 7} selected, clicking row 2 adds 2 to 5 and clicking row 10 adds 7 to 10.
        const qint64 anchor = row < m_selection.firstIndex() ? m_selection.firstIndex() : m_selection.lastIndex();
        proposed.addRange(std::min<qint64>(anchor, row), std::abs(anchor - row) + 1);
    } else if (m_selection.contains(row)) {
        return; // a press on the selection may start a drag of all of it
    } else {
        proposed = IndexSet(row);
    }
    proposeSelection(proposed);
}

void TableView::mouseDragged(const Event& event)
{
    // Only one drag starts per press, and only when the press was on a selected row; otherwise the
    // base view gets the event.
    if (!m_viewBased || m_dragStarted || m_clickedRow < 0 || !m_selection.contains(m_clickedRow)) {
        View::mouseDragged(event);
        return;
    }
    const QPointF delta = convertPointFromView(event.locationInWindow, nullptr) - m_mouseDownPoint;
    const bool vertical = std::abs(delta.y()) > std::abs(delta.x());
    // Motion under 4 units is ignored, and mostly vertical motion drags only when
    // m_verticalMotionDrags is set; a delta of (1, 5) counts as vertical.
    if (std::hypot(delta.x(), delta.y()) < 4 || (vertical && !m_verticalMotionDrags))
        return;
    m_dragStarted = true;
    // The whole selection is dragged, not only the clicked row.
    dragRows(m_selection, event);
}

void TableView::rowWidgetToggledExpansion(TableRowTree::Node*, bool)
{
    if (m_treeWidget)
        m_treeWidget->applyExpansion();
}

void TableView::outlineStyleChanged()
{
    if (m_treeWidget)
        m_treeWidget->applyOutlineStyle(outlineColumnIndex(), indentationPerLevel());
}

void TableView::willReloadChildren(TableRowTree::Node* node)
{
    if (m_rowViews)
        m_rowViews->dropRowsUnder(node);
}

// --- Selection

int TableView::selectedRow() const
{
    // Returns the last selected index, or -1 when nothing is selected.
    return m_selection.isEmpty() ? -1 : int(m_selection.lastIndex());
}

void TableView::selectRowIndexes(const IndexSet& rows, bool extend)
{
    // Unlike proposeSelection, this skips shouldSelectRow, the proposal hook and the
    // selection-is-changing notification; only rows past the end and group rows are dropped.
    IndexSet next = extend ? m_selection : IndexSet();
    const int count = numberOfRows();
    rows.forEach([&](qint64 row) {
        if (row < count && !delegateIsGroupRow(int(row)))
            next.add(row);
    });
    if (!m_allowsMultiple && next.count() > 1)
        next = IndexSet(rows.lastIndex() < count ? rows.lastIndex() : next.lastIndex());
    setSelectionInternal(next, next != m_selection);
}

void TableView::deselectAll()
{
    // Clearing notifies only when something was selected, and it applies even when empty selection
    // is not allowed.
    setSelectionInternal(IndexSet(), !m_selection.isEmpty());
}

void TableView::proposeSelection(const IndexSet& proposed)
{
    IndexSet rows;
    bool choseNew = false;
    bool choseAllowed = false;
    proposed.forEach([&](qint64 row) {
        // Rows already selected stay without asking shouldSelectRow; group rows never pass.
        const bool newlyChosen = !m_selection.contains(row);
        choseNew = choseNew || newlyChosen;
        if (delegateIsGroupRow(int(row)))
            return;
        if (newlyChosen && !delegateShouldSelect(int(row)))
            return;
        choseAllowed = choseAllowed || newlyChosen;
        rows.add(row);
    });
    // A click on rows that may not be selected changes nothing.
    if (choseNew && !choseAllowed) {
        refreshRows();
        return;
    }
    if (!m_allowsMultiple && rows.count() > 1)
        rows = IndexSet(proposed.lastIndex() >= 0 && rows.contains(proposed.lastIndex()) ? proposed.lastIndex()
                                                                                         : rows.lastIndex());
    // The delegate has the last word on the set, before the rule against empty selection restores
    // the old one.
    rows = delegateProposedSelection(rows);
    if (rows.isEmpty() && !m_allowsEmpty && !m_selection.isEmpty())
        rows = m_selection;
    if (rows == m_selection) {
        // The widget may already show the refused proposal.
        refreshRows();
        return;
    }
    // Posted before the selection changes, and only when the applied set really differs.
    NotificationCenter::defaultCenter().post(NSTableViewSelectionIsChangingNotification, this);
    setSelectionInternal(rows, true);
}

void TableView::setSelectionInternal(const IndexSet& rows, bool notify)
{
    // Applies rows as given, with no bounds or delegate checks, and shows them in whichever body
    // exists.
    m_selection = rows;
    if (m_treeWidget)
        m_treeWidget->showSelection();
    if (m_rowViews)
        m_rowViews->showSelection();
    if (notify)
        notifySelectionDidChange();
}

void TableView::noteClick(QPointF point)
{
    m_clickedRow = rowAtPoint(point);
    // The column is -1 whenever the point hits no row.
    m_clickedColumn = m_clickedRow >= 0 ? columnAtPoint(point) : -1;
}

void TableView::performDoubleAction()
{
    // Requires an action name and a click on a row; the table is passed as the sender.
    if (m_doubleAction.isEmpty() || m_clickedRow < 0)
        return;
    Application::shared()->sendAction(m_doubleAction, m_target.get(), QVariant::fromValue<QWidget*>(this));
}

QMenu* TableView::menuForEvent(const Event& event)
{
    // Records the clicked row and column so the menu's actions can tell which row was
    // right-clicked.
    noteClick(convertPointFromView(event.locationInWindow, nullptr));
    return m_menu ? m_menu->qMenu() : nullptr;
}

// --- Sorting

TableColumn* TableView::highlightedTableColumn() const
{
    // Returns the column only while it still belongs to this table.
    return indexOfColumn(m_highlightedColumn) >= 0 ? m_highlightedColumn : nullptr;
}

void TableView::setHighlightedTableColumn(TableColumn* column)
{
    m_highlightedColumn = indexOfColumn(column) >= 0 ? column : nullptr;
    syncHeader();
}

void TableView::setSortDescriptors(const QList<SortDescriptor>& descriptors)
{
    // Equal lists are ignored; otherwise the data source is told, and given the previous list.
    if (descriptors == m_sortDescriptors)
        return;
    const QList<SortDescriptor> old = m_sortDescriptors;
    m_sortDescriptors = descriptors;
    syncHeader();
    notifySortDescriptorsDidChange(old);
}

void TableView::sortByColumn(TableColumn* column)
{
    if (!column || !column->sortDescriptorPrototype())
        return;
    SortDescriptor first = *column->sortDescriptorPrototype();
    // Clicking the already highlighted column whose key leads the list reverses it: [date asc,
    // name asc] becomes [date desc, name asc].
    if (!m_sortDescriptors.isEmpty() && m_sortDescriptors.first().key() == first.key()
        && highlightedTableColumn() == column)
        first = m_sortDescriptors.first().reversedSortDescriptor();
    QList<SortDescriptor> next{first};
    // Other descriptors follow the new first one, minus any with the same key, so clicking date
    // with [name asc, date asc] gives [date asc, name asc].
    for (const SortDescriptor& d : m_sortDescriptors) {
        if (d.key() != first.key())
            next.append(d);
    }
    m_highlightedColumn = column;
    setSortDescriptors(next);
    // Needed because setSortDescriptors returns early for an equal list, and the highlight may
    // still have changed.
    syncHeader();
}

// --- Editing

void TableView::editColumn(int column, int row, bool select, const Event* event)
{
    // Only cell-based tables edit in place, and only cells that pass isCellEditable.
    if (!m_treeWidget || !isCellEditable(column, row))
        return;
    // Editing elsewhere ends first, writing back what was typed there.
    if (!FieldEditor::endEditingInWindow(window()))
        return;
    if (select)
        selectRowIndexes(IndexSet(row), false);
    scrollRowToVisible(row);
    // A fresh prepared copy is edited, so the row's shown cell is not changed until the value is
    // written back.
    Ref<Cell> cell = preparedCellAtColumn(column, row);
    if (!cell)
        return;
    cell->setEditable(true);
    cell->setHighlighted(false);
    FieldEditor* editor = cell->fieldEditorForView(this);
    // A field editor of the cell's own is used first, then the window's shared one.
    if (!editor)
        editor = FieldEditor::forWindow(window());
    // A new cell editor replaces any earlier one, so a late end from the old one is ignored by
    // cellEditingEnded.
    m_cellEditor = std::make_unique<TableCellEditor>(*this, cell, column, row);
    // Selecting edits the whole text (a new name replaces what was there); an event places
    // the caret where it happened instead.
    if (select && !event)
        cell->selectWithFrame(frameOfCellAtColumn(column, row), this, editor, m_cellEditor.get(), 0,
                              int(cell->stringValue().size()));
    else
        cell->editWithFrame(frameOfCellAtColumn(column, row), this, editor, m_cellEditor.get(), event);
    // The edited position is recorded only if the editor really started editing with this table's
    // cell editor.
    if (editor->isEditing() && editor->delegate() == m_cellEditor.get())
        noteEditing(column, row);
}

FieldEditor* TableView::currentEditor() const
{
    FieldEditor* editor = FieldEditor::forWindow(const_cast<TableView*>(this)->window(), false);
    // The window's field editor counts as this table's only while it is editing with m_cellEditor
    // as its delegate.
    if (editor && m_cellEditor && editor->isEditing() && editor->delegate() == m_cellEditor.get())
        return editor;
    return nullptr;
}

void TableView::abortEditing()
{
    if (FieldEditor* editor = currentEditor())
        editor->abortEditing();
    // The edited position is cleared even when no editor was active.
    noteEditing(-1, -1);
}

void TableView::cellEditingEnded(TableCellEditor& editor, bool keepText)
{
    noteEditing(-1, -1);
    // Ends without saving unless the text is kept, and it ignores an editor that is no longer the
    // current one.
    if (!keepText || &editor != m_cellEditor.get())
        return;
    // Taken first: the data source may start editing another cell, which replaces `editor`.
    const int column = editor.column();
    const int row = editor.row();
    const QVariant value = editor.cell().objectValue();
    // setObjectValueAt checks editability again before writing and then redraws just that cell.
    setObjectValueAt(value, column, row);
}

void TableView::noteEditing(int column, int row)
{
    m_editedColumn = column;
    m_editedRow = row;
}

QVariant TableView::objectValueAt(int column, int row)
{
    // Out-of-range cells give an empty value without asking the data source.
    if (column < 0 || column >= m_columns.size() || row < 0 || row >= numberOfRows())
        return {};
    return dataSourceValue(m_columns[column].get(), row);
}

void TableView::setObjectValueAt(const QVariant& value, int column, int row)
{
    if (!isCellEditable(column, row))
        return;
    // After the write only that one cell is reloaded, not the row count.
    dataSourceSetValue(value, m_columns[column].get(), row);
    reloadDataForRowIndexes(IndexSet(row), IndexSet(column));
}

bool TableView::isCellEditable(int column, int row)
{
    if (column < 0 || column >= m_columns.size() || row < 0 || row >= numberOfRows())
        return false;
    TableColumn* tableColumn = m_columns[column].get();
    // All three must agree: the column is editable, the row is not a group row, and the delegate
    // allows editing.
    return tableColumn->isEditable() && !delegateIsGroupRow(row) && delegateShouldEdit(tableColumn, row);
}

Ref<Cell> TableView::preparedCellAtColumn(int column, int row)
{
    if (column < 0 || column >= m_columns.size() || row < 0 || row >= numberOfRows())
        return nullptr;
    TableColumn* tableColumn = m_columns[column].get();
    const Ref<Cell> prototype = tableColumn->dataCellForRow(row);
    if (!prototype)
        return nullptr;
    // A copy per row: what the delegate changes for one row does not stay for the next.
    Ref<Cell> cell = prototype->copyCell();
    cell->setControlView(this);
    cell->setObjectValue(objectValueAt(column, row));
    // Cells that track clicks, such as buttons, are not drawn highlighted on selected rows.
    cell->setHighlighted(isRowSelected(row) && !cellTracksClicks(*cell));
    // The delegate is called last, so its changes override the value and highlight set above.
    delegateWillDisplayCell(*cell, tableColumn, row);
    return cell;
}

Ref<Cell> TableView::cellForDrawing(int column, int row)
{
    // While a cell is being tracked its own instance is drawn, so the pressed state shows instead
    // of a fresh copy.
    if (m_tracker && m_tracker->column() == column && m_tracker->row() == row)
        return m_tracker->cellRef();
    return preparedCellAtColumn(column, row);
}

bool TableView::cellTracksClicks(const Cell& cell) const
{
    // ButtonCell and anything derived from it track clicks; other cells do not.
    return dynamic_cast<const ButtonCell*>(&cell) != nullptr;
}

bool TableView::trackCellMouseDown(QPointF point)
{
    // Any earlier tracking is cancelled first, so at most one cell is tracked at a time.
    stopTrackingCell();
    const int row = rowAtPoint(point);
    const int column = row >= 0 ? columnAtPoint(point) : -1;
    // Only cells in editable columns can be clicked.
    if (column < 0 || !m_columns[column]->isEditable())
        return false;
    Ref<Cell> cell = preparedCellAtColumn(column, row);
    const QRectF frame = frameOfCellAtColumn(column, row);
    // The point must be inside the cell frame, which excludes the outline indent.
    if (!cell || !cellTracksClicks(*cell) || !cell->isEnabled() || !frame.contains(point))
        return false;
    m_tracker = std::make_unique<TableCellTracker>(cell, column, row, frame);
    if (!m_tracker->start(point, this)) {
        m_tracker.reset();
        return false;
    }
    // Reloading the cell redraws it through cellForDrawing, which now returns the tracked cell.
    reloadDataForRowIndexes(IndexSet(row), IndexSet(column));
    return true;
}

void TableView::trackCellMouseDragged(QPointF point)
{
    if (!m_tracker)
        return;
    const int row = m_tracker->row();
    const int column = m_tracker->column();
    // A drag the tracker refuses cancels tracking; the cell is reloaded either way to show its new
    // state.
    if (!m_tracker->drag(point, this))
        stopTrackingCell();
    reloadDataForRowIndexes(IndexSet(row), IndexSet(column));
}

void TableView::trackCellMouseUp(QPointF point)
{
    if (!m_tracker)
        return;
    // The tracker is moved out first, so anything the data source or the action does sees no
    // tracking in progress.
    std::unique_ptr<TableCellTracker> tracker = std::move(m_tracker);
    const int row = tracker->row();
    const int column = tracker->column();
    if (tracker->finish(point, this)) {
        // The new value is written through dataSourceSetValue directly, then any action the cell
        // carries is sent with the table as sender.
        dataSourceSetValue(tracker->cell().objectValue(), m_columns[column].get(), row);
        if (auto* actionCell = dynamic_cast<ActionCell*>(&tracker->cell());
            actionCell && !actionCell->action().isEmpty())
            Application::shared()->sendAction(actionCell->action(), actionCell->target(),
                                              QVariant::fromValue<QWidget*>(this));
    }
    // The data source may have reloaded meanwhile.
    if (row < numberOfRows() && column < numberOfColumns())
        reloadDataForRowIndexes(IndexSet(row), IndexSet(column));
}

void TableView::stopTrackingCell()
{
    if (!m_tracker)
        return;
    // Moved out before cancelling, so a re-entrant call during cancel finds nothing to stop.
    std::unique_ptr<TableCellTracker> tracker = std::move(m_tracker);
    tracker->cancel(this);
}

QString TableView::toolTipForCellAt(QPointF point)
{
    const int row = rowAtPoint(point);
    const int column = row >= 0 ? columnAtPoint(point) : -1;
    // No row or no column under the point gives an empty tooltip.
    Ref<Cell> cell = column >= 0 ? preparedCellAtColumn(column, row) : nullptr;
    if (!cell)
        return {};
    QRectF rect = frameOfCellAtColumn(column, row);
    // The frame is passed by reference so the delegate can change it; only the returned text is
    // used here.
    return delegateToolTip(*cell, rect, m_columns[column].get(), row, point);
}

void TableView::setSelectionHighlightStyle(SelectionHighlightStyle style)
{
    m_highlightStyle = style;
    if (m_treeWidget)
        m_treeWidget->applyHighlightStyle();
    update();
}

void TableView::setGridColor(const QColor& color)
{
    m_gridColor = color;
    update();
}

// --- Table messages to the data source and delegate

QVariant TableView::dataSourceValue(TableColumn* column, int row)
{
    // Once destruction has begun, values come back empty even if a data source is still set.
    return m_dataSource && !m_destroying ? m_dataSource->objectValueForTableColumn(*this, column, row) : QVariant();
}

void TableView::dataSourceSetValue(const QVariant& value, TableColumn* column, int row)
{
    if (m_dataSource)
        m_dataSource->setObjectValue(*this, value, column, row);
}

void TableView::delegateWillDisplayCell(Cell& cell, TableColumn* column, int row)
{
    if (m_delegate)
        m_delegate->willDisplayCell(*this, cell, column, row);
}

Ref<Cell> TableView::delegateDataCell(TableColumn* column, int row)
{
    return m_delegate ? m_delegate->dataCellForTableColumn(*this, column, row) : nullptr;
}

QString TableView::delegateToolTip(Cell& cell, QRectF& rect, TableColumn* column, int row, QPointF point)
{
    return m_delegate ? m_delegate->toolTipForCell(*this, cell, rect, column, row, point) : QString();
}

Ref<Image> TableView::delegateDragImage(const IndexSet& rows)
{
    return m_delegate ? m_delegate->customDragImage(*this, rows) : nullptr;
}

View* TableView::delegateViewForColumn(TableColumn* column, int row)
{
    return m_delegate ? m_delegate->viewForTableColumn(*this, column, row) : nullptr;
}

TableRowView* TableView::delegateRowView(int row)
{
    return m_delegate ? m_delegate->rowViewForRow(*this, row) : nullptr;
}

bool TableView::delegateShouldSelect(int row)
{
    // With no delegate every row may be selected.
    return !m_delegate || m_delegate->shouldSelectRow(*this, row);
}

IndexSet TableView::delegateProposedSelection(const IndexSet& rows)
{
    // With no delegate the proposed selection stands unchanged.
    return m_delegate ? m_delegate->selectionIndexesForProposedSelection(*this, rows) : rows;
}

void TableView::notifySelectionDidChange()
{
    // The delegate hears about the change before the notification is posted.
    if (m_delegate)
        m_delegate->selectionDidChange(*this);
    NotificationCenter::defaultCenter().post(NSTableViewSelectionDidChangeNotification, this);
}

bool TableView::delegateShouldEdit(TableColumn* column, int row)
{
    // With no delegate every editable column may be edited.
    return !m_delegate || m_delegate->shouldEditTableColumn(*this, column, row);
}

bool TableView::delegateIsGroupRow(int row)
{
    // With no delegate there are no group rows.
    return m_delegate && m_delegate->isGroupRow(*this, row);
}

double TableView::delegateHeightOfRow(int row)
{
    // 0 means no delegate height, and heightOfRow then uses the default.
    return m_delegate ? m_delegate->heightOfRow(*this, row) : 0;
}

void TableView::notifySortDescriptorsDidChange(const QList<SortDescriptor>& old)
{
    if (m_dataSource)
        m_dataSource->sortDescriptorsDidChange(*this, old);
}

bool TableView::writeRowsToPasteboard(const IndexSet& rows, Pasteboard& pasteboard)
{
    // Without a data source nothing is written, so dragRows returns no operation.
    return m_dataSource && m_dataSource->writeRowsWithIndexes(*this, rows, pasteboard);
}

// --- Dragging

void TableView::setDraggingSourceOperationMask(unsigned mask, bool local)
{
    (local ? m_localDragMask : m_outsideDragMask) = mask;
}

unsigned TableView::draggingSourceOperationMask(DraggingContext context)
{
    // Drags within the application use the local mask and all others use the outside mask.
    return context == DraggingContext::WithinApplication ? m_localDragMask : m_outsideDragMask;
}

unsigned TableView::dragRows(const IndexSet& rows, const Event& event)
{
    // Nothing is dragged when the set is empty or the data source writes nothing; the pasteboard
    // is cleared before the data source writes.
    if (rows.isEmpty())
        return DragOperationNone;
    Ref<Pasteboard> pasteboard = Pasteboard::drag();
    pasteboard->clearContents();
    if (!writeRowsToPasteboard(rows, *pasteboard))
        return DragOperationNone;
    QPoint offset;
    const QPixmap image = dragImageForRows(rows, event, offset);
    return DraggingSession::begin(this, pasteboard, this, image, offset, event);
}

QPixmap TableView::dragImageForRows(const IndexSet& rows, const Event&, QPoint& offset)
{
    // The delegate's own image sits centred under the pointer.
    if (const Ref<Image> custom = delegateDragImage(rows)) {
        const QPixmap image = QPixmap::fromImage(custom->bitmap());
        offset = -QPoint(image.width() / 2, image.height() / 2);
        return image;
    }
    // The default image covers every dragged row, mapped into widget coordinates and clipped to
    // the visible rect, so offscreen rows are cut off.
    QRectF area = rectOfRow(int(rows.firstIndex()));
    rows.forEach([&](qint64 row) { area = area.united(rectOfRow(int(row))); });
    const QRect widgetArea = boundsToWidgetTransform().mapRect(area).toAlignedRect().intersected(rect());
    // The offset places the image where those rows sit relative to the pointer.
    offset = widgetArea.topLeft() - mapFromGlobal(QCursor::pos());
    return DraggingSession::dragImageFromWidget(this, widgetArea);
}

void TableView::setDropRow(int row, TableDropOperation operation)
{
    // Can retarget the drop: validateDropAtPoint reads m_dropRow and m_dropOperation after asking
    // the data source, so a change made during validateDrop sets the highlight and reaches
    // acceptDrop.
    m_dropRow = row;
    m_dropOperation = operation;
}

void TableView::setDropHighlight(int row, bool above)
{
    m_dropHighlightRow = row;
    m_dropHighlightAbove = above;
    // Either body redraws to show or clear the drop indicator; -1 clears it.
    if (m_treeWidget)
        m_treeWidget->viewport()->update();
    if (m_rowViews)
        m_rowViews->showDropTarget();
}

unsigned TableView::validateDropAtPoint(const DraggingInfo& info, QPointF point)
{
    const int rows = numberOfRows();
    int row = rowAtPoint(point);
    TableDropOperation operation = TableDropOperation::Above;
    if (row < 0) {
        // Missing every row drops above the first row when the point is above the table, and at
        // the end (row == count) otherwise.
        row = point.y() < 0 ? 0 : rows;
    } else {
        const QRectF r = rectOfRow(row);
        const double offset = point.y() - r.top();
        // Rows split into bands: the bottom quarter is above the next row, the middle half is on
        // the row, and the top quarter is above the row; for a 20-high row, offsets 2, 10 and 17
        // give above, on and above-next.
        if (offset > r.height() * 0.75)
            row += 1;
        else if (offset >= r.height() * 0.25)
            operation = TableDropOperation::On;
    }
    m_dropRow = row;
    m_dropOperation = operation;
    if (!m_dataSource)
        return DragOperationNone;
    const unsigned answer = m_dataSource->validateDrop(*this, info, m_dropRow, m_dropOperation);
    // The target is highlighted only when the data source accepts the drop.
    setDropHighlight(answer != DragOperationNone ? m_dropRow : -1, m_dropOperation == TableDropOperation::Above);
    return answer;
}

bool TableView::acceptValidatedDrop(const DraggingInfo& info)
{
    return m_dataSource && m_dataSource->acceptDrop(*this, info, m_dropRow, m_dropOperation);
}

unsigned TableView::draggingEntered(const DraggingInfo& info)
{
    // Entering is validated the same way as moving.
    return draggingUpdated(info);
}

unsigned TableView::draggingUpdated(const DraggingInfo& info)
{
    m_lastDropAnswer = validateDropAtPoint(info, convertPointFromView(info.draggingLocation(), nullptr));
    return m_lastDropAnswer;
}

void TableView::draggingExited(const DraggingInfo*)
{
    m_lastDropAnswer = DragOperationNone;
    setDropHighlight(-1, false);
}

bool TableView::performDragOperation(const DraggingInfo& info)
{
    setDropHighlight(-1, false);
    // Only a drop whose last validation was accepted goes to the data source, and the answer is
    // cleared so it is used once.
    if (m_lastDropAnswer == DragOperationNone)
        return false;
    m_lastDropAnswer = DragOperationNone;
    return acceptValidatedDrop(info);
}

// --- View-based rows

View* TableView::makeViewWithIdentifier(const QString& identifier, Reflective*)
{
    if (m_rowViews) {
        // A recycled view with the identifier is preferred; otherwise the registered factory makes
        // one, and no factory means null.
        if (View* recycled = m_rowViews->dequeue(identifier))
            return recycled;
    }
    const auto factory = m_viewFactories.constFind(identifier);
    if (factory == m_viewFactories.constEnd() || !*factory)
        return nullptr;
    View* view = (*factory)();
    // The view is tagged so it can be recycled under the same identifier.
    if (view)
        view->setProperty(kIdentifierProperty, identifier);
    return view;
}

void TableView::registerViewFactory(const QString& identifier, std::function<View*()> factory)
{
    // Registering an identifier again replaces the earlier factory.
    m_viewFactories.insert(identifier, std::move(factory));
}

QString TableView::identifierOfView(const View* view)
{
    return view ? view->property(kIdentifierProperty).toString() : QString();
}

View* TableView::viewAtColumn(int column, int row, bool makeIfNecessary)
{
    return m_rowViews ? m_rowViews->cellView(column, row, makeIfNecessary) : nullptr;
}

TableRowView* TableView::rowViewAtRow(int row, bool makeIfNecessary)
{
    return m_rowViews ? m_rowViews->rowView(row, makeIfNecessary) : nullptr;
}

void TableView::enumerateAvailableRowViews(const std::function<void(TableRowView*, int)>& visit)
{
    if (m_rowViews)
        m_rowViews->forEachRowView(visit);
}

int TableView::rowForView(const View* view)
{
    return m_rowViews ? m_rowViews->rowForView(view) : -1;
}

void TableView::beginUpdates()
{
    // Calls nest; row-view layout waits until the outermost endUpdates.
    ++m_updateDepth;
}

void TableView::endUpdates()
{
    // An unbalanced endUpdates is ignored, and the closing call refreshes the rows with animation.
    if (m_updateDepth == 0)
        return;
    if (--m_updateDepth == 0)
        refreshRows(true);
}

void TableView::insertRowsAtIndexes(const IndexSet& rows)
{
    // The table is flat, so row changes apply to the root's children.
    insertChildren(m_tree->root(), rows);
}

void TableView::removeRowsAtIndexes(const IndexSet& rows)
{
    removeChildren(m_tree->root(), rows);
}

void TableView::moveRowAtIndex(int from, int to)
{
    moveChild(m_tree->root(), from, m_tree->root(), to);
}

// --- Splicing the cached child lists

std::vector<TableRowTree::Node*> TableView::selectedNodes()
{
    // Node pointers are saved rather than rows, so rowsSpliced can read their new row numbers
    // after the splice.
    std::vector<TableRowTree::Node*> nodes;
    m_selection.forEach([&](qint64 row) {
        if (TableRowTree::Node* node = m_tree->nodeAtRow(int(row)))
            nodes.push_back(node);
    });
    return nodes;
}

void TableView::reloadChildrenOf(TableRowTree::Node* node)
{
    abortEditing();
    stopTrackingCell();
    const QVariantList selected = selectedItems();
    // Row views under the node are dropped before its children are thrown away.
    willReloadChildren(node);
    if (m_treeWidget)
        m_treeWidget->itemModel().beginReset();
    m_tree->reloadChildren(node);
    if (m_treeWidget)
        m_treeWidget->itemModel().endReset();
    rowsChanged(selected);
}

void TableView::insertChildren(TableRowTree::Node* parent, const IndexSet& indexes)
{
    if (!parent || indexes.isEmpty())
        return;
    if (!parent->loaded) {
        // Nothing cached: the children are asked for when the parent opens.
        refreshRows();
        return;
    }
    // Each index is a place in the list as it is after the earlier insertions.
    bool fits = true;
    int count = int(parent->children.size());
    // For example, with 3 children, {1, 4} fits because 4 ≤ 4 after the first insert, while {5}
    // does not and the parent's children are reloaded instead.
    indexes.forEach([&](qint64 index) {
        fits = fits && index <= count;
        ++count;
    });
    if (!fits) {
        reloadChildrenOf(parent);
        return;
    }
    abortEditing();
    stopTrackingCell();
    const std::vector<TableRowTree::Node*> selected = selectedNodes();
    TableItemModel* model = m_treeWidget ? &m_treeWidget->itemModel() : nullptr;
    const QModelIndex parentIndex = model ? model->indexForNode(parent) : QModelIndex();
    // Inserts go in ascending order, each inside its own model begin/end pair, matching the rule
    // that indexes count earlier insertions.
    indexes.forEach([&](qint64 index) {
        if (model)
            model->beginInsert(parentIndex, int(index));
        m_tree->insertChild(parent, int(index));
        if (model)
            model->endInsert();
    });
    rowsSpliced(selected);
}

void TableView::removeChildren(TableRowTree::Node* parent, const IndexSet& indexes)
{
    if (!parent || indexes.isEmpty())
        return;
    if (!parent->loaded) {
        refreshRows();
        return;
    }
    // Any index past the end means the cached list is out of step, so the parent's children are
    // reloaded instead.
    if (indexes.lastIndex() >= qint64(parent->children.size())) {
        reloadChildrenOf(parent);
        return;
    }
    abortEditing();
    stopTrackingCell();
    const std::vector<TableRowTree::Node*> selected = selectedNodes();
    TableItemModel* model = m_treeWidget ? &m_treeWidget->itemModel() : nullptr;
    const QModelIndex parentIndex = model ? model->indexForNode(parent) : QModelIndex();
    std::vector<int> descending;
    // Indexes are reversed to descending order so each removal leaves the lower indexes valid; {1,
    // 3} removes 3, then 1.
    indexes.forEach([&](qint64 index) { descending.insert(descending.begin(), int(index)); });
    for (int index : descending) {
        if (model)
            model->beginRemove(parentIndex, index);
        m_tree->removeChild(parent, index);
        if (model)
            model->endRemove();
    }
    if (m_rowViews)
        m_rowViews->dropDetachedRows(true);
    rowsSpliced(selected);
    // Removed nodes are released only after rowsSpliced has read their rows.
    m_tree->releaseRemoved();
}

void TableView::moveChild(TableRowTree::Node* oldParent, int from, TableRowTree::Node* newParent, int to)
{
    if (!oldParent || !newParent)
        return;
    if (!oldParent->loaded && !newParent->loaded) {
        refreshRows();
        return;
    }
    abortEditing();
    stopTrackingCell();
    const std::vector<TableRowTree::Node*> selected = selectedNodes();
    // The rows widget is told the whole shape changed; the data source is not asked again.
    if (m_treeWidget)
        m_treeWidget->itemModel().beginReset();
    bool moved = false;
    // When only the new parent is loaded, the move is just an insertion there.
    if (oldParent->loaded)
        moved = m_tree->moveChild(oldParent, from, newParent, to);
    else
        moved = m_tree->insertChild(newParent, to);
    if (m_treeWidget)
        m_treeWidget->itemModel().endReset();
    if (!moved) {
        // The lists and the data source disagree: everything is asked for again.
        reloadChildrenOf(m_tree->root());
        return;
    }
    if (m_rowViews)
        m_rowViews->dropDetachedRows(false);
    rowsSpliced(selected);
    m_tree->releaseRemoved();
}

void TableView::rowsSpliced(const std::vector<TableRowTree::Node*>& selected)
{
    m_tree->invalidateRows();
    m_geometryValid = false;
    // The count is discarded; the call is made so the rows invalidated above are numbered again
    // before node->row is read.
    m_tree->numberOfRows();
    // Removed nodes are still alive here, their rows gone.
    IndexSet rows;
    for (TableRowTree::Node* node : selected) {
        if (node->row >= 0)
            rows.add(node->row);
    }
    // The drop highlight is cleared because its row number may now point elsewhere.
    m_dropHighlightRow = -1;
    if (m_treeWidget)
        m_treeWidget->applyExpansion();
    // Only a change in how many rows are selected notifies; a selected row 5 that becomes 6 after
    // an insert above it posts nothing.
    setSelectionInternal(rows, rows.count() != m_selection.count());
    refreshRows(true);
}

} // namespace pf
