/*
 * Builds the feedback form once, on first show, and keeps one shared controller for it. On Send
 * the form's text becomes a mailto link that the workspace opens in the user's mail program.
 * makeWindow enables the Send button only while the message has non-blank text, and its accepted
 * signal calls send, hiding the dialog only when the link was opened. The dialog and its fields
 * are held through QPointers, so each reads null once its widget has been destroyed.
 */
#include "frameworks/feedback/DMFeedbackController.h"

#include "platform/ui/Application.h"
#include "platform/ui/Workspace.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QUrlQuery>
#include <QVBoxLayout>

PF_DEFINE_CLASS(DMFeedbackController, pf::Object)
{
}

pf::Ref<DMFeedbackController> DMFeedbackController::sharedController()
{
    // The function-local static makes one controller on the first call and keeps it alive until
    // exit.
    static const pf::Ref<DMFeedbackController> shared = std::make_shared<DMFeedbackController>();
    return shared;
}

DMFeedbackController::~DMFeedbackController()
{
    // The dialog is made without a parent, so nothing else deletes it; its child fields go with
    // it. If it is already gone, QPointer reads null and deleting null does nothing.
    delete m_window.data();
}

QUrl DMFeedbackController::mailURLForMessage(const QString& replyAddress, const QString& message,
                                             const QString& productName)
{
    QUrl url;
    url.setScheme(QStringLiteral("mailto"));
    // The path of a mailto URL is the recipient address.
    url.setPath(kFeedbackAddress);
    QString body = message.trimmed();
    // Both texts are trimmed, and a reply address of only spaces adds no reply line: message "  Hi
    // \n" with reply "   " gives the body "Hi".
    if (!replyAddress.trimmed().isEmpty())
        body += QStringLiteral("\n\nReply to: ") + replyAddress.trimmed();
    QUrlQuery query;
    // The subject is the translated "%1 Feedback" with the product name filled in.
    query.addQueryItem(QStringLiteral("subject"), QUrl::toPercentEncoding(QObject::tr("%1 Feedback").arg(productName)));
    query.addQueryItem(QStringLiteral("body"), QUrl::toPercentEncoding(body));
    url.setQuery(query);
    return url;
}

void DMFeedbackController::makeWindow()
{
    auto* dialog = new QDialog;
    dialog->setWindowTitle(QObject::tr("Send Feedback"));
    auto* layout = new QVBoxLayout(dialog);
    auto* intro = new QLabel(QObject::tr("Tell us what works, what does not and what you miss. Your mail program "
                                         "shows the message before it is sent."),
                             dialog);
    intro->setWordWrap(true);
    layout->addWidget(intro);
    auto* form = new QFormLayout;
    m_replyField = new QLineEdit(dialog);
    m_replyField->setPlaceholderText(QObject::tr("optional"));
    form->addRow(QObject::tr("Your e-mail:"), m_replyField);
    m_messageField = new QPlainTextEdit(dialog);
    m_messageField->setMinimumSize(360, 160);
    form->addRow(QObject::tr("Message:"), m_messageField);
    layout->addLayout(form);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, dialog);
    QPushButton* sendButton = buttons->addButton(QObject::tr("Send"), QDialogButtonBox::AcceptRole);
    sendButton->setObjectName(QStringLiteral("send"));
    // Send starts disabled because the message field starts empty; the textChanged handler below
    // turns it on for any non-blank text.
    sendButton->setEnabled(false);
    QObject::connect(m_messageField.data(), &QPlainTextEdit::textChanged, sendButton, [this, sendButton] {
        sendButton->setEnabled(!m_messageField->toPlainText().trimmed().isEmpty());
    });
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, [this] {
        // A failed send leaves the dialog open with its text, so the user can try again.
        if (send())
            m_window->hide();
    });
    // Cancel only hides the dialog; it and the text typed into it stay for the next show.
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::hide);
    layout->addWidget(buttons);
    m_window = dialog;
}

void DMFeedbackController::showFeedbackDialog(const QVariant&, int)
{
    // The dialog is built only once; later calls show the same dialog with whatever text it still
    // holds.
    if (!m_window)
        makeWindow();
    m_window->show();
    // raise and activateWindow bring a dialog that is already open to the front.
    m_window->raise();
    m_window->activateWindow();
}

bool DMFeedbackController::send()
{
    // This check also covers a call made before the form exists, when m_messageField is null.
    if (!m_messageField || m_messageField->toPlainText().trimmed().isEmpty())
        return false;
    // An empty application name falls back to a fixed product name for the subject.
    const QString product = QCoreApplication::applicationName().isEmpty() ? QStringLiteral("Quillory")
                                                                          : QCoreApplication::applicationName();
    if (!pf::Workspace::shared().openURL(
            mailURLForMessage(m_replyField->text(), m_messageField->toPlainText(), product))) {
        // On failure the text is kept and the user hears a beep.
        pf::Application::beep();
        return false;
    }
    // Only the message is cleared; the reply address stays for the next message.
    m_messageField->clear();
    return true;
}
