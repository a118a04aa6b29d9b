/*
 * Keeps one floating panel whose host view stacks one progress view controller per identifier, in
 * the order they were added, and resizes the panel to fit them. Views are made by identifier or
 * per delegate. A timer polls delegate views for their fraction and ends the views that finish or
 * are cancelled. showWindowNow shows the window as a sheet on a parent, a free panel or a modal
 * session. Removing the last view hides the window and stops polling. Widget work is carried to
 * the main thread, either waiting or queued, and each queued block or signal handler first checks
 * a liveness token, so it does nothing once the controller is gone.
 */
#include "widgets/RVProgressController.h"

#include "platform/foundation/ClassBuilder.h"
#include "platform/foundation/Exception.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/ModalSession.h"
#include "platform/ui/Panel.h"
#include "platform/ui/Sheet.h"
#include "widgets/RVProgressBackgroundView.h"
#include "widgets/RVProgressDelegate.h"
#include "widgets/RVProgressViewController.h"

#include <QCoreApplication>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

#include <chrono>

PF_DEFINE_CLASS(RVProgressController, pf::Object)
{
    // Registers both actions by selector so they can be sent through the reflective class
    // interface.
    b.method("stopButtonAction:", &RVProgressController::stopButtonAction);
    b.method("cancelOperation:", &RVProgressController::cancelOperation);
}

namespace {

constexpr int kWindowWidth = 420;

} // namespace

RVProgressController::RVProgressController()
{
    // addProgressView resets this again when the first view arrives; until then it marks the
    // controller's creation.
    m_startTime.store(now());
}

RVProgressController::~RVProgressController()
{
    // Released through deleteLater, which leaves the deletion to the event loop of the object's
    // thread.
    if (m_pollTimer)
        m_pollTimer->deleteLater();
    // The modal session is dropped before the window it runs on.
    m_modalSession.reset();
    if (m_window)
        m_window->deleteLater();
}

pf::Ref<RVProgressController> RVProgressController::sharedProgress()
{
    // A function-local static, so concurrent first calls still create exactly one controller.
    static const pf::Ref<RVProgressController> shared = std::make_shared<RVProgressController>();
    return shared;
}

double RVProgressController::now()
{
    using namespace std::chrono;
    // Only differences between these values mean anything: the epoch is arbitrary, but a steady
    // clock never goes backwards.
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void RVProgressController::runOnMainThreadAndWait(const std::function<void()>& work)
{
    // Without an application object there is no event loop to carry the work, so it runs inline on
    // the calling thread.
    if (pf::RunLoop::isMainThread() || !QCoreApplication::instance()) {
        work();
        return;
    }
    // BlockingQueuedConnection stalls this thread until the main thread has run the work, so any
    // lock held here that the main thread needs would deadlock both threads.
    QMetaObject::invokeMethod(QCoreApplication::instance(), work, Qt::BlockingQueuedConnection);
}

// Views ---------------------------------------------------------------------------------------

QString RVProgressController::identifierForDelegate(const pf::Ref<pf::Object>& delegate)
{
    // Each lookup also prunes entries whose delegate has been released, so the list holds only
    // live delegates.
    for (auto it = m_delegateIdentifiers.begin(); it != m_delegateIdentifiers.end();) {
        const pf::Ref<pf::Object> known = it->first.lock();
        if (!known) {
            it = m_delegateIdentifiers.erase(it);
            continue;
        }
        if (known == delegate)
            return it->second;
        ++it;
    }
    // Serials start at 1 and only grow, so the first delegate gets "pr_del_1" and the next
    // "pr_del_2"; no identifier is handed out twice.
    const QString identifier = QStringLiteral("pr_del_%1").arg(m_nextDelegateSerial++);
    m_delegateIdentifiers.append({delegate, identifier});
    return identifier;
}

pf::Ref<RVProgressViewController> RVProgressController::progressViewForDelegate(const pf::Ref<pf::Object>& delegate)
{
    // Checked before any main-thread work, so a wrong delegate raises on the caller's own thread.
    if (!dynamic_cast<RVProgressDelegate*>(delegate.get()))
        pf::raise(pf::NSInternalInconsistencyException,
                  QStringLiteral("delegate does not implement the RVProgressDelegate protocol"));
    pf::Ref<RVProgressViewController> view;
    // All four steps run on the main thread while the caller waits; startPolling does nothing if a
    // timer already exists.
    runOnMainThreadAndWait([&] {
        view = findOrMake(identifierForDelegate(delegate));
        view->setDelegate(delegate);
        view->beginProgress();
        startPolling();
    });
    return view;
}

pf::Ref<RVProgressViewController> RVProgressController::progressViewWithIdentifier(const QString& identifier)
{
    pf::Ref<RVProgressViewController> view;
    runOnMainThreadAndWait([&] { view = findOrMake(identifier); });
    return view;
}

pf::Ref<RVProgressViewController> RVProgressController::findOrMake(const QString& identifier)
{
    // An identifier that is already present returns the same view, so repeated calls share it.
    if (pf::Ref<RVProgressViewController> existing = m_viewControllers.value(identifier))
        return existing;
    auto view = std::make_shared<RVProgressViewController>();
    view->setIdentifier(identifier);
    addProgressView(view);
    return view;
}

void RVProgressController::removeProgressViewWithIdentifier(const QString& identifier)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return;
    // Queued without waiting, so a view that ends itself inside pollDelegates is removed after
    // that pass finishes.
    std::weak_ptr<void> alive = livenessToken();
    QMetaObject::invokeMethod(
        app,
        [this, alive, identifier] {
            if (!alive.expired())
                removeProgressView(identifier);
        },
        Qt::QueuedConnection);
}

