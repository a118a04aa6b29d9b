/*
 * Implements a top-level widget acting as a window: frame geometry handed to WindowFrame, level
 * and focus flags, palettes that hide when the program is left, zoom, and close handling. Optional
 * WindowDelegate callbacks go through delegate(), which returns null once a reflective delegate's
 * liveness token has expired; the same kind of token guards the close-button target. Key and main
 * status notifications for this window are forwarded to the delegate: the constructor registers
 * them and the destructor removes the observer, drops the toolbar and clears the autosave name.
 * Every flag change goes through applyLevelFlags, which restores geometry and visibility because
 * setWindowFlags hides the window.
 */
#include "platform/ui/Window.h"

#include "platform/foundation/ClassBuilder.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/PlatformNotifications.h"
#include "platform/ui/AnimationContext.h"
#include "platform/ui/Application.h"
#include "platform/ui/KeyWindowKeeper.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Toolbar.h"
#include "platform/ui/WindowFrame.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QCursor>
#include <QEventLoop>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWindow>

#include <cmath>

PF_DEFINE_CLASS_NAMED(pf::Window, pf::Reflective, "pf::Window")
{
    b.method("orderFront:", &pf::Window::orderFront);
    b.method("orderOut:", &pf::Window::orderOut);
    b.method("makeKeyAndOrderFront:", &pf::Window::makeKeyAndOrderFront);
    b.method("performClose:", &pf::Window::performClose);
    b.method("toggleFullScreen:", &pf::Window::toggleFullScreen);
    b.method("zoom:", &pf::Window::zoom);
    b.method("performZoom:", &pf::Window::performZoom);
}

