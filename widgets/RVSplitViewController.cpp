/*
 * Lays out a pf::SplitView's panes by acting as its delegate, with one RVSplitViewItem per subview
 * made in setSplitView. Layout happens in arrangeSplitViewsWithOldSize, reached through the split
 * view's resize callback or through arrangeSplitViews, which items call after collapseView.
 * Divider drags are clamped from sumOfFrameSizesToIndex and the items' limits. After each resize,
 * splitViewDidResizeSubviews compares every item's collapsed state with the one it last reported,
 * then tells the delegate and the notification center. restoreWithStateInfo clears
 * m_hadInitialLayout, so the next layout sizes fixed panes from their restored lengths.
 */
#include "widgets/RVSplitViewController.h"

#include "widgets/RVRectString.h"
#include "widgets/RVSplitViewControllerDelegate.h"

#include "frameworks/penwork/support/RVLog.h"
#include "platform/foundation/ClassBuilder.h"
#include "platform/foundation/Exception.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/SplitView.h"

#include <algorithm>

PF_DEFINE_CLASS(RVSplitViewController, pf::Object)
{
}

namespace {

const QString kVerticalKey = QStringLiteral("vertical");
const QString kItemsKey = QStringLiteral("items");

} // namespace

// Items may be held elsewhere. Clearing their controller makes them fall back to the pane's own
// hidden flag. The split view's delegate is dropped only while it is still this controller, so a
// delegate set later by other code is kept.
RVSplitViewController::~RVSplitViewController()
{
    RVLogObjCMethod("dealloc splitview controller");
    detachItems();
    if (m_splitView && m_splitView->delegate() == this)
        m_splitView->setDelegate(nullptr);
}

// The old split view is unhooked and its items are detached before the list is replaced. Otherwise
// the old items would keep reporting through this controller.
void RVSplitViewController::setSplitView(pf::SplitView* splitView)
{
    if (m_splitView && m_splitView->delegate() == this)
        m_splitView->setDelegate(nullptr);
    detachItems();
    m_items.clear();
    m_splitView = splitView;
    if (!splitView)
        return;
    // When no shared owner exists, this lock is empty, and the items get a null controller.
    const auto self = std::static_pointer_cast<RVSplitViewController>(weak_from_this().lock());
    for (pf::View* pane : splitView->subviews()) {
        auto item = std::make_shared<RVSplitViewItem>();
        item->setController(self);
        // The view is set after the controller because setView records isCollapsed, and
        // isCollapsed asks the controller's split view (already stored above).
        item->setView(pane);
        m_items.append(item);
    }
    // The controller becomes the delegate last, once every item is in place for the callbacks.
    splitView->setDelegate(this);
}

void RVSplitViewController::detachItems()
{
    for (const auto& item : m_items)
        item->setController(nullptr);
}

bool RVSplitViewController::isVertical() const
{
    return m_splitView && m_splitView->isVertical();
}

RVSplitViewControllerDelegate* RVSplitViewController::delegate() const
{
    // The interface pointer is raw, so it is handed out only while the weak reference says the
    // object is alive.
    return m_delegate.expired() ? nullptr : m_delegateInterface;
}

void RVSplitViewController::setDelegate(const pf::Ref<pf::Object>& delegate)
{
    m_delegate = delegate;
    // An object that does not implement the interface leaves delegate() null, although
    // delegateObject() still returns it.
    m_delegateInterface = dynamic_cast<RVSplitViewControllerDelegate*>(delegate.get());
}

RVSplitViewItem* RVSplitViewController::splitViewItemAtIndex(int index) const
{
    return index >= 0 && index < m_items.size() ? m_items[index].get() : nullptr;
}

RVSplitViewItem* RVSplitViewController::splitViewItemWithIdentifier(const QString& identifier) const
{
    for (const auto& item : m_items) {
        if (item->identifier() == identifier)
            return item.get();
    }
    return nullptr;
}

RVSplitViewItem* RVSplitViewController::itemForView(const pf::View* view) const
{
    if (!view)
        return nullptr;
    for (const auto& item : m_items) {
        if (item->view() == view)
            return item.get();
    }
    return nullptr;
}

double RVSplitViewController::lengthOf(const QRectF& frame) const
{
    return isVertical() ? frame.width() : frame.height();
}

double RVSplitViewController::startOf(const QRectF& frame) const
{
    return isVertical() ? frame.x() : frame.y();
}

