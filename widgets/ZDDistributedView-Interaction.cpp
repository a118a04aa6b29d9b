// The distributed view's behaviour towards the user: selection, mouse, rubber band, moving
// and dragging items, drops, keyboard and type-ahead, and editing titles in place.

#include "widgets/ZDDistributedView.h"

#include "platform/foundation/Date.h"
#include "platform/foundation/Exception.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Image.h"
#include "platform/ui/ButtonCell.h"
#include "platform/ui/Pasteboard.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Window.h"
#include "widgets/CTBadge.h"
#include "widgets/RVLabelledIconCell.h"

#include <QDateTime>
#include <QPainter>
#include <QPixmap>

#include <algorithm>
#include <cstring>

namespace {

// Condition text reported by the assertion in editItemIndex when it is given an index outside the
// items.
const char* const kEditAssertion = "item >= 0 && item < [[self dataSource] numberOfItemsInDistributedView: self]";

// Builds the rubber band from the press point and the current point in any drag direction; for
// example a = (50, 50) and b = (10, 20) give x 10, y 20, width 40, height 30.
QRectF normalisedRect(QPointF a, QPointF b)
{
    return QRectF(a, b).normalized();
}

} // namespace

// The default answer is the view's own prefix search, so a delegate only needs to override this to
// match titles differently.
int ZDDistributedViewDelegate::itemIndexForString(ZDDistributedView& view, const QString& string, unsigned options)
{
    return view.defaultItemIndexForString(string, options);
}

// --- Selection

int ZDDistributedView::selectedItemIndex() const
{
    // Reports the lowest selected index, or kNotFound when nothing is selected.
    return m_selection.isEmpty() ? kNotFound : int(m_selection.firstIndex());
}

void ZDDistributedView::notifySelectionChanged()
{
    // Posted with the view as the object, from each method here that changes the selection.
    pf::NotificationCenter::defaultCenter().post(ZDDistributedViewSelectionDidChangeNotification, this);
}

void ZDDistributedView::tellDelegateSelection(int firstIndex)
{
    // The delegate is first offered the whole set; the single-index callback fires only when that
    // returns false. Deselections pass -1.
    if (m_delegate && !m_delegate->didSelectItemsAtIndexes(*this, m_selection))
        m_delegate->didSelectItemIndex(*this, firstIndex);
}

// Central selection path. A delegate answer replaces the proposal, an empty answer cancels the
// whole request, and no answer keeps the proposal.
void ZDDistributedView::selectItemsAtIndexes(const pf::IndexSet& proposed, bool extend)
{
    pf::IndexSet indexes = proposed;
    if (m_delegate) {
        if (std::optional<pf::IndexSet> answer = m_delegate->proposedSelectionAtIndexes(*this, proposed)) {
            if (answer->isEmpty())
                return;
            indexes = *answer;
        }
    }
    // Items that do not exist are never selected.
    indexes.removeRange(numberOfItems(), pf::kNotFound - numberOfItems());
    // An unchanged selection causes no redraw and no notification.
    if (indexes == m_selection)
        return;
    // extend is honoured only with multiple selection; otherwise the new indexes replace the old
    // ones.
    const bool replace = !(allowsMultipleSelection() && extend);
    // Keeps at least one item selected when empty selection is not allowed, by refusing a
    // replacement with nothing.
    if (!allowsEmptySelection() && replace && indexes.isEmpty())
        return;
    if (replace) {
        // The old selection is marked for redraw before it is cleared, while its item rectangles
        // can still be found.
        selectionSetNeedsDisplay();
        m_selection.clear();
    }
    if (!indexes.isEmpty()) {
        if (allowsMultipleSelection()) {
            indexes.forEach([this](qint64 index) { m_selection.add(index); });
        } else {
            // In single selection only the lowest index survives, so {4, 9} selects 4.
            m_selection.add(indexes.firstIndex());
        }
        selectionSetNeedsDisplay();
        tellDelegateSelection(int(indexes.firstIndex()));
    }
    // Posted even when the request only cleared the selection.
    notifySelectionChanged();
}

void ZDDistributedView::selectItemsInRange(int location, int length, bool extend)
{
    selectItemsAtIndexes(pf::IndexSet::range(location, length), extend);
}

void ZDDistributedView::selectItem(int itemIndex, bool extend)
{
    // A negative index or kNotFound becomes the empty set, which clears a replaced selection when
    // empty selection is allowed.
    selectItemsAtIndexes(itemIndex < 0 || itemIndex == kNotFound ? pf::IndexSet() : pf::IndexSet(itemIndex), extend);
}

