/*
 * Shows a view controller's view in a floating panel beside an anchor rectangle, drawn as a
 * rounded body with an arrow. showRelativeToRect converts the anchor to screen coordinates and
 * chooses the preferred edge, or its opposite when only that fits. It then slides the frame to
 * stay on screen and shows the panel, fading it in when animating. The nested Frame paints from
 * the popover's edge, shift and flags, and a drag on it may detach the content into a delegate's
 * window. ClickWatcher closes the popover according to behavior.
 */
#include "platform/ui/Popover.h"

#include "platform/foundation/Exception.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Panel.h"
#include "platform/ui/PopoverDelegate.h"
#include "platform/ui/Screen.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

// Registers these members under the given names for lookup by name.
PF_DEFINE_CLASS_NAMED(pf::Popover, pf::Object, "pf::Popover")
{
    b.method("performClose:", &pf::Popover::performClose);
    b.property("shown", &pf::Popover::isShown);
    b.property("behavior", &pf::Popover::behavior, &pf::Popover::setBehavior);
    b.property("animates", &pf::Popover::animates, &pf::Popover::setAnimates);
    b.property("shouldHideAnchor", &pf::Popover::hidesAnchor, &pf::Popover::setHidesAnchor);
}

namespace pf {

namespace {

constexpr double kMargin = 6.0;
constexpr double kCornerRadius = 6.0;
constexpr double kArrowWidth = 24.0;

// Any value other than the three named edges is treated as MaxYEdge and gives MinYEdge.
int oppositeEdge(int edge)
{
    switch (edge) {
    case MinXEdge: return MaxXEdge;
    case MaxXEdge: return MinXEdge;
    case MinYEdge: return MaxYEdge;
    default: return MinYEdge;
    }
}

} // namespace

// The popover's window content: the rounded body with its arrow, the content view inside,
// and dragging by the border, which moves the window and may detach the popover.
class Popover::Frame : public QWidget {
public:
    explicit Frame(Popover* popover) : m_popover(popover) { }

    // Reparents the content into the frame at the inset offset, at the content size; a null
    // content only clears m_content.
    void place(QWidget* content, QSizeF size)
    {
        m_content = content;
        if (!content)
            return;
        content->setParent(this);
        const QMarginsF insets = bodyInsets();
        content->setGeometry(QRectF(insets.left(), insets.top(), size.width(), size.height()).toRect());
        content->show();
    }

