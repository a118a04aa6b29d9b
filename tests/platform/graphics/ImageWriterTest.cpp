// Writing images in every file type and colour model, and reading them back.
#include <gtest/gtest.h>

#include "platform/graphics/ImageReader.h"
#include "platform/graphics/ImageSource.h"
#include "platform/graphics/ImageTiffMemoryFile.h"
#include "platform/graphics/ImageWriter.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <QBuffer>
#include <QImageReader>
#include <QtEndian>

#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <random>

#include <gif_lib.h>
#include <jpeglib.h>
#include <lcms2.h>

using pf::BitmapFileType;
using pf::ImageColorModel;

namespace {

// Side of each square colour block, in pixels.
constexpr int kBlock = 16;
// 300 dots per inch divided by 0.0254 metres per inch is 11811 dots per metre, rounded down.
constexpr int kDotsPerMeter300Dpi = 11811;

// Eight uniform 16 x 16 blocks, wide enough that JPEG's chroma subsampling stays inside one.
// The translucent variant makes one block clear, one faint (below GIF's opacity threshold)
// and one mostly opaque.
QList<QColor> blockColours(bool translucent)
{
    // Block i sits at column i mod 4 and row i / 4: blocks 0 to 3 are on top and 4 to 7 below.
    QList<QColor> colours = {QColor(255, 0, 0),     QColor(0, 160, 0), QColor(0, 0, 255),     QColor(200, 100, 50),
                             QColor(255, 255, 255), QColor(0, 0, 0),   QColor(128, 128, 128), QColor(64, 64, 64)};
    if (translucent) {
        // Block 3 at alpha 64 is the faint one, block 4 is fully clear magenta, and block 7 at
        // alpha 160 is mostly opaque.
        colours[3].setAlpha(64);
        colours[4] = QColor(255, 0, 255, 0);
        colours[7].setAlpha(160);
    }
    return colours;
}

QPoint blockCentre(int index)
{
    // Block 5, for example, has its centre at (24, 24), the middle of the second column in the
    // lower row.
    return QPoint((index % 4) * kBlock + kBlock / 2, (index / 4) * kBlock + kBlock / 2);
}

QImage testImage(bool translucent)
{
    // The image is 64 x 32 pixels. The translucent one is unpremultiplied ARGB32, so setPixelColor
    // keeps each block's colour and alpha as given.
    QImage image(4 * kBlock, 2 * kBlock, translucent ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    const QList<QColor> colours = blockColours(translucent);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixelColor(x, y, colours[(y / kBlock) * 4 + x / kBlock]);
    // Both axes are set to 300 dpi, which the property checks in the round trips read back.
    image.setDotsPerMeterX(kDotsPerMeter300Dpi);
    image.setDotsPerMeterY(kDotsPerMeter300Dpi);
    return image;
}

// Composites a colour over white, as formats without alpha store it. Each channel is value * alpha
// + 255 * (1 - alpha), rounded. Block 3's (200, 100, 50) at alpha 64 gives a red of 200 * 0.251 +
// 255 * 0.749, about 241. Alpha 0 gives white.
QColor overWhite(const QColor& colour)
{
    const double a = colour.alphaF();
    auto channel = [a](int value) { return int(std::lround(value * a + 255 * (1 - a))); };
    return QColor(channel(colour.red()), channel(colour.green()), channel(colour.blue()));
}

bool isGray(const QColor& colour)
{
    // Equal channels, which any conversion to grey must produce.
    return colour.red() == colour.green() && colour.green() == colour.blue();
}

// One file type and colour model to write and read back, together with what that combination is
// expected to keep and report.
struct RoundTrip {
    const char* name;
    BitmapFileType type;
    ImageColorModel model;
    bool translucent;
    // EXPECT_NEAR bound per channel, and also for alpha when alpha is kept.
    int tolerance; // per channel, against the expected colour
    // Added to the tolerance only for partly transparent pixels whose alpha is kept.
    int translucentTolerance; // for the colour of translucent pixels kept: reading premultiplies
    bool keepsAlpha; // translucency survives; otherwise it is flattened over white
    bool clearsFaint; // GIF: faint pixels become clear, the others opaque
    // The colour model string the properties must report. It can differ from the model written, as
    // for grey with alpha in PNG and for all GIFs.
    const char* propertyModel;
    const char* fileType;
    // GIF files hold no resolution, so their DPI is not checked.
    bool storesDpi;
};

// Lossless formats expect exact colours, JPEG rows allow for loss, and JPEG alpha rows are
// flattened over white. TiffRgbAlpha keeps alpha and allows 4 more on translucent colours.
// GifRgbAlpha clears the faint blocks and flattens the rest.
const RoundTrip kRoundTrips[] = {
    {"PngRgb", BitmapFileType::PNG, ImageColorModel::RGB, false, 0, 0, false, false, "RGB", "png", true},
    {"PngRgbAlpha", BitmapFileType::PNG, ImageColorModel::RGB, true, 0, 0, true, false, "RGB", "png", true},
    {"PngGray", BitmapFileType::PNG, ImageColorModel::Gray, false, 0, 0, false, false, "Gray", "png", true},
    // Grey with alpha is stored as RGBA with equal channels.
    {"PngGrayAlpha", BitmapFileType::PNG, ImageColorModel::Gray, true, 0, 0, true, false, "RGB", "png", true},
    {"JpegRgb", BitmapFileType::JPEG, ImageColorModel::RGB, false, 14, 0, false, false, "RGB", "jpeg", true},
    {"JpegRgbAlpha", BitmapFileType::JPEG, ImageColorModel::RGB, true, 14, 0, false, false, "RGB", "jpeg", true},
    {"JpegGray", BitmapFileType::JPEG, ImageColorModel::Gray, false, 6, 0, false, false, "Gray", "jpeg", true},
    {"JpegCmyk", BitmapFileType::JPEG, ImageColorModel::CMYK, false, 4, 0, false, false, "CMYK", "jpeg", true},
    {"JpegCmykAlpha", BitmapFileType::JPEG, ImageColorModel::CMYK, true, 4, 0, false, false, "CMYK", "jpeg", true},
    {"TiffRgb", BitmapFileType::TIFF, ImageColorModel::RGB, false, 0, 0, false, false, "RGB", "tiff", true},
    {"TiffRgbAlpha", BitmapFileType::TIFF, ImageColorModel::RGB, true, 0, 4, true, false, "RGB", "tiff", true},
    {"TiffGray", BitmapFileType::TIFF, ImageColorModel::Gray, false, 0, 0, false, false, "Gray", "tiff", true},
    {"TiffGrayAlpha", BitmapFileType::TIFF, ImageColorModel::Gray, true, 0, 0, true, false, "Gray", "tiff", true},
    {"TiffCmyk", BitmapFileType::TIFF, ImageColorModel::CMYK, false, 1, 0, false, false, "CMYK", "tiff", true},
    {"TiffCmykAlpha", BitmapFileType::TIFF, ImageColorModel::CMYK, true, 1, 0, false, false, "CMYK", "tiff", true},
    {"BmpRgb", BitmapFileType::BMP, ImageColorModel::RGB, false, 0, 0, false, false, "RGB", "bmp", true},
    {"BmpRgbAlpha", BitmapFileType::BMP, ImageColorModel::RGB, true, 1, 0, false, false, "RGB", "bmp", true},
    {"BmpGray", BitmapFileType::BMP, ImageColorModel::Gray, false, 0, 0, false, false, "Gray", "bmp", true},
    {"GifRgb", BitmapFileType::GIF, ImageColorModel::RGB, false, 0, 0, false, false, "Indexed", "gif", false},
    {"GifRgbAlpha", BitmapFileType::GIF, ImageColorModel::RGB, true, 1, 0, false, true, "Indexed", "gif", false},
    {"GifGray", BitmapFileType::GIF, ImageColorModel::Gray, false, 0, 0, false, false, "Indexed", "gif", false},
};

// Names the parameter in gtest's failure output, instead of a dump of its bytes.
void PrintTo(const RoundTrip& c, std::ostream* out)
{
    *out << c.name;
}

class ImageWriterRoundTrip : public testing::TestWithParam<RoundTrip> { };

TEST_P(ImageWriterRoundTrip, KeepsPixelsColourModelAndProperties)
{
    const RoundTrip& c = GetParam();
    QTemporaryDir folder;
    // The path has no extension, so the file type comes only from the type argument, and the
    // properties must still report it.
    const QString path = folder.filePath(QStringLiteral("image"));
    const QImage source = testImage(c.translucent);
    pf::ImageWriteOptions options;
    options.colorModel = c.model;
    // A high setting keeps JPEG's loss within the small tolerances in the table.
    options.compressionFactor = 0.9;
    pf::Error error;
    ASSERT_TRUE(pf::ImageWriter::write(source, path, c.type, options, &error)) << qPrintable(error.description());

    const QImage read = pf::ImageReader::read(path, &error);
    ASSERT_FALSE(read.isNull()) << qPrintable(error.description());
    ASSERT_EQ(read.size(), source.size());
    const QList<QColor> colours = blockColours(c.translucent);
    for (int i = 0; i < colours.size(); ++i) {
        const QColor original = colours[i];
        const QColor actual = read.pixelColor(blockCentre(i));
        SCOPED_TRACE(testing::Message() << "block " << i << " read " << qPrintable(actual.name(QColor::HexArgb)));
        QColor expected = original;
        // GIF keeps one transparent index. Blocks below alpha 128 must read as clear, and the rest
        // come back opaque and flattened, so block 7's (64, 64, 64) at alpha 160 becomes about
        // (135, 135, 135).
        if (c.clearsFaint) {
            if (original.alpha() < 128) {
                EXPECT_EQ(actual.alpha(), 0);
                continue;
            }
            expected = overWhite(original);
        } else if (!c.keepsAlpha) {
            expected = overWhite(original);
        }
        if (c.keepsAlpha) {
            EXPECT_NEAR(actual.alpha(), original.alpha(), c.tolerance);
            // A fully clear pixel has no colour left to compare once it is premultiplied.
            if (original.alpha() == 0)
                continue;
        } else {
            EXPECT_EQ(actual.alpha(), 255);
        }
        // Writing grey must give equal channels. The colour check is kept only for neutral blocks,
        // because the grey level for red or green depends on the conversion weights.
        if (c.model == ImageColorModel::Gray) {
            EXPECT_TRUE(isGray(actual));
            // Only grey input has a grey value fixed independently of the conversion.
            if (!isGray(expected))
                continue;
        }
        // A translucent pixel here is one whose alpha survives below 255, such as block 7 in TIFF,
        // and it gets the extra tolerance.
        const bool translucent = c.keepsAlpha && original.alpha() < 255;
        const int tolerance = c.tolerance + (translucent ? c.translucentTolerance : 0);
        EXPECT_NEAR(actual.red(), expected.red(), tolerance);
        EXPECT_NEAR(actual.green(), expected.green(), tolerance);
        EXPECT_NEAR(actual.blue(), expected.blue(), tolerance);
    }

    const QVariantMap properties = pf::ImageSource::properties(path, &error);
    ASSERT_FALSE(properties.isEmpty()) << qPrintable(error.description());
    EXPECT_EQ(properties.value(pf::kImagePropertyFileType).toString(), QLatin1String(c.fileType));
    EXPECT_EQ(properties.value(pf::kImagePropertyPixelWidth).toInt(), source.width());
    EXPECT_EQ(properties.value(pf::kImagePropertyPixelHeight).toInt(), source.height());
    // Eight bits per sample, whatever the type and model.
    EXPECT_EQ(properties.value(pf::kImagePropertyDepth).toInt(), 8);
    EXPECT_EQ(properties.value(pf::kImagePropertyColorModel).toString(), QLatin1String(c.propertyModel));
    // Alpha is reported when translucency is kept, and also for GIF with a transparent index.
    EXPECT_EQ(properties.value(pf::kImagePropertyHasAlpha).toBool(), c.keepsAlpha || c.clearsFaint);
    if (c.storesDpi) {
        EXPECT_DOUBLE_EQ(properties.value(pf::kImagePropertyDPIWidth).toDouble(), 300.0);
        EXPECT_DOUBLE_EQ(properties.value(pf::kImagePropertyDPIHeight).toDouble(), 300.0);
    }
    // The writer adds neither a capture date nor an orientation.
    EXPECT_FALSE(properties.contains(pf::kImagePropertyCaptureDate));
    EXPECT_FALSE(properties.contains(pf::kImagePropertyOrientation));
}

// Each instance is named after its row, for example
// Formats/ImageWriterRoundTrip.KeepsPixelsColourModelAndProperties/PngRgb.
INSTANTIATE_TEST_SUITE_P(Formats, ImageWriterRoundTrip, testing::ValuesIn(kRoundTrips),
                         [](const testing::TestParamInfo<RoundTrip>& info) { return std::string(info.param.name); });

TEST(ImageWriter, CmykTiffIsSeparatedWithInkValuesAndProfile)
{
    pf::ImageWriteOptions options;
    options.colorModel = ImageColorModel::CMYK;
    pf::Error error;
    const QByteArray bytes = pf::ImageWriter::encode(testImage(false), BitmapFileType::TIFF, options, &error);
    ASSERT_FALSE(bytes.isNull()) << qPrintable(error.description());

    // Parses the encoded bytes in memory, without writing a file.
    pf::ImageTiffMemoryFile file(bytes);
    TIFF* tiff = file.tiff();
    ASSERT_NE(tiff, nullptr);
    uint16_t photometric = 0, samples = 0, bits = 0, inkSet = 0, planar = 0;
    TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric);
    TIFFGetField(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetField(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
    // Ink set and planar configuration may be left out of the file and take their defaults; the
    // defaulted values are what is checked.
    TIFFGetFieldDefaulted(tiff, TIFFTAG_INKSET, &inkSet);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &planar);
    EXPECT_EQ(photometric, PHOTOMETRIC_SEPARATED);
    EXPECT_EQ(samples, 4);
    EXPECT_EQ(bits, 8);
    EXPECT_EQ(inkSet, INKSET_CMYK);
    EXPECT_EQ(planar, PLANARCONFIG_CONTIG);
    uint32_t profileSize = 0;
    void* profile = nullptr;
    ASSERT_TRUE(TIFFGetField(tiff, TIFFTAG_ICCPROFILE, &profileSize, &profile));
    // An ICC profile starts with a 128-byte header, so a real profile is longer. Bytes 16 to 19 of
    // that header name the profile's data colour space.
    ASSERT_GT(profileSize, 128u);
    EXPECT_EQ(QByteArray(static_cast<const char*>(profile) + 16, 4), QByteArray("CMYK"));

    // Ink amounts (0 none, 255 full) at the centres of the red, white, black and grey blocks.
    struct Sample {
        int block;
        int c, m, y, k;
    };
    // Red needs full magenta and yellow, white needs no ink, black needs only K, and grey 128
    // needs about half K, 127.
    const Sample samplesExpected[] = {
        {0, 0, 255, 255, 0},
        {4, 0, 0, 0, 0},
        {5, 0, 0, 0, 255},
        {6, 0, 0, 0, 127},
    };
    // Four one-byte inks per pixel across 64 pixels make 256 bytes a row. The buffer holds all 32
    // rows.
    const qint64 rowBytes = TIFFScanlineSize(tiff);
    ASSERT_EQ(rowBytes, 4 * 4 * kBlock);
    std::vector<unsigned char> pixels(size_t(rowBytes) * 2 * kBlock);
    for (int y = 0; y < 2 * kBlock; ++y)
        ASSERT_EQ(TIFFReadScanline(tiff, pixels.data() + y * rowBytes, uint32_t(y), 0), 1);
    for (const Sample& s : samplesExpected) {
        const QPoint at = blockCentre(s.block);
        // Samples are contiguous, so a pixel's C, M, Y and K follow one another at x * 4 in its
        // row.
        const unsigned char* ink = pixels.data() + at.y() * rowBytes + at.x() * 4;
        SCOPED_TRACE(testing::Message() << "block " << s.block);
        EXPECT_NEAR(ink[0], s.c, 1);
        EXPECT_NEAR(ink[1], s.m, 1);
        EXPECT_NEAR(ink[2], s.y, 1);
        EXPECT_NEAR(ink[3], s.k, 1);
    }

    // The embedded profile describes those inks: through it they come back as the sRGB colours.
    cmsHPROFILE cmyk = cmsOpenProfileFromMem(profile, profileSize);
    ASSERT_NE(cmyk, nullptr);
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    cmsHTRANSFORM toRgb = cmsCreateTransform(cmyk, TYPE_CMYK_8, srgb, TYPE_RGB_8, INTENT_RELATIVE_COLORIMETRIC, 0);
    ASSERT_NE(toRgb, nullptr);
    const QList<QColor> colours = blockColours(false);
    for (int i = 0; i < colours.size(); ++i) {
        const QPoint at = blockCentre(i);
        unsigned char rgb[3];
        cmsDoTransform(toRgb, pixels.data() + at.y() * rowBytes + at.x() * 4, rgb, 1);
        SCOPED_TRACE(testing::Message() << "block " << i);
        EXPECT_NEAR(rgb[0], colours[i].red(), 3);
        EXPECT_NEAR(rgb[1], colours[i].green(), 3);
        EXPECT_NEAR(rgb[2], colours[i].blue(), 3);
    }
    // The transform is deleted before the profiles it was built from.
    cmsDeleteTransform(toRgb);
    cmsCloseProfile(srgb);
    cmsCloseProfile(cmyk);
}

// What libjpeg finds in a JPEG file, and its samples as stored.
struct JpegContents {
    // Set only when the whole image was decoded without a libjpeg error.
    bool decoded = false;
    J_COLOR_SPACE colorSpace = JCS_UNKNOWN;
    int components = 0;
    bool adobeMarker = false;
    // Stays -1 unless a header is read; after that it holds the Adobe marker's transform code.
    int adobeTransform = -1;
    bool jfifMarker = false;
    // The JFIF density unit and values, as written.
    int densityUnit = 0;
    int xDensity = 0;
    int yDensity = 0;
    int width = 0;
    // Output rows one after another, with output_components bytes per pixel. For CMYK, libjpeg
    // returns the stored values without colour conversion.
    std::vector<unsigned char> samples;
};

struct JpegTestErrors {
    // First member, so the jpeg_error_mgr pointer that libjpeg hands back can be cast to the whole
    // struct.
    jpeg_error_mgr base;
    std::jmp_buf jump;
};

void readJpeg(const QByteArray& bytes, JpegContents& out)
{
    jpeg_decompress_struct info{};
    JpegTestErrors errors{};
    info.err = jpeg_std_error(&errors.base);
    // libjpeg's standard error_exit ends the process. This one jumps back to the setjmp below
    // instead.
    errors.base.error_exit = [](j_common_ptr common) {
        std::longjmp(reinterpret_cast<JpegTestErrors*>(common->err)->jump, 1);
    };
    // Nonzero only when an error jumped here. The decoder is destroyed and decoded stays false, so
    // the caller's assertion reports the failure.
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&info);
        return;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.constData()), (unsigned long)(bytes.size()));
    // The marker and density fields are available once the header has been read.
    jpeg_read_header(&info, TRUE);
    out.colorSpace = info.jpeg_color_space;
    out.components = info.num_components;
    out.adobeMarker = info.saw_Adobe_marker;
    out.adobeTransform = info.Adobe_transform;
    out.jfifMarker = info.saw_JFIF_marker;
    out.densityUnit = info.density_unit;
    out.xDensity = info.X_density;
    out.yDensity = info.Y_density;
    // Starting decompression sets output_width, output_height and output_components, which size
    // the buffer below.
    jpeg_start_decompress(&info);
    out.width = int(info.output_width);
    // In the test below, seven 16-pixel blocks with four components give 112 * 4 = 448 bytes a
    // row.
    const size_t rowBytes = size_t(info.output_width) * size_t(info.output_components);
    out.samples.resize(rowBytes * info.output_height);
    // One row per call, each written at its own offset in samples.
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = out.samples.data() + rowBytes * info.output_scanline;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    out.decoded = true;
}

