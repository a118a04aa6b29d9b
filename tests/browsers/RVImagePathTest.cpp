/*
 * Checks RVImagePath items: titles, subtitles read from picture headers, thumbnails made on the
 * loaders' queue, failure marking, and the source viewer. Host stands in for the grid and answers
 * each visibility question with a flag that a test can change. The fixture writes real pictures
 * next to broken, truncated and oversized ones in a temporary folder, and clears the setting that
 * shows file extensions. Thumbnails and subtitles arrive later from workers, so the tests wait for
 * them with waitUntil, and some drain the loader queue before the temporary folder goes away.
 */
#include "browsers/RVImagePath.h"
#include "browsers/RVAsynchronousImageLoader.h"
#include "browsers/RVViewSourceController.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/graphics/ImageReader.h"
#include "tests/browsers/BrowsersTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QtEndian>

#include <gtest/gtest.h>

namespace {

using pf::Ref;
using namespace quillory::test;

class Host
    : public pf::Object
    , public RVImagePathHost {
public:
    // Answers every item alike, so a test decides with one flag whether any item may start a
    // thumbnail.
    bool itemVisibleInView(const RVImagePath&) const override { return visible; }
    bool visible = true;
};

class ImagePathTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // With the key removed the default applies, and titles leave out the extension: "photo",
        // not "photo.jpg".
        pf::UserDefaults::standard().removeObjectForKey("kRVMediaBrowserShowFileExtensions");
        QImage image(640, 480, QImage::Format_RGB32);
        image.fill(Qt::red);
        image.save(path("photo.jpg"), "JPEG");
        // A PNG name over text content, which cannot be decoded as a picture.
        touch(path("broken.png"), "not a picture");
        QImage dot(1, 1, QImage::Format_RGB32);
        dot.fill(Qt::black);
        dot.save(path("dot.png"), "PNG");
        touch(path("star.svg"),
              "<svg xmlns='http://www.w3.org/2000/svg' width='40' height='20'>"
              "<rect width='40' height='20' fill='blue'/></svg>");
        // A truncated SVG, which cannot be previewed.
        touch(path("damaged.svg"), "<svg xmlns='http://www.w3.org/2000/svg'><rect width=");
    }
    QString path(const QString& name) const { return dir.filePath(name); }
    Ref<RVImagePath> item(const QString& name)
    {
        return std::make_shared<RVImagePath>(QUrl::fromLocalFile(path(name)), host);
    }
    QTemporaryDir dir;
    Ref<Host> host = std::make_shared<Host>();
};

TEST_F(ImagePathTest, NamesAndSubtitles)
{
    Ref<RVImagePath> photo = item("photo.jpg");
    EXPECT_EQ(photo->imageTitle(), "photo");
    pf::UserDefaults::standard().setBool(true, "kRVMediaBrowserShowFileExtensions");
    EXPECT_EQ(photo->imageTitle(), "photo.jpg");
    // Read from the header on the loaders' queue: empty until it arrives.
    EXPECT_EQ(photo->imageSubtitle(), "");
    EXPECT_TRUE(waitUntil([&] { return photo->imageSubtitle() == "640 x 480"; }));
    Ref<RVImagePath> broken = item("broken.png");
    // Asking starts the header read; its empty result is checked only after the queue has been
    // drained.
    broken->imageSubtitle();
    Ref<RVImagePath> dot = item("dot.png");
    EXPECT_TRUE(waitUntil([&] { return dot->imageSubtitle() == "1 x 1"; }));
    // Draining the queue finishes every read, and processEvents lets results handed back through
    // the event loop arrive, so the empty subtitle checked next is final.
    RVAsynchronousImageLoader::imageLoaderQueue().waitForDone();
    QCoreApplication::processEvents();
    EXPECT_EQ(broken->imageSubtitle(), "");
    EXPECT_EQ(photo->imageUID(), path("photo.jpg"));
    EXPECT_TRUE(photo->isEqual(item("photo.jpg").get()));
    EXPECT_EQ(photo->imageRepresentationType(), RVImagePath::RepresentationType::Path);
    // A raster file is represented by its path, while an SVG is represented as an image object.
    EXPECT_EQ(item("star.svg")->imageRepresentationType(), RVImagePath::RepresentationType::ImageObject);
}

TEST_F(ImagePathTest, RasterThumbnailsAreMadeOnlyWhileVisible)
{
    Ref<RVImagePath> photo = item("photo.jpg");
    // While hidden, image() returns nothing and starts no request.
    host->visible = false;
    EXPECT_TRUE(photo->image().isNull());
    EXPECT_FALSE(photo->isRequestInProgress());
    host->visible = true;
    // Made on a worker: nothing is decoded while the grid paints.
    EXPECT_TRUE(photo->image().isNull());
    EXPECT_TRUE(photo->isRequestInProgress());
    ASSERT_TRUE(waitUntil([&] { return photo->hasImage(); }));
    // 640 x 480 scaled to 150 wide keeps its proportions: 480 x 150 / 640 = 112.5, given as 112.
    EXPECT_EQ(photo->image().size(), QSize(150, 112));
    Ref<RVImagePath> broken = item("broken.png");
    EXPECT_TRUE(broken->image().isNull());
    ASSERT_TRUE(waitUntil([&] { return broken->previewFailed(); }));
    EXPECT_TRUE(broken->image().isNull());
    // Once a file has failed, image() starts no new request for it.
    EXPECT_FALSE(broken->isRequestInProgress()) << "a file that gives no thumbnail is not read again";
}

