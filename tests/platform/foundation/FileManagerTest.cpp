/*
 * Exercises pf::FileManager and pf::DirectoryEnumerator against real files in a fresh temporary
 * folder for each test. It covers standard folder lookup, creating, copying, moving and removing
 * items, existence and attribute queries, comparing contents and listing folders. Most tests build
 * the same small tree with makeTree, then check the boolean or list result. Through expectError
 * they also check that a failure carries the foundation error domain, the expected code and the
 * path involved in its message. Links are made with raw symlink calls, so their stored destination
 * text is exactly what the tests expect back.
 */
#include <gtest/gtest.h>

#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/DirectoryEnumerator.h"
#include "platform/foundation/FileManager.h"
#include "tests/support/TestSupport.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <filesystem>

#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// All calls go to the shared default manager; no test here makes its own instance.
pf::FileManager& manager()
{
    return pf::FileManager::defaultManager();
}

void writeFile(const QString& path, const QByteArray& data)
{
    // Parent folders are made first, so a test can write nested paths in one call. A failed open
    // ends only this helper, as gtest fatal assertions return from the function they are in.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(data);
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    // A marker instead of an empty array, so a missing file never matches expected empty contents.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

void makeLink(const QString& destination, const QString& link)
{
    // symlink stores the destination text as given; a relative one resolves against the link's own
    // folder, not the current one.
    ASSERT_EQ(::symlink(QFile::encodeName(destination).constData(), QFile::encodeName(link).constData()), 0);
}

void expectError(const pf::Error& error, int code, const QString& path)
{
    EXPECT_EQ(error.domain(), pf::kPFFoundationErrorDomain);
    EXPECT_EQ(error.code(), code) << qPrintable(error.description());
    // Every failure must name its path in the localized message; the full description is printed
    // to help when a check fails.
    EXPECT_TRUE(error.localizedDescription().contains(path)) << qPrintable(error.description());
}

// Each test gets its own QTemporaryDir, which is removed with everything in it when the fixture
// ends.
class FileManagerTest : public ::testing::Test {
protected:
    QString path(const QString& name) const { return m_folder.filePath(name); }

    // A small tree with a nested file, an empty folder, a hidden file and a link.
    QString makeTree(const QString& name)
    {
        const QString root = path(name);
        writeFile(root + QStringLiteral("/a.txt"), "a");
        writeFile(root + QStringLiteral("/sub/b.txt"), "b");
        writeFile(root + QStringLiteral("/.hidden"), "h");
        QDir().mkpath(root + QStringLiteral("/empty"));
        // The link's destination is relative, so it keeps pointing at sub/b.txt in copies and
        // moved trees.
        makeLink(QStringLiteral("sub/b.txt"), root + QStringLiteral("/link"));
        return root;
    }

    QTemporaryDir m_folder;
};

// Three empty fixtures that only group the tests by subject in gtest output.
class FileManagerFolders : public FileManagerTest { };
class FileManagerItems : public FileManagerTest { };
class FileManagerListing : public FileManagerTest { };

} // namespace

TEST(FileManagerStandardFolders, ComeFromTheUsersFoldersAndAreCreatedOnRequest)
{
    const struct {
        pf::FileManager::SearchPath searchPath;
        QStandardPaths::StandardLocation location;
    } cases[] = {
        {pf::FileManager::SearchPath::ApplicationSupport, QStandardPaths::GenericDataLocation},
        {pf::FileManager::SearchPath::Documents, QStandardPaths::DocumentsLocation},
        {pf::FileManager::SearchPath::Pictures, QStandardPaths::PicturesLocation},
        {pf::FileManager::SearchPath::Caches, QStandardPaths::GenericCacheLocation},
    };
    for (const auto& c : cases) {
        const QString expected = QStandardPaths::writableLocation(c.location);
        SCOPED_TRACE(qPrintable(expected));
        // Checked before removeRecursively, so the removal can only touch folders inside the test
        // home folder.
        ASSERT_TRUE(expected.startsWith(quillory::test::homeFolder()));
        ASSERT_TRUE(QDir(expected).removeRecursively());

        pf::Error error;
        // With create false the path is reported but not made; the second call, with create true,
        // makes it. The path argument in the second call does not change the folder returned.
        EXPECT_EQ(manager().URLForDirectory(c.searchPath, {}, false, &error), expected);
        EXPECT_FALSE(QFileInfo::exists(expected));
        EXPECT_EQ(manager().URLForDirectory(c.searchPath, QStringLiteral("/some/document.qlry"), true, &error),
                  expected);
        EXPECT_TRUE(QFileInfo(expected).isDir());
    }
    EXPECT_EQ(manager().temporaryDirectory(), QDir::tempPath());
}

