/*
 * Draws one table row in three layers on each redraw, group background, then selection, then drop
 * outline, and holds the row's cell views; each setter changes state and asks for a redraw.
 */
#include "platform/ui/TableRowView.h"

#include "platform/graphics/GraphicsContext.h"

#include <QPainter>
#include <QPainterPath>

PF_DEFINE_CLASS_NAMED(pf::TableRowView, pf::View, "pf::TableRowView")
{
}

namespace pf {

TableRowView::TableRowView(QWidget* parent) : View(parent)
{
}

TableRowView::TableRowView(const QRectF& frame, QWidget* parent) : View(frame, parent)
{
}

void TableRowView::setSelected(bool selected)
{
    // An unchanged value skips the redraw.
    if (selected == m_selected)
        return;
    m_selected = selected;
    setNeedsDisplay();
}

void TableRowView::setGroupRowStyle(bool group)
{
    // No equality check: every call redraws.
    m_groupRowStyle = group;
    setNeedsDisplay();
}

void TableRowView::setTargetForDropOperation(bool target)
{
    if (target == m_dropTarget)
        return;
    m_dropTarget = target;
    setNeedsDisplay();
}

View* TableRowView::viewAtColumn(int column) const
{
    // Out-of-range columns give null; entries inside the range may be null too.
    return column >= 0 && column < m_cells.size() ? m_cells[column] : nullptr;
}

void TableRowView::drawRect(const QRectF& dirtyRect)
{
    // Later layers paint over earlier ones, so the selection covers the group background.
    drawBackgroundInRect(dirtyRect);
    if (m_selected)
        drawSelectionInRect(dirtyRect);
    if (m_dropTarget)
        drawDraggingDestinationFeedbackInRect(dirtyRect);
}

void TableRowView::drawBackgroundInRect(const QRectF& dirtyRect)
{
    // Only group rows are filled; others leave their background unpainted.
    if (!m_groupRowStyle)
        return;
    // Paints only while a graphics context is current, and only inside the bounds.
    if (QPainter* p = GraphicsContext::current() ? &GraphicsContext::current()->painter() : nullptr)
        p->fillRect(dirtyRect.intersected(bounds()), palette().color(QPalette::AlternateBase));
}

void TableRowView::drawSelectionInRect(const QRectF& dirtyRect)
{
    if (QPainter* p = GraphicsContext::current() ? &GraphicsContext::current()->painter() : nullptr)
        p->fillRect(dirtyRect.intersected(bounds()), palette().color(QPalette::Highlight));
}

void TableRowView::drawDraggingDestinationFeedbackInRect(const QRectF&)
{
    // Ignores the dirty rect and outlines the whole bounds, inset by one so the 2-pixel pen stays
    // inside.
    QPainter* p = GraphicsContext::current() ? &GraphicsContext::current()->painter() : nullptr;
    if (!p)
        return;
    // Saved and restored so the pen change does not reach later drawing.
    p->save();
    p->setPen(QPen(palette().color(QPalette::Highlight), 2));
    p->drawRoundedRect(bounds().adjusted(1, 1, -1, -1), 4, 4);
    p->restore();
}

} // namespace pf
