/*
 * Exercises the tool palette controller and the slices tool palette against the live tool
 * registry, the shared current tool, the notification centre and user defaults. The fixture
 * registers the launch-time tools, clears the palette's saved keys and releases both shared
 * palettes before each test, so each test builds a fresh palette on first use. Teardown closes the
 * documents a test opened, releases the palettes again and makes the selection tool current. Tests
 * drive the palette as the UI would: they select a matrix cell and call its action with the matrix
 * as sender, send synthesized mouse events, or post notifications. They then check the shared
 * tool, style and window state the palette leaves behind.
 */
#include "inspectors/CVLToolsController.h"
#include "inspectors/VNQLSlicesToolPaletteController.h"

#include "../app/DocumentTestSupport.h"

#include "drawing/PWDrawing+SlicesLayer.h"
#include "drawing/PWXSymbolMaster.h"
#include "drawing/PWXSymbolTool.h"
#include "drawing/VNQLDrawingTools.h"
#include "drawing/VNQLSlicesLayer.h"
#include "frameworks/penwork/layers/PWDrawing.h"
#include "frameworks/penwork/registries/PWStyleHistory.h"
#include "frameworks/penwork/styles/PWStyle.h"
#include "frameworks/penwork/tools/PWObjectCreationTool.h"
#include "frameworks/penwork/tools/PWSmartSelectTool.h"
#include "frameworks/penwork/tools/PWToolController.h"
#include "frameworks/penwork/tools/PWToolRegistry.h"
#include "frameworks/penwork/tools/PWZoomTool.h"
#include "frameworks/penwork/view/PWDrawingView.h"
#include "library/PWXLibraryItem.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/graphics/SystemColor.h"
#include "platform/ui/Application.h"
#include "platform/ui/Menu.h"
#include "platform/ui/MenuItem.h"
#include "platform/ui/Window.h"
#include "widgets/Color+RVStyleButton.h"
#include "widgets/RVStyleButtonCell.h"

#include <QApplication>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include <cmath>

using namespace quillory::test;

namespace {

// Every notification of one name while it lives.
struct Posts {
    // Registers an observer for name with no object filter, so posts from any sender are recorded.
    // The lambda captures this, so a Posts must stay at one address while its observer is
    // registered.
    explicit Posts(const QString& name)
    {
        // The returned token is the only handle the destructor has for removing this observer.
        token = pf::NotificationCenter::defaultCenter().addObserver(name, nullptr, [this](const pf::Notification& n) {
            // Sender and user info are appended together in post order, so objects.last() and
            // infos.last() always describe the same notification.
            objects.append(n.object);
            infos.append(n.userInfo);
        });
    }
    // Removing the observer when the scope ends keeps the centre from calling a lambda whose
    // captured this no longer exists.
    ~Posts() { pf::NotificationCenter::defaultCenter().removeObserver(token); }
    QList<pf::Reflective*> objects;
    QList<QVariantMap> infos;
    quint64 token = 0;
};

// Records each tool the palette reports through its delegate callback, in call order, so a test
// can compare the exact sequence of calls.
struct DelegateRecorder : CVLToolsControllerDelegate {
    void toolsControllerDidSelectTool(CVLToolsController&, PWDrawingTool* tool) override { tools.append(tool); }
    QList<PWDrawingTool*> tools;
};

// Fixture for every test below. It resets process-wide state that the palette reads or writes, so
// tests do not depend on the order they run in.
class ToolsPalette : public ::testing::Test {
protected:
    // Brings shared state to a known start: tools registered, saved palette keys removed, no
    // palette alive and no shared creation style. A palette built later in the test therefore
    // reads nothing left by an earlier test.
    void SetUp() override
    {
        // The tools the program registers at launch, as it does.
        VNQLDrawingTools::registerTools();
        // The stamp tool is registered only if the registry has no tool of that name, so running
        // many tests in one process registers it once.
        if (!PWDrawingTool::drawingToolWithName(PWXSymbolTool::kToolName))
            PWDrawingTool::registerDrawingTool(std::make_shared<PWXSymbolTool>(PWXSymbolMaster::defaultSymbolMaster()),
                                               PWXSymbolTool::kToolName);
        // Removing the visibility, frame and style-binding keys makes each test start as on a
        // first launch; the save/restore and binding tests write these keys.
        for (const char* key :
             {"kQLRYToolsControllerVisible", "kQLRYToolsControllerFrame", "kCartavelToolStyleBindingEnabled"})
            defaults().removeObjectForKey(QString::fromLatin1(key));
        // Releasing the shared palettes makes the next sharedToolsController or
        // sharedSlicesToolPalette call build a new one from the cleaned defaults.
        CVLToolsController::releaseSharedToolsController();
        VNQLSlicesToolPaletteController::releaseSharedSlicesToolPalette();
        // Clears any shared creation style, so a style assigned by an earlier test does not carry
        // over into this one.
        PWObjectCreationTool::setStyleForCreatedObjects(nullptr);
    }
    // Documents are closed first, then the same releases as in SetUp run. Style binding is
    // switched off, and the selection tool is made current, so the next test does not start on a
    // tool left by this one.
    void TearDown() override
    {
        for (const auto& document : m_documents)
            closeDocument(document);
        CVLToolsController::releaseSharedToolsController();
        VNQLSlicesToolPaletteController::releaseSharedSlicesToolPalette();
        PWObjectCreationTool::setStyleForCreatedObjects(nullptr);
        CVLToolsController::setToolStyleBindingEnabled(false);
        PWDrawingTool::selectionTool()->set();
    }

    // Every key used here goes through the standard store, the same store in which the tests find
    // what the palette saved.
    static pf::UserDefaults& defaults() { return pf::UserDefaults::standard(); }

