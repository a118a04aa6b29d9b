/*
 * Tests RVCartavelDocumentPackage, which turns a PackageSource (drawing archive, settings, window
 * state, export settings) into a folder of named entries. It also reads such a folder, or a flat
 * file, back into Contents. Reading takes two calls in order, decodeDrawing then read, which the
 * fixture's read helper follows. The fixture keeps one document holding a single rectangle, whose
 * drawing and archive feed every source, and fullSource fills every entry so each one can be
 * checked. Two parameterised suites cover a damaged or missing side entry, which must cost only
 * that entry, and each kind of file, with whether it is a package, whether it reads and the start
 * of any error reason.
 */
#include "DocumentTestSupport.h"

#include "app/PWXMapScale.h"
#include "app/RVCartavelDocumentPackage.h"
#include "app/VNQLExportOperation.h"
#include "frameworks/measurement/RVMeasurement.h"
#include "frameworks/measurement/RVUnitLength.h"
#include "frameworks/penwork/archiving/PWDrawingArchiving.h"
#include "frameworks/penwork/drawables/PWDrawableShape.h"
#include "frameworks/penwork/layers/PWObjectDrawingLayer.h"
#include "platform/foundation/FileWrapper.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/Variant.h"
#include "platform/ui/PrintInfo.h"

#include <QBuffer>
#include <QImage>

namespace {

using namespace quillory::test;
using pf::Ref;
using Package = RVCartavelDocumentPackage;

class RVCartavelDocumentPackageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Called only for its effect. A new document then gets one 30 by 40 rectangle at (10, 20)
        // on its active object layer.
        documentController();
        m_document = newDocument();
        auto layer = std::dynamic_pointer_cast<PWObjectDrawingLayer>(
            m_document->drawing()->activeLayerOfClass(PWObjectDrawingLayer::staticClass()));
        layer->addObject(PWDrawableShape::drawableShapeWithRect(QRectF(10, 20, 30, 40)));
    }
    void TearDown() override
    {
        // Closed only when SetUp got as far as making the document.
        if (m_document)
            m_document->close();
    }

    Ref<PWDrawing> drawing() const { return m_document->drawing(); }
    // Archived anew on each call from the document's current drawing.
    QByteArray archive() const { return PWDrawingArchiving::dataWithDrawing(drawing()); }

    // A source with every entry: a 1:50,000 map scale, landscape print info, export settings
    // at 144 dpi and a window state.
    Package::PackageSource fullSource() const
    {
        Package::PackageSource source;
        source.drawing = drawing();
        source.drawingArchive = archive();
        // 1 cm on the map stands for 500 m on the ground. 500 m is 50,000 cm, so the scale read
        // back is 50,000, checked within 1e-6.
        source.settings.mapScale =
            std::make_shared<PWXMapScale>(RVMeasurement::measurementWithDoubleValue(1, RVUnitLength::centimeters()),
                                          RVMeasurement::measurementWithDoubleValue(500, RVUnitLength::meters()));
        source.settings.printInfo = std::make_shared<pf::PrintInfo>();
        source.settings.printInfo->setOrientation(pf::PrintingOrientation::Landscape);
        source.settings.documentInfo = {{QStringLiteral("kDocumentPrescale"), 2.0}};
        source.windowState = windowState();
        source.exportSettings = std::make_shared<VNQLExportOperation>();
        source.exportSettings->setDpi(144.0);
        return source;
    }
    static QVariantMap windowState()
    {
        return {{QStringLiteral("left_sidebar"), QVariantMap{{QStringLiteral("a"), 1}}},
                {QStringLiteral("right_sidebar"), QVariantMap{{QStringLiteral("b"), 2}}}};
    }

    static QByteArray entry(const pf::FileWrapper& package, const QString& name)
    {
        // A missing entry gives a null QByteArray, which compares unequal to any non-empty
        // content.
        const pf::FileWrapperRef found = package.fileWrappers().value(name);
        return found ? found->regularFileContents() : QByteArray();
    }

    // Reads `wrapper` as the document does: decoding, then reading.
    static bool read(const pf::FileWrapper& wrapper, const QString& type, Package::Contents* contents, pf::Error* error)
    {
        Package package(wrapper, type);
        package.decodeDrawing();
        return package.read(contents, error);
    }

    Ref<RVCartavelDocument> m_document;
};

// --- Writing ---------------------------------------------------------------------------------------

