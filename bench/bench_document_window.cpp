// Opening a large document in the program's window as a user meets it: a process of its own
// that starts as the program does, opens the file named on its command line (the same path as
// File > Open takes) and stops at the window's first full drawing of the page.
//   bench_document_window --make COUNT FILE   saves a document of COUNT styled objects
//   bench_document_window --open FILE         opens it in a window; prints the time to drawn
//   bench_document_window                     both, for 100,000 objects in a temporary folder,
//                                             timing the opening process whole
//   bench_document_window --redraw FILE       opens it, then zooms to see the whole page and
//                                             scrolls a view zoomed in, and prints the median
//                                             time of a redraw of each (a map's window, say)
// Time the --open runs as whole processes: what it prints is the same span seen from inside.
#include "app/RVCartavelDocument.h"
#include "app/VNQLAppDelegate.h"
#include "app/VNQLApplication.h"
#include "frameworks/penwork/drawables/PWDrawableShape.h"
#include "frameworks/penwork/layers/PWObjectDrawingLayer.h"
#include "frameworks/penwork/styles/PWStyle.h"
#include "frameworks/penwork/view/PWDrawingView.h"
#include "inspectors/VNQLFontManagerTrampoline.h"
#include "platform/foundation/FileWrapper.h"
#include "platform/foundation/UndoManager.h"
#include "platform/ui/Application.h"
#include "platform/ui/DocumentController.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QPointer>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <vector>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

QElapsedTimer& sinceStart()
{
    static QElapsedTimer clock;
    return clock;
}

// A page of 3,000 x 2,000 points holding `count` rectangles and ovals, each with a style of its
// own (a fill under a stroke), as a map's buildings and plots are.
int makeDocument(int count, const QString& path)
{
    QStandardPaths::setTestModeEnabled(true);
    static int argc = 1;
    static char* argv[] = {const_cast<char*>("bench_document_window"), nullptr};
    QApplication application(argc, argv);
    pf::DocumentController controller;
    RVCartavelDocument::registerDocumentTypes(controller);
    auto document = std::dynamic_pointer_cast<RVCartavelDocument>(
        controller.makeUntitledDocumentOfType(RVCartavelDocument::kNativeType, nullptr));
    if (!document)
        return 1;
    pf::Ref<PWDrawing> drawing = document->drawing();
    pf::UndoRegistrationDisabled noUndo(drawing->undoManager());
    drawing->setDrawingSize(QSizeF(3000, 2000));
    auto layer = std::dynamic_pointer_cast<PWObjectDrawingLayer>(
        drawing->activeLayerOfClass(PWObjectDrawingLayer::staticClass()));
    if (!layer)
        return 1;
    PWObjectOwnerLayer::ObjectList objects;
    objects.reserve(count);
    const int perRow = 300;
    for (int i = 0; i < count; ++i) {
        const QRectF rect((i % perRow) * 10.0, (i / perRow % 200) * 10.0, 8.0, 6.0);
        auto style = PWStyle::styleWithFillColour(pf::Color(i % 7 / 7.0, i % 11 / 11.0, 0.5), pf::Color::black());
        objects.append(i % 2 ? PWDrawableShape::drawableShapeWithOvalInRect(rect, style)
                             : PWDrawableShape::drawableShapeWithRect(rect, style));
    }
    layer->addObjectsFromArray(objects);
    pf::Error error;
    pf::FileWrapperRef package = document->fileWrapperOfType(RVCartavelDocument::kNativeType, &error);
    if (!package || !package->writeToPath(path, 0, &error)) {
        std::fprintf(stderr, "bench_document_window: the document could not be saved: %s\n",
                     qPrintable(error.localizedDescription()));
        return 1;
    }
    return 0;
}

// Watches the drawing views' painting; once a view showing a drawing has painted and the event
// loop has nothing left to do (no further layout or drawing queued), the window is drawn.
class DrawnWatch : public QObject {
public:
    explicit DrawnWatch(QApplication& application)
    {
        application.installEventFilter(this);
        connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, this, &DrawnWatch::idle);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            auto* view = dynamic_cast<PWDrawingView*>(watched);
            if (view && view->drawing() && view->isVisible()) {
                // The painting itself runs after this filter: its end is the next turn of the loop.
                QTimer::singleShot(0, this, [this] {
                    m_painted = true;
                    m_drawnAt = sinceStart().nsecsElapsed();
                });
            }
        }
        return false;
    }

private:
    void idle()
    {
        if (!m_painted)
            return;
        std::printf("drawn_ms %.1f\n", m_drawnAt / 1e6);
        std::fflush(stdout);
        // Closing the window and the document is not part of opening them.
        std::_Exit(0);
    }

    bool m_painted = false;
    qint64 m_drawnAt = 0;
};