    // A document whose window is shown and main, as when the user works in it.
    pf::Ref<RVCartavelDocument> mainDocument()
    {
        auto document = newDocument();
        // makeWindowControllers runs before first() is read, because first() on an empty QList is
        // not allowed.
        document->makeWindowControllers();
        QWidget* window = document->windowControllers().first()->window();
        window->show();
        window->activateWindow();
        // Activation is asynchronous, so the test waits until the application reports this window
        // as main. EXPECT rather than ASSERT lets the caller go on and report later failures.
        EXPECT_TRUE(waitUntil([&] { return pf::Application::shared()->mainWindow() == window; }));
        // Keeping the document in m_documents is what lets TearDown close it.
        m_documents.append(document);
        return document;
    }

    // Wraps the matrix as the sender value an action method receives, so tests can call the
    // palette's action slots as a click would.
    static QVariant senderOf(pf::Matrix* matrix) { return matrix->senderValue(); }
    // Gives -1 when no cell is selected, a value toolNameForTag maps to no tool, so tests can
    // assert that a matrix has nothing on.
    static int selectedTag(pf::Matrix* matrix) { return matrix->selectedCell() ? matrix->selectedCell()->tag() : -1; }

    // Documents opened by mainDocument, closed in TearDown.
    QList<pf::Ref<RVCartavelDocument>> m_documents;
};

} // namespace

// Checks the tag table both ways. Each tag maps to its name and back, and each name is a
// registered tool. Tags in the gaps name nothing, and an unknown or empty name maps to 6, the
// Select tag.
TEST_F(ToolsPalette, TagTableNamesEveryToolAndFallsBackToSelect)
{
    // Tags come in groups with gaps between them: 1 to 6, 10 to 25, 40 to 45, and 50 alone. The
    // gap loop below probes the numbers just outside each group.
    const std::pair<int, const char*> table[] = {
        {1, "Linear Select"},
        {2, "Pan"},
        {3, "Zoom"},
        {4, "Zoom Out"},
        {5, "Ruler"},
        {6, "Select"},
        {10, "Rectangle"},
        {11, "Oval"},
        {12, "Round Rectangle"},
        {13, "Round End Rectangle"},
        {14, "Polygon"},
        {15, "Regular Polygon"},
        {16, "Line"},
        {17, "Path"},
        {18, "Freehand"},
        {19, "Text"},
        {20, "Wedge"},
        {21, "Arc"},
        {22, "Insert Path Point"},
        {23, "Delete Path Point"},
        {24, "Text Path"},
        {25, "Path Cutter"},
        {40, "Connectable Line"},
        {41, "Connectable Track"},
        {42, "Connectable Polygon"},
        {43, "Clip-Art Stamp"},
        {44, "Smart Select"},
        {45, "Style Dropper"},
        {50, "Connectable Freehand"},
    };
    for (const auto& [tag, name] : table) {
        // SCOPED_TRACE labels any failure with the tool name, since one loop covers all rows.
        SCOPED_TRACE(name);
        EXPECT_EQ(CVLToolsController::toolNameForTag(tag), QString::fromLatin1(name));
        EXPECT_EQ(CVLToolsController::tagForToolName(QString::fromLatin1(name)), tag);
        // Every tag of the palette finds its tool in the registry.
        EXPECT_TRUE(PWToolRegistry::shared().containsToolNamed(QString::fromLatin1(name)));
    }
    // 0, 7, 9, 26, 39, 46, 49 and 51 sit just outside the groups of the table, and -1 is below
    // them all. Each must give an empty name rather than a neighbour's.
    for (int tag : {0, 7, 9, 26, 39, 46, 49, 51, -1})
        EXPECT_TRUE(CVLToolsController::toolNameForTag(tag).isEmpty()) << tag;
    // The reverse lookup differs from the forward one on unknown input. A name it does not know
    // gives 6 (Select), where an unknown tag gives an empty name.
    EXPECT_EQ(CVLToolsController::tagForToolName(QStringLiteral("No Such Tool")), 6);
    EXPECT_EQ(CVLToolsController::tagForToolName(QString()), 6);
}

// setCurrentToolWithTag returns the tool it made current and makes it the shared current tool. It
// also posts the set-tool notification, with the palette as object and the tool under tool_info.
TEST_F(ToolsPalette, ChoosingATagMakesItsToolCurrentAndTellsObservers)
{
    auto palette = CVLToolsController::sharedToolsController();
    // The observer exists before the first call, so every post the calls make is captured.
    Posts posts(kCartavelToolControllerSetTool);

    struct Case {
        int tag;
        QString tool;
    };
    // A tag without a tool takes the standard selection tool.
    for (const Case& c :
         {Case{11, "Oval"}, Case{7, "Select"}, Case{43, "Clip-Art Stamp"}, Case{41, "Connectable Track"}}) {
        SCOPED_TRACE(c.tag);
        const pf::Ref<PWDrawingTool> tool = palette->setCurrentToolWithTag(c.tag);
        ASSERT_TRUE(tool);
        EXPECT_EQ(tool->registeredName(), c.tool);
        EXPECT_EQ(PWDrawingTool::sharedCurrentTool(), tool);
        // Guards last() below, which needs a non-empty list.
        ASSERT_FALSE(posts.objects.isEmpty());
        EXPECT_EQ(posts.objects.last(), static_cast<pf::Reflective*>(palette.get()));
        // The tool travels in user info as a variant holding an object; objectCast recovers it for
        // comparison with the returned pointer.
        EXPECT_EQ(pf::objectCast<PWDrawingTool>(posts.infos.last().value(QStringLiteral("tool_info"))), tool);
    }
    // Tag 3 always zooms in and tag 4 out, whatever the tools were left with.
    auto zoomIn = std::dynamic_pointer_cast<PWZoomTool>(PWDrawingTool::drawingToolWithName(kPWZoomToolName));
    auto zoomOut =
        std::dynamic_pointer_cast<PWZoomTool>(PWDrawingTool::drawingToolWithName(QStringLiteral("Zoom Out")));
    ASSERT_TRUE(zoomIn && zoomOut);
    // Each zoom tool is first given the opposite direction, so the checks below pass only if
    // choosing the tag sets the direction.
    zoomIn->setZoomsOut(true);
    zoomOut->setZoomsOut(false);
    EXPECT_EQ(palette->setCurrentToolWithTag(3), zoomIn);
    EXPECT_FALSE(zoomIn->zoomsOut());
    EXPECT_EQ(palette->setCurrentToolWithTag(4), zoomOut);
    EXPECT_TRUE(zoomOut->zoomsOut());
}

