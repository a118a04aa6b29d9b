/*
 * Converts between a top-level widget's Qt geometry, which is its content area with y running
 * down, and a y-up screen frame that includes the title bar margins. It also saves and restores
 * those frames in user defaults under "NSWindow Frame <name>". frameMargins uses the window
 * manager's real margins once the window is shown, and estimated defaults before that. Saving and
 * restoring always use the defaults, so a frame comes back exactly as it was written. FrameSaver,
 * a process-lifetime event filter, writes the frame whenever a named window moves or resizes.
 * setFrameAutosaveName ties each name to one window, applies the saved frame with saving
 * suppressed, and then installs the filter. cascadedFrame steps a new frame diagonally until its
 * corner is clear of other windows.
 */
#include "platform/ui/WindowFrame.h"

#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowPlacement.h"

#include <QEvent>
#include <QGuiApplication>
#include <QHash>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <cmath>

namespace pf {

namespace {

// Dynamic property on the top-level widget that holds its autosave name.
const char* const kAutosaveNameProperty = "pfFrameAutosaveName";
// Frames beyond this reach no screen; a saved string holding them is damaged.
constexpr double kLargestCoordinate = 1.0e6;

// Saves the frames of windows that have an autosave name whenever they move or resize.
class FrameSaver : public QObject {
public:
    static FrameSaver& shared()
    {
        static auto* saver = new FrameSaver; // lives as long as the process
        return *saver;
    }

    // One window per name. QPointer makes the entry of a deleted window read as null, so another
    // window can claim its name.
    QHash<QString, QPointer<QWidget>> windowsByName;
    // Set while a saved frame is applied. When a name is replaced on a window that already has the
    // filter, the moves this causes then do not write over the stored frame.
    bool restoring = false;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if ((event->type() == QEvent::Move || event->type() == QEvent::Resize) && !restoring) {
            // The filter is only installed on top-level widgets. It returns false so the event is
            // still handled normally.
            auto* window = static_cast<QWidget*>(watched);
            const QString name = WindowFrame::frameAutosaveName(window);
            if (!name.isEmpty())
                WindowFrame::saveFrameUsingName(window, name);
        }
        return false;
    }
};

QWidget* topLevel(QWidget* widget)
{
    // Every function accepts a child widget and a null pointer by mapping to the top-level widget
    // here.
    return widget ? widget->window() : nullptr;
}

const QWidget* topLevel(const QWidget* widget)
{
    return widget ? widget->window() : nullptr;
}

QScreen* screenOf(const QWidget* window)
{
    // A widget that has no screen yet is measured against the primary screen.
    if (QScreen* s = window->screen())
        return s;
    return QGuiApplication::primaryScreen();
}

} // namespace

QRect WindowFrame::cascadedFrame(const QRect& frame, const QList<QPoint>& taken, const QRect& available,
                                 const QSize& minimum)
{
    // A corner counts as taken when it lies within half a step of another window's corner on both
    // axes.
    const auto isTaken = [&](const QPoint& corner) {
        for (const QPoint& other : taken)
            if (std::abs(other.x() - corner.x()) < kCascadeStep / 2
                && std::abs(other.y() - corner.y()) < kCascadeStep / 2)
                return true;
        return false;
    };
    QRect placed = frame;
    // Each corner taken moves it at most once, and the wrap at most once more each time round.
    for (qsizetype tries = 2 * taken.size() + 1; tries > 0 && isTaken(placed.topLeft()); --tries) {
        placed.translate(kCascadeStep, kCascadeStep);
        if (available.isEmpty())
            continue;
        // With an available area, the frame is clipped at its right and bottom. If clipping leaves
        // it below the minimum size, it starts over at the area's top-left with its original size.
        placed.setRight(std::min(placed.right(), available.right()));
        placed.setBottom(std::min(placed.bottom(), available.bottom()));
        if (placed.width() < minimum.width() || placed.height() < minimum.height())
            placed = QRect(available.topLeft(), frame.size());
    }
    return placed;
}

QMarginsF WindowFrame::frameMargins(const QWidget* window)
{
    window = topLevel(window);
    if (!window)
        return {};
    // The window manager's margins are known only once the window is visible and has a native
    // window.
    if (window->isVisible() && window->windowHandle())
        return QMarginsF(window->windowHandle()->frameMargins());
    return defaultFrameMargins(window);
}

QMarginsF WindowFrame::defaultFrameMargins(const QWidget* window)
{
    window = topLevel(window);
    if (!window)
        return {};
    const Qt::WindowFlags flags = window->windowFlags();
    const Qt::WindowType type = window->windowType();
    // Frameless windows, popups, tooltips and splash screens have no margins. A tool window's
    // estimated title bar is 16 high and any other window's is 22, so a 400×300 content area gets
    // a 400×322 frame.
    if ((flags & Qt::FramelessWindowHint) || type == Qt::Popup || type == Qt::ToolTip || type == Qt::SplashScreen)
        return {};
    // A title bar and no side borders until the window manager tells us better.
    return QMarginsF(0, type == Qt::Tool ? 16 : 22, 0, 0);
}

