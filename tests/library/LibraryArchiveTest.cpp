/*
 * Tests that a collection can be written to a zip and imported back, and that hostile or oversized
 * archives are refused. Writing goes through the library's archiving call, which reports to a
 * delegate once before it returns and once more when it finishes. The helpers build archives
 * either through libzip or byte by byte, so bad layouts can be passed straight to
 * PWXLibraryZipArchive::extractCollection: escaping paths, several top folders, entries that share
 * one stream, and inflated size claims. OtherSupportFolder swaps HOME and resets the registry, so
 * an import can be checked against an empty support folder.
 */
#include "LibraryTestSupport.h"

#include "library/PWXLibraryArchivingDelegate.h"
#include "library/PWXLibraryArchivingTask.h"
#include "library/PWXLibraryCategory.h"
#include "library/PWXLibraryZipArchive.h"
#include "platform/foundation/RunLoop.h"
#include "tests/support/TestSupport.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <zip.h>

using namespace library_test;

namespace {

class LibraryArchive : public LibraryTest { };

// Records every delegate callback. The tests poll endings through waitUntil, and endedOnMainThread
// reflects the thread of the most recent final callback.
struct RecordingDelegate : PWXLibraryArchivingDelegate {
    QList<QUrl> willCreate;
    QList<QUrl> ended;
    bool endedOnMainThread = false;
    int endings = 0;
    void libraryWillCreateZipArchiveAtURL(PWXLibrary*, const QUrl& url) override { willCreate.append(url); }
    void libraryAvailableAsZipArchiveURL(PWXLibrary*, const QUrl& url) override
    {
        ended.append(url);
        endedOnMainThread = pf::RunLoop::isMainThread();
        ++endings;
    }
};

// Lists the entry names in central directory order. If libzip cannot open the archive the list is
// empty, and the first test asserts against that before it checks prefixes.
QStringList entryNames(const QString& archive)
{
    QStringList names;
    zip_t* zip = zip_open(QFile::encodeName(archive).constData(), ZIP_RDONLY, nullptr);
    if (!zip)
        return names;
    for (zip_int64_t i = 0; i < zip_get_num_entries(zip, 0); ++i)
        names.append(QString::fromUtf8(zip_get_name(zip, zip_uint64_t(i), 0)));
    zip_discard(zip);
    return names;
}

// An archive of the given entries (name -> contents; a name ending in "/" is a folder).
QString makeZip(const QString& path, const QList<std::pair<QByteArray, QByteArray>>& entries)
{
    // ZIP_TRUNCATE lets every case reuse one path: the previous case's archive is replaced, not
    // added to.
    zip_t* zip = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, nullptr);
    for (const auto& [name, contents] : entries) {
        if (name.endsWith('/')) {
            zip_dir_add(zip, name.constData(), 0);
            continue;
        }
        // The last argument of zip_source_buffer is 1, so libzip frees this heap copy once the
        // archive has been written; the QByteArray's own storage is never handed to libzip.
        char* copy = static_cast<char*>(malloc(size_t(contents.size()) + 1));
        memcpy(copy, contents.constData(), size_t(contents.size()));
        zip_source_t* source = zip_source_buffer(zip, copy, zip_uint64_t(contents.size()), 1);
        zip_file_add(zip, name.constData(), source, ZIP_FL_OVERWRITE);
    }
    // libzip writes and compresses the entries only when zip_close runs, so the file on disk is
    // complete only after this call.
    zip_close(zip);
    return path;
}

// Encodes the low `bytes` bytes of value, least significant first, as zip headers require:
// le(0x0102, 2) gives 0x02 then 0x01.
QByteArray le(quint32 value, int bytes)
{
    QByteArray out;
    for (int i = 0; i < bytes; ++i)
        out.append(char((value >> (8 * i)) & 0xFF));
    return out;
}

