/*
 * Gives the shape panes their shared rules on top of the generic object controller. Objects whose
 * locked value is true take no writes, and the lock and an empty selection switch the registered
 * lock controls on or off. Registered length fields show either the tab's units or a percentage.
 * Panes register fields with addLengthField, and applyLengthFormatters picks each field's
 * formatter again whenever the percentage state or the tab's units formatter changes.
 */
#include "inspectors/VNQLShapePane.h"

#include "inspectors/VNQLGeometryController.h"
#include "inspectors/VNQLPaneControls.h"

#include "platform/foundation/ClassBuilder.h"
#include "platform/foundation/Exception.h"
#include "platform/foundation/Variant.h"
#include "platform/ui/Control.h"
#include "platform/ui/TextField.h"
#include "widgets/LengthFormatter.h"

PF_DEFINE_CLASS(VNQLShapePane, VNQLGenericObjectController)
{
    b.method("setLocked:", &VNQLShapePane::setLocked);
    b.method("setMixedValueForLocked", &VNQLShapePane::setMixedValueForLocked);
}

VNQLShapePane::VNQLShapePane(const QString& nibName) : VNQLGenericObjectController(nibName)
{
}

// Decides object by object: a null object is refused, a locked one is refused, and one with no
// readable locked key (valueForKey throws pf::Exception) is written to.
bool VNQLShapePane::shouldSetValue(QVariant*, pf::Object* object, const QString&)
{
    if (!object)
        return false;
    try {
        return !pf::variantToBool(object->valueForKey(QStringLiteral("locked")));
    } catch (const pf::Exception&) {
        return true;
    }
}

void VNQLShapePane::setLocked(const QVariant& value)
{
    enableControls(!pf::variantToBool(value));
}

// When the selected objects differ in their lock, the controls stay enabled; shouldSetValue still
// skips each locked object.
void VNQLShapePane::setMixedValueForLocked()
{
    enableControls(true);
}

void VNQLShapePane::setControlStateForNil()
{
    enableControls(false);
}

// The flag is set before the loop so that controlsEnabled holds even when some controls are gone;
// destroyed widgets leave null QPointers, which are skipped.
void VNQLShapePane::enableControls(bool enabled)
{
    m_controlsEnabled = enabled;
    for (const QPointer<QWidget>& control : std::as_const(m_lockControls))
        if (control)
            control->setEnabled(enabled);
}

// Uses the tab's formatter only when the data source is the Geometry tab and it has one, so a
// field always gets some formatter.
std::shared_ptr<pf::NumberFormatter> VNQLShapePane::unitsFormatter() const
{
    auto* tab = dynamic_cast<VNQLGeometryController*>(dataSource());
    if (tab && tab->drawingUnitsFormatter())
        return tab->drawingUnitsFormatter();
    return VNQLPaneControls::lengthFormatter();
}

// A new field starts in units; applyLengthFormatters switches it to a percentage when its property
// needs one.
void VNQLShapePane::addLengthField(pf::TextField* field, const QString& percentageProperty, bool boundedPercentage)
{
    m_lengthFields.append({field, percentageProperty, boundedPercentage});
    field->setFormatter(unitsFormatter());
}

void VNQLShapePane::applyLengthFormatters()
{
    for (const LengthField& length : std::as_const(m_lengthFields)) {
        if (!length.field)
            continue;
        const bool asPercentage = !length.property.isEmpty() && propertyIsExpressedAsPercentage(length.property);
        length.field->setFormatter(asPercentage ? VNQLPaneControls::percentageFormatter(length.bounded)
                                                : unitsFormatter());
        length.field->update();
    }
}

void VNQLShapePane::changeUIStateForPercentageProperty(bool, const QString&)
{
    applyLengthFormatters();
}

void VNQLShapePane::formatterChanged(const pf::Notification&)
{
    auto* tab = dynamic_cast<VNQLGeometryController*>(dataSource());
    // Until the tab has its own units formatter there is nothing to switch to, so the fields keep
    // the ones they have.
    if (!tab || !tab->drawingUnitsFormatter())
        return;
    applyLengthFormatters();
    reloadData();
}

void VNQLShapePane::write(const QVariant& sender, const QString& keyPath, const QString& undoName)
{
    // The write comes first, so the undo step it just made is the one that gets renamed.
    takeCommonValueFrom(pf::Control::fromSender(sender), keyPath);
    nameUndoActionForLastWrite(undoName);
}
