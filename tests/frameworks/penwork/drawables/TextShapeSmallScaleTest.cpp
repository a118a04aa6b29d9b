// Text drawn small on the screen: the drawing view's painter is not smoothed, and glyphs a
// few pixels high must come out as they do in an export, not as stray pixels.
#include "frameworks/penwork/drawables/PWTextShape.h"
#include "frameworks/penwork/styles/PWStyle.h"
#include "platform/graphics/GraphicsContext.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

namespace {

// The shape drawn at `scale` into a white image, on a painter smoothed or not, as the screen
// or an export draws it.
QImage drawn(PWTextShape& shape, double scale, bool smoothedPainter, bool onScreen)
{
    QImage image(120, 30, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, smoothedPainter);
    painter.scale(scale, scale);
    pf::GraphicsContextScope scope(painter, true, onScreen);
    shape.drawContent();
    return image;
}

int partlyCovered(const QImage& image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const int grey = qGray(image.pixel(x, y));
            count += grey > 20 && grey < 235;
        }
    return count;
}

} // namespace

TEST(TextShapeSmallScale, SmallTextOnTheScreenIsSmoothedAsInAnExport)
{
    auto shape = PWTextShape::textShapeWithRect(QRectF(2, 2, 280, 40), QStringLiteral("libfontconfig1 libexpat1"),
                                                std::make_shared<PWStyle>());
    for (double scale : {0.38, 1.0}) {
        SCOPED_TRACE(scale);
        const QImage screen = drawn(*shape, scale, false, true);
        const QImage exported = drawn(*shape, scale, true, false);
        EXPECT_EQ(screen, exported);
        EXPECT_GT(partlyCovered(screen), 20);
    }
}
