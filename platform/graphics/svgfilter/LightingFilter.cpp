/*
 * Computes feDiffuseLighting and feSpecularLighting. lighting() reads the primitive's constants
 * and its first light child. For each pixel of the subregion that lies inside the filter region,
 * it gets a surface normal from the input's alpha through normalAt, a unit vector towards the
 * light and, for a spot light, a falloff, then writes the lit colour. A distant light has one
 * direction for the whole picture. Point and spot lights get a direction per pixel, from a
 * position that the PrimitiveContext converts to pixels. The result starts as a blank canvas, so
 * pixels outside that rectangle stay transparent.
 */
#include "platform/graphics/svgfilter/LightingFilter.h"

#include "platform/graphics/svgfilter/FilterAttributes.h"

#include <cmath>

namespace pf::svgfilter {

namespace {

struct Vector {
    double x, y, z;
    double dot(const Vector& o) const { return x * o.x + y * o.y + z * o.z; }
    // A zero-length vector becomes (0, 0, 0) instead of dividing by zero. For example, a spot
    // light whose pointsAt equals its position gets a zero spot direction.
    Vector normalized() const
    {
        const double length = std::sqrt(dot(*this));
        return length > 0 ? Vector{x / length, y / length, z / length} : Vector{0, 0, 0};
    }
};

// Only the first child with one of the three light names counts, and later lights are ignored. The
// null result for no light makes lighting() return a blank canvas.
const Element* lightOf(const Element& primitive)
{
    for (const Element& child : primitive.children) {
        if (child.name == u"feDistantLight" || child.name == u"fePointLight" || child.name == u"feSpotLight")
            return &child;
    }
    return nullptr;
}

// The surface normal at (x, y) from the alpha heights with the Sobel kernels, narrowed at the
// edges of `area` to the neighbours that exist.
Vector normalAt(const QImage& input, const QRect& area, int x, int y, double surfaceScale)
{
    auto alpha = [&](int px, int py) {
        return qAlpha(reinterpret_cast<const QRgb*>(input.constScanLine(py))[px]) / 255.0;
    };
    // Each flag says whether a neighbour exists on that side inside `area`. At an edge, x0, x1, y0
    // or y1 falls back to the pixel itself, so the difference spans one pixel instead of two.
    const bool left = x > area.left(), right = x < area.right();
    const bool up = y > area.top(), down = y < area.bottom();
    const int x0 = left ? x - 1 : x, x1 = right ? x + 1 : x;
    const int y0 = up ? y - 1 : y, y1 = down ? y + 1 : y;

    // d/dx: rows y-1, y, y+1 weighted 1, 2, 1 (missing rows dropped).
    double dx = 0, rowWeight = 0;
    for (int dy = -1; dy <= 1; ++dy) {
        const int py = y + dy;
        if ((dy < 0 && !up) || (dy > 0 && !down))
            continue;
        const double w = dy == 0 ? 2 : 1;
        dx += w * (alpha(x1, py) - alpha(x0, py));
        rowWeight += w;
    }
    double dy = 0, columnWeight = 0;
    for (int ddx = -1; ddx <= 1; ++ddx) {
        const int px = x + ddx;
        if ((ddx < 0 && !left) || (ddx > 0 && !right))
            continue;
        const double w = ddx == 0 ? 2 : 1;
        dy += w * (alpha(px, y1) - alpha(px, y0));
        columnWeight += w;
    }
    const double spanX = x1 - x0, spanY = y1 - y0;
    // The scale is 2 / (weight * span). For an interior pixel that is 2 / (4 * 2) = 1/4. At a
    // top-left corner only rows y and y+1 count (weight 2 + 1 = 3) and the span is 1, giving 2/3.
    const double nx = spanX > 0 ? -surfaceScale * 2.0 / (rowWeight * spanX) * dx : 0;
    const double ny = spanY > 0 ? -surfaceScale * 2.0 / (columnWeight * spanY) * dy : 0;
    // A flat alpha gives dx = dy = 0, so the normal is (0, 0, 1), facing the viewer.
    return Vector{nx, ny, 1}.normalized();
}

} // namespace

QImage LightingFilter::lighting(const Element& primitive, const QImage& input, const PrimitiveContext& context)
{
    FilterAttributes attributes(primitive);
    // This blank canvas is also the answer when there is no light or the specular exponent is out
    // of range.
    QImage result = context.blank();
    const Element* light = lightOf(primitive);
    if (!light)
        return result;
    const bool specular = primitive.name == u"feSpecularLighting";
    const double surfaceScale = attributes.number(QStringLiteral("surfaceScale"), 1);
    const double constant = specular ? attributes.number(QStringLiteral("specularConstant"), 1)
                                     : attributes.number(QStringLiteral("diffuseConstant"), 1);
    const double exponent = attributes.number(QStringLiteral("specularExponent"), 1);
    // A specular exponent outside 1..128 is an error: nothing is lit. A negative constant
    // simply lights nothing (the surface stays black).
    if (specular && !(exponent >= 1 && exponent <= 128))
        return result;
    // The light's colour is used as written, also in linearRGB, as the reference renderers do.
    const QColor color = attributes.color(QStringLiteral("lighting-color"), QString(), Qt::white);
    const Vector lightColor{color.redF(), color.greenF(), color.blueF()};

    FilterAttributes lightAttributes(*light);
    auto n = [&](const char* name, double fallback) {
        return lightAttributes.number(QString::fromLatin1(name), fallback);
    };
    const bool distant = light->name == u"feDistantLight";
    const bool spot = light->name == u"feSpotLight";
    Vector distantVector{0, 0, 0};
    if (distant) {
        // Degrees become radians. For example, elevation 90 gives roughly (0, 0, 1), a light
        // straight above the surface. Azimuth 0 with elevation 0 gives (1, 0, 0), light coming
        // along +x.
        const double azimuth = n("azimuth", 0) * M_PI / 180, elevation = n("elevation", 0) * M_PI / 180;
        distantVector = {std::cos(azimuth) * std::cos(elevation), std::sin(azimuth) * std::cos(elevation),
                         std::sin(elevation)};
    }
    // Position and pointsAt are converted for every light kind, but only point and spot lights use
    // them.
    const Vector position{context.pixelX(n("x", 0)), context.pixelY(n("y", 0)), context.pixelZ(n("z", 0))};
    const Vector pointsAt{context.pixelX(n("pointsAtX", 0)), context.pixelY(n("pointsAtY", 0)),
                          context.pixelZ(n("pointsAtZ", 0))};
    const Vector spotDirection =
        Vector{pointsAt.x - position.x, pointsAt.y - position.y, pointsAt.z - position.z}.normalized();
    // A negative spot exponent is unusable and taken as the default.
    const double spotExponent = n("specularExponent", 1) < 0 ? 1 : n("specularExponent", 1);
    auto cone = lightAttributes.number(QStringLiteral("limitingConeAngle"));
    // With no limitingConeAngle, coneCos is -2, below any cosine, so no pixel is cut off by a
    // cone. An angle of 30 (or -30) gives about 0.866.
    const double coneCos = cone ? std::cos(std::abs(*cone) * M_PI / 180) : -2;

    // `area` bounds the neighbours that normals may read. `rect`, the subregion cut to it, bounds
    // the pixels written.
    const QRect area = context.filterRegion.intersected(input.rect());
    const QRect rect = context.subregion.intersected(area);
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        auto* out = reinterpret_cast<QRgb*>(result.scanLine(y));
        const auto* in = reinterpret_cast<const QRgb*>(input.constScanLine(y));
        for (int x = rect.left(); x <= rect.right(); ++x) {
            const Vector normal = normalAt(input, area, x, y, surfaceScale);
            // The pixel's own height, surfaceScale * alpha, is the z that point and spot light
            // directions start from.
            const double z = surfaceScale * qAlpha(in[x]) / 255.0;
            Vector toLight = distantVector;
            Vector shade = lightColor;
            if (!distant) {
                toLight = Vector{position.x - x, position.y - y, position.z - z}.normalized();
                if (spot) {
                    const double minusLDotS = -toLight.dot(spotDirection);
                    // A pixel is unlit when it is behind the spot direction (zero or negative
                    // cosine) or outside the cone.
                    if (minusLDotS <= 0 || minusLDotS < coneCos) {
                        shade = {0, 0, 0};
                    } else {
                        const double f = std::pow(minusLDotS, spotExponent);
                        shade = {lightColor.x * f, lightColor.y * f, lightColor.z * f};
                    }
                }
            }
            double factor;
            if (specular) {
                // The half vector is the light direction plus the eye direction (0, 0, 1),
                // normalised. A light straight above gives H = (0, 0, 1), so a flat surface gets
                // nh = 1 and factor = specularConstant.
                const Vector half = Vector{toLight.x, toLight.y, toLight.z + 1}.normalized();
                const double nh = normal.dot(half);
                factor = nh > 0 ? constant * std::pow(nh, exponent) : 0;
            } else {
                // N·L is negative for surfaces facing away from the light; the clamp below turns
                // that into black.
                factor = constant * normal.dot(toLight);
            }
            // Each channel is clamped to 0..1 after scaling. For example, colour 0.6 with factor 2
            // gives 1.
            auto channel = [&](double c) { return std::clamp(c * factor, 0.0, 1.0); };
            const double r = channel(shade.x), g = channel(shade.y), b = channel(shade.z);
            // Specular light is stored as it comes, with its brightest channel as alpha: the
            // colour counts as already premultiplied, as common renderers draw it.
            const double a = specular ? std::max({r, g, b}) : 1.0;
            // For example, specular r = 0.4, g = 0.2, b = 0 gives alpha 0.4, so the pixel is
            // stored as (102, 51, 0, 102). Diffuse pixels are always opaque.
            out[x] = qRgba(int(std::lround(r * 255)), int(std::lround(g * 255)), int(std::lround(b * 255)),
                           int(std::lround(a * 255)));
        }
    }
    return result;
}

} // namespace pf::svgfilter
