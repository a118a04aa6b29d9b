/*
 * A help browser window built on QTextBrowser, with one shared controller kept in a static slot.
 * The window is built in code by loadWindow. Pages load only from local files through loadPage,
 * which wraps each load in start, commit and finish-or-fail hooks; these drive a busy counter and
 * the progress bar. Links that leave the local file system go to the user's browser through
 * pf::Workspace. mURL follows the page shown or about to be shown: openURL may set it before the
 * window exists, and windowDidLoad then loads it. The toolbar drives back and forward, home, text
 * size, print and find in page.
 */
#include "app/VNQLWebViewWindowController.h"

#include "frameworks/penwork/support/RVLog.h"
#include "platform/foundation/ClassBuilder.h"
#include "platform/ui/Application.h"
#include "platform/ui/Bundle.h"
#include "platform/ui/Window.h"
#include "platform/ui/Workspace.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressBar>
#include <QShortcut>
#include <QTextBrowser>
#include <QTextDocument>
#include <QToolButton>
#include <QVBoxLayout>

// Only these three actions are registered by name. Back, forward, text size and find are reached
// only through the connections made in loadWindow.
PF_DEFINE_CLASS(VNQLWebViewWindowController, pf::WindowController)
{
    b.method("homeAction:", &VNQLWebViewWindowController::homeAction);
    b.method("openInExternalBrowserAction:", &VNQLWebViewWindowController::openInExternalBrowserAction);
    b.method("printAction:", &VNQLWebViewWindowController::printAction);
}

namespace {

pf::Ref<VNQLWebViewWindowController>& sharedSlot()
{
    // The slot starts empty; sharedWebWindowController fills it and
    // releaseSharedWebWindowController empties it.
    static pf::Ref<VNQLWebViewWindowController> shared;
    return shared;
}

QToolButton* toolButton(const QString& text, const QString& tip, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setText(text);
    button->setToolTip(tip);
    button->setAutoRaise(true);
    return button;
}

} // namespace

pf::Ref<VNQLWebViewWindowController> VNQLWebViewWindowController::sharedWebWindowController()
{
    pf::Ref<VNQLWebViewWindowController>& shared = sharedSlot();
    // Only the controller is made here; its window is built later, on the first window() or
    // showWindow.
    if (!shared)
        shared = std::make_shared<VNQLWebViewWindowController>();
    return shared;
}

bool VNQLWebViewWindowController::sharedWebWindowControllerAvailable()
{
    return sharedSlot() != nullptr;
}

void VNQLWebViewWindowController::releaseSharedWebWindowController()
{
    // The local reference keeps the controller alive after the slot is cleared, so its window can
    // still be hidden. The window is hidden, not closed.
    if (pf::Ref<VNQLWebViewWindowController> shared = sharedSlot()) {
        sharedSlot().reset();
        if (shared->isWindowLoaded())
            shared->window()->hide();
    }
}

VNQLWebViewWindowController::VNQLWebViewWindowController()
{
    setWindowNibName(kWindowNibName);
}

VNQLWebViewWindowController::~VNQLWebViewWindowController() = default;

QTextBrowser* VNQLWebViewWindowController::webView()
{
    // window() builds the window on first use, and that is what creates mWebView; without this
    // call the pointer could still be null.
    window();
    return mWebView;
}

