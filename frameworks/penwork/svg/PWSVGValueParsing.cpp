/*
 * Reads the value syntax of SVG attributes and style properties: numbers, lengths with units,
 * number and point lists, transform lists, colours, paints, url and href references, declaration
 * blocks, viewBox placement and clip rectangles. scanNumber is the one number reader beneath
 * nearly all of them; most callers trim the text, scan, and then reject or interpret what follows
 * the number. parsePaint builds on parseColour and urlReference, and isReadableValue uses both so
 * that parseDeclarations drops declarations whose paint or colour cannot be read. viewBoxTransform
 * and placedRect share the preserveAspectRatio reader. No state is kept between calls.
 */
#include "frameworks/penwork/svg/PWSVGValueParsing.h"

#include <QtMath>

#include <charconv>
#include <cmath>
#include <cstdint>

namespace pwsvg {

namespace {

// The space and comma are tested first as the common cases; isSpace() adds tabs, line breaks and
// other Unicode white space.
inline bool isSeparator(QChar c)
{
    return c == u' ' || c == u',' || c.isSpace();
}

// Any run of spaces and commas counts as one separator, so "1,,2" and "1 , 2" both step from the
// first number straight to the second.
Q_ALWAYS_INLINE void skipSeparators(QStringView text, qsizetype& i)
{
    while (i < text.size() && isSeparator(text[i]))
        ++i;
}

// Only white space, not commas: parseTransform uses it between a function name and its bracket, so
// "rotate (30)" reads but "rotate,(30)" does not.
void skipSpaces(QStringView text, qsizetype& i)
{
    while (i < text.size() && text[i].isSpace())
        ++i;
}

// `text` without the white space at its ends, as QStringView::trimmed() answers it; the common
// case of nothing to trim costs two comparisons.
Q_ALWAYS_INLINE QStringView trimmedView(QStringView text)
{
    // Most attribute values carry no surrounding white space, so checking both ends first returns
    // the view unchanged without a scan.
    if (text.isEmpty() || (!text.front().isSpace() && !text.back().isSpace()))
        return text;
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text[begin].isSpace())
        ++begin;
    while (end > begin && text[end - 1].isSpace())
        --end;
    return text.sliced(begin, end - begin);
}

// Unlike QChar::isDigit(), only '0' to '9'; the exponent reader relies on this so that other
// scripts' digits never enter a value.
bool isAsciiDigit(QChar c)
{
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}

// A digit of another script where an ASCII digit might stand. Such a digit continues a number as
// QChar::isDigit() sees it, but no number with one in it reads.
bool isOtherDigit(const QStringView text, qsizetype i)
{
    // Taking an index that may equal the size lets callers ask about the character just past a
    // number without a bounds check of their own.
    return i < text.size() && text[i].unicode() > 0x7f && text[i].isDigit();
}

// Powers of ten a double holds exactly.
constexpr double kExactPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                        1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// Reads one number in the SVG number grammar at `i`, correctly rounded as QString::toDouble
// reads it; answers nothing (and leaves `i`) when there is none there, or when it overflows or
// underflows to zero from non-zero digits. A document's numbers are read by the hundred
// thousand, so no string is made of them.
std::optional<double> scanNumber(QStringView text, qsizetype& i)
{
    const qsizetype size = text.size();
    qsizetype j = i;
    bool negative = false;
    // The sign is optional and is kept apart from the digits; it is applied only when the value is
    // returned.
    if (j < size && (text[j] == u'+' || text[j] == u'-')) {
        negative = text[j] == u'-';
        ++j;
    }
    // The copy for from_chars starts here, after the sign, because from_chars does not accept a
    // leading '+'.
    const qsizetype mantissaStart = j;
    // The digits as one integer while it stays exact, and the power of ten it is scaled by.
    std::uint64_t mantissa = 0;
    // Digits after any leading zeros, which decide whether the integer mantissa is still exact;
    // each call adds at most 1000 so the int cannot overflow on an enormous digit run.
    int significant = 0;
    int scale = 0;
    // All digits, leading zeros included, so "0" and "0.0" count as numbers even though they add
    // no significant digits.
    qsizetype digits = 0;
    // Digits from `j` on into the mantissa; how many.
    const char16_t* chars = text.utf16();
    auto readDigits = [&] {
        const qsizetype start = j;
        // Zeros before the first other digit add nothing to the mantissa nor to its precision.
        if (mantissa == 0)
            while (j < size && chars[j] == u'0')
                ++j;
        const qsizetype significantStart = j;
        for (; j < size; ++j) {
            // The unsigned subtraction wraps for characters below '0', so one comparison stops at
            // both sides: '.' (0x2E) minus 0x30 becomes a huge value, above 9.
            const unsigned digit = unsigned(chars[j]) - u'0';
            if (digit > 9)
                break;
            // Past about nineteen digits this wraps, but by then more than 15 digits are
            // significant and the value comes from from_chars instead, so the mantissa is used
            // only while exact.
            mantissa = mantissa * 10 + digit;
        }
        significant += int(std::min<qsizetype>(j - significantStart, 1000));
        // The count includes skipped leading zeros, so the scale is right: "0.005" skips "00",
        // reads 5 as the mantissa, returns 3 and gives scale -3, hence 5 / 10^3.
        return j - start;
    };
    digits += readDigits();
    // A digit of another script right after the digits makes the whole number unreadable rather
    // than stopping the number before it.
    if (isOtherDigit(text, j))
        return std::nullopt;
    // Either side of the point may be empty: "5." reads as 5 and ".5" as 0.5.
    if (j < size && text[j] == u'.') {
        ++j;
        const qsizetype fraction = readDigits();
        digits += fraction;
        scale -= int(fraction);
        if (isOtherDigit(text, j))
            return std::nullopt;
    }
    // A lone sign or point is no number, and `i` stays where it was.
    if (digits == 0)
        return std::nullopt;
    int exponent = 0;
    bool exponentInRange = true;
    // An 'e' with no digits after it is not an exponent and is left unread: in "2em" the number
    // ends at 'e', so parseLength sees the unit "em".
    if (j < size && (text[j] == u'e' || text[j] == u'E')) {
        qsizetype k = j + 1;
        bool negativeExponent = false;
        if (k < size && (text[k] == u'+' || text[k] == u'-')) {
            negativeExponent = text[k] == u'-';
            ++k;
        }
        if (isOtherDigit(text, k))
            return std::nullopt;
        if (k < size && isAsciiDigit(text[k])) {
            for (; k < size && isAsciiDigit(text[k]); ++k) {
                // Accumulation stops once the exponent reaches 10000, which keeps the int from
                // overflowing; later digits only mark it out of range, sending the value to
                // from_chars to decide overflow or underflow.
                if (exponent < 10000)
                    exponent = exponent * 10 + (text[k].unicode() - u'0');
                else
                    exponentInRange = false;
            }
            if (isOtherDigit(text, k))
                return std::nullopt;
            if (negativeExponent)
                exponent = -exponent;
            // The exponent is consumed only when it had digits, as the "2em" case above needs.
            j = k;
        }
    }
    double value = 0.0;
    // For "12.5e3" the mantissa is 125, scale -1 and exponent 3, so power 2 and the fast path
    // gives 125 × 100 = 12500.
    const int power = scale + exponent;
    // With at most 15 significant digits the integer and (to 10^22) the power of ten are both
    // exact, and one multiplication or division rounds correctly: the answer is the correctly
    // rounded one, as from_chars would give, at a fraction of the work.
    if (significant <= 15 && exponentInRange && power >= -22 && power <= 22) {
        value = double(mantissa);
        value = power < 0 ? value / kExactPowersOfTen[-power] : value * kExactPowersOfTen[power];
    } else {
        char buffer[64];
        if (j - i >= qsizetype(sizeof buffer)) {
            bool ok = false;
            value = text.sliced(i, j - i).toDouble(&ok);
            if (!ok || !std::isfinite(value))
                return std::nullopt;
            i = j;
            return value;
        }
        qsizetype length = 0;
        // Every character from mantissaStart to `j` was checked as an ASCII digit, point, 'e'/'E'
        // or sign, so narrowing to char keeps each one.
        for (qsizetype k = mantissaStart; k < j; ++k)
            buffer[length++] = char(text[k].unicode());
        const auto [end, problem] = std::from_chars(buffer, buffer + length, value);
        // Non-zero digits that come out as zero underflowed.
        if (problem != std::errc() || end != buffer + length || !std::isfinite(value)
            || (value == 0.0 && significant > 0))
            return std::nullopt;
    }
    // `i` moves only on success, so a failed read leaves the caller's position unchanged.
    i = j;
    // The sign is applied last, since both paths above read only the unsigned digits.
    return negative ? -value : value;
}

double clampUnit(double v)
{
    return std::clamp(v, 0.0, 1.0);
}

// The arguments of a colour function "name(a, b, c)" or "name(a b c / d)". A value that ends
// before its closing bracket is closed there, as CSS closes what the text leaves open.
QStringList functionArguments(const QString& lower)
{
    // Callers have already seen the name and its '(' at the start. A ')' anywhere but at the end
    // yields no arguments: "rgb(1,2,3)x" gives an empty list, which the callers reject by its
    // size.
    const qsizetype open = lower.indexOf(u'(');
    const qsizetype close = lower.indexOf(u')');
    if (close >= 0 && close != lower.size() - 1)
        return {};
    // Without a ')' the arguments run to the end of the text.
    const QString inner = lower.mid(open + 1, (close >= 0 ? close : lower.size()) - open - 1);
    QStringList parts = inner.split(u',');
    // Without commas the space-separated form applies: white space is collapsed and '/' removed,
    // so "0 0 0 / 0.5" gives four arguments.
    if (parts.size() == 1)
        parts = inner.simplified().remove(u'/').split(u' ', Qt::SkipEmptyParts);
    return parts;
}

} // namespace

