/*
 * Exercises printing: PrintInfo archiving and its shared instance, and how PrintOperation cuts a
 * view into page rectangles under each pagination mode and a view's adjustPageHeight. It also
 * covers PDF output, failure handling, and the print panel and page layout sheets. Most tests use
 * a Letter page with 36-point margins, which leaves 540 by 720 points to print in. A PrintedView
 * logs each drawRect, page border and beginDocument call, and PDF output is checked by counting
 * page objects in the written file. The presentation hook is cleared after each test.
 */
#include "platform/ui/PrintOperation.h"
#include "platform/foundation/ClassBuilder.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/ui/PageLayout.h"
#include "platform/ui/PresentationHook.h"
#include "platform/ui/PrintInfo.h"
#include "platform/ui/PrintPanelAccessory.h"
#include "platform/ui/PrintingView.h"
#include "platform/ui/Sheet.h"
#include "platform/ui/View.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include "platform/ui/PageSetupDialog.h"
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPrintDialog>
#include <QRadioButton>
#include <QTemporaryDir>

namespace {

// A view that records how it is printed.
class PrintedView
    : public pf::View
    , public pf::PrintingView {
public:
    explicit PrintedView(const QRectF& frame) : pf::View(frame) { }
    bool isFlipped() const override { return true; }
    void drawRect(const QRectF& rect) override
    {
        const pf::GraphicsContext* context = pf::GraphicsContext::current();
        // Becomes true once any drawing happens in a screen context and stays so; the PDF test
        // expects it to stay false.
        drawnToScreen = drawnToScreen || (context && context->isDrawingToScreen());
        drawnRects << rect;
        if (context)
            context->painter().fillRect(rect, Qt::blue);
    }
    double adjustPageHeight(double top, double proposedBottom, double limit) override
    {
        // Without an adjust function the proposed bottom is kept, so pages break at full height.
        return adjust ? adjust(top, proposedBottom, limit) : proposedBottom;
    }
    void beginDocument() override { ++documents; }
    void drawPageBorderWithSize(const QSizeF& size) override
    {
        borderSizes << size;
        // Starts true and turns false for good if any border is drawn with no current graphics
        // context.
        bordersHadContext = bordersHadContext && pf::GraphicsContext::current() != nullptr;
    }

    std::function<double(double, double, double)> adjust;
    QList<QRectF> drawnRects;
    QList<QSizeF> borderSizes;
    bool drawnToScreen = false;
    bool bordersHadContext = true;
    int documents = 0;
};

// An accessory whose summary follows a property.
class CropMarksAccessory
    : public pf::Reflective
    , public pf::PrintPanelAccessory {
    PF_CLASS(CropMarksAccessory)
public:
    bool cropMarks() const { return m_cropMarks; }
    // The setter goes through setObservedValue under the key cropMarks, the same key listed as
    // affecting the preview, which the panel test relies on to see the summary change.
    void setCropMarks(bool on) { setObservedValue(m_cropMarks, on, QStringLiteral("cropMarks")); }
    QWidget* accessoryView() override { return &view; }
    QString title() const override { return QStringLiteral("Marks"); }
    QList<QPair<QString, QString>> localizedSummaryItems() const override
    {
        return {{QStringLiteral("Crop marks"), m_cropMarks ? QStringLiteral("On") : QStringLiteral("Off")}};
    }
    QStringList keyPathsForValuesAffectingPreview() const override { return {QStringLiteral("cropMarks")}; }

    QWidget view;

private:
    bool m_cropMarks = false;
};

} // namespace

PF_DEFINE_CLASS(CropMarksAccessory, pf::Reflective)
{
    // Registers cropMarks as a reflective property with its getter and setter, so it can be
    // reached by name.
    b.property("cropMarks", &CropMarksAccessory::cropMarks, &CropMarksAccessory::setCropMarks);
}

