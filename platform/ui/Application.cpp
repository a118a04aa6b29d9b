/*
 * Runs the program's application object: it makes the Qt application, installs one
 * pf::Application, launches the documents, drives termination and tears Qt objects down before Qt
 * goes. run() calls, in order, install(), the setUp callback, finishLaunching() and the Qt event
 * loop, then releaseAfterTermination(). Termination is a chain of terminate(), the document
 * controller's review, continueTermination(), the delegate's reply and finishTermination(); flags
 * on the object keep the steps from overlapping. Qt's focus and application-state signals feed
 * windowActivated() and the activation notifications. Exceptions caught by deliverGuarded() become
 * one logged report and, at most one at a time, an alert shown from the event loop.
 */
#include "platform/ui/Application.h"

#include "platform/ui/BusyCursor.h"

#include "platform/foundation/Exception.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/PlatformNotifications.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/UserNamedFolders.h"
#include "platform/foundation/memory/IdleHeapWarmer.h"
#include "platform/foundation/memory/MemoryTuning.h"
#include "platform/ui/Alert.h"
#include "platform/ui/ApplicationDelegate.h"
#include "platform/ui/DocumentController.h"
#include "platform/ui/Event.h"
#include "platform/ui/EventQueue.h"
#include "platform/ui/GuardedApplication.h"
#include "platform/ui/MainMenu.h"
#include "platform/ui/MenuItem.h"
#include "platform/ui/ModalSession.h"
#include "platform/ui/ResponderChain.h"
#include "platform/ui/SessionEndWatcher.h"
#include "platform/ui/Sheet.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowPlacement.h"
#include "platform/ui/Workspace.h"

#include <QApplication>
#include <QDialog>
#include <QFileInfo>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <cstdio>
#include <cstdlib>
#include <memory>

PF_DEFINE_CLASS_NAMED(pf::Application, pf::Object, "pf::Application")
{
    // Each line binds an action name to a member function, so the actions can be performed by
    // name.
    b.method("terminate:", &pf::Application::terminate);
    b.method("performClose:", &pf::Application::performClose);
    b.method("performMiniaturize:", &pf::Application::performMiniaturize);
    b.method("performZoom:", &pf::Application::performZoom);
    b.method("arrangeInFront:", &pf::Application::arrangeInFront);
}

