/*
 * Tests the export operation end to end: a 100 by 50 drawing, or its layers, slices or a selected
 * shape, is written into a fresh temporary folder, and the tests check file names, formats, pixel
 * sizes, failure reports and archived settings. The fixture builds the drawing and an operation
 * aimed at that folder, and each test changes settings before calling writeToFiles or
 * filenameWithSource. The test then reads back filesWrittenURLs or lists the folder. Two
 * parameterised suites cover the naming schemes and the output formats. The helpers near the end
 * rewrite one key inside an archived property list, so that colour spaces stored as plain names or
 * as numbers can be fed back in.
 */
#include "DocumentTestSupport.h"

#include "app/PWDrawing+VNQLExportHelper.h"
#include "app/VNQLExportOperation.h"
#include "drawing/PWDrawing+SlicesLayer.h"
#include "drawing/PWXSlice.h"
#include "drawing/VNQLSlicesLayer.h"
#include "frameworks/penwork/drawables/PWDrawableShape.h"
#include "frameworks/penwork/layers/PWObjectDrawingLayer.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/UserDefaults.h"

#include "tests/support/TestSupport.h"

#include <QFile>
#include <QImageReader>
#include <QScopeGuard>

#include <cerrno>
#include <cstring>
#include <limits>

#include <fcntl.h>
#include <unistd.h>

namespace {

using namespace quillory::test;
using pf::Ref;

// Visibility matters because hidden layers are skipped by the export: in indexes_skip_hidden, four
// layers give only three files.
Ref<PWObjectDrawingLayer> namedLayer(const QString& name, bool visible = true)
{
    auto layer = std::make_shared<PWObjectDrawingLayer>();
    layer->setLayerName(name);
    layer->setVisible(visible);
    return layer;
}

class ExportOperationTest : public ::testing::Test {
protected:
    // Some tests call this again inside a loop to get a fresh drawing and operation; the temporary
    // folder member is not replaced, so files from earlier iterations stay in it.
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        drawing = PWDrawing::defaultDrawing();
        drawing->setDrawingSize(QSizeF(100, 50));
        operation = std::make_shared<VNQLExportOperation>();
        operation->setDrawing(drawing);
        operation->setFolderURL(QUrl::fromLocalFile(folder.path()));
        operation->setShowInFinder(false);
    }

    // Keeps the order the operation reports, so comparisons against an expected list also check
    // the order of writing.
    QStringList filesWritten() const
    {
        QStringList names;
        for (const QUrl& url : operation->filesWrittenURLs())
            names.append(QFileInfo(url.toLocalFile()).fileName());
        return names;
    }
    // Hidden entries are included so that a leftover dot-named temporary file would make the
    // comparisons fail.
    QStringList filesInFolder() const { return QDir(folder.path()).entryList(QDir::Files | QDir::Hidden); }

    QTemporaryDir folder;
    Ref<PWDrawing> drawing;
    Ref<VNQLExportOperation> operation;
};

// No source type is set, so the whole drawing is exported; it has no name to add, so the option is
// expected to fall back to kRootOnly, and the default root alone gives Untitled_.png.
TEST_F(ExportOperationTest, TheWholeDrawingIsOneFileNamedByTheRoot)
{
    operation->setFileNamingOption(VNQLExportOperation::kRootAndName);
    ASSERT_TRUE(operation->writeToFiles());
    EXPECT_EQ(filesWritten(), QStringList{QStringLiteral("Untitled_.png")});
    EXPECT_EQ(operation->fileNamingOption(), VNQLExportOperation::kRootOnly);
}

// The naming scheme: option, first index, increment, root, the layers' names.
struct NamingCase {
    // Used both as the failure message and as the instance name.
    const char* label;
    qint32 option;
    quint64 first;
    quint64 increment;
    QString root;
    QStringList layerNames;
    // File names in the order they should be written.
    QStringList expected;
};

class NamingTest
    : public ExportOperationTest
    , public ::testing::WithParamInterface<NamingCase> { };

