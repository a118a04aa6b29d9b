/*
 * Implements the library manager window's commands, their enabling and the sheets and menus they
 * open. Validation maps each action selector to a rule over the same selection data the handlers
 * read: the selected collection, the selected outline row, whether that row can hold children, and
 * the last selected category. The handlers create, rename and delete collections and categories,
 * drive search, printing and the debug helpers, and fill the dynamic "Move To" menu. Moves,
 * pastes, symbol imports, imports and exports are passed on to the mTransfers object, which does
 * that work. Deleting a collection runs through a sheet whose answer comes later, so the
 * collection is held in mLibraryToDelete until the sheet ends.
 */
#include "library/PWXLibraryManagerWindowController.h"

#include "frameworks/penwork/support/RVLog.h"
#include "library/PWXFixedLengthLibraryCategory.h"
#include "library/PWXLibrary.h"
#include "library/PWXLibraryCategory.h"
#include "library/PWXLibraryGetInfoController.h"
#include "library/PWXLibraryGroup.h"
#include "library/PWXLibraryItem.h"
#include "library/PWXLibraryItemViewController.h"
#include "library/PWXLibraryManagerTransfers.h"
#include "library/PWXLibraryPredicate.h"
#include "library/PWXLibrarySharingController.h"
#include "library/PWXLibrarySmartCategory.h"
#include "library/PWXLibrarySmartCategoryEditController.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Alert.h"
#include "platform/ui/Application.h"
#include "platform/ui/HelpManager.h"
#include "platform/ui/PageLayout.h"
#include "platform/ui/Pasteboard.h"
#include "platform/ui/PrintInfo.h"
#include "platform/ui/SearchField.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/Sheet.h"
#include "platform/ui/Workspace.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

// The window's commands, their validation and the sheets and menus they use.

namespace {

// Looks strings up under the PWXLibraryManagerWindowController context rather than a namespace
// one, since a free function has no class context of its own.
QString tr(const char* text)
{
    return QCoreApplication::translate("PWXLibraryManagerWindowController", text);
}

// Reduces any sender to one integer. A menu item gives its tag, a segmented control its selected
// segment, and any other control its integer value; anything else goes through QVariant::toInt,
// which gives 0 when it cannot convert. For example, a click on the bottom bar's fourth segment
// yields 3, which bottomBarButtonAction treats as the actions menu.
int tagOf(const QVariant& sender)
{
    if (auto item = pf::objectCast<pf::MenuItem>(sender))
        return item->tag();
    if (auto* control = pf::Control::fromSender(sender)) {
        // The segmented case is tested before intValue so that a segmented control answers with
        // its selected segment.
        if (auto* segmented = dynamic_cast<pf::SegmentedControl*>(control))
            return segmented->selectedSegment();
        return control->intValue();
    }
    return sender.toInt();
}

// A smart category whose rule the user may edit.
pf::Ref<PWXLibrarySmartCategory> editableSmartCategory(const pf::Ref<PWXLibraryCategory>& category)
{
    // Null for a null category, a plain category, or a smart category whose predicate is fixed.
    // Both the menu validation and editSmartCategory use this test, so the menu item is enabled
    // exactly when editing would go ahead.
    auto smart = std::dynamic_pointer_cast<PWXLibrarySmartCategory>(category);
    return smart && smart->predicateEditable() ? smart : nullptr;
}

} // namespace

// --- Validation ------------------------------------------------------------------------------------

bool PWXLibraryManagerWindowController::validateUserInterfaceItem(pf::UserInterfaceItem& item)
{
    // Menu items get the full per-action rules in validateMenuItem; the bottom bar's segments are
    // checked here by their tag instead.
    if (auto* menuItem = dynamic_cast<pf::MenuItem*>(&item))
        return validateMenuItem(*menuItem);
    if (item.action() == QLatin1String("bottomBarButtonAction:")) {
        // Each segment as the command it sends.
        auto container = std::dynamic_pointer_cast<PWXLibraryElementContainer>(selectedItem());
        // Tag 0 (new category) needs a selected row that takes sub-containers. Tag 1 (minus) needs
        // either items the segment would delete or a deletable category. The new-collection and
        // actions segments are always enabled.
        switch (item.tag()) {
        case 0: return container && container->allowsSubContainers();
        case 1: return minusSegmentDeletesItems() || selectedCategoriesCanBeDeleted();
        default: return true;
        }
    }
    // Any other item falls back to the base window controller's rules.
    return pf::WindowController::validateUserInterfaceItem(item);
}

