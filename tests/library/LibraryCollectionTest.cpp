/*
 * Exercises the on-disk library collection through the LibraryTest fixture. Most tests build or
 * install a collection under the user or document library folder and change it through library,
 * item and category calls. They then check the property-list category file and item packages on
 * disk, or a library reopened with libraryWithPath after the first reference is released. The
 * helpers read a category file as a map and compare sorted category names, so the checks do not
 * depend on stored order. Damaged and malformed collections are checked both for being refused and
 * for leaving their files as they were.
 */
#include "LibraryTestSupport.h"

#include "library/PWXFixedLengthLibraryCategory.h"
#include "library/PWXLibraryCategory.h"
#include "library/PWXLibrarySmartCategory.h"
#include "platform/foundation/PropertyList.h"
#include "tests/support/TestSupport.h"

#include <QDateTime>
#include <QFileInfo>

using namespace library_test;

namespace {

// Adds nothing to LibraryTest; it only gives these tests their own suite name.
class LibraryCollection : public LibraryTest { };

// Returns the top-level dictionary of a property list file; a root that is not a dictionary
// converts to an empty map through toMap.
QVariantMap readPlist(const QString& path)
{
    return pf::PropertyList::read(path).toMap();
}

// The category file sits inside the library folder and takes the library's internal name, so an
// internal name "Roads" gives "<library path>/Roads.categories".
QString categoryFile(const PWXLibrary& library)
{
    return QDir(library.path()).filePath(library.internalName() + ".categories");
}

// Sorting the names lets tests compare against a fixed sorted list whatever order the categories
// were stored in; an entry with no "name" contributes an empty string.
QStringList namesOf(const QVariantList& infos)
{
    QStringList names;
    for (const QVariant& info : infos)
        names.append(info.toMap().value("name").toString());
    names.sort();
    return names;
}

// Copies a fixture collection into the user library folder.
QString installFixture(const QString& name)
{
    // The copy keeps the fixture's own folder name, and mkpath runs first so copyItem has a parent
    // folder to copy into; EXPECT_TRUE is used because a gtest ASSERT cannot sit in a function
    // that returns a value.
    const QString target = QDir(PWXLibrary::userLibraryFolder()).filePath(name);
    QDir().mkpath(PWXLibrary::userLibraryFolder());
    EXPECT_TRUE(pf::FileManager::defaultManager().copyItem(quillory::test::fixturePath("library/" + name), target));
    return target;
}

} // namespace

TEST_F(LibraryCollection, NewLibraryMakesItsFolderAndAnEmptyCategoryFile)
{
    pf::Ref<PWXLibrary> library = makeLibrary("Fresh");
    // hasPresenceOnDisk must hold before the category file is read below.
    ASSERT_TRUE(library->hasPresenceOnDisk());
    EXPECT_TRUE(library->path().endsWith("/Fresh.symlibrary"));
    const QVariantMap info = readPlist(categoryFile(*library));
    // A new library starts with checksum 0 and no items, yet already has the four built-in
    // categories.
    EXPECT_EQ(info.value("checksum").toULongLong(), 0u);
    EXPECT_TRUE(info.value("allitems").toList().isEmpty());
    EXPECT_EQ(namesOf(info.value("categories").toList()),
              (QStringList{"All Clip Art", "All Styles", "Recently Added", "Recently Used"}));
    // The file is written as a binary property list, whose bytes start with the "bplist00" header.
    EXPECT_TRUE(fileBytes(categoryFile(*library)).startsWith("bplist00"));
}

