/*
 * Lays out, hit-tests and archives a free-positioning icon view. The data source owns the item
 * count and positions; the view keeps geometry, switches and caches. Layout commands work out grid
 * or row positions and write them back through the data source's setPosition, then refresh cursor
 * rects, content size and display. Hit testing walks item indexes and passes each stored position
 * through snapRectToGrid, so hits match what forceToGrid draws. In multi-positioning mode,
 * suggestions resume from m_lastSuggestedItemPos and test only the indexes in
 * m_itemsBelowLastSuggested. setMultiPositioningMode seeds that list and
 * removeAllRowsFromSuggestionCacheBelow prunes it.
 */
#include "widgets/ZDDistributedView.h"

#include "platform/foundation/Exception.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/graphics/BezierPath.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/StringDrawing.h"
#include "platform/graphics/SystemColor.h"
#include "platform/ui/ButtonCell.h"
#include "platform/ui/ClipView.h"
#include "platform/ui/MenuItem.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Window.h"
#include "widgets/RVLabelledIconCell.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>

#include <algorithm>
#include <cmath>
#include <cstring>

// Maps each action name to its member, so menu items, key bindings and the prototype's
// cellClicked: action reach the view by string; validateMenuItem answers for several of the same
// names.
PF_DEFINE_CLASS(ZDDistributedView, pf::View)
{
    b.method("toggleDrawsGrid:", &ZDDistributedView::toggleDrawsGrid);
    b.method("toggleSnapToGrid:", &ZDDistributedView::toggleSnapToGrid);
    b.method("positionAllItems:", &ZDDistributedView::positionAllItems);
    b.method("snapAllItemsToGrid:", &ZDDistributedView::snapAllItemsToGrid);
    b.method("rescrollItems:", &ZDDistributedView::rescrollItems);
    b.method("selectAll:", &ZDDistributedView::selectAll);
    b.method("deselectAll:", &ZDDistributedView::deselectAll);
    b.method("copy:", &ZDDistributedView::copy);
    b.method("cellClicked:", &ZDDistributedView::cellClicked);
    b.method("moveRight:", &ZDDistributedView::moveRight);
    b.method("moveLeft:", &ZDDistributedView::moveLeft);
    b.method("moveUp:", &ZDDistributedView::moveUp);
    b.method("moveDown:", &ZDDistributedView::moveDown);
    b.method("pageDown:", &ZDDistributedView::pageDown);
    b.method("pageUp:", &ZDDistributedView::pageUp);
    b.method("insertTab:", &ZDDistributedView::insertTab);
    b.method("insertBacktab:", &ZDDistributedView::insertBacktab);
}

namespace {

// Archive keys. Renaming any of them makes existing archives decode with the fallback for that
// value.
const QString kCellSizeKey = QStringLiteral("ZDDVcellSize");
const QString kGridSizeKey = QStringLiteral("ZDDVgridSize");
const QString kContentInsetKey = QStringLiteral("ZDDVcontentInset");
const QString kFlagsKey = QStringLiteral("ZDDVflags");
const QString kPrototypeKey = QStringLiteral("ZDDVprototype");
const QString kGridColorKey = QStringLiteral("ZDDVgridColor");

// A new view starts with snap guides, size-to-fit, rubber-band, empty and multiple selection; grid
// drawing, snapping, forcing and dragging options start off.
constexpr quint32 kDefaultFlags = ZDDistributedView::ShowSnapGuides | ZDDistributedView::SizeToFit
    | ZDDistributedView::UseSelectionRect | ZDDistributedView::AllowsEmptySelection
    | ZDDistributedView::AllowsMultipleSelection;

// A size of two doubles as 16 raw bytes, width first.
QByteArray sizeBytes(QSizeF size)
{
    const double values[2] = {size.width(), size.height()};
    // The bytes are in the machine's byte order, matching the memcpy back in sizeFromBytes.
    return QByteArray(reinterpret_cast<const char*>(values), sizeof values);
}

// Only data of exactly 16 bytes is a size; anything else keeps `fallback`.
QSizeF sizeFromBytes(const QByteArray& bytes, QSizeF fallback)
{
    if (bytes.size() != 2 * qsizetype(sizeof(double)))
        return fallback;
    double values[2];
    std::memcpy(values, bytes.constData(), sizeof values);
    // NaN or infinite sides are refused here, so they never reach atLeastOne or the grid
    // arithmetic.
    if (!std::isfinite(values[0]) || !std::isfinite(values[1]))
        return fallback;
    return {values[0], values[1]};
}

// Sides below 1 would divide by zero or never leave a grid loop.
QSizeF atLeastOne(QSizeF size)
{
    // Example: (0.5, NaN) becomes (1, 1) and (120, 3) stays as it is.
    const auto clamp = [](double v) { return std::isfinite(v) ? std::max(1.0, v) : 1.0; };
    return {clamp(size.width()), clamp(size.height())};
}

// Message texts for the index checks in rectForItemAtIndex and positionItem; they are only
// printed, never evaluated.
const char* const kRectAssertion = "indx >= 0 && indx < [[self dataSource] numberOfItemsInDistributedView: self]";
const char* const kPositionAssertion =
    "itemIndex >= 0 && itemIndex < [[self dataSource] numberOfItemsInDistributedView: self]";

} // namespace

