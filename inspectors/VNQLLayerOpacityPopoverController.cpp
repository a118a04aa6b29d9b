/*
 * Builds the opacity popover's content: an "Opacity:" label, a 0 to 1 continuous slider and a
 * stepper in 0.05 steps, laid out in one row. The slider and stepper always get the same target,
 * action and value, so either one drives the layer the same way. slider() and stepper() call
 * view() first, so the setters work before the popover has ever been shown. setTarget records the
 * target and also points both controls at it, while setControlsTarget changes only the controls.
 * The registered methods let callers configure it by name.
 */
#include "inspectors/VNQLLayerOpacityPopoverController.h"

#include "platform/foundation/ClassBuilder.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Stepper.h"
#include "platform/ui/TextField.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QWidget>

namespace {

// Objects arrive by name-built calls as a Ref, widgets as their QObject.
pf::Reflective* reflectiveFromVariant(const QVariant& value)
{
    // Framework objects are tried first, then QObjects that are also Reflective; anything else
    // gives null, which is passed on as the target.
    if (pf::Ref<pf::Object> object = pf::objectFromVariant(value))
        return object.get();
    if (auto* qobject = value.value<QObject*>())
        return dynamic_cast<pf::Reflective*>(qobject);
    return nullptr;
}

} // namespace

PF_DEFINE_CLASS(VNQLLayerOpacityPopoverController, pf::ViewController)
{
    using Self = VNQLLayerOpacityPopoverController;
    // args.value(0) gives an empty QVariant when no argument is passed, which resolves to a null
    // target.
    b.method("setTarget:",
             std::function<QVariant(Self&, const QVariantList&)>([](Self& self, const QVariantList& args) {
                 self.setTarget(reflectiveFromVariant(args.value(0)));
                 return QVariant();
             }));
    b.method("setControlsTarget:",
             std::function<QVariant(Self&, const QVariantList&)>([](Self& self, const QVariantList& args) {
                 self.setControlsTarget(reflectiveFromVariant(args.value(0)));
                 return QVariant();
             }));
    b.method("setControlsAction:", &Self::setControlsAction);
    b.method("setControlsValue:", &Self::setControlsValue);
}

VNQLLayerOpacityPopoverController::VNQLLayerOpacityPopoverController() = default;

void VNQLLayerOpacityPopoverController::loadView()
{
    auto* root = new QWidget;
    auto* layout = new QHBoxLayout(root);
    layout->setContentsMargins(8, 6, 8, 6);
    // The controls size themselves to fit and tell the layout so: they give it no size of
    // their own, and it would lay them out with none.
    const auto fitted = [](pf::Control* control) {
        control->sizeToFit();
        control->setMinimumSize(control->size());
        return control;
    };
    layout->addWidget(fitted(
        pf::TextField::label(QCoreApplication::translate("VNQLLayerOpacityPopoverController", "Opacity:"), root)));
    mSlider = new pf::Slider(root);
    mSlider->setMinValue(0.0);
    mSlider->setMaxValue(1.0);
    mSlider->setContinuous(true);
    // Stretch factor 1 gives the slider the layout's spare width. The 120-point minimum set next
    // replaces the fitted minimum width.
    layout->addWidget(fitted(mSlider), 1);
    mSlider->setMinimumWidth(120);
    mStepper = new pf::Stepper(root);
    mStepper->setMinValue(0.0);
    mStepper->setMaxValue(1.0);
    // A 0.05 increment gives 20 steps from 0 to 1.
    mStepper->setIncrement(0.05);
    layout->addWidget(fitted(mStepper));
    setView(root);
}

pf::Slider* VNQLLayerOpacityPopoverController::slider()
{
    // view() loads the view on first access, so mSlider exists before it is returned.
    view();
    return mSlider;
}

pf::Stepper* VNQLLayerOpacityPopoverController::stepper()
{
    view();
    return mStepper;
}

void VNQLLayerOpacityPopoverController::setTarget(pf::Reflective* target)
{
    mTarget = pf::ActionTarget(target);
    // The same target receives both the controller's record and the controls' actions.
    setControlsTarget(target);
}

void VNQLLayerOpacityPopoverController::setControlsTarget(pf::Reflective* target)
{
    slider()->setTarget(target);
    stepper()->setTarget(target);
}

void VNQLLayerOpacityPopoverController::setControlsAction(const QString& action)
{
    slider()->setAction(action);
    stepper()->setAction(action);
}

void VNQLLayerOpacityPopoverController::setControlsValue(double value)
{
    slider()->setDoubleValue(value);
    stepper()->setDoubleValue(value);
}
