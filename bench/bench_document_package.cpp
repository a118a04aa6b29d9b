// Saving and reopening a document package against saving and reading the drawing archive it
// holds: the package (auxiliary archive, thumbnail, window and export state) should add little.
#include "app/RVCartavelDocument.h"
#include "frameworks/penwork/archiving/PWDrawingArchiving.h"
#include "frameworks/penwork/drawables/PWDrawableShape.h"
#include "frameworks/penwork/layers/PWObjectDrawingLayer.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/FileWrapper.h"
#include "platform/ui/DocumentController.h"

#include <QApplication>
#include <QDir>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// Builds an untitled document of the native type with a 4000 x 4000 drawing and count random
// rectangles on its active object layer.
pf::Ref<RVCartavelDocument> makeDocument(int count)
{
    // One controller for the process, made on the first call, so document types are registered
    // once and later calls reuse it.
    static pf::Ref<pf::DocumentController> controller = [] {
        auto made = std::make_shared<pf::DocumentController>();
        RVCartavelDocument::registerDocumentTypes(*made);
        return made;
    }();
    auto document = std::dynamic_pointer_cast<RVCartavelDocument>(
        controller->makeUntitledDocumentOfType(RVCartavelDocument::kNativeType, nullptr));
    pf::Ref<PWDrawing> drawing = document->drawing();
    drawing->setDrawingSize(QSizeF(4000, 4000));
    auto layer = std::dynamic_pointer_cast<PWObjectDrawingLayer>(
        drawing->activeLayerOfClass(PWObjectDrawingLayer::staticClass()));
    // Undo registration is off while the objects are added and back on afterwards, so the
    // insertions are not registered for undo.
    drawing->undoManager()->disableUndoRegistration();
    // The fixed seed gives every benchmark and every run the same rectangles. Origins fall in 0 to
    // 3950 and sizes in 5 to 45, so 3950 + 45 = 3995 keeps each one inside the page.
    QRandomGenerator random(7);
    PWObjectOwnerLayer::ObjectList objects;
    for (int i = 0; i < count; ++i)
        objects.append(PWDrawableShape::drawableShapeWithRect(QRectF(
            random.bounded(3950.0), random.bounded(3950.0), 5 + random.bounded(40.0), 5 + random.bounded(40.0))));
    layer->addObjectsFromArray(objects);
    drawing->undoManager()->enableUndoRegistration();
    return document;
}

// One temporary folder for the process, made on the first call. Each benchmark uses its own file
// name inside it.
QString scratch(const QString& name)
{
    static QTemporaryDir folder;
    return QDir(folder.path()).filePath(name);
}

// Baseline: encodes the drawing alone and writes it atomically, for comparison with
// BM_SavePackage.
void BM_SaveDrawingArchive(benchmark::State& state)
{
    pf::Ref<RVCartavelDocument> document = makeDocument(int(state.range(0)));
    const QString path = scratch(QStringLiteral("plain.drawing"));
    for (auto _ : state) {
        const QByteArray data = PWDrawingArchiving::dataWithDrawing(document->drawing());
        pf::writeDataAtomically(data, path);
    }
}

// Builds the whole package wrapper on every iteration and writes it, so the gap to the baseline is
// the package's own cost.
void BM_SavePackage(benchmark::State& state)
{
    pf::Ref<RVCartavelDocument> document = makeDocument(int(state.range(0)));
    const QString path = scratch(QStringLiteral("package.qlry"));
    for (auto _ : state) {
        pf::FileWrapperRef package = document->fileWrapperOfType(RVCartavelDocument::kNativeType, nullptr);
        package->writeToPath(path);
    }
}

void BM_OpenDrawingArchive(benchmark::State& state)
{
    pf::Ref<RVCartavelDocument> document = makeDocument(int(state.range(0)));
    const QString path = scratch(QStringLiteral("open.drawing"));
    // The archive is written once before timing, so the loop measures reading and decoding.
    pf::writeDataAtomically(PWDrawingArchiving::dataWithDrawing(document->drawing()), path);
    for (auto _ : state) {
        auto drawing = PWDrawingArchiving::drawingWithData(pf::readData(path));
        benchmark::DoNotOptimize(drawing.get());
    }
}

void BM_OpenPackage(benchmark::State& state)
{
    pf::Ref<RVCartavelDocument> document = makeDocument(int(state.range(0)));
    const QString path = scratch(QStringLiteral("open.qlry"));
    document->fileWrapperOfType(RVCartavelDocument::kNativeType, nullptr)->writeToPath(path);
    for (auto _ : state) {
        // A fresh document on each iteration keeps one read's state from carrying into the next.
        RVCartavelDocument reader;
        pf::FileWrapperRef wrapper = pf::FileWrapper::readFromPath(path);
        benchmark::DoNotOptimize(reader.readFromFileWrapper(*wrapper, RVCartavelDocument::kNativeType, nullptr));
    }
}

// All four benchmarks use 100,000 objects and report in milliseconds.
BENCHMARK(BM_SaveDrawingArchive)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SavePackage)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenDrawingArchive)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenPackage)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // The offscreen platform must be set before the application object is constructed, because Qt
    // chooses its platform then. Test mode sends standard paths to test locations.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QStandardPaths::setTestModeEnabled(true);
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
