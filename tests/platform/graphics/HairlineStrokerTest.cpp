#include "platform/graphics/HairlineStroker.h"

#include "platform/graphics/BezierPath.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <cmath>
#include <functional>
#include <optional>

namespace {

using pf::HairlineStroker;

TEST(HairlineStroker, AlphaIsTheWidthInDevicePixels)
{
    struct Case {
        QTransform transform;
        double width;
        std::optional<double> alpha;
    };
    const Case cases[] = {
        {QTransform(), 0.5, 0.5},
        {QTransform::fromScale(0.1, 0.1), 4.0, 0.4},
        // Stretched one way more than another: the width across the area, while it is thinner
        // than a pixel both ways.
        {QTransform::fromScale(2.0, 0.5), 0.4, 0.4},
        {QTransform::fromScale(3.0, 0.1), 0.5, std::nullopt},
        {QTransform().rotate(30).scale(0.5, 0.5), 1.0, 0.5},
        // Sheared: stretched by 1.62 one way and 0.62 the other.
        {QTransform().shear(1.0, 0.0), 0.6, 0.6},
        {QTransform().shear(1.0, 0.0), 0.7, std::nullopt},
        // A pixel wide or more, or no width (the engine's own one-pixel line).
        {QTransform(), 1.0, std::nullopt},
        {QTransform::fromScale(0.25, 0.25), 4.4, std::nullopt},
        {QTransform(), 0.0, std::nullopt},
        {QTransform(), -0.5, std::nullopt},
        {QTransform::fromScale(0.0, 0.0), 0.5, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " through " << c.transform.m11() << ", " << c.transform.m12()
                                        << ", " << c.transform.m21() << ", " << c.transform.m22());
        const std::optional<double> alpha = HairlineStroker::hairlineAlpha(c.transform, c.width);
        ASSERT_EQ(alpha.has_value(), c.alpha.has_value());
        if (alpha)
            EXPECT_NEAR(*alpha, *c.alpha, 1e-12);
    }
}

// A coast: a closed outline of many short segments, curves among them, on a page of 5050 units
// seen 512 pixels wide (a scale a little larger across than down, as an export's is).
pf::BezierPath coast()
{
    pf::BezierPath path;
    const int points = 400;
    for (int i = 0; i < points; ++i) {
        const double angle = 2 * M_PI * i / points;
        const double radius = 700.0 + 60.0 * std::sin(7 * angle) + 25.0 * std::cos(23 * angle);
        const QPointF p(1000.0 + radius * std::cos(angle), 900.0 + radius * std::sin(angle));
        if (i == 0)
            path.moveTo(p);
        else if (i % 10 == 5)
            path.curveTo(p, p + QPointF(4.0, -3.0), p + QPointF(-2.0, 5.0));
        else
            path.lineTo(p);
    }
    path.closePath();
    return path;
}

const QTransform kExportScale = QTransform::fromScale(512.0 / 5050.0, 270.0 / 2664.0);

QImage drawn(const std::function<void(QPainter&)>& draw)
{
    QImage image(210, 190, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setTransform(kExportScale);
    draw(painter);
    painter.end();
    return image;
}

double coverage(const QImage& image)
{
    double sum = 0.0;
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            sum += qAlpha(row[x]) / 255.0;
    }
    return sum;
}

// Below a pixel the line is a hairline covering about what its outline covers (a pixel-wide
// line's slope takes up to 29 % off where it runs diagonally, about a fifth along this coast);
// from a pixel on the hairline draws nothing and the line is outlined as before.
TEST(HairlineStroker, CoversWhatTheOutlineCoversBelowAPixelAndLeavesWiderLinesAlone)
{
    struct Case {
        double devicePixels;
        bool hairline;
    };
    const Case cases[] = {{0.25, true}, {0.5, true}, {0.9, true}, {1.0, false}, {1.1, false}, {2.0, false}};
    const pf::BezierPath outline = coast();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.devicePixels << " pixels wide");
        pf::BezierPath path(outline);
        path.setLineWidth(c.devicePixels / kExportScale.m11());
        const QPen pen = path.pen(QBrush(Qt::black));
        const QPainterPath line = path.toQPainterPathForStroking();
        bool drewHairline = false;
        const QImage hairline =
            drawn([&](QPainter& painter) { drewHairline = HairlineStroker::stroke(painter, line, pen); });
        EXPECT_EQ(drewHairline, c.hairline);
        const QImage stroked = drawn([&](QPainter& painter) { path.stroke(painter, QBrush(Qt::black)); });
        const QImage outlined =
            drawn([&](QPainter& painter) { painter.fillPath(QPainterPathStroker(pen).createStroke(line), Qt::black); });
        const double ratio = coverage(stroked) / coverage(outlined);
        if (c.hairline) {
            EXPECT_EQ(stroked, hairline);
            EXPECT_GT(ratio, 0.7);
            EXPECT_LT(ratio, 1.05);
        } else {
            EXPECT_EQ(coverage(hairline), 0.0);
            EXPECT_NEAR(ratio, 1.0, 0.01);
        }
    }
}

TEST(HairlineStroker, LeavesDashesAndAliasedPaintersToTheEngine)
{
    const QPainterPath path = coast().toQPainterPath();
    QImage image(210, 190, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    painter.setTransform(kExportScale);
    QPen pen(Qt::black, 3.0);
    painter.setRenderHint(QPainter::Antialiasing, false);
    EXPECT_FALSE(HairlineStroker::stroke(painter, path, pen));
    painter.setRenderHint(QPainter::Antialiasing);
    EXPECT_TRUE(HairlineStroker::stroke(painter, path, pen));
    pen.setStyle(Qt::DashLine);
    EXPECT_FALSE(HairlineStroker::stroke(painter, path, pen));
}

} // namespace
