/*
 * Drives one progress row: a prompt, a bar counting in thousandths, an optional Stop button, a
 * foldable time-remaining line and an auxiliary line. Setters may be called from any thread. Each
 * one stores its value, either atomically or under m_mutex, and queues an apply step to the main
 * thread. That step touches widgets only once view() has built them, and view() itself applies all
 * the stored state in one go. setProgressFraction also decides, at most once per view, to show the
 * controller's window, and it pumps the modal session on the main thread. beginModalProgress gives
 * a view without a controller a private one, and endProgress detaches the view and releases that
 * controller.
 */
#include "widgets/RVProgressViewController.h"

#include "platform/foundation/ClassBuilder.h"
#include "platform/foundation/Exception.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Variant.h"
#include "widgets/RVProgressController.h"
#include "widgets/RVProgressDelegate.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

PF_DEFINE_CLASS(RVProgressViewController, pf::Object)
{
    // Registers both button actions by selector for the reflective class interface.
    b.method("cancelButtonAction:", &RVProgressViewController::cancelButtonAction);
    b.method("showHideTimeButtonAction:", &RVProgressViewController::showHideTimeButtonAction);
}

namespace {

// The bar counts in thousandths.
constexpr int kBarSteps = 1000;

QString tr(const char* text)
{
    // Translates under this class's context, so all of its strings are grouped together.
    return QCoreApplication::translate("RVProgressViewController", text);
}

} // namespace

// Estimates are measured from construction, not from the first reported fraction.
RVProgressViewController::RVProgressViewController() : m_startTime(RVProgressController::now())
{
}

RVProgressViewController::~RVProgressViewController()
{
    // deleteLater leaves the widget's deletion to the event loop of its thread.
    if (m_view)
        m_view->deleteLater();
}

QString RVProgressViewController::stringWithEstimatedTimeRemaining(double t)
{
    // -1 marks "no estimate"; any negative, infinite or NaN value reads the same way.
    if (t == -1.0 || !std::isfinite(t) || t < 0.0)
        return tr("calculating...");
    const double m = t / 60.0;
    // Values under two seconds, for example 1.7, read "about a second".
    if (m < 1.5 && t < 2.0)
        return tr("about a second");
    if (t <= 12.0)
        return tr("about %1 seconds").arg(int(std::lround(t)));
    if (t < 25.0)
        return tr("about 20 seconds");
    if (t < 35.0)
        return tr("about 30 seconds");
    if (t < 55.0)
        return tr("less than a minute");
    // From 55 seconds up to 90 seconds, where m is below 1.5, the text reads "about a minute".
    if (m < 1.5)
        return tr("about a minute");
    // Example: 600 s gives m = 10 and reads "about 10 minutes"; from 50 up to 70 minutes the text
    // reads "about an hour".
    if (m < 50.0)
        return tr("about %1 minutes").arg(int(std::lround(m)));
    if (m < 70.0)
        return tr("about an hour");
    // Rounded as a whole first, so the minutes never read 60.
    const long long totalMinutes = std::llround(m);
    // Example: 7190 s gives m ≈ 119.83, which rounds to 120 and reads "about 2 hours, 0 minutes".
    return tr("about %1 hours, %2 minutes").arg(totalMinutes / 60).arg(totalMinutes % 60);
}