namespace {

// Screen coordinates are y-up: the top margin comes off the top, which is the far edge.
QRectF contentInsideFrame(const QRectF& frame, const QMarginsF& m)
{
    // In y-up terms the bottom margin raises the origin and the top margin only shortens the
    // height. For example, frame (0,0,400,322) with a top margin of 22 gives content
    // (0,0,400,300).
    return QRectF(frame.x() + m.left(), frame.y() + m.bottom(), frame.width() - m.left() - m.right(),
                  frame.height() - m.top() - m.bottom());
}

QRectF frameAroundContent(const QRectF& content, const QMarginsF& m)
{
    // The exact inverse of contentInsideFrame for the same margins.
    return QRectF(content.x() - m.left(), content.y() - m.bottom(), content.width() + m.left() + m.right(),
                  content.height() + m.top() + m.bottom());
}

} // namespace

QRectF WindowFrame::contentRectForFrameRect(const QWidget* window, const QRectF& frame)
{
    return contentInsideFrame(frame, frameMargins(window));
}

QRectF WindowFrame::frameRectForContentRect(const QWidget* window, const QRectF& content)
{
    return frameAroundContent(content, frameMargins(window));
}

QRectF WindowFrame::frame(const QWidget* window)
{
    window = topLevel(window);
    if (!window)
        return {};
    // geometry() is the content rectangle in Qt coordinates; fromQt flips it to y-up before the
    // margins are added.
    return frameRectForContentRect(window, Screen::fromQt(QRectF(window->geometry())));
}

void WindowFrame::setFrame(QWidget* window, const QRectF& frame)
{
    window = topLevel(window);
    if (!window)
        return;
    const QRectF content = contentRectForFrameRect(window, frame);
    // Rounded to whole pixels by toRect.
    window->setGeometry(Screen::toQt(content).toRect());
}

void WindowFrame::setFrameOrigin(QWidget* window, const QPointF& origin)
{
    QRectF f = frame(window);
    f.moveTopLeft(origin); // in y-up terms: the bottom-left corner
    setFrame(window, f);
}

void WindowFrame::setFrameTopLeftPoint(QWidget* window, const QPointF& topLeft)
{
    QRectF f = frame(window);
    // The y-up top edge is y + height, so the origin sits one frame height below the requested
    // corner.
    setFrame(window, QRectF(topLeft.x(), topLeft.y() - f.height(), f.width(), f.height()));
}

void WindowFrame::setContentSizeKeepingTop(QWidget* window, const QSizeF& size)
{
    window = topLevel(window);
    if (!window)
        return;
    const QRectF f = frame(window);
    // The top edge is recorded before the size changes. For example, frame (100,500,400,322) has
    // its top at 822; with content of 400×200 the new frame is 222 high and moves to y = 600.
    const QPointF topLeft(f.x(), f.y() + f.height());
    QRectF content = contentRectForFrameRect(window, f);
    content.setSize(size);
    QRectF newFrame = frameRectForContentRect(window, content);
    newFrame.moveTo(topLeft.x(), topLeft.y() - newFrame.height());
    setFrame(window, newFrame);
}

void WindowFrame::center(QWidget* window)
{
    window = topLevel(window);
    if (!window)
        return;
    const QRectF visible = Screen::visibleFrame(screenOf(window));
    QRectF f = frame(window);
    // Centred horizontally, and vertically two thirds of the free space up from the bottom. For a
    // visible frame of (0,0,1440,900) and a 400×322 window: x = 520, y = 385.33, rounded to 385.
    const double x = visible.x() + (visible.width() - f.width()) / 2;
    const double y = visible.y() + (visible.height() - f.height()) * 2 / 3;
    f.moveTo(std::round(x), std::round(y));
    setFrame(window, f);
}

QRectF WindowFrame::convertRectToScreen(const QWidget* window, const QRectF& rect)
{
    window = topLevel(window);
    if (!window)
        return rect;
    const QRectF content = Screen::fromQt(QRectF(window->geometry()));
    // The rectangle is taken relative to the content area's bottom-left corner. Without a window
    // it is returned unchanged.
    return rect.translated(content.topLeft());
}

QRectF WindowFrame::convertRectFromScreen(const QWidget* window, const QRectF& rect)
{
    window = topLevel(window);
    if (!window)
        return rect;
    const QRectF content = Screen::fromQt(QRectF(window->geometry()));
    return rect.translated(-content.topLeft());
}

namespace {

// Saved frames are the content rectangle with the margins of the window's style round it, not
// the margins a window manager drew: those are known only once the window is on screen, after
// its frame has been restored, so a frame saved with them comes back one title bar off at
// every start. Saving adds exactly what restoring takes off.
QRectF savedFrameForContent(const QWidget* window, const QRectF& content)
{
    return frameAroundContent(content, WindowFrame::defaultFrameMargins(window));
}

QRectF contentForSavedFrame(const QWidget* window, const QRectF& frame)
{
    return contentInsideFrame(frame, WindowFrame::defaultFrameMargins(window));
}

} // namespace

