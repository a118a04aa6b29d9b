/*
 * Runs the drawing options tab of the print panel through one shared controller. It builds the
 * checkboxes and the crop-mark pop-up in code, and each control's action goes through a setter
 * that writes into the current print operation's print info, its drawing view, or the drawing
 * itself. setPrintOperation must be called for each job: it holds the job weakly, pushes the fit
 * and crop-mark choices the controls still show into the new job, and refreshes the graph paper
 * and paper background boxes from the new drawing. Each setter wraps its change in a KeyChange for
 * its property key, and those same keys are the ones listed as affecting the preview.
 */
#include "app/RVCartavelPrintAccessoryController.h"

#include "frameworks/penwork/layers/PWDrawing.h"
#include "frameworks/penwork/layers/PWGridLayer.h"
#include "frameworks/penwork/support/RVUndoManager.h"
#include "frameworks/penwork/view/PWDrawingView.h"
#include "platform/foundation/ClassBuilder.h"
#include "platform/ui/MenuItem.h"
#include "platform/ui/PrintOperation.h"
#include "platform/ui/TextField.h"

#include <QCoreApplication>

// Registers the four options as properties and the action selectors by name, so the selector
// strings set on the controls in loadView resolve to these methods.
PF_DEFINE_CLASS(RVCartavelPrintAccessoryController, pf::ViewController)
{
    b.property("fitToSinglePage", &RVCartavelPrintAccessoryController::fitToSinglePage,
               &RVCartavelPrintAccessoryController::setFitToSinglePage);
    b.property("cropMarks", &RVCartavelPrintAccessoryController::cropMarks,
               &RVCartavelPrintAccessoryController::setCropMarks);
    b.property("printsGraphPaper", &RVCartavelPrintAccessoryController::printsGraphPaper,
               &RVCartavelPrintAccessoryController::setPrintsGraphPaper);
    b.property("printsPaperBackground", &RVCartavelPrintAccessoryController::printsPaperBackground,
               &RVCartavelPrintAccessoryController::setPrintsPaperBackground);
    b.method("fitToSinglePageAction:", &RVCartavelPrintAccessoryController::fitToSinglePageAction);
    b.method("cropMarksAction:", &RVCartavelPrintAccessoryController::cropMarksAction);
    b.method("printGraphPaperAction:", &RVCartavelPrintAccessoryController::printGraphPaperAction);
    b.method("printPaperBackgroundAction:", &RVCartavelPrintAccessoryController::printPaperBackgroundAction);
}

namespace {

// Looks text up in this class's translation context, so control titles, labels and summary strings
// all share one context.
QString tr(const char* text)
{
    return QCoreApplication::translate("RVCartavelPrintAccessoryController", text);
}

const QString kFitToSinglePage = QStringLiteral("fitToSinglePage");
const QString kCropMarks = QStringLiteral("cropMarks");
const QString kPrintsGraphPaper = QStringLiteral("printsGraphPaper");
const QString kPrintsPaperBackground = QStringLiteral("printsPaperBackground");

// A missing button counts as off, so a control that is gone or not yet made reads as false.
bool isOn(const pf::Button* button)
{
    return button && button->state() == pf::ControlState::On;
}

void setOn(pf::Button* button, bool on)
{
    if (button)
        button->setState(on ? pf::ControlState::On : pf::ControlState::Off);
}

// A sender that is not a button, or that carries no control, reads as off.
bool senderIsOn(const QVariant& sender)
{
    auto* button = qobject_cast<pf::Button*>(pf::Control::fromSender(sender));
    return isOn(button);
}

QString yesNo(bool value)
{
    return value ? tr("Yes") : tr("No");
}

} // namespace

RVCartavelPrintAccessoryController::RVCartavelPrintAccessoryController()
    : pf::ViewController(QStringLiteral("CartavelPrintAccessoryView"))
{
}

RVCartavelPrintAccessoryController& RVCartavelPrintAccessoryController::sharedPrintAccessoryController()
{
    // Made on first use and never released: its widgets must not outlive the application
    // object at exit.
    static auto* shared =
        new pf::Ref<RVCartavelPrintAccessoryController>(std::make_shared<RVCartavelPrintAccessoryController>());
    return **shared;
}

