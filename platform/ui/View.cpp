/*
 * Implements View, a QWidget that keeps its own frame (in the superview's bounds) and bounds,
 * which may be scaled against the frame and may have y growing upward. boundsToWidgetTransform
 * maps bounds coordinates to widget pixels. Geometry flows both ways: the frame setters push a
 * rounded Qt geometry through applyQtGeometry, and Qt's resize and move events are adopted back
 * into the frame, with flags that keep either side from echoing the other. Qt's paint, mouse, key,
 * wheel, enter/leave, context menu and drag events are turned into Event objects and sent to
 * overridable handlers; default handlers mark the event unhandled so Qt passes it on to the
 * parent. The file also keeps tracking areas, cursor rectangles, tool tip rectangles and the
 * drop-destination state.
 */
#include "platform/ui/View.h"

#include "platform/ui/TableView.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/ui/ClipView.h"
#include "platform/ui/DraggingSession.h"
#include "platform/ui/Panel.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TableView.h"

#include <QApplication>
#include <QBuffer>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QGraphicsOpacityEffect>
#include <QHelpEvent>
#include <QLayout>
#include <QMenu>
#include <QMimeData>
#include <QPageLayout>
#include <QPageSize>
#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainter>
#include <QPdfWriter>
#include <QPointer>
#include <QTimer>
#include <QToolTip>

#include <cmath>

PF_DEFINE_CLASS_NAMED(pf::View, pf::Reflective, "pf::View")
{
}

namespace pf {

// The drag currently over the view, and a timer that can re-ask the view about it while the
// pointer rests.
struct View::DragState {
    std::optional<DraggingInfo> info;
    QTimer periodic;
};

namespace {

// Frame units per bounds unit along one axis; a frame of 200 over bounds of 100 gives 2. A zero
// bounds length gives 1, so nothing divides by zero.
double scaleOf(double frameLength, double boundsLength)
{
    return boundsLength != 0 ? frameLength / boundsLength : 1.0;
}

QRect roundedRect(const QRectF& r)
{
    // Each edge is rounded on its own, so two rectangles that share an edge also share a pixel
    // edge. Left 0.4 and right 10.6 give 0 and 11, a width of 11; a negative width is clamped to
    // 0.
    const int left = int(std::lround(r.left()));
    const int top = int(std::lround(r.top()));
    const int right = int(std::lround(r.right()));
    const int bottom = int(std::lround(r.bottom()));
    return QRect(left, top, std::max(0, right - left), std::max(0, bottom - top));
}

// Raises a counter for its lifetime.
struct DepthScope {
    explicit DepthScope(int& depth) : depth(depth) { ++depth; }
    ~DepthScope() { --depth; }
    int& depth;
};

// Runs a handler with the translated event as the current one.
struct CurrentEventScope {
    // The event that was current before is put back when the scope ends, also when handlers nest
    // or throw.
    explicit CurrentEventScope(const Event& event)
        : previous(Event::current() ? std::optional<Event>(*Event::current()) : std::nullopt)
    {
        Event::setCurrent(event);
    }
    ~CurrentEventScope() { Event::setCurrent(previous); }
    std::optional<Event> previous;
};

} // namespace

View::View(QWidget* parent) : QWidget(parent)
{
    init(parent ? QRectF(0, 0, 0, 0) : QRectF());
}

View::View(const QRectF& frame, QWidget* parent) : QWidget(parent)
{
    init(frame);
}

View::~View()
{
    // A view going away mid-draw or mid-event must not leave itself current anywhere.
    m_paintRegion = nullptr;
}

void View::init(const QRectF& frame)
{
    m_frame = frame;
    m_bounds = QRectF(QPointF(0, 0), frame.size());
    // Mouse tracking lets moves with no button pressed reach the view, which tracking areas and
    // cursor rectangles need.
    setMouseTracking(true);
    // Qt does not fill a background before paintEvent; drawRect draws everything the view shows.
    setAttribute(Qt::WA_NoSystemBackground);
    // Seeds the values that the ParentChange handler compares with, so its callbacks run only on a
    // real change.
    m_previousSuperview = superview();
    m_previousWindow = windowWidget();
    applyQtGeometry();
}

// Tree

View* View::superview() const
{
    // Null when the parent is a plain QWidget or there is no parent.
    return qobject_cast<View*>(parentWidget());
}

QList<View*> View::subviews() const
{
    // Kept in Qt's children order, which raise changes; hitTest walks this list from its end.
    QList<View*> views;
    for (QObject* child : children()) {
        if (auto* view = qobject_cast<View*>(child))
            views.append(view);
    }
    return views;
}

void View::addSubview(View* view)
{
    // Null, the view itself and any ancestor of this view are ignored; adding an ancestor would
    // make a cycle.
    if (!view || view == this || isDescendantOf(view))
        return;
    // Read before setParent, which hides the widget and would make every view look hidden.
    const bool explicitlyHidden = view->testAttribute(Qt::WA_WState_ExplicitShowHide) && view->isHidden();
    if (view->parentWidget() != this)
        view->setParent(this);
    view->applyQtGeometry();
    if (!explicitlyHidden)
        view->show();
    // Puts the new subview in front of its siblings.
    view->raise();
}

void View::setSubviews(const QList<View*>& views)
{
    // Views not in the new list go first; then each listed view is added and raised in turn, so
    // the last in the list ends up frontmost.
    for (View* old : subviews()) {
        if (!views.contains(old))
            old->removeFromSuperview();
    }
    for (View* view : views)
        addSubview(view);
}

void View::removeFromSuperview()
{
    if (!parentWidget())
        return;
    // Qt hides the widget as it leaves its parent but remembers whether it was hidden on purpose.
    setParent(nullptr);
    if (m_keepAlive)
        return;
    // Queued so that a caller can add the view to another superview in the same turn of the event
    // loop without losing it.
    QMetaObject::invokeMethod(
        this, [this] { deleteIfStillRemoved(); }, Qt::QueuedConnection);
}

void View::deleteIfStillRemoved()
{
    // Added to a view again in the meantime, or kept: it lives on.
    if (!parentWidget() && !m_keepAlive)
        delete this;
}

bool View::isDescendantOf(const View* view) const
{
    // Starts at this view, so a view counts as its own descendant.
    for (const QWidget* w = this; w; w = w->parentWidget()) {
        if (w == view)
            return true;
    }
    return false;
}

QWidget* View::windowWidget() const
{
    return const_cast<View*>(this)->window();
}

View* View::viewWithTag(int tag)
{
    // Depth-first search, this view before its subviews, subviews in children order; the first
    // match wins.
    if (m_tag == tag)
        return this;
    for (View* sub : subviews()) {
        if (View* found = sub->viewWithTag(tag))
            return found;
    }
    return nullptr;
}

// Geometry

QRectF View::frame() const
{
    // Under a plain widget, Qt (a layout, a resize of the parent) decides where the view is.
    if (parentWidget() && !superview() && !m_applyingGeometry && geometry() != qtGeometryForFrame())
        return frameFromQtGeometry();
    return m_frame;
}

void View::setFrame(const QRectF& frame)
{
    const QRectF old = m_frame;
    {
        // Both steps would each report a change; the scope holds them back and the call below
        // reports one change measured from the frame before both.
        DepthScope batch(m_frameChangeDepth);
        setFrameOrigin(frame.topLeft());
        setFrameSize(frame.size());
    }
    frameDidChange(old);
}

void View::setFrameOrigin(QPointF origin)
{
    // An unchanged origin sends no Qt geometry and reports nothing.
    if (origin == m_frame.topLeft())
        return;
    const QRectF old = m_frame;
    m_frame.moveTopLeft(origin);
    applyQtGeometry();
    frameDidChange(old);
}

void View::setFrameSize(QSizeF size)
{
    if (size == m_frame.size())
        return;
    const QRectF old = m_frame;
    const QSizeF oldBounds = m_bounds.size();
    m_frame.setSize(size);
    // Bounds follow the frame's size only while they have not been scaled; a scaled view keeps its
    // bounds size and its scale changes.
    if (!m_boundsScaled)
        m_bounds.setSize(size);
    applyQtGeometry();
    // Autoresizing works on the bounds size, so a scaled view whose bounds stay the same does not
    // resize its subviews.
    if (m_autoresizesSubviews && m_bounds.size() != oldBounds)
        resizeSubviewsWithOldSize(oldBounds);
    // Unflipped subviews keep their distance from the bottom edge, which has moved in Qt.
    layoutSubviewsGeometry();
    update();
    frameDidChange(old);
}

namespace {
// Whether `layout`, or a layout inside it, places `widget`: such a subview's geometry is the
// layout's, and putting its frame back would move it where the layout does not expect it.
bool placedByLayout(const QLayout* layout, const QWidget* widget)
{
    // Recurses into nested layouts; a null layout places nothing.
    if (!layout)
        return false;
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (!item)
            continue;
        if (item->widget() == widget || placedByLayout(item->layout(), widget))
            return true;
    }
    return false;
}
} // namespace

