/*
 * Shows and edits arcs in an inspector pane. Radius and included angle each get a number field
 * with a stepper; start and end angles are shown together as one read-only line. The base pane
 * feeds values in through the set…: and setMixedValueFor… selectors registered below, named after
 * the keys in keyPathsOfInterest, and edits go back through write with an undo name. The start and
 * end setters ignore the value they are given: they only record whether that angle is mixed and
 * rebuild the line from the last arc in the content.
 */
#include "inspectors/VNQL_PWArcPathController.h"

#include "inspectors/VNQLPaneControls.h"

#include "frameworks/penwork/drawables/PWArcPath.h"
#include "platform/foundation/ClassBuilder.h"
#include "platform/ui/HelpManager.h"
#include "platform/ui/Stepper.h"
#include "platform/ui/TextField.h"

#include <QCoreApplication>

using namespace VNQLPaneControls;

// The set…: and setMixedValueFor… names pair with the keys from keyPathsOfInterest; the …Action:
// names are the ones the fields and steppers call.
PF_DEFINE_CLASS(VNQL_PWArcPathController, VNQLShapePane)
{
    b.method("arcPathHelpAction:", &VNQL_PWArcPathController::arcPathHelpAction);
    using C = VNQL_PWArcPathController;
    b.method("radiusAction:", &C::radiusAction);
    b.method("startAngleAction:", &C::startAngleAction);
    b.method("endAngleAction:", &C::endAngleAction);
    b.method("includedAngleAction:", &C::includedAngleAction);
    b.method("setRadius:", &C::setRadius);
    b.method("setSubtendedAngle:", &C::setSubtendedAngle);
    b.method("setStartAngle:", &C::setStartAngle);
    b.method("setEndAngle:", &C::setEndAngle);
    b.method("setMixedValueForRadius", &C::setMixedValueForRadius);
    b.method("setMixedValueForSubtendedAngle", &C::setMixedValueForSubtendedAngle);
    b.method("setMixedValueForStartAngle", &C::setMixedValueForStartAngle);
    b.method("setMixedValueForEndAngle", &C::setMixedValueForEndAngle);
}

namespace {
QString tr(const char* text)
{
    return QCoreApplication::translate("VNQL_PWArcPathController", text);
}
} // namespace

VNQL_PWArcPathController::VNQL_PWArcPathController(const QString& nibName)
    : VNQLShapePane(nibName.isEmpty() ? QStringLiteral("VNQL_PWArcPathController") : nibName)
{
}

const pf::Class& VNQL_PWArcPathController::managedObjectClass() const
{
    return PWArcPath::staticClass();
}

QStringList VNQL_PWArcPathController::keyPathsOfInterest() const
{
    return {"radius", "startAngle", "endAngle", "subtendedAngle", "locked"};
}

void VNQL_PWArcPathController::loadView()
{
    pf::View* view = makePaneView();
    mRadiusTextField = numberField(this, "radiusAction:");
    mRadiusStepper = stepper(this, "radiusAction:", 1.0, 0.0);
    addLengthField(mRadiusTextField, QStringLiteral("radius"));
    addRow(view, tr("Radius:"), {mRadiusTextField, mRadiusStepper});
    mIncludedAngleTextField = numberField(this, "includedAngleAction:", decimalFormatter(2));
    // The included angle stepper is bounded from 0 to 360 degrees.
    mIncludedAngleStepper = stepper(this, "includedAngleAction:", 1.0, 0.0, 360.0);
    // Short for the sidebar, beside the help button; the whole name is the tool tip.
    VNQLPaneControls::setCaptionToolTip(
        view, addRow(view, tr("Sweep:"), {mIncludedAngleTextField, mIncludedAngleStepper}), tr("Included angle"));
    mAnglesTextLabel = label();
    // Sized for the widest line expected, two three-digit angles with two decimals each, so the
    // label keeps its width as values change.
    fitWidthTo(mAnglesTextLabel, QStringLiteral("888.88\u00B0 - 888.88\u00B0"));
    // The start and end angles read as one line under their caption: beside the captions'
    // column it would not fit the sidebar's narrowest width.
    addRow(view, tr("Angles:"), {});
    mAnglesTextLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    addRow(view, {}, {mAnglesTextLabel});
    // The controls listed here are handed to the base pane under m_lockControls.
    m_lockControls = {mRadiusTextField.data(), mRadiusStepper.data(), mAnglesTextLabel.data(),
                      mIncludedAngleTextField.data(), mIncludedAngleStepper.data()};
    VNQLPaneControls::addHelpButton(view, this, QStringLiteral("arcPathHelpAction:"));
    finish(view);
    setView(view);
}