TEST_F(FileManagerFolders, CreateDirectoryAcceptsAnExistingFolderOnly)
{
    writeFile(path(QStringLiteral("file")), "x");
    QDir().mkpath(path(QStringLiteral("existing")));
    const struct {
        const char* path;
        bool intermediates;
        bool succeeds;
        int code;
    } cases[] = {
        {"existing", false, true, 0},
        {"existing", true, true, 0},
        {"new", false, true, 0},
        {"deep/er/still", true, true, 0},
        {"missing/child", false, false, pf::kErrorFileNotFound},
        {"file", false, false, pf::kErrorFileWriteExists},
        {"file", true, false, pf::kErrorFileWriteExists},
        {"file/child", true, false, pf::kErrorFileWriteExists},
    };
    // The cases run in order against one folder, so "new" and "deep/er/still" exist afterwards. A
    // file anywhere on the way gives kErrorFileWriteExists rather than being replaced, even as a
    // parent with intermediates on.
    for (const auto& c : cases) {
        const QString target = path(QLatin1String(c.path));
        SCOPED_TRACE(c.path);
        pf::Error error;
        EXPECT_EQ(manager().createDirectory(target, c.intermediates, &error), c.succeeds);
        if (c.succeeds) {
            EXPECT_TRUE(error.isNull());
            EXPECT_TRUE(QFileInfo(target).isDir());
        } else {
            expectError(error, c.code, target);
        }
    }
    // No failing case touched the file standing in the way.
    EXPECT_EQ(readFile(path(QStringLiteral("file"))), QByteArray("x"));
}

TEST_F(FileManagerItems, CopyItemCopiesTreesAndRefusesToOverwrite)
{
    const QString tree = makeTree(QStringLiteral("tree"));
    const QString copy = path(QStringLiteral("copy"));
    pf::Error error;
    ASSERT_TRUE(manager().copyItem(tree, copy, &error)) << qPrintable(error.description());
    // contentsEqual descends into both trees, so this also covers the hidden file, the nested file
    // and the link.
    EXPECT_TRUE(manager().contentsEqual(tree, copy));
    EXPECT_TRUE(QFileInfo(copy + QStringLiteral("/empty")).isDir());
    // The link is copied as a link with its destination text unchanged, not as the file it points
    // at.
    EXPECT_EQ(fs::read_symlink((copy + QStringLiteral("/link")).toStdString()), fs::path("sub/b.txt"));

    // A single file, and a link copied as a link.
    ASSERT_TRUE(manager().copyItem(tree + QStringLiteral("/a.txt"), path(QStringLiteral("a copy.txt")), &error));
    EXPECT_EQ(readFile(path(QStringLiteral("a copy.txt"))), QByteArray("a"));
    ASSERT_TRUE(manager().copyItem(tree + QStringLiteral("/link"), path(QStringLiteral("link copy")), &error));
    EXPECT_TRUE(QFileInfo(path(QStringLiteral("link copy"))).isSymLink());

    // An existing destination is left alone.
    writeFile(path(QStringLiteral("taken/keep.txt")), "keep");
    // A destination that already holds a folder is refused even though the two trees differ; the
    // listing shows nothing was merged into it.
    EXPECT_FALSE(manager().copyItem(tree, path(QStringLiteral("taken")), &error));
    expectError(error, pf::kErrorFileWriteExists, path(QStringLiteral("taken")));
    EXPECT_EQ(manager().contentsOfDirectory(path(QStringLiteral("taken")), false, nullptr),
              QStringList{path(QStringLiteral("taken/keep.txt"))});

    // Into itself it would never end; nothing is made.
    EXPECT_FALSE(manager().copyItem(tree, tree + QStringLiteral("/sub/inside"), &error));
    // The error names the source tree, and its code is the general write failure, not
    // kErrorFileWriteExists.
    expectError(error, pf::kErrorFileWrite, tree);
    EXPECT_FALSE(QFileInfo::exists(tree + QStringLiteral("/sub/inside")));

    EXPECT_FALSE(manager().copyItem(path(QStringLiteral("nothing")), path(QStringLiteral("x")), &error));
    expectError(error, pf::kErrorFileNotFound, path(QStringLiteral("nothing")));

    // A FIFO inside the tree cannot be copied; the half-made copy goes.
    ASSERT_EQ(::mkfifo(QFile::encodeName(tree + QStringLiteral("/sub/pipe")).constData(), 0600), 0);
    EXPECT_FALSE(manager().copyItem(tree, path(QStringLiteral("copy 2")), &error));
    EXPECT_TRUE(error.localizedDescription().contains(tree)) << qPrintable(error.description());
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("copy 2"))));
}

