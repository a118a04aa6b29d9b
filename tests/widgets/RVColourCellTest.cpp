/*
 * Tests the colour cell, its swatch-picker tracking and the colour pop-up menu view. Tracking
 * reads the events that follow the press from the shared event queue. Tests therefore empty the
 * queue, post drags and a mouse-up converted with inPicker, then call trackMouse or
 * trackMenuWithEvent. The picked colour is compared with colorForSwatch on a separate 225-point
 * picker. The pop-up fixture shows the view in a window, and its TearDown deactivates every well,
 * orders the shared colour panel out and empties the queue.
 */
#include "widgets/RVColourCell.h"
#include "widgets/RVColorWell.h"
#include "widgets/RVColourPickerView.h"
#include "widgets/RVColourPopUpMenuView.h"

#include "WidgetTestSupport.h"
#include "tests/support/NotificationRecorder.h"
#include "tests/support/TestSupport.h"

#include "platform/ui/ColorPanel.h"
#include "platform/ui/EventQueue.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewDelegate.h"
#include "platform/ui/Window.h"

#include <gtest/gtest.h>

namespace {

using widgettest::mouse;

// The picker pops up in its own window: 225 points square, y up from its bottom edge, so a
// point (x, y) of the flipped picker is (x, 225 - y) there.
QPointF inPicker(QPointF point)
{
    // For example, the picker point (20, 5) becomes (20, 220).
    return QPointF(point.x(), 225 - point.y());
}

void postToPicker(int type, QPointF pickerPoint, double timestamp, unsigned flags = 0)
{
    pf::EventQueue::shared().postEvent(mouse(type, inPicker(pickerPoint), flags, timestamp), false);
}

TEST(ColourCell, BarGeometryFollowsTheFrame)
{
    struct Case {
        QRectF frame;
        QRectF bar;
    };
    // The bar starts 4 points in from the frame's left edge. It is 32 wide but narrows to 22 in a
    // 30-wide frame, and its height and y change with the frame height.
    for (const Case c : {Case{{0, 0, 100, 20}, {4, 1, 32, 18}}, Case{{0, 0, 100, 30}, {4, 5, 32, 20}},
                         Case{{10, 50, 30, 24}, {14, 51, 22, 22}}, Case{{0, 0, 40, 25}, {4, 5, 32, 15}}})
        EXPECT_EQ(RVColourCell::colourRectForFrame(c.frame), c.bar) << c.frame.width() << "x" << c.frame.height();
}

TEST(ColourCell, ValuesCopiesAndTheColourShownWhileHighlighted)
{
    RVColourCell cell;
    cell.setEnabled(false);
    // Setting a value turns the cell on again even though it was disabled just before.
    cell.setObjectValue(pf::toVariant(std::make_shared<pf::Color>(pf::Color::red())));
    EXPECT_TRUE(cell.isEnabled());
    EXPECT_EQ(cell.colorValue(), pf::Color::red());
    EXPECT_EQ(*pf::objectCast<pf::Color>(cell.objectValue()), pf::Color::red());
    cell.setMenuEnabled(true);
    cell.setState(pf::ControlState::On);
    // Highlighted before the picker reported anything: the cell's own colour.
    EXPECT_EQ(cell.shownColour(), pf::Color::red());
    RVColourCell::setTrackingColour(pf::Color::blue());
    // Once a tracking colour is set, a highlighted cell shows it instead of its own colour.
    EXPECT_EQ(cell.shownColour(), pf::Color::blue());
    // The static tracking colour is reset to an invalid colour so that later tests do not see
    // blue.
    RVColourCell::setTrackingColour(pf::Color());
    auto copy = std::dynamic_pointer_cast<RVColourCell>(cell.copyCell());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->colorValue(), pf::Color::red());
    EXPECT_TRUE(copy->menuEnabled());
    // A copy keeps the colour, the menu flag and the highlight.
    EXPECT_TRUE(copy->isColourHighlighted());
    cell.setObjectValue(QVariant());
    EXPECT_FALSE(cell.colorValue().isValid());
    EXPECT_FALSE(cell.objectValue().isValid());
}

class Refusing
    : public pf::TableViewDelegate
    , public RVColourCellDelegate {
public:
    // The row is recorded and tracking is refused, so the test can see that the table's delegate
    // was asked.
    bool colourCellShouldBeginTrackingInRow(RVColourCell&, int row) override
    {
        rows.append(row);
        return false;
    }
    QList<int> rows;
};

