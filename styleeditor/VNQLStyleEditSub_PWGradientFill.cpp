/*
 * Runs the gradient fill's pane. loadView builds a linear/radial segmented control, a warning
 * button, the stop-editing gradient control, the parameter view and a turn-with-object check box.
 * Edits go straight to the PWGradientFill returned by gradientFill, and each action does nothing
 * when no such fill is represented. Values come back through the set methods, which update the
 * controls and make the parameter view reread its state; setGradient also decides again whether
 * the PDF transparency warning shows. Locking switches the lock controls and, separately, the
 * gradient control and parameter view.
 */
#include "styleeditor/VNQLStyleEditSub_PWGradientFill.h"

#include "frameworks/penwork/renderers/PWGradientFill.h"
#include "inspectors/VNQLPaneControls.h"
#include "platform/foundation/ClassBuilder.h"
#include "platform/foundation/Variant.h"
#include "platform/ui/Alert.h"
#include "platform/ui/Application.h"

#include <QCoreApplication>

// Binds each selector string to its method. The strings given to setAction in loadView, such as
// "gradientTypeAction:", must match an entry here exactly.
PF_DEFINE_CLASS(VNQLStyleEditSub_PWGradientFill, VNQLStyleComponentController)
{
    using C = VNQLStyleEditSub_PWGradientFill;
    b.method("gradientTypeAction:", &C::gradientTypeAction);
    b.method("gradientStopsAction:", &C::gradientStopsAction);
    b.method("gradientRelAngleAction:", &C::gradientRelAngleAction);
    b.method("gradientAngleAction:", &C::gradientAngleAction);
    b.method("gradientWarningAction:", &C::gradientWarningAction);
    b.method("setGradient:", &C::setGradient);
    b.method("setGradientType:", &C::setGradientType);
    b.method("setGradientAngle:", &C::setGradientAngle);
    b.method("setStartingLocation:", &C::setStartingLocation);
    b.method("setEndingLocation:", &C::setEndingLocation);
    b.method("setStartingRadius:", &C::setStartingRadius);
    b.method("setEndingRadius:", &C::setEndingRadius);
    b.method("setRadialParametersAreRelative:", &C::setRadialParametersAreRelative);
    b.method("setAngleIsRelative:", &C::setAngleIsRelative);
}

namespace {
QString tr(const char* text)
{
    // Uses this class's name as the translation context, so this pane's strings are looked up
    // apart from other panes'.
    return QCoreApplication::translate("VNQLStyleEditSub_PWGradientFill", text);
}
} // namespace

// An empty nib name falls back to the class name.
VNQLStyleEditSub_PWGradientFill::VNQLStyleEditSub_PWGradientFill(const QString& nibName)
    : VNQLStyleComponentController(nibName.isEmpty() ? QStringLiteral("VNQLStyleEditSub_PWGradientFill") : nibName)
{
}

const pf::Class& VNQLStyleEditSub_PWGradientFill::managedObjectClass() const
{
    return PWGradientFill::staticClass();
}

QStringList VNQLStyleEditSub_PWGradientFill::keyPathsOfInterest() const
{
    // Named here in full rather than appended to the base class list, as the hatching pane does.
    return {"enabled",      "gradient",       "gradientAngle", "startingLocation", "endingLocation",
            "gradientType", "startingRadius", "endingRadius",  "angleIsRelative",  "radialParametersAreRelative"};
}

PWGradientFill* VNQLStyleEditSub_PWGradientFill::gradientFill() const
{
    // Null when nothing is represented or the component is not a PWGradientFill; every action
    // checks for this.
    return dynamic_cast<PWGradientFill*>(representedComponent().get());
}