bool PWXLibraryManagerWindowController::validateMenuItem(pf::MenuItem& item)
{
    const QString action = item.action();
    const auto on = [](bool flag) { return flag ? pf::ControlState::On : pf::ControlState::Off; };
    // The selection is read once up front and each branch below uses only the parts it needs;
    // container is non-null only when the selected row is a container.
    pf::Ref<PWXLibrary> library = selectedLibrary();
    pf::Ref<PWXLibraryElement> element = selectedItem();
    auto container = std::dynamic_pointer_cast<PWXLibraryElementContainer>(element);
    pf::Ref<PWXLibraryCategory> last = lastSelectedCategory();

    // These commands run whatever is selected.
    if (action == QLatin1String("newLibraryAction:") || action == QLatin1String("searchFieldAction:")
        || action == QLatin1String("importLibraryAction:") || action == QLatin1String("getInfoAction:")
        || action == QLatin1String("printDocument:") || action == QLatin1String("runPageLayout:")
        || action == QLatin1String("libDeleteCancelAction:") || action == QLatin1String("libDeleteOKAction:")
        || action == QLatin1String("helpButtonAction:") || action == QLatin1String("bottomBarButtonAction:"))
        return true;
    if (action == QLatin1String("newCategoryAction:") || action == QLatin1String("newSmartCategoryAction:"))
        return container && container->allowsSubContainers();
    if (action == QLatin1String("deleteCategoryAction:"))
        return selectedCategoriesCanBeDeleted();
    // A factory collection never qualifies, nor one with no presence on disk, since there would be
    // nothing to trash or archive.
    if (action == QLatin1String("deleteLibraryAction:") || action == QLatin1String("exportLibraryAction:"))
        return library && !library->isFactoryLibrary() && library->hasPresenceOnDisk();
    if (action == QLatin1String("paste:")) {
        // Asks the transfers object using the same target category that paste() uses, so the
        // enabled state matches what pasting will do. Without a general pasteboard the command is
        // disabled.
        pf::Ref<pf::Pasteboard> pasteboard = pf::Pasteboard::general();
        return pasteboard && mTransfers->canPasteIntoLibrary(library, pasteTargetCategory(), *pasteboard);
    }
    if (action == QLatin1String("editSmartCategoryAction:"))
        return bool(editableSmartCategory(last));
    if (action == QLatin1String("nominateDefaultLibraryAction:")) {
        // The item is checked when the selected collection is already the default. It is enabled
        // only for a different user-group collection that allows both content and category
        // changes, which are the same conditions nominateDefaultLibraryAction applies.
        const bool isDefault = library && library == PWXLibrary::defaultUserLibrary();
        item.setState(on(isDefault));
        return library && !isDefault && library->allowsContentChanges() && library->allowsCategoryChanges()
            && library->group() == PWXLibraryGroup::kUserGroupName;
    }
    if (action == QLatin1String("searchFieldModeAction:")) {
        // Only the mode item whose tag equals mFilterMode is checked, so the mode items behave as
        // a radio group.
        item.setState(on(item.tag() == mFilterMode));
        return true;
    }
    if (action == QLatin1String("searchFieldConvertToSmartCategoryAction:"))
        return library && library->allowsCategoryChanges() && !mFilterString.isEmpty();
    if (action == QLatin1String("renameAction:")) {
        // When the collection's own row is selected, the collection is renamed; otherwise the last
        // selected category must allow a name change.
        if (library && element == library)
            return library->allowsContentChanges() && !library->isFactoryLibrary();
        return last && last->allowsNameChange();
    }
    if (action == QLatin1String("removeItemsAction:")) {
        // Enabled as soon as one selected category is writable; if every selected category is
        // read-only, the command is disabled.
        if (selection().isEmpty() || !library || !library->allowsCategoryChanges())
            return false;
        for (const pf::Ref<PWXLibraryCategory>& category : selectedCategories())
            if (!category->isReadOnly())
                return true;
        return false;
    }
    if (action == QLatin1String("editItemsAction:"))
        return false;
    if (action == QLatin1String("toggleShowCategoryCounts:")) {
        item.setState(on(mShowCategoryCounts));
        return true;
    }
    if (action == QLatin1String("toggleShowLibraryCounts:")) {
        item.setState(on(mShowLibraryCounts));
        return true;
    }
    if (action == QLatin1String("revealInFinderAction:"))
        return library && !library->isFactoryLibrary();
    if (action == QLatin1String("sortMainListAction:")) {
        item.setState(on(item.tag() == sortMainListMode()));
        return true;
    }
    if (action == QLatin1String("shareLibraryAction:"))
        return library && !library->isFactoryLibrary();
    if (action == QLatin1String("toggleLibrarySharing:")) {
        // No library is ever shared: the title offers sharing, and with no library is plain.
        // The sheet keeps a collection's credit and description, so a factory one has none.
        item.setTitle(library ? tr("Share Collection\u2026") : tr("Share"));
        return library && !library->isFactoryLibrary();
    }
    if (action == QLatin1String("moveToLibraryAction:")) {
        // Tag -1 is the "New Collection" entry that updateItem builds, and it needs only a
        // writable source with selected items. The other entries carry their collection as the
        // represented object, which must be a different writable collection.
        const bool movable = library && library->allowsContentChanges() && !selection().isEmpty();
        if (item.tag() == -1)
            return movable;
        auto target = pf::objectCast<PWXLibrary>(item.representedObject());
        return movable && target && target != library && target->allowsContentChanges();
    }
    if (action == QLatin1String("debug_forceWritable:")) {
        // Counts the writable factory collections. None shows Off, all shows On, and a partial
        // count shows Mixed; for example, 1 writable out of 3 shows Mixed. With no factory
        // collections at all the count is 0, so the item shows Off.
        int writable = 0;
        const QList<pf::Ref<PWXLibrary>> factory = PWXLibrary::factoryLibraries();
        for (const pf::Ref<PWXLibrary>& candidate : factory)
            writable += candidate->allowsContentChanges() ? 1 : 0;
        item.setState(writable == 0 ? pf::ControlState::Off
                                    : (writable == factory.size() ? pf::ControlState::On : pf::ControlState::Mixed));
        return true;
    }
    return pf::WindowController::validateMenuItem(item);
}

