/*
 * Inspector pane for PWRegularPolygonPath objects. loadView builds a Star/Polygon segmented
 * control and a text field with stepper for each of sides, radius, inner radius, tip spread and
 * valley spread. A user edit reaches one of the Action methods, which writes the control's value
 * to its key path and names the undo step. Values come back the other way through the set and
 * setMixedValueFor methods, one pair per key path, which fill the controls. m_star is shared by
 * the isStar setters and enableStarControls, which turns the inner radius and valley rows on only
 * for stars while the pane's controls are enabled.
 */
#include "inspectors/VNQL_PWRegularPolygonPathController.h"

#include "inspectors/VNQLPaneControls.h"

#include "frameworks/penwork/drawables/PWRegularPolygonPath.h"
#include "platform/foundation/ClassBuilder.h"
#include "platform/foundation/Variant.h"
#include "platform/ui/HelpManager.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/Stepper.h"
#include "platform/ui/TextField.h"

#include <QCoreApplication>
#include <cmath>

using namespace VNQLPaneControls;

// Registers each method under a selector string, and the action strings must match the ones handed
// to the controls in loadView, such as "sidesAction:". A trailing colon goes with the one-argument
// methods; the argument-less setMixedValueFor methods have none.
PF_DEFINE_CLASS(VNQL_PWRegularPolygonPathController, VNQLShapePane)
{
    b.method("regularPolygonHelpAction:", &VNQL_PWRegularPolygonPathController::regularPolygonHelpAction);
    using C = VNQL_PWRegularPolygonPathController;
    b.method("sidesAction:", &C::sidesAction);
    b.method("radiusAction:", &C::radiusAction);
    b.method("innerRadiusAction:", &C::innerRadiusAction);
    b.method("tipAction:", &C::tipAction);
    b.method("valleyAction:", &C::valleyAction);
    b.method("starAction:", &C::starAction);
    b.method("setNumberOfSides:", &C::setNumberOfSides);
    b.method("setRadius:", &C::setRadius);
    b.method("setInnerRadius:", &C::setInnerRadius);
    b.method("setTipSpread:", &C::setTipSpread);
    b.method("setValleySpread:", &C::setValleySpread);
    b.method("setIsStar:", &C::setIsStar);
    b.method("setMixedValueForNumberOfSides", &C::setMixedValueForNumberOfSides);
    b.method("setMixedValueForRadius", &C::setMixedValueForRadius);
    b.method("setMixedValueForInnerRadius", &C::setMixedValueForInnerRadius);
    b.method("setMixedValueForTipSpread", &C::setMixedValueForTipSpread);
    b.method("setMixedValueForValleySpread", &C::setMixedValueForValleySpread);
    b.method("setMixedValueForIsStar", &C::setMixedValueForIsStar);
}

namespace {
// Looks text up with this class's name as the translation context. It lives in an unnamed
// namespace, so each pane's file can define its own tr.
QString tr(const char* text)
{
    return QCoreApplication::translate("VNQL_PWRegularPolygonPathController", text);
}
} // namespace

// An empty nibName falls back to the class's own name.
VNQL_PWRegularPolygonPathController::VNQL_PWRegularPolygonPathController(const QString& nibName)
    : VNQLShapePane(nibName.isEmpty() ? QStringLiteral("VNQL_PWRegularPolygonPathController") : nibName)
{
}

const pf::Class& VNQL_PWRegularPolygonPathController::managedObjectClass() const
{
    return PWRegularPolygonPath::staticClass();
}

QStringList VNQL_PWRegularPolygonPathController::keyPathsOfInterest() const
{
    // Every key path here except locked has a setX: and a setMixedValueForX method registered
    // above, e.g. isStar with setIsStar: and setMixedValueForIsStar.
    return {"numberOfSides", "radius", "innerRadius", "tipSpread", "valleySpread", "isStar", "locked"};
}