TEST(ImageWriter, CmykJpegIsAdobeCmykWithInvertedInkValues)
{
    // Pure inks, white and a mid grey, plus translucent red, which is flattened over white.
    struct Block {
        QColor colour;
        int c, m, y, k;
    };
    // Ink values run from 0 to 255: the three pure inks, black as K alone, white as no ink, and
    // grey 128 as K 127. Red at alpha 128 is flattened to about (255, 127, 127), which is half
    // magenta and half yellow.
    const Block blocks[] = {
        {QColor(0, 255, 255), 255, 0, 0, 0},      {QColor(255, 0, 255), 0, 255, 0, 0},
        {QColor(255, 255, 0), 0, 0, 255, 0},      {QColor(0, 0, 0), 0, 0, 0, 255},
        {QColor(255, 255, 255), 0, 0, 0, 0},      {QColor(128, 128, 128), 0, 0, 0, 127},
        {QColor(255, 0, 0, 128), 0, 127, 127, 0},
    };
    const int count = int(std::size(blocks));
    QImage image(count * kBlock, kBlock, QImage::Format_ARGB32);
    for (int i = 0; i < count; ++i)
        for (int y = 0; y < kBlock; ++y)
            for (int x = 0; x < kBlock; ++x)
                image.setPixelColor(i * kBlock + x, y, blocks[i].colour);
    image.setDotsPerMeterX(kDotsPerMeter300Dpi);
    // The vertical resolution is twice the horizontal one, so the two densities can be told apart
    // when stored: 300 and 600.
    image.setDotsPerMeterY(kDotsPerMeter300Dpi * 2);
    pf::ImageWriteOptions options;
    options.colorModel = ImageColorModel::CMYK;
    options.compressionFactor = 0.9;
    pf::Error error;
    QByteArray bytes = pf::ImageWriter::encode(image, BitmapFileType::JPEG, options, &error);
    ASSERT_FALSE(bytes.isNull()) << qPrintable(error.description());

    JpegContents contents;
    readJpeg(bytes, contents);
    ASSERT_TRUE(contents.decoded);
    EXPECT_EQ(contents.colorSpace, JCS_CMYK);
    EXPECT_EQ(contents.components, 4);
    EXPECT_TRUE(contents.adobeMarker);
    // Adobe transform 0 marks no YCC conversion, so the samples are the inks themselves.
    EXPECT_EQ(contents.adobeTransform, 0); // no colour transform: the samples are the inks
    EXPECT_TRUE(contents.jfifMarker);
    // In JFIF, unit 1 is dots per inch, which gives 300 and 600 from the dots per metre set above.
    EXPECT_EQ(contents.densityUnit, 1);
    EXPECT_EQ(contents.xDensity, 300);
    EXPECT_EQ(contents.yDensity, 600);

    // The same bytes go through Qt's reader as well, so the inverted storage must also decode
    // correctly there.
    QBuffer buffer(&bytes);
    QImageReader reader(&buffer, "jpeg");
    const QImage read = reader.read();
    ASSERT_FALSE(read.isNull()) << qPrintable(reader.errorString());
    for (int i = 0; i < count; ++i) {
        const Block& b = blocks[i];
        const QPoint at(i * kBlock + kBlock / 2, kBlock / 2);
        const unsigned char* stored =
            contents.samples.data() + (size_t(at.y()) * size_t(contents.width) + size_t(at.x())) * 4;
        SCOPED_TRACE(testing::Message() << "block " << i);
        // Adobe CMYK JPEGs store each ink inverted, with 255 meaning none, so 255 minus the sample
        // is the ink amount. White is stored as 255 in all four samples.
        EXPECT_NEAR(255 - stored[0], b.c, 3);
        EXPECT_NEAR(255 - stored[1], b.m, 3);
        EXPECT_NEAR(255 - stored[2], b.y, 3);
        EXPECT_NEAR(255 - stored[3], b.k, 3);
        // Read back as RGB, each block must match its colour flattened over white, within 4.
        const QColor expected = overWhite(b.colour);
        const QColor actual = read.pixelColor(at);
        EXPECT_NEAR(actual.red(), expected.red(), 4);
        EXPECT_NEAR(actual.green(), expected.green(), 4);
        EXPECT_NEAR(actual.blue(), expected.blue(), 4);
    }
}

