/*
 * Lays a clip view, up to two rulers and two Qt scroll bars inside the scroll view's bounds and
 * keeps them in step. Most setters store a flag and call tile, which sizes the clip view from the
 * rulers' thickness and from the scrollers that will show, divides its bounds by the
 * magnification, then calls reflectScrolledClipView to set the scroll bars' ranges and values in
 * pixels. Dragging a scroll bar goes the other way: scrollerMoved turns the pixel value back into
 * a clip view origin. The m_tiling flag stops tile from re-entering itself, while
 * reflectScrolledClipView may still ask for a fresh layout when autohiding changes which scrollers
 * should show.
 */
#include "platform/ui/ScrollView.h"

#include "platform/graphics/GraphicsContext.h"
#include "platform/ui/ClipView.h"
#include "platform/ui/RulerView.h"

#include <QApplication>
#include <QPainter>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyle>

#include <algorithm>
#include <cmath>

PF_DEFINE_CLASS_NAMED(pf::ScrollView, pf::View, "pf::ScrollView")
{
}

namespace pf {

ScrollView::ScrollView(QWidget* parent) : View(parent)
{
    init();
}

ScrollView::ScrollView(const QRectF& frame, QWidget* parent) : View(frame, parent)
{
    init();
}

ScrollView::~ScrollView() = default;

void ScrollView::init()
{
    // Both scroll bars start hidden; tile decides whether each shows and where it sits.
    m_horizontalScroller = new QScrollBar(Qt::Horizontal, this);
    m_verticalScroller = new QScrollBar(Qt::Vertical, this);
    m_horizontalScroller->hide();
    m_verticalScroller->hide();
    // valueChanged fires for the user's drags and also for setValue, which is why
    // reflectScrolledClipView blocks these signals while it writes the values.
    connect(m_horizontalScroller, &QScrollBar::valueChanged, this,
            [this](int value) { scrollerMoved(Qt::Horizontal, value); });
    connect(m_verticalScroller, &QScrollBar::valueChanged, this,
            [this](int value) { scrollerMoved(Qt::Vertical, value); });
    // The first clip view covers the whole frame at origin zero; tile resizes it at once.
    m_clipView = new ClipView(QRectF(QPointF(0, 0), frame().size()));
    addSubview(m_clipView);
    tile();
}

// --- Clip view and document

void ScrollView::setContentView(ClipView* clipView)
{
    if (!clipView || clipView == m_clipView)
        return;
    ClipView* old = m_clipView;
    View* document = old ? old->documentView() : nullptr;
    // The old scroll origin is carried over so the new clip view opens on the same part of the
    // document.
    const QPointF scrollPoint = old ? old->bounds().topLeft() : QPointF();
    if (old) {
        if (document) {
            // Kept alive across the move from one clip view to the other.
            const bool keep = document->keepsAliveAfterRemoval();
            document->setKeepsAliveAfterRemoval(true);
            old->setDocumentView(nullptr);
            document->setKeepsAliveAfterRemoval(keep);
        }
        // Cleared before removal so any layout or reflection triggered while the old clip view
        // leaves finds no clip view and returns early.
        m_clipView = nullptr;
        old->removeFromSuperview();
    }
    m_clipView = clipView;
    addSubview(clipView);
    // Lowered so the rulers and scrollers stack above it.
    clipView->lower();
    if (document)
        clipView->setDocumentView(document);
    tile();
    // The new clip view may be a different size, so the carried origin is constrained before
    // scrolling.
    clipView->scrollToPoint(clipView->constrainScrollPoint(scrollPoint));
}

View* ScrollView::documentView() const
{
    return m_clipView ? m_clipView->documentView() : nullptr;
}

void ScrollView::setDocumentView(View* view)
{
    if (m_clipView)
        m_clipView->setDocumentView(view);
    tile();
}

QRectF ScrollView::documentVisibleRect() const
{
    return m_clipView ? m_clipView->documentVisibleRect() : QRectF();
}

QSizeF ScrollView::contentSize() const
{
    return m_clipView ? m_clipView->frame().size() : QSizeF();
}

// --- Scrollers

void ScrollView::setHasHorizontalScroller(bool has)
{
    m_hasHorizontalScroller = has;
    tile();
}

void ScrollView::setHasVerticalScroller(bool has)
{
    m_hasVerticalScroller = has;
    tile();
}

void ScrollView::setAutohidesScrollers(bool autohides)
{
    m_autohidesScrollers = autohides;
    tile();
}

double ScrollView::scrollerThickness() const
{
    return style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_verticalScroller);
}

