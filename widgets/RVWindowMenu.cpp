/*
 * Shows one main view in a frameless pop-up window used as a menu. popUpWindowMenu places the
 * window at a point, keeps it inside the screen holding that point, brings it to the front and
 * runs a modal tracking loop. trackWithEvent takes mouse, modifier and scroll events in the
 * event-tracking mode, maps each into this window with transmogrify and passes it to the main
 * view. The loop ends on a press outside the view, on a release after the quick-click interval, or
 * when the application is deactivated. The window then fades on a repeating timer, orders itself
 * out and deletes itself, so callers must not keep the pointer past popUpWindowMenu.
 */
#include "widgets/RVWindowMenu.h"

#include "platform/foundation/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/EventQueue.h"
#include "platform/ui/Screen.h"
#include "platform/ui/View.h"

#include <QGuiApplication>

PF_DEFINE_CLASS(RVWindowMenu, pf::Window)
{
}

// The content view and the frame start at 100×28; setMainView with sizeToFit replaces both with
// the main view's size.
RVWindowMenu::RVWindowMenu() : pf::Window(nullptr, Qt::Window | Qt::FramelessWindowHint)
{
    setLevel(pf::kPopUpMenuWindowLevel);
    setAlphaValue(kRestingAlpha);
    setCanBecomeMainWindow(true);
    setContentView(new pf::View(QRectF(0, 0, 100, 28)));
    setFrame(QRectF(0, 0, 100, 28), false);
}

RVWindowMenu* RVWindowMenu::windowMenu()
{
    // Returned as a raw pointer with no owner; the fade's deleteLater is what frees it.
    return new RVWindowMenu;
}

RVWindowMenu* RVWindowMenu::windowMenuWithContentView(pf::View* view)
{
    RVWindowMenu* menu = windowMenu();
    // Sized to fit, so the window takes the view's frame size.
    menu->setMainView(view, true);
    return menu;
}

void RVWindowMenu::setMainView(pf::View* view, bool sizeToFit)
{
    // Stored even when null; tracking then has no view to forward events to.
    mMainView = view;
    if (!view)
        return;
    if (auto* content = qobject_cast<pf::View*>(contentView()))
        content->addSubview(view);
    if (sizeToFit) {
        // The view is moved to the origin first so that the window, sized from the view alone,
        // shows all of it; for example, a 150×40 view gives a 150×40 window and content view.
        view->setFrameOrigin(QPointF(0, 0));
        const QSizeF size = view->frame().size();
        setFrame(QRectF(QPointF(0, 0), size), true);
        if (auto* content = qobject_cast<pf::View*>(contentView()))
            content->setFrame(QRectF(QPointF(0, 0), size));
    }
    view->setNeedsDisplay();
}

void RVWindowMenu::popUpWindowMenu(RVWindowMenu* menu, const pf::Event& event, pf::View* view)
{
    // The event's window location is shifted by (-10, -5) before the other overload converts it to
    // the screen.
    popUpWindowMenu(menu, event.locationInWindow + QPointF(-10, -5), event, view);
}

QRectF RVWindowMenu::frameKeptOnScreen(const QRectF& frame, const QRectF& screen)
{
    QRectF f = frame;
    if (f.left() < screen.left())
        f.moveLeft(screen.left());
    else if (f.right() > screen.right())
        f.moveRight(screen.right());
    if (f.top() < screen.top())
        f.moveTop(screen.top());
    else if (f.bottom() > screen.bottom())
        f.moveBottom(screen.bottom());
    return f;
}

void RVWindowMenu::popUpWindowMenu(RVWindowMenu* menu, QPointF point, const pf::Event& event, pf::View* view)
{
    // Nothing to show: no window and no events taken.
    if (!menu)
        return;
    // Tracking can end with the window deleted, so the fade is asked only of a window that is
    // still alive.
    QPointer<RVWindowMenu> keep(menu);
    // With a view, the point is taken as a location in the view's window and converted through the
    // view to the screen; without one, it is used as a screen point already.
    const QPointF screenPoint = view ? view->convertPointToScreen(view->convertPointFromView(point, nullptr)) : point;
    menu->setFrameTopLeftPoint(screenPoint);
    // The main screen is used when no screen frame contains the point.
    QRectF screen = pf::Screen::mainFrame();
    for (const QRectF& frame : pf::Screen::frames()) {
        if (frame.contains(screenPoint)) {
            screen = frame;
            break;
        }
    }
    const QRectF placed = frameKeptOnScreen(menu->frame(), screen);
    // The top-left point is given as the placed frame's left() and bottom(), the larger y of the
    // QRectF.
    menu->setFrameTopLeftPoint(QPointF(placed.left(), placed.bottom()));
    menu->orderFront();
    // Blocks here in a nested event loop until tracking ends.
    menu->trackWithEvent(event);
    if (keep)
        keep->fadeWithTimeInterval(kFadeDuration);
}

pf::Event RVWindowMenu::transmogrify(const pf::Event& event) const
{
    // Events of this window, events other than mouse events, and events without a window pass
    // through unchanged.
    if (event.window == this || !event.isMouseEventType() || !event.window)
        return event;
    // The location goes through global coordinates, so it is correct whichever window the event
    // came from.
    const QPointF global =
        event.window->mapToGlobal(pf::Event::qtPointFromWindow(event.window, event.locationInWindow));
    const QPointF here = pf::Event::windowPointFromQt(this, mapFromGlobal(global));
    pf::Event moved =
        pf::Event::mouseEvent(event.type, here, event.modifierFlags, event.timestamp, pf::Event::windowNumberFor(this),
                              event.eventNumber, event.clickCount, event.pressure);
    // The method is const, but the event stores a mutable window pointer.
    moved.window = const_cast<RVWindowMenu*>(this);
    // The button number is copied by hand because mouseEvent takes no button number.
    moved.buttonNumber = event.buttonNumber;
    return moved;
}

