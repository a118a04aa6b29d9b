/*
 * Edits one shadow through the generic object controller. Three pairs of a slider and a field,
 * plus a colour well, write the shadow's offset, blur radius and colour. Setters registered under
 * the names of the observed keys bring those values back into the controls. The distance and
 * direction the user sees become an offset size on the way out and are derived from it on the way
 * in, with the height's sign flipped while the pane is inverted. Each write is announced first, to
 * the delegate and by a will-change notification, and each observed change afterwards by a
 * did-change notification.
 */
#include "styleeditor/VNQLStyleEditSub_NSShadow.h"

#include "frameworks/measurement/RVUnitLength.h"
#include "frameworks/penwork/styles/PWRendererSupport.h"
#include "inspectors/VNQLPaneControls.h"
#include "platform/foundation/ClassBuilder.h"
#include "platform/foundation/Markers.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Variant.h"
#include "platform/graphics/Shadow.h"
#include "widgets/LengthFormatter.h"

#include <QCoreApplication>

#include <cmath>
#include <numbers>

PF_DEFINE_CLASS(VNQLStyleEditSub_NSShadow, VNQLStyleComponentController)
{
    using C = VNQLStyleEditSub_NSShadow;
    // Each action and setter is registered under its selector-style name, and the controls'
    // targets and the observation of the key paths reach it by that name.
    b.method("offsetAmountAction:", &C::offsetAmountAction);
    b.method("offsetAngleAction:", &C::offsetAngleAction);
    b.method("blurRadiusAction:", &C::blurRadiusAction);
    b.method("shadowColourAction:", &C::shadowColourAction);
    b.method("setShadowOffset:", &C::setShadowOffset);
    b.method("setShadowBlurRadius:", &C::setShadowBlurRadius);
    b.method("setShadowColor:", &C::setShadowColor);
}

namespace {
QString tr(const char* text)
{
    return QCoreApplication::translate("VNQLStyleEditSub_NSShadow", text);
}

pf::Slider* slider(pf::Reflective* target, const QString& action, double minimum, double maximum)
{
    auto* control = new pf::Slider;
    control->setMinValue(minimum);
    control->setMaxValue(maximum);
    // Continuous, so dragging sends the action at every step and the shadow follows the drag
    // rather than changing only on release.
    control->setContinuous(true);
    control->setTarget(target);
    control->setAction(action);
    // Room to drag in, beside the widest caption of the panes that embed it.
    control->setMinimumWidth(96);
    control->setFixedHeight(22);
    return control;
}

// The field of a slider: its value as a number, one fraction digit, with `suffix`. The
// three fields are as wide, room for a value up to 360.
pf::TextField* fieldBesideSlider(pf::Reflective* target, const QString& action,
                                 const std::shared_ptr<pf::NumberFormatter>& formatter, const QString& suffix)
{
    using namespace VNQLPaneControls;
    // This changes the formatter it is given, so each call here passes a newly made one.
    formatter->setMaximumFractionDigits(1);
    formatter->setPositiveSuffix(suffix);
    formatter->setNegativeSuffix(suffix);
    pf::TextField* field = numberField(target, action, formatter);
    fitFieldToRange(field, 0, 360, 1);
    return field;
}

// Shows `value` in `field`, or nothing when it is no number (no shadow, or several that differ).
void showInField(pf::TextField* field, const QVariant& value)
{
    // A null field, not built yet or already gone, is skipped.
    if (field)
        VNQLPaneControls::showNumber(field, nullptr, value);
}
} // namespace

VNQLStyleEditSub_NSShadow::VNQLStyleEditSub_NSShadow(const QString& nibName)
    : VNQLStyleComponentController(nibName.isEmpty() ? QStringLiteral("VNQLStyleEditSub_NSShadow") : nibName)
{
}

const pf::Class& VNQLStyleEditSub_NSShadow::managedObjectClass() const
{
    return pf::Shadow::staticClass();
}

QStringList VNQLStyleEditSub_NSShadow::keyPathsOfInterest() const
{
    return {QStringLiteral("shadowOffset"), QStringLiteral("shadowBlurRadius"), QStringLiteral("shadowColor")};
}

void VNQLStyleEditSub_NSShadow::loadView()
{
    pf::View* view = VNQLPaneControls::makePaneView();
    buildControlsInView(view);
    VNQLPaneControls::finish(view);
    setView(view);
}

void VNQLStyleEditSub_NSShadow::embedInView(pf::View* host)
{
    buildControlsInView(host);
    // The controls live in the host's rows; the pane keeps an empty view of its own.
    setView(new pf::View);
}

