// The files the program writes for the user: their mode follows the umask as any program's
// output does, exported PDFs carry a title, and a saved document's exports are named after it.
#include "DocumentTestSupport.h"

#include "app/VNQLExportOperation.h"
#include "frameworks/penwork/drawables/PWDrawableShape.h"
#include "frameworks/penwork/layers/PWObjectDrawingLayer.h"
#include "platform/foundation/AtomicFile.h"

#include <QDirIterator>
#include <QFileInfo>

#include <poppler-qt6.h>

#include <sys/stat.h>

namespace {

using namespace quillory::test;
using pf::Ref;

// Returns the permission bits, special bits included (mask 07777), of path itself, without
// following a symlink.
unsigned modeOf(const QString& path)
{
    struct stat status { };
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
        return 0xffff;
    return unsigned(status.st_mode) & 07777;
}

// Sets the umask for one test and puts the old one back.
class UmaskScope {
public:
    // umask() returns the previous mask, which is kept for the destructor.
    explicit UmaskScope(mode_t mask) : m_old(::umask(mask)) { }
    // Restored when the scope ends, also when an ASSERT leaves the test early.
    ~UmaskScope() { ::umask(m_old); }

private:
    mode_t m_old;
};

// The mask under test and the modes expected for new files and folders: 0666 and 0777 minus the
// mask bits, so 022 gives 0644 and 0755.
struct ModeCase {
    mode_t umask;
    unsigned file;
    unsigned folder;
};

// Prints the mask in octal, e.g. "umask 22", then resets the stream to decimal.
void PrintTo(const ModeCase& c, std::ostream* os)
{
    *os << "umask " << std::oct << c.umask << std::dec;
}

class UserFileModeTest : public ::testing::TestWithParam<ModeCase> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        documentController();
    }
    void TearDown() override
    {
        // Iterates over a copy, so changes that close() makes to the controller's list cannot
        // disturb the loop.
        for (const auto& document : QList<pf::Ref<pf::Document>>(documentController().documents()))
            document->close();
    }
    QString path(const QString& name) const { return QDir(folder.path()).filePath(name); }

    // Removed with its contents when the fixture is destroyed.
    QTemporaryDir folder;
};

TEST_P(UserFileModeTest, ExportsTakeTheUmasksMode)
{
    const ModeCase c = GetParam();
    UmaskScope mask(c.umask);
    Ref<PWDrawing> drawing = PWDrawing::defaultDrawing();
    drawing->setDrawingSize(QSizeF(40, 30));
    // PNG and PDF are each written twice under the same root, first without and then with
    // overwriting, so the second pass writes where the first left a file.
    for (quint64 format : {VNQLExportOperation::kPNGFormat, VNQLExportOperation::kPDFFormat}) {
        for (bool overwrite : {false, true}) {
            auto operation = std::make_shared<VNQLExportOperation>();
            operation->setDrawing(drawing);
            operation->setFolderURL(QUrl::fromLocalFile(folder.path()));
            operation->setShowInFinder(false);
            operation->setFormat(format);
            operation->setOverwriteExisting(overwrite);
            operation->setFileNameRoot(QStringLiteral("picture"));
            pf::Error error;
            ASSERT_TRUE(operation->writeToFiles(&error)) << qPrintable(error.description());
            // Each export must report exactly one file, whose mode is then checked.
            ASSERT_EQ(operation->filesWrittenURLs().size(), 1);
            EXPECT_EQ(modeOf(operation->filesWrittenURLs().first().toLocalFile()), c.file)
                << "format " << format << " overwrite " << overwrite;
        }
    }
}

