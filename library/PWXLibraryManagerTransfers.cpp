/*
 * Decides and carries out transfers of library items, drawn objects and categories into
 * collections, by drag and drop or by paste. dragOperationForDraggingInfo turns the pasteboard's
 * accepted type and the target, a collection or a category, into an operation. acceptDrop computes
 * that operation again, then routes items to pasteIntoLibrary, drawn objects to
 * importItemsAsSymbols, and a dragged category to copyCategory or to the target's addCategory. A
 * category drag keeps its category only in m_draggingCategory: writeItemsToPasteboard sets it, and
 * validation and drop read it. The optional host supplies the selection and shows each result;
 * without a host the collections still change.
 */
#include "library/PWXLibraryManagerTransfers.h"

#include "drawing/PWXSymbolMaster.h"
#include "frameworks/penwork/archiving/PWDrawableObjectPasteboard.h"
#include "frameworks/penwork/drawables/PWDrawableObject.h"
#include "frameworks/penwork/support/RVLog.h"
#include "library/PWXFixedLengthLibraryCategory.h"
#include "library/PWXLibrary.h"
#include "library/PWXLibraryCategory.h"
#include "library/PWXLibraryGroup.h"
#include "library/PWXLibraryItem.h"
#include "library/PWXLibraryManagerTransferHost.h"
#include "library/PWXLibrarySmartCategory.h"
#include "platform/foundation/Exception.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Alert.h"
#include "platform/ui/Application.h"
#include "platform/ui/DraggingInfo.h"
#include "platform/ui/Pasteboard.h"
#include "widgets/RVProgressController.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QPushButton>
#include <QTimer>

#include <typeinfo>

namespace {

QString tr(const char* text)
{
    return QCoreApplication::translate("PWXLibraryManagerWindowController", text);
}

} // namespace

PF_DEFINE_CLASS(PWXLibraryManagerTransfers, pf::Object)
{
}

PWXLibraryManagerTransfers::PWXLibraryManagerTransfers() = default;

// Hides a progress sheet still on screen, so it does not outlive the object that would have closed
// it.
PWXLibraryManagerTransfers::~PWXLibraryManagerTransfers()
{
    if (m_progress)
        m_progress->hide();
}

// The types the transfers can read. firstAcceptedType picks one of them through the pasteboard's
// availableTypeFromArray, and every handler below branches on that single chosen type.
const QStringList& PWXLibraryManagerTransfers::acceptedPasteboardTypes()
{
    static const QStringList types = {kPWXLibraryElementPasteboardType, kPWXLibraryItemPasteboardType,
                                      kPWDrawableObjectPasteboardType, kPWXLibraryCategoryInternalPasteboardType};
    return types;
}

QString PWXLibraryManagerTransfers::firstAcceptedType(const pf::Pasteboard& pasteboard) const
{
    return pasteboard.availableTypeFromArray(acceptedPasteboardTypes());
}

// A collection gives itself with no category, and a category gives its collection and itself. Any
// other element, such as a group, gives an empty target, and every branch of
// dragOperationForDraggingInfo refuses that.
PWXLibraryManagerTransfers::Target PWXLibraryManagerTransfers::targetFor(const pf::Ref<PWXLibraryElement>& element)
{
    if (auto library = std::dynamic_pointer_cast<PWXLibrary>(element))
        return {library, nullptr};
    if (auto category = std::dynamic_pointer_cast<PWXLibraryCategory>(element))
        return {category->libraryRef(), category};
    return {};
}

void PWXLibraryManagerTransfers::showAlert(const QString& title, const QString& text, const QString& button,
                                           bool beeping)
{
    if (beeping)
        pf::Application::beep();
    pf::Alert alert;
    // Refusals and failures warn; anything else informs.
    alert.setAlertStyle(beeping ? pf::AlertStyle::Warning : pf::AlertStyle::Informational);
    alert.setMessageText(title);
    alert.setInformativeText(text);
    alert.addButton(button);
    alert.runModal();
}

// --- Drag and drop ------------------------------------------------------------------------------

