/*
 * Formats doubles as localised text and reads typed text back into doubles. Formatting runs
 * stringFromNumber: apply the multiplier, write 15 significant decimal digits with
 * decimalDigitsOf, round them with roundDecimal, trim or pad, then add separators and the locale's
 * digits, prefix and suffix. Reading runs getObjectValue: read tries each prefix and suffix form
 * in turn, readDigits turns the body into ASCII, from_chars makes a double, and the result is
 * divided by the multiplier and checked against the limits. Both directions use m_symbols, which
 * only setLocale fills; the constructor calls it, so every formatter has symbols from the start.
 */
#include "platform/foundation/NumberFormatter.h"

#include "platform/foundation/Exception.h"

#include <QCoreApplication>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <vector>

namespace pf {

namespace {

constexpr char16_t kInfinity = u'\u221E';
// The Unicode minus sign; lenient reading accepts it as a negative prefix, like '-'.
constexpr char16_t kMinusSign = u'\u2212';

// A number as decimal digits: the integer and fraction digits of its magnitude, and its sign.
struct DecimalDigits {
    std::string integer;
    std::string fraction;
    bool negative = false;

    // Empty strings count as zero too, so a value that rounded away to nothing still counts as
    // zero here.
    bool isZero() const
    {
        return integer.find_first_not_of('0') == std::string::npos
            && fraction.find_first_not_of('0') == std::string::npos;
    }
};

// Writes a finite double as decimal digits following the precision rule in the header.
DecimalDigits decimalDigitsOf(double number)
{
    DecimalDigits digits;
    digits.negative = std::signbit(number);
    const double magnitude = std::fabs(number);
    // Below 10^15, or with a fraction, 14 digits after the point give 15 significant digits. Large
    // whole numbers use the shortest round-trip form, so none of their digits are lost.
    const bool largeWholeNumber = magnitude >= 1e15 && std::trunc(magnitude) == magnitude;
    const QString scientific = QString::number(magnitude, 'e', largeWholeNumber ? QLocale::FloatingPointShortest : 14);
    const qsizetype exponentAt = scientific.indexOf(u'e');
    // "2.85000000000000e+01" gives mantissa "285000000000000" and exponent 1. toInt reads the
    // signed exponent text "+01" as 1.
    std::string mantissa = scientific.left(exponentAt).remove(u'.').toStdString();
    const int exponent = scientific.mid(exponentAt + 1).toInt();
    // Keeps at least one digit, so zero leaves "0" with exponent 0 and becomes integer "0".
    while (mantissa.size() > 1 && mantissa.back() == '0')
        mantissa.pop_back();

    // The mantissa's first digit stands for 10^exponent.
    const int pointAfter = exponent + 1;
    // 0.0012 is "1.2e-03", so pointAfter is -2. The fraction becomes "00" + "12" = "0012" and the
    // integer stays empty.
    if (pointAfter <= 0) {
        digits.fraction = std::string(size_t(-pointAfter), '0') + mantissa;
    } else if (size_t(pointAfter) >= mantissa.size()) {
        // 1.5e3 has mantissa "15" and pointAfter 4, which pads the integer to "1500".
        digits.integer = mantissa + std::string(size_t(pointAfter) - mantissa.size(), '0');
    } else {
        // 28.5 has mantissa "285" and pointAfter 2, which gives integer "28" and fraction "5".
        digits.integer = mantissa.substr(0, size_t(pointAfter));
        digits.fraction = mantissa.substr(size_t(pointAfter));
    }
    return digits;
}

// Adds one unit in the last place of integer and fraction digits taken together.
void incrementLastDigit(DecimalDigits& digits)
{
    // Works on the integer and fraction digits joined, so a carry can cross the point. Integer "9"
    // with fraction "99" becomes "999", then "000" with a leading '1' inserted.
    std::string all = digits.integer + digits.fraction;
    int position = int(all.size()) - 1;
    while (position >= 0 && all[size_t(position)] == '9')
        all[size_t(position--)] = '0';
    if (position >= 0)
        ++all[size_t(position)];
    else
        all.insert(all.begin(), '1');
    // The fraction keeps its length and any new digit goes to the integer: "1000" splits into "10"
    // and "00". With both parts empty, the result is integer "1".
    const size_t integerLength = all.size() - digits.fraction.size();
    digits.integer = all.substr(0, integerLength);
    digits.fraction = all.substr(integerLength);
}

// Rounds to `places` fraction digits, deciding on the discarded decimal digits themselves.
void roundDecimal(DecimalDigits& digits, int places, NumberFormatter::RoundingMode mode)
{
    using Mode = NumberFormatter::RoundingMode;
    // Already short enough: nothing is discarded, and the fraction is not padded here either.
    if (digits.fraction.size() <= size_t(places))
        return;
    const std::string discarded = digits.fraction.substr(size_t(places));
    digits.fraction.resize(size_t(places));
    // Only zeros were cut, so the value is exact and no mode changes it.
    if (discarded.find_first_not_of('0') == std::string::npos)
        return;

    const bool moreAfterFirst = discarded.find_first_not_of('0', 1) != std::string::npos;
    // 1 means above half ("51"), 0 means exactly half ("5" or "50"), and -1 means below half
    // ("49").
    const int againstHalf = discarded[0] > '5' || (discarded[0] == '5' && moreAfterFirst) ? 1
        : discarded[0] == '5'                                                             ? 0
                                                                                          : -1;
    // With zero places the parity comes from the integer's last digit. An empty integer, as for
    // 0.5, counts as even, so HalfEven rounds 0.5 down to 0.
    const std::string& kept = digits.fraction.empty() ? digits.integer : digits.fraction;
    const bool lastIsOdd = !kept.empty() && (kept.back() - '0') % 2 == 1;

    bool awayFromZero = false;
    // Digits hold the magnitude, so Ceiling moves away from zero only for positives and Floor only
    // for negatives. With HalfEven, 2.5 stays 2 and 3.5 becomes 4.
    switch (mode) {
    case Mode::Ceiling: awayFromZero = !digits.negative; break;
    case Mode::Floor: awayFromZero = digits.negative; break;
    case Mode::Down: awayFromZero = false; break;
    case Mode::Up: awayFromZero = true; break;
    case Mode::HalfEven: awayFromZero = againstHalf > 0 || (againstHalf == 0 && lastIsOdd); break;
    case Mode::HalfDown: awayFromZero = againstHalf > 0; break;
    case Mode::HalfUp: awayFromZero = againstHalf >= 0; break;
    }
    if (awayFromZero)
        incrementLastDigit(digits);
}

// Where separators go in a run of `count` integer digits, as the number of digits before each,
// left to right. This is QLocale's rule, so numbers look the same as elsewhere in the program.
std::vector<qsizetype> groupPositions(qsizetype count, int first, int higher, int least)
{
    // With 7 digits and groups of 3, the first position is 4, then 1, and reversed they give
    // "1,234,567". With first 3 and higher 2, the positions are [2, 4], giving "12,34,567".
    std::vector<qsizetype> positions;
    qsizetype position = count - first;
    // A first group of zero turns grouping off. A top group shorter than `least` is not split off:
    // with 4 digits and least 2, position 1 is too small, so the text is "1234".
    if (first <= 0 || position < least)
        return positions;
    positions.push_back(position);
    while (higher > 0 && (position -= higher) >= least)
        positions.push_back(position);
    std::reverse(positions.begin(), positions.end());
    return positions;
}

// The code point at `index` and how many UTF-16 units it takes.
char32_t codePointAt(QStringView text, qsizetype index, qsizetype* length)
{
    // An unpaired surrogate comes back as itself with length 1, so a caller can reject it like any
    // other character.
    const QChar unit = text[index];
    if (unit.isHighSurrogate() && index + 1 < text.size() && text[index + 1].isLowSurrogate()) {
        *length = 2;
        return QChar::surrogateToUcs4(unit, text[index + 1]);
    }
    *length = 1;
    return unit.unicode();
}

// The zero digit plus an offset may lie beyond the BMP, so a digit may need two UTF-16 units.
void appendCodePoint(QString& text, char32_t codePoint)
{
    if (QChar::requiresSurrogates(codePoint)) {
        text.append(QChar(QChar::highSurrogate(codePoint)));
        text.append(QChar(QChar::lowSurrogate(codePoint)));
    } else {
        text.append(QChar(char16_t(codePoint)));
    }
}

// Only a single white-space character counts. Lenient reading then takes any white space as a
// group separator.
bool isWhiteSpaceSeparator(const QString& separator)
{
    return separator.size() == 1 && separator[0].isSpace();
}

// Matching of a prefix or suffix. Strict matching wants the exact text; lenient matching
// ignores white space and case.
bool sameLetter(QChar a, QChar b, bool lenient)
{
    // Folding works unit by unit, so letters outside the BMP compare only exactly.
    return lenient ? a.toCaseFolded() == b.toCaseFolded() : a == b;
}

// The length of the start of `text` that spells `affix`, or -1.
qsizetype matchLeading(QStringView text, QStringView affix, bool lenient)
{
    // In lenient mode, spaces in the affix are skipped, and so are spaces in the text before each
    // letter. The result ends right after the last matched letter, and an empty affix matches with
    // length 0.
    if (!lenient)
        return text.startsWith(affix) ? affix.size() : -1;
    qsizetype i = 0;
    for (const QChar letter : affix) {
        if (letter.isSpace())
            continue;
        while (i < text.size() && text[i].isSpace())
            ++i;
        if (i >= text.size() || !sameLetter(text[i], letter, true))
            return -1;
        ++i;
    }
    return i;
}

// Where the end of `text` that spells `affix` begins, or -1.
qsizetype matchTrailing(QStringView text, QStringView affix, bool lenient)
{
    if (!lenient)
        return text.endsWith(affix) ? text.size() - affix.size() : -1;
    // Mirrors matchLeading from the end. matchTrailing("12 MM", "mm", true) matches 'M' at 4 and
    // then at 3, returning 3. Any space before the suffix stays in the body, which read trims.
    qsizetype i = text.size();
    for (qsizetype j = affix.size() - 1; j >= 0; --j) {
        if (affix[j].isSpace())
            continue;
        while (i > 0 && text[i - 1].isSpace())
            --i;
        if (i <= 0 || !sameLetter(text[i - 1], affix[j], true))
            return -1;
        --i;
    }
    return i;
}

// One way a number may be written, tried by read: the prefix and suffix around it and the sign it
// implies.
struct Form {
    QString prefix;
    QString suffix;
    bool negative;
};

// Duplicates are skipped so no form is tried twice. With an empty positive prefix, both passes of
// read's loop would otherwise add the same pair. Insertion order is the order in which forms are
// tried.
void addForm(std::vector<Form>& forms, const QString& prefix, const QString& suffix, bool negative)
{
    for (const Form& form : forms) {
        if (form.prefix == prefix && form.suffix == suffix && form.negative == negative)
            return;
    }
    forms.push_back({prefix, suffix, negative});
}

// The context is the class name, so translations are looked up under it.
QString tr(const char* text)
{
    return QCoreApplication::translate("pf::NumberFormatter", text);
}

double cleanedToSignificantDigits(double number)
{
    // 7.200000000000001 goes through "7.2" back to 7.2. Rounding near the top of the double range
    // may overflow to infinity, and then the original value is kept.
    const double cleaned = QString::number(number, 'g', 15).toDouble();
    return std::isfinite(cleaned) ? cleaned : number;
}

} // namespace

NumberFormatter::NumberFormatter()
{
    setLocale(QLocale());
}

void NumberFormatter::setLocale(const QLocale& locale)
{
    m_locale = locale;
    LocaleSymbols symbols;
    symbols.decimalPoint = locale.decimalPoint();
    symbols.groupSeparator = locale.groupSeparator();
    symbols.negativeSign = locale.negativeSign();
    symbols.positiveSign = locale.positiveSign();
    const QList<uint> zero = locale.zeroDigit().toUcs4();
    // toUcs4 makes a zero digit written with surrogates one code point. If the locale gives
    // nothing, ASCII '0' is used.
    symbols.zeroDigit = zero.isEmpty() ? U'0' : char32_t(zero.first());

    // QLocale keeps its group sizes to itself; read them off numbers it writes with grouping on.
    QLocale probe(locale);
    // DefaultNumberOptions clears OmitGroupSeparator, so the probe writes its separators.
    probe.setNumberOptions(QLocale::DefaultNumberOptions);
    const QStringList groups = symbols.groupSeparator.isEmpty()
        ? QStringList()
        : probe.toString(qlonglong(1'000'000'000'000'000'000)).split(symbols.groupSeparator);
    if (groups.size() < 3) {
        symbols.firstGroup = 0;
    } else {
        // Lengths are counted in code points, so a digit written with two UTF-16 units counts
        // once.
        symbols.firstGroup = int(groups.last().toUcs4().size());
        symbols.higherGroups = int(groups.at(groups.size() - 2).toUcs4().size());
        qlonglong smallest = 1;
        for (int i = 0; i < symbols.firstGroup; ++i)
            smallest *= 10;
        // The search starts at 10^firstGroup, the smallest number with a digit above the first
        // group, and adds a digit until a separator appears. If 1000 shows as "1,000",
        // leastTopGroup stays 1. If only 10000 shows one, it becomes 2. The search stops at 6.
        while (symbols.leastTopGroup < 6 && !probe.toString(smallest).contains(symbols.groupSeparator)) {
            ++symbols.leastTopGroup;
            smallest *= 10;
        }
    }
    // Symbols are assigned whole at the end.
    m_symbols = symbols;
}

int NumberFormatter::minimumFractionDigits() const
{
    return m_minimumFractionDigits.value_or(0);
}

void NumberFormatter::setMinimumFractionDigits(int digits)
{
    PF_PARAMETER_ASSERT(digits >= 0);
    // Counts are kept as optionals, so an explicit value overrides the style default whatever the
    // order of setStyle and this call. Counts above kMaximumDigits are clamped to it.
    m_minimumFractionDigits = std::min(digits, kMaximumDigits);
}

int NumberFormatter::maximumFractionDigits() const
{
    // Unset, the default is 3 places for Decimal and 0 for the other styles.
    return m_maximumFractionDigits.value_or(m_style == Style::Decimal ? 3 : 0);
}

void NumberFormatter::setMaximumFractionDigits(int digits)
{
    PF_PARAMETER_ASSERT(digits >= 0);
    m_maximumFractionDigits = std::min(digits, kMaximumDigits);
}

int NumberFormatter::minimumIntegerDigits() const
{
    return m_minimumIntegerDigits.value_or(m_style == Style::None ? 0 : 1);
}

void NumberFormatter::setMinimumIntegerDigits(int digits)
{
    PF_PARAMETER_ASSERT(digits >= 0);
    m_minimumIntegerDigits = std::min(digits, kMaximumDigits);
}

std::optional<double> NumberFormatter::multiplier() const
{
    if (m_multiplier)
        return m_multiplier;
    if (m_style == Style::Percent)
        return 100.0;
    return std::nullopt;
}

void NumberFormatter::setMultiplier(std::optional<double> multiplier)
{
    // Parsing divides by the multiplier; zero or a non-finite factor would make NaN or infinities.
    PF_PARAMETER_ASSERT(!multiplier || (std::isfinite(*multiplier) && *multiplier != 0.0));
    m_multiplier = multiplier;
}

double NumberFormatter::effectiveMultiplier() const
{
    return multiplier().value_or(1.0);
}

QString NumberFormatter::positivePrefix() const
{
    return m_positivePrefix.value_or(QString());
}

QString NumberFormatter::negativePrefix() const
{
    // Derived on each call, so a later setPositivePrefix also changes a default negative prefix.
    return m_negativePrefix ? *m_negativePrefix : m_symbols.negativeSign + positivePrefix();
}

QString NumberFormatter::positiveSuffix() const
{
    if (m_positiveSuffix)
        return *m_positiveSuffix;
    return m_style == Style::Percent ? QStringLiteral("%") : QString();
}

QString NumberFormatter::negativeSuffix() const
{
    // Like the negative prefix, the default follows the positive suffix at the time of the call.
    return m_negativeSuffix ? *m_negativeSuffix : positiveSuffix();
}

void NumberFormatter::setMinimum(std::optional<double> minimum)
{
    // A NaN limit would make every comparison in getObjectValue false.
    PF_PARAMETER_ASSERT(!minimum || !std::isnan(*minimum));
    m_minimum = minimum;
}

void NumberFormatter::setMaximum(std::optional<double> maximum)
{
    PF_PARAMETER_ASSERT(!maximum || !std::isnan(*maximum));
    m_maximum = maximum;
}

bool NumberFormatter::usesGroupingSeparator() const
{
    return m_usesGroupingSeparator.value_or(m_style != Style::None);
}

QString NumberFormatter::stringForObjectValue(const QVariant& value) const
{
    // Only these numeric types are formatted; Bool, Char and all other types give an empty string.
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
    case QMetaType::Float: return stringFromNumber(value.toDouble());
    default: return QString();
    }
}

