/*
 * Implements a clip view that, when the document is smaller than the visible area, paints a page
 * rectangle behind it: the document rect grown by optional margins, in a border colour with a drop
 * shadow, or with a thin grey outline outside the main window. With centring on, scroll points are
 * constrained so a smaller document sits in the middle, and bounds or frame changes re-centre it.
 * Scroll copying is off while an edge shows, so the shadow is redrawn on every scroll.
 */
#include "widgets/RVShadowClipView.h"

#include "platform/graphics/BezierPath.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/ui/Window.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

PF_DEFINE_CLASS(RVShadowClipView, pf::ClipView)
{
}

namespace {

// The default shadow each new view starts with: near-black, blurred over 10 points, made afresh
// for every view.
pf::Ref<pf::Shadow> pageShadow()
{
    auto shadow = std::make_shared<pf::Shadow>();
    shadow->setShadowColor(pf::Color(0.1, 0.1, 0.1, 1.0));
    shadow->setShadowBlurRadius(10.0);
    return shadow;
}

// One axis of a centred scroll point: inside the document when it is the larger, else the
// (negative) half of the difference that puts it in the middle.
double centredCoordinate(double proposed, double documentLength, double clipLength)
{
    // Document 800 long in a 500 clip: proposed 400 is clamped to 300. Document 300 in a 500 clip:
    // the result is -100 whatever was proposed, which puts the document in the middle.
    const double difference = documentLength - clipLength;
    const double coordinate = difference >= 0 ? std::clamp(proposed, 0.0, difference) : difference / 2;
    return std::round(coordinate);
}

} // namespace

RVShadowClipView::RVShadowClipView(QWidget* parent)
    : pf::ClipView(parent), m_shadow(pageShadow()), m_borderColour(0.9, 0.9, 0.9, 1.0)
{
}

RVShadowClipView::RVShadowClipView(const QRectF& frame, QWidget* parent)
    : pf::ClipView(frame, parent), m_shadow(pageShadow()), m_borderColour(0.9, 0.9, 0.9, 1.0)
{
}

void RVShadowClipView::setShadow(const pf::Ref<pf::Shadow>& shadow)
{
    m_shadow = shadow;
    setNeedsDisplay(true);
}

void RVShadowClipView::setCentresDocument(bool centres)
{
    m_centresDocument = centres;
    setNeedsDisplay(true);
}

// Anything other than exactly four values (top, left, bottom, right) clears the margins, which
// also turns off the cyan document outline.
void RVShadowClipView::setBorderMargins(const QList<double>& margins)
{
    m_borderMargins = margins.size() == 4 ? margins : QList<double>();
    setNeedsDisplay(true);
}

void RVShadowClipView::setBorderMarginTop(float top, float left, float bottom, float right)
{
    setBorderMargins({top, left, bottom, right});
}

void RVShadowClipView::setBorderColour(const pf::Color& colour)
{
    m_borderColour = colour;
    setNeedsDisplay(true);
}

void RVShadowClipView::centerDocument()
{
    const pf::View* document = documentView();
    if (!document)
        return;
    const QSizeF documentSize = document->frame().size();
    const QRectF clip = bounds();
    QPointF origin = clip.topLeft();
    // Only an axis on which the document is smaller is centred; the other axis keeps its current
    // origin.
    if (documentSize.width() < clip.width())
        origin.setX(std::round((documentSize.width() - clip.width()) / 2));
    if (documentSize.height() < clip.height())
        origin.setY(std::round((documentSize.height() - clip.height()) / 2));
    scrollToPoint(origin);
}

bool RVShadowClipView::edgeOfDocumentFrameVisible() const
{
    const pf::View* document = documentView();
    if (!document)
        return false;
    const QSizeF documentSize = document->frame().size();
    // True when the clip exceeds the document on either axis by at least half a point after
    // rounding.
    return std::round(bounds().width() - documentSize.width()) > 0
        || std::round(bounds().height() - documentSize.height()) > 0;
}

