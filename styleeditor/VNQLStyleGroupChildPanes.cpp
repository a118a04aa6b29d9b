/*
 * Keeps the child panes of a style group pane and runs the group's paste command. Child panes are
 * held only as weak references, so panes() returns just those still alive, and lock state is
 * passed on to each of them. Pasting reads a rasterizer from the general pasteboard, refuses
 * groups and locked or read-only styles, adds it to the group's PWRastGroup, rebuilds the editor
 * UI and names the undo step. The menu item made by addPasteItem is checked by validatePasteItem,
 * which uses the same non-group test as pasteIntoGroup through canPasteComponentFrom.
 */
#include "styleeditor/VNQLStyleGroupChildPanes.h"

#include "styleeditor/VNQLStyleComponentController.h"
#include "styleeditor/VNQLStyleEditorController.h"

#include "frameworks/penwork/archiving/PWRasterizerPasteboard.h"
#include "frameworks/penwork/styles/PWRastGroup.h"
#include "frameworks/penwork/styles/PWStyle.h"
#include "platform/foundation/UndoManager.h"
#include "platform/ui/Menu.h"
#include "platform/ui/MenuItem.h"
#include "platform/ui/Pasteboard.h"
#include "platform/ui/UserInterfaceItem.h"
#include "widgets/RVCollapsibleContainerView.h"

#include <QCoreApplication>

namespace {
// All user-visible strings here share the "VNQLStyleGroupChildPanes" translation context.
QString tr(const char* text)
{
    return QCoreApplication::translate("VNQLStyleGroupChildPanes", text);
}

// A null pasteboard gives null rather than being dereferenced; otherwise the result is whatever
// rasterizer the pasteboard decodes, which may also be null.
pf::Ref<PWRasterizer> pasteboardRenderer(const pf::Pasteboard* pasteboard)
{
    return pasteboard ? PWRasterizerPasteboard::rasterizerFromPasteboard(*pasteboard) : nullptr;
}
} // namespace

// Null panes are ignored. shared_from_this needs the pane to be owned by a std::shared_ptr
// already; the list keeps only a weak reference, so it does not keep panes alive.
void VNQLStyleGroupChildPanes::append(VNQLStyleComponentController* pane)
{
    if (pane)
        m_panes.append(std::static_pointer_cast<VNQLStyleComponentController>(pane->shared_from_this()));
}

// Expired entries stay in m_panes and are only left out of the result, so the count can shrink
// between calls without any removal.
QList<VNQLStyleComponentController*> VNQLStyleGroupChildPanes::panes() const
{
    QList<VNQLStyleComponentController*> live;
    for (const auto& weak : m_panes)
        if (auto pane = weak.lock())
            live.append(pane.get());
    return live;
}

// Works on a fresh snapshot from panes(), so destroyed panes get no call.
void VNQLStyleGroupChildPanes::passStatesForLock(bool locked, bool enabled) const
{
    for (VNQLStyleComponentController* pane : panes())
        pane->setStatesForLock(locked, enabled);
}

// Skips the rebuild while the group pane is still starting observation, so setting up observers
// does not rebuild the whole UI; with no editor nothing happens.
void VNQLStyleGroupChildPanes::renderListChanged(VNQLStyleComponentController& groupPane)
{
    if (groupPane.isStartingObservation())
        return;
    if (VNQLStyleEditorController* editor = groupPane.styleEditorController())
        editor->rebuildUI();
}

// name is optional: it gets the rasterizer's display name, or an empty string when the pasteboard
// holds none. A PWRastGroup on the pasteboard still fills in its name but returns false.
bool VNQLStyleGroupChildPanes::canPasteComponentFrom(const pf::Pasteboard* pasteboard, QString* name)
{
    pf::Ref<PWRasterizer> renderer = pasteboardRenderer(pasteboard);
    if (name)
        *name = renderer ? renderer->displayName() : QString();
    return renderer && !dynamic_cast<PWRastGroup*>(renderer.get());
}

// Every failed check returns false before anything changes; a renderer named "Hatch" gives the
// undo title "Paste Hatch".
bool VNQLStyleGroupChildPanes::pasteIntoGroup(VNQLStyleComponentController& groupPane)
{
    pf::Ref<pf::Pasteboard> board = pf::Pasteboard::general();
    pf::Ref<PWRasterizer> renderer = pasteboardRenderer(board.get());
    auto* group = dynamic_cast<PWRastGroup*>(groupPane.representedComponent().get());
    VNQLStyleEditorController* editor = groupPane.styleEditorController();
    pf::Ref<PWStyle> style = editor ? editor->style() : nullptr;
    // Groups never go into groups: the menu offers only what may be pasted.
    if (!renderer || dynamic_cast<PWRastGroup*>(renderer.get()) || !group || !style || style->locked()
        || editor->styleIsReadOnly())
        return false;
    // The UI is rebuilt after the renderer is added, so the new child shows up as a pane.
    group->addRenderer(renderer);
    editor->rebuildUI();
    // Without an undo manager the change still happens, just with no action name.
    if (pf::UndoManager* undo = groupPane.dataSourceUndoManager())
        undo->setActionName(QStringLiteral("%1 %2").arg(tr("Paste"), renderer->displayName()));
    return true;
}

// The title always changes: "Paste Component (name)" when something can be pasted, plain "Paste
// Component" otherwise. The return value enables the item only if there is a style and it is
// neither locked nor read-only.
bool VNQLStyleGroupChildPanes::validatePasteItem(VNQLStyleComponentController& groupPane, pf::UserInterfaceItem& item)
{
    QString name;
    pf::Ref<pf::Pasteboard> board = pf::Pasteboard::general();
    const bool canPaste = canPasteComponentFrom(board.get(), &name);
    item.setTitle(canPaste ? QStringLiteral("%1 (%2)").arg(tr("Paste Component"), name) : tr("Paste Component"));
    VNQLStyleEditorController* editor = groupPane.styleEditorController();
    return canPaste && editor && editor->style() && !editor->styleIsLocked() && !editor->styleIsReadOnly();
}

// The item targets the given group pane, so kPasteAction is sent to that pane.
void VNQLStyleGroupChildPanes::addPasteItem(VNQLStyleComponentController& groupPane, pf::Menu& menu)
{
    pf::Ref<pf::MenuItem> item = pf::MenuItem::make(tr("Paste Component"), kPasteAction);
    item->setTarget(&groupPane);
    menu.addItem(item);
}

// Sets the title only when a hosting view exists and name converts to QString; otherwise nothing
// changes.
void VNQLStyleGroupChildPanes::showDisplayName(VNQLStyleComponentController& groupPane, const QVariant& name)
{
    if (RVCollapsibleContainerView* container = groupPane.hostingView(); container && name.canConvert<QString>())
        container->setTitle(name.toString());
}
