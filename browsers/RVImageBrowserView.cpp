/*
 * Shows a scrolling grid of image cells whose count, items, drag contents, menu, double-click and
 * space-key actions all come from a data source. Cell side grows with the zoom value between a
 * minimum and a maximum, and the column count is whatever fits the viewport width. Frames are kept
 * in content coordinates, and the vertical scroll value shifts them into the viewport. The
 * selection holds at most one index, and every change is reported to the data source. Thumbnails
 * of items given as a path are made on the image loader queue and cached per path, while painting
 * draws a placeholder until they arrive.
 */
#include "browsers/RVImageBrowserView.h"

#include "browsers/RVAsynchronousImageLoader.h"
#include "browsers/RVImagePath.h"
#include "platform/ui/Pasteboard.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QThreadPool>

#include <cmath>
#include <memory>

namespace {

constexpr int kSpacing = 12;
constexpr int kTextHeight = 34;

} // namespace

RVImageBrowserView::RVImageBrowserView(QWidget* parent) : QAbstractScrollArea(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setAutoFillBackground(true);
    verticalScrollBar()->setSingleStep(20);
}

void RVImageBrowserView::setZoomValue(double zoom)
{
    // A non-finite zoom becomes 0.4, and any other value is clamped to 0–1. Example: 1.5 becomes
    // 1.0.
    m_zoom = std::clamp(std::isfinite(zoom) ? zoom : 0.4, 0.0, 1.0);
    updateScrollBars();
    viewport()->update();
}

void RVImageBrowserView::reloadData()
{
    // A negative count from the data source is treated as 0.
    m_count = m_dataSource ? std::max(0, m_dataSource->numberOfItemsInImageBrowser(*this)) : 0;
    pf::IndexSet kept;
    // Selected indexes at or past the new count are dropped. The rest are kept even though they
    // may now point to other items.
    for (qint64 index : m_selection.toList())
        if (index < m_count)
            kept.add(index);
    m_selection = kept;
    updateScrollBars();
    viewport()->update();
}

QSize RVImageBrowserView::cellSize() const
{
    // Zoom 0 gives kMinimumCellSide and zoom 1 gives kMaximumCellSide. The cell is that square
    // plus kTextHeight (34) for the title and subtitle.
    const int side = int(kMinimumCellSide + (kMaximumCellSide - kMinimumCellSide) * m_zoom);
    return QSize(side, side + kTextHeight);
}

int RVImageBrowserView::columns() const
{
    // One leading spacing, then cell width plus spacing per column. Example: viewport 500 and cell
    // width 100 give (500-12)/112 = 4. The result is at least 1, even when the viewport is
    // narrower than a cell.
    return std::max(1, (viewport()->width() - kSpacing) / (cellSize().width() + kSpacing));
}

QRect RVImageBrowserView::itemFrameAtIndex(int index) const
{
    if (index < 0 || index >= m_count)
        return QRect();
    const QSize cell = cellSize();
    const int column = index % columns();
    const int row = index / columns();
    // Row-major layout. Example: index 5 with 4 columns and 100×134 cells is column 1, row 1, so
    // the frame is at x = 12+112 = 124, y = 12+146 = 158.
    return QRect(kSpacing + column * (cell.width() + kSpacing), kSpacing + row * (cell.height() + kSpacing),
                 cell.width(), cell.height());
}

QRect RVImageBrowserView::visibleRect() const
{
    // The horizontal range is always 0, so only the vertical scroll value moves this rect.
    return QRect(QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value()), viewport()->size());
}

int RVImageBrowserView::indexAtPoint(const QPoint& point) const
{
    const QSize cell = cellSize();
    const int column = (point.x() - kSpacing) / (cell.width() + kSpacing);
    const int row = (point.y() - kSpacing) / (cell.height() + kSpacing);
    // Division truncates toward zero, so points inside the leading spacing would map to column 0
    // and need this check. The contains test below rejects the gaps between cells and indexes past
    // the count.
    if (point.x() < kSpacing || point.y() < kSpacing || column >= columns())
        return -1;
    const int index = row * columns() + column;
    return itemFrameAtIndex(index).contains(point) ? index : -1;
}

