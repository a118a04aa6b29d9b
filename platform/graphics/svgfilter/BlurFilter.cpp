/*
 * Blurs premultiplied ARGB32 pixels in place, first along each row and then down each column, and
 * builds the feGaussianBlur and feDropShadow results on top of that. Each direction picks its own
 * method. A deviation of 2 pixels or more runs three running-sum box passes whose window sizes
 * come from boxSize; a smaller one runs a normalised Gaussian kernel from gaussianKernel. Row
 * passes work on the picture's own rows through scratch rows, while column passes first copy bands
 * of up to 32 columns into packed buffers. The helpers at the top keep a packed pixel's four
 * channels as lanes, with SSE2 or as plain arrays, so the passes read the same on both builds.
 */
#include "platform/graphics/svgfilter/BlurFilter.h"

#include "platform/graphics/svgfilter/FilterAttributes.h"
#include "platform/graphics/svgfilter/FilterColorSpace.h"
#include "platform/graphics/svgfilter/ParallelRows.h"
#include "platform/graphics/svgfilter/SpatialFilters.h"

#include <QPainter>

#include <array>
#include <cmath>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace pf::svgfilter {

namespace {

// The four channels of a packed pixel as integer sums (box passes) or float sums (kernels),
// four lanes at once where the processor has SSE2.
#if defined(__SSE2__)
struct IntSum {
    __m128i v;
};
struct FloatSum {
    __m128 v;
};

// Widens the four bytes of p into four 32-bit lanes, lowest byte in lane 0, which is the same
// order the scalar helpers get with p >> (8 * c).
inline __m128i channels(quint32 p)
{
    const __m128i zero = _mm_setzero_si128();
    return _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(int(p)), zero), zero);
}
inline IntSum intZero()
{
    return {_mm_setzero_si128()};
}
inline void add(IntSum& sum, quint32 p)
{
    sum.v = _mm_add_epi32(sum.v, channels(p));
}
inline void subtract(IntSum& sum, quint32 p)
{
    sum.v = _mm_sub_epi32(sum.v, channels(p));
}
inline quint32 packRounded(__m128 v)
{
    // Rounds by adding 0.5 and truncating, then narrows with signed and then unsigned saturation,
    // so each lane ends up clamped to 0..255 in its own byte.
    __m128i i = _mm_cvttps_epi32(_mm_add_ps(v, _mm_set1_ps(0.5f)));
    i = _mm_packs_epi32(i, i);
    return quint32(_mm_cvtsi128_si32(_mm_packus_epi16(i, i)));
}
inline quint32 scaled(const IntSum& sum, float factor)
{
    return packRounded(_mm_mul_ps(_mm_cvtepi32_ps(sum.v), _mm_set1_ps(factor)));
}
inline FloatSum floatZero()
{
    return {_mm_setzero_ps()};
}
inline void addWeighted(FloatSum& sum, quint32 p, float w)
{
    sum.v = _mm_add_ps(sum.v, _mm_mul_ps(_mm_cvtepi32_ps(channels(p)), _mm_set1_ps(w)));
}
inline quint32 packed(const FloatSum& sum)
{
    // Negative lanes are set to 0 before rounding, matching the clamp to 0 in the scalar packed.
    return packRounded(_mm_max_ps(sum.v, _mm_setzero_ps()));
}
#else
using IntSum = std::array<int, 4>;
using FloatSum = std::array<float, 4>;

