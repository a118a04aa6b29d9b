#include "frameworks/penwork/layers/PWBandedDrawing.h"

#include "frameworks/penwork/drawables/PWArcPath.h"
#include "frameworks/penwork/drawables/PWCentredPath.h"
#include "frameworks/penwork/drawables/PWDrawablePath.h"
#include "frameworks/penwork/drawables/PWDrawableShape.h"
#include "frameworks/penwork/drawables/PWRegularPolygonPath.h"
#include "frameworks/penwork/drawables/PWReshapableShape.h"
#include "frameworks/penwork/drawables/PWRoundRectShape.h"
#include "frameworks/penwork/drawables/PWShapeGroup.h"
#include "frameworks/penwork/layers/PWDrawing.h"
#include "frameworks/penwork/layers/PWObjectDrawingLayer.h"
#include "frameworks/penwork/layers/PWObjectStorage.h"
#include "frameworks/penwork/styles/PWFill.h"
#include "frameworks/penwork/styles/PWStroke.h"
#include "frameworks/penwork/styles/PWStyle.h"

#include "platform/graphics/BezierPath.h"
#include "platform/graphics/GeomSharedState.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/StrokeLookahead.h"

#include <QImage>
#include <QPaintEngine>
#include <QSemaphore>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <typeinfo>
#include <vector>

