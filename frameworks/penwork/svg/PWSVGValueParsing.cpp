#include "frameworks/penwork/svg/PWSVGValueParsing.h"

#include <QPolygonF>
#include <QtMath>

#include <array>
#include <charconv>
#include <cmath>

namespace pwsvg {

namespace {

bool isSeparator(QChar c) { return c.isSpace() || c == u','; }

void skipSeparators(QStringView text, qsizetype& i)
{
    while (i < text.size() && isSeparator(text[i]))
        ++i;
}

void skipSpaces(QStringView text, qsizetype& i)
{
    while (i < text.size() && text[i].isSpace())
        ++i;
}

// The value of `token`, a number in the SVG grammar, as QString::toDouble reads it (correctly
// rounded; nothing for values that overflow, or that underflow to zero from non-zero digits),
// without making a string of it: a document's numbers are read by the hundred thousand.
std::optional<double> numberValue(QStringView token)
{
    char buffer[64];
    if (token.size() >= qsizetype(sizeof buffer)) {
        bool ok = false;
        const double value = token.toDouble(&ok);
        return ok && std::isfinite(value) ? std::optional<double>(value) : std::nullopt;
    }
    qsizetype length = 0;
    bool nonZeroDigits = false;
    bool inExponent = false;
    for (qsizetype k = 0; k < token.size(); ++k) {
        const char16_t c = token[k].unicode();
        if (c > 0x7f)
            return std::nullopt; // digits of other scripts are not SVG numbers
        if (c == u'+' && k == 0)
            continue; // from_chars takes no leading plus
        if (c == u'e' || c == u'E')
            inExponent = true;
        else if (!inExponent && c >= u'1' && c <= u'9')
            nonZeroDigits = true;
        buffer[length++] = char(c);
    }
    double value = 0.0;
    const auto [end, problem] = std::from_chars(buffer, buffer + length, value);
    if (problem != std::errc() || end != buffer + length || !std::isfinite(value) || (value == 0.0 && nonZeroDigits))
        return std::nullopt;
    return value;
}

// Reads one number in the SVG number grammar at `i`; answers nothing (and leaves `i`) when
// there is none there.
std::optional<double> scanNumber(QStringView text, qsizetype& i)
{
    qsizetype j = i;
    if (j < text.size() && (text[j] == u'+' || text[j] == u'-'))
        ++j;
    qsizetype digits = 0;
    while (j < text.size() && text[j].isDigit()) {
        ++j;
        ++digits;
    }
    if (j < text.size() && text[j] == u'.') {
        ++j;
        while (j < text.size() && text[j].isDigit()) {
            ++j;
            ++digits;
        }
    }
    if (digits == 0)
        return std::nullopt;
    if (j < text.size() && (text[j] == u'e' || text[j] == u'E')) {
        qsizetype k = j + 1;
        if (k < text.size() && (text[k] == u'+' || text[k] == u'-'))
            ++k;
        if (k < text.size() && text[k].isDigit()) {
            while (k < text.size() && text[k].isDigit())
                ++k;
            j = k;
        }
    }
    const std::optional<double> value = numberValue(text.mid(i, j - i));
    if (!value)
        return std::nullopt;
    i = j;
    return value;
}

double clampUnit(double v) { return std::clamp(v, 0.0, 1.0); }

// The arguments of a colour function "name(a, b, c)" or "name(a b c / d)". A value that ends
// before its closing bracket is closed there, as CSS closes what the text leaves open.
QStringList functionArguments(const QString& lower)
{
    const qsizetype open = lower.indexOf(u'(');
    const qsizetype close = lower.indexOf(u')');
    if (close >= 0 && close != lower.size() - 1)
        return {};
    const QString inner = lower.mid(open + 1, (close >= 0 ? close : lower.size()) - open - 1);
    QStringList parts = inner.split(u',');
    if (parts.size() == 1)
        parts = inner.simplified().remove(u'/').split(u' ', Qt::SkipEmptyParts);
    return parts;
}

} // namespace

std::optional<double> parseNumber(QStringView text)
{
    text = text.trimmed();
    qsizetype i = 0;
    auto value = scanNumber(text, i);
    if (!value || i != text.size())
        return std::nullopt;
    return value;
}

std::optional<Length> parseLength(QStringView text)
{
    text = text.trimmed();
    qsizetype i = 0;
    auto value = scanNumber(text, i);
    if (!value)
        return std::nullopt;
    const QString unit = text.mid(i).trimmed().toString().toLower();
    Length length;
    length.value = *value;
    // CSS's fixed ratios: a user unit is a px, 1in = 96px = 2.54cm = 25.4mm = 101.6Q = 72pt = 6pc.
    if (unit.isEmpty() || unit == u"px")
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
    if (!std::isfinite(length.value))
        return std::nullopt;
    return length;
}

double resolveLength(const Length& length, LengthAxis axis, const QSizeF& viewport, double fontSize)
{
    switch (length.unit) {
    case Length::User:
        return length.value;
    case Length::Em:
        return length.value * fontSize;
    case Length::Ex:
        return length.value * fontSize / 2.0;
    case Length::ViewportWidth:
        return length.value / 100.0 * viewport.width();
    case Length::ViewportHeight:
        return length.value / 100.0 * viewport.height();
    case Length::ViewportMin:
        return length.value / 100.0 * std::min(viewport.width(), viewport.height());
    case Length::ViewportMax:
        return length.value / 100.0 * std::max(viewport.width(), viewport.height());
    case Length::Percent:
        break;
    }
    double reference = 0.0;
    if (axis == LengthAxis::Horizontal)
        reference = viewport.width();
    else if (axis == LengthAxis::Vertical)
        reference = viewport.height();
    else
        reference = std::hypot(viewport.width(), viewport.height()) / std::sqrt(2.0);
    return length.value / 100.0 * reference;
}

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
    qsizetype i = 0;
    QList<double> pending;
    skipSeparators(text, i);
    while (i < text.size()) {
        auto value = scanNumber(text, i);
        if (!value)
            break;
        pending.append(*value);
        if (pending.size() == 2) {
            points.append(QPointF(pending[0], pending[1]));
            pending.clear();
        }
        skipSeparators(text, i);
    }
    return points;
}