TEST(ImageWriter, GifOfManyColoursIsQuantisedCloseToTheSource)
{
    QImage gradient(64, 64, QImage::Format_RGB32);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            gradient.setPixel(x, y, qRgb(x * 4, y * 4, 255 - x * 2));
    pf::Error error;
    const QByteArray bytes = pf::ImageWriter::encode(gradient, BitmapFileType::GIF, {}, &error);
    ASSERT_FALSE(bytes.isNull()) << qPrintable(error.description());
    const QImage read = pf::ImageReader::read(bytes, &error);
    ASSERT_FALSE(read.isNull()) << qPrintable(error.description());
    EXPECT_FALSE(read.hasAlphaChannel());
    int worst = 0;
    double total = 0;
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            const QRgb a = gradient.pixel(x, y), b = read.pixel(x, y);
            const int errors[3] = {std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                   std::abs(qBlue(a) - qBlue(b))};
            // Tracks the largest single-channel difference anywhere, and the sum of all
            // differences for the mean per channel sample.
            worst = std::max({worst, errors[0], errors[1], errors[2]});
            total += errors[0] + errors[1] + errors[2];
        }
    }
    const double mean = total / (64 * 64 * 3);
    // Records the mean in gtest's output for inspection.
    RecordProperty("mean", std::to_string(mean));
    EXPECT_LE(mean, 8.0);
    EXPECT_LE(worst, 40);
}

