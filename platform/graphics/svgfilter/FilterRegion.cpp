/*
 * Turns the region attributes of a filter and of its primitives into user-space rectangles, then
 * into pixel rectangles on the picture. filterRegion gives the filter region, primitiveSubregion
 * places a primitive relative to a default region, and toPixels maps either onto the canvas. A
 * rectangle without positive, finite size comes back as nullopt or an empty QRect.
 */
#include "platform/graphics/svgfilter/FilterRegion.h"

#include "platform/graphics/svgfilter/FilterAttributes.h"

#include <cmath>

namespace pf::svgfilter {

namespace {

// Only the two exact keywords count; a missing or other value gives the fallback.
bool usesObjectBoundingBox(const FilterAttributes& attributes, const QString& name, bool fallback)
{
    const QString units = attributes.text(name);
    if (units == u"userSpaceOnUse")
        return false;
    if (units == u"objectBoundingBox")
        return true;
    return fallback;
}

// A length in user space: a percentage is taken of `reference` (the importer resolves the
// viewport's percentages, so this is only a fallback).
std::optional<double> userLength(const FilterAttributes& attributes, const QString& name, double referenceOrigin,
                                 double referenceSize)
{
    if (!attributes.has(name))
        return std::nullopt;
    const QString text = attributes.text(name);
    // A percentage whose fraction cannot be read counts as absent, so the caller's default
    // applies.
    if (text.endsWith(u'%')) {
        auto fraction = attributes.fraction(name);
        if (!fraction)
            return std::nullopt;
        return referenceOrigin + *fraction * referenceSize;
    }
    return attributes.number(name);
}

bool hasArea(const QRectF& rect)
{
    // NaN fails every comparison, so the size tests also reject NaN widths and heights; isfinite
    // catches the infinities.
    return rect.width() > 0 && rect.height() > 0 && std::isfinite(rect.width()) && std::isfinite(rect.height())
        && std::isfinite(rect.x()) && std::isfinite(rect.y());
}

} // namespace

std::optional<QRectF> FilterRegion::filterRegion(const Element& filter, const QRectF& boundingBox)
{
    FilterAttributes attributes(filter);
    // filterUnits defaults to objectBoundingBox.
    const bool objectBoundingBox = usesObjectBoundingBox(attributes, QStringLiteral("filterUnits"), true);
    QRectF region;
    if (objectBoundingBox) {
        // Bounding-box units need a box with area; a box of zero width or height gives no region.
        if (!hasArea(boundingBox))
            return std::nullopt;
        // Missing values give the 10 % margins: a box at (10, 20) sized 100 by 50 gives the region
        // at (0, 15) sized 120 by 60.
        const double x = attributes.fraction(QStringLiteral("x")).value_or(-0.1);
        const double y = attributes.fraction(QStringLiteral("y")).value_or(-0.1);
        const double w = attributes.fraction(QStringLiteral("width")).value_or(1.2);
        const double h = attributes.fraction(QStringLiteral("height")).value_or(1.2);
        region = QRectF(boundingBox.x() + x * boundingBox.width(), boundingBox.y() + y * boundingBox.height(),
                        w * boundingBox.width(), h * boundingBox.height());
    } else {
        // In user space the same margins stand in for each missing attribute one by one; the box
        // itself is not checked here, only the region built from it.
        const QRectF fallback = boundingBox.adjusted(-0.1 * boundingBox.width(), -0.1 * boundingBox.height(),
                                                     0.1 * boundingBox.width(), 0.1 * boundingBox.height());
        // A percentage x or y is measured from the box's corner along its size; a percentage width
        // or height is only a share of the size.
        const double x =
            userLength(attributes, QStringLiteral("x"), boundingBox.x(), boundingBox.width()).value_or(fallback.x());
        const double y =
            userLength(attributes, QStringLiteral("y"), boundingBox.y(), boundingBox.height()).value_or(fallback.y());
        const double w =
            userLength(attributes, QStringLiteral("width"), 0, boundingBox.width()).value_or(fallback.width());
        const double h =
            userLength(attributes, QStringLiteral("height"), 0, boundingBox.height()).value_or(fallback.height());
        region = QRectF(x, y, w, h);
    }
    if (!hasArea(region))
        return std::nullopt;
    return region;
}

std::optional<QRectF> FilterRegion::primitiveSubregion(const Element& primitive, bool objectBoundingBoxUnits,
                                                       const QRectF& boundingBox, const QRectF& defaultRegion)
{
    FilterAttributes attributes(primitive);
    QRectF region;
    if (objectBoundingBoxUnits) {
        // With the defaults 0, 0, 1, 1 the scaled branch gives defaultRegion unchanged, while a
        // flood or image with no attributes fills the bounding box.
        const double x = attributes.fraction(QStringLiteral("x")).value_or(0);
        const double y = attributes.fraction(QStringLiteral("y")).value_or(0);
        const double w = attributes.fraction(QStringLiteral("width")).value_or(1);
        const double h = attributes.fraction(QStringLiteral("height")).value_or(1);
        // Sources of their own (flood, image) are placed on the bounding box. The others scale
        // the region they would cover by default, corner included, by the fractions and move
        // it by x/y: that is how the reference renderers draw these subregions.
        const bool ownSource = primitive.name == u"feFlood" || primitive.name == u"feImage";
        // Without a box of any area, flood and image also take the scaled default. Example of the
        // scaled case: defaultRegion at (0, 15) sized 120 by 60, with x 0.1 and width 0.5, gives
        // left 0 * 0.5 + 0.1 = 0.1 and width 60.
        if (ownSource && hasArea(boundingBox))
            region = QRectF(boundingBox.x() + x * boundingBox.width(), boundingBox.y() + y * boundingBox.height(),
                            w * boundingBox.width(), h * boundingBox.height());
        else
            region = QRectF(defaultRegion.x() * w + x, defaultRegion.y() * h + y, defaultRegion.width() * w,
                            defaultRegion.height() * h);
    } else {
        // Percentages here are taken of the default region, and each missing value keeps the
        // default region's.
        region = QRectF(
            userLength(attributes, QStringLiteral("x"), defaultRegion.x(), defaultRegion.width())
                .value_or(defaultRegion.x()),
            userLength(attributes, QStringLiteral("y"), defaultRegion.y(), defaultRegion.height())
                .value_or(defaultRegion.y()),
            userLength(attributes, QStringLiteral("width"), 0, defaultRegion.width()).value_or(defaultRegion.width()),
            userLength(attributes, QStringLiteral("height"), 0, defaultRegion.height())
                .value_or(defaultRegion.height()));
    }
    if (!hasArea(region))
        return std::nullopt;
    return region;
}

QRect FilterRegion::toPixels(const QRectF& user, const QPointF& origin, double scaleX, double scaleY, const QSize& size)
{
    // Pixel coordinates relative to origin; a zero scale makes left and right equal and so an
    // empty result.
    const double left = (user.left() - origin.x()) * scaleX;
    const double top = (user.top() - origin.y()) * scaleY;
    const double right = (user.right() - origin.x()) * scaleX;
    const double bottom = (user.bottom() - origin.y()) * scaleY;
    if (!std::isfinite(left) || !std::isfinite(top) || !std::isfinite(right) || !std::isfinite(bottom))
        return {};
    // The corner rounds down and the size up, as common renderers turn regions into pixels
    // (edges within rounding noise of a whole pixel are taken as on it).
    auto snapDown = [](double v) { return std::floor(v + 1e-6); };
    auto snapUp = [](double v) { return std::ceil(v - 1e-6); };
    // The size is snapped from the unclamped width, not from the right edge: left 2.3 and right
    // 7.1 give corner 2 and width ceil(4.8) = 5, so the pixels run from 2 to 6.
    const double left0 = snapDown(left), top0 = snapDown(top);
    // Clamping after snapping cuts the rectangle at the picture's edges; a region wholly outside
    // gets equal bounds and so an empty QRect.
    const double l = std::clamp(left0, 0.0, double(size.width()));
    const double t = std::clamp(top0, 0.0, double(size.height()));
    const double r = std::clamp(left0 + snapUp(right - left), 0.0, double(size.width()));
    const double b = std::clamp(top0 + snapUp(bottom - top), 0.0, double(size.height()));
    if (r <= l || b <= t)
        return {};
    return QRect(int(l), int(t), int(r - l), int(b - t));
}

} // namespace pf::svgfilter
