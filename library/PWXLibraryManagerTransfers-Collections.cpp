/*
 * Brings collections in from a folder or a zip archive of one, and sends a collection out as a zip
 * archive. confirmAndImportLibraryFile unpacks an archive into a scratch folder, refuses invalid
 * or already installed collections, asks the user where needed, and hands the folder to
 * importUserLibrary, which installs it and tells the host. An export runs in two steps:
 * exportLibrary starts writing the zip, then the two library callbacks show the progress sheet and
 * end the export. Only the second callback clears the m_exporting flag, so no second export can
 * start meanwhile. With no host window, every panel and alert runs modally by itself.
 */
#include "library/PWXLibraryManagerTransfers.h"

#include "frameworks/penwork/support/RVLog.h"
#include "library/PWXLibrary.h"
#include "library/PWXLibraryGroup.h"
#include "library/PWXLibraryManagerTransferHost.h"
#include "library/PWXLibraryZipArchive.h"
#include "platform/foundation/FileManager.h"
#include "platform/ui/Alert.h"
#include "platform/ui/Application.h"
#include "platform/ui/OpenPanel.h"
#include "platform/ui/SavePanel.h"
#include "platform/ui/Sheet.h"
#include "widgets/RVProgressController.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

// Collections coming in from elsewhere (a folder or a zip archive of one) and going out as
// zip archives.

namespace {

// Looks strings up in the window controller's translation context, so these texts use that
// window's translations.
QString tr(const char* text)
{
    return QCoreApplication::translate("PWXLibraryManagerWindowController", text);
}

// True only when the path's immediate parent is `folder`, both compared after links are resolved.
// An empty folder gives false, and so does a parent that does not exist, because its canonical
// path is empty. Example: "/x/Lib/Shapes" lies in "/x/Lib" but not in "/x".
bool liesIn(const QString& path, const QString& folder)
{
    if (folder.isEmpty())
        return false;
    const QString parent = QFileInfo(QFileInfo(path).absolutePath()).canonicalFilePath();
    return !parent.isEmpty() && parent == QFileInfo(folder).canonicalFilePath();
}

} // namespace

bool PWXLibraryManagerTransfers::confirmAndImportLibraryFile(const QString& path, bool confirm)
{
    PWXLibrary::initializeRegistry();
    QString folder = path;
    // A zip archive is unpacked aside first: the checks and the copy then see the folder in it.
    std::unique_ptr<QTemporaryDir> scratch;
    // Only a regular file that reads as a zip is unpacked; a folder goes straight to the checks.
    // The scratch folder is removed when `scratch` goes out of scope on return, which is after
    // importUserLibrary has read from it.
    const bool archive = QFileInfo(path).isFile() && PWXLibraryZipArchive::looksLikeZip(path);
    if (archive) {
        scratch = std::make_unique<QTemporaryDir>();
        QString error;
        // If the scratch folder is invalid or the extraction fails, `folder` stays empty, and the
        // validity check below then shows the invalid-collection alert.
        folder =
            scratch->isValid() ? PWXLibraryZipArchive::extractCollection(path, scratch->path(), &error) : QString();
        if (folder.isEmpty())
            RVLog(kFileEvent, QStringLiteral("'%1' is not a collection archive: %2").arg(path, error));
    }
    // Used in the alerts and the name clash check. It is the extracted folder's base name, or the
    // archive's when extraction failed, so a "Shapes.zip" that cannot be unpacked is still called
    // "Shapes".
    const QString name = QFileInfo(folder.isEmpty() ? path : folder).completeBaseName();
    if (folder.isEmpty() || !PWXLibrary::isValidLibraryAtPath(folder)) {
        showAlert(tr("Invalid Collection"),
                  tr("The collection \u201C%1\u201D does not appear to be valid, and can't be imported.").arg(name),
                  tr("Cancel"), true);
        return false;
    }
    // An archive never counts as installed, because its unpacked copy sits in the scratch folder.
    // A plain folder counts only when it sits directly in the user or document collection folder.
    if (!archive
        && (liesIn(folder, PWXLibrary::userLibraryFolder()) || liesIn(folder, PWXLibrary::documentLibraryFolder()))) {
        showAlert(tr("Collection Already Installed"),
                  tr("A collection called \u201C%1\u201D has already been installed.").arg(name), tr("Cancel"), true);
        return false;
    }
    // The panel path passes false, because choosing the file there already is the user's consent.
    if (confirm) {
        pf::Alert alert;
        alert.setMessageText(tr("Install Styles And Symbols Collection"));
        alert.addButton(tr("Install"));
        alert.addButton(tr("Cancel"));
        alert.setInformativeText(
            tr("The collection \u201C%1\u201D can be installed. Would you like to install it now?").arg(name));
        if (alert.runModal() != pf::kAlertFirstButtonReturn)
            return false;
    }
    // A name clash in the user group does not stop the install by itself: the user only chooses
    // whether to go on, and the import still gets the same folder.
    if (PWXLibrary::libraryWithName(name, PWXLibraryGroup::kUserGroupName)) {
        pf::Application::beep();
        pf::Alert alert;
        alert.setMessageText(tr("Collection Name In Use"));
        alert.addButton(tr("Install"));
        alert.addButton(tr("Cancel"));
        alert.setInformativeText(
            tr("A collection with the name \u201C%1\u201D already exists. Click Install to continue "
               "installation using a modified name.")
                .arg(name));
        if (alert.runModal() != pf::kAlertFirstButtonReturn)
            return false;
    }
    if (m_host)
        m_host->showTransferWindow();
    return importUserLibrary(folder);
}

