// The SVG filter engine on export-sized pictures: a large blur must stay well under a third
// of a second, and the other costly primitives must stay in proportion.
#include <benchmark/benchmark.h>

#include "platform/graphics/svgfilter/BlurFilter.h"
#include "platform/graphics/svgfilter/FilterResultCache.h"
#include "platform/graphics/svgfilter/SvgFilter.h"

#include <QPainter>

namespace {

using pf::svgfilter::Element;

// A 3000 x 2000 picture of antialiased shapes, the size of a print export.
const QImage& picture()
{
    // The picture is built once, on the first call, through a static local initialised by a
    // lambda. Every benchmark therefore filters the same pixels, and drawing them never falls
    // inside a timed loop.
    static const QImage image = [] {
        QImage result(3000, 2000, QImage::Format_ARGB32_Premultiplied);
        // The fill is needed because QImage leaves new pixel memory uninitialised, and the
        // uncovered areas must have zero alpha.
        result.fill(Qt::transparent);
        QPainter painter(&result);
        painter.setRenderHint(QPainter::Antialiasing);
        // The 120 ellipses are spread by modular steps. For i = 1 the ellipse sits at (379, 613)
        // and is 190 by 150; for i = 10 it sits at (790, 130) and is 270 by 100. Shapes near the
        // right or bottom edge are clipped.
        for (int i = 0; i < 120; ++i) {
            // Alpha 230 leaves every shape slightly translucent, so overlaps blend instead of
            // hiding one another.
            painter.setBrush(QColor::fromHsv((i * 37) % 360, 160, 220, 230));
            painter.setPen(Qt::NoPen);
            painter.drawEllipse(QRectF((i * 379) % 3000, (i * 613) % 2000, 150 + (i % 7) * 40, 100 + (i % 5) * 50));
        }
        return result;
    }();
    return image;
}

pf::svgfilter::Source source()
{
    // Both the user rectangle and the bounding box cover exactly the 3000 x 2000 pixels of the
    // picture.
    pf::svgfilter::Source s;
    // QImage copies are implicitly shared, so this does not duplicate the pixel data while it
    // stays unwritten.
    s.graphic = picture();
    s.userRect = QRectF(0, 0, 3000, 2000);
    s.boundingBox = s.userRect;
    return s;
}

// The primitive is wrapped in a filter whose userSpaceOnUse region matches the picture exactly, so
// the filter region is the whole image.
Element filterOf(const QString& primitive, const QMap<QString, QString>& attributes)
{
    Element filter{QStringLiteral("filter"),
                   {{QStringLiteral("filterUnits"), QStringLiteral("userSpaceOnUse")},
                    {QStringLiteral("x"), QStringLiteral("0")},
                    {QStringLiteral("y"), QStringLiteral("0")},
                    {QStringLiteral("width"), QStringLiteral("3000")},
                    {QStringLiteral("height"), QStringLiteral("2000")}},
                   {Element{primitive, attributes, {}}}};
    return filter;
}

void runFilter(benchmark::State& state, const Element& filter)
{
    // The source is built before the loop, so copying it into the Source is not timed.
    const auto s = source();
    for (auto _ : state) {
        // Each run filters afresh, not from the answers kept for repaints.
        pf::svgfilter::FilterResultCache::shared().clear();
        QImage out = pf::svgfilter::runChain({filter}, s);
        // DoNotOptimize keeps the result's pixels observable, so the compiler cannot discard the
        // filtering work.
        benchmark::DoNotOptimize(out.constBits());
    }
    // Each iteration counts as six million items, one per pixel, so throughput is reported in
    // pixels per second.
    state.SetItemsProcessed(state.iterations() * 3000 * 2000);
}

// The blur alone, as a renderer calls it (deviation 50 at scale 1).
void BM_BoxBlurDeviation50(benchmark::State& state)
{
    QImage image = picture();
    for (auto _ : state) {
        // The blur writes into work, which starts as a copy of the untouched image. Each pass
        // therefore blurs the original pixels, not the previous pass's result.
        QImage work = image;
        pf::svgfilter::BlurFilter::blur(work, 50, 50, work.rect());
        benchmark::DoNotOptimize(work.constBits());
    }
}
// UseRealTime reports wall-clock time instead of the main thread's CPU time, so work done on other
// threads is still counted.
BENCHMARK(BM_BoxBlurDeviation50)->Unit(benchmark::kMillisecond)->UseRealTime();

// The whole feGaussianBlur primitive, with the linearRGB round trip.
void BM_GaussianBlurPrimitive(benchmark::State& state)
{
    // The deviation matches the direct blur above, so the gap between the two timings is the cost
    // the primitive adds around the blur.
    runFilter(state,
              filterOf(QStringLiteral("feGaussianBlur"), {{QStringLiteral("stdDeviation"), QStringLiteral("50")}}));
}
BENCHMARK(BM_GaussianBlurPrimitive)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SmallBlurKernel(benchmark::State& state)
{
    QImage image = picture();
    for (auto _ : state) {
        QImage work = image;
        // A deviation of 1.5, against 50 above, on the same picture shows how the cost changes
        // with the blur's size.
        pf::svgfilter::BlurFilter::blur(work, 1.5, 1.5, work.rect());
        benchmark::DoNotOptimize(work.constBits());
    }
}
BENCHMARK(BM_SmallBlurKernel)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MorphologyRadius40(benchmark::State& state)
{
    runFilter(state,
              filterOf(QStringLiteral("feMorphology"),
                       {{QStringLiteral("operator"), QStringLiteral("dilate")},
                        {QStringLiteral("radius"), QStringLiteral("40")}}));
}
BENCHMARK(BM_MorphologyRadius40)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Turbulence4Octaves(benchmark::State& state)
{
    runFilter(state,
              filterOf(QStringLiteral("feTurbulence"),
                       {{QStringLiteral("baseFrequency"), QStringLiteral("0.01")},
                        {QStringLiteral("numOctaves"), QStringLiteral("4")}}));
}
BENCHMARK(BM_Turbulence4Octaves)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DropShadowFunction(benchmark::State& state)
{
    // The filter function is parsed once, before the loop, so only running the resulting chain is
    // timed.
    const auto chain = pf::svgfilter::parseFilterFunctions(u"drop-shadow(10px 10px 20px black)", Qt::black);
    const auto s = source();
    for (auto _ : state) {
        pf::svgfilter::FilterResultCache::shared().clear();
        QImage out = pf::svgfilter::runChain(*chain, s);
        benchmark::DoNotOptimize(out.constBits());
    }
}
BENCHMARK(BM_DropShadowFunction)->Unit(benchmark::kMillisecond)->UseRealTime();

// One small blurred shape, as a page of a thousand of them runs it a thousand times.
void BM_SmallShapeBlur(benchmark::State& state)
{
    pf::svgfilter::Source s;
    s.graphic = QImage(96, 96, QImage::Format_ARGB32_Premultiplied);
    s.graphic.fill(Qt::transparent);
    {
        QPainter painter(&s.graphic);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(Qt::darkGreen);
        painter.drawEllipse(QRectF(16, 16, 64, 64));
    }
    // At scale 2, the 48 user units of the rectangle span the 96 pixels of the graphic. User
    // coordinate -8 falls on pixel 0, so the ellipse at pixels 16 to 80 spans user coordinates 0
    // to 32, exactly the bounding box. The 8 units on each side are empty margin.
    s.userRect = QRectF(-8, -8, 48, 48);
    s.boundingBox = QRectF(0, 0, 32, 32);
    s.scaleX = s.scaleY = 2;
    // The filter element carries no attributes, so its region and units are left to the engine's
    // defaults.
    const Element filter{
        QStringLiteral("filter"),
        {},
        {Element{QStringLiteral("feGaussianBlur"), {{QStringLiteral("stdDeviation"), QStringLiteral("3")}}, {}}}};
    for (auto _ : state) {
        pf::svgfilter::FilterResultCache::shared().clear();
        QImage out = pf::svgfilter::runChain({filter}, s);
        benchmark::DoNotOptimize(out.constBits());
    }
}
// Without UseRealTime this case reports CPU time. Microseconds suit a single 96-pixel image.
BENCHMARK(BM_SmallShapeBlur)->Unit(benchmark::kMicrosecond);

// The time of each kind of primitive against the work chainCost counts for it: the
// nanoseconds per unit of work should lie close together, so that the work bound holds a
// chain of any kinds of primitive to about the same time.
void BM_WorkUnitTime(benchmark::State& state, const QString& primitive, const QMap<QString, QString>& attributes)
{
    const Element filter = filterOf(primitive, attributes);
    // The estimated work for one run is the per-pixel work from chainCost times the six million
    // pixels of the filter region.
    const double units = pf::svgfilter::chainCost({filter}).workPerPixel * 3000.0 * 2000.0;
    runFilter(state, filter);
    // The counter is multiplied by the iterations, divided by the elapsed seconds, then inverted,
    // which yields seconds per billion units, that is nanoseconds per unit. For example, with
    // workPerPixel 2 the run is worth 12e6 units; at 24 ms per iteration the counter reads 0.024 /
    // 0.012 = 2.
    state.counters["ns_per_unit"] =
        benchmark::Counter(units / 1e9, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
// feFlood is given no attributes, so it runs with its default colour and opacity.
BENCHMARK_CAPTURE(BM_WorkUnitTime, flood, QStringLiteral("feFlood"), {})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_WorkUnitTime, offset, QStringLiteral("feOffset"), {{QStringLiteral("dx"), QStringLiteral("7")}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_WorkUnitTime, colour_matrix, QStringLiteral("feColorMatrix"),
                  {{QStringLiteral("type"), QStringLiteral("hueRotate")},
                   {QStringLiteral("values"), QStringLiteral("30")}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_WorkUnitTime, component_transfer, QStringLiteral("feComponentTransfer"), {})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
// The arithmetic operator with only k2 set scales the source by one half, and it reads SourceAlpha
// as its second input.
BENCHMARK_CAPTURE(BM_WorkUnitTime, composite, QStringLiteral("feComposite"),
                  {{QStringLiteral("in2"), QStringLiteral("SourceAlpha")},
                   {QStringLiteral("operator"), QStringLiteral("arithmetic")},
                   {QStringLiteral("k2"), QStringLiteral("0.5")}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_WorkUnitTime, blur, QStringLiteral("feGaussianBlur"),
                  {{QStringLiteral("stdDeviation"), QStringLiteral("50")}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_WorkUnitTime, morphology, QStringLiteral("feMorphology"),
                  {{QStringLiteral("radius"), QStringLiteral("40")}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_WorkUnitTime, lighting, QStringLiteral("feDiffuseLighting"), {})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
// An order of 3 calls for nine kernel values, given here row by row.
BENCHMARK_CAPTURE(BM_WorkUnitTime, convolve, QStringLiteral("feConvolveMatrix"),
                  {{QStringLiteral("order"), QStringLiteral("3")},
                   {QStringLiteral("kernelMatrix"), QStringLiteral("1 2 1 2 4 2 1 2 1")}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_WorkUnitTime, turbulence, QStringLiteral("feTurbulence"),
                  {{QStringLiteral("baseFrequency"), QStringLiteral("0.01")},
                   {QStringLiteral("numOctaves"), QStringLiteral("2")}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
// The displacement map reads the source graphic itself, so the shift of each pixel depends on that
// pixel's own colour channels.
BENCHMARK_CAPTURE(BM_WorkUnitTime, displacement, QStringLiteral("feDisplacementMap"),
                  {{QStringLiteral("in2"), QStringLiteral("SourceGraphic")},
                   {QStringLiteral("scale"), QStringLiteral("20")}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

// BENCHMARK_MAIN defines main, which parses the benchmark command-line flags and runs every case
// registered above.
BENCHMARK_MAIN();