void VNQLStyleEditSub_NSShadow::buildControlsInView(pf::View* view)
{
    using namespace VNQLPaneControls;
    // The slider and the field of each quantity share one action, so either lands in the same
    // handler, which reads the sender's own value.
    const QString distance = QStringLiteral("offsetAmountAction:");
    const QString angle = QStringLiteral("offsetAngleAction:");
    const QString blur = QStringLiteral("blurRadiusAction:");
    // The distance and blur sliders run from 0 to 50 points, and the angle slider runs over a full
    // turn in degrees.
    mOffsetSlider = slider(this, distance, 0, kLargestSliderLength);
    mOffsetAngleSlider = slider(this, angle, 0, 360);
    mBlurRadusSlider = slider(this, blur, 0, kLargestSliderLength);
    // Lengths in points, whatever unit the drawing shows: a shadow is measured on the page.
    const pf::Ref<RVUnitLength> points = RVUnitLength::points();
    auto distanceFormatter = lengthFormatter();
    // Neither a distance nor a blur may be negative; the angle's formatter sets no minimum.
    distanceFormatter->setMinimum(0.0);
    mOffsetTextField = fieldBesideSlider(this, distance, distanceFormatter, points->symbol());
    auto blurFormatter = lengthFormatter();
    blurFormatter->setMinimum(0.0);
    mBlurRadiusTextField = fieldBesideSlider(this, blur, blurFormatter, points->symbol());
    mOffsetAngleTextField = fieldBesideSlider(this, angle, decimalFormatter(1), QStringLiteral("\u00B0"));
    mColourWell = new pf::ColorWell;
    mColourWell->setFixedSize(44, 22);
    mColourWell->setTarget(this);
    mColourWell->setAction(QStringLiteral("shadowColourAction:"));
    // Each number on its caption's row and its slider under it, as the Geometry tab pairs its
    // angle with a slider: side by side they would pass the sidebar's edge in larger fonts.
    addRow(view, tr("Distance:"), {mOffsetTextField});
    addContinuationRow(view, {mOffsetSlider});
    addRow(view, tr("Angle:"), {mOffsetAngleTextField});
    addContinuationRow(view, {mOffsetAngleSlider});
    addRow(view, tr("Blur:"), {mBlurRadiusTextField});
    addContinuationRow(view, {mBlurRadusSlider});
    addRow(view, tr("Colour:"), {mColourWell});
    // The well shows no colour until a shadow arrives.
    mColourWell->setColor(pf::Color::clear());
}

QSizeF VNQLStyleEditSub_NSShadow::offsetFromAngle(double angle, double distance) const
{
    // Example: angle 0 and distance 5 give (5, 0); angle π/2 gives (0, 5), or (0, -5) when
    // inverted.
    return QSizeF(std::cos(angle) * distance, std::sin(angle) * (mInverted ? -distance : distance));
}

double VNQLStyleEditSub_NSShadow::angleFromOffset(QSizeF offset, double* distance) const
{
    // The inversion is undone before measuring, so this is the inverse of offsetFromAngle
    // whichever way the pane is set.
    const double h = mInverted ? -offset.height() : offset.height();
    if (distance)
        *distance = std::hypot(h, offset.width());
    // atan2 gives a result in (−π, π], and 0 for a zero offset, whose distance is then 0 too.
    return std::atan2(h, offset.width());
}

double VNQLStyleEditSub_NSShadow::sliderAngleForOffset(QSizeF offset, double* distance) const
{
    // The slider's 0 lies a quarter turn before the offset angle 0. Example: offset (-5, -5), not
    // inverted, gives atan2 of -135°; adding 90 gives -45, which wraps to 315; writeOffset(315,
    // 7.07) gives back about (-5, -5).
    double angle = angleFromOffset(offset, distance) * 180.0 / std::numbers::pi + 90.0;
    if (angle < 0)
        angle += 360.0;
    else if (angle > 360.0)
        angle -= 360.0;
    return angle;
}

void VNQLStyleEditSub_NSShadow::writeOffset(double angle, double distance)
{
    // Slider degrees are turned back to offset radians: a slider angle of 90 writes an offset
    // straight along the width, (distance, 0).
    const QSizeF offset = offsetFromAngle((angle - 90.0) * std::numbers::pi / 180.0, distance);
    setCommonValue(QVariant::fromValue(offset), QStringLiteral("shadowOffset"));
}

double VNQLStyleEditSub_NSShadow::shownDistance() const
{
    return mOffsetSlider ? mOffsetSlider->doubleValue() : 0.0;
}
double VNQLStyleEditSub_NSShadow::shownAngle() const
{
    // A missing angle slider reads as 90, which writeOffset turns into an offset along the
    // positive width.
    return mOffsetAngleSlider ? mOffsetAngleSlider->doubleValue() : 90.0;
}

