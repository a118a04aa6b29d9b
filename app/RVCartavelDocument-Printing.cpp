/*
 * Prints the document's drawing and manages its page setup. makePrintDrawingView builds a print
 * view over the drawing. runModalPrintOperation attaches the one shared print accessory to the
 * job's panel and detaches it when that job ends. setPrintInfo is the full path for a new page
 * layout: it is undoable, keeps margins clear of the unprintable border and stores the layout as
 * the default for new documents. printPaperFollowsDrawingPage and restorePrintInfo go straight to
 * the base class setter, so they skip undo, margin checks and the stored default. runPageLayout
 * edits a copy and applies it through setPrintInfo only when the panel answers OK.
 */
#include "app/RVCartavelDocument.h"

#include "app/CVLPrintingView.h"
#include "app/PrintInfo+MarginsThatWork.h"
#include "app/RVCartavelPrintAccessoryController.h"
#include "frameworks/penwork/layers/PWDrawing.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/UndoManager.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/PageLayout.h"
#include "platform/ui/PrintInfo.h"
#include "platform/ui/PrintOperation.h"
#include "platform/ui/Sheet.h"

#include <QCoreApplication>
#include <QPageSize>

#include <algorithm>

namespace {

// Uses the RVCartavelDocument translation context, so these strings share the class's
// translations.
QString tr(const char* text)
{
    return QCoreApplication::translate("RVCartavelDocument", text);
}

} // namespace

QWidget* RVCartavelDocument::makePrintDrawingView()
{
    pf::Ref<PWDrawing> drawing = this->drawing();
    if (!drawing)
        return nullptr;
    // Made without an automatic drawing: the view shows this document's drawing only.
    const bool automatic = PWDrawingView::shouldCreateAutomaticDrawing();
    // The flag is global to PWDrawingView, so its old value is put back right after the
    // constructor; otherwise every view made later would also skip its automatic drawing.
    PWDrawingView::setShouldCreateAutomaticDrawing(false);
    // The view's frame is the drawing's own size at the origin, and its scale is set to 1 below,
    // so the page prints at the drawing's size.
    auto* view = new CVLPrintingView(QRectF(QPointF(), drawing->drawingSize()));
    PWDrawingView::setShouldCreateAutomaticDrawing(automatic);
    view->setDocument(this);
    view->setDrawing(drawing);
    view->setScale(1.0);
    addPrintView(view);
    return view;
}

void RVCartavelDocument::runModalPrintOperation(const pf::Ref<pf::PrintOperation>& operation,
                                                std::function<void(bool printed)> done)
{
    // A null operation returns without calling done.
    if (!operation)
        return;
    RVCartavelPrintAccessoryController& accessory =
        RVCartavelPrintAccessoryController::sharedPrintAccessoryController();
    // There is one accessory controller for the whole program; it is pointed at this job before
    // the panel runs.
    operation->printPanel().addAccessoryController(&accessory);
    accessory.setPrintOperation(operation.get());
    // A raw pointer kept only to compare identities in the completion. If another job has taken
    // over the shared controller by then, that job's link is left alone.
    pf::PrintOperation* job = operation.get();
    PWDrawingDocument::runModalPrintOperation(operation, [job, done](bool printed) {
        // The options act on no job once this one is over.
        RVCartavelPrintAccessoryController& options =
            RVCartavelPrintAccessoryController::sharedPrintAccessoryController();
        if (options.printOperation() == job)
            options.setPrintOperation(nullptr);
        if (done)
            done(printed);
    });
}

