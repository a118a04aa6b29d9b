/*
 * Tests for a distributed view that can be printed with header and footer bands. A delegate
 * recording which pages it is asked about supplies the band texts, and a helper renders the page
 * border into a white image so rules can be found by looking for dark pixels. The tests check that
 * page breaks fall on whole rows of cells, that bands are drawn only when switched on, and that
 * printing to a file numbers pages from one.
 */
#include "DistributedViewFixture.h"

#include "platform/graphics/GraphicsContext.h"
#include "platform/ui/PrintInfo.h"
#include "platform/ui/PrintOperation.h"
#include "widgets/RVPrintableZDDistributedView.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Each header or footer request appends its page number, so tests can see which pages were asked
// for and in what order.
class PageTexts
    : public ZDDistributedViewDelegate
    , public RVPrintableZDDistributedViewDelegate {
public:
    QList<int> headerPages;
    QList<int> footerPages;
    QString headerStringForPage(RVPrintableZDDistributedView&, int page) override
    {
        headerPages.append(page);
        return QStringLiteral("Trees (Category: Conifers) 12 items");
    }
    QString footerStringForPage(RVPrintableZDDistributedView&, int page) override
    {
        footerPages.append(page);
        return QStringLiteral("Page %1").arg(page);
    }
};

// Draws the page bands into an image and answers the darkest row's darkness along x = 300.
QImage drawBands(RVPrintableZDDistributedView& view)
{
    // The image has the page size passed to the border drawing below, so band rows map one to one
    // onto pixel rows.
    QImage page(612, 792, QImage::Format_ARGB32_Premultiplied);
    page.fill(Qt::white);
    QPainter painter(&page);
    // Antialiasing is off so a one-point rule darkens whole rows instead of smearing across
    // neighbours.
    painter.setRenderHint(QPainter::Antialiasing, false);
    pf::GraphicsContextScope scope(painter, true, false);
    view.drawPageBorderWithSize(QSizeF(612, 792));
    return page;
}

bool rowHasInk(const QImage& image, int y)
{
    // Samples every 7th pixel and skips a 20-pixel margin at each side; any sample darker than
    // grey 250 counts as ink.
    for (int x = 20; x < image.width() - 20; x += 7)
        if (qGray(image.pixel(x, y)) < 250)
            return true;
    return false;
}

TEST(RVPrintableZDDistributedView, PagesEndOnWholeRows)
{
    RVPrintableZDDistributedView view(QRectF(0, 0, 520, 520));
    view.setCellSize(QSizeF(50, 50));
    view.setContentInset(0);
    // With 50-point rows and no inset, 700 is 14 whole rows, and the next page ends at 1400, 28
    // rows.
    EXPECT_DOUBLE_EQ(view.adjustPageHeight(0, 730, 700), 700);
    EXPECT_DOUBLE_EQ(view.adjustPageHeight(700, 1430, 1400), 1400);
    view.setContentInset(8);
    // An inset of 8 shifts the row boundaries down: 8 + 14 × 50 = 708.
    EXPECT_DOUBLE_EQ(view.adjustPageHeight(0, 730, 700), 708);
}

TEST(RVPrintableZDDistributedView, BandsAreOffUnlessSwitchedOnAndRulesNeedNoDelegate)
{
    RVPrintableZDDistributedView view(QRectF(0, 0, 520, 520));
    EXPECT_FALSE(view.showsHeaders());
    EXPECT_FALSE(view.showsFooters());
    QImage plain = drawBands(view);
    EXPECT_FALSE(rowHasInk(plain, 34));
    view.setShowsHeaders(true);
    view.setShowsFooters(true);
    // No delegate: the header's two rules (at 10 + 24 and 2 above) and the footer's rule.
    const QImage ruled = drawBands(view);
    // Either of two adjacent rows may carry a rule, depending on how its position rounds to
    // pixels.
    EXPECT_TRUE(rowHasInk(ruled, 34) || rowHasInk(ruled, 33));
    EXPECT_TRUE(rowHasInk(ruled, 32) || rowHasInk(ruled, 31));
    EXPECT_TRUE(rowHasInk(ruled, 792 - 24) || rowHasInk(ruled, 792 - 25));
    // The middle of the page must stay clear: the bands draw only at top and bottom.
    EXPECT_FALSE(rowHasInk(ruled, 400));
}

TEST(RVPrintableZDDistributedView, PrintingNumbersTheFirstPageOne)
{
    zdtest::ItemSource source;
    for (int i = 0; i < 40; ++i)
        source.items.append({QStringLiteral("Item %1").arg(i), QPointF((i % 10) * 52, (i / 10) * 52)});
    RVPrintableZDDistributedView view(QRectF(0, 0, 520, 40 / 10 * 52));
    view.setSizeToFit(false);
    view.setDataSource(&source);
    view.setPrototype(std::make_shared<pf::Cell>());
    view.setCellSize(QSizeF(50, 50));
    view.setContentInset(0);
    view.setShowsHeaders(true);
    view.setShowsFooters(true);
    PageTexts texts;
    view.setDelegate(&texts);
    QTemporaryDir dir;
    auto operation = pf::PrintOperation::printOperationWithView(&view);
    operation->setShowsPrintPanel(false);
    operation->setOutputFileName(dir.filePath(QStringLiteral("items.pdf")));
    // The operation runs without a panel and writes a PDF into the temporary directory.
    ASSERT_TRUE(operation->runOperation());
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("items.pdf"))));
    ASSERT_FALSE(texts.footerPages.isEmpty());
    EXPECT_EQ(texts.footerPages.first(), 1);
    EXPECT_EQ(texts.headerPages.first(), 1);
    // One footer request per page, so the footer count equals the last page number.
    EXPECT_EQ(view.pageNumber(), texts.footerPages.size());
    // The view is declared before texts and source, so they are destroyed first; clearing the
    // pointers stops the view holding them.
    view.setDelegate(nullptr);
    view.setDataSource(nullptr);
}

} // namespace
