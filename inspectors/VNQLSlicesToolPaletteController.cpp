/*
 * Runs one shared floating palette for the slices layer: a two-cell tool matrix (select slices,
 * draw a slice) and an Export button, in a tool panel built in code that takes no focus. It
 * follows main-window changes through the notification center. When the new main window's document
 * has a slices layer active, the palette shows, takes that layer as its weak delegate and mirrors
 * the layer's tool mode; otherwise it hides. While the palette is up it hides the main tools
 * palette and sits at that palette's place. mMainToolsPreviouslyVisible records whether the main
 * palette must come back on close or when the slices layer stops being active.
 */
#include "inspectors/VNQLSlicesToolPaletteController.h"

#include "app/RVCartavelDocument.h"
#include "drawing/VNQLSlicesLayer.h"
#include "frameworks/penwork/layers/PWDrawing.h"
#include "inspectors/CVLToolIcons.h"
#include "inspectors/CVLToolsController.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/DocumentController.h"
#include "platform/ui/Matrix.h"
#include "platform/ui/Panel.h"
#include "widgets/RVStyleButtonCell.h"

#include <QCoreApplication>

namespace {

// Posted by the application object as windows change status.
const QString kWindowDidBecomeMain = QStringLiteral("NSWindowDidBecomeMainNotification");
const QString kWindowDidResignMain = QStringLiteral("NSWindowDidResignMainNotification");

const QString kWindowNibName = QStringLiteral("VNQLSlicesToolPaletteController");
const QString kDidSelectModeSelector = QStringLiteral("slicesToolPaletteController:didSelectMode:");
constexpr int kSlicesExportSource = 3;

pf::Ref<VNQLSlicesToolPaletteController>& sharedSlot()
{
    // Never destroyed: the palette's window must not outlive the application object at exit.
    static auto* shared = new pf::Ref<VNQLSlicesToolPaletteController>();
    return *shared;
}

// Keeps the class name as the translation context for strings built in this file.
QString tr(const char* text)
{
    return QCoreApplication::translate("VNQLSlicesToolPaletteController", text);
}

// The main palette's window when the palette has been made.
QWidget* mainToolsWindow()
{
    // sharedToolsController is only called once the controller is available, so looking for its
    // window does not make the main palette.
    return CVLToolsController::sharedToolsControllerAvailable() ? CVLToolsController::sharedToolsController()->window()
                                                                : nullptr;
}

} // namespace

PF_DEFINE_CLASS(VNQLSlicesToolPaletteController, pf::WindowController)
{
    // Each selector takes its argument from the first list entry. A missing entry gives a null
    // QVariant, so selectToolMode: then selects tag 0.
    b.method("selectToolMode:", [](VNQLSlicesToolPaletteController& self, const QVariantList& args) {
        self.selectToolMode(args.value(0).toInt());
        return QVariant();
    });
    b.method("toolsMatrixAction:", [](VNQLSlicesToolPaletteController& self, const QVariantList& args) {
        self.toolsMatrixAction(args.value(0));
        return QVariant();
    });
    b.method("exportAction:", [](VNQLSlicesToolPaletteController& self, const QVariantList& args) {
        self.exportAction(args.value(0));
        return QVariant();
    });
    b.method("showWindow:", [](VNQLSlicesToolPaletteController& self, const QVariantList& args) {
        self.showWindow(args.value(0));
        return QVariant();
    });
    b.method("close", [](VNQLSlicesToolPaletteController& self, const QVariantList&) {
        self.close();
        return QVariant();
    });
}

VNQLSlicesToolPaletteController::VNQLSlicesToolPaletteController() : pf::WindowController(kWindowNibName)
{
}

VNQLSlicesToolPaletteController::~VNQLSlicesToolPaletteController()
{
    if (mObservation)
        pf::NotificationCenter::defaultCenter().removeObserver(mObservation);
}

pf::Ref<VNQLSlicesToolPaletteController> VNQLSlicesToolPaletteController::sharedSlicesToolPalette()
{
    pf::Ref<VNQLSlicesToolPaletteController>& shared = sharedSlot();
    if (!shared) {
        shared = std::make_shared<VNQLSlicesToolPaletteController>();
        // Asking for the window right away loads it, so loadWindow and windowDidLoad run and the
        // main-window observer is registered before the palette is first used.
        shared->window();
    }
    return shared;
}

bool VNQLSlicesToolPaletteController::sharedSlicesToolPaletteAvailable()
{
    return sharedSlot() != nullptr;
}