bool PWXLibraryManagerTransfers::writeItemsToPasteboard(const QList<pf::Ref<PWXLibraryElement>>& rows,
                                                        pf::Pasteboard& pasteboard)
{
    // Only the last dragged row counts. A category there starts a category drag; anything else
    // refuses the drag and forgets any earlier dragged category.
    auto category = rows.isEmpty() ? nullptr : std::dynamic_pointer_cast<PWXLibraryCategory>(rows.last());
    if (!category) {
        m_draggingCategory.reset();
        return false;
    }
    // The category itself never leaves the process: the drop asks this object for it.
    pasteboard.declareTypes({kPWXLibraryCategoryInternalPasteboardType}, this);
    // Held weakly, so a category removed during the drag makes the drop fail instead of keeping
    // the category alive.
    m_draggingCategory = category;
    return true;
}

unsigned PWXLibraryManagerTransfers::dragOperationForDraggingInfo(const pf::DraggingInfo* info,
                                                                  const pf::Ref<PWXLibraryElement>& target)
{
    PF_ASSERT(info, "no dragging info");
    if (!info || !target || std::dynamic_pointer_cast<PWXLibraryGroup>(target))
        return pf::DragOperationNone;
    const pf::Ref<pf::Pasteboard> pasteboard = info->draggingPasteboard();
    const QString type = pasteboard ? firstAcceptedType(*pasteboard) : QString();
    if (type.isEmpty())
        return pf::DragOperationNone;
    const Target to = targetFor(target);
    // The items are taken to come from the collection and category selected in the host. With no
    // host both are null, and an item drag then counts as one from another collection.
    const pf::Ref<PWXLibrary> sourceLibrary = m_host ? m_host->selectedLibrary() : nullptr;
    const pf::Ref<PWXLibraryCategory> sourceCategory = m_host ? m_host->lastSelectedCategory() : nullptr;

    if (type == kPWXLibraryItemPasteboardType) {
        if (!to.library)
            return pf::DragOperationNone;
        // Within one collection items are filed, not transferred: the target must be a writable
        // category other than the source one. Move is offered when the target category contains
        // the source category, and Link otherwise.
        if (to.library == sourceLibrary) {
            if (!to.category || to.category == sourceCategory || to.category->isReadOnly()
                || !to.library->allowsCategoryChanges())
                return pf::DragOperationNone;
            return sourceCategory && to.category->containsElement(sourceCategory.get()) ? pf::DragOperationMove
                                                                                        : pf::DragOperationLink;
        }
        if (!to.library->allowsContentChanges() || (to.category && to.category->isReadOnly()))
            return pf::DragOperationNone;
        // Delete in the source's mask only lets items be dragged to the trash; it offers no
        // transfer, so a source offering copy besides it offers only copy (the item browser).
        if ((info->draggingSourceOperationMask() & ~unsigned(pf::DragOperationDelete)) == pf::DragOperationCopy)
            return pf::DragOperationCopy;
        // Otherwise items move out of a source collection that can lose content and are copied out
        // of one that cannot. Example: a mask of Copy|Delete reduces to Copy above, while a mask
        // of Copy|Move reaches this line.
        return sourceLibrary && sourceLibrary->allowsContentChanges() ? pf::DragOperationMove : pf::DragOperationCopy;
    }
    if (type == kPWDrawableObjectPasteboardType) {
        if (!to.library || !to.library->allowsContentChanges())
            return pf::DragOperationNone;
        // Drawn objects are always copied in, either into a writable category or into the
        // collection itself.
        return to.category && to.category->isReadOnly() ? pf::DragOperationNone : pf::DragOperationCopy;
    }
    if (type == kPWXLibraryCategoryInternalPasteboardType) {
        const pf::Ref<PWXLibraryCategory> dragged = m_draggingCategory.lock();
        PF_ASSERT(dragged, "huh? no dragging item was set");
        if (!dragged || !to.library || target == dragged)
            return pf::DragOperationNone;
        // Across collections a category is copied, never moved.
        if (to.library.get() != dragged->library())
            // A collection that takes no new content would refuse the copy anyway.
            return to.library->allowsContentChanges() ? pf::DragOperationCopy : pf::DragOperationNone;
        // Dropping a category on the element that already holds it would change nothing, so the
        // drop is refused.
        if (target.get() == dragged->container())
            return pf::DragOperationNone;
        if (to.category) {
            const PWXLibraryCategory& category = *to.category;
            // The exact type is compared, so any subclass of PWXLibraryCategory is refused as a
            // target for a category.
            if (typeid(category) != typeid(PWXLibraryCategory))
                return pf::DragOperationNone;
            // A category inside itself would make the tree a cycle.
            if (dragged->containsElement(to.category.get()))
                return pf::DragOperationNone;
            if (to.category->isReadOnly())
                return pf::DragOperationNone;
        }
        // Within its own collection a category is moved, and that needs the collection to allow
        // category changes.
        return to.library->allowsCategoryChanges() ? pf::DragOperationMove : pf::DragOperationNone;
    }
    return pf::DragOperationNone;
}