struct GifBytes {
    QByteArray data;
    // Offset of the next byte to hand to giflib.
    int position = 0;
};

// giflib input callback. It copies up to length bytes from the current position and returns how
// many it copied, giving fewer, down to 0, at the end of the data.
int readGifBytes(GifFileType* gif, GifByteType* buffer, int length)
{
    // UserData is the pointer passed to DGifOpen.
    auto* source = static_cast<GifBytes*>(gif->UserData);
    const int count = std::min(length, int(source->data.size()) - source->position);
    std::memcpy(buffer, source->data.constData() + source->position, size_t(count));
    source->position += count;
    return count;
}

TEST(ImageWriter, GifTransparencyUsesOnePaletteIndex)
{
    QImage image(8, 8, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    // Everything is clear except two pixels: one opaque, and one at alpha 140, which is above
    // GIF's threshold and must become opaque.
    image.setPixelColor(2, 3, QColor(10, 20, 30));
    image.setPixelColor(5, 5, QColor(200, 0, 0, 140));
    pf::Error error;
    GifBytes bytes{pf::ImageWriter::encode(image, BitmapFileType::GIF, {}, &error)};
    ASSERT_FALSE(bytes.data.isNull()) << qPrintable(error.description());

    int code = 0;
    GifFileType* gif = DGifOpen(&bytes, readGifBytes, &code);
    ASSERT_NE(gif, nullptr);
    // Reads the whole file, decoding every image's indices into memory.
    ASSERT_EQ(DGifSlurp(gif), GIF_OK);
    ASSERT_EQ(gif->ImageCount, 1);
    GraphicsControlBlock control{};
    // The graphics control block of image 0 holds the transparent palette index.
    ASSERT_EQ(DGifSavedExtensionToGCB(gif, 0, &control), GIF_OK);
    const ColorMapObject* palette = gif->SColorMap;
    ASSERT_NE(palette, nullptr);
    const GifByteType* indices = gif->SavedImages[0].RasterBits;
    auto colourAt = [&](int x, int y) {
        // Indices are one byte per pixel, 8 per row, and are looked up in the global palette.
        const GifColorType c = palette->Colors[indices[y * 8 + x]];
        return QColor(c.Red, c.Green, c.Blue);
    };
    EXPECT_NE(control.TransparentColor, NO_TRANSPARENT_COLOR);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            const bool opaque = (x == 2 && y == 3) || (x == 5 && y == 5);
            // Every pixel except the two that were set uses the transparent index, and those two
            // do not.
            EXPECT_EQ(indices[y * 8 + x] == control.TransparentColor, !opaque) << x << "," << y;
        }
    EXPECT_EQ(colourAt(2, 3), QColor(10, 20, 30));
    // (200, 0, 0) at alpha 140 flattens to (225, 115, 115).
    EXPECT_EQ(colourAt(5, 5), overWhite(QColor(200, 0, 0, 140)));
    int code2 = 0;
    // Frees giflib's data; the palette and index pointers above are not used after this.
    DGifCloseFile(gif, &code2);

    // The library's own reader must give alpha 0 where the transparent index is.
    const QImage read = pf::ImageReader::read(bytes.data, &error);
    ASSERT_FALSE(read.isNull());
    EXPECT_EQ(read.pixelColor(0, 0).alpha(), 0);
    EXPECT_EQ(read.pixelColor(2, 3), QColor(10, 20, 30));
}

