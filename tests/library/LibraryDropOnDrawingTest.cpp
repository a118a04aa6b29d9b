/*
 * Tests dragging library items onto a drawing view. The fixture builds a 600 by 400 default
 * drawing with an object layer, a view showing it, a library named "Shelf" and a named pasteboard.
 * Each test writes library items to that pasteboard with writeLibraryItems and calls drop, which
 * converts a drawing point to view coordinates and runs draggingEntered and then
 * performDragOperation. The checks then look at what the layer holds.
 */
#include "LibraryTestSupport.h"

#include "drawing/PWXSymbol.h"
#include "frameworks/penwork/archiving/PWStylePasteboard.h"
#include "frameworks/penwork/layers/PWDrawing.h"
#include "frameworks/penwork/layers/PWObjectDrawingLayer.h"
#include "frameworks/penwork/view/PWDrawingView.h"
#include "platform/ui/DraggingInfo.h"
#include "platform/ui/Pasteboard.h"

#include <QCoreApplication>

using namespace library_test;

namespace {

// Library items dragged out of a library window onto a drawing.
class LibraryDrop : public LibraryTest {
protected:
    void SetUp() override
    {
        LibraryTest::SetUp();
        // Turned off for this fixture and turned back on in TearDown, so other suites see the
        // usual setting.
        PWDrawingView::setShouldCreateAutomaticDrawing(false);
        drawing = PWDrawing::defaultDrawing();
        drawing->setDrawingSize(QSizeF(600, 400));
        // The drawing's active layer must be an object layer, because the tests count and inspect
        // its objects.
        layer = std::dynamic_pointer_cast<PWObjectDrawingLayer>(drawing->activeLayer());
        ASSERT_TRUE(layer);
        view = std::make_unique<PWDrawingView>();
        view->setDrawing(drawing);
        library = makeLibrary("Shelf");
        pasteboard = std::make_shared<pf::Pasteboard>(QStringLiteral("library-drop-test"));
    }
    void TearDown() override
    {
        // The view is released before LibraryTest tears down the rest.
        view.reset();
        PWDrawingView::setShouldCreateAutomaticDrawing(true);
        LibraryTest::TearDown();
    }
    bool drop(QPointF at)
    {
        // The drop point is given in drawing coordinates and converted to view coordinates for the
        // dragging info.
        const pf::DraggingInfo info(pasteboard, nullptr, pf::DragOperationCopy, view->convertPointToView(at, nullptr),
                                    nullptr, 1);
        // performDragOperation runs only if draggingEntered accepted a drag operation; otherwise
        // drop returns false.
        return view->draggingEntered(info) != pf::DragOperationNone && view->performDragOperation(info);
    }

    pf::Ref<PWDrawing> drawing;
    pf::Ref<PWObjectDrawingLayer> layer;
    std::unique_ptr<PWDrawingView> view;
    pf::Ref<PWXLibrary> library;
    pf::Ref<pf::Pasteboard> pasteboard;
};

TEST_F(LibraryDrop, ClipArtIsPlacedWhereItIsDropped)
{
    pf::Ref<PWXSymbolMaster> buoy = namedMaster("Buoy");
    pf::Ref<PWXLibraryItem> item = addObject(*library, buoy);
    ASSERT_TRUE(PWXLibraryItem::writeLibraryItems({item}, pasteboard.get()));
    // The library still reads its own items back from the same drag.
    const auto items = PWXLibraryItem::libraryItemsFromPasteboard(pasteboard.get());
    ASSERT_TRUE(items.has_value());
    ASSERT_EQ(items->size(), 1);
    EXPECT_TRUE(PWXSymbolMaster::canInitWithPasteboard(pasteboard.get()));

    ASSERT_TRUE(drop(QPointF(420, 150)));
    ASSERT_EQ(layer->countOfObjects(), 1);
    pf::Ref<PWDrawableObject> placed = layer->objectInObjectsAtIndex(0);
    // The placed object is centered on the drop point (420, 150), with an expected size of 20 by
    // 10.
    EXPECT_NEAR(placed->logicalBounds().center().x(), 420, 1e-6);
    EXPECT_NEAR(placed->logicalBounds().center().y(), 150, 1e-6);
    EXPECT_EQ(placed->logicalBounds().size(), QSizeF(20, 10));
    EXPECT_TRUE(placed->style()->isEqualToStyle(buoy->style().get()));
    EXPECT_TRUE(layer->isSelectedObject(placed.get()));

    // Dropped on an instance, it gives the instance that master instead.
    pf::Ref<PWXLibraryItem> other = addObject(*library, namedMaster("Beacon"));
    auto instance =
        std::dynamic_pointer_cast<PWXSymbolMaster>(other->symbolMaster())->symbolWithLocation(QPointF(100, 100));
    layer->addObject(instance);
    // Dropping "Buoy" on the "Beacon" instance at (100, 100) switches that instance's master and
    // adds no object, so the count stays 2.
    ASSERT_TRUE(drop(QPointF(100, 100)));
    EXPECT_EQ(layer->countOfObjects(), 2);
    EXPECT_EQ(instance->master()->name(), QStringLiteral("Buoy"));
}

TEST_F(LibraryDrop, AStyleItemStylesTheObjectItIsDroppedOn)
{
    pf::Ref<PWStyle> blue = namedStyle("Blue", Qt::blue);
    pf::Ref<PWXLibraryItem> item = addObject(*library, blue);
    ASSERT_TRUE(PWXLibraryItem::writeLibraryItems({item}, pasteboard.get()));
    ASSERT_TRUE(PWXLibraryItem::libraryItemsFromPasteboard(pasteboard.get()).has_value());
    // The shape covers 200 to 240 across and 200 to 230 down, so the drop at (220, 215) lands
    // inside it.
    auto shape = PWDrawableShape::drawableShapeWithRect(QRectF(200, 200, 40, 30));
    layer->addObject(shape);
    ASSERT_TRUE(drop(QPointF(220, 215)));
    EXPECT_TRUE(shape->style()->isEqualToStyle(blue.get()));
    // A style drop restyles the shape and adds no object to the layer.
    EXPECT_EQ(layer->countOfObjects(), 1);
}

} // namespace
