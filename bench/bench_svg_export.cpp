// SVG import and PNG export, side by side with rsvg-convert.
//
//   bench_svg_export FILE WIDTH HEIGHT OUTPUT
//       imports FILE through the SVG importer, writes it as a WIDTH x HEIGHT PNG through the
//       bitmap output, and prints the time of each phase and the peak memory.
//   bench_svg_export [--rounds N]
//       makes nine inputs (10,000 and 100,000 random filled and stroked shapes, as many again
//       with a third of them translucent dashed polygons, forty long
//       roads drawn as a casing under a line, forty roads tangled in small areas with the line's
//       joins mitred and again with them round, 1,000 shapes
//       each blurred by a filter, and one blur of deviation 50 over the whole page), and a political world map of
//       5,120 detailed country outlines with borders thinner than a pixel (see BenchMapPage.h) exported 512 and
//       2048 pixels wide, and times this program against rsvg-convert on each, and against resvg where its Node
//       binding is installed (scripts/install-deps puts it in bench/resvg), in turn, as whole processes: wall and
//       CPU time and peak resident memory. Each page's last exports are held against the peers' by the
//       fidelity rule: the share of pixels where a channel lies more than 48 of 255 apart, to stay under 0.5 %.
//   bench_svg_export --maps [--rounds N]
//       the same on the map alone.
//   bench_svg_export --held-out
//       the same on three pages of those kinds drawn apart from them (other seeds and mixes:
//       10,000 and 100,000 rectangles, ellipses and translucent dashed polygons at random, and
//       thirty long cased roads), to check that figures got on the nine hold on others.
//   bench_svg_export --write-inputs FOLDER
//   bench_svg_export --write-held-out-inputs FOLDER
//       writes those inputs (or the three) to FOLDER, for profiling one of them.
//   bench_svg_export --compare BEFORE.png AFTER.png
//       prints how far the pixels of two exports lie apart: the largest move of a channel, and
//       how many pixels moved at all, by more than 2 of 255 and by more than the fidelity rule's 48.
#include "BenchMapPage.h"
#include "BenchProcess.h"

#include "frameworks/penwork/layers/PWDrawing.h"
#include "frameworks/penwork/output/PWRenderingOutput.h"
#include "frameworks/penwork/svg/PWSVGImporter.h"

#include "platform/foundation/UserNamedFolders.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

namespace {

using bench::median;
using bench::peakMegabytes;
using bench::Run;
using bench::runProcess;

constexpr int kWidth = 3000;
constexpr int kHeight = 2000;

// ---- One import and export ------------------------------------------------------------------

// The resident memory now, in MiB.
double residentMegabytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toDouble() * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0) : 0;
}

// The CPU time this process has spent so far (all its threads, user and system), in ms.
double cpuMilliseconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3
        + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

int importAndExport(const QString& input, int width, int height, const QString& output)
{
    const double startCpu = cpuMilliseconds();
    QElapsedTimer clock;
    clock.start();
    pf::Error error;
    pf::Ref<PWDrawing> drawing = PWSVGImporter::drawingWithContentsOfSVGFile(input, &error);
    if (!drawing) {
        std::fprintf(stderr, "bench_svg_export: %s\n", qPrintable(error.localizedDescription()));
        return 1;
    }
    const double importMs = clock.nsecsElapsed() / 1e6;
    rusage imported{};
    getrusage(RUSAGE_SELF, &imported);
    const double importedMegabytes = residentMegabytes();
    const double importedCpu = cpuMilliseconds();

    clock.restart();
    const QByteArray png =
        PWRenderingOutput::imageDataWithFormat(*drawing, int(pf::BitmapFileType::PNG), {}, {}, pf::ImageColorModel::RGB,
                                               QRectF(), QSize(width, height), pf::Color(), &error);
    if (png.isEmpty()) {
        std::fprintf(stderr, "bench_svg_export: %s\n", qPrintable(error.localizedDescription()));
        return 1;
    }
    const double exportMs = clock.nsecsElapsed() / 1e6;
    const double exportCpuMs = cpuMilliseconds() - importedCpu;

    clock.restart();
    QSaveFile file(output);
    if (!file.open(QIODevice::WriteOnly) || file.write(png) != png.size() || !file.commit()) {
        std::fprintf(stderr, "bench_svg_export: %s: %s\n", qPrintable(output), qPrintable(file.errorString()));
        return 1;
    }
    const double writeMs = clock.nsecsElapsed() / 1e6;

    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // Letting the drawing go is part of every run's cost as a whole process.
    const double heldCpu = cpuMilliseconds();
    drawing.reset();
    const double freeCpuMs = cpuMilliseconds() - heldCpu;
    std::printf("import_ms %.1f import_cpu_ms %.1f export_ms %.1f export_cpu_ms %.1f write_ms %.1f free_cpu_ms %.1f "
                "import_peak_mb %.1f imported_mb %.1f peak_mb %.1f png_bytes %lld\n",
                importMs, importedCpu - startCpu, exportMs, exportCpuMs, writeMs, freeCpuMs, peakMegabytes(imported),
                importedMegabytes, peakMegabytes(usage), static_cast<long long>(png.size()));
    return 0;
}