void View::resizeSubviewsWithOldSize(QSizeF oldSize)
{
    // Subviews that a Qt layout places are left to the layout.
    for (View* sub : subviews())
        if (!placedByLayout(layout(), sub))
            sub->resizeWithOldSuperviewSize(oldSize);
}

namespace {
// One axis of an autoresizing mask: the change is shared evenly by the flexible parts.
void autoresizeAxis(double change, bool minFlexible, bool lengthFlexible, bool maxFlexible, double& origin,
                    double& length)
{
    // The flexible parts share the change evenly. A width change of 30 with the left margin and
    // width flexible gives 15 each: the origin moves by 15 and the width grows by 15. A flexible
    // right margin takes its share without moving anything.
    const int parts = int(minFlexible) + int(lengthFlexible) + int(maxFlexible);
    if (parts == 0 || change == 0)
        return;
    const double share = change / parts;
    if (minFlexible)
        origin += share;
    if (lengthFlexible)
        length = std::max(0.0, length + share);
}
} // namespace

void View::resizeWithOldSuperviewSize(QSizeF oldSize)
{
    // A view under a plain widget or with no parent is not autoresized.
    const View* super = superview();
    if (!super)
        return;
    const QSizeF newSize = super->bounds().size();
    double x = m_frame.x(), y = m_frame.y(), width = m_frame.width(), height = m_frame.height();
    const unsigned mask = m_autoresizingMask;
    // Each axis reads its three mask bits; the old size is the superview's bounds before the
    // change.
    autoresizeAxis(newSize.width() - oldSize.width(), mask & ViewMinXMargin, mask & ViewWidthSizable,
                   mask & ViewMaxXMargin, x, width);
    autoresizeAxis(newSize.height() - oldSize.height(), mask & ViewMinYMargin, mask & ViewHeightSizable,
                   mask & ViewMaxYMargin, y, height);
    const QRectF frame(x, y, width, height);
    // setFrame is skipped when the mask changed nothing, so no notification is posted.
    if (frame != m_frame)
        setFrame(frame);
}

void View::setBounds(const QRectF& bounds)
{
    m_bounds = bounds;
    // Bounds of the frame's size count as unscaled again and follow later frame resizes.
    m_boundsScaled = bounds.size() != m_frame.size();
    boundsDidChange();
}

void View::setBoundsOrigin(QPointF origin)
{
    // Moving the bounds origin scrolls the content and leaves the scale flag as it is.
    m_bounds.moveTopLeft(origin);
    boundsDidChange();
}

void View::setBoundsSize(QSizeF size)
{
    m_bounds.setSize(size);
    // Marked as scaled even when the size equals the frame's, so the bounds stop following the
    // frame.
    m_boundsScaled = true;
    boundsDidChange();
}

void View::boundsDidChange()
{
    // Subviews' Qt geometry depends on this view's bounds transform, so they are placed again.
    layoutSubviewsGeometry();
    update();
    invalidateCursorRects();
    updateTrackingAreas();
    if (m_postsBoundsChanged)
        NotificationCenter::defaultCenter().post(NSViewBoundsDidChangeNotification, this);
}

void View::frameDidChange(const QRectF& old)
{
    // Inside setFrame or a change from Qt: the outer call reports the whole change once.
    if (m_frameChangeDepth > 0 || old == m_frame)
        return;
    invalidateCursorRects();
    updateTrackingAreas();
    if (m_postsFrameChanged)
        NotificationCenter::defaultCenter().post(NSViewFrameDidChangeNotification, this);
}

QSizeF View::ancestorScale() const
{
    // The product of every ancestor's frame/bounds ratio. A superview with frame 200 and bounds
    // 100 under unscaled views gives 2.
    double sx = 1.0, sy = 1.0;
    for (const View* view = superview(); view; view = view->superview()) {
        sx *= scaleOf(view->m_frame.width(), view->m_bounds.width());
        sy *= scaleOf(view->m_frame.height(), view->m_bounds.height());
    }
    return {sx, sy};
}

QTransform View::boundsToWidgetTransform() const
{
    // A magnified ancestor (a zoomed clip view) scales this view's pixels too.
    const QSizeF ancestors = ancestorScale();
    const double sx = scaleOf(m_frame.width(), m_bounds.width()) * ancestors.width();
    const double sy = scaleOf(m_frame.height(), m_bounds.height()) * ancestors.height();
    // Flipped: y grows downward, as in Qt, and the transform only scales and offsets.
    if (isFlipped())
        return QTransform(sx, 0, 0, sy, -m_bounds.x() * sx, -m_bounds.y() * sy);
    const double height = m_frame.height() * ancestors.height();
    // Unflipped: y is negated and shifted by the scaled frame height. With height 100, bounds at
    // (0,0) and scale 1, bounds y 0 maps to widget y 100 (the bottom) and bounds y 100 maps to 0.
    return QTransform(sx, 0, 0, -sy, -m_bounds.x() * sx, height + m_bounds.y() * sy);
}

