/*
 * Google Test cases that save Cartavel documents as packages, reopen them, and check what each
 * package entry holds and how the reader recovers from damaged or missing entries. The fixture
 * gives each test a temporary folder, and it closes every open document and clears file-wrapper
 * failure injection afterwards. richDocument builds a document whose settings differ from the
 * defaults, so a value read back proves it came from the file. packageWithEntry replaces or drops
 * a single entry of a freshly built package, so the reader meets one damaged or missing part while
 * the rest stays whole. DocInfoTest feeds auxiliary info straight into a document, with no file
 * involved.
 */
#include "DocumentTestSupport.h"

#include "app/CartavelDocumentController.h"
#include "app/PWXMapScale.h"
#include "app/VNQLExportOperation.h"
#include "drawing/PWDrawing+SlicesLayer.h"
#include "drawing/VNQLSlicesLayer.h"
#include "frameworks/measurement/RVMeasurement.h"
#include "frameworks/measurement/RVUnitLength.h"
#include "frameworks/penwork/archiving/PWDrawingArchiving.h"
#include "frameworks/penwork/drawables/PWDrawableShape.h"
#include "frameworks/penwork/layers/PWObjectDrawingLayer.h"
#include "platform/foundation/FileWrapper.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/Variant.h"
#include "platform/ui/Alert.h"
#include "platform/ui/PrintInfo.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QImage>

#include <cmath>
#include <limits>

namespace {

using namespace quillory::test;
using pf::Ref;

// Fixture shared by every test here, including the parameterised DocInfoTest; each test gets its
// own temporary folder.
class DocumentPackageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A temporary folder that failed to be created would send every path() into a bad
        // location, so the test stops here.
        ASSERT_TRUE(folder.isValid());
        // The result is unused; the call only reaches the shared controller before any document is
        // made.
        documentController();
    }
    void TearDown() override
    {
        // Iterates over a copy, so closing a document, which may change the controller's own list,
        // cannot disturb the loop.
        for (const auto& document : QList<pf::Ref<pf::Document>>(documentController().documents()))
            document->close();
        // The injection hook is static and shared by all tests, so it is cleared here even when a
        // test stopped before clearing it.
        pf::FileWrapper::setFailureInjectionForTesting(nullptr);
    }

    // Builds a path inside the temporary folder; the file need not exist yet.
    QString path(const QString& name) const { return QDir(folder.path()).filePath(name); }

    // A document with one shape, a 1:50,000 map scale (the default is 1:25,000), landscape print info, XML content off,
    // prescale 2 and unit display option 1.
    Ref<RVCartavelDocument> richDocument()
    {
        Ref<RVCartavelDocument> document = newDocument();
        auto layer = std::dynamic_pointer_cast<PWObjectDrawingLayer>(
            document->drawing()->activeLayerOfClass(PWObjectDrawingLayer::staticClass()));
        EXPECT_TRUE(layer);
        // These bounds are compared after the round trip, so the shape must come back unchanged.
        layer->addObject(PWDrawableShape::drawableShapeWithRect(QRectF(10, 20, 30, 40)));
        // 1 cm on paper to 500 m on the ground: 500 m is 50,000 cm, which is the scale of 50000
        // that the tests expect to read back.
        document->setMapScale(
            std::make_shared<PWXMapScale>(RVMeasurement::measurementWithDoubleValue(1, RVUnitLength::centimeters()),
                                          RVMeasurement::measurementWithDoubleValue(500, RVUnitLength::meters())));
        auto info = std::make_shared<pf::PrintInfo>();
        info->setOrientation(pf::PrintingOrientation::Landscape);
        document->setPrintInfo(info);
        // Each value differs from what a new document reads (prescale 1.0, unit option 0), so a
        // reopened value shows it was really stored.
        document->setDocumentAuxiliaryInfo({{RVCartavelDocument::kPrescaleKey, 2.0},
                                            {RVCartavelDocument::kUnitDisplayOptionKey, 1},
                                            {RVCartavelDocument::kPaperMarginsVisibleKey, true}});
        // The edits' undo steps close at the end of the event, as they would in the program.
        QCoreApplication::processEvents();
        return document;
    }

    // Writes a package of `document` with the entry `name` replaced by `contents` (removed when
    // null).
    QString packageWithEntry(RVCartavelDocument& document, const QString& name, const QByteArray& contents)
    {
        // The package is built in memory from the document's current state; nothing is written
        // until writeToPath.
        pf::Error error;
        pf::FileWrapperRef package = document.fileWrapperOfType(RVCartavelDocument::kNativeType, &error);
        EXPECT_TRUE(package) << qPrintable(error.description());
        // Removes the existing entry first so the package never holds two entries of one name;
        // when the name is absent nothing is removed.
        if (pf::FileWrapperRef old = package->fileWrappers().value(name))
            package->removeFileWrapper(old);
        // Only a null array means "remove": an empty but non-null QByteArray would still add an
        // empty file.
        if (!contents.isNull())
            package->addRegularFile(contents, name);
        // The counter gives each package its own name, e.g. edited-1.qlry and then edited-2.qlry,
        // so two calls in one test never collide.
        const QString target = path(QStringLiteral("edited-%1.qlry").arg(++m_packages));
        EXPECT_TRUE(package->writeToPath(target, 0, &error)) << qPrintable(error.description());
        return target;
    }

    // QTemporaryDir removes the folder and everything in it when the fixture is destroyed.
    QTemporaryDir folder;
    int m_packages = 0;
};

