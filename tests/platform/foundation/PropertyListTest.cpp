/*
 * Tests PropertyList's conversion of QVariant trees to and from XML and binary property lists,
 * along with the BinaryPropertyListWriter calls that build binary lists piece by piece and the
 * structure check the fast binary reader relies on. Most tests write with PropertyList::data, read
 * back with PropertyList::value and compare through spelling(), which records the type at every
 * level, so integer widths, float widening and lost milliseconds all show. Hand-made binary lists
 * come from the fixture helpers and withTrailerField, for damage no writer produces, and
 * expectReadError checks the error shape every failed read must share. The locale test restores
 * LC_NUMERIC before any expectation or skip, so later tests run under the locale they started
 * with.
 */
#include <gtest/gtest.h>

#include "platform/foundation/BinaryPropertyListWriter.h"
#include "platform/foundation/PropertyList.h"

#include "platform/foundation/BinaryPropertyListReader.h"
#include "platform/foundation/BinaryPropertyListWriter.h"
#include "tests/platform/foundation/BinaryPlistFixtures.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointF>
#include <QProcess>
#include <QSize>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QUrl>

#include <clocale>
#include <cmath>
#include <limits>

using fixtures::arrayObject;
using fixtures::bigEndian;
using fixtures::binaryPlist;
using pf::PlistUID;
using pf::PropertyList;
using pf::PropertyListFormat;

namespace {

// Each round-trip and failure test loops over this pair, so a case added to a table is checked in
// both encodings.
constexpr PropertyListFormat kFormats[] = {PropertyListFormat::XML, PropertyListFormat::Binary};

// Used in SCOPED_TRACE messages; any format other than XML is reported as "binary".
const char* formatName(PropertyListFormat format)
{
    return format == PropertyListFormat::XML ? "XML" : "binary";
}

// msec defaults to 0, so a call with six arguments gives a whole second, the precision the XML
// expectations keep.
QDateTime utc(int year, int month, int day, int hour, int minute, int second, int msec = 0)
{
    // The date is pinned to UTC, so the same arguments give the same instant whatever the
    // machine's zone.
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second, msec), Qt::UTC);
}

// A value spelt with its exact type at every level, so that comparing two spellings also
// compares types (QVariant's own comparison takes 5 as int and as qlonglong for equal).
QString spelling(const QVariant& value)
{
    // Containers recurse, so a type change anywhere inside a value changes its spelling;
    // QVariantMap iterates in key order, so two equal maps spell alike whatever order they were
    // built in.
    switch (value.typeId()) {
    case QMetaType::QVariantMap: {
        QStringList entries;
        const QVariantMap map = value.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            entries << it.key() + QLatin1Char('=') + spelling(it.value());
        return QLatin1Char('{') + entries.join(QLatin1Char(',')) + QLatin1Char('}');
    }
    case QMetaType::QVariantList: {
        QStringList items;
        for (const QVariant& item : value.toList())
            items << spelling(item);
        return QLatin1Char('[') + items.join(QLatin1Char(',')) + QLatin1Char(']');
    }
    // Seventeen significant digits tell every double apart, so 0.1 and double(0.1f) spell
    // differently and a real that lost bits in transit fails the comparison; -1.5e-3 spells as
    // -0.0015.
    case QMetaType::Double: return QStringLiteral("double:") + QString::number(value.toDouble(), 'g', 17);
    // Bytes as hex, so an empty array and data holding zero bytes both compare exactly.
    case QMetaType::QByteArray: return QStringLiteral("data:") + QString::fromLatin1(value.toByteArray().toHex());
    // Dates are spelled in UTC with milliseconds, so a date written in another zone matches its
    // UTC expectation while a dropped fraction still shows.
    case QMetaType::QDateTime: return QStringLiteral("date:") + value.toDateTime().toUTC().toString(Qt::ISODateWithMs);
    default:
        // PlistUID is a custom meta type and is checked before the generic fallback, so it spells
        // as its number.
        if (value.metaType() == QMetaType::fromType<PlistUID>())
            return QStringLiteral("uid:%1").arg(value.value<PlistUID>().value);
        // Fallback of type name and text: 5 held as int spells "int:5" and as qlonglong
        // "qlonglong:5", which is how the tables tell which integer type the reader produced.
        return QString::fromLatin1(value.metaType().name()) + QLatin1Char(':') + value.toString();
    }
}

// std::string, so EXPECT_EQ prints both spellings side by side when they differ.
std::string spell(const QVariant& value)
{
    return spelling(value).toStdString();
}

// nestedLists(1) is one empty list and each loop wraps it once more, so nestedLists(512) has 512
// levels, the deepest accepted, and nestedLists(513) one too many.
QVariant nestedLists(int depth)
{
    QVariant value = QVariantList{};
    for (int i = 1; i < depth; ++i)
        value = QVariantList{value};
    return value;
}

// Builds large XML inputs, for example 100,000 opening tags for the nesting tests.
QByteArray repeated(const char* text, int times)
{
    return QByteArray(text).repeated(times);
}

// Hand-made binary property lists, for damage that no writer produces. References take
// four bytes, offsets eight.
QByteArray withTrailerField(QByteArray bytes, int fieldOffset, quint64 value)
{
    // The trailer is the last 32 bytes; fieldOffset picks an eight-byte field in it (8, 16 and 24
    // below, for the object count, the top object and the offset table start), overwritten
    // big-endian.
    bytes.replace(bytes.size() - 32 + fieldOffset, 8, bigEndian(value, 8));
    return bytes;
}

void expectReadError(const QByteArray& data, const char* fragment = "")
{
    pf::Error error;
    // No format is asked for, since only the failure is checked.
    const QVariant value = PropertyList::value(data, nullptr, &error);
    // If a read unexpectedly succeeds, the value it produced is printed.
    EXPECT_FALSE(value.isValid()) << spell(value);
    EXPECT_EQ(error.domain(), pf::kPFFoundationErrorDomain);
    EXPECT_EQ(error.code(), pf::kErrorPropertyListRead);
    // Every read failure shares this prefix; the fragment check below narrows it to the reason,
    // and with no fragment given only the prefix, domain and code are checked.
    EXPECT_TRUE(error.localizedDescription().startsWith(QStringLiteral("The property list couldn't be read: ")))
        << qPrintable(error.localizedDescription());
    EXPECT_TRUE(error.localizedDescription().contains(QLatin1String(fragment)))
        << qPrintable(error.localizedDescription());
}

// A small value with one object of every kind, built anew at every call.
QVariantMap sampleValue()
{
    // One key per kind, including the largest qulonglong, which no qlonglong holds, and a UID, so
    // damage to the binary form can land inside each kind of object.
    return QVariantMap{
        {QStringLiteral("array"), QVariantList{1, QStringLiteral("é")}},
        {QStringLiteral("data"), QByteArray("\x01\x02\x03", 3)},
        {QStringLiteral("date"), utc(2020, 5, 6, 7, 8, 9, 100)},
        {QStringLiteral("real"), 2.5},
        {QStringLiteral("true"), true},
        {QStringLiteral("uid"), QVariant::fromValue(PlistUID{3})},
        {QStringLiteral("big"), std::numeric_limits<qulonglong>::max()},
    };
}

