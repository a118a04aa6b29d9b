// Strokes that Qt's stroker draws other than SVG and PostScript do, drawn their way by
// BezierPath: caps on subpaths and dashes of no length, and curves whose control point all but
// lies on their end.
#include "platform/graphics/BezierPath.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

using pf::BezierPath;

namespace {

QImage stroked(const BezierPath& path)
{
    QImage image(100, 100, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    path.stroke(painter, QBrush(Qt::black));
    painter.end();
    return image;
}

bool inked(const QImage& image, int x, int y)
{
    return qAlpha(image.pixel(x, y)) > 128;
}

} // namespace

TEST(BezierPathStroking, SubpathsOfNoLengthShowTheirRoundAndSquareCaps)
{
    BezierPath point;
    point.moveTo(QPointF(50, 50));
    point.lineTo(QPointF(50, 50));
    point.moveTo(QPointF(20, 20));
    point.closePath();
    point.setLineWidth(10);
    struct Case {
        BezierPath::LineCap cap;
        bool centre;
        bool corner; // (54, 54): inside the square, outside the circle
    };
    const Case cases[] = {
        {BezierPath::LineCap::Butt, false, false},
        {BezierPath::LineCap::Square, true, true},
        {BezierPath::LineCap::Round, true, false},
    };
    for (const Case& c : cases) {
        point.setLineCapStyle(c.cap);
        const QImage image = stroked(point);
        EXPECT_EQ(inked(image, 50, 50), c.centre) << int(c.cap);
        EXPECT_EQ(inked(image, 54, 54), c.corner) << int(c.cap);
        // A move closed at once is a subpath of no length too.
        EXPECT_EQ(inked(image, 20, 20), c.centre) << int(c.cap);
        EXPECT_FALSE(inked(image, 50, 58)) << int(c.cap);
    }
    // The stroke's area takes them in, for hit testing.
    point.setLineCapStyle(BezierPath::LineCap::Square);
    EXPECT_TRUE(point.strokeContainsPoint(QPointF(54, 54), 10));
}

TEST(BezierPathStroking, DashesOfNoLengthShowTheirCaps)
{
    BezierPath line;
    line.moveTo(QPointF(10, 50.5));
    line.lineTo(QPointF(90, 50.5));
    line.setLineWidth(8);
    line.setLineDash({0, 20}, 0);
    line.setLineCapStyle(BezierPath::LineCap::Butt);
    EXPECT_FALSE(inked(stroked(line), 10, 50));
    line.setLineCapStyle(BezierPath::LineCap::Square);
    const QImage squares = stroked(line);
    // A square centred on every twentieth point: 10, 30, 50 ...
    for (int x : {8, 12, 28, 32, 50})
        EXPECT_TRUE(inked(squares, x, 50)) << x;
    for (int x : {20, 40})
        EXPECT_FALSE(inked(squares, x, 50)) << x;
    // An odd pattern repeats: "0 20 0" is dash 0, gap 20, dash 0, gap 0, dash 20 ...
    line.setLineDash({0, 20, 0}, 0);
    EXPECT_TRUE(inked(stroked(line), 30, 50));
}

TEST(BezierPathStroking, ControlPointsAllButOnTheirEndsDoNotTurnTheCaps)
{
    // A straight diagonal written as a curve whose first control point lies a ten-thousandth
    // to the right of its start: the cap faces along the line, not to the right.
    BezierPath line;
    line.moveTo(QPointF(20, 80));
    line.curveTo(QPointF(80, 20), QPointF(20.0001, 80), QPointF(80.0001, 20));
    line.setLineWidth(20);
    const QImage image = stroked(line);
    // Across the line at its start: a flat cap square to the line covers both sides alike.
    EXPECT_TRUE(inked(image, 26, 84));
    EXPECT_FALSE(inked(image, 22, 88));
    EXPECT_FALSE(inked(image, 12, 80));
}
