// The Style tab's commands: components added, pasted, deleted and reordered, the style reset,
// cloned, locked, renamed and put in the library, and the validation of the tab's menus.
#include "styleeditor/VNQLStyleEditorController.h"

#include "styleeditor/VNQLStyleComponentController.h"

#include "frameworks/penwork/archiving/PWRasterizerPasteboard.h"
#include "frameworks/penwork/drawables/PWDrawableObject.h"
#include "frameworks/penwork/styles/PWStyle.h"
#include "frameworks/penwork/support/RVLog.h"
#include "library/PWXLibrary.h"
#include "library/PWXLibraryItem.h"
#include "library/PWXLibraryManagerWindowController.h"
#include "library/PWXLibraryRegistryShim.h"
#include "platform/foundation/Exception.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UndoManager.h"
#include "platform/foundation/Variant.h"
#include "platform/ui/Application.h"
#include "platform/ui/ApplicationDelegate.h"
#include "platform/ui/Button.h"
#include "platform/ui/Control.h"
#include "platform/ui/HelpManager.h"
#include "platform/ui/MenuItem.h"
#include "platform/ui/Pasteboard.h"
#include "platform/ui/PopUpButton.h"
#include "platform/ui/TextField.h"
#include "platform/ui/UserInterfaceItem.h"
#include "widgets/RVCollapsibleContainerView.h"

#include <QCoreApplication>

#include <limits>

namespace {

QString tr(const char* text)
{
    return QCoreApplication::translate("VNQLStyleEditorController", text);
}

// Pairs a menu tag with the name of the renderer class looked up at run time; the table below is
// searched by tag, not by position.
struct ComponentTag {
    qint64 tag;
    const char* className;
};

// The component menus' tags and the renderer each adds, in their stored order.
constexpr ComponentTag kComponentTags[] = {
    {0, "PWStroke"},
    {1, "PWFill"},
    {2, "PWRastGroup"},
    {3, "PWImageAdornment"},
    {4, "PWCIFilterRastGroup"},
    {5, "PWTextAdornment"},
    {6, "PWHatching"},
    {7, "PWArrowStroke"},
    {8, "PWPathDecorator"},
    {9, "PWFillPattern"},
    {10, "PWBlendGroup"},
    {11, "PWZigZagStroke"},
    {12, "PWZigZagFill"},
    {13, "PWRoughStroke"},
    {14, "PWXBridgeRasterizer"},
    {15, "PWXTunnelRasterizer"},
    {16, "PWGradientFill"},
    {17, "PWXTaggedStroke"},
    {18, "PWXTaperedStroke"},
    {19, "PWXCuttingAndEmbankmentRasterizer"},
    {20, "PWRepeatTransformGroup"},
    {21, "PWCIFilterTypeBlurGroup"},
    {26, "PWGloomGroup"},
    {27, "PWGloomGroup"},
    {22, "PWTilingFill"},
    {-1, ""},
};

// The tag a sender carries: a menu item's, or the selected item's of a pop-up, or a control's.
qint64 tagOfSender(const QVariant& sender, bool selectedItem)
{
    // Checked in order: a menu item's own tag; then, only when selectedItem is true, a pop-up's
    // selected item's tag, or -1 if nothing is selected; then any control's own tag; then the
    // sender itself when it is a number; else -1. For example, a plain QVariant(12) gives 12.
    if (pf::Ref<pf::MenuItem> item = pf::objectCast<pf::MenuItem>(sender))
        return item->tag();
    if (auto* popUp = qobject_cast<pf::PopUpButton*>(pf::Control::fromSender(sender)); popUp && selectedItem)
        return popUp->selectedItem() ? popUp->selectedItem()->tag() : -1;
    // A pop-up reaches this line when selectedItem is false, so its own tag is used rather than
    // its selected item's.
    if (pf::Control* control = pf::Control::fromSender(sender))
        return control->tag();
    return pf::isNumber(sender) ? sender.toLongLong() : -1;
}

} // namespace

