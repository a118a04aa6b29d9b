// Drawings whose renderers are set at the far ends of what the Style tab accepts, kept in the
// drawing documents' fuzz corpus (the "slow-zigzag-" files: zig-zag strokes of rounded peaks
// half a unit apart, laterally offset by 5 and by 1000 units). Each is opened from its file,
// drawn whole at its own size (as a window at 100 % shows it), and drawn zoomed in 8 times on
// the part around its first object (as a window zoomed in shows it).
#include <benchmark/benchmark.h>

#include "frameworks/penwork/archiving/PWDrawingArchiving.h"
#include "frameworks/penwork/drawables/PWDrawableObject.h"
#include "frameworks/penwork/layers/PWDrawing.h"
#include "frameworks/penwork/layers/PWObjectDrawingLayer.h"
#include "frameworks/penwork/output/PWRenderingOutput.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>

namespace {

QByteArray contentsOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void BM_Open(benchmark::State& state, const QString& path)
{
    const QByteArray data = contentsOf(path);
    for (auto _ : state) {
        pf::Error error;
        pf::Ref<PWDrawing> drawing = PWDrawingArchiving::drawingWithData(data, &error);
        if (!drawing) {
            state.SkipWithError(qPrintable(error.description()));
            break;
        }
        benchmark::DoNotOptimize(drawing.get());
        state.PauseTiming();
        drawing.reset();
        state.ResumeTiming();
    }
}

// Draws the drawing opened afresh, whole or zoomed in on its first object.
void BM_Draw(benchmark::State& state, const QString& path, double zoom)
{
    const QByteArray data = contentsOf(path);
    for (auto _ : state) {
        state.PauseTiming();
        pf::Ref<PWDrawing> drawing = PWDrawingArchiving::drawingWithData(data);
        if (!drawing) {
            state.SkipWithError("the drawing did not open");
            break;
        }
        QRectF shown(QPointF(), drawing->drawingSize());
        if (zoom != 1.0) {
            auto layer = std::dynamic_pointer_cast<PWObjectDrawingLayer>(
                drawing->firstLayerOfClass(PWObjectDrawingLayer::staticClass()));
            const QPointF centre = layer && !layer->objectList().isEmpty()
                ? layer->objectList().first()->bounds().center()
                : shown.center();
            shown = QRectF(0, 0, shown.width() / zoom, shown.height() / zoom);
            shown.moveCenter(centre);
        }
        const QSize pixels = (shown.size() * zoom).toSize();
        state.ResumeTiming();
        const QImage image = PWRenderingOutput::image(*drawing, shown, pixels, pf::Color::white());
        benchmark::DoNotOptimize(image.constBits());
        state.PauseTiming();
        drawing.reset();
        state.ResumeTiming();
    }
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    const QDir corpus(QStringLiteral(QUILLORY_DRAWING_CORPUS_DIR));
    for (const QString& name : corpus.entryList({QStringLiteral("slow-zigzag-*")}, QDir::Files, QDir::Name)) {
        const QString path = corpus.filePath(name);
        // Damaged ones are refused at once: nothing to time.
        if (!PWDrawingArchiving::drawingWithData(contentsOf(path)))
            continue;
        const std::string label = name.section(u'.', 0, 0).toStdString();
        benchmark::RegisterBenchmark(("Open/" + label).c_str(), BM_Open, path)->Unit(benchmark::kMillisecond);
        // Strokes keep the parallels they made for every drawing of the process: only the first
        // drawing of each is timed, as a drawing just opened is drawn.
        benchmark::RegisterBenchmark(("DrawWhole/" + label).c_str(), BM_Draw, path, 1.0)
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("DrawZoomed8/" + label).c_str(), BM_Draw, path, 8.0)
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
