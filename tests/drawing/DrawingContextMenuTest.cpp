#include "tests/drawing/SlicesTestSupport.h"
#include "tests/drawing/SymbolsTestSupport.h"

#include "drawing/PWXSymbolTool.h"
#include "drawing/VNQLDrawingExtensions.h"
#include "frameworks/penwork/archiving/PWStylePasteboard.h"
#include "frameworks/penwork/tools/PWDrawingTool.h"
#include "frameworks/penwork/view/PWDrawingView.h"
#include "platform/ui/Event.h"
#include "platform/ui/Menu.h"
#include "platform/ui/MenuItem.h"
#include "platform/ui/Pasteboard.h"
#include "platform/ui/Window.h"

#include <QAction>
#include <QMenu>

namespace {

using symbols_test::SymbolsTest;

// A drawing shown in a view, with an object layer holding one clip-art instance and the slices
// layer holding one slice.
class DrawingContextMenuTest : public SymbolsTest {
protected:
    void SetUp() override
    {
        SymbolsTest::SetUp();
        VNQLDrawingExtensions::install();
        // The program registers the stamp tool at launch; picking up hands it the master.
        if (!PWDrawingTool::drawingToolWithName(PWXSymbolTool::kToolName))
            PWDrawingTool::registerDrawingTool(std::make_shared<PWXSymbolTool>(PWXSymbolMaster::defaultSymbolMaster()),
                                               PWXSymbolTool::kToolName);
        PWDrawingView::setShouldCreateAutomaticDrawing(false);
        drawing->setDrawingSize(QSizeF(400, 300));
        drawing->addLayer(layer);
        drawing->addLayer(slices);
        drawing->setActiveLayer(layer);
        master = rectMaster(QStringLiteral("Door"));
        instance = master->symbolWithLocation(QPointF(100, 100));
        plain = PWDrawableShape::drawableShapeWithRect(QRectF(250, 150, 40, 30));
        layer->addObject(instance);
        layer->addObject(plain);
        slice = std::make_shared<PWXSlice>();
        slice->setBounds(QRectF(200, 20, 60, 40));
        slices->addSlice(slice);
        // In a window, as in the program: items without a target start from the view.
        view = new PWDrawingView;
        window.setContentView(view);
        window.setFrame(QRectF(100, 100, 500, 400));
        window.show();
        window.activateWindow();
        view->setDrawing(drawing);
        QCoreApplication::processEvents();
        drawing->undoManager()->removeAllActions();
        pf::Pasteboard::general()->clearContents();
    }
    void TearDown() override
    {
        window.close();
        PWDrawingTool::selectionTool()->set();
        PWDrawingView::setShouldCreateAutomaticDrawing(true);
        pf::Pasteboard::general()->clearContents();
        SymbolsTest::TearDown();
    }

    QMenu* rightClick(QPointF drawingPoint)
    {
        const QPointF at = view->convertPointToView(drawingPoint, nullptr);
        return view->menuForEvent(pf::Event::mouseEvent(pf::RightMouseDown, at, 0, 0, 0, 0, 1, 1.0));
    }
    static QStringList titles(QMenu* menu)
    {
        QStringList out;
        if (menu)
            for (QAction* action : menu->actions())
                out.append(action->isSeparator() ? QString() : action->text());
        return out;
    }
    // Chooses the item as the user would: it validates, then sends its action.
    static bool choose(QMenu* menu, const QString& title)
    {
        for (QAction* action : menu->actions())
            if (action->text() == title) {
                action->trigger();
                return true;
            }
        return false;
    }