// --- Collections and categories ---------------------------------------------------------------------

void PWXLibraryManagerWindowController::newLibraryAction(const QVariant&)
{
    // Creates a user collection starting from the default name; a null result leaves the window
    // unchanged.
    pf::Ref<PWXLibrary> library = PWXLibrary::userLibraryWithPreferredName(PWXLibrary::defaultUserLibraryName());
    if (!library)
        return;
    // The cached collection list and the user group's element cache are dropped, and the group row
    // is reloaded with its children, so the new collection appears. The group is then expanded so
    // the new row is visible when it is selected.
    mCachedLibraries.reset();
    if (pf::Ref<PWXLibraryGroup> user = PWXLibraryGroup::userGroup()) {
        user->invalidateElementsCache();
        rowDidChange(pf::toVariant(user), true);
        mLibraryOutlineView->expandItem(pf::toVariant(user));
    }
    selectAndScrollTo(library, true);
}

void PWXLibraryManagerWindowController::newCategoryAction(const QVariant&)
{
    if (pf::Ref<PWXLibrary> library = selectedLibrary())
        makeNewCategoryForLibrary(library);
}

pf::Ref<PWXLibraryCategory>
PWXLibraryManagerWindowController::makeNewCategoryForLibrary(const pf::Ref<PWXLibrary>& library, bool startEditing)
{
    pf::Ref<PWXLibraryElement> element = selectedItem();
    auto container = std::dynamic_pointer_cast<PWXLibraryElementContainer>(element);
    // Needs a collection and a selected row that can take children. The new category goes under
    // the selected category, or at the collection's top level when the collection row itself is
    // selected.
    if (!library || !container || !container->allowsSubContainers())
        return nullptr;
    // The unique name is asked of the collection even when the category is nested, so names stay
    // unique across the whole collection.
    const QString name = library->uniqueNameForSubContainer(tr("untitled category"));
    pf::Ref<PWXLibraryCategory> made;
    if (auto parent = std::dynamic_pointer_cast<PWXLibraryCategory>(element)) {
        made = PWXLibraryCategory::categoryWithName(name, library.get());
        parent->addCategory(made);
    } else {
        made = library->addCategoryWithName(name);
    }
    if (!made)
        return nullptr;
    // Bumps mCatSortChanges, reloads the whole outline and expands the parent so the child shows.
    // It then selects the new category, starting a name edit when startEditing is set.
    ++mCatSortChanges;
    reloadOutline();
    mLibraryOutlineView->expandItem(pf::toVariant(element));
    selectAndScrollTo(made, startEditing);
    return made;
}

pf::Ref<PWXLibraryCategory>
PWXLibraryManagerWindowController::makeNewSmartCategoryForLibrary(const pf::Ref<PWXLibrary>& library, bool startEditing)
{
    // Unlike a plain new category, a smart category always goes at the collection's top level and
    // needs only category changes to be allowed.
    if (!library || !library->allowsCategoryChanges())
        return nullptr;
    auto smart =
        std::make_shared<PWXLibrarySmartCategory>(library->uniqueNameForSubContainer(tr("untitled smart category")));
    library->addCategory(smart);
    ++mCatSortChanges;
    rowDidChange(pf::toVariant(library), true);
    mLibraryOutlineView->expandItem(pf::toVariant(library));
    // Selected without starting a name edit; with startEditing set, the rule editor opens instead.
    selectAndScrollTo(smart, false);
    if (startEditing) {
        RVLog(kInfoEvent, QStringLiteral("will edit %1").arg(smart->name()));
        editSmartCategory(smart);
    }
    return smart;
}

pf::Ref<PWXLibraryCategory> PWXLibraryManagerWindowController::makeNewSmartCategoryFromFilter()
{
    pf::Ref<PWXLibrary> library = selectedLibrary();
    pf::Ref<PWXLibraryPredicate> predicate = filterPredicate();
    // Needs a current filter predicate. The category is named after the search text in curly
    // quotes, so searching for tree gives “tree”, and that name is not made unique.
    if (!library || !library->allowsCategoryChanges() || !predicate)
        return nullptr;
    auto smart = std::make_shared<PWXLibrarySmartCategory>(QStringLiteral("\u201C%1\u201D").arg(mFilterString));
    smart->setPredicate(predicate);
    library->addCategory(smart);
    ++mCatSortChanges;
    rowDidChange(pf::toVariant(library), true);
    mLibraryOutlineView->expandItem(pf::toVariant(library));
    // The search becomes the category: the field empties before the category is shown.
    mFilterString.clear();
    if (mFilterInputSearchField)
        mFilterInputSearchField->setStringValue(QString());
    selectAndScrollTo(smart, false);
    // The filter has just been cleared, so the cached items are rebuilt and the item view is
    // reloaded for the newly selected category.
    invalidateItemsCache();
    loadItemsViewPreservingSelection(true);
    return smart;
}

void PWXLibraryManagerWindowController::smartCategoryEditorDidFinishEditingCategory(
    PWXLibrarySmartCategoryEditController*, PWXLibrarySmartCategory* edited)
{
    if (!edited)
        return;
    // Turns the raw pointer into a shared reference so it can be compared with the list of
    // selected categories.
    const pf::Ref<PWXLibraryCategory> category = edited->ref<PWXLibraryCategory>();
    rowDidChange(pf::toVariant(category), false);
    // Items are reloaded only when the edited category is currently selected, because otherwise
    // the item view does not show its contents.
    if (selectedCategories().contains(category)) {
        invalidateItemsCache();
        loadItemsViewPreservingSelection(true);
    }
}