QByteArray sampleBinary()
{
    // Written anew on each call; the truncation, corruption and structure tests take their base
    // bytes from here.
    return PropertyList::data(sampleValue(), PropertyListFormat::Binary);
}

// Switches LC_NUMERIC to a locale whose decimal point is a comma, compiling one into `folder`
// when none is installed; false when neither works.
bool useDecimalCommaLocale(const QString& folder)
{
    // setlocale succeeding is not enough, since a locale can exist without a decimal comma; the
    // current decimal point is read back to check.
    auto usesComma = [] { return std::localeconv()->decimal_point[0] == ','; };
    // Tries common installed locales in two spellings each; the first that switches LC_NUMERIC to
    // a comma wins.
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8"}) {
        if (std::setlocale(LC_NUMERIC, name) && usesComma())
            return true;
    }
    // Without localedef no locale can be compiled, so the caller will skip the test.
    if (QStandardPaths::findExecutable(QStringLiteral("localedef")).isEmpty())
        return false;
    // The exit status is ignored; the setlocale check at the end decides whether the compiled
    // locale works.
    QProcess::execute(QStringLiteral("localedef"),
                      {QStringLiteral("-i"), QStringLiteral("de_DE"), QStringLiteral("-f"),
                       QStringLiteral("ISO-8859-1"), folder + QStringLiteral("/de_DE.ISO-8859-1")});
    // LOCPATH makes the C library look for locales in the folder localedef just wrote to; the
    // caller unsets it again.
    qputenv("LOCPATH", QFile::encodeName(folder));
    return std::setlocale(LC_NUMERIC, "de_DE.ISO-8859-1") && usesComma();
}

} // namespace

// Each case is written in each format, checked valid, read back with the format detected and
// compared by spelling with its expectation.
TEST(PropertyList, EveryTypeRoundTripsInBothFormats)
{
    // All 256 byte values, so data must survive base64 in XML and raw bytes in binary.
    const QByteArray allBytes = [] {
        QByteArray bytes;
        for (int i = 0; i < 256; ++i)
            bytes.append(char(i));
        return bytes;
    }();
    // An invalid QVariant marks "same" in the table; the loop then falls back to the input, or for
    // XML to the binary expectation.
    const QVariant same;
    // Integers come back as qlonglong, except qulonglong values beyond its range, which keep their
    // type; a float comes back as the double it widens to; XML drops milliseconds; a lone
    // surrogate becomes a question mark; a QStringList comes back as a QVariantList.
    const struct {
        const char* name;
        QVariant input;
        QVariant expected; // invalid: the input itself
        QVariant expectedXml; // invalid: as `expected`
    } cases[] = {
        {"ASCII string", QStringLiteral("hello"), same, same},
        {"Unicode string", QStringLiteral("héllo – ✓ 😀 日本"), same, same},
        {"empty string", QString(), QString(""), same},
        {"XML specials", QStringLiteral("<a> & \"b\" 'c' ]]>"), same, same},
        {"tab and newline", QStringLiteral("a\tb\nc"), same, same},
        {"lone surrogate", QString(QChar(0xd800)) + QStringLiteral("é"), QStringLiteral("?é"), same},
        {"int", 42, qlonglong(42), same},
        {"negative int", -7, qlonglong(-7), same},
        {"uint", 4000000000u, qlonglong(4000000000LL), same},
        {"smallest qlonglong", std::numeric_limits<qlonglong>::min(), same, same},
        {"largest qlonglong", std::numeric_limits<qlonglong>::max(), same, same},
        {"small qulonglong", qulonglong(5), qlonglong(5), same},
        {"qulonglong 2^63", qulonglong(1) << 63, same, same},
        {"largest qulonglong", std::numeric_limits<qulonglong>::max(), same, same},
        {"double", 0.1, same, same},
        {"tiny negative double", -1.5e-300, same, same},
        {"infinity", std::numeric_limits<double>::infinity(), same, same},
        {"not a number", std::numeric_limits<double>::quiet_NaN(), same, same},
        {"float", 0.1f, double(0.1f), same},
        {"true", true, same, same},
        {"false", false, same, same},
        {"data", allBytes, same, same},
        {"empty data", QByteArray(), same, same},
        {"date", utc(2020, 2, 29, 12, 34, 56), same, same},
        {"date with milliseconds", utc(2020, 2, 29, 12, 34, 56, 789), same, utc(2020, 2, 29, 12, 34, 56)},
        {"date before 2001 with a fraction", utc(1999, 12, 31, 23, 59, 59, 250), same, utc(1999, 12, 31, 23, 59, 59)},
        {"date before 1933", utc(1900, 1, 1, 0, 0, 0), same, same},
        {"date after 2069", utc(2100, 6, 1, 0, 0, 0, 500), same, utc(2100, 6, 1, 0, 0, 0)},
        {"date in another zone", QDateTime(QDate(2010, 6, 1), QTime(14, 0), QTimeZone(3600 * 5)),
         utc(2010, 6, 1, 9, 0, 0), same},
        {"UID", QVariant::fromValue(PlistUID{7}), same, same},
        {"largest UID", QVariant::fromValue(PlistUID{0xffffffffu}), same, same},
        {"empty array", QVariantList{}, same, same},
        {"empty dictionary", QVariantMap{}, same, same},
        {"string list", QStringList{QStringLiteral("a"), QStringLiteral("b")},
         QVariantList{QStringLiteral("a"), QStringLiteral("b")}, same},
        {"nested containers",
         QVariantMap{
             {QStringLiteral("list"), QVariantList{1, QVariantMap{{QStringLiteral("k"), true}}, QVariantList{}}},
             {QStringLiteral("ключ"), QStringLiteral("значение")},
             {QStringLiteral(""), 2.5}},
         QVariantMap{{QStringLiteral("list"),
                      QVariantList{qlonglong(1), QVariantMap{{QStringLiteral("k"), true}}, QVariantList{}}},
                     {QStringLiteral("ключ"), QStringLiteral("значение")},
                     {QStringLiteral(""), 2.5}},
         same},
        {"deepest nesting accepted", nestedLists(512), same, same},
    };
    for (const auto& c : cases) {
        for (PropertyListFormat format : kFormats) {
            SCOPED_TRACE(std::string(c.name) + " in " + formatName(format));
            // For example "date with milliseconds" expects itself from binary and 12:34:56 with no
            // fraction from XML.
            QVariant expected = c.expected.isValid() ? c.expected : c.input;
            if (format == PropertyListFormat::XML && c.expectedXml.isValid())
                expected = c.expectedXml;
            pf::Error error;
            const QByteArray bytes = PropertyList::data(c.input, format, &error);
            // ASSERT ends the whole test on an empty write, since reading empty bytes would only
            // add further failures.
            ASSERT_FALSE(bytes.isEmpty()) << qPrintable(error.description());
            EXPECT_TRUE(error.isNull());
            // isValidPropertyList must agree with the writer: every case here writes, so each must
            // also validate.
            EXPECT_TRUE(PropertyList::isValidPropertyList(c.input));
            PropertyListFormat detected{};
            const QVariant back = PropertyList::value(bytes, &detected, &error);
            EXPECT_TRUE(error.isNull()) << qPrintable(error.description());
            // The reader reports the format it found, which must be the one just written.
            EXPECT_EQ(detected, format);
            // Spellings compare types too, so reading 42 back as int instead of qlonglong would
            // fail here.
            EXPECT_EQ(spell(back), spell(expected));
        }
    }
}

