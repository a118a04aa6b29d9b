// Small documents (tests/fixtures/svg/cases) that other SVG renderers draw alike, checked by the
// colours the imported drawing shows at a few places.
#include "frameworks/penwork/archiving/PWDrawingArchiving.h"
#include "frameworks/penwork/drawables/PWDrawableObject.h"
#include "frameworks/penwork/layers/PWDrawing.h"
#include "frameworks/penwork/layers/PWObjectDrawingLayer.h"
#include "frameworks/penwork/output/PWRenderingOutput.h"
#include "frameworks/penwork/renderers/PWGradientFill.h"
#include "frameworks/penwork/styles/PWStyle.h"
#include "frameworks/penwork/svg/PWSVGElement.h"
#include "frameworks/penwork/svg/PWSVGErrors.h"
#include "frameworks/penwork/svg/PWSVGImporter.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>

#include <zlib.h>

namespace {

// Names may carry a subfolder, as "documents/linked-pictures.svg" does, since the whole name is
// appended after the "svg/cases/" prefix.
QString casePath(const QString& name)
{
    return quillory::test::fixturePath(QStringLiteral("svg/cases/") + name);
}

// The case's `area` (100 x 100 points at the top left unless given) drawn into 100 x 100
// pixels over white.
QImage renderedCase(const QString& name, QRectF area = QRectF(0, 0, 100, 100))
{
    // With the default area this gives one pixel per point; for a wider area, such as the
    // 216958-point square below, each pixel covers about 2170 points.
    const QSize size(100, 100);
    pf::Error error;
    auto drawing = PWSVGImporter::drawingWithContentsOfSVGFile(casePath(name), &error);
    EXPECT_TRUE(drawing) << name.toStdString() << ": " << error.description().toStdString();
    // A failed import yields a null image, which SmallerConformanceCases checks for before it
    // probes any pixel.
    if (!drawing)
        return QImage();
    // Converting to RGB32 drops alpha, so the channels that near() reads are the colour as
    // composited over the white background.
    return PWRenderingOutput::image(*drawing, area, size, pf::Color::white()).convertToFormat(QImage::Format_RGB32);
}

// Each channel within `tolerance` of the expected colour.
::testing::AssertionResult near(const QImage& image, int x, int y, QRgb expected, int tolerance = 24)
{
    // Each channel is compared on its own: with the default tolerance 24, an expected grey of 128
    // accepts anything from 104 to 152 in every channel.
    const QRgb found = image.pixel(x, y);
    if (std::abs(qRed(found) - qRed(expected)) <= tolerance && std::abs(qGreen(found) - qGreen(expected)) <= tolerance
        && std::abs(qBlue(found) - qBlue(expected)) <= tolerance)
        return ::testing::AssertionSuccess();
    // The message gives both colours channel by channel, so a failing probe shows how far off it
    // was.
    return ::testing::AssertionFailure() << "at " << x << "," << y << ": found " << qRed(found) << " " << qGreen(found)
                                         << " " << qBlue(found) << ", expected " << qRed(expected) << " "
                                         << qGreen(expected) << " " << qBlue(expected);
}

// `text` compressed as a gzip file.
QByteArray gzipped(const QByteArray& text)
{
    // Zero-initialising leaves zalloc, zfree and opaque null, which zlib takes as its default
    // allocator.
    z_stream stream{};
    // Adding 16 to MAX_WBITS makes deflate write a gzip header and trailer instead of a zlib
    // wrapper, so the result reads like a .svgz file.
    EXPECT_EQ(deflateInit2(&stream, 9, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
    // deflateBound is an upper bound on the output of a single call, so one deflate with Z_FINISH
    // can finish the stream without the buffer growing.
    QByteArray out(qsizetype(deflateBound(&stream, uLong(text.size()))), Qt::Uninitialized);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.constData()));
    stream.avail_in = uInt(text.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = uInt(out.size());
    // Z_STREAM_END means all input was consumed and the trailer written in this one call.
    EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
    // The buffer was sized to the bound; trimming to total_out keeps only the bytes deflate wrote.
    out.resize(qsizetype(stream.total_out));
    deflateEnd(&stream);
    return out;
}

} // namespace

TEST(SVGImportCases, RadialGradientsFarLargerThanTheShapeKeepTheirBands)
{
    const QImage image = renderedCase(QStringLiteral("radial-huge-radius.svg"));
    EXPECT_TRUE(near(image, 50, 27, qRgb(16, 0, 239), 32));
    EXPECT_TRUE(near(image, 50, 72, qRgb(239, 0, 16), 32));
    EXPECT_TRUE(near(image, 90, 10, qRgb(0, 255, 0)));

    // The radius of a million over a side of 20 is brought in to the largest the fill draws,
    // 20,000 sides (0.4 of the way out), and the black stop moves out with it.
    auto drawing = PWSVGImporter::drawingWithContentsOfSVGFile(casePath(QStringLiteral("radial-huge-radius.svg")));
    ASSERT_TRUE(drawing);
    // The fill is inspected directly, beside the pixel probes, on the drawing's first object
    // layer.
    auto layer = std::dynamic_pointer_cast<PWObjectDrawingLayer>(
        drawing->firstLayerOfClass(PWObjectDrawingLayer::staticClass()));
    ASSERT_TRUE(layer && layer->objectList().size() == 2);
    const auto fills = layer->objectList()[1]->style()->renderersOfClass<PWGradientFill>();
    ASSERT_EQ(fills.size(), 1);
    // 20,000 sides of a 20-unit square is 400,000 units, which is 0.4 of the written radius of a
    // million.
    EXPECT_DOUBLE_EQ(fills.first()->endingRadius(), 20000.0);
    const QList<pf::ColorStop> stops = fills.first()->gradient()->colorStops();
    ASSERT_GE(stops.size(), 2);
    EXPECT_NEAR(stops[1].location, 0.000025, 1e-9);
    EXPECT_EQ(stops[1].color.qColor().rgb(), qRgb(0, 0, 0));

    // Saved and opened again, the circles keep their size.
    pf::Error error;
    // The archive round trip uses the binary property-list format, and both calls share one error.
    const QByteArray archive = PWDrawingArchiving::dataWithDrawing(drawing, pf::PropertyListFormat::Binary, &error);
    auto reopened = PWDrawingArchiving::drawingWithData(archive, &error);
    ASSERT_TRUE(reopened) << error.description().toStdString();
    auto reopenedLayer = std::dynamic_pointer_cast<PWObjectDrawingLayer>(
        reopened->firstLayerOfClass(PWObjectDrawingLayer::staticClass()));
    ASSERT_TRUE(reopenedLayer && reopenedLayer->objectList().size() == 2);
    const auto reopenedFills = reopenedLayer->objectList()[0]->style()->renderersOfClass<PWGradientFill>();
    ASSERT_EQ(reopenedFills.size(), 1);
    // After reopening, the first object's fill radius is checked against 3200 / 50, that is 64.
    EXPECT_NEAR(reopenedFills.first()->endingRadius(), 3200.0 / 50.0, 1e-9);
}

TEST(SVGImportCases, RepeatedSubpathsFillOnce)
{
    const QImage image = renderedCase(QStringLiteral("repeated-subpath.svg"));
    // Nonzero: the edge half covered, the inside black.
    EXPECT_TRUE(near(image, 10, 50, qRgb(128, 128, 128)));
    EXPECT_TRUE(near(image, 30, 50, qRgb(0, 0, 0)));
    // Even-odd: no fill and no ghost of its edges, the stroke drawn once.
    EXPECT_TRUE(near(image, 70, 30, qRgb(255, 255, 255)));
    EXPECT_TRUE(near(image, 55, 30, qRgb(255, 255, 255)));
    EXPECT_TRUE(near(image, 70, 70, qRgb(255, 255, 255)));
    EXPECT_TRUE(near(image, 55, 70, qRgb(0, 0, 255)));

    // The same subpath given three times must still fill its inside black, with half-covered edges
    // like the case above.
    const QImage odd = renderedCase(QStringLiteral("repeated-subpath-three-times.svg"));
    EXPECT_TRUE(near(odd, 50, 50, qRgb(0, 0, 0)));
    EXPECT_TRUE(near(odd, 10, 50, qRgb(128, 128, 128)));
}

TEST(SVGImportCases, UserSpacesFarWiderThanAPageAreDrawn)
{
    pf::Error error;
    auto drawing = PWSVGImporter::drawingWithContentsOfSVGFile(casePath(QStringLiteral("wide-user-space.svg")), &error);
    ASSERT_TRUE(drawing) << error.description().toStdString();
    // The drawing keeps the document's full user-space size, 2:1, with no scaling down to a page.
    EXPECT_EQ(drawing->drawingSize(), QSizeF(216958, 108479));
    // A square area as wide as the drawing keeps it undistorted, so it fills the top half of the
    // 100-pixel image.
    const QImage image = renderedCase(QStringLiteral("wide-user-space.svg"), QRectF(0, 0, 216958, 216958));
    EXPECT_TRUE(near(image, 5, 5, qRgb(0, 0x39, 0xa6)));
    EXPECT_TRUE(near(image, 5, 45, qRgb(0xd5, 0x2b, 0x1e)));
    EXPECT_TRUE(near(image, 50, 25, qRgb(255, 255, 255)));
}

TEST(SVGImportCases, PicturesLinkedFromBesideTheFolderAndCompressedPicturesAreDrawn)
{
    // Each probe sits in the middle of one 50 x 50 quarter.
    const QImage image = renderedCase(QStringLiteral("documents/linked-pictures.svg"));
    EXPECT_TRUE(near(image, 25, 25, qRgb(0, 128, 0)));
    EXPECT_TRUE(near(image, 75, 25, qRgb(0, 0, 255)));
    EXPECT_TRUE(near(image, 25, 75, qRgb(255, 0, 0)));
    EXPECT_TRUE(near(image, 75, 75, qRgb(255, 255, 255)));
}

TEST(SVGImportCases, CompressedDocumentsAreReadWithinTheSizeBound)
{
    QFile file(casePath(QStringLiteral("images/blue-square.svgz")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray compressed = file.readAll();
    pf::Error error;
    // The still-compressed bytes are passed as they are; the importer has to recognise and inflate
    // them itself.
    auto drawing = PWSVGImporter::drawingWithSVGData(compressed, &error);
    ASSERT_TRUE(drawing) << error.description().toStdString();
    EXPECT_EQ(drawing->drawingSize(), QSizeF(10, 10));

    // Cut short, or more text than a document may hold once inflated: refused.
    EXPECT_FALSE(PWSVGImporter::drawingWithSVGData(compressed.left(compressed.size() - 10), &error));
    EXPECT_EQ(error.code(), kPWSVGErrorMalformed);
    // The spaces alone are kMaxDataBytes, so the inflated text is over the bound by the length of
    // the tags, while the compressed input stays small.
    const QByteArray padded = QByteArray("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"10\">")
        + QByteArray(PWSVGDocumentReader::kMaxDataBytes, ' ') + "</svg>";
    EXPECT_FALSE(PWSVGImporter::drawingWithSVGData(gzipped(padded), &error));
    // The error is "too complex" rather than "malformed": the input is valid gzip, only too large
    // once inflated.
    EXPECT_EQ(error.code(), kPWSVGErrorTooComplex);
    // Compressed twice is not a document.
    EXPECT_FALSE(PWSVGImporter::drawingWithSVGData(gzipped(compressed), &error));
}

TEST(SVGImportCases, SmallerConformanceCases)
{
    // A pixel position in the 100 x 100 image and the colour expected there, checked with near()'s
    // default tolerance.
    struct Probe {
        int x;
        int y;
        QRgb colour;
    };
    struct Case {
        const char* file;
        QList<Probe> probes;
    } cases[] = {
        {"paint-fallbacks.svg", {{25, 25, qRgb(0, 255, 0)}, {75, 25, qRgb(0, 128, 0)}, {50, 75, qRgb(0, 0, 255)}}},
        // The radial gradient's own centre and radius; the linear gradient left to right.
        {"gradient-href-other-kind.svg",
         {{25, 25, qRgb(248, 0, 7)},
          {3, 25, qRgb(36, 0, 219)},
          {52, 25, qRgb(13, 255, 0)},
          {97, 25, qRgb(242, 255, 0)},
          {75, 3, qRgb(130, 255, 0)},
          {75, 47, qRgb(130, 255, 0)}}},
        {"rgb-mixed-units.svg",
         {{25, 25, qRgb(0, 0, 255)},
          {75, 25, qRgb(0, 0, 255)},
          {25, 75, qRgb(127, 191, 127)},
          {75, 75, qRgb(127, 191, 127)}}},
        {"clip-path-use-of-symbol.svg", {{25, 25, qRgb(255, 255, 255)}, {75, 75, qRgb(0, 128, 0)}}},
        {"marker-overflow-inherit.svg", {{30, 30, qRgb(0, 0, 255)}, {50, 50, qRgb(0, 0, 255)}}},
        {"documents/skewed-image.svg",
         {{70, 45, qRgb(0, 128, 0)}, {15, 45, qRgb(255, 255, 255)}, {30, 15, qRgb(0, 128, 0)}}},
        {"marker-closed-subpath.svg",
         {{25, 69, qRgb(255, 0, 0)}, {8, 80, qRgb(0, 0, 255)}, {14, 70, qRgb(255, 255, 255)}}},
    };
    // SCOPED_TRACE tags every failure inside the loop with the case's file name.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const QImage image = renderedCase(QString::fromLatin1(c.file));
        // ASSERT_FALSE ends the whole test, so a file that fails to import stops the cases after
        // it as well.
        ASSERT_FALSE(image.isNull());
        for (const Probe& probe : c.probes)
            EXPECT_TRUE(near(image, probe.x, probe.y, probe.colour));
    }
}

TEST(SVGImportCases, APictureShowingItselfIsDrawnOnceWithinItself)
{
    pf::Error error;
    auto drawing = PWSVGImporter::drawingWithContentsOfSVGFile(
        casePath(QStringLiteral("documents/picture-showing-itself.svg")), &error);
    ASSERT_TRUE(drawing) << error.description().toStdString();
    auto layer = std::dynamic_pointer_cast<PWObjectDrawingLayer>(
        drawing->firstLayerOfClass(PWObjectDrawingLayer::staticClass()));
    ASSERT_TRUE(layer);
    // The frame, and twenty copies of it: the copies' own links to the file are cut off.
    EXPECT_EQ(layer->objectList().size(), 21);
    const QImage image = renderedCase(QStringLiteral("documents/picture-showing-itself.svg"));
    // A probe at x = 1 lands on the outer frame's blue edge.
    EXPECT_TRUE(near(image, 1, 50, qRgb(0, 0, 255)));
    // Where two copies meet, their thin frames.
    EXPECT_TRUE(near(image, 20, 10, qRgb(153, 153, 255), 40));
    EXPECT_TRUE(near(image, 30, 30, qRgb(255, 255, 255)));
}