ZDDistributedView::ZDDistributedView(QWidget* parent) : pf::View(QRectF(), parent)
{
    // Both constructors share init, so defaults and observers are the same whichever one is used.
    init();
}

ZDDistributedView::ZDDistributedView(const QRectF& frame, QWidget* parent) : pf::View(frame, parent)
{
    init();
}

void ZDDistributedView::init()
{
    // Replaces the member's zero initializer with the defaults; initWithCoder later overwrites
    // them from the archive.
    m_flags = kDefaultFlags;
    m_gridColor = pf::SystemColor::grid();
    m_canBecomeKey = true;
    setFocusPolicy(Qt::ClickFocus);
    // The window notifications' names are declared beside the view notifications' in a header
    // that cannot be included with the view's.
    auto& centre = pf::NotificationCenter::defaultCenter();
    // The handler captures this, so the observers must be removed before the view goes away; the
    // destructor does that with removeObserver.
    const auto handler = [this](const pf::Notification& n) { windowChangedStatus(n); };
    centre.addObserver(this, handler, QStringLiteral("NSWindowDidBecomeMainNotification"), nullptr);
    centre.addObserver(this, handler, QStringLiteral("NSWindowDidResignMainNotification"), nullptr);
}

ZDDistributedView::~ZDDistributedView()
{
    // The field editor must not hand a title to a view that is gone.
    if (m_editedItem >= 0)
        if (pf::FieldEditor* editor = pf::FieldEditor::forWindow(window(), false);
            editor && editor->isEditing() && editor->delegate() == this)
            editor->abortEditing();
    // Autoscroll is stopped while the view's members still exist.
    stopAutoscroll();
    pf::NotificationCenter::defaultCenter().removeObserver(this);
}

// --- Archiving

void ZDDistributedView::encodeWithCoder(pf::KeyedArchiver& coder) const
{
    // Sizes are written as raw bytes, so each entry is exactly 16 bytes, the only length
    // sizeFromBytes accepts.
    const QByteArray cell = sizeBytes(m_cellSize);
    const QByteArray grid = sizeBytes(m_gridSize);
    coder.encodeBytes(cell.constData(), cell.size(), kCellSizeKey);
    coder.encodeBytes(grid.constData(), grid.size(), kGridSizeKey);
    coder.encodeFloat(m_contentInset, kContentInsetKey);
    // Stored as a signed 32-bit value. ForceToGrid at bit 31 makes it negative, and the quint32
    // cast in initWithCoder restores the same bits.
    coder.encodeInt32(qint32(m_flags), kFlagsKey);
    // Only a cell that can be archived is kept; a decoded view without one gets a plain cell.
    if (dynamic_cast<const pf::Coding*>(m_prototype.get()))
        coder.encodeObject(m_prototype, kPrototypeKey);
    // The colour is wrapped in a new shared object only for the archiver; the view keeps its own
    // value.
    coder.encodeObject(std::make_shared<pf::Color>(m_gridColor), kGridColorKey);
}

