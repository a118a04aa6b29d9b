/*
 * Tests PWXLibraryManagerTransfers, which decides and carries out drags, drops, pastes, category
 * copies, imports and zip exports between collections and categories. RecordingHost stands in for
 * the manager window: it supplies the selected library and category as the drag source and records
 * the items to select and the library installed. AlertAnswers catches message boxes through
 * PresentationHook, clicks a chosen button and keeps each message. The fixture builds "Maps" with
 * Parent/A/Sub, B and a read-only Fixed category, with two items filed in A, plus an empty
 * "Other". Exports run in the background and are waited for by spinning the event loop.
 */
#include "LibraryTestSupport.h"

#include "drawing/PWXSymbol.h"
#include "drawing/VNQLDrawingExtensions.h"
#include "frameworks/penwork/archiving/PWDrawableObjectPasteboard.h"
#include "library/PWXLibraryCategory.h"
#include "library/PWXLibraryManagerTransferHost.h"
#include "library/PWXLibraryManagerTransfers.h"
#include "library/PWXLibrarySmartCategory.h"
#include "platform/ui/DraggingInfo.h"
#include "platform/ui/Pasteboard.h"
#include "platform/ui/PresentationHook.h"
#include "widgets/RVProgressController.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>

using namespace library_test;

namespace {

// Stands for the manager window: what the user has selected, and what the transfers asked.
struct RecordingHost : PWXLibraryManagerTransferHost {
    // The collection and category the host reports as selected; transfers treat them as the source
    // of item drags.
    pf::Ref<PWXLibrary> library;
    pf::Ref<PWXLibraryCategory> category;
    // The outline row reported as selected; the fixture points it at A.
    pf::Ref<PWXLibraryElement> outlineElement;
    // The items the transfers last asked the host to select, such as the ones just moved.
    QList<pf::Ref<PWXLibraryItem>> selected;
    // The last library reported as installed by an import; it stays null when nothing was
    // installed.
    pf::Ref<PWXLibrary> installed;
    pf::Ref<PWXLibrary> selectedLibrary() const override { return library; }
    pf::Ref<PWXLibraryCategory> lastSelectedCategory() const override { return category; }
    pf::Ref<PWXLibraryElement> selectedOutlineElement() const override { return outlineElement; }
    void selectItems(const QList<pf::Ref<PWXLibraryItem>>& items) override { selected = items; }
    void libraryWasInstalled(const pf::Ref<PWXLibrary>& library) override { installed = library; }
};

// Answers every alert with the button of that title, and keeps "title | text" of each.
class AlertAnswers {
public:
    // Installs the hook for the object's life. Each box is recorded as "text | informative text",
    // its suppression checkbox is ticked when asked and present, and the button with the given
    // title is clicked. With no title the first button is clicked, and if no title matches the
    // first button is clicked as a fallback.
    explicit AlertAnswers(QString button = {}, bool suppress = false)
    {
        pf::PresentationHook::set([this, button, suppress](QWidget* dialog) {
            auto* box = qobject_cast<QMessageBox*>(dialog);
            // ASSERT_NE inside the lambda only returns from the lambda, so a box of another kind
            // is reported as a failure and then left alone.
            ASSERT_NE(box, nullptr);
            messages.append(box->text() + " | " + box->informativeText());
            if (suppress && box->checkBox())
                box->checkBox()->setChecked(true);
            for (QAbstractButton* b : box->buttons())
                if (button.isEmpty() || b->text() == button) {
                    b->click();
                    return;
                }
            box->buttons().first()->click();
        });
    }
    // The hook captures this, so clearing it here stops later dialogs from calling into a
    // destroyed object.
    ~AlertAnswers() { pf::PresentationHook::clear(); }
    QStringList messages;
};

class LibraryTransfers : public LibraryTest {
protected:
    // The host's selection is Maps with A as category and outline row, so every item drag starts
    // out of A unless a test changes the host.
    void SetUp() override
    {
        LibraryTest::SetUp();
        PWXLibrary::initializeRegistry();
        transfers = std::make_shared<PWXLibraryManagerTransfers>();
        // Set here and cleared in TearDown, so the transfers object keeps no pointer to the host
        // once the fixture is gone.
        transfers->setHost(&host);
        maps = userLibrary("Maps");
        parent = maps->addCategoryWithName("Parent");
        a = parent->addCategoryWithName("A");
        sub = a->addCategoryWithName("Sub");
        b = maps->addCategoryWithName("B");
        readOnly = maps->addCategoryWithName("Fixed");
        // Fixed is made read-only to serve as a target that must be refused.
        readOnly->setReadOnly(true);
        red = addObject(*maps, namedStyle("Red"));
        blue = addObject(*maps, namedStyle("Blue", Qt::blue));
        // Red and blue are filed only in A, the source category of the drag cases.
        a->addItems({red, blue});
        other = userLibrary("Other");
        host.library = maps;
        host.category = a;
        host.outlineElement = a;
    }
    void TearDown() override
    {
        transfers->setHost(nullptr);
        LibraryTest::TearDown();
    }