bool PWXLibraryManagerTransfers::acceptDrop(const pf::DraggingInfo* info, const pf::Ref<PWXLibraryElement>& target)
{
    // Computed again so the drop keeps every rule of the validation. Any operation other than None
    // also proves that info, its pasteboard and an accepted type are all present, which the lines
    // below rely on.
    const unsigned operation = dragOperationForDraggingInfo(info, target);
    if (operation == pf::DragOperationNone)
        return false;
    if (m_host)
        m_host->showTransferWindow();
    const pf::Ref<pf::Pasteboard> pasteboard = info->draggingPasteboard();
    const QString type = firstAcceptedType(*pasteboard);
    Target to = targetFor(target);

    // Only Copy makes copies; Move and Link both reach pasteIntoLibrary as not copying.
    if (type == kPWXLibraryItemPasteboardType)
        return pasteIntoLibrary(to.library, to.category, *pasteboard, operation == pf::DragOperationCopy);

    if (type == kPWDrawableObjectPasteboardType) {
        // Read first: a drop whose data cannot be read leaves no empty category behind.
        const QList<pf::Ref<PWDrawableObject>> drawables =
            PWDrawableObjectPasteboard::nativeObjectsFromPasteboard(*pasteboard);
        if (drawables.isEmpty()) {
            RVLog(kInfoEvent, QStringLiteral("no objects were available for import"));
            return false;
        }
        // A drop on the collection itself files the symbols in a new "New Symbols" category, and
        // the host selects that category before the import.
        if (!to.category) {
            to.category = to.library->addCategoryWithName(tr("New Symbols"));
            if (!to.category)
                return false;
            if (m_host)
                m_host->reloadLibrarySelectingCategory(to.library, to.category);
        }
        RVLog(kInfoEvent,
              QStringLiteral("will attempt to directly import dropped graphics to lib %1, category %2")
                  .arg(to.library->name(), to.category->name()));
        QList<pf::Ref<pf::Object>> objects;
        for (const pf::Ref<PWDrawableObject>& drawable : drawables)
            objects.append(drawable);
        return importItemsAsSymbols(objects, to.library, to.category);
    }

    if (type == kPWXLibraryCategoryInternalPasteboardType) {
        const pf::Ref<PWXLibraryCategory> dragged = m_draggingCategory.lock();
        if (!dragged)
            return false;
        // A copy goes through copyCategory's checks, confirmation and rebuild. Otherwise the
        // dragged category is added under the target category or at the collection's top level.
        if (operation == pf::DragOperationCopy)
            return copyCategory(dragged, to.library);
        if (to.category)
            to.category->addCategory(dragged);
        else
            to.library->addCategory(dragged);
        if (m_host)
            m_host->reloadLibrarySelectingCategory(to.library, dragged);
        m_draggingCategory.reset();
        return true;
    }
    return false;
}

// --- Paste ----------------------------------------------------------------------------------