std::optional<QTransform> parseTransform(QStringView text)
{
    QTransform result;
    qsizetype i = 0;
    skipSeparators(text, i);
    while (i < text.size()) {
        qsizetype nameStart = i;
        while (i < text.size() && text[i].isLetter())
            ++i;
        const QString name = text.mid(nameStart, i - nameStart).toString();
        skipSpaces(text, i);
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
        if (i >= text.size())
            return std::nullopt;
        ++i; // ')'
        QTransform t;
        const auto n = args.size();
        if (name == u"matrix" && n == 6) {
            t = QTransform(args[0], args[1], args[2], args[3], args[4], args[5]);
        } else if (name == u"translate" && (n == 1 || n == 2)) {
            t.translate(args[0], n == 2 ? args[1] : 0.0);
        } else if (name == u"scale" && (n == 1 || n == 2)) {
            t.scale(args[0], n == 2 ? args[1] : args[0]);
        } else if (name == u"rotate" && (n == 1 || n == 3)) {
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
        skipSeparators(text, i);
    }
    if (!isFinite(result))
        return std::nullopt;
    return result;
}

std::optional<QColor> parseColour(QStringView text)
{
    text = text.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    const QString lower = text.toString().toLower();
    if (lower == u"transparent")
        return QColor(0, 0, 0, 0);
    if (lower.startsWith(u"rgb(") || lower.startsWith(u"rgba(")) {
        const QStringList parts = functionArguments(lower);
        if (parts.size() != 3 && parts.size() != 4)
            return std::nullopt;
        double channels[4] = {0, 0, 0, 1};
        for (int k = 0; k < parts.size(); ++k) {
            const QString part = parts[k].trimmed();
            const bool percent = part.endsWith(u'%');
            auto value = parseNumber(percent ? QStringView(part).chopped(1) : QStringView(part));
            if (!value)
                return std::nullopt;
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
            values[k] = percent || (k == 1 || k == 2) ? *value / 100.0 : *value;
        }
        const double hue = std::fmod(std::fmod(values[0], 360.0) + 360.0, 360.0) / 360.0;
        return QColor::fromHslF(float(hue), float(clampUnit(values[1])), float(clampUnit(values[2])),
                                float(clampUnit(values[3])));
    }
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
            auto channel = [&](int index) {
                const int value = lower.mid(1 + index * width, width).toInt(nullptr, 16);
                return width == 1 ? value * 17 : value;
            };
            return QColor(channel(0), channel(1), channel(2), channel(3));
        }
    } else {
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

QString urlReference(QStringView text)
{
    text = text.trimmed();
    if (!text.startsWith(u"url(", Qt::CaseInsensitive))
        return {};
    const qsizetype close = text.indexOf(u')');
    if (close < 0)
        return {};
    QStringView inner = text.mid(4, close - 4).trimmed();
    if (inner.size() >= 2 && (inner.front() == u'"' || inner.front() == u'\'') && inner.back() == inner.front())
        inner = inner.mid(1, inner.size() - 2).trimmed();
    return localHrefId(inner);
}

QString localHrefId(QStringView text)
{
    text = text.trimmed();
    if (text.size() < 2 || text.front() != u'#')
        return {};
    return text.mid(1).toString();
}

std::optional<Paint> parsePaint(QStringView text)
{
    text = text.trimmed();
    Paint paint;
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
        paint.serverId = urlReference(text.first(close + 1));
        const QStringView rest = text.mid(close + 1).trimmed();
        if (rest.compare(u"none", Qt::CaseInsensitive) == 0)
            paint.fallbackIsNone = true;
        else if (!rest.isEmpty())
            paint.fallback = parseColour(rest);
        return paint;
    }
    auto colour = parseColour(text);
    if (!colour)
        return std::nullopt;
    paint.kind = Paint::Colour;
    paint.colour = *colour;
    return paint;
}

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
                if (end < 0)
                    break;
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
        if (colon <= 0)
            continue;
        const QString name = item.first(colon).trimmed().toString().toLower();
        QString value = item.mid(colon + 1).trimmed().toString();
        const bool isImportant = value.endsWith(u"!important", Qt::CaseInsensitive);
        if (isImportant)
            value = value.chopped(10).trimmed();
        if (name.isEmpty() || value.isEmpty() || !isReadableValue(name, value))
            continue;
        if (isImportant && important)
            important->insert(name, value);
        else
            declarations.insert(name, value);
    }
    return declarations;
}

