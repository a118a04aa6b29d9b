/*
 * Keeps content coordinates in the bounds and makes the frame the content size, plus margins,
 * times the scale. Scale, content size and margin changes all end in applyFrameSize(), which sets
 * the frame, the bounds size and the bounds origin in that order. When the view is the document of
 * a clip view, each change also scrolls, so that a chosen content point or rect stays where the
 * user sees it. Menu actions, pinch gestures and resizes of the parent, watched through an event
 * filter, all lead into these paths.
 */
#include "frameworks/penwork/view/RVZoomView.h"

#include "platform/foundation/UserDefaults.h"
#include "platform/ui/ClipView.h"
#include "platform/ui/WindowPlacement.h"

#include <QApplication>

#include <QNativeGestureEvent>

#include <algorithm>
#include <cmath>

namespace {
const QString kTrackpadGesturesKey = QStringLiteral("RVZoomViewTrackpadGesturesEnabled");
}

PF_DEFINE_CLASS(RVZoomView, pf::View)
{
    b.method("zoomIn:", &RVZoomView::zoomIn);
    b.method("zoomOut:", &RVZoomView::zoomOut);
    b.method("zoomToActualSize:", &RVZoomView::zoomToActualSize);
}

RVZoomView::RVZoomView(QWidget* parent) : pf::View(parent)
{
}

RVZoomView::RVZoomView(const QRectF& frame, QWidget* parent) : pf::View(frame, parent)
{
    // A frame with no area keeps the default 1×1 content. Setting the bounds to the frame's size
    // makes the initial scale 1.
    if (frame.width() > 0 && frame.height() > 0)
        m_contentSize = frame.size();
    setBoundsSize(m_contentSize);
}

RVZoomView::~RVZoomView() = default;

bool RVZoomView::trackpadGesturesEnabled()
{
    const pf::UserDefaults& defaults = pf::UserDefaults::standard();
    // On unless switched off.
    return !defaults.objectForKey(kTrackpadGesturesKey).isValid() || defaults.boolForKey(kTrackpadGesturesKey);
}

void RVZoomView::setTrackpadGesturesEnabled(bool enabled)
{
    pf::UserDefaults::standard().setBool(enabled, kTrackpadGesturesKey);
}

const QList<double>& RVZoomView::zoomSteps()
{
    // Sorted ascending, with the ends equal to kMinimumScale and kMaximumScale, so zoomIn and
    // zoomOut stop at the clamp range.
    static const QList<double> steps{0.01,  0.02, 0.05, 0.0625, 0.1,  0.125, 0.25, 0.333, 0.5,
                                     0.667, 0.75, 1.0,  1.25,   1.5,  2.0,   3.0,  4.0,   6.0,
                                     8.0,   12.0, 16.0, 24.0,   32.0, 48.0,  64.0, 128.0, 256.0};
    return steps;
}

void RVZoomView::setScale(double scale)
{
    applyScale(scale, std::nullopt);
}

void RVZoomView::setScaleAroundPoint(double scale, QPointF contentPoint)
{
    applyScale(scale, contentPoint);
}

void RVZoomView::setContentSize(const QSizeF& size)
{
    // Written with > so that NaN sizes fail too.
    if (!(size.width() > 0 && size.height() > 0) || !std::isfinite(size.width()) || !std::isfinite(size.height()))
        return;
    // An unchanged size is skipped, except that without a margin it is applied again when the
    // bounds have drifted from it.
    if (size == m_contentSize && (m_contentMargin > 0.0 || bounds().size() == size))
        return;
    m_contentSize = size;
    applyFrameSize();
    update();
}

void RVZoomView::setContentMargin(double margin)
{
    if (!std::isfinite(margin) || margin < 0.0 || margin == m_contentMargin)
        return;
    // The content keeps its place in the visible area.
    const QRectF visible = visibleContentRect();
    m_contentMargin = margin;
    applyFrameSize();
    if (enclosingClipView() && !visible.isEmpty())
        scrollToContentRect(visible);
    update();
}