// Keys come out in code-unit order, so "Apple" precedes the lowercase keys; nesting is shown with
// tabs, data as base64 on its own line at its parent's indent, dates in UTC with a Z suffix.
TEST(PropertyList, XmlOutputIsTheStandardDocumentWithSortedKeys)
{
    QVariantMap value;
    value.insert(QStringLiteral("zebra"), 1);
    value.insert(QStringLiteral("Apple"), QVariantList{true, 2.5});
    value.insert(QStringLiteral("mid"), utc(2001, 1, 1, 0, 0, 1));
    value.insert(QStringLiteral("bytes"), QByteArray("AB"));
    const QByteArray expected =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
        "<plist version=\"1.0\">\n"
        "<dict>\n"
        "\t<key>Apple</key>\n"
        "\t<array>\n"
        "\t\t<true/>\n"
        "\t\t<real>2.5</real>\n"
        "\t</array>\n"
        "\t<key>bytes</key>\n"
        "\t<data>\n"
        "\tQUI=\n"
        "\t</data>\n"
        "\t<key>mid</key>\n"
        "\t<date>2001-01-01T00:00:01Z</date>\n"
        "\t<key>zebra</key>\n"
        "\t<integer>1</integer>\n"
        "</dict>\n"
        "</plist>\n";
    // Compared whole, so any change in spacing, header or key order fails.
    EXPECT_EQ(PropertyList::data(value, PropertyListFormat::XML), expected);
}

// Keys go in as c, b, a and come out sorted; the objects take 16 bytes after the 8-byte magic, so
// the offset table starts at 24 (0x18) and its six entries 8, 15, 17, 19, 21, 23 follow each
// object in turn, six because "a" serves as both a key and a value.
TEST(PropertyList, BinaryOutputIsByteExact)
{
    QVariantMap value;
    value.insert(QStringLiteral("c"), true);
    value.insert(QStringLiteral("b"), QStringLiteral("a"));
    value.insert(QStringLiteral("a"), 1);
    const QByteArray expected = QByteArray::fromHex("62706c6973743030" // bplist00
                                                    "d3"
                                                    "010203"
                                                    "040105" // dictionary: keys 1 2 3, values 4 1 5
                                                    "5161"
                                                    "5162"
                                                    "5163"
                                                    "1001"
                                                    "09" // "a" (a key and a value), "b", "c", 1, true
                                                    "080f11131517" // offset table
                                                    "000000000000"
                                                    "01"
                                                    "01" // offset and reference sizes
                                                    "0000000000000006"
                                                    "0000000000000000"
                                                    "0000000000000018");
    // Hex strings, so a mismatch prints readable bytes rather than raw binary.
    EXPECT_EQ(PropertyList::data(value, PropertyListFormat::Binary).toHex().toStdString(),
              expected.toHex().toStdString());

    // Writing again, or writing an equal value built in another order, gives the same bytes.
    const QVariantMap other{
        {QStringLiteral("a"), qlonglong(1)}, {QStringLiteral("c"), true}, {QStringLiteral("b"), QStringLiteral("a")}};
    for (PropertyListFormat format : kFormats) {
        SCOPED_TRACE(formatName(format));
        // sampleValue is rebuilt for each write, so equal bytes prove the output is deterministic
        // rather than two reads of one object.
        const QByteArray first = PropertyList::data(sampleValue(), format);
        ASSERT_FALSE(first.isEmpty());
        EXPECT_EQ(PropertyList::data(sampleValue(), format), first);
        EXPECT_EQ(PropertyList::data(other, format), PropertyList::data(value, format));
    }
}

// Each case is written in binary and read back at the points where the encoding changes width:
// integer byte counts, counts that no longer fit in a marker, and reference and offset sizes.
TEST(PropertyList, BinaryEncodingBoundariesRoundTrip)
{
    auto ints = [](int count) {
        QVariantList list;
        for (int i = 0; i < count; ++i)
            list << qlonglong(i);
        return list;
    };
    auto entries = [](int count) {
        QVariantMap map;
        for (int i = 0; i < count; ++i)
            map.insert(QStringLiteral("key %1").arg(i), qlonglong(i));
        return map;
    };
    // Wraps a 64-bit number as a UID variant.
    auto uid = [](quint64 value) { return QVariant::fromValue(PlistUID{value}); };
    // The pair is one character in two UTF-16 units, so lengths count units: QString(13, 'é') plus
    // the pair is 15 units, at the marker boundary.
    const QString pair = QStringLiteral("😀");
    const QChar high(0xd800);
    const QChar low(0xdc00);
    const QVariant same;
    // int minimum comes back as qlonglong; INT64_MAX held as qulonglong comes back as qlonglong
    // while one more stays qulonglong; each lone surrogate becomes '?'.
    const struct {
        const char* name;
        QVariant input;
        QVariant expected; // invalid: the input itself
    } cases[] = {
        {"integers at every size boundary",
         QVariantList{0, 255, 256, 65535, 65536, qlonglong(0xffffffffLL), qlonglong(0x100000000LL),
                      std::numeric_limits<qlonglong>::max(), -1, std::numeric_limits<int>::min()},
         QVariantList{qlonglong(0), qlonglong(255), qlonglong(256), qlonglong(65535), qlonglong(65536),
                      qlonglong(0xffffffffLL), qlonglong(0x100000000LL), std::numeric_limits<qlonglong>::max(),
                      qlonglong(-1), qlonglong(std::numeric_limits<int>::min())}},
        {"unsigned integers either side of INT64_MAX",
         QVariantList{qulonglong(std::numeric_limits<qlonglong>::max()),
                      qulonglong(std::numeric_limits<qlonglong>::max()) + 1},
         QVariantList{std::numeric_limits<qlonglong>::max(), qulonglong(std::numeric_limits<qlonglong>::max()) + 1}},
        {"UIDs at every size boundary",
         QVariantList{uid(0), uid(255), uid(256), uid(65535), uid(65536), uid(0xffffffffu)}, same},
        {"ASCII strings around the count marker",
         QVariantList{QString(14, u'x'), QString(15, u'x'), QString(16, u'x'), QString(256, u'y'),
                      QString(70000, u'z')},
         same},
        {"UTF-16 strings around the count marker",
         QVariantList{QString(14, u'é'), QString(15, u'é'), QString(13, u'é') + pair, pair.repeated(150)}, same},
        {"lone surrogates become question marks",
         QVariantList{QString(high), QStringLiteral("é") + low + QStringLiteral("x"), QStringLiteral("ab") + high},
         QVariantList{QStringLiteral("?"), QStringLiteral("é?x"), QStringLiteral("ab?")}},
        {"data around the count marker", QVariantList{QByteArray(14, 'a'), QByteArray(15, 'b'), QByteArray(300, 'c')},
         same},
        {"arrays around the count marker", QVariantList{ints(14), ints(15), ints(16), ints(300)}, same},
        {"dictionaries around the count marker", QVariantList{entries(14), entries(15), entries(300)}, same},
        {"strings shared between keys and values",
         QVariantMap{
             {QStringLiteral("k"), QStringLiteral("k")},
             {QStringLiteral("v"), QVariantList{QStringLiteral("k"), QStringLiteral("v"), QStringLiteral("k")}}},
         same},
        {"repeated strings in a string list",
         QStringList{QStringLiteral("a"), QStringLiteral("é"), QStringLiteral("a"), QStringLiteral("é")},
         QVariantList{QStringLiteral("a"), QStringLiteral("é"), QStringLiteral("a"), QStringLiteral("é")}},
        {"reals and floats", QVariantList{0.1f, -0.0, 1e308, std::numeric_limits<double>::denorm_min()},
         QVariantList{double(0.1f), -0.0, 1e308, std::numeric_limits<double>::denorm_min()}},
        {"dates far from 2001",
         QVariantList{utc(1601, 1, 1, 0, 0, 0, 1), utc(2000, 12, 31, 23, 59, 59, 999),
                      utc(9999, 12, 31, 23, 59, 59, 999)},
         same},
        {"references of two bytes", ints(300), same},
        {"references of three bytes", ints(70000), same},
        {"offsets of three bytes", QVariantList{QByteArray(70000, 'd'), true}, same},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        pf::Error error;
        const QByteArray bytes = PropertyList::data(c.input, PropertyListFormat::Binary, &error);
        // ASSERT ends the test if any case fails to write, as the read below would be meaningless.
        ASSERT_FALSE(bytes.isEmpty()) << qPrintable(error.description());
        const QVariant back = PropertyList::value(bytes, nullptr, &error);
        EXPECT_TRUE(error.isNull()) << qPrintable(error.description());
        // With no expectation given, the input itself must come back.
        EXPECT_EQ(spell(back), spell(c.expected.isValid() ? c.expected : c.input));
    }
}

