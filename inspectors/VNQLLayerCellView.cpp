/*
 * Shows one layer's row in the layers panel. The constructor builds the controls for a
 * 240-point-wide cell, and setObjectValue binds the cell to a layer. Binding observes six keys
 * with an initial report, so refreshKey fills every control at once, and it subscribes to the
 * notifications that change the summary line. User actions write to the layer, name the undo step
 * and ask the controller to reload the row on a later run-loop pass. The layer's change reports
 * then come back through refreshKey to update the controls. validateUserInterfaceItem and
 * updateRowContextualMenu decide which commands the bound layer gets, with what titles, and
 * whether they are enabled.
 */
#include "inspectors/VNQLLayerCellView.h"

#include "drawing/VNQLSlicesLayer.h"
#include "frameworks/penwork/layers/PWDrawing.h"
#include "frameworks/penwork/layers/PWGridLayer.h"
#include "frameworks/penwork/layers/PWGuideLayer.h"
#include "frameworks/penwork/layers/PWLayerGroup.h"
#include "frameworks/penwork/layers/PWObjectDrawingLayer.h"
#include "frameworks/penwork/support/RVUndoManager.h"
#include "inspectors/PWLayer+VNQLAuxiliaryInfoString.h"
#include "inspectors/PWLayer+VNQLLayerIcons.h"
#include "inspectors/VNQLLayerOpacityPopoverController.h"
#include "inspectors/VNQLLayersController.h"
#include "inspectors/VNQLRowControls.h"
#include "platform/foundation/ClassBuilder.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Alert.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Button.h"
#include "platform/ui/ColorWell.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Menu.h"
#include "platform/ui/MenuItem.h"
#include "platform/ui/Popover.h"
#include "platform/ui/TextField.h"
#include "platform/ui/UserInterfaceItem.h"
#include "widgets/Color+VNQLApplicationColors.h"
#include "widgets/RVAugmentedButton.h"

#include <QCoreApplication>
#include <QGuiApplication>

namespace {

// The layer keys observed while bound. refreshKey has a branch for each of these six names, and a
// key added here needs a branch there too, or its changes reach the cell and are dropped.
const QStringList kObservedKeys = {QStringLiteral("layerName"),       QStringLiteral("locked"),
                                   QStringLiteral("visible"),         QStringLiteral("auxiliaryInfoString"),
                                   QStringLiteral("selectionColour"), QStringLiteral("alpha")};

// Reads a sender as an on/off button. Any sender that is not a pf::Button counts as off, so
// lockAction and visibleAction would pass false for it.
bool isOn(const QVariant& sender)
{
    if (pf::Control* control = pf::Control::fromSender(sender))
        if (auto* button = qobject_cast<pf::Button*>(control))
            return button->state() == pf::ControlState::On;
    return false;
}

} // namespace

// Registers the action methods under the name strings that the controls' setAction calls and the
// menu items use, so those strings must match these exactly; validateUserInterfaceItem falls back
// to respondsTo for names it does not handle itself.
PF_DEFINE_CLASS(VNQLLayerCellView, pf::TableCellView)
{
    using Self = VNQLLayerCellView;
    b.method("nameAction:", &Self::nameAction);
    b.method("selectionColourAction:", &Self::selectionColourAction);
    b.method("lockAction:", &Self::lockAction);
    b.method("visibleAction:", &Self::visibleAction);
    b.method("toggleVisibleAction:", &Self::toggleVisibleAction);
    b.method("toggleLockAction:", &Self::toggleLockAction);
    b.method("deleteAction:", &Self::deleteAction);
    b.method("duplicateAction:", &Self::duplicateAction);
    b.method("clearGuidesAction:", &Self::clearGuidesAction);
    b.method("showGridOptionsAction:", &Self::showGridOptionsAction);
    b.method("showDrawingOptionsAction:", &Self::showDrawingOptionsAction);
    b.method("exportSlicesAction:", &Self::exportSlicesAction);
    b.method("makeActiveAction:", &Self::makeActiveAction);
    b.method("toggleGraphPaperSnappingAction:", &Self::toggleGraphPaperSnappingAction);
    b.method("opacityAction:", &Self::opacityAction);
    b.method("selectNameForEditingAction:", &Self::selectNameForEditingAction);
}