QRectF RVShadowClipView::pageRect() const
{
    QRectF page = documentRect();
    if (m_borderMargins.size() == 4) {
        const double top = m_borderMargins[0], left = m_borderMargins[1];
        const double bottom = m_borderMargins[2], right = m_borderMargins[3];
        // Margins {10, 5, 10, 5} around a 200 by 100 document rect at (0, 0) give (-5, -10, 210,
        // 120).
        page = QRectF(page.x() - left, page.y() - top, page.width() + left + right, page.height() + top + bottom);
    }
    return page;
}

QPointF RVShadowClipView::constrainScrollPoint(QPointF proposed) const
{
    const pf::View* document = documentView();
    // Without centring or without a document, the base class's constraint applies unchanged.
    if (!m_centresDocument || !document)
        return pf::ClipView::constrainScrollPoint(proposed);
    const QSizeF documentSize = document->frame().size();
    const QSizeF clipSize = bounds().size();
    return QPointF(centredCoordinate(proposed.x(), documentSize.width(), clipSize.width()),
                   centredCoordinate(proposed.y(), documentSize.height(), clipSize.height()));
}

void RVShadowClipView::followDocumentChange()
{
    // With centring on, the document is re-centred; otherwise the document rect is redrawn only
    // when an edge shows and a shadow is set.
    if (m_centresDocument)
        centerDocument();
    else if (edgeOfDocumentFrameVisible() && m_shadow)
        setNeedsDisplayInRect(documentRect());
}

void RVShadowClipView::viewBoundsChanged(const pf::Notification& notification)
{
    pf::ClipView::viewBoundsChanged(notification);
    followDocumentChange();
}

void RVShadowClipView::viewFrameChanged(const pf::Notification& notification)
{
    // Frame changes re-centre before the base class sees them, while bounds changes let the base
    // class react first.
    followDocumentChange();
    pf::ClipView::viewFrameChanged(notification);
}

bool RVShadowClipView::copiesOnScroll() const
{
    // The shadow round a visible edge has to be drawn again at every scroll.
    return !edgeOfDocumentFrameVisible() && pf::ClipView::copiesOnScroll();
}

bool RVShadowClipView::isInMainWindow() const
{
    const auto* window = qobject_cast<const pf::Window*>(windowWidget());
    return window && window->isMainWindow();
}

void RVShadowClipView::drawRect(const QRectF& dirtyRect)
{
    pf::ClipView::drawRect(dirtyRect);
    pf::GraphicsContext* context = pf::GraphicsContext::current();
    if (!context || !edgeOfDocumentFrameVisible())
        return;

    const QRectF page = pageRect();
    const bool casting = isInMainWindow() && m_shadow;
    context->saveGraphicsState();
    // The shadow is cast only in the main window; elsewhere the page gets a half-point light grey
    // outline instead, drawn with the shadow cleared.
    if (casting)
        context->setShadow(*m_shadow);
    // Copy replaces what the base class drew in the page rect with the border colour; the mode
    // goes back to SourceOver before the outline.
    context->setCompositingOperation(pf::CompositingOperation::Copy);
    context->setFillColour(m_borderColour);
    context->fillRect(page);
    context->setCompositingOperation(pf::CompositingOperation::SourceOver);
    if (!casting) {
        auto outline = pf::BezierPath::pathWithRect(page);
        outline->setLineWidth(0.5);
        context->setShadow(nullptr);
        context->setStrokeColour(pf::Color::lightGrey());
        context->strokePath(*outline);
    }
    context->restoreGraphicsState();

    // With margins set, the document rect itself is outlined in cyan, outside the saved and
    // restored graphics state.
    if (m_borderMargins.size() == 4) {
        auto documentFrame = pf::BezierPath::pathWithRect(documentRect());
        documentFrame->setLineWidth(0.5);
        documentFrame->stroke(context->painter(), pf::Color::cyan().brush());
    }
}
