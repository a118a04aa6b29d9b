#include "frameworks/penwork/svg/PWSVGPathDataReader.h"

#include <QVarLengthArray>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iterator>

namespace {

bool isWhitespace(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
}

bool isDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

bool startsNumber(char16_t c)
{
    return isDigit(c) || c == u'-' || c == u'+' || c == u'.';
}

bool isCommand(char16_t c)
{
    switch (c | 0x20) { // lower case
    case u'm':
    case u'z':
    case u'l':
    case u'h':
    case u'v':
    case u'c':
    case u's':
    case u'q':
    case u't':
    case u'a': return true;
    default: return false;
    }
}

// Whole numbers of up to 2^53 and powers of ten up to 10^22 are exact in a double, so a number
// of that many digits and so small an exponent is one correctly rounded product or quotient.
constexpr int kMostExactDigits = 19;
constexpr quint64 kMostExactWhole = quint64(1) << 53;
constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                   1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr int kMostExactPower = int(std::size(kPowersOfTen)) - 1;
// Exponents are read up to this; past it every number with a digit other than 0 is out of range.
constexpr int kMostExponent = 100000;

class Reader {
public:
    Reader(QStringView data, PWSVGPathDataReader::Sink& sink)
        : m_at(data.utf16()), m_end(data.utf16() + data.size()), m_sink(sink)
    {
    }

    bool read()
    {
        skipWhitespace();
        if (m_at == m_end)
            return true;
        if (*m_at != u'M' && *m_at != u'm')
            return false;
        while (true) {
            const char16_t command = *m_at++;
            const char16_t kind = command | 0x20;
            m_relative = command == kind;
            if (kind == u'z') {
                closePath();
            } else {
                skipWhitespace();
                // A command takes its arguments at least once and repeats while numbers follow.
                if (!startsNumberHere() || !segment(kind, true))
                    return false;
                while (true) {
                    const Separated next = separatorBeforeNumber();
                    if (next == Separated::Damage)
                        return false;
                    if (next == Separated::None)
                        break;
                    if (!segment(kind, false))
                        return false;
                }
            }
            skipWhitespace();
            if (m_at == m_end)
                return true;
            if (!isCommand(*m_at))
                return false;
        }
    }

private:
    // Reads one segment's numbers for the command `kind` (lower case) and draws it; false at
    // damage, having drawn nothing of it.
    bool segment(char16_t kind, bool first)
    {
        switch (kind) {
        case u'm': {
            QPointF to;
            if (!point(&to))
                return false;
            if (first)
                moveTo(to);
            else // further pairs are lines
                lineTo(to);
            return true;
        }
        case u'l': {
            QPointF to;
            if (!point(&to))
                return false;
            lineTo(to);
            return true;
        }
        case u'h': {
            double x = 0.0;
            if (!number(&x))
                return false;
            lineTo(QPointF(m_relative ? x + m_current.x() : x, m_current.y()));
            return true;
        }
        case u'v': {
            double y = 0.0;
            if (!number(&y))
                return false;
            lineTo(QPointF(m_current.x(), m_relative ? y + m_current.y() : y));
            return true;
        }
        case u'c': {
            QPointF c1, c2, to;
            if (!point(&c1) || !separatedPoint(&c2) || !separatedPoint(&to))
                return false;
            cubicTo(c1, c2, to);
            return true;
        }
        case u's': {
            QPointF c2, to;
            if (!point(&c2) || !separatedPoint(&to))
                return false;
            cubicTo(m_cubicTangent, c2, to);
            return true;
        }
        case u'q': {
            QPointF control, to;
            if (!point(&control) || !separatedPoint(&to))
                return false;
            quadTo(control, to);
            return true;
        }
        case u't': {
            QPointF to;
            if (!point(&to))
                return false;
            quadTo(m_quadTangent, to);
            return true;
        }
        case u'a': return arc();
        default: return false;
        }
    }