void ZDDistributedView::initWithCoder(pf::KeyedUnarchiver& coder)
{
    // A missing or short size keeps the default rather than reading past the data.
    m_cellSize = atLeastOne(sizeFromBytes(coder.decodeBytes(kCellSizeKey), QSizeF(100, 100)));
    m_gridSize = atLeastOne(sizeFromBytes(coder.decodeBytes(kGridSizeKey), QSizeF(50, 50)));
    // Unlike the sizes, the inset and flags are not checked after decoding.
    m_contentInset = coder.decodeFloat(kContentInsetKey);
    m_flags = quint32(coder.decodeInt32(kFlagsKey));
    // The cast drops a decoded object that is not a cell, and a plain cell is then made below.
    // Assigning directly rather than through setPrototype means an action cell gets no target or
    // action here.
    m_prototype = std::dynamic_pointer_cast<pf::Cell>(coder.decodeObjectForKey(kPrototypeKey));
    if (!m_prototype)
        m_prototype = std::make_shared<pf::Cell>();
    auto colour = std::dynamic_pointer_cast<pf::Color>(coder.decodeObjectForKey(kGridColorKey));
    m_gridColor = colour ? *colour : pf::SystemColor::grid();
    // Transient state is reset: mouse item, drop target, edited item, rubber band and the
    // visible-item cache all start empty, with -1 meaning no item.
    m_mouseItem = -1;
    m_dragDestItem = -1;
    m_editedItem = -1;
    m_lastPos = QPointF();
    m_selectionRect = QRectF();
    m_visibleItemRect = QRectF();
    m_visibleItems.clear();
    m_selection.clear();
    m_canBecomeKey = false;
}

// --- Data source and prototype

int ZDDistributedView::numberOfItems() const
{
    if (!m_dataSource)
        return 0;
    // A negative count from the data source becomes 0, so every item loop then runs zero times.
    // The const_cast is needed because the data source takes a non-const view.
    return std::max(0, m_dataSource->numberOfItemsInDistributedView(*const_cast<ZDDistributedView*>(this)));
}

void ZDDistributedView::setPrototype(const pf::Ref<pf::Cell>& cell)
{
    m_prototype = cell;
    // Only action cells are wired to send cellClicked: to this view; other cells are stored as
    // given.
    if (auto* action = dynamic_cast<pf::ActionCell*>(cell.get())) {
        try {
            action->setTarget(this);
            action->setAction(QStringLiteral("cellClicked:"));
        } catch (const std::exception&) {
            // A cell that cannot take a target still serves as a prototype.
        }
    }
}

QPointF ZDDistributedView::fillPrototype(int itemIndex)
{
    if (!m_dataSource)
        return {};
    // The data source both fills the prototype for this item and answers its position. With no
    // data source the origin comes back and the prototype is left untouched.
    return m_dataSource->positionForCell(*this, m_prototype.get(), itemIndex);
}

void ZDDistributedView::setPrototypeHighlighted(bool highlighted)
{
    if (!m_prototype)
        return;
    // Button cells show highlighting through their on/off state instead of the highlighted flag.
    if (auto* button = dynamic_cast<pf::ButtonCell*>(m_prototype.get()))
        button->setState(highlighted ? pf::ControlState::On : pf::ControlState::Off);
    else
        m_prototype->setHighlighted(highlighted);
}

// --- Geometry setters

void ZDDistributedView::setCellSize(QSizeF size)
{
    m_cellSize = atLeastOne(size);
    // The grid follows the cell: a 100 by 60 cell gives a 50 by 30 grid, and a 1 by 1 cell still
    // gives 1 by 1 through atLeastOne.
    m_gridSize = atLeastOne(m_cellSize / 2);
    // A redraw is requested only while forcing is on, since only then do the drawn boxes depend on
    // the grid.
    if (forceToGrid())
        setNeedsDisplay(true);
    endEditing();
}

void ZDDistributedView::setGridSize(QSizeF size)
{
    m_gridSize = atLeastOne(size);
    if (forceToGrid())
        setNeedsDisplay(true);
}