QRect View::qtGeometryForFrame() const
{
    // Under a view, the frame is in the superview's bounds coordinates and goes through its
    // transform.
    if (View* super = superview())
        return roundedRect(super->boundsToWidgetTransform().mapRect(m_frame));
    if (QWidget* parent = parentWidget()) {
        // Under a plain widget the frame's y is measured from the parent's bottom: parent height
        // 300, frame y 20 and height 50 give a Qt top of 230.
        const double top = parent->height() - m_frame.y() - m_frame.height();
        return roundedRect(QRectF(m_frame.x(), top, m_frame.width(), m_frame.height()));
    }
    // A top-level view keeps its Qt position and takes only its size from the frame.
    return QRect(pos(), roundedRect(QRectF(QPointF(0, 0), m_frame.size())).size());
}

QRectF View::frameFromQtGeometry() const
{
    const QRectF g(geometry());
    if (View* super = superview())
        return super->boundsToWidgetTransform().inverted().mapRect(g);
    if (QWidget* parent = parentWidget())
        return QRectF(g.x(), parent->height() - g.y() - g.height(), g.width(), g.height());
    return QRectF(m_frame.topLeft(), g.size());
}

void View::applyQtGeometry()
{
    // While a Qt geometry is being adopted, the frame setters must not push it back.
    if (m_adoptingQtGeometry)
        return;
    const QRect target = qtGeometryForFrame();
    if (geometry() == target)
        return;
    // Resize and move events raised by this setGeometry see the flag and are not adopted back into
    // the frame.
    m_applyingGeometry = true;
    setGeometry(target);
    m_applyingGeometry = false;
}

void View::layoutSubviewsGeometry()
{
    // Views that a Qt layout places keep the layout's geometry.
    for (View* sub : subviews())
        if (!placedByLayout(layout(), sub))
            sub->applyQtGeometry();
}

void View::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    adoptQtGeometry();
}

void View::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    // A top-level view's Qt position is not part of its frame, so only moves inside a parent are
    // adopted.
    if (parentWidget())
        adoptQtGeometry();
}

void View::adoptQtGeometry()
{
    // A geometry that matches the frame is one the view set itself, so nothing is adopted.
    if (m_applyingGeometry || m_adoptingQtGeometry || geometry() == qtGeometryForFrame())
        return;
    const QRectF target = frameFromQtGeometry();
    const QRectF old = m_frame;
    {
        // The depth scope batches the two setter calls into one frameDidChange, and the adopting
        // flag keeps them from sending geometry back to Qt.
        DepthScope batch(m_frameChangeDepth);
        struct Adopting {
            explicit Adopting(bool& flag) : flag(flag) { flag = true; }
            ~Adopting() { flag = false; }
            bool& flag;
        } adopting(m_adoptingQtGeometry);
        if (target.topLeft() != m_frame.topLeft())
            setFrameOrigin(target.topLeft());
        if (target.size() != m_frame.size())
            setFrameSize(target.size());
    }
    frameDidChange(old);
    // Inside a tree of views the frame decides, also when an override kept another one.
    if (superview())
        applyQtGeometry();
}

QPointF View::toSuperview(QPointF point) const
{
    // Maps a point from this view's bounds into the superview's bounds through scale and offset.
    const double sx = scaleOf(m_frame.width(), m_bounds.width());
    const double sy = scaleOf(m_frame.height(), m_bounds.height());
    const View* super = superview();
    const bool superFlipped = super && super->isFlipped();
    const double x = m_frame.x() + (point.x() - m_bounds.x()) * sx;
    const double dy = (point.y() - m_bounds.y()) * sy;
    // When flippedness matches, y runs the same way; otherwise it is measured up from the frame's
    // far edge. An unflipped view with frame (10,20,100,50) and bounds at (0,0) in a flipped
    // superview maps (0,0) to (10,70).
    const double y = isFlipped() == superFlipped ? m_frame.y() + dy : m_frame.bottom() - dy;
    return {x, y};
}

QPointF View::fromSuperview(QPointF point) const
{
    const double sx = scaleOf(m_frame.width(), m_bounds.width());
    const double sy = scaleOf(m_frame.height(), m_bounds.height());
    const View* super = superview();
    const bool superFlipped = super && super->isFlipped();
    const double x = m_bounds.x() + (point.x() - m_frame.x()) / sx;
    // The inverse of toSuperview, with the same choice between the frame's near and far edge.
    const double dy = isFlipped() == superFlipped ? point.y() - m_frame.y() : m_frame.bottom() - point.y();
    return {x, m_bounds.y() + dy / sy};
}

QPointF View::toWindow(QPointF point) const
{
    const View* view = this;
    // Climbs the chain of views to the root, mapping one level at a time.
    while (View* super = view->superview()) {
        point = view->toSuperview(point);
        view = super;
    }
    // The root of the view tree: through Qt to the top-level widget.
    QPointF qt = view->boundsToWidgetTransform().map(point);
    QWidget* top = view->windowWidget();
    if (top != view)
        qt = view->mapTo(top, qt);
    // The conversion from Qt pixels to window coordinates is Event's.
    return Event::windowPointFromQt(top, qt);
}

QPointF View::fromWindow(QPointF point) const
{
    // The chain is built root first, so the loop below walks back down in the reverse order of
    // toWindow.
    QList<const View*> chain;
    const View* view = this;
    chain.prepend(view);
    while (View* super = view->superview()) {
        view = super;
        chain.prepend(view);
    }
    QWidget* top = view->windowWidget();
    QPointF qt = Event::qtPointFromWindow(top, point);
    if (top != view)
        qt = view->mapFrom(top, qt);
    point = view->boundsToWidgetTransform().inverted().map(qt);
    for (int i = 1; i < chain.size(); ++i)
        point = chain[i]->fromSuperview(point);
    return point;
}

QPointF View::convertPointFromView(QPointF point, const View* view) const
{
    if (view == this)
        return point;
    // A null view stands for window coordinates; any two views are converted through the window.
    const QPointF window = view ? view->toWindow(point) : point;
    return fromWindow(window);
}

QPointF View::convertPointToView(QPointF point, const View* view) const
{
    if (view == this)
        return point;
    const QPointF window = toWindow(point);
    // A null view asks for window coordinates.
    return view ? view->fromWindow(window) : window;
}

namespace {
QRectF boundingRect(const QPointF (&corners)[4])
{
    // Flipping or scaling may reorder the corners, so the rectangle is taken as the box around all
    // four.
    double minX = corners[0].x(), maxX = minX, minY = corners[0].y(), maxY = minY;
    for (const QPointF& c : corners) {
        minX = std::min(minX, c.x());
        maxX = std::max(maxX, c.x());
        minY = std::min(minY, c.y());
        maxY = std::max(maxY, c.y());
    }
    return QRectF(minX, minY, maxX - minX, maxY - minY);
}
} // namespace

QRectF View::convertRectFromView(const QRectF& rect, const View* view) const
{
    // Four corners, not two, so a change of flip or scale between the views still yields the
    // covering box.
    const QPointF corners[4] = {convertPointFromView(rect.topLeft(), view), convertPointFromView(rect.topRight(), view),
                                convertPointFromView(rect.bottomLeft(), view),
                                convertPointFromView(rect.bottomRight(), view)};
    return boundingRect(corners);
}

