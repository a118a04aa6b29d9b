/*
 * Edits a tagged stroke. It extends the plain stroke pane with rows for the tag shape, taper
 * profile, tag caps, length, width, spacing, angle, phase and taper proportion, four checkboxes,
 * and a button that places the tags at the line's dashes. Each action writes its control's value
 * to the matching key path of the shown strokes, and the setters registered below show each key
 * path's common value in its controls. Angles are shown in degrees but stored in radians. The
 * taper profile and proportion controls stay enabled only while either end taper is on and the
 * pane is enabled and unlocked, and the sync button needs a dash. setStatesForLock, the two taper
 * setters and setDash each recompute these states.
 */
#include "styleeditor/VNQLStyleEditSub_PWXTaggedStroke.h"

#include "drawing/PWXTaggedStroke.h"
#include "inspectors/VNQLPaneControls.h"
#include "platform/foundation/ClassBuilder.h"
#include "platform/foundation/Variant.h"

#include <QCoreApplication>

#include <cmath>
#include <numbers>

// Each action selector must match the string its control is given in loadView; a renamed method
// keeps working only if both places change.
PF_DEFINE_CLASS(VNQLStyleEditSub_PWXTaggedStroke, VNQLStyleEditSub_PWStroke)
{
    using C = VNQLStyleEditSub_PWXTaggedStroke;
    b.method("tagLengthAction:", &C::tagLengthAction);
    b.method("tagWidthAction:", &C::tagWidthAction);
    b.method("tagSpacingAction:", &C::tagSpacingAction);
    b.method("tagAngleAction:", &C::tagAngleAction);
    b.method("tagPhaseAction:", &C::tagPhaseAction);
    b.method("tagTaperProportionAction:", &C::tagTaperProportionAction);
    b.method("tagsAlternateAction:", &C::tagsAlternateAction);
    b.method("mainStrokeEnabledAction:", &C::mainStrokeEnabledAction);
    b.method("leftTaperEnabledAction:", &C::leftTaperEnabledAction);
    b.method("rightTaperEnabledAction:", &C::rightTaperEnabledAction);
    b.method("tagKindAction:", &C::tagKindAction);
    b.method("tagTaperKindAction:", &C::tagTaperKindAction);
    b.method("tagCapStyleAction:", &C::tagCapStyleAction);
    b.method("setTagLength:", &C::setTagLength);
    b.method("setTagWidth:", &C::setTagWidth);
    b.method("setTagSpacing:", &C::setTagSpacing);
    b.method("setTagAngle:", &C::setTagAngle);
    b.method("setTagPhase:", &C::setTagPhase);
    b.method("setTagTaperProportion:", &C::setTagTaperProportion);
    // The boolean setters are wrapped so that each takes its value from the first argument and
    // answers an empty variant. With no argument, args.value(0) yields an invalid variant.
    b.method("setTagsAlternate:",
             std::function<QVariant(C&, const QVariantList&)>([](C& self, const QVariantList& args) {
                 self.setTagsAlternate(args.value(0));
                 return QVariant();
             }));
    b.method("setMainStrokeEnabled:",
             std::function<QVariant(C&, const QVariantList&)>([](C& self, const QVariantList& args) {
                 self.setMainStrokeEnabled(args.value(0));
                 return QVariant();
             }));
    b.method("setLeftTagTaperEnabled:",
             std::function<QVariant(C&, const QVariantList&)>([](C& self, const QVariantList& args) {
                 self.setLeftTagTaperEnabled(args.value(0));
                 return QVariant();
             }));
    b.method("setRightTagTaperEnabled:",
             std::function<QVariant(C&, const QVariantList&)>([](C& self, const QVariantList& args) {
                 self.setRightTagTaperEnabled(args.value(0));
                 return QVariant();
             }));
    b.method("setTagKind:", &C::setTagKind);
    b.method("setTagTaperKind:", &C::setTagTaperKind);
    b.method("setTagCapStyle:", &C::setTagCapStyle);
    b.method("syncToDashAction:", &C::syncToDashAction);
}

namespace {
QString tr(const char* text)
{
    return QCoreApplication::translate("VNQLStyleEditSub_PWXTaggedStroke", text);
}
} // namespace

// An empty nib name falls back to this class's name.
VNQLStyleEditSub_PWXTaggedStroke::VNQLStyleEditSub_PWXTaggedStroke(const QString& nibName)
    : VNQLStyleEditSub_PWStroke(nibName.isEmpty() ? QStringLiteral("VNQLStyleEditSub_PWXTaggedStroke") : nibName)
{
}