void RVZoomView::applyFrameSize()
{
    // Example: content 100×50, margin 10 and scale 2 give shown 120×70 and target 240×140. In a
    // 300×200 clip the target grows to 300×200 and shown to 150×100, so the origin below becomes
    // (-25, -25).
    QSizeF shown(m_contentSize.width() + 2.0 * m_contentMargin, m_contentSize.height() + 2.0 * m_contentMargin);
    QSizeF target(shown.width() * m_scale, shown.height() * m_scale);
    if (m_contentMargin > 0.0) {
        // Filling a larger clip view, the content in the middle: no bare area is left round it.
        if (pf::ClipView* clip = enclosingClipView()) {
            const QSizeF available = clip->frame().size();
            target = target.expandedTo(available);
            shown = QSizeF(target.width() / m_scale, target.height() / m_scale);
        }
    }
    // The frame is in the parent's coordinates: keep the widget's top-left where it is (a
    // scroll area places it), whatever the parent's flipping.
    QRectF frame(QPointF(0, 0), target);
    if (View* super = superview()) {
        // The widget's current top-left is mapped back into the superview's bounds. In an
        // unflipped superview the frame origin is its bottom-left, hence the subtraction of the
        // height.
        const QPointF topLeft = super->boundsToWidgetTransform().inverted().map(QPointF(geometry().topLeft()));
        frame.moveTopLeft(super->isFlipped() ? topLeft : QPointF(topLeft.x(), topLeft.y() - target.height()));
    } else if (QWidget* parent = parentWidget()) {
        // Without a pf::View parent, the y is converted against the parent's height in the same
        // bottom-up way.
        frame.moveTopLeft(QPointF(geometry().x(), parent->height() - geometry().y() - target.height()));
    } else {
        frame.moveTopLeft(QPointF(pos()));
    }
    setFrame(frame);
    // With no filling, shown exceeds the content by 2×margin, so the origin is (-margin, -margin).
    setBoundsSize(shown);
    setBoundsOrigin(
        QPointF(-(shown.width() - m_contentSize.width()) / 2.0, -(shown.height() - m_contentSize.height()) / 2.0));
}

void RVZoomView::applyScale(double scale, std::optional<QPointF> anchor)
{
    if (!std::isfinite(scale) || scale <= 0)
        return;
    // A scale that clamps to the current one returns early without calling scaleDidChange, e.g.
    // pinching beyond 256 while already at 256.
    scale = std::clamp(scale, kMinimumScale, kMaximumScale);
    if (scale == m_scale)
        return;
    // The anchor keeps its place in the visible area; without one, the visible centre does.
    pf::ClipView* clip = enclosingClipView();
    QPointF contentPoint;
    QPointF visiblePoint;
    if (clip) {
        const QRectF visible = clip->bounds();
        // Measured before m_scale changes, because convertPointToView depends on the current
        // frame. An unflipped clip measures y up from the bottom, so the distance from the top is
        // visible.bottom() - inClip.y().
        contentPoint = anchor ? *anchor : visibleContentRect().center();
        const QPointF inClip = convertPointToView(contentPoint, clip);
        visiblePoint = anchor ? QPointF(inClip.x() - visible.left(),
                                        clip->isFlipped() ? inClip.y() - visible.top() : visible.bottom() - inClip.y())
                              : QPointF(visible.width() / 2, visible.height() / 2);
    }
    // scaleDidChange runs last, after the frame and the scroll position already reflect the new
    // scale.
    const double old = m_scale;
    m_scale = scale;
    applyFrameSize();
    if (clip)
        scrollContentPointToVisiblePoint(contentPoint, visiblePoint);
    update();
    scaleDidChange(old);
}

pf::ClipView* RVZoomView::enclosingClipView() const
{
    auto* clip = qobject_cast<pf::ClipView*>(superview());
    // A view that is merely a child of a clip view, not its document, gets null.
    return (clip && clip->documentView() == this) ? clip : nullptr;
}

QRectF RVZoomView::visibleContentRect() const
{
    if (pf::ClipView* clip = enclosingClipView())
        return clip->documentVisibleRect();
    return bounds();
}

QRectF RVZoomView::visibleCanvasRect() const
{
    pf::ClipView* clip = enclosingClipView();
    if (!clip)
        return bounds();
    const QRectF all = clip->bounds();
    const QRect onScreen(clip->mapToGlobal(QPoint(0, 0)), clip->size());
    double left = 0, right = 0;
    // Only palette windows other than the clip's own window, overlapping the clip on screen,
    // narrow the canvas.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window == clip->window() || !pf::WindowPlacement::isPalette(window))
            continue;
        const QRect covered = window->frameGeometry().intersected(onScreen);
        if (covered.isEmpty())
            continue;
        // A palette over the right half hides the canvas from its left edge on, and one over
        // the left half up to its right edge.
        if (covered.center().x() >= onScreen.center().x())
            right = std::max(right, double(onScreen.right() - covered.left() + 1));
        else
            left = std::max(left, double(covered.right() - onScreen.left() + 1));
    }
    // If the palettes would hide more than half of the width, they are ignored.
    if (left + right > all.width() / 2)
        return all;
    return all.adjusted(left, 0, -right, 0);
}

