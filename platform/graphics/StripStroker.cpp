#include "platform/graphics/StripStroker.h"

#include "platform/graphics/OutlineStroker.h"
#include "platform/graphics/StripFiller.h"
#include "platform/graphics/StrokeLookahead.h"
#include "platform/graphics/StrokeOutliner.h"

#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QRgba64>
#include <QSemaphore>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace pf {

namespace {

// The engine flattens an outline's curves in the painter's coordinates, splitting each in
// halves until both control points lie within `tolerance` of the chord (measured against the
// chord's Manhattan length; for chords shorter than a unit, the control points' own distances
// from its start), then maps the points to the device and rounds them to its grid of 1/64 pixel.
// The same steps here give the same points.
class Flattener {
public:
    Flattener(double tolerance, const QTransform& toDevice)
        : m_tolerance(tolerance), m_toDevice(toDevice), m_type(toDevice.type())
    {
    }

    // The device point where the engine places `p`.
    QPointF device(const QPointF& p) const
    {
        // As the engine maps its points: each axis on its own where the transform only scales.
        double x = p.x();
        double y = p.y();
        switch (m_type) {
        case QTransform::TxNone: break;
        case QTransform::TxTranslate:
            x += m_toDevice.dx();
            y += m_toDevice.dy();
            break;
        default:
            x = m_toDevice.m11() * x + m_toDevice.dx();
            y = m_toDevice.m22() * y + m_toDevice.dy();
            break;
        }
        return {StripStroker::roundHalfAway(x * 64.0) / 64.0, StripStroker::roundHalfAway(y * 64.0) / 64.0};
    }

    // Hands the device points of the flattened curve after `p1` to `out.add`, in order.
    template <typename Out>
    void curve(Out& out, const QPointF& p1, const QPointF& c1, const QPointF& c2, const QPointF& p2) const
    {
        // Plain doubles: a stack of QPointF would be cleared on every call, most of which take
        // the curve whole.
        struct Point {
            double x, y;
        };
        struct Piece {
            Point a, b, c, d;
        };
        const auto half = [](const Point& p, const Point& q) { return Point{(p.x + q.x) * 0.5, (p.y + q.y) * 0.5}; };
        // The piece being tested stays out of memory; each split sets its second half aside,
        // to be taken up once the first is done, so that the depth never exceeds the levels the
        // test allows.
        Piece waiting[kMostLevels];
        int waitingLevels[kMostLevels];
        int waitingCount = 0;
        Piece piece{{p1.x(), p1.y()}, {c1.x(), c1.y()}, {c2.x(), c2.y()}, {p2.x(), p2.y()}};
        int level = kMostLevels;
        for (;;) {
            const double dx = piece.d.x - piece.a.x;
            const double dy = piece.d.y - piece.a.y;
            double length = std::abs(dx) + std::abs(dy);
            double distance;
            if (length > 1.0) {
                distance = std::abs(dx * (piece.a.y - piece.b.y) - dy * (piece.a.x - piece.b.x))
                    + std::abs(dx * (piece.a.y - piece.c.y) - dy * (piece.a.x - piece.c.x));
            } else {
                distance = std::abs(piece.a.x - piece.b.x) + std::abs(piece.a.y - piece.b.y)
                    + std::abs(piece.a.x - piece.c.x) + std::abs(piece.a.y - piece.c.y);
                length = 1.0;
            }
            if (distance < m_tolerance * length || level == 0) {
                out.add(device(QPointF(piece.d.x, piece.d.y)));
                if (waitingCount == 0)
                    return;
                --waitingCount;
                piece = waiting[waitingCount];
                level = waitingLevels[waitingCount];
                continue;
            }
            // de Casteljau at the middle: the first half goes on, the second waits.
            const Point ab = half(piece.a, piece.b);
            const Point bc = half(piece.b, piece.c);
            const Point cd = half(piece.c, piece.d);
            const Point abc = half(ab, bc);
            const Point bcd = half(bc, cd);
            const Point middle = half(abc, bcd);
            --level;
            waiting[waitingCount] = Piece{middle, bcd, cd, piece.d};
            waitingLevels[waitingCount] = level;
            ++waitingCount;
            piece = Piece{piece.a, ab, abc, middle};
        }
    }

private:
    static constexpr int kMostLevels = 30;
    double m_tolerance;
    QTransform m_toDevice;
    QTransform::TransformationType m_type;
};

using Strip = StripOutline::Strip;

// Cuts closed polygons at the borders of the strips as their points come, in device pixels.
// A polygon is held back until it has three points: fewer cover nothing.
class Cutter {
public:
    Cutter(int firstStrip, int lastStrip)
        : m_first(firstStrip), m_lastStrip(lastStrip), m_strips(size_t(lastStrip - firstStrip + 1))
    {
    }

