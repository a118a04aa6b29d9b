// Random filter chains run over a small picture: the input is read byte by byte into filters,
// their primitives, attributes and child elements, and the references between results. An
// input longer than kMaxInputBytes is passed over, and the picture is no larger than the
// chain's own bounds allow (as a filter group sizes it), so that each input stays cheap.
#include "platform/graphics/svgfilter/FilterResultCache.h"
#include "platform/graphics/svgfilter/SvgFilter.h"

#include <QPainter>

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace {

using pf::svgfilter::Element;

// Inputs longer than this are skipped before any work is done.
constexpr size_t kMaxInputBytes = 4096;
// User width and height each fall in 1 to 64 before scaling.
constexpr int kMaxSide = 64;

// The input's bytes one at a time; zeros once they are spent.
class Bytes {
public:
    Bytes(const uint8_t* data, size_t size) : data_(data), size_(size) { }
    // After the input runs out, next gives 0, so below gives 0 and every later choice takes its
    // first option.
    int next() { return at_ < size_ ? data_[at_++] : 0; }
    // The count must be positive; the result is in 0 to count - 1, so a byte of 200 with a count
    // of 3 gives 2.
    int below(int count) { return next() % count; }
    // Lets filter stop adding primitives once the input is used up.
    bool spent() const { return at_ >= size_; }

private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

// The last name is not an SVG filter primitive, so it also tests an unknown element.
const QStringList kPrimitives = {"feBlend",
                                 "feColorMatrix",
                                 "feComponentTransfer",
                                 "feComposite",
                                 "feConvolveMatrix",
                                 "feDiffuseLighting",
                                 "feDisplacementMap",
                                 "feDropShadow",
                                 "feFlood",
                                 "feGaussianBlur",
                                 "feImage",
                                 "feMerge",
                                 "feMorphology",
                                 "feOffset",
                                 "feSpecularLighting",
                                 "feTile",
                                 "feTurbulence",
                                 "feUnknown"};
const QStringList kAttributes = {"x",
                                 "y",
                                 "width",
                                 "height",
                                 "stdDeviation",
                                 "dx",
                                 "dy",
                                 "radius",
                                 "operator",
                                 "mode",
                                 "type",
                                 "values",
                                 "order",
                                 "kernelMatrix",
                                 "divisor",
                                 "bias",
                                 "targetX",
                                 "edgeMode",
                                 "preserveAlpha",
                                 "scale",
                                 "baseFrequency",
                                 "numOctaves",
                                 "seed",
                                 "stitchTiles",
                                 "k1",
                                 "k2",
                                 "k3",
                                 "k4",
                                 "surfaceScale",
                                 "specularExponent",
                                 "diffuseConstant",
                                 "flood-color",
                                 "flood-opacity",
                                 "lighting-color",
                                 "xChannelSelector",
                                 "preserveAspectRatio",
                                 "color-interpolation-filters"};
// Mixes plain numbers, extremes, NaN, number lists, percentages, keywords and colours, so each
// attribute meets both fitting and misplaced values.
const QStringList kWords = {"",
                            "0",
                            "1",
                            "-1",
                            "0.5",
                            "3",
                            "50",
                            "1e9",
                            "-1e9",
                            "nan",
                            "2 3",
                            "3 3",
                            "1 2 1 2 4 2 1 2 1",
                            "10%",
                            "arithmetic",
                            "over",
                            "in",
                            "xor",
                            "dilate",
                            "erode",
                            "matrix",
                            "saturate",
                            "hueRotate",
                            "luminanceToAlpha",
                            "table",
                            "discrete",
                            "gamma",
                            "multiply",
                            "screen",
                            "R",
                            "G",
                            "A",
                            "wrap",
                            "none",
                            "sRGB",
                            "linearRGB",
                            "#ff0000",
                            "rgba(0,0,255,0.5)",
                            "xMidYMid slice",
                            "fractalNoise",
                            "stitch",
                            "1 0 0 0 0 0 1 0 0 0 0 0 1 0 0 0 0 0 1 0"};
// The names r0 to r3 are also what a primitive's "result" can be set to, so a reference may point
// back, forward, to itself, or to nothing.
const QStringList kInputs = {"",  "SourceGraphic", "SourceAlpha", "BackgroundImage", "FillPaint", "r0", "r1", "r2",
                             "r3"};

QString value(Bytes& bytes)
{
    // A quarter of values are numbers: (byte - 128) times a power of two from 2^-12 to 2^11. For
    // example, bytes 129 and 13 give 1 × 2^1 = "2". Once the input is spent, this branch is always
    // taken and gives (0 - 128) × 2^-12 = -0.03125.
    if (bytes.next() % 4 == 0)
        return QString::number((bytes.next() - 128) * std::pow(2.0, bytes.below(24) - 12), 'g', 6);
    return kWords[bytes.below(int(kWords.size()))];
}

Element child(Bytes& bytes, const QString& parent)
{
    Element element;
    // The child's kind follows its parent. Merge nodes go under feMerge, one of the four transfer
    // functions goes under feComponentTransfer, and a light source goes under the others, which
    // are only the lighting primitives.
    if (parent == u"feMerge") {
        element.name = QStringLiteral("feMergeNode");
    } else if (parent == u"feComponentTransfer") {
        element.name = QStringList{"feFuncR", "feFuncG", "feFuncB", "feFuncA"}[bytes.below(4)];
        // Each optional attribute is added when its byte is a multiple of three.
        for (const char* key : {"type", "tableValues", "slope", "intercept", "amplitude", "exponent", "offset"})
            if (bytes.next() % 3 == 0)
                element.attributes.insert(QString::fromLatin1(key), value(bytes));
    } else {
        element.name = QStringList{"feDistantLight", "fePointLight", "feSpotLight"}[bytes.below(3)];
        for (const char* key : {"azimuth", "elevation", "x", "y", "z", "pointsAtX", "pointsAtY", "pointsAtZ",
                                "specularExponent", "limitingConeAngle"})
            if (bytes.next() % 3 == 0)
                element.attributes.insert(QString::fromLatin1(key), value(bytes));
    }
    // Every child gets an "in", light sources included.
    element.attributes.insert(QStringLiteral("in"), kInputs[bytes.below(int(kInputs.size()))]);
    return element;
}

Element primitive(Bytes& bytes)
{
    Element element;
    element.name = kPrimitives[bytes.below(int(kPrimitives.size()))];
    // Zero to five random attributes, each with a random value.
    for (int count = bytes.below(6); count > 0; --count)
        element.attributes.insert(kAttributes[bytes.below(int(kAttributes.size()))], value(bytes));
    // Each of in, in2 and result is set when its byte is even, pointing at any input name.
    for (const char* key : {"in", "in2", "result"})
        if (bytes.next() % 2 == 0)
            element.attributes.insert(QString::fromLatin1(key), kInputs[bytes.below(int(kInputs.size()))]);
    // Only these primitives get children, from zero to four.
    if (element.name == u"feMerge" || element.name == u"feComponentTransfer" || element.name.endsWith(u"Lighting"))
        for (int count = bytes.below(5); count > 0; --count)
            element.children.append(child(bytes, element.name));
    return element;
}

Element filter(Bytes& bytes)
{
    Element element;
    element.name = QStringLiteral("filter");
    // Odd unit settings are added by chance, along with a filter region in any mix of numbers and
    // words.
    if (bytes.next() % 2 == 0)
        element.attributes.insert(QStringLiteral("filterUnits"), QStringLiteral("userSpaceOnUse"));
    if (bytes.next() % 3 == 0)
        element.attributes.insert(QStringLiteral("primitiveUnits"), QStringLiteral("objectBoundingBox"));
    for (const char* key : {"x", "y", "width", "height"})
        if (bytes.next() % 4 == 0)
            element.attributes.insert(QString::fromLatin1(key), value(bytes));
    // From 1 to 24 primitives, but the loop stops as soon as the input is spent. A filter reached
    // after that has no primitives.
    for (int count = 1 + bytes.below(24); count > 0 && !bytes.spent(); --count)
        element.children.append(primitive(bytes));
    return element;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > kMaxInputBytes)
        return 0;
    Bytes bytes(data, size);
    // Scale runs from 0.25 to 4.0 in steps of 0.25.
    const double scale = 0.25 * (1 + bytes.below(16));
    const int userWidth = 1 + bytes.below(kMaxSide);
    const int userHeight = 1 + bytes.below(kMaxSide);
    pf::svgfilter::Chain chain;
    // One to three filters, each reading the one before in the chain.
    for (int count = 1 + bytes.below(3); count > 0; --count)
        chain.append(filter(bytes));

    // The picture a filter group would make: no more pixels than the chain's bounds allow.
    const pf::svgfilter::ChainCost cost = pf::svgfilter::chainCost(chain);
    const qint64 budget = pf::svgfilter::pixelBudget(chain);
    // The cost model must be usable: at least one canvas, and a work per pixel that is
    // non-negative (the negated form also rejects NaN). The budget must lie between 0 and
    // kMaxPixels.
    if (cost.canvases < 1 || !(cost.workPerPixel >= 0) || budget < 0 || budget > pf::svgfilter::kMaxPixels)
        std::abort();
    double lower = 1.0;
    const double wanted = userWidth * scale * userHeight * scale;
    // Both sides shrink by the same factor so the pixel count fits the budget. For 64 × 64 at
    // scale 4, that is 65536 pixels; with a budget of 16384, lower = sqrt(0.25) = 0.5, which gives
    // 128 × 128.
    if (wanted > double(budget))
        lower = std::sqrt(double(budget) / wanted);
    // Rounding up and the floor of one keep each side at least one pixel, even when the budget is
    // 0 and lower is 0.
    const int width = std::max(1, int(std::ceil(userWidth * scale * lower)));
    const int height = std::max(1, int(std::ceil(userHeight * scale * lower)));

    pf::svgfilter::Source source;
    source.graphic = QImage(width, height, QImage::Format_ARGB32_Premultiplied);
    // A transparent picture with one half-opaque ellipse, so blurs, offsets and alpha inputs have
    // edges to work on.
    source.graphic.fill(Qt::transparent);
    {
        QPainter painter(&source.graphic);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(QColor(200, 60, 20, 180));
        painter.drawEllipse(QRectF(width * 0.1, height * 0.2, width * 0.6, height * 0.5));
    }
    // The user rectangle is the pixel size divided by the scale actually used. Because of rounding
    // up, it can be slightly larger than the user size picked.
    source.userRect = QRectF(0, 0, width / (scale * lower), height / (scale * lower));
    // The inner 80% of the user size serves as the bounding box for objectBoundingBox units.
    source.boundingBox = QRectF(userWidth * 0.1, userHeight * 0.1, userWidth * 0.8, userHeight * 0.8);
    source.scaleX = source.scaleY = scale * lower;
    source.fillPaint = Qt::blue;
    QImage picture(5, 3, QImage::Format_ARGB32_Premultiplied);
    picture.fill(QColor(0, 128, 0, 200));
    // Images 0 to 7 are the same small picture: even indices get a rectangle inside it, and odd
    // ones an empty rectangle.
    for (int index = 0; index < 8; ++index)
        source.images.insert(index, {picture, index % 2 ? QRectF() : QRectF(1, 1, 4, 2)});

    const QImage result = pf::svgfilter::runChain(chain, source);
    // Whatever the chain does, the result must match the source's size and format.
    if (result.size() != source.graphic.size() || result.format() != QImage::Format_ARGB32_Premultiplied)
        std::abort();
    // The same run again is answered from the kept results, with the same pixels.
    const QImage again = pf::svgfilter::runChain(chain, source);
    if (again != result)
        std::abort();
    // Cleared so that one input's kept results never answer the next input's run.
    pf::svgfilter::FilterResultCache::shared().clear();
    return 0;
}
