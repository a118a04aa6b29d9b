#pragma once

#include "platform/graphics/svgfilter/PrimitiveContext.h"
#include "platform/graphics/svgfilter/SvgFilter.h"

namespace pf::svgfilter {

// feTurbulence: Perlin turbulence or fractal noise, evaluated at each pixel's user-space
// position, following the published reference algorithm.
class TurbulenceFilter {
public:
    // Octaves past this add less than a 2^-24 share; more are not computed.
    static constexpr int kMaxOctaves = 24;

    struct Parameters {
        double baseFrequencyX = 0, baseFrequencyY = 0;
        int octaves = 1;
        double seed = 0;
        bool fractalNoise = false;
        bool stitchTiles = false;
        QRectF tile; // user space, for stitching
    };

    // The noise sum for one colour channel (0..3) at a user-space point.
    class Noise {
    public:
        explicit Noise(double seed);
        double turbulence(int channel, double x, double y, const Parameters& parameters) const;

    private:
        double noise2(int channel, double x, double y, const struct Stitch* stitch) const;
        int lattice_[256 + 256 + 2];
        double gradient_[4][256 + 256 + 2][2];
    };

    static QImage turbulence(const Element& primitive, const PrimitiveContext& context);
};

} // namespace pf::svgfilter