QRectF View::convertRectToView(const QRectF& rect, const View* view) const
{
    const QPointF corners[4] = {convertPointToView(rect.topLeft(), view), convertPointToView(rect.topRight(), view),
                                convertPointToView(rect.bottomLeft(), view),
                                convertPointToView(rect.bottomRight(), view)};
    return boundingRect(corners);
}

QPointF View::convertPointToScreen(QPointF point) const
{
    QWidget* top = windowWidget();
    const QPointF qt = Event::qtPointFromWindow(top, toWindow(point));
    return Event::screenPointFromGlobal(top->mapToGlobal(qt));
}

QPointF View::convertPointFromScreen(QPointF point) const
{
    QWidget* top = windowWidget();
    const QPointF qt = top->mapFromGlobal(Event::globalPointFromScreen(point));
    return fromWindow(Event::windowPointFromQt(top, qt));
}

QRectF View::convertRectToScreen(const QRectF& rect) const
{
    const QPointF corners[4] = {convertPointToScreen(rect.topLeft()), convertPointToScreen(rect.topRight()),
                                convertPointToScreen(rect.bottomLeft()), convertPointToScreen(rect.bottomRight())};
    return boundingRect(corners);
}

QRectF View::visibleRect() const
{
    // Starts as the whole bounds and is cut by each ancestor's bounds, converted into this view's
    // coordinates.
    QRectF visible = m_bounds;
    for (const View* ancestor = superview(); ancestor; ancestor = ancestor->superview()) {
        visible = visible.intersected(convertRectFromView(ancestor->bounds(), ancestor));
        // Once empty it stays empty, so the climb stops early.
        if (visible.isEmpty())
            return {};
    }
    return visible;
}

QRectF View::centerScanRect(const QRectF& rect) const
{
    // Rounds the rect's edges to whole device pixels and maps them back. At ratio 2, an x of 0.3
    // becomes 0.6 device pixels, rounds to 1, and maps back to 0.5.
    const double ratio = devicePixelRatioF();
    QTransform toDevice = boundsToWidgetTransform() * QTransform::fromScale(ratio, ratio);
    const QRectF device = toDevice.mapRect(rect);
    const QRectF aligned(QPointF(std::round(device.left()), std::round(device.top())),
                         QPointF(std::round(device.right()), std::round(device.bottom())));
    return toDevice.inverted().mapRect(aligned);
}

ScrollView* View::enclosingScrollView() const
{
    for (View* view = superview(); view; view = view->superview()) {
        if (auto* scrollView = qobject_cast<ScrollView*>(view))
            return scrollView;
    }
    return nullptr;
}

namespace {
// The origin along one axis that shows [low, high] after moving as little as possible; a
// range longer than the visible length shows its `preferLow` end.
double originShowing(double origin, double visible, double low, double high, bool preferLow)
{
    if (high - low > visible)
        return preferLow ? low : high - visible;
    if (low < origin)
        return low;
    if (high > origin + visible)
        return high - visible;
    return origin;
}
} // namespace

bool View::scrollRectToVisible(const QRectF& rect)
{
    bool scrolled = false;
    for (View* view = superview(); view; view = view->superview()) {
        auto* clip = qobject_cast<ClipView*>(view);
        // Only clip views that show a document take part; every enclosing one is asked in turn,
        // from the innermost out.
        if (!clip || !clip->documentView())
            continue;
        // Converted on each pass, after any inner clip has scrolled, so outer clips see where the
        // rect is now.
        const QRectF target = convertRectToView(rect, clip);
        const QRectF visible = clip->bounds();
        const QPointF wanted(
            originShowing(visible.x(), visible.width(), target.left(), target.right(), true),
            originShowing(visible.y(), visible.height(), target.top(), target.bottom(), clip->isFlipped()));
        const QPointF origin = clip->constrainScrollPoint(wanted);
        if (origin != visible.topLeft()) {
            clip->scrollToPoint(origin);
            scrolled = true;
        }
    }
    return scrolled;
}

bool View::autoscroll(const Event& event)
{
    View* super = superview();
    // Passed up the tree until an ancestor handles it; false at the root.
    return super && super->autoscroll(event);
}

void View::setAlphaValue(double alpha)
{
    // NaN counts as opaque; other values are clamped to [0,1].
    alpha = std::isnan(alpha) ? 1.0 : std::clamp(alpha, 0.0, 1.0);
    if (alpha == m_alphaValue)
        return;
    m_alphaValue = alpha;
    if (alpha >= 1.0) {
        // A fully opaque view drops its effect rather than keeping one at opacity 1.
        setGraphicsEffect(nullptr);
        return;
    }
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(graphicsEffect());
    // Any other graphics effect on the widget is replaced by the opacity effect.
    if (!effect) {
        effect = new QGraphicsOpacityEffect(this);
        setGraphicsEffect(effect);
    }
    effect->setOpacity(alpha);
}

std::shared_ptr<Animation> View::defaultAnimationForKey(const QString& key) const
{
    // Only these three keys animate by default; others get none.
    if (key == QLatin1String("frameOrigin") || key == QLatin1String("frameSize") || key == QLatin1String("alphaValue"))
        return Animation::withDuration(Animation::kDefaultDuration);
    return nullptr;
}

View* View::hitTest(QPointF point)
{
    // Only a view hidden on purpose is skipped; one that is hidden because its parent is hidden is
    // still tested.
    const bool explicitlyHidden = testAttribute(Qt::WA_WState_ExplicitShowHide) && testAttribute(Qt::WA_WState_Hidden);
    // The point is in the superview's coordinates, where the frame is.
    if (explicitlyHidden || !m_frame.contains(point))
        return nullptr;
    const QPointF local = fromSuperview(point);
    const QList<View*> subs = subviews();
    // Subviews are tried frontmost first; when none is hit, this view is.
    for (auto it = subs.rbegin(); it != subs.rend(); ++it) {
        if (View* hit = (*it)->hitTest(local))
            return hit;
    }
    return this;
}

// Drawing

void View::drawRect(const QRectF&)
{
}

void View::setNeedsDisplay(bool needs)
{
    m_needsDisplay = needs;
    // Marking false drops everything pending without repainting.
    m_dirtyRegion = needs ? QRegion(rect()) : QRegion();
    m_dirtyAsBounds = false;
    m_dirtyAreas = 0;
    if (needs)
        update();
}

void View::setNeedsDisplayInRect(const QRectF& rect)
{
    // The area is held in widget pixels, the unit QWidget::update takes.
    const QRect area = boundsToWidgetTransform().mapRect(rect).toAlignedRect();
    if (area.isEmpty())
        return;
    m_needsDisplay = true;
    // Past a few areas (a change to thousands of objects), what is pending is kept as one
    // rectangle around them: adding each area to a growing region costs more than drawing
    // their surroundings again.
    if (m_dirtyAsBounds) {
        const QRect pending = m_dirtyRegion.boundingRect();
        // Once past the limit, a new area already inside the pending box costs nothing.
        if (pending.contains(area))
            return;
        m_dirtyRegion = pending.united(area);
        update(m_dirtyRegion.boundingRect());
        return;
    }
    m_dirtyRegion += area;
    // Counted by the areas asked for: touching ones merge into a region of few rectangles,
    // which still grows dearer with each.
    if (++m_dirtyAreas > kDirtyAreaLimit) {
        m_dirtyAsBounds = true;
        m_dirtyRegion = m_dirtyRegion.boundingRect();
        update(m_dirtyRegion.boundingRect());
        return;
    }
    update(area);
}