QString WindowFrame::stringWithSavedFrame(const QWidget* window)
{
    window = topLevel(window);
    if (!window)
        return {};
    // Eight rounded integers separated by spaces: the frame's x, y, width and height, then the
    // visible frame of its screen. An example is "100 200 400 322 0 0 1440 875".
    const QRectF f = savedFrameForContent(window, Screen::fromQt(QRectF(window->geometry())));
    const QRectF s = Screen::visibleFrame(screenOf(window));
    QStringList parts;
    for (double v : {f.x(), f.y(), f.width(), f.height(), s.x(), s.y(), s.width(), s.height()})
        parts.append(QString::number(std::lround(v)));
    return parts.join(QLatin1Char(' '));
}

bool WindowFrame::setFrameFromString(QWidget* window, const QString& string)
{
    window = topLevel(window);
    if (!window)
        return false;
    const QStringList parts = string.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // Only the first four numbers are read; the screen part is ignored.
    if (parts.size() < 4)
        return false;
    double v[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        v[i] = parts.at(i).toDouble(&ok);
        // Text that is not a number, is infinite, or lies beyond kLargestCoordinate rejects the
        // whole string.
        if (!ok || !std::isfinite(v[i]) || std::fabs(v[i]) > kLargestCoordinate)
            return false;
    }
    if (v[2] <= 0 || v[3] <= 0)
        return false;
    QRectF f(v[0], v[1], v[2], v[3]);
    if (auto* fixed = qobject_cast<Window*>(window); fixed && !fixed->isResizable()) {
        // Keep the size; the saved top-left corner stays where the user left it (y runs up).
        const QSizeF size = savedFrameForContent(window, Screen::fromQt(QRectF(window->geometry()))).size();
        // QRectF's bottom() is y + height, which is the top in y-up terms. For example, saved
        // (100,500,600,400) with a current size of 300×222 becomes (100,678,300,222).
        f = QRectF(f.left(), f.bottom() - size.height(), size.width(), size.height());
    }

    const QList<QRectF> screens = Screen::visibleFrames();
    // With no screens to test against, the frame is taken as on screen, so first() below is only
    // reached when the list is not empty.
    bool onScreen = screens.isEmpty();
    for (const QRectF& s : screens)
        onScreen = onScreen || s.intersects(f);
    if (!onScreen) {
        // The screen it was saved on is gone: bring it to the top-left of the main screen.
        const QRectF main = screens.first();
        f.setSize(f.size().boundedTo(main.size()));
        f.moveTo(main.x(), main.y() + main.height() - f.height());
    }
    const QRectF content = contentForSavedFrame(window, f);
    // Rejects a frame too small to hold the title bar; for example, a saved height of 20 with a 22
    // margin gives a content height of -2.
    if (content.width() <= 0 || content.height() <= 0)
        return false;
    window->setGeometry(Screen::toQt(content).toRect());
    WindowPlacement::markRestored(window);
    return true;
}

QString WindowFrame::defaultsKey(const QString& name)
{
    // For example, the name "Main" gives the key "NSWindow Frame Main".
    return QStringLiteral("NSWindow Frame ") + name;
}

bool WindowFrame::setFrameAutosaveName(QWidget* window, const QString& name)
{
    window = topLevel(window);
    if (!window)
        return false;
    FrameSaver& saver = FrameSaver::shared();
    const QString old = frameAutosaveName(window);
    if (!name.isEmpty()) {
        QPointer<QWidget> holder = saver.windowsByName.value(name);
        // A name held by another live window leaves everything unchanged and returns false.
        if (holder && holder != window)
            return false;
    }
    if (!old.isEmpty())
        saver.windowsByName.remove(old);
    window->setProperty(kAutosaveNameProperty, name.isEmpty() ? QVariant() : QVariant(name));
    // Clearing the name stops saving, but the stored frame stays in the defaults.
    if (name.isEmpty()) {
        window->removeEventFilter(&saver);
        return true;
    }
    saver.windowsByName.insert(name, window);
    saver.restoring = true;
    // When nothing has been saved yet the window keeps its frame, and its first move or resize
    // saves it.
    setFrameUsingName(window, name);
    saver.restoring = false;
    window->installEventFilter(&saver);
    return true;
}

QString WindowFrame::frameAutosaveName(const QWidget* window)
{
    window = topLevel(window);
    return window ? window->property(kAutosaveNameProperty).toString() : QString();
}

void WindowFrame::saveFrameUsingName(const QWidget* window, const QString& name)
{
    if (!window || name.isEmpty())
        return;
    UserDefaults::standard().setObject(stringWithSavedFrame(window), defaultsKey(name));
}

bool WindowFrame::setFrameUsingName(QWidget* window, const QString& name)
{
    if (!window || name.isEmpty())
        return false;
    const QString saved = UserDefaults::standard().stringForKey(defaultsKey(name));
    // A missing key gives an empty string and returns false without touching the window.
    return !saved.isEmpty() && setFrameFromString(window, saved);
}

} // namespace pf
