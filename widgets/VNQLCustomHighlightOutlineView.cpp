/*
 * Paints the outline view's selection highlight itself. The selected rows are split into
 * contiguous runs, and each run becomes one rectangle reaching from its first row to its last. A
 * gradient is drawn into each rectangle that the given view has to redraw, and invalidation uses
 * the same rectangles.
 */
#include "widgets/VNQLCustomHighlightOutlineView.h"

#include "widgets/Gradient+VNQLApplicationColors.h"

#include "platform/graphics/GraphicsContext.h"

PF_DEFINE_CLASS(VNQLCustomHighlightOutlineView, pf::OutlineView)
{
}

QList<QRectF> VNQLCustomHighlightOutlineView::highlightRectsForRows(const pf::IndexSet& rows)
{
    QList<QRectF> rects;
    // Example: rows {2, 3, 4, 7} give two rectangles, one spanning rows 2 to 4 and one for row 7.
    for (const pf::IndexSet::Range& range : rows.ranges()) {
        // The run's own last row: the row after it would paint one row too many.
        const int first = int(range.location);
        const int last = int(range.location + range.length - 1);
        rects.append(rectOfRow(first).united(rectOfRow(last)));
    }
    return rects;
}

void VNQLCustomHighlightOutlineView::drawCustomSelectionHighlightForView(pf::View* view)
{
    pf::GraphicsContext* context = pf::GraphicsContext::current();
    // Without a view or a current graphics context nothing is drawn.
    if (!view || !context)
        return;
    for (const QRectF& rect : highlightRectsForRows(selectedRowIndexes())) {
        // Rectangles are in this outline view's coordinates and must be converted to the view
        // being drawn.
        const QRectF inView = view->convertRectFromView(rect, this);
        if (view->needsToDrawRect(inView))
            VNQLSelectedTableRowGradient()->drawInRect(context->painter(), inView, -90.0);
    }
}

void VNQLCustomHighlightOutlineView::invalidateCustomRowsAtIndexes(const pf::IndexSet& rows)
{
    for (const QRectF& rect : highlightRectsForRows(rows))
        setNeedsDisplayInRect(rect);
}
