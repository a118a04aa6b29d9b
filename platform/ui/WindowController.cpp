/*
 * Manages one top-level widget per controller. The window is made on the first call to window(),
 * either through the nib registered under the controller's nib name or through a subclass's
 * loadWindow. setWindow and attachWindow record it in a process-wide widget-to-controller map so
 * that forWindow can find it. A CloseFilter on the window sends the close button to
 * windowCloseRequested, which asks the document only when this close would also close it. close()
 * then detaches and defers deletion of the window, and either closes the document or leaves it.
 * The document is held by raw pointer and checked through a liveness token.
 */
#include "platform/ui/WindowController.h"

#include "platform/foundation/Exception.h"
#include "platform/ui/Application.h"
#include "platform/ui/Document.h"
#include "platform/ui/MainMenu.h"
#include "platform/ui/Nib.h"
#include "platform/ui/NibLoader.h"
#include "platform/ui/WindowFrame.h"

#include <QCloseEvent>
#include <QHash>
#include <QMainWindow>
#include <QWidget>

// Exposes showWindow: and awakeFromNib to reflection by name.
PF_DEFINE_CLASS_NAMED(pf::WindowController, pf::Object, "pf::WindowController")
{
    b.method("showWindow:", &pf::WindowController::showWindow);
    b.method("awakeFromNib", &pf::WindowController::awakeFromNib);
}

namespace pf {

namespace {

// Keyed by top-level widget. Entries go when the controller is destroyed, when setWindow replaces
// the window, on close(), and when the widget itself is destroyed.
QHash<const QWidget*, WindowController*>& controllersByWindow()
{
    static QHash<const QWidget*, WindowController*> controllers;
    return controllers;
}

} // namespace

// Turns the window's close button into a request the controller answers, so that an edited
// document can ask before its window goes.
class WindowController::CloseFilter : public QObject {
public:
    explicit CloseFilter(WindowController* controller, QObject* parent) : QObject(parent), m_controller(controller) { }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Close || watched != parent())
            return false;
        // close() sends the window a real Close event through w->close(); letting it pass while
        // m_closing is set keeps that event from coming back into windowCloseRequested.
        if (m_controller->m_closing)
            return false;
        // Ignoring the event keeps the window open until the controller decides.
        event->ignore();
        m_controller->windowCloseRequested();
        return true;
    }

private:
    WindowController* m_controller;
};

WindowController::WindowController() = default;

WindowController::WindowController(QWidget* window)
{
    setWindow(window);
}

WindowController::WindowController(const QString& windowNibName) : m_nibName(windowNibName)
{
}

WindowController::~WindowController()
{
    // The filter is a child of the window and points back at this controller, so it goes first.
    // The window is hidden at once but deleted from the event loop.
    delete m_closeFilter.data();
    if (m_window) {
        controllersByWindow().remove(m_window);
        QWidget* window = m_window;
        window->hide();
        window->deleteLater();
    }
}

void WindowController::registerWindowNib(const QString& name, WindowBuilder builder)
{
    if (!builder) {
        Nib::registerNib(name, nullptr);
        return;
    }
    // A loader owned by anything other than a WindowController gets no top-level widget, which
    // loadWindow reports as a nib that made no window.
    Nib::registerNib(name, [builder = std::move(builder)](NibLoader& loader) {
        if (auto* owner = loader.ownerAs<WindowController>())
            loader.setTopLevelWidget(builder(*owner));
    });
}

bool WindowController::hasWindowNib(const QString& name)
{
    return Nib::exists(name);
}

WindowController* WindowController::forWindow(const QWidget* window)
{
    if (!window)
        return nullptr;
    // Goes through window() so that a widget inside the window finds its window's controller.
    return controllersByWindow().value(window->window(), nullptr);
}

QWidget* WindowController::window()
{
    // m_loading makes a call to window() made during loading return null instead of loading again.
    // If loading throws, the flag is cleared and the exception passes on, so a later call retries.
    if (!m_window && !m_loading) {
        m_loading = true;
        Document* doc = document();
        try {
            if (doc)
                doc->windowControllerWillLoadNib(this);
            windowWillLoad();
            loadWindow();
        } catch (...) {
            m_loading = false;
            throw;
        }
        m_loading = false;
        // The did-load hooks and the title update run only when loading actually set a window.
        if (m_window) {
            windowDidLoad();
            if (doc)
                doc->windowControllerDidLoadNib(this);
            synchronizeWindowTitleWithDocumentName();
        }
    }
    return m_window;
}

void WindowController::setWindow(QWidget* window)
{
    // Setting the current window again would otherwise delete it.
    if (window == m_window)
        return;
    if (QWidget* old = m_window) {
        delete m_closeFilter.data();
        controllersByWindow().remove(old);
        old->hide();
        old->deleteLater();
    }
    m_window = nullptr;
    if (window)
        attachWindow(window);
}