// Trailer bytes 6 and 7 hold the offset and reference sizes. ints(255) makes 256 objects, so
// indices 0 to 255 fit one-byte references, yet the array alone exceeds 255 bytes, so offsets need
// two; ints(256) makes 257 objects and index 256 needs two bytes.
TEST(PropertyList, BinaryOffsetAndReferenceSizesAreTheSmallestThatFit)
{
    auto ints = [](int count) {
        QVariantList list;
        for (int i = 0; i < count; ++i)
            list << i;
        return list;
    };
    const struct {
        const char* name;
        QVariant value;
        int offsetSize;
        int referenceSize;
    } cases[] = {
        {"one object", true, 1, 1},
        {"one large object", QByteArray(70000, 'd'), 1, 1},
        {"an object beyond 64 KB", QVariantList{QByteArray(70000, 'd'), true}, 3, 1},
        {"an object beyond 16 MB", QVariantList{QByteArray(0x1000000, 'd'), true}, 4, 1},
        {"256 objects", ints(255), 2, 1},
        {"257 objects", ints(256), 2, 2},
        {"70,001 objects", ints(70000), 3, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray bytes = PropertyList::data(c.value, PropertyListFormat::Binary);
        // More than 32 bytes, so a whole trailer follows some object data.
        ASSERT_GT(bytes.size(), 32);
        const QByteArray trailer = bytes.right(32);
        // Sizes are small positive bytes, so the char converts to int unchanged.
        EXPECT_EQ(int(trailer[6]), c.offsetSize);
        EXPECT_EQ(int(trailer[7]), c.referenceSize);
    }
}

// The writer sizes references from the number of objects it is told to expect; told too few or
// too many, it lays the list out again and writes the bytes a right forecast gives.
TEST(PropertyList, BinaryWriterForecastingTheWrongCountWritesTheSameBytes)
{
    // Forecasts of none, far too few, the number of values and far too many are tried at each of
    // three list sizes.
    for (int count : {20, 300, 70000}) {
        QVariantList values;
        for (int i = 0; i < count; ++i)
            values << (i % 5 == 0 ? QVariant(QStringLiteral("repeated")) : QVariant(qlonglong(i) * 1000));
        // A container past the first with a count too large for its marker, which a longer
        // header follows.
        QVariantList longList{QByteArray("bytes"), false};
        // Eighteen items in all, more than the marker's count holds, so this array takes the
        // longer header.
        for (int i = 0; i < 16; ++i)
            longList << i + 0.25;
        // The UID equals count, so its value, and thus its size, changes with the list size.
        values << QVariantMap{{QStringLiteral("object"), QVariant::fromValue(PlistUID{quint64(count)})},
                              {QStringLiteral("list"), longList}};
        // Reference bytes from PropertyList::data, which the writer must reproduce whatever it was
        // told to expect.
        const QByteArray expected = PropertyList::data(values, PropertyListFormat::Binary);
        ASSERT_FALSE(expected.isEmpty());
        for (size_t forecast : {size_t(0), size_t(2), size_t(count), size_t(100000000)}) {
            SCOPED_TRACE(testing::Message() << count << " objects, " << forecast << " foreseen");
            pf::BinaryPropertyListWriter writer(pf::kMaxPropertyListDepth);
            // A forecast of 0 skips reserve, so the writer is also tried with no forecast at all.
            if (forecast > 0)
                writer.reserve(forecast, forecast, 16);
            // addValue returns kInvalidIndex on failure; the whole list goes in as one value at
            // depth 0.
            ASSERT_NE(writer.addValue(values, 0), pf::BinaryPropertyListWriter::kInvalidIndex);
            const QByteArray bytes = writer.write();
            EXPECT_TRUE(bytes == expected);
            // The written bytes must also read back to the list that went in.
            EXPECT_TRUE(PropertyList::value(bytes) == QVariant(values));
        }
    }
}

// An array opened before its count is known is laid out as addArray lays it out, whether the
// room set aside for its references is short, exact or far too large, and with the objects
// before it (a dictionary and its key) moved up against it.
TEST(PropertyList, BinaryWriterOpenArrayWritesTheBytesOfAKnownCount)
{
    // From empty through the count-marker boundary at 14 and 15 to hundreds of items.
    for (int count : {0, 3, 14, 15, 200, 300}) {
        QVariantList items;
        for (int i = 0; i < count; ++i)
            items << (i % 4 == 0 ? QVariant(QStringLiteral("repeated")) : QVariant(QVariantList{i, i % 3 == 0}));
        const QString name = QStringLiteral("items");
        const QString after = QStringLiteral("after");
        // The map sorts "after" before "items", the key order the hand-built dictionary below must
        // copy.
        const QVariantMap value{{name, items}, {after, QStringLiteral("repeated")}};
        const QByteArray expected = PropertyList::data(value, PropertyListFormat::Binary);
        ASSERT_FALSE(expected.isEmpty());
        for (size_t room : {size_t(0), size_t(5), size_t(600), size_t(1) << 20}) {
            SCOPED_TRACE(testing::Message() << count << " items, room for " << room << " bytes");
            pf::BinaryPropertyListWriter writer(pf::kMaxPropertyListDepth);
            // References of the size the whole list needs, or (odd counts) larger: the list is
            // laid out again when it is written.
            writer.reserve(size_t(3 * count + 8) * (count % 2 ? 100 : 1), 0, 0);
            // Two entries take four references: keys in slots 0 and 1, values in slots 2 and 3,
            // the order data() lays a dictionary out in.
            const quint64 top = writer.addDictionary(2);
            // Keys are added before values, in the order data() creates them, since the bytes must
            // match exactly.
            writer.setReference(top, 0, writer.addString(after));
            writer.setReference(top, 1, writer.addString(name));
            const QString repeated = QStringLiteral("repeated");
            // "repeated" is added before the array opens, so the item strings that follow resolve
            // to this same object, as in the expected bytes.
            writer.setReference(top, 2, writer.addString(repeated));
            // room ranges from none to 1 MiB of bytes set aside for the array's references.
            const quint64 array = writer.openArray(room);
            writer.setReference(top, 3, array);
            // Each item is added while the array is open and then appended, so its objects follow
            // the array in creation order.
            for (const QVariant& item : items)
                writer.appendToOpenArray(writer.addValue(item, 2));
            const QByteArray bytes = writer.write();
            EXPECT_TRUE(bytes == expected);
            EXPECT_TRUE(PropertyList::value(bytes) == QVariant(value));
        }
    }
    // References foreseen too small for the objects that came: writing fails rather than
    // writing references that do not fit (the caller writes the list again).
    pf::BinaryPropertyListWriter writer(pf::kMaxPropertyListDepth);
    // Four objects foreseen sets references too small for the 301 objects that come (300 integers
    // and the array).
    writer.reserve(4, 0, 0);
    writer.openArray(64);
    for (int i = 0; i < 300; ++i)
        writer.appendToOpenArray(writer.addInteger(i));
    // An empty result is how write reports that the references did not fit.
    EXPECT_TRUE(writer.write().isEmpty());
}

// 100,000 dictionaries with the same five keys: each key string is written once and shared, which
// the byte counts below prove.
TEST(PropertyList, ManySmallDictionariesRoundTripWithKeysWrittenOnce)
{
    QVariantList records;
    records.reserve(100000);
    for (int i = 0; i < 100000; ++i)
        records << QVariantMap{{QStringLiteral("index"), qlonglong(i)},
                               {QStringLiteral("label"), QStringLiteral("node %1").arg(i)},
                               {QStringLiteral("position"), QStringLiteral("{%1, %2}").arg(i * 0.5).arg(i % 7)},
                               {QStringLiteral("style"), QVariant::fromValue(PlistUID{quint64(i % 3)})},
                               {QStringLiteral("visible"), i % 3 != 0}};
    pf::Error error;
    const QByteArray bytes = PropertyList::data(records, PropertyListFormat::Binary, &error);
    ASSERT_FALSE(bytes.isEmpty()) << qPrintable(error.description());
    // "label" and "visible" occur in no value text, so a count of one means the key is stored once
    // for all records.
    EXPECT_EQ(bytes.count("label"), 1);
    EXPECT_EQ(bytes.count("visible"), 1);
    const QVariant back = PropertyList::value(bytes, nullptr, &error);
    EXPECT_TRUE(error.isNull()) << qPrintable(error.description());
    // QVariant's comparison is numeric across integer types, so spell one record exactly too.
    EXPECT_TRUE(back.toList() == records) << "the records changed on the way";
    // The last record is spelled to check the integer, UID and bool types the == above would not
    // tell apart.
    EXPECT_EQ(spell(back.toList().value(99999)), spell(records.last()));
}

TEST(PropertyList, RepeatedStringsReadBack)
{
    // Readers copy a shared object at every reference, so sharing long strings, or short ones
    // too freely, would make the list look like an expansion attack to our own reader.
    const struct {
        QString text;
        int copies;
    } cases[] = {
        {QString(28, u'x'), 200000}, // the longest ASCII string that is shared
        {QString(14, u'é'), 200000}, // the longest UTF-16 string that is shared
        {QString(29, u'x'), 200000},
        {QString(1000, u'y'), 20000},
    };
    // The 29- and 1000-character strings lie past the sharing limit the comments mark, so both
    // sides of that limit must read back without an error.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.size());
        // count copies of the same text.
        const QVariantList repeated(c.copies, c.text);
        pf::Error error;
        const QVariant back =
            PropertyList::value(PropertyList::data(repeated, PropertyListFormat::Binary), nullptr, &error);
        EXPECT_TRUE(error.isNull()) << qPrintable(error.description());
        EXPECT_TRUE(back.toList() == repeated);
    }
}