// The whole trimmed text must be a single number: "1px" fails because the scan stops at 'p'.
std::optional<double> parseNumber(QStringView text)
{
    text = trimmedView(text);
    qsizetype i = 0;
    auto value = scanNumber(text, i);
    if (!value || i != text.size())
        return std::nullopt;
    return value;
}

// Absolute units are converted to user units here; viewport, percent and font units keep their raw
// value and a unit tag for resolveLength to resolve. White space may stand between number and
// unit, as in "10 px".
std::optional<Length> parseLength(QStringView text)
{
    text = trimmedView(text);
    qsizetype i = 0;
    auto value = scanNumber(text, i);
    if (!value)
        return std::nullopt;
    const QStringView unitText = trimmedView(text.sliced(i));
    Length length;
    length.value = *value;
    // Most lengths have no unit, and the others an ASCII one: neither needs a string made of it.
    if (unitText.isEmpty())
        return length;
    // "12PT" has an upper-case letter, so it is lowered to "pt" and gives 12 × 96 / 72 = 16 user
    // units.
    QString lowered;
    QStringView unit = unitText;
    // Only text with a non-ASCII or upper-case character is copied and lowered; a plain lower-case
    // ASCII unit is compared in place.
    for (QChar c : unitText)
        if (c.unicode() > 0x7f || c.isUpper()) {
            lowered = unitText.toString().toLower();
            unit = lowered;
            break;
        }
    // CSS's fixed ratios: a user unit is a px, 1in = 96px = 2.54cm = 25.4mm = 101.6Q = 72pt = 6pc.
    if (unit == u"px")
        length.value = *value;
    else if (unit == u"pt")
        length.value = *value * 96.0 / 72.0;
    else if (unit == u"pc")
        length.value = *value * 16.0;
    else if (unit == u"in")
        length.value = *value * 96.0;
    else if (unit == u"cm")
        length.value = *value * 96.0 / 2.54;
    else if (unit == u"mm")
        length.value = *value * 96.0 / 25.4;
    else if (unit == u"q")
        length.value = *value * 96.0 / 101.6;
    else if (unit == u"vw")
        length.unit = Length::ViewportWidth;
    else if (unit == u"vh")
        length.unit = Length::ViewportHeight;
    else if (unit == u"vmin")
        length.unit = Length::ViewportMin;
    else if (unit == u"vmax")
        length.unit = Length::ViewportMax;
    else if (unit == u"%")
        length.unit = Length::Percent;
    else if (unit == u"em")
        length.unit = Length::Em;
    else if (unit == u"ex")
        length.unit = Length::Ex;
    else
        return std::nullopt;
    // A conversion can overflow a number that read fine: "1e308in" becomes 9.6e309, which is
    // infinite and is rejected.
    if (!std::isfinite(length.value))
        return std::nullopt;
    return length;
}