// Frames assume a 240 by 50 cell. For example, the name field runs from x 28 and is 146 wide (240
// - 28 - 66), ending at 174, which leaves room for the visibility, lock and colour controls at x
// 178, 198 and 218.
VNQLLayerCellView::VNQLLayerCellView(QWidget* parent) : pf::TableCellView(QRectF(0, 0, 240, 50), parent)
{
    // Flipped: y grows downwards. Right-hand controls keep their distance from the right edge.
    const double width = 240;
    mIconView = new pf::ImageView(this);
    mIconView->setFrame(QRectF(2, 6, 22, 22));
    mIconView->setImageScaling(pf::ImageScaling::ProportionallyUpOrDown);

    mNameField = VNQLRowControls::nameField(this, this, QStringLiteral("nameAction:"));
    // The name field is width-sizable, so it takes any extra row width, while the right-hand
    // controls keep their offsets.
    mNameField->setFrame(QRectF(28, 4, width - 28 - 66, 22));
    mNameField->setAutoresizingMask(pf::ViewWidthSizable);

    mAuxInfoField = pf::TextField::label(QString(), this);
    // The summary line is 186 wide (240 - 28 - 26), so it stops before the delete button at x 218
    // on the row below the name.
    mAuxInfoField->setFrame(QRectF(28, 27, width - 28 - 26, 16));
    mAuxInfoField->setAutoresizingMask(pf::ViewWidthSizable);
    QFont small = mAuxInfoField->font();
    small.setPointSizeF(pf::Font::interfaceSize(10));
    mAuxInfoField->setFont(small);
    // Names and summaries longer than the row are shortened in the middle, keeping how they
    // begin and end ("Background…Photo"), and shown whole in their tool tips.
    mNameField->cell()->setLineBreakMode(pf::LineBreakByTruncatingMiddle);
    mAuxInfoField->cell()->setLineBreakMode(pf::LineBreakByTruncatingMiddle);

    mVisibleCheckbox = new RVAugmentedButton(this);
    // As a toggle, the button shows its alternate image when on, which setLayerVisible and
    // setAlpha rely on: hidden image off, show or partial-opacity image on.
    mVisibleCheckbox->setButtonType(pf::ButtonType::Toggle);
    mVisibleCheckbox->setBordered(false);
    mVisibleCheckbox->setImage(pf::Image::imageNamed(QStringLiteral("VN_Layer_Hidden-Template")));
    mVisibleCheckbox->setAlternateImage(pf::Image::imageNamed(QStringLiteral("VN_Layer_Show-Template")));
    mVisibleCheckbox->setImagePosition(pf::CellImagePosition::ImageOnly);
    mVisibleCheckbox->setFrame(QRectF(width - 62, 6, 18, 18));
    mVisibleCheckbox->setAutoresizingMask(pf::ViewMinXMargin);
    mVisibleCheckbox->setTarget(this);
    mVisibleCheckbox->setAction(QStringLiteral("visibleAction:"));
    // The right-click opacity popover is attached only for object drawing layers, in bindLayer.
    mVisibleCheckbox->setToolTip(tr("Show or hide the layer (right-click for opacity)"));

    mLockCheckbox = VNQLRowControls::imageToggle(QStringLiteral("VN_Layer_Locked-Template"),
                                                 QStringLiteral("VN_Layer_Unlocked-Template"), this);
    mLockCheckbox->setFrame(QRectF(width - 42, 6, 18, 18));
    mLockCheckbox->setAutoresizingMask(pf::ViewMinXMargin);
    mLockCheckbox->setTarget(this);
    mLockCheckbox->setAction(QStringLiteral("lockAction:"));
    mLockCheckbox->setToolTip(tr("Lock or unlock the layer"));

    mSelectionColourWell = new pf::ColorWell(this);
    mSelectionColourWell->setFrame(QRectF(width - 22, 7, 16, 16));
    mSelectionColourWell->setAutoresizingMask(pf::ViewMinXMargin);
    mSelectionColourWell->setTarget(this);
    mSelectionColourWell->setAction(QStringLiteral("selectionColourAction:"));
    mSelectionColourWell->setToolTip(tr("Selection colour"));

    mDeleteButton = new pf::Button(this);
    mDeleteButton->setBordered(false);
    mDeleteButton->setImage(pf::Image::imageNamed(QStringLiteral("VN_Layer_Delete-Template")));
    mDeleteButton->setImagePosition(pf::CellImagePosition::ImageOnly);
    mDeleteButton->setFrame(QRectF(width - 22, 28, 16, 16));
    mDeleteButton->setAutoresizingMask(pf::ViewMinXMargin);
    mDeleteButton->setTarget(this);
    mDeleteButton->setAction(QStringLiteral("deleteAction:"));
    mDeleteButton->setToolTip(tr("Delete the layer"));
}

