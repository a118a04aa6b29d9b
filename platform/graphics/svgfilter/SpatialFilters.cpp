/*
 * Implements the primitives that place or move pixels, on premultiplied ARGB32 canvases of the
 * context's size. flood, image, tile and displacementMap fill a blank canvas only inside the
 * subregion. offset moves the whole picture. morphology copies the filter region into a packed
 * buffer and runs the row pass extremeRows. It then transposes the buffer so the same row pass
 * handles columns, and transposes back. extremeRows spreads its rows over threads through
 * parallelRows, so each band writes only its own rows.
 */
#include "platform/graphics/svgfilter/SpatialFilters.h"

#include "platform/graphics/svgfilter/FilterAttributes.h"
#include "platform/graphics/svgfilter/ParallelRows.h"

#include <QPainter>

#include <cmath>
#include <vector>

namespace pf::svgfilter {

namespace {

// Rounds to an int within [-limit, limit], and NaN or infinity gives 0. With a limit one past the
// picture's size, any larger shift already moves every pixel out.
int wholePixels(double v, int limit)
{
    if (!std::isfinite(v))
        return 0;
    return int(std::clamp(std::round(v), double(-limit), double(limit)));
}

// Minimum (erode) or maximum (dilate) over the window [x - radius, x + radius - 1] along each
// row: 2 * radius pixels, the kernel's width. Each byte of the packed pixels on its own, in
// time independent of the radius (van Herk / Gil-Werman).
void extremeRows(std::vector<quint32>& pixels, int width, int height, int radius, bool dilate)
{
    if (radius <= 0)
        return;
    // For example, radius 2 gives window 4, covering x-2 .. x+1.
    const int window = 2 * radius;
    parallelRows(height, 8LL * width, [&](int first, int last) {
        // Padded position i holds image column i - radius. For example, width 5 and radius 2 give
        // padded 8, blocks 2 and length 8, so positions 0 and 1 are left padding. The length is
        // rounded up to whole blocks so prefix and suffix never run past a block.
        const int padded = width + window - 1;
        const int blocks = (padded + window - 1) / window;
        const int length = blocks * window;
        // The buffers are allocated once per band and reused for every row and channel.
        std::vector<quint8> line(static_cast<size_t>(length)), prefix(static_cast<size_t>(length)),
            suffix(static_cast<size_t>(length));
        // Columns outside the row read as 0, so an erosion within radius of the edge becomes 0
        // there. A dilation is unaffected, since max with 0 keeps the pixel's value.
        const quint8 outside = 0;
        for (int y = first; y < last; ++y) {
            quint32* row = pixels.data() + size_t(y) * size_t(width);
            // The result goes to a separate buffer because later channels still read `row`.
            // Copying it back at the end keeps the source intact until all four bytes are done.
            std::vector<quint32> out(static_cast<size_t>(width), 0u);
            for (int channel = 0; channel < 4; ++channel) {
                const int shift = channel * 8;
                for (int i = 0; i < length; ++i) {
                    const int x = i - radius;
                    line[size_t(i)] = x >= 0 && x < width ? quint8(row[x] >> shift) : outside;
                }
                // Within each block of `window` positions, prefix[i] is the extreme from the
                // block's start to i, and suffix[i] is the extreme from i to the block's end.
                for (int start = 0; start < length; start += window) {
                    prefix[size_t(start)] = line[size_t(start)];
                    for (int i = start + 1; i < start + window; ++i)
                        prefix[size_t(i)] = dilate ? std::max(prefix[size_t(i - 1)], line[size_t(i)])
                                                   : std::min(prefix[size_t(i - 1)], line[size_t(i)]);
                    const int end = start + window - 1;
                    suffix[size_t(end)] = line[size_t(end)];
                    for (int i = end - 1; i >= start; --i)
                        suffix[size_t(i)] = dilate ? std::max(suffix[size_t(i + 1)], line[size_t(i)])
                                                   : std::min(suffix[size_t(i + 1)], line[size_t(i)]);
                }
                for (int x = 0; x < width; ++x) {
                    // The window of output x covers padded positions x .. x + window - 1.
                    const quint8 a = suffix[size_t(x)], b = prefix[size_t(x + window - 1)];
                    out[size_t(x)] |= quint32(dilate ? std::max(a, b) : std::min(a, b)) << shift;
                }
            }
            std::copy(out.begin(), out.end(), row);
        }
    });
}

// Pixel (x, y) of a width-by-height row-major buffer becomes row x, column y of a height-by-width
// buffer. `to` is resized to match.
void transposeInto(const std::vector<quint32>& from, std::vector<quint32>& to, int width, int height)
{
    to.resize(from.size());
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            to[size_t(x) * size_t(height) + size_t(y)] = from[size_t(y) * size_t(width) + size_t(x)];
}

} // namespace

QImage SpatialFilters::flood(const Element& primitive, const PrimitiveContext& context)
{
    const QColor color =
        FilterAttributes(primitive).color(QStringLiteral("flood-color"), QStringLiteral("flood-opacity"), Qt::black);
    QImage result = context.blank();
    // flood-opacity is already in the colour's alpha, so one premultiplied value fills every pixel
    // of the subregion on the canvas.
    const QRgb pixel = qPremultiply(color.rgba());
    const QRect rect = context.subregion.intersected(result.rect());
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(result.scanLine(y));
        std::fill(row + rect.left(), row + rect.right() + 1, pixel);
    }
    return result;
}