namespace pf {

Window::Window(QWidget* parent, Qt::WindowFlags flags) : QWidget(parent, flags | Qt::Window)
{
    // Zero margins and spacing let the toolbar, inserted at index 0, and the content view reach
    // the window edges; setContentBorderThickness later changes only the bottom margin.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    KeyWindowKeeper::install();
    // Palettes rarely hold the keyboard: their tooltips show whichever window is active.
    setAttribute(Qt::WA_AlwaysShowToolTips);
    // With this window as the context object, Qt ends the connection when the window is destroyed.
    m_stateConnection = QObject::connect(qApp, &QGuiApplication::applicationStateChanged, this,
                                         [this](Qt::ApplicationState state) { applicationStateChanged(state); });
    observeStatusNotifications();
}

Window::~Window()
{
    NotificationCenter::defaultCenter().removeObserver(this);
    // The toolbar may outlive the window; its bar must not go down with the window's children.
    setToolbar(nullptr);
    if (!frameAutosaveName().isEmpty())
        WindowFrame::setFrameAutosaveName(this, QString());
}

void Window::observeStatusNotifications()
{
    struct Message {
        const QString& name;
        void (WindowDelegate::*call)(Window&);
    };
    const Message messages[] = {
        {NSWindowDidBecomeKeyNotification, &WindowDelegate::windowDidBecomeKey},
        {NSWindowDidResignKeyNotification, &WindowDelegate::windowDidResignKey},
        {NSWindowDidBecomeMainNotification, &WindowDelegate::windowDidBecomeMain},
        {NSWindowDidResignMainNotification, &WindowDelegate::windowDidResignMain},
    };
    for (const Message& m : messages) {
        // The member pointer is copied into the lambda because m refers to the local array, which
        // is gone by the time notifications arrive.
        auto call = m.call;
        // Registered with this window as both observer and object; the delegate is looked up at
        // delivery, so one set later or already expired is respected.
        NotificationCenter::defaultCenter().addObserver(
            this,
            [this, call](const Notification&) {
                if (WindowDelegate* d = delegate())
                    (d->*call)(*this);
            },
            m.name, this);
    }
}

void Window::setContentView(QWidget* view)
{
    if (view == m_contentView)
        return;
    // Deleting through the QPointer does nothing when the old view is already gone; the early
    // return above keeps a view that is set again from being deleted.
    delete m_contentView.data();
    m_contentView = view;
    if (view)
        layout()->addWidget(view);
}

void Window::setToolbar(const Ref<Toolbar>& toolbar)
{
    if (toolbar == m_toolbar)
        return;
    if (m_toolbar) {
        layout()->removeWidget(m_toolbar->qToolBar());
        m_toolbar->setWindow(nullptr);
    }
    m_toolbar = toolbar;
    if (!toolbar)
        return;
    // A toolbar shown by another window is first detached there, so its bar sits in only one
    // layout at a time.
    if (Window* previous = toolbar->window(); previous && previous != this)
        previous->setToolbar(nullptr);
    // Index 0 keeps the bar above the content view.
    static_cast<QVBoxLayout*>(layout())->insertWidget(0, toolbar->qToolBar());
    toolbar->setWindow(this);
}

// --- Frame

QRectF Window::frame() const
{
    return WindowFrame::frame(this);
}

void Window::setFrame(const QRectF& frame, bool display)
{
    WindowFrame::setFrame(this, frame);
    if (display)
        update();
}

void Window::setFrame(const QRectF& frame, bool display, bool animate)
{
    if (!animate || !isVisible()) {
        setFrame(frame, display);
        return;
    }
    // The loop ends when the group completes, also when the window goes away meanwhile.
    QEventLoop loop;
    bool done = false;
    AnimationContext::runAnimationGroup(
        kAnimationResizeTime, [this, &frame] { animator().setFrame(frame); },
        [&] {
            done = true;
            loop.quit();
        });
    if (!done)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
}

std::shared_ptr<Animation> Window::defaultAnimationForKey(const QString& key) const
{
    // Only these three keys get a default animation; any other key returns null.
    if (key == QLatin1String("frame") || key == QLatin1String("frameOrigin") || key == QLatin1String("alphaValue"))
        return Animation::withDuration(Animation::kDefaultDuration);
    return nullptr;
}

void Window::setFrameOrigin(const QPointF& origin)
{
    WindowFrame::setFrameOrigin(this, origin);
}

void Window::setFrameTopLeftPoint(const QPointF& topLeft)
{
    WindowFrame::setFrameTopLeftPoint(this, topLeft);
}

void Window::center()
{
    WindowFrame::center(this);
}

QRectF Window::contentRectForFrameRect(const QRectF& frame) const
{
    return WindowFrame::contentRectForFrameRect(this, frame);
}

QRectF Window::frameRectForContentRect(const QRectF& content) const
{
    return WindowFrame::frameRectForContentRect(this, content);
}

QRectF Window::convertRectToScreen(const QRectF& rect) const
{
    return WindowFrame::convertRectToScreen(this, rect);
}

QRectF Window::convertRectFromScreen(const QRectF& rect) const
{
    return WindowFrame::convertRectFromScreen(this, rect);
}

QSizeF Window::minSize() const
{
    const QMarginsF m = WindowFrame::frameMargins(this);
    // Qt's minimum is for the client area, so the frame margins are added to give a frame size,
    // e.g. a minimum width of 300 with 1-pixel side margins gives 302.
    return QSizeF(minimumWidth() + m.left() + m.right(), minimumHeight() + m.top() + m.bottom());
}

void Window::setMinSize(const QSizeF& frameSize)
{
    const QMarginsF m = WindowFrame::frameMargins(this);
    // The inverse: margins subtracted, rounded and clamped at zero, so a frame size smaller than
    // its margins gives a minimum of 0 rather than a negative one.
    setMinimumSize(qMax(0, qRound(frameSize.width() - m.left() - m.right())),
                   qMax(0, qRound(frameSize.height() - m.top() - m.bottom())));
}

bool Window::setFrameAutosaveName(const QString& name)
{
    return WindowFrame::setFrameAutosaveName(this, name);
}

QString Window::frameAutosaveName() const
{
    return WindowFrame::frameAutosaveName(this);
}

QString Window::stringWithSavedFrame() const
{
    return WindowFrame::stringWithSavedFrame(this);
}

bool Window::setFrameFromString(const QString& string)
{
    return WindowFrame::setFrameFromString(this, string);
}

// --- Level and look

void Window::setLevel(int level)
{
    if (level == m_level)
        return;
    m_level = level;
    applyLevelFlags();
}

void Window::applyLevelFlags()
{
    // Visibility and geometry are captured first because setWindowFlags hides the window and may
    // move it.
    const bool wasVisible = isVisible();
    const QRect geometry = this->geometry();
    // Both level flags are cleared and rebuilt from m_level, so lowering the level removes them;
    // WindowDoesNotAcceptFocus follows m_becomesKeyOnlyIfNeeded.
    Qt::WindowFlags flags = windowFlags() & ~(Qt::WindowStaysOnTopHint | Qt::FramelessWindowHint);
    if (m_level >= kFloatingWindowLevel)
        flags |= Qt::WindowStaysOnTopHint;
    if (m_level >= kStatusWindowLevel)
        flags |= Qt::FramelessWindowHint;
    if (m_becomesKeyOnlyIfNeeded)
        flags |= Qt::WindowDoesNotAcceptFocus;
    else
        flags &= ~Qt::WindowDoesNotAcceptFocus;
    // Unchanged flags return early, avoiding a needless hide and show.
    if (flags == windowFlags())
        return;
    setWindowFlags(flags); // hides the window
    setGeometry(geometry);
    if (wasVisible)
        show();
}

void Window::setContentBorderThickness(double thickness)
{
    // Negative thickness clamps to 0; the border is a bottom layout margin rounded to whole
    // pixels, e.g. 22.6 gives 23.
    m_contentBorder = qMax(0.0, thickness);
    layout()->setContentsMargins(0, 0, 0, qRound(m_contentBorder));
}

// --- Status

bool Window::isKeyWindow() const
{
    return isActiveWindow();
}

bool Window::isMainWindow() const
{
    // Without a QApplication there is no main window, so this gives false without asking
    // Application.
    const Application* app = qApp ? Application::shared() : nullptr;
    return app && app->mainWindow() == this;
}

bool Window::canBecomeMainWindow() const
{
    return Application::canBecomeMainWindow(this);
}

void Window::setCanBecomeMainWindow(bool can)
{
    // The application reads this property when it tracks the main window.
    setProperty("canBecomeMainWindow", can);
}

bool Window::excludedFromWindowsMenu() const
{
    return property("excludedFromWindowsMenu").toBool();
}

void Window::setExcludedFromWindowsMenu(bool excluded)
{
    setProperty("excludedFromWindowsMenu", excluded);
}

void Window::setHidesOnDeactivate(bool hides)
{
    m_hidesOnDeactivate = hides;
    // Turning the option off brings back a window that deactivation had hidden.
    if (!hides && m_hiddenByDeactivation) {
        m_hiddenByDeactivation = false;
        show();
    }
}

void Window::applicationStateChanged(Qt::ApplicationState state)
{
    m_applicationState = state;
    if (!m_hidesOnDeactivate)
        return;
    // Reactivation cancels a pending hide and shows only a window this mechanism hid.
    if (state == Qt::ApplicationActive) {
        if (m_deactivationTimer)
            m_deactivationTimer->stop();
        if (m_hiddenByDeactivation) {
            m_hiddenByDeactivation = false;
            show();
        }
        return;
    }
    // Nothing to do when already hidden or when a hide is already pending.
    if (!isVisible() || (m_deactivationTimer && m_deactivationTimer->isActive()))
        return;
    // Made inactive by a press on one of the program's own windows: a palette that takes no
    // keyboard, pressed by its title bar to be dragged, which the window manager tried to
    // focus. The user is still at work here; the palette stays until the program is left.
    if (isPointerOnProgramWindow())
        return;
    // The single-shot timer is made once and reused; its handler rechecks the option, the
    // application state and visibility when it fires, since any of them may have changed during
    // the delay.
    if (!m_deactivationTimer) {
        m_deactivationTimer = new QTimer(this);
        m_deactivationTimer->setSingleShot(true);
        m_deactivationTimer->setInterval(kDeactivationDelay);
        QObject::connect(m_deactivationTimer, &QTimer::timeout, this, [this] {
            if (!m_hidesOnDeactivate || m_applicationState == Qt::ApplicationActive || !isVisible())
                return;
            m_hiddenByDeactivation = true;
            hide();
        });
    }
    if (!m_deactivationTimer->isActive())
        m_deactivationTimer->start();
}

bool Window::isPointerOnProgramWindow()
{
    const QPoint pointer = QCursor::pos();
    for (const QWidget* window : QApplication::topLevelWidgets()) {
        if (!window->isVisible())
            continue;
        // The title bar and borders too, as thick as window managers draw them, where the
        // window system does not tell the frame.
        const QRect frame = window->frameGeometry().united(window->geometry().adjusted(-8, -32, 8, 8));
        if (frame.contains(pointer))
            return true;
    }
    return false;
}

void Window::setBecomesKeyOnlyIfNeeded(bool onlyIfNeeded)
{
    if (onlyIfNeeded == m_becomesKeyOnlyIfNeeded)
        return;
    m_becomesKeyOnlyIfNeeded = onlyIfNeeded;
    // WA_ShowWithoutActivating keeps show from taking focus, and the application-wide filter sees
    // presses on any widget so eventFilter can hand over the keyboard on demand; applyLevelFlags
    // then sets or clears WindowDoesNotAcceptFocus.
    setAttribute(Qt::WA_ShowWithoutActivating, onlyIfNeeded);
    if (onlyIfNeeded)
        qApp->installEventFilter(this);
    else
        qApp->removeEventFilter(this);
    applyLevelFlags();
}

bool Window::needsKeyboard(const QWidget* widget) const
{
    // Walks from the pressed widget up to, but not including, this window, and the nearest
    // matching ancestor decides: text fields, spin boxes and text edits need the keyboard only
    // when enabled, a combo box only when editable, any widget with input methods enabled always.
    for (const QWidget* w = widget; w && w != this; w = w->parentWidget()) {
        if (qobject_cast<const QLineEdit*>(w) || qobject_cast<const QAbstractSpinBox*>(w)
            || qobject_cast<const QTextEdit*>(w) || qobject_cast<const QPlainTextEdit*>(w))
            return w->isEnabled();
        if (auto* combo = qobject_cast<const QComboBox*>(w))
            return combo->isEditable();
        if (w->testAttribute(Qt::WA_InputMethodEnabled))
            return true;
    }
    return false;
}

bool Window::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress && m_becomesKeyOnlyIfNeeded) {
        auto* widget = qobject_cast<QWidget*>(watched);
        // Only a press inside this window on a widget that needs typing, while the window is not
        // already active, lifts the focus block.
        if (widget && widget->window() == this && needsKeyboard(widget) && !isActiveWindow()) {
            // The click wants typing: take the keyboard for as long as the window stays key.
            if (QWindow* handle = windowHandle())
                handle->setFlag(Qt::WindowDoesNotAcceptFocus, false);
            activateWindow();
        }
    }
    // The event is not consumed, so the press still reaches the widget.
    return QWidget::eventFilter(watched, event);
}