// Drops the observations bindLayer registered on the layer and in the notification centre before
// the cell goes away.
VNQLLayerCellView::~VNQLLayerCellView()
{
    unbindLayer();
}

void VNQLLayerCellView::setLayersController(VNQLLayersController* controller)
{
    // The controller is kept weakly. A null controller clears it and leaves the fonts as they are.
    mLayersController = controller ? controller->ref<VNQLLayersController>() : nullptr;
    if (controller)
        setFontsForSmallSize(controller->compactRows());
}

// --- Binding ------------------------------------------------------------------------------------------

void VNQLLayerCellView::setObjectValue(const QVariant& value)
{
    // A value that is not a layer gives a null Ref. The base cell then receives an empty QVariant
    // instead of that value, and the cell unbinds.
    pf::Ref<PWLayer> layer = pf::fromVariant<pf::Ref<PWLayer>>(value);
    pf::TableCellView::setObjectValue(layer ? value : QVariant());
    // Setting the already bound layer again returns early, so its observers are not registered a
    // second time.
    if (layer == mRepresentedObject)
        return;
    unbindLayer();
    if (layer)
        bindLayer(layer);
}

// Does nothing when unbound, so both the destructor and setObjectValue may call it freely.
void VNQLLayerCellView::unbindLayer()
{
    if (!mRepresentedObject)
        return;
    mRepresentedObject->removeObserver(this);
    pf::NotificationCenter::defaultCenter().removeObserver(this, QString(), mRepresentedObject.get());
    mRepresentedObject.reset();
}

void VNQLLayerCellView::bindLayer(const pf::Ref<PWLayer>& layer)
{
    // Must be set before isDrawingRow, which reads it.
    mRepresentedObject = layer;
    const bool drawingRow = isDrawingRow();
    mLockCheckbox->setHidden(drawingRow);
    mVisibleCheckbox->setHidden(drawingRow);
    // Hidden for the drawing row or a layer that may not be deleted. setLocked recomputes this
    // with the lock state added when the initial lock report arrives.
    mDeleteButton->setHidden(drawingRow || !layer->layerMayBeDeleted());

    auto& centre = pf::NotificationCenter::defaultCenter();
    // The block holds a guarded pointer and does nothing once the cell is destroyed.
    QPointer<VNQLLayerCellView> self(this);
    for (const QString& name : PWLayerVNQLAuxiliaryInfoString::notificationNamesAffectingAuxiliaryInfo(*layer))
        centre.addObserver(
            this,
            [self](const pf::Notification&) {
                if (self)
                    self->updateAuxiliaryInfoView();
            },
            name, layer.get());

    // With ObservingInitial, each key reports at once, so binding itself sets the name, lock,
    // visibility, summary, colour and alpha without a separate fill step.
    for (const QString& key : kObservedKeys)
        layer->addObserver(this, key, pf::ObservingNew | pf::ObservingInitial);
    // The icon is not among the observed keys, so it is set once per binding.
    setIcon(PWLayerVNQLLayerIcons::iconForLayer(*layer));
    if (auto controller = layersController())
        setFontsForSmallSize(controller->compactRows());

    // Only object drawing layers get the delegate and the controller's shared opacity popover.
    // Other layers clear both, so a cell reused from such a row does not keep its popover.
    if (dynamic_cast<PWObjectDrawingLayer*>(layer.get())) {
        mVisibleCheckbox->setDelegate(this);
        mVisibleCheckbox->setPopoverTarget(this);
        mVisibleCheckbox->setPopoverAction(QStringLiteral("opacityAction:"));
        mVisibleCheckbox->setPopover(layersController() ? layersController()->opacityPopover() : nullptr);
    } else {
        mVisibleCheckbox->setDelegate(nullptr);
        mVisibleCheckbox->setPopover(nullptr);
    }
}

