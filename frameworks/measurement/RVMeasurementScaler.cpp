/*
 * Implements a map scale as two lengths: a reference length on paper and the real length it stands
 * for, 4 cm to 1 km by default. numberScale divides the two numbers, each in its own unit. The
 * conversions scale a length, taken in the reference unit, into the represented unit and back.
 * ratio adds the unit factors to give a pure ratio, which scaleDescription prints as "1:n" or
 * "n:1". Degenerate scales (zero, negative, infinite or NaN) fall back to plain unit conversion
 * and a ratio of 1. Archiving stores both lengths, and decoding answers null when either is
 * missing.
 */
#include "frameworks/measurement/RVMeasurementScaler.h"

#include "platform/foundation/Exception.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"
#include "platform/foundation/Log.h"

#include <QLocale>

#include <cmath>

namespace {
const QString kReferenceKey = QStringLiteral("RVMeasurementScaler_reference");
const QString kRepresentedKey = QStringLiteral("RVMeasurementScaler_represented");

// A ratio as the user reads it: grouped digits, at most two decimals, no trailing zeros.
QString ratioText(double value)
{
    // Uses the default locale, so grouping and the decimal mark follow the user's settings:
    // 25000.456 rounds to 25000.46. From 1e15 up, hundredths no longer fit in a double, so the
    // shortest general form is used instead.
    const QLocale locale;
    if (value >= 1e15)
        return locale.toString(value, 'g', QLocale::FloatingPointShortest);
    return locale.toString(std::round(value * 100) / 100, 'f', QLocale::FloatingPointShortest);
}
} // namespace

PF_DEFINE_CLASS(RVMeasurementScaler, pf::Object)
{
    using S = RVMeasurementScaler;
    b.protocol(pf::kCodingProtocol);
    b.property("reference", &S::reference);
    b.property("representative", &S::representative);
    b.property("ratio", &S::ratio);
    b.property("scaleDescription", &S::scaleDescription);
    b.method("measurementWithRepresentativeScale:", [](S& self, const QVariantList& arguments) {
        return pf::toVariant(
            self.measurementWithRepresentativeScale(pf::objectCast<RVMeasurement>(arguments.value(0))));
    });
    b.method("measurementFromRepresentativeScale:", [](S& self, const QVariantList& arguments) {
        return pf::toVariant(
            self.measurementFromRepresentativeScale(pf::objectCast<RVMeasurement>(arguments.value(0))));
    });
    b.classMethod("fourCentimetersToOneKilometer", [](const pf::Class&, const QVariantList&) {
        return pf::toVariant(S::fourCentimetersToOneKilometer());
    });
}

RVMeasurementScaler::RVMeasurementScaler()
    : m_reference(RVMeasurement::measurementWithDoubleValue(4, RVUnitLength::centimeters())),
      m_represented(RVMeasurement::measurementWithDoubleValue(1, RVUnitLength::kilometers()))
{
}

RVMeasurementScaler::RVMeasurementScaler(pf::Ref<RVMeasurement> reference, pf::Ref<RVMeasurement> represented)
    : m_reference(std::move(reference)), m_represented(std::move(represented))
{
    // A null length raises here, so both lengths are non-null after this constructor.
    PF_PARAMETER_ASSERT(m_reference);
    PF_PARAMETER_ASSERT(m_represented);
}

pf::Ref<RVMeasurementScaler>
RVMeasurementScaler::scalerWithReferenceMeasurement(const pf::Ref<RVMeasurement>& reference,
                                                    const pf::Ref<RVMeasurement>& represented)
{
    return std::make_shared<RVMeasurementScaler>(reference, represented);
}

pf::Ref<RVMeasurementScaler> RVMeasurementScaler::fourCentimetersToOneKilometer()
{
    return std::make_shared<RVMeasurementScaler>();
}

double RVMeasurementScaler::numberScale() const
{
    const double reference = m_reference->doubleValue();
    const double represented = m_represented->doubleValue();
    // With the default lengths this gives 1 / 4 = 0.25 kilometres per centimetre. A zero reference
    // gives an infinite quotient, and a represented number of zero or less gives a scale of 0 or
    // less; every such case answers 0, which callers read as no usable scale.
    if (!std::isfinite(reference) || !std::isfinite(represented))
        return 0;
    const double scale = represented / reference;
    return std::isfinite(scale) && scale > 0 ? scale : 0;
}