void View::displayIfNeeded()
{
    // A synchronous repaint of just the pending region, unlike the queued update calls.
    if (m_needsDisplay && !m_dirtyRegion.isEmpty())
        repaint(m_dirtyRegion);
    m_needsDisplay = false;
    m_dirtyRegion = QRegion();
    m_dirtyAsBounds = false;
    m_dirtyAreas = 0;
}

void View::display()
{
    repaint();
}

bool View::needsToDrawRect(const QRectF& rect) const
{
    // Outside paintEvent there is no region to test, so everything counts as needed.
    if (!m_paintRegion)
        return true;
    return m_paintRegion->intersects(boundsToWidgetTransform().mapRect(rect).toAlignedRect());
}

void View::paintEvent(QPaintEvent* event)
{
    // Cleared before drawing, so a setNeedsDisplay made during drawRect queues a fresh paint.
    m_needsDisplay = false;
    m_dirtyRegion = QRegion();
    m_dirtyAsBounds = false;
    m_dirtyAreas = 0;
    QPainter painter(this);
    const QTransform transform = boundsToWidgetTransform();
    // drawRect works in bounds coordinates; the painter's transform maps them to widget pixels.
    painter.setTransform(transform);
    // Rendering into a PDF reaches paintEvent through a redirected painter on the widget.
    const QPaintEngine* engine = painter.paintEngine();
    const bool onScreen = !m_renderingToPdf
        && !(engine && (engine->type() == QPaintEngine::Pdf || engine->type() == QPaintEngine::Picture));
    GraphicsContextScope scope(painter, isFlipped(), onScreen);
    const QRegion region = event->region();
    // Points at a local; it is reset on every way out, normal or thrown, so needsToDrawRect never
    // reads it after this frame ends.
    m_paintRegion = &region;
    // The exposed rect is handed to drawRect in bounds coordinates.
    const QRectF dirty = transform.inverted().mapRect(QRectF(event->rect()));
    try {
        drawRect(dirty);
    } catch (...) {
        m_paintRegion = nullptr;
        throw;
    }
    m_paintRegion = nullptr;
}

QImage View::cacheDisplayInRect(const QRectF& rect) const
{
    const QRect source = boundsToWidgetTransform().mapRect(rect).toAlignedRect();
    const double ratio = devicePixelRatioF();
    // Sized in device pixels with the ratio recorded, so the image draws at the view's logical
    // size.
    QImage image(source.size() * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    // An empty rect yields a transparent image of zero size, with nothing rendered.
    if (source.isEmpty())
        return image;
    auto* self = const_cast<View*>(this);
    self->ensurePolished();
    // Rendered from the top-left of the image, with subviews and without the widget background.
    self->render(&image, QPoint(), QRegion(source), QWidget::DrawChildren);
    return image;
}

QByteArray View::dataWithPDFInsideRect(const QRectF& rect) const
{
    const QRect source = boundsToWidgetTransform().mapRect(rect).toAlignedRect();
    QByteArray bytes;
    if (source.isEmpty())
        return bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        // At 72 dpi one widget pixel is one point, so the page matches the source size.
        writer.setResolution(72);
        writer.setPageLayout(QPageLayout(QPageSize(QSizeF(source.size()), QPageSize::Point), QPageLayout::Portrait,
                                         QMarginsF(0, 0, 0, 0)));
        QPainter painter(&writer);
        auto* self = const_cast<View*>(this);
        self->ensurePolished();
        // The whole subtree draws for print, not for the screen.
        QList<View*> tree{self};
        // Gathers the subtree breadth first; the list grows as it is walked.
        for (int i = 0; i < tree.size(); ++i)
            tree += tree[i]->subviews();
        for (View* view : tree)
            view->m_renderingToPdf = true;
        self->render(&painter, QPoint(), QRegion(source), QWidget::DrawChildren);
        // The flags are cleared again after rendering; paintEvent reads them while they are set.
        for (View* view : tree)
            view->m_renderingToPdf = false;
    }
    // The painter and writer end with the block above, which finishes the document before the
    // bytes are returned.
    return bytes;
}

// Events

std::optional<Event> View::translate(const QEvent* event)
{
    return Event::fromQt(event, this);
}

QPointF View::pointFromEvent(const Event& event) const
{
    // Window coordinates to this view's bounds coordinates.
    return convertPointFromView(event.locationInWindow, nullptr);
}

void View::mouseDown(const Event&)
{
    // The defaults mark the event unhandled, which makes the dispatcher ignore the Qt event so it
    // goes on to the parent widget.
    m_unhandled = true;
}
void View::mouseDragged(const Event&)
{
    m_unhandled = true;
}
void View::mouseUp(const Event&)
{
    m_unhandled = true;
}
void View::rightMouseDown(const Event&)
{
    m_unhandled = true;
}
void View::rightMouseDragged(const Event&)
{
    m_unhandled = true;
}
void View::rightMouseUp(const Event&)
{
    m_unhandled = true;
}
void View::otherMouseDown(const Event&)
{
    m_unhandled = true;
}
void View::otherMouseDragged(const Event&)
{
    m_unhandled = true;
}
void View::otherMouseUp(const Event&)
{
    m_unhandled = true;
}
void View::mouseMoved(const Event&)
{
    m_unhandled = true;
}
// Enter and exit are only reported through tracking areas, so their defaults do nothing.
void View::mouseEntered(const Event&)
{
}
void View::mouseExited(const Event&)
{
}
void View::scrollWheel(const Event&)
{
    m_unhandled = true;
}
void View::keyUp(const Event&)
{
    m_unhandled = true;
}
void View::flagsChanged(const Event&)
{
    m_unhandled = true;
}

void View::keyDown(const Event& event)
{
    interpretKeyEvent(event);
}

void View::cursorUpdate(const Event& event)
{
    // Rebuilds any invalidated cursor rectangles; where no rectangle covers the pointer, the arrow
    // is shown.
    rebuildCursorRectsIfNeeded();
    if (const Cursor* cursor = cursorAt(pointFromEvent(event)))
        setCursor(cursor->qCursor());
    else
        setCursor(Cursor::arrow().qCursor());
}

void View::setAcceptsMouseMovedEvents(bool accepts)
{
    // When false, moves still drive tracking areas but reach mouseMoved only in subclasses that
    // set it.
    m_acceptsMouseMoved = accepts;
}

QMenu* View::menuForEvent(const Event&)
{
    return nullptr;
}

void View::interpretKeyEvent(const Event& event)
{
    QString text;
    // A key bound to a command runs the command; otherwise its text is inserted; a key with
    // neither is unhandled.
    const QString selector = keyBindingSelector(event, &text);
    if (!selector.isEmpty()) {
        if (!doCommandBySelector(selector))
            m_unhandled = true;
    } else if (!text.isEmpty()) {
        insertText(text);
    } else {
        m_unhandled = true;
    }
}

