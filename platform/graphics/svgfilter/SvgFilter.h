#pragma once

#include <QColor>
#include <QImage>
#include <QList>
#include <QMap>
#include <QRectF>
#include <QString>
#include <QStringView>

#include <optional>

namespace pf::svgfilter {

// One element of a filter as the file writes it: the <filter> element itself, a primitive
// (feGaussianBlur, ...), or a primitive's child (feMergeNode, feFuncR/G/B/A, feDistantLight,
// fePointLight, feSpotLight). Attribute values are kept as written, except that the importer
// has already resolved lengths with units (mm, em, %) of x/y/width/height, dx/dy, stdDeviation
// ... into user units where a percentage is not meant to stay relative; colours
// (flood-color, lighting-color) are written as #rrggbb or rgba() the importer resolved
// (currentColor resolved), and "color-interpolation-filters" is present on every primitive
// (the importer resolves inheritance from the <filter> element and ancestors).
struct Element {
    QString name;
    QMap<QString, QString> attributes;
    QList<Element> children;
    friend bool operator==(const Element&, const Element&) = default;
};

// feImage's picture, when it refers to an image file or to an element the importer drew: kept
// by the group beside the description, handed to the runner as a premultiplied image with the
// user-space rectangle it covers, keyed by the feImage's index among the primitives.
struct PlacedImage {
    QImage image;
    QRectF userRect;
};

// What the runner is given.
struct Source {
    QImage graphic; // Format_ARGB32_Premultiplied, filter-space pixels
    QRectF userRect; // the user-space rectangle `graphic` covers
    QRectF boundingBox; // the element's bounding box in user space (objectBoundingBox units)
    double scaleX = 1, scaleY = 1; // pixels per user unit (graphic.width() / userRect.width())
    QColor fillPaint, strokePaint; // FillPaint / StrokePaint as flat colours (transparent if none)
    QMap<int, PlacedImage> images; // feImage pictures by primitive index
};

// A chain: the property `filter: url(#a) blur(2px)` is two filters applied one after another.
using Chain = QList<Element>;

// The user-space area the chain can draw into for an element with this bounding box: the union
// of the filters' regions; nullopt when a filter's region is empty (the element is not drawn).
std::optional<QRectF> chainRegion(const Chain& chain, const QRectF& boundingBox);

// What running a chain costs for each pixel of its canvas: the canvas-sized pictures it holds
// at once at most (its source and its answer included), and its work in units of a plain
// pass over the pixels.
struct ChainCost {
    int canvases = 1;
    double workPerPixel = 0;
    int steps = 0; // primitives, each of which also costs kWorkPerStep whatever its size
};
ChainCost chainCost(const Chain& chain);

// Bounds on one run of a chain, judged from its cost before a pixel is made: the memory of its
// canvases and its work (pixels times work per pixel: about a second at the bound).
// A chain that would pass them is run over fewer pixels by its caller.
constexpr qint64 kMaxChainBytes = qint64(256) * 1024 * 1024;
constexpr double kMaxChainWork = 1e9;
constexpr double kWorkPerStep = 20'000;
// The most pixels the chain may run over: within kMaxPixels and both bounds; 0 for a chain
// whose steps alone pass the bound on work.
qint64 pixelBudget(const Chain& chain);

// Runs the chain over source.graphic and returns an image of the same size and place
// (premultiplied ARGB32); the source's picture is let go as soon as no step needs it. Work is
// bounded: the caller keeps the picture within pixelBudget (chainRegion * scale > budget =>
// caller lowers the scale); kernels, blur radii and morphology radii are clamped to limits in
// the engine. The latest answers are kept (FilterResultCache), so that drawing the same
// picture again at the same scale costs no second run.
QImage runChain(const Chain& chain, Source source);
constexpr qint64 kMaxPixels = 16'000'000;

// The CSS filter functions of a `filter` property value (blur(), drop-shadow(), grayscale(),
// sepia(), saturate(), hue-rotate(), invert(), opacity(), brightness(), contrast()) as the
// equivalent <filter> elements; url(#id) entries come back as an Element named "url" with the
// attribute "href" for the importer to replace. nullopt when the value is invalid;
// `currentColor` is the colour drop-shadow() takes by default, `fontSize` (user units) what
// em lengths measure (ex is half of it).
std::optional<Chain> parseFilterFunctions(QStringView value, const QColor& currentColor, double fontSize = 16.0);

} // namespace pf::svgfilter