TEST_F(DocumentPackageTest, EveryEntryRoundTrips)
{
    Ref<RVCartavelDocument> document = richDocument();
    // Export settings other than the defaults, so the export entry must really carry them.
    auto exportOperation = std::make_shared<VNQLExportOperation>();
    exportOperation->setDpi(144.0);
    exportOperation->setFileNameRoot(QStringLiteral("Map_%%INDEX"));
    exportOperation->setFormat(VNQLExportOperation::kJPEGFormat);
    document->setExportOperation(exportOperation);
    // Nested maps, to show the window entry keeps structure and not only flat values.
    const QVariantMap windowState{{QStringLiteral("left_sidebar"), QVariantMap{{QStringLiteral("selectedTab"), 2}}},
                                  {QStringLiteral("right_sidebar"), QVariantMap{{QStringLiteral("selectedTab"), 0}}}};
    document->setWindowRestorationState(windowState);
    // With previews on, the save also writes the QuickLook thumbnail and PDF checked below.
    document->setSavesPreview(true);

    const QString file = path(QStringLiteral("Round Trip.qlry"));
    // Captured before saving, for comparison with the reopened shape.
    const QRectF shapeBounds = std::dynamic_pointer_cast<PWObjectDrawingLayer>(
                                   document->drawing()->activeLayerOfClass(PWObjectDrawingLayer::staticClass()))
                                   ->objects()
                                   .front()
                                   ->bounds();
    pf::Error error;
    ASSERT_TRUE(saveDocument(*document, file, &error)) << qPrintable(error.description());
    // A successful save clears the edited state.
    EXPECT_FALSE(document->isDocumentEdited());
    // Each entry must be a regular file inside the package folder, and the thumbnail and preview
    // sit in a QuickLook subfolder.
    for (const QString& entry :
         {RVCartavelDocument::kContentEntry, RVCartavelDocument::kInfoEntry, RVCartavelDocument::kAuxiliaryEntry,
          QStringLiteral("QuickLook/Thumbnail.jpg"), QStringLiteral("QuickLook/Preview.pdf"),
          RVCartavelDocument::kWindowEntry, RVCartavelDocument::kExportSettingsEntry})
        EXPECT_TRUE(QFileInfo(QDir(file).filePath(entry)).isFile()) << qPrintable(entry);
    // The thumbnail must also decode as an image, not merely exist.
    EXPECT_FALSE(QImage(QDir(file).filePath(QStringLiteral("QuickLook/Thumbnail.jpg"))).isNull());
    document->close();

    Ref<RVCartavelDocument> reopened = openDocument(file, &error);
    ASSERT_TRUE(reopened) << qPrintable(error.description());
    // Contrasts with the map package test, where the opened document has no file URL.
    EXPECT_EQ(reopened->fileURL(), QUrl::fromLocalFile(file)) << "our own package keeps its file";
    EXPECT_EQ(reopened->fileType(), RVCartavelDocument::kNativeType);
    auto layer = std::dynamic_pointer_cast<PWObjectDrawingLayer>(
        reopened->drawing()->activeLayerOfClass(PWObjectDrawingLayer::staticClass()));
    ASSERT_TRUE(layer);
    ASSERT_EQ(layer->objects().size(), 1u);
    EXPECT_EQ(layer->objects().front()->bounds(), shapeBounds);
    ASSERT_TRUE(reopened->mapScale());
    // 1 cm to 500 m, traced above, gives 50000.
    EXPECT_NEAR(reopened->mapScale()->scale(), 50000.0, 1e-6);
    EXPECT_EQ(reopened->printInfo()->orientation(), pf::PrintingOrientation::Landscape);
    EXPECT_DOUBLE_EQ(reopened->prescale(), 2.0);
    EXPECT_EQ(reopened->unitDisplayOption(), 1);
    EXPECT_TRUE(reopened->paperMarginsShouldBeShown());
    EXPECT_EQ(reopened->windowRestorationState(), windowState);
    ASSERT_TRUE(reopened->exportOperation());
    EXPECT_DOUBLE_EQ(reopened->exportOperation()->dpi(), 144.0);
    EXPECT_EQ(reopened->exportOperation()->fileNameRoot(), QStringLiteral("Map_%%INDEX"));
    EXPECT_EQ(reopened->exportOperation()->format(), VNQLExportOperation::kJPEGFormat);
    EXPECT_FALSE(reopened->isDocumentEdited());
    // Loading sets the model state without leaving undo steps behind.
    EXPECT_FALSE(reopened->drawing()->undoManager()->canUndo()) << "reading registers no undo";
    // When it is not the active layer, the slices layer is present but hidden after reopening.
    Ref<VNQLSlicesLayer> slices = slicesLayer(*reopened->drawing());
    ASSERT_TRUE(slices);
    EXPECT_FALSE(slices->visible());
}