namespace pf {

namespace {

// A function-local static holds the one installed application shared by shared(), sharedIfMade()
// and install(); it is built on first call rather than at static initialisation.
Ref<Application>& installedApplication()
{
    static Ref<Application> application;
    return application;
}

void postWindowNotification(const QString& name, QWidget* window)
{
    // The sender is the window only when it is Reflective (the dynamic_cast gives null otherwise);
    // the widget itself always rides under kPFWindowKey.
    NotificationCenter::defaultCenter().post(name, dynamic_cast<Reflective*>(window),
                                             {{kPFWindowKey, QVariant::fromValue(window)}});
}

} // namespace

Application::Application()
{
    // Without a Qt application there is nothing to connect to yet; install() connects later, since
    // m_connections is still empty then.
    if (qApp)
        trackActivation();
}

Application::~Application()
{
    // The lambdas capture this, and the QGuiApplication owns the connections, so they must go
    // before the object does or a later signal would reach a destroyed application.
    for (const auto& connection : m_connections)
        QObject::disconnect(connection);
}

Application* Application::shared()
{
    Ref<Application>& application = installedApplication();
    // The Ref lives in the static, so the raw pointer answered stays valid until another
    // application is installed.
    if (!application)
        install(std::make_shared<Application>());
    return application.get();
}

Application* Application::sharedIfMade()
{
    return installedApplication().get();
}

void Application::install(const Ref<Application>& application)
{
    PF_PARAMETER_ASSERT(application != nullptr);
    installedApplication() = application;
    // The emptiness check keeps a second install of the same object, or one built after qApp, from
    // connecting twice.
    if (application->m_connections.isEmpty() && qApp)
        application->trackActivation();
}

void Application::trackActivation()
{
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    // A plain QCoreApplication has no focus or application state, so nothing is tracked.
    if (!app)
        return;
    m_connections.append(QObject::connect(app, &QGuiApplication::focusWindowChanged, app,
                                          [this] { windowActivated(QApplication::activeWindow()); }));
    m_connections.append(
        QObject::connect(app, &QGuiApplication::applicationStateChanged, app, [this](Qt::ApplicationState state) {
            // Several Qt states count as not active: going from Inactive to Hidden is filtered
            // here, so a resign notification goes out once. m_wasActive starts false, so the first
            // ApplicationActive posts did-become-active.
            const bool active = state == Qt::ApplicationActive;
            if (active == m_wasActive)
                return;
            m_wasActive = active;
            Notification notification{
                active ? NSApplicationDidBecomeActiveNotification : NSApplicationDidResignActiveNotification, this, {}};
            NotificationCenter::defaultCenter().post(notification);
            if (m_delegate) {
                if (active)
                    m_delegate->applicationDidBecomeActive(notification);
                else
                    m_delegate->applicationDidResignActive(notification);
            }
        }));
}

void Application::windowActivated(QWidget* window)
{
    // The key window follows every focus change, null included: when no window has focus, the old
    // key window resigns and none becomes key.
    if (window != m_keyWindow) {
        if (QWidget* old = m_keyWindow)
            postWindowNotification(NSWindowDidResignKeyNotification, old);
        m_keyWindow = window;
        if (window)
            postWindowNotification(NSWindowDidBecomeKeyNotification, window);
    }
    // The main window changes only to a window that can be main. Example: document A is key and
    // main; a dialog D takes focus, so A resigns key and D becomes key, but A stays main.
    if (window && canBecomeMainWindow(window) && window != m_mainWindow) {
        if (QWidget* old = m_mainWindow)
            postWindowNotification(NSWindowDidResignMainNotification, old);
        m_mainWindow = window;
        postWindowNotification(NSWindowDidBecomeMainNotification, window);
    }
}

void Application::setDelegate(const Ref<ApplicationDelegate>& delegate)
{
    m_delegate = delegate;
}

// --- Launching

int Application::run(int& argc, char** argv, const QString& principalClassName,
                     const std::function<void(Application&)>& setUp)
{
    // The heap is set up before the Qt application or anything else of the program is allocated.
    pf::memory::setUpProcessHeap();
    static std::unique_ptr<GuardedApplication> qtApplication;
    // An existing Qt application is used as it is; only one made here is reset by run().
    if (!QCoreApplication::instance())
        qtApplication = std::make_unique<GuardedApplication>(argc, argv);

    Ref<Application> application;
    if (!principalClassName.isEmpty()) {
        Class* cls = Class::named(principalClassName);
        // A name that is not registered, or whose class is not an Application, falls back to the
        // plain class below.
        application = cls ? std::dynamic_pointer_cast<Application>(cls->create()) : nullptr;
        if (!application) {
            PF_LOG("the principal class %s is not an application class; using the plain one",
                   qPrintable(principalClassName));
        }
    }
    if (!application)
        application = std::make_shared<Application>();
    // The modifier keys are sampled once, before setUp and the event loop run.
    application->m_launchModifierFlags = currentModifierFlags();
    install(application);
    // Every window the program opens comes up whole on screen and clear of the palettes.
    WindowPlacement::install();
    // Long work shows a busy pointer on the windows.
    BusyCursor::install();
    // A logout, a signal or a lost display keeps the edits aside before the program ends.
    SessionEndWatcher::install();
    // The next edit's fresh memory is faulted in while the user thinks.
    pf::memory::IdleHeapWarmer::install();

    int status = 0;
    // A throw from setUp or from launching is reported like one from the event loop, and run()
    // still goes on to the checks and the loop below.
    deliverGuarded([&] {
        if (setUp)
            setUp(*application);
        QStringList files;
        bool optionsEnded = false;
        // Example: "app -x a.txt -- -b.txt" opens a.txt and -b.txt as absolute paths and skips -x;
        // only the first "--" ends options, and a later "--" is taken as a file.
        for (const QString& argument : QCoreApplication::arguments().mid(1)) {
            if (!optionsEnded && argument == QStringLiteral("--"))
                optionsEnded = true;
            else if (optionsEnded || !argument.startsWith(QLatin1Char('-'))) {
                files.append(QFileInfo(argument).absoluteFilePath());
                // The folder gets the path as typed, not the absolute one.
                UserNamedFolders::addFolderOfTypedPath(argument);
            }
        }
        application->finishLaunching(files);
        return true;
    });
    // Launching may already have terminated (the delegate, or terminateKeepingAutosaves()); the
    // event loop is then never entered.
    if (application->m_terminated) {
        application->releaseAfterTermination();
        qtApplication.reset();
        return 0;
    }
    // m_running tells finishTermination() whether there is a loop to exit.
    application->m_running = true;
    status = QApplication::exec();
    application->m_running = false;
    application->releaseAfterTermination();
    // Qt itself goes before the program's static objects do: destroyed among them, after Qt's
    // own global state, it crashes.
    qtApplication.reset();
    return status;
}

void Application::releaseAfterTermination()
{
    // The menu bars, the windows and whatever the delegate keeps are Qt objects. Left to the
    // program's static objects they would go after Qt's own global state has gone, and a
    // menu bar that lays itself out then crashes the program on its way out. They go here,
    // while Qt still runs.
    UserDefaults::standard().synchronize();
    // Moved out first, so that code reached while the menu or the delegate is destroyed sees null
    // through mainMenu() and delegate().
    Ref<MainMenu> menu = std::move(m_mainMenu);
    Ref<ApplicationDelegate> delegate = std::move(m_delegate);
    menu.reset();
    delegate.reset();
    // Objects queued with deleteLater() during those destructions are deleted now, while Qt still
    // runs.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Menus' pop-ups belong to their pf::Menu; every other top-level widget is a window nobody
    // owns but Qt (controllers keep theirs through guarded pointers).
    QList<QPointer<QWidget>> windows;
    // Guarded pointers, since deleting one window can delete another on the list; those turn null
    // and are skipped.
    for (QWidget* window : QApplication::topLevelWidgets())
        windows.append(window);
    for (const QPointer<QWidget>& window : windows) {
        // Windows with a parent go with their parent, and pop-ups go with their menu.
        if (window && window->isWindow() && !(window->windowType() == Qt::Popup) && !window->parentWidget())
            delete window.data();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Calls still waiting for a turn of the loop never get one now. Left to Qt, they would be
    // destroyed with the application while it holds the lock of its posted events, and one
    // that held the last hold on a window (an alert let go of on the next turn) would wait for
    // that same lock as the window went: the program would hang with no window left. Removed
    // here, they are destroyed outside the lock.
    QCoreApplication::removePostedEvents(nullptr);
}

void Application::finishLaunching(const QStringList& files)
{
    Notification will{NSApplicationWillFinishLaunchingNotification, this, {}};
    NotificationCenter::defaultCenter().post(will);
    if (m_delegate)
        m_delegate->applicationWillFinishLaunching(will);

    // Changes a run that ended without closing its documents autosaved are offered back
    // before anything else opens.
    int restored = 0;
    // The controller is only asked when it already exists; restoring does not make one.
    if (DocumentController* documents = DocumentController::sharedIfMade())
        restored = documents->reopenAutosavedDocuments();

    for (const QString& file : files)
        openFile(file);

    // An untitled document opens only when nothing came from the command line or autosaves and
    // launching was not terminated; without a delegate the answer defaults to yes.
    if (files.isEmpty() && restored == 0 && !m_terminated) {
        const bool wantsUntitled = m_delegate ? m_delegate->applicationShouldOpenUntitledFile(*this) : true;
        DocumentController* documents = DocumentController::sharedIfMade();
        // It also needs a controller that exists and has a default type; a failure is presented,
        // not thrown.
        if (wantsUntitled && documents && !documents->defaultType().isEmpty()) {
            Error error;
            if (!documents->openUntitledDocumentAndDisplay(true, &error))
                documents->presentError(error);
        }
    }

    // Set before the did-finish notification, so its observers already see hasFinishedLaunching()
    // as true.
    m_finishedLaunching = true;
    Notification did{NSApplicationDidFinishLaunchingNotification, this, {}};
    NotificationCenter::defaultCenter().post(did);
    if (m_delegate)
        m_delegate->applicationDidFinishLaunching(did);
}

bool Application::openFile(const QString& path)
{
    // A delegate that answers true has handled the file and the controller is never asked.
    if (m_delegate && m_delegate->applicationOpenFile(*this, path))
        return true;
    DocumentController* documents = DocumentController::shared();
    // The opening completes through the callback; the answer true means only that it was started,
    // and an error surfaces through presentError.
    documents->openDocumentWithContentsOfURL(QUrl::fromLocalFile(path), true,
                                             [documents](const Ref<Document>&, bool, const Error& error) {
                                                 if (!error.isNull())
                                                     documents->presentError(error);
                                             });
    return true;
}

// --- Termination

void Application::terminate(const QVariant& sender)
{
    // Each flag marks a termination already under way: finished, waiting for the delegate's later
    // reply, or reviewing documents. A repeated Quit is ignored.
    if (m_terminated || m_awaitingTerminateReply || m_reviewingDocuments)
        return;
    DocumentController* documents = DocumentController::sharedIfMade();
    if (!documents) {
        // With no document controller there is nothing to review.
        continueTermination(true);
        return;
    }
    m_reviewingDocuments = true;
    documents->reviewUnsavedDocuments([this](bool allClosed) {
        // Cleared before going on, so that after a cancelled review the user can quit again.
        m_reviewingDocuments = false;
        continueTermination(allClosed);
    });
}

void Application::continueTermination(bool documentsClosed)
{
    // A document the user kept open cancels quitting, silently.
    if (!documentsClosed)
        return;
    const TerminateReply reply = m_delegate ? m_delegate->applicationShouldTerminate(*this) : TerminateReply::Now;
    switch (reply) {
    case TerminateReply::Cancel: break;
    // Later waits for replyToApplicationShouldTerminate(); meanwhile terminate() is refused.
    case TerminateReply::Later: m_awaitingTerminateReply = true; break;
    case TerminateReply::Now: finishTermination(); break;
    }
}

void Application::replyToApplicationShouldTerminate(bool shouldTerminate)
{
    // A reply is acted on only while a Later answer is pending; false just clears the wait so
    // quitting can be tried again.
    if (!m_awaitingTerminateReply)
        return;
    m_awaitingTerminateReply = false;
    if (shouldTerminate)
        finishTermination();
}

void Application::finishTermination()
{
    // Set first so that re-entrant terminate() calls and exception alerts are refused from here
    // on.
    m_terminated = true;
    // Every edited document has been saved or given up by now.
    if (DocumentController* documents = DocumentController::sharedIfMade())
        documents->endAutosaving();
    Notification notification{NSApplicationWillTerminateNotification, this, {}};
    NotificationCenter::defaultCenter().post(notification);
    if (m_delegate)
        m_delegate->applicationWillTerminate(notification);
    // Before the loop runs, exit() would not stop it; run() checks m_terminated instead.
    if (m_running)
        QCoreApplication::exit(0);
}

void Application::terminateKeepingAutosaves()
{
    if (m_terminated)
        return;
    // Unlike finishTermination(), there is no review, no delegate question and no endAutosaving(),
    // so the autosaves stay for the next launch.
    m_terminated = true;
    Notification notification{NSApplicationWillTerminateNotification, this, {}};
    NotificationCenter::defaultCenter().post(notification);
    if (m_delegate)
        m_delegate->applicationWillTerminate(notification);
    // Every loop ends, a modal one included; before the main loop runs, run() sees the flag.
    QCoreApplication::exit(0);
}

bool Application::relaunch(const QVariant& sender, Error* error)
{
    Error failure;
    // The new copy starts first; this one terminates only once it has.
    if (!startNewInstance(&failure)) {
        // Quitting now would leave the user with no program at all.
        log(QStringLiteral("could not start the program anew: ") + failure.description());
        if (error)
            *error = failure;
        return false;
    }
    terminate(sender);
    return true;
}

bool Application::startNewInstance(Error* error)
{
    // The arguments are those of this launch, without the program name.
    return Workspace::shared().launchNewInstance(QCoreApplication::arguments().mid(1), error);
}

// --- Target-action

bool Application::sendAction(const QString& action, Reflective* target, const QVariant& sender)
{
    // With a null target the responder chain picks the receiver; a null answer means nobody
    // handles the action.
    Reflective* receiver = ResponderChain::targetForAction(action, target);
    if (!receiver)
        return false;
    ResponderChain::perform(*receiver, action, sender);
    return true;
}

Reflective* Application::targetForAction(const QString& action) const
{
    return ResponderChain::targetForAction(action);
}

// --- Windows

QWidget* Application::keyWindow() const
{
    return QApplication::activeWindow();
}

QWidget* Application::mainWindow() const
{
    QWidget* active = QApplication::activeWindow();
    // The active window wins when it can be main; otherwise the one windowActivated() last made
    // main, while it is still visible (the guarded pointer is null once it is destroyed).
    if (active && canBecomeMainWindow(active))
        return active;
    QWidget* last = m_mainWindow;
    return last && last->isVisible() ? last : nullptr;
}

bool Application::canBecomeMainWindow(const QWidget* window)
{
    // Only plain Qt::Window types qualify, which rules out dialogs, tools, pop-ups and similar
    // types.
    if (!window || !window->isWindow() || window->windowType() != Qt::Window)
        return false;
    if (qobject_cast<const QDialog*>(window) || Sheet::isSheet(window))
        return false;
    const QVariant allowed = window->property("canBecomeMainWindow");
    // A missing property allows it; only a property that converts to false refuses, so a property
    // set to false refuses.
    return !allowed.isValid() || allowed.toBool();
}

bool Application::isActive() const
{
    return QGuiApplication::applicationState() == Qt::ApplicationActive;
}

QList<QWidget*> Application::windows() const
{
    QList<QWidget*> result;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->isWindow() && widget->windowType() != Qt::Desktop)
            result.append(widget);
    }
    return result;
}