TEST(ImageWriter, JpegQualityFollowsTheCompressionFactor)
{
    QImage noise(64, 64, QImage::Format_RGB32);
    quint32 seed = 1;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            // A linear congruential step from a constant seed, so the noise is the same on every
            // run. The top 24 bits of each value become the pixel's RGB.
            seed = seed * 1664525u + 1013904223u;
            noise.setPixel(x, y, seed >> 8);
        }
    for (const ImageColorModel model : {ImageColorModel::RGB, ImageColorModel::CMYK}) {
        SCOPED_TRACE(model == ImageColorModel::RGB ? "RGB" : "CMYK");
        pf::ImageWriteOptions small, large;
        small.colorModel = large.colorModel = model;
        small.compressionFactor = 0.1;
        large.compressionFactor = 1.0;
        const QByteArray smallBytes = pf::ImageWriter::encode(noise, BitmapFileType::JPEG, small);
        const QByteArray largeBytes = pf::ImageWriter::encode(noise, BitmapFileType::JPEG, large);
        ASSERT_FALSE(smallBytes.isEmpty());
        // Noise resists compression, so file size follows quality. The low setting must give fewer
        // than half the bytes of the high one, for both models.
        EXPECT_LT(smallBytes.size() * 2, largeBytes.size());
    }
}

