/*
 * Draws a road as a bridge: a white deck stroked between the piers, and two casing lines, one on
 * each side, that splay outward at every pier. Sizes come either from the user's values or, under
 * automatic sizing, from the widest stroke width the drawn object reports. build turns a path and
 * its sizes into a deck and casings. render and boundsNeededForObject cache that result per object
 * under a key made from the sizes, and sendDidChange empties the cache on every change. draw
 * strokes the deck in white and the casings in the stroke's own colour and attributes.
 */
#include "drawing/PWXBridgeRasterizer.h"

#include "frameworks/penwork/geometry/BezierPath+Length.h"
#include "frameworks/penwork/geometry/BezierPath+Offset.h"
#include "frameworks/penwork/geometry/BezierPath+Trimming.h"
#include "frameworks/penwork/styles/PWRendererSupport.h"

#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"
#include "platform/foundation/Log.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/StrokeOutliner.h"

#include <algorithm>
#include <bit>
#include <cmath>

// Under keyPathsAffecting, observers of the bridge width, pier size, pier spacing and stroke width
// are told again whenever automatic sizing changes.
PF_DEFINE_CLASS(PWXBridgeRasterizer, PWStroke)
{
    using T = PWXBridgeRasterizer;
    b.protocol(pf::kCodingProtocol);
    b.property(T::kBridgeWidthKey, &T::bridgeWidth, &T::setBridgeWidth);
    b.property(T::kPierSizeKey, &T::pierSize, &T::setPierSize);
    b.property(T::kPierSpacingKey, &T::pierSpacing, &T::setPierSpacing);
    b.property(T::kSizesAutomaticallyKey, &T::sizesAutomatically, &T::setSizesAutomatically);
    b.keyPathsAffecting(T::kBridgeWidthKey, {T::kSizesAutomaticallyKey});
    b.keyPathsAffecting(T::kPierSizeKey, {T::kSizesAutomaticallyKey});
    b.keyPathsAffecting(T::kPierSpacingKey, {T::kSizesAutomaticallyKey});
    b.keyPathsAffecting(PWStroke::kWidthKey, {T::kSizesAutomaticallyKey});
}

namespace {

const QString kBridgeWidthArchiveKey = QStringLiteral("PWXBridgeRasterizer_bridgeWidth");
const QString kPierSizeArchiveKey = QStringLiteral("PWXBridgeRasterizer_pierSize");
const QString kPierSpacingArchiveKey = QStringLiteral("PWXBridgeRasterizer_pierSpacing");
const QString kAutoSizingArchiveKey = QStringLiteral("PWXBridgeRasterizer_autoSizing");

constexpr double kSqrt2 = 1.4142135623730951;
// The side lines follow the curves of the road this closely.
constexpr double kParallelFlatness = 0.1;

// The area a stroke of `path` at its own settings covers.
QRectF strokedArea(const pf::BezierPath& path)
{
    // An empty path gives a null rectangle, which unite treats as nothing.
    if (path.isEmpty())
        return QRectF();
    // A zero-width stroke still covers its bounds grown by one unit each way.
    if (path.lineWidth() <= 0.0)
        return path.bounds().adjusted(-1.0, -1.0, 1.0, 1.0);
    pf::BezierPath solid(path);
    // The dash is removed so that the bounds cover the whole line, not only its dashes.
    solid.setLineDash({}, 0.0);
    return pf::StrokeOutliner::strokeBounds(solid.toQPainterPath(), solid.pen(QBrush(Qt::black)));
}

QRectF unite(const QRectF& a, const QRectF& b)
{
    // A null rectangle is skipped rather than united, which would otherwise stretch the result to
    // take it in.
    if (a.isNull())
        return b;
    if (b.isNull())
        return a;
    return a.united(b);
}

quint64 keyOf(const PWXBridgeRasterizer::Sizes& sizes)
{
    quint64 key = 0;
    // The bit pattern of each of the four sizes is folded into one 64-bit key in turn; the cache
    // uses that key to tell builds made with different sizes apart.
    for (double value : {sizes.bridgeWidth, sizes.pierSize, sizes.pierSpacing, sizes.lineWidth})
        key = key * 0x100000001B3ull ^ std::bit_cast<quint64>(value);
    return key;
}

} // namespace