double resolveLength(const Length& length, LengthAxis axis, const QSizeF& viewport, double fontSize)
{
    // Viewport units are hundredths of the given viewport size; "ex" is taken as half the font
    // size.
    switch (length.unit) {
    case Length::User: return length.value;
    case Length::Em: return length.value * fontSize;
    case Length::Ex: return length.value * fontSize / 2.0;
    case Length::ViewportWidth: return length.value / 100.0 * viewport.width();
    case Length::ViewportHeight: return length.value / 100.0 * viewport.height();
    case Length::ViewportMin: return length.value / 100.0 * std::min(viewport.width(), viewport.height());
    case Length::ViewportMax: return length.value / 100.0 * std::max(viewport.width(), viewport.height());
    case Length::Percent: break;
    }
    // Percentages take the viewport width for horizontal lengths, the height for vertical ones,
    // and otherwise the diagonal divided by √2: a 300×400 viewport has diagonal 500, so 10% is
    // about 35.36.
    double reference = 0.0;
    if (axis == LengthAxis::Horizontal)
        reference = viewport.width();
    else if (axis == LengthAxis::Vertical)
        reference = viewport.height();
    else
        reference = std::hypot(viewport.width(), viewport.height()) / std::sqrt(2.0);
    return length.value / 100.0 * reference;
}