void ZDDistributedView::deselectItem(int itemIndex)
{
    // Only a selected item can be removed; the delegate then hears -1 rather than an index.
    if (!m_selection.contains(itemIndex))
        return;
    m_selection.remove(itemIndex);
    tellDelegateSelection(-1);
    notifySelectionChanged();
    itemNeedsDisplay(itemIndex);
}

// Rubber-band selection. Unlike selectItemsAtIndexes it skips proposedSelectionAtIndexes and asks
// the delegate about each item in turn.
void ZDDistributedView::selectItemsInRect(const QRectF& rect, bool extend)
{
    if (!allowsMultipleSelection())
        return;
    if (!extend) {
        selectionSetNeedsDisplay();
        m_selection.clear();
    }
    const int count = numberOfItems();
    for (int i = 0; i < count; ++i) {
        const QRectF box = snappedBoxForItem(i);
        // The plain box test runs first; the hit-region test then keeps the empty parts of a box
        // from selecting it.
        if (!box.intersects(rect) || !boxHitRegionsIntersect(box, rect))
            continue;
        if (m_delegate && !m_delegate->shouldSelectItemIndex(*this, i))
            continue;
        m_selection.add(i);
        if (m_delegate)
            m_delegate->didSelectItemIndex(*this, i);
    }
    // The whole set is offered after the per-item callbacks, and its return value is ignored here.
    if (m_delegate)
        m_delegate->didSelectItemsAtIndexes(*this, m_selection);
    selectionSetNeedsDisplay();
    notifySelectionChanged();
}

void ZDDistributedView::selectAll(const QVariant&)
{
    const int count = numberOfItems();
    // An already complete selection, including the empty one of an empty view, makes this do
    // nothing.
    if (m_selection.count() == count)
        return;
    selectItemsAtIndexes(pf::IndexSet::range(0, count), false);
}

void ZDDistributedView::deselectAll(const QVariant&)
{
    // Refused when the selection must stay non-empty.
    if (!allowsEmptySelection() || m_selection.isEmpty())
        return;
    m_selection.clear();
    tellDelegateSelection(-1);
    setNeedsDisplay(true);
    notifySelectionChanged();
}

void ZDDistributedView::updateSelectionSet()
{
    const int count = numberOfItems();
    // Drops indexes at or past the item count, for example after the data source has lost items.
    m_selection.removeRange(count, pf::kNotFound - count);
}

void ZDDistributedView::setAllowsMultipleSelection(bool on)
{
    setFlag(AllowsMultipleSelection, on);
    // Turning multiple selection off keeps only the lowest selected index.
    if (!on && m_selection.count() > 1) {
        const qint64 first = m_selection.firstIndex();
        selectionSetNeedsDisplay();
        m_selection = pf::IndexSet(first);
    }
}

void ZDDistributedView::setAllowsEmptySelection(bool on)
{
    setFlag(AllowsEmptySelection, on);
    // Turning empty selection off while nothing is selected selects item 0, so the rule holds at
    // once.
    if (!on && m_selection.isEmpty() && numberOfItems() > 0) {
        m_selection.add(0);
        itemNeedsDisplay(0);
    }
}

bool ZDDistributedView::useSelectionRect() const
{
    // All three flags are needed; setUseSelectionRect raises the other two, but clearing either
    // later disables the band while its own flag stays set.
    return hasFlag(UseSelectionRect) && hasFlag(AllowsEmptySelection) && hasFlag(AllowsMultipleSelection);
}

void ZDDistributedView::setUseSelectionRect(bool on)
{
    setFlag(UseSelectionRect, on);
    if (on) {
        setFlag(AllowsMultipleSelection, true);
        setFlag(AllowsEmptySelection, true);
    }
}

void ZDDistributedView::copy(const QVariant&)
{
    // Copying needs a selection and a data source that can write items by index; the whole
    // selection goes to the general pasteboard.
    if (m_selection.isEmpty() || !m_dataSource || !m_dataSource->implementsWriteItemsAtIndexes())
        return;
    m_dataSource->writeItemsAtIndexes(*this, m_selection, *pf::Pasteboard::general());
}

// Linear search that fills the prototype for each item and reads its title. Titles shorter than
// the string are skipped, and the first title whose leading characters compare equal to or after
// the string wins. For example "ca" against "Apple" and "Cat", case-insensitive: "Ap" sorts before
// it, "Ca" is equal, so 1 is returned. Only the case flag of options is read.
int ZDDistributedView::defaultItemIndexForString(const QString& string, unsigned options)
{
    const int count = numberOfItems();
    if (count == 0 || !m_prototype)
        return -1;
    const Qt::CaseSensitivity sensitivity =
        (options & kCaseInsensitiveSearch) ? Qt::CaseInsensitive : Qt::CaseSensitive;
    for (int i = 0; i < count; ++i) {
        fillPrototype(i);
        const QString title = m_prototype->stringValue();
        if (title.length() < string.length())
            continue;
        if (QString::compare(title.left(string.length()), string, sensitivity) >= 0)
            return i;
    }
    return -1;
}

