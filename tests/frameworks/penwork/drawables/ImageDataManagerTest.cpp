/*
 * Checks that the image data manager stores picture bytes under a key derived from their content,
 * so equal bytes share one entry whose use count goes up with each add. The tests cover retain and
 * release, removal of unused entries, decoding and damaged data, and what an archive keeps. They
 * also check that decoded pictures are shared within a size budget checked from the header, and
 * that a whole drawing read back decodes a picture shared by many shapes only once.
 */
#include "frameworks/penwork/drawables/PWImageDataManager.h"

#include "frameworks/penwork/archiving/PWDrawingArchiving.h"
#include "frameworks/penwork/drawables/PWImageShape.h"
#include "frameworks/penwork/layers/PWDrawing.h"
#include "frameworks/penwork/layers/PWObjectOwnerLayer.h"
#include "frameworks/penwork/svg/PWSVGLinkedPictures.h"
#include "platform/graphics/ImageReader.h"

#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"
#include "tests/support/TestSupport.h"

#include <QBuffer>
#include <QFile>
#include <QSet>
#include <QtEndian>

#include <gtest/gtest.h>

namespace {

// Reads the 8 x 4 test picture. A missing fixture fails the test through EXPECT_TRUE and yields
// empty bytes.
QByteArray fixturePng()
{
    QFile file(quillory::test::fixturePath(QStringLiteral("images/red-blue-8x4.png")));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

TEST(ShapesImageDataManager, SameContentSharesOneEntryAndCountsUses)
{
    PWImageDataManager manager;
    const QByteArray png = fixturePng();
    const QString first = manager.addImageData(png);
    // A separate buffer holding equal bytes gets the same key, because the key comes from the
    // content.
    const QString second = manager.addImageData(QByteArray(png)); // equal bytes, another buffer
    EXPECT_EQ(first, second);
    EXPECT_EQ(first, PWImageDataManager::keyForImageData(png));
    EXPECT_EQ(manager.count(), 1);
    EXPECT_EQ(manager.useCountForKey(first), 2);

    // Bytes that are not a picture are still stored under their own key.
    const QString other = manager.addImageData("not an image");
    EXPECT_NE(other, first);
    EXPECT_EQ(manager.count(), 2);

    // Empty data is refused with an empty key and adds no entry.
    EXPECT_TRUE(manager.addImageData({}).isEmpty());
    EXPECT_EQ(manager.count(), 2);
}

TEST(ShapesImageDataManager, ReleasedDataIsDroppedAndNeverCountsBelowZero)
{
    PWImageDataManager manager;
    const QString key = manager.addImageData(fixturePng());
    // Adding counts one use, so after this retain the count is 2. The three releases would reach
    // -1, and the count stops at 0.
    manager.retainKey(key);
    manager.releaseKey(key);
    manager.releaseKey(key);
    manager.releaseKey(key); // one more than retained
    EXPECT_EQ(manager.useCountForKey(key), 0);
    // Retaining a key with no data creates no entry.
    manager.retainKey(QStringLiteral("unknown"));
    EXPECT_FALSE(manager.hasImageDataForKey(QStringLiteral("unknown")));

    const QString kept = manager.addImageData("kept");
    // Only the entry with no uses is removed. "kept" still has the use from its add.
    EXPECT_EQ(manager.removeUnusedData(), 1);
    EXPECT_FALSE(manager.hasImageDataForKey(key));
    EXPECT_TRUE(manager.hasImageDataForKey(kept));
}

TEST(ShapesImageDataManager, DecodesImagesAndAnswersNullForDamagedData)
{
    PWImageDataManager manager;
    const QString good = manager.addImageData(fixturePng());
    const QImage image = manager.imageForKey(good);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(8, 4));
    EXPECT_EQ(QColor(image.pixel(0, 0)), QColor(Qt::red));

    // The first 30 bytes of the picture cannot be decoded, so the entry exists but its image is
    // null, as for a key with no entry.
    QByteArray truncated = fixturePng().left(30);
    EXPECT_TRUE(manager.imageForKey(manager.addImageData(truncated)).isNull());
    EXPECT_TRUE(manager.imageForKey(QStringLiteral("missing")).isNull());
}

TEST(ShapesImageDataManager, ArchiveKeepsOnlyUsedDataAndRekeysByContent)
{
    auto manager = std::make_shared<PWImageDataManager>();
    const QString used = manager->addImageData(fixturePng());
    const QString unused = manager->addImageData("dropped on save");
    // The release brings the use count of the unused entry to 0, so the archive leaves it out.
    manager->releaseKey(unused);

    pf::Error error;
    const QByteArray archive = pf::KeyedArchiver::archivedData(manager, pf::PropertyListFormat::Binary, &error);
    ASSERT_FALSE(archive.isEmpty()) << error.description().toStdString();
    auto read = pf::KeyedUnarchiver::unarchiveObjectOfClass<PWImageDataManager>(archive, &error);
    ASSERT_TRUE(read) << error.description().toStdString();
    EXPECT_EQ(read->keys(), QStringList{used});
    EXPECT_EQ(read->imageDataForKey(used), fixturePng());
    // Decoded entries start with no uses. Each shape that refers to one retains it again.
    EXPECT_EQ(read->useCountForKey(used), 0); // users count themselves in again
}

TEST(ShapesImageDataManager, DamagedArchiveEntriesAreRekeyedOrSkipped)
{
    auto manager = std::make_shared<PWImageDataManager>();
    const QString key = manager->addImageData(fixturePng());
    const QByteArray archive = pf::KeyedArchiver::archivedData(manager, pf::PropertyListFormat::XML);

    // A forged key for the bytes and an entry that is not data at all.
    QString xml = QString::fromUtf8(archive);
    ASSERT_TRUE(xml.contains(key));
    // Renaming the key in the XML makes the stored key disagree with the bytes, and the reader
    // must key the entry by content again.
    xml.replace(key, QStringLiteral("forged"));
    xml.replace(QStringLiteral("<key>forged</key>"),
                QStringLiteral("<key>text</key><string>not data</string><key>forged</key>"));
    pf::Error error;
    auto read = pf::KeyedUnarchiver::unarchiveObjectOfClass<PWImageDataManager>(xml.toUtf8(), &error);
    ASSERT_TRUE(read) << error.description().toStdString();
    EXPECT_EQ(read->keys(), QStringList{key});
}

} // namespace