    static pf::Ref<PWXLibrary> userLibrary(const QString& name)
    {
        pf::Ref<PWXLibrary> library = makeLibrary(name);
        PWXLibrary::addLibraryToGroup(library, PWXLibraryGroup::kUserGroupName, false);
        return library;
    }

    static pf::Ref<pf::Pasteboard> itemsPasteboard(const QList<pf::Ref<PWXLibraryItem>>& items)
    {
        auto pasteboard = pf::Pasteboard::withName(QStringLiteral("transfer-test-items"));
        // A failed write is recorded as a test failure, but the pasteboard is still returned.
        EXPECT_TRUE(PWXLibraryItem::writeLibraryItems(items, pasteboard.get()));
        return pasteboard;
    }

    unsigned operation(const pf::Ref<pf::Pasteboard>& pasteboard, const pf::Ref<PWXLibraryElement>& target,
                       unsigned mask = pf::DragOperationEvery)
    {
        // The mask is the set of operations the drag offers, every one by default; the source,
        // point and window are left empty, with a count of 1.
        pf::DraggingInfo info(pasteboard, nullptr, mask, QPointF(), nullptr, 1);
        return transfers->dragOperationForDraggingInfo(&info, target);
    }

    bool drop(const pf::Ref<pf::Pasteboard>& pasteboard, const pf::Ref<PWXLibraryElement>& target,
              unsigned mask = pf::DragOperationEvery)
    {
        pf::DraggingInfo info(pasteboard, nullptr, mask, QPointF(), nullptr, 1);
        // Builds the same dragging info as operation() but performs the drop and reports whether
        // it was accepted.
        return transfers->acceptDrop(&info, target);
    }

    static QStringList names(const QList<pf::Ref<PWXLibraryItem>>& items)
    {
        QStringList list;
        for (const auto& item : items)
            list.append(item->name());
        // Sorted so that checks do not depend on the order in which a library returns its items.
        list.sort();
        return list;
    }

