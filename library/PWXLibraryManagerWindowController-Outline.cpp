/*
 * Serves the library manager's outline as its data source and delegate, and selects, reveals and
 * reloads rows in it. The outline's root lists groups(), a group's children are its libraries, and
 * any other container's children are its sub-containers in the outline's sort order. Edits and
 * sort changes increment mCatSortChanges before reloading, and that counter is passed into each
 * container sort. Drags are handed to mTransfers, which writes the dragged elements and decides
 * and performs drops. The reveal methods expand every parent first, because a row exists only once
 * its parents are expanded; they then select the row and scroll it into view.
 */
#include "library/PWXLibraryManagerWindowController.h"

#include "library/PWXLibrary.h"
#include "library/PWXLibraryCategory.h"
#include "library/PWXLibraryGroup.h"
#include "library/PWXLibraryItem.h"
#include "library/PWXLibraryItemViewController.h"
#include "library/PWXLibraryManagerTransfers.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Image.h"
#include "platform/ui/DraggingInfo.h"
#include "platform/ui/SearchField.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/TableColumn.h"
#include "widgets/RVSourceListCell.h"

// The outline of groups, collections and categories: its data source and delegate, and the
// operations that select and reveal rows in it.

namespace {

// Identifier of the name column built in buildWindow; every cell, edit and tooltip rule below keys
// on it.
const QString kNameColumn = QStringLiteral("name");

// A null group, or one whose libraries() holds no value, gives an empty list, so callers can count
// and index it without checks.
QList<pf::Ref<PWXLibrary>> librariesOf(const pf::Ref<PWXLibraryGroup>& group)
{
    return group ? group->libraries().value_or(QList<pf::Ref<PWXLibrary>>()) : QList<pf::Ref<PWXLibrary>>();
}

// A library is read-only when it refuses content changes, and a category when it says so; groups
// and any other element never are. Only willDisplayCell uses this, to draw such rows in grey
// italics.
bool isReadOnlyElement(const pf::Ref<PWXLibraryElement>& element)
{
    if (auto library = std::dynamic_pointer_cast<PWXLibrary>(element))
        return !library->allowsContentChanges();
    if (auto category = std::dynamic_pointer_cast<PWXLibraryCategory>(element))
        return category->isReadOnly();
    return false;
}

} // namespace

// A null item is the root, so it counts the groups. Groups are tested before containers so that a
// group counts its libraries. Anything that is neither has no children.
int PWXLibraryManagerWindowController::numberOfChildrenOfItem(pf::OutlineView&, const QVariant& item)
{
    pf::Ref<PWXLibraryElement> element = elementOf(item);
    if (!element)
        return int(groups().size());
    if (auto group = std::dynamic_pointer_cast<PWXLibraryGroup>(element))
        return int(librariesOf(group).size());
    if (auto container = std::dynamic_pointer_cast<PWXLibraryElementContainer>(element))
        return int(container->countOfSubContainers());
    return 0;
}

// Must follow the same branches as numberOfChildrenOfItem so counts and children agree. An index
// past the end gives a null Ref through QList::value. Container children are sorted on each call
// with the outline's current descriptors.
QVariant PWXLibraryManagerWindowController::child(pf::OutlineView& outline, int index, const QVariant& item)
{
    pf::Ref<PWXLibraryElement> element = elementOf(item);
    if (!element)
        return pf::toVariant(groups().value(index));
    if (auto group = std::dynamic_pointer_cast<PWXLibraryGroup>(element))
        return pf::toVariant(librariesOf(group).value(index));
    if (auto container = std::dynamic_pointer_cast<PWXLibraryElementContainer>(element))
        return pf::toVariant(
            container->sortedSubContainersUsingSortDescriptors(outline.sortDescriptors(), mCatSortChanges)
                .value(index));
    return {};
}