// Each case must fail in both formats with the write code and a message naming the type or reason,
// and isValidPropertyList must reject it too; cases nested in an array or dictionary show that the
// check descends into containers.
TEST(PropertyList, ValuesAPropertyListCannotHoldFailToWrite)
{
    const struct {
        const char* name;
        QVariant value;
        const char* fragment;
    } cases[] = {
        {"point", QPointF(1, 2), "QPointF"},
        {"empty value", QVariant(), "an empty value"},
        {"URL inside an array", QVariantList{1, QUrl(QStringLiteral("file:///tmp"))}, "QUrl"},
        {"size inside a dictionary", QVariantMap{{QStringLiteral("ok"), 1}, {QStringLiteral("s"), QSize(1, 2)}},
         "QSize"},
        {"hash instead of map", QVariantHash{{QStringLiteral("a"), 1}}, "QVariantHash"},
        {"invalid date", QDateTime(), "invalid date"},
        {"NUL in a string", QString(QStringLiteral("a%1b")).arg(QChar(0)), "NUL"},
        {"NUL in a key", QVariantMap{{QStringLiteral("a") + QChar(0), 1}}, "NUL"},
        {"NUL in a string list", QStringList{QString(QChar(0))}, "NUL"},
        {"one level too deep", nestedLists(513), "nests deeper than 512 levels"},
        {"UID beyond 32 bits", QVariant::fromValue(PlistUID{quint64(1) << 32}), "UID"},
    };
    for (const auto& c : cases) {
        // The validity check and the writers must agree on what a property list may hold.
        EXPECT_FALSE(PropertyList::isValidPropertyList(c.value)) << c.name;
        for (PropertyListFormat format : kFormats) {
            SCOPED_TRACE(std::string(c.name) + " in " + formatName(format));
            pf::Error error;
            // A failed write returns no bytes at all.
            EXPECT_TRUE(PropertyList::data(c.value, format, &error).isEmpty());
            EXPECT_EQ(error.domain(), pf::kPFFoundationErrorDomain);
            EXPECT_EQ(error.code(), pf::kErrorPropertyListWrite);
            EXPECT_TRUE(error.localizedDescription().contains(QLatin1String(c.fragment)))
                << qPrintable(error.localizedDescription());
        }
    }
}

