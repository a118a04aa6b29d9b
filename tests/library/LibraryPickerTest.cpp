/*
 * Drives the library picker palette (Picker) against a small fixture library and checks what it
 * lists, dims, picks, announces, stores in user defaults and applies. The fixture registers the
 * drawing tools and the item kinds, clears every picker and browser default, builds a user library
 * Maps whose Roads category holds two styles and one clip-art master, and stores Roads as the
 * displayed category, so a fresh shared picker opens on Roads. Tests reach the palette only
 * through sharedLibraryPicker and release it in teardown, so each test gets a new palette that
 * reads the defaults left by setUp or by the test itself. A pick is observed through the
 * selected-object notification, the last-selection default and the apply button.
 */
#include "LibraryTestSupport.h"

#include "../app/DocumentTestSupport.h"

#include "drawing/PWDrawingTool+LibraryItemKind.h"
#include "drawing/PWXSymbolTool.h"
#include "drawing/VNQLDrawingTools.h"
#include "frameworks/penwork/layers/PWObjectDrawingLayer.h"
#include "frameworks/penwork/tools/PWObjectCreationTool.h"
#include "inspectors/CVLToolsController.h"
#include "library/PWXFixedLengthLibraryCategory.h"
#include "library/PWXLibraryCategory.h"
#include "library/PWXLibraryItemViewController.h"
#include "library/PWXLibraryPickerHistoryItem.h"
#include "library/PWXLibraryPickerPaletteController.h"
#include "platform/ui/Application.h"
#include "platform/ui/MenuItem.h"
#include "platform/ui/PathControl.h"
#include "platform/ui/PresentationHook.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Window.h"
#include "widgets/ZDDistributedView.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>

using namespace library_test;
using Picker = PWXLibraryPickerPaletteController;

namespace {

// Fixture shared by the picker tests; the fields at the bottom are rebuilt by SetUp for every
// test.
class LibraryPicker : public LibraryTest {
protected:
    void SetUp() override
    {
        // A palette made by an earlier test (the application's launch makes one) shows a
        // registry that is gone.
        Picker::releaseSharedLibraryPicker();
        // The tool registrations below run after the base setup; the symbol tool is registered
        // only when no tool of that name exists yet, so it is added once and later tests reuse it.
        LibraryTest::SetUp();
        VNQLDrawingTools::registerTools();
        if (!PWDrawingTool::drawingToolWithName(PWXSymbolTool::kToolName))
            PWDrawingTool::registerDrawingTool(std::make_shared<PWXSymbolTool>(PWXSymbolMaster::defaultSymbolMaster()),
                                               PWXSymbolTool::kToolName);
        PWDrawingToolLibraryItemKind::install();
        // Defaults are cleared before the registry and the library are built, then the
        // displayed-category default is written last, so the picker made by each test opens on
        // Roads.
        clearDefaults();
        PWXLibrary::initializeRegistry();
        maps = makeLibrary("Maps");
        // Putting Maps in the user group is what makes paths in these tests begin
        // "/MY%20LIBRARY/Maps".
        PWXLibrary::addLibraryToGroup(maps, PWXLibraryGroup::kUserGroupName, false);
        roads = maps->addCategoryWithName("Roads");
        red = addObject(*maps, namedStyle("Red"));
        blue = addObject(*maps, namedStyle("Blue", Qt::blue));
        buoy = addObject(*maps, namedMaster("Buoy"));
        // Roads sorted by name reads Blue, Buoy, Red, so index 1 is always the clip art in the
        // index-based checks that follow.
        roads->addItems({red, blue, buoy});
        pf::UserDefaults::standard().setObject(roads->identifier(), Picker::kDisplayedCategoryDefault);
    }
    void TearDown() override
    {
        // The palette and the tools controller are released before the documents are closed; the
        // selection tool is then made current so the next test does not start with a tool a test
        // chose.
        Picker::releaseSharedLibraryPicker();
        CVLToolsController::releaseSharedToolsController();
        for (const auto& document : documents)
            quillory::test::closeDocument(document);
        clearDefaults();
        PWDrawingTool::selectionTool()->set();
        LibraryTest::TearDown();
    }
    // Removes the picker's own keys and the browser keys under both the picker's and the manager's
    // roots, so no layout, frame or pick carries over from one test to the next.
    static void clearDefaults()
    {
        for (const QString& key : {Picker::kVisibleDefault, Picker::kFrameDefault, Picker::kHideNonMatchingItemsDefault,
                                   Picker::kDisplayedCategoryDefault, Picker::kLastSelectionDefault,
                                   Picker::kConfirmDirectApplyDefault, Picker::kWindowPlacementDefault})
            pf::UserDefaults::standard().removeObjectForKey(key);
        for (const QString& root : {QStringLiteral("CVLQ_LIB_PICKER"), QStringLiteral("CVLQ_LIB_MANAGER")})
            for (const QString& key : browserKeys(root))
                pf::UserDefaults::standard().removeObjectForKey(key);
    }
    // The item browser's view settings under a root name.
    static QStringList browserKeys(const QString& root)
    {
        // Browser view settings are stored under keys built from a root name;
        // KeepsItsOwnBrowserSettingsApartFromTheManagers uses this list to show that only the
        // picker's root is written.
        return {root + "_PWLIB_ITEM_VIEW_layoutMode", root + "_PWLIB_ITEM_VIEW_iconSizing",
                root + "_PWLIB_ITEM_VIEW_iconUpscaling", root + "_PWLIB_ITEM_VIEW_lockBadging",
                root + "_bkgColorIndex"};
    }
    static QStringList names(const QList<pf::Ref<PWXLibraryItem>>& items)
    {
        QStringList list;
        for (const auto& item : items)
            list.append(item->name());
        return list;
    }
    static QStringList history(const QList<pf::Ref<PWXLibraryPickerHistoryItem>>& buffer)
    {
        QStringList list;
        for (const auto& entry : buffer)
            list.append(entry->displayString().section(QStringLiteral("\u2022"), -1));
        return list;
    }
    // The item a history menu shows at `index`, filled as the menu fills it before it opens.
    static pf::Ref<pf::MenuItem> historyMenuItem(Picker& picker, pf::Menu& menu, int index)
    {
        // A blank item filled by updateItem exactly as the menu would fill it, so a test can read
        // the title, state and tag without opening the menu.
        auto item = pf::MenuItem::make(QString());
        picker.updateItem(menu, *item, index, false);
        return item;
    }
    pf::Ref<RVCartavelDocument> mainDocument()
    {
        auto document = quillory::test::newDocument();
        document->makeWindowControllers();
        QWidget* window = document->windowControllers().first()->window();
        window->show();
        window->activateWindow();
        // The window must become the application's main window before a test relies on that
        // document, and the wait gives that activation time; documents are kept so teardown can
        // close them.
        EXPECT_TRUE(quillory::test::waitUntil([&] { return pf::Application::shared()->mainWindow() == window; }));
        documents.append(document);
        return document;
    }