// The object and change dictionary are ignored; refreshKey re-reads the current value from the
// bound layer.
void VNQLLayerCellView::observeValueForKeyPath(const QString& keyPath, pf::Reflective*, const QVariantMap&, void*)
{
    refreshKey(keyPath);
}

void VNQLLayerCellView::refreshKey(const QString& key)
{
    const pf::Ref<PWLayer> layer = mRepresentedObject;
    // Reports arriving while unbound are ignored.
    if (!layer)
        return;
    if (key == QLatin1String("layerName"))
        setLayerName(layer->layerName());
    else if (key == QLatin1String("locked"))
        setLocked(layer->locked());
    else if (key == QLatin1String("visible"))
        setLayerVisible(layer->visible());
    else if (key == QLatin1String("auxiliaryInfoString"))
        updateAuxiliaryInfoView();
    else if (key == QLatin1String("selectionColour"))
        setSelectionColour(layer->selectionColour());
    else if (key == QLatin1String("alpha"))
        setAlpha(layer->alpha());
}

bool VNQLLayerCellView::isDrawingRow() const
{
    // The drawing row is the one whose represented object is the PWDrawing itself, not a layer
    // inside it.
    return mRepresentedObject && dynamic_cast<PWDrawing*>(mRepresentedObject.get());
}

// --- Shown values -----------------------------------------------------------------------------------------------

void VNQLLayerCellView::setLayerName(const QString& name)
{
    mNameField->setStringValue(name);
    mNameField->setToolTip(name);
}

void VNQLLayerCellView::setLocked(bool locked)
{
    mLockCheckbox->setState(locked ? pf::ControlState::On : pf::ControlState::Off);
    // A locked layer's name can't be edited and is drawn grey, together with the summary line.
    mNameField->setEnabled(!locked);
    mNameField->setEditable(!locked);
    const pf::Color text = locked ? pf::Color(QColor(Qt::gray)) : VNQLUnselectedTitleTextColour();
    mNameField->setTextColor(text);
    mAuxInfoField->setTextColor(text);
    mIconView->setEnabled(!locked);
    // Hidden when locked, on the drawing row, when unbound, or when the layer forbids deletion;
    // unlocking shows it again only if none of the others hold.
    mDeleteButton->setHidden(locked || isDrawingRow() || !mRepresentedObject
                             || !mRepresentedObject->layerMayBeDeleted());
}

void VNQLLayerCellView::setLayerVisible(bool visible)
{
    mVisibleCheckbox->setState(visible ? pf::ControlState::On : pf::ControlState::Off);
}

void VNQLLayerCellView::setAuxiliaryInfoString(const QString& summary)
{
    mAuxInfoField->setStringValue(summary);
    mAuxInfoField->setToolTip(summary);
}

void VNQLLayerCellView::updateAuxiliaryInfoView()
{
    const QString summary =
        mRepresentedObject ? PWLayerVNQLAuxiliaryInfoString::auxiliaryInfoString(*mRepresentedObject) : QString();
    // An empty summary hides the field instead of leaving a blank line.
    mAuxInfoField->setHidden(summary.isEmpty());
    setAuxiliaryInfoString(summary);
}

void VNQLLayerCellView::setSelectionColour(const QColor& colour)
{
    // An invalid colour means the layer has none: the well is hidden, and white only fills its
    // value.
    mSelectionColourWell->setColor(pf::Color(colour.isValid() ? colour : QColor(Qt::white)));
    mSelectionColourWell->setHidden(!colour.isValid());
    // This also runs on the initial report during binding, so the controller hears of each newly
    // bound layer's colour as well as later changes.
    if (auto controller = layersController(); controller && mRepresentedObject)
        controller->selectionColourChangedForLayer(mRepresentedObject.get());
}

void VNQLLayerCellView::setIcon(const QImage& icon)
{
    // A null icon leaves whatever image the view already shows.
    if (!icon.isNull())
        mIconView->setImage(pf::Image::fromQImage(icon));
}

