/*
 * Exercises opening files that are not the program's own saved documents: pictures, SVG, flat
 * drawing archives, map packages, symbolic links, and files refused as damaged or too large. The
 * ForeignFilesTest fixture gives each test a temporary folder to write files into, and its
 * TearDown closes every open document so none is left for the next test. Most tests go through
 * expectUntitledCopy. It opens a file, checks that the file became an untitled native document
 * with default settings, autosaves it, and compares the file's bytes with those read before
 * opening. Refusals for size are checked through process-wide counters of decoded bitmaps and
 * bytes read, taken before and after the open.
 */
#include "DocumentTestSupport.h"

#include "frameworks/penwork/archiving/PWDrawingArchiving.h"
#include "frameworks/penwork/drawables/PWDrawableShape.h"
#include "frameworks/penwork/layers/PWObjectDrawingLayer.h"
#include "platform/foundation/OutsideFile.h"
#include "platform/graphics/ImageReader.h"
#include "tests/support/LogCapture.h"

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QMenu>
#include <QtEndian>

namespace {

using namespace quillory::test;
using pf::Ref;

class ForeignFilesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // If the temporary folder could not be made, the test stops before its body runs, since a
        // fatal assertion in SetUp ends the test.
        ASSERT_TRUE(folder.isValid());
        // Called only for its effect; the returned controller is not kept.
        documentController();
    }
    void TearDown() override
    {
        // Loops over a copy of the controller's list, so closing a document does not change the
        // list being walked.
        for (const auto& document : QList<pf::Ref<pf::Document>>(documentController().documents()))
            document->close();
    }
    // Full path of `name` inside the test's temporary folder; the file need not exist.
    QString path(const QString& name) const { return QDir(folder.path()).filePath(name); }

    // Archives a fresh document's drawing after adding one 3 by 4 rectangle at (1, 2) to its
    // active object layer, which gives the bytes of a flat drawing file.
    QByteArray drawingArchive()
    {
        Ref<RVCartavelDocument> source = newDocument();
        auto layer = std::dynamic_pointer_cast<PWObjectDrawingLayer>(
            source->drawing()->activeLayerOfClass(PWObjectDrawingLayer::staticClass()));
        layer->addObject(PWDrawableShape::drawableShapeWithRect(QRectF(1, 2, 3, 4)));
        return PWDrawingArchiving::dataWithDrawing(source->drawing());
    }

    void write(const QString& file, const QByteArray& data)
    {
        QFile out(file);
        // A fatal assertion here returns from this helper only; the calling test goes on with
        // whatever exists at that path.
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(data);
    }

    // Opens `file` and checks that it became an untitled native document, leaving the file as
    // it was even after an autosave.
    void expectUntitledCopy(const QString& file)
    {
        QFile original(file);
        // Records the bytes only for a regular file. A symbolic link to one counts, since
        // QFileInfo follows links. For a package folder the value stays null and the comparison
        // after autosave is skipped.
        const QByteArray before =
            QFileInfo(file).isFile() && original.open(QIODevice::ReadOnly) ? original.readAll() : QByteArray();
        original.close();
        pf::Error error;
        Ref<RVCartavelDocument> document = openDocument(file, &error);
        ASSERT_TRUE(document) << qPrintable(file) << ": " << qPrintable(error.description());
        EXPECT_TRUE(document->isUntitled()) << qPrintable(file);
        EXPECT_EQ(document->fileType(), RVCartavelDocument::kNativeType) << qPrintable(file);
        ASSERT_TRUE(document->drawing());
        EXPECT_TRUE(document->mapScale()) << "opened with the default settings";

        // Marks the document as edited so that the autosave below has a change to write, which is
        // what could otherwise reach the opened file.
        document->updateChangeCount(pf::DocumentChangeType::Done);
        bool done = false;
        // The completion handler only sets `done`. The wait below polls it with a limit of 20000
        // in waitUntil's units, so an autosave that never finishes fails the test.
        document->autosaveWithImplicitCancellability(false, [&](bool, const pf::Error&) { done = true; });
        ASSERT_TRUE(waitUntil([&] { return done; }, 20000));
        if (!before.isNull()) {
            ASSERT_TRUE(original.open(QIODevice::ReadOnly));
            EXPECT_EQ(original.readAll(), before) << "the user's file is untouched: " << qPrintable(file);
        }
        document->close();
    }

    // Removed with its contents when the fixture is destroyed, which is after TearDown has closed
    // the documents.
    QTemporaryDir folder;
};

