// Zig-zag, gradient, hatching and tiling fills: what they paint, and only inside the path.
#include <gtest/gtest.h>

#include "RenderersTestSupport.h"

#include "frameworks/penwork/renderers/PWGradientFill.h"
#include "frameworks/penwork/renderers/PWHatching.h"
#include "frameworks/penwork/renderers/PWTilingFill.h"
#include "frameworks/penwork/renderers/PWZigZagFill.h"

#include "platform/foundation/Exception.h"

#include <QBuffer>

#include <cmath>

namespace {

using namespace renderers_test;

const Shape kSquare = Shape::rect(QRectF(20, 20, 60, 60));

// Returns qGray's weighted luminance from 0 to 255. The gradient tests call a pixel dark below 40
// and light above 215.
int grey(const QImage& image, int x, int y)
{
    return qGray(image.pixel(x, y));
}

// With amplitude 5 the bounds grow about 5 past each side of the square, so 20 - 5 = 15 and 80 + 5
// = 85, each within the 1.0 tolerance.
TEST(RenderersZigZagFill, FillsTheZigZaggedOutline)
{
    PWZigZagFill fill;
    fill.setColour(pf::Color::green());
    fill.setAmplitude(5.0);
    fill.setWavelength(12.0);
    const QRectF bounds = fill.boundsNeededForObject(kSquare);
    EXPECT_NEAR(bounds.left(), 15.0, 1.0);
    EXPECT_NEAR(bounds.right(), 85.0, 1.0);
    // (50, 50) is deep inside the zig-zag and so exactly green, while (10, 50) lies left of even
    // the outermost peaks at about 15.
    const QImage image = draw(fill, kSquare);
    EXPECT_EQ(image.pixelColor(50, 50), QColor(Qt::green));
    EXPECT_TRUE(isWhite(image, 10, 50));
    const QRect ink = inkedArea(image);
    EXPECT_LT(ink.left(), 19); // peaks reach beyond the square
    EXPECT_TRUE(inkInside(image, bounds));
}

// Each case names one point that must be dark and one that must be light. x or y of 23 and 77 lie
// 3 inside the square's edges at 20 and 80, near the gradient's two ends. The corners (10, 10) and
// (90, 90) lie outside the square and must stay white, so the gradient only paints inside the
// path.
TEST(RenderersGradientFill, LinearRadialAndRelativeAngles)
{
    struct Case {
        const char* name;
        int type;
        double angle; // radians
        bool relative;
        double objectAngle; // radians
        QPoint dark, light;
    };
    // For the radial case, (79, 79) is about 41 from the centre, beyond half the side (30), so it
    // is at the black end.
    const Case cases[] = {
        // White to black, left to right.
        {"linear", PWGradientFill::Linear, 0.0, false, 0.0, {77, 50}, {23, 50}},
        // 90 degrees runs from the bottom edge up (counter-clockwise as seen).
        {"upwards", PWGradientFill::Linear, M_PI / 2, false, 0.0, {50, 23}, {50, 77}},
        // An object turned clockwise by a quarter turns a relative gradient with it.
        {"relative", PWGradientFill::Linear, 0.0, true, M_PI / 2, {50, 77}, {50, 23}},
        {"not relative", PWGradientFill::Linear, 0.0, false, M_PI / 2, {77, 50}, {23, 50}},
        // From white in the middle to black at half the side.
        {"radial", PWGradientFill::Radial, 0.0, false, 0.0, {79, 79}, {50, 50}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PWGradientFill fill;
        fill.setGradientType(c.type);
        fill.setGradientAngle(c.angle);
        fill.setAngleIsRelative(c.relative);
        // The last argument turns the square by the object angle, in radians, which only a
        // relative gradient follows.
        const Shape square = Shape::rect(QRectF(20, 20, 60, 60), c.objectAngle);
        const QImage image = draw(fill, square);
        EXPECT_LT(grey(image, c.dark.x(), c.dark.y()), 40);
        EXPECT_GT(grey(image, c.light.x(), c.light.y()), 215);
        EXPECT_TRUE(isWhite(image, 10, 10));
        EXPECT_TRUE(isWhite(image, 90, 90));
    }
}

TEST(RenderersGradientFill, RadialCentresMoveAndClamp)
{
    PWGradientFill fill;
    fill.setGradientType(PWGradientFill::Radial);
    // Locations are fractions of the object's side: 0.25 × 60 = 15, so the centre moves from 50 to
    // 65, and (22, 50) now lies 43 from it.
    fill.setStartingLocation(QPointF(0.25, 0.0));
    fill.setEndingLocation(QPointF(0.25, 0.0));
    const QImage image = draw(fill, kSquare);
    EXPECT_GT(grey(image, 65, 50), 215); // the white centre moved right by a quarter of the side
    EXPECT_LT(grey(image, 22, 50), 100);

    // Locations are kept within -0.5 to 0.5 on each axis, so (3, -2) becomes (0.5, -0.5). A
    // negative ending radius becomes 0, and after type 7 the type still reads Radial.
    fill.setStartingLocation(QPointF(3.0, -2.0));
    EXPECT_EQ(fill.startingLocation(), QPointF(0.5, -0.5));
    fill.setEndingRadius(-1.0);
    EXPECT_EQ(fill.endingRadius(), 0.0);
    fill.setGradientType(7);
    EXPECT_EQ(fill.gradientType(), PWGradientFill::Radial);
    QVariant location = QVariant::fromValue(QPointF(-4.0, 0.1));
    // validateValue accepts the value but rewrites it in place: x of -4 is brought to -0.5 and y
    // of 0.1 is left alone.
    EXPECT_TRUE(fill.validateValue(&location, PWGradientFill::kEndingLocationKey, nullptr));
    EXPECT_EQ(location.toPointF(), QPointF(-0.5, 0.1));

    // The default gradient has two stops, the second black. Index 2 is past the end and throws.
    EXPECT_EQ(fill.numberOfColours(), 2);
    EXPECT_EQ(fill.colourAtStopIndex(1), pf::Color::black());
    EXPECT_THROW(fill.colourAtStopIndex(2), pf::Exception);
    // With no gradient there are no colours, and drawing leaves the image blank.
    fill.setGradient(nullptr);
    EXPECT_EQ(fill.numberOfColours(), 0);
    EXPECT_TRUE(inkedArea(draw(fill, kSquare)).isNull());
}

TEST(RenderersHatching, LinesAtTheirSpacingAngleAndLeadInInsideThePath)
{
    struct Case {
        double angle, spacing, leadIn;
        bool relative;
        double objectAngle; // radians
        QPoint onLine, between;
    };
    // With spacing 10, lines fall at 30, 40, … and 35 lies halfway between. A lead-in of 0.5 moves
    // them half a spacing, so the line is at 35 and 30 is clear.
    const Case cases[] = {
        // Horizontal lines from the top of the square (y 20) every 10 points.
        {0, 10, 0, false, 0.0, {50, 30}, {50, 35}},
        {0, 10, 0.5, false, 0.0, {50, 35}, {50, 30}},
        // Vertical lines.
        {90, 10, 0, false, 0.0, {30, 50}, {35, 50}},
        // Horizontal lines turned with the object become vertical.
        {0, 10, 0, true, M_PI / 2, {30, 50}, {35, 50}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angle);
        PWHatching hatching;
        hatching.setColour(pf::Color::red());
        hatching.setWidth(2.0);
        hatching.setAngleInDegrees(c.angle);
        hatching.setSpacing(c.spacing);
        hatching.setLeadInProportion(c.leadIn);
        hatching.setAngleIsRelativeToObject(c.relative);
        const Shape square = Shape::rect(QRectF(20, 20, 60, 60), c.objectAngle);
        const QImage image = draw(hatching, square);
        EXPECT_EQ(image.pixelColor(c.onLine), QColor(Qt::red));
        EXPECT_TRUE(isWhite(image, c.between.x(), c.between.y()));
        EXPECT_TRUE(QRectF(19, 19, 62, 62).contains(QRectF(inkedArea(image)))); // clipped to the path
        EXPECT_EQ(hatching.boundsNeededForObject(square), QRectF(20, 20, 60, 60));
    }
}

TEST(RenderersHatching, ZeroSpacingIsRaisedAndLineCountBounded)
{
    PWHatching hatching;
    // A spacing of 0 is raised to kMinSpacing. validateValue coerces -4 the same way and still
    // returns true.
    hatching.setSpacing(0.0);
    EXPECT_EQ(hatching.spacing(), PWHatching::kMinSpacing);
    QVariant spacing(-4.0);
    EXPECT_TRUE(hatching.validateValue(&spacing, PWHatching::kSpacingKey, nullptr));
    EXPECT_EQ(spacing.toDouble(), PWHatching::kMinSpacing);
    // A square a million points wide would need about 100,000 lines at the minimum spacing. The
    // count is capped near kMaxLines, yet stays above 1000.
    const pf::Ref<pf::BezierPath> lines =
        hatching.hatchLinesForPath(*pf::BezierPath::pathWithRect(QRectF(0, 0, 1e6, 1e6)), 0.0, 1);
    EXPECT_LE(lines->subpathCount(), PWHatching::kMaxLines + 1);
    EXPECT_GT(lines->subpathCount(), 1000);
    // Rough and wobbly hatching is the same each time for the same object.
    hatching.setSpacing(6.0);
    hatching.setRoughness(0.8);
    hatching.setWobblyness(2.0);
    EXPECT_EQ(draw(hatching, kSquare), draw(hatching, kSquare));
}

// Encodes a solid image as PNG bytes in memory, because setImageData takes encoded data rather
// than a QImage.
QByteArray pngOf(const QColor& colour, const QSize& size)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(colour);
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return data;
}

// Without an image the fill draws nothing. Once an 8 × 8 PNG is loaded, tiles cover the square
// from corner (25, 25) to corner (75, 75), and (15, 50) outside it stays white.
TEST(RenderersTilingFill, TilesTheImageInsideThePathAtItsOpacity)
{
    PWTilingFill fill;
    EXPECT_TRUE(inkedArea(draw(fill, kSquare)).isNull()); // no image, nothing drawn
    ASSERT_TRUE(fill.setImageData(pngOf(Qt::blue, QSize(8, 8))));
    EXPECT_EQ(fill.image().size(), QSize(8, 8));
    QImage image = draw(fill, kSquare);
    EXPECT_EQ(image.pixelColor(25, 25), QColor(Qt::blue));
    EXPECT_EQ(image.pixelColor(75, 75), QColor(Qt::blue));
    EXPECT_TRUE(isWhite(image, 15, 50));
    fill.setOpacity(0.5);
    image = draw(fill, kSquare);
    // At half opacity, blue over white gives red = 0 × 0.5 + 255 × 0.5 ≈ 128. An opacity of 7 is
    // brought down to 1.
    EXPECT_NEAR(image.pixelColor(50, 50).red(), 128, 3);
    fill.setOpacity(7.0);
    EXPECT_EQ(fill.opacity(), 1.0);

    // Bytes that do not decode make setImageData return false and fill in the error. They leave
    // the earlier data and the 8 × 8 image in place.
    pf::Error error;
    const QByteArray before = fill.imageData();
    EXPECT_FALSE(fill.setImageData(QByteArray("not an image"), &error));
    EXPECT_FALSE(error.isNull());
    EXPECT_EQ(fill.imageData(), before);
    EXPECT_EQ(fill.image().size(), QSize(8, 8));
}

} // namespace