const pf::Class& VNQLStyleEditSub_PWXTaggedStroke::managedObjectClass() const
{
    return PWXTaggedStroke::staticClass();
}

QStringList VNQLStyleEditSub_PWXTaggedStroke::keyPathsOfInterest() const
{
    // Appends the tag key paths to the plain stroke's, so the inherited rows keep receiving their
    // values.
    return VNQLStyleEditSub_PWStroke::keyPathsOfInterest()
        + QStringList{"tagTaperKind",
                      "tagKind",
                      "tagWidth",
                      "tagLength",
                      "tagsAlternate",
                      "leftTagTaperEnabled",
                      "rightTagTaperEnabled",
                      "tagTaperProportion",
                      "mainStrokeEnabled",
                      "tagSpacing",
                      "tagAngle",
                      "tagPhase",
                      "tagCapStyle"};
}

void VNQLStyleEditSub_PWXTaggedStroke::loadView()
{
    using namespace VNQLPaneControls;
    pf::View* view = makeComponentView();
    // The inherited stroke rows come first and the tag rows are added after them, as
    // buildStrokeRows expects.
    buildStrokeRows(view);
    // These numbers are the stored tagKind values that setTagKind selects by. Reordering the items
    // is harmless, but renumbering them changes which shape a stored value shows.
    mTagTypePopUpButton = taggedPopUp(this, QStringLiteral("tagKindAction:"),
                                      {{tr("Tick"), 0},
                                       {tr("Spike"), 1},
                                       {tr("Triangle"), 2},
                                       {tr("Half Disc"), 3},
                                       {tr("Square"), 4},
                                       {tr("Double Tick"), 5},
                                       {tr("Two Bars"), 6},
                                       {tr("Three Bars"), 7},
                                       {tr("Two Spikes"), 8},
                                       {tr("Disc"), 9},
                                       {tr("Circle"), 10},
                                       {tr("Filled Chevron"), 11},
                                       {tr("Chevron"), 12}});
    // Its longest kind is too wide for the column beside the captions.
    addWrappedRow(view, tr("Tag:"), {mTagTypePopUpButton});
    mTagTaperKindPopUpButton = taggedPopUp(this, QStringLiteral("tagTaperKindAction:"),
                                           {{tr("Smooth"), 0}, {tr("Linear"), 1}, {tr("Sharp"), 2}, {tr("Blunt"), 3}});
    // Short for the sidebar; the whole name is the tool tip.
    setCaptionToolTip(view, addRow(view, tr("Profile:"), {mTagTaperKindPopUpButton}), tr("Taper profile"));
    mTagCapStylePopUpButton =
        taggedPopUp(this, QStringLiteral("tagCapStyleAction:"), {{tr("Butt"), 0}, {tr("Round"), 1}, {tr("Square"), 2}});
    addRow(view, tr("Tag Caps:"), {mTagCapStylePopUpButton});
    mTagLengthTextField = numberField(this, QStringLiteral("tagLengthAction:"));
    // Length, width and spacing each step by 0.5 between 0 and 1000.
    mTagLengthStepper = stepper(this, QStringLiteral("tagLengthAction:"), 0.5, 0.0, 1000.0);
    addRow(view, tr("Tag Length:"), {mTagLengthTextField, mTagLengthStepper});
    mTagWidthTextField = numberField(this, QStringLiteral("tagWidthAction:"));
    mTagWidthStepper = stepper(this, QStringLiteral("tagWidthAction:"), 0.5, 0.0, 1000.0);
    addRow(view, tr("Tag Width:"), {mTagWidthTextField, mTagWidthStepper});
    mTagSpacingTextField = numberField(this, QStringLiteral("tagSpacingAction:"));
    mTagSpacingStepper = stepper(this, QStringLiteral("tagSpacingAction:"), 0.5, 0.0, 1000.0);
    addRow(view, tr("Spacing:"), {mTagSpacingTextField, mTagSpacingStepper});
    mTagAngleTextField = numberField(this, QStringLiteral("tagAngleAction:"));
    // The angle control works in degrees, from -360 to 360 in steps of 5.
    mTagAngleStepper = stepper(this, QStringLiteral("tagAngleAction:"), 5, -360.0, 360.0);
    addRow(view, tr("Angle:"), {mTagAngleTextField, mTagAngleStepper});
    mTagPhaseTextField = numberField(this, QStringLiteral("tagPhaseAction:"));
    // Phase steps by 0.05 between 0 and 1.
    mTagPhaseStepper = stepper(this, QStringLiteral("tagPhaseAction:"), 0.05, 0.0, 1.0);
    addRow(view, tr("Phase:"), {mTagPhaseTextField, mTagPhaseStepper});
    mTagTaperTextField = numberField(this, QStringLiteral("tagTaperProportionAction:"));
    // Taper proportion is capped at 0.5.
    mTagTaperStepper = stepper(this, QStringLiteral("tagTaperProportionAction:"), 0.05, 0.0, 0.5);
    addRow(view, tr("Taper:"), {mTagTaperTextField, mTagTaperStepper});
    mTagsAlternateCheckbox = checkBox(tr("Alternate Sides"), this, QStringLiteral("tagsAlternateAction:"));
    addRow(view, {}, {mTagsAlternateCheckbox});
    mMainStrokeEnabledCheckbox = checkBox(tr("Draw Line"), this, QStringLiteral("mainStrokeEnabledAction:"));
    addRow(view, {}, {mMainStrokeEnabledCheckbox});
    mLeftTagTaperEnabledCheckbox = checkBox(tr("Taper Start"), this, QStringLiteral("leftTaperEnabledAction:"));
    addRow(view, {}, {mLeftTagTaperEnabledCheckbox});
    mRightTagTaperEnabledCheckbox = checkBox(tr("Taper End"), this, QStringLiteral("rightTaperEnabledAction:"));
    addRow(view, {}, {mRightTagTaperEnabledCheckbox});
    // Only the three lengths are registered as length fields; the angle, phase and taper fields
    // are left out.
    addLengthField(mTagLengthTextField);
    addLengthField(mTagSpacingTextField);
    addLengthField(mTagWidthTextField);
    mSyncToDashButton = pushButton(tr("Sync to Dash"), this, QStringLiteral("syncToDashAction:"),
                                   tr("Place the tags at the dashes of the line"));
    addRow(view, {}, {mSyncToDashButton});
    finish(view);
    setView(view);
}

