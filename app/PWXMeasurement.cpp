/*
 * Holds a length in the earlier measurement model: a value times a measure, where the measure is
 * how many of the system's measure-1 unit one unit holds, so 2.5 with measure 1000 in the metric
 * system is 2.5 m. Subclasses fix the system. classForMeasurementSystem picks the subclass, and
 * copy recreates the object's own class. Conversions between systems go through per-system
 * multipliers, and normalize picks the largest named measure that keeps the value at least 1.
 * Observers are told when measure and value change, and the derived properties are declared
 * dependent on those two.
 */
#include "app/PWXMeasurement.h"

#include "app/PWXImperialMeasurement.h"
#include "app/PWXMetricMeasurement.h"
#include "app/PWXNauticalMilesMeasurement.h"
#include "app/PWXQuartzMeasurement.h"
#include "frameworks/measurement/RVUnitLength.h"

#include "platform/foundation/Exception.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"

#include <QHash>

#include <cmath>

PF_DEFINE_CLASS(PWXMeasurement, pf::Object)
{
    b.protocol(pf::kCodingProtocol);
    b.property("measure", &PWXMeasurement::measure, &PWXMeasurement::setMeasure);
    b.property("value", &PWXMeasurement::value, &PWXMeasurement::setValue);
    b.property("normalizeEnabled", &PWXMeasurement::normalizeEnabled, &PWXMeasurement::setNormalizeEnabled);
    b.property("measurementSystem", &PWXMeasurement::measurementSystem);
    b.property("quartzValue", &PWXMeasurement::quartzValue);
    b.property("unitQuartzValue", &PWXMeasurement::unitQuartzValue);
    b.property("stringValue", &PWXMeasurement::stringValue);
    b.property("stringValueWithAbbreviatedUnits", &PWXMeasurement::stringValueWithAbbreviatedUnits);
    b.property("stringValueWithUnits", &PWXMeasurement::stringValueWithUnits);
    b.property("autoNormalizedStringValue", &PWXMeasurement::autoNormalizedStringValue);
    b.property("unitsString", &PWXMeasurement::unitsString);
    b.property("abbreviatedUnitsString", &PWXMeasurement::abbreviatedUnitsString);
    // Observers re-read these derived properties whenever their inputs change. stringValue shows
    // only the number, so it depends on value alone.
    b.cls().setKeyPathsForValuesAffecting("quartzValue", {"measure", "value"});
    b.cls().setKeyPathsForValuesAffecting("stringValue", {"value"});
    b.cls().setKeyPathsForValuesAffecting("stringValueWithUnits", {"measure", "value"});
    b.cls().setKeyPathsForValuesAffecting("stringValueWithAbbreviatedUnits", {"measure", "value"});
}

namespace {

// The unit names of the metric and imperial measures, keyed by the measure's decimal text.
struct UnitNames {
    // measureText turns the integer measure into the decimal-text key. A measure with no entry
    // gives a null string.
    QHash<QString, QString> metricNames;
    QHash<QString, QString> metricAbbreviations;
    QHash<QString, QString> imperialNames;
};

const UnitNames& unitNames()
{
    // Built once, on first use, and shared by every caller.
    static const UnitNames names = [] {
        UnitNames n;
        n.metricNames = {{"1", "millimetres"}, {"10", "centimetres"}, {"1000", "metres"}, {"1000000", "kilometres"}};
        n.metricAbbreviations = {{"1", "mm"}, {"10", "cm"}, {"1000", "m"}, {"1000000", "km"}};
        n.imperialNames = {{"1", "inches"},   {"12", "feet"},       {"36", "yards"},   {"198", "rods"},
                           {"792", "chains"}, {"7920", "furlongs"}, {"63360", "miles"}};
        return n;
    }();
    return names;
}

QString measureText(int measure)
{
    return QString::number(measure);
}

} // namespace

pf::Class* PWXMeasurement::classForMeasurementSystem(int system)
{
    // Each system maps to the subclass that reports it. An unknown system gives null, and the
    // factory methods below then return null too.
    switch (system) {
    case kMetricSystem: return &PWXMetricMeasurement::staticClass();
    case kImperialSystem: return &PWXImperialMeasurement::staticClass();
    case kPointsSystem: return &PWXQuartzMeasurement::staticClass();
    case kNauticalSystem: return &PWXNauticalMilesMeasurement::staticClass();
    default: return nullptr;
    }
}

