/*
 * Paints table items for a Qt item view. Each item first gets the style's item background; then
 * the table supplies a cell prepared for that row and column, which is drawn in the table's own
 * coordinates. Item heights come from the table's row heights. createEditor answers null, so no Qt
 * editor widget is created for any item.
 */
#include "platform/ui/TableItemDelegate.h"

#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/SystemColor.h"
#include "platform/ui/TableItemModel.h"
#include "platform/ui/TableTreeWidget.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextFieldCell.h"

#include <QApplication>
#include <QPainter>
#include <QScrollBar>

namespace pf {

TableItemDelegate::TableItemDelegate(TableView& table, TableItemModel& model, QObject* parent)
    : QStyledItemDelegate(parent), m_table(table), m_model(model)
{
}

void TableItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // The model turns the index into the table's flat row number, or -1 for an invalid index.
    const int row = m_model.rowForIndex(index);
    const int column = index.column();
    QStyleOptionViewItem background(option);
    // With the features cleared, the style draws only the plain item panel and selection, without
    // extras such as the alternate-row base.
    background.features = QStyleOptionViewItem::None;
    QStyle* style = option.widget ? option.widget->style() : QApplication::style();
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &background, painter, option.widget);
    // Without a row or a cell, only the background is drawn.
    Ref<Cell> cell = row >= 0 ? m_table.cellForDrawing(column, row) : nullptr;
    if (!cell)
        return;
    // Text in a selected row reads on the highlight unless the delegate chose a colour.
    auto* textCell = dynamic_cast<TextFieldCell*>(cell.get());
    if (textCell && m_table.isRowSelected(row) && !textCell->textColor().isValid())
        textCell->setTextColor(Color(option.palette.color(QPalette::HighlightedText)));
    // The cell draws in the table's coordinates; the viewport shows them scrolled.
    const TableTreeWidget* widget = m_table.rowWidget();
    // The scroll bars' values give how far the viewport is scrolled into the table.
    const QPointF scroll =
        widget ? QPointF(widget->horizontalScrollBar()->value(), widget->verticalScrollBar()->value()) : QPointF();
    painter->save();
    // Keeps the cell from painting into neighbouring items.
    painter->setClipRect(option.rect, Qt::IntersectClip);
    painter->translate(-scroll);
    {
        GraphicsContextScope scope(*painter, true);
        // The rectangle is shifted by the scroll and the painter by the reverse, so the cell lands
        // on the item. An item at viewport y 40 with a scroll of 200 is drawn at table y 240 and
        // shows at 40.
        cell->drawWithFrame(QRectF(option.rect).translated(scroll), &m_table);
    }
    painter->restore();
}

QSize TableItemDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const
{
    const int row = m_model.rowForIndex(index);
    // The height is the table's row height rounded to whole pixels, so 17.6 gives 18; an index
    // with no row gives 0.
    return QSize(1, row >= 0 ? qRound(m_table.heightOfRow(row)) : 0);
}

QWidget* TableItemDelegate::createEditor(QWidget*, const QStyleOptionViewItem&, const QModelIndex&) const
{
    return nullptr;
}

} // namespace pf
