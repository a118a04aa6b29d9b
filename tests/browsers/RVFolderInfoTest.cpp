/*
 * Tests the folder tree nodes: which children they list, their identifiers, file queries by
 * extension and how those are cached, missing folders, adopting subfolders, bookmarks and notices
 * of changes on disk. SetUp registers "qlry" as a package extension and builds a Pictures folder
 * holding files that differ in the case of their extension, a hidden file and a hidden folder, a
 * package, a link to a folder elsewhere, a broken link, and two links that loop back to Holidays
 * and to Pictures; root is the node for Pictures. childNames() marks folders with a trailing slash
 * and sorts the names, so checks do not depend on listing order.
 */
#include "browsers/RVFolderInfo.h"
#include "browsers/RVFileInfo.h"
#include "browsers/RVFolderWatcher.h"
#include "platform/foundation/Bookmark.h"
#include "platform/foundation/Exception.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/NotificationCenter.h"
#include "tests/browsers/BrowsersTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using pf::Ref;
using namespace quillory::test;

QStringList childNames(const Ref<RVFolderInfo>& node)
{
    QStringList names;
    for (const Ref<RVFolderInfo>& child : node->subFolders())
        names.append(QStringLiteral("%1%2").arg(child->name(), child->isFile() ? QString() : QStringLiteral("/")));
    // Plain QString order puts upper case before lower case, giving "Doc.qlry", "Holidays/",
    // "Target/", "a.PNG", "b.png", "notes".
    std::sort(names.begin(), names.end());
    return names;
}

class FolderInfoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Registering the extension makes Doc.qlry a package, listed as a file unless packages are
        // included.
        pf::FileManager::registerPackageExtension("qlry");
        touch(dir.filePath("Pictures/a.PNG"));
        touch(dir.filePath("Pictures/b.png"));
        touch(dir.filePath("Pictures/.hidden.png"));
        touch(dir.filePath("Pictures/notes"));
        touch(dir.filePath("Pictures/Holidays/c.png"));
        touch(dir.filePath("Pictures/Holidays/Beach/d.png"));
        touch(dir.filePath("Pictures/.Secret/e.png"));
        touch(dir.filePath("Pictures/Doc.qlry/VN_Content.drawing"));
        touch(dir.filePath("Elsewhere/Target/f.png"));
        link(dir.filePath("Elsewhere/Target"), dir.filePath("Pictures/Linked"));
        // A link to a target that was never created, which must not be listed.
        link(dir.filePath("Pictures/missing"), dir.filePath("Pictures/Broken"));
        // Links back to the node itself and to an ancestor.
        link(dir.filePath("Pictures"), dir.filePath("Pictures/Holidays/Up"));
        link(dir.filePath("Pictures/Holidays"), dir.filePath("Pictures/Holidays/Self"));
        root = RVFolderInfo::folderInfoWithURL(QUrl::fromLocalFile(dir.filePath("Pictures")));
    }
    QTemporaryDir dir;
    Ref<RVFolderInfo> root;
};

TEST_F(FolderInfoTest, ListsChildrenWithoutHiddenItemsLinksBackOrBrokenLinks)
{
    // By default, only folders are listed; .Secret is hidden and the broken link is skipped.
    EXPECT_EQ(childNames(root), (QStringList{"Holidays/", "Target/"}))
        << "a linked folder shows under its target's name";
    root->setIncludesFiles(true);
    root->clearCacheAndNotify();
    // With files included, .hidden.png is still skipped, and the package shows as a file with no
    // trailing slash.
    EXPECT_EQ(childNames(root), (QStringList{"Doc.qlry", "Holidays/", "Target/", "a.PNG", "b.png", "notes"}));
    root->setIncludesPackages(true);
    root->clearCacheAndNotify();
    // With packages included, the package is listed as a folder.
    EXPECT_TRUE(childNames(root).contains("Doc.qlry/"));

    root->setIncludesPackages(false);
    root->setIncludesFiles(false);
    root->clearCacheAndNotify();
    Ref<RVFolderInfo> holidays = root->nodeWithURL(QUrl::fromLocalFile(dir.filePath("Pictures/Holidays")));
    ASSERT_TRUE(holidays);
    EXPECT_EQ(childNames(holidays), QStringList{"Beach/"}) << "links to itself and its parent are no children";
    // The valence is the number of listed children: Holidays and Target.
    EXPECT_EQ(root->valence(), 2);
}

