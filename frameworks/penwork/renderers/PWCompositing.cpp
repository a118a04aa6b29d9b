/*
 * Maps stored compositing values to QPainter composition modes and display names through a table
 * indexed by value. Values outside 0..kLastCompositingValue fall back to SourceOver and an empty
 * name. For the hue, saturation, colour and luminosity values it blends by hand, pixel by pixel.
 * blendNonSeparable converts both images to premultiplied ARGB32, unpremultiplies each pixel and
 * mixes the colours with pf::blendNonSeparable. It then recombines them with source-over alpha
 * into the backdrop.
 */
#include "frameworks/penwork/renderers/PWCompositing.h"

#include "platform/graphics/NonSeparableBlend.h"

#include <algorithm>
#include <array>

namespace pw::renderers {

namespace {

struct Entry {
    QPainter::CompositionMode mode;
    const char* name;
};

// The table is indexed directly by value, so row order must follow the value numbering. Some rows
// share a mode: "Plus Darker" uses Multiply and "Highlight" uses SourceOver.
constexpr std::array<Entry, kLastCompositingValue + 1> kEntries{{
    {QPainter::CompositionMode_Clear, "Clear"},
    {QPainter::CompositionMode_Source, "Copy"},
    {QPainter::CompositionMode_SourceOver, "Normal"},
    {QPainter::CompositionMode_SourceIn, "Source In"},
    {QPainter::CompositionMode_SourceOut, "Source Out"},
    {QPainter::CompositionMode_SourceAtop, "Source Atop"},
    {QPainter::CompositionMode_DestinationOver, "Destination Over"},
    {QPainter::CompositionMode_DestinationIn, "Destination In"},
    {QPainter::CompositionMode_DestinationOut, "Destination Out"},
    {QPainter::CompositionMode_DestinationAtop, "Destination Atop"},
    {QPainter::CompositionMode_Xor, "XOR"},
    {QPainter::CompositionMode_Multiply, "Plus Darker"},
    {QPainter::CompositionMode_SourceOver, "Highlight"},
    {QPainter::CompositionMode_Plus, "Plus Lighter"},
    {QPainter::CompositionMode_Multiply, "Multiply"},
    {QPainter::CompositionMode_Screen, "Screen"},
    {QPainter::CompositionMode_Overlay, "Overlay"},
    {QPainter::CompositionMode_Darken, "Darken"},
    {QPainter::CompositionMode_Lighten, "Lighten"},
    {QPainter::CompositionMode_ColorDodge, "Colour Dodge"},
    {QPainter::CompositionMode_ColorBurn, "Colour Burn"},
    {QPainter::CompositionMode_SoftLight, "Soft Light"},
    {QPainter::CompositionMode_HardLight, "Hard Light"},
    {QPainter::CompositionMode_Difference, "Difference"},
    {QPainter::CompositionMode_Exclusion, "Exclusion"},
}};

} // namespace

bool isCompositingValue(int value)
{
    return value >= 0 && value <= kLastCompositingValue;
}

QPainter::CompositionMode compositionModeForValue(int value)
{
    return isCompositingValue(value) ? kEntries[size_t(value)].mode : QPainter::CompositionMode_SourceOver;
}

QString compositingValueName(int value)
{
    return isCompositingValue(value) ? QString::fromLatin1(kEntries[size_t(value)].name) : QString();
}

bool isNonSeparableBlendValue(int value)
{
    // An inclusive range test, so these four values are treated as contiguous.
    return value >= CompositeHue && value <= CompositeLuminosity;
}

namespace {

pf::NonSeparableBlend nonSeparableMode(int value)
{
    switch (value) {
    case CompositeHue: return pf::NonSeparableBlend::Hue;
    case CompositeSaturation: return pf::NonSeparableBlend::Saturation;
    case CompositeColour: return pf::NonSeparableBlend::Colour;
    // Behind the guard in blendNonSeparable this default is reached only for CompositeLuminosity.
    default: return pf::NonSeparableBlend::Luminosity;
    }
}

} // namespace

void blendNonSeparable(QImage& backdrop, const QImage& source, int value)
{
    // Images of different sizes, or a value that is not a non-separable blend, leave the backdrop
    // untouched.
    if (backdrop.size() != source.size() || !isNonSeparableBlendValue(value))
        return;
    if (backdrop.format() != QImage::Format_ARGB32_Premultiplied)
        backdrop.convertTo(QImage::Format_ARGB32_Premultiplied);
    const QImage top = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const pf::NonSeparableBlend mode = nonSeparableMode(value);
    for (int y = 0; y < backdrop.height(); ++y) {
        auto* out = reinterpret_cast<QRgb*>(backdrop.scanLine(y));
        const auto* in = reinterpret_cast<const QRgb*>(top.constScanLine(y));
        for (int x = 0; x < backdrop.width(); ++x) {
            const QRgb s = in[x];
            const int as8 = qAlpha(s);
            // A transparent source pixel leaves the backdrop pixel as it is; this also avoids
            // dividing by zero alpha below.
            if (as8 == 0)
                continue;
            const QRgb b = out[x];
            const double as = as8 / 255.0;
            const double ab = qAlpha(b) / 255.0;
            // Colours unpremultiplied for the blend; the result is premultiplied again.
            const pf::BlendRgb cs{qRed(s) / 255.0 / as, qGreen(s) / 255.0 / as, qBlue(s) / 255.0 / as};
            // A transparent backdrop gets black, which has no effect because every backdrop term
            // below is multiplied by ab = 0.
            const pf::BlendRgb cb = ab > 0.0
                ? pf::BlendRgb{qRed(b) / 255.0 / ab, qGreen(b) / 255.0 / ab, qBlue(b) / 255.0 / ab}
                : pf::BlendRgb{0, 0, 0};
            const pf::BlendRgb mix = pf::blendNonSeparable(mode, cb, cs);
            auto channel = [&](double sourceC, double backdropC, double mixC) {
                // The source-over compositing formula with the blended colour in the overlap. With
                // as=1 and ab=0 the result is just the source colour. The result alpha is
                // as+ab−as·ab, so 0.5 over 0.5 gives 0.75.
                const double premultiplied = as * (1.0 - ab) * sourceC + ab * (1.0 - as) * backdropC + as * ab * mixC;
                return std::clamp(int(std::lround(premultiplied * 255.0)), 0, 255);
            };
            const double ao = as + ab - as * ab;
            const int alpha = std::clamp(int(std::lround(ao * 255.0)), 0, 255);
            // Each channel is capped at alpha so that rounding cannot give an invalid
            // premultiplied pixel.
            out[x] = qRgba(std::min(alpha, channel(cs.r, cb.r, mix.r)), std::min(alpha, channel(cs.g, cb.g, mix.g)),
                           std::min(alpha, channel(cs.b, cb.b, mix.b)), alpha);
        }
    }
}

} // namespace pw::renderers
