#include "platform/graphics/svgfilter/BlurFilter.h"

#include "platform/graphics/svgfilter/FilterAttributes.h"
#include "platform/graphics/svgfilter/FilterColorSpace.h"
#include "platform/graphics/svgfilter/ParallelRows.h"
#include "platform/graphics/svgfilter/SpatialFilters.h"

#include <QPainter>

#include <cmath>
#include <vector>

namespace pf::svgfilter {

namespace {

// One box pass over a row: out[x] = mean of in[x - before .. x + after], zeros outside.
void boxRow(const quint32* in, quint32* out, int length, int before, int after)
{
    const int size = before + after + 1;
    const quint64 reciprocal = (quint64(1) << 32) / quint64(size);
    const quint64 half = quint64(1) << 31;
    quint64 sum[4] = {0, 0, 0, 0};
    auto add = [&](quint32 p) {
        sum[0] += p & 0xff;
        sum[1] += (p >> 8) & 0xff;
        sum[2] += (p >> 16) & 0xff;
        sum[3] += p >> 24;
    };
    auto remove = [&](quint32 p) {
        sum[0] -= p & 0xff;
        sum[1] -= (p >> 8) & 0xff;
        sum[2] -= (p >> 16) & 0xff;
        sum[3] -= p >> 24;
    };
    for (int i = 0; i <= std::min(after, length - 1); ++i)
        add(in[i]);
    for (int x = 0; x < length; ++x) {
        out[x] = quint32((sum[0] * reciprocal + half) >> 32) | quint32((sum[1] * reciprocal + half) >> 32) << 8
            | quint32((sum[2] * reciprocal + half) >> 32) << 16 | quint32((sum[3] * reciprocal + half) >> 32) << 24;
        const int entering = x + after + 1;
        if (entering < length)
            add(in[entering]);
        const int leaving = x - before;
        if (leaving >= 0)
            remove(in[leaving]);
    }
}

// A true Gaussian kernel over a row, for small deviations.
void kernelRow(const quint32* in, quint32* out, int length, const std::vector<float>& kernel)
{
    const int radius = int(kernel.size() / 2);
    for (int x = 0; x < length; ++x) {
        float sum[4] = {0, 0, 0, 0};
        const int from = std::max(0, x - radius);
        const int to = std::min(length - 1, x + radius);
        for (int i = from; i <= to; ++i) {
            const float w = kernel[size_t(i - x + radius)];
            const quint32 p = in[i];
            sum[0] += w * float(p & 0xff);
            sum[1] += w * float((p >> 8) & 0xff);
            sum[2] += w * float((p >> 16) & 0xff);
            sum[3] += w * float(p >> 24);
        }
        quint32 packed = 0;
        for (int c = 0; c < 4; ++c)
            packed |= quint32(std::clamp(int(sum[c] + 0.5f), 0, 255)) << (8 * c);
        out[x] = packed;
    }
}

// Blurs every row of a width x height buffer along the row.
void blurRows(std::vector<quint32>& pixels, int width, int height, double deviation)
{
    if (deviation <= 0 || width <= 0 || height <= 0)
        return;
    if (deviation >= 2.0) {
        const int d = int(std::floor(deviation * 3.0 * std::sqrt(2.0 * M_PI) / 4.0 + 0.5));
        if (d <= 1)
            return;
        parallelRows(height, 3LL * width, [&](int first, int last) {
            std::vector<quint32> a(static_cast<size_t>(width)), b(static_cast<size_t>(width));
            for (int y = first; y < last; ++y) {
                quint32* row = pixels.data() + size_t(y) * size_t(width);
                if (d % 2 == 1) {
                    const int r = d / 2;
                    boxRow(row, a.data(), width, r, r);
                    boxRow(a.data(), b.data(), width, r, r);
                    boxRow(b.data(), row, width, r, r);
                } else {
                    const int r = d / 2;
                    boxRow(row, a.data(), width, r, r - 1);
                    boxRow(a.data(), b.data(), width, r - 1, r);
                    boxRow(b.data(), row, width, r, r);
                }
            }
        });
        return;
    }
    const int radius = std::max(1, int(std::ceil(deviation * 3.0)));
    std::vector<float> kernel(size_t(2 * radius + 1));
    float total = 0;
    for (int i = -radius; i <= radius; ++i) {
        kernel[size_t(i + radius)] = float(std::exp(-(i * i) / (2.0 * deviation * deviation)));
        total += kernel[size_t(i + radius)];
    }
    for (float& w : kernel)
        w /= total;
    parallelRows(height, 8LL * width, [&](int first, int last) {
        std::vector<quint32> a(static_cast<size_t>(width));
        for (int y = first; y < last; ++y) {
            quint32* row = pixels.data() + size_t(y) * size_t(width);
            kernelRow(row, a.data(), width, kernel);
            std::copy(a.begin(), a.end(), row);
        }
    });
}

void transpose(const std::vector<quint32>& from, std::vector<quint32>& to, int width, int height)
{
    to.resize(from.size());
    constexpr int kBlock = 64;
    const int bands = (height + kBlock - 1) / kBlock;
    parallelRows(bands, static_cast<long long>(kBlock) * width, [&](int first, int last) {
        for (int band = first; band < last; ++band) {
            const int y0 = band * kBlock;
            const int y1 = std::min(height, y0 + kBlock);
            for (int x0 = 0; x0 < width; x0 += kBlock) {
                const int x1 = std::min(width, x0 + kBlock);
                for (int y = y0; y < y1; ++y)
                    for (int x = x0; x < x1; ++x)
                        to[size_t(x) * size_t(height) + size_t(y)] = from[size_t(y) * size_t(width) + size_t(x)];
            }
        }
    });
}

double clampDeviation(double deviation)
{
    if (!std::isfinite(deviation) || deviation < 0)
        return 0;
    return std::min(deviation, BlurFilter::kMaxDeviation);
}

// The blur's deviations in pixels, or nullopt when the primitive passes its input on.
std::optional<std::pair<double, double>> deviations(const Element& primitive, const PrimitiveContext& context,
                                                    double fallback)
{
    auto values = FilterAttributes(primitive).numbers(QStringLiteral("stdDeviation"));
    double x = fallback, y = fallback;
    if (values && values->size() == 1)
        x = y = values->at(0);
    else if (values && values->size() == 2)
        x = values->at(0), y = values->at(1);
    else if (values)
        x = y = fallback;
    if (x < 0 || y < 0)
        return std::nullopt;
    return std::make_pair(context.pixelsX(x), context.pixelsY(y));
}

} // namespace

void BlurFilter::blur(QImage& image, double deviationX, double deviationY, const QRect& area)
{
    deviationX = clampDeviation(deviationX);
    deviationY = clampDeviation(deviationY);
    const QRect rect = area.intersected(image.rect());
    if (rect.isEmpty() || (deviationX <= 0 && deviationY <= 0))
        return;
    if (image.format() != QImage::Format_ARGB32_Premultiplied)
        image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int w = rect.width(), h = rect.height();
    std::vector<quint32> pixels(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y) {
        const auto* row = reinterpret_cast<const quint32*>(image.constScanLine(rect.top() + y)) + rect.left();
        std::copy(row, row + w, pixels.data() + size_t(y) * size_t(w));
    }
    blurRows(pixels, w, h, deviationX);
    if (deviationY > 0) {
        std::vector<quint32> turned;
        transpose(pixels, turned, w, h);
        blurRows(turned, h, w, deviationY);
        transpose(turned, pixels, h, w);
    }
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<quint32*>(image.scanLine(rect.top() + y)) + rect.left();
        std::copy(pixels.data() + size_t(y) * size_t(w), pixels.data() + size_t(y + 1) * size_t(w), row);
    }
}