void VNQLStyleEditSub_PWXTaggedStroke::tagLengthAction(const QVariant& sender)
{
    write(sender, QStringLiteral("tagLength"));
}

void VNQLStyleEditSub_PWXTaggedStroke::tagWidthAction(const QVariant& sender)
{
    write(sender, QStringLiteral("tagWidth"));
}

void VNQLStyleEditSub_PWXTaggedStroke::tagSpacingAction(const QVariant& sender)
{
    write(sender, QStringLiteral("tagSpacing"));
}

void VNQLStyleEditSub_PWXTaggedStroke::tagAngleAction(const QVariant& sender)
{
    // Converts the control's degrees to stored radians before writing, so it bypasses write. For
    // example, 90 becomes 90 × π / 180 ≈ 1.5708.
    if (pf::Control* control = pf::Control::fromSender(sender))
        setCommonValue(control->doubleValue() * std::numbers::pi / 180.0, QStringLiteral("tagAngle"));
}

void VNQLStyleEditSub_PWXTaggedStroke::tagPhaseAction(const QVariant& sender)
{
    write(sender, QStringLiteral("tagPhase"));
}

void VNQLStyleEditSub_PWXTaggedStroke::tagTaperProportionAction(const QVariant& sender)
{
    write(sender, QStringLiteral("tagTaperProportion"));
}

void VNQLStyleEditSub_PWXTaggedStroke::tagsAlternateAction(const QVariant& sender)
{
    write(sender, QStringLiteral("tagsAlternate"));
}

void VNQLStyleEditSub_PWXTaggedStroke::mainStrokeEnabledAction(const QVariant& sender)
{
    write(sender, QStringLiteral("mainStrokeEnabled"));
}

void VNQLStyleEditSub_PWXTaggedStroke::leftTaperEnabledAction(const QVariant& sender)
{
    write(sender, QStringLiteral("leftTagTaperEnabled"));
}

void VNQLStyleEditSub_PWXTaggedStroke::rightTaperEnabledAction(const QVariant& sender)
{
    write(sender, QStringLiteral("rightTagTaperEnabled"));
}

void VNQLStyleEditSub_PWXTaggedStroke::tagKindAction(const QVariant& sender)
{
    // A negative tag writes nothing. The shape is stored as an unsigned number.
    const int tag = selectedTag(sender);
    if (tag >= 0)
        setCommonValue(quint32(tag), QStringLiteral("tagKind"));
}

void VNQLStyleEditSub_PWXTaggedStroke::tagTaperKindAction(const QVariant& sender)
{
    const int tag = selectedTag(sender);
    // The taper profile is stored unsigned, like the shape.
    if (tag >= 0)
        setCommonValue(quint32(tag), QStringLiteral("tagTaperKind"));
}