namespace {

std::atomic<bool> g_enabled{true};
std::atomic<int> g_bandsInLastPass{0};

// Plain fills and strokes only read themselves and the path while drawing; the effect renderers
// keep caches and images of their own, so they stay on the calling thread. A shadow or a style
// below full opacity draws through an image of the area the clip leaves, which a band's clip
// would cut short.
bool styleDrawsOffThread(const PWStyle* style)
{
    if (!style)
        return true;
    return typeid(*style) == typeid(PWStyle) && style->drawsOnlyPlainFillsAndStrokes();
}

// One object of a banded run, with the device rows it reaches into.
struct Item {
    PWDrawableObject* object;
    int top;
    int bottom;
};

// Objects drawn one after another at one opacity: what one layer draws.
struct Run {
    double opacity = 1.0;
    QList<pf::Ref<PWDrawableObject>> keep; // holds the objects for the pass
    std::vector<Item> items;
};

// What the bands share: the target and how the calling thread's painter stands.
struct Target {
    uchar* bits = nullptr;
    int width = 0;
    int height = 0;
    qsizetype bytesPerLine = 0;
    QImage::Format format = QImage::Format_Invalid;
    int dotsPerMeterX = 0;
    int dotsPerMeterY = 0;
    QRegion systemClip; // device pixels; empty for none
    QRect rows; // the rows the painter may touch
    int bandCount = 1; // the bands a pass draws in at most
    int bandHeight = 0; // the rows of a band where the rows are shared out evenly
    QTransform toDevice;
    QTransform toDrawing;
    QRectF clipRect; // drawing coordinates; null for none
    QPainter::RenderHints hints;
    QPointF brushOrigin;
    bool flipped = false;
    bool onScreen = true;
    pf::Color fillColour;
    pf::Color strokeColour;
};

// Where the painter paints into an image the bands can share, how it stands; null otherwise.
bool describeTarget(pf::GraphicsContext& context, const QRectF& rect, const QRectF& clipRect, Target& target)
{
    QPainter& painter = context.painter();
    QPaintEngine* engine = painter.paintEngine();
    if (!painter.isActive() || !engine || engine->type() != QPaintEngine::Raster)
        return false;
    QPaintDevice* device = engine->paintDevice();
    if (!device || device->devType() != QInternal::Image)
        return false;
    auto* image = static_cast<QImage*>(device);
    if (image->isNull() || image->devicePixelRatio() != 1.0 || image->depth() != 32)
        return false;
    if (clipRect.isNull() ? painter.hasClipping() : !painter.hasClipping())
        return false;
    if (painter.compositionMode() != QPainter::CompositionMode_SourceOver
        || context.compositingOperation() != pf::CompositingOperation::SourceOver || context.shadow()
        || context.graphicsStateDepth() > 64)
        return false;
    const QTransform toDevice = painter.deviceTransform();
    if (!toDevice.isInvertible())
        return false;

    const QRect whole(0, 0, image->width(), image->height());
    QRect rows = whole;
    const QRegion systemClip = engine->systemClip();
    if (!systemClip.isEmpty())
        rows &= systemClip.boundingRect();
    if (!clipRect.isNull())
        rows &= toDevice.mapRect(clipRect).toAlignedRect().adjusted(-1, -1, 1, 1);
    const QRect area = rect.isNull() ? rows : rows & toDevice.mapRect(rect).toAlignedRect().adjusted(-1, -1, 1, 1);
    if (area.isEmpty() || qint64(area.width()) * area.height() < PWBandedDrawing::kMinimumPixels
        || area.height() < 2 * PWBandedDrawing::kMinimumBandHeight)
        return false;

    // The bands write the painter's own pixels (constBits does not detach a painted image).
    target.bits = const_cast<uchar*>(image->constBits());
    target.width = image->width();
    target.height = image->height();
    target.bytesPerLine = image->bytesPerLine();
    target.format = image->format();
    target.dotsPerMeterX = image->dotsPerMeterX();
    target.dotsPerMeterY = image->dotsPerMeterY();
    target.systemClip = systemClip;
    // The bands cover every row the painter could touch: an object meeting the area may reach
    // beyond it where nothing clips it.
    target.rows = QRect(0, rows.top(), image->width(), rows.height());
    // A band per thread of an eight-processor machine: an object across a band's edge is drawn
    // in both, and twice as many bands drew a fifth of a page of small shapes twice. Each pass
    // shares the rows out by the objects it draws (bandTops), so that a crowded part of the page
    // does not leave one thread working while the others wait.
    target.bandCount = std::clamp(rows.height() / PWBandedDrawing::kMinimumBandHeight, 1, PWBandedDrawing::kBandCount);
    target.bandHeight = rows.height() / target.bandCount;
    target.toDevice = toDevice;
    target.toDrawing = toDevice.inverted();
    target.clipRect = clipRect;
    target.hints = painter.renderHints();
    target.brushOrigin = painter.brushOrigin();
    target.flipped = context.isFlipped();
    target.onScreen = context.isDrawingToScreen();
    target.fillColour = context.fillColour();
    target.strokeColour = context.strokeColour();
    return true;
}

// What one band draws: the places (run, item) of the objects that reach into it, in order.
struct BandWork {
    QRect rows;
    std::vector<std::pair<quint32, quint32>> items;
};

// Draws one band's objects into its rows of the target, as the calling thread would have.
void drawBand(const Target& target, const std::vector<Run>& runs, const BandWork& work)
{
    if (work.items.empty())
        return;
    QImage rows(target.bits, target.width, target.height, target.bytesPerLine, target.format);
    rows.setDotsPerMeterX(target.dotsPerMeterX);
    rows.setDotsPerMeterY(target.dotsPerMeterY);
    // The engine's clip is the calling thread's (the window's region): Qt's dashing skips what
    // lies outside it and would place dashes otherwise were it the band. The band is a clip
    // of the painter's, in device pixels.
    QPaintEngine* engine = rows.paintEngine();
    if (!engine)
        return;
    if (!target.systemClip.isEmpty())
        engine->setSystemClip(target.systemClip);
    QPainter painter(&rows);
    painter.setRenderHints(target.hints, true);
    painter.setBrushOrigin(target.brushOrigin);
    painter.setClipRect(work.rows);
    painter.setTransform(target.toDevice);
    if (!target.clipRect.isNull())
        painter.setClipRect(target.clipRect, Qt::IntersectClip);
    {
        pf::GraphicsContextScope scope(painter, target.flipped, target.onScreen);
        pf::GraphicsContext& context = scope.context();
        context.setFillColour(target.fillColour);
        context.setStrokeColour(target.strokeColour);
        quint32 current = quint32(-1);
        for (const auto& [run, item] : work.items) {
            if (run != current) {
                if (current != quint32(-1))
                    context.restoreGraphicsState();
                current = run;
                context.saveGraphicsState();
                painter.setOpacity(runs[run].opacity);
            }
            runs[run].items[item].object->drawContent();
        }
        if (current != quint32(-1))
            context.restoreGraphicsState();
    }
    painter.end();
    if (!target.systemClip.isEmpty())
        engine->setSystemClip(QRegion());
}

// The first and last device row an object of `bounds` reaches into, within the target's rows;
// none (first > last) when it lies outside them.
std::pair<int, int> reachedRows(const Target& target, const QRectF& bounds)
{
    // Antialiasing reaches into the pixel past an edge: take in what ends just outside.
    const QRectF reach = target.toDevice.mapRect(bounds).adjusted(-2, -2, 2, 2);
    const double first = target.rows.top();
    const double last = target.rows.top() + target.rows.height() - 1;
    if (!(reach.bottom() >= first && reach.top() <= last))
        return {1, 0};
    return {int(std::floor(std::max(reach.top(), first))), int(std::floor(std::min(reach.bottom(), last)))};
}

// The first row of each band of a pass drawing `runs`, top down.
std::vector<int> bandTops(const Target& target, const std::vector<Run>& runs)
{
    std::vector<std::pair<int, int>> rows;
    for (const Run& run : runs)
        for (const Item& item : run.items)
            rows.emplace_back(item.top, item.bottom);
    return PWBandedDrawing::bandTops(rows, target.rows.top(), target.rows.height(), target.bandCount,
                                     target.bandHeight / 4);
}

// Splits the target's rows into bands and hands each the objects that reach into it.
std::vector<BandWork> bandsFor(const Target& target, const std::vector<Run>& runs)
{
    const std::vector<int> tops = bandTops(target, runs);
    const size_t count = tops.size();
    std::vector<BandWork> bands(count);
    for (size_t i = 0; i < count; ++i) {
        const int bottom = i + 1 < count ? tops[i + 1] : target.rows.top() + target.rows.height();
        bands[i].rows = QRect(0, tops[i], target.width, bottom - tops[i]);
    }
    const auto bandOf = [&tops](int row) {
        return int(std::upper_bound(tops.begin(), tops.end(), row) - tops.begin()) - 1;
    };
    for (quint32 run = 0; run < runs.size(); ++run) {
        const std::vector<Item>& items = runs[run].items;
        for (quint32 item = 0; item < items.size(); ++item)
            for (int band = bandOf(items[item].top), last = bandOf(items[item].bottom); band <= last; ++band)
                bands[size_t(band)].items.emplace_back(run, item);
    }
    return bands;
}

// Draws the runs in bands on the workers, and waits for them all.
void drawInBands(const Target& target, const std::vector<Run>& runs)
{
    if (runs.empty())
        return;
    const int threads = std::max(1, QThread::idealThreadCount());
    const std::vector<BandWork> bands = bandsFor(target, runs);
    const int bandCount = int(bands.size());
    g_bandsInLastPass.store(bandCount);

    std::atomic<int> next{0};
    std::mutex failureMutex;
    std::exception_ptr failure;
    auto work = [&] {
        for (int i = next++; i < bandCount; i = next++) {
            try {
                drawBand(target, runs, bands[size_t(i)]);
            } catch (...) {
                const std::lock_guard<std::mutex> lock(failureMutex);
                if (!failure)
                    failure = std::current_exception();
            }
        }
    };
    // The bands draw on threads of Qt's global pool. Qt's raster engine splits a fill of many
    // spans over that pool unless it is drawn on one of its threads: from any other thread, every
    // fill of a small shape was handed to the pool and waited for, some 200,000 sleeps and wakes
    // on a page of 100,000 shapes, while the bands already kept every processor busy. (Those
    // fills waited for jobs others queued there all the same.)
    QThreadPool& pool = *QThreadPool::globalInstance();
    // A job of that pool draws its bands itself: jobs waiting there for bands queued behind them
    // would never end.
    const int workers = pool.contains(QThread::currentThread()) ? 0 : std::min(threads, bandCount);
    QSemaphore finished;
    // The bands' strokes may outline parallels through lib2geom.
    pf::GeomSharedState::prepare();
    // Ahead of what waits there (documents read and written, template thumbnails), so that a
    // redraw waits at most for the jobs already running.
    constexpr int kBandPriority = 100;
    for (int i = 0; i < workers; ++i)
        pool.start(
            [&] {
                work();
                finished.release();
            },
            kBandPriority);
    if (workers == 0)
        work();
    finished.acquire(workers);
    if (failure)
        std::rethrow_exception(failure);
}

// Layers with more objects than this that must draw on the calling thread draw there whole:
// each of them ends a banded pass.
constexpr int kMostObjectsBetweenPasses = 16;
// Paths of at least this many elements are long: outlining their strokes is most of their cost.
constexpr int kLongPathElements = 512;

// Whether a style that draws off the calling thread strokes.
bool strokes(const PWStyle* style)
{
    if (!style)
        return false;
    for (const pf::Ref<PWRasterizer>& renderer : style->renderList()) {
        const PWRasterizer& kind = *renderer;
        if (typeid(kind) == typeid(PWStroke))
            return true;
    }
    return false;
}

// Whether an object reaching into device rows top..bottom draws in the bands. Every band an
// object meets strokes and fills the whole of it again: one taller than a band draws on the
// calling thread, and so does a long stroked path more than a quarter of a band tall, which an
// edge between bands could cross, as its strokes are outlined once there (ahead, on the
// workers). Filled alone, a long path stays in the bands: a fill clipped to a band costs little
// past its rows, and the calling thread would fill it alone.
bool drawsInBands(const Target& target, const PWDrawableObject& object, int top, int bottom)
{
    const int height = bottom - top + 1;
    if (height > target.bandHeight)
        return false;
    if (height <= target.bandHeight / 4 || !strokes(object.style().get()))
        return true;
    const pf::Ref<pf::BezierPath> path = object.renderingPath();
    return !path || path->elementCount() < kLongPathElements;
}

} // namespace

