/*
 * Parses a CSS filter property value into a chain of elements: url(...) references become "url"
 * elements carrying href, and each filter function becomes a synthetic filter element holding the
 * primitives that reproduce it. Parsing walks the value function by function, cutting each
 * argument at its matching parenthesis and handing it to function(). function() reads lengths,
 * angles, amounts and colours and builds the primitives with the helpers above it. Each synthetic
 * filter records its outset, which region() later reads back to grow the bounding box. Any
 * unreadable function makes the whole value fail.
 */
#include "platform/graphics/svgfilter/FilterFunctions.h"

#include "platform/graphics/svgfilter/ColorFilters.h"
#include "platform/graphics/svgfilter/FilterAttributes.h"

#include <QRegularExpression>

#include <cmath>

namespace pf::svgfilter {

namespace {

QString number(double v)
{
    // Twelve significant digits keep values close when they are written into attributes and parsed
    // back by FilterAttributes.
    return QString::number(v, 'g', 12);
}

Element primitive(const QString& name, std::initializer_list<std::pair<QString, QString>> attributes)
{
    Element element{name, {}, {}};
    for (const auto& [key, value] : attributes)
        element.attributes.insert(key, value);
    // Every built primitive is marked sRGB, so FilterAttributes::linearRgb answers false and the
    // steps work on sRGB pixels.
    element.attributes.insert(QStringLiteral("color-interpolation-filters"), QStringLiteral("sRGB"));
    return element;
}

Element functionFilter(const QString& function, const QList<Element>& primitives, double left = 0, double top = 0,
                       double right = 0, double bottom = 0)
{
    Element filter{QStringLiteral("filter"), {}, primitives};
    filter.attributes.insert(QStringLiteral("function"), function);
    // Four numbers in the order left, top, right, bottom, as region() expects; anything else there
    // leaves the region at the bounding box.
    filter.attributes.insert(
        QStringLiteral("outset"),
        QStringLiteral("%1 %2 %3 %4").arg(number(left), number(top), number(right), number(bottom)));
    return filter;
}

Element colorMatrix(const QString& function, const QList<double>& values)
{
    QStringList texts;
    for (double v : values)
        texts.append(number(v));
    return functionFilter(function,
                          {primitive(QStringLiteral("feColorMatrix"),
                                     {{QStringLiteral("type"), QStringLiteral("matrix")},
                                      {QStringLiteral("values"), texts.join(u' ')}})});
}

Element transfer(const QString& function, const QList<Element>& functions)
{
    Element element = primitive(QStringLiteral("feComponentTransfer"), {});
    element.children = functions;
    return functionFilter(function, {element});
}

Element channelFunctions(const QString& channel, std::initializer_list<std::pair<QString, QString>> attributes)
{
    Element element{QStringLiteral("feFunc") + channel, {}, {}};
    for (const auto& [key, value] : attributes)
        element.attributes.insert(key, value);
    return element;
}

// An amount: a number or a percentage, 1 when absent; nullopt when negative or unreadable.
std::optional<double> amount(const QString& text)
{
    // An empty argument means the full effect, so grayscale() is grayscale(1). A percentage is
    // divided by 100, so "50%" gives 0.5. Values above 1 are kept here and capped only by the
    // functions that cap them.
    if (text.isEmpty())
        return 1.0;
    std::optional<double> v;
    if (text.endsWith(u'%')) {
        v = FilterAttributes::parseNumber(QStringView(text).chopped(1));
        if (v)
            *v /= 100.0;
    } else {
        v = FilterAttributes::parseNumber(text);
    }
    if (!v || *v < 0)
        return std::nullopt;
    return v;
}

std::optional<double> angleInDegrees(const QString& text)
{
    if (text.isEmpty())
        return 0.0;
    // grad is tried before rad because every grad value also ends in rad; 1 grad is 0.9 degrees,
    // so "100grad" gives 90.
    static const QList<std::pair<QString, double>> units = {{QStringLiteral("deg"), 1.0},
                                                            {QStringLiteral("grad"), 0.9},
                                                            {QStringLiteral("rad"), 180.0 / M_PI},
                                                            {QStringLiteral("turn"), 360.0}};
    for (const auto& [unit, factor] : units) {
        if (text.endsWith(unit)) {
            auto v = FilterAttributes::parseNumber(QStringView(text).chopped(unit.size()));
            if (!v)
                return std::nullopt;
            return *v * factor;
        }
    }
    // A number without a unit is accepted only when it is zero.
    auto v = FilterAttributes::parseNumber(text);
    if (v && *v == 0)
        return 0.0;
    return std::nullopt;
}

// Splits drop-shadow()'s arguments into words, keeping a colour function such as rgb(...) whole.
QStringList words(const QString& text)
{
    QStringList out;
    QString current;
    int depth = 0;
    // Depth counts open parentheses, so spaces inside a colour function do not split it: "2px 3px
    // rgb(0 0 0 / 50%)" gives three words.
    for (QChar c : text) {
        if (c == u'(')
            ++depth;
        if (c == u')')
            --depth;
        if (c.isSpace() && depth == 0) {
            if (!current.isEmpty())
                out.append(current);
            current.clear();
            continue;
        }
        current.append(c);
    }
    if (!current.isEmpty())
        out.append(current);
    return out;
}

std::optional<Element> function(const QString& name, const QString& argument, const QColor& currentColor,
                                double fontSize)
{
    const QString arg = argument.trimmed();
    if (name == u"blur") {
        // An empty blur() is a zero radius; negative radii fail.
        std::optional<double> radius = arg.isEmpty() ? 0.0 : FilterFunctions::parseLength(arg, fontSize);
        if (!radius || *radius < 0)
            return std::nullopt;
        // The blur's effect is taken to reach three standard deviations past the box on every
        // side.
        const double reach = 3 * *radius;
        return functionFilter(
            name, {primitive(QStringLiteral("feGaussianBlur"), {{QStringLiteral("stdDeviation"), number(*radius)}})},
            reach, reach, reach, reach);
    }
    if (name == u"drop-shadow") {
        QStringList parts = words(arg);
        QColor color = currentColor;
        QList<double> lengths;
        bool colorSeen = false;
        // Each word is tried as a length first; a word that does not parse as one must be the
        // colour.
        for (int i = 0; i < parts.size(); ++i) {
            if (auto length = FilterFunctions::parseLength(parts[i], fontSize)) {
                lengths.append(*length);
                continue;
            }
            // One colour, before or after the lengths, never between them.
            if (colorSeen || (!lengths.isEmpty() && i != parts.size() - 1))
                return std::nullopt;
            auto parsed = parts[i].compare(QStringLiteral("currentColor"), Qt::CaseInsensitive) == 0
                ? std::optional<QColor>(currentColor)
                : FilterAttributes::parseColor(parts[i]);
            if (!parsed)
                return std::nullopt;
            color = *parsed;
            colorSeen = true;
        }
        // Zero, two or three lengths are allowed: the offsets, then the optional blur. One length
        // or four fail.
        if (lengths.size() != 0 && lengths.size() != 2 && lengths.size() != 3)
            return std::nullopt;
        const double dx = lengths.size() >= 2 ? lengths[0] : 0;
        const double dy = lengths.size() >= 2 ? lengths[1] : 0;
        const double blur = lengths.size() == 3 ? lengths[2] : 0;
        if (blur < 0)
            return std::nullopt;
        // The colour goes into flood-color as rgba text with its alpha, so
        // FilterAttributes::parseColor reads back the same channels.
        const QString flood = QStringLiteral("rgba(%1,%2,%3,%4)")
                                  .arg(color.red())
                                  .arg(color.green())
                                  .arg(color.blue())
                                  .arg(number(color.alphaF()));
        // The reach is shifted by the offset on each side. With blur 2 and dx 5, the reach of 6
        // gives a left outset of 1 and a right outset of 11. A side the shadow does not reach
        // stays at 0.
        const double reach = 3 * blur;
        return functionFilter(name,
                              {primitive(QStringLiteral("feDropShadow"),
                                         {{QStringLiteral("dx"), number(dx)},
                                          {QStringLiteral("dy"), number(dy)},
                                          {QStringLiteral("stdDeviation"), number(blur)},
                                          {QStringLiteral("flood-color"), flood}})},
                              std::max(0.0, reach - dx), std::max(0.0, reach - dy), std::max(0.0, reach + dx),
                              std::max(0.0, reach + dy));
    }
    if (name == u"hue-rotate") {
        auto degrees = angleInDegrees(arg);
        if (!degrees)
            return std::nullopt;
        return functionFilter(name,
                              {primitive(QStringLiteral("feColorMatrix"),
                                         {{QStringLiteral("type"), QStringLiteral("hueRotate")},
                                          {QStringLiteral("values"), number(*degrees)}})});
    }
    // Every remaining function, and any unknown name, needs a valid amount; an unknown name then
    // falls through to nullopt.
    auto a = amount(arg);
    if (!a)
        return std::nullopt;
    double v = *a;
    if (name == u"grayscale") {
        // g runs from 1 at amount 0 down to 0 at amount 1 or more. With g = 1 each row reduces to
        // the identity (0.2126 + 0.7874 = 1); with g = 0 every row holds the same luminance
        // weights.
        const double g = 1 - std::min(v, 1.0);
        return colorMatrix(name,
                           // clang-format off
                           {
                               0.2126 + 0.7874 * g, 0.7152 - 0.7152 * g, 0.0722 - 0.0722 * g, 0, 0,
                               0.2126 - 0.2126 * g, 0.7152 + 0.2848 * g, 0.0722 - 0.0722 * g, 0, 0,
                               0.2126 - 0.2126 * g, 0.7152 - 0.7152 * g, 0.0722 + 0.9278 * g, 0, 0,
                               0, 0, 0, 1, 0
                           });
        // clang-format on
    }
    if (name == u"sepia") {
        // The same blend as grayscale: s = 1 leaves the colour unchanged, and s = 0 gives the full
        // sepia matrix.
        const double s = 1 - std::min(v, 1.0);
        return colorMatrix(name,
                           // clang-format off
                           {
                               0.393 + 0.607 * s, 0.769 - 0.769 * s, 0.189 - 0.189 * s, 0, 0,
                               0.349 - 0.349 * s, 0.686 + 0.314 * s, 0.168 - 0.168 * s, 0, 0,
                               0.272 - 0.272 * s, 0.534 - 0.534 * s, 0.131 + 0.869 * s, 0, 0,
                               0, 0, 0, 1, 0
                           });
        // clang-format on
    }
    if (name == u"saturate") {
        // Amounts above 1 are passed on uncapped, unlike grayscale and sepia.
        const ColorFilters::Matrix m = ColorFilters::saturateMatrix(v);
        return colorMatrix(name, QList<double>(m.begin(), m.end()));
    }
    if (name == u"invert") {
        v = std::min(v, 1.0);
        // A two-entry table maps 0 to v and 1 to 1 - v. Amount 1 gives "1 0", full inversion;
        // amount 0 gives "0 1", the identity.
        const QString table = number(v) + u' ' + number(1 - v);
        QList<Element> channels;
        for (const char* c : {"R", "G", "B"})
            channels.append(channelFunctions(
                QString::fromLatin1(c),
                {{QStringLiteral("type"), QStringLiteral("table")}, {QStringLiteral("tableValues"), table}}));
        return transfer(name, channels);
    }
    if (name == u"opacity") {
        v = std::min(v, 1.0);
        // Only alpha is remapped, by the table "0 v", which scales it by v.
        return transfer(name,
                        {channelFunctions(QStringLiteral("A"),
                                          {{QStringLiteral("type"), QStringLiteral("table")},
                                           {QStringLiteral("tableValues"), QStringLiteral("0 ") + number(v)}})});
    }
    if (name == u"brightness" || name == u"contrast") {
        // Both are linear with slope v. Contrast's intercept keeps mid-grey fixed: 0.5 * v + 0.5 -
        // 0.5 * v = 0.5.
        const QString intercept = number(name == u"contrast" ? 0.5 - 0.5 * v : 0);
        QList<Element> channels;
        for (const char* c : {"R", "G", "B"})
            channels.append(channelFunctions(QString::fromLatin1(c),
                                             {{QStringLiteral("type"), QStringLiteral("linear")},
                                              {QStringLiteral("slope"), number(v)},
                                              {QStringLiteral("intercept"), intercept}}));
        return transfer(name, channels);
    }
    return std::nullopt;
}

} // namespace

std::optional<double> FilterFunctions::parseLength(QStringView text, double fontSize)
{
    // A missing or unusable font size falls back to 16, which em and ex then scale by.
    if (!std::isfinite(fontSize) || fontSize <= 0)
        fontSize = 16.0;
    // The factors use 96 user units per inch: "2mm" gives 2 * 96 / 25.4 ≈ 7.56, and "1em" gives
    // the font size.
    const QList<std::pair<QString, double>> units = {
        {QStringLiteral("em"), fontSize},    {QStringLiteral("ex"), fontSize / 2}, {QStringLiteral("px"), 1.0},
        {QStringLiteral("mm"), 96.0 / 25.4}, {QStringLiteral("cm"), 96.0 / 2.54},  {QStringLiteral("in"), 96.0},
        {QStringLiteral("pt"), 96.0 / 72.0}, {QStringLiteral("pc"), 16.0},         {QStringLiteral("Q"), 96.0 / 101.6}};
    for (const auto& [unit, factor] : units) {
        if (text.endsWith(unit)) {
            auto v = FilterAttributes::parseNumber(text.chopped(unit.size()));
            // A unit with no number before it, such as "px", fails.
            if (!v || text.chopped(unit.size()).trimmed().isEmpty())
                return std::nullopt;
            return *v * factor;
        }
    }
    // A bare number is taken in user units, as SVG attributes allow.
    return FilterAttributes::parseNumber(text);
}

std::optional<Chain> FilterFunctions::parse(QStringView value, const QColor& currentColor, double fontSize)
{
    const QString text = value.trimmed().toString();
    Chain chain;
    // No filter is an empty chain, which is distinct from the nullopt given for a value that fails
    // to parse.
    if (text.isEmpty() || text == u"none")
        return chain;
    int position = 0;
    // \G anchors each match at the current position, so any text between functions that is not a
    // function head fails the value.
    static const QRegularExpression head(QStringLiteral("\\G\\s*([a-zA-Z-]+)\\("));
    while (position < text.size()) {
        // Only whitespace left ends the walk.
        if (text.mid(position).trimmed().isEmpty())
            break;
        auto match = head.match(text, position);
        if (!match.hasMatch())
            return std::nullopt;
        const QString name = match.captured(1).toLower();
        // The argument runs to the matching parenthesis (colours may nest their own).
        int depth = 1;
        int i = match.capturedEnd();
        // The loop stops one past the matching ')'. For "blur(2px)", the head ends at 5 and the
        // ')' is at 8, so i ends at 9 and the argument is text.mid(5, 3), which is "2px".
        for (; i < text.size() && depth > 0; ++i) {
            if (text[i] == u'(')
                ++depth;
            else if (text[i] == u')')
                --depth;
        }
        // An unclosed parenthesis fails the whole value.
        if (depth != 0)
            return std::nullopt;
        const QString argument = text.mid(match.capturedEnd(), i - 1 - match.capturedEnd());
        position = i;
        if (name == u"url") {
            QString reference = argument.trimmed();
            // Matching single or double quotes around the reference are removed.
            if (reference.size() >= 2 && (reference.front() == u'"' || reference.front() == u'\'')
                && reference.back() == reference.front())
                reference = reference.mid(1, reference.size() - 2);
            chain.append(Element{QStringLiteral("url"), {{QStringLiteral("href"), reference.trimmed()}}, {}});
            continue;
        }
        auto element = function(name, argument, currentColor, fontSize);
        if (!element)
            return std::nullopt;
        chain.append(*element);
    }
    return chain;
}

bool FilterFunctions::isFunctionFilter(const Element& filter)
{
    // The test is only for the "function" attribute that functionFilter sets.
    return filter.attributes.contains(QStringLiteral("function"));
}

std::optional<QRectF> FilterFunctions::region(const Element& filter, const QRectF& boundingBox)
{
    auto outset = FilterAttributes(filter).numbers(QStringLiteral("outset"));
    // The answer always has a value: a missing or malformed outset leaves the bounding box
    // unchanged.
    if (!outset || outset->size() != 4)
        return boundingBox;
    // Left and top outsets grow the box leftwards and upwards; right and bottom outsets grow it
    // rightwards and downwards.
    return boundingBox.adjusted(-outset->at(0), -outset->at(1), outset->at(2), outset->at(3));
}

} // namespace pf::svgfilter