// ---- Inputs ---------------------------------------------------------------------------------

QString colour(QRandomGenerator& random)
{
    return QStringLiteral("#%1").arg(random.bounded(0x1000000), 6, 16, QLatin1Char('0'));
}

// `count` filled and stroked shapes of every kind at random over the page; one in five
// polygons is dashed.
QByteArray shapesDocument(int count)
{
    QRandomGenerator random(count);
    QByteArray svg;
    QTextStream out(&svg);
    out << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << kWidth << "\" height=\"" << kHeight << "\">\n";
    for (int i = 0; i < count; ++i) {
        const double x = random.bounded(double(kWidth));
        const double y = random.bounded(double(kHeight));
        const double size = 4.0 + random.bounded(60.0);
        const QString paint = QStringLiteral("fill=\"%1\" stroke=\"%2\" stroke-width=\"%3\"")
                                  .arg(colour(random), colour(random))
                                  .arg(0.5 + random.bounded(3.0), 0, 'f', 2);
        switch (random.bounded(5)) {
        case 0:
            out << "<rect x=\"" << x << "\" y=\"" << y << "\" width=\"" << size << "\" height=\"" << size * 0.6 << "\" "
                << paint << "/>\n";
            break;
        case 1:
            out << "<circle cx=\"" << x << "\" cy=\"" << y << "\" r=\"" << size / 2 << "\" " << paint << "/>\n";
            break;
        case 2:
            out << "<ellipse cx=\"" << x << "\" cy=\"" << y << "\" rx=\"" << size / 2 << "\" ry=\"" << size / 3 << "\" "
                << paint << "/>\n";
            break;
        case 3: {
            out << "<polygon points=\"";
            const int corners = 3 + random.bounded(6);
            for (int k = 0; k < corners; ++k) {
                const double angle = 2 * M_PI * k / corners;
                const double radius = size / 2 * (0.5 + random.bounded(0.5));
                out << x + radius * std::cos(angle) << ',' << y + radius * std::sin(angle) << ' ';
            }
            out << "\" " << paint;
            if (i % 5 == 0)
                out << " stroke-dasharray=\"4 2\"";
            out << "/>\n";
            break;
        }
        default:
            out << "<path d=\"M" << x << ' ' << y << " c " << size / 3 << ' ' << -size / 2 << ' ' << size << ' '
                << -size / 2 << ' ' << size << " 0 s " << -size / 4 << ' ' << size / 2 << ' ' << -size / 2 << ' '
                << size / 2 << " z\" " << paint << "/>\n";
        }
    }
    out << "</svg>\n";
    out.flush();
    return svg;
}

// How a page of rectangles, ellipses and translucent dashed polygons is drawn: its random
// numbers' seed, whether the kinds come in turn or at random in the proportions given, the
// polygons' corners (so many, or three up to so many at random), fill opacity and dashes.
struct DashedMix {
    quint32 seed = 0;
    bool inTurn = true;
    int rectangles = 1;
    int ellipses = 1;
    int polygons = 1;
    int corners = 6;
    bool randomCorners = false;
    const char* fillOpacity = "0.7";
    const char* dashes = "4 2";
};

