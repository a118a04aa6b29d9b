/*
 * Builds and runs the settings pane for a zig-zag fill: the fill pane's rows, then amplitude,
 * wavelength and spread as two-decimal text fields with steppers, and a Closed checkbox. Handlers
 * write the sending control to the matching key path, and setters registered by selector name show
 * values back. All seven added controls are registered as lock controls and the three text fields
 * as length fields, so unit changes reach them through updateLengthFields after the fill pane's
 * own conversion.
 */
#include "styleeditor/VNQLStyleEditSub_PWZigZagFill.h"

#include "frameworks/penwork/renderers/PWZigZagFill.h"
#include "inspectors/VNQLPaneControls.h"
#include "platform/foundation/ClassBuilder.h"

#include <QCoreApplication>

PF_DEFINE_CLASS(VNQLStyleEditSub_PWZigZagFill, VNQLStyleEditSub_PWFill)
{
    using C = VNQLStyleEditSub_PWZigZagFill;
    b.method("amplitudeAction:", &C::amplitudeAction);
    b.method("wavelengthAction:", &C::wavelengthAction);
    b.method("spreadAction:", &C::spreadAction);
    b.method("closeAction:", &C::closeAction);
    b.method("setAmplitude:", &C::setAmplitude);
    b.method("setWavelength:", &C::setWavelength);
    b.method("setSpread:", &C::setSpread);
    b.method("setClosed:", &C::setClosed);
}

namespace {
QString tr(const char* text)
{
    return QCoreApplication::translate("VNQLStyleEditSub_PWZigZagFill", text);
}
} // namespace

// An empty nib name falls back to the class's own name.
VNQLStyleEditSub_PWZigZagFill::VNQLStyleEditSub_PWZigZagFill(const QString& nibName)
    : VNQLStyleEditSub_PWFill(nibName.isEmpty() ? QStringLiteral("VNQLStyleEditSub_PWZigZagFill") : nibName)
{
}

const pf::Class& VNQLStyleEditSub_PWZigZagFill::managedObjectClass() const
{
    return PWZigZagFill::staticClass();
}

QStringList VNQLStyleEditSub_PWZigZagFill::keyPathsOfInterest() const
{
    // The four added keys are the ones the handlers below write.
    return VNQLStyleEditSub_PWFill::keyPathsOfInterest() + QStringList{"amplitude", "wavelength", "spread", "closed"};
}

void VNQLStyleEditSub_PWZigZagFill::loadView()
{
    using namespace VNQLPaneControls;
    pf::View* view = makeComponentView();
    buildFillRows(view);
    mAmplitudeTextField = numberField(this, QStringLiteral("amplitudeAction:"), decimalFormatter(2));
    // Amplitude and spread may reach 0.0 while the wavelength stepper starts at 0.5; wavelength
    // and spread go up to 10000 but amplitude only to 1000.
    mAmplitudeStepper = stepper(this, QStringLiteral("amplitudeAction:"), 0.5, 0.0, 1000.0);
    addRow(view, tr("Amplitude:"), {mAmplitudeTextField, mAmplitudeStepper});
    mWavelengthTextField = numberField(this, QStringLiteral("wavelengthAction:"), decimalFormatter(2));
    mWavelengthStepper = stepper(this, QStringLiteral("wavelengthAction:"), 0.5, 0.5, 10000.0);
    addRow(view, tr("Wavelength:"), {mWavelengthTextField, mWavelengthStepper});
    mSpreadTextField = numberField(this, QStringLiteral("spreadAction:"), decimalFormatter(2));
    mSpreadStepper = stepper(this, QStringLiteral("spreadAction:"), 0.1, 0.0, 10000.0);
    addRow(view, tr("Spread:"), {mSpreadTextField, mSpreadStepper});
    mCloseCheckbox = checkBox(tr("Closed"), this, QStringLiteral("closeAction:"));
    addRow(view, {}, {mCloseCheckbox});
    // Lock handling for these seven controls goes through addLockControl; this pane has no
    // setStatesForLock of its own.
    for (QWidget* control :
         std::initializer_list<QWidget*>{mAmplitudeTextField, mAmplitudeStepper, mWavelengthTextField,
                                         mWavelengthStepper, mSpreadTextField, mSpreadStepper, mCloseCheckbox})
        addLockControl(control);
    // Only the text fields are length fields; the steppers are not registered.
    addLengthField(mAmplitudeTextField);
    addLengthField(mWavelengthTextField);
    addLengthField(mSpreadTextField);
    finish(view);
    setView(view);
}

void VNQLStyleEditSub_PWZigZagFill::amplitudeAction(const QVariant& sender)
{
    write(sender, QStringLiteral("amplitude"));
}
void VNQLStyleEditSub_PWZigZagFill::wavelengthAction(const QVariant& sender)
{
    write(sender, QStringLiteral("wavelength"));
}
void VNQLStyleEditSub_PWZigZagFill::spreadAction(const QVariant& sender)
{
    write(sender, QStringLiteral("spread"));
}
void VNQLStyleEditSub_PWZigZagFill::closeAction(const QVariant& sender)
{
    write(sender, QStringLiteral("closed"));
}

void VNQLStyleEditSub_PWZigZagFill::setAmplitude(const QVariant& value)
{
    VNQLPaneControls::showNumber(mAmplitudeTextField, mAmplitudeStepper, value);
}

void VNQLStyleEditSub_PWZigZagFill::setWavelength(const QVariant& value)
{
    VNQLPaneControls::showNumber(mWavelengthTextField, mWavelengthStepper, value);
}

void VNQLStyleEditSub_PWZigZagFill::setSpread(const QVariant& value)
{
    VNQLPaneControls::showNumber(mSpreadTextField, mSpreadStepper, value);
}

void VNQLStyleEditSub_PWZigZagFill::setClosed(const QVariant& value)
{
    // setCheckbox is given the raw value; no conversion to bool happens here.
    setCheckbox(mCloseCheckbox, value);
}

void VNQLStyleEditSub_PWZigZagFill::changeUnitsConversionFactorTo(double factor, const QString& units)
{
    VNQLStyleEditSub_PWFill::changeUnitsConversionFactorTo(factor, units);
    // Runs after the fill pane's conversion so the three registered length fields are updated with
    // the new factor and units.
    updateLengthFields(factor, units);
}