void VNQLStyleEditSub_PWXTaggedStroke::tagCapStyleAction(const QVariant& sender)
{
    const int tag = selectedTag(sender);
    // Unlike the two kinds above, the cap style is stored as a signed int.
    if (tag >= 0)
        setCommonValue(int(tag), QStringLiteral("tagCapStyle"));
}

void VNQLStyleEditSub_PWXTaggedStroke::setTagLength(const QVariant& value)
{
    VNQLPaneControls::showNumber(mTagLengthTextField, mTagLengthStepper, value);
}

void VNQLStyleEditSub_PWXTaggedStroke::setTagWidth(const QVariant& value)
{
    VNQLPaneControls::showNumber(mTagWidthTextField, mTagWidthStepper, value);
}

void VNQLStyleEditSub_PWXTaggedStroke::setTagSpacing(const QVariant& value)
{
    VNQLPaneControls::showNumber(mTagSpacingTextField, mTagSpacingStepper, value);
}

void VNQLStyleEditSub_PWXTaggedStroke::setTagAngle(const QVariant& value)
{
    // Converts stored radians back to degrees, the inverse of tagAngleAction. For example, π/4
    // shows as 45.
    VNQLPaneControls::showNumber(mTagAngleTextField, mTagAngleStepper, value.toDouble() * 57.29577951308232);
}

void VNQLStyleEditSub_PWXTaggedStroke::setTagPhase(const QVariant& value)
{
    VNQLPaneControls::showNumber(mTagPhaseTextField, mTagPhaseStepper, value);
}

void VNQLStyleEditSub_PWXTaggedStroke::setTagTaperProportion(const QVariant& value)
{
    VNQLPaneControls::showNumber(mTagTaperTextField, mTagTaperStepper, value);
}

void VNQLStyleEditSub_PWXTaggedStroke::setTagsAlternate(const QVariant& value)
{
    // A checkbox shows only on or off; a value that variantToBool reads as false clears it.
    if (mTagsAlternateCheckbox)
        mTagsAlternateCheckbox->setState(pf::variantToBool(value) ? pf::ControlState::On : pf::ControlState::Off);
}

void VNQLStyleEditSub_PWXTaggedStroke::setMainStrokeEnabled(const QVariant& value)
{
    if (mMainStrokeEnabledCheckbox)
        mMainStrokeEnabledCheckbox->setState(pf::variantToBool(value) ? pf::ControlState::On : pf::ControlState::Off);
}

void VNQLStyleEditSub_PWXTaggedStroke::setLeftTagTaperEnabled(const QVariant& value)
{
    if (mLeftTagTaperEnabledCheckbox)
        mLeftTagTaperEnabledCheckbox->setState(pf::variantToBool(value) ? pf::ControlState::On : pf::ControlState::Off);
    // The right taper comes from the shown strokes' common value, so the taper controls depend on
    // both ends, not just the one that changed.
    setStatesForLeftTaper(pf::variantToBool(value),
                          pf::variantToBool(commonValueForKeyPath(QStringLiteral("rightTagTaperEnabled"))));
}

void VNQLStyleEditSub_PWXTaggedStroke::setRightTagTaperEnabled(const QVariant& value)
{
    if (mRightTagTaperEnabledCheckbox)
        mRightTagTaperEnabledCheckbox->setState(pf::variantToBool(value) ? pf::ControlState::On
                                                                         : pf::ControlState::Off);
    // Mirrors the left setter: the left end is read from the common value, and the right end from
    // the incoming value.
    setStatesForLeftTaper(pf::variantToBool(commonValueForKeyPath(QStringLiteral("leftTagTaperEnabled"))),
                          pf::variantToBool(value));
}

void VNQLStyleEditSub_PWXTaggedStroke::setTagKind(const QVariant& value)
{
    // Selects the item whose tag equals the stored number; see the numbering in loadView.
    selectTag(mTagTypePopUpButton, value.toInt());
}

void VNQLStyleEditSub_PWXTaggedStroke::setTagTaperKind(const QVariant& value)
{
    selectTag(mTagTaperKindPopUpButton, value.toInt());
}

void VNQLStyleEditSub_PWXTaggedStroke::setTagCapStyle(const QVariant& value)
{
    selectTag(mTagCapStylePopUpButton, value.toInt());
}