void RVCartavelDocument::setPrintInfo(const pf::Ref<pf::PrintInfo>& info)
{
    if (!info)
        return;
    // The old layout is captured before any change. Undo calls setPrintInfo with it, which
    // registers the redo the same way. The weak reference makes undo do nothing once the document
    // is gone.
    pf::Ref<pf::PrintInfo> previous = printInfo();
    if (pf::UndoManager* undo = undoManagerOrNull()) {
        std::weak_ptr<pf::Object> weakSelf = weak_from_this();
        undo->registerUndo(this, [weakSelf, previous] {
            if (auto self = std::static_pointer_cast<RVCartavelDocument>(weakSelf.lock()))
                self->setPrintInfo(previous);
        });
    }
    // The margins the user chose, but never inside the part of the paper the printer cannot
    // mark.
    const QList<double> margins = paperMargins(*info);
    // paperMargins gives top, left, bottom and right in that order. Each margin becomes the larger
    // of the user's value and the printer's minimum: a top of 10 against a minimum of 18 becomes
    // 18, and 36 stays 36. These setters change the caller's object itself.
    info->setTopMargin(std::max(info->topMargin(), margins.at(0)));
    info->setLeftMargin(std::max(info->leftMargin(), margins.at(1)));
    info->setBottomMargin(std::max(info->bottomMargin(), margins.at(2)));
    info->setRightMargin(std::max(info->rightMargin(), margins.at(3)));
    pf::Document::setPrintInfo(info);
    // Re-applies the current margin visibility against the new print info.
    setPaperMarginsVisible(paperMarginsVisible());
    // The last page layout set or read becomes the default of new documents.
    pf::UserDefaults::standard().setObject(pf::KeyedArchiver::archivedData(info), kDefaultPrintInfoDefault);
    if (pf::UndoManager* undo = undoManagerOrNull())
        undo->setActionName(tr("Page Setup"));
}

// Returns true only when it replaced the print info.
bool RVCartavelDocument::printPaperFollowsDrawingPage()
{
    pf::Ref<PWDrawing> drawing = this->drawing();
    pf::Ref<pf::PrintInfo> current = printInfo();
    if (!drawing || !current)
        return false;
    const QSizeF page = drawing->drawingSize();
    if (!(page.width() > 0.0) || !(page.height() > 0.0))
        return false;
    // Orders the size as portrait so either orientation matches the same standard paper. For
    // example, a page of 842×595 points becomes 595×842, which the fuzzy match finds as A4, and
    // the wider page gives Landscape below.
    const QSizeF portrait(std::min(page.width(), page.height()), std::max(page.width(), page.height()));
    const QPageSize paper(portrait, QPageSize::Point, QString(), QPageSize::FuzzyMatch);
    if (paper.id() == QPageSize::Custom)
        return false; // a page of its own size: the paper stays the user's choice
    const pf::PrintingOrientation orientation =
        page.width() > page.height() ? pf::PrintingOrientation::Landscape : pf::PrintingOrientation::Portrait;
    // Nothing changes when the paper and orientation already match, so repeated calls are
    // harmless.
    if (current->paperName() == paper.key() && current->orientation() == orientation)
        return false;
    // The current print info is copied, not edited, so nothing else holding it sees the change.
    auto info = std::static_pointer_cast<pf::PrintInfo>(current->copy());
    info->setPaperName(paper.key());
    info->setOrientation(orientation);
    pf::Document::setPrintInfo(info);
    setPaperMarginsVisible(paperMarginsVisible());
    return true;
}

// Keeps a copy so later edits to the caller's object do not reach the document. It skips undo,
// margin checks and the stored default.
void RVCartavelDocument::restorePrintInfo(const pf::Ref<pf::PrintInfo>& info)
{
    if (!info)
        return;
    pf::Document::setPrintInfo(std::static_pointer_cast<pf::PrintInfo>(info->copy()));
    setPaperMarginsVisible(paperMarginsVisible());
}

void RVCartavelDocument::runPageLayout(const QVariant&)
{
    // The panel edits this copy; cancelling leaves the document's print info untouched.
    auto info = std::static_pointer_cast<pf::PrintInfo>(printInfo()->copy());
    std::weak_ptr<pf::Object> weakSelf = weak_from_this();
    auto answered = [weakSelf, info](int result) {
        if (result != pf::kModalResponseOK)
            return;
        if (auto self = std::static_pointer_cast<RVCartavelDocument>(weakSelf.lock()))
            self->setPrintInfo(info);
    };
    // Uses a sheet on the document window when there is one, or an application-modal panel
    // otherwise; the same callback handles both.
    if (QWidget* window = windowForSheet())
        pf::PageLayout::beginSheet(info, window, answered);
    else
        answered(pf::PageLayout::runModal(info));
}
