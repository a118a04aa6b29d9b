/*
 * Keeps the picker palette's back and forward history of category-and-item picks and serves it to
 * the history buttons and menus. updateHistoryBuffer records each new pick, while goBack,
 * goForward and goToHistoryItem move entries between the two buffers and replay one.
 * m_historyState tells recording whether a pick comes from the user or from a replay. The two
 * history menus list their buffer newest first, and their items call goToHistoryItem.
 */
#include "library/PWXLibraryPickerPaletteController.h"

#include "frameworks/penwork/support/RVLog.h"
#include "library/PWXLibraryCategory.h"
#include "library/PWXLibraryItem.h"
#include "library/PWXLibraryPickerHistoryItem.h"
#include "platform/ui/MenuItem.h"
#include "platform/ui/SegmentedControl.h"

#include <QStringList>

// The back and forward history of picks. The last back entry is the present one; the last
// forward entry is the nearest one ahead.

namespace {

// While m_historyState is not kIdle a history move is under way: navigation is refused and
// recording behaves differently.
constexpr quint64 kIdle = 0;
constexpr quint64 kGoingBack = 1;
constexpr quint64 kGoingForward = 2;

QString describe(const QList<pf::Ref<PWXLibraryPickerHistoryItem>>& buffer)
{
    QStringList entries;
    for (const auto& entry : buffer)
        entries.append(entry->displayString());
    return QStringLiteral("(%1)").arg(entries.join(QStringLiteral(", ")));
}

} // namespace

bool PWXLibraryPickerPaletteController::canGoBack() const
{
    // The last back entry is the present one, so going back needs at least one more before it.
    return m_backHistoryBuffer.size() >= 2;
}

bool PWXLibraryPickerPaletteController::canGoForward() const
{
    return !m_forwardHistoryBuffer.isEmpty();
}

void PWXLibraryPickerPaletteController::updateHistoryButtons()
{
    if (!m_historySegmentedControl)
        return;
    m_historySegmentedControl->setEnabled(canGoBack(), 0);
    m_historySegmentedControl->setEnabled(canGoForward(), 1);
    m_historySegmentedControl->update();
}

void PWXLibraryPickerPaletteController::updateHistoryBuffer()
{
    // A pick made while going back is not recorded. Only a pick made while idle, which is a new
    // pick, clears the forward history; one made while going forward keeps it.
    if (m_historyState == kGoingBack)
        return;
    if (m_historyState == kIdle)
        m_forwardHistoryBuffer.clear();
    pf::Ref<PWXLibraryItem> picked = selectedItem();
    if (picked && m_libraryCategory) {
        auto entry =
            PWXLibraryPickerHistoryItem::initWithCategoryIdent(m_libraryCategory->identifier(), picked->uniqueKey());
        // A repeat of the present entry is not added. With m_maxHistoryLength 3 and back [A, B,
        // C], picking D gives [A, B, C, D] and then [B, C, D]; a length of 0 means no limit.
        if (m_backHistoryBuffer.isEmpty() || !m_backHistoryBuffer.last()->isEqualToPickerHistoryItem(*entry)) {
            m_backHistoryBuffer.append(entry);
            while (m_maxHistoryLength > 0 && quint64(m_backHistoryBuffer.size()) > m_maxHistoryLength)
                m_backHistoryBuffer.removeFirst();
            RVLog(kInfoEvent, QStringLiteral("history: %1").arg(describe(m_backHistoryBuffer)));
        }
    }
    updateHistoryButtons();
}

void PWXLibraryPickerPaletteController::restoreHistoryEntry(const pf::Ref<PWXLibraryPickerHistoryItem>& entry,
                                                            quint64 state)
{
    // updateHistoryBuffer reads this state, so any call made while the entry is restored knows it
    // is a replay. The state returns to idle afterwards.
    m_historyState = state;
    entry->restorePicker(*this);
    m_historyState = kIdle;
}

void PWXLibraryPickerPaletteController::goBack(const QVariant&)
{
    if (!canGoBack() || m_historyState != kIdle)
        return;
    // Back [A, B, C] and forward [] become [A, B] and [C], and B is restored.
    m_forwardHistoryBuffer.append(m_backHistoryBuffer.takeLast());
    restoreHistoryEntry(m_backHistoryBuffer.last(), kGoingBack);
    updateHistoryButtons();
}

void PWXLibraryPickerPaletteController::goForward(const QVariant&)
{
    if (!canGoForward() || m_historyState != kIdle)
        return;
    pf::Ref<PWXLibraryPickerHistoryItem> entry = m_forwardHistoryBuffer.last();
    restoreHistoryEntry(entry, kGoingForward);
    // The entry leaves the forward buffer only after it is restored. The forward buffer is not
    // cleared meanwhile because the state is not idle.
    m_forwardHistoryBuffer.removeOne(entry);
    updateHistoryButtons();
}

