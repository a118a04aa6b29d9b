/*
 * Implements the blur group's pane. It builds rows for the blur type, amount, angle and clipping,
 * writes each control's change to the matching key of the edited group, and shows the values that
 * arrive for the observed keys. The angle controls are enabled only for a motion blur. That rule
 * is applied both when the type value arrives and when the lock state changes, and the angle
 * controls are not among the shared lock controls. The panes of the group's children are held in
 * mSubControllers, which receives the lock states. Paste, menu and display-name work is handed to
 * VNQLStyleGroupChildPanes.
 */
#include "styleeditor/VNQLStyleEditSub_PWCIFilterTypeBlurGroup.h"

#include "frameworks/penwork/renderers/PWCIFilterTypeBlurGroup.h"
#include "inspectors/VNQLPaneControls.h"
#include "platform/foundation/ClassBuilder.h"
#include "platform/foundation/Markers.h"
#include "platform/ui/Menu.h"
#include "platform/ui/UserInterfaceItem.h"

#include <QCoreApplication>

#include <climits>

// Registers the selector names that the controls send; the strings passed to taggedPopUp,
// numberField and stepper in loadView must match them. The setter names are the observed key paths
// with set prefixed.
PF_DEFINE_CLASS(VNQLStyleEditSub_PWCIFilterTypeBlurGroup, VNQLStyleComponentController)
{
    using C = VNQLStyleEditSub_PWCIFilterTypeBlurGroup;
    b.method("blurAmountAction:", &C::blurAmountAction);
    b.method("blurAngleAction:", &C::blurAngleAction);
    b.method("blurTypeAction:", &C::blurTypeAction);
    b.method("clippingAction:", &C::clippingAction);
    b.method("pasteIntoGroupAction:", &C::pasteIntoGroupAction);
    b.method("setBlurAmount:", &C::setBlurAmount);
    b.method("setBlurAngle:", &C::setBlurAngle);
    b.method("setBlurType:", &C::setBlurType);
    b.method("setClipping:", &C::setClipping);
    b.method("setRenderList:", &C::setRenderList);
    b.method("setDisplayName:", &C::setDisplayName);
}

namespace {
// Looks up translations with this pane's class name as the context.
QString tr(const char* text)
{
    return QCoreApplication::translate("VNQLStyleEditSub_PWCIFilterTypeBlurGroup", text);
}
} // namespace

// An empty nib name falls back to the class name.
VNQLStyleEditSub_PWCIFilterTypeBlurGroup::VNQLStyleEditSub_PWCIFilterTypeBlurGroup(const QString& nibName)
    : VNQLStyleComponentController(nibName.isEmpty() ? QStringLiteral("VNQLStyleEditSub_PWCIFilterTypeBlurGroup")
                                                     : nibName)
{
}

const pf::Class& VNQLStyleEditSub_PWCIFilterTypeBlurGroup::managedObjectClass() const
{
    return PWCIFilterTypeBlurGroup::staticClass();
}

QStringList VNQLStyleEditSub_PWCIFilterTypeBlurGroup::keyPathsOfInterest() const
{
    return {"enabled", "blurAmount", "blurAngle", "blurType", "clipping", "renderList", "displayName"};
}

// Only blurAmount and blurAngle can give true. For example, BlurGaussian with blurAngle gives
// false and BlurMotion gives true. Any other key path gives false whatever the type.
bool VNQLStyleEditSub_PWCIFilterTypeBlurGroup::controlEnabledForBlurType(int blurType, const QString& keyPath)
{
    if (keyPath == QLatin1String("blurAmount"))
        return true;
    if (keyPath == QLatin1String("blurAngle"))
        return blurType == PWCIFilterTypeBlurGroup::BlurMotion;
    return false;
}

void VNQLStyleEditSub_PWCIFilterTypeBlurGroup::loadView()
{
    using namespace VNQLPaneControls;
    pf::View* view = makeComponentView();
    // Each item carries its blur type as its tag, which blurTypeAction reads and setBlurType
    // selects.
    mBlurTypePopUpButon = taggedPopUp(this, QStringLiteral("blurTypeAction:"),
                                      {{tr("Gaussian Blur"), PWCIFilterTypeBlurGroup::BlurGaussian},
                                       {tr("Box Blur"), PWCIFilterTypeBlurGroup::BlurBox},
                                       {tr("Disc Blur"), PWCIFilterTypeBlurGroup::BlurDisc},
                                       {tr("Motion Blur"), PWCIFilterTypeBlurGroup::BlurMotion}});
    addRow(view, tr("Type:"), {mBlurTypePopUpButon});
    mBlurAmountTextField = numberField(this, QStringLiteral("blurAmountAction:"), decimalFormatter(2));
    // The amount steps by 0.5 from 0 up to kMaxBlurAmount.
    mBlurAmountStepper =
        stepper(this, QStringLiteral("blurAmountAction:"), 0.5, 0, PWCIFilterTypeBlurGroup::kMaxBlurAmount);
    addRow(view, tr("Amount:"), {mBlurAmountTextField, mBlurAmountStepper});
    mBlurAngleTextField = numberField(this, QStringLiteral("blurAngleAction:"), decimalFormatter(2));
    // The angle steps by 5 over a full turn either way, from -360 to 360.
    mBlurAngleStepper = stepper(this, QStringLiteral("blurAngleAction:"), 5, -360, 360);
    addRow(view, tr("Angle:"), {mBlurAngleTextField, mBlurAngleStepper});
    mClippingPopUpButton = taggedPopUp(this, QStringLiteral("clippingAction:"),
                                       {{tr("No Clipping"), 0}, {tr("Outside Only"), 1}, {tr("Inside Only"), 2}});
    // Its longest choice is too wide for the column beside the captions.
    addWrappedRow(view, tr("Clipping:"), {mClippingPopUpButton});
    // The angle field and stepper are left out here, because their enabling also depends on the
    // blur type and is set in setBlurType and setStatesForLock.
    for (QWidget* control : std::initializer_list<QWidget*>{mBlurAmountTextField, mBlurAmountStepper,
                                                            mClippingPopUpButton, mBlurTypePopUpButon})
        addLockControl(control);
    finish(view);
    setView(view);
}