TEST_F(DocumentPackageTest, ADrawingSavedWithTheSlicesLayerActiveOpensWithItActiveAndShown)
{
    Ref<RVCartavelDocument> document = richDocument();
    Ref<VNQLSlicesLayer> slices = slicesLayer(*document->drawing());
    ASSERT_TRUE(slices);
    // Making the slices layer active also shows it, which the next assertion checks.
    document->drawing()->setActiveLayer(slices);
    ASSERT_TRUE(slices->visible());
    const QString file = path(QStringLiteral("Slices Active.qlry"));
    pf::Error error;
    ASSERT_TRUE(saveDocument(*document, file, &error)) << qPrintable(error.description());
    document->close();

    Ref<RVCartavelDocument> reopened = openDocument(file, &error);
    ASSERT_TRUE(reopened) << qPrintable(error.description());
    Ref<VNQLSlicesLayer> reopenedSlices = slicesLayer(*reopened->drawing());
    ASSERT_TRUE(reopenedSlices);
    EXPECT_EQ(reopened->drawing()->activeLayer(), reopenedSlices);
    EXPECT_TRUE(reopenedSlices->visible()) << "the active slices layer is never hidden";
    // Puts the object layer back as the active one before the fixture closes the document.
    reopened->drawing()->setActiveLayer(reopened->drawing()->firstLayerOfClass(PWObjectDrawingLayer::staticClass()));
}