void VNQLStyleEditSub_PWGradientFill::loadView()
{
    using namespace VNQLPaneControls;
    pf::View* view = makeComponentView();
    mGradientTypeSegmentedControl = new pf::SegmentedControl;
    mGradientTypeSegmentedControl->setSegmentCount(2);
    const QStringList types = {tr("Linear"), tr("Radial")};
    // Segment i gets tag i, so the selected tag is the gradient type that gradientTypeAction
    // writes: 0 for Linear, 1 for Radial.
    for (int i = 0; i < 2; ++i) {
        mGradientTypeSegmentedControl->setLabel(types[i], i);
        mGradientTypeSegmentedControl->setTag(i, i);
        mGradientTypeSegmentedControl->setWidth(64, i);
    }
    mGradientTypeSegmentedControl->setTarget(this);
    mGradientTypeSegmentedControl->setAction(QStringLiteral("gradientTypeAction:"));
    mGradientTypeSegmentedControl->setFixedSize(134, 22);
    // Starts hidden; conditionallyEnableWarningButton shows it once the gradient has a transparent
    // stop.
    mParameterWarningButton = pushButton(QStringLiteral("\u26a0"), this, QStringLiteral("gradientWarningAction:"),
                                         tr("Transparent colours cannot be exported to PDF"));
    mParameterWarningButton->setFixedWidth(30);
    mParameterWarningButton->setHidden(true);
    addRow(view, tr("Type:"), {mGradientTypeSegmentedControl, mParameterWarningButton});

    mGradientControl = new PWXGradientControl;
    mGradientControl->setMinimumSize(200, 30);
    mGradientControl->setToolTip(tr("Click a stop to colour it, drag it to move it, drag it away to remove it"));
    addRow(view, {}, {mGradientControl});
    mGradientParameterView = new PWXGradientParameterView;
    mGradientParameterView->setController(this);
    mGradientParameterView->setMinimumSize(200, 120);
    addRow(view, {}, {mGradientParameterView});
    mRelativeAngleCheckbox = checkBox(tr("Turn with object"), this, QStringLiteral("gradientRelAngleAction:"));
    // Short for the sidebar; the whole name is the tool tip.
    mRelativeAngleCheckbox->setToolTip(tr("The angle turns with the object"));
    addRow(view, {}, {mRelativeAngleCheckbox});

    // Drags in either view are one undo step of the style's undo manager.
    pf::Weak<pf::Object> weakSelf = shared_from_this();
    auto undoSource = [weakSelf]() -> pf::UndoManager* {
        auto self = std::dynamic_pointer_cast<VNQLStyleEditSub_PWGradientFill>(weakSelf.lock());
        return self ? self->dataSourceUndoManager() : nullptr;
    };
    mGradientControl->setUndoManagerSource(undoSource);
    mGradientParameterView->setUndoManagerSource(undoSource);
    // The control reports each change of its stops to this pane.
    mGradientControl->setTarget(this);
    mGradientControl->setAction(QStringLiteral("gradientStopsAction:"));
    // Only these three follow enableLockControls; the gradient control and parameter view are
    // switched in setStatesForLock instead.
    addLockControl(mRelativeAngleCheckbox);
    addLockControl(mGradientTypeSegmentedControl);
    addLockControl(mParameterWarningButton);
    finish(view);
    setView(view);
}

// --- Values out (straight to the fill) --------------------------------------------------------

void VNQLStyleEditSub_PWGradientFill::gradientTypeAction(const QVariant& sender)
{
    const int type = selectedTag(sender);
    // A negative tag writes nothing.
    if (PWGradientFill* fill = gradientFill(); fill && type >= 0)
        fill->setGradientType(type);
}

void VNQLStyleEditSub_PWGradientFill::gradientStopsAction(const QVariant&)
{
    // Writes the control's whole gradient to the fill in one call, straight to the object rather
    // than through setCommonValue.
    if (PWGradientFill* fill = gradientFill(); fill && mGradientControl)
        fill->setGradient(mGradientControl->gradient());
}

void VNQLStyleEditSub_PWGradientFill::gradientRelAngleAction(const QVariant& sender)
{
    // The sender may be the check box itself or a bare value. A button reports its On state;
    // anything else is read as a bool.
    auto* box = qobject_cast<pf::Button*>(pf::Control::fromSender(sender));
    const bool on = box ? box->state() == pf::ControlState::On : pf::variantToBool(sender);
    if (PWGradientFill* fill = gradientFill())
        fill->setAngleIsRelative(on);
}

