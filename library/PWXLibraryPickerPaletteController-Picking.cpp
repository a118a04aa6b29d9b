/*
 * Implements the picker palette's behaviour around the pick. The browser's selection becomes the
 * picked item: it is stored in user defaults and posted as a notification. Tool, window, inspector
 * and library notifications steer the pick and the dimming of items back to what the front
 * document's drawing tool uses. The picked item can be applied to the current document's selection
 * by asking the active layer to perform a selector. The m_isSendingSelectionChange flag ties the
 * two directions together, so that the notification this controller posts does not come back as a
 * tool change that moves the pick. identifierForSelectedItem builds the dotted category-and-item
 * identifier that both the path bar and the stored last selection use.
 */
#include "library/PWXLibraryPickerPaletteController.h"

#include "app/RVCartavelDocument.h"
#include "drawing/PWDrawingTool+LibraryItemKind.h"
#include "drawing/PWXSymbolMaster.h"
#include "drawing/PWXSymbolTool.h"
#include "frameworks/penwork/document/PWDrawingDocument.h"
#include "frameworks/penwork/layers/PWObjectDrawingLayer.h"
#include "frameworks/penwork/styles/PWStyle.h"
#include "frameworks/penwork/support/RVLog.h"
#include "frameworks/penwork/tools/PWDrawingTool.h"
#include "frameworks/penwork/tools/PWToolController.h"
#include "library/PWXLibrary.h"
#include "library/PWXLibraryCategory.h"
#include "library/PWXLibraryGroup.h"
#include "library/PWXLibraryGroupMenuHandler.h"
#include "library/PWXLibraryItem.h"
#include "library/PWXLibraryItemViewController.h"
#include "library/PWXLibraryManagerWindowController.h"
#include "library/PWXLibraryObjectProtocol.h"
#include "platform/foundation/Exception.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Alert.h"
#include "platform/ui/Application.h"
#include "platform/ui/DocumentController.h"
#include "platform/ui/Event.h"
#include "platform/ui/MenuItem.h"
#include "platform/ui/PathControl.h"
#include "platform/ui/Responder.h"
#include "platform/ui/SearchField.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QPushButton>
#include <QUrl>

// Picking items, following the current tool, applying to the selection, and what the palette
// hears from the library and the tools.

namespace {

// Translates with the controller's class name as the context, so every string of this class shares
// one translation context.
QString tr(const char* text)
{
    return QCoreApplication::translate("PWXLibraryPickerPaletteController", text);
}

bool optionKeyHeld()
{
    // True while the Alt/Option modifier is down at the moment of the call. The posted selection
    // change and the apply action read it to choose the auxiliary (overlay) style.
    return (pf::Application::currentModifierFlags() & pf::AlternateKeyMask) != 0;
}

// Turns a raw reflective pointer into a shared reference of type T. It returns null when the
// object is not a T, and also when no shared_ptr owns it, because shared_from_this then throws
// bad_weak_ptr.
template <class T>
pf::Ref<T> refOf(pf::Reflective* object)
{
    auto* made = dynamic_cast<T*>(object);
    if (!made)
        return nullptr;
    try {
        return std::static_pointer_cast<T>(made->shared_from_this());
    } catch (const std::bad_weak_ptr&) {
        return nullptr;
    }
}

RVCartavelDocument* currentDocument()
{
    // The front document as an RVCartavelDocument. It is null when no document controller exists
    // yet or when the front document is of another kind.
    pf::DocumentController* documents = pf::DocumentController::sharedIfMade();
    return documents ? dynamic_cast<RVCartavelDocument*>(documents->currentDocument()) : nullptr;
}

QImage iconImage(const pf::Ref<pf::Image>& image)
{
    // Renders an icon at 32×32 for a path-bar cell. A null image gives an empty QImage, which
    // leaves the cell without an image.
    return image ? image->bitmap(QSize(32, 32)) : QImage();
}

} // namespace

// --- Picking ----------------------------------------------------------------------------------

pf::Ref<PWXLibraryItem> PWXLibraryPickerPaletteController::selectedItem() const
{
    // The last selected index is mapped into the browser's content. QList::value returns null for
    // an index out of range, so a stale selection gives no item instead of a crash.
    if (!m_itemViewController)
        return nullptr;
    const pf::IndexSet selected = m_itemViewController->selectedItemIndexes();
    if (selected.isEmpty())
        return nullptr;
    return m_itemViewController->content().value(int(selected.lastIndex()));
}