// Each cell of the three tool matrices must be enabled exactly when its tag names a tool the
// registry has. Filler cells, whose tags name nothing, must be off.
TEST_F(ToolsPalette, ButtonsOfMissingToolsAreDisabled)
{
    auto palette = CVLToolsController::sharedToolsController();
    int checked = 0;
    for (pf::Matrix* matrix : {palette->selectionTools(), palette->drawingTools(), palette->cartographyTools()}) {
        ASSERT_TRUE(matrix);
        for (const auto& cell : matrix->cells()) {
            const QString name = CVLToolsController::toolNameForTag(cell->tag());
            EXPECT_EQ(cell->isEnabled(), !name.isEmpty() && PWToolRegistry::shared().containsToolNamed(name))
                << cell->tag();
            ++checked;
        }
    }
    // 29 is the number of rows in the tag table, so the loops must have visited at least one cell
    // per named tool.
    EXPECT_GE(checked, 29);
    // The buttons carry the palette's own pictures.
    ASSERT_TRUE(palette->cellForTag(10));
    // Tag 10 is Rectangle; its cell must carry an image.
    EXPECT_TRUE(palette->cellForTag(10)->image());
}

// The cells of the separate matrices act as one radio group. Choosing a cell in one matrix clears
// the selection in the others.
TEST_F(ToolsPalette, ClickingAButtonChoosesTheToolAndLeavesOneButtonOn)
{
    auto palette = CVLToolsController::sharedToolsController();
    pf::Matrix* selection = palette->selectionTools();
    pf::Matrix* drawing = palette->drawingTools();
    EXPECT_EQ(selectedTag(selection), 6) << "the palette starts on Select";

    drawing->selectCellWithTag(10);
    // The cell is selected as a click would select it, then the action is called with the matrix
    // as sender.
    palette->toolsMatrixAction(senderOf(drawing));
    EXPECT_EQ(PWDrawingTool::sharedCurrentTool()->registeredName(), QStringLiteral("Rectangle"));
    EXPECT_EQ(selectedTag(selection), -1);
    EXPECT_EQ(selectedTag(drawing), 10);

    // A filler button without a tool puts the current tool's button back and changes nothing.
    selection->selectCellWithTag(0);
    // Tag 0 names no tool, so the action cannot choose one. It must restore the selection to the
    // Rectangle cell, which lives in the other matrix, and leave none on in this one.
    palette->toolsMatrixAction(senderOf(selection));
    EXPECT_EQ(PWDrawingTool::sharedCurrentTool()->registeredName(), QStringLiteral("Rectangle"));
    EXPECT_EQ(selectedTag(selection), -1);
}

// Here a tool is made current by calling set() on it, not through the palette. The palette must
// still move its selection, show the tool's creation object and tell its delegate.
TEST_F(ToolsPalette, FollowsToolChangesMadeElsewhere)
{
    auto palette = CVLToolsController::sharedToolsController();
    DelegateRecorder delegate;
    palette->setDelegate(&delegate);
    // A copy is used so the checks can tell the oval's own style from the default style the
    // palette starts with.
    const pf::Ref<PWStyle> ovalStyle = std::static_pointer_cast<PWStyle>(PWStyle::defaultStyle()->copy());
    auto oval = std::dynamic_pointer_cast<PWObjectCreationTool>(PWDrawingTool::drawingToolWithName(kPWOvalToolName));
    oval->setStyle(ovalStyle);

    oval->set();
    EXPECT_EQ(selectedTag(palette->drawingTools()), 11);
    EXPECT_EQ(selectedTag(palette->selectionTools()), -1);
    EXPECT_EQ(palette->representedObject(), ovalStyle);
    EXPECT_EQ(palette->currentStyle(), ovalStyle);
    EXPECT_EQ(palette->stylePreview()->style(), ovalStyle);
    // The delegate gets exactly one call, for the oval, from the single set() above.
    EXPECT_EQ(delegate.tools, QList<PWDrawingTool*>{oval.get()});

    // The stamp shows its clip-art; a tool that creates nothing shows none.
    auto stamp = std::dynamic_pointer_cast<PWXSymbolTool>(PWDrawingTool::drawingToolWithName(PWXSymbolTool::kToolName));
    stamp->set();
    // For the stamp the represented object is its symbol master, not a style, so currentStyle is
    // empty.
    EXPECT_EQ(palette->representedObject(), stamp->symbolMaster());
    EXPECT_FALSE(palette->currentStyle());
    PWDrawingTool::drawingToolWithName(kPWPanToolName)->set();
    // Tag 2 is Pan, a tool that creates nothing, so the represented object becomes empty.
    EXPECT_EQ(selectedTag(palette->selectionTools()), 2);
    EXPECT_FALSE(palette->representedObject());
    // The registry's oval tool is shared with later tests, so its style is cleared. The delegate
    // is unset because the recorder lives in this stack frame.
    oval->setStyle(nullptr);
    palette->setDelegate(nullptr);
}

