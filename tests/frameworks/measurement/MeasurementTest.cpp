/*
 * Tests the length units, measurements and scalers: the shared units' symbols, sizes and lookups,
 * conversion between units, the paper-to-ground scaler with its ratio and locale-formatted
 * description, and keyed archiving of all three. The helpers at the top build measurements and
 * scalers, compare doubles with a relative tolerance, send objects through the keyed archiver and
 * back, and damage XML archives by swapping one stored string. The DefaultLocale guard sets the
 * process-wide default locale and restores it when the scope ends, so tests that check number
 * formatting do not pass their locale on to later tests.
 */
#include <gtest/gtest.h>

#include "frameworks/measurement/RVMeasurement.h"
#include "frameworks/measurement/RVMeasurementScaler.h"
#include "frameworks/measurement/RVUnitLength.h"
#include "platform/foundation/Exception.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"

#include <QLocale>

#include <cmath>
#include <limits>

using pf::Ref;
using U = RVUnitLength;

namespace {

Ref<RVMeasurement> length(double value, const Ref<U>& unit)
{
    return RVMeasurement::measurementWithDoubleValue(value, unit);
}

// Builds a scaler whose reference (paper) length is paper in paperUnit and whose representative
// (ground) length is ground in groundUnit. For example, scaler(1, inches, 1, miles) has ratio
// 63360.
Ref<RVMeasurementScaler> scaler(double paper, const Ref<U>& paperUnit, double ground, const Ref<U>& groundUnit)
{
    return RVMeasurementScaler::scalerWithReferenceMeasurement(length(paper, paperUnit), length(ground, groundUnit));
}

void expectClose(double expected, double actual)
{
    // The tolerance is relative: 1e-12 of the expected magnitude, so about ±2.5e-8 around 25000.
    // When expected is 0 the tolerance is 0, so the actual value must be exactly zero, and -0.0
    // also passes.
    EXPECT_NEAR(expected, actual, std::abs(expected) * 1e-12) << "expected " << expected;
}

template <class T>
Ref<T> roundTrip(const Ref<pf::Object>& object, pf::Error* error = nullptr)
{
    // Uses the archiver's default format. An empty result is reported as a non-fatal failure, and
    // decoding still runs.
    const QByteArray data = pf::KeyedArchiver::archivedData(object);
    EXPECT_FALSE(data.isEmpty());
    // Decoding is by class. The tests rely on this returning null, and setting error when one is
    // given, for an archive whose root is not a T.
    return pf::KeyedUnarchiver::unarchiveObjectOfClass<T>(data, error);
}

// An XML archive of `object` with one stored string replaced, as a damaged file would have it.
QByteArray archiveWithStringReplaced(const Ref<pf::Object>& object, const QString& from, const QString& to)
{
    // The XML form is asked for so that stored strings appear as literal <string> elements that
    // replace can find. The binary form has no such tags.
    QByteArray xml = pf::KeyedArchiver::archivedData(object, pf::PropertyListFormat::XML);
    const QByteArray before = QStringLiteral("<string>%1</string>").arg(from).toUtf8();
    // Asserting that the text is present stops a test from passing just because nothing was
    // replaced. QByteArray::replace changes every occurrence, not only the first.
    EXPECT_TRUE(xml.contains(before));
    return xml.replace(before, QStringLiteral("<string>%1</string>").arg(to).toUtf8());
}

// Sets the default locale for the lifetime of the guard.
class DefaultLocale {
public:
    // m_saved is default-constructed before this body runs, so it captures the default locale that
    // was in force beforehand.
    explicit DefaultLocale(const QLocale& locale) { QLocale::setDefault(locale); }
    // Restoring on destruction keeps a test's locale change from reaching later tests in the same
    // process.
    ~DefaultLocale() { QLocale::setDefault(m_saved); }

private:
    QLocale m_saved;
};

} // namespace