// A group is always expandable, even with no libraries; a container is expandable only while it
// has sub-containers.
bool PWXLibraryManagerWindowController::isItemExpandable(pf::OutlineView&, const QVariant& item)
{
    pf::Ref<PWXLibraryElement> element = elementOf(item);
    if (std::dynamic_pointer_cast<PWXLibraryGroup>(element))
        return true;
    auto container = std::dynamic_pointer_cast<PWXLibraryElementContainer>(element);
    return container && container->countOfSubContainers() > 0;
}

// Groups show their display name in the name column; every other cell is read by key-value lookup,
// with the column identifier as the key.
QVariant PWXLibraryManagerWindowController::objectValueForTableColumn(pf::OutlineView&, pf::TableColumn* column,
                                                                      const QVariant& item)
{
    pf::Ref<PWXLibraryElement> element = elementOf(item);
    if (!element || !column)
        return {};
    if (auto group = std::dynamic_pointer_cast<PWXLibraryGroup>(element); group && column->identifier() == kNameColumn)
        return group->displayName();
    return element->valueForKey(column->identifier());
}

// In the name column the text is trimmed, and an empty or unchanged name is dropped with no
// reload: "  Shapes " on an element already named "Shapes" does nothing. Other columns are stored
// by key.
void PWXLibraryManagerWindowController::setObjectValue(pf::OutlineView&, const QVariant& value, pf::TableColumn* column,
                                                       const QVariant& item)
{
    pf::Ref<PWXLibraryElement> element = elementOf(item);
    if (!element || !column)
        return;
    if (column->identifier() == kNameColumn) {
        const QString name = value.toString().trimmed();
        if (name.isEmpty() || name == element->name())
            return;
        element->setName(name);
    } else {
        element->setValueForKey(value, column->identifier());
    }
    // A rename can move the row under the sort, so the counter is bumped, the outline reloaded and
    // the element selected again wherever it lands.
    ++mCatSortChanges;
    reloadOutline();
    selectAndScrollTo(element, false);
}

// Bumps the counter handed to the container sort, then reloads so every expanded container is
// sorted with the new descriptors.
void PWXLibraryManagerWindowController::sortDescriptorsDidChange(pf::OutlineView&, const QList<pf::SortDescriptor>&)
{
    ++mCatSortChanges;
    reloadOutline();
}

// Expanded-item autosaving stores element identifiers; itemForPersistentObject resolves them back,
// and an identifier that no longer resolves gives a null item.
QVariant PWXLibraryManagerWindowController::persistentObjectForItem(pf::OutlineView&, const QVariant& item)
{
    pf::Ref<PWXLibraryElement> element = elementOf(item);
    return element ? QVariant(element->identifier()) : QVariant();
}

QVariant PWXLibraryManagerWindowController::itemForPersistentObject(pf::OutlineView&, const QVariant& object)
{
    return pf::toVariant(itemWithIdentifier(object.toString()));
}