bool View::doCommandBySelector(const QString& selector)
{
    // Tries this view first, then every ancestor widget that has a responder, nearest first.
    if (tryToPerform(selector, QVariant()))
        return true;
    for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
        if (Responder* responder = responderForWidget(w)) {
            if (responder->tryToPerform(selector, QVariant()))
                return true;
        }
    }
    return false;
}

void View::insertText(const QString&)
{
    m_unhandled = true;
}

bool View::shouldSwallowFirstClick(const Event& event) const
{
    // A click that brings another window of the application forward only activates it,
    // unless the view takes first mouse.
    // A palette or other panel holding the focus does not make the program's other windows
    // inactive: clicks there work at once.
    QWidget* top = windowWidget();
    // Compared against the window that has focus at the press.
    QWidget* active = QApplication::activeWindow();
    if (qobject_cast<Panel*>(active))
        return false;
    return top && top->isVisible() && active && active != top && !acceptsFirstMouse(&event);
}

static bool& swallowingClick()
{
    // One flag for every view, since the release that ends a swallowed click may reach a different
    // view.
    static bool swallowing = false;
    return swallowing;
}

void View::dispatchMouse(QMouseEvent* qtEvent)
{
    std::optional<Event> translated = translate(qtEvent);
    // An event that cannot be translated is left as Qt delivered it.
    if (!translated)
        return;
    const Event& event = *translated;
    CurrentEventScope scope(event);
    // Handlers set this flag to pass the event on; it is reset for each event.
    m_unhandled = false;
    // A double-click event counts as a press; mouseDoubleClickEvent has already dropped the copies
    // that repeat one.
    const bool press = qtEvent->type() == QEvent::MouseButtonPress || qtEvent->type() == QEvent::MouseButtonDblClick;
    // The swallowed click is the pointer's, not this view's: its release may reach another
    // view (the one the press was first offered to) and still ends it. Each press decides
    // afresh, so a click whose release never reached a view holds no later one back.
    if (press) {
        swallowingClick() = shouldSwallowFirstClick(event);
        if (swallowingClick()) {
            // The swallowed press only brings its window forward; no handler sees it.
            windowWidget()->activateWindow();
            return;
        }
    } else if (swallowingClick()) {
        // Every event until the last button is released belongs to the swallowed click and is
        // dropped.
        if (qtEvent->type() == QEvent::MouseButtonRelease && qtEvent->buttons() == Qt::NoButton)
            swallowingClick() = false;
        return;
    }
    switch (event.type) {
    case LeftMouseDown: mouseDown(event); break;
    case LeftMouseDragged: mouseDragged(event); break;
    case LeftMouseUp: mouseUp(event); break;
    case RightMouseDown: rightMouseDown(event); break;
    case RightMouseDragged: rightMouseDragged(event); break;
    case RightMouseUp: rightMouseUp(event); break;
    case OtherMouseDown: otherMouseDown(event); break;
    case OtherMouseDragged: otherMouseDragged(event); break;
    case OtherMouseUp: otherMouseUp(event); break;
    case MouseMoved: {
        // Tracking areas hear about a move before the handler runs, and do so whether or not the
        // view accepts mouse-moved events.
        updateTracking(&event, false);
        bool wantsMoves = m_acceptsMouseMoved;
        if (wantsMoves)
            mouseMoved(event);
        else
            m_unhandled = true;
        break;
    }
    default: break;
    }
    if (event.type == LeftMouseDragged || event.type == RightMouseDragged || event.type == OtherMouseDragged)
        updateTracking(&event, false);
    if (m_unhandled)
        qtEvent->ignore();
    else
        qtEvent->accept();
}

namespace {
// The last press handed to a view. Depending on the platform plugin, Qt follows the second
// press of a double click with a double-click event of the same time, or sends the double-click
// event in its place; it is one mouse down either way.
struct LastPress {
    // Compared by timestamp and button to spot the double-click event that repeats a press.
    quint64 timestamp = 0;
    Qt::MouseButton button = Qt::NoButton;
    bool valid = false;
};
LastPress& lastPress()
{
    static LastPress press;
    return press;
}
} // namespace

// The view-based table whose rows hold `view`, if any.
static TableView* enclosingRowTable(QWidget* view)
{
    // The nearest table decides: one that is not view-based stops the search. The climb ends at
    // the window.
    for (QWidget* w = view->parentWidget(); w && !w->isWindow(); w = w->parentWidget())
        if (auto* table = qobject_cast<TableView*>(w))
            return table->isViewBased() ? table : nullptr;
    return nullptr;
}

void View::mousePressEvent(QMouseEvent* event)
{
    // Recorded before any diversion, so a double-click event that repeats this press is still
    // dropped.
    lastPress() = {event->timestamp(), event->button(), true};
    m_pressGoesToTable = false;
    if (TableView* table = enclosingRowTable(this)) {
        std::optional<Event> translated = translate(event);
        // When the table refuses this view as first responder, the press is ignored and reaches
        // the table as its ancestor; the drags and release that follow are ignored too.
        if (translated && !table->validateProposedFirstResponder(*this, *translated)) {
            m_pressGoesToTable = true;
            event->ignore();
            return;
        }
    }
    dispatchMouse(event);
}
void View::mouseMoveEvent(QMouseEvent* event)
{
    // Only moves with a button down belong to the diverted press; plain moves are still
    // dispatched.
    if (m_pressGoesToTable && event->buttons() != Qt::NoButton) {
        event->ignore();
        return;
    }
    dispatchMouse(event);
}
void View::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_pressGoesToTable) {
        // The diversion ends when the last button is released.
        if (event->buttons() == Qt::NoButton)
            m_pressGoesToTable = false;
        event->ignore();
        return;
    }
    dispatchMouse(event);
}
void View::mouseDoubleClickEvent(QMouseEvent* event)
{
    const LastPress& press = lastPress();
    // A double-click event with the same time and button as the last press repeats it, and is
    // accepted and dropped. Without a separate press it is dispatched as the press.
    if (press.valid && press.timestamp == event->timestamp() && press.button == event->button()) {
        event->accept();
        return;
    }
    lastPress() = {event->timestamp(), event->button(), true};
    dispatchMouse(event);
}

void View::wheelEvent(QWheelEvent* qtEvent)
{
    std::optional<Event> event = translate(qtEvent);
    if (!event)
        return;
    CurrentEventScope scope(*event);
    m_unhandled = false;
    scrollWheel(*event);
    // Accepted only when scrollWheel handled it, so an unhandled scroll goes on to the parent.
    qtEvent->setAccepted(!m_unhandled);
}

void View::keyPressEvent(QKeyEvent* qtEvent)
{
    std::optional<Event> event = translate(qtEvent);
    if (!event)
        return;
    CurrentEventScope scope(*event);
    m_unhandled = false;
    // Modifier keys are translated as FlagsChanged, on press and on release.
    if (event->type == FlagsChanged)
        flagsChanged(*event);
    else
        keyDown(*event);
    qtEvent->setAccepted(!m_unhandled);
}

