// What Qt alone costs for the work bench_svg_export measures, as a bound for it: a program of
// nothing but Qt that reads an SVG file, strokes and fills its shapes with QPainter into an
// image of the page and writes that as a PNG.
//
//   bench_bare_qt FILE WIDTH HEIGHT OUTPUT
//       renders FILE with Qt's own SVG renderer into a WIDTH x HEIGHT image and writes it as a
//       PNG through QImageWriter, printing the time of each phase and the peak memory.
//   bench_bare_qt --page WIDTH HEIGHT OUTPUT
//       draws nothing: makes the transparent page and writes it, the least any program built on
//       Qt holding the whole page at once can take.
//   bench_bare_qt
//       the page alone at 3000 x 2000, written to a temporary folder (as make bench runs it).
//       bench_svg_export --write-inputs FOLDER writes the inputs to give it.
//
// Time it beside bench_svg_export and the peers as whole processes (e.g. /usr/bin/time -v).
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QSvgRenderer>
#include <QTemporaryDir>

#include <cstdio>

#include <sys/resource.h>

namespace {

double peakMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

int run(const QString& input, int width, int height, const QString& output)
{
    QElapsedTimer clock;
    clock.start();
    QSvgRenderer renderer;
    if (!input.isEmpty() && !renderer.load(input)) {
        std::fprintf(stderr, "bench_bare_qt: %s cannot be read\n", qPrintable(input));
        return 1;
    }
    const double loadMs = clock.nsecsElapsed() / 1e6;
    const double loadedPeak = peakMegabytes();

    clock.restart();
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) {
        std::fprintf(stderr, "bench_bare_qt: no memory for the image\n");
        return 1;
    }
    image.fill(Qt::transparent);
    if (!input.isEmpty()) {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter, QRectF(0, 0, width, height));
    }
    const double renderMs = clock.nsecsElapsed() / 1e6;

    clock.restart();
    QImageWriter writer(output, "png");
    if (!writer.write(image)) {
        std::fprintf(stderr, "bench_bare_qt: %s: %s\n", qPrintable(output), qPrintable(writer.errorString()));
        return 1;
    }
    const double writeMs = clock.nsecsElapsed() / 1e6;
    std::printf("load_ms %.1f render_ms %.1f write_ms %.1f load_peak_mb %.1f peak_mb %.1f\n", loadMs, renderMs, writeMs,
                loadedPeak, peakMegabytes());
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    if (arguments.size() == 1) {
        QTemporaryDir folder;
        if (!folder.isValid()) {
            std::fprintf(stderr, "bench_bare_qt: no temporary folder: %s\n", qPrintable(folder.errorString()));
            return 1;
        }
        return run(QString(), 3000, 2000, folder.filePath(QStringLiteral("page.png")));
    }
    if (arguments.size() == 5) {
        bool okWidth = false;
        bool okHeight = false;
        const int width = arguments[2].toInt(&okWidth);
        const int height = arguments[3].toInt(&okHeight);
        if (okWidth && okHeight && width > 0 && height > 0)
            return run(arguments[1] == u"--page" ? QString() : arguments[1], width, height, arguments[4]);
    }
    std::fprintf(stderr,
                 "usage: bench_bare_qt FILE WIDTH HEIGHT OUTPUT.png\n"
                 "       bench_bare_qt --page WIDTH HEIGHT OUTPUT.png\n"
                 "       bench_bare_qt\n");
    return 2;
}