inline IntSum intZero()
{
    return {0, 0, 0, 0};
}
inline void add(IntSum& sum, quint32 p)
{
    for (int c = 0; c < 4; ++c)
        sum[size_t(c)] += int((p >> (8 * c)) & 0xff);
}
inline void subtract(IntSum& sum, quint32 p)
{
    for (int c = 0; c < 4; ++c)
        sum[size_t(c)] -= int((p >> (8 * c)) & 0xff);
}
inline quint32 scaled(const IntSum& sum, float factor)
{
    quint32 out = 0;
    for (int c = 0; c < 4; ++c)
        out |= quint32(std::clamp(int(float(sum[size_t(c)]) * factor + 0.5f), 0, 255)) << (8 * c);
    return out;
}
inline FloatSum floatZero()
{
    return {0, 0, 0, 0};
}
inline void addWeighted(FloatSum& sum, quint32 p, float w)
{
    for (int c = 0; c < 4; ++c)
        sum[size_t(c)] += w * float((p >> (8 * c)) & 0xff);
}
inline quint32 packed(const FloatSum& sum)
{
    quint32 out = 0;
    for (int c = 0; c < 4; ++c)
        out |= quint32(std::clamp(int(sum[size_t(c)] + 0.5f), 0, 255)) << (8 * c);
    return out;
}
#endif

// One box pass over a row: out[x] = mean of in[x - before .. x + after], zeros outside.
void boxRow(const quint32* in, quint32* out, int length, int before, int after)
{
    // Every output divides by the full window size, even near the ends where fewer pixels fall
    // inside, and that is how pixels outside count as transparent. Example: length 5 with before =
    // after = 1 primes the sum with in[0] + in[1], so out[0] = (in[0] + in[1]) / 3. Then in[2]
    // enters, giving out[1] = (in[0] + in[1] + in[2]) / 3, and from x = 1 on in[x - 1] leaves
    // after each output.
    const float factor = 1.0f / float(before + after + 1);
    IntSum sum = intZero();
    // Primes the window with the pixels up to `after` to the right of x = 0; min keeps it inside a
    // row shorter than the window.
    for (int i = 0; i <= std::min(after, length - 1); ++i)
        add(sum, in[i]);
    for (int x = 0; x < length; ++x) {
        // in and out must be different buffers, because in[x - before] is read after out[x] has
        // been written.
        out[x] = scaled(sum, factor);
        const int entering = x + after + 1;
        if (entering < length)
            add(sum, in[entering]);
        const int leaving = x - before;
        if (leaving >= 0)
            subtract(sum, in[leaving]);
    }
}

// A true Gaussian kernel over a row, for small deviations.
void kernelRow(const quint32* in, quint32* out, int length, const std::vector<float>& kernel)
{
    // The kernel has odd length 2 * radius + 1 with its centre at index radius. Taps that fall
    // outside the row are skipped rather than renormalised, so edges fade toward transparent as
    // they do with the box passes.
    const int radius = int(kernel.size() / 2);
    for (int x = 0; x < length; ++x) {
        FloatSum sum = floatZero();
        const int from = std::max(0, x - radius);
        const int to = std::min(length - 1, x + radius);
        for (int i = from; i <= to; ++i)
            addWeighted(sum, in[i], kernel[size_t(i - x + radius)]);
        out[x] = packed(sum);
    }
}

// One box pass down the columns of a width x height buffer, row by row so that memory is
// read in order.
void boxColumns(const quint32* in, quint32* out, int width, int height, int before, int after)
{
    // Keeps the same running window as boxRow, with one sum per column, so each input row is read
    // once as a whole row. in and out must differ for the same reason as in boxRow.
    const float factor = 1.0f / float(before + after + 1);
    std::vector<IntSum> sums(static_cast<size_t>(width), intZero());
    auto addRow = [&](int y) {
        const quint32* row = in + size_t(y) * size_t(width);
        for (int i = 0; i < width; ++i)
            add(sums[size_t(i)], row[i]);
    };
    auto subtractRow = [&](int y) {
        const quint32* row = in + size_t(y) * size_t(width);
        for (int i = 0; i < width; ++i)
            subtract(sums[size_t(i)], row[i]);
    };
    for (int y = 0; y <= std::min(after, height - 1); ++y)
        addRow(y);
    for (int y = 0; y < height; ++y) {
        quint32* row = out + size_t(y) * size_t(width);
        for (int i = 0; i < width; ++i)
            row[i] = scaled(sums[size_t(i)], factor);
        if (y + after + 1 < height)
            addRow(y + after + 1);
        if (y - before >= 0)
            subtractRow(y - before);
    }
}

