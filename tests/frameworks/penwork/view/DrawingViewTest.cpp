/*
 * Exercises PWDrawingView against a 600 x 400 drawing holding two rectangles, one near the origin
 * and one near the far corner. The tests cover scale and zoom, life inside a PWDrawingScrollArea,
 * redisplay, mouse and wheel events, edit actions, drops, text editing and print crop marks.
 * RecordingView keeps every rectangle passed to drawRect and every refusal message, so a test can
 * tell what was redrawn and what was turned down. Tests that need a scroll area release the view
 * from the fixture and hand it back with detach before the area is destroyed. TearDown restores
 * the class-wide settings that the tests change.
 */
#include "frameworks/penwork/archiving/PWDrawableObjectPasteboard.h"
#include "frameworks/penwork/drawables/PWDrawableShape.h"
#include "frameworks/penwork/drawables/PWImageShape.h"
#include "frameworks/penwork/drawables/PWTextShape.h"
#include "frameworks/penwork/layers/PWDrawing.h"
#include "frameworks/penwork/layers/PWGuideLayer.h"
#include "frameworks/penwork/layers/PWObjectDrawingLayer.h"
#include "frameworks/penwork/renderers/PWTextAdornment.h"
#include "frameworks/penwork/styles/PWStyle.h"
#include "frameworks/penwork/support/RVUndoManager.h"
#include "frameworks/penwork/tools/PWDimensionGuide.h"
#include "frameworks/penwork/tools/PWToolController.h"
#include "frameworks/penwork/tools/PWToolRegistry.h"
#include "frameworks/penwork/view/PWDrawingScrollArea.h"
#include "frameworks/penwork/view/PWDrawingView.h"
#include "frameworks/penwork/view/PWRulerView.h"
#include "frameworks/penwork/view/PWViewController.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/ui/ClipView.h"
#include "platform/ui/DraggingInfo.h"
#include "platform/ui/Event.h"
#include "platform/ui/MenuItem.h"
#include "platform/ui/Pasteboard.h"

#include "tests/support/NotificationRecorder.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

using Recorder = NotificationRecorder;

// A view that keeps the rectangles it was asked to redraw and counts its beeps.
class RecordingView : public PWDrawingView {
public:
    using PWDrawingView::PWDrawingView;
    // Records the dirty rectangle, then forwards it, so painting still happens as usual.
    void drawRect(const QRectF& dirty) override
    {
        dirtyRects.append(dirty);
        PWDrawingView::drawRect(dirty);
    }
    // Each reported refusal adds its message and then goes through refuseWithBeep, so it also
    // counts one beep.
    void reportRefusal(const QString& message, const QString&) override
    {
        refusals.append(message);
        refuseWithBeep();
    }
    QList<QRectF> dirtyRects;
    QStringList refusals;
    int beeps = 0;

protected:
    // Counts instead of sounding, so drop tests can assert how many refusals reached the user.
    void refuseWithBeep() override { ++beeps; }
};

class DrawingViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // This switch is class-wide, so it is turned off before any view is made and back on in
        // TearDown.
        PWDrawingView::setShouldCreateAutomaticDrawing(false);
        drawing = PWDrawing::defaultDrawing();
        drawing->setDrawingSize(QSizeF(600, 400));
        // The default drawing's active layer must be an object layer, or none of the object tests
        // can run.
        layer = std::dynamic_pointer_cast<PWObjectDrawingLayer>(drawing->activeLayer());
        ASSERT_TRUE(layer);
        near = PWDrawableShape::drawableShapeWithRect(QRectF(20, 20, 40, 30));
        far = PWDrawableShape::drawableShapeWithRect(QRectF(500, 300, 40, 30));
        layer->addObject(near);
        layer->addObject(far);
        // The view is made after both objects are in the layer, so its first paint already shows
        // them.
        view = std::make_unique<RecordingView>();
        view->setDrawing(drawing);
        settle();
    }
    void TearDown() override
    {
        // The view is destroyed before the class-wide settings are restored, so it never runs
        // under the restored values.
        view.reset();
        PWDrawingView::setShouldCreateAutomaticDrawing(true);
        PWDrawingView::setScrollwheelZoomEnabled(true);
        PWDrawingView::setScrollwheelInverted(false);
    }
    // Closes the undo group the event loop opened for the set-up edits.
    void settle()
    {
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
    // Hands the view back from a scroll view to the fixture.
    void detach(PWDrawingScrollArea& area, RecordingView* raw)
    {
        // Keeps the view alive when the area lets go of it. The fixture's unique_ptr then owns it
        // again and destroys it once, in TearDown.
        raw->setKeepsAliveAfterRemoval(true);
        area.setDocumentView(nullptr);
        view.reset(raw);
    }
    // A window point for a drawing point of the view.
    QPointF windowPoint(QPointF drawingPoint) const { return view->convertPointToView(drawingPoint, nullptr); }

    // The drawing, its active object layer, and the two rectangles: near at 20,20 and 40 x 30, far
    // at 500,300 and 40 x 30.
    pf::Ref<PWDrawing> drawing;
    pf::Ref<PWObjectDrawingLayer> layer;
    pf::Ref<PWDrawableObject> near;
    pf::Ref<PWDrawableObject> far;
    std::unique_ptr<RecordingView> view;
};

// Scale and zoom ---------------------------------------------------------------------------------

TEST_F(DrawingViewTest, ScaleChangesResizeTheViewAndAnnounceThemselvesOnce)
{
    // Counts the notifications the view posts, by name.
    Recorder recorder(view.get());
    EXPECT_EQ(view->size(), QSize(600, 400));
    // Doubling the scale doubles the widget size to 1200 x 800, while the bounds stay 600 x 400 in
    // drawing units.
    view->setScale(2.0);
    EXPECT_EQ(recorder.count(kPWDrawingViewDidChangeScale), 1);
    EXPECT_EQ(view->size(), QSize(1200, 800));
    EXPECT_EQ(view->bounds().size(), QSizeF(600, 400));
    // The same scale, or nonsense, changes nothing.
    view->setScale(2.0);
    view->setScale(-1);
    view->setScale(std::nan(""));
    EXPECT_EQ(recorder.count(kPWDrawingViewDidChangeScale), 1);
    EXPECT_DOUBLE_EQ(view->scale(), 2.0);
    // Drawing and view coordinates agree at the new scale, y down.
    EXPECT_EQ(view->convertFromDrawing(QPointF(10, 30)), QPointF(20, 60));
    EXPECT_EQ(view->convertToDrawing(QPointF(20, 60)), QPointF(10, 30));
    // A huge request is held at the class's maximum scale, not refused.
    view->setScale(1e9);
    EXPECT_DOUBLE_EQ(view->scale(), RVZoomView::kMaximumScale);
    view->zoomToActualSize();
    EXPECT_DOUBLE_EQ(view->scale(), 1.0);
    view->zoomIn();
    EXPECT_GT(view->scale(), 1.0);
    // Zooming out undoes zooming in exactly, back to 1.0.
    view->zoomOut();
    EXPECT_DOUBLE_EQ(view->scale(), 1.0);
}