    // rx ry rotation, a separator the rotation needs, the two flags (which need none) and the
    // end point.
    bool arc()
    {
        double rx = 0.0;
        double ry = 0.0;
        double degrees = 0.0;
        bool largeArc = false;
        bool sweep = false;
        QPointF to;
        if (!number(&rx) || !separatedNumber(&ry) || !separatedNumber(&degrees))
            return false;
        if (!requiredSeparator() || !flag(&largeArc))
            return false;
        optionalSeparator();
        if (!flag(&sweep))
            return false;
        optionalSeparator();
        if (!point(&to))
            return false;
        // An arc to where it starts is no arc: SVG leaves it out.
        if (to.x() == m_current.x() && to.y() == m_current.y())
            return true;
        if (!m_sink.arcTo(m_current, rx, ry, degrees, largeArc, sweep, to))
            return false;
        m_current = m_cubicTangent = m_quadTangent = to;
        return true;
    }

    void moveTo(QPointF to)
    {
        m_sink.moveTo(to);
        m_current = m_start = m_cubicTangent = m_quadTangent = to;
    }

    void lineTo(QPointF to)
    {
        m_sink.lineTo(to);
        m_current = m_cubicTangent = m_quadTangent = to;
    }

    void cubicTo(QPointF c1, QPointF c2, QPointF to)
    {
        m_sink.cubicTo(c1, c2, to);
        m_current = m_quadTangent = to;
        m_cubicTangent = to + (to - c2); // mirrored, for a smooth curve after it
    }

    void quadTo(QPointF control, QPointF to)
    {
        m_sink.quadTo(control, to);
        m_current = m_cubicTangent = to;
        m_quadTangent = to + (to - control);
    }

    void closePath()
    {
        m_sink.closePath();
        m_current = m_cubicTangent = m_quadTangent = m_start;
    }

    // A coordinate pair, relative to the current point for a lower case command.
    bool point(QPointF* point)
    {
        double x = 0.0;
        double y = 0.0;
        if (!number(&x) || !separatedNumber(&y))
            return false;
        *point = m_relative ? QPointF(x + m_current.x(), y + m_current.y()) : QPointF(x, y);
        return true;
    }

    bool separatedPoint(QPointF* point)
    {
        optionalSeparator();
        return this->point(point);
    }

    bool separatedNumber(double* value)
    {
        optionalSeparator();
        return number(value);
    }

    enum class Separated { None, Number, Damage };

    // After a segment: spaces and at most one comma, then another segment's numbers (Number),
    // a command or the end (None), or after a comma anything else (Damage).
    Separated separatorBeforeNumber()
    {
        skipWhitespace();
        bool comma = false;
        if (m_at < m_end && *m_at == u',') {
            comma = true;
            ++m_at;
            skipWhitespace();
        }
        if (startsNumberHere())
            return Separated::Number;
        return comma ? Separated::Damage : Separated::None;
    }

    // Spaces, a comma, or spaces around one comma.
    bool requiredSeparator()
    {
        const char16_t* before = m_at;
        optionalSeparator();
        return m_at != before;
    }

    void optionalSeparator()
    {
        skipWhitespace();
        if (m_at < m_end && *m_at == u',') {
            ++m_at;
            skipWhitespace();
        }
    }

    void skipWhitespace()
    {
        while (m_at < m_end && isWhitespace(*m_at))
            ++m_at;
    }

    bool startsNumberHere() const { return m_at < m_end && startsNumber(*m_at); }

    bool flag(bool* value)
    {
        if (m_at == m_end || (*m_at != u'0' && *m_at != u'1'))
            return false;
        *value = *m_at++ == u'1';
        return true;
    }

