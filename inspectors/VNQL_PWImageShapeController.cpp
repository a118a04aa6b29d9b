/*
 * Lets the user edit image shapes and run the image commands on them. Each action writes a single
 * property, either through write or through setCommonValue followed by naming the undo step. Edit
 * and Crop act only when the content is exactly one image. Size To Fit and Crop & Resample send a
 * selector to every unlocked image inside one undo group. Values from the selection arrive through
 * the set… methods, and mixed values through setMixedValueFor…. enableControls adds the
 * single-object rule for Edit and Crop on top of the shape pane's lock handling.
 */
#include "inspectors/VNQL_PWImageShapeController.h"

#include "inspectors/VNQLPaneControls.h"

#include "frameworks/penwork/drawables/PWImageShape.h"
#include "frameworks/penwork/renderers/PWCompositing.h"
#include "platform/foundation/ClassBuilder.h"
#include "platform/foundation/UndoManager.h"
#include "platform/foundation/Variant.h"
#include "platform/ui/Button.h"
#include "platform/ui/HelpManager.h"
#include "platform/ui/Menu.h"
#include "platform/ui/MenuItem.h"
#include "platform/ui/PopUpButton.h"
#include "platform/ui/Stepper.h"
#include "platform/ui/TextField.h"

#include <QCoreApplication>

using namespace VNQLPaneControls;

// The selector strings must match the action strings used in loadView. Those ending in a colon
// take the sender or the value.
PF_DEFINE_CLASS(VNQL_PWImageShapeController, VNQLShapePane)
{
    b.method("imageShapeHelpAction:", &VNQL_PWImageShapeController::imageShapeHelpAction);
    using C = VNQL_PWImageShapeController;
    b.method("opacityAction:", &C::opacityAction);
    b.method("scaleAction:", &C::scaleAction);
    b.method("drawOnTopAction:", &C::drawOnTopAction);
    b.method("smoothingAction:", &C::smoothingAction);
    b.method("compositingAction:", &C::compositingAction);
    b.method("editAction:", &C::editAction);
    b.method("cropAction:", &C::cropAction);
    b.method("sizeToFitAction:", &C::sizeToFitAction);
    b.method("cropAndResampleAction:", &C::cropAndResampleAction);
    b.method("setImageOpacity:", &C::setImageOpacity);
    b.method("setImageScale:", &C::setImageScale);
    b.method("setImageDrawsOnTop:", &C::setImageDrawsOnTop);
    b.method("setImageSmoothing:", &C::setImageSmoothing);
    b.method("setCompositingOperation:", &C::setCompositingOperation);
    b.method("setMixedValueForImageOpacity", &C::setMixedValueForImageOpacity);
    b.method("setMixedValueForImageScale", &C::setMixedValueForImageScale);
    b.method("setMixedValueForImageDrawsOnTop", &C::setMixedValueForImageDrawsOnTop);
    b.method("setMixedValueForImageSmoothing", &C::setMixedValueForImageSmoothing);
    b.method("setMixedValueForCompositingOperation", &C::setMixedValueForCompositingOperation);
}

namespace {
// Translates in this pane's context. The compositing titles pass through it at run time, so the
// plain strings in compositingItems are the translation keys.
QString tr(const char* text)
{
    return QCoreApplication::translate("VNQL_PWImageShapeController", text);
}

using namespace pw::renderers;

// The compositing operations offered, by their values.
const QList<std::pair<int, const char*>>& compositingItems()
{
    // Built once. The list order is the menu order, and each int becomes an item's tag, which
    // compositingAction reads back and setCompositingOperation matches.
    static const QList<std::pair<int, const char*>> items = {
        {CompositeSourceOver, "Normal"},       {CompositeMultiply, "Multiply"},
        {CompositeScreen, "Screen"},           {CompositeOverlay, "Overlay"},
        {CompositeDarken, "Darken"},           {CompositeLighten, "Lighten"},
        {CompositeColorDodge, "Colour Dodge"}, {CompositeColorBurn, "Colour Burn"},
        {CompositeSoftLight, "Soft Light"},    {CompositeHardLight, "Hard Light"},
        {CompositeDifference, "Difference"},   {CompositeExclusion, "Exclusion"},
        {CompositePlusDarker, "Plus Darker"},  {CompositePlusLighter, "Plus Lighter"},
        {CompositeXOR, "Exclusive Or"},
    };
    return items;
}
} // namespace

VNQL_PWImageShapeController::VNQL_PWImageShapeController(const QString& nibName)
    : VNQLShapePane(nibName.isEmpty() ? QStringLiteral("VNQL_PWImageShapeController") : nibName)
{
}

const pf::Class& VNQL_PWImageShapeController::managedObjectClass() const
{
    return PWImageShape::staticClass();
}

QStringList VNQL_PWImageShapeController::keyPathsOfInterest() const
{
    return {"imageOpacity", "imageScale", "imageDrawsOnTop", "imageSmoothing", "compositingOperation", "locked"};
}