void RVCartavelPrintAccessoryController::loadView()
{
    // Lays the controls out by hand at fixed positions inside a view of at least 300 by 130; every
    // control targets this controller with a selector registered above.
    auto* view = new QWidget;
    view->setMinimumSize(300, 130);
    mFitToPageCheckbox = pf::Button::checkBox(tr("Fit to page"), view);
    mFitToPageCheckbox->setGeometry(10, 8, 280, 22);
    mFitToPageCheckbox->setTarget(this);
    mFitToPageCheckbox->setAction(QStringLiteral("fitToSinglePageAction:"));

    pf::TextField* label = pf::TextField::label(tr("Crop marks:"), view);
    label->setGeometry(10, 40, 120, 20);
    mCropmarksPopUpButton = new pf::PopUpButton(view);
    mCropmarksPopUpButton->setGeometry(134, 36, 150, 26);
    mCropmarksPopUpButton->setAutoenablesItems(false); // every kind can always be chosen
    // Each item's tag is the crop-mark kind it stands for, and setCropMarks is given that tag, not
    // the item's index.
    const std::pair<const char*, int> items[] = {
        {"None", kCropMarksNone}, {"Corners", kCropMarksCorners}, {"Edges", kCropMarksEdges}};
    for (const auto& [title, tag] : items)
        mCropmarksPopUpButton->addItemWithTitle(tr(title))->setTag(tag);
    mCropmarksPopUpButton->setTarget(this);
    mCropmarksPopUpButton->setAction(QStringLiteral("cropMarksAction:"));

    mPrintGraphPaperCheckbox = pf::Button::checkBox(tr("Graph paper"), view);
    mPrintGraphPaperCheckbox->setGeometry(10, 70, 280, 22);
    mPrintGraphPaperCheckbox->setTarget(this);
    mPrintGraphPaperCheckbox->setAction(QStringLiteral("printGraphPaperAction:"));
    mPrintPaperBackgroundCheckbox = pf::Button::checkBox(tr("Print paper background"), view);
    mPrintPaperBackgroundCheckbox->setGeometry(10, 98, 280, 22);
    mPrintPaperBackgroundCheckbox->setTarget(this);
    mPrintPaperBackgroundCheckbox->setAction(QStringLiteral("printPaperBackgroundAction:"));
    setView(view);
    // Gives the controls their start state once they exist.
    awakeFromNib();
}

void RVCartavelPrintAccessoryController::awakeFromNib()
{
    // Crop marks start at none, and fit and graph paper start unchecked; the paper background box
    // reads the drawing, and reads off when no job's drawing can be reached.
    mCropmarksPopUpButton->selectItemWithTag(kCropMarksNone);
    setOn(mFitToPageCheckbox, false);
    setOn(mPrintGraphPaperCheckbox, false);
    setOn(mPrintPaperBackgroundCheckbox, printsPaperBackground());
}

// The job ---------------------------------------------------------------------------------------

pf::PrintOperation* RVCartavelPrintAccessoryController::printOperation() const
{
    // Null once the operation is gone, because only a weak reference is kept.
    return mPrintOperationRef.lock().get();
}

PWDrawingView* RVCartavelPrintAccessoryController::printView() const
{
    pf::PrintOperation* operation = printOperation();
    // Only a drawing view counts: a job printing any other kind of view gives null, and then every
    // option getter reads its default and every setter returns early.
    return operation ? qobject_cast<PWDrawingView*>(operation->view()) : nullptr;
}

pf::Ref<PWDrawing> RVCartavelPrintAccessoryController::drawing() const
{
    PWDrawingView* view = printView();
    return view ? view->drawing() : nullptr;
}

void RVCartavelPrintAccessoryController::reprint()
{
    // Called after each fit or crop-mark change so the view takes the operation's current print
    // info; it does nothing unless there is both a job and a drawing view.
    pf::PrintOperation* operation = printOperation();
    if (PWDrawingView* view = printView(); view && operation)
        view->setPrintInfo(operation->printInfo());
}

void RVCartavelPrintAccessoryController::setPrintOperation(pf::PrintOperation* operation)
{
    // Takes the operation's own shared pointer and keeps it only weakly; a null operation clears
    // the job.
    mPrintOperationRef = operation ? std::static_pointer_cast<pf::PrintOperation>(operation->weak_from_this().lock())
                                   : pf::Ref<pf::PrintOperation>();
    view(); // the controls hold the choices carried from job to job
    // With no job the controls keep their state, ready for the next one.
    if (!operation)
        return;
    reprint();
    // Between jobs the fit and crop-mark choices live only in the controls, so they are read back
    // out and applied to the new job; with no selected item crop marks fall back to none.
    setFitToSinglePage(isOn(mFitToPageCheckbox));
    setCropMarks(mCropmarksPopUpButton->selectedItem() ? mCropmarksPopUpButton->selectedItem()->tag() : kCropMarksNone);
    showDrawingSettings();
}

void RVCartavelPrintAccessoryController::showDrawingSettings()
{
    // Graph paper and paper background belong to the drawing: the boxes show this drawing's
    // settings, so nothing of an earlier job is written into it.
    pf::Ref<PWDrawing> drawing = this->drawing();
    // Without a drawing or a grid layer the graph paper box is disabled, and printsGraphPaper
    // reads false, so the box also shows unchecked.
    const bool hasGrid = drawing && drawing->gridLayer();
    if (mPrintGraphPaperCheckbox)
        mPrintGraphPaperCheckbox->setEnabled(hasGrid);
    setOn(mPrintGraphPaperCheckbox, printsGraphPaper());
    setOn(mPrintPaperBackgroundCheckbox, printsPaperBackground());
}

// The options ---------------------------------------------------------------------------------

bool RVCartavelPrintAccessoryController::fitToSinglePage() const
{
    pf::PrintOperation* operation = printOperation();
    // Only horizontal pagination is checked, though the setter always sets both directions to the
    // same value.
    return operation && operation->printInfo()->horizontalPagination() == pf::PrintingPagination::Fit;
}

