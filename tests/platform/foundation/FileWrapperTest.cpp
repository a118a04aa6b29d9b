/*
 * Tests pf::FileWrapper, which holds a tree of files, folders and links in memory and writes it to
 * disk or reads it back, along with writeDataAtomically and readData. Writes are judged by what
 * they leave: describeTree prints a folder as sorted lines, and entriesOf lists what lies beside
 * the target. A mixed old-and-new tree or a leftover temporary folder therefore shows as a
 * difference. Two static hooks steer writes: a failure injection, called with each path a write
 * handles, and a switch between exchanging names and moving the old package aside. TearDown resets
 * both.
 */
#include <gtest/gtest.h>

#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/Exception.h"
#include "platform/foundation/FileWrapper.h"

#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <filesystem>
#include <functional>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

QByteArray readFile(const QString& path)
{
    QFile file(path);
    // The marker makes an unreadable file differ from any expected contents, empty ones included.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

void writeFile(const QString& path, const QByteArray& data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(data);
}

// Every item under `root` as one line, without following links: "dir/", "file = bytes",
// "link -> destination".
QStringList describeTree(const QString& root)
{
    QStringList lines;
    const fs::path base(root.toStdString());
    // recursive_directory_iterator does not follow folder links by default, so a link shows as one
    // line with its destination. File contents are percent-encoded so that binary bytes, NUL
    // included, stay printable.
    for (const auto& entry : fs::recursive_directory_iterator(base)) {
        const QString relative = QString::fromStdString(entry.path().lexically_relative(base).string());
        if (entry.is_symlink())
            lines << relative + QStringLiteral(" -> ")
                    + QString::fromStdString(fs::read_symlink(entry.path()).string());
        else if (entry.is_directory())
            lines << relative + u'/';
        else
            lines << relative + QStringLiteral(" = ")
                    + QString::fromLatin1(readFile(QString::fromStdString(entry.path().string())).toPercentEncoding());
    }
    // Sorted so the result does not depend on the order in which the file system returns entries.
    lines.sort();
    return lines;
}

QStringList entriesOf(const QString& folder)
{
    // Hidden and system entries are included, so a leftover temporary folder or moved-aside
    // package cannot escape the comparison.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// The document package most tests write: nested folders, an empty folder, binary data and links.
pf::FileWrapperRef samplePackage()
{
    auto images = pf::FileWrapper::directory();
    // The explicit length keeps all seven bytes; the char constructor alone would stop at the NUL.
    images->addRegularFile(QByteArray("\x89PNG\0\1\2", 7), QStringLiteral("a.png"));
    images->addRegularFile(QByteArray("second"), QStringLiteral("b.png"));
    // A link wrapper has no name of its own, so it gets a preferred one before being added, as the
    // two folders do.
    auto current = pf::FileWrapper::symbolicLink(QStringLiteral("a.png"));
    current->setPreferredFilename(QStringLiteral("current"));
    images->addFileWrapper(current);
    images->setPreferredFilename(QStringLiteral("Images"));

    // The root gets no name here; writeToPath takes the target path as given.
    auto root = pf::FileWrapper::directory();
    root->addRegularFile(QByteArray("<plist/>"), QStringLiteral("index.plist"));
    auto quickLook = pf::FileWrapper::directory();
    quickLook->setPreferredFilename(QStringLiteral("QuickLook"));
    root->addFileWrapper(quickLook);
    root->addFileWrapper(images);
    return root;
}

const QStringList kSamplePackageTree = {
    QStringLiteral("Images/"),
    QStringLiteral("Images/a.png = %89PNG%00%01%02"),
    QStringLiteral("Images/b.png = second"),
    QStringLiteral("Images/current -> a.png"),
    QStringLiteral("QuickLook/"),
    QStringLiteral("index.plist = %3Cplist%2F%3E"),
};

// The old package that replacing must either keep whole or remove whole.
void makeOldPackage(const QString& path)
{
    // Removed first, so each call starts from the same old tree whatever an earlier case left.
    fs::remove_all(path.toStdString());
    writeFile(path + QStringLiteral("/old.txt"), "old");
    // Shares Images/a.png with the sample package, so a write that mixed the two trees would show
    // in describeTree.
    writeFile(path + QStringLiteral("/Images/a.png"), "old image");
}

const QStringList kOldPackageTree = {
    QStringLiteral("Images/"),
    QStringLiteral("Images/a.png = old%20image"),
    QStringLiteral("old.txt = old"),
};

class TemporaryFolderTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        // Both hooks are static, so they are reset here; otherwise one test's injection would
        // reach the next.
        pf::FileWrapper::setFailureInjectionForTesting(nullptr);
        pf::FileWrapper::setRenameExchangeEnabledForTesting(true);
    }
    QString path(const QString& name) const { return m_folder.filePath(name); }
    QString folder() const { return m_folder.path(); }

    QTemporaryDir m_folder;
};

