/*
 * Customizes the application's document controller in four places. Recent-document recording skips
 * any document whose URL is a template. File > Open runs one open panel for both documents and
 * library collections, and it hands each chosen collection to the application instead of opening
 * it. Errors go through alertForError, which builds a critical alert that presentError runs
 * modally, and any change in the set of open documents refreshes the start window.
 */
#include "app/CartavelDocumentController.h"

#include "app/QuilloryStartWindow.h"
#include "app/RVCartavelDocument.h"
#include "frameworks/penwork/support/RVLog.h"
#include "platform/foundation/ClassBuilder.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/Variant.h"
#include "platform/ui/Alert.h"
#include "platform/ui/Application.h"
#include "platform/ui/Document.h"
#include "platform/ui/FileKinds.h"
#include "platform/ui/OpenPanel.h"
#include "platform/ui/Sheet.h"

#include <QFileInfo>

#include <QCoreApplication>

PF_DEFINE_CLASS(CartavelDocumentController, pf::DocumentController)
{
}

void CartavelDocumentController::noteNewRecentDocument(pf::Document* document)
{
    if (!document)
        return;
    const bool isTemplate = RVCartavelDocument::isTemplateURL(document->fileURL());
    // The check is logged whether or not the document is kept, with the template flag written as 0
    // or 1.
    RVLog(kInfoEvent,
          QStringLiteral("checking recent item %1 '%2', (template = %3)")
              .arg(document->description(), document->displayName())
              .arg(int(isTemplate)));
    if (!isTemplate)
        pf::DocumentController::noteNewRecentDocument(document);
}

bool CartavelDocumentController::isLibraryCollectionPath(const QString& path)
{
    // suffix() is the text after the last dot, lowered, so "Maps.SymLibrary" and "pack.ZIP" both
    // match.
    const QString suffix = QFileInfo(path).suffix().toLower();
    return suffix == QStringLiteral("symlibrary") || suffix == QStringLiteral("zip");
}

void CartavelDocumentController::openDocument(const QVariant&)
{
    // A collection is a folder that the panel offers as one file.
    pf::FileManager::registerPackageExtension(QStringLiteral("symlibrary"));
    pf::FileKinds::setKindName({QStringLiteral("symlibrary"), QStringLiteral("zip")},
                               QCoreApplication::translate("CartavelDocumentController", "Library collections"));
    auto panel = std::make_shared<pf::OpenPanel>();
    panel->setAllowsMultipleSelection(true);
    QStringList extensions;
    // Every readable document type adds its extensions, and the collection extensions are appended
    // after them, so the panel accepts both kinds.
    for (const QString& type : readableTypes())
        extensions += fileExtensionsFromType(type);
    extensions << QStringLiteral("symlibrary") << QStringLiteral("zip");
    panel->setAllowedFileTypes(extensions);
    // Cancelling the panel opens nothing.
    if (panel->runModal() != pf::kModalResponseOK)
        return;
    for (const QUrl& url : panel->URLs()) {
        const QString path = url.toLocalFile();
        // The application hands collections to the library, which asks before installing.
        if (isLibraryCollectionPath(path) && pf::Application::shared()) {
            pf::Application::shared()->openFile(path);
            continue;
        }
        // Each URL is opened on its own, and the loop does not wait for or depend on the result. A
        // failure shows its own alert.
        openDocumentWithContentsOfURL(url, true, [this](const pf::Ref<pf::Document>&, bool, const pf::Error& error) {
            if (!error.isNull())
                presentError(error);
        });
    }
}

pf::Ref<pf::Alert> CartavelDocumentController::alertForError(const pf::Error& error)
{
    // willPresentError runs first, so any error it substitutes is the one whose texts the alert
    // shows.
    const pf::Error shown = willPresentError(error);
    auto alert = std::make_shared<pf::Alert>();
    alert->setMessageText(shown.localizedDescription());
    const QVariant exception = shown.userInfo().value(RVCartavelDocument::kOriginalExceptionKey);
    if (exception.isValid() && !exception.isNull()) {
        // The exception says what went wrong; the error's code would tell the user nothing.
        alert->setInformativeText(QStringLiteral("%1%2").arg(
            QCoreApplication::translate("CartavelDocumentController", "Reason: "), pf::describe(exception)));
    } else {
        // What went wrong, where the error says it: the message alone rarely tells.
        alert->setInformativeText(shown.localizedFailureReason());
    }
    alert->addButton(QCoreApplication::translate("CartavelDocumentController", "OK"));
    alert->setAlertStyle(pf::AlertStyle::Critical);
    return alert;
}

bool CartavelDocumentController::presentError(const pf::Error& error)
{
    pf::Ref<pf::Alert> alert = alertForError(error);
    // The beep sounds before the alert blocks in its modal run. Returning false reports that the
    // error was not recovered from.
    pf::Application::beep();
    alert->runModal();
    return false;
}

void CartavelDocumentController::documentsDidChange()
{
    QuilloryStartWindow::updateSoon();
}