QWidget* RVProgressViewController::view()
{
    if (m_view)
        return m_view;
    // Built on the first call; every later call returns the same widget.
    auto* view = new QWidget;
    view->setObjectName(QStringLiteral("RVProgressView"));
    auto* column = new QVBoxLayout(view);
    column->setContentsMargins(20, 10, 20, 8);
    column->setSpacing(4);

    m_promptField = new QLabel(view);
    m_promptField->setObjectName(QStringLiteral("prompt"));
    column->addWidget(m_promptField);

    auto* barRow = new QHBoxLayout;
    // The bar ends 16 points before the cancel button, or runs on to its edge without it.
    barRow->setSpacing(16);
    m_bar = new QProgressBar(view);
    // The bar counts in kBarSteps: for example, a fraction of 0.4567 shows as 457.
    m_bar->setRange(0, kBarSteps);
    m_bar->setTextVisible(false);
    barRow->addWidget(m_bar, 1);
    // The button is always created; applyCancellable shows or hides it.
    m_cancelButton = new QPushButton(tr("Stop"), view);
    m_cancelButton->setObjectName(QStringLiteral("cancel"));
    barRow->addWidget(m_cancelButton);
    column->addLayout(barRow);

    auto* timeRow = new QHBoxLayout;
    m_showHideTimeButton = new QPushButton(view);
    m_showHideTimeButton->setObjectName(QStringLiteral("showHideTime"));
    m_showHideTimeButton->setCheckable(true);
    m_showHideTimeButton->setFlat(true);
    // The right-pointing triangle marks the folded state; applyTimeRemainingHidden swaps in the
    // down-pointing one when the rows open.
    m_showHideTimeButton->setText(QStringLiteral("\u25B8"));
    timeRow->addWidget(m_showHideTimeButton);
    m_timeLabel = new QLabel(tr("Time remaining:"), view);
    timeRow->addWidget(m_timeLabel);
    m_timeField = new QLabel(stringWithEstimatedTimeRemaining(-1.0), view);
    m_timeField->setObjectName(QStringLiteral("timeRemaining"));
    timeRow->addWidget(m_timeField, 1);
    column->addLayout(timeRow);

    m_auxiliaryField = new QLabel(view);
    m_auxiliaryField->setObjectName(QStringLiteral("auxiliary"));
    column->addWidget(m_auxiliaryField);

    // Stored before the apply steps below, because applyTimeRemainingHidden and queued changes
    // check m_view.
    m_view = view;
    std::weak_ptr<void> alive = livenessToken();
    QObject::connect(m_cancelButton, &QPushButton::clicked, view, [this, alive] {
        if (!alive.expired())
            cancelButtonAction();
    });
    // Checked means shown, so the toggle's state is inverted into the hidden flag.
    QObject::connect(m_showHideTimeButton, &QPushButton::toggled, view, [this, alive](bool on) {
        if (!alive.expired())
            setTimeRemainingHidden(!on);
    });

    {
        // The texts are read under the lock, since other threads may be writing them.
        std::lock_guard lock(m_mutex);
        m_promptField->setText(m_prompt);
        m_auxiliaryField->setText(m_auxiliary);
    }
    // Applying the stored state here covers changes whose queued steps ran, and were skipped,
    // before the view existed.
    applyFraction(m_fraction.load());
    applyCancellable();
    applyIndeterminate();
    applyTimeRemainingHidden();
    return view;
}

void RVProgressViewController::onMainThread(std::function<void(RVProgressViewController&)> change)
{
    std::weak_ptr<void> alive = livenessToken();
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return;
    QMetaObject::invokeMethod(
        app,
        [this, alive, change = std::move(change)] {
            // A change that arrives before the view is built is dropped; view() applies the stored
            // state instead.
            if (!alive.expired() && m_view)
                change(*this);
        },
        Qt::QueuedConnection);
}

bool RVProgressViewController::setProgressFraction(double fraction)
{
    pf::Ref<RVProgressController> controller = progressController();
    // Raises when the view has no controller, whether it was never added or has already been
    // removed.
    if (!controller)
        pf::raise(pf::NSInternalInconsistencyException,
                  QStringLiteral("progress can't be used without a parent window controller"));
    // A non-finite fraction is stored as 0, so estimates stay finite; applyFraction sanitises the
    // queued value on its own.
    m_fraction.store(std::isfinite(fraction) ? fraction : 0.0);
    onMainThread([fraction](RVProgressViewController& self) { self.applyFraction(fraction); });

    // The decision is taken under the lock, the showing after it is released.
    bool show = false;
    {
        std::lock_guard lock(m_mutex);
        // m_hasShown limits showing to once per view, and the lock keeps two threads from both
        // deciding to show.
        if (!m_hasShown && controller->shouldShowDeferred()) {
            m_hasShown = true;
            show = true;
        }
    }
    if (show) {
        std::weak_ptr<void> alive = controller->livenessToken();
        RVProgressController* raw = controller.get();
        // On the main thread the window shows at once; from other threads the show is queued with
        // a raw pointer guarded by the controller's liveness token.
        if (pf::RunLoop::isMainThread())
            raw->showWindowNow();
        else if (QCoreApplication* app = QCoreApplication::instance())
            QMetaObject::invokeMethod(
                app,
                [raw, alive] {
                    if (!alive.expired())
                        raw->showWindowNow();
                },
                Qt::QueuedConnection);
    }
    // The modal session is pumped only from the main thread, once for each update.
    if (pf::RunLoop::isMainThread())
        controller->handleModalEvents();
    // True asks the caller to stop, and only a cancellable view whose Stop was pressed answers
    // true.
    return isCancellable() && isCancelled();
}

