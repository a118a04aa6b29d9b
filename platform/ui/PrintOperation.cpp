/*
 * Prints a view according to a PrintInfo. pageRects splits the view into page rectangles in view
 * coordinates; print draws each one through drawPage and drawWidget onto a QPrinter prepared by
 * configure; printToFile writes a PDF to a temporary file and renames it over the target.
 * runOperation runs synchronously, with or without a modal print dialog, while
 * runOperationModalForWindow shows the dialog as a sheet and reports through a completion.
 * Failures are kept in m_error, and g_current names the operation while print is drawing.
 */
#include "platform/ui/PrintOperation.h"

#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/Exception.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/ui/PresentationHook.h"
#include "platform/ui/PrintingView.h"
#include "platform/ui/Sheet.h"
#include "platform/ui/View.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QTemporaryFile>
#include <QTimer>

#include <cmath>
#include <cstdio>

PF_DEFINE_CLASS_NAMED(pf::PrintOperation, pf::Object, "pf::PrintOperation")
{
}

namespace pf {

namespace {

// Set only while print runs, by CurrentOperation, which restores the previous value, so a nested
// print leaves the outer operation current afterwards.
PrintOperation* g_current = nullptr;

// How far up a page's bottom may be pulled to avoid cutting through something.
constexpr double kHeightAdjustLimit = 0.2;

PrintingView* printingViewOf(QWidget* view)
{
    return dynamic_cast<PrintingView*>(view);
}

class CurrentOperation {
public:
    explicit CurrentOperation(PrintOperation* operation) : m_previous(g_current) { g_current = operation; }
    ~CurrentOperation() { g_current = m_previous; }

private:
    PrintOperation* m_previous;
};

} // namespace

// Starts from a copy, so the paper chosen in the panel and written back by printAfterPanel leaves
// the shared instance alone.
PrintOperation::PrintOperation()
    : m_printInfo(std::static_pointer_cast<PrintInfo>(PrintInfo::sharedPrintInfo()->copy()))
{
}

PrintOperation::~PrintOperation() = default;

Ref<PrintOperation> PrintOperation::printOperationWithView(QWidget* view, const Ref<PrintInfo>& info)
{
    auto operation = std::make_shared<PrintOperation>();
    operation->m_view = view;
    // A given info is used as is, not copied, so the panel's paper choice is written back into the
    // caller's object.
    if (info)
        operation->m_printInfo = info;
    return operation;
}

PrintOperation* PrintOperation::currentOperation()
{
    return g_current;
}

void PrintOperation::setPrintInfo(const Ref<PrintInfo>& info)
{
    if (info)
        m_printInfo = info;
}

// Only Fit shrinks the scale, and never above the info's scaling factor. Example: scaling 1,
// imageable width 468, view width 936 and horizontal Fit give min(1, 0.5) = 0.5; Clip and
// Automatic keep 1.
double PrintOperation::printScale() const
{
    double scale = m_printInfo->scalingFactor();
    if (!m_view)
        return scale;
    const QRectF imageable = m_printInfo->imageableRect();
    const QSizeF content = m_view->size();
    if (m_printInfo->horizontalPagination() == PrintingPagination::Fit && content.width() > 0)
        scale = std::min(scale, imageable.width() / content.width());
    if (m_printInfo->verticalPagination() == PrintingPagination::Fit && content.height() > 0)
        scale = std::min(scale, imageable.height() / content.height());
    return scale;
}

QList<QRectF> PrintOperation::pageRects(Error* error) const
{
    if (!m_view) {
        fail(error, Error::make(kPFPrintErrorDomain, kPrintErrorNoPages, QStringLiteral("There is nothing to print.")));
        return {};
    }
    const QSizeF content = m_view->size();
    const QRectF imageable = m_printInfo->imageableRect();
    const double scale = printScale();
    if (content.isEmpty() || imageable.isEmpty() || !(scale > 0)) {
        fail(error,
             Error::make(kPFPrintErrorDomain, kPrintErrorNoPages,
                         QStringLiteral("The page has no room to print on, or the view is empty.")));
        return {};
    }
    // Page sizes are in view units before scaling: an imageable 468 x 612 at scale 0.5 covers 936
    // x 1224 of the view.
    const double pageWidth = imageable.width() / scale;
    const double pageHeight = imageable.height() / scale;

    // Columns: side by side when automatic, one (clipped or fitted) otherwise.
    QList<QPair<double, double>> columns;
    const bool automaticColumns = m_printInfo->horizontalPagination() == PrintingPagination::Automatic;
    const bool automaticRows = m_printInfo->verticalPagination() == PrintingPagination::Automatic;
    const double columnCount = automaticColumns ? std::ceil(content.width() / pageWidth) : 1;
    // The row bound assumes every page is pulled up by the full limit, the most rows possible, so
    // the page count is bounded before any list is built. Example: content 3000 high, pages 600
    // high: ceil(3000 / 480) = 7 rows at most.
    const double rowBound = automaticRows ? std::ceil(content.height() / (pageHeight * (1 - kHeightAdjustLimit))) : 1;
    if (columnCount * rowBound > kMaximumPageCount) {
        fail(error,
             Error::make(kPFPrintErrorDomain, kPrintErrorTooManyPages,
                         QStringLiteral("The document would print on too many pages."),
                         QStringLiteral("Scale it down or fit it to the page.")));
        return {};
    }
    if (automaticColumns) {
        for (double x = 0; x < content.width(); x += pageWidth)
            columns.append({x, std::min(pageWidth, content.width() - x)});
    } else {
        // One column from x 0: Clip prints only the first page width, while with Fit the page is
        // already wide enough for the whole view.
        columns.append({0, std::min(pageWidth, content.width())});
    }

    QList<QPair<double, double>> rows;
    if (automaticRows) {
        PrintingView* printing = printingViewOf(m_view);
        double top = 0;
        while (top < content.height()) {
            const double proposed = std::min(top + pageHeight, content.height());
            // Example: top 0, page 600, content 3000: proposed 600, limit 480, so the view may
            // pick any bottom from 480 to 600.
            const double limit = std::min(top + pageHeight * (1 - kHeightAdjustLimit), proposed);
            double bottom = printing ? printing->adjustPageHeight(top, proposed, limit) : proposed;
            // A bottom that is not finite falls back to the proposal, and the clamp keeps every
            // row at least as tall as the limit allows, so top always advances and the loop ends.
            if (!std::isfinite(bottom))
                bottom = proposed;
            bottom = std::clamp(bottom, limit, proposed);
            if (!(bottom > top))
                bottom = proposed;
            rows.append({top, bottom - top});
            top = bottom;
        }
    } else {
        rows.append({0, std::min(pageHeight, content.height())});
    }

    QList<QRectF> pages;
    // Row-major order: every column of the first row, then the next row.
    for (const auto& [y, h] : rows)
        for (const auto& [x, w] : columns)
            pages.append(QRectF(x, y, w, h));
    return pages;
}

// A pf::View draws through drawRect in bounds coordinates, mapped from the widget rectangle by its
// transform; then its visible child widgets that are not windows and meet the rectangle are drawn
// over it recursively, each shifted to its own origin with the rectangle cut to its bounds. Any
// other widget renders itself and its children, limited to the rectangle rounded out to whole
// pixels.
void PrintOperation::drawWidget(QPainter& painter, QWidget* widget, const QRectF& rect)
{
    if (auto* view = qobject_cast<View*>(widget)) {
        const QTransform toWidget = view->boundsToWidgetTransform();
        painter.save();
        painter.setTransform(toWidget, true);
        {
            GraphicsContextScope scope(painter, view->isFlipped(), false);
            view->drawRect(toWidget.inverted().mapRect(rect));
        }
        painter.restore();
        for (QObject* object : widget->children()) {
            auto* child = qobject_cast<QWidget*>(object);
            if (!child || child->isWindow() || child->isHidden())
                continue;
            const QRectF geometry = child->geometry();
            if (!geometry.intersects(rect))
                continue;
            painter.save();
            painter.translate(geometry.topLeft());
            drawWidget(painter, child,
                       rect.translated(-geometry.topLeft()).intersected(QRectF(QPointF(), geometry.size())));
            painter.restore();
        }
        return;
    }
    widget->ensurePolished();
    widget->render(&painter, QPoint(), QRegion(rect.toAlignedRect()), QWidget::DrawChildren);
}

void PrintOperation::drawPage(QPainter& painter, const QRectF& pageRect, double scale, const QSizeF& paper,
                              const QRectF& imageable)
{
    // A page that is smaller than the imageable area once scaled is centred when asked. Example:
    // imageable width 468 and page width 400 at scale 1 move it right by 34.
    QPointF placement = imageable.topLeft();
    if (m_printInfo->isHorizontallyCentered() && pageRect.width() * scale < imageable.width())
        placement.rx() += (imageable.width() - pageRect.width() * scale) / 2;
    if (m_printInfo->isVerticallyCentered() && pageRect.height() * scale < imageable.height())
        placement.ry() += (imageable.height() - pageRect.height() * scale) / 2;

    PrintingView* printing = printingViewOf(m_view);
    // The view learns the page rectangle in its own bounds coordinates and where it lands on the
    // paper before anything is drawn.
    if (printing) {
        QRectF viewRect = pageRect;
        if (auto* view = qobject_cast<View*>(m_view.data()))
            viewRect = view->boundsToWidgetTransform().inverted().mapRect(pageRect);
        printing->beginPageInRect(viewRect, placement);
    }

    painter.save();
    // The order matters: move to the placement, scale, clip to the page in view units, then shift
    // so the page rectangle's top-left lands at the placement.
    painter.translate(placement);
    painter.scale(scale, scale);
    painter.setClipRect(QRectF(QPointF(), pageRect.size()));
    painter.translate(-pageRect.topLeft());
    drawWidget(painter, m_view, pageRect);
    painter.restore();

    // Drawn after restore, so the border uses paper points rather than view units.
    if (printing) {
        painter.save();
        GraphicsContextScope scope(painter, true, false);
        printing->drawPageBorderWithSize(paper);
        painter.restore();
    }
}

bool PrintOperation::print(QPrinter& printer)
{
    Error error;
    // Pages come first, so a view with nothing to print fails before beginDocument; beginDocument
    // and endDocument then pair up even when the painter cannot begin.
    const QList<QRectF> pages = pageRects(&error);
    if (pages.isEmpty()) {
        m_error = error;
        return false;
    }
    CurrentOperation current(this);
    PrintingView* printing = printingViewOf(m_view);
    if (printing)
        printing->beginDocument();
    QPainter painter;
    bool ok = painter.begin(&printer);
    // The painter is scaled from device pixels to points: at 600 dpi one point spans about 8.33
    // pixels.
    if (ok) {
        // Points from the paper's top-left.
        painter.scale(printer.resolution() / 72.0, printer.resolution() / 72.0);
        const double scale = printScale();
        const QSizeF paper = m_printInfo->paperSize();
        const QRectF imageable = m_printInfo->imageableRect();
        // A failed newPage stops the loop; the painter is still ended, and its result joins ok.
        for (int i = 0; i < pages.size() && ok; ++i) {
            if (i > 0)
                ok = printer.newPage();
            if (ok)
                drawPage(painter, pages.at(i), scale, paper, imageable);
        }
        ok = painter.end() && ok;
    }
    if (printing)
        printing->endDocument();
    if (!ok)
        m_error =
            Error::make(kPFPrintErrorDomain, kPrintErrorOutput, QStringLiteral("The document could not be printed."));
    return ok;
}

bool PrintOperation::printToFile()
{
    const QFileInfo target(m_outputFileName);
    // The temporary file sits in the target's directory, hidden by its leading dot, so the rename
    // stays on one file system and replaces the target in one step.
    QTemporaryFile temporary(target.absoluteDir().filePath(QStringLiteral(".%1.XXXXXX").arg(target.fileName())));
    if (!temporary.open()) {
        m_error = Error::make(kPFPrintErrorDomain, kPrintErrorOutput,
                              QStringLiteral("The file “%1” could not be written.").arg(target.fileName()),
                              temporary.errorString());
        return false;
    }
    // The PDF is the user's file: it takes the umask's mode, not the temporary file's 0600.
    giveUserFileMode(int(temporary.handle()));
    temporary.close();
    QPrinter printer(QPrinter::HighResolution);
    // configure may point the printer at m_outputFileName, so the next two lines redirect it to
    // the temporary file.
    configure(printer);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(temporary.fileName());
    if (!print(printer))
        return false; // the temporary file goes; the old file stays
    // Replaces the old file in one step, so it is never left half written.
    if (std::rename(QFile::encodeName(temporary.fileName()).constData(),
                    QFile::encodeName(target.absoluteFilePath()).constData())
        != 0) {
        m_error = Error::make(kPFPrintErrorDomain, kPrintErrorOutput,
                              QStringLiteral("The file “%1” could not be written.").arg(target.fileName()));
        return false;
    }
    // After the rename the temporary name no longer exists, so it must not be removed.
    temporary.setAutoRemove(false);
    return true;
}

void PrintOperation::configure(QPrinter& printer) const
{
    m_printInfo->applyTo(printer);
    if (!m_outputFileName.isEmpty()) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(m_outputFileName);
    }
}