void VNQL_PWArcPathController::radiusAction(const QVariant& sender)
{
    // The undo name given here labels the undo action for this change of radius.
    write(sender, "radius", tr("Change Radius"));
}
void VNQL_PWArcPathController::startAngleAction(const QVariant& sender)
{
    write(sender, "startAngle", tr("Change Start Angle"));
}
void VNQL_PWArcPathController::endAngleAction(const QVariant& sender)
{
    write(sender, "endAngle", tr("Change End Angle"));
}
void VNQL_PWArcPathController::includedAngleAction(const QVariant& sender)
{
    write(sender, "subtendedAngle", tr("Change Included Angle"));
}

void VNQL_PWArcPathController::setRadius(const QVariant& value)
{
    showNumber(mRadiusTextField, mRadiusStepper, value);
}
void VNQL_PWArcPathController::setSubtendedAngle(const QVariant& value)
{
    showNumber(mIncludedAngleTextField, mIncludedAngleStepper, value);
}
void VNQL_PWArcPathController::setMixedValueForRadius()
{
    // An empty value with no stepper: the field shows the mixed state, and no stepper is passed to
    // showNumber.
    showNumber(mRadiusTextField, nullptr, {});
}
void VNQL_PWArcPathController::setMixedValueForSubtendedAngle()
{
    showNumber(mIncludedAngleTextField, nullptr, {});
}

// The value is not used: rebuildAnglesLine reads both angles from the arc itself, so this only
// clears the mixed flag.
void VNQL_PWArcPathController::setStartAngle(const QVariant&)
{
    m_startMixed = false;
    rebuildAnglesLine();
}

void VNQL_PWArcPathController::setEndAngle(const QVariant&)
{
    m_endMixed = false;
    rebuildAnglesLine();
}

void VNQL_PWArcPathController::setMixedValueForStartAngle()
{
    m_startMixed = true;
    rebuildAnglesLine();
}

void VNQL_PWArcPathController::setMixedValueForEndAngle()
{
    m_endMixed = true;
    rebuildAnglesLine();
}

// Rebuilds the angles line from the last object in the content. For an arc with start 30 and end
// 120 the line reads "30.00° - 120.00°". It is blank when there is no content, when the last
// object is not an arc, or while either angle is mixed.
void VNQL_PWArcPathController::rebuildAnglesLine()
{
    // Before loadView there is no label to fill.
    if (!mAnglesTextLabel)
        return;
    // hasContent is checked before content() is read; an empty list stands for no content.
    const QList<pf::Ref<pf::Object>> objects = hasContent() ? content() : QList<pf::Ref<pf::Object>>();
    // The cast yields null for any object that is not a PWArcPath, which leaves the line blank.
    auto arc = objects.isEmpty() ? nullptr : std::dynamic_pointer_cast<PWArcPath>(objects.last());
    if (!arc || m_startMixed || m_endMixed) {
        mAnglesTextLabel->setStringValue(QString());
        return;
    }
    mAnglesTextLabel->setStringValue(QString::asprintf("%.2f° - %.2f°", arc->startAngle(), arc->endAngle()));
}

QString VNQL_PWArcPathController::anglesLine() const
{
    // Returns an empty string before the view is loaded.
    return mAnglesTextLabel ? mAnglesTextLabel->stringValue() : QString();
}

void VNQL_PWArcPathController::arcPathHelpAction(const QVariant&)
{
    pf::HelpManager::showHelpForIdentifier(QStringLiteral("arc"));
}
