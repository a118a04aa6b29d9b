// Drawing with the stroke and fill renderers, the image adornment and the renderer groups: a
// redraw of 10,000 objects styled with one renderer of each family, into a 1024 x 1024 image.
// The groups hold a plain fill, so their figures show what the group itself costs.
#include <benchmark/benchmark.h>

#include "frameworks/penwork/renderers/PWArrowStroke.h"
#include "frameworks/penwork/renderers/PWBlendGroup.h"
#include "frameworks/penwork/renderers/PWCIFilterRastGroup.h"
#include "frameworks/penwork/renderers/PWCIFilterTypeBlurGroup.h"
#include "frameworks/penwork/renderers/PWFillPattern.h"
#include "frameworks/penwork/renderers/PWGloomGroup.h"
#include "frameworks/penwork/renderers/PWGradientFill.h"
#include "frameworks/penwork/renderers/PWHatching.h"
#include "frameworks/penwork/renderers/PWImageAdornment.h"
#include "frameworks/penwork/renderers/PWPathDecorator.h"
#include "frameworks/penwork/renderers/PWQuartzBlendRastGroup.h"
#include "frameworks/penwork/renderers/PWRepeatTransformGroup.h"
#include "frameworks/penwork/renderers/PWRoughStroke.h"
#include "frameworks/penwork/renderers/PWTilingFill.h"
#include "frameworks/penwork/renderers/PWZigZagFill.h"
#include "frameworks/penwork/renderers/PWZigZagStroke.h"
#include "frameworks/penwork/styles/PWFill.h"
#include "frameworks/penwork/styles/PWRenderable.h"

#include "platform/graphics/GraphicsContext.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>

#include <functional>
#include <vector>

