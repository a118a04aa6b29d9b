/*
 * Carries out the library browser's menu, button and key commands and decides which menu items are
 * enabled and checked. Commands that come from different kinds of sender reduce to one integer
 * through senderTag and are then passed to the matching setter. Deletion takes three steps:
 * deleteAction checks the selection, showDeleteSheet opens a dialog and keeps the unlocked items
 * in m_itemsToDelete, and endDeleteSheet resolves those items against the current content before
 * asking the delegate to delete them. validateMenuItem applies the same library and lock tests as
 * the commands, so a menu item's state matches what choosing it would do.
 */
#include "library/PWXLibraryItemViewController.h"

#include "platform/ui/Pasteboard.h"

#include "frameworks/penwork/support/RVLog.h"
#include "library/PWXLibrary.h"
#include "library/PWXLibraryItem.h"
#include "platform/foundation/Exception.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/SystemColor.h"
#include "platform/ui/Alert.h"
#include "platform/ui/ButtonCell.h"
#include "platform/ui/Cursor.h"
#include "platform/ui/Menu.h"
#include "platform/ui/MenuItem.h"
#include "platform/ui/PopUpButton.h"
#include "platform/ui/PrintInfo.h"
#include "platform/ui/PrintOperation.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/Sheet.h"
#include "platform/ui/TableColumn.h"
#include "platform/ui/Workspace.h"
#include "widgets/RVIconTextFieldCell.h"
#include "widgets/RVLabelledIconCell.h"
#include "widgets/RVPrintableZDDistributedView.h"
#include "widgets/RVStyleButtonCell.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QUrl>
#include <QVBoxLayout>

#include <cmath>

namespace {

QString tr(const char* text)
{
    return QCoreApplication::translate("PWXLibraryItemViewController", text);
}

const QString kNameColumn = QStringLiteral("name");
const QString kKindColumn = QStringLiteral("kind");
const QString kLockedColumn = QStringLiteral("locked");
constexpr double kPrintCell = 52.0;

// Reduces any sender to one integer. A menu item gives its tag, a segmented control gives the tag
// of its selected segment, a pop-up gives its selected item's tag (0 when nothing is selected),
// any other control gives its intValue, and a plain QVariant is converted directly.
int senderTag(const QVariant& sender)
{
    if (auto item = pf::objectCast<pf::MenuItem>(sender))
        return item->tag();
    if (auto* control = pf::Control::fromSender(sender)) {
        if (auto* segmented = dynamic_cast<pf::SegmentedControl*>(control))
            return segmented->tagForSegment(segmented->selectedSegment());
        if (auto* popUp = dynamic_cast<pf::PopUpButton*>(control))
            return popUp->selectedItem() ? popUp->selectedItem()->tag() : 0;
        return control->intValue();
    }
    return sender.toInt();
}

} // namespace

// The browser's commands and their validation, and the delete sheet.

// --- Commands --------------------------------------------------------------------------------------

void PWXLibraryItemViewController::deleteAction(const QVariant&)
{
    // The whole selection, locked items included, is needed to choose between the two refusal
    // messages and to count the locked items kept.
    const QList<pf::Ref<PWXLibraryItem>> selected = selectedItems();
    if (selected.isEmpty() || !m_allowsDeletion)
        return;
    // The key and the button reach here without the menu's check: a request that cannot be
    // met says why rather than doing nothing.
    PWXLibrary* library = selected.last()->library();
    if (!library || !library->allowsContentChanges()) {
        explainRefusedDeletion(
            tr("Items Cannot Be Deleted"),
            tr("The collection \u201C%1\u201D cannot be changed.").arg(library ? library->name() : QString()));
        return;
    }
    // Example: three items selected and one of them locked gives two items here, so the sheet
    // names two and the note below adds "1 locked item(s)".
    const QList<pf::Ref<PWXLibraryItem>> items = selectedUnlockedItems();
    if (items.isEmpty()) {
        explainRefusedDeletion(
            tr("Locked Items Cannot Be Deleted"),
            selected.size() == 1
                ? tr("\u201C%1\u201D is locked. Choose Allow Editing in the Actions menu to unlock it, then delete it.")
                      .arg(selected.first()->name())
                : tr("The %1 selected items are locked. Choose Allow Editing in the Actions menu to unlock them, then "
                     "delete them.")
                      .arg(selected.size()));
        return;
    }
    showDeleteSheet(items);
    // The note goes on after the sheet is built because deleteSheetText only sees the items that
    // will actually be deleted.
    if (m_deleteText && items.size() < selected.size())
        m_deleteText->setText(
            m_deleteText->text() + QStringLiteral("\n\n")
            + tr("%1 locked item(s) of the selection will be kept.").arg(selected.size() - items.size()));
}

void PWXLibraryItemViewController::explainRefusedDeletion(const QString& message, const QString& information)
{
    // Runs modally and blocks until OK is pressed. Nothing is deleted on this path.
    auto alert = std::make_shared<pf::Alert>();
    alert->setMessageText(message);
    alert->setInformativeText(information);
    alert->addButton(tr("OK"));
    alert->runModal();
}

