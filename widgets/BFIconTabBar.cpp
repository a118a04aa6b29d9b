/*
 * Draws a row of equal-width icon tabs and keeps which of them are selected. Tab i spans from
 * kStartX + i × mItemWidth across one item width: indexAtX inverts that formula for hit testing,
 * and drawRect uses it for painting and tooltip areas. Selection lives in mSelectedIndexes. In
 * single-selection mode every path leaves it holding at most one index. The mouse handlers turn
 * presses and drags into select or deselect calls, then call notify, which sends the action and
 * tells the delegate. The public select and deselect methods only change state and redraw.
 */
#include "widgets/BFIconTabBar.h"

#include "widgets/BFIconTabBarDelegate.h"

#include "platform/foundation/Log.h"
#include "platform/graphics/Gradient.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/ui/Application.h"

#include <QPainter>

#include <cmath>

PF_DEFINE_CLASS(BFIconTabBar, pf::Control)
{
}

BFIconTabBar::BFIconTabBar(QWidget* parent) : pf::Control(parent)
{
}

BFIconTabBar::BFIconTabBar(const QRectF& frame, QWidget* parent) : pf::Control(parent)
{
    setFrame(frame);
}

void BFIconTabBar::setItems(const QList<pf::Ref<BFIconTabBarItem>>& items)
{
    // An identical list leaves the selection and the item owners untouched.
    if (items == mItems)
        return;
    mItems = items;
    for (const auto& item : std::as_const(mItems)) {
        // Null entries are kept in the list but get no owner.
        if (item)
            item->setTabBar(this);
    }
    pruneSelection();
    // For example, going from 5 tabs with tab 4 selected to 3 tabs prunes the selection to
    // nothing, so tab 0 becomes selected.
    if (mSelectedIndexes.isEmpty() && !mItems.isEmpty())
        mSelectedIndexes.add(0);
    setNeedsDisplay();
}

void BFIconTabBar::pruneSelection()
{
    const qint64 count = mItems.size();
    // For example, with a count of 3 and selection {1, 4, 5}, the range from 3 through 5 is
    // removed, leaving {1}.
    if (!mSelectedIndexes.isEmpty() && mSelectedIndexes.lastIndex() >= count)
        mSelectedIndexes.removeRange(count, mSelectedIndexes.lastIndex() - count + 1);
}

int BFIconTabBar::indexAtX(double x) const
{
    // This also rejects a zero, negative or NaN width, so no division by zero happens.
    if (!(mItemWidth > 0))
        return -1;
    // With a width of 32, x = 70 gives floor(66 / 32) = 2. x = 3 gives -1 and misses. The negated
    // test on the next line also catches NaN.
    const double index = std::floor((x - kStartX) / mItemWidth);
    if (!(index >= 0) || index >= double(mItems.size()))
        return -1;
    return int(index);
}

pf::Ref<BFIconTabBarItem> BFIconTabBar::itemAtX(double x) const
{
    const int index = indexAtX(x);
    return index < 0 ? nullptr : mItems[index];
}

int BFIconTabBar::indexOfItem(const pf::Ref<BFIconTabBarItem>& item) const
{
    // A null item gives -1. An item not in the list also gives -1, from indexOf.
    return item ? int(mItems.indexOf(item)) : -1;
}

int BFIconTabBar::selectedIndex() const
{
    return mSelectedIndexes.isEmpty() ? -1 : int(mSelectedIndexes.firstIndex());
}

pf::Ref<BFIconTabBarItem> BFIconTabBar::selectedItem() const
{
    const int index = selectedIndex();
    // Guards against an index that points past the current items.
    return index < 0 || index >= mItems.size() ? nullptr : mItems[index];
}

QList<pf::Ref<BFIconTabBarItem>> BFIconTabBar::selectedItems() const
{
    QList<pf::Ref<BFIconTabBarItem>> selected;
    // Indexes past the end of the list are skipped, not turned into null entries.
    mSelectedIndexes.forEach([&](qint64 index) {
        if (index < mItems.size())
            selected.append(mItems[index]);
    });
    return selected;
}

void BFIconTabBar::setMultipleSelection(bool multiple)
{
    if (multiple == mMultipleSelection)
        return;
    mMultipleSelection = multiple;
    // Going down to single selection keeps the lowest selected index.
    if (!multiple && mSelectedIndexes.count() > 1) {
        const qint64 first = mSelectedIndexes.firstIndex();
        mSelectedIndexes.clear();
        mSelectedIndexes.add(first);
    }
    setNeedsDisplay();
}