void PWXLibraryPickerPaletteController::selectItem(const pf::Ref<PWXLibraryItem>& item)
{
    if (!m_itemViewController)
        return;
    // A null or unlisted item gives -1. The resulting empty index set deselects everything.
    const qsizetype at = item ? m_itemViewController->content().indexOf(item) : -1;
    // A dimmed item is never picked, in either layout.
    pf::IndexSet indexes;
    if (at >= 0 && !m_itemViewController->isItemDisabled(int(at)))
        indexes.add(at);
    // An unchanged selection is left alone, so no selection change is requested of the browser.
    if (indexes == m_itemViewController->selectedItemIndexes())
        return;
    m_itemViewController->selectItemsAtIndexes(indexes);
}

QString PWXLibraryPickerPaletteController::identifierForSelectedItem() const
{
    if (!m_libraryCategory)
        return QString();
    // Dots inside the item name are escaped as "#$#", so the last dot still separates the category
    // identifier from the item name. For example, category "lib/Arrows" and item "v1.2" give
    // "lib/Arrows.v1#$#2". updateSelectionLabel and awakeFromNib reverse the escape.
    QString identifier = m_libraryCategory->identifier();
    if (pf::Ref<PWXLibraryItem> item = selectedItem()) {
        QString name = item->name();
        identifier += QLatin1Char('.') + name.replace(QLatin1Char('.'), QStringLiteral("#$#"));
    }
    return identifier;
}

void PWXLibraryPickerPaletteController::itemSelectionChanged(const pf::IndexSet& indexes)
{
    // Selection changes that reloadItems causes while it swaps the browser content are ignored
    // here. reloadItems announces a lost pick itself.
    if (m_reloadingItems)
        return;
    updateSelectionLabel();
    pf::UserDefaults& defaults = pf::UserDefaults::standard();
    pf::Ref<PWXLibraryItem> picked;
    // The first selected index is the pick. awakeFromNib turns multiple selection off in both
    // layouts.
    if (!indexes.isEmpty() && m_itemViewController)
        picked = m_itemViewController->content().value(int(indexes.firstIndex()));
    m_picked = picked;
    if (picked) {
        // The stored identifier lets awakeFromNib reselect the item by name at the next load.
        // Without a pick the key is removed, so nothing is restored.
        defaults.setObject(identifierForSelectedItem(), kLastSelectionDefault);
        if (m_applyToSelectionButton)
            m_applyToSelectionButton->setEnabled(true);
        updateHistoryBuffer();
    } else {
        defaults.removeObjectForKey(kLastSelectionDefault);
        if (m_applyToSelectionButton)
            m_applyToSelectionButton->setEnabled(false);
    }
    // The modifier flag is always in the info. The library object is added only when there is a
    // pick, so a deselection is posted with the flag alone.
    const bool auxiliary = optionKeyHeld();
    QVariantMap info{{kAuxStyleFlagKey, auxiliary}};
    if (picked)
        info.insert(kLibObjectKey, pf::toVariant(picked));
    // While this is posted the palette does not follow the tool: the tools palette sets the
    // tool's style from it, and the tool's change must not come back here as a new pick.
    m_isSendingSelectionChange = true;
    pf::NotificationCenter::defaultCenter().post(kPWXLibraryPickerSelectedObjectDidChange, this, info);
    m_isSendingSelectionChange = false;
}

void PWXLibraryPickerPaletteController::sortDescriptorsChanged(const QList<pf::SortDescriptor>&)
{
    // The cached filtered list is kept in the browser's sort order, so a new sort has to rebuild
    // it before the content is replaced.
    dropCaches();
    reloadItems();
}

void PWXLibraryPickerPaletteController::editItemsAtIndexes(const pf::IndexSet& indexes)
{
    // Editing an item in the palette means applying the pick. It does nothing for an empty index
    // set or when canApplyToSelection refuses. The apply uses the selected item, not the passed
    // indexes.
    if (indexes.isEmpty() || !canApplyToSelection())
        return;
    applyToSelectionAction();
}

void PWXLibraryPickerPaletteController::tableDoubleClickAction(const QVariant&)
{
    // A double click in the list layout takes the same path as an edit request.
    if (m_itemViewController)
        editItemsAtIndexes(m_itemViewController->selectedItemIndexes());
}

