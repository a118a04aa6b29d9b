/*
 * Inspector pane for PWRoundRectShape objects, with a 44 by 44 corner selector and a radius field
 * with stepper. cornerControlAction writes the selector's corners as an int to cornerFlags, and
 * cornerRadiusAction writes the radius, each under its own undo title. setCornerFlags,
 * setCornerRadius and the two mixed setters show the selection's values in those controls.
 */
#include "inspectors/VNQL_PWRoundRectShapeController.h"

#include "inspectors/VNQLPaneControls.h"

#include "frameworks/penwork/drawables/PWRoundRectShape.h"
#include "platform/foundation/ClassBuilder.h"
#include "platform/ui/HelpManager.h"
#include "platform/ui/Stepper.h"
#include "platform/ui/TextField.h"
#include "widgets/RVRoundRectSelectorControl.h"

#include <QCoreApplication>

using namespace VNQLPaneControls;

PF_DEFINE_CLASS(VNQL_PWRoundRectShapeController, VNQLShapePane)
{
    // These selector strings match the ones passed to the controls and the help button in
    // loadView.
    b.method("roundRectHelpAction:", &VNQL_PWRoundRectShapeController::roundRectHelpAction);
    using C = VNQL_PWRoundRectShapeController;
    b.method("cornerControlAction:", &C::cornerControlAction);
    b.method("cornerRadiusAction:", &C::cornerRadiusAction);
    b.method("setCornerFlags:", &C::setCornerFlags);
    b.method("setCornerRadius:", &C::setCornerRadius);
    b.method("setMixedValueForCornerFlags", &C::setMixedValueForCornerFlags);
    b.method("setMixedValueForCornerRadius", &C::setMixedValueForCornerRadius);
}

namespace {
// Used only by setMixedValueForCornerFlags, so a mixed selection shows every corner.
constexpr unsigned kAllCorners = 15;
QString tr(const char* text)
{
    return QCoreApplication::translate("VNQL_PWRoundRectShapeController", text);
}
} // namespace

VNQL_PWRoundRectShapeController::VNQL_PWRoundRectShapeController(const QString& nibName)
    : VNQLShapePane(nibName.isEmpty() ? QStringLiteral("VNQL_PWRoundRectShapeController") : nibName)
{
}

const pf::Class& VNQL_PWRoundRectShapeController::managedObjectClass() const
{
    return PWRoundRectShape::staticClass();
}

void VNQL_PWRoundRectShapeController::loadView()
{
    pf::View* view = makePaneView();
    mCornerControl = new RVRoundRectSelectorControl;
    mCornerControl->setFixedSize(44, 44);
    mCornerControl->setTarget(this);
    mCornerControl->setAction(QStringLiteral("cornerControlAction:"));
    mRadiusTextField = numberField(this, "cornerRadiusAction:");
    mRadiusStepper = stepper(this, "cornerRadiusAction:", 1.0, 0.0);
    addLengthField(mRadiusTextField);
    addRow(view, tr("Corners:"), {mCornerControl});
    addRow(view, tr("Radius:"), {mRadiusTextField, mRadiusStepper});
    // Unlike the polygon pane, every control of this pane goes into m_lockControls.
    m_lockControls = {mRadiusTextField.data(), mRadiusStepper.data(), mCornerControl.data()};
    VNQLPaneControls::addHelpButton(view, this, QStringLiteral("roundRectHelpAction:"));
    finish(view);
    setView(view);
}

void VNQL_PWRoundRectShapeController::cornerControlAction(const QVariant& sender)
{
    // A sender that is not a corner selector writes nothing and names no undo step.
    auto* control = qobject_cast<RVRoundRectSelectorControl*>(pf::Control::fromSender(sender));
    if (!control)
        return;
    setCommonValue(int(control->corners()), QStringLiteral("cornerFlags"));
    nameUndoActionForLastWrite(tr("Change Rounded Corners"));
}

void VNQL_PWRoundRectShapeController::cornerRadiusAction(const QVariant& sender)
{
    write(sender, "cornerRadius", tr("Change Corner Radius"));
}

void VNQL_PWRoundRectShapeController::setCornerFlags(const QVariant& value)
{
    if (!mCornerControl)
        return;
    // toUInt gives 0 for a value that is not a number. State 1 here, against -1 in
    // setMixedValueForCornerFlags, marks whether the corners shown are common or mixed.
    mCornerControl->setCorners(value.toUInt());
    mCornerControl->setState(1);
}

void VNQL_PWRoundRectShapeController::setCornerRadius(const QVariant& value)
{
    showNumber(mRadiusTextField, mRadiusStepper, value);
}

void VNQL_PWRoundRectShapeController::setMixedValueForCornerFlags()
{
    if (!mCornerControl)
        return;
    mCornerControl->setCorners(kAllCorners);
    mCornerControl->setState(-1);
}

void VNQL_PWRoundRectShapeController::setMixedValueForCornerRadius()
{
    // Only the field shows the mixed value; the stepper keeps its last one.
    showNumber(mRadiusTextField, nullptr, {});
}

void VNQL_PWRoundRectShapeController::roundRectHelpAction(const QVariant&)
{
    pf::HelpManager::showHelpForIdentifier(QStringLiteral("round-corner-rect"));
}
