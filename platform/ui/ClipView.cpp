/*
 * Shows part of one document view by holding it as a subview and moving its own bounds origin over
 * it. It observes the document's frame and bounds changes and its own frame size. After each
 * change it clamps the origin so the visible area stays inside the document, then tells an
 * enclosing ScrollView so the scrollers follow. Flipping follows the document view, so a clip view
 * with no document is unflipped.
 */
#include "platform/ui/ClipView.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/ui/ScrollView.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

PF_DEFINE_CLASS_NAMED(pf::ClipView, pf::View, "pf::ClipView")
{
}

namespace pf {

ClipView::ClipView(QWidget* parent) : View(parent)
{
}

ClipView::ClipView(const QRectF& frame, QWidget* parent) : View(frame, parent)
{
}

ClipView::~ClipView()
{
    // This drops every observation the view registered, for any document.
    NotificationCenter::defaultCenter().removeObserver(this);
}

void ClipView::setDocumentView(View* view)
{
    // Setting the same view again does nothing.
    if (view == m_documentView)
        return;
    if (View* old = m_documentView) {
        // Observation must stop while m_documentView still names the old view, because
        // observeDocumentView reads it.
        observeDocumentView(false);
        m_documentView = nullptr;
        // The old view is removed only if it is still this view's subview, so one moved elsewhere
        // stays where it is.
        if (old->superview() == this)
            old->removeFromSuperview();
    }
    m_documentView = view;
    if (view) {
        addSubview(view);
        // The document must post frame and bounds changes, or the observers never fire.
        view->setPostsFrameChangedNotifications(true);
        view->setPostsBoundsChangedNotifications(true);
        observeDocumentView(true);
    }
    // The flipping follows the document view: place it again, then find an acceptable point.
    setBoundsOrigin(bounds().topLeft());
    reconstrain();
    update();
}

void ClipView::observeDocumentView(bool observe)
{
    NotificationCenter& centre = NotificationCenter::defaultCenter();
    View* document = m_documentView;
    // With no document view there is nothing to observe or forget. This is why setDocumentView
    // calls this before clearing and after assigning.
    if (!document)
        return;
    if (!observe) {
        centre.removeObserver(this, NSViewFrameDidChangeNotification, document);
        centre.removeObserver(this, NSViewBoundsDidChangeNotification, document);
        return;
    }
    centre.addObserver(
        this, [this](const Notification& note) { viewFrameChanged(note); }, NSViewFrameDidChangeNotification, document);
    centre.addObserver(
        this, [this](const Notification& note) { viewBoundsChanged(note); }, NSViewBoundsDidChangeNotification,
        document);
}

QRectF ClipView::documentRect() const
{
    return m_documentView ? m_documentView->frame() : QRectF();
}

QRectF ClipView::documentVisibleRect() const
{
    if (!m_documentView)
        return {};
    // The clip bounds are converted into document coordinates and cut to the document's bounds, so
    // only the overlap is reported.
    return m_documentView->convertRectFromView(bounds(), this).intersected(m_documentView->bounds());
}

namespace {
double constrainAxis(double proposed, double start, double length, double visible)
{
    // A document no longer than the visible length, or a non-finite proposal, pins to the start.
    // With start 0, length 1000 and visible 300, the origin may run from 0 to 700, so 850 becomes
    // 700.
    if (length <= visible || !std::isfinite(proposed))
        return start;
    return std::clamp(proposed, start, start + length - visible);
}
} // namespace

QPointF ClipView::constrainScrollPoint(QPointF proposed) const
{
    if (!m_documentView)
        return proposed;
    const QRectF document = documentRect();
    const QSizeF visible = bounds().size();
    return {constrainAxis(proposed.x(), document.x(), document.width(), visible.width()),
            constrainAxis(proposed.y(), document.y(), document.height(), visible.height())};
}

void ClipView::scrollToPoint(QPointF point)
{
    // Non-finite or unchanged points return early, so the scroll view is not told again for
    // nothing.
    if (!std::isfinite(point.x()) || !std::isfinite(point.y()) || point == bounds().topLeft())
        return;
    setBoundsOrigin(point);
    // Without copy-on-scroll, both this view and the document are redrawn whole.
    if (!copiesOnScroll()) {
        setNeedsDisplay(true);
        if (m_documentView)
            m_documentView->setNeedsDisplay(true);
    }
    tellScrollView();
}

bool ClipView::autoscroll(const Event& event)
{
    const QPointF point = convertPointFromView(event.locationInWindow, nullptr);
    const QRectF visible = bounds();
    // Each delta is how far the point lies past the nearer edge. If the visible x range is 0 to
    // 300 and the point is at 320, dx is 20.
    const double dx = point.x() < visible.left() ? point.x() - visible.left()
        : point.x() > visible.right()            ? point.x() - visible.right()
                                                 : 0.0;
    const double dy = point.y() < visible.top() ? point.y() - visible.top()
        : point.y() > visible.bottom()          ? point.y() - visible.bottom()
                                                : 0.0;
    if (dx == 0 && dy == 0)
        return false;
    const QPointF origin = constrainScrollPoint(visible.topLeft() + QPointF(dx, dy));
    // False when the point is inside or when the document's end stops any move, so the caller can
    // stop autoscrolling.
    if (origin == visible.topLeft())
        return false;
    scrollToPoint(origin);
    return true;
}

void ClipView::viewFrameChanged(const Notification&)
{
    reconstrain();
}

void ClipView::viewBoundsChanged(const Notification&)
{
    reconstrain();
}

void ClipView::reconstrain()
{
    // The current origin may no longer fit after a size change, so it is clamped again. A move
    // reports through scrollToPoint.
    const QPointF origin = constrainScrollPoint(bounds().topLeft());
    if (origin != bounds().topLeft())
        scrollToPoint(origin);
    else
        tellScrollView(); // the scrollers' ranges may have changed all the same
}

void ClipView::tellScrollView()
{
    // Only a ScrollView superview is told; any other host is left alone.
    if (auto* scrollView = qobject_cast<ScrollView*>(superview()))
        scrollView->reflectScrolledClipView(this);
}

void ClipView::setBackgroundColor(const Color& color)
{
    m_backgroundColor = color;
    setNeedsDisplay(true);
}

void ClipView::setDrawsBackground(bool draws)
{
    m_drawsBackground = draws;
    setNeedsDisplay(true);
}

bool ClipView::isFlipped() const
{
    return m_documentView && m_documentView->isFlipped();
}

void ClipView::setFrameSize(QSizeF size)
{
    const QSizeF old = frame().size();
    View::setFrameSize(size);
    // Only a real size change re-clamps.
    if (frame().size() != old)
        reconstrain();
}

void ClipView::drawRect(const QRectF& dirtyRect)
{
    GraphicsContext* context = GraphicsContext::current();
    if (!m_drawsBackground || !context)
        return;
    // An invalid background colour falls back to the palette's base colour. Only the dirty area is
    // filled.
    const QColor colour = m_backgroundColor.isValid() ? m_backgroundColor.qColor() : palette().color(QPalette::Base);
    context->painter().fillRect(dirtyRect, colour);
}

} // namespace pf
