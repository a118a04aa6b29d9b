/*
 * Computes sizes that fit inside or cover a target while keeping the aspect ratio, and renders an
 * image at such a size into a new canvas of the target size. Fitting centres the image and can add
 * a white backing and a black outline. Covering aligns the oversized image by one of nine anchors
 * and clips it to the canvas. Drawing goes through drawnImage, which turns platform or standard
 * exceptions into a logged null result.
 */
#include "widgets/Image+NiceScaling.h"

#include "frameworks/penwork/support/RVLog.h"
#include "platform/foundation/Exception.h"
#include "platform/graphics/BezierPath.h"
#include "platform/graphics/Image.h"

#include <cmath>
#include <exception>

namespace {

bool hasArea(QSizeF size)
{
    // Zero, negative, infinite or NaN sides make a size unusable, and the size functions then
    // return an empty size.
    return std::isfinite(size.width()) && std::isfinite(size.height()) && size.width() > 0 && size.height() > 0;
}

// Draws into a new image of `target`; no image when drawing raises.
pf::Ref<pf::Image> drawnImage(QSizeF target, pf::ImageInterpolation interpolation,
                              const std::function<void(pf::GraphicsContext&)>& draw)
{
    auto result = pf::Image::make(target);
    try {
        result->lockFocus();
        try {
            if (pf::GraphicsContext* context = pf::GraphicsContext::current()) {
                context->setImageInterpolation(interpolation);
                draw(*context);
            }
        } catch (...) {
            // Focus is released before rethrowing, so a failed drawing does not leave the image
            // locked.
            result->unlockFocus();
            throw;
        }
        result->unlockFocus();
    } catch (const pf::Exception& exception) {
        RVLog(kInfoEvent, QStringLiteral("Couldn't scale image %1").arg(exception.reason()));
        // Only pf::Exception and std::exception become a null result; other thrown types
        // propagate.
        return nullptr;
    } catch (const std::exception& exception) {
        RVLog(kInfoEvent, QStringLiteral("Couldn't scale image %1").arg(QString::fromUtf8(exception.what())));
        return nullptr;
    }
    return result;
}

} // namespace

QSizeF scaledSizeToFitSize(QSizeF size, QSizeF target)
{
    if (!hasArea(size) || !hasArea(target))
        return {};
    const double w = size.width();
    const double h = size.height();
    const double tw = target.width();
    const double th = target.height();
    if (w == h) {
        // A square source takes the shorter target side, so 50×50 into 100×60 gives 60×60.
        const double side = std::min(tw, th);
        return {side, side};
    }
    // r is the height at full target width, with the ratio rounded to float. 200×100 into 100×100
    // gives r = 50, which fits, so the result is 100×50; 100×200 gives r = 200 > 100, so the
    // result is 50×100.
    const double r = tw * float(h / w);
    if (r > th)
        return {th * float(w / h), th};
    return {tw, r};
}

QSizeF scaledSizeToCoverSize(QSizeF size, QSizeF target)
{
    if (!hasArea(size) || !hasArea(target))
        return {};
    const double w = size.width();
    const double h = size.height();
    const double tw = target.width();
    const double th = target.height();
    const double r = tw * float(h / w);
    // The taller of the two candidates wins: 200×100 into 100×100 gives r = 50 < 100, so the
    // result is 200×100, overflowing the width.
    if (th > r)
        return {th * float(w / h), th};
    return {tw, r};
}

QSizeF scaledSizeToFitSize(const pf::Image& image, QSizeF target)
{
    return scaledSizeToFitSize(image.size(), target);
}

QSizeF scaledSizeToCoverSize(const pf::Image& image, QSizeF target)
{
    return scaledSizeToCoverSize(image.size(), target);
}

QPointF coverOriginForAlignment(QSizeF cover, QSizeF target, int alignment)
{
    // For a cover size dx and dy are not negative, and a negative origin pushes the overflow off
    // the canvas: 200×100 over 100×100 centred gives (-50, 0).
    const double dx = cover.width() - target.width();
    const double dy = cover.height() - target.height();
    switch (alignment) {
    case kCoverAlignCentre: return {-dx / 2, -dy / 2};
    case kCoverAlignTopCentre: return {-dx / 2, -dy};
    case kCoverAlignTopLeft: return {0, -dy};
    case kCoverAlignTopRight: return {-dx, -dy};
    case kCoverAlignMiddleLeft: return {0, -dy / 2};
    case kCoverAlignBottomCentre: return {-dx / 2, 0};
    case kCoverAlignBottomRight: return {-dx, 0};
    case kCoverAlignMiddleRight: return {-dx, -dy / 2};
    case kCoverAlignBottomLeft:
    // Bottom-left and any unknown alignment place the cover at the origin.
    default: return {0, 0};
    }
}

pf::Ref<pf::Image> scaledImageToFitSize(const pf::Image& image, QSizeF target, pf::ImageInterpolation interpolation,
                                        bool box)
{
    const QSizeF fitted = scaledSizeToFitSize(image, target);
    // Null when the image or the target has no usable area.
    if (fitted.isEmpty())
        return nullptr;
    const QRectF placed(QPointF((target.width() - fitted.width()) / 2, (target.height() - fitted.height()) / 2),
                        fitted);
    return drawnImage(target, interpolation, [&](pf::GraphicsContext& context) {
        if (box) {
            // The white backing fills only the fitted rectangle, leaving the margins around it
            // untouched.
            context.setFillColour(pf::Color::white());
            context.fillRect(placed);
        }
        image.draw(context, placed);
        if (box) {
            context.setStrokeColour(pf::Color::black());
            context.strokePath(*pf::BezierPath::pathWithRect(placed));
        }
    });
}

pf::Ref<pf::Image> scaledImageToCoverSize(const pf::Image& image, QSizeF target, pf::ImageInterpolation interpolation,
                                          bool box, int alignment)
{
    const QSizeF cover = scaledSizeToCoverSize(image, target);
    if (cover.isEmpty())
        return nullptr;
    const QRectF canvas(QPointF(0, 0), target);
    const QRectF placed(coverOriginForAlignment(cover, target, alignment), cover);
    return drawnImage(target, interpolation, [&](pf::GraphicsContext& context) {
        // Clipping to the canvas cuts off the part of the cover that lies outside the target.
        context.addClip(*pf::BezierPath::pathWithRect(canvas));
        image.draw(context, placed);
        if (box) {
            context.setStrokeColour(pf::Color::black());
            context.strokePath(*pf::BezierPath::pathWithRect(canvas));
        }
    });
}
