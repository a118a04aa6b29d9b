#include "frameworks/penwork/renderers/PWObjectPatternFill.h"

#include "frameworks/penwork/drawables/PWDrawableObject.h"
#include "frameworks/penwork/renderers/PWPassWork.h"
#include "frameworks/penwork/renderers/PWRendererGeometry.h"
#include "frameworks/penwork/styles/PWRendererSupport.h"

#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"
#include "platform/foundation/Log.h"
#include "platform/graphics/GraphicsContext.h"

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

namespace {

const QString kObjectsArchiveKey = QStringLiteral("pw_objectPatternFill_objects");
const QString kTileArchiveKey = QStringLiteral("pw_objectPatternFill_tile");
const QString kTransformArchiveKey = QStringLiteral("pw_objectPatternFill_transform");
const QString kOpacityArchiveKey = QStringLiteral("pw_objectPatternFill_opacity");

bool finite(const QTransform& t)
{
    for (double v : {t.m11(), t.m12(), t.m13(), t.m21(), t.m22(), t.m23(), t.m31(), t.m32(), t.m33()})
        if (!std::isfinite(v))
            return false;
    return true;
}

bool usableTile(const QRectF& tile)
{
    return std::isfinite(tile.x()) && std::isfinite(tile.y()) && std::isfinite(tile.width())
        && std::isfinite(tile.height()) && tile.width() > 0.0 && tile.height() > 0.0;
}

// The tile's size in device pixels where it shows unturned, unflipped and a whole number of
// pixels a side (within a side's limit), so that it repeats at whole pixels.
std::optional<QPoint> wholePixelTileSize(const QRectF& tile, const QTransform& toDevice)
{
    if (toDevice.type() > QTransform::TxScale || !(toDevice.m11() > 0.0) || !(toDevice.m22() > 0.0))
        return std::nullopt;
    const double wide = tile.width() * toDevice.m11();
    const double high = tile.height() * toDevice.m22();
    const double roundWide = std::round(wide);
    const double roundHigh = std::round(high);
    if (std::abs(wide - roundWide) > 1e-3 || std::abs(high - roundHigh) > 1e-3 || roundWide < 1.0 || roundHigh < 1.0
        || roundWide > PWObjectPatternFill::kMaxTileSide || roundHigh > PWObjectPatternFill::kMaxTileSide)
        return std::nullopt;
    return QPoint(int(roundWide), int(roundHigh));
}

// `image` moved right by `dx` and down by `dy` (each 0...1 of a pixel) as a repeating tile:
// each pixel mixes with the one before it by the part of it that moves over.
QImage shiftedWithin(const QImage& image, double dx, double dy)
{
    if (dx < 1e-3 && dy < 1e-3)
        return image;
    const int wide = image.width();
    const int high = image.height();
    QImage shifted(wide, high, QImage::Format_ARGB32_Premultiplied);
    if (shifted.isNull())
        return image;
    const double weights[4] = {(1 - dx) * (1 - dy), dx * (1 - dy), (1 - dx) * dy, dx * dy};
    for (int y = 0; y < high; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        const auto* above = reinterpret_cast<const QRgb*>(image.constScanLine((y + high - 1) % high));
        auto* out = reinterpret_cast<QRgb*>(shifted.scanLine(y));
        for (int x = 0; x < wide; ++x) {
            const int before = (x + wide - 1) % wide;
            const QRgb samples[4] = {row[x], row[before], above[x], above[before]};
            double channels[4] = {0, 0, 0, 0};
            for (int k = 0; k < 4; ++k) {
                channels[0] += weights[k] * qAlpha(samples[k]);
                channels[1] += weights[k] * qRed(samples[k]);
                channels[2] += weights[k] * qGreen(samples[k]);
                channels[3] += weights[k] * qBlue(samples[k]);
            }
            out[x] =
                qRgba(int(channels[1] + 0.5), int(channels[2] + 0.5), int(channels[3] + 0.5), int(channels[0] + 0.5));
        }
    }
    return shifted;
}

// The tiles of patterns within a pattern, kept while the outermost pattern is drawn: fills that
// show the same objects the same way draw their tile once, so that patterns filled with
// patterns several levels deep cost a tile per level, not one per shape of every level above.
struct TileKey {
    const void* objects;
    QRectF tile;
    QSize pixels;
    int hints;
    bool flipped;
    bool toScreen;
    bool operator==(const TileKey& other) const
    {
        return objects == other.objects && tile == other.tile && pixels == other.pixels && hints == other.hints
            && flipped == other.flipped && toScreen == other.toScreen;
    }
};

class TileMemo {
public:
    // The tiles kept at once, and their pixels.
    static constexpr qsizetype kMaxTiles = 256;
    static constexpr qint64 kMaxPixels = qint64(16) * 1024 * 1024;

