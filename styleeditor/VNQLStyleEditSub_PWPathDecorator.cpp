/*
 * Builds and drives the path decorator's inspector pane. loadView runs buildImageRows and then
 * buildPathRows. These create the motif image well, the file and paste buttons, number rows made
 * by numberRow, three checkboxes and a clipping pop-up. Every control except the paste button goes
 * into the lock list, and the spacing and side offset fields are registered as length fields.
 * Control actions write edits out under key paths, and the set...: methods registered in
 * PF_DEFINE_CLASS show incoming values for the paths in keyPathsOfInterest. setStatesForLock
 * caches the lock flags for newObjectWasAssigned, and changeUnitsConversionFactorTo updates the
 * two length fields.
 */
#include "styleeditor/VNQLStyleEditSub_PWPathDecorator.h"

#include "frameworks/penwork/renderers/PWPathDecorator.h"
#include "inspectors/VNQLPaneControls.h"
#include "platform/foundation/ClassBuilder.h"
#include "platform/graphics/Image.h"

#include <QCoreApplication>

#include <climits>

// Action strings given to controls in buildImageRows and buildPathRows must match these names
// exactly. Each set...: name pairs with a key path listed below, for example setInterval: with
// interval.
PF_DEFINE_CLASS(VNQLStyleEditSub_PWPathDecorator, VNQLStyleComponentController)
{
    using C = VNQLStyleEditSub_PWPathDecorator;
    b.method("imageAction:", &C::imageAction);
    b.method("spacingAction:", &C::spacingAction);
    b.method("lateralOffsetAction:", &C::lateralOffsetAction);
    b.method("scaleAction:", &C::scaleAction);
    b.method("scaleRandomnessAction:", &C::scaleRandomnessAction);
    b.method("wobblynessAction:", &C::wobblynessAction);
    b.method("leadInOutProportionAction:", &C::leadInOutProportionAction);
    b.method("normalToPathAction:", &C::normalToPathAction);
    b.method("lateralAlternatesAction:", &C::lateralAlternatesAction);
    b.method("chainAction:", &C::chainAction);
    b.method("clippingAction:", &C::clippingAction);
    b.method("pasteImageAction:", &C::pasteImageAction);
    b.method("imageFileAction:", &C::imageFileAction);
    b.method("setImage:", &C::setImage);
    b.method("setInterval:", &C::setInterval);
    b.method("setScale:", &C::setScale);
    b.method("setScaleRandomness:", &C::setScaleRandomness);
    b.method("setLateralOffset:", &C::setLateralOffset);
    b.method("setLateralOffsetAlternates:", &C::setLateralOffsetAlternates);
    b.method("setNormalToPath:", &C::setNormalToPath);
    b.method("setLeadInAndOutLengthProportion:", &C::setLeadInAndOutLengthProportion);
    b.method("setUsesChainMethod:", &C::setUsesChainMethod);
    b.method("setWobblyness:", &C::setWobblyness);
    b.method("setClipping:", &C::setClipping);
}

namespace {
QString tr(const char* text)
{
    return QCoreApplication::translate("VNQLStyleEditSub_PWPathDecorator", text);
}
} // namespace

VNQLStyleEditSub_PWPathDecorator::VNQLStyleEditSub_PWPathDecorator(const QString& nibName)
    : VNQLStyleComponentController(nibName.isEmpty() ? QStringLiteral("VNQLStyleEditSub_PWPathDecorator") : nibName)
{
}

const pf::Class& VNQLStyleEditSub_PWPathDecorator::managedObjectClass() const
{
    return PWPathDecorator::staticClass();
}

QStringList VNQLStyleEditSub_PWPathDecorator::keyPathsOfInterest() const
{
    // Appends this pane's paths to the base class's list instead of replacing it.
    return VNQLStyleComponentController::keyPathsOfInterest()
        + QStringList{"image",           "interval",
                      "scale",           "scaleRandomness",
                      "lateralOffset",   "lateralOffsetAlternates",
                      "normalToPath",    "leadInAndOutLengthProportion",
                      "usesChainMethod", "wobblyness",
                      "clipping"};
}

