#pragma once

#include <QImage>

namespace pf::svgfilter {

// Moving premultiplied pictures between sRGB and linearRGB, 8 bits a channel: colours are
// unpremultiplied, converted through a table and premultiplied again; alpha is kept.
class FilterColorSpace {
public:
    static void toLinear(QImage& image);
    static void toSrgb(QImage& image);
    static quint8 linearFromSrgb(quint8 value);
    static quint8 srgbFromLinear(quint8 value);
    static QColor linearColor(const QColor& srgb);
};

} // namespace pf::svgfilter
