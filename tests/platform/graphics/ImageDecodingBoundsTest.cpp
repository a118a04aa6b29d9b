// The work a picture may ask for before it is decoded: a JPEG's scans, a thumbnail's pixels, a
// PDF's drawing.
#include <gtest/gtest.h>

#include "platform/graphics/ImageFileStructure.h"
#include "platform/graphics/ImageReader.h"
#include "platform/graphics/PdfImageRep.h"
#include "platform/graphics/PdfPageWork.h"

#include <QBuffer>
#include <QImageWriter>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QtEndian>

namespace {

QByteArray jpeg(QSize size, bool progressive)
{
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, qRgb(x % 256, y % 256, (x + y) % 256));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setProgressiveScanWrite(progressive);
    EXPECT_TRUE(writer.write(image));
    return bytes;
}

// A progressive JPEG whose frame claims `side` x `side` pixels and whose last scan is repeated
// until it holds `scans` scans: a few kilobytes that would make a decoder pass over every block
// of a huge picture once a scan.
QByteArray manyScans(int side, int scans)
{
    QByteArray data = jpeg(QSize(16, 16), true);
    const qsizetype frame = data.indexOf(QByteArray("\xFF\xC2", 2));
    qToBigEndian(quint16(side), data.data() + frame + 5);
    qToBigEndian(quint16(side), data.data() + frame + 7);
    const qsizetype lastScan = data.lastIndexOf(QByteArray("\xFF\xDA", 2));
    const qsizetype end = data.lastIndexOf(QByteArray("\xFF\xD9", 2));
    const QByteArray scan = data.mid(lastScan, end - lastScan);
    const int have = pf::ImageFileStructure::jpegScanCount(data);
    data.insert(end, scan.repeated(scans - have));
    return data;
}

TEST(ImageDecodingBounds, JpegScansAreCountedFromTheMarkers)
{
    EXPECT_EQ(pf::ImageFileStructure::jpegScanCount(jpeg(QSize(40, 30), false)), 1);
    const QByteArray progressive = jpeg(QSize(40, 30), true);
    const int scans = pf::ImageFileStructure::jpegScanCount(progressive);
    EXPECT_GT(scans, 2);
    // A scan marker inside another segment (an Exif thumbnail's) is no scan of this picture.
    QByteArray withComment = progressive;
    const QByteArray comment = QByteArray("\xFF\xFE\x00\x06", 4) + QByteArray("\xFF\xDA\xFF\xDA", 4);
    withComment.insert(2, comment);
    EXPECT_EQ(pf::ImageFileStructure::jpegScanCount(withComment), scans);
    EXPECT_EQ(pf::ImageFileStructure::jpegScanCount(manyScans(100, 77)), 77);
    pf::Error error;
    EXPECT_FALSE(pf::ImageReader::read(progressive, &error).isNull()) << qPrintable(error.description());
}

// The largest picture may be passed over 16 times, a small one up to 500 times; past that the
// picture is refused from its headers, before a block is decoded, and the user is told why.
TEST(ImageDecodingBounds, JpegsWithTooManyScansAreRefusedBeforeDecoding)
{
    const struct {
        int side;
        int scans;
        int allowed;
    } refused[] = {{11585, 17, 16}, {11585, 6001, 16}, {4096, 129, 128}, {16, 501, 500}};
    for (const auto& c : refused) {
        SCOPED_TRACE(c.scans);
        const QByteArray data = manyScans(c.side, c.scans);
        const qint64 decoded = pf::ImageReader::bitmapsDecoded();
        pf::Error error;
        EXPECT_TRUE(pf::ImageReader::read(data, &error).isNull());
        EXPECT_EQ(error.localizedFailureReason(),
                  QStringLiteral("The JPEG image of %1 × %1 pixels is stored in %2 scans; an image of that size may "
                                 "have at most %3.")
                      .arg(c.side)
                      .arg(c.scans)
                      .arg(c.allowed));
        EXPECT_FALSE(pf::ImageReader::canDecode(data));
        EXPECT_TRUE(pf::ImageReader::readThumbnail(data, 150).isNull());
        EXPECT_EQ(pf::ImageReader::bitmapsDecoded(), decoded);
    }
    EXPECT_TRUE(pf::ImageReader::canDecode(manyScans(4096, 128)));
}

// A thumbnail is decoded at its own size where the format allows it, and only the header of a
// file is read for its size.
TEST(ImageDecodingBounds, ThumbnailsAndSizesReadNoMoreThanTheyShow)
{
    QTemporaryDir folder;
    const QString photo = folder.filePath(QStringLiteral("photo.jpg"));
    QFile file(photo);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(jpeg(QSize(1600, 800), false));
    file.close();
    pf::Error error;
    const QImage thumbnail = pf::ImageReader::readThumbnail(photo, 150, &error);
    EXPECT_EQ(thumbnail.size(), QSize(150, 75)) << qPrintable(error.description());
    const qint64 decoded = pf::ImageReader::bitmapsDecoded();
    EXPECT_EQ(pf::ImageReader::pixelSize(photo), QSize(1600, 800));
    EXPECT_EQ(pf::ImageReader::bitmapsDecoded(), decoded);
    EXPECT_FALSE(pf::ImageReader::pixelSize(folder.filePath(QStringLiteral("missing.jpg")), &error).isValid());
    EXPECT_EQ(error.code(), pf::kErrorFileNotFound);
}