void ZDDistributedView::selectAndReveal(int itemIndex)
{
    selectItem(itemIndex, false);
    scrollItemToVisible(itemIndex);
}

void ZDDistributedView::selectItemContainingString(const QString& string)
{
    // With a delegate its answer is used; the default delegate method runs this same prefix
    // search.
    const int index = m_delegate ? m_delegate->itemIndexForString(*this, string, kCaseInsensitiveSearch)
                                 : defaultItemIndexForString(string, kCaseInsensitiveSearch);
    if (index != -1)
        selectAndReveal(index);
}

// --- Mouse

void ZDDistributedView::stopAutoscroll()
{
    if (!m_autoscrollTimer)
        return;
    // deleteLater rather than delete, so a timer whose timeout is being handled is not destroyed
    // during that call.
    m_autoscrollTimer->stop();
    m_autoscrollTimer->deleteLater();
    m_autoscrollTimer = nullptr;
}

void ZDDistributedView::mouseDown(const pf::Event& event)
{
    // The press records what mouseDragged and mouseUp rely on: the start point, the item hit, and
    // the time that the drag delay is measured from.
    const QPointF point = convertPointFromView(event.locationInWindow, nullptr);
    m_lastPos = point;
    m_mouseItem = getItemIndexAtPoint(point);
    m_mouseWasDragged = false;
    m_isTrackingMouse = true;
    m_mouseDownTime = event.timestamp;
    // Clears the old band and any recorded drag, so autoscroll cannot replay a drag from an
    // earlier press.
    m_selectionRect = QRectF();
    m_lastDragEvent.reset();
    const bool extend = event.modifierFlags & pf::ShiftKeyMask;

    // Ends in-place editing first, so the title is finished before the selection changes.
    if (m_editedItem >= 0)
        endEditing();

    // A press on empty space does nothing when empty selection is not allowed; otherwise it starts
    // a 100 ms timer that replays the last drag while the button is held.
    if (m_mouseItem == kNotFound) {
        if (!allowsEmptySelection())
            return;
        selectionSetNeedsDisplay();
        if (!extend)
            deselectAll();
        // One timer at a time: a timer left from an earlier band would scroll twice as fast.
        stopAutoscroll();
        m_autoscrollTimer = new QTimer(this);
        m_autoscrollTimer->setInterval(100);
        connect(m_autoscrollTimer, &QTimer::timeout, this, [this] { autoscrollCallback(); });
        m_autoscrollTimer->start();
    } else if (event.clickCount > 1) {
        const QRectF box = snappedBoxForItem(m_mouseItem);
        if (m_prototype && m_prototype->isEditable() && m_prototype->titleRectForBounds(box).contains(point)) {
            editItemIndex(m_mouseItem, &event, true);
            return;
        }
        if (m_delegate)
            m_delegate->cellDoubleClickedAtItemIndex(*this, m_mouseItem);
        return;
    } else {
        // Shift-click on a selected item deselects it and stops. A plain click on a selected item
        // keeps a multiple selection so it can be dragged; mouseUp narrows it when no drag
        // follows.
        if (extend && isItemSelected(m_mouseItem)) {
            deselectItem(m_mouseItem);
            return;
        }
        if (!isItemSelected(m_mouseItem))
            selectItem(m_mouseItem, extend);
    }
    // Reached for presses on items and, with the band enabled, on empty space.
    if (useSelectionRect() || m_mouseItem != kNotFound)
        initiateMove();
}