// Any unreadable item empties the whole list; empty or separator-only text gives an empty list.
// Numbers may run together where a sign or point ends one: "1-2" reads as 1 and -2.
QList<double> parseNumberList(QStringView text)
{
    QList<double> values;
    qsizetype i = 0;
    skipSeparators(text, i);
    while (i < text.size()) {
        auto value = scanNumber(text, i);
        if (!value)
            return {};
        values.append(*value);
        skipSeparators(text, i);
    }
    return values;
}

QList<QPointF> parsePointList(QStringView text)
{
    // Points read up to the first damage, as renderers draw polylines up to their first error.
    QList<QPointF> points;
    // Room for as many points as the list has runs between separators: exact for lists written
    // with separators, and the list grows as usual past it for those that run numbers together.
    qsizetype runs = 0;
    // A run starts at each non-separator that follows a separator or the start: "0,0 10,10" has
    // four runs, so room for two points.
    for (qsizetype k = 0; k < text.size(); ++k)
        if (!isSeparator(text[k]) && (k == 0 || isSeparator(text[k - 1])))
            ++runs;
    points.reserve(runs / 2);
    qsizetype i = 0;
    std::optional<double> x;
    skipSeparators(text, i);
    while (i < text.size()) {
        auto value = scanNumber(text, i);
        if (!value)
            break;
        // Numbers pair up as x then y; an odd last number is dropped, so "1 2 3" gives one point.
        if (x) {
            points.append(QPointF(*x, *value));
            x.reset();
        } else {
            x = value;
        }
        skipSeparators(text, i);
    }
    return points;
}

// Reads a transform list left to right and composes it into one matrix; any malformed item,
// unknown name or wrong argument count rejects the whole list.
std::optional<QTransform> parseTransform(QStringView text)
{
    QTransform result;
    qsizetype i = 0;
    skipSeparators(text, i);
    while (i < text.size()) {
        qsizetype nameStart = i;
        // Names are letters only and compared case-sensitively below, so "Rotate(30)" is rejected.
        while (i < text.size() && text[i].isLetter())
            ++i;
        const QString name = text.mid(nameStart, i - nameStart).toString();
        skipSpaces(text, i);
        // An empty name, text ending after the name, or anything but '(' after optional spaces
        // rejects the list.
        if (name.isEmpty() || i >= text.size() || text[i] != u'(')
            return std::nullopt;
        ++i;
        QList<double> args;
        skipSeparators(text, i);
        while (i < text.size() && text[i] != u')') {
            auto value = scanNumber(text, i);
            if (!value)
                return std::nullopt;
            args.append(*value);
            skipSeparators(text, i);
        }
        // An argument list that reaches the end without ')' rejects the list.
        if (i >= text.size())
            return std::nullopt;
        ++i; // ')'
        QTransform t;
        const auto n = args.size();
        // Single-argument forms default as SVG gives them: translate(tx) has ty 0 and scale(s)
        // scales both axes by s.
        if (name == u"matrix" && n == 6) {
            t = QTransform(args[0], args[1], args[2], args[3], args[4], args[5]);
        } else if (name == u"translate" && (n == 1 || n == 2)) {
            t.translate(args[0], n == 2 ? args[1] : 0.0);
        } else if (name == u"scale" && (n == 1 || n == 2)) {
            t.scale(args[0], n == 2 ? args[1] : args[0]);
        } else if (name == u"rotate" && (n == 1 || n == 3)) {
            // Rotation about (cx, cy) is composed from a translation to the centre, the rotation,
            // and the translation back.
            if (n == 3)
                t.translate(args[1], args[2]);
            t.rotate(args[0]);
            if (n == 3)
                t.translate(-args[1], -args[2]);
        } else if (name == u"skewX" && n == 1) {
            t = QTransform(1, 0, std::tan(qDegreesToRadians(args[0])), 1, 0, 0);
        } else if (name == u"skewY" && n == 1) {
            t = QTransform(1, std::tan(qDegreesToRadians(args[0])), 0, 1, 0, 0);
        } else {
            return std::nullopt;
        }
        // The list applies its last item first: a point goes through t, then the ones before.
        result = t * result;
        // For "translate(10) scale(2)" the result is S × T, so the point (1, 0) is scaled to (2,
        // 0) and then translated to (12, 0).
        skipSeparators(text, i);
    }
    // Each item may be finite and their product still overflow, so the whole matrix is checked
    // once at the end.
    if (!isFinite(result))
        return std::nullopt;
    return result;
}