void VNQLLayerCellView::setAlpha(double alpha)
{
    // The popover is shared through the controller. Its controls are moved only while it is shown
    // and its content targets this cell, so another row's open popover keeps its value.
    if (auto controller = layersController()) {
        pf::Ref<pf::Popover> popover = controller->opacityPopover();
        auto content = std::dynamic_pointer_cast<VNQLLayerOpacityPopoverController>(popover->contentViewController());
        if (popover->isShown() && content && content->target() == this)
            content->setControlsValue(alpha);
    }
    // Below full opacity the "on" image marks partial opacity: alpha 0.5 picks Opacity3, alpha 1.0
    // picks Show.
    mVisibleCheckbox->setAlternateImage(pf::Image::imageNamed(alpha < 1.0 ? QStringLiteral("VN_Layer_Opacity3-Template")
                                                                          : QStringLiteral("VN_Layer_Show-Template")));
}

// --- Sizes --------------------------------------------------------------------------------------------------------

void VNQLLayerCellView::setFontsForSmallSize(bool small)
{
    QFont font = mNameField->font();
    // Compact rows use a 12-point name and an 18-high field, other rows 13 points and 22; only the
    // height changes, so the field keeps its origin.
    font.setPointSizeF(pf::Font::interfaceSize(small ? 12 : 13));
    mNameField->setFont(font);
    QRectF frame = mNameField->frame();
    frame.setHeight(small ? 18 : 22);
    mNameField->setFrame(frame);
}

void VNQLLayerCellView::layoutViewsForSmallRowHeight(bool small, bool animated)
{
    // Compact rows fade the summary with alpha instead of hiding it, so the hidden state set by
    // updateAuxiliaryInfoView is not overwritten.
    if (animated)
        mAuxInfoField->animator().setAlphaValue(small ? 0.0 : 1.0);
    else
        mAuxInfoField->setAlphaValue(small ? 0.0 : 1.0);
    setFontsForSmallSize(small);
}

void VNQLLayerCellView::selectNameForEditing()
{
    // Unbound cells and locked layers are not put into renaming.
    if (!mRepresentedObject || mRepresentedObject->locked())
        return;
    VNQLRowControls::beginRenaming(mNameField);
}

// --- Actions --------------------------------------------------------------------------------------------------------

void VNQLLayerCellView::reloadRowLater()
{
    QPointer<VNQLLayerCellView> self(this);
    // Runs on a later run-loop pass with zero delay; the guarded pointer makes it do nothing if
    // the cell is gone by then.
    pf::RunLoop::main().perform(
        [self] {
            if (!self)
                return;
            if (auto controller = self->layersController())
                controller->reloadOutlineViewForView(self);
        },
        0);
}

void VNQLLayerCellView::nameAction(const QVariant&)
{
    const QString name = mNameField->stringValue();
    // Whitespace-only input counts as empty: "  " trims to nothing and the field is restored. A
    // name that is not blank is stored untrimmed.
    if (!mRepresentedObject || name.trimmed().isEmpty()) {
        // An empty name changes nothing; the field shows the name again.
        if (mRepresentedObject)
            setLayerName(mRepresentedObject->layerName());
        return;
    }
    // An unchanged name writes nothing and names no undo step.
    if (name == mRepresentedObject->layerName())
        return;
    mRepresentedObject->setLayerName(name);
    if (pf::Ref<VNQLLayersController> controller = layersController())
        controller->setUndoActionName(tr("Rename Layer"));
    reloadRowLater();
}

void VNQLLayerCellView::selectionColourAction(const QVariant&)
{
    if (!mRepresentedObject)
        return;
    // The layer's selectionColour report then comes back through refreshKey to setSelectionColour.
    mRepresentedObject->setSelectionColour(mSelectionColourWell->color().qColor());
    reloadRowLater();
}

void VNQLLayerCellView::lockAction(const QVariant& sender)
{
    if (!mRepresentedObject)
        return;
    // With a sender, that button's state decides; with no sender, the lock checkbox's own state
    // does.
    changeLayerLock(sender.isValid() ? isOn(sender) : mLockCheckbox->state() == pf::ControlState::On);
}