TEST(ColourCell, PicksFromTheSwatchesUnderTheCell)
{
    // Leftover events would feed the tracking loop, so the queue is emptied first.
    pf::EventQueue::shared().discardEvents(pf::kAnyEventMask);
    pf::View host(QRectF(0, 0, 200, 100));
    RVColourCell cell;
    cell.setColorValue(pf::Color::red());
    const QRectF frame(0, 0, 100, 20);
    const double t0 = pf::Event::now();
    const pf::Event press = mouse(pf::LeftMouseDown, QPointF(5, 5), 0, t0);

    // Refused without a menu, for a double click, or by the host's delegate.
    EXPECT_FALSE(cell.trackMouse(press, frame, &host, true));
    cell.setMenuEnabled(true);
    EXPECT_FALSE(cell.trackMouse(mouse(pf::LeftMouseDown, QPointF(5, 5), 0, t0, 2), frame, &host, true));
    pf::TableView table;
    Refusing refusing;
    table.setDelegate(&refusing);
    EXPECT_FALSE(cell.trackMouse(press, frame, &table, true));
    // The table's delegate was asked once and refused.
    EXPECT_EQ(refusing.rows.size(), 1);
    EXPECT_FALSE(RVColourCell::isTrackingInProgress());

    // These are posted before trackMouse, with times after the press, so tracking reads them as
    // the drag that follows the press.
    postToPicker(pf::LeftMouseDragged, QPointF(20, 5), t0 + 0.1);
    postToPicker(pf::LeftMouseDragged, QPointF(35, 20), t0 + 0.2);
    postToPicker(pf::LeftMouseUp, QPointF(35, 20), t0 + 0.5);
    EXPECT_TRUE(cell.trackMouse(press, frame, &host, true));
    RVColourPickerView reference(QRectF(0, 0, 225, 225));
    // The release at picker point (35, 20) picks swatch (2, 1).
    EXPECT_EQ(cell.colorValue(), reference.colorForSwatch(2, 1));
    // After tracking, the highlight, the tracking colour and the in-progress flag are all cleared.
    EXPECT_FALSE(cell.isColourHighlighted());
    EXPECT_FALSE(RVColourCell::trackingColour().isValid());
    EXPECT_FALSE(RVColourCell::isTrackingInProgress());

    // Off every swatch the picker offers the cell's own colour.
    postToPicker(pf::LeftMouseUp, QPointF(300, 300), pf::Event::now() + 0.5);
    const pf::Color before = cell.colorValue();
    // The release at (300, 300) falls outside the 225-point picker, so the cell keeps its colour.
    EXPECT_TRUE(cell.trackMouse(mouse(pf::LeftMouseDown, inPicker(QPointF(300, 300))), frame, &host, true));
    EXPECT_EQ(cell.colorValue(), before);
}

class PopUpMenuView : public ::testing::Test {
protected:
    void SetUp() override
    {
        pf::EventQueue::shared().discardEvents(pf::kAnyEventMask);
        root = new pf::View(QRectF(0, 0, 200, 100));
        view = new RVColourPopUpMenuView(QRectF(10, 10, 40, 28));
        root->addSubview(view);
        window.setContentView(root);
        window.setFrame(QRectF(100, 100, 200, 100));
        window.show();
    }
    void TearDown() override
    {
        // An active proxy well would otherwise carry into the next test.
        pf::ColorWell::deactivateAll();
        // Selecting the cell shows the shared colour panel, which outlives the test: left up,
        // later tests would find it over their windows (a palette over the canvas).
        pf::ColorPanel::shared()->orderOut();
        pf::EventQueue::shared().discardEvents(pf::kAnyEventMask);
    }
    pf::Event at(int type, unsigned flags = 0, double timestamp = pf::Event::now())
    {
        // The point (20, 14) is the middle of the 40 × 28 view, converted to window coordinates.
        return mouse(type, view->convertPointToView(QPointF(20, 14), nullptr), flags, timestamp, 1, &window);
    }
    void quickClick()
    {
        // Down and up come with no delay between them, so this counts as a click and not a hold
        // that opens the menu.
        view->mouseDown(at(pf::LeftMouseDown));
        view->mouseUp(at(pf::LeftMouseUp));
    }
    pf::Window window;
    pf::View* root = nullptr;
    RVColourPopUpMenuView* view = nullptr;
};

