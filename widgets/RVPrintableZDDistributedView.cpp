/*
 * Prints the distributed icon view with page bands. The printing hooks restart the page count at
 * the start of the document and raise it as each page begins. They trim every page so it ends on a
 * whole row of cells, and they draw the enabled header and footer over the page border. Band texts
 * come from the delegate when it implements the print delegate interface. They are drawn with
 * fixed black attributes that are built once, and each band is marked off by hairline rules.
 */
#include "widgets/RVPrintableZDDistributedView.h"

#include "platform/foundation/Variant.h"
#include "platform/graphics/AttributedString.h"
#include "platform/graphics/BezierPath.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/ParagraphStyle.h"
#include "platform/graphics/StringDrawing.h"

#include <cmath>

PF_DEFINE_CLASS(RVPrintableZDDistributedView, ZDDistributedView)
{
}

namespace {

// Builds a band's attribute map from the font, a paragraph style with the given alignment, and a
// black foreground; each call makes fresh shared objects for all three.
QVariantMap bandAttributes(const pf::Font& font, int alignment)
{
    auto style = std::make_shared<pf::ParagraphStyle>();
    style->setAlignment(alignment);
    return {
        {pf::kFontAttributeName, pf::toVariant(std::make_shared<pf::Font>(font))},
        {pf::kParagraphStyleAttributeName, pf::toVariant(style)},
        {pf::kForegroundColorAttributeName, pf::toVariant(std::make_shared<pf::Color>(pf::Color::black()))},
    };
}

} // namespace

const QVariantMap& RVPrintableZDDistributedView::headerAttributes()
{
    // Function-local static: the map is built on the first call and the same one is returned
    // afterwards.
    static const QVariantMap attributes =
        bandAttributes(pf::Font::fromName(QStringLiteral("Helvetica Bold"), 9), pf::CenterTextAlignment);
    return attributes;
}

const QVariantMap& RVPrintableZDDistributedView::footerAttributes()
{
    static const QVariantMap attributes =
        bandAttributes(pf::Font::fromName(QStringLiteral("Helvetica"), 8), pf::RightTextAlignment);
    return attributes;
}

RVPrintableZDDistributedViewDelegate* RVPrintableZDDistributedView::printDelegate() const
{
    // Null when there is no delegate or it lacks the print delegate interface; the bands then draw
    // only their rules.
    return dynamic_cast<RVPrintableZDDistributedViewDelegate*>(delegate());
}

double RVPrintableZDDistributedView::adjustPageHeight(double top, double proposedBottom, double)
{
    // Example: top 0, inset 5, cell height 100, proposed bottom 730 gives fmod(725, 100) = 25, so
    // the page ends at 705, after exactly 7 rows below the inset.
    return proposedBottom - std::fmod(proposedBottom - top - contentInset(), cellSize().height());
}

void RVPrintableZDDistributedView::beginDocument()
{
    // Every page, the first one too, counts itself as it begins: the first is page 1.
    mPageNumber = 0;
}

void RVPrintableZDDistributedView::beginPageInRect(const QRectF&, const QPointF&)
{
    ++mPageNumber;
}

void RVPrintableZDDistributedView::drawPageBorderWithSize(const QSizeF& borderSize)
{
    const QRectF page(QPointF(0, 0), borderSize);
    // The rectangle starts at the origin, in the page border's own coordinates.
    if (mShowHeaders)
        drawHeaders(page);
    if (mShowFooters)
        drawFooters(page);
}

void RVPrintableZDDistributedView::drawBandText(const QString& text, const QRectF& rect, const QVariantMap& attributes)
{
    // A null string, meaning no text for this page, draws nothing; an empty but non-null string
    // still goes through drawing.
    if (text.isNull())
        return;
    const pf::AttributedString string(text, attributes);
    // drawUpright hands the lambda a painter and a rectangle local to it, and the string is laid
    // out within that rectangle rather than from a single point.
    pf::Cell::drawUpright(rect, [&](QPainter& painter, const QRectF& local) {
        pf::StringDrawing::draw(painter, string, local, pf::StringDrawing::UsesLineFragmentOrigin);
    });
}

void RVPrintableZDDistributedView::drawRule(double y, double left, double width)
{
    pf::GraphicsContext* context = pf::GraphicsContext::current();
    // Without a current graphics context there is nothing to stroke into, so the rule is skipped.
    if (!context)
        return;
    auto rule = pf::BezierPath::path();
    rule->moveTo(QPointF(left, y));
    rule->lineTo(QPointF(left + width, y));
    // A 0.1-point hairline.
    rule->setLineWidth(0.1);
    context->setStrokeColour(pf::Color::black());
    context->strokePath(*rule);
}

void RVPrintableZDDistributedView::drawHeaders(const QRectF& bounds)
{
    // Insets the page by kBandMargin on each side: a 612×792 page gives an area at (10,10) of
    // 592×772, so the header spans y 10 to 34.
    const QRectF area = bounds.adjusted(kBandMargin, kBandMargin, -kBandMargin, -kBandMargin);
    const QRectF header(area.topLeft(), QSizeF(area.width(), kHeaderHeight));
    if (RVPrintableZDDistributedViewDelegate* d = printDelegate())
        drawBandText(d->headerStringForPage(*this, mPageNumber), header, headerAttributes());
    // Two rules 2 points apart close the header: at y 34 and y 32 in the example above.
    drawRule(area.y() + kHeaderHeight, area.x(), area.width());
    drawRule(area.y() + kHeaderHeight - 2, area.x(), area.width());
}

void RVPrintableZDDistributedView::drawFooters(const QRectF& bounds)
{
    const QRectF area = bounds.adjusted(kBandMargin, kBandMargin, -kBandMargin, -kBandMargin);
    // The footer is anchored to the page bottom: on a 792-point page at y 0 it starts at 792 − 14
    // − 10 = 768 and is 14 points tall.
    const QRectF footer(area.x(), bounds.y() + bounds.height() - kFooterHeight - kBandMargin, area.width(),
                        kFooterHeight);
    if (RVPrintableZDDistributedViewDelegate* d = printDelegate())
        drawBandText(d->footerStringForPage(*this, mPageNumber), footer, footerAttributes());
    // A single rule runs along the footer's top edge.
    drawRule(footer.y(), area.x(), area.width());
}