TEST_P(UserFileModeTest, SavedPackagesAndAtomicWritesTakeTheUmasksMode)
{
    const ModeCase c = GetParam();
    UmaskScope mask(c.umask);
    Ref<RVCartavelDocument> document = newDocument();
    ASSERT_TRUE(document);
    pf::Error error;
    const QString package = path(QStringLiteral("drawing.qlry"));
    ASSERT_TRUE(saveDocument(*document, package, &error)) << qPrintable(error.description());
    // The saved package is a folder and takes the folder mode.
    EXPECT_EQ(modeOf(package), c.folder);
    int files = 0;
    // Walks every entry inside the package, hidden ones and subfolders included; folders expect
    // the folder mode, files the file mode.
    for (QDirIterator it(package, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
         it.hasNext();) {
        const QString entry = it.next();
        EXPECT_EQ(modeOf(entry), it.fileInfo().isDir() ? c.folder : c.file) << qPrintable(entry);
        // The bool adds 1 for each regular file.
        files += it.fileInfo().isFile();
    }
    // More than two files proves the walk saw the package's contents, not just an empty folder.
    EXPECT_GT(files, 2);

    const QString flat = path(QStringLiteral("flat.txt"));
    ASSERT_TRUE(pf::writeDataAtomically("one", flat, &error)) << qPrintable(error.description());
    EXPECT_EQ(modeOf(flat), c.file);
    // Replacing a file keeps the mode the user gave it.
    ASSERT_TRUE(QFile::setPermissions(flat, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup));
    ASSERT_TRUE(pf::writeDataAtomically("two", flat, &error));
    EXPECT_EQ(modeOf(flat), 0640u);
}

// Expected modes are 0666 and 0777 minus each mask: 022, 002 and 077.
INSTANTIATE_TEST_SUITE_P(Umasks, UserFileModeTest,
                         ::testing::Values(ModeCase{022, 0644, 0755}, ModeCase{002, 0664, 0775},
                                           ModeCase{077, 0600, 0700}));

TEST(ExportedPDFTest, IsTitledWithTheNameItIsExportedUnder)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    Ref<PWDrawing> drawing = PWDrawing::defaultDrawing();
    drawing->setDrawingSize(QSizeF(40, 30));
    auto operation = std::make_shared<VNQLExportOperation>();
    operation->setDrawing(drawing);
    operation->setFolderURL(QUrl::fromLocalFile(folder.path()));
    operation->setShowInFinder(false);
    operation->setFormat(VNQLExportOperation::kPDFFormat);
    operation->setFileNameRoot(QStringLiteral("Harbour map"));
    // Written without an error out-parameter.
    ASSERT_TRUE(operation->writeToFiles());
    ASSERT_EQ(operation->filesWrittenURLs().size(), 1);
    // Poppler opens the exported file so its metadata can be read.
    std::unique_ptr<Poppler::Document> pdf =
        Poppler::Document::load(operation->filesWrittenURLs().first().toLocalFile());
    ASSERT_TRUE(pdf);
    // The title is the root exactly, without a file extension.
    EXPECT_EQ(pdf->info(QStringLiteral("Title")), QStringLiteral("Harbour map"));
}

TEST(ExportNameTest, ASavedDocumentsExportsAreNamedAfterIt)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    Ref<RVCartavelDocument> document = newDocument();
    ASSERT_TRUE(document);
    // Unsaved: the stock root.
    EXPECT_EQ(document->exportOperationForExport()->fileNameRoot(), VNQLExportOperation::kDefaultFileNameRoot);
    ASSERT_TRUE(saveDocument(*document, QDir(folder.path()).filePath(QStringLiteral("test1.qlry"))));
    // Once saved as test1.qlry, the root is the file name without its extension.
    EXPECT_EQ(document->exportOperationForExport()->fileNameRoot(), QStringLiteral("test1"));
    // A root the user chose stays.
    document->exportOperationForExport()->setFileNameRoot(QStringLiteral("harbour_"));
    EXPECT_EQ(document->exportOperationForExport()->fileNameRoot(), QStringLiteral("harbour_"));
    document->close();
}

// A copy of a drawing (a template made from it, a drawing made from that template) names its
// exports after its own file, never after the drawing it was copied from; a name the user chose
// goes along with the copy.
TEST(ExportNameTest, ACopyNamesItsExportsAfterItselfNotAfterItsOriginal)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QDir dir(folder.path());
    // One pass keeps the name derived from the file, one sets a root of its own before the
    // template is written.
    for (const bool chosen : {false, true}) {
        SCOPED_TRACE(chosen ? "a name the user chose" : "named after the drawing");
        Ref<RVCartavelDocument> original = newDocument();
        ASSERT_TRUE(saveDocument(*original, dir.filePath(QStringLiteral("renamed2.qlry"))));
        if (chosen)
            original->exportOperationForExport()->setFileNameRoot(QStringLiteral("harbour_"));
        ASSERT_EQ(original->exportOperationForExport()->fileNameRoot(),
                  chosen ? QStringLiteral("harbour_") : QStringLiteral("renamed2"));
        pf::Error error;
        ASSERT_TRUE(
            original->writeTemplateToURL(QUrl::fromLocalFile(dir.filePath(QStringLiteral("tmplA.qlry"))), &error))
            << qPrintable(error.description());
        // The original is closed before its template is opened.
        original->close();

        // Opening the template file gives the copy whose export root is checked.
        Ref<RVCartavelDocument> copy = openDocument(dir.filePath(QStringLiteral("tmplA.qlry")), &error);
        ASSERT_TRUE(copy) << qPrintable(error.description());
        EXPECT_EQ(copy->exportOperationForExport()->fileNameRoot(),
                  chosen ? QStringLiteral("harbour_") : QStringLiteral("tmplA"));
        ASSERT_TRUE(saveDocument(*copy, dir.filePath(QStringLiteral("final.qlry"))));
        EXPECT_EQ(copy->exportOperationForExport()->fileNameRoot(),
                  chosen ? QStringLiteral("harbour_") : QStringLiteral("final"));
        copy->close();
        // Packages are folders, so they are removed recursively, and the second pass can save
        // under the same names.
        for (const char* name : {"renamed2.qlry", "tmplA.qlry", "final.qlry"})
            QDir(dir.filePath(QString::fromLatin1(name))).removeRecursively();
    }
}

} // namespace