// Maps a tag to a renderer class, or null. Tags missing from the table, such as 23, find nothing;
// 26 and 27 both give PWGloomGroup; -1 matches the closing row, whose empty name returns null. A
// name unknown at run time, or naming a class that is not a PWRasterizer subclass, also returns
// null.
const pf::Class* VNQLStyleEditorController::componentClassForStyleComponentTag(qint64 tag)
{
    // Tag 0 is the first row; every other tag is searched after it, first match winning.
    const ComponentTag* found = nullptr;
    if (tag == 0) {
        found = &kComponentTags[0];
    } else {
        // Stops at the first match because the loop tests found before each row.
        for (size_t row = 1; row < std::size(kComponentTags) && !found; ++row)
            if (kComponentTags[row].tag == tag)
                found = &kComponentTags[row];
    }
    if (!found || !*found->className)
        return nullptr;
    const pf::Class* cls = pf::Class::named(QString::fromLatin1(found->className));
    return cls && cls->isSubclassOf(PWRasterizer::staticClass()) ? cls : nullptr;
}

// Called after each change below; without an undo manager nothing is named.
void VNQLStyleEditorController::nameUndo(const QString& name)
{
    if (pf::UndoManager* manager = undoManager())
        manager->setActionName(name);
}

// --- Adding and pasting ----------------------------------------------------------------------

void VNQLStyleEditorController::addComponentAction(const QVariant& sender)
{
    // Uses a pop-up's selected item, so a component pop-up adds the chosen entry.
    addComponentForTag(tagOfSender(sender, true));
}

void VNQLStyleEditorController::addComponentWithTagOfSenderAction(const QVariant& sender)
{
    // Uses the sender's own tag even when it is a pop-up.
    addComponentForTag(tagOfSender(sender, false));
}

// Adds a new renderer of the tag's class to the shown style and rebuilds its panes. Any failed
// condition (unknown tag, no style, a locked or read-only style, or a created object that isn't a
// PWRasterizer) beeps, logs the tag and returns false.
bool VNQLStyleEditorController::addComponentForTag(qint64 tag)
{
    const pf::Class* cls = componentClassForStyleComponentTag(tag);
    pf::Ref<PWStyle> shown = style();
    if (cls && shown && !shown->locked() && !styleIsReadOnly()) {
        if (auto renderer = std::dynamic_pointer_cast<PWRasterizer>(cls->create())) {
            shown->addRenderer(renderer);
            // Rebuilt after adding so the new component gets its pane.
            buildUIForStyle(shown);
            nameUndo(QStringLiteral("%1 %2").arg(tr("Add"), renderer->displayName()));
            return true;
        }
    }
    pf::Application::beep();
    RVLog(kInfoEvent,
          QStringLiteral("a component (tag=%1) could not be added because its class wasn't recognised, or "
                         "because the style is locked or missing")
              .arg(tag));
    return false;
}

void VNQLStyleEditorController::pasteComponentAction(const QVariant&)
{
    pf::Ref<pf::Pasteboard> board = pf::Pasteboard::general();
    pf::Ref<PWRasterizer> renderer = board ? PWRasterizerPasteboard::rasterizerFromPasteboard(*board) : nullptr;
    RVLog(kInfoEvent,
          QStringLiteral("pasting rasterizer: %1").arg(renderer ? renderer->description() : QStringLiteral("(nil)")));
    pf::Ref<PWStyle> shown = style();
    // A refused paste returns quietly, without the beep that addComponentForTag gives; the attempt
    // was already logged above.
    if (!renderer || !shown || shown->locked() || styleIsReadOnly())
        return;
    shown->addRenderer(renderer);
    buildUIForStyle(shown);
    nameUndo(QStringLiteral("%1 %2").arg(tr("Paste"), renderer->displayName()));
}

// Reports whether the pasteboard holds a rasterizer and, when name is given, fills it with that
// rasterizer's display name; name is left untouched otherwise. A null pasteboard gives false.
bool VNQLStyleEditorController::canPasteComponentFrom(const pf::Pasteboard* pasteboard, QString* name) const
{
    pf::Ref<PWRasterizer> renderer =
        pasteboard ? PWRasterizerPasteboard::rasterizerFromPasteboard(*pasteboard) : nullptr;
    if (renderer && name)
        *name = renderer->displayName();
    return renderer != nullptr;
}

// --- Whole-style commands ----------------------------------------------------------------------