TEST_F(LibraryCollection, CategoryFileKeepsEveryKeyAndReadsBack)
{
    pf::Ref<PWXLibrary> library = makeLibrary("Roads");
    pf::Ref<PWStyle> style = namedStyle("Motorway");
    pf::Ref<PWXSymbolMaster> master = namedMaster("Church");
    // One style and one symbol master are added, so the reread below must find two items of
    // different classes.
    pf::Ref<PWXLibraryItem> styleItem = addObject(*library, style);
    pf::Ref<PWXLibraryItem> masterItem = addObject(*library, master);
    pf::Ref<PWXLibraryCategory> user = library->addCategoryWithName("Mine");
    pf::Ref<PWXLibraryCategory> nested = user->addCategoryWithName("Minor");
    // The style is filed two levels deep, in "Minor" under "Mine", to prove nested filings survive
    // the round trip.
    nested->addItem(styleItem);
    library->setUserDescription("Road styles");
    library->setCreator("Ann Example");
    auto smart = std::dynamic_pointer_cast<PWXLibrarySmartCategory>(library->categoryWithName("All Styles"));
    ASSERT_TRUE(smart);
    // A count limit set on a built-in smart category is expected to be stored and read back as 3.
    smart->setCountLimit(3);
    ASSERT_TRUE(library->updateOnDisk());

    const QVariantMap info = readPlist(categoryFile(*library));
    // The checksum reads 0 for the empty library in the test above and 2 here, after two items
    // were added.
    EXPECT_EQ(info.value("checksum").toULongLong(), 2u);
    EXPECT_EQ(info.value("libname").toString(), "Roads");
    EXPECT_EQ(info.value("display_name").toString(), "Roads");
    EXPECT_EQ(info.value("version").toLongLong(), 2);
    EXPECT_TRUE(info.value("contX").toBool());
    EXPECT_TRUE(info.value("catX").toBool());
    EXPECT_EQ(info.value("desc").toString(), "Road styles");
    EXPECT_EQ(info.value("creator").toString(), "Ann Example");
    EXPECT_TRUE(info.value("updated").toDateTime().isValid());
    EXPECT_FALSE(info.contains("peer_group"));
    QVariantMap styleEntry;
    for (const QVariant& entry : info.value("allitems").toList())
        if (entry.toMap().value("id") == style->uniqueKey())
            styleEntry = entry.toMap();
    // The style's entry holds exactly three keys: its name, its unique key and class code 1.
    EXPECT_EQ(styleEntry, (QVariantMap{{"name", "Motorway"}, {"id", style->uniqueKey()}, {"cc", 1}}));
    // Only top-level categories are listed here; "Minor" is reached through "Mine" after the
    // reread.
    EXPECT_EQ(namesOf(info.value("categories").toList()),
              (QStringList{"All Clip Art", "All Styles", "Mine", "Recently Added", "Recently Used"}));

    // The package of each item holds its data and info.
    const QString package = QDir(library->path()).filePath("Church.libitem");
    // Each item has a "<name>.libitem" folder holding an "__info" property list, a non-empty
    // "__data" file and a QuickLook thumbnail.
    const QVariantMap itemInfo = readPlist(QDir(package).filePath("__info"));
    EXPECT_EQ(itemInfo.value("id").toString(), master->uniqueKey());
    EXPECT_EQ(itemInfo.value("name").toString(), "Church");
    EXPECT_TRUE(itemInfo.contains("autodetach"));
    EXPECT_TRUE(itemInfo.value("creation_date").toDateTime().isValid());
    EXPECT_FALSE(fileBytes(QDir(package).filePath("__data")).isEmpty());
    EXPECT_TRUE(QFileInfo::exists(QDir(package).filePath("QuickLook/Thumbnail.jpg")));

    // Read back as a new library object.
    const QString path = library->path();
    // The test's own reference is released before the same path is opened again.
    library.reset();
    pf::Ref<PWXLibrary> reread = PWXLibrary::libraryWithPath(path, false);
    EXPECT_EQ(reread->itemCount(), 2);
    EXPECT_EQ(reread->userDescription(), "Road styles");
    EXPECT_EQ(reread->creator(), "Ann Example");
    EXPECT_TRUE(reread->allowsContentChanges());
    pf::Ref<PWXLibraryItem> readStyleItem = reread->itemWithUniqueID(style->uniqueKey());
    ASSERT_TRUE(readStyleItem);
    EXPECT_EQ(readStyleItem->classCode(), 1);
    auto readStyle = std::dynamic_pointer_cast<PWStyle>(readStyleItem->representedObject());
    ASSERT_TRUE(readStyle);
    EXPECT_EQ(readStyle->name(), "Motorway");
    EXPECT_EQ(readStyle->uniqueKey(), style->uniqueKey());
    auto readMaster =
        std::dynamic_pointer_cast<PWXSymbolMaster>(reread->itemWithUniqueID(master->uniqueKey())->representedObject());
    ASSERT_TRUE(readMaster);
    EXPECT_EQ(readMaster->name(), "Church");
    pf::Ref<PWXLibraryCategory> readNested = reread->categoryWithName("Mine")->categoryWithName("Minor");
    ASSERT_TRUE(readNested);
    // The nested category holds only the reread style item, compared as the same object that
    // itemWithUniqueID returned.
    EXPECT_EQ(readNested->items(), QList<pf::Ref<PWXLibraryItem>>{readStyleItem});
    EXPECT_EQ(reread->allItemsCategory()->items().size(), 2);
    ASSERT_TRUE(reread->recentlyAddedCategory());
    EXPECT_EQ(reread->recentlyAddedCategory()->orderedItems().size(), 2);
    // The recently added list is newest first, so the master, added after the style, comes first.
    EXPECT_EQ(reread->recentlyAddedCategory()->orderedItems().first()->uniqueKey(), master->uniqueKey());
    auto readSmart = std::dynamic_pointer_cast<PWXLibrarySmartCategory>(reread->categoryWithName("All Styles"));
    ASSERT_TRUE(readSmart);
    EXPECT_EQ(readSmart->countLimit(), 3u);
    EXPECT_FALSE(readSmart->predicateEditable());
    // The built-in "All Styles" category matches the style item but not the master.
    EXPECT_EQ(readSmart->allElements(), QList<pf::Ref<PWXLibraryItem>>{readStyleItem});
}

