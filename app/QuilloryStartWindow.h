#pragma once

#include <QMainWindow>

class QCloseEvent;

// The window the program shows while no document window is open: New, Open... and Quit, as
// buttons and in its menu bar (the program's main menu, whose shortcuts work from it). Closing
// the last drawing therefore never leaves the user with palettes alone, which have no menus;
// closing this window quits, as Quit does.
class QuilloryStartWindow : public QMainWindow {
public:
    // Shows the window once the program has finished launching, while it is not quitting and
    // no document has a window or is being opened; hides it as soon as one has.
    static void update();
    // Runs update() on the next turn of the event loop, so that a document closed and another
    // opened in one go never shows the window in between.
    static void updateSoon();
    // The window while it is shown, else null.
    static QuilloryStartWindow* shown();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QuilloryStartWindow();
};
