/*
 * Wraps a QMessageBox as an alert whose buttons each carry an answer code, kept in two parallel
 * lists, m_buttons and m_answers, that answerOf reads to turn a click into a code. runModal shows
 * the box with exec, while beginSheetModal hands it to Sheet and answers through a completion.
 * Both paths go through beginRun, which refuses a second run or a deleted box and adds an "OK"
 * button when none exists. m_running marks a run in progress, and m_endingSheet tells the
 * destructor to delete the box later rather than at once.
 */
#include "platform/ui/Alert.h"

#include "platform/foundation/Exception.h"
#include "platform/ui/PresentationHook.h"
#include "platform/ui/Sheet.h"

#include <QApplication>
#include <QCheckBox>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

// Exposes the message and informative text as reflective properties, read and written through the
// box.
PF_DEFINE_CLASS_NAMED(pf::Alert, pf::Object, "pf::Alert")
{
    b.property("messageText", &pf::Alert::messageText, &pf::Alert::setMessageText);
    b.property("informativeText", &pf::Alert::informativeText, &pf::Alert::setInformativeText);
}

namespace pf {

namespace {

// title is taken by value so the '&' mnemonic markers can be stripped from a copy: "&Cancel "
// matches, "Cancellation" does not.
bool isCancelTitle(QString title)
{
    title.remove(QLatin1Char('&'));
    return title.trimmed().compare(QStringLiteral("Cancel"), Qt::CaseInsensitive) == 0;
}

} // namespace

Alert::Alert()
{
    // The box has no parent, and the destructor deletes it. m_box is a QPointer, so every accessor
    // checks it in case the box was deleted elsewhere.
    m_box = new QMessageBox;
    m_box->setIcon(QMessageBox::Warning);
    m_box->setTextFormat(Qt::PlainText);
}

Alert::~Alert()
{
    // An alert destroyed while its sheet is showing ends the sheet with the abort response first.
    if (m_box && Sheet::isSheet(m_box))
        Sheet::endSheet(m_box, kModalResponseAbort);
    // Once a sheet has ended, the destructor may be running inside the box's own button signal, so
    // the box is deleted later instead of at once.
    if (m_endingSheet && m_box)
        m_box->deleteLater();
    else
        delete m_box.data();
}

Ref<Alert> Alert::legacy(const QString& messageText, const QString& defaultButton, const QString& alternateButton,
                         const QString& otherButton, const QString& informativeText)
{
    auto alert = std::make_shared<Alert>();
    alert->setMessageText(messageText);
    alert->setInformativeText(informativeText);
    alert->addButton(defaultButton.isEmpty() ? QStringLiteral("OK") : defaultButton, kAlertDefaultReturn);
    if (!alternateButton.isEmpty())
        alert->addButton(alternateButton, kAlertAlternateReturn);
    if (!otherButton.isEmpty())
        alert->addButton(otherButton, kAlertOtherReturn);
    return alert;
}

QString Alert::messageText() const
{
    return m_box ? m_box->text() : QString();
}

void Alert::setMessageText(const QString& text)
{
    if (m_box)
        m_box->setText(text);
}

QString Alert::informativeText() const
{
    return m_box ? m_box->informativeText() : QString();
}

void Alert::setInformativeText(const QString& text)
{
    if (m_box)
        m_box->setInformativeText(text);
}

void Alert::setAlertStyle(AlertStyle style)
{
    m_style = style;
    if (!m_box)
        return;
    switch (style) {
    case AlertStyle::Warning: m_box->setIcon(QMessageBox::Warning); break;
    case AlertStyle::Informational: m_box->setIcon(QMessageBox::Information); break;
    case AlertStyle::Critical: m_box->setIcon(QMessageBox::Critical); break;
    }
}

QPushButton* Alert::addButton(const QString& title)
{
    // The answer counts every button already added, legacy ones included. Example: a legacy alert
    // with two buttons gives the next button 1000 + 2 = 1002.
    return addButton(title, kAlertFirstButtonReturn + int(m_buttons.size()));
}

QPushButton* Alert::addButton(const QString& title, int answer)
{
    auto* button = new QPushButton(title);
    // Roles keep the box from reordering the buttons by kind: the order is the caller's.
    const bool cancel = isCancelTitle(title);
    // QMessageBox::addButton takes ownership of the parentless button.
    m_box->addButton(button, cancel ? QMessageBox::RejectRole : QMessageBox::AcceptRole);
    // Only the first button added becomes the default; a later "Cancel" also becomes the escape
    // button, replacing any earlier one.
    if (m_buttons.isEmpty())
        m_box->setDefaultButton(button);
    if (cancel)
        m_box->setEscapeButton(button);
    m_buttons.append(button);
    m_answers.append(answer);
    return button;
}

QList<QPushButton*> Alert::buttons() const
{
    return m_buttons;
}

int Alert::returnCodeForButton(const QPushButton* button) const
{
    // indexOf needs a non-const pointer. A button that is not in the list (null, or a box closed
    // without a click) answers the modal abort response.
    const auto index = m_buttons.indexOf(const_cast<QPushButton*>(button));
    return index < 0 ? kModalResponseAbort : m_answers.at(index);
}

int Alert::answerOf(const QAbstractButton* clicked) const
{
    // qobject_cast yields null for anything that is not a QPushButton, which then maps to the
    // abort response.
    return returnCodeForButton(qobject_cast<const QPushButton*>(clicked));
}

void Alert::setShowsSuppressionButton(bool shows)
{
    m_showsSuppression = shows;
    // Showing creates the check box on demand; hiding only hides an existing one and never creates
    // it.
    if (shows)
        suppressionButton();
    if (m_suppression)
        m_suppression->setVisible(shows);
}

QCheckBox* Alert::suppressionButton()
{
    if (!m_suppression && m_box) {
        m_suppression = new QCheckBox(QStringLiteral("Do not show this message again"));
        // The box takes ownership of the check box; m_suppression clears itself if the box deletes
        // it.
        m_box->setCheckBox(m_suppression);
        m_suppression->setVisible(m_showsSuppression);
    }
    return m_suppression;
}

bool Alert::isSuppressed() const
{
    return m_suppression && m_suppression->isChecked();
}

QWidget* Alert::window()
{
    return m_box;
}

void Alert::prepare()
{
    // Runs before each showing, so an alert with no buttons gets "OK" (answer 1000), and the check
    // box's visibility matches the current setting.
    if (m_buttons.isEmpty())
        addButton(QStringLiteral("OK"));
    if (m_suppression)
        m_suppression->setVisible(m_showsSuppression);
}

void Alert::beginRun()
{
    if (m_running)
        raise(NSInternalInconsistencyException, QStringLiteral("The alert is already showing"));
    if (!m_box)
        raise(NSInternalInconsistencyException, QStringLiteral("The alert's window is gone"));
    prepare();
}

int Alert::runModal()
{
    beginRun();
    m_running = true;
    // Clears m_running on every way out of runModal.
    struct Running {
        bool& flag;
        ~Running() { flag = false; }
    } running{m_running};
    m_box->setWindowModality(Qt::ApplicationModal);
    PresentationHook::presented(m_box);
    m_box->exec();
    // The box is checked again because it may have been deleted during exec's event loop.
    return m_box ? answerOf(m_box->clickedButton()) : kModalResponseAbort;
}

void Alert::beginSheetModal(QWidget* window, std::function<void(int returnCode)> completion)
{
    // With no window, the modal run completes before the completion is called, synchronously and
    // in the same order.
    if (!window) {
        const int code = runModal();
        if (completion)
            completion(code);
        return;
    }
    beginRun();
    m_running = true;
    // Keeps the alert alive until it has answered, as the caller may drop it at once.
    Ref<Object> keep = weak_from_this().lock();
    QPointer<QMessageBox> box = m_box;
    auto clicked = std::make_shared<QMetaObject::Connection>();
    *clicked = QObject::connect(m_box, &QMessageBox::buttonClicked, m_box,
                                [this, box](QAbstractButton* button) { Sheet::endSheet(box, answerOf(button)); });
    Sheet::beginSheet(m_box, window, [this, keep, clicked, completion = std::move(completion)](int code) mutable {
        QObject::disconnect(*clicked);
        m_running = false;
        // This runs inside the box's own button signal, which goes on to close the box: whatever
        // lets go of the alert last may do so before the signal returns (here, or as the sheet's
        // record drops a completion that holds the alert), so from now on the box is deleted
        // later.
        m_endingSheet = true;
        if (completion)
            completion(code);
        // Dropping the last reference can destroy the alert here, so nothing after this line may
        // touch the alert.
        keep.reset();
    });
}

void Alert::beginSheetModal(QWidget* window, Reflective* delegate, const QString& didEndSelector,
                            const QVariant& contextInfo)
{
    std::function<void(int)> completion;
    if (delegate && !didEndSelector.isEmpty()) {
        // The delegate is held as a raw pointer, so its liveness token is checked before it is
        // called. The alert is held weakly, and the delegate receives null if the alert is already
        // gone.
        std::weak_ptr<void> alive = delegate->livenessToken();
        std::weak_ptr<Object> self = weak_from_this();
        completion = [alive, self, delegate, didEndSelector, contextInfo](int code) {
            if (alive.expired())
                return;
            delegate->perform(didEndSelector, {toVariant(self.lock()), code, contextInfo});
        };
    }
    beginSheetModal(window, std::move(completion));
}

} // namespace pf
