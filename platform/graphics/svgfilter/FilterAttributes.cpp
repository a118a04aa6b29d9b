/*
 * Reads an element's attributes as trimmed strings and turns them into finite numbers, number
 * lists, fractions, colours and a colour-space flag. The static parsers do the text work, and the
 * member readers first check that the attribute exists. An absent attribute and an unparseable one
 * both come back as nullopt, and only the fallback overloads turn either into a default.
 */
#include "platform/graphics/svgfilter/FilterAttributes.h"

#include <QRegularExpression>

#include <cmath>

namespace pf::svgfilter {

// The found value is trimmed, but the fallback is returned exactly as given.
QString FilterAttributes::text(const QString& name, const QString& fallback) const
{
    auto found = element_.attributes.constFind(name);
    return found == element_.attributes.constEnd() ? fallback : found->trimmed();
}

std::optional<double> FilterAttributes::parseNumber(QStringView text)
{
    bool ok = false;
    double value = text.trimmed().toDouble(&ok);
    // Non-finite results are refused as well as unreadable ones, so callers never get an infinity
    // or NaN from here.
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<QList<double>> FilterAttributes::parseNumbers(QStringView text)
{
    static const QRegularExpression separators(QStringLiteral("[\\s,]+"));
    QList<double> values;
    const QString trimmed = text.trimmed().toString();
    // Empty or blank text is an empty list, not a failure; one bad item, as in "1 x 2", fails the
    // whole list.
    if (trimmed.isEmpty())
        return values;
    for (const QString& item : trimmed.split(separators, Qt::SkipEmptyParts)) {
        auto value = parseNumber(item);
        if (!value)
            return std::nullopt;
        values.append(*value);
    }
    return values;
}

std::optional<double> FilterAttributes::number(const QString& name) const
{
    if (!has(name))
        return std::nullopt;
    return parseNumber(text(name));
}

double FilterAttributes::number(const QString& name, double fallback) const
{
    // An unparseable value falls back just as an absent one does.
    return number(name).value_or(fallback);
}

std::optional<QList<double>> FilterAttributes::numbers(const QString& name) const
{
    if (!has(name))
        return std::nullopt;
    return parseNumbers(text(name));
}

std::optional<double> FilterAttributes::fraction(const QString& name) const
{
    if (!has(name))
        return std::nullopt;
    QString value = text(name);
    // A percentage is divided by 100 without clamping: "150%" gives 1.5, and "%" alone fails.
    if (value.endsWith(u'%')) {
        auto percent = parseNumber(QStringView(value).chopped(1));
        if (!percent)
            return std::nullopt;
        return *percent / 100.0;
    }
    return parseNumber(value);
}

std::optional<QColor> FilterAttributes::parseColor(QStringView text)
{
    const QString value = text.trimmed().toString().toLower();
    // Both keywords give fully transparent black.
    if (value == u"transparent" || value == u"none")
        return QColor(0, 0, 0, 0);
    static const QRegularExpression functional(QStringLiteral("^(rgba?|hsla?)\\(([^)]*)\\)$"));
    auto match = functional.match(value);
    if (match.hasMatch()) {
        static const QRegularExpression separators(QStringLiteral("[\\s,/]+"));
        QStringList parts = match.captured(2).trimmed().split(separators, Qt::SkipEmptyParts);
        // Three parts are the colour channels; a fourth is alpha, which otherwise stays at the 1
        // set in channels.
        if (parts.size() != 3 && parts.size() != 4)
            return std::nullopt;
        const bool hsl = match.captured(1).startsWith(u'h');
        double channels[4] = {0, 0, 0, 1};
        for (int i = 0; i < parts.size(); ++i) {
            QString part = parts[i];
            bool percent = part.endsWith(u'%');
            if (percent)
                part.chop(1);
            if (hsl && i == 0 && part.endsWith(QStringLiteral("deg")))
                part.chop(3);
            auto number = parseNumber(part);
            if (!number)
                return std::nullopt;
            double v = *number;
            // Alpha is a 0..1 value or a percentage. Hsl saturation and lightness are always
            // divided by 100, with or without the sign. Rgb percentages scale to 0..255, so "50%"
            // gives 127.5, which is rounded to 128 below.
            if (i == 3)
                v = percent ? v / 100.0 : v;
            else if (hsl)
                v = i == 0 ? v : v / 100.0;
            else
                v = percent ? v * 255.0 / 100.0 : v;
            channels[i] = v;
        }
        double alpha = std::clamp(channels[3], 0.0, 1.0);
        if (hsl) {
            // The hue wraps into 0..360, so -30 becomes 330.
            double hue = std::fmod(channels[0], 360.0);
            if (hue < 0)
                hue += 360.0;
            return QColor::fromHslF(float(hue / 360.0), float(std::clamp(channels[1], 0.0, 1.0)),
                                    float(std::clamp(channels[2], 0.0, 1.0)), float(alpha));
        }
        auto channel = [](double v) { return int(std::lround(std::clamp(v, 0.0, 255.0))); };
        return QColor(channel(channels[0]), channel(channels[1]), channel(channels[2]),
                      int(std::lround(alpha * 255.0)));
    }
    // Anything else, such as names or hex forms, is left to QColor's parser after lowercasing.
    QColor color = QColor::fromString(value);
    if (!color.isValid())
        return std::nullopt;
    return color;
}

QColor FilterAttributes::color(const QString& colorName, const QString& opacityName, const QColor& fallback) const
{
    // An unreadable colour falls back, and the opacity then multiplies whatever alpha it has:
    // alpha 0.5 with opacity 50% gives 0.25. An unreadable opacity leaves the alpha alone.
    QColor color = has(colorName) ? parseColor(text(colorName)).value_or(fallback) : fallback;
    if (has(opacityName)) {
        auto opacity = fraction(opacityName);
        if (opacity)
            color.setAlphaF(float(color.alphaF() * std::clamp(*opacity, 0.0, 1.0)));
    }
    return color;
}

bool FilterAttributes::linearRgb() const
{
    // The value is compared exactly after trimming, so an absent attribute or any other spelling
    // counts as linear.
    return text(QStringLiteral("color-interpolation-filters")) != u"sRGB";
}

} // namespace pf::svgfilter