namespace {

// Outlines the long strokes of the objects drawn on the calling thread on the workers, a few
// objects ahead of the one being drawn; null where fewer than two such objects draw here.
std::unique_ptr<pf::StrokeLookahead> strokeLookahead(const Target& target, QPainter& painter,
                                                     const std::vector<PWDrawableObject*>& objects, double opacity)
{
    if (objects.size() < 2)
        return nullptr;
    const auto draw = [&target, &objects, opacity](QPainter& p, size_t item) {
        p.setBrushOrigin(target.brushOrigin);
        p.setTransform(target.toDevice);
        p.setOpacity(opacity);
        pf::GraphicsContextScope scope(p, target.flipped, target.onScreen);
        pf::GraphicsContext& context = scope.context();
        context.setFillColour(target.fillColour);
        context.setStrokeColour(target.strokeColour);
        objects[item]->drawContent();
    };
    return std::make_unique<pf::StrokeLookahead>(painter, objects.size(), draw);
}

// Gathers the objects of an object layer meeting `rect` (all for a null one) into runs for the
// bands, drawing those that must stay here in their place between passes; where so many must
// stay that the passes would cost more than the bands save, draws the whole layer here.
void drawObjectLayer(PWObjectDrawingLayer& layer, const Target& target, pf::GraphicsContext& context,
                     const QRectF& rect, double opacity, std::vector<Run>& pending, const std::function<void()>& flush)
{
    const QList<pf::Ref<PWDrawableObject>> objects =
        rect.isNull() ? layer.objectList() : layer.storage().objectsIntersectingRect(rect);
    std::vector<bool> banded(size_t(objects.size()));
    std::vector<std::pair<int, int>> spans(size_t(objects.size()));
    // Objects too wide for the bands that could draw on the workers: their strokes are
    // outlined there ahead of drawing them here.
    std::vector<PWDrawableObject*> wide;
    std::vector<size_t> wideItem(size_t(objects.size()), size_t(-1));
    int here = 0;
    // Whether an object that must draw on this thread alone is drawn here: the workers outlining
    // ahead never draw beside one.
    bool drawsOnlyHereAlone = false;
    for (qsizetype i = 0; i < objects.size(); ++i) {
        PWDrawableObject& object = *objects[i];
        if (!object.visible())
            continue;
        const bool offThread = PWBandedDrawing::drawsOffThread(object);
        drawsOnlyHereAlone = drawsOnlyHereAlone || !offThread;
        if (offThread) {
            // Bounds are cached on first asking: asked here, before any band or worker draws,
            // the cache is never filled from two threads at once.
            spans[size_t(i)] = reachedRows(target, object.bounds());
            banded[size_t(i)] = spans[size_t(i)].first > spans[size_t(i)].second
                || drawsInBands(target, object, spans[size_t(i)].first, spans[size_t(i)].second);
            if (!banded[size_t(i)]) {
                wideItem[size_t(i)] = wide.size();
                wide.push_back(&object);
            }
        }
        if (!banded[size_t(i)])
            ++here;
    }
    QPainter& painter = context.painter();
    const pf::Ref<PWDrawableObject> toolObject = layer.pendingObject();
    drawsOnlyHereAlone = drawsOnlyHereAlone || (toolObject && !PWBandedDrawing::drawsOffThread(*toolObject));
    const std::unique_ptr<pf::StrokeLookahead> lookahead =
        drawsOnlyHereAlone ? nullptr : strokeLookahead(target, painter, wide, opacity);
    const auto drawContent = [&](qsizetype i) {
        std::optional<pf::StrokeLookahead::Drawing> drawing;
        if (lookahead && wideItem[size_t(i)] != size_t(-1))
            drawing.emplace(*lookahead, wideItem[size_t(i)]);
        objects[i]->drawContent();
    };

    // The object a tool is making comes last, as the layer draws it.
    const bool toolObjectShows = toolObject && (rect.isNull() || PWObjectStorage::meets(toolObject->bounds(), rect));
    // Draws here, after what the bands were given so far, at the layer's opacity.
    const auto drawHere = [&](auto&& draw) {
        flush();
        context.saveGraphicsState();
        painter.setOpacity(opacity);
        draw();
        context.restoreGraphicsState();
    };

    if (here > kMostObjectsBetweenPasses) {
        drawHere([&] {
            for (qsizetype i = 0; i < objects.size(); ++i)
                if (objects[i]->visible())
                    drawContent(i);
            if (toolObjectShows)
                toolObject->drawContent();
        });
        return;
    }

    Run run;
    run.opacity = opacity;
    for (qsizetype i = 0; i < objects.size(); ++i) {
        PWDrawableObject& object = *objects[i];
        if (!object.visible())
            continue;
        if (banded[size_t(i)]) {
            // One outside the rows draws nothing.
            if (spans[size_t(i)].first <= spans[size_t(i)].second)
                run.items.push_back({&object, spans[size_t(i)].first, spans[size_t(i)].second});
            continue;
        }
        if (!run.items.empty()) {
            run.keep = objects;
            pending.push_back(std::move(run));
            run = Run();
            run.opacity = opacity;
        }
        drawHere([&] { drawContent(i); });
    }
    if (!run.items.empty()) {
        run.keep = objects;
        pending.push_back(std::move(run));
    }
    if (toolObjectShows)
        drawHere([&] { toolObject->drawContent(); });
}

} // namespace

