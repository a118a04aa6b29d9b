#include "platform/graphics/svgfilter/SvgFilter.h"

namespace pf::svgfilter {

std::optional<QRectF> chainRegion(const Chain& chain, const QRectF& boundingBox)
{
    if (chain.isEmpty())
        return boundingBox;
    return boundingBox.adjusted(-0.1 * boundingBox.width(), -0.1 * boundingBox.height(),
                                0.1 * boundingBox.width(), 0.1 * boundingBox.height());
}

QImage runChain(const Chain& chain, const Source& source)
{
    return source.graphic.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

std::optional<Chain> parseFilterFunctions(QStringView value, const QColor& currentColor)
{
    return std::nullopt;
}

} // namespace pf::svgfilter