// A true Gaussian kernel down the columns of a width x height buffer.
void kernelColumns(const quint32* in, quint32* out, int width, int height, const std::vector<float>& kernel)
{
    const int radius = int(kernel.size() / 2);
    std::vector<FloatSum> sums(static_cast<size_t>(width));
    for (int y = 0; y < height; ++y) {
        std::fill(sums.begin(), sums.end(), floatZero());
        // Each output row is rebuilt from zero by weighting up to 2 * radius + 1 input rows; rows
        // past the top or bottom are skipped.
        for (int k = std::max(0, y - radius); k <= std::min(height - 1, y + radius); ++k) {
            const float w = kernel[size_t(k - y + radius)];
            const quint32* row = in + size_t(k) * size_t(width);
            for (int i = 0; i < width; ++i)
                addWeighted(sums[size_t(i)], row[i], w);
        }
        quint32* row = out + size_t(y) * size_t(width);
        for (int i = 0; i < width; ++i)
            row[i] = packed(sums[size_t(i)]);
    }
}

std::vector<float> gaussianKernel(double deviation)
{
    // Three deviations on each side hold nearly all of the curve's weight, and there is at least
    // one tap per side. Example: deviation 0.5 gives radius 2 and five weights. They are divided
    // by their total so they sum to 1 and a flat area keeps its value.
    const int radius = std::max(1, int(std::ceil(deviation * 3.0)));
    std::vector<float> kernel(static_cast<size_t>(2 * radius + 1));
    float total = 0;
    for (int i = -radius; i <= radius; ++i) {
        kernel[size_t(i + radius)] = float(std::exp(-(i * i) / (2.0 * deviation * deviation)));
        total += kernel[size_t(i + radius)];
    }
    for (float& w : kernel)
        w /= total;
    return kernel;
}

// The box size the usual three-box approximation of a Gaussian takes.
int boxSize(double deviation)
{
    // Example: deviation 2 gives floor(2 * 3 * 2.5066 / 4 + 0.5) = floor(4.26) = 4, and deviation
    // 5 gives floor(9.90) = 9.
    return int(std::floor(deviation * 3.0 * std::sqrt(2.0 * M_PI) / 4.0 + 0.5));
}