TEST_F(LibraryCollection, RemovingAnItemDeletesItsPackageAndEveryFiling)
{
    pf::Ref<PWXLibrary> library = makeLibrary("Parks");
    pf::Ref<PWXLibraryItem> item = addObject(*library, namedStyle("Grass"));
    // Filing the item two levels deep makes removeItem reach nested categories as well as
    // top-level ones.
    library->addCategoryWithName("Green")->addCategoryWithName("Light")->addItem(item);
    // The package path is taken before removal, because afterwards the package no longer exists to
    // check.
    const QString package = item->path();
    ASSERT_TRUE(QFileInfo(package).isDir());
    library->removeItem(item);
    EXPECT_FALSE(QFileInfo::exists(package));
    EXPECT_FALSE(library->containsUniqueID(item->uniqueKey()));
    EXPECT_TRUE(library->categoriesWithItem(item.get()).isEmpty());
}

TEST_F(LibraryCollection, HostileItemNamesStayInsideTheLibraryFolder)
{
    pf::Ref<PWXLibrary> library = makeLibrary("Safe");
    pf::Ref<PWXLibraryItem> item = addObject(*library, namedStyle("../../Escape:me\\now"));
    // Each "/", ":" and "\" becomes "-" while dots stay, so "../../Escape:me\now" becomes
    // "..-..-Escape-me-now", a single folder name.
    EXPECT_EQ(item->name(), "..-..-Escape-me-now");
    // The package's parent must be the library folder itself, not a folder above it.
    EXPECT_EQ(QFileInfo(item->path()).dir().absolutePath(), QDir(library->path()).absolutePath());
    EXPECT_TRUE(QFileInfo(item->path()).isDir());
    // A category file naming a package outside the folder reaches nothing there.
    const QString outside = QDir(PWXLibrary::userLibraryFolder()).filePath("Outside.libitem");
    // A real package is placed one level above the library folder, where "../Outside" would lead
    // from inside it; itemWithInfo must still return null for that entry.
    ASSERT_TRUE(pf::FileManager::defaultManager().copyItem(item->path(), outside));
    pf::Ref<PWXLibraryItem> hostile =
        PWXLibraryItem::itemWithInfo({{"name", "../Outside"}, {"id", "some-other-key"}, {"cc", 1}}, library.get());
    EXPECT_FALSE(hostile);
}

TEST_F(LibraryCollection, HostileDocumentNamesStayInsideTheDocumentLibraryFolder)
{
    // The three names cover a climb of two levels with an extension, a bare "..", and both
    // separator characters.
    for (const QString& name : {QStringLiteral("../../Evil.qlry"), QStringLiteral(".."), QStringLiteral("a/b:c")}) {
        pf::Ref<PWXLibrary> library = PWXLibrary::documentLibraryWithName(name, {namedStyle("Odd")}, true);
        ASSERT_TRUE(library) << qPrintable(name);
        EXPECT_EQ(QFileInfo(library->path()).dir().absolutePath(),
                  QDir(PWXLibrary::documentLibraryFolder()).absolutePath())
            << qPrintable(name);
        // The temporary flag is set only around removeDocumentLibrary and turned off again, so
        // each pass and later tests start with it off.
        PWXLibrary::setDocumentLibrariesAreTemporary(true);
        PWXLibrary::removeDocumentLibrary(library);
        PWXLibrary::setDocumentLibrariesAreTemporary(false);
    }
    // Removing libraries made from names such as ".." must leave the user library folder in place.
    EXPECT_TRUE(QFileInfo(PWXLibrary::userLibraryFolder()).isDir());
}

