/*
 * Exercises library items: their package files and archive keys, items that answer from their
 * objects without a package, change tracking across threads, pasteboard round trips, descriptions
 * kept for unloaded or locked items, preview loading, copies, key forwarding, and decoding a
 * library that was never registered. Each test clears the icon cache first so previews from one
 * test are not reused by another. archiveKeys walks a decoded archive and collects every
 * dictionary key at any depth; infoOnDisk reads the property list in an item package's "__info"
 * file.
 */
#include "LibraryTestSupport.h"

#include "library/PWXLibraryCategory.h"
#include "library/PWXLibraryObjectProtocol.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Pasteboard.h"
#include "tests/support/TestSupport.h"

#include <QFileInfo>

#include <thread>

using namespace library_test;

namespace {

class LibraryItem : public LibraryTest {
protected:
    void SetUp() override
    {
        LibraryTest::SetUp();
        PWXLibraryItem::clearIconCache();
    }
};

// Every dictionary key anywhere in a keyed archive.
QStringList archiveKeys(const QVariant& value)
{
    QStringList keys;
    // A map contributes each key followed by the keys inside its value; a list contributes the
    // keys of each entry; any other value contributes nothing.
    if (value.typeId() == QMetaType::QVariantMap) {
        const QVariantMap map = value.toMap();
        for (auto it = map.begin(); it != map.end(); ++it) {
            keys.append(it.key());
            keys.append(archiveKeys(it.value()));
        }
    } else if (value.typeId() == QMetaType::QVariantList) {
        for (const QVariant& entry : value.toList())
            keys.append(archiveKeys(entry));
    }
    return keys;
}

QVariantMap infoOnDisk(const PWXLibraryItem& item)
{
    return pf::PropertyList::read(QDir(item.path()).filePath("__info")).toMap();
}

} // namespace

TEST_F(LibraryItem, PackagesAndArchivesUseTheirOwnKeys)
{
    pf::Ref<PWXLibrary> library = makeLibrary("Keys");
    pf::Ref<PWXLibraryItem> master = addObject(*library, namedMaster("Buoy"));
    const QVariantMap info = infoOnDisk(*master);
    // The keys the package's "__info" file must hold.
    for (const char* key : {"name", "id", "locked", "autodetach", "last_mod_date", "user_description", "original_size",
                            "creation_date", "created_by"})
        EXPECT_TRUE(info.contains(key)) << key;
    // The original size is stored as brace-delimited text, and read back it equals the master's
    // object size.
    EXPECT_TRUE(info.value("original_size").toString().startsWith("{"));
    EXPECT_EQ(master->originalSize(),
              std::dynamic_pointer_cast<PWXSymbolMaster>(master->representedObject())->objectSize());
    // Files every master's package holds: data, info and the two QuickLook previews.
    for (const char* member : {"__data", "__info", "QuickLook/Thumbnail.jpg", "QuickLook/Preview.pdf"})
        EXPECT_TRUE(QFileInfo::exists(QDir(master->path()).filePath(member))) << member;
    // For a master the element info holds only name, id and the class code 2.
    EXPECT_EQ(master->elementInfo(), (QVariantMap{{"name", "Buoy"}, {"id", master->uniqueKey()}, {"cc", 2}}));

    // The pasteboard data must carry the item's keys and its library's keys.
    const QStringList itemKeys = archiveKeys(pf::PropertyList::value(master->pasteboardData()));
    for (const char* key :
         {"PWXLibItem_library", "PWXLibItem_name", "PWXLibItem_uniqueID", "PWXLibItem_classcode", "PWXLibItem_Info",
          "PWXLibItem_object", "PWXLibrary_path", "PWXLibrary_name", "PWXLibrary_inFactory", "PWXLibrary_onDisk"})
        EXPECT_TRUE(itemKeys.contains(key)) << key;
}