TEST(ImageWriter, RefusesWhatTheTypeCannotHold)
{
    struct Refusal {
        const char* name;
        QImage image;
        BitmapFileType type;
        ImageColorModel model;
    };
    const QImage image = testImage(false);
    // Only JPEG and TIFF accept CMYK here, and type 9 names no file type. A width of 70000 is more
    // than the 16-bit width field that GIF and JPEG store.
    const Refusal refusals[] = {
        {"null image", QImage(), BitmapFileType::PNG, ImageColorModel::RGB},
        {"CMYK PNG", image, BitmapFileType::PNG, ImageColorModel::CMYK},
        {"CMYK BMP", image, BitmapFileType::BMP, ImageColorModel::CMYK},
        {"CMYK GIF", image, BitmapFileType::GIF, ImageColorModel::CMYK},
        {"unknown type", image, BitmapFileType(9), ImageColorModel::RGB},
        {"GIF wider than its format", QImage(70000, 1, QImage::Format_RGB32), BitmapFileType::GIF,
         ImageColorModel::RGB},
        // libjpeg's own failure, which must come back as an error rather than end the process.
        {"CMYK JPEG wider than its format", QImage(70000, 1, QImage::Format_RGB32), BitmapFileType::JPEG,
         ImageColorModel::CMYK},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.name);
        pf::ImageWriteOptions options;
        options.colorModel = r.model;
        pf::Error error;
        // Each refusal gives a null array and the write error code with a reason, never a partial
        // encoding.
        EXPECT_TRUE(pf::ImageWriter::encode(r.image, r.type, options, &error).isNull());
        EXPECT_EQ(error.code(), pf::kErrorFileWrite);
        EXPECT_FALSE(error.localizedFailureReason().isEmpty());
    }
}