TEST(MeasureUnitLength, SharedUnitsHaveTheirSymbolsAndSizes)
{
    struct Row {
        Ref<U> (*unit)();
        const char* symbol;
        // Points in one unit, built from 72 points per inch and 25.4 mm per inch. For example, a
        // centimetre is 720 / 25.4 ≈ 28.35 points.
        double pointsPerUnit;
    };
    // Rows go from smallest to largest unit. In the nautical-mile row, 1852000 * 72 = 133,344,000
    // is worked out in int (inside int range) before the double division by 25.4.
    const Row rows[] = {
        {&U::points, "pt", 1},
        {&U::millimeters, "mm", 72 / 25.4},
        {&U::centimeters, "cm", 720 / 25.4},
        {&U::meters, "m", 72000 / 25.4},
        {&U::kilometers, "km", 72000000 / 25.4},
        {&U::inches, "in", 72},
        {&U::feet, "ft", 864},
        {&U::yards, "yd", 2592},
        {&U::rods, "rd", 14256},
        {&U::furlongs, "fur", 570240},
        {&U::miles, "mi", 4561920},
        {&U::nauticalMiles, "NM", 1852000 * 72 / 25.4},
    };
    // A set of full names checks that they are pairwise distinct: 12 rows give 12 names only if
    // none repeats.
    QSet<QString> names;
    for (const Row& row : rows) {
        const Ref<U> unit = row.unit();
        ASSERT_TRUE(unit);
        // Calling the accessor twice and comparing the Refs checks pointer identity, so each
        // accessor hands out one shared instance.
        EXPECT_EQ(unit, row.unit()) << "each unit is one shared object";
        EXPECT_EQ(unit->symbol(), QString::fromLatin1(row.symbol));
        expectClose(row.pointsPerUnit, unit->conversionFactorForPoints());
        EXPECT_FALSE(unit->fullName().isEmpty());
        names.insert(unit->fullName());
        // Lookup round trips: by exact symbol, and by the upper-cased full name, which requires
        // name lookup to ignore case.
        EXPECT_EQ(U::unitWithSymbol(unit->symbol()), unit);
        EXPECT_EQ(U::unitWithName(unit->fullName().toUpper()), unit);
    }
    EXPECT_EQ(names.size(), 12);
    EXPECT_EQ(U::allUnits().size(), 12);
    // Starts at 1 so each unit is compared with the one before it. Strict less-than also rules out
    // two units of equal size sharing the list.
    for (qsizetype i = 1; i < U::allUnits().size(); ++i)
        EXPECT_LT(U::allUnits()[i - 1]->conversionFactorForPoints(), U::allUnits()[i]->conversionFactorForPoints());
}

TEST(MeasureUnitLength, LookUpAndEquality)
{
    // Name lookup also accepts the symbol and other spellings of the full name, but not a singular
    // form such as "furlong".
    EXPECT_EQ(U::unitWithName(QStringLiteral("cm")), U::centimeters());
    EXPECT_EQ(U::unitWithName(QStringLiteral("centimetres")), U::centimeters());
    EXPECT_EQ(U::unitWithName(QStringLiteral("Nautical Miles")), U::nauticalMiles());
    // Symbols are case-sensitive: "NM" is a nautical mile, "nm" no unit of this system.
    EXPECT_FALSE(U::unitWithSymbol(QStringLiteral("nm")));
    EXPECT_FALSE(U::unitWithName(QStringLiteral("furlong")));
    // An empty name finds no unit instead of matching something.
    EXPECT_FALSE(U::unitWithName(QString()));

    EXPECT_TRUE(U::inches()->isEqualToUnit(U::inches()));
    EXPECT_FALSE(U::inches()->isEqualToUnit(U::feet()));
    EXPECT_FALSE(U::inches()->isEqualToUnit(nullptr));
    // copy() of a shared unit returns that same instance, so units stay comparable by identity.
    EXPECT_EQ(U::inches()->copy(), U::inches());
}

TEST(MeasureUnitLength, KeyValuePropertiesAndClassOperations)
{
    const Ref<U> unit = U::feet();
    EXPECT_EQ(unit->valueForKey(QStringLiteral("symbol")).toString(), QStringLiteral("ft"));
    EXPECT_EQ(unit->valueForKey(QStringLiteral("fullName")).toString(), unit->fullName());
    EXPECT_DOUBLE_EQ(unit->valueForKey(QStringLiteral("conversionFactorForPoints")).toDouble(), 864);
    // Finds the class through the runtime registry by name and calls its nauticalMiles class
    // method by string. The result must be the same shared instance that the static accessor
    // returns.
    const pf::Class* cls = pf::Class::named(QStringLiteral("RVUnitLength"));
    ASSERT_TRUE(cls);
    EXPECT_EQ(pf::objectCast<U>(cls->performClassMethod(QStringLiteral("nauticalMiles"))), U::nauticalMiles());
}