// `count` rectangles, ellipses and closed polygons at random over the page; every polygon is
// translucent with a dashed 1-unit stroke, the mix on which the bands once handed each fill to
// other threads one small piece at a time. The bench's own pages take the kinds in turn and
// six-point polygons.
QByteArray translucentDashedShapesDocument(int count, const DashedMix& mix)
{
    QRandomGenerator random(mix.seed);
    QByteArray svg;
    QTextStream out(&svg);
    out << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << kWidth << "\" height=\"" << kHeight << "\">\n";
    for (int i = 0; i < count; ++i) {
        const double x = random.bounded(double(kWidth));
        const double y = random.bounded(double(kHeight));
        const double size = 4.0 + random.bounded(60.0);
        const QString fill = colour(random);
        const QString stroke = colour(random);
        int kind = i % 3;
        if (!mix.inTurn) {
            const int pick = random.bounded(mix.rectangles + mix.ellipses + mix.polygons);
            kind = pick < mix.rectangles ? 0 : pick < mix.rectangles + mix.ellipses ? 1 : 2;
        }
        switch (kind) {
        case 0:
            out << "<rect x=\"" << x << "\" y=\"" << y << "\" width=\"" << size << "\" height=\"" << size * 0.7
                << "\" fill=\"" << fill << "\" stroke=\"" << stroke << "\" stroke-width=\"1.5\"/>\n";
            break;
        case 1:
            out << "<ellipse cx=\"" << x << "\" cy=\"" << y << "\" rx=\"" << size / 2 << "\" ry=\"" << size / 3
                << "\" fill=\"" << fill << "\" stroke=\"" << stroke << "\" stroke-width=\"2\"/>\n";
            break;
        default: {
            out << "<polygon points=\"";
            const int corners = mix.randomCorners ? 3 + random.bounded(mix.corners - 2) : mix.corners;
            for (int k = 0; k < corners; ++k) {
                const double angle = 2 * M_PI * k / corners;
                const double radius = size / 2 * (0.5 + random.bounded(0.5));
                out << x + radius * std::cos(angle) << ',' << y + radius * std::sin(angle) << ' ';
            }
            out << "\" fill=\"" << fill << "\" fill-opacity=\"" << mix.fillOpacity << "\" stroke=\"" << stroke
                << "\" stroke-width=\"1\" stroke-dasharray=\"" << mix.dashes << "\"/>\n";
        }
        }
    }
    out << "</svg>\n";
    out.flush();
    return svg;
}

// How a page of cased roads is drawn: its seed, how many roads of how many cubic segments, and
// the widths and colours of the casing and of the line on it.
struct RoadsMix {
    quint32 seed = 40;
    int roads = 40;
    int segments = 1700;
    const char* casingColour = "#4a4a4a";
    const char* casingWidth = "9";
    const char* lineColour = "#ffd27f";
    const char* lineWidth = "6";
};