void View::keyReleaseEvent(QKeyEvent* qtEvent)
{
    std::optional<Event> event = translate(qtEvent);
    if (!event)
        return;
    CurrentEventScope scope(*event);
    m_unhandled = false;
    if (event->type == FlagsChanged)
        flagsChanged(*event);
    else
        keyUp(*event);
    qtEvent->setAccepted(!m_unhandled);
}

void View::enterEvent(QEnterEvent* qtEvent)
{
    QWidget::enterEvent(qtEvent);
    if (std::optional<Event> event = translate(qtEvent)) {
        CurrentEventScope scope(*event);
        // Entering sends no exits. A leave calls updateTracking with leaving set, which puts every
        // area outside whatever the point is.
        updateTracking(&*event, false);
    }
}

void View::leaveEvent(QEvent* qtEvent)
{
    QWidget::leaveEvent(qtEvent);
    if (std::optional<Event> event = translate(qtEvent)) {
        CurrentEventScope scope(*event);
        updateTracking(&*event, true);
    }
}

void View::contextMenuEvent(QContextMenuEvent* qtEvent)
{
    QWidget* top = windowWidget();
    // A right mouse down is made at the menu position in window coordinates, so menuForEvent reads
    // the same kind of event however the menu was asked for.
    const Event event = Event::mouseEvent(
        RightMouseDown, Event::windowPointFromQt(top, mapTo(top, QPointF(qtEvent->pos()))),
        modifierFlagsFromQt(qtEvent->modifiers()), Event::now(), Event::windowNumberFor(this), 0, 1, 1.0);
    CurrentEventScope scope(event);
    QMenu* menu = menuForEvent(event);
    if (!menu) {
        // Without a menu the event is ignored, so a parent widget can offer one.
        qtEvent->ignore();
        return;
    }
    // popup does not block; the event is accepted at once.
    menu->popup(qtEvent->globalPos());
    qtEvent->accept();
}

// Tracking areas and cursor rectangles

void View::addTrackingArea(const std::shared_ptr<TrackingArea>& area)
{
    // Null areas and ones already present, compared by pointer, are not added.
    if (area && !m_trackingAreas.contains(area))
        m_trackingAreas.append(area);
}

void View::updateTracking(const Event* event, bool leaving)
{
    if (!event)
        return;
    const QPointF point = pointFromEvent(*event);
    const bool dragging =
        event->type == LeftMouseDragged || event->type == RightMouseDragged || event->type == OtherMouseDragged;
    // Copy: owners may add or remove areas while they are told.
    const QList<std::shared_ptr<TrackingArea>> areas = m_trackingAreas;
    for (const auto& area : areas) {
        const unsigned options = area->options();
        // While a button is dragged, only areas with EnabledDuringMouseDrag take part.
        if (dragging && !(options & TrackingArea::EnabledDuringMouseDrag))
            continue;
        // The first option set decides, in this order: always, key window, active application,
        // first responder. An area with none of them is active.
        bool active = true;
        if (options & TrackingArea::ActiveAlways)
            active = true;
        else if (options & TrackingArea::ActiveInKeyWindow)
            active = windowWidget() && windowWidget()->isActiveWindow();
        else if (options & TrackingArea::ActiveInActiveApp)
            active = QGuiApplication::applicationState() == Qt::ApplicationActive;
        else if (options & TrackingArea::ActiveWhenFirstResponder)
            active = hasFocus();
        // An InVisibleRect area follows the view's visible part and ignores its own rect.
        const QRectF rect = (options & TrackingArea::InVisibleRect) ? visibleRect() : area->rect();
        const bool inside = active && !leaving && rect.contains(point);
        // A null owner means the view itself handles the messages.
        TrackingAreaOwner* owner = area->owner() ? area->owner() : this;
        Event told = *event;
        told.trackingArea = area;
        told.userData = area->userInfo();
        // Crossing the edge updates the area's state whether or not it asks for enter and exit
        // messages.
        if (inside != area->m_inside) {
            area->m_inside = inside;
            if (options & TrackingArea::MouseEnteredAndExited) {
                told.type = inside ? MouseEntered : MouseExited;
                if (inside)
                    owner->mouseEntered(told);
                else
                    owner->mouseExited(told);
            }
            // A cursor update is sent only on entering.
            if ((options & TrackingArea::CursorUpdate) && inside) {
                told.type = CursorUpdate;
                Cursor::clearSetCursor();
                owner->cursorUpdate(told);
            }
        } else if (inside && (options & TrackingArea::MouseMoved) && event->type == MouseMoved) {
            told.type = MouseMoved;
            owner->mouseMoved(told);
        }
    }
    // Cursor rectangles follow the pointer over this view.
    rebuildCursorRectsIfNeeded();
    // While leaving no rectangle applies. m_cursorFromRect ensures only a cursor that a rectangle
    // set is unset, so a cursor set by other code stays.
    const Cursor* cursor = leaving ? nullptr : cursorAt(point);
    if (cursor) {
        Cursor::clearSetCursor();
        setCursor(cursor->qCursor());
        m_cursorFromRect = true;
    } else if (m_cursorFromRect) {
        unsetCursor();
        m_cursorFromRect = false;
    }
}

void View::addCursorRect(const QRectF& rect, const Cursor& cursor)
{
    // The rect is in bounds coordinates, like the points cursorAt tests.
    m_cursorRects.push_back({rect, cursor});
}

void View::discardCursorRects()
{
    m_cursorRects.clear();
}

void View::invalidateCursorRects()
{
    // Marks the cursor rectangles stale; the next rebuildCursorRectsIfNeeded discards them and
    // calls resetCursorRects.
    m_cursorRectsValid = false;
}

void View::rebuildCursorRectsIfNeeded()
{
    if (m_cursorRectsValid)
        return;
    // Set before resetCursorRects runs, so a cursor query made from inside it does not rebuild
    // again.
    m_cursorRectsValid = true;
    discardCursorRects();
    resetCursorRects();
}

const Cursor* View::cursorAt(QPointF point) const
{
    // The last added rectangle wins where they overlap.
    for (auto it = m_cursorRects.rbegin(); it != m_cursorRects.rend(); ++it) {
        if (it->rect.contains(point))
            return &it->cursor;
    }
    return nullptr;
}

// Tool tips

int View::addToolTipRect(const QRectF& rect, const QString& text)
{
    // Tags only count up and are never reused, so a removed tag cannot match a later rectangle.
    const int tag = m_nextToolTipTag++;
    m_toolTips.push_back({tag, rect, text, nullptr, {}});
    return tag;
}

int View::addToolTipRect(const QRectF& rect, ToolTipOwner* owner, const QVariant& userData)
{
    const int tag = m_nextToolTipTag++;
    m_toolTips.push_back({tag, rect, {}, owner, userData});
    return tag;
}

void View::removeToolTip(int tag)
{
    std::erase_if(m_toolTips, [tag](const ToolTipRect& t) { return t.tag == tag; });
}

void View::removeAllToolTips()
{
    m_toolTips.clear();
}

QString View::toolTipAt(QPointF point)
{
    // The last-added rectangle wins; a point outside all of them gets the widget's own tool tip.
    for (auto it = m_toolTips.rbegin(); it != m_toolTips.rend(); ++it) {
        if (!it->rect.contains(point))
            continue;
        if (it->owner)
            return it->owner->stringForToolTip(this, it->tag, point, it->userData);
        return it->text;
    }
    return toolTip();
}

