#include "platform/ui/SessionEndWatcher.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Application.h"
#include "platform/ui/DocumentController.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QSessionManager>
#include <QSocketNotifier>
#include <QThread>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace pf {

namespace {

// The signals' write end; a handler may do little else than write to it.
std::atomic<int> g_signalWriteFd{-1};
std::atomic<bool> g_ending{false};
std::atomic<bool> g_changesKept{false};
QtMessageHandler g_previousHandler = nullptr;
// How long a clean end may take before the process is ended all the same.
constexpr auto kWatchdogDelay = std::chrono::seconds(5);

extern "C" void onTerminatingSignal(int signal)
{
    const int saved = errno;
    const int fd = g_signalWriteFd.load();
    if (fd >= 0) {
        const char byte = char(signal);
        [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
    }
    errno = saved;
}

} // namespace

void SessionEndWatcher::install()
{
    static bool installed = false;
    if (installed || !QCoreApplication::instance())
        return;
    installed = true;
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, fds) != 0) {
        PF_WARN("Signals cannot be watched: %s", std::strerror(errno));
        return;
    }
    g_signalWriteFd.store(fds[0]);
    auto* watcher = new SessionEndWatcher(fds[1]);
    watcher->setParent(QCoreApplication::instance());
    struct sigaction action { };
    action.sa_handler = onTerminatingSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGTERM, SIGHUP, SIGINT})
        ::sigaction(signal, &action, nullptr);
    // Before logout: the changes go aside, and the logout goes on unasked.
    if (auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        QObject::connect(
            gui, &QGuiApplication::commitDataRequest, watcher, [](QSessionManager&) { keepChangesAside(); },
            Qt::DirectConnection);
    }
    // Qt ends the process with exit() when its display goes away, right after saying so; by
    // exit() the program's static objects are on their way out, so the changes are kept as
    // the message goes by.
    g_previousHandler = qInstallMessageHandler(noteDisplayLost);
}

bool SessionEndWatcher::isEnding()
{
    return g_ending.load();
}

SessionEndWatcher::SessionEndWatcher(int readFd) : m_readFd(readFd)
{
    m_notifier = new QSocketNotifier(readFd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &SessionEndWatcher::readSignal);
}

void SessionEndWatcher::readSignal()
{
    char byte = 0;
    while (::read(m_readFd, &byte, 1) == 1)
        endForSignal(int(static_cast<unsigned char>(byte)));
}

void SessionEndWatcher::endForSignal(int signal)
{
    if (g_ending.exchange(true))
        return;
    log(QStringLiteral("ending on signal %1; the changes are kept aside").arg(signal));
    keepChangesAside();
    // Should the end hang from here (a modal run that will not end), the changes are on disk
    // and the process ends anyway.
    std::thread([] {
        std::this_thread::sleep_for(kWatchdogDelay);
        ::_exit(0);
    }).detach();
    if (Application* application = Application::sharedIfMade())
        application->terminateKeepingAutosaves();
    else
        QCoreApplication::exit(0);
}

void SessionEndWatcher::keepChangesAside()
{
    if (g_changesKept.exchange(true))
        return;
    if (DocumentController* documents = DocumentController::sharedIfMade())
        documents->keepChangesAsideNow();
    UserDefaults::standard().synchronize();
}

void SessionEndWatcher::noteDisplayLost(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (g_previousHandler)
        g_previousHandler(type, context, message);
    if (type != QtWarningMsg && type != QtCriticalMsg && type != QtFatalMsg)
        return;
    if (!message.startsWith(QLatin1String("The X11 connection broke"))
        && !message.startsWith(QLatin1String("The Wayland connection broke")))
        return;
    // Only an end nobody asked for: a normal end has answered every question, and a thread
    // other than the main one may not touch the documents.
    Application* application = Application::sharedIfMade();
    QCoreApplication* qt = QCoreApplication::instance();
    if (!application || application->isTerminating() || !qt || QThread::currentThread() != qt->thread())
        return;
    keepChangesAside();
    // Qt's exit() would run the static objects' destructors under a live application, which
    // ends in a crash; with the changes on disk the process ends here, with Qt's status.
    std::fflush(nullptr);
    ::_exit(1);
}

} // namespace pf