namespace {

// A BMP header claiming `side` x `side` pixels, never decoded.
QByteArray bmpClaiming(int side)
{
    QImage image(2, 2, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bmp;
    QBuffer buffer(&bmp);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    // Overwrites the width and height fields of the BMP header (little-endian 32-bit values at
    // offsets 18 and 22), so the header claims a size the pixels do not have.
    qToLittleEndian(qint32(side), bmp.data() + 18);
    qToLittleEndian(qint32(side), bmp.data() + 22);
    return bmp;
}

// Shapes that show the same data share one decoded picture; the pictures of one manager are held
// to the bound of an SVG import's bitmaps, checked from each header before anything is decoded.
TEST(ShapesImageDataManager, SharedPicturesAreDecodedOnceWithinTheBudget)
{
    PWImageDataManager pictures;
    const QByteArray png = fixturePng();
    const QImage first = pictures.sharedImageForData(png);
    const QImage again = pictures.sharedImageForData(QByteArray(png));
    ASSERT_FALSE(first.isNull());
    // Equal constBits pointers show that both calls return the same pixel buffer, and the decode
    // count shows that the bytes were decoded once.
    EXPECT_EQ(first.constBits(), again.constBits());
    EXPECT_EQ(pictures.decodeCount(), 1);
    // Getting a shared picture does not count as a use of its data.
    EXPECT_EQ(pictures.useCountForKey(PWImageDataManager::keyForImageData(png)), 0);

    // 11,586 x 11,586 pixels pass 512 MiB by themselves: refused unread.
    EXPECT_TRUE(pictures.sharedImageForData(bmpClaiming(11586)).isNull());
    // The decode count does not move, so the oversized header was rejected before any decoding.
    EXPECT_EQ(pictures.decodeCount(), 1);
    EXPECT_EQ(PWImageDataManager::kMaxDecodedBytes, PWSVGLinkedPictures::kMaxDecodedBytes);
}

// A drawing whose picture shapes share one image: read back, they share one decoding.
TEST(ShapesImageDataManager, ADrawingReadBackDecodesEachPictureOnce)
{
    pf::Ref<PWDrawing> drawing = PWDrawing::defaultDrawing();
    auto layer =
        std::dynamic_pointer_cast<PWObjectOwnerLayer>(drawing->activeLayerOfClass(PWObjectOwnerLayer::staticClass()));
    ASSERT_TRUE(layer);
    // Two dozen shapes all showing the same bytes.
    for (int i = 0; i < 24; ++i)
        layer->addObject(PWImageShape::imageShapeWithImageData(fixturePng()));
    const QByteArray archive = PWDrawingArchiving::dataWithDrawing(drawing);
    const qint64 before = pf::ImageReader::bitmapsDecoded();
    pf::Error error;
    pf::Ref<PWDrawing> read = PWDrawingArchiving::drawingWithData(archive, &error);
    ASSERT_TRUE(read) << qPrintable(error.description());
    // ImageReader keeps a running count across the process, so the test compares the difference
    // around the read.
    EXPECT_EQ(pf::ImageReader::bitmapsDecoded() - before, 1);
    auto readLayer =
        std::dynamic_pointer_cast<PWObjectOwnerLayer>(read->activeLayerOfClass(PWObjectOwnerLayer::staticClass()));
    ASSERT_TRUE(readLayer);
    QSet<const uchar*> pixels;
    for (const auto& object : readLayer->objects())
        if (auto shape = std::dynamic_pointer_cast<PWImageShape>(object))
            pixels.insert(shape->image().constBits());
    // Every decoded shape points at one pixel buffer.
    EXPECT_EQ(pixels.size(), 1);
}

} // namespace