void VNQLSlicesToolPaletteController::releaseSharedSlicesToolPalette()
{
    // Moving the reference out empties the slot, so sharedSlicesToolPaletteAvailable answers false
    // afterwards. The window is hidden only if it was loaded, so releasing never loads one.
    pf::Ref<VNQLSlicesToolPaletteController> shared = std::move(sharedSlot());
    if (shared && shared->isWindowLoaded())
        shared->window()->hide();
}

void VNQLSlicesToolPaletteController::selectToolMode(int mode)
{
    if (mToolsMatrix) {
        // Deselects first so that the push-on-push-off cells never leave the old mode on beside
        // the new one.
        mToolsMatrix->deselectAllCells();
        mToolsMatrix->selectCellWithTag(mode);
    }
}

void VNQLSlicesToolPaletteController::setDelegate(const pf::Ref<pf::Object>& delegate)
{
    mDelegate = delegate;
}

void VNQLSlicesToolPaletteController::toolsMatrixAction(const QVariant& sender)
{
    // Falls back to the stored matrix when the sender is not a matrix. With no cell selected, for
    // instance after the user pushed the on cell off, the delegate hears nothing. The weak
    // delegate is locked for the call and is sent the selected cell's tag, 0 or 1.
    auto* matrix = qobject_cast<pf::Matrix*>(pf::Control::fromSender(sender));
    if (!matrix)
        matrix = mToolsMatrix;
    if (!matrix || !matrix->selectedCell())
        return;
    const pf::Ref<pf::Object> delegate = mDelegate.lock();
    if (delegate && delegate->respondsTo(kDidSelectModeSelector))
        delegate->perform(kDidSelectModeSelector, {pf::toVariant(ref<pf::Object>()), matrix->selectedCell()->tag()});
}

void VNQLSlicesToolPaletteController::exportAction(const QVariant&)
{
    // Does nothing when no document controller has been made or the current document is not an
    // RVCartavelDocument.
    pf::DocumentController* documents = pf::DocumentController::sharedIfMade();
    if (auto* document = documents ? dynamic_cast<RVCartavelDocument*>(documents->currentDocument()) : nullptr)
        document->showExportDialogWithPreferredSource(kSlicesExportSource);
}

void VNQLSlicesToolPaletteController::placeAtMainTools()
{
    auto* palette = qobject_cast<pf::Window*>(window());
    auto* main = qobject_cast<pf::Window*>(mainToolsWindow());
    if (!palette || !main)
        return;
    const QRectF frame = main->frame();
    // The palette's top-left corner goes to the main palette's frame left and top + height.
    // Example: a main frame at (10, 100) that is 300 high puts the palette at (10, 400).
    palette->setFrameTopLeftPoint(QPointF(frame.left(), frame.top() + frame.height()));
}

void VNQLSlicesToolPaletteController::showWindow(const QVariant&)
{
    QWidget* palette = window();
    placeAtMainTools();
    // Once recorded while this palette is up, showing it again must not forget that the
    // main palette was visible before: it comes back when this one closes.
    // While the main palette is hidden on this palette's account, it counts as visible: a
    // palette that went away for another window and comes back still owes the main one.
    QWidget* main = mainToolsWindow();
    if (!palette->isVisible() && !mMainToolsPreviouslyVisible)
        mMainToolsPreviouslyVisible = main && main->isVisible();
    if (main)
        main->hide();
    // Shown without activation, so the window the user works in keeps focus while the palette
    // appears.
    palette->setAttribute(Qt::WA_ShowWithoutActivating);
    palette->show();
    palette->raise();
}

void VNQLSlicesToolPaletteController::close()
{
    // The main palette comes back only if it was visible when this palette first came up. The flag
    // is then cleared, so a second close does not show it again.
    if (mMainToolsPreviouslyVisible)
        CVLToolsController::sharedToolsController()->showWindow({});
    mMainToolsPreviouslyVisible = false;
    if (isWindowLoaded())
        window()->hide();
}