    // Ends the polygon begun before and begins one at `p`.
    void start(const QPointF& p)
    {
        close();
        m_start = p;
        m_last = p;
        m_count = 1;
    }

    void add(const QPointF& p)
    {
        if (m_count >= 2) {
            if (m_count == 2)
                edge(m_start, m_second);
            edge(m_last, p);
        } else if (m_count == 1) {
            m_second = p;
        } else {
            return; // no polygon begun
        }
        m_last = p;
        ++m_count;
    }

    // Ends the polygon begun last, back at its first point.
    void close()
    {
        if (m_count >= 3) {
            edge(m_last, m_start);
            ++m_polygon;
        }
        m_count = 0;
    }

    // Whether any polygon was long enough to keep.
    bool keptAny() const { return m_polygon > 0; }
    std::vector<Strip>& strips() { return m_strips; }

private:
    void edge(const QPointF& a, const QPointF& b)
    {
        if (a.y() == b.y())
            return; // level edges cover nothing; the points around them join up level anyway
        // The strip the last edge lay in holds most edges whole: tried first, the cheaper way.
        if (m_near && a.y() >= m_nearTop && a.y() <= m_nearBottom && b.y() >= m_nearTop && b.y() <= m_nearBottom) {
            addPart(*m_near, a, b);
            return;
        }
        const double low = std::min(a.y(), b.y());
        const double high = std::max(a.y(), b.y());
        const int rows = StripStroker::kStripRows;
        // In doubles until clamped to the strips there are: an edge may lie far off the image.
        const double firstMet = std::max(std::floor(low / rows), double(m_first));
        const double lastMet = std::min(std::ceil(high / rows) - 1.0, double(m_lastStrip));
        if (!(firstMet <= lastMet))
            return;
        const int from = int(firstMet);
        const int to = int(lastMet);
        // Most edges are short and lie within one strip: they go in as they are.
        if (from == to && low >= double(from) * rows && high <= double(from + 1) * rows) {
            m_near = &m_strips[size_t(from - m_first)];
            m_nearTop = double(from) * rows;
            m_nearBottom = double(from + 1) * rows;
            addPart(*m_near, a, b);
            return;
        }
        const double slope = (b.x() - a.x()) / (b.y() - a.y());
        const auto at = [&](double y) { return QPointF(a.x() + (y - a.y()) * slope, y); };
        for (int k = from; k <= to; ++k) {
            const double top = double(k) * rows;
            const double bottom = top + rows;
            const QPointF enter = a.y() < top ? at(top) : a.y() > bottom ? at(bottom) : a;
            const QPointF leave = b.y() < top ? at(top) : b.y() > bottom ? at(bottom) : b;
            addPart(m_strips[size_t(k - m_first)], enter, leave);
        }
    }

    // Adds the part of an edge within a strip, from where it enters to where it leaves.
    void addPart(Strip& strip, const QPointF& enter, const QPointF& leave) const
    {
        if (strip.polygon != m_polygon) {
            strip.polygon = m_polygon;
            strip.starts.push_back(strip.points.size());
            strip.points.push_back(enter);
        } else if (const QPointF& back = strip.points.back();
                   // Mostly where the last part left: compared exactly first, the cheaper way.
                   !(back.x() == enter.x() && back.y() == enter.y()) && back != enter) {
            strip.points.push_back(enter);
        }
        strip.points.push_back(leave);
    }