QRectF SpatialFilters::fitted(const QSizeF& size, const QRectF& viewport, const QString& preserveAspectRatio)
{
    const QStringList words = preserveAspectRatio.simplified().split(u' ', Qt::SkipEmptyParts);
    // The first word is the alignment and "defer" is skipped. A missing word means xMidYMid.
    QString align = words.value(0, QStringLiteral("xMidYMid"));
    if (align == u"defer")
        align = words.value(1, QStringLiteral("xMidYMid"));
    // "none" or an empty picture size stretches the picture to the whole viewport.
    if (align == u"none" || size.isEmpty())
        return viewport;
    const bool slice = words.contains(QStringLiteral("slice"));
    const double sx = viewport.width() / size.width(), sy = viewport.height() / size.height();
    // For example, 100x50 in a 200x200 viewport gives sx 2 and sy 4. Meet uses 2: 200x100 placed
    // at y 50. Slice uses 4: 400x200 placed at x -100.
    const double scale = slice ? std::max(sx, sy) : std::min(sx, sy);
    const QSizeF placed = size * scale;
    double x = viewport.x() + (viewport.width() - placed.width()) / 2;
    double y = viewport.y() + (viewport.height() - placed.height()) / 2;
    // Only the prefixes and suffixes decide. xMid, and any word that is not recognised, keep the
    // centred position.
    if (align.startsWith(QStringLiteral("xMin")))
        x = viewport.x();
    else if (align.startsWith(QStringLiteral("xMax")))
        x = viewport.right() - placed.width();
    if (align.endsWith(QStringLiteral("YMin")))
        y = viewport.y();
    else if (align.endsWith(QStringLiteral("YMax")))
        y = viewport.bottom() - placed.height();
    return QRectF(QPointF(x, y), placed);
}