TEST(MeasureMeasurement, ConvertsBetweenUnits)
{
    struct Row {
        double value;
        Ref<U> from;
        Ref<U> to;
        double expected;
    };
    // The expected values equal value × from-factor ÷ to-factor. For example, 64 cm × (720/25.4) ≈
    // 1814.17 pt, and -3 ft × 864 ÷ 2592 = -1 yd. The negative and zero rows check that the sign
    // is kept and that 0 stays 0.
    const Row rows[] = {
        {1, U::inches(), U::points(), 72},
        {1, U::inches(), U::millimeters(), 25.4},
        {1, U::centimeters(), U::millimeters(), 10},
        {1, U::meters(), U::centimeters(), 100},
        {1, U::kilometers(), U::meters(), 1000},
        {1, U::feet(), U::inches(), 12},
        {1, U::yards(), U::feet(), 3},
        {1, U::rods(), U::yards(), 5.5},
        {1, U::furlongs(), U::rods(), 40},
        {1, U::miles(), U::furlongs(), 8},
        {1, U::miles(), U::kilometers(), 1.609344},
        {1, U::nauticalMiles(), U::meters(), 1852},
        {64, U::centimeters(), U::points(), 1814.1732283464569},
        {-3, U::feet(), U::yards(), -1},
        {0, U::miles(), U::points(), 0},
    };
    for (const Row& row : rows) {
        const Ref<RVMeasurement> converted = length(row.value, row.from)->measurementByConvertingToUnit(row.to);
        EXPECT_EQ(converted->unit(), row.to);
        expectClose(row.expected, converted->doubleValue());
        // And back again.
        expectClose(row.value, converted->measurementByConvertingToUnit(row.from)->doubleValue());
    }
    // The same unit keeps the number exactly.
    EXPECT_EQ(length(0.1, U::rods())->measurementByConvertingToUnit(U::rods())->doubleValue(), 0.1);
}

TEST(MeasureMeasurement, EqualityDescriptionAndNullUnits)
{
    EXPECT_TRUE(length(4, U::centimeters())->isEqual(length(4, U::centimeters()).get()));
    EXPECT_EQ(length(4, U::centimeters())->hash(), length(4, U::centimeters())->hash());
    // +0.0 and -0.0 compare equal, so they must hash alike; a hash of the raw bits would tell them
    // apart.
    EXPECT_EQ(length(0.0, U::points())->hash(), length(-0.0, U::points())->hash());
    // Equality is not by physical length: 4 cm and 40 mm compare unequal, so both value and unit
    // must match.
    EXPECT_FALSE(length(4, U::centimeters())->isEqual(length(40, U::millimeters()).get()));
    EXPECT_FALSE(length(4, U::centimeters())->isEqual(length(4.5, U::centimeters()).get()));
    EXPECT_FALSE(length(4, U::centimeters())->isEqualToMeasurement(nullptr));
    // The description is the value, a space, then the unit symbol.
    EXPECT_EQ(length(2.5, U::kilometers())->description(), QStringLiteral("2.5 km"));

    // Building with a null unit must throw, and so must converting to a null unit.
    EXPECT_THROW(RVMeasurement(1, nullptr), pf::InvalidArgumentException);
    EXPECT_THROW(length(1, U::feet())->measurementByConvertingToUnit(nullptr), pf::InvalidArgumentException);

    const Ref<RVMeasurement> m = length(3, U::yards());
    EXPECT_EQ(m->valueForKeyPath(QStringLiteral("unit.symbol")).toString(), QStringLiteral("yd"));
    EXPECT_DOUBLE_EQ(m->valueForKey(QStringLiteral("doubleValue")).toDouble(), 3);
}

