/*
 * Extends the stroke pane with a roughness value. loadView first builds every row of the base
 * stroke pane, then adds one field and one stepper, both sending "roughnessAction:".
 * roughnessAction writes the sender's value under the "roughness" key, which keyPathsOfInterest
 * adds to the base list. setRoughness shows a value in both controls. setStatesForLock lets the
 * base class set its own controls, then applies the same enabled-and-unlocked rule to the two new
 * ones. The class block registers the action and setter under selector-style names.
 */
#include "styleeditor/VNQLStyleEditSub_PWRoughStroke.h"

#include "frameworks/penwork/renderers/PWRoughStroke.h"
#include "inspectors/VNQLPaneControls.h"
#include "platform/foundation/ClassBuilder.h"
#include "platform/foundation/Variant.h"

#include <QCoreApplication>

#include <cmath>
#include <numbers>

PF_DEFINE_CLASS(VNQLStyleEditSub_PWRoughStroke, VNQLStyleEditSub_PWStroke)
{
    using C = VNQLStyleEditSub_PWRoughStroke;
    // The registered name must match the action string given to the controls in loadView, or their
    // edits reach no method.
    b.method("roughnessAction:", &C::roughnessAction);
    b.method("setRoughness:", &C::setRoughness);
}

namespace {
QString tr(const char* text)
{
    // Uses this class's name as the translation context, so the pane's captions are looked up
    // apart from the base pane's.
    return QCoreApplication::translate("VNQLStyleEditSub_PWRoughStroke", text);
}
} // namespace

// An empty nib name falls back to this class's own name, while a subclass can still pass its own
// name.
VNQLStyleEditSub_PWRoughStroke::VNQLStyleEditSub_PWRoughStroke(const QString& nibName)
    : VNQLStyleEditSub_PWStroke(nibName.isEmpty() ? QStringLiteral("VNQLStyleEditSub_PWRoughStroke") : nibName)
{
}

const pf::Class& VNQLStyleEditSub_PWRoughStroke::managedObjectClass() const
{
    return PWRoughStroke::staticClass();
}

QStringList VNQLStyleEditSub_PWRoughStroke::keyPathsOfInterest() const
{
    return VNQLStyleEditSub_PWStroke::keyPathsOfInterest() + QStringList{"roughness"};
}

void VNQLStyleEditSub_PWRoughStroke::loadView()
{
    using namespace VNQLPaneControls;
    pf::View* view = makeComponentView();
    // The stroke rows come first so the roughness row sits below them, and finish runs only after
    // every row exists.
    buildStrokeRows(view);
    mRoughnessTextField = numberField(this, QStringLiteral("roughnessAction:"));
    mRoughnessStepper = stepper(this, QStringLiteral("roughnessAction:"), 0.1, 0.0, 100.0);
    addRow(view, tr("Roughness:"), {mRoughnessTextField, mRoughnessStepper});
    finish(view);
    setView(view);
}

void VNQLStyleEditSub_PWRoughStroke::roughnessAction(const QVariant& sender)
{
    write(sender, QStringLiteral("roughness"));
}

void VNQLStyleEditSub_PWRoughStroke::setRoughness(const QVariant& value)
{
    VNQLPaneControls::showNumber(mRoughnessTextField, mRoughnessStepper, value);
}

void VNQLStyleEditSub_PWRoughStroke::setStatesForLock(bool isLocked, bool isEnabled)
{
    // The base call enables or disables the stroke controls and the shadow sub-pane; this override
    // only adds the roughness controls.
    VNQLStyleEditSub_PWStroke::setStatesForLock(isLocked, isEnabled);
    const bool e = isEnabled && !isLocked;
    // The guards cover calls made before loadView has created the controls.
    if (mRoughnessTextField)
        mRoughnessTextField->setEnabled(e);
    if (mRoughnessStepper)
        mRoughnessStepper->setEnabled(e);
}
