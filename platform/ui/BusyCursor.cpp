#include "platform/ui/BusyCursor.h"

#include <QAbstractEventDispatcher>
#include <QGuiApplication>
#include <QPointer>
#include <QThread>
#include <QWindow>

#include <vector>

#include <glib.h>

#if QUILLORY_X11_BUSY_CURSOR
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>
#endif

namespace pf {

namespace {
QPointer<BusyCursor>& shared()
{
    static QPointer<BusyCursor> instance;
    return instance;
}

// GLib's own poll, which the main context used before the watch put its own in front of it.
GPollFunc& glibPoll()
{
    static GPollFunc poll = nullptr;
    return poll;
}

// The main context's poll as the watch sees it: a poll that may wait (a timeout other than 0)
// means nothing was left to do; one that may not is part of the work going on.
gint pollNotingRests(GPollFD* fds, guint count, gint timeout)
{
    // (Only the main thread's loop counts; another thread iterating the default context is none
    // of the watch's business.)
    if (BusyCursor* watch = timeout != 0 ? BusyCursor::instance() : nullptr;
        watch && QThread::currentThread() == watch->thread())
        watch->mainThreadRests();
    return glibPoll()(fds, count, timeout);
}
} // namespace

// The X side of the pointer: the connection, the watch pointer of the cursor font, and the
// program's top-level windows as the main thread last saw them.
struct BusyCursor::Native {
#if QUILLORY_X11_BUSY_CURSOR
    xcb_connection_t* connection = nullptr;
    xcb_cursor_t cursor = 0;
    std::vector<xcb_window_t> windows;
#endif
};

void BusyCursor::install(std::chrono::milliseconds threshold)
{
    if (shared() || !QCoreApplication::instance())
        return;
    shared() = new BusyCursor(threshold);
}

void BusyCursor::uninstall()
{
    delete shared().data();
}

BusyCursor* BusyCursor::instance()
{
    return shared().data();
}

BusyCursor::BusyCursor(std::chrono::milliseconds threshold)
    : QObject(QCoreApplication::instance()), m_threshold(threshold)
{
#if QUILLORY_X11_BUSY_CURSOR
    auto* x11 = qGuiApp && QGuiApplication::platformName() == QLatin1String("xcb")
        ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>()
        : nullptr;
    if (x11 && x11->connection()) {
        m_native = new Native;
        m_native->connection = x11->connection();
        // The standard watch pointer (glyph 150 of the X cursor font, its mask the next glyph).
        const xcb_font_t font = xcb_generate_id(m_native->connection);
        xcb_open_font(m_native->connection, font, 6, "cursor");
        m_native->cursor = xcb_generate_id(m_native->connection);
        xcb_create_glyph_cursor(m_native->connection, m_native->cursor, font, font, 150, 151, 0, 0, 0, 0xffff, 0xffff,
                                0xffff);
        xcb_close_font(m_native->connection, font);
        xcb_flush(m_native->connection);
    }
#endif
    // Every event the main thread handles starts a wait unless one is under way; only the loop's
    // going to sleep ends it. Qt's GLib loop announces that it may block before each of its
    // turns, even one that finds work waiting and sleeps not at all (a deferred reload, a
    // repaint): a freeze of several such turns would never reach the threshold. There the
    // context's poll tells whether the loop really waits.
    QCoreApplication::instance()->installEventFilter(this);
    auto* dispatcher = QAbstractEventDispatcher::instance(thread());
    // (Qt's loop of the main thread runs GLib's default context.)
    GMainContext* context = g_main_context_default();
    if (dispatcher && dispatcher->inherits("QEventDispatcherGlib")) {
        m_watchesPoll = true;
        if (g_main_context_get_poll_func(context) != &pollNotingRests) {
            glibPoll() = g_main_context_get_poll_func(context);
            g_main_context_set_poll_func(context, &pollNotingRests);
        }
    } else if (dispatcher) {
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, &BusyCursor::mainThreadRests,
                Qt::DirectConnection);
    }
    m_thread = std::thread([this] { watch(); });
}