// --- Following the tool -----------------------------------------------------------------------

pf::Ref<PWDrawingTool> PWXLibraryPickerPaletteController::mainDocumentTool() const
{
    // Prefers the drawing tool of the front drawing document. It falls back to the shared current
    // tool when there is no document controller or when the front document is not a drawing
    // document.
    pf::DocumentController* documents = pf::DocumentController::sharedIfMade();
    auto* document = documents ? dynamic_cast<PWDrawingDocument*>(documents->currentDocument()) : nullptr;
    if (document)
        return document->drawingTool();
    return PWDrawingTool::sharedCurrentTool();
}

void PWXLibraryPickerPaletteController::setUIStateForDrawingTool(const pf::Ref<PWDrawingTool>& tool)
{
    // This is skipped while the palette posts its own selection change, so the tool's resulting
    // style change does not re-pick. A null tool leaves the state unchanged.
    if (m_isSendingSelectionChange || !tool)
        return;
    RVLog(kReactiveEvent, QStringLiteral("setting state for tool: %1").arg(tool->registeredName()));
    // The tool's class decides which kind of library item it takes. setClassCode then filters or
    // dims the other kinds before the matching item is looked up.
    const int kind = PWDrawingToolLibraryItemKind::supportedLibraryItemKind(tool->className());
    setClassCode(kind);
    QString key;
    // A style comes from a creation tool's style, or else from any tool that answers the "style"
    // key. A symbol comes only from a symbol tool's master. Each key is matched against the
    // filtered items, so an item hidden by the filter is deselected instead of picked.
    if (kind == PWDrawingToolLibraryItemKind::kStyles) {
        if (auto creation = std::dynamic_pointer_cast<PWObjectCreationTool>(tool)) {
            if (pf::Ref<PWStyle> style = creation->style())
                key = PWXLibraryObjectProtocol::uniqueKey(style);
        } else if (tool->respondsTo(QStringLiteral("style"))) {
            if (auto style = pf::objectCast<PWStyle>(tool->valueForKey(QStringLiteral("style"))))
                key = PWXLibraryObjectProtocol::uniqueKey(style);
        }
    } else if (kind == PWDrawingToolLibraryItemKind::kSymbols) {
        if (auto stamp = std::dynamic_pointer_cast<PWXSymbolTool>(tool))
            if (pf::Ref<PWXSymbolMaster> master = stamp->symbolMaster())
                key = PWXLibraryObjectProtocol::uniqueKey(master);
    }
    // An empty key, such as from a tool with no style, clears the pick.
    selectItem(key.isEmpty() ? nullptr : filteredItemWithID(key));
}

void PWXLibraryPickerPaletteController::setClassCode(qint64 code)
{
    // The code is stored so that categoryContentChanged can reapply the same filtering or dimming
    // after the items are reloaded.
    m_currentClassCode = code;
    // When hiding is on, codes 1 and 2 narrow the filter kind to that code and nothing is dimmed,
    // and any other code resets the filter kind to 0. When hiding is off, the filter kind is left
    // alone and dimming is used instead.
    if (hidesNonMatchingItems()) {
        if (code == 1 || code == 2) {
            disableItemsAtIndexes(std::nullopt);
            setFilterKind(int(code));
        } else {
            setFilterKind(0);
            disableItemsAtIndexes(std::nullopt);
        }
        return;
    }
    // When hiding is off, a std::nullopt argument dims nothing. Code 1 passes the symbol index set
    // and code 2 the style index set. When that set is empty, nullopt is passed instead, because
    // an empty set would dim every item.
    if (code == 0)
        disableItemsAtIndexes(pf::IndexSet()); // an empty set: every item dimmed
    else if (code == 1)
        disableItemsAtIndexes(symbolIndexes().isEmpty() ? std::nullopt : std::optional<pf::IndexSet>(symbolIndexes()));
    else if (code == 2)
        disableItemsAtIndexes(styleIndexes().isEmpty() ? std::nullopt : std::optional<pf::IndexSet>(styleIndexes()));
    else
        disableItemsAtIndexes(std::nullopt);
}

// --- Applying ----------------------------------------------------------------------------------

bool PWXLibraryPickerPaletteController::canApplyToSelection() const
{
    // Needs a pick, a front Cartavel document and a valid selection in that document. This check
    // also gates the menu item and the double-click edit.
    RVCartavelDocument* document = currentDocument();
    return selectedItem() && document && document->hasValidSelection();
}