TEST_F(ForeignFilesTest, PicturesOpenUntitledWhateverTheirExtension)
{
    // An 8 by 4 red picture is saved in two formats; the upper-case .PNG extension checks that
    // opening does not depend on a lower-case extension.
    QImage image(8, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(path(QStringLiteral("picture.PNG")), "PNG"));
    ASSERT_TRUE(image.save(path(QStringLiteral("photo.bmp")), "BMP"));
    expectUntitledCopy(path(QStringLiteral("picture.PNG")));
    expectUntitledCopy(path(QStringLiteral("photo.bmp")));
}

TEST_F(ForeignFilesTest, SVGFilesOpenUntitledWithTheirNameOnTheContentLayer)
{
    // The copy's result is not checked; a missing fixture shows up as a failed open in
    // expectUntitledCopy.
    QFile::copy(fixturePath(QStringLiteral("svg/shapes-transforms.svg")), path(QStringLiteral("Shapes.svg")));
    expectUntitledCopy(path(QStringLiteral("Shapes.svg")));
    // Opened a second time to inspect the drawing, because expectUntitledCopy closes its document;
    // the layer takes the file name without its .svg extension.
    Ref<RVCartavelDocument> document = openDocument(path(QStringLiteral("Shapes.svg")));
    ASSERT_TRUE(document);
    pf::Ref<PWLayer> layer = document->drawing()->activeLayerOfClass(PWObjectDrawingLayer::staticClass());
    ASSERT_TRUE(layer);
    EXPECT_EQ(layer->layerName(), QStringLiteral("Shapes"));
}

TEST_F(ForeignFilesTest, FlatDrawingsAndMapPackagesOpenUntitled)
{
    write(path(QStringLiteral("plain.drawing")), drawingArchive());
    expectUntitledCopy(path(QStringLiteral("plain.drawing")));

    Ref<RVCartavelDocument> source = newDocument();
    // The package form of a new document is written as a folder under the map extension rather
    // than the native one.
    pf::FileWrapperRef package = source->fileWrapperOfType(RVCartavelDocument::kNativeType, nullptr);
    ASSERT_TRUE(package);
    const QString map = path(QStringLiteral("Region.") + RVCartavelDocument::kMapExtension);
    ASSERT_TRUE(package->writeToPath(map));
    expectUntitledCopy(map);
}

TEST_F(ForeignFilesTest, AFlatFileUnderThePackageTypeIsReadAsADrawing)
{
    const QString file = path(QStringLiteral("flat.qlry"));
    write(file, drawingArchive());
    // Collects log lines for its whole lifetime, which covers both the open and the autosave;
    // exactly one line must mention the unexpected flat file.
    LogCapture log;
    expectUntitledCopy(file);
    EXPECT_TRUE(log.lines().filter(QStringLiteral("unexpected flat file")).size() == 1)
        << qPrintable(log.lines().join('\n'));
}

TEST_F(ForeignFilesTest, UnreadableFilesFailWithoutADocument)
{
    // A .png name over bytes that are no image: opening must fail with an error and leave no
    // document registered with the controller.
    write(path(QStringLiteral("broken.png")), "not a picture");
    pf::Error error;
    EXPECT_FALSE(openDocument(path(QStringLiteral("broken.png")), &error));
    EXPECT_FALSE(error.isNull());
    EXPECT_TRUE(documentController().documents().isEmpty());
}