void PWXLibraryManagerWindowController::newSmartCategoryAction(const QVariant&)
{
    makeNewSmartCategoryForLibrary(selectedLibrary(), true);
}

void PWXLibraryManagerWindowController::editSmartCategoryAction(const QVariant&)
{
    editSmartCategory(lastSelectedCategory());
}

void PWXLibraryManagerWindowController::editSmartCategory(const pf::Ref<PWXLibraryCategory>& category)
{
    // Does nothing for a category whose rule cannot be edited. The editor runs as a sheet on this
    // window, with this controller passed to it.
    if (pf::Ref<PWXLibrarySmartCategory> smart = editableSmartCategory(category))
        mSmartEditController->beginSmartCategoryEdit(smart, window(), this);
}

void PWXLibraryManagerWindowController::searchFieldConvertToSmartCategoryAction(const QVariant&)
{
    makeNewSmartCategoryFromFilter();
}

void PWXLibraryManagerWindowController::deleteCategoryAction(const QVariant&)
{
    pf::Ref<PWXLibraryCategory> category = lastSelectedCategory();
    // Acts on the same category the command is enabled for.
    if (!category || !selectedCategoriesCanBeDeleted())
        return;
    // Once the suppression box has been ticked, the confirmation is skipped.
    pf::UserDefaults& defaults = pf::UserDefaults::standard();
    if (!defaults.boolForKey(kConfirmCategoryDeleteKey)) {
        pf::Alert alert;
        alert.setMessageText(tr("Delete Category"));
        alert.addButton(tr("Delete"));
        alert.addButton(tr("Cancel"));
        PWXLibrary* library = category->library();
        alert.setInformativeText(
            tr("The category \u201C%1\u201D will be immediately removed from \u201C%2\u201D. This "
               "operation does not delete any items from the collection - items can be accessed in "
               "\u201CAll Items\u201D or other categories.")
                .arg(category->name(), library ? library->name() : QString()));
        alert.setShowsSuppressionButton(true);
        const int answer = alert.runModal();
        // The suppression state is saved whatever button was pressed, so ticking the box and then
        // cancelling still silences later confirmations.
        defaults.setBool(alert.isSuppressed(), kConfirmCategoryDeleteKey);
        // The first button is Delete; any other answer leaves the category in place.
        if (answer != pf::kAlertFirstButtonReturn)
            return;
    }
    deleteCategories({category});
}

void PWXLibraryManagerWindowController::deleteCategories(const QList<pf::Ref<PWXLibraryCategory>>& categories)
{
    // Categories that refuse deletion are skipped without notice. Each other category is removed
    // from whatever contains it, either a parent category or the collection; a container of
    // neither kind leaves it in place.
    for (const pf::Ref<PWXLibraryCategory>& category : categories) {
        if (!category->isDeletable())
            continue;
        PWXLibraryElementContainer* container = category->container();
        if (auto* parent = dynamic_cast<PWXLibraryCategory*>(container))
            parent->removeCategory(category);
        else if (auto* library = dynamic_cast<PWXLibrary*>(container))
            library->removeCategory(category);
    }
    // The outline is reloaded once, after all removals, and the selection is cleared. The counter
    // is bumped even when nothing was removed.
    ++mCatSortChanges;
    reloadOutline();
    mLibraryOutlineView->deselectAll();
}

void PWXLibraryManagerWindowController::deleteLibraryAction(const QVariant&)
{
    confirmAndDeleteSelectedLibrary();
}

void PWXLibraryManagerWindowController::confirmAndDeleteSelectedLibrary()
{
    pf::Ref<PWXLibrary> library = selectedLibrary();
    // Does nothing while a delete sheet is already showing, so only one is open at a time.
    if (!library || library->isFactoryLibrary() || !library->hasPresenceOnDisk() || mLibDeleteDialog)
        return;
    // The library named in the sheet is the one deleted, whatever is selected when it ends.
    mLibraryToDelete = library;
    // The sheet is built by hand. Its buttons go through the same libDelete actions that menu
    // commands use, and both actions end the sheet with a code.
    auto* sheet = new QDialog;
    sheet->setObjectName(QStringLiteral("deleteCollectionSheet"));
    auto* layout = new QVBoxLayout(sheet);
    mLibDeleteText =
        new QLabel(tr("Are you sure you want to delete the entire collection \u201C%1\u201D which contains "
                      "%2 items?\n\nThis operation is not undoable though the collection will be moved to "
                      "the trash and may be recovered from there.")
                       .arg(library->name())
                       .arg(library->itemCount()),
                   sheet);
    mLibDeleteText->setWordWrap(true);
    mLibDeleteText->setMinimumWidth(380);
    layout->addWidget(mLibDeleteText);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new QPushButton(tr("Cancel"), sheet);
    auto* ok = new QPushButton(tr("Delete"), sheet);
    buttons->addWidget(cancel);
    buttons->addWidget(ok);
    layout->addLayout(buttons);
    QObject::connect(cancel, &QPushButton::clicked, sheet, [this] { libDeleteCancelAction({}); });
    QObject::connect(ok, &QPushButton::clicked, sheet, [this] { libDeleteOKAction({}); });
    mLibDeleteDialog = sheet;
    // The completion keeps only a weak reference, so a controller that has gone away before the
    // sheet ends is not touched. The dialog is deleted later in either case.
    pf::Weak<PWXLibraryManagerWindowController> weakSelf = weak<PWXLibraryManagerWindowController>();
    pf::Sheet::beginSheet(sheet, window(), [weakSelf, sheet](int code) {
        if (auto self = weakSelf.lock())
            self->endLibraryDeleteSheet(code);
        sheet->deleteLater();
    });
}