void BFIconTabBar::setItemWidth(double width)
{
    // No checks are made here. A width of zero or less makes every hit test return -1.
    mItemWidth = width;
    setNeedsDisplay();
}

void BFIconTabBar::selectIndexes(const pf::IndexSet& given, bool extendSelection)
{
    // Only tabs that exist can be selected.
    pf::IndexSet indexes = given;
    // For example, with 3 tabs, {1, 5} is cut to {1}. If nothing valid is left, the call is logged
    // and ignored.
    if (!indexes.isEmpty() && indexes.lastIndex() >= mItems.size())
        indexes.removeRange(mItems.size(), indexes.lastIndex() - mItems.size() + 1);
    if (indexes.isEmpty()) {
        pf::log(QStringLiteral("Selection indexset empty."));
        return;
    }
    // The selection is extended only when extending is requested and multiple selection is on. In
    // single mode the old selection is always replaced.
    if (!extendSelection || !mMultipleSelection)
        mSelectedIndexes.clear();
    if (mMultipleSelection) {
        for (const auto& range : indexes.ranges())
            mSelectedIndexes.addRange(range.location, range.length);
    } else {
        // In single mode only the lowest requested index is taken.
        mSelectedIndexes.add(indexes.firstIndex());
    }
    setNeedsDisplay();
}

void BFIconTabBar::selectIndex(int index)
{
    if (index < 0) {
        pf::log(QStringLiteral("Selection indexset empty."));
        return;
    }
    // Passing true still replaces the selection in single mode, because selectIndexes clears it
    // there.
    selectIndexes(pf::IndexSet(index), true);
}

void BFIconTabBar::selectItem(const pf::Ref<BFIconTabBarItem>& item)
{
    const int index = indexOfItem(item);
    // An item that is not in this bar is ignored without a log entry.
    if (index >= 0)
        selectIndex(index);
}

void BFIconTabBar::selectAll()
{
    if (mItems.isEmpty())
        return;
    if (mMultipleSelection) {
        // In multiple mode every tab is added.
        mSelectedIndexes.addRange(0, mItems.size());
    } else if (mSelectedIndexes.isEmpty()) {
        // One tab at most: the one selected stays, or the first.
        mSelectedIndexes.add(0);
    }
    setNeedsDisplay();
}

void BFIconTabBar::deselectIndexes(const pf::IndexSet& indexes)
{
    if (indexes.isEmpty()) {
        pf::log(QStringLiteral("Deselection indexset empty."));
        return;
    }
    // Each range is removed in turn. Indexes that were not selected stay unselected.
    for (const auto& range : indexes.ranges())
        mSelectedIndexes.removeRange(range.location, range.length);
    setNeedsDisplay();
}

void BFIconTabBar::deselectIndex(int index)
{
    if (index < 0) {
        pf::log(QStringLiteral("Deselection indexset empty."));
        return;
    }
    deselectIndexes(pf::IndexSet(index));
}

void BFIconTabBar::deselectItem(const pf::Ref<BFIconTabBarItem>& item)
{
    const int index = indexOfItem(item);
    if (index >= 0)
        deselectIndex(index);
}

void BFIconTabBar::deselectAll()
{
    mSelectedIndexes.clear();
    setNeedsDisplay();
}

void BFIconTabBar::notify()
{
    // The action goes out first. The delegate then sees the selection as it is after the change.
    pf::Application::shared()->sendAction(action(), target(), senderValue());
    if (mDelegate)
        mDelegate->tabBarChangedSelection(*this);
}

// --- Mouse

void BFIconTabBar::mouseDown(const pf::Event& event)
{
    // Only x is tested, because tabs fill the bar's height. A press beside the tabs goes to the
    // base view.
    const QPointF point = convertPointFromView(event.locationInWindow, nullptr);
    const pf::Ref<BFIconTabBarItem> item = itemAtX(point.x());
    if (!item) {
        pf::View::mouseDown(event);
        return;
    }
    mDragging = true;
    mPressedItem = item;
    // A press in single mode reports even when the tab was already selected.
    if (!mMultipleSelection) {
        selectItem(item);
    } else {
        // True when the pressed tab was unselected, so this press selects it. The drag then
        // applies the same choice to each tab it crosses.
        mFirstItemWasSelected = !mSelectedIndexes.contains(indexOfItem(item));
        if (mFirstItemWasSelected)
            selectItem(item);
        else
            deselectItem(item);
    }
    notify();
    setNeedsDisplay();
}