// --- Ordering

void Window::orderFront(const QVariant&)
{
    // Each explicit order clears m_hiddenByDeactivation, so reactivation does not show again a
    // window the caller has since ordered.
    m_hiddenByDeactivation = false;
    if (!isVisible()) {
        // The show is forced not to activate and the attribute is restored afterward, so
        // orderFront brings the window forward without making it key, unlike makeKeyAndOrderFront.
        const bool withoutActivating = testAttribute(Qt::WA_ShowWithoutActivating);
        setAttribute(Qt::WA_ShowWithoutActivating, true);
        show();
        setAttribute(Qt::WA_ShowWithoutActivating, withoutActivating);
    }
    raise();
}

void Window::orderOut(const QVariant&)
{
    m_hiddenByDeactivation = false;
    hide();
}

void Window::makeKeyAndOrderFront(const QVariant&)
{
    m_hiddenByDeactivation = false;
    show();
    raise();
    activateWindow();
}

void Window::toggleFullScreen(const QVariant&)
{
    if (isFullScreen())
        showNormal();
    else
        showFullScreen();
}

namespace {

// Window geometry is whole pixels: frames a point apart are the same frame.
bool sameFrame(const QRectF& a, const QRectF& b)
{
    // Each edge may differ by up to 1, e.g. left edges 10 and 10.8 with the other edges equal
    // match, while 10 and 11.5 do not.
    return qAbs(a.left() - b.left()) <= 1 && qAbs(a.top() - b.top()) <= 1 && qAbs(a.right() - b.right()) <= 1
        && qAbs(a.bottom() - b.bottom()) <= 1;
}

} // namespace