void VNQLWebViewWindowController::loadWindow()
{
    auto* window = new pf::Window(nullptr, Qt::Window);
    window->setWindowTitle(PF_LOCALIZED("Help"));
    window->resize(760, 640);
    auto* content = new QWidget;
    window->setContentView(content);
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(6, 6, 6, 6);

    auto* bar = new QHBoxLayout;
    // Back and Forward are kept as members so updateNavigation can enable them. The other buttons
    // are only connected, so locals are enough.
    mBackButton = toolButton(QStringLiteral("\u25C0"), PF_LOCALIZED("Back"), window);
    mForwardButton = toolButton(QStringLiteral("\u25B6"), PF_LOCALIZED("Forward"), window);
    auto* home = toolButton(PF_LOCALIZED("Contents"), PF_LOCALIZED("The help guide's contents"), window);
    auto* larger = toolButton(QStringLiteral("A+"), PF_LOCALIZED("Larger Text"), window);
    auto* smaller = toolButton(QStringLiteral("A\u2212"), PF_LOCALIZED("Smaller Text"), window);
    auto* external =
        toolButton(PF_LOCALIZED("Open in Browser"), PF_LOCALIZED("Open this page in your web browser"), window);
    auto* print = toolButton(PF_LOCALIZED("Print\u2026"), PF_LOCALIZED("Print this page"), window);
    mLoadingProgress = new QProgressBar(window);
    // Range (0, 1) shows an empty, still bar. didStartProvisionalLoad switches it to (0, 0), the
    // busy indicator.
    mLoadingProgress->setRange(0, 1);
    mLoadingProgress->setMaximumWidth(60);
    mLoadingProgress->setTextVisible(false);
    mLoadingProgress->setVisible(false);
    mSearchField = new QLineEdit(window);
    mSearchField->setPlaceholderText(PF_LOCALIZED("Find in Page"));
    mSearchField->setClearButtonEnabled(true);
    mSearchField->setMaximumWidth(200);
    for (QWidget* widget : {static_cast<QWidget*>(mBackButton.data()), static_cast<QWidget*>(mForwardButton.data()),
                            static_cast<QWidget*>(home), static_cast<QWidget*>(larger), static_cast<QWidget*>(smaller)})
        bar->addWidget(widget);
    bar->addStretch(1);
    bar->addWidget(mLoadingProgress);
    bar->addWidget(external);
    bar->addWidget(print);
    bar->addWidget(mSearchField);
    layout->addLayout(bar);

    mWebView = new QTextBrowser(window);
    // Links to the web go to the user's browser; the guide's own links stay here.
    mWebView->setOpenLinks(false);
    layout->addWidget(mWebView, 1);

    QObject::connect(mBackButton, &QToolButton::clicked, window, [this] { navigationAction(0); });
    QObject::connect(mForwardButton, &QToolButton::clicked, window, [this] { navigationAction(1); });
    QObject::connect(home, &QToolButton::clicked, window, [this] { homeAction(); });
    QObject::connect(larger, &QToolButton::clicked, window, [this] { textSizeAction(0); });
    QObject::connect(smaller, &QToolButton::clicked, window, [this] { textSizeAction(1); });
    QObject::connect(external, &QToolButton::clicked, window, [this] { openInExternalBrowserAction(); });
    QObject::connect(print, &QToolButton::clicked, window, [this] { printAction(); });
    QObject::connect(mSearchField, &QLineEdit::returnPressed, window, [this] { searchAction(); });
    QObject::connect(mWebView, &QTextBrowser::anchorClicked, window, [this](const QUrl& link) {
        const QUrl target = mWebView->source().resolved(link);
        // Anything not a local file, such as an http link, opens in the user's browser and this
        // window keeps its page.
        if (!target.isLocalFile()) {
            pf::Workspace::shared().openURL(target);
            return;
        }
        // A link within the page only scrolls; a page of the guide loads.
        if (target.adjusted(QUrl::RemoveFragment) == mWebView->source().adjusted(QUrl::RemoveFragment)) {
            mWebView->setSource(target);
            mURL = target;
            updateNavigation();
            return;
        }
        // A different local page goes through loadPage, which checks that the file exists.
        loadPage(target);
    });
    QObject::connect(mWebView, &QTextBrowser::backwardAvailable, window, [this](bool) { updateNavigation(); });
    QObject::connect(mWebView, &QTextBrowser::forwardAvailable, window, [this](bool) { updateNavigation(); });
    // sourceChanged also fires on back and forward, which keeps mURL in step with the history. A
    // page without a title leaves the window's current title.
    QObject::connect(mWebView, &QTextBrowser::sourceChanged, window, [this](const QUrl& url) {
        mURL = url;
        const QString title = mWebView->documentTitle();
        if (!title.isEmpty() && this->isWindowLoaded())
            this->window()->setWindowTitle(title);
    });
    // The standard Find keys move focus into the search field and select its text; pressing Enter
    // there runs searchAction.
    auto* find = new QShortcut(QKeySequence::Find, window);
    QObject::connect(find, &QShortcut::activated, window, [this] {
        mSearchField->setFocus();
        mSearchField->selectAll();
    });
    setWindow(window);
}

void VNQLWebViewWindowController::windowDidLoad()
{
    // The floating level keeps the help window above ordinary windows.
    if (auto* window = qobject_cast<pf::Window*>(this->window()))
        window->setLevel(pf::kFloatingWindowLevel);
    updateNavigation();
    // This loads a URL that openURL stored before the window existed.
    if (!mURL.isEmpty())
        loadPage(mURL);
}

bool VNQLWebViewWindowController::openURL(const QUrl& url)
{
    // mURL is set before showWindow, because showing may build the window, and windowDidLoad loads
    // mURL.
    mURL = url;
    const bool wasLoaded = isWindowLoaded();
    showWindow({});
    // A window loaded just now has loaded the URL already.
    return wasLoaded ? loadPage(url) : mWebView && mWebView->source() == url;
}

bool VNQLWebViewWindowController::loadPage(const QUrl& url)
{
    if (!mWebView)
        return false;
    didStartProvisionalLoad(url);
    // Only an existing local file is loaded. Anything else fails before the browser is touched, so
    // the page already shown stays.
    if (!url.isLocalFile() || !QFileInfo(url.toLocalFile()).isFile()) {
        didFailLoad(QStringLiteral("no page at %1").arg(url.toString()));
        return false;
    }
    didCommitLoad(url);
    mWebView->setSource(url);
    // For a local file setSource reads it at once, so an empty document right afterwards counts as
    // a page that could not be read.
    if (mWebView->document()->isEmpty()) {
        didFailLoad(QStringLiteral("page %1 could not be read").arg(url.toString()));
        return false;
    }
    didFinishLoad();
    updateNavigation();
    return true;
}