// Makes a two-decimal field and a stepper that share one action and sizes the field for the
// low..high range. It adds both as one row and registers them as lock controls. The returned row
// index lets a caller attach a tool tip to a shortened caption, as the scale-randomness row does.
int VNQLStyleEditSub_PWPathDecorator::numberRow(pf::View* view, const QString& caption, const char* action,
                                                QPointer<pf::TextField>& field, QPointer<pf::Stepper>& step,
                                                double increment, double low, double high)
{
    field = VNQLPaneControls::numberField(this, QString::fromLatin1(action), VNQLPaneControls::decimalFormatter(2));
    step = VNQLPaneControls::stepper(this, QString::fromLatin1(action), increment, low, high);
    VNQLPaneControls::fitFieldToRange(field, low, high);
    const int row = VNQLPaneControls::addRow(view, caption, {field, step});
    addLockControl(field);
    addLockControl(step);
    return row;
}

void VNQLStyleEditSub_PWPathDecorator::buildImageRows(pf::View* view)
{
    using namespace VNQLPaneControls;
    mPatternImageView = new pf::ImageView;
    mPatternImageView->setFixedSize(64, 64);
    // The well is editable and sends imageAction:, so an image placed in it is written out as the
    // motif.
    mPatternImageView->setEditable(true);
    mPatternImageView->setTarget(this);
    mPatternImageView->setAction(QStringLiteral("imageAction:"));
    mFileImageButton =
        pushButton(tr("Choose..."), this, QStringLiteral("imageFileAction:"), tr("Choose an image file"));
    mPasteImageButton = pushButton(tr("Paste"), this, QStringLiteral("pasteImageAction:"), tr("Paste an image"));
    addImageRow(view, mPatternImageView, mFileImageButton, mPasteImageButton);
    // The paste button stays out of the lock list because its enabling also depends on
    // canPasteImage; newObjectWasAssigned and setStatesForLock set it.
    addLockControl(mPatternImageView);
    addLockControl(mFileImageButton);
    numberRow(view, tr("Spacing:"), "spacingAction:", mSpacingTextField, mSpacingStepper, 1,
              PWPathDecorator::kMinInterval, PWPathDecorator::kMaxInterval);
    numberRow(view, tr("Scale:"), "scaleAction:", mScaleTextField, mScaleStepper, 0.05, PWPathDecorator::kMinScale,
              PWPathDecorator::kMaxScale);
    // Short captions for the sidebar; the whole names are the tool tips.
    VNQLPaneControls::setCaptionToolTip(view,
                                        numberRow(view, tr("Scale ±:"), "scaleRandomnessAction:",
                                                  mScaleRandomnessTextField, mScaleRandomnessStepper, 0.05, 0, 1),
                                        tr("Scale varies by"));
    // Wobble runs from 0 to kMaxWobblyness in steps of 0.5.
    numberRow(view, tr("Wobble:"), "wobblynessAction:", mWobbleTextField, mWobbleStepper, 0.5, 0,
              PWPathDecorator::kMaxWobblyness);
    // Registered after numberRow has created the field, so updateLengthFields in
    // changeUnitsConversionFactorTo covers it along with the side offset.
    addLengthField(mSpacingTextField);
}