TEST_F(DrawingViewTest, ZoomToRectAndFitUseTheScrollAreaViewport)
{
    // The scroll area takes the widget. The raw pointer is handed back to the fixture by detach at
    // the end.
    RecordingView* raw = view.release();
    PWDrawingScrollArea area(raw);
    raw->setRulersVisible(false);
    area.resize(404, 304);
    area.setAutohidesScrollers(false);
    area.show();
    QCoreApplication::processEvents();
    // The viewport is read after show and one event pass, since layout happens then.
    const QSizeF viewport = area.contentSize();

    const QRectF target(100, 100, 50, 20);
    raw->zoomViewToRect(target);
    // The scale that fits the 50 x 20 target is the smaller of the two ratios. For a 400 x 300
    // viewport that would be min(8, 15) = 8, limited by width.
    EXPECT_NEAR(raw->scale(), std::min(viewport.width() / 50, viewport.height() / 20), 1e-9);
    const QRectF visible = raw->visibleDrawingRect();
    EXPECT_TRUE(visible.adjusted(-1, -1, 1, 1).contains(target)) << visible.x() << "," << visible.y();
    EXPECT_NEAR(visible.center().x(), target.center().x(), 1.0);

    raw->zoomFitInWindow();
    // Fitting the whole 600 x 400 page uses the same rule. For a 400 x 300 viewport that would be
    // min(0.667, 0.75).
    EXPECT_NEAR(raw->scale(), std::min(viewport.width() / 600, viewport.height() / 400), 1e-9);
    EXPECT_TRUE(raw->visibleDrawingRect().adjusted(-1, -1, 1, 1).contains(QRectF(0, 0, 600, 400)));

    // An empty rectangle is no zoom.
    const double before = raw->scale();
    raw->zoomViewToRect(QRectF(10, 10, 0, 0));
    EXPECT_DOUBLE_EQ(raw->scale(), before);
    detach(area, raw);
}

TEST_F(DrawingViewTest, ScrollsAndZoomsAroundAPointThroughTheScrollView)
{
    RecordingView* raw = view.release();
    PWDrawingScrollArea area(raw);
    raw->setRulersVisible(false);
    area.resize(300, 200);
    area.show();
    QCoreApplication::processEvents();
    ASSERT_EQ(raw->enclosingScrollView(), &area);
    // A 300 x 200 area cannot show the 600 x 400 page, so the vertical scroller must be showing.
    ASSERT_FALSE(area.verticalScroller()->isHidden()); // 600 x 400 does not fit
    const QSizeF visibleSize = area.contentSize();
    EXPECT_EQ(raw->visibleDrawingRect(), QRectF(QPointF(0, 0), visibleSize));
    // At scale 1 one scroller unit is one drawing unit, so the visible top moves to 100.
    area.verticalScroller()->setValue(100);
    EXPECT_EQ(raw->visibleDrawingRect().top(), 100);
    raw->scrollToDrawingRect(QRectF(500, 300, 40, 30));
    EXPECT_TRUE(raw->visibleDrawingRect().contains(QRectF(500, 300, 40, 30)));

    // Zooming around a point keeps that point where it shows.
    const QPointF point(520, 320);
    // Positions are taken relative to the clip view's bounds origin, which is where the point
    // shows on screen. They are compared before and after the zoom.
    const QPointF before = raw->convertPointToView(point, area.contentView());
    const QPointF beforeOffset = before - area.contentView()->bounds().topLeft();
    raw->setScaleAroundPoint(2.0, point);
    const QPointF after = raw->convertPointToView(point, area.contentView()) - area.contentView()->bounds().topLeft();
    EXPECT_NEAR(after.x(), beforeOffset.x(), 1.0);
    EXPECT_NEAR(after.y(), beforeOffset.y(), 1.0);
    EXPECT_EQ(raw->frame().size(), QSizeF(1200, 800));

    // Rulers shown take their slots beside the clip view.
    raw->setRulersVisible(true);
    // With rulers shown, the clip view is pushed right and down by one ruler thickness.
    EXPECT_EQ(area.contentView()->frame().topLeft(),
              QPointF(PWDrawingScrollArea::kRulerThickness, PWDrawingScrollArea::kRulerThickness));
    detach(area, raw);
}

TEST_F(DrawingViewTest, ClipViewSubclassCentresTheSmallPage)
{
    // A clip view that centres a drawing smaller than itself.
    class CentringClipView : public pf::ClipView {
    public:
        // When the page is smaller than the clip view, the scroll origin becomes negative by half
        // the spare room. For 600 in 800 that is (600 - 800) / 2 = -100, which places the page 100
        // in.
        QPointF constrainScrollPoint(QPointF proposed) const override
        {
            QPointF point = pf::ClipView::constrainScrollPoint(proposed);
            const QSizeF document = documentRect().size(), visible = bounds().size();
            if (document.width() < visible.width())
                point.setX(std::round((document.width() - visible.width()) / 2));
            if (document.height() < visible.height())
                point.setY(std::round((document.height() - visible.height()) / 2));
            return point;
        }
    };
    RecordingView* raw = view.release();
    PWDrawingScrollArea area(raw);
    raw->setRulersVisible(false);
    area.resize(800, 600);
    // The clip view is swapped after the area is built. The assertion below checks that the
    // document view survives the swap.
    area.setContentView(new CentringClipView);
    area.show();
    QCoreApplication::processEvents();
    ASSERT_EQ(area.documentView(), raw);
    // 600 x 400 in 800 x 600: 100 points round it.
    EXPECT_EQ(raw->geometry().topLeft(), QPoint(100, 100));
    raw->setScale(0.5);
    // At scale 0.5 the page is 300 x 200, centred at ((800 - 300) / 2, (600 - 200) / 2) = (250,
    // 200).
    EXPECT_EQ(raw->geometry(), QRect(250, 200, 300, 200));
    raw->setScale(2.0);
    EXPECT_EQ(raw->frame().size(), QSizeF(1200, 800));
    // At 1200 x 800 the page is larger than the area, so there is no centring and no negative
    // origin.
    EXPECT_TRUE(area.contentView()->bounds().x() >= 0);
    detach(area, raw);
}