// Styles only RVSourceListCell cells in the name column. Groups get a null icon.
void PWXLibraryManagerWindowController::willDisplayCell(pf::OutlineView& outline, pf::Cell& cell,
                                                        pf::TableColumn* column, const QVariant& item)
{
    pf::Ref<PWXLibraryElement> element = elementOf(item);
    auto* source = dynamic_cast<RVSourceListCell*>(&cell);
    if (!element || !column || column->identifier() != kNameColumn || !source)
        return;
    pf::Ref<pf::Image> icon;
    if (auto library = std::dynamic_pointer_cast<PWXLibrary>(element))
        icon = library->icon();
    else if (auto category = std::dynamic_pointer_cast<PWXLibraryCategory>(element))
        icon = category->icon();
    source->setImage(icon);
    const bool isLibrary = bool(std::dynamic_pointer_cast<PWXLibrary>(element));
    const bool isCategory = bool(std::dynamic_pointer_cast<PWXLibraryCategory>(element));
    // A badge shows only on libraries when library counts are on, or on categories when category
    // counts are on, and only if the element is a container; otherwise kNoBadge.
    const bool badge = (isLibrary && mShowLibraryCounts) || (isCategory && mShowCategoryCounts);
    auto container = std::dynamic_pointer_cast<PWXLibraryElementContainer>(element);
    source->setBadgeCount(badge && container ? quint64(container->allElementsCount()) : RVSourceListCell::kNoBadge);
    // Libraries get an orange badge darkened by shadowWithLevel(0.15); all others a fixed
    // blue-grey.
    source->setBadgeColour(isLibrary ? pf::Color(QColor(255, 165, 0)).shadowWithLevel(0.15)
                                     : pf::Color(0.6, 0.6627, 0.7961, 1.0));
    const int row = outline.rowForItem(item);
    // Read-only rows are drawn in 11-point italic Helvetica, dark grey, unless the row is
    // selected, in which case the cell's own styling is left alone.
    if (isReadOnlyElement(element) && !outline.isRowSelected(row)) {
        QFont font(QStringLiteral("Helvetica"), 11);
        font.setItalic(true);
        source->setFont(font);
        source->setTextColor(pf::Color(QColor(Qt::darkGray)));
    }
}

// Each of library, category and group gives its own tooltip; any other item gives an empty string.
QString PWXLibraryManagerWindowController::toolTipForCell(pf::OutlineView&, pf::Cell&, QRectF&, pf::TableColumn*,
                                                          const QVariant& item, QPointF)
{
    pf::Ref<PWXLibraryElement> element = elementOf(item);
    if (auto library = std::dynamic_pointer_cast<PWXLibrary>(element))
        return library->toolTipString();
    if (auto category = std::dynamic_pointer_cast<PWXLibraryCategory>(element))
        return category->toolTipString();
    if (auto group = std::dynamic_pointer_cast<PWXLibraryGroup>(element))
        return group->toolTipString();
    return {};
}

// Group rows are headers (see isGroupItem) and can never be selected.
bool PWXLibraryManagerWindowController::shouldSelectItem(pf::OutlineView&, const QVariant& item)
{
    return !std::dynamic_pointer_cast<PWXLibraryGroup>(elementOf(item));
}

bool PWXLibraryManagerWindowController::isGroupItem(pf::OutlineView&, const QVariant& item)
{
    return bool(std::dynamic_pointer_cast<PWXLibraryGroup>(elementOf(item)));
}

// Header rows are 26 points high; all other rows match the 20-point row height set in buildWindow.
double PWXLibraryManagerWindowController::heightOfRowByItem(pf::OutlineView& outline, const QVariant& item)
{
    return isGroupItem(outline, item) ? 26 : 20;
}

// Only names are edited in place. A category follows allowsNameChange; a library needs content
// changes allowed and must not be a factory library; groups and any other element cannot be
// edited.
bool PWXLibraryManagerWindowController::shouldEditTableColumn(pf::OutlineView&, pf::TableColumn* column,
                                                              const QVariant& item)
{
    pf::Ref<PWXLibraryElement> element = elementOf(item);
    if (!element || !column || column->identifier() != kNameColumn)
        return false;
    if (auto category = std::dynamic_pointer_cast<PWXLibraryCategory>(element))
        return category->allowsNameChange();
    if (auto library = std::dynamic_pointer_cast<PWXLibrary>(element))
        return library->allowsContentChanges() && !library->isFactoryLibrary();
    return false;
}

// --- Drags and drops -------------------------------------------------------------------------------

bool PWXLibraryManagerWindowController::writeItems(pf::OutlineView&, const QVariantList& items,
                                                   pf::Pasteboard& pasteboard)
{
    // Each dragged item becomes an element; an item that is not an element becomes a null entry,
    // and mTransfers decides what is written.
    QList<pf::Ref<PWXLibraryElement>> rows;
    for (const QVariant& item : items)
        rows.append(elementOf(item));
    return mTransfers->writeItemsToPasteboard(rows, pasteboard);
}

