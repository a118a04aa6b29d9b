// The distributed view's sizing, scrolling, refreshing and drawing.

#include "widgets/ZDDistributedView.h"

#include "platform/graphics/BezierPath.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/SystemColor.h"
#include "platform/ui/ButtonCell.h"
#include "platform/ui/ClipView.h"
#include "platform/ui/FieldEditor.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Window.h"
#include "widgets/RVLabelledIconCell.h"

#include <QPainter>

#include <algorithm>
#include <climits>
#include <cmath>

// --- Bounding rectangles and sizing

QRectF ZDDistributedView::rectAroundItems(const QList<int>& items) const
{
    // Invalid indexes are skipped, and the result is a null rectangle when none are left.
    QRectF around;
    for (int index : items) {
        if (!isValidItem(index))
            continue;
        around = around.isNull() ? rectForItemAtIndex(index) : around.united(rectForItemAtIndex(index));
    }
    // The result is passed through float precision.
    return QRectF(float(around.x()), float(around.y()), float(around.width()), float(around.height()));
}

QRectF ZDDistributedView::rectEnclosingItemsAtIndexes(const pf::IndexSet& indexes) const
{
    // Indexes outside 0..count-1 are skipped, and the result is null when none are left.
    QRectF enclosing;
    const int count = numberOfItems();
    indexes.forEach([&](qint64 index) {
        if (index < 0 || index >= count)
            return;
        const QRectF r = rectForItemAtIndex(int(index));
        enclosing = enclosing.isNull() ? r : enclosing.united(r);
    });
    return enclosing;
}

QRectF ZDDistributedView::rectEnclosingItemsInRange(int location, int length) const
{
    // Example: location 3 with length 2 encloses items 3 and 4.
    return rectEnclosingItemsAtIndexes(pf::IndexSet::range(location, length));
}

// Keeps the frame's origin and measures from the content origin to the furthest snapped box plus
// one inset. Example: boxes reaching x 300 and y 200 with an inset of 10 give a size of 310×210.
QRectF ZDDistributedView::bestRect() const
{
    double right = 0;
    double bottom = 0;
    const int count = numberOfItems();
    for (int i = 0; i < count; ++i) {
        const QRectF box = snappedBoxForItem(i);
        right = std::max(right, box.right());
        bottom = std::max(bottom, box.bottom());
    }
    return QRectF(frame().topLeft(), QSizeF(right + m_contentInset, bottom + m_contentInset));
}

// Unlike bestRect, this measures only the span between the outermost boxes and adds an inset on
// both sides. Example: boxes from x 20 to x 300 with an inset of 10 give a width of 300. With no
// items it is a square of two insets.
QSizeF ZDDistributedView::bestSize() const
{
    const int count = numberOfItems();
    if (count == 0)
        return QSizeF(2 * m_contentInset, 2 * m_contentInset);
    // The INT32 limits are starting extremes that the first box replaces.
    double left = INT32_MAX, top = INT32_MAX, right = INT32_MIN, bottom = INT32_MIN;
    for (int i = 0; i < count; ++i) {
        const QRectF box = snappedBoxForItem(i);
        left = std::min(left, box.left());
        top = std::min(top, box.top());
        right = std::max(right, box.right());
        bottom = std::max(bottom, box.bottom());
    }
    return QSizeF(right - left + 2 * m_contentInset, bottom - top + 2 * m_contentInset);
}

QSizeF ZDDistributedView::windowFrameSizeForBestSize() const
{
    auto* window = qobject_cast<pf::Window*>(this->window());
    pf::ScrollView* scroll = enclosingScrollView();
    // Without a window or a scroll view the best size is used as it is.
    if (!window || !scroll)
        return bestSize();
    const QRectF content = window->contentRectForFrameRect(window->frame());
    // The space the window's content takes beyond the scroll view's bounds, kept when the window
    // is resized.
    const QSizeF spent = content.size() - scroll->bounds().size();
    QSizeF best = bestSize();
    // An empty best size is replaced by 100 in each direction before a fixed 17 is added to each.
    // Example: spent 0×30 and best 400×300 give content of 417×347.
    if (best.width() == 0)
        best.setWidth(100);
    if (best.height() == 0)
        best.setHeight(100);
    const QSizeF newContent(spent.width() + best.width() + 17, spent.height() + best.height() + 17);
    return window->frameRectForContentRect(QRectF(content.topLeft(), newContent)).size();
}