void RVProgressController::addProgressView(const pf::Ref<RVProgressViewController>& view)
{
    // A null view or a duplicate identifier is ignored, so no view is ever stacked twice.
    if (!view || m_viewControllers.contains(view->identifier()))
        return;
    // Called only to create the panel and host view on first use.
    hostView();
    // The first view of an empty stack restarts the deferral clock, so shouldShowDeferred measures
    // from the moment work began.
    if (m_ordered.isEmpty())
        m_startTime.store(now());
    // The view keeps the controller only weakly (setProgressController stores to a weak pointer),
    // so ownership runs from the controller's map to the view.
    view->setProgressController(ref<RVProgressController>());
    m_viewControllers.insert(view->identifier(), view);
    m_ordered.append(view);
    QWidget* widget = view->view();
    widget->setParent(m_hostView);
    widget->show();
    layoutProgressViews();
}

void RVProgressController::removeProgressView(const QString& identifier)
{
    pf::Ref<RVProgressViewController> view = m_viewControllers.take(identifier);
    if (!view)
        return;
    // Detached first, so a poll already in progress sees progressController() return null and
    // stops feeding this view.
    view->setProgressController(nullptr);
    m_ordered.removeAll(view);
    // isViewLoaded avoids building a widget only to take it down again.
    if (view->isViewLoaded()) {
        view->view()->hide();
        view->view()->setParent(nullptr);
    }
    // The last view's removal hides the window and stops polling; otherwise the remaining views
    // close up.
    if (m_ordered.isEmpty())
        hideProgress();
    else
        layoutProgressViews();
}

void RVProgressController::layoutProgressViews()
{
    if (!m_hostView)
        return;
    // Example: views of 90 and 60 points give a total of 150; the first is placed at y 60 so its
    // bottom is at 150, and the second at y 0.
    int total = 0;
    for (const auto& view : m_ordered)
        total += view->view()->height();
    // The first view sits at the bottom, later ones stack above it.
    int bottom = total;
    const int width = m_window->width();
    for (const auto& view : m_ordered) {
        QWidget* widget = view->view();
        bottom -= widget->height();
        widget->setGeometry(0, bottom, width, widget->height());
    }
    // Resizing keeps the top edge where it was.
    m_window->setFixedSize(width, std::max(total, 1));
    m_hostView->update();
}

// Window --------------------------------------------------------------------------------------

pf::Panel* RVProgressController::window()
{
    if (m_window)
        return m_window;
    // Built once: a floating panel hosting an RVProgressBackgroundView, sized for a single view
    // with its time rows showing.
    auto* panel = new pf::Panel;
    panel->setFloatingPanel(true);
    panel->setWindowTitle(QCoreApplication::translate("RVProgressController", "Progress"));
    auto* host = new RVProgressBackgroundView;
    panel->setContentView(host);
    panel->resize(kWindowWidth, RVProgressViewController::kHeightWithTime);
    // Escape pressed in the panel reaches cancelOperation, which cancels every cancellable view.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), panel);
    std::weak_ptr<void> alive = livenessToken();
    QObject::connect(escape, &QShortcut::activated, panel, [this, alive] {
        if (!alive.expired())
            cancelOperation();
    });
    m_window = panel;
    m_hostView = host;
    return panel;
}

