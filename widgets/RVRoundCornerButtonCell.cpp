/*
 * Draws a button cell's bezel as a rounded outline, filled with the highlight colour while
 * highlighted and the control background otherwise, and stroked light grey. When the cell sits in
 * a matrix, positionInMatrix finds its row and column. cornerOptionsInView then rounds only the
 * corners on the matrix's outer edge, and outlineRectForFrame stretches cells that have a right or
 * lower neighbour so that borders meet. drawBezelWithFrame builds a fresh path through
 * bezelPathWithFrame on every draw.
 */
#include "widgets/RVRoundCornerButtonCell.h"

#include "widgets/BezierPath+RoundRectangles.h"

#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/SystemColor.h"
#include "platform/ui/Button.h"
#include "platform/ui/Matrix.h"

PF_DEFINE_CLASS(RVRoundCornerButtonCell, pf::ButtonCell)
{
}

bool RVRoundCornerButtonCell::positionInMatrix(const pf::View* view, int* row, int* column, int* rows,
                                               int* columns) const
{
    // qobject_cast gives null for any view that is not a matrix, including a null view, so those
    // views take the non-matrix path.
    const auto* matrix = qobject_cast<const pf::Matrix*>(view);
    // Also fails when the matrix does not hold this cell; the outputs are then not to be read.
    if (!matrix || !matrix->getRowColumnOfCell(row, column, this))
        return false;
    *rows = matrix->numberOfRows();
    *columns = matrix->numberOfColumns();
    return true;
}

int RVRoundCornerButtonCell::cornerOptionsInView(const pf::View* view) const
{
    int row = 0, column = 0, rows = 0, columns = 0;
    // Outside a matrix all four corners are rounded.
    if (!positionInMatrix(view, &row, &column, &rows, &columns))
        return kRoundAllCorners;
    int corners = 0;
    // Example: in a 1×3 strip, cell (0,0) gets both left-hand corner bits, (0,1) gets none and
    // (0,2) gets both right-hand ones; a 1×1 matrix sets all four.
    if (row == 0 && column == 0)
        corners |= kRoundMinXMinYCorner;
    if (row == 0 && column == columns - 1)
        corners |= kRoundMaxXMinYCorner;
    if (row == rows - 1 && column == 0)
        corners |= kRoundMinXMaxYCorner;
    if (row == rows - 1 && column == columns - 1)
        corners |= kRoundMaxXMaxYCorner;
    return corners;
}

QRectF RVRoundCornerButtonCell::outlineRectForFrame(const QRectF& frame, const pf::View* view) const
{
    // The frame is first pixel-aligned through the view, when there is one, and then inset by half
    // a point on every side.
    QRectF rect = view ? view->centerScanRect(frame) : frame;
    rect.adjust(0.5, 0.5, -0.5, -0.5);
    int row = 0, column = 0, rows = 0, columns = 0;
    if (positionInMatrix(view, &row, &column, &rows, &columns)) {
        // Neighbours overlap by a point so that they share one border line.
        if (column < columns - 1)
            rect.setWidth(rect.width() + 1);
        // Example: a 40-wide cell that is not in the last column gets a 41-wide outline, so its
        // right edge lies on the next cell's left edge.
        if (row < rows - 1)
            rect.setHeight(rect.height() + 1);
    } else if (qobject_cast<const pf::Button*>(view)) {
        // A lone pf::Button gets a smaller bezel. Example: a 100×30 frame becomes 99×29 after the
        // half-point inset, 89×23 after this line and 89×20 after the next.
        rect.adjust(5, 3, -5, -3);
        rect.setHeight(rect.height() - 3);
    }
    return rect;
}

pf::Ref<pf::BezierPath> RVRoundCornerButtonCell::bezelPathWithFrame(const QRectF& frame, const pf::View* view) const
{
    // The corner radius is always kCornerRadius; only the set of rounded corners varies.
    auto path = bezierPathWithRoundedRect(outlineRectForFrame(frame, view), kCornerRadius, cornerOptionsInView(view));
    path->setLineWidth(0.5);
    return path;
}

pf::Ref<pf::Cell> RVRoundCornerButtonCell::copyCell() const
{
    // The copy carries the radio flag and group ID along with the base cell's state.
    return std::make_shared<RVRoundCornerButtonCell>(*this);
}

void RVRoundCornerButtonCell::drawBezelWithFrame(const QRectF& frame, pf::View* view)
{
    pf::GraphicsContext* context = pf::GraphicsContext::current();
    // With no current graphics context nothing is drawn.
    if (!context)
        return;
    const auto path = bezelPathWithFrame(frame, view);
    const pf::Color fill = isHighlighted() ? pf::SystemColor::highlight() : pf::SystemColor::controlBackground();
    path->fill(context->painter(), fill.brush());
    path->stroke(context->painter(), pf::Color::lightGrey().brush());
}