// The layout other programs and earlier versions read, spelt out.
TEST_F(RVCartavelDocumentPackageTest, ThePackageLayoutByName)
{
    Package::PackageSource source = fullSource();
    pf::Error error;
    pf::FileWrapperRef package = Package::packageWithSource(source, &error);
    ASSERT_TRUE(package) << qPrintable(error.description());
    // An ordered comparison, so it also requires keys() to give the names in this code-point
    // order, where upper-case letters come before the underscore.
    EXPECT_EQ(package->fileWrappers().keys(),
              (QStringList{QStringLiteral("QuickLook"), QStringLiteral("VN_Auxiliary_Info.dat"),
                           QStringLiteral("VN_Content.drawing"), QStringLiteral("VN_Info.plist"),
                           QStringLiteral("_export_settings.plist"), QStringLiteral("_window.plist")}));
    EXPECT_EQ(entry(*package, QStringLiteral("VN_Content.drawing")), source.drawingArchive) << "the archive as given";
    EXPECT_EQ(pf::PropertyList::value(entry(*package, QStringLiteral("VN_Info.plist"))).toMap(),
              drawing()->drawingInfo());

    // The auxiliary entry is a keyed archive whose root is a dictionary of three keys: map scale,
    // print info and the document info map.
    pf::KeyedUnarchiver unarchiver(entry(*package, QStringLiteral("VN_Auxiliary_Info.dat")));
    const QVariantMap root = unarchiver.decodePropertyListValue(QStringLiteral("root")).toMap();
    EXPECT_EQ(root.keys(),
              (QStringList{QStringLiteral("Doc_info"), QStringLiteral("Map_Scale"), QStringLiteral("Print_info")}));
    auto scale = pf::fromVariant<Ref<PWXMapScale>>(root.value(QStringLiteral("Map_Scale")));
    ASSERT_TRUE(scale);
    EXPECT_NEAR(scale->scale(), 50000.0, 1e-6);
    auto info = pf::fromVariant<Ref<pf::PrintInfo>>(root.value(QStringLiteral("Print_info")));
    ASSERT_TRUE(info);
    EXPECT_EQ(info->orientation(), pf::PrintingOrientation::Landscape);
    EXPECT_EQ(root.value(QStringLiteral("Doc_info")).toMap(), source.settings.documentInfo);

    EXPECT_EQ(pf::PropertyList::value(entry(*package, QStringLiteral("_window.plist"))).toMap(), windowState());
    const QByteArray exportEntry = entry(*package, QStringLiteral("_export_settings.plist"));
    // Checks for the XML declaration at the start, so a binary plist that decodes to the same map
    // would still fail.
    EXPECT_TRUE(exportEntry.startsWith("<?xml")) << "the plists are XML";
    EXPECT_EQ(pf::PropertyList::value(exportEntry).toMap(), source.exportSettings->restorableStateInfo());
}

TEST_F(RVCartavelDocumentPackageTest, PicturesOfTheDrawingOnlyWithAPreview)
{
    Package::PackageSource source = fullSource();
    // With settings emptied and no export operation, QuickLook is still written as an empty
    // folder, the export plist is left out and the auxiliary root holds Doc_info alone.
    source.settings = {};
    source.exportSettings = nullptr;
    pf::FileWrapperRef bare = Package::packageWithSource(source, nullptr);
    ASSERT_TRUE(bare);
    pf::FileWrapperRef quickLook = bare->fileWrappers().value(QStringLiteral("QuickLook"));
    ASSERT_TRUE(quickLook);
    EXPECT_TRUE(quickLook->isDirectory()) << "QuickLook is always a folder";
    EXPECT_TRUE(quickLook->fileWrappers().isEmpty());
    EXPECT_FALSE(bare->fileWrappers().contains(QStringLiteral("_export_settings.plist")));
    pf::KeyedUnarchiver unarchiver(entry(*bare, QStringLiteral("VN_Auxiliary_Info.dat")));
    EXPECT_EQ(unarchiver.decodePropertyListValue(QStringLiteral("root")).toMap().keys(),
              QStringList{QStringLiteral("Doc_info")})
        << "no map scale or print info is written for none";

    // withPreview adds a JPEG thumbnail and a PDF preview inside QuickLook; the JPEG is checked by
    // decoding it and the PDF by its opening bytes.
    source.withPreview = true;
    pf::FileWrapperRef previewed = Package::packageWithSource(source, nullptr);
    ASSERT_TRUE(previewed);
    quickLook = previewed->fileWrappers().value(QStringLiteral("QuickLook"));
    EXPECT_EQ(quickLook->fileWrappers().keys(),
              (QStringList{QStringLiteral("Preview.pdf"), QStringLiteral("Thumbnail.jpg")}));
    EXPECT_FALSE(QImage::fromData(entry(*quickLook, QStringLiteral("Thumbnail.jpg")), "JPEG").isNull());
    EXPECT_TRUE(entry(*quickLook, QStringLiteral("Preview.pdf")).startsWith("%PDF"));
}

