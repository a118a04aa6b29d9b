// Decoding the files the program opens, and refusing damaged or hostile ones.
#include <gtest/gtest.h>

#include "platform/foundation/OutsideFile.h"
#include "platform/graphics/ImageReader.h"
#include "platform/graphics/ImageTiffMemoryFile.h"
#include "platform/graphics/ImageWriter.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtEndian>

#include <random>

#include <sys/stat.h>

using pf::BitmapFileType;

namespace {

// A 120 x 90 pattern whose channels stay within 0 to 255: red reaches 238, green 178, and blue is
// x * y modulo 256.
QImage sample()
{
    QImage image(120, 90, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(x * 2, y * 2, (x * y) % 256));
    return image;
}

QByteArray cut(const QByteArray& data)
{
    // Keeps the first three quarters, so a 1000-byte file becomes 750 bytes, cut in the middle of
    // its data.
    return data.left(data.size() * 3 / 4);
}

QByteArray encoded(BitmapFileType type)
{
    // Encodes the sample through the program's own writer, so each damaged case starts from a file
    // the program itself produces.
    return pf::ImageWriter::encode(sample(), type);
}

quint32 crc32(const QByteArray& bytes)
{
    // Bitwise CRC-32 as PNG chunks use it; 0u - (crc & 1u) is all ones when the low bit is set and
    // zero otherwise, so the polynomial is XORed in only then.
    quint32 crc = 0xFFFFFFFFu;
    for (const char byte : bytes) {
        crc ^= quint8(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

QByteArray bigEndian32(quint32 value)
{
    QByteArray bytes(4, '\0');
    // Four bytes, most significant first, the order PNG fields use.
    qToBigEndian(value, bytes.data());
    return bytes;
}

QByteArray littleEndian(quint32 value, int size)
{
    QByteArray bytes(size, '\0');
    // Writes `size` bytes, least significant first, as GIF and BMP fields use; bits above 8 * size
    // are dropped.
    for (int i = 0; i < size; ++i)
        bytes[i] = char((value >> (8 * i)) & 0xFF);
    return bytes;
}

// A real PNG whose header, checksum included, is rewritten to claim 100000 x 100000 pixels.
QByteArray hugePng()
{
    QByteArray png = encoded(BitmapFileType::PNG);
    // After the 8-byte signature and the IHDR chunk's length and type, the width and height sit at
    // offsets 16 and 20.
    png.replace(16, 8, bigEndian32(100000) + bigEndian32(100000));
    // The CRC covers the chunk type and its 13 data bytes, offsets 12 to 28, and is stored at 29,
    // so the file stays well-formed apart from its size.
    png.replace(29, 4, bigEndian32(crc32(png.mid(12, 17))));
    return png;
}

QByteArray hugeGif()
{
    // A logical screen and a single frame at (0, 0), both claiming 65535 x 65535, followed by only
    // a few bytes of data.
    return QByteArray("GIF89a") + littleEndian(65535, 2) + littleEndian(65535, 2) + QByteArray("\x00\x00\x00", 3)
        + QByteArray(",") + littleEndian(0, 4) + littleEndian(65535, 2) + littleEndian(65535, 2)
        + QByteArray("\x00\x08", 2) + QByteArray("\x02\x4c\x01\x00;", 5);
}

// A GIF of one `frame` (its place and size) on a `screen`, with a colour table whose first entry is
// transparent, and `lzw` as the frame's compressed data (minimum code size 2; by default a
// clear code, the white pixel and the end).
QByteArray gifWithFrame(QSize screen, QRect frame, const QByteArray& lzw = QByteArray("\x4c\x01", 2))
{
    // Every size and place field is two bytes, and the single data sub-block's length byte is
    // char(lzw.size()), so lzw must be at most 255 bytes.
    return QByteArray("GIF89a") + littleEndian(quint32(screen.width()), 2) + littleEndian(quint32(screen.height()), 2)
        + QByteArray("\x80\x00\x00\x00\x00\x00\xff\xff\xff", 9) + QByteArray("\x21\xf9\x04\x0d\x00\x00\x00\x00", 8)
        + QByteArray(",") + littleEndian(quint32(frame.x()), 2) + littleEndian(quint32(frame.y()), 2)
        + littleEndian(quint32(frame.width()), 2) + littleEndian(quint32(frame.height()), 2) + QByteArray("\x00\x02", 2)
        + char(lzw.size()) + lzw + QByteArray("\x00;", 2);
}

// A real BMP whose header claims 100000 x 100000 pixels.
QByteArray hugeBmp()
{
    QByteArray bmp = encoded(BitmapFileType::BMP);
    // Offsets 18 and 22 hold the width and height of the info header that follows the 14-byte file
    // header.
    bmp.replace(18, 8, littleEndian(100000, 4) + littleEndian(100000, 4));
    return bmp;
}

QByteArray hugeTiff()
{
    pf::ImageTiffMemoryFile file;
    TIFF* tiff = file.tiff();
    // Tags for a 100000 x 100000, 8-bit RGB image stored in strips of one row each.
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, uint32_t(100000));
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, uint32_t(100000));
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, uint16_t(8));
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, uint16_t(3));
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, uint16_t(PHOTOMETRIC_RGB));
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, uint16_t(PLANARCONFIG_CONTIG));
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, uint32_t(1));
    unsigned char row[16] = {};
    // Only strip 0 is written, 16 zero bytes, so the file stays tiny while its tags claim the full
    // size.
    TIFFWriteRawStrip(tiff, 0, row, sizeof row);
    file.close();
    return file.data();
}