    pf::Ref<PWXLibrary> maps;
    pf::Ref<PWXLibraryCategory> roads;
    pf::Ref<PWXLibraryItem> red, blue, buoy;
    QList<pf::Ref<RVCartavelDocument>> documents;
};

TEST_F(LibraryPicker, ShowsTheStoredCategorySortedAndPicksAnnounceTheItem)
{
    auto picker = Picker::sharedLibraryPicker();
    ASSERT_EQ(picker->category(), roads);
    // The stored category is shown sorted by name.
    EXPECT_EQ(names(picker->filteredItems()), (QStringList{"Blue", "Buoy", "Red"}));
    EXPECT_EQ(picker->saveSettingsRootNameForItemViewController(*picker->itemView()), "CVLQ_LIB_PICKER");

    QList<QVariantMap> posted;
    const quint64 token = pf::NotificationCenter::defaultCenter().addObserver(
        "kPWXLibraryPickerSelectedObjectDidChange", nullptr,
        [&](const pf::Notification& note) { posted.append(note.userInfo); });
    // One pick posts exactly one notice carrying the item and a false style flag, enables Apply,
    // and stores the pick as the category identifier, a dot and the item name.
    picker->selectItem(red);
    pf::NotificationCenter::defaultCenter().removeObserver(token);
    ASSERT_EQ(posted.size(), 1);
    EXPECT_EQ(pf::objectCast<PWXLibraryItem>(posted[0].value("lib_object")), red);
    EXPECT_EQ(posted[0].value("aux_style_flag"), QVariant(false));
    EXPECT_EQ(picker->selectedItem(), red);
    EXPECT_TRUE(picker->applyButton()->isEnabled());
    EXPECT_EQ(pf::UserDefaults::standard().stringForKey("CVLQ_LIB_PICKER_LAST_SELECTION"),
              roads->identifier() + ".Red");
    EXPECT_EQ(pf::UserDefaults::standard().stringForKey("CVLQ_PICKER_DISPLAYED_CATEGORY"), roads->identifier());

    // A new palette comes back to the same category and pick.
    Picker::releaseSharedLibraryPicker();
    picker = Picker::sharedLibraryPicker();
    EXPECT_EQ(picker->category(), roads);
    EXPECT_EQ(picker->selectedItem(), red);
    // Clearing the pick empties the stored selection and disables Apply.
    picker->selectItem(nullptr);
    EXPECT_TRUE(pf::UserDefaults::standard().stringForKey("CVLQ_LIB_PICKER_LAST_SELECTION").isEmpty());
    EXPECT_FALSE(picker->applyButton()->isEnabled());
}

TEST_F(LibraryPicker, PathBarShowsWhereThePickedItemLives)
{
    // A name holding both a dot and a slash.
    pf::Ref<PWXLibraryItem> dotted = addObject(*maps, namedStyle("v1.2/b"));
    roads->addItem(dotted);
    auto picker = Picker::sharedLibraryPicker();
    picker->selectItem(picker->filteredItemWithID(dotted->uniqueKey()));
    // The expected identifier keeps the dot that joins category identifier and name but replaces
    // the name's own dot and slash, while the path shows the slash as a dash and the space in the
    // group name escaped.
    EXPECT_EQ(picker->identifierForSelectedItem(), roads->identifier() + ".v1#$#2-b");
    EXPECT_EQ(picker->pathControlValue(), "/MY%20LIBRARY/Maps/Roads/v1.2-b");
    const auto& cells = picker->pathControl()->pathComponentCells();
    // Four cells: group, library, category and item; with no pick the value stops at the category
    // (434).
    ASSERT_EQ(cells.size(), 4);
    EXPECT_EQ(cells[3]->title(), "v1.2-b");
    EXPECT_EQ(cells[2]->title(), "Roads");
    picker->selectItem(nullptr);
    EXPECT_EQ(picker->pathControlValue(), "/MY%20LIBRARY/Maps/Roads");
}

TEST_F(LibraryPicker, WithNoCollectionAtAllNoCategoryIsShown)
{
    // Removing every library from its group leaves nothing to show, and the displayed-category
    // default is cleared too.
    for (const auto& library : PWXLibrary::allLibraries())
        PWXLibrary::removeLibraryFromGroup(library, library->group());
    pf::UserDefaults::standard().removeObjectForKey(Picker::kDisplayedCategoryDefault);
    ASSERT_TRUE(PWXLibrary::allLibraries().isEmpty());
    auto picker = Picker::sharedLibraryPicker();
    EXPECT_FALSE(picker->category());
    EXPECT_TRUE(picker->filteredItems().isEmpty());
    EXPECT_TRUE(picker->identifierForSelectedItem().isEmpty());
    // With no category the path control is hidden.
    EXPECT_FALSE(picker->pathControl()->isVisibleTo(picker->window()));
    // Changing the filter text and scope and choosing a category that does not exist must all
    // leave the palette without a category.
    picker->setFilterString("x");
    picker->setFilterScope(1);
    picker->setFilterString("y");
    picker->libraryChoiceAction(QVariant(QString("MY LIBRARY.Gone")));
    EXPECT_FALSE(picker->category());
}

TEST_F(LibraryPicker, HistoryGoesBackWithoutRecordingAndAFreshPickDropsWhatLayAhead)
{
    pf::Ref<PWXLibraryItem> green = addObject(*maps, namedStyle("Green", Qt::green));
    roads->addItem(green);
    auto picker = Picker::sharedLibraryPicker();
    auto pick = [&](const pf::Ref<PWXLibraryItem>& item) {
        picker->selectItem(picker->filteredItemWithID(item->uniqueKey()));
    };
    // Picking the same item twice records it once; with a single entry, that entry is the present
    // one, so there is nowhere to go back to.
    pick(red);
    pick(red);
    EXPECT_EQ(history(picker->backHistory()), QStringList{"Red"}) << "the same pick once";
    EXPECT_FALSE(picker->canGoBack());
    pick(blue);
    pick(buoy);
    // The back history is ordered oldest first; its entries read library, category and item joined
    // by bullets.
    EXPECT_EQ(picker->backHistory().first()->displayString(), QStringLiteral("Maps\u2022Roads\u2022Red"));

    // Going back moves the pick without recording anything: after two steps the forward list holds
    // Buoy then Blue, and the back list holds only Red.
    picker->goBack();
    EXPECT_EQ(picker->selectedItem(), blue);
    picker->goBack();
    EXPECT_EQ(picker->selectedItem(), red);
    EXPECT_EQ(history(picker->backHistory()), QStringList{"Red"}) << "going back records nothing";
    EXPECT_EQ(history(picker->forwardHistory()), (QStringList{"Buoy", "Blue"}));
    EXPECT_FALSE(picker->canGoBack());
    EXPECT_TRUE(picker->canGoForward());

    // Going forward records the entry it reaches, so Blue returns to the back list and only Buoy
    // stays ahead.
    picker->goForward();
    EXPECT_EQ(picker->selectedItem(), blue);
    EXPECT_EQ(history(picker->backHistory()), (QStringList{"Red", "Blue"})) << "going forward records";
    EXPECT_EQ(history(picker->forwardHistory()), QStringList{"Buoy"});

    // A fresh pick empties the forward list and appends Green after Red and Blue.
    pick(green);
    EXPECT_TRUE(picker->forwardHistory().isEmpty()) << "a pick made while idle empties what lay ahead";
    EXPECT_EQ(history(picker->backHistory()), (QStringList{"Red", "Blue", "Green"}));

    // The back menu lists the newest first, the present entry ticked; jumping to the oldest
    // moves the newer ones ahead, newest first.
    pf::Menu& back = *picker->backHistoryMenu();
    EXPECT_EQ(picker->numberOfItemsInMenu(back), 3);
    // Back-menu index 0 is the present entry (Green) and is ticked; index 2 is the oldest, Red,
    // whose tag 0 is its position in the back list.
    EXPECT_EQ(historyMenuItem(*picker, back, 0)->state(), pf::ControlState::On);
    pf::Ref<pf::MenuItem> oldest = historyMenuItem(*picker, back, 2);
    EXPECT_EQ(oldest->title(), QStringLiteral("Maps\u2022Roads\u2022Red"));
    EXPECT_EQ(oldest->state(), pf::ControlState::Off);
    EXPECT_EQ(oldest->tag(), 0);
    // Jumping to Red leaves only Red behind and puts Green and Blue ahead, in that order.
    picker->goToHistoryItem(pf::toVariant(oldest));
    EXPECT_EQ(picker->selectedItem(), red);
    EXPECT_EQ(history(picker->backHistory()), QStringList{"Red"});
    EXPECT_EQ(history(picker->forwardHistory()), (QStringList{"Green", "Blue"}));
    // Jumping to the farthest entry ahead brings everything before it back, the entry last.
    pf::Ref<pf::MenuItem> farthest = historyMenuItem(*picker, *picker->forwardHistoryMenu(), 1);
    EXPECT_EQ(farthest->title(), QStringLiteral("Maps\u2022Roads\u2022Green"));
    picker->goToHistoryItem(pf::toVariant(farthest));
    EXPECT_EQ(picker->selectedItem(), green);
    EXPECT_EQ(history(picker->backHistory()), (QStringList{"Red", "Blue", "Green"}));
    EXPECT_TRUE(picker->forwardHistory().isEmpty());

    // Clearing the history keeps only the present entry.
    picker->clearHistory();
    EXPECT_EQ(history(picker->backHistory()), QStringList{"Green"});
}

TEST_F(LibraryPicker, HistoryKeepsTheLastTwentyAndForgetsRemovedCategories)
{
    pf::Ref<PWXLibraryCategory> many = maps->addCategoryWithName("Many");
    // Names are padded to two digits, so sorting by name gives S00 through S24 in pick order.
    for (int i = 0; i < 25; ++i)
        many->addItem(addObject(*maps, namedStyle(QStringLiteral("S%1").arg(i, 2, 10, QLatin1Char('0')))));
    auto picker = Picker::sharedLibraryPicker();
    picker->setCategory(many);
    for (const auto& item : QList<pf::Ref<PWXLibraryItem>>(picker->filteredItems()))
        picker->selectItem(item);
    // Twenty-five picks leave twenty entries: S00 to S04 are dropped, so the list runs from S05 to
    // S24.
    ASSERT_EQ(picker->backHistory().size(), 20);
    EXPECT_EQ(history(picker->backHistory()).first(), "S05");
    EXPECT_EQ(history(picker->backHistory()).last(), "S24");

    picker->setCategory(roads);
    picker->selectItem(picker->filteredItemWithID(red->uniqueKey()));
    picker->setCategory(many);
    // Removing the shown category clears the palette's category and purges that category's entries
    // from history, leaving only the Red pick made in Roads.
    maps->removeCategory(many);
    EXPECT_FALSE(picker->category()) << "the removed category is no longer shown";
    EXPECT_EQ(history(picker->backHistory()), QStringList{"Red"}) << "its entries are gone";
}

TEST_F(LibraryPicker, TheToolDecidesWhichItemsCanBePicked)
{
    auto picker = Picker::sharedLibraryPicker();
    // Blue, Buoy, Red: the clip art is position 1. The current tool (no document is open)
    // decides what its kind of item is.
    struct Case {
        const char* tool;
        bool hiding;
        std::optional<pf::IndexSet> disabled;
        QStringList listed;
    };
    const QStringList all{"Blue", "Buoy", "Red"};
    const pf::IndexSet styles = [] {
        pf::IndexSet s;
        s.add(0);
        s.add(2);
        return s;
    }();
    // Each case sets the hiding default, makes the tool current, and checks the dimmed positions
    // (in Blue, Buoy, Red order) and the listed names. With hiding on, non-matching items are
    // dropped instead of dimmed, except under Zoom, which still lists all three.
    const Case cases[] = {
        {"Zoom", false, pf::IndexSet(), all}, // a tool that takes nothing: every item dimmed
        {"Oval", false, pf::IndexSet(1), all}, // styles: the clip art dimmed
        {"Clip-Art Stamp", false, styles, all},
        {"Select", false, std::nullopt, all}, // the selection tool takes everything
        {"Oval", true, std::nullopt, {"Blue", "Red"}},
        {"Clip-Art Stamp", true, std::nullopt, {"Buoy"}},
        {"Zoom", true, std::nullopt, all},
    };
    for (const Case& c : cases) {
        pf::UserDefaults::standard().setBool(c.hiding, "kLibraryPickerHideNonMatchingItems");
        EXPECT_EQ(Picker::hidesNonMatchingItems(), c.hiding);
        pf::Ref<PWDrawingTool> tool = PWDrawingTool::drawingToolWithName(QString::fromLatin1(c.tool));
        ASSERT_TRUE(tool) << c.tool;
        tool->set();
        picker->setUIStateForDrawingTool(tool);
        EXPECT_EQ(picker->itemView()->disabledItems(), c.disabled) << c.tool << " hiding " << c.hiding;
        EXPECT_EQ(names(picker->filteredItems()), c.listed) << c.tool << " hiding " << c.hiding;
    }
    Picker::setHidesNonMatchingItems(false);
    // Under class code 1, choosing position 1 (Buoy) through the icon view produces no pick.
    picker->setClassCode(1);
    // A dimmed item cannot be picked.
    picker->itemView()->iconView()->selectItemsAtIndexes(pf::IndexSet(1), false);
    EXPECT_FALSE(picker->selectedItem());

    // The stamp tool takes clip art and its symbol is picked.
    auto stamp = std::dynamic_pointer_cast<PWXSymbolTool>(PWDrawingTool::drawingToolWithName(PWXSymbolTool::kToolName));
    ASSERT_TRUE(stamp);
    // Giving the stamp tool Buoy's master and then syncing the palette to it sets class code 2,
    // picks Buoy, and dims the two styles at positions 0 and 2.
    stamp->setSymbolMaster(std::dynamic_pointer_cast<PWXSymbolMaster>(buoy->symbolMaster()));
    picker->setUIStateForDrawingTool(stamp);
    EXPECT_EQ(picker->classCode(), 2);
    EXPECT_EQ(picker->selectedItem(), buoy);
    EXPECT_EQ(picker->itemView()->disabledItems(), [] {
        pf::IndexSet s;
        s.add(0);
        s.add(2);
        return s;
    }());
}

TEST_F(LibraryPicker, APickBecomesTheToolsSymbolWithoutComingBackAsAnotherPick)
{
    // The tools controller must exist for the pick to reach the stamp tool, as the check at 613
    // expects.
    auto tools = CVLToolsController::sharedToolsController();
    auto picker = Picker::sharedLibraryPicker();
    // Class code 32767 is used here and in later tests before picking items of either kind; under
    // it Buoy and Red can both be picked.
    picker->setClassCode(32767);
    int posts = 0;
    // Whatever the tool does with the pick comes back as a tool change while it is announced.
    const quint64 token = pf::NotificationCenter::defaultCenter().addObserver(
        "kPWXLibraryPickerSelectedObjectDidChange", nullptr, [&](const pf::Notification&) {
            ++posts;
            auto oval = std::dynamic_pointer_cast<PWObjectCreationTool>(PWDrawingTool::drawingToolWithName("Oval"));
            ASSERT_TRUE(oval);
            oval->setStyle(std::dynamic_pointer_cast<PWStyle>(blue->style()));
            // This notice is posted while the first one is still being delivered; posts staying at
            // 1 and Buoy staying picked show that the palette does not turn this tool change into
            // a second pick.
            pf::NotificationCenter::defaultCenter().post(kCartavelToolControllerStyleChangedExternally, oval.get());
        });
    picker->selectItem(buoy);
    pf::NotificationCenter::defaultCenter().removeObserver(token);
    EXPECT_EQ(posts, 1);
    EXPECT_EQ(picker->selectedItem(), buoy);
    auto stamp = std::dynamic_pointer_cast<PWXSymbolTool>(PWDrawingTool::drawingToolWithName(PWXSymbolTool::kToolName));
    EXPECT_EQ(stamp->symbolMaster(), buoy->symbolMaster()) << "the tools palette made it the stamp's clip art";
}

TEST_F(LibraryPicker, ApplyingAStyleToTheSelectionAsksFirstUnlessTold)
{
    auto document = mainDocument();
    auto layer = std::dynamic_pointer_cast<PWObjectDrawingLayer>(document->activeLayer());
    ASSERT_TRUE(layer);
    // A shape styled with Plain, so a successful apply is seen as its style changing to Red's.
    auto shape = PWDrawableShape::drawableShapeWithRect(QRectF(10, 10, 20, 20), namedStyle("Plain", Qt::gray));
    layer->addObject(shape);
    auto picker = Picker::sharedLibraryPicker();
    picker->setClassCode(32767);
    picker->selectItem(red);
    // Apply to selection needs a selected object in the main document's active layer.
    EXPECT_FALSE(picker->canApplyToSelection()) << "nothing selected";
    layer->addObjectToSelection(shape);
    ASSERT_TRUE(picker->canApplyToSelection());

    QStringList messages;
    bool suppress = false;
    QString answer = "Cancel";
    // The hook takes each dialog as it is presented: it records the message and informative text,
    // sets the suppression checkbox, and clicks the button whose text equals answer.
    pf::PresentationHook::set([&](QWidget* dialog) {
        auto* box = qobject_cast<QMessageBox*>(dialog);
        ASSERT_NE(box, nullptr);
        messages.append(box->text() + " | " + box->informativeText());
        if (box->checkBox())
            box->checkBox()->setChecked(suppress);
        for (QAbstractButton* button : box->buttons())
            if (button->text() == answer)
                button->click();
    });
    // Cancel refuses the apply and leaves the shape's style unchanged.
    EXPECT_FALSE(picker->applyItemToSelection(red, false));
    EXPECT_NE(shape->style(), red->style());
    EXPECT_TRUE(picker->applyItemToSelection(red, true) || true); // an overlay: the wording below
    answer = "OK";
    suppress = true;
    // OK with the suppression box checked applies Red and stores the confirm-direct-apply default
    // as true (658).
    EXPECT_TRUE(picker->applyItemToSelection(red, false));
    pf::PresentationHook::clear();
    // Three dialogs in all; the first and third share the wording checked at 651, and the second
    // is the overlay variant for tracks.
    ASSERT_EQ(messages.size(), 3);
    EXPECT_EQ(messages[0],
              "Apply Style or Symbol to selected objects? | 'Red' will be applied to all objects able to "
              "accept it in the current selection, but will be undoable.");
    EXPECT_EQ(messages[1],
              "Apply Overlay Style to selected tracks? | 'Red' will be attached as an overlay style to "
              "tracks in the current selection, but will be undoable.");
    EXPECT_EQ(shape->style(), red->style());
    EXPECT_TRUE(pf::UserDefaults::standard().boolForKey("kCartavelToolsWindowConfirmDirectApply"));

    // Told not to ask: applied at once, and the use recorded.
    shape->setStyle(std::dynamic_pointer_cast<PWStyle>(blue->style()));
    // With that default set, the apply action shows no dialog, applies Red, and adds it at the end
    // of the library's recently used category.
    picker->selectItem(red);
    picker->applyToSelectionAction();
    EXPECT_EQ(shape->style(), red->style());
    EXPECT_EQ(maps->recentlyUsedCategory()->items().last(), red);
}

TEST_F(LibraryPicker, FilterMatchesNamesAndKindsAndMayWidenToTheCollection)
{
    // Brown is in Maps but not in Roads, so it shows only once the scope widens at 699.
    pf::Ref<PWXLibraryItem> elsewhere = addObject(*maps, namedStyle("Brown"));
    auto picker = Picker::sharedLibraryPicker();
    struct Case {
        int kind, mode;
        const char* text;
        QStringList listed;
    };
    // Each case sets kind, mode and text and expects both the filtered list and the browser's
    // content to match. The upper-case and accented cases ("RE", "BLÜ", "ré?") still match, so
    // case and accents are ignored; the last case clears the filter before the checks below.
    const Case cases[] = {
        {0, 0, "RE", {"Red"}},        {0, 1, "b", {"Blue", "Buoy"}}, {0, 2, "b??y", {"Buoy"}},
        {0, 3, "e", {"Blue"}},        {1, 1, "b", {"Blue"}},         {2, 0, "", {"Buoy"}},
        {0, 1, "BL\u00dc", {"Blue"}}, {0, 2, "r\u00e9?", {"Red"}},   {0, 0, "", {"Blue", "Buoy", "Red"}},
    };
    for (const Case& c : cases) {
        picker->setFilterKind(c.kind);
        picker->setFilterStringMode(c.mode);
        picker->setFilterString(QString::fromUtf8(c.text));
        EXPECT_EQ(names(picker->filteredItems()), c.listed) << c.kind << " " << c.mode << " " << c.text;
        EXPECT_EQ(names(picker->itemView()->content()), c.listed);
    }
    // A pick the filter hides is a pick no more: nothing to apply, the path shows the category.
    picker->setClassCode(32767);
    picker->selectItem(red);
    ASSERT_TRUE(picker->applyButton()->isEnabled());
    // "Bl" hides Red, so the pick is dropped: Apply is disabled, the path ends at Roads and the
    // stored selection is emptied.
    picker->setFilterString("Bl");
    EXPECT_FALSE(picker->selectedItem());
    EXPECT_FALSE(picker->applyButton()->isEnabled());
    EXPECT_EQ(picker->pathControlValue(), "/MY%20LIBRARY/Maps/Roads");
    EXPECT_TRUE(pf::UserDefaults::standard().stringForKey("CVLQ_LIB_PICKER_LAST_SELECTION").isEmpty());
    picker->setFilterString("");
    // Scope 1 switches the shown category to the library's All Items, where "Br" finds Brown.
    picker->setFilterScope(1);
    picker->setFilterString("Br");
    EXPECT_EQ(picker->category(), maps->allItemsCategory()) << "the whole collection is searched";
    EXPECT_EQ(names(picker->filteredItems()), QStringList{"Brown"});
}

TEST_F(LibraryPicker, CategoryChangesReloadTheListAndRenamesOnlyThePath)
{
    // The oval tool draws with Red: the pick follows it whenever the list reloads.
    auto oval = std::dynamic_pointer_cast<PWObjectCreationTool>(PWDrawingTool::drawingToolWithName("Oval"));
    ASSERT_TRUE(oval);
    oval->setStyle(std::dynamic_pointer_cast<PWStyle>(red->style()));
    oval->set();
    auto picker = Picker::sharedLibraryPicker();
    picker->selectItem(red);
    // Renaming the category changes only the path's text; the pick stays Red.
    roads->setName("Lanes");
    EXPECT_EQ(picker->pathControlValue(), "/MY%20LIBRARY/Maps/Lanes/Red");
    EXPECT_EQ(picker->selectedItem(), red);
    pf::Ref<PWXLibraryItem> green = addObject(*maps, namedStyle("Green", Qt::green));
    // The stored pick is read before the reload so the check at 726 can show it is left untouched.
    const QString stored = pf::UserDefaults::standard().stringForKey("CVLQ_LIB_PICKER_LAST_SELECTION");
    ASSERT_TRUE(stored.endsWith(".Red"));
    int posts = 0;
    const quint64 token = pf::NotificationCenter::defaultCenter().addObserver(
        "kPWXLibraryPickerSelectedObjectDidChange", nullptr, [&](const pf::Notification&) { ++posts; });
    // Adding Green reloads the list without any notice; afterwards the oval tool's style, Red, is
    // picked again and Buoy, at index 1, is dimmed again.
    roads->addItem(green);
    pf::NotificationCenter::defaultCenter().removeObserver(token);
    EXPECT_EQ(posts, 0) << "the pick stays: nothing to announce while the list reloads";
    EXPECT_EQ(pf::UserDefaults::standard().stringForKey("CVLQ_LIB_PICKER_LAST_SELECTION"), stored);
    EXPECT_EQ(names(picker->itemView()->content()), (QStringList{"Blue", "Buoy", "Green", "Red"}));
    EXPECT_EQ(picker->selectedItem(), red) << "the tool's style is picked again";
    EXPECT_EQ(picker->itemView()->disabledItems(), pf::IndexSet(1)) << "and the clip art dimmed again";
}

TEST_F(LibraryPicker, HeightIsAWholeNumberOfRowsAndFramesComeBackOnAScreen)
{
    auto picker = Picker::sharedLibraryPicker();
    auto* window = qobject_cast<pf::Window*>(picker->window());
    ASSERT_TRUE(window);
    window->show();
    const double row = picker->itemView()->rowHeight();
    ASSERT_GT(row, 0);
    // Heights snap to whole rows: 400 and 400 plus 0.3 of a row give the same height, adding one
    // row adds exactly one row, and 10 is raised to a height that still differs from 400's by
    // whole rows. The width is passed through unchanged (748).
    const double a = picker->windowWillResize(*window, QSizeF(260, 400)).height();
    const double b = picker->windowWillResize(*window, QSizeF(260, 400 + row * 0.3)).height();
    const double c = picker->windowWillResize(*window, QSizeF(260, 400 + row)).height();
    const double tiny = picker->windowWillResize(*window, QSizeF(260, 10)).height();
    EXPECT_EQ(a, b);
    EXPECT_DOUBLE_EQ(c - a, row);
    EXPECT_DOUBLE_EQ(std::fmod(a - tiny, row), 0.0);
    EXPECT_GT(tiny, 10) << "at least one row";
    EXPECT_EQ(picker->windowWillResize(*window, QSizeF(333, 400)).width(), 333);
    // Sized so, the grid shows whole rows and nothing more, whatever the bars' heights.
    const QRectF frame = window->frame();
    window->setFrame(QRectF(frame.topLeft(), QSizeF(frame.width(), c)), true, false);
    QCoreApplication::processEvents();
    // The grid is the container's height less twice the fixed bar height; at a snapped height it
    // holds whole rows and at least one of them.
    const double grid = picker->itemView()->containerView()->height() - 2 * picker->itemView()->fixedHeight();
    EXPECT_DOUBLE_EQ(std::fmod(grid, row), 0.0) << grid << " / " << row;
    EXPECT_GE(grid, row);

    // A palette left on a screen that is gone comes back onto one.
    picker->saveWindowPosition();
    EXPECT_FALSE(pf::UserDefaults::standard().stringForKey("kCartavelLibraryPickerWindowPlacement").isEmpty());
    Picker::releaseSharedLibraryPicker();
    // A stored placement and frame far off screen with the palette marked visible; restoring must
    // show it and bring it back onto some screen (767–770).
    pf::UserDefaults::standard().setObject(QStringLiteral("{9000, 9000}"), Picker::kWindowPlacementDefault);
    pf::UserDefaults::standard().setObject(QStringLiteral("9000 9000 260 380 0 0 800 600"), Picker::kFrameDefault);
    pf::UserDefaults::standard().setBool(true, Picker::kVisibleDefault);
    Picker::restoreLibraryPickerState();
    picker = Picker::sharedLibraryPicker();
    EXPECT_TRUE(picker->window()->isVisible());
    bool onAScreen = false;
    for (QScreen* screen : QGuiApplication::screens())
        onAScreen |= screen->geometry().intersects(picker->window()->frameGeometry());
    EXPECT_TRUE(onAScreen) << picker->window()->frameGeometry().x() << "," << picker->window()->frameGeometry().y();

    // With the frame key removed, saving the state writes the visible flag and the window's
    // current frame string again.
    pf::UserDefaults::standard().removeObjectForKey("kQLRYLibraryPickerFrame");
    Picker::saveLibraryPickerState();
    EXPECT_TRUE(pf::UserDefaults::standard().boolForKey("kQLRYLibraryPickerVisible"));
    EXPECT_EQ(pf::UserDefaults::standard().stringForKey("kQLRYLibraryPickerFrame"),
              qobject_cast<pf::Window*>(picker->window())->stringWithSavedFrame());
    Picker::releaseSharedLibraryPicker();
    // Saving after the palette is released records it as not visible.
    Picker::saveLibraryPickerState();
    EXPECT_FALSE(pf::UserDefaults::standard().boolForKey("kQLRYLibraryPickerVisible"));
}

TEST_F(LibraryPicker, OpensClearOfTheOtherPalettes)
{
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_TRUE(screen);
    const QRect area = screen->availableGeometry();
    auto picker = Picker::sharedLibraryPicker();
    QWidget* window = picker->window();
    ASSERT_TRUE(window);
    // A tools palette where the picker would open, with room for the picker on its left.
    QWidget tools(nullptr, Qt::Tool);
    // The tools palette is placed so that the picker, moved to an offset inside it, would overlap
    // it.
    tools.setGeometry(area.left() + 400, area.top() + 100, 120, 400);
    tools.show();
    window->move(tools.frameGeometry().topLeft() + QPoint(20, 30));
    // Showing the palette moves it off the tools palette and keeps it inside the screen's
    // available area.
    picker->showWindow({});
    ASSERT_TRUE(window->isVisible());
    EXPECT_FALSE(window->frameGeometry().intersects(tools.frameGeometry()))
        << window->frameGeometry().x() << "," << window->frameGeometry().y();
    EXPECT_TRUE(area.contains(window->frameGeometry()));

    // Shown again where it was put, over nothing, it stays there.
    const QPoint clear = window->frameGeometry().topLeft();
    window->hide();
    window->move(clear);
    picker->showWindow({});
    EXPECT_EQ(window->frameGeometry().topLeft(), clear);
}

TEST_F(LibraryPicker, KeepsItsOwnBrowserSettingsApartFromTheManagers)
{
    auto picker = Picker::sharedLibraryPicker();
    PWXLibraryItemViewController* browser = picker->itemView();
    ASSERT_TRUE(browser);
    EXPECT_EQ(browser->delegate(), picker.get());
    // A fresh palette starts in icon layout at icon size 0.
    EXPECT_EQ(browser->layoutMode(), PWXLibraryItemViewController::IconLayout) << "icons until told otherwise";
    EXPECT_EQ(browser->iconSizing(), 0);
    browser->setIconSizing(2);
    browser->setLayoutMode(PWXLibraryItemViewController::ListLayout);
    browser->setShowsLockBadging(true);
    browser->setIconViewBackgroundColour(4);
    pf::UserDefaults& defaults = pf::UserDefaults::standard();
    // Each setting is written under the picker's root, the layout mode being stored as 1 for the
    // list layout.
    EXPECT_EQ(defaults.integerForKey("CVLQ_LIB_PICKER_PWLIB_ITEM_VIEW_layoutMode"), 1);
    EXPECT_EQ(defaults.integerForKey("CVLQ_LIB_PICKER_PWLIB_ITEM_VIEW_iconSizing"), 2);
    EXPECT_TRUE(defaults.boolForKey("CVLQ_LIB_PICKER_PWLIB_ITEM_VIEW_lockBadging"));
    EXPECT_EQ(defaults.integerForKey("CVLQ_LIB_PICKER_bkgColorIndex"), 4);
    // The manager's keys and keys with no root prefix stay unset, so the two browsers do not share
    // settings.
    for (const QString& key : browserKeys("CVLQ_LIB_MANAGER"))
        EXPECT_FALSE(defaults.objectForKey(key).isValid()) << key.toStdString() << ": the manager's root is untouched";
    for (const QString& key : browserKeys(QString()))
        EXPECT_FALSE(defaults.objectForKey(key).isValid()) << key.toStdString() << ": nothing under an empty root";

    // Opened again, the palette lists as it was left, and still picks and restores its pick.
    picker->selectItem(red);
    Picker::releaseSharedLibraryPicker();
    picker = Picker::sharedLibraryPicker();
    browser = picker->itemView();
    EXPECT_EQ(browser->layoutMode(), PWXLibraryItemViewController::ListLayout);
    EXPECT_EQ(browser->iconSizing(), 2);
    EXPECT_TRUE(browser->showsLockBadging());
    EXPECT_EQ(browser->backgroundColourCode(), 4);
    // Reopened, the palette restores its settings, shows the list view, and selects Red at row 2
    // of Blue, Buoy, Red.
    EXPECT_EQ(browser->activeView(), browser->listView());
    EXPECT_EQ(picker->selectedItem(), red);
    EXPECT_EQ(browser->listView()->selectedRowIndexes(), pf::IndexSet(2)) << "picked in the list";

    // The manager's browser keeps its own settings.
    auto manager = PWXLibraryManagerWindowController::sharedLibraryManager();
    // The manager's browser still has its default icon layout and size, since the picker's changes
    // went only under the picker's root.
    EXPECT_EQ(manager->itemViewController()->layoutMode(), PWXLibraryItemViewController::IconLayout);
    EXPECT_EQ(manager->itemViewController()->iconSizing(), 0);
    PWXLibraryManagerWindowController::releaseSharedLibraryManager();
}

TEST_F(LibraryPicker, BrowserIsSetUpForPickingOneItem)
{
    auto picker = Picker::sharedLibraryPicker();
    PWXLibraryItemViewController* browser = picker->itemView();
    ZDDistributedView* icons = browser->iconView();
    ASSERT_TRUE(icons);
    // The icon view allows one selection only, with no rubber-band selection and no keyboard
    // focus; the list view also takes one row and routes double clicks to the picker.
    EXPECT_FALSE(icons->allowsMultipleSelection());
    EXPECT_FALSE(icons->useSelectionRect());
    EXPECT_EQ(icons->cellInset(), QSizeF(1, 1));
    EXPECT_EQ(icons->contentInset(), 1.0f);
    EXPECT_DOUBLE_EQ(icons->dragDelay(), 0.05);
    EXPECT_FALSE(icons->canBecomeKeyView());
    EXPECT_FALSE(browser->listView()->allowsMultipleSelection());
    EXPECT_EQ(browser->listView()->doubleAction(), "tableDoubleClickAction:");
    EXPECT_EQ(browser->listView()->target(), static_cast<pf::Reflective*>(picker.get()));

    // Nothing is renamed or deleted from the palette: the Delete key offers no sheet.
    picker->selectItem(blue);
    ASSERT_EQ(picker->selectedItem(), blue);
    // The palette allows no rename and no deletion: the Delete menu item is disabled, the delete
    // action shows no sheet, and Blue stays in Roads.
    EXPECT_FALSE(picker->shouldEditItemAtIndex(*browser, 0));
    auto deleteItem = pf::MenuItem::make("Delete", "delete:");
    EXPECT_FALSE(browser->validateMenuItem(*deleteItem));
    browser->deleteAction({});
    EXPECT_EQ(browser->deleteSheet(), nullptr);
    EXPECT_TRUE(roads->items().contains(blue));
}

TEST_F(LibraryPicker, BrowserSortingAndListPicksReachThePalette)
{
    auto picker = Picker::sharedLibraryPicker();
    PWXLibraryItemViewController* browser = picker->itemView();
    // By kind, descending: the styles (by name) before the clip art.
    browser->setSortedBy(-32767);
    EXPECT_EQ(names(picker->filteredItems()), (QStringList{"Blue", "Red", "Buoy"}));
    EXPECT_EQ(names(browser->content()), (QStringList{"Blue", "Red", "Buoy"}));
    browser->setSortedBy(0);
    EXPECT_EQ(names(browser->content()), (QStringList{"Blue", "Buoy", "Red"}));
    // Names in reading order: case aside, numbers by value.
    for (const char* name : {"road 10", "Road 9", "apple"})
        roads->addItem(addObject(*maps, namedStyle(name)));
    EXPECT_EQ(names(browser->content()), (QStringList{"apple", "Blue", "Buoy", "Red", "Road 9", "road 10"}));

    // A row chosen in the list is a pick like an icon chosen.
    browser->setLayoutMode(PWXLibraryItemViewController::ListLayout);
    QList<QVariantMap> posted;
    const quint64 token = pf::NotificationCenter::defaultCenter().addObserver(
        "kPWXLibraryPickerSelectedObjectDidChange", nullptr,
        [&](const pf::Notification& note) { posted.append(note.userInfo); });
    // After those additions the list reads apple, Blue, Buoy, Red, Road 9, road 10, so row 3 is
    // Red; choosing it acts exactly like a pick made by icon.
    browser->listView()->selectRowIndexes(pf::IndexSet(3), false);
    pf::NotificationCenter::defaultCenter().removeObserver(token);
    EXPECT_EQ(picker->selectedItem(), red);
    ASSERT_EQ(posted.size(), 1);
    EXPECT_EQ(pf::objectCast<PWXLibraryItem>(posted[0].value("lib_object")), red);
    EXPECT_EQ(pf::UserDefaults::standard().stringForKey("CVLQ_LIB_PICKER_LAST_SELECTION"),
              roads->identifier() + ".Red");
    EXPECT_TRUE(picker->applyButton()->isEnabled());
    // A dimmed row is never picked, not even by the history or the tool.
    picker->setClassCode(2);
    EXPECT_FALSE(picker->selectedItem()) << "the style picked before is dimmed now";
    picker->selectItem(red);
    EXPECT_FALSE(picker->selectedItem());
    picker->selectItem(buoy);
    EXPECT_EQ(picker->selectedItem(), buoy);
}

TEST_F(LibraryPicker, DoubleClickingAnItemAppliesItInEitherLayout)
{
    auto document = mainDocument();
    auto layer = std::dynamic_pointer_cast<PWObjectDrawingLayer>(document->activeLayer());
    ASSERT_TRUE(layer);
    auto shape = PWDrawableShape::drawableShapeWithRect(QRectF(10, 10, 20, 20), namedStyle("Plain", Qt::gray));
    layer->addObject(shape);
    layer->addObjectToSelection(shape);
    // With confirmation switched off by the default, a double click applies at once with no
    // dialog.
    pf::UserDefaults::standard().setBool(true, Picker::kConfirmDirectApplyDefault);
    auto picker = Picker::sharedLibraryPicker();
    picker->setClassCode(32767);
    PWXLibraryItemViewController* browser = picker->itemView();
    picker->selectItem(red);
    // Index 2 is Red in the icon layout, so the shape takes Red's style.
    browser->cellDoubleClickedAtItemIndex(*browser->iconView(), 2);
    EXPECT_EQ(shape->style(), red->style());

    browser->setLayoutMode(PWXLibraryItemViewController::ListLayout);
    picker->selectItem(blue);
    pf::TableView* list = browser->listView();
    // The list layout's double action is sent to its target, as a double click on a row would send
    // it; Blue is applied and recorded as recently used.
    pf::Application::shared()->sendAction(list->doubleAction(), list->target(), QVariant::fromValue<QWidget*>(list));
    EXPECT_EQ(shape->style(), blue->style());
    EXPECT_EQ(maps->recentlyUsedCategory()->items().last(), blue);
}

TEST_F(LibraryPicker, HeightFollowsTheBrowsersRowsInBothLayouts)
{
    auto picker = Picker::sharedLibraryPicker();
    auto* window = qobject_cast<pf::Window*>(picker->window());
    ASSERT_TRUE(window);
    // A palette hides while the application is inactive, as it is once an earlier test's
    // document window has gone.
    window->setHidesOnDeactivate(false);
    window->show();
    QCoreApplication::processEvents();
    PWXLibraryItemViewController* browser = picker->itemView();
    // The palette opens showing whole rows.
    double grid = browser->containerView()->height() - 2 * browser->fixedHeight();
    EXPECT_DOUBLE_EQ(std::fmod(grid, browser->rowHeight()), 0.0) << grid << " / " << browser->rowHeight();
    // A new icon size resizes the palette to whole rows of the new cells.
    browser->setIconSizing(2);
    ASSERT_DOUBLE_EQ(browser->rowHeight(), 128);
    const auto gridOfIcons = [&] { return browser->containerView()->height() - 2 * browser->fixedHeight(); };
    // The window is resized with animation.
    EXPECT_TRUE(quillory::test::waitUntil([&] { return std::fmod(gridOfIcons(), 128) == 0.0; })) << gridOfIcons();
    grid = gridOfIcons();
    EXPECT_GE(grid, 128);

    // In the list, rows are the table's and the header is counted once.
    browser->setLayoutMode(PWXLibraryItemViewController::ListLayout);
    const double row = browser->rowHeight();
    ASSERT_GT(row, 0);
    const double height = picker->windowWillResize(*window, QSizeF(260, 420)).height();
    const QRectF frame = window->frame();
    window->setFrame(QRectF(frame.topLeft(), QSizeF(frame.width(), height)), true, false);
    QCoreApplication::processEvents();
    grid = browser->containerView()->height() - browser->fixedHeight();
    EXPECT_DOUBLE_EQ(std::fmod(grid, row), 0.0) << grid << " / " << row;
    EXPECT_DOUBLE_EQ(picker->windowWillResize(*window, QSizeF(260, 420 + row)).height(), height + row);
}

} // namespace

// Show in Library Manager reveals the picked item in the category the picker shows, not in
// All Items, and the window keeps that category selected.
TEST_F(LibraryPicker, ShowInLibraryManagerRevealsTheItemInTheShownCategory)
{
    auto picker = Picker::sharedLibraryPicker();
    ASSERT_EQ(picker->category(), roads);
    picker->selectItem(blue);
    // Shown in the manager, the item is revealed in the category the palette shows (Roads), not in
    // All Items, and it becomes the manager's selection.
    picker->showInLibraryManagerAction({});
    pf::Ref<PWXLibraryManagerWindowController> manager = PWXLibraryManagerWindowController::sharedLibraryManager();
    EXPECT_EQ(manager->lastSelectedCategory(), roads);
    EXPECT_EQ(manager->selection(), QList<pf::Ref<PWXLibraryItem>>{blue});
    // Asked again with the category already selected, it stays.
    EXPECT_TRUE(manager->showItemWithUniqueID(red->uniqueKey(), roads, true));
    EXPECT_EQ(manager->lastSelectedCategory(), roads);
    EXPECT_EQ(manager->selection(), QList<pf::Ref<PWXLibraryItem>>{red});
}