// Damaged collections are refused and left byte for byte as they were.
TEST_F(LibraryCollection, DamagedCategoryFilesRefuseTheLibraryAndLoseNothing)
{
    // Pairs each fixture folder with the category file inside it that the checks read.
    struct Case {
        const char* fixture;
        const char* categoryFile;
    };
    for (const Case& c : {Case{"Garbled.symlibrary", "Garbled.categories"},
                          Case{"NotADictionary.symlibrary", "NotADictionary.categories"}}) {
        SCOPED_TRACE(c.fixture);
        // reset() runs at the start of each case, so the second fixture is not affected by the
        // first.
        reset();
        const QString folder = installFixture(c.fixture);
        const QString file = QDir(folder).filePath(c.categoryFile);
        // These bytes are compared at the end to show that nothing rewrote the file.
        const QByteArray before = fileBytes(file);
        ASSERT_FALSE(before.isEmpty());

        pf::Ref<PWXLibrary> library = PWXLibrary::libraryWithPath(folder, false);
        EXPECT_TRUE(library->isDamaged());
        // An object added to a damaged library is not kept, so the item count stays 0.
        addObject(*library, namedStyle("New"));
        EXPECT_EQ(library->itemCount(), 0);
        library->applicationWillQuit();
        // Even after applicationWillQuit the folder still does not count as a valid library, so
        // quitting repaired or replaced nothing.
        EXPECT_FALSE(PWXLibrary::isValidLibraryAtPath(folder));

        EXPECT_FALSE(library->allowsContentChanges());
        EXPECT_FALSE(library->allowsCategoryChanges());
        // The damage reason names the category file, and the tool tip includes that reason, so the
        // user can see which file was refused.
        EXPECT_TRUE(library->damageReason().contains(c.categoryFile)) << qPrintable(library->damageReason());
        EXPECT_TRUE(library->toolTipString().contains(library->damageReason()));

        // The registry lists it, empty and read-only, and never writes it.
        pf::Ref<PWXLibrary> listed;
        // The registry's copy is found by path among allLibraries.
        for (const pf::Ref<PWXLibrary>& candidate : PWXLibrary::allLibraries())
            if (candidate->path() == library->path())
                listed = candidate;
        ASSERT_TRUE(listed);
        EXPECT_TRUE(listed->isDamaged());
        EXPECT_EQ(listed->itemCount(), 0);
        // A rename and a new category on the listed copy, followed by applicationWillQuitAll, must
        // still leave the category file byte for byte as before and keep the fixture's
        // "Kept.libitem" package.
        listed->setName("Renamed");
        listed->addCategoryWithName("Added");
        EXPECT_TRUE(QFileInfo::exists(folder));
        PWXLibrary::applicationWillQuitAll();
        EXPECT_EQ(fileBytes(file), before);
        EXPECT_TRUE(QFileInfo(QDir(folder).filePath("Kept.libitem/__data")).exists());
    }
}

TEST_F(LibraryCollection, DamagedOrMissingItemsAreLeftOutOfAnotherwiseGoodLibrary)
{
    pf::Ref<PWXLibrary> made = makeLibrary("Mixed");
    pf::Ref<PWXLibraryItem> good = addObject(*made, namedStyle("Good"));
    const QString folder = made->path();
    const QString file = categoryFile(*made);
    // The library is released before its files are damaged by hand below.
    made.reset();
    // A package whose data is no object, an entry without a package, and a category of a
    // class that is no library element.
    const QString broken = QDir(folder).filePath("Broken.libitem");
    QDir().mkpath(broken);
    QFile data(QDir(broken).filePath("__data"));
    ASSERT_TRUE(data.open(QIODevice::WriteOnly));
    data.write("not an archive");
    data.close();
    QVariantMap info = readPlist(file);
    QVariantList all = info.value("allitems").toList();
    // "Broken" has a package whose data is not an object, while "Missing" has no package folder at
    // all.
    all.append(QVariantMap{{"name", "Broken"}, {"id", "broken-key"}, {"cc", 1}});
    all.append(QVariantMap{{"name", "Missing"}, {"id", "missing-key"}, {"cc", 1}});
    info.insert("allitems", all);
    QVariantList categories = info.value("categories").toList();
    categories.append(QVariantMap{{"class", "PWXLibraryRegistryShim"}, {"name", "Hostile"}});
    info.insert("categories", categories);
    // The edited info is written back in binary form, the same form the library writes.
    ASSERT_TRUE(pf::PropertyList::write(info, file, pf::PropertyListFormat::Binary));
    // These bytes are compared at the end to show that the broken package was not rewritten.
    const QByteArray damagedData = fileBytes(QDir(broken).filePath("__data"));

    pf::Ref<PWXLibrary> library = PWXLibrary::libraryWithPath(folder, false);
    // Bad entries do not mark the whole library damaged: the count of 2 is "Good" plus "Broken",
    // and "Missing" is dropped.
    ASSERT_FALSE(library->isDamaged());
    EXPECT_EQ(library->itemCount(), 2);
    EXPECT_TRUE(library->itemWithUniqueID(good->uniqueKey())->representedObject());
    pf::Ref<PWXLibraryItem> brokenItem = library->itemWithUniqueID("broken-key");
    ASSERT_TRUE(brokenItem);
    // "Broken" stays listed without an object, and both unload and writeToFile report failure,
    // which is why its "__data" bytes stay unchanged below.
    EXPECT_FALSE(brokenItem->representedObject());
    EXPECT_FALSE(brokenItem->unload());
    EXPECT_FALSE(brokenItem->writeToFile());
    EXPECT_FALSE(library->itemWithUniqueID("missing-key"));
    // A category entry whose class is not a library element is skipped when the library loads.
    EXPECT_FALSE(library->categoryNames().contains("Hostile"));
    library->applicationWillQuit();
    EXPECT_EQ(fileBytes(QDir(broken).filePath("__data")), damagedData);
}