// Reads a colour from hexadecimal forms, rgb()/rgba(), hsl()/hsla(), "transparent" and the names
// QColor knows, case-insensitively; anything else yields nothing.
std::optional<QColor> parseColour(QStringView text)
{
    text = trimmedView(text);
    if (text.isEmpty())
        return std::nullopt;
    // "#rgb" and "#rrggbb", the forms most documents write, are read without copying the text.
    if (text.front() == u'#' && (text.size() == 4 || text.size() == 7)) {
        // Any character that is not a hexadecimal digit rejects the colour, so no other reading is
        // tried for these lengths.
        int digits[6] = {};
        for (qsizetype k = 1; k < text.size(); ++k) {
            const char16_t c = text[k].unicode();
            const int digit = c >= u'0' && c <= u'9' ? c - u'0'
                : c >= u'a' && c <= u'f'             ? c - u'a' + 10
                : c >= u'A' && c <= u'F'             ? c - u'A' + 10
                                                     : -1;
            if (digit < 0)
                return std::nullopt;
            digits[k - 1] = digit;
        }
        // A short-form digit is doubled by multiplying by 17: "#f80" gives 255, 136, 0.
        if (text.size() == 4)
            return QColor(digits[0] * 17, digits[1] * 17, digits[2] * 17);
        return QColor(digits[0] * 16 + digits[1], digits[2] * 16 + digits[3], digits[4] * 16 + digits[5]);
    }
    // The remaining forms compare lower-case text, so "RGB(" and "Transparent" read too.
    const QString lower = text.toString().toLower();
    if (lower == u"transparent")
        return QColor(0, 0, 0, 0);
    if (lower.startsWith(u"rgb(") || lower.startsWith(u"rgba(")) {
        const QStringList parts = functionArguments(lower);
        if (parts.size() != 3 && parts.size() != 4)
            return std::nullopt;
        // The alpha defaults to fully opaque when only three arguments are given.
        double channels[4] = {0, 0, 0, 1};
        for (int k = 0; k < parts.size(); ++k) {
            const QString part = parts[k].trimmed();
            // A trailing '%' is removed before the number is read, so "50%" reads as 50.
            const bool percent = part.endsWith(u'%');
            auto value = parseNumber(percent ? QStringView(part).chopped(1) : QStringView(part));
            if (!value)
                return std::nullopt;
            // Red, green and blue are all numbers or all percentages; the alpha may be either.
            if (k > 0 && k < 3 && percent != parts[0].trimmed().endsWith(u'%'))
                return std::nullopt;
            // Channels map onto 0..1 and are clamped: "rgb(255, 128, 0)" gives 1, about 0.502 and
            // 0, and "rgb(300, 0, 0)" clamps red to 1. The alpha is a plain 0..1 number or a
            // percentage.
            if (k < 3)
                channels[k] = clampUnit(percent ? *value / 100.0 : *value / 255.0);
            else
                channels[k] = clampUnit(percent ? *value / 100.0 : *value);
        }
        return QColor::fromRgbF(float(channels[0]), float(channels[1]), float(channels[2]), float(channels[3]));
    }
    if (lower.startsWith(u"hsl(") || lower.startsWith(u"hsla(")) {
        // Hue in degrees (any turn), saturation and lightness as percentages, clamped.
        const QStringList parts = functionArguments(lower);
        if (parts.size() != 3 && parts.size() != 4)
            return std::nullopt;
        double values[4] = {0, 0, 0, 1};
        for (int k = 0; k < parts.size(); ++k) {
            QString part = parts[k].trimmed();
            if (k == 0) {
                // Hue as an angle: degrees without a unit.
                struct Unit {
                    const char* suffix;
                    double toDegrees;
                };
                // "grad" is tested before "rad" because every text ending in "grad" also ends in
                // "rad"; in the other order "100grad" would be read as "100g" and rejected.
                static const Unit units[] = {{"deg", 1.0}, {"grad", 0.9}, {"rad", 180.0 / M_PI}, {"turn", 360.0}};
                bool angle = false;
                for (const Unit& unit : units)
                    if (part.endsWith(QLatin1String(unit.suffix))) {
                        auto number = parseNumber(QStringView(part).chopped(qsizetype(qstrlen(unit.suffix))));
                        if (!number)
                            return std::nullopt;
                        values[0] = *number * unit.toDegrees;
                        angle = true;
                        break;
                    }
                if (angle)
                    continue;
            }
            const bool percent = part.endsWith(u'%');
            auto value = parseNumber(percent ? QStringView(part).chopped(1) : QStringView(part));
            if (!value)
                return std::nullopt;
            // Saturation and lightness are divided by 100 with or without '%', a unitless hue is
            // taken as degrees, and the alpha is divided by 100 only with '%'.
            values[k] = percent || (k == 1 || k == 2) ? *value / 100.0 : *value;
        }
        // The hue wraps into one turn, negatives included: -90 becomes 270, so 0.75 of a turn.
        const double hue = std::fmod(std::fmod(values[0], 360.0) + 360.0, 360.0) / 360.0;
        return QColor::fromHslF(float(hue), float(clampUnit(values[1])), float(clampUnit(values[2])),
                                float(clampUnit(values[3])));
    }
    // Forms with an alpha are read here, the alpha digit or pair taken last.
    if (lower.startsWith(u'#')) {
        const qsizetype digits = lower.size() - 1;
        if (digits != 3 && digits != 4 && digits != 6 && digits != 8)
            return std::nullopt;
        for (qsizetype k = 1; k < lower.size(); ++k)
            if (!std::isxdigit(lower[k].toLatin1()))
                return std::nullopt;
        // With an alpha digit or pair last (Qt would read it first).
        if (digits == 4 || digits == 8) {
            const int width = digits / 4;
            // Each channel is one digit or a pair: "#f80c" gives 255, 136, 0 and alpha 204.
            auto channel = [&](int index) {
                const int value = lower.mid(1 + index * width, width).toInt(nullptr, 16);
                return width == 1 ? value * 17 : value;
            };
            return QColor(channel(0), channel(1), channel(2), channel(3));
        }
    } else {
        // Any other form must be letters only, so only a colour name can reach QColor's reader
        // from here.
        for (QChar c : lower)
            if (!c.isLetter())
                return std::nullopt;
    }
    // Qt knows the SVG colour keywords and the hexadecimal forms.
    const QColor colour = QColor::fromString(lower);
    if (!colour.isValid())
        return std::nullopt;
    return colour;
}