QRectF ZDDistributedView::windowFrameForBestSize() const
{
    auto* window = qobject_cast<pf::Window*>(this->window());
    if (!window)
        return QRectF(QPointF(), windowFrameSizeForBestSize());
    const QRectF old = window->frame();
    const QSizeF size = windowFrameSizeForBestSize();
    // Keeps y + height fixed, so the window keeps that edge in place. Example: old y 100 with
    // height 400 and a new height of 300 give y 200.
    return QRectF(QPointF(old.x(), old.y() + old.height() - size.height()), size);
}

QRectF ZDDistributedView::computeFrame() const
{
    QRectF rect = bestRect();
    // Grows at least to the scroll view's content size, so the view fills the visible area when it
    // has few items.
    if (pf::ScrollView* scroll = enclosingScrollView()) {
        const QSizeF content = scroll->contentSize();
        rect.setWidth(std::max(rect.width(), content.width()));
        rect.setHeight(std::max(rect.height(), content.height()));
    }
    return rect;
}

void ZDDistributedView::contentSizeChanged()
{
    // The frame is set only when it changes, which spares a redisplay and a rebuild of the
    // tool-tips.
    if (sizeToFit()) {
        const QRectF wanted = computeFrame();
        if (wanted != frame()) {
            setFrame(wanted);
            if (pf::ScrollView* scroll = enclosingScrollView())
                scroll->setNeedsDisplay(true);
            resetToolTips();
        }
    }
    // Cursor rectangles are reset whether or not the view sized itself.
    invalidateCursorRects();
}

void ZDDistributedView::viewDidMoveToSuperview()
{
    // computeFrame reads the enclosing scroll view, so sizing waits until there is a superview.
    if (sizeToFit() && superview())
        setFrame(computeFrame());
}

void ZDDistributedView::viewDidMoveToWindow()
{
    invalidateCursorRects();
}

void ZDDistributedView::resizeWithOldSuperviewSize(QSizeF oldSize)
{
    // The base class resizes first, then the view refits to its items.
    pf::View::resizeWithOldSuperviewSize(oldSize);
    contentSizeChanged();
}

void ZDDistributedView::setFrameSize(QSizeF size)
{
    pf::View::setFrameSize(size);
    // The cached visible items belong to the old frame.
    invalidateVisibleItemsCache();
}

// --- Scrolling

void ZDDistributedView::scrollToPoint(QPointF point)
{
    pf::ScrollView* scroll = enclosingScrollView();
    pf::ClipView* clip = scroll ? scroll->contentView() : nullptr;
    if (!clip)
        return;
    // The point is constrained so that the clip view stays inside the document, and reflecting the
    // change moves the scrollers with it.
    clip->scrollToPoint(clip->constrainScrollPoint(point));
    scroll->reflectScrolledClipView(clip);
    setNeedsDisplay(true);
    invalidateCursorRects();
}

void ZDDistributedView::scrollByX(double dx, double dy)
{
    pf::ScrollView* scroll = enclosingScrollView();
    if (!scroll)
        return;
    // Relative to the current visible top-left; for example, (0, 20) moves the view 20 further
    // along y.
    scrollToPoint(scroll->documentVisibleRect().topLeft() + QPointF(dx, dy));
}

void ZDDistributedView::scrollItemToVisible(int itemIndex)
{
    if (!isValidItem(itemIndex))
        return;
    pf::ScrollView* scroll = enclosingScrollView();
    if (!scroll)
        return;
    const QRectF visible = scroll->documentVisibleRect();
    // An item counts as shown only when it fits in the visible rectangle less one cell size.
    const QRectF shrunk(visible.topLeft(), visible.size() - m_cellSize);
    const QRectF item = rectForItemAtIndex(itemIndex);
    if (shrunk.contains(item))
        return;
    // Per axis, an item before the visible origin is scrolled to its own origin; otherwise its far
    // edge is lined up with the shrunk area. Example: visible x 0, width 500, cell width 100 give
    // a shrunk width of 400; an item at x 450 with width 100 gives x = 450 − 300 = 150.
    const double x = visible.x() > item.x() ? item.x() : item.x() - (shrunk.width() - item.width());
    const double y = visible.y() > item.y() ? item.y() : item.y() - (shrunk.height() - item.height());
    scrollToPoint(QPointF(x, y));
}