    QImage find(const TileKey& key) const
    {
        for (const auto& [k, image] : m_tiles)
            if (k == key)
                return image;
        return {};
    }
    void keep(const TileKey& key, const QImage& image)
    {
        const qint64 pixels = qint64(image.width()) * image.height();
        if (m_tiles.size() >= kMaxTiles || m_pixels + pixels > kMaxPixels)
            return;
        m_pixels += pixels;
        m_tiles.append({key, image});
    }
    void clear()
    {
        m_tiles.clear();
        m_pixels = 0;
    }

private:
    QList<std::pair<TileKey, QImage>> m_tiles;
    qint64 m_pixels = 0;
};

thread_local TileMemo t_tiles;

// A tile that the pass's budget would leave less than this share of its resolution along each
// side is left out: so coarse a tile would no longer show the pattern.
constexpr double kLeastScale = 1.0 / 8.0;

thread_local PWPassWork t_passWork;

PWPassWork& passWork()
{
    return PWPassWork::current(t_passWork);
}

void warnPassSpent(PWPassWork& work)
{
    if (std::exchange(work.warned, true))
        return;
    pf::logWarning(QStringLiteral("Pattern fill: the patterns of the drawing pass more than their work together "
                                  "(%1 million pixels); the rest are drawn from coarser tiles or left out")
                       .arg(qRound(PWObjectPatternFill::kMaxPassWork / 1e6)));
}

// The pixels of the painter's device that filling `path` touches at most.
double paintedPixels(const pf::BezierPath& path, const QPainter& painter)
{
    const QPaintDevice* device = painter.device();
    if (!device)
        return 0.0;
    const QRectF covered =
        painter.deviceTransform().mapRect(path.bounds()) & QRectF(0, 0, device->width(), device->height());
    return covered.isEmpty() ? 0.0 : covered.width() * covered.height();
}

} // namespace

double PWObjectPatternFill::passWorkSpent()
{
    return passWork().spent;
}

PF_DEFINE_CLASS(PWObjectPatternFill, PWFill)
{
    b.protocol(pf::kCodingProtocol);
    b.property(PWObjectPatternFill::kOpacityKey, &PWObjectPatternFill::opacity, &PWObjectPatternFill::setOpacity);
    b.validator(PWObjectPatternFill::kOpacityKey, [](PWObjectPatternFill&, QVariant* value, pf::Error* error) {
        return pw::renderers::validateNumber(value, 0.0, 1.0, QStringLiteral("The opacity"), error);
    });
}

PWObjectPatternFill::PWObjectPatternFill() = default;

PWObjectPatternFill::PWObjectPatternFill(const PWObjectPatternFill& other)
    : PWFill(other), m_tile(other.m_tile), m_transform(other.m_transform), m_opacity(other.m_opacity)
{
    for (const auto& object : other.m_objects)
        if (auto copied = std::dynamic_pointer_cast<PWDrawableObject>(object->copy()))
            m_objects.append(copied);
}

void PWObjectPatternFill::setTile(const QList<pf::Ref<PWDrawableObject>>& objects, const QRectF& tile,
                                  const QTransform& transform)
{
    // Fills that show the same objects share the list: a tile drawn for one is drawn for all
    // (see TileMemo).
    if (objects.contains(nullptr)) {
        m_objects.clear();
        for (const auto& object : objects)
            if (object)
                m_objects.append(object);
    } else {
        m_objects = objects;
    }
    m_tile = usableTile(tile) ? tile : QRectF();
    m_transform = finite(transform) && transform.isInvertible() ? transform : QTransform();
}