// Shows the two modes of setCurrentStyleOrSymbol. With binding off the style becomes the shared
// creation style. With binding on it goes only onto the current tool and the shared style is
// cleared. Both modes update the style history.
TEST_F(ToolsPalette, CreationStyleIsSharedOrBoundToTheCurrentTool)
{
    // A main document is opened first. The ASSERT below needs a current tool controller, and the
    // drop test shows there is none without a document.
    auto document = mainDocument();
    auto palette = CVLToolsController::sharedToolsController();
    auto rectangle =
        std::dynamic_pointer_cast<PWObjectCreationTool>(PWDrawingTool::drawingToolWithName(kPWRectangleToolName));
    auto oval = std::dynamic_pointer_cast<PWObjectCreationTool>(PWDrawingTool::drawingToolWithName(kPWOvalToolName));
    palette->setCurrentToolWithTag(10);
    ASSERT_EQ(palette->currentTool(), rectangle);
    ASSERT_TRUE(palette->currentToolController());
    const pf::Ref<PWStyle> first = std::static_pointer_cast<PWStyle>(PWStyle::defaultStyle()->copy());
    const pf::Ref<PWStyle> second = std::static_pointer_cast<PWStyle>(PWStyle::defaultStyle()->copy());
    // Observes outside style changes, to confirm that the palette's own assignment is not reported
    // as one.
    Posts external(kCartavelToolControllerStyleChangedExternally);

    // Shared: every creation tool takes the style.
    palette->setCurrentStyleOrSymbol(first);
    EXPECT_EQ(PWObjectCreationTool::styleForCreatedObjects(), first);
    EXPECT_EQ(PWStyleHistory::currentStyle(), first);
    EXPECT_EQ(palette->stylePreview()->style(), first);
    EXPECT_TRUE(external.objects.isEmpty()) << "the palette's own change is not an outside one";

    // Bound per tool: only the current tool takes it, and the shared style goes.
    CVLToolsController::setToolStyleBindingEnabled(true);
    EXPECT_TRUE(defaults().boolForKey(QStringLiteral("kCartavelToolStyleBindingEnabled")));
    EXPECT_TRUE(palette->stylesAppliedPerTool());
    palette->setCurrentStyleOrSymbol(second);
    EXPECT_FALSE(PWObjectCreationTool::styleForCreatedObjects());
    EXPECT_EQ(rectangle->ownStyle(), second);
    // The oval was not current, so its own style must not become the new one.
    EXPECT_NE(oval->ownStyle(), second);
    EXPECT_EQ(PWStyleHistory::currentStyle(), second);

    // A clip-art master goes to the stamp.
    auto master = PWXSymbolMaster::defaultSymbolMaster();
    // A symbol master, unlike a style, goes to the stamp tool and leaves the palette with no
    // current style.
    palette->setCurrentStyleOrSymbol(master);
    auto stamp = std::dynamic_pointer_cast<PWXSymbolTool>(PWDrawingTool::drawingToolWithName(PWXSymbolTool::kToolName));
    EXPECT_EQ(stamp->symbolMaster(), master);
    EXPECT_FALSE(palette->currentStyle());
    // Only the rectangle received a style here, so only it is reset; binding is switched off in
    // TearDown.
    rectangle->setStyle(nullptr);
}

// The palette takes its represented object from three sources: its start state, a creation tool's
// setStyle, and the library picker's selection notification.
TEST_F(ToolsPalette, StyleSourcesBecomeTheCreationObject)
{
    auto palette = CVLToolsController::sharedToolsController();
    EXPECT_EQ(palette->representedObject(), PWStyle::defaultStyle()) << "the palette starts with the default style";
    const pf::Ref<PWStyle> picked = std::static_pointer_cast<PWStyle>(PWStyle::defaultStyle()->copy());
    // Created before setStyle, so the outside-change post that call makes is caught.
    Posts external(kCartavelToolControllerStyleChangedExternally);
    auto& centre = pf::NotificationCenter::defaultCenter();

    // A tool's creation style changed elsewhere: taken, and announced with the tool.
    auto oval = std::dynamic_pointer_cast<PWObjectCreationTool>(PWDrawingTool::drawingToolWithName(kPWOvalToolName));
    oval->setStyle(picked);
    EXPECT_EQ(palette->representedObject(), picked);
    // Exactly one post, with the oval as object, so a setStyle is announced once and names the
    // tool that changed.
    ASSERT_EQ(external.objects.size(), 1);
    EXPECT_EQ(external.objects.first(), static_cast<pf::Reflective*>(oval.get()));
    oval->setStyle(nullptr);

    // A pick in the library picker: an item without a library still hands its style over.
    const pf::Ref<PWStyle> fromLibrary = std::static_pointer_cast<PWStyle>(PWStyle::defaultStyle()->copy());
    // The item is built directly from the style, with no library around it.
    auto item = PWXLibraryItem::itemWithLibraryObject(fromLibrary);
    // The item travels under the lib_object key as a variant wrapping a base object pointer.
    centre.post(QStringLiteral("kPWXLibraryPickerSelectedObjectDidChange"), nullptr,
                {{QStringLiteral("lib_object"), pf::toVariant(std::static_pointer_cast<pf::Object>(item))}});
    EXPECT_EQ(palette->representedObject(), fromLibrary);
    // A post without an item changes nothing.
    centre.post(QStringLiteral("kPWXLibraryPickerSelectedObjectDidChange"), nullptr, {});
    EXPECT_EQ(palette->representedObject(), fromLibrary);
}

