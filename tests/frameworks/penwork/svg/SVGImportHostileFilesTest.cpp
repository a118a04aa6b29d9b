// Small SVG files that would end the program or take the machine: links to what is no
// picture file, pictures shown many times over, and filters beyond their bounds. Each limit is
// shown by what the import makes and what is drawn.
#include "frameworks/penwork/drawables/PWImageShape.h"
#include "frameworks/penwork/layers/PWDrawing.h"
#include "frameworks/penwork/layers/PWObjectDrawingLayer.h"
#include "frameworks/penwork/output/PWRenderingOutput.h"
#include "frameworks/penwork/renderers/PWSVGFilterGroup.h"
#include "frameworks/penwork/styles/PWStyle.h"
#include "frameworks/penwork/svg/PWSVGDrawingBuilder.h"
#include "frameworks/penwork/svg/PWSVGErrors.h"
#include "frameworks/penwork/svg/PWSVGImporter.h"
#include "frameworks/penwork/svg/PWSVGLinkedPictures.h"
#include "tests/frameworks/penwork/svg/SVGTestDocuments.h"

#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"
#include "platform/graphics/svgfilter/FilterResultCache.h"

#include "tests/support/LogCapture.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>

#include <sys/stat.h>

namespace {

using quillory::test::objectsOf;
using quillory::test::svg;

// The filter groups of the drawing's shapes, in order.
QList<pf::Ref<PWSVGFilterGroup>> filterGroupsOf(const pf::Ref<PWDrawing>& drawing)
{
    QList<pf::Ref<PWSVGFilterGroup>> groups;
    for (const auto& object : objectsOf(drawing))
        if (object->style())
            groups += object->style()->renderersOfClass<PWSVGFilterGroup>();
    return groups;
}

// Imports `body` written as document.svg into `folder`, beside the files put there.
pf::Ref<PWDrawing> importFile(const QTemporaryDir& folder, const QString& body)
{
    QFile document(folder.filePath(QStringLiteral("document.svg")));
    EXPECT_TRUE(document.open(QIODevice::WriteOnly));
    document.write(svg(body));
    document.close();
    pf::Error error;
    auto drawing = PWSVGImporter::drawingWithContentsOfSVGFile(document.fileName(), &error);
    EXPECT_TRUE(drawing) << error.description().toStdString();
    return drawing;
}

QByteArray pngOf(const QSize& size, const QColor& colour)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(colour);
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return data;
}

void writeFile(const QString& path, const QByteArray& data)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(data);
}

TEST(SVGImportHostileFiles, LinksToWhatIsNoPictureFileAreMissingPicturesTable)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QFile::copy(quillory::test::fixturePath(QStringLiteral("images/red-blue-8x4.png")),
                            dir.filePath("picture.png")));
    ASSERT_TRUE(QFile::link(QStringLiteral("/proc/self/pagemap"), dir.filePath("pagemap.png")));
    ASSERT_TRUE(QFile::link(QStringLiteral("/proc/self/status"), dir.filePath("status.png")));
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath("pipe.png")).constData(), 0600), 0);
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder.png")));
    struct Case {
        const char* href;
        int pictures;
    };
    const Case cases[] = {
        {"picture.png", 1},
        {"/proc/self/pagemap", 0},
        {"file:///proc/self/pagemap", 0},
        {"/proc/self/status", 0},
        {"/sys/kernel/mm/transparent_hugepage/enabled", 0},
        {"/dev/zero", 0},
        // A link into /proc is followed to where it leads, and refused there.
        {"pagemap.png", 0},
        {"status.png", 0},
        {"pipe.png", 0},
        {"folder.png", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.href);
        // As a picture, and as the picture of an feImage, beside a rect that is always drawn.
        const auto drawing = importFile(dir,
                                        QStringLiteral("<filter id=\"f\"><feImage xlink:href=\"%1\"/></filter>"
                                                       "<image width=\"8\" height=\"4\" xlink:href=\"%1\"/>"
                                                       "<rect width=\"10\" height=\"10\" filter=\"url(#f)\"/>")
                                            .arg(QString::fromLatin1(c.href)));
        ASSERT_TRUE(drawing);
        const auto objects = objectsOf(drawing);
        ASSERT_EQ(objects.size(), 1 + c.pictures);
        EXPECT_EQ(bool(std::dynamic_pointer_cast<PWImageShape>(objects[0])), c.pictures == 1);
        const auto groups = filterGroupsOf(drawing);
        ASSERT_EQ(groups.size(), 1);
        EXPECT_EQ(groups[0]->images().size(), c.pictures);
    }
}