BusyCursor::~BusyCursor()
{
    if (m_watchesPoll) {
        GMainContext* context = g_main_context_default();
        if (g_main_context_get_poll_func(context) == &pollNotingRests)
            g_main_context_set_poll_func(context, glibPoll());
    }
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
#if QUILLORY_X11_BUSY_CURSOR
    if (m_native && m_native->cursor) {
        xcb_free_cursor(m_native->connection, m_native->cursor);
        xcb_flush(m_native->connection);
    }
#endif
    delete m_native;
}

void BusyCursor::setHook(Hook hook)
{
    std::lock_guard lock(m_mutex);
    m_hook = std::move(hook);
}

bool BusyCursor::eventFilter(QObject* watched, QEvent* event)
{
    // A wait counts from the first event after the loop slept; later ones do not restart it.
    if (m_busySince.load(std::memory_order_relaxed) == 0)
        m_busySince = Clock::now().time_since_epoch().count();
    // The windows to mark change only as windows are shown or hidden.
    const QEvent::Type type = event->type();
    if ((type == QEvent::Show || type == QEvent::Hide || type == QEvent::PlatformSurface) && watched->isWindowType())
        m_windowsChanged = true;
    return false;
}

void BusyCursor::mainThreadRests()
{
    m_busySince = 0;
    if (m_windowsChanged) {
        m_windowsChanged = false;
        rememberWindows();
    }
    if (m_showing)
        hide();
}

void BusyCursor::rememberWindows()
{
#if QUILLORY_X11_BUSY_CURSOR
    if (!m_native)
        return;
    std::vector<xcb_window_t> windows;
    for (QWindow* window : QGuiApplication::topLevelWindows())
        if (window->isVisible() && window->handle())
            windows.push_back(xcb_window_t(window->winId()));
    std::lock_guard lock(m_mutex);
    m_native->windows = std::move(windows);
#endif
}

void BusyCursor::watch()
{
    // Often enough that a freeze just past the threshold still shows the pointer for a while.
    const auto poll = std::min<std::chrono::milliseconds>(std::chrono::milliseconds(50), m_threshold / 4);
    std::unique_lock lock(m_mutex);
    while (!m_stopping) {
        m_wake.wait_for(lock, poll);
        const Clock::rep since = m_busySince;
        if (m_stopping || since == 0)
            continue;
        if (m_showing) {
            // Between the events of a long run (keys typed ahead while it worked) the main thread
            // may give a window its own pointer again: the busy one goes back at once.
            putBusyPointer();
            continue;
        }
        if (Clock::now() - Clock::time_point(Clock::duration(since)) >= m_threshold)
            show();
    }
}

// On the watch thread, with the mutex held.
void BusyCursor::show()
{
    m_showing = true;
    putBusyPointer();
    if (m_hook)
        m_hook(true);
}

// On the watch thread, with the mutex held (so that hide() cannot take the pointer away between
// this and the flush, only before or after).
void BusyCursor::putBusyPointer()
{
#if QUILLORY_X11_BUSY_CURSOR
    if (m_native) {
        for (xcb_window_t window : m_native->windows)
            xcb_change_window_attributes(m_native->connection, window, XCB_CW_CURSOR, &m_native->cursor);
        xcb_flush(m_native->connection);
    }
#endif
}

// On the main thread.
void BusyCursor::hide()
{
    Hook hook;
    {
        std::lock_guard lock(m_mutex);
        m_showing = false;
        hook = m_hook;
    }
    if (m_native) {
        // Qt puts each window's own pointer back when an override it set is taken away.
        QGuiApplication::setOverrideCursor(Qt::ArrowCursor);
        QGuiApplication::restoreOverrideCursor();
    }
    if (hook)
        hook(false);
}

} // namespace pf