// A zip written by hand: one file's data (`method` 0 stored, 8 deflated; `size` what it claims
// to unpack to), and `names` entries in the central directory that all point at it, as a zip
// bomb's entries share one stream.
QByteArray handMadeZip(const QList<QByteArray>& names, const QByteArray& data, int method, quint32 size)
{
    // Fields shared by the local header and each central record: the method, the true length of
    // `data` as the stored size, `size` as the unpacked size the entry claims, and the name
    // length, with no extra field.
    auto header = [&](const QByteArray& name) {
        return le(20, 2) + le(0, 2) + le(quint32(method), 2) + le(0, 4) + le(0, 4) + le(quint32(data.size()), 4)
            + le(size, 4) + le(quint32(name.size()), 2) + le(0, 2);
    };
    // Only one local header and one copy of the data are written, under the first name.
    QByteArray zip = le(0x04034b50, 4) + header(names.first()) + names.first() + data;
    // Offset where the central directory starts, which the end record below carries.
    const quint32 directory = quint32(zip.size());
    // Every central record ends with a local header offset of 0, so each name refers to the single
    // data stream at the start of the file.
    for (const QByteArray& name : names)
        zip +=
            le(0x02014b50, 4) + le(20, 2) + header(name) + le(0, 2) + le(0, 2) + le(0, 2) + le(0, 4) + le(0, 4) + name;
    // Combined length of all central records, measured after they have been appended.
    const quint32 directorySize = quint32(zip.size()) - directory;
    // The end record gives the entry count twice, then the directory's size and its offset.
    zip += le(0x06054b50, 4) + le(0, 2) + le(0, 2) + le(quint32(names.size()), 2) + le(quint32(names.size()), 2)
        + le(directorySize, 4) + le(directory, 4) + le(0, 2);
    return zip;
}

// Points the support folder (through HOME) somewhere else while it lives.
class OtherSupportFolder {
public:
    // m_old is declared before m_home, so the old HOME is read before the temporary folder exists.
    // On destruction the body restores HOME before m_home's destructor removes the folder.
    OtherSupportFolder() : m_old(qgetenv("HOME"))
    {
        qputenv("HOME", QFile::encodeName(m_home.path()));
        // Resetting on both sides keeps what the registry held under one HOME from showing up
        // under the other. The first test relies on this when it asserts that the imported name is
        // free.
        PWXLibrary::resetRegistryForTesting();
    }
    ~OtherSupportFolder()
    {
        PWXLibrary::resetRegistryForTesting();
        qputenv("HOME", m_old);
    }

private:
    QByteArray m_old;
    QTemporaryDir m_home;
};

} // namespace

