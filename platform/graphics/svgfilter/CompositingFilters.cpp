/*
 * Implements feBlend, feComposite and feMerge on premultiplied ARGB pixels. Each writes into a
 * picture from context.blank() and changes it only inside the subregion. blend works per pixel in
 * floating point: it unpremultiplies both inputs to apply the mode's blend function, then mixes by
 * the two alphas. composite's arithmetic operator also works per channel, while its other
 * operators and merge draw with QPainter under a clip. Modes and operators are compared as
 * strings, and unknown ones act as normal and over.
 */
#include "platform/graphics/svgfilter/CompositingFilters.h"

#include "platform/graphics/NonSeparableBlend.h"
#include "platform/graphics/svgfilter/FilterAttributes.h"

#include <QPainter>

#include <cmath>

namespace pf::svgfilter {

namespace {

using Rgb = pf::BlendRgb;

// cb is the backdrop and cs the source colour, both unpremultiplied in 0..1. Any unrecognised mode
// returns cs, which is normal.
double separable(const QString& mode, double cb, double cs)
{
    if (mode == u"multiply")
        return cb * cs;
    if (mode == u"screen")
        return cb + cs - cb * cs;
    if (mode == u"darken")
        return std::min(cb, cs);
    if (mode == u"lighten")
        return std::max(cb, cs);
    // Overlay is hard-light with backdrop and source swapped.
    if (mode == u"overlay")
        return separable(QStringLiteral("hard-light"), cs, cb);
    if (mode == u"color-dodge") {
        // A black backdrop stays 0 and a white source gives 1 before the division, so the division
        // never sees 1 - cs = 0.
        if (cb == 0)
            return 0;
        if (cs >= 1)
            return 1;
        return std::min(1.0, cb / (1 - cs));
    }
    if (mode == u"color-burn") {
        // A white backdrop stays 1 and a black source gives 0 before the division, so it never
        // divides by 0.
        if (cb >= 1)
            return 1;
        if (cs <= 0)
            return 0;
        return 1 - std::min(1.0, (1 - cb) / cs);
    }
    if (mode == u"hard-light")
        return cs <= 0.5 ? cb * 2 * cs : separable(QStringLiteral("screen"), cb, 2 * cs - 1);
    if (mode == u"soft-light") {
        if (cs <= 0.5)
            return cb - (1 - 2 * cs) * cb * (1 - cb);
        // d is a cubic in cb for dark backdrops up to 0.25 and the square root above that.
        const double d = cb <= 0.25 ? ((16 * cb - 12) * cb + 4) * cb : std::sqrt(cb);
        return cb + (2 * cs - 1) * (d - cb);
    }
    if (mode == u"difference")
        return std::abs(cb - cs);
    if (mode == u"exclusion")
        return cb + cs - 2 * cb * cs;
    return cs; // normal
}

Rgb blendColors(const QString& mode, const Rgb& cb, const Rgb& cs)
{
    if (mode == u"hue")
        return blendNonSeparable(NonSeparableBlend::Hue, cb, cs);
    if (mode == u"saturation")
        return blendNonSeparable(NonSeparableBlend::Saturation, cb, cs);
    if (mode == u"color")
        return blendNonSeparable(NonSeparableBlend::Colour, cb, cs);
    if (mode == u"luminosity")
        return blendNonSeparable(NonSeparableBlend::Luminosity, cb, cs);
    // The separable modes work on each channel independently.
    return {separable(mode, cb.r, cs.r), separable(mode, cb.g, cs.g), separable(mode, cb.b, cs.b)};
}

int byte(double v)
{
    // Rounds to the nearest byte and clamps out-of-range values into 0..255.
    return std::clamp(int(std::lround(v * 255.0)), 0, 255);
}

} // namespace

QImage CompositingFilters::blend(const Element& primitive, const QImage& top, const QImage& bottom,
                                 const PrimitiveContext& context)
{
    const QString mode = FilterAttributes(primitive).text(QStringLiteral("mode"), QStringLiteral("normal"));
    QImage result = context.blank();
    const QRect rect = context.subregion.intersected(result.rect());
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        const auto* s = reinterpret_cast<const QRgb*>(top.constScanLine(y));
        const auto* b = reinterpret_cast<const QRgb*>(bottom.constScanLine(y));
        auto* out = reinterpret_cast<QRgb*>(result.scanLine(y));
        for (int x = rect.left(); x <= rect.right(); ++x) {
            const double as = qAlpha(s[x]) / 255.0, ab = qAlpha(b[x]) / 255.0;
            const Rgb ps{qRed(s[x]) / 255.0, qGreen(s[x]) / 255.0, qBlue(s[x]) / 255.0};
            const Rgb pb{qRed(b[x]) / 255.0, qGreen(b[x]) / 255.0, qBlue(b[x]) / 255.0};
            // Example: as = ab = 0.5 gives ao = 0.75.
            const double ao = as + ab - as * ab;
            Rgb mixed{0, 0, 0};
            // Colours are unpremultiplied only when both alphas are positive. Otherwise k below is
            // 0, and mixed has no effect anyway.
            if (as > 0 && ab > 0)
                mixed = blendColors(mode, {pb.r / ab, pb.g / ab, pb.b / ab}, {ps.r / as, ps.g / as, ps.b / as});
            const double k = as * ab;
            // The premultiplied result is the source where only it shows, plus the backdrop where
            // only it shows, plus the blended colour weighted by both alphas.
            out[x] = qRgba(byte((1 - ab) * ps.r + (1 - as) * pb.r + k * mixed.r),
                           byte((1 - ab) * ps.g + (1 - as) * pb.g + k * mixed.g),
                           byte((1 - ab) * ps.b + (1 - as) * pb.b + k * mixed.b), byte(ao));
        }
    }
    return result;
}