void VNQLStyleEditSub_PWCIFilterTypeBlurGroup::blurAmountAction(const QVariant& sender)
{
    write(sender, QStringLiteral("blurAmount"));
}
void VNQLStyleEditSub_PWCIFilterTypeBlurGroup::blurAngleAction(const QVariant& sender)
{
    write(sender, QStringLiteral("blurAngle"));
}

void VNQLStyleEditSub_PWCIFilterTypeBlurGroup::blurTypeAction(const QVariant& sender)
{
    // An INT_MIN from selectedTag means no tag could be read, and then nothing is written.
    if (const int tag = selectedTag(sender); tag != INT_MIN)
        setCommonValue(tag, QStringLiteral("blurType"));
}

void VNQLStyleEditSub_PWCIFilterTypeBlurGroup::clippingAction(const QVariant& sender)
{
    if (const int tag = selectedTag(sender); tag != INT_MIN)
        setCommonValue(tag, QStringLiteral("clipping"));
}

// The pane's menu offers "Paste Component (name)" whenever the pasteboard holds a renderer
// that may go into a group, as the repeat group's does; the command then pastes it here too,
// rather than being offered and doing nothing.
void VNQLStyleEditSub_PWCIFilterTypeBlurGroup::pasteIntoGroupAction(const QVariant&)
{
    VNQLStyleGroupChildPanes::pasteIntoGroup(*this);
}

void VNQLStyleEditSub_PWCIFilterTypeBlurGroup::setBlurAmount(const QVariant& value)
{
    VNQLPaneControls::showNumber(mBlurAmountTextField, mBlurAmountStepper, value);
}

void VNQLStyleEditSub_PWCIFilterTypeBlurGroup::setBlurAngle(const QVariant& value)
{
    VNQLPaneControls::showNumber(mBlurAngleTextField, mBlurAngleStepper, value);
}

void VNQLStyleEditSub_PWCIFilterTypeBlurGroup::setBlurType(const QVariant& value)
{
    selectTag(mBlurTypePopUpButon, value.toInt());
    // True only for a motion blur on an unlocked, enabled pane. A box blur disables the angle even
    // when the pane is unlocked.
    const bool angle = controlEnabledForBlurType(value.toInt(), QStringLiteral("blurAngle")) && !locked() && enabled();
    setControlEnabled(mBlurAngleTextField, angle);
    setControlEnabled(mBlurAngleStepper, angle);
}

void VNQLStyleEditSub_PWCIFilterTypeBlurGroup::setClipping(const QVariant& value)
{
    selectTag(mClippingPopUpButton, value.toInt());
}
void VNQLStyleEditSub_PWCIFilterTypeBlurGroup::setRenderList(const QVariant&)
{
    VNQLStyleGroupChildPanes::renderListChanged(*this);
}
void VNQLStyleEditSub_PWCIFilterTypeBlurGroup::setDisplayName(const QVariant& value)
{
    VNQLStyleGroupChildPanes::showDisplayName(*this, value);
}

void VNQLStyleEditSub_PWCIFilterTypeBlurGroup::setStatesForLock(bool isLocked, bool isEnabled)
{
    const bool e = isEnabled && !isLocked;
    enableLockControls(e);
    // The type is read back from the edited objects because this call carries no type. If the
    // common value is not a number, the angle stays disabled.
    const QVariant type = commonValueForKeyPath(QStringLiteral("blurType"));
    const bool angle = e && pf::isNumber(type) && controlEnabledForBlurType(type.toInt(), QStringLiteral("blurAngle"));
    setControlEnabled(mBlurAngleTextField, angle);
    setControlEnabled(mBlurAngleStepper, angle);
    // The children get the raw lock and enabled flags, not the combined e.
    mSubControllers.passStatesForLock(isLocked, isEnabled);
}

bool VNQLStyleEditSub_PWCIFilterTypeBlurGroup::validateUserInterfaceItem(pf::UserInterfaceItem& item)
{
    // The paste command is validated by the group helper; every other item goes to the base class.
    if (item.action() == VNQLStyleGroupChildPanes::kPasteAction)
        return VNQLStyleGroupChildPanes::validatePasteItem(*this, item);
    return VNQLStyleComponentController::validateUserInterfaceItem(item);
}

pf::Ref<pf::Menu> VNQLStyleEditSub_PWCIFilterTypeBlurGroup::componentMenu()
{
    pf::Ref<pf::Menu> menu = VNQLStyleComponentController::componentMenu();
    // The base menu is extended with the group's paste item.
    VNQLStyleGroupChildPanes::addPasteItem(*this, *menu);
    return menu;
}