// Example: expanded panes of 100, 200 and 300 with 1-wide dividers give 100 for index 0 and 301
// for index 1, while index 2 (the last) gives the bounds' length. A collapsed pane adds neither
// its length nor a divider.
double RVSplitViewController::sumOfFrameSizesToIndex(int index) const
{
    if (!m_splitView || index < 0)
        return 0.0;
    if (index >= m_items.size() - 1)
        return lengthOf(m_splitView->bounds());
    const double thickness = m_splitView->dividerThickness();
    double sum = 0.0;
    for (int i = 0; i <= index; ++i) {
        const RVSplitViewItem& item = *m_items[i];
        if (item.isCollapsed() || !item.view())
            continue;
        sum += lengthOf(item.view()->frame());
        if (i != index)
            sum += thickness;
    }
    return sum;
}

void RVSplitViewController::setSplitViewItemCollapsed(bool collapsed, int index)
{
    if (RVSplitViewItem* item = splitViewItemAtIndex(index))
        item->collapseView(collapsed);
}

void RVSplitViewController::toggleCollapseStateWithTag(int tag)
{
    if (RVSplitViewItem* item = splitViewItemAtIndex(tag))
        item->collapseView(!item->isCollapsed());
}

void RVSplitViewController::arrangeSplitViews()
{
    if (!m_splitView)
        return;
    // Through the split view, so that it reports the resize (and with it any collapse) as a
    // layout it started itself would.
    if (m_splitView->delegate() == this)
        m_splitView->resizeSubviewsWithOldSize(m_splitView->frame().size());
    else
        arrangeSplitViewsWithOldSize(m_splitView->frame().size(), false);
}

void RVSplitViewController::arrangeSplitViewsWithOldSize(QSizeF oldSize, bool proportionally)
{
    if (!m_splitView)
        return;
    const bool vertical = isVertical();
    const QRectF bounds = m_splitView->bounds();
    const double length = lengthOf(bounds);
    const double across = vertical ? bounds.height() : bounds.width();
    const double thickness = m_splitView->dividerThickness();
    RVLogObjCMethod("starting layout of splitview %s, frame = %s", qPrintable(m_splitView->objectName()),
                    qPrintable(RVRectString::stringFromRect(m_splitView->frame())));

    // First pass: fixed panes take their current length after the first layout, or their restored
    // length before it. The length is clamped and kept as the proposed size for the second pass.
    double fixedTotal = 0.0;
    double dividerTotal = 0.0;
    int flexibleCount = 0;
    int expandedCount = 0;
    for (const auto& item : m_items) {
        if (item->isCollapsed() || !item->view())
            continue;
        if (item->behaviour() == RVSplitViewItem::kFixedBehaviour) {
            double fixed = m_hadInitialLayout ? lengthOf(item->view()->frame()) : item->restoredSize();
            item->constrainLength(&fixed);
            item->setProposedSize(fixed);
            fixedTotal += fixed;
        } else if (item->behaviour() == RVSplitViewItem::kFlexibleBehaviour) {
            ++flexibleCount;
        }
        // A divider is counted for each expanded pane until the count reaches the number of items.
        // So 3 expanded items give 2 dividers, and 3 items with one collapsed also give 2.
        if (++expandedCount < m_items.size())
            dividerTotal += thickness;
    }
    RVLogObjCMethod("space needed by user-sized views = %f", fixedTotal);

    // Example: a length of 600, a fixed pane of 150 and 2 dividers of 1 leave 448, so two flexible
    // panes get 224 each.
    double available = length - fixedTotal - dividerTotal;
    // A window made narrower than the fixed panes need is no programming error: the flexible
    // panes get no room until it is wide enough again.
    const bool overflow = flexibleCount > 0 && available < 0;
    if (overflow) {
        RVLogObjCMethod("split view constraints cannot be satisfied for %s; flexible panes get no room",
                        qPrintable(description()));
        available = 0.0;
    }

    // The old length here subtracts the fixed panes but not the dividers. Proportionally, a pane
    // of 200 out of an old 400 with 448 available gets 224.
    const double oldAvailable = (vertical ? oldSize.width() : oldSize.height()) - fixedTotal;
    const double share = flexibleCount > 0 ? available / flexibleCount : 0.0;
    double edge = 0.0;
    for (const auto& item : m_items) {
        pf::View* pane = item->view();
        if (item->isCollapsed() || !pane)
            continue;
        double paneLength;
        if (item->behaviour() == RVSplitViewItem::kFixedBehaviour) {
            paneLength = item->proposedSize();
        } else if (item->behaviour() == RVSplitViewItem::kFlexibleBehaviour) {
            // Without an old length to compare with, a proportional share is an equal one.
            paneLength =
                proportionally && oldAvailable > 0 ? lengthOf(pane->frame()) * available / oldAvailable : share;
            // Under overflow the length stays 0, so minimum sizes cannot push panes past the end
            // of the split view.
            if (!overflow)
                item->constrainLength(&paneLength);
        } else {
            // A pane with any other behaviour keeps its frame, and edge does not advance for it.
            continue;
        }
        QRectF frame = pane->frame();
        if (vertical) {
            frame.setX(edge);
            frame.setWidth(paneLength);
            frame.setHeight(across);
        } else {
            frame.setY(edge);
            frame.setHeight(paneLength);
            frame.setWidth(across);
        }
        // The frame passes through the split view's centerScanRect before it is set, but edge
        // advances by the unadjusted length.
        frame = m_splitView->centerScanRect(frame);
        RVLogObjCMethod("setting frame of %s to %s", qPrintable(item->description()),
                        qPrintable(RVRectString::stringFromRect(frame)));
        pane->setFrame(frame);
        edge += paneLength + thickness;
    }
    // Edge ends one divider past the last pane: 150+1+224+1+224+1 gives 601 against a length of
    // 600.
    RVLogObjCMethod("sanity check: edge = %f, frameedge = %f", edge, length);
    // From now on, fixed panes keep the length their frames currently have.
    m_hadInitialLayout = true;
}

