/*
 * Exposes the table's row tree to Qt views as a tree model. Each index carries a pointer to its
 * tree node, and the tree's root is the invalid index. Columns are the table's columns. Values,
 * editability and row heights are read from the table by flat row number, which comes from the
 * node once the tree's numbering is up to date. The notification methods turn changes on the
 * table's side into Qt's model signals.
 */
#include "platform/ui/TableItemModel.h"

#include "platform/ui/TableView.h"

#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QSize>

namespace pf {

namespace {

// Images go to the decoration role; every other value goes to the display and edit roles.
bool isImage(const QVariant& value)
{
    const int type = value.metaType().id();
    return type == QMetaType::QImage || type == QMetaType::QPixmap || type == QMetaType::QIcon;
}

} // namespace

TableItemModel::TableItemModel(TableView& table, QObject* parent) : QAbstractItemModel(parent), m_table(table)
{
}

TableRowTree::Node* TableItemModel::nodeForIndex(const QModelIndex& index) const
{
    // The invalid index stands for the root node; a valid one holds its node pointer.
    return index.isValid() ? static_cast<TableRowTree::Node*>(index.internalPointer()) : m_table.rowTree().root();
}

QModelIndex TableItemModel::indexForNode(TableRowTree::Node* node, int column) const
{
    // Null and the root both map to the invalid index, which is how Qt denotes the top level.
    if (!node || node == m_table.rowTree().root())
        return {};
    // The index row is the node's position among its siblings, not its flat row.
    return createIndex(node->indexInParent, column, node);
}

QModelIndex TableItemModel::indexForRow(int row, int column) const
{
    return indexForNode(m_table.rowTree().nodeAtRow(row), column);
}

int TableItemModel::rowForIndex(const QModelIndex& index) const
{
    if (!index.isValid())
        return -1;
    m_table.rowTree().numberOfRows(); // brings the row numbers up to date
    // The node's row is its flat number across all shown rows, not its position among siblings.
    return nodeForIndex(index)->row;
}

QModelIndex TableItemModel::index(int row, int column, const QModelIndex& parent) const
{
    // Only column 0 has children; other parents, negative values and columns past the end give an
    // invalid index.
    if (row < 0 || column < 0 || column >= columnCount() || (parent.isValid() && parent.column() != 0))
        return {};
    const auto& children = m_table.rowTree().children(nodeForIndex(parent));
    if (row >= int(children.size()))
        return {};
    // The row was checked against the parent's child count, so the node pointer exists at this
    // point.
    return createIndex(row, column, children[size_t(row)].get());
}

QModelIndex TableItemModel::parent(const QModelIndex& child) const
{
    if (!child.isValid())
        return {};
    return indexForNode(nodeForIndex(child)->parent);
}

int TableItemModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid() && parent.column() != 0)
        return 0;
    TableRowTree::Node* node = nodeForIndex(parent);
    // A node that cannot expand reports no rows, so its children are never fetched here.
    if (!m_table.rowTree().isExpandable(node))
        return 0;
    return int(m_table.rowTree().children(node).size());
}

int TableItemModel::columnCount(const QModelIndex&) const
{
    // Every parent has the same columns as the table.
    return m_table.numberOfColumns();
}

bool TableItemModel::hasChildren(const QModelIndex& parent) const
{
    if (parent.isValid() && parent.column() != 0)
        return false;
    // Asking for the children of a collapsed item would load them before it is opened.
    return m_table.rowTree().isExpandable(nodeForIndex(parent));
}

QVariant TableItemModel::data(const QModelIndex& index, int role) const
{
    const int row = rowForIndex(index);
    if (row < 0)
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole: {
        // A column whose value is an image leaves this role empty and shows the image as its
        // decoration instead.
        const QVariant value = m_table.objectValueAt(index.column(), row);
        return isImage(value) ? QVariant() : value;
    }
    case Qt::DecorationRole: {
        const QVariant value = m_table.objectValueAt(index.column(), row);
        return isImage(value) ? value : QVariant();
    }
    // Width -1 leaves the width to the view; the height is the table's row height, rounded.
    case Qt::SizeHintRole: return QSize(-1, qRound(m_table.heightOfRow(row)));
    default: return {};
    }
}

bool TableItemModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    const int row = rowForIndex(index);
    // Only edit-role writes to an editable cell of a known row reach the table.
    if (role != Qt::EditRole || row < 0 || !m_table.isCellEditable(index.column(), row))
        return false;
    m_table.setObjectValueAt(value, index.column(), row);
    return true;
}

Qt::ItemFlags TableItemModel::flags(const QModelIndex& index) const
{
    const int row = rowForIndex(index);
    if (row < 0)
        return Qt::NoItemFlags;
    // Every valid item is enabled and draggable; group rows cannot be selected.
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsDragEnabled;
    if (!m_table.isGroupRow(row))
        flags |= Qt::ItemIsSelectable;
    if (m_table.isCellEditable(index.column(), row))
        flags |= Qt::ItemIsEditable;
    // Lets views skip asking for children of nodes that cannot expand.
    if (!m_table.rowTree().isExpandable(nodeForIndex(index)))
        flags |= Qt::ItemNeverHasChildren;
    return flags;
}

QVariant TableItemModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Only horizontal headers within the column range have data.
    if (orientation != Qt::Horizontal || section < 0 || section >= m_table.numberOfColumns())
        return {};
    TableColumn* column = m_table.tableColumns()[section].get();
    if (role == Qt::DisplayRole)
        return column->title();
    // An empty tooltip gives no tooltip rather than an empty one.
    if (role == Qt::ToolTipRole && !column->headerToolTip().isEmpty())
        return column->headerToolTip();
    return {};
}

void TableItemModel::resetAll()
{
    // An empty reset makes attached views drop every index and ask for everything again.
    beginResetModel();
    endResetModel();
}

void TableItemModel::cellChanged(int row, int column)
{
    // A row that is not in the tree gives an invalid index and no signal.
    const QModelIndex index = indexForRow(row, column);
    if (index.isValid())
        emit dataChanged(index, index);
}

void TableItemModel::columnChanged(int column)
{
    // A negative column, such as one that is not in the table, is ignored.
    if (column >= 0)
        emit headerDataChanged(Qt::Horizontal, column, column);
}

void TableItemModel::rowHeightChanged(int row)
{
    const QModelIndex first = indexForRow(row, 0);
    // Covers the whole row from column 0 to the last, for the size-hint role only.
    if (first.isValid())
        emit dataChanged(first, indexForRow(row, columnCount() - 1), {Qt::SizeHintRole});
}

void TableItemModel::allRowHeightsChanged()
{
    // Views ask again for the sizes of every item.
    emit layoutChanged();
}

} // namespace pf