// --- Refresh

void ZDDistributedView::reloadData()
{
    // The edited item's index may name another item after the reload.
    if (m_editedItem >= 0) {
        // Editing is aborted only when the window already has a field editor (false means none is
        // created) that is editing for this view.
        if (pf::FieldEditor* editor = pf::FieldEditor::forWindow(window(), false);
            editor && editor->isEditing() && editor->delegate() == this)
            editor->abortEditing();
        if (m_prototype)
            if (auto* labelled = dynamic_cast<RVLabelledIconCell*>(m_prototype.get()))
                labelled->setIsEditing(false);
        m_editedItem = -1;
    }
    // The cache and the selection are reset before sizing and tool-tips, and the count is stored
    // so that noteNumberOfItemsChanged can tell growth from shrinking.
    invalidateVisibleItemsCache();
    updateSelectionSet();
    invalidateCursorRects();
    contentSizeChanged();
    setNeedsDisplay(true);
    m_oldItemCount = numberOfItems();
    resetToolTips();
}

void ZDDistributedView::noteNumberOfItemsChanged()
{
    const int count = numberOfItems();
    if (count > m_oldItemCount) {
        // When items were added, only those from the old count on are checked against the cached
        // visible rectangle. An equal or smaller count gets a full reload.
        extendCacheByVisibleItemIndexesInRect(m_visibleItemRect, m_oldItemCount);
        contentSizeChanged();
        setNeedsDisplay(true);
    } else {
        reloadData();
    }
    // The selection is updated in both branches and the count stored last.
    updateSelectionSet();
    m_oldItemCount = count;
}

void ZDDistributedView::itemNeedsDisplay(int itemIndex)
{
    if (!isValidItem(itemIndex))
        return;
    const QRectF box = rectForItemAtIndex(itemIndex);
    // The plain box is redrawn only off the grid. The snapped, y-flipped box is redrawn when
    // forcing to the grid or when DrawSnappedRects is set, and with the flag but no forcing both
    // are redrawn.
    if (!forceToGrid())
        setNeedsDisplayInRect(box);
    if (forceToGrid() || (m_runtimeFlags & DrawSnappedRects))
        setNeedsDisplayInRect(flipRectsYAxis(forceRectToGrid(box)));
}

void ZDDistributedView::itemsNeedDisplayAtIndexes(const pf::IndexSet& indexes)
{
    // Invalid indexes are ignored by itemNeedsDisplay.
    indexes.forEach([this](qint64 index) { itemNeedsDisplay(int(index)); });
}

void ZDDistributedView::selectionSetNeedsDisplay()
{
    itemsNeedDisplayAtIndexes(m_selection);
}

bool ZDDistributedView::itemIsVisible(int itemIndex) const
{
    return isValidItem(itemIndex) && rectForItemAtIndex(itemIndex).intersects(visibleRect());
}

bool ZDDistributedView::itemIsVisibleAtPosition(QPointF position) const
{
    // Tests the cell-size rectangle at the position after snapping it to the grid.
    return snapRectToGrid(QRectF(position, m_cellSize)).intersects(visibleRect());
}

void ZDDistributedView::invalidateVisibleItemsCache()
{
    // An empty list and a null rectangle; extendCacheByVisibleItemIndexesInRect refills them.
    m_visibleItems.clear();
    m_visibleItemRect = QRectF();
}

void ZDDistributedView::extendCacheByVisibleItemIndexesInRect(const QRectF& rect, int startIndex)
{
    // The delegate is told before and after the items are cached.
    if (m_delegate)
        m_delegate->distributedViewDidStartCachingItems(*this);
    const bool tips = m_dataSource && m_dataSource->implementsToolTips();
    const int count = numberOfItems();
    // A negative start is clamped to 0.
    for (int i = std::max(0, startIndex); i < count; ++i) {
        const QRectF box = rectForItemAtIndex(i);
        if (!box.intersects(rect))
            continue;
        m_visibleItems.append(i);
        if (tips)
            addToolTipRect(flipRectsYAxis(box), this, i);
    }
    // Recorded so that noteNumberOfItemsChanged can extend the cache over the same rectangle.
    m_visibleItemRect = rect;
    if (m_delegate)
        m_delegate->distributedViewWillEndCachingItems(*this);
}