void RVSplitViewController::notifyInitialState()
{
    // The loop runs over a copy, so a delegate that changes the items while being notified does
    // not disturb it.
    const auto items = m_items;
    for (const auto& item : items)
        notifyAboutCollapse(*item);
}

void RVSplitViewController::notifyAboutCollapse(RVSplitViewItem& item)
{
    const bool collapsed = item.isCollapsed();
    RVLogObjCMethod("item %s with subview %s is now %s", qPrintable(item.description()),
                    item.view() ? item.view()->metaObject()->className() : "(none)",
                    collapsed ? "collapsed" : "uncollapsed");
    if (RVSplitViewControllerDelegate* d = delegate()) {
        if (collapsed)
            d->splitViewControllerDidCollapseItem(*this, item);
        else
            d->splitViewControllerDidUncollapseItem(*this, item);
    }
    // The notification is posted whether or not there is a delegate.
    pf::NotificationCenter::defaultCenter().post(kRVSplitViewControllerDidCollapse, this);
}

QVariantMap RVSplitViewController::restorableStateInfo() const
{
    QVariantList items;
    for (const auto& item : m_items)
        items.append(item->restorableStateInfo());
    return {{kVerticalKey, isVertical()}, {kItemsKey, items}};
}

void RVSplitViewController::restoreWithStateInfo(const QVariant& info)
{
    PF_ASSERT(info.typeId() == QMetaType::QVariantMap, "no data to restore split view state (1)");
    const QVariantMap state = info.toMap();
    PF_ASSERT(!state.isEmpty(), "no data to restore split view state (2)");
    const QVariantList entries = state.value(kItemsKey).toList();
    PF_ASSERT(entries.size() == m_items.size(), "count of items does not match restoration info");
    PF_ASSERT(state.value(kVerticalKey).toBool() == isVertical(),
              "orientation of split view does not match restoration info");
    // Every entry is checked before the first item changes, so a damaged state changes nothing.
    for (const QVariant& entry : entries)
        PF_ASSERT(entry.typeId() == QMetaType::QVariantMap, "no data to restore split item");

    // The loop runs over a copy, so restoring an item cannot change the list being walked.
    const auto items = m_items;
    for (int j = 0; j < entries.size(); ++j) {
        // An entry whose identifier matches an item restores that item. An empty or unmatched
        // identifier falls back to the item at the same position.
        const QString identifier = entries[j].toMap().value(QStringLiteral("identifier")).toString();
        RVSplitViewItem* target = identifier.isEmpty() ? nullptr : splitViewItemWithIdentifier(identifier);
        (target ? target : items[j].get())->restoreWithStateInfo(entries[j]);
    }
    // Clearing this makes the next layout size fixed panes from their restored lengths, not from
    // their current frames.
    m_hadInitialLayout = false;
}