// The binary writer keeps these characters, so after each XML refusal the binary form is read back
// and compared with the input.
TEST(PropertyList, CharactersXmlLosesAreRefusedOnlyByXml)
{
    // libplist would drop them from XML silently: control characters anywhere, a byte order
    // mark at the start of a string or key (read back as the text's encoding mark).
    const QString mark(QChar(0xFEFF));
    const struct {
        QVariant value;
        const char* named;
    } cases[] = {
        {QVariantList{QStringLiteral("bell\x07")}, "U+0007"},
        {QVariantList{mark + QStringLiteral("word")}, "U+FEFF"},
        {QVariantMap{{mark + QStringLiteral("key"), QStringLiteral("value")}}, "U+FEFF"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.named);
        pf::Error error;
        EXPECT_TRUE(PropertyList::data(c.value, PropertyListFormat::XML, &error).isEmpty());
        EXPECT_EQ(error.code(), pf::kErrorPropertyListWrite);
        EXPECT_TRUE(error.localizedDescription().contains(QLatin1String(c.named)))
            << qPrintable(error.localizedDescription());

        const QByteArray binary = PropertyList::data(c.value, PropertyListFormat::Binary);
        // Binary keeps the bell and the leading mark exactly.
        EXPECT_EQ(spell(PropertyList::value(binary)), spell(c.value));
    }
    // Further in, the mark is plain text to XML too.
    const QVariant inside = QVariantList{QStringLiteral("a") + mark + QStringLiteral("b")};
    EXPECT_EQ(spell(PropertyList::value(PropertyList::data(inside, PropertyListFormat::XML))), spell(inside));
}

TEST(PropertyList, RealsDoNotFollowTheProcessLocale)
{
    // Qt applies the user's locale at start-up; a decimal comma there must not change XML reals.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // Copied into a QByteArray, since the string setlocale returns may be overwritten by its next
    // call.
    const QByteArray saved = std::setlocale(LC_NUMERIC, nullptr);
    // Reading and writing below happen while the comma locale is set; nothing is checked until it
    // is restored.
    const bool comma = useDecimalCommaLocale(folder.path());
    const QVariant back = PropertyList::value("<plist><array><real>2.75</real><real>-1.5e-3</real></array></plist>");
    const QByteArray xml = PropertyList::data(QVariantList{0.5}, PropertyListFormat::XML);
    // Restored before any skip or expectation, so this test cannot leave later tests with a comma
    // locale.
    std::setlocale(LC_NUMERIC, saved.constData());
    qunsetenv("LOCPATH");
    // Without a comma locale the read and write above prove nothing, so the test is skipped.
    if (!comma)
        GTEST_SKIP() << "no decimal-comma locale is available";
    EXPECT_EQ(spell(back), "[double:2.75,double:-0.0015]");
    // The written real must use a point, or a reader elsewhere would read it wrongly.
    EXPECT_TRUE(xml.contains("<real>0.5</real>")) << xml.constData();
}

// A dictionary whose one key is CF$UID with an integer becomes a UID; with a string it stays an
// ordinary dictionary.
TEST(PropertyList, UidDictionaryOfXmlReadsAsUid)
{
    const QByteArray xml = "<plist><array><dict><key>CF$UID</key><integer>12</integer></dict>"
                           "<dict><key>CF$UID</key><string>x</string></dict></array></plist>";
    EXPECT_EQ(spell(PropertyList::value(xml)), "[uid:12,{CF$UID=QString:x}]");
}

TEST(PropertyList, DamagedInputFailsWithAReason)
{
    // A one-item array referring to object 1, which reads as true; the trailer cases below damage
    // only its fields.
    const QByteArray goodArray = binaryPlist({arrayObject({1}), QByteArray("\x09")});
    // Cases cover text that is no property list, trailers and counts that point past the data,
    // references out of range, cycles, NUL characters no writer could write back, non-string keys,
    // exponential sharing and nesting far past the limit in both formats.
    const struct {
        const char* name;
        QByteArray data;
        const char* fragment;
    } cases[] = {
        {"empty", QByteArray(), "empty"},
        {"plain text", "hello, world", "not a well-formed XML property list"},
        {"other XML", "<?xml version=\"1.0\"?><html><body/></html>", "not a well-formed XML property list"},
        {"unclosed XML", "<plist><array><string>a</string>", "not a well-formed XML property list"},
        {"magic only", "bplist00", "truncated"},
        {"magic and junk", "bplist00" + QByteArray(40, 'x'), "damaged"},
        {"object count beyond the data", withTrailerField(goodArray, 8, quint64(1) << 60), "offset table"},
        {"offset table beyond the data", withTrailerField(goodArray, 24, quint64(1) << 62), "offset table"},
        {"top object out of range", withTrailerField(goodArray, 16, 2), "trailer"},
        {"reference out of range", binaryPlist({arrayObject({7})}), "reference is out of range"},
        {"huge array count", binaryPlist({QByteArray("\xaf\x13", 2) + bigEndian(quint64(1) << 40, 8)}), "truncated"},
        {"huge string length", binaryPlist({QByteArray("\x5f\x13", 2) + bigEndian(quint64(1) << 62, 8)}), "truncated"},
        {"huge UTF-16 length", binaryPlist({QByteArray("\x6f\x13", 2) + bigEndian(~quint64(0), 8)}), "truncated"},
        {"unknown object type", binaryPlist({QByteArray("\x70", 1)}), "unknown type"},
        {"array containing itself", binaryPlist({arrayObject({0})}), "contains itself"},
        {"arrays containing each other", binaryPlist({arrayObject({1}), arrayObject({0})}), "contains itself"},
        {"dictionary containing itself",
         binaryPlist({QByteArray("\xd1", 1) + bigEndian(1, 4) + bigEndian(0, 4), QByteArray("\x51k", 2)}),
         "contains itself"},
        {"dictionary key with a NUL",
         binaryPlist({QByteArray("\xd1", 1) + bigEndian(1, 4) + bigEndian(2, 4),
                      QByteArray("\x53"
                                 "a\0b",
                                 4),
                      QByteArray("\x09")}),
         "NUL character"},
        {"UTF-16 dictionary key with a NUL", // libplist would abort the process
         binaryPlist({QByteArray("\xd1", 1) + bigEndian(1, 4) + bigEndian(2, 4), QByteArray("\x63\0a\0\0\0b", 7),
                      QByteArray("\x09")}),
         "NUL character"},
        // Either would read, and then no property list could be written of it.
        {"string with a NUL",
         binaryPlist({QByteArray("\x53"
                                 "a\0b",
                                 4)}),
         "NUL character"},
        {"XML string with a NUL", QByteArray("<plist version=\"1.0\"><string>a\0b</string></plist>", 49),
         "NUL character"},
        {"dictionary key that is a number",
         binaryPlist({QByteArray("\xd1", 1) + bigEndian(1, 4) + bigEndian(1, 4), QByteArray("\x10\x01", 2)}),
         "not a string"},
        {"shared arrays doubling 64 times",
         [] {
             // Each of 64 arrays refers to the next twice, so expanding it fully would copy 2^64
             // leaves; the reader must refuse instead.
             QList<QByteArray> objects;
             for (int i = 0; i < 64; ++i)
                 objects << arrayObject({quint64(i + 1), quint64(i + 1)});
             // The last object is the leaf the deepest array refers to.
             objects << QByteArray("\x09");
             return binaryPlist(objects);
         }(),
         "expand"},
        {"binary chain 100,000 deep",
         [] {
             // Each array refers to the next, a chain 100,001 deep, far past the 512-level limit.
             QList<QByteArray> objects;
             for (int i = 0; i < 100000; ++i)
                 objects << arrayObject({quint64(i + 1)});
             objects << arrayObject({});
             return binaryPlist(objects);
         }(),
         "nests deeper"},
        {"XML arrays 100,000 deep", "<plist>" + repeated("<array>", 100000) + repeated("</array>", 100000) + "</plist>",
         "nests deeper"},
        {"XML dictionaries 100,000 deep",
         "<plist>" + repeated("<dict><key>k</key>", 100000) + repeated("</dict>", 100000) + "</plist>", "nests deeper"},
        {"XML nesting behind closing tags in comments",
         "<plist>" + repeated("<array><!-- </array> -->", 100000) + repeated("</array>", 100000) + "</plist>",
         "nests deeper"},
        {"XML nesting with spaced tags", "<plist>" + repeated("<array >", 100000) + "</plist>", "nests deeper"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each must fail with the shared prefix and its own reason.
        expectReadError(c.data, c.fragment);
    }
    // The undamaged array reads, so every failure above comes from its damage alone.
    EXPECT_EQ(spell(PropertyList::value(goodArray)), "[bool:true]");
}

TEST(PropertyList, HandMadeBinaryListsReadTheirPlainValues)
{
    // A dictionary object built by hand: the key count in the marker's low four bits, then
    // four-byte key references and then value references.
    auto dictionary = [](const QList<quint64>& keys, const QList<quint64>& values) {
        QByteArray bytes(1, char(0xd0 | keys.size()));
        for (quint64 reference : keys + values)
            bytes.append(bigEndian(reference, 4));
        return bytes;
    };
    // Read at two references below, so each use gets its own copy of the same text.
    const QByteArray utf16 = QByteArray("\x63\x00\xe9\xd8\x3d\xdc\x32", 7); // "é" and a surrogate pair
    // In the keys case, "b" is the first and third key: the third wins, so b takes object 5 rather
    // than object 3, and a takes object 4.
    const struct {
        const char* name;
        QByteArray data;
        const char* spelled;
    } cases[] = {
        {"one object at every reference", binaryPlist({arrayObject({1, 1, 1}), utf16}),
         "[QString:é🐲,QString:é🐲,QString:é🐲]"},
        {"integers of every width",
         binaryPlist({arrayObject({1, 2, 3, 4}), QByteArray("\x10\xff", 2), QByteArray("\x11\xff\xfe", 3),
                      QByteArray("\x12\xff\xff\xff\xfd", 5), QByteArray("\x13") + bigEndian(quint64(-3), 8)}),
         "[qlonglong:255,qlonglong:65534,qlonglong:4294967293,qlonglong:-3]"},
        {"reals of four and eight bytes",
         binaryPlist({arrayObject({1, 2}), QByteArray("\x22\x3f\xc0\x00\x00", 5),
                      QByteArray("\x23\xc0\x04\x00\x00\x00\x00\x00\x00", 9)}),
         "[double:1.5,double:-2.5]"},
        {"keys out of order, the later of two equal ones winning",
         binaryPlist({dictionary({1, 2, 1}, {3, 4, 5}),
                      QByteArray("\x51"
                                 "b",
                                 2),
                      QByteArray("\x51"
                                 "a",
                                 2),
                      QByteArray("\x08"), QByteArray("\x09"), QByteArray("\x81\x01\x02", 3)}),
         "{a=bool:true,b=uid:258}"},
        {"a date", binaryPlist({QByteArray("\x33") + bigEndian(0x41d0000000000000ull, 8)}),
         "date:2035-01-10T13:37:04.000Z"},
    };
    // Small and medium integers read back unsigned while the eight-byte one reads as -3, as the
    // spellings show.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        pf::Error error;
        EXPECT_EQ(spell(PropertyList::value(c.data, nullptr, &error)), c.spelled) << qPrintable(error.description());
    }
}