void VNQLStyleEditSub_PWPathDecorator::buildPathRows(pf::View* view)
{
    using namespace VNQLPaneControls;
    // The range is symmetric around zero, so negative offsets are accepted as well as positive
    // ones.
    numberRow(view, tr("Side offset:"), "lateralOffsetAction:", mLateralOffsetTextField, mLateralOffsetStepper, 1,
              -PWPathDecorator::kMaxOffset, PWPathDecorator::kMaxOffset);
    // Lead in/out is capped at 0.5 and steps by 0.05.
    numberRow(view, tr("Lead in/out:"), "leadInOutProportionAction:", mLeadInOutTextField, mLeadInOutStepper, 0.05, 0,
              0.5);
    mNormalToPathCheckbox = checkBox(tr("Turn with the path"), this, QStringLiteral("normalToPathAction:"));
    addRow(view, {}, {mNormalToPathCheckbox});
    mLateralAlternatesCheckbox = checkBox(tr("Alternate sides"), this, QStringLiteral("lateralAlternatesAction:"));
    addRow(view, {}, {mLateralAlternatesCheckbox});
    mChainCheckbox = checkBox(tr("Chain end to end"), this, QStringLiteral("chainAction:"));
    addRow(view, {}, {mChainCheckbox});
    // The tags 0, 1 and 2 are the values that clippingAction stores and setClipping selects.
    mClippingPopUpButton = taggedPopUp(this, QStringLiteral("clippingAction:"),
                                       {{tr("No Clipping"), 0}, {tr("Outside Only"), 1}, {tr("Inside Only"), 2}});
    // Its longest choice is too wide for the column beside the captions.
    addWrappedRow(view, tr("Clipping:"), {mClippingPopUpButton});
    for (QWidget* control : std::initializer_list<QWidget*>{mNormalToPathCheckbox, mLateralAlternatesCheckbox,
                                                            mChainCheckbox, mClippingPopUpButton})
        addLockControl(control);
    addLengthField(mLateralOffsetTextField);
}

void VNQLStyleEditSub_PWPathDecorator::loadView()
{
    pf::View* view = makeComponentView();
    // Rows appear in call order, so the image rows sit above the path rows.
    buildImageRows(view);
    buildPathRows(view);
    VNQLPaneControls::finish(view);
    setView(view);
}

void VNQLStyleEditSub_PWPathDecorator::newObjectWasAssigned()
{
    VNQLStyleComponentController::newObjectWasAssigned();
    // Uses the flags cached by setStatesForLock. Before the first call, the defaults leave the
    // paste button to canPasteImage alone.
    setControlEnabled(mPasteImageButton, !m_lockedState && m_enabledState && canPasteImage());
}

// --- Values out -------------------------------------------------------------------------------

void VNQLStyleEditSub_PWPathDecorator::imageAction(const QVariant& sender)
{
    auto* well = qobject_cast<pf::ImageView*>(pf::Control::fromSender(sender));
    // A sender that is not an image view, or an empty well, gives a null image and nothing is
    // written, so clearing the well leaves the stored motif as it was.
    pf::Ref<pf::Image> image = well ? well->image() : nullptr;
    if (image)
        setCommonValue(pixelsOfImage(image.get()), QStringLiteral("image"));
}

void VNQLStyleEditSub_PWPathDecorator::spacingAction(const QVariant& sender)
{
    write(sender, QStringLiteral("interval"));
}
void VNQLStyleEditSub_PWPathDecorator::lateralOffsetAction(const QVariant& sender)
{
    write(sender, QStringLiteral("lateralOffset"));
}
void VNQLStyleEditSub_PWPathDecorator::scaleAction(const QVariant& sender)
{
    write(sender, QStringLiteral("scale"));
}
void VNQLStyleEditSub_PWPathDecorator::scaleRandomnessAction(const QVariant& sender)
{
    write(sender, QStringLiteral("scaleRandomness"));
}
void VNQLStyleEditSub_PWPathDecorator::wobblynessAction(const QVariant& sender)
{
    write(sender, QStringLiteral("wobblyness"));
}
void VNQLStyleEditSub_PWPathDecorator::leadInOutProportionAction(const QVariant& sender)
{
    write(sender, QStringLiteral("leadInAndOutLengthProportion"));
}
void VNQLStyleEditSub_PWPathDecorator::normalToPathAction(const QVariant& sender)
{
    write(sender, QStringLiteral("normalToPath"));
}
void VNQLStyleEditSub_PWPathDecorator::lateralAlternatesAction(const QVariant& sender)
{
    write(sender, QStringLiteral("lateralOffsetAlternates"));
}
void VNQLStyleEditSub_PWPathDecorator::chainAction(const QVariant& sender)
{
    write(sender, QStringLiteral("usesChainMethod"));
}

