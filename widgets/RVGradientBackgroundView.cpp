/*
 * Fills its bounds with a gradient drawn at 90 degrees, by default running from white 0.98 to
 * white 0.88. setBackground replaces the gradient and redraws; with a null gradient nothing is
 * drawn.
 */
#include "widgets/RVGradientBackgroundView.h"

#include "platform/graphics/GraphicsContext.h"

PF_DEFINE_CLASS(RVGradientBackgroundView, pf::View)
{
}

namespace {

pf::Ref<pf::Gradient> defaultBackground()
{
    // Each call makes a new gradient, so views never share their default background.
    return std::make_shared<pf::Gradient>(pf::Color::withWhite(0.98), pf::Color::withWhite(0.88));
}

} // namespace

RVGradientBackgroundView::RVGradientBackgroundView(QWidget* parent) : pf::View(parent), mBackground(defaultBackground())
{
}

RVGradientBackgroundView::RVGradientBackgroundView(const QRectF& frame, QWidget* parent)
    : pf::View(frame, parent), mBackground(defaultBackground())
{
}

void RVGradientBackgroundView::setBackground(const pf::Ref<pf::Gradient>& background)
{
    mBackground = background;
    setNeedsDisplay();
}

void RVGradientBackgroundView::drawRect(const QRectF&)
{
    pf::GraphicsContext* context = pf::GraphicsContext::current();
    if (context && mBackground)
        mBackground->drawInRect(context->painter(), bounds(), 90.0);
}