PWXBridgeRasterizer::PWXBridgeRasterizer()
{
    // The defaults are a 2-unit round-capped, round-joined dark grey line.
    setWidth(2.0);
    setLineCapStyle(pf::BezierPath::LineCap::Round);
    setLineJoinStyle(pf::BezierPath::LineJoin::Round);
    setColour(pf::Color::darkGrey());
}

void PWXBridgeRasterizer::setBridgeWidth(double width)
{
    // A non-finite value is logged and refused, and the old value stays.
    if (!std::isfinite(width))
        return PF_LOG("PWXBridgeRasterizer: bridge width %f refused", width);
    changeProperty(m_bridgeWidth, width, kBridgeWidthKey);
}

void PWXBridgeRasterizer::setPierSize(double size)
{
    if (!std::isfinite(size))
        return PF_LOG("PWXBridgeRasterizer: pier size %f refused", size);
    changeProperty(m_pierSize, size, kPierSizeKey);
}

void PWXBridgeRasterizer::setPierSpacing(double spacing)
{
    if (!std::isfinite(spacing))
        return PF_LOG("PWXBridgeRasterizer: pier spacing %f refused", spacing);
    changeProperty(m_pierSpacing, spacing, kPierSpacingKey);
}

void PWXBridgeRasterizer::setSizesAutomatically(bool automatic)
{
    changeProperty(m_autoSizing, automatic, kSizesAutomaticallyKey);
}

PWXBridgeRasterizer::Sizes PWXBridgeRasterizer::sizesForClientWidth(double clientWidth) const
{
    Sizes sizes;
    if (m_autoSizing) {
        // For example, a client width of 10 gives a bridge width of 14.142, piers of 3.536,
        // spacing of 28.284 and a line width of 1.768.
        sizes.bridgeWidth = clientWidth * kSqrt2;
        sizes.pierSize = sizes.bridgeWidth * 0.25;
        sizes.pierSpacing = 2.0 * sizes.bridgeWidth;
        sizes.lineWidth = sizes.bridgeWidth * 0.125;
    } else {
        // With manual sizing, the bridge width and pier spacing are kept at 1 or more, the pier
        // size is used as stored, and the line width comes from the stroke's own width.
        sizes.bridgeWidth = std::max(m_bridgeWidth, 1.0);
        sizes.pierSize = m_pierSize;
        sizes.pierSpacing = std::max(m_pierSpacing, 1.0);
        sizes.lineWidth = PWStroke::width();
    }
    return sizes;
}

double PWXBridgeRasterizer::clientWidestStrokeWidth(const PWRenderable& object)
{
    static const QString selector = QStringLiteral("clientWidestStrokeWidthInRange");
    auto* reflective = dynamic_cast<const pf::Reflective*>(&object);
    // An object that does not answer gets the default width; so does a negative or non-finite
    // answer.
    if (!reflective || !reflective->respondsTo(selector))
        return kDefaultClientStrokeWidth;
    const double width = const_cast<pf::Reflective*>(reflective)->perform(selector).toDouble();
    return std::isfinite(width) && width >= 0.0 ? width : kDefaultClientStrokeWidth;
}

pf::Color PWXBridgeRasterizer::casementColour(const PWRenderable& object)
{
    static const QString selector = QStringLiteral("clientCasementColour");
    auto* reflective = dynamic_cast<const pf::Reflective*>(&object);
    // An object that does not answer, or answers with something other than a colour, gets an
    // invalid colour.
    if (!reflective || !reflective->respondsTo(selector))
        return pf::Color();
    const pf::Ref<pf::Color> colour =
        pf::objectCast<pf::Color>(const_cast<pf::Reflective*>(reflective)->perform(selector));
    return colour ? *colour : pf::Color();
}