void PWXLibraryManagerWindowController::endLibraryDeleteSheet(int code)
{
    // Takes and clears the pending collection before anything else, so a second ending finds
    // nothing to delete. Code 1 comes from the Delete button and code 0 from Cancel.
    pf::Ref<PWXLibrary> library = mLibraryToDelete;
    mLibraryToDelete.reset();
    if (QDialog* sheet = mLibDeleteDialog)
        sheet->hide();
    mLibDeleteDialog = nullptr;
    if (code == 1 && library)
        deleteLibrary(library);
}

void PWXLibraryManagerWindowController::libDeleteCancelAction(const QVariant&)
{
    // Ending the sheet runs the completion set in confirmAndDeleteSelectedLibrary, which then
    // calls endLibraryDeleteSheet with 0.
    if (mLibDeleteDialog)
        pf::Sheet::endSheet(mLibDeleteDialog, 0);
}

void PWXLibraryManagerWindowController::libDeleteOKAction(const QVariant&)
{
    // Ends the sheet with 1, the code endLibraryDeleteSheet takes as agreement.
    if (mLibDeleteDialog)
        pf::Sheet::endSheet(mLibDeleteDialog, 1);
}

void PWXLibraryManagerWindowController::deleteLibrary(const pf::Ref<PWXLibrary>& library)
{
    // A factory collection is never trashed, however the request came.
    if (!library || library->isFactoryLibrary() || !library->hasPresenceOnDisk())
        return;
    // After the move to the trash, the cached collection list and the user group's children are
    // dropped and the group row is reloaded so the collection disappears. The selection is cleared
    // because it may have pointed at the removed row.
    RVLog(kFileEvent, QStringLiteral("will delete library %1").arg(library->name()));
    library->moveToTrash();
    mCachedLibraries.reset();
    if (pf::Ref<PWXLibraryGroup> user = PWXLibraryGroup::userGroup()) {
        user->invalidateElementsCache();
        rowDidChange(pf::toVariant(user), true);
    }
    mLibraryOutlineView->deselectAll();
}

void PWXLibraryManagerWindowController::nominateDefaultLibraryAction(const QVariant&)
{
    pf::Ref<PWXLibrary> library = selectedLibrary();
    // Uses the same conditions as the menu validation, so a command sent without validation cannot
    // make a factory or read-only collection the default.
    if (library && library->allowsContentChanges() && library->allowsCategoryChanges()
        && library->group() == PWXLibraryGroup::kUserGroupName && library != PWXLibrary::defaultUserLibrary())
        PWXLibrary::setDefaultUserLibrary(library);
}

void PWXLibraryManagerWindowController::renameAction(const QVariant&)
{
    // Only the first selected row is renamed; without an outline or a selection nothing happens.
    const pf::IndexSet rows = mLibraryOutlineView ? mLibraryOutlineView->selectedRowIndexes() : pf::IndexSet();
    if (rows.isEmpty())
        return;
    const QVariant item = mLibraryOutlineView->itemAtRow(int(rows.firstIndex()));
    pf::Ref<PWXLibraryElement> element = elementOf(item);
    // A factory collection is never renamed. Any other row is edited only if shouldEditTableColumn
    // allows its name column.
    if (std::dynamic_pointer_cast<PWXLibrary>(element)
        && std::static_pointer_cast<PWXLibrary>(element)->isFactoryLibrary())
        return;
    if (shouldEditTableColumn(*mLibraryOutlineView,
                              mLibraryOutlineView->tableColumnWithIdentifier(QStringLiteral("name")), item))
        editNameOfRow(int(rows.firstIndex()));
}

// --- Search ------------------------------------------------------------------------------------------

void PWXLibraryManagerWindowController::searchFieldAction(const QVariant& sender)
{
    // Accepts either the search field itself or a plain string variant as the sender.
    auto* control = pf::Control::fromSender(sender);
    setFilterString(control ? control->stringValue() : sender.toString());
}

void PWXLibraryManagerWindowController::searchFieldModeAction(const QVariant& sender)
{
    setFilterMode(tagOf(sender));
}

// --- Items -------------------------------------------------------------------------------------------

void PWXLibraryManagerWindowController::removeItemsAction(const QVariant&)
{
    // Passes the item view's selected indexes on for removal; with no item view nothing happens.
    if (mItemViewController)
        removeItemsAtIndexes(mItemViewController->selectedItemIndexes());
}

void PWXLibraryManagerWindowController::editItemsAction(const QVariant&)
{
}

