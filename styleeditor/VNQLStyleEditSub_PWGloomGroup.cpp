/*
 * Implements the gloom group's pane: a glow or shadow with a radius, an intensity and a clipping
 * choice. It holds the panes of the group's children in mSubControllers. Pop-ups write their
 * selected tag, and number fields their value, to the matching key; the set... methods show
 * observed values. All six controls are lock controls, so setStatesForLock enables them together
 * and then passes the flags on to the children. Paste, menu and display-name handling go through
 * VNQLStyleGroupChildPanes.
 */
#include "styleeditor/VNQLStyleEditSub_PWGloomGroup.h"

#include "frameworks/penwork/renderers/PWGloomGroup.h"
#include "inspectors/VNQLPaneControls.h"
#include "platform/foundation/ClassBuilder.h"
#include "platform/ui/Menu.h"
#include "platform/ui/UserInterfaceItem.h"

#include <QCoreApplication>

#include <climits>

// The action selector strings registered here are the ones loadView gives to the controls. The
// setter names pair with the observed key paths.
PF_DEFINE_CLASS(VNQLStyleEditSub_PWGloomGroup, VNQLStyleComponentController)
{
    using C = VNQLStyleEditSub_PWGloomGroup;
    b.method("radiusAction:", &C::radiusAction);
    b.method("intensityAction:", &C::intensityAction);
    b.method("clippingAction:", &C::clippingAction);
    b.method("typeAction:", &C::typeAction);
    b.method("pasteIntoGroupAction:", &C::pasteIntoGroupAction);
    b.method("setRadius:", &C::setRadius);
    b.method("setIntensity:", &C::setIntensity);
    b.method("setClipping:", &C::setClipping);
    b.method("setType:", &C::setType);
    b.method("setRenderList:", &C::setRenderList);
    b.method("setDisplayName:", &C::setDisplayName);
}

namespace {
// Looks up translations with this pane's class name as the context.
QString tr(const char* text)
{
    return QCoreApplication::translate("VNQLStyleEditSub_PWGloomGroup", text);
}
} // namespace

// An empty nib name falls back to the class name.
VNQLStyleEditSub_PWGloomGroup::VNQLStyleEditSub_PWGloomGroup(const QString& nibName)
    : VNQLStyleComponentController(nibName.isEmpty() ? QStringLiteral("VNQLStyleEditSub_PWGloomGroup") : nibName)
{
}

const pf::Class& VNQLStyleEditSub_PWGloomGroup::managedObjectClass() const
{
    return PWGloomGroup::staticClass();
}

QStringList VNQLStyleEditSub_PWGloomGroup::keyPathsOfInterest() const
{
    return {"enabled", "radius", "intensity", "clipping", "renderList", "type", "displayName"};
}

void VNQLStyleEditSub_PWGloomGroup::loadView()
{
    using namespace VNQLPaneControls;
    pf::View* view = makeComponentView();
    // Each type item carries its GloomGlow or GloomShadow value as its tag.
    mTypePopUpButton = taggedPopUp(this, QStringLiteral("typeAction:"),
                                   {{tr("Glow"), PWGloomGroup::GloomGlow}, {tr("Shadow"), PWGloomGroup::GloomShadow}});
    addRow(view, tr("Type:"), {mTypePopUpButton});
    mRadiusTextField = numberField(this, QStringLiteral("radiusAction:"), decimalFormatter(2));
    // The radius steps by 1 from 0 to kMaxRadius, and the intensity by 0.1 from 0 to
    // kMaxIntensity.
    mRadiusStepper = stepper(this, QStringLiteral("radiusAction:"), 1, 0, PWGloomGroup::kMaxRadius);
    addRow(view, tr("Radius:"), {mRadiusTextField, mRadiusStepper});
    mIntensityTextField = numberField(this, QStringLiteral("intensityAction:"), decimalFormatter(2));
    mIntensityStepper = stepper(this, QStringLiteral("intensityAction:"), 0.1, 0, PWGloomGroup::kMaxIntensity);
    addRow(view, tr("Intensity:"), {mIntensityTextField, mIntensityStepper});
    // The clipping tags 0, 1 and 2 stand for no clipping, outside only and inside only, and are
    // written to the clipping key as they are.
    mClippingPopUpButton = taggedPopUp(this, QStringLiteral("clippingAction:"),
                                       {{tr("No Clipping"), 0}, {tr("Outside Only"), 1}, {tr("Inside Only"), 2}});
    // Its longest choice is too wide for the column beside the captions.
    addWrappedRow(view, tr("Clipping:"), {mClippingPopUpButton});
    // Unlike in the blur pane, every control built here is a lock control, so all of them follow
    // the combined lock flag.
    for (QWidget* control : std::initializer_list<QWidget*>{mTypePopUpButton, mClippingPopUpButton, mIntensityTextField,
                                                            mIntensityStepper, mRadiusTextField, mRadiusStepper})
        addLockControl(control);
    finish(view);
    setView(view);
}