namespace {

using pf::PrintInfo;
using pf::PrintingPagination;
using pf::PrintOperation;

pf::Ref<PrintInfo> letterInfo()
{
    auto info = std::make_shared<PrintInfo>();
    info->setPaperName(QStringLiteral("Letter"));
    for (auto setter :
         {&PrintInfo::setLeftMargin, &PrintInfo::setRightMargin, &PrintInfo::setTopMargin, &PrintInfo::setBottomMargin})
        (info.get()->*setter)(36);
    return info; // imageable 540 x 720
}

int pdfPageCount(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray data = file.readAll();
    // Counts page objects. Requiring a newline, space, slash or '>' after '/Type /Page' leaves out
    // '/Type /Pages' nodes. Returns -1 if the file can't be opened.
    return int(data.count("/Type /Page\n") + data.count("/Type /Page ") + data.count("/Type /Page/")
               + data.count("/Type /Page>"));
}

struct WindowsPrintTest : ::testing::Test {
    QTemporaryDir folder;
    void TearDown() override { pf::PresentationHook::clear(); }
};

TEST_F(WindowsPrintTest, WindowsPrintInfoArchivesAndRepairsDamage)
{
    auto info = letterInfo();
    info->setOrientation(pf::PrintingOrientation::Landscape);
    info->setVerticalPagination(PrintingPagination::Fit);
    info->setScalingFactor(0.5);
    const QByteArray data = pf::KeyedArchiver::archivedData(info);
    auto back = pf::KeyedUnarchiver::unarchiveObjectOfClass<PrintInfo>(data);
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(back->isEqual(info.get()));
    // Landscape swaps Letter's 612 by 792 points.
    EXPECT_EQ(back->paperSize(), QSizeF(792, 612)); // landscape letter

    // An archive with impossible values keeps the defaults for them.
    struct Damaged : PrintInfo {
        // Writes only impossible values: a negative paper size, a negative left margin, a huge top
        // margin and a zero scale. Decoding is expected to keep the default for each.
        void encodeWithCoder(pf::KeyedArchiver& coder) const override
        {
            coder.encodeSize(QSizeF(-5, 0), QStringLiteral("NSPaperSize"));
            coder.encodeDouble(-10, QStringLiteral("NSLeftMargin"));
            coder.encodeDouble(1e9, QStringLiteral("NSTopMargin"));
            coder.encodeDouble(0, QStringLiteral("NSScalingFactor"));
        }
    };
    pf::KeyedArchiver archiver;
    Damaged damaged;
    damaged.encodeWithCoder(archiver);
    archiver.finishEncoding();
    pf::KeyedUnarchiver unarchiver(archiver.encodedData());
    PrintInfo repaired;
    repaired.initWithCoder(unarchiver);
    const PrintInfo defaults;
    EXPECT_TRUE(repaired.isEqual(&defaults));
}

TEST_F(WindowsPrintTest, WindowsPrintInfoSharedInstanceIsCopiedForOperations)
{
    auto shared = PrintInfo::sharedPrintInfo();
    // The same shared instance comes back on each call, but an operation made without its own info
    // is expected to work on a copy of it.
    EXPECT_EQ(PrintInfo::sharedPrintInfo(), shared);
    auto operation = PrintOperation::printOperationWithView(nullptr);
    operation->printInfo()->setTopMargin(5);
    EXPECT_NE(shared->topMargin(), 5);
}

TEST_F(WindowsPrintTest, WindowsPrintPaginationFollowsTheModes)
{
    PrintedView view(QRectF(0, 0, 1000, 1500)); // points
    struct Case {
        PrintingPagination horizontal, vertical;
        int pages;
        double scale;
    };
    // The view is 1000 by 1500 and the printable area 540 by 720. Automatic cuts 2 by 3 pages, and
    // Clip keeps one column of 3 rows. Fit on the width scales by 540/1000 = 0.54, making the view
    // 810 high, so 2 pages. Fit on both takes the smaller of 0.54 and 720/1500 = 0.48, so one
    // page.
    const Case cases[] = {
        {PrintingPagination::Automatic, PrintingPagination::Automatic, 2 * 3, 1.0},
        {PrintingPagination::Clip, PrintingPagination::Automatic, 3, 1.0},
        {PrintingPagination::Fit, PrintingPagination::Automatic, 2, 0.54},
        {PrintingPagination::Fit, PrintingPagination::Fit, 1, 0.48},
        {PrintingPagination::Clip, PrintingPagination::Clip, 1, 1.0},
    };
    for (const Case& c : cases) {
        auto info = letterInfo();
        info->setHorizontalPagination(c.horizontal);
        info->setVerticalPagination(c.vertical);
        auto operation = PrintOperation::printOperationWithView(&view, info);
        const QList<QRectF> pages = operation->pageRects();
        EXPECT_EQ(pages.size(), c.pages) << int(c.horizontal) << int(c.vertical);
        EXPECT_NEAR(operation->printScale(), c.scale, 1e-9);
        // Together the pages cover the printed part of the view once.
        double area = 0;
        for (const QRectF& page : pages)
            area += page.width() * page.height();
        // A clipped axis prints only the first page's width or height, so the expected area
        // shrinks to 540 or 720 on that axis.
        const double printedWidth = c.horizontal == PrintingPagination::Clip ? 540 : 1000;
        const double printedHeight = c.vertical == PrintingPagination::Clip ? 720 : 1500;
        EXPECT_NEAR(area, printedWidth * printedHeight, 1e-6);
    }
}

TEST_F(WindowsPrintTest, WindowsPrintAdjustPageHeightIsKeptWithinItsLimit)
{
    PrintedView view(QRectF(0, 0, 500, 2000));
    auto operation = PrintOperation::printOperationWithView(&view, letterInfo());
    // A view that asks to end each page where it starts would never finish.
    view.adjust = [](double top, double, double) { return top; };
    // A view that returns top would give empty pages forever. The expected first page is held at
    // 720 * 0.8 = 576 points, and the pages still reach the view's bottom at 2000.
    QList<QRectF> pages = operation->pageRects();
    ASSERT_FALSE(pages.isEmpty());
    EXPECT_DOUBLE_EQ(pages[0].height(), 720 * 0.8);
    EXPECT_DOUBLE_EQ(pages.last().bottom(), 2000);

    // Pulling the bottom up a little is honoured.
    view.adjust = [](double, double proposed, double) { return proposed - 10; };
    pages = operation->pageRects();
    // Taking 10 off the proposed 720 gives a 710-point first page, and the next page starts right
    // there.
    EXPECT_DOUBLE_EQ(pages[0].height(), 710);
    EXPECT_DOUBLE_EQ(pages[1].top(), 710);
}

TEST_F(WindowsPrintTest, WindowsPrintRefusesJobsOfTooManyPages)
{
    PrintedView view(QRectF(0, 0, 1000, 1000));
    auto info = letterInfo();
    info->setHorizontalPagination(PrintingPagination::Automatic);
    // At scale 500 each page holds about 1.08 by 1.44 points, which is some 926 by 695 pages for
    // the 1000-point square view. pageRects is expected to return none and set
    // kPrintErrorTooManyPages.
    info->setScalingFactor(500); // a page holds about a point of the view
    auto operation = PrintOperation::printOperationWithView(&view, info);
    pf::Error error;
    EXPECT_TRUE(operation->pageRects(&error).isEmpty());
    EXPECT_EQ(error.code(), pf::kPrintErrorTooManyPages);
}

TEST_F(WindowsPrintTest, WindowsPrintToPdfDrawsEveryPageOffScreen)
{
    PrintedView view(QRectF(0, 0, 500, 1500));
    const QString path = folder.filePath(QStringLiteral("out.pdf"));
    auto operation = PrintOperation::printOperationWithView(&view, letterInfo());
    // With the panel off and an output file set, runOperation is expected to write the PDF without
    // any dialog.
    operation->setShowsPrintPanel(false);
    operation->setOutputFileName(path);
    ASSERT_TRUE(operation->runOperation()) << operation->error().description().toStdString();
    // 1500 / 720 rounds up to 3 pages, and the 500-point width fits one column. Each page is drawn
    // once, off screen, inside a single beginDocument, and the first border is the whole Letter
    // sheet.
    EXPECT_EQ(pdfPageCount(path), 3);
    EXPECT_FALSE(view.drawnToScreen);
    EXPECT_EQ(view.drawnRects.size(), 3);
    EXPECT_EQ(view.documents, 1);
    ASSERT_EQ(view.borderSizes.size(), 3);
    EXPECT_EQ(view.borderSizes[0], QSizeF(612, 792));
    EXPECT_TRUE(view.bordersHadContext);
    // Once the run is over, no operation is current.
    EXPECT_EQ(PrintOperation::currentOperation(), nullptr);
}

TEST_F(WindowsPrintTest, WindowsPrintFailureKeepsTheOldFile)
{
    // A view of zero size is expected to make the run fail. The old file must keep its bytes, and
    // no temporary file may be left beside it.
    PrintedView empty(QRectF(0, 0, 0, 0));
    const QString path = folder.filePath(QStringLiteral("old.pdf"));
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old contents");
    }
    auto operation = PrintOperation::printOperationWithView(&empty, letterInfo());
    operation->setShowsPrintPanel(false);
    operation->setOutputFileName(path);
    EXPECT_FALSE(operation->runOperation());
    EXPECT_FALSE(operation->error().isNull());
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), QByteArray("old contents"));
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).size(), 1); // no leftovers

    auto nowhere = PrintOperation::printOperationWithView(&empty, letterInfo());
    nowhere->setShowsPrintPanel(false);
    // A folder that doesn't exist fails with an error in the print error domain.
    nowhere->setOutputFileName(QStringLiteral("/nonexistent-folder/out.pdf"));
    EXPECT_FALSE(nowhere->runOperation());
    EXPECT_EQ(nowhere->error().domain(), pf::kPFPrintErrorDomain);
}

