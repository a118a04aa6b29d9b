/*
 * Checks PWXLibraryStorage, which works out where a collection's folder, category file and item
 * packages lie, and carries out the file operations on them. The path getters only compute from a
 * base path and a Places value, a bundle plus a working-copy folder; the make, install, write,
 * rename and copy calls touch the disk. A shipped collection in the bundle reads its category file
 * through a working copy in the user folder, installed on first use and kept afterwards. A user
 * collection keeps its own file inside its .symlibrary folder. Each test runs in a fresh temporary
 * root.
 */
#include "library/PWXLibraryStorage.h"

#include "platform/foundation/FileManager.h"
#include "platform/foundation/PropertyList.h"
#include "platform/ui/Bundle.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Returns the whole file, or an empty array if it cannot be opened, so a missing file compares
// equal to an empty one.
QByteArray bytesOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// True only if the file opened and every byte was written.
bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A program bundle holding one shipped collection "Rails", a user folder that does not exist
// yet for the working copies, and a user collection folder "Roads".
class LibraryStorage : public ::testing::Test {
protected:
    // The working-copy folder is left uncreated so tests can check that no getter makes it. The
    // shipped category file is written as a binary property list holding a version and a library
    // name.
    void SetUp() override
    {
        // The temporary root is removed together with the fixture, so nothing outlives a test.
        ASSERT_TRUE(root.isValid());
        bundleFolder = QDir(root.path()).filePath("Resources");
        workingCopies = QDir(root.path()).filePath("user/Symbol Libraries");
        ASSERT_TRUE(QDir().mkpath(bundleFolder + "/Rails.symlibrary"));
        original = bundleFolder + "/Rails.symlibrary/Rails.categories";
        ASSERT_TRUE(pf::PropertyList::write(QVariantMap{{"version", 2}, {"libname", "Rails"}}, original,
                                            pf::PropertyListFormat::Binary));
        // Storages whose base path lies inside this bundle's folder count as shipped in these
        // tests.
        bundle = std::make_unique<pf::Bundle>(bundleFolder);
    }

    // The name is given without an extension and folderPath adds ".symlibrary". user() passes the
    // extension and basePath strips it, so the constructor accepts both forms.
    PWXLibraryStorage shipped() const { return PWXLibraryStorage(bundleFolder + "/Rails", places()); }
    PWXLibraryStorage user(const QString& name) const
    {
        return PWXLibraryStorage(QDir(root.path()).filePath("user/" + name + ".symlibrary"), places());
    }
    // Handed to every storage: the bundle decides what is shipped, and the working-copy folder is
    // where shipped category files are edited.
    PWXLibraryStorage::Places places() const { return {bundle.get(), workingCopies}; }

    QTemporaryDir root;
    QString bundleFolder;
    QString workingCopies;
    QString original;
    std::unique_ptr<pf::Bundle> bundle;
};

} // namespace

TEST_F(LibraryStorage, PathsAreComputedWithoutTouchingTheDisk)
{
    const PWXLibraryStorage rails = shipped();
    EXPECT_TRUE(rails.isShipped());
    EXPECT_EQ(rails.internalName(), "Rails");
    EXPECT_EQ(rails.folderPath(), bundleFolder + "/Rails.symlibrary");
    EXPECT_EQ(rails.originalCategoryFilePath(), original);
    // The working copy's path, though neither it nor its folder is there yet.
    EXPECT_EQ(rails.categoryFilePath(), workingCopies + "/Rails.categories");
    EXPECT_FALSE(QFileInfo::exists(workingCopies)) << "a getter made the working copy's folder";

    const PWXLibraryStorage roads = user("Roads");
    EXPECT_FALSE(roads.isShipped());
    EXPECT_EQ(roads.basePath(), root.path() + "/user/Roads");
    EXPECT_EQ(roads.categoryFilePath(), root.path() + "/user/Roads.symlibrary/Roads.categories");
    // The colon and the slash in "Lane: wide/narrow" each become a hyphen, the spaces stay, and
    // ".libitem" is appended.
    EXPECT_EQ(roads.packagePath("Lane: wide/narrow"), root.path() + "/user/Roads.symlibrary/Lane- wide-narrow.libitem");
    EXPECT_FALSE(QFileInfo::exists(roads.folderPath()));

    // A user's collection named like a shipped one is still the user's.
    EXPECT_FALSE(user("Rails").isShipped());
    // A default-constructed storage is null and gives empty paths.
    EXPECT_TRUE(PWXLibraryStorage().isNull());
    EXPECT_TRUE(PWXLibraryStorage().categoryFilePath().isEmpty());
}