unsigned PWXLibraryManagerWindowController::validateDrop(pf::OutlineView& outline, const pf::DraggingInfo& info,
                                                         const QVariant& item, int childIndex)
{
    // A drop between rows counts for the row it was proposed next to: its parent's row.
    const unsigned operation = mTransfers->dragOperationForDraggingInfo(&info, elementOf(item));
    // Only an accepted drop raises the window and retargets the drop; a refused one leaves the
    // proposal untouched.
    if (operation != pf::DragOperationNone) {
        if (QWidget* shown = window())
            shown->raise();
        // Drops land on rows, never between them.
        if (childIndex != -1)
            outline.setDropItem(item, -1);
    }
    return operation;
}

// The dragging category held by mTransfers is forgotten whether or not the drop succeeded, so the
// next drag starts clean.
bool PWXLibraryManagerWindowController::acceptDrop(pf::OutlineView&, const pf::DraggingInfo& info, const QVariant& item,
                                                   int)
{
    const bool accepted = mTransfers->acceptDrop(&info, elementOf(item));
    mTransfers->forgetDraggingCategory();
    return accepted;
}

// Buttons first, then the cached item list is dropped and reloaded for the new categories; the
// last selected category's identifier is stored so windowDidLoad can select it again on the next
// launch.
void PWXLibraryManagerWindowController::selectionDidChange(pf::OutlineView&)
{
    updateCategoryButtons();
    invalidateItemsCache();
    loadItemsViewPreservingSelection(true);
    if (pf::Ref<PWXLibraryCategory> category = lastSelectedCategory())
        pf::UserDefaults::standard().setObject(category->identifier(), kLastCategoryKey);
}

// Segment 1 (minus) is enabled when it can delete items or the last selected category. Segment 0
// (plus) is enabled only when the selected element is a container that takes sub-containers; a
// group row counts as no selection.
void PWXLibraryManagerWindowController::updateCategoryButtons()
{
    if (!mBottomBarButtonsControl)
        return;
    mBottomBarButtonsControl->setEnabled(minusSegmentDeletesItems() || selectedCategoriesCanBeDeleted(), 1);
    pf::Ref<PWXLibraryElement> element = selectedItem();
    auto container = std::dynamic_pointer_cast<PWXLibraryElementContainer>(element);
    mBottomBarButtonsControl->setEnabled(container && container->allowsSubContainers(), 0);
}

// --- Rows --------------------------------------------------------------------------------------------

void PWXLibraryManagerWindowController::reloadOutline()
{
    // Does nothing before the window is built.
    if (mLibraryOutlineView)
        mLibraryOutlineView->reloadData();
}

// An element with no row (collapsed under its parent, or newly added) forces a full reload.
// Otherwise only its row is reloaded, and its children only if they were asked for and the row is
// expanded.
void PWXLibraryManagerWindowController::rowDidChange(const QVariant& element, bool withChildren)
{
    if (!mLibraryOutlineView)
        return;
    if (mLibraryOutlineView->rowForItem(element) < 0) {
        reloadOutline();
        return;
    }
    mLibraryOutlineView->reloadItem(element, withChildren && mLibraryOutlineView->isItemExpanded(element));
}

// Gives -1 when there is no outline, no element, or no visible row for it.
int PWXLibraryManagerWindowController::rowForElement(const pf::Ref<PWXLibraryElement>& element)
{
    return mLibraryOutlineView && element ? mLibraryOutlineView->rowForItem(pf::toVariant(element)) : -1;
}