double medianOf(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

// Once the window is drawn: redraws the whole page seen whole, then scrolls a view zoomed in
// four times further a quarter of its width at a time, each redraw painted at once.
class RedrawWatch : public QObject {
public:
    explicit RedrawWatch(QApplication& application)
    {
        application.installEventFilter(this);
        connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, this,
                &RedrawWatch::idle);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !m_view) {
            auto* view = dynamic_cast<PWDrawingView*>(watched);
            if (view && view->drawing() && view->isVisible())
                m_view = view;
        }
        return false;
    }

private:
    void idle()
    {
        if (!m_view || m_measured)
            return;
        m_measured = true;
        PWDrawingView& view = *m_view;
        std::printf("drawn_ms %.1f\n", sinceStart().nsecsElapsed() / 1e6);
        view.zoomFitInWindow();
        QCoreApplication::processEvents();
        std::vector<double> whole;
        for (int i = 0; i < 5; ++i) {
            view.setNeedsDisplayInDrawingRect(QRectF());
            QElapsedTimer clock;
            clock.start();
            view.repaint();
            whole.push_back(clock.nsecsElapsed() / 1e6);
        }
        view.setScale(view.scale() * 4.0);
        QCoreApplication::processEvents();
        view.repaint();
        std::vector<double> scrolls;
        const QRectF visible = view.visibleContentRect();
        for (int i = 1; i <= 8; ++i) {
            view.scrollContentPointToVisiblePoint(
                visible.topLeft() + QPointF(visible.width() * 0.25 * i, visible.height() * 0.1 * i), QPointF(0, 0));
            QElapsedTimer clock;
            clock.start();
            view.repaint();
            scrolls.push_back(clock.nsecsElapsed() / 1e6);
        }
        std::printf("scale %.4f whole_page_redraw_ms %.1f scroll_redraw_ms %.1f\n", view.scale() / 4.0, medianOf(whole),
                    medianOf(scrolls));
        std::fflush(stdout);
        std::_Exit(0);
    }

    QPointer<PWDrawingView> m_view;
    bool m_measured = false;
};

int openInWindow(const char* program, const char* path, bool redraw = false)
{
    QStandardPaths::setTestModeEnabled(true);
    // The program's own start-up, as its main function does it, with the file on its command line.
    static int argc = 2;
    static char* argv[] = {const_cast<char*>(program), const_cast<char*>(path), nullptr};
    pf::FontManager::setFontManagerFactory(VNQLFontManagerTrampoline::staticClass());
    return pf::Application::run(
        argc, argv, VNQLApplication::staticClass().name(), [redraw](pf::Application& application) {
            if (redraw)
                static RedrawWatch watch(*qApp);
            else
                static DrawnWatch watch(*qApp);
            // Giving up rather than waiting for ever when no drawing ever shows.
            QTimer::singleShot(60000, [] {
                std::fprintf(stderr, "bench_document_window: the document was not drawn within a minute\n");
                std::_Exit(1);
            });
            VNQLAppDelegate::launch(application);
        });
}

// Makes a document of 100,000 objects and opens it in a process of its own, as `make bench`
// runs every benchmark without arguments.
int makeAndOpen(const char* program)
{
    const int count = 100000;
    QTemporaryDir folder;
    if (!folder.isValid())
        return 1;
    const QByteArray file = folder.filePath(QStringLiteral("objects.qlry")).toLocal8Bit();
    const QByteArray self = QByteArray("'") + program + "'";
    if (std::system((self + " --make " + QByteArray::number(count) + " '" + file + "' 2> /dev/null").constData()) != 0)
        return 1;
    const auto start = std::chrono::steady_clock::now();
    const int status = std::system((self + " --open '" + file + "' > /dev/null 2>&1").constData());
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (status != 0)
        return 1;
    std::printf("objects %d opened_and_drawn_ms %.0f (whole process)\n", count, ms);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    sinceStart().start();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc == 4 && std::strcmp(argv[1], "--make") == 0 && std::atoi(argv[2]) > 0)
        return makeDocument(std::atoi(argv[2]), QString::fromLocal8Bit(argv[3]));
    if (argc == 3 && std::strcmp(argv[1], "--open") == 0)
        return openInWindow(argv[0], argv[2]);
    if (argc == 3 && std::strcmp(argv[1], "--redraw") == 0)
        return openInWindow(argv[0], argv[2], true);
    if (argc == 1)
        return makeAndOpen(argv[0]);
    std::fprintf(stderr, "usage: bench_document_window [--make COUNT FILE | --open FILE | --redraw FILE]\n");
    return 2;
}
