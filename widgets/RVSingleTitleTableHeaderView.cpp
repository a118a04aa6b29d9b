/*
 * Draws a table header as a single title bar: a control-tint gradient while the window is key and
 * a very light grey fill otherwise, optional thin dividers at the column edges, a title centred on
 * one line, and a dark blue line along the bottom. headerHeight() derives the height from the
 * title font, and every frame resize passes through setFrameSize to keep it. Title attributes and
 * the gradient are built once and shared.
 */
#include "widgets/RVSingleTitleTableHeaderView.h"

#include "widgets/TitleAttributes.h"

#include "platform/graphics/BezierPath.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/ParagraphStyle.h"
#include "platform/graphics/StringDrawing.h"
#include "platform/graphics/SystemColor.h"
#include "platform/ui/Cell.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Window.h"

#include <algorithm>
#include <cmath>

PF_DEFINE_CLASS(RVSingleTitleTableHeaderView, pf::TableHeaderView)
{
}

RVSingleTitleTableHeaderView::RVSingleTitleTableHeaderView(QWidget* parent) : pf::TableHeaderView(parent)
{
    // Applies the fixed header height to whatever frame the base class gave.
    setFrameSize(frame().size());
}

RVSingleTitleTableHeaderView::RVSingleTitleTableHeaderView(const QRectF& frame, QWidget* parent)
    : pf::TableHeaderView(frame, parent)
{
    setFrameSize(frame.size());
}

pf::Color RVSingleTitleTableHeaderView::titleColour()
{
    return pf::SystemColor::currentControlTint();
}

const pf::Gradient& RVSingleTitleTableHeaderView::titleBarGradient()
{
    // The tint is read once, at first use, and the gradient runs from it to its shadow at level
    // 0.15.
    static const pf::Gradient gradient(titleColour(), titleColour().shadowWithLevel(0.15));
    return gradient;
}

const QVariantMap& RVSingleTitleTableHeaderView::titleAttributes()
{
    static const QVariantMap attributes =
        oneLineTitleAttributes(pf::Font::systemFont(11.0), pf::Color::rgbGrey(0.25), true);
    return attributes;
}

const QVariantMap& RVSingleTitleTableHeaderView::inactiveTitleAttributes()
{
    static const QVariantMap attributes = [] {
        // A copy of the active attributes with only the foreground colour changed to grey.
        QVariantMap copy = titleAttributes();
        copy.insert(pf::kForegroundColorAttributeName, pf::toVariant(std::make_shared<pf::Color>(pf::Color::grey())));
        return copy;
    }();
    return attributes;
}

void RVSingleTitleTableHeaderView::setTitle(const QString& title)
{
    mTitle = title;
    setNeedsDisplay();
}

void RVSingleTitleTableHeaderView::setDrawsColumnDividers(bool draws)
{
    mDrawColumnDividers = draws;
    setNeedsDisplay();
}

namespace {

// The height of one line of the title.
double titleLineHeight()
{
    // Measuring "Ag" covers both ascender and descender; the height is rounded up to a whole
    // point.
    return std::ceil(pf::StringDrawing::size(
                         pf::AttributedString(QStringLiteral("Ag"), RVSingleTitleTableHeaderView::titleAttributes()))
                         .height());
}

} // namespace

double RVSingleTitleTableHeaderView::headerHeight()
{
    // A 14-point line gives max(17, 16) = 17; an 18-point line gives 20, one point above and one
    // below.
    return std::max(kHeaderHeight, titleLineHeight() + 2.0);
}

void RVSingleTitleTableHeaderView::setFrameSize(QSizeF size)
{
    // The width asked for is kept and the height is always replaced.
    pf::TableHeaderView::setFrameSize(QSizeF(size.width(), headerHeight()));
}

bool RVSingleTitleTableHeaderView::windowIsKey() const
{
    QWidget* top = window();
    if (!top)
        return false;
    if (auto* platformWindow = qobject_cast<pf::Window*>(top))
        return platformWindow->isKeyWindow();
    // Windows that are not platform windows fall back to Qt's active-window state.
    return top->isActiveWindow();
}