bool PWXLibraryPickerPaletteController::canApplyAuxiliaryToSelection() const
{
    pf::Ref<PWXLibraryItem> item = selectedItem();
    // Only style items can go on as an auxiliary style. They do so only when the key window's
    // first responder is reflective and answers setAuxiliaryStyle:.
    if (!item || item->classCode() != PWXLibraryObjectProtocol::kStyleClassCode)
        return false;
    QWidget* key = pf::Application::shared() ? pf::Application::shared()->keyWindow() : nullptr;
    auto* responder = dynamic_cast<pf::Reflective*>(key ? pf::firstResponder(key) : nullptr);
    return responder && responder->respondsTo(QStringLiteral("setAuxiliaryStyle:"));
}

bool PWXLibraryPickerPaletteController::applyItemToSelection(const pf::Ref<PWXLibraryItem>& item, bool asAuxiliaryStyle)
{
    PF_ASSERT(item, "item was nil - can't apply to selection");
    // Besides the assertion, a null item, or a state that canApplyToSelection rejects, returns
    // false before the document is touched.
    if (!item || !canApplyToSelection())
        return false;
    RVCartavelDocument* document = currentDocument();
    // Only an object-drawing active layer can take a style or a symbol. Any other kind of active
    // layer refuses the apply.
    auto layer = std::dynamic_pointer_cast<PWObjectDrawingLayer>(document->activeLayer());
    if (!layer)
        return false;
    QString operation;
    bool auxiliary = false;
    // The item's class code chooses the selector that the layer is asked to perform.
    // setAuxiliaryStyle: replaces applyStyle: only when the caller asks for it and the layer
    // answers it; otherwise the style is applied normally.
    if (item->classCode() == PWXLibraryObjectProtocol::kStyleClassCode) {
        operation = QStringLiteral("applyStyle:");
        if (asAuxiliaryStyle && layer->respondsTo(QStringLiteral("setAuxiliaryStyle:"))) {
            operation = QStringLiteral("setAuxiliaryStyle:");
            auxiliary = true;
        }
    } else if (item->classCode() == PWXLibraryObjectProtocol::kSymbolMasterClassCode) {
        operation = QStringLiteral("applySymbol:");
    } else {
        return false;
    }
    // A layer that lacks the chosen selector, or an item with no represented object, makes the
    // apply return false without any alert.
    if (!layer->respondsTo(operation))
        return false;
    const pf::Ref<pf::Object> object = item->representedObject();
    if (!object)
        return false;

    pf::UserDefaults& defaults = pf::UserDefaults::standard();
    // The confirmation appears until the user ticks its suppression box. The suppression state is
    // saved before the answer is checked, so ticking the box and then cancelling still skips the
    // alert next time.
    if (!defaults.boolForKey(kConfirmDirectApplyDefault)) {
        pf::Application::beep();
        pf::Alert alert;
        if (auxiliary) {
            alert.setMessageText(tr("Apply Overlay Style to selected tracks?"));
            alert.setInformativeText(tr("'%1' will be attached as an overlay style to tracks in the current selection, "
                                        "but will be undoable.")
                                         .arg(item->name()));
        } else {
            alert.setMessageText(tr("Apply Style or Symbol to selected objects?"));
            alert.setInformativeText(
                tr("'%1' will be applied to all objects able to accept it in the current selection, "
                   "but will be undoable.")
                    .arg(item->name()));
        }
        alert.addButton(tr("OK"));
        alert.addButton(tr("Cancel"));
        alert.setShowsSuppressionButton(true);
        const int answer = alert.runModal();
        defaults.setBool(alert.isSuppressed(), kConfirmDirectApplyDefault);
        if (answer != pf::kAlertFirstButtonReturn)
            return false;
    }
    // The layer performs the selector with the library object as its only argument.
    layer->perform(operation, {pf::toVariant(object)});
    return true;
}

void PWXLibraryPickerPaletteController::applyToSelectionAction(const QVariant&)
{
    pf::Ref<PWXLibraryItem> item = selectedItem();
    if (!item)
        return;
    // The modifier is read when the action fires. Only a completed apply counts as a use of the
    // item in its library.
    if (applyItemToSelection(item, optionKeyHeld()))
        if (PWXLibrary* library = item->library())
            library->useItem(item);
}

