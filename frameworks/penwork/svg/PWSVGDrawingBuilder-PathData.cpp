// Path data: the d attribute read into lib2geom's paths up to its first error, as SVG draws it.
#include "frameworks/penwork/svg/PWSVGDrawingBuilder.h"
#include "frameworks/penwork/svg/PWSVGStyle.h"

#include <2geom/path-sink.h>
#include <2geom/svg-path-parser.h>

#include <QHash>
#include <QStringView>

#include "platform/graphics/BezierPath.h"

#include <charconv>
#include <cmath>
#include <iterator>
#include <optional>

namespace {

bool isWithinReach(double v)
{
    return std::isfinite(v) && std::abs(v) <= PWSVGDrawingBuilder::kMaxCoordinate;
}

bool isDigitAt(const QString& data, qsizetype i, qsizetype end)
{
    return i < end && data[i] >= u'0' && data[i] <= u'9';
}

bool isPathCommand(QChar c)
{
    switch (c.unicode()) {
    case u'M':
    case u'm':
    case u'Z':
    case u'z':
    case u'L':
    case u'l':
    case u'H':
    case u'h':
    case u'V':
    case u'v':
    case u'C':
    case u'c':
    case u'S':
    case u's':
    case u'Q':
    case u'q':
    case u'T':
    case u't':
    case u'A':
    case u'a': return true;
    default: return false;
    }
}

// The number that starts at `i` (a sign, digits with an optional point and fraction or a point
// and a fraction, then an optional exponent): its length, 0 when none starts there, and
// whether it is plainly within reach (no exponent, at most nine digits before the point), so
// that most numbers need not be converted to be checked.
struct NumberToken {
    qsizetype length = 0;
    bool plainlyWithinReach = false;
};

NumberToken numberAt(const QString& data, qsizetype i, qsizetype end)
{
    qsizetype k = i;
    if (k < end && (data[k] == u'+' || data[k] == u'-'))
        ++k;
    const qsizetype mantissa = k;
    while (isDigitAt(data, k, end))
        ++k;
    const qsizetype integerDigits = k - mantissa;
    if (integerDigits > 0) {
        if (k < end && data[k] == u'.')
            ++k;
        while (isDigitAt(data, k, end))
            ++k;
    } else {
        if (!(k < end && data[k] == u'.' && isDigitAt(data, k + 1, end)))
            return {};
        k += 2;
        while (isDigitAt(data, k, end))
            ++k;
    }
    bool exponent = false;
    if (k < end && (data[k] == u'e' || data[k] == u'E')) {
        qsizetype e = k + 1;
        if (e < end && (data[e] == u'+' || data[e] == u'-'))
            ++e;
        if (isDigitAt(data, e, end)) {
            while (isDigitAt(data, e, end))
                ++e;
            k = e;
            exponent = true;
        }
    }
    return {k - i, !exponent && integerDigits <= 9};
}

// Path data draws up to its first error, as SVG asks: the data before the first character that
// has no place in path data. Segments whole before it stay (a closepath too); one it cuts short
// is left out when the data is read (see wholeSegmentsEnd).
QString validPathDataPrefix(const QString& data)
{
    auto before = [&](qsizetype damage) { return data.left(damage); };
    qsizetype end = data.size();
    for (qsizetype i = 0; i < data.size(); ++i) {
        const QChar c = data[i];
        if (isPathCommand(c) || c.isDigit() || c.isSpace() || c == u',' || c == u'.' || c == u'-' || c == u'+'
            || c == u'e' || c == u'E')
            continue;
        end = i;
        break;
    }
    // A number that is not finite or lies beyond the reading bounds is damage too: lib2geom
    // raises on an arc to an infinite point and subdivides an arc to a far one without end.
    for (qsizetype i = 0; i < end;) {
        const NumberToken number = numberAt(data, i, end);
        if (number.length == 0) {
            ++i;
            continue;
        }
        if (!number.plainlyWithinReach) {
            bool ok = false;
            const double value = QStringView(data).sliced(i, number.length).toDouble(&ok);
            if (!ok || !isWithinReach(value))
                return before(i);
        }
        i += number.length;
    }
    return end == data.size() ? data : before(end);
}

// The length of `data` up to the end of its last whole segment: path data draws up to its
// first error, and a command short of numbers is one. The parser throws on it and loses the
// segment it was holding back, so the data is cut here and read again.
qsizetype wholeSegmentsEnd(const QString& data)
{
    auto numbersOf = [](QChar command) {
        switch (command.toLower().unicode()) {
        case u'z': return 0;
        case u'h':
        case u'v': return 1;
        case u'm':
        case u'l':
        case u't': return 2;
        case u's':
        case u'q': return 4;
        case u'c': return 6;
        case u'a': return 7;
        default: return -1;
        }
    };
    const qsizetype end = data.size();
    qsizetype wholeEnd = 0;
    QChar command;
    int needed = -1;
    int read = 0;
    bool hasNumbers = false;
    // Whether the command being read stops short: part of a group, or no numbers at all.
    auto shortOfNumbers = [&] { return read != 0 || (needed > 0 && !hasNumbers); };
    qsizetype i = 0;
    while (true) {
        while (i < end && (data[i].isSpace() || data[i] == u','))
            ++i;
        if (i == end)
            break;
        if (isPathCommand(data[i])) {
            if (shortOfNumbers())
                return wholeEnd;
            command = data[i];
            needed = numbersOf(command);
            hasNumbers = false;
            ++i;
            if (needed == 0)
                wholeEnd = i;
            continue;
        }
        if (needed <= 0)
            return wholeEnd;
        qsizetype length = 0;
        if (command.toLower() == u'a' && (read == 3 || read == 4))
            length = (data[i] == u'0' || data[i] == u'1') ? 1 : 0; // flags need no separator
        else
            length = numberAt(data, i, end).length;
        if (length == 0)
            return wholeEnd;
        i += length;
        hasNumbers = true;
        if (++read == needed) {
            read = 0;
            wholeEnd = i;
        }
    }
    return shortOfNumbers() ? wholeEnd : end;
}

// Reads path data into subpaths, drawing a degenerate arc as SVG says: an arc to the point it
// starts at is left out, and one whose radii are zero, or too small to place an ellipse by
// (subnormal, or so small that the ellipse cannot be worked out), is a straight line.
class ArcSafeSink : public Geom::PathIteratorSink<Geom::SubpathInserter> {
public:
    using PathIteratorSink::PathIteratorSink;