TEST(MeasureScaler, ConvertsBothWays)
{
    // The preset maps 4 cm of paper to 1 km of ground. 1 km is 100,000 cm, so the ratio is 100,000
    // / 4 = 25,000.
    const Ref<RVMeasurementScaler> s = RVMeasurementScaler::fourCentimetersToOneKilometer();
    EXPECT_TRUE(s->reference()->isEqual(length(4, U::centimeters()).get()));
    EXPECT_TRUE(s->representative()->isEqual(length(1, U::kilometers()).get()));
    EXPECT_DOUBLE_EQ(s->ratio(), 25000);

    // Paper to ground: in the represented length's unit, round scales exactly.
    const Ref<RVMeasurement> ground = s->measurementWithRepresentativeScale(length(4, U::centimeters()));
    EXPECT_EQ(ground->unit(), U::kilometers());
    EXPECT_EQ(ground->doubleValue(), 1.0);
    // 1 in is 2.54 cm; × 25,000 gives 63,500 cm, which is 0.635 km.
    expectClose(0.635, s->measurementWithRepresentativeScale(length(1, U::inches()))->doubleValue());

    // Ground to paper: in the reference's unit.
    const Ref<RVMeasurement> paper = s->measurementFromRepresentativeScale(length(500, U::meters()));
    EXPECT_EQ(paper->unit(), U::centimeters());
    expectClose(2, paper->doubleValue());
    // The inverse of the 0.635 km case above: back to 2.54 cm, which is 1 inch.
    expectClose(1,
                s->measurementFromRepresentativeScale(length(0.635, U::kilometers()))
                    ->measurementByConvertingToUnit(U::inches())
                    ->doubleValue());

    EXPECT_THROW(s->measurementWithRepresentativeScale(nullptr), pf::InvalidArgumentException);
    EXPECT_THROW(s->measurementFromRepresentativeScale(nullptr), pf::InvalidArgumentException);
    // A null representative makes the constructor throw.
    EXPECT_THROW(RVMeasurementScaler(length(1, U::feet()), nullptr), pf::InvalidArgumentException);
}

TEST(MeasureScaler, RatioInCommonUnits)
{
    struct Row {
        Ref<RVMeasurementScaler> scaler;
        double ratio;
    };
    // 1 mi = 63,360 in. 10 mm against 1 cm gives 1. A paper length longer than the ground length
    // gives a ratio below 1 (2 cm : 1 cm gives 0.5).
    const Row rows[] = {
        {scaler(1, U::inches(), 1, U::miles()), 63360},
        {scaler(1, U::centimeters(), 1, U::centimeters()), 1},
        {scaler(10, U::millimeters(), 1, U::centimeters()), 1},
        {scaler(2, U::centimeters(), 1, U::centimeters()), 0.5},
        {scaler(1, U::points(), 1, U::nauticalMiles()), 1852000 * 72 / 25.4},
    };
    for (const Row& row : rows)
        expectClose(row.ratio, row.scaler->ratio());
}

TEST(MeasureScaler, UnusableLengthsGiveFullSizeNeverNaNOrInfinity)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Each scaler has a paper or ground length that is zero, negative zero, negative, NaN or
    // infinite, or a ratio that would overflow. For example, 1e300 km over a subnormal 1e-320 cm
    // is about 1e625. The test expects all of them to fall back to ratio 1.
    const Ref<RVMeasurementScaler> scalers[] = {
        scaler(0, U::centimeters(), 1, U::kilometers()),   scaler(-0.0, U::centimeters(), 1, U::kilometers()),
        scaler(4, U::centimeters(), 0, U::kilometers()),   scaler(nan, U::centimeters(), 1, U::kilometers()),
        scaler(inf, U::centimeters(), 1, U::kilometers()), scaler(4, U::centimeters(), inf, U::kilometers()),
        scaler(-4, U::centimeters(), 1, U::kilometers()),  scaler(1e-320, U::centimeters(), 1e300, U::kilometers()),
    };
    // Fixing the locale makes the "1:1" check independent of the machine's locale.
    const DefaultLocale english(QLocale(QLocale::English, QLocale::UnitedStates));
    for (const auto& s : scalers) {
        // Labels any failure with the scaler's description so the failing row can be identified.
        SCOPED_TRACE(s->description().toStdString());
        EXPECT_EQ(s->ratio(), 1.0);
        EXPECT_EQ(s->scaleDescription(), QStringLiteral("1:1"));
        const Ref<RVMeasurement> ground = s->measurementWithRepresentativeScale(length(4, U::centimeters()));
        EXPECT_EQ(ground->unit(), U::kilometers());
        // At ratio 1, 4 cm is returned as the same length expressed in km: 0.00004.
        expectClose(0.00004, ground->doubleValue());
        const Ref<RVMeasurement> paper = s->measurementFromRepresentativeScale(length(1, U::meters()));
        EXPECT_EQ(paper->unit(), U::centimeters());
        // 1 m at ratio 1 is 100 cm.
        expectClose(100, paper->doubleValue());
    }
}