bool isReadableValue(QStringView name, QStringView value)
{
    value = value.trimmed();
    for (const char* keyword : {"inherit", "initial", "unset", "currentcolor"})
        if (value.compare(QLatin1String(keyword), Qt::CaseInsensitive) == 0)
            return true;
    if (name == u"fill" || name == u"stroke")
        return parsePaint(value).has_value();
    if (name == u"color" || name == u"stop-color" || name == u"flood-color" || name == u"lighting-color")
        return parseColour(value).has_value();
    return true;
}

std::optional<QRectF> parseViewBox(QStringView text)
{
    const QList<double> values = parseNumberList(text);
    if (values.size() != 4)
        return std::nullopt;
    return QRectF(values[0], values[1], values[2], values[3]);
}

namespace {

struct Alignment {
    bool none = false;
    int x = 1; // 0 min, 1 mid, 2 max
    int y = 1;
    bool slice = false;
};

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
        ++k;
    }
    if (k < words.size() && words[k] == u"slice")
        alignment.slice = true;
    return alignment;
}

} // namespace

QTransform viewBoxTransform(const QRectF& viewBox, const QRectF& viewport, QStringView preserveAspectRatio)
{
    const Alignment alignment = parseAlignment(preserveAspectRatio);
    double sx = viewport.width() / viewBox.width();
    double sy = viewport.height() / viewBox.height();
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
    const QTransform t = viewBoxTransform(QRectF(QPointF(), contentSize), viewport, preserveAspectRatio);
    return t.mapRect(QRectF(QPointF(), contentSize));
}

