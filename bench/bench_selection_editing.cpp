// Editing every object of a large drawing in the program's window, as a user meets it: a
// document window (offscreen) with its inspectors and layers panel, each operation on all objects
// sent where the window's menus, keys, mouse and panes send it, and timed until the window has
// nothing left to do (the inspectors', the panel's and the menus' updates and the drawing). Each
// operation follows a user's pause, in which the loop sleeps.
//   bench_selection_editing [COUNT...]   drawings of COUNT objects (10,000, 20,000 and 100,000)
// Each size is measured QUILLORY_BENCH_ROUNDS times (3 unless set), the sizes in turn in each
// round, and each operation's fastest round is shown: on a machine shared with others the same
// operation's time varies by half from one run to the next, and a ratio of two sizes measured
// once says more of the machine than of the program. Each round's window is a fresh one.
// Under `perf stat -D -1 --control fifo:CTL,ACK`, QUILLORY_BENCH_PERF_CONTROL=CTL,ACK makes perf
// count only while the operations run (with QUILLORY_BENCH_ONLY, the last operation named alone).
// Prints a table of milliseconds: one row an operation, one column a size; and for each size the
// undo steps each operation made (one each) and the memory an undo step of a change holds.
// The process sets up its heap as the program does (QUILLORY_PLAIN_MEMORY=1 measures without).
#include "app/RVCartavelDocument.h"
#include "drawing/VNQLDrawingExtensions.h"
#include "frameworks/penwork/drawables/PWDrawablePath.h"
#include "frameworks/penwork/drawables/PWDrawableShape.h"
#include "frameworks/penwork/layers/PWDrawing.h"
#include "frameworks/penwork/layers/PWObjectDrawingLayer.h"
#include "frameworks/penwork/styles/PWStyle.h"
#include "frameworks/penwork/support/RVUndoManager.h"
#include "frameworks/penwork/tools/PWToolController.h"
#include "frameworks/penwork/view/PWDrawingView.h"
#include "inspectors/VNQLGenericObjectController.h"
#include "inspectors/VNQLGeometryController.h"
#include "inspectors/VNQLTabContentView.h"
#include "inspectors/VNQL_ZArrangerViewController.h"
#include "platform/foundation/UndoManager.h"
#include "platform/foundation/memory/IdleHeapWarmer.h"
#include "platform/foundation/memory/MemoryTuning.h"
#include "platform/graphics/BezierPath.h"
#include "platform/graphics/Color.h"
#include "platform/ui/DocumentController.h"
#include "platform/ui/Pasteboard.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowController.h"
#include "styleeditor/VNQLStyleComponentController.h"
#include "styleeditor/VNQLStyleEditorController.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QStandardPaths>
#include <QTimer>

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

// Objects lie on a grid from (kMargin, kMargin), leaving the page's far corner empty for clicks.
constexpr double kMargin = 20;
constexpr double kPitch = 6;
constexpr int kPerRow = 450;

// Until the window has nothing left to do: deferred work, layout and painting.
void settle()
{
    for (int pass = 0; pass < 4; ++pass) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}