QImage SpatialFilters::image(const Element& primitive, const PlacedImage& placed, const PrimitiveContext& context)
{
    QImage result = context.blank();
    if (placed.image.isNull())
        return result;
    QRectF target;
    if (placed.userRect.isEmpty()) {
        // A picture file: fitted into the subregion as preserveAspectRatio says.
        target = fitted(placed.image.size(), QRectF(context.subregion),
                        FilterAttributes(primitive).text(QStringLiteral("preserveAspectRatio")));
    } else {
        // A drawn element: its user space starts at the subregion's corner, as common
        // renderers place it.
        const QPointF corner = context.userSubregion.topLeft();
        // For example, origin (0, 0), scale 2, subregion corner (10, 10) and userRect at (5, 0)
        // sized 20x20 give a target of (30, 20, 40, 40) in pixels.
        target = QRectF((corner.x() + placed.userRect.x() - context.origin.x()) * context.scaleX,
                        (corner.y() + placed.userRect.y() - context.origin.y()) * context.scaleY,
                        placed.userRect.width() * context.scaleX, placed.userRect.height() * context.scaleY);
    }
    QPainter painter(&result);
    // The clip keeps a picture that is fitted by slice, or drawn outside, from painting past the
    // subregion.
    painter.setClipRect(context.subregion);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, placed.image);
    return result;
}

QImage SpatialFilters::shifted(const QImage& image, double dx, double dy)
{
    // Whole pixels towards zero, as common renderers move pictures.
    const int x = wholePixels(std::trunc(dx), image.width() + 1);
    const int y = wholePixels(std::trunc(dy), image.height() + 1);
    QImage result(image.size(), QImage::Format_ARGB32_Premultiplied);
    result.fill(Qt::transparent);
    const int w = image.width(), h = image.height();
    // For a shift y = 2, rows 2..h-1 read rows 0..h-3. For y = -2, rows 0..h-3 read rows 2..h-1. A
    // shift as large as the picture leaves the range empty, so the result is fully transparent.
    for (int row = std::max(0, y); row < std::min(h, h + y); ++row) {
        const auto* from = reinterpret_cast<const QRgb*>(image.constScanLine(row - y));
        auto* to = reinterpret_cast<QRgb*>(result.scanLine(row));
        for (int col = std::max(0, x); col < std::min(w, w + x); ++col)
            to[col] = from[col - x];
    }
    return result;
}

QImage SpatialFilters::offset(const Element& primitive, const QImage& input, const PrimitiveContext& context)
{
    FilterAttributes attributes(primitive);
    // dx and dy default to 0 and are converted from primitive units to pixels before shifting.
    return shifted(input, context.pixelsX(attributes.number(QStringLiteral("dx"), 0)),
                   context.pixelsY(attributes.number(QStringLiteral("dy"), 0)));
}

QImage SpatialFilters::tile(const QImage& input, const QRect& tile, const PrimitiveContext& context)
{
    QImage result = context.blank();
    if (tile.isEmpty())
        return result;
    const QRect rect = context.subregion.intersected(result.rect());
    // Maps v into [origin, origin + size), correcting C++'s negative remainder. For example,
    // origin 10 and size 4 map 8 to 12 and 15 to 11.
    auto wrap = [](int v, int origin, int size) {
        int m = (v - origin) % size;
        return origin + (m < 0 ? m + size : m);
    };
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        const auto* from = reinterpret_cast<const QRgb*>(input.constScanLine(wrap(y, tile.top(), tile.height())));
        auto* to = reinterpret_cast<QRgb*>(result.scanLine(y));
        for (int x = rect.left(); x <= rect.right(); ++x)
            to[x] = from[wrap(x, tile.left(), tile.width())];
    }
    return result;
}