// The first install copies the shipped file into the working folder and returns the new path.
// Later installs keep the same path and any edits made there.
TEST_F(LibraryStorage, AShippedCollectionsWorkingCopyIsInstalledOnceAndKeptAfterwards)
{
    PWXLibraryStorage rails = shipped();
    const QByteArray originalBytes = bytesOf(original);
    const QString working = rails.installCategoryFile();
    EXPECT_EQ(working, workingCopies + "/Rails.categories");
    EXPECT_EQ(bytesOf(working), originalBytes);
    // Right after install, the working copy is byte for byte the shipped original.
    EXPECT_FALSE(rails.workingCopyDiffersFromOriginal());

    // An edited working copy is what the collection reads from then on.
    ASSERT_TRUE(rails.writeCategoryFile(working, {{"version", 2}, {"libname", "Rails"}, {"desc", "mine"}}));
    EXPECT_EQ(rails.installCategoryFile(), working);
    QVariantMap info;
    ASSERT_EQ(rails.readCategoryFile(working, &info), PWXLibraryStorage::Reading::Readable);
    EXPECT_EQ(info.value("desc").toString(), "mine");
    EXPECT_TRUE(rails.workingCopyDiffersFromOriginal());
    EXPECT_EQ(bytesOf(original), originalBytes) << "the shipped folder was written";

    // Putting the original back restores the working copy's bytes exactly.
    rails.replaceWorkingCopyWithOriginal(working);
    EXPECT_EQ(bytesOf(working), originalBytes);

    // A user collection's file is its own: installing puts nothing anywhere.
    PWXLibraryStorage roads = user("Roads");
    // For a user collection, install just returns the collection's own category path and creates
    // nothing.
    EXPECT_EQ(roads.installCategoryFile(), roads.categoryFilePath());
    EXPECT_FALSE(QFileInfo::exists(roads.folderPath()));
}

// Reads come out as Missing for an absent file or empty path, Unreadable for garbled data or a
// plist that is no dictionary, and Readable otherwise. Only a readable file changes the info map.
TEST_F(LibraryStorage, CategoryFilesReadAsMissingReadableOrUnreadable)
{
    PWXLibraryStorage roads = user("Roads");
    ASSERT_TRUE(roads.makeFolder());
    const QString file = roads.categoryFilePath();
    // The map starts with a stale entry so the test can see whether a read replaced it.
    QVariantMap info{{"stale", true}};
    QString reason;
    EXPECT_EQ(roads.readCategoryFile(file, &info, &reason), PWXLibraryStorage::Reading::Missing);
    EXPECT_EQ(roads.readCategoryFile(QString(), &info), PWXLibraryStorage::Reading::Missing);
    // Only the first read passed a reason string, and it was filled in.
    EXPECT_FALSE(reason.isEmpty());

    const QString garbled = quillory::test::fixturePath("library/Garbled.symlibrary/Garbled.categories");
    EXPECT_EQ(roads.readCategoryFile(garbled, &info, &reason), PWXLibraryStorage::Reading::Unreadable);
    const QString notADictionary =
        quillory::test::fixturePath("library/NotADictionary.symlibrary/NotADictionary.categories");
    EXPECT_EQ(roads.readCategoryFile(notADictionary, &info), PWXLibraryStorage::Reading::Unreadable);
    // After two Missing and two Unreadable reads, the map still holds just the stale entry.
    EXPECT_EQ(info, (QVariantMap{{"stale", true}})) << "an unreadable file gave a dictionary";

    ASSERT_TRUE(roads.writeCategoryFile(file, {{"checksum", 0}}));
    // The file starts with the binary property list header, so writes use that format.
    EXPECT_TRUE(bytesOf(file).startsWith("bplist00"));
    EXPECT_EQ(roads.readCategoryFile(file, &info), PWXLibraryStorage::Reading::Readable);
    // A readable file replaces the whole map; the stale key is gone.
    EXPECT_EQ(info, (QVariantMap{{"checksum", 0}}));
}

TEST_F(LibraryStorage, AFailedWriteLeavesTheCategoryFileAsItWas)
{
    PWXLibraryStorage roads = user("Roads");
    ASSERT_TRUE(roads.makeFolder());
    const QString file = roads.categoryFilePath();
    ASSERT_TRUE(roads.writeCategoryFile(file, {{"checksum", 1}}));
    const QByteArray before = bytesOf(file);
    // A value no property list can hold fails before anything is written.
    EXPECT_FALSE(roads.writeCategoryFile(file, {{"checksum", QVariant::fromValue(QRectF(1, 2, 3, 4))}}));
    // The failed write left the earlier bytes exactly as they were.
    EXPECT_EQ(bytesOf(file), before);
    // A folder standing where the file goes is not replaced either.
    const QString blocked = QDir(roads.folderPath()).filePath("Blocked.categories");
    ASSERT_TRUE(QDir().mkpath(blocked + "/inside"));
    // The write fails and leaves the folder and its contents in place.
    EXPECT_FALSE(roads.writeCategoryFile(blocked, {{"checksum", 1}}));
    EXPECT_TRUE(QFileInfo(blocked + "/inside").isDir());
}