TEST(ImageWriter, FailedWriteKeepsTheOldFile)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("picture.png"));
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old contents");
    }
    pf::ImageWriteOptions cmyk;
    cmyk.colorModel = ImageColorModel::CMYK;
    pf::Error error;
    // A PNG cannot be CMYK and a null image cannot be written. Both writes must fail without
    // changing the existing file.
    EXPECT_FALSE(pf::ImageWriter::write(testImage(false), path, BitmapFileType::PNG, cmyk, &error));
    EXPECT_EQ(error.code(), pf::kErrorFileWrite);
    EXPECT_EQ(error.userInfo().value(pf::NSFilePathErrorKey).toString(), path);
    EXPECT_FALSE(pf::ImageWriter::write(QImage(), path, BitmapFileType::TIFF, {}, &error));

    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), QByteArray("old contents"));
    // Hidden files are listed too, so any extra file left in the folder by the failed writes would
    // show up here.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("picture.png")});

    // A successful write replaces it.
    ASSERT_TRUE(pf::ImageWriter::write(testImage(false), path, BitmapFileType::PNG, {}, &error));
    // Reading back the replacement gives the new image's 64 x 32.
    EXPECT_EQ(pf::ImageReader::read(path).size(), testImage(false).size());
}

} // namespace

TEST(ImageWriterPng, StoresPixelsAsQtConvertsThemWithTheResolution)
{
    // Translucent pixels of every alpha, premultiplied as rendering leaves them; and opaque ones.
    QImage translucent(64, 4, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < translucent.height(); ++y)
        for (int x = 0; x < translucent.width(); ++x)
            translucent.setPixel(x, y, qPremultiply(qRgba(x * 4, 255 - x * 4, y * 60, x * 4 + y)));
    QImage opaque = translucent.convertToFormat(QImage::Format_RGB32);
    for (QImage* image : {&translucent, &opaque}) {
        image->setDotsPerMeterX(2835);
        // These dots per metre go into the PNG and must come back exactly, since PNG stores
        // resolution per metre.
        image->setDotsPerMeterY(3937);
        pf::Error error;
        const QByteArray png = pf::ImageWriter::encode(*image, BitmapFileType::PNG, {}, &error);
        ASSERT_FALSE(png.isEmpty()) << qPrintable(error.description());
        const QImage read = QImage::fromData(png, "PNG");
        ASSERT_EQ(read.size(), image->size());
        // Alpha is written only when the source has it.
        EXPECT_EQ(read.hasAlphaChannel(), image->hasAlphaChannel());
        EXPECT_EQ(read.dotsPerMeterX(), 2835);
        EXPECT_EQ(read.dotsPerMeterY(), 3937);
        // Both sides, converted to unpremultiplied ARGB32, must match bit for bit. So the writer
        // must unpremultiply exactly as Qt's own conversion does.
        const QImage expected = image->convertToFormat(QImage::Format_ARGB32);
        const QImage actual = read.convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < expected.height(); ++y)
            for (int x = 0; x < expected.width(); ++x)
                ASSERT_EQ(actual.pixel(x, y), expected.pixel(x, y)) << x << ", " << y;
    }
}