void ZDDistributedView::setContentInset(float inset)
{
    // A non-finite inset becomes 0; a negative one is kept.
    m_contentInset = std::isfinite(inset) ? inset : 0.0f;
    if (forceToGrid())
        setNeedsDisplay(true);
}

void ZDDistributedView::setCellInset(QSizeF inset)
{
    m_cellInset = inset;
    setNeedsDisplay(true);
}

void ZDDistributedView::setDrawsGrid(bool on)
{
    setFlag(DrawsGrid, on);
    setNeedsDisplay(true);
}

void ZDDistributedView::setDrawsBackground(bool on)
{
    setFlag(DrawsBackground, on);
    setNeedsDisplay(true);
}

void ZDDistributedView::setForceToGrid(bool on)
{
    setFlag(ForceToGrid, on);
    setNeedsDisplay(true);
}

void ZDDistributedView::setDragDelay(double seconds)
{
    // Example: 5 becomes 2, -1 becomes 0 and NaN becomes 0.
    m_dragDelayTime = std::isfinite(seconds) ? std::clamp(seconds, 0.0, kMaximumDragDelay) : 0.0;
}

void ZDDistributedView::setMultiPositioningMode(bool on)
{
    // The suggestion cache is cleared in both cases. Turning the mode on seeds the cache with
    // every current index and restarts suggestions at column 0, row 0.
    setRuntimeFlag(MultiPositioningMode, on);
    m_itemsBelowLastSuggested.clear();
    if (!on)
        return;
    m_lastSuggestedItemPos = QPointF(0, 0);
    const int count = numberOfItems();
    for (int i = 0; i < count; ++i)
        m_itemsBelowLastSuggested.append(i);
}

// --- Menu actions

void ZDDistributedView::toggleDrawsGrid(const QVariant&)
{
    setDrawsGrid(!drawsGrid());
}

void ZDDistributedView::toggleSnapToGrid(const QVariant&)
{
    setSnapToGrid(!snapToGrid());
}

void ZDDistributedView::positionAllItems(const QVariant&)
{
    if (!m_dataSource || !m_dataSource->implementsSetPosition())
        return;
    const QRectF box = layoutBox();
    // Columns come from the cell width, not the grid: a 384-wide box with 100-wide cells holds 3
    // items per row.
    const int columns = int(box.width() / m_cellSize.width());
    const int count = numberOfItems();
    int column = 0;
    int row = 0;
    for (int i = 0; i < count; ++i) {
        // With no column to spare every item starts a new row, the first one too.
        if (columns < 1) {
            ++row;
            column = 0;
        }
        const QPointF position(m_contentInset + column * m_cellSize.width(),
                               m_contentInset + row * m_cellSize.height());
        m_dataSource->setPosition(*this, position, i);
        // Wraps after the last column: with 3 columns, items 0 to 2 fill row 0 and item 3 starts
        // row 1.
        if (columns >= 1 && ++column >= columns) {
            column = 0;
            ++row;
        }
    }
    // Once positions change, cursor rects, content size and display are refreshed;
    // snapAllItemsToGrid and rescrollItems end with the same three calls.
    invalidateCursorRects();
    contentSizeChanged();
    setNeedsDisplay(true);
}

void ZDDistributedView::snapAllItemsToGrid(const QVariant&)
{
    if (!m_dataSource || !m_dataSource->implementsSetPosition())
        return;
    const int count = numberOfItems();
    for (int i = 0; i < count; ++i)
        m_dataSource->setPosition(*this, forceRectToGrid(rectForItemAtIndex(i)).topLeft(), i);
    invalidateCursorRects();
    contentSizeChanged();
    setNeedsDisplay(true);
}