void PWXLibraryItemViewController::showDeleteSheet(const QList<pf::Ref<PWXLibraryItem>>& items)
{
    // Only one sheet at a time: a second request while one is open is ignored and leaves the first
    // set of items in place.
    if (m_deleteSheet)
        return;
    // The items are kept here until endDeleteSheet, because the buttons' lambdas carry no
    // arguments.
    m_itemsToDelete = items;
    auto* sheet = new QDialog;
    sheet->setObjectName(QStringLiteral("deleteItemsSheet"));
    auto* layout = new QVBoxLayout(sheet);
    m_deleteText = new QLabel(deleteSheetText(items), sheet);
    m_deleteText->setWordWrap(true);
    m_deleteText->setMinimumWidth(380);
    layout->addWidget(m_deleteText);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new QPushButton(tr("Cancel"), sheet);
    auto* ok = new QPushButton(tr("Delete"), sheet);
    ok->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addWidget(ok);
    layout->addLayout(buttons);
    QObject::connect(cancel, &QPushButton::clicked, sheet, [this] { deleteItemsCancelAction({}); });
    QObject::connect(ok, &QPushButton::clicked, sheet, [this] { deleteItemsOKAction({}); });
    m_deleteSheet = sheet;
    // The completion runs after the sheet closes, and the controller may be gone by then. The weak
    // reference skips the cleanup in that case, while the dialog is still released.
    pf::Weak<PWXLibraryItemViewController> weakSelf = weak<PWXLibraryItemViewController>();
    pf::Sheet::beginSheet(sheet, sheetHostWindow(), [weakSelf, sheet](int code) {
        if (auto self = weakSelf.lock())
            self->endDeleteSheet(code);
        sheet->deleteLater();
    });
}

void PWXLibraryItemViewController::endDeleteSheet(int code)
{
    // The state is copied and cleared before the delegate is called, so a new delete request made
    // from inside the delegate starts fresh.
    const QList<pf::Ref<PWXLibraryItem>> captured = m_itemsToDelete;
    m_itemsToDelete.clear();
    QDialog* sheet = m_deleteSheet;
    m_deleteSheet = nullptr;
    if (sheet)
        sheet->hide();
    // Code 1 comes only from deleteItemsOKAction. Cancel passes 0, and any other code also deletes
    // nothing.
    if (code != 1 || !m_delegate)
        return;
    // What is deleted is what the sheet named, found again in the content as it is now: a
    // reload while the sheet was open neither adds other items nor loses these, and an item
    // locked meanwhile is left alone.
    const QList<pf::Ref<PWXLibraryItem>> shown = content();
    pf::IndexSet indexes;
    for (const pf::Ref<PWXLibraryItem>& item : captured) {
        // Example: the sheet named [A, B], the content is now [X, B, A], and B was locked in the
        // meantime. Only index 2 (A) is sent.
        const qsizetype index = shown.indexOf(item);
        if (index >= 0 && !item->locked())
            indexes.add(index);
    }
    if (!indexes.isEmpty())
        m_delegate->deleteItemsAtIndexes(indexes);
}

void PWXLibraryItemViewController::deleteItemsOKAction(const QVariant&)
{
    if (m_deleteSheet)
        pf::Sheet::endSheet(m_deleteSheet, 1);
}

void PWXLibraryItemViewController::deleteItemsCancelAction(const QVariant&)
{
    if (m_deleteSheet)
        pf::Sheet::endSheet(m_deleteSheet, 0);
}

void PWXLibraryItemViewController::iconSizingAction(const QVariant& sender)
{
    setIconSizing(senderTag(sender));
}

void PWXLibraryItemViewController::iconContinuousSizingAction(const QVariant& sender)
{
    // Continuous sizing applies only to the icon layout, and a side below 1 (zero or negative) is
    // ignored, so cells never collapse.
    if (m_mode != IconLayout)
        return;
    auto* control = pf::Control::fromSender(sender);
    const double side = control ? control->doubleValue() : sender.toDouble();
    if (side < 1)
        return;
    // Cells are always square, with the slider's value as both width and height.
    m_cellSize = QSizeF(side, side);
    if (m_iconView)
        m_iconView->setCellSize(m_cellSize);
    refreshActiveView();
    if (m_delegate)
        m_delegate->iconSizingChanged(m_cellSize);
}

void PWXLibraryItemViewController::layoutModeAction(const QVariant& sender)
{
    setLayoutMode(senderTag(sender));
}

void PWXLibraryItemViewController::enableEditingAction(const QVariant& sender)
{
    // A menu item gives its own current check state. For any other sender, an editing state of 1
    // counts as On and anything else counts as Off. Example: editing 1 gives On, so editing is
    // switched off.
    pf::ControlState state = pf::ControlState::Off;
    if (auto item = pf::objectCast<pf::MenuItem>(sender))
        state = item->state();
    else
        state = isEditingEnabled() == 1 ? pf::ControlState::On : pf::ControlState::Off;
    // On or mixed: the items become locked; off: unlocked.
    setEditingEnabled(state == pf::ControlState::Off);
}