void PWXLibraryPickerPaletteController::applyAuxiliaryToSelectionAction(const QVariant&)
{
    pf::Ref<PWXLibraryItem> item = selectedItem();
    // Unlike the plain action, this one first requires canApplyAuxiliaryToSelection and always
    // asks for the auxiliary style.
    if (!item || !canApplyAuxiliaryToSelection())
        return;
    if (applyItemToSelection(item, true))
        if (PWXLibrary* library = item->library())
            library->useItem(item);
}

void PWXLibraryPickerPaletteController::showInLibraryManagerAction(const QVariant&)
{
    pf::Ref<PWXLibraryItem> item = selectedItem();
    PWXLibrary* library = item ? item->library() : nullptr;
    // Items of the documents group are not shown in the manager. The action beeps for them, and
    // also for a missing item or library; validateMenuItem applies the same test.
    if (!item || !library || library->group() == PWXLibraryGroup::kDocumentsGroupName) {
        pf::Application::beep();
        return;
    }
    pf::Ref<PWXLibraryManagerWindowController> manager = PWXLibraryManagerWindowController::sharedLibraryManager();
    manager->showWindow({});
    // In the category the picker shows, when the item is there.
    pf::Ref<PWXLibraryCategory> shown = category();
    // A category from another library is dropped, so the hint passed to the manager always belongs
    // to the item's library. A failed lookup beeps.
    if (shown && shown->libraryRef().get() != library)
        shown = nullptr;
    if (!manager->showItemWithUniqueID(item->uniqueKey(), shown, true))
        pf::Application::beep();
}

// --- Commands ---------------------------------------------------------------------------------

void PWXLibraryPickerPaletteController::libraryChoiceAction(const QVariant& sender)
{
    auto item = pf::objectCast<pf::MenuItem>(sender);
    // Accepts a menu item that carries the identifier as its represented object, or the identifier
    // itself as a string.
    const QString identifier = item ? item->representedObject().toString() : sender.toString();
    if (identifier.isEmpty())
        return;
    pf::Ref<PWXLibrary> library = PWXLibrary::libraryContainingIdentifier(identifier);
    if (!library)
        return;
    // An identifier that names no category shows the library's All Items category.
    auto category = std::dynamic_pointer_cast<PWXLibraryCategory>(library->itemWithIdentifier(identifier));
    setCategory(category ? category : library->allItemsCategory());
}

void PWXLibraryPickerPaletteController::searchFieldAction(const QVariant& sender)
{
    // Reads the sending search field when there is one. Otherwise the palette's own field supplies
    // the text.
    if (auto* field = dynamic_cast<pf::SearchField*>(pf::objectCast<pf::Reflective>(sender).get()))
        setFilterString(field->stringValue());
    else if (m_filterSearchField)
        setFilterString(m_filterSearchField->stringValue());
}

void PWXLibraryPickerPaletteController::searchFieldMenuAction(const QVariant& sender)
{
    // The item's tag is the new filter kind: 0 is all items, 1 is styles only and 2 is clip art
    // only, as the menu is built in loadWindow.
    if (auto item = pf::objectCast<pf::MenuItem>(sender))
        setFilterKind(item->tag());
}

void PWXLibraryPickerPaletteController::searchFieldModeAction(const QVariant& sender)
{
    // Tags 0 to 3 stand for contain, begin with, match and end with, which filterPredicate turns
    // into name operators.
    if (auto item = pf::objectCast<pf::MenuItem>(sender))
        setFilterStringMode(item->tag());
}

void PWXLibraryPickerPaletteController::filterScopeAction(const QVariant& sender)
{
    // Tag 0 searches this category. Tag 1 searches the whole collection, which setFilterString
    // handles.
    if (auto item = pf::objectCast<pf::MenuItem>(sender))
        setFilterScope(item->tag());
}