void RVImageBrowserView::updateScrollBars()
{
    // Rows are rounded up: 9 items in 4 columns make 3 rows. The scroll range is the content
    // height beyond the viewport, and never less than 0.
    const int rows = m_count == 0 ? 0 : (m_count + columns() - 1) / columns();
    const int height = kSpacing + rows * (cellSize().height() + kSpacing);
    verticalScrollBar()->setPageStep(viewport()->height());
    verticalScrollBar()->setRange(0, std::max(0, height - viewport()->height()));
    // No horizontal scrolling: the column count follows the width instead.
    horizontalScrollBar()->setRange(0, 0);
}

void RVImageBrowserView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    // A new width can change the column count and so the content height.
    updateScrollBars();
}

void RVImageBrowserView::setSelectionIndexes(const pf::IndexSet& indexes, bool extend)
{
    // When extending, the new indexes are added to the current selection. Out-of-range indexes are
    // always dropped.
    pf::IndexSet next = extend ? m_selection : pf::IndexSet();
    for (qint64 index : indexes.toList())
        if (index >= 0 && index < m_count)
            next.add(index);
    // The grid keeps one selected item.
    if (next.count() > 1)
        next = pf::IndexSet(next.lastIndex());
    // When nothing changed there is no repaint and no call to the data source.
    if (next == m_selection)
        return;
    m_selection = next;
    viewport()->update();
    if (m_dataSource)
        m_dataSource->imageBrowserSelectionDidChange(*this);
}

void RVImageBrowserView::scrollIndexToVisible(int index)
{
    const QRect frame = itemFrameAtIndex(index);
    // A null frame, for an invalid index, scrolls to the top.
    if (frame.isNull()) {
        verticalScrollBar()->setValue(0);
        return;
    }
    const QRect visible = visibleRect();
    // Scrolls only as far as needed, keeping one spacing between the frame and the edge it
    // crossed. QRect::bottom is top + height - 1.
    if (frame.top() < visible.top())
        verticalScrollBar()->setValue(frame.top() - kSpacing);
    else if (frame.bottom() > visible.bottom())
        verticalScrollBar()->setValue(frame.bottom() + kSpacing - visible.height());
}

void RVImageBrowserView::redrawItemAtIndex(int index)
{
    const QRect frame = itemFrameAtIndex(index);
    // The dirty rect is moved into viewport coordinates, because update takes viewport
    // coordinates.
    if (frame.intersects(visibleRect()))
        viewport()->update(frame.translated(-visibleRect().topLeft()));
}

QImage RVImageBrowserView::thumbnailFor(RVImagePath& item)
{
    const QVariant representation = item.imageRepresentation();
    // An item that supplies its own image is drawn from that image. Any other representation is
    // read as a path whose thumbnail is cached.
    if (representation.typeId() == QMetaType::QImage)
        return representation.value<QImage>();
    const QString path = representation.toString();
    auto found = m_pathThumbnails.constFind(path);
    if (found != m_pathThumbnails.constEnd())
        return *found;
    // Made on the loaders' queue: painting never reads or decodes a file. The cell shows
    // empty until the thumbnail arrives and is drawn again.
    if (!m_pathsLoading.contains(path)) {
        // Each path is requested only once while it is loading.
        m_pathsLoading.insert(path);
        ++m_thumbnailsMade;
        // The QPointer drops the result if the view is gone by then. The queued call on qApp runs
        // thumbnailArrived on the application's thread, not the loader's.
        QPointer<RVImageBrowserView> view = this;
        RVAsynchronousImageLoader::imageLoaderQueue().start([view, path] {
            const QImage made = RVImagePath::thumbnailForPath(path);
            QMetaObject::invokeMethod(
                qApp,
                [view, path, made] {
                    if (view)
                        view->thumbnailArrived(path, made);
                },
                Qt::QueuedConnection);
        });
    }
    return QImage();
}

void RVImageBrowserView::thumbnailArrived(const QString& path, const QImage& thumbnail)
{
    m_pathsLoading.remove(path);
    // Null thumbnails are cached too, so a path that fails is not requested again and keeps its
    // placeholder.
    m_pathThumbnails.insert(path, thumbnail);
    viewport()->update();
}