double RVMeasurementScaler::ratio() const
{
    const double scale = numberScale();
    if (scale == 0)
        return 1;
    // Turns the number scale into a pure ratio through the units' points-per-unit factors. For the
    // default, 0.25 × (km factor / cm factor) = 0.25 × 100000 = 25000.
    const double ratio =
        scale * m_represented->unit()->conversionFactorForPoints() / m_reference->unit()->conversionFactorForPoints();
    // This catches overflow or NaN that the unit factors can bring in, which would otherwise reach
    // scaleDescription.
    return std::isfinite(ratio) && ratio > 0 ? ratio : 1;
}

pf::Ref<RVMeasurement>
RVMeasurementScaler::measurementWithRepresentativeScale(const pf::Ref<RVMeasurement>& paper) const
{
    PF_PARAMETER_ASSERT(paper);
    const double scale = numberScale();
    // Without a usable scale, the length is only converted into the represented unit.
    if (scale == 0)
        return paper->measurementByConvertingToUnit(m_represented->unit());
    // Scaling the numbers in the lengths' own units keeps round scales exact: 4 cm gives 1 km,
    // not 0.9999999999 km.
    const double inReferenceUnits = paper->measurementByConvertingToUnit(m_reference->unit())->doubleValue();
    return RVMeasurement::measurementWithDoubleValue(inReferenceUnits * scale, m_represented->unit());
}

pf::Ref<RVMeasurement>
RVMeasurementScaler::measurementFromRepresentativeScale(const pf::Ref<RVMeasurement>& ground) const
{
    PF_PARAMETER_ASSERT(ground);
    const double scale = numberScale();
    if (scale == 0)
        return ground->measurementByConvertingToUnit(m_reference->unit());
    // This is the inverse of the method above: 1 km gives 1 / 0.25 = 4 in the reference unit,
    // centimetres.
    const double inRepresentedUnits = ground->measurementByConvertingToUnit(m_represented->unit())->doubleValue();
    return RVMeasurement::measurementWithDoubleValue(inRepresentedUnits / scale, m_reference->unit());
}

bool RVMeasurementScaler::isEqualToScaler(const RVMeasurementScaler* other) const
{
    if (!other)
        return false;
    // The lengths are compared as RVMeasurement compares them, so 4 cm : 1 km and 40 mm : 1 km are
    // different scalers, though their ratios match.
    return other == this
        || (m_reference->isEqualToMeasurement(other->m_reference.get())
            && m_represented->isEqualToMeasurement(other->m_represented.get()));
}

QString RVMeasurementScaler::scaleDescription() const
{
    const double value = ratio();
    // ratio is always positive. A ratio under 1 is an enlargement and prints inverted, so 0.5
    // gives "2:1".
    if (value >= 1)
        return QStringLiteral("1:") + ratioText(value);
    return ratioText(1 / value) + QStringLiteral(":1");
}

bool RVMeasurementScaler::isEqual(const pf::Reflective* other) const
{
    return isEqualToScaler(dynamic_cast<const RVMeasurementScaler*>(other));
}

size_t RVMeasurementScaler::hash() const
{
    // Both lengths go into the hash, matching isEqualToScaler, which compares both.
    return m_reference->hash() * 31 + m_represented->hash();
}

QString RVMeasurementScaler::description() const
{
    return QStringLiteral("%1 : %2 (%3)")
        .arg(m_reference->description(), m_represented->description(), scaleDescription());
}

pf::Ref<pf::Object> RVMeasurementScaler::copy() const
{
    // The copy shares the same measurement objects, which never change.
    return std::make_shared<RVMeasurementScaler>(*this);
}

void RVMeasurementScaler::encodeWithCoder(pf::KeyedArchiver& coder) const
{
    coder.encodeObject(m_reference, kReferenceKey);
    coder.encodeObject(m_represented, kRepresentedKey);
}

void RVMeasurementScaler::initWithCoder(pf::KeyedUnarchiver& coder)
{
    // Either length stays null when its key is missing or holds another class;
    // awakeAfterUsingCoder then answers null.
    m_reference = coder.decodeObjectOfClass<RVMeasurement>(kReferenceKey);
    m_represented = coder.decodeObjectOfClass<RVMeasurement>(kRepresentedKey);
}

pf::Ref<pf::Object> RVMeasurementScaler::awakeAfterUsingCoder(pf::KeyedUnarchiver& coder)
{
    if (!m_reference || !m_represented) {
        PF_LOG("RVMeasurementScaler: the archive lacks a length; the scaler decodes as nil");
        return nullptr;
    }
    return ref();
}