// What cannot be written: no drawing archive fails, an auxiliary archive that cannot be made
// fails, and a window state that cannot be written is left out of a package that is made.
TEST_F(RVCartavelDocumentPackageTest, WhatCannotBeWritten)
{
    // Three characters with a NUL in the middle, which the writer cannot store. Placed in the
    // document info it makes the whole write fail; placed in the window state it only drops that
    // entry.
    const QString unwritable = QString::fromUtf8("a\0b", 3);
    Package::PackageSource source = fullSource();
    // With no drawing archive, nothing is written and the error is kErrorNoDrawingData in the
    // document's domain.
    source.drawingArchive.clear();
    pf::Error error;
    EXPECT_FALSE(Package::packageWithSource(source, &error));
    EXPECT_EQ(error.domain(), RVCartavelDocument::kErrorDomain);
    EXPECT_EQ(error.code(), RVCartavelDocument::kErrorNoDrawingData);

    source = fullSource();
    source.settings.documentInfo.insert(QStringLiteral("bad"), unwritable);
    // Reset so that a code left over from the first case cannot satisfy these checks.
    error = {};
    EXPECT_FALSE(Package::packageWithSource(source, &error));
    EXPECT_EQ(error.domain(), RVCartavelDocument::kErrorDomain);
    EXPECT_EQ(error.code(), RVCartavelDocument::kErrorException);

    source = fullSource();
    source.windowState.insert(QStringLiteral("bad"), unwritable);
    pf::FileWrapperRef package = Package::packageWithSource(source, nullptr);
    ASSERT_TRUE(package);
    EXPECT_FALSE(package->fileWrappers().contains(QStringLiteral("_window.plist")));
    // The export settings entry is still written alongside the dropped window plist.
    EXPECT_TRUE(package->fileWrappers().contains(QStringLiteral("_export_settings.plist")));
}

// --- Reading ---------------------------------------------------------------------------------------

TEST_F(RVCartavelDocumentPackageTest, APackageReadsBackWhatWasWritten)
{
    // The same package reads alike whether it is typed as native, as map or by the native file
    // extension; a fresh wrapper is made on each pass.
    for (const QString& type :
         {RVCartavelDocument::kNativeType, RVCartavelDocument::kMapType, RVCartavelDocument::nativeFileExtension()}) {
        pf::FileWrapperRef wrapper = Package::packageWithSource(fullSource(), nullptr);
        ASSERT_TRUE(wrapper);
        Package package(*wrapper, type);
        EXPECT_TRUE(package.isPackage()) << qPrintable(type);
        ASSERT_TRUE(package.hasDrawingArchive());
        // Before decoding, the archive is the content entry's bytes unchanged.
        EXPECT_EQ(package.drawingArchive(), entry(*wrapper, RVCartavelDocument::kContentEntry));
        package.decodeDrawing();
        Package::Contents contents;
        pf::Error error;
        ASSERT_TRUE(package.read(&contents, &error)) << qPrintable(error.description());
        ASSERT_TRUE(contents.drawing);
        EXPECT_NE(contents.drawing, drawing()) << "a drawing of its own";
        ASSERT_TRUE(contents.settings);
        ASSERT_TRUE(contents.settings->mapScale);
        EXPECT_NEAR(contents.settings->mapScale->scale(), 50000.0, 1e-6);
        ASSERT_TRUE(contents.settings->printInfo);
        EXPECT_EQ(contents.settings->printInfo->orientation(), pf::PrintingOrientation::Landscape);
        EXPECT_EQ(contents.settings->documentInfo, (QVariantMap{{QStringLiteral("kDocumentPrescale"), 2.0}}));
        // Must equal the written map, not merely be present.
        EXPECT_EQ(contents.windowState, std::optional<QVariantMap>(windowState()));
        ASSERT_TRUE(contents.exportSettings);
        EXPECT_DOUBLE_EQ(contents.exportSettings->dpi(), 144.0);
    }
}