TEST_F(LibraryArchive, ZippedCollectionImportsIntoAFreshSupportFolderWithEverything)
{
    pf::Ref<PWXLibrary> library = PWXLibrary::userLibraryWithPreferredName("Harbour");
    ASSERT_TRUE(library);
    pf::Ref<PWXLibraryItem> wall = addObject(*library, namedStyle("Wall"));
    pf::Ref<PWXLibraryItem> beacon = addObject(*library, namedMaster("Beacon"));
    pf::Ref<PWXLibraryCategory> marks = library->addCategoryWithName("Marks");
    marks->addCategoryWithName("Lights")->addItem(beacon);
    marks->addItem(wall);
    library->setUserDescription("Quays and lights");

    QTemporaryDir out;
    const QString archive = QDir(out.path()).filePath("Harbour.zip");
    auto delegate = std::make_shared<RecordingDelegate>();
    // willCreate is checked right after the call returns, so that callback must come before
    // writeZipFileAtURL returns. The final callback comes later and is awaited for up to 60
    // seconds.
    library->writeZipFileAtURL(QUrl::fromLocalFile(archive), delegate);
    EXPECT_EQ(delegate->willCreate, QList<QUrl>{QUrl::fromLocalFile(archive)});
    ASSERT_TRUE(quillory::test::waitUntil([&] { return delegate->endings > 0; }, 60000));
    EXPECT_TRUE(delegate->endedOnMainThread);
    EXPECT_EQ(delegate->ended, QList<QUrl>{QUrl::fromLocalFile(archive)});
    // The collection folder is the one top entry.
    const QStringList entries = entryNames(archive);
    ASSERT_FALSE(entries.isEmpty());
    for (const QString& entry : entries)
        EXPECT_TRUE(entry.startsWith("Harbour.symlibrary/")) << entry.toStdString();
    EXPECT_TRUE(entries.contains("Harbour.symlibrary/Harbour.categories"));

    // The keys are taken before the swap so the imported items can be matched to the originals by
    // unique key.
    const QString wallKey = wall->uniqueKey(), beaconKey = beacon->uniqueKey();
    OtherSupportFolder fresh;
    // The fresh support folder must not already hold this collection, so a successful import shows
    // it was unpacked from the archive.
    ASSERT_FALSE(QFileInfo::exists(QDir(PWXLibrary::userLibraryFolder()).filePath("Harbour.symlibrary")));
    pf::Ref<PWXLibrary> imported = PWXLibrary::importLibraryAtPath(archive);
    ASSERT_TRUE(imported);
    EXPECT_EQ(imported->name(), "Harbour");
    // The imported collection is expected in the MY LIBRARY group.
    EXPECT_EQ(imported->group(), "MY LIBRARY");
    EXPECT_EQ(PWXLibrary::libraryWithName("Harbour"), imported);
    EXPECT_EQ(imported->itemCount(), 2);
    EXPECT_EQ(imported->userDescription(), "Quays and lights");
    pf::Ref<PWXLibraryItem> readWall = imported->itemWithUniqueID(wallKey);
    pf::Ref<PWXLibraryItem> readBeacon = imported->itemWithUniqueID(beaconKey);
    ASSERT_TRUE(readWall && readBeacon);
    ASSERT_TRUE(imported->categoryWithName("Marks"));
    EXPECT_TRUE(imported->categoryWithName("Marks")->categoryWithName("Lights")->items()
                == QList<pf::Ref<PWXLibraryItem>>{readBeacon});
    EXPECT_TRUE(imported->categoryWithName("Marks")->items() == QList<pf::Ref<PWXLibraryItem>>{readWall});
    EXPECT_TRUE(std::dynamic_pointer_cast<PWStyle>(readWall->representedObject()));
    // Preview loading is made synchronous so the image check does not race a background thread,
    // then set back to true for the tests that follow.
    PWXLibraryItem::setLoadsImagesUsingThread(false);
    EXPECT_FALSE(readBeacon->previewImageLoadingAsynchronously(false).isNull());
    PWXLibraryItem::setLoadsImagesUsingThread(true);
    // The scratch copy is gone; the library lives in the new support folder.
    EXPECT_TRUE(imported->path().startsWith(PWXLibrary::userLibraryFolder()));
}

TEST_F(LibraryArchive, AnArchiveThatCannotBeWrittenIsReportedAndOverwritesNothing)
{
    pf::Ref<PWXLibrary> library = PWXLibrary::userLibraryWithPreferredName("Blocked");
    ASSERT_TRUE(library);
    addObject(*library, namedStyle("Only"));
    // The destination's folder does not exist: nothing can be written there.
    auto delegate = std::make_shared<RecordingDelegate>();
    QTemporaryDir out;
    const QUrl nowhere = QUrl::fromLocalFile(QDir(out.path()).filePath("missing/Blocked.zip"));
    EXPECT_NO_THROW(library->writeZipFileAtURL(nowhere, delegate));
    ASSERT_TRUE(quillory::test::waitUntil([&] { return delegate->endings > 0; }, 60000));
    // A failed write is reported through the same final callback, with an empty QUrl in place of
    // the destination.
    EXPECT_EQ(delegate->ended, QList<QUrl>{QUrl()});
    // An existing file at the destination stays as it was when the write fails half way:
    // here, a destination that is a folder.
    const QString taken = QDir(out.path()).filePath("taken.zip");
    // The destination path is made a folder that has a child, so the zip cannot take its place.
    QDir().mkpath(QDir(taken).filePath("inside"));
    auto second = std::make_shared<RecordingDelegate>();
    library->writeZipFileAtURL(QUrl::fromLocalFile(taken), second);
    ASSERT_TRUE(quillory::test::waitUntil([&] { return second->endings > 0; }, 60000));
    EXPECT_EQ(second->ended, QList<QUrl>{QUrl()});
    EXPECT_TRUE(QFileInfo(QDir(taken).filePath("inside")).isDir());
    // No ".partial" file may be left beside the destination after the failure.
    EXPECT_FALSE(QFileInfo::exists(taken + ".partial"));
}

