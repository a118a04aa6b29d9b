#include "platform/graphics/svgfilter/FilterGraph.h"

#include "platform/graphics/svgfilter/BlurFilter.h"
#include "platform/graphics/svgfilter/ColorFilters.h"
#include "platform/graphics/svgfilter/CompositingFilters.h"
#include "platform/graphics/svgfilter/ConvolveFilter.h"
#include "platform/graphics/svgfilter/FilterAttributes.h"
#include "platform/graphics/svgfilter/FilterColorSpace.h"
#include "platform/graphics/svgfilter/FilterPlan.h"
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

// A picture between primitives, with what its readers still need of it: held in the colour
// space it was made in and, while readers want it there too, in the other one.
struct Slot {
    QImage image[2]; // sRGB, linearRGB
    QRectF userSubregion;
    bool linear = false;
    int left[2] = {0, 0}; // reads still to come in each space
};

class Runner {
public:
    Runner(const Element& filter, QImage graphic, const Source& source, const QRectF& region, int firstPrimitive)
        : filter_(filter), plan_(filter), source_(source), canvas_(graphic.size()), region_(region),
          firstPrimitive_(firstPrimitive)
    {
        FilterAttributes attributes(filter);
        objectBoundingBoxUnits_ = attributes.text(QStringLiteral("primitiveUnits")) == u"objectBoundingBox";
        pixelRegion_ = toPixels(region);
        slots_.resize(plan_.steps().size() + 2);
        for (int from : {FilterPlan::kSourceGraphic, FilterPlan::kSourceAlpha}) {
            Slot& slot = slots_[from + 2];
            slot.userSubregion = region;
            slot.left[0] = plan_.reads(from, false);
            slot.left[1] = plan_.reads(from, true);
        }
        clip(graphic, pixelRegion_);
        // The source's alpha is made at once: the source itself may be gone before it is read.
        if (plan_.reads(FilterPlan::kSourceAlpha, false) + plan_.reads(FilterPlan::kSourceAlpha, true) > 0)
            slotOf(FilterPlan::kSourceAlpha).image[0] = alphaOnly(graphic);
        if (plan_.reads(FilterPlan::kSourceGraphic, false) + plan_.reads(FilterPlan::kSourceGraphic, true) > 0)
            slotOf(FilterPlan::kSourceGraphic).image[0] = std::move(graphic);
    }

    bool isEmpty() const { return plan_.steps().isEmpty(); }

    QRect toPixels(const QRectF& user) const
    {
        return FilterRegion::toPixels(user, source_.userRect.topLeft(), source_.scaleX, source_.scaleY, canvas_);
    }

    void run()
    {
        for (int index = 0; index < plan_.steps().size(); ++index)
            runStep(index);
    }

    QImage finish()
    {
        const int last = plan_.last();
        QImage image = read(last, false);
        clip(image, pixelRegion_);
        return image;
    }

private:
    Slot& slotOf(int from) { return slots_[from + 2]; }

