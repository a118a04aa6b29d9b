/*
 * Tests how ZDDistributedView lays out, hit-tests, measures and archives items held by an
 * ItemSource, whose items carry a title and a stored position. Each test in the
 * DistributedViewLayout fixture gets a 416 x 300 view with size-to-fit off, the source as its data
 * source and a plain cell prototype. A test then changes source.items directly and checks the
 * positions the view writes back, along with its hit tests, bounding rectangles, menu validation
 * and archive keys. TearDown checks the source's outOfRangeRequests counter, so every test also
 * fails if the view asked for an index the source does not hold.
 */
#include "DistributedViewFixture.h"

#include "platform/foundation/Exception.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/ui/MenuItem.h"
#include "platform/ui/ScrollView.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

using zdtest::Item;
using zdtest::ItemSource;

namespace {

class DistributedViewLayout : public ::testing::Test {
protected:
    void SetUp() override
    {
        // With size-to-fit off the frame stays 416 x 300, so the 400-wide layout box used below is
        // that width less the 8-unit inset on each side.
        view.setSizeToFit(false);
        view.setDataSource(&source);
        view.setPrototype(std::make_shared<pf::Cell>());
    }
    // Runs after every test: a nonzero count means the view asked the source for an index outside
    // its items.
    void TearDown() override { EXPECT_EQ(source.outOfRangeRequests, 0); }
    ZDDistributedView view{QRectF(0, 0, 416, 300)};
    ItemSource source;
};

TEST_F(DistributedViewLayout, DefaultsOfANewView)
{
    ZDDistributedView fresh;
    EXPECT_EQ(fresh.cellSize(), QSizeF(100, 100));
    // The grid is half the cell on each axis, as the setCellSize checks below also show.
    EXPECT_EQ(fresh.gridSize(), QSizeF(50, 50));
    EXPECT_FLOAT_EQ(fresh.contentInset(), 8.0f);
    EXPECT_EQ(fresh.cellInset(), QSizeF(0, 0));
    EXPECT_TRUE(fresh.isFlipped());
    EXPECT_TRUE(fresh.acceptsFirstResponder());
    // showSnapGuides, sizeToFit, useSelectionRect, allowsEmptySelection, allowsMultipleSelection.
    EXPECT_EQ(fresh.flags(), (1u << 23) | (1u << 24) | (1u << 25) | (1u << 26) | (1u << 27));
    EXPECT_EQ(fresh.runtimeFlags(), 0u);
    // -1 means no item is being edited and no item is the drag destination.
    EXPECT_EQ(fresh.editedItem(), -1);
    EXPECT_EQ(fresh.dragDestItem(), -1);
}

TEST_F(DistributedViewLayout, ForcingToTheGridRoundsToTheNearestStepInsideTheInset)
{
    // Grid 50 x 50 (half the default cell), inset 8.
    const struct {
        QPointF origin;
        QPointF forced;
    } cases[] = {
        {{30, 30}, {8, 8}},   {{40, 40}, {58, 58}},     {{-10, 5}, {8, 8}},       {{8, 8}, {8, 8}},
        {{33, 34}, {58, 58}}, {{-60, -60}, {-42, -42}}, {{107, 200}, {108, 208}}, {{-32, 5}, {-42, 8}},
    };
    for (const auto& c : cases) {
        // Each origin is measured from the inset in grid steps and rounded. (107, 200) is 99/50 =
        // 1.98 and 192/50 = 3.84 steps, giving 8 + 2*50 = 108 and 8 + 4*50 = 208. (-32, 5) is -0.8
        // and -0.06 steps, giving -1 and 0, so (-42, 8).
        const QRectF forced = view.forceRectToGrid(QRectF(c.origin, QSizeF(100, 100)));
        EXPECT_EQ(forced.topLeft(), c.forced) << c.origin.x() << "," << c.origin.y();
        EXPECT_EQ(forced.size(), QSizeF(100, 100));
    }
    // Only while forcing is on do the items' boxes snap.
    EXPECT_EQ(view.snapRectToGrid(QRectF(30, 30, 10, 10)).topLeft(), QPointF(30, 30));
    view.setForceToGrid(true);
    // Here (30, 30) is 22/50 = 0.44 steps from the inset, so it goes back to (8, 8) just as
    // forceRectToGrid does.
    EXPECT_EQ(view.snapRectToGrid(QRectF(30, 30, 10, 10)).topLeft(), QPointF(8, 8));
}

TEST_F(DistributedViewLayout, CellAndGridSizesBelowOneAreClamped)
{
    // Zero and negative sizes clamp to 1 on each axis, and the grid follows the cell down to 1 x
    // 1.
    view.setCellSize(QSizeF(0, -5));
    EXPECT_EQ(view.cellSize(), QSizeF(1, 1));
    EXPECT_EQ(view.gridSize(), QSizeF(1, 1));
    // Setting the cell again resets the grid to half of it: 60 x 40 gives 30 x 20.
    view.setCellSize(QSizeF(60, 40));
    EXPECT_EQ(view.gridSize(), QSizeF(30, 20));
    // The grid clamps per axis on its own, so both 0 and 0.2 become 1.
    view.setGridSize(QSizeF(0, 0.2));
    EXPECT_EQ(view.gridSize(), QSizeF(1, 1));
    // A grid of 1 still leaves every loop: clean up, the first free slot and forcing.
    source.items = zdtest::itemsInRow({"a", "b"});
    view.setCellSize(QSizeF(0, 0));
    view.positionAllItems();
    // A 1 x 1 cell puts many items in each row of the 400-wide box, so b sits one step right of a:
    // 8 + 1 = 9.
    EXPECT_EQ(source.items[1].position, QPointF(9, 8));
    // -3.5 - 8 = -11.5 steps comes back as -11, and 2.5 - 8 = -5.5 as -5, so halves round upward:
    // 8 - 11 = -3 and 8 - 5 = 3.
    EXPECT_EQ(view.forceRectToGrid(QRectF(-3.5, 2.5, 1, 1)).topLeft(), QPointF(-3, 3));
}

TEST_F(DistributedViewLayout, CleanUpLaysItemsOutInRowsByIndex)
{
    source.items = zdtest::itemsInRow({"a", "b", "c", "d", "e"});
    // Every item starts far away, which shows that cleaning up ignores stored positions and places
    // by index alone.
    for (auto& item : source.items)
        item.position = QPointF(500, 500);
    // Layout box 400 wide: four columns of 100.
    view.positionAllItems();
    // Four columns fit 400 / 100, so index 4 wraps to the second row at y = 8 + 100.
    const QPointF expected[] = {{8, 8}, {108, 8}, {208, 8}, {308, 8}, {8, 108}};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(source.items[i].position, expected[i]) << i;
}

TEST_F(DistributedViewLayout, CleanUpInAViewNarrowerThanACellStacksFromRowOne)
{
    // A 90-wide frame leaves 74 units for layout, less than one cell. The items then stack in one
    // column beginning at y = 108 rather than 8.
    view.setFrameSize(QSizeF(90, 300));
    source.items = zdtest::itemsInRow({"a", "b", "c"});
    view.positionAllItems();
    EXPECT_EQ(source.items[0].position, QPointF(8, 108));
    EXPECT_EQ(source.items[1].position, QPointF(8, 208));
    EXPECT_EQ(source.items[2].position, QPointF(8, 308));
}

TEST_F(DistributedViewLayout, LayoutCommandsNeedADataSourceThatStoresPositions)
{
    source.items = zdtest::itemsInRow({"a", "b"});
    source.items[1].position = QPointF(31, 77);
    // With setsPositions false the source stores no positions, so both layout commands leave b
    // where it was and their menu items are disabled.
    source.setsPositions = false;
    view.positionAllItems();
    view.snapAllItemsToGrid();
    EXPECT_EQ(source.items[1].position, QPointF(31, 77));
    auto clean = pf::MenuItem::make(QStringLiteral("clean"), QStringLiteral("positionAllItems:"));
    auto snap = pf::MenuItem::make(QStringLiteral("snap"), QStringLiteral("snapAllItemsToGrid:"));
    EXPECT_FALSE(view.validateMenuItem(*clean));
    EXPECT_FALSE(view.validateMenuItem(*snap));
    source.setsPositions = true;
    EXPECT_TRUE(view.validateMenuItem(*clean));
    view.snapAllItemsToGrid();
    // Once positions can be stored, snapping moves (31, 77) to (8, 58): 23/50 = 0.46 rounds to 0
    // and 69/50 = 1.38 rounds to 1.
    EXPECT_EQ(source.items[1].position, QPointF(8, 58));
}

TEST_F(DistributedViewLayout, MenuValidation)
{
    auto grid = pf::MenuItem::make(QStringLiteral("grid"), QStringLiteral("toggleDrawsGrid:"));
    // The grid toggle is enabled whether or not the grid is drawn, and its state follows
    // drawsGrid.
    EXPECT_TRUE(view.validateMenuItem(*grid));
    EXPECT_EQ(grid->state(), pf::ControlState::Off);
    view.toggleDrawsGrid();
    EXPECT_TRUE(view.validateMenuItem(*grid));
    EXPECT_EQ(grid->state(), pf::ControlState::On);
    source.items = zdtest::itemsInRow({"a"});
    auto copy = pf::MenuItem::make(QStringLiteral("copy"), QStringLiteral("copy:"));
    auto none = pf::MenuItem::make(QStringLiteral("none"), QStringLiteral("deselectAll:"));
    // copy: and deselectAll: need a selection; having items is not enough.
    EXPECT_FALSE(view.validateMenuItem(*copy));
    EXPECT_FALSE(view.validateMenuItem(*none));
    view.selectItem(0, false);
    EXPECT_TRUE(view.validateMenuItem(*copy));
    EXPECT_TRUE(view.validateMenuItem(*none));
    auto unknown = pf::MenuItem::make(QStringLiteral("unknown"), QStringLiteral("frobnicate:"));
    // An action the view does not know is disabled.
    EXPECT_FALSE(view.validateMenuItem(*unknown));
}

TEST_F(DistributedViewLayout, RescrollMovesTheTopLeftMostItemToTheInset)
{
    source.items = {{"a", {120, 340}}, {"b", {60, 400}}};
    // The top-left bound takes the minimum x (60) and the minimum y (340) separately. Every item
    // shifts by (8 - 60, 8 - 340) = (-52, -332), so a goes to (68, 8) and b to (8, 68).
    view.rescrollItems();
    EXPECT_EQ(source.items[0].position, QPointF(68, 8));
    EXPECT_EQ(source.items[1].position, QPointF(8, 68));
}

TEST_F(DistributedViewLayout, PositionItemTakesTheFirstFreeSlot)
{
    source.items = {{"a", {8, 8}}, {"b", {58, 8}}, {"new", {900, 900}}};
    view.positionItem(2);
    // Columns step by the grid (50), rows by the cell height: the slots at 8 and 58 meet the
    // boxes of a and b; 108 meets b's box too (58 + 100 > 108); 158 is free.
    EXPECT_EQ(source.items[2].position, QPointF(158, 8));
    // The slot is recorded in grid units as column 3, row 0: (158 - 8) / 50 = 3.
    EXPECT_EQ(view.lastSuggestedItemPos(), QPointF(3, 0));
    // Index 3 is past the three items, so positioning it throws, and so does asking for the
    // rectangle of index -1.
    EXPECT_THROW(view.positionItem(3), pf::Exception);
    EXPECT_THROW(view.rectForItemAtIndex(-1), pf::Exception);
}

TEST_F(DistributedViewLayout, SuggestedPositionsInMultiPositioningModeGoOnFromTheLastSlot)
{
    source.items = {{"a", {8, 8}}};
    view.setMultiPositioningMode(true);
    // Turning the mode on seeds the cache with the indexes of the existing items.
    EXPECT_EQ(view.suggestionCache(), QList<int>{0});
    const QPointF first = view.suggestedPosition();
    // Slots at 8 and 58 meet a's box, which spans 8 to 108, so the first free slot is 108.
    EXPECT_EQ(first, QPointF(108, 8));
    // The suggestion adds index 1, the index the new item will take.
    EXPECT_EQ(view.suggestionCache(), (QList<int>{0, 1}));
    // Asked again before the item is added: the index past the count names no box yet.
    EXPECT_EQ(view.suggestedPosition(), QPointF(108, 8));
    source.items.append({"b", first});
    const QPointF second = view.suggestedPosition();
    EXPECT_EQ(second, QPointF(208, 8));
    source.items.append({"c", second});
    // The layout box is 400 wide: eight columns of 50; a box at 308 is free, then the row ends.
    EXPECT_EQ(view.suggestedPosition(), QPointF(308, 8));
    source.items.append({"d", QPointF(308, 8)});
    // A box at 358 would reach 458, past the layout box's right edge at 408, so the suggestion
    // wraps to y = 8 + 100.
    EXPECT_EQ(view.suggestedPosition(), QPointF(8, 108));
    view.setMultiPositioningMode(false);
    // Leaving the mode empties the cache.
    EXPECT_TRUE(view.suggestionCache().isEmpty());
}

TEST_F(DistributedViewLayout, SuggestedPositionWithoutRoomIsTheInset)
{
    view.setFrameSize(QSizeF(40, 40));
    source.items = {{"a", {8, 8}}};
    // A 40 x 40 frame has no slot that holds a 100 x 100 cell, so the suggestion falls back to the
    // inset even though a already sits there.
    EXPECT_EQ(view.suggestedPosition(), QPointF(8, 8));
}

TEST_F(DistributedViewLayout, PositionsByIndexHaveAtLeastOneColumn)
{
    // Four columns fit the 400-wide box, so index 5 is column 1, row 1: (8 + 100, 8 + 100).
    EXPECT_EQ(view.itemPositionBasedOnItemIndex(5), QPointF(108, 108));
    view.setFrameSize(QSizeF(50, 100));
    // A 50-wide frame still counts as one column, so index 2 is row 2: y = 8 + 2*100 = 208.
    EXPECT_EQ(view.itemPositionBasedOnItemIndex(2), QPointF(8, 208));
}

TEST_F(DistributedViewLayout, HitTestingPrefersTheLowerIndexAndUsesTheForcedBox)
{
    source.items = {{"a", {8, 8}}, {"b", {58, 58}}};
    // (80, 80) lies in both a (8..108) and b (58..158), and the lower index, a, wins.
    EXPECT_EQ(view.getItemIndexAtPoint(QPointF(80, 80)), 0);
    EXPECT_EQ(view.getItemIndexAtPoint(QPointF(150, 150)), 1);
    EXPECT_EQ(view.getItemIndexAtPoint(QPointF(300, 10)), ZDDistributedView::kNotFound);
    // The uncached rectangle query also answers the lower index when the rectangle meets both
    // boxes.
    EXPECT_EQ(view.getUncachedItemIndexInRect(QRectF(100, 100, 5, 5)), 0);
    EXPECT_EQ(view.getUncachedItemIndexInRect(QRectF(300, 300, 5, 5)), ZDDistributedView::kNotFound);
    // Forced to the grid, the item is hit where it is drawn.
    source.items = {{"a", {33, 34}}};
    view.setForceToGrid(true);
    // Forced to the grid, (33, 34) is drawn at (58, 58). (150, 150) therefore hits it, while (40,
    // 40) lies inside the stored box but outside the forced one and misses.
    EXPECT_EQ(view.getItemIndexAtPoint(QPointF(150, 150)), 0);
    EXPECT_EQ(view.getItemIndexAtPoint(QPointF(40, 40)), ZDDistributedView::kNotFound);
}

TEST_F(DistributedViewLayout, VisibleItemsCacheAndItsHitTest)
{
    source.items = {{"a", {8, 8}}, {"b", {58, 58}}, {"c", {400, 400}}};
    // c at (400, 400) lies outside the 300 x 300 rectangle, so only 0 and 1 are cached.
    view.extendCacheByVisibleItemIndexesInRect(QRectF(0, 0, 300, 300), 0);
    EXPECT_EQ(view.visibleItems(), (QList<int>{0, 1}));
    // The last cached item first.
    EXPECT_EQ(view.getItemIndexInRect(QRectF(80, 80, 4, 4)), 1);
    // Reloading empties the cache, and the cached hit test then finds nothing even though a and b
    // still cover the point.
    view.reloadData();
    EXPECT_TRUE(view.visibleItems().isEmpty());
    EXPECT_EQ(view.getItemIndexInRect(QRectF(80, 80, 4, 4)), ZDDistributedView::kNotFound);
}

TEST_F(DistributedViewLayout, BoundingRectanglesAndBestSizes)
{
    // With no items the best rectangle is only the inset, measured from the origin.
    EXPECT_EQ(view.bestRect(), QRectF(0, 0, 8, 8));
    view.positionAllItems();
    source.items = {{"a", {20, 30}}, {"b", {200, 60}}};
    // The items span (20, 30) to (300, 160); adding the 8 inset past the right and bottom gives
    // 308 x 168 from the origin.
    EXPECT_EQ(view.bestRect(), QRectF(0, 0, 308, 168));
    // The union's 280 x 130 grows by the inset on both sides: 296 x 146.
    EXPECT_EQ(view.bestSize(), QSizeF(296, 146));
    EXPECT_EQ(view.rectEnclosingItemsAtIndexes(pf::IndexSet::range(0, 2)), QRectF(20, 30, 280, 130));
    // An empty index set gives a null rectangle.
    EXPECT_EQ(view.rectEnclosingItemsAtIndexes(pf::IndexSet()), QRectF());
    EXPECT_EQ(view.rectAroundItems({1}), QRectF(200, 60, 100, 100));
}

TEST_F(DistributedViewLayout, SizeToFitFillsTheScrollViewAtLeast)
{
    auto* scroll = new pf::ScrollView(QRectF(0, 0, 250, 200));
    auto* fitted = new ZDDistributedView(QRectF(0, 0, 10, 10));
    ItemSource items;
    items.items = {{"a", {8, 8}}, {"b", {400, 8}}};
    fitted->setDataSource(&items);
    scroll->setDocumentView(fitted);
    fitted->contentSizeChanged();
    // Width is b's right edge, 400 + 100, plus the inset: 508. Height is the bottom, 108, plus the
    // inset, 116, unless the scroll view's content is taller.
    EXPECT_EQ(fitted->frame().size(), QSizeF(508, std::max(116.0, scroll->contentSize().height())));
    fitted->scrollItemToVisible(1);
    EXPECT_GT(scroll->documentVisibleRect().x(), 0);
    const QRectF before = scroll->documentVisibleRect();
    fitted->scrollItemToVisible(2); // equal to the count: ignored
    EXPECT_EQ(scroll->documentVisibleRect(), before);
    // The source lives on the stack, so it is detached before the views are deleted.
    fitted->setDataSource(nullptr);
    delete scroll;
}

TEST_F(DistributedViewLayout, ArchiveKeepsGeometryAndFlagsAndRefusesKeyStatus)
{
    view.setCellSize(QSizeF(64, 48));
    view.setContentInset(3);
    view.setForceToGrid(true);
    view.setDrawsGrid(true);
    pf::KeyedArchiver archiver;
    view.encodeWithCoder(archiver);
    pf::KeyedUnarchiver unarchiver(archiver.encodedData());
    ASSERT_TRUE(unarchiver.isValid());
    // The grid colour key is written even though the colour was never set.
    for (const char* key : {"ZDDVcellSize", "ZDDVgridSize", "ZDDVcontentInset", "ZDDVflags", "ZDDVgridColor"})
        EXPECT_TRUE(unarchiver.containsValueForKey(QString::fromLatin1(key))) << key;
    // The cell size is written as 16 raw bytes, two doubles.
    EXPECT_EQ(unarchiver.decodeBytes(QStringLiteral("ZDDVcellSize")).size(), 16);
    ZDDistributedView decoded;
    decoded.initWithCoder(unarchiver);
    EXPECT_EQ(decoded.cellSize(), QSizeF(64, 48));
    // Decoding restores the grid that setCellSize derived: 32 x 24.
    EXPECT_EQ(decoded.gridSize(), QSizeF(32, 24));
    EXPECT_FLOAT_EQ(decoded.contentInset(), 3.0f);
    EXPECT_EQ(decoded.flags(), view.flags());
    EXPECT_TRUE(decoded.forceToGrid());
    // A decoded view still gets a prototype cell.
    EXPECT_TRUE(decoded.prototype());
    // A decoded view refuses first responder until setCanBecomeKeyView(true).
    EXPECT_FALSE(decoded.acceptsFirstResponder());
    decoded.setCanBecomeKeyView(true);
    EXPECT_TRUE(decoded.acceptsFirstResponder());
}

TEST_F(DistributedViewLayout, SizesAreReadOnlyFromDataOfTheExactLength)
{
    pf::KeyedArchiver archiver;
    const double shortData[1] = {40};
    archiver.encodeBytes(reinterpret_cast<const char*>(shortData), sizeof shortData, QStringLiteral("ZDDVcellSize"));
    const double longData[3] = {10, 20, 30};
    archiver.encodeBytes(reinterpret_cast<const char*>(longData), sizeof longData, QStringLiteral("ZDDVgridSize"));
    archiver.encodeInt32(0, QStringLiteral("ZDDVflags"));
    pf::KeyedUnarchiver unarchiver(archiver.encodedData());
    ZDDistributedView decoded;
    decoded.initWithCoder(unarchiver);
    // A size is read only from exactly 16 bytes. The 8-byte cell data and the 24-byte grid data
    // are both ignored, so the defaults stay.
    EXPECT_EQ(decoded.cellSize(), QSizeF(100, 100));
    EXPECT_EQ(decoded.gridSize(), QSizeF(50, 50));
}

} // namespace