    void arcTo(Geom::Coord rx, Geom::Coord ry, Geom::Coord angle, bool largeArc, bool sweep,
               Geom::Point const& p) override
    {
        if (!_in_path)
            moveTo(_start_p);
        if (_path.finalPoint() == p)
            return;
        if (!std::isnormal(rx) || !std::isnormal(ry)) {
            lineTo(p);
            return;
        }
        const size_t before = _path.size_default();
        try {
            PathIteratorSink::arcTo(rx, ry, angle, largeArc, sweep, p);
        } catch (const std::exception&) {
        }
        if (_path.size_default() > before) {
            const Geom::Rect bounds = _path.back_default().boundsFast();
            if (std::isfinite(bounds.width()) && std::isfinite(bounds.height()) && std::isfinite(bounds.left())
                && std::isfinite(bounds.top()))
                return;
            _path.erase_last();
        }
        lineTo(p);
    }
};

} // namespace

// `data` with numbers too small to be told from zero (subnormal) written as 0: the parser
// refuses them, which would cut the path short there.
QString withSubnormalsAsZero(const QString& data)
{
    if (!data.contains(u'e') && !data.contains(u'E'))
        return data;
    QString out;
    qsizetype copied = 0;
    for (qsizetype i = 0; i < data.size();) {
        const NumberToken number = numberAt(data, i, data.size());
        if (number.length == 0) {
            ++i;
            continue;
        }
        bool ok = false;
        const double value = QStringView(data).sliced(i, number.length).toDouble(&ok);
        if (!ok && value == 0.0) { // an underflow reads as a failure with 0
            out += QStringView(data).sliced(copied, i - copied);
            out += u'0';
            copied = i + number.length;
        }
        i += number.length;
    }
    if (copied == 0)
        return data;
    out += QStringView(data).sliced(copied);
    return out;
}