    pf::Ref<PWDrawing> drawing = std::make_shared<PWDrawing>();
    pf::Ref<PWObjectDrawingLayer> layer = std::make_shared<PWObjectDrawingLayer>();
    pf::Ref<VNQLSlicesLayer> slices = std::make_shared<VNQLSlicesLayer>();
    pf::Ref<PWXSymbolMaster> master;
    pf::Ref<PWXSymbol> instance;
    pf::Ref<PWDrawableObject> plain;
    pf::Ref<PWXSlice> slice;
    pf::Window window;
    PWDrawingView* view = nullptr;
};

TEST_F(DrawingContextMenuTest, AnInstanceOffersItsOwnItemsThenTheEditItemsAndIsSelected)
{
    QMenu* menu = rightClick(QPointF(104, 101));
    EXPECT_EQ(titles(menu),
              (QStringList{"Detach From Symbol Master", "Show Master In Library", "Pick Up", "", "Copy Style",
                           "Copy Symbol Master", "", "Cut", "Copy", "Delete", "Select All"}));
    // The menu acts on the object it was opened over.
    EXPECT_EQ(layer->singleSelection(), instance);

    // Empty page: only what the layer itself offers.
    EXPECT_EQ(titles(rightClick(QPointF(30, 250))), (QStringList{"Cut", "Copy", "Delete", "Select All"}));
    EXPECT_EQ(layer->singleSelection(), instance);
}

TEST_F(DrawingContextMenuTest, ARightClickOnOneOfSeveralSelectedObjectsKeepsTheWholeSelection)
{
    layer->exchangeSelectionWithObjectsFromArray({instance, plain});
    ASSERT_EQ(int(layer->selection().size()), 2);
    QMenu* menu = rightClick(QPointF(260, 160));
    EXPECT_TRUE(titles(menu).contains(QStringLiteral("Copy")));
    EXPECT_EQ(int(layer->selection().size()), 2);
    EXPECT_TRUE(layer->isSelectedObject(instance.get()));
    EXPECT_TRUE(layer->isSelectedObject(plain.get()));
    // One not selected: it alone becomes the selection.
    layer->replaceSelectionWithObject(instance);
    rightClick(QPointF(260, 160));
    EXPECT_EQ(layer->singleSelection(), plain);
}

TEST_F(DrawingContextMenuTest, TheInstancesItemsActOnIt)
{
    // Copy Style puts the style the instance draws with on the pasteboard.
    ASSERT_TRUE(choose(rightClick(QPointF(100, 100)), QStringLiteral("Copy Style")));
    pf::Ref<PWStyle> copied = PWStylePasteboard::styleFromPasteboard(*pf::Pasteboard::general());
    ASSERT_TRUE(copied);
    EXPECT_TRUE(copied->isEqualToStyle(master->style().get()));

    // Copy Symbol Master, then Paste Symbol Master appears.
    ASSERT_TRUE(choose(rightClick(QPointF(100, 100)), QStringLiteral("Copy Symbol Master")));
    EXPECT_TRUE(titles(rightClick(QPointF(100, 100))).contains(QStringLiteral("Paste Symbol Master")));

    // Pick Up has no target: it travels the responder chain from the view to the instance.
    ASSERT_TRUE(choose(rightClick(QPointF(100, 100)), QStringLiteral("Pick Up")));
    EXPECT_EQ(layer->countOfObjects(), 1);
    EXPECT_EQ(drawing->undoManager()->undoActionName(), QStringLiteral("Pick Up Symbol"));
    pf::Ref<PWDrawingTool> stamp = PWDrawingTool::drawingToolWithName(PWXSymbolTool::kToolName);
    ASSERT_TRUE(stamp);
    EXPECT_EQ(pf::objectFromVariant(stamp->valueForKey(QStringLiteral("symbolMaster"))), master);
    drawing->undoManager()->undo();
    ASSERT_EQ(layer->countOfObjects(), 2);

    // Detach replaces the instance by an ordinary copy of the master's drawable.
    ASSERT_TRUE(choose(rightClick(QPointF(100, 100)), QStringLiteral("Detach From Symbol Master")));
    ASSERT_EQ(layer->countOfObjects(), 2);
    EXPECT_FALSE(layer->objectInObjectsAtIndex(1)->isKindOf<PWXSymbol>());
    EXPECT_EQ(layer->singleSelection(), layer->objectInObjectsAtIndex(1));
}

TEST_F(DrawingContextMenuTest, ForwardedActionsReachOnlyTheOneSelectedObjectThatAnswers)
{
    auto pickUp = pf::MenuItem::make(QStringLiteral("Pick Up"), QStringLiteral("pickUpSymbol:"));
    layer->replaceSelectionWithObject(plain);
    EXPECT_FALSE(view->respondsTo(QStringLiteral("pickUpSymbol:")));
    layer->replaceSelectionWithObject(instance);
    EXPECT_TRUE(view->respondsTo(QStringLiteral("pickUpSymbol:")));
    EXPECT_TRUE(view->validateMenuItem(*pickUp));
    instance->setLocked(true);
    EXPECT_FALSE(view->validateMenuItem(*pickUp));
    instance->setLocked(false);
    // Two instances that both answer: the action names no one of them.
    auto second = master->symbolWithLocation(QPointF(300, 50));
    layer->addObject(second);
    layer->exchangeSelectionWithObjectsFromArray({instance, second});
    EXPECT_FALSE(view->respondsTo(QStringLiteral("pickUpSymbol:")));
    // Setters and validation stay the view's own.
    layer->replaceSelectionWithObject(instance);
    EXPECT_FALSE(view->respondsTo(QStringLiteral("setScaleFactor:")));
}

TEST_F(DrawingContextMenuTest, TheSlicesLayerOffersItsMenuAndASlicesMenuOverASlice)
{
    drawing->setActiveLayer(slices);
    EXPECT_EQ(titles(rightClick(QPointF(230, 40))), (QStringList{"Copy Slice", "Delete Slice", "Zoom To Slice"}));
    EXPECT_EQ(titles(rightClick(QPointF(30, 250))),
              (QStringList{"Draw Slices", "Select Slices", "Export Slices...", "", "Slices Help..."}));

    ASSERT_TRUE(choose(rightClick(QPointF(30, 250)), QStringLiteral("Select Slices")));
    EXPECT_EQ(slices->toolMode(), VNQLSlicesLayer::SelectMode);
    ASSERT_TRUE(choose(rightClick(QPointF(230, 40)), QStringLiteral("Delete Slice")));
    EXPECT_EQ(slices->countOfSlices(), 0);
}

} // namespace
