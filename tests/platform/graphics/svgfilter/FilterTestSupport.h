#pragma once

#include "platform/graphics/svgfilter/SvgFilter.h"

#include <QImage>

#include <initializer_list>
#include <utility>

namespace filtertest {

using pf::svgfilter::Element;

using Attributes = std::initializer_list<std::pair<const char*, const char*>>;

inline Element element(const char* name, Attributes attributes = {}, QList<Element> children = {})
{
    Element e{QString::fromLatin1(name), {}, std::move(children)};
    for (const auto& [key, value] : attributes)
        e.attributes.insert(QString::fromLatin1(key), QString::fromLatin1(value));
    return e;
}

// A primitive working in sRGB, so that expected values follow the formulas directly.
inline Element srgb(const char* name, Attributes attributes = {}, QList<Element> children = {})
{
    Element e = element(name, attributes, std::move(children));
    e.attributes.insert(QStringLiteral("color-interpolation-filters"), QStringLiteral("sRGB"));
    return e;
}

// A filter whose region is the whole user rectangle 0,0 w x h.
inline Element wholeFilter(QList<Element> primitives, int w = 20, int h = 20)
{
    Element f = element("filter", {{"filterUnits", "userSpaceOnUse"}, {"x", "0"}, {"y", "0"}}, std::move(primitives));
    f.attributes.insert(QStringLiteral("width"), QString::number(w));
    f.attributes.insert(QStringLiteral("height"), QString::number(h));
    return f;
}

// A source picture of w x h user units at `scale` pixels per unit, filled with `fill`.
inline pf::svgfilter::Source source(QColor fill, int w = 20, int h = 20, double scale = 1)
{
    pf::svgfilter::Source s;
    s.graphic = QImage(int(w * scale), int(h * scale), QImage::Format_ARGB32_Premultiplied);
    s.graphic.fill(fill);
    s.userRect = QRectF(0, 0, w, h);
    s.boundingBox = QRectF(0, 0, w, h);
    s.scaleX = s.scaleY = scale;
    return s;
}

inline QImage run(const QList<Element>& primitives, const pf::svgfilter::Source& s)
{
    return pf::svgfilter::runChain({wholeFilter(primitives, int(s.userRect.width()), int(s.userRect.height()))}, s);
}

// A pixel as r, g, b, a (premultiplied, as stored).
struct Px {
    int r, g, b, a;
    friend bool operator==(const Px&, const Px&) = default;
};

inline Px px(const QImage& image, int x, int y)
{
    const QRgb p = reinterpret_cast<const QRgb*>(image.constScanLine(y))[x];
    return {qRed(p), qGreen(p), qBlue(p), qAlpha(p)};
}

inline std::ostream& operator<<(std::ostream& out, const Px& p)
{
    return out << "(" << p.r << "," << p.g << "," << p.b << "," << p.a << ")";
}

inline bool near(const Px& a, const Px& b, int tolerance = 1)
{
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance
        && std::abs(a.a - b.a) <= tolerance;
}

} // namespace filtertest