pf::Ref<PWStyle> VNQLStyleEditorController::applyStyleToSelection(const pf::Ref<PWStyle>& style)
{
    // Sets the style on each cached selected object, then shows the style read back from the last
    // object that has one, which need not be the argument. With no selection, or nothing read
    // back, the argument itself is shown and posted.
    PF_ASSERT(style, "style cannot be nil here");
    pf::Ref<PWStyle> result;
    for (const pf::Ref<PWDrawableObject>& object : std::as_const(mSelectionCache)) {
        object->setStyle(style);
        if (pf::Ref<PWStyle> back = object->style())
            result = back;
    }
    if (!result)
        result = style;
    setContent({result});
    // Listeners get the style actually shown, under the key style.
    pf::NotificationCenter::defaultCenter().post(kPWStyleInspectorDidCreateNewStyle, this,
                                                 {{QStringLiteral("style"), pf::toVariant(result)}});
    return result;
}

void VNQLStyleEditorController::resetStyleAction(const QVariant&)
{
    // A copy: the default style itself must never become the style of objects, or every
    // reset object and every new object would share (and edit) one style.
    pf::Ref<PWStyle> fresh = std::dynamic_pointer_cast<PWStyle>(PWStyle::defaultStyle()->mutableCopy());
    // If the copy is not a PWStyle, the reset does nothing.
    if (!fresh)
        return;
    applyStyleToSelection(fresh);
    nameUndo(tr("Reset Style"));
}

void VNQLStyleEditorController::cloneStyleAction(const QVariant&)
{
    pf::Ref<PWStyle> shown = style();
    if (!shown)
        return;
    pf::Ref<PWStyle> copy;
    // Paired with an enable call on both exits below; any new exit between them must switch the
    // provider on again too.
    PWStyle::disableNameProvider();
    try {
        copy = std::dynamic_pointer_cast<PWStyle>(shown->mutableCopy());
    } catch (...) {
        // The provider is switched on again whatever the copy did.
        PWStyle::enableNameProvider();
        throw;
    }
    PWStyle::enableNameProvider();
    if (!copy)
        return;
    applyStyleToSelection(copy);
    nameUndo(tr("Clone Style"));
}

void VNQLStyleEditorController::editableAction(const QVariant& sender)
{
    auto* box = qobject_cast<pf::Button*>(pf::Control::fromSender(sender));
    // A checkbox reads On as editable, so On writes locked 0 and Off writes 1; a non-button sender
    // is read as a bool.
    const bool on = box ? box->state() == pf::ControlState::On : pf::variantToBool(sender);
    setCommonValue(on ? 0 : 1, QStringLiteral("locked"));
    pf::Ref<PWStyle> shown = style();
    // The undo name is picked from the lock state read after the write, so locking gives Disable
    // Editing.
    nameUndo(shown && shown->locked() ? tr("Disable Editing") : tr("Allow Editing"));
}

void VNQLStyleEditorController::sharedAction(const QVariant& sender)
{
    pf::Control* control = pf::Control::fromSender(sender);
    // A control's object value is written as is; any other sender is itself the value.
    setCommonValue(control ? control->objectValue() : sender, QStringLiteral("styleSharable"));
}

void VNQLStyleEditorController::masterOpacityAction(const QVariant& sender)
{
    pf::Control* control = pf::Control::fromSender(sender);
    const QVariant value = control ? QVariant(control->doubleValue()) : sender;
    // A control always gives a double; a raw sender that isn't a number writes nothing.
    if (!pf::isNumber(value))
        return;
    setCommonValue(value, QStringLiteral("opacity"));
}

void VNQLStyleEditorController::renameAction(const QVariant&)
{
    // The same rule as the menu's: no renaming of a locked style or one in a locked library.
    pf::Ref<PWStyle> shown = style();
    if (shown && !shown->locked() && !styleIsReadOnly())
        setRenamingMode(true);
}