// 2000 dictionaries share two key strings and two value strings, each referenced 2000 times, which
// the expansion guard must still allow.
TEST(PropertyList, SharedObjectsWithinReasonStillRead)
{
    // Writers share equal strings between dictionaries; that must not look hostile.
    QVariantList records;
    for (int i = 0; i < 2000; ++i)
        records << QVariantMap{{QStringLiteral("NSColorSpaceName"), QStringLiteral("NSCalibratedRGBColorSpace")},
                               {QStringLiteral("NSComponents"), QStringLiteral("1 0 0 1")}};
    const QByteArray bytes = PropertyList::data(records, PropertyListFormat::Binary);
    pf::Error error;
    // Only the size is compared; any error is printed if the read fails.
    EXPECT_EQ(PropertyList::value(bytes, nullptr, &error).toList().size(), records.size())
        << qPrintable(error.description());
}

TEST(PropertyList, EveryTruncationOfABinaryPlistFails)
{
    const QByteArray bytes = sampleBinary();
    // Over 60 bytes, so the cuts fall in many places, not only inside the trailer.
    ASSERT_GT(bytes.size(), 60);
    // Every prefix shorter than the whole, including the empty one, must fail with a read error.
    for (qsizetype length = 0; length < bytes.size(); ++length) {
        SCOPED_TRACE(length);
        expectReadError(bytes.left(length));
    }
}

TEST(PropertyList, CorruptingAnyByteNeverCrashes)
{
    // XML made from the value read back from binary, so both originals carry the same content.
    const QByteArray xml = PropertyList::data(PropertyList::value(sampleBinary()), PropertyListFormat::XML);
    for (const QByteArray& original : {sampleBinary(), xml}) {
        for (qsizetype offset = 0; offset < original.size(); ++offset) {
            const uchar was = uchar(original[offset]);
            for (uchar replacement :
                 {uchar(0x00), uchar(0xff), uchar(was ^ 0x01), uchar(was ^ 0x80), uchar(0x0f), uchar('<')}) {
                QByteArray damaged = original;
                damaged[offset] = char(replacement);
                pf::Error error;
                const QVariant value = PropertyList::value(damaged, nullptr, &error);
                // Either a value or an error, never both nor neither.
                EXPECT_NE(value.isValid(), !error.isNull()) << "offset " << offset << " byte " << int(replacement);
                if (!error.isNull()) {
                    // Any error must be a read error, never one from another code path.
                    EXPECT_EQ(error.code(), pf::kErrorPropertyListRead);
                }
            }
        }
        // Truncated XML too must fail cleanly or read; only the full length is guaranteed.
        for (qsizetype length = 0; length < original.size(); ++length) {
            pf::Error error;
            const QVariant value = PropertyList::value(original.left(length), nullptr, &error);
            EXPECT_NE(value.isValid(), !error.isNull()) << "length " << length;
        }
    }
}

TEST(PropertyList, FilesAreWrittenAndReadInEitherFormat)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // One string and one qlonglong, so the read spelling matches the value exactly.
    const QVariantMap value{{QStringLiteral("name"), QStringLiteral("Quillory")},
                            {QStringLiteral("count"), qlonglong(3)}};
    for (PropertyListFormat format : kFormats) {
        SCOPED_TRACE(formatName(format));
        // The same path serves both formats, so the second pass overwrites the first file.
        const QString path = dir.filePath(QStringLiteral("settings.plist"));
        pf::Error error;
        ASSERT_TRUE(PropertyList::write(value, path, format, &error)) << qPrintable(error.description());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // The file holds exactly what data() returns, with nothing added around it.
        EXPECT_EQ(file.readAll(), PropertyList::data(value, format));
        PropertyListFormat detected{};
        EXPECT_EQ(spell(PropertyList::read(path, &detected, &error)), spell(value));
        // The format is detected from the file's bytes, not its name.
        EXPECT_EQ(detected, format);
    }
}

