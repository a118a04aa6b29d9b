/*
 * Checks a strip-by-strip polygon filler against Qt's antialiased non-zero fill over the same
 * background, allowing per-channel differences only where slanted edges cross pixels. bothWays
 * fills once with the engine. It then flattens the polygons into one point array plus start
 * offsets and calls the filler once for each band of rows on a copy of the background. largestMove
 * reports the largest channel difference. Other tests check that a clip rectangle leaves outside
 * pixels untouched and that blend matches the engine at partial coverage.
 */
#include "platform/graphics/StripFiller.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <vector>

namespace {

using Polygon = std::vector<QPointF>;

// The polygons filled by the raster engine (antialiased, non-zero) and by the filler, a strip
// of `rows` rows at a time, over the same background.
std::pair<QImage, QImage> bothWays(const QSize& size, const std::vector<Polygon>& polygons, const QColor& colour,
                                   QRgb background, int rows)
{
    QImage engine(size, QImage::Format_ARGB32_Premultiplied);
    engine.fill(background);
    // The copy shares data with engine until filled.bits() detaches it, so the filler writes only
    // its own image.
    QImage filled = engine;
    {
        QPainterPath path;
        // The winding (non-zero) rule makes overlapping loops of one turn cover once, while a loop
        // wound the other way cuts a hole.
        path.setFillRule(Qt::WindingFill);
        for (const Polygon& polygon : polygons)
            path.addPolygon(QPolygonF(QList<QPointF>(polygon.begin(), polygon.end())));
        QPainter painter(&engine);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(path, colour);
    }
    // Two 4-point polygons give eight points and starts {0, 4}; each start is the index of a
    // polygon's first point.
    std::vector<QPointF> points;
    std::vector<size_t> starts;
    for (const Polygon& polygon : polygons) {
        starts.push_back(points.size());
        points.insert(points.end(), polygon.begin(), polygon.end());
    }
    // The colour is premultiplied to match the image format.
    pf::StripFiller filler(filled.bits(), filled.bytesPerLine(), size.width(), size.height(),
                           qPremultiply(colour.rgba()));
    // Every strip is given all the edges: those outside its rows must change nothing in it.
    for (int top = 0; top < size.height(); top += rows)
        filler.fill(points.data(), points.size(), starts.data(), starts.size(), top, rows);
    return {engine, filled};
}

// The largest absolute difference in any of the four channels over every pixel. The images must be
// the same size.
int largestMove(const QImage& a, const QImage& b)
{
    int largest = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            largest = std::max({largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
        }
    return largest;
}

TEST(StripFillerTest, CoversPixelsAsTheEngineDoes)
{
    const QSize size(64, 48);
    struct Case {
        const char* name;
        std::vector<Polygon> polygons;
        int largest; // the engine rounds where slanted edges cross cells; level and upright edges match exactly
    };
    const Case cases[] = {
        {"rectangle on fractional edges", {{{5.25, 3.5}, {40.75, 3.5}, {40.75, 30.25}, {5.25, 30.25}}}, 0},
        {"triangle with slanted edges", {{{3, 2}, {60, 20}, {12, 45.5}}}, 2},
        {"shallow edge across many pixels", {{{0.5, 10}, {63.5, 12.75}, {63.5, 20}, {0.5, 20}}}, 2},
        {"overlapping loops of the same turn", // winding two counts as covered once
         {{{4, 4}, {30, 4}, {30, 30}, {4, 30}}, {{20, 20}, {50, 20}, {50, 44}, {20, 44}}},
         0},
        {"a hole wound the other way",
         {{{4, 4}, {60, 4}, {60, 44}, {4, 44}}, {{20.5, 15}, {20.5, 30}, {40.5, 30}, {40.5, 15}}},
         0},
        {"past the left and right sides", {{{-30, 5}, {90, 12}, {80, 40}, {-10, 30}}}, 2},
        {"from inside out past each side and back", {{{20, 5}, {-15, 20}, {20, 40}, {75, 30}}}, 2},
        // Worked row by row, the first edge ends a hair left of 0, in a strip's first row.
        {"onto the left side in a strip's first row", {{{1.78, 0.0}, {0.0, 0.34}, {0.0, 6.0}, {12.0, 6.0}}}, 2},
        {"above and below the image", {{{10, -20}, {30, -20}, {50, 70}, {20, 70}}}, 2},
        {"wholly left of the image", {{{-30, 5}, {-2, 5}, {-2, 40}, {-30, 40}}}, 0},
    };
    struct Paint {
        QColor colour;
        QRgb background;
    };
    // The first paint is opaque grey over transparent. The second is a translucent colour (alpha
    // 140) over opaque blue, which exercises blending as well as coverage.
    const Paint paints[] = {{QColor(74, 74, 74), 0x00000000}, {QColor(255, 210, 127, 140), 0xff1e78c8}};
    for (const Case& c : cases) {
        for (const Paint& paint : paints) {
            // A band of 5 does not divide 48, so band borders fall at other rows than with 16.
            for (const int rows : {16, 5}) {
                SCOPED_TRACE(testing::Message()
                             << c.name << ", alpha " << paint.colour.alpha() << ", " << rows << " rows");
                const auto [engine, filled] = bothWays(size, c.polygons, paint.colour, paint.background, rows);
                EXPECT_LE(largestMove(engine, filled), c.largest);
            }
        }
    }
}

TEST(StripFillerTest, AClipKeepsThePixelsOutsideItAndTheCoverageInside)
{
    const QSize size(64, 48);
    const std::vector<QPointF> points{{-20, 3.5}, {70, 9.25}, {50, 44}, {3, 30}};
    const size_t start = 0;
    // contains() covers x 10..39 and y 7..26.
    const QRect clip(10, 7, 30, 20);
    QImage whole(size, QImage::Format_ARGB32_Premultiplied);
    whole.fill(0xff102030);
    QImage clipped = whole;
    const QImage before = whole;
    pf::StripFiller all(whole.bits(), whole.bytesPerLine(), size.width(), size.height(), 0xff4a4a4a);
    pf::StripFiller some(clipped.bits(), clipped.bytesPerLine(), size.width(), size.height(), 0xff4a4a4a, clip);
    // Both fillers get the same polygon and bands; only the clip differs.
    for (int top = 0; top < size.height(); top += 16) {
        all.fill(points.data(), points.size(), &start, 1, top, 16);
        some.fill(points.data(), points.size(), &start, 1, top, 16);
    }
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            ASSERT_EQ(clipped.pixel(x, y), clip.contains(x, y) ? whole.pixel(x, y) : before.pixel(x, y))
                << x << ", " << y;
    // Guards against a fill that changed nothing, which would make the comparison above pass
    // vacuously.
    EXPECT_NE(whole, before);
}

TEST(StripFillerTest, BlendsAsTheEngineDoesAtEveryCoverage)
{
    // Coverage 255 is full; the rest blends the colour scaled by the coverage over what is there.
    EXPECT_EQ(pf::StripFiller::blend(0xff4a4a4a, 255, 0xff102030), 0xff4a4a4au);
    EXPECT_EQ(pf::StripFiller::blend(0xff4a4a4a, 0, 0xff102030), 0xff102030u);
    for (const int coverage : {4, 64, 128, 200, 252}) { // the engine places edges on a grid of 1/64 pixel
        SCOPED_TRACE(coverage);
        QImage image(8, 1, QImage::Format_ARGB32_Premultiplied);
        // Half alpha, with every channel at or below it, so this is a valid premultiplied pixel.
        image.fill(0x80402010);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        // A pixel covered from 1 - coverage / 256 of its width on.
        const double left = 2.0 + 1.0 - coverage / 256.0;
        QPainterPath cover;
        cover.addRect(QRectF(left, 0, 5.0 - left, 1));
        painter.fillPath(cover, QColor(255, 210, 127));
        painter.end();
        // Reads the raw word of pixel 2, the partly covered one.
        EXPECT_EQ(pf::StripFiller::blend(qPremultiply(QColor(255, 210, 127).rgba()), coverage, 0x80402010),
                  reinterpret_cast<const QRgb*>(image.constScanLine(0))[2]);
    }
}

} // namespace
