/*
 * Google Benchmark measurements of the SVG importer on documents generated in memory, in three
 * stages: a whole import into a drawing, reading alone into an element tree, and parsing attribute
 * values from that tree. Each benchmark builds its input before the timed loop, so only the work
 * under test is measured. main selects Qt's offscreen platform and creates the QGuiApplication
 * before any benchmark runs.
 */
#include "frameworks/penwork/layers/PWDrawing.h"
#include "frameworks/penwork/svg/PWSVGElement.h"
#include "frameworks/penwork/svg/PWSVGImporter.h"
#include "frameworks/penwork/svg/PWSVGValueParsing.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QRandomGenerator>
#include <QString>

namespace {

// A document of `count` filled and stroked paths of a few curves each, in rows, half of them
// in groups with a transform and a class from the style sheet.
QByteArray documentWithPaths(int count)
{
    // The style sheet's class a gives every path its fill and stroke, so importing also has to
    // resolve a selector.
    QString body = QStringLiteral("<style>.a { fill: #c33; stroke: #333; stroke-width: 0.5 }</style>");
    for (int i = 0; i < count; ++i) {
        // Paths sit in rows of 100, 10 units apart: i = 234 gives x = 340, y = 20.
        const int x = (i % 100) * 10;
        const int y = (i / 100) * 10;
        const QString path =
            QStringLiteral("<path d=\"M%1 %2 c 2 -3 6 -3 8 0 s 0 6 -4 8 q -3 -2 -4 -8 z\" class=\"a\"/>").arg(x).arg(y);
        // Odd indices are wrapped in a group rotated about the path's own start point, so half the
        // paths carry a transform.
        if (i % 2)
            body += QStringLiteral("<g transform=\"rotate(10 %1 %2)\">%3</g>").arg(x).arg(y).arg(path);
        else
            body += path;
    }
    // The height covers every row plus one: 5000 paths give (50 + 1) * 10 = 510, while the last
    // path starts at y = 490.
    return QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"1000\" height=\"%1\">%2</svg>")
        .arg((count / 100 + 1) * 10)
        .arg(body)
        .toUtf8();
}

void BM_ImportPaths(benchmark::State& state)
{
    const QByteArray data = documentWithPaths(int(state.range(0)));
    for (auto _ : state) {
        auto drawing = PWSVGImporter::drawingWithSVGData(data);
        // SkipWithError marks the run as failed; DoNotOptimize still keeps the result alive so the
        // import is not optimized away.
        if (!drawing)
            state.SkipWithError("import failed");
        benchmark::DoNotOptimize(drawing);
    }
    // Items are paths and bytes are the document's size, so the report shows throughput for each.
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetBytesProcessed(state.iterations() * data.size());
}
BENCHMARK(BM_ImportPaths)->Arg(5000)->Unit(benchmark::kMillisecond);

// A document of `count` rectangles, ellipses and dashed polygons at random, each with its
// coordinates, colours and stroke written as attributes.
QByteArray documentWithShapes(int count)
{
    // A fixed seed of 5 generates the same document on every run, so timings can be compared
    // between runs.
    QRandomGenerator random(5);
    auto number = [&](double limit) { return QString::number(random.bounded(limit), 'g', 6); };
    // A 24-bit value is written as six zero-padded hex digits, so 0xabc becomes #000abc.
    auto colour = [&] { return QStringLiteral("#%1").arg(random.bounded(0x1000000), 6, 16, QLatin1Char('0')); };
    QString body;
    for (int i = 0; i < count; ++i) {
        // Shapes come in turn: rectangle, ellipse, then a six-point polygon.
        switch (i % 3) {
        case 0:
            body += QStringLiteral("<rect x=\"%1\" y=\"%2\" width=\"%3\" height=\"%4\" fill=\"%5\" stroke=\"%6\" "
                                   "stroke-width=\"1.5\"/>\n")
                        .arg(number(3000), number(2000), number(60), number(40), colour(), colour());
            break;
        case 1:
            body += QStringLiteral("<ellipse cx=\"%1\" cy=\"%2\" rx=\"%3\" ry=\"%4\" fill=\"%5\" stroke=\"%6\" "
                                   "stroke-width=\"2\"/>\n")
                        .arg(number(3000), number(2000), number(12), number(8), colour(), colour());
            break;
        default: {
            QString points;
            for (int k = 0; k < 6; ++k)
                points += number(3000) + u',' + number(2000) + u' ';
            body += QStringLiteral("<polygon points=\"%1\" fill=\"%2\" fill-opacity=\"0.55\" stroke=\"%3\" "
                                   "stroke-width=\"1\" stroke-dasharray=\"3 1.5\"/>\n")
                        .arg(points, colour(), colour());
        }
        }
    }
    return QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"3000\" height=\"2000\">\n%1</svg>")
        .arg(body)
        .toUtf8();
}

// Reading a document into its tree of elements, before anything is built from it.
void BM_ReadShapes(benchmark::State& state)
{
    const QByteArray data = documentWithShapes(int(state.range(0)));
    for (auto _ : state) {
        auto root = PWSVGDocumentReader::read(data, nullptr);
        if (!root)
            state.SkipWithError("reading failed");
        benchmark::DoNotOptimize(root);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetBytesProcessed(state.iterations() * data.size());
}
BENCHMARK(BM_ReadShapes)->Arg(10000)->Unit(benchmark::kMillisecond);

// Reading the values of those shapes: lengths, and the point lists of the polygons.
void BM_ReadShapeValues(benchmark::State& state)
{
    // The tree is read once, outside the loop, so only value parsing is timed.
    const auto root = PWSVGDocumentReader::read(documentWithShapes(int(state.range(0))), nullptr);
    if (!root) {
        state.SkipWithError("reading failed");
        return;
    }
    qint64 values = 0;
    for (auto _ : state) {
        // Only the root's direct children are visited, which are all the shapes here.
        for (const auto& element : root->children)
            for (const auto& [key, value] : element->attributes) {
                if (key == u"points")
                    benchmark::DoNotOptimize(pwsvg::parsePointList(value));
                else if (!value.startsWith(u'#'))
                    benchmark::DoNotOptimize(pwsvg::parseLength(value));
                ++values;
            }
    }
    // The count covers every attribute visited, skipped colours included, summed over all
    // iterations.
    state.SetItemsProcessed(values);
}
BENCHMARK(BM_ReadShapeValues)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // This is set before the application is constructed so no display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