bool PWXLibraryManagerTransfers::canPasteIntoLibrary(const pf::Ref<PWXLibrary>& library,
                                                     const pf::Ref<PWXLibraryCategory>& category,
                                                     const pf::Pasteboard& pasteboard) const
{
    // Any accepted type passes here, not only items, while pasteIntoLibrary goes on with items
    // alone. A read-only category refuses the paste; a missing category does not.
    return library && !firstAcceptedType(pasteboard).isEmpty() && (!category || !category->isReadOnly());
}

bool PWXLibraryManagerTransfers::pasteIntoLibrary(const pf::Ref<PWXLibrary>& library,
                                                  const pf::Ref<PWXLibraryCategory>& category,
                                                  const pf::Pasteboard& pasteboard, bool copyItems)
{
    if (!canPasteIntoLibrary(library, category, pasteboard)
        || firstAcceptedType(pasteboard) != kPWXLibraryItemPasteboardType)
        return false;
    // Items from this same collection are only filed into the category, which is why a category is
    // required here. Items from elsewhere are transferred below.
    if (PWXLibraryItem::sourceLibraryOnPasteboard(&pasteboard) == library) {
        // Within one collection items are filed in another category, not transferred.
        if (!category || !library->allowsCategoryChanges())
            return false;
        const std::optional<QList<pf::Ref<PWXLibraryItem>>> items =
            PWXLibraryItem::libraryItemsFromPasteboard(&pasteboard);
        if (!items || items->isEmpty())
            return false;
        category->addItems(*items);
        if (m_host) {
            // selectCategory returns false when the category was already selected or has no row.
            // In that case the item list is reloaded here, without keeping its old selection.
            if (!m_host->selectCategory(category))
                m_host->reloadItemList(false);
            const QList<pf::Ref<PWXLibraryItem>> pasted = *items;
            pf::Weak<pf::Object> weakSelf = ref<pf::Object>();
            // The pasted items are selected on a later turn of the event loop, after the removal
            // and row reload below have run. The weak reference skips the selection if this object
            // is gone by then.
            QTimer::singleShot(0, [weakSelf, pasted] {
                if (auto self = std::static_pointer_cast<PWXLibraryManagerTransfers>(weakSelf.lock()))
                    if (self->m_host)
                        self->m_host->selectItems(pasted);
            });
            // Dropped into one of the category's own sub-categories, the items move down.
            auto before = std::dynamic_pointer_cast<PWXLibraryCategory>(m_host->selectedOutlineElement());
            // Example: items from "Shapes" pasted into its sub-category "Round" end up only in
            // "Round". Items pasted into a category outside the selected one also stay where they
            // were.
            if (before && before != category && before->containsElement(category.get()))
                before->removeItems(*items);
            m_host->reloadElementRow(category);
        }
        return true;
    }
    // Items from another collection need a writable target and a collection that accepts new
    // content.
    if ((category && category->isReadOnly()) || !library->allowsContentChanges())
        return false;
    const std::optional<QList<pf::Ref<PWXLibraryItem>>> items = PWXLibraryItem::libraryItemsFromPasteboard(&pasteboard);
    if (!items || items->isEmpty())
        return false;
    return moveItems(*items, library, category, copyItems);
}

// --- Items and categories ---------------------------------------------------------------------

bool PWXLibraryManagerTransfers::transferItems(const QList<pf::Ref<PWXLibraryItem>>& items,
                                               const pf::Ref<PWXLibrary>& library,
                                               const pf::Ref<PWXLibraryCategory>& category, bool makingCopies,
                                               QList<pf::Ref<PWXLibraryItem>>* transferred,
                                               QHash<QString, pf::Ref<PWXLibraryItem>>* copies)
{
    // Stops at the first null item or failed transfer and returns false. Items handled before it
    // stay transferred, because nothing is undone.
    for (const pf::Ref<PWXLibraryItem>& item : items) {
        if (!item)
            return false;
        if (copies) {
            // With a copies map, an item seen before (matched by unique key) reuses the copy
            // already made and is not listed in `transferred`. Example: an item filed in
            // sub-categories A and B is copied once for A, and B receives that same copy.
            if (pf::Ref<PWXLibraryItem> made = copies->value(item->uniqueKey())) {
                category->addItem(made);
                continue;
            }
        }
        pf::Ref<PWXLibraryItem> now = library->transferItem(item, category, makingCopies);
        if (!now)
            return false;
        if (copies)
            copies->insert(item->uniqueKey(), now);
        if (transferred)
            transferred->append(now);
    }
    return true;
}

