/*
 * Drives a 200 by 100 scroll view holding a 400 by 300 flipped document, which the fixture builds
 * afresh for every test. The tests check that scroll points are clamped to the document and that
 * scrollers, wheel events and autohiding follow the clip view's bounds. They also cover a ClipView
 * subclass that centres a small document, minimal scrolling by scrollRectToVisible and autoscroll,
 * unflipped documents, ruler slots and magnification. Sizes are chosen so every expected origin
 * can be worked out by hand from the document and visible sizes.
 */
#include "platform/ui/ScrollView.h"
#include "platform/ui/ClipView.h"
#include "platform/ui/RulerView.h"

#include "tests/support/NotificationRecorder.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPointer>
#include <QScrollBar>

using namespace pf;

namespace {

// Reports itself as flipped so y grows downward; the clip view takes on this flippedness, as the
// first test checks.
class FlippedView : public View {
public:
    using View::View;
    bool isFlipped() const override { return true; }
};

// Keeps a document smaller than the clip view in its middle, and redraws it whole on every
// scroll, as a clip view that draws round the page must.
class CentringClipView : public ClipView {
public:
    using ClipView::ClipView;
    // Only an axis where the document is smaller than the visible area is overridden; the other
    // keeps the base clamp. With a 100 by 50 document in a 200 by 100 clip view: x = round((100 -
    // 200) / 2) = -50 and y = round((50 - 100) / 2) = -25.
    QPointF constrainScrollPoint(QPointF proposed) const override
    {
        QPointF point = ClipView::constrainScrollPoint(proposed);
        const QRectF document = documentRect();
        const QSizeF visible = bounds().size();
        if (document.width() < visible.width())
            point.setX(std::round((document.width() - visible.width()) / 2));
        if (document.height() < visible.height())
            point.setY(std::round((document.height() - visible.height()) / 2));
        return point;
    }
    // Returning false means a scroll marks the document for redisplay instead of copying pixels,
    // which the needsDisplay check after scrolling relies on.
    bool copiesOnScroll() const override { return false; }
};

class ScrollViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        scroll = std::make_unique<ScrollView>(QRectF(0, 0, 200, 100));
        // The document is held through a QPointer so a test can tell whether replacing the content
        // view destroyed it.
        document = new FlippedView(QRectF(0, 0, 400, 300));
        scroll->setDocumentView(document);
    }
    ClipView* clip() const { return scroll->contentView(); }
    Event eventAt(QPointF documentPoint) const
    {
        // The point is given in document coordinates and converted to window coordinates, so the
        // autoscroll tests can name drag positions against the document.
        return Event::mouseEvent(LeftMouseDragged, document->convertPointToView(documentPoint, nullptr), 0, 0, 0, 0, 1,
                                 1);
    }

    std::unique_ptr<ScrollView> scroll;
    QPointer<View> document;
};

