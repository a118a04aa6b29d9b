/*
 * Tests of the document window: how its sidebars and tabs are built from a saved or default window
 * state, how that state is saved in the package and in the preferences, and how zoom, grouping,
 * reverting, the mouse read-out, the Window menu and the toolbar behave. The helpers sidebar and
 * windowState build state maps in the shape the document reads: one map per sidebar, holding an
 * identifier list, an alignment, a selected tab and options, keyed by the left and right sidebar
 * identifiers. The fixture clears the layout preferences before each test and closes every window
 * it opened afterwards, so a layout saved by one test does not reach the next.
 */
#include "DocumentTestSupport.h"

#include "app/CVLMouseLocationController.h"
#include "app/QuilloryDocumentMenus.h"
#include "app/QuillorySidebarMenu.h"
#include "app/VNQLDrawingWindowController.h"
#include "frameworks/penwork/drawables/PWDrawableShape.h"
#include "frameworks/penwork/layers/PWDrawing.h"
#include "frameworks/penwork/layers/PWObjectDrawingLayer.h"
#include "frameworks/penwork/support/RVUndoManager.h"
#include "frameworks/penwork/view/PWDrawingView.h"
#include "inspectors/VNQLTabView.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/Variant.h"
#include "platform/ui/ClipView.h"
#include "platform/ui/MainMenu.h"
#include "platform/ui/Menu.h"
#include "platform/ui/MenuItem.h"
#include "platform/ui/Panel.h"
#include "platform/ui/PopUpButton.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/SplitView.h"
#include "platform/ui/TextField.h"
#include "widgets/RVShadowClipView.h"
#include "widgets/RVSplitViewController.h"

#include <QCoreApplication>
#include <QMainWindow>
#include <QTemporaryDir>
#include <QToolBar>

#include <cmath>

namespace {

using namespace quillory::test;

// Short names for the tab identifiers used in the expected lists.
const QString kLayers = RVCartavelDocument::kLayersTabIdentifier;
const QString kGeometry = RVCartavelDocument::kGeometryTabIdentifier;
const QString kText = RVCartavelDocument::kTextTabIdentifier;
const QString kStyle = RVCartavelDocument::kStyleTabIdentifier;
const QString kUndo = RVCartavelDocument::kUndoHistoryTabIdentifier;

// Reads the live tab order in the sequence tabViews returns.
QStringList identifiers(VNQLTabView* tabView)
{
    QStringList list;
    for (VNQLTabContentView* tab : tabView->tabViews())
        list.append(tab->tabIdentifier());
    return list;
}

// The defaults are selected tab 0 and options 2; passing an invalid QVariant leaves that key out,
// which is how the tests build states with no selection or no options. For example
// sidebar({kText}) gives identifierList [Text], tabAlignment 0, selectedTab 0 and tabOptions 2.
QVariantMap sidebar(const QStringList& identifiers, const QVariant& selected = 0, const QVariant& options = 2)
{
    QVariantMap state{{QStringLiteral("identifierList"), identifiers}, {QStringLiteral("tabAlignment"), 0}};
    if (selected.isValid())
        state.insert(QStringLiteral("selectedTab"), selected);
    if (options.isValid())
        state.insert(QStringLiteral("tabOptions"), options);
    return state;
}

// A state holding both sidebars and no splits key.
QVariantMap windowState(const QVariantMap& left, const QVariantMap& right)
{
    return {{RVCartavelDocument::kLeftSidebarIdentifier, left}, {RVCartavelDocument::kRightSidebarIdentifier, right}};
}

class DocumentWindow : public ::testing::Test {
protected:
    // Each test starts with no saved tab options, no default layout and no centring preference.
    void SetUp() override
    {
        defaults().removeObjectForKey(kVNQLTabViewOptionsPreferencesKey);
        defaults().removeObjectForKey(RVCartavelDocument::kDefaultRestorableStateDefault);
        defaults().removeObjectForKey(RVCartavelDocument::kCentreDocumentViewDefaultState);
    }
    // Windows are closed before the defaults are removed, because closing can write a pending
    // layout preference, as PreferenceGivesNewWindowsTheLastLayout shows.
    void TearDown() override
    {
        for (const auto& document : m_documents)
            document->close();
        defaults().removeObjectForKey(RVCartavelDocument::kDefaultRestorableStateDefault);
        defaults().removeObjectForKey(RVCartavelDocument::kCentreDocumentViewDefaultState);
    }

    static pf::UserDefaults& defaults() { return pf::UserDefaults::standard(); }

    // A new document with its window loaded, optionally from a given window state.
    pf::Ref<RVCartavelDocument> openWindow(const QVariantMap& state = {},
                                           pf::Ref<RVCartavelDocument> document = nullptr)
    {
        // Without a document, a new untitled one is made; tests pass a reopened document here to
        // give it a window.
        if (!document)
            document = newDocument();
        // An empty map keeps whatever state the document already has, such as one read from its
        // package.
        if (!state.isEmpty())
            document->setWindowRestorationState(state);
        document->makeWindowControllers();
        EXPECT_TRUE(document->windowControllers().first()->window());
        // Every window opened here is closed in TearDown; a test that closes one itself removes it
        // from the list first.
        m_documents.append(document);
        return document;
    }