QString NumberFormatter::localisedDigits(const std::string& ascii) const
{
    QString text;
    text.reserve(qsizetype(ascii.size()));
    for (const char digit : ascii)
        appendCodePoint(text, m_symbols.zeroDigit + char32_t(digit - '0'));
    return text;
}

QString NumberFormatter::groupedInteger(const std::string& ascii) const
{
    if (!usesGroupingSeparator() || m_symbols.firstGroup <= 0)
        return localisedDigits(ascii);
    QString text;
    qsizetype start = 0;
    // "1234567" with positions [1, 4] becomes "1", a separator, "234", a separator and "567", each
    // run in the locale's digits.
    for (const qsizetype position : groupPositions(qsizetype(ascii.size()), m_symbols.firstGroup,
                                                   m_symbols.higherGroups, m_symbols.leastTopGroup)) {
        text += localisedDigits(ascii.substr(size_t(start), size_t(position - start)));
        text += m_symbols.groupSeparator;
        start = position;
    }
    return text + localisedDigits(ascii.substr(size_t(start)));
}

QString NumberFormatter::stringFromNumber(double number) const
{
    const QString infinity(kInfinity);
    // NaN is tested before the multiplier, so it never gets a prefix or suffix; infinities don't
    // get them either.
    if (std::isnan(number))
        return QStringLiteral("NaN");
    // The multiplier is applied before rounding: a Percent value of 0.285 is rounded as 28.5.
    const double shown = number * effectiveMultiplier();
    // A product beyond the range of doubles has no digits to show either.
    if (std::isinf(shown))
        return shown < 0 ? m_symbols.negativeSign + infinity : infinity;

    DecimalDigits digits = decimalDigitsOf(shown);
    const int minimumFraction = minimumFractionDigits();
    // Rounds to max(minimum, maximum) places, so a minimum above the maximum wins.
    roundDecimal(digits, std::max(minimumFraction, maximumFractionDigits()), m_roundingMode);
    // Trailing zeros are trimmed down to the minimum and then padded back up to it. With a minimum
    // of 2, 28.5 shows "50" as its fraction and 1.2500 shows "25".
    while (digits.fraction.size() > size_t(minimumFraction) && digits.fraction.back() == '0')
        digits.fraction.pop_back();
    digits.fraction.resize(std::max(digits.fraction.size(), size_t(minimumFraction)), '0');

    const size_t firstSignificant = digits.integer.find_first_not_of('0');
    // Leading zeros are stripped and the integer is padded back to the minimum. With Style::None
    // that minimum is 0, so 0.5 shows ".5".
    digits.integer.erase(0, firstSignificant == std::string::npos ? digits.integer.size() : firstSignificant);
    const size_t minimumInteger = size_t(minimumIntegerDigits());
    if (digits.integer.size() < minimumInteger)
        digits.integer.insert(0, minimumInteger - digits.integer.size(), '0');
    // With no integer digits and no fraction, as for 0.4 with 0 places and minimum 0, the text is
    // still "0".
    if (digits.integer.empty() && digits.fraction.empty())
        digits.integer = "0";

    // Negative zero, and negatives that round to zero, show as plain zero.
    const bool negative = digits.negative && !digits.isZero();
    QString text = negative ? negativePrefix() : positivePrefix();
    text += groupedInteger(digits.integer);
    if (!digits.fraction.empty())
        text += m_symbols.decimalPoint + localisedDigits(digits.fraction);
    text += negative ? negativeSuffix() : positiveSuffix();
    return text;
}