void PWXLibraryPickerPaletteController::goBackOrForward(const QVariant& sender)
{
    auto* control = dynamic_cast<pf::SegmentedControl*>(pf::objectCast<pf::Reflective>(sender).get());
    if (!control)
        control = m_historySegmentedControl;
    // Segment 0 goes back; any other segment, or no control at all, goes forward.
    if (control && control->selectedSegment() == 0)
        goBack(sender);
    else
        goForward(sender);
}

void PWXLibraryPickerPaletteController::clearHistory(const QVariant&)
{
    m_backHistoryBuffer.clear();
    m_forwardHistoryBuffer.clear();
    // Recording after clearing leaves the current pick, if any, as the only back entry and
    // refreshes the buttons.
    updateHistoryBuffer();
}

void PWXLibraryPickerPaletteController::goToHistoryItem(const QVariant& sender)
{
    auto item = pf::objectCast<pf::MenuItem>(sender);
    auto entry = item ? pf::objectCast<PWXLibraryPickerHistoryItem>(item->representedObject()) : nullptr;
    if (!entry || m_historyState != kIdle)
        return;
    // Entries are found by identity, since the menu item holds the entry itself. Choosing the
    // present entry does nothing.
    if (const qsizetype i = m_backHistoryBuffer.indexOf(entry); i >= 0) {
        if (i == m_backHistoryBuffer.size() - 1)
            return;
        // The newer entries go onto the forward buffer, newest first.
        while (m_backHistoryBuffer.size() > i + 1)
            m_forwardHistoryBuffer.append(m_backHistoryBuffer.takeLast());
        // Take back [A, B, C, D] and choosing B: D then C go onto the forward buffer, leaving back
        // [A, B] with C nearest ahead, and B is restored.
        restoreHistoryEntry(entry, kGoingBack);
    } else if (const qsizetype j = m_forwardHistoryBuffer.indexOf(entry); j >= 0) {
        // From the chosen entry to the end, newest first onto the back buffer: the chosen
        // one ends up last, the present one.
        QList<pf::Ref<PWXLibraryPickerHistoryItem>> moving = m_forwardHistoryBuffer.mid(j);
        // Take forward [X, D, C], with C nearest, and choosing D: [D, C] is taken, C and then D
        // are appended to back, and forward is left as [X].
        m_forwardHistoryBuffer.remove(j, moving.size());
        for (auto it = moving.crbegin(); it != moving.crend(); ++it)
            m_backHistoryBuffer.append(*it);
        restoreHistoryEntry(entry, kGoingForward);
    } else {
        return;
    }
    updateHistoryButtons();
}

void PWXLibraryPickerPaletteController::validateHistory()
{
    // Entries whose library no longer holds their category or item are dropped from both buffers,
    // wherever they stand, including the present one.
    m_backHistoryBuffer.removeIf([](const auto& entry) { return !entry->isValid(); });
    m_forwardHistoryBuffer.removeIf([](const auto& entry) { return !entry->isValid(); });
    RVLog(kInfoEvent, QStringLiteral("history validated: %1").arg(describe(m_backHistoryBuffer)));
    updateHistoryButtons();
}

int PWXLibraryPickerPaletteController::numberOfItemsInMenu(pf::Menu& menu)
{
    if (&menu == m_backHistoryMenu.get())
        return int(m_backHistoryBuffer.size());
    if (&menu == m_forwardHistoryMenu.get())
        return int(m_forwardHistoryBuffer.size());
    // -1 for any menu that is not a history menu.
    return -1;
}

bool PWXLibraryPickerPaletteController::updateItem(pf::Menu& menu, pf::MenuItem& item, int index, bool shouldCancel)
{
    const bool back = &menu == m_backHistoryMenu.get();
    // Cancelling returns false. A menu that is not a history menu is left alone and reported as
    // done.
    if (shouldCancel || (!back && &menu != m_forwardHistoryMenu.get()))
        return !shouldCancel;
    const QList<pf::Ref<PWXLibraryPickerHistoryItem>>& buffer = back ? m_backHistoryBuffer : m_forwardHistoryBuffer;
    // The menus list newest first: with 4 entries, index 0 shows position 3 and index 3 shows
    // position 0. The tag keeps the buffer position.
    const int position = int(buffer.size()) - 1 - index;
    if (position < 0 || position >= buffer.size())
        return true;
    const pf::Ref<PWXLibraryPickerHistoryItem>& entry = buffer[position];
    item.setTitle(entry->displayString());
    item.setTag(position);
    item.setRepresentedObject(pf::toVariant(entry));
    item.setAction(QStringLiteral("goToHistoryItem:"));
    item.setTarget(this);
    item.setEnabled(true);
    item.setImage(entry->menuIcon());
    // Only the first back item, the present entry, is checked.
    item.setState(back && index == 0 ? pf::ControlState::On : pf::ControlState::Off);
    return true;
}