void VNQLWebViewWindowController::didStartProvisionalLoad(const QUrl& url)
{
    if (mLoadingProgress) {
        // The busy indicator appears as soon as a load starts, even if that load later fails the
        // file check.
        mLoadingProgress->setRange(0, 0);
        mLoadingProgress->setVisible(true);
    }
    RVLog(kInfoEvent, QStringLiteral("starting provisional load of %1").arg(url.toString()));
}

void VNQLWebViewWindowController::didCommitLoad(const QUrl& url)
{
    // The bar is shown on the first commit and hidden again only when the count returns to zero.
    // Worked: commit 0→1, finish 1→0 hides it.
    if (_webBusyCount == 0 && mLoadingProgress) {
        mLoadingProgress->setRange(0, 0);
        mLoadingProgress->setVisible(true);
    }
    ++_webBusyCount;
    RVLog(kInfoEvent, QStringLiteral("committed load for %1").arg(url.toString()));
}

void VNQLWebViewWindowController::didFinishLoad()
{
    // The count never drops below zero, even when finishes outnumber commits.
    if (_webBusyCount > 0)
        --_webBusyCount;
    if (_webBusyCount == 0 && mLoadingProgress)
        mLoadingProgress->setVisible(false);
    RVLog(kInfoEvent, QStringLiteral("finished loading"));
}

// A failed load ends like a finished one, so the indicator never spins on for nothing.
void VNQLWebViewWindowController::didFailLoad(const QString& error)
{
    if (_webBusyCount > 0)
        --_webBusyCount;
    if (_webBusyCount == 0 && mLoadingProgress)
        mLoadingProgress->setVisible(false);
    RVLog(kInfoEvent, QStringLiteral("failed to load, error = %1").arg(error));
}

void VNQLWebViewWindowController::navigationAction(int segment)
{
    if (!mWebView)
        return;
    // 0 is back and 1 is forward; any other value only refreshes the buttons.
    if (segment == 0)
        mWebView->backward();
    else if (segment == 1)
        mWebView->forward();
    updateNavigation();
}

void VNQLWebViewWindowController::homeAction(const QVariant&)
{
    // With no home page set, the Contents button does nothing.
    if (mHomePageURL.isEmpty())
        return;
    QUrl home = mHomePageURL;
    // The guide's folder shows its contents page.
    if (home.isLocalFile() && QFileInfo(home.toLocalFile()).isDir())
        home.setPath(home.path() + (home.path().endsWith(QLatin1Char('/')) ? QString() : QStringLiteral("/"))
                     + QStringLiteral("index.html"));
    mURL = home;
    loadPage(home);
}

void VNQLWebViewWindowController::textSizeAction(int segment)
{
    if (!mWebView)
        return;
    // One zoom step per click, applied to the page's fonts.
    if (segment == 0)
        mWebView->zoomIn(1);
    else if (segment == 1)
        mWebView->zoomOut(1);
}

bool VNQLWebViewWindowController::searchAction(const QVariant&)
{
    if (!mWebView || !mSearchField)
        return false;
    const QString text = mSearchField->text();
    // An empty field searches for nothing.
    if (text.isEmpty())
        return false;
    // find searches forward from the cursor, so pressing Enter again moves to the next match.
    if (mWebView->find(text))
        return true;
    // Wrap around: from the top once more.
    QTextCursor cursor = mWebView->textCursor();
    // After the last match, the cursor goes back to the top for a second search; false only when
    // the text is not on the page.
    cursor.movePosition(QTextCursor::Start);
    mWebView->setTextCursor(cursor);
    return mWebView->find(text);
}

void VNQLWebViewWindowController::openInExternalBrowserAction(const QVariant&)
{
    // mURL includes any anchor followed within the page, so the browser opens at the same place.
    if (!mURL.isEmpty())
        pf::Workspace::shared().openURL(mURL);
}

void VNQLWebViewWindowController::printAction(const QVariant&)
{
    if (!mWebView)
        return;
    // The dialog is modal; cancelling prints nothing. The whole document is printed, not just the
    // part in view.
    QPrinter printer;
    QPrintDialog dialog(&printer, window());
    if (dialog.exec() == QDialog::Accepted)
        mWebView->document()->print(&printer);
}

bool VNQLWebViewWindowController::canGoBack() const
{
    // Both checks answer false until the window is built and mWebView exists.
    return mWebView && mWebView->isBackwardAvailable();
}

bool VNQLWebViewWindowController::canGoForward() const
{
    return mWebView && mWebView->isForwardAvailable();
}

void VNQLWebViewWindowController::updateNavigation()
{
    // The buttons are null until loadWindow runs, so this is harmless to call earlier.
    if (mBackButton)
        mBackButton->setEnabled(canGoBack());
    if (mForwardButton)
        mForwardButton->setEnabled(canGoForward());
}