void VNQLStyleEditSub_NSShadow::offsetAmountAction(const QVariant& sender)
{
    pf::Control* control = pf::Control::fromSender(sender);
    // The distance comes from whichever control sent it, slider or field, and the angle from the
    // angle slider, so both are needed to form the offset.
    if (control && mOffsetAngleSlider)
        writeOffset(shownAngle(), control->doubleValue());
}

void VNQLStyleEditSub_NSShadow::offsetAngleAction(const QVariant& sender)
{
    pf::Control* control = pf::Control::fromSender(sender);
    // Likewise, the new angle comes from the sender and the distance from the distance slider.
    if (control && mOffsetSlider)
        writeOffset(control->doubleValue(), shownDistance());
}

void VNQLStyleEditSub_NSShadow::blurRadiusAction(const QVariant& sender)
{
    // Blur and colour each map straight onto one key, so the sender's value is written as it is.
    takeCommonValueFrom(pf::Control::fromSender(sender), QStringLiteral("shadowBlurRadius"));
}

void VNQLStyleEditSub_NSShadow::shadowColourAction(const QVariant& sender)
{
    takeCommonValueFrom(pf::Control::fromSender(sender), QStringLiteral("shadowColor"));
}

void VNQLStyleEditSub_NSShadow::setShadowOffset(const QVariant& value)
{
    // No value, a marker, or a value that is no size empties both fields and leaves the sliders
    // where they were.
    if (pf::isNilOrNull(value) || pf::isMarker(value) || !value.canConvert<QSizeF>()) {
        showInField(mOffsetTextField, QVariant());
        showInField(mOffsetAngleTextField, QVariant());
        return;
    }
    double distance = 0;
    const double angle = sliderAngleForOffset(value.toSizeF(), &distance);
    // A shadow right under its shape has no direction: the one shown stays, so that drawing
    // the distance out again casts it the way it went before.
    if (distance > 0) {
        if (mOffsetAngleSlider)
            mOffsetAngleSlider->setDoubleValue(angle);
        showInField(mOffsetAngleTextField, angle);
    }
    if (mOffsetSlider)
        mOffsetSlider->setDoubleValue(distance);
    showInField(mOffsetTextField, distance);
}

void VNQLStyleEditSub_NSShadow::setShadowBlurRadius(const QVariant& value)
{
    // A value that is no number empties the field but leaves the slider.
    if (!pf::isNumber(value)) {
        showInField(mBlurRadiusTextField, QVariant());
        return;
    }
    if (mBlurRadusSlider)
        mBlurRadusSlider->setDoubleValue(value.toDouble());
    showInField(mBlurRadiusTextField, value.toDouble());
}

void VNQLStyleEditSub_NSShadow::setShadowColor(const QVariant& value)
{
    // No value clears the well rather than showing a colour.
    if (mColourWell)
        mColourWell->setColor(pf::isNilOrNull(value)
                                  ? pf::Color::clear()
                                  : pw::renderers::colourFromVariant(value, QStringLiteral("shadow colour")));
}

void VNQLStyleEditSub_NSShadow::setShadowControlsEnabled(bool enabled)
{
    // Asking for the view loads it and builds the controls, so a call made before the pane is
    // shown still reaches them.
    if (!isViewLoaded())
        view();
    for (QWidget* control :
         std::initializer_list<QWidget*>{mOffsetSlider, mOffsetTextField, mOffsetAngleSlider, mOffsetAngleTextField,
                                         mBlurRadusSlider, mBlurRadiusTextField, mColourWell})
        if (control)
            VNQLStyleComponentController::setControlEnabled(control, enabled);
    // A disabled well shows no colour, as before any shadow arrives; the next setShadowColor fills
    // it again.
    if (!enabled && mColourWell)
        mColourWell->setColor(pf::Color::clear());
}

bool VNQLStyleEditSub_NSShadow::shouldSetValue(QVariant*, pf::Object*, const QString&)
{
    // Announced before the write, so the host records the shadow as it still is.
    if (m_delegate)
        m_delegate->subcontrollerWillChangeShadow(*this);
    pf::NotificationCenter::defaultCenter().post(VNQLShadowWillChangeNotification, this);
    // Always lets the write go ahead; this method only announces it.
    return true;
}

void VNQLStyleEditSub_NSShadow::observedValueForKeyDidChangeTo(const QString&, const QVariant&)
{
    // Values read as observation begins count as no change and post nothing; each later change of
    // any of the three keys posts once.
    if (!isStartingObservation())
        pf::NotificationCenter::defaultCenter().post(VNQLShadowDidChangeNotification, this);
}