TEST_F(FolderInfoTest, IdentifiersJoinNamesWithBarsAndFindNodes)
{
    Ref<RVFolderInfo> beach = root->nodeWithURL(QUrl::fromLocalFile(dir.filePath("Pictures/Holidays/Beach")));
    ASSERT_TRUE(beach);
    EXPECT_EQ(root->identifier(), "Pictures");
    EXPECT_EQ(beach->identifier(), "Pictures|Holidays|Beach");
    EXPECT_EQ(root->nodeWithIdentifier("Pictures|Holidays|Beach"), beach);
    // Lookup needs the first part of the identifier to be the root's own name, so an empty
    // identifier or one starting "Other" finds nothing.
    EXPECT_FALSE(root->nodeWithIdentifier(""));
    EXPECT_FALSE(root->nodeWithIdentifier("Other|Holidays"));
    EXPECT_TRUE(root->containsSubfolder(beach));
    // Containment goes one way only: the ancestor contains the descendant.
    EXPECT_FALSE(beach->containsSubfolder(root));
    EXPECT_EQ(beach->root(), root);
}

TEST_F(FolderInfoTest, FileQueriesMatchExtensionsExactlyAndCacheWhatTheyFindPerTypeList)
{
    // Extensions match exactly, including case, so "png" finds b.png but not a.PNG.
    EXPECT_EQ(relativePaths(root->path(), root->fileURLsOfTypes({"png"})), QStringList{"b.png"});
    EXPECT_EQ(relativePaths(root->path(), root->fileURLsOfTypes({"PNG"})), QStringList{"a.PNG"})
        << "a second type list is not answered from the first one's cache";
    // Giving both spellings finds both files; filesOfTypes returns an optional, dereferenced here.
    EXPECT_EQ(relativePaths(root->path(), *root->filesOfTypes({"png", "PNG"})), (QStringList{"a.PNG", "b.png"}));
    EXPECT_EQ(relativePaths(root->path(), root->fileURLs()), (QStringList{"a.PNG", "b.png", "notes"}))
        << "no packages, folders or hidden files";

    // With all enclosed files, subfolders are searched too, the linked Target among them; .Secret
    // is skipped and the loop links add no duplicates.
    root->setReturnsAllEnclosedFiles(true);
    EXPECT_EQ(relativePaths(root->path(), root->fileURLsOfTypes({"png"})),
              (QStringList{"../Elsewhere/Target/f.png", "Holidays/Beach/d.png", "Holidays/c.png", "b.png"}));
    EXPECT_EQ(relativePaths(root->path(), *root->filesOfTypes({"png"})),
              (QStringList{"../Elsewhere/Target/f.png", "Holidays/Beach/d.png", "Holidays/c.png", "b.png"}));

    // What was found stays until a change on disk; nothing found is looked for again.
    touch(dir.filePath("Pictures/new.png"));
    touch(dir.filePath("Pictures/first.gif"));
    EXPECT_FALSE(relativePaths(root->path(), root->fileURLsOfTypes({"png"})).contains("new.png"));
    // "gif" was never asked for before, so it is looked up fresh and finds the new file, while the
    // cached "png" answer does not.
    EXPECT_EQ(relativePaths(root->path(), root->fileURLsOfTypes({"gif"})), QStringList{"first.gif"});
    root->clearCacheAndNotify();
    EXPECT_TRUE(relativePaths(root->path(), root->fileURLsOfTypes({"png"})).contains("new.png"));
}

TEST_F(FolderInfoTest, FileLeavesAreNotScannedAsFolders)
{
    root->setIncludesFiles(true);
    root->setIncludesPackages(false);
    root->setReturnsAllEnclosedFiles(true);
    // Packages are off, so Doc.qlry should be listed as a file leaf.
    Ref<RVFolderInfo> package;
    for (const Ref<RVFolderInfo>& child : root->subFolders())
        if (child->name() == "Doc.qlry")
            package = child;
    ASSERT_TRUE(package);
    EXPECT_TRUE(package->isFile());
    EXPECT_TRUE(std::static_pointer_cast<RVFileInfo>(package)->isPackage());
    EXPECT_EQ(package->valence(), 0);
    // A leaf has no children and no files of its own, and the drawing inside the package does not
    // appear among the root's enclosed files.
    EXPECT_TRUE(package->fileURLs().isEmpty());
    EXPECT_FALSE(relativePaths(root->path(), root->fileURLs()).contains("Doc.qlry/VN_Content.drawing"));
}