void PWXLibraryItemViewController::revealInFinderAction(const QVariant&)
{
    const QList<pf::Ref<PWXLibraryItem>> items = selectedItems();
    if (items.isEmpty())
        return;
    // Only the first selected item is revealed, and its library decides. Items from a factory
    // library are never revealed.
    PWXLibrary* library = items.first()->library();
    if (library && library->isFactoryLibrary())
        return;
    pf::Workspace::shared().selectFile(items.first()->path(), QString());
}

void PWXLibraryItemViewController::renameAction(const QVariant&)
{
    const pf::IndexSet selected = selectedItemIndexes();
    // Only the first selected index is renamed, even when several items are selected.
    if (!selected.isEmpty())
        renameItemAtIndex(int(selected.firstIndex()));
}

void PWXLibraryItemViewController::toggleIconScalingAction(const QVariant&)
{
    setIconsCanBeScaledUp(!m_allowIconUpscaling);
}

void PWXLibraryItemViewController::toggleLockBadgingAction(const QVariant&)
{
    setShowsLockBadging(!m_lockBadging);
}

void PWXLibraryItemViewController::backgroundColourAction(const QVariant& sender)
{
    setIconViewBackgroundColour(senderTag(sender));
}

void PWXLibraryItemViewController::sortByAction(const QVariant& sender)
{
    setSortedBy(senderTag(sender));
}

void PWXLibraryItemViewController::copy(const QVariant&)
{
    const QList<pf::Ref<PWXLibraryItem>> items = selectedItems();
    // The pasteboard is fetched before the emptiness test. Nothing is written when there is no
    // pasteboard or no selection.
    if (pf::Ref<pf::Pasteboard> general = pf::Pasteboard::general(); general && !items.isEmpty())
        PWXLibraryItem::writeLibraryItems(items, general.get());
}

bool PWXLibraryItemViewController::validateMenuItem(pf::MenuItem& item)
{
    const QString action = item.action();
    // Maps a flag to On or Off for the check mark.
    const auto on = [](bool flag) { return flag ? pf::ControlState::On : pf::ControlState::Off; };
    if (action == QLatin1String("delete:")) {
        if (!m_allowsDeletion)
            return false;
        // Locked items leave the command enabled: choosing it says why they stay.
        const QList<pf::Ref<PWXLibraryItem>> selected = selectedItems();
        PWXLibrary* library = selected.isEmpty() ? nullptr : selected.last()->library();
        return library && library->allowsContentChanges();
    }
    if (action == QLatin1String("copy:"))
        return !selectedItems().isEmpty();
    if (action == QLatin1String("enableEditingAction:")) {
        // A value of 1 means On and 0 means Off. Any other value shows as Mixed. With nothing
        // selected the item is Off and disabled.
        const int editing = isEditingEnabled();
        const bool any = !selectedItemIndexes().isEmpty();
        item.setState(!any ? pf::ControlState::Off
                           : (editing == 1 ? pf::ControlState::On
                                           : (editing == 0 ? pf::ControlState::Off : pf::ControlState::Mixed)));
        return any;
    }
    if (action == QLatin1String("revealInFinderAction:")) {
        const QList<pf::Ref<PWXLibraryItem>> items = selectedItems();
        // Needs exactly one selected item whose library exists on disk and is not a factory
        // library.
        PWXLibrary* library = items.size() == 1 ? items.first()->library() : nullptr;
        return library && !library->isFactoryLibrary() && library->hasPresenceOnDisk();
    }
    if (action == QLatin1String("renameAction:")) {
        const QList<pf::Ref<PWXLibraryItem>> items = selectedItems();
        PWXLibrary* library = items.isEmpty() ? nullptr : items.first()->library();
        // Only the first selected item is checked for a lock, matching renameAction, which renames
        // only that item.
        return library && !items.first()->locked() && library->allowsContentChanges();
    }
    if (action == QLatin1String("toggleIconScalingAction:")) {
        // The check mark is on when upscaling is off.
        item.setState(on(!m_allowIconUpscaling));
        return m_mode == IconLayout;
    }
    if (action == QLatin1String("toggleLockBadgingAction:")) {
        item.setState(on(m_lockBadging));
        return m_mode == IconLayout;
    }
    if (action == QLatin1String("backgroundColourAction:")) {
        item.setState(on(item.tag() == m_backgroundCode));
        return m_mode == IconLayout;
    }
    if (action == QLatin1String("sortByAction:")) {
        // The delegate can veto re-sorting. The item is then disabled and unchecked, whatever the
        // current sort.
        if (m_delegate && !m_delegate->libraryItemViewControllerAllowsResorting(*this)) {
            item.setState(pf::ControlState::Off);
            return false;
        }
        item.setState(on(item.tag() == sortedBy()));
        return true;
    }
    // Actions not handled here go to the base responder's validation.
    return pf::Responder::validateMenuItem(item);
}
