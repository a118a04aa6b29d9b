/*
 * Implements an immutable length: a number paired with a unit. Conversion multiplies by the source
 * unit's points factor and divides by the target unit's, and it skips the arithmetic when the
 * units are equal. Equality requires both the same number and the same unit. Archiving stores the
 * two fields under their own keys. initWithCoder fills them, and awakeAfterUsingCoder then answers
 * null when no unit was decoded, so a caller gets no measurement rather than one without a unit.
 */
#include "frameworks/measurement/RVMeasurement.h"

#include "platform/foundation/Exception.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"
#include "platform/foundation/Log.h"

#include <QLocale>

namespace {
const QString kValueKey = QStringLiteral("RVMeasurement_value");
const QString kUnitKey = QStringLiteral("RVMeasurement_unit");
} // namespace

PF_DEFINE_CLASS(RVMeasurement, pf::Object)
{
    // Registers the value, the unit and conversion so they can be reached by name.
    b.protocol(pf::kCodingProtocol);
    b.property("doubleValue", &RVMeasurement::doubleValue);
    b.property("unit", &RVMeasurement::unit);
    b.method("measurementByConvertingToUnit:", [](RVMeasurement& self, const QVariantList& arguments) {
        return pf::toVariant(self.measurementByConvertingToUnit(pf::objectCast<RVUnitLength>(arguments.value(0))));
    });
}

RVMeasurement::RVMeasurement() : m_unit(RVUnitLength::points())
{
}

RVMeasurement::RVMeasurement(double value, pf::Ref<RVUnitLength> unit) : m_value(value), m_unit(std::move(unit))
{
    // With this check, m_unit is non-null after either constructor.
    PF_PARAMETER_ASSERT(m_unit);
}

pf::Ref<RVMeasurement> RVMeasurement::measurementWithDoubleValue(double value, const pf::Ref<RVUnitLength>& unit)
{
    return std::make_shared<RVMeasurement>(value, unit);
}

pf::Ref<RVMeasurement> RVMeasurement::measurementByConvertingToUnit(const pf::Ref<RVUnitLength>& unit) const
{
    PF_PARAMETER_ASSERT(unit);
    // With equal units the number is returned untouched, so no rounding creeps in. Otherwise 2
    // units of factor 10 become 20 points, which is 4 in a unit of factor 5.
    if (unit->isEqualToUnit(m_unit))
        return std::make_shared<RVMeasurement>(m_value, unit);
    const double points = m_value * m_unit->conversionFactorForPoints();
    return std::make_shared<RVMeasurement>(points / unit->conversionFactorForPoints(), unit);
}

bool RVMeasurement::isEqualToMeasurement(const RVMeasurement* other) const
{
    if (!other)
        return false;
    // The doubles are compared exactly: 0.0 equals -0.0, and NaN equals only when other is this
    // very object.
    return other == this || (other->m_value == m_value && other->m_unit->isEqualToUnit(m_unit));
}

bool RVMeasurement::isEqual(const pf::Reflective* other) const
{
    // dynamic_cast gives null for anything that is not a measurement, and that answers false.
    return isEqualToMeasurement(dynamic_cast<const RVMeasurement*>(other));
}

size_t RVMeasurement::hash() const
{
    // 0.0 and -0.0 are equal, so they must hash alike.
    return qHash(m_value == 0 ? 0.0 : m_value) ^ m_unit->hash();
}

QString RVMeasurement::description() const
{
    // The C locale and shortest form make a value of 4.0 print as "4 cm" whatever the user's
    // locale.
    return QStringLiteral("%1 %2").arg(QLocale::c().toString(m_value, 'g', QLocale::FloatingPointShortest),
                                       m_unit->symbol());
}

pf::Ref<pf::Object> RVMeasurement::copy() const
{
    // Returns this same object as a shared pointer, with const removed.
    return std::const_pointer_cast<RVMeasurement>(ref<RVMeasurement>());
}

void RVMeasurement::encodeWithCoder(pf::KeyedArchiver& coder) const
{
    coder.encodeDouble(m_value, kValueKey);
    coder.encodeObject(m_unit, kUnitKey);
}

void RVMeasurement::initWithCoder(pf::KeyedUnarchiver& coder)
{
    m_value = coder.decodeDouble(kValueKey);
    // This stays null when the key is missing or holds another class; awakeAfterUsingCoder checks
    // for that.
    m_unit = coder.decodeObjectOfClass<RVUnitLength>(kUnitKey);
}

pf::Ref<pf::Object> RVMeasurement::awakeAfterUsingCoder(pf::KeyedUnarchiver& coder)
{
    if (!m_unit) {
        PF_LOG("RVMeasurement: the archive gives no known unit; the measurement decodes as nil");
        return nullptr;
    }
    return ref();
}