// A user's pause before the next command: the loop sleeps, and what the program does while its
// user thinks (its idle work) is done then, untimed, as it is between a user's commands.
void pause()
{
    constexpr int kPauseMilliseconds = 250;
    QEventLoop loop;
    QTimer::singleShot(kPauseMilliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

// Memory (kB) malloc has handed out and not had back: what the program's objects hold, whether or
// not their pages were faulted in ahead (the resident size counts pages, which the program's idle
// warming fills before they are asked for).
long heapInUseKilobytes()
{
    const struct mallinfo2 heap = mallinfo2();
    return long((heap.uordblks + heap.hblkhd) / 1024);
}

// A drawing of `count` rectangles, ovals and paths sharing one style (a map's plots drawn in one
// style), open in its window with the default sidebars.
struct Window {
    explicit Window(int count)
    {
        RVCartavelDocument::registerDocumentTypes(controller);
        document = std::dynamic_pointer_cast<RVCartavelDocument>(
            controller.makeUntitledDocumentOfType(RVCartavelDocument::kNativeType, nullptr));
        drawing = document->drawing();
        drawing->setDrawingSize(QSizeF(3000, 2000));
        layer = std::dynamic_pointer_cast<PWObjectDrawingLayer>(
            drawing->activeLayerOfClass(PWObjectDrawingLayer::staticClass()));
        style = PWStyle::styleWithFillColour(pf::Color(0.2, 0.5, 0.3), pf::Color::black());
        {
            pf::UndoRegistrationDisabled noUndo(drawing->undoManager());
            PWObjectOwnerLayer::ObjectList objects;
            objects.reserve(count);
            for (int i = 0; i < count; ++i) {
                const QRectF rect(kMargin + (i % kPerRow) * kPitch, kMargin + (i / kPerRow) * kPitch, 4, 4);
                if (i % 3 == 0)
                    objects.append(PWDrawableShape::drawableShapeWithRect(rect, style));
                else if (i % 3 == 1)
                    objects.append(PWDrawableShape::drawableShapeWithOvalInRect(rect, style));
                else {
                    pf::BezierPath path;
                    path.moveTo(rect.topLeft());
                    path.lineTo(rect.bottomRight());
                    path.lineTo(rect.bottomLeft());
                    objects.append(PWDrawablePath::drawablePathWithPath(path, style));
                }
            }
            layer->addObjectsFromArray(objects);
        }
        document->makeWindowControllers();
        document->windowControllers().first()->window()->resize(1400, 900);
        document->windowControllers().first()->showWindow({});
        view = document->mainView();
        settle();
    }
    ~Window()
    {
        document->close();
        // The window's views go as the program's event loop would let them go, so that they are
        // gone before the next size's window: closed windows left standing would still answer
        // the notifications of the next one's edits.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    template <class T>
    T* tab(const QString& identifier) const
    {
        VNQLTabContentView* content = document->tabWithIdentifier(identifier);
        return content ? dynamic_cast<T*>(content->viewController().get()) : nullptr;
    }

    void send(const char* action) { view->perform(QString::fromLatin1(action), {QVariant()}); }
    void click(QPointF point)
    {
        view->toolController()->mouseDown(*view, point, Qt::NoModifier, 1);
        view->toolController()->mouseUp(*view, point, Qt::NoModifier);
    }
    void drag(QPointF from, QPointF to)
    {
        view->toolController()->mouseDown(*view, from, Qt::NoModifier, 1);
        for (int step = 1; step <= 4; ++step)
            view->toolController()->mouseDragged(*view, from + (to - from) * step / 4.0, Qt::NoModifier);
        view->toolController()->mouseUp(*view, to, Qt::NoModifier);
    }
    pf::UndoManager& undo() const { return *drawing->undoManager(); }
    // The style pane editing the shared style's renderer of class `name`.
    VNQLStyleComponentController* stylePane(const char* name) const
    {
        auto* editor = tab<VNQLStyleEditorController>(RVCartavelDocument::kStyleTabIdentifier);
        if (!editor)
            return nullptr;
        for (VNQLStyleComponentController* pane : editor->subcontrollers())
            if (pane->managedObjectClass().name() == QLatin1String(name))
                return pane;
        return nullptr;
    }
    VNQL_ZArrangerViewController* arranger() const
    {
        auto* geometry = tab<VNQLGeometryController>(RVCartavelDocument::kGeometryTabIdentifier);
        return dynamic_cast<VNQL_ZArrangerViewController*>(
            geometry->subcontrollerForClass(QStringLiteral("VNQL_Arranger")).get());
    }
    VNQLGenericObjectController* geometryPane(const char* name) const
    {
        auto* geometry = tab<VNQLGeometryController>(RVCartavelDocument::kGeometryTabIdentifier);
        return geometry ? dynamic_cast<VNQLGenericObjectController*>(
                   geometry->subcontrollerForClass(QString::fromLatin1(name)).get())
                        : nullptr;
    }

    pf::DocumentController controller;
    pf::Ref<RVCartavelDocument> document;
    pf::Ref<PWDrawing> drawing;
    pf::Ref<PWObjectDrawingLayer> layer;
    pf::Ref<PWStyle> style;
    PWDrawingView* view = nullptr;
};

struct Operation {
    const char* name;
    std::function<void(Window&)> prepare; // untimed: brings the window to where the operation starts
    std::function<void(Window&)> run;
};

void selectAll(Window& w)
{
    if (w.layer->countOfSelection() != w.layer->countOfObjects()) {
        w.send("selectAll:");
        settle();
    }
}

QPointF emptyCorner()
{
    return {2900, 1900};
}

// Just beyond the grid's far corner: a band from there sweeps the same share of the objects at
// each step of its drag, whatever their number (from the page's corner, the steps of a band over
// a small drawing would cross empty paper and only the last would choose anything).
QPointF beyondTheGrid(const Window& w)
{
    const qint64 count = w.layer->countOfObjects();
    const qint64 rows = (count + kPerRow - 1) / kPerRow;
    return {kMargin + std::min<qint64>(count, kPerRow) * kPitch, kMargin + rows * kPitch};
}

QPointF firstObjectCentre()
{
    return {kMargin + 2, kMargin + 2};
}

std::vector<Operation> operations()
{
    return {
        {"Select All", nullptr, [](Window& w) { w.send("selectAll:"); }},
        {"Select none (click)", selectAll, [](Window& w) { w.click(emptyCorner()); }},
        {"Rubber band over all", nullptr,
         [](Window& w) {
             w.drag(beyondTheGrid(w), {1, 1});
         }},
        {"Delete", selectAll, [](Window& w) { w.send("delete:"); }},
        {"Undo Delete", nullptr, [](Window& w) { w.undo().undo(); }},
        {"Redo Delete", nullptr, [](Window& w) { w.undo().redo(); }},
        {"Undo Delete again", nullptr, [](Window& w) { w.undo().undo(); }},
        {"Copy", selectAll, [](Window& w) { w.send("copy:"); }},
        {"Cut", selectAll, [](Window& w) { w.send("cut:"); }},
        {"Paste", nullptr, [](Window& w) { w.send("paste:"); }},
        {"Duplicate", selectAll, [](Window& w) { w.send("duplicate:"); }},
        {"Undo Duplicate", nullptr, [](Window& w) { w.undo().undo(); }},
        {"Group", selectAll, [](Window& w) { w.send("group:"); }},
        {"Undo Group", nullptr, [](Window& w) { w.undo().undo(); }},
        {"Redo Group", nullptr, [](Window& w) { w.undo().redo(); }},
        {"Ungroup", nullptr, [](Window& w) { w.send("ungroup:"); }},
        {"Undo Ungroup", nullptr, [](Window& w) { w.undo().undo(); }},
        {"Redo Ungroup", nullptr, [](Window& w) { w.undo().redo(); }},
        {"Nudge (arrow key)", selectAll,
         [](Window& w) { w.view->toolController()->keyDown(*w.view, Qt::Key_Right, Qt::NoModifier); }},
        {"Move by a drag", selectAll,
         [](Window& w) { w.drag(firstObjectCentre(), firstObjectCentre() + QPointF(30, 20)); }},
        {"Undo move", nullptr, [](Window& w) { w.undo().undo(); }},
        {"Fill colour (Style tab)", selectAll,
         [](Window& w) {
             if (auto* pane = w.stylePane("PWFill"))
                 pane->takeCommonValueFromValue(
                     pf::toVariant(pf::Ref<pf::Object>(std::make_shared<pf::Color>(0.8, 0.1, 0.3))), "colour");
         }},
        {"Stroke width (Style tab)", selectAll,
         [](Window& w) {
             if (auto* pane = w.stylePane("PWStroke"))
                 pane->takeCommonValueFromValue(2.5, "width");
         }},
        {"Bring to Front", selectAll, [](Window& w) { w.arranger()->moveToFrontAction({}); }},
        {"Send to Back", selectAll, [](Window& w) { w.arranger()->moveToBackAction({}); }},
        {"Send Backward", selectAll, [](Window& w) { w.arranger()->moveBackwardsAction({}); }},
        {"Align Left", selectAll, [](Window& w) { w.layer->alignLeftEdges(QStringLiteral("Align Left Edges")); }},
        {"Undo Align", nullptr, [](Window& w) { w.undo().undo(); }},
        {"Distribute H Centres", selectAll,
         [](Window& w) { w.layer->distributeHorizontalCentres(QStringLiteral("Distribute Horizontal Centres")); }},
        {"Geometry tab: X of all", selectAll,
         [](Window& w) {
             if (auto* pane = w.geometryPane("PWDrawableObject"))
                 pane->takeCommonValueFromValue(100.0, "xLocation");
         }},
        {"Convert To Path", selectAll, [](Window& w) { w.send("convertToPath:"); }},
        {"Undo Convert", nullptr, [](Window& w) { w.undo().undo(); }},
        {"Select none again", selectAll, [](Window& w) { w.click(emptyCorner()); }},
    };
}

struct Figures {
    std::map<std::string, double> milliseconds;
    std::map<std::string, int> undoSteps;
    long undoStepKilobytes = 0; // what the undo step of a change to every object holds

    // Keeps each operation's fastest time of this round and the ones before, and the most undo
    // steps it made in any round. The memory figure, the same in each, is the first round's.
    void takeFastest(const Figures& round, bool first)
    {
        for (const auto& [name, time] : round.milliseconds) {
            auto known = milliseconds.find(name);
            milliseconds[name] = known == milliseconds.end() ? time : std::min(known->second, time);
        }
        for (const auto& [name, steps] : round.undoSteps)
            undoSteps[name] = std::max(undoSteps[name], steps);
        if (first)
            undoStepKilobytes = round.undoStepKilobytes;
    }
};

// perf's control FIFOs, when the environment names them: counting is switched on around each
// operation and perf's acknowledgement awaited, so the counts hold the operation alone.
class PerfControl {
public:
    PerfControl()
    {
        const QList<QByteArray> paths = qgetenv("QUILLORY_BENCH_PERF_CONTROL").split(',');
        if (paths.size() != 2)
            return;
        m_control = std::fopen(paths[0].constData(), "w");
        m_ack = std::fopen(paths[1].constData(), "r");
    }
    ~PerfControl()
    {
        if (m_control)
            std::fclose(m_control);
        if (m_ack)
            std::fclose(m_ack);
    }
    void send(const char* command)
    {
        if (!m_control || !m_ack)
            return;
        std::fprintf(m_control, "%s\n", command);
        std::fflush(m_control);
        char reply[16];
        std::fgets(reply, sizeof reply, m_ack);
    }

private:
    std::FILE* m_control = nullptr;
    std::FILE* m_ack = nullptr;
};

Figures measure(int count)
{
    Figures figures;
    Window window(count);
    PerfControl perf;
    // QUILLORY_BENCH_ONLY=NAME[,NAME...] runs the operations named (for a profile of the last,
    // after those it follows: "Group,Ungroup").
    const QList<QByteArray> only = qgetenv("QUILLORY_BENCH_ONLY").split(',');
    const bool all = only == QList<QByteArray>{QByteArray()};
    for (const Operation& operation : operations()) {
        if (!all && !only.contains(operation.name))
            continue;
        if (operation.prepare)
            operation.prepare(window);
        pause();
        const int stepsBefore = int(window.undo().numberOfUndoActions());
        const bool counted = all || only.last() == operation.name;
        if (counted)
            perf.send("enable");
        QElapsedTimer clock;
        clock.start();
        operation.run(window);
        settle();
        figures.milliseconds[operation.name] = clock.nsecsElapsed() / 1e6;
        if (counted)
            perf.send("disable");
        figures.undoSteps[operation.name] = int(window.undo().numberOfUndoActions()) - stepsBefore;
    }
    if (!all)
        return figures;
    // Memory of one step of a change to all objects: a nudge, measured as the heap's growth
    // over a few such steps.
    selectAll(window);
    const long before = heapInUseKilobytes();
    const int steps = 5;
    for (int i = 0; i < steps; ++i) {
        window.view->toolController()->keyDown(*window.view, Qt::Key_Left, Qt::NoModifier);
        settle();
    }
    figures.undoStepKilobytes = (heapInUseKilobytes() - before) / steps;
    return figures;
}

} // namespace

int main(int argc, char** argv)
{
    // The process's heap is set up as the program sets up its own.
    pf::memory::restartWithHugePageHeaps(argv);
    pf::memory::setUpProcessHeap();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QStandardPaths::setTestModeEnabled(true);
    std::vector<int> counts;
    for (int i = 1; i < argc; ++i)
        if (std::atoi(argv[i]) > 0)
            counts.push_back(std::atoi(argv[i]));
    if (counts.empty())
        counts = {10000, 20000, 100000};
    QApplication application(argc, argv);
    pf::memory::IdleHeapWarmer::install();
    VNQLDrawingExtensions::install();
    const int rounds = std::max(
        1,
        qEnvironmentVariableIsSet("QUILLORY_BENCH_ROUNDS") ? qEnvironmentVariableIntValue("QUILLORY_BENCH_ROUNDS") : 3);
    std::vector<Figures> results(counts.size());
    for (int round = 0; round < rounds; ++round)
        for (size_t i = 0; i < counts.size(); ++i)
            results[i].takeFastest(measure(counts[i]), round == 0);

    std::printf("%-28s", "operation (ms)");
    for (int count : counts)
        std::printf(" %9d", count);
    std::printf("   undo steps\n");
    for (const Operation& operation : operations()) {
        if (!results.back().milliseconds.count(operation.name))
            continue;
        std::printf("%-28s", operation.name);
        for (const Figures& figures : results)
            std::printf(" %9.1f", figures.milliseconds.at(operation.name));
        std::printf("   %d\n", results.back().undoSteps.at(operation.name));
    }
    std::printf("%-28s", "undo step of a nudge (kB)");
    for (const Figures& figures : results)
        std::printf(" %9ld", figures.undoStepKilobytes);
    std::printf("\n");
    return 0;
}