TEST_F(LibraryItem, AnItemWithoutAPackageReadsItsInformationFromItsObject)
{
    // A document's library keeps no packages: its items answer from their styles.
    pf::Ref<PWStyle> style = namedStyle("Verge");
    pf::Ref<PWStyle> untouched = namedStyle("Ditch");
    untouched->setLocked(true);
    // A document library is built from the styles themselves and writes no packages.
    pf::Ref<PWXLibrary> library = PWXLibrary::documentLibraryWithName("Survey", {style, untouched}, false);
    ASSERT_EQ(library->itemCount(), 2);
    pf::Ref<PWXLibraryItem> item = library->itemWithUniqueID(style->uniqueKey());
    ASSERT_TRUE(item);
    const QVariantMap info = item->info();
    EXPECT_EQ(info.value("name").toString(), "Verge");
    EXPECT_EQ(info.value("id").toString(), style->uniqueKey());
    // "Verge" was never locked, so locked is false; locking the style is seen by the next call to
    // info without any refresh.
    EXPECT_FALSE(info.value("locked").toBool());
    EXPECT_TRUE(info.value("last_mod_date").toDateTime().isValid());
    EXPECT_TRUE(item->creationDate().isValid());
    EXPECT_EQ(item->createdBy(), PWXLibrary::registeredUserName());
    style->setLocked(true);
    EXPECT_TRUE(item->info().value("locked").toBool());

    // On the pasteboard an item carries that information too, asked for before or not.
    const QByteArray data = library->itemWithUniqueID(untouched->uniqueKey())->pasteboardData();
    EXPECT_TRUE(archiveKeys(pf::PropertyList::value(data)).contains("PWXLibItem_Info"));
    // The library is removed first so decoding cannot find the item there and must build a loose
    // item from the data.
    PWXLibrary::removeDocumentLibrary(library);
    pf::Ref<PWXLibraryItem> loose = PWXLibraryItem::itemWithPasteboardData(data);
    ASSERT_TRUE(loose);
    EXPECT_EQ(loose->uniqueKey(), untouched->uniqueKey());
    EXPECT_TRUE(loose->creationDate().isValid());
    EXPECT_TRUE(loose->info().value("locked").toBool());
}

TEST_F(LibraryItem, ItemsHearTheirObjectsOnTheMainThreadUntilTheyGo)
{
    pf::Ref<PWStyle> style = namedStyle("Kerb");
    pf::Ref<PWXLibrary> library = PWXLibrary::documentLibraryWithName("Heard", {style}, false);
    pf::Ref<PWXLibraryItem> held = library->itemWithUniqueID(style->uniqueKey());
    ASSERT_TRUE(held);
    // A second item of the same style, outside any library, hears it too.
    pf::Ref<PWXLibraryItem> loose = PWXLibraryItem::itemWithLibraryObject(style);
    pf::Ref<PWXLibraryItem> gone = PWXLibraryItem::itemWithLibraryObject(style);
    gone.reset();
    style->setName("Verge");
    EXPECT_EQ(held->name(), "Verge");
    EXPECT_EQ(loose->name(), "Verge");

    // Changed on another thread, the items follow on this one.
    std::thread worker([&] { style->setName("Ditch"); });
    worker.join();
    EXPECT_EQ(held->name(), "Verge");
    EXPECT_TRUE(quillory::test::waitUntil([&] { return held->name() == "Ditch" && loose->name() == "Ditch"; }));

    // An item given another object no longer hears the first.
    pf::Ref<PWStyle> other = namedStyle("Hedge");
    // After this the item follows "Hedge" only: renaming "Kerb" leaves it as "Ditch".
    loose->setRepresentedObject(other);
    style->setName("Track");
    EXPECT_EQ(held->name(), "Track");
    EXPECT_EQ(loose->name(), "Ditch");
    other->setName("Fence");
    EXPECT_EQ(loose->name(), "Fence");
    PWXLibrary::removeDocumentLibrary(library);
}

