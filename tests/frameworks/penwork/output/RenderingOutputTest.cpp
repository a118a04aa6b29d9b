/*
 * Tests the export paths of PWRenderingOutput: a drawing, layer or object becomes a QImage,
 * encoded bitmap bytes, PDF bytes or a JPEG thumbnail, and image bytes become a new drawing. Most
 * tests build a fresh Fixture, render a source rectangle into a pixel size, decode any bytes with
 * decode and probe chosen pixels with isRed and isBlue, leaving a margin at shape edges for
 * antialiasing. PDF results are checked through mediaBoxSize, which reads the page size straight
 * from the bytes. Refused requests must give empty data plus an error in kPWErrorDomain with code
 * kPWErrorOutputFailed. The last test measures stroke width with lineWidthAlong at several scales.
 */
#include "../archiving/ArchivingTestSupport.h"

#include "frameworks/penwork/archiving/PWErrors.h"
#include "frameworks/penwork/output/PWRenderingOutput.h"
#include "frameworks/penwork/styles/PWStroke.h"
#include "platform/graphics/ImageReader.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

#include <cmath>

using namespace archivingtest;

namespace {

// Each test builds its own Fixture, so changes such as setDrawingSize stay local to that test; red
// and blue stay empty until the constructor fills them.
struct Fixture {
    pf::Ref<PWDrawing> drawing = std::make_shared<PWDrawing>();
    pf::Ref<PWObjectDrawingLayer> redLayer = std::make_shared<PWObjectDrawingLayer>();
    pf::Ref<PWObjectDrawingLayer> blueLayer = std::make_shared<PWObjectDrawingLayer>();
    pf::Ref<PWDrawableShape> red;
    pf::Ref<PWDrawableShape> blue;
    pf::Ref<PWGridLayer> grid = std::make_shared<PWGridLayer>();
    pf::Ref<PWGuideLayer> guides = std::make_shared<PWGuideLayer>();

    // A 200 x 100 drawing: a red 40 x 20 rectangle at (50, 25), a blue 20 x 20 one at (150, 60),
    // each on its own layer, over a grid and under guides (neither of which prints).
    Fixture()
    {
        drawing->setDrawingSize({200, 100});
        drawing->addLayer(grid);
        drawing->addLayer(redLayer);
        drawing->addLayer(blueLayer);
        drawing->addLayer(guides);
        // The guide runs across the whole drawing, so if guides printed, the first test would
        // count its pixels as stray.
        guides->addHorizontalGuide(50);
        red = PWDrawableShape::drawableShapeWithRect({50, 25, 40, 20},
                                                     PWStyle::styleWithFillColour(pf::Color::red(), pf::Color()));
        blue = PWDrawableShape::drawableShapeWithRect({150, 60, 20, 20},
                                                      PWStyle::styleWithFillColour(pf::Color::blue(), pf::Color()));
        redLayer->addObject(red);
        blueLayer->addObject(blue);
    }
};

QImage decode(const QByteArray& data)
{
    // Converting to ARGB32 gives decoded images the same format as rendered ones, so pixel() and
    // == compare like for like.
    return pf::ImageReader::read(data).convertToFormat(QImage::Format_ARGB32);
}

// The page size written in a PDF's first media box, in points.
QSizeF mediaBoxSize(const QByteArray& pdf)
{
    // The four captured numbers are the box corners; the size is their difference, so "/MediaBox
    // [0 0 200 100]" gives 200 x 100.
    const QRegularExpression box(
        QStringLiteral(R"(/MediaBox\s*\[\s*([-\d.]+)\s+([-\d.]+)\s+([-\d.]+)\s+([-\d.]+)\s*\])"));
    // Latin-1 maps every byte to one character, so binary streams in the PDF cannot stop the
    // search; only the first match is used.
    const auto match = box.match(QString::fromLatin1(pdf));
    if (!match.hasMatch())
        return {};
    return {match.captured(3).toDouble() - match.captured(1).toDouble(),
            match.captured(4).toDouble() - match.captured(2).toDouble()};
}

bool isRed(QRgb pixel)
{
    // The thresholds allow for small colour shifts from encoding but reject antialiased edge
    // pixels, whose alpha or mix falls short.
    return qRed(pixel) > 240 && qGreen(pixel) < 15 && qBlue(pixel) < 15 && qAlpha(pixel) > 240;
}
bool isBlue(QRgb pixel)
{
    return qBlue(pixel) > 240 && qRed(pixel) < 15 && qGreen(pixel) < 15 && qAlpha(pixel) > 240;
}

} // namespace

