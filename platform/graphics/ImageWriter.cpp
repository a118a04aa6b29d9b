/*
 * Turns a QImage into the bytes of a TIFF, BMP, GIF, JPEG or PNG file, and writes those bytes to a
 * path. encode first adapts the image to the requested colour model and to what each format can
 * store, then hands it to a dedicated encoder or to Qt's QImageWriter. CMYK is accepted only for
 * JPEG and TIFF. write reports an encoding failure as a file-write error that carries the path,
 * and otherwise writes the bytes atomically.
 */
#include "platform/graphics/ImageWriter.h"

#include "platform/foundation/AtomicFile.h"
#include "platform/graphics/ImageGifEncoder.h"
#include "platform/graphics/ImageJpegCmykEncoder.h"
#include "platform/graphics/ImagePngEncoder.h"
#include "platform/graphics/ImageTiffEncoder.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageWriter>
#include <QPainter>

#include <cmath>

namespace pf {

namespace {

// Encodes into an in-memory buffer. A negative quality leaves the writer's own default.
QByteArray encodeWithQt(const QImage& image, BitmapFileType type, const char* format, int quality, Error* error)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (quality >= 0)
        writer.setQuality(quality);
    if (!writer.write(image)) {
        // Qt's error string becomes the failure reason of the error.
        fail(error, ImageWriter::encodingError(type, writer.errorString()));
        return {};
    }
    return bytes;
}

// Every 8-bit image without alpha, as Qt's writers take it.
QImage opaqueRgb(const QImage& image)
{
    // Alpha is flattened over white; opaque images are only converted to RGB32.
    return image.hasAlphaChannel() ? ImageWriter::flattenedOverWhite(image)
                                   : image.convertToFormat(QImage::Format_RGB32);
}

// Gray without alpha becomes Grayscale8. Gray with alpha becomes ARGB32 in which every colour
// channel holds the grey value and the original alpha is kept.
QImage pngImage(const QImage& image, ImageColorModel model)
{
    // The encoder converts RGB images a row at a time.
    if (model == ImageColorModel::RGB)
        return image;
    const QImage gray = ImageWriter::grayscale(image);
    if (!image.hasAlphaChannel())
        return gray;
    // ARGB32 is not premultiplied, so qAlpha(row[x]) still reads the image's own alpha while the
    // colour channels are overwritten.
    QImage withAlpha = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < withAlpha.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(withAlpha.scanLine(y));
        const uchar* grayRow = gray.constScanLine(y);
        for (int x = 0; x < withAlpha.width(); ++x)
            row[x] = qRgba(grayRow[x], grayRow[x], grayRow[x], qAlpha(row[x]));
    }
    return withAlpha;
}

QImage bmpImage(const QImage& image, ImageColorModel model)
{
    // BMP output is always opaque, so transparency is flattened over white before either model.
    const QImage opaque = opaqueRgb(image);
    if (model == ImageColorModel::RGB)
        return opaque;
    // BMP has no grey form; an 8-bit palette of greys stores it exactly.
    static const QList<QRgb> grayTable = [] {
        QList<QRgb> table;
        for (int i = 0; i < 256; ++i)
            table.append(qRgb(i, i, i));
        return table;
    }();
    QImage indexed = ImageWriter::grayscale(opaque).convertToFormat(QImage::Format_Indexed8, grayTable);
    return indexed;
}

} // namespace

QString ImageWriter::typeName(BitmapFileType type)
{
    switch (type) {
    case BitmapFileType::TIFF: return QStringLiteral("TIFF");
    case BitmapFileType::BMP: return QStringLiteral("BMP");
    case BitmapFileType::GIF: return QStringLiteral("GIF");
    case BitmapFileType::JPEG: return QStringLiteral("JPEG");
    case BitmapFileType::PNG: return QStringLiteral("PNG");
    }
    // An enum value outside the listed types, such as 7, is named "type 7".
    return QStringLiteral("type %1").arg(int(type));
}

Error ImageWriter::encodingError(BitmapFileType type, const QString& reason)
{
    return Error::make(kPFFoundationErrorDomain, kErrorFileWrite,
                       QStringLiteral("The image couldn't be saved as %1.").arg(typeName(type)), reason);
}