RVSingleTitleTableHeaderView::TitleLayout RVSingleTitleTableHeaderView::titleLayout(bool key) const
{
    const QRectF r = titleBarRect();
    TitleLayout layout;
    // One line, centred in the bar so no part of a letter falls outside it.
    const double line = std::min(titleLineHeight(), r.height());
    // In a 200-wide bar the title area starts at x 20 and is 160 wide.
    layout.rect = QRectF(r.x() + kTitleInset, r.y() + (r.height() - line) / 2, r.width() - 2 * kTitleInset, line);
    layout.attributes = key ? titleAttributes() : inactiveTitleAttributes();
    const double width = pf::StringDrawing::size(pf::AttributedString(mTitle, layout.attributes)).width();
    // A title wider than that area gets the bar width less one inset, starting at the same x, and
    // is left-aligned with its tail truncated.
    if (width > layout.rect.width()) {
        layout.rect.setWidth(r.width() - kTitleInset);
        auto paragraph = std::make_shared<pf::ParagraphStyle>();
        paragraph->setAlignment(pf::LeftTextAlignment);
        paragraph->setLineBreakMode(pf::LineBreakByTruncatingTail);
        layout.attributes.insert(pf::kParagraphStyleAttributeName, pf::toVariant(paragraph));
        layout.leftAligned = true;
    }
    return layout;
}

QList<double> RVSingleTitleTableHeaderView::columnDividerPositions() const
{
    QList<double> positions;
    pf::TableView* table = tableView();
    if (!table)
        return positions;
    // Tables with zero or one column get no dividers.
    for (int column = 0; column + 1 < table->numberOfColumns(); ++column)
        positions.append(headerRectOfColumn(column).right());
    return positions;
}

void RVSingleTitleTableHeaderView::drawRect(const QRectF& dirtyRect)
{
    // The whole bar is redrawn whatever region is dirty.
    Q_UNUSED(dirtyRect)
    drawTitleBar();
}

void RVSingleTitleTableHeaderView::drawColumnDividers()
{
    pf::GraphicsContext* context = pf::GraphicsContext::current();
    if (!context)
        return;
    const QRectF r = titleBarRect();
    auto lines = pf::BezierPath::path();
    // Dividers are a 0.15-point hairline in the same dark blue as the bottom line.
    lines->setLineWidth(0.15);
    for (const double x : columnDividerPositions()) {
        lines->moveTo(QPointF(x, r.top()));
        lines->lineTo(QPointF(x, r.bottom()));
    }
    context->setStrokeColour(pf::Color::blue().shadowWithLevel(0.5));
    if (!lines->isEmpty())
        context->strokePath(*lines);
}

void RVSingleTitleTableHeaderView::drawTitleBar()
{
    pf::GraphicsContext* context = pf::GraphicsContext::current();
    if (!context)
        return;
    const QRectF r = titleBarRect();
    const bool key = windowIsKey();
    // The key state picks the background here and, through titleLayout, the title colour.
    if (key) {
        titleBarGradient().drawInRect(context->painter(), r, 90.0);
    } else {
        context->setFillColour(pf::Color::veryLightGrey());
        context->fillRect(r);
    }
    // Order matters: dividers go over the background and under the title.
    if (mDrawColumnDividers)
        drawColumnDividers();
    if (!mTitle.isEmpty()) {
        const TitleLayout layout = titleLayout(key);
        const pf::AttributedString title(mTitle, layout.attributes);
        pf::Cell::drawUpright(layout.rect, [&title](QPainter& painter, const QRectF& local) {
            pf::StringDrawing::draw(painter, title, local);
        });
    }
    auto bottom = pf::BezierPath::path();
    bottom->setLineWidth(0.5);
    // The bottom line is stroked along the bar's bottom edge.
    bottom->moveTo(QPointF(r.left(), r.top() + r.height()));
    bottom->lineTo(QPointF(r.right(), r.top() + r.height()));
    context->setStrokeColour(pf::Color::blue().shadowWithLevel(0.5));
    context->strokePath(*bottom);
}