void BFIconTabBar::mouseDragged(const pf::Event& event)
{
    if (!mDragging) {
        pf::View::mouseDragged(event);
        return;
    }
    const QPointF point = convertPointFromView(event.locationInWindow, nullptr);
    const pf::Ref<BFIconTabBarItem> item = itemAtX(point.x());
    // Staying on the same tab, or staying off all tabs (null equals null), does nothing.
    if (item == mPressedItem)
        return;
    // Moving off the tabs makes the pressed item null. Selecting or deselecting null does nothing,
    // but notify still runs.
    mPressedItem = item;
    if (!mMultipleSelection || mFirstItemWasSelected)
        selectItem(item);
    else
        deselectItem(item);
    notify();
    setNeedsDisplay();
}

void BFIconTabBar::mouseUp(const pf::Event& event)
{
    if (!mDragging) {
        pf::View::mouseUp(event);
        return;
    }
    // Release only ends the drag. The selection was already reported while pressing or dragging.
    mPressedItem = nullptr;
    mDragging = false;
    setNeedsDisplay();
}

QString BFIconTabBar::stringForToolTip(pf::View*, int, QPointF, const QVariant& userData)
{
    // The user data is the tab index that drawRect passed to addToolTipRect. An index out of
    // range, or a null item, gives an empty tip.
    const int index = userData.toInt();
    return index >= 0 && index < mItems.size() && mItems[index] ? mItems[index]->tooltip() : QString();
}

// --- Drawing

void BFIconTabBar::drawRect(const QRectF&)
{
    pf::GraphicsContext* context = pf::GraphicsContext::current();
    if (!context)
        return;
    QPainter& painter = context->painter();
    const QRectF b = bounds();
    const double W = b.width();
    const double H = b.height();
    // Whether the window is active picks between two sets of grey levels.
    const bool key = isActiveWindow();
    const auto white = [](double level) { return pf::Color::withWhite(level, 1.0); };
    // g1 shades the selected tab's body. g2 gives its darker outer edge columns and g3 the lighter
    // columns just inside them.
    const pf::Gradient g1({{white(0.99), 0.0}, {white(key ? 0.8 : 0.79), 0.5}, {white(0.99), 1.0}});
    const pf::Gradient g2 = key ? pf::Gradient({{white(0.9), 0.0}, {white(0.6), 0.5}, {white(0.8), 1.0}})
                                : pf::Gradient({{white(0.83), 0.0}, {white(0.43), 0.5}, {white(0.71), 1.0}});
    const pf::Gradient g3({{white(0.99), 0.0}, {white(key ? 0.7 : 0.71), 0.5}, {white(0.99), 1.0}});

    // Tooltip areas are rebuilt on every draw, so they follow the current items and width.
    removeAllToolTips();
    for (int i = 0; i < mItems.size(); ++i) {
        const double x = kStartX + i * mItemWidth;
        // For example, i = 1 with a width of 32 gives x = 36. The edge columns then fall at 36 and
        // 68 (g2) and at 37 and 67 (g3).
        const double x0 = std::floor(x + 0.5);
        addToolTipRect(QRectF(x0, 1.0, mItemWidth, H - 2.0), this, i);
        if (mSelectedIndexes.contains(i)) {
            const auto column = [&](double at) { return QRectF(at, 1.0, 1.0, H - 2.0); };
            g1.drawInRect(painter, QRectF(x0, 1.0, mItemWidth, H - 2.0), -90.0);
            g2.drawInRect(painter, column(x0), -90.0);
            g3.drawInRect(painter, column(std::floor(x + 1.5)), -90.0);
            g2.drawInRect(painter, column(std::floor(x + mItemWidth + 0.5)), -90.0);
            g3.drawInRect(painter, column(std::floor(x + mItemWidth - 0.5)), -90.0);
        }
        if (const auto& item = mItems[i]; item && item->icon()) {
            const QSizeF size = item->icon()->size();
            // A 24-point icon in a 32-point tab starts at x + 4. Rounding keeps it on whole
            // points.
            const QPointF origin(std::round(x + mItemWidth / 2 - size.width() / 2),
                                 std::round(H / 2 - size.height() / 2));
            item->icon()->drawAtPoint(origin, {}, pf::CompositingOperation::SourceOver, 1.0);
        }
    }
    painter.save();
    painter.setPen(QPen(white(0.7).qColor(), 1.0));
    // A one-point line along y = 0.5 covers a single row of pixels across the full width.
    painter.drawLine(QPointF(0, 0.5), QPointF(W, 0.5));
    painter.restore();
}