TEST_F(DrawingViewTest, DraggingOutOfTheHorizontalRulerAddsAGuideAsOneStep)
{
    ASSERT_TRUE(drawing->guideLayer());
    RecordingView* raw = view.release();
    PWDrawingScrollArea area(raw);
    raw->setRulersVisible(true);
    area.resize(500, 400);
    area.show();
    QCoreApplication::processEvents();
    PWRulerView* ruler = area.horizontalRuler();
    ASSERT_TRUE(ruler && ruler->isVisible());

    const QPointF inRuler(100, 5);
    // Maps a drawing point through the view and global coordinates into the ruler's own. The drag
    // events go to the ruler, but they must land over drawing y 150.
    const auto rulerPointFor = [&](QPointF drawingPoint) {
        return QPointF(ruler->mapFromGlobal(raw->mapToGlobal(raw->convertFromDrawing(drawingPoint))));
    };
    // Every event is sent to the ruler that received the press, as a mouse grab would do.
    const auto send = [&](QEvent::Type type, QPointF at, Qt::MouseButtons buttons) {
        QMouseEvent event(type, at, ruler->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(ruler, &event);
    };
    send(QEvent::MouseButtonPress, inRuler, Qt::LeftButton);
    send(QEvent::MouseMove, rulerPointFor(QPointF(100, 150)), Qt::LeftButton);
    send(QEvent::MouseButtonRelease, rulerPointFor(QPointF(100, 150)), Qt::NoButton);
    // Closes the undo group, so the whole drag becomes one step that a single undo removes.
    settle();

    const QList<double> guides = drawing->guideLayer()->horizontalGuides();
    ASSERT_EQ(guides.size(), 1);
    EXPECT_NEAR(guides.first(), 150, 10.0); // the grid may pull it a little
    EXPECT_TRUE(drawing->guideLayer()->verticalGuides().isEmpty());
    drawing->undoManager()->undo();
    EXPECT_FALSE(drawing->guideLayer()->hasGuides());
    detach(area, raw);
}

TEST_F(DrawingViewTest, ControlScrollWheelZoomsFollowingTheSettings)
{
    // Synthesises a wheel event at drawing point (100,100) with the given delta and modifier
    // flags.
    auto wheel = [&](double deltaY, unsigned flags) {
        pf::Event event = pf::Event::otherEvent(pf::ScrollWheel, windowPoint(QPointF(100, 100)), flags, 0, 0, 0);
        event.deltaY = deltaY;
        view->scrollWheel(event);
    };
    wheel(1, pf::CommandKeyMask); // Qt's Control
    EXPECT_GT(view->scale(), 1.0);
    view->setScale(1.0);
    wheel(1, 0); // no modifier: scrolling, not zooming
    EXPECT_DOUBLE_EQ(view->scale(), 1.0);
    // Inverting turns the same upward delta into a zoom out.
    PWDrawingView::setScrollwheelInverted(true);
    wheel(1, pf::CommandKeyMask);
    EXPECT_LT(view->scale(), 1.0);
    // Turning zoom off is stored in the user defaults. TearDown turns it back on.
    PWDrawingView::setScrollwheelZoomEnabled(false);
    EXPECT_TRUE(pf::UserDefaults::standard().boolForKey(kPWDrawingDisableScrollwheelZoomPrefsKey));
    view->setScale(1.0);
    wheel(1, pf::CommandKeyMask);
    EXPECT_DOUBLE_EQ(view->scale(), 1.0);
}

// Controller and redisplay -----------------------------------------------------------------------

TEST_F(DrawingViewTest, RegistersAControllerThatAnswersTheView)
{
    // Setting a drawing registers exactly one controller, whose view is this view.
    const QList<PWDrawingViewTarget*> controllers = drawing->controllers();
    ASSERT_EQ(controllers.size(), 1);
    EXPECT_EQ(controllers.first()->view(), view.get());
    const QVariantList objects = drawing->controllerViews();
    ASSERT_EQ(objects.size(), 1);
    // The same controller must answer the view by key-value lookup as well.
    auto controller = pf::objectFromVariant(objects.first());
    EXPECT_EQ(controller->valueForKey(QStringLiteral("view")).value<QWidget*>(), view.get());

    // A new drawing moves the registration; a destroyed view leaves none behind.
    auto other = PWDrawing::defaultDrawing();
    // Moving the view to another drawing removes its registration from the old one.
    view->setDrawing(other);
    EXPECT_TRUE(drawing->controllers().isEmpty());
    EXPECT_EQ(other->controllers().size(), 1);
    // Destroying the view leaves no controller behind on its drawing.
    view.reset();
    EXPECT_TRUE(other->controllers().isEmpty());
}

// A style below full opacity draws through a layer of device pixels; in a window those lie at
// the view's place in it, as the document window's view lies beside the sidebar.
TEST_F(DrawingViewTest, AStyleBelowFullOpacityDrawsAtItsPlaceInTheWindow)
{
    // Other layers are hidden, so only near's half-opaque fill can darken the pixels read below.
    for (const pf::Ref<PWLayer>& other : drawing->layers())
        if (other != layer)
            other->setVisible(false);
    pf::Ref<PWStyle> style = PWStyle::styleWithFillColour(pf::Color::black(), pf::Color());
    style->setOpacity(0.5);
    near->setStyle(style); // covers 20..60 x 20..50
    QWidget window;
    window.resize(900, 600);
    // The view sits at 150,60 in the window, so a layer drawn at the view's origin instead of its
    // place would miss the object.
    view->setParent(&window);
    view->move(150, 60);
    settle();
    const QImage shown = window.grab().toImage();
    // Unparented before the window goes out of scope, because a QWidget deletes its children and
    // the fixture still owns the view.
    view->setParent(nullptr);
    // Near's centre (40,35) shows at window (190,95). Half black over white gives a value near
    // 128.
    EXPECT_NEAR(shown.pixelColor(150 + 40, 60 + 35).value(), 128, 2) << "half black at the object";
    EXPECT_EQ(shown.pixelColor(150 + 40 + 150, 60 + 35 + 60), QColor(Qt::white)) << "nothing the view's place away";
}

TEST_F(DrawingViewTest, RedrawsOnlyTheChangedObject)
{
    QWidget window;
    window.resize(600, 400);
    view->setParent(&window);
    view->move(0, 0);
    window.show();
    QCoreApplication::processEvents();
    // The first full paint must have arrived before it is cleared, or later counts would mix it
    // in.
    ASSERT_FALSE(view->dirtyRects.isEmpty()); // the first full paint
    view->dirtyRects.clear();
    const QRectF oldBounds = near->bounds();
    near->moveBy(10, 5);
    // Flushes the pending invalidation now, so dirtyRects holds only what the move caused.
    view->displayIfNeeded();
    ASSERT_FALSE(view->dirtyRects.isEmpty());
    QRectF painted;
    for (const QRectF& r : view->dirtyRects)
        painted = painted.united(r);
    EXPECT_TRUE(painted.contains(oldBounds));
    EXPECT_TRUE(painted.contains(near->bounds()));
    EXPECT_FALSE(painted.intersects(far->bounds()));
    // The painted area must stay under 600 * 400 / 10 = 24000 square units, one tenth of the view.
    EXPECT_LT(painted.width() * painted.height(), 600 * 400 / 10);

    // A whole-drawing request (a page change) redraws everything and follows the new size.
    view->dirtyRects.clear();
    // A new page size must resize the view and redraw all of it, ending with a rectangle covering
    // 300 x 200.
    drawing->setDrawingSize(QSizeF(300, 200));
    view->displayIfNeeded();
    EXPECT_EQ(view->size(), QSize(300, 200));
    ASSERT_FALSE(view->dirtyRects.isEmpty());
    EXPECT_TRUE(view->dirtyRects.last().contains(QRectF(0, 0, 300, 200)));
    view->setParent(nullptr);
}

// A document window's view shows room round the page: what lies past the paper's edge is
// drawn there and clicks there reach the tools.
TEST_F(DrawingViewTest, ThePasteboardRoundThePageDrawsAndTakesClicks)
{
    view->setShowsPasteboard(true);
    // The margin is half the longer side, 300, on every edge: 600 + 600 by 400 + 600. Drawing
    // (0,0) therefore sits at view (300,300).
    EXPECT_EQ(view->size(), QSize(600 + 600, 400 + 600)); // half the longer side all round
    EXPECT_EQ(view->convertFromDrawing(QPointF(0, 0)), QPointF(300, 300));
    EXPECT_EQ(view->convertToDrawing(QPointF(0, 0)), QPointF(-300, -300));

    // Near moves to -130,-100, so its right edge is at -90, wholly past the paper.
    near->moveBy(-150, -120); // wholly off the paper, above and left of it
    settle();
    ASSERT_LT(near->bounds().right(), 0.0);
    const QImage shown = view->grab().toImage();
    const QPoint centre = view->convertFromDrawing(near->bounds().center()).toPoint();
    // (-250,200) is bare margin to the left of the paper, away from near.
    const QPoint bare = view->convertFromDrawing(QPointF(-250, 200)).toPoint();
    EXPECT_EQ(shown.pixelColor(bare), QColor(230, 230, 230)) << "the pasteboard";
    EXPECT_NE(shown.pixelColor(centre), shown.pixelColor(bare)) << "the object past the edge is drawn";

    // A single click at a drawing point, then settle so any undo group is closed.
    auto click = [&](QPointF drawingPoint) {
        const QPointF at = windowPoint(drawingPoint);
        view->mouseDown(pf::Event::mouseEvent(pf::LeftMouseDown, at, 0, 0, 0, 0, 1, 1));
        view->mouseUp(pf::Event::mouseEvent(pf::LeftMouseUp, at, 0, 0, 0, 0, 1, 0));
        settle();
    };
    // Far is selected first, so selecting near shows that the click reached the object off the
    // paper.
    layer->exchangeSelectionWithObjectsFromArray({far});
    click(near->bounds().center());
    EXPECT_EQ(layer->selection(), QList<pf::Ref<PWDrawableObject>>{near});
    click(QPointF(-250, 200));
    EXPECT_TRUE(layer->selection().isEmpty()) << "a click on the empty pasteboard deselects";

    // Hiding the margin restores the plain page size and origin.
    view->setShowsPasteboard(false);
    EXPECT_EQ(view->size(), QSize(600, 400));
    EXPECT_EQ(view->convertFromDrawing(QPointF(0, 0)), QPointF(0, 0));
}

// Dragging a selected object leaves nothing behind: where its rotation knob and the dimension
// guides' labels were is redrawn as they move on.
TEST_F(DrawingViewTest, DraggingRedrawsWhereTheFeedbackWas)
{
    QWidget window;
    window.resize(600, 400);
    view->setParent(&window);
    view->move(0, 0);
    window.show();
    QCoreApplication::processEvents();
    // Selecting near shows its handles, rotation knob included. The display pass paints them
    // before recording starts.
    layer->exchangeSelectionWithObjectsFromArray({near});
    settle();
    view->displayIfNeeded();
    const QPointF knob = near->knobPoint(PWDrawableShape::kRotationHandle);
    view->dirtyRects.clear();
    const QPointF start = windowPoint(near->bounds().center());
    view->mouseDown(pf::Event::mouseEvent(pf::LeftMouseDown, start, 0, 0, 0, 0, 1, 1));
    // Four steps of (30,-20) window points move the object 120 right and 80 down in total, ending
    // where the mouse-up lands.
    for (int step = 1; step <= 4; ++step) {
        // Window points run y-up: this moves the object right and down the page.
        view->mouseDragged(
            pf::Event::mouseEvent(pf::LeftMouseDragged, start + QPointF(30 * step, -20 * step), 0, 0, 0, 0, 1, 1));
        view->displayIfNeeded();
    }
    view->mouseUp(pf::Event::mouseEvent(pf::LeftMouseUp, start + QPointF(120, -80), 0, 0, 0, 0, 1, 0));
    settle();
    view->displayIfNeeded();
    // Near began at 20,20, so these limits show the drag moved it.
    ASSERT_GT(near->bounds().left(), 100.0);
    ASSERT_GT(near->bounds().top(), 60.0);
    // The dirty rectangles are collected as a region rather than one bounding box, so the check
    // sees only what was actually redrawn.
    QRegion painted;
    for (const QRectF& r : view->dirtyRects)
        painted += r.toAlignedRect();
    EXPECT_TRUE(painted.contains(knob.toPoint())) << "the old rotation knob";

    // Deselecting (grouping, deleting) takes the handles away, the rotation knob with them;
    // zoomed in, it stands well beyond what the object draws.
    const QPointF lastKnob = near->knobPoint(PWDrawableShape::kRotationHandle);
    view->setScale(2.0);
    view->displayIfNeeded();
    view->dirtyRects.clear();
    layer->deselectAll();
    view->displayIfNeeded();
    painted = QRegion();
    for (const QRectF& r : view->dirtyRects)
        painted += r.toAlignedRect();
    EXPECT_TRUE(painted.contains(lastKnob.toPoint())) << "the deselected object's rotation knob";
    view->setScale(1.0);
    view->displayIfNeeded();

    // The dimension guides' changes reach a view that was given its drawing after it was made.
    view->dirtyRects.clear();
    // Posted with no sender. Its rect, 300,200 and 40 x 10, has its centre at (320,205), the point
    // checked below.
    pf::NotificationCenter::defaultCenter().post(kPWDimensionGuidesDidChangeNotification, nullptr,
                                                 {{QStringLiteral("rect"), QRectF(300, 200, 40, 10)}});
    view->displayIfNeeded();
    painted = QRegion();
    for (const QRectF& r : view->dirtyRects)
        painted += r.toAlignedRect();
    EXPECT_TRUE(painted.contains(QPoint(320, 205))) << "a dimension guide's place";
    view->setParent(nullptr);
}

TEST_F(DrawingViewTest, MouseMovesReportTheLocationInDrawingUnits)
{
    Recorder recorder(view.get());
    // Drawing point (56.7, 28.35) must come back converted with the drawing's own units and
    // abbreviation.
    view->mouseMoved(pf::Event::mouseEvent(pf::MouseMoved, windowPoint(QPointF(56.7, 28.35)), 0, 0, 0, 0, 0, 0));
    ASSERT_EQ(recorder.count(kPWDrawingMouseMovedLocation), 1);
    // The recorder keeps names and infos in parallel lists, so the info is found at the name's
    // index.
    const QVariantMap info = recorder.infos.at(recorder.names.indexOf(kPWDrawingMouseMovedLocation));
    const QPointF units = info.value(kPWDrawingMouseLocationInDrawingUnits).toPointF();
    EXPECT_NEAR(units.x(), drawing->convertLength(56.7), 1e-6);
    EXPECT_NEAR(units.y(), drawing->convertLength(28.35), 1e-6);
    EXPECT_EQ(info.value(kPWDrawingMouseLocationAbbreviatedUnits).toString(), drawing->abbreviatedDrawingUnits());
}

// Edit actions -----------------------------------------------------------------------------------

TEST_F(DrawingViewTest, EditActionsWorkOnTheActiveLayerWithTheSendersTitle)
{
    // One selected object, so duplicate adds one more, bringing the count to 3.
    layer->replaceSelectionWithObject(near);
    settle();
    auto sender = pf::MenuItem::make(QStringLiteral("Duplicate Once"), QStringLiteral("duplicate:"));
    EXPECT_TRUE(view->validateMenuItem(*sender));
    // The menu item is passed as the sender, and its title becomes the undo step's name.
    view->perform(QStringLiteral("duplicate:"), {sender->senderValue()});
    EXPECT_EQ(layer->countOfObjects(), 3);
    EXPECT_EQ(drawing->undoManager()->undoActionName(), QStringLiteral("Duplicate Once"));
    // Closes the duplicate's undo group before undoing it.
    settle();
    drawing->undoManager()->undo();
    EXPECT_EQ(layer->countOfObjects(), 2);

    // Delete, and its validation once nothing is selected.
    layer->replaceSelectionWithObject(far);
    settle();
    // deleteSelection takes the undo name directly, with no sender.
    view->deleteSelection(QStringLiteral("Delete Far"));
    EXPECT_EQ(layer->countOfObjects(), 1);
    EXPECT_EQ(drawing->undoManager()->undoActionName(), QStringLiteral("Delete Far"));
    auto deleteItem = pf::MenuItem::make(QStringLiteral("Delete"), QStringLiteral("delete:"));
    auto duplicateItem = pf::MenuItem::make(QStringLiteral("Duplicate"), QStringLiteral("duplicate:"));
    // With nothing selected after the delete, both delete and duplicate must be disabled.
    EXPECT_FALSE(view->validateMenuItem(*deleteItem));
    EXPECT_FALSE(view->validateMenuItem(*duplicateItem));
    settle();
    drawing->undoManager()->undo();
    EXPECT_EQ(layer->countOfObjects(), 2);
}

TEST_F(DrawingViewTest, TitleOfSenderReadsItemsObjectsAndStrings)
{
    EXPECT_EQ(PWDrawingView::titleOfSender(QStringLiteral("Flip")), QStringLiteral("Flip"));
    EXPECT_EQ(PWDrawingView::titleOfSender(pf::MenuItem::make(QStringLiteral("Group"))->senderValue()),
              QStringLiteral("Group"));
    EXPECT_TRUE(PWDrawingView::titleOfSender(QVariant()).isEmpty());
    // A sender that is neither a string nor a menu item gives an empty title.
    EXPECT_TRUE(PWDrawingView::titleOfSender(pf::toVariant(near)).isEmpty());
    // The "&" that marks a menu's keyboard letter is no part of the words; "&&" is an "&".
    const std::pair<const char*, const char*> titles[] = {
        {"Select &All", "Select All"}, {"R&&D &Notes", "R&D Notes"}, {"&Paste", "Paste"}, {"Ends&", "Ends"}};
    for (const auto& [title, words] : titles)
        EXPECT_EQ(PWDrawingView::titleOfSender(pf::MenuItem::make(QString::fromUtf8(title))->senderValue()),
                  QString::fromUtf8(words))
            << title;
}

TEST_F(DrawingViewTest, AnUndoStepNamedAfterAMenuItemHasNoMnemonicMark)
{
    // Both objects are selected and the undo stack is cleared, so the duplicate makes 4 objects
    // and the only undo step.
    layer->selectAll();
    settle();
    drawing->undoManager()->removeAllActions();
    auto item = pf::MenuItem::make(QStringLiteral("&Duplicate"), QStringLiteral("duplicate:"));
    view->perform(QStringLiteral("duplicate:"), {item->senderValue()});
    EXPECT_EQ(layer->countOfObjects(), 4);
    EXPECT_EQ(drawing->undoManager()->undoActionName(), QStringLiteral("Duplicate"));
}

TEST_F(DrawingViewTest, SelectAllIsNoEdit)
{
    layer->deselectAll();
    settle();
    drawing->undoManager()->removeAllActions();
    // Selecting changes the selection but must leave the undo stack empty.
    view->perform(QStringLiteral("selectAll:"), {QVariant()});
    settle();
    EXPECT_EQ(layer->selection().size(), 2);
    EXPECT_FALSE(drawing->undoManager()->canUndo());
}

// Drops --------------------------------------------------------------------------------------------

class DrawingViewDropTest : public DrawingViewTest {
protected:
    // The drop only happens if draggingEntered accepts some operation. Because of the short
    // circuit, performDragOperation is never called after a refusal.
    bool drop(const pf::Ref<pf::Pasteboard>& pasteboard, QPointF at)
    {
        const pf::DraggingInfo info(pasteboard, nullptr, pf::DragOperationCopy, windowPoint(at), nullptr, 1);
        return view->draggingEntered(info) != pf::DragOperationNone && view->performDragOperation(info);
    }
    pf::Ref<pf::Pasteboard> pasteboardWithFile(const QString& path)
    {
        // A named pasteboard, cleared first, so it holds only this file's URL.
        auto pasteboard = std::make_shared<pf::Pasteboard>(QStringLiteral("view-test-drop"));
        pasteboard->clearContents();
        pasteboard->writeURLs({QUrl::fromLocalFile(path)});
        return pasteboard;
    }
    // Removed with the fixture, together with the files written into it.
    QTemporaryDir dir;
};

TEST_F(DrawingViewDropTest, ReadableImageFileBecomesAnImageShape)
{
    const QString path = dir.filePath(QStringLiteral("dot.png"));
    QImage image(8, 6, QImage::Format_ARGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(path));
    EXPECT_TRUE(drop(pasteboardWithFile(path), QPointF(300, 200)));
    ASSERT_EQ(layer->countOfObjects(), 3);
    // The new shape follows the two fixture objects, at index 2.
    auto shape = std::dynamic_pointer_cast<PWImageShape>(layer->objectInObjectsAtIndex(2));
    ASSERT_TRUE(shape);
    EXPECT_NEAR(shape->location().x(), 300, 1e-6);
    EXPECT_EQ(view->beeps, 0);
}

TEST_F(DrawingViewDropTest, DamagedFileIsRefusedWithABeep)
{
    const QString path = dir.filePath(QStringLiteral("broken.png"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // A PNG signature followed by text, so the file looks like a PNG but cannot be read.
    file.write("\x89PNG this is not an image");
    file.close();
    EXPECT_FALSE(drop(pasteboardWithFile(path), QPointF(300, 200)));
    EXPECT_EQ(layer->countOfObjects(), 2);
    EXPECT_EQ(view->beeps, 1);
}

TEST_F(DrawingViewDropTest, ColourFillsOnlyTheObjectUnderThePoint)
{
    // One style object shared by both shapes. Dropping a colour on near must give near its own
    // copy and leave the shared style unchanged.
    auto shared = PWStyle::styleWithFillColour(pf::Color(QColor(Qt::white)), pf::Color(QColor(Qt::black)));
    near->setStyle(shared);
    far->setStyle(shared);
    settle();
    auto pasteboard = std::make_shared<pf::Pasteboard>(QStringLiteral("view-test-colour"));
    pasteboard->clearContents();
    pasteboard->setColor(QColor(Qt::green));
    // (40,35) is near's centre.
    EXPECT_TRUE(drop(pasteboard, QPointF(40, 35)));
    EXPECT_NE(near->style(), far->style());
    EXPECT_EQ(far->style(), shared);
    auto expected = PWStyle::styleWithFillColour(pf::Color(QColor(Qt::green)), pf::Color(QColor(Qt::black)));
    EXPECT_TRUE(near->style()->isEqualToStyle(expected.get()));
    EXPECT_FALSE(shared->isEqualToStyle(expected.get()));
    // Nothing under the point: refused.
    EXPECT_FALSE(drop(pasteboard, QPointF(300, 200)));
    settle();
    // One undo puts near back on the shared style object itself.
    drawing->undoManager()->undo();
    EXPECT_EQ(near->style(), shared);
}

TEST_F(DrawingViewDropTest, AHiddenActiveLayerHandsNewObjectsToAVisibleLayerOrTheUserIsTold)
{
    auto hidden = std::make_shared<PWObjectDrawingLayer>();
    drawing->addLayer(hidden);
    drawing->setActiveLayer(hidden);
    hidden->setVisible(false);
    settle();
    auto dropped = std::make_shared<pf::Pasteboard>(QStringLiteral("view-test-objects"));
    // The dropped object is 10 x 20, so it can be centred on the drop point.
    ASSERT_TRUE(PWDrawableObjectPasteboard::writeObjects({PWDrawableShape::drawableShapeWithRect(QRectF(0, 0, 10, 20))},
                                                         *dropped));

    // A drop lands where it can be seen, at the point, and that layer becomes the active one.
    EXPECT_TRUE(drop(dropped, QPointF(300, 200)));
    EXPECT_EQ(hidden->countOfObjects(), 0);
    ASSERT_EQ(layer->countOfObjects(), 3);
    EXPECT_EQ(drawing->activeLayer(), layer);
    const QRectF placed = layer->objectInObjectsAtIndex(2)->bounds();
    EXPECT_NEAR(placed.center().x(), 300, 1.0);
    EXPECT_NEAR(placed.center().y(), 200, 1.0);

    // So does a paste.
    drawing->setActiveLayer(hidden);
    // The general pasteboard is shared with other code, so it is cleared at the end of the test.
    ASSERT_TRUE(PWDrawableObjectPasteboard::writeObjects(
        {PWDrawableShape::drawableShapeWithRect(QRectF(100, 100, 10, 20))}, *pf::Pasteboard::general()));
    auto pasteItem = pf::MenuItem::make(QStringLiteral("Paste"), QStringLiteral("paste:"));
    EXPECT_TRUE(view->validateMenuItem(*pasteItem));
    view->paste(QStringLiteral("Paste"));
    EXPECT_EQ(hidden->countOfObjects(), 0);
    EXPECT_EQ(layer->countOfObjects(), 4);
    EXPECT_TRUE(view->refusals.isEmpty());

    // A locked active layer takes nothing either: the topmost layer that can show them does.
    auto top = std::make_shared<PWObjectDrawingLayer>();
    drawing->addLayer(top);
    hidden->setVisible(true);
    layer->setLocked(true);
    ASSERT_EQ(drawing->activeLayer(), layer);
    EXPECT_TRUE(drop(dropped, QPointF(300, 200)));
    EXPECT_EQ(top->countOfObjects(), 1);
    EXPECT_EQ(hidden->countOfObjects(), 0);
    EXPECT_EQ(drawing->activeLayer(), top);

    // No layer can show them: nothing is added anywhere, and the user is told why.
    hidden->setVisible(false);
    top->setLocked(true);
    EXPECT_FALSE(drop(dropped, QPointF(300, 200)));
    view->paste(QStringLiteral("Paste"));
    // One refusal from the drop and one from the paste, each with the same message.
    EXPECT_EQ(view->refusals, QStringList(2, QStringLiteral("There is no layer to put the objects in.")));
    // The single object is the one the earlier drop put in top.
    EXPECT_EQ(hidden->countOfObjects() + top->countOfObjects(), 1);
    EXPECT_EQ(layer->countOfObjects(), 4);
    pf::Pasteboard::general()->clearContents();
}

// Text editing ----------------------------------------------------------------------------------

class DrawingViewTextTest : public DrawingViewTest {
protected:
    void SetUp() override
    {
        DrawingViewTest::SetUp();
        // A text box at 100..300 x 100..150 holding "Hello", added on top of the two rectangles.
        text = PWTextShape::textShapeWithRect(QRectF(100, 100, 200, 50), QStringLiteral("Hello"));
        layer->addObject(text);
        settle();
    }
    pf::Ref<PWTextShape> text;
};

TEST_F(DrawingViewTextTest, EditingPostsItsNotificationsAndCommitsOneUndoStep)
{
    Recorder recorder(view.get());
    ASSERT_TRUE(view->beginTextEditing(text.get()));
    // Both notifications are posted in this order, before editing begins.
    EXPECT_EQ(recorder.names, (QStringList{kPWDrawingViewWillBeginTextEditing, kPWDrawingViewDidBeginTextEditing}));
    ASSERT_TRUE(view->isEditingText());
    EXPECT_EQ(view->editedTextObject(), text.get());
    EXPECT_EQ(view->textEditor()->toPlainText(), QStringLiteral("Hello"));
    // The editor sits over the text box.
    EXPECT_TRUE(QRectF(view->textEditor()->geometry()).intersects(view->convertRectFromDrawing(text->bounds())));

    // Typed into the editor. endTextEditing copies it to the object, and settle closes the step
    // that the undo then reverts.
    view->textEditor()->setPlainText(QStringLiteral("Goodbye"));
    view->endTextEditing();
    EXPECT_FALSE(view->isEditingText());
    EXPECT_EQ(recorder.count(kPWDrawingViewDidEndTextEditing), 1);
    EXPECT_EQ(text->text(), QStringLiteral("Goodbye"));
    settle();
    drawing->undoManager()->undo();
    EXPECT_EQ(text->text(), QStringLiteral("Hello"));
}

TEST_F(DrawingViewTextTest, RefusesWhatItCannotEditAndSurvivesALostObject)
{
    Recorder recorder(view.get());
    // Near is not a text, null is nothing, and a locked text is refused. No notification is posted
    // for any of them.
    EXPECT_FALSE(view->beginTextEditing(near.get()));
    EXPECT_FALSE(view->beginTextEditing(nullptr));
    text->setLocked(true);
    EXPECT_FALSE(view->beginTextEditing(text.get()));
    EXPECT_TRUE(recorder.names.isEmpty());
    text->setLocked(false);

    ASSERT_TRUE(view->beginTextEditing(text.get()));
    view->textEditor()->setPlainText(QStringLiteral("lost"));
    // The edited object is removed while its editor is open. Ending must leave its text alone but
    // still post did-end once.
    layer->removeObject(text);
    view->endTextEditing();
    EXPECT_EQ(text->text(), QStringLiteral("Hello"));
    EXPECT_EQ(recorder.count(kPWDrawingViewDidEndTextEditing), 1);
}

TEST_F(DrawingViewTextTest, DoubleClickOpensTheEditorAndEscapeCommits)
{
    const QPointF inside = windowPoint(QPointF(150, 120));
    // A click count of 2 at drawing (150,120), inside the text box.
    view->mouseDown(pf::Event::mouseEvent(pf::LeftMouseDown, inside, 0, 0, 0, 0, 2, 1));
    ASSERT_TRUE(view->isEditingText());
    view->textEditor()->setPlainText(QStringLiteral("Typed"));
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // Escape ends editing and keeps what was typed, rather than discarding it.
    QApplication::sendEvent(view->textEditor(), &escape);
    QCoreApplication::processEvents();
    EXPECT_FALSE(view->isEditingText());
    EXPECT_EQ(text->text(), QStringLiteral("Typed"));
}

TEST_F(DrawingViewTextTest, TheTextToolEditsTheTextUnderAClick)
{
    // The creation setting is class-wide, so it is saved here and restored at the end.
    const bool saved = PWTextShape::startEditingOnObjectCreation();
    PWTextShape::setStartEditingOnObjectCreation(true);
    const int before = int(layer->countOfObjects());
    view->toolController()->setCurrentTool(PWDrawingTool::drawingToolWithName(kPWTextToolName));
    const QPointF inside = windowPoint(QPointF(150, 120));
    // A text-tool click on an existing text edits that text. The object count must not change.
    view->mouseDown(pf::Event::mouseEvent(pf::LeftMouseDown, inside, 0, 0, 0, 0, 1, 1));
    view->mouseUp(pf::Event::mouseEvent(pf::LeftMouseUp, inside, 0, 0, 0, 0, 1, 0));
    settle();
    EXPECT_EQ(int(layer->countOfObjects()), before);
    ASSERT_TRUE(view->isEditingText());
    EXPECT_EQ(view->editedTextObject(), text.get());
    EXPECT_TRUE(layer->isSelectedObject(text.get()));
    view->textEditor()->setPlainText(QStringLiteral("Edited"));
    view->endTextEditing();
    EXPECT_EQ(text->text(), QStringLiteral("Edited"));

    // A locked text is left alone: the click makes a new text as anywhere else.
    text->setLocked(true);
    view->mouseDown(pf::Event::mouseEvent(pf::LeftMouseDown, inside, 0, 0, 0, 0, 1, 1));
    view->mouseUp(pf::Event::mouseEvent(pf::LeftMouseUp, inside, 0, 0, 0, 0, 1, 0));
    settle();
    EXPECT_NE(view->editedTextObject(), text.get());
    EXPECT_EQ(int(layer->countOfObjects()), before + 1);
    // The new text's editor is closed before the tool is switched back.
    view->endTextEditing();
    view->toolController()->setCurrentTool(PWDrawingTool::selectionTool());
    PWTextShape::setStartEditingOnObjectCreation(saved);
}

// A text made by a tool and typed into at once: its creation and typing are one undo step, and a
// text left empty leaves neither an object nor a step.
TEST_F(DrawingViewTextTest, NewTextLeftEmptyIsNotCreated)
{
    const bool saved = PWTextShape::startEditingOnObjectCreation();
    PWTextShape::setStartEditingOnObjectCreation(true);
    // One way to make a text: the tool, whether the pointer drags, what is typed, and how editing
    // ends.
    struct Case {
        const char* label;
        QString tool;
        bool dragged;
        QString typed;
        bool escape; // ends by the Escape key, else by a click elsewhere
    };
    const Case cases[] = {
        {"text, click, Escape", kPWTextToolName, false, QString(), true},
        {"text path, drag, click away", kPWTextPathToolName, true, QString(), false},
        {"text, typed", kPWTextToolName, false, QStringLiteral("Hi"), true},
        {"text path, typed", kPWTextPathToolName, true, QStringLiteral("Road"), false},
    };
    RVUndoManager* undo = drawing->undoManager();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The undo stack is cleared so the checks below see only this case's steps.
        undo->removeAllActions();
        const int before = int(layer->countOfObjects());
        view->toolController()->setCurrentTool(PWDrawingTool::drawingToolWithName(c.tool));
        const QPointF from = windowPoint(QPointF(320, 250));
        const QPointF to = c.dragged ? windowPoint(QPointF(420, 260)) : from;
        view->mouseDown(pf::Event::mouseEvent(pf::LeftMouseDown, from, 0, 0, 0, 0, 1, 1));
        if (c.dragged)
            view->mouseDragged(pf::Event::mouseEvent(pf::LeftMouseDragged, to, 0, 0, 0, 0, 1, 1));
        view->mouseUp(pf::Event::mouseEvent(pf::LeftMouseUp, to, 0, 0, 0, 0, 1, 0));
        settle();
        // The object exists while it is being edited, before anything is typed.
        EXPECT_EQ(int(layer->countOfObjects()), before + 1);
        ASSERT_TRUE(view->isEditingText());
        if (!c.typed.isEmpty())
            view->textEditor()->setPlainText(c.typed);
        if (c.escape) {
            QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(view->textEditor(), &escape);
            QCoreApplication::processEvents();
        } else {
            view->toolController()->setCurrentTool(PWDrawingTool::selectionTool());
            // (560,20) lies clear of near, far and the text, so the click only ends editing.
            const QPointF away = windowPoint(QPointF(560, 20));
            view->mouseDown(pf::Event::mouseEvent(pf::LeftMouseDown, away, 0, 0, 0, 0, 1, 1));
            view->mouseUp(pf::Event::mouseEvent(pf::LeftMouseUp, away, 0, 0, 0, 0, 1, 0));
        }
        settle();
        EXPECT_FALSE(view->isEditingText());
        // An empty text must vanish together with any undo step for it.
        if (c.typed.isEmpty()) {
            EXPECT_EQ(int(layer->countOfObjects()), before);
            EXPECT_FALSE(undo->canUndo()) << qPrintable(undo->dumpState());
            continue;
        }
        ASSERT_EQ(int(layer->countOfObjects()), before + 1);
        // Creation and typing make exactly one step, whose name starts with "New".
        ASSERT_EQ(undo->numberOfUndoActions(), 1) << qPrintable(undo->dumpState());
        EXPECT_FALSE(undo->undoActionName().isEmpty());
        EXPECT_TRUE(undo->undoActionName().startsWith(QStringLiteral("New"))) << qPrintable(undo->undoActionName());
        undo->undo();
        EXPECT_EQ(int(layer->countOfObjects()), before);
        // Redo brings the object back holding what was typed.
        undo->redo();
        ASSERT_EQ(int(layer->countOfObjects()), before + 1);
        const auto made = layer->objectInObjectsAtIndex(before);
        const QString text = made->valueForKey(QStringLiteral("text")).toString();
        EXPECT_EQ(text, c.typed);
        undo->undo(); // leaves the fixture's layer as it was
    }
    view->toolController()->setCurrentTool(PWDrawingTool::selectionTool());
    PWTextShape::setStartEditingOnObjectCreation(saved);
}

// A text made by a click grows with what is typed, so a large heading stays on one line in a
// box that holds it; a box the user dragged keeps its width and wraps the words.
TEST_F(DrawingViewTextTest, ClickedTextGrowsWithTypingAndADraggedBoxKeepsItsWidth)
{
    const bool saved = PWTextShape::startEditingOnObjectCreation();
    PWTextShape::setStartEditingOnObjectCreation(true);
    const QString heading = QStringLiteral("SUMMER FAIR 2026");
    for (const bool dragged : {false, true}) {
        SCOPED_TRACE(dragged ? "dragged box" : "click");
        view->toolController()->setCurrentTool(PWDrawingTool::drawingToolWithName(kPWTextToolName));
        // A plain click at (40,150), or a drag to (240,190) that makes a box 200 wide.
        const QPointF from = windowPoint(QPointF(40, 150));
        const QPointF to = dragged ? windowPoint(QPointF(240, 190)) : from;
        view->mouseDown(pf::Event::mouseEvent(pf::LeftMouseDown, from, 0, 0, 0, 0, 1, 1));
        if (dragged)
            view->mouseDragged(pf::Event::mouseEvent(pf::LeftMouseDragged, to, 0, 0, 0, 0, 1, 1));
        view->mouseUp(pf::Event::mouseEvent(pf::LeftMouseUp, to, 0, 0, 0, 0, 1, 0));
        settle();
        ASSERT_TRUE(view->isEditingText());
        auto made = std::dynamic_pointer_cast<PWTextShape>(layer->objectInObjectsAtIndex(layer->countOfObjects() - 1));
        ASSERT_TRUE(made);
        const QSizeF box = made->size();
        // The box's top-left in drawing coordinates, used to check that growth stays anchored
        // there.
        const QPointF topLeft = pwtext::boxTransform(*made).map(QPointF(0, 0));
        if (!dragged) {
            // The editor widens with a line longer than the box instead of wrapping it.
            view->textEditor()->setPlainText(heading + QLatin1Char(' ') + heading + QLatin1Char(' ') + heading);
            EXPECT_EQ(view->textEditor()->document()->lineCount(), 1);
            EXPECT_GE(view->textEditor()->width(), view->textEditor()->document()->idealWidth());
            EXPECT_GT(view->textEditor()->width(), view->convertRectFromDrawing(QRectF(QPointF(), box)).width());
        }
        // Typed as the keyboard types it: into the editor, which commits when editing ends.
        view->textEditor()->setPlainText(heading);
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(view->textEditor(), &escape);
        QCoreApplication::processEvents();
        settle();
        // Then made 96 pt, as the text inspector does it: the typed runs and the text's font.
        made->convertRunFonts([](QFont font) {
            font.setPointSizeF(96);
            return font;
        });
        // A text with an adornment takes the size there; otherwise the object's text attributes
        // carry it.
        if (const pf::Ref<PWTextAdornment> adornment = made->textAdornment())
            adornment->setFontSize(96);
        else
            made->setTextAttributes({{kPWTextFontSizeAttribute, 96.0}});
        settle();
        ASSERT_EQ(made->text(), heading);
        ASSERT_EQ(made->textFormat().font.pointSizeF(), 96.0);
        const PWTextLayout laidOut = pwtext::layoutForObject(made->text(), made->textFormat(), *made);
        if (dragged) {
            // The dragged box keeps its 200 width, so a 96 pt heading wraps into 3 lines.
            EXPECT_DOUBLE_EQ(made->size().width(), 200.0);
            EXPECT_EQ(laidOut.lineCount(), 3);
        } else {
            EXPECT_EQ(laidOut.lineCount(), 1);
            // At 96 pt the heading is over 600 wide on one line, and the clicked box must grow to
            // hold it.
            EXPECT_GT(laidOut.textWidth(), 600.0);
            EXPECT_GE(made->size().width(), laidOut.textWidth());
            EXPECT_FALSE(laidOut.overflowsBox());
            EXPECT_GE(made->size().height(), laidOut.textHeight());
            // The height fits the laid-out text to within one point.
            EXPECT_LT(made->size().height(), laidOut.textHeight() + 1.0);
            // It grew from where it was clicked.
            const QPointF grownTopLeft = pwtext::boxTransform(*made).map(QPointF(0, 0));
            EXPECT_NEAR(grownTopLeft.x(), topLeft.x(), 1e-6);
            EXPECT_NEAR(grownTopLeft.y(), topLeft.y(), 1e-6);
        }
    }
    view->toolController()->setCurrentTool(PWDrawingTool::selectionTool());
    PWTextShape::setStartEditingOnObjectCreation(saved);
}

// Printing ---------------------------------------------------------------------------------------

TEST_F(DrawingViewTest, CropMarksDrawOutsideThePageContent)
{
    // Renders the page border with the given crop-mark kind onto 400 x 300 white paper, with the
    // page content at 100,100 and 200 x 100. It returns the number of pixels darker than 200 grey
    // and how many of those fall inside the content.
    auto darkPixels = [&](int kind) {
        view->setPrintCropMarkKind(kind);
        QImage paper(400, 300, QImage::Format_ARGB32);
        paper.fill(Qt::white);
        {
            QPainter painter(&paper);
            painter.setRenderHint(QPainter::Antialiasing, false);
            pf::GraphicsContextScope scope(painter, true, false);
            view->beginPageInRect(QRectF(0, 0, 200, 100), QPointF(100, 100));
            view->drawPageBorderWithSize(QSizeF(400, 300));
        }
        int dark = 0, inside = 0;
        for (int y = 0; y < paper.height(); ++y)
            for (int x = 0; x < paper.width(); ++x)
                if (qGray(paper.pixel(x, y)) < 200) {
                    ++dark;
                    if (QRect(100, 100, 200, 100).contains(x, y))
                        ++inside;
                }
        return std::pair{dark, inside};
    };
    // Kind 0 draws nothing. Kinds 1 and 2 must draw marks, all of them outside the content.
    EXPECT_EQ(darkPixels(0).first, 0);
    const auto corners = darkPixels(1);
    EXPECT_GT(corners.first, 0);
    EXPECT_EQ(corners.second, 0);
    const auto edges = darkPixels(2);
    EXPECT_GT(edges.first, 0);
    EXPECT_EQ(edges.second, 0);
    // An unknown kind falls back to 0.
    view->setPrintCropMarkKind(7);
    EXPECT_EQ(view->printCropMarkKind(), 0);
}

} // namespace