// Besides enabling items, this sets their check marks. An item of each filter group is on when its
// tag equals the current setting.
bool PWXLibraryPickerPaletteController::validateMenuItem(pf::MenuItem& item)
{
    const QString action = item.action();
    if (action == QStringLiteral("libraryChoiceAction:")) {
        const QString identifier = item.representedObject().toString();
        const QString shown = m_libraryCategory ? m_libraryCategory->identifier() : QString();
        // The group menu handler bolds the menu trail that leads to the shown category. A
        // collection entry is enabled only when it carries an identifier, and it is checked when
        // that identifier is the shown one.
        if (!shown.isNull())
            PWXLibraryGroupMenuHandler::sharedGroupMenuHandler()->setBoldTitlingForMenuTrail(&item, shown);
        item.setState(!identifier.isEmpty() && identifier == shown ? pf::ControlState::On : pf::ControlState::Off);
        return !identifier.isEmpty();
    }
    if (action == QStringLiteral("searchFieldMenuAction:")) {
        item.setState(item.tag() == m_filterKind ? pf::ControlState::On : pf::ControlState::Off);
        return true;
    }
    if (action == QStringLiteral("searchFieldModeAction:")) {
        item.setState(item.tag() == m_filterStringMode ? pf::ControlState::On : pf::ControlState::Off);
        return true;
    }
    if (action == QStringLiteral("filterScopeAction:")) {
        item.setState(item.tag() == m_filterScope ? pf::ControlState::On : pf::ControlState::Off);
        return true;
    }
    if (action == QStringLiteral("dummyTitleAction:"))
        return true;
    if (action == QStringLiteral("goBack:"))
        return canGoBack();
    if (action == QStringLiteral("goForward:"))
        return canGoForward();
    // Clearing needs some history in at least one direction.
    if (action == QStringLiteral("clearHistory:"))
        return canGoForward() || canGoBack();
    if (action == QStringLiteral("applyToSelectionAction:"))
        return canApplyToSelection();
    if (action == QStringLiteral("applyAuxiliaryToSelectionAction:"))
        return canApplyAuxiliaryToSelection();
    if (action == QStringLiteral("showInLibraryManagerAction:")) {
        pf::Ref<PWXLibraryItem> picked = selectedItem();
        // This is the same test that showInLibraryManagerAction uses before it beeps.
        return picked && picked->library() && picked->library()->group() != PWXLibraryGroup::kDocumentsGroupName;
    }
    // Any other action is enabled exactly when this controller responds to it.
    return respondsTo(action);
}

// --- Path bar ---------------------------------------------------------------------------------

QString PWXLibraryPickerPaletteController::pathControlValue() const
{
    return m_currentLibPathControl ? m_currentLibPathControl->stringValue() : QString();
}

void PWXLibraryPickerPaletteController::updateSelectionLabel()
{
    if (!m_currentLibPathControl)
        return;
    // With no shown category the identifier is empty, so the path bar is cleared and hidden.
    const QString identifier = identifierForSelectedItem();
    if (identifier.isEmpty()) {
        m_currentLibPathControl->setURL(QUrl());
        m_currentLibPathControl->hide();
        return;
    }
    // The identifier becomes a path: a slash inside a name becomes a vertical bar, each dot
    // becomes a separator, and the escape goes back to a dot. For example, "lib/Arrows.v1#$#2"
    // becomes the path "/lib|Arrows/v1.2".
    QString display = identifier;
    display.replace(QLatin1Char('/'), QLatin1Char('|'));
    display.replace(QLatin1Char('.'), QLatin1Char('/'));
    display.replace(QStringLiteral("#$#"), QStringLiteral("."));
    QUrl url;
    url.setPath(QLatin1Char('/') + display, QUrl::DecodedMode);
    m_currentLibPathControl->setURL(url);
    const QList<pf::Ref<pf::PathComponentCell>>& cells = m_currentLibPathControl->pathComponentCells();
    if (!cells.isEmpty()) {
        pf::Ref<PWXLibraryItem> picked = selectedItem();
        // Images are filled from the last cell backwards. When there is a pick, the item's preview
        // takes the last cell.
        int index = int(cells.size()) - 1;
        if (picked) {
            cells[index]->setImage(picked->previewImage());
            --index;
        }
        // Upwards: the category, then each container above it, down to cell 1.
        const PWXLibraryElement* element = m_libraryCategory.get();
        for (; index >= 1 && element; --index) {
            if (auto* category = dynamic_cast<const PWXLibraryCategory*>(element))
                cells[index]->setImage(iconImage(category->icon()));
            else if (auto* library = dynamic_cast<const PWXLibrary*>(element))
                cells[index]->setImage(iconImage(library->icon()));
            // Steps to the element's container. When there is none, it steps to the element's
            // library, and the walk stops at the library because its library is itself.
            element = element->container()
                ? static_cast<const PWXLibraryElement*>(element->container())
                : static_cast<const PWXLibraryElement*>(element->library() != element ? element->library() : nullptr);
        }
        // Cell 0 shows the icon of the group that holds the shown library, or no image when that
        // group is not found.
        PWXLibrary* library = m_libraryCategory ? m_libraryCategory->library() : nullptr;
        pf::Ref<PWXLibraryGroup> group = library ? PWXLibraryGroup::groupWithName(library->group()) : nullptr;
        cells[0]->setImage(group ? iconImage(group->icon()) : QImage());
    }
    // The control is shown only while the status bar is visible.
    m_currentLibPathControl->setVisible(m_statusBarVisible);
    m_currentLibPathControl->update();
}