TEST_F(FileManagerItems, MoveItemRenamesAndRefusesToOverwrite)
{
    const QString tree = makeTree(QStringLiteral("tree"));
    const QString reference = path(QStringLiteral("reference"));
    // A reference copy is taken first, since after the move the original path no longer exists to
    // compare against.
    ASSERT_TRUE(manager().copyItem(tree, reference, nullptr));
    const QString moved = path(QStringLiteral("moved"));
    pf::Error error;
    ASSERT_TRUE(manager().moveItem(tree, moved, &error)) << qPrintable(error.description());
    EXPECT_FALSE(QFileInfo::exists(tree));
    EXPECT_TRUE(manager().contentsEqual(moved, reference));

    writeFile(path(QStringLiteral("other.txt")), "other");
    // Moving a file onto an existing file fails, and both files keep their bytes.
    EXPECT_FALSE(manager().moveItem(moved + QStringLiteral("/a.txt"), path(QStringLiteral("other.txt")), &error));
    expectError(error, pf::kErrorFileWriteExists, path(QStringLiteral("other.txt")));
    EXPECT_EQ(readFile(path(QStringLiteral("other.txt"))), QByteArray("other"));
    EXPECT_EQ(readFile(moved + QStringLiteral("/a.txt")), QByteArray("a"));

    // The tree was already moved away, so the source is missing and the error names it.
    EXPECT_FALSE(manager().moveItem(tree, path(QStringLiteral("again")), &error));
    expectError(error, pf::kErrorFileNotFound, tree);
}

TEST_F(FileManagerItems, RemoveItemRemovesTreesButNotWhatLinksPointAt)
{
    writeFile(path(QStringLiteral("outside/keep.txt")), "keep");
    const QString tree = makeTree(QStringLiteral("tree"));
    // One link inside the tree and one at top level both point at outside, whose file must survive
    // both removals.
    makeLink(path(QStringLiteral("outside")), tree + QStringLiteral("/sub/to outside"));
    makeLink(path(QStringLiteral("outside")), path(QStringLiteral("top link")));

    pf::Error error;
    ASSERT_TRUE(manager().removeItem(tree, &error)) << qPrintable(error.description());
    EXPECT_FALSE(QFileInfo::exists(tree));
    ASSERT_TRUE(manager().removeItem(path(QStringLiteral("top link")), &error));
    // isSymLink is used because exists() follows links and would still report the target folder.
    EXPECT_FALSE(QFileInfo(path(QStringLiteral("top link"))).isSymLink());
    EXPECT_EQ(readFile(path(QStringLiteral("outside/keep.txt"))), QByteArray("keep"));

    // A second removal of the same path fails with kErrorFileNotFound rather than succeeding
    // quietly.
    EXPECT_FALSE(manager().removeItem(tree, &error));
    expectError(error, pf::kErrorFileNotFound, tree);
}