TEST(PWOutRendering, RedRectangleLandsWhereItShouldAndNothingElsePrints)
{
    Fixture f;
    pf::Error error;
    // Twice the drawing's size: the rectangle covers pixels 100..180 by 50..90.
    const QImage image = PWRenderingOutput::image(*f.drawing, {0, 0, 200, 100}, {400, 200}, pf::Color(), &error)
                             .convertToFormat(QImage::Format_ARGB32);
    ASSERT_FALSE(image.isNull()) << qPrintable(error.description());
    EXPECT_EQ(image.size(), QSize(400, 200));
    // Dots per metre times 0.0254 gives dots per inch: 400 pixels for 200 points is 2 pixels a
    // point, or 144 dpi.
    EXPECT_NEAR(image.dotsPerMeterX() * 0.0254, 144.0, 0.5);
    int strayPixels = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            // Each box sits one pixel inside its shape, so that edge pixels are not tested: red
            // covers 100..180, blue (150, 60, 20, 20) doubled covers 300..340 by 120..160.
            const bool inRed = x >= 101 && x < 179 && y >= 51 && y < 89;
            const bool inBlue = x >= 301 && x < 339 && y >= 121 && y < 159;
            // Two pixels outside each shape are allowed to hold antialiased edges; pixels in this
            // band are neither checked nor counted.
            const bool nearEdge =
                (x >= 98 && x < 182 && y >= 48 && y < 92) || (x >= 298 && x < 342 && y >= 118 && y < 162);
            if (inRed)
                ASSERT_TRUE(isRed(pixel)) << x << "," << y;
            else if (inBlue)
                ASSERT_TRUE(isBlue(pixel)) << x << "," << y;
            else if (!nearEdge && qAlpha(pixel) != 0)
                ++strayPixels; // grid lines or guides would land here
        }
    EXPECT_EQ(strayPixels, 0);
}

TEST(PWOutRendering, LargeImagesDrawAndEncodeLikeSmallOnes)
{
    // Large images take their pixels from memory of their own: they start transparent, hold
    // the drawing where it belongs and encode to the same pixels.
    Fixture f;
    const QSize size(2400, 1200); // twelve pixels a point
    pf::Error error;
    const QImage image = PWRenderingOutput::image(*f.drawing, {0, 0, 200, 100}, size, pf::Color(), &error)
                             .convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(image.size(), size) << qPrintable(error.description());
    // Both corners lie outside every shape, so they must stay fully transparent.
    EXPECT_EQ(qAlpha(image.pixel(10, 10)), 0);
    EXPECT_EQ(qAlpha(image.pixel(2390, 1190)), 0);
    // At twelve pixels a point, (610, 310) is (50.8, 25.8), just inside the red rectangle's
    // top-left corner, and (1070, 530) is (89.2, 44.2), just inside its far corner.
    EXPECT_TRUE(isRed(image.pixel(610, 310)));
    EXPECT_TRUE(isRed(image.pixel(1070, 530)));
    // (1090, 530) is (90.8, 44.2), just past the red rectangle's right edge at 90.
    EXPECT_EQ(qAlpha(image.pixel(1090, 530)), 0) << "right of the red rectangle";
    // (1910, 830) is (159.2, 69.2), inside the blue rectangle's 150..170 by 60..80.
    EXPECT_TRUE(isBlue(image.pixel(1910, 830)));
    const QByteArray png =
        PWRenderingOutput::imageDataWithFormat(*f.drawing, int(pf::BitmapFileType::PNG), {}, {},
                                               pf::ImageColorModel::RGB, {0, 0, 200, 100}, size, pf::Color(), &error);
    ASSERT_FALSE(png.isEmpty()) << qPrintable(error.description());
    // The PNG must decode to exactly the pixels of the image rendered directly.
    EXPECT_EQ(decode(png), image);
}

TEST(PWOutRendering, SourceRectangleChoosesThePartShown)
{
    Fixture f;
    // Twenty by ten points into 40 x 20 pixels is 2 pixels a point, offset by (40, 20).
    const QImage image = PWRenderingOutput::image(*f.drawing, {40, 20, 20, 10}, {40, 20}, pf::Color::white())
                             .convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(image.size(), QSize(40, 20));
    // Pixel (5, 5) maps to (42.5, 22.5), left of and above the red rectangle at (50, 25).
    EXPECT_EQ(image.pixel(5, 5), qRgb(255, 255, 255)) << "left of the rectangle: the background";
    // Pixel (30, 15) maps to (55, 27.5), inside the red rectangle.
    EXPECT_TRUE(isRed(image.pixel(30, 15)));
}