    // Room left around the content for the body's margin and the arrow on its edge
    // (Qt coordinates: the platform's max-y edge is the top).
    QMarginsF bodyInsets() const
    {
        // For example, on MinYEdge the insets are 6 on the left, right and bottom, and 6 +
        // kArrowHeight on top.
        QMarginsF insets(kMargin, kMargin, kMargin, kMargin);
        switch (m_popover->m_shownEdge) {
        case MinXEdge: insets.setRight(insets.right() + kArrowHeight); break;
        case MaxXEdge: insets.setLeft(insets.left() + kArrowHeight); break;
        case MinYEdge: insets.setTop(insets.top() + kArrowHeight); break;
        default: insets.setBottom(insets.bottom() + kArrowHeight); break;
        }
        return insets;
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Subtracting the margin leaves only the arrow room, so the body fills the frame except on
        // the arrow's side. The half-pixel shrink puts the 1-pixel outline on pixel centres.
        const QMarginsF insets = bodyInsets() - QMarginsF(kMargin, kMargin, kMargin, kMargin);
        const QRectF body = QRectF(rect()).marginsRemoved(insets).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath path;
        path.addRoundedRect(body, kCornerRadius, kCornerRadius);
        // No arrow is drawn while hidesAnchor is set, as it is during a long enough drag, or once
        // the popover is detached.
        if (!m_popover->m_hidesAnchor && !m_popover->m_detached) {
            QPolygonF arrow;
            const double half = kArrowWidth / 2;
            const bool alongX = m_popover->m_shownEdge == MinYEdge || m_popover->m_shownEdge == MaxYEdge;
            // The arrow's centre may move along the edge only until its base would reach a rounded
            // corner. For example, a 200-wide body gives 100 - 6 - 12 = 82 of room, so a shift of
            // 120 is drawn at 82.
            const double room = std::max(0.0, (alongX ? body.width() : body.height()) / 2 - kCornerRadius - half);
            const double shift = std::clamp(m_popover->m_arrowShift, -room, room);
            const QPointF c = body.center() + (alongX ? QPointF(shift, 0) : QPointF(0, shift));
            switch (m_popover->m_shownEdge) {
            case MinXEdge:
                arrow << QPointF(body.right(), c.y() - half) << QPointF(width(), c.y())
                      << QPointF(body.right(), c.y() + half);
                break;
            case MaxXEdge:
                arrow << QPointF(body.left(), c.y() - half) << QPointF(0, c.y()) << QPointF(body.left(), c.y() + half);
                break;
            case MinYEdge:
                arrow << QPointF(c.x() - half, body.top()) << QPointF(c.x(), 0) << QPointF(c.x() + half, body.top());
                break;
            default:
                arrow << QPointF(c.x() - half, body.bottom()) << QPointF(c.x(), height())
                      << QPointF(c.x() + half, body.bottom());
                break;
            }
            QPainterPath arrowPath;
            arrowPath.addPolygon(arrow);
            arrowPath.closeSubpath();
            // The two are united so the outline runs round body and arrow as one shape, with no
            // line across the arrow's base.
            path = path.united(arrowPath);
        }
        painter.fillPath(path, palette().window());
        painter.setPen(QPen(palette().mid().color(), 1.0));
        painter.drawPath(path);
    }

    void mousePressEvent(QMouseEvent* event) override
    {
        // Only a left press starts a drag, but every press records its start.
        m_dragging = event->button() == Qt::LeftButton;
        m_pressGlobal = event->globalPosition();
        m_originalTopLeft = window()->pos();
    }

    void mouseMoveEvent(QMouseEvent* event) override
    {
        if (!m_dragging)
            return;
        const QPointF offset = event->globalPosition() - m_pressGlobal;
        window()->move(m_originalTopLeft + offset.toPoint());
        // The arrow disappears once the drag reaches kDetachDistance from the press, and comes
        // back if the drag returns closer.
        m_popover->setHidesAnchor(std::hypot(offset.x(), offset.y()) >= kDetachDistance);
    }

    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (!m_dragging)
            return;
        m_dragging = false;
        const QPointF offset = event->globalPosition() - m_pressGlobal;
        // On release the anchor flag is reset. A drag past kDetachDistance detaches when the
        // delegate supplies a window; any other release snaps the window back to where the drag
        // began.
        m_popover->setHidesAnchor(false);
        if (std::hypot(offset.x(), offset.y()) >= kDetachDistance && m_popover->detach())
            return;
        window()->move(m_originalTopLeft);
    }

private:
    Popover* m_popover;
    QPointer<QWidget> m_content;
    bool m_dragging = false;
    QPointF m_pressGlobal;
    QPoint m_originalTopLeft;
};

// Closes the popover by its behaviour: clicks outside it, Escape inside it, and the
// application going inactive.
class Popover::ClickWatcher : public QObject {
public:
    explicit ClickWatcher(Popover* popover) : m_popover(popover)
    {
        // Filters events for the whole application, so presses in every widget pass through
        // eventFilter; the destructor removes the filter.
        qApp->installEventFilter(this);
        m_state =
            QObject::connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
                // Only a Transient popover closes when the application stops being active.
                if (state != Qt::ApplicationActive && m_popover->m_behavior == Transient)
                    m_popover->closeFromBehavior();
            });
    }
    ~ClickWatcher() override { qApp->removeEventFilter(this); }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Nothing is done while hidden or detached, or when behavior is ApplicationDefined.
        if (!m_popover->m_shown || m_popover->m_detached || m_popover->m_behavior == ApplicationDefined)
            return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget)
            return false;
        const bool inside = m_popover->m_window && widget->window() == m_popover->m_window;
        // An outside press closes the popover but still reaches its target. Escape inside is
        // consumed.
        if (event->type() == QEvent::MouseButtonPress && !inside) {
            m_popover->closeFromBehavior();
        } else if (event->type() == QEvent::KeyPress && inside
                   && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            m_popover->closeFromBehavior();
            return true;
        }
        return false;
    }

