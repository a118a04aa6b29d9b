/*
 * Implements feConvolveMatrix. It parses and checks order, kernelMatrix, divisor, targetX, targetY
 * and edgeMode, and returns the picture from context.blank() at the first unusable value.
 * Otherwise it computes each pixel of the subregion, within the filter region, as a weighted sum
 * of its neighbours. Samples that fall outside the filter region follow edgeMode. parallelRows
 * splits the rows between threads, and each thread writes only its own output rows while sharing
 * the read-only input.
 */
#include "platform/graphics/svgfilter/ConvolveFilter.h"

#include "platform/graphics/svgfilter/FilterAttributes.h"
#include "platform/graphics/svgfilter/ParallelRows.h"

#include <cmath>
#include <vector>

namespace pf::svgfilter {

namespace {

std::optional<int> wholeNumber(double v)
{
    // Accepts only whole numbers from 1 to kMaxOrder. NaN fails the first comparison and is
    // rejected too.
    if (v != std::floor(v) || v < 1 || v > ConvolveFilter::kMaxOrder)
        return std::nullopt;
    return int(v);
}

} // namespace

QImage ConvolveFilter::convolveMatrix(const Element& primitive, const QImage& input, const PrimitiveContext& context)
{
    FilterAttributes attributes(primitive);
    QImage result = context.blank();

    int orderX = 3, orderY = 3;
    if (attributes.has(QStringLiteral("order"))) {
        auto order = attributes.numbers(QStringLiteral("order"));
        if (!order || order->isEmpty() || order->size() > 2)
            return result;
        auto x = wholeNumber(order->at(0));
        // A single number gives a square kernel, and the product of the two orders is capped by
        // kMaxCells.
        auto y = wholeNumber(order->size() == 2 ? order->at(1) : order->at(0));
        if (!x || !y || *x * *y > kMaxCells)
            return result;
        orderX = *x;
        orderY = *y;
    }
    auto kernel = attributes.numbers(QStringLiteral("kernelMatrix"));
    if (!kernel || kernel->size() != orderX * orderY)
        return result;

    // A divisor written as 0 is an error; an absent one is the kernel's sum (or 1).
    double divisor = attributes.number(QStringLiteral("divisor"), 0);
    if (attributes.has(QStringLiteral("divisor")) && divisor == 0)
        return result;
    // Example: the kernel 1 2 1 2 4 2 1 2 1 has the divisor 16, so a flat area keeps its value. A
    // kernel that sums to 0 uses 1 instead.
    if (divisor == 0) {
        for (double k : *kernel)
            divisor += k;
        if (divisor == 0)
            divisor = 1;
    }
    const double bias = attributes.number(QStringLiteral("bias"), 0);
    // The target defaults to the centre, so order 3 gives 1. It must be a whole number inside the
    // kernel.
    const double targetXValue = attributes.number(QStringLiteral("targetX"), std::floor(orderX / 2.0));
    const double targetYValue = attributes.number(QStringLiteral("targetY"), std::floor(orderY / 2.0));
    if (targetXValue < 0 || targetXValue >= orderX || targetYValue < 0 || targetYValue >= orderY
        || targetXValue != std::floor(targetXValue) || targetYValue != std::floor(targetYValue))
        return result;
    const int targetX = int(targetXValue), targetY = int(targetYValue);
    const QString edgeMode = attributes.text(QStringLiteral("edgeMode"), QStringLiteral("duplicate"));
    const bool preserveAlpha = attributes.text(QStringLiteral("preserveAlpha")) == u"true";

    // Edges are those of the filter region, the picture the primitive sees.
    const QRect area = context.filterRegion.intersected(input.rect());
    const QRect rect = context.subregion.intersected(area);
    if (rect.isEmpty())
        return result;
    auto sample = [&](int x, int y, QRgb& pixel) {
        if (!area.contains(x, y)) {
            if (edgeMode == u"duplicate") {
                x = std::clamp(x, area.left(), area.right());
                y = std::clamp(y, area.top(), area.bottom());
            } else if (edgeMode == u"wrap") {
                // Adding the width before the second modulo handles negative offsets. Example: one
                // pixel left of an area 10 wide gives (-1 % 10 + 10) % 10 = 9, the right edge.
                x = area.left() + ((x - area.left()) % area.width() + area.width()) % area.width();
                y = area.top() + ((y - area.top()) % area.height() + area.height()) % area.height();
            } else {
                pixel = 0;
                return;
            }
        }
        pixel = reinterpret_cast<const QRgb*>(input.constScanLine(y))[x];
    };
    parallelRows(rect.height(), 4LL * rect.width() * orderX * orderY, [&](int first, int last) {
        // first and last count rows from rect.top().
        for (int y = rect.top() + first; y < rect.top() + last; ++y) {
            auto* out = reinterpret_cast<QRgb*>(result.scanLine(y));
            for (int x = rect.left(); x <= rect.right(); ++x) {
                double sum[4] = {0, 0, 0, 0};
                for (int i = 0; i < orderY; ++i) {
                    for (int j = 0; j < orderX; ++j) {
                        QRgb p;
                        sample(x - targetX + j, y - targetY + i, p);
                        if (preserveAlpha)
                            p = qUnpremultiply(p);
                        // The kernel is applied rotated by 180 degrees. For a 3 x 3 kernel, the
                        // top-left neighbour (i = j = 0) takes kernel[8], the last entry.
                        const double k = kernel->at((orderY - i - 1) * orderX + (orderX - j - 1));
                        sum[0] += k * qRed(p);
                        sum[1] += k * qGreen(p);
                        sum[2] += k * qBlue(p);
                        sum[3] += k * qAlpha(p);
                    }
                }
                // With preserveAlpha the sums use unpremultiplied colour, and bias is scaled to
                // byte units. The pixel's own alpha is kept and the colour is premultiplied again.
                if (preserveAlpha) {
                    QRgb self = reinterpret_cast<const QRgb*>(input.constScanLine(y))[x];
                    auto c = [&](double s) { return std::clamp(int(std::lround(s / divisor + bias * 255)), 0, 255); };
                    out[x] = qPremultiply(qRgba(c(sum[0]), c(sum[1]), c(sum[2]), qAlpha(self)));
                } else {
                    // Otherwise alpha is computed first, with bias added as a fraction. The
                    // colour's bias is scaled by alpha and the colour is clamped to 0..a, so the
                    // result stays a valid premultiplied pixel.
                    const double a = std::clamp(sum[3] / divisor / 255.0 + bias, 0.0, 1.0);
                    auto c = [&](double s) { return std::clamp(s / divisor / 255.0 + bias * a, 0.0, a); };
                    out[x] = qRgba(int(std::lround(c(sum[0]) * 255)), int(std::lround(c(sum[1]) * 255)),
                                   int(std::lround(c(sum[2]) * 255)), int(std::lround(a * 255)));
                }
            }
        }
    });
    return result;
}

} // namespace pf::svgfilter