void RVWindowMenu::trackWithEvent(const pf::Event& opening)
{
    // Release times are measured from the opening press, both for the first release and for any
    // later one.
    const double t0 = opening.timestamp;
    QPointer<RVWindowMenu> self(this);
    // The view first sees the press that opened the menu, mapped into this window.
    if (mMainView)
        mMainView->mouseDown(transmogrify(opening));
    // Leaving the application ends tracking: it arrives as the kit's own event.
    const QMetaObject::Connection deactivation =
        QObject::connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            // Deactivation is posted as an event so that the loop handles it in order with the
            // others; using `this` as the connection context drops the connection if the window
            // dies.
            if (state == Qt::ApplicationActive)
                return;
            pf::Event left =
                pf::Event::otherEvent(pf::AppKitDefined, {}, 0, pf::Event::now(), pf::Event::windowNumberFor(this),
                                      pf::kApplicationDeactivatedEventSubtype);
            pf::EventQueue::shared().postEvent(left, false);
        });
    // Presses are added to the mask only after the first release.
    pf::EventMask mask = kTrackingMask;
    pf::Application* application = pf::Application::shared();
    std::optional<pf::Event> last;
    bool done = false;
    // A forwarded event can delete the window, so self is checked before each wait and after each
    // event arrives.
    while (!done && self) {
        const auto next = application->nextEventMatchingMask(mask, pf::EventQueue::kDistantFuture,
                                                             pf::kEventTrackingRunLoopMode, true);
        if (!next)
            break;
        // Kept so that events queued before the last one taken can be discarded at the end.
        last = next;
        if (!self)
            break;
        const pf::Event event = transmogrify(*next);
        pf::View* view = mMainView;
        switch (event.type) {
        case pf::LeftMouseDown:
        case pf::RightMouseDown: {
            // The view's bounds are taken in window coordinates. A press inside goes to the view;
            // a press outside closes the menu.
            const QRectF area = view ? view->convertRectToView(view->bounds(), nullptr) : QRectF();
            if (view && area.contains(event.locationInWindow))
                view->mouseDown(event);
            else
                done = true;
            break;
        }
        case pf::LeftMouseUp:
        case pf::RightMouseUp:
            // A quick click leaves the menu open, so a second click can choose.
            mask |= pf::eventMaskFromType(pf::LeftMouseDown) | pf::eventMaskFromType(pf::RightMouseDown);
            // A release within kQuickClickInterval of the opening press is only noted. The added
            // press mask lets the next click reach the view, and a release after the interval is
            // forwarded and ends tracking.
            if (event.timestamp - t0 >= kQuickClickInterval) {
                if (view)
                    view->mouseUp(event);
                done = true;
            }
            break;
        case pf::LeftMouseDragged:
        case pf::RightMouseDragged:
            if (view)
                view->mouseDragged(event);
            break;
        case pf::FlagsChanged:
            if (view)
                view->flagsChanged(event);
            break;
        case pf::ScrollWheel:
            if (view)
                view->scrollWheel(event);
            break;
        case pf::AppKitDefined:
            if (event.subtype == pf::kApplicationDeactivatedEventSubtype)
                done = true;
            break;
        default: break;
        }
    }
    // Disconnected so that a deactivation after tracking posts no stray event.
    QObject::disconnect(deactivation);
    // Drops everything queued before the last event taken, so that nothing consumed by the menu
    // leaks to other windows.
    if (last)
        application->discardEventsMatchingMask(pf::kAnyEventMask, &*last);
}

void RVWindowMenu::fadeWithTimeInterval(double seconds)
{
    // A window that is not visible is not faded; it is deleted at once.
    if (!isVisible()) {
        deleteLater();
        return;
    }
    // Restarting a fade leaves only one timer running.
    if (mFadeTimer)
        mFadeTimer->invalidate();
    mFadeStart = pf::Event::now();
    mFadeDuration = seconds;
    // Written as !(seconds > 0) so that zero, negative and NaN durations all finish at once.
    if (!(seconds > 0)) {
        finishFade();
        return;
    }
    QPointer<RVWindowMenu> self(this);
    // The timer holds only a weak pointer, and it invalidates itself once the window is gone.
    mFadeTimer = pf::Timer::scheduledTimer(kFadeStep, true, [self](pf::Timer& timer) {
        if (self)
            self->timerFadeCallback(timer);
        else
            timer.invalidate();
    });
}

void RVWindowMenu::timerFadeCallback(pf::Timer&)
{
    const double elapsed = pf::Event::now() - mFadeStart;
    // Alpha falls linearly from 1 whatever the resting alpha was. Example: with a duration of 0.2
    // s and 0.05 s elapsed, alpha is 0.75.
    setAlphaValue(1.0f - float(elapsed / mFadeDuration));
    // Finishes only once elapsed passes the duration, so the last tick has already set alpha to 0
    // or below.
    if (elapsed > mFadeDuration)
        finishFade();
}

void RVWindowMenu::finishFade()
{
    // The timer is stopped first so that no tick reaches a window that is being removed.
    if (mFadeTimer) {
        mFadeTimer->invalidate();
        mFadeTimer = nullptr;
    }
    orderOut();
    // Deletion waits until control returns to the event loop, so the current caller can still
    // touch the window.
    deleteLater();
}
