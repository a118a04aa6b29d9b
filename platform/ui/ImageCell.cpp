/*
 * Draws a cell's image inside an optional frame and works out the areas used for it.
 * drawingRectForBounds gives the inset inside the frame. imageRectForBounds scales the image into
 * that area and aligns it, and cellSizeForBounds adds the same inset back to the image size.
 * Drawing paints the frame upright, then the image clipped to the drawing area.
 */
#include "platform/ui/ImageCell.h"

#include "platform/foundation/Variant.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/SystemColor.h"
#include "platform/ui/View.h"

#include <QPainter>

#include <cmath>

PF_DEFINE_CLASS_NAMED(pf::ImageCell, pf::Cell, "pf::ImageCell")
{
}

namespace pf {

Ref<Cell> ImageCell::copyCell() const
{
    auto copy = std::make_shared<ImageCell>(*this);
    // The copy is detached from the view, so it does not draw into the original's control.
    copy->setControlView(nullptr);
    return copy;
}

void ImageCell::setObjectValue(const QVariant& value)
{
    // The image is stored both as the cell's image and as its object value, so the two stay the
    // same.
    Ref<Image> image = objectCast<Image>(value);
    Cell::setImage(image);
    Cell::setObjectValue(toVariant(image));
}

void ImageCell::setImage(const Ref<Image>& image)
{
    Cell::setImage(image);
    Cell::setObjectValue(toVariant(image));
}

QRectF ImageCell::drawingRectForBounds(const QRectF& bounds) const
{
    switch (m_frameStyle) {
    case ImageFrameStyle::None: return bounds;
    // Photo keeps one more pixel on the right and bottom for its shadow: 100x50 bounds give a
    // 95x45 area, other framed styles 94x44.
    case ImageFrameStyle::Photo: return bounds.adjusted(2, 2, -3, -3);
    default: return bounds.adjusted(3, 3, -3, -3);
    }
}

QRectF ImageCell::imageRectForBounds(const QRectF& bounds) const
{
    const QRectF area = drawingRectForBounds(bounds);
    if (!image())
        return {};
    QRectF rect = scaledImageRect(image()->size(), area, m_scaling);
    // Alignment moves an image smaller than the area to an edge; "top" is the high y of an
    // unflipped view.
    const bool flipped = controlView() && controlView()->isFlipped();
    if (m_imageAlignment & Qt::AlignLeft)
        rect.moveLeft(area.left());
    else if (m_imageAlignment & Qt::AlignRight)
        rect.moveRight(area.right());
    if (m_imageAlignment & Qt::AlignTop)
        flipped ? rect.moveTop(area.top()) : rect.moveBottom(area.bottom());
    else if (m_imageAlignment & Qt::AlignBottom)
        flipped ? rect.moveBottom(area.bottom()) : rect.moveTop(area.top());
    return rect;
}

QSizeF ImageCell::cellSizeForBounds(const QRectF& bounds) const
{
    const QSizeF size = image() ? image()->size() : QSizeF();
    const QSizeF inset = bounds.size() - drawingRectForBounds(bounds).size();
    // A 32x32 image with a bezel inset of 3 on each side needs 38x38, rounded up to whole points.
    return QSizeF(std::ceil(size.width() + inset.width()), std::ceil(size.height() + inset.height()));
}

void ImageCell::drawWithFrame(const QRectF& frame, View* view)
{
    if (m_frameStyle != ImageFrameStyle::None) {
        const ImageFrameStyle style = m_frameStyle;
        drawUpright(frame, [style](QPainter& painter, const QRectF& rect) {
            if (style == ImageFrameStyle::Photo) {
                // Shadow offset by one pixel down and right, then white paper over all but its
                // last row and column.
                painter.fillRect(rect.adjusted(1, 1, 0, 0), SystemColor::shadow().brush());
                painter.fillRect(rect.adjusted(0, 0, -1, -1), Qt::white);
                return;
            }
            painter.setPen(QPen(SystemColor::grid().qColor(), 1));
            painter.setBrush(style == ImageFrameStyle::GrayBezel ? SystemColor::control().brush()
                                                                 : QBrush(Qt::NoBrush));
            // The half-pixel inset places the one-pixel pen on pixel centres; Button corners are
            // rounder, 4 against 2.
            painter.drawRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), style == ImageFrameStyle::Button ? 4 : 2,
                                    style == ImageFrameStyle::Button ? 4 : 2);
        });
    }
    drawInteriorWithFrame(frame, view);
}

void ImageCell::drawInteriorWithFrame(const QRectF& frame, View* view)
{
    if (!image())
        return;
    // The saver restores the graphics state, so the clip added here does not outlast this draw.
    GraphicsStateSaver saver;
    if (GraphicsContext* context = GraphicsContext::current())
        context->painter().setClipRect(drawingRectForBounds(frame), Qt::IntersectClip);
    // A disabled cell draws its image at half opacity.
    image()->draw(imageRectForBounds(frame), {}, CompositingOperation::SourceOver, isEnabled() ? 1.0 : 0.5);
}

} // namespace pf