void PWObjectPatternFill::setOpacity(double opacity)
{
    if (std::isnan(opacity))
        return PF_LOG("PWObjectPatternFill: opacity NaN refused");
    changeProperty(m_opacity, std::clamp(opacity, 0.0, 1.0), kOpacityKey);
}

void PWObjectPatternFill::renderPath(const pf::BezierPath& path)
{
    pf::GraphicsContext* context = pf::GraphicsContext::current();
    if (!context || path.isEmpty() || m_objects.isEmpty() || !usableTile(m_tile) || m_opacity <= 0.0)
        return;
    // A pattern may hold objects filled with patterns; a damaged archive could make one hold
    // itself, so the nesting is bounded.
    static thread_local int depth = 0;
    if (depth >= kMaxNesting)
        return;
    struct Nesting {
        Nesting() { ++depth; }
        ~Nesting()
        {
            if (--depth == 0)
                t_tiles.clear();
        }
    } nesting;
    const QRectF bounds = path.bounds();
    const QTransform toUser = m_transform * QTransform::fromTranslate(bounds.left(), bounds.top());
    // The tile is drawn once, at about the resolution it shows at, and then repeated.
    const QTransform toDevice = toUser * context->painter().deviceTransform();
    std::optional<QPoint> pixelTiles = wholePixelTileSize(m_tile, toDevice);
    // At the device's resolution, so that a tile that does not repeat at whole pixels is
    // sampled smoothly near one to one (a finer tile sampled at a half keeps every other pixel,
    // which snaps its edges to pixels).
    const double pixelsPerUnit = std::sqrt(std::abs(toDevice.determinant()));
    if (!(pixelsPerUnit > 0.0) || !std::isfinite(pixelsPerUnit))
        return;
    double wide =
        pixelTiles ? pixelTiles->x() : std::clamp(std::ceil(m_tile.width() * pixelsPerUnit), 1.0, double(kMaxTileSide));
    double high = pixelTiles ? pixelTiles->y()
                             : std::clamp(std::ceil(m_tile.height() * pixelsPerUnit), 1.0, double(kMaxTileSide));
    auto keyFor = [&](double w, double h) {
        return TileKey{m_objects.constData(), m_tile,
                       QSize(int(w), int(h)), int(context->painter().renderHints().toInt()),
                       context->isFlipped(),  context->isDrawingToScreen()};
    };
    QImage tile = depth > 1 ? t_tiles.find(keyFor(wide, high)) : QImage();
    // The pass's work: the tile, unless one is kept, and the fill where it lies in an enclosing
    // pattern's tile (the outermost fill is the drawing's own).
    PWPassWork& work = passWork();
    const double fillWork = depth > 1 ? paintedPixels(path, context->painter()) : 0.0;
    const double tileWork = tile.isNull() ? wide * high : 0.0;
    if (work.spent + fillWork + tileWork > kMaxPassWork) {
        warnPassSpent(work);
        const double left = kMaxPassWork - work.spent - fillWork;
        const double lower = left > 0.0 && tileWork > 0.0 ? std::sqrt(left / tileWork) : 0.0;
        if (lower < kLeastScale)
            return;
        wide = std::max(1.0, std::floor(wide * lower));
        high = std::max(1.0, std::floor(high * lower));
        pixelTiles.reset();
        tile = depth > 1 ? t_tiles.find(keyFor(wide, high)) : QImage();
    }
    work.spent += fillWork + (tile.isNull() ? wide * high : 0.0);
    const TileKey key = keyFor(wide, high);
    const QTransform tileToImage = QTransform::fromTranslate(-m_tile.left(), -m_tile.top())
        * QTransform::fromScale(wide / m_tile.width(), high / m_tile.height());
    if (tile.isNull()) {
        tile = QImage(int(wide), int(high), QImage::Format_ARGB32_Premultiplied);
        if (tile.isNull())
            return;
        tile.fill(Qt::transparent);
        QPainter painter(&tile);
        painter.setRenderHints(context->painter().renderHints());
        painter.setTransform(tileToImage);
        pf::GraphicsContextScope scope(painter, context->isFlipped(), context->isDrawingToScreen());
        for (const auto& object : m_objects)
            object->drawContent();
        painter.end();
        if (depth > 1)
            t_tiles.keep(key, tile);
    }
    bool invertible = false;
    const QTransform imageToTile = tileToImage.inverted(&invertible);
    if (!invertible)
        return;
    // Qt repeats a texture that is not scaled at whole pixels; a tile starting between pixels
    // is moved there in the image, its edges blended by the part of a pixel each side covers.
    const QPointF corner = toDevice.map(m_tile.topLeft());
    if (pixelTiles && !(std::abs(corner.x()) < 1e9 && std::abs(corner.y()) < 1e9))
        pixelTiles.reset();
    const QPoint wholeCorner = pixelTiles ? QPoint(int(std::floor(corner.x())), int(std::floor(corner.y()))) : QPoint();
    if (pixelTiles)
        tile = shiftedWithin(tile, corner.x() - wholeCorner.x(), corner.y() - wholeCorner.y());
    const QTransform deviceToUser = context->painter().deviceTransform().inverted();
    pf::GraphicsStateSaver saver(context);
    pw::renderers::setShadow(*context, shadow().get());
    const QPainterPath area = path.toQPainterPath();
    context->draw([&](QPainter& painter) {
        painter.save();
        painter.setOpacity(painter.opacity() * m_opacity);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        QBrush tiles(tile);
        // In the drawing's own coordinates, which a shadow's painter shares with the device's.
        if (pixelTiles)
            tiles.setTransform(QTransform::fromTranslate(wholeCorner.x(), wholeCorner.y()) * deviceToUser);
        else
            tiles.setTransform(imageToTile * toUser);
        painter.fillPath(area, tiles);
        painter.restore();
    });
}

