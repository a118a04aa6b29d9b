#include "platform/ui/WindowPlacement.h"

#include "platform/ui/Window.h"
#include "platform/ui/WindowFrame.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <limits>

namespace pf {

namespace {

WindowPlacement* s_installed = nullptr;

const char* const kRestoredProperty = "pfFrameRestored";

// Room left for the borders a window manager may draw round the sides and bottom.
constexpr int kBorderAllowance = 6;

// The window manager frames a window only once it is on screen: until then its frame is a
// guess (the title bar of its style and a border).
QMargins marginsOf(const QWidget* window)
{
    if (const QWindow* handle = window->windowHandle(); handle && handle->isExposed())
        return handle->frameMargins();
    return WindowFrame::defaultFrameMargins(window).toMargins()
        + QMargins(kBorderAllowance, 0, kBorderAllowance, kBorderAllowance);
}

// How far `frame` moves to lie inside `room` (as far as it fits).
QRect clampedInto(const QRect& frame, const QRect& room)
{
    const int x = std::max(room.left(), std::min(frame.x(), room.right() + 1 - frame.width()));
    const int y = std::max(room.top(), std::min(frame.y(), room.bottom() + 1 - frame.height()));
    return QRect(QPoint(x, y), frame.size());
}

int distance(const QRect& a, const QRect& b)
{
    return std::abs(a.x() - b.x()) + std::abs(a.y() - b.y());
}

bool holds(const QRect& room, const QSize& size)
{
    return room.width() >= size.width() && room.height() >= size.height();
}

qint64 areaOf(const QRect& room)
{
    return room.isEmpty() ? 0 : qint64(room.width()) * room.height();
}

// The room left of, right of, above and below `palette` inside `region`.
QList<QRect> roomsBeside(const QRect& region, const QRect& palette)
{
    return {
        QRect(QPoint(region.left(), region.top()), QPoint(palette.left() - 1, region.bottom())),
        QRect(QPoint(palette.right() + 1, region.top()), QPoint(region.right(), region.bottom())),
        QRect(QPoint(region.left(), region.top()), QPoint(region.right(), palette.top() - 1)),
        QRect(QPoint(region.left(), palette.bottom() + 1), QPoint(region.right(), region.bottom())),
    };
}

} // namespace

WindowPlacement::WindowPlacement() : QObject(qApp)
{
    qApp->installEventFilter(this);
}

void WindowPlacement::install()
{
    if (s_installed || !qApp)
        return;
    s_installed = new WindowPlacement;
}

bool WindowPlacement::isInstalled()
{
    return s_installed != nullptr;
}

QRect WindowPlacement::placedFrame(const QRect& frame, const QRect& area, const QList<QRect>& palettes,
                                   const QSize& minimum, bool resizable)
{
    if (area.isEmpty() || frame.isEmpty())
        return frame;
    // The smallest size the window can take: its own size unless it may be resized.
    const QSize smallest = resizable ? minimum.boundedTo(frame.size()) : frame.size();
    QRect region = area;
    for (const QRect& palette : palettes) {
        const QRect covered = palette.intersected(region);
        if (covered.isEmpty())
            continue;
        const QRect current = clampedInto(frame, region);
        QRect best;
        int bestMove = std::numeric_limits<int>::max();
        // A room that holds the window whole, where it moves least.
        for (const QRect& room : roomsBeside(region, covered)) {
            if (!holds(room, frame.size()))
                continue;
            const int move = distance(current, clampedInto(current, room));
            if (move < bestMove) {
                bestMove = move;
                best = room;
            }
        }
        // Else the largest room it can be made small enough for.
        if (best.isNull() && resizable) {
            for (const QRect& room : roomsBeside(region, covered)) {
                if (holds(room, smallest) && areaOf(room) > areaOf(best))
                    best = room;
            }
        }
        // No room beside this palette will do: the window may cover it.
        if (!best.isNull())
            region = best;
    }
    QSize size = frame.size();
    if (resizable)
        size = size.boundedTo(region.size()).expandedTo(smallest);
    return clampedInto(QRect(frame.topLeft(), size), region);
}

bool WindowPlacement::isPalette(const QWidget* window)
{
    return window && window->isWindow() && window->isVisible() && window->windowType() == Qt::Tool
        && !window->windowFlags().testFlag(Qt::FramelessWindowHint);
}

bool WindowPlacement::isPlaced(const QWidget* window)
{
    if (!window || !window->isWindow())
        return false;
    const Qt::WindowType type = window->windowType();
    if (type != Qt::Window && type != Qt::Dialog && type != Qt::Tool)
        return false;
    // Sheets and popovers sit where their owner puts them; full-screen and maximised windows
    // are the window system's to place.
    const Qt::WindowFlags flags = window->windowFlags();
    if (flags.testFlag(Qt::FramelessWindowHint) || flags.testFlag(Qt::BypassWindowManagerHint))
        return false;
    return !(window->windowState() & (Qt::WindowFullScreen | Qt::WindowMaximized | Qt::WindowMinimized));
}

void WindowPlacement::markRestored(QWidget* window)
{
    if (window)
        window->setProperty(kRestoredProperty, true);
}

bool WindowPlacement::isRestored(const QWidget* window)
{
    return window && window->property(kRestoredProperty).toBool();
}

void WindowPlacement::place(QWidget* window)
{
    if (!isPlaced(window))
        return;
    const QMargins margins = marginsOf(window);
    const QRect frame = window->geometry().marginsAdded(margins);
    const QScreen* screen = QGuiApplication::screenAt(frame.center());
    if (!screen)
        screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    QList<QRect> palettes;
    // A window put back where the user left it may overlap a palette as it did then.
    if (window->windowType() != Qt::Tool && !isRestored(window)) {
        for (QWidget* other : QApplication::topLevelWidgets()) {
            if (other != window && isPalette(other))
                palettes.append(other->frameGeometry());
        }
    }
    const auto* own = qobject_cast<const Window*>(window);
    const bool resizable = (own ? own->isResizable() : true) && window->minimumSize() != window->maximumSize();
    const QSize minimum = window->minimumSize().grownBy(margins);
    const QRect placed = placedFrame(frame, screen->availableGeometry(), palettes, minimum, resizable);
    if (placed != frame)
        window->setGeometry(placed.marginsRemoved(margins));
}

void WindowPlacement::centre(QWidget* window)
{
    const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // A little above the middle, where the eye looks first.
    const QRect area = screen->availableGeometry();
    const QMargins margins = marginsOf(window);
    const QRect frame = window->geometry().marginsAdded(margins);
    const QPoint topLeft(area.x() + (area.width() - frame.width()) / 2,
                         area.y() + (area.height() - frame.height()) / 3);
    window->setGeometry(QRect(topLeft, frame.size()).marginsRemoved(margins));
}

bool WindowPlacement::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::Show || event->spontaneous() || !watched->isWidgetType())
        return false;
    auto* window = static_cast<QWidget*>(watched);
    if (!isPlaced(window))
        return false;
    if (!window->testAttribute(Qt::WA_Moved))
        centre(window);
    place(window);
    // Once the window manager has framed it, its true frame may reach further.
    QPointer<QWidget> guarded(window);
    QTimer::singleShot(300, window, [guarded] {
        if (guarded && guarded->isVisible())
            place(guarded);
    });
    return false;
}

} // namespace pf