// A link named on the command line leads to its picture; a picture refused for its size says its
// size and the limit; a file of gigabytes that says so is refused before a byte is read.
TEST_F(ForeignFilesTest, LinksAreFollowedAndRefusalsSayWhatIsWrong)
{
    QImage image(8, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(path(QStringLiteral("good.png")), "PNG"));
    ASSERT_TRUE(QFile::link(path(QStringLiteral("good.png")), path(QStringLiteral("link.png"))));
    expectUntitledCopy(path(QStringLiteral("link.png")));

    // A GIF whose screen and frame claim 20,000 x 20,000 pixels.
    auto le16 = [](int value) { return QByteArray(1, char(value & 0xFF)) + char((value >> 8) & 0xFF); };
    // le16 writes each value low byte first, as GIF stores its sizes. The open must fail without
    // the decoded-bitmap counter moving, so the refusal is based on the header alone.
    const QByteArray gif = QByteArray("GIF89a") + le16(20000) + le16(20000) + QByteArray("\x00\x00\x00", 3) + ","
        + le16(0) + le16(0) + le16(20000) + le16(20000) + QByteArray("\x00\x08", 2)
        + QByteArray("\x02\x4c\x01\x00;", 5);
    write(path(QStringLiteral("huge.gif")), gif);
    pf::Error error;
    const qint64 decoded = pf::ImageReader::bitmapsDecoded();
    EXPECT_FALSE(openDocument(path(QStringLiteral("huge.gif")), &error));
    EXPECT_EQ(pf::ImageReader::bitmapsDecoded(), decoded);
    EXPECT_EQ(error.localizedDescription(), "The document “huge.gif” could not be opened.");
    EXPECT_TRUE(error.localizedFailureReason().contains(
        "The image is 20000 × 20000 pixels; the largest image that can be opened takes 512 MiB."))
        << qPrintable(error.localizedFailureReason());

    {
        QFile sparse(path(QStringLiteral("sparse.png")));
        ASSERT_TRUE(sparse.open(QIODevice::WriteOnly));
        sparse.write(QByteArray("\x89PNG\r\n\x1a\n", 8));
        // 5 << 29 is 2,684,354,560 bytes, which is 2.5 × 2^30, the 2.5 GB the refusal names; the
        // file is extended past its eight opening bytes without the test writing them.
        ASSERT_TRUE(sparse.resize(qint64(5) << 29));
    }
    // The count of bytes read through OutsideFile must not change, so the size is judged from the
    // file's length alone.
    const qint64 before = pf::OutsideFile::bytesRead();
    EXPECT_FALSE(openDocument(path(QStringLiteral("sparse.png")), &error));
    EXPECT_EQ(pf::OutsideFile::bytesRead(), before);
    EXPECT_TRUE(
        error.localizedFailureReason().contains("The file is 2.5 GB; a file of this kind may hold at most 512 MB."))
        << qPrintable(error.description());
    // Neither refused file leaves a document open.
    EXPECT_TRUE(documentController().documents().isEmpty());
}