bool PWXLibraryManagerWindowController::moveItemsToLibrary(const QList<pf::Ref<PWXLibraryItem>>& items,
                                                           const pf::Ref<PWXLibrary>& library)
{
    // Moves rather than copies, into the target's "All Items" since the category is null. An empty
    // list, a null target or a read-only target answers false before anything is transferred.
    if (!library || items.isEmpty() || !library->allowsContentChanges())
        return false;
    return mTransfers->moveItems(items, library, nullptr, false);
}

void PWXLibraryManagerWindowController::moveToLibraryAction(const QVariant& sender)
{
    // Needs a menu item as the sender, because the target comes from its tag or its represented
    // object.
    const QList<pf::Ref<PWXLibraryItem>> items = selection();
    auto item = pf::objectCast<pf::MenuItem>(sender);
    if (items.isEmpty() || !item)
        return;
    pf::Ref<PWXLibrary> source = selectedLibrary();
    if (item->tag() == -1) {
        // Tag -1 first creates a collection and refreshes the user group so it appears, then moves
        // the items into it. If creation fails, moveItemsToLibrary receives null and does nothing.
        pf::Ref<PWXLibrary> made = PWXLibrary::userLibraryWithPreferredName(PWXLibrary::defaultUserLibraryName());
        mCachedLibraries.reset();
        if (pf::Ref<PWXLibraryGroup> user = PWXLibraryGroup::userGroup()) {
            user->invalidateElementsCache();
            rowDidChange(pf::toVariant(user), true);
        }
        moveItemsToLibrary(items, made);
        return;
    }
    auto target = pf::objectCast<PWXLibrary>(item->representedObject());
    // Checks again that the target differs from the source and is writable.
    if (target && target != source && target->allowsContentChanges())
        moveItemsToLibrary(items, target);
}

int PWXLibraryManagerWindowController::numberOfItemsInMenu(pf::Menu& menu)
{
    // Answers only for the Move To menu and gives -1 for any other. With no user collections the
    // menu holds just the "New Collection" entry; otherwise it holds that entry, a separator and
    // one item per collection, so 3 collections give 5 items.
    if (&menu != mMoveToDynamicMenu.get())
        return -1;
    const qsizetype count = userLibraries().size();
    return count == 0 ? 1 : int(count + 2);
}

bool PWXLibraryManagerWindowController::updateItem(pf::Menu& menu, pf::MenuItem& item, int index, bool shouldCancel)
{
    if (&menu != mMoveToDynamicMenu.get())
        return !shouldCancel;
    // Index 0 is always the entry that creates a collection, marked by tag -1 and carrying no
    // represented object.
    if (index == 0) {
        item.setTitle(tr("New Collection"));
        item.setTag(-1);
        item.setAction(QStringLiteral("moveToLibraryAction:"));
        item.setTarget(this);
        item.setRepresentedObject({});
    } else if (index == 1) {
        // The menu pads itself with plain items: the one here becomes a separator.
        if (!item.isSeparatorItem() && menu.itemAtIndex(1) == &item) {
            // The item is replaced only while it is still at position 1 and is not a separator, so
            // a later pass leaves an existing separator alone.
            menu.removeItemAtIndex(1);
            menu.insertItem(pf::MenuItem::separator(), 1);
        }
    } else if (index >= 2) {
        // Entries from index 2 onward map to userLibraries()[index - 2], and value() gives null
        // past the end, which leaves that item as it was. validateMenuItem decides each entry's
        // enabled state, so the source collection and read-only collections show as disabled.
        const QList<pf::Ref<PWXLibrary>> libraries = userLibraries();
        if (pf::Ref<PWXLibrary> library = libraries.value(index - 2)) {
            item.setTitle(library->name());
            if (pf::Ref<pf::Image> icon = library->icon())
                item.setImage(icon->icon());
            item.setRepresentedObject(pf::toVariant(library));
            item.setTag(0);
            item.setAction(QStringLiteral("moveToLibraryAction:"));
            item.setTarget(this);
            item.setEnabled(validateMenuItem(item));
        }
    }
    // Returns false once cancellation is requested, for every menu.
    return !shouldCancel;
}

// --- Outline and view settings -----------------------------------------------------------------------

void PWXLibraryManagerWindowController::toggleShowCategoryCounts(const QVariant&)
{
    setShowsCategoryCounts(!mShowCategoryCounts);
}

void PWXLibraryManagerWindowController::toggleShowLibraryCounts(const QVariant&)
{
    setShowsLibraryCounts(!mShowLibraryCounts);
}

void PWXLibraryManagerWindowController::sortMainListAction(const QVariant& sender)
{
    // The sort mode is the sender's tag; false is passed through as setSortMainListMode's second
    // argument.
    setSortMainListMode(tagOf(sender), false);
}

void PWXLibraryManagerWindowController::revealInFinderAction(const QVariant&)
{
    pf::Ref<PWXLibrary> library = selectedLibrary();
    // Shows the collection's folder in the platform's file browser; factory collections are left
    // out.
    if (library && !library->isFactoryLibrary())
        pf::Workspace::shared().selectFile(library->path(), QString());
}

void PWXLibraryManagerWindowController::shareLibraryAction(const QVariant&)
{
    // There is no sharing service: the sheet keeps the collection's credit and description.
    pf::Ref<PWXLibrary> library = selectedLibrary();
    if (library && !library->isFactoryLibrary())
        mSharingController->beginShareLibraryDialogWithParent(window(), this);
}