private:
    Popover* m_popover;
    QMetaObject::Connection m_state;
};

Popover::Popover() = default;

Popover::~Popover()
{
    // The watcher goes first, so its filter stops calling into this popover. The controller's view
    // is then taken out of the frame, so it is no longer a child there when the window is deleted.
    m_watcher.reset();
    if (QWidget* content = contentView(); content && m_frame && content->parentWidget() == m_frame)
        content->setParent(nullptr);
    delete m_window.data();
}

void Popover::setContentViewController(const Ref<ViewController>& controller)
{
    // Setting the same controller does nothing.
    if (controller == m_controller)
        return;
    QWidget* old = contentView();
    if (old && m_frame && old->parentWidget() == m_frame) {
        old->hide();
        old->setParent(nullptr);
    }
    m_controller = controller;
    if (m_shown && m_frame)
        showRelativeToRect(m_positioningRect, nullptr, m_preferredEdge);
}

void Popover::setContentSize(const QSizeF& size)
{
    m_contentSize = size;
}

PopoverDelegate* Popover::delegate() const
{
    // A Reflective delegate is returned only while m_delegateLiveness tests true; any other
    // delegate is returned as stored.
    if (m_delegateIsReflective && !m_delegateLiveness)
        return nullptr;
    return m_delegate;
}

void Popover::setDelegate(PopoverDelegate* delegate)
{
    m_delegate = delegate;
    auto* reflective = dynamic_cast<Reflective*>(delegate);
    m_delegateIsReflective = reflective != nullptr;
    m_delegateLiveness = ActionTarget(reflective);
}

QWidget* Popover::contentView() const
{
    return m_controller && m_controller->isViewLoaded() ? m_controller->view() : nullptr;
}

Window* Popover::window() const
{
    return m_window;
}

void Popover::setHidesAnchor(bool hides)
{
    if (hides == m_hidesAnchor)
        return;
    // The key matches the name the property is registered under.
    setObservedValue(m_hidesAnchor, hides, QStringLiteral("shouldHideAnchor"));
    if (m_frame)
        m_frame->update();
}

void Popover::ensureWindow()
{
    if (m_window)
        return;
    // The panel is created once and reused on later shows. It sits at status window level with a
    // translucent background, so only the painted body and arrow show.
    m_window = new Panel;
    m_window->setLevel(kStatusWindowLevel);
    m_window->setAttribute(Qt::WA_TranslucentBackground);
    m_frame = new Frame(this);
    m_window->setContentView(m_frame);
    m_watcher = std::make_unique<ClickWatcher>(this);
}

QSizeF Popover::contentSizeToShow() const
{
    if (!m_contentSize.isEmpty())
        return m_contentSize;
    QWidget* content = contentView();
    if (!content)
        return {};
    // A view never given a size shows at its layout's (Qt's own for an unsized widget is
    // 640 x 480, which made a slider and a stepper a popover half a screen wide).
    if (!content->testAttribute(Qt::WA_Resized)) {
        const QSize laidOut = content->sizeHint().expandedTo(content->minimumSizeHint());
        if (laidOut.isValid())
            return QSizeF(laidOut);
    }
    return QSizeF(content->size());
}