TEST_F(LibraryCollection, RecentListsDropTheOldestAndRenewMovesToTheFront)
{
    pf::Ref<PWXLibrary> library = makeLibrary("Recent");
    QList<pf::Ref<PWXLibraryItem>> items;
    // Seventeen items go into a recently added list that holds 16, so S16 is first and S0 has been
    // pushed out.
    for (int i = 0; i < 17; ++i)
        items.append(addObject(*library, namedStyle(QStringLiteral("S%1").arg(i))));
    pf::Ref<PWXFixedLengthLibraryCategory> added = library->recentlyAddedCategory();
    ASSERT_EQ(added->orderedItems().size(), 16);
    EXPECT_EQ(added->orderedItems().first(), items.last());
    EXPECT_FALSE(added->orderedItems().contains(items.first()));
    // Renewing an item already in the list posts exactly one content-change notification and moves
    // it to the front.
    const int posts = countNotifications(kPWXLibraryCategoryContentDidChange, [&] { added->renewItem(items[5]); });
    EXPECT_EQ(posts, 1);
    EXPECT_EQ(added->orderedItems().first(), items[5]);
    added->setMaximumLength(2);
    // Shrinking the list to 2 keeps the first two in order: S5, which was renewed, then S16.
    EXPECT_EQ(added->orderedItems(), (QList<pf::Ref<PWXLibraryItem>>{items[5], items[16]}));
}

TEST_F(LibraryCollection, SmartCategoriesFollowItemsAndKeepToTheirLimit)
{
    pf::Ref<PWXLibrary> library = makeLibrary("Smart");
    auto styles = std::dynamic_pointer_cast<PWXLibrarySmartCategory>(library->categoryWithName("All Styles"));
    auto clipArt = std::dynamic_pointer_cast<PWXLibrarySmartCategory>(library->categoryWithName("All Clip Art"));
    ASSERT_TRUE(styles && clipArt);
    pf::Ref<PWXLibraryItem> first = addObject(*library, namedStyle("One"));
    EXPECT_EQ(styles->allElements().size(), 1);
    addObject(*library, namedMaster("Mast"));
    addObject(*library, namedStyle("Two"));
    addObject(*library, namedStyle("Three"));
    EXPECT_EQ(styles->allElements().size(), 3);
    // The three styles count under "All Styles" and only the master counts under "All Clip Art".
    EXPECT_EQ(clipArt->allElements().size(), 1);
    styles->setCountLimit(2);
    EXPECT_EQ(styles->allElements().size(), 2);
    // With the limit at 0 no cap applies: after one of the three styles is removed, all 2
    // remaining styles are counted.
    styles->setCountLimit(0);
    library->removeItem(first);
    EXPECT_EQ(styles->allElements().size(), 2);
    EXPECT_FALSE(styles->allElements().contains(first));
    // Built-in predicates cannot be changed.
    styles->setPredicate(PWXLibraryPredicate::comparison("name", PWXLibraryPredicate::Operator::Contains, "T"));
    EXPECT_EQ(styles->allElements().size(), 2);
}