TEST(MeasureScaler, ScaleDescription)
{
    const DefaultLocale english(QLocale(QLocale::English, QLocale::UnitedStates));
    // Grouping separators follow the default locale: a comma in US English and a full stop in
    // German, as checked at the end.
    EXPECT_EQ(RVMeasurementScaler::fourCentimetersToOneKilometer()->scaleDescription(), QStringLiteral("1:25,000"));
    EXPECT_EQ(scaler(1, U::inches(), 1, U::miles())->scaleDescription(), QStringLiteral("1:63,360"));
    // 3 cm of ground over 2 cm of paper gives 1.5, so non-integer ratios keep their decimals. 1 m
    // over 3 cm is 33.333…, shown to two decimal places.
    EXPECT_EQ(scaler(2, U::centimeters(), 3, U::centimeters())->scaleDescription(), QStringLiteral("1:1.5"));
    EXPECT_EQ(scaler(10, U::millimeters(), 1, U::centimeters())->scaleDescription(), QStringLiteral("1:1"));
    // When paper is longer than ground (10 cm against 1 mm, ratio 0.01), the description flips to
    // "100:1" instead of showing "1:0.01".
    EXPECT_EQ(scaler(10, U::centimeters(), 1, U::millimeters())->scaleDescription(), QStringLiteral("100:1"));
    EXPECT_EQ(scaler(3, U::centimeters(), 1, U::meters())->scaleDescription(), QStringLiteral("1:33.33"));

    // This guard is destroyed first, which brings back US English; the earlier guard then restores
    // the original locale.
    const DefaultLocale german(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(RVMeasurementScaler::fourCentimetersToOneKilometer()->scaleDescription(), QStringLiteral("1:25.000"));
}

TEST(MeasureScaler, EqualityCopyAndKeyValues)
{
    const Ref<RVMeasurementScaler> s = RVMeasurementScaler::fourCentimetersToOneKilometer();
    // Equality compares value and unit on both lengths, so 40 mm of paper is not equal to 4 cm
    // even though the ratio is the same.
    EXPECT_TRUE(s->isEqualToScaler(scaler(4, U::centimeters(), 1, U::kilometers()).get()));
    EXPECT_EQ(s->hash(), scaler(4, U::centimeters(), 1, U::kilometers())->hash());
    EXPECT_FALSE(s->isEqualToScaler(scaler(40, U::millimeters(), 1, U::kilometers()).get()));
    EXPECT_FALSE(s->isEqualToScaler(scaler(4, U::centimeters(), 2, U::kilometers()).get()));
    EXPECT_FALSE(s->isEqualToScaler(nullptr));
    // Unlike the shared units, the preset scaler factory returns a new object on each call.
    EXPECT_NE(RVMeasurementScaler::fourCentimetersToOneKilometer(), s);

    // The dynamic cast checks that copy() keeps the scaler type; the copy is a distinct object
    // that compares equal.
    const auto copy = std::dynamic_pointer_cast<RVMeasurementScaler>(s->copy());
    ASSERT_TRUE(copy);
    EXPECT_NE(copy, s);
    EXPECT_TRUE(copy->isEqualToScaler(s.get()));

    EXPECT_DOUBLE_EQ(s->valueForKey(QStringLiteral("ratio")).toDouble(), 25000);
    EXPECT_EQ(s->valueForKeyPath(QStringLiteral("representative.unit.symbol")).toString(), QStringLiteral("km"));
    EXPECT_EQ(s->valueForKey(QStringLiteral("scaleDescription")).toString(), s->scaleDescription());
}

TEST(MeasureArchive, SharedUnitsComeBackIdentical)
{
    // Each shared unit must decode to the very same instance, so decoding maps stored units back
    // to the shared objects.
    for (const Ref<U>& unit : U::allUnits()) {
        pf::Error error;
        EXPECT_EQ(roundTrip<U>(unit, &error), unit) << qPrintable(unit->symbol());
        EXPECT_TRUE(error.isNull()) << qPrintable(error.description());
    }
}

TEST(MeasureArchive, MeasurementsAndScalersRoundTrip)
{
    // A negative, fractional value checks that the sign and the fraction survive encoding.
    const Ref<RVMeasurement> m = length(-12.75, U::furlongs());
    const Ref<RVMeasurement> decoded = roundTrip<RVMeasurement>(m);
    ASSERT_TRUE(decoded);
    EXPECT_TRUE(decoded->isEqual(m.get()));
    EXPECT_EQ(decoded->unit(), U::furlongs());

    const Ref<RVMeasurementScaler> s = scaler(1.5, U::inches(), 2.25, U::nauticalMiles());
    pf::Error error;
    const Ref<RVMeasurementScaler> decodedScaler = roundTrip<RVMeasurementScaler>(s, &error);
    ASSERT_TRUE(decodedScaler) << qPrintable(error.description());
    EXPECT_TRUE(decodedScaler->isEqualToScaler(s.get()));
    EXPECT_EQ(decodedScaler->representative()->unit(), U::nauticalMiles());

    // Decoding by class refuses an archive of something else.
    EXPECT_FALSE(
        pf::KeyedUnarchiver::unarchiveObjectOfClass<RVMeasurementScaler>(pf::KeyedArchiver::archivedData(m), &error));
    // error now holds the failure from decoding a measurement archive as a scaler.
    EXPECT_FALSE(error.isNull());
}

TEST(MeasureArchive, DamagedArchivesDecodeAsNil)
{
    // A unit symbol no unit has makes the unit nil, and with it the lengths and scalers that
    // need it; the shared units are untouched.
    const QByteArray unknownUnit =
        archiveWithStringReplaced(U::centimeters(), QStringLiteral("cm"), QStringLiteral("zz"));
    // Decoding a unit resolves its stored symbol to a shared unit; an unknown symbol gives null.
    EXPECT_FALSE(pf::KeyedUnarchiver::unarchiveObjectOfClass<U>(unknownUnit));
    EXPECT_EQ(U::centimeters()->symbol(), QStringLiteral("cm"));

    const QByteArray unknownInMeasurement =
        archiveWithStringReplaced(length(4, U::centimeters()), QStringLiteral("cm"), QStringLiteral("zz"));
    // The embedded unit fails to decode, so the measurement that needs it decodes as null too.
    EXPECT_FALSE(pf::KeyedUnarchiver::unarchiveObjectOfClass<RVMeasurement>(unknownInMeasurement));

    const QByteArray unknownInScaler = archiveWithStringReplaced(RVMeasurementScaler::fourCentimetersToOneKilometer(),
                                                                 QStringLiteral("km"), QStringLiteral(""));
    EXPECT_FALSE(pf::KeyedUnarchiver::unarchiveObjectOfClass<RVMeasurementScaler>(unknownInScaler));

    // A length stored where a unit belongs is not taken for one.
    const QByteArray wrongClass = archiveWithStringReplaced(length(4, U::centimeters()), QStringLiteral("RVUnitLength"),
                                                            QStringLiteral("RVMeasurementScaler"));
    // Renaming the stored class name puts a scaler where the unit should be, and the measurement
    // must reject it.
    EXPECT_FALSE(pf::KeyedUnarchiver::unarchiveObjectOfClass<RVMeasurement>(wrongClass));

    pf::Error error;
    EXPECT_FALSE(
        pf::KeyedUnarchiver::unarchiveObjectOfClass<RVMeasurementScaler>(QByteArray("not an archive"), &error));
    EXPECT_FALSE(error.isNull());
}