// Roads that wander over the page, each drawn twice: a wide dark casing with round joins under a
// narrower light line. The bench's own page has forty of 1,700 segments each.
QByteArray roadsDocument(const RoadsMix& mix = {})
{
    QRandomGenerator random(mix.seed);
    QByteArray svg;
    QTextStream out(&svg);
    out << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << kWidth << "\" height=\"" << kHeight << "\">\n";
    for (int road = 0; road < mix.roads; ++road) {
        QString data;
        QTextStream d(&data);
        double x = random.bounded(double(kWidth));
        double y = random.bounded(double(kHeight));
        double heading = random.bounded(2 * M_PI);
        d << 'M' << x << ' ' << y;
        for (int segment = 0; segment < mix.segments; ++segment) {
            heading += random.bounded(0.8) - 0.4;
            const double step = 6.0 + random.bounded(6.0);
            double nx = x + step * std::cos(heading);
            double ny = y + step * std::sin(heading);
            // Turn back at the page's edge.
            if (nx < 0 || nx > kWidth || ny < 0 || ny > kHeight) {
                heading += M_PI;
                nx = x + step * std::cos(heading);
                ny = y + step * std::sin(heading);
            }
            d << " C " << x + (nx - x) / 3 + random.bounded(2.0) - 1 << ' ' << y + (ny - y) / 3 << ' '
              << x + 2 * (nx - x) / 3 << ' ' << y + 2 * (ny - y) / 3 + random.bounded(2.0) - 1 << ' ' << nx << ' '
              << ny;
            x = nx;
            y = ny;
        }
        d.flush();
        out << "<path d=\"" << data << "\" fill=\"none\" stroke=\"" << mix.casingColour << "\" stroke-width=\""
            << mix.casingWidth << "\" stroke-linejoin=\"round\" stroke-linecap=\"round\"/>\n";
        out << "<path d=\"" << data << "\" fill=\"none\" stroke=\"" << mix.lineColour << "\" stroke-width=\""
            << mix.lineWidth << "\" stroke-linejoin=\"round\" stroke-linecap=\"round\"/>\n";
    }
    out << "</svg>\n";
    out.flush();
    return svg;
}

// Forty roads that wander in a small area: random walks of 1,666 cubic segments each, turning
// any way at every step and crossing themselves over and over, their control points jittered by
// a few units; a dark casing with round joins under a light line with the default miter joins,
// or round joins too where `roundLine` says so.
QByteArray tangledRoadsDocument(bool roundLine)
{
    QRandomGenerator random(1666);
    QByteArray svg;
    QTextStream out(&svg);
    out << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << kWidth << "\" height=\"" << kHeight << "\">\n";
    const auto jitter = [&random] { return random.bounded(6.0) - 3.0; };
    for (int road = 0; road < 40; ++road) {
        QString data;
        QTextStream d(&data);
        double x = 200 + random.bounded(double(kWidth - 400));
        double y = 200 + random.bounded(double(kHeight - 400));
        d << 'M' << x << ' ' << y;
        for (int segment = 0; segment < 1666; ++segment) {
            const double heading = random.bounded(2 * M_PI);
            const double step = 4.0 + random.bounded(8.0);
            const double nx = std::clamp(x + step * std::cos(heading), 0.0, double(kWidth));
            const double ny = std::clamp(y + step * std::sin(heading), 0.0, double(kHeight));
            d << " C " << x + (nx - x) / 3 + jitter() << ' ' << y + (ny - y) / 3 + jitter() << ' '
              << x + 2 * (nx - x) / 3 + jitter() << ' ' << y + 2 * (ny - y) / 3 + jitter() << ' ' << nx << ' ' << ny;
            x = nx;
            y = ny;
        }
        d.flush();
        out << "<path d=\"" << data
            << "\" fill=\"none\" stroke=\"#3a3a3a\" stroke-width=\"6\" stroke-linejoin=\"round\"/>\n";
        out << "<path d=\"" << data << "\" fill=\"none\" stroke=\"#f4e7c0\" stroke-width=\"4\""
            << (roundLine ? " stroke-linejoin=\"round\"" : "") << "/>\n";
    }
    out << "</svg>\n";
    out.flush();
    return svg;
}

// A thousand random shapes, each drawn through one of five blurs (deviations 1 to 9) as
// drawing programs write glows and soft shadows.
QByteArray blurredShapesDocument()
{
    QRandomGenerator random(1000);
    QByteArray svg;
    QTextStream out(&svg);
    out << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << kWidth << "\" height=\"" << kHeight << "\">\n";
    for (int f = 0; f < 5; ++f)
        out << "<filter id=\"blur" << f << "\"><feGaussianBlur stdDeviation=\"" << 1 + 2 * f << "\"/></filter>\n";
    for (int i = 0; i < 1000; ++i) {
        const double x = random.bounded(double(kWidth));
        const double y = random.bounded(double(kHeight));
        const double size = 10.0 + random.bounded(80.0);
        const QString paint =
            QStringLiteral("fill=\"%1\" filter=\"url(#blur%2)\"").arg(colour(random)).arg(random.bounded(5));
        if (i % 2 == 0)
            out << "<circle cx=\"" << x << "\" cy=\"" << y << "\" r=\"" << size / 2 << "\" " << paint << "/>\n";
        else
            out << "<rect x=\"" << x << "\" y=\"" << y << "\" width=\"" << size << "\" height=\"" << size * 0.7 << "\" "
                << paint << "/>\n";
    }
    out << "</svg>\n";
    out.flush();
    return svg;
}