std::vector<int> PWBandedDrawing::bandTops(const std::vector<std::pair<int, int>>& objectRows, int firstRow,
                                           int rowCount, int bandCount, int leeway)
{
    bandCount = std::clamp(bandCount, 1, std::max(1, rowCount / kMinimumBandHeight));
    // Per row: the objects whose middle lies in it, and the change in the objects reaching
    // across the edge above it (an object of rows top..bottom crosses the edges above
    // top + 1 .. bottom).
    std::vector<qint64> middles(size_t(std::max(rowCount, 0)), 0);
    std::vector<qint64> crossingChange(middles.size() + 1, 0);
    qint64 objects = 0;
    for (const auto& [top, bottom] : objectRows) {
        const int from = std::max(top, firstRow) - firstRow;
        const int to = std::min(bottom, firstRow + rowCount - 1) - firstRow;
        if (from > to)
            continue;
        ++middles[size_t((from + to) / 2)];
        ++crossingChange[size_t(from + 1)];
        --crossingChange[size_t(to + 1)];
        ++objects;
    }
    std::vector<qint64> crossing(middles.size(), 0);
    qint64 across = 0;
    for (size_t row = 0; row < crossing.size(); ++row)
        crossing[row] = across += crossingChange[row];

    std::vector<int> tops{firstRow};
    qint64 passed = 0;
    int row = 0;
    for (int band = 1; band < bandCount; ++band) {
        // Where the objects above make up band / bandCount of them; the rows shared evenly
        // where there are none.
        int edge = int(qint64(rowCount) * band / bandCount);
        if (objects > 0) {
            const qint64 wanted = objects * band / bandCount;
            while (row < rowCount && passed + middles[size_t(row)] <= wanted)
                passed += middles[size_t(row++)];
            edge = row;
        }
        // Every band keeps its least height, those below included.
        const int lowest = tops.back() - firstRow + kMinimumBandHeight;
        const int highest = rowCount - (bandCount - band) * kMinimumBandHeight;
        if (lowest > highest)
            break;
        edge = std::clamp(edge, lowest, highest);
        int best = edge;
        for (int candidate = std::max(lowest, edge - leeway); candidate <= std::min(highest, edge + leeway);
             ++candidate)
            if (crossing[size_t(candidate)] < crossing[size_t(best)]
                || (crossing[size_t(candidate)] == crossing[size_t(best)]
                    && std::abs(candidate - edge) < std::abs(best - edge)))
                best = candidate;
        tops.push_back(firstRow + best);
    }
    return tops;
}

