// Writes the program's built-in templates again:
//   make_stationery [folder]
// The folder defaults to resources/Quillory Templates/Stationery of the source tree.
#include "app/CartavelDocumentController.h"
#include "app/RVCartavelDocument.h"
#include "app/VNQLStationery.h"

#include <QApplication>
#include <QDir>

#include <cstdio>

int main(int argc, char* argv[])
{
    // An environment-set platform is kept; otherwise Qt's offscreen platform lets the tool start
    // without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quillory"));
    // The first argument names the output folder; without one, the path under QUILLORY_SOURCE_DIR
    // is used.
    const QString folder = argc > 1
        ? QString::fromLocal8Bit(argv[1])
        : QDir(QStringLiteral(QUILLORY_SOURCE_DIR)).filePath(QStringLiteral("resources/Quillory Templates/Stationery"));
    auto controller = std::make_shared<CartavelDocumentController>();
    // Document types are registered on the controller before any stationery is written.
    RVCartavelDocument::registerDocumentTypes(*controller);
    pf::Error error;
    // On failure the error's description goes to stderr and the exit status is 1.
    if (!VNQLStationery::writeStationery(folder, &error)) {
        std::fprintf(stderr, "make_stationery: %s\n", qPrintable(error.description()));
        return 1;
    }
    std::printf("wrote %lld templates to %s\n", qlonglong(VNQLStationery::sheets().size()), qPrintable(folder));
    return 0;
}