QRectF Window::standardFrame() const
{
    const QRectF defaultFrame = Screen::visibleFrame(screen());
    WindowDelegate* d = delegate();
    // The delegate may replace the screen's visible frame; the const_cast is needed because it
    // takes a mutable window.
    const QRectF wanted = d ? d->windowWillUseStandardFrame(*const_cast<Window*>(this), defaultFrame) : defaultFrame;
    // A frame with nothing in it would leave no window to see.
    const bool usable = wanted.isValid() && std::isfinite(wanted.x()) && std::isfinite(wanted.y())
        && std::isfinite(wanted.width()) && std::isfinite(wanted.height());
    return usable ? wanted : defaultFrame;
}

bool Window::isZoomed() const
{
    return sameFrame(frame(), standardFrame());
}

void Window::zoom(const QVariant&)
{
    const QRectF current = frame();
    const QRectF standard = standardFrame();
    const bool zoomed = sameFrame(current, standard);
    // Zoomed with no saved user frame, or with one equal to the current frame, leaves zoom nowhere
    // to go.
    if (zoomed && (!m_userFrame || sameFrame(*m_userFrame, current)))
        return; // nothing to go back to
    // From the standard frame zoom goes back to the saved user frame; from any other frame it goes
    // to the standard one.
    const QRectF target = zoomed ? *m_userFrame : standard;
    if (WindowDelegate* d = delegate(); d && !d->windowShouldZoom(*this, target))
        return;
    // The user frame is saved only when leaving it and only after the delegate agreed, so a
    // refused zoom keeps the earlier saved frame.
    if (!zoomed)
        m_userFrame = current;
    setFrame(target);
}