void VNQLStyleEditSub_PWGloomGroup::radiusAction(const QVariant& sender)
{
    write(sender, QStringLiteral("radius"));
}
void VNQLStyleEditSub_PWGloomGroup::intensityAction(const QVariant& sender)
{
    write(sender, QStringLiteral("intensity"));
}

void VNQLStyleEditSub_PWGloomGroup::clippingAction(const QVariant& sender)
{
    // An INT_MIN from selectedTag means no tag could be read, and then nothing is written.
    if (const int tag = selectedTag(sender); tag != INT_MIN)
        setCommonValue(tag, QStringLiteral("clipping"));
}

void VNQLStyleEditSub_PWGloomGroup::typeAction(const QVariant& sender)
{
    if (const int tag = selectedTag(sender); tag != INT_MIN)
        setCommonValue(tag, QStringLiteral("type"));
}

// The pane's menu offers "Paste Component (name)" whenever the pasteboard holds a renderer
// that may go into a group, as the repeat group's does; the command then pastes it here too,
// rather than being offered and doing nothing.
void VNQLStyleEditSub_PWGloomGroup::pasteIntoGroupAction(const QVariant&)
{
    // The helper is given the pane itself and carries out the paste.
    VNQLStyleGroupChildPanes::pasteIntoGroup(*this);
}

void VNQLStyleEditSub_PWGloomGroup::setRadius(const QVariant& value)
{
    VNQLPaneControls::showNumber(mRadiusTextField, mRadiusStepper, value);
}
void VNQLStyleEditSub_PWGloomGroup::setIntensity(const QVariant& value)
{
    VNQLPaneControls::showNumber(mIntensityTextField, mIntensityStepper, value);
}
void VNQLStyleEditSub_PWGloomGroup::setClipping(const QVariant& value)
{
    selectTag(mClippingPopUpButton, value.toInt());
}
void VNQLStyleEditSub_PWGloomGroup::setType(const QVariant& value)
{
    selectTag(mTypePopUpButton, value.toInt());
}
void VNQLStyleEditSub_PWGloomGroup::setRenderList(const QVariant&)
{
    // The new list is ignored; the helper is told only that the list changed.
    VNQLStyleGroupChildPanes::renderListChanged(*this);
}
void VNQLStyleEditSub_PWGloomGroup::setDisplayName(const QVariant& value)
{
    VNQLStyleGroupChildPanes::showDisplayName(*this, value);
}

void VNQLStyleEditSub_PWGloomGroup::setStatesForLock(bool isLocked, bool isEnabled)
{
    // The controls take the combined flag, while the children get the raw lock and enabled flags.
    enableLockControls(isEnabled && !isLocked);
    mSubControllers.passStatesForLock(isLocked, isEnabled);
}

bool VNQLStyleEditSub_PWGloomGroup::validateUserInterfaceItem(pf::UserInterfaceItem& item)
{
    // The paste command is validated by the group helper; every other item goes to the base class.
    if (item.action() == VNQLStyleGroupChildPanes::kPasteAction)
        return VNQLStyleGroupChildPanes::validatePasteItem(*this, item);
    return VNQLStyleComponentController::validateUserInterfaceItem(item);
}

pf::Ref<pf::Menu> VNQLStyleEditSub_PWGloomGroup::componentMenu()
{
    // The base menu is extended with the group's paste item.
    pf::Ref<pf::Menu> menu = VNQLStyleComponentController::componentMenu();
    VNQLStyleGroupChildPanes::addPasteItem(*this, *menu);
    return menu;
}
