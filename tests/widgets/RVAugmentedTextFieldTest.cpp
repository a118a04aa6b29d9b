/*
 * Tests RVAugmentedTextField, a numeric field paired with a slider popover and an optional stepper
 * through RVAugmentationSliderController. The fixture turns popovers off through a class-wide
 * setting that TearDown removes from the standard user defaults. It also places two fields in one
 * window and sends the first field's action to a recorder. The slider range comes from the field's
 * number formatter unless the popover was connected from another field. Values flow both ways:
 * wheel steps, slider moves and parsed typing change the field or the slider, and each change made
 * through the wheel or the slider sends the action. A class-wide current popover follows whichever
 * field showed its popover last, and each window has one field editor shared by its fields.
 */
#include "widgets/RVAugmentedTextField.h"
#include "widgets/RVAugmentationSliderController.h"
#include "widgets/RVAugmentedTextFieldCell.h"
#include "widgets/RVAugmentedTextFieldEditor.h"

#include "WidgetTestSupport.h"

#include "platform/foundation/NumberFormatter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Stepper.h"
#include "platform/ui/Window.h"

#include <gtest/gtest.h>

namespace {

// Missing bounds leave the formatter's minimum and maximum unset.
std::shared_ptr<pf::NumberFormatter> formatter(pf::NumberFormatter::Style style, std::optional<double> minimum = {},
                                               std::optional<double> maximum = {})
{
    auto number = std::make_shared<pf::NumberFormatter>();
    number->setStyle(style);
    number->setMinimum(minimum);
    number->setMaximum(maximum);
    return number;
}

class AugmentedTextField : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Popovers start off in every test, so clicks and focus show nothing unless a test turns
        // them on.
        RVAugmentedTextField::setAugmentedTextFieldPopoversEnabled(false);
        root = new pf::View(QRectF(0, 0, 300, 200));
        field = new RVAugmentedTextField(QRectF(20, 20, 60, 22));
        other = new RVAugmentedTextField(QRectF(120, 20, 60, 22));
        root->addSubview(field);
        root->addSubview(other);
        window.setContentView(root);
        window.setFrame(QRectF(200, 300, 300, 200));
        window.show();
        field->setTarget(recorder.get());
        field->setAction(QStringLiteral("record:"));
    }
    void TearDown() override
    {
        // Closes any popover either field made, so none outlives the test.
        for (RVAugmentedTextField* f : {field, other}) {
            if (f->sliderPopover())
                f->sliderPopover()->close();
        }
        // Removes the stored setting so a test that enabled popovers does not affect the next one.
        pf::UserDefaults::standard().removeObjectForKey(RVAugmentedTextField::kPopoversEnabledKey);
    }
    pf::Event wheel(double deltaY)
    {
        // A wheel event over the field's point (5, 5), with deltaY set by the caller.
        pf::Event event = widgettest::mouse(pf::ScrollWheel, field->convertPointToView(QPointF(5, 5), nullptr));
        event.deltaY = deltaY;
        return event;
    }
    pf::Window window;
    pf::View* root = nullptr;
    RVAugmentedTextField* field = nullptr;
    RVAugmentedTextField* other = nullptr;
    pf::Ref<widgettest::ActionRecorder> recorder = std::make_shared<widgettest::ActionRecorder>();
};

TEST_F(AugmentedTextField, TakesItsSliderRangeFromTheFormatter)
{
    using Style = pf::NumberFormatter::Style;
    struct Case {
        std::shared_ptr<pf::NumberFormatter> number;
        double minimum, maximum;
    };
    // Expected ranges: Decimal with no limits gives 0 to 1000 and Percent gives 0 to 1. Decimal
    // limited to −5 and 0 gives −5 to 100, so a maximum of 0 does not cap the slider. Limits 2 and
    // 40 are kept as they are, and a bare maximum of 7 gives 0 to 7.
    for (const Case& c :
         {Case{formatter(Style::Decimal), 0, 1000}, Case{formatter(Style::Percent), 0, 1},
          Case{formatter(Style::Decimal, -5.0, 0.0), -5, 100}, Case{formatter(Style::Decimal, 2.0, 40.0), 2, 40},
          Case{formatter(Style::None, {}, 7.0), 0, 7}}) {
        field->setFormatter(c.number);
        // The stepper option makes the slider controller build a stepper, which must follow the
        // same maximum.
        field->awakeFromNib(nullptr, RVAugmentedTextField::kStepperOption);
        EXPECT_DOUBLE_EQ(field->sliderMinimumValue(), c.minimum);
        EXPECT_DOUBLE_EQ(field->sliderMaximumValue(), c.maximum);
        pf::Stepper* stepper = field->sliderController()->stepperControl();
        ASSERT_TRUE(stepper);
        EXPECT_DOUBLE_EQ(stepper->maxValue(), c.maximum);
        // The stepper steps by 0.01 when the maximum is 1, the percent case, and by 1 otherwise.
        EXPECT_DOUBLE_EQ(stepper->increment(), c.maximum == 1.0 ? 0.01 : 1.0);
    }
    EXPECT_EQ(field->preferredEdge(), pf::MinYEdge);
    // Awaking with no popover given leaves the field owning its own popover, placed on the MinY
    // edge.
    EXPECT_TRUE(field->ownsPopover());
}