TEST(PropertyList, FailedWriteLeavesTheOldFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("keep.plist"));
    // A first good write gives a file to protect.
    ASSERT_TRUE(PropertyList::write(QVariantList{1, 2}, path, PropertyListFormat::XML));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();

    pf::Error error;
    // The QPointF makes the second write fail.
    EXPECT_FALSE(PropertyList::write(QVariantList{1, QPointF()}, path, PropertyListFormat::XML, &error));
    EXPECT_EQ(error.code(), pf::kErrorPropertyListWrite);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before);
    // Listing hidden files too shows that no temporary file is left beside the kept one.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("keep.plist")});
}

TEST(PropertyList, FileErrorsNameThePath)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The "missing" folder does not exist, so the file cannot be created there.
    const QString missingFolder = dir.filePath(QStringLiteral("missing/out.plist"));
    const QString missingFile = dir.filePath(QStringLiteral("absent.plist"));
    const QString damagedFile = dir.filePath(QStringLiteral("damaged.plist"));
    {
        QFile file(damagedFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Starts with the binary magic but has no valid trailer.
        file.write("bplist00 and then nothing sensible at all, certainly no trailer");
    }
    // One Error object is reused; each check reads what the call just made left in it.
    pf::Error error;
    EXPECT_FALSE(PropertyList::write(QVariantList{}, missingFolder, PropertyListFormat::Binary, &error));
    EXPECT_EQ(error.code(), pf::kErrorFileWrite);
    // The path goes into userInfo under NSFilePathErrorKey.
    EXPECT_EQ(error.userInfo().value(pf::NSFilePathErrorKey).toString(), missingFolder);

    const struct {
        QString path;
        int code;
    } reads[] = {{missingFile, pf::kErrorFileNotFound}, {damagedFile, pf::kErrorPropertyListRead}};
    for (const auto& r : reads) {
        SCOPED_TRACE(qPrintable(r.path));
        EXPECT_FALSE(PropertyList::read(r.path, nullptr, &error).isValid());
        EXPECT_EQ(error.code(), r.code);
        EXPECT_EQ(error.userInfo().value(pf::NSFilePathErrorKey).toString(), r.path);
        // The description names the file, so a user can tell which one failed.
        EXPECT_TRUE(error.localizedDescription().contains(QFileInfo(r.path).fileName()));
    }
}

// Opening an archive walks a binary list once: the structure check also says whether the fast
// reader takes every value, in place of the reader's own walk. The two answers must agree.
TEST(PropertyList, StructureCheckTellsWhatTheFastReaderTakes)
{
    // Returns the check's `taken` answer, and also asserts that a list with a structure problem is
    // never reported as taken.
    auto plain = [](const QByteArray& data) {
        bool taken = false;
        const QString problem = pf::binaryPropertyListStructureProblem(data, &taken);
        EXPECT_TRUE(problem.isEmpty() || !taken) << qPrintable(problem);
        return taken;
    };
    // The fast reader's own answer: the structure check passes and inPlace returns a reader.
    auto readerTakes = [](const QByteArray& data) {
        return pf::binaryPropertyListStructureProblem(data).isEmpty()
            && pf::BinaryPropertyListReader::inPlace(data, pf::kMaxPropertyListDepth) != nullptr;
    };
    // Nulls, fill bytes, 16-byte integers, one-byte reals, reachable sets, nine-byte UIDs,
    // non-ASCII bytes in an ASCII string, lone surrogates and out-of-range dates are not taken; an
    // eight-byte UID, a surrogate pair, an in-range date and a set nothing refers to are.
    const struct {
        const char* name;
        QByteArray data;
        bool taken;
    } cases[] = {
        {"plain values",
         PropertyList::data(QVariantMap{{QStringLiteral("a"), 1},
                                        {QStringLiteral("é"), QStringLiteral("text 🐲")},
                                        {QStringLiteral("c"), QVariantList{1.5, true, QByteArray("x")}},
                                        {QStringLiteral("d"), QVariant::fromValue(PlistUID{3})}},
                            PropertyListFormat::Binary),
         true},
        {"a null", binaryPlist({arrayObject({1}), QByteArray("\x00", 1)}), false},
        {"a fill byte", binaryPlist({arrayObject({1}), QByteArray("\x0f")}), false},
        {"a 16-byte integer", binaryPlist({arrayObject({1}), QByteArray("\x14") + bigEndian(0, 8) + bigEndian(7, 8)}),
         false},
        {"a one-byte real", binaryPlist({arrayObject({1}), QByteArray("\x20\x01", 2)}), false},
        {"a set", binaryPlist({QByteArray("\xc1\x00\x00\x00\x01", 5), QByteArray("\x09")}), false},
        {"a nine-byte UID", binaryPlist({arrayObject({1}), QByteArray("\x88") + bigEndian(1, 9)}), false},
        {"an eight-byte UID", binaryPlist({arrayObject({1}), QByteArray("\x87") + bigEndian(1, 8)}), true},
        {"a byte beyond ASCII", binaryPlist({arrayObject({1}), QByteArray("\x51\xe9", 2)}), false},
        {"a lone high surrogate", binaryPlist({arrayObject({1}), QByteArray("\x61\xd8\x3d", 3)}), false},
        {"a lone low surrogate", binaryPlist({arrayObject({1}), QByteArray("\x62\xdc\x32\x00\x41", 5)}), false},
        {"a surrogate pair", binaryPlist({arrayObject({1}), QByteArray("\x62\xd8\x3d\xdc\x32", 5)}), true},
        {"a date out of range",
         binaryPlist({arrayObject({1}), QByteArray("\x33") + bigEndian(0x7fefffffffffffffull, 8)}), false},
        {"a date in range", binaryPlist({arrayObject({1}), QByteArray("\x33") + bigEndian(0x41d0000000000000ull, 8)}),
         true},
        {"an unreachable set", binaryPlist({arrayObject({1}), QByteArray("\x09"), QByteArray("\xc0")}), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(plain(c.data), c.taken);
        // The structure check and the reader must give the same answer for each case.
        EXPECT_EQ(readerTakes(c.data), c.taken);
    }
    // And on damaged lists, wherever the damage lies.
    const QByteArray original = sampleBinary();
    // Each byte of the sample is replaced five ways, and the two answers must agree whether the
    // result is still valid or damaged.
    for (qsizetype offset = 0; offset < original.size(); ++offset) {
        for (uchar replacement : {uchar(0x00), uchar(0xff), uchar(original[offset] ^ 0x80), uchar(0x0f), uchar(0xc1)}) {
            QByteArray damaged = original;
            damaged[offset] = char(replacement);
            EXPECT_EQ(plain(damaged), readerTakes(damaged)) << "offset " << offset << " byte " << int(replacement);
        }
    }
}