bool PWXLibraryManagerTransfers::moveItems(const QList<pf::Ref<PWXLibraryItem>>& items,
                                           const pf::Ref<PWXLibrary>& library,
                                           const pf::Ref<PWXLibraryCategory>& category, bool makingCopies)
{
    PF_ASSERT(library, "no library specified");
    if (!library)
        return false;
    // With no category the items go to the collection's all-items category, and the host then
    // selects that category.
    const pf::Ref<PWXLibraryCategory> into = category ? category : library->allItemsCategory();
    QList<pf::Ref<PWXLibraryItem>> transferred;
    if (!transferItems(items, library, into, makingCopies, &transferred, nullptr))
        return false;
    if (m_host) {
        m_host->reloadLibrarySelectingCategory(library, into);
        m_host->selectItems(transferred);
    }
    return true;
}

bool PWXLibraryManagerTransfers::copyCategoryContents(const pf::Ref<PWXLibraryCategory>& source,
                                                      const pf::Ref<PWXLibraryCategory>& target,
                                                      const pf::Ref<PWXLibrary>& library,
                                                      QHash<QString, pf::Ref<PWXLibraryItem>>& copies)
{
    // Walks the source's direct elements in order and recurses into plain sub-categories. One
    // copies map is shared by the whole tree, so each item is copied at most once.
    for (const pf::Ref<PWXLibraryElement>& element : source->elements()) {
        if (auto item = std::dynamic_pointer_cast<PWXLibraryItem>(element)) {
            if (!transferItems({item}, library, target, true, nullptr, &copies))
                return false;
            continue;
        }
        // Sub-categories are rebuilt, never handed to the item transfer.
        if (auto smart = std::dynamic_pointer_cast<PWXLibrarySmartCategory>(element)) {
            // A smart category is made afresh from its name, predicate, count limit and
            // editability, rather than by copying its elements.
            auto rebuilt = std::make_shared<PWXLibrarySmartCategory>(smart->name());
            target->addCategory(rebuilt);
            rebuilt->setPredicate(smart->predicate());
            rebuilt->setCountLimit(smart->countLimit());
            rebuilt->setPredicateEditable(smart->predicateEditable());
            continue;
        }
        if (auto sub = std::dynamic_pointer_cast<PWXLibraryCategory>(element)) {
            pf::Ref<PWXLibraryCategory> rebuilt = target->addCategoryWithName(sub->name());
            // A failed sub-category stops the whole copy, and what was copied so far stays in
            // place.
            if (!rebuilt || !copyCategoryContents(sub, rebuilt, library, copies))
                return false;
        }
    }
    return true;
}

