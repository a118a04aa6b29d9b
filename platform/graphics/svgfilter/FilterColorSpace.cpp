#include "platform/graphics/svgfilter/FilterColorSpace.h"

#include <QColor>

#include <array>
#include <cmath>

namespace pf::svgfilter {

namespace {

using Table = std::array<quint8, 256>;

Table makeTable(bool toLinear)
{
    Table table{};
    for (int i = 0; i < 256; ++i) {
        double c = i / 255.0;
        double v;
        if (toLinear)
            v = c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
        else
            v = c <= 0.0031308 ? c * 12.92 : 1.055 * std::pow(c, 1.0 / 2.4) - 0.055;
        table[i] = quint8(std::lround(std::clamp(v, 0.0, 1.0) * 255.0));
    }
    return table;
}

const Table& linearTable()
{
    static const Table table = makeTable(true);
    return table;
}

const Table& srgbTable()
{
    static const Table table = makeTable(false);
    return table;
}

void convert(QImage& image, const Table& table)
{
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            QRgb p = row[x];
            int a = qAlpha(p);
            if (a == 0)
                continue;
            if (a == 255) {
                row[x] = qRgba(table[qRed(p)], table[qGreen(p)], table[qBlue(p)], 255);
                continue;
            }
            QRgb plain = qUnpremultiply(p);
            row[x] = qPremultiply(qRgba(table[qRed(plain)], table[qGreen(plain)],
                                        table[qBlue(plain)], a));
        }
    }
}

} // namespace

void FilterColorSpace::toLinear(QImage& image)
{
    convert(image, linearTable());
}

void FilterColorSpace::toSrgb(QImage& image)
{
    convert(image, srgbTable());
}

quint8 FilterColorSpace::linearFromSrgb(quint8 value)
{
    return linearTable()[value];
}

quint8 FilterColorSpace::srgbFromLinear(quint8 value)
{
    return srgbTable()[value];
}

QColor FilterColorSpace::linearColor(const QColor& srgb)
{
    QColor c = srgb.toRgb();
    return QColor(linearFromSrgb(quint8(c.red())), linearFromSrgb(quint8(c.green())),
                  linearFromSrgb(quint8(c.blue())), c.alpha());
}

} // namespace pf::svgfilter