    QList<pf::Ref<RVCartavelDocument>> m_documents;
};

TEST_F(DocumentWindow, WithoutSavedStateTheLeftSidebarHasTheFourDefaultTabs)
{
    auto document = openWindow();
    ASSERT_TRUE(document->sidebarTabView());
    EXPECT_EQ(identifiers(document->sidebarTabView()), (QStringList{kLayers, kGeometry, kText, kStyle}));
    EXPECT_EQ(document->sidebarTabView()->currentTab(), 0);
    // The right sidebar has no tabs by default, and an empty sidebar is collapsed.
    EXPECT_EQ(identifiers(document->rightHandSidebarTabView()), QStringList());
    // Each tab holds a panel titled after it.
    EXPECT_EQ(document->tabWithIdentifier(kGeometry)->title(), QStringLiteral("Geometry"));
    EXPECT_TRUE(document->tabWithIdentifier(kGeometry)->viewController());
    EXPECT_FALSE(document->isSidebarCollapsed(RVCartavelDocument::kLeftSidebarIndex));
    EXPECT_TRUE(document->isSidebarCollapsed(RVCartavelDocument::kRightSidebarIndex));
    ASSERT_TRUE(document->sidebarToolbarSegmentedControl());
    // Segment 0 stands for the left sidebar and segment 1 for the right; each is selected while
    // its sidebar is open.
    EXPECT_TRUE(document->sidebarToolbarSegmentedControl()->isSelectedForSegment(0));
    EXPECT_FALSE(document->sidebarToolbarSegmentedControl()->isSelectedForSegment(1));
}

TEST_F(DocumentWindow, SavedStateRoundTripsThroughThePackage)
{
    auto document = openWindow();
    VNQLTabView* left = document->sidebarTabView();
    // Moving tab 0 to index 3 and selecting index 2 gives an order and a selection unlike the
    // default, so the round trip cannot pass by falling back to defaults.
    left->moveTabAtIndex(0, 3);
    left->setCurrentTab(2);
    const QStringList order = identifiers(left);
    // The state taken from the live views must pass the document's own check and include the split
    // positions.
    const QVariantMap saved = document->restorableStateInfo();
    ASSERT_TRUE(RVCartavelDocument::isValidWindowState(saved));
    EXPECT_TRUE(saved.contains(RVCartavelDocument::kSplitsKey));

    QTemporaryDir folder;
    const QString file = QDir(folder.path()).filePath(QStringLiteral("Layout.qlry"));
    ASSERT_TRUE(saveDocument(*document, file));
    pf::Ref<RVCartavelDocument> reopened = openDocument(file);
    ASSERT_TRUE(reopened);
    // The reopened document gets its window with no explicit state, so its tabs can only come from
    // the state saved in the package.
    openWindow({}, reopened);
    EXPECT_EQ(identifiers(reopened->sidebarTabView()), order);
    EXPECT_EQ(reopened->sidebarTabView()->currentTab(), 2);
    // Applied once, then the live views are the state.
    EXPECT_TRUE(reopened->windowRestorationState().isEmpty());
}

TEST_F(DocumentWindow, AReopenedDocumentComesBackAtTheWindowSizeItWasSavedWith)
{
    auto document = openWindow();
    QWidget* window = document->windowControllers().first()->window();
    // Position and size are set away from any default, so a reopened window that matches them
    // proves they came from the file.
    window->setGeometry(40, 60, 620, 430);
    QTemporaryDir folder;
    const QString file = QDir(folder.path()).filePath(QStringLiteral("Sized.qlry"));
    ASSERT_TRUE(saveDocument(*document, file));
    // Saving this window's layout as the preference must not carry its frame, as checked next.
    document->saveRestorableStateAsPreference();
    // New windows take their size from their drawing, never from the last window.
    EXPECT_FALSE(defaults()
                     .dictionaryForKey(RVCartavelDocument::kDefaultRestorableStateDefault)
                     .contains(RVCartavelDocument::kWindowFrameKey));

    pf::Ref<RVCartavelDocument> reopened = openDocument(file);
    ASSERT_TRUE(reopened);
    openWindow({}, reopened);
    QWidget* again = reopened->windowControllers().first()->window();
    EXPECT_EQ(again->size(), QSize(620, 430));
    EXPECT_EQ(again->pos(), QPoint(40, 60));
    // A damaged frame falls back to the drawing's own size.
    auto damaged = newDocument();
    // The state otherwise comes from the sized document, so only the frame key differs.
    QVariantMap state = document->restorableStateInfo();
    state.insert(RVCartavelDocument::kWindowFrameKey, QStringLiteral("12 x"));
    openWindow(state, damaged);
    EXPECT_NE(damaged->windowControllers().first()->window()->size(), QSize(620, 430));
}

// Zoom to Fit fits the page to the canvas the user sees: beside a palette floating over the
// window's right side, not under it.
TEST_F(DocumentWindow, ZoomToFitFitsThePageBesideAPaletteOverTheCanvas)
{
    auto document = openWindow();
    QWidget* window = document->windowControllers().first()->window();
    window->setGeometry(20, 40, 1000, 700);
    window->show();
    PWDrawingView* view = document->mainView();
    ASSERT_TRUE(view);
    pf::ClipView* clip = view->enclosingClipView();
    ASSERT_TRUE(clip);
    // The clip view is sized once the window is laid out; the test waits until it has a real width
    // before measuring.
    ASSERT_TRUE(waitUntil([&] { return clip->width() > 300; }));
    // The canvas is taken in global coordinates, so it can be compared with the palette's frame,
    // which is global for a top-level window.
    const QRect canvas(clip->mapToGlobal(QPoint(0, 0)), clip->size());
    pf::Panel palette;
    palette.resize(120, 300);
    // The palette's left edge lies 140 pixels in from the canvas's right edge and 20 below its
    // top, so it covers part of the canvas's right side.
    palette.move(canvas.right() - 140, canvas.top() + 20);
    palette.show();
    ASSERT_TRUE(waitUntil([&] { return palette.isVisible(); }));
    const QRect paletteFrame = palette.frameGeometry();

    document->zoomFitInWindow({});
    const QSizeF page = view->drawing()->drawingSize() * view->scale();
    // The free width runs from the canvas's left edge to the palette's left edge; a canvas at
    // global x 200 and a palette at x 900 leave 700 for the page.
    const double free = paletteFrame.left() - canvas.left();
    // Half a pixel allows for rounding in the scale.
    EXPECT_LE(page.width(), free + 0.5);
    EXPECT_LE(page.height(), clip->height() + 0.5);
    // Either side fills the free width or the height, as a fit does.
    EXPECT_TRUE(std::abs(page.width() - free) < 1.5 || std::abs(page.height() - clip->height()) < 1.5);
    // And it shows there: its left and right edges lie left of the palette.
    const QRectF inClip = view->convertRectToView(QRectF(QPointF(), view->drawing()->drawingSize()), clip);
    // The page's left edge in global x: the canvas's left edge plus the page's offset from the
    // clip view's scrolled origin.
    const double left = canvas.left() + (inClip.left() - clip->bounds().left());
    EXPECT_GE(left, canvas.left() - 1.0);
    EXPECT_LE(left + inClip.width(), paletteFrame.left() + 1.0);
}

TEST_F(DocumentWindow, PreferenceGivesNewWindowsTheLastLayout)
{
    auto first = openWindow();
    // Moving tab 3 (Style) to the front gives Style, Layers, Geometry, Text, the order the next
    // window must show.
    first->sidebarTabView()->moveTabAtIndex(3, 0);
    // Two change notices in a row stand for a burst, and they schedule a single delayed write.
    first->tabViewDidChangeInterfaceState(first->sidebarTabView());
    first->tabViewDidChangeInterfaceState(first->sidebarTabView());
    // A burst of changes leaves one delayed write, not yet made.
    EXPECT_TRUE(first->isPreferenceSavePending());
    EXPECT_TRUE(defaults().dictionaryForKey(RVCartavelDocument::kDefaultRestorableStateDefault).isEmpty());
    // Closing writes what is pending at once.
    first->close();
    // Removed so that TearDown does not close it a second time.
    m_documents.removeAll(first);
    EXPECT_FALSE(first->isPreferenceSavePending());
    EXPECT_FALSE(defaults().dictionaryForKey(RVCartavelDocument::kDefaultRestorableStateDefault).isEmpty());

    // Once the preference is written, a new window without a state of its own takes its layout
    // from it.
    auto second = openWindow();
    EXPECT_EQ(identifiers(second->sidebarTabView()), (QStringList{kStyle, kLayers, kGeometry, kText}));
}

TEST_F(DocumentWindow, DelayedPreferenceSaveWritesTheLayoutAfterTheLastChange)
{
    auto document = openWindow();
    VNQLTabView* left = document->sidebarTabView();
    // The default Layers, Geometry, Text, Style becomes Geometry, Layers, Text, Style after moving
    // 0 to 1, then Layers, Text, Style, Geometry after moving 0 to 3.
    left->moveTabAtIndex(0, 1);
    document->tabViewDidChangeInterfaceState(left);
    left->moveTabAtIndex(0, 3);
    document->tabViewDidChangeInterfaceState(left);
    // Right after the changes nothing is written yet; the write comes once the delay after the
    // last change has passed, which here must happen within five seconds.
    EXPECT_TRUE(defaults().dictionaryForKey(RVCartavelDocument::kDefaultRestorableStateDefault).isEmpty());
    EXPECT_TRUE(waitUntil([&] { return !document->isPreferenceSavePending(); }, 5000));
    const QVariantMap saved = defaults().dictionaryForKey(RVCartavelDocument::kDefaultRestorableStateDefault);
    EXPECT_EQ(saved.value(RVCartavelDocument::kLeftSidebarIdentifier)
                  .toMap()
                  .value(QStringLiteral("identifierList"))
                  .toStringList(),
              (QStringList{kLayers, kText, kStyle, kGeometry}));
}

// A state of the wrong shape, from a file or the preferences, opens with the default tabs.
TEST_F(DocumentWindow, DamagedStatesFallBackToTheDefaultTabs)
{
    // One well-formed sidebar, reused wherever a case needs a valid side, so that only the named
    // part is wrong.
    const QVariantMap good = sidebar({kText});
    const struct {
        const char* name;
        QVariant state;
    } cases[] = {
        {"not a dictionary", QStringLiteral("left")},
        {"empty", QVariantMap()},
        {"no right sidebar", QVariantMap{{RVCartavelDocument::kLeftSidebarIdentifier, good}}},
        {"sidebar is a list",
         QVariantMap{{RVCartavelDocument::kLeftSidebarIdentifier, QVariantList{kText}},
                     {RVCartavelDocument::kRightSidebarIdentifier, good}}},
        {"splits is text",
         QVariantMap{{RVCartavelDocument::kLeftSidebarIdentifier, good},
                     {RVCartavelDocument::kRightSidebarIdentifier, good},
                     {RVCartavelDocument::kSplitsKey, QStringLiteral("wide")}}},
        {"only unknown tabs", windowState(sidebar({QStringLiteral("Nonsense")}), sidebar({kUndo}))},
        {"identifiers not text",
         windowState(sidebar({}), QVariantMap{{QStringLiteral("identifierList"), QVariantList{1, 2}}})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case is stored as the default layout preference, which a new window without its own
        // state reads.
        defaults().setObject(c.state, RVCartavelDocument::kDefaultRestorableStateDefault);
        auto document = openWindow();
        EXPECT_EQ(identifiers(document->sidebarTabView()), (QStringList{kLayers, kGeometry, kText, kStyle}));
        EXPECT_EQ(document->sidebarTabView()->currentTab(), 0);
    }
}

TEST_F(DocumentWindow, DamagedSplitStateKeepsTheTabs)
{
    // A splits map with content the document cannot use still leaves the tab lists applied,
    // whereas a splits value of the wrong type, as in the previous test, rejects the whole state.
    QVariantMap state = windowState(sidebar({kGeometry, kLayers}, 1), sidebar({kStyle}));
    state.insert(RVCartavelDocument::kSplitsKey, QVariantMap{{QStringLiteral("items"), 3}});
    auto document = openWindow(state);
    EXPECT_EQ(identifiers(document->sidebarTabView()), (QStringList{kGeometry, kLayers}));
    EXPECT_EQ(identifiers(document->rightHandSidebarTabView()), QStringList{kStyle});
}

// Unknown and undo-history tabs are dropped before the selection is looked up; the selection
// follows its tab, and a selection that is gone or missing selects tab 0.
TEST_F(DocumentWindow, RestoredTabsAreFilteredAndTheSelectionClamped)
{
    // Filtering drops the undo-history and unknown identifiers, which leaves Layers and Text.
    const QStringList saved = {kUndo, kLayers, QStringLiteral("Nonsense"), kText};
    const struct {
        const char* name;
        QStringList identifiers;
        QVariant selected;
        QVariant options;
        QStringList expected;
        qint64 current;
        int tabOptions;
    } cases[] = {
        {"selection follows its tab", saved, 3, 1, {kLayers, kText}, 1, 1},
        {"selection counted after filtering", {kUndo, kLayers, kText, kStyle}, 2, 2, {kLayers, kText, kStyle}, 1, 2},
        {"selected tab was dropped", saved, 0, 3, {kLayers, kText}, 0, 3},
        {"selection beyond the end", saved, 99, 2, {kLayers, kText}, 0, 2},
        {"no selection, options 0", saved, QVariant(), 0, {kLayers, kText}, 0, 2},
        {"no options", saved, 1, QVariant(), {kLayers, kText}, 0, 2},
    };
    // In the first case, selectedTab 3 points at Text in the saved list, and after filtering Text
    // is index 1. In the third case, index 0 was the dropped undo-history tab, so tab 0 is
    // selected. When options are missing or 0, tabOptions becomes 2, while a given 1 or 3 is kept.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The right sidebar holds Geometry in every case and must come through unchanged.
        auto document = openWindow(windowState(sidebar(c.identifiers, c.selected, c.options), sidebar({kGeometry})));
        EXPECT_EQ(identifiers(document->sidebarTabView()), c.expected);
        EXPECT_EQ(document->sidebarTabView()->currentTab(), c.current);
        EXPECT_EQ(document->sidebarTabView()->tabOptions(), c.tabOptions);
        EXPECT_EQ(identifiers(document->rightHandSidebarTabView()), QStringList{kGeometry});
    }
}

TEST_F(DocumentWindow, UndoHistoryTabIsRemovedAsSoonAsAdded)
{
    auto document = openWindow();
    // The right sidebar starts with no tabs and must stay empty after both the undo-history
    // identifier and an unknown one are added.
    document->rightHandSidebarTabView()->addTabWithIdentifier(kUndo);
    document->rightHandSidebarTabView()->addTabWithIdentifier(QStringLiteral("Nonsense"));
    EXPECT_EQ(document->rightHandSidebarTabView()->numberOfTabs(), 0);
    EXPECT_FALSE(document->tabWithIdentifier(kUndo));
}

TEST_F(DocumentWindow, EmptyingASidebarCollapsesItAndDeselectsItsSegment)
{
    auto document = openWindow(windowState(sidebar({kLayers}), sidebar({kStyle})));
    VNQLTabView* right = document->rightHandSidebarTabView();
    ASSERT_FALSE(document->isSidebarCollapsed(RVCartavelDocument::kRightSidebarIndex));
    ASSERT_TRUE(document->sidebarToolbarSegmentedControl()->isSelectedForSegment(1));
    // Removing the only tab empties the right sidebar, and that alone collapses it and leaves only
    // the left segment selected.
    right->removeTabFromView(right->tabViewAtIndex(0));
    EXPECT_TRUE(document->isSidebarCollapsed(RVCartavelDocument::kRightSidebarIndex));
    EXPECT_FALSE(document->sidebarToolbarSegmentedControl()->isSelectedForSegment(1));
    EXPECT_TRUE(document->sidebarToolbarSegmentedControl()->isSelectedForSegment(0));
}

TEST_F(DocumentWindow, SelectingATabOpensItsSidebar)
{
    auto document = openWindow(windowState(sidebar({kLayers, kGeometry}), sidebar({kStyle, kText})));
    // The right sidebar is collapsed first, so the test can see selecting a tab reopen it.
    document->toggleRightSidebarAction({});
    ASSERT_TRUE(document->isSidebarCollapsed(RVCartavelDocument::kRightSidebarIndex));
    // A tab in a collapsed sidebar does not count as selected, even though Style is still that
    // sidebar's current tab.
    EXPECT_FALSE(document->tabWithIdentifierIsSelected(kStyle));

    // Text is in the right sidebar, so selecting it opens that sidebar and makes Text current
    // there.
    document->selectTextTabAction({});
    EXPECT_FALSE(document->isSidebarCollapsed(RVCartavelDocument::kRightSidebarIndex));
    EXPECT_EQ(document->rightHandSidebarTabView()->selectedTab()->tabIdentifier(), kText);
    EXPECT_TRUE(document->tabWithIdentifierIsSelected(kText));
    EXPECT_FALSE(document->tabWithIdentifierIsSelected(kStyle));
    EXPECT_EQ(document->tabWithIdentifier(kText)->tabView(), document->rightHandSidebarTabView());

    // No sidebar holds the attributes tab: nothing changes.
    document->selectAttributesTabAction({});
    EXPECT_TRUE(document->tabWithIdentifierIsSelected(kText));

    // Hiding the layers list makes layersSidebarVisible false; selecting Geometry, which shares
    // the left sidebar with Layers, shows it again.
    document->toggleLayersListVisible({});
    EXPECT_FALSE(document->layersSidebarVisible());
    document->selectGeometryTabAction({});
    EXPECT_TRUE(document->layersSidebarVisible());
    EXPECT_TRUE(document->tabWithIdentifierIsSelected(kGeometry));
}

TEST_F(DocumentWindow, WindowMenuFollowsTheSidebars)
{
    // A standard main menu with the sidebar items added, so the Window menu's items can be found
    // by tag.
    pf::Ref<pf::MainMenu> main = pf::MainMenu::makeStandard();
    QuillorySidebarMenu::addSidebarItems(*main);
    pf::Menu* menu = main->menuWithTitle(QStringLiteral("Window"));
    ASSERT_TRUE(menu);
    pf::MenuItem* left = menu->itemWithTag(QuillorySidebarMenu::kLeftSidebarTag);
    pf::MenuItem* right = menu->itemWithTag(QuillorySidebarMenu::kRightSidebarTag);
    pf::MenuItem* geometry = menu->itemWithTag(QuillorySidebarMenu::kGeometryTabTag);
    ASSERT_TRUE(left && right && geometry);
    EXPECT_EQ(geometry->action(), QStringLiteral("selectGeometryTabAction:"));

    auto document = openWindow();
    // The items are updated from the document on each call, so the test calls it again after every
    // change.
    QuillorySidebarMenu::updateItems(*menu, document.get());
    EXPECT_EQ(left->title(), QStringLiteral("Hide Left Sidebar"));
    EXPECT_EQ(right->title(), QStringLiteral("Show Right Sidebar"));
    // In a default window Layers is the left sidebar's current tab, so Geometry is off.
    EXPECT_EQ(geometry->state(), pf::ControlState::Off);
    EXPECT_EQ(menu->itemWithTag(QuillorySidebarMenu::kLayersTabTag)->state(), pf::ControlState::On);
    document->selectGeometryTabAction({});
    // Geometry becomes current, and then the left sidebar is hidden.
    document->toggleLeftSidebarAction({});
    QuillorySidebarMenu::updateItems(*menu, document.get());
    EXPECT_EQ(left->title(), QStringLiteral("Show Left Sidebar"));
    // A tab of a closed sidebar is not the one showing.
    EXPECT_EQ(geometry->state(), pf::ControlState::Off);
    // Showing the sidebar again turns Geometry on, because it stayed the current tab.
    document->toggleLeftSidebarAction({});
    QuillorySidebarMenu::updateItems(*menu, document.get());
    EXPECT_EQ(geometry->state(), pf::ControlState::On);
}

TEST_F(DocumentWindow, SidebarSwitchFollowsItsSegments)
{
    auto document = openWindow(windowState(sidebar({kLayers}), sidebar({kStyle})));
    pf::SegmentedControl* control = document->sidebarToolbarSegmentedControl();
    // The segments are set as a click would leave them, left off and right on;
    // toggleSidebarsAction reads them from the control passed as the sender.
    control->setSelected(false, 0);
    control->setSelected(true, 1);
    document->toggleSidebarsAction(QVariant::fromValue<QWidget*>(control));
    EXPECT_TRUE(document->isSidebarCollapsed(RVCartavelDocument::kLeftSidebarIndex));
    EXPECT_FALSE(document->isSidebarCollapsed(RVCartavelDocument::kRightSidebarIndex));
}

TEST_F(DocumentWindow, PageIsCentredUnlessThePreferenceSaysNot)
{
    auto centred = openWindow();
    ASSERT_TRUE(centred->shadowClipView());
    // The shadow clip view centres the page and holds the main drawing view as its document view.
    EXPECT_TRUE(centred->shadowClipView()->centresDocument());
    EXPECT_EQ(centred->shadowClipView()->documentView(), centred->mainView());

    // With this preference set to true, windows opened afterwards do not centre the page.
    defaults().setBool(true, RVCartavelDocument::kCentreDocumentViewDefaultState);
    auto corner = openWindow();
    EXPECT_FALSE(corner->shadowClipView()->centresDocument());
}

TEST_F(DocumentWindow, ZoomReadOutShowsTheScale)
{
    auto document = openWindow();
    ASSERT_TRUE(document->zoomScaleInfo());
    document->mainView()->setScale(2.0);
    // The read-out's title item carries tag -1 and is found by that tag rather than by position.
    pf::MenuItem* title = document->zoomScaleInfo()->itemAtIndex(document->zoomScaleInfo()->indexOfItemWithTag(-1));
    ASSERT_TRUE(title);
    EXPECT_EQ(title->title(), QStringLiteral("200%"));
    // The title item is a label, disabled so that it cannot be chosen.
    EXPECT_FALSE(title->isEnabled());
    // The box is drawn again as the zoom changes, not when it is next clicked.
    document->zoomScaleInfo()->setNeedsDisplay(false);
    document->zoomOut({});
    // The pop-up's title follows its title item, and both now show the new scale.
    EXPECT_EQ(document->zoomScaleInfo()->title(), title->title());
    EXPECT_NE(title->title(), QStringLiteral("200%"));
    EXPECT_TRUE(document->zoomScaleInfo()->needsDisplay());
}

// Zoom to Fit shows the whole page, whichever of its sides is the tighter fit.
TEST_F(DocumentWindow, ZoomToFitShowsTheWholePage)
{
    auto document = openWindow();
    QWidget* window = document->windowControllers().first()->window();
    window->setGeometry(20, 40, 1200, 900);
    window->show();
    PWDrawingView* view = document->mainView();
    ASSERT_TRUE(view);
    pf::ClipView* clip = view->enclosingClipView();
    ASSERT_TRUE(clip);
    ASSERT_TRUE(waitUntil([&] { return clip->width() > 600; }));
    // A square, a wide and a tall page, so that the width is the tighter fit in some cases and the
    // height in others; 2000 by 500 is bound by its width in a clip far narrower than 2000.
    for (const QSizeF& pageSize : {QSizeF(600, 600), QSizeF(2000, 500), QSizeF(300, 1800)}) {
        SCOPED_TRACE(QStringLiteral("%1 x %2").arg(pageSize.width()).arg(pageSize.height()).toStdString());
        view->drawing()->setDrawingSize(pageSize);
        // Events are processed so the new page size is laid out before the fit, and again so the
        // result is laid out before it is measured.
        QCoreApplication::processEvents();
        document->zoomFitInWindow({});
        QCoreApplication::processEvents();
        // The page rectangle in clip coordinates is compared with the clip's visible bounds,
        // allowing one pixel on each side.
        const QRectF page = view->convertRectToView(QRectF(QPointF(), pageSize), clip);
        const QRectF shown = clip->bounds();
        EXPECT_GE(page.top(), shown.top() - 1.0);
        EXPECT_LE(page.bottom(), shown.bottom() + 1.0);
        EXPECT_GE(page.left(), shown.left() - 1.0);
        EXPECT_LE(page.right(), shown.right() + 1.0);
        // The 40-pixel tolerance is much looser than the one-pixel bounds above, so a fit that
        // leaves some margin still counts as filling a side.
        EXPECT_TRUE(std::abs(page.width() - shown.width()) < 40 || std::abs(page.height() - shown.height()) < 40)
            << "the page fills one side";
    }
}

// View > Zoom In, Zoom Out, Actual Size and Zoom to Fit, with their keys, act on the window's
// drawing view and are enabled only where they would change it.
TEST_F(DocumentWindow, TheZoomCommandsActOnTheDrawingView)
{
    pf::Ref<pf::MainMenu> main = pf::MainMenu::makeStandard();
    QuilloryDocumentMenus::addDocumentMenus(*main);
    pf::Menu* view = main->menuWithTitle(QStringLiteral("View"));
    ASSERT_TRUE(view);
    struct Command {
        const char* action;
        const char* key;
    };
    // Finds the View menu item whose action string equals the given one, or null when there is
    // none.
    auto withAction = [view](const char* action) -> pf::MenuItem* {
        for (const auto& entry : view->items())
            if (entry->action() == QLatin1String(action))
                return entry.get();
        return nullptr;
    };
    // Each zoom command must be in the View menu with this key equivalent.
    for (const Command& command : {Command{"zoomIn:", "Ctrl++"}, Command{"zoomOut:", "Ctrl+-"},
                                   Command{"zoomToActualSize:", "Ctrl+0"}, Command{"zoomFitInWindow:", "Ctrl+9"}}) {
        pf::MenuItem* entry = withAction(command.action);
        ASSERT_TRUE(entry) << command.action;
        EXPECT_EQ(entry->keyEquivalent(), QKeySequence(QString::fromLatin1(command.key))) << command.action;
    }
    pf::MenuItem* zoomIn = withAction("zoomIn:");
    // Zoom In also answers Ctrl+=, so it can be typed without Shift on layouts where + shares the
    // = key.
    EXPECT_TRUE(zoomIn->qAction()->shortcuts().contains(QKeySequence(QStringLiteral("Ctrl+="))));

    auto document = openWindow();
    PWDrawingView* drawingView = document->mainView();
    ASSERT_TRUE(drawingView);
    // Menu items made only for validation; validateMenuItem decides by their action strings.
    auto item = [](const char* action) {
        return pf::MenuItem::make(QStringLiteral("Zoom"), QString::fromLatin1(action));
    };
    // At scale 1.0 Actual Size would change nothing and is disabled, while Zoom In is enabled.
    drawingView->setScale(1.0);
    EXPECT_FALSE(document->validateMenuItem(*item("zoomToActualSize:")));
    EXPECT_TRUE(document->validateMenuItem(*item("zoomIn:")));
    document->zoomIn({});
    EXPECT_GT(drawingView->scale(), 1.0);
    EXPECT_TRUE(document->validateMenuItem(*item("zoomToActualSize:")));
    document->zoomToActualSize({});
    EXPECT_DOUBLE_EQ(drawingView->scale(), 1.0);
    document->zoomOut({});
    EXPECT_LT(drawingView->scale(), 1.0);
    // At the maximum scale Zoom In is disabled, while Zoom to Fit is still enabled and brings the
    // scale down.
    drawingView->setScale(RVZoomView::kMaximumScale);
    EXPECT_FALSE(document->validateMenuItem(*item("zoomIn:")));
    EXPECT_TRUE(document->validateMenuItem(*item("zoomFitInWindow:")));
    document->zoomFitInWindow({});
    EXPECT_LT(drawingView->scale(), RVZoomView::kMaximumScale);
}

// Object > Group and Ungroup reach the drawing view wherever the focus is, and name their steps.
TEST_F(DocumentWindow, GroupAndUngroupAreCommandsWithUndoNames)
{
    auto document = openWindow();
    pf::Ref<PWObjectDrawingLayer> layer = document->activeObjectLayer();
    ASSERT_TRUE(layer);
    auto one = PWDrawableShape::drawableShapeWithRect(QRectF(0, 0, 10, 10));
    auto two = PWDrawableShape::drawableShapeWithRect(QRectF(20, 0, 10, 10));
    layer->addObject(one);
    layer->addObject(two);
    // Both shapes are selected, so Group is enabled and Ungroup, with no group selected, is not.
    layer->exchangeSelectionWithObjectsFromArray({one, two});
    QCoreApplication::processEvents();
    RVUndoManager& undo = *document->drawing()->undoManager();
    auto group = pf::MenuItem::make(QStringLiteral("Group"), QStringLiteral("group:"));
    auto ungroup = pf::MenuItem::make(QStringLiteral("Ungroup"), QStringLiteral("ungroup:"));
    EXPECT_TRUE(document->validateMenuItem(*group));
    EXPECT_FALSE(document->validateMenuItem(*ungroup));
    // The menu item is passed as the sender, as a menu would pass it.
    document->group(pf::toVariant(group));
    // Events are processed so the group's undo step closes and is named before it is checked.
    QCoreApplication::processEvents();
    // The two shapes become a single group object in the layer.
    ASSERT_EQ(layer->objects().size(), 1u);
    EXPECT_EQ(undo.undoActionName(), QStringLiteral("Group"));
    EXPECT_TRUE(document->validateMenuItem(*ungroup));
    document->ungroup(pf::toVariant(ungroup));
    QCoreApplication::processEvents();
    EXPECT_EQ(layer->objects().size(), 2u);
    EXPECT_EQ(undo.undoActionName(), QStringLiteral("Ungroup"));
    EXPECT_FALSE(document->validateMenuItem(*ungroup));
    // Undoing the ungroup brings back the single group.
    undo.undo();
    EXPECT_EQ(layer->objects().size(), 1u);
}

// Revert to Saved reads the drawing again: the window shows the drawing read, not the old one.
TEST_F(DocumentWindow, RevertingShowsTheSavedDrawingInTheWindow)
{
    QTemporaryDir folder;
    auto document = openWindow();
    const QString file = folder.filePath(QStringLiteral("revert.qlry"));
    // The saved file holds an empty drawing; the shape added next exists only in memory.
    ASSERT_TRUE(saveDocument(*document, file));
    pf::Ref<PWObjectDrawingLayer> layer = document->activeObjectLayer();
    layer->addObject(PWDrawableShape::drawableShapeWithRect(QRectF(0, 0, 10, 10)));
    QCoreApplication::processEvents();
    // The edited drawing is kept so the reverted one can be told apart by identity.
    const pf::Ref<PWDrawing> edited = document->drawing();
    pf::Error error;
    ASSERT_TRUE(document->revertToSavedVersion(&error)) << qPrintable(error.description());
    // Reverting replaces the drawing object rather than changing the old one in place.
    ASSERT_NE(document->drawing(), edited);
    ASSERT_TRUE(document->mainView()) << "the window's view shows the drawing read";
    // The saved version had no objects, so the active layer of the drawing read back is empty.
    EXPECT_TRUE(document->activeObjectLayer()->objects().empty());
}

TEST_F(DocumentWindow, MouseLocationReadsOutInDrawingUnits)
{
    auto document = openWindow();
    pf::Ref<CVLMouseLocationController> mouser = document->mouseLocationController();
    ASSERT_TRUE(mouser);
    ASSERT_TRUE(mouser->xLocationField() && mouser->yLocationField() && mouser->unitsField());
    // Posts a mouse-moved notice from the window's main view with a position in drawing units and
    // a unit label, as the drawing view does.
    auto post = [&](double x, double y) {
        pf::NotificationCenter::defaultCenter().post(kPWDrawingMouseMovedLocation, document->mainView(),
                                                     {{kPWDrawingMouseLocationInDrawingUnits, QPointF(x, y)},
                                                      {kPWDrawingMouseLocationAbbreviatedUnits, QStringLiteral("cm")}});
    };
    post(1.5, 2.25);
    EXPECT_DOUBLE_EQ(mouser->xLocationField()->doubleValue(), 1.5);
    EXPECT_DOUBLE_EQ(mouser->yLocationField()->doubleValue(), 2.25);
    EXPECT_EQ(mouser->unitsField()->stringValue(), QStringLiteral("cm"));

    // Dragging reports too; another view's movements do not.
    pf::NotificationCenter::defaultCenter().post(kPWDrawingMouseDraggedLocation, document->mainView(),
                                                 {{kPWDrawingMouseLocationInDrawingUnits, QPointF(3, 4)}});
    // The dragged notice carries no unit label, so only x is checked afterwards.
    EXPECT_DOUBLE_EQ(mouser->xLocationField()->doubleValue(), 3);
    // A separate drawing view outside this window; its notice must leave x at 3.
    PWDrawingView other;
    pf::NotificationCenter::defaultCenter().post(kPWDrawingMouseMovedLocation, &other,
                                                 {{kPWDrawingMouseLocationInDrawingUnits, QPointF(9, 9)}});
    EXPECT_DOUBLE_EQ(mouser->xLocationField()->doubleValue(), 3);
}

TEST_F(DocumentWindow, ValidSelectionNeedsSelectedObjectsInTheActiveLayer)
{
    auto document = openWindow();
    auto layer = std::dynamic_pointer_cast<PWObjectDrawingLayer>(document->activeLayer());
    ASSERT_TRUE(layer);
    // With no objects there is nothing to select.
    EXPECT_FALSE(document->hasValidSelection());
    auto shape = PWDrawableShape::drawableShapeWithRect(QRectF(10, 10, 20, 20));
    layer->addObject(shape);
    // An object that is present but not selected still gives no valid selection.
    EXPECT_FALSE(document->hasValidSelection());
    layer->addObjectToSelection(shape);
    EXPECT_TRUE(document->hasValidSelection());
}

TEST_F(DocumentWindow, ClosingLetsGoOfTheWindow)
{
    auto document = openWindow();
    // A guarded pointer, because the tab view may be deleted once the window closes; its delegate
    // is checked only if it still exists.
    QPointer<VNQLTabView> left = document->sidebarTabView();
    document->close();
    m_documents.removeAll(document);
    // After closing, the document holds none of its window's parts and no drawing.
    EXPECT_FALSE(document->sidebarTabView());
    EXPECT_FALSE(document->splitViewController());
    EXPECT_FALSE(document->mouseLocationController());
    EXPECT_FALSE(document->drawing());
    if (left) {
        // A tab view that survives must not point back at the closed document.
        EXPECT_EQ(left->delegate(), nullptr);
    }
}

// Every item of the document window's toolbar keeps its room once the window is laid out,
// and the pointer read-out sits inside the bar, above the drawing and its rulers.
TEST_F(DocumentWindow, TheToolbarShowsAllItsItemsWithRoomOfTheirOwn)
{
    auto document = openWindow();
    auto* window = qobject_cast<QMainWindow*>(document->windowControllers().first()->window());
    ASSERT_TRUE(window);
    window->show();
    QCoreApplication::processEvents();
    auto* bar = window->findChild<QToolBar*>();
    ASSERT_TRUE(bar);
    // The bar carries seven items, and each must have a widget.
    ASSERT_EQ(bar->actions().size(), 7);
    QStringList squeezed;
    for (QAction* action : bar->actions()) {
        QWidget* widget = bar->widgetForAction(action);
        ASSERT_TRUE(widget);
        // An item counts as squeezed when it is hidden within the bar, narrower or shorter than 8
        // pixels, or not wholly inside the bar; each is listed with its position and size, so a
        // failure shows which item it was.
        if (!widget->isVisibleTo(bar) || widget->width() < 8 || widget->height() < 8
            || !bar->rect().contains(widget->geometry()))
            squeezed << QStringLiteral("%1 at %2,%3 %4x%5")
                            .arg(action->text())
                            .arg(widget->x())
                            .arg(widget->y())
                            .arg(widget->width())
                            .arg(widget->height());
    }
    // An empty string means no item was squeezed.
    EXPECT_EQ(squeezed.join(QLatin1Char(';')).toStdString(), "");
    // One row of controls, not a control's unset default size.
    EXPECT_LT(bar->height(), 60);
    QWidget* readOut = nullptr;
    // The read-out is found by its action text, "Location".
    for (QAction* action : bar->actions())
        if (action->text() == QStringLiteral("Location"))
            readOut = bar->widgetForAction(action);
    ASSERT_TRUE(readOut);
    const QRect readOutInWindow(readOut->mapTo(window, QPoint(0, 0)), readOut->size());
    // The read-out's bottom edge must not pass the top of the central widget.
    EXPECT_LE(readOutInWindow.bottom(), window->centralWidget()->geometry().top());
}

} // namespace