TEST_F(WindowsPrintTest, WindowsPrintPanelShowsAccessoriesAndRunsAsASheet)
{
    QWidget window;
    window.show();
    PrintedView view(QRectF(0, 0, 300, 300));
    CropMarksAccessory accessory;
    const QString path = folder.filePath(QStringLiteral("sheet.pdf"));
    auto operation = PrintOperation::printOperationWithView(&view, letterInfo());
    operation->setOutputFileName(path);
    operation->printPanel().addAccessoryController(&accessory);

    bool success = false;
    bool finished = false;
    // Runs as a sheet on the window; the completion callback records the result when the dialog
    // ends.
    operation->runOperationModalForWindow(&window, [&](bool ok) {
        success = ok;
        finished = true;
    });
    auto* dialog = qobject_cast<QPrintDialog*>(pf::Sheet::attachedSheet(&window));
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isAncestorOf(&accessory.view));
    auto summaryShown = [&](const QString& text) {
        for (QLabel* label : dialog->findChildren<QLabel*>())
            if (label->text() == text)
                return true;
        return false;
    };
    // The accessory's summary item appears as a label reading title, colon, value.
    EXPECT_TRUE(summaryShown(QStringLiteral("Crop marks: Off")));
    // The printer's name reads in full.
    for (QComboBox* list : dialog->findChildren<QComboBox*>()) {
        if (!list->isVisible() || list->currentText().isEmpty())
            continue;
        // Each visible list must be at least 16 pixels wider than its current text.
        EXPECT_GE(list->width(), list->fontMetrics().horizontalAdvance(list->currentText()) + 16)
            << qPrintable(list->currentText());
    }
    EXPECT_GE(dialog->width(), 520);
    accessory.setCropMarks(true);
    // After the observed property changes, the summary label is expected to read On without the
    // panel being reopened.
    EXPECT_TRUE(summaryShown(QStringLiteral("Crop marks: On")));

    dialog->accept();
    EXPECT_TRUE(finished);
    EXPECT_TRUE(success) << operation->error().description().toStdString();
    EXPECT_EQ(pdfPageCount(path), 1);
    // Accepting writes one page for the 300-point view and hands the accessory view back with no
    // parent.
    EXPECT_EQ(accessory.view.parentWidget(), nullptr); // handed back to its controller
}

TEST_F(WindowsPrintTest, WindowsPrintPageLayoutStoresOnlyWhenAccepted)
{
    QWidget window;
    window.show();
    // Each pass clicks landscape in the page setup sheet. Only accepting writes it into the info,
    // and cancelling leaves the info in portrait.
    for (bool accept : {false, true}) {
        auto info = letterInfo();
        int result = -99;
        pf::PageLayout::beginSheet(info, &window, [&](int code) { result = code; });
        auto* dialog = qobject_cast<pf::PageSetupDialog*>(pf::Sheet::attachedSheet(&window));
        ASSERT_NE(dialog, nullptr);
        auto* landscape = dialog->findChild<QRadioButton*>(QStringLiteral("landscape"));
        ASSERT_NE(landscape, nullptr);
        landscape->click();
        if (accept)
            dialog->accept();
        else
            dialog->reject();
        EXPECT_EQ(result, accept ? pf::kModalResponseOK : pf::kModalResponseCancel);
        EXPECT_EQ(info->orientation(), accept ? pf::PrintingOrientation::Landscape : pf::PrintingOrientation::Portrait);
    }
}

} // namespace