void RVProgressViewController::applyFraction(double fraction)
{
    if (!m_bar)
        return;
    // While the bar is indeterminate its value is left alone; the time text still updates and
    // reads "calculating...", since the estimate is then -1.
    if (!isIndeterminate())
        m_bar->setValue(int(std::lround(std::clamp(std::isfinite(fraction) ? fraction : 0.0, 0.0, 1.0) * kBarSteps)));
    m_timeField->setText(stringWithEstimatedTimeRemaining(estimatedTimeRemaining()));
}

void RVProgressViewController::setPromptString(const QString& prompt)
{
    {
        std::lock_guard lock(m_mutex);
        m_prompt = prompt;
    }
    onMainThread([prompt](RVProgressViewController& self) { self.m_promptField->setText(prompt); });
}

QString RVProgressViewController::promptString() const
{
    std::lock_guard lock(m_mutex);
    return m_prompt;
}

void RVProgressViewController::setAuxiliaryString(const QString& text)
{
    {
        std::lock_guard lock(m_mutex);
        m_auxiliary = text;
    }
    onMainThread([text](RVProgressViewController& self) { self.m_auxiliaryField->setText(text); });
}

QString RVProgressViewController::auxiliaryString() const
{
    std::lock_guard lock(m_mutex);
    return m_auxiliary;
}

void RVProgressViewController::setCancellable(bool cancellable)
{
    // exchange returns the previous value, so setting an unchanged value queues nothing.
    if (m_cancellable.exchange(cancellable) == cancellable)
        return;
    onMainThread([](RVProgressViewController& self) { self.applyCancellable(); });
}

void RVProgressViewController::applyCancellable()
{
    if (m_cancelButton)
        m_cancelButton->setVisible(isCancellable());
}

void RVProgressViewController::setIndeterminate(bool indeterminate)
{
    if (m_indeterminate.exchange(indeterminate) == indeterminate)
        return;
    onMainThread([](RVProgressViewController& self) { self.applyIndeterminate(); });
}

void RVProgressViewController::applyIndeterminate()
{
    if (!m_bar)
        return;
    // A range of 0 to 0 is Qt's busy indicator.
    if (isIndeterminate()) {
        m_bar->setRange(0, 0);
    } else {
        m_bar->setRange(0, kBarSteps);
        applyFraction(m_fraction.load());
    }
}

void RVProgressViewController::setTimeRemainingHidden(bool hidden)
{
    if (m_timeRemainingHidden.exchange(hidden) == hidden)
        return;
    // Folding changes the row's height, so the controller stacks its views again afterwards.
    onMainThread([](RVProgressViewController& self) {
        self.applyTimeRemainingHidden();
        if (pf::Ref<RVProgressController> controller = self.progressController())
            controller->layoutProgressViews();
    });
}

void RVProgressViewController::applyTimeRemainingHidden()
{
    if (!m_view)
        return;
    const bool hidden = isTimeRemainingHidden();
    m_timeLabel->setHidden(hidden);
    m_timeField->setHidden(hidden);
    m_auxiliaryField->setHidden(hidden);
    // Blocks the toggled signal while the check state is set, so the handler connected in view()
    // does not call back into setTimeRemainingHidden.
    const QSignalBlocker quiet(m_showHideTimeButton.data());
    m_showHideTimeButton->setChecked(!hidden);
    m_showHideTimeButton->setText(hidden ? QStringLiteral("\u25B8") : QStringLiteral("\u25BE"));
    // layoutProgressViews stacks the rows by these fixed heights.
    m_view->setFixedHeight(hidden ? kHeightWithoutTime : kHeightWithTime);
}