// Blurs a width x height picture (rows `stride` pixels apart) down its columns. Threads take
// bands of columns, each copied into a small buffer of its own so that the passes stay in
// the cache.
void blurColumns(quint32* pixels, qsizetype stride, int width, int height, double deviation)
{
    // Returning here on no blur or an empty rectangle also keeps the band count and buffer sizes
    // positive.
    if (deviation <= 0 || width <= 0 || height <= 0)
        return;
    constexpr int kBand = 32;
    // Rounds up so that a last, partial band of fewer than 32 columns is covered too.
    const int bands = (width + kBand - 1) / kBand;
    const bool boxes = deviation >= 2.0;
    const int d = boxes ? boxSize(deviation) : 0;
    if (boxes && d <= 1)
        return;
    const std::vector<float> kernel = boxes ? std::vector<float>() : gaussianKernel(deviation);
    // The lambda gets a range [first, last) of band indices and allocates its own three buffers.
    // Threads therefore share only the picture, and each writes just the columns of its own bands.
    parallelRows(bands, (boxes ? 3LL : 8LL) * kBand * height, [&](int first, int last) {
        const size_t size = size_t(kBand) * size_t(height);
        std::vector<quint32> band(size), a(size), b(size);
        for (int index = first; index < last; ++index) {
            const int x0 = index * kBand, x1 = std::min(width, x0 + kBand);
            const int w = x1 - x0;
            // Packs the band's rows w pixels apart, so the column passes see a small contiguous w
            // x height picture.
            for (int y = 0; y < height; ++y)
                std::copy(pixels + y * stride + x0, pixels + y * stride + x1, band.data() + size_t(y) * size_t(w));
            if (boxes) {
                const int r = d / 2;
                // For an odd d the three passes are centred windows of width d. For an even d, for
                // example d = 4 and r = 2, the first window covers 2 before and 1 after, the
                // second 1 before and 2 after, and the third is 5 wide and centred. The two
                // leanings cancel, so the result is not shifted.
                if (d % 2 == 1) {
                    boxColumns(band.data(), a.data(), w, height, r, r);
                    boxColumns(a.data(), b.data(), w, height, r, r);
                    // The last pass writes back into band, so band holds the result on both paths.
                    boxColumns(b.data(), band.data(), w, height, r, r);
                } else {
                    boxColumns(band.data(), a.data(), w, height, r, r - 1);
                    boxColumns(a.data(), b.data(), w, height, r - 1, r);
                    boxColumns(b.data(), band.data(), w, height, r, r);
                }
            } else {
                kernelColumns(band.data(), a.data(), w, height, kernel);
                // Swapping makes band the result without a copy; a, now holding the old input, is
                // fully overwritten by the next band.
                std::swap(band, a);
            }
            // Writes back only the w columns this band covers.
            for (int y = 0; y < height; ++y)
                std::copy(band.data() + size_t(y) * size_t(w), band.data() + size_t(y + 1) * size_t(w),
                          pixels + y * stride + x0);
        }
    });
}