TEST_F(LibraryCollection, SmartCategoriesFollowBatchesSingleChangesAndSilentLoadsAlike)
{
    // A document library is used here, with no initial objects.
    pf::Ref<PWXLibrary> library = PWXLibrary::documentLibraryWithName("Plan", {}, false);
    auto styles = std::dynamic_pointer_cast<PWXLibrarySmartCategory>(library->categoryWithName("All Styles"));
    auto clipArt = std::dynamic_pointer_cast<PWXLibrarySmartCategory>(library->categoryWithName("All Clip Art"));
    // A user-made smart category with its own predicate: names beginning with "red".
    auto reds = std::make_shared<PWXLibrarySmartCategory>("Reds");
    reds->setPredicate(PWXLibraryPredicate::comparison("name", PWXLibraryPredicate::Operator::BeginsWith, "red"));
    library->addCategory(reds);
    ASSERT_TRUE(styles && clipArt);
    EXPECT_TRUE(clipArt->allElements().isEmpty());
    EXPECT_TRUE(reds->allElements().isEmpty());

    // Many at once, as a document's styles join its library.
    QList<pf::Ref<pf::Object>> objects;
    for (const char* name : {"red kerb", "grass", "water", "red roof"})
        objects.append(namedStyle(name));
    // The batch adds four styles: all four join "All Styles", "red kerb" and "red roof" join
    // "Reds", and "All Clip Art" stays empty.
    library->addUnknownItemsFromSet(objects);
    EXPECT_EQ(styles->allElements().size(), 4);
    EXPECT_EQ(reds->allElements().size(), 2);
    EXPECT_TRUE(clipArt->allElements().isEmpty());

    // One at a time, into a category found empty before and one with content.
    const int joined =
        countNotifications(kPWXLibraryCategoryDidAddItem, [&] { addObject(*library, namedMaster("Buoy")); });
    EXPECT_GE(joined, 1);
    EXPECT_EQ(clipArt->allElements().size(), 1);
    pf::Ref<PWXLibraryItem> grass = library->itemWithName("grass");
    ASSERT_TRUE(grass);
    // Renaming the represented style, with no library call, moves the item into "Reds".
    std::dynamic_pointer_cast<PWStyle>(grass->representedObject())->setName("red grass");
    EXPECT_TRUE(reds->allElements().contains(grass));
    library->removeItem(grass);
    EXPECT_FALSE(reds->allElements().contains(grass));
    EXPECT_FALSE(styles->allElements().contains(grass));
    // Removing "grass" takes it out of both smart categories, so "Reds" is back to its 2 batch
    // items.
    EXPECT_EQ(reds->allElements().size(), 2);

    // An item loaded without a word is still counted when the next one is announced.
    library->setLoadingFromDisk(true);
    library->allItemsCategory()->addItem(PWXLibraryItem::itemWithLibraryObject(namedStyle("red quiet")));
    library->setLoadingFromDisk(false);
    addObject(*library, namedStyle("red loud"));
    EXPECT_EQ(reds->allElements().size(), 4);
    EXPECT_EQ(styles->allElements().size(), 5);
    PWXLibrary::removeDocumentLibrary(library);
}

TEST_F(LibraryCollection, ABatchLeavesItsNewestInTheRecentlyAddedListAndItsFileInKeyOrder)
{
    pf::Ref<PWXLibrary> library = makeLibrary("Batch");
    QList<pf::Ref<PWXLibraryItem>> items;
    for (int i = 0; i < 20; ++i)
        items.append(PWXLibraryItem::itemWithLibraryObject(namedStyle(QStringLiteral("B%1").arg(i))));
    // Twenty items are added in a single addItems call.
    library->addItems(items, true);
    pf::Ref<PWXFixedLengthLibraryCategory> added = library->recentlyAddedCategory();
    ASSERT_EQ(added->orderedItems().size(), 16);
    EXPECT_EQ(added->orderedItems().first(), items.last());
    // The list holds the 16 newest, B19 down to B4, so B0 to B3 fall out.
    EXPECT_EQ(added->orderedItems().last(), items[4]);
    EXPECT_EQ(library->allItemsCategory()->items().size(), 20);

    // The category file lists the items by key, however they are held, so that an unchanged
    // library writes the same file again.
    QStringList keys;
    // libraryInfo gives the same dictionary that goes to the category file, so its "allitems" ids
    // are checked for sorted order.
    for (const QVariant& entry : library->libraryInfo().value("allitems").toList())
        keys.append(entry.toMap().value("id").toString());
    QStringList sorted = keys;
    sorted.sort();
    EXPECT_EQ(keys.size(), 20);
    EXPECT_EQ(keys, sorted);
}