void RVProgressViewController::beginModalProgress(bool modal)
{
    // An empty identifier raises, since the controller finds and removes views by identifier.
    if (identifier().isEmpty())
        pf::raise(pf::NSInternalInconsistencyException,
                  QStringLiteral("you must set a valid identifier before calling -beginProgress"));
    pf::Ref<RVProgressController> controller = progressController();
    if (!controller) {
        // A view without a controller gets a private one, kept alive by m_ownController until
        // endProgress.
        controller = std::make_shared<RVProgressController>();
        {
            std::lock_guard lock(m_mutex);
            m_ownController = controller;
        }
        setProgressController(controller);
        pf::Ref<RVProgressViewController> self = ref<RVProgressViewController>();
        // The view is added on the main thread while this thread waits.
        RVProgressController::runOnMainThreadAndWait([controller, self] { controller->addProgressView(self); });
    }
    // The modal request is honoured only when this call is made on the main thread.
    if (modal && pf::RunLoop::isMainThread())
        controller->setRequiresModalSession(true);
}

void RVProgressViewController::endProgress()
{
    // The delegate is cleared first, so any later poll skips this view.
    setDelegate(nullptr);
    pf::Ref<RVProgressController> controller = progressController();
    if (controller)
        controller->removeProgressViewWithIdentifier(identifier());
    pf::Ref<RVProgressController> own;
    {
        std::lock_guard lock(m_mutex);
        // Moved out under the lock, which leaves the member empty, so a second endProgress finds
        // no controller to release.
        own = std::move(m_ownController);
    }
    // A private controller goes once the removal queued above has run.
    if (own && QCoreApplication::instance())
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [own] {}, Qt::QueuedConnection);
}

double RVProgressViewController::estimatedTimeRemaining() const
{
    if (isIndeterminate())
        return -1.0;
    const double elapsed = RVProgressController::now() - m_startTime;
    const double f = m_fraction.load();
    // An estimate needs 0.1 s of elapsed time and at least 2.5 % done; the negated comparison also
    // rejects a NaN fraction.
    if (elapsed < 0.1 || !(f >= 0.025))
        return -1.0;
    // Example: 20 s elapsed at a fraction of 0.25 gives 20 × 0.75 / 0.25 = 60 s remaining.
    return elapsed * (1.0 - f) / f;
}

void RVProgressViewController::cancelButtonAction(const QVariant&)
{
    // Only sets the flag; it takes effect through setProgressFraction's answer or at the next
    // poll.
    m_cancelled.store(true);
}

void RVProgressViewController::showHideTimeButtonAction(const QVariant& sender)
{
    // The sender's truth value is the button's checked state, and checked means the time rows are
    // shown.
    setTimeRemainingHidden(!pf::variantToBool(sender));
}

QString RVProgressViewController::identifier() const
{
    std::lock_guard lock(m_mutex);
    return m_identifier;
}

void RVProgressViewController::setIdentifier(const QString& identifier)
{
    std::lock_guard lock(m_mutex);
    m_identifier = identifier;
}

pf::Ref<RVProgressController> RVProgressViewController::progressController() const
{
    std::lock_guard lock(m_mutex);
    return m_controller.lock();
}

void RVProgressViewController::setProgressController(const pf::Ref<RVProgressController>& controller)
{
    std::lock_guard lock(m_mutex);
    m_controller = controller;
}

RVProgressDelegate* RVProgressViewController::delegate() const
{
    // The cached interface pointer is handed out only while the weak delegate is still alive.
    return m_delegate.expired() ? nullptr : m_delegateInterface;
}

void RVProgressViewController::setDelegate(const pf::Ref<pf::Object>& delegate)
{
    m_delegate = delegate;
    // The cast is cached next to the weak reference; an object without the interface leaves it
    // null.
    m_delegateInterface = dynamic_cast<RVProgressDelegate*>(delegate.get());
}

QString RVProgressViewController::description() const
{
    // Shows the view's address in hexadecimal, or "(nil)" before the view is built.
    return QStringLiteral("%1 id=%2, view=%3")
        .arg(pf::Object::description(), identifier(),
             m_view ? QStringLiteral("0x%1").arg(quintptr(m_view.data()), 0, 16) : QStringLiteral("(nil)"));
}