pf::Ref<pf::BezierPath> PWXBridgeRasterizer::bridgeElementFromPath(const pf::BezierPath& piece, double offset) const
{
    return bridgeElementFromPath(piece, offset, sizes());
}

pf::Ref<pf::BezierPath> PWXBridgeRasterizer::bridgeElementFromPath(const pf::BezierPath& piece, double offset,
                                                                   const Sizes& sizes) const
{
    const double ps = sizes.pierSize;
    // Trimming by the pier size at each end stops the side line short of both piers.
    const pf::Ref<pf::BezierPath> trimmed = pw::bezierPathByTrimmingFromBothEnds(piece, ps);
    if (trimmed->isEmpty()) {
        // A span too short to stop short of both piers keeps its plain side line.
        return pw::paralleloidPathWithOffset2(piece, offset, kParallelFlatness);
    }
    const pf::Ref<pf::BezierPath> side = pw::paralleloidPathWithOffset2(*trimmed, offset, kParallelFlatness);
    if (side->isEmpty())
        return side;

    // Outwards is the side's own side of the road: the left of travel for a positive offset.
    auto outwards = [offset](double slope) {
        // slope is the direction of travel in radians; at slope 0, left is (0, -1).
        const QPointF left(std::sin(slope), -std::cos(slope));
        return offset >= 0.0 ? left : -left;
    };
    double slope = 0.0;
    const QPointF start = pw::pointOnPathAtLength(*side, 0.0, &slope);
    const QPointF startAlong(std::cos(slope), std::sin(slope));
    auto element = pf::BezierPath::path();
    // The start tick runs from a point one pier size back along the line and one pier size
    // outward. For example, with a pier size of 4, slope 0 and a positive offset, a start at (x,
    // y) begins at (x − 4, y − 4).
    element->moveTo(start - ps * startAlong + ps * outwards(slope));
    element->lineTo(start);
    element->appendPathRemovingInitialMoveTo(*side);
    const QPointF end = pw::pointOnPathAtLength(*side, pw::length(*side), &slope);
    const QPointF endAlong(std::cos(slope), std::sin(slope));
    // The end tick mirrors the start tick: forward along the line and outward.
    element->lineTo(end + ps * endAlong + ps * outwards(slope));
    return element;
}

pf::Ref<pf::BezierPath> PWXBridgeRasterizer::bridgePathFromPath(const pf::BezierPath& path) const
{
    return bridgePathFromPath(path, sizes());
}

pf::Ref<pf::BezierPath> PWXBridgeRasterizer::bridgePathFromPath(const pf::BezierPath& path, const Sizes& sizes) const
{
    const double total = pw::length(path);
    const double half = 0.5 * sizes.bridgeWidth;
    auto result = pf::BezierPath::path();
    // If the spacing is non-positive or longer than the path, there is a single span, and each
    // side is one element over the whole path.
    if (sizes.pierSpacing <= 0.0 || sizes.pierSpacing > total) {
        result->appendPath(*bridgeElementFromPath(path, half, sizes));
        result->appendPath(*bridgeElementFromPath(path, -half, sizes));
        return result;
    }
    // The span count is the whole number of spacings that fit, capped at kMaxSpans, and the spans
    // are stretched to equal lengths. For example, a length of 100 and a spacing of 30 give 3
    // spans of 33.33.
    const int spans = int(std::min(std::floor(total / sizes.pierSpacing), double(kMaxSpans)));
    const double span = total / spans;
    auto positive = pf::BezierPath::path();
    auto negative = pf::BezierPath::path();
    // The spans are cut off the front of what is left, so the path is walked once.
    pf::Ref<pf::BezierPath> rest = std::static_pointer_cast<pf::BezierPath>(path.copy());
    for (int i = 0; i < spans; ++i) {
        pf::Ref<pf::BezierPath> piece;
        // Every span but the last is cut off at exactly the span length; the last takes whatever
        // remains, absorbing any rounding.
        if (i + 1 < spans) {
            auto parts = pw::splitPathAtLength(*rest, span);
            piece = parts.first;
            rest = parts.second;
        } else {
            piece = rest;
        }
        // Each side is one continuous line from span to span.
        positive->appendPathRemovingInitialMoveTo(*bridgeElementFromPath(*piece, half, sizes));
        negative->appendPathRemovingInitialMoveTo(*bridgeElementFromPath(*piece, -half, sizes));
    }
    // The two sides go in as separate subpaths, positive offset first.
    result->appendPath(*positive);
    result->appendPath(*negative);
    return result;
}