QByteArray randomAfterPngMagic()
{
    // The fixed seed makes the 512 bytes after the signature the same in every run.
    std::mt19937 random(7);
    QByteArray bytes("\x89PNG\r\n\x1a\n", 8);
    for (int i = 0; i < 512; ++i)
        bytes.append(char(random() & 0xFF));
    return bytes;
}

struct Damaged {
    const char* name;
    QByteArray data;
    bool tooLarge = false; // refused for its size, before decoding
};

TEST(ImageReader, RefusesDamagedAndHostileData)
{
    const Damaged cases[] = {
        {"empty", QByteArray("")},
        {"text", QByteArray("just some words, not an image")},
        {"random bytes after a PNG signature", randomAfterPngMagic()},
        {"PNG claiming 100000 x 100000", hugePng(), true},
        {"GIF claiming 65535 x 65535", hugeGif(), true},
        {"BMP claiming 100000 x 100000", hugeBmp()},
        {"TIFF claiming 100000 x 100000", hugeTiff(), true},
        {"truncated PNG", cut(encoded(BitmapFileType::PNG))},
        {"truncated JPEG", cut(encoded(BitmapFileType::JPEG))},
        {"truncated GIF", cut(encoded(BitmapFileType::GIF))},
        // Within the decode limit, yet three bytes cannot stand for 100 million pixels: the
        // canvas was filled around them again and again.
        {"GIF whose few bytes claim an 8450 x 12288 frame", gifWithFrame(QSize(8450, 12288), QRect(0, 0, 8450, 12288))},
        {"truncated TIFF", cut(encoded(BitmapFileType::TIFF))},
        {"truncated BMP", cut(encoded(BitmapFileType::BMP))},
        // Its row size times its row count does not fit in 64 bits.
        {"BMP whose announced size overflows",
         QByteArray::fromHex("424de302000000000000000000020000"
                             "00f9ff00005801001800f8ffffff0000"
                             "000006000000")},
        {"SVG claiming 100000 x 100000",
         QByteArray("<svg xmlns='http://www.w3.org/2000/svg' width='100000' height='100000'/>"), true},
        {"unfinished SVG", QByteArray("<svg xmlns='http://www.w3.org/2000/svg' width='10' height='10'><rect")},
        {"SVG without a size", QByteArray("<svg xmlns='http://www.w3.org/2000/svg' width='0' height='0'/>")},
    };
    for (const Damaged& c : cases) {
        SCOPED_TRACE(c.name);
        pf::Error error;
        // Every case must give a null image, the foundation domain's corrupt-file code and a
        // non-empty reason; only cases marked tooLarge may mention "too large", so the BMP
        // claiming 100000 x 100000 must not.
        EXPECT_TRUE(pf::ImageReader::read(c.data, &error).isNull());
        EXPECT_EQ(error.domain(), pf::kPFFoundationErrorDomain);
        EXPECT_EQ(error.code(), pf::kErrorFileReadCorrupt);
        EXPECT_FALSE(error.localizedFailureReason().isEmpty());
        EXPECT_EQ(error.localizedDescription().contains(QStringLiteral("too large")), c.tooLarge)
            << qPrintable(error.description());
    }
}