void VNQL_PWRegularPolygonPathController::loadView()
{
    pf::View* view = makePaneView();
    mStarSegments = new pf::SegmentedControl;
    // Segment 0 is Star and 1 is Polygon; starAction and setIsStar both rely on this order.
    mStarSegments->setSegmentCount(2);
    mStarSegments->setLabel(tr("Star"), 0);
    mStarSegments->setLabel(tr("Polygon"), 1);
    mStarSegments->setTarget(this);
    mStarSegments->setAction(QStringLiteral("starAction:"));
    mStarSegments->setFixedHeight(22);
    mStarSegments->sizeToFit();
    // The layout would squeeze it below its labels' width.
    mStarSegments->setFixedWidth(int(std::ceil(mStarSegments->frame().width())));
    // Under its caption: beside it, it would run under the help button.
    addWrappedRow(view, tr("Kind:"), {mStarSegments});
    // Sides format with no decimals, while the inner radius and both spreads format with two; the
    // radius field is given no formatter.
    mSidesTextField = numberField(this, "sidesAction:", decimalFormatter(0));
    mSidesStepper = stepper(this, "sidesAction:", 1.0, 3.0, 100.0);
    addRow(view, tr("Sides:"), {mSidesTextField, mSidesStepper});
    mRadiusTextField = numberField(this, "radiusAction:");
    mRadiusStepper = stepper(this, "radiusAction:", 1.0, 0.0);
    // Registers the radius field as a length under the key radius, the same name the header
    // returns from propertiesExpressibleAsPercentage.
    addLengthField(mRadiusTextField, QStringLiteral("radius"));
    addRow(view, tr("Radius:"), {mRadiusTextField, mRadiusStepper});
    mInnerRadiusTextField = numberField(this, "innerRadiusAction:", decimalFormatter(2));
    mInnerRadiusStepper = stepper(this, "innerRadiusAction:", 0.05, 0.0, 1.0);
    addRow(view, tr("Inner radius:"), {mInnerRadiusTextField, mInnerRadiusStepper});
    mTipTextField = numberField(this, "tipAction:", decimalFormatter(2));
    mTipStepper = stepper(this, "tipAction:", 0.05, 0.0, 1.0);
    addRow(view, tr("Tip spread:"), {mTipTextField, mTipStepper});
    mValleyTextField = numberField(this, "valleyAction:", decimalFormatter(2));
    mValleyStepper = stepper(this, "valleyAction:", 0.05, 0.0, 1.0);
    addRow(view, tr("Valley spread:"), {mValleyTextField, mValleyStepper});
    // The inner radius and valley controls are left out of this list; enableStarControls sets
    // their state from controlsEnabled() and m_star.
    m_lockControls = {mRadiusTextField.data(), mRadiusStepper.data(), mTipTextField.data(), mTipStepper.data(),
                      mSidesTextField.data(),  mSidesStepper.data(),  mStarSegments.data()};
    VNQLPaneControls::addHelpButton(view, this, QStringLiteral("regularPolygonHelpAction:"));
    // finish runs only after every row and the help button are added, and setView only once the
    // view is complete.
    finish(view);
    setView(view);
}

void VNQL_PWRegularPolygonPathController::enableControls(bool enabled)
{
    // The base call comes first, so enableStarControls can then switch off the inner radius and
    // valley rows for a polygon, whatever state the base call left them in.
    VNQLShapePane::enableControls(enabled);
    enableStarControls();
}

void VNQL_PWRegularPolygonPathController::enableStarControls()
{
    // Example: controls enabled and m_star false gives false, so a polygon's four star-only
    // controls are disabled. The null checks cover a call made before loadView has created the
    // controls.
    const bool enabled = controlsEnabled() && m_star;
    for (QWidget* control :
         {static_cast<QWidget*>(mInnerRadiusTextField.data()), static_cast<QWidget*>(mInnerRadiusStepper.data()),
          static_cast<QWidget*>(mValleyTextField.data()), static_cast<QWidget*>(mValleyStepper.data())})
        if (control)
            control->setEnabled(enabled);
}

