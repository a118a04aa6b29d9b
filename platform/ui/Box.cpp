/*
 * Lays out and paints a bordered, titled box in an unflipped view, where y grows upward and the
 * top edge is rect.bottom(). borderRect takes the title's room out of the bounds, and contentRect
 * insets that by the border, the title and the margins. layoutContent frames the content view from
 * contentRect after every title or size change. drawRect paints either one separator line or a
 * rounded border with a fill and then the title, each through Cell::drawUpright.
 */
#include "platform/ui/Box.h"

#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/SystemColor.h"
#include "platform/ui/Cell.h"

#include <QFontMetricsF>
#include <QPainter>

PF_DEFINE_CLASS_NAMED(pf::Box, pf::View, "pf::Box")
{
    b.property("title", &pf::Box::title, &pf::Box::setTitle);
    b.property("cornerRadius", &pf::Box::cornerRadius, &pf::Box::setCornerRadius);
}

namespace pf {

Box::Box(QWidget* parent) : Box(QRectF(0, 0, 100, 100), parent)
{
}

Box::Box(const QRectF& frame, QWidget* parent) : View(frame, parent)
{
    // Every box starts with an empty content view, framed at once to the content rectangle.
    auto* content = new View(this);
    m_contentView = content;
    layoutContent();
}

void Box::setTitle(const QString& title)
{
    m_title = title;
    layoutContent();
}

void Box::setContentView(View* view)
{
    // Setting the same view again does nothing, so that view is not removed and added back.
    if (view == m_contentView)
        return;
    if (m_contentView)
        m_contentView->removeFromSuperview();
    m_contentView = view;
    if (view) {
        addSubview(view);
        view->show();
    }
    layoutContent();
}

double Box::titleHeight() const
{
    // Without a title, with a hidden title or in a separator, the title takes no height. Otherwise
    // its height comes from the view font at 11 points, rounded up to whole units.
    if (m_title.isEmpty() || m_titlePosition == TitlePosition::NoTitle || m_boxType == BoxType::Separator)
        return 0;
    QFont small = font();
    small.setPointSizeF(11);
    return std::ceil(QFontMetricsF(small).height());
}

double Box::borderWidth() const
{
    if (m_boxType == BoxType::Separator)
        return 0;
    switch (m_borderType) {
    case BorderType::None: return 0;
    case BorderType::Line: return 1;
    default: return 2;
    }
}

QRectF Box::borderRect() const
{
    QRectF rect = bounds();
    const double h = titleHeight();
    // The title above or at the top edge takes room there (the high y of this unflipped view).
    switch (m_titlePosition) {
    // With bounds 100 high and a title 14 high, AboveTop leaves 86 and AtTop leaves 93, so the
    // border line runs through the title's middle.
    case TitlePosition::AboveTop: rect.setHeight(rect.height() - h); break;
    case TitlePosition::AtTop: rect.setHeight(rect.height() - h / 2); break;
    case TitlePosition::AboveBottom:
    case TitlePosition::BelowBottom: break;
    case TitlePosition::AtBottom: rect.setTop(rect.top() + h / 2); break;
    default: break;
    }
    // BelowBottom raises the border's low edge by the full title height, so the title sits below
    // the border.
    if (m_titlePosition == TitlePosition::BelowBottom)
        rect.setTop(rect.top() + h);
    return rect;
}

QRectF Box::titleRect() const
{
    const double h = titleHeight();
    if (h == 0)
        return {};
    QFont small = font();
    small.setPointSizeF(11);
    // The title's width is its text advance rounded up, plus 4; the title starts 8 units in from
    // the left.
    const double w = std::ceil(QFontMetricsF(small).horizontalAdvance(m_title)) + 4;
    const QRectF b = bounds();
    const QRectF border = borderRect();
    const double x = b.x() + 8;
    switch (m_titlePosition) {
    case TitlePosition::AboveTop:
    // Both top positions put the title against the high edge of the bounds; AtBottom and
    // BelowBottom put it at the low edge.
    case TitlePosition::AtTop: return QRectF(x, b.bottom() - h, w, h);
    case TitlePosition::BelowTop: return QRectF(x, border.bottom() - borderWidth() - h, w, h);
    case TitlePosition::AboveBottom: return QRectF(x, border.top() + borderWidth(), w, h);
    default: return QRectF(x, b.top(), w, h);
    }
}

QRectF Box::contentRect() const
{
    QRectF rect = borderRect();
    const double inset = borderWidth();
    rect.adjust(inset, inset, -inset, -inset);
    if (m_titlePosition == TitlePosition::BelowTop)
        rect.setHeight(rect.height() - titleHeight());
    else if (m_titlePosition == TitlePosition::AboveBottom)
        rect.setTop(rect.top() + titleHeight());
    else if (m_titlePosition == TitlePosition::AtTop)
        rect.setHeight(rect.height() - titleHeight() / 2);
    else if (m_titlePosition == TitlePosition::AtBottom)
        rect.setTop(rect.top() + titleHeight() / 2);
    // Margins apply on both sides, so the default 5 by 5 takes 10 from each dimension.
    rect.adjust(m_margins.width(), m_margins.height(), -m_margins.width(), -m_margins.height());
    // Sizes are clamped at 0, so a small box never gives its content view a negative frame.
    if (rect.width() < 0)
        rect.setWidth(0);
    if (rect.height() < 0)
        rect.setHeight(0);
    return rect;
}

void Box::layoutContent()
{
    if (m_contentView)
        m_contentView->setFrame(contentRect());
    setNeedsDisplay(true);
}

void Box::setFrameSize(QSizeF size)
{
    View::setFrameSize(size);
    layoutContent();
}

void Box::drawRect(const QRectF&)
{
    GraphicsContext* context = GraphicsContext::current();
    if (!context)
        return;
    if (m_boxType == BoxType::Separator) {
        const QRectF b = bounds();
        // A separator is vertical when it is taller than wide, such as 2 by 40, and horizontal
        // otherwise, a square included.
        const bool vertical = b.height() > b.width();
        Cell::drawUpright(b, [vertical](QPainter& painter, const QRectF& rect) {
            painter.setPen(QPen(SystemColor::grid().qColor(), 1));
            if (vertical)
                painter.drawLine(QPointF(rect.center().x(), rect.top()), QPointF(rect.center().x(), rect.bottom()));
            else
                painter.drawLine(QPointF(rect.left(), rect.center().y()), QPointF(rect.right(), rect.center().y()));
        });
        return;
    }
    const QRectF border = borderRect();
    const bool custom = m_boxType == BoxType::Custom;
    // Secondary boxes get no fill, while Primary and other non-custom boxes get the control colour
    // shadowed at level 0.03.
    const Color fill = custom
        ? m_fillColor
        : (m_boxType == BoxType::Secondary ? Color() : SystemColor::control().shadowWithLevel(0.03));
    const Color line = custom && m_borderColor.isValid() ? m_borderColor : SystemColor::grid();
    const double radius = custom ? m_cornerRadius : 4;
    const BorderType borderType = m_borderType;
    const double width = borderWidth();
    Cell::drawUpright(border, [&](QPainter& painter, const QRectF& rect) {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(width > 0 && borderType != BorderType::None ? QPen(line.qColor(), width) : QPen(Qt::NoPen));
        painter.setBrush(fill.isValid() ? fill.brush() : QBrush(Qt::NoBrush));
        // The shape is inset by half the pen width, so the stroke stays inside the border
        // rectangle.
        painter.drawRoundedRect(rect.adjusted(width / 2, width / 2, -width / 2, -width / 2), radius, radius);
    });
    const QRectF titleArea = titleRect();
    if (titleArea.isEmpty())
        return;
    QFont small = font();
    small.setPointSizeF(11);
    const QString title = m_title;
    Cell::drawUpright(titleArea, [&](QPainter& painter, const QRectF& rect) {
        // A title on the border line is backed with the window colour, so the line does not show
        // through the text.
        if (m_titlePosition == TitlePosition::AtTop || m_titlePosition == TitlePosition::AtBottom)
            painter.fillRect(rect, SystemColor::windowBackground().brush());
        painter.setFont(small);
        painter.setPen(SystemColor::controlText().qColor());
        painter.drawText(rect, Qt::AlignCenter | Qt::TextSingleLine, title);
    });
}

} // namespace pf
