// Drawing view redraws: the whole page, and the small area of one changed object, for views
// holding 1,000, 10,000 and 100,000 objects.
#include "frameworks/penwork/drawables/PWDrawableShape.h"
#include "frameworks/penwork/layers/PWDrawing.h"
#include "frameworks/penwork/layers/PWObjectDrawingLayer.h"
#include "frameworks/penwork/view/PWDrawingView.h"

#include <QApplication>
#include <QImage>
#include <QRandomGenerator>

#include <benchmark/benchmark.h>

namespace {

// Members are destroyed in reverse order: probe first, then the view, then the drawing. The probe
// is one object of the drawing whose bounds give the small area that the one-object redraw paints.
struct Fixture {
    pf::Ref<PWDrawing> drawing;
    std::unique_ptr<PWDrawingView> view;
    pf::Ref<PWDrawableObject> probe;
};

Fixture makeFixture(int count)
{
    // The view made below is then given this fixture's drawing with setDrawing.
    PWDrawingView::setShouldCreateAutomaticDrawing(false);
    Fixture f;
    f.drawing = PWDrawing::defaultDrawing();
    f.drawing->setDrawingSize(QSizeF(4000, 4000));
    auto layer = std::dynamic_pointer_cast<PWObjectDrawingLayer>(f.drawing->activeLayer());
    // Registration is off while the objects are added and back on before the view is made, so the
    // bulk add is not recorded as an undoable step.
    f.drawing->undoManager()->disableUndoRegistration();
    // Seed 7 gives the same layout for every size and every run. Each origin is below 3,950 and
    // each side is below 45, so every rectangle ends before 3,995 and stays inside the 4,000-point
    // page.
    QRandomGenerator random(7);
    PWObjectOwnerLayer::ObjectList objects;
    for (int i = 0; i < count; ++i) {
        const QRectF rect(random.bounded(3950.0), random.bounded(3950.0), 5 + random.bounded(40.0),
                          5 + random.bounded(40.0));
        objects.append(PWDrawableShape::drawableShapeWithRect(rect));
    }
    layer->addObjectsFromArray(objects);
    // The middle object of the list, for example object 500 of 1,000.
    f.probe = objects.at(count / 2);
    f.drawing->undoManager()->enableUndoRegistration();
    f.view = std::make_unique<PWDrawingView>();
    f.view->setDrawing(f.drawing);
    // The page at 800 x 800 pixels.
    f.view->setScale(0.2);
    return f;
}

void BM_FullRedraw(benchmark::State& state)
{
    Fixture f = makeFixture(int(state.range(0)));
    // The image is made once and reused, so allocating it is not timed.
    QImage image(f.view->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        f.view->render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_FullRedraw)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_OneObjectRedraw(benchmark::State& state)
{
    Fixture f = makeFixture(int(state.range(0)));
    QImage image(f.view->size(), QImage::Format_ARGB32_Premultiplied);
    // The probe's bounds in view pixels, rounded out and widened by 4 on each side: a 20 x 10
    // point object at scale 0.2 covers 4 x 2 pixels and gives a 12 x 10 pixel area.
    const QRect area = f.view->convertRectFromDrawing(f.probe->bounds()).toAlignedRect().adjusted(-4, -4, 4, 4);
    for (auto _ : state) {
        // Only the area is drawn, at the same place in the image.
        f.view->render(&image, area.topLeft(), QRegion(area));
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_OneObjectRedraw)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
