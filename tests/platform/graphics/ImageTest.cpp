// Images: named images (registered, from the source, standard), template tinting, PDF data,
// drawing at a fraction, copies, resizing and drawing into an image.
#include "platform/graphics/Image.h"
#include "platform/graphics/BitmapImageRep.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/StandardImages.h"
#include "platform/graphics/SystemColor.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

namespace {

// Fills a premultiplied ARGB image and wraps it with a size in points equal to its pixels, so a 4
// x 4 bitmap measures 4 x 4.
pf::Ref<pf::Image> solid(QSize pixels, QColor colour)
{
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(colour);
    return pf::Image::fromQImage(image, QSizeF(pixels));
}

// A one-page PDF of `points`, red in its left half.
QByteArray pdfWithRedLeftHalf(QSizeF points)
{
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    // At 72 dots per inch, painter units are points. With no margins, the origin is the page
    // corner, so the red rectangle is exactly the left half of the page.
    writer.setResolution(72);
    writer.setPageSize(QPageSize(points, QPageSize::Point));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter painter(&writer);
    painter.fillRect(QRectF(0, 0, points.width() / 2, points.height()), Qt::red);
    // Ending the painter finishes the PDF, so the buffer holds a complete document when this
    // returns.
    painter.end();
    return data;
}

// Draws `image` into a white canvas through an unflipped context, as a view would.
QImage drawn(const pf::Image& image, QSize canvasSize, const QRectF& in, double fraction = 1.0)
{
    QImage canvas(canvasSize, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::white);
    QPainter painter(&canvas);
    // Translating down by the height and flipping y puts the origin at the bottom-left with y
    // growing upwards, as in an unflipped view.
    painter.translate(0, canvasSize.height());
    painter.scale(1, -1);
    pf::GraphicsContextScope scope(painter, false);
    // fraction is the opacity of the drawing, which the faded case measures.
    image.draw(in, {}, pf::CompositingOperation::SourceOver, fraction);
    return canvas;
}

class ImageTest : public ::testing::Test {
protected:
    // A named-image source set in a test captures that test's locals by reference, so it is
    // cleared after every test, before those locals are gone.
    void TearDown() override { pf::Image::setNamedImageSource({}); }
};

TEST_F(ImageTest, NamedImagesComeFromRegistrationThenSourceThenStandardNames)
{
    auto registered = solid(QSize(4, 4), Qt::blue);
    ASSERT_TRUE(registered->setName(QStringLiteral("TestBlue")));
    EXPECT_EQ(pf::Image::imageNamed(QStringLiteral("TestBlue")), registered);
    // A name is held by one image at a time.
    EXPECT_FALSE(solid(QSize(2, 2), Qt::red)->setName(QStringLiteral("TestBlue")));

    QStringList asked;
    pf::Image::setNamedImageSource([&asked](const QString& name) -> pf::Ref<pf::Image> {
        asked.append(name);
        // Only CTBadge_1 is answered. Every other name yields null, so its lookup goes on to the
        // standard names.
        return name == QLatin1String("CTBadge_1") ? solid(QSize(23, 23), Qt::red) : nullptr;
    });
    // The extension is ignored, and the image is loaded once and shared.
    pf::Ref<pf::Image> badge = pf::Image::imageNamed(QStringLiteral("CTBadge_1.pdf"));
    ASSERT_TRUE(badge);
    EXPECT_EQ(pf::Image::imageNamed(QStringLiteral("CTBadge_1")), badge);
    // This is checked before the loop below, which makes more lookups. The source was asked once,
    // with the extension already removed.
    EXPECT_EQ(asked, QStringList{QStringLiteral("CTBadge_1")});

    for (const QString& name : pf::StandardImages::names()) {
        pf::Ref<pf::Image> standard = pf::Image::imageNamed(name);
        ASSERT_TRUE(standard) << name.toStdString();
        EXPECT_TRUE(standard->isValid()) << name.toStdString();
        // Standard names ending in Template give template images, and the other names do not.
        EXPECT_EQ(standard->isTemplate(), name.endsWith(QLatin1String("Template"))) << name.toStdString();
    }
    EXPECT_FALSE(pf::Image::imageNamed(QStringLiteral("NoSuchImage")));
}

TEST_F(ImageTest, TemplatesTakeTheColourOfTheirStateAndKeepTheirAlpha)
{
    QImage shape(8, 8, QImage::Format_ARGB32_Premultiplied);
    shape.fill(Qt::transparent);
    QPainter(&shape).fillRect(QRect(0, 0, 4, 8), Qt::black);
    auto image = pf::Image::fromQImage(shape, QSizeF(8, 8));
    image->setTemplate(true);
    for (auto state : {pf::TemplateState::Normal, pf::TemplateState::Disabled, pf::TemplateState::On}) {
        const QColor tint = pf::SystemColor::templateTint(state).qColor();
        // The left four columns of the shape are opaque black and the right four are clear. After
        // tinting, an opaque pixel takes the tint's colour exactly and a clear pixel stays clear.
        const QImage pixels = image->tinted(tint)->bitmap(QSize(8, 8));
        EXPECT_EQ(pixels.pixelColor(1, 4).rgb(), tint.rgb()) << int(state);
        EXPECT_EQ(pixels.pixelColor(6, 4).alpha(), 0) << int(state);
    }
    // The disabled tint differs from the normal one, so tinting that ignored the state would not
    // pass.
    EXPECT_NE(pf::SystemColor::templateTint(pf::TemplateState::Disabled),
              pf::SystemColor::templateTint(pf::TemplateState::Normal));
}

TEST_F(ImageTest, PdfDataBecomesAnImageOfThePageSize)
{
    const QByteArray pdf = pdfWithRedLeftHalf(QSizeF(40, 20));
    pf::Error error;
    pf::Ref<pf::Image> image = pf::Image::fromData(pdf, &error);
    ASSERT_TRUE(image) << error.description().toStdString();
    EXPECT_NEAR(image->size().width(), 40, 0.5);
    EXPECT_NEAR(image->size().height(), 20, 0.5);
    // Rasterised at the size asked, and its own bytes come back for PDF output.
    const QImage pixels = image->bitmap(QSize(80, 40));
    EXPECT_EQ(pixels.size(), QSize(80, 40));
    // Rasterised at twice its size, (10, 20) lies in the red left half. (70, 20) lies in the
    // unpainted right half, which stays transparent rather than white.
    EXPECT_GT(pixels.pixelColor(10, 20).red(), 200);
    EXPECT_LT(pixels.pixelColor(10, 20).green(), 60);
    EXPECT_LT(pixels.pixelColor(70, 20).alpha(), 30);
    EXPECT_EQ(image->PDFRepresentation(), pdf);

    // Data that only starts like a PDF is refused with an error.
    EXPECT_FALSE(pf::Image::fromData(QByteArray("%PDF-1.4 not really"), &error));
    EXPECT_FALSE(error.isNull());
}

TEST_F(ImageTest, DrawsUprightIntoARectangleAtAFraction)
{
    // Red on top, blue below, as the image shows.
    QImage pixels(10, 10, QImage::Format_ARGB32_Premultiplied);
    pixels.fill(Qt::blue);
    QPainter(&pixels).fillRect(QRect(0, 0, 10, 5), Qt::red);
    auto image = pf::Image::fromQImage(pixels, QSizeF(10, 10));

    // Drawn over the whole 20 x 20 canvas, red stays at the top even though the context's y grows
    // upwards.
    const QImage full = drawn(*image, QSize(20, 20), QRectF(0, 0, 20, 20));
    EXPECT_EQ(full.pixelColor(10, 2), QColor(Qt::red));
    EXPECT_EQ(full.pixelColor(10, 17), QColor(Qt::blue));

    const QImage faded = drawn(*image, QSize(20, 20), QRectF(0, 0, 20, 20), 0.5);
    // At 0.5, red drawn over white keeps red at 255 and brings green and blue to about half, 128.
    EXPECT_NEAR(faded.pixelColor(10, 2).green(), 128, 3); // half red over white
    EXPECT_NEAR(faded.pixelColor(10, 2).red(), 255, 1);
}

TEST_F(ImageTest, CopiesAndResizedImagesAreIndependentOfTheOriginal)
{
    auto image = solid(QSize(10, 10), Qt::green);
    image->setTemplate(true);
    auto copy = image->copyImage();
    // Resizing the copy leaves the original at 10 x 10. The copy keeps the template flag but not
    // the name.
    copy->setSize(QSizeF(5, 5));
    EXPECT_EQ(image->size(), QSizeF(10, 10));
    EXPECT_TRUE(copy->isTemplate());
    EXPECT_EQ(copy->name(), QString());
    auto resized = image->resized(QSizeF(16, 16));
    EXPECT_EQ(resized->size(), QSizeF(16, 16));
    EXPECT_EQ(resized->bitmap().size(), QSize(16, 16));
    // A new blank image has no contents until something is drawn into it.
    EXPECT_FALSE(pf::Image::make(QSizeF(3, 3))->isValid());
}

TEST_F(ImageTest, LockFocusDrawsIntoTheImage)
{
    auto image = pf::Image::make(QSizeF(10, 10));
    image->lockFocus();
    ASSERT_TRUE(pf::GraphicsContext::current());
    // Unflipped: y grows upwards, so this is the bottom half.
    pf::GraphicsContext::current()->painter().fillRect(QRectF(0, 0, 10, 5), Qt::red);
    image->unlockFocus();
    // Unlocking leaves no current context.
    EXPECT_EQ(pf::GraphicsContext::current(), nullptr);
    ASSERT_TRUE(image->isValid());
    const QImage pixels = image->bitmap(QSize(10, 10));
    EXPECT_EQ(pixels.pixelColor(5, 8), QColor(Qt::red));
    EXPECT_EQ(pixels.pixelColor(5, 1).alpha(), 0);
    EXPECT_FALSE(image->TIFFRepresentation().isEmpty());
}

} // namespace
