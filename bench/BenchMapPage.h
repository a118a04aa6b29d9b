#pragma once

// A political world map of the kind drawing programs are handed: country outlines with the
// detail of real coastlines (thousands of vertices a country, many islands a country), each
// filled from a palette and bordered by a thin white line. The map is made here from a seed,
// not kept as a file: 256 countries on a sheet of 1010 x 666 units, the sheet drawn 20 times
// over in a grid of 5 x 4, so 5,120 paths and about 24 MB of path data on 5050 x 2664 units.
//
// The data is written as map files write it: half the countries in absolute coordinates with
// each ring ending on its first point before the close (as geographic data keeps its rings),
// half in relative coordinates with the lines implicit after the move.

#include <QByteArray>
#include <QPointF>
#include <QRandomGenerator>
#include <QString>
#include <QTextStream>

#include <algorithm>
#include <cmath>
#include <vector>

namespace bench {

struct MapPage {
    static constexpr int kSheetWidth = 1010;
    static constexpr int kSheetHeight = 666;
    static constexpr int kColumns = 5;
    static constexpr int kRows = 4;
    static constexpr int kCountries = 256;
    static constexpr int kWidth = kSheetWidth * kColumns; // 5050
    static constexpr int kHeight = kSheetHeight * kRows; // 2664
};

namespace map_detail {

using Ring = std::vector<QPointF>;

// A closed outline of about `vertices` points around `centre`: a rough polygon whose edges are
// split again and again, each middle pushed sideways by a share of the edge's length, as
// coastlines look at every scale.
inline Ring coastline(QRandomGenerator& random, QPointF centre, double radius, int vertices)
{
    const int corners = 7;
    Ring ring;
    for (int k = 0; k < corners; ++k) {
        const double angle = 2 * M_PI * k / corners + random.bounded(0.5);
        const double r = radius * (0.6 + random.bounded(0.6));
        ring.push_back(centre + QPointF(r * std::cos(angle), r * std::sin(angle) * 0.8));
    }
    while (int(ring.size()) * 2 <= vertices) {
        Ring finer;
        finer.reserve(ring.size() * 2);
        for (size_t i = 0; i < ring.size(); ++i) {
            const QPointF a = ring[i];
            const QPointF b = ring[(i + 1) % ring.size()];
            const QPointF d = b - a;
            const double push = (random.bounded(2.0) - 1.0) * 0.35;
            finer.push_back(a);
            finer.push_back((a + b) / 2 + QPointF(-d.y(), d.x()) * push);
        }
        ring = std::move(finer);
    }
    return ring;
}

// The countries of one sheet, each a list of rings (its mainland first, then its islands).
inline std::vector<std::vector<Ring>> countries(QRandomGenerator& random)
{
    std::vector<std::vector<Ring>> result;
    for (int c = 0; c < MapPage::kCountries; ++c) {
        // Few large countries with long coasts, many small ones.
        const double share = std::pow(1.0 - double(c) / MapPage::kCountries, 14.0);
        const int vertices = 40 + int(5600 * share) + int(random.bounded(60));
        const double radius = 6.0 + 90.0 * std::pow(1.0 - double(c) / MapPage::kCountries, 4.0);
        const QPointF centre(radius + random.bounded(MapPage::kSheetWidth - 2 * radius),
                             radius + random.bounded(MapPage::kSheetHeight - 2 * radius));
        std::vector<Ring> rings;
        const int islands = vertices > 2000 ? 10 + int(random.bounded(30)) : int(random.bounded(4));
        const int mainland = islands ? vertices * 7 / 10 : vertices;
        rings.push_back(coastline(random, centre, radius, mainland));
        for (int i = 0; i < islands; ++i) {
            const double angle = random.bounded(2 * M_PI);
            const double distance = radius * (1.1 + random.bounded(0.8));
            const QPointF at = centre + QPointF(distance * std::cos(angle), distance * std::sin(angle));
            rings.push_back(coastline(random, at, radius * (0.03 + random.bounded(0.12)),
                                      std::max(8, (vertices - mainland) / islands)));
        }
        result.push_back(std::move(rings));
    }
    return result;
}

inline void writeAbsolute(QTextStream& d, const std::vector<Ring>& rings, QPointF offset)
{
    for (const Ring& ring : rings) {
        for (size_t i = 0; i <= ring.size(); ++i) {
            const QPointF p = ring[i % ring.size()] + offset;
            d << (i == 0       ? "M"
                      : i == 1 ? " L"
                               : " ")
              << QString::number(p.x(), 'f', 2) << ',' << QString::number(p.y(), 'f', 2);
        }
        d << " Z";
    }
}

inline void writeRelative(QTextStream& d, const std::vector<Ring>& rings, QPointF offset)
{
    // Each step written to three decimals from where the last one left the pen, so that the
    // rounding does not add up along the coast.
    QPointF pen;
    for (const Ring& ring : rings) {
        QPointF ringStart;
        for (size_t i = 0; i < ring.size(); ++i) {
            const QPointF target = ring[i] + offset;
            const double dx = std::round((target.x() - pen.x()) * 1000) / 1000;
            const double dy = std::round((target.y() - pen.y()) * 1000) / 1000;
            d << (i == 0 ? "m" : " ") << QString::number(dx, 'g', 10) << ',' << QString::number(dy, 'g', 10);
            pen += QPointF(dx, dy);
            if (i == 0)
                ringStart = pen;
        }
        d << 'z';
        pen = ringStart; // a close takes the pen back to the ring's start
    }
}

} // namespace map_detail

// The whole map as an SVG document.
inline QByteArray worldMapDocument()
{
    QRandomGenerator random(5050);
    const std::vector<std::vector<map_detail::Ring>> sheet = map_detail::countries(random);
    const char* palette[] = {"#f2d7a6", "#c9e4b4", "#b7d3ea", "#f4b9b2", "#e3c9ef", "#fbe7a1", "#cfe8e0", "#f6cfa0"};
    QByteArray svg;
    QTextStream out(&svg);
    out << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << MapPage::kWidth << "\" height=\"" << MapPage::kHeight
        << "\" viewBox=\"0 0 " << MapPage::kWidth << ' ' << MapPage::kHeight << "\">\n"
        << "<rect width=\"" << MapPage::kWidth << "\" height=\"" << MapPage::kHeight << "\" fill=\"#a9cce3\"/>\n";
    for (int row = 0; row < MapPage::kRows; ++row) {
        for (int column = 0; column < MapPage::kColumns; ++column) {
            const QPointF offset(column * MapPage::kSheetWidth, row * MapPage::kSheetHeight);
            for (size_t c = 0; c < sheet.size(); ++c) {
                out << "<path fill=\"" << palette[(c * 5 + size_t(row + column)) % std::size(palette)]
                    << "\" stroke=\"#ffffff\" stroke-width=\"0.4\" d=\"";
                if (c % 2 == 0)
                    map_detail::writeAbsolute(out, sheet[c], offset);
                else
                    map_detail::writeRelative(out, sheet[c], offset);
                out << "\"/>\n";
            }
        }
    }
    out << "</svg>\n";
    out.flush();
    return svg;
}

} // namespace bench