TEST_F(ScrollViewTest, ScrollingStaysInsideTheDocumentAndTheScrollersFollow)
{
    EXPECT_EQ(scroll->contentSize(), QSizeF(200, 100));
    EXPECT_TRUE(clip()->isFlipped());
    EXPECT_EQ(scroll->documentVisibleRect(), QRectF(0, 0, 200, 100));
    NotificationRecorder clipNotes(clip());
    // (500, -20) clamps to x = 400 - 200 = 200 and y = 0, so the document widget moves to -200 and
    // exactly one bounds-change notification goes out.
    clip()->scrollToPoint(clip()->constrainScrollPoint(QPointF(500, -20)));
    EXPECT_EQ(clip()->bounds().topLeft(), QPointF(200, 0));
    EXPECT_EQ(scroll->documentVisibleRect(), QRectF(200, 0, 200, 100));
    EXPECT_EQ(document->geometry().topLeft(), QPoint(-200, 0));
    EXPECT_EQ(clipNotes.count(NSViewBoundsDidChangeNotification), 1);

    scroll->setHasHorizontalScroller(true);
    scroll->setHasVerticalScroller(true);
    // With both scrollers shown, each bar's thickness comes off the content size on both axes. The
    // horizontal value equals the clip view's x of 200, and the vertical maximum is the document
    // height less the visible height.
    const double bar = scroll->horizontalScroller()->height();
    EXPECT_EQ(scroll->contentSize(), QSizeF(200 - bar, 100 - bar));
    EXPECT_EQ(scroll->horizontalScroller()->value(), 200);
    EXPECT_EQ(scroll->verticalScroller()->maximum(), int(300 - (100 - bar)));
    // Moving a scroller scrolls the clip view along that axis only.
    scroll->verticalScroller()->setValue(50);
    EXPECT_EQ(clip()->bounds().topLeft(), QPointF(200, 50));
    // A wheel notch towards the user shows more of the document below.
    Event wheel = Event::otherEvent(ScrollWheel, QPointF(10, 10), 0, 0, 0, 0);
    // A negative deltaY scrolls down: the clip view's y grows past 50 and the vertical scroller's
    // value is kept equal to it.
    wheel.deltaY = -1;
    scroll->scrollWheel(wheel);
    EXPECT_GT(clip()->bounds().y(), 50);
    EXPECT_EQ(scroll->verticalScroller()->value(), int(clip()->bounds().y()));

    // Autohiding scrollers go once the document fits.
    scroll->setAutohidesScrollers(true);
    // At 150 by 80 the document fits 200 by 100 even without bars, so the scrollers hide, the
    // content size returns to full, and the scroll point clamps back to the origin.
    document->setFrameSize(QSizeF(150, 80));
    EXPECT_TRUE(scroll->horizontalScroller()->isHidden());
    EXPECT_EQ(scroll->contentSize(), QSizeF(200, 100));
    EXPECT_EQ(clip()->bounds().topLeft(), QPointF(0, 0)); // a short document sits at the start
}

TEST_F(ScrollViewTest, ClipViewSubclassConstrainsTheScrollPointAndKeepsTheDocument)
{
    // The document is shrunk before the clip view is replaced. processEvents lets any deferred
    // deletion run, so the later checks show the document survived and moved into the new clip
    // view at (50, 25), the negative of the centred origin.
    document->setFrameSize(QSizeF(100, 50));
    auto* centring = new CentringClipView;
    scroll->setContentView(centring);
    QCoreApplication::processEvents();
    ASSERT_EQ(scroll->contentView(), centring);
    ASSERT_TRUE(document);
    EXPECT_EQ(scroll->documentView(), document.data());
    EXPECT_EQ(centring->bounds().topLeft(), QPointF(-50, -25));
    EXPECT_EQ(document->geometry(), QRect(50, 25, 100, 50));

    // A document that grows scrolls normally; shrinking again centres it again.
    document->setFrameSize(QSizeF(400, 300));
    EXPECT_EQ(centring->bounds().topLeft(), QPointF(0, 0));
    // Both flags are cleared so the needsDisplay check below can only be satisfied by the scroll
    // itself.
    centring->setNeedsDisplay(false);
    document->setNeedsDisplay(false);
    centring->scrollToPoint(centring->constrainScrollPoint(QPointF(30, 40)));
    EXPECT_EQ(centring->bounds().topLeft(), QPointF(30, 40));
    EXPECT_TRUE(document->needsDisplay()); // no copying on scroll: the document draws again
    // At width 80, x = round((80 - 200) / 2) = -60; the height of 300 still exceeds 100, so y
    // keeps 40.
    document->setFrameSize(QSizeF(80, 300));
    EXPECT_EQ(centring->bounds().topLeft(), QPointF(-60, 40));
}

TEST_F(ScrollViewTest, ScrollRectToVisibleAndAutoscrollMoveAsLittleAsNeeded)
{
    // The item spans 300..320 by 150..170. The smallest scroll that shows it puts its far edges at
    // the visible edges: 320 - 200 = 120 and 170 - 100 = 70. A second call finds it visible and
    // returns false.
    auto* item = new View(QRectF(300, 150, 20, 20));
    document->addSubview(item);
    EXPECT_TRUE(item->scrollRectToVisible(item->bounds()));
    EXPECT_EQ(clip()->bounds().topLeft(), QPointF(120, 70));
    EXPECT_FALSE(item->scrollRectToVisible(item->bounds()));
    EXPECT_EQ(item->enclosingScrollView(), scroll.get());

    // Dragged 15 points past the bottom edge: scrolled by that much.
    EXPECT_TRUE(document->autoscroll(eventAt(QPointF(150, 185))));
    EXPECT_EQ(clip()->bounds().topLeft(), QPointF(120, 85));
    // y = 120 lies inside the visible range 85..185, so nothing scrolls.
    EXPECT_FALSE(document->autoscroll(eventAt(QPointF(150, 120))));
    // At the document's end nothing more scrolls.
    EXPECT_TRUE(document->autoscroll(eventAt(QPointF(150, 900))));
    EXPECT_EQ(clip()->bounds().y(), 200);
    EXPECT_FALSE(document->autoscroll(eventAt(QPointF(150, 900))));
}

