// The program as it starts and quits, for the test that quits it: the same entry (application
// class, main menu, delegate, launch), then, once launched, File > Quit chosen as the user does.
// Usage: quit_child [FILE...]; with QUILLORY_QUIT_WITH_LIBRARY set the library window is open at
// quit; with QUILLORY_QUIT_WHILE_PREVIEWING naming an SVG file, previews of it are still being
// made as the program quits; with QUILLORY_QUIT_WITH_WAITING_ALERT set, a call still waiting
// to run as the event loop ends holds the last hold on an alert; with
// QUILLORY_QUIT_BY_CLOSING_WINDOWS set, the documents' windows are closed instead, and then the
// start window that takes their place. Prints the window titles of the documents open when it
// quits.
#include "app/QuilloryStartWindow.h"
#include "app/VNQLAppDelegate.h"
#include "app/VNQLApplication.h"
#include "browsers/RVAsynchronousImageLoader.h"
#include "frameworks/penwork/svg/PWSVGPreview.h"
#include "library/PWXLibraryManagerWindowController.h"
#include "platform/ui/Alert.h"
#include "platform/ui/Application.h"
#include "platform/ui/Document.h"
#include "platform/ui/DocumentController.h"
#include "platform/ui/MainMenu.h"
#include "platform/ui/Menu.h"
#include "platform/ui/MenuItem.h"
#include "platform/ui/WindowController.h"

#include <QCoreApplication>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <cstdio>

namespace {

pf::MenuItem* quitItem(pf::Menu& menu)
{
    for (const auto& item : menu.items()) {
        if (item->action() == QStringLiteral("terminate:"))
            return item.get();
        if (item->submenu())
            if (pf::MenuItem* found = quitItem(*item->submenu()))
                return found;
    }
    return nullptr;
}

// Starts previews of the file on both of the program's background previewers and leaves them
// running.
void startPreviews(const QString& path)
{
    static PWSVGPreviewDelegate delegate;
    const QUrl url = QUrl::fromLocalFile(path);
    for (int i = 0; i < 4; ++i) {
        RVAsynchronousImageLoader::fetchImageAtURL(url, {});
        PWSVGPreview::svgPreviewWithSVGURL(url, &delegate);
    }
}

} // namespace

int main(int argc, char* argv[])
{
    const bool withLibrary = qEnvironmentVariableIsSet("QUILLORY_QUIT_WITH_LIBRARY");
    return pf::Application::run(
        argc, argv, VNQLApplication::staticClass().name(), [withLibrary](pf::Application& application) {
            VNQLAppDelegate::launch(application);
            if (qEnvironmentVariableIsSet("QUILLORY_QUIT_WITH_WAITING_ALERT")) {
                // As a window lets go of its alert on the next turn of the loop, and the program
                // ends first: a window nobody shows, closed with the others as the program ends,
                // leaves such a call waiting.
                auto* window = new QWidget;
                QObject::connect(window, &QObject::destroyed, [] {
                    auto alert = std::make_shared<pf::Alert>();
                    alert->setMessageText(QStringLiteral("Waiting"));
                    QTimer::singleShot(0, qApp, [alert] {});
                });
            }
            QTimer::singleShot(300, [withLibrary] {
                if (withLibrary)
                    PWXLibraryManagerWindowController::sharedLibraryManager()->showWindow({});
                QTimer::singleShot(300, [] {
                    const QString previewed = qEnvironmentVariable("QUILLORY_QUIT_WHILE_PREVIEWING");
                    if (!previewed.isEmpty())
                        startPreviews(previewed);
                    if (pf::DocumentController* documents = pf::DocumentController::sharedIfMade()) {
                        for (const auto& document : documents->documents())
                            std::printf("open: %s\n", qPrintable(document->displayName()));
                    }
                    if (qEnvironmentVariableIsSet("QUILLORY_QUIT_BY_CLOSING_WINDOWS")) {
                        // As the user closes them; the last one's going shows the start window.
                        for (const auto& document : pf::DocumentController::shared()->documents())
                            for (const auto& controller : document->windowControllers())
                                controller->window()->close();
                        QTimer::singleShot(300, [] {
                            QuilloryStartWindow* start = QuilloryStartWindow::shown();
                            std::printf("%s\n", start ? "closing the start window" : "no start window");
                            std::fflush(stdout);
                            if (start)
                                start->close();
                        });
                        return;
                    }
                    pf::MenuItem* quit = quitItem(pf::Application::shared()->mainMenu()->root());
                    std::printf("%s\n", quit && quit->performAction() ? "quitting" : "no quit item");
                    std::fflush(stdout);
                });
            });
        });
}