// Does nothing when the element has no visible row. With edit set, it starts editing the name once
// the row is in view.
void PWXLibraryManagerWindowController::selectAndScrollTo(const pf::Ref<PWXLibraryElement>& element, bool edit)
{
    const int row = rowForElement(element);
    if (row < 0)
        return;
    mLibraryOutlineView->selectRowIndexes(pf::IndexSet(row), false);
    mLibraryOutlineView->scrollRowToVisible(row);
    if (edit)
        editNameOfRow(row);
}

void PWXLibraryManagerWindowController::editNameOfRow(int row)
{
    // The column is found by identifier; -1 (no outline or no such column) or a negative row skips
    // editing.
    const int column = mLibraryOutlineView ? mLibraryOutlineView->columnWithIdentifier(kNameColumn) : -1;
    if (column >= 0 && row >= 0)
        mLibraryOutlineView->editColumn(column, row, true);
}

bool PWXLibraryManagerWindowController::selectLibrary(const pf::Ref<PWXLibrary>& library)
{
    if (!library || !mLibraryOutlineView)
        return false;
    // A category of the library selected counts: revealing an item in that category keeps it.
    if (selectedLibrary() == library)
        return true;
    // With no visible row, the first group listing the library is expanded and the row looked up
    // again; false when it is still missing.
    int row = rowForElement(library);
    if (row < 0) {
        for (const pf::Ref<PWXLibraryGroup>& group : groups())
            if (librariesOf(group).contains(library)) {
                mLibraryOutlineView->expandItem(pf::toVariant(group));
                break;
            }
        row = rowForElement(library);
    }
    if (row < 0)
        return false;
    mLibraryOutlineView->selectRowIndexes(pf::IndexSet(row), false);
    mLibraryOutlineView->scrollRowToVisible(row);
    return true;
}

bool PWXLibraryManagerWindowController::selectCategory(const pf::Ref<PWXLibraryCategory>& category)
{
    // Returns false, doing nothing, when the category is already among the selected ones;
    // reloadLibrary deselects first for this reason.
    if (!category || !mLibraryOutlineView || selectedCategories().contains(category))
        return false;
    pf::Ref<PWXLibrary> library = category->libraryRef();
    if (library) {
        // The group is found by the library's group name and expanded first, then the library, so
        // the library's own row exists before its children are expanded.
        if (pf::Ref<PWXLibraryGroup> group = groupWithName(library->group()))
            mLibraryOutlineView->expandItem(pf::toVariant(group));
        mLibraryOutlineView->expandItem(pf::toVariant(library));
        // Every container between the library and the category, outermost first.
        QList<pf::Ref<PWXLibraryElement>> chain;
        // Walks up from the category's container until the library, prepending each one: for
        // library L holding A holding B holding the category, the chain is [A, B].
        for (PWXLibraryElementContainer* up = category->container(); up && up != library.get(); up = up->container())
            chain.prepend(up->ref<PWXLibraryElement>());
        for (const pf::Ref<PWXLibraryElement>& container : chain)
            mLibraryOutlineView->expandItem(pf::toVariant(container));
    }
    // "All Items" has no row of its own: its library's row stands for it.
    pf::Ref<PWXLibraryElement> target = category;
    if (library && category == library->allItemsCategory())
        target = library;
    const int row = rowForElement(target);
    if (row < 0)
        return false;
    mLibraryOutlineView->selectRowIndexes(pf::IndexSet(row), false);
    mLibraryOutlineView->scrollRowToVisible(row);
    return true;
}

void PWXLibraryManagerWindowController::reloadLibrary(const pf::Ref<PWXLibrary>& library,
                                                      const pf::Ref<PWXLibraryCategory>& category)
{
    // Drops the cached item list first so whatever is loaded next reflects the library's new
    // content.
    invalidateItemsCache();
    if (library)
        rowDidChange(pf::toVariant(library), true);
    if (category) {
        // Without deselecting, selectCategory would return early if the category were already
        // selected, and its row would not be selected again after the reload.
        mLibraryOutlineView->deselectAll();
        selectCategory(category);
    } else {
        loadItemsViewPreservingSelection(true);
    }
}

