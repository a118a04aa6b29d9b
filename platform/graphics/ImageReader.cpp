/*
 * Turns picture bytes, from a file or from memory, into QImages, and answers questions about them
 * without decoding. Reading, thumbnailing and canDecode find the format from content with
 * checkedFormatOf. They then send SVG to QSvgRenderer and bitmaps to decodeBitmap or the scaled
 * thumbnail read, which run their checks in one order: header size against the decode limit, a
 * JPEG's scan bound, structural completeness, and only then a QImageReader read over a QBuffer.
 * Two-sample grey TIFFs leave Qt's reader for a libtiff decode that keeps alpha. Failures fill the
 * caller's Error and answer a null image.
 */
#include "platform/graphics/ImageReader.h"

#include "platform/foundation/OutsideFile.h"
#include "platform/graphics/ImageFileStructure.h"
#include "platform/graphics/ImageTiffHeader.h"
#include "platform/graphics/ImageTiffMemoryFile.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QSvgRenderer>

#include <atomic>
#include <mutex>

namespace pf {

namespace {

// Counts each read attempt by Qt's reader, in decodeBitmap and the scaled thumbnail read; atomic
// because any thread may decode. It is incremented before the read, so a failed read still counts,
// while SVG rasterising and the libtiff grey path never count.
std::atomic<qint64> g_bitmapsDecoded{0};

// Messages show only the last path component; empty for in-memory data, where callers switch to
// wording without a file name.
QString displayName(const QString& path)
{
    return path.isEmpty() ? QString() : QFileInfo(path).fileName();
}

// Packs the description, path and reason into an Error in the foundation domain; every message
// that names a file is built here.
Error fileError(int code, const QString& description, const QString& path, const QString& reason)
{
    QVariantMap info;
    info.insert(NSLocalizedDescriptionKey, description);
    info.insert(NSFilePathErrorKey, path);
    info.insert(NSLocalizedFailureReasonErrorKey, reason);
    return Error(kPFFoundationErrorDomain, code, info);
}

Error tooLargeError(const QString& path, const QSize& size)
{
    // The limit is printed in MiB, 512 for the 512 × 1024 × 1024-byte bound; an empty path
    // (in-memory data) gets wording without a file name.
    const QString reason =
        QStringLiteral("The image is %1 × %2 pixels; the largest image that can be opened takes %3 MiB.")
            .arg(size.width())
            .arg(size.height())
            .arg(ImageReader::kDecodeLimitBytes / (1024 * 1024));
    if (path.isEmpty())
        return Error::make(kPFFoundationErrorDomain, kErrorFileReadCorrupt,
                           QStringLiteral("The image couldn't be opened because it is too large."), reason);
    return fileError(
        kErrorFileReadCorrupt,
        QStringLiteral("The file “%1” couldn't be opened because the image is too large.").arg(displayName(path)), path,
        reason);
}

// Qt's reason for a failed read, which is often only "Unknown error".
QString readerFailure(const QImageReader& reader)
{
    // Replaces Qt's bare unknown reason with one naming the format, e.g. "The PNG data is
    // damaged." for format "png"; any other error string from Qt is passed on as it is.
    if (reader.error() == QImageReader::UnknownError || reader.errorString().isEmpty())
        return QStringLiteral("The %1 data is damaged.").arg(QString::fromLatin1(reader.format().toUpper()));
    return reader.errorString();
}

// Qt's own ceiling on one decoded image is process-wide and lower than ours by default, so
// legitimate large pictures would fail inside the handlers; ours is checked before decoding.
void raiseQtAllocationLimit()
{
    // call_once sets the process-wide limit exactly once, however many threads start decoding
    // together; Qt takes it in MiB, so 512 here.
    static std::once_flag once;
    std::call_once(once, [] { QImageReader::setAllocationLimit(int(ImageReader::kDecodeLimitBytes / (1024 * 1024))); });
}

// Refuses a JPEG whose scan count exceeds what its size allows, filling the error itself; a bigger
// picture may have fewer scans.
bool fitsJpegScanBound(const QByteArray& data, const QSize& size, const QString& path, Error* error)
{
    const int scans = ImageFileStructure::jpegScanCount(data);
    const qint64 pixels = qint64(size.width()) * size.height();
    // The allowance is the smaller of kMaxJpegScans and kMaxJpegScanPixels over the pixel count:
    // 4000 × 3000 = 12,000,000 pixels allows 2,147,483,648 / 12,000,000 = 178 scans, while 100 ×
    // 100 is capped at 500. The max with 1 keeps an empty size from dividing by zero.
    const qint64 allowed =
        std::min<qint64>(ImageReader::kMaxJpegScans, ImageReader::kMaxJpegScanPixels / std::max<qint64>(pixels, 1));
    if (scans <= allowed)
        return true;
    const QString reason = QStringLiteral("The JPEG image of %1 × %2 pixels is stored in %3 scans; an image of that "
                                          "size may have at most %4.")
                               .arg(size.width())
                               .arg(size.height())
                               .arg(scans)
                               .arg(allowed);
    if (path.isEmpty())
        return fail(error,
                    Error::make(kPFFoundationErrorDomain, kErrorFileReadCorrupt,
                                QStringLiteral("The image couldn't be opened because it is too complex."), reason));
    return fail(
        error,
        fileError(
            kErrorFileReadCorrupt,
            QStringLiteral("The file “%1” couldn't be opened because the image is too complex.").arg(displayName(path)),
            path, reason));
}

// A reader of picture data in memory, as `format` alone (the data's format was found before).
class MemoryImageReader {
public:
    // The reader gets the format found earlier and is told not to sniff the content, so it cannot
    // pick a different handler from the one the checks were made for.
    MemoryImageReader(const QByteArray& data, const QByteArray& format)
    {
        m_buffer.setData(data);
        m_buffer.open(QIODevice::ReadOnly);
        m_reader.setDevice(&m_buffer);
        m_reader.setFormat(format);
        m_reader.setDecideFormatFromContent(false);
    }
    QImageReader& reader() { return m_reader; }

private:
    // Declared before m_reader, so the reader, which reads through this buffer, is destroyed
    // first.
    QBuffer m_buffer;
    QImageReader m_reader;
};

// The size of the picture `reader` holds, checked before a pixel is decoded: a size the header
// gives, within the decoding limit, and for a JPEG within the bound on its scans. Invalid, with
// the error filled in naming `path`, when the picture is refused.
QSize checkedSize(QImageReader& reader, const QByteArray& data, const QByteArray& format, const QString& path,
                  Error* error)
{
    // QImageReader::size reads only the header, so nothing has been allocated for the claimed size
    // yet.
    const QSize size = reader.size();
    if (!size.isValid()) {
        fail(error, ImageReader::unreadableError(path, readerFailure(reader)));
        return {};
    }
    if (!ImageReader::fitsDecodeLimit(size)) {
        fail(error, tooLargeError(path, size));
        return {};
    }
    // fitsJpegScanBound fills the error itself, so only the invalid size is answered here.
    if (format == "jpeg" && !fitsJpegScanBound(data, size, path, error))
        return {};
    return size;
}

// Shrinks a size to fit a maxSide square, keeping its aspect ratio, and never grows it: 4000 ×
// 3000 with maxSide 256 gives 256 × 192. A 10000 × 1 strip scales to 256 × 0, which expandedTo
// raises to 256 × 1, so the result is never empty.
QSize fittedSize(QSize size, int maxSide)
{
    if (size.width() > maxSide || size.height() > maxSide)
        size.scale(maxSide, maxSide, Qt::KeepAspectRatio);
    return size.expandedTo(QSize(1, 1));
}

// Renders SVG bytes into a premultiplied ARGB image at pixelSize, stretching the drawing to fill
// it, or at the document's own size when pixelSize is empty; the size is checked against the
// decode limit before anything is allocated.
QImage rasterizeSvg(const QByteArray& data, const QString& path, const QSize& pixelSize, Error* error)
{
    QSvgRenderer renderer(data);
    if (!renderer.isValid()) {
        fail(error, ImageReader::unreadableError(path, QStringLiteral("The SVG document couldn't be parsed.")));
        return {};
    }
    const QSize size = pixelSize.isEmpty() ? renderer.defaultSize() : pixelSize;
    if (size.isEmpty()) {
        fail(error, ImageReader::unreadableError(path, QStringLiteral("The SVG document has no size.")));
        return {};
    }
    if (!ImageReader::fitsDecodeLimit(size)) {
        fail(error, tooLargeError(path, size));
        return {};
    }
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // A null image here means the allocation itself failed, and that is reported as too large.
    if (image.isNull()) {
        fail(error, tooLargeError(path, size));
        return {};
    }
    // A new QImage's pixels are not initialised, so it is cleared first and the areas the drawing
    // leaves uncovered stay transparent.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    renderer.render(&painter);
    painter.end();
    return image;
}

// Qt's TIFF reader decodes two-sample grey through libtiff's RGBA interface but keeps only
// RGB; this does the same and keeps the alpha. libtiff hands grey samples over as stored, so
// they are premultiplied only when the file says its alpha is associated.
QImage decodeGrayAlphaTiff(const QByteArray& data, const QString& path, Error* error)
{
    // Reached only from decodeBitmap after checkedSize, so header.size is already within the
    // decode limit when the image is allocated below.
    ImageTiffMemoryFile file(data);
    const ImageTiffHeader header = ImageTiffHeader::read(file.tiff());
    // With associated alpha, libtiff's samples arrive premultiplied and the premultiplied format
    // takes them as stored; otherwise they go into plain ARGB32.
    QImage image(header.size, header.hasAssociatedAlpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_ARGB32);
    if (image.isNull()) {
        fail(error, ImageReader::unreadableError(path, QStringLiteral("The TIFF file has no image size.")));
        return {};
    }
    // libtiff fills 32-bit pixels packed as ABGR; they are repacked in place, rows of 32-bit
    // images having no padding.
    auto* pixels = reinterpret_cast<uint32_t*>(image.bits());
    // Reads the whole picture straight into the image's buffer with row 0 at the top; the final 1
    // makes libtiff stop at the first error, which fails the decode.
    if (!TIFFReadRGBAImageOriented(file.tiff(), uint32_t(image.width()), uint32_t(image.height()), pixels,
                                   ORIENTATION_TOPLEFT, 1)) {
        fail(error,
             ImageReader::unreadableError(path,
                                          file.errorMessage().isEmpty() ? QStringLiteral("The TIFF data is damaged.")
                                                                        : file.errorMessage()));
        return {};
    }
    // Counted in qsizetype so width × height cannot overflow int.
    const qsizetype count = qsizetype(image.width()) * image.height();
    for (qsizetype i = 0; i < count; ++i) {
        const uint32_t abgr = pixels[i];
        // TIFFGetR, TIFFGetG, TIFFGetB and TIFFGetA pull each channel out of libtiff's packing,
        // and qRgba repacks them in the order the ARGB32 formats expect.
        pixels[i] = qRgba(int(TIFFGetR(abgr)), int(TIFFGetG(abgr)), int(TIFFGetB(abgr)), int(TIFFGetA(abgr)));
    }
    if (!header.dotsPerInch.isEmpty()) {
        // Dots an inch become dots a metre by dividing by 0.0254: 300 dpi gives 11811.
        image.setDotsPerMeterX(qRound(header.dotsPerInch.width() / 0.0254));
        image.setDotsPerMeterY(qRound(header.dotsPerInch.height() / 0.0254));
    }
    return image;
}

// Whole-picture decode behind both read overloads: format detection, then SVG rasterising at
// vectorPixelSize or a bitmap decode that turns the picture upright.
QImage decode(const QByteArray& data, const QString& path, const QSize& vectorPixelSize, Error* error)
{
    const QByteArray format = ImageReader::checkedFormatOf(data, path, error);
    if (format.isEmpty())
        return {};
    if (format == "svg")
        return rasterizeSvg(data, path, vectorPixelSize, error);
    return ImageReader::decodeBitmap(data, format, path, true, error);
}

// Decode behind both readThumbnail overloads, keeping each side within maxSide.
QImage thumbnail(const QByteArray& data, const QString& path, int maxSide, Error* error)
{
    const QByteArray format = ImageReader::checkedFormatOf(data, path, error);
    if (format.isEmpty())
        return {};
    if (format == "svg") {
        QSvgRenderer renderer(data);
        // The SVG is rendered at its own size fitted into maxSide; an unparsable or sizeless
        // document passes an empty size, and rasterizeSvg then reports the error.
        const QSize own = renderer.isValid() ? renderer.defaultSize() : QSize();
        return rasterizeSvg(data, path, own.isEmpty() ? QSize() : fittedSize(own, maxSide), error);
    }
    // Needed here as well, because this path reads through its own QImageReader instead of
    // decodeBitmap.
    raiseQtAllocationLimit();
    MemoryImageReader memory(data, format);
    QImageReader& reader = memory.reader();
    const QSize size = reader.size();
    // Checked as for a whole picture: most formats are decoded whole and then scaled.
    if (!size.isValid() || !ImageReader::fitsDecodeLimit(size) || format == "tiff") {
        QImage image = ImageReader::decodeBitmap(data, format, path, true, error);
        return image.isNull()
            ? image
            : image.scaled(fittedSize(image.size(), maxSide), Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    // Past the branch above, the size is valid and within the limit, so only the JPEG scan bound
    // and completeness remain before the scaled read.
    if (format == "jpeg" && !fitsJpegScanBound(data, size, path, error))
        return {};
    QString missing;
    if (!ImageFileStructure::isComplete(data, format, &missing)) {
        fail(error, ImageReader::unreadableError(path, missing));
        return {};
    }
    reader.setAutoTransform(true);
    // The scaled size is given to the reader before read, so a handler able to decode at a smaller
    // size never holds the full picture.
    reader.setScaledSize(fittedSize(size, maxSide));
    QImage image;
    ++g_bitmapsDecoded;
    if (!reader.read(&image) || image.isNull()) {
        fail(error, ImageReader::unreadableError(path, readerFailure(reader)));
        return {};
    }
    return image;
}

} // namespace

// Two wordings, one without a file name for in-memory data and one naming the file; reason carries
// the specific cause.
Error ImageReader::unreadableError(const QString& path, const QString& reason)
{
    if (path.isEmpty())
        return Error::make(
            kPFFoundationErrorDomain, kErrorFileReadCorrupt,
            QStringLiteral(
                "The image data couldn't be read because it is damaged or isn't in a format that can be opened."),
            reason);
    return fileError(
        kErrorFileReadCorrupt,
        QStringLiteral(
            "The file “%1” couldn't be opened because it is damaged or isn't in a format that can be opened.")
            .arg(displayName(path)),
        path, reason);
}

// Empty sizes are refused outright. The product is taken in 64 bits at four bytes a pixel: 11585 ×
// 11585 × 4 = 536,848,900 bytes fits the 536,870,912-byte limit, while 11586 × 11586 does not.
bool ImageReader::fitsDecodeLimit(const QSize& size)
{
    if (size.isEmpty())
        return false;
    return qint64(size.width()) * qint64(size.height()) * 4 <= kDecodeLimitBytes;
}

// Empty data and unknown formats both answer an empty array with the error filled in, so callers
// test only format.isEmpty().
QByteArray ImageReader::checkedFormatOf(const QByteArray& data, const QString& path, Error* error)
{
    if (data.isEmpty()) {
        fail(error, unreadableError(path, QStringLiteral("The file is empty.")));
        return {};
    }
    const QByteArray format = formatOf(data);
    if (format.isEmpty())
        fail(error, unreadableError(path, QStringLiteral("The data is not a JPEG, PNG, TIFF, GIF, BMP or SVG image.")));
    return format;
}

// Detection reads the bytes' content, not a name. Qt's aliases are folded so callers compare
// against one spelling each: "jpg" becomes "jpeg", "tif" becomes "tiff" and compressed "svgz" is
// treated as "svg".
QByteArray ImageReader::formatOf(const QByteArray& data)
{
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    const QByteArray format = QImageReader::imageFormat(&buffer).toLower();
    if (format == "svgz")
        return QByteArrayLiteral("svg");
    if (format == "jpg")
        return QByteArrayLiteral("jpeg");
    if (format == "tif")
        return QByteArrayLiteral("tiff");
    // Any other format Qt can detect answers empty, so only these six reach the decoders.
    static const QList<QByteArray> readable = {"jpeg", "png", "tiff", "gif", "bmp", "svg"};
    return readable.contains(format) ? format : QByteArray();
}

QByteArray ImageReader::fileData(const QString& path, Error* error)
{
    // A FIFO, device or folder is refused without blocking, and a file larger than any picture
    // that may be decoded before a byte of it is read.
    return OutsideFile::read(path, kDecodeLimitBytes, error);
}

// The order matters: header size and JPEG scans are checked before any pixel work, the TIFF header
// is inspected to divert grey-with-alpha files, and completeness is checked before QImageReader
// reads. ImageSource passes autoTransform false, so its sizes stay as stored.
QImage ImageReader::decodeBitmap(const QByteArray& data, const QByteArray& format, const QString& path,
                                 bool autoTransform, Error* error)
{
    raiseQtAllocationLimit();
    MemoryImageReader memory(data, format);
    QImageReader& reader = memory.reader();
    if (!checkedSize(reader, data, format, path, error).isValid())
        return {};
    // Qt's TIFF handler would drop the alpha of two-sample grey, so those files are decoded by
    // libtiff instead.
    if (format == "tiff") {
        ImageTiffMemoryFile file(data);
        if (ImageTiffHeader::read(file.tiff()).isGrayWithAlpha())
            return decodeGrayAlphaTiff(data, path, error);
    }
    // Truncated data is refused before the read, with the reason ImageFileStructure::isComplete
    // writes into missing.
    QString missing;
    if (!ImageFileStructure::isComplete(data, format, &missing)) {
        fail(error, unreadableError(path, missing));
        return {};
    }
    reader.setAutoTransform(autoTransform);
    QImage image;
    ++g_bitmapsDecoded;
    if (!reader.read(&image) || image.isNull()) {
        fail(error, unreadableError(path, readerFailure(reader)));
        return {};
    }
    return image;
}

// fileData bounds the read at kDecodeLimitBytes. A null array ends here; other data, empty
// included, is judged by decode.
QImage ImageReader::read(const QString& path, Error* error, const QSize& vectorPixelSize)
{
    const QByteArray data = fileData(path, error);
    if (data.isNull())
        return {};
    return decode(data, path, vectorPixelSize, error);
}

// An empty path selects the error wording for in-memory data.
QImage ImageReader::read(const QByteArray& data, Error* error, const QSize& vectorPixelSize)
{
    return decode(data, QString(), vectorPixelSize, error);
}

QImage ImageReader::readThumbnail(const QByteArray& data, int maxSide, Error* error)
{
    return thumbnail(data, QString(), maxSide, error);
}

QImage ImageReader::readThumbnail(const QString& path, int maxSide, Error* error)
{
    const QByteArray data = fileData(path, error);
    if (data.isNull())
        return {};
    return thumbnail(data, path, maxSide, error);
}

qint64 ImageReader::bitmapsDecoded()
{
    return g_bitmapsDecoded.load();
}

// Runs decodeBitmap's checks short of reading pixels: format, header size, JPEG scans and
// completeness. An SVG is accepted on its detected format alone, without being parsed.
bool ImageReader::canDecode(const QByteArray& data, Error* error)
{
    const QByteArray format = checkedFormatOf(data, QString(), error);
    if (format.isEmpty())
        return false;
    if (format == "svg")
        return true;
    MemoryImageReader memory(data, format);
    if (!checkedSize(memory.reader(), data, format, QString(), error).isValid())
        return false;
    QString missing;
    if (!ImageFileStructure::isComplete(data, format, &missing))
        return fail(error, unreadableError(QString(), missing));
    return true;
}

// Opens the file through OutsideFile with the same size bound and lets QImageReader detect the
// format from the file itself.
QSize ImageReader::pixelSize(const QString& path, Error* error)
{
    const std::unique_ptr<QFile> file = OutsideFile::open(path, kDecodeLimitBytes, error);
    if (!file)
        return {};
    // Only as much of the file as its header is read.
    QImageReader reader(file.get());
    const QByteArray format = reader.format().toLower();
    // reader.format() is Qt's raw name, not folded as in formatOf, so the aliases are listed too.
    static const QList<QByteArray> readable = {"jpeg", "jpg", "png", "tiff", "tif", "gif", "bmp", "svg", "svgz"};
    const QSize size = readable.contains(format) ? reader.size() : QSize();
    // A format outside the list, or a header with no usable size, fails; the message says which of
    // the two it was.
    if (!size.isValid() || size.isEmpty()) {
        fail(error,
             unreadableError(path,
                             format.isEmpty() || !readable.contains(format)
                                 ? QStringLiteral("The data is not a JPEG, PNG, TIFF, GIF, BMP or SVG image.")
                                 : readerFailure(reader)));
        return {};
    }
    return size;
}

} // namespace pf
