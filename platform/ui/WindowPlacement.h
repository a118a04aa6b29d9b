#pragma once

#include <QList>
#include <QObject>
#include <QRect>
#include <QSize>

class QWidget;

namespace pf {

// Keeps windows wholly on their screen and clear of the floating palettes as they open.
// Once installed, every top-level window of the program is placed as it is shown (menus,
// tool tips, sheets and other frameless windows excepted); a palette is only kept on screen.
// A window nothing has placed opens in the middle of its screen. Geometry here is Qt's:
// global coordinates, y down, frames with the title bar.
class WindowPlacement : public QObject {
public:
    // Starts placing windows as they show; later calls do nothing.
    static void install();
    static bool isInstalled();

    // The frame a window with `frame` takes inside `area`, moved as little as it can be to
    // clear `palettes`. A resizable window larger than the room it gets is made smaller,
    // never under `minimum`; where no room clear of a palette holds it, it may cover that
    // palette. A window larger than the area keeps its title bar on screen.
    static QRect placedFrame(const QRect& frame, const QRect& area, const QList<QRect>& palettes, const QSize& minimum,
                             bool resizable);

    // Places `window` now: on the screen it is on, clear of the visible palettes.
    static void place(QWidget* window);
    // Puts `window` in the middle of its screen, a little high: where a window that nothing
    // has placed yet opens.
    static void centre(QWidget* window);
    // A palette: a visible floating tool window that other windows keep clear of.
    static bool isPalette(const QWidget* window);
    // Whether `window` is placed as it shows (a plain window, dialog or palette).
    static bool isPlaced(const QWidget* window);
    // Marks `window` as put back where the user left it (a saved frame restored): it is only
    // kept on screen, never moved off a palette it overlapped when it was saved.
    static void markRestored(QWidget* window);
    static bool isRestored(const QWidget* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    WindowPlacement();
};

} // namespace pf