QWidget* RVProgressController::hostView()
{
    // Called only so the host view exists before it is returned.
    window();
    return m_hostView;
}

void RVProgressController::setTitle(const QString& title)
{
    std::weak_ptr<void> alive = livenessToken();
    // Runs on the main thread and creates the window first if it does not exist yet.
    runOnMainThreadAndWait([&] { window()->setWindowTitle(title); });
}

void RVProgressController::showOnParent(QWidget* parent)
{
    // As a QPointer it becomes null if the parent is destroyed, and showWindowNow then falls back
    // to a free panel or a modal session.
    m_parentWindow = parent;
    // With display deferred, showing is left to the views: setProgressFraction asks
    // shouldShowDeferred and shows the window once that answers true.
    if (!defersDisplay()) {
        std::weak_ptr<void> alive = livenessToken();
        if (QCoreApplication* app = QCoreApplication::instance())
            QMetaObject::invokeMethod(
                app,
                [this, alive] {
                    if (!alive.expired())
                        showWindowNow();
                },
                Qt::QueuedConnection);
    }
}

bool RVProgressController::shouldShowDeferred() const
{
    if (m_windowVisible.load())
        return false;
    if (!defersDisplay())
        return true;
    // Example: the first view is added at 100.0 s with deferral on; the answer is false at 100.4 s
    // and true at 100.6 s.
    return now() - m_startTime.load() > kDeferralSeconds;
}

void RVProgressController::showWindowNow()
{
    // Work that ended before its showing came round leaves nothing to show.
    if (m_ordered.isEmpty())
        return;
    pf::Panel* panel = window();
    if (!panel)
        pf::raise(pf::NSInternalInconsistencyException, QStringLiteral("window not ready"));
    if (m_parentWindow) {
        // m_sheetShown stops a second sheet from being begun; the sheet's completion handler
        // clears it again.
        if (!m_sheetShown) {
            m_sheetShown = true;
            std::weak_ptr<void> alive = livenessToken();
            pf::Sheet::beginSheet(panel, m_parentWindow, [this, alive](int) {
                if (!alive.expired())
                    m_sheetShown = false;
            });
        }
    } else if (!requiresModalSession()) {
        // Centred only when hidden, so a visible panel the user has moved stays where it is.
        if (!panel->isVisible())
            panel->center();
        panel->show();
        panel->raise();
        panel->activateWindow();
    } else if (!m_modalSession) {
        panel->show();
        m_modalSession = std::make_unique<pf::ModalSession>(panel);
    }
    m_windowVisible.store(true);
}

void RVProgressController::hideProgress()
{
    stopPolling();
    if (m_window) {
        // A sheet is ended through the sheet machinery, otherwise a running modal session is
        // stopped; either way the session is dropped and the panel hidden.
        if (m_sheetShown)
            pf::Sheet::endSheet(m_window);
        else if (m_modalSession)
            m_modalSession->stop(pf::kModalResponseStop);
        m_modalSession.reset();
        m_window->hide();
    }
    m_windowVisible.store(false);
}

void RVProgressController::handleModalEvents()
{
    if (!requiresModalSession() || !m_modalSession)
        return;
    // Any answer other than continue, such as the stop sent by stopButtonAction, sets the shared
    // flag that setCurrentValue reports.
    if (m_modalSession->run() != pf::kModalResponseContinue)
        m_shouldCancelOrStop.store(true);
}

// Polling -------------------------------------------------------------------------------------

bool RVProgressController::isPolling() const
{
    // The QPointer makes this false once the timer has been deleted.
    return m_pollTimer && m_pollTimer->isActive();
}

void RVProgressController::startPolling()
{
    // A call while a timer already exists does nothing.
    if (m_pollTimer)
        return;
    auto* timer = new QTimer;
    timer->setInterval(kPollIntervalMs);
    timer->setTimerType(Qt::PreciseTimer);
    std::weak_ptr<void> alive = livenessToken();
    // The timer is also the connection's context, so deleting the timer disconnects this handler.
    QObject::connect(timer, &QTimer::timeout, timer, [this, alive] {
        if (!alive.expired())
            pollDelegates();
    });
    m_pollTimer = timer;
    timer->start();
    // The first poll comes at once, as a timer fired now would.
    QMetaObject::invokeMethod(
        timer,
        [this, alive] {
            // The m_pollTimer check means a poll queued before stopPolling ran does nothing.
            if (!alive.expired() && m_pollTimer)
                pollDelegates();
        },
        Qt::QueuedConnection);
}

