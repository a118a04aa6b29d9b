#pragma once

#include <QObject>

class QSocketNotifier;

namespace pf {

// Ends the program without losing edits when the desktop ends it rather than the user: the
// signals of a logout or shutdown (SIGTERM), of a terminal going away (SIGHUP) and of Ctrl+C
// (SIGINT), the session manager asking the program to save before logout, and the display
// going away (Qt says so, then ends the process through exit()). Each keeps every edited document's
// changes aside, for the next start to offer; a signal then ends the program cleanly, and a
// watchdog makes sure it ends within a few seconds.
class SessionEndWatcher : public QObject {
    Q_OBJECT
public:
    // Installs the watcher for the running QApplication; once.
    static void install();
    // Whether the program is being ended by a signal; the watcher keeps nothing twice.
    static bool isEnding();

private:
    // What a signal does once it reaches the main thread.
    void endForSignal(int signal);
    explicit SessionEndWatcher(int readFd);
    void readSignal();
    // Keeps every document's changes aside; once in the life of the process.
    static void keepChangesAside();
    // Qt's word that the display has gone, just before it ends the process.
    static void noteDisplayLost(QtMsgType type, const QMessageLogContext& context, const QString& message);

    QSocketNotifier* m_notifier = nullptr;
    int m_readFd = -1;
};

} // namespace pf