TEST_F(LibraryCollection, ItemsOfOneNameKeepPackagesOfTheirOwn)
{
    pf::Ref<PWXLibrary> library = makeLibrary("Twins");
    // The two styles share a name and differ only in color.
    pf::Ref<PWStyle> first = namedStyle("Twin", Qt::red);
    pf::Ref<PWStyle> second = namedStyle("Twin", Qt::blue);
    pf::Ref<PWXLibraryItem> firstItem = addObject(*library, first);
    pf::Ref<PWXLibraryItem> secondItem = addObject(*library, second);
    EXPECT_EQ(firstItem->name(), "Twin");
    // The second item's package name gets the suffix "-1", while the style object itself keeps the
    // name "Twin".
    EXPECT_EQ(secondItem->name(), "Twin-1");
    EXPECT_EQ(second->name(), "Twin");
    const QString path = library->path();
    library.reset();
    pf::Ref<PWXLibrary> reread = PWXLibrary::libraryWithPath(path, false);
    // Each style is found by its own unique key after the reread and resolves to its own object.
    for (const pf::Ref<PWStyle>& style : {first, second}) {
        auto read =
            std::dynamic_pointer_cast<PWStyle>(reread->itemWithUniqueID(style->uniqueKey())->representedObject());
        ASSERT_TRUE(read);
        EXPECT_EQ(read->uniqueKey(), style->uniqueKey());
    }
}

// What a user changes in a collection read back from disk (its objects never loaded) is on disk
// once the program quits normally.
TEST_F(LibraryCollection, ChangesToACollectionReadFromDiskSurviveAQuit)
{
    pf::Ref<PWXLibrary> made = makeLibrary("Reopened");
    pf::Ref<PWStyle> style = namedStyle("Before");
    pf::Ref<PWXLibraryItem> madeItem = addObject(*made, style);
    made->addCategoryWithName("Mine")->addItem(madeItem);
    ASSERT_TRUE(made->updateOnDisk());
    const QString folder = made->path();
    // Both references are released, so the reopened library builds new items from disk.
    made.reset();
    madeItem.reset();

    {
        pf::Ref<PWXLibrary> library = PWXLibrary::libraryWithPath(folder, false);
        pf::Ref<PWXLibraryItem> item = library->itemWithUniqueID(style->uniqueKey());
        ASSERT_TRUE(item);
        // The item's object has not been loaded, and the rename below must not load it.
        ASSERT_FALSE(item->hasObject());
        item->setName("After");
        EXPECT_FALSE(item->hasObject());
        // Quitting is what writes the rename of an item whose object was never loaded.
        library->applicationWillQuit();
    }

    pf::Ref<PWXLibrary> reread = PWXLibrary::libraryWithPath(folder, false);
    pf::Ref<PWXLibraryItem> item = reread->itemWithUniqueID(style->uniqueKey());
    ASSERT_TRUE(item);
    EXPECT_EQ(item->name(), "After");
    EXPECT_EQ(item->info().value("name").toString(), "After");
    EXPECT_EQ(reread->categoryWithName("Mine")->items(), QList<pf::Ref<PWXLibraryItem>>{item});
    // The package is renamed along with the item, so no "Before.libitem" remains.
    EXPECT_FALSE(QFileInfo::exists(QDir(folder).filePath("Before.libitem")));
    // If orphanedItems returns no value, the fallback list makes the comparison fail; an empty
    // list means no package lies outside the category file.
    EXPECT_EQ(reread->orphanedItems().value_or(QStringList{"unreadable"}), QStringList());
    auto read = std::dynamic_pointer_cast<PWStyle>(item->representedObject());
    ASSERT_TRUE(read);
    EXPECT_EQ(read->uniqueKey(), style->uniqueKey());
}

// The rename reaches the category file at once, not only at quit: a crash after it loses nothing.
TEST_F(LibraryCollection, ARenamedItemIsListedUnderItsNewNameAtOnce)
{
    pf::Ref<PWXLibrary> library = makeLibrary("Crashy");
    pf::Ref<PWStyle> style = namedStyle("Old");
    pf::Ref<PWXLibraryItem> item = addObject(*library, style);
    // The library is saved before the rename, so only the rename itself can bring "New" into the
    // file, with no further save or quit.
    ASSERT_TRUE(library->updateOnDisk());
    item->setName("New");
    QStringList listed;
    for (const QVariant& entry : readPlist(categoryFile(*library)).value("allitems").toList())
        listed.append(entry.toMap().value("name").toString());
    EXPECT_EQ(listed, QStringList{"New"});
}

