// Cells: values through formatters, state cycling, copying, and drawing upright whichever way
// the hosting view is flipped.
#include "platform/foundation/NumberFormatter.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Image.h"
#include "platform/ui/ButtonCell.h"
#include "platform/ui/ImageCell.h"
#include "platform/ui/TextFieldCell.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

namespace {

// With at most one fraction digit, 3.14159 is shown as 3.1, while the text 42 goes the other way
// through the formatter into a double.
TEST(CellTest, FormatterTurnsNumbersToTextAndBack)
{
    pf::Cell cell;
    auto formatter = std::make_shared<pf::NumberFormatter>();
    formatter->setMaximumFractionDigits(1);
    cell.setFormatter(formatter);
    cell.setDoubleValue(3.14159);
    EXPECT_EQ(cell.stringValue(), QStringLiteral("3.1"));
    cell.setStringValue(QStringLiteral("42"));
    EXPECT_DOUBLE_EQ(cell.doubleValue(), 42.0);
    // Text the formatter rejects leaves the value as it was.
    cell.setStringValue(QStringLiteral("forty"));
    EXPECT_DOUBLE_EQ(cell.doubleValue(), 42.0);
}

// Each row starts from a fresh cell. Without mixed state, On and Off simply alternate; with it the
// cycle runs Off, Mixed, On, Off. The object value is expected to hold the state's integer value.
TEST(CellTest, NextStateCyclesThroughMixedOnlyWhenAllowed)
{
    using S = pf::ControlState;
    const struct {
        bool allowsMixed;
        S from;
        S to;
    } cases[] = {
        {false, S::Off, S::On},   {false, S::On, S::Off},  {true, S::On, S::Off},
        {true, S::Off, S::Mixed}, {true, S::Mixed, S::On},
    };
    for (const auto& c : cases) {
        pf::ButtonCell cell;
        cell.setAllowsMixedState(c.allowsMixed);
        cell.setState(c.from);
        cell.setNextState();
        EXPECT_EQ(cell.state(), c.to) << c.allowsMixed << int(c.from);
        EXPECT_EQ(cell.objectValue().toInt(), int(c.to));
    }
    // A cell that does not allow mixed state turns a requested Mixed into On rather than storing
    // it.
    pf::ButtonCell twoState;
    twoState.setState(S::Mixed);
    EXPECT_EQ(twoState.state(), S::On);
}

// Only the two momentary types leave the state alone on a click; each of the other listed types
// changes it.
TEST(CellTest, ButtonTypesDecideWhatAClickChanges)
{
    const struct {
        pf::ButtonType type;
        bool changesState;
    } cases[] = {
        {pf::ButtonType::MomentaryPushIn, false}, {pf::ButtonType::MomentaryChange, false},
        {pf::ButtonType::PushOnPushOff, true},    {pf::ButtonType::Toggle, true},
        {pf::ButtonType::Switch, true},           {pf::ButtonType::Radio, true},
    };
    for (const auto& c : cases) {
        pf::ButtonCell cell;
        cell.setButtonType(c.type);
        EXPECT_EQ(cell.changesStateOnClick(), c.changesState) << int(c.type);
    }
}

// MomentaryChange swaps in the alternate image and title only while the cell is highlighted;
// before highlighting, the plain image is the effective one.
TEST(CellTest, AlternateContentsShowWhileHighlightedForMomentaryChange)
{
    pf::ButtonCell cell;
    cell.setButtonType(pf::ButtonType::MomentaryChange);
    cell.setTitle(QStringLiteral("Show"));
    cell.setAlternateTitle(QStringLiteral("Hide"));
    auto image = pf::Image::make(QSizeF(8, 8));
    auto alternate = pf::Image::make(QSizeF(8, 8));
    cell.setImage(image);
    cell.setAlternateImage(alternate);
    EXPECT_EQ(cell.effectiveImage(), image);
    cell.setHighlighted(true);
    EXPECT_EQ(cell.effectiveImage(), alternate);
    EXPECT_EQ(cell.effectiveTitle(), QStringLiteral("Hide"));
}

// copyCell returns a base pointer, so the dynamic cast checks that the copy keeps the
// TextFieldCell type. The last check edits the copy and expects the original to stay untouched.
TEST(CellTest, CopiesTakeEveryAttributeButAreIndependent)
{
    pf::TextFieldCell cell(QStringLiteral("abc"));
    cell.setPlaceholderString(QStringLiteral("Name"));
    cell.setEditable(true);
    cell.setTag(4);
    cell.setAction(QStringLiteral("takeValue:"));
    auto copy = std::dynamic_pointer_cast<pf::TextFieldCell>(cell.copyCell());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->stringValue(), QStringLiteral("abc"));
    EXPECT_EQ(copy->placeholderString(), QStringLiteral("Name"));
    EXPECT_TRUE(copy->isEditable());
    EXPECT_EQ(copy->tag(), 4);
    EXPECT_EQ(copy->action(), QStringLiteral("takeValue:"));
    copy->setStringValue(QStringLiteral("changed"));
    EXPECT_EQ(cell.stringValue(), QStringLiteral("abc"));
}

// Setting the object value from a wrapped image sets the image, and clearing the image leaves an
// invalid object value, so value and image always agree.
TEST(CellTest, ImageCellValueIsItsImage)
{
    pf::ImageCell cell;
    auto image = pf::Image::make(QSizeF(10, 10));
    cell.setObjectValue(pf::toVariant(image));
    EXPECT_EQ(cell.image(), image);
    cell.setImage(nullptr);
    EXPECT_FALSE(cell.objectValue().isValid());
}

// Local drawing starts at the visual top-left corner in flipped and unflipped contexts alike.
TEST(CellTest, DrawingIsUprightInFlippedAndUnflippedViews)
{
    // The unflipped pass turns the painter upside down itself, so y runs up from the bottom, and
    // the scope is told which case applies. The callback fills the top half of the local
    // rectangle, so pixel y=2 must be red and y=17 white in both passes.
    for (bool flipped : {false, true}) {
        QImage canvas(20, 20, QImage::Format_ARGB32_Premultiplied);
        canvas.fill(Qt::white);
        QPainter painter(&canvas);
        if (!flipped) {
            painter.translate(0, 20);
            painter.scale(1, -1);
        }
        {
            // The inner braces end the scope before painter.end() is called.
            pf::GraphicsContextScope scope(painter, flipped);
            pf::Cell::drawUpright(QRectF(0, 0, 20, 20), [](QPainter& p, const QRectF& rect) {
                p.fillRect(QRectF(0, 0, rect.width(), rect.height() / 2), Qt::red);
            });
        }
        painter.end();
        EXPECT_EQ(canvas.pixelColor(10, 2), QColor(Qt::red)) << flipped;
        EXPECT_EQ(canvas.pixelColor(10, 17), QColor(Qt::white)) << flipped;
    }
}

} // namespace
