/*
 * Lets the user edit the length of path drawables. The class definition registers each action and
 * setter under a selector string so that controls and the selection can call them by name.
 * loadView builds one row with a number field and a stepper and records both in m_lockControls.
 * Edits go out through lengthAction. Incoming values arrive through setLength or
 * setMixedValueForLength, which keep the stepper enabled only when there is a single value to step
 * from.
 */
#include "inspectors/VNQL_PWDrawablePathController.h"

#include "inspectors/VNQLPaneControls.h"

#include "frameworks/penwork/drawables/PWDrawablePath.h"
#include "platform/foundation/ClassBuilder.h"
#include "platform/ui/HelpManager.h"
#include "platform/ui/Stepper.h"
#include "platform/ui/TextField.h"

#include <QCoreApplication>

using namespace VNQLPaneControls;

// The selector strings must match the action strings that loadView gives the field and the
// stepper, or those controls call nothing. The trailing colon marks a method that takes the
// sender.
PF_DEFINE_CLASS(VNQL_PWDrawablePathController, VNQLShapePane)
{
    b.method("drawablePathHelpAction:", &VNQL_PWDrawablePathController::drawablePathHelpAction);
    using C = VNQL_PWDrawablePathController;
    b.method("lengthAction:", &C::lengthAction);
    b.method("setLength:", &C::setLength);
    b.method("setMixedValueForLength", &C::setMixedValueForLength);
}

// An empty nib name falls back to the class's own name.
VNQL_PWDrawablePathController::VNQL_PWDrawablePathController(const QString& nibName)
    : VNQLShapePane(nibName.isEmpty() ? QStringLiteral("VNQL_PWDrawablePathController") : nibName)
{
}

const pf::Class& VNQL_PWDrawablePathController::managedObjectClass() const
{
    return PWDrawablePath::staticClass();
}

bool VNQL_PWDrawablePathController::shouldSetValue(QVariant* value, pf::Object* object, const QString& keyPath)
{
    // Any key other than "locked" follows the shape pane's rule.
    return keyPath == QLatin1String("locked") || VNQLShapePane::shouldSetValue(value, object, keyPath);
}

void VNQL_PWDrawablePathController::loadView()
{
    pf::View* view = makePaneView();
    mLengthTextField = numberField(this, "lengthAction:");
    // The field and the stepper share lengthAction:, so typing and stepping both write "length".
    mLengthStepper = stepper(this, "lengthAction:", 1.0, 0.0);
    addLengthField(mLengthTextField, QStringLiteral("length"), true);
    addRow(view, QCoreApplication::translate("VNQL_PWDrawablePathController", "Length:"),
           {mLengthTextField, mLengthStepper});
    m_lockControls = {mLengthTextField.data(), mLengthStepper.data()};
    VNQLPaneControls::addHelpButton(view, this, QStringLiteral("drawablePathHelpAction:"));
    finish(view);
    setView(view);
}

void VNQL_PWDrawablePathController::newObjectWasAssigned()
{
    // The base pane handles the new object first, then the length formatters are applied again for
    // it.
    VNQLShapePane::newObjectWasAssigned();
    applyLengthFormatters();
}

void VNQL_PWDrawablePathController::lengthAction(const QVariant& sender)
{
    write(sender, "length", QCoreApplication::translate("VNQL_PWDrawablePathController", "Change Length"));
}

void VNQL_PWDrawablePathController::setLength(const QVariant& value)
{
    showNumber(mLengthTextField, mLengthStepper, value);
    // setMixedValueForLength disables the stepper. A later single value turns it back on only
    // while controlsEnabled() allows it, so a locked line's stepper stays off.
    if (mLengthStepper)
        mLengthStepper->setEnabled(controlsEnabled());
}

void VNQL_PWDrawablePathController::setMixedValueForLength()
{
    // With mixed lengths, the field is cleared and the stepper is left out of showNumber and
    // disabled, since there is no one value to step from.
    showNumber(mLengthTextField, nullptr, {});
    if (mLengthStepper)
        mLengthStepper->setEnabled(false);
}

void VNQL_PWDrawablePathController::drawablePathHelpAction(const QVariant&)
{
    pf::HelpManager::showHelpForIdentifier(QStringLiteral("line"));
}