// saveToolsControllerState writes visibility and frame under their keys, and
// restoreToolsControllerState rebuilds the palette from them.
TEST_F(ToolsPalette, StateIsSavedUnderItsKeysAndRestored)
{
    // True is stored first, so the save must overwrite it. A missing key would not show that the
    // save wrote false.
    defaults().setBool(true, QStringLiteral("kQLRYToolsControllerVisible"));
    // Quitting before the palette was ever made stores it as hidden.
    CVLToolsController::saveToolsControllerState();
    // Saving does not create the palette as a side effect.
    EXPECT_FALSE(CVLToolsController::sharedToolsControllerAvailable());
    // isValid confirms the key exists, so the false below comes from a stored value rather than a
    // missing one.
    ASSERT_TRUE(defaults().objectForKey(QStringLiteral("kQLRYToolsControllerVisible")).isValid());
    EXPECT_FALSE(defaults().boolForKey(QStringLiteral("kQLRYToolsControllerVisible")));

    auto palette = CVLToolsController::sharedToolsController();
    auto* window = qobject_cast<pf::Window*>(palette->window());
    ASSERT_TRUE(window);
    // Shown before saving, so visibility is stored as true.
    palette->showWindow({});
    window->setFrameOrigin(QPointF(333, 222));
    // The frame string is taken after the move, so it is exactly what the save must store.
    const QString frame = window->stringWithSavedFrame();
    CVLToolsController::saveToolsControllerState();
    EXPECT_TRUE(defaults().boolForKey(QStringLiteral("kQLRYToolsControllerVisible")));
    EXPECT_EQ(defaults().stringForKey(QStringLiteral("kQLRYToolsControllerFrame")), frame);

    // After a relaunch the palette comes back where it was, shown.
    CVLToolsController::releaseSharedToolsController();
    // Release then restore stands for a relaunch. Restore creates the shared palette, which the
    // availability check confirms.
    CVLToolsController::restoreToolsControllerState();
    ASSERT_TRUE(CVLToolsController::sharedToolsControllerAvailable());
    auto* restored = qobject_cast<pf::Window*>(CVLToolsController::sharedToolsController()->window());
    EXPECT_TRUE(restored->isVisible());
    EXPECT_EQ(restored->stringWithSavedFrame(), frame);

    // Stored hidden: restored, not shown.
    CVLToolsController::sharedToolsController()->window()->hide();
    // Hide then save stores false; after release and restore the palette exists but stays hidden.
    CVLToolsController::saveToolsControllerState();
    CVLToolsController::releaseSharedToolsController();
    CVLToolsController::restoreToolsControllerState();
    EXPECT_FALSE(CVLToolsController::sharedToolsController()->window()->isVisible());
}

// The palette window is flagged not to accept focus and its matrices take none. Enabling follows
// whether a document window is main, not which widget holds the keyboard.
TEST_F(ToolsPalette, NeverTakesTheKeyboardAndStaysEnabledWhileASidebarFieldTypes)
{
    auto palette = CVLToolsController::sharedToolsController();
    QWidget* window = palette->window();
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
    for (pf::Matrix* matrix : {palette->selectionTools(), palette->drawingTools()})
        EXPECT_EQ(matrix->focusPolicy(), Qt::NoFocus);

    // No document: nothing to set a tool in.
    palette->updateEnabling();
    // With no document open, updateEnabling disables both the palette and its matrices.
    EXPECT_FALSE(palette->isEnabled());
    EXPECT_FALSE(palette->selectionTools()->isEnabled());
    // A document window is main but its drawing view does not have the keyboard (a sidebar
    // field has it): the palette stays usable.
    auto document = mainDocument();
    // Focus is cleared so the drawing view does not hold it, and the ASSERT confirms that no
    // responder can set a tool.
    if (QWidget* focus = QApplication::focusWidget())
        focus->clearFocus();
    ASSERT_FALSE(PWToolController::firstResponderAbleToSetTool());
    palette->updateEnabling();
    EXPECT_TRUE(palette->isEnabled());
    EXPECT_TRUE(palette->drawingTools()->isEnabled());
}