TEST_F(AugmentedTextField, AConnectedPopoverKeepsItsOwnRangeWithoutLimits)
{
    RVAugmentedTextField donor(QRectF(0, 0, 60, 22));
    donor.setSliderMinimumValue(10);
    donor.setSliderMaximumValue(90);
    // The donor's popover already carries the range 10 to 90.
    const pf::Ref<pf::Popover> connected = donor.sliderPopover()->ref<pf::Popover>();
    field->awakeFromNib(connected);
    EXPECT_FALSE(field->ownsPopover());
    EXPECT_EQ(connected->delegate(), static_cast<pf::PopoverDelegate*>(field));
    field->setFormatter(formatter(pf::NumberFormatter::Style::Decimal));
    // A connected popover is not the field's own, so limits from the formatter leave its 10 to 90
    // range alone.
    field->setLimitsFromFormatter(*field->formatter());
    EXPECT_DOUBLE_EQ(field->sliderMinimumValue(), 10);
    EXPECT_DOUBLE_EQ(field->sliderMaximumValue(), 90);
}

TEST_F(AugmentedTextField, TheWheelStepsByTheFormattersUnitEvenWithoutPopovers)
{
    auto percent = formatter(pf::NumberFormatter::Style::Percent);
    field->setFormatter(percent);
    field->awakeFromNib();
    field->setDoubleValue(0.5);
    // Under a percent formatter each wheel unit is 0.01, so 3 units move 0.5 to 0.53 and send the
    // action once, even with popovers off.
    field->scrollWheel(wheel(3));
    EXPECT_NEAR(field->doubleValue(), 0.53, 1e-9);
    EXPECT_EQ(recorder->count(), 1);
    EXPECT_FALSE(field->sliderPopover()->isShown());
    EXPECT_NEAR(field->sliderController()->sliderValue(), 0.53, 1e-9);
    field->scrollWheel(wheel(100));
    // Large deltas clamp to the range: +100 stops at 1.0 and −500 stops at 0.0, each still sending
    // the action, for 3 in all.
    EXPECT_DOUBLE_EQ(field->doubleValue(), 1.0);
    field->scrollWheel(wheel(-500));
    EXPECT_DOUBLE_EQ(field->doubleValue(), 0.0);
    EXPECT_EQ(recorder->count(), 3);

    field->setEditable(false);
    // A field that is not editable ignores the wheel and sends nothing.
    field->scrollWheel(wheel(10));
    EXPECT_DOUBLE_EQ(field->doubleValue(), 0.0);
    EXPECT_EQ(recorder->count(), 3);
}

TEST_F(AugmentedTextField, TheSliderHandsTheFieldWholeNumbersUnlessTheFormatterAllowsFractions)
{
    field->awakeFromNib(nullptr, RVAugmentedTextField::kStepperOption);
    field->setSliderMaximumValue(10);
    RVAugmentationSliderController* controller = field->sliderController();
    pf::Slider* slider = controller->sliderControl();
    slider->setDoubleValue(3.4);
    controller->sliderAction(slider->senderValue());
    // With no formatter the field gets the nearest whole number, so 3.4 becomes 3, while the
    // stepper keeps 3.4.
    EXPECT_EQ(field->objectValue(), QVariant(3));
    EXPECT_DOUBLE_EQ(controller->stepperControl()->doubleValue(), 3.4);
    EXPECT_EQ(recorder->count(), 1);

    auto decimal = formatter(pf::NumberFormatter::Style::Decimal);
    field->setFormatter(decimal);
    slider->setDoubleValue(6.25);
    controller->sliderAction(slider->senderValue());
    EXPECT_DOUBLE_EQ(field->doubleValue(), 6.25);
    // A decimal formatter passes 6.25 through; once it disallows floats, 7.75 rounds to 8.
    decimal->setAllowsFloats(false);
    slider->setDoubleValue(7.75);
    controller->sliderAction(slider->senderValue());
    EXPECT_DOUBLE_EQ(field->doubleValue(), 8);
    // The field's own value changes follow into the slider.
    field->setDoubleValue(2);
    EXPECT_DOUBLE_EQ(slider->doubleValue(), 2);
}

TEST_F(AugmentedTextField, TypedTextMovesTheSliderOnlyWhenItParses)
{
    field->setFormatter(formatter(pf::NumberFormatter::Style::Decimal));
    field->awakeFromNib();
    field->setDoubleValue(100);
    // Making the field first responder gives it a field editor, which is expected to be the
    // augmented editor type.
    ASSERT_TRUE(window.makeFirstResponder(field));
    pf::FieldEditor* editor = field->currentEditor();
    ASSERT_TRUE(editor);
    EXPECT_TRUE(qobject_cast<RVAugmentedTextFieldEditor*>(editor));
    editor->setText(QStringLiteral("250"));
    field->textDidChange(*editor);
    EXPECT_DOUBLE_EQ(field->sliderController()->sliderValue(), 250);
    editor->setText(QStringLiteral("abc"));
    field->textDidChange(*editor);
    // "abc" does not parse, so the slider stays at the last good value, 250.
    EXPECT_DOUBLE_EQ(field->sliderController()->sliderValue(), 250);
}