TEST_F(LibraryItem, ItemsOnThePasteboardComeBackAsTheLibrarysOwnWithoutTouchingTheDisk)
{
    // The registry is set up so the preferred-name call gives a registered user library, which
    // decoding can then find.
    PWXLibrary::initializeRegistry();
    pf::Ref<PWXLibrary> library = PWXLibrary::userLibraryWithPreferredName("Board");
    pf::Ref<PWXLibraryItem> style = addObject(*library, namedStyle("Kerb"));
    pf::Ref<PWXLibraryItem> master = addObject(*library, namedMaster("Post"));
    // Snapshots of the package bytes, the info file's time and the folder listing, compared after
    // decoding.
    const QByteArray packageBefore = fileBytes(QDir(master->path()).filePath("__data"));
    const QDateTime writtenBefore = QFileInfo(QDir(master->path()).filePath("__info")).lastModified();
    const QStringList foldersBefore =
        QDir(PWXLibrary::userLibraryFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);

    pf::Ref<pf::Pasteboard> board = pf::Pasteboard::withName("library-items-test");
    ASSERT_TRUE(PWXLibraryItem::writeLibraryItems({style, master}, board.get()));
    // The type and the dictionary keys other programs' data is read by.
    const QByteArray onBoard = board->dataForType("PWXLIBITEM_PB_TYPE");
    ASSERT_FALSE(onBoard.isEmpty());
    const QStringList boardKeys = archiveKeys(pf::PropertyList::value(onBoard));
    for (const char* key : {"sourceLib", "count", "items"})
        EXPECT_TRUE(boardKeys.contains(key)) << key;
    const auto read = PWXLibraryItem::libraryItemsFromPasteboard(board.get());
    ASSERT_TRUE(read);
    // The decoded list holds the library's own item objects, not new copies.
    EXPECT_TRUE(*read == (QList<pf::Ref<PWXLibraryItem>>{style, master}));
    EXPECT_EQ(PWXLibraryItem::sourceLibraryOnPasteboard(board.get()), library);
    // Decoding wrote no package and made no folder.
    EXPECT_EQ(fileBytes(QDir(master->path()).filePath("__data")), packageBefore);
    EXPECT_EQ(QFileInfo(QDir(master->path()).filePath("__info")).lastModified(), writtenBefore);
    EXPECT_EQ(QDir(PWXLibrary::userLibraryFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), foldersBefore);

    // An item whose library is gone comes back as a decoded item of its own, still whole.
    const QByteArray data = master->pasteboardData();
    library->removeItem(master);
    pf::Ref<PWXLibraryItem> loose = PWXLibraryItem::itemWithPasteboardData(data);
    ASSERT_TRUE(loose);
    EXPECT_NE(loose, master);
    EXPECT_EQ(loose->uniqueKey(), master->uniqueKey());
    EXPECT_EQ(loose->classCode(), 2);
    EXPECT_TRUE(std::dynamic_pointer_cast<PWXSymbolMaster>(loose->representedObject()));
    EXPECT_FALSE(QFileInfo::exists(loose->path()));

    pf::Ref<pf::Pasteboard> empty = pf::Pasteboard::withName("library-items-empty");
    // An empty pasteboard yields nothing, and writing an empty list is refused.
    empty->clearContents();
    EXPECT_FALSE(PWXLibraryItem::libraryItemsFromPasteboard(empty.get()));
    EXPECT_FALSE(PWXLibraryItem::writeLibraryItems({}, empty.get()));
}

TEST_F(LibraryItem, ADescriptionSetOnAnUnloadedOrLockedItemReachesItsPackage)
{
    pf::Ref<PWXLibrary> library = makeLibrary("Notes");
    pf::Ref<PWXLibraryItem> unloaded = addObject(*library, namedStyle("Unloaded"));
    pf::Ref<PWXLibraryItem> locked = addObject(*library, namedStyle("Locked"));
    // Unloading must succeed so the first description is set on an item without its object.
    ASSERT_TRUE(unloaded->unload());
    unloaded->setUserDescription("kept while unloaded");
    // Locked through its style, as items elsewhere read the lock from the object.
    std::dynamic_pointer_cast<PWStyle>(locked->representedObject())->setLocked(true);
    locked->setUserDescription("kept while locked");
    EXPECT_EQ(infoOnDisk(*unloaded).value("user_description").toString(), "kept while unloaded");
    EXPECT_EQ(infoOnDisk(*locked).value("user_description").toString(), "kept while locked");
    // And after a new run reads the collection again.
    const QString path = library->path();
    // The library is dropped and read again from its path to check the descriptions persist.
    library.reset();
    pf::Ref<PWXLibrary> reread = PWXLibrary::libraryWithPath(path, false);
    EXPECT_EQ(reread->itemWithName("Unloaded")->userDescription(), "kept while unloaded");
    EXPECT_EQ(reread->itemWithName("Locked")->userDescription(), "kept while locked");
}