bool PWXLibraryManagerTransfers::copyCategory(const pf::Ref<PWXLibraryCategory>& category,
                                              const pf::Ref<PWXLibrary>& library)
{
    PF_ASSERT(category, "no category was passed to -copyCategory:toLibrary:");
    PF_ASSERT(library, "no library was passed to -copyCategory:toLibrary:");
    if (!category || !library)
        return false;
    // Refused when copying into the category's own collection, into a collection that takes no
    // content, or into a factory collection, and for an empty category.
    if (category->library() == library.get() || !library->allowsContentChanges() || library->isFactoryLibrary()
        || category->elements().isEmpty())
        return false;
    pf::UserDefaults& defaults = pf::UserDefaults::standard();
    // The confirmation is skipped once the user has ticked its suppression box. The box's state is
    // stored whichever button was pressed.
    if (!defaults.boolForKey(kConfirmCategoryCopyDefault)) {
        pf::Alert alert;
        alert.setMessageText(tr("Copy Category"));
        alert.addButton(tr("Copy"));
        alert.addButton(tr("Cancel"));
        alert.setInformativeText(
            tr("%1 items from the category \u201C%2\u201D will be copied to the collection \u201C%3\u201D")
                .arg(category->allElementsCount()) // items at every depth, each once
                .arg(category->name(), library->name()));
        alert.setShowsSuppressionButton(true);
        alert.suppressionButton()->setChecked(false);
        const int answer = alert.runModal();
        defaults.setBool(alert.isSuppressed(), kConfirmCategoryCopyDefault);
        if (answer != pf::kAlertFirstButtonReturn)
            return false;
    }
    QString name = category->name();
    // Finds a free name by numbering from the original name each time. Example: with "Shapes" and
    // "Shapes-1" taken, the copy is named "Shapes-2".
    for (long n = 1; library->categoryWithName(name); ++n)
        name = QStringLiteral("%1-%2").arg(category->name()).arg(n);
    pf::Ref<PWXLibraryCategory> made = library->addCategoryWithName(name);
    if (!made)
        return false;
    QHash<QString, pf::Ref<PWXLibraryItem>> copies;
    // The host shows the new category even after a partial copy, and the method then returns
    // false.
    const bool complete = copyCategoryContents(category, made, library, copies);
    if (m_host) {
        m_host->reloadLibrarySelectingCategory(library, made);
        m_host->selectItems(made->items());
    }
    return complete;
}

bool PWXLibraryManagerTransfers::importItemsAsSymbols(const QList<pf::Ref<pf::Object>>& objects,
                                                      pf::Ref<PWXLibrary> library, pf::Ref<PWXLibraryCategory> category)
{
    // Keeps only the offered objects that can become symbols; if none can, there is nothing to do.
    const QList<pf::Ref<pf::Object>> donors = PWXSymbolMaster::validSymbolDonorObjectsFromArray(objects);
    if (donors.isEmpty())
        return false;
    PWXLibrary::initializeRegistry();
    // With no collection given, the symbols go to the user collection used for implied operations.
    // A damaged collection, or one that takes no content, refuses them.
    if (!library)
        library = PWXLibrary::userLibraryForImpliedOperation();
    if (!library || !library->allowsContentChanges() || library->isDamaged())
        return false;
    if (!category)
        category = library->allItemsCategory();
    if (!category)
        return false;

    QList<pf::Ref<PWXLibraryItem>> made;
    for (const pf::Ref<pf::Object>& donor : donors) {
        auto drawable = std::dynamic_pointer_cast<PWDrawableObject>(donor);
        if (!drawable)
            continue;
        const QString name = library->uniqueItemName(tr("untitled clip art"));
        pf::Ref<PWXSymbolMaster> master = PWXSymbolMaster::symbolMasterWithObject(drawable, name);
        PF_ASSERT(master, "unable to create master symbol '%s' with %s", qPrintable(name),
                  qPrintable(drawable->description()));
        // A donor that is not a drawn object, or that yields no symbol or a symbol without an
        // object, is skipped rather than ending the import.
        if (!master || !master->object())
            continue;
        pf::Ref<PWXLibraryItem> item = PWXLibraryItem::itemWithLibraryObject(master);
        if (!item)
            continue;
        category->addItem(item);
        // The library refuses an item it cannot hold; only what it took counts as made.
        if (library->containsUniqueID(item->uniqueKey()))
            made.append(item);
    }
    if (made.isEmpty())
        return false;

    if (m_host) {
        m_host->reloadElementRow(library);
        m_host->selectCategory(category);
        m_host->reloadItemList(false);
        m_host->selectItems(made);
    }
    // Told when the offer held objects that are no clip art (or that the library refused).
    if (donors.size() < objects.size() || made.size() < donors.size())
        showAlert(tr("Add Clip Art"),
                  tr("Some items could not be added because they are not compatible with clip art.\n\n "
                     "The remaining %1 were converted successfully and may now be reviewed as required.")
                      .arg(made.size()),
                  tr("OK"), true);
    // True once any symbol was made, even when the alert above reports some left out. Example:
    // five objects, four donors and three made symbols show the alert with 3 and return true.
    return true;
}