QImage ImageWriter::flattenedOverWhite(const QImage& image)
{
    // The flattened copy keeps the source's resolution.
    QImage flat(image.size(), QImage::Format_RGB32);
    flat.fill(Qt::white);
    flat.setDotsPerMeterX(image.dotsPerMeterX());
    flat.setDotsPerMeterY(image.dotsPerMeterY());
    QPainter painter(&flat);
    // SourceOver blends each translucent pixel onto the white fill.
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.drawImage(0, 0, image);
    painter.end();
    return flat;
}

QImage ImageWriter::grayscale(const QImage& image)
{
    if (image.format() == QImage::Format_Grayscale8)
        return image;
    // Masking the alpha of non-premultiplied pixels keeps their own colour, so the grey of a
    // translucent pixel is the grey of its colour and the alpha travels separately.
    return image.convertToFormat(QImage::Format_ARGB32)
        .convertToFormat(QImage::Format_RGB32)
        .convertToFormat(QImage::Format_Grayscale8);
}

QByteArray ImageWriter::encode(const QImage& image, BitmapFileType type, const ImageWriteOptions& options, Error* error)
{
    if (image.isNull()) {
        fail(error, encodingError(type, QStringLiteral("There is no image to save.")));
        return {};
    }
    const ImageColorModel model = options.colorModel;
    const bool cmyk = model == ImageColorModel::CMYK;
    switch (type) {
    case BitmapFileType::PNG:
        if (cmyk)
            break;
        return ImagePngEncoder::encode(pngImage(image, model), error);
    case BitmapFileType::JPEG: {
        // A NaN or infinite factor falls back to 0.75. Otherwise it is clamped to 0–1 and scaled:
        // 0.834 gives quality 83, and 1.7 gives 100.
        const double factor =
            std::isfinite(options.compressionFactor) ? std::clamp(options.compressionFactor, 0.0, 1.0) : 0.75;
        const int quality = int(std::lround(factor * 100));
        if (cmyk)
            return ImageJpegCmykEncoder::encode(image, quality, error);
        const QImage opaque = opaqueRgb(image);
        return encodeWithQt(model == ImageColorModel::Gray ? grayscale(opaque) : opaque, type, "jpeg", quality, error);
    }
    case BitmapFileType::BMP:
        if (cmyk)
            break;
        return encodeWithQt(bmpImage(image, model), type, "bmp", -1, error);
    case BitmapFileType::GIF:
        if (cmyk)
            break;
        // GIF gets the unconverted image and only a flag for grey output.
        return ImageGifEncoder::encode(image, model == ImageColorModel::Gray, error);
    // The TIFF encoder handles all three colour models itself.
    case BitmapFileType::TIFF: return ImageTiffEncoder::encode(image, model, error);
    default: fail(error, encodingError(type, QStringLiteral("The file type %1 is unknown.").arg(int(type)))); return {};
    }
    // Reached only when a CMYK request breaks out of PNG, BMP or GIF.
    fail(error, encodingError(type, QStringLiteral("%1 files can't hold CMYK colour.").arg(typeName(type))));
    return {};
}

bool ImageWriter::write(const QImage& image, const QString& path, BitmapFileType type, const ImageWriteOptions& options,
                        Error* error)
{
    Error encodeError;
    const QByteArray bytes = encode(image, type, options, &encodeError);
    // encode returns a null array on every failure, so a null result means the encode error is
    // filled in.
    if (bytes.isNull()) {
        QVariantMap info;
        info.insert(NSLocalizedDescriptionKey,
                    QStringLiteral("The file “%1” couldn't be saved.").arg(QFileInfo(path).fileName()));
        // The description names only the file, and the reason comes from the encoder's error.
        info.insert(NSLocalizedFailureReasonErrorKey, encodeError.localizedFailureReason());
        info.insert(NSFilePathErrorKey, path);
        return fail(error, Error(kPFFoundationErrorDomain, kErrorFileWrite, info));
    }
    return writeDataAtomically(bytes, path, error);
}

} // namespace pf
