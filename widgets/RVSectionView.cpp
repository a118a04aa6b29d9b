/*
 * A collapsible section that draws only a title bar at its maximum-y edge, in blue-tinted or grey
 * style depending on mEnabled. open grows the frame to the content height recorded by awakeFromNib
 * plus the title bar, shows the content view and tells the host view; close shrinks the frame to
 * the title bar and hides the content view. toggleOpenCloseAction opens or closes according to a
 * button's int value or the sender's own value. Each state change returns early when nothing
 * changes, so the host is not notified twice.
 */
#include "widgets/RVSectionView.h"

#include "widgets/RVMultiSectionView.h"
#include "widgets/TitleAttributes.h"

#include <cmath>

#include "platform/graphics/AttributedString.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Gradient.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/StringDrawing.h"
#include "platform/graphics/SystemColor.h"
#include "platform/ui/Button.h"
#include "platform/ui/Cell.h"

#include <QPainter>

PF_DEFINE_CLASS(RVSectionView, pf::View)
{
    b.property("title", &RVSectionView::title, &RVSectionView::setTitle);
    b.method("toggleOpenCloseAction:", &RVSectionView::toggleOpenCloseAction);
}

namespace {

constexpr double kTitleInset = 20.0;

} // namespace

// A view built taller than the title bar starts open.
RVSectionView::RVSectionView(const QRectF& frame, QWidget* parent)
    : pf::View(frame, parent), mOpen(frame.height() > kTitleBarHeight)
{
}

pf::Color RVSectionView::titleBarColour()
{
    return pf::SystemColor::currentControlTint();
}

const pf::Gradient& RVSectionView::titleBarGradient()
{
    // Built once, on first use, from the tint at that moment; later tint changes do not reach it.
    static const pf::Gradient gradient(titleBarColour(), titleBarColour().shadowWithLevel(0.15));
    return gradient;
}

pf::Color RVSectionView::disabledTitleColour()
{
    // The platform's disabled text, unless it fades into the grey bar (as a light desktop
    // theme's does): the title must stay readable.
    const pf::Color platform = pf::SystemColor::disabledControlText();
    const double lightness = platform.qColor().lightnessF();
    // When the platform colour's lightness is within 0.25 of the bar grey, mid grey is used
    // instead.
    return std::abs(lightness - kDisabledBarGrey) >= 0.25 ? platform : pf::Color::rgbGrey(0.5);
}

QVariantMap RVSectionView::titleAttributes(bool centred) const
{
    // Enabled titles are always dark grey; only disabled ones depend on the platform colour.
    const pf::Color colour = mEnabled ? pf::Color::rgbGrey(0.25) : disabledTitleColour();
    return oneLineTitleAttributes(pf::Font::systemFont(11.0), colour, centred);
}

QVariantMap RVSectionView::titleAttributes() const
{
    return titleAttributes(true);
}

void RVSectionView::setTitle(const QString& title)
{
    mTitle = title;
    setNeedsDisplay();
}

void RVSectionView::setEnabled(bool enabled)
{
    // Setting the same value requests no redraw.
    if (mEnabled == enabled)
        return;
    mEnabled = enabled;
    setNeedsDisplay();
}

void RVSectionView::open()
{
    if (mOpen)
        return;
    // The width is kept; the height becomes the content height plus the title bar.
    setFrameSize(QSizeF(frame().width(), mMaxHeight + kTitleBarHeight));
    mOpen = true;
    if (mContentViewRef)
        mContentViewRef->setHidden(false);
    if (mHostViewRef)
        mHostViewRef->sectionDidOpen(this);
}

void RVSectionView::close()
{
    if (!mOpen)
        return;
    setFrameSize(QSizeF(frame().width(), kTitleBarHeight));
    mOpen = false;
    if (mContentViewRef)
        mContentViewRef->setHidden(true);
    if (mHostViewRef)
        mHostViewRef->sectionDidClose(this);
}

void RVSectionView::toggleOpenCloseAction(const QVariant& sender)
{
    auto* button = qobject_cast<pf::Button*>(sender.value<QObject*>());
    // Any sender that is not a button is read with toInt, so a null QVariant gives 0 and closes
    // the section.
    const int value = button ? button->intValue() : sender.toInt();
    if (value != 0)
        open();
    else
        close();
}

QRectF RVSectionView::titleBarRect() const
{
    const QRectF b = bounds();
    // The bar spans the top kTitleBarHeight of the bounds' y range, from height minus
    // kTitleBarHeight up to height.
    return QRectF(b.x(), b.height() - kTitleBarHeight, b.width(), kTitleBarHeight);
}

void RVSectionView::awakeFromNib()
{
    // Must run before open, which resizes to this height; a view loaded at exactly the title bar
    // height records 0.
    mMaxHeight = bounds().height() - kTitleBarHeight;
    // Keeps the disclosure button in step with the initial open state.
    if (mDisclosureButton)
        mDisclosureButton->setState(mOpen ? pf::ControlState::On : pf::ControlState::Off);
}

void RVSectionView::drawRect(const QRectF&)
{
    drawTitleBar();
}

void RVSectionView::drawTitleBar()
{
    pf::GraphicsContext* context = pf::GraphicsContext::current();
    if (!context)
        return;
    QPainter& painter = context->painter();
    const QRectF r = titleBarRect();
    if (mEnabled)
        titleBarGradient().drawInRect(painter, r, -90.0);
    else
        painter.fillRect(r, pf::Color::rgbGrey(kDisabledBarGrey).qColor());

    QVariantMap attributes = titleAttributes();
    QRectF textRect = r.adjusted(kTitleInset, 0, -kTitleInset, 0);
    // A title wider than the inset area is drawn left-aligned from the left inset to the bar's
    // right edge instead of centred.
    if (pf::StringDrawing::size(pf::AttributedString(mTitle, attributes)).width() > textRect.width()) {
        textRect.setWidth(r.width() - kTitleInset);
        attributes = titleAttributes(false);
    }
    const pf::AttributedString title(mTitle, attributes);
    // Drawn through drawUpright, one point lower in y than the text rectangle.
    pf::Cell::drawUpright(textRect.translated(0, -1.0), [&](QPainter& upright, const QRectF& rect) {
        pf::StringDrawing::draw(upright, title, rect);
    });

    // Widened so the side lines fall outside the view: only top and bottom show.
    const QRectF outline = r.adjusted(-1.0, 0, 1.0, 0);
    // The bar edge is dark blue when enabled and grey when disabled.
    const pf::Color lineColour = mEnabled ? pf::Color::blue().shadowWithLevel(0.5) : pf::Color::grey();
    painter.save();
    painter.setPen(QPen(lineColour.qColor(), 0.25));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(outline);
    painter.restore();
}
