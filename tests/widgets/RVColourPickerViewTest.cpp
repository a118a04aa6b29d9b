/*
 * Tests for the colour picker view, which offers a hue and saturation wheel at an adjustable
 * brightness and a grid of fixed swatches. The fixture sends each action to a recorder, so the
 * tests can count how often the picker reports a change. Together the tests pin down the swatch
 * grid geometry, the wheel's mapping between points and colours, the fallback colour for no
 * selection, scroll-wheel brightness and mouse tracking in both modes. Mouse events are built in
 * window coordinates and converted into the view, so hit points match what a user click would
 * produce.
 */
#include "widgets/RVColourPickerView.h"

#include "WidgetTestSupport.h"

#include "platform/graphics/ColorList.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using widgettest::mouse;

class ColourPicker : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Every reported change reaches the recorder, whose count the tests compare after each
        // gesture.
        picker.setTarget(recorder.get());
        picker.setAction(QStringLiteral("record:"));
        // Turned off before any test draws or tracks, so only the colour area is in play.
        picker.setShowsInfo(false);
    }
    // A parentless flipped view: window coordinates have y up from the frame's bottom.
    pf::Event at(int type, QPointF point, unsigned flags = 0)
    {
        // Converting from window coordinates with a null view lets tests give points as a window
        // would deliver them.
        return mouse(type, picker.convertPointToView(point, nullptr), flags);
    }
    pf::Ref<widgettest::ActionRecorder> recorder = std::make_shared<widgettest::ActionRecorder>();
    // A 225-point square: 16 swatches at a 14-point pitch fill 224 points, and the wheel is
    // centred at 112.5.
    RVColourPickerView picker{QRectF(0, 0, 225, 225)};
};

TEST_F(ColourPicker, StartsOnTheWheelWithGreyAsTheUndefinedColour)
{
    EXPECT_EQ(picker.mode(), RVColourPickerView::SpectrumMode);
    // (-1, -1) is the picker's marker for no selection.
    EXPECT_EQ(picker.selection(), QPointF(-1, -1));
    EXPECT_EQ(picker.colorForUndefinedSelection(), pf::Color::grey());
    EXPECT_NEAR(picker.brightness(), 0.5, 1e-4);
}

TEST_F(ColourPicker, SwatchGeometry)
{
    struct Case {
        int x, y;
        QRectF rect;
    };
    // Drawing rects sit 1 point into each 14-point cell and are 13 wide: for column 2, row 3 that
    // is 1 + 2 × 14 = 29 and 1 + 3 × 14 = 43.
    for (const Case c : {Case{0, 0, QRectF(1, 1, 13, 13)}, Case{1, 0, QRectF(15, 1, 13, 13)},
                         Case{2, 3, QRectF(29, 43, 13, 13)}, Case{15, 15, QRectF(211, 211, 13, 13)}})
        EXPECT_EQ(picker.swatchDrawingRect(c.x, c.y), c.rect) << c.x << "," << c.y;
    picker.setMode(RVColourPickerView::SwatchMode);
    // The swatch's own rect covers the whole 14-point cell, unlike the 13-point drawing rect
    // above.
    EXPECT_EQ(picker.rectForSwatch(QPointF(2, 3)), QRectF(29, 43, 14, 14));
    struct Hit {
        QPointF point;
        QPointF swatch;
    };
    // 14.1 and 28.2 fall in column 1 and row 2; 224 still hits the last swatch, while x = 225 or y
    // = -1 lies outside and gives no swatch.
    for (const Hit h : {Hit{{224, 224}, {15, 15}}, Hit{{0, 0}, {0, 0}}, Hit{{14.1, 28.2}, {1, 2}},
                        Hit{{225, 10}, {-1, -1}}, Hit{{10, -1}, {-1, -1}}})
        EXPECT_EQ(picker.swatchAtPoint(h.point), h.swatch) << h.point.x() << "," << h.point.y();
}

TEST_F(ColourPicker, SwatchesRepeatTheListInOrder)
{
    const pf::Ref<pf::ColorList> list = RVColourPickerView::swatchList();
    ASSERT_TRUE(list);
    const QStringList keys = list->allKeys();
    // The 16 × 16 grid has 256 cells but the list only 216 colours, so the grid wraps around.
    ASSERT_EQ(keys.size(), 216);
    EXPECT_EQ(picker.colorForSwatch(0, 0), list->colorWithKey(keys[0]));
    // Cells count row by row: 13 × 16 + 7 = 215 is the last key, and cell 216 at (8, 13) starts
    // again at key 0; (15, 15) is cell 255, key 39.
    EXPECT_EQ(picker.colorForSwatch(7, 13), list->colorWithKey(keys[215]));
    EXPECT_EQ(picker.colorForSwatch(8, 13), list->colorWithKey(keys[0]));
    EXPECT_EQ(picker.colorForSwatch(15, 15), list->colorWithKey(keys[255 - 216]));
}

