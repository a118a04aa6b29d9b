/*
 * Implements the hue, saturation, colour and luminosity blends. Each one combines luminosity,
 * saturation or whole colour from one input with the rest of the other. setLum shifts all channels
 * by the luminosity difference, and clipColour then pulls channels that fall out of range back
 * toward the luminosity without changing it. setSat rescales the sorted channels to a new spread.
 */
#include "platform/graphics/NonSeparableBlend.h"

#include <algorithm>
#include <iterator>

namespace pf {

namespace {

double lum(const BlendRgb& c)
{
    // Luminosity weights the channels 0.3, 0.59 and 0.11.
    return 0.3 * c.r + 0.59 * c.g + 0.11 * c.b;
}

BlendRgb clipColour(BlendRgb c)
{
    const double l = lum(c);
    const double n = std::min({c.r, c.g, c.b});
    const double x = std::max({c.r, c.g, c.b});
    auto scale = [&](double f) { c = {l + (c.r - l) * f, l + (c.g - l) * f, l + (c.b - l) * f}; };
    // The guards keep a grey (all channels equal to the luminosity) from dividing by zero.
    if (n < 0.0 && l - n > 1e-12)
        scale(l / (l - n));
    if (x > 1.0 && x - l > 1e-12)
        scale((1.0 - l) / (x - l));
    return c;
}

BlendRgb setLum(const BlendRgb& c, double l)
{
    const double d = l - lum(c);
    return clipColour({c.r + d, c.g + d, c.b + d});
}

double sat(const BlendRgb& c)
{
    return std::max({c.r, c.g, c.b}) - std::min({c.r, c.g, c.b});
}

BlendRgb setSat(BlendRgb c, double s)
{
    double* channels[3] = {&c.r, &c.g, &c.b};
    // Sorting pointers rewrites the original channels in place. For example, (0.2, 0.5, 0.8) with
    // s = 0.3 becomes (0, 0.15, 0.3).
    std::sort(std::begin(channels), std::end(channels), [](double* a, double* b) { return *a < *b; });
    double& lo = *channels[0];
    double& mid = *channels[1];
    double& hi = *channels[2];
    if (hi > lo) {
        mid = (mid - lo) * s / (hi - lo);
        hi = s;
    } else {
        mid = hi = 0.0;
    }
    lo = 0.0;
    return c;
}

} // namespace

BlendRgb blendNonSeparable(NonSeparableBlend mode, const BlendRgb& backdrop, const BlendRgb& source)
{
    switch (mode) {
    case NonSeparableBlend::Hue: return setLum(setSat(source, sat(backdrop)), lum(backdrop));
    case NonSeparableBlend::Saturation: return setLum(setSat(backdrop, sat(source)), lum(backdrop));
    case NonSeparableBlend::Colour: return setLum(source, lum(backdrop));
    case NonSeparableBlend::Luminosity: break;
    }
    // Luminosity mode takes the source's luminosity and the backdrop's hue and saturation.
    return setLum(backdrop, lum(source));
}

} // namespace pf