// One blur of deviation 50 over a picture the size of the page.
QByteArray pageBlurDocument()
{
    QByteArray svg;
    QTextStream out(&svg);
    out << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << kWidth << "\" height=\"" << kHeight << "\">\n"
        << "<filter id=\"soft\" filterUnits=\"userSpaceOnUse\" x=\"0\" y=\"0\" width=\"" << kWidth << "\" height=\""
        << kHeight << "\"><feGaussianBlur stdDeviation=\"50\"/></filter>\n<g filter=\"url(#soft)\">\n";
    for (int row = 0; row < 10; ++row)
        for (int column = 0; column < 15; ++column)
            out << "<rect x=\"" << column * 200 + 40 << "\" y=\"" << row * 200 + 40
                << "\" width=\"120\" height=\"120\" fill=\"" << ((row + column) % 2 ? "#2e8b57" : "#ff8c00")
                << "\"/>\n";
    out << "</g>\n</svg>\n";
    out.flush();
    return svg;
}

// ---- Side by side ---------------------------------------------------------------------------

// The number after `key` in a line this program printed for one import and export.
double figure(const QByteArray& output, const char* key)
{
    const QList<QByteArray> words = output.simplified().split(' ');
    for (qsizetype i = 0; i + 1 < words.size(); ++i)
        if (words[i] == key)
            return words[i + 1].toDouble();
    return 0;
}

// How far two images' pixels lie apart, each pixel by its channel that moved most.
struct PixelDifference {
    int largest = 0;
    QPoint worst;
    qint64 moved = 0;
    qint64 overTwo = 0;
    qint64 overFidelity = 0; // by more than the fidelity rule's 48 of 255
    double pixels = 0;

    double percentOverFidelity() const { return 100.0 * double(overFidelity) / pixels; }
};

constexpr int kFidelityChannelTolerance = 48;

std::optional<PixelDifference> pixelDifference(const QString& beforePath, const QString& afterPath)
{
    const QImage before = QImage(beforePath).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage after = QImage(afterPath).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (before.isNull() || after.isNull() || before.size() != after.size())
        return std::nullopt;
    PixelDifference difference;
    for (int y = 0; y < before.height(); ++y) {
        const auto* a = reinterpret_cast<const QRgb*>(before.constScanLine(y));
        const auto* b = reinterpret_cast<const QRgb*>(after.constScanLine(y));
        for (int x = 0; x < before.width(); ++x) {
            const int most = std::max({std::abs(qRed(a[x]) - qRed(b[x])), std::abs(qGreen(a[x]) - qGreen(b[x])),
                                       std::abs(qBlue(a[x]) - qBlue(b[x])), std::abs(qAlpha(a[x]) - qAlpha(b[x]))});
            if (most > difference.largest) {
                difference.largest = most;
                difference.worst = QPoint(x, y);
            }
            difference.moved += most > 0;
            difference.overTwo += most > 2;
            difference.overFidelity += most > kFidelityChannelTolerance;
        }
    }
    difference.pixels = double(before.width()) * before.height();
    return difference;
}

struct Comparison {
    QString name;
    double importMs = 0;
};

// The resvg renderer through its Node binding, where both are installed.
QStringList resvgCommand(const QString& input, int width, const QString& output)
{
    const QString script = QStringLiteral(QUILLORY_RESVG_SCRIPT);
    const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
    const QString module = QFileInfo(script).absolutePath() + QStringLiteral("/node_modules/@resvg/resvg-js");
    if (node.isEmpty() || !QFileInfo::exists(script) || !QFileInfo::exists(module))
        return {};
    return {node, script, input, QString::number(width), output};
}