TEST(SVGImportHostileFiles, LinkedFilesAreReadThroughAHardLimit)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    writeFile(dir.filePath("eleven"), "eleven byte");
    EXPECT_EQ(PWSVGLinkedPictures::readLinkedFile(dir.filePath("eleven"), 11), QByteArray("eleven byte"));
    EXPECT_TRUE(PWSVGLinkedPictures::readLinkedFile(dir.filePath("eleven"), 10).isEmpty());
    // The kernel's files say they are regular and empty; they are never read.
    EXPECT_TRUE(PWSVGLinkedPictures::readLinkedFile(QStringLiteral("/proc/self/status"), 1 << 20).isEmpty());
    EXPECT_TRUE(PWSVGLinkedPictures::isSystemPath(QStringLiteral("/dev")));
    EXPECT_FALSE(PWSVGLinkedPictures::isSystemPath(QStringLiteral("/devices/picture.png")));

    // The files of one import share a total (here 100 bytes): the file that would cross it is
    // left out, one that reaches it exactly is read, and a file read once is not counted again.
    PWSVGLinkedPictures pictures(100);
    struct Step {
        const char* name;
        int bytes;
        bool read;
    };
    const Step steps[] = {
        {"a", 40, true}, {"b", 40, true}, {"c", 30, false}, {"d", 20, true}, {"a", 40, true}, {"e", 1, false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        const QByteArray content(step.bytes, step.name[0]);
        if (!QFile::exists(dir.filePath(step.name)))
            writeFile(dir.filePath(step.name), content);
        EXPECT_EQ(pictures.fileData(dir.filePath(step.name)), step.read ? content : QByteArray());
    }
}

TEST(SVGImportHostileFiles, EachLinkedSvgPictureIsParsedOncePerImport)
{
    PWSVGLinkedPictures pictures;
    const QByteArray data = svg(QStringLiteral("<rect width=\"5\" height=\"5\"/>"));
    const auto first = pictures.document(QStringLiteral("/a/picture.svg"), data);
    ASSERT_TRUE(first);
    EXPECT_EQ(pictures.document(QStringLiteral("/a/picture.svg"), data), first);
    EXPECT_NE(pictures.document(QStringLiteral("/a/other.svg"), data), first);
    // One that does not parse is not parsed again either.
    EXPECT_FALSE(pictures.document(QStringLiteral("/a/broken.svg"), "<svg"));
    EXPECT_FALSE(pictures.document(QStringLiteral("/a/broken.svg"), data));

    // Shown three times, the shared document draws three times.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    writeFile(dir.filePath("picture.svg"), data);
    const auto drawing = importFile(dir,
                                    QStringLiteral("<image width=\"10\" height=\"10\" xlink:href=\"picture.svg\"/>"
                                                   "<image x=\"20\" width=\"10\" height=\"10\" "
                                                   "xlink:href=\"picture.svg\"/>"
                                                   "<image x=\"40\" width=\"10\" height=\"10\" "
                                                   "xlink:href=\"picture.svg\"/>"));
    ASSERT_TRUE(drawing);
    const auto objects = objectsOf(drawing);
    ASSERT_EQ(objects.size(), 3);
    EXPECT_NEAR(objects[2]->bounds().left(), 40.0, 1e-6);
}

TEST(SVGImportHostileFiles, FeImagePicturesAreMadeOnceAndShared)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    writeFile(dir.filePath("picture.png"), pngOf(QSize(6, 3), Qt::blue));
    // Four rects, a filter showing an element three times and a file twice, in two filters.
    const auto drawing =
        importFile(dir,
                   QStringLiteral("<defs><rect id=\"big\" width=\"30\" height=\"20\" fill=\"red\"/></defs>"
                                  "<filter id=\"f\"><feImage xlink:href=\"#big\"/><feImage xlink:href=\"#big\"/>"
                                  "<feImage xlink:href=\"picture.png\"/><feImage xlink:href=\"#big\"/></filter>"
                                  "<filter id=\"g\"><feImage xlink:href=\"picture.png\"/></filter>"
                                  "<rect width=\"10\" height=\"10\" filter=\"url(#f)\"/>"
                                  "<rect x=\"20\" width=\"10\" height=\"10\" filter=\"url(#f)\"/>"
                                  "<rect x=\"40\" width=\"10\" height=\"10\" filter=\"url(#f)\"/>"
                                  "<rect x=\"60\" width=\"10\" height=\"10\" filter=\"url(#g)\"/>"));
    ASSERT_TRUE(drawing);
    const auto groups = filterGroupsOf(drawing);
    ASSERT_EQ(groups.size(), 4);
    QSet<qint64> elementPictures, filePictures;
    for (const auto& group : groups)
        for (const auto& placed : group->images())
            (placed.userRect.isEmpty() ? filePictures : elementPictures).insert(placed.image.cacheKey());
    EXPECT_EQ(groups[0]->images().size(), 4);
    EXPECT_EQ(elementPictures.size(), 1);
    EXPECT_EQ(filePictures.size(), 1);

    // Saved, a shared picture is written once; read back, it is shared again.
    const auto back =
        pf::KeyedUnarchiver::unarchiveObjectOfClass<PWSVGFilterGroup>(pf::KeyedArchiver::archivedData(groups[0]));
    ASSERT_TRUE(back);
    const auto images = back->images();
    ASSERT_EQ(images.keys(), QList<int>({0, 1, 2, 3}));
    EXPECT_EQ(images[1].image.cacheKey(), images[0].image.cacheKey());
    EXPECT_EQ(images[3].image.cacheKey(), images[0].image.cacheKey());
    EXPECT_NE(images[2].image.cacheKey(), images[0].image.cacheKey());
    EXPECT_EQ(images[3].image, groups[0]->images()[3].image);
    EXPECT_TRUE(back->isEqual(groups[0].get()));
}