TEST_F(LibraryArchive, ArchivesWithoutADestinationAreNumberedFrom1890)
{
    pf::Ref<PWXLibrary> library = PWXLibrary::userLibraryWithPreferredName("Numbered");
    ASSERT_TRUE(library);
    // With an empty destination URL the task picks its own file in the user library folder, named
    // <collection>_LIBZ_<number>.zip.
    auto first = PWXLibraryArchivingTask::newArchivingTaskWithLibrary(library, nullptr, QUrl());
    auto second = PWXLibraryArchivingTask::newArchivingTaskWithLibrary(library, nullptr, QUrl());
    // The counter is process-wide: other tests may have used numbers first.
    const qint64 n = QFileInfo(first->destinationURL().toLocalFile()).completeBaseName().section('_', -1).toLongLong();
    EXPECT_GE(n, 1890);
    EXPECT_EQ(first->destinationURL().toLocalFile(),
              QDir(PWXLibrary::userLibraryFolder()).filePath(QStringLiteral("Numbered_LIBZ_%1.zip").arg(n)));
    EXPECT_EQ(second->destinationURL().toLocalFile(),
              QDir(PWXLibrary::userLibraryFolder()).filePath(QStringLiteral("Numbered_LIBZ_%1.zip").arg(n + 1)));
    // A destination given as a bare path string rather than a file URL yields no task.
    EXPECT_FALSE(PWXLibraryArchivingTask::newArchivingTaskWithLibrary(library, nullptr, QStringLiteral("/tmp/x.zip")));
    // Both finish; nothing keeps the tasks once they have reported.
    std::weak_ptr<PWXLibraryArchivingTask> weakFirst = first, weakSecond = second;
    // The weak pointers show whether anything else still owns the tasks once the test drops its
    // references. Both must expire within 60 seconds.
    first.reset();
    second.reset();
    EXPECT_TRUE(quillory::test::waitUntil([&] { return weakFirst.expired() && weakSecond.expired(); }, 60000));
}