QImage CompositingFilters::composite(const Element& primitive, const QImage& top, const QImage& bottom,
                                     const PrimitiveContext& context)
{
    FilterAttributes attributes(primitive);
    const QString op = attributes.text(QStringLiteral("operator"), QStringLiteral("over"));
    QImage result = context.blank();
    const QRect rect = context.subregion.intersected(result.rect());
    if (op == u"arithmetic") {
        // Missing coefficients are 0. Example: k2 = k3 = 0.5 with k1 = k4 = 0 averages the two
        // inputs channel by channel.
        const double k1 = attributes.number(QStringLiteral("k1"), 0), k2 = attributes.number(QStringLiteral("k2"), 0);
        const double k3 = attributes.number(QStringLiteral("k3"), 0), k4 = attributes.number(QStringLiteral("k4"), 0);
        for (int y = rect.top(); y <= rect.bottom(); ++y) {
            const auto* i1 = reinterpret_cast<const QRgb*>(top.constScanLine(y));
            const auto* i2 = reinterpret_cast<const QRgb*>(bottom.constScanLine(y));
            auto* out = reinterpret_cast<QRgb*>(result.scanLine(y));
            for (int x = rect.left(); x <= rect.right(); ++x) {
                auto channel = [&](int shift) {
                    // Works on the stored premultiplied bytes, with shift 24 picking alpha.
                    const double a = ((i1[x] >> shift) & 0xff) / 255.0, b = ((i2[x] >> shift) & 0xff) / 255.0;
                    return std::clamp(k1 * a * b + k2 * a + k3 * b + k4, 0.0, 1.0);
                };
                const double alpha = channel(24);
                // Premultiplied colour may not exceed its alpha.
                out[x] = qRgba(byte(std::min(channel(16), alpha)), byte(std::min(channel(8), alpha)),
                               byte(std::min(channel(0), alpha)), byte(alpha));
            }
        }
        return result;
    }
    // "over" and any unknown operator use source-over, and "lighter" maps to Plus, which adds the
    // two inputs.
    QPainter::CompositionMode mode = QPainter::CompositionMode_SourceOver;
    if (op == u"in")
        mode = QPainter::CompositionMode_SourceIn;
    else if (op == u"out")
        mode = QPainter::CompositionMode_SourceOut;
    else if (op == u"atop")
        mode = QPainter::CompositionMode_SourceAtop;
    else if (op == u"xor")
        mode = QPainter::CompositionMode_Xor;
    else if (op == u"lighter")
        mode = QPainter::CompositionMode_Plus;
    QPainter painter(&result);
    // bottom is drawn first with the painter's default mode, then top under the operator's mode,
    // both clipped to the subregion.
    painter.setClipRect(rect);
    painter.drawImage(0, 0, bottom);
    painter.setCompositionMode(mode);
    painter.drawImage(0, 0, top);
    return result;
}

QImage CompositingFilters::merge(const QList<QImage>& layers, const PrimitiveContext& context)
{
    QImage result = context.blank();
    // Layers are laid in list order, each over the ones before it, so the first layer is the
    // lowest.
    for (const QImage& layer : layers)
        mergeLayer(result, layer, context);
    return result;
}

void CompositingFilters::mergeLayer(QImage& result, const QImage& layer, const PrimitiveContext& context)
{
    // The painter ends when it goes out of scope, before the caller reads result.
    QPainter painter(&result);
    painter.setClipRect(context.subregion);
    painter.drawImage(0, 0, layer);
}

} // namespace pf::svgfilter
