/*
 * Wraps a ButtonCell in a Control: each setter here forwards to the cell and then marks the
 * control for redraw, while the header's getters read straight from the cell. The class
 * registration exposes title, alternate title, state and image as named properties, passing state
 * through an int and the image through the variant helpers. All constructors end in the
 * cell-taking one, and setCell accepts only ButtonCells, which is what lets buttonCell() cast
 * without checking.
 */
#include "platform/ui/Button.h"

#include "platform/foundation/Variant.h"
#include "platform/graphics/Image.h"

PF_DEFINE_CLASS_NAMED(pf::Button, pf::Control, "pf::Button")
{
    b.property("title", &pf::Button::title, &pf::Button::setTitle);
    b.property("alternateTitle", &pf::Button::alternateTitle, &pf::Button::setAlternateTitle);
    b.property(
        "state", [](const pf::Button& button) { return QVariant(int(button.state())); },
        [](pf::Button& button, const QVariant& value) { button.setState(pf::ControlState(value.toInt())); }, true);
    b.property(
        "image", [](const pf::Button& button) { return pf::toVariant(button.image()); },
        [](pf::Button& button, const QVariant& value) { button.setImage(pf::objectCast<pf::Image>(value)); }, false);
}

namespace pf {

Button::Button(QWidget* parent) : Button(std::make_shared<ButtonCell>(), parent)
{
}

Button::Button(const QRectF& frame, QWidget* parent) : Button(parent)
{
    setFrame(frame);
}

// A null cell is replaced with a fresh ButtonCell, so a Button never starts without a button cell.
Button::Button(const Ref<ButtonCell>& cell, QWidget* parent)
    : Control(cell ? Ref<Cell>(cell) : Ref<Cell>(std::make_shared<ButtonCell>()), parent)
{
}

// sizeToFit comes last in each maker so the measured size already includes the title, type and
// bezel set before it.
Button* Button::pushButton(const QString& title, QWidget* parent)
{
    auto* button = new Button(parent);
    button->setTitle(title);
    button->setButtonType(ButtonType::MomentaryPushIn);
    button->setBezelStyle(BezelStyle::Rounded);
    button->sizeToFit();
    return button;
}

Button* Button::checkBox(const QString& title, QWidget* parent)
{
    auto* button = new Button(parent);
    button->setTitle(title);
    button->setButtonType(ButtonType::Switch);
    button->sizeToFit();
    return button;
}

Button* Button::radioButton(const QString& title, QWidget* parent)
{
    auto* button = new Button(parent);
    button->setTitle(title);
    button->setButtonType(ButtonType::Radio);
    button->sizeToFit();
    return button;
}

// No title and no sizeToFit here: the triangle gets a fixed 13 by 13 frame instead.
Button* Button::disclosureButton(QWidget* parent)
{
    auto* button = new Button(parent);
    button->setButtonType(ButtonType::PushOnPushOff);
    button->setBezelStyle(BezelStyle::Disclosure);
    button->setBordered(true);
    button->setFrameSize(QSizeF(13, 13));
    return button;
}

// The static cast holds only because the constructor and setCell let nothing but a ButtonCell
// become the cell.
ButtonCell* Button::buttonCell() const
{
    return static_cast<ButtonCell*>(cell());
}

// Any other kind of cell, null included, is dropped silently and the current cell stays.
void Button::setCell(const Ref<Cell>& cell)
{
    // A button's cell is always a button cell.
    if (std::dynamic_pointer_cast<ButtonCell>(cell))
        Control::setCell(cell);
}

void Button::setButtonType(ButtonType type)
{
    buttonCell()->setButtonType(type);
    setNeedsDisplay(true);
}

void Button::setBezelStyle(BezelStyle style)
{
    buttonCell()->setBezelStyle(style);
    setNeedsDisplay(true);
}

void Button::setBordered(bool bordered)
{
    buttonCell()->setBordered(bordered);
    setNeedsDisplay(true);
}

void Button::setTitle(const QString& title)
{
    buttonCell()->setTitle(title);
    setNeedsDisplay(true);
}

void Button::setAlternateTitle(const QString& title)
{
    buttonCell()->setAlternateTitle(title);
    setNeedsDisplay(true);
}

// When the position is still NoImage, a non-null image chooses one so it actually shows: ImageOnly
// for an empty title, ImageLeft otherwise. A null image, or a position already chosen, leaves the
// position as it is.
void Button::setImage(const Ref<Image>& image)
{
    buttonCell()->setImage(image);
    if (image && buttonCell()->imagePosition() == CellImagePosition::NoImage)
        buttonCell()->setImagePosition(title().isEmpty() ? CellImagePosition::ImageOnly : CellImagePosition::ImageLeft);
    setNeedsDisplay(true);
}

void Button::setAlternateImage(const Ref<Image>& image)
{
    buttonCell()->setAlternateImage(image);
    setNeedsDisplay(true);
}

void Button::setImagePosition(CellImagePosition position)
{
    buttonCell()->setImagePosition(position);
    setNeedsDisplay(true);
}

void Button::setImageScaling(ImageScaling scaling)
{
    buttonCell()->setImageScaling(scaling);
    setNeedsDisplay(true);
}

void Button::setState(ControlState state)
{
    buttonCell()->setState(state);
    setNeedsDisplay(true);
}

} // namespace pf