Geom::PathVector pwsvg::readPathData(const QString& data)
{
    const QString valid = validPathDataPrefix(withSubnormalsAsZero(data));
    Geom::PathVector paths;
    bool whole = true;
    {
        Geom::SubpathInserter inserter(paths);
        ArcSafeSink sink(inserter);
        try {
            Geom::parse_svg_path(valid.toStdString(), sink);
        } catch (const std::exception&) {
            whole = false;
        }
    }
    if (whole)
        return paths;
    // A command short of numbers: what was read before it stays. The parser keeps back the
    // last segment it read, so the whole segments are read again on their own.
    Geom::PathVector again;
    {
        Geom::SubpathInserter inserter(again);
        ArcSafeSink sink(inserter);
        try {
            Geom::parse_svg_path(valid.left(wholeSegmentsEnd(valid)).toStdString(), sink);
        } catch (const std::exception&) {
            sink.flush();
        }
    }
    return again;
}

namespace {

// Reads plain path data (see readPlainPathData); answers false at anything else.
class PlainPathReader {
public:
    explicit PlainPathReader(const QString& data) : m_data(data.constData()), m_end(data.size()) { }

    bool read(pf::BezierPath& path)
    {
        skipSpaces();
        if (!atCommand() || (m_data[m_at] != u'M' && m_data[m_at] != u'm'))
            return false;
        while (m_at < m_end) {
            const char16_t command = m_data[m_at++].unicode();
            const bool relative = command >= u'a';
            skipSpaces();
            switch (command) {
            case u'M':
            case u'm': {
                if (m_open && m_pieces == 0)
                    return false; // a move with nothing drawn from it
                QPointF to;
                if (!point(relative, &to))
                    return false;
                path.moveTo(to);
                m_current = m_start = to;
                m_lastControl.reset();
                m_open = true;
                m_pieces = 0;
                // Further pairs are lines.
                while (numberFollows()) {
                    if (!point(relative, &to))
                        return false;
                    line(path, to);
                }
                break;
            }
            case u'L':
            case u'l':
            case u'H':
            case u'h':
            case u'V':
            case u'v':
            case u'C':
            case u'c':
            case u'S':
            case u's':
                if (!m_open || !numberFollows())
                    return false;
                do {
                    if (!segment(path, command, relative))
                        return false;
                } while (numberFollows());
                break;
            case u'Z':
            case u'z':
                // A close where the last piece is a line back to the start (or as near as QPointF
                // compares) is read otherwise.
                if (!m_open || m_pieces == 0 || (m_lastWasLine && m_current == m_start))
                    return false;
                path.closePath();
                m_current = m_start;
                m_lastControl.reset();
                m_open = false;
                skipSpaces();
                // After a close only a move: the next piece would start a subpath of its own.
                if (m_at < m_end && m_data[m_at] != u'M' && m_data[m_at] != u'm')
                    return false;
                break;
            default: return false;
            }
            if (m_at < m_end && !atCommand())
                return false;
        }
        return !(m_open && m_pieces == 0);
    }

private:
    bool segment(pf::BezierPath& path, char16_t command, bool relative)
    {
        if (command != u'C' && command != u'c' && command != u'S' && command != u's')
            m_lastControl.reset();
        switch (command) {
        case u'L':
        case u'l': {
            QPointF to;
            if (!point(relative, &to))
                return false;
            line(path, to);
            return true;
        }
        case u'H':
        case u'h': {
            double x = 0.0;
            if (!number(&x))
                return false;
            line(path, QPointF(relative ? m_current.x() + x : x, m_current.y()));
            return true;
        }
        case u'V':
        case u'v': {
            double y = 0.0;
            if (!number(&y))
                return false;
            line(path, QPointF(m_current.x(), relative ? m_current.y() + y : y));
            return true;
        }
        default: {
            const bool smooth = command == u'S' || command == u's';
            QPointF c1, c2, to;
            // A smooth curve's first control point mirrors the last one of a curve just before
            // it about the current point, or is the current point.
            if (smooth)
                c1 = m_lastControl ? QPointF(m_current.x() + (m_current.x() - m_lastControl->x()),
                                             m_current.y() + (m_current.y() - m_lastControl->y()))
                                   : m_current;
            if ((!smooth && !point(relative, &c1)) || !point(relative, &c2) || !point(relative, &to))
                return false;
            path.curveTo(to, c1, c2);
            m_current = to;
            m_lastWasLine = false;
            ++m_pieces;
            m_lastControl = c2;
            return true;
        }
        }
    }