void PWXLibraryManagerWindowController::reloadElementRow(const pf::Ref<PWXLibraryElementContainer>& element)
{
    if (element)
        rowDidChange(pf::toVariant(element), true);
}

void PWXLibraryManagerWindowController::reloadItemList(bool preservingSelection)
{
    invalidateItemsCache();
    // When the selection is not kept, mNeedsSelection is cleared before the list is loaded.
    if (!preservingSelection)
        mNeedsSelection = false;
    loadItemsViewPreservingSelection(preservingSelection);
}

void PWXLibraryManagerWindowController::selectItems(const QList<pf::Ref<PWXLibraryItem>>& items)
{
    if (!mItemViewController)
        return;
    // A hidden window loads no item list; the items to select must be listed all the same.
    if (!isWindowLoaded() || !window()->isVisible())
        mItemViewController->setContent(sortedAndFilteredItems(), false);
    mItemViewController->selectItems(items);
}

void PWXLibraryManagerWindowController::libraryWasInstalled(const pf::Ref<PWXLibrary>& library)
{
    if (!library)
        return;
    // The cached group list is dropped so groups() rebuilds it and includes the new library.
    mCachedLibraries.reset();
    // The group's element cache is cleared and its row reloaded with children and expanded, so the
    // library has a row when selectAndScrollTo looks it up.
    if (pf::Ref<PWXLibraryGroup> group = groupWithName(library->group())) {
        group->invalidateElementsCache();
        rowDidChange(pf::toVariant(group), true);
        mLibraryOutlineView->expandItem(pf::toVariant(group));
    }
    selectAndScrollTo(library, false);
}

bool PWXLibraryManagerWindowController::showItemWithUniqueID(const QString& key, bool select)
{
    // Reveals the item without first selecting any particular category.
    return showItemWithUniqueID(key, nullptr, select);
}

// Returns false when no library holds the key, its row cannot be selected, or the library has no
// item with that key.
bool PWXLibraryManagerWindowController::showItemWithUniqueID(const QString& key,
                                                             const pf::Ref<PWXLibraryCategory>& category, bool select)
{
    if (category)
        selectCategory(category);
    // selectLibrary also returns true when a category of this library is already selected, so a
    // category chosen above is kept.
    pf::Ref<PWXLibrary> library = PWXLibrary::libraryContainingItemWithUniqueID(key);
    if (!library || !selectLibrary(library))
        return false;
    bool listed = false;
    // Checks whether the current category and filter already list the item before changing
    // anything the user chose.
    for (const pf::Ref<PWXLibraryItem>& item : sortedAndFilteredItems())
        if (item->uniqueKey() == key) {
            listed = true;
            break;
        }
    if (!listed) {
        // selectCategory(all) returns false when All Items is already selected or has no row;
        // unless the library row itself is the selection, the library row is selected, which
        // stands for All Items.
        if (pf::Ref<PWXLibraryCategory> all = library->allItemsCategory())
            if (!selectCategory(all) && selectedItem() != library)
                selectLibrary(library);
        // The filter is cleared in both the search field and mFilterString, or the item could stay
        // filtered out of All Items.
        if (mFilterInputSearchField)
            mFilterInputSearchField->setStringValue(QString());
        mFilterString.clear();
        invalidateItemsCache();
        loadItemsViewPreservingSelection(true);
    }
    pf::Ref<PWXLibraryItem> item = library->itemWithUniqueID(key);
    if (!item || !mItemViewController)
        return false;
    // Loads the list if nothing is cached yet, and if the view still lacks the item, its content
    // is set straight to the sorted, filtered items before revealing.
    if (!mCachedItems)
        loadItemsViewPreservingSelection(true);
    if (!mItemViewController->content().contains(item))
        mItemViewController->setContent(sortedAndFilteredItems(), false);
    return mItemViewController->revealItem(item, select);
}