    // A number: a sign, digits with an optional point and fraction or a point and a fraction,
    // then an exponent. False where none starts here or it is out of reach.
    bool number(double* value)
    {
        const char16_t* const begin = m_at;
        const char16_t* at = m_at;
        bool negative = false;
        if (at < m_end && (*at == u'+' || *at == u'-')) {
            negative = *at == u'-';
            ++at;
        }
        // The digits as one whole number: exact while there are few enough of them, and only
        // used then.
        quint64 whole = 0;
        const char16_t* const integerBegin = at;
        for (; at < m_end && isDigit(*at); ++at)
            whole = whole * 10 + unsigned(*at - u'0');
        const int integerDigits = int(at - integerBegin);
        int fractionDigits = 0;
        if (at < m_end && *at == u'.') {
            if (integerDigits == 0 && !(at + 1 < m_end && isDigit(at[1])))
                return false;
            const char16_t* const fractionBegin = ++at;
            for (; at < m_end && isDigit(*at); ++at)
                whole = whole * 10 + unsigned(*at - u'0');
            fractionDigits = int(at - fractionBegin);
        }
        const int digits = integerDigits + fractionDigits;
        if (digits == 0)
            return false;
        int exponent = 0;
        if (at < m_end && (*at == u'e' || *at == u'E')) {
            const char16_t* e = at + 1;
            bool negativeExponent = false;
            if (e < m_end && (*e == u'+' || *e == u'-')) {
                negativeExponent = *e == u'-';
                ++e;
            }
            if (e < m_end && isDigit(*e)) {
                for (; e < m_end && isDigit(*e); ++e)
                    exponent = std::min(kMostExponent, exponent * 10 + int(*e - u'0'));
                if (negativeExponent)
                    exponent = -exponent;
                at = e;
            }
        }
        m_at = at;
        const int power = exponent - fractionDigits;
        if (digits <= kMostExactDigits && whole <= kMostExactWhole && std::abs(power) <= kMostExactPower) {
            const double magnitude =
                power >= 0 ? double(whole) * kPowersOfTen[power] : double(whole) / kPowersOfTen[-power];
            *value = negative ? -magnitude : magnitude;
        } else if (!parseText(begin, at, leadingPower(integerBegin, integerDigits, fractionDigits) + exponent, value)) {
            return false;
        }
        return std::abs(*value) <= PWSVGPathDataReader::kMaxCoordinate;
    }

    // The power of ten of the first digit other than 0 of the `integerDigits` digits from
    // `digits`, a point and `fractionDigits` more; 0 where all are 0.
    static int leadingPower(const char16_t* digits, int integerDigits, int fractionDigits)
    {
        for (int i = 0; i < integerDigits; ++i)
            if (digits[i] != u'0')
                return integerDigits - 1 - i;
        for (int i = 0; i < fractionDigits; ++i)
            if (digits[integerDigits + 1 + i] != u'0')
                return -1 - i;
        return 0;
    }

    // The number written from `begin` to `end` through from_chars, the correctly rounded
    // double; one too small to be told from zero reads as zero. `power` is the power of ten of
    // its first digit other than 0, which tells an overflow from an underflow.
    static bool parseText(const char16_t* begin, const char16_t* end, int power, double* value)
    {
        QVarLengthArray<char, 128> text(end - begin);
        for (qsizetype i = 0; i < text.size(); ++i)
            text[i] = char(begin[i]);
        const char* first = text.constData();
        // from_chars takes no plus sign.
        if (*first == '+')
            ++first;
        const std::from_chars_result result = std::from_chars(first, text.constData() + text.size(), *value);
        if (result.ec == std::errc::result_out_of_range) {
            if (power > 0)
                return false;
            *value = 0.0;
            return true;
        }
        if (result.ec != std::errc())
            return false;
        if (std::fpclassify(*value) == FP_SUBNORMAL)
            *value = 0.0;
        return std::isfinite(*value);
    }

    const char16_t* m_at;
    const char16_t* const m_end;
    PWSVGPathDataReader::Sink& m_sink;
    bool m_relative = false;
    QPointF m_current;
    QPointF m_start; // of the subpath, where a close returns
    // Where a smooth cubic's or quadratic's first control point lies: the last curve's of its
    // kind mirrored about the current point, or the current point.
    QPointF m_cubicTangent;
    QPointF m_quadTangent;
};

} // namespace

bool PWSVGPathDataReader::read(QStringView data, Sink& sink)
{
    Reader reader(data, sink);
    return reader.read();
}