pf::Ref<PWXMeasurement> PWXMeasurement::measurementWithSystem(int system)
{
    const pf::Class* cls = classForMeasurementSystem(system);
    return cls ? std::dynamic_pointer_cast<PWXMeasurement>(cls->create()) : nullptr;
}

pf::Ref<PWXMeasurement> PWXMeasurement::measurementWithSystem(int system, double value, int measure)
{
    auto measurement = measurementWithSystem(system);
    if (measurement) {
        // A measure below 1 becomes 1, so later divisions by the measure have a positive divisor.
        // The measure is set directly, so only the value change is announced.
        measurement->m_measure = measure >= 1 ? measure : 1;
        measurement->setValue(value);
    }
    return measurement;
}

double PWXMeasurement::baseMultiplier(int system)
{
    switch (system) {
    // Each multiplier is how many of that system's measure-1 units make one metric measure-1 unit,
    // metric being 1. Example: imperial to points is 2.834645669291 / 0.03937007874016 = 72.
    case kImperialSystem: return 0.03937007874016;
    case kPointsSystem: return 2.834645669291;
    case kNauticalSystem: return 5.399568034557e-7;
    default: return 1.0;
    }
}

double PWXMeasurement::multiplierForSourceSystem(int source, int destination)
{
    // With no system there is no conversion, so the result is 0.
    if (source == kNoSystem || destination == kNoSystem)
        return 0.0;
    if (source == destination)
        return 1.0;
    return baseMultiplier(destination) / baseMultiplier(source);
}

QString PWXMeasurement::unitsStringForMeasure(int system, int measure)
{
    switch (system) {
    // Metric and imperial names depend on the measure; points and nautical miles have one name
    // whatever the measure.
    case kMetricSystem: return unitNames().metricNames.value(measureText(measure));
    case kImperialSystem: return unitNames().imperialNames.value(measureText(measure));
    case kPointsSystem: return QStringLiteral("points");
    case kNauticalSystem: return QStringLiteral("nautical miles");
    case kNoSystem: return QStringLiteral("");
    default: return QString();
    }
}

QString PWXMeasurement::abbreviationForMeasure(int system, int measure)
{
    switch (system) {
    case kMetricSystem: return unitNames().metricAbbreviations.value(measureText(measure));
    case kImperialSystem: {
        // The measurement framework's symbol for the unit, as the drawing abbreviates its units.
        const QString units = unitsStringForMeasure(system, measure);
        // An imperial measure with no name, such as 100, gives null. A name the measurement
        // framework doesn't know falls back to the full name.
        if (units.isNull())
            return QString();
        const pf::Ref<RVUnitLength> unit = RVUnitLength::unitWithName(units);
        return unit ? unit->symbol() : units;
    }
    case kPointsSystem: return QStringLiteral("pt");
    case kNauticalSystem: return QStringLiteral("nmi");
    case kNoSystem: return QStringLiteral("");
    default: return QString();
    }
}

// Each measure maps to the next larger named measure, and the largest maps to itself, which
// normalize relies on to stop. An unknown measure or system gives 1. In imperial, yards jump
// straight to miles, so chains and furlongs are reached only from rods.
int PWXMeasurement::nextHighestMeasure(int system, int measure)
{
    if (system == kMetricSystem) {
        switch (measure) {
        case 1: return 10;
        case 10: return 1000;
        case 1000: return 1000000;
        case 1000000: return 1000000;
        default: return 1;
        }
    }
    if (system == kImperialSystem) {
        switch (measure) {
        case 1: return 12;
        case 12: return 36;
        case 36: return 63360;
        case 198: return 792;
        case 792: return 7920;
        case 7920: return 63360;
        case 63360: return 63360;
        default: return 1;
        }
    }
    return 1;
}

// Miles step down to yards, mirroring the jump above, and rods also step down to yards. Anything
// unlisted gives 1.
int PWXMeasurement::nextLowestMeasure(int system, int measure)
{
    if (system == kMetricSystem) {
        switch (measure) {
        case 1000000: return 1000;
        case 1000: return 10;
        default: return 1;
        }
    }
    if (system == kImperialSystem) {
        switch (measure) {
        case 36: return 12;
        case 198: return 36;
        case 792: return 198;
        case 7920: return 792;
        case 63360: return 36;
        default: return 1;
        }
    }
    return 1;
}