// Blurs every row of a width x height picture (rows `stride` pixels apart) along the row.
void blurRows(quint32* pixels, qsizetype stride, int width, int height, double deviation)
{
    if (deviation <= 0 || width <= 0 || height <= 0)
        return;
    if (deviation >= 2.0) {
        const int d = boxSize(deviation);
        if (d <= 1)
            return;
        // Each range of rows gets two scratch rows. The first pass reads the picture row and the
        // last writes into it, using the same window widths as blurColumns.
        parallelRows(height, 3LL * width, [&](int first, int last) {
            std::vector<quint32> a(static_cast<size_t>(width)), b(static_cast<size_t>(width));
            for (int y = first; y < last; ++y) {
                quint32* row = pixels + y * stride;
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
    const std::vector<float> kernel = gaussianKernel(deviation);
    parallelRows(height, 8LL * width, [&](int first, int last) {
        std::vector<quint32> a(static_cast<size_t>(width));
        for (int y = first; y < last; ++y) {
            quint32* row = pixels + y * stride;
            // kernelRow cannot work in place because later outputs read earlier inputs, so the
            // result goes through a and is then copied back.
            kernelRow(row, a.data(), width, kernel);
            std::copy(a.begin(), a.end(), row);
        }
    });
}

double clampDeviation(double deviation)
{
    // NaN, infinities and negatives all mean no blur; anything larger is capped at kMaxDeviation.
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
    // One number serves both directions and two numbers give x then y. Any other count, like an
    // absent attribute, takes fallback.
    if (values && values->size() == 1)
        x = y = values->at(0);
    else if (values && values->size() == 2)
        x = values->at(0), y = values->at(1);
    else if (values)
        x = y = fallback;
    // A negative deviation counts as none in its direction, as the reference renderers take it.
    x = std::max(0.0, x);
    y = std::max(0.0, y);
    // When both are zero the result is nullopt and gaussianBlur returns a plain copy. A zero in
    // one direction still lets the other blur.
    if (x == 0 && y == 0)
        return std::nullopt;
    // context converts each user-space deviation into pixels along its own axis.
    return std::make_pair(context.pixelsX(x), context.pixelsY(y));
}

} // namespace

void BlurFilter::blur(QImage& image, double deviationX, double deviationY, const QRect& area)
{
    // Clamping first lets any double through safely into the passes, NaN included.
    deviationX = clampDeviation(deviationX);
    deviationY = clampDeviation(deviationY);
    const QRect rect = area.intersected(image.rect());
    if (rect.isEmpty() || (deviationX <= 0 && deviationY <= 0))
        return;
    // The passes treat each pixel as four premultiplied bytes, so other formats are converted
    // first; image may then refer to a new picture.
    if (image.format() != QImage::Format_ARGB32_Premultiplied)
        image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // The passes work on the picture's own rows.
    auto* pixels = reinterpret_cast<quint32*>(image.scanLine(rect.top())) + rect.left();
    // bytesPerLine can include padding, so rows are stepped by this stride in pixels rather than
    // by the width.
    const qsizetype stride = image.bytesPerLine() / qsizetype(sizeof(quint32));
    // Rows run first, then columns; each call returns at once for a deviation of 0.
    blurRows(pixels, stride, rect.width(), rect.height(), deviationX);
    blurColumns(pixels, stride, rect.width(), rect.height(), deviationY);
}

QImage BlurFilter::gaussianBlur(const Element& primitive, const QImage& input, const PrimitiveContext& context)
{
    // With fallback 0, a missing or unusable stdDeviation leaves the blur off and only the copy is
    // returned.
    auto deviation = deviations(primitive, context, 0);
    QImage result = input.copy();
    if (!deviation)
        return result;
    // The blur is limited to the filter region, and pixels outside it read as transparent.
    blur(result, deviation->first, deviation->second, context.filterRegion);
    return result;
}

QImage BlurFilter::dropShadow(const Element& primitive, const QImage& input, const PrimitiveContext& context)
{
    FilterAttributes attributes(primitive);
    // dropShadow's default deviation is 2. If both deviations still end up 0, the pair (0, 0)
    // makes blur return at once and the shadow stays sharp.
    auto deviation = deviations(primitive, context, 2).value_or(std::make_pair(0.0, 0.0));
    QColor color = attributes.color(QStringLiteral("flood-color"), QStringLiteral("flood-opacity"), Qt::black);
    // The flood colour is converted when the filter works in linear RGB, so that it matches the
    // pixels it is mixed with.
    if (context.linearRgb)
        color = FilterColorSpace::linearColor(color);
    const QRgb shade = qPremultiply(color.rgba());

    QImage shadow = context.blank();
    // Each shadow pixel is the premultiplied flood colour scaled by the input's alpha. Example: an
    // opaque red shade (255, 0, 0, 255) under alpha 128 gives (128, 0, 0, 128). Fully transparent
    // input pixels leave the pixel as context.blank() made it.
    for (int y = 0; y < input.height(); ++y) {
        const auto* from = reinterpret_cast<const QRgb*>(input.constScanLine(y));
        auto* to = reinterpret_cast<QRgb*>(shadow.scanLine(y));
        for (int x = 0; x < input.width(); ++x) {
            const uint a = qAlpha(from[x]);
            if (a == 0)
                continue;
            to[x] =
                qRgba(qRed(shade) * a / 255, qGreen(shade) * a / 255, qBlue(shade) * a / 255, qAlpha(shade) * a / 255);
        }
    }
    blur(shadow, deviation.first, deviation.second, context.filterRegion);
    // The offsets default to 2 user units and are converted to pixels per axis.
    const double dx = context.pixelsX(attributes.number(QStringLiteral("dx"), 2));
    const double dy = context.pixelsY(attributes.number(QStringLiteral("dy"), 2));
    // The input is drawn over the shifted shadow with QPainter's default source-over, so the
    // shadow shows only where the input does not cover it.
    QImage result = SpatialFilters::shifted(shadow, dx, dy);
    QPainter painter(&result);
    painter.drawImage(0, 0, input);
    return result;
}

} // namespace pf::svgfilter