    int m_first;
    int m_lastStrip;
    std::vector<Strip> m_strips;
    // The strip the last edge lay in whole, and its rows' top and bottom.
    Strip* m_near = nullptr;
    double m_nearTop = 0.0;
    double m_nearBottom = 0.0;
    size_t m_polygon = 0; // the polygons kept so far
    QPointF m_start;
    QPointF m_second;
    QPointF m_last;
    int m_count = 0; // the points of the polygon begun last
};

// Flattens an outline into the cutter as it is made.
class CuttingSink : public OutlineSink {
public:
    CuttingSink(const Flattener& flattener, Cutter& cutter) : m_flattener(flattener), m_cutter(cutter) { }

    void moveTo(const QPointF& p) override
    {
        m_last = p;
        m_cutter.start(m_flattener.device(p));
    }
    void lineTo(const QPointF& p) override
    {
        m_last = p;
        m_cutter.add(m_flattener.device(p));
    }
    void cubicTo(const QPointF& c1, const QPointF& c2, const QPointF& end) override
    {
        m_flattener.curve(m_cutter, m_last, c1, c2, end);
        m_last = end;
    }

private:
    const Flattener& m_flattener;
    Cutter& m_cutter;
    QPointF m_last;
};

// Fills one strip's share through a painter drawing in device pixels.
void fillStrip(QPainter& painter, Strip& strip, const QBrush& brush, QPainterPath& part)
{
    if (strip.points.empty())
        return;
    part.clear();
    part.setFillRule(Qt::WindingFill);
    part.reserve(int(strip.points.size()));
    strip.starts.push_back(strip.points.size());
    for (size_t s = 0; s + 1 < strip.starts.size(); ++s) {
        part.moveTo(strip.points[strip.starts[s]]);
        for (size_t i = strip.starts[s] + 1; i < strip.starts[s + 1]; ++i)
            part.lineTo(strip.points[i]);
    }
    painter.fillPath(part, brush);
}

QThreadPool& stripPool()
{
    static QThreadPool pool;
    static std::once_flag once;
    std::call_once(once, [] { pool.setMaxThreadCount(std::max(1, QThread::idealThreadCount() - 1)); });
    return pool;
}

// Below this many points in all, handing strips to other threads costs more than it saves.
constexpr size_t kParallelPoints = 20000;
// Strips a thread takes at a time.
constexpr size_t kStripsPerTurn = 4;

// Fills every strip through `worker()`, a filler each thread makes for itself once, taking the
// strips a few at a time, on up to `threads` threads, this one included.
template <typename Worker>
void forEachTurn(std::vector<Strip>& strips, int threads, const Worker& worker)
{
    const size_t turns = (strips.size() + kStripsPerTurn - 1) / kStripsPerTurn;
    std::atomic<size_t> next{0};
    const auto work = [&] {
        auto fillOne = worker();
        for (size_t turn = next++; turn < turns; turn = next++) {
            const size_t end = std::min(strips.size(), (turn + 1) * kStripsPerTurn);
            for (size_t i = turn * kStripsPerTurn; i < end; ++i)
                fillOne(strips[i], int(i));
        }
    };
    const int helpers = int(std::min<size_t>(size_t(std::max(threads, 1)), turns)) - 1;
    QSemaphore finished;
    for (int i = 0; i < helpers; ++i)
        stripPool().start([&] {
            work();
            finished.release();
        });
    work();
    finished.acquire(std::max(helpers, 0));
}

// The threads to fill an outline's strips on, this one included: one where there are too few
// points to share out. Where workers made the outline ahead, they are making the next ones on the
// other processors while this one fills: more than one helper only took turns with them, each
// woken and put back to sleep for every line, for no sooner end (80 long roads across a page:
// 0.10 s of kernel time down to 0.07, the same wall time).
int fillThreads(const std::vector<Strip>& strips, bool madeAhead)
{
    size_t points = 0;
    for (const Strip& strip : strips)
        points += strip.points.size();
    if (points < kParallelPoints || strips.size() < 2 * kStripsPerTurn)
        return 1;
    const int processors = std::max(1, QThread::idealThreadCount());
    return madeAhead ? std::min(processors, 2) : processors;
}

// The image the painter draws into, where strips can be drawn into it other than through the
// painter: an image painted at its own resolution, with no clip but one around the whole of it
// and nothing the engine clips to on its own. Null otherwise.
QImage* wholeImageOf(QPainter& painter)
{
    QPaintEngine* engine = painter.paintEngine();
    if (!engine->systemClip().isEmpty() || painter.device()->devType() != QInternal::Image)
        return nullptr;
    auto* image = static_cast<QImage*>(painter.device());
    if (image->devicePixelRatio() != 1.0 || image->depth() != 32)
        return nullptr;
    const QRect whole(0, 0, image->width(), image->height());
    if (painter.hasClipping()) {
        const QRegion clip = painter.clipRegion();
        if (clip.rectCount() != 1
            || !painter.deviceTransform().mapRect(QRectF(clip.boundingRect())).contains(QRectF(whole)))
            return nullptr;
    }
    return image;
}

// The pixels of the painter's image it may draw into, where the engine clips to whole pixels
// alone: none but a rectangle whose sides fall on pixel borders (as the engine rounds them).
// Null where the filler cannot stand in for the engine.
QRect directArea(QPainter& painter)
{
    QPaintEngine* engine = painter.paintEngine();
    if (!engine->systemClip().isEmpty() || painter.device()->devType() != QInternal::Image)
        return {};
    const auto* image = static_cast<const QImage*>(painter.device());
    if (image->devicePixelRatio() != 1.0 || image->format() != QImage::Format_ARGB32_Premultiplied
        || painter.compositionMode() != QPainter::CompositionMode_SourceOver)
        return {};
    const QRect whole(0, 0, image->width(), image->height());
    if (!painter.hasClipping())
        return whole;
    if (painter.clipRegion().rectCount() != 1)
        return {};
    const QRectF clip = painter.deviceTransform().mapRect(painter.clipBoundingRect());
    const auto onBorder = [](double side) { return std::abs(side - std::round(side)) < 1e-6; };
    if (!onBorder(clip.left()) || !onBorder(clip.top()) || !onBorder(clip.right()) || !onBorder(clip.bottom()))
        return {};
    const QRect pixels = QRect(QPoint(int(std::round(clip.left())), int(std::round(clip.top()))),
                               QPoint(int(std::round(clip.right())) - 1, int(std::round(clip.bottom())) - 1))
        & whole;
    return pixels.isEmpty() ? QRect() : pixels;
}

// The solid colour the engine blends for `brush` at the painter's opacity, premultiplied.
QRgb engineColour(const QBrush& brush, double opacity)
{
    const quint32 alpha256 = quint32(qRound(std::clamp(opacity, 0.0, 1.0) * 256.0));
    const QRgba64 colour = brush.color().rgba64();
    const QRgba64 faded = QRgba64::fromRgba64(colour.red(), colour.green(), colour.blue(),
                                              quint16((quint32(colour.alpha()) * alpha256) >> 8));
    return qPremultiply(faded).toArgb32();
}

// Fills the strips straight into the painter's image, where it is one the filler handles (its
// pixels premultiplied, drawn over as they are), on up to `threads` threads. False, having drawn
// nothing, otherwise.
bool fillDirectly(QPainter& painter, std::vector<Strip>& strips, int firstStrip, const QBrush& brush, int threads)
{
    const QRect area = directArea(painter);
    if (area.isNull())
        return false;
    const QRgb colour = engineColour(brush, painter.opacity());
    if (qAlpha(colour) == 0)
        return true;
    auto* image = static_cast<QImage*>(painter.device());
    uchar* bits = const_cast<uchar*>(image->constBits()); // constBits does not detach a painted image
    const qsizetype bytesPerLine = image->bytesPerLine();
    const int width = image->width();
    const int height = image->height();
    forEachTurn(strips, threads, [&] {
        return [filler = std::make_shared<StripFiller>(bits, bytesPerLine, width, height, colour, area),
                firstStrip](Strip& strip, int index) {
            if (strip.points.empty())
                return;
            filler->fill(strip.points.data(), strip.points.size(), strip.starts.data(), strip.starts.size(),
                         (firstStrip + index) * StripStroker::kStripRows, StripStroker::kStripRows);
        };
    });
    return true;
}

// Each strip touches only its own rows, so strips can be filled on several threads at once (up
// to `threads`), each through a painter of its own on the same pixels, where those painters can
// stand as the caller's does. False, having drawn nothing, otherwise.
bool fillInParallel(QPainter& painter, std::vector<Strip>& strips, const QBrush& brush, int threads)
{
    if (threads < 2)
        return false;
    QImage* image = wholeImageOf(painter);
    if (!image)
        return false;
    uchar* bits = const_cast<uchar*>(image->constBits()); // constBits does not detach a painted image
    const int width = image->width();
    const int height = image->height();
    const qsizetype bytesPerLine = image->bytesPerLine();
    const QImage::Format format = image->format();
    const QPainter::RenderHints hints = painter.renderHints();
    const double opacity = painter.opacity();
    const QPainter::CompositionMode mode = painter.compositionMode();
    forEachTurn(strips, threads, [&] {
        struct Target {
            QImage image;
            QPainter painter;
            QPainterPath part;
        };
        auto target = std::make_shared<Target>();
        target->image = QImage(bits, width, height, bytesPerLine, format);
        target->painter.begin(&target->image);
        target->painter.setRenderHints(hints, true);
        target->painter.setOpacity(opacity);
        target->painter.setCompositionMode(mode);
        return [target, &brush](Strip& strip, int) { fillStrip(target->painter, strip, brush, target->part); };
    });
    return true;
}

// The scales of a transform that only scales and translates, along x and y; none for others.
std::optional<std::pair<double, double>> axisScales(const QTransform& transform)
{
    if (transform.type() > QTransform::TxScale)
        return std::nullopt;
    const double sx = std::abs(transform.m11());
    const double sy = std::abs(transform.m22());
    if (!(sx > 0.0) || !(sy > 0.0) || !std::isfinite(sx) || !std::isfinite(sy))
        return std::nullopt;
    return std::make_pair(sx, sy);
}

// The outline of the stroke `source` describes, cut into strips, as the engine would make it.
StripOutline outlineOf(const StripOutlineSource& source, double scale)
{
    // Stroked in the painter's coordinates by Qt's stroker, following curves to the scale
    // drawn at, then flattened to a quarter of a pixel.
    const int firstStrip = int(std::floor(source.area.top() / StripStroker::kStripRows));
    const int lastStrip = int(std::floor((std::ceil(source.area.bottom()) - 1.0) / StripStroker::kStripRows));
    if (lastStrip < firstStrip)
        return {};
    QPen pen(Qt::black, source.width, Qt::SolidLine, source.cap, source.join);
    pen.setMiterLimit(source.miterLimit);
    const Flattener flattener(0.25 / scale, source.toDevice);
    // Each point is cut into the strips as the outline is flattened: the outline is never held
    // whole.
    Cutter cutter(firstStrip, lastStrip);
    CuttingSink sink(flattener, cutter);
    OutlineStroker::outline(source.path, pen, StrokeOutliner::curveThreshold(source.width, scale), sink);
    cutter.close();
    if (!cutter.keptAny())
        return {};
    return {std::move(cutter.strips()), firstStrip};
}

// The rectangle holding every point of the path, its control points too. QPainterPath works it
// out once and keeps it inside the data its copies share, marking it known before it is
// written: a copy read on another thread at that moment (a worker outlining ahead the path the
// drawing thread strokes) would find an empty rectangle and leave the stroke out. Read here from
// the points alone, nothing of the path is written.
QRectF controlPointRect(const QPainterPath& path)
{
    const int count = path.elementCount();
    if (count == 0)
        return {};
    double left = path.elementAt(0).x;
    double right = left;
    double top = path.elementAt(0).y;
    double bottom = top;
    for (int i = 1; i < count; ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        left = std::min(left, e.x);
        right = std::max(right, e.x);
        top = std::min(top, e.y);
        bottom = std::max(bottom, e.y);
    }
    return QRectF(QPointF(left, top), QPointF(right, bottom));
}

bool samePath(const QPainterPath& a, const QPainterPath& b)
{
    const int count = a.elementCount();
    if (count != b.elementCount() || a.fillRule() != b.fillRule())
        return false;
    for (int i = 0; i < count; ++i) {
        const QPainterPath::Element p = a.elementAt(i);
        const QPainterPath::Element q = b.elementAt(i);
        if (p.type != q.type || p.x != q.x || p.y != q.y)
            return false;
    }
    return true;
}

} // namespace

