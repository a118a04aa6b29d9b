/*
 * Builds the item list the window shows for the selected source entry: a fixed-length category's
 * own order or a container's elements, narrowed by the name filter, sorted by the item browser,
 * then cached until invalidated. invalidateItemsCache saves the browser's selection and flags it
 * for restoring, and loadItemsViewPreservingSelection refills the browser, restores that selection
 * and refreshes the bottom bar. The browser-delegate methods answer questions about editing,
 * removing, trashing, resorting and printing, reading the indexes they receive against the list
 * that sortedAndFilteredItems returns.
 */
#include "library/PWXLibraryManagerWindowController.h"

#include "frameworks/penwork/archiving/PWDrawableObjectPasteboard.h"
#include "frameworks/penwork/layers/PWLayer.h"
#include "frameworks/penwork/registries/PWStyleHistory.h"
#include "frameworks/penwork/styles/PWStyle.h"
#include "frameworks/penwork/support/RVLog.h"
#include "library/PWXFixedLengthLibraryCategory.h"
#include "library/PWXLibrary.h"
#include "library/PWXLibraryCategory.h"
#include "library/PWXLibraryGetInfoController.h"
#include "library/PWXLibraryGroup.h"
#include "library/PWXLibraryItem.h"
#include "library/PWXLibraryItemViewController.h"
#include "library/PWXLibraryPredicate.h"
#include "library/PWXLibrarySmartCategory.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/graphics/Image.h"
#include "platform/ui/SearchField.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/TableColumn.h"
#include "widgets/RVSourceListCell.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QSplitter>
#include <QVBoxLayout>
#include <QWidget>

// The items the window lists: the filtered, sorted list of the selection, and what the item
// browser tells and asks the window.

namespace {

// Translates under the PWXLibraryManagerWindowController context, so each string below is looked
// up in that class's catalogue.
QString tr(const char* text)
{
    return QCoreApplication::translate("PWXLibraryManagerWindowController", text);
}

} // namespace

// --- The item list ------------------------------------------------------------------------------------

pf::Ref<PWXLibraryPredicate> PWXLibraryManagerWindowController::filterPredicate() const
{
    using Op = PWXLibraryPredicate::Operator;
    // Maps mFilterMode to a match operator: 1 begins-with, 2 like, 3 ends-with; 0 and any other
    // value fall back to contains, so mode 7 searches with Contains.
    const Op op = mFilterMode == 1 ? Op::BeginsWith
                                   : (mFilterMode == 2 ? Op::Like : (mFilterMode == 3 ? Op::EndsWith : Op::Contains));
    // sortedAndFilteredItems filters only when this yields a predicate.
    return PWXLibraryPredicate::nameSearch(mFilterString, op);
}

QList<pf::Ref<PWXLibraryItem>> PWXLibraryManagerWindowController::sortedAndFilteredItems()
{
    // A cached list is returned as is, so selection, filter or sort changes reach the view only
    // after invalidateItemsCache clears it.
    if (mCachedItems)
        return *mCachedItems;
    pf::Ref<PWXLibraryElement> source = selectedItem();
    auto container = std::dynamic_pointer_cast<PWXLibraryElementContainer>(source);
    // An empty return here is not cached, so every call rebuilds until a container is selected.
    if (!container)
        return {};
    auto fixed = std::dynamic_pointer_cast<PWXFixedLengthLibraryCategory>(container);
    // A fixed-length category supplies its own order; any other container gives all its elements,
    // which are sorted below.
    QList<pf::Ref<PWXLibraryItem>> items = fixed ? fixed->orderedItems() : container->allElements();
    // Also returns without caching, so an empty selection is recomputed each time.
    if (items.isEmpty())
        return {};
    if (pf::Ref<PWXLibraryPredicate> predicate = filterPredicate())
        items.removeIf([&](const pf::Ref<PWXLibraryItem>& item) { return !predicate->evaluateWithItem(*item); });
    // Fixed-length categories skip browser sorting so their set order stands, which matches
    // libraryItemViewControllerAllowsResorting refusing them.
    if (!fixed && mItemViewController)
        items = mItemViewController->sortedItems(items);
    mCachedItems = items;
    return items;
}

void PWXLibraryManagerWindowController::invalidateItemsCache()
{
    // The browser's selection is saved only when none is already waiting to be restored, so a
    // second invalidation before a reload keeps the first saved selection.
    if (!mNeedsSelection && mItemViewController)
        mItemViewController->saveSelectedItems();
    mCachedItems.reset();
    // Tells loadItemsViewPreservingSelection that a saved selection awaits restoring.
    mNeedsSelection = true;
}

void PWXLibraryManagerWindowController::restoreSelection()
{
    if (mItemViewController)
        mItemViewController->restoreSelectedItems();
    mNeedsSelection = false;
}