void VNQL_PWRegularPolygonPathController::sidesAction(const QVariant& sender)
{
    // A row's text field and stepper share this action, so either control's value goes through
    // write with this key path and undo title.
    write(sender, "numberOfSides", tr("Change Sides"));
}
void VNQL_PWRegularPolygonPathController::radiusAction(const QVariant& sender)
{
    write(sender, "radius", tr("Change Radius"));
}
void VNQL_PWRegularPolygonPathController::innerRadiusAction(const QVariant& sender)
{
    write(sender, "innerRadius", tr("Change Inner Radius"));
}
void VNQL_PWRegularPolygonPathController::tipAction(const QVariant& sender)
{
    write(sender, "tipSpread", tr("Change Tip Spread"));
}
void VNQL_PWRegularPolygonPathController::valleyAction(const QVariant& sender)
{
    write(sender, "valleySpread", tr("Change Valley Spread"));
}

void VNQL_PWRegularPolygonPathController::starAction(const QVariant& sender)
{
    // A sender that is not a control writes nothing and names no undo step.
    pf::Control* control = pf::Control::fromSender(sender);
    if (!control)
        return;
    // Any selection other than segment 0, including -1, writes 0. A sender that is some other kind
    // of control has its objectValue written unchanged.
    if (auto* segments = qobject_cast<pf::SegmentedControl*>(control))
        setCommonValue(segments->selectedSegment() == 0 ? 1 : 0, QStringLiteral("isStar"));
    else
        setCommonValue(control->objectValue(), QStringLiteral("isStar"));
    // Called after setCommonValue, so the title goes with the write just made.
    nameUndoActionForLastWrite(tr("Change Star or Polygon"));
}

void VNQL_PWRegularPolygonPathController::setNumberOfSides(const QVariant& value)
{
    // Numbers are converted to int, so 5.0 shows as 5; a non-number value, such as an empty one,
    // passes through unchanged.
    showNumber(mSidesTextField, mSidesStepper, pf::isNumber(value) ? QVariant(value.toInt()) : value);
}
void VNQL_PWRegularPolygonPathController::setRadius(const QVariant& value)
{
    showNumber(mRadiusTextField, mRadiusStepper, value);
}
void VNQL_PWRegularPolygonPathController::setInnerRadius(const QVariant& value)
{
    showNumber(mInnerRadiusTextField, mInnerRadiusStepper, value);
}
void VNQL_PWRegularPolygonPathController::setTipSpread(const QVariant& value)
{
    showNumber(mTipTextField, mTipStepper, value);
}
void VNQL_PWRegularPolygonPathController::setValleySpread(const QVariant& value)
{
    showNumber(mValleyTextField, mValleyStepper, value);
}

void VNQL_PWRegularPolygonPathController::setIsStar(const QVariant& value)
{
    // m_star is kept even before loadView, when the segments do not exist yet, so a later
    // enableControls still sees it.
    m_star = pf::variantToBool(value);
    if (mStarSegments)
        mStarSegments->setSelectedSegment(m_star ? 0 : 1);
    enableStarControls();
}

void VNQL_PWRegularPolygonPathController::setMixedValueForNumberOfSides()
{
    // With a null stepper and an empty value only the field changes, and the stepper keeps its
    // last value.
    showNumber(mSidesTextField, nullptr, {});
}
void VNQL_PWRegularPolygonPathController::setMixedValueForRadius()
{
    showNumber(mRadiusTextField, nullptr, {});
}
void VNQL_PWRegularPolygonPathController::setMixedValueForInnerRadius()
{
    showNumber(mInnerRadiusTextField, nullptr, {});
}
void VNQL_PWRegularPolygonPathController::setMixedValueForTipSpread()
{
    showNumber(mTipTextField, nullptr, {});
}
void VNQL_PWRegularPolygonPathController::setMixedValueForValleySpread()
{
    showNumber(mValleyTextField, nullptr, {});
}

void VNQL_PWRegularPolygonPathController::setMixedValueForIsStar()
{
    m_star = true;
    // -1 selects neither segment, so neither Star nor Polygon shows while m_star still enables the
    // star rows.
    if (mStarSegments)
        mStarSegments->setSelectedSegment(-1);
    enableStarControls();
}

void VNQL_PWRegularPolygonPathController::regularPolygonHelpAction(const QVariant&)
{
    pf::HelpManager::showHelpForIdentifier(QStringLiteral("star"));
}