QImage BlurFilter::gaussianBlur(const Element& primitive, const QImage& input, const PrimitiveContext& context)
{
    auto deviation = deviations(primitive, context, 0);
    QImage result = input.copy();
    if (!deviation)
        return result;
    blur(result, deviation->first, deviation->second, context.filterRegion);
    return result;
}

QImage BlurFilter::dropShadow(const Element& primitive, const QImage& input, const PrimitiveContext& context)
{
    FilterAttributes attributes(primitive);
    auto deviation = deviations(primitive, context, 2).value_or(std::make_pair(0.0, 0.0));
    QColor color = attributes.color(QStringLiteral("flood-color"), QStringLiteral("flood-opacity"), Qt::black);
    if (context.linearRgb)
        color = FilterColorSpace::linearColor(color);
    const QRgb shade = qPremultiply(color.rgba());

    QImage shadow = context.blank();
    for (int y = 0; y < input.height(); ++y) {
        const auto* from = reinterpret_cast<const QRgb*>(input.constScanLine(y));
        auto* to = reinterpret_cast<QRgb*>(shadow.scanLine(y));
        for (int x = 0; x < input.width(); ++x) {
            const uint a = qAlpha(from[x]);
            if (a == 0)
                continue;
            to[x] = qRgba(qRed(shade) * a / 255, qGreen(shade) * a / 255, qBlue(shade) * a / 255,
                          qAlpha(shade) * a / 255);
        }
    }
    blur(shadow, deviation.first, deviation.second, context.filterRegion);
    const double dx = context.pixelsX(attributes.number(QStringLiteral("dx"), 2));
    const double dy = context.pixelsY(attributes.number(QStringLiteral("dy"), 2));
    QImage result = SpatialFilters::shifted(shadow, dx, dy);
    QPainter painter(&result);
    painter.drawImage(0, 0, input);
    return result;
}

} // namespace pf::svgfilter