PWXBridgeRasterizer::Built PWXBridgeRasterizer::build(const pf::BezierPath& path, const Sizes& sizes) const
{
    Built built;
    // The deck is trimmed by the pier size at each end, to match the casings' trimmed side lines.
    built.deck = pw::bezierPathByTrimmingFromBothEnds(path, sizes.pierSize);
    built.deck->setLineWidth(sizes.bridgeWidth);
    // Butt caps end the deck flat at its trimmed ends, with no overhang of half the bridge width.
    built.deck->setLineCapStyle(pf::BezierPath::LineCap::Butt);
    built.deck->setLineDash({}, 0.0);
    built.casings = bridgePathFromPath(path, sizes);
    built.casings->setLineWidth(sizes.lineWidth);
    // The casings use the stroke's own caps and joins, round by default.
    built.casings->setLineCapStyle(lineCapStyle());
    built.casings->setLineJoinStyle(lineJoinStyle());
    return built;
}

void PWXBridgeRasterizer::draw(const Built& built, const Sizes& sizes)
{
    pf::GraphicsContext* context = pf::GraphicsContext::current();
    if (!context)
        return;
    pf::GraphicsStateSaver saver(context);
    if (!built.deck->isEmpty()) {
        // The deck is always painted white, whatever the stroke colour.
        context->setStrokeColour(pf::Color::white());
        context->strokePath(*built.deck);
    }
    // The deck is drawn even when the casing colour is invalid or fully transparent.
    if (built.casings->isEmpty() || !colour().isValid() || colour().alphaComponent() <= 0.0)
        return;
    pf::BezierPath casings(*built.casings);
    applyAttributesToPath(casings);
    // The width is set after the attributes are applied, so the sizes' line width is the one that
    // gets stroked.
    casings.setLineWidth(sizes.lineWidth);
    context->strokePath(casings);
}

void PWXBridgeRasterizer::renderBridgePath(const pf::BezierPath& path, const PWRenderable*)
{
    // renderBridgePath uses the rasterizer's current sizes and builds afresh, without the cache.
    const Sizes current = sizes();
    draw(build(path, current), current);
}

void PWXBridgeRasterizer::render(const PWRenderable& object)
{
    if (!pf::GraphicsContext::current())
        return;
    const double clientWidth = clientWidestStrokeWidth(object);
    // The client width is recorded on the rasterizer before the sizes are derived from it.
    setClientMaxStrokeWidth(clientWidth);
    const Sizes current = sizesForClientWidth(clientWidth);
    const pf::Ref<pf::BezierPath> path = pathForObject(object);
    if (!path || path->isEmpty())
        return;
    // The build is cached under the object, its path and the size key, and is made only on a miss.
    const Built built = m_built.valueFor(object, *path, keyOf(current), [&] { return build(*path, current); });
    draw(built, current);
}

void PWXBridgeRasterizer::renderPath(const pf::BezierPath& path)
{
    // renderPath has no object to cache against, so it builds every time.
    if (!pf::GraphicsContext::current() || path.isEmpty())
        return;
    renderBridgePath(path, nullptr);
}