std::optional<Comparison> compare(const QString& name, const QString& input, QSize size, const QString& folder,
                                  int rounds)
{
    const QString self = QCoreApplication::applicationFilePath();
    const QString width = QString::number(size.width());
    const QString height = QString::number(size.height());
    const QString outputs[] = {folder + QStringLiteral("/ours.png"), folder + QStringLiteral("/rsvg.png"),
                               folder + QStringLiteral("/resvg.png")};
    const QStringList commands[] = {
        {self, input, width, height, outputs[0]},
        {QStringLiteral("rsvg-convert"), QStringLiteral("-w"), width, QStringLiteral("-h"), height,
         QStringLiteral("-f"), QStringLiteral("png"), QStringLiteral("-o"), outputs[1], input},
        resvgCommand(input, size.width(), outputs[2]),
    };
    const char* names[] = {"the framework", "rsvg-convert", "resvg"};
    const int programs = commands[2].isEmpty() ? 2 : 3;
    std::vector<double> wall[3], cpu[3], sys[3], peak[3], ratios[3], imports;
    // Where the framework's CPU time goes: importing, exporting, letting the drawing go.
    const char* phases[] = {"import_cpu_ms", "export_cpu_ms", "free_cpu_ms"};
    std::vector<double> phaseCpu[3];
    // One warm-up of each, then each in turn, so that drift in the machine's speed hits all.
    for (int round = -1; round < rounds; ++round) {
        std::optional<Run> runs[3];
        for (int p = 0; p < programs; ++p) {
            runs[p] = runProcess(commands[p]);
            if (!runs[p]) {
                std::fprintf(stderr, "bench_svg_export: %s failed on %s\n", names[p], qPrintable(name));
                return std::nullopt;
            }
        }
        if (round < 0)
            continue;
        for (int p = 0; p < programs; ++p) {
            wall[p].push_back(runs[p]->wallSeconds);
            cpu[p].push_back(runs[p]->cpuSeconds);
            sys[p].push_back(runs[p]->systemSeconds);
            peak[p].push_back(runs[p]->peakMegabytes);
            ratios[p].push_back(runs[0]->wallSeconds / runs[p]->wallSeconds);
        }
        imports.push_back(figure(runs[0]->output, "import_ms"));
        for (int i = 0; i < 3; ++i)
            phaseCpu[i].push_back(figure(runs[0]->output, phases[i]) / 1e3);
    }
    for (int p = 0; p < programs; ++p)
        std::printf("%-14s %-14s %9.3f %9.3f %9.3f %9.1f   %7.2f\n", p == 0 ? qPrintable(name) : "",
                    names[p] + (p == 0 ? 4 : 0), median(wall[p]), median(cpu[p]), median(sys[p]), median(peak[p]),
                    median(ratios[p]));
    std::printf("%-14s %-14s cpu s: import %.3f, export %.3f, freeing %.3f\n", "", "  of which", median(phaseCpu[0]),
                median(phaseCpu[1]), median(phaseCpu[2]));
    std::printf("%-14s %-14s", "", "  fidelity");
    for (int p = 1; p < programs; ++p) {
        const std::optional<PixelDifference> apart = pixelDifference(outputs[0], outputs[p]);
        if (apart)
            std::printf(" %.3f %% of pixels apart from %s's%s", apart->percentOverFidelity(), names[p],
                        apart->percentOverFidelity() < 0.5 ? "" : " (over 0.5 %)");
        else
            std::printf(" %s's image differs in size", names[p]);
    }
    std::printf("\n");
    std::fflush(stdout);
    return Comparison{name, median(imports)};
}

struct Input {
    QString name;
    QByteArray data;
    int width = kWidth; // the export's size in pixels
    int height = kHeight;
};