TEST_F(ScrollViewTest, UnflippedDocumentStartsAtItsBottomAndScrollersCountFromTheTop)
{
    // In unflipped coordinates the origin (0, 0) is the document's bottom, so the scroller, which
    // counts from the top, starts at its maximum. Setting it to 0 shows the top at y = 300 - 100 =
    // 200.
    auto* unflipped = new View(QRectF(0, 0, 400, 300));
    scroll->setDocumentView(unflipped);
    scroll->setHasVerticalScroller(true);
    EXPECT_FALSE(clip()->isFlipped());
    EXPECT_EQ(clip()->bounds().topLeft(), QPointF(0, 0));
    const int bottom = scroll->verticalScroller()->maximum();
    EXPECT_EQ(scroll->verticalScroller()->value(), bottom);
    scroll->verticalScroller()->setValue(0);
    EXPECT_EQ(clip()->bounds().y(), 200); // the top of the document shows
}

TEST_F(ScrollViewTest, RulerSlotsAndMagnification)
{
    auto* horizontal = new RulerView(Qt::Horizontal);
    auto* vertical = new RulerView(Qt::Vertical);
    // With the vertical ruler 24 thick and the horizontal one 16, the clip view is 200 - 24 = 176
    // wide and 100 - 16 = 84 tall. Rulers only take room once setRulersVisible is called.
    vertical->setRuleThickness(24);
    scroll->setHorizontalRulerView(horizontal);
    scroll->setVerticalRulerView(vertical);
    scroll->setHasHorizontalRuler(true);
    scroll->setHasVerticalRuler(true);
    EXPECT_TRUE(horizontal->isHidden()); // rulers not visible yet
    scroll->setRulersVisible(true);
    EXPECT_EQ(clip()->frame(), QRectF(24, 16, 176, 84));
    EXPECT_EQ(horizontal->frame(), QRectF(24, 0, 176, 16));
    EXPECT_EQ(vertical->frame(), QRectF(0, 16, 24, 84));
    EXPECT_EQ(horizontal->scrollView(), scroll.get());
    // Removing the vertical ruler hides it and gives its width back to the clip view.
    scroll->setHasVerticalRuler(false);
    EXPECT_TRUE(vertical->isHidden());
    EXPECT_EQ(clip()->frame(), QRectF(0, 16, 200, 84));
    // A ruler put in a slot replaces the one there.
    QPointer<RulerView> old = horizontal;
    // The replaced ruler is deleted once events are processed, which the guarded pointer shows by
    // becoming null.
    scroll->setHorizontalRulerView(new RulerView(Qt::Horizontal));
    QCoreApplication::processEvents();
    EXPECT_FALSE(old);

    scroll->setRulersVisible(false);
    clip()->scrollToPoint(QPointF(100, 100));
    // Before magnifying, the visible rect is (100, 100, 200, 100), centred at (200, 150). At 2.0
    // the bounds halve to 100 by 50 around the same centre, giving (150, 125), while the document
    // widget doubles to 800 by 600.
    scroll->setMagnification(2.0);
    EXPECT_EQ(clip()->bounds().size(), QSizeF(100, 50));
    EXPECT_EQ(document->geometry().size(), QSize(800, 600));
    // The document draws magnified too.
    EXPECT_EQ(document->boundsToWidgetTransform().map(QPointF(160, 130)), QPointF(320, 260));
    // The middle of what showed stays in the middle.
    EXPECT_EQ(scroll->documentVisibleRect(), QRectF(150, 125, 100, 50));
    // A magnification beyond the allowed range is clamped to maxMagnification.
    scroll->setMagnification(100);
    EXPECT_DOUBLE_EQ(scroll->magnification(), scroll->maxMagnification());
}

} // namespace