std::pair<bool, bool> ScrollView::scrollersToShow(double top, double left) const
{
    bool horizontal = m_hasHorizontalScroller;
    bool vertical = m_hasVerticalScroller;
    // Without autohiding, the scrollers follow the has-flags exactly.
    if (!m_autohidesScrollers || !m_clipView)
        return {horizontal, vertical};
    // Document size in pixels, so it can be compared with the scroll view's own size. Example:
    // area 400x300, bar 15, document 390x310, no rulers: round one shows only vertical (310 >
    // 300.5); round two narrows the width to 385, so horizontal shows too (390 > 385.5).
    const QSizeF document = m_clipView->documentRect().size() * m_magnification;
    const QSizeF area = bounds().size();
    const double bar = scrollerThickness();
    horizontal = vertical = false;
    // Showing one scroller takes room from the other axis: two rounds settle it.
    for (int round = 0; round < 2; ++round) {
        const double width = area.width() - left - (vertical ? bar : 0);
        const double height = area.height() - top - (horizontal ? bar : 0);
        // The 0.5 tolerance keeps a sub-pixel overhang from bringing up a scroller.
        horizontal = m_hasHorizontalScroller && document.width() > width + 0.5;
        vertical = m_hasVerticalScroller && document.height() > height + 0.5;
    }
    return {horizontal, vertical};
}

void ScrollView::placeScroller(QScrollBar* scroller, const QRectF& rect, bool shown)
{
    // The rect is in bounds coordinates; the transform turns it into widget pixels for the Qt
    // scroll bar.
    scroller->setGeometry(boundsToWidgetTransform().mapRect(rect).toAlignedRect());
    scroller->setVisible(shown);
    // Raised so the scroller draws above the clip view and rulers.
    scroller->raise();
}

void ScrollView::scrollerMoved(Qt::Orientation orientation, int value)
{
    if (!m_clipView)
        return;
    const QRectF document = m_clipView->documentRect();
    const QRectF visible = m_clipView->bounds();
    QPointF point = visible.topLeft();
    // The value is in pixels; dividing by the magnification gives document units (value 100 at
    // magnification 2 moves 50 units).
    const double offset = value / m_magnification;
    if (orientation == Qt::Horizontal)
        point.setX(document.x() + offset);
    else if (m_clipView->isFlipped())
        point.setY(document.y() + offset);
    else
        point.setY(document.bottom() - visible.height() - offset); // value 0 shows the top
    // Constrained so rounding in the pixel value cannot scroll past the document's edge.
    m_clipView->scrollToPoint(m_clipView->constrainScrollPoint(point));
}

// --- Rulers

void ScrollView::setRulerView(QPointer<RulerView>& slot, RulerView* ruler)
{
    if (ruler == slot)
        return;
    // The slot is emptied before the old ruler is removed, so it never names a ruler that is
    // leaving.
    if (RulerView* old = slot) {
        slot = nullptr;
        old->removeFromSuperview();
    }
    slot = ruler;
    if (ruler)
        addSubview(ruler);
    tile();
}

void ScrollView::setHorizontalRulerView(RulerView* ruler)
{
    setRulerView(m_horizontalRuler, ruler);
}

void ScrollView::setVerticalRulerView(RulerView* ruler)
{
    setRulerView(m_verticalRuler, ruler);
}

void ScrollView::setHasHorizontalRuler(bool has)
{
    m_hasHorizontalRuler = has;
    tile();
}

void ScrollView::setHasVerticalRuler(bool has)
{
    m_hasVerticalRuler = has;
    tile();
}

void ScrollView::setRulersVisible(bool visible)
{
    m_rulersVisible = visible;
    tile();
}

// --- Magnification

void ScrollView::setMagnification(double magnification)
{
    if (!m_clipView)
        return;
    // The centre of the visible part, in document view coordinates, is the point the other
    // overload keeps still.
    const QRectF visible = m_clipView->bounds();
    setMagnification(magnification, m_clipView->convertPointToView(visible.center(), documentView()));
}