namespace {

// The number of objects drawn each iteration, and the count behind the items-processed rate, so
// the rate is per object.
constexpr int kObjects = 10000;

// A fixed object with angle 0.3 and no container transform; its checksum is the index it was made
// with, so no two shapes share one.
class Shape : public PWRenderable {
public:
    Shape(pf::Ref<pf::BezierPath> path, quint64 checksum) : m_path(std::move(path)), m_checksum(checksum) { }
    pf::Ref<pf::BezierPath> renderingPath() const override { return m_path; }
    double angle() const override { return 0.3; }
    QSizeF size() const override { return m_path->bounds().size(); }
    QPointF location() const override { return m_path->bounds().center(); }
    QTransform containerTransform() const override { return QTransform(); }
    quint64 geometryChecksum() const override { return m_checksum; }

private:
    pf::Ref<pf::BezierPath> m_path;
    quint64 m_checksum;
};

// Ovals and rectangles 10 to 50 points across scattered over the image, made once.
const std::vector<Shape>& shapes()
{
    static const std::vector<Shape> made = [] {
        std::vector<Shape> list;
        // A fixed seed: every run and every benchmark draws the same 10,000 shapes.
        QRandomGenerator random(11);
        for (int i = 0; i < kObjects; ++i) {
            // Origins fall in [0, 980) and sides in [10, 50), so a shape can reach just past the
            // 1,024-pixel edge: for example x = 979 with width 49 ends at 1,028.
            const QRectF rect(random.bounded(980.0), random.bounded(980.0), 10 + random.bounded(40.0),
                              10 + random.bounded(40.0));
            // Even indices become rectangles and odd ones ovals, half of each.
            list.emplace_back(i % 2 ? pf::BezierPath::pathWithOval(rect) : pf::BezierPath::pathWithRect(rect),
                              quint64(i));
        }
        return list;
    }();
    return made;
}

// A 6 × 6 dark green image, used as the tile, decoration, pattern and adornment image.
QImage motif()
{
    QImage image(6, 6, QImage::Format_ARGB32);
    image.fill(Qt::darkGreen);
    return image;
}

void renderAll(benchmark::State& state, PWRasterizer& renderer)
{
    QImage image(1024, 1024, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        // The clear is part of the timed work, once per iteration. The painter is made again each
        // iteration and ends at the close of the loop body, so each iteration's painting is
        // complete when its time is taken.
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        pf::GraphicsContextScope scope(painter, true);
        for (const Shape& shape : shapes())
            renderer.render(shape);
    }
    state.SetItemsProcessed(state.iterations() * kObjects);
}

void BM_ArrowStroke(benchmark::State& state)
{
    PWArrowStroke arrow;
    arrow.setArrowHeadAtStart(PWArrowStroke::HeadCircle);
    // Argument 0 draws no dimensioning text and argument 1 draws it above the line; both have a
    // circle head at the start.
    arrow.setDimensioningLineOptions(state.range(0) ? PWArrowStroke::DimensionTextAbove : PWArrowStroke::DimensionNone);
    renderAll(state, arrow);
}
BENCHMARK(BM_ArrowStroke)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_ZigZagStroke(benchmark::State& state)
{
    PWZigZagStroke stroke;
    // Spread 0 against spread 4.
    stroke.setSpread(state.range(0));
    renderAll(state, stroke);
}
BENCHMARK(BM_ZigZagStroke)->Arg(0)->Arg(4)->Unit(benchmark::kMillisecond);

void BM_RoughStroke(benchmark::State& state)
{
    PWRoughStroke stroke;
    stroke.setRoughness(2.0);
    renderAll(state, stroke);
}
BENCHMARK(BM_RoughStroke)->Unit(benchmark::kMillisecond);

void BM_ZigZagFill(benchmark::State& state)
{
    PWZigZagFill fill;
    renderAll(state, fill);
}
BENCHMARK(BM_ZigZagFill)->Unit(benchmark::kMillisecond);

void BM_GradientFill(benchmark::State& state)
{
    PWGradientFill fill;
    fill.setGradientType(int(state.range(0)));
    fill.setAngleIsRelative(true);
    renderAll(state, fill);
}
BENCHMARK(BM_GradientFill)->Arg(PWGradientFill::Linear)->Arg(PWGradientFill::Radial)->Unit(benchmark::kMillisecond);

void BM_Hatching(benchmark::State& state)
{
    PWHatching hatching;
    hatching.setSpacing(4.0);
    // Wobblyness 0 against 1, with 4-point spacing.
    hatching.setWobblyness(double(state.range(0)));
    renderAll(state, hatching);
}
BENCHMARK(BM_Hatching)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_TilingFill(benchmark::State& state)
{
    PWTilingFill fill;
    // The PNG is encoded before the timed loop, so only drawing with the tiling fill is timed.
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    motif().save(&buffer, "PNG");
    fill.setImageData(png);
    renderAll(state, fill);
}
BENCHMARK(BM_TilingFill)->Unit(benchmark::kMillisecond);

void BM_PathDecorator(benchmark::State& state)
{
    PWPathDecorator decorator(motif());
    decorator.setInterval(10.0);
    decorator.setScaleRandomness(0.3);
    renderAll(state, decorator);
}
BENCHMARK(BM_PathDecorator)->Unit(benchmark::kMillisecond);

void BM_FillPattern(benchmark::State& state)
{
    PWFillPattern pattern(motif());
    pattern.setInterval(10.0);
    pattern.setMotifAngleRandomness(0.5);
    renderAll(state, pattern);
}
BENCHMARK(BM_FillPattern)->Unit(benchmark::kMillisecond);

void BM_ImageAdornment(benchmark::State& state)
{
    PWImageAdornment adornment(motif());
    adornment.setFittingOption(int(state.range(0)));
    adornment.setClipping(PWImageAdornment::kClipToPath);
    renderAll(state, adornment);
}
BENCHMARK(BM_ImageAdornment)
    ->Arg(PWImageAdornment::FitProportionally)
    ->Arg(PWImageAdornment::ScaleByFactor)
    ->Unit(benchmark::kMillisecond);

// A group of the class holding one fill.
template <class G>
void renderGroup(benchmark::State& state, G& group)
{
    // Each benchmark builds a fresh group, so this adds the group's only renderer; a blue fill
    // keeps the members' own cost small.
    group.addRenderer(std::make_shared<PWFill>(pf::Color::blue()));
    renderAll(state, group);
}

void BM_RepeatTransformGroup(benchmark::State& state)
{
    PWRepeatTransformGroup group;
    group.setDeltaAngle(0.2);
    group.setScaleX(0.9);
    group.setScaleY(0.9);
    // With a blend colour every repeat is drawn off screen to be tinted.
    if (state.range(0))
        group.setBlendColour(pf::Color::red());
    renderGroup(state, group);
}
BENCHMARK(BM_RepeatTransformGroup)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_GloomGroup(benchmark::State& state)
{
    PWGloomGroup group;
    // The argument selects glow or shadow.
    group.setType(int(state.range(0)));
    renderGroup(state, group);
}
BENCHMARK(BM_GloomGroup)->Arg(PWGloomGroup::GloomGlow)->Arg(PWGloomGroup::GloomShadow)->Unit(benchmark::kMillisecond);

void BM_BlurGroup(benchmark::State& state)
{
    PWCIFilterTypeBlurGroup group;
    group.setBlurType(int(state.range(0)));
    // Each of the four blur types is drawn with an angle of 30.
    group.setBlurAngle(30.0);
    renderGroup(state, group);
}
BENCHMARK(BM_BlurGroup)
    ->Arg(PWCIFilterTypeBlurGroup::BlurGaussian)
    ->Arg(PWCIFilterTypeBlurGroup::BlurBox)
    ->Arg(PWCIFilterTypeBlurGroup::BlurDisc)
    ->Arg(PWCIFilterTypeBlurGroup::BlurMotion)
    ->Unit(benchmark::kMillisecond);

void BM_CIFilterGroup(benchmark::State& state)
{
    PWCIFilterRastGroup group;
    // The filter is chosen by name.
    group.setFilterName(QStringLiteral("CIColorInvert"));
    renderGroup(state, group);
}
BENCHMARK(BM_CIFilterGroup)->Unit(benchmark::kMillisecond);

void BM_BlendGroup(benchmark::State& state)
{
    PWBlendGroup group;
    renderGroup(state, group);
}
BENCHMARK(BM_BlendGroup)->Unit(benchmark::kMillisecond);

void BM_QuartzBlendGroup(benchmark::State& state)
{
    PWQuartzBlendRastGroup group;
    renderGroup(state, group);
}
BENCHMARK(BM_QuartzBlendGroup)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Set before the application is constructed, so the platform plugin chosen needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