bool PWBandedDrawing::isEnabled()
{
    return g_enabled.load();
}

void PWBandedDrawing::setEnabled(bool enabled)
{
    g_enabled.store(enabled);
}

int PWBandedDrawing::bandsInLastPass()
{
    return g_bandsInLastPass.load();
}

bool PWBandedDrawing::drawsOffThread(const PWDrawableObject& object)
{
    const std::type_info& type = typeid(object);
    if (type == typeid(PWShapeGroup)) {
        for (const pf::Ref<PWDrawableObject>& member : static_cast<const PWShapeGroup&>(object).members())
            if (!drawsOffThread(*member))
                return false;
        return true;
    }
    if (type != typeid(PWDrawableShape) && type != typeid(PWDrawablePath) && type != typeid(PWReshapableShape)
        && type != typeid(PWRoundRectShape) && type != typeid(PWCentredPath) && type != typeid(PWArcPath)
        && type != typeid(PWRegularPolygonPath))
        return false;
    return styleDrawsOffThread(object.style().get());
}

void PWBandedDrawing::drawInContext(PWDrawing& drawing, pf::GraphicsContext& context, const QRectF& rect,
                                    bool showingHighlighting, const QRectF& clipRect)
{
    g_bandsInLastPass.store(0);
    Target target;
    if (!isEnabled() || typeid(drawing) != typeid(PWDrawing) || !describeTarget(context, rect, clipRect, target)) {
        drawing.drawInContext(context, rect, showingHighlighting);
        return;
    }
    std::optional<pf::GraphicsContextScope> scope;
    if (pf::GraphicsContext::current() != &context)
        scope.emplace(context.painter(), context.isFlipped(), context.isDrawingToScreen());
    QPainter& painter = context.painter();

    drawing.drawPaperInContext(context, rect);

    // The layers bottom first, as the group draws them; runs of banded objects gather until
    // something must be drawn here, then the bands draw them.
    std::vector<Run> pending;
    const std::function<void()> flush = [&] {
        drawInBands(target, pending);
        pending.clear();
    };
    const std::vector<pf::Ref<PWLayer>>& layers = drawing.layers();
    for (auto it = layers.rbegin(); it != layers.rend(); ++it) {
        PWLayer& layer = **it;
        if (!PWLayerGroup::drawsLayer(layer, context))
            continue;
        const double opacity = painter.opacity() * layer.alpha();
        if (typeid(layer) == typeid(PWObjectDrawingLayer)) {
            drawObjectLayer(static_cast<PWObjectDrawingLayer&>(layer), target, context, rect, opacity, pending, flush);
            if (showingHighlighting && static_cast<PWObjectDrawingLayer&>(layer).countOfSelection() > 0
                && context.isDrawingToScreen()) {
                flush();
                context.saveGraphicsState();
                painter.setOpacity(opacity);
                static_cast<PWObjectDrawingLayer&>(layer).drawSelectionInContext(context, rect, showingHighlighting);
                context.restoreGraphicsState();
            }
            continue;
        }
        flush();
        context.saveGraphicsState();
        painter.setOpacity(opacity);
        layer.drawInContext(context, rect, showingHighlighting);
        context.restoreGraphicsState();
    }
    flush();
}