// A description given to a saved collection, and nothing else, is written at quit.
TEST_F(LibraryCollection, ADescriptionSetAloneOnASavedLibraryReachesTheCategoryFile)
{
    pf::Ref<PWXLibrary> library = makeLibrary("Described");
    ASSERT_TRUE(library->updateOnDisk());
    // After the save nothing is pending, so the description must mark the library for writing on
    // its own.
    ASSERT_FALSE(library->needsUpdateOnDisk());
    library->setUserDescription("Trees and hedges");
    library->applicationWillQuit();
    EXPECT_EQ(readPlist(categoryFile(*library)).value("desc").toString(), "Trees and hedges");
}

// Names stored as data (here holding NUL bytes) are not read as names: the collection loads,
// its categories keep their items under names a file can hold, and it saves again. The same
// collection arriving as a zip archive is imported and saves as well.
TEST_F(LibraryCollection, NamesStoredAsDataAreNotReadAsNames)
{
    const QString folder = QDir(PWXLibrary::userLibraryFolder()).filePath("Marks.symlibrary");
    QDir().mkpath(folder);
    // Only a category file is copied into the new folder; there are no item packages.
    ASSERT_TRUE(pf::FileManager::defaultManager().copyItem(
        quillory::test::fixturePath("fuzz/library_collection/crash-category-name-as-data-with-nul.categories"),
        QDir(folder).filePath("Marks.categories")));
    {
        pf::Ref<PWXLibrary> library = PWXLibrary::libraryWithPath(folder, false);
        ASSERT_FALSE(library->isDamaged());
        // Every category name read must be non-empty and free of NUL characters.
        for (const pf::Ref<PWXLibraryCategory>& category : library->categories()) {
            EXPECT_FALSE(category->name().isEmpty());
            EXPECT_FALSE(category->name().contains(QChar(u'\0'))) << qPrintable(category->name());
        }
        // At least one category is expected to come through under the name "Untitled".
        EXPECT_TRUE(library->categoryNames().contains("Untitled")) << qPrintable(library->categoryNames().join(", "));
        library->setUserDescription("saved again");
        EXPECT_TRUE(library->writeCategoryFile());
        EXPECT_EQ(readPlist(categoryFile(*library)).value("desc").toString(), "saved again");
    }
    // The name is checked before removeRecursively, so only a folder of that name is deleted.
    ASSERT_TRUE(folder.endsWith("Marks.symlibrary"));
    QDir(folder).removeRecursively();

    // The zip form of the same collection goes through importLibraryAtPath instead of
    // libraryWithPath.
    pf::Ref<PWXLibrary> imported = PWXLibrary::importLibraryAtPath(
        quillory::test::fixturePath("fuzz/library_collection/crash-collection-zip-category-name-as-data.zip"));
    ASSERT_TRUE(imported);
    for (const QString& name : imported->categoryNames())
        EXPECT_FALSE(name.contains(QChar(u'\0'))) << qPrintable(name);
    imported->setUserDescription("saved again");
    EXPECT_TRUE(imported->writeCategoryFile());
}

// Text read from a category file: strings only, without what no property list can hold.
TEST(LibraryElementText, OnlyStringsAreReadAndCleaned)
{
    const QChar nul(u'\0');
    // Only string values give names: a byte array, even one holding readable text, and the number
    // 42 both give an empty string.
    EXPECT_EQ(PWXLibraryElement::nameFromInfoValue(QByteArray("Roads\0x", 7)), QString());
    EXPECT_EQ(PWXLibraryElement::nameFromInfoValue(42), QString());
    // NUL, 0x07 and 0x9F are removed from inside the name, leaving "Roads".
    EXPECT_EQ(PWXLibraryElement::nameFromInfoValue(QString("Ro") + nul + QString("ads") + QChar(0x07) + QChar(0x9F)),
              QString("Roads"));
    // A leading 0xFEFF is removed, while accented letters and the curly apostrophe are kept.
    EXPECT_EQ(PWXLibraryElement::nameFromInfoValue(QChar(0xFEFF) + QString::fromUtf8("Café ’s")),
              QString::fromUtf8("Café ’s"));
    // Text keeps its newline and tab but loses NUL and 0x01.
    EXPECT_EQ(PWXLibraryElement::textFromInfoValue(QString("two\nlines\t") + nul + QChar(0x01)),
              QString("two\nlines\t"));
}
