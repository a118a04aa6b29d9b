/*
 * Reads an image's size, sample layout, ink set, alpha flags, photometric interpretation and
 * resolution from a libtiff directory into a plain header value. colorModel and isGrayWithAlpha
 * only look at fields that read fills in. When the handle is null, a dimension is missing, or
 * either dimension is zero or does not fit an int, read returns the header untouched, so every
 * later field keeps its default.
 */
#include "platform/graphics/ImageTiffHeader.h"

#include <limits>

namespace pf {

ImageTiffHeader ImageTiffHeader::read(TIFF* tiff)
{
    ImageTiffHeader header;
    uint32_t width = 0;
    uint32_t height = 0;
    if (!tiff || !TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width) || !TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height))
        return header;
    // QSize stores int dimensions, so any width or height above the largest int (for example
    // 3,000,000,000) is refused rather than wrapped negative.
    constexpr uint32_t largest = uint32_t(std::numeric_limits<int>::max());
    if (width == 0 || height == 0 || width > largest || height > largest)
        return header;
    header.size = QSize(int(width), int(height));

    // These initial values stand only if libtiff supplies neither the tag nor a default for it.
    uint16_t bits = 1, samples = 1, photometric = 0, inkSet = INKSET_CMYK, extraCount = 0;
    uint16_t* extraTypes = nullptr;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_INKSET, &inkSet);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_EXTRASAMPLES, &extraCount, &extraTypes);
    // Photometric is read without a default, so a file that lacks the tag leaves the header's own
    // photometric value in place.
    if (TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric))
        header.photometric = photometric;
    header.bitsPerSample = bits;
    header.samplesPerPixel = samples;
    header.inkSet = inkSet;
    header.extraSamples = extraCount;
    // The null check covers a directory that reports a count but no type array. Associated alpha
    // counts both as alpha and as associated; unassociated alpha counts only as alpha.
    for (uint16_t i = 0; i < extraCount && extraTypes; ++i) {
        header.hasAssociatedAlpha = header.hasAssociatedAlpha || extraTypes[i] == EXTRASAMPLE_ASSOCALPHA;
        header.hasAlpha =
            header.hasAlpha || extraTypes[i] == EXTRASAMPLE_ASSOCALPHA || extraTypes[i] == EXTRASAMPLE_UNASSALPHA;
    }

    float x = 0, y = 0;
    uint16_t unit = RESUNIT_INCH;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_RESOLUTIONUNIT, &unit);
    // With no resolution unit the X and Y values are only an aspect ratio, so dotsPerInch is left
    // unset.
    if (unit != RESUNIT_NONE && TIFFGetField(tiff, TIFFTAG_XRESOLUTION, &x)
        && TIFFGetField(tiff, TIFFTAG_YRESOLUTION, &y) && x > 0 && y > 0) {
        // Values per centimetre become per inch: 118.11 per cm × 2.54 gives 300 dpi.
        const double scale = unit == RESUNIT_CENTIMETER ? 2.54 : 1.0;
        header.dotsPerInch = QSizeF(x * scale, y * scale);
    }
    return header;
}

QString ImageTiffHeader::colorModel() const
{
    switch (photometric) {
    case PHOTOMETRIC_MINISWHITE:
    case PHOTOMETRIC_MINISBLACK: return QStringLiteral("Gray");
    case PHOTOMETRIC_RGB:
    case PHOTOMETRIC_YCBCR: return QStringLiteral("RGB");
    case PHOTOMETRIC_PALETTE: return QStringLiteral("Indexed");
    case PHOTOMETRIC_SEPARATED:
        // Only four ink channels count as CMYK. Five samples with one extra alpha give 4, so the
        // model is CMYK; five samples with no extras give 5, and the result is empty.
        if (inkSet == INKSET_CMYK && samplesPerPixel - extraSamples == 4)
            return QStringLiteral("CMYK");
        break;
    default: break;
    }
    // Palette-less unknown interpretations and non-CMYK separations answer an empty string.
    return {};
}

bool ImageTiffHeader::isGrayWithAlpha() const
{
    // Exactly two samples: one grey channel and one alpha channel.
    return (photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_MINISWHITE) && samplesPerPixel == 2
        && hasAlpha;
}

} // namespace pf
