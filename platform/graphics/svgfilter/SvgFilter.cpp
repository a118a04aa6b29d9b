/*
 * Entry points for a chain of filter elements and filter functions, where entries named "url" are
 * skipped. chainRegion unites the regions of the chain's entries. chainCost and pixelBudget
 * estimate memory and work, so a caller can bound the pixel count. runChain converts the picture,
 * asks the shared FilterResultCache for a kept answer, and otherwise runs each entry through
 * FilterGraph in order. Each entry takes the previous entry's result, and the final picture is
 * offered back to the cache.
 */
#include "platform/graphics/svgfilter/SvgFilter.h"

#include "platform/graphics/svgfilter/FilterAttributes.h"
#include "platform/graphics/svgfilter/FilterFunctions.h"
#include "platform/graphics/svgfilter/FilterGraph.h"
#include "platform/graphics/svgfilter/FilterPlan.h"
#include "platform/graphics/svgfilter/FilterRegion.h"
#include "platform/graphics/svgfilter/FilterResultCache.h"

#include <algorithm>
#include <cmath>

namespace pf::svgfilter {

std::optional<QRectF> chainRegion(const Chain& chain, const QRectF& boundingBox)
{
    std::optional<QRectF> united;
    for (const Element& filter : chain) {
        if (filter.name == u"url")
            continue;
        auto region = FilterFunctions::isFunctionFilter(filter) ? FilterFunctions::region(filter, boundingBox)
                                                                : FilterRegion::filterRegion(filter, boundingBox);
        // One entry without a region makes the whole chain's region unknown. A chain with no
        // usable entries falls back to the bounding box.
        if (!region)
            return std::nullopt;
        united = united ? united->united(*region) : *region;
    }
    if (!united)
        return boundingBox;
    return united;
}

ChainCost chainCost(const Chain& chain)
{
    ChainCost cost;
    for (const Element& filter : chain) {
        if (filter.name == u"url")
            continue;
        const FilterPlan plan(filter);
        // Entries run one after another, so canvases take the largest peak, while work and step
        // counts add up.
        cost.canvases = std::max(cost.canvases, plan.peakCanvases());
        cost.workPerPixel += plan.workPerPixel();
        cost.steps += int(plan.steps().size());
    }
    return cost;
}

qint64 pixelBudget(const Chain& chain)
{
    const ChainCost cost = chainCost(chain);
    // byMemory allows 4 bytes per pixel for each canvas alive at the peak. byWork divides the work
    // left after a fee per step by the work per pixel. The budget is the smallest of these and
    // kMaxPixels.
    const double byMemory = double(kMaxChainBytes) / (4.0 * std::max(1, cost.canvases));
    const double byWork = std::max(0.0, kMaxChainWork - kWorkPerStep * cost.steps) / std::max(1.0, cost.workPerPixel);
    return qint64(std::min({double(kMaxPixels), byMemory, byWork}));
}

QImage runChain(const Chain& chain, Source source)
{
    QImage picture = std::move(source.graphic);
    if (picture.format() != QImage::Format_ARGB32_Premultiplied)
        picture = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // A null picture, or one with no pixels, is returned as it is, without touching the cache.
    if (picture.isNull() || picture.width() <= 0 || picture.height() <= 0)
        return picture;
    // The negated comparisons also reject NaN scales.
    if (!(source.scaleX > 0) || !(source.scaleY > 0) || !std::isfinite(source.scaleX) || !std::isfinite(source.scaleY))
        return picture;
    // The key is taken after conversion, so the same pixels delivered in another format find the
    // same answer.
    const FilterResultCache::Key key = FilterResultCache::keyOf(chain, source, picture);
    if (std::optional<QImage> kept = FilterResultCache::shared().find(key))
        return *kept;
    int primitiveIndex = 0;
    for (const Element& filter : chain) {
        if (filter.name == u"url")
            continue;
        if (FilterFunctions::isFunctionFilter(filter)) {
            // A filter function works on everything drawn so far; give it a region covering that.
            Element widened = filter;
            // The region covers at least the source's user rectangle. It is written back in
            // userSpaceOnUse with 17 significant digits, enough to round-trip a double.
            auto region = FilterFunctions::region(filter, source.boundingBox).value_or(source.userRect);
            region = region.united(source.userRect);
            widened.attributes.insert(QStringLiteral("filterUnits"), QStringLiteral("userSpaceOnUse"));
            widened.attributes.insert(QStringLiteral("x"), QString::number(region.x(), 'g', 17));
            widened.attributes.insert(QStringLiteral("y"), QString::number(region.y(), 'g', 17));
            widened.attributes.insert(QStringLiteral("width"), QString::number(region.width(), 'g', 17));
            widened.attributes.insert(QStringLiteral("height"), QString::number(region.height(), 'g', 17));
            picture = FilterGraph::run(widened, std::move(picture), source, primitiveIndex);
        } else {
            picture = FilterGraph::run(filter, std::move(picture), source, primitiveIndex);
        }
    }
    // Runs that stop early above, for an empty picture, bad scales or a cache hit, store nothing.
    FilterResultCache::shared().keep(key, picture);
    return picture;
}

std::optional<Chain> parseFilterFunctions(QStringView value, const QColor& currentColor, double fontSize)
{
    return FilterFunctions::parse(value, currentColor, fontSize);
}

} // namespace pf::svgfilter