void ZDDistributedView::rescrollItems(const QVariant&)
{
    if (!m_dataSource)
        return;
    const int count = numberOfItems();
    if (count == 0)
        return;
    // The minimum is taken over coordinates truncated to integers.
    int minX = INT32_MAX;
    int minY = INT32_MAX;
    for (int i = 0; i < count; ++i) {
        const QRectF r = rectForItemAtIndex(i);
        minX = std::min(minX, int(r.x()));
        minY = std::min(minY, int(r.y()));
    }
    // Example: inset 8 with the top-left-most item at (30, -12) gives a shift of (-22, 20), which
    // moves that item to (8, 8).
    const double dx = std::trunc(m_contentInset - minX);
    const double dy = std::trunc(m_contentInset - minY);
    for (int i = 0; i < count; ++i)
        m_dataSource->setPosition(*this, m_dataSource->positionForCell(*this, nullptr, i) + QPointF(dx, dy), i);
    invalidateCursorRects();
    contentSizeChanged();
    setNeedsDisplay(true);
}

bool ZDDistributedView::validateMenuItem(pf::MenuItem& item)
{
    const QString action = item.action();
    const bool setsPositions = m_dataSource && m_dataSource->implementsSetPosition();
    if (action == QLatin1String("selectAll:"))
        return allowsMultipleSelection();
    if (action == QLatin1String("deselectAll:"))
        return !m_selection.isEmpty() && allowsEmptySelection();
    if (action == QLatin1String("copy:"))
        return m_dataSource && m_dataSource->implementsWriteItemsAtIndexes() && !m_selection.isEmpty();
    if (action == QLatin1String("positionAllItems:") || action == QLatin1String("snapAllItemsToGrid:"))
        return setsPositions;
    // Toggle items also get a check state that mirrors the current switch.
    if (action == QLatin1String("toggleDrawsGrid:")) {
        item.setState(drawsGrid() ? pf::ControlState::On : pf::ControlState::Off);
        return true;
    }
    if (action == QLatin1String("toggleSnapToGrid:")) {
        item.setState(snapToGrid() ? pf::ControlState::On : pf::ControlState::Off);
        return true;
    }
    if (action == QLatin1String("rescrollItems:"))
        return true;
    // Actions not handled above go to the delegate if it claims them; otherwise the answer is
    // whether the view itself responds to the action.
    if (m_delegate && m_delegate->implementsAction(action))
        return m_delegate->validateMenuItem(item);
    return respondsToAction(action);
}

// --- Layout

QRectF ZDDistributedView::layoutBox() const
{
    const QSizeF size = frame().size();
    const double inset = m_contentInset;
    // Example: a 400 by 300 frame with inset 8 gives (8, 8, 384, 284); the frame's own origin is
    // ignored.
    return QRectF(inset, inset, size.width() - 2 * inset, size.height() - 2 * inset);
}

QRectF ZDDistributedView::rectForItemAtIndex(int itemIndex) const
{
    // The index is checked against the data source's current count, not against any cached list.
    PF_ASSERT(isValidItem(itemIndex), "Invalid parameter not satisfying: %s", kRectAssertion);
    const QPointF position = m_dataSource->positionForCell(*const_cast<ZDDistributedView*>(this), nullptr, itemIndex);
    // The box is not snapped; snappedBoxForItem is the snapped counterpart that hit testing uses.
    return flipRectsYAxis(QRectF(position, m_cellSize));
}

QRectF ZDDistributedView::forceRectToGrid(const QRectF& rect) const
{
    const double inset = m_contentInset;
    double x = rect.x() - inset;
    double y = rect.y() - inset;
    double shiftX = 0;
    double shiftY = 0;
    // A negative offset is first moved up by whole grid steps, because trunc rounds toward zero;
    // the shift is undone at the end. Example: grid 50, inset 8, x of -20 gives an offset of -28,
    // a shift of 50, 22 rounds to 0, and the result is -42.
    if (x < 0) {
        shiftX = (std::trunc(-x / m_gridSize.width()) + 1) * m_gridSize.width();
        x += shiftX;
    }
    if (y < 0) {
        shiftY = (std::trunc(-y / m_gridSize.height()) + 1) * m_gridSize.height();
        y += shiftY;
    }
    // Both axes round with half the grid's width, as the layout always has.
    const double half = m_gridSize.width() / 2;
    // Example for a positive offset: grid 50, inset 8, x of 70 gives 62, (62 + 25) / 50 truncates
    // to 1, and the result is 58.
    x = double(std::trunc(float((x + half) / m_gridSize.width()))) * m_gridSize.width();
    y = double(std::trunc(float((y + half) / m_gridSize.height()))) * m_gridSize.height();
    return QRectF(x - shiftX + inset, y - shiftY + inset, rect.width(), rect.height());
}

