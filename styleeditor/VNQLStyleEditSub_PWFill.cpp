/*
 * Implements the fill pane. A colour well and a shadow checkbox feed the fill's colour and shadow
 * keys, and an embedded shadow editor shows the fill's shadow. The shadow editor posts will-change
 * and did-change notifications. The pane turns these into a bracketed notifyWillChange and
 * notifyDidChange on the fill, so edits made inside the editor are announced on the fill's shadow
 * key. The editor's controls are enabled only while the fill has a shadow and the pane is unlocked
 * and enabled.
 */
#include "styleeditor/VNQLStyleEditSub_PWFill.h"

#include "frameworks/penwork/styles/PWFill.h"
#include "frameworks/penwork/styles/PWRendererSupport.h"
#include "frameworks/penwork/styles/PWStyle.h"
#include "inspectors/VNQLPaneControls.h"
#include "platform/foundation/ClassBuilder.h"
#include "platform/foundation/Markers.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Variant.h"
#include "platform/graphics/Shadow.h"

#include <QCoreApplication>

PF_DEFINE_CLASS(VNQLStyleEditSub_PWFill, VNQLStyleComponentController)
{
    using C = VNQLStyleEditSub_PWFill;
    b.method("fillColourAction:", &C::fillColourAction);
    b.method("shadowEnabledAction:", &C::shadowEnabledAction);
    b.method("setColour:", &C::setColour);
    b.method("setShadow:", &C::setShadow);
}

namespace {
QString tr(const char* text)
{
    return QCoreApplication::translate("VNQLStyleEditSub_PWFill", text);
}
} // namespace

VNQLStyleEditSub_PWFill::VNQLStyleEditSub_PWFill(const QString& nibName)
    : VNQLStyleComponentController(nibName.isEmpty() ? QStringLiteral("VNQLStyleEditSub_PWFill") : nibName),
      mShadowEditor(std::make_shared<VNQLStyleEditSub_NSShadow>())
{
    pf::NotificationCenter& center = pf::NotificationCenter::defaultCenter();
    // Observes only notifications posted by this pane's own shadow editor. The lambdas capture
    // this, so the destructor must remove the observer.
    center.addObserver(
        this, [this](const pf::Notification&) { shadowWillChange(); }, VNQLShadowWillChangeNotification,
        mShadowEditor.get());
    center.addObserver(
        this, [this](const pf::Notification&) { shadowDidChange(); }, VNQLShadowDidChangeNotification,
        mShadowEditor.get());
}

VNQLStyleEditSub_PWFill::~VNQLStyleEditSub_PWFill()
{
    pf::NotificationCenter::defaultCenter().removeObserver(this);
}

const pf::Class& VNQLStyleEditSub_PWFill::managedObjectClass() const
{
    return PWFill::staticClass();
}

QStringList VNQLStyleEditSub_PWFill::keyPathsOfInterest() const
{
    // The base class's key paths are kept, with colour and shadow added.
    return VNQLStyleComponentController::keyPathsOfInterest() + QStringList{"colour", "shadow"};
}

PWFill* VNQLStyleEditSub_PWFill::fill() const
{
    // Returns null when there is no represented component or it is not a PWFill; every caller here
    // checks for that.
    return dynamic_cast<PWFill*>(representedComponent().get());
}

void VNQLStyleEditSub_PWFill::loadView()
{
    pf::View* view = makeComponentView();
    buildFillRows(view);
    VNQLPaneControls::finish(view);
    setView(view);
}

void VNQLStyleEditSub_PWFill::buildFillRows(pf::View* view)
{
    using namespace VNQLPaneControls;
    mFillColourWell = new pf::ColorWell;
    mFillColourWell->setFixedSize(44, 22);
    mFillColourWell->setTarget(this);
    mFillColourWell->setAction(QStringLiteral("fillColourAction:"));
    addRow(view, tr("Colour:"), {mFillColourWell});
    mShadowEnabledCheckbox = checkBox(tr("Shadow"), this, QStringLiteral("shadowEnabledAction:"));
    addRow(view, {}, {mShadowEnabledCheckbox});
    mShadowEditor->embedInView(view);
    // The editor starts disabled, and setShadow enables it once a shadow arrives.
    mShadowEditor->setShadowControlsEnabled(false);
    addLockControl(mFillColourWell);
    addLockControl(mShadowEnabledCheckbox);
}

void VNQLStyleEditSub_PWFill::fillColourAction(const QVariant& sender)
{
    if (auto* well = qobject_cast<pf::ColorWell*>(pf::Control::fromSender(sender)))
        setCommonValue(pw::renderers::colourToVariant(well->color()), QStringLiteral("colour"));
}

void VNQLStyleEditSub_PWFill::shadowEnabledAction(const QVariant& sender)
{
    auto* box = qobject_cast<pf::Button*>(pf::Control::fromSender(sender));
    // The sender may be a button, whose state is read, or a plain value that is converted to a
    // bool.
    const bool on = box ? box->state() == pf::ControlState::On : pf::variantToBool(sender);
    // Turning the box on writes a default shadow; turning it off writes an empty QVariant.
    setCommonValue(on ? pf::toVariant(PWStyle::defaultShadow()) : QVariant(), QStringLiteral("shadow"));
}

void VNQLStyleEditSub_PWFill::setColour(const QVariant& value)
{
    if (mFillColourWell)
        mFillColourWell->setColor(pf::isNilOrNull(value)
                                      ? pf::Color::clear()
                                      : pw::renderers::colourFromVariant(value, QStringLiteral("fill colour")));
}

void VNQLStyleEditSub_PWFill::setShadow(const QVariant& value)
{
    pf::Ref<pf::Shadow> shadow = pf::objectCast<pf::Shadow>(value);
    // The editor is given a new component only when the shadow object differs, so a repeated value
    // does not reset it.
    if (mShadowEditor->representedComponent() != shadow)
        mShadowEditor->setRepresentedComponent(shadow);
    mShadowEditor->setShadowControlsEnabled(shadow && !locked() && enabled());
    if (mShadowEnabledCheckbox)
        mShadowEnabledCheckbox->setState(shadow ? pf::ControlState::On : pf::ControlState::Off);
}

bool VNQLStyleEditSub_PWFill::hasShadow() const
{
    PWFill* current = fill();
    return current && current->shadow() != nullptr;
}

void VNQLStyleEditSub_PWFill::shadowWillChange()
{
    PWFill* current = fill();
    // The open flag stops a second will-change from being sent before its did-change.
    if (!current || m_shadowChangeOpen)
        return;
    // The flag takes the result of notifyWillChange, so when that returns false the later
    // did-change is skipped. For example, the sequence will, will, did gives one notifyWillChange
    // and one notifyDidChange.
    m_shadowChangeOpen = current->notifyWillChange(QStringLiteral("shadow"));
}

void VNQLStyleEditSub_PWFill::shadowDidChange()
{
    PWFill* current = fill();
    if (!current || !m_shadowChangeOpen)
        return;
    m_shadowChangeOpen = false;
    current->notifyDidChange(QStringLiteral("shadow"));
}

void VNQLStyleEditSub_PWFill::setStatesForLock(bool isLocked, bool isEnabled)
{
    enableLockControls(isEnabled && !isLocked);
    // Unlike setShadow, this reads whether there is a shadow from the fill itself.
    mShadowEditor->setShadowControlsEnabled(!isLocked && hasShadow() && isEnabled);
}