TEST(ImageReader, GifFramesReadOnCanvasesOfAnySizeTheirDataCanHold)
{
    // A small frame on a large logical screen: the screen is the image, the frame in its place.
    pf::Error error;
    // A 1 x 1 frame placed at (2990, 1990) on a 3000 x 2000 screen.
    const QImage placed = pf::ImageReader::read(gifWithFrame(QSize(3000, 2000), QRect(2990, 1990, 1, 1)), &error);
    ASSERT_FALSE(placed.isNull()) << qPrintable(error.description());
    EXPECT_EQ(placed.size(), QSize(3000, 2000));
    EXPECT_EQ(placed.pixelColor(2990, 1990), QColor(Qt::white));
    // Pixels outside the frame come out fully transparent.
    EXPECT_EQ(placed.pixelColor(0, 0).alpha(), 0);

    // One colour compresses best of all, yet its data still holds every pixel.
    QImage plain(2400, 1800, QImage::Format_RGB32);
    plain.fill(Qt::darkGreen);
    const QByteArray gif = pf::ImageWriter::encode(plain, BitmapFileType::GIF);
    // 2400 x 1800 = 4.32 million pixels in under 10000 bytes must still be read, unlike the 8450 x
    // 12288 frame drawn from three bytes.
    ASSERT_LT(gif.size(), 10000);
    const QImage read = pf::ImageReader::read(gif, &error);
    ASSERT_FALSE(read.isNull()) << qPrintable(error.description());
    EXPECT_EQ(read.size(), plain.size());
    EXPECT_EQ(read.pixelColor(2399, 1799), QColor(Qt::darkGreen));
}

TEST(ImageReader, RefusesPathsThatAreNotImageFiles)
{
    QTemporaryDir folder;
    const QString empty = folder.filePath(QStringLiteral("empty.png"));
    // Opening for writing creates the file with zero bytes, and the temporary QFile closes it at
    // once.
    QFile(empty).open(QIODevice::WriteOnly);
    // Sparse, so the test costs no disk; it must be refused before it is read.
    const QString huge = folder.filePath(QStringLiteral("huge.tiff"));
    {
        QFile file(huge);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // One byte past kDecodeLimitBytes, the smallest size that must be refused as too large.
        ASSERT_TRUE(file.resize(pf::ImageReader::kDecodeLimitBytes + 1));
    }
    const QString fifo = folder.filePath(QStringLiteral("pipe.png"));
    // A named pipe with mode 0600; with no writer, opening it for reading would block, so it is
    // expected to fail with kErrorFileRead.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    struct Case {
        const char* name;
        QString path;
        int code;
    };
    const Case cases[] = {
        {"missing", folder.filePath(QStringLiteral("missing.png")), pf::kErrorFileNotFound},
        {"zero bytes", empty, pf::kErrorFileReadCorrupt},
        {"larger than the limit", huge, pf::kErrorFileReadTooLarge},
        {"folder", folder.path(), pf::kErrorFileRead},
        {"FIFO", fifo, pf::kErrorFileRead},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pf::Error error;
        // Every failure carries the path under NSFilePathErrorKey and names the file in its
        // description; for the folder, fileName() is the folder's own last component.
        EXPECT_TRUE(pf::ImageReader::read(c.path, &error).isNull());
        EXPECT_EQ(error.code(), c.code);
        EXPECT_EQ(error.userInfo().value(pf::NSFilePathErrorKey).toString(), c.path);
        EXPECT_TRUE(error.localizedDescription().contains(QFileInfo(c.path).fileName()));
    }
}

TEST(ImageReader, RasterisesSvgAtItsOwnOrTheRequestedSize)
{
    // Red on the left half, transparent on the right.
    const QByteArray svg("<svg xmlns='http://www.w3.org/2000/svg' width='20' height='10' viewBox='0 0 20 10'>"
                         "<rect width='10' height='10' fill='#ff0000'/></svg>");
    struct Case {
        QSize requested;
        QSize expected;
    };
    // An invalid QSize asks for the SVG's own 20 x 10, while a requested size scales it, here to
    // 200 x 100.
    const Case cases[] = {{QSize(), QSize(20, 10)}, {QSize(200, 100), QSize(200, 100)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.expected.width());
        pf::Error error;
        const QImage image = pf::ImageReader::read(svg, &error, c.requested);
        ASSERT_EQ(image.size(), c.expected) << qPrintable(error.description());
        // Sampled at a quarter and at three quarters of the width, the middle of each half: for
        // 200 x 100, pixel (50, 50) is red and (150, 50) is transparent.
        EXPECT_EQ(image.pixelColor(c.expected.width() / 4, c.expected.height() / 2), QColor(255, 0, 0));
        EXPECT_EQ(image.pixelColor(c.expected.width() * 3 / 4, c.expected.height() / 2).alpha(), 0);
    }
    pf::Error error;
    // A requested size of 100000 x 100000 is refused, and reported with the corrupt-file code
    // rather than the too-large one.
    EXPECT_TRUE(pf::ImageReader::read(svg, &error, QSize(100000, 100000)).isNull());
    EXPECT_EQ(error.code(), pf::kErrorFileReadCorrupt);
}

} // namespace
