/*
 * Draws a preview of a page. The background colour fills the dirty area. A page of the set aspect
 * is then fitted inside the inset bounds and filled with the document colour (white if none), with
 * an optional shadow. Finally the page is outlined and the content image is laid over it at
 * two-thirds opacity. Each setter stores its value and asks for a redraw, and pageRect is
 * recomputed on every draw.
 */
#include "widgets/RVDocumentPreviewView.h"

#include "platform/graphics/BezierPath.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Shadow.h"

#include <QPainter>

#include <cmath>

PF_DEFINE_CLASS(RVDocumentPreviewView, pf::View)
{
}

RVDocumentPreviewView::RVDocumentPreviewView(QWidget* parent) : pf::View(parent)
{
    // The aspect comes from the initial frame; if that frame has no height, only the background is
    // drawn until setAspect is called.
    m_aspect = frame().size();
}

RVDocumentPreviewView::RVDocumentPreviewView(const QRectF& frame, QWidget* parent)
    : pf::View(frame, parent), m_aspect(frame.size())
{
}

void RVDocumentPreviewView::setAspect(QSizeF aspect)
{
    m_aspect = aspect;
    setNeedsDisplay(true);
}

std::optional<double> RVDocumentPreviewView::aspectRatio() const
{
    // The ratio is computed before the check. A zero height gives an infinite or NaN ratio, and a
    // negative size gives a ratio of zero or less; the test rejects all of these.
    const double ratio = m_aspect.width() / m_aspect.height();
    // A page without height has no proportions to keep.
    if (!(m_aspect.height() > 0) || !std::isfinite(ratio) || !(ratio > 0))
        return std::nullopt;
    return ratio;
}

void RVDocumentPreviewView::setDocumentColour(const pf::Color& colour)
{
    m_documentColour = colour;
    setNeedsDisplay(true);
}

void RVDocumentPreviewView::setBackgroundColour(const pf::Color& colour)
{
    m_backgroundColour = colour;
    setNeedsDisplay(true);
}

void RVDocumentPreviewView::setContentImage(const pf::Ref<pf::Image>& image)
{
    m_contentImage = image;
    setNeedsDisplay(true);
}

void RVDocumentPreviewView::setInset(double inset)
{
    m_inset = inset;
    setNeedsDisplay(true);
}

void RVDocumentPreviewView::setDrawsShadow(bool draws)
{
    m_drawsShadow = draws;
    setNeedsDisplay(true);
}

bool RVDocumentPreviewView::isOpaque() const
{
    // Counts as opaque only with a fully opaque background; otherwise the views behind must draw
    // too.
    return m_backgroundColour.isValid() && m_backgroundColour.alphaComponent() >= 1.0;
}

QRectF RVDocumentPreviewView::pageRect() const
{
    const std::optional<double> ratio = aspectRatio();
    const QRectF area = bounds().adjusted(m_inset, m_inset, -m_inset, -m_inset);
    if (!ratio || !(area.width() > 0) || !(area.height() > 0))
        return {};
    // The page is fitted to the width first, then to the height if it is too tall. For example, a
    // 200 x 100 area with ratio 1.5 gives 200 x 133, which is too tall, so the page becomes 150 x
    // 100.
    QSizeF size(area.width(), area.width() / *ratio);
    if (size.height() > area.height())
        size = QSizeF(area.height() * *ratio, area.height());
    const QRectF page(area.center().x() - size.width() / 2, area.center().y() - size.height() / 2, size.width(),
                      size.height());
    return centerScanRect(page);
}

void RVDocumentPreviewView::drawRect(const QRectF& dirtyRect)
{
    pf::GraphicsContext* context = pf::GraphicsContext::current();
    if (!context)
        return;
    QPainter& painter = context->painter();
    if (m_backgroundColour.isValid())
        painter.fillRect(dirtyRect, m_backgroundColour.brush());

    const QRectF page = pageRect();
    // When no page fits, only the background is drawn.
    if (page.isNull())
        return;

    // The shadow is confined to the fill by the save and restore, so the outline and image get
    // none.
    context->saveGraphicsState();
    if (m_drawsShadow) {
        pf::Shadow shadow;
        shadow.setShadowColor(pf::Color(0, 0, 0, 0.5));
        shadow.setShadowBlurRadius(6.0);
        shadow.setShadowOffset(QSizeF(4.0, -4.0));
        context->setShadow(shadow);
    }
    context->setFillColour(m_documentColour.isValid() ? m_documentColour : pf::Color::white());
    context->fillRect(page);
    context->restoreGraphicsState();

    auto frame = pf::BezierPath::pathWithRect(page);
    frame->setLineWidth(0.5);
    frame->stroke(painter, pf::Color::darkGrey().brush());

    if (m_contentImage) {
        context->saveGraphicsState();
        context->addClip(*pf::BezierPath::pathWithRect(page));
        // The image is drawn 1 point inside the outline, clipped to the page, at 67% opacity.
        m_contentImage->draw(*context, page.adjusted(1, 1, -1, -1), {}, pf::CompositingOperation::SourceOver, 0.67,
                             true);
        context->restoreGraphicsState();
    }
}