// With a window of no document main, a click must still reach the document used last, through the
// tool controller of that document's view.
TEST_F(ToolsPalette, AClickWhileAnotherWindowIsMainChoosesTheToolOfTheDocumentBehind)
{
    auto palette = CVLToolsController::sharedToolsController();
    palette->showWindow({});
    // Two open drawings; the user worked in the first one last.
    auto document = mainDocument();
    auto second = mainDocument();
    // Both documents are registered with the document controller here and removed again at the
    // end.
    for (const auto& each : {document, second})
        documentController().addDocument(each);
    // The first document is activated again after the second was made main, so it is the one used
    // most recently.
    document->windowControllers().first()->window()->activateWindow();
    ASSERT_TRUE(waitUntil(
        [&] { return pf::Application::shared()->mainWindow() == document->windowControllers().first()->window(); }));
    // A window of no document (as the library's) becomes main.
    pf::Window other;
    other.resize(200, 100);
    other.show();
    other.activateWindow();
    ASSERT_TRUE(waitUntil([&] { return pf::Application::shared()->mainWindow() == &other; }));
    palette->updateEnabling();
    EXPECT_TRUE(palette->isEnabled());
    EXPECT_TRUE(palette->drawingTools()->isEnabled());

    // One click on Rectangle chooses it.
    pf::Matrix* matrix = palette->drawingTools();
    int row = 0, column = 0;
    // The cell's position is looked up rather than fixed, so the click lands on Rectangle whatever
    // the layout.
    ASSERT_TRUE(matrix->getRowColumnOfCell(&row, &column, palette->cellForTag(10)));
    const QPointF centre = matrix->cellFrameAtRow(row, column).center();
    // A press with the left button held and a release with no buttons held make one full click.
    // Both events name LeftButton as the button that changed.
    for (auto [type, buttons] : {std::pair{QEvent::MouseButtonPress, Qt::MouseButtons(Qt::LeftButton)},
                                 std::pair{QEvent::MouseButtonRelease, Qt::MouseButtons(Qt::NoButton)}}) {
        QMouseEvent event(type, centre, matrix->mapToGlobal(centre), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(matrix, &event);
    }
    EXPECT_EQ(selectedTag(matrix), 10);
    // The controller in use is the first document's main view controller, not one from the window
    // that is main.
    EXPECT_EQ(palette->currentToolController(), document->mainView()->toolController());
    ASSERT_TRUE(document->drawingTool());
    EXPECT_EQ(document->drawingTool()->registeredName(), QStringLiteral("Rectangle"));
    other.close();
    for (const auto& each : {document, second})
        documentController().removeDocument(each.get());
}

// A double action on tag 3 resets the zoom to 1.0 and on tag 2 fits the drawing. On a creation
// tool it toggles whether the tool controller reverts automatically, posting one notification.
TEST_F(ToolsPalette, DoubleClicksZoomTheViewOrToggleStickiness)
{
    auto document = mainDocument();
    auto palette = CVLToolsController::sharedToolsController();
    PWDrawingView* view = document->mainView();
    PWToolController* controller = palette->currentToolController();
    ASSERT_TRUE(view && controller);
    Posts reverts(kPWDidChangeToolAutoRevertStateNotification);

    // Starting from 3.0 makes both the reset and the fit visible as a change.
    view->setScale(3.0);
    palette->selectionTools()->selectCellWithTag(3);
    palette->toolsDoubleAction(senderOf(palette->selectionTools()));
    EXPECT_DOUBLE_EQ(view->scale(), 1.0);

    // Pan fits the drawing in the window: a zoom, not a change of stickiness.
    const bool reverting = controller->automaticallyReverts();
    view->setScale(3.0);
    palette->selectionTools()->selectCellWithTag(2);
    palette->toolsDoubleAction(senderOf(palette->selectionTools()));
    // Only a change away from 3.0 is checked, since the fitting scale depends on drawing and
    // window sizes.
    EXPECT_NE(view->scale(), 3.0);
    EXPECT_EQ(controller->automaticallyReverts(), reverting);
    EXPECT_TRUE(reverts.objects.isEmpty());

    palette->drawingTools()->selectCellWithTag(10);
    palette->toolsDoubleAction(senderOf(palette->drawingTools()));
    EXPECT_EQ(controller->automaticallyReverts(), !reverting);
    EXPECT_EQ(reverts.objects.size(), 1);
    // The sticky colour (orange: 1.0, 0.65, 0.2) marks a tool that stays; the control tint one
    // that reverts. Each state is checked after the other, so that neither is the cell's default.
    auto* cell = palette->cellForTag(10);
    const auto isSticky = [](const pf::Color& colour) {
        const QColor c = colour.qColor().toRgb();
        return std::abs(c.redF() - 1.0) < 0.01 && std::abs(c.greenF() - 0.65) < 0.01 && std::abs(c.blueF() - 0.2) < 0.01
            && std::abs(c.alphaF() - 1.0) < 0.01;
    };
    // Two rounds, toggling in between, so both the reverting and the sticky state are drawn. The
    // hook runs first in each round because the checks read the colour it leaves on the cell.
    for (int round = 0; round < 2; ++round) {
        palette->styleButtonCellWillDrawBackgroundInFrame(*cell, {});
        if (controller->automaticallyReverts()) {
            EXPECT_EQ(cell->onStateColour(), pf::SystemColor::currentControlTint());
            EXPECT_FALSE(isSticky(cell->onStateColour()));
        } else {
            EXPECT_TRUE(isSticky(cell->onStateColour())) << qPrintable(cell->onStateColour().qColor().name());
            EXPECT_EQ(cell->onStateColour(), stickyButtonColour());
        }
        controller->toggleAutoRevertAction();
    }
}

// Showing the slices palette hides the main palette and records that it was visible; closing it
// shows the main one again. Modes also pass both ways between the slices matrix and its delegate
// layer.
TEST_F(ToolsPalette, SlicesPaletteStandsInForTheMainPalette)
{
    auto main = CVLToolsController::sharedToolsController();
    main->showWindow({});
    auto slices = VNQLSlicesToolPaletteController::sharedSlicesToolPalette();
    // A second call returns the same object until the palette is released.
    EXPECT_EQ(VNQLSlicesToolPaletteController::sharedSlicesToolPalette(), slices);

    slices->showWindow({});
    EXPECT_FALSE(main->window()->isVisible());
    EXPECT_TRUE(slices->window()->isVisible());
    // Shown a second time while up, it still remembers that the main palette was visible.
    slices->showWindow({});
    EXPECT_TRUE(slices->mainToolsPreviouslyVisible());
    // Closing brings the main palette back because it was recorded as visible.
    slices->close();
    EXPECT_TRUE(main->window()->isVisible());
    EXPECT_FALSE(slices->window()->isVisible());

    // Modes: the palette selects what it is told and reports what the user picks.
    auto layer = std::make_shared<VNQLSlicesLayer>();
    // The layer is the delegate: the palette both drives its mode and follows it.
    slices->setDelegate(layer);
    slices->selectToolMode(VNQLSlicesToolPaletteController::kDrawSliceMode);
    // The draw-slice mode shows as cell tag 1.
    EXPECT_EQ(selectedTag(slices->toolsMatrix()), 1);
    // The layer is put in draw mode first, so the action's switch to select mode shows as a
    // change.
    layer->setToolMode(VNQLSlicesLayer::DrawMode);
    slices->toolsMatrix()->selectCellWithTag(VNQLSlicesToolPaletteController::kSelectSlicesMode);
    slices->toolsMatrixAction(senderOf(slices->toolsMatrix()));
    EXPECT_EQ(layer->toolMode(), int(VNQLSlicesLayer::SelectMode));
    // The layer's own mode changes show in the palette.
    layer->setToolMode(VNQLSlicesLayer::DrawMode);
    EXPECT_EQ(selectedTag(slices->toolsMatrix()), 1);
    // Export without a document asks nobody.
    slices->exportAction({});
}

// When the main window becomes a document whose active layer is not a slices layer, the slices
// palette hides, drops its delegate and gives the main palette back.
TEST_F(ToolsPalette, ADocumentWithoutActiveSlicesHidesTheSlicesPalette)
{
    auto main = CVLToolsController::sharedToolsController();
    main->showWindow({});
    auto slices = VNQLSlicesToolPaletteController::sharedSlicesToolPalette();
    slices->showWindow({});
    ASSERT_FALSE(main->window()->isVisible());

    auto document = mainDocument();
    ASSERT_FALSE(std::dynamic_pointer_cast<VNQLSlicesLayer>(document->drawing()->activeLayer()));
    // The main-window handler is called directly with the document's window.
    slices->mainWindowDidChange(document->windowControllers().first()->window());
    EXPECT_FALSE(slices->window()->isVisible());
    EXPECT_FALSE(slices->delegate());
    EXPECT_TRUE(main->window()->isVisible());
}

// The smart select cell has a delayed menu of three match modes. Choosing an item sets the tool's
// mode, makes the tool current and turns on only that item. A short click cancels the delay and
// selects the cell.
TEST_F(ToolsPalette, SmartSelectButtonMenuChoosesWhatCountsAsAlike)
{
    auto palette = CVLToolsController::sharedToolsController();
    const auto button = palette->smartSelectButton();
    ASSERT_TRUE(button);
    EXPECT_TRUE(button->showsMenuAfterDelay());
    const pf::Ref<pf::Menu> menu = button->menu();
    ASSERT_TRUE(menu);
    ASSERT_EQ(menu->items().size(), 3);
    auto tool =
        std::dynamic_pointer_cast<PWSmartSelectTool>(PWDrawingTool::drawingToolWithName(kPWSmartSelectToolName));
    ASSERT_TRUE(tool);

    // Item 1 gives the kind mode, and item 0 must go off when item 1 is chosen.
    const pf::Ref<pf::MenuItem> kind = menu->items().at(1);
    // perform calls the item's action on the palette with the item itself as sender.
    palette->perform(kind->action(), {pf::toVariant(std::static_pointer_cast<pf::Object>(kind))});
    EXPECT_EQ(tool->matchMode(), PWSmartSelectTool::kMatchKind);
    EXPECT_EQ(PWDrawingTool::sharedCurrentTool(), tool);
    EXPECT_EQ(kind->state(), pf::ControlState::On);
    EXPECT_EQ(menu->items().at(0)->state(), pf::ControlState::Off);
    // The registry's shared tool is set back to style matching, so it does not keep the kind mode
    // into later tests.
    tool->setMatchMode(PWSmartSelectTool::kMatchStyle);

    // Pressing the button starts its menu delay; letting go before it ends is a plain click.
    pf::Matrix* matrix = palette->selectionTools();
    int row = 0, column = 0;
    ASSERT_TRUE(matrix->getRowColumnOfCell(&row, &column, button.get()));
    const QPointF centre = matrix->cellFrameAtRow(row, column).center();
    auto send = [&](QEvent::Type type, Qt::MouseButtons buttons) {
        QMouseEvent event(type, centre, matrix->mapToGlobal(centre), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(matrix, &event);
    };
    send(QEvent::MouseButtonPress, Qt::LeftButton);
    // The press alone arms the menu timer, and a release before it fires must cancel it.
    EXPECT_TRUE(button->hasPendingMenuTimer());
    send(QEvent::MouseButtonRelease, Qt::NoButton);
    EXPECT_FALSE(button->hasPendingMenuTimer());
    EXPECT_EQ(selectedTag(matrix), 44);
}

// A tool tip is the tool name followed by its keys in brackets. Select always lists Esc, after its
// own key if it has one. A tool with no key shows only its name.
TEST_F(ToolsPalette, ToolTipsNameTheToolAndItsKey)
{
    auto select = PWDrawingTool::selectionTool();
    auto rectangle = PWDrawingTool::drawingToolWithName(kPWRectangleToolName);
    auto oval = PWDrawingTool::drawingToolWithName(kPWOvalToolName);
    // The keys are saved so the registry's shared tools get them back at the end.
    const QString selectKey = select->keyboardEquivalent();
    const QString rectangleKey = rectangle->keyboardEquivalent();
    const QString ovalKey = oval->keyboardEquivalent();
    // Oval's key stays empty for the whole test, so its tip is plain Oval in both cases.
    oval->setKeyboardEquivalent({});

    struct Case {
        QString selectKey, rectangleKey;
        QString selectTip, rectangleTip;
    };
    for (const Case& c :
         {Case{{}, QStringLiteral("r"), QStringLiteral("Select [Esc]"), QStringLiteral("Rectangle [r]")},
          Case{QStringLiteral("v"), {}, QStringLiteral("Select [v, Esc]"), QStringLiteral("Rectangle")}}) {
        SCOPED_TRACE(c.selectTip.toStdString());
        select->setKeyboardEquivalent(c.selectKey);
        rectangle->setKeyboardEquivalent(c.rectangleKey);
        // The palette is rebuilt for each case, so its tips are made from the keys just set.
        CVLToolsController::releaseSharedToolsController();
        auto palette = CVLToolsController::sharedToolsController();
        EXPECT_EQ(palette->cellForTag(6)->toolTip(), c.selectTip);
        EXPECT_EQ(palette->cellForTag(10)->toolTip(), c.rectangleTip);
        EXPECT_EQ(palette->cellForTag(11)->toolTip(), QStringLiteral("Oval"));
    }
    select->setKeyboardEquivalent(selectKey);
    rectangle->setKeyboardEquivalent(rectangleKey);
    oval->setKeyboardEquivalent(ovalKey);
}

// Setting the style on the preview and performing its action stands for an accepted drop. The
// palette then takes the style as its represented object and as the shared creation style.
TEST_F(ToolsPalette, AStyleDroppedOnThePreviewBecomesTheCreationStyle)
{
    auto palette = CVLToolsController::sharedToolsController();
    const pf::Ref<PWStyle> dropped = std::static_pointer_cast<PWStyle>(PWStyle::defaultStyle()->copy());
    // What the well does once a drop is taken: shows the style and sends its action.
    palette->stylePreview()->setStyle(dropped);
    palette->perform(palette->stylePreview()->action(), {});
    EXPECT_EQ(palette->representedObject(), dropped);
    EXPECT_EQ(PWObjectCreationTool::styleForCreatedObjects(), dropped);

    // Without a document there is no view to zoom and no tool controller to ask.
    palette->selectionTools()->selectCellWithTag(2);
    palette->toolsDoubleAction(senderOf(palette->selectionTools()));
    palette->drawingTools()->selectCellWithTag(10);
    palette->toolsDoubleAction(senderOf(palette->drawingTools()));
    EXPECT_FALSE(palette->currentToolController());
}

// Making the slices layer active brings up the slices palette, with that layer as delegate and its
// mode selected, and hides the main palette. Restoring the previous layer reverses both.
TEST_F(ToolsPalette, TheActiveSlicesLayerBringsUpItsPalette)
{
    auto main = CVLToolsController::sharedToolsController();
    main->showWindow({});
    auto document = mainDocument();
    const pf::Ref<PWDrawing> drawing = document->drawing();
    const auto slices = slicesLayer(*drawing);
    ASSERT_TRUE(slices);
    // The layer active before is kept so the test can switch back to it.
    const pf::Ref<PWLayer> before = drawing->activeLayer();

    drawing->setActiveLayer(slices);
    auto palette = VNQLSlicesToolPaletteController::sharedSlicesToolPalette();
    EXPECT_TRUE(palette->window()->isVisible());
    EXPECT_FALSE(main->window()->isVisible());
    EXPECT_EQ(palette->delegate(), slices);
    // The layer's mode value is compared directly with the selected cell tag.
    EXPECT_EQ(selectedTag(palette->toolsMatrix()), slices->toolMode());

    drawing->setActiveLayer(before);
    EXPECT_FALSE(palette->window()->isVisible());
    EXPECT_TRUE(main->window()->isVisible());
}

// Making a window of no document main hides the slices palette and shows the main one, and
// returning to the document swaps them back. The palette keeps the record that it owes the main
// palette its place, even while hidden and notified again.
TEST_F(ToolsPalette, AWindowOfNoDocumentInBetweenNeverLosesTheMainPalette)
{
    auto main = CVLToolsController::sharedToolsController();
    main->showWindow({});
    auto document = mainDocument();
    const pf::Ref<PWDrawing> drawing = document->drawing();
    const auto slices = slicesLayer(*drawing);
    ASSERT_TRUE(slices);
    const pf::Ref<PWLayer> before = drawing->activeLayer();
    drawing->setActiveLayer(slices);
    auto palette = VNQLSlicesToolPaletteController::sharedSlicesToolPalette();
    ASSERT_TRUE(palette->window()->isVisible());

    // Another window (the media browser, say) becomes main: the main palette stands in.
    pf::Window browser;
    browser.show();
    palette->mainWindowDidChange(&browser);
    EXPECT_FALSE(palette->window()->isVisible());
    EXPECT_TRUE(main->window()->isVisible());
    // The document's window again: the slices palette takes the place back.
    QWidget* documentWindow = document->windowControllers().first()->window();
    palette->mainWindowDidChange(documentWindow);
    EXPECT_TRUE(palette->window()->isVisible());
    EXPECT_FALSE(main->window()->isVisible());
    // Hidden for another window while the main palette was hidden on its account, it still
    // owes the main palette its place.
    palette->window()->hide();
    // Notifying again with the same document window while the palette is hidden must not clear the
    // record that the main palette was visible.
    palette->mainWindowDidChange(documentWindow);
    EXPECT_TRUE(palette->mainToolsPreviouslyVisible());

    // Activating a drawing layer hands the place back.
    drawing->setActiveLayer(before);
    EXPECT_FALSE(palette->window()->isVisible());
    EXPECT_TRUE(main->window()->isVisible());
}

// The palette is as wide as its columns of buttons, so every button shows whole, even where
// an older layout saved a narrower frame: a saved frame gives the palette its place, not its size.
TEST_F(ToolsPalette, ShowsEveryButtonWholeWhateverFrameWasSaved)
{
    // The saved frame is written under this key before the palette is created, so the palette
    // built below finds it.
    const QString key = QStringLiteral("NSWindow Frame CVLQ_TOOLS_PALETTE_FRAME");
    defaults().setObject(QStringLiteral("301 15 74 521 0 0 800 600"), key);
    // The destructor of this local type removes the key, so the saved frame is gone even when an
    // ASSERT returns early.
    struct Forget {
        ~Forget()
        {
            pf::UserDefaults::standard().removeObjectForKey(QStringLiteral("NSWindow Frame CVLQ_TOOLS_PALETTE_FRAME"));
        }
    } forget;
    auto palette = CVLToolsController::sharedToolsController();
    palette->showWindow({});
    auto* window = qobject_cast<pf::Window*>(palette->window());
    ASSERT_TRUE(window);
    // The rectangle of each visible matrix is mapped into window coordinates and must lie wholly
    // inside the window's rectangle.
    for (pf::Matrix* matrix : window->findChildren<pf::Matrix*>()) {
        // Matrices hidden inside the window show no buttons and are skipped.
        if (!matrix->isVisibleTo(window))
            continue;
        const QRect inWindow(matrix->mapTo(window, QPoint()), matrix->size());
        EXPECT_TRUE(window->rect().contains(inWindow))
            << "matrix at " << inWindow.x() << "," << inWindow.y() << " " << inWindow.width() << "x"
            << inWindow.height() << " in " << window->width() << "x" << window->height();
    }
}