bool PWXLibraryManagerTransfers::importUserLibrary(const QString& path)
{
    RVLog(kFileEvent, QStringLiteral("will attempt to import library %1").arg(path));
    // The folder's own name, used only in the failure text. On success the library's name is
    // reported, and that name need not match it.
    const QString name = QFileInfo(path).completeBaseName();
    pf::Ref<PWXLibrary> library = PWXLibrary::importLibraryAtPath(path);
    if (!library) {
        showAlert(
            tr("Collection Import Failed"),
            tr("An error occurred while importing the collection \u201C%1\u201D. Check that the collection is valid "
               "and that your user permissions allow file write operations.")
                .arg(name),
            tr("OK"), true);
        return false;
    }
    // Drops the group's cached element list, so that the list is built again with the new
    // collection in it.
    if (pf::Ref<PWXLibraryGroup> group = PWXLibraryGroup::groupWithName(library->group()))
        group->invalidateAllElementsCache();
    if (m_host)
        m_host->libraryWasInstalled(library);
    showAlert(tr("Collection Imported"),
              tr("The collection \u201C%1\u201D was successfully imported into \u201C%2\u201D and may now be used.")
                  .arg(library->name(), PWXLibrary::displayNameForGroup(library->group())),
              tr("OK"), false);
    return true;
}

void PWXLibraryManagerTransfers::importLibraryAction(const QVariant&)
{
    // A collection is a folder that the panel offers as one file.
    pf::FileManager::registerPackageExtension(PWXLibrary::libraryExtension());
    // The callback holds the panel by shared pointer, so the panel lives until a sheet ends. It
    // holds this object only weakly, so a result that arrives after the object is gone does
    // nothing.
    auto panel = std::make_shared<pf::OpenPanel>();
    panel->setAllowedFileTypes({PWXLibrary::libraryExtension(), QStringLiteral("ssf"), QStringLiteral("zip")});
    panel->setAllowsOtherFileTypes(false);
    panel->setCanChooseFiles(true);
    panel->setCanChooseDirectories(false);
    panel->setAllowsMultipleSelection(false);
    panel->setPrompt(tr("Import"));
    pf::Weak<pf::Object> weakSelf = ref<pf::Object>();
    auto chosen = [weakSelf, panel](int result) {
        auto self = std::static_pointer_cast<PWXLibraryManagerTransfers>(weakSelf.lock());
        if (!self || result != pf::kModalResponseOK || panel->URLs().isEmpty())
            return;
        const QString path = panel->URLs().first().toLocalFile();
        // The suffix is compared lowercased, so "ZIP" passes as well. Any other chosen type is
        // ignored without a message.
        const QString extension = QFileInfo(path).suffix().toLower();
        // "ssf" files are offered, as they always were, but hold nothing that can be read.
        if (extension == PWXLibrary::libraryExtension() || extension == QStringLiteral("zip"))
            self->confirmAndImportLibraryFile(path, false);
    };
    // With no host window the panel runs modally at once, and its result goes through the same
    // callback.
    QWidget* window = m_host ? m_host->transferWindow() : nullptr;
    if (window)
        panel->beginSheetModal(window, chosen);
    else
        chosen(panel->runModal());
}