QRectF ZDDistributedView::snapRectToGrid(const QRectF& rect) const
{
    return forceToGrid() ? forceRectToGrid(rect) : rect;
}

QRectF ZDDistributedView::snappedBoxForItem(int itemIndex) const
{
    // Unlike rectForItemAtIndex there is no index check here, so callers must pass a valid index
    // with a data source set.
    const QPointF position = m_dataSource->positionForCell(*const_cast<ZDDistributedView*>(this), nullptr, itemIndex);
    return snapRectToGrid(QRectF(position, m_cellSize));
}

void ZDDistributedView::positionItem(int itemIndex)
{
    PF_ASSERT(isValidItem(itemIndex), "Invalid parameter not satisfying: %s", kPositionAssertion);
    const QRectF box = layoutBox();
    // Columns step by the grid width while rows step by the cell height, so with the default grid
    // the slots are half a cell apart horizontally.
    const int columns = int(box.width() / m_gridSize.width());
    if (columns < 1)
        return;
    int startColumn = 0;
    int row = 0;
    if (multiPositioningMode()) {
        // A saved row at or beyond INT32_MAX stops positioning at once.
        if (m_lastSuggestedItemPos.y() >= INT32_MAX)
            return;
        startColumn = int(m_lastSuggestedItemPos.x());
        row = int(m_lastSuggestedItemPos.y());
    }
    // Every item takes a box; once the rows pass the last item's bottom a free slot is certain.
    const int count = numberOfItems();
    const int lastRow = row + count + 1 + int(bestRect().height() / m_cellSize.height());
    for (; row <= lastRow; ++row) {
        for (int column = startColumn; column < columns; ++column) {
            const QRectF candidate(m_contentInset + m_gridSize.width() * column,
                                   m_contentInset + m_cellSize.height() * row, m_cellSize.width(), m_cellSize.height());
            // The item being placed is itself among those tested, so its own current box can block
            // a slot.
            if (getUncachedItemIndexInRect(candidate) == kNotFound) {
                if (m_dataSource && m_dataSource->implementsSetPosition())
                    m_dataSource->setPosition(*this, candidate.topLeft(), itemIndex);
                // The slot is recorded in grid units (column, row), not in pixels, and this
                // happens whether or not multi-positioning mode is on.
                m_lastSuggestedItemPos = QPointF(column, row);
                invalidateCursorRects();
                return;
            }
        }
        // Only the first row resumes at the saved column; each later row starts at column 0.
        startColumn = 0;
    }
}

QPointF ZDDistributedView::suggestedPosition()
{
    const QRectF box = layoutBox();
    // Rows only bound the search, while columns use the grid width. If fewer than one row fits,
    // the inset corner is returned at once.
    const int rows = int(box.height() / m_gridSize.height());
    const int columns = int(box.width() / m_gridSize.width());
    const QPointF fallback(m_contentInset, m_contentInset);
    if (rows < 1)
        return fallback;
    int startColumn = 0;
    int startRow = 0;
    if (multiPositioningMode()) {
        startColumn = int(m_lastSuggestedItemPos.x());
        startRow = int(m_lastSuggestedItemPos.y());
    }
    // Example: a 284-high box with a 50 grid gives 5 rows, so up to 50 rows from the start row are
    // tried before falling back to the inset corner.
    for (int row = startRow; row < startRow + 10 * rows; ++row) {
        for (int column = (row == startRow ? startColumn : 0); column < columns; ++column) {
            const QRectF candidate(m_contentInset + m_gridSize.width() * column,
                                   m_contentInset + m_gridSize.height() * row, m_cellSize.width(), m_cellSize.height());
            if (getItemIndexForSuggestionInRect(candidate) != kNotFound)
                continue;
            // When the free slot lies in a later row, cached items ending above it are dropped.
            // The current count is then cached as the index of the item about to be added, so the
            // next suggestion treats this slot as taken.
            if (multiPositioningMode()) {
                if (row > int(m_lastSuggestedItemPos.y()))
                    removeAllRowsFromSuggestionCacheBelow(candidate.y());
                m_itemsBelowLastSuggested.append(numberOfItems());
            }
            m_lastSuggestedItemPos = QPointF(column, row);
            return candidate.topLeft();
        }
    }
    return fallback;
}