bool PrintOperation::printAfterPanel(QPrinter& printer)
{
    // The panel may have changed the paper; the margins stay the document's.
    const QPageLayout chosen = printer.pageLayout();
    // Only paper size and orientation come from the panel. Writing them into m_printInfo makes
    // them last beyond this operation when the info came from the caller.
    QPageLayout layout = m_printInfo->pageLayout();
    layout.setPageSize(chosen.pageSize());
    layout.setOrientation(chosen.orientation());
    m_printInfo->setPageLayout(layout);
    // PDF output chosen in the panel also goes through printToFile, taking the panel's file name
    // when none was set.
    if (!m_outputFileName.isEmpty() || printer.outputFormat() == QPrinter::PdfFormat) {
        if (m_outputFileName.isEmpty())
            m_outputFileName = printer.outputFileName();
        return printToFile();
    }
    return print(printer);
}

bool PrintOperation::runOperation()
{
    if (m_running)
        raise(NSInternalInconsistencyException, QStringLiteral("The print operation is already running"));
    m_running = true;
    // Clears m_running on every way out, including an exception thrown while printing.
    struct Running {
        bool& flag;
        ~Running() { flag = false; }
    } running{m_running};
    m_error = Error();
    if (!m_showsPrintPanel) {
        if (!m_outputFileName.isEmpty())
            return printToFile();
        QPrinter printer(QPrinter::HighResolution);
        configure(printer);
        return print(printer);
    }

    QPrinter printer(QPrinter::HighResolution);
    configure(printer);
    std::unique_ptr<QPrintDialog> dialog(m_printPanel.makeDialog(printer));
    PresentationHook::presented(dialog.get());
    const int result = dialog->exec();
    m_printPanel.releaseAccessoryViews();
    if (result != QDialog::Accepted) {
        m_error = Error::make(kPFFoundationErrorDomain, kErrorCancelled, QStringLiteral("Printing was cancelled."));
        return false;
    }
    return printAfterPanel(printer);
}