void PWXLibraryManagerWindowController::toggleLibrarySharing(const QVariant& sender)
{
    // No collection is ever shared, so there is nothing to stop: the command always offers it.
    shareLibraryAction(sender);
}

void PWXLibraryManagerWindowController::bottomBarButtonAction(const QVariant& sender)
{
    // Segment 0 is new category, 1 is minus, 2 is new collection and 3 is the actions menu; any
    // other value is ignored.
    switch (tagOf(sender)) {
    case 0: newCategoryAction(sender); break;
    case 1:
        // minusSegmentDeletesItems decides whether the minus segment deletes the selected items or
        // the last selected category.
        if (minusSegmentDeletesItems())
            mItemViewController->deleteAction(sender);
        else
            deleteCategoryAction(sender);
        break;
    case 2: newLibraryAction(sender); break;
    case 3:
        // A click on the actions segment opens its menu at once (holding the press does too).
        if (mBottomBarButtonsControl && mBottomBarActionMenu) {
            // The menu opens under the segment's left edge, at the bottom of the control, mapped
            // to screen coordinates.
            const QRectF frame = mBottomBarButtonsControl->frameForSegment(3);
            mBottomBarActionMenu->popUp(
                mBottomBarButtonsControl->mapToGlobal(QPoint(int(frame.left()), mBottomBarButtonsControl->height())));
        }
        break;
    default: break;
    }
}

bool PWXLibraryManagerWindowController::minusSegmentDeletesItems()
{
    // The selected items go when the item list holds the focus, or when there is no category
    // the button could delete.
    if (!mItemViewController || selection().isEmpty())
        return false;
    // Before the window is loaded there is no focus, so the choice rests on whether a category can
    // be deleted. For example, with items selected, the focus in the outline and a deletable
    // category selected, the category is deleted.
    QWidget* focus = isWindowLoaded() ? window()->focusWidget() : nullptr;
    const bool itemsFocused =
        focus && mItemViewController->containerView() && mItemViewController->containerView()->isAncestorOf(focus);
    return itemsFocused || !selectedCategoriesCanBeDeleted();
}

void PWXLibraryManagerWindowController::helpButtonAction(const QVariant&)
{
    pf::HelpManager::showHelpForIdentifier(kHelpIdentifier);
}

// --- Printing ------------------------------------------------------------------------------------------

pf::Ref<pf::PrintInfo> PWXLibraryManagerWindowController::printInfo()
{
    // The page setup is loaded from user defaults on first use. When nothing is stored it stays
    // null, and later calls try again.
    if (!mPrintInfo) {
        const QByteArray data = pf::UserDefaults::standard().dataForKey(kPrintInfoKey);
        if (!data.isEmpty())
            mPrintInfo = pf::KeyedUnarchiver::unarchiveObjectOfClass<pf::PrintInfo>(data);
    }
    return mPrintInfo;
}

void PWXLibraryManagerWindowController::setPrintInfo(const pf::Ref<pf::PrintInfo>& info)
{
    // Kept in memory and archived to user defaults; a null info clears the memory but leaves the
    // stored copy.
    mPrintInfo = info;
    if (info)
        pf::UserDefaults::standard().setObject(pf::KeyedArchiver::archivedData(info), kPrintInfoKey);
}

void PWXLibraryManagerWindowController::printDocument(const QVariant&)
{
    if (mItemViewController)
        mItemViewController->performPrintWithPrintInfo(printInfo());
}

void PWXLibraryManagerWindowController::runPageLayout(const QVariant&)
{
    pf::Ref<pf::PrintInfo> info = printInfo();
    // The layout sheet edits a copy of the stored or shared print info, so cancelling changes
    // neither. Only an OK answer stores the edited copy.
    info = info ? std::static_pointer_cast<pf::PrintInfo>(info->copy())
                : std::static_pointer_cast<pf::PrintInfo>(pf::PrintInfo::sharedPrintInfo()->copy());
    pf::Weak<PWXLibraryManagerWindowController> weakSelf = weak<PWXLibraryManagerWindowController>();
    pf::PageLayout::beginSheet(info, window(), [weakSelf, info](int code) {
        auto self = weakSelf.lock();
        if (self && code == pf::kModalResponseOK)
            self->setPrintInfo(info);
    });
}

// --- Debugging -------------------------------------------------------------------------------------------

void PWXLibraryManagerWindowController::debug_forceWritable(const QVariant&)
{
    // Makes every factory collection writable; nothing in this file sets them back.
    PWXLibrary::setFactoryLibrariesWritable(true);
}

void PWXLibraryManagerWindowController::debug_gatherOrphanedItemsAction(const QVariant&)
{
    pf::Ref<PWXLibrary> library = selectedLibrary();
    if (!library)
        return;
    // A missing result and an empty list both just log. The orphans are file names relative to the
    // collection's folder.
    const std::optional<QStringList> orphans = library->orphanedItems();
    if (!orphans || orphans->isEmpty()) {
        RVLog(kInfoEvent, QStringLiteral("%1: no orphaned items were found").arg(library->name()));
        return;
    }
    RVLog(kInfoEvent,
          QStringLiteral("%1 orphaned items were found in library '%2': %3")
              .arg(orphans->size())
              .arg(library->name(), orphans->join(QStringLiteral(", "))));
    // The orphans are gathered into a new category named __Orphans__. Files that do not load as
    // items are skipped, and if the category cannot be made nothing is gathered.
    pf::Ref<PWXLibraryCategory> category = library->addCategoryWithName(QStringLiteral("__Orphans__"));
    if (!category)
        return;
    for (const QString& file : *orphans)
        if (pf::Ref<PWXLibraryItem> item = PWXLibraryItem::itemWithFile(QDir(library->path()).filePath(file)))
            category->addItem(item);
    // The item caches and the collection row are refreshed before the new category is selected so
    // that its items show.
    invalidateItemsCache();
    rowDidChange(pf::toVariant(library), true);
    loadItemsViewPreservingSelection(true);
    selectCategory(category);
}

