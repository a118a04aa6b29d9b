/*
 * Exercises the migrator that copies symbol collections and templates from earlier installs into
 * the app's own support folder. Helpers fake those installs under the user's Application Support
 * folder: makeCollection lays out a collection with its catalogue and one item, writeFile and
 * readFile handle single files, and filesBelow lists a tree for comparison. The fixture wipes
 * every folder the migrator reads or writes, both before and after each test, so each test starts
 * with no marker and no earlier data. The tests cover the marker, the naming of duplicates,
 * rollback of a failed copy and a support folder that cannot be made.
 */
#include "app/VNQLApplicationMigrator.h"
#include "platform/foundation/FileManager.h"
#include "platform/ui/Bundle.h"
#include "tests/support/FileFaultInjector.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <cerrno>

namespace {

using M = VNQLApplicationMigrator;

// The base folder under which the earlier installs and this app's own support folder are all
// faked.
QString userSupport()
{
    return pf::FileManager::defaultManager().URLForDirectory(pf::FileManager::SearchPath::ApplicationSupport, {}, true);
}

// The app's own support folder, named by the bundle identifier; the migrator writes its copies and
// its marker here.
QString ownSupport()
{
    return QDir(userSupport()).filePath(pf::Bundle::main().bundleIdentifier());
}

// Makes any missing parent folders first, so a deep path such as a file inside a template package
// can be written in one call; a failed open marks the test failed and returns from this helper.
void writeFile(const QString& path, const QByteArray& contents)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(contents);
}

// Yields an empty array when the file cannot be opened, so a missing file makes the comparison
// fail instead of stopping the test.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A collection folder: its catalogue named after it and one item package.
void makeCollection(const QString& folder, const QString& name)
{
    // The collection folder is <name>.symlibrary and holds <name>.categories; this pairing of
    // folder and catalogue names is what the migrator has to keep when it renames a collection.
    const QString root = QDir(folder).filePath(name + QStringLiteral(".symlibrary"));
    writeFile(QDir(root).filePath(name + QStringLiteral(".categories")), "catalogue of " + name.toUtf8());
    writeFile(QDir(root).filePath(QStringLiteral("Tree.libitem/item.plist")), "tree");
}

// Every file below `folder`, relative to it, sorted.
QStringList filesBelow(const QString& folder)
{
    // Hidden files are listed too, so a dot file copied by mistake would show. The sort is by code
    // point: "My Templates" comes before "Symbol Libraries", which comes before "_migrated", and
    // "Maps 2" comes before "Maps." because a space sorts below a dot. The expected lists follow
    // this order.
    QStringList out;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        out.append(QDir(folder).relativeFilePath(it.next()));
    out.sort();
    return out;
}

class MigratorTest : public ::testing::Test {
protected:
    void SetUp() override { clean(); }
    void TearDown() override { clean(); }
    // Removes both earlier install folders, the own support folder whether it is a folder or a
    // plain file (the last test puts a file there), the App Store container folder and the link
    // target, so a failed run leaves nothing for the next one.
    static void clean()
    {
        for (const QString& name :
             {M::kEarlierStoreIdentifier, M::kEarlierDirectIdentifier, pf::Bundle::main().bundleIdentifier()})
            QDir(QDir(userSupport()).filePath(name)).removeRecursively();
        QFile::remove(QDir(userSupport()).filePath(pf::Bundle::main().bundleIdentifier()));
        QDir(M::quilloryAppStoreSupportFolder().toLocalFile()).removeRecursively();
        QFile::remove(QDir(userSupport()).filePath(QStringLiteral("outside.txt")));
    }
    QString store() const { return QDir(userSupport()).filePath(M::kEarlierStoreIdentifier); }
    QString direct() const { return QDir(userSupport()).filePath(M::kEarlierDirectIdentifier); }
    QString container() const { return M::quilloryAppStoreSupportFolder().toLocalFile(); }
};

