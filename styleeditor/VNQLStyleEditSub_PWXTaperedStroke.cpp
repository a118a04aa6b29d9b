/*
 * Builds and runs the settings pane for a tapered stroke: the stroke pane's rows, then a profile
 * pop-up, a proportion field and stepper for each end, and a checkbox for each end. Control
 * handlers write the sending control to a key path of the edited objects, or the selected tag for
 * the profile, while the setters, registered by selector name, show values back in the controls.
 * Each end's proportion controls are enabled only while its checkbox value is on and the pane is
 * editable. For that reason setStatesForLock re-applies both ends' stored flags after updating the
 * lock state.
 */
#include "styleeditor/VNQLStyleEditSub_PWXTaperedStroke.h"

#include "drawing/PWXTaperedStroke.h"
#include "inspectors/VNQLPaneControls.h"
#include "platform/foundation/ClassBuilder.h"
#include "platform/foundation/Variant.h"

#include <QCoreApplication>

#include <cmath>
#include <numbers>

PF_DEFINE_CLASS(VNQLStyleEditSub_PWXTaperedStroke, VNQLStyleEditSub_PWStroke)
{
    using C = VNQLStyleEditSub_PWXTaperedStroke;
    b.method("leftTaperProportionAction:", &C::leftTaperProportionAction);
    b.method("rightTaperProportionAction:", &C::rightTaperProportionAction);
    b.method("leftTaperEnabledAction:", &C::leftTaperEnabledAction);
    b.method("rightTaperEnabledAction:", &C::rightTaperEnabledAction);
    b.method("taperKindAction:", &C::taperKindAction);
    b.method("setLeftTaperProportion:", &C::setLeftTaperProportion);
    b.method("setRightTaperProportion:", &C::setRightTaperProportion);
    // Wrapped in a lambda that passes the first argument, an invalid QVariant when the list is
    // empty, and returns an empty QVariant; the call on self goes through the virtual setter.
    b.method("setLeftTaperEnabled:",
             std::function<QVariant(C&, const QVariantList&)>([](C& self, const QVariantList& args) {
                 self.setLeftTaperEnabled(args.value(0));
                 return QVariant();
             }));
    b.method("setRightTaperEnabled:",
             std::function<QVariant(C&, const QVariantList&)>([](C& self, const QVariantList& args) {
                 self.setRightTaperEnabled(args.value(0));
                 return QVariant();
             }));
    b.method("setTaperKind:", &C::setTaperKind);
}

namespace {
// Translates in this class's context, so the pane's labels are looked up under its name.
QString tr(const char* text)
{
    return QCoreApplication::translate("VNQLStyleEditSub_PWXTaperedStroke", text);
}
} // namespace

// An empty nib name falls back to the class's own name.
VNQLStyleEditSub_PWXTaperedStroke::VNQLStyleEditSub_PWXTaperedStroke(const QString& nibName)
    : VNQLStyleEditSub_PWStroke(nibName.isEmpty() ? QStringLiteral("VNQLStyleEditSub_PWXTaperedStroke") : nibName)
{
}

const pf::Class& VNQLStyleEditSub_PWXTaperedStroke::managedObjectClass() const
{
    return PWXTaperedStroke::staticClass();
}

QStringList VNQLStyleEditSub_PWXTaperedStroke::keyPathsOfInterest() const
{
    return VNQLStyleEditSub_PWStroke::keyPathsOfInterest()
        + QStringList{"taperKind", "leftTaperProportion", "rightTaperProportion", "leftTaperEnabled",
                      "rightTaperEnabled"};
}

void VNQLStyleEditSub_PWXTaperedStroke::loadView()
{
    using namespace VNQLPaneControls;
    pf::View* view = makeComponentView();
    buildStrokeRows(view);
    // The item tags 0 to 3 are the values written to and read from taperKind; Linear, for
    // instance, is stored as 1.
    mTaperKindPopUpBUtton = taggedPopUp(this, QStringLiteral("taperKindAction:"),
                                        {{tr("Smooth"), 0}, {tr("Linear"), 1}, {tr("Sharp"), 2}, {tr("Blunt"), 3}});
    addRow(view, tr("Profile:"), {mTaperKindPopUpBUtton});
    mLeftTaperTextField = numberField(this, QStringLiteral("leftTaperProportionAction:"));
    mLeftTaperStepper = stepper(this, QStringLiteral("leftTaperProportionAction:"), 0.05, 0.0, 0.99);
    addRow(view, tr("Left Taper:"), {mLeftTaperTextField, mLeftTaperStepper});
    mRightTaperTextField = numberField(this, QStringLiteral("rightTaperProportionAction:"));
    mRightTaperStepper = stepper(this, QStringLiteral("rightTaperProportionAction:"), 0.05, 0.0, 0.99);
    addRow(view, tr("Right Taper:"), {mRightTaperTextField, mRightTaperStepper});
    mLeftTaperEnabledCheckbox = checkBox(tr("Taper Start"), this, QStringLiteral("leftTaperEnabledAction:"));
    addRow(view, {}, {mLeftTaperEnabledCheckbox});
    mRightTaperEnabledCheckbox = checkBox(tr("Taper End"), this, QStringLiteral("rightTaperEnabledAction:"));
    addRow(view, {}, {mRightTaperEnabledCheckbox});
    finish(view);
    setView(view);
}