// Takes the target of "url(#id)", with optional quotes and inner white space; text after the first
// ')' is ignored.
QString urlReference(QStringView text)
{
    text = trimmedView(text);
    if (!text.startsWith(u"url(", Qt::CaseInsensitive))
        return {};
    const qsizetype close = text.indexOf(u')');
    if (close < 0)
        return {};
    QStringView inner = trimmedView(text.mid(4, close - 4));
    // Quotes are stripped only when both ends carry the same quote character.
    if (inner.size() >= 2 && (inner.front() == u'"' || inner.front() == u'\'') && inner.back() == inner.front())
        inner = trimmedView(inner.mid(1, inner.size() - 2));
    // Only a local "#id" reference gives an id; a reference into another file, such as
    // "url(other.svg#a)", gives an empty string.
    return localHrefId(inner);
}

// A lone "#" gives an empty string, as does any text not starting with '#'.
QString localHrefId(QStringView text)
{
    text = trimmedView(text);
    if (text.size() < 2 || text.front() != u'#')
        return {};
    return text.mid(1).toString();
}

// Keywords are matched case-insensitively; a paint server may be followed by a fallback of "none",
// currentColor or a colour.
std::optional<Paint> parsePaint(QStringView text)
{
    text = trimmedView(text);
    Paint paint;
    auto colourPaint = [&]() -> std::optional<Paint> {
        auto colour = parseColour(text);
        if (!colour)
            return std::nullopt;
        paint.kind = Paint::Colour;
        paint.colour = *colour;
        return paint;
    };
    // A hexadecimal colour, the paint most documents give, is none of the keywords below.
    if (text.startsWith(u'#'))
        return colourPaint();
    if (text.compare(u"none", Qt::CaseInsensitive) == 0) {
        paint.kind = Paint::None;
        return paint;
    }
    if (text.compare(u"currentColor", Qt::CaseInsensitive) == 0) {
        paint.kind = Paint::CurrentColour;
        return paint;
    }
    if (text.compare(u"context-fill", Qt::CaseInsensitive) == 0) {
        paint.kind = Paint::ContextFill;
        return paint;
    }
    if (text.compare(u"context-stroke", Qt::CaseInsensitive) == 0) {
        paint.kind = Paint::ContextStroke;
        return paint;
    }
    if (text.startsWith(u"url(", Qt::CaseInsensitive)) {
        const qsizetype close = text.indexOf(u')');
        if (close < 0)
            return std::nullopt;
        paint.kind = Paint::Server;
        // For "url(#g) red" the server id is "g" and the text after ')' becomes the fallback
        // colour.
        paint.serverId = urlReference(text.first(close + 1));
        const QStringView rest = trimmedView(text.mid(close + 1));
        if (rest.compare(u"none", Qt::CaseInsensitive) == 0)
            paint.fallbackIsNone = true;
        else if (rest.compare(u"currentColor", Qt::CaseInsensitive) == 0)
            paint.fallbackIsCurrentColour = true;
        else if (!rest.isEmpty())
            paint.fallback = parseColour(rest);
        return paint;
    }
    return colourPaint();
}