void ScrollView::setMagnification(double magnification, QPointF centeredAtPoint)
{
    if (!std::isfinite(magnification) || magnification <= 0 || !m_clipView)
        return;
    magnification = std::clamp(magnification, m_minMagnification, m_maxMagnification);
    // An unchanged value skips the relayout and scroll.
    if (magnification == m_magnification)
        return;
    ClipView* clip = m_clipView;
    View* document = documentView();
    // Where the point shows, in pixels from the clip view's bounds origin.
    const QPointF before = document ? clip->convertPointFromView(centeredAtPoint, document) : QPointF();
    // How far the point sits from the clip view's origin, in pixels at the old magnification.
    const QPointF onScreen = (before - clip->bounds().topLeft()) * m_magnification;
    m_magnification = magnification;
    // tile runs first so the clip view's bounds already have their new size when the origin below
    // is constrained.
    tile();
    if (document) {
        // Chosen so the point keeps its pixel offset. Example: point (200,100), origin (100,50),
        // magnification 1 to 2: offset (100,50), new origin (150,75), and (200-150)*2 is again
        // 100.
        const QPointF origin = before - onScreen / magnification;
        clip->scrollToPoint(clip->constrainScrollPoint(origin));
    }
    // The scroll after tile moved the origin, so the scrollers are brought in line again.
    reflectScrolledClipView(clip);
}

// --- Background

Color ScrollView::backgroundColor() const
{
    return m_clipView ? m_clipView->backgroundColor() : Color();
}

void ScrollView::setBackgroundColor(const Color& color)
{
    if (m_clipView)
        m_clipView->setBackgroundColor(color);
}

bool ScrollView::drawsBackground() const
{
    return m_clipView && m_clipView->drawsBackground();
}

void ScrollView::setDrawsBackground(bool draws)
{
    if (m_clipView)
        m_clipView->setDrawsBackground(draws);
}

// --- Layout and scrolling

void ScrollView::tile()
{
    // m_tiling stops the calls below from starting a second layout inside this one.
    if (m_tiling || !m_clipView)
        return;
    m_tiling = true;
    // A ruler counts only when its slot holds one, its has-flag is set and rulers are visible.
    RulerView* horizontalRuler = m_rulersVisible && m_hasHorizontalRuler ? m_horizontalRuler.data() : nullptr;
    RulerView* verticalRuler = m_rulersVisible && m_hasVerticalRuler ? m_verticalRuler.data() : nullptr;
    const double top = horizontalRuler ? horizontalRuler->requiredThickness() : 0.0;
    const double left = verticalRuler ? verticalRuler->requiredThickness() : 0.0;
    const auto [showHorizontal, showVertical] = scrollersToShow(top, left);
    const double bar = scrollerThickness();
    const QRectF area = bounds();
    // Margins are clamped at zero. Example: area 400x300, top ruler 20, vertical scroller 15: clip
    // frame (0,20,385,280).
    const QRectF clipFrame(area.x() + left, area.y() + top,
                           std::max(0.0, area.width() - left - (showVertical ? bar : 0.0)),
                           std::max(0.0, area.height() - top - (showHorizontal ? bar : 0.0)));

    ClipView* clip = m_clipView;
    clip->setFrame(clipFrame);
    const QPointF origin = clip->bounds().topLeft();
    // The origin stays; the size is the frame over the magnification, so 385x280 at magnification
    // 2 gives bounds 192.5x140.
    clip->setBounds(QRectF(origin, clipFrame.size() / m_magnification));
    // Larger bounds may now reach past the document's end, so the origin is constrained again.
    const QPointF constrained = clip->constrainScrollPoint(origin);
    if (constrained != origin)
        clip->scrollToPoint(constrained);

    // A ruler that sits in a slot but did not qualify above is hidden rather than removed.
    for (RulerView* ruler : {m_horizontalRuler.data(), m_verticalRuler.data()}) {
        if (ruler)
            ruler->setHidden(ruler != horizontalRuler && ruler != verticalRuler);
    }
    if (horizontalRuler)
        horizontalRuler->setFrame(QRectF(clipFrame.x(), area.y(), clipFrame.width(), top));
    if (verticalRuler)
        verticalRuler->setFrame(QRectF(area.x(), clipFrame.y(), left, clipFrame.height()));
    // The scroll view is flipped, so bottom minus the bar is the lower edge; each scroller stops
    // short of the corner when the other one shows.
    placeScroller(m_horizontalScroller,
                  QRectF(area.x(), area.bottom() - bar, area.width() - (showVertical ? bar : 0.0), bar),
                  showHorizontal);
    placeScroller(m_verticalScroller,
                  QRectF(area.right() - bar, area.y(), bar, area.height() - (showHorizontal ? bar : 0.0)),
                  showVertical);
    // Cleared before reflecting so that reflection can still request a new layout if the scrollers
    // it would show differ.
    m_tiling = false;
    reflectScrolledClipView(clip);
}

