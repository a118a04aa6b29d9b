/*
 * Keeps one start window that stands in for a document window while none is shown. update()
 * decides whether the window is wanted from the application's launch and quit state and from the
 * document controller. It creates the window on first need, keeps it in a static QPointer, and
 * shows or hides it. updateSoon() defers that decision to the event loop. The window's buttons
 * send the same action names as the menu items through the application, and closing it asks the
 * application to terminate rather than closing the window itself.
 */
#include "app/QuilloryStartWindow.h"

#include "platform/ui/Application.h"
#include "platform/ui/Document.h"
#include "platform/ui/DocumentController.h"
#include "platform/ui/MainMenu.h"
#include "platform/ui/WindowController.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Holds the single instance. A QPointer turns null if the window is destroyed, so update() then
// makes a new one.
QPointer<QuilloryStartWindow>& theWindow()
{
    static QPointer<QuilloryStartWindow> window;
    return window;
}

// Returns true as soon as any window controller of any open document has a visible window.
// window() is asked only of controllers whose window is already loaded.
bool anyDocumentWindowShown(const pf::DocumentController& documents)
{
    for (const auto& document : documents.documents())
        for (const auto& controller : document->windowControllers())
            if (controller->isWindowLoaded() && controller->window()->isVisible())
                return true;
    return false;
}

} // namespace

// The constructor is private, so only update() creates the window, and it does so at most once
// while the pointer is live.
QuilloryStartWindow::QuilloryStartWindow()
{
    // The window is not deleted on close, so theWindow() keeps pointing at it across hides and
    // shows.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setWindowTitle(tr("%1 \u2014 No Document").arg(QCoreApplication::applicationName()));
    // Not a document: the Window menu lists documents and the program's panels only.
    setProperty("excludedFromWindowsMenu", true);
    // Installing the shared main menu gives this window the same menu bar and shortcuts as the
    // other windows. When there is no application yet, the window gets no menu.
    if (pf::MainMenu* menu = pf::Application::shared() ? pf::Application::shared()->mainMenu() : nullptr)
        menu->installOn(this);

    auto* content = new QWidget(this);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(32, 28, 32, 28);
    column->setSpacing(18);
    auto* message = new QLabel(tr("No document is open."), content);
    message->setAlignment(Qt::AlignCenter);
    column->addWidget(message);
    auto* buttons = new QHBoxLayout;
    auto* newButton = new QPushButton(tr("New"), content);
    auto* openButton = new QPushButton(tr("Open\u2026"), content);
    auto* quitButton = new QPushButton(tr("Quit"), content);
    newButton->setObjectName(QStringLiteral("new"));
    openButton->setObjectName(QStringLiteral("open"));
    quitButton->setObjectName(QStringLiteral("quit"));
    newButton->setDefault(true);
    for (QPushButton* button : {newButton, openButton, quitButton})
        buttons->addWidget(button);
    column->addLayout(buttons);
    setCentralWidget(content);

    // Through the responder chain, as the menu items go: the program's document controller
    // answers New and Open (Open takes library collections too), the application Quit.
    auto send = [](const char* action) {
        if (pf::Application* application = pf::Application::shared())
            application->sendAction(QString::fromLatin1(action), nullptr, QVariant());
    };
    // Each button maps to exactly one action name, and the sender passed with it is null.
    connect(newButton, &QPushButton::clicked, this, [send] { send("newDocument:"); });
    connect(openButton, &QPushButton::clicked, this, [send] { send("openDocument:"); });
    connect(quitButton, &QPushButton::clicked, this, [send] { send("terminate:"); });
}

void QuilloryStartWindow::closeEvent(QCloseEvent* event)
{
    // Closing the program's only window quits; the window stays if quitting is cancelled, and
    // goes with the others when it is not.
    event->ignore();
    pf::Application* application = pf::Application::shared();
    // The isTerminating check stops a close that arrives during termination from starting
    // termination a second time.
    if (application && !application->isTerminating())
        application->terminate({});
}

void QuilloryStartWindow::update()
{
    pf::Application* application = pf::Application::shared();
    pf::DocumentController* documents = pf::DocumentController::sharedIfMade();
    QPointer<QuilloryStartWindow>& window = theWindow();
    // Example: after launch, with no document window visible and nothing being opened, wanted is
    // true. While launching, while quitting, or while a document opens, wanted is false and the
    // window is hidden.
    const bool wanted = application && application->hasFinishedLaunching() && !application->isTerminating()
        && !(documents && (anyDocumentWindowShown(*documents) || documents->isOpeningDocuments()));
    if (!wanted) {
        if (window)
            window->hide();
        return;
    }
    // A window that is already visible is not raised again, so repeated calls do not pull it in
    // front of other windows.
    if (!window)
        window = new QuilloryStartWindow;
    if (!window->isVisible()) {
        window->show();
        window->raise();
        window->activateWindow();
    }
}

void QuilloryStartWindow::updateSoon()
{
    // Without a QCoreApplication there is no event loop to post to, so the call does nothing.
    if (QCoreApplication* app = QCoreApplication::instance())
        QTimer::singleShot(0, app, [] { update(); });
}

QuilloryStartWindow* QuilloryStartWindow::shown()
{
    QuilloryStartWindow* window = theWindow();
    return window && window->isVisible() ? window : nullptr;
}