    // The picture of `from` in `linear` space for one read, letting go of what no reader
    // needs any more: a result read for the last time in its own space is converted in place,
    // and a copy in the other space is kept only while readers want it.
    QImage read(int from, bool linear)
    {
        Slot& slot = slotOf(from);
        const int wanted = linear ? 1 : 0;
        const int own = slot.linear ? 1 : 0;
        QImage image;
        if (slot.image[wanted].isNull() && slot.image[own].isNull()) {
            // Not made (a source no step was planned to read): transparent, as nothing is.
            image = QImage(canvas_, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
        } else if (!slot.image[wanted].isNull()) {
            image = slot.image[wanted];
        } else {
            const bool inPlace = slot.left[own] == 0;
            image = inPlace ? std::exchange(slot.image[own], QImage()) : slot.image[own].copy();
            if (linear)
                FilterColorSpace::toLinear(image);
            else
                FilterColorSpace::toSrgb(image);
            if (inPlace || slot.left[wanted] > 1)
                slot.image[wanted] = image;
            if (inPlace)
                slot.linear = linear;
        }
        if (--slot.left[wanted] <= 0)
            slot.image[wanted] = QImage();
        if (slot.left[0] <= 0 && slot.left[1] <= 0)
            slot.image[0] = slot.image[1] = QImage();
        return image;
    }

    // An input as a result: its picture in the reading space, with its subregion.
    Result input(const FilterPlan::Step& step, int which)
    {
        const FilterPlan::Input& in = step.inputs[which];
        const Slot& slot = slotOf(in.from);
        const bool linear = in.asItIs ? slot.linear : step.linear;
        const QRectF subregion = slot.userSubregion;
        return {read(in.from, linear), linear, subregion};
    }

    void runStep(int index)
    {
        const FilterPlan::Step& step = plan_.steps()[index];
        const Element& primitive = filter_.children[step.child];
        FilterAttributes attributes(primitive);
        const QString& kind = primitive.name;

        PrimitiveContext context;
        context.canvas = canvas_;
        context.filterRegion = pixelRegion_;
        context.origin = source_.userRect.topLeft();
        context.scaleX = source_.scaleX;
        context.scaleY = source_.scaleY;
        context.boundingBox = source_.boundingBox;
        context.objectBoundingBoxUnits = objectBoundingBoxUnits_;
        context.linearRgb = step.linear;

        auto subregion =
            FilterRegion::primitiveSubregion(primitive, objectBoundingBoxUnits_, source_.boundingBox, region_);
        QRectF userSubregion;
        if (subregion) {
            userSubregion = subregion->intersected(region_);
            context.userSubregion = *subregion;
            context.subregion = toPixels(userSubregion);
        }
        QImage image;
        QRectF in1Subregion;
        if (!subregion || context.subregion.isEmpty()) {
            // Nothing to draw; the inputs are still read, so that they go when they should.
            for (int i = 0; i < step.inputs.size(); ++i) {
                const QRectF subregionOfInput = input(step, i).userSubregion;
                if (i == 0)
                    in1Subregion = subregionOfInput;
            }
            image = context.blank();
        } else {
            image = apply(primitive, step, context, &in1Subregion);
            clip(image, context.subregion);
        }
        if (!subregion)
            userSubregion = QRectF();
        // An offset without a subregion of its own hands its input's on, as the tile that a
        // following feTile repeats.
        const bool ownSubregion = attributes.has(QStringLiteral("x")) || attributes.has(QStringLiteral("y"))
            || attributes.has(QStringLiteral("width")) || attributes.has(QStringLiteral("height"));
        if (kind == u"feOffset" && !ownSubregion)
            userSubregion = in1Subregion;
        Slot& slot = slotOf(index);
        slot.linear = plan_.resultLinear(index);
        slot.userSubregion = userSubregion;
        slot.left[0] = plan_.reads(index, false);
        slot.left[1] = plan_.reads(index, true);
        if (slot.left[0] + slot.left[1] > 0)
            slot.image[slot.linear ? 1 : 0] = std::move(image);
    }

    QImage apply(const Element& primitive, const FilterPlan::Step& step, const PrimitiveContext& context,
                 QRectF* in1Subregion)
    {
        const QString& kind = primitive.name;
        if (kind == u"feFlood")
            return SpatialFilters::flood(primitive, context);
        if (kind == u"feImage") {
            const int index = firstPrimitive_ + step.child;
            auto found = source_.images.constFind(index);
            return SpatialFilters::image(primitive, found == source_.images.constEnd() ? PlacedImage{} : *found,
                                         context);
        }
        if (kind == u"feTurbulence")
            return TurbulenceFilter::turbulence(primitive, context);
        if (kind == u"feMerge") {
            // Layer by layer, so that no more than one converted layer is held at a time.
            QImage result = context.blank();
            for (int i = 0; i < step.inputs.size(); ++i)
                CompositingFilters::mergeLayer(result, input(step, i).image, context);
            return result;
        }
        const Result in1 = input(step, 0);
        *in1Subregion = in1.userSubregion;
        if (kind == u"feOffset")
            return SpatialFilters::offset(primitive, in1.image, context);
        if (kind == u"feTile")
            return SpatialFilters::tile(in1.image, toPixels(in1.userSubregion), context);
        const QImage& a = in1.image;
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
        const QImage b = input(step, 1).image;
        if (kind == u"feBlend")
            return CompositingFilters::blend(primitive, a, b, context);
        if (kind == u"feComposite")
            return CompositingFilters::composite(primitive, a, b, context);
        if (kind == u"feDisplacementMap")
            return SpatialFilters::displacementMap(primitive, a, b, context);
        return context.blank();
    }

    const Element& filter_;
    const FilterPlan plan_;
    const Source& source_;
    const QSize canvas_;
    QRectF region_;
    QRect pixelRegion_;
    bool objectBoundingBoxUnits_ = false;
    const int firstPrimitive_;
    QList<Slot> slots_;
};

} // namespace

QImage FilterGraph::run(const Element& filter, QImage graphic, const Source& source, int& firstPrimitive)
{
    const auto empty = [size = graphic.size()] {
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        return image;
    };
    auto region = FilterRegion::filterRegion(filter, source.boundingBox);
    // Every child counts towards the chain-wide index that feImage pictures are keyed by;
    // children that are no primitive (a description, an unknown element) are then skipped.
    const int first = firstPrimitive;
    firstPrimitive += int(filter.children.size());
    if (!region)
        return empty();
    Runner runner(filter, std::move(graphic), source, *region, first);
    // A filter without primitives draws nothing.
    if (runner.isEmpty())
        return empty();
    runner.run();
    return runner.finish();
}

} // namespace pf::svgfilter
