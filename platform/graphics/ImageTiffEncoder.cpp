/*
 * Writes a QImage as an 8-bit, LZW-compressed TIFF in memory, in RGB, grey or CMYK. layoutFor
 * decides the samples per pixel, the photometric interpretation and whether alpha is kept. encode
 * converts the image into a source whose rows match that layout and sets every tag before the
 * first row. It then builds each row in one reused buffer and writes the rows top to bottom
 * through ImageTiffMemoryFile. A libtiff or colour-conversion failure answers an empty array with
 * an encoding error.
 */
#include "platform/graphics/ImageTiffEncoder.h"

#include "platform/graphics/ImageCmykConverter.h"
#include "platform/graphics/ImageTiffMemoryFile.h"

#include <vector>

namespace pf {

namespace {

// Samples per pixel, the TIFF photometric value, and whether one unassociated alpha sample follows
// the colour samples.
struct Layout {
    uint16_t samples = 3;
    uint16_t photometric = PHOTOMETRIC_RGB;
    bool alpha = false;
};

// Alpha adds a sample to RGB (3 to 4) and to grey (1 to 2); CMYK is always four samples without
// alpha, its pixels being flattened over white first.
Layout layoutFor(const QImage& image, ImageColorModel model)
{
    const bool alpha = image.hasAlphaChannel();
    switch (model) {
    case ImageColorModel::RGB: return {uint16_t(alpha ? 4 : 3), PHOTOMETRIC_RGB, alpha};
    case ImageColorModel::Gray: return {uint16_t(alpha ? 2 : 1), PHOTOMETRIC_MINISBLACK, alpha};
    case ImageColorModel::CMYK: break;
    }
    return {4, PHOTOMETRIC_SEPARATED, false};
}

// libtiff's own message is preferred over the fallback text when it has one.
Error tiffError(const ImageTiffMemoryFile& file, const QString& fallback)
{
    return ImageWriter::encodingError(BitmapFileType::TIFF,
                                      file.errorMessage().isEmpty() ? fallback : file.errorMessage());
}

} // namespace

QByteArray ImageTiffEncoder::encode(const QImage& image, ImageColorModel model, Error* error)
{
    if (image.isNull()) {
        fail(error, ImageWriter::encodingError(BitmapFileType::TIFF, QStringLiteral("There is no image to save.")));
        return {};
    }
    const Layout layout = layoutFor(image, model);
    // The pixels as the rows of the file will hold them, before separation.
    QImage source;
    QImage gray;
    switch (model) {
    case ImageColorModel::RGB:
        // RGB888 and RGBA8888 rows are already in the file's sample order, so each row is copied
        // as it stands: width × 3 or width × 4 bytes.
        source = image.convertToFormat(layout.alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
        break;
    case ImageColorModel::Gray:
        // Grey samples come from ImageWriter::grayscale; with alpha, an RGBA copy supplies only
        // the fourth byte of each pixel.
        gray = ImageWriter::grayscale(image);
        if (layout.alpha)
            source = image.convertToFormat(QImage::Format_RGBA8888);
        break;
    case ImageColorModel::CMYK:
        // Flattened over white, then four bytes a pixel for ImageCmykConverter::convert, which
        // fills a row of width × 4 bytes.
        source = ImageWriter::flattenedOverWhite(image).convertToFormat(QImage::Format_RGBX8888);
        break;
    }

    ImageTiffMemoryFile file;
    TIFF* tiff = file.tiff();
    if (!tiff) {
        fail(error, tiffError(file, QStringLiteral("libtiff couldn't start a file.")));
        return {};
    }
    const int width = image.width();
    const int height = image.height();
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, uint32_t(width));
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, uint32_t(height));
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, uint16_t(8));
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, layout.samples);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, layout.photometric);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, uint16_t(PLANARCONFIG_CONTIG));
    TIFFSetField(tiff, TIFFTAG_ORIENTATION, uint16_t(ORIENTATION_TOPLEFT));
    // All tags are set before the first TIFFWriteScanline, since libtiff fixes the file's layout
    // when the first row is written.
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, uint16_t(COMPRESSION_LZW));
    TIFFSetField(tiff, TIFFTAG_PREDICTOR, uint16_t(PREDICTOR_HORIZONTAL));
    if (layout.alpha) {
        // Unassociated alpha tells readers the colour samples are not premultiplied, matching the
        // RGBA8888 source.
        const uint16_t extra = EXTRASAMPLE_UNASSALPHA;
        TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, uint16_t(1), &extra);
    }
    if (model == ImageColorModel::CMYK) {
        TIFFSetField(tiff, TIFFTAG_INKSET, uint16_t(INKSET_CMYK));
        // The converter's ICC profile is embedded when it has one, so readers know which CMYK the
        // ink values belong to.
        const QByteArray& profile = ImageCmykConverter::profileData();
        if (!profile.isEmpty())
            TIFFSetField(tiff, TIFFTAG_ICCPROFILE, uint32_t(profile.size()), profile.constData());
    }
    if (image.dotsPerMeterX() > 0 && image.dotsPerMeterY() > 0) {
        TIFFSetField(tiff, TIFFTAG_RESOLUTIONUNIT, uint16_t(RESUNIT_INCH));
        // Dots a metre become dots an inch: 11811 × 0.0254 is about 300.
        TIFFSetField(tiff, TIFFTAG_XRESOLUTION, float(image.dotsPerMeterX() * 0.0254));
        TIFFSetField(tiff, TIFFTAG_YRESOLUTION, float(image.dotsPerMeterY() * 0.0254));
    }
    // Lets libtiff choose the rows per strip from the width and samples already set.
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tiff, 0));

    // One buffer of width × samples bytes is reused; every model fills all of it before each
    // write.
    std::vector<unsigned char> row(size_t(width) * layout.samples);
    for (int y = 0; y < height; ++y) {
        switch (model) {
        case ImageColorModel::RGB: std::copy_n(source.constScanLine(y), row.size(), row.begin()); break;
        case ImageColorModel::Gray:
            if (layout.alpha) {
                const uchar* grayRow = gray.constScanLine(y);
                const uchar* rgba = source.constScanLine(y);
                for (int x = 0; x < width; ++x) {
                    // Grey and alpha are interleaved; byte 3 of an RGBA8888 pixel is its alpha
                    // whatever the machine's byte order.
                    row[size_t(x) * 2] = grayRow[x];
                    row[size_t(x) * 2 + 1] = rgba[x * 4 + 3];
                }
            } else {
                std::copy_n(gray.constScanLine(y), row.size(), row.begin());
            }
            break;
        case ImageColorModel::CMYK:
            if (!ImageCmykConverter::convert(source.constScanLine(y), row.data(), width)) {
                fail(error,
                     ImageWriter::encodingError(BitmapFileType::TIFF,
                                                QStringLiteral("The CMYK colour conversion couldn't be set up.")));
                return {};
            }
            break;
        }
        // Rows are written in order from 0; a negative answer is a libtiff failure.
        if (TIFFWriteScanline(tiff, row.data(), uint32_t(y), 0) < 0) {
            fail(error, tiffError(file, QStringLiteral("libtiff couldn't write row %1.").arg(y)));
            return {};
        }
    }
    // Closing finishes the directory and strips; only after that does data() hold a complete file.
    if (!file.close()) {
        fail(error, tiffError(file, QStringLiteral("libtiff couldn't finish the file.")));
        return {};
    }
    return file.data();
}

} // namespace pf