TEST_F(LibraryItem, PreviewsLoadOnTheQueueAndArriveOnTheMainThread)
{
    pf::Ref<PWXLibrary> library = makeLibrary("Previews");
    addObject(*library, namedMaster("Mast"));
    addObject(*library, namedStyle("Hatch"));
    const QString path = library->path();
    // Dropping the library and the icon cache makes the reread item start with no object and no
    // preview.
    library.reset();
    PWXLibraryItem::clearIconCache();
    pf::Ref<PWXLibrary> reread = PWXLibrary::libraryWithPath(path, false);
    pf::Ref<PWXLibraryItem> mast = reread->itemWithName("Mast");
    ASSERT_TRUE(mast && !mast->hasObject());
    bool onMainThread = false;
    int arrivals = 0;
    // Counts image-updated notifications for this item and notes the thread each arrives on.
    const quint64 token = pf::NotificationCenter::defaultCenter().addObserver(
        kPWXLibraryObjectImageUpdated, mast.get(), [&](const pf::Notification&) {
            onMainThread = pf::RunLoop::isMainThread();
            ++arrivals;
        });
    EXPECT_TRUE(mast->previewImage().isNull()); // nothing yet: it is on its way
    EXPECT_TRUE(mast->isLoadingPreview());
    // Asking again while loading starts no second load; the single arrival checked below proves
    // it.
    EXPECT_TRUE(mast->previewImage().isNull()); // a second request starts nothing
    ASSERT_TRUE(quillory::test::waitUntil([&] { return arrivals > 0; }, 30000));
    pf::NotificationCenter::defaultCenter().removeObserver(token);
    EXPECT_EQ(arrivals, 1);
    EXPECT_TRUE(onMainThread);
    EXPECT_FALSE(mast->isLoadingPreview());
    EXPECT_FALSE(mast->previewImage().isNull());
    // The item still has no object, so the preview came from the package's preview file.
    EXPECT_FALSE(mast->hasObject()); // the package's preview was enough

    // A preview file holding no image is made again from the object.
    pf::Ref<PWXLibraryItem> hatch = reread->itemWithName("Hatch");
    // The preview file is overwritten with text that is no image; with loading on this thread the
    // preview must be made again from the object.
    QFile broken(QDir(hatch->path()).filePath("QuickLook/Preview.pdf"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly | QIODevice::Truncate));
    broken.write("no image here");
    broken.close();
    PWXLibraryItem::setLoadsImagesUsingThread(false);
    EXPECT_FALSE(hatch->previewImage().isNull());
    // Threaded loading is restored for later tests.
    PWXLibraryItem::setLoadsImagesUsingThread(true);
}

TEST_F(LibraryItem, AnItemAskedForAPreviewBeforeItHasAPackageCanAskAgainLater)
{
    pf::Ref<PWXLibrary> library = makeLibrary("Early");
    // This item has no package yet; a failed request must not leave it marked as loading, or a
    // later request would start nothing.
    pf::Ref<PWXLibraryItem> item = PWXLibraryItem::itemWithName("Later", library.get());
    EXPECT_TRUE(item->previewImage().isNull());
    EXPECT_FALSE(item->isLoadingPreview());
}

TEST_F(LibraryItem, CopiesAreNamedAfterTheirSource)
{
    pf::Ref<PWXLibrary> library = makeLibrary("Copies");
    pf::Ref<PWXLibraryItem> item = addObject(*library, namedStyle("Fence"));
    pf::Ref<PWXLibraryItem> copy = item->copyItem();
    ASSERT_TRUE(copy);
    EXPECT_NE(copy->uniqueKey(), item->uniqueKey());
    // A copy gets a new key and the source name plus its collection's name; it belongs to no
    // library, so copying it again adds just " (cloned)".
    EXPECT_EQ(copy->name(), "Fence (cloned from Copies)");
    EXPECT_FALSE(copy->library());
    EXPECT_EQ(std::dynamic_pointer_cast<PWXLibraryItem>(copy->copy())->name(), "Fence (cloned from Copies) (cloned)");
}

TEST_F(LibraryItem, UnknownKeysGoToTheObjectOrNowhere)
{
    pf::Ref<PWXLibrary> library = makeLibrary("Keys2");
    pf::Ref<PWXLibraryItem> item = addObject(*library, namedStyle("Path"));
    auto style = std::dynamic_pointer_cast<PWStyle>(item->representedObject());
    // A key the item does not know goes to its style, whose opacity changes.
    EXPECT_NO_THROW(item->setValueForKey(QVariant(0.5), "opacity"));
    EXPECT_DOUBLE_EQ(style->opacity(), 0.5);
    // A key neither knows is dropped without an exception.
    EXPECT_NO_THROW(item->setValueForKey(QVariant(3), "noSuchKeyAnywhere"));
}

TEST_F(LibraryItem, ALibraryReferenceThatFindsNoLibraryStaysABareOne)
{
    pf::Ref<PWXLibrary> stray = makeLibrary("Nowhere"); // never registered
    // "Nowhere" was never registered, so decoding finds no library to return and makes a bare one
    // with only its name.
    const QByteArray data = pf::KeyedArchiver::archivedData(stray);
    const QStringList before = QDir(PWXLibrary::userLibraryFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    auto decoded = pf::KeyedUnarchiver::unarchiveObjectOfClass<PWXLibrary>(data);
    ASSERT_TRUE(decoded);
    EXPECT_NE(decoded, stray);
    EXPECT_EQ(decoded->name(), "Nowhere");
    EXPECT_TRUE(decoded->categories().isEmpty());
    // Nothing is written, even when asked to take an item.
    decoded->addItem(PWXLibraryItem::itemWithLibraryObject(namedStyle("Dropped")));
    EXPECT_EQ(decoded->itemCount(), 0);
    EXPECT_FALSE(decoded->updateOnDisk());
    EXPECT_EQ(QDir(PWXLibrary::userLibraryFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
}