// --- Notifications --------------------------------------------------------------------------

void PWXLibraryPickerPaletteController::toolDidChange(const pf::Notification& note)
{
    pf::Ref<PWDrawingTool> tool;
    // The notification's object may be a tool controller, the tool itself, or any reflective
    // object that answers drawingTool. Anything else gives null, which setUIStateForDrawingTool
    // ignores.
    if (auto* controller = dynamic_cast<PWToolController*>(note.object))
        tool = controller->drawingTool();
    else if (auto asTool = refOf<PWDrawingTool>(note.object))
        tool = asTool;
    else if (note.object && note.object->respondsTo(QStringLiteral("drawingTool")))
        tool = pf::objectCast<PWDrawingTool>(note.object->valueForKey(QStringLiteral("drawingTool")));
    setUIStateForDrawingTool(tool);
}

void PWXLibraryPickerPaletteController::toolStyleDidChange(const pf::Notification& note)
{
    // Only notifications whose object is itself a drawing tool are followed.
    if (auto tool = refOf<PWDrawingTool>(note.object))
        setUIStateForDrawingTool(tool);
}

void PWXLibraryPickerPaletteController::windowBecameMain(const pf::Notification& note)
{
    // When another window becomes main, the pick is re-synced with the front document's tool. The
    // palette's own window becoming main is skipped.
    if (isWindowLoaded() && dynamic_cast<QWidget*>(note.object) == window())
        return;
    setUIStateForDrawingTool(mainDocumentTool());
}

void PWXLibraryPickerPaletteController::categoryContentChanged(const pf::Notification& note)
{
    // Only notifications about the shown category count, and none count while the palette posts
    // its own selection change.
    if (m_isSendingSelectionChange || !m_libraryCategory
        || note.object != static_cast<pf::Reflective*>(m_libraryCategory.get()))
        return;
    // A rename changes only the labels. Additions, removals and content changes rebuild the list
    // and reapply the stored class code, because the item indexes may shift.
    if (note.name == kPWXLibraryCategoryDidChangeName) {
        updateSelectionLabel();
        updateLibraryPopUpTitle();
        return;
    }
    dropCaches();
    reloadItems();
    setClassCode(m_currentClassCode);
}

void PWXLibraryPickerPaletteController::libraryRemovedCategory(const pf::Notification& note)
{
    if (!m_libraryCategory)
        return;
    // When the removed category is the shown one, the palette shows no category.
    if (pf::objectCast<PWXLibraryCategory>(note.userInfo.value(PWXLibraryCategory::kCategoryUserInfoKey))
        != m_libraryCategory)
        return;
    setCategory(nullptr);
    validateHistory();
}

void PWXLibraryPickerPaletteController::groupContentChanged(const pf::Notification& note)
{
    if (!m_libraryCategory)
        return;
    pf::Ref<PWXLibrary> library = pf::objectCast<PWXLibrary>(note.userInfo.value(PWXLibraryGroup::kLibraryUserInfoKey));
    // A group change that names the library of the shown category clears the shown category,
    // whatever the change was.
    if (!library || library.get() != m_libraryCategory->library())
        return;
    setCategory(nullptr);
    validateHistory();
}

void PWXLibraryPickerPaletteController::inspectorStyleChanged(const pf::Notification& note)
{
    pf::Ref<pf::Object> style;
    // Picks the listed item whose unique key matches the style that the posting object reports. A
    // missing style, or no listed match, clears the pick.
    if (note.object && note.object->respondsTo(QStringLiteral("style")))
        style = pf::objectCast<pf::Object>(note.object->valueForKey(QStringLiteral("style")));
    const QString key = style ? PWXLibraryObjectProtocol::uniqueKey(style) : QString();
    selectItem(key.isEmpty() ? nullptr : filteredItemWithID(key));
}
