/*
 * Builds the sheet that shows a collection's name, credit and description, runs it on a parent
 * window or as a blocking dialog, and on OK writes the edited credit and description back into the
 * collection. loadWindow creates the widgets and routes OK, Cancel and the dialog's rejection
 * through submitAction and cancelAction into endSheet. The end then reaches sheetDidEnd, either
 * through the pf::Sheet callback or through the result of exec. m_running ties each begin to a
 * single end, and m_libraryToUpload is the collection that the fields show and that OK updates.
 */
#include "library/PWXLibrarySharingController.h"

#include "library/PWXLibrary.h"
#include "library/PWXLibrarySharingDelegate.h"
#include "platform/ui/Sheet.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {

QString tr(const char* text)
{
    return QCoreApplication::translate("PWXLibrarySharingController", text);
}

} // namespace

PF_DEFINE_CLASS(PWXLibrarySharingController, pf::WindowController)
{
}

QLineEdit* PWXLibrarySharingController::nameField() const
{
    return m_libNameTextField;
}
QLineEdit* PWXLibrarySharingController::creditField() const
{
    return m_libCreditTextField;
}
QLineEdit* PWXLibrarySharingController::descriptionField() const
{
    return m_libBriefDescriptionTextField;
}

PWXLibrarySharingController::PWXLibrarySharingController() = default;

PWXLibrarySharingController::~PWXLibrarySharingController() = default;

void PWXLibrarySharingController::loadWindow()
{
    auto* sheet = new QDialog(nullptr, Qt::Dialog);
    sheet->setObjectName(QStringLiteral("sharingSheet"));
    sheet->setWindowTitle(tr("Share Collection"));
    auto* layout = new QVBoxLayout(sheet);
    auto* form = new QFormLayout;
    m_libNameTextField = new QLineEdit(sheet);
    m_libNameTextField->setReadOnly(true); // the collection is renamed in the manager's outline
    m_libCreditTextField = new QLineEdit(sheet);
    m_libBriefDescriptionTextField = new QLineEdit(sheet);
    form->addRow(tr("Collection:"), m_libNameTextField);
    form->addRow(tr("Credit:"), m_libCreditTextField);
    form->addRow(tr("Description:"), m_libBriefDescriptionTextField);
    layout->addLayout(form);
    m_termsTextView = new QTextEdit(sheet);
    m_termsTextView->setReadOnly(true);
    m_termsTextView->setPlainText(tr("Collections are not uploaded anywhere: the credit and description are kept "
                                     "with the collection and travel with its exported archives."));
    m_termsTextView->setMaximumHeight(70);
    layout->addWidget(m_termsTextView);
    m_agreeTermsCheckbox = new QCheckBox(tr("I agree"), sheet);
    // The agreement check box is created but kept hidden.
    m_agreeTermsCheckbox->hide();
    m_uploadInfoTextField = new QLabel(sheet);
    m_uploadProgress = new QProgressBar(sheet);
    layout->addWidget(m_uploadInfoTextField);
    layout->addWidget(m_uploadProgress);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new QPushButton(tr("Cancel"), sheet);
    m_submitButton = new QPushButton(tr("OK"), sheet);
    m_submitButton->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addWidget(m_submitButton);
    layout->addLayout(buttons);
    setWindow(sheet);
    // Closing the dialog or pressing Escape emits rejected, which ends the sheet as Cancel.
    QObject::connect(sheet, &QDialog::rejected, sheet, [this] { cancelAction(); });
    QObject::connect(cancel, &QPushButton::clicked, sheet, [this] { cancelAction(); });
    QObject::connect(m_submitButton, &QPushButton::clicked, sheet, [this] { submitAction(); });
    // Nothing is uploaded: the upload progress never shows.
    m_uploadProgress->hide();
    m_uploadInfoTextField->hide();
}

void PWXLibrarySharingController::windowDidLoad()
{
    setUIFromLibrary();
}

void PWXLibrarySharingController::setLibrary(const pf::Ref<PWXLibrary>& library)
{
    m_libraryToUpload = library;
    // Before the window is loaded there are no fields to fill; windowDidLoad fills them instead.
    if (isWindowLoaded())
        setUIFromLibrary();
}

void PWXLibrarySharingController::setUIFromLibrary()
{
    // The fields are null until loadWindow has run, and there may be no collection yet; in either
    // case nothing is filled.
    if (!m_libraryToUpload || !m_libNameTextField)
        return;
    m_libNameTextField->setText(m_libraryToUpload->name());
    m_libCreditTextField->setText(m_libraryToUpload->creator());
    m_libBriefDescriptionTextField->setText(m_libraryToUpload->userDescription());
}

void PWXLibrarySharingController::beginShareLibraryDialogWithParent(QWidget* parent,
                                                                    PWXLibrarySharingDelegate* delegate)
{
    // A request made while the sheet is already running is ignored.
    if (m_running)
        return;
    m_delegate = delegate;
    // Without a delegate, the collection given earlier through setLibrary is kept.
    if (delegate)
        m_libraryToUpload = delegate->libraryToUpload();
    QWidget* sheet = window();
    setUIFromLibrary();
    m_running = true;
    std::weak_ptr<pf::Object> weakSelf = weak_from_this();
    // The callback holds only a weak reference, so a controller that is gone by the time the sheet
    // ends is not called.
    auto ended = [weakSelf](int code) {
        if (auto self = std::static_pointer_cast<PWXLibrarySharingController>(weakSelf.lock()))
            self->sheetDidEnd(code);
    };
    if (parent) {
        pf::Sheet::beginSheet(sheet, parent, ended);
    } else {
        auto* dialog = static_cast<QDialog*>(sheet);
        // Without a parent, exec blocks until done is called. For example, OK calls submitAction,
        // then endSheet(1), then done(Accepted); exec returns Accepted and sheetDidEnd receives 1.
        sheetDidEnd(dialog->exec() == QDialog::Accepted ? 1 : 0);
    }
}

void PWXLibrarySharingController::endSheet(int code)
{
    // Before loading there is no sheet to end.
    QWidget* sheet = isWindowLoaded() ? window() : nullptr;
    if (!sheet)
        return;
    // A sheet hung on a parent is ended through pf::Sheet, whose callback reaches sheetDidEnd. A
    // bare dialog is closed with done only while it is visible, and that makes exec return.
    if (pf::Sheet::isSheet(sheet))
        pf::Sheet::endSheet(sheet, code);
    else if (auto* dialog = static_cast<QDialog*>(sheet); dialog->isVisible())
        dialog->done(code == 1 ? QDialog::Accepted : QDialog::Rejected);
}

void PWXLibrarySharingController::submitAction(const QVariant&)
{
    endSheet(1);
}

void PWXLibrarySharingController::cancelAction(const QVariant&)
{
    endSheet(0);
}

void PWXLibrarySharingController::sheetDidEnd(int code)
{
    // Only the first end after a begin does any work.
    if (!m_running)
        return;
    m_running = false;
    // Only OK (code 1) writes back, and only the description and credit; the name field is
    // read-only and is never copied.
    if (code == 1 && m_libraryToUpload) {
        m_libraryToUpload->setUserDescription(m_libBriefDescriptionTextField->text());
        m_libraryToUpload->setCreator(m_libCreditTextField->text());
    }
    if (isWindowLoaded())
        window()->hide();
}