// The integer part of `pattern` ('d' for a digit, 'g' for a separator) has its separators where
// formatting puts them, or where full grouping would (QLocale leaves out some separators of
// locales whose top group must be long, but people still type them).
bool NumberFormatter::isValidGrouping(const std::string& pattern) const
{
    // Each 'g' records how many digits come before it, the same measure groupPositions returns.
    std::vector<qsizetype> found;
    qsizetype digitCount = 0;
    for (const char kind : pattern) {
        if (kind == 'g')
            found.push_back(digitCount);
        else
            ++digitCount;
    }
    // Tries the locale's own top-group rule first and then full grouping. With leastTopGroup 2,
    // "1,234" fails the first test but matches [1] on the second.
    for (const int least : {m_symbols.leastTopGroup, 1}) {
        if (found == groupPositions(digitCount, m_symbols.firstGroup, m_symbols.higherGroups, least))
            return true;
    }
    return false;
}

// Reads the number between the prefix and the suffix into plain ASCII ("1234.5"), or answers
// false when it is not a number this formatter accepts.
bool NumberFormatter::readDigits(QStringView body, std::string* ascii) const
{
    enum Kind : char { Digit = 'd', Point = 'p', Group = 'g', OtherPoint = 'o' };
    const LocaleSymbols& symbols = m_symbols;
    // The common decimal separator that is not this locale's; lenient reading accepts it when it
    // cannot be meant otherwise.
    const QString other = symbols.decimalPoint == u"." ? QStringLiteral(",") : QStringLiteral(".");
    // Leniency also covers white space that differs from a white-space separator, such as a plain
    // space typed for a no-break space.
    const bool spacesGroup = m_lenient && isWhiteSpaceSeparator(symbols.groupSeparator);

    std::string kinds;
    std::string digits;
    kinds.reserve(size_t(body.size()));
    for (qsizetype i = 0; i < body.size();) {
        qsizetype length = 1;
        const char32_t codePoint = codePointAt(body, i, &length);
        const QStringView rest = body.sliced(i);
        // ASCII digits are accepted in any locale, beside the locale's own digits.
        if (codePoint >= U'0' && codePoint <= U'9') {
            kinds += Digit;
            digits += char('0' + (codePoint - U'0'));
        } else if (codePoint >= symbols.zeroDigit && codePoint <= symbols.zeroDigit + 9) {
            kinds += Digit;
            digits += char('0' + (codePoint - symbols.zeroDigit));
        } else if (!symbols.decimalPoint.isEmpty() && rest.startsWith(symbols.decimalPoint)) {
            kinds += Point;
            length = symbols.decimalPoint.size();
        } else if (!symbols.groupSeparator.isEmpty() && rest.startsWith(symbols.groupSeparator)) {
            kinds += Group;
            length = symbols.groupSeparator.size();
        } else if (spacesGroup && body[i].isSpace()) {
            kinds += Group;
        } else if (m_lenient && rest.startsWith(other)) {
            kinds += OtherPoint;
            length = other.size();
        } else {
            // Any other character, signs included, rejects the body, so read goes on to its next
            // form.
            return false;
        }
        i += length;
    }

    const auto count = [&kinds](char kind) { return std::count(kinds.begin(), kinds.end(), kind); };
    if (m_lenient) {
        // Only a lone foreign point is accepted, and only with no locale point beside it.
        if (count(OtherPoint) > 0) {
            if (count(Point) > 0 || count(OtherPoint) > 1)
                return false;
            std::replace(kinds.begin(), kinds.end(), char(OtherPoint), char(Point));
        } else if (other == symbols.groupSeparator && count(Point) == 0 && count(Group) == 1
                   && !isValidGrouping(kinds)) {
            // "1,5" in English or "1.5" in German: a lone separator that cannot be grouping.
            std::replace(kinds.begin(), kinds.end(), char(Group), char(Point));
        }
    }

    // More than one decimal point rejects the body.
    const size_t point = kinds.find(char(Point));
    if (point != std::string::npos && kinds.find(char(Point), point + 1) != std::string::npos)
        return false;
    // Without a point, substr with npos takes the whole pattern as the integer part.
    const std::string integerKinds = kinds.substr(0, point);
    // A separator after the point is rejected.
    if (point != std::string::npos && kinds.find(char(Group), point) != std::string::npos)
        return false;
    // Each separator needs a digit on both sides, which rejects leading, trailing and doubled
    // separators.
    for (size_t i = 0; i < integerKinds.size(); ++i) {
        if (integerKinds[i] == Group
            && (i == 0 || i + 1 == integerKinds.size() || integerKinds[i - 1] != Digit || integerKinds[i + 1] != Digit))
            return false;
    }
    // A body of separators or a lone point has no digits and is rejected.
    if (digits.empty())
        return false;
    // Strict reading needs separators exactly where grouping puts them; lenient reading takes them
    // anywhere between digits.
    if (!m_lenient && integerKinds.find(char(Group)) != std::string::npos && !isValidGrouping(integerKinds))
        return false;

    // ".5" becomes "0.5", and "12." becomes "12" because no fraction digits follow.
    const size_t integerDigits = size_t(std::count(integerKinds.begin(), integerKinds.end(), char(Digit)));
    *ascii = (integerDigits == 0 ? std::string("0") : digits.substr(0, integerDigits));
    if (integerDigits < digits.size())
        *ascii += '.' + digits.substr(integerDigits);
    return true;
}