// Each damaged or missing side entry is given up alone; the drawing and the other entries
// are still read.
struct SideEntryCase {
    // Printed by gtest on failure, and turned into the test's name below.
    const char* label;
    QString entry;
    QByteArray contents; // null: the entry is missing
    // settingsRead says whether Contents.settings is set at all; mapScaleRead says whether a map
    // scale came with it.
    bool settingsRead;
    bool mapScaleRead;
    // Expected window state: nullopt when the entry is missing, and an empty map when the entry is
    // present but unusable.
    std::optional<QVariantMap> windowState;
    // Whether export settings came back carrying the 144 dpi that fullSource wrote.
    bool exportRead;
    friend void PrintTo(const SideEntryCase& c, std::ostream* os) { *os << c.label; }
};

class SideEntryTest
    : public RVCartavelDocumentPackageTest
    , public ::testing::WithParamInterface<SideEntryCase> { };

TEST_P(SideEntryTest, IsGivenUpAlone)
{
    const SideEntryCase& c = GetParam();
    pf::FileWrapperRef wrapper = Package::packageWithSource(fullSource(), nullptr);
    ASSERT_TRUE(wrapper);
    // Every case names an entry that fullSource writes, so there is always one to remove before
    // the replacement, if any, goes in under the same name.
    wrapper->removeFileWrapper(wrapper->fileWrappers().value(c.entry));
    if (!c.contents.isNull())
        wrapper->addRegularFile(c.contents, c.entry);
    Package::Contents contents;
    pf::Error error;
    ASSERT_TRUE(read(*wrapper, RVCartavelDocument::kNativeType, &contents, &error)) << c.label;
    EXPECT_TRUE(contents.drawing) << c.label;
    EXPECT_EQ(contents.settings.has_value(), c.settingsRead) << c.label;
    EXPECT_EQ(contents.settings && contents.settings->mapScale, c.mapScaleRead) << c.label;
    EXPECT_EQ(contents.windowState, c.windowState) << c.label;
    EXPECT_EQ(contents.exportSettings && contents.exportSettings->dpi() == 144.0, c.exportRead) << c.label;
}

// Builds an auxiliary entry with any root value, so cases can give a root that is not a
// dictionary, such as the number 7.
QByteArray auxiliaryArchive(const QVariant& root)
{
    pf::KeyedArchiver archiver;
    archiver.encodePropertyListValue(root, pf::KeyedArchiver::kRootKey);
    return archiver.encodedData();
}

// The same map as the fixture's windowState(), which is protected and so cannot be called from the
// case list at namespace scope.
const QVariantMap kWindowState{{QStringLiteral("left_sidebar"), QVariantMap{{QStringLiteral("a"), 1}}},
                               {QStringLiteral("right_sidebar"), QVariantMap{{QStringLiteral("b"), 2}}}};