void ScrollView::reflectScrolledClipView(ClipView* clipView)
{
    // Only this scroll view's own clip view is reflected.
    if (!clipView || clipView != m_clipView)
        return;
    const QRectF document = clipView->documentRect();
    const QRectF visible = clipView->bounds();
    const double m = m_magnification;
    // Document units are rounded to whole pixels at the current magnification.
    const auto pixels = [m](double length) { return int(std::lround(length * m)); };
    {
        // Blocked so setValue does not reach scrollerMoved and scroll the clip view to a rounded
        // position.
        const QSignalBlocker blockHorizontal(m_horizontalScroller);
        const QSignalBlocker blockVertical(m_verticalScroller);
        // Example: document 1000 wide, visible 400, magnification 1: range 0..600, page step 400;
        // a document shorter than the view gives range 0.
        m_horizontalScroller->setRange(0, std::max(0, pixels(document.width() - visible.width())));
        m_horizontalScroller->setPageStep(std::max(1, pixels(visible.width())));
        m_horizontalScroller->setSingleStep(std::max(1, pixels(m_lineScroll)));
        m_horizontalScroller->setValue(pixels(visible.x() - document.x()));
        // The vertical value always counts from the document's visual top: from y for a flipped
        // clip view, from the bottom edge otherwise.
        const double fromTop =
            clipView->isFlipped() ? visible.y() - document.y() : document.bottom() - visible.bottom();
        m_verticalScroller->setRange(0, std::max(0, pixels(document.height() - visible.height())));
        m_verticalScroller->setPageStep(std::max(1, pixels(visible.height())));
        m_verticalScroller->setSingleStep(std::max(1, pixels(m_lineScroll)));
        m_verticalScroller->setValue(pixels(fromTop));
    }
    // A scroll or a document size change outside tile can change which autohidden scrollers should
    // show; rulers count only if shown now.
    if (m_autohidesScrollers && !m_tiling) {
        const double top =
            m_horizontalRuler && !m_horizontalRuler->isHidden() ? m_horizontalRuler->requiredThickness() : 0;
        const double left = m_verticalRuler && !m_verticalRuler->isHidden() ? m_verticalRuler->requiredThickness() : 0;
        const auto [horizontal, vertical] = scrollersToShow(top, left);
        // A scroller wanted but hidden, or shown but not wanted, needs a relayout; tile reflects
        // again itself, hence the early return.
        if (horizontal == m_horizontalScroller->isHidden() || vertical == m_verticalScroller->isHidden()) {
            tile();
            return;
        }
    }
    // Visible rulers are redrawn to follow the new scroll position.
    for (RulerView* ruler : {m_horizontalRuler.data(), m_verticalRuler.data()}) {
        if (ruler && !ruler->isHidden())
            ruler->setNeedsDisplay(true);
    }
}

void ScrollView::resizeSubviewsWithOldSize(QSizeF)
{
    tile();
}

void ScrollView::scrollWheel(const Event& event)
{
    ClipView* clip = m_clipView;
    if (!clip || !clip->documentView()) {
        View::scrollWheel(event);
        return;
    }
    // A wheel notch without precise deltas moves the line scroll times the system's wheel lines,
    // e.g. 10 × 3 = 30 units.
    const double notch = m_lineScroll * QApplication::wheelScrollLines();
    double dx = event.hasPreciseScrollingDeltas ? event.scrollingDeltaX : event.deltaX * notch;
    double dy = event.hasPreciseScrollingDeltas ? event.scrollingDeltaY : event.deltaY * notch;
    // Axes without a scroller do not scroll by wheel.
    if (!m_hasHorizontalScroller)
        dx = 0;
    if (!m_hasVerticalScroller)
        dy = 0;
    // Positive deltas scroll towards the document's left and top.
    const QRectF visible = clip->bounds();
    // Deltas are pixels, so they are divided by the magnification; the vertical sign follows the
    // clip view's flipping.
    const QPointF wanted(visible.x() - dx / m_magnification,
                         visible.y() + (clip->isFlipped() ? -dy : dy) / m_magnification);
    const QPointF origin = clip->constrainScrollPoint(wanted);
    // Nothing moved (already at an edge, or no delta), so the event is passed on.
    if (origin == visible.topLeft()) {
        View::scrollWheel(event); // an enclosing scroll view may take it
        return;
    }
    clip->scrollToPoint(origin);
}

void ScrollView::drawRect(const QRectF& dirtyRect)
{
    // The corners the rulers and scrollers leave.
    if (GraphicsContext* context = GraphicsContext::current())
        context->painter().fillRect(dirtyRect, palette().window());
}

} // namespace pf