void VNQLSlicesToolPaletteController::loadWindow()
{
    // The panel floats, cannot take focus, cannot be resized and hides when the application
    // deactivates; its content is 72 by 70 points.
    auto* panel = new pf::Panel;
    panel->setWindowFlag(Qt::Tool, true);
    panel->setWindowFlag(Qt::WindowDoesNotAcceptFocus, true);
    panel->setFocusPolicy(Qt::NoFocus);
    panel->setFloatingPanel(true);
    panel->setResizable(false);
    panel->setHidesOnDeactivate(true);
    auto* content = new pf::View(QRectF(0, 0, 72, 70));

    auto prototype = std::make_shared<RVStyleButtonCell>();
    prototype->setButtonType(pf::ButtonType::PushOnPushOff);
    auto* matrix = new pf::Matrix(1, 2, prototype, content);
    matrix->setCellSize(QSizeF(30, 30));
    matrix->setIntercellSpacing(QSizeF(2, 2));
    // Two 30-point cells with 2-point spacing size the matrix to 62 by 30 at (5, 5), above the
    // Export button at y 40.
    matrix->sizeToCells();
    matrix->setFrameOrigin(QPointF(5, 5));
    matrix->setFocusPolicy(Qt::NoFocus);
    const int images[] = {6, CVLToolIcons::kSliceGlyph};
    for (int mode = 0; mode < 2; ++mode) {
        pf::ButtonCell* cell = matrix->cellAtRow(0, mode);
        // Each cell's tag is its column, so the tags match kSelectSlicesMode (0) and
        // kDrawSliceMode (1).
        cell->setTag(mode);
        cell->setImage(CVLToolIcons::imageForTag(images[mode]));
        cell->setImagePosition(pf::CellImagePosition::ImageOnly);
    }
    matrix->setTarget(this);
    matrix->setAction(QStringLiteral("toolsMatrixAction:"));
    // Kept for selectToolMode, for toolsMatrixAction's fallback and for the tool tips in
    // windowDidLoad; as a QPointer it turns null if the matrix is destroyed.
    mToolsMatrix = matrix;

    pf::Button* exportButton = pf::Button::pushButton(tr("Export"), content);
    exportButton->setFrame(QRectF(4, 40, 64, 26));
    exportButton->setFocusPolicy(Qt::NoFocus);
    exportButton->setTarget(this);
    exportButton->setAction(QStringLiteral("exportAction:"));

    panel->setContentView(content);
    panel->resize(72, 70);
    panel->setWindowTitle(tr("Slices"));
    setWindow(panel);
}

void VNQLSlicesToolPaletteController::windowDidLoad()
{
    if (auto* panel = qobject_cast<pf::Window*>(window()))
        panel->setBecomesKeyOnlyIfNeeded(true);
    // Relies on loadWindow having set mToolsMatrix; each tool tip is attached by the cell's tag.
    mToolsMatrix->setToolTipForCell(tr("Select Slices. Shift-click to select multiple slices."),
                                    mToolsMatrix->cellWithTag(kSelectSlicesMode));
    mToolsMatrix->setToolTipForCell(tr("Draw New Slice."), mToolsMatrix->cellWithTag(kDrawSliceMode));
    // The returned id is kept so the destructor can remove the observer; the handler captures
    // this, so it must not outlive the controller.
    mObservation = pf::NotificationCenter::defaultCenter().addObserver(
        kWindowDidBecomeMain, nullptr, [this](const pf::Notification& note) {
            // Windows that are plain widgets come in the user info only.
            QWidget* window = dynamic_cast<QWidget*>(note.object);
            if (!window)
                window = note.userInfo.value(pf::kPFWindowKey).value<QWidget*>();
            mainWindowDidChange(window);
        });
    placeAtMainTools();
}

void VNQLSlicesToolPaletteController::mainWindowDidChange(QWidget* window)
{
    // Walks from the window to its controller, document, drawing and active layer. Any missing
    // link, or an active layer that is not a VNQLSlicesLayer, takes the hide path below.
    pf::WindowController* controller = window ? pf::WindowController::forWindow(window) : nullptr;
    auto* document = controller ? dynamic_cast<RVCartavelDocument*>(controller->document()) : nullptr;
    const pf::Ref<PWDrawing> drawing = document ? document->drawing() : nullptr;
    const auto slices = drawing ? std::dynamic_pointer_cast<VNQLSlicesLayer>(drawing->activeLayer()) : nullptr;
    if (slices) {
        // showWindow runs only when the palette is hidden, so the remembered visibility of the
        // main palette is not worked out again while this palette is already up.
        if (!this->window()->isVisible())
            showWindow({});
        // The layer becomes the delegate that hears mode picks, and the matrix is set to the
        // layer's current mode.
        setDelegate(slices);
        selectToolMode(slices->toolMode());
        return;
    }
    // Clearing the delegate keeps a mode picked later from reaching a layer that is no longer
    // active.
    setDelegate(nullptr);
    if (isWindowLoaded())
        this->window()->hide();
    // The main palette takes its place again if it had it. Another document's window settles
    // it; a window of no document (the media browser, the library) only lends it the place,
    // for the document's slices layer is still active and takes it back with its window.
    if (mMainToolsPreviouslyVisible) {
        if (document)
            mMainToolsPreviouslyVisible = false;
        CVLToolsController::sharedToolsController()->showWindow({});
    }
}
