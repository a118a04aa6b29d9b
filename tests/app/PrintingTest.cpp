/*
 * Prints documents to PDF files in a temporary folder and checks the pages by rendering them with
 * Poppler. It also covers the print options panel and page set-up. The Printing fixture builds a
 * document holding a black square and resets the shared print accessory controller, whose choices
 * otherwise carry from job to job. Jobs run on A4 with 1-inch margins; onPage predicts where a
 * drawing rectangle lands when fitted, and inkIn counts non-white pixels there. Page set-up tests
 * answer the modal dialog through a presentation hook, and tests that store a default print info
 * remove it from user defaults at the end.
 */
#include "DocumentTestSupport.h"

#include "app/CVLDrawingGridController.h"
#include "app/CVLPrintingView.h"
#include "app/RVCartavelPrintAccessoryController.h"
#include "frameworks/measurement/RVUnitLength.h"
#include "frameworks/penwork/drawables/PWDrawableShape.h"
#include "frameworks/penwork/layers/PWDrawing.h"
#include "frameworks/penwork/layers/PWGridLayer.h"
#include "frameworks/penwork/layers/PWObjectDrawingLayer.h"
#include "frameworks/penwork/styles/PWStyle.h"
#include "frameworks/penwork/support/RVUndoManager.h"
#include "platform/foundation/KeyedUnarchiver.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/graphics/Color.h"
#include "platform/ui/PageSetupDialog.h"
#include "platform/ui/PresentationHook.h"
#include "platform/ui/PrintInfo.h"
#include "platform/ui/PrintOperation.h"
#include "platform/ui/PrintPanel.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QFile>
#include <QImage>
#include <QPageSize>
#include <QRadioButton>
#include <QTemporaryDir>

#include <poppler-qt6.h>

#include <gtest/gtest.h>