TEST_F(ColourPicker, WheelMapsHueToAngleAndSaturationToRadius)
{
    // Full brightness, so every wheel point can be checked against brightness 1.
    picker.setBrightness(1.0);
    const QPointF c = picker.wheelCentre();
    const double r = picker.wheelRadius();
    EXPECT_EQ(c, QPointF(112.5, 112.5));
    // The radius is 4 points less than half the width, leaving a margin around the wheel.
    EXPECT_FLOAT_EQ(r, 108.5f);
    struct Case {
        QPointF offset;
        double hue, saturation;
    };
    // Flipped: up the screen is negative y, and hue grows anticlockwise.
    for (const Case k : {Case{{r, 0}, 0.0, 1.0}, Case{{0, -r}, 0.25, 1.0}, Case{{-r / 2, 0}, 0.5, 0.5},
                         Case{{0, r / 4}, 0.75, 0.25}}) {
        const pf::Color colour = picker.colorForSpectrumPoint(c + k.offset);
        // Hue is circular, so 0 and 1 are the same red; taking the shorter way round accepts
        // either.
        const double turn = std::fabs(colour.hueComponent() - k.hue);
        EXPECT_NEAR(std::min(turn, 1.0 - turn), 0.0, 1e-3) << k.offset.x() << "," << k.offset.y();
        EXPECT_NEAR(colour.saturationComponent(), k.saturation, 1e-3);
        EXPECT_NEAR(colour.brightnessComponent(), 1.0, 1e-3);
    }
    EXPECT_TRUE(picker.pointIsInColourwheel(c + QPointF(r, 0)));
    // The edge at exactly the radius is inside; half a point further is outside, and points there
    // give the undefined colour.
    EXPECT_FALSE(picker.pointIsInColourwheel(c + QPointF(r + 0.5, 0)));
    EXPECT_EQ(picker.colorForSpectrumPoint(c + QPointF(r + 1, 0)), picker.colorForUndefinedSelection());
}

TEST_F(ColourPicker, ColoursRoundTripThroughTheWheel)
{
    // The wheel's brightness matches the colours' 0.8, so hue and saturation alone must carry each
    // colour there and back.
    picker.setBrightness(0.8);
    for (const pf::Color& colour : {pf::Color::withHue(0.1, 0.9, 0.8), pf::Color::withHue(0.6, 0.3, 0.8),
                                    pf::Color::withHue(0.95, 1.0, 0.8), pf::Color(0.2, 0.4, 0.8)}) {
        const pf::Color back = picker.colorForSpectrumPoint(picker.pointForSpectrumColor(colour));
        EXPECT_NEAR(back.redComponent(), colour.redComponent(), 0.01) << colour.hexString().toStdString();
        EXPECT_NEAR(back.greenComponent(), colour.greenComponent(), 0.01) << colour.hexString().toStdString();
        EXPECT_NEAR(back.blueComponent(), colour.blueComponent(), 0.01) << colour.hexString().toStdString();
    }
}

TEST_F(ColourPicker, AColourWithoutComponentsStandsAsGrey)
{
    picker.setColorForUndefinedSelection(pf::Color::red());
    // Setting the undefined colour also moves the wheel's brightness to that colour's brightness,
    // 1 for red.
    EXPECT_DOUBLE_EQ(picker.brightness(), 1.0);
    picker.setColorForUndefinedSelection(pf::Color());
    EXPECT_EQ(picker.colorForUndefinedSelection(), pf::Color::grey());
    QImage tile(2, 2, QImage::Format_ARGB32);
    tile.fill(Qt::red);
    // A pattern colour has no hue or brightness, so it falls back to grey as an empty colour does.
    picker.setColorForUndefinedSelection(pf::Color::patternWithImage(tile));
    EXPECT_EQ(picker.colorForUndefinedSelection(), pf::Color::grey());
    EXPECT_NEAR(picker.brightness(), 0.5, 1e-4);
    picker.setMode(RVColourPickerView::SwatchMode);
    // In swatch mode with no swatch selected, the picked colour is the undefined colour.
    EXPECT_EQ(picker.color(), pf::Color::grey());
}

