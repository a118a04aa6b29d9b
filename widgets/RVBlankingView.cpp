/*
 * Fills the area being redrawn with the window background colour in Source mode, so the colour
 * replaces what is beneath, alpha included, rather than blending over it.
 */
#include "widgets/RVBlankingView.h"

#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/SystemColor.h"

#include <QPainter>

PF_DEFINE_CLASS(RVBlankingView, pf::View)
{
}

void RVBlankingView::drawRect(const QRectF& dirtyRect)
{
    pf::GraphicsContext* context = pf::GraphicsContext::current();
    if (!context)
        return;
    QPainter& painter = context->painter();
    // save and restore keep the Source mode from affecting later drawing in the same painter.
    painter.save();
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(dirtyRect, pf::SystemColor::windowBackground().qColor());
    painter.restore();
}