void ZDDistributedView::resetToolTips()
{
    // Tool-tips are left as they are unless the data source implements them.
    if (!m_dataSource || !m_dataSource->implementsToolTips())
        return;
    removeAllToolTips();
    const int count = numberOfItems();
    for (int i = 0; i < count; ++i)
        addToolTipRect(rectForItemAtIndex(i), this, i);
}

QString ZDDistributedView::stringForToolTip(pf::View*, int, QPointF, const QVariant& userData)
{
    // The user data is the item index given to addToolTipRect.
    const int index = userData.toInt();
    if (!m_dataSource || !isValidItem(index))
        return QString();
    return m_dataSource->toolTipForItemAtIndex(*this, index);
}

void ZDDistributedView::windowChangedStatus(const pf::Notification& notification)
{
    // Redraws only for notifications about this view's own window.
    if (notification.object && notification.object == dynamic_cast<pf::Reflective*>(window()))
        setNeedsDisplay(true);
}

void ZDDistributedView::resetCursorRects()
{
    // The whole bounds show the arrow cursor.
    addCursorRect(bounds(), pf::Cursor::arrow());
}

// --- Drawing

bool ZDDistributedView::drawingToScreen() const
{
    pf::GraphicsContext* context = pf::GraphicsContext::current();
    // With no current context, drawing counts as going to the screen.
    return !context || context->isDrawingToScreen();
}

void ZDDistributedView::drawRect(const QRectF& dirtyRect)
{
    pf::GraphicsContext* context = pf::GraphicsContext::current();
    if (!context)
        return;
    // Without a data source only a placeholder is drawn: a grey and a white one-pixel frame with
    // the class name.
    if (!m_dataSource) {
        QPainter& painter = context->painter();
        painter.save();
        // Half-pixel insets put the one-pixel lines on pixel centres.
        const QRectF r = bounds().adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setPen(QPen(QColor(128, 128, 128), 1));
        painter.drawRect(r);
        painter.setPen(QPen(QColor(255, 255, 255), 1));
        painter.drawRect(r.adjusted(1, 1, -1, -1));
        painter.restore();
        // The label sits in the rectangle (8, 6, 200×20), drawn upright.
        pf::Cell::drawUpright(QRectF(8, 20 - 14, 200, 20), [](QPainter& p, const QRectF& local) {
            p.setPen(Qt::black);
            p.drawText(local, Qt::AlignLeft | Qt::AlignBottom, QStringLiteral("ZDDistributedView"));
        });
        return;
    }
    // The layers go background, grid, drop highlight and cells, with the selection band on top.
    if (drawsBackground())
        drawBackgroundInRect(dirtyRect);
    if (drawsGrid())
        drawGridForDrawRect(dirtyRect);
    if (m_runtimeFlags & DrawDropHilite)
        drawDropHiliteForDrawRect(dirtyRect);
    drawCellsForDrawRect(dirtyRect);
    // The band is drawn only while it has positive width and height.
    if (useSelectionRect() && m_selectionRect.width() > 0 && m_selectionRect.height() > 0)
        drawSelectionRectForDrawRect(dirtyRect);
}

void ZDDistributedView::drawBackgroundInRect(const QRectF&)
{
    // A hook for subclasses: only the colour is chosen here.
    if (pf::GraphicsContext* context = pf::GraphicsContext::current())
        context->setColour(pf::Color::white());
}