void VNQLStyleEditorController::nameFieldAction(const QVariant& sender)
{
    auto* field = qobject_cast<pf::TextField*>(pf::Control::fromSender(sender));
    const QString name = field ? field->stringValue() : sender.toString();
    pf::Ref<PWStyle> shown = style();
    // Only a non-empty name entered while renaming reaches a changeable style.
    if (m_renamingModeActive && shown && !name.isEmpty() && !shown->locked() && !styleIsReadOnly())
        shown->setName(name);
    // Renaming always ends and the shown name is reset from the style, so an empty or refused
    // entry reverts to the old name.
    setRenamingMode(false);
    if (shown)
        setName(shown->name());
}

// --- Library ---------------------------------------------------------------------------------------

void VNQLStyleEditorController::addToLibraryAction(const QVariant&)
{
    pf::Ref<PWStyle> shown = style();
    if (!shown)
        return;
    pf::Ref<PWXLibraryItem> item = PWXLibraryRegistryShim::registerStyleInLibraries(shown);
    if (!item)
        return;
    // The selection takes the style held by the registered item, read back rather than assumed to
    // be the shown one; a null item or a non-PWStyle style changes nothing.
    if (auto registered = std::dynamic_pointer_cast<PWStyle>(item->style()))
        applyStyleToSelection(registered);
}

void VNQLStyleEditorController::revealInLibraryAction(const QVariant&)
{
    pf::Ref<PWStyle> shown = style();
    if (!shown)
        return;
    pf::Ref<PWXLibraryManagerWindowController> manager = PWXLibraryManagerWindowController::sharedLibraryManager();
    // The window is shown only when the manager found the item by the style's unique key.
    if (manager && manager->showItemWithUniqueID(shown->uniqueKey(), true))
        manager->showWindow();
}

void VNQLStyleEditorController::resetStyleNumberingAction(const QVariant&)
{
    if (pf::Ref<PWXLibrary> library = PWXLibrary::defaultUserLibrary())
        library->resetAdHocStyleName();
}

void VNQLStyleEditorController::defaultLibrarySelectAction(const QVariant& sender)
{
    pf::Ref<pf::MenuItem> item = pf::objectCast<pf::MenuItem>(sender);
    // The library comes from the menu item's represented object; any other sender, or an object
    // that isn't a PWXLibrary, does nothing.
    if (auto library = item ? pf::objectCast<PWXLibrary>(item->representedObject()) : nullptr)
        PWXLibrary::setDefaultUserLibrary(library);
}

void VNQLStyleEditorController::collapseAllAction(const QVariant&)
{
    if (mStyleComponentStackView)
        mStyleComponentStackView->collapseAll();
}

void VNQLStyleEditorController::expandAllAction(const QVariant&)
{
    if (mStyleComponentStackView)
        mStyleComponentStackView->expandAll();
}

void VNQLStyleEditorController::toggleDrawingUnitsDisplayAction(const QVariant&)
{
    // validateUserInterfaceItem shows this flag as the menu item's check state.
    setShowsDrawingUnits(!m_displaysDrawingUnits);
}

void VNQLStyleEditorController::styleEditorHelpAction(const QVariant&)
{
    // The menu item is enabled only when the application delegate responds to showHelpItemNamed:.
    pf::HelpManager::showHelpItemNamedByApplicationDelegate(QStringLiteral("the-styles-tab"));
}

// --- Deleting and reordering through the stack ---------------------------------------------------

void VNQLStyleEditorController::containerViewDidRemoveSubview(RVCollapsibleContainerView&, pf::View* view)
{
    // The removed view is a collapsible container whose first hosted view belongs to a pane;
    // anything else, or a container with nothing hosted, is ignored.
    auto* removed = qobject_cast<RVCollapsibleContainerView*>(view);
    const QList<pf::View*> hosted = removed ? removed->hostedViews() : QList<pf::View*>();
    VNQLStyleComponentController* pane = hosted.isEmpty() ? nullptr : subcontrollerForView(hosted.first());
    if (!pane)
        return;
    auto renderer = std::dynamic_pointer_cast<PWRasterizer>(pane->representedComponent());
    // The name is taken before the renderer leaves its container and is empty when the pane has no
    // renderer, which still detaches the pane.
    const QString name = renderer ? renderer->displayName() : QString();
    if (renderer)
        renderer->removeFromContainer();
    detachPane(pane);
    for (qsizetype i = 0; i < mSubControllers.size(); ++i)
        if (mSubControllers[i].get() == pane) {
            // Kept to the end of the turn: the pane's own action may be what closed it.
            pf::Ref<VNQLStyleComponentController> keep = mSubControllers.takeAt(i);
            // A no-op task whose only job is to hold the last reference until the run loop runs
            // it.
            pf::RunLoop::main().perform([keep] {}, 0);
            break;
        }
    nameUndo(QStringLiteral("%1 %2").arg(tr("Delete"), name));
}