TEST_F(MigratorTest, WithNothingEarlierOnlyTheMarkerIsWrittenAndOnce)
{
    // Before any run the marker is absent. The first run returns false because there was nothing
    // to copy, yet it still writes the marker, and a second run returns true because the marker
    // says migration is done.
    EXPECT_FALSE(M::hasMigrated());
    EXPECT_FALSE(M::migrateFromEarlierVersion()); // nothing was migrated
    EXPECT_TRUE(M::hasMigrated());
    EXPECT_EQ(filesBelow(ownSupport()), QStringList{QStringLiteral("_migrated")});
    EXPECT_TRUE(readFile(QDir(ownSupport()).filePath(QStringLiteral("_migrated"))).startsWith("migrated:"));
    EXPECT_TRUE(M::migrateFromEarlierVersion()); // done before
}

TEST_F(MigratorTest, CopiesCollectionsAndTemplatesFromEveryPlaceInOrder)
{
    // Maps exists in both the store install and the direct install, and Trees only in the
    // container. notes.txt is a loose file, not a collection, and is not counted among the three
    // collections.
    makeCollection(QDir(store()).filePath(QStringLiteral("Symbol Libraries")), QStringLiteral("Maps"));
    makeCollection(QDir(direct()).filePath(QStringLiteral("Symbol Libraries")), QStringLiteral("Maps"));
    makeCollection(QDir(container()).filePath(QStringLiteral("Symbol Libraries")), QStringLiteral("Trees"));
    writeFile(QDir(direct()).filePath(QStringLiteral("Symbol Libraries/notes.txt")), "not a collection");
    // A link inside a collection brings nothing from elsewhere.
    writeFile(QDir(userSupport()).filePath(QStringLiteral("outside.txt")), "private");
    ASSERT_TRUE(QFile::link(QDir(userSupport()).filePath(QStringLiteral("outside.txt")),
                            QDir(container()).filePath(QStringLiteral("Symbol Libraries/Trees.symlibrary/link.txt"))));
    // Two templates count: a package in the direct install and a file in the container. The dot
    // file is left out.
    writeFile(QDir(direct()).filePath(QStringLiteral("My Templates/Poster.qlry/VN_Info.plist")), "poster");
    writeFile(QDir(container()).filePath(QStringLiteral("My Templates/Card.whatever")), "card");
    writeFile(QDir(container()).filePath(QStringLiteral("My Templates/.hidden")), "hidden");

    ASSERT_EQ(M::URLsOfCollectionsToMigrate().size(), 3);
    // The store install is listed first, so its Maps keeps the plain name and the direct install's
    // Maps is the one renamed.
    EXPECT_EQ(M::URLsOfCollectionsToMigrate().first().toLocalFile(),
              QDir(store()).filePath(QStringLiteral("Symbol Libraries")));
    EXPECT_EQ(M::URLsOfTemplatesToMigrate().size(), 2);
    EXPECT_TRUE(M::migrateFromEarlierVersion());

    // The second Maps takes the next free name, and its catalogue is renamed to match.
    const QStringList expected{QStringLiteral("My Templates/Migrated From Quillory 1/Card.whatever"),
                               QStringLiteral("My Templates/Migrated From Quillory 1/Poster.qlry/VN_Info.plist"),
                               QStringLiteral("Symbol Libraries/Maps 2.symlibrary/Maps 2.categories"),
                               QStringLiteral("Symbol Libraries/Maps 2.symlibrary/Tree.libitem/item.plist"),
                               QStringLiteral("Symbol Libraries/Maps.symlibrary/Maps.categories"),
                               QStringLiteral("Symbol Libraries/Maps.symlibrary/Tree.libitem/item.plist"),
                               QStringLiteral("Symbol Libraries/Trees.symlibrary/Tree.libitem/item.plist"),
                               QStringLiteral("Symbol Libraries/Trees.symlibrary/Trees.categories"),
                               QStringLiteral("_migrated")};
    EXPECT_EQ(filesBelow(ownSupport()), expected);
    // The renamed catalogue keeps the contents of its source catalogue; only its name changes.
    EXPECT_EQ(
        readFile(QDir(ownSupport()).filePath(QStringLiteral("Symbol Libraries/Maps 2.symlibrary/Maps 2.categories"))),
        QByteArray("catalogue of Maps"));

    // Without the marker the next launch copies again, under numbered names.
    QFile::remove(QDir(ownSupport()).filePath(QStringLiteral("_migrated")));
    // Card.whatever is already in the target folder from the run above, so this copy takes the
    // name Card 2.
    EXPECT_TRUE(M::migrateTemplate(
        QUrl::fromLocalFile(QDir(container()).filePath(QStringLiteral("My Templates/Card.whatever")))));
    EXPECT_TRUE(QFileInfo::exists(
        QDir(ownSupport()).filePath(QStringLiteral("My Templates/Migrated From Quillory 1/Card 2.whatever"))));
}