void VNQL_PWImageShapeController::loadView()
{
    pf::View* view = makePaneView();
    mOpacityTextField = numberField(this, "opacityAction:", decimalFormatter(2));
    mOpacityStepper = stepper(this, "opacityAction:", 0.05, 0.0, 1.0);
    addRow(view, tr("Opacity:"), {mOpacityTextField, mOpacityStepper});
    mScaleTextField = numberField(this, "scaleAction:", decimalFormatter(2));
    mScaleStepper = stepper(this, "scaleAction:", 0.1, 0.01, 100.0);
    addRow(view, tr("Scale:"), {mScaleTextField, mScaleStepper});
    mDrawsOnTopCheckbox = checkBox(tr("Image over style"), this, "drawOnTopAction:");
    addRow(view, {}, {mDrawsOnTopCheckbox});
    mSmoothingCheckbox = checkBox(tr("Smooth when scaled"), this, "smoothingAction:");
    addRow(view, {}, {mSmoothingCheckbox});
    // Built by hand rather than by a helper because each item needs its operation value as a tag.
    mCompositingPopUpButton = new pf::PopUpButton;
    for (const auto& [tag, title] : compositingItems())
        mCompositingPopUpButton->addItemWithTitle(tr(title))->setTag(tag);
    mCompositingPopUpButton->setTarget(this);
    mCompositingPopUpButton->setAction(QStringLiteral("compositingAction:"));
    mCompositingPopUpButton->setFixedHeight(22);
    // fitWidthTo is given every title, so every item's title is taken into account, not only the
    // one currently shown.
    for (const QString& title : mCompositingPopUpButton->itemTitles())
        fitWidthTo(mCompositingPopUpButton, title);
    addRow(view, tr("Blend:"), {mCompositingPopUpButton});
    mEditButton = pushButton(tr("Edit…"), this, "editAction:");
    mCropButton = pushButton(tr("Crop"), this, "cropAction:");
    addRow(view, {}, {mEditButton, mCropButton});
    mSizeToFitButton = pushButton(tr("Size To Fit"), this, "sizeToFitAction:");
    mCropResampleButton = pushButton(tr("Crop & Resample"), this, "cropAndResampleAction:");
    addRow(view, {}, {mSizeToFitButton, mCropResampleButton});
    // Edit and Crop are left out of this list on purpose. enableControls sets them separately, by
    // the single-object rule.
    m_lockControls = {mOpacityTextField.data(),       mOpacityStepper.data(),     mScaleTextField.data(),
                      mScaleStepper.data(),           mDrawsOnTopCheckbox.data(), mSmoothingCheckbox.data(),
                      mCompositingPopUpButton.data(), mSizeToFitButton.data(),    mCropResampleButton.data()};
    VNQLPaneControls::addHelpButton(view, this, QStringLiteral("imageShapeHelpAction:"));
    finish(view);
    setView(view);
}

void VNQL_PWImageShapeController::enableControls(bool enabled)
{
    VNQLShapePane::enableControls(enabled);
    // For example, two unlocked images selected with controls enabled gives single == false, so
    // Edit and Crop are disabled while the other controls stay on.
    const bool single = enabled && hasContent() && content().size() == 1;
    if (mEditButton)
        mEditButton->setEnabled(single);
    if (mCropButton)
        mCropButton->setEnabled(single);
}

void VNQL_PWImageShapeController::opacityAction(const QVariant& sender)
{
    write(sender, "imageOpacity", tr("Change Image Opacity"));
}
void VNQL_PWImageShapeController::scaleAction(const QVariant& sender)
{
    write(sender, "imageScale", tr("Change Image Scale"));
}
void VNQL_PWImageShapeController::drawOnTopAction(const QVariant& sender)
{
    // On maps to true. Off and Mixed both map to false, so clicking a mixed checkbox writes one
    // value to every object.
    auto* box = qobject_cast<pf::Button*>(pf::Control::fromSender(sender));
    if (box)
        setCommonValue(box->state() == pf::ControlState::On, QStringLiteral("imageDrawsOnTop"));
    nameUndoActionForLastWrite(tr("Change Image Drawn On Top"));
}

void VNQL_PWImageShapeController::smoothingAction(const QVariant& sender)
{
    auto* box = qobject_cast<pf::Button*>(pf::Control::fromSender(sender));
    if (box)
        setCommonValue(box->state() == pf::ControlState::On, QStringLiteral("imageSmoothing"));
    nameUndoActionForLastWrite(tr("Change Image Smoothing"));
}

void VNQL_PWImageShapeController::compositingAction(const QVariant& sender)
{
    auto* popUp = qobject_cast<pf::PopUpButton*>(pf::Control::fromSender(sender));
    // The chosen item's tag is the compositing value from compositingItems, written as an int.
    if (popUp && popUp->selectedItem())
        setCommonValue(int(popUp->selectedItem()->tag()), QStringLiteral("compositingOperation"));
    nameUndoActionForLastWrite(tr("Change Compositing"));
}