// Panes are listed in the reverse of the render list. With count 4, view position 0 is render
// index 3 and position 3 is index 0; a count of zero or less, or kNotFound, gives 0.
int VNQLStyleEditorController::renderIndexForViewPosition(qint64 count, qint64 position)
{
    if (count <= 0 || position == qint64(RVCollapsibleContainerView::kNotFound))
        return 0;
    return int(count - 1 - position);
}

int VNQLStyleEditorController::renderIndexForDropPosition(qint64 count, qint64 position)
{
    // The dropped pane stands at `position` among count + 1 panes once it is in.
    if (count <= 0 || position < 0 || position == qint64(RVCollapsibleContainerView::kNotFound))
        return 0;
    // Counts from the end and clamps: with count 3, position 0 gives 3, an append at the end of
    // the list; position 3 gives 0, and position 5 clamps to 0.
    return int(std::clamp<qint64>(count - position, 0, count));
}

void VNQLStyleEditorController::containerViewDidMoveSubview(RVCollapsibleContainerView&, pf::View* view, int index)
{
    RVLog(kReactiveEvent,
          QStringLiteral("containerView:didMoveSubview:toIndex: with sub=%1, index=%2")
              .arg(view ? view->objectName() : QString())
              .arg(index));
    // Only a pane found for the moved hosting view is handled; other views are ignored.
    VNQLStyleComponentController* pane = subcontrollerForHostingView(qobject_cast<RVCollapsibleContainerView*>(view));
    if (!pane)
        return;
    auto renderer = std::dynamic_pointer_cast<PWRasterizer>(pane->representedComponent());
    PWRastGroup* group = renderer ? renderer->container() : nullptr;
    PF_ASSERT(group, "expected parent of rasterizer to be a rast group");
    const int current = group->indexOfRenderer(renderer.get());
    PF_ASSERT(current >= 0, "inconsistent state: parent does not contain child");
    // The view index is mapped with the group's own count, so a move inside a nested group is
    // placed within that group.
    const int wanted = renderIndexForViewPosition(group->countOfRenderList(), index);
    PF_ASSERT(wanted >= 0 && wanted < group->countOfRenderList(), "bad index %d", wanted);
    // An unchanged position neither moves the renderer nor names an undo.
    if (wanted != current) {
        group->moveRendererAtIndex(current, wanted);
        nameUndo(tr("Change Style Component Order"));
    }
}

namespace {
// Depth-first search of the group's render list and every group nested in it; the group is not
// counted as holding itself.
bool groupHolds(const PWRastGroup* group, const PWRasterizer* renderer)
{
    for (const pf::Ref<PWRasterizer>& child : group->renderList()) {
        if (child.get() == renderer)
            return true;
        if (auto* sub = dynamic_cast<const PWRastGroup*>(child.get()); sub && groupHolds(sub, renderer))
            return true;
    }
    return false;
}
} // namespace