void ZDDistributedView::mouseDragged(const pf::Event& event)
{
    // Writing by either callback lets a drag out start.
    const bool canWrite =
        m_dataSource && (m_dataSource->implementsWriteItems() || m_dataSource->implementsWriteItemsAtIndexes());
    const QPointF point = convertPointFromView(event.locationInWindow, nullptr);
    const bool command = event.modifierFlags & pf::CommandKeyMask;
    m_mouseWasDragged = true;

    if (m_mouseItem == kNotFound) {
        if (!useSelectionRect() || !m_isTrackingMouse)
            return;
        m_lastDragEvent = event;
        // Both the old and the new band are invalidated with a one-pixel margin, so the old border
        // is erased and the new one drawn.
        setNeedsDisplayInRect(m_selectionRect.adjusted(-1, -1, 1, 1));
        m_selectionRect = normalisedRect(m_lastPos, point);
        setNeedsDisplayInRect(m_selectionRect.adjusted(-1, -1, 1, 1));
        selectItemsInRect(m_selectionRect, event.modifierFlags & pf::ShiftKeyMask);
        return;
    }
    // When drags do not move items, a drag can only go out to the pasteboard, and only if the data
    // source can write.
    if (!dragMovesItems()) {
        if (canWrite)
            initiateDrag(event);
        return;
    }
    // Leaving the visible area, or a view whose drags are not local, turns a move into a real
    // drag.
    if (canWrite && (!visibleRect().contains(point) || !dragLocally())) {
        initiateDrag(event);
        return;
    }
    if (!m_dataSource)
        return;
    // Equal to command != snapToGrid: Command inverts the snap setting. Guides are drawn only when
    // snapping is not forced and guides are shown.
    const bool snapping = (command && !snapToGrid()) || (!command && snapToGrid());
    setRuntimeFlag(DrawSnappedRects, snapping && !forceToGrid() && showSnapGuides());
    // Each dragged event moves every selected item by the event delta. Positions live in the data
    // source, and each item is redrawn before and after the change so both places repaint.
    m_selection.forEach([&](qint64 index) {
        const int i = int(index);
        if (!isValidItem(i))
            return;
        itemNeedsDisplay(i);
        const QPointF position = m_dataSource->positionForCell(*this, nullptr, i);
        m_dataSource->setPosition(*this, position + QPointF(event.deltaX, event.deltaY), i);
        itemNeedsDisplay(i);
    });
    invalidateCursorRects();
}

void ZDDistributedView::autoscrollCallback()
{
    // Does nothing without a recorded drag or when the low bit of the pressed-button mask is
    // clear; the drag is replayed only when autoscroll returns true.
    if (!m_lastDragEvent || !(pf::Event::pressedMouseButtons() & 1)) {
        return;
    }
    if (autoscroll(*m_lastDragEvent))
        mouseDragged(*m_lastDragEvent);
}

void ZDDistributedView::mouseUp(const pf::Event& event)
{
    const QPointF point = convertPointFromView(event.locationInWindow, nullptr);
    // A release after a band, or over an item that no longer exists, only erases the band and
    // stops autoscroll.
    if (m_mouseItem == kNotFound || !isValidItem(m_mouseItem)) {
        setNeedsDisplayInRect(m_selectionRect.adjusted(-1, -1, 1, 1));
        m_selectionRect = QRectF();
        stopAutoscroll();
    } else {
        const bool command = event.modifierFlags & pf::CommandKeyMask;
        // Counts as a click when released inside the item, either at the press point or when
        // dragging does not move items.
        if (snappedBoxForItem(m_mouseItem).contains(point) && (point == m_lastPos || !dragMovesItems()))
            cellClicked();
        m_lastPos = point;
        // Skipped when the release has no delta and snapping is off; with snapping on even a zero
        // delta runs, so items settle on the grid.
        if (dragMovesItems() && m_dataSource && !(event.deltaX == 0 && event.deltaY == 0 && !snapToGrid())) {
            setRuntimeFlag(DrawSnappedRects, false);
            // For example snapToGrid on with Command held gives false, so there is no snap unless
            // it is forced.
            const bool snap = forceToGrid() || (snapToGrid() != command);
            m_selection.forEach([&](qint64 index) {
                const int i = int(index);
                if (!isValidItem(i))
                    return;
                itemNeedsDisplay(i);
                QPointF position =
                    m_dataSource->positionForCell(*this, nullptr, i) + QPointF(event.deltaX, event.deltaY);
                if (snap)
                    position = forceRectToGrid(QRectF(position, m_cellSize)).topLeft();
                itemNeedsDisplay(i);
                m_dataSource->setPosition(*this, position, i);
                itemNeedsDisplay(i);
            });
        }
        // A click with no drag and no Shift narrows the selection to the clicked item, which
        // completes the mouseDown case that kept a multiple selection.
        if (!m_mouseWasDragged && !(event.modifierFlags & pf::ShiftKeyMask))
            selectItem(m_mouseItem, false);
    }
    m_mouseWasDragged = false;
    m_mouseItem = kNotFound;
    m_isTrackingMouse = false;
    m_lastDragEvent.reset();
    // Tracking state is reset on every release, and the content size is recomputed because items
    // may have moved.
    contentSizeChanged();
}

void ZDDistributedView::cellClicked(const QVariant&)
{
    if (m_delegate && isValidItem(m_mouseItem))
        m_delegate->cellClickedAtItemIndex(*this, m_mouseItem);
}