// A PDF whose page draws a form that draws the next form `copies` times, `depth` deep; the last
// form fills a square. With `deflated`, the forms' content is compressed, and with `packed` the
// page's objects lie in an object stream.
QByteArray nestedFormsPdf(int depth, int copies, bool deflated = false, bool packed = false)
{
    auto stream = [deflated](const QByteArray& dictionary, const QByteArray& content) {
        const QByteArray data = deflated ? qCompress(content).mid(4) : content;
        return "<< " + dictionary + (deflated ? " /Filter /FlateDecode" : "") + " /Length "
            + QByteArray::number(data.size()) + " >>\nstream\n" + data + "\nendstream";
    };
    QList<QByteArray> objects;
    objects << "<< /Type /Catalog /Pages 2 0 R >>"
            << "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"
            << "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Resources << /XObject << /F 5 0 R >> >> "
               "/Contents 4 0 R >>";
    objects << stream("", "/F Do");
    for (int level = 0; level < depth; ++level) {
        const bool last = level == depth - 1;
        const QByteArray content = last ? QByteArray("0 0 1 1 re f") : QByteArray("/F Do ").repeated(copies);
        const QByteArray resources =
            last ? QByteArray() : "/Resources << /XObject << /F " + QByteArray::number(6 + level) + " 0 R >> >>";
        objects << stream("/Type /XObject /Subtype /Form /BBox [0 0 100 100] " + resources, content);
    }
    QByteArray pdf = "%PDF-1.5\n";
    QList<qsizetype> offsets;
    auto add = [&](int number, const QByteArray& body) {
        offsets << pdf.size();
        pdf += QByteArray::number(number) + " 0 obj\n" + body + "\nendobj\n";
    };
    int next = 1;
    if (packed) {
        // Objects 1 to 3 in an object stream, object number past the rest.
        QByteArray header;
        QByteArray bodies;
        for (int i = 0; i < 3; ++i) {
            header += QByteArray::number(i + 1) + ' ' + QByteArray::number(bodies.size()) + ' ';
            bodies += objects[i] + '\n';
        }
        const QByteArray packedData = qCompress(header + bodies).mid(4);
        for (int i = 3; i < objects.size(); ++i)
            add(i + 1, objects[i]);
        add(int(objects.size()) + 1,
            "<< /Type /ObjStm /N 3 /First " + QByteArray::number(header.size()) + " /Filter /FlateDecode /Length "
                + QByteArray::number(packedData.size()) + " >>\nstream\n" + packedData + "\nendstream");
        pdf += "trailer\n<< /Root 1 0 R >>\n%%EOF\n";
        return pdf;
    }
    for (const QByteArray& body : objects)
        add(next++, body);
    const qsizetype xref = pdf.size();
    pdf += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (qsizetype offset : offsets)
        pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n"
        + QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

// Operations are counted from the file, each form once and its count reused however often it is
// drawn: the page, its "Do", and each form's own operators and what they draw.
TEST(ImageDecodingBounds, PdfPagesAreCountedBeforeTheyAreDrawn)
{
    // Three forms: the last draws 2 operators (3 with itself), the middle 8 x (1 + 3) + 1 = 33,
    // the first 8 x (1 + 33) + 1 = 273; the page's own "Do" and the page make 275.
    for (bool deflated : {false, true})
        for (bool packed : {false, true})
            EXPECT_EQ(pf::PdfPageWork::operationsOfFirstPage(nestedFormsPdf(3, 8, deflated, packed), 1000), 275)
                << deflated << packed;
    EXPECT_EQ(pf::PdfPageWork::operationsOfFirstPage(nestedFormsPdf(3, 8), 274), -1);
    EXPECT_EQ(pf::PdfPageWork::operationsOfFirstPage(nestedFormsPdf(3, 8), 275), 275);
    // Twelve deep: 8^11 forms drawn, from a few hundred bytes, counted in a few hundred steps.
    EXPECT_EQ(pf::PdfPageWork::operationsOfFirstPage(nestedFormsPdf(12, 8, true), qint64(1) << 40), 36814005395LL);
    EXPECT_EQ(pf::PdfPageWork::operationsOfFirstPage("not a PDF", 1000), -1);
    // A stream that inflates past the bound is not followed.
    EXPECT_EQ(pf::PdfPageWork::operationsOfFirstPage(nestedFormsPdf(3, 8, true), 1000, 20), -1);
}

TEST(ImageDecodingBounds, APdfPageOfTooMuchDrawingIsRefusedBeforePopplerDrawsIt)
{
    const QByteArray bomb = nestedFormsPdf(12, 8);
    EXPECT_LT(bomb.size(), 3000);
    pf::Error error;
    EXPECT_FALSE(pf::PdfImageRep::fromData(bomb, &error));
    EXPECT_EQ(error.localizedFailureReason(),
              "The PDF page asks for more than 4000000 drawing operations, or its drawing cannot be counted.");

    // A page of ordinary work is drawn.
    auto plain = pf::PdfImageRep::fromData(nestedFormsPdf(3, 8, true));
    ASSERT_TRUE(plain);
    EXPECT_FALSE(plain->rasterize(QSize(150, 150)).isNull());
}

} // namespace