void RVProgressController::stopPolling()
{
    if (m_pollTimer) {
        m_pollTimer->stop();
        m_pollTimer->deleteLater();
    }
    // Nulled unconditionally: the stopped timer lives on until the event loop deletes it, but it
    // no longer fires.
    m_pollTimer = nullptr;
}

void RVProgressController::pollDelegates()
{
    // A delegate may end its view, or others, while it is asked.
    const QList<pf::Ref<RVProgressViewController>> views = m_ordered;
    for (const auto& view : views) {
        RVProgressDelegate* delegate = view->delegate();
        if (!delegate)
            continue;
        // The view holds its delegate only weakly, so this strong reference keeps the delegate
        // alive through the call.
        const pf::Ref<pf::Object> keep = view->delegateObject();
        // Cancellation counts only for a cancellable view, and the delegate learns of it through
        // the second argument.
        const bool cancel = view->isCancelled() && view->isCancellable();
        const double fraction = delegate->progressFractionForProgress(*view, cancel);
        // A cancelled or finished view ends now; otherwise the fraction is shown, and a cancelled
        // answer from setProgressFraction ends it too. The progressController check skips a view
        // detached earlier in the same pass.
        if (cancel || fraction >= 1.0)
            view->endProgress();
        else if (view->progressController() && view->setProgressFraction(fraction))
            view->endProgress();
    }
}

// Default view and actions ---------------------------------------------------------------------

void RVProgressController::setPromptString(const QString& prompt)
{
    defaultProgress()->setPromptString(prompt);
}

void RVProgressController::setButtonTitle(const QString& title)
{
    // The title's text is not used here; only whether the string is null decides.
    defaultProgress()->setCancellable(!title.isNull());
}

void RVProgressController::setButtonHidden(bool hidden)
{
    defaultProgress()->setCancellable(!hidden);
}

void RVProgressController::setProgressBarIndeterminate(bool indeterminate)
{
    defaultProgress()->setIndeterminate(indeterminate);
}

void RVProgressController::setTimeEstimateHidden(bool hidden)
{
    defaultProgress()->setTimeRemainingHidden(hidden);
}

void RVProgressController::setAdditionalInfoString(const QString& text)
{
    defaultProgress()->setAuxiliaryString(text);
}

bool RVProgressController::setCurrentValue(qint64 value)
{
    const qint64 maximum = maximumValue();
    // Example: maximum 200 and value 50 give 0.25; a maximum of zero or less gives 0 instead of
    // dividing.
    const double fraction = maximum > 0 ? double(value) / double(maximum) : 0.0;
    // The flag is or-ed with its old value and written back, so once set, a later call never
    // clears it.
    const bool stop = defaultProgress()->setProgressFraction(fraction) || m_shouldCancelOrStop.load();
    m_shouldCancelOrStop.store(stop);
    return stop;
}

double RVProgressController::estimatedTimeRemaining() const
{
    // Starting at -1 means that an empty list, or views that all answer -1, reads as
    // "calculating...".
    double largest = -1.0;
    for (const auto& view : m_ordered)
        largest = std::max(largest, view->estimatedTimeRemaining());
    return largest;
}

QString RVProgressController::estimatedTimeString() const
{
    return RVProgressViewController::stringWithEstimatedTimeRemaining(estimatedTimeRemaining());
}

void RVProgressController::stopButtonAction(const QVariant&)
{
    // Stops the modal session only for a free-standing window; a sheet is left to end through
    // hideProgress.
    if (!m_parentWindow && requiresModalSession() && m_modalSession)
        m_modalSession->stop(pf::kModalResponseStop);
    m_shouldCancelOrStop.store(true);
}

void RVProgressController::cancelOperation(const QVariant&)
{
    // Cancelling only marks each view; a delegate view is then ended at the next poll.
    for (const auto& view : QList<pf::Ref<RVProgressViewController>>(m_ordered))
        if (view->isCancellable())
            view->cancelButtonAction();
}
