#include <gtest/gtest.h>

#include "platform/foundation/FileWrapper.h"
#include "platform/foundation/OutsideFile.h"
#include "platform/foundation/PropertyList.h"

#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

using quillory::test::FifoGuard;

class OutsideFileTest : public ::testing::Test {
protected:
    QString path(const QString& name) const { return dir.filePath(name); }
    void write(const QString& name, const QByteArray& data)
    {
        QDir().mkpath(QFileInfo(path(name)).absolutePath());
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(data), data.size());
    }
    // A file that says it holds `size` bytes and holds none.
    void writeSparse(const QString& name, qint64 size)
    {
        QDir().mkpath(QFileInfo(path(name)).absolutePath());
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(size));
    }
    void linkToDevZero(const QString& name) { ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), path(name))); }

    QTemporaryDir dir;
};

// Anything but a regular file is refused before a byte is read and without waiting: a FIFO (the
// guard releases a reader that waits on it, and the test then fails), a link to /dev/zero, a
// file of /proc that says it is empty, a folder.
TEST_F(OutsideFileTest, OnlyRegularFilesAreOpenedAndNothingBlocks)
{
    FifoGuard fifo(path(QStringLiteral("pipe")));
    ASSERT_TRUE(fifo.isMade());
    linkToDevZero(QStringLiteral("zero"));
    QDir().mkpath(path(QStringLiteral("folder")));
    const qint64 before = pf::OutsideFile::bytesRead();
    for (const QString& refused : {path(QStringLiteral("pipe")), path(QStringLiteral("zero")),
                                   QStringLiteral("/proc/self/status"), path(QStringLiteral("folder"))}) {
        SCOPED_TRACE(qPrintable(refused));
        pf::Error error;
        EXPECT_TRUE(pf::OutsideFile::read(refused, 1 << 20, &error).isNull());
        EXPECT_EQ(error.code(), pf::kErrorFileRead);
        EXPECT_FALSE(pf::OutsideFile::open(refused, 1 << 20));
    }
    EXPECT_EQ(pf::OutsideFile::bytesRead(), before);
    EXPECT_FALSE(fifo.releasedAReader()) << "a read waited on the FIFO";
}

// The limit is the kind of file's: a file of exactly that size is read, one byte more is
// refused, and a sparse file is refused by the size it claims before anything is read.
TEST_F(OutsideFileTest, ReadsUpToTheLimitAndSaysWhatIsTooLarge)
{
    write(QStringLiteral("ten"), "0123456789");
    EXPECT_EQ(pf::OutsideFile::read(path(QStringLiteral("ten")), 10), QByteArray("0123456789"));
    std::unique_ptr<QFile> opened = pf::OutsideFile::open(path(QStringLiteral("ten")), 10);
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->read(4), QByteArray("0123"));
    EXPECT_FALSE(pf::OutsideFile::open(path(QStringLiteral("ten")), 9));
    pf::Error error;
    EXPECT_TRUE(pf::OutsideFile::read(path(QStringLiteral("ten")), 9, &error).isNull());
    EXPECT_EQ(error.code(), pf::kErrorFileReadTooLarge);
    EXPECT_EQ(error.localizedFailureReason(), "The file is 10 bytes; a file of this kind may hold at most 9 bytes.");

    writeSparse(QStringLiteral("sparse"), qint64(5) << 29);
    const qint64 before = pf::OutsideFile::bytesRead();
    EXPECT_TRUE(pf::OutsideFile::read(path(QStringLiteral("sparse")), 64 << 20, &error).isNull());
    EXPECT_EQ(pf::OutsideFile::bytesRead(), before);
    EXPECT_EQ(error.localizedDescription(), "The file “sparse” couldn't be opened because it is too large.");
    EXPECT_EQ(error.localizedFailureReason(), "The file is 2.5 GB; a file of this kind may hold at most 64 MB.");
    EXPECT_FALSE(pf::OutsideFile::open(path(QStringLiteral("sparse")), 64 << 20));

    write(QStringLiteral("empty"), {});
    const QByteArray empty = pf::OutsideFile::read(path(QStringLiteral("empty")), 0);
    EXPECT_TRUE(empty.isEmpty());
    EXPECT_FALSE(empty.isNull());
}

