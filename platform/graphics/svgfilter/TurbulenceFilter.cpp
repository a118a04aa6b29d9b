/*
 * Renders feTurbulence by evaluating gradient noise at each pixel's user-space position,
 * separately for the red, green, blue and alpha channels. Noise builds, from the seed, one
 * shuffled lattice table shared by the channels and one set of unit gradients per channel; noise2
 * blends four lattice gradients around a point, and Noise::turbulence sums octaves of it at
 * doubling frequencies and halving weights, adjusting frequencies first when tiles are stitched.
 * The static turbulence reads the primitive's attributes into Parameters, builds one Noise, and
 * fills the subregion row by row in parallel, mapping each sum to a byte and premultiplying the
 * colour.
 */
#include "platform/graphics/svgfilter/TurbulenceFilter.h"

#include "platform/graphics/svgfilter/FilterAttributes.h"
#include "platform/graphics/svgfilter/ParallelRows.h"

#include <algorithm>
#include <cmath>

namespace pf::svgfilter {

namespace {

// kSize is the length of the lattice and gradient tables, kMask (kSize - 1) wraps a cell index
// into them, and kPerlinN is added to every coordinate before it is cut into cells.
constexpr int kSize = 0x100;
constexpr int kMask = 0xff;
constexpr int kPerlinN = 0x1000;

// The lattice repeats every kSize units: a coordinate far out is brought back into the range an
// int holds without changing its cell or its place in it.
double withinIntRange(double t)
{
    // Example: 3e9 is past the bound and becomes fmod(3e9, 256) = 0, since 3e9 is an exact
    // multiple of 256; smaller values pass unchanged.
    return std::abs(t) < 1e9 ? t : std::fmod(t, double(kSize));
}

// Stitching sizes grow with each octave; far past any picture they stop growing.
int clampedInt(double v)
{
    // NaN and infinities read as 0, and finite values are clamped to ±1e9 before conversion, so
    // doubling a stitch size each octave cannot overflow int.
    return std::isfinite(v) ? int(std::clamp(v, -1e9, 1e9)) : 0;
}
// The generator steps seed to kRandA * seed modulo kRandM; kRandQ and kRandR are kRandM / kRandA
// and kRandM % kRandA, so that nextRandom never forms the full product in a long.
constexpr long kRandM = 2147483647;
constexpr long kRandA = 16807;
constexpr long kRandQ = 127773;
constexpr long kRandR = 2836;

// Seeds must lie in 1..kRandM - 1. Example: 0 becomes -(0) + 1 = 1, -5 becomes 5 + 1 = 6, and
// anything above kRandM - 1 is clamped to it.
long setupSeed(long seed)
{
    if (seed <= 0)
        seed = -(seed % (kRandM - 1)) + 1;
    if (seed > kRandM - 1)
        seed = kRandM - 1;
    return seed;
}

long nextRandom(long seed)
{
    // Example: seed 1 gives 16807 * 1 - 2836 * 0 = 16807; a result that comes out zero or negative
    // is brought back into range by adding kRandM.
    long result = kRandA * (seed % kRandQ) - kRandR * (seed / kRandQ);
    if (result <= 0)
        result += kRandM;
    return result;
}

// Smooth blend weight, 0 at 0 and 1 at 1 with zero slope at both ends; for example sCurve(0.25) =
// 0.0625 * 2.5 = 0.15625, and sCurve(0.5) = 0.5.
double sCurve(double t)
{
    return t * t * (3. - 2. * t);
}

double lerp(double t, double a, double b)
{
    return a + t * (b - a);
}

} // namespace

// Stitching state in lattice cells: width and height are the tile's size, and wrapX and wrapY are
// the cell indices at which an index is moved back by that size.
struct Stitch {
    int width, height, wrapX, wrapY;
};

TurbulenceFilter::Noise::Noise(double seedValue)
{
    // The seed is truncated towards zero, within the generator's range.
    long seed = long(std::trunc(std::clamp(seedValue, -2147483647.0, 2147483647.0)));
    // Each step of the generator below consumes one value, so the same seed always rebuilds the
    // same tables.
    seed = setupSeed(seed);
    int i = 0;
    // The lattice is refilled with 0..255 on every pass of k, but only the gradients differ per
    // channel; each gradient component is (seed % 512 - 256) / 256, in [-1, 1), before it is
    // scaled to unit length.
    for (int k = 0; k < 4; ++k) {
        for (i = 0; i < kSize; ++i) {
            lattice_[i] = i;
            for (int j = 0; j < 2; ++j) {
                seed = nextRandom(seed);
                gradient_[k][i][j] = double((seed % (kSize + kSize)) - kSize) / kSize;
            }
            const double s =
                std::sqrt(gradient_[k][i][0] * gradient_[k][i][0] + gradient_[k][i][1] * gradient_[k][i][1]);
            gradient_[k][i][0] /= s;
            gradient_[k][i][1] /= s;
        }
    }
    // The for loop above leaves i at kSize, so this shuffle swaps entries 255 down to 1, each with
    // a random index in 0..255.
    while (--i) {
        const int k = lattice_[i];
        seed = nextRandom(seed);
        const int j = int(seed % kSize);
        lattice_[i] = lattice_[j];
        lattice_[j] = k;
    }
    // The first kSize + 2 entries are copied past the end, so lattice_[i + by] with i and by both
    // up to 255 stays inside the 514-entry tables.
    for (i = 0; i < kSize + 2; ++i) {
        lattice_[kSize + i] = lattice_[i];
        for (int k = 0; k < 4; ++k)
            for (int j = 0; j < 2; ++j)
                gradient_[k][kSize + i][j] = gradient_[k][i][j];
    }
}

double TurbulenceFilter::Noise::noise2(int channel, double x, double y, const Stitch* stitch) const
{
    if (!std::isfinite(x) || !std::isfinite(y))
        return 0.0;
    // Adding kPerlinN makes moderately negative coordinates positive, so int(t) truncation equals
    // floor. Example: x = 2.25 gives t = 4098.25, bx0 = 4098 & 255 = 2, bx1 = 3, rx0 = 0.25, rx1 =
    // -0.75.
    double t = withinIntRange(x + kPerlinN);
    int bx0 = int(t) & kMask;
    int bx1 = (bx0 + 1) & kMask;
    const double rx0 = t - int(t);
    const double rx1 = rx0 - 1.0;
    t = withinIntRange(y + kPerlinN);
    int by0 = int(t) & kMask;
    int by1 = (by0 + 1) & kMask;
    const double ry0 = t - int(t);
    const double ry1 = ry0 - 1.0;
    // With stitching, a cell index at or past the wrap index is moved back by the tile's width or
    // height in cells, and the result is masked again into the table.
    if (stitch) {
        if (bx0 >= stitch->wrapX)
            bx0 -= stitch->width;
        if (bx1 >= stitch->wrapX)
            bx1 -= stitch->width;
        if (by0 >= stitch->wrapY)
            by0 -= stitch->height;
        if (by1 >= stitch->wrapY)
            by1 -= stitch->height;
    }
    bx0 &= kMask;
    bx1 &= kMask;
    by0 &= kMask;
    by1 &= kMask;
    // Two levels of table lookup give each of the four corner cells its own gradient index.
    const int i = lattice_[bx0];
    const int j = lattice_[bx1];
    const int b00 = lattice_[i + by0];
    const int b10 = lattice_[j + by0];
    const int b01 = lattice_[i + by1];
    const int b11 = lattice_[j + by1];
    const double sx = sCurve(rx0);
    const double sy = sCurve(ry0);
    const double* q = gradient_[channel][b00];
    // Each corner contributes the dot product of its gradient with the point's offset from that
    // corner; at a lattice point rx0 = ry0 = 0, so the result there is 0.
    double u = rx0 * q[0] + ry0 * q[1];
    q = gradient_[channel][b10];
    double v = rx1 * q[0] + ry0 * q[1];
    const double a = lerp(sx, u, v);
    q = gradient_[channel][b01];
    u = rx0 * q[0] + ry1 * q[1];
    q = gradient_[channel][b11];
    v = rx1 * q[0] + ry1 * q[1];
    const double b = lerp(sx, u, v);
    return lerp(sy, a, b);
}

double TurbulenceFilter::Noise::turbulence(int channel, double x, double y, const Parameters& p) const
{
    double frequencyX = p.baseFrequencyX, frequencyY = p.baseFrequencyY;
    Stitch stitch{};
    const Stitch* stitching = nullptr;
    // Stitching only takes place with a tile of positive size; otherwise stitching stays null and
    // noise2 does no wrapping.
    if (p.stitchTiles && p.tile.width() > 0 && p.tile.height() > 0) {
        // Frequencies are adjusted so that the tile's borders meet.
        if (frequencyX != 0.0) {
            const double low = std::floor(p.tile.width() * frequencyX) / p.tile.width();
            const double high = std::ceil(p.tile.width() * frequencyX) / p.tile.width();
            // Picks whichever whole number of cells across the tile is closer by ratio. Example:
            // width 100 and frequency 0.047 give low 0.04 and high 0.05; 0.047 / 0.04 = 1.175 is
            // not below 0.05 / 0.047 ≈ 1.064, so 0.05 is used. When fewer than one cell fits, low
            // is 0 and high is taken.
            frequencyX = (low > 0 && frequencyX / low < high / frequencyX) ? low : high;
        }
        if (frequencyY != 0.0) {
            const double low = std::floor(p.tile.height() * frequencyY) / p.tile.height();
            const double high = std::ceil(p.tile.height() * frequencyY) / p.tile.height();
            frequencyY = (low > 0 && frequencyY / low < high / frequencyY) ? low : high;
        }
        // With width 100 and frequency 0.05, the tile spans int(5 + 0.5) = 5 cells, and wrapX
        // counts from the tile's left edge in the same kPerlinN-shifted cells noise2 uses.
        stitch.width = clampedInt(p.tile.width() * frequencyX + 0.5);
        stitch.wrapX = clampedInt(p.tile.x() * frequencyX + kPerlinN + stitch.width);
        stitch.height = clampedInt(p.tile.height() * frequencyY + 0.5);
        stitch.wrapY = clampedInt(p.tile.y() * frequencyY + kPerlinN + stitch.height);
        stitching = &stitch;
    }
    double sum = 0;
    double vx = x * frequencyX, vy = y * frequencyY;
    double ratio = 1;
    for (int octave = 0; octave < p.octaves; ++octave) {
        const double n = noise2(channel, vx, vy, stitching);
        // Octave k is weighted 1 / 2^k; turbulence adds absolute values, while fractal noise keeps
        // the sign, so its sum can be negative. With zero octaves the sum stays 0.
        sum += (p.fractalNoise ? n : std::abs(n)) / ratio;
        vx *= 2;
        vy *= 2;
        ratio *= 2;
        if (stitching) {
            stitch.width = clampedInt(2.0 * stitch.width);
            // Doubling the wrap index would also double the kPerlinN shift, so kPerlinN is
            // subtracted once: 2 * (a + N) - N = 2a + N.
            stitch.wrapX = clampedInt(2.0 * stitch.wrapX - kPerlinN);
            stitch.height = clampedInt(2.0 * stitch.height);
            stitch.wrapY = clampedInt(2.0 * stitch.wrapY - kPerlinN);
        }
    }
    return sum;
}

QImage TurbulenceFilter::turbulence(const Element& primitive, const PrimitiveContext& context)
{
    FilterAttributes attributes(primitive);
    Parameters p;
    auto frequencies = attributes.numbers(QStringLiteral("baseFrequency"));
    // Any count of numbers other than one or two leaves both frequencies at 0. A single number is
    // used for both axes.
    if (frequencies && (frequencies->size() == 1 || frequencies->size() == 2)) {
        const double fx = frequencies->at(0), fy = frequencies->size() == 2 ? frequencies->at(1) : fx;
        // Negative frequencies are an error: the noise stays flat.
        if (fx >= 0 && fy >= 0)
            p.baseFrequencyX = fx, p.baseFrequencyY = fy;
    }
    const double octaves = attributes.number(QStringLiteral("numOctaves"), 1);
    // numOctaves is rounded, negative values give 0 octaves, and values above kMaxOctaves are
    // capped.
    p.octaves = octaves < 0 ? 0 : int(std::min<double>(std::round(octaves), kMaxOctaves));
    p.seed = attributes.number(QStringLiteral("seed"), 0);
    p.fractalNoise = attributes.text(QStringLiteral("type")) == u"fractalNoise";
    p.stitchTiles = attributes.text(QStringLiteral("stitchTiles")) == u"stitch";
    // The tile is the primitive subregion converted from pixels to user space, using the same
    // mapping as the pixels below.
    p.tile = QRectF(context.origin.x() + context.subregion.x() / context.scaleX,
                    context.origin.y() + context.subregion.y() / context.scaleY,
                    context.subregion.width() / context.scaleX, context.subregion.height() / context.scaleY);

    const Noise noise(p.seed);
    QImage result = context.blank();
    const QRect rect = context.subregion.intersected(result.rect());
    // A non-positive or NaN scale returns the blank canvas, which also keeps the divisions by
    // scale below meaningful.
    if (rect.isEmpty() || !(context.scaleX > 0) || !(context.scaleY > 0))
        return result;
    // The second argument grows with the row's width and the octave count, counted as at least
    // one.
    parallelRows(rect.height(), 16LL * rect.width() * std::max(1, p.octaves), [&](int first, int last) {
        for (int y = rect.top() + first; y < rect.top() + last; ++y) {
            auto* out = reinterpret_cast<QRgb*>(result.scanLine(y));
            // Each pixel is sampled at its top-left corner in user space: origin plus pixel index
            // divided by pixels per user unit.
            const double uy = context.origin.y() + y / context.scaleY;
            for (int x = rect.left(); x <= rect.right(); ++x) {
                const double ux = context.origin.x() + x / context.scaleX;
                int c[4];
                for (int channel = 0; channel < 4; ++channel) {
                    double v = noise.turbulence(channel, ux, uy, p);
                    // Fractal noise maps about -1..1 to 0..255 through (v + 1) / 2; turbulence
                    // maps 0..1 directly. Example: with baseFrequency 0 every sample is at a
                    // lattice point, so every channel is int(127.5 + 0.5) = 128 for fractal noise
                    // and 0 for turbulence.
                    v = p.fractalNoise ? (v * 255.0 + 255.0) / 2.0 : v * 255.0;
                    c[channel] = int(std::clamp(v, 0.0, 255.0) + 0.5);
                }
                // The channels are computed as straight colour, so they are premultiplied before
                // being stored in the premultiplied result.
                out[x] = qPremultiply(qRgba(c[0], c[1], c[2], c[3]));
            }
        }
    });
    return result;
}

} // namespace pf::svgfilter