void PWXLibraryManagerWindowController::debug_toggleLock(const QVariant&)
{
    const QList<pf::Ref<PWXLibraryItem>> items = selection();
    if (items.isEmpty())
        return;
    // Toggles from the state of the last selected item, so a mixed selection ends up all locked or
    // all unlocked; if that last item is locked, every selected item is unlocked.
    const bool locked = !items.last()->locked();
    for (const pf::Ref<PWXLibraryItem>& item : items)
        item->setLocked(locked);
    mItemViewController->refreshActiveView();
}

void PWXLibraryManagerWindowController::debug_forceCatfileUpdate(const QVariant&)
{
    // Rewrites the collection's category file from the categories currently in memory.
    if (pf::Ref<PWXLibrary> library = selectedLibrary())
        library->writeCategoryFile();
}

void PWXLibraryManagerWindowController::debug_remakePreviewImage(const QVariant&)
{
    // Each icon is regenerated on disk, and the view is refreshed once after all of them.
    for (const pf::Ref<PWXLibraryItem>& item : selection())
        item->remakeIconOnDisk();
    mItemViewController->refreshActiveView();
}

// --- Transfers --------------------------------------------------------------------------------------------

bool PWXLibraryManagerWindowController::importItemsAsSymbols(const QList<pf::Ref<pf::Object>>& objects,
                                                             pf::Ref<PWXLibrary> library,
                                                             pf::Ref<PWXLibraryCategory> category)
{
    // This and the next three commands forward to the transfers object, which does the work and
    // shows any alerts.
    return mTransfers->importItemsAsSymbols(objects, std::move(library), std::move(category));
}

bool PWXLibraryManagerWindowController::confirmAndImportLibraryFile(const QString& path, bool confirm)
{
    return mTransfers->confirmAndImportLibraryFile(path, confirm);
}

void PWXLibraryManagerWindowController::importLibraryAction(const QVariant& sender)
{
    mTransfers->importLibraryAction(sender);
}

void PWXLibraryManagerWindowController::exportLibraryAction(const QVariant& sender)
{
    mTransfers->exportLibraryAction(sender);
}

pf::Ref<PWXLibraryCategory> PWXLibraryManagerWindowController::pasteTargetCategory() const
{
    // "All Items" lists the collection itself and takes nothing by hand: with a collection's
    // row selected the paste goes into the collection, as a drop on that row does.
    pf::Ref<PWXLibraryCategory> last = lastSelectedCategory();
    pf::Ref<PWXLibrary> library = selectedLibrary();
    return library && last == library->allItemsCategory() ? nullptr : last;
}

void PWXLibraryManagerWindowController::paste(const QVariant&)
{
    pf::Ref<pf::Pasteboard> pasteboard = pf::Pasteboard::general();
    // Pasting here always makes copies. Without a general pasteboard nothing happens.
    if (pasteboard)
        mTransfers->pasteIntoLibrary(selectedLibrary(), pasteTargetCategory(), *pasteboard, true);
}

void PWXLibraryManagerWindowController::getInfoAction(const QVariant&)
{
    QWidget* panel = mGetInfoController->view();
    // The info panel becomes a tool window of the library window the first time it is shown, or
    // whenever it has no parent.
    if (!panel->isWindow() || !panel->parentWidget()) {
        // A small window of its own that stays with the library window.
        panel->setParent(window(), Qt::Tool);
        panel->setWindowTitle(tr("Info"));
        panel->resize(300, 420);
        if (QWidget* owner = window()) {
            // Beside the library window, on the side where the screen has room for it.
            const QRect frame = owner->frameGeometry();
            const QScreen* screen = owner->screen();
            const QRect room = screen ? screen->availableGeometry() : QRect();
            // Placed 8 pixels to the right of the window, or 8 pixels to its left when it would
            // run past the screen's right edge, though never past the screen's left edge. For
            // example, with the window spanning x 1000 to 1800 on a 1920-wide screen, 1808 + 300
            // exceeds 1919, so x becomes 1000 - 8 - 300 = 692.
            QPoint place = frame.topRight() + QPoint(8, 0);
            if (room.isValid() && place.x() + panel->width() > room.right())
                place.setX(std::max(room.left(), frame.left() - 8 - panel->width()));
            // The top edge is kept on the screen and moved up so the panel's bottom fits when
            // there is room; a panel taller than the screen sits at its top.
            if (room.isValid())
                place.setY(std::clamp(place.y(), room.top(), std::max(room.top(), room.bottom() - panel->height())));
            panel->move(place);
        }
    }
    // The panel's content is refreshed with the current item selection every time, even when the
    // panel was already open.
    mGetInfoController->setContent(selection());
    panel->show();
    panel->raise();
}