int ZDDistributedView::getItemIndexForSuggestionInRect(const QRectF& rect) const
{
    if (!multiPositioningMode())
        return getUncachedItemIndexInRect(rect);
    const int count = numberOfItems();
    // Only cached indexes are tested, so in this mode an item outside the cache never blocks a
    // suggestion.
    for (int index : m_itemsBelowLastSuggested) {
        // A slot handed out for an item the data source has not added yet names no box.
        if (index < 0 || index >= count)
            continue;
        if (snappedBoxForItem(index).intersects(rect))
            return index;
    }
    return kNotFound;
}

void ZDDistributedView::removeAllRowsFromSuggestionCacheBelow(double y)
{
    const int count = numberOfItems();
    // Indexes not yet backed by an item stay cached; the others leave once their snapped box ends
    // above y.
    m_itemsBelowLastSuggested.removeIf([&](int index) {
        if (index < 0 || index >= count)
            return false;
        return snappedBoxForItem(index).bottom() < y;
    });
}

QPointF ZDDistributedView::itemPositionBasedOnItemIndex(int itemIndex) const
{
    const double width = frame().width() - 2 * m_contentInset;
    // There is always at least one column, so the division never divides by zero. Example: width
    // 384 with 100 by 100 cells and inset 8 gives 3 columns, and item 7 goes to (108, 208).
    const int columns = std::max(1, int(width / m_cellSize.width()));
    return QPointF((itemIndex % columns) * m_cellSize.width() + m_contentInset,
                   (itemIndex / columns) * m_cellSize.height() + m_contentInset);
}

// --- Hit testing

bool ZDDistributedView::boxHitRegionsContain(const QRectF& box, QPointF point) const
{
    // Without a prototype the whole box counts. With one, only its image and title rectangles
    // count, so a click in an empty corner of the box misses.
    if (!m_prototype)
        return box.contains(point);
    return m_prototype->imageRectForBounds(box).contains(point) || m_prototype->titleRectForBounds(box).contains(point);
}

bool ZDDistributedView::boxHitRegionsIntersect(const QRectF& box, const QRectF& rect) const
{
    if (!m_prototype)
        return box.intersects(rect);
    return m_prototype->imageRectForBounds(box).intersects(rect)
        || m_prototype->titleRectForBounds(box).intersects(rect);
}

int ZDDistributedView::getItemIndexAtPoint(QPointF point) const
{
    const int count = numberOfItems();
    for (int i = 0; i < count; ++i) {
        // The first matching index wins, so where items overlap the lowest index is hit.
        if (boxHitRegionsContain(snappedBoxForItem(i), point))
            return i;
    }
    return kNotFound;
}

int ZDDistributedView::getUncachedItemIndexInRect(const QRectF& rect) const
{
    const int count = numberOfItems();
    for (int i = 0; i < count; ++i) {
        // Tests whole boxes rather than hit regions, and scans every item instead of the visible
        // cache.
        if (snappedBoxForItem(i).intersects(rect))
            return i;
    }
    return kNotFound;
}

int ZDDistributedView::getItemIndexInRect(const QRectF& rect) const
{
    const int count = numberOfItems();
    // Walks the visible-item cache backwards, so the last cached match wins; stale indexes at or
    // beyond the current count are skipped.
    for (auto it = m_visibleItems.crbegin(); it != m_visibleItems.crend(); ++it) {
        if (*it >= count)
            continue;
        if (boxHitRegionsIntersect(flipRectsYAxis(snappedBoxForItem(*it)), rect))
            return *it;
    }
    return kNotFound;
}