namespace {

// A length or percentage of `reference` ("50%", "10", "2mm"); nothing for anything else.
std::optional<double> shapeLength(QStringView text, double reference)
{
    const std::optional<Length> length = parseLength(text);
    if (!length)
        return std::nullopt;
    if (length->unit == Length::Percent)
        return length->value / 100.0 * reference;
    if (length->unit != Length::User)
        return std::nullopt;
    return length->value;
}

// A position ("at" already read) within `box`: one or two keywords or lengths; the centre
// where nothing is given.
std::optional<QPointF> shapePosition(const QList<QStringView>& words, const QRectF& box)
{
    if (words.isEmpty())
        return box.center();
    if (words.size() > 2)
        return std::nullopt;
    std::optional<double> x;
    std::optional<double> y;
    QList<QStringView> rest;
    for (QStringView word : words) {
        if (word == u"left")
            x = box.left();
        else if (word == u"right")
            x = box.right();
        else if (word == u"top")
            y = box.top();
        else if (word == u"bottom")
            y = box.bottom();
        else
            rest.append(word);
    }
    // Lengths and "center" fill in x first, then y.
    for (QStringView word : rest) {
        const bool forX = !x;
        const double reference = forX ? box.width() : box.height();
        std::optional<double> value = word == u"center" ? std::optional<double>(reference / 2.0)
                                                        : shapeLength(word, reference);
        if (!value || (!forX && y))
            return std::nullopt;
        (forX ? x : y) = (forX ? box.left() : box.top()) + *value;
    }
    return QPointF(x.value_or(box.center().x()), y.value_or(box.center().y()));
}

// A circle's or ellipse's radius: a length, a percentage of `reference`, or a keyword
// measuring from `centre` to the sides of `box` along `axis` (0 x, 1 y, 2 both).
std::optional<double> shapeRadius(QStringView word, double reference, const QPointF& centre, const QRectF& box,
                                  int axis)
{
    const double dx[2] = {std::abs(centre.x() - box.left()), std::abs(box.right() - centre.x())};
    const double dy[2] = {std::abs(centre.y() - box.top()), std::abs(box.bottom() - centre.y())};
    if (word == u"closest-side" || word == u"farthest-side") {
        const bool closest = word == u"closest-side";
        auto pick = [&](const double* d) { return closest ? std::min(d[0], d[1]) : std::max(d[0], d[1]); };
        if (axis == 0)
            return pick(dx);
        if (axis == 1)
            return pick(dy);
        return closest ? std::min(pick(dx), pick(dy)) : std::max(pick(dx), pick(dy));
    }
    const std::optional<double> value = shapeLength(word, reference);
    if (!value || *value < 0.0)
        return std::nullopt;
    return value;
}

} // namespace