void VNQLStyleEditSub_PWXTaggedStroke::setStatesForLock(bool isLocked, bool isEnabled)
{
    // The base handles the inherited rows first. Here e is true only for an enabled, unlocked
    // pane. For example, enabled and locked gives false.
    VNQLStyleEditSub_PWStroke::setStatesForLock(isLocked, isEnabled);
    const bool e = isEnabled && !isLocked;
    if (mLeftTagTaperEnabledCheckbox)
        mLeftTagTaperEnabledCheckbox->setEnabled(e);
    if (mRightTagTaperEnabledCheckbox)
        mRightTagTaperEnabledCheckbox->setEnabled(e);
    if (mTagLengthTextField)
        mTagLengthTextField->setEnabled(e);
    if (mTagLengthStepper)
        mTagLengthStepper->setEnabled(e);
    if (mTagPhaseTextField)
        mTagPhaseTextField->setEnabled(e);
    if (mTagPhaseStepper)
        mTagPhaseStepper->setEnabled(e);
    if (mTagSpacingTextField)
        mTagSpacingTextField->setEnabled(e);
    if (mTagSpacingStepper)
        mTagSpacingStepper->setEnabled(e);
    if (mTagWidthTextField)
        mTagWidthTextField->setEnabled(e);
    if (mTagWidthStepper)
        mTagWidthStepper->setEnabled(e);
    if (mTagAngleTextField)
        mTagAngleTextField->setEnabled(e);
    if (mTagAngleStepper)
        mTagAngleStepper->setEnabled(e);
    if (mTagTypePopUpButton)
        mTagTypePopUpButton->setEnabled(e);
    if (mTagsAlternateCheckbox)
        mTagsAlternateCheckbox->setEnabled(e);
    if (mTagCapStylePopUpButton)
        mTagCapStylePopUpButton->setEnabled(e);
    if (mMainStrokeEnabledCheckbox)
        mMainStrokeEnabledCheckbox->setEnabled(e);
    // Syncing needs a dash, so the button stays off while the common dash is nil or null, even on
    // an editable pane.
    if (mSyncToDashButton)
        mSyncToDashButton->setEnabled(e && !pf::isNilOrNull(commonValueForKeyPath(QStringLiteral("dash"))));
    // When locked, the taper controls are forced off whatever the tapers say. When unlocked, they
    // are recomputed from both end tapers.
    if (isLocked) {
        for (QWidget* control :
             std::initializer_list<QWidget*>{mTagTaperKindPopUpButton, mTagTaperTextField, mTagTaperStepper})
            if (control)
                VNQLStyleComponentController::setControlEnabled(control, false);
    } else {
        setStatesForLeftTaper(pf::variantToBool(commonValueForKeyPath(QStringLiteral("leftTagTaperEnabled"))),
                              pf::variantToBool(commonValueForKeyPath(QStringLiteral("rightTagTaperEnabled"))));
    }
}

void VNQLStyleEditSub_PWXTaggedStroke::changeUnitsConversionFactorTo(double factor, const QString& units)
{
    // Adds nothing to the plain stroke's conversion.
    VNQLStyleEditSub_PWStroke::changeUnitsConversionFactorTo(factor, units);
}

void VNQLStyleEditSub_PWXTaggedStroke::syncToDashAction(const QVariant&)
{
    // Acts only when the represented component is a tagged stroke, and on that one component. It
    // neither reloads controls nor names an undo step.
    if (auto* tagged = dynamic_cast<PWXTaggedStroke*>(representedComponent().get()))
        tagged->synchroniseTagsWithDash();
}

void VNQLStyleEditSub_PWXTaggedStroke::setDash(const QVariant& value)
{
    // The base shows the dash first. The sync button then follows the same rule as in
    // setStatesForLock: it needs a dash and an enabled, unlocked pane.
    VNQLStyleEditSub_PWStroke::setDash(value);
    if (mSyncToDashButton)
        mSyncToDashButton->setEnabled(!pf::isNilOrNull(value) && enabled() && !locked());
}

void VNQLStyleEditSub_PWXTaggedStroke::setStatesForLeftTaper(bool left, bool right)
{
    // Both the pane's enabled key path and the lock are checked here as well. For example, left
    // off, right on, enabled true and unlocked turns the controls on, while both tapers off turns
    // them off.
    const bool on = (left || right) && pf::variantToBool(commonValueForKeyPath(QStringLiteral("enabled"))) && !locked();
    for (QWidget* control :
         std::initializer_list<QWidget*>{mTagTaperKindPopUpButton, mTagTaperTextField, mTagTaperStepper})
        if (control)
            VNQLStyleComponentController::setControlEnabled(control, on);
}