// close() goes through the window's close handling, which may refuse; with no key window the user
// hears a beep.
void Application::performClose(const QVariant& sender)
{
    if (QWidget* window = keyWindow())
        window->close();
    else
        beep();
}

void Application::performMiniaturize(const QVariant& sender)
{
    if (QWidget* window = keyWindow())
        window->showMinimized();
}

void Application::performZoom(const QVariant& sender)
{
    QWidget* window = keyWindow();
    // Our own Window zooms through its own path; any other widget toggles between maximized and
    // normal.
    if (auto* ours = qobject_cast<Window*>(window))
        ours->zoom(sender); // its delegate has a say
    else if (window)
        window->isMaximized() ? window->showNormal() : window->showMaximized();
}

void Application::arrangeInFront(const QVariant& sender)
{
    for (QWidget* window : windows()) {
        if (window->isVisible() && canBecomeMainWindow(window))
            window->raise();
    }
    // Raised last so the key window ends in front of the others.
    if (QWidget* window = keyWindow())
        window->raise();
}

bool Application::validateMenuItem(MenuItem& item)
{
    const QString action = item.action();
    // These three need a key window to act on; every other item goes to the responder's own
    // validation.
    if (action == QStringLiteral("performClose:") || action == QStringLiteral("performMiniaturize:")
        || action == QStringLiteral("performZoom:"))
        return keyWindow() != nullptr;
    return Responder::validateMenuItem(item);
}