// Any auxiliary failure leaves settings unset, except a map scale stored as a string, which keeps
// the settings without a map scale. A missing window entry gives nullopt, while a damaged, wrongly
// shaped, unwritable or empty one gives an empty map. Every export failure, a missing entry
// included, loses only the export settings.
INSTANTIATE_TEST_SUITE_P(
    Entries, SideEntryTest,
    ::testing::Values(
        SideEntryCase{"auxiliary garbage", RVCartavelDocument::kAuxiliaryEntry, "not an archive", false, false,
                      kWindowState, true},
        SideEntryCase{"auxiliary missing", RVCartavelDocument::kAuxiliaryEntry, QByteArray(), false, false,
                      kWindowState, true},
        SideEntryCase{"auxiliary root not a dictionary", RVCartavelDocument::kAuxiliaryEntry, auxiliaryArchive(7),
                      false, false, kWindowState, true},
        SideEntryCase{"auxiliary map scale of the wrong kind", RVCartavelDocument::kAuxiliaryEntry,
                      auxiliaryArchive(QVariantMap{{RVCartavelDocument::kMapScaleKey, QStringLiteral("1:50000")}}),
                      true, false, kWindowState, true},
        SideEntryCase{"window missing", RVCartavelDocument::kWindowEntry, QByteArray(), true, true, std::nullopt, true},
        SideEntryCase{"window garbage", RVCartavelDocument::kWindowEntry, "<plist", true, true, QVariantMap(), true},
        SideEntryCase{
            "window of the wrong shape", RVCartavelDocument::kWindowEntry,
            pf::PropertyList::data(QVariantMap{{QStringLiteral("left_sidebar"), 3}}, pf::PropertyListFormat::XML), true,
            true, QVariantMap(), true},
        // Binary entries can hold strings the package's XML cannot write back.
        SideEntryCase{"window that could not be saved again", RVCartavelDocument::kWindowEntry,
                      pf::PropertyList::data(
                          QVariantMap{{QStringLiteral("left_sidebar"),
                                       QVariantMap{{QStringLiteral("a"), QStringLiteral("bell\x07")}}},
                                      {QStringLiteral("right_sidebar"), QVariantMap{{QStringLiteral("b"), 2}}}},
                          pf::PropertyListFormat::Binary),
                      true, true, QVariantMap(), true},
        SideEntryCase{"window empty", RVCartavelDocument::kWindowEntry,
                      pf::PropertyList::data(QVariantMap(), pf::PropertyListFormat::XML), true, true, QVariantMap(),
                      true},
        SideEntryCase{"export garbage", RVCartavelDocument::kExportSettingsEntry, "\x01\x02", true, true, kWindowState,
                      false},
        SideEntryCase{
            "export state not data", RVCartavelDocument::kExportSettingsEntry,
            pf::PropertyList::data(QVariantMap{{QStringLiteral("export_state"), 12}}, pf::PropertyListFormat::XML),
            true, true, kWindowState, false},
        SideEntryCase{"export missing", RVCartavelDocument::kExportSettingsEntry, QByteArray(), true, true,
                      kWindowState, false}),
    [](const auto& info) {
        // gtest test names allow only letters, digits and underscores, so the spaces in labels
        // become underscores; the labels use no other punctuation.
        QString name = QString::fromLatin1(info.param.label);
        name.replace(QLatin1Char(' '), QLatin1Char('_'));
        return name.toStdString();
    });

// The kinds of file the document opens, and what reading each gives.
struct FileCase {
    const char* label;
    // Builds the file from the fixture's drawing archive; several cases ignore it.
    std::function<pf::FileWrapperRef(const QByteArray& archive)> make;
    QString type;
    bool isPackage;
    bool reads;
    // The start of the error's reason; empty for no error.
    QString reason;
    friend void PrintTo(const FileCase& c, std::ostream* os) { *os << c.label; }
};

class FileKindTest
    : public RVCartavelDocumentPackageTest
    , public ::testing::WithParamInterface<FileCase> { };

TEST_P(FileKindTest, ReadsAsItsKind)
{
    const FileCase& c = GetParam();
    // Site.file is the name the expected error description quotes.
    pf::FileWrapperRef wrapper = c.make(archive());
    wrapper->setFilename(QStringLiteral("Site.file"));
    Package package(*wrapper, c.type);
    EXPECT_EQ(package.isPackage(), c.isPackage) << c.label;
    package.decodeDrawing();
    Package::Contents contents;
    pf::Error error;
    EXPECT_EQ(package.read(&contents, &error), c.reads) << c.label;
    EXPECT_EQ(contents.drawing != nullptr, c.reads) << c.label;
    // No kind of file in this table yields side entries, not even the package cases, which hold at
    // most the content entry.
    EXPECT_FALSE(contents.settings || contents.windowState || contents.exportSettings)
        << c.label << ": no side entries";
    // With no expected reason the error must stay null, whether the read succeeds or fails.
    if (c.reason.isEmpty()) {
        EXPECT_TRUE(error.isNull()) << c.label << ": " << qPrintable(error.description());
    } else {
        EXPECT_EQ(error.localizedDescription(),
                  QStringLiteral("The document \u201cSite.file\u201d could not be opened."))
            << c.label;
        EXPECT_TRUE(error.localizedFailureReason().startsWith(c.reason))
            << c.label << ": " << qPrintable(error.localizedFailureReason());
    }
}

pf::FileWrapperRef packageWithContent(const QByteArray& content)
{
    // A package holding only the content entry.
    return pf::FileWrapper::directory({{RVCartavelDocument::kContentEntry, pf::FileWrapper::regularFile(content)}});
}

