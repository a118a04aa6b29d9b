/*
 * Checks the photo-library album tree that RViPhotoAlbumInfo builds from an AlbumData.xml property
 * list. The tests cover its top-level folders, album file lists, path-like identifiers, damaged
 * and missing files, the rebuild after the file changes, and the fallback media roots and icons.
 * Small helpers turn a node's children or a URL set into plain string lists, so expectations
 * compare as QStringList equality. Most tests build a fresh root straight from a fixture under
 * browsers/. The rebuild test works on a copy in a temporary folder, so it can replace the file
 * underneath the root.
 */
#include "browsers/RViPhotoAlbumInfo.h"
#include "browsers/IMBIconCache.h"
#include "browsers/Image+MediaInfo.h"
#include "browsers/RViPhotoMediaInfo.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/graphics/Image.h"
#include "tests/browsers/BrowsersTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QTemporaryDir>
#include <QThread>

#include <thread>

#include <gtest/gtest.h>

namespace {

using pf::Ref;
using namespace quillory::test;

// Keeps the order subFolders returns, so the tests check the builder's ordering as well as
// membership.
QStringList childNames(const Ref<RVFolderInfo>& node)
{
    QStringList names;
    for (const Ref<RVFolderInfo>& child : node->subFolders())
        names.append(child->name());
    return names;
}

// QSet iteration order is unspecified, so the local paths are sorted before comparing; {peak.png,
// beach.jpg} becomes ["/photos/beach.jpg", "/photos/peak.png"].
QStringList paths(const QSet<QUrl>& urls)
{
    QStringList out;
    for (const QUrl& url : urls)
        out.append(url.toLocalFile());
    std::sort(out.begin(), out.end());
    return out;
}

// The fixture name is relative to the browsers fixture folder; each call builds an independent
// root.
Ref<RViPhotoAlbumInfo> library(const QString& fixture)
{
    return std::make_shared<RViPhotoAlbumInfo>(QUrl::fromLocalFile(fixturePath("browsers/" + fixture)));
}

TEST(PhotoAlbumTest, BuildsEventsAndAlbumsAndRefusesLoopsSlideshowsAndIdZero)
{
    // Both fixtures must yield the same tree, so a malformed file is expected to be tidied and
    // read, not rejected.
    for (const char* fixture : {"AlbumData.xml", "AlbumData-malformed.xml"}) {
        Ref<RViPhotoAlbumInfo> root = library(fixture);
        EXPECT_EQ(root->name(), "iPhoto");
        const QStringList top = childNames(root);
        ASSERT_EQ(top.size(), 4) << fixture << ": " << top.join(", ").toStdString();
        EXPECT_EQ(top[0], "Events");
        EXPECT_EQ(top[1], "Photos");
        EXPECT_TRUE(top[2].startsWith("Trips")) << "the tidied file keeps its text";
        EXPECT_EQ(childNames(root->subFolders()[0]), QStringList{"Summer"});
        EXPECT_EQ(childNames(root->subFolders()[2]), QStringList{"Alps"}) << "a folder album holds its children";
        // findNodeWithAlbumID searches the whole tree, so a null result shows the refused albums
        // appear at no depth, not only at the top.
        EXPECT_FALSE(root->findNodeWithAlbumID(6)) << "an album whose parents loop is never listed";
        EXPECT_FALSE(root->findNodeWithAlbumID(8));
        EXPECT_EQ(top[3], "Dup");
        EXPECT_TRUE(root->subFolders()[3]->subFolders().isEmpty()) << "an album sharing its parent's id is no child";
    }
}

TEST(PhotoAlbumTest, AlbumFilesComeFromTheMasterListSkippingMoviesAndEntriesWithoutPath)
{
    Ref<RViPhotoAlbumInfo> root = library("AlbumData.xml");
    // Album id 2 is the "Photos" node; its two files are all that survive the master-list lookup,
    // and the png filter matches by extension.
    Ref<RViPhotoAlbumInfo> photos = root->findNodeWithAlbumID(2);
    ASSERT_TRUE(photos);
    EXPECT_EQ(paths(photos->fileURLs()), (QStringList{"/photos/beach.jpg", "/photos/peak.png"}));
    EXPECT_EQ(paths(photos->fileURLsOfTypes({"png"})), QStringList{"/photos/peak.png"});
    Ref<RViPhotoAlbumInfo> trips = root->findNodeWithAlbumID(3);
    // The folder album "Trips" (id 3) holds no files itself; once asked for enclosed files it
    // gathers those of its child "Alps".
    EXPECT_TRUE(trips->fileURLs().isEmpty());
    trips->setReturnsAllEnclosedFiles(true);
    EXPECT_EQ(paths(trips->fileURLs()), QStringList{"/photos/peak.png"});
}

TEST(PhotoAlbumTest, IdentifiersNameTypeAndIdAndFindTheirNodes)
{
    Ref<RViPhotoAlbumInfo> root = library("AlbumData.xml");
    Ref<RViPhotoAlbumInfo> alps = root->findNodeWithAlbumID(4);
    ASSERT_TRUE(alps);
    // Each level adds its album type and id, joined by '/': root 0, then Folder 3, then Regular 4.
    // nodeWithIdentifier walks that path, and a first segment not matching the root gives null.
    EXPECT_EQ(root->identifier(), "iPhoto_root0");
    EXPECT_EQ(alps->identifier(), "iPhoto_root0/Folder3/Regular4");
    EXPECT_EQ(root->nodeWithIdentifier("iPhoto_root0/Folder3/Regular4"), alps);
    EXPECT_EQ(root->nodeWithIdentifier("iPhoto_root0"), root);
    EXPECT_FALSE(root->nodeWithIdentifier("Other0/Folder3"));
    // Presorted children fit the fixed, non-alphabetical order checked in the first test (Trips
    // before Dup).
    EXPECT_FALSE(root->allowsDeletion());
    EXPECT_TRUE(root->subFoldersPresorted());
}

TEST(PhotoAlbumTest, ADamagedFileGivesAnEmptyLibrary)
{
    Ref<RViPhotoAlbumInfo> root = library("AlbumData-damaged.xml");
    // An unparsable file still constructs a root, with empty library info, children and files.
    EXPECT_TRUE(root->libraryInfo().isEmpty());
    EXPECT_TRUE(root->subFolders().isEmpty());
    EXPECT_TRUE(root->fileURLs().isEmpty());
}

TEST(PhotoAlbumTest, SeveralLibrariesCarryALabelAndOnlyExistingFilesCount)
{
    // The label comes from each library's containing folder, e.g. "Home Library/AlbumData.xml"
    // gives "iPhoto (Home Library)", so each file gets its own folder; a bare "<plist/>" is enough
    // content.
    QTemporaryDir dir;
    for (const char* name : {"Home Library", "Work Library"})
        touch(dir.filePath(QStringLiteral("%1/AlbumData.xml").arg(name)), "<plist/>");
    const QList<Ref<RViPhotoAlbumInfo>> roots =
        RViPhotoAlbumInfo::albumsForDatabases({dir.filePath("Home Library/AlbumData.xml"),
                                               dir.filePath("Work Library/AlbumData.xml"), dir.filePath("none.xml")});
    // none.xml was never created and is dropped, leaving two roots in the order given.
    ASSERT_EQ(roots.size(), 2);
    EXPECT_EQ(roots[0]->name(), "iPhoto (Home Library)");
    EXPECT_EQ(roots[1]->name(), "iPhoto (Work Library)");
    EXPECT_TRUE(RViPhotoAlbumInfo::iPhotoAlbums().isEmpty()) << "no photo application here";
}

TEST(PhotoAlbumTest, AChangeToTheLibraryFolderRebuildsTheTree)
{
    QTemporaryDir dir;
    // Works on a copy so the file can be deleted and rewritten without touching the fixture.
    QFile::copy(fixturePath("browsers/AlbumData.xml"), dir.filePath("AlbumData.xml"));
    auto root = std::make_shared<RViPhotoAlbumInfo>(QUrl::fromLocalFile(dir.filePath("AlbumData.xml")));
    ASSERT_EQ(root->subFolders().size(), 4);
    int posts = 0;
    // Observing with root as the sender counts only this root's change notifications.
    const quint64 token = pf::NotificationCenter::defaultCenter().addObserver(
        RVFolderInfo::kRVFolderInfoDidChangeOnDisk, root.get(), [&](const pf::Notification&) { ++posts; });
    QFile::remove(dir.filePath("AlbumData.xml"));
    // An empty dictionary as the whole property list should rebuild into a tree with no children.
    touch(dir.filePath("AlbumData.xml"), "<plist><dict/></plist>");
    // Reported from another thread, as a media library does: handled on the main one.
    std::thread([root] { root->rebuildAndNotify(); }).join();
    // Zero posts right after the thread joins shows the notification is delivered later on the
    // main thread, not inside rebuildAndNotify; waitUntil then has to see it arrive.
    EXPECT_EQ(posts, 0);
    ASSERT_TRUE(waitUntil([&] { return posts > 0; }));
    pf::NotificationCenter::defaultCenter().removeObserver(token);
    EXPECT_TRUE(root->subFolders().isEmpty());
}

TEST(PhotoAlbumTest, WithoutMediaSupportTheMediaRootsAreEmpty)
{
    // Without media support the roots still exist but are empty. photosMediaRoot hands back the
    // same object each time, as the Ref comparison checks pointers.
    EXPECT_FALSE(RViPhotoMediaInfo::mediaSupportAvailable());
    EXPECT_FALSE(RViPhotoMediaInfo::iPhotoMediaLibrary().has_value());
    Ref<RViPhotoMediaInfo> photos = RViPhotoMediaInfo::photosMediaRoot();
    EXPECT_EQ(photos, RViPhotoMediaInfo::photosMediaRoot());
    EXPECT_FALSE(photos->mediaSource());
    EXPECT_TRUE(photos->subFolders().isEmpty());
    EXPECT_TRUE(photos->fileURLs().isEmpty());
    EXPECT_FALSE(photos->allowsDeletion());
    EXPECT_EQ(RViPhotoMediaInfo::photoBoothMediaRoot()->name(), "Photo Booth");
}

TEST(PhotoAlbumTest, IconsFallBackToTheFolderIconAndMetadataIsDescribed)
{
    // An unknown album type falls back to a 16x16 folder icon, while a lookup with an empty type
    // gives null.
    Ref<pf::Image> unknown = RViPhotoAlbumInfo::iconForAlbumType("No Such Type");
    ASSERT_TRUE(unknown);
    EXPECT_EQ(unknown->size(), QSizeF(16, 16));
    EXPECT_FALSE(IMBIconCache::sharedIconCache().iconForType("", "x", IMBIconCache::albumIconMapping()));

    // An 8x4 PNG is described as "Size: 8x4\nType: ...PNG\n"; a file that is no image gives an
    // empty map.
    const QVariantMap metadata = ImageMediaInfo::metadataFromImageAtPath(fixturePath("images/red-blue-8x4.png"));
    EXPECT_EQ(metadata.value("width").toInt(), 8);
    EXPECT_EQ(metadata.value("filetype").toString(), "PNG");
    const QString text = ImageMediaInfo::imageMetadataDescriptionForMetadata(metadata);
    EXPECT_TRUE(text.startsWith("Size: 8x4\nType: ")) << text.toStdString();
    EXPECT_TRUE(text.endsWith("PNG\n")) << text.toStdString();
    EXPECT_TRUE(ImageMediaInfo::metadataFromImageAtPath(fixturePath("browsers/AlbumData.xml")).isEmpty());
}

} // namespace
