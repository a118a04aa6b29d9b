/*
 * Implements the pattern-fill pane on top of the path decorator pane. The base builds the image
 * rows and owns the spacing controls. This pane adds auto-tiling, grid angle, stagger, motif angle
 * and its randomness, and checkboxes for turning with the object and for leaving out cut-off
 * motifs. Each action writes its control's value to one key of the pattern, and each set... method
 * shows an observed value. Auto-tiling disables the spacing controls, which is checked both when
 * its value arrives and when the lock state changes.
 */
#include "styleeditor/VNQLStyleEditSub_PWFillPattern.h"

#include "frameworks/penwork/renderers/PWFillPattern.h"
#include "inspectors/VNQLPaneControls.h"
#include "platform/foundation/ClassBuilder.h"
#include "platform/foundation/Variant.h"

#include <QCoreApplication>

// These action selectors must match the strings given to checkBox and numberRow in loadView.
PF_DEFINE_CLASS(VNQLStyleEditSub_PWFillPattern, VNQLStyleEditSub_PWPathDecorator)
{
    using C = VNQLStyleEditSub_PWFillPattern;
    b.method("angleAction:", &C::angleAction);
    b.method("patternOffsetYAction:", &C::patternOffsetYAction);
    b.method("motifAngleAction:", &C::motifAngleAction);
    b.method("motifAngleRandomnessAction:", &C::motifAngleRandomnessAction);
    b.method("noClippingAction:", &C::noClippingAction);
    b.method("relativeAngleAction:", &C::relativeAngleAction);
    b.method("autoTileAction:", &C::autoTileAction);
    b.method("setAngleInDegrees:", &C::setAngleInDegrees);
    b.method("setPatternAlternateYOffset:", &C::setPatternAlternateYOffset);
    b.method("setMotifAngleInDegrees:", &C::setMotifAngleInDegrees);
    b.method("setMotifAngleRandomness:", &C::setMotifAngleRandomness);
    b.method("setDrawingOfClippedElementsSupressed:", &C::setDrawingOfClippedElementsSupressed);
    b.method("setAngleIsRelativeToObject:", &C::setAngleIsRelativeToObject);
    b.method("setAutoTile:", &C::setAutoTile);
}

namespace {
QString tr(const char* text)
{
    return QCoreApplication::translate("VNQLStyleEditSub_PWFillPattern", text);
}
} // namespace

// An empty nib name falls back to the class name.
VNQLStyleEditSub_PWFillPattern::VNQLStyleEditSub_PWFillPattern(const QString& nibName)
    : VNQLStyleEditSub_PWPathDecorator(nibName.isEmpty() ? QStringLiteral("VNQLStyleEditSub_PWFillPattern") : nibName)
{
}

const pf::Class& VNQLStyleEditSub_PWFillPattern::managedObjectClass() const
{
    return PWFillPattern::staticClass();
}

QStringList VNQLStyleEditSub_PWFillPattern::keyPathsOfInterest() const
{
    // The list stands on its own and does not add the base class's key paths. It therefore names
    // the decorator's keys, such as image, interval, scale and wobblyness, itself.
    return {"enabled",
            "image",
            "interval",
            "angleInDegrees",
            "motifAngleInDegrees",
            "motifAngleRandomness",
            "angleIsRelativeToObject",
            "drawingOfClippedElementsSupressed",
            "scale",
            "scaleRandomness",
            "patternAlternateYOffset",
            "wobblyness",
            "autoTile"};
}

void VNQLStyleEditSub_PWFillPattern::loadView()
{
    using namespace VNQLPaneControls;
    pf::View* view = makeComponentView();
    // The base's image rows come first, above this pane's rows.
    buildImageRows(view);
    mAutoTileCheckbox = checkBox(tr("Tile edge to edge"), this, QStringLiteral("autoTileAction:"));
    addRow(view, {}, {mAutoTileCheckbox});
    // The angles step by 5 between -360 and 360; the stagger and the angle randomness step by 0.05
    // between 0 and 1.
    numberRow(view, tr("Grid angle:"), "angleAction:", mAngleTextField, mAngleStepper, 5, -360, 360);
    // Short captions for the sidebar; the whole names are the tool tips.
    setCaptionToolTip(view,
                      numberRow(view, tr("Stagger:"), "patternOffsetYAction:", mAlternateOffsetTextField,
                                mAlternateOffsetStepper, 0.05, 0, 1),
                      tr("Column shift"));
    numberRow(view, tr("Motif angle:"), "motifAngleAction:", mMotifAngleTextField, mMotifAngleStepper, 5, -360, 360);
    setCaptionToolTip(view,
                      numberRow(view, tr("Angle ±:"), "motifAngleRandomnessAction:", mMotifAngleRandomnessTextField,
                                mMotifAngleRandomnessStepper, 0.05, 0, 1),
                      tr("Angle varies by"));
    mRelativeAngleCheckbox = checkBox(tr("Turn with object"), this, QStringLiteral("relativeAngleAction:"));
    // Short for the sidebar; the whole name is the tool tip.
    mRelativeAngleCheckbox->setToolTip(tr("The grid turns with the object"));
    addRow(view, {}, {mRelativeAngleCheckbox});
    mNoClippingCheckbox = checkBox(tr("Leave out cut-off motifs"), this, QStringLiteral("noClippingAction:"));
    addRow(view, {}, {mNoClippingCheckbox});
    // Only the three checkboxes are registered as lock controls here.
    for (QWidget* control :
         std::initializer_list<QWidget*>{mAutoTileCheckbox, mRelativeAngleCheckbox, mNoClippingCheckbox})
        addLockControl(control);
    finish(view);
    setView(view);
}