// --- Closing

WindowDelegate* Window::delegate() const
{
    // A delegate that is not Reflective cannot be tracked and is returned as set; a reflective one
    // is dropped once its liveness token expires.
    if (m_delegateIsReflective && m_delegateLiveness.expired())
        return nullptr;
    return m_delegate;
}

void Window::setDelegate(WindowDelegate* delegate)
{
    m_delegate = delegate;
    auto* reflective = dynamic_cast<Reflective*>(delegate);
    m_delegateIsReflective = reflective != nullptr;
    m_delegateLiveness = reflective ? reflective->livenessToken() : std::weak_ptr<void>();
}

void Window::setCloseButtonAction(Reflective* target, const QString& action)
{
    m_closeTarget = target;
    m_closeTargetLiveness = target ? target->livenessToken() : std::weak_ptr<void>();
    // The action is kept only with a target, so a null target clears it and closeEvent falls back
    // to the delegate.
    m_closeAction = target ? action : QString();
}

void Window::performClose(const QVariant& sender)
{
    close();
}

void Window::closeEvent(QCloseEvent* event)
{
    // With a close action set, the close is always refused and the target decides, receiving this
    // window as the only argument; if the target has expired the close button does nothing.
    if (!m_closeAction.isEmpty()) {
        event->ignore();
        if (m_closeTarget && !m_closeTargetLiveness.expired())
            m_closeTarget->perform(m_closeAction, {QVariant::fromValue<QWidget*>(this)});
        return;
    }
    WindowDelegate* d = delegate();
    if (d && !d->windowShouldClose(*this)) {
        event->ignore();
        return;
    }
    // The order is windowShouldClose, then windowWillClose, then the will-close notification, all
    // before the widget's own close handling.
    if (d)
        d->windowWillClose(*this);
    NotificationCenter::defaultCenter().post(NSWindowWillCloseNotification, this);
    m_hiddenByDeactivation = false;
    QWidget::closeEvent(event);
}

void Window::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    WindowDelegate* d = delegate();
    // m_adjustingSize keeps the resize made below from asking the delegate again if it re-enters
    // resizeEvent.
    if (!d || m_adjustingSize)
        return;
    const QMarginsF m = WindowFrame::frameMargins(this);
    // The delegate works in frame sizes, e.g. a 400×300 client area with margins of 1, 24, 1 and 1
    // is 402×325; its answer is turned back into a client size by subtracting the margins and
    // rounding.
    const QSizeF frameSize(width() + m.left() + m.right(), height() + m.top() + m.bottom());
    const QSizeF wanted = d->windowWillResize(*this, frameSize);
    if (wanted != frameSize && wanted.isValid()) {
        m_adjustingSize = true;
        resize(qRound(wanted.width() - m.left() - m.right()), qRound(wanted.height() - m.top() - m.bottom()));
        m_adjustingSize = false;
    }
    // The delegate is fetched again because its liveness token may have expired during
    // windowWillResize.
    if (WindowDelegate* after = delegate())
        after->windowDidResize(*this);
}

void Window::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    if (WindowDelegate* d = delegate())
        d->windowDidMove(*this);
}

void Window::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A window that takes the keyboard only when needed gives it back each time it is shown.
    if (m_becomesKeyOnlyIfNeeded)
        if (QWindow* handle = windowHandle())
            handle->setFlag(Qt::WindowDoesNotAcceptFocus, true);
}

} // namespace pf