// A drawing package is read for what opening uses: a preview of gigabytes inside it is never read.
TEST_F(ForeignFilesTest, APackagesPreviewsAreNotRead)
{
    Ref<RVCartavelDocument> source = newDocument();
    // A prescale of 2.0 in the auxiliary info is checked at the end, which shows that the
    // auxiliary entry was read even though the preview was not.
    source->setDocumentAuxiliaryInfo({{RVCartavelDocument::kPrescaleKey, 2.0}});
    pf::FileWrapperRef package = source->fileWrapperOfType(RVCartavelDocument::kNativeType, nullptr);
    ASSERT_TRUE(package);
    const QString file = path(QStringLiteral("Plan.") + RVCartavelDocument::nativeFileExtension());
    ASSERT_TRUE(package->writeToPath(file));
    source->close();
    // The preview file inside the package's QuickLook folder, grown in place below to 2.5 GB (5 <<
    // 29 bytes).
    const QString preview =
        QDir(file).filePath(RVCartavelDocument::kQuickLookEntry + QLatin1Char('/') + RVCartavelDocument::kPreviewEntry);
    {
        QFile sparse(preview);
        ASSERT_TRUE(sparse.open(QIODevice::WriteOnly));
        ASSERT_TRUE(sparse.resize(qint64(5) << 29));
    }
    qint64 entries = 0;
    // Total size of the four entries that opening reads; the lower bound below needs every one of
    // them to be read in full.
    for (const QString& entry : {RVCartavelDocument::kContentEntry, RVCartavelDocument::kAuxiliaryEntry,
                                 RVCartavelDocument::kWindowEntry, RVCartavelDocument::kExportSettingsEntry})
        entries += QFileInfo(QDir(file).filePath(entry)).size();
    const qint64 before = pf::OutsideFile::bytesRead();
    pf::Error error;
    Ref<RVCartavelDocument> document = openDocument(file, &error);
    ASSERT_TRUE(document) << qPrintable(error.description());
    // What opening reads, not the preview's gigabytes (other work of the process may read a
    // little meanwhile).
    EXPECT_GE(pf::OutsideFile::bytesRead() - before, entries);
    // Allows at most 1 MiB (1 << 20 bytes) beyond those entries, far less than the 2.5 GB preview,
    // so reading any real part of the preview fails here.
    EXPECT_LT(pf::OutsideFile::bytesRead() - before, entries + (1 << 20));
    // The entries opening uses are all read.
    EXPECT_EQ(document->documentAuxiliaryInfo().value(RVCartavelDocument::kPrescaleKey).toDouble(), 2.0);
    document->close();
}

// Font sizes in an SVG file (named values, style sheet rules, the font shorthand, relative
// sizes) are the drawing's text alone: the program's own font and its menus' keep their size.
TEST_F(ForeignFilesTest, SVGFontSizesLeaveTheProgramsFontsAlone)
{
    QFile svg(path(QStringLiteral("named-value.svg")));
    ASSERT_TRUE(svg.open(QIODevice::WriteOnly));
    svg.write(R"(<svg xmlns="http://www.w3.org/2000/svg" width="200" height="200" font-size="xx-large">
  <title>Named value</title>
  <style>* { font-size: xx-large } text { font: bold 40px serif } .big { font-size: 300% }</style>
  <text x="10" y="30" font-size="xx-small">Text</text>
  <text x="10" y="60" font-size="medium">Text</text>
  <text x="10" y="100" font-size="larger" class="big">Text</text>
  <text x="10" y="150" style="font-size: xx-large">Text<tspan font-size="smaller">small</tspan></text>
</svg>)");
    svg.close();
    // Fonts of the application, of menus by class name and of one menu widget are taken before the
    // SVG is touched, so any change found afterwards comes from opening or reading it.
    const QFont application = QApplication::font();
    const QFont menus = QApplication::font("QMenu");
    const QFont menuBar = QApplication::font("QMenuBar");
    QMenu menu;
    const QFont menuWidget = menu.font();

    Ref<RVCartavelDocument> document = openDocument(svg.fileName());
    ASSERT_TRUE(document);
    // Windows are made and shown so that any font change would reach live widgets.
    document->makeWindowControllers();
    document->showWindows();
    pf::Error error;
    // The same file is also read as a picture through ImageReader, a second way the SVG gets
    // parsed.
    EXPECT_FALSE(pf::ImageReader::read(svg.fileName(), &error).isNull()) << qPrintable(error.description());
    // Five passes of the event loop let posted font or style change events arrive before the
    // comparison.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();

    EXPECT_EQ(QApplication::font(), application);
    EXPECT_EQ(QApplication::font("QMenu"), menus);
    EXPECT_EQ(QApplication::font("QMenuBar"), menuBar);
    EXPECT_EQ(menu.font(), menuWidget);
    document->close();
}

} // namespace
