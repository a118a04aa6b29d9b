/*
 * Tests three pixel-image helpers: fitting an image into a square by changing its device pixel
 * ratio, centring an image over a background colour at a given size, and drawing a filled path
 * into an image. solid() makes one-colour ARGB images for the cases.
 */
#include <gtest/gtest.h>

#include "frameworks/penwork/ImageAdditions.h"

namespace {

QImage solid(int width, int height, QColor colour)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

} // namespace

TEST(ImageAdditions, FitToSizeKeepsPixelsAndProportions)
{
    struct Case {
        int width, height;
        double side;
        QSizeF expected;
    };
    const Case cases[] = {
        {200, 100, 50, QSizeF(50, 25)},
        {100, 400, 16, QSizeF(4, 16)},
        {10, 10, 150, QSizeF(150, 150)}, // small images grow to the square too
    };
    for (const Case& c : cases) {
        // Fitting keeps the pixel size and changes only the device-independent size. For example,
        // 200×100 fitted to 50 gives 50×25, which means a device pixel ratio of 4.
        const QImage fitted = pw::imageWithFitToSize(solid(c.width, c.height, Qt::red), c.side);
        EXPECT_EQ(fitted.size(), QSize(c.width, c.height));
        EXPECT_NEAR(fitted.deviceIndependentSize().width(), c.expected.width(), 1e-9);
        EXPECT_NEAR(fitted.deviceIndependentSize().height(), c.expected.height(), 1e-9);
    }
    EXPECT_TRUE(pw::imageWithFitToSize(QImage(), 10).isNull());
    // A side of 0 is expected to leave the ratio at 1.
    EXPECT_EQ(pw::imageWithFitToSize(solid(4, 4, Qt::red), 0).devicePixelRatio(), 1.0);
}

TEST(ImageAdditions, ImageFromImageCentresOverTheBackground)
{
    // A wide red image in a square: white bands above and below it.
    const QImage result = pw::imageFromImage(solid(100, 50, Qt::red), QSizeF(40, 40), pf::Color::white());
    // 100×50 scaled into 40×40 becomes 40×20, centred: red rows 10–29, with white rows 0–9 and
    // 30–39. The sampled rows 2, 20 and 37 fall one in each band.
    ASSERT_EQ(result.size(), QSize(40, 40));
    EXPECT_EQ(result.pixelColor(20, 2), QColor(Qt::white));
    EXPECT_EQ(result.pixelColor(20, 20), QColor(Qt::red));
    EXPECT_EQ(result.pixelColor(20, 37), QColor(Qt::white));
    // A zero width gives a null image.
    EXPECT_TRUE(pw::imageFromImage(solid(4, 4, Qt::red), QSizeF(0, 10), pf::Color::white()).isNull());
}

TEST(ImageAdditions, FilledPathImageCoversItsBounds)
{
    auto triangle = pf::BezierPath::pathWithPolygon({QPointF(10, 10), QPointF(30, 10), QPointF(10, 30)}, true);
    // At scale 2.0 the triangle's 20×20 bounds become 40×40 pixels. Pixel (4,4) maps to path point
    // (12,12), near the corner (10,10). Pixel (36,36) maps to (28,28), where x+y = 56 is beyond
    // the hypotenuse x+y = 40.
    const QImage image = pw::imageWithFillColour(*triangle, pf::Color::red(), 2.0);
    ASSERT_EQ(image.size(), QSize(40, 40));
    EXPECT_EQ(image.pixelColor(4, 4), QColor(Qt::red)); // inside, near the right angle
    EXPECT_EQ(image.pixelColor(36, 36).alpha(), 0); // beyond the hypotenuse
    // An empty path gives a null image.
    EXPECT_TRUE(pw::imageWithFillColour(pf::BezierPath(), pf::Color::red()).isNull());
}
