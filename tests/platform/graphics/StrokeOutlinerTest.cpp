#include "platform/graphics/StrokeOutliner.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>

#include <cmath>
#include <cstdint>
#include <limits>

namespace {

using pf::StrokeOutliner;

TEST(StrokeOutliner, ThresholdFollowsTheLinesWidthInDevicePixels)
{
    struct Case {
        double width;
        double scale;
        double threshold;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {2.0, 1.0, 0.25}, // up to four pixels wide, Qt's own strays a quarter pixel at most
        {4.0, 1.0, 0.25},        {4.2, 1.0, 0.05}, // wider: within 1 % of the width at the coarsest
        {2.0, 512.0 / 72, 0.05}, {40.0, 1.0, 0.025}, // half the width 20 pixels: a quarter pixel is 0.25 / (0.5 * 20)
        {2.0, 100.0, 0.005},     {-2.0, -100.0, 0.005},
        {40.0, 1e9, 0.001}, // never so fine that Qt's stroker does not return
        {0.0, 5.0, 0.25}, // no width, no scale, or a damaged one: Qt's own
        {2.0, 0.0, 0.25},        {nan, 3.0, 0.25},
        {2.0, HUGE_VAL, 0.25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " at " << c.scale);
        EXPECT_NEAR(StrokeOutliner::curveThreshold(c.width, c.scale), c.threshold, 1e-12);
    }
}

TEST(StrokeOutliner, ScaleIsTheMostATransformStretches)
{
    EXPECT_DOUBLE_EQ(StrokeOutliner::scaleOf(QTransform()), 1.0);
    EXPECT_NEAR(StrokeOutliner::scaleOf(QTransform().rotate(30).scale(3, 3).translate(50, -7)), 3.0, 1e-12);
    EXPECT_NEAR(StrokeOutliner::scaleOf(QTransform::fromScale(0.5, -2.0)), 2.0, 1e-12);
    // A shear stretches its diagonal most: the golden ratio for a shear of one.
    EXPECT_NEAR(StrokeOutliner::scaleOf(QTransform().shear(1.0, 0.0)), (1.0 + std::sqrt(5.0)) / 2.0, 1e-12);
}

// Each point of a dashed circle's outline, and the middle of each straight piece the dasher made,
// lies within a quarter of a device pixel of the line's true edges.
TEST(StrokeOutliner, DashedCurvesStayWithinAQuarterPixel)
{
    QPainterPath circle;
    circle.addEllipse(QPointF(0, 0), 20, 20);
    QPen pen(Qt::black, 2.0, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    pen.setDashPattern({4, 2});
    for (const double scale : {1.0, 20.0}) {
        SCOPED_TRACE(scale);
        const QPainterPath outline = StrokeOutliner::outline(circle, pen, scale);
        ASSERT_GT(outline.elementCount(), 100);
        const double tolerance = 0.25 / scale;
        double worst = 0.0;
        for (const QPolygonF& polygon : outline.toSubpathPolygons()) {
            for (qsizetype i = 0; i + 1 < polygon.size(); ++i) {
                const QPointF middle = (polygon[i] + polygon[i + 1]) / 2.0;
                const double ra = std::hypot(polygon[i].x(), polygon[i].y());
                const double rb = std::hypot(polygon[i + 1].x(), polygon[i + 1].y());
                // A piece along the outer or the inner edge: not a dash's flat end, nor the
                // stroker's turns back to the middle of the line at inner joins (inside it).
                const auto near = [](double r, double edge) { return std::abs(r - edge) < 0.5; };
                const double edge = near(ra, 21.0) && near(rb, 21.0) ? 21.0
                    : near(ra, 19.0) && near(rb, 19.0)               ? 19.0
                                                                     : 0.0;
                if (edge == 0.0)
                    continue;
                for (const double r : {ra, rb, std::hypot(middle.x(), middle.y())})
                    worst = std::max(worst, std::abs(r - edge));
            }
        }
        EXPECT_LE(worst, tolerance);
    }
}

TEST(StrokeOutliner, LeavesToTheEngineWhatItStrokesAsWell)
{
    QPainterPath curve(QPointF(10, 10));
    curve.cubicTo(60, 0, 90, 50, 40, 90);
    QPainterPath lines(QPointF(10, 10));
    lines.lineTo(90, 40);
    lines.lineTo(20, 80);
    const QPen wide(Qt::black, 10.0);
    QPen dashed(Qt::black, 2.0);
    dashed.setDashPattern({2, 1});
    QPen cosmetic = wide;
    cosmetic.setCosmetic(true);
    QPen tinyDashes = wide;
    tinyDashes.setDashPattern({1e-4, 1e-4});

    QImage image(100, 100, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    EXPECT_TRUE(StrokeOutliner::stroke(painter, curve, wide));
    EXPECT_FALSE(StrokeOutliner::stroke(painter, curve, QPen(Qt::black, 4.0))); // the engine's is as fine
    EXPECT_FALSE(StrokeOutliner::stroke(painter, lines, wide));
    EXPECT_FALSE(StrokeOutliner::stroke(painter, lines, dashed));
    EXPECT_FALSE(StrokeOutliner::stroke(painter, curve, dashed));
    EXPECT_FALSE(StrokeOutliner::stroke(painter, curve, cosmetic));
    EXPECT_FALSE(StrokeOutliner::stroke(painter, curve, QPen(Qt::black, 0.0)));
    EXPECT_FALSE(StrokeOutliner::stroke(painter, curve, tinyDashes));
    painter.scale(2.0, 2.0);
    EXPECT_TRUE(StrokeOutliner::stroke(painter, curve, dashed)); // dashes along curves zoomed in
    EXPECT_FALSE(StrokeOutliner::stroke(painter, curve, QPen(Qt::black, 2.0)));
    painter.resetTransform();
    painter.scale(0.05, 0.05);
    EXPECT_FALSE(StrokeOutliner::stroke(painter, curve, wide)); // under a pixel wide here
    painter.end();

    // A PDF keeps the stroke a stroke, exact at any zoom.
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter pdf(&buffer);
    QPainter pdfPainter(&pdf);
    EXPECT_FALSE(StrokeOutliner::stroke(pdfPainter, curve, wide));
}

} // namespace

namespace {

// Dashes fall where the engine's fall: on straight lines (where the engine's own outline is
// exact) the pixels are the same, at scales small and large and at any dash offset.
TEST(StrokeOutliner, DashesFallWhereTheEnginesFall)
{
    QPainterPath lines(QPointF(5, 10));
    lines.lineTo(95, 12);
    lines.lineTo(60, 90);
    QPen pen(Qt::black, 3.0, Qt::CustomDashLine, Qt::FlatCap, Qt::MiterJoin);
    pen.setDashPattern({2.0, 1.5, 0.5, 1.5});
    for (const double scale : {0.5, 1.0, 3.0}) {
        for (const double offset : {0.0, 1.25}) {
            SCOPED_TRACE(testing::Message() << scale << " offset " << offset);
            pen.setDashOffset(offset);
            QImage engine(int(100 * scale), int(100 * scale), QImage::Format_ARGB32_Premultiplied);
            engine.fill(Qt::transparent);
            QImage outlined = engine;
            for (QImage* image : {&engine, &outlined}) {
                QPainter painter(image);
                painter.setRenderHint(QPainter::Antialiasing);
                painter.scale(scale, scale);
                if (image == &engine)
                    painter.strokePath(lines, pen);
                else
                    painter.fillPath(StrokeOutliner::outline(lines, pen, scale), Qt::black);
            }
            int inked = 0;
            int differing = 0;
            for (int y = 0; y < engine.height(); ++y)
                for (int x = 0; x < engine.width(); ++x) {
                    inked += qAlpha(engine.pixel(x, y)) > 128;
                    differing += std::abs(qAlpha(engine.pixel(x, y)) - qAlpha(outlined.pixel(x, y))) > 8;
                }
            EXPECT_GT(inked, 100 * scale * scale);
            EXPECT_LT(differing, inked / 50);
        }
    }
}

} // namespace

// A long line's bounds are made from the few runs of it near its edges; they must be those of
// its whole outline, whatever its joins, sharp turns, repeated points and closing.
TEST(StrokeOutliner, BoundsOfLongLinesAreThoseOfTheWholeOutline)
{
    struct Case {
        const char* name;
        Qt::PenJoinStyle join;
        double miterLimit;
        bool closed;
        double stepLength;
    };
    const Case cases[] = {
        {"miter, tangled", Qt::SvgMiterJoin, 4.0, false, 8.0}, {"miter, long limit", Qt::MiterJoin, 40.0, false, 8.0},
        {"round, tangled", Qt::RoundJoin, 4.0, false, 8.0},    {"bevel, closed", Qt::BevelJoin, 4.0, true, 8.0},
        {"miter, closed", Qt::SvgMiterJoin, 10.0, true, 30.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::uint32_t seed = 7;
        const auto next = [&seed] {
            seed = seed * 1664525u + 1013904223u;
            return double(seed >> 8) / double(1u << 24);
        };
        QPainterPath path;
        QPointF at(100, 100);
        path.moveTo(at);
        for (int i = 0; i < 400; ++i) {
            const double heading = next() * 2.0 * M_PI;
            const QPointF to = at + c.stepLength * QPointF(std::cos(heading), std::sin(heading));
            if (i % 50 == 7)
                path.lineTo(at); // a piece of no length, which the stroker passes over
            else if (i % 3 == 0)
                path.lineTo(to);
            else
                path.cubicTo(at + (to - at) / 3 + QPointF(next() * 6 - 3, next() * 6 - 3),
                             at + 2 * (to - at) / 3 + QPointF(next() * 6 - 3, next() * 6 - 3), to);
            at = path.currentPosition();
        }
        if (c.closed)
            path.lineTo(100, 100);
        QPen pen(Qt::black, 6.0, Qt::SolidLine, Qt::FlatCap, c.join);
        pen.setMiterLimit(c.miterLimit);
        const double stray = 0.5 * StrokeOutliner::kCoarsestThreshold * 3.0;
        const QRectF whole = StrokeOutliner::outline(path, pen).boundingRect().adjusted(-stray, -stray, stray, stray);
        const QRectF bounds = StrokeOutliner::strokeBounds(path, pen);
        EXPECT_NEAR(bounds.left(), whole.left(), 1e-9);
        EXPECT_NEAR(bounds.top(), whole.top(), 1e-9);
        EXPECT_NEAR(bounds.right(), whole.right(), 1e-9);
        EXPECT_NEAR(bounds.bottom(), whole.bottom(), 1e-9);
    }
}

// The corners where runs meet and the corner a closed line closes at are drawn as in the whole
// outline: here the sharpest miter, which reaches the top, is at such a corner.
TEST(StrokeOutliner, BoundsOfLongLinesKeepTheCornersBetweenRuns)
{
    QPen pen(Qt::black, 4.0, Qt::SolidLine, Qt::FlatCap, Qt::SvgMiterJoin);
    pen.setMiterLimit(40.0);
    for (const bool closed : {false, true}) {
        SCOPED_TRACE(closed);
        // A level zigzag with a tall narrow spike at vertex 48 (or at the start, where it closes).
        const int spikeAt = closed ? 0 : 48;
        QPainterPath path;
        for (int i = 0; i <= 200; ++i) {
            const QPointF point(i * 5.0, i == spikeAt ? -40.0 : (i % 2) * 3.0);
            if (i == 0)
                path.moveTo(point);
            else
                path.lineTo(point);
        }
        if (closed) {
            path.lineTo(1000, 60);
            path.lineTo(-2, 60);
            path.lineTo(path.elementAt(0).x, path.elementAt(0).y);
        }
        const QRectF whole = StrokeOutliner::outline(path, pen).boundingRect();
        const QRectF bounds = StrokeOutliner::strokeBounds(path, pen);
        EXPECT_LT(whole.top(), -48.0); // the miter's tip, well above the spike
        EXPECT_NEAR(bounds.top(), whole.top(), 1e-9);
        EXPECT_NEAR(bounds.left(), whole.left(), 1e-9);
    }
}

// The bounds of straight lines are worked out from their corners; they must be those of the
// stroker's outline, whichever way it turns each miter.
TEST(StrokeOutliner, BoundsOfStraightLinesAreThoseOfTheOutline)
{
    std::uint32_t seed = 11;
    const auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return double(seed >> 8) / double(1u << 24);
    };
    int checked = 0;
    for (int i = 0; i < 2000; ++i) {
        QPainterPath path;
        const QPointF first(next() * 200, next() * 200);
        path.moveTo(first);
        const int corners = 2 + int(next() * 8);
        for (int k = 0; k < corners; ++k)
            path.lineTo(next() * 200, next() * 200);
        if (i % 2)
            path.lineTo(first);
        const Qt::PenJoinStyle join = i % 5 == 0 ? Qt::BevelJoin : Qt::SvgMiterJoin;
        QPen pen(Qt::black, 0.5 + next() * 12, Qt::SolidLine, Qt::FlatCap, join);
        pen.setMiterLimit(1.0 + next() * 9);
        const QRectF whole = StrokeOutliner::outline(path, pen).boundingRect();
        const QRectF bounds = StrokeOutliner::strokeBounds(path, pen);
        const double tolerance = 1e-9 * 200;
        ASSERT_NEAR(bounds.left(), whole.left(), tolerance) << i;
        ASSERT_NEAR(bounds.top(), whole.top(), tolerance) << i;
        ASSERT_NEAR(bounds.right(), whole.right(), tolerance) << i;
        ASSERT_NEAR(bounds.bottom(), whole.bottom(), tolerance) << i;
        ++checked;
    }
    EXPECT_EQ(checked, 2000);
}