QString PWObjectPatternFill::displayName() const
{
    return QStringLiteral("Pattern Fill");
}

QStringList PWObjectPatternFill::observableKeyPaths() const
{
    return PWFill::observableKeyPaths() << kOpacityKey;
}

void PWObjectPatternFill::registerActionNames() const
{
    PWFill::registerActionNames();
    setActionName(QStringLiteral("#kind# Opacity"), kOpacityKey);
}

pf::Ref<pf::Object> PWObjectPatternFill::copy() const
{
    return std::make_shared<PWObjectPatternFill>(*this);
}

bool PWObjectPatternFill::isEqual(const pf::Reflective* other) const
{
    if (!PWFill::isEqual(other))
        return false;
    const auto* fill = static_cast<const PWObjectPatternFill*>(other);
    return fill->m_objects == m_objects && fill->m_tile == m_tile && fill->m_transform == m_transform
        && fill->m_opacity == m_opacity;
}

void PWObjectPatternFill::encodeWithCoder(pf::KeyedArchiver& coder) const
{
    PWFill::encodeWithCoder(coder);
    QVariantList objects;
    for (const auto& object : m_objects)
        objects.append(pf::toVariant(object));
    coder.encodePropertyListValue(objects, kObjectsArchiveKey);
    coder.encodeRect(m_tile, kTileArchiveKey);
    const QTransform& t = m_transform;
    coder.encodePropertyListValue(QVariantList{t.m11(), t.m12(), t.m21(), t.m22(), t.dx(), t.dy()},
                                  kTransformArchiveKey);
    coder.encodeDouble(m_opacity, kOpacityArchiveKey);
}

void PWObjectPatternFill::initWithCoder(pf::KeyedUnarchiver& coder)
{
    PWFill::initWithCoder(coder);
    QList<pf::Ref<PWDrawableObject>> objects;
    for (const QVariant& value : coder.decodePropertyListValue(kObjectsArchiveKey).toList())
        if (auto object = pf::objectCast<PWDrawableObject>(value))
            objects.append(object);
    const QVariantList t = coder.decodePropertyListValue(kTransformArchiveKey).toList();
    QTransform transform;
    if (t.size() == 6)
        transform = QTransform(t[0].toDouble(), t[1].toDouble(), t[2].toDouble(), t[3].toDouble(), t[4].toDouble(),
                               t[5].toDouble());
    // A damaged tile or transform is dropped: the fill then draws nothing or tiles unturned.
    setTile(objects, coder.decodeRect(kTileArchiveKey), transform);
    m_opacity = coder.containsValueForKey(kOpacityArchiveKey)
        ? pw::renderers::clampedValue(coder.decodeDouble(kOpacityArchiveKey), 0.0, 1.0, 1.0)
        : 1.0;
}
