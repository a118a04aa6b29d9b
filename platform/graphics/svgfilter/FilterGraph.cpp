#include "platform/graphics/svgfilter/FilterGraph.h"

#include "platform/graphics/svgfilter/BlurFilter.h"
#include "platform/graphics/svgfilter/ColorFilters.h"
#include "platform/graphics/svgfilter/CompositingFilters.h"
#include "platform/graphics/svgfilter/ConvolveFilter.h"
#include "platform/graphics/svgfilter/FilterAttributes.h"
#include "platform/graphics/svgfilter/FilterColorSpace.h"
#include "platform/graphics/svgfilter/FilterRegion.h"
#include "platform/graphics/svgfilter/LightingFilter.h"
#include "platform/graphics/svgfilter/PrimitiveContext.h"
#include "platform/graphics/svgfilter/SpatialFilters.h"
#include "platform/graphics/svgfilter/TurbulenceFilter.h"

namespace pf::svgfilter {

namespace {

// A picture between primitives, with the colour space its pixels are in and the user-space
// subregion it was made for (feTile repeats it).
struct Result {
    QImage image;
    bool linear = false;
    QRectF userSubregion;
};

// Makes everything outside `area` transparent (a picture shared with others is copied first).
void clip(QImage& image, const QRect& area)
{
    const QRect inside = area.intersected(image.rect());
    if (inside == image.rect())
        return;
    if (inside.isEmpty()) {
        image.fill(Qt::transparent);
        return;
    }
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        if (y < inside.top() || y > inside.bottom()) {
            std::fill(row, row + image.width(), 0u);
            continue;
        }
        std::fill(row, row + inside.left(), 0u);
        std::fill(row + inside.right() + 1, row + image.width(), 0u);
    }
}

QImage alphaOnly(const QImage& image)
{
    QImage out(image.size(), QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < image.height(); ++y) {
        const auto* from = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        auto* to = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            to[x] = from[x] & 0xff000000u;
    }
    return out;
}

bool isPrimitive(const Element& element)
{
    static const QStringList names = {QStringLiteral("feBlend"),
                                      QStringLiteral("feColorMatrix"),
                                      QStringLiteral("feComponentTransfer"),
                                      QStringLiteral("feComposite"),
                                      QStringLiteral("feConvolveMatrix"),
                                      QStringLiteral("feDiffuseLighting"),
                                      QStringLiteral("feDisplacementMap"),
                                      QStringLiteral("feDropShadow"),
                                      QStringLiteral("feFlood"),
                                      QStringLiteral("feGaussianBlur"),
                                      QStringLiteral("feImage"),
                                      QStringLiteral("feMerge"),
                                      QStringLiteral("feMorphology"),
                                      QStringLiteral("feOffset"),
                                      QStringLiteral("feSpecularLighting"),
                                      QStringLiteral("feTile"),
                                      QStringLiteral("feTurbulence")};
    return names.contains(element.name);
}

class Runner {
public:
    Runner(const Element& filter, const QImage& graphic, const Source& source, const QRectF& region)
        : source_(source), region_(region)
    {
        FilterAttributes attributes(filter);
        objectBoundingBoxUnits_ = attributes.text(QStringLiteral("primitiveUnits")) == u"objectBoundingBox";
        pixelRegion_ = toPixels(region);
        QImage picture = graphic;
        clip(picture, pixelRegion_);
        sourceGraphic_ = {picture, false, region};
    }

    QRect toPixels(const QRectF& user) const
    {
        return FilterRegion::toPixels(user, source_.userRect.topLeft(), source_.scaleX, source_.scaleY,
                                      source_.graphic.size());
    }

    Result input(const Element& primitive, const QString& name) const
    {
        const QString reference = FilterAttributes(primitive).text(name);
        if (reference == u"SourceAlpha")
            return sourceAlpha();
        // The background and paint inputs are read as the source itself, as common renderers do.
        static const QStringList sourceLike = {QStringLiteral("SourceGraphic"), QStringLiteral("BackgroundImage"),
                                               QStringLiteral("BackgroundAlpha"), QStringLiteral("FillPaint"),
                                               QStringLiteral("StrokePaint")};
        if (sourceLike.contains(reference))
            return sourceGraphic_;
        if (!reference.isEmpty()) {
            auto found = named_.constFind(reference);
            if (found != named_.constEnd())
                return *found;
        }
        // No input, or one naming no earlier result: the previous result, or the source first.
        return hasPrevious_ ? previous_ : sourceGraphic_;
    }

    Result sourceAlpha() const
    {
        if (sourceAlpha_.isNull())
            sourceAlpha_ = alphaOnly(sourceGraphic_.image);
        return {sourceAlpha_, false, region_};
    }

    // A result's picture in the given colour space; conversions are kept, as several
    // primitives often read the same input.
    QImage inSpace(const Result& result, bool linear) const
    {
        if (result.linear == linear)
            return result.image;
        const std::pair<qint64, bool> key(result.image.cacheKey(), linear);
        auto found = converted_.constFind(key);
        if (found != converted_.constEnd())
            return *found;
        QImage image = result.image.copy();
        if (linear)
            FilterColorSpace::toLinear(image);
        else
            FilterColorSpace::toSrgb(image);
        converted_.insert(key, image);
        return image;
    }

