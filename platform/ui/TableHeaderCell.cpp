/*
 * Draws a column header: first the style's header section as the background, then the title text
 * on top of it. A small sort arrow can be drawn near the right edge. It uses the style of the view
 * it draws in, or the application's style when there is no view. A pressed header is drawn sunken
 * through the cell's highlighted state.
 */
#include "platform/ui/TableHeaderCell.h"

#include "platform/ui/View.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionHeader>

PF_DEFINE_CLASS_NAMED(pf::TableHeaderCell, pf::TextFieldCell, "pf::TableHeaderCell")
{
}

namespace pf {

namespace {

// The side of the square sort arrow, in points.
constexpr double kIndicatorWidth = 9;

} // namespace

TableHeaderCell::TableHeaderCell() : TableHeaderCell(QString())
{
}

TableHeaderCell::TableHeaderCell(const QString& title) : TextFieldCell(title)
{
    // Header titles use the small control size and are truncated at the tail.
    setControlSize(ControlSize::Small);
    setLineBreakMode(LineBreakByTruncatingTail);
}

Ref<Cell> TableHeaderCell::copyCell() const
{
    auto copy = std::make_shared<TableHeaderCell>(*this);
    // The copy starts with no control view, so it is not tied to the view that shows the original.
    copy->setControlView(nullptr);
    return copy;
}

void TableHeaderCell::drawWithFrame(const QRectF& frame, View* view)
{
    QStyle* style = view ? view->style() : QApplication::style();
    // The highlight is read once, before drawing, to pick the sunken look.
    const bool highlighted = isHighlighted();
    drawUpright(frame, [&](QPainter& painter, const QRectF& rect) {
        QStyleOptionHeader option;
        if (view)
            option.initFrom(view);
        option.rect = rect.toAlignedRect();
        if (highlighted)
            option.state |= QStyle::State_Sunken;
        style->drawControl(QStyle::CE_HeaderSection, &option, &painter, view);
    });
    // The title is drawn after the section so that the background does not cover it.
    drawInteriorWithFrame(frame, view);
}

QRectF TableHeaderCell::sortIndicatorRectForBounds(const QRectF& bounds) const
{
    // For bounds at x 0 that are 100 wide, the arrow spans x 87 to 96, leaving 4 points before the
    // right edge.
    return QRectF(bounds.right() - kIndicatorWidth - 4, bounds.top(), kIndicatorWidth, bounds.height());
}

void TableHeaderCell::drawSortIndicatorWithFrame(const QRectF& frame, View* view, bool ascending, int priority)
{
    // Only the primary sort key (priority 0) gets an arrow.
    if (priority != 0)
        return;
    const QRectF area = sortIndicatorRectForBounds(frame);
    QStyle* style = view ? view->style() : QApplication::style();
    drawUpright(area, [&](QPainter& painter, const QRectF& rect) {
        QStyleOption option;
        if (view)
            option.initFrom(view);
        option.rect =
            QRectF(rect.x(), rect.center().y() - kIndicatorWidth / 2, kIndicatorWidth, kIndicatorWidth).toAlignedRect();
        style->drawPrimitive(ascending ? QStyle::PE_IndicatorArrowUp : QStyle::PE_IndicatorArrowDown, &option, &painter,
                             view);
    });
}

} // namespace pf