// Renaming to a name already on disk is refused and changes nothing. A successful rename moves the
// folder and renames the category file to match.
TEST_F(LibraryStorage, RenamingMovesTheFolderAndItsCategoryFileButNeverOntoAnother)
{
    PWXLibraryStorage roads = user("Roads");
    ASSERT_TRUE(roads.makeFolder());
    ASSERT_TRUE(roads.writeCategoryFile(roads.categoryFilePath(), {{"checksum", 0}}));
    PWXLibraryStorage lanes = user("Lanes");
    ASSERT_TRUE(lanes.makeFolder());
    ASSERT_TRUE(writeBytes(lanes.categoryFilePath(), "theirs"));

    // NameTaken leaves both this storage's name and the other collection's file untouched.
    EXPECT_EQ(roads.renameFolder("Lanes"), PWXLibraryStorage::Renaming::NameTaken);
    EXPECT_EQ(roads.internalName(), "Roads");
    EXPECT_EQ(bytesOf(lanes.categoryFilePath()), "theirs");

    EXPECT_EQ(roads.renameFolder("Highways"), PWXLibraryStorage::Renaming::Done);
    EXPECT_EQ(roads.internalName(), "Highways");
    EXPECT_FALSE(QFileInfo::exists(root.path() + "/user/Roads.symlibrary"));
    // The category file follows the new folder name, Highways.symlibrary/Highways.categories, and
    // still reads back.
    EXPECT_EQ(roads.categoryFilePath(), root.path() + "/user/Highways.symlibrary/Highways.categories");
    QVariantMap info;
    EXPECT_EQ(roads.readCategoryFile(roads.categoryFilePath(), &info), PWXLibraryStorage::Reading::Readable);
}

// packagesNotKnown lists the package file names whose stored id the callback rejects. It gives an
// empty list for a folder without packages and no value for a folder that does not exist.
TEST_F(LibraryStorage, PackagesComeInAndUnknownOnesAreFound)
{
    PWXLibraryStorage roads = user("Roads");
    ASSERT_TRUE(roads.makeFolder());
    EXPECT_EQ(roads.packagesNotKnown([](const QString&) { return true; }), QStringList());
    // The folder "Nowhere" was never made, so the result is empty optional rather than an empty
    // list.
    EXPECT_FALSE(user("Nowhere").packagesNotKnown([](const QString&) { return false; }).has_value());

    // A package elsewhere, copied in under another name.
    const QString elsewhere = QDir(root.path()).filePath("Lane.libitem");
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    // The package's __info file holds id "key-1", which is the key the callbacks below are given.
    ASSERT_TRUE(
        pf::PropertyList::write(QVariantMap{{"id", "key-1"}}, elsewhere + "/__info", pf::PropertyListFormat::Binary));
    ASSERT_TRUE(roads.copyPackageIn(elsewhere, "Path"));
    EXPECT_TRUE(roads.hasPackageNamed("Path"));
    EXPECT_FALSE(roads.hasPackageNamed("Lane"));
    EXPECT_TRUE(QFileInfo::exists(elsewhere)) << "copied, not moved";
    // Copying to the same name a second time fails instead of writing over the package.
    EXPECT_FALSE(roads.copyPackageIn(elsewhere, "Path")) << "an existing package was written over";

    // A callback rejecting "key-1" reports the package by its new file name, Path.libitem.
    EXPECT_EQ(roads.packagesNotKnown([](const QString& key) { return key != "key-1"; }), QStringList{"Path.libitem"});
    EXPECT_EQ(roads.packagesNotKnown([](const QString& key) { return key == "key-1"; }), QStringList());
}

TEST_F(LibraryStorage, ACopiedCollectionTakesAFreeNameAndItsCategoryFileFollows)
{
    PWXLibraryStorage roads = user("Roads");
    ASSERT_TRUE(roads.makeFolder());
    ASSERT_TRUE(roads.writeCategoryFile(roads.categoryFilePath(), {{"checksum", 0}}));
    const QByteArray file = bytesOf(roads.categoryFilePath());

    // Into a folder not there yet: made, and the name kept.
    const QString fresh = QDir(root.path()).filePath("elsewhere/deeper");
    // The missing destination folders are created, and the copy keeps the name "Roads".
    const PWXLibraryStorage first = PWXLibraryStorage::copyCollectionInto(roads.folderPath(), fresh);
    ASSERT_FALSE(first.isNull());
    EXPECT_EQ(first.folderPath(), fresh + "/Roads.symlibrary");
    EXPECT_EQ(bytesOf(first.categoryFilePath()), file);

    // Beside the same name: a numbered name, and the category file renamed to match.
    const PWXLibraryStorage second = PWXLibraryStorage::copyCollectionInto(roads.folderPath(), fresh);
    ASSERT_FALSE(second.isNull());
    EXPECT_EQ(second.folderPath(), fresh + "/Roads 1.symlibrary");
    EXPECT_EQ(QDir(second.folderPath()).entryList(QDir::Files), QStringList{"Roads 1.categories"});
    EXPECT_EQ(bytesOf(second.categoryFilePath()), file);
    EXPECT_EQ(bytesOf(roads.categoryFilePath()), file) << "the source changed";

    // A source that does not exist gives a null storage and adds nothing; the destination still
    // holds just the two copies.
    EXPECT_TRUE(PWXLibraryStorage::copyCollectionInto(root.path() + "/none.symlibrary", fresh).isNull());
    EXPECT_EQ(QDir(fresh).entryList(QDir::Dirs | QDir::NoDotAndDotDot),
              (QStringList{"Roads 1.symlibrary", "Roads.symlibrary"}));
}