void WindowController::attachWindow(QWidget* window)
{
    PF_ASSERT(window->isWindow(), "a window controller's window must be a top-level widget");
    m_window = window;
    controllersByWindow().insert(window, this);
    // The filter is parented to the window and so dies with it.
    m_closeFilter = new CloseFilter(this, window);
    window->installEventFilter(m_closeFilter);
    // Covers a window deleted elsewhere, so forWindow never returns a controller for a destroyed
    // widget.
    QObject::connect(window, &QObject::destroyed, window, [window] { controllersByWindow().remove(window); });
    if (auto* mainWindow = qobject_cast<QMainWindow*>(window)) {
        MainMenu* menu = Application::shared()->mainMenu();
        if (menu && !mainWindow->menuWidget())
            menu->installOn(mainWindow);
    }
    // Applies an autosave name set before the window existed, which also restores its saved frame.
    if (!m_frameAutosaveName.isEmpty())
        setWindowFrameAutosaveName(m_frameAutosaveName);
}

void WindowController::loadWindow()
{
    NibLoader loader(this);
    const bool found = Nib::load(m_nibName, loader, [this](NibLoader& made) {
        // Keeping the top-level objects holds the nib's objects alive as long as the controller.
        m_topLevelObjects = made.topLevelObjects();
        if (!made.topLevelWidget())
            raise(NSInternalInconsistencyException,
                  QStringLiteral("the window nib \"%1\" made no window").arg(m_nibName));
        setWindow(made.topLevelWidget());
    });
    if (!found)
        raise(NSInternalInconsistencyException, QStringLiteral("no window nib named \"%1\"").arg(m_nibName));
}

void WindowController::showWindow(const QVariant& sender)
{
    QWidget* w = window();
    // Null when a subclass's loadWindow set no window.
    if (!w)
        return;
    w->show();
    w->raise();
    w->activateWindow();
}

void WindowController::close()
{
    if (m_closing)
        return;
    // Closing may drop the document's hold on this controller.
    Ref<WindowController> keep = std::static_pointer_cast<WindowController>(weak_from_this().lock());
    // m_closing stops re-entry.
    m_closing = true;
    if (QWidget* w = m_window) {
        // The window is unregistered and m_window cleared before w->close(), so nothing reached
        // through forWindow sees a half-closed controller.
        controllersByWindow().remove(w);
        m_window = nullptr;
        w->close();
        w->hide();
        w->deleteLater();
    }
    if (Document* doc = document()) {
        // The count includes this controller, so a size of 1 means this is the document's last
        // window.
        const bool last = doc->windowControllers().size() <= 1;
        if (m_shouldCloseDocument || last)
            doc->close();
        else
            doc->removeWindowController(this);
    }
    m_closing = false;
}

void WindowController::windowCloseRequested()
{
    Document* doc = document();
    if (!doc) {
        close();
        return;
    }
    const bool closesDocument = m_shouldCloseDocument || doc->windowControllers().size() <= 1;
    if (!closesDocument) {
        close();
        return;
    }
    // Repeated close presses while the document's question is still open are dropped.
    if (m_askingToClose)
        return;
    m_askingToClose = true;
    Weak<WindowController> weakSelf = std::static_pointer_cast<WindowController>(weak_from_this().lock());
    // The answer may come later. The weak reference makes a reply that arrives after the
    // controller is gone do nothing; this is used only once the lock succeeds. On a refusal the
    // window stays open.
    doc->canCloseDocument([weakSelf, this](bool shouldClose) {
        Ref<WindowController> self = weakSelf.lock();
        if (!self)
            return;
        m_askingToClose = false;
        if (shouldClose)
            close();
    });
}

Document* WindowController::document() const
{
    // With no document the token is empty, and so expired, which gives null too.
    return m_documentLiveness.expired() ? nullptr : m_document;
}

void WindowController::setDocument(Document* document)
{
    m_document = document;
    m_documentLiveness = document ? document->livenessToken() : std::weak_ptr<void>();
    // Actions the controller does not handle continue to the document.
    setNextResponder(document);
    synchronizeWindowTitleWithDocumentName();
}

void WindowController::synchronizeWindowTitleWithDocumentName()
{
    Document* doc = document();
    if (!doc || !m_window)
        return;
    // "[*]" is the placeholder where Qt shows the modified mark, so a document named "Report" gets
    // the title "Report[*]". The mark is visible only while setWindowModified is true.
    m_window->setWindowTitle(windowTitleForDocumentDisplayName(doc->distinguishedDisplayName())
                             + QStringLiteral("[*]"));
    m_window->setWindowModified(doc->isDocumentEdited());
}

void WindowController::setWindowFrameAutosaveName(const QString& name)
{
    // The name is kept even without a window, so attachWindow can apply it later.
    m_frameAutosaveName = name;
    if (m_window)
        WindowFrame::setFrameAutosaveName(m_window, name);
}

} // namespace pf