void VNQL_PWImageShapeController::editAction(const QVariant&)
{
    const QList<pf::Ref<pf::Object>> objects = content();
    // Zero or several objects do nothing, and so does a single object that is not an image or is
    // locked.
    if (objects.size() != 1)
        return;
    if (auto image = std::dynamic_pointer_cast<PWImageShape>(objects.first()); image && !image->locked())
        image->editImage();
}

void VNQL_PWImageShapeController::cropAction(const QVariant&)
{
    const QList<pf::Ref<pf::Object>> objects = content();
    if (objects.size() != 1)
        return;
    if (auto image = std::dynamic_pointer_cast<PWImageShape>(objects.first()); image && !image->locked())
        image->setImagePresentationMode(2);
}

void VNQL_PWImageShapeController::sendToEveryImage(const QString& selector, const QString& name)
{
    // Grouping makes all the images' changes one undo step. Without an undo manager, the selector
    // is still sent, just ungrouped.
    pf::UndoManager* undo = dataSourceUndoManager();
    if (undo)
        undo->beginUndoGrouping();
    for (const pf::Ref<pf::Object>& object : content()) {
        auto image = std::dynamic_pointer_cast<PWImageShape>(object);
        // Non-image and locked objects are skipped. For example, two images, one of them locked,
        // plus a rectangle: only the unlocked image receives the selector.
        if (!image || image->locked())
            continue;
        // One empty argument is passed to match the one-argument selector named by the trailing
        // colon.
        image->perform(selector, {QVariant()});
    }
    if (undo) {
        // The name is set before the group closes, so the whole group carries it.
        undo->setActionName(name);
        undo->endUndoGrouping();
    }
}

void VNQL_PWImageShapeController::sizeToFitAction(const QVariant&)
{
    sendToEveryImage(QStringLiteral("fitToImage:"), tr("Size To Fit Image"));
}

void VNQL_PWImageShapeController::cropAndResampleAction(const QVariant&)
{
    sendToEveryImage(QStringLiteral("cropImage:"), tr("Crop & Resample Image"));
}

void VNQL_PWImageShapeController::setImageOpacity(const QVariant& value)
{
    showNumber(mOpacityTextField, mOpacityStepper, value);
}
void VNQL_PWImageShapeController::setImageScale(const QVariant& value)
{
    showNumber(mScaleTextField, mScaleStepper, value);
}
void VNQL_PWImageShapeController::setImageDrawsOnTop(const QVariant& value)
{
    if (mDrawsOnTopCheckbox)
        mDrawsOnTopCheckbox->setState(pf::variantToBool(value) ? pf::ControlState::On : pf::ControlState::Off);
}

void VNQL_PWImageShapeController::setImageSmoothing(const QVariant& value)
{
    if (mSmoothingCheckbox)
        mSmoothingCheckbox->setState(pf::variantToBool(value) ? pf::ControlState::On : pf::ControlState::Off);
}

void VNQL_PWImageShapeController::setMixedValueForImageSmoothing()
{
    if (!mSmoothingCheckbox)
        return;
    // The mixed state is allowed first so that the Mixed state can then be set.
    mSmoothingCheckbox->setAllowsMixedState(true);
    mSmoothingCheckbox->setState(pf::ControlState::Mixed);
}

void VNQL_PWImageShapeController::setCompositingOperation(const QVariant& value)
{
    if (!mCompositingPopUpButton)
        return;
    // The tagged menu is marked first and the item whose tag equals the value is selected last. A
    // value that does not convert to an int is read as 0.
    selectMixedValuesInTaggedMenu(*mCompositingPopUpButton->menu(), QStringLiteral("compositingOperation"));
    mCompositingPopUpButton->selectItemWithTag(value.toInt());
}

void VNQL_PWImageShapeController::setMixedValueForImageOpacity()
{
    // The stepper is not passed, so a mixed opacity only clears the field.
    showNumber(mOpacityTextField, nullptr, {});
}
void VNQL_PWImageShapeController::setMixedValueForImageScale()
{
    showNumber(mScaleTextField, nullptr, {});
}
void VNQL_PWImageShapeController::setMixedValueForImageDrawsOnTop()
{
    if (!mDrawsOnTopCheckbox)
        return;
    mDrawsOnTopCheckbox->setAllowsMixedState(true);
    mDrawsOnTopCheckbox->setState(pf::ControlState::Mixed);
}

void VNQL_PWImageShapeController::setMixedValueForCompositingOperation()
{
    if (mCompositingPopUpButton)
        selectMixedValuesInTaggedMenu(*mCompositingPopUpButton->menu(), QStringLiteral("compositingOperation"));
}

void VNQL_PWImageShapeController::imageShapeHelpAction(const QVariant&)
{
    pf::HelpManager::showHelpForIdentifier(QStringLiteral("edit-images"));
}