QSizeF RVZoomView::availableViewSize() const
{
    if (enclosingClipView())
        return visibleCanvasRect().size();
    if (QWidget* parent = parentWidget())
        return parent->size();
    return size();
}

void RVZoomView::scrollToContentRect(const QRectF& rect)
{
    pf::ClipView* clip = enclosingClipView();
    if (!clip || rect.isEmpty())
        return;
    const QRectF target = convertRectToView(rect, clip);
    const QSizeF visible = clip->bounds().size();
    // Centre what fits on the part the palettes leave free; otherwise show its top-left corner.
    const QRectF canvas = visibleCanvasRect();
    // The offset of the free canvas's centre from the clip's centre. Subtracting it centres the
    // target on the canvas rather than on the whole clip.
    const double shift = canvas.center().x() - clip->bounds().center().x();
    const double x = target.width() <= canvas.width() ? target.center().x() - visible.width() / 2 - shift
                                                      : target.left() - (canvas.left() - clip->bounds().left());
    double y;
    if (target.height() <= visible.height())
        y = target.center().y() - visible.height() / 2;
    else
        y = clip->isFlipped() ? target.top() : target.bottom() - visible.height();
    // Whole-pixel scroll origins, kept within the clip's scroll range.
    clip->scrollToPoint(clip->constrainScrollPoint(QPointF(std::round(x), std::round(y))));
}

void RVZoomView::scrollContentPointToVisiblePoint(QPointF contentPoint, QPointF visiblePoint)
{
    pf::ClipView* clip = enclosingClipView();
    if (!clip)
        return;
    const QPointF inClip = convertPointToView(contentPoint, clip);
    const double height = clip->bounds().height();
    const double x = inClip.x() - visiblePoint.x();
    // In an unflipped clip visiblePoint.y still counts down from the top, so the origin is its
    // distance up from the bottom of the visible height.
    const double y = clip->isFlipped() ? inClip.y() - visiblePoint.y() : inClip.y() + visiblePoint.y() - height;
    clip->scrollToPoint(clip->constrainScrollPoint(QPointF(std::round(x), std::round(y))));
}

void RVZoomView::zoomIn(const QVariant&)
{
    for (double step : zoomSteps())
        if (step > m_scale * 1.0001) {
            setScale(step);
            return;
        }
}

void RVZoomView::zoomOut(const QVariant&)
{
    const QList<double>& steps = zoomSteps();
    for (auto it = steps.rbegin(); it != steps.rend(); ++it)
        if (*it < m_scale / 1.0001) {
            setScale(*it);
            return;
        }
}

void RVZoomView::zoomToActualSize(const QVariant&)
{
    setScale(1.0);
}

bool RVZoomView::eventFilter(QObject* watched, QEvent* event)
{
    // The clip view changed size: the view follows it.
    if (watched == m_watchedParent && event->type() == QEvent::Resize && m_contentMargin > 0.0)
        applyFrameSize();
    return pf::View::eventFilter(watched, event);
}

bool RVZoomView::event(QEvent* event)
{
    if (event->type() == QEvent::ParentChange) {
        // The filter moves from the old parent to the new one, so only the current clip's resizes
        // reach eventFilter.
        if (m_watchedParent)
            m_watchedParent->removeEventFilter(this);
        m_watchedParent = parentWidget();
        if (m_watchedParent)
            m_watchedParent->installEventFilter(this);
    }
    if (event->type() == QEvent::NativeGesture && trackpadGesturesEnabled()) {
        auto* gesture = static_cast<QNativeGestureEvent*>(event);
        if (gesture->gestureType() == Qt::ZoomNativeGesture) {
            // The gesture position is in widget pixels and is mapped into content coordinates. The
            // value is a relative change: 0.1 at scale 2 gives 2.2.
            const QPointF at = boundsToWidgetTransform().inverted().map(gesture->position());
            setScaleAroundPoint(m_scale * (1.0 + gesture->value()), at);
            event->accept();
            return true;
        }
        if (gesture->gestureType() == Qt::SmartZoomNativeGesture) {
            // Smart zoom toggles between 1 and 2; any scale other than exactly 1 returns to 1.
            setScale(m_scale == 1.0 ? 2.0 : 1.0);
            event->accept();
            return true;
        }
    }
    return pf::View::event(event);
}
