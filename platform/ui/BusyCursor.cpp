#include "platform/ui/BusyCursor.h"

#include <QAbstractEventDispatcher>
#include <QGuiApplication>
#include <QPointer>
#include <QWindow>

#include <vector>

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
    // Every event the main thread handles starts a wait unless one is under way; the loop's
    // going to sleep ends it.
    QCoreApplication::instance()->installEventFilter(this);
    auto* dispatcher = QAbstractEventDispatcher::instance(thread());
    connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, &BusyCursor::mainThreadIdle,
            Qt::DirectConnection);
    m_thread = std::thread([this] { watch(); });
}

BusyCursor::~BusyCursor()
{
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

void BusyCursor::mainThreadIdle()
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
    const auto poll = std::min<std::chrono::milliseconds>(std::chrono::milliseconds(100), m_threshold / 2);
    std::unique_lock lock(m_mutex);
    while (!m_stopping) {
        m_wake.wait_for(lock, poll);
        const Clock::rep since = m_busySince;
        if (m_stopping || since == 0 || m_showing)
            continue;
        if (Clock::now() - Clock::time_point(Clock::duration(since)) >= m_threshold)
            show();
    }
}

// On the watch thread, with the mutex held.
void BusyCursor::show()
{
    m_showing = true;
#if QUILLORY_X11_BUSY_CURSOR
    if (m_native) {
        for (xcb_window_t window : m_native->windows)
            xcb_change_window_attributes(m_native->connection, window, XCB_CW_CURSOR, &m_native->cursor);
        xcb_flush(m_native->connection);
    }
#endif
    if (m_hook)
        m_hook(true);
}

// On the main thread.
void BusyCursor::hide()
{
    m_showing = false;
    if (m_native) {
        // Qt puts each window's own pointer back when an override it set is taken away.
        QGuiApplication::setOverrideCursor(Qt::ArrowCursor);
        QGuiApplication::restoreOverrideCursor();
    }
    Hook hook;
    {
        std::lock_guard lock(m_mutex);
        hook = m_hook;
    }
    if (hook)
        hook(false);
}

} // namespace pf