// Pictures that would stall a reader (a FIFO), ask for gigabytes or hours of work are met on the
// loaders' queue, within the bounds every picture is read to: asking for them returns at once.
TEST_F(ImagePathTest, HostilePicturesCostAWorkerNeverTheCaller)
{
    // A FIFO named like a PNG: opening it for reading blocks until a writer appears, and
    // releasedAReader reports whether the guard had to free a reader that was blocked on it.
    quillory::test::FifoGuard fifo(path("pipe.png"));
    ASSERT_TRUE(fifo.isMade());
    // A BMP header claiming 100,000 x 100,000 pixels.
    QByteArray bmp;
    {
        QBuffer buffer(&bmp);
        buffer.open(QIODevice::WriteOnly);
        QImage(2, 2, QImage::Format_RGB32).save(&buffer, "BMP");
    }
    // Bytes 18 and 22 of a BMP file are the width and height fields of its info header, so the 2 x
    // 2 picture now claims 100,000 x 100,000 pixels.
    qToLittleEndian(qint32(100000), bmp.data() + 18);
    qToLittleEndian(qint32(100000), bmp.data() + 22);
    touch(path("bomb.bmp"), bmp);
    Ref<RVImagePath> pipe = item("pipe.png");
    Ref<RVImagePath> bomb = item("bomb.bmp");
    // The count of decoded bitmaps must stay unchanged, so neither file is ever decoded into
    // pixels.
    const qint64 decoded = pf::ImageReader::bitmapsDecoded();
    EXPECT_TRUE(pipe->image().isNull());
    EXPECT_TRUE(bomb->image().isNull());
    EXPECT_EQ(pipe->imageSubtitle(), "");
    ASSERT_TRUE(waitUntil([&] { return pipe->previewFailed() && bomb->previewFailed(); }));
    EXPECT_EQ(pf::ImageReader::bitmapsDecoded(), decoded);
    EXPECT_FALSE(fifo.releasedAReader());
    // The queue is drained so that no worker still holds these files when the temporary folder is
    // removed.
    RVAsynchronousImageLoader::imageLoaderQueue().waitForDone();
}

TEST_F(ImagePathTest, ARefusedOrFailedPreviewLetsTheItemAskAgain)
{
    Ref<RVImagePath> star = item("star.svg");
    EXPECT_TRUE(star->image().isNull());
    EXPECT_TRUE(star->isRequestInProgress());
    host->visible = false; // scrolled away before the previewer started
    // Hidden before the worker started, the preview is refused and the request ends with no image,
    // leaving the item free to ask again.
    ASSERT_TRUE(waitUntil([&] { return !star->isRequestInProgress(); }));
    EXPECT_FALSE(star->hasImage());
    host->visible = true;
    star->image();
    ASSERT_TRUE(waitUntil([&] { return star->hasImage(); }));

    Ref<RVImagePath> damaged = item("damaged.svg");
    damaged->image();
    ASSERT_TRUE(waitUntil([&] { return damaged->previewFailed(); }));
    EXPECT_FALSE(damaged->isRequestInProgress());
    // After a failure, showing the item again starts no request; only remakeThumbnail clears the
    // failure.
    damaged->image();
    EXPECT_FALSE(damaged->isRequestInProgress()) << "a failed preview is not retried on every display";
    damaged->remakeThumbnail();
    EXPECT_FALSE(damaged->previewFailed());
}

TEST_F(ImagePathTest, TheLoaderHoldsItsItemWeakly)
{
    Ref<RVImagePath> photo = item("photo.jpg");
    // Fetching with the item as delegate hands the finished image to the item.
    RVAsynchronousImageLoader::fetchImageAtURL(photo->url(), photo);
    ASSERT_TRUE(waitUntil([&] { return photo->hasImage(); }));

    Ref<RVImagePath> gone = item("photo.jpg");
    auto loader = std::make_shared<RVAsynchronousImageLoader>(gone->url(), gone);
    // The loader keeps only a weak reference, so once the last Ref is gone its delegate is empty.
    gone.reset();
    EXPECT_FALSE(loader->delegate());
    loader->loadImage(); // hands the image to no one
    // The loader still reads the image and keeps it itself, although no delegate is left to
    // receive it.
    EXPECT_FALSE(loader->image().isNull());
    RVAsynchronousImageLoader::imageLoaderQueue().waitForDone();
}

TEST_F(ImagePathTest, SourceViewerShowsUTF8TextAndRefusesTheRest)
{
    RVViewSourceController viewer;
    ASSERT_TRUE(viewer.loadTextWithContentsOfURL(QUrl::fromLocalFile(path("star.svg"))));
    const QString shown = viewer.textView()->toPlainText();
    EXPECT_TRUE(shown.startsWith("<svg"));
    touch(path("latin1.svg"), QByteArray("<svg>\xe9\xff</svg>"));
    // These bytes are not valid UTF-8, so the file is refused and the previous text stays on show.
    EXPECT_FALSE(viewer.loadTextWithContentsOfURL(QUrl::fromLocalFile(path("latin1.svg"))));
    EXPECT_EQ(viewer.textView()->toPlainText(), shown);
    QFile huge(path("huge.svg"));
    ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
    // Growing the file by resize makes it one byte over the limit without writing any data; its
    // size alone is enough to refuse it.
    ASSERT_TRUE(huge.resize(RVViewSourceController::kMaximumFileBytes + 1)); // sparse
    huge.close();
    EXPECT_FALSE(viewer.loadTextWithContentsOfURL(QUrl::fromLocalFile(path("huge.svg"))));
    EXPECT_EQ(viewer.textView()->toPlainText(), shown);
    // An empty URL is accepted and clears the text view.
    EXPECT_TRUE(viewer.loadTextWithContentsOfURL(QUrl()));
    EXPECT_TRUE(viewer.textView()->toPlainText().isEmpty());
}

} // namespace