bool StripOutlineSource::operator==(const StripOutlineSource& other) const
{
    return width == other.width && cap == other.cap && join == other.join && miterLimit == other.miterLimit
        && toDevice == other.toDevice && area == other.area && samePath(path, other.path);
}

QRectF StripStroker::visibleArea(const QPainter& painter)
{
    const QPaintDevice* device = painter.device();
    if (!device)
        return {};
    QRectF visible(0, 0, device->width(), device->height());
    if (painter.hasClipping())
        visible &= painter.deviceTransform().mapRect(painter.clipBoundingRect());
    return visible;
}

bool StripStroker::stroke(QPainter& painter, const QPainterPath& path, const QPen& pen)
{
    if (path.elementCount() < kMinimumElements || !painter.isActive())
        return false;
    QPaintEngine* engine = painter.paintEngine();
    QPaintDevice* device = painter.device();
    if (!engine || engine->type() != QPaintEngine::Raster || !device || device->devType() != QInternal::Image
        || !painter.testRenderHint(QPainter::Antialiasing))
        return false;
    if (pen.style() != Qt::SolidLine || pen.isCosmetic() || pen.brush().style() != Qt::SolidPattern)
        return false;
    const QTransform toDevice = painter.deviceTransform();
    const std::optional<std::pair<double, double>> scales = axisScales(toDevice);
    if (!scales)
        return false;
    const double scale = std::max(scales->first, scales->second);
    // The engine draws pens of a pixel or less with a stroker of its own.
    if (!(pen.widthF() * std::min(scales->first, scales->second) > 1.0 + 1e-9) || !std::isfinite(pen.widthF() * scale))
        return false;
    const double width = pen.widthF() * scale;

    // Only the rows the painter may touch: a worker outlining ahead draws into a painter of
    // its own, and reaches the rows of the one the outline is for.
    const bool recording = StrokeLookahead::isRecording();
    const QRectF visible = recording ? StrokeLookahead::recordingArea() : visibleArea(painter);
    const QRectF reach = toDevice.mapRect(controlPointRect(path))
                             .adjusted(-width * pen.miterLimit(), -width * pen.miterLimit(), width * pen.miterLimit(),
                                       width * pen.miterLimit());
    // Coordinates the engine could not place (not finite, or beyond its fixed-point range) are
    // left to it.
    constexpr double kFarthest = 1 << 22;
    if (!(std::abs(reach.left()) < kFarthest && std::abs(reach.right()) < kFarthest && std::abs(reach.top()) < kFarthest
          && std::abs(reach.bottom()) < kFarthest))
        return false;
    const QRectF area = visible & reach;
    if (area.isEmpty())
        return true; // nothing of it shows
    // A stroke over few rows gains nothing from strips.
    if (reach.height() < 4 * kStripRows)
        return false;

    StripOutlineSource source{path, pen.widthF(), pen.capStyle(), pen.joinStyle(), pen.miterLimit(), toDevice, area};
    if (recording) {
        // Kept until drawn: no more room than the points take.
        StripOutline outline = outlineOf(source, scale);
        for (Strip& strip : outline.strips) {
            strip.points.shrink_to_fit();
            strip.starts.shrink_to_fit();
        }
        StrokeLookahead::record(std::move(source), std::move(outline));
        return true;
    }
    std::optional<StripOutline> madeAhead = StrokeLookahead::take(painter, source);
    StripOutline outline = madeAhead ? std::move(*madeAhead) : outlineOf(source, scale);
    std::vector<Strip>& strips = outline.strips;
    if (strips.empty())
        return true;

    const QBrush brush = pen.brush();
    const int threads = fillThreads(strips, madeAhead.has_value());
    if (fillDirectly(painter, strips, outline.firstStrip, brush, threads)
        || fillInParallel(painter, strips, brush, threads))
        return true;
    const QTransform userTransform = painter.worldTransform();
    painter.setWorldTransform(QTransform());
    QPainterPath part;
    for (Strip& strip : strips)
        fillStrip(painter, strip, brush, part);
    painter.setWorldTransform(userTransform);
    return true;
}

} // namespace pf