void PWXMeasurement::setMeasure(int measure)
{
    if (measure < 1 || measure == m_measure)
        return;
    pf::KeyChange change(this, "measure");
    pf::KeyChange valueChange(this, "value");
    // The value is rescaled so the length stays the same: 5 with measure 1000 set to measure 10
    // gives 500. Both keys are announced because the value changes too.
    m_value = m_value * m_measure / measure;
    m_measure = measure;
}

void PWXMeasurement::setValue(double value)
{
    setObservedValue(m_value, value, "value");
}

void PWXMeasurement::setNormalizeEnabled(bool enabled)
{
    setObservedValue(m_normalizeEnabled, enabled, "normalizeEnabled");
}

double PWXMeasurement::valueWithMeasure(int measure) const
{
    // Example: 2.5 with measure 1000, asked for measure 10, gives 250. A measure below 1 gives 0.
    return measure >= 1 ? m_value * m_measure / measure : 0.0;
}

pf::Ref<PWXMeasurement> PWXMeasurement::measurementWithMeasurementSystem(int system)
{
    // The same system returns this very object, not a copy; a caller that mutates the result must
    // copy it first, as convertMeasurement does.
    if (system == measurementSystem())
        return ref<PWXMeasurement>();
    auto converted = measurementWithSystem(system);
    if (converted)
        converted->m_value = multiplierForSourceSystem(measurementSystem(), system) * m_value * m_measure;
    return converted;
}

double PWXMeasurement::quartzValue() const
{
    return unitQuartzValue() * m_value;
}

double PWXMeasurement::unitQuartzValue() const
{
    // Points per unit straight from the systems, so that a zero value still has a unit size.
    return multiplierForSourceSystem(measurementSystem(), kPointsSystem) * m_measure;
}

pf::Ref<PWXMeasurement> PWXMeasurement::convertMeasurement(const pf::Ref<PWXMeasurement>& other)
{
    if (!other)
        return nullptr;
    // The same object, or the same system and measure, needs no conversion, and other itself is
    // returned.
    if (other.get() == this || (other->measurementSystem() == measurementSystem() && other->m_measure == m_measure))
        return other;
    pf::Ref<PWXMeasurement> converted = other->measurementWithMeasurementSystem(measurementSystem());
    if (!converted)
        return nullptr;
    // A same-system conversion returns other itself, so it is copied before setMeasure to leave
    // the caller's object unchanged.
    if (converted == other)
        converted = std::static_pointer_cast<PWXMeasurement>(other->copy());
    converted->setMeasure(m_measure);
    return converted;
}

double PWXMeasurement::ratio(const pf::Ref<PWXMeasurement>& other) const
{
    if (!other)
        return 0.0;
    const double own = m_measure * m_value;
    // A zero or non-finite own length gives 0 rather than being divided by.
    if (own == 0.0 || !std::isfinite(own))
        return 0.0;
    // The other length is restated in this system's measure-1 unit. Example: with this at 1 m and
    // other at 50 cm, the result is 500 / 1000 = 0.5.
    const double otherLength = other->measurementSystem() == measurementSystem()
        ? other->m_value * other->m_measure
        : multiplierForSourceSystem(other->measurementSystem(), measurementSystem()) * other->m_value
            * other->m_measure;
    return otherLength / own;
}

pf::Ref<PWXMeasurement> PWXMeasurement::measurementWithMultiplier(double factor) const
{
    auto result = std::static_pointer_cast<PWXMeasurement>(copy());
    // Only the value scales; the measure stays.
    result->m_value = m_value * factor;
    return result;
}

void PWXMeasurement::normalize()
{
    if (!m_normalizeEnabled)
        return;
    const int system = measurementSystem();
    const double total = m_measure * m_value;
    // Example: for 5000 mm, measure 10 gives 500, 1000 gives 5, and 1000000 gives 0.005 < 1, so
    // the result is 5 with measure 1000, i.e. 5 m. A total of 1 or less stays at measure 1, and a
    // system with no larger measure stops at once because the next measure equals the chosen one.
    int chosen = 1;
    if (total > 1.0) {
        int candidate = nextHighestMeasure(system, 1);
        double quotient = 0.0;
        do {
            if (candidate == chosen)
                break;
            quotient = total / candidate;
            if (quotient < 1.0)
                break;
            chosen = candidate;
            candidate = nextHighestMeasure(system, candidate);
        } while (quotient > 1.0);
    }
    // Measure and value are rewritten even when unchanged, so observers hear of both.
    pf::KeyChange change(this, "measure");
    pf::KeyChange valueChange(this, "value");
    m_measure = chosen;
    m_value = total / chosen;
}