void ZDDistributedView::drawGridForDrawRect(const QRectF&)
{
    pf::GraphicsContext* context = pf::GraphicsContext::current();
    if (!context)
        return;
    // The saver restores the clip and colours when it leaves scope.
    pf::GraphicsStateSaver saver;
    const QRectF box = layoutBox().translated(0.5, -0.5);
    context->setStrokeColour(m_gridColor);
    auto outline = pf::BezierPath::pathWithRect(box);
    outline->setLineWidth(1.0);
    context->strokePath(*outline);
    context->addClip(*pf::BezierPath::pathWithRect(box));
    // One extra column and row cover a partial cell. Example: a width of 250 with a grid of 100
    // gives 3 columns, and the clip trims the overhang.
    const int columns = int(box.width() / m_gridSize.width() + 1);
    const int rows = int(box.height() / m_gridSize.height() + 1);
    auto grid = pf::BezierPath::path();
    for (int row = 0; row < rows; ++row)
        for (int column = 0; column < columns; ++column)
            grid->appendRect(QRectF(m_contentInset + column * m_gridSize.width() + 0.5,
                                    m_contentInset + row * m_gridSize.height() + 0.5, m_gridSize.width(),
                                    m_gridSize.height()));
    grid->setLineWidth(1.0);
    context->strokePath(*grid);
}

void ZDDistributedView::drawDropHiliteForDrawRect(const QRectF&)
{
    pf::GraphicsContext* context = pf::GraphicsContext::current();
    if (!context)
        return;
    // An inset of 1.5 with a line width of 3 keeps the stroke inside the visible rectangle.
    auto path = pf::BezierPath::pathWithRect(visibleRect().adjusted(1.5, 1.5, -1.5, -1.5));
    path->setLineWidth(3.0);
    context->setStrokeColour(pf::SystemColor::selectedControl().colorWithAlphaComponent(0.5));
    context->strokePath(*path);
}

void ZDDistributedView::drawCellsForDrawRect(const QRectF&)
{
    if (!m_dataSource || !m_prototype)
        return;
    // Highlighting is shown only when drawing to the screen.
    const bool screen = drawingToScreen();
    auto* labelled = dynamic_cast<RVLabelledIconCell*>(m_prototype.get());
    const int count = numberOfItems();
    for (int i = 0; i < count; ++i) {
        const QRectF box = snappedBoxForItem(i);
        // Each cell is drawn inside its snapped box, inset on every side by m_cellInset.
        const QRectF cellRect =
            box.adjusted(m_cellInset.width(), m_cellInset.height(), -m_cellInset.width(), -m_cellInset.height());
        // Cells outside the area being redrawn are skipped.
        if (!needsToDrawRect(cellRect))
            continue;
        // The drop-target item is highlighted like a selected one.
        const bool highlighted = (m_selection.contains(i) || i == m_dragDestItem) && screen;
        if (highlighted && forceToGrid())
            drawSnapGuideInRect(forceRectToGrid(cellRect));
        // One shared prototype cell is refilled for each item, so its highlight and editing state
        // must be set before every draw.
        fillPrototype(i);
        setPrototypeHighlighted(highlighted);
        if (labelled)
            labelled->setIsEditing(i == m_editedItem);
        m_prototype->setControlView(this);
        m_prototype->drawWithFrame(cellRect, this);
    }
    // Cleared after the loop so that the prototype is not left in the editing state.
    if (labelled)
        labelled->setIsEditing(false);
}

void ZDDistributedView::drawSelectionRectForDrawRect(const QRectF&)
{
    pf::GraphicsContext* context = pf::GraphicsContext::current();
    if (!context)
        return;
    // Aligned to whole pixels and then shifted by half a pixel so that the one-pixel outline stays
    // crisp.
    const QRectF band = QRectF(m_selectionRect.toAlignedRect()).translated(0.5, 0.5);
    auto path = pf::BezierPath::pathWithRect(band);
    context->setFillColour(pf::SystemColor::selectedTextBackground().colorWithAlphaComponent(0.25));
    context->fillPath(*path);
    path->setLineWidth(1.0);
    context->setStrokeColour(pf::Color::withWhite(0.8, 0.5));
    context->strokePath(*path);
}

void ZDDistributedView::drawSnapGuideInRect(const QRectF& rect)
{
    pf::GraphicsContext* context = pf::GraphicsContext::current();
    if (!context)
        return;
    // Inset by 2 and shifted by half a pixel inside the grid rectangle.
    auto path = pf::BezierPath::pathWithRect(rect.adjusted(2, 2, -2, -2).translated(0.5, 0.5));
    path->setLineWidth(2.0);
    context->setFillColour(pf::Color::withWhite(1.0, 0.5));
    context->fillPath(*path);
    context->setStrokeColour(pf::SystemColor::knob());
    context->strokePath(*path);
}