TEST(PWOutRendering, BitmapFormatsHaveTheRequestedPixelSize)
{
    Fixture f;
    // At 100 x 50 the blue rectangle at x 150 falls outside the drawing.
    f.drawing->setDrawingSize({100, 50});
    // The export's arithmetic for 144 dpi at scale 1: 100 x 50 points ask for 200 x 100 pixels.
    const QSize pixels(100 * 144 / 72, 50 * 144 / 72);
    // Only the integers are passed as formats; the names label the trace.
    const QList<QPair<int, const char*>> formats{{0, "TIFF"}, {1, "BMP"}, {2, "GIF"}, {3, "JPEG"}, {4, "PNG"}};
    for (const auto& [format, name] : formats) {
        SCOPED_TRACE(name);
        pf::Error error;
        const QByteArray data = PWRenderingOutput::imageDataWithFormat(
            *f.drawing, format, {{kPWImageCompressionFactor, 0.9}}, {}, pf::ImageColorModel::RGB, {0, 0, 100, 50},
            pixels, pf::Color::white(), &error);
        ASSERT_FALSE(data.isEmpty()) << qPrintable(error.description());
        const QImage image = decode(data);
        ASSERT_EQ(image.size(), pixels);
        // Pixel (140, 70) at 2 pixels a point is (70, 35), inside the red rectangle; the loose
        // bounds leave room for JPEG and GIF colour changes.
        EXPECT_GT(qRed(image.pixel(140, 70)), 200);
        EXPECT_LT(qGreen(image.pixel(140, 70)), 60);
        EXPECT_GT(qGreen(image.pixel(10, 10)), 200) << "the white background";
    }
}

TEST(PWOutRendering, TransparentBackgroundAndQualityOption)
{
    Fixture f;
    const QByteArray png = PWRenderingOutput::imageDataWithFormat(*f.drawing, 4, {}, {}, pf::ImageColorModel::RGB,
                                                                  {0, 0, 200, 100}, {200, 100}, pf::Color());
    // The default colour as background leaves pixels outside the shapes transparent.
    EXPECT_EQ(qAlpha(decode(png).pixel(5, 5)), 0);
    const auto jpeg = [&](double quality) {
        return PWRenderingOutput::imageDataWithFormat(*f.drawing, 3, {{kPWImageCompressionFactor, quality}}, {},
                                                      pf::ImageColorModel::RGB, {0, 0, 200, 100}, {400, 200},
                                                      pf::Color::white());
    };
    // The same render at quality 0.05 must encode smaller than at 1.0.
    EXPECT_LT(jpeg(0.05).size(), jpeg(1.0).size());
}

