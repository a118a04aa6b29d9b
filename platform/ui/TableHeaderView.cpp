#include "platform/ui/TableHeaderView.h"

#include "platform/ui/Event.h"
#include "platform/ui/TableColumn.h"
#include "platform/ui/TableHeaderCell.h"
#include "platform/ui/TableView.h"

#include <cmath>

PF_DEFINE_CLASS_NAMED(pf::TableHeaderView, pf::View, "pf::TableHeaderView")
{
}

namespace pf {

namespace {

// How many points on either side of a column's right edge a press starts a resize.
constexpr double kResizeReach = 3;

} // namespace

// A default frame 100 points wide at the standard header height.
TableHeaderView::TableHeaderView(QWidget* parent) : TableHeaderView(QRectF(0, 0, 100, kDefaultHeight), parent)
{
}

TableHeaderView::TableHeaderView(const QRectF& frame, QWidget* parent) : View(frame, parent)
{
}

void TableHeaderView::setTableView(TableView* table)
{
    m_tableView = table;
    // Redraws because the headers now come from the new table's columns.
    setNeedsDisplay(true);
}

QRectF TableHeaderView::headerRectOfColumn(int column) const
{
    if (!m_tableView)
        return {};
    const QRectF columnRect = m_tableView->rectOfColumn(column);
    // Hidden or unknown columns yield a null rectangle from the table, and therefore no header.
    if (columnRect.isNull())
        return {};
    // x and width follow the table's column; y and height span the header's own bounds.
    return QRectF(columnRect.x(), bounds().y(), columnRect.width(), bounds().height());
}

int TableHeaderView::columnAtPoint(QPointF point) const
{
    if (!m_tableView)
        return -1;
    // Columns are checked in order, and the first one containing the x wins.
    for (int i = 0; i < m_tableView->numberOfColumns(); ++i) {
        const QRectF r = headerRectOfColumn(i);
        if (!r.isNull() && point.x() >= r.left() && point.x() < r.right())
            return i;
    }
    return -1;
}

int TableHeaderView::columnToResizeAt(QPointF point) const
{
    if (!m_tableView)
        return -1;
    for (int i = 0; i < m_tableView->numberOfColumns(); ++i) {
        const QRectF r = headerRectOfColumn(i);
        // The edge is the column's x plus its stored width. For a column at x 100 that is 80 wide,
        // a press at any x from 177 to 183 resizes it.
        if (!r.isNull() && std::abs(point.x() - (r.x() + m_tableView->tableColumns()[i]->width())) <= kResizeReach)
            return i;
    }
    return -1;
}

void TableHeaderView::drawRect(const QRectF&)
{
    if (!m_tableView)
        return;
    // The highlighted column's arrow shows the direction of the first sort descriptor.
    TableColumn* sorted = m_tableView->highlightedTableColumn();
    const QList<SortDescriptor> descriptors = m_tableView->sortDescriptors();
    for (int i = 0; i < m_tableView->numberOfColumns(); ++i) {
        const QRectF r = headerRectOfColumn(i);
        if (r.isNull())
            continue;
        TableColumn* column = m_tableView->tableColumns()[i].get();
        TableHeaderCell* cell = column->headerCell();
        // The shared header cell is highlighted only for this draw and reset right after it, so
        // the pressed look does not carry over to other drawing.
        cell->setHighlighted(i == m_pressedColumn);
        cell->drawWithFrame(r, this);
        if (column == sorted && !descriptors.isEmpty())
            cell->drawSortIndicatorWithFrame(r, this, descriptors.first().ascending(), 0);
        cell->setHighlighted(false);
    }
}

void TableHeaderView::mouseDown(const Event& event)
{
    const QPointF point = convertPointFromView(event.locationInWindow, nullptr);
    // The edge test comes first, so a press within reach of an edge never becomes a header click.
    // A result of 0 or more also means a table is set, because the test answers -1 without one.
    m_resizedColumn = columnToResizeAt(point);
    if (m_resizedColumn >= 0) {
        // Drags are measured from here: starting at width 80 with the press at x 180, dragging to
        // x 200 asks for width 100. setWidth still clamps.
        m_resizeStartX = point.x();
        m_resizeStartWidth = m_tableView->tableColumns()[m_resizedColumn]->width();
        return;
    }
    m_pressedColumn = columnAtPoint(point);
    setNeedsDisplay(true);
}

void TableHeaderView::mouseDragged(const Event& event)
{
    // Rechecked on each drag because the table or its columns can change after the press.
    if (m_resizedColumn < 0 || !m_tableView || m_resizedColumn >= m_tableView->numberOfColumns())
        return;
    const QPointF point = convertPointFromView(event.locationInWindow, nullptr);
    m_tableView->tableColumns()[m_resizedColumn]->setWidth(m_resizeStartWidth + point.x() - m_resizeStartX);
}

void TableHeaderView::mouseUp(const Event& event)
{
    // The pressed column is copied and cleared before the redraw so the header no longer looks
    // pressed.
    const int pressed = m_pressedColumn;
    m_pressedColumn = -1;
    m_resizedColumn = -1;
    setNeedsDisplay(true);
    if (pressed < 0 || !m_tableView)
        return;
    // A press that ends over another header is no click.
    if (columnAtPoint(convertPointFromView(event.locationInWindow, nullptr)) == pressed)
        m_tableView->sortByColumn(m_tableView->tableColumns()[pressed].get());
}

} // namespace pf