void VNQLLayerCellView::visibleAction(const QVariant& sender)
{
    if (!mRepresentedObject)
        return;
    // Alt-clicking acts on the whole drawing: Alt with Control shows every layer, Alt alone hides
    // all but this one. The button's own state is then ignored and no row reload is asked for.
    const Qt::KeyboardModifiers modifiers = QGuiApplication::keyboardModifiers();
    PWDrawing* drawing = mRepresentedObject->drawing();
    // Without a drawing the modifiers are ignored and the click falls through to a plain
    // visibility change.
    if ((modifiers & Qt::AltModifier) && drawing) {
        if (modifiers & Qt::ControlModifier) {
            drawing->showAll();
            nameUndo(tr("Show All Layers"));
        } else {
            drawing->hideAllExcept(mRepresentedObject);
            nameUndo(tr("Hide Other Layers"));
        }
        return;
    }
    changeLayerVisibility(sender.isValid() ? isOn(sender) : mVisibleCheckbox->state() == pf::ControlState::On);
}

void VNQLLayerCellView::toggleVisibleAction(const QVariant&)
{
    if (mRepresentedObject)
        changeLayerVisibility(!mRepresentedObject->visible());
}

void VNQLLayerCellView::changeLayerVisibility(bool visible)
{
    if (!mRepresentedObject)
        return;
    // Compared before writing. The value is written even when unchanged, but the undo step is
    // named only for a real change, so a no-op does not rename the previous step.
    const bool changes = visible != mRepresentedObject->visible();
    mRepresentedObject->setVisible(visible);
    if (changes)
        nameUndo(visible ? tr("Show Layer") : tr("Hide Layer"));
    reloadRowLater();
}

void VNQLLayerCellView::toggleLockAction(const QVariant&)
{
    if (mRepresentedObject)
        changeLayerLock(!mRepresentedObject->locked());
}

void VNQLLayerCellView::changeLayerLock(bool locked)
{
    if (!mRepresentedObject)
        return;
    // Same as changeLayerVisibility: a no-op lock change leaves the previous undo name alone.
    const bool changes = locked != mRepresentedObject->locked();
    mRepresentedObject->setLocked(locked);
    if (changes)
        nameUndo(locked ? tr("Lock Layer") : tr("Unlock Layer"));
    reloadRowLater();
}

void VNQLLayerCellView::nameUndo(const QString& name) const
{
    // Nothing happens without a bound layer or without an undo manager.
    if (RVUndoManager* undo = mRepresentedObject ? mRepresentedObject->undoManager() : nullptr)
        undo->setActionName(name);
}

void VNQLLayerCellView::deleteAction(const QVariant&)
{
    // The controller asks for confirmation and deletes; this cell only forwards the layer.
    if (auto controller = layersController(); controller && mRepresentedObject)
        controller->confirmDeleteLayer(mRepresentedObject);
}

void VNQLLayerCellView::duplicateAction(const QVariant&)
{
    auto controller = layersController();
    // Duplicating needs a controller, a duplicable layer, an unlocked parent group and a non-null
    // copy; each failed check returns without a message.
    if (!controller || !mRepresentedObject || !VNQLLayersController::layerCanBeDuplicated(*mRepresentedObject))
        return;
    pf::Ref<PWLayerGroup> group = mRepresentedObject->layerGroup();
    if (!group || group->locked())
        return;
    pf::Ref<PWLayer> copy = mRepresentedObject->duplicateLayer();
    if (!copy)
        return;
    // The copy goes into the original's group, and the undo step is named after it is added.
    controller->addLayerToGroup(copy, group, true);
    if (RVUndoManager* undo = mRepresentedObject->undoManager())
        undo->setActionName(tr("Duplicate Layer"));
}

void VNQLLayerCellView::clearGuidesAction(const QVariant&)
{
    // Only guide layers qualify; the cast gives null for any other layer.
    auto guides = std::dynamic_pointer_cast<PWGuideLayer>(mRepresentedObject);
    if (!guides || guides->locked())
        return;
    pf::Ref<pf::Alert> alert = pf::Alert::legacy(tr("Really Remove All Guides?"), tr("Clear"), tr("Cancel"), QString(),
                                                 tr("This operation cannot be undone."));
    // The completion holds the layer weakly. If the layer is gone when the sheet closes, or the
    // reply is not the default button, nothing is cleared.
    pf::Weak<PWGuideLayer> weak = guides;
    alert->beginSheetModal(window(), [weak](int returnCode) {
        if (auto layer = weak.lock(); layer && returnCode == pf::kAlertDefaultReturn)
            layer->clearGuides();
    });
}