namespace {

using namespace quillory::test;
using pf::Ref;

// What a printed PDF holds: its pages' sizes in points and each page drawn a pixel a point.
struct PrintedPdf {
    // Page sizes as Poppler reports them, one entry per page.
    QList<QSizeF> sizes;
    QList<QImage> pages;
};

PrintedPdf readPdf(const QString& path)
{
    PrintedPdf pdf;
    // A file that fails to load gives an empty result, which the tests see as zero pages.
    std::unique_ptr<Poppler::Document> document = Poppler::Document::load(path);
    if (!document)
        return pdf;
    for (int i = 0; i < document->numPages(); ++i) {
        std::unique_ptr<Poppler::Page> page = document->page(i);
        pdf.sizes.append(page->pageSizeF());
        // Rendering at 72 dpi makes one pixel one point, so rectangles in points index pixels
        // directly; RGB32 gives pixel() one known format.
        pdf.pages.append(page->renderToImage(72, 72).convertToFormat(QImage::Format_RGB32));
    }
    return pdf;
}

// Pixels of `image` in `rect` (points) that are not white.
int inkIn(const QImage& image, const QRectF& pointsRect)
{
    // The rectangle is rounded to whole pixels and clipped to the image, so a probe partly off the
    // page counts only what is on it.
    const QRect rect = pointsRect.toRect().intersected(image.rect());
    int count = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            if (QColor(image.pixel(x, y)).lightness() < 235)
                ++count;
    return count;
}

class Printing : public ::testing::Test {
protected:
    void SetUp() override
    {
        accessory().view(); // the shared options tab, with the choices carried from job to job
        // Fit-to-page and crop marks are reset here because the controller outlives each document
        // and would otherwise pass one test's choices to the next.
        accessory().fitToPageCheckbox()->setState(pf::ControlState::Off);
        accessory().cropmarksPopUpButton()->selectItemWithTag(0);
        // A new document for each test; TearDown closes it.
        document = newDocument();
        ASSERT_TRUE(document);
        drawing = document->drawing();
        // A filled square in the drawing's top-left corner.
        auto square = PWDrawableShape::drawableShapeWithRect(QRectF(20, 20, 400, 400));
        // Both colours given are black, so the whole square reads as ink.
        square->setStyle(PWStyle::styleWithFillColour(pf::Color(QColor(Qt::black)), pf::Color(QColor(Qt::black))));
        document->activeObjectLayer()->addObject(square);
    }
    void TearDown() override
    {
        if (document)
            document->close();
    }
    static RVCartavelPrintAccessoryController& accessory()
    {
        return RVCartavelPrintAccessoryController::sharedPrintAccessoryController();
    }
    // A job printing into `name` in the temporary folder on A4 with 1-inch margins.
    Ref<pf::PrintOperation> job(const QString& name)
    {
        pf::Error error;
        // Empty settings; on failure the error's description is reported and no job is returned.
        Ref<pf::PrintOperation> operation = document->printOperationWithSettings({}, &error);
        EXPECT_TRUE(operation) << qPrintable(error.description());
        if (!operation)
            return nullptr;
        // With no panel and a file as output, the job runs without user input.
        operation->setShowsPrintPanel(false);
        operation->setOutputFileName(folder.filePath(name));
        Ref<pf::PrintInfo> info = operation->printInfo();
        // Stated whole: the print info of new documents follows whatever an earlier job stored.
        info->setPaperName(QStringLiteral("A4"));
        info->setOrientation(pf::PrintingOrientation::Portrait);
        // All four margins are 72 points, one inch, as onPage assumes.
        for (auto set : {&pf::PrintInfo::setTopMargin, &pf::PrintInfo::setLeftMargin, &pf::PrintInfo::setBottomMargin,
                         &pf::PrintInfo::setRightMargin})
            (info.get()->*set)(72);
        return operation;
    }
    // Where a rectangle of the drawing lands on A4 when the drawing is fitted inside 1-inch
    // margins and centred.
    QRectF onPage(const QRectF& inDrawing) const
    {
        const QSizeF size = drawing->drawingSize();
        // A4 is 595 × 842 points, which leaves 451 × 698 inside the margins; the smaller ratio
        // fits the whole drawing. A 902 × 902 drawing gets scale 0.5, spans 451 × 451 and starts
        // at (72, 195.5), since (698 − 451) / 2 + 72 = 195.5.
        const double scale = std::min((595.0 - 144) / size.width(), (842.0 - 144) / size.height());
        const QPointF origin(72 + (595.0 - 144 - size.width() * scale) / 2,
                             72 + (842.0 - 144 - size.height() * scale) / 2);
        return QRectF(origin + inDrawing.topLeft() * scale, inDrawing.size() * scale);
    }
    // The whole drawing as placed on the page.
    QRectF content() const { return onPage(QRectF(QPointF(), drawing->drawingSize())); }
    PrintedPdf print(const QString& name)
    {
        Ref<pf::PrintOperation> operation = job(name);
        bool printed = false;
        // The completion callback records success and is expected to have run when
        // runModalPrintOperation returns.
        document->runModalPrintOperation(operation, [&](bool ok) { printed = ok; });
        EXPECT_TRUE(printed) << qPrintable(operation->error().description());
        // The PDF is read back from the job's output file.
        return readPdf(folder.filePath(name));
    }