void RVImageBrowserView::paintEvent(QPaintEvent* event)
{
    QPainter painter(viewport());
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRect visible = visibleRect();
    // The dirty rect is moved into content coordinates and the painter is translated the same way,
    // so item frames can be drawn as they are.
    const QRect dirty = event->rect().translated(visible.topLeft());
    painter.translate(-visible.topLeft());
    if (!m_dataSource || m_count == 0)
        return;
    const QSize cell = cellSize();
    const int perRow = columns();
    // Only rows that meet the dirty rect are visited. Example: a dirty top of 300 with cell height
    // 134 starts at row (300-12)/146 = 1.
    const int firstRow = std::max(0, (dirty.top() - kSpacing) / (cell.height() + kSpacing));
    const int lastRow = (dirty.bottom() - kSpacing) / (cell.height() + kSpacing);
    const QPalette palette = this->palette();
    for (int row = firstRow; row <= lastRow; ++row) {
        for (int column = 0; column < perRow; ++column) {
            const int index = row * perRow + column;
            // Indexes only grow through these loops, so the first one past the count ends
            // painting.
            if (index >= m_count)
                return;
            const QRect frame = itemFrameAtIndex(index);
            if (!frame.intersects(dirty))
                continue;
            pf::Ref<RVImagePath> item = m_dataSource->imageBrowserItemAtIndex(*this, index);
            if (!item)
                continue;
            // A square image area fills the top of the cell, and the text goes below it.
            const QRect imageArea(frame.left(), frame.top(), frame.width(), frame.width());
            // The highlight reaches 4 pixels outside the frame and is drawn before the thumbnail,
            // so it sits behind it.
            if (m_selection.contains(index)) {
                painter.setPen(QPen(palette.color(QPalette::Highlight), 1.0));
                painter.setBrush(palette.color(QPalette::Highlight).lighter(170));
                painter.drawRoundedRect(frame.adjusted(-4, -4, 4, 4), 6, 6);
            }
            const QImage thumbnail = thumbnailFor(*item);
            if (!thumbnail.isNull()) {
                QSize fitted = thumbnail.size();
                fitted.scale(imageArea.size() - QSize(8, 8), Qt::KeepAspectRatio);
                // Small images are enlarged to at most twice their size.
                if (fitted.width() > thumbnail.width() * 2)
                    fitted = thumbnail.size() * 2;
                const QRect target(imageArea.center() - QPoint(fitted.width() / 2, fitted.height() / 2), fitted);
                painter.drawImage(target, thumbnail);
                painter.setPen(QPen(palette.color(QPalette::Mid), 1.0));
                painter.setBrush(Qt::NoBrush);
                painter.drawRect(target.adjusted(0, 0, -1, -1));
            } else {
                painter.setPen(QPen(palette.color(QPalette::Mid), 1.0, Qt::DashLine));
                painter.setBrush(Qt::NoBrush);
                painter.drawRoundedRect(imageArea.adjusted(10, 10, -10, -10), 4, 4);
            }
            painter.setPen(palette.color(QPalette::Text));
            const QFontMetrics metrics(font());
            const QRect titleRect(frame.left(), imageArea.bottom() + 2, frame.width(), metrics.height());
            painter.drawText(titleRect, Qt::AlignHCenter | Qt::AlignTop,
                             metrics.elidedText(item->imageTitle(), Qt::ElideMiddle, frame.width()));
            QFont small = font();
            // The subtitle is 2 points smaller, but never below 6. The widget font is restored
            // afterwards for the next cell's title.
            small.setPointSizeF(std::max(6.0, small.pointSizeF() - 2));
            painter.setFont(small);
            painter.setPen(palette.color(QPalette::PlaceholderText));
            painter.drawText(QRect(frame.left(), titleRect.bottom() + 1, frame.width(), kTextHeight - metrics.height()),
                             Qt::AlignHCenter | Qt::AlignTop, item->imageSubtitle());
            painter.setFont(font());
        }
    }
}