QByteArray pngData()
{
    QImage image(8, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    // Encodes the 8 by 4 red picture as PNG in memory.
    image.save(&buffer, "PNG");
    return data;
}

// A 20 by 20 SVG with one rectangle; its last six characters are the closing </svg> tag, which the
// refused case cuts off.
const QByteArray kSVG =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="20" height="20"><rect width="10" height="10"/></svg>)";

// A flat archive reads even under the package type, a folder under the drawing type does not read,
// and a package whose content entry is missing or is a folder, or a type with no reader, fails
// without an error.
INSTANTIATE_TEST_SUITE_P(
    Kinds, FileKindTest,
    ::testing::Values(
        FileCase{"package of the drawing alone", packageWithContent, RVCartavelDocument::kNativeType, true, true, {}},
        FileCase{"package without its drawing",
                 [](const QByteArray&) { return pf::FileWrapper::directory(); },
                 RVCartavelDocument::kNativeType,
                 true,
                 false,
                 {}},
        FileCase{
            "package whose drawing is a folder",
            [](const QByteArray&) {
                return pf::FileWrapper::directory({{RVCartavelDocument::kContentEntry, pf::FileWrapper::directory()}});
            },
            RVCartavelDocument::kNativeType,
            true,
            false,
            {}},
        FileCase{"package with a damaged drawing",
                 [](const QByteArray& archive) { return packageWithContent(archive.left(archive.size() / 2)); },
                 RVCartavelDocument::kMapType, true, false,
                 QStringLiteral("The drawing inside the document is damaged")},
        FileCase{"flat drawing",
                 [](const QByteArray& archive) { return pf::FileWrapper::regularFile(archive); },
                 kPWDrawingDocumentType,
                 false,
                 true,
                 {}},
        FileCase{"flat drawing under the package type",
                 [](const QByteArray& archive) { return pf::FileWrapper::regularFile(archive); },
                 RVCartavelDocument::kNativeType,
                 false,
                 true,
                 {}},
        FileCase{"flat file that is no drawing",
                 [](const QByteArray&) { return pf::FileWrapper::regularFile("no drawing"); }, kPWDrawingDocumentType,
                 false, false, QStringLiteral("It is not a drawing")},
        FileCase{"folder under the drawing type", packageWithContent, kPWDrawingDocumentType, false, false, {}},
        FileCase{"image",
                 [](const QByteArray&) { return pf::FileWrapper::regularFile(pngData()); },
                 RVCartavelDocument::kImageType,
                 false,
                 true,
                 {}},
        FileCase{"broken image", [](const QByteArray&) { return pf::FileWrapper::regularFile("not a picture"); },
                 RVCartavelDocument::kImageType, false, false,
                 QStringLiteral("The image data couldn't be read because it is damaged")},
        FileCase{"SVG",
                 [](const QByteArray&) { return pf::FileWrapper::regularFile(kSVG); },
                 RVCartavelDocument::kSVGType,
                 false,
                 true,
                 {}},
        FileCase{"SVG the importer refuses",
                 [](const QByteArray&) { return pf::FileWrapper::regularFile(kSVG.left(kSVG.size() - 6)); },
                 RVCartavelDocument::kSVGType, false, false, QStringLiteral("The SVG document could not be read.")},
        FileCase{"type of no reader",
                 [](const QByteArray& archive) { return pf::FileWrapper::regularFile(archive); },
                 QStringLiteral("Plain Text"),
                 false,
                 false,
                 {}}),
    [](const auto& info) {
        // Turns labels into test names the same way as for the side entries.
        QString name = QString::fromLatin1(info.param.label);
        name.replace(QLatin1Char(' '), QLatin1Char('_'));
        return name.toStdString();
    });

TEST_F(RVCartavelDocumentPackageTest, AnSVGDrawingsLayerIsNamedAfterTheFile)
{
    pf::FileWrapperRef wrapper = pf::FileWrapper::regularFile(kSVG);
    // The layer name comes from this file name with .svg removed.
    wrapper->setFilename(QStringLiteral("Harbour.svg"));
    Package::Contents contents;
    // A null error pointer is passed, and the read must succeed without one.
    ASSERT_TRUE(read(*wrapper, RVCartavelDocument::kSVGType, &contents, nullptr));
    pf::Ref<PWLayer> layer = contents.drawing->activeLayerOfClass(PWObjectDrawingLayer::staticClass());
    ASSERT_TRUE(layer);
    EXPECT_EQ(layer->layerName(), QStringLiteral("Harbour"));
}

} // namespace