TEST_F(AugmentedTextField, ClicksShowThePopoverWhenEnabledAndTabClosesIt)
{
    field->performClick();
    EXPECT_FALSE(field->sliderPopover()->isShown());
    // Making the window first responder ends the editing the click started, so the next click
    // starts afresh.
    window.makeFirstResponder(&window);

    RVAugmentedTextField::setAugmentedTextFieldPopoversEnabled(true);
    field->sliderPopover()->setAnimates(false);
    field->setDoubleValue(0.25);
    field->performClick();
    ASSERT_TRUE(field->sliderPopover()->isShown());
    EXPECT_EQ(RVAugmentedTextField::currentAugmentedPopover(), field->sliderPopover());
    EXPECT_DOUBLE_EQ(field->sliderController()->sliderValue(), 0.25);
    pf::FieldEditor* editor = field->currentEditor();
    ASSERT_TRUE(editor);
    // Ending the edit with Return keeps the popover open.
    editor->endEditing(pf::TextMovement::Return);
    EXPECT_TRUE(field->sliderPopover()->isShown());
    field->selectText();
    ASSERT_TRUE(field->currentEditor());
    // Ending the edit with Tab closes the popover and clears the class-wide current popover.
    field->currentEditor()->endEditing(pf::TextMovement::Tab);
    EXPECT_FALSE(field->sliderPopover()->isShown());
    EXPECT_EQ(RVAugmentedTextField::currentAugmentedPopover(), nullptr);
}

TEST_F(AugmentedTextField, ClosingOnePopoverLeavesAnothersAsCurrent)
{
    RVAugmentedTextField::setAugmentedTextFieldPopoversEnabled(true);
    field->sliderPopover()->setAnimates(false);
    other->sliderPopover()->setAnimates(false);
    field->showPopoverAndFocus(false);
    other->showPopoverAndFocus(false);
    // The popover shown last becomes current.
    EXPECT_EQ(RVAugmentedTextField::currentAugmentedPopover(), other->sliderPopover());
    field->sliderPopover()->close();
    // Closing a popover that is not current leaves the current one in place; closing that one
    // leaves none.
    EXPECT_EQ(RVAugmentedTextField::currentAugmentedPopover(), other->sliderPopover());
    other->sliderPopover()->close();
    EXPECT_EQ(RVAugmentedTextField::currentAugmentedPopover(), nullptr);
}

TEST_F(AugmentedTextField, EachWindowHasItsOwnFieldEditor)
{
    pf::Window second;
    auto* secondRoot = new pf::View(QRectF(0, 0, 100, 50));
    auto* elsewhere = new RVAugmentedTextField(QRectF(5, 5, 60, 22));
    secondRoot->addSubview(elsewhere);
    second.setContentView(secondRoot);
    second.show();
    ASSERT_TRUE(field->augmentedFieldEditor());
    // Two fields in one window share an editor, and a field in a second window gets a different
    // one.
    EXPECT_EQ(field->augmentedFieldEditor(), other->augmentedFieldEditor());
    EXPECT_NE(field->augmentedFieldEditor(), elsewhere->augmentedFieldEditor());
    // The cell hands out the same editor the field reports.
    EXPECT_EQ(field->cell()->fieldEditorForView(field), field->augmentedFieldEditor());
}

TEST(AugmentedTextFieldCell, CopiesWhatAFieldCellCarries)
{
    pf::TextFieldCell plain(QStringLiteral("12"));
    plain.setEditable(true);
    plain.setBezeled(true);
    plain.setPlaceholderString(QStringLiteral("size"));
    plain.setAlignment(Qt::AlignRight);
    plain.setTag(7);
    plain.setAction(QStringLiteral("changeSize:"));
    plain.setFormatter(formatter(pf::NumberFormatter::Style::Decimal));
    const auto cell = RVAugmentedTextFieldCell::fromTextFieldCell(plain);
    EXPECT_TRUE(cell->isEditable());
    EXPECT_TRUE(cell->isBezeled());
    EXPECT_EQ(cell->placeholderString(), QStringLiteral("size"));
    EXPECT_EQ(cell->alignment(), Qt::AlignRight);
    EXPECT_EQ(cell->tag(), 7);
    EXPECT_EQ(cell->action(), QStringLiteral("changeSize:"));
    // The formatter is the same object, not a copy of it.
    EXPECT_EQ(cell->formatter(), plain.formatter());
    EXPECT_EQ(cell->objectValue(), plain.objectValue());
}

} // namespace