void ZDDistributedView::moveItems(const QList<int>& items, QSizeF offset)
{
    if (!m_dataSource)
        return;
    for (int i : items) {
        if (!isValidItem(i))
            continue;
        itemNeedsDisplay(i);
        const QPointF position = m_dataSource->positionForCell(*this, nullptr, i);
        // The height of offset is subtracted from y: an offset of (10, 5) moves an item at (100,
        // 100) to (110, 95).
        m_dataSource->setPosition(*this, QPointF(position.x() + offset.width(), position.y() - offset.height()), i);
        itemNeedsDisplay(i);
    }
    invalidateCursorRects();
    contentSizeChanged();
}

// --- Dragging out

void ZDDistributedView::initiateDrag(const pf::Event& event)
{
    // Drag events that come sooner than m_dragDelayTime after the press are ignored, so a short
    // quick movement does not start a drag.
    if (dragsDisabled() || event.timestamp - m_mouseDownTime < m_dragDelayTime)
        return;
    const QPointF point = convertPointFromView(event.locationInWindow, nullptr);
    const int item = getItemIndexAtPoint(point);
    if (item == kNotFound || !isItemSelected(item))
        return;
    // A copy of the selection, so the image and the pasteboard are built from the same set.
    const pf::IndexSet dragged = m_selection;
    pf::Ref<pf::Image> image = dragImageForVisibleItemsAtIndexes(dragged, point, &m_dragStartImagePos);
    pf::Ref<pf::Pasteboard> pasteboard = pf::Pasteboard::drag();
    pasteboard->clearContents();
    // Without an image, or when the data source does not write the items, the press falls back to
    // initiateMove.
    if (!image || !m_dataSource || !m_dataSource->writeItemsAtIndexes(*this, dragged, *pasteboard)) {
        initiateMove();
        return;
    }
    // The image's top-left corner relative to the pointer, in the widget's pixels.
    const QTransform toWidget = boundsToWidgetTransform();
    const QSizeF imageSize = image->size();
    const QPointF topLeft =
        toWidget.map(QPointF(m_dragStartImagePos.x(), m_dragStartImagePos.y() - imageSize.height()));
    const QPoint offset = (topLeft - toWidget.map(point)).toPoint();
    const QPixmap pixmap = QPixmap::fromImage(image->bitmap());
    // The drag runs its own event loop and swallows the mouse-up: tracking ends here.
    m_isTrackingMouse = false;
    m_mouseWasDragged = false;
    m_mouseItem = kNotFound;
    pf::DraggingSession::begin(this, pasteboard, this, pixmap, offset, event);
}

pf::Ref<pf::Image> ZDDistributedView::dragImageForVisibleItemsAtIndexes(const pf::IndexSet& indexes, QPointF,
                                                                        QPointF* offset)
{
    // Widens the visible rect by one cell height above and below; with cell height 64, (0, 100,
    // 300, 200) becomes (0, 36, 300, 328).
    const QRectF visible = visibleRect().adjusted(0, -m_cellSize.height(), 0, m_cellSize.height());
    const QRectF area = rectEnclosingItemsAtIndexes(indexes).intersected(visible);
    if (area.isEmpty() || !m_prototype || !m_dataSource)
        return nullptr;
    auto image = pf::Image::make(area.size());
    PF_ASSERT(image, "unable to create image for drag, size = %s",
              qPrintable(QStringLiteral("{%1, %2}").arg(area.width()).arg(area.height())));
    image->lockFocusFlipped(true);
    pf::GraphicsContext* context = pf::GraphicsContext::current();
    std::optional<double> firstDrawnY;
    if (context) {
        context->saveGraphicsState();
        // Shifts drawing so that the area's top-left corner is the image origin.
        context->concat(QTransform::fromTranslate(-area.x(), -area.y()));
        const int count = numberOfItems();
        for (int i = 0; i < count; ++i) {
            const QRectF box = rectForItemAtIndex(i);
            // Items only partly inside the area are not drawn.
            if (!indexes.contains(i) || !area.contains(box))
                continue;
            // Dragged items are drawn highlighted; the highlight is cleared after focus is
            // unlocked.
            setPrototypeHighlighted(true);
            fillPrototype(i);
            m_prototype->drawWithFrame(box, this);
            if (!firstDrawnY)
                firstDrawnY = box.y();
        }
        context->restoreGraphicsState();
        // Half transparent as a whole.
        QPainter& painter = context->painter();
        painter.save();
        // DestinationIn scales each pixel's existing alpha by the fill's alpha of 128 out of 255.
        painter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        painter.fillRect(QRectF(QPointF(0, 0), area.size()), QColor(0, 0, 0, 128));
        painter.restore();
        if (allowsMultipleSelection()) {
            // The badge counts every dragged index, including items not drawn into the image.
            pf::Ref<pf::Image> badge = CTBadge::systemBadge()->smallBadgeForValue(quint64(indexes.count()));
            if (badge) {
                // Level with the top of the first item drawn, or the top of the image when
                // none was drawn whole.
                const double top = firstDrawnY ? *firstDrawnY - area.y() : 0.0;
                badge->draw(QRectF(QPointF(0, top), badge->size()), {}, pf::CompositingOperation::SourceOver, 1.0,
                            true);
            }
        }
    }
    image->unlockFocus();
    setPrototypeHighlighted(false);
    // Hands back the area's bottom-left corner in view coordinates, which initiateDrag and
    // addPositionsOfItems use as the image position.
    if (offset)
        *offset = QPointF(area.x(), area.y() + area.height());
    return image;
}