namespace {

// The radii of a rounded inset's corners, top left, top right, bottom right, bottom left, as
// CSS's border-radius gives them: one to four horizontal radii, then optionally "/" and one to
// four vertical ones (else the same); percentages of the box's width and height.
std::optional<std::array<QSizeF, 4>> cornerRadii(const QList<QStringView>& words, const QRectF& box)
{
    // "10px/20px" may stand without spaces round the slash.
    QString text;
    for (QStringView word : words)
        text += word.toString().replace(u'/', QStringLiteral(" / ")) + u' ';
    QStringList horizontal;
    QStringList vertical;
    bool afterSlash = false;
    for (const QString& token : text.split(u' ', Qt::SkipEmptyParts)) {
        if (token == u"/") {
            if (afterSlash)
                return std::nullopt;
            afterSlash = true;
            continue;
        }
        (afterSlash ? vertical : horizontal).append(token);
    }
    if (horizontal.isEmpty() || horizontal.size() > 4 || vertical.size() > 4 || (afterSlash && vertical.isEmpty()))
        return std::nullopt;
    if (vertical.isEmpty())
        vertical = horizontal;
    auto expand = [](const QStringList& values, int corner) -> QStringView {
        // top-left, top-right, bottom-right, bottom-left; missing ones from the opposite corner.
        static const int from[4][4] = {{0, 0, 0, 0}, {0, 1, 0, 1}, {0, 1, 2, 1}, {0, 1, 2, 3}};
        return values[from[values.size() - 1][corner]];
    };
    std::array<QSizeF, 4> radii;
    for (int corner = 0; corner < 4; ++corner) {
        const auto rx = shapeLength(expand(horizontal, corner), box.width());
        const auto ry = shapeLength(expand(vertical, corner), box.height());
        if (!rx || !ry || *rx < 0.0 || *ry < 0.0)
            return std::nullopt;
        radii[corner] = QSizeF(*rx, *ry);
    }
    return radii;
}

// `rect` with its corners rounded by `radii` (as cornerRadii gives them), scaled down together
// where two on one side would overlap.
void addRoundedRect(QPainterPath& path, const QRectF& rect, std::array<QSizeF, 4> radii)
{
    double scale = 1.0;
    auto fit = [&scale](double side, double a, double b) {
        if (a + b > side && a + b > 0.0)
            scale = std::min(scale, side / (a + b));
    };
    fit(rect.width(), radii[0].width(), radii[1].width());
    fit(rect.width(), radii[3].width(), radii[2].width());
    fit(rect.height(), radii[0].height(), radii[3].height());
    fit(rect.height(), radii[1].height(), radii[2].height());
    for (QSizeF& radius : radii)
        radius *= scale;
    const QSizeF& tl = radii[0];
    const QSizeF& tr = radii[1];
    const QSizeF& br = radii[2];
    const QSizeF& bl = radii[3];
    path.moveTo(rect.left() + tl.width(), rect.top());
    path.lineTo(rect.right() - tr.width(), rect.top());
    path.arcTo(QRectF(rect.right() - 2 * tr.width(), rect.top(), 2 * tr.width(), 2 * tr.height()), 90, -90);
    path.lineTo(rect.right(), rect.bottom() - br.height());
    path.arcTo(QRectF(rect.right() - 2 * br.width(), rect.bottom() - 2 * br.height(), 2 * br.width(), 2 * br.height()),
               0, -90);
    path.lineTo(rect.left() + bl.width(), rect.bottom());
    path.arcTo(QRectF(rect.left(), rect.bottom() - 2 * bl.height(), 2 * bl.width(), 2 * bl.height()), 270, -90);
    path.lineTo(rect.left(), rect.top() + tl.height());
    path.arcTo(QRectF(rect.left(), rect.top(), 2 * tl.width(), 2 * tl.height()), 180, -90);
    path.closeSubpath();
}

} // namespace