class FileWrapperWrite : public TemporaryFolderTest { };
class FileWrapperRead : public TemporaryFolderTest { };
class AtomicWrite : public TemporaryFolderTest { };

} // namespace

TEST_F(FileWrapperWrite, NestedPackageRoundTripsWithEmptyFolderAndLink)
{
    const QString target = path(QStringLiteral("doc.qlry"));
    QStringList written;
    // The hook sees every path the write touches; returning false never fails the write, so here
    // it only records the paths.
    pf::FileWrapper::setFailureInjectionForTesting([&written](const QString& item) {
        written << item;
        return false;
    });

    pf::Error error;
    ASSERT_TRUE(samplePackage()->writeToPath(target, 0, &error)) << qPrintable(error.description());
    EXPECT_EQ(describeTree(target), kSamplePackageTree);
    EXPECT_EQ(entriesOf(folder()), QStringList{QStringLiteral("doc.qlry")});
    // The tree was built in one temporary folder beside the target.
    const QRegularExpression temporary(u'^' + QRegularExpression::escape(target)
                                       + QStringLiteral("\\.tmp-[A-Za-z0-9]{6}/"));
    // The final step reports the target itself; the other six are the six items of the sample
    // tree. Worked: each must start with ".../doc.qlry.tmp-", then six letters or digits and a
    // slash.
    written.removeAll(target);
    ASSERT_EQ(written.size(), 6);
    for (const QString& item : written)
        EXPECT_TRUE(temporary.match(item).hasMatch()) << qPrintable(item);

    const pf::FileWrapperRef read = pf::FileWrapper::readFromPath(target, &error);
    ASSERT_TRUE(read) << qPrintable(error.description());
    EXPECT_TRUE(read->isDirectory());
    // A read wrapper takes its name from the last component of the path.
    EXPECT_EQ(read->filename(), QStringLiteral("doc.qlry"));
    EXPECT_EQ(read->filenameWithoutExtension(), QStringLiteral("doc"));
    // Children come in case-sensitive name order, uppercase first.
    EXPECT_EQ(read->fileWrappers().keys(),
              (QStringList{QStringLiteral("Images"), QStringLiteral("QuickLook"), QStringLiteral("index.plist")}));
    const pf::FileWrapperRef quickLook = read->fileWrappers().value(QStringLiteral("QuickLook"));
    EXPECT_TRUE(quickLook->isDirectory());
    EXPECT_TRUE(quickLook->fileWrappers().isEmpty());
    const auto images = read->fileWrappers().value(QStringLiteral("Images"))->fileWrappers();
    ASSERT_EQ(images.size(), 3);
    EXPECT_TRUE(images.value(QStringLiteral("a.png"))->isRegularFile());
    EXPECT_EQ(images.value(QStringLiteral("a.png"))->regularFileContents(), QByteArray("\x89PNG\0\1\2", 7));
    EXPECT_EQ(images.value(QStringLiteral("a.png"))->filename(), QStringLiteral("a.png"));
    EXPECT_TRUE(images.value(QStringLiteral("current"))->isSymbolicLink());
    EXPECT_EQ(images.value(QStringLiteral("current"))->symbolicLinkDestination(), QStringLiteral("a.png"));

    // What was read writes back to the same tree.
    const QString copy = path(QStringLiteral("copy.qlry"));
    // Writing what was read gives the same lines again, so reading loses nothing describeTree can
    // see.
    ASSERT_TRUE(read->writeToPath(copy, 0, &error)) << qPrintable(error.description());
    EXPECT_EQ(describeTree(copy), kSamplePackageTree);
}

TEST_F(FileWrapperWrite, ReplacesAnExistingPackageWhole)
{
    const QString target = path(QStringLiteral("doc.qlry"));
    for (bool exchange : {true, false}) {
        SCOPED_TRACE(exchange ? "exchanging names" : "moving the old package aside");
        // Both ways of putting the new package in place run over an existing old one; neither may
        // leave the old tree or a temporary folder beside the target.
        pf::FileWrapper::setRenameExchangeEnabledForTesting(exchange);
        makeOldPackage(target);
        pf::Error error;
        ASSERT_TRUE(samplePackage()->writeToPath(target, 0, &error)) << qPrintable(error.description());
        EXPECT_EQ(describeTree(target), kSamplePackageTree);
        EXPECT_EQ(entriesOf(folder()), QStringList{QStringLiteral("doc.qlry")});
    }
}