void PrintOperation::runOperationModalForWindow(QWidget* window, std::function<void(bool success)> completion)
{
    // Without a window or a panel there is no sheet: it runs at once and calls completion before
    // returning.
    if (!window || !m_showsPrintPanel) {
        const bool success = runOperation();
        if (completion)
            completion(success);
        return;
    }
    if (m_running)
        raise(NSInternalInconsistencyException, QStringLiteral("The print operation is already running"));
    m_running = true;
    m_error = Error();
    // Shared with the callback, so the printer outlives this call and still holds the panel's
    // choices when the sheet ends.
    auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
    configure(*printer);
    QPrintDialog* dialog = m_printPanel.makeDialog(*printer);
    // The callback holds this strong reference, so the operation survives until the sheet ends
    // even if the caller drops it.
    Ref<Object> keep = weak_from_this().lock();
    Sheet::beginSheet(
        dialog, window, [this, keep, printer, dialog, completion = std::move(completion)](int result) mutable {
            m_printPanel.releaseAccessoryViews();
            dialog->deleteLater();
            bool success = false;
            if (result == kModalResponseOK)
                success = printAfterPanel(*printer);
            else
                m_error =
                    Error::make(kPFFoundationErrorDomain, kErrorCancelled, QStringLiteral("Printing was cancelled."));
            // m_running is cleared before completion, so the completion may run the operation
            // again.
            m_running = false;
            if (completion)
                completion(success);
            Ref<Object> release = std::move(keep); // may end this operation; nothing follows
        });
}

void PrintOperation::runOperationModalForWindow(QWidget* window, Reflective* delegate, const QString& didRunSelector,
                                                const QVariant& contextInfo)
{
    std::function<void(bool)> completion;
    if (delegate && !didRunSelector.isEmpty()) {
        // The completion holds only weak references: it calls the delegate only while the
        // delegate's liveness token lives, and it passes the operation as a variant that is null
        // once the operation has gone.
        std::weak_ptr<void> alive = delegate->livenessToken();
        std::weak_ptr<Object> self = weak_from_this();
        completion = [alive, self, delegate, didRunSelector, contextInfo](bool success) {
            if (!alive.expired())
                delegate->perform(didRunSelector, {toVariant(self.lock()), success, contextInfo});
        };
    }
    runOperationModalForWindow(window, std::move(completion));
}

} // namespace pf