pf::Ref<PWXMeasurement> PWXMeasurement::normalizedMeasurement() const
{
    auto result = std::static_pointer_cast<PWXMeasurement>(copy());
    result->normalize();
    return result;
}

pf::Ref<PWXMeasurement> PWXMeasurement::measurementConstrainedToQuartzLowerLimit(double lower, double upper,
                                                                                 double factor)
{
    // Equal or reversed limits throw.
    if (!(lower < upper))
        throw pf::InternalInconsistencyException(QStringLiteral("upper limit must be greater than lower limit"));
    // A factor of 1 or less (or NaN) would never move the length, so 2 is used instead.
    if (!(factor > 1.0))
        factor = 2.0;
    double points = quartzValue();
    // The search starts from this object, and each step works on a copy, so this measurement is
    // not changed.
    pf::Ref<PWXMeasurement> result = ref<PWXMeasurement>();
    // No number of steps brings an infinite length between the limits.
    if (!(points > 0.0) || !std::isfinite(points))
        return result;
    int stepsUp = 0;
    int stepsDown = 0;
    // Example with lower 20, upper 100, factor 2 and a length of 10 points: one step up gives 20,
    // which is within the limits, so the loop ends. Once steps go one way they never reverse, so a
    // length that jumps over the whole range stops on the far side of it.
    do {
        if (points > upper) {
            if (stepsUp > 0)
                break;
            result = result->measurementWithMultiplier(1.0 / factor);
            ++stepsDown;
            stepsUp = 0;
        } else {
            if (points >= lower || stepsDown > 0)
                break;
            result = result->measurementWithMultiplier(factor);
            ++stepsUp;
            stepsDown = 0;
        }
        // Each step normalizes, so the result is expressed in the largest fitting unit.
        result->setNormalizeEnabled(true);
        result->normalize();
        points = result->quartzValue();
    } while (points > 0.0);
    return result;
}

QString PWXMeasurement::stringValue() const
{
    // Always two decimals, whatever the measure.
    return QString::asprintf("%.2f", m_value);
}

QString PWXMeasurement::stringValueWithAbbreviatedUnits() const
{
    return QStringLiteral("%1 %2").arg(stringValue(), abbreviatedUnitsString());
}

QString PWXMeasurement::stringValueWithUnits() const
{
    return QStringLiteral("%1 %2").arg(stringValue(), unitsString());
}

QString PWXMeasurement::autoNormalizedStringValue() const
{
    return normalizedMeasurement()->stringValueWithAbbreviatedUnits();
}

QString PWXMeasurement::unitsString() const
{
    return unitsStringForMeasure(measurementSystem(), m_measure);
}

QString PWXMeasurement::abbreviatedUnitsString() const
{
    return abbreviationForMeasure(measurementSystem(), m_measure);
}

QString PWXMeasurement::description() const
{
    return QStringLiteral("%1 %2").arg(pf::Object::description(), stringValueWithAbbreviatedUnits());
}

pf::Ref<pf::Object> PWXMeasurement::copy() const
{
    // The copy is created through the runtime class, so a subclass copy keeps its system. If that
    // creation gives nothing of this type, the base class is used.
    auto result = std::dynamic_pointer_cast<PWXMeasurement>(objClass().create());
    if (!result)
        result = std::make_shared<PWXMeasurement>();
    result->m_measure = m_measure;
    result->m_value = m_value;
    result->m_normalizeEnabled = m_normalizeEnabled;
    return result;
}

void PWXMeasurement::encodeWithCoder(pf::KeyedArchiver& coder) const
{
    coder.encodeInt32(m_measure, kMeasureKey);
    // Written at full precision; a reader of the earlier single-precision form reads it too.
    coder.encodeDouble(m_value, kValueKey);
    coder.encodeBool(m_normalizeEnabled, kNormalizeEnabledKey);
}

void PWXMeasurement::initWithCoder(pf::KeyedUnarchiver& coder)
{
    const qint32 measure = coder.decodeInt32(kMeasureKey);
    // A stored measure below 1 becomes 1.
    m_measure = measure >= 1 ? measure : 1;
    // setValue announces the change to observers.
    setValue(coder.decodeDouble(kValueKey));
    m_normalizeEnabled = coder.decodeBool(kNormalizeEnabledKey);
}