std::optional<QPainterPath> basicShapePath(QStringView text, const QRectF& fillBox, const QRectF& strokeBox,
                                           const QRectF& viewBox)
{
    text = text.trimmed();
    const qsizetype open = text.indexOf(u'(');
    const qsizetype close = text.lastIndexOf(u')');
    if (open <= 0 || close < open)
        return std::nullopt;
    // The reference box may stand before or after the function.
    const QString function = text.first(open).trimmed().toString().toLower();
    QString boxWord = (text.sliced(close + 1).trimmed().toString() + u' ' + function.section(u' ', 0, -2)).trimmed();
    const QString name = function.section(u' ', -1);
    QRectF box = strokeBox;
    if (boxWord == u"fill-box" || boxWord == u"content-box" || boxWord == u"padding-box")
        box = fillBox;
    else if (boxWord == u"view-box")
        box = viewBox;
    else if (!boxWord.isEmpty() && boxWord != u"stroke-box" && boxWord != u"border-box" && boxWord != u"margin-box")
        return std::nullopt;
    const QString arguments = text.sliced(open + 1, close - open - 1).toString();
    QList<QStringView> words = QStringView(arguments).split(u' ', Qt::SkipEmptyParts);
    // The words before "at" and the position after it.
    const qsizetype at = words.indexOf(u"at");
    const QList<QStringView> before = at < 0 ? words : words.first(at);
    const QList<QStringView> after = at < 0 ? QList<QStringView>() : words.sliced(at + 1);
    QPainterPath path;
    if (name == u"circle" || name == u"ellipse") {
        const std::optional<QPointF> centre = shapePosition(after, box);
        if (!centre)
            return std::nullopt;
        const bool circle = name == u"circle";
        if (before.size() > (circle ? 1 : 2) || (!circle && before.size() == 1))
            return std::nullopt;
        double rx = 0.0;
        double ry = 0.0;
        if (circle) {
            const double reference = std::hypot(box.width(), box.height()) / std::sqrt(2.0);
            const auto r = shapeRadius(before.isEmpty() ? u"closest-side" : before[0], reference, *centre, box, 2);
            if (!r)
                return std::nullopt;
            rx = ry = *r;
        } else {
            const auto x = shapeRadius(before.isEmpty() ? u"closest-side" : before[0], box.width(), *centre, box, 0);
            const auto y = shapeRadius(before.isEmpty() ? u"closest-side" : before[1], box.height(), *centre, box, 1);
            if (!x || !y)
                return std::nullopt;
            rx = *x;
            ry = *y;
        }
        path.addEllipse(*centre, rx, ry);
        return path;
    }
    if (name == u"inset") {
        const qsizetype round = words.indexOf(u"round");
        const QList<QStringView> sides = round < 0 ? words : words.first(round);
        if (sides.isEmpty() || sides.size() > 4)
            return std::nullopt;
        double offsets[4] = {};
        for (int i = 0; i < 4; ++i) {
            // CSS's shorthand: top, right, bottom, left, each missing one from its opposite.
            const qsizetype from = i < sides.size() ? i : sides.size() == 1 ? 0 : i - 2;
            const auto value = shapeLength(sides[from], (i % 2 == 0) ? box.height() : box.width());
            if (!value)
                return std::nullopt;
            offsets[i] = *value;
        }
        const QRectF inner = box.adjusted(offsets[3], offsets[0], -offsets[1], -offsets[2]);
        if (!(inner.width() > 0.0) || !(inner.height() > 0.0))
            return path;
        if (round < 0) {
            path.addRect(inner);
            return path;
        }
        const auto radii = cornerRadii(words.mid(round + 1), box);
        if (!radii)
            return std::nullopt;
        addRoundedRect(path, inner, *radii);
        return path;
    }
    if (name == u"polygon") {
        QList<QStringView> points = QStringView(arguments).split(u',');
        if (!points.isEmpty()) {
            const QStringView first = points.first().trimmed();
            if (first == u"evenodd" || first == u"nonzero") {
                path.setFillRule(first == u"evenodd" ? Qt::OddEvenFill : Qt::WindingFill);
                points.removeFirst();
            } else {
                path.setFillRule(Qt::WindingFill);
            }
        }
        QPolygonF polygon;
        for (QStringView point : points) {
            const QList<QStringView> xy = point.trimmed().split(u' ', Qt::SkipEmptyParts);
            if (xy.size() != 2)
                return std::nullopt;
            const auto x = shapeLength(xy[0], box.width());
            const auto y = shapeLength(xy[1], box.height());
            if (!x || !y)
                return std::nullopt;
            polygon.append(box.topLeft() + QPointF(*x, *y));
        }
        if (polygon.size() >= 3)
            path.addPolygon(polygon);
        path.closeSubpath();
        return path;
    }
    return std::nullopt;
}

std::optional<QRectF> clipRect(QStringView text, const QRectF& viewport)
{
    text = text.trimmed();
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
        if (!length || length->unit != Length::User)
            return std::nullopt;
        offsets[i] = length->value;
    }
    return viewport.adjusted(offsets[3], offsets[0], -offsets[1], -offsets[2]);
}

bool isFinite(const QTransform& t)
{
    return std::isfinite(t.m11()) && std::isfinite(t.m12()) && std::isfinite(t.m21()) && std::isfinite(t.m22())
        && std::isfinite(t.dx()) && std::isfinite(t.dy()) && std::isfinite(t.m13()) && std::isfinite(t.m23())
        && std::isfinite(t.m33());
}

double lengthScale(const QTransform& transform) { return std::sqrt(std::abs(transform.determinant())); }

} // namespace pwsvg