void VNQLStyleEditSub_PWPathDecorator::clippingAction(const QVariant& sender)
{
    // Every tag except INT_MIN is stored, so 0 (No Clipping) is written like any other choice.
    if (const int tag = selectedTag(sender); tag != INT_MIN)
        setCommonValue(tag, QStringLiteral("clipping"));
}

void VNQLStyleEditSub_PWPathDecorator::pasteImageAction(const QVariant&)
{
    const QImage image = pasteboardImage();
    // A pasteboard without an image gives a null QImage, and nothing is written.
    if (!image.isNull())
        setCommonValue(image, QStringLiteral("image"));
}

void VNQLStyleEditSub_PWPathDecorator::imageFileAction(const QVariant&)
{
    chooseImageForComponent();
}

// --- Values in --------------------------------------------------------------------------------

void VNQLStyleEditSub_PWPathDecorator::setImage(const QVariant& value)
{
    if (!mPatternImageView)
        return;
    const QImage image = value.value<QImage>();
    // A variant holding no image gives a null QImage, which empties the well.
    mPatternImageView->setImage(image.isNull() ? nullptr : pf::Image::fromQImage(image));
}

void VNQLStyleEditSub_PWPathDecorator::setInterval(const QVariant& value)
{
    VNQLPaneControls::showNumber(mSpacingTextField, mSpacingStepper, value);
}
void VNQLStyleEditSub_PWPathDecorator::setScale(const QVariant& value)
{
    VNQLPaneControls::showNumber(mScaleTextField, mScaleStepper, value);
}
void VNQLStyleEditSub_PWPathDecorator::setScaleRandomness(const QVariant& value)
{
    VNQLPaneControls::showNumber(mScaleRandomnessTextField, mScaleRandomnessStepper, value);
}
void VNQLStyleEditSub_PWPathDecorator::setLateralOffset(const QVariant& value)
{
    VNQLPaneControls::showNumber(mLateralOffsetTextField, mLateralOffsetStepper, value);
}
void VNQLStyleEditSub_PWPathDecorator::setLateralOffsetAlternates(const QVariant& value)
{
    setCheckbox(mLateralAlternatesCheckbox, value);
}
void VNQLStyleEditSub_PWPathDecorator::setNormalToPath(const QVariant& value)
{
    setCheckbox(mNormalToPathCheckbox, value);
}
void VNQLStyleEditSub_PWPathDecorator::setLeadInAndOutLengthProportion(const QVariant& value)
{
    VNQLPaneControls::showNumber(mLeadInOutTextField, mLeadInOutStepper, value);
}
void VNQLStyleEditSub_PWPathDecorator::setUsesChainMethod(const QVariant& value)
{
    setCheckbox(mChainCheckbox, value);
}
void VNQLStyleEditSub_PWPathDecorator::setWobblyness(const QVariant& value)
{
    VNQLPaneControls::showNumber(mWobbleTextField, mWobbleStepper, value);
}
void VNQLStyleEditSub_PWPathDecorator::setClipping(const QVariant& value)
{
    // Selects the pop-up item whose tag equals the stored clipping value.
    selectTag(mClippingPopUpButton, value.toInt());
}

void VNQLStyleEditSub_PWPathDecorator::setStatesForLock(bool isLocked, bool isEnabled)
{
    m_lockedState = isLocked;
    m_enabledState = isEnabled;
    const bool e = isEnabled && !isLocked;
    enableLockControls(e);
    // Only the lock list and the paste button change here, because no row in this pane is gated by
    // another setting.
    setControlEnabled(mPasteImageButton, e && canPasteImage());
}

void VNQLStyleEditSub_PWPathDecorator::changeUnitsConversionFactorTo(double factor, const QString& units)
{
    // Applies to the spacing and side offset fields that were registered with addLengthField.
    updateLengthFields(factor, units);
}