bool VNQLStyleEditSub_PWFillPattern::autoTiles() const
{
    // Gives false when the represented component is missing or is not a PWFillPattern, which
    // leaves the spacing controls enabled.
    auto* pattern = dynamic_cast<PWFillPattern*>(representedComponent().get());
    return pattern && pattern->autoTile();
}

// Each action hands its sender and key path to write; the number fields and the checkboxes all go
// through it.
void VNQLStyleEditSub_PWFillPattern::angleAction(const QVariant& sender)
{
    write(sender, QStringLiteral("angleInDegrees"));
}
void VNQLStyleEditSub_PWFillPattern::patternOffsetYAction(const QVariant& sender)
{
    write(sender, QStringLiteral("patternAlternateYOffset"));
}
void VNQLStyleEditSub_PWFillPattern::motifAngleAction(const QVariant& sender)
{
    write(sender, QStringLiteral("motifAngleInDegrees"));
}
void VNQLStyleEditSub_PWFillPattern::motifAngleRandomnessAction(const QVariant& sender)
{
    write(sender, QStringLiteral("motifAngleRandomness"));
}
void VNQLStyleEditSub_PWFillPattern::noClippingAction(const QVariant& sender)
{
    // The cut-off motifs checkbox writes drawingOfClippedElementsSupressed.
    write(sender, QStringLiteral("drawingOfClippedElementsSupressed"));
}
void VNQLStyleEditSub_PWFillPattern::relativeAngleAction(const QVariant& sender)
{
    write(sender, QStringLiteral("angleIsRelativeToObject"));
}
void VNQLStyleEditSub_PWFillPattern::autoTileAction(const QVariant& sender)
{
    write(sender, QStringLiteral("autoTile"));
}

void VNQLStyleEditSub_PWFillPattern::setAngleInDegrees(const QVariant& value)
{
    // The field and the stepper are updated together from one value.
    VNQLPaneControls::showNumber(mAngleTextField, mAngleStepper, value);
}
void VNQLStyleEditSub_PWFillPattern::setPatternAlternateYOffset(const QVariant& value)
{
    VNQLPaneControls::showNumber(mAlternateOffsetTextField, mAlternateOffsetStepper, value);
}
void VNQLStyleEditSub_PWFillPattern::setMotifAngleInDegrees(const QVariant& value)
{
    VNQLPaneControls::showNumber(mMotifAngleTextField, mMotifAngleStepper, value);
}
void VNQLStyleEditSub_PWFillPattern::setMotifAngleRandomness(const QVariant& value)
{
    VNQLPaneControls::showNumber(mMotifAngleRandomnessTextField, mMotifAngleRandomnessStepper, value);
}
void VNQLStyleEditSub_PWFillPattern::setDrawingOfClippedElementsSupressed(const QVariant& value)
{
    setCheckbox(mNoClippingCheckbox, value);
}
void VNQLStyleEditSub_PWFillPattern::setAngleIsRelativeToObject(const QVariant& value)
{
    setCheckbox(mRelativeAngleCheckbox, value);
}

void VNQLStyleEditSub_PWFillPattern::setAutoTile(const QVariant& value)
{
    setCheckbox(mAutoTileCheckbox, value);
    // Auto-tiling takes the spacing from the image.
    const bool spacing = !pf::variantToBool(value) && !locked() && enabled();
    setControlEnabled(mSpacingTextField, spacing);
    setControlEnabled(mSpacingStepper, spacing);
}

void VNQLStyleEditSub_PWFillPattern::setStatesForLock(bool isLocked, bool isEnabled)
{
    // The base runs first, so the spacing decision below is the last one applied to those
    // controls.
    VNQLStyleEditSub_PWPathDecorator::setStatesForLock(isLocked, isEnabled);
    // Reads auto-tiling from the pattern itself, because this call carries no value.
    const bool spacing = isEnabled && !isLocked && !autoTiles();
    setControlEnabled(mSpacingTextField, spacing);
    setControlEnabled(mSpacingStepper, spacing);
}