bool RVSplitViewController::resizeSubviewsWithOldSize(pf::SplitView& splitView, QSizeF oldSize)
{
    PF_ASSERT(&splitView == m_splitView, "huh? splitview is the wrong object!");
    // The split view's own resizes always share the flexible room equally, never proportionally.
    arrangeSplitViewsWithOldSize(oldSize, false);
    return true;
}

double RVSplitViewController::constrainMinCoordinate(pf::SplitView& splitView, double proposedMinimum, int dividerIndex)
{
    PF_ASSERT(&splitView == m_splitView, "huh? splitview is the wrong object!");
    const RVSplitViewItem* leading = splitViewItemAtIndex(dividerIndex);
    const RVSplitViewItem* trailing = splitViewItemAtIndex(dividerIndex + 1);
    if (!leading || !trailing)
        return proposedMinimum;
    // Example for divider 1 with panes of 100, 200 and 300 and 1-wide dividers: before is 100. A
    // leading minimum of 150 gives 250. A trailing pane that ends at 602 with a maximum of 200
    // gives 602-200-1 = 401, and the larger value, 401, wins.
    const double before = dividerIndex >= 1 ? sumOfFrameSizesToIndex(dividerIndex - 1) : 0.0;
    double result = std::max(proposedMinimum, leading->hasMinSize() ? before + leading->minSize() : before);
    if (trailing->hasMaxSize() && trailing->view()) {
        const QRectF frame = trailing->view()->frame();
        const double end = startOf(frame) + lengthOf(frame);
        result = std::max(result, end - trailing->maxSize() - splitView.dividerThickness());
    }
    return result;
}

double RVSplitViewController::constrainMaxCoordinate(pf::SplitView& splitView, double proposedMaximum, int dividerIndex)
{
    PF_ASSERT(&splitView == m_splitView, "huh? splitview is the wrong object!");
    const RVSplitViewItem* leading = splitViewItemAtIndex(dividerIndex);
    const RVSplitViewItem* trailing = splitViewItemAtIndex(dividerIndex + 1);
    if (!leading || !trailing)
        return proposedMaximum;
    const double before = dividerIndex >= 1 ? sumOfFrameSizesToIndex(dividerIndex - 1) : 0.0;
    // Without a maximum on the leading pane, the limit is where the next divider lies, or the
    // whole length when the trailing pane is the last.
    double result =
        std::min(proposedMaximum,
                 leading->hasMaxSize() ? before + leading->maxSize() : sumOfFrameSizesToIndex(dividerIndex + 1));
    if (trailing->hasMinSize() && trailing->view()) {
        const QRectF frame = trailing->view()->frame();
        const double end = startOf(frame) + lengthOf(frame);
        result = std::min(result, end - trailing->minSize() - splitView.dividerThickness());
    }
    return result;
}

bool RVSplitViewController::canCollapseSubview(pf::SplitView& splitView, pf::View* subview)
{
    // Views that no item manages cannot collapse.
    const RVSplitViewItem* item = itemForView(subview);
    return item && item->canCollapse();
}

void RVSplitViewController::splitViewDidResizeSubviews(pf::SplitView& splitView)
{
    const auto items = m_items;
    for (const auto& item : items) {
        const bool collapsed = item->isCollapsed();
        // A pane that was collapsed and no longer is has come back, so it gets viewDidUncollapse.
        // A pane that has become collapsed gets viewDidCollapse.
        if (collapsed != item->wasPreviouslyCollapsed()) {
            if (item->wasPreviouslyCollapsed())
                item->viewDidUncollapse();
            else
                item->viewDidCollapse();
            notifyAboutCollapse(*item);
            // The new state is stored only after reporting, so each change is reported once.
            item->setWasPreviouslyCollapsed(collapsed);
        }
        // The delegate hears about every item on every resize, changed or not.
        if (RVSplitViewControllerDelegate* d = delegate())
            d->splitViewControllerDidChangeItem(*this, *item);
    }
}

QString RVSplitViewController::description() const
{
    return QStringLiteral("<RVSplitViewController %1 items, %2>")
        .arg(m_items.size())
        .arg(isVertical() ? QStringLiteral("vertical") : QStringLiteral("horizontal"));
}