TEST_F(FileWrapperWrite, InterruptedWriteLeavesTheOldPackageWhole)
{
    const QString target = path(QStringLiteral("doc.qlry"));
    // Each case fails at one item, from deep in the new tree to the final rename onto the target.
    // The two target cases differ only in whether the old package was exchanged or moved aside
    // first.
    const struct {
        const char* where;
        bool exchange;
        std::function<bool(const QString&)> failAt;
    } cases[] = {
        {"a file deep in the new tree", true, [](const QString& p) { return p.endsWith(u"/Images/b.png"); }},
        {"a link", true, [](const QString& p) { return p.endsWith(u"/Images/current"); }},
        {"an empty folder", true, [](const QString& p) { return p.endsWith(u"/QuickLook"); }},
        {"the exchange", true, [target](const QString& p) { return p == target; }},
        {"moving in after the old one went aside", false, [target](const QString& p) { return p == target; }},
        {"a file, without exchange", false, [](const QString& p) { return p.endsWith(u"/index.plist"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        makeOldPackage(target);
        pf::FileWrapper::setRenameExchangeEnabledForTesting(c.exchange);
        pf::FileWrapper::setFailureInjectionForTesting(c.failAt);
        pf::Error error;
        EXPECT_FALSE(samplePackage()->writeToPath(target, 0, &error));
        EXPECT_EQ(error.domain(), pf::kPFFoundationErrorDomain);
        EXPECT_EQ(error.code(), pf::kErrorFileWrite);
        EXPECT_TRUE(error.localizedDescription().contains(target)) << qPrintable(error.description());
        // The old tree is whole and nothing else lies beside it, whatever step failed.
        EXPECT_EQ(describeTree(target), kOldPackageTree);
        EXPECT_EQ(entriesOf(folder()), QStringList{QStringLiteral("doc.qlry")});
    }

    // With nothing there before, a failed write leaves nothing.
    fs::remove_all(target.toStdString());
    pf::FileWrapper::setFailureInjectionForTesting([](const QString& p) { return p.endsWith(u"/b.png"); });
    // A null error pointer is accepted; only the result and the empty folder are checked.
    EXPECT_FALSE(samplePackage()->writeToPath(target, 0, nullptr));
    EXPECT_EQ(entriesOf(folder()), QStringList());
}

// What writes killed part way left beside a package goes at the next write of that package:
// only its own "<name>.tmp-XXXXXX" folders, never one a write still running holds, another
// file's, a name of another shape or the old contents moved aside.
TEST_F(FileWrapperWrite, LeftoversOfKilledWritesGoAtTheNextWrite)
{
    const QString target = path(QStringLiteral("doc.qlry"));
    // Worked: "Ab3xY9" is six letters and digits after ".tmp-", the shape a write makes, so it is
    // the one leftover to go. Each kept name differs in one way: seven or three characters,
    // ".old-", another file's name, or a held lock.
    const QString killed = target + QStringLiteral(".tmp-Ab3xY9"), held = target + QStringLiteral(".tmp-held01");
    const QStringList kept = {QStringLiteral("doc.qlry.tmp-Ab3xY9x"), QStringLiteral("doc.qlry.tmp-Ab3"),
                              QStringLiteral("doc.qlry.old-Ab3xY9"), QStringLiteral("other.qlry.tmp-Ab3xY9"),
                              QStringLiteral("doc.qlry.tmp-held01")};
    writeFile(killed + QStringLiteral("/VN_Content.drawing"), QByteArray(4096, 'x'));
    for (const QString& name : kept)
        writeFile(path(name) + QStringLiteral("/part"), "part");
    // A write in progress holds its folder locked.
    const int holder = ::open(QFile::encodeName(held).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);

    // Nothing goes while the file itself is missing: a leftover may be its only copy.
    EXPECT_EQ(pf::FileWrapper::removeLeftoverWrites(target), 0);
    EXPECT_TRUE(QFileInfo::exists(killed));

    pf::Error error;
    ASSERT_TRUE(samplePackage()->writeToPath(target, 0, &error)) << qPrintable(error.description());
    EXPECT_FALSE(QFileInfo::exists(killed));
    QStringList expected = kept;
    expected.append(QStringLiteral("doc.qlry"));
    expected.sort();
    // Both lists are sorted, so the check ignores listing order; the write's own temporary folder
    // is not among them.
    QStringList entries = entriesOf(folder());
    entries.sort();
    EXPECT_EQ(entries, expected);

    // Once its write has ended, the held one goes too.
    ::close(holder);
    // Closing the descriptor releases the lock, so this call removes exactly the held folder.
    EXPECT_EQ(pf::FileWrapper::removeLeftoverWrites(target), 1);
    EXPECT_FALSE(QFileInfo::exists(held));
}

TEST_F(FileWrapperWrite, ReadOnlyParentFolderFailsAndChangesNothing)
{
    const QString parent = path(QStringLiteral("locked"));
    const QString package = parent + QStringLiteral("/doc.qlry");
    const QString file = parent + QStringLiteral("/notes.txt");
    makeOldPackage(package);
    writeFile(file, "old notes");
    // Read and search only: items inside stay readable, but none can be created, renamed or
    // removed in the folder.
    ASSERT_TRUE(QFile::setPermissions(parent, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    // Restores write permission on any exit, so the temporary folder can be removed at teardown.
    auto unlock = qScopeGuard([&] {
        QFile::setPermissions(parent, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    });

    bool enforced = false;
    pf::Error packageError;
    pf::Error fileError;
    // These start as the opposite of what is expected, so a lambda that returned early would fail
    // the checks.
    bool packageWritten = true;
    bool fileWritten = true;
    quillory::test::runWithoutPermissionOverride([&] {
        // A folder made despite the mode means permissions are not enforced here, and the test is
        // skipped.
        enforced = ::mkdir(QFile::encodeName(parent + QStringLiteral("/probe")).constData(), 0777) != 0;
        if (!enforced)
            return;
        packageWritten = samplePackage()->writeToPath(package, 0, &packageError);
        fileWritten = pf::FileWrapper::regularFile("new notes")->writeToPath(file, 0, &fileError);
    });
    if (!enforced)
        GTEST_SKIP() << "this system does not enforce folder permissions";

    EXPECT_FALSE(packageWritten);
    // Both writes fail with kErrorFileWriteNoPermission, the package and the single file alike.
    EXPECT_EQ(packageError.code(), pf::kErrorFileWriteNoPermission);
    EXPECT_TRUE(packageError.localizedDescription().contains(package)) << qPrintable(packageError.description());
    EXPECT_FALSE(fileWritten);
    EXPECT_EQ(fileError.code(), pf::kErrorFileWriteNoPermission);
    EXPECT_TRUE(fileError.localizedDescription().contains(file)) << qPrintable(fileError.description());
    // The system's error stays underneath, for alerts that show its code and reason.
    EXPECT_EQ(fileError.underlyingError().code(), EACCES);
    EXPECT_EQ(fileError.underlyingError().domain(), pf::kPFPosixErrorDomain);
    EXPECT_EQ(describeTree(package), kOldPackageTree);
    EXPECT_EQ(readFile(file), QByteArray("old notes"));
    // Neither the probe nor any temporary folder was left in the parent.
    EXPECT_EQ(entriesOf(parent), (QStringList{QStringLiteral("doc.qlry"), QStringLiteral("notes.txt")}));
}

// A package made read-only is refused (as QSaveFile refuses a read-only file) and left as it was.
// One whose inside alone is read-only is replaced, and nothing of the old one stays beside it.
TEST_F(FileWrapperWrite, ReadOnlyPackageIsRefusedAndAReadOnlyInsideIsReplacedWhole)
{
    const QString locked = path(QStringLiteral("locked.qlry"));
    const QString inside = path(QStringLiteral("inside.qlry"));
    const QFileDevice::Permissions readable = QFileDevice::ReadOwner | QFileDevice::ExeOwner;
    const QFileDevice::Permissions open = readable | QFileDevice::WriteOwner;
    makeOldPackage(locked);
    makeOldPackage(inside);
    // locked.qlry is read-only itself and in its Images folder; inside.qlry is read-only only in
    // its Images folder.
    const QStringList readOnly = {locked, locked + QStringLiteral("/Images"), inside + QStringLiteral("/Images")};
    for (const QString& folder : readOnly)
        ASSERT_TRUE(QFile::setPermissions(folder, readable));
    auto unlock = qScopeGuard([&] {
        for (const QString& folder : readOnly)
            QFile::setPermissions(folder, open);
    });

    bool enforced = false;
    pf::Error lockedError;
    pf::Error insideError;
    bool lockedWritten = true;
    bool insideWritten = false;
    quillory::test::runWithoutPermissionOverride([&] {
        // AT_EACCESS checks with the effective ids, the ones the write will use.
        enforced = ::faccessat(AT_FDCWD, QFile::encodeName(locked).constData(), W_OK, AT_EACCESS) != 0;
        if (!enforced)
            return;
        lockedWritten = samplePackage()->writeToPath(locked, 0, &lockedError);
        insideWritten = samplePackage()->writeToPath(inside, 0, &insideError);
    });
    if (!enforced)
        GTEST_SKIP() << "this system does not enforce permissions";

    EXPECT_FALSE(lockedWritten);
    EXPECT_EQ(lockedError.code(), pf::kErrorFileWriteNoPermission);
    EXPECT_TRUE(lockedError.localizedDescription().contains(locked)) << qPrintable(lockedError.description());
    EXPECT_EQ(describeTree(locked), kOldPackageTree);
    EXPECT_TRUE(insideWritten) << qPrintable(insideError.description());
    // Removing the old inside.qlry/Images/a.png needs write permission on Images, yet the new tree
    // is in place and the listing shows nothing of the old package left.
    EXPECT_EQ(describeTree(inside), kSamplePackageTree);
    EXPECT_EQ(entriesOf(folder()), (QStringList{QStringLiteral("inside.qlry"), QStringLiteral("locked.qlry")}));
}

TEST_F(FileWrapperWrite, TreeHoldingAHostileNameIsNotWritten)
{
    const QString target = path(QStringLiteral("doc.qlry"));
    makeOldPackage(target);
    // The NUL name is built with an explicit length, since a NUL ends a C string.
    const QString hostile[] = {QString(),
                               QStringLiteral("."),
                               QStringLiteral(".."),
                               QStringLiteral("../escape"),
                               QStringLiteral("a/b"),
                               QString::fromUtf16(u"nul\0name", 8)};
    for (const QString& name : hostile) {
        SCOPED_TRACE(qPrintable(name));
        // Deep inside the tree, beside good names, so that a writer that checks as it goes would
        // already have written something.
        auto inner = pf::FileWrapper::directory({{QStringLiteral("good.txt"), pf::FileWrapper::regularFile("x")},
                                                 {name, pf::FileWrapper::regularFile("escaped")}});
        auto root = pf::FileWrapper::directory(
            {{QStringLiteral("a.txt"), pf::FileWrapper::regularFile("a")}, {QStringLiteral("sub"), inner}});
        pf::Error error;
        EXPECT_FALSE(root->writeToPath(target, 0, &error));
        EXPECT_EQ(error.code(), pf::kErrorFileWriteInvalidFileName);
        EXPECT_TRUE(error.localizedDescription().contains(target)) << qPrintable(error.description());
        // The old package and the listing stay as they were, so every name is checked before the
        // first item is written.
        EXPECT_EQ(describeTree(target), kOldPackageTree);
        EXPECT_EQ(entriesOf(folder()), QStringList{QStringLiteral("doc.qlry")});
    }

    // Targets that name no item of their own. Run from a scratch folder, so that a writer
    // that took them for the current folder could only replace that.
    const QString scratch = path(QStringLiteral("cwd"));
    writeFile(scratch + QStringLiteral("/keep.txt"), "keep");
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(scratch));
    auto restore = qScopeGuard([&previous] { QDir::setCurrent(previous); });
    // Worked: "keep.txt/.." resolves to the scratch folder itself, "/" to the root, and "" or "."
    // to the current folder, so none names an item of its own.
    for (const QString& bad : {QString(), QStringLiteral("."), QStringLiteral("keep.txt/.."), QStringLiteral("/")}) {
        SCOPED_TRACE(qPrintable(bad));
        pf::Error error;
        EXPECT_FALSE(samplePackage()->writeToPath(bad, 0, &error));
        EXPECT_EQ(error.code(), pf::kErrorFileWriteInvalidFileName);
    }
    EXPECT_EQ(entriesOf(scratch), QStringList{QStringLiteral("keep.txt")});
}

TEST_F(FileWrapperWrite, NameUpdatingSetsTheNamesWritten)
{
    // The same target is written twice, the second write replacing the first.
    for (int options : {0, int(pf::kFileWrapperWritingWithNameUpdating)}) {
        SCOPED_TRACE(options);
        auto child = pf::FileWrapper::regularFile("x");
        auto root = pf::FileWrapper::directory({{QStringLiteral("a.txt"), child}});
        child->setFilename(QStringLiteral("stale.txt"));
        root->setFilename(QStringLiteral("stale.qlry"));
        ASSERT_TRUE(root->writeToPath(path(QStringLiteral("doc.qlry")), options, nullptr));
        // Only with name updating do child and root take the names they were written under: the
        // child its key, the root the last component of the path.
        EXPECT_EQ(child->filename(), options ? QStringLiteral("a.txt") : QStringLiteral("stale.txt"));
        EXPECT_EQ(root->filename(), options ? QStringLiteral("doc.qlry") : QStringLiteral("stale.qlry"));
    }
}

TEST_F(FileWrapperWrite, RegularFileAndLinkWrappersReplaceTheirTargets)
{
    const QString file = path(QStringLiteral("image.png"));
    writeFile(file, "old");
    ASSERT_TRUE(
        pf::FileWrapper::regularFile("new")->writeToPath(file, pf::kFileWrapperWritingWithNameUpdating, nullptr));
    EXPECT_EQ(readFile(file), QByteArray("new"));

    // Failing at the target path leaves the file with its previous contents.
    pf::FileWrapper::setFailureInjectionForTesting([file](const QString& p) { return p == file; });
    EXPECT_FALSE(pf::FileWrapper::regularFile("newer")->writeToPath(file, 0, nullptr));
    EXPECT_EQ(readFile(file), QByteArray("new"));
    pf::FileWrapper::setFailureInjectionForTesting(nullptr);

    const QString link = path(QStringLiteral("link"));
    writeFile(link, "a file where the link goes");
    pf::Error error;
    // A link wrapper replaces a regular file at its path, and the listing shows no temporary file
    // left.
    ASSERT_TRUE(pf::FileWrapper::symbolicLink(QStringLiteral("image.png"))->writeToPath(link, 0, &error))
        << qPrintable(error.description());
    EXPECT_EQ(fs::read_symlink(link.toStdString()), fs::path("image.png"));
    EXPECT_EQ(entriesOf(folder()), (QStringList{QStringLiteral("image.png"), QStringLiteral("link")}));

    // A missing parent folder gives kErrorFileNotFound, as it does for writeDataAtomically.
    EXPECT_FALSE(pf::FileWrapper::regularFile("x")->writeToPath(path(QStringLiteral("missing/x")), 0, &error));
    EXPECT_EQ(error.code(), pf::kErrorFileNotFound);
}

TEST(FileWrapperNames, HostileNamesAreNotAdded)
{
    auto root = pf::FileWrapper::directory();
    const QString hostile[] = {QString(),
                               QStringLiteral("."),
                               QStringLiteral(".."),
                               QStringLiteral("../x"),
                               QStringLiteral("a/b"),
                               QStringLiteral("/etc"),
                               QString::fromUtf16(u"a\0b", 3)};
    for (const QString& name : hostile) {
        SCOPED_TRACE(qPrintable(name));
        EXPECT_FALSE(pf::FileWrapper::isValidFilename(name));
        // A refused name gives an empty string instead of the name used, whether it is given
        // directly or as a preferred name.
        EXPECT_EQ(root->addRegularFile("x", name), QString());
        auto folder = pf::FileWrapper::directory();
        folder->setPreferredFilename(name);
        EXPECT_EQ(root->addFileWrapper(folder), QString());
    }
    EXPECT_TRUE(root->fileWrappers().isEmpty());
    // Leading and trailing dots and inner spaces do not by themselves make a name invalid.
    EXPECT_TRUE(pf::FileWrapper::isValidFilename(QStringLiteral("..dots.. and spaces")));
}

TEST(FileWrapperNames, TakenNamesAreNumberedKeepingTheExtension)
{
    // Worked: a number goes before the last extension, so "archive.tar.gz" becomes "archive.tar
    // 2.gz". A leading dot, as in ".hidden", is not an extension, so the number goes at the end.
    const struct {
        QString preferred;
        QStringList names;
    } cases[] = {
        {QStringLiteral("image.png"),
         {QStringLiteral("image.png"), QStringLiteral("image 2.png"), QStringLiteral("image 3.png")}},
        {QStringLiteral("README"), {QStringLiteral("README"), QStringLiteral("README 2"), QStringLiteral("README 3")}},
        {QStringLiteral(".hidden"),
         {QStringLiteral(".hidden"), QStringLiteral(".hidden 2"), QStringLiteral(".hidden 3")}},
        {QStringLiteral("archive.tar.gz"),
         {QStringLiteral("archive.tar.gz"), QStringLiteral("archive.tar 2.gz"), QStringLiteral("archive.tar 3.gz")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(qPrintable(c.preferred));
        auto root = pf::FileWrapper::directory();
        for (const QString& expected : c.names) {
            auto child = pf::FileWrapper::regularFile(expected.toUtf8());
            child->setPreferredFilename(c.preferred);
            EXPECT_EQ(root->addFileWrapper(child), expected);
            EXPECT_EQ(child->filename(), expected);
            // The preferred name stays as asked; only filename takes the number.
            EXPECT_EQ(child->preferredFilename(), c.preferred);
            EXPECT_EQ(root->fileWrappers().value(expected), child);
        }
    }

    // A freed name is used again; a child already present keeps its name.
    auto root = pf::FileWrapper::directory();
    auto first = pf::FileWrapper::regularFile("1");
    first->setPreferredFilename(QStringLiteral("a.txt"));
    root->addFileWrapper(first);
    EXPECT_EQ(root->addRegularFile("2", QStringLiteral("a.txt")), QStringLiteral("a 2.txt"));
    // Adding a child already present returns its current name and adds no second entry.
    EXPECT_EQ(root->addFileWrapper(first), QStringLiteral("a.txt"));
    root->removeFileWrapper(first);
    EXPECT_EQ(root->fileWrappers().keys(), QStringList{QStringLiteral("a 2.txt")});
    // Removing first freed "a.txt", so the next file gets it without a number.
    EXPECT_EQ(root->addRegularFile("3", QStringLiteral("a.txt")), QStringLiteral("a.txt"));
    // Without a preferred name the file name is used.
    auto named = pf::FileWrapper::regularFile("4");
    named->setFilename(QStringLiteral("b.txt"));
    EXPECT_EQ(root->addFileWrapper(named), QStringLiteral("b.txt"));
}

TEST(FileWrapperNames, CyclesAndMisuseAreRefused)
{
    auto outer = pf::FileWrapper::directory();
    auto inner = pf::FileWrapper::directory();
    inner->setPreferredFilename(QStringLiteral("inner"));
    outer->setPreferredFilename(QStringLiteral("outer"));
    ASSERT_EQ(outer->addFileWrapper(inner), QStringLiteral("inner"));
    // Refused because outer already holds inner, which would make a cycle; adding outer to itself
    // is refused the same way.
    EXPECT_EQ(inner->addFileWrapper(outer), QString());
    EXPECT_EQ(outer->addFileWrapper(outer), QString());
    EXPECT_TRUE(inner->fileWrappers().isEmpty());

    auto file = pf::FileWrapper::regularFile("x");
    // Adding to a non-folder throws, as does adding a null wrapper; accessors of the wrong kind
    // return empty values instead.
    EXPECT_THROW(file->addRegularFile("y", QStringLiteral("y")), pf::InternalInconsistencyException);
    EXPECT_THROW(outer->addFileWrapper(nullptr), pf::InvalidArgumentException);
    EXPECT_TRUE(file->fileWrappers().isEmpty());
    EXPECT_TRUE(file->symbolicLinkDestination().isEmpty());
    EXPECT_TRUE(pf::FileWrapper::directory()->regularFileContents().isEmpty());
}

TEST_F(FileWrapperRead, LinksAreReadAsLinksAndNeverFollowed)
{
    const QString package = path(QStringLiteral("doc.qlry"));
    writeFile(path(QStringLiteral("outside/secret.txt")), "secret");
    writeFile(package + QStringLiteral("/inside.txt"), "inside");
    const struct {
        const char* name;
        const char* destination;
    } links[] = {
        {"escape", "../outside"}, // out of the package
        {"absolute", "/"}, // to the root
        {"self", "."}, // a cycle through the package itself
        {"ping", "pong"},
        {"pong", "ping"}, // a cycle of links
        {"dangling", "nowhere"},
    };
    // Destinations are written as raw text, so the read must return exactly these strings.
    for (const auto& link : links)
        ASSERT_EQ(::symlink(link.destination, QFile::encodeName(package + u'/' + QLatin1String(link.name)).constData()),
                  0);

    pf::Error error;
    const pf::FileWrapperRef read = pf::FileWrapper::readFromPath(package, &error);
    ASSERT_TRUE(read) << qPrintable(error.description());
    // Six links plus inside.txt: each link is one entry, none expanded into what it points at.
    EXPECT_EQ(read->fileWrappers().size(), 7);
    for (const auto& link : links) {
        SCOPED_TRACE(link.name);
        const pf::FileWrapperRef wrapper = read->fileWrappers().value(QLatin1String(link.name));
        ASSERT_TRUE(wrapper);
        // If followed, "self", "ping" and "pong" would loop and "escape" would reach the outside
        // file; as links they read as plain destination text.
        EXPECT_TRUE(wrapper->isSymbolicLink());
        EXPECT_EQ(wrapper->symbolicLinkDestination(), QLatin1String(link.destination));
        EXPECT_TRUE(wrapper->fileWrappers().isEmpty());
        EXPECT_TRUE(wrapper->regularFileContents().isEmpty());
    }
    EXPECT_EQ(read->fileWrappers().value(QStringLiteral("inside.txt"))->regularFileContents(), QByteArray("inside"));

    // A link given as the path itself is a link too.
    const pf::FileWrapperRef escape = pf::FileWrapper::readFromPath(package + QStringLiteral("/escape"), &error);
    ASSERT_TRUE(escape);
    EXPECT_TRUE(escape->isSymbolicLink());
}

TEST_F(FileWrapperRead, UnreadableItemsFailNamingThePath)
{
    pf::Error error;
    const QString missing = path(QStringLiteral("missing.qlry"));
    // A missing package returns a null wrapper.
    EXPECT_FALSE(pf::FileWrapper::readFromPath(missing, &error));
    EXPECT_EQ(error.code(), pf::kErrorFileNotFound);
    EXPECT_TRUE(error.localizedDescription().contains(missing));

    // A FIFO would block a reader that opened it; reading must fail at once instead.
    const QString package = path(QStringLiteral("doc.qlry"));
    writeFile(package + QStringLiteral("/a.txt"), "a");
    const QString fifo = package + QStringLiteral("/sub/pipe");
    QDir().mkpath(QFileInfo(fifo).absolutePath());
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // The error names the FIFO itself, not only the package that holds it.
    EXPECT_FALSE(pf::FileWrapper::readFromPath(package, &error));
    EXPECT_EQ(error.code(), pf::kErrorFileRead);
    EXPECT_TRUE(error.localizedDescription().contains(fifo)) << qPrintable(error.description());
}

TEST_F(FileWrapperRead, TooDeeplyNestedTreeFails)
{
    // Deeper than any package, built through descriptors because the path would be too long.
    const QString package = path(QStringLiteral("deep"));
    ASSERT_TRUE(QDir().mkpath(package));
    // fd always refers to the deepest folder made so far. Each level is created and opened
    // relative to it, and the previous descriptor is closed once the next is open.
    int fd = ::open(QFile::encodeName(package).constData(), O_RDONLY | O_DIRECTORY);
    for (int level = 0; level < 300; ++level) {
        ASSERT_EQ(::mkdirat(fd, "d", 0777), 0);
        const int next = ::openat(fd, "d", O_RDONLY | O_DIRECTORY);
        ::close(fd);
        fd = next;
        ASSERT_GE(fd, 0);
    }
    ::close(fd);
    pf::Error error;
    EXPECT_FALSE(pf::FileWrapper::readFromPath(package, &error));
    // Depth beyond what the reader accepts is reported as a corrupt file, not as a read error.
    EXPECT_EQ(error.code(), pf::kErrorFileReadCorrupt);
    // Removed here so the deep tree is gone before the fixture's cleanup.
    fs::remove_all(package.toStdString());
}

TEST_F(AtomicWrite, WritesReplacesAndReadsBack)
{
    const QString file = path(QStringLiteral("data.bin"));
    // Twelve bytes with an inner NUL and a 0xff, given by length so that none are lost.
    const QByteArray data("binary\0data\xff", 12);
    pf::Error error;
    ASSERT_TRUE(pf::writeDataAtomically(data, file, &error)) << qPrintable(error.description());
    // The mapped and the plain read both return the same bytes.
    for (bool mapped : {false, true}) {
        SCOPED_TRACE(mapped);
        EXPECT_EQ(pf::readData(file, mapped, &error), data);
    }
    ASSERT_TRUE(pf::writeDataAtomically(QByteArray(), file, &error));
    // An empty file reads as an empty but non-null array, so it can be told apart from a failed
    // read, which returns null.
    const QByteArray empty = pf::readData(file, true, &error);
    EXPECT_TRUE(empty.isEmpty());
    EXPECT_FALSE(empty.isNull());
    // No temporary file is left beside the target after the two writes.
    EXPECT_EQ(entriesOf(folder()), QStringList{QStringLiteral("data.bin")});
}

// Large files are read in pieces into memory made ready ahead: every byte comes back in place.
TEST_F(AtomicWrite, LargeFilesReadBackWhole)
{
    // Worked: 9 × 1024 × 1024 + 123 = 9437307 bytes, an odd size and so not a multiple of any
    // power of two above 1.
    QByteArray data(9 * 1024 * 1024 + 123, Qt::Uninitialized);
    for (qsizetype i = 0; i < data.size(); ++i)
        data[i] = char((i * 131 + i / 4099) & 0xff);
    const QString file = path(QStringLiteral("large.bin"));
    pf::Error error;
    ASSERT_TRUE(pf::writeDataAtomically(data, file, &error)) << qPrintable(error.description());
    // Compared with == inside EXPECT_TRUE, so a failure does not print nine megabytes.
    EXPECT_TRUE(pf::readData(file, false, &error) == data);
    // Reading a plain file through FileWrapper gives a regular-file wrapper with the same bytes.
    const pf::FileWrapperRef read = pf::FileWrapper::readFromPath(file, &error);
    ASSERT_TRUE(read && read->isRegularFile());
    EXPECT_TRUE(read->regularFileContents() == data);
}

TEST_F(AtomicWrite, FailuresNameThePathAndKeepTheOldFile)
{
    pf::Error error;
    const QString orphan = path(QStringLiteral("missing/data.bin"));
    EXPECT_FALSE(pf::writeDataAtomically("x", orphan, &error));
    EXPECT_EQ(error.code(), pf::kErrorFileNotFound);
    EXPECT_TRUE(error.localizedDescription().contains(orphan));
    // The failed write does not create the missing parent.
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("missing"))));

    const QString folderPath = path(QStringLiteral("folder"));
    writeFile(folderPath + QStringLiteral("/kept.txt"), "kept");
    // A folder at the target is refused, and its contents are kept.
    EXPECT_FALSE(pf::writeDataAtomically("x", folderPath, &error));
    EXPECT_TRUE(error.localizedDescription().contains(folderPath));
    EXPECT_EQ(readFile(folderPath + QStringLiteral("/kept.txt")), QByteArray("kept"));

    const QString fifo = path(QStringLiteral("pipe"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const struct {
        QString path;
        int code;
    } unreadable[] = {
        {path(QStringLiteral("nothing")), pf::kErrorFileNotFound},
        {folderPath, pf::kErrorFileRead},
        {fifo, pf::kErrorFileRead},
    };
    // Each failed read returns a null array; the FIFO fails instead of blocking, with the same
    // code as a folder.
    for (const auto& c : unreadable) {
        SCOPED_TRACE(qPrintable(c.path));
        const QByteArray read = pf::readData(c.path, false, &error);
        EXPECT_TRUE(read.isNull());
        EXPECT_EQ(error.code(), c.code);
        EXPECT_TRUE(error.localizedDescription().contains(c.path)) << qPrintable(error.description());
    }
}