void PWXLibraryManagerTransfers::exportLibraryAction(const QVariant&)
{
    pf::Ref<PWXLibrary> library = m_host ? m_host->selectedLibrary() : nullptr;
    // Factory collections and collections with no folder on disk cannot be exported; the request
    // only beeps.
    if (!library || library->isFactoryLibrary() || !library->hasPresenceOnDisk()) {
        pf::Application::beep();
        return;
    }
    auto panel = std::make_shared<pf::SavePanel>();
    panel->setNameFieldStringValue(library->name());
    panel->setAllowedFileTypes({QStringLiteral("zip")});
    panel->setCanCreateDirectories(true);
    panel->setExtensionHidden(false);
    panel->setNameFieldLabel(tr("Export As:"));
    pf::Weak<pf::Object> weakSelf = ref<pf::Object>();
    // The collection is held weakly while the panel is open, so a collection removed meanwhile is
    // not exported.
    pf::Weak<PWXLibrary> weakLibrary = library;
    auto chosen = [weakSelf, weakLibrary, panel](int result) {
        auto self = std::static_pointer_cast<PWXLibraryManagerTransfers>(weakSelf.lock());
        pf::Ref<PWXLibrary> library = weakLibrary.lock();
        if (!self || !library || result != pf::kModalResponseOK)
            return;
        self->exportLibrary(library, panel->URL());
    };
    QWidget* window = m_host ? m_host->transferWindow() : nullptr;
    if (window)
        panel->beginSheetModal(window, chosen);
    else
        chosen(panel->runModal());
}

void PWXLibraryManagerTransfers::exportLibrary(const pf::Ref<PWXLibrary>& library, const QUrl& url)
{
    // m_exporting stays set until libraryAvailableAsZipArchiveURL runs, so a request made while an
    // archive is being written is dropped. m_lastExport stays empty until then.
    if (!library || m_exporting)
        return;
    m_exporting = true;
    m_lastExport = QUrl();
    library->writeZipFileAtURL(url, std::static_pointer_cast<PWXLibraryManagerTransfers>(ref<pf::Object>()));
}

void PWXLibraryManagerTransfers::libraryWillCreateZipArchiveAtURL(PWXLibrary*, const QUrl& url)
{
    // A progress sheet already on screen is kept rather than stacked with a second one.
    if (m_progress && m_progress->isWindowVisible())
        return;
    m_progress = std::make_shared<RVProgressController>();
    // The bar is indeterminate and the button hidden: no progress is measured and the user cannot
    // stop the export from this sheet.
    m_progress->setProgressBarIndeterminate(true);
    m_progress->setButtonHidden(true);
    m_progress->setPromptString(tr("Creating Archive..."));
    m_progress->setAdditionalInfoString(url.toLocalFile());
    m_progress->setDefersDisplay(false);
    m_progress->showOnParent(m_host ? m_host->transferWindow() : nullptr);
}

void PWXLibraryManagerTransfers::libraryAvailableAsZipArchiveURL(PWXLibrary* library, const QUrl& url)
{
    // The progress sheet goes first, so that a failure is told over the window itself.
    if (m_progress) {
        m_progress->hide();
        m_progress.reset();
    }
    m_exporting = false;
    m_lastExport = url;
    // An empty URL marks a failed export. A success shows no alert and is only recorded in
    // m_lastExport.
    if (url.isEmpty())
        showAlert(tr("Export Failed"),
                  tr("The collection \u201C%1\u201D could not be exported because an error occurred.")
                      .arg(library ? library->name() : QString()),
                  tr("OK"), true);
}