// Every layer gets a 10 by 10 shape so that it has content to export.
TEST_P(NamingTest, NamesTheFiles)
{
    const NamingCase& c = GetParam();
    QList<Ref<pf::Object>> sources;
    for (const QString& name : c.layerNames) {
        // The literal name "(hidden)" makes that layer invisible while it still counts among the
        // sources.
        const bool hidden = name == QStringLiteral("(hidden)");
        auto layer = namedLayer(name, !hidden);
        layer->addObject(PWDrawableShape::drawableShapeWithRect(QRectF(0, 0, 10, 10)));
        drawing->addLayer(layer);
        sources.append(layer);
    }
    operation->setSourceType(VNQLExportOperation::kLayersSource);
    operation->setSources(sources);
    operation->setFileNamingOption(c.option);
    operation->setFirstIndex(c.first);
    operation->setIndexIncrement(c.increment);
    operation->setFileNameRoot(c.root);
    pf::Error error;
    ASSERT_TRUE(operation->writeToFiles(&error)) << qPrintable(error.description());
    EXPECT_EQ(filesWritten(), c.expected) << c.label;
    QStringList onDisk = filesInFolder();
    onDisk.sort();
    QStringList expected = c.expected;
    expected.sort();
    // The folder listing is sorted before comparing, so this checks that the disk holds exactly
    // the reported files and no leftovers.
    EXPECT_EQ(onDisk, expected) << c.label << ": nothing but the files, no temporaries";
}