// The map exported whole at two sizes: 512 pixels wide, where its 0.4-unit borders are 0.04
// pixels wide, and 2048.
std::vector<Input> mapInputs()
{
    const QByteArray map = bench::worldMapDocument();
    const auto heightFor = [](int width) {
        return int(std::lround(double(width) * bench::MapPage::kHeight / bench::MapPage::kWidth));
    };
    return {{QStringLiteral("world-map-512"), map, 512, heightFor(512)},
            {QStringLiteral("world-map-2048"), map, 2048, heightFor(2048)}};
}

std::vector<Input> benchmarkInputs()
{
    return {{QStringLiteral("shapes-10k"), shapesDocument(10000)},
            {QStringLiteral("shapes-100k"), shapesDocument(100000)},
            {QStringLiteral("dashed-10k"), translucentDashedShapesDocument(10000, {.seed = 10001})},
            {QStringLiteral("dashed-100k"), translucentDashedShapesDocument(100000, {.seed = 100001})},
            {QStringLiteral("roads-40"), roadsDocument()},
            {QStringLiteral("tangled-roads-40"), tangledRoadsDocument(false)},
            {QStringLiteral("tangled-round-roads-40"), tangledRoadsDocument(true)},
            {QStringLiteral("blurred-1k"), blurredShapesDocument()},
            {QStringLiteral("page-blur-50"), pageBlurDocument()}};
}

std::vector<Input> allBenchmarkInputs()
{
    std::vector<Input> inputs = benchmarkInputs();
    for (Input& map : mapInputs())
        inputs.push_back(std::move(map));
    return inputs;
}

// Pages of the same kinds drawn apart from the bench's own, for checking that a change made
// while watching those holds on pages it was not tuned on: other seeds, the kinds of shape at
// random (two rectangles, two ellipses and three polygons in seven) with polygons of three to
// eight corners, fainter and otherwise dashed, and thirty longer roads with wider casings.
std::vector<Input> heldOutInputs()
{
    const auto mixed = [](int count) {
        DashedMix mix;
        mix.seed = 7919 + quint32(count);
        mix.inTurn = false;
        mix.rectangles = 2;
        mix.ellipses = 2;
        mix.polygons = 3;
        mix.corners = 8;
        mix.randomCorners = true;
        mix.fillOpacity = "0.55";
        mix.dashes = "3 1.5";
        return translucentDashedShapesDocument(count, mix);
    };
    return {{QStringLiteral("mixed-10k"), mixed(10000)},
            {QStringLiteral("mixed-100k"), mixed(100000)},
            {QStringLiteral("cased-roads-30"), roadsDocument({2027, 30, 2600, "#3d4450", "11", "#f2f0e6", "7"})}};
}

bool writeFile(const QString& path, const QByteArray& data)
{
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly) && file.write(data) == data.size() && file.commit())
        return true;
    std::fprintf(stderr, "bench_svg_export: cannot write %s: %s\n", qPrintable(path), qPrintable(file.errorString()));
    return false;
}

int writeInputs(const std::vector<Input>& inputs, const QString& folder)
{
    for (const Input& input : inputs)
        if (!writeFile(folder + u'/' + input.name + QStringLiteral(".svg"), input.data))
            return 1;
    return 0;
}

int comparePixels(const QString& beforePath, const QString& afterPath)
{
    const std::optional<PixelDifference> d = pixelDifference(beforePath, afterPath);
    if (!d) {
        std::fprintf(stderr, "bench_svg_export: the two images cannot be read or differ in size\n");
        return 1;
    }
    std::printf("largest %d (at %d, %d) moved %.3f %% over_two %.4f %% (%lld pixels) over_%d %.4f %%\n", d->largest,
                d->worst.x(), d->worst.y(), 100.0 * double(d->moved) / d->pixels,
                100.0 * double(d->overTwo) / d->pixels, static_cast<long long>(d->overTwo), kFidelityChannelTolerance,
                d->percentOverFidelity());
    return 0;
}

