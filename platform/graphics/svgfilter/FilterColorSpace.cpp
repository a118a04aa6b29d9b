/*
 * Converts premultiplied 8-bit pictures and single colours between sRGB and linearRGB through
 * 256-entry tables of the sRGB transfer curve, each built once on first use. For whole pictures,
 * each table is folded together with unpremultiply and premultiply into one 65536-entry lookup
 * indexed by alpha and channel. The conversion then walks that lookup over the picture, range of
 * rows by range of rows.
 */
#include "platform/graphics/svgfilter/FilterColorSpace.h"

#include "platform/graphics/svgfilter/ParallelRows.h"

#include <QColor>

#include <array>
#include <cmath>
#include <vector>

namespace pf::svgfilter {

namespace {

using Table = std::array<quint8, 256>;

Table makeTable(bool toLinear)
{
    Table table{};
    for (int i = 0; i < 256; ++i) {
        double c = i / 255.0;
        double v;
        // The sRGB curve in each direction; for example, 128 gives c ≈ 0.502 and linear ≈ 0.216,
        // which is stored as 55.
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

// For each alpha and premultiplied channel value, the converted premultiplied value: the
// unpremultiply, table and premultiply steps folded into one lookup.
using PremultipliedTable = std::vector<quint8>;

PremultipliedTable makePremultipliedTable(const Table& table)
{
    PremultipliedTable folded(256 * 256, 0);
    // The alpha 0 block stays zero; convert skips such pixels, so it is never read.
    for (int a = 1; a < 256; ++a) {
        for (int c = 0; c < 256; ++c) {
            // A rounded unpremultiply, capped at 255 for channels above alpha. For a=128 and c=64:
            // plain is 128, the linear table gives 55, and (55*128+127)/255 stores 28.
            const int plain = std::min(255, (c * 255 + a / 2) / a);
            folded[size_t(a * 256 + c)] = quint8((table[size_t(plain)] * a + 127) / 255);
        }
    }
    return folded;
}

void convert(QImage& image, const PremultipliedTable& folded)
{
    const int width = image.width();
    parallelRows(image.height(), width, [&](int first, int last) {
        for (int y = first; y < last; ++y) {
            auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < width; ++x) {
                const QRgb p = row[x];
                const uint a = qAlpha(p);
                if (a == 0)
                    continue;
                // The pixel's alpha selects its 256-entry block of the folded table; alpha itself
                // is written back unchanged.
                const quint8* t = folded.data() + a * 256;
                row[x] = (a << 24) | (uint(t[qRed(p)]) << 16) | (uint(t[qGreen(p)]) << 8) | t[qBlue(p)];
            }
        }
    });
}

const PremultipliedTable& foldedLinear()
{
    static const PremultipliedTable table = makePremultipliedTable(linearTable());
    return table;
}

const PremultipliedTable& foldedSrgb()
{
    static const PremultipliedTable table = makePremultipliedTable(srgbTable());
    return table;
}

} // namespace

void FilterColorSpace::toLinear(QImage& image)
{
    convert(image, foldedLinear());
}

void FilterColorSpace::toSrgb(QImage& image)
{
    convert(image, foldedSrgb());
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
    // Alpha is passed through; only the colour channels go through the table.
    return QColor(linearFromSrgb(quint8(c.red())), linearFromSrgb(quint8(c.green())), linearFromSrgb(quint8(c.blue())),
                  c.alpha());
}

} // namespace pf::svgfilter