bool VNQLStyleEditorController::containerViewWillAcceptDroppedView(RVCollapsibleContainerView& destination,
                                                                   pf::View* view, int index)
{
    VNQLStyleComponentController* moving = subcontrollerForHostingView(qobject_cast<RVCollapsibleContainerView*>(view));
    if (!moving)
        return false;
    auto renderer = std::dynamic_pointer_cast<PWRasterizer>(moving->representedComponent());
    PWRastGroup* group = nullptr;
    // The top stack stands for the style itself; any other destination is a pane whose component
    // must be a group.
    if (&destination == mStyleComponentStackView.data())
        group = style().get();
    else if (VNQLStyleComponentController* host = subcontrollerForHostingView(&destination))
        group = dynamic_cast<PWRastGroup*>(host->representedComponent().get());
    PF_ASSERT(group, "expected destination to be a group");
    if (!renderer)
        return false;
    // A group never goes into itself or into a group inside it.
    if (auto* movingGroup = dynamic_cast<PWRastGroup*>(renderer.get());
        movingGroup && (movingGroup == group || groupHolds(movingGroup, group)))
        return false;
    // A locked destination refuses the drop before anything is changed.
    if (group->locked())
        return false;
    // The target is computed from the destination's count before the renderer leaves its old
    // group; the assertion below requires that group not to be the destination, so the count is
    // unaffected.
    const int target = renderIndexForDropPosition(group->countOfRenderList(), index);
    PF_ASSERT(group->indexOfRenderer(renderer.get()) < 0,
              "unexpected inconsistency: rasterizer is already contained by this group");
    pf::Ref<PWRasterizer> keep = renderer;
    keep->removeFromContainer();
    // Clamped again to the count at insert time.
    group->insertObjectInRenderListAtIndex(keep, std::min(target, group->countOfRenderList()));
    detachPane(moving);
    for (qsizetype i = 0; i < mSubControllers.size(); ++i)
        if (mSubControllers[i].get() == moving) {
            pf::Ref<VNQLStyleComponentController> kept = mSubControllers.takeAt(i);
            pf::RunLoop::main().perform([kept] {}, 0);
            break;
        }
    // The panes are rebuilt from the model, since the dropped pane was detached rather than moved.
    rebuildUI();
    nameUndo(tr("Change Style Component Order"));
    // Returns false even after a move: the model has been changed here and the stack was rebuilt
    // from it.
    return false;
}

// --- Menu validation ---------------------------------------------------------------------------------

bool VNQLStyleEditorController::validateUserInterfaceItem(pf::UserInterfaceItem& item)
{
    const QString action = item.action();
    pf::Ref<PWStyle> shown = style();
    // One rule for the editing commands: a style is shown, unlocked and not read-only.
    const bool changeable = shown && !shown->locked() && !styleIsReadOnly();
    if (action == QLatin1String("addComponentWithTagOfSenderAction:") || action == QLatin1String("addComponentAction:"))
        return changeable && componentClassForStyleComponentTag(item.tag()) != nullptr;
    if (action == QLatin1String("toggleDrawingUnitsDisplayAction:")) {
        item.setState(m_displaysDrawingUnits ? pf::ControlState::On : pf::ControlState::Off);
        return true;
    }
    // Revealing needs a library for the style and adding needs the opposite, so at most one of the
    // two is enabled.
    if (action == QLatin1String("revealInLibraryAction:"))
        return styleLibrary() != nullptr;
    if (action == QLatin1String("renameAction:") || action == QLatin1String("deleteComponentAction:"))
        return changeable;
    if (action == QLatin1String("pasteComponentAction:")) {
        QString name;
        pf::Ref<pf::Pasteboard> board = pf::Pasteboard::general();
        const bool canPaste = canPasteComponentFrom(board.get(), &name);
        // The title names the pasteable component, as Paste Component followed by its display name
        // in parentheses, and falls back to the bare title.
        item.setTitle(canPaste ? QStringLiteral("%1 (%2)").arg(tr("Paste Component"), name) : tr("Paste Component"));
        return canPaste && changeable;
    }
    if (action == QLatin1String("addToLibraryAction:"))
        return shown && styleLibrary() == nullptr;
    if (action == QLatin1String("defaultLibrarySelectAction:")) {
        pf::Ref<PWXLibrary> library = pf::objectCast<PWXLibrary>(item.representedObject());
        item.setState(library && library == PWXLibrary::defaultUserLibrary() ? pf::ControlState::On
                                                                             : pf::ControlState::Off);
        return true;
    }
    if (action == QLatin1String("resetStyleAction:"))
        return !mSelectionCache.isEmpty() && !mStyleList.isEmpty();
    if (action == QLatin1String("cloneStyleAction:"))
        return shown != nullptr;
    if (action == QLatin1String("styleEditorHelpAction:")) {
        pf::Application* application = pf::Application::shared();
        pf::ApplicationDelegate* delegate = application ? application->delegate() : nullptr;
        return delegate && delegate->respondsTo(QStringLiteral("showHelpItemNamed:"));
    }
    // Any action not listed here is enabled.
    return true;
}
