// A program that imports one SVG file and ends, for the test of what happens the first time a
// process reads long paths on several threads (what lib2geom sets up on first use is set up
// once per process). Usage: svg_import_child PATH. It prints the number of objects made.
#include "frameworks/penwork/layers/PWDrawing.h"
#include "frameworks/penwork/layers/PWObjectDrawingLayer.h"
#include "frameworks/penwork/svg/PWSVGImporter.h"

#include <QGuiApplication>

#include <cstdio>

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    if (argc != 2)
        return 2;
    pf::Error error;
    const pf::Ref<PWDrawing> drawing =
        PWSVGImporter::drawingWithContentsOfSVGFile(QString::fromLocal8Bit(argv[1]), &error);
    if (!drawing) {
        std::fprintf(stderr, "not imported: %s\n", qPrintable(error.description()));
        return 1;
    }
    auto layer = std::dynamic_pointer_cast<PWObjectDrawingLayer>(
        drawing->firstLayerOfClass(PWObjectDrawingLayer::staticClass()));
    std::printf("%lld\n", layer ? static_cast<long long>(layer->objectList().size()) : -1LL);
    return 0;
}