// A copy that fails part-way, or a catalogue that cannot be fixed, leaves nothing behind: no
// half collection, and none under a name that does not match its catalogue.
TEST_F(MigratorTest, ACollectionThatFailsHalfWayLeavesNothing)
{
    const QString earlier = QDir(direct()).filePath(QStringLiteral("Symbol Libraries"));
    makeCollection(earlier, QStringLiteral("Maps"));
    ASSERT_TRUE(
        M::migrateSymbolLibrary(QUrl::fromLocalFile(QDir(earlier).filePath(QStringLiteral("Maps.symlibrary")))));
    const QString libraries = QDir(ownSupport()).filePath(QStringLiteral("Symbol Libraries"));
    const QStringList before = filesBelow(libraries);

    // The second file of the copy cannot be written.
    {
        // The injector lives only inside this block and watches the own Symbol Libraries folder,
        // where the first copy of Maps already sits.
        quillory::test::FileFaultInjector faults(libraries);
        faults.failCall(3, ENOSPC);
        EXPECT_FALSE(
            M::migrateSymbolLibrary(QUrl::fromLocalFile(QDir(earlier).filePath(QStringLiteral("Maps.symlibrary")))));
        EXPECT_TRUE(faults.hasFailed());
    }
    // Both checks compare against the state after the first copy: the full file list, and the
    // top-level entries including hidden ones, where any extra folder would appear.
    EXPECT_EQ(filesBelow(libraries), before);
    EXPECT_EQ(QDir(libraries).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("Maps.symlibrary")});

    // A collection without the catalogue its name promises cannot be renamed: not copied.
    QFile::remove(QDir(earlier).filePath(QStringLiteral("Maps.symlibrary/Maps.categories")));
    // With Maps.categories gone, the renamed copy could not get a Maps 2.categories, so the call
    // fails and the folder still holds only the first Maps.
    EXPECT_FALSE(
        M::migrateSymbolLibrary(QUrl::fromLocalFile(QDir(earlier).filePath(QStringLiteral("Maps.symlibrary")))));
    EXPECT_EQ(QDir(libraries).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("Maps.symlibrary")});
}

TEST_F(MigratorTest, WithoutASupportFolderNothingIsWrittenNotEvenTheMarker)
{
    makeCollection(QDir(direct()).filePath(QStringLiteral("Symbol Libraries")), QStringLiteral("Maps"));
    // A file where the support folder should be: it cannot be made.
    writeFile(ownSupport(), "in the way");
    // The blocking file makes appSupportFolder report an empty path. Migration then fails without
    // writing the marker and leaves the file's contents as they were.
    EXPECT_TRUE(M::appSupportFolder().isEmpty());
    EXPECT_FALSE(M::migrateFromEarlierVersion());
    EXPECT_FALSE(M::hasMigrated());
    EXPECT_TRUE(QFileInfo(ownSupport()).isFile());
    EXPECT_EQ(readFile(ownSupport()), QByteArray("in the way"));
}

} // namespace