namespace {

// The image data of a PNG file, inflated with its checksum checked; empty when it does not inflate.
QByteArray inflatedImageData(const QByteArray& png, qsizetype expectedSize)
{
    QByteArray stream;
    // Starts after the 8-byte PNG signature. Each chunk is a 4-byte big-endian length, a 4-byte
    // type, the data and a 4-byte CRC, so it takes 12 bytes plus its length. The bound stops
    // before a chunk header that would run past the end.
    for (qsizetype at = 8; at + 12 <= png.size();) {
        const quint32 length = qFromBigEndian<quint32>(png.constData() + at);
        if (png.mid(at + 4, 4) == "IDAT")
            stream += png.mid(at + 8, qsizetype(length));
        at += 12 + qsizetype(length);
    }
    // qUncompress expects the uncompressed size as a 4-byte big-endian prefix before the zlib
    // stream. It returns empty when the stream or its checksum is invalid.
    QByteArray sized(4, 0);
    qToBigEndian<quint32>(quint32(expectedSize), sized.data());
    return qUncompress(sized + stream);
}

} // namespace

// Tall images are compressed in strips side by side; the strips must join into one stream whose
// every row, filtered against the row above across the joins, reads back as it was.
TEST(ImageWriterPng, TallImagesReadBackWholeInEveryColourType)
{
    // Premultiplied ARGB, opaque RGB and 8-bit grey sources give 4-, 3- and 1-channel PNGs.
    const QImage::Format formats[] = {QImage::Format_ARGB32_Premultiplied, QImage::Format_RGB32,
                                      QImage::Format_Grayscale8};
    for (const QImage::Format format : formats) {
        // Rows that differ from the rows above them, and bands of flat colour that deflate as runs.
        QImage source(257, 1000, QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < source.height(); ++y)
            for (int x = 0; x < source.width(); ++x) {
                // Bands 50 rows high alternate between varying alpha and opaque. Rows 0 to 99, 300
                // to 399, and every third 100-row band after them share one colour, while the
                // other bands vary with both x and y.
                const int alpha = (y / 50) % 2 ? 255 : (x * 7 + y) % 256;
                const QRgb colour = (y / 100) % 3 == 0
                    ? qRgba(200, 40, 90, alpha)
                    : qRgba((x * 13 + y * 3) % 256, (x ^ y) % 256, (y * 5) % 256, alpha);
                source.setPixel(x, y, qPremultiply(colour));
            }
        const QImage image = source.convertToFormat(format);
        pf::Error error;
        const QByteArray png = pf::ImageWriter::encode(image, BitmapFileType::PNG, {}, &error);
        ASSERT_FALSE(png.isEmpty()) << qPrintable(error.description());
        // Each row of PNG data is a filter-type byte followed by its samples. A 257-pixel RGB row
        // takes 1 + 771 = 772 bytes, so 1000 rows make 772000.
        const int channels = format == QImage::Format_Grayscale8 ? 1 : image.hasAlphaChannel() ? 4 : 3;
        const qsizetype dataSize = qsizetype(image.height()) * (1 + image.width() * channels);
        // The joined strips must inflate to exactly this many bytes.
        EXPECT_EQ(inflatedImageData(png, dataSize).size(), dataSize);
        const QImage read = QImage::fromData(png, "PNG");
        ASSERT_EQ(read.size(), image.size()) << format;
        EXPECT_EQ(read.hasAlphaChannel(), image.hasAlphaChannel());
        const QImage expected = image.convertToFormat(QImage::Format_ARGB32);
        const QImage actual = read.convertToFormat(QImage::Format_ARGB32);
        // Rows are compared byte for byte after both images are converted to unpremultiplied
        // ARGB32.
        for (int y = 0; y < expected.height(); ++y)
            ASSERT_EQ(std::memcmp(actual.constScanLine(y), expected.constScanLine(y), size_t(expected.width()) * 4), 0)
                << "format " << format << ", row " << y;
    }
}

// Noise does not compress: every strip, the last too, must still fit where it is written and
// read back whole, with the sum of its data right.
TEST(ImageWriterPng, NoiseReadsBackWhole)
{
    QImage image(640, 900, QImage::Format_ARGB32);
    // Seed 7 makes the noise the same on every run. Each 32-bit value fills one pixel, alpha
    // included.
    std::mt19937 random(7);
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            row[x] = QRgb(random());
    }
    pf::Error error;
    const QByteArray png = pf::ImageWriter::encode(image, BitmapFileType::PNG, {}, &error);
    ASSERT_FALSE(png.isEmpty()) << qPrintable(error.description());
    // 900 rows of 1 + 640 * 4 bytes make 2304900 bytes in all.
    const qsizetype dataSize = qsizetype(image.height()) * (1 + image.width() * 4);
    EXPECT_EQ(inflatedImageData(png, dataSize).size(), dataSize);
    // The source is already ARGB32, so its rows are compared with the read rows directly.
    const QImage read = QImage::fromData(png, "PNG").convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(read.size(), image.size());
    for (int y = 0; y < image.height(); ++y)
        ASSERT_EQ(std::memcmp(read.constScanLine(y), image.constScanLine(y), size_t(image.width()) * 4), 0) << y;
}