// Builds an image for an explicit list of items: unhighlighted, with no badge, positioned relative
// to the enclosing rect, whose top-left corner is reported as the offset.
pf::Ref<pf::Image> ZDDistributedView::dragImageForItems(const QList<int>& items, const pf::Event&, QPointF* offset)
{
    const QRectF around = rectAroundItems(items);
    if (around.isEmpty() || !m_prototype || !m_dataSource)
        return nullptr;
    auto image = pf::Image::make(around.size());
    image->lockFocusFlipped(true);
    if (pf::GraphicsContext* context = pf::GraphicsContext::current()) {
        setPrototypeHighlighted(false);
        for (int i : items) {
            if (!isValidItem(i))
                continue;
            const QPointF position = fillPrototype(i);
            m_prototype->drawWithFrame(QRectF(position - around.topLeft(), m_cellSize), this);
        }
        QPainter& painter = context->painter();
        painter.save();
        painter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        painter.fillRect(QRectF(QPointF(0, 0), around.size()), QColor(0, 0, 0, 128));
        painter.restore();
    }
    image->unlockFocus();
    if (offset)
        *offset = around.topLeft();
    return image;
}

// Each position is stored relative to the drag image position as the raw bytes of two doubles in
// native byte order, one entry per valid item.
void ZDDistributedView::addPositionsOfItems(const QList<int>& items, pf::Pasteboard& pasteboard)
{
    if (!m_dataSource)
        return;
    QVariantList entries;
    for (int i : items) {
        if (!isValidItem(i))
            continue;
        const QPointF p = m_dataSource->positionForCell(*this, nullptr, i) - m_dragStartImagePos;
        const double values[2] = {p.x(), p.y()};
        entries.append(QByteArray(reinterpret_cast<const char*>(values), sizeof values));
    }
    pasteboard.addTypes({ZDDistributedViewPositionsPboardType}, this);
    pasteboard.setPropertyList(entries, ZDDistributedViewPositionsPboardType);
}

QList<QPointF> ZDDistributedView::positionsOfItemsOnPasteboard(const pf::Pasteboard& pasteboard,
                                                               QPointF imagePosition) const
{
    QList<QPointF> positions;
    const QPointF origin = convertPointFromView(imagePosition, nullptr);
    // Reverses addPositionsOfItems: each stored offset is added to the converted image position,
    // then snapped when snapping or forcing is on.
    const QVariantList entries = pasteboard.propertyListForType(ZDDistributedViewPositionsPboardType).toList();
    for (const QVariant& entry : entries) {
        const QByteArray bytes = entry.toByteArray();
        // Anything but one point of two doubles is not ours to read.
        if (entry.typeId() != QMetaType::QByteArray || bytes.size() != 2 * qsizetype(sizeof(double)))
            continue;
        double values[2];
        std::memcpy(values, bytes.constData(), sizeof values);
        QRectF box(QPointF(values[0], values[1]) + origin, m_cellSize);
        if (snapToGrid() || forceToGrid())
            box = forceRectToGrid(box);
        positions.append(box.topLeft());
    }
    return positions;
}

unsigned ZDDistributedView::draggingSourceOperationMask(pf::DraggingContext context)
{
    if (!m_dataSource)
        return pf::DragOperationNone;
    // The local flag is true only for drags within the application.
    return m_dataSource->draggingSourceOperationMaskForLocal(*this, context == pf::DraggingContext::WithinApplication);
}

void ZDDistributedView::draggingSessionMovedTo(pf::DraggingSession&, QPointF screenPoint)
{
    if (m_dataSource)
        m_dataSource->draggedImageMovedTo(*this, screenPoint);
}