void PWXLibraryManagerWindowController::loadItemsViewPreservingSelection(bool preserving)
{
    // With the window unloaded or hidden nothing changes, so the pending restore flag survives
    // until the next visible reload.
    if (!isWindowLoaded() || !window()->isVisible() || !mItemViewController)
        return;
    mItemViewController->setContent(sortedAndFilteredItems(), preserving);
    // Restores only when asked to preserve; the flag is cleared either way, so a load without
    // preserving discards the saved selection.
    if (preserving && mNeedsSelection)
        restoreSelection();
    mNeedsSelection = false;
    updateBottomBarInfo();
}

QString PWXLibraryManagerWindowController::bottomBarInfoText() const
{
    // A damaged library shows its damage reason instead of counts.
    if (pf::Ref<PWXLibrary> library = selectedLibrary(); library && library->isDamaged())
        return library->damageReason();
    // The count comes from the cache, so it reads 0 when the cache is clear; 1 item with none
    // selected gives "1 item (none selected)", 3 items with 2 selected gives "3 items (2
    // selected)".
    const qsizetype count = mCachedItems ? mCachedItems->size() : 0;
    const qsizetype selected = mItemViewController ? mItemViewController->selectedItemIndexes().count() : 0;
    const QString selectedText = selected > 0 ? QString::number(selected) : tr("none");
    return tr("%1 item%2 (%3 selected)").arg(count).arg(count == 1 ? QString() : QStringLiteral("s")).arg(selectedText);
}

void PWXLibraryManagerWindowController::updateBottomBarInfo()
{
    if (mBottomBarItemsInfoTextField) {
        mBottomBarItemsInfoTextField->setText(bottomBarInfoText());
        mBottomBarItemsInfoTextField->setToolTip(mBottomBarItemsInfoTextField->text());
    }
}

void PWXLibraryManagerWindowController::updateItemIdentifier()
{
    if (!mItemIdentifierField)
        return;
    // One item shows "name (kind)", none shows "no selection", and 4 items show "4 items
    // selected".
    const QList<pf::Ref<PWXLibraryItem>> items = selection();
    // The item's name and kind; its unique key (for support) stays at hand in the tooltip.
    mItemIdentifierField->setText(
        items.size() == 1 ? tr("%1 (%2)").arg(items.first()->name(), items.first()->kind())
                          : (items.isEmpty() ? tr("no selection") : tr("%1 items selected").arg(items.size())));
    // Only a single selection puts a unique key in the tooltip; otherwise it is cleared.
    mItemIdentifierField->setToolTip(items.size() == 1 ? items.first()->uniqueKey() : QString());
}

QString PWXLibraryManagerWindowController::itemIdentifierText() const
{
    return mItemIdentifierField ? mItemIdentifierField->text() : QString();
}

// --- Item browser delegate ---------------------------------------------------------------------------------

QString PWXLibraryManagerWindowController::saveSettingsRootNameForItemViewController(PWXLibraryItemViewController&)
{
    // Each browser gets the same settings root, whichever controller asks.
    return kItemViewSettingsRoot;
}

bool PWXLibraryManagerWindowController::shouldEditItemAtIndex(PWXLibraryItemViewController&, int index)
{
    // The index is into the current list; an out-of-range index refuses editing, and an item is
    // editable only when its own library allows content changes and it is unlocked.
    const QList<pf::Ref<PWXLibraryItem>> items = sortedAndFilteredItems();
    if (index < 0 || index >= items.size())
        return false;
    PWXLibrary* library = items[index]->library();
    return library && library->allowsContentChanges() && !items[index]->locked();
}

bool PWXLibraryManagerWindowController::canRemoveItemsAtIndexes(const pf::IndexSet&)
{
    pf::Ref<PWXLibrary> library = selectedLibrary();
    pf::Ref<PWXLibraryCategory> category = lastSelectedCategory();
    // Depends only on the selected library and the last selected category, not on which items are
    // asked about.
    return library && library->allowsCategoryChanges() && category && !category->isReadOnly();
}

bool PWXLibraryManagerWindowController::removeItemsAtIndexes(const pf::IndexSet& indexes)
{
    pf::Ref<PWXLibrary> library = selectedLibrary();
    if (!library || !library->allowsCategoryChanges())
        return false;
    const QList<pf::Ref<PWXLibraryItem>> listed = sortedAndFilteredItems();
    QList<pf::Ref<PWXLibraryItem>> items;
    // Out-of-range indexes are dropped silently.
    for (qint64 index : indexes.toList())
        if (index >= 0 && index < listed.size())
            items.append(listed[index]);
    bool removed = false;
    for (const pf::Ref<PWXLibraryCategory>& category : selectedCategories()) {
        // Read-only categories are left untouched while the others still remove the items.
        if (category->isReadOnly())
            continue;
        // Answers whether something went, not merely whether a category was asked.
        const qsizetype before = category->allElementsCount();
        category->removeItems(items);
        removed = removed || category->allElementsCount() != before;
    }
    // Invalidating saves the selection, then clearing the flag and loading without preserving
    // discards it, so removed items are not reselected.
    invalidateItemsCache();
    mNeedsSelection = false;
    loadItemsViewPreservingSelection(false);
    return removed;
}

