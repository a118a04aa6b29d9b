/*
 * Lays out a grid of ButtonCells copied from one prototype and stored row by row, so that cell (r,
 * c) sits at index r*columns + c. Cell frames come from the cell size and the spacing, with row 0
 * at the top. The same frames drive drawing, hit testing and per-cell tool tips, so sizeToCells
 * rebuilds the tool tips whenever the geometry changes. Mouse presses are tracked across
 * mouseDown, mouseDragged and mouseUp through m_pressed. A release over the pressed cell updates
 * the selection according to the mode and sends either the cell's action or the matrix's.
 */
#include "platform/ui/Matrix.h"

#include "platform/ui/Event.h"

PF_DEFINE_CLASS_NAMED(pf::Matrix, pf::Control, "pf::Matrix")
{
    b.property("selectedRow", &pf::Matrix::selectedRow);
    b.property("selectedColumn", &pf::Matrix::selectedColumn);
    b.method("selectCellWithTag:", &pf::Matrix::selectCellWithTag);
    b.method("deselectAllCells", &pf::Matrix::deselectAllCells);
}

namespace pf {

namespace {

Ref<ButtonCell> radioPrototype()
{
    auto cell = std::make_shared<ButtonCell>();
    cell->setButtonType(ButtonType::Radio);
    return cell;
}

} // namespace

// Negative counts clamp to 0. Each cell is a separate copy of the prototype (a radio button cell
// by default) and is told this matrix is its control view.
Matrix::Matrix(int rows, int columns, const Ref<ButtonCell>& prototype, QWidget* parent)
    : Control(parent), m_rows(std::max(0, rows)), m_columns(std::max(0, columns)),
      m_prototype(prototype ? prototype : radioPrototype())
{
    for (int i = 0; i < m_rows * m_columns; ++i) {
        auto cell = std::static_pointer_cast<ButtonCell>(m_prototype->copyCell());
        cell->setControlView(this);
        m_cells.append(cell);
    }
    sizeToCells();
}

void Matrix::addRow()
{
    // Appending a full row of copies at the end of the row-major list adds a new bottom row.
    for (int c = 0; c < m_columns; ++c) {
        auto cell = std::static_pointer_cast<ButtonCell>(m_prototype->copyCell());
        cell->setControlView(this);
        m_cells.append(cell);
    }
    ++m_rows;
    sizeToCells();
}

void Matrix::setCellSize(QSizeF size)
{
    m_cellSize = size;
    sizeToCells();
}

void Matrix::setIntercellSpacing(QSizeF spacing)
{
    m_spacing = spacing;
    sizeToCells();
}

void Matrix::sizeToCells()
{
    // Spacing counts only between cells. For example, 2 columns and 3 rows of 100x18 with 4x2
    // spacing give 2*100+1*4 = 204 by 3*18+2*2 = 58.
    const double w = m_columns * m_cellSize.width() + std::max(0, m_columns - 1) * m_spacing.width();
    const double h = m_rows * m_cellSize.height() + std::max(0, m_rows - 1) * m_spacing.height();
    setFrameSize(QSizeF(w, h));
    rebuildToolTips();
    setNeedsDisplay(true);
}

ButtonCell* Matrix::cellAtRow(int row, int column) const
{
    // Out-of-range positions, including the -1, -1 of an empty selection, answer null.
    if (row < 0 || row >= m_rows || column < 0 || column >= m_columns)
        return nullptr;
    return m_cells.at(row * m_columns + column).get();
}

ButtonCell* Matrix::cellWithTag(int tag) const
{
    // Answers the first cell with the tag in row-major order.
    for (const Ref<ButtonCell>& cell : m_cells) {
        if (cell->tag() == tag)
            return cell.get();
    }
    return nullptr;
}

bool Matrix::getRowColumnOfCell(int* row, int* column, const Cell* cell) const
{
    // Either output pointer may be null. For example, with 2 columns, index 5 gives row 2 and
    // column 1.
    for (int i = 0; i < m_cells.size(); ++i) {
        if (m_cells.at(i).get() == cell) {
            if (row)
                *row = i / m_columns;
            if (column)
                *column = i % m_columns;
            return true;
        }
    }
    return false;
}

QRectF Matrix::cellFrameAtRow(int row, int column) const
{
    // Each step spans one cell plus one gap. For example, with 100x18 cells and 4x2 spacing, row 1
    // column 2 starts at (208, 20). No bounds check is made.
    return QRectF(column * (m_cellSize.width() + m_spacing.width()), row * (m_cellSize.height() + m_spacing.height()),
                  m_cellSize.width(), m_cellSize.height());
}

ButtonCell* Matrix::selectedCell() const
{
    return cellAtRow(m_selectedRow, m_selectedColumn);
}

bool Matrix::selectCellWithTag(int tag)
{
    // The first cell with the tag in row-major order is selected.
    for (int i = 0; i < m_cells.size(); ++i) {
        if (m_cells.at(i)->tag() == tag) {
            select(i);
            return true;
        }
    }
    return false;
}

void Matrix::selectCellAtRow(int row, int column)
{
    // For a position outside the grid, a radio matrix that requires a selection keeps its current
    // one; every other case clears the selection.
    if (!cellAtRow(row, column)) {
        if (m_allowsEmptySelection || m_mode != MatrixMode::Radio)
            deselectAllCells();
        return;
    }
    select(row * m_columns + column);
}

void Matrix::deselectAllCells()
{
    for (const Ref<ButtonCell>& cell : m_cells)
        cell->setState(ControlState::Off);
    m_selectedRow = m_selectedColumn = -1;
    setNeedsDisplay(true);
}

void Matrix::select(int index)
{
    // Radio mode turns on only `index` and turns off all others. List and Highlight modes turn
    // `index` on and leave other cells as they were. Track mode changes no state and only records
    // the position.
    if (m_mode == MatrixMode::Radio) {
        for (int i = 0; i < m_cells.size(); ++i)
            m_cells.at(i)->setState(i == index ? ControlState::On : ControlState::Off);
    } else if (m_mode == MatrixMode::List || m_mode == MatrixMode::Highlight) {
        m_cells.at(index)->setState(ControlState::On);
    }
    m_selectedRow = index / m_columns;
    m_selectedColumn = index % m_columns;
    setNeedsDisplay(true);
}

int Matrix::indexAt(QPointF point) const
{
    // Points in the spacing between cells hit no frame and answer -1.
    for (int r = 0; r < m_rows; ++r) {
        for (int c = 0; c < m_columns; ++c) {
            if (cellFrameAtRow(r, c).contains(point))
                return r * m_columns + c;
        }
    }
    return -1;
}

void Matrix::rebuildToolTips()
{
    // The tool tip rects are replaced wholesale, because cell frames move whenever the size or
    // spacing changes.
    removeAllToolTips();
    for (int i = 0; i < m_cells.size(); ++i) {
        if (!m_cells.at(i)->toolTip().isEmpty())
            addToolTipRect(cellFrameAtRow(i / m_columns, i % m_columns), m_cells.at(i)->toolTip());
    }
}

void Matrix::setToolTipForCell(const QString& toolTip, ButtonCell* cell)
{
    // A cell that is not in this matrix is ignored.
    if (!getRowColumnOfCell(nullptr, nullptr, cell))
        return;
    cell->setToolTip(toolTip);
    rebuildToolTips();
}

void Matrix::drawRect(const QRectF&)
{
    // Draws every cell whatever the dirty rect.
    for (int i = 0; i < m_cells.size(); ++i)
        m_cells.at(i)->drawWithFrame(cellFrameAtRow(i / m_columns, i % m_columns), this);
}

void Matrix::mouseDown(const Event& event)
{
    if (!isEnabled())
        return;
    // Converts the event's window location into the matrix's coordinates. Presses on a disabled
    // matrix, on spacing or on a disabled cell are ignored.
    const QPointF point = convertPointFromView(event.locationInWindow, nullptr);
    const int index = indexAt(point);
    if (index < 0 || !m_cells.at(index)->isEnabled())
        return;
    m_pressed = index;
    m_cells.at(index)->setHighlighted(true);
    setNeedsDisplay(true);
    // The cell tracks the press too: a cell with a menu shows it when the button is held.
    m_cells.at(index)->startTrackingAt(point, this);
    // The highlight and m_pressed are cleared so that the release after a double click does
    // nothing more. The first click's release has already sent the single action.
    if (event.clickCount == 2 && !m_doubleAction.isEmpty()) {
        m_cells.at(index)->setHighlighted(false);
        m_pressed = -1;
        select(index);
        sendAction(m_doubleAction, target());
    }
}

void Matrix::mouseDragged(const Event& event)
{
    if (m_pressed < 0)
        return;
    // The highlight follows whether the pointer is still over the pressed cell, so dragging off
    // un-highlights it and dragging back restores it.
    const bool inside = indexAt(convertPointFromView(event.locationInWindow, nullptr)) == m_pressed;
    m_cells.at(m_pressed)->setHighlighted(inside);
    setNeedsDisplay(true);
}

void Matrix::mouseUp(const Event& event)
{
    if (m_pressed < 0)
        return;
    const int index = m_pressed;
    // m_pressed is reset first so that later drags are ignored. The cell is held by reference so
    // it stays alive while actions are sent.
    m_pressed = -1;
    Ref<ButtonCell> cell = m_cells.at(index);
    const QPointF point = convertPointFromView(event.locationInWindow, nullptr);
    cell->stopTracking(point, point, this, true);
    cell->setHighlighted(false);
    setNeedsDisplay(true);
    // A release outside the pressed cell cancels the click: there is no selection change and no
    // action.
    if (indexAt(point) != index)
        return;
    if (m_mode == MatrixMode::Radio) {
        select(index);
    } else {
        // Outside radio mode the cell advances its own state, and the position is recorded without
        // touching the other cells.
        if (cell->changesStateOnClick())
            cell->setNextState();
        m_selectedRow = index / m_columns;
        m_selectedColumn = index % m_columns;
    }
    // A cell's own action wins over the matrix's.
    if (!cell->action().isEmpty())
        sendAction(cell->action(), cell->target());
    else
        sendAction();
}

} // namespace pf