NumberFormatter::Reading NumberFormatter::read(const QString& text) const
{
    Reading reading;
    QStringView rest(text);
    bool signedPositive = false;
    // A leading plus marks the text as positive, so the negative forms below are not tried.
    if (m_lenient) {
        rest = rest.trimmed();
        for (const QString& plus : {m_symbols.positiveSign, QStringLiteral("+")}) {
            if (!plus.isEmpty() && rest.startsWith(plus)) {
                rest = rest.sliced(plus.size()).trimmed();
                signedPositive = true;
                break;
            }
        }
    }
    // Empty or all-white-space text gives an Invalid reading.
    if (rest.isEmpty())
        return reading;

    // Prefix and suffix as formatted first, then without the suffix, then the plain number.
    std::vector<Form> forms;
    // Forms are tried in order: prefix with suffix, prefix alone, suffix alone, bare number, then
    // the negative forms. The first form whose body reads wins. A bare "-5" fails the positive
    // forms in readDigits and then matches a negative one.
    for (const QString& prefix : {positivePrefix(), QString()}) {
        addForm(forms, prefix, positiveSuffix(), false);
        addForm(forms, prefix, QString(), false);
    }
    if (!signedPositive) {
        QStringList negativePrefixes = {negativePrefix(), m_symbols.negativeSign};
        if (m_lenient)
            negativePrefixes << QStringLiteral("-") << QString(kMinusSign);
        for (const QString& prefix : negativePrefixes) {
            addForm(forms, prefix, negativeSuffix(), true);
            addForm(forms, prefix, QString(), true);
        }
    }

    for (const Form& form : forms) {
        const qsizetype start = matchLeading(rest, form.prefix, m_lenient);
        if (start < 0)
            continue;
        // The suffix is sought only after the prefix, so the two never overlap. The index is
        // relative to the slice and serves as the body's length.
        const qsizetype end = matchTrailing(rest.sliced(start), form.suffix, m_lenient);
        if (end < 0)
            continue;
        QStringView body = rest.sliced(start, end);
        if (m_lenient)
            body = body.trimmed();
        std::string ascii;
        if (body.isEmpty() || !readDigits(body, &ascii))
            continue;

        reading.negative = form.negative;
        double number = 0.0;
        // The ASCII holds only digits and at most one point, so from_chars sees a plain decimal.
        const std::errc error = std::from_chars(ascii.data(), ascii.data() + ascii.size(), number).ec;
        if (error == std::errc::result_out_of_range) {
            // Out of range with a non-zero integer digit is too large for a double; otherwise
            // the number is too small to tell from zero.
            const size_t firstNonZero = ascii.find_first_not_of('0');
            // ASCII always starts with an integer digit. "0.000…1" reaches '.' first and counts as
            // too small, while "123…" reaches a digit and counts as too large.
            if (firstNonZero != std::string::npos && ascii[firstNonZero] != '.') {
                reading.kind = Reading::TooLarge;
                return reading;
            }
            number = 0.0;
        } else if (error != std::errc()) {
            return reading;
        }
        reading.kind = Reading::Number;
        // A negative form that reads zero gives +0.0.
        reading.number = form.negative && number != 0.0 ? -number : number;
        return reading;
    }
    return reading;
}