void ZDDistributedView::draggingSessionEnded(pf::DraggingSession&, QPointF, unsigned operation)
{
    if (m_dataSource)
        m_dataSource->dragEndedWithOperation(*this, operation);
}

// --- Dropping

unsigned ZDDistributedView::draggingEntered(const pf::DraggingInfo& info)
{
    // Entering a drag raises the window and redraws the previous destination; the data source may
    // change the destination through the pointer and decides the operation.
    if (QWidget* top = window())
        top->raise();
    if (m_dragDestItem != -1)
        itemNeedsDisplay(m_dragDestItem);
    const int hit = getItemIndexAtPoint(convertPointFromView(info.draggingLocation(), nullptr));
    // kNotFound becomes -1, the value the drop code uses for no destination item.
    m_dragDestItem = hit == kNotFound ? -1 : hit;
    unsigned operation = pf::DragOperationNone;
    if (m_dataSource)
        operation = m_dataSource->validateDrop(*this, info, &m_dragDestItem);
    // The drop highlight is turned on only when the drop is accepted.
    if (operation != pf::DragOperationNone) {
        setRuntimeFlag(DrawDropHilite, true);
        setNeedsDisplay(true);
    }
    return operation;
}

unsigned ZDDistributedView::draggingUpdated(const pf::DraggingInfo& info)
{
    // Redraws the old and new destinations, but leaves the drop highlight flag as draggingEntered
    // set it.
    if (m_dragDestItem != -1)
        itemNeedsDisplay(m_dragDestItem);
    const int hit = getItemIndexAtPoint(convertPointFromView(info.draggingLocation(), nullptr));
    m_dragDestItem = hit == kNotFound ? -1 : hit;
    unsigned operation = pf::DragOperationNone;
    if (m_dataSource)
        operation = m_dataSource->validateDrop(*this, info, &m_dragDestItem);
    if (m_dragDestItem != -1)
        itemNeedsDisplay(m_dragDestItem);
    return operation;
}

void ZDDistributedView::draggingExited(const pf::DraggingInfo*)
{
    m_dragDestItem = -1;
    // Also clears the pressed item, since a drag started here ended tracking without a mouse-up.
    m_mouseItem = -1;
    setRuntimeFlag(DrawDropHilite, false);
    setNeedsDisplay(true);
}

bool ZDDistributedView::performDragOperation(const pf::DraggingInfo& info)
{
    const bool accepted = m_dataSource && m_dataSource->acceptDrop(*this, info, m_dragDestItem);
    // Clears the highlight whether or not the drop was accepted, and drops the visible-items cache
    // because the drop may change the items.
    draggingExited(&info);
    invalidateVisibleItemsCache();
    return accepted;
}

// --- Keyboard

void ZDDistributedView::keyDown(const pf::Event& event)
{
    interpretKeyEvent(event);
}

void ZDDistributedView::moveSelectionBy(double dx, double dy, bool forward)
{
    const int count = numberOfItems();
    if (count == 0)
        return;
    // Without a selection the search starts from the first item going forward or the last going
    // back, and looks for that item's neighbour.
    int start = selectedItemIndex();
    if (start == kNotFound || !isValidItem(start))
        start = forward ? 0 : count - 1;
    // The probe is the start item's rect moved one cell and shrunk 8 pixels on each side, so items
    // that merely touch it are not found; a 64 by 64 cell at (0, 0) moved right gives (72, 8, 48,
    // 48).
    const QRectF probe = rectForItemAtIndex(start).translated(dx, dy).adjusted(8, 8, -8, -8);
    const int found = getUncachedItemIndexInRect(probe);
    if (found != kNotFound)
        selectAndReveal(found);
}

void ZDDistributedView::moveRight(const QVariant&)
{
    moveSelectionBy(m_cellSize.width(), 0, true);
}

void ZDDistributedView::moveLeft(const QVariant&)
{
    moveSelectionBy(-m_cellSize.width(), 0, false);
}

void ZDDistributedView::moveDown(const QVariant&)
{
    moveSelectionBy(0, m_cellSize.height(), true);
}

void ZDDistributedView::moveUp(const QVariant&)
{
    moveSelectionBy(0, -m_cellSize.height(), false);
}

void ZDDistributedView::pageDown(const QVariant&)
{
    // Scrolls by one visible height.
    scrollByX(0, visibleRect().height());
}

void ZDDistributedView::pageUp(const QVariant&)
{
    scrollByX(0, -visibleRect().height());
}

void ZDDistributedView::insertTab(const QVariant&)
{
    const int count = numberOfItems();
    if (m_selection.isEmpty() || count == 0)
        return;
    // Tab moves past the last selected item and wraps to 0: with {2, 5} among 6 items, next is 6,
    // so item 0 is selected.
    int next = int(m_selection.lastIndex()) + 1;
    if (next >= count)
        next = 0;
    selectAndReveal(next);
}