TEST_F(ColourPicker, TheScrollWheelChangesTheWheelsBrightness)
{
    picker.setBrightness(1.0);
    recorder->senders.clear();
    pf::Event scroll = mouse(pf::ScrollWheel, QPointF(10, 10));
    scroll.deltaY = 15;
    picker.scrollWheel(scroll);
    // A delta of 15 lowers brightness by 0.1, so the step is delta / 150.
    EXPECT_NEAR(picker.brightness(), 0.9, 1e-6);
    EXPECT_EQ(recorder->count(), 1);
    scroll.deltaY = -300;
    // -300 would raise brightness by 2; it stops at 1.0.
    picker.scrollWheel(scroll);
    EXPECT_DOUBLE_EQ(picker.brightness(), 1.0);
    // Already at 1.0, this scroll changes nothing and sends no action, so the count stays at 2.
    picker.scrollWheel(scroll);
    EXPECT_EQ(recorder->count(), 2);
    scroll.deltaY = 1000;
    picker.scrollWheel(scroll);
    // 1000 would lower it by about 6.7; it stops at 0.0 and reports a third change.
    EXPECT_DOUBLE_EQ(picker.brightness(), 0.0);
    picker.setMode(RVColourPickerView::SwatchMode);
    scroll.deltaY = -15;
    // Swatch mode ignores the scroll wheel: brightness stays 0.0 and no action is sent.
    picker.scrollWheel(scroll);
    EXPECT_DOUBLE_EQ(picker.brightness(), 0.0);
    EXPECT_EQ(recorder->count(), 3);
}

TEST_F(ColourPicker, OptionShowsTheOtherModeWhileHeld)
{
    picker.setMode(RVColourPickerView::SwatchMode);
    pf::Event flags = mouse(pf::FlagsChanged, QPointF());
    flags.modifierFlags = pf::AlternateKeyMask;
    // Holding the option key flips the mode from either side, and releasing it restores the mode
    // set before.
    picker.flagsChanged(flags);
    EXPECT_EQ(picker.mode(), RVColourPickerView::SpectrumMode);
    flags.modifierFlags = 0;
    picker.flagsChanged(flags);
    EXPECT_EQ(picker.mode(), RVColourPickerView::SwatchMode);
    picker.setMode(RVColourPickerView::SpectrumMode);
    flags.modifierFlags = pf::AlternateKeyMask;
    picker.flagsChanged(flags);
    EXPECT_EQ(picker.mode(), RVColourPickerView::SwatchMode);
}

TEST_F(ColourPicker, DraggingOverSwatchesReportsEachNewSwatch)
{
    picker.setMode(RVColourPickerView::SwatchMode);
    // The press selects a swatch and reports it; the small drag after stays on that swatch, so
    // only the later move to another swatch adds a second report.
    picker.mouseDown(at(pf::LeftMouseDown, QPointF(20, 5)));
    picker.mouseDragged(at(pf::LeftMouseDragged, QPointF(25, 8)));
    picker.mouseDragged(at(pf::LeftMouseDragged, QPointF(224, 224)));
    EXPECT_EQ(picker.selection(), QPointF(15, 15));
    EXPECT_EQ(picker.color(), picker.colorForSwatch(15, 15));
    EXPECT_EQ(recorder->count(), 2);
    // Dragging out of the view drops the selection to (-1, -1) and reports that as a change too.
    picker.mouseDragged(at(pf::LeftMouseDragged, QPointF(300, 10)));
    EXPECT_EQ(picker.selection(), QPointF(-1, -1));
    EXPECT_EQ(picker.color(), picker.colorForUndefinedSelection());
    EXPECT_EQ(recorder->count(), 3);
}

TEST_F(ColourPicker, DraggingOutOfTheWheelSnapsToTheUndefinedColour)
{
    const pf::Color undefined = pf::Color::withHue(0.5, 0.5, 0.6);
    picker.setColorForUndefinedSelection(undefined);
    picker.mouseDown(at(pf::LeftMouseDown, picker.wheelCentre() + QPointF(20, 0)));
    const double hue = picker.color().hueComponent();
    // A press to the right of the centre lands on hue 0 (or 1, the same red).
    EXPECT_NEAR(std::min(hue, 1.0 - hue), 0.0, 1e-3);
    // Raised to 1.0 just before the drag, to show the snap restores the undefined colour's own
    // 0.6.
    picker.setBrightness(1.0);
    // This point is a corner of the view, beyond the wheel's radius from the centre.
    picker.mouseDragged(at(pf::LeftMouseDragged, QPointF(2, 2)));
    EXPECT_EQ(picker.selection(), picker.pointForSpectrumColor(undefined));
    EXPECT_NEAR(picker.brightness(), 0.6, 1e-6);
    EXPECT_NEAR(picker.color().hueComponent(), 0.5, 1e-3);
    EXPECT_NEAR(picker.color().saturationComponent(), 0.5, 1e-3);
}

} // namespace