void VNQLStyleEditSub_PWXTaperedStroke::leftTaperProportionAction(const QVariant& sender)
{
    write(sender, QStringLiteral("leftTaperProportion"));
}

void VNQLStyleEditSub_PWXTaperedStroke::rightTaperProportionAction(const QVariant& sender)
{
    write(sender, QStringLiteral("rightTaperProportion"));
}

void VNQLStyleEditSub_PWXTaperedStroke::leftTaperEnabledAction(const QVariant& sender)
{
    write(sender, QStringLiteral("leftTaperEnabled"));
}

void VNQLStyleEditSub_PWXTaperedStroke::rightTaperEnabledAction(const QVariant& sender)
{
    write(sender, QStringLiteral("rightTaperEnabled"));
}

void VNQLStyleEditSub_PWXTaperedStroke::taperKindAction(const QVariant& sender)
{
    // A negative tag writes nothing, leaving taperKind unchanged.
    const int tag = selectedTag(sender);
    if (tag >= 0)
        setCommonValue(int(tag), QStringLiteral("taperKind"));
}

void VNQLStyleEditSub_PWXTaperedStroke::setLeftTaperProportion(const QVariant& value)
{
    VNQLPaneControls::showNumber(mLeftTaperTextField, mLeftTaperStepper, value);
}

void VNQLStyleEditSub_PWXTaperedStroke::setRightTaperProportion(const QVariant& value)
{
    VNQLPaneControls::showNumber(mRightTaperTextField, mRightTaperStepper, value);
}

void VNQLStyleEditSub_PWXTaperedStroke::setLeftTaperEnabled(const QVariant& value)
{
    if (mLeftTaperEnabledCheckbox)
        mLeftTaperEnabledCheckbox->setState(pf::variantToBool(value) ? pf::ControlState::On : pf::ControlState::Off);
    // The proportion controls follow both the stored flag and the pane's state: with the flag on
    // but the style locked, the checkbox shows On while the field and stepper stay disabled.
    const bool on = pf::variantToBool(value) && controlsEditable();
    if (mLeftTaperTextField)
        mLeftTaperTextField->setEnabled(on);
    if (mLeftTaperStepper)
        mLeftTaperStepper->setEnabled(on);
}

void VNQLStyleEditSub_PWXTaperedStroke::setRightTaperEnabled(const QVariant& value)
{
    if (mRightTaperEnabledCheckbox)
        mRightTaperEnabledCheckbox->setState(pf::variantToBool(value) ? pf::ControlState::On : pf::ControlState::Off);
    const bool on = pf::variantToBool(value) && controlsEditable();
    if (mRightTaperTextField)
        mRightTaperTextField->setEnabled(on);
    if (mRightTaperStepper)
        mRightTaperStepper->setEnabled(on);
}

void VNQLStyleEditSub_PWXTaperedStroke::setTaperKind(const QVariant& value)
{
    // QVariant::toInt gives 0 for an invalid or non-numeric value, so such a value asks for the
    // item tagged 0, Smooth.
    selectTag(mTaperKindPopUpBUtton, value.toInt());
}

void VNQLStyleEditSub_PWXTaperedStroke::setStatesForLock(bool isLocked, bool isEnabled)
{
    VNQLStyleEditSub_PWStroke::setStatesForLock(isLocked, isEnabled);
    // True only when the pane is enabled and not locked; enabled but locked gives false and greys
    // the profile pop-up and both checkboxes.
    const bool e = isEnabled && !isLocked;
    if (mTaperKindPopUpBUtton)
        mTaperKindPopUpBUtton->setEnabled(e);
    if (mLeftTaperEnabledCheckbox)
        mLeftTaperEnabledCheckbox->setEnabled(e);
    if (mRightTaperEnabledCheckbox)
        mRightTaperEnabledCheckbox->setEnabled(e);
    // Re-applied last so the proportion controls end up following both the lock state and each
    // end's stored flag, which the lines above do not set.
    setLeftTaperEnabled(commonValueForKeyPath(QStringLiteral("leftTaperEnabled")));
    setRightTaperEnabled(commonValueForKeyPath(QStringLiteral("rightTaperEnabled")));
}