    QTemporaryDir folder;
    Ref<RVCartavelDocument> document;
    Ref<PWDrawing> drawing;
};

TEST_F(Printing, TheDrawingPrintsThroughAPrintingViewOfItsSize)
{
    // The print view is a separate widget the size of the drawing, and the test deletes it when
    // done.
    QWidget* view = document->makePrintDrawingView();
    auto* printing = qobject_cast<CVLPrintingView*>(view);
    ASSERT_TRUE(printing);
    EXPECT_EQ(printing->document(), document.get());
    EXPECT_EQ(printing->drawing(), drawing);
    EXPECT_NEAR(printing->width(), drawing->drawingSize().width(), 1);
    EXPECT_NEAR(printing->height(), drawing->drawingSize().height(), 1);
    EXPECT_NE(document->mainView(), printing) << "a print view is never the main view";
    delete view;

    // Fitted to A4 within 1-inch margins: one page, the square where the drawing puts it.
    accessory().fitToPageCheckbox()->setState(pf::ControlState::On);
    const PrintedPdf pdf = print(QStringLiteral("fit.pdf"));
    ASSERT_EQ(pdf.sizes.size(), 1);
    EXPECT_NEAR(pdf.sizes[0].width(), 595, 1);
    EXPECT_NEAR(pdf.sizes[0].height(), 842, 1);
    // Inset by 3 points so that partly covered edge pixels are left out; every pixel inside must
    // then be ink.
    const QRectF square = onPage(QRectF(20, 20, 400, 400)).adjusted(3, 3, -3, -3);
    EXPECT_EQ(inkIn(pdf.pages[0], square), square.toRect().width() * square.toRect().height()) << "the square is drawn";
    // The drawing region (600, 600, 400, 400) holds nothing, so it must stay white.
    EXPECT_EQ(inkIn(pdf.pages[0], onPage(QRectF(600, 600, 400, 400))), 0) << "and nothing else";
}

TEST_F(Printing, FitToPageDecidesThePageCount)
{
    // With fit-to-page off, as SetUp leaves it, the drawing prints at full size over several
    // pages.
    const PrintedPdf tiled = print(QStringLiteral("tiled.pdf"));
    EXPECT_GT(tiled.sizes.size(), 1) << "a full-page drawing does not fit inside the margins";
    accessory().fitToPageCheckbox()->setState(pf::ControlState::On);
    EXPECT_EQ(print(QStringLiteral("fitted.pdf")).sizes.size(), 1);
}

TEST_F(Printing, CropMarksAreDrawnInTheMargin)
{
    accessory().fitToPageCheckbox()->setState(pf::ControlState::On);
    // The fitted drawing is centred vertically: the band above it is empty paper.
    const QRectF page = content();
    // Probes 8 points wide, running from 30 to 6 points above the content's top edge: one at the
    // left corner and one at the middle of the edge.
    const QRectF aboveLeftCorner(page.left() - 4, page.top() - 30, 8, 24); // where a corner mark runs up
    const QRectF aboveMiddle(page.center().x() - 4, page.top() - 30, 8, 24); // where an edge mark runs up
    struct Case {
        int tag;
        bool corner;
        bool edge;
    };
    // Tag 0 draws no marks, tag 1 corner marks only and tag 2 edge marks only.
    for (const Case& c : {Case{0, false, false}, Case{1, true, false}, Case{2, false, true}}) {
        accessory().cropmarksPopUpButton()->selectItemWithTag(c.tag);
        const PrintedPdf pdf = print(QStringLiteral("crop%1.pdf").arg(c.tag));
        ASSERT_EQ(pdf.pages.size(), 1);
        EXPECT_EQ(inkIn(pdf.pages[0], aboveLeftCorner) > 0, c.corner) << c.tag;
        EXPECT_EQ(inkIn(pdf.pages[0], aboveMiddle) > 0, c.edge) << c.tag;
    }
}

TEST_F(Printing, GraphPaperAndPaperBackgroundFollowTheDrawing)
{
    accessory().fitToPageCheckbox()->setState(pf::ControlState::On);
    // A drawing region away from the square, used to look for grid lines and paper colour.
    const QRectF empty = onPage(QRectF(600, 600, 600, 600)); // paper away from the square
    EXPECT_EQ(inkIn(print(QStringLiteral("plain.pdf")).pages.value(0), empty), 0);

    ASSERT_TRUE(drawing->gridLayer());
    drawing->gridLayer()->setShouldDrawToPrinter(true);
    // More than 50 ink pixels in that region are taken as printed grid lines.
    EXPECT_GT(inkIn(print(QStringLiteral("grid.pdf")).pages.value(0), empty), 50) << "grid lines";
    EXPECT_TRUE(drawing->gridLayer()->shouldDrawToPrinter()) << "the choice stays with the drawing";

    drawing->gridLayer()->setShouldDrawToPrinter(false);
    // Setting a paper colour alone does not print it; that takes setPaperColourIsPrinted.
    drawing->setPaperColour(pf::Color(QColor(40, 40, 160)));
    EXPECT_EQ(inkIn(print(QStringLiteral("unprinted.pdf")).pages.value(0), empty), 0);
    drawing->setPaperColourIsPrinted(true);
    const PrintedPdf coloured = print(QStringLiteral("coloured.pdf"));
    const QImage& page = coloured.pages.value(0);
    // The middle of the empty region must show the dark blue paper, with low red and high blue.
    const QColor middle(page.pixel(empty.center().toPoint()));
    EXPECT_LT(middle.red(), 80);
    EXPECT_GT(middle.blue(), 120);
}

TEST_F(Printing, TheOptionsStartFromTheDrawingBeingPrintedAndLetGoOfTheJob)
{
    // A first job ticks graph paper for its drawing...
    Ref<pf::PrintOperation> first = job(QStringLiteral("first.pdf"));
    accessory().setPrintOperation(first.get());
    accessory().printGraphPaperCheckbox()->setState(pf::ControlState::On);
    // After the checkbox state is set, its action is called with the checkbox as argument, and the
    // drawing's grid layer is then expected to print.
    accessory().printGraphPaperAction(pf::toVariant(accessory().printGraphPaperCheckbox()));
    EXPECT_TRUE(drawing->gridLayer()->shouldDrawToPrinter());
    EXPECT_EQ(accessory().localizedSummaryItems().at(2),
              qMakePair(QStringLiteral("Graph Paper"), QStringLiteral("Yes")));
    // The first job is released before another document is printed.
    accessory().setPrintOperation(nullptr);

    // ...which never reaches another drawing.
    auto other = newDocument();
    ASSERT_TRUE(other);
    ASSERT_FALSE(other->drawing()->gridLayer()->shouldDrawToPrinter());
    Ref<pf::PrintOperation> second = other->printOperationWithSettings({}, nullptr);
    second->setShowsPrintPanel(false);
    second->setOutputFileName(folder.filePath(QStringLiteral("second.pdf")));
    bool ended = false;
    // Checked inside the completion callback as well as after the run.
    other->runModalPrintOperation(second, [&](bool) {
        ended = true;
        EXPECT_FALSE(other->drawing()->gridLayer()->shouldDrawToPrinter());
    });
    EXPECT_TRUE(ended);
    EXPECT_FALSE(other->drawing()->gridLayer()->shouldDrawToPrinter());
    // Once the modal run ends, the controller holds no print operation.
    EXPECT_EQ(accessory().printOperation(), nullptr) << "the job is let go when it ends";

    // Without a grid layer the box cannot be ticked.
    other->drawing()->removeLayer(other->drawing()->gridLayer());
    Ref<pf::PrintOperation> third = other->printOperationWithSettings({}, nullptr);
    accessory().setPrintOperation(third.get());
    // With no grid layer the graph paper checkbox is disabled and off.
    EXPECT_FALSE(accessory().printGraphPaperCheckbox()->isEnabled());
    EXPECT_EQ(accessory().printGraphPaperCheckbox()->state(), pf::ControlState::Off);
    accessory().setPrintOperation(nullptr);
    other->close();
}

// The panel's two settings of the drawing are undo steps named after the setting.
TEST_F(Printing, ThePanelsDrawingSettingsAreNamedUndoSteps)
{
    Ref<pf::PrintOperation> operation = job(QStringLiteral("named.pdf"));
    accessory().setPrintOperation(operation.get());
    RVUndoManager* undo = drawing->undoManager();
    ASSERT_TRUE(undo);
    struct Case {
        const char* name;
        std::function<void(bool)> set;
    };
    const Case cases[] = {
        {"Print Graph Paper", [](bool on) { accessory().setPrintsGraphPaper(on); }},
        {"Print Paper Background", [](bool on) { accessory().setPrintsPaperBackground(on); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const bool on : {true, false}) {
            // Events are processed before clearing and again after the change, so work still on
            // the event queue lands before the clear or before the count, never in between.
            QCoreApplication::processEvents();
            undo->removeAllActions();
            c.set(on);
            QCoreApplication::processEvents();
            // Each change, on or off, must leave exactly one undo step named after the setting; on
            // failure the undo manager's state is printed.
            ASSERT_EQ(undo->numberOfUndoActions(), 1) << qPrintable(undo->dumpState());
            EXPECT_EQ(undo->undoActionName(), QString::fromLatin1(c.name));
        }
    }
    accessory().setPrintOperation(nullptr);
}

TEST_F(Printing, TheSummaryNamesEveryOption)
{
    Ref<pf::PrintOperation> operation = job(QStringLiteral("summary.pdf"));
    accessory().setPrintOperation(operation.get());
    accessory().setFitToSinglePage(true);
    // Fit to page reaches the job's print info as fitted vertical pagination.
    EXPECT_EQ(operation->printInfo()->verticalPagination(), pf::PrintingPagination::Fit);
    accessory().setPrintsPaperBackground(true);
    EXPECT_TRUE(drawing->paperColourIsPrinted());
    // Crop mark kinds 0 to 2 have their own names, and kind 3 is summarised as None.
    const QStringList crop = {QStringLiteral("None"), QStringLiteral("Corners"), QStringLiteral("Edges"),
                              QStringLiteral("None")};
    for (int kind = 0; kind < 4; ++kind) {
        accessory().setCropMarks(kind);
        const auto items = accessory().localizedSummaryItems();
        ASSERT_EQ(items.size(), 4);
        EXPECT_EQ(items[0], qMakePair(QStringLiteral("Fit To Page"), QStringLiteral("Yes")));
        EXPECT_EQ(items[1], qMakePair(QStringLiteral("Crop Marks"), crop[kind])) << kind;
        EXPECT_EQ(items[2], qMakePair(QStringLiteral("Graph Paper"), QStringLiteral("No")));
        EXPECT_EQ(items[3], qMakePair(QStringLiteral("Print Paper Background"), QStringLiteral("Yes")));
    }
    // These are the four options whose changes affect the preview.
    EXPECT_EQ(accessory().keyPathsForValuesAffectingPreview(),
              (QStringList{QStringLiteral("fitToSinglePage"), QStringLiteral("cropMarks"),
                           QStringLiteral("printsGraphPaper"), QStringLiteral("printsPaperBackground")}));
    // Four summary lines joined by newlines contain three newlines.
    EXPECT_EQ(pf::PrintPanel::summaryText(accessory()).count(QLatin1Char('\n')), 3);
    accessory().setPrintOperation(nullptr);
}

TEST_F(Printing, PageSetupIsUndoableAndBecomesTheDefault)
{
    // The print info is copied, edited and set as a whole; setting it is expected to record a Page
    // Setup undo step and store a default.
    auto info = std::static_pointer_cast<pf::PrintInfo>(document->printInfo()->copy());
    info->setPaperName(QStringLiteral("Letter"));
    info->setOrientation(pf::PrintingOrientation::Landscape);
    info->setTopMargin(36);
    document->setPrintInfo(info);
    EXPECT_EQ(document->printInfo()->paperName(), QStringLiteral("Letter"));
    // No printer here, so nothing to widen: the margin stays as chosen.
    EXPECT_EQ(document->printInfo()->topMargin(), 36);
    EXPECT_EQ(document->ownUndoManager()->undoActionName(), QStringLiteral("Page Setup"));
    // The default sits in user defaults as an archived PrintInfo under kDefaultPrintInfoDefault.
    const QVariant stored = pf::UserDefaults::standard().objectForKey(RVCartavelDocument::kDefaultPrintInfoDefault);
    auto defaults = pf::KeyedUnarchiver::unarchiveObjectOfClass<pf::PrintInfo>(stored.toByteArray());
    ASSERT_TRUE(defaults);
    EXPECT_EQ(defaults->paperName(), QStringLiteral("Letter"));
    auto fresh = newDocument();
    // New documents start from the stored default.
    EXPECT_EQ(fresh->printInfo()->paperName(), QStringLiteral("Letter"));
    EXPECT_EQ(fresh->printInfo()->orientation(), pf::PrintingOrientation::Landscape);
    fresh->close();

    // Undo restores the document's paper, but the stored default has to be removed by hand.
    document->ownUndoManager()->undo();
    EXPECT_NE(document->printInfo()->paperName(), QStringLiteral("Letter"));
    pf::UserDefaults::standard().removeObjectForKey(RVCartavelDocument::kDefaultPrintInfoDefault);
}

// Answers the next page set-up dialog: `edit` reads or changes it, then OK.
void answerPageSetup(const std::function<void()>& open, const std::function<void(pf::PageSetupDialog&)>& edit)
{
    bool answered = false;
    // The hook sees each widget presented; only a page set-up dialog is edited and accepted.
    pf::PresentationHook::set([&](QWidget* widget) {
        if (auto* dialog = qobject_cast<pf::PageSetupDialog*>(widget)) {
            edit(*dialog);
            answered = true;
            dialog->accept();
        }
    });
    // The answer is awaited through waitUntil with a limit of 3000, which fails if no dialog
    // appeared; the hook is cleared either way.
    open();
    EXPECT_TRUE(waitUntil([&] { return answered; }, 3000));
    pf::PresentationHook::clear();
}

double marginField(pf::PageSetupDialog& dialog, const char* name)
{
    // Fields are found by object name; a missing one fails the test and reads as -1.
    auto* field = dialog.findChild<QDoubleSpinBox*>(QString::fromLatin1(name));
    EXPECT_TRUE(field) << name;
    return field ? field->value() : -1;
}

void setMarginField(pf::PageSetupDialog& dialog, const char* name, double value)
{
    // A missing field is skipped without failing.
    if (auto* field = dialog.findChild<QDoubleSpinBox*>(QString::fromLatin1(name)))
        field->setValue(value);
}

void choosePaper(pf::PageSetupDialog& dialog, QPageSize::PageSizeId id)
{
    auto* paper = dialog.findChild<QComboBox*>(QStringLiteral("paperSize"));
    ASSERT_TRUE(paper);
    // Each entry carries its page size id as data, so the paper is picked by id rather than by
    // text.
    paper->setCurrentIndex(paper->findData(int(id)));
}

QString shownPaper(pf::PageSetupDialog& dialog)
{
    auto* paper = dialog.findChild<QComboBox*>(QStringLiteral("paperSize"));
    // The shown paper name, or an empty string when there is no paper box.
    return paper ? paper->currentText() : QString();
}

bool shownLandscape(pf::PageSetupDialog& dialog)
{
    auto* landscape = dialog.findChild<QRadioButton*>(QStringLiteral("landscape"));
    return landscape && landscape->isChecked();
}

TEST_F(Printing, PageSetupKeepsTheMarginsChosen)
{
    answerPageSetup([&] { document->runPageLayout({}); },
                    [](pf::PageSetupDialog& dialog) {
                        setMarginField(dialog, "leftMargin", 50);
                        setMarginField(dialog, "topMargin", 20);
                        setMarginField(dialog, "rightMargin", 0);
                        setMarginField(dialog, "bottomMargin", 0);
                    });
    // The margins chosen in the dialog reach the document's print info unchanged.
    EXPECT_EQ(document->printInfo()->leftMargin(), 50);
    EXPECT_EQ(document->printInfo()->topMargin(), 20);
    // Opened again, the dialog shows them.
    double left = -1, top = -1;
    answerPageSetup([&] { document->runPageLayout({}); },
                    [&](pf::PageSetupDialog& dialog) {
                        left = marginField(dialog, "leftMargin");
                        top = marginField(dialog, "topMargin");
                    });
    EXPECT_EQ(left, 50);
    EXPECT_EQ(top, 20);
    // Removes the default that the page set-up stored.
    pf::UserDefaults::standard().removeObjectForKey(RVCartavelDocument::kDefaultPrintInfoDefault);
}

// A page set up as A3 landscape is printed on A3 landscape unless the user picks another
// paper; undoing the set-up puts the paper back.
TEST_F(Printing, PageSetupStartsFromTheDrawingsPaper)
{
    auto a4 = std::static_pointer_cast<pf::PrintInfo>(document->printInfo()->copy());
    a4->setPaperName(QStringLiteral("A4"));
    a4->setOrientation(pf::PrintingOrientation::Portrait);
    document->setPrintInfo(a4);

    // In millimetres, 420 × 297 is A3 landscape; drawing sizes are kept in points, so 420 × 72 /
    // 25.4 ≈ 1190.6.
    drawing->setUnits(RVUnitLength::millimeters());
    document->openDrawingSizePanel({});
    Ref<CVLDrawingGridController> sheet = document->drawingGridController();
    sheet->widthField()->setValue(420);
    sheet->heightField()->setValue(297);
    // Confirming the sheet records the Drawing Setup step, which the undo sequence below shows
    // also changed the paper to A3.
    sheet->okButtonAction();
    ASSERT_NEAR(drawing->drawingSize().width(), 420 * 72 / 25.4, 1e-6);

    QString paper;
    bool landscape = false;
    answerPageSetup([&] { document->runPageLayout({}); },
                    [&](pf::PageSetupDialog& dialog) {
                        paper = shownPaper(dialog);
                        landscape = shownLandscape(dialog);
                        choosePaper(dialog, QPageSize::Letter); // the user's own choice from here on
                    });
    // The dialog opened on A3 landscape, taken from the drawing's size, not on the A4 set before.
    EXPECT_EQ(paper, QPageSize::name(QPageSize::A3));
    EXPECT_TRUE(landscape);
    answerPageSetup([&] { document->runPageLayout({}); },
                    [&](pf::PageSetupDialog& dialog) { paper = shownPaper(dialog); });
    EXPECT_EQ(paper, QPageSize::name(QPageSize::Letter));

    // Each accepted dialog recorded its own Page Setup step, even the one that only read the
    // paper, so two undos come before the Drawing Setup step.
    document->ownUndoManager()->undo(); // Page Setup
    document->ownUndoManager()->undo(); // Page Setup
    EXPECT_EQ(document->printInfo()->paperName(), QStringLiteral("A3"));
    document->ownUndoManager()->undo(); // Drawing Setup
    EXPECT_EQ(document->printInfo()->paperName(), QStringLiteral("A4"));
    EXPECT_EQ(document->printInfo()->orientation(), pf::PrintingOrientation::Portrait);
    pf::UserDefaults::standard().removeObjectForKey(RVCartavelDocument::kDefaultPrintInfoDefault);
}

// The drawing setup sheet's Page Setup button: one undo step that puts the old paper back.
TEST_F(Printing, PageSetupFromTheDrawingSetupSheetIsUndoable)
{
    auto a4 = std::static_pointer_cast<pf::PrintInfo>(document->printInfo()->copy());
    a4->setPaperName(QStringLiteral("A4"));
    document->setPrintInfo(a4);
    document->openDrawingSizePanel({});
    Ref<CVLDrawingGridController> sheet = document->drawingGridController();
    // The sheet's Page Setup button opens the same dialog, and Letter is picked there.
    answerPageSetup([&] { sheet->pageSetupAction(); },
                    [](pf::PageSetupDialog& dialog) { choosePaper(dialog, QPageSize::Letter); });
    // Cancelling the sheet afterwards keeps the page set-up already accepted.
    sheet->cancelButtonAction();
    EXPECT_EQ(document->printInfo()->paperName(), QStringLiteral("Letter"));
    // A single undo puts A4 back.
    document->ownUndoManager()->undo();
    EXPECT_EQ(document->printInfo()->paperName(), QStringLiteral("A4"));
    pf::UserDefaults::standard().removeObjectForKey(RVCartavelDocument::kDefaultPrintInfoDefault);
}

TEST_F(Printing, ADocumentReadWithItsPageLayoutMakesItTheDefault)
{
    auto info = std::static_pointer_cast<pf::PrintInfo>(document->printInfo()->copy());
    info->setPaperName(QStringLiteral("A3"));
    document->setPrintInfo(info);
    const QString path = folder.filePath(QStringLiteral("layout.qlry"));
    ASSERT_TRUE(saveDocument(*document, path));
    // With the default removed, a new document does not start on A3.
    pf::UserDefaults::standard().removeObjectForKey(RVCartavelDocument::kDefaultPrintInfoDefault);
    EXPECT_NE(newDocument()->printInfo()->paperName(), QStringLiteral("A3"));

    // Opening the saved file makes its A3 page layout the default for new documents.
    auto opened = openDocument(path);
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->printInfo()->paperName(), QStringLiteral("A3"));
    EXPECT_EQ(newDocument()->printInfo()->paperName(), QStringLiteral("A3"));
    opened->close();
    pf::UserDefaults::standard().removeObjectForKey(RVCartavelDocument::kDefaultPrintInfoDefault);
}

} // namespace