    RecordingHost host;
    pf::Ref<PWXLibraryManagerTransfers> transfers;
    pf::Ref<PWXLibrary> maps, other;
    pf::Ref<PWXLibraryCategory> parent, a, sub, b, readOnly;
    pf::Ref<PWXLibraryItem> red, blue;
};

TEST_F(LibraryTransfers, ItemDragOperationsFollowSourceTargetAndModifier)
{
    pf::Ref<PWXLibrary> factory = makeLibrary("Factory");
    factory->setAllowsContentChanges(false);
    pf::Ref<pf::Pasteboard> pasteboard = itemsPasteboard({red});
    struct Case {
        const char* what;
        pf::Ref<PWXLibraryElement> target;
        unsigned mask;
        unsigned expected;
    };
    // Each case is a target and the operations offered, with the operation expected while the
    // source is A in Maps. Filing within the collection links, a container of A moves, another
    // collection moves, and a copy-only offer copies.
    const Case cases[] = {
        {"unrelated category of the same collection links", b, pf::DragOperationEvery, pf::DragOperationLink},
        {"a sub-category of the source links", sub, pf::DragOperationEvery, pf::DragOperationLink},
        {"a category holding the source moves", parent, pf::DragOperationEvery, pf::DragOperationMove},
        {"the source category itself is refused", a, pf::DragOperationEvery, pf::DragOperationNone},
        {"the collection row of the same collection is refused", maps, pf::DragOperationEvery, pf::DragOperationNone},
        {"a read-only category is refused", readOnly, pf::DragOperationEvery, pf::DragOperationNone},
        {"another collection takes a move", other, pf::DragOperationEvery, pf::DragOperationMove},
        {"a drag offering only copy copies", other, pf::DragOperationCopy, pf::DragOperationCopy},
        {"the item browser's copy and delete copies", other, pf::DragOperationCopy | pf::DragOperationDelete,
         pf::DragOperationCopy},
        {"a collection without content changes is refused", factory, pf::DragOperationEvery, pf::DragOperationNone},
        {"a group row is refused", PWXLibraryGroup::userGroup(), pf::DragOperationEvery, pf::DragOperationNone},
        {"no row is refused", nullptr, pf::DragOperationEvery, pf::DragOperationNone},
    };
    for (const Case& c : cases)
        EXPECT_EQ(operation(pasteboard, c.target, c.mask), c.expected) << c.what;

    // Out of a collection that may not lose items (a factory one), items are copied.
    host.library = factory;
    host.category = nullptr;
    EXPECT_EQ(operation(pasteboard, other), pf::DragOperationCopy);

    // Within a collection whose categories are fixed nothing is filed anew.
    host.library = maps;
    host.category = a;
    // With category changes off in Maps, linking to B is refused; they are turned back on for the
    // rest of the test.
    maps->setAllowsCategoryChanges(false);
    EXPECT_EQ(operation(pasteboard, b), pf::DragOperationNone);
    maps->setAllowsCategoryChanges(true);

    // A drag whose first accepted type is the bare element type is refused everywhere.
    auto bare = pf::Pasteboard::withName(QStringLiteral("transfer-test-bare"));
    // The bare element type is declared first and the item type second, with real item data. Every
    // target still refuses it, and the drop fails.
    bare->declareTypes({kPWXLibraryElementPasteboardType, kPWXLibraryItemPasteboardType});
    bare->setData(pasteboard->dataForType(kPWXLibraryItemPasteboardType), kPWXLibraryItemPasteboardType);
    for (const pf::Ref<PWXLibraryElement>& target : QList<pf::Ref<PWXLibraryElement>>{b, parent, other, maps})
        EXPECT_EQ(operation(bare, target), pf::DragOperationNone);
    EXPECT_FALSE(drop(bare, b));
}

TEST_F(LibraryTransfers, ItemDropsLinkWithinACollectionAndMoveOrCopyBetweenCollections)
{
    // Link onto an unrelated category: both categories hold the items.
    ASSERT_TRUE(drop(itemsPasteboard({red, blue}), b));
    EXPECT_EQ(names(b->items()), (QStringList{"Blue", "Red"}));
    EXPECT_EQ(names(a->items()), (QStringList{"Blue", "Red"}));

    // Onto a sub-category of the category shown: they move down into it.
    ASSERT_TRUE(drop(itemsPasteboard({red}), sub));
    EXPECT_EQ(names(sub->items()), QStringList{"Red"});
    EXPECT_EQ(names(a->items()), QStringList{"Blue"});

    // To another collection: moved, the source loses them.
    ASSERT_TRUE(drop(itemsPasteboard({blue}), other));
    EXPECT_TRUE(other->itemWithName("Blue"));
    EXPECT_FALSE(maps->itemWithName("Blue"));
    // After a move, the host was asked to select exactly the moved item.
    EXPECT_EQ(names(host.selected), QStringList{"Blue"}) << "the moved items are shown selected";

    // With only copy offered: copied, the source keeps it.
    ASSERT_TRUE(drop(itemsPasteboard({red}), other, pf::DragOperationCopy));
    EXPECT_TRUE(other->itemWithName("Red"));
    EXPECT_TRUE(maps->itemWithName("Red"));
    // A copy gets a fresh unique key rather than reusing the source item's.
    EXPECT_NE(other->itemWithName("Red")->uniqueKey(), red->uniqueKey());
}

// Moving a list of items stops at the first one that fails, keeps the moves already done and does
// not try the rest.
TEST_F(LibraryTransfers, MovingItemsStopsAtTheFirstFailure)
{
    // Held already belongs to Other, so moving it there fails as the second of the three items.
    pf::Ref<PWXLibraryItem> held = addObject(*other, namedStyle("Held"));
    // The second item is already in the target: the first stays moved, the third is not tried.
    pf::Ref<PWXLibraryItem> third = addObject(*maps, namedStyle("Third"));
    EXPECT_FALSE(transfers->moveItems({red, held, third}, other, nullptr, false));
    EXPECT_TRUE(other->itemWithName("Red"));
    EXPECT_FALSE(other->itemWithName("Third"));
    EXPECT_TRUE(maps->itemWithName("Third"));
}

TEST_F(LibraryTransfers, CategoryDragsNeverLandInsideThemselves)
{
    pf::Ref<pf::Pasteboard> pasteboard = pf::Pasteboard::withName(QStringLiteral("transfer-test-category"));
    // Writing refuses a list holding only an item; a category writes the single internal category
    // type.
    EXPECT_FALSE(transfers->writeItemsToPasteboard({red}, *pasteboard)) << "only categories are dragged";
    ASSERT_TRUE(transfers->writeItemsToPasteboard({a}, *pasteboard));
    EXPECT_EQ(pasteboard->types(), QStringList{kPWXLibraryCategoryInternalPasteboardType});

    auto smart = std::make_shared<PWXLibrarySmartCategory>("Smart");
    maps->addCategory(smart);
    // A category cannot be dropped onto itself, its descendant Sub, its current container Parent,
    // a smart category or a read-only one.
    EXPECT_EQ(operation(pasteboard, a), pf::DragOperationNone) << "onto itself";
    EXPECT_EQ(operation(pasteboard, sub), pf::DragOperationNone) << "onto its own descendant";
    EXPECT_EQ(operation(pasteboard, parent), pf::DragOperationNone) << "onto its present container";
    EXPECT_EQ(operation(pasteboard, smart), pf::DragOperationNone) << "into a smart category";
    EXPECT_EQ(operation(pasteboard, readOnly), pf::DragOperationNone);
    // It may move to B or to the top of Maps, and copies to another collection.
    EXPECT_EQ(operation(pasteboard, b), pf::DragOperationMove);
    EXPECT_EQ(operation(pasteboard, maps), pf::DragOperationMove) << "to the top of its collection";
    EXPECT_EQ(operation(pasteboard, other), pf::DragOperationCopy);

    // The refused drop leaves A in Parent. The accepted drop onto B moves A there with Sub still
    // inside it.
    EXPECT_FALSE(drop(pasteboard, sub));
    EXPECT_EQ(a->container(), parent.get());
    ASSERT_TRUE(drop(pasteboard, b));
    EXPECT_EQ(a->container(), b.get());
    EXPECT_TRUE(b->containsElement(sub.get()));
    // Once the drop is done, the transfers object no longer holds the dragged category.
    EXPECT_FALSE(transfers->draggingCategory()) << "forgotten once dropped";
}

// Copying Roads to Other copies each item once, rebuilds its plain and smart sub-categories, and
// takes a free name.
TEST_F(LibraryTransfers, CopyingACategoryCopiesItsItemsAndRebuildsItsSubCategories)
{
    pf::Ref<PWXLibraryCategory> roads = maps->addCategoryWithName("Roads");
    pf::Ref<PWXLibraryItem> green = addObject(*maps, namedStyle("Green", Qt::green));
    roads->addItems({red, green});
    pf::Ref<PWXLibraryCategory> minor = roads->addCategoryWithName("Minor");
    minor->addItems({red, blue}); // red is filed twice: one copy serves both
    auto smart = std::make_shared<PWXLibrarySmartCategory>("Greens");
    roads->addCategory(smart);
    smart->setPredicate(PWXLibraryPredicate::comparison("name", PWXLibraryPredicate::Operator::Contains, "Green"));
    other->addCategoryWithName("Roads");
    // Roads and Roads-1 already exist in Other, so the copy is expected as Roads-2.
    other->addCategoryWithName("Roads-1");

    // With this default true, no confirmation is shown, as the next test shows after the user
    // ticks suppression. It is removed right after so it does not leak.
    pf::UserDefaults::standard().setBool(true, PWXLibraryManagerTransfers::kConfirmCategoryCopyDefault);
    ASSERT_TRUE(transfers->copyCategory(roads, other));
    pf::UserDefaults::standard().removeObjectForKey(PWXLibraryManagerTransfers::kConfirmCategoryCopyDefault);

    pf::Ref<PWXLibraryCategory> copied = other->categoryWithName("Roads-2");
    ASSERT_TRUE(copied);
    EXPECT_EQ(names(copied->items()), (QStringList{"Green", "Red"}));
    pf::Ref<PWXLibraryCategory> minorCopy = copied->categoryWithName("Minor");
    ASSERT_TRUE(minorCopy);
    EXPECT_EQ(names(minorCopy->items()), (QStringList{"Blue", "Red"}));
    // Red is filed in both Roads and Minor, so four filings of three distinct items make three
    // items in Other.
    EXPECT_EQ(other->itemCount(), 3) << "each item copied once";
    EXPECT_EQ(minorCopy->items().size(), 2);
    auto smartCopy = std::dynamic_pointer_cast<PWXLibrarySmartCategory>(copied->categoryWithName("Greens"));
    ASSERT_TRUE(smartCopy);
    ASSERT_TRUE(smartCopy->predicate());
    EXPECT_TRUE(smartCopy->predicate()->isEqualToPredicate(*smart->predicate()));
    // The smart copy's contents come from its predicate applied to Other, which leaves only Green.
    EXPECT_EQ(names(smartCopy->allElements()), QStringList{"Green"});
    // The source keeps everything.
    EXPECT_EQ(maps->itemCount(), 3);
    // The copied Red is a new item with its own key.
    EXPECT_NE(other->itemWithName("Red")->uniqueKey(), red->uniqueKey());
}

TEST_F(LibraryTransfers, CopyingACategoryAsksFirstAndKeepsTheSuppressionChoice)
{
    pf::Ref<pf::Pasteboard> pasteboard = pf::Pasteboard::withName(QStringLiteral("transfer-test-copy"));
    ASSERT_TRUE(transfers->writeItemsToPasteboard({a}, *pasteboard));
    {
        // Cancel is clicked with the suppression box ticked, so the copy is refused while the
        // choice is still stored.
        AlertAnswers answers("Cancel", true);
        EXPECT_FALSE(drop(pasteboard, other));
        ASSERT_EQ(answers.messages.size(), 1);
        EXPECT_EQ(
            answers.messages[0],
            "Copy Category | 2 items from the category \u201CA\u201D will be copied to the collection \u201COther\u201D");
    }
    EXPECT_FALSE(other->categoryWithName("A"));
    EXPECT_TRUE(pf::UserDefaults::standard().boolForKey("kPWXLibraryConfirmCategoryCopy"))
        << "kept whatever the answer";
    {
        // No alert is expected; one that did appear would be recorded and answered with its first
        // button.
        AlertAnswers answers;
        ASSERT_TRUE(drop(pasteboard, other));
        EXPECT_TRUE(answers.messages.isEmpty()) << "suppressed";
    }
    pf::UserDefaults::standard().removeObjectForKey(PWXLibraryManagerTransfers::kConfirmCategoryCopyDefault);
    ASSERT_TRUE(other->categoryWithName("A"));
    EXPECT_EQ(names(other->categoryWithName("A")->items()), (QStringList{"Blue", "Red"}));
    // Refused: into its own collection, or a category with nothing in it.
    EXPECT_FALSE(transfers->copyCategory(a, maps));
    EXPECT_FALSE(transfers->copyCategory(readOnly, other));
}

// Drawings dropped on a collection are copied in as clip art, filed in a new "New Symbols"
// category and named "untitled clip art" with -1 added for the second.
TEST_F(LibraryTransfers, DrawingsDroppedOnACollectionBecomeClipArtInNewSymbols)
{
    VNQLDrawingExtensions::install();
    auto pasteboard = pf::Pasteboard::withName(QStringLiteral("transfer-test-drawables"));
    QList<pf::Ref<PWDrawableObject>> shapes;
    // Two 10 by 10 shapes, at x 0 and x 20.
    for (int i = 0; i < 2; ++i)
        shapes.append(PWDrawableShape::drawableShapeWithRect(QRectF(i * 20, 0, 10, 10), namedStyle("Fill")));
    ASSERT_TRUE(PWDrawableObjectPasteboard::writeObjects(shapes, *pasteboard));
    // A read-only category refuses the drawings, while a collection accepts them as a copy.
    EXPECT_EQ(operation(pasteboard, readOnly), pf::DragOperationNone);
    EXPECT_EQ(operation(pasteboard, other), pf::DragOperationCopy);

    ASSERT_TRUE(drop(pasteboard, other));
    pf::Ref<PWXLibraryCategory> made = other->categoryWithName("New Symbols");
    ASSERT_TRUE(made);
    EXPECT_EQ(names(made->items()), (QStringList{"untitled clip art", "untitled clip art-1"}));

    // Damaged drawing data is refused and leaves no empty category behind.
    auto damaged = pf::Pasteboard::withName(QStringLiteral("transfer-test-damaged"));
    // Garbage stored under the drawing type; the drop onto the fresh library Third fails and
    // creates no category.
    damaged->setData("not an archive", kPWDrawableObjectPasteboardType);
    pf::Ref<PWXLibrary> third = userLibrary("Third");
    EXPECT_FALSE(drop(damaged, third));
    EXPECT_FALSE(third->categoryWithName("New Symbols"));
}

// Importing a plain shape raises no alert. Mixing it with a placed symbol raises one alert whose
// text reports 1 object converted.
TEST_F(LibraryTransfers, ClipArtImportTellsWhenSomeObjectsAreNoClipArt)
{
    VNQLDrawingExtensions::install();
    pf::Ref<PWXSymbolMaster> master = namedMaster("Buoy");
    auto shape = PWDrawableShape::drawableShapeWithRect(QRectF(0, 0, 10, 10), namedStyle("Fill"));
    AlertAnswers answers;
    // A single shape imports without any alert.
    ASSERT_TRUE(transfers->importItemsAsSymbols({pf::Ref<pf::Object>(shape)}, other, nullptr));
    EXPECT_TRUE(answers.messages.isEmpty());
    const QList<pf::Ref<pf::Object>> mixed = {pf::Ref<pf::Object>(shape),
                                              pf::Ref<pf::Object>(master->symbolWithLocation(QPointF()))};
    ASSERT_TRUE(transfers->importItemsAsSymbols(mixed, other, nullptr));
    ASSERT_EQ(answers.messages.size(), 1);
    EXPECT_TRUE(answers.messages[0].contains("The remaining 1 were converted"));
}

TEST_F(LibraryTransfers, PasteIsRefusedWhereNothingMayBeAdded)
{
    pf::Ref<pf::Pasteboard> pasteboard = itemsPasteboard({red});
    EXPECT_TRUE(transfers->canPasteIntoLibrary(other, nullptr, *pasteboard));
    // The all-items category refuses pastes, as the failure message notes.
    EXPECT_FALSE(transfers->canPasteIntoLibrary(other, other->allItemsCategory(), *pasteboard)) << "read-only";
    EXPECT_FALSE(transfers->canPasteIntoLibrary(nullptr, nullptr, *pasteboard));
    auto empty = pf::Pasteboard::withName(QStringLiteral("transfer-test-empty"));
    empty->clearContents();
    // A cleared pasteboard offers nothing that can be pasted.
    EXPECT_FALSE(transfers->canPasteIntoLibrary(other, nullptr, *empty));
    other->setAllowsContentChanges(false);
    // With content changes turned off, the paste itself fails and nothing is added.
    EXPECT_FALSE(transfers->pasteIntoLibrary(other, nullptr, *pasteboard, true));
    EXPECT_FALSE(other->itemWithName("Red"));
}

// --- Collections from elsewhere and to zip archives -------------------------------------------

// Waits for the export to report back.
static bool waitForExport(const PWXLibraryManagerTransfers& transfers)
{
    // Runs the event loop in 20 ms slices for up to 20 seconds while the export lasts. It returns
    // true only if the export ended, so a hung export fails the test instead of blocking it.
    QElapsedTimer timer;
    timer.start();
    while (transfers.exportInProgress() && timer.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return !transfers.exportInProgress();
}

// A collection exported to a zip file and imported again is installed under a free name, with its
// items, descriptions and categories.
TEST_F(LibraryTransfers, ExportedCollectionsImportAgainUnderAFreeName)
{
    red->setUserDescription("a red fill");
    QTemporaryDir outside;
    const QUrl archive = QUrl::fromLocalFile(outside.filePath("Maps.zip"));
    // The export runs in the background: it is still in progress right after the call.
    transfers->exportLibrary(maps, archive);
    EXPECT_TRUE(transfers->exportInProgress());
    ASSERT_TRUE(waitForExport(*transfers));
    ASSERT_EQ(transfers->lastExportedArchive(), archive);
    // The progress controller is released once the export has finished.
    EXPECT_FALSE(transfers->progressController()) << "the progress window is gone";

    // "Maps" is installed already: the user is told, installs under another name, and hears of it.
    AlertAnswers answers("Install");
    // "Install" answers all three alerts: the install prompt, the name-in-use notice and the
    // import report.
    ASSERT_TRUE(transfers->confirmAndImportLibraryFile(archive.toLocalFile(), true));
    ASSERT_EQ(answers.messages.size(), 3);
    EXPECT_EQ(answers.messages[0],
              "Install Styles And Symbols Collection | The collection \u201CMaps\u201D can be installed. "
              "Would you like to install it now?");
    EXPECT_TRUE(answers.messages[1].startsWith("Collection Name In Use | A collection with the name \u201CMaps\u201D"));
    ASSERT_TRUE(host.installed);
    EXPECT_NE(host.installed, maps);
    EXPECT_NE(host.installed->name(), "Maps");
    EXPECT_EQ(answers.messages[2],
              QStringLiteral("Collection Imported | The collection \u201C%1\u201D was successfully imported "
                             "into \u201CMY LIBRARY\u201D and may now be used.")
                  .arg(host.installed->name()));
    EXPECT_EQ(names(host.installed->items()), (QStringList{"Blue", "Red"}));
    EXPECT_EQ(host.installed->itemWithName("Red")->userDescription(), "a red fill");
    // Categories are found by an identifier path made of the library identifier followed by
    // ".Parent.A".
    pf::Ref<PWXLibraryCategory> copiedA = std::dynamic_pointer_cast<PWXLibraryCategory>(
        host.installed->itemWithIdentifier(host.installed->identifier() + ".Parent.A"));
    ASSERT_TRUE(copiedA);
    EXPECT_EQ(names(copiedA->items()), (QStringList{"Blue", "Red"}));
}

// An empty collection folder, a junk zip and the installed Maps collection are each refused with
// one matching alert, and no library is added.
TEST_F(LibraryTransfers, CollectionsThatCannotBeInstalledAreRefusedWithTheirAlert)
{
    QTemporaryDir outside;
    // The folder is created empty, which makes it an invalid collection.
    QDir(outside.path()).mkpath("Broken.symlibrary");
    QFile junk(outside.filePath("junk.zip"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    // A file named .zip holding junk, refused as invalid.
    junk.write("PK\x03\x04 but nothing more");
    junk.close();
    struct Case {
        QString path;
        QString message;
    };
    const Case cases[] = {
        {outside.filePath("Broken.symlibrary"),
         "Invalid Collection | The collection \u201CBroken\u201D does not appear to be valid, and can't be imported."},
        {outside.filePath("junk.zip"),
         "Invalid Collection | The collection \u201Cjunk\u201D does not appear to be valid, and can't be imported."},
        {maps->path(),
         "Collection Already Installed | A collection called \u201CMaps\u201D has already been installed."},
    };
    // The library count is taken first, so each refusal can be checked to add nothing.
    const int before = PWXLibrary::userLibraries().size();
    for (const Case& c : cases) {
        // A new recorder for every case, so each message list holds only that case's alert; the
        // destructor clears the hook at the end of every loop pass.
        AlertAnswers answers;
        EXPECT_FALSE(transfers->confirmAndImportLibraryFile(c.path, true)) << c.path.toStdString();
        EXPECT_EQ(answers.messages, QStringList{c.message});
    }
    EXPECT_EQ(PWXLibrary::userLibraries().size(), before);
    EXPECT_FALSE(host.installed);

    // Cancelling the confirmation installs nothing.
    QTemporaryDir scratch;
    const QString copy = QDir(scratch.path()).filePath("Other.symlibrary");
    // A copy of Other placed elsewhere; Cancel at the first prompt ends the import after one
    // alert.
    ASSERT_TRUE(pf::FileManager::defaultManager().copyItem(other->path(), copy, nullptr));
    AlertAnswers answers("Cancel");
    EXPECT_FALSE(transfers->confirmAndImportLibraryFile(copy, true));
    EXPECT_EQ(answers.messages.size(), 1);
    EXPECT_EQ(PWXLibrary::userLibraries().size(), before);
}

// An export into a folder that does not exist raises one "Export Failed" alert, shown only after
// the progress window has gone.
TEST_F(LibraryTransfers, AFailedExportIsToldOnceAfterTheProgressWindowWent)
{
    QTemporaryDir outside;
    QStringList messages;
    // Starts true, so the final check also fails if the alert never appeared.
    bool progressShownAtAlert = true;
    pf::PresentationHook::set([&](QWidget* dialog) {
        auto* box = qobject_cast<QMessageBox*>(dialog);
        ASSERT_NE(box, nullptr);
        messages.append(box->text() + " | " + box->informativeText());
        // Records whether the progress controller still existed while the alert was up.
        progressShownAtAlert = transfers->progressController() != nullptr;
        box->buttons().first()->click();
    });
    transfers->exportLibrary(maps, QUrl::fromLocalFile(outside.filePath("no/such/folder/Maps.zip")));
    ASSERT_TRUE(transfers->progressController());
    ASSERT_TRUE(waitForExport(*transfers));
    // The hook captures local variables by reference, so it is cleared before they go out of
    // scope.
    pf::PresentationHook::clear();
    EXPECT_EQ(messages,
              QStringList{
                  "Export Failed | The collection \u201CMaps\u201D could not be exported because an error occurred."});
    EXPECT_FALSE(progressShownAtAlert);
    // A failed export records no archive.
    EXPECT_TRUE(transfers->lastExportedArchive().isEmpty());
}

} // namespace