void VNQLLayerCellView::showGridOptionsAction(const QVariant&)
{
    // Forwards the layer even when it is null; the controller decides what to show.
    if (auto controller = layersController())
        controller->delegateShowGridOptionsForLayer(mRepresentedObject);
}

void VNQLLayerCellView::showDrawingOptionsAction(const QVariant&)
{
    auto controller = layersController();
    // Drawing options need the layer's drawing, which ref<PWDrawing> turns from a raw pointer into
    // a Ref for the controller.
    if (controller && mRepresentedObject && mRepresentedObject->drawing())
        controller->delegateShowDrawingOptionsForDrawing(mRepresentedObject->drawing()->ref<PWDrawing>());
}

void VNQLLayerCellView::exportSlicesAction(const QVariant&)
{
    if (auto controller = layersController())
        controller->delegateShowExportOptionsForLayer(mRepresentedObject);
}

void VNQLLayerCellView::makeActiveAction(const QVariant&)
{
    if (mRepresentedObject)
        mRepresentedObject->attemptToMakeActive();
}

void VNQLLayerCellView::toggleGraphPaperSnappingAction(const QVariant&)
{
    // Snapping belongs to the drawing, not the layer, so every layer of one drawing toggles the
    // same flag.
    if (PWDrawing* drawing = mRepresentedObject ? mRepresentedObject->drawing() : nullptr)
        drawing->setSnapsToGrid(!drawing->snapsToGrid());
}

void VNQLLayerCellView::opacityAction(const QVariant& sender)
{
    pf::Control* control = pf::Control::fromSender(sender);
    if (!mRepresentedObject || !control)
        return;
    // The control's value is clamped into 0 to 1, so 1.2 becomes 1.0. The layer's alpha report
    // then reaches setAlpha, which updates the popover and the button image.
    mRepresentedObject->setAlpha(std::clamp(control->doubleValue(), 0.0, 1.0));
}

void VNQLLayerCellView::selectNameForEditingAction(const QVariant&)
{
    selectNameForEditing();
}

// The first matching action decides. An unbound cell disables every item. Titles follow the
// current state, so a locked layer's item reads "Unlock". Actions not listed are enabled when the
// cell responds to them.
bool VNQLLayerCellView::validateUserInterfaceItem(pf::UserInterfaceItem& item)
{
    const QString action = item.action();
    const pf::Ref<PWLayer> layer = mRepresentedObject;
    if (!layer)
        return false;
    if (action == QLatin1String("toggleLockAction:")) {
        item.setTitle(layer->locked() ? tr("Unlock") : tr("Lock"));
        return true;
    }
    if (action == QLatin1String("toggleVisibleAction:")) {
        item.setTitle(layer->visible() ? tr("Hide") : tr("Show"));
        return true;
    }
    if (action == QLatin1String("clearGuidesAction:")) {
        auto guides = std::dynamic_pointer_cast<PWGuideLayer>(layer);
        // Enabled only for a guide layer that has guides to clear.
        return guides && guides->hasGuides();
    }
    if (action == QLatin1String("makeActiveAction:")) {
        item.setState(layer->isActiveLayer() ? pf::ControlState::On : pf::ControlState::Off);
        item.setTitle(layer->isActiveLayer() ? tr("Active Layer") : tr("Activate Layer"));
        return true;
    }
    if (action == QLatin1String("deleteAction:"))
        return layer->layerMayBeDeleted();
    if (action == QLatin1String("toggleGraphPaperSnappingAction:")) {
        PWDrawing* drawing = layer->drawing();
        // Checked only when the drawing exists and snaps; without a drawing the item is also
        // disabled.
        item.setState(drawing && drawing->snapsToGrid() ? pf::ControlState::On : pf::ControlState::Off);
        return drawing != nullptr;
    }
    if (action == QLatin1String("exportSlicesAction:")) {
        auto slices = std::dynamic_pointer_cast<VNQLSlicesLayer>(layer);
        // Enabled only for a slices layer with at least one slice.
        return slices && slices->countOfSlices() > 0;
    }
    return respondsTo(action);
}