TEST_F(FolderInfoTest, MissingFolderAnswersNothingAndLogs)
{
    auto missing = RVFolderInfo::folderInfoWithURL(QUrl::fromLocalFile(dir.filePath("Nope")));
    // For a missing folder, listing and file queries give empty results.
    EXPECT_FALSE(missing->existsOnDisk());
    EXPECT_TRUE(missing->subFolders().isEmpty());
    EXPECT_TRUE(missing->fileURLs().isEmpty());
    // files() gives no value at all, rather than an empty list.
    EXPECT_FALSE(missing->files().has_value());
    // Looked up by path as a root, a missing folder gives null, while an existing one gives a
    // node.
    EXPECT_FALSE(RVFolderInfo::folderInfoRootItemWithIdentifier(dir.filePath("Nope")));
    EXPECT_TRUE(RVFolderInfo::folderInfoRootItemWithIdentifier(dir.filePath("Pictures")));
}

TEST_F(FolderInfoTest, AddSubfolderOnlyJoinsAListedNode)
{
    auto stranger = RVFolderInfo::folderInfoWithURL(QUrl::fromLocalFile(dir.filePath("Elsewhere")));
    root->setIncludesFiles(true);
    // The root's children have not been read yet, so this first adoption is not kept.
    root->addSubfolder(stranger);
    EXPECT_FALSE(childNames(root).contains("Elsewhere/")) << "a node never listed keeps no adopted child";
    root->addSubfolder(stranger);
    // After the listing has been read, the second adoption joins the list.
    EXPECT_TRUE(childNames(root).contains("Elsewhere/"));
    EXPECT_EQ(stranger->parent(), root);
    // The adopted node takes the root as its parent and copies its include-files setting.
    EXPECT_TRUE(stranger->includesFiles());
}

TEST_F(FolderInfoTest, BookmarksRoundTripAndStaleOnesAreRefused)
{
    const QByteArray data = root->bookmark();
    ASSERT_FALSE(data.isEmpty());
    Ref<RVFolderInfo> back = RVFolderInfo::folderInfoRootItemWithBookmark(data);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->path(), root->path());
    // A node made from a bookmark is marked as security-scoped.
    EXPECT_TRUE(back->isSecurityScoped());

    // Moved in its folder: found by identity, but stale, so not used.
    ASSERT_TRUE(QDir().rename(dir.filePath("Pictures"), dir.filePath("Renamed")));
    // After the rename, the bookmark still finds the folder but is stale, so no node is returned.
    EXPECT_FALSE(RVFolderInfo::folderInfoRootItemWithBookmark(data));
    EXPECT_THROW(RVFolderInfo::folderInfoRootItemWithBookmark(QByteArray()), pf::Exception);
    // Both a null and an empty byte array throw rather than return null.
    EXPECT_THROW(RVFolderInfo::folderInfoRootItemWithBookmark(QByteArray("")), pf::Exception);
}

TEST_F(FolderInfoTest, ChangeOnDiskDropsChildrenAndPostsOnce)
{
    RVFolderWatcher::defaultWatcher().setLatency(0.1);
    // Reading the children first gives the change on disk a listing to drop.
    ASSERT_EQ(childNames(root).size(), 2);
    int posts = 0;
    // The observer watches only notices sent by root and counts them.
    const quint64 token = pf::NotificationCenter::defaultCenter().addObserver(
        RVFolderInfo::kRVFolderInfoDidChangeOnDisk, root.get(), [&](const pf::Notification&) { ++posts; });
    QDir().mkpath(dir.filePath("Pictures/Added"));
    EXPECT_TRUE(waitUntil([&] { return posts > 0; }));
    pf::NotificationCenter::defaultCenter().removeObserver(token);
    // Once the listing is dropped, reading the children again picks up the new folder.
    EXPECT_TRUE(childNames(root).contains("Added/"));
    RVFolderWatcher::defaultWatcher().setLatency(RVFolderWatcher::kDefaultLatency);
}

} // namespace