// Reads a style attribute or a rule body: "name: value" items separated by ';', names lowered, and
// values that isReadableValue rejects dropped. A later item with the same name replaces the
// earlier one, so "fill:red;fill:blue" gives blue.
QHash<QString, QString> parseDeclarations(QStringView text, QHash<QString, QString>* important)
{
    QHash<QString, QString> declarations;
    // Comments may stand anywhere a space may.
    QString uncommented;
    if (text.contains(u"/*")) {
        uncommented.reserve(text.size());
        for (qsizetype i = 0; i < text.size();) {
            if (text[i] == u'/' && i + 1 < text.size() && text[i + 1] == u'*') {
                const qsizetype end = text.indexOf(u"*/", i + 2);
                // A comment with no end drops the rest of the text.
                if (end < 0)
                    break;
                // Each comment becomes a space, so words on either side of it stay apart.
                uncommented.append(u' ');
                i = end + 2;
                continue;
            }
            uncommented.append(text[i++]);
        }
        text = uncommented;
    }
    for (QStringView item : text.split(u';')) {
        const qsizetype colon = item.indexOf(u':');
        // Items without a colon or with nothing before it are skipped; the value runs from the
        // first colon on, so it may hold further colons.
        if (colon <= 0)
            continue;
        const QString name = item.first(colon).trimmed().toString().toLower();
        QString value = item.mid(colon + 1).trimmed().toString();
        // "!important" is ten characters long, hence chopped(10), after which any space before it
        // is trimmed away.
        const bool isImportant = value.endsWith(u"!important", Qt::CaseInsensitive);
        if (isImportant)
            value = value.chopped(10).trimmed();
        if (name.isEmpty() || value.isEmpty() || !isReadableValue(name, value))
            continue;
        // With no `important` hash given, important declarations go in among the ordinary ones.
        if (isImportant && important)
            important->insert(name, value);
        else
            declarations.insert(name, value);
    }
    return declarations;
}

// The CSS-wide keywords and currentColor pass for every property; paint and colour properties must
// parse, and any other property is accepted without a check.
bool isReadableValue(QStringView name, QStringView value)
{
    value = trimmedView(value);
    for (const char* keyword : {"inherit", "initial", "unset", "currentcolor"})
        if (value.compare(QLatin1String(keyword), Qt::CaseInsensitive) == 0)
            return true;
    if (name == u"fill" || name == u"stroke")
        return parsePaint(value).has_value();
    if (name == u"color" || name == u"stop-color" || name == u"flood-color" || name == u"lighting-color")
        return parseColour(value).has_value();
    return true;
}

// Exactly four numbers, in any mix of spaces and commas.
std::optional<QRectF> parseViewBox(QStringView text)
{
    const QList<double> values = parseNumberList(text);
    if (values.size() != 4)
        return std::nullopt;
    return QRectF(values[0], values[1], values[2], values[3]);
}