// --- Contextual menu ------------------------------------------------------------------------------------------------

void VNQLLayerCellView::updateRowContextualMenu(pf::Menu& menu)
{
    const pf::Ref<PWLayer> layer = mRepresentedObject;
    if (!layer)
        return;
    // Items are inserted at the top of the menu, each one after the last through at, so the row's
    // commands come before whatever the menu already held and end with a separator.
    int at = 0;
    auto insert = [&](const QString& title, const QString& action) {
        pf::Ref<pf::MenuItem> item = pf::MenuItem::make(title, action);
        item->setTarget(this);
        menu.insertItem(item, at++);
    };
    auto separator = [&] { menu.insertItem(pf::MenuItem::separator(), at++); };
    const bool drawingRow = isDrawingRow();
    if (layer->layerMayBecomeActive()) {
        insert(tr("Activate Layer"), QStringLiteral("makeActiveAction:"));
        separator();
    }
    // Renaming is offered only for unlocked layers other than the drawing that allow it.
    if (!layer->locked() && !drawingRow && layer->allowsRenaming())
        insert(tr("Rename..."), QStringLiteral("selectNameForEditingAction:"));
    if (layer->layerMayBeDeleted())
        insert(dynamic_cast<PWLayerGroup*>(layer.get()) ? tr("Delete Layer Group...") : tr("Delete Layer..."),
               QStringLiteral("deleteAction:"));
    if (VNQLLayersController::layerCanBeDuplicated(*layer))
        insert(tr("Duplicate"), QStringLiteral("duplicateAction:"));
    // Only the first matching kind adds items; a locked guide layer gets no Clear Guides item.
    if (auto guides = std::dynamic_pointer_cast<PWGuideLayer>(layer); guides && !guides->locked()) {
        insert(tr("Clear Guides..."), QStringLiteral("clearGuidesAction:"));
    } else if (dynamic_cast<PWGridLayer*>(layer.get())) {
        // A locked grid layer keeps the snapping item but loses its settings item.
        if (!layer->locked())
            insert(tr("Graph Paper Settings..."), QStringLiteral("showGridOptionsAction:"));
        insert(tr("Snap To Graph Paper"), QStringLiteral("toggleGraphPaperSnappingAction:"));
        separator();
    } else if (dynamic_cast<VNQLSlicesLayer*>(layer.get())) {
        insert(tr("Export Slices..."), QStringLiteral("exportSlicesAction:"));
    }
    if (drawingRow) {
        insert(tr("Drawing Size & Units..."), QStringLiteral("showDrawingOptionsAction:"));
    } else {
        // These titles are fixed here; validateUserInterfaceItem retitles them to Show or Unlock
        // to match the layer's state.
        insert(tr("Hide"), QStringLiteral("toggleVisibleAction:"));
        insert(tr("Lock"), QStringLiteral("toggleLockAction:"));
    }
    separator();
}

// --- Opacity popover ------------------------------------------------------------------------------------------------

pf::Ref<pf::Popover> VNQLLayerCellView::popoverForAugmentedButton(RVAugmentedButton&)
{
    auto controller = layersController();
    // Without a controller, or for a layer other than an object drawing layer, the button gets no
    // popover.
    if (!controller || !dynamic_cast<PWObjectDrawingLayer*>(mRepresentedObject.get()))
        return nullptr;
    return controller->opacityPopover();
}

void VNQLLayerCellView::augmentedButtonWillShowPopover(RVAugmentedButton&)
{
    auto controller = layersController();
    if (!controller || !mRepresentedObject)
        return;
    // Before the popover opens, its controls are set to the bound layer's alpha, so it opens at
    // that layer's value and not at the last row's.
    auto content = std::dynamic_pointer_cast<VNQLLayerOpacityPopoverController>(
        controller->opacityPopover()->contentViewController());
    if (content)
        content->setControlsValue(mRepresentedObject->alpha());
}