void VNQLStyleEditSub_PWGradientFill::gradientWarningAction(const QVariant&)
{
    pf::Application::beep();
    pf::Ref<pf::Alert> alert = pf::Alert::legacy(
        tr("Gradient Color Warning"), tr("OK"), {}, {},
        tr("Gradients containing transparency cannot be reproduced when exported to PDF or printed.\n\nThis is a "
           "limitation of the PDF format; other formats are not affected. If you intend to export to PDF or print, "
           "consider an alternative to transparency to achieve the gradient effect desired."));
    // Runs modally, so the pane waits until the alert is dismissed.
    alert->runModal();
}

// --- Values in --------------------------------------------------------------------------------

void VNQLStyleEditSub_PWGradientFill::setGradient(const QVariant& value)
{
    // The control takes the new gradient first, so the warning check below reads the new stops
    // from it.
    if (mGradientControl)
        mGradientControl->setGradient(pf::objectCast<pf::Gradient>(value));
    if (mGradientParameterView)
        mGradientParameterView->updateFromController();
    conditionallyEnableWarningButton();
}

void VNQLStyleEditSub_PWGradientFill::setGradientType(const QVariant& value)
{
    if (mGradientTypeSegmentedControl)
        mGradientTypeSegmentedControl->setSelectedSegment(value.toInt());
    if (mGradientParameterView)
        mGradientParameterView->updateFromController();
}

void VNQLStyleEditSub_PWGradientFill::setGradientAngle(const QVariant&)
{
    // Ignores the value: the parameter view rereads everything it shows from this controller, so
    // one refresh covers the angle, centres, radii and relative flags.
    if (mGradientParameterView)
        mGradientParameterView->updateFromController();
}

void VNQLStyleEditSub_PWGradientFill::setStartingLocation(const QVariant& value)
{
    // Location, radius and relative-parameter changes all reach the view through the same full
    // refresh.
    setGradientAngle(value);
}
void VNQLStyleEditSub_PWGradientFill::setEndingLocation(const QVariant& value)
{
    setGradientAngle(value);
}
void VNQLStyleEditSub_PWGradientFill::setStartingRadius(const QVariant& value)
{
    setGradientAngle(value);
}
void VNQLStyleEditSub_PWGradientFill::setEndingRadius(const QVariant& value)
{
    setGradientAngle(value);
}
void VNQLStyleEditSub_PWGradientFill::setRadialParametersAreRelative(const QVariant& value)
{
    setGradientAngle(value);
}

void VNQLStyleEditSub_PWGradientFill::setAngleIsRelative(const QVariant& value)
{
    setCheckbox(mRelativeAngleCheckbox, value);
}

bool VNQLStyleEditSub_PWGradientFill::gradientColoursHaveTransparency(const pf::Gradient* gradient)
{
    // A null gradient, or one with no stops, gives false. Stops with alphas 1.0 and 0.4 give true
    // at the second stop, because alpha is compared strictly below 1.0.
    if (!gradient)
        return false;
    for (int i = 0; i < gradient->numberOfColorStops(); ++i)
        if (gradient->colorStopAt(i).color.alphaComponent() < 1.0)
            return true;
    return false;
}

void VNQLStyleEditSub_PWGradientFill::conditionallyEnableWarningButton()
{
    if (!mParameterWarningButton || !mGradientControl)
        return;
    // Shown only while the fill's PDF transparency workaround is off and some stop is transparent;
    // with the workaround on, the button stays hidden whatever the colours.
    const bool show = !PWGradientFill::pdfTransparencyWorkaround()
        && gradientColoursHaveTransparency(mGradientControl->gradient().get());
    mParameterWarningButton->setHidden(!show);
    // Enabled only when shown; hiding leaves its enabled state as it was.
    if (show)
        mParameterWarningButton->setEnabled(true);
}

void VNQLStyleEditSub_PWGradientFill::setStatesForLock(bool isLocked, bool isEnabled)
{
    // For example, locked true and enabled true gives false, so every control goes off; only
    // unlocked and enabled turns them on.
    const bool e = isEnabled && !isLocked;
    enableLockControls(e);
    if (mGradientParameterView)
        mGradientParameterView->setEnabled(e);
    if (mGradientControl)
        mGradientControl->setEnabled(e);
}