// Drop destination

void View::registerForDraggedTypes(const QStringList& types)
{
    for (const QString& type : types) {
        if (!m_draggedTypes.contains(type))
            m_draggedTypes.append(type);
    }
    // Types accumulate across calls; drops stay enabled while any type is registered.
    setAcceptDrops(!m_draggedTypes.isEmpty());
}

void View::unregisterDraggedTypes()
{
    m_draggedTypes.clear();
    setAcceptDrops(false);
}

DraggingInfo View::makeDraggingInfo(const QDropEvent* event) const
{
    Ref<Pasteboard> pasteboard = Pasteboard::sourceOfMimeData(event->mimeData());
    DraggingSession* session = DraggingSession::current();
    DraggingSource* source = nullptr;
    unsigned mask = DraggingSession::maskForQtActions(event->possibleActions());
    int sequence = 0;
    // A drag from this application's current session is recognised when its pasteboard matches, or
    // when no pasteboard can be found; it then gives the source, the in-app mask and the sequence
    // number.
    if (session && (!pasteboard || pasteboard == session->pasteboard())) {
        source = session->source();
        mask = session->operationMask(DraggingContext::WithinApplication);
        sequence = session->sequenceNumber();
        if (!pasteboard)
            pasteboard = session->pasteboard();
    }
    // A drag from elsewhere has no source and takes its mask from Qt's possible actions.
    if (!pasteboard)
        pasteboard = Pasteboard::fromMimeData(event->mimeData());
    QWidget* top = windowWidget();
    const QPointF location = Event::windowPointFromQt(top, mapTo(top, event->position()));
    return DraggingInfo(pasteboard, source, mask, location, top, sequence);
}

unsigned View::dropOperation(QDropEvent* event, bool entering)
{
    if (!m_drag) {
        m_drag = std::make_unique<DragState>();
        // The timer is made on first use and fires every 50 ms while a drag rests over the view,
        // storing the answer as the operation a drop would perform.
        m_drag->periodic.setInterval(50);
        QObject::connect(&m_drag->periodic, &QTimer::timeout, this, [this] {
            if (m_drag && m_drag->info && wantsPeriodicDraggingUpdates())
                m_lastEnteredOperation = draggingUpdated(*m_drag->info);
        });
    }
    if (entering)
        m_drag->info.reset();
    DraggingInfo info = makeDraggingInfo(event);
    const QStringList available = info.draggingPasteboard()->types();
    bool wanted = false;
    for (const QString& type : m_draggedTypes)
        wanted = wanted || available.contains(type);
    if (!wanted)
        return DragOperationNone;
    m_drag->info = info;
    unsigned operation;
    if (entering) {
        m_lastEnteredOperation = DragOperationNone;
        operation = draggingEntered(info);
        // The last answer, from entering, an update or the timer, is the operation dropEvent
        // performs.
        m_lastEnteredOperation = operation;
        m_drag->periodic.start();
    } else {
        operation = draggingUpdated(info);
        m_lastEnteredOperation = operation;
    }
    return operation;
}

void View::dragEnterEvent(QDragEnterEvent* event)
{
    const unsigned operation = dropOperation(event, true);
    if (!m_drag || !m_drag->info) {
        event->ignore(); // none of the registered types: not a destination for this drag
        return;
    }
    // Accepting the entry keeps the moves coming even where this position refuses the drop.
    event->accept();
    // Accepted even when the operation is none, so moves keep coming.
    event->setDropAction(DraggingSession::qtActionForOperation(operation));
}

void View::dragMoveEvent(QDragMoveEvent* event)
{
    const unsigned operation = dropOperation(event, false);
    const Qt::DropAction action = DraggingSession::qtActionForOperation(operation);
    // A position that refuses the drop is ignored, so Qt shows that it cannot drop here.
    if (action == Qt::IgnoreAction) {
        event->ignore();
        return;
    }
    event->setDropAction(action);
    event->accept();
}

void View::dragLeaveEvent(QDragLeaveEvent* event)
{
    QWidget::dragLeaveEvent(event);
    if (!m_drag)
        return;
    m_drag->periodic.stop();
    std::optional<DraggingInfo> info = m_drag->info;
    // The info is cleared before draggingExited runs, so the timer cannot call draggingUpdated
    // during or after it.
    m_drag->info.reset();
    if (info)
        draggingExited(&*info);
}

void View::dropEvent(QDropEvent* event)
{
    // A drop on a view that never took the drag's types is refused.
    if (!m_drag || !m_drag->info) {
        event->ignore();
        return;
    }
    m_drag->periodic.stop();
    DraggingInfo info = makeDraggingInfo(event);
    m_drag->info.reset();
    // The drop performs the last operation the view answered, not a fresh one.
    const unsigned operation = m_lastEnteredOperation;
    // prepare and perform must both succeed; concludeDragOperation runs only after the drop has
    // been accepted.
    if (operation != DragOperationNone && prepareForDragOperation(info) && performDragOperation(info)) {
        if (DraggingSession* session = DraggingSession::current())
            session->recordDrop(operation);
        event->setDropAction(DraggingSession::qtActionForOperation(operation));
        event->accept();
        concludeDragOperation(info);
    } else {
        event->ignore();
    }
    // draggingEnded runs whether or not the drop succeeded.
    draggingEnded(info);
}

unsigned DraggingDestination::draggingUpdated(const DraggingInfo&)
{
    // By default a moving drag keeps the operation the view answered last.
    return m_lastEnteredOperation;
}

// Qt events the view answers itself

bool View::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::Polish:
        // A view that accepts first responder gets strong focus, unless a focus policy has already
        // been set, so clicks and Tab can give it keyboard focus.
        if (acceptsFirstResponder() && focusPolicy() == Qt::NoFocus)
            setFocusPolicy(Qt::StrongFocus);
        break;
    case QEvent::ToolTip: {
        auto* help = static_cast<QHelpEvent*>(event);
        // The help position is in widget pixels; tool tip rectangles are in bounds coordinates.
        const QPointF point = boundsToWidgetTransform().inverted().map(QPointF(help->pos()));
        const QString text = toolTipAt(point);
        if (text.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), text, this);
        // Handled here in every case, so QWidget does not show its own tool tip as well.
        return true;
    }
    case QEvent::ParentChange: {
        // The Qt geometry depends on the parent, so the frame is applied again under the new one.
        applyQtGeometry();
        View* super = superview();
        QWidget* win = windowWidget();
        if (super != m_previousSuperview) {
            m_previousSuperview = super;
            viewDidMoveToSuperview();
        }
        if (win != m_previousWindow) {
            // Subviews get no ParentChange of their own when an ancestor moves, so the whole
            // subtree is told here and each view records its new window.
            std::function<void(View*)> tell = [&tell](View* view) {
                view->m_previousWindow = view->windowWidget();
                view->viewDidMoveToWindow();
                for (View* sub : view->subviews())
                    tell(sub);
            };
            tell(this);
        }
        break;
    }
    default: break;
    }
    return QWidget::event(event);
}

} // namespace pf