TEST(PWOutRendering, BadRequestsAreRefusedWithAnError)
{
    Fixture f;
    struct Case {
        const char* name;
        int format;
        QRectF rect;
        QSize size;
        QByteArray pdf;
    };
    const double nan = std::nan("");
    // "too many pixels" asks for 30000 x 30000, or 900 million, although each side is below the
    // 40000 refused as too wide; the foreign PDF has a valid header but was not written by this
    // output.
    const QList<Case> cases{
        {"unknown format", 7, {0, 0, 10, 10}, {10, 10}, {}},
        {"negative format", -1, {0, 0, 10, 10}, {10, 10}, {}},
        {"too wide", 4, {0, 0, 10, 10}, {40000, 10}, {}},
        {"too many pixels", 4, {0, 0, 10, 10}, {30000, 30000}, {}},
        {"negative size", 4, {0, 0, 10, 10}, {-5, 10}, {}},
        {"not finite", 4, {nan, 0, 10, 10}, {10, 10}, {}},
        {"foreign PDF", 4, {0, 0, 10, 10}, {10, 10}, QByteArray("%PDF-1.4\n% made elsewhere\n")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pf::Error error;
        EXPECT_TRUE(PWRenderingOutput::imageDataWithFormat(*f.drawing, c.format, {}, c.pdf, pf::ImageColorModel::RGB,
                                                           c.rect, c.size, pf::Color(), &error)
                        .isEmpty());
        // Every refused case must report the same domain and code.
        EXPECT_EQ(error.domain(), kPWErrorDomain);
        EXPECT_EQ(error.code(), kPWErrorOutputFailed);
    }
}

TEST(PWOutRendering, PdfOfALayerOrObjectRastersThatSourceOnly)
{
    Fixture f;
    const QByteArray layerPdf = PWRenderingOutput::pdf(*f.redLayer);
    ASSERT_TRUE(layerPdf.startsWith("%PDF"));
    QImage image = decode(PWRenderingOutput::imageDataWithFormat(*f.drawing, 4, {}, layerPdf, pf::ImageColorModel::RGB,
                                                                 {0, 0, 200, 100}, {200, 100}, pf::Color()));
    ASSERT_EQ(image.size(), QSize(200, 100));
    // (70, 35) is inside the red rectangle, while (160, 70) below is inside the blue one, which
    // the red layer's PDF does not hold.
    EXPECT_TRUE(isRed(image.pixel(70, 35)));
    EXPECT_EQ(qAlpha(image.pixel(160, 70)), 0) << "the blue layer is not part of the red layer's output";

    // An object's PDF: with no source rectangle, the object's bounds at a pixel a point.
    const QByteArray objectPdf = PWRenderingOutput::pdf(*f.blue);
    image = decode(PWRenderingOutput::imageDataWithFormat(*f.drawing, 4, {}, objectPdf, pf::ImageColorModel::RGB, {},
                                                          {}, pf::Color()));
    // With no rectangle and no size, one pixel per point of the blue rectangle's 20 x 20 bounds.
    EXPECT_EQ(image.size(), f.blue->bounds().size().toSize());
    EXPECT_TRUE(isBlue(image.pixel(image.width() / 2, image.height() / 2)));
}

TEST(PWOutRendering, PdfPagesHaveTheSizeAsked)
{
    Fixture f;
    const QByteArray whole = PWRenderingOutput::pdf(*f.drawing);
    ASSERT_TRUE(whole.startsWith("%PDF"));
    // Trimming removes trailing whitespace, so only the end-of-file marker itself is checked.
    EXPECT_TRUE(whole.trimmed().endsWith("%%EOF"));
    EXPECT_EQ(mediaBoxSize(whole), QSizeF(200, 100));
    // The page takes the media box's 50 x 40, not the drawing's size.
    EXPECT_EQ(mediaBoxSize(PWRenderingOutput::pdfDataWithMediaBox(*f.drawing, {10, 10, 50, 40})), QSizeF(50, 40));
    // A layer's page is the drawing's size; an object's page is its own bounds.
    EXPECT_EQ(mediaBoxSize(PWRenderingOutput::pdf(*f.redLayer)), QSizeF(200, 100));
    EXPECT_EQ(mediaBoxSize(PWRenderingOutput::pdf(*f.red)), f.red->bounds().size());
    // A layer that does not print, and a layer in no drawing, have nothing to show.
    EXPECT_TRUE(PWRenderingOutput::pdf(*f.grid).isEmpty());
    PWObjectDrawingLayer loose;
    EXPECT_TRUE(PWRenderingOutput::pdf(loose).isEmpty());
}

TEST(PWOutRendering, ThumbnailIsASmallJpegOfTheDrawing)
{
    Fixture f;
    f.drawing->setDrawingSize({600, 300});
    const QByteArray data = PWRenderingOutput::thumbnailData(*f.drawing);
    // JPEG data begins with the start-of-image marker FF D8.
    ASSERT_TRUE(data.startsWith("\xFF\xD8"));
    const QImage image = decode(data);
    // The 600 x 300 drawing is scaled by 256/600 to keep its 2:1 shape.
    EXPECT_EQ(image.size(), QSize(256, 128));
    // The red point (70, 35) scaled by 256/600 lands at (29, 14) after truncation, inside the red
    // rectangle.
    EXPECT_GT(qRed(image.pixel(int(70 * 256 / 600.0), int(35 * 256 / 600.0))), 200);
    f.drawing->setDrawingSize({0, 0});
    // A drawing of zero size gives no thumbnail.
    EXPECT_TRUE(PWRenderingOutput::thumbnailData(*f.drawing).isEmpty());
}

TEST(PWOutRendering, DrawingFromImageDataHoldsTheImage)
{
    const auto drawing = PWRenderingOutput::drawingWithImageData(pngData({30, 20}, Qt::green), QStringLiteral("Photo"));
    ASSERT_TRUE(drawing);
    EXPECT_EQ(drawing->drawingSize(), QSizeF(30, 20));
    const auto layer = std::dynamic_pointer_cast<PWObjectOwnerLayer>(drawing->activeLayer());
    ASSERT_TRUE(layer);
    EXPECT_EQ(layer->layerName(), QStringLiteral("Photo"));
    ASSERT_EQ(layer->countOfObjects(), 1);
    EXPECT_TRUE(layer->objects().front()->isKindOf(PWImageShape::staticClass()));
    EXPECT_EQ(layer->objects().front()->logicalBounds(), QRectF(0, 0, 30, 20));
    // Building the drawing leaves nothing on its undo stack.
    EXPECT_FALSE(drawing->undoManager()->canUndo());

    const QImage shown = PWRenderingOutput::image(*drawing, {0, 0, 30, 20}, {30, 20}, pf::Color())
                             .convertToFormat(QImage::Format_ARGB32);
    EXPECT_EQ(shown.pixel(15, 10), qRgb(0, 255, 0));

    // Empty bytes, plain text, a PNG cut to its first 40 bytes and an SVG document must each give
    // no drawing.
    for (const QByteArray& bad : {QByteArray(), QByteArray("plain words"), pngData({30, 20}, Qt::green).left(40),
                                  QByteArray("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"4\" height=\"4\"/>")})
        EXPECT_FALSE(PWRenderingOutput::drawingWithImageData(bad, QStringLiteral("x")));
}

namespace {

// How wide a black line crossing `row` of a white image is right of column `from`, in pixels:
// the darkness of each pixel is the share of it the line covers.
double lineWidthAlong(const QImage& image, int row, int from)
{
    // Summing coverage works because the image is white and the line black; a line covering two
    // full pixels and half of a third gives 2.5.
    double covered = 0.0;
    for (int x = from; x < image.width(); ++x)
        covered += (255 - qRed(image.pixel(x, row))) / 255.0;
    return covered;
}

} // namespace

// A circle's line, exported at scales from small to large, keeps its width midway between the
// circle's nodes (where Qt's default curve threshold made it some 7 % thinner), whether it is
// stroked in one go or, with many elements, in strips of rows.
TEST(PWOutRendering, StrokedCurvesKeepTheirWidthAtAnyScale)
{
    struct Case {
        int pixels;
        double width;
        bool manyElements;
    };
    const Case cases[] = {
        {128, 8.0, false}, {512, 2.0, false}, {512, 2.0, true}, {2048, 2.0, false}, {2048, 12.0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pixels << " px, width " << c.width << (c.manyElements ? ", strips" : ""));
        // A circle of radius 20 about the middle of a 72-unit drawing, its nodes turned 45°
        // from the axes: the row through its centre crosses the line midway between two.
        QPainterPath circle;
        circle.addEllipse(QPointF(36, 36), 20, 20);
        QTransform turn;
        // Turning by 45° about the centre moves the nodes off the axes, so the centre row meets
        // the line between two nodes.
        turn.translate(36, 36).rotate(45).translate(-36, -36);
        QPainterPath shape = turn.map(circle);
        if (c.manyElements) {
            // Short steps far from the row measured, enough for the stroke to go by strips.
            shape.moveTo(6, 6);
            // Eighty steps of 0.75 zigzag between y 6 and 7, from x 6 to 66, far above the row at
            // 36 that is measured.
            for (int i = 1; i <= 80; ++i)
                shape.lineTo(6 + i * 0.75, i % 2 == 0 ? 6 : 7);
        }
        auto style = std::make_shared<PWStyle>();
        style->addRenderer(PWStroke::strokeWithWidth(c.width, pf::Color::black()));
        auto drawing = std::make_shared<PWDrawing>();
        drawing->setDrawingSize({72, 72});
        auto layer = std::make_shared<PWObjectDrawingLayer>();
        drawing->addLayer(layer);
        layer->addObject(PWDrawablePath::drawablePathWithPath(*pf::BezierPath::fromQPainterPath(shape), style));
        pf::Error error;
        const QImage image =
            PWRenderingOutput::image(*drawing, {0, 0, 72, 72}, {c.pixels, c.pixels}, pf::Color::white(), &error)
                .convertToFormat(QImage::Format_ARGB32);
        ASSERT_FALSE(image.isNull()) << qPrintable(error.description());
        // For 512 pixels, scale is about 7.11, centre is 256 and a width of 2 expects about 14.2
        // pixels.
        const double scale = c.pixels / 72.0;
        const int centre = int(36 * scale);
        // Measuring from the centre column rightwards counts only the right-hand crossing of the
        // circle, near x 56.
        const double expected = c.width * scale;
        // The two rows either side of the centre.
        const double measured =
            (lineWidthAlong(image, centre - 1, centre) + lineWidthAlong(image, centre, centre)) / 2.0;
        // The tolerance is 1 % of the expected width, tighter than the 7 % thinning it guards
        // against.
        EXPECT_NEAR(measured, expected, 0.01 * expected);
    }
}