void ZDDistributedView::insertBacktab(const QVariant&)
{
    const int count = numberOfItems();
    if (m_selection.isEmpty() || count == 0)
        return;
    // Backtab moves before the first selected item and wraps to the last.
    int previous = int(m_selection.firstIndex()) - 1;
    if (previous < 0)
        previous = count - 1;
    selectAndReveal(previous);
}

double ZDDistributedView::currentTime() const
{
    return pf::Date::timeIntervalSinceReferenceDate(QDateTime::currentDateTimeUtc());
}

void ZDDistributedView::insertText(const QString& text)
{
    const double now = currentTime();
    // Keystrokes closer together than kTypeAheadTimeout extend the search string; a longer pause
    // starts a new one.
    if (now - m_lastTypeAheadKeypress > kTypeAheadTimeout)
        m_typeAheadSearchStr = text;
    else
        m_typeAheadSearchStr += text;
    const unsigned options = kCaseInsensitiveSearch | kAnchoredSearch;
    const int index = m_delegate ? m_delegate->itemIndexForString(*this, m_typeAheadSearchStr, options)
                                 : defaultItemIndexForString(m_typeAheadSearchStr, options);
    if (index != kNotFound)
        selectAndReveal(index);
    // Stamped after each keystroke, so the timeout is measured between keys rather than from the
    // first one.
    m_lastTypeAheadKeypress = now;
}

// --- Editing titles in place

void ZDDistributedView::editItemIndex(int itemIndex, const pf::Event* event, bool)
{
    // Editing needs a valid item, an editable prototype and the delegate's consent; the view takes
    // focus first, and if it cannot become first responder, editing in the window is ended.
    PF_ASSERT(isValidItem(itemIndex), "Invalid parameter not satisfying: %s", kEditAssertion);
    if (!m_prototype || !m_prototype->isEditable())
        return;
    if (m_delegate && !m_delegate->shouldEditItemAtIndex(*this, itemIndex))
        return;
    QWidget* top = window();
    if (auto* window = qobject_cast<pf::Window*>(top)) {
        if (!window->makeFirstResponder(this))
            pf::FieldEditor::endEditingInWindow(window);
    } else {
        setFocus(Qt::OtherFocusReason);
    }
    // The edited index is set before editing starts and is reset to -1 when no field editor is
    // found or editing did not begin with this view as delegate.
    m_editedItem = itemIndex;
    fillPrototype(itemIndex);
    pf::FieldEditor* editor = m_prototype->fieldEditorForView(this);
    if (!editor)
        editor = pf::FieldEditor::forWindow(top);
    if (!editor) {
        m_editedItem = -1;
        return;
    }
    m_prototype->setUpFieldEditorAttributes(*editor);
    m_prototype->editWithFrame(snappedBoxForItem(itemIndex), this, editor, this, event);
    if (!editor->isEditing() || editor->delegate() != this) {
        m_editedItem = -1;
        return;
    }
    itemNeedsDisplay(itemIndex);
}

void ZDDistributedView::endEditing()
{
    if (m_editedItem < 0)
        return;
    // When the field editor is editing for this view it is told to end; otherwise only the edited
    // index is cleared.
    pf::FieldEditor* editor = pf::FieldEditor::forWindow(window(), false);
    if (editor && editor->isEditing() && editor->delegate() == this)
        editor->endEditing();
    else
        m_editedItem = -1;
}

void ZDDistributedView::textDidEndEditing(pf::FieldEditor& editor, pf::TextMovement movement)
{
    // The title and the index are captured, and the index cleared, before the prototype ends
    // editing.
    const QString title = editor.text();
    const int item = m_editedItem;
    m_editedItem = -1;
    if (m_prototype) {
        m_prototype->endEditing(editor);
        if (auto* labelled = dynamic_cast<RVLabelledIconCell*>(m_prototype.get()))
            labelled->setIsEditing(false);
    }
    if (isValidItem(item)) {
        const QRectF titleRect = m_prototype ? m_prototype->titleRectForBounds(snappedBoxForItem(item)) : QRectF();
        // The title rect is repainted with a 3-pixel margin along with the whole item.
        setNeedsDisplayInRect(titleRect.adjusted(-3, -3, 3, 3));
        itemNeedsDisplay(item);
    }
    invalidateCursorRects();
    // Escape keeps the old title.
    if (movement != pf::TextMovement::Cancel && isValidItem(item) && m_dataSource && !title.isNull())
        m_dataSource->setObjectValue(*this, title, item);
}