QImage SpatialFilters::morphology(const Element& primitive, const QImage& input, const PrimitiveContext& context)
{
    FilterAttributes attributes(primitive);
    const bool dilate = attributes.text(QStringLiteral("operator")) == u"dilate";
    auto radii = attributes.numbers(QStringLiteral("radius"));
    double rx = 0, ry = 0;
    // One number serves both axes, and two give x then y. Any other count leaves both at 0, so the
    // input is returned.
    if (radii && radii->size() == 1)
        rx = ry = radii->at(0);
    else if (radii && radii->size() == 2)
        rx = radii->at(0), ry = radii->at(1);
    // A negative radius, or none at all, passes the input on. Radii round up to whole pixels,
    // and a zero one (beside one that is not) takes the least window, as the reference
    // renderers do.
    if (rx < 0 || ry < 0 || (rx == 0 && ry == 0))
        return input;
    // NaN or anything at least the maximum clamps to kMaxMorphologyRadius. Otherwise the radius
    // rounds up, with a small tolerance, to at least 1. For example, 2.0 gives 2, 2.3 gives 3 and
    // 0 gives 1.
    auto pixels = [](double radius) {
        if (!(radius < kMaxMorphologyRadius))
            return kMaxMorphologyRadius;
        return std::max(1, int(std::ceil(radius - 1e-9)));
    };
    const int px = pixels(context.pixelsX(rx));
    const int py = pixels(context.pixelsY(ry));
    // Only the filter region on the canvas is processed. Outside it the result stays transparent.
    const QRect rect = context.filterRegion.intersected(input.rect());
    if (rect.isEmpty())
        return input;
    const int w = rect.width(), h = rect.height();
    std::vector<quint32> buffer(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y) {
        const auto* row = reinterpret_cast<const quint32*>(input.constScanLine(rect.top() + y)) + rect.left();
        std::copy(row, row + w, buffer.data() + size_t(y) * size_t(w));
    }
    extremeRows(buffer, w, h, px, dilate);
    if (py > 0) {
        std::vector<quint32> turned;
        // Transposing turns columns into rows, so the same row pass with radius py handles the
        // vertical direction.
        transposeInto(buffer, turned, w, h);
        extremeRows(turned, h, w, py, dilate);
        transposeInto(turned, buffer, h, w);
    }
    QImage result = context.blank();
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<quint32*>(result.scanLine(rect.top() + y)) + rect.left();
        std::copy(buffer.data() + size_t(y) * size_t(w), buffer.data() + size_t(y + 1) * size_t(w), row);
    }
    return result;
}

QImage SpatialFilters::displacementMap(const Element& primitive, const QImage& input, const QImage& map,
                                       const PrimitiveContext& context)
{
    FilterAttributes attributes(primitive);
    const double scale = attributes.number(QStringLiteral("scale"), 0);
    const double sx = context.pixelsX(scale), sy = context.pixelsY(scale);
    // A selector returns the bit position of its byte in a QRgb. Anything other than R, G or B,
    // including the default A, selects alpha (24).
    auto channelShift = [&](const QString& name) {
        const QString channel = attributes.text(name, QStringLiteral("A"));
        if (channel == u"R")
            return 16;
        if (channel == u"G")
            return 8;
        if (channel == u"B")
            return 0;
        return 24;
    };
    const int xShift = channelShift(QStringLiteral("xChannelSelector"));
    const int yShift = channelShift(QStringLiteral("yChannelSelector"));
    QImage result = context.blank();
    const QRect rect = context.subregion.intersected(result.rect());
    const QRect bounds = input.rect();
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        const auto* m = reinterpret_cast<const QRgb*>(map.constScanLine(y));
        auto* out = reinterpret_cast<QRgb*>(result.scanLine(y));
        for (int x = rect.left(); x <= rect.right(); ++x) {
            // The map's values are read as stored (premultiplied), as the reference renderers do.
            const QRgb value = m[x];
            // Bytes are centred on zero: 255 gives 0.5, 0 gives -0.5. For example, with scale 20
            // pixels, byte 255 reads from x + 10.
            const double fx = ((value >> xShift) & 0xff) / 255.0 - 0.5;
            const double fy = ((value >> yShift) & 0xff) / 255.0 - 0.5;
            // The nearest pixel to the displaced point.
            const double tx = std::round(x + sx * fx), ty = std::round(y + sy * fy);
            // A displaced point that is not finite or lies outside the input leaves the output
            // pixel transparent.
            if (!std::isfinite(tx) || !std::isfinite(ty) || tx < bounds.left() || ty < bounds.top()
                || tx > bounds.right() || ty > bounds.bottom())
                continue;
            out[x] = reinterpret_cast<const QRgb*>(input.constScanLine(int(ty)))[int(tx)];
        }
    }
    return result;
}

} // namespace pf::svgfilter