void RVCartavelPrintAccessoryController::setFitToSinglePage(bool fit)
{
    pf::PrintOperation* operation = printOperation();
    if (!operation)
        return;
    pf::KeyChange change(this, kFitToSinglePage);
    // Unchecking goes back to automatic pagination, not to whatever pagination the print info held
    // before fit was turned on.
    const pf::PrintingPagination pagination = fit ? pf::PrintingPagination::Fit : pf::PrintingPagination::Automatic;
    operation->printInfo()->setHorizontalPagination(pagination);
    operation->printInfo()->setVerticalPagination(pagination);
    reprint();
}

int RVCartavelPrintAccessoryController::cropMarks() const
{
    PWDrawingView* view = printView();
    // With no drawing view the kind reads as none, which the summary shows as None.
    return view ? view->printCropMarkKind() : kCropMarksNone;
}

void RVCartavelPrintAccessoryController::setCropMarks(int kind)
{
    PWDrawingView* view = printView();
    if (!view)
        return;
    pf::KeyChange change(this, kCropMarks);
    view->setPrintCropMarkKind(kind);
    reprint();
}

bool RVCartavelPrintAccessoryController::printsGraphPaper() const
{
    pf::Ref<PWDrawing> drawing = this->drawing();
    pf::Ref<PWGridLayer> grid = drawing ? drawing->gridLayer() : nullptr;
    return grid && grid->shouldDrawToPrinter();
}

void RVCartavelPrintAccessoryController::setPrintsGraphPaper(bool prints)
{
    pf::Ref<PWDrawing> drawing = this->drawing();
    pf::Ref<PWGridLayer> grid = drawing ? drawing->gridLayer() : nullptr;
    if (!grid)
        return;
    pf::KeyChange change(this, kPrintsGraphPaper);
    // Compared before the write, so the undo step is named only when the value really changes;
    // setting the same value again leaves the undo manager's action name alone.
    const bool changes = prints != grid->shouldDrawToPrinter();
    grid->setShouldDrawToPrinter(prints);
    // A setting of the drawing, kept with it: its undo step says what it was.
    if (RVUndoManager* undo = changes ? drawing->undoManager() : nullptr)
        undo->setActionName(tr("Print Graph Paper"));
}

bool RVCartavelPrintAccessoryController::printsPaperBackground() const
{
    pf::Ref<PWDrawing> drawing = this->drawing();
    return drawing && drawing->paperColourIsPrinted();
}

void RVCartavelPrintAccessoryController::setPrintsPaperBackground(bool prints)
{
    pf::Ref<PWDrawing> drawing = this->drawing();
    if (!drawing)
        return;
    pf::KeyChange change(this, kPrintsPaperBackground);
    // As with graph paper, the undo name is set only on a real change, and only when the drawing
    // has an undo manager.
    const bool changes = prints != drawing->paperColourIsPrinted();
    drawing->setPaperColourIsPrinted(prints);
    if (RVUndoManager* undo = changes ? drawing->undoManager() : nullptr)
        undo->setActionName(tr("Print Paper Background"));
}

void RVCartavelPrintAccessoryController::fitToSinglePageAction(const QVariant& sender)
{
    // The new value comes from the checkbox's own state after the click, not from toggling the
    // stored setting.
    setFitToSinglePage(senderIsOn(sender));
}

void RVCartavelPrintAccessoryController::cropMarksAction(const QVariant& sender)
{
    auto* popUp = qobject_cast<pf::PopUpButton*>(pf::Control::fromSender(sender));
    // A sender that is not a pop-up, or a pop-up with nothing selected, is ignored.
    if (popUp && popUp->selectedItem())
        setCropMarks(popUp->selectedItem()->tag());
}

void RVCartavelPrintAccessoryController::printGraphPaperAction(const QVariant& sender)
{
    setPrintsGraphPaper(senderIsOn(sender));
}

void RVCartavelPrintAccessoryController::printPaperBackgroundAction(const QVariant& sender)
{
    setPrintsPaperBackground(senderIsOn(sender));
}

// The panel's summary -------------------------------------------------------------------------

QString RVCartavelPrintAccessoryController::title() const
{
    return tr("Drawing");
}

QList<QPair<QString, QString>> RVCartavelPrintAccessoryController::localizedSummaryItems() const
{
    QString crop;
    // Any kind other than corners or edges, an unknown tag included, is summarised as None.
    switch (cropMarks()) {
    case kCropMarksCorners: crop = tr("Corners"); break;
    case kCropMarksEdges: crop = tr("Edges"); break;
    default: crop = tr("None"); break;
    }
    return {{tr("Fit To Page"), yesNo(fitToSinglePage())},
            {tr("Crop Marks"), crop},
            {tr("Graph Paper"), yesNo(printsGraphPaper())},
            {tr("Print Paper Background"), yesNo(printsPaperBackground())}};
}

QStringList RVCartavelPrintAccessoryController::keyPathsForValuesAffectingPreview() const
{
    // The same keys the setters announce through KeyChange, so a change to any option marks the
    // preview as affected.
    return {kFitToSinglePage, kCropMarks, kPrintsGraphPaper, kPrintsPaperBackground};
}