void RVImageBrowserView::mousePressEvent(QMouseEvent* event)
{
    // The hit test uses content coordinates, while the press point is kept in viewport coordinates
    // to measure drag distance.
    const int index = indexAtPoint(event->position().toPoint() + visibleRect().topLeft());
    m_pressPoint = event->position().toPoint();
    m_pressIndex = index;
    // A left click on empty space clears the selection. Any button pressed on an item selects it.
    if (event->button() == Qt::LeftButton || index >= 0)
        setSelectionIndexes(index >= 0 ? pf::IndexSet(index) : pf::IndexSet());
}

void RVImageBrowserView::mouseMoveEvent(QMouseEvent* event)
{
    // A drag needs a press on an item and a move of at least the start-drag distance. Resetting
    // m_pressIndex allows one drag per press.
    if (!(event->buttons() & Qt::LeftButton) || m_pressIndex < 0)
        return;
    if ((event->position().toPoint() - m_pressPoint).manhattanLength() < QApplication::startDragDistance())
        return;
    m_pressIndex = -1;
    startDrag();
}

void RVImageBrowserView::startDrag()
{
    if (!m_dataSource || m_selection.count() == 0)
        return;
    auto pasteboard = pf::Pasteboard::drag();
    // A drag starts only when the data source wrote at least one item.
    if (m_dataSource->imageBrowserWriteItemsAtIndexes(*this, m_selection, *pasteboard) <= 0)
        return;
    auto* drag = new QDrag(this);
    drag->setMimeData(pasteboard->makeMimeData());
    // The drag image is the selected item's thumbnail, at most 96×96, and is left out when the
    // thumbnail has not loaded yet.
    if (pf::Ref<RVImagePath> item = m_dataSource->imageBrowserItemAtIndex(*this, int(m_selection.lastIndex()))) {
        const QImage thumbnail = thumbnailFor(*item);
        if (!thumbnail.isNull())
            drag->setPixmap(
                QPixmap::fromImage(thumbnail.scaled(96, 96, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    }
    drag->exec(Qt::CopyAction);
}

void RVImageBrowserView::mouseDoubleClickEvent(QMouseEvent* event)
{
    const int index = indexAtPoint(event->position().toPoint() + visibleRect().topLeft());
    if (index >= 0 && m_dataSource)
        m_dataSource->imageBrowserCellWasDoubleClickedAtIndex(*this, index);
}

void RVImageBrowserView::keyPressEvent(QKeyEvent* event)
{
    // With nothing selected the index starts at -1, so every arrow key picks item 0. With no items
    // the range check below rejects the result.
    int index = m_selection.count() ? int(m_selection.lastIndex()) : -1;
    switch (event->key()) {
    case Qt::Key_Left: index = std::max(0, index - 1); break;
    // Clamped at both ends. Example: Up from index 2 with 4 columns goes to 0.
    case Qt::Key_Right: index = std::min(m_count - 1, index + 1); break;
    case Qt::Key_Up: index = std::max(0, index - columns()); break;
    case Qt::Key_Down: index = std::min(m_count - 1, index < 0 ? 0 : index + columns()); break;
    case Qt::Key_Space:
        if (m_dataSource)
            m_dataSource->imageBrowserToggleQuickLook(*this);
        return;
    // Other keys are passed on, so the scroll area still handles them.
    default: QAbstractScrollArea::keyPressEvent(event); return;
    }
    if (index >= 0 && index < m_count) {
        setSelectionIndexes(pf::IndexSet(index));
        scrollIndexToVisible(index);
    }
}

void RVImageBrowserView::contextMenuEvent(QContextMenuEvent* event)
{
    if (!m_dataSource)
        return;
    const int index = indexAtPoint(event->pos() + visibleRect().topLeft());
    // Right-clicking an item selects it first. On empty space the selection stays, and the data
    // source is asked for a menu at index -1.
    if (index >= 0)
        setSelectionIndexes(pf::IndexSet(index));
    if (QMenu* menu = m_dataSource->imageBrowserMenuForIndex(*this, index))
        menu->popup(event->globalPos());
}