// The layout other programs and earlier versions read, spelt out.
TEST_F(DocumentPackageTest, ThePackageLayoutByName)
{
    Ref<RVCartavelDocument> document = richDocument();
    // An export operation is set so the _export_settings.plist entry is written and shows in the
    // list.
    document->setExportOperation(std::make_shared<VNQLExportOperation>());
    pf::FileWrapperRef package = document->fileWrapperOfType(QStringLiteral("Quil"), nullptr);
    ASSERT_TRUE(package);
    // Exactly these six top-level names and no others.
    EXPECT_EQ(package->fileWrappers().keys(),
              (QStringList{QStringLiteral("QuickLook"), QStringLiteral("VN_Auxiliary_Info.dat"),
                           QStringLiteral("VN_Content.drawing"), QStringLiteral("VN_Info.plist"),
                           QStringLiteral("_export_settings.plist"), QStringLiteral("_window.plist")}));
    // The auxiliary entry is a keyed archive whose property list sits under the "root" key.
    pf::KeyedUnarchiver unarchiver(
        package->fileWrappers().value(QStringLiteral("VN_Auxiliary_Info.dat"))->regularFileContents());
    const QVariantMap root = unarchiver.decodePropertyListValue(QStringLiteral("root")).toMap();
    EXPECT_TRUE(pf::fromVariant<Ref<PWXMapScale>>(root.value(QStringLiteral("Map_Scale"))));
    EXPECT_TRUE(pf::fromVariant<Ref<pf::PrintInfo>>(root.value(QStringLiteral("Print_info"))));
    // Doc_info holds the plain document values that richDocument set.
    const QVariantMap docInfo = root.value(QStringLiteral("Doc_info")).toMap();
    EXPECT_DOUBLE_EQ(docInfo.value(QStringLiteral("kDocumentPrescale")).toDouble(), 2.0);
    EXPECT_EQ(docInfo.value(QStringLiteral("kDocumentUnitDisplayOption")).toInt(), 1);
    EXPECT_TRUE(docInfo.value(QStringLiteral("kDocumentPaperMarginsVisible")).toBool());
    // XML content is off for this document, so the flag is stored as false.
    EXPECT_FALSE(docInfo.value(QStringLiteral("kMainContentIsXML")).toBool());
    // Only the key's presence is checked here, not its value.
    EXPECT_TRUE(docInfo.contains(QStringLiteral("kDocumentLayerSideBarVisible")));
    const QVariantMap exportState =
        pf::PropertyList::value(
            package->fileWrappers().value(QStringLiteral("_export_settings.plist"))->regularFileContents())
            .toMap();
    // The export state is kept as raw bytes inside the property list, not as a nested map.
    EXPECT_EQ(exportState.value(QStringLiteral("export_state")).typeId(), QMetaType::QByteArray);
}

TEST_F(DocumentPackageTest, XMLContentIsReadUnderTheFlatType)
{
    Ref<RVCartavelDocument> document = richDocument();
    // Switches the content entry to the XML form for the next save.
    document->saveXMLAction(true);
    const QString file = path(QStringLiteral("xml.qlry"));
    ASSERT_TRUE(saveDocument(*document, file));
    QFile content(QDir(file).filePath(RVCartavelDocument::kContentEntry));
    ASSERT_TRUE(content.open(QIODevice::ReadOnly));
    // Reads only the first five bytes, enough to see the XML declaration.
    EXPECT_TRUE(content.read(5) == "<?xml") << "the content is written in the XML form";
    Ref<RVCartavelDocument> reopened = openDocument(file);
    ASSERT_TRUE(reopened);
    // The XML choice comes back from the file.
    EXPECT_TRUE(reopened->savesXML());
}

TEST_F(DocumentPackageTest, EachSaveHoldsExactlyItsOwnEntries)
{
    Ref<RVCartavelDocument> document = richDocument();
    document->setSavesPreview(true);
    const QString file = path(QStringLiteral("fresh.qlry"));
    ASSERT_TRUE(saveDocument(*document, file, nullptr));
    ASSERT_TRUE(QFileInfo(QDir(file).filePath(QStringLiteral("QuickLook/Preview.pdf"))).isFile());
    // A file the document does not know of, placed inside the package, to show the next Save
    // rewrites the whole package.
    QFile(QDir(file).filePath(QStringLiteral("stray.txt"))).open(QIODevice::WriteOnly);

    document->setSavesPreview(false);
    // Records a change, as an edit would.
    document->updateChangeCount(pf::DocumentChangeType::Done);
    ASSERT_TRUE(saveDocument(*document, file, nullptr, pf::SaveOperation::Save));
    EXPECT_FALSE(QFileInfo::exists(QDir(file).filePath(QStringLiteral("QuickLook/Preview.pdf"))));
    EXPECT_FALSE(QFileInfo::exists(QDir(file).filePath(QStringLiteral("QuickLook/Thumbnail.jpg"))))
        << "an unticked Save preview writes no picture of the drawing at all";
    EXPECT_FALSE(QFileInfo::exists(QDir(file).filePath(QStringLiteral("stray.txt"))));
    // The folder stays even when it holds neither picture.
    EXPECT_TRUE(QFileInfo(QDir(file).filePath(QStringLiteral("QuickLook"))).isDir()) << "QuickLook is always a folder";
}