    void line(pf::BezierPath& path, const QPointF& to)
    {
        path.lineTo(to);
        m_current = to;
        m_lastWasLine = true;
        ++m_pieces;
    }

    bool point(bool relative, QPointF* point)
    {
        double x = 0.0;
        double y = 0.0;
        if (!number(&x) || !number(&y))
            return false;
        *point = relative ? QPointF(m_current.x() + x, m_current.y() + y) : QPointF(x, y);
        return true;
    }

    // A number: an optional minus, digits with an optional point and fraction or a point and a
    // fraction; then spaces and at most one comma.
    bool number(double* value)
    {
        const qsizetype begin = m_at;
        const bool negative = m_at < m_end && m_data[m_at] == u'-';
        if (negative)
            ++m_at;
        // The digits as a whole number, while it stays exact, and how many follow the point.
        quint64 whole = 0;
        int digits = 0;
        const auto takeDigits = [&] {
            qsizetype at = m_at;
            for (; at < m_end; ++at) {
                const unsigned digit = unsigned(m_data[at].unicode()) - u'0';
                if (digit > 9)
                    break;
                if (digits < kMostExactDigits)
                    whole = whole * 10 + digit;
                ++digits;
            }
            m_at = at;
        };
        takeDigits();
        int fractionDigits = 0;
        if (m_at < m_end && m_data[m_at] == u'.') {
            ++m_at;
            const int before = digits;
            takeDigits();
            fractionDigits = digits - before;
        }
        if (digits == 0 || (m_at < m_end && (m_data[m_at] == u'e' || m_data[m_at] == u'E' || isDigit(m_data[m_at]))))
            return false;
        if (digits <= kMostExactDigits && whole <= kMostExactWhole) {
            // Both exact as doubles, so the one division rounds the decimal value correctly, as
            // from_chars would.
            const double magnitude = double(whole) / kPowersOfTen[fractionDigits];
            *value = negative ? -magnitude : magnitude;
        } else if (!parseText(begin, value)) {
            return false;
        }
        if (!(std::abs(*value) <= PWSVGDrawingBuilder::kMaxCoordinate))
            return false;
        skipSpaces();
        if (m_at < m_end && m_data[m_at] == u',') {
            ++m_at;
            skipSpaces();
            if (!numberFollows())
                return false;
        }
        return true;
    }

    // The number written from `begin` up to here, through from_chars.
    bool parseText(qsizetype begin, double* value) const
    {
        char text[64];
        if (m_at - begin > qsizetype(sizeof text))
            return false;
        for (qsizetype i = begin; i < m_at; ++i)
            text[i - begin] = char(m_data[i].unicode());
        const char* end = text + (m_at - begin);
        const std::from_chars_result result = std::from_chars(text, end, *value);
        return result.ec == std::errc() && result.ptr == end;
    }

    // Whole numbers of up to 2^53 and powers of ten up to 10^22 are exact in a double.
    static constexpr int kMostExactDigits = 19;
    static constexpr quint64 kMostExactWhole = quint64(1) << 53;
    static constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                              1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    // The digits after the point are no more than the digits read whole.
    static_assert(kMostExactDigits < int(std::size(kPowersOfTen)));

    bool numberFollows() const
    {
        return m_at < m_end && (isDigit(m_data[m_at]) || m_data[m_at] == u'-' || m_data[m_at] == u'.');
    }

    bool atCommand() const { return m_at < m_end && isPathCommand(m_data[m_at]); }

    void skipSpaces()
    {
        while (m_at < m_end
               && (m_data[m_at] == u' ' || m_data[m_at] == u'\n' || m_data[m_at] == u'\t' || m_data[m_at] == u'\r'))
            ++m_at;
    }

    static bool isDigit(QChar c) { return c >= u'0' && c <= u'9'; }

    const QChar* m_data;
    qsizetype m_end;
    qsizetype m_at = 0;
    QPointF m_current;
    QPointF m_start;
    bool m_open = false; // a subpath begun and not closed
    int m_pieces = 0; // pieces of the subpath begun
    bool m_lastWasLine = false;
    std::optional<QPointF> m_lastControl; // the second control point of a curve just read
};

} // namespace

std::shared_ptr<pf::BezierPath> pwsvg::readPlainPathData(const QString& data)
{
    auto path = pf::BezierPath::path();
    PlainPathReader reader(data);
    return reader.read(*path) ? path : nullptr;
}