TEST_F(PopUpMenuView, AQuickClickTogglesEditingInTheColourPanel)
{
    EXPECT_EQ(view->color(), pf::Color::grey());
    quickClick();
    EXPECT_TRUE(view->selected());
    EXPECT_TRUE(view->proxyWell()->isActive());
    EXPECT_TRUE(pf::ColorWell::activeWells().contains(view->proxyWell()));
    // The menu that was due never opens once the button is up.
    EXPECT_FALSE(quillory::test::waitUntil([&] { return view->isMenuPoppedUp(); }, 400));

    // The view keeps only the raw pointer, so the shared_ptr keeps the recorder alive for the
    // whole test.
    auto recorder = std::make_shared<widgettest::ActionRecorder>();
    view->setTarget(recorder.get());
    view->setAction(QStringLiteral("record:"));
    // The panel's choice reaches the view through its proxy well, and the view sends its action
    // once.
    pf::ColorPanel::shared()->userChoseColor(pf::Color::blue());
    EXPECT_EQ(view->color(), pf::Color::blue());
    EXPECT_EQ(recorder->count(), 1);

    quickClick();
    // A second click deselects the view and lets the panel go.
    EXPECT_FALSE(view->selected());
    EXPECT_FALSE(view->proxyWell()->isActive());
}

TEST_F(PopUpMenuView, AnotherWellTakingThePanelDeselectsIt)
{
    NotificationRecorder notes(view->proxyWell());
    quickClick();
    RVColorWell other;
    // Activating another well takes the panel from the proxy, which posts at least one
    // deactivation notice.
    other.activate(true);
    EXPECT_FALSE(view->selected());
    EXPECT_GE(notes.count(kRVColorWellDeactivated), 1);
    // Deactivating the other well keeps it from holding the panel after the test.
    other.deactivate();
}

TEST_F(PopUpMenuView, WithoutTransparencyColoursAreOpaqueAndThePanelHidesOpacity)
{
    view->setDisallowsTransparency(true);
    view->setColor(pf::Color(1, 0, 0, 0.5));
    // Without transparency, a colour set with alpha 0.5 is stored with alpha 1.
    EXPECT_DOUBLE_EQ(view->color().alphaComponent(), 1.0);
    pf::ColorPanel::shared()->setShowsAlpha(true);
    view->setSelected(true);
    EXPECT_FALSE(pf::ColorPanel::shared()->showsAlpha());
    view->setSelected(false);
    // Deselecting puts back the panel's earlier opacity setting.
    EXPECT_TRUE(pf::ColorPanel::shared()->showsAlpha());
}

TEST_F(PopUpMenuView, DisablingOrDestroyingItLetsThePanelGo)
{
    view->setSelected(true);
    view->setEnabled(false);
    // Disabling the view also deselects it.
    EXPECT_FALSE(view->selected());
    view->setEnabled(true);
    view->setSelected(true);
    QPointer<RVColorWell> proxy = view->proxyWell();
    delete view;
    // Deleting the view destroys its proxy well, so no well stays active and the panel has no
    // receiver owner left.
    EXPECT_TRUE(proxy.isNull());
    EXPECT_TRUE(pf::ColorWell::activeWells().isEmpty());
    EXPECT_EQ(pf::ColorPanel::shared()->colorReceiverOwner(), nullptr);
}

TEST_F(PopUpMenuView, HoldingOptionOpensThePickerOnTheWheel)
{
    view->setColor(pf::Color::red());
    const double t0 = pf::Event::now();
    // The middle of the wheel: no saturation.
    postToPicker(pf::LeftMouseDragged, QPointF(112.5, 112.5), t0 + 0.2);
    // The centre point 112.5 is half of the 225-point picker.
    postToPicker(pf::LeftMouseUp, QPointF(112.5, 112.5), t0 + 0.5);
    // The option key is held at the press, so the wheel opens instead of the swatches.
    view->trackMenuWithEvent(at(pf::LeftMouseDown, pf::AlternateKeyMask, t0));
    EXPECT_NEAR(view->color().saturationComponent(), 0.0, 0.01);
    EXPECT_NEAR(view->color().brightnessComponent(), 1.0, 0.01);
    EXPECT_FALSE(view->isHighlighted());
    // After tracking, the view is neither highlighted nor showing its menu.
    EXPECT_FALSE(view->isMenuPoppedUp());

    view->setColor(pf::Color::red());
    postToPicker(pf::LeftMouseDragged, QPointF(112.5, 112.5), t0 + 1.2);
    postToPicker(pf::LeftMouseUp, QPointF(112.5, 112.5), t0 + 1.5);
    // Without option the same point falls on swatches, so it picks swatch (8, 8). The later
    // timestamps keep these events after this press.
    view->trackMenuWithEvent(at(pf::LeftMouseDown, 0, t0 + 1.0));
    RVColourPickerView reference(QRectF(0, 0, 225, 225));
    EXPECT_EQ(view->color(), reference.colorForSwatch(8, 8));
}

} // namespace