int compareWithRsvg(const std::vector<Input>& inputs, int rounds)
{
    if (QStandardPaths::findExecutable(QStringLiteral("rsvg-convert")).isEmpty()) {
        std::fprintf(stderr,
                     "bench_svg_export: rsvg-convert is not installed (Debian's librsvg2-bin; "
                     "scripts/install-deps installs it)\n");
        return 1;
    }
    QTemporaryDir folder;
    if (!folder.isValid()) {
        std::fprintf(stderr, "bench_svg_export: no temporary folder: %s\n", qPrintable(folder.errorString()));
        return 1;
    }
    std::printf("SVG import + PNG export (%d x %d but where named) against rsvg-convert%s, %d rounds, medians; ratio "
                "is our wall time over the program's, run by run\n",
                kWidth, kHeight, resvgCommand(QString(), kWidth, QString()).isEmpty() ? "" : " and resvg", rounds);
    std::printf("%-14s %-14s %9s %9s %9s %9s   %7s\n", "input", "program", "wall s", "cpu s", "of it sys", "peak MB",
                "ratio");
    std::vector<Comparison> results;
    for (const Input& input : inputs) {
        const QString path = folder.filePath(input.name + QStringLiteral(".svg"));
        if (!writeFile(path, input.data))
            return 1;
        const std::optional<Comparison> result =
            compare(input.name, path, QSize(input.width, input.height), folder.path(), rounds);
        if (!result)
            return 1;
        results.push_back(*result);
    }
    if (results.size() > 1 && results[0].name == u"shapes-10k" && results[1].name == u"shapes-100k"
        && results[0].importMs > 0)
        std::printf("import, 100k shapes against 10k: %.2f x the time for 10 x the objects\n",
                    results[1].importMs / results[0].importMs);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    if (arguments.size() == 5) {
        bool okWidth = false;
        bool okHeight = false;
        const int width = arguments[2].toInt(&okWidth);
        const int height = arguments[3].toInt(&okHeight);
        if (!okWidth || !okHeight || width <= 0 || height <= 0) {
            std::fprintf(stderr, "bench_svg_export: the width and height must be positive whole numbers\n");
            return 2;
        }
        // The file is opened from the command line, as the program opens it: pictures it
        // links to may come from the tree of the folder the typed path starts from.
        pf::UserNamedFolders::addFolderOfTypedPath(arguments[1]);
        return importAndExport(arguments[1], width, height, arguments[4]);
    }
    if (arguments.size() == 1)
        return compareWithRsvg(allBenchmarkInputs(), 5);
    if (arguments.size() == 3 && arguments[1] == u"--write-inputs")
        return writeInputs(allBenchmarkInputs(), arguments[2]);
    if (arguments.size() == 3 && arguments[1] == u"--write-held-out-inputs")
        return writeInputs(heldOutInputs(), arguments[2]);
    if (arguments.size() == 2 && arguments[1] == u"--held-out")
        return compareWithRsvg(heldOutInputs(), 5);
    if (arguments.size() == 4 && arguments[1] == u"--compare")
        return comparePixels(arguments[2], arguments[3]);
    if (arguments.size() == 3 && arguments[1] == u"--rounds") {
        bool ok = false;
        const int rounds = arguments[2].toInt(&ok);
        if (ok && rounds > 0)
            return compareWithRsvg(allBenchmarkInputs(), rounds);
    }
    if (arguments.size() >= 2 && arguments[1] == u"--maps") {
        bool ok = arguments.size() == 2;
        int rounds = 5;
        if (arguments.size() == 4 && arguments[2] == u"--rounds")
            rounds = arguments[3].toInt(&ok);
        if (ok && rounds > 0)
            return compareWithRsvg(mapInputs(), rounds);
    }
    std::fprintf(stderr,
                 "usage: bench_svg_export FILE WIDTH HEIGHT OUTPUT.png\n"
                 "       bench_svg_export [--rounds N]\n"
                 "       bench_svg_export --held-out\n"
                 "       bench_svg_export --maps [--rounds N]\n"
                 "       bench_svg_export --write-inputs FOLDER\n"
                 "       bench_svg_export --write-held-out-inputs FOLDER\n"
                 "       bench_svg_export --compare BEFORE.png AFTER.png\n");
    return 2;
}
