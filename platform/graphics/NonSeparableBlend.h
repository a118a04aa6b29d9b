#pragma once

namespace pf {

// The blend modes that mix a colour's hue, saturation and luminosity rather than each channel
// on its own (the W3C compositing formulas), on unpremultiplied channels from 0 to 1.
struct BlendRgb {
    double r = 0.0, g = 0.0, b = 0.0;
};

enum class NonSeparableBlend { Hue, Saturation, Colour, Luminosity };

BlendRgb blendNonSeparable(NonSeparableBlend mode, const BlendRgb& backdrop, const BlendRgb& source);

} // namespace pf