TEST_F(LibraryArchive, HostileArchivesUnpackNothingOutsideTheirFolder)
{
    QTemporaryDir scratch;
    const QString into = QDir(scratch.path()).filePath("into");
    QDir().mkpath(into);
    struct Case {
        const char* what;
        QList<std::pair<QByteArray, QByteArray>> entries;
    };
    // Each case must be refused outright: a path that climbs above the collection, an absolute
    // path, two top folders, a top folder without the collection suffix, and a plain file where
    // the collection folder should be.
    const QList<Case> cases{
        {"climbs out", {{"Evil.symlibrary/", {}}, {"Evil.symlibrary/../../escaped", "x"}}},
        {"absolute", {{"/tmp/Evil.symlibrary/x", "x"}}},
        {"two folders", {{"A.symlibrary/a", "x"}, {"B.symlibrary/b", "y"}}},
        {"no collection folder", {{"Other/file", "x"}}},
        {"loose file", {{"Evil.symlibrary", "x"}}},
    };
    for (const Case& c : cases) {
        // Every case reuses case.zip and the same target folder, so the emptiness check also shows
        // that no earlier case left anything behind.
        const QString archive = makeZip(QDir(scratch.path()).filePath("case.zip"), c.entries);
        QString error;
        EXPECT_TRUE(PWXLibraryZipArchive::extractCollection(archive, into, &error).isEmpty()) << c.what;
        EXPECT_FALSE(error.isEmpty()) << c.what;
        EXPECT_TRUE(QDir(into).isEmpty()) << c.what;
        // The "climbs out" entry resolves from into/Evil.symlibrary up two levels to the scratch
        // folder, where it would be named escaped. Its absence shows the path was never written.
        EXPECT_FALSE(QFileInfo::exists(QDir(scratch.path()).filePath("escaped"))) << c.what;
    }
    // Not an archive at all, and an archive of a folder that is not a valid collection.
    QFile junk(QDir(scratch.path()).filePath("junk.zip"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    // The contents are not a valid archive, so the import must fail while opening it.
    junk.write("PK\x03\x04 not really");
    junk.close();
    EXPECT_FALSE(PWXLibrary::importLibraryAtPath(junk.fileName()));
    // A well-formed archive whose categories file does not parse. The import must fail and leave
    // no Bad.symlibrary in the user library folder.
    const QString invalid =
        makeZip(QDir(scratch.path()).filePath("invalid.zip"),
                {{"Bad.symlibrary/", {}}, {"Bad.symlibrary/Bad.categories", "not a property list"}});
    EXPECT_FALSE(PWXLibrary::importLibraryAtPath(invalid));
    EXPECT_FALSE(QFileInfo::exists(QDir(PWXLibrary::userLibraryFolder()).filePath("Bad.symlibrary")));
}

TEST_F(LibraryArchive, ImportingOneFolderTwiceMakesTwoLibrariesWithMatchingCategoryFiles)
{
    QTemporaryDir outside;
    // The test then adds an item and writes the category file, so the source folder holds a
    // complete collection outside the user library folder.
    pf::Ref<PWXLibrary> source = PWXLibrary::libraryWithPath(QDir(outside.path()).filePath("Roads.symlibrary"), true);
    addObject(*source, namedStyle("Lane"));
    source->writeCategoryFile();
    PWXLibrary::initializeRegistry();
    pf::Ref<PWXLibrary> first = PWXLibrary::importLibraryAtPath(source->path());
    pf::Ref<PWXLibrary> second = PWXLibrary::importLibraryAtPath(source->path());
    ASSERT_TRUE(first && second);
    // Importing one source twice must give two separate folders, so the second copy gets another
    // name.
    EXPECT_NE(first->path(), second->path());
    // The second copy's categories file is named after its own internalName, not after the source.
    EXPECT_TRUE(QFileInfo::exists(QDir(second->path()).filePath(second->internalName() + ".categories")));
    EXPECT_EQ(second->itemCount(), 1);
    // A folder already in the user library folder and registered is answered as it is.
    EXPECT_EQ(PWXLibrary::importLibraryAtPath(first->path()), first);
}

// An archive unpacks to no more than a collection of as many items can need: a package or the
// collection's own files past their share are refused before anything is written.
// Sixty entries sharing one stream, or an entry claiming more than deflate can make of its
// bytes, are refused before anything is written: the bound is on the whole archive.
TEST_F(LibraryArchive, EntriesThatShareTheirDataUnpackNothing)
{
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    const QString into = QDir(scratch.path()).filePath("into");
    QDir().mkpath(into);
    QList<QByteArray> shared;
    // Sixty names for one 64 KB stored stream. Together they would unpack to 60 times 64 KB = 3840
    // KB, although the archive holds those bytes only once.
    for (int i = 0; i < 60; ++i)
        shared.append("Bomb.symlibrary/Item " + QByteArray::number(i) + ".libitem/__data");
    // The second case claims 2 * 1024 * 1024 bytes from 100, a ratio of about 20972 to 1.
    const struct {
        const char* what;
        QByteArray zip;
    } cases[] = {
        {"sixty entries on one stored file", handMadeZip(shared, QByteArray(64 * 1024, 'x'), 0, 64 * 1024)},
        {"one entry claiming 2 MB from 100 bytes",
         handMadeZip({"Bomb.symlibrary/Item.libitem/__data"}, QByteArray(100, '\0'), 8, 2 * 1024 * 1024)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString archive = QDir(scratch.path()).filePath("bomb.zip");
        QFile file(archive);
        // Truncate makes each case replace the previous bomb.zip completely.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.zip);
        file.close();
        QString error;
        EXPECT_TRUE(PWXLibraryZipArchive::extractCollection(archive, into, &error).isEmpty());
        // Both layouts are reported with the same error text.
        EXPECT_TRUE(error.contains("share their data")) << qPrintable(error);
        EXPECT_TRUE(QDir(into).isEmpty());
    }
    // A FIFO named as the archive is refused, not waited on.
    quillory::test::FifoGuard fifo(QDir(scratch.path()).filePath("pipe.zip"));
    QString error;
    EXPECT_TRUE(
        PWXLibraryZipArchive::extractCollection(QDir(scratch.path()).filePath("pipe.zip"), into, &error).isEmpty());
    // looksLikeZip must also answer false for the FIFO instead of blocking on it.
    EXPECT_FALSE(PWXLibraryZipArchive::looksLikeZip(QDir(scratch.path()).filePath("pipe.zip")));
    EXPECT_FALSE(fifo.releasedAReader());
}

TEST_F(LibraryArchive, ArchivesUnpackToNoMoreThanTheirItemsCanNeed)
{
    // Worked through the budget: no items leaves only kMaxBytesOutsidePackages, two items give 16
    // MB plus 64 MB each = 144 MB, and a million items are capped at kMaxUnpackedBytes.
    EXPECT_EQ(PWXLibraryZipArchive::unpackBudget(0), PWXLibraryZipArchive::kMaxBytesOutsidePackages);
    EXPECT_EQ(PWXLibraryZipArchive::unpackBudget(2), qint64(16 + 2 * 64) * 1024 * 1024);
    EXPECT_EQ(PWXLibraryZipArchive::unpackBudget(1000000), PWXLibraryZipArchive::kMaxUnpackedBytes);

    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    const QString into = QDir(scratch.path()).filePath("into");
    QDir().mkpath(into);
    // One byte over a single package's allowance. Zeros compress to very little, so every archive
    // here stays under 1 MB while claiming tens of megabytes.
    const QByteArray zeros(PWXLibraryZipArchive::kMaxBytesPerPackage + 1, '\0');
    struct Case {
        const char* what;
        QList<std::pair<QByteArray, QByteArray>> entries;
        bool unpacks;
    };
    // Each 40 MB package must fit within its own share, and the archive's overall budget grows
    // with the number of item packages it holds.
    const QList<Case> cases{
        {"a package past its share", {{"Big.symlibrary/", {}}, {"Big.symlibrary/A.libitem/__data", zeros}}, false},
        {"a category file past its share",
         {{"Big.symlibrary/", {}},
          {"Big.symlibrary/Big.categories", zeros.left(PWXLibraryZipArchive::kMaxBytesOutsidePackages + 1)}},
         false},
        {"two packages within theirs",
         {{"Big.symlibrary/", {}},
          {"Big.symlibrary/A.libitem/__data", zeros.left(40 * 1024 * 1024)},
          {"Big.symlibrary/B.libitem/__data", zeros.left(40 * 1024 * 1024)}},
         true},
    };
    for (const Case& c : cases) {
        const QString archive = makeZip(QDir(scratch.path()).filePath("case.zip"), c.entries);
        // Keeps every archive small, so a refusal can only come from the unpacked sizes and not
        // from the archive file's size.
        EXPECT_LT(QFileInfo(archive).size(), 1024 * 1024) << c.what;
        QString error;
        const QString unpacked = PWXLibraryZipArchive::extractCollection(archive, into, &error);
        EXPECT_EQ(!unpacked.isEmpty(), c.unpacks) << c.what << ": " << qPrintable(error);
        // A successful unpack is removed so the emptiness check below applies to every case alike.
        if (!unpacked.isEmpty())
            QDir(unpacked).removeRecursively();
        EXPECT_TRUE(QDir(into).isEmpty()) << c.what;
    }
}