TEST(SVGImportHostileFiles, LargeFeImageBitmapsAreKeptNoLargerThanTheyShow)
{
    PWSVGLinkedPictures pictures;
    const QImage wide = pictures.bitmap(QStringLiteral("/wide.png"), pngOf(QSize(5000, 20), Qt::green));
    EXPECT_EQ(wide.size(), QSize(4096, 16));
    EXPECT_EQ(pictures.bitmap(QStringLiteral("/wide.png"), QByteArray()).cacheKey(), wide.cacheKey());
    EXPECT_EQ(pictures.bitmap(QStringLiteral("/small.png"), pngOf(QSize(7, 5), Qt::green)).size(), QSize(7, 5));
}

TEST(SVGImportHostileFiles, PicturesForFeImagesStayWithinTheImportsBudgetTable)
{
    PWSVGLinkedPictures pictures;
    constexpr qint64 MiB = 1024 * 1024;
    struct Step {
        const char* name;
        qint64 pixels;
        bool taken;
    };
    // Pixels drawn (64 Mi) bind first; memory is four bytes a pixel, 256 MiB in all.
    const Step steps[] = {
        {"60 Mi pixels", 60 * MiB, true},
        {"4 Mi more reach the bound", 4 * MiB, true},
        {"one pixel more is refused", 1, false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        EXPECT_EQ(pictures.takeElementPicture(step.pixels, step.pixels * 4), step.taken);
    }
    PWSVGLinkedPictures counted;
    for (int i = 0; i < PWSVGLinkedPictures::kMaxPicturesDrawn; ++i)
        ASSERT_TRUE(counted.takeElementPicture(1, 4));
    EXPECT_FALSE(counted.takeElementPicture(1, 4));
    // Memory of kept bitmaps counts too: 100 bytes more pass it, 64 do not.
    PWSVGLinkedPictures memory;
    EXPECT_TRUE(memory.takeElementPicture(1, 256 * MiB - 99));
    EXPECT_TRUE(memory.bitmap(QStringLiteral("/five.png"), pngOf(QSize(5, 5), Qt::green)).isNull());
    EXPECT_FALSE(memory.bitmap(QStringLiteral("/four.png"), pngOf(QSize(4, 4), Qt::green)).isNull());
}

// Steps the up-front count gives a document of `body`.
qint64 stepsOf(const QString& body)
{
    std::unique_ptr<PWSVGElement> root = PWSVGDocumentReader::read(svg(body), nullptr);
    EXPECT_TRUE(root);
    return root ? PWSVGDrawingBuilder(std::move(root)).stepsToDraw() : -1;
}

TEST(SVGImportHostileFiles, FeImageReferencesCountInTheUpFrontEstimateTable)
{
    QString rects;
    for (int i = 0; i < 300; ++i)
        rects += QStringLiteral("<rect width=\"1\" height=\"1\"/>");
    const QString defs = QStringLiteral("<defs><g id=\"big\">%1</g><filter id=\"one\"><feImage href=\"#big\"/></filter>"
                                        "<filter id=\"two\"><feImage href=\"#big\"/><feImage href=\"#big\"/></filter>"
                                        "<filter id=\"none\"><feImage href=\"#nothing\"/></filter></defs>")
                             .arg(rects);
    const qint64 plain = stepsOf(defs + "<rect width=\"5\" height=\"5\"/>");
    struct Case {
        const char* name;
        QString body;
        qint64 more;
    };
    // The element shown costs its own steps (the group and its 300 rects) once in the build,
    // and each reference one step.
    const Case cases[] = {
        {"one feImage", "<rect width=\"5\" height=\"5\" filter=\"url(#one)\"/>", 1 + 301},
        {"two of the same", "<rect width=\"5\" height=\"5\" filter=\"url(#two)\"/>", 2 + 301},
        // One rect more than the plain document, two references, one picture.
        {"two elements using it",
         "<rect width=\"5\" height=\"5\" filter=\"url(#one)\"/><rect width=\"5\" height=\"5\" filter=\"url(#one)\"/>",
         1 + 2 + 301},
        {"an element that is not there", "<rect width=\"5\" height=\"5\" filter=\"url(#none)\"/>", 1},
        {"the filter set by a style", "<rect width=\"5\" height=\"5\" style=\"filter: url(#one)\"/>", 1 + 301},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(stepsOf(defs + c.body) - plain, c.more);
    }
}

TEST(SVGImportHostileFiles, FeImageFanOutIsRefusedLikeUseFanOut)
{
    // Eight levels of ten uses, only ever shown through an feImage.
    QString levels = QStringLiteral("<rect id=\"l0\" width=\"1\" height=\"1\"/>");
    for (int level = 1; level <= 8; ++level) {
        levels += QStringLiteral("<g id=\"l%1\">").arg(level);
        for (int copy = 0; copy < 10; ++copy)
            levels += QStringLiteral("<use href=\"#l%1\"/>").arg(level - 1);
        levels += QStringLiteral("</g>");
    }
    const QString defs = QStringLiteral("<defs>%1<filter id=\"f\"><feImage href=\"#l8\"/></filter></defs>").arg(levels);
    pf::Error error;
    EXPECT_TRUE(PWSVGImporter::drawingWithSVGData(svg(defs + "<rect width=\"5\" height=\"5\"/>"), &error));
    EXPECT_FALSE(
        PWSVGImporter::drawingWithSVGData(svg(defs + "<rect width=\"5\" height=\"5\" filter=\"url(#f)\"/>"), &error));
    EXPECT_EQ(error.code(), kPWSVGErrorTooComplex);
}

// Exports a 100 x 100 page whose rect is filled gold and filtered by `filter` (floods of teal).
QImage exportedAt(const QString& filter, int side)
{
    const auto drawing = PWSVGImporter::drawingWithSVGData(
        svg(filter + "<rect width=\"100\" height=\"100\" fill=\"#ffd700\" filter=\"url(#f)\"/>"));
    EXPECT_TRUE(drawing);
    return PWRenderingOutput::image(*drawing, QRectF(0, 0, 100, 100), QSize(side, side), pf::Color::white())
        .convertToFormat(QImage::Format_ARGB32);
}

QString mergedFloods(int count)
{
    QString floods, nodes;
    for (int i = 0; i < count; ++i) {
        floods += QStringLiteral("<feFlood flood-color=\"#008080\" result=\"r%1\"/>").arg(i);
        nodes += QStringLiteral("<feMergeNode in=\"r%1\"/>").arg(i);
    }
    return QStringLiteral("<filter id=\"f\">%1<feMerge>%2</feMerge></filter>").arg(floods, nodes);
}

TEST(SVGImportHostileFiles, FiltersBeyondTheirBoundsTable)
{
    struct Case {
        const char* name;
        int floods;
        QColor middle;
        const char* warning;
    };
    // At 1000 px the filter region (120 x 120 points) is 1.44 million pixels.
    const Case cases[] = {
        // 10 results of 5.8 MB fit in 256 MiB.
        {"within the bounds", 10, QColor(0, 128, 128), nullptr},
        // 500 held at once allow 133,949 pixels: 30 % of the resolution on each axis.
        {"drawn at a lower resolution", 500, QColor(0, 128, 128), "drawn at 30 % of its resolution"},
        // 4000 allow 16,773: under an eighth, so the rect shows unfiltered.
        {"drawn unfiltered", 4000, QColor(255, 215, 0), "drawn unfiltered"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pf::svgfilter::FilterResultCache::shared().clear();
        quillory::test::LogCapture log;
        const QImage image = exportedAt(mergedFloods(c.floods), 1000);
        const QColor middle = image.pixelColor(500, 500);
        EXPECT_NEAR(middle.red(), c.middle.red(), 2);
        EXPECT_NEAR(middle.green(), c.middle.green(), 2);
        EXPECT_NEAR(middle.blue(), c.middle.blue(), 2);
        const QStringList warnings = log.lines().filter(QStringLiteral("SVG filter"));
        if (c.warning) {
            ASSERT_EQ(warnings.size(), 1);
            EXPECT_TRUE(warnings[0].contains(QLatin1String(c.warning))) << warnings[0].toStdString();
        } else {
            EXPECT_TRUE(warnings.isEmpty());
        }
    }
}

} // namespace