void PWXLibraryManagerWindowController::deleteItemsAtIndexes(const pf::IndexSet& indexes)
{
    const QList<pf::Ref<PWXLibraryItem>> listed = sortedAndFilteredItems();
    // Each item goes to the trash through its own library: the one the items came from, whatever
    // is selected now; a library that forbids content changes (a factory one) trashes nothing.
    QHash<PWXLibrary*, QList<pf::Ref<PWXLibraryItem>>> byLibrary;
    // Keeps libraries in the order their first item appears, so trashing runs in index order
    // rather than hash order.
    QList<PWXLibrary*> order;
    for (qint64 index : indexes.toList()) {
        if (index < 0 || index >= listed.size() || listed[index]->locked())
            continue;
        PWXLibrary* library = listed[index]->library();
        if (!library || !library->allowsContentChanges() || library->isFactoryLibrary())
            continue;
        if (!byLibrary.contains(library))
            order.append(library);
        byLibrary[library].append(listed[index]);
    }
    bool trashed = false;
    for (PWXLibrary* library : order)
        trashed = library->trashItems(byLibrary.value(library)) || trashed;
    // The view reloads only when at least one library reported trashing something.
    if (trashed) {
        invalidateItemsCache();
        mNeedsSelection = false;
        loadItemsViewPreservingSelection(false);
    }
}

bool PWXLibraryManagerWindowController::libraryItemViewControllerAllowsResorting(PWXLibraryItemViewController&)
{
    // Resorting is refused only while a fixed-length category is selected.
    return !std::dynamic_pointer_cast<PWXFixedLengthLibraryCategory>(selectedItem());
}

void PWXLibraryManagerWindowController::itemSelectionChanged(const pf::IndexSet& indexes)
{
    const QList<pf::Ref<PWXLibraryItem>> items = selection();
    updateItemIdentifier();
    mGetInfoController->setContent(items);
    updateBottomBarInfo();
    updateCategoryButtons();
    // Other listeners learn of the change through the layer-selection notification, with this
    // controller as sender.
    pf::NotificationCenter::defaultCenter().post(kPWLayerSelectionDidChange, this);
    // The first selected item's identifier is remembered in user defaults; an empty selection
    // removes the key.
    if (!indexes.isEmpty() && !items.isEmpty()) {
        pf::UserDefaults::standard().setObject(items.first()->identifier(), kLastSelectionKey);
        // Only an item whose classCode is 1 and whose style is a PWStyle becomes the current
        // style.
        if (items.first()->classCode() == 1)
            if (auto style = std::dynamic_pointer_cast<PWStyle>(items.first()->style()))
                PWStyleHistory::setCurrentStyle(style);
    } else {
        pf::UserDefaults::standard().removeObjectForKey(kLastSelectionKey);
    }
}

void PWXLibraryManagerWindowController::sortDescriptorsChanged(const QList<pf::SortDescriptor>&)
{
    // Each sort change bumps the counter before the list is rebuilt.
    ++mItemSortChanges;
    invalidateItemsCache();
    // Reloads preserving the selection, so the same items stay selected after being reordered.
    loadItemsViewPreservingSelection(true);
}

QString PWXLibraryManagerWindowController::printHeaderStringForPage(int)
{
    pf::Ref<PWXLibraryCategory> category = lastSelectedCategory();
    if (!category)
        return {};
    PWXLibrary* library = category->library();
    // With library "Lib", category "Cat" and 12 listed items this gives "Lib (Category: Cat) 12
    // items"; a category without a library leaves the name empty.
    return tr("%1 (Category: %2) %3 items")
        .arg(library ? library->name() : QString(), category->name())
        .arg(sortedAndFilteredItems().size());
}

QString PWXLibraryManagerWindowController::printFooterStringForPage(int page)
{
    return tr("Page %1").arg(page);
}

void PWXLibraryManagerWindowController::printOperationDidRun(bool success, const QString& contextInfo)
{
    // success is logged as 0 or 1 beside the context string.
    RVLog(kInfoEvent, QStringLiteral("print completed, op = %1, success = %2").arg(contextInfo).arg(int(success)));
}
