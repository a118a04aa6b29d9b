#pragma once

#include "platform/graphics/svgfilter/SvgFilter.h"

#include <QList>
#include <QString>

#include <optional>

namespace pf::svgfilter {

// Reading a filter element's attribute values as the file wrote them. A value that does not
// parse answers nullopt (or the default given), never a non-finite number.
class FilterAttributes {
public:
    explicit FilterAttributes(const Element& element) : element_(element) { }

    bool has(const QString& name) const { return element_.attributes.contains(name); }
    QString text(const QString& name, const QString& fallback = {}) const;
    std::optional<double> number(const QString& name) const;
    double number(const QString& name, double fallback) const;
    // A list of numbers separated by spaces or commas; nullopt when any item does not parse.
    std::optional<QList<double>> numbers(const QString& name) const;
    // A number, or a percentage answered as a fraction (50% => 0.5).
    std::optional<double> fraction(const QString& name) const;
    // A colour attribute with its opacity attribute applied (flood-color/flood-opacity).
    QColor color(const QString& colorName, const QString& opacityName, const QColor& fallback) const;
    // True for color-interpolation-filters other than sRGB.
    bool linearRgb() const;

    static std::optional<double> parseNumber(QStringView text);
    static std::optional<QList<double>> parseNumbers(QStringView text);
    static std::optional<QColor> parseColor(QStringView text);

private:
    const Element& element_;
};

} // namespace pf::svgfilter