TEST_F(DocumentPackageTest, ASaveKilledBeforeTheSwapKeepsTheOldPackage)
{
    Ref<RVCartavelDocument> document = richDocument();
    const QString file = path(QStringLiteral("kept.qlry"));
    ASSERT_TRUE(saveDocument(*document, file));
    QFile content(QDir(file).filePath(RVCartavelDocument::kContentEntry));
    ASSERT_TRUE(content.open(QIODevice::ReadOnly));
    // Snapshot of the content on disk, compared after the failed save.
    const QByteArray before = content.readAll();
    content.close();

    auto layer = std::dynamic_pointer_cast<PWObjectDrawingLayer>(
        document->drawing()->activeLayerOfClass(PWObjectDrawingLayer::staticClass()));
    // A second shape makes the new content differ from the saved one.
    layer->addObject(PWDrawableShape::drawableShapeWithRect(QRectF(0, 0, 5, 5)));
    document->updateChangeCount(pf::DocumentChangeType::Done);
    // The new tree is complete, but the move into place fails.
    pf::FileWrapper::setFailureInjectionForTesting([file](const QString& target) { return target == file; });
    pf::Error error;
    EXPECT_FALSE(saveDocument(*document, file, &error, pf::SaveOperation::Save));
    // Cleared at once so the checks below read the disk with no injection active.
    pf::FileWrapper::setFailureInjectionForTesting(nullptr);
    EXPECT_FALSE(error.isNull());
    EXPECT_TRUE(document->isDocumentEdited()) << "a failed save leaves the document edited";
    ASSERT_TRUE(content.open(QIODevice::ReadOnly));
    EXPECT_EQ(content.readAll(), before) << "the old package is intact";
    // Hidden entries are listed too, so a dot-named temporary left beside the package would also
    // fail the check.
    const QStringList siblings = QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    EXPECT_EQ(siblings, QStringList{QStringLiteral("kept.qlry")}) << "no temporary is left";
}

TEST_F(DocumentPackageTest, NoDrawingDataIsError102BeforeAnythingIsWritten)
{
    Ref<RVCartavelDocument> document = richDocument();
    // A drawing that cannot be archived: a string holding NUL cannot go into a property list.
    document->drawing()->setStringForKey(QString::fromUtf8("a\0b", 3), QStringLiteral("bad"));
    pf::Error error;
    // Building the package fails with this document's own domain and code, before any file is
    // touched.
    EXPECT_FALSE(document->fileWrapperOfType(RVCartavelDocument::kNativeType, &error));
    EXPECT_EQ(error.domain(), RVCartavelDocument::kErrorDomain);
    EXPECT_EQ(error.code(), RVCartavelDocument::kErrorNoDrawingData);
    EXPECT_FALSE(saveDocument(*document, path(QStringLiteral("never.qlry"))));
    // The failed save creates no file at the target.
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("never.qlry"))));
}

// The reader's own tests (RVCartavelDocumentPackageTest) take each damaged side entry alone;
// here the document falls back for them: the default map scale, no window state (a damaged
// entry is not a missing one: the preference does not stand in), and the entries left whole.
TEST_F(DocumentPackageTest, DamagedSideEntriesFallBackAndTheRestOpens)
{
    // A preference is set to show that a damaged window entry is not replaced by it.
    const QVariantMap preferred{{QStringLiteral("left_sidebar"), QVariantMap{{QStringLiteral("a"), 1}}},
                                {QStringLiteral("right_sidebar"), QVariantMap{{QStringLiteral("c"), 3}}}};
    pf::UserDefaults::standard().setObject(preferred, RVCartavelDocument::kDefaultRestorableStateDefault);
    Ref<RVCartavelDocument> document = richDocument();
    auto operation = std::make_shared<VNQLExportOperation>();
    operation->setDpi(300.0);
    document->setExportOperation(operation);
    pf::Error error;
    pf::FileWrapperRef package = document->fileWrapperOfType(RVCartavelDocument::kNativeType, &error);
    ASSERT_TRUE(package) << qPrintable(error.description());
    // Both entries get the same 7 bytes of plain text, which parse as neither an archive nor a
    // property list.
    for (const QString& name : {RVCartavelDocument::kAuxiliaryEntry, RVCartavelDocument::kWindowEntry}) {
        package->removeFileWrapper(package->fileWrappers().value(name));
        package->addRegularFile("damaged", name);
    }
    const QString file = path(QStringLiteral("damaged-sides.qlry"));
    ASSERT_TRUE(package->writeToPath(file, 0, &error)) << qPrintable(error.description());
    Ref<RVCartavelDocument> reopened = openDocument(file, &error);
    // Removed straight after opening and before any ASSERT, because a failing ASSERT returns early
    // and would leave the preference in the shared defaults.
    pf::UserDefaults::standard().removeObjectForKey(RVCartavelDocument::kDefaultRestorableStateDefault);
    ASSERT_TRUE(reopened) << qPrintable(error.description());
    ASSERT_TRUE(reopened->mapScale());
    EXPECT_TRUE(reopened->mapScale()->isEqualToMapScale(PWXMapScale::defaultScale().get()));
    // The damaged auxiliary entry also takes Doc_info with it, so prescale falls back to 1.0.
    EXPECT_DOUBLE_EQ(reopened->prescale(), 1.0);
    EXPECT_TRUE(reopened->windowRestorationState().isEmpty());
    ASSERT_TRUE(reopened->exportOperation());
    // The export entry was left whole, so its 300 dpi survives.
    EXPECT_DOUBLE_EQ(reopened->exportOperation()->dpi(), 300.0);
    // The content entry was left whole, so the single shape is still there.
    ASSERT_EQ(std::dynamic_pointer_cast<PWObjectDrawingLayer>(
                  reopened->drawing()->activeLayerOfClass(PWObjectDrawingLayer::staticClass()))
                  ->objects()
                  .size(),
              1u);
}