QString NumberFormatter::limitMessage(bool minimum, double limit) const
{
    // The limit is a stored value, so formatting shows it as the user sees it: a Percent minimum
    // of 0.5 reads "50%".
    const QString shown = stringFromNumber(limit);
    return minimum ? tr("Minimum is %1").arg(shown) : tr("Maximum is %1").arg(shown);
}

bool NumberFormatter::getObjectValue(const QString& text, QVariant* value, QString* errorDescription) const
{
    const auto refuse = [errorDescription](const QString& reason) {
        if (errorDescription)
            *errorDescription = reason;
        return false;
    };
    // Messages speak of what the user sees: a negative multiplier turns the stored minimum into
    // the largest number that may be typed.
    const double factor = effectiveMultiplier();
    // With multiplier -1 and minimum -10, typing 20 stores -20, below the minimum. The message is
    // then "Maximum is 10", because stringFromNumber(-10) shows 10.
    const auto refuseBelowMinimum = [&] { return refuse(limitMessage(factor > 0, *m_minimum)); };
    const auto refuseAboveMaximum = [&] { return refuse(limitMessage(factor < 0, *m_maximum)); };
    // A number too large for a double lies beyond the limit on its side, if there is one.
    const auto refuseBeyondDoubles = [&](bool storedNegative) {
        if (storedNegative && m_minimum)
            return refuseBelowMinimum();
        if (!storedNegative && m_maximum)
            return refuseAboveMaximum();
        return refuse(tr("Invalid number"));
    };

    const Reading reading = read(text);
    if (reading.kind == Reading::Invalid)
        return refuse(tr("Invalid number"));
    // The stored value's sign is the typed sign flipped by a negative factor.
    const bool storedNegative = reading.negative != (factor < 0);
    if (reading.kind == Reading::TooLarge)
        return refuseBeyondDoubles(storedNegative);

    double number = reading.number;
    if (factor != 1.0) {
        number /= factor;
        // Dividing by a factor whose magnitude is below 1 can overflow a finite reading.
        if (!std::isfinite(number))
            return refuseBeyondDoubles(storedNegative);
        // Dividing leaves binary noise (2.54 mm back to points is 7.200000000000001).
        number = cleanedToSignificantDigits(number);
    }
    // -0.0 compares equal to 0.0, so this gives +0.0.
    if (number == 0.0)
        number = 0.0; // no negative zero

    // Limits are compared with the stored value, after the division.
    if (m_minimum && number < *m_minimum)
        return refuseBelowMinimum();
    if (m_maximum && number > *m_maximum)
        return refuseAboveMaximum();

    QVariant result(number);
    if (!m_allowsFloats) {
        if (std::trunc(number) != number)
            return refuse(tr("Only whole numbers"));
        // 2^63 is the first double outside qlonglong.
        if (number < -9223372036854775808.0 || number >= 9223372036854775808.0)
            return refuse(tr("Invalid number"));
        result = QVariant::fromValue(qlonglong(number));
    }
    // Only a full success writes *value.
    if (value)
        *value = result;
    return true;
}

std::optional<double> NumberFormatter::numberFromString(const QString& text) const
{
    QVariant value;
    // A qlonglong result converts back to a double here.
    if (!getObjectValue(text, &value, nullptr))
        return std::nullopt;
    return value.toDouble();
}

} // namespace pf
