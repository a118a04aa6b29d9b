/*
 * Holds a column's header cell, data cell and width. Each change goes to the owning table through
 * changed(), which does nothing while the column is in no table. dataCellForRow lets the table's
 * delegate supply a cell for a row before it falls back to the column's own cell.
 */
#include "platform/ui/TableColumn.h"

#include "platform/ui/TableView.h"

#include <algorithm>

PF_DEFINE_CLASS_NAMED(pf::TableColumn, pf::Object, "pf::TableColumn")
{
    b.property("identifier", &pf::TableColumn::identifier, &pf::TableColumn::setIdentifier);
    b.property("title", &pf::TableColumn::title, &pf::TableColumn::setTitle);
    b.property("width", &pf::TableColumn::width, &pf::TableColumn::setWidth);
}

namespace pf {

TableColumn::TableColumn(QString identifier)
    : m_identifier(std::move(identifier)), m_headerCell(std::make_shared<TableHeaderCell>()),
      m_dataCell(std::make_shared<TextFieldCell>())
{
    // The default data cell is editable text truncated at the tail.
    m_dataCell->setEditable(true);
    m_dataCell->setLineBreakMode(LineBreakByTruncatingTail);
}

Ref<TableColumn> TableColumn::make(const QString& identifier)
{
    return std::make_shared<TableColumn>(identifier);
}

void TableColumn::setTitle(const QString& title)
{
    m_headerCell->setStringValue(title);
    changed();
}

void TableColumn::setDataCell(const Ref<Cell>& cell)
{
    // The previous cell stays in place.
    if (!cell)
        return;
    m_dataCell = cell;
    changed();
}

Ref<Cell> TableColumn::dataCellForRow(int row) const
{
    if (m_tableView) {
        // A null answer from the delegate falls back to the column's own cell.
        if (Ref<Cell> cell = m_tableView->delegateDataCell(const_cast<TableColumn*>(this), row))
            return cell;
    }
    return m_dataCell;
}

void TableColumn::setWidth(double width)
{
    // With the bounds 10 and 100000, a width of 5 becomes 10. Taking the larger of the two bounds
    // keeps the clamp's range valid, so the result is the minimum if the maximum is below it. An
    // unchanged width sends no notification.
    width = std::clamp(width, m_minWidth, std::max(m_minWidth, m_maxWidth));
    if (width == m_width)
        return;
    m_width = width;
    changed();
}

void TableColumn::setHidden(bool hidden)
{
    // Notifies the table even when the flag does not change.
    m_hidden = hidden;
    changed();
}

void TableColumn::changed()
{
    // m_tableView is a QPointer, so it reads null once the table is destroyed.
    if (m_tableView)
        m_tableView->columnDidChange(this);
}

} // namespace pf