TEST_F(DocumentPackageTest, APackageWithoutItsWindowEntryTakesTheSavedPreference)
{
    const QVariantMap preferred{{QStringLiteral("left_sidebar"), QVariantMap{{QStringLiteral("a"), 1}}},
                                {QStringLiteral("right_sidebar"), QVariantMap{{QStringLiteral("c"), 3}}}};
    pf::UserDefaults::standard().setObject(preferred, RVCartavelDocument::kDefaultRestorableStateDefault);
    Ref<RVCartavelDocument> document = richDocument();
    // This state would be saved, but the next line drops the window entry.
    document->setWindowRestorationState({{QStringLiteral("right_sidebar"), QVariantMap{{QStringLiteral("b"), 2}}}});
    // A null QByteArray makes packageWithEntry remove the entry and add nothing.
    const QString file = packageWithEntry(*document, RVCartavelDocument::kWindowEntry, QByteArray());
    pf::Error error;
    Ref<RVCartavelDocument> reopened = openDocument(file, &error);
    // Removed before the ASSERT for the same reason as in the previous test.
    pf::UserDefaults::standard().removeObjectForKey(RVCartavelDocument::kDefaultRestorableStateDefault);
    ASSERT_TRUE(reopened) << qPrintable(error.description());
    EXPECT_EQ(reopened->windowRestorationState(), preferred);
}

// The "Doc_info" values as read.
struct DocInfoCase {
    // Also used as the instance's test name.
    const char* label;
    // An invalid QVariant leaves the key out of the map entirely.
    QVariant prescale;
    double expectedPrescale;
    QVariant unitOption;
    int expectedUnitOption;
};

class DocInfoTest
    : public DocumentPackageTest
    , public ::testing::WithParamInterface<DocInfoCase> { };

// Sets the info directly on a new document, so only the readers of the two values are tested.
TEST_P(DocInfoTest, ValuesOfTheWrongKindCountAsMissing)
{
    const DocInfoCase& c = GetParam();
    Ref<RVCartavelDocument> document = newDocument();
    QVariantMap info;
    if (c.prescale.isValid())
        info.insert(RVCartavelDocument::kPrescaleKey, c.prescale);
    if (c.unitOption.isValid())
        info.insert(RVCartavelDocument::kUnitDisplayOptionKey, c.unitOption);
    // Keys left out of the map read as their defaults.
    document->setDocumentAuxiliaryInfo(info);
    EXPECT_DOUBLE_EQ(document->prescale(), c.expectedPrescale) << c.label;
    EXPECT_EQ(document->unitDisplayOption(), c.expectedUnitOption) << c.label;
}