TEST_F(OutsideFileTest, SizesReadAsTheUserReadsThem)
{
    const struct {
        qint64 bytes;
        const char* text;
    } cases[] = {
        {1, "1 byte"},
        {1023, "1023 bytes"},
        {1024, "1.0 KB"},
        {1536, "1.5 KB"},
        {10 * 1024, "10 KB"},
        {qint64(64) << 20, "64 MB"},
        {qint64(512) << 20, "512 MB"},
        {(qint64(5) << 30) / 2, "2.5 GB"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(pf::OutsideFile::sizeText(c.bytes), c.text) << c.bytes;
}

// Preferences, the autosave record, saved dashes, a library's categories: every property list
// the program reads comes through the outside file, so none of these waits or reads gigabytes.
TEST_F(OutsideFileTest, PropertyListsRefuseFifosDevicesAndHugeFiles)
{
    FifoGuard fifo(path(QStringLiteral("prefs.plist")));
    ASSERT_TRUE(fifo.isMade());
    linkToDevZero(QStringLiteral("Saved Dashes.dashes"));
    writeSparse(QStringLiteral("huge.categories"), pf::PropertyList::kMaxFileBytes + 1);
    const qint64 before = pf::OutsideFile::bytesRead();
    const struct {
        const char* name;
        int code;
    } cases[] = {
        {"prefs.plist", pf::kErrorFileRead},
        {"Saved Dashes.dashes", pf::kErrorFileRead},
        {"huge.categories", pf::kErrorFileReadTooLarge},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        pf::Error error;
        EXPECT_FALSE(pf::PropertyList::read(path(QString::fromUtf8(c.name)), nullptr, &error).isValid());
        EXPECT_EQ(error.code(), c.code);
    }
    EXPECT_EQ(pf::OutsideFile::bytesRead(), before);
    EXPECT_FALSE(fifo.releasedAReader());

    pf::Error error;
    write(QStringLiteral("good.plist"), pf::PropertyList::data(QVariantMap{{"a", 1}}, pf::PropertyListFormat::XML));
    EXPECT_EQ(pf::PropertyList::read(path(QStringLiteral("good.plist")), nullptr, &error).toMap().value("a"), 1);
    EXPECT_FALSE(pf::PropertyList::read(path(QStringLiteral("missing.plist")), nullptr, &error).isValid());
    EXPECT_EQ(error.code(), pf::kErrorFileNotFound);
}

// A document's package is read as its kind of document asks: entries opening never uses (a
// preview of gigabytes) are not read, every file is held to the limit, and a link named as the
// document itself leads to its file, while links inside stay links.
TEST_F(OutsideFileTest, PackagesAreReadAsTheirDocumentAsks)
{
    write(QStringLiteral("Doc.qlry/content"), "drawing");
    writeSparse(QStringLiteral("Doc.qlry/QuickLook/Preview.pdf"), qint64(5) << 29);
    ASSERT_TRUE(QFile::link(QStringLiteral("content"), path(QStringLiteral("Doc.qlry/alias"))));
    pf::FileWrapper::ReadingOptions options;
    options.readsEntry = [](const QString& name) { return name != QLatin1String("QuickLook"); };
    pf::Error error;
    const qint64 before = pf::OutsideFile::bytesRead();
    pf::FileWrapperRef package = pf::FileWrapper::readFromPath(path(QStringLiteral("Doc.qlry")), options, &error);
    ASSERT_TRUE(package) << qPrintable(error.description());
    EXPECT_EQ(package->fileWrappers().keys(), (QStringList{"alias", "content"}));
    EXPECT_TRUE(package->fileWrappers().value("alias")->isSymbolicLink());
    EXPECT_EQ(pf::OutsideFile::bytesRead() - before, 7);

    // Without the options the preview's claimed size is still no reason to read it whole.
    options = {};
    options.maxFileBytes = 1 << 20;
    EXPECT_FALSE(pf::FileWrapper::readFromPath(path(QStringLiteral("Doc.qlry")), options, &error));
    EXPECT_EQ(error.code(), pf::kErrorFileReadTooLarge);
    EXPECT_LT(pf::OutsideFile::bytesRead() - before, 1 << 20);

    write(QStringLiteral("picture.png"), "png bytes");
    ASSERT_TRUE(QFile::link(path(QStringLiteral("picture.png")), path(QStringLiteral("link.png"))));
    options = {};
    EXPECT_TRUE(pf::FileWrapper::readFromPath(path(QStringLiteral("link.png")), options)->isSymbolicLink());
    options.followsLinkAtPath = true;
    pf::FileWrapperRef followed = pf::FileWrapper::readFromPath(path(QStringLiteral("link.png")), options, &error);
    ASSERT_TRUE(followed && followed->isRegularFile());
    EXPECT_EQ(followed->regularFileContents(), QByteArray("png bytes"));
    EXPECT_EQ(followed->filename(), "link.png");
    QFile::remove(path(QStringLiteral("picture.png")));
    EXPECT_FALSE(pf::FileWrapper::readFromPath(path(QStringLiteral("link.png")), options, &error));
    EXPECT_EQ(error.code(), pf::kErrorFileNotFound);
}

} // namespace