QRectF PWXBridgeRasterizer::boundsNeededForObject(const PWRenderable& object) const
{
    const pf::Ref<pf::BezierPath> path = pathForObject(object);
    if (!path || path->isEmpty())
        return QRectF();
    // The sizes of this object, not of whichever object was drawn last.
    const Sizes current = sizesForClientWidth(clientWidestStrokeWidth(object));
    const Built built = m_built.valueFor(object, *path, keyOf(current), [&] { return build(*path, current); });
    // The reach is half the bridge width plus a pier plus half a line. For example, a width of 16,
    // piers of 4 and a line of 2 give 8 + 4 + 1 = 13.
    const double reach = 0.5 * current.bridgeWidth + current.pierSize + 0.5 * current.lineWidth;
    QRectF bounds = path->bounds().adjusted(-reach, -reach, reach, reach);
    // The stroked deck and casings are united in as well, in case their caps or joins reach
    // further.
    bounds = unite(bounds, strokedArea(*built.deck));
    bounds = unite(bounds, strokedArea(*built.casings));
    return bounds;
}

QString PWXBridgeRasterizer::displayName() const
{
    return QStringLiteral("Bridge Symbol");
}

QStringList PWXBridgeRasterizer::observableKeyPaths() const
{
    return PWStroke::observableKeyPaths()
        << kBridgeWidthKey << kPierSizeKey << kPierSpacingKey << kSizesAutomaticallyKey;
}

void PWXBridgeRasterizer::registerActionNames() const
{
    PWStroke::registerActionNames();
    setActionName(QStringLiteral("#kind# Bridge Width"), kBridgeWidthKey);
    setActionName(QStringLiteral("#kind# Pier Size"), kPierSizeKey);
    setActionName(QStringLiteral("#kind# Pier Spacing"), kPierSpacingKey);
    setActionName(QStringLiteral("#kind# Auto Pier Sizing"), kSizesAutomaticallyKey);
}

void PWXBridgeRasterizer::sendDidChange(const QString& keyPath)
{
    // The cache is emptied before observers hear of the change, so a redraw they trigger builds
    // with the new settings.
    m_built.clear();
    PWStroke::sendDidChange(keyPath);
}

pf::Ref<pf::Object> PWXBridgeRasterizer::copy() const
{
    return std::make_shared<PWXBridgeRasterizer>(*this);
}

bool PWXBridgeRasterizer::isEqual(const pf::Reflective* other) const
{
    if (!PWStroke::isEqual(other))
        return false;
    const auto* o = static_cast<const PWXBridgeRasterizer*>(other);
    // The four bridge settings are compared only after the stroke's own comparison has passed.
    return o->m_bridgeWidth == m_bridgeWidth && o->m_pierSize == m_pierSize && o->m_pierSpacing == m_pierSpacing
        && o->m_autoSizing == m_autoSizing;
}

void PWXBridgeRasterizer::encodeWithCoder(pf::KeyedArchiver& coder) const
{
    PWStroke::encodeWithCoder(coder);
    // The user's own sizes: under automatic sizing the derived ones depend on whichever object
    // was drawn last (nothing at all before the first draw).
    coder.encodeFloat(float(m_bridgeWidth), kBridgeWidthArchiveKey);
    // Storing as float loses precision, so values read back may differ slightly from those
    // written.
    coder.encodeFloat(float(m_pierSize), kPierSizeArchiveKey);
    coder.encodeFloat(float(m_pierSpacing), kPierSpacingArchiveKey);
    coder.encodeBool(m_autoSizing, kAutoSizingArchiveKey);
}

void PWXBridgeRasterizer::initWithCoder(pf::KeyedUnarchiver& coder)
{
    PWStroke::initWithCoder(coder);
    // A non-finite value read back falls back to 16 for the bridge width, 4 for the pier size and
    // 30 for the pier spacing.
    auto finiteOr = [](double value, double fallback) { return std::isfinite(value) ? value : fallback; };
    m_bridgeWidth = finiteOr(coder.decodeFloat(kBridgeWidthArchiveKey), 16.0);
    m_pierSize = finiteOr(coder.decodeFloat(kPierSizeArchiveKey), 4.0);
    m_pierSpacing = finiteOr(coder.decodeFloat(kPierSpacingArchiveKey), 30.0);
    m_autoSizing = coder.decodeBool(kAutoSizingArchiveKey);
    // Any builds cached under the old settings are dropped.
    m_built.clear();
}