INSTANTIATE_TEST_SUITE_P(Values, DocInfoTest,
                         ::testing::Values(DocInfoCase{"missing", QVariant(), 1.0, QVariant(), 0},
                                           DocInfoCase{"zero", 0.0, 1.0, 2, 2},
                                           DocInfoCase{"negative", -3.0, 1.0, 1, 1},
                                           DocInfoCase{"infinite", std::numeric_limits<double>::infinity(), 1.0, 1, 1},
                                           DocInfoCase{"nan", std::nan(""), 1.0, 1, 1},
                                           DocInfoCase{"text", QStringLiteral("2.5"), 1.0, QStringLiteral("2"), 0},
                                           DocInfoCase{"valid", 0.5, 0.5, 2, 2}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(DocumentPackageTest, AuxiliaryArchiveWithoutMapScaleGivesTheDefaultSettings)
{
    Ref<RVCartavelDocument> document = richDocument();
    pf::KeyedArchiver archiver;
    // An archive with Doc_info under the root key but no Map_Scale, so it holds prescale 3.0 and
    // nothing else.
    archiver.encodePropertyListValue(
        QVariantMap{{RVCartavelDocument::kDocInfoKey, QVariantMap{{RVCartavelDocument::kPrescaleKey, 3.0}}}},
        pf::KeyedArchiver::kRootKey);
    const QString file = packageWithEntry(*document, RVCartavelDocument::kAuxiliaryEntry, archiver.encodedData());
    Ref<RVCartavelDocument> reopened = openDocument(file);
    ASSERT_TRUE(reopened);
    ASSERT_TRUE(reopened->mapScale());
    EXPECT_TRUE(reopened->mapScale()->isEqualToMapScale(PWXMapScale::defaultScale().get()));
    // Without a map scale the whole auxiliary entry gives way to defaults, so the 3.0 is not used.
    EXPECT_DOUBLE_EQ(reopened->prescale(), 1.0) << "the defaults override what Doc_info said";
}

TEST_F(DocumentPackageTest, APackageWithoutItsDrawingDoesNotOpen)
{
    Ref<RVCartavelDocument> document = richDocument();
    // The content entry is removed; every other entry stays.
    const QString file = packageWithEntry(*document, RVCartavelDocument::kContentEntry, QByteArray());
    pf::Error error;
    EXPECT_FALSE(openDocument(file, &error));
    EXPECT_FALSE(error.isNull());
    // Some error is reported, but it is not in this document's domain.
    EXPECT_NE(error.domain(), RVCartavelDocument::kErrorDomain) << "the reader adds no error of its own";
    // Made without opening (as a revert or a template is), it is refused with an error too.
    pf::Error made;
    // The controller path that builds a document without opening a window, under the native type.
    EXPECT_FALSE(documentController().makeDocumentWithContentsOfURL(QUrl::fromLocalFile(file),
                                                                    RVCartavelDocument::kNativeType, &made));
    EXPECT_EQ(made.code(), pf::kErrorFileReadCorrupt);
}

// A damaged document is refused with an error that names the file and says what is damaged,
// and the alert shows both; the file stays as it was.
TEST_F(DocumentPackageTest, DamagedDocumentsNameTheFileAndWhatIsDamaged)
{
    const QString garbage = path(QStringLiteral("bad.qlry"));
    {
        QFile file(garbage);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Exactly 26 bytes, checked at the end to show the file was not rewritten.
        file.write("this is no drawing at all\n");
    }
    Ref<RVCartavelDocument> document = richDocument();
    pf::Error error;
    pf::FileWrapperRef package = document->fileWrapperOfType(RVCartavelDocument::kNativeType, &error);
    ASSERT_TRUE(package);
    const QByteArray content = package->fileWrappers().value(RVCartavelDocument::kContentEntry)->regularFileContents();
    // The content keeps its first half, e.g. 1000 bytes become 500, so the archive ends partway.
    const QString truncated =
        packageWithEntry(*document, RVCartavelDocument::kContentEntry, content.left(content.size() / 2));
    const QString renamed = path(QStringLiteral("shapes.qlry"));
    // Renamed so the message has to use the name of the file actually opened.
    ASSERT_TRUE(QDir().rename(truncated, renamed));

    const struct {
        QString file;
        QString reason;
    } cases[] = {
        {garbage, QStringLiteral("It is not a drawing")},
        {renamed, QStringLiteral("The drawing inside the document is damaged")},
    };
    // A controller used here only to turn errors into alerts.
    CartavelDocumentController alerts;
    for (const auto& c : cases) {
        pf::Error failure;
        EXPECT_FALSE(openDocument(c.file, &failure));
        const QString name = QFileInfo(c.file).fileName();
        // The file name appears between curly quotation marks.
        EXPECT_EQ(failure.localizedDescription(),
                  QStringLiteral("The document \u201c%1\u201d could not be opened.").arg(name));
        // Only the start is checked, so a reason may add detail after it.
        EXPECT_TRUE(failure.localizedFailureReason().startsWith(c.reason))
            << qPrintable(failure.localizedFailureReason());
        // The error also carries the full path under NSFilePathErrorKey.
        EXPECT_EQ(failure.userInfo().value(pf::NSFilePathErrorKey).toString(), c.file);
        pf::Ref<pf::Alert> alert = alerts.alertForError(failure);
        EXPECT_EQ(alert->messageText(), failure.localizedDescription());
        EXPECT_EQ(alert->informativeText(), failure.localizedFailureReason());
    }
    EXPECT_EQ(QFileInfo(garbage).size(), 26) << "nothing is written";
    // The package still holds the halved content, so opening it changed nothing.
    EXPECT_EQ(QFileInfo(renamed + QLatin1Char('/') + RVCartavelDocument::kContentEntry).size(), content.size() / 2);
}

TEST_F(DocumentPackageTest, NativeTypeUnderItsExtensionNameIsOneType)
{
    Ref<RVCartavelDocument> document = richDocument();
    // Setting the extension as the file type stores it as the native type.
    document->setFileType(RVCartavelDocument::nativeFileExtension());
    EXPECT_EQ(document->fileType(), RVCartavelDocument::kNativeType);
    // Asking for the package by the extension name still gives a folder package.
    pf::FileWrapperRef package = document->fileWrapperOfType(RVCartavelDocument::nativeFileExtension(), nullptr);
    ASSERT_TRUE(package);
    EXPECT_TRUE(package->isDirectory());

    Ref<RVCartavelDocument> reader = newDocument();
    // The extension name is accepted as a type for reading too, and the 1:50,000 scale comes back.
    EXPECT_TRUE(reader->readFromFileWrapper(*package, RVCartavelDocument::nativeFileExtension(), nullptr));
    EXPECT_NEAR(reader->mapScale()->scale(), 50000.0, 1e-6);
}

// A package of the related map type opens with its settings, as a new, untitled document:
// saving never writes over the map.
TEST_F(DocumentPackageTest, AMapPackageOpensAsAnUntitledCopy)
{
    Ref<RVCartavelDocument> document = richDocument();
    pf::FileWrapperRef package = document->fileWrapperOfType(RVCartavelDocument::kNativeType, nullptr);
    ASSERT_TRUE(package);
    // The same package contents, written under the map extension.
    const QString file = path(QStringLiteral("Coast.") + RVCartavelDocument::kMapExtension);
    pf::Error error;
    ASSERT_TRUE(package->writeToPath(file, 0, &error)) << qPrintable(error.description());
    Ref<RVCartavelDocument> opened = openDocument(file, &error);
    ASSERT_TRUE(opened) << qPrintable(error.description());
    // No file URL, so a plain Save has no file to write over and must ask for one.
    EXPECT_TRUE(opened->fileURL().isEmpty());
    // It opens under the native type, not the map type.
    EXPECT_EQ(opened->fileType(), RVCartavelDocument::kNativeType);
    ASSERT_TRUE(opened->mapScale());
    EXPECT_NEAR(opened->mapScale()->scale(), 50000.0, 1e-6);
    // The settings, including prescale 2, come across into the copy.
    EXPECT_DOUBLE_EQ(opened->prescale(), 2.0);
}

TEST_F(DocumentPackageTest, NewDocumentsAcceptOnlyTheirOwnTypes)
{
    pf::Error error;
    // A bare document on the stack, set up by hand with a type it does not accept.
    RVCartavelDocument document;
    EXPECT_FALSE(document.initWithType(RVCartavelDocument::kSVGType, &error));
    EXPECT_EQ(error.domain(), RVCartavelDocument::kErrorDomain);
    // The SVG type is refused with this document's exception code in its own domain.
    EXPECT_EQ(error.code(), RVCartavelDocument::kErrorException);
}

} // namespace