    void runPrimitive(const Element& primitive, int index)
    {
        FilterAttributes attributes(primitive);
        const bool linear = attributes.linearRgb();
        const QString& kind = primitive.name;

        QRectF defaultRegion = region_;
        Result in1;
        const bool takesInput =
            kind != u"feFlood" && kind != u"feImage" && kind != u"feTurbulence" && kind != u"feMerge";
        if (takesInput)
            in1 = input(primitive, QStringLiteral("in"));

        PrimitiveContext context;
        context.canvas = source_.graphic.size();
        context.filterRegion = pixelRegion_;
        context.origin = source_.userRect.topLeft();
        context.scaleX = source_.scaleX;
        context.scaleY = source_.scaleY;
        context.boundingBox = source_.boundingBox;
        context.objectBoundingBoxUnits = objectBoundingBoxUnits_;
        context.linearRgb = linear;

        auto subregion =
            FilterRegion::primitiveSubregion(primitive, objectBoundingBoxUnits_, source_.boundingBox, defaultRegion);
        Result result;
        result.linear = linear;
        if (subregion) {
            result.userSubregion = subregion->intersected(region_);
            context.userSubregion = *subregion;
            context.subregion = toPixels(result.userSubregion);
        }
        if (!subregion || context.subregion.isEmpty()) {
            result.image = context.blank();
        } else {
            result.image = apply(primitive, index, in1, context, result.linear);
            clip(result.image, context.subregion);
        }
        if (!subregion)
            result.userSubregion = QRectF();
        // An offset without a subregion of its own hands its input's on, as the tile that a
        // following feTile repeats.
        const bool ownSubregion = attributes.has(QStringLiteral("x")) || attributes.has(QStringLiteral("y"))
            || attributes.has(QStringLiteral("width")) || attributes.has(QStringLiteral("height"));
        if (kind == u"feOffset" && !ownSubregion)
            result.userSubregion = in1.userSubregion;
        const QString name = attributes.text(QStringLiteral("result"));
        if (!name.isEmpty())
            named_.insert(name, result);
        previous_ = result;
        hasPrevious_ = true;
    }

    QImage finish() const
    {
        if (!hasPrevious_)
            return sourceGraphic_.image;
        QImage image = inSpace(previous_, false);
        clip(image, pixelRegion_);
        return image;
    }

private:
    QImage apply(const Element& primitive, int index, const Result& in1, const PrimitiveContext& context,
                 bool& resultLinear) const
    {
        const QString& kind = primitive.name;
        const bool linear = context.linearRgb;
        if (kind == u"feFlood") {
            resultLinear = false;
            return SpatialFilters::flood(primitive, context);
        }
        if (kind == u"feImage") {
            resultLinear = false;
            auto found = source_.images.constFind(index);
            return SpatialFilters::image(primitive, found == source_.images.constEnd() ? PlacedImage{} : *found,
                                         context);
        }
        if (kind == u"feTurbulence")
            return TurbulenceFilter::turbulence(primitive, context);
        if (kind == u"feOffset") {
            resultLinear = in1.linear;
            return SpatialFilters::offset(primitive, in1.image, context);
        }
        if (kind == u"feTile") {
            resultLinear = in1.linear;
            return SpatialFilters::tile(in1.image, toPixels(in1.userSubregion), context);
        }
        if (kind == u"feMerge") {
            QList<QImage> layers;
            for (const Element& node : primitive.children) {
                if (node.name == u"feMergeNode")
                    layers.append(inSpace(input(node, QStringLiteral("in")), linear));
            }
            return CompositingFilters::merge(layers, context);
        }
        const QImage a = inSpace(in1, linear);
        if (kind == u"feGaussianBlur")
            return BlurFilter::gaussianBlur(primitive, a, context);
        if (kind == u"feDropShadow")
            return BlurFilter::dropShadow(primitive, a, context);
        if (kind == u"feColorMatrix")
            return ColorFilters::colorMatrix(primitive, a, context);
        if (kind == u"feComponentTransfer")
            return ColorFilters::componentTransfer(primitive, a, context);
        if (kind == u"feConvolveMatrix")
            return ConvolveFilter::convolveMatrix(primitive, a, context);
        if (kind == u"feMorphology")
            return SpatialFilters::morphology(primitive, a, context);
        if (kind == u"feDiffuseLighting" || kind == u"feSpecularLighting")
            return LightingFilter::lighting(primitive, a, context);
        const QImage b = inSpace(input(primitive, QStringLiteral("in2")), linear);
        if (kind == u"feBlend")
            return CompositingFilters::blend(primitive, a, b, context);
        if (kind == u"feComposite")
            return CompositingFilters::composite(primitive, a, b, context);
        if (kind == u"feDisplacementMap")
            return SpatialFilters::displacementMap(primitive, a, b, context);
        return context.blank();
    }

    const Source& source_;
    QRectF region_;
    QRect pixelRegion_;
    bool objectBoundingBoxUnits_ = false;
    Result sourceGraphic_;
    Result previous_;
    bool hasPrevious_ = false;
    QMap<QString, Result> named_;
    mutable QImage sourceAlpha_;
    mutable QMap<std::pair<qint64, bool>, QImage> converted_;
};

} // namespace

QImage FilterGraph::run(const Element& filter, const QImage& graphic, const Source& source, int& firstPrimitive)
{
    QImage empty(graphic.size(), QImage::Format_ARGB32_Premultiplied);
    empty.fill(Qt::transparent);
    auto region = FilterRegion::filterRegion(filter, source.boundingBox);
    // Every child counts towards the chain-wide index that feImage pictures are keyed by;
    // children that are no primitive (a description, an unknown element) are then skipped.
    const int first = firstPrimitive;
    firstPrimitive += int(filter.children.size());
    if (!region)
        return empty;
    Runner runner(filter, graphic, source, *region);
    bool any = false;
    for (int i = 0; i < filter.children.size(); ++i) {
        if (!isPrimitive(filter.children[i]))
            continue;
        runner.runPrimitive(filter.children[i], first + i);
        any = true;
    }
    // A filter without primitives draws nothing.
    if (!any)
        return empty;
    return runner.finish();
}

} // namespace pf::svgfilter