// Worked cases: the hidden layer takes no index, so A, B and C get 0001 to 0003; first 7 with step
// 5 gives 0007, 0012, 0017; 12345 keeps all five digits; a %%name token in the root takes the
// layer name even under kRootOnly; every %%INDEX is replaced and no name is appended; slashes
// become underscores, as does a leading dot, so "../up/" becomes "_._up_", while a later ".."
// stays; a repeated name gets "-1".
INSTANTIATE_TEST_SUITE_P(
    Scheme, NamingTest,
    ::testing::Values(
        NamingCase{"indexes_skip_hidden",
                   VNQLExportOperation::kRootAndIndex,
                   1,
                   1,
                   QStringLiteral("Untitled_"),
                   {QStringLiteral("A"), QStringLiteral("(hidden)"), QStringLiteral("B"), QStringLiteral("C")},
                   {QStringLiteral("Untitled_0001.png"), QStringLiteral("Untitled_0002.png"),
                    QStringLiteral("Untitled_0003.png")}},
        NamingCase{"first_and_increment",
                   VNQLExportOperation::kRootAndIndex,
                   7,
                   5,
                   QStringLiteral("L"),
                   {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")},
                   {QStringLiteral("L0007.png"), QStringLiteral("L0012.png"), QStringLiteral("L0017.png")}},
        NamingCase{"wide_index",
                   VNQLExportOperation::kRootAndIndex,
                   12345,
                   1,
                   QStringLiteral("L"),
                   {QStringLiteral("A")},
                   {QStringLiteral("L12345.png")}},
        NamingCase{"name_token_wins",
                   VNQLExportOperation::kRootOnly,
                   1,
                   1,
                   QStringLiteral("map %%name here"),
                   {QStringLiteral("Roads"), QStringLiteral("Rivers")},
                   {QStringLiteral("map Roads here.png"), QStringLiteral("map Rivers here.png")}},
        NamingCase{"index_token",
                   VNQLExportOperation::kRootAndName,
                   3,
                   2,
                   QStringLiteral("p%%INDEX-%%INDEX"),
                   {QStringLiteral("A"), QStringLiteral("B")},
                   {QStringLiteral("p0003-0003.png"), QStringLiteral("p0005-0005.png")}},
        NamingCase{"root_and_name",
                   VNQLExportOperation::kRootAndName,
                   1,
                   1,
                   QStringLiteral("x_"),
                   {QStringLiteral("Top")},
                   {QStringLiteral("x_Top.png")}},
        NamingCase{"separators_in_names",
                   VNQLExportOperation::kRootAndName,
                   1,
                   1,
                   QStringLiteral("../up/"),
                   {QStringLiteral("a/b"), QStringLiteral("..")},
                   {QStringLiteral("_._up_a_b.png"), QStringLiteral("_._up_...png")}},
        NamingCase{"same_name_twice_is_never_overwritten",
                   VNQLExportOperation::kRootAndName,
                   1,
                   1,
                   QStringLiteral("L"),
                   {QStringLiteral("Same"), QStringLiteral("Same")},
                   {QStringLiteral("LSame.png"), QStringLiteral("LSame-1.png")}}),
    [](const auto& info) { return std::string(info.param.label); });

// The pad length has no effect: 0, 2 and 6 all give four digits. filenameWithSource computes a
// name without writing; position 0 takes the first index, 7.
TEST_F(ExportOperationTest, IndexesHaveFourDigitsWhateverThePadLength)
{
    for (quint64 pad : {quint64(0), quint64(2), quint64(6)}) {
        operation->setIndexPadLength(pad);
        operation->setFileNamingOption(VNQLExportOperation::kRootAndIndex);
        operation->setFirstIndex(7);
        operation->setFileNameRoot(QStringLiteral("L"));
        EXPECT_EQ(operation->filenameWithSource(drawing, 0), QStringLiteral("L0007.png")) << pad;
    }
}

TEST_F(ExportOperationTest, UnnamedSourcesDropTheNameToken)
{
    // The whole drawing is a source without a name.
    operation->setSourceType(VNQLExportOperation::kDrawingSource);
    // With an unnamed source the token becomes empty, so the two spaces around it remain in "map
    // here".
    operation->setFileNamingOption(VNQLExportOperation::kNameToken);
    operation->setFileNameRoot(QStringLiteral("map %%NAME here"));
    EXPECT_EQ(operation->filenameWithSource(drawing, 0), QStringLiteral("map  here.png"));
}

// The placeholder Untitled_.png forces "-1" on the first export. The prediction is then "-2"
// because "-1" now exists. Overwriting goes back to the bare name.
TEST_F(ExportOperationTest, ExistingFilesGetNumberedUnlessOverwriting)
{
    // The temporary QFile closes when it is destroyed, leaving a zero-byte file; the later size
    // check relies on that to show the file was replaced.
    QFile(QDir(folder.path()).filePath(QStringLiteral("Untitled_.png"))).open(QIODevice::WriteOnly);
    ASSERT_TRUE(operation->writeToFiles());
    EXPECT_EQ(filesWritten(), QStringList{QStringLiteral("Untitled_-1.png")});
    EXPECT_EQ(operation->filenameWithSource(drawing, 0), QStringLiteral("Untitled_-2.png"));
    ASSERT_TRUE(operation->writeToFiles());
    EXPECT_EQ(filesWritten(), QStringList{QStringLiteral("Untitled_-2.png")});

    operation->setOverwriteExisting(true);
    ASSERT_TRUE(operation->writeToFiles());
    EXPECT_EQ(filesWritten(), QStringList{QStringLiteral("Untitled_.png")});
    EXPECT_GT(QFileInfo(QDir(folder.path()).filePath(QStringLiteral("Untitled_.png"))).size(), 0) << "replaced";
}

// Each source to each format, with the pixel size the settings give.
struct FormatCase {
    // A format code taken from the operation's constants.
    quint64 format;
    // The expected suffix, compared case-sensitively, so BMP must be upper case.
    const char* extension;
    const char* reader; // the image reader's format name; empty for PDF
};

class ExportFormatTest
    : public ExportOperationTest
    , public ::testing::WithParamInterface<FormatCase> { };

// At 144 dpi, twice 72, the 100 by 50 drawing and a layer both give 200 by 100 pixels. The 40 by
// 25 slice gives 80 by 50. The selection size comes from the shape's reported bounds times two,
// rounded.
TEST_P(ExportFormatTest, EverySourceInEveryFormat)
{
    const FormatCase& c = GetParam();
    // The cast result is used without a null check; the test relies on the default drawing having
    // an active object layer.
    auto layer = std::dynamic_pointer_cast<PWObjectDrawingLayer>(
        drawing->activeLayerOfClass(PWObjectDrawingLayer::staticClass()));
    auto shape = PWDrawableShape::drawableShapeWithRect(QRectF(10, 10, 30, 20));
    shape->setName(QStringLiteral("Box"));
    layer->addObject(shape);
    // The slice is created through a slices layer that has been added to the drawing.
    auto slices = std::make_shared<VNQLSlicesLayer>();
    drawing->addLayer(slices);
    Ref<PWXSlice> slice = slices->addNewSlice();
    slice->setBounds(QRectF(0, 0, 40, 25));

    operation->setFormat(c.format);
    operation->setDpi(144.0);
    const struct {
        qint32 type;
        QList<Ref<pf::Object>> sources;
        QSize pixels;
    } sources[] = {
        {VNQLExportOperation::kDrawingSource, {}, QSize(200, 100)},
        {VNQLExportOperation::kLayersSource, {layer}, QSize(200, 100)},
        {VNQLExportOperation::kSlicesSource, {slice}, QSize(80, 50)},
        {VNQLExportOperation::kSelectionSource,
         {shape},
         QSize(std::lround(shape->bounds().width() * 2), std::lround(shape->bounds().height() * 2))},
    };
    for (const auto& s : sources) {
        operation->setSourceType(s.type);
        operation->setSources(s.sources);
        // The root differs per source type, so each source writes its own file name.
        operation->setFileNameRoot(QStringLiteral("source%1_").arg(s.type));
        pf::Error error;
        ASSERT_TRUE(operation->writeToFiles(&error)) << s.type << ": " << qPrintable(error.description());
        // Each of the four sources must produce exactly one file.
        ASSERT_EQ(operation->filesWrittenURLs().size(), 1) << s.type;
        const QString file = operation->filesWrittenURLs().first().toLocalFile();
        EXPECT_EQ(QFileInfo(file).suffix(), QString::fromLatin1(c.extension));
        // An empty reader name marks the PDF cases, which are checked only by their header bytes.
        if (*c.reader) {
            QImageReader reader(file, c.reader);
            EXPECT_EQ(reader.size(), s.pixels) << "source " << s.type << " in " << c.extension;
        } else {
            QFile pdf(file);
            ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
            EXPECT_TRUE(pdf.read(5) == "%PDF-") << s.type;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, ExportFormatTest,
                         ::testing::Values(FormatCase{VNQLExportOperation::kTIFFFormat, "tiff", "tiff"},
                                           FormatCase{VNQLExportOperation::kBMPFormat, "BMP", "bmp"},
                                           FormatCase{VNQLExportOperation::kGIFFormat, "gif", "gif"},
                                           FormatCase{VNQLExportOperation::kJPEGFormat, "jpg", "jpeg"},
                                           FormatCase{VNQLExportOperation::kPNGFormat, "png", "png"},
                                           FormatCase{VNQLExportOperation::kPDFFormat, "pdf", ""},
                                           FormatCase{VNQLExportOperation::kSliceFormat, "pdf", ""}),
                         [](const auto& info) {
                             // Two cases share the "pdf" extension and test names must be unique,
                             // so the slice format gets its own name.
                             return info.param.format == VNQLExportOperation::kSliceFormat
                                 ? std::string("slice_format")
                                 : std::string(info.param.extension);
                         });

// Each case spoils one setting on a fresh operation. The export must then fail before writing,
// with an error and no reported files. At 72000 dpi, 1000 times 72, the drawing would need 100000
// by 50000 pixels.
TEST_F(ExportOperationTest, SettingsThatCannotMakeAFileFailBeforeWriting)
{
    const struct {
        const char* label;
        std::function<void(VNQLExportOperation&)> spoil;
    } cases[] = {
        {"no folder", [](VNQLExportOperation& o) { o.setFolderURL({}); }},
        {"a file for a folder",
         [this](VNQLExportOperation& o) {
             // An ordinary file at this path is passed as the folder.
             const QString file = QDir(folder.path()).filePath(QStringLiteral("plain"));
             QFile(file).open(QIODevice::WriteOnly);
             o.setFolderURL(QUrl::fromLocalFile(file));
         }},
        {"zero dpi", [](VNQLExportOperation& o) { o.setDpi(0); }},
        {"nan scale", [](VNQLExportOperation& o) { o.setScale(std::nan("")); }},
        {"infinite dpi", [](VNQLExportOperation& o) { o.setDpi(std::numeric_limits<double>::infinity()); }},
        {"too many pixels", [](VNQLExportOperation& o) { o.setDpi(72.0 * 1000); }},
    };
    for (const auto& c : cases) {
        // Resets the drawing and operation so that only this case's spoiled setting differs.
        SetUp();
        c.spoil(*operation);
        pf::Error error;
        EXPECT_FALSE(operation->writeToFiles(&error)) << c.label;
        EXPECT_FALSE(error.isNull()) << c.label;
        EXPECT_TRUE(operation->filesWrittenURLs().isEmpty()) << c.label;
    }
}

// A folder the user may not write in, for a new file and for one replaced: the error names the
// file and the folder, and carries the system's reason, which the export alert shows; the folder
// is left as it was.
TEST_F(ExportOperationTest, AFolderThatRefusesTheFileSaysWhichAndWhy)
{
    for (const bool replacing : {false, true}) {
        SCOPED_TRACE(replacing ? "replacing" : "new file");
        SetUp();
        const QString existing = QDir(folder.path()).filePath(QStringLiteral("Untitled_.png"));
        // For the replacing case, an existing file with known content is written first and
        // overwriting is turned on.
        if (replacing) {
            ASSERT_TRUE(pf::writeDataAtomically("old image", existing));
            operation->setOverwriteExisting(true);
        }
        const QStringList before = filesInFolder();
        // Read and search only: entries can be listed, but nothing can be created or renamed.
        ASSERT_TRUE(QFile::setPermissions(folder.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        // Write permission comes back at the end of each iteration, so the folder can be used
        // again and removed.
        auto unlock = qScopeGuard([this] {
            QFile::setPermissions(folder.path(),
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        });
        bool enforced = false;
        bool written = true;
        pf::Error error;
        quillory::test::runWithoutPermissionOverride([&] {
            // The check uses the effective ids (AT_EACCESS). If writing is still allowed, as for a
            // superuser, the write is not attempted and the test is skipped.
            enforced = ::faccessat(AT_FDCWD, QFile::encodeName(folder.path()).constData(), W_OK, AT_EACCESS) != 0;
            if (enforced)
                written = operation->writeToFiles(&error);
        });
        if (!enforced)
            GTEST_SKIP() << "this system does not enforce permissions";
        EXPECT_FALSE(written);
        EXPECT_EQ(error.code(), pf::kErrorFileWriteNoPermission);
        // The description names the file in curly quotes, as the alert shows it.
        EXPECT_TRUE(error.localizedDescription().contains(QStringLiteral("\u201cUntitled_.png\u201d")))
            << qPrintable(error.localizedDescription());
        EXPECT_TRUE(error.localizedDescription().contains(folder.path())) << qPrintable(error.localizedDescription());
        // The system's reason is carried as an underlying error with the errno code and its
        // strerror text.
        EXPECT_EQ(error.underlyingError().code(), EACCES);
        EXPECT_EQ(error.underlyingError().localizedFailureReason(), QString::fromLocal8Bit(std::strerror(EACCES)));
        // The listing is unchanged, so no new file or temporary was left behind.
        EXPECT_EQ(filesInFolder(), before);
        // The refused replacement leaves the old bytes in place.
        if (replacing)
            EXPECT_EQ(pf::readData(existing, false), QByteArray("old image"));
    }
}

// Every setting is archived except the folder: the restored operation uses defaultExportLocation
// instead of the path set here. An empty archive gives no operation.
TEST_F(ExportOperationTest, ArchivedSettingsComeBackWithTheFolderFromTheDefaults)
{
    operation->setDpi(300);
    operation->setScale(2);
    operation->setQuality(0.3);
    operation->setFormat(VNQLExportOperation::kBMPFormat);
    operation->setColorspace(pf::ColorSpace::genericCMYK());
    operation->setFileNameRoot(QStringLiteral("Saved"));
    operation->setTransparent(false);
    operation->setOverwriteExisting(true);
    operation->setFolderURL(QUrl::fromLocalFile(QStringLiteral("/not/the/default")));
    Ref<VNQLExportOperation> back =
        VNQLExportOperation::exportOperationWithRestorableStateInfo(operation->restorableStateInfo());
    ASSERT_TRUE(back);
    EXPECT_DOUBLE_EQ(back->dpi(), 300);
    EXPECT_DOUBLE_EQ(back->scale(), 2);
    EXPECT_DOUBLE_EQ(back->quality(), 0.3);
    EXPECT_EQ(back->format(), VNQLExportOperation::kBMPFormat);
    EXPECT_EQ(back->fileExtension(), QStringLiteral("BMP"));
    EXPECT_EQ(back->colorspace()->identifier(), pf::ColorSpace::genericCMYK()->identifier());
    EXPECT_EQ(back->fileNameRoot(), QStringLiteral("Saved"));
    EXPECT_FALSE(back->transparent());
    EXPECT_TRUE(back->overwriteExisting());
    EXPECT_EQ(back->folderURL(), VNQLExportOperation::defaultExportLocation());
    EXPECT_FALSE(VNQLExportOperation::exportOperationWithRestorableStateInfo({}));
}

// Both sides round up, not to nearest: 100.2 gives 101 and 49.9 gives 50.
TEST_F(ExportOperationTest, DrawingSizeString)
{
    drawing->setDrawingSize(QSizeF(100.2, 49.9));
    EXPECT_EQ(exportSizeString(*drawing), QStringLiteral("101 x 50 px"));
}

} // namespace

namespace {

// Replaces the value under `key` wherever it appears in a parsed archive.
QVariant withValueReplaced(const QVariant& value, const QString& key, const QVariant& replacement)
{
    // Maps and lists are rebuilt with their children processed. A matching key has its whole value
    // swapped without descending into it.
    if (value.typeId() == QMetaType::QVariantMap) {
        QVariantMap map = value.toMap();
        for (auto it = map.begin(); it != map.end(); ++it)
            it.value() = it.key() == key ? replacement : withValueReplaced(it.value(), key, replacement);
        return map;
    }
    if (value.typeId() == QMetaType::QVariantList) {
        QVariantList list = value.toList();
        for (QVariant& item : list)
            item = withValueReplaced(item, key, replacement);
        return list;
    }
    // Scalars and other types come back unchanged.
    return value;
}

// The operation's settings as an earlier version stored them: `stored` under "Exp_colorspace".
QVariantMap settingsWithStoredColorspace(VNQLExportOperation& operation, const QVariant& stored)
{
    // Takes the archive's first key to hold the settings as a property list. It decodes that,
    // replaces the colour space entry and re-encodes it in binary form.
    QVariantMap info = operation.restorableStateInfo();
    const QString key = info.firstKey();
    const QVariant plist = pf::PropertyList::value(info.value(key).toByteArray());
    info[key] = pf::PropertyList::data(withValueReplaced(plist, QStringLiteral("Exp_colorspace"), stored),
                                       pf::PropertyListFormat::Binary);
    return info;
}

} // namespace

// Each of the three spaces must round-trip with its identifier and colour model. Stored names then
// map to their spaces, while an unknown name or a non-string value falls back to sRGB.
TEST_F(ExportOperationTest, ColourSpacesRoundTripAndNamesStoredByEarlierVersionsStillRead)
{
    for (const Ref<pf::ColorSpace>& space :
         {pf::ColorSpace::sRGB(), pf::ColorSpace::genericGray(), pf::ColorSpace::genericCMYK()}) {
        operation->setColorspace(space);
        Ref<VNQLExportOperation> back =
            VNQLExportOperation::exportOperationWithRestorableStateInfo(operation->restorableStateInfo());
        ASSERT_TRUE(back);
        EXPECT_EQ(back->colorspace()->identifier(), space->identifier());
        EXPECT_EQ(back->colorspace()->imageColorModel(), space->imageColorModel());
    }

    struct Legacy {
        QVariant stored;
        Ref<pf::ColorSpace> expected;
    };
    const QList<Legacy> cases = {
        {QStringLiteral("Generic Gray"), pf::ColorSpace::genericGray()},
        {QStringLiteral("Generic CMYK"), pf::ColorSpace::genericCMYK()},
        {QStringLiteral("sRGB"), pf::ColorSpace::sRGB()},
        {QStringLiteral("Nonsense"), pf::ColorSpace::sRGB()},
        {42, pf::ColorSpace::sRGB()},
    };
    // Starting from CMYK means an sRGB result can only come from reading the stored value, not
    // from keeping the current one.
    operation->setColorspace(pf::ColorSpace::genericCMYK());
    for (const Legacy& c : cases) {
        // The trace shows each stored value as text, for example "42".
        SCOPED_TRACE(c.stored.toString().toStdString());
        Ref<VNQLExportOperation> back = VNQLExportOperation::exportOperationWithRestorableStateInfo(
            settingsWithStoredColorspace(*operation, c.stored));
        ASSERT_TRUE(back);
        ASSERT_TRUE(back->colorspace());
        EXPECT_EQ(back->colorspace()->identifier(), c.expected->identifier());
    }

    // Clearing the colour space is expected to read back as sRGB rather than null.
    operation->setColorspace(nullptr);
    EXPECT_EQ(operation->colorspace()->identifier(), pf::ColorSpace::sRGB()->identifier());
}
