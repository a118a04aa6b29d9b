/*
 * Tests VNQLCustomHighlightOutlineView over five flat rows: the rectangles it computes for
 * selected rows and the selection band it paints. The fixture gives the outline one column and a
 * source of five leaf rows. BandRowView hands its drawing to the outline's
 * drawCustomSelectionHighlightForView, so rendering that view shows what the outline paints into a
 * row view. Afterwards, RVRoundRectSelectorControl is tested through corner hit-testing, click
 * toggling and its mixed-state drawing.
 */
#include "widgets/VNQLCustomHighlightOutlineView.h"
#include "widgets/Gradient+VNQLApplicationColors.h"
#include "widgets/RVRoundRectSelectorControl.h"

#include "platform/foundation/ClassBuilder.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/ui/EventQueue.h"
#include "platform/ui/OutlineViewDataSource.h"
#include "platform/ui/TableColumn.h"
#include "platform/ui/Window.h"

#include <QPainter>

#include <gtest/gtest.h>

namespace {

// A row view that paints the outline's selection bands, as the layers panel's rows do.
class BandRowView : public pf::View {
public:
    BandRowView(VNQLCustomHighlightOutlineView& outline, const QRectF& frame) : pf::View(frame), m_outline(outline) { }
    bool isFlipped() const override { return true; }
    void drawRect(const QRectF&) override { m_outline.drawCustomSelectionHighlightForView(this); }

private:
    VNQLCustomHighlightOutlineView& m_outline;
};

class FiveRows : public pf::OutlineViewDataSource {
public:
    // The invalid item is the root, with five children; every row has none.
    int numberOfChildrenOfItem(pf::OutlineView&, const QVariant& item) override { return item.isValid() ? 0 : 5; }
    QVariant child(pf::OutlineView&, int index, const QVariant&) override
    {
        return QStringLiteral("row %1").arg(index);
    }
    bool isItemExpandable(pf::OutlineView&, const QVariant&) override { return false; }
};

class HighlightOutline : public ::testing::Test {
protected:
    void SetUp() override
    {
        outline.setFrame(QRectF(0, 0, 200, 200));
        outline.addTableColumn(std::make_shared<pf::TableColumn>(QStringLiteral("name")));
        outline.setDataSource(&rows);
        outline.reloadData();
    }
    pf::IndexSet indexes(std::initializer_list<int> list)
    {
        pf::IndexSet set;
        for (int i : list)
            set.add(i);
        return set;
    }
    FiveRows rows;
    VNQLCustomHighlightOutlineView outline;
};

TEST_F(HighlightOutline, EachRunOfRowsIsOneBandEndingAtItsLastRow)
{
    // Rows 0 and 1 are adjacent and form one band, the union of their rects; row 3 stands alone.
    const auto bands = outline.highlightRectsForRows(indexes({0, 1, 3}));
    ASSERT_EQ(bands.size(), 2);
    EXPECT_EQ(bands[0], outline.rectOfRow(0).united(outline.rectOfRow(1)));
    EXPECT_EQ(bands[1], outline.rectOfRow(3));
    // The last row alone: its own rectangle, not the one after it.
    EXPECT_EQ(outline.highlightRectsForRows(indexes({4})), QList<QRectF>{outline.rectOfRow(4)});
    EXPECT_FALSE(outline.acceptsFirstResponder());
}

TEST_F(HighlightOutline, PaintsTheRowGradientInTheSelectedBandOnly)
{
    outline.selectRowIndexes(indexes({1}), false);
    auto* rowView = new BandRowView(outline, QRectF(0, 0, 200, 200));
    outline.addSubview(rowView);
    rowView->setFrame(outline.bounds());
    const QImage image = rowView->cacheDisplayInRect(rowView->bounds()).convertToFormat(QImage::Format_ARGB32);
    const QRectF band = rowView->convertRectFromView(outline.rectOfRow(1), &outline);
    // Row 1's centre is painted, while a point just below row 2's centre is left clear, so only
    // the selected band is filled.
    EXPECT_GT(qAlpha(image.pixel(int(band.center().x()), int(band.center().y()))), 0);
    const QRectF next = rowView->convertRectFromView(outline.rectOfRow(2), &outline);
    EXPECT_EQ(qAlpha(image.pixel(int(next.center().x()), int(next.center().y()) + 2)), 0);
}

// --- Round-rect selector

class Selector : public ::testing::Test {
protected:
    void SetUp() override
    {
        selector = new RVRoundRectSelectorControl(QRectF(0, 0, 70, 70));
        auto* root = new pf::View(QRectF(0, 0, 100, 100));
        root->addSubview(selector);
        window.setContentView(root);
    }
    pf::Event mouse(int type, QPointF point)
    {
        pf::Event event =
            pf::Event::mouseEvent(type, selector->convertPointToView(point, nullptr), 0, pf::Event::now(), 0, 0, 1, 1);
        event.window = &window;
        return event;
    }
    void click(QPointF down, QPointF up)
    {
        // mouseDown reads the release from the shared queue, so the release is posted first.
        pf::EventQueue::shared().postEvent(mouse(pf::LeftMouseUp, up), false);
        selector->mouseDown(mouse(pf::LeftMouseDown, down));
    }
    pf::Window window;
    RVRoundRectSelectorControl* selector = nullptr;
};

TEST_F(Selector, QuadrantsPickTheirCorners)
{
    // 15 has all four corner bits (1, 2, 4 and 8) set, so every corner starts selected.
    EXPECT_EQ(selector->corners(), 15u);
    struct Case {
        QPointF point;
        unsigned corner;
    };
    // Low x with low y gives 1, high x with low y gives 4, low x with high y gives 2, and high x
    // with high y gives 8.
    for (const Case c : {Case{{15, 15}, 1}, Case{{55, 15}, 4}, Case{{15, 55}, 2}, Case{{55, 55}, 8}})
        EXPECT_EQ(selector->cornerAtPoint(c.point), c.corner) << c.point.x() << "," << c.point.y();
}

TEST_F(Selector, ReleasingInsideTogglesOnlyThatCornerAndOutsideNothing)
{
    // Releasing in the quadrant of the press toggles bit 4 off; releasing in another quadrant
    // leaves the mask as it was.
    click(QPointF(55, 15), QPointF(56, 16));
    EXPECT_EQ(selector->corners(), 15u & ~4u);
    click(QPointF(55, 15), QPointF(15, 55));
    EXPECT_EQ(selector->corners(), 15u & ~4u);
    click(QPointF(15, 55), QPointF(16, 54));
    // Clearing bit 2 as well leaves 15 − 4 − 2 = 9, which the description reports.
    EXPECT_EQ(selector->corners(), 15u & ~4u & ~2u);
    EXPECT_TRUE(selector->description().endsWith(QStringLiteral(" corners=9")));
}

TEST_F(Selector, MixedStateDrawsADashedOutline)
{
    const auto draw = [&] {
        QImage image(70, 70, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        pf::GraphicsContextScope scope(painter, true);
        selector->drawRect(selector->bounds());
        return image;
    };
    const QImage solid = draw();
    // The test only checks that the mixed state draws differently from the solid one.
    selector->setState(RVRoundRectSelectorControl::kMixedState);
    const QImage dashed = draw();
    EXPECT_NE(solid, dashed);
}

} // namespace