TEST_F(FileManagerItems, FileExistsFollowsLinks)
{
    const QString tree = makeTree(QStringLiteral("tree"));
    makeLink(QStringLiteral("sub"), tree + QStringLiteral("/folder link"));
    makeLink(QStringLiteral("nowhere"), tree + QStringLiteral("/broken"));
    // Links are followed: a link to a file or folder reports its target's kind, and a dangling one
    // counts as missing.
    const struct {
        const char* name;
        bool exists;
        bool isDirectory;
    } cases[] = {
        {"a.txt", true, false},      {"sub", true, true},      {"link", true, false},
        {"folder link", true, true}, {"broken", false, false}, {"missing", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Seeded with the opposite of the expected value, so the check proves fileExists writes
        // the flag in every case, false included.
        bool isDirectory = !c.isDirectory;
        EXPECT_EQ(manager().fileExists(tree + u'/' + QLatin1String(c.name), &isDirectory), c.exists);
        EXPECT_EQ(isDirectory, c.isDirectory);
    }
    // An empty path reports nothing, and the isDirectory pointer can be left out.
    EXPECT_FALSE(manager().fileExists(QString()));
}

TEST_F(FileManagerItems, ContentsEqualComparesFilesLinksAndWholeTrees)
{
    const QString tree = makeTree(QStringLiteral("tree"));
    const QString copy = path(QStringLiteral("copy"));
    // "one" and "two" have the same length and differ only in the last byte, so a size check alone
    // could not tell them apart.
    writeFile(path(QStringLiteral("one")), "same size A");
    writeFile(path(QStringLiteral("two")), "same size B");
    writeFile(path(QStringLiteral("three")), "same size A");
    makeLink(QStringLiteral("one"), path(QStringLiteral("link one")));
    makeLink(QStringLiteral("two"), path(QStringLiteral("link two")));
    makeLink(QStringLiteral("one"), path(QStringLiteral("link one again")));

    EXPECT_TRUE(manager().contentsEqual(path(QStringLiteral("one")), path(QStringLiteral("three"))));
    EXPECT_FALSE(manager().contentsEqual(path(QStringLiteral("one")), path(QStringLiteral("two"))));
    EXPECT_TRUE(manager().contentsEqual(path(QStringLiteral("link one")), path(QStringLiteral("link one again"))));
    EXPECT_FALSE(manager().contentsEqual(path(QStringLiteral("link one")), path(QStringLiteral("link two"))));
    // At the top level, links are compared as links rather than through their targets, so a file
    // and a link to it differ.
    EXPECT_FALSE(manager().contentsEqual(path(QStringLiteral("one")), path(QStringLiteral("link one"))));
    EXPECT_FALSE(manager().contentsEqual(path(QStringLiteral("one")), tree));
    EXPECT_FALSE(manager().contentsEqual(path(QStringLiteral("one")), path(QStringLiteral("missing"))));

    // Trees: equal copies, then one difference at a time, each undone before the next.
    const struct {
        const char* change;
        std::function<void()> make;
    } differences[] = {
        {"a nested byte", [&] { writeFile(copy + QStringLiteral("/sub/b.txt"), "c"); }},
        {"an extra hidden file", [&] { writeFile(copy + QStringLiteral("/.extra"), ""); }},
        {"a missing empty folder", [&] { QDir(copy + QStringLiteral("/empty")).removeRecursively(); }},
        {"a link's destination",
         [&] {
             QFile::remove(copy + QStringLiteral("/link"));
             makeLink(QStringLiteral("a.txt"), copy + QStringLiteral("/link"));
         }},
        {"a file in place of a folder",
         [&] {
             QDir(copy + QStringLiteral("/empty")).removeRecursively();
             writeFile(copy + QStringLiteral("/empty"), "");
         }},
    };
    for (const auto& d : differences) {
        SCOPED_TRACE(d.change);
        // Each round rebuilds the copy from scratch, so only the one change made in that round
        // separates it from the tree.
        fs::remove_all(copy.toStdString());
        ASSERT_TRUE(manager().copyItem(tree, copy, nullptr));
        EXPECT_TRUE(manager().contentsEqual(tree, copy));
        d.make();
        EXPECT_FALSE(manager().contentsEqual(tree, copy));
        // Checked in both orders, since an extra item in the copy shows only when the copy's
        // entries are walked too.
        EXPECT_FALSE(manager().contentsEqual(copy, tree));
    }
}

TEST_F(FileManagerItems, AttributesDescribeTheItemItself)
{
    const QString tree = makeTree(QStringLiteral("tree"));
    writeFile(tree + QStringLiteral("/ten.bin"), "0123456789");
    const struct {
        const char* name;
        QString type;
    } cases[] = {
        {"ten.bin", pf::NSFileTypeRegular},
        {"sub", pf::NSFileTypeDirectory},
        {"link", pf::NSFileTypeSymbolicLink},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        pf::Error error;
        const QVariantMap attributes = manager().attributesOfItem(tree + u'/' + QLatin1String(c.name), &error);
        // Attributes describe the item itself: the link reports NSFileTypeSymbolicLink, not its
        // target's type. Further down, its size is the 9 bytes of its destination text
        // "sub/b.txt".
        EXPECT_EQ(attributes.value(pf::NSFileType).toString(), c.type) << qPrintable(error.description());
    }
    const QVariantMap file = manager().attributesOfItem(tree + QStringLiteral("/ten.bin"));
    EXPECT_EQ(file.value(pf::NSFileSize).toLongLong(), 10);
    EXPECT_EQ(file.value(pf::NSFileModificationDate).toDateTime(),
              QFileInfo(tree + QStringLiteral("/ten.bin")).lastModified());
    // A link's own size is its destination's length, not its target's size.
    EXPECT_EQ(manager().attributesOfItem(tree + QStringLiteral("/link")).value(pf::NSFileSize).toLongLong(),
              qlonglong(QByteArray("sub/b.txt").size()));

    pf::Error error;
    // A missing item gives an empty map together with the error.
    EXPECT_TRUE(manager().attributesOfItem(path(QStringLiteral("missing")), &error).isEmpty());
    expectError(error, pf::kErrorFileNotFound, path(QStringLiteral("missing")));
}

TEST_F(FileManagerListing, ContentsOfDirectoryIsShallowAndSorted)
{
    const QString tree = makeTree(QStringLiteral("tree"));
    writeFile(tree + QStringLiteral("/B.txt"), "");
    const auto in = [&tree](const QStringList& names) {
        QStringList paths;
        for (const QString& name : names)
            paths << tree + u'/' + name;
        return paths;
    };
    pf::Error error;
    // Results are full paths in case-sensitive name order, so "B.txt" sorts before "a.txt".
    // Passing true leaves out ".hidden"; passing false keeps it.
    EXPECT_EQ(manager().contentsOfDirectory(tree, true, &error),
              in({QStringLiteral("B.txt"), QStringLiteral("a.txt"), QStringLiteral("empty"), QStringLiteral("link"),
                  QStringLiteral("sub")}));
    EXPECT_EQ(manager().contentsOfDirectory(tree, false, &error),
              in({QStringLiteral(".hidden"), QStringLiteral("B.txt"), QStringLiteral("a.txt"), QStringLiteral("empty"),
                  QStringLiteral("link"), QStringLiteral("sub")}));
    EXPECT_TRUE(error.isNull());
    // An empty folder is not an error: the list is empty and the error stays null.
    EXPECT_TRUE(manager().contentsOfDirectory(tree + QStringLiteral("/empty"), true, &error).isEmpty());
    EXPECT_TRUE(error.isNull());

    // A file and a missing path both give an empty list. Only the error, which names the path,
    // tells them apart from an empty folder.
    for (const QString& bad : {tree + QStringLiteral("/a.txt"), tree + QStringLiteral("/missing")}) {
        SCOPED_TRACE(qPrintable(bad));
        pf::Error failure;
        EXPECT_TRUE(manager().contentsOfDirectory(bad, true, &failure).isEmpty());
        EXPECT_FALSE(failure.isNull());
        EXPECT_TRUE(failure.localizedDescription().contains(bad));
    }
}

TEST_F(FileManagerListing, EnumeratorWalksDepthFirstAndSkipsOnRequest)
{
    const QString tree = makeTree(QStringLiteral("tree"));
    writeFile(tree + QStringLiteral("/sub/deeper/c.txt"), "c");
    writeFile(tree + QStringLiteral("/.git/config"), "");
    makeLink(QStringLiteral("sub"), tree + QStringLiteral("/sub link"));
    // Returns each item relative to tree, with "/" added where the enumerator reports a folder. It
    // calls skipDescendants right after the named folder is returned.
    const auto walk = [&tree](bool includeHidden, const QString& skip) {
        pf::DirectoryEnumerator enumerator(tree, includeHidden);
        QStringList seen;
        // next() returns an empty string when the walk ends; isDirectory refers to the item just
        // returned.
        for (QString item = enumerator.next(); !item.isEmpty(); item = enumerator.next()) {
            const QString relative = item.mid(tree.size() + 1);
            seen << relative + (enumerator.isDirectory() ? QStringLiteral("/") : QString());
            if (relative == skip)
                enumerator.skipDescendants();
        }
        EXPECT_TRUE(enumerator.error().isNull());
        return seen;
    };
    // Siblings come in name order, with "sub" before "sub link" because it is a prefix, and each
    // folder's contents follow it at once. "sub link" points at a folder yet gets no slash and no
    // contents, so links are not followed.
    EXPECT_EQ(walk(false, {}),
              (QStringList{QStringLiteral("a.txt"), QStringLiteral("empty/"), QStringLiteral("link"),
                           QStringLiteral("sub/"), QStringLiteral("sub/b.txt"), QStringLiteral("sub/deeper/"),
                           QStringLiteral("sub/deeper/c.txt"), QStringLiteral("sub link")}));
    EXPECT_EQ(walk(false, QStringLiteral("sub")),
              (QStringList{QStringLiteral("a.txt"), QStringLiteral("empty/"), QStringLiteral("link"),
                           QStringLiteral("sub/"), QStringLiteral("sub link")}));
    // With hidden items included, the ".git" folder leads because "." sorts before letters.
    // Skipping "sub/deeper" drops only c.txt, and the walk goes on with "sub link".
    EXPECT_EQ(
        walk(true, QStringLiteral("sub/deeper")),
        (QStringList{QStringLiteral(".git/"), QStringLiteral(".git/config"), QStringLiteral(".hidden"),
                     QStringLiteral("a.txt"), QStringLiteral("empty/"), QStringLiteral("link"), QStringLiteral("sub/"),
                     QStringLiteral("sub/b.txt"), QStringLiteral("sub/deeper/"), QStringLiteral("sub link")}));

    // A missing root gives no items at all, and the reason is kept in error().
    pf::DirectoryEnumerator missing(path(QStringLiteral("missing")));
    EXPECT_TRUE(missing.next().isEmpty());
    expectError(missing.error(), pf::kErrorFileNotFound, path(QStringLiteral("missing")));
}

TEST_F(FileManagerListing, PackagesAreFoldersWithARegisteredExtension)
{
    pf::FileManager::registerPackageExtension(QStringLiteral("qlry"));
    pf::FileManager::registerPackageExtension(QStringLiteral("SymLibrary"));
    QDir().mkpath(path(QStringLiteral("Drawing.QLRY")));
    QDir().mkpath(path(QStringLiteral("Shapes.symlibrary")));
    QDir().mkpath(path(QStringLiteral("plain.folder")));
    QDir().mkpath(path(QStringLiteral("qlry")));
    writeFile(path(QStringLiteral("flat.qlry")), "not a folder");
    // Extensions match case-insensitively in both directions, and only a folder counts. A bare
    // folder named "qlry", a plain file with the extension and a missing path are not packages.
    EXPECT_TRUE(pf::FileManager::isPackage(path(QStringLiteral("Drawing.QLRY"))));
    EXPECT_TRUE(pf::FileManager::isPackage(path(QStringLiteral("Shapes.symlibrary"))));
    EXPECT_FALSE(pf::FileManager::isPackage(path(QStringLiteral("plain.folder"))));
    EXPECT_FALSE(pf::FileManager::isPackage(path(QStringLiteral("qlry"))));
    EXPECT_FALSE(pf::FileManager::isPackage(path(QStringLiteral("flat.qlry"))));
    EXPECT_FALSE(pf::FileManager::isPackage(path(QStringLiteral("missing.qlry"))));
}