QRectF Popover::frameFor(const QRectF& anchor, int edge, const QSizeF& size) const
{
    const bool horizontal = edge == MinXEdge || edge == MaxXEdge;
    const QSizeF frameSize(size.width() + 2 * kMargin + (horizontal ? kArrowHeight : 0),
                           size.height() + 2 * kMargin + (horizontal ? 0 : kArrowHeight));
    const QPointF c = anchor.center();
    switch (edge) {
    // For example, 200 x 100 content on MaxXEdge gives a frame 212 + kArrowHeight wide and 112
    // high, its left at the anchor's right and centred on it vertically.
    case MinXEdge: return QRectF(QPointF(anchor.left() - frameSize.width(), c.y() - frameSize.height() / 2), frameSize);
    case MaxXEdge: return QRectF(QPointF(anchor.right(), c.y() - frameSize.height() / 2), frameSize);
    case MinYEdge: return QRectF(QPointF(c.x() - frameSize.width() / 2, anchor.top() - frameSize.height()), frameSize);
    default: return QRectF(QPointF(c.x() - frameSize.width() / 2, anchor.bottom()), frameSize);
    }
}

void Popover::showRelativeToRect(const QRectF& rect, QWidget* view, int edge)
{
    if (!m_controller)
        raise(NSInternalInconsistencyException, QStringLiteral("a popover needs a content view controller to show"));
    // The anchor in screen coordinates (y up). Without a view the last anchor stays.
    if (view) {
        // A pf View converts the rect itself. A plain widget maps its top-left to global Qt
        // coordinates, and Screen::fromQt turns the result into y-up screen coordinates.
        if (auto* pfView = dynamic_cast<View*>(view))
            m_anchorOnScreen = pfView->convertRectToScreen(rect);
        else
            m_anchorOnScreen = Screen::fromQt(QRectF(QRectF(view->mapToGlobal(rect.topLeft()), rect.size())));
    }
    m_positioningRect = rect;
    m_preferredEdge = edge;
    const bool wasShown = m_shown;
    // Will-show, did-show and the fade happen only on a first show; reshowing a visible popover
    // just updates the frame.
    if (!wasShown)
        announce(NSPopoverWillShowNotification);
    ensureWindow();
    QWidget* content = m_controller->view();
    // On the preferred edge unless the screen has no room there and has on the other.
    const QRectF screen = Screen::mainVisibleFrame();
    m_shownEdge = edge;
    const QSizeF size = contentSizeToShow();
    const QRectF preferred = frameFor(m_anchorOnScreen, edge, size);
    // The opposite edge is used only when the preferred frame leaves the screen and the opposite
    // frame fits whole; an empty screen rect skips this check.
    if (!screen.isEmpty() && !screen.contains(preferred)) {
        const QRectF other = frameFor(m_anchorOnScreen, oppositeEdge(edge), size);
        if (screen.contains(other))
            m_shownEdge = oppositeEdge(edge);
    }
    QRectF frame = frameFor(m_anchorOnScreen, m_shownEdge, size);
    // Slid along its edge to lie on the screen, the arrow still pointing at the anchor.
    m_arrowShift = 0.0;
    if (!screen.isEmpty()) {
        const auto slide = [](double start, double length, double low, double high) {
            // For example, a 300-wide frame starting at -40 on a screen from 0 to 1000 slides by
            // +40, and the arrow shifts -40 so it still points at the anchor. A frame longer than
            // the screen is pinned to the low end.
            return std::clamp(start, low, std::max(low, high - length)) - start;
        };
        if (m_shownEdge == MinYEdge || m_shownEdge == MaxYEdge) {
            const double dx = slide(frame.left(), frame.width(), screen.left(), screen.right());
            frame.translate(dx, 0);
            m_arrowShift = -dx;
        } else {
            // Screen y runs up, the frame's own coordinates down.
            const double dy = slide(frame.top(), frame.height(), screen.top(), screen.bottom());
            frame.translate(0, dy);
            m_arrowShift = dy;
        }
    }
    m_frame->place(content, size);
    m_window->setFrame(frame, true);
    // Showing again reattaches, clearing m_detached.
    m_detached = false;
    m_shown = true;
    if (wasShown) {
        m_frame->update();
        return;
    }
    if (m_animates) {
        m_window->setAlphaValue(0.0);
        // The animation is parented to the window and deleted when stopped; the captured window is
        // checked before each step.
        auto* fade = new QVariantAnimation(m_window);
        fade->setDuration(100);
        fade->setStartValue(0.0);
        fade->setEndValue(1.0);
        QObject::connect(fade, &QVariantAnimation::valueChanged, m_window, [window = m_window](const QVariant& value) {
            if (window)
                window->setAlphaValue(value.toDouble());
        });
        fade->start(QAbstractAnimation::DeleteWhenStopped);
    } else {
        m_window->setAlphaValue(1.0);
    }
    m_window->orderFront();
    announce(NSPopoverDidShowNotification);
}