// --- Modal runs

int Application::runModalForWindow(QWidget* window)
{
    // The session lives on this frame; the call returns only when it is stopped, with its code.
    ModalSession session(window);
    return session.runUntilStopped();
}

void Application::stopModal()
{
    stopModalWithCode(kModalResponseStop);
}

void Application::stopModalWithCode(int code)
{
    // The innermost run is the last in the list; with no modal run this does nothing.
    if (!m_modalSessions.isEmpty())
        m_modalSessions.last()->stop(code);
}

void Application::abortModal()
{
    stopModalWithCode(kModalResponseAbort);
}

QWidget* Application::modalWindow() const
{
    return m_modalSessions.isEmpty() ? nullptr : m_modalSessions.last()->window();
}

void Application::fetchAndDispatchEventsModalForWindow(QWidget* window)
{
    // Returns after the pending events without waiting for more.
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

// --- The event queue

std::optional<Event> Application::nextEventMatchingMask(EventMask mask, double untilDate, const QString& mode,
                                                        bool dequeue)
{
    // The queue methods forward to the shared EventQueue; the application keeps no queue of its
    // own.
    return EventQueue::shared().nextEvent(mask, untilDate, mode, dequeue);
}

void Application::discardEventsMatchingMask(EventMask mask, const Event* beforeEvent)
{
    EventQueue::shared().discardEvents(mask, beforeEvent);
}

void Application::postEvent(const Event& event, bool atStart)
{
    EventQueue::shared().postEvent(event, atStart);
}

void Application::sendEvent(const Event& event)
{
    EventQueue::shared().dispatch(event);
}

// --- Events and state

const Event* Application::currentEvent() const
{
    return Event::current();
}

unsigned Application::currentModifierFlags()
{
    return Event::currentModifierFlags();
}

void Application::beep()
{
    QApplication::beep();
}

QIcon Application::applicationIconImage() const
{
    return QApplication::windowIcon();
}

void Application::setApplicationIconImage(const QIcon& icon)
{
    // The default icon covers windows made later; existing windows are set explicitly, overriding
    // any icon set on them.
    QApplication::setWindowIcon(icon);
    for (QWidget* window : windows())
        window->setWindowIcon(icon);
}

void Application::setMainMenu(const Ref<MainMenu>& menu)
{
    m_mainMenu = menu;
}

// --- Errors reaching the event loop

bool Application::deliverGuarded(const std::function<bool()>& deliver)
{
    try {
        // Answers the callee's result; any throw leads to false below.
        return deliver();
    } catch (const std::exception& exception) {
        // shared() is used because the function is static; it makes a plain application if none is
        // installed.
        shared()->reportException(exception);
    } catch (...) {
        shared()->reportUnknownException();
    }
    return false;
}

void Application::reportException(const std::exception& exception)
{
    QString text;
    // A pf::Exception reports its name and reason; any other uses what(), read as local 8-bit
    // text.
    if (auto* e = dynamic_cast<const Exception*>(&exception))
        text = e->name() + QStringLiteral(": ") + e->reason();
    else
        text = QString::fromLocal8Bit(exception.what());
    // Counted even when the alert is suppressed, so reportedExceptionCount() covers every report.
    ++m_reportedExceptions;
    logWarning(QStringLiteral("uncaught exception: ") + text);
    showExceptionAlert(text);
}

void Application::reportUnknownException()
{
    ++m_reportedExceptions;
    logWarning(QStringLiteral("uncaught exception of unknown type"));
    showExceptionAlert(QObject::tr("An unknown error occurred."));
}

void Application::showExceptionAlert(const QString& text)
{
    // One alert at a time, and none once terminating; those reports are only logged and counted.
    if (m_showingExceptionAlert || m_terminated)
        return;
    m_showingExceptionAlert = true;
    // Shown from the event loop, away from the handler that failed.
    Weak<Application> weakSelf = weak<Application>();
    // A zero-delay timer runs the alert from the event loop. The weak reference lets the callback
    // skip the flag when the application is gone first.
    QTimer::singleShot(0, qApp, [weakSelf, text] {
        try {
            auto alert = std::make_shared<Alert>();
            alert->setAlertStyle(AlertStyle::Critical);
            alert->setMessageText(QObject::tr("An internal error occurred."));
            alert->setInformativeText(text);
            alert->runModal();
        } catch (...) {
            log(QStringLiteral("the alert for an uncaught exception failed"));
        }
        // The flag clears only after the modal alert closes, so exceptions thrown while it is up
        // are logged without a second alert.
        if (Ref<Application> self = weakSelf.lock())
            self->m_showingExceptionAlert = false;
    });
}

void Application::exitProcess(int status)
{
    // std::_Exit runs no atexit handlers or static destructors and need not flush, so every C
    // stream is flushed by hand first.
    std::fflush(nullptr);
    std::_Exit(status);
}

} // namespace pf