namespace {

// For each axis 0, 1 or 2 multiplies half the spare space in viewBoxTransform: min, mid or max
// alignment.
struct Alignment {
    bool none = false;
    int x = 1; // 0 min, 1 mid, 2 max
    int y = 1;
    bool slice = false;
};

// Reads "[defer] <align> [meet|slice]", with xMidYMid meet as the default.
Alignment parseAlignment(QStringView text)
{
    Alignment alignment;
    const QList<QStringView> words = text.trimmed().split(u' ', Qt::SkipEmptyParts);
    qsizetype k = 0;
    if (k < words.size() && words[k] == u"defer")
        ++k;
    if (k < words.size()) {
        const QStringView align = words[k];
        if (align == u"none") {
            alignment.none = true;
        } else if (align.size() == 8 && align.startsWith(u'x')) {
            auto axis = [](QStringView part) { return part == u"Min" ? 0 : part == u"Max" ? 2 : 1; };
            alignment.x = axis(align.mid(1, 3));
            alignment.y = axis(align.mid(5, 3));
        }
        // An unrecognised align word still takes its position, so "slice" is looked for after it.
        ++k;
    }
    if (k < words.size() && words[k] == u"slice")
        alignment.slice = true;
    return alignment;
}

} // namespace

// Maps the viewBox onto the viewport: a viewBox 0 0 100 50 in a 200×200 viewport gives sx 2, sy 4;
// meet takes 2, and the spare 100 units of height are split, so the content is offset 50 down.
QTransform viewBoxTransform(const QRectF& viewBox, const QRectF& viewport, QStringView preserveAspectRatio)
{
    const Alignment alignment = parseAlignment(preserveAspectRatio);
    double sx = viewport.width() / viewBox.width();
    double sy = viewport.height() / viewBox.height();
    // With "none" each axis keeps its own scale and no alignment offset is added.
    if (!alignment.none)
        sx = sy = alignment.slice ? std::max(sx, sy) : std::min(sx, sy);
    double tx = viewport.x() - viewBox.x() * sx;
    double ty = viewport.y() - viewBox.y() * sy;
    if (!alignment.none) {
        tx += (viewport.width() - viewBox.width() * sx) * alignment.x / 2.0;
        ty += (viewport.height() - viewBox.height() * sy) * alignment.y / 2.0;
    }
    return QTransform(sx, 0, 0, sy, tx, ty);
}

QRectF placedRect(const QSizeF& contentSize, const QRectF& viewport, QStringView preserveAspectRatio)
{
    // Content of the given size at the origin is placed as a viewBox would be: 100×50 in a 200×200
    // viewport gives the rectangle (0, 50, 200, 100).
    const QTransform t = viewBoxTransform(QRectF(QPointF(), contentSize), viewport, preserveAspectRatio);
    return t.mapRect(QRectF(QPointF(), contentSize));
}

// Reads "rect(top, right, bottom, left)" as insets into the viewport; "auto" leaves its side at
// the viewport's edge.
std::optional<QRectF> clipRect(QStringView text, const QRectF& viewport)
{
    text = trimmedView(text);
    if (!text.startsWith(u"rect(", Qt::CaseInsensitive) || !text.endsWith(u')'))
        return std::nullopt;
    const QStringView inside = text.sliced(5, text.size() - 6);
    // Offsets are separated by commas or, in the older form, by white space alone.
    QList<QStringView> parts = inside.contains(u',') ? inside.split(u',') : inside.split(u' ', Qt::SkipEmptyParts);
    if (parts.size() != 4)
        return std::nullopt;
    double offsets[4] = {};
    for (int i = 0; i < 4; ++i) {
        const QStringView part = parts[i].trimmed();
        if (part.compare(u"auto", Qt::CaseInsensitive) == 0)
            continue;
        const std::optional<Length> length = parseLength(part);
        // Only unitless numbers or absolute units, which parseLength has already turned into user
        // units, are accepted; percentages, font and viewport units reject the rectangle.
        if (!length || length->unit != Length::User)
            return std::nullopt;
        offsets[i] = length->value;
    }
    // rect(10, 20, 30, 40) on a 0 0 100 100 viewport gives left 40, top 10, right edge 80 and
    // bottom edge 70: the rectangle (40, 10, 40, 60).
    return viewport.adjusted(offsets[3], offsets[0], -offsets[1], -offsets[2]);
}

bool isFinite(const QTransform& t)
{
    // All nine entries are checked, the projective ones included.
    return std::isfinite(t.m11()) && std::isfinite(t.m12()) && std::isfinite(t.m21()) && std::isfinite(t.m22())
        && std::isfinite(t.dx()) && std::isfinite(t.dy()) && std::isfinite(t.m13()) && std::isfinite(t.m23())
        && std::isfinite(t.m33());
}

double lengthScale(const QTransform& transform)
{
    // The square root of the area scale: scale(2, 8) has determinant 16 and gives 4, and a
    // rotation or a mirroring gives 1, since the sign of the determinant is dropped.
    return std::sqrt(std::abs(transform.determinant()));
}

} // namespace pwsvg