void Popover::close()
{
    closeWithReason(NSPopoverCloseReasonStandard);
}

void Popover::performClose(const QVariant& sender)
{
    if (!m_shown)
        return;
    // The delegate may veto a close that comes through here, including closes from behavior;
    // close() itself skips the delegate.
    if (PopoverDelegate* d = delegate(); d && !d->popoverShouldClose(*this))
        return;
    close();
}

void Popover::closeFromBehavior()
{
    performClose();
}

void Popover::closeWithReason(const QString& reason)
{
    if (!m_shown)
        return;
    // The announcements may release this popover.
    Ref<Object> keep = weak_from_this().lock();
    announce(NSPopoverWillCloseNotification, reason);
    m_shown = false;
    // On a detach the content stays put for detach to move into the target window; otherwise it is
    // hidden and taken out of the frame.
    if (reason != NSPopoverCloseReasonDetachToWindow) {
        if (QWidget* content = contentView(); content && m_frame && content->parentWidget() == m_frame) {
            content->hide();
            content->setParent(nullptr);
        }
    }
    if (m_window)
        m_window->orderOut();
    announce(NSPopoverDidCloseNotification, reason);
}

bool Popover::detach()
{
    if (!m_shown || m_detached)
        return false;
    PopoverDelegate* d = delegate();
    Window* target = d ? d->detachableWindowForPopover(*this) : nullptr;
    QWidget* content = contentView();
    // Detaching needs a delegate that supplies a window and a loaded content view; otherwise the
    // drag snaps back.
    if (!target || !content)
        return false;
    // The panel's frame is read before closing orders it out.
    const QRectF where = m_window ? m_window->frame() : QRectF();
    closeWithReason(NSPopoverCloseReasonDetachToWindow);
    m_detached = true;
    // The window takes the content at the popover's place; the controller keeps its view.
    target->setContentView(content);
    content->show();
    if (!where.isEmpty())
        target->setFrameTopLeftPoint(QPointF(where.left(), where.bottom()));
    target->orderFront();
    // The delegate is read again after the close announcements and the move.
    if (PopoverDelegate* after = delegate())
        after->popoverDidDetach(*this);
    return true;
}

void Popover::announce(const QString& name, const QString& reason)
{
    QVariantMap info;
    // Only notifications that carry a reason get the reason key.
    if (!reason.isEmpty())
        info.insert(NSPopoverCloseReasonKey, reason);
    NotificationCenter::defaultCenter().post(name, this, info);
    PopoverDelegate* d = delegate();
    if (!d)
        return;
    // Each notification is posted first and then passed to the matching delegate callback; any
    // other name reaches only the notification center.
    if (name == NSPopoverWillShowNotification)
        d->popoverWillShow(*this);
    else if (name == NSPopoverDidShowNotification)
        d->popoverDidShow(*this);
    else if (name == NSPopoverWillCloseNotification)
        d->popoverWillClose(*this, reason);
    else if (name == NSPopoverDidCloseNotification)
        d->popoverDidClose(*this, reason);
}

} // namespace pf
