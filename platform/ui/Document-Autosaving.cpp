// Reverting to the saved version, and autosaving: the user's version kept aside before the first
// write in place, the side copy of an untitled or elsewhere-autosaved document, and their timer.

#include "platform/ui/Document.h"

#include "platform/foundation/FileWrapper.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/UndoManager.h"
#include "platform/ui/Alert.h"
#include "platform/ui/AutosaveSession.h"
#include "platform/ui/DocumentController.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <QWidget>

namespace pf {

// --- Reverting

void Document::revertDocumentToSaved(const QVariant& sender)
{
    if (isUntitled())
        return;
    commitEditing();
    auto alert = std::make_shared<Alert>();
    alert->setMessageText(
        QObject::tr("Do you want to revert to the most recently saved version of the document \u201c%1\u201d?")
            .arg(displayName()));
    alert->setInformativeText(QObject::tr("Your current changes will be lost."));
    alert->addButton(QObject::tr("Revert"));
    alert->addButton(QObject::tr("Cancel"));
    std::weak_ptr<void> alive = livenessToken();
    auto answered = [this, alive](int code) {
        if (alive.expired() || code != kAlertFirstButtonReturn)
            return;
        // An autosave still writing would land over what is put back: it ends first.
        whenSavesEnd([this] {
            Error error;
            if (!revertToSavedVersion(&error))
                presentError(error);
        });
    };
    presentAlert(alert, answered);
}

bool Document::revertToContentsOfURL(const QUrl& url, const QString& type, Error* error)
{
    // A read that fails halfway could leave the contents half replaced, so a fresh instance
    // reads the file first; only when that works does this document read it.
    if (objClass().canCreate()) {
        auto probe = std::dynamic_pointer_cast<Document>(objClass().create());
        if (probe && !probe->readFromURL(url, type, error))
            return false;
    }
    if (!readFromURL(url, type, error))
        return false;
    setFileURL(url);
    setFileType(type);
    recordFileStamp();
    if (UndoManager* manager = m_undoManager.get())
        manager->removeAllActions();
    updateChangeCount(DocumentChangeType::Cleared);
    return true;
}

bool Document::revertToSavedVersion(Error* error)
{
    // A file changed elsewhere since this document wrote it is the latest saved version.
    if (m_savedVersionURL.isEmpty() || fileChangedElsewhere()) {
        discardSavedVersion();
        return revertToContentsOfURL(m_fileURL, m_fileType, error);
    }
    // The kept version must read before it replaces the autosaved file.
    if (objClass().canCreate()) {
        auto probe = std::dynamic_pointer_cast<Document>(objClass().create());
        if (probe && !probe->readFromURL(m_savedVersionURL, m_fileType, error))
            return false;
    }
    if (!putBackSavedVersion(error))
        return false;
    discardSavedVersion();
    return revertToContentsOfURL(m_fileURL, m_fileType, error);
}

// --- Autosaving

bool Document::keepSavedVersion(Error* error)
{
    const QString source = m_fileURL.toLocalFile();
    const QFileInfo info(source);
    const QString suffix = info.suffix().isEmpty() ? QString() : QStringLiteral(".") + info.suffix();
    AutosaveSession& session = AutosaveSession::current();
    const QString target = session.pathForCopy(info.completeBaseName() + QObject::tr(" (Saved Version)") + suffix);
    if (target.isEmpty())
        return fail(error, saveError(m_fileURL, kErrorFileWrite, QObject::tr("The saved version could not be kept.")));
    FileWrapperRef wrapper = FileWrapper::readFromPath(source, error);
    if (!wrapper || !wrapper->writeToPath(target, 0, error)) {
        session.discard(QUrl::fromLocalFile(target));
        session.unreserve(QUrl::fromLocalFile(target));
        return false;
    }
    m_savedVersionURL = QUrl::fromLocalFile(target);
    recordSavedVersion();
    return true;
}

bool Document::putBackSavedVersion(Error* error)
{
    FileWrapperRef kept = FileWrapper::readFromPath(m_savedVersionURL.toLocalFile(), error);
    if (!kept)
        return false;
    // A file made read-only since it was saved in place holds nothing of the user's but this
    // program's own write of the changes being given up: the version the user saved goes back
    // all the same. Its owner's write permission is lifted for the write alone and the file keeps
    // its mode, so it stays read-only. (A file of another owner's keeps refusing, as before.)
    const QString path = m_fileURL.toLocalFile();
    const QFileInfo file(path);
    // The mode bits alone: Qt gives the "user" flags (what this process may do) back as the
    // owner's when they are set.
    const QFileDevice::Permissions mode =
        file.permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser);
    const bool lifted = file.exists() && !(mode & QFileDevice::WriteOwner)
        && QFile::setPermissions(path, mode | QFileDevice::WriteOwner);
    const bool written = kept->writeToPath(path, 0, error);
    if (lifted && !QFile::setPermissions(path, mode))
        PF_WARN("The permissions of \"%s\" could not be given back.", qUtf8Printable(path));
    return written;
}

void Document::recordSavedVersion()
{
    if (m_savedVersionURL.isEmpty())
        return;
    // Recorded, so that a start after a crash can offer the user's version back, but write it
    // back only over the file this run left.
    AutosaveSession::current().record({m_savedVersionURL, m_fileURL, m_fileType, displayName(), true,
                                       AutosaveSession::fileStampOf(m_fileURL.toLocalFile())});
}

void Document::discardSavedVersion()
{
    if (m_savedVersionURL.isEmpty())
        return;
    AutosaveSession::current().discard(m_savedVersionURL);
    AutosaveSession::current().unreserve(m_savedVersionURL);
    m_savedVersionURL.clear();
}

QUrl Document::sideAutosaveURL()
{
    if (!m_autosavedContentsFileURL.isEmpty())
        return m_autosavedContentsFileURL;
    AutosaveSession& session = AutosaveSession::current();
    // The name stays this document's while it is open, its copy written or not.
    if (session.isReserved(m_sideAutosaveReservation))
        return m_sideAutosaveReservation;
    if (session.folder().isEmpty())
        return {};
    QString type = writableTypes().contains(m_fileType) ? m_fileType : writableTypes().value(0);
    QString extension;
    if (DocumentController* controller = DocumentController::sharedIfMade())
        extension = controller->fileExtensionsFromType(type).value(0);
    QString base = displayName();
    base.replace(QLatin1Char('/'), QLatin1Char('-'));
    if (base.isEmpty() || base.startsWith(QLatin1Char('.')))
        base.prepend(QStringLiteral("Document"));
    const QString suffix = extension.isEmpty() ? QString() : QStringLiteral(".") + extension;
    const QString path = session.reservePath([&base, &suffix](int n) {
        return base + (n == 1 ? QObject::tr(" (Autosaved)") : QObject::tr(" (Autosaved %1)").arg(n)) + suffix;
    });
    if (path.isEmpty())
        return {};
    m_sideAutosaveReservation = QUrl::fromLocalFile(path);
    return m_sideAutosaveReservation;
}

void Document::discardSideAutosave()
{
    if (m_autosavedContentsFileURL.isEmpty())
        return;
    AutosaveSession::current().discard(m_autosavedContentsFileURL);
    m_autosavedContentsFileURL.clear();
}

bool Document::discardAutosavedChanges(Error* error)
{
    if (m_autosaveTimer)
        m_autosaveTimer->stop();
    // The file holds autosaved changes the user now gives up: the kept version goes back,
    // unless the file has been changed elsewhere since, and holds nothing of this document's.
    if (!m_savedVersionURL.isEmpty() && !isUntitled() && !fileChangedElsewhere()) {
        if (!putBackSavedVersion(error))
            return false;
        recordFileStamp();
    }
    discardSavedVersion();
    discardSideAutosave();
    // What is in memory is written nowhere now: it counts as not autosaved.
    if (isDocumentEdited() && m_autosaveChangeCount == 0)
        m_autosaveChangeCount = 1;
    return true;
}

void Document::endAutosaving()
{
    m_autosavingEnded = true;
    if (m_autosaveTimer)
        m_autosaveTimer->stop();
    releaseAutosaves();
}

void Document::releaseAutosaves()
{
    discardSideAutosave();
    discardSavedVersion();
    AutosaveSession::current().unreserve(m_sideAutosaveReservation);
    m_sideAutosaveReservation.clear();
}

void Document::autosaveWithImplicitCancellability(bool cancellable, Completion completion)
{
    if (!hasUnautosavedChanges() || m_autosavingEnded) {
        if (completion)
            completion(true, {});
        return;
    }
    if (!isDocumentEdited()) {
        // Undone back to what the user saved: no copy is kept, and a file autosaved in place
        // gets the user's version back, so that nothing is offered after a crash.
        Error error;
        const bool ok = discardAutosavedChanges(&error);
        if (ok)
            updateChangeCount(DocumentChangeType::Autosaved);
        if (completion)
            completion(ok, error);
        return;
    }
    // In place only over a file this document writes back in its own format, and that nobody
    // changed since: the changes then go to a side copy until the user chooses.
    const bool inPlace = autosavesInPlace() && !isUntitled() && writableTypes().contains(m_fileType);
    if (inPlace && fileMovedOrDeleted()) {
        // Never written anew at the old path: the user chooses where it goes.
        tellCannotSaveInPlace(fileGoneError(m_fileURL));
    } else if (inPlace && !fileChangedElsewhere()) {
        std::weak_ptr<void> alive = livenessToken();
        saveToURL(m_fileURL, m_fileType, SaveOperation::AutosaveInPlace,
                  [this, alive, completion](bool ok, const Error& error) {
                      if (ok || alive.expired()) {
                          if (completion)
                              completion(ok, error);
                          return;
                      }
                      // The file refuses the changes (no space, no permission): they are kept
                      // aside, to be offered back after a crash, and the user learns why.
                      tellCannotSaveInPlace(error);
                      if (hasUnautosavedChanges())
                          autosaveAside(completion);
                      else if (completion)
                          completion(true, {});
                  });
        return;
    }
    autosaveAside(std::move(completion));
}

void Document::autosaveAside(Completion completion)
{
    const QStringList writable = writableTypes();
    const QString type = writable.contains(m_fileType) ? m_fileType : writable.value(0);
    if (type.isEmpty()) {
        if (completion)
            completion(
                false,
                saveError(m_fileURL, kErrorFileWrite, QObject::tr("The document has no type it can be saved as.")));
        return;
    }
    const QUrl side = sideAutosaveURL();
    if (side.isEmpty()) {
        if (completion)
            completion(false,
                       saveError(m_fileURL, kErrorFileWrite, QObject::tr("The autosave folder could not be made.")));
        return;
    }
    saveToURL(side, type, SaveOperation::AutosaveElsewhere, std::move(completion));
}

void Document::tellCannotSaveInPlace(const Error& failure)
{
    if (m_toldCannotSaveInPlace || m_autosavingEnded)
        return;
    m_toldCannotSaveInPlace = true;
    QString why = failure.localizedFailureReason();
    if (why.isEmpty())
        why = failure.localizedDescription();
    if (!why.endsWith(QLatin1Char('.')))
        why += QLatin1Char('.');
    auto alert = std::make_shared<Alert>();
    alert->setMessageText(
        QObject::tr("The document \u201c%1\u201d can\u2019t be saved in place.").arg(distinguishedDisplayName()));
    alert->setInformativeText(
        QObject::tr("%1\n\nYour changes are kept aside until you save them, and are offered back if %2 ends "
                    "unexpectedly. Choose Save As to save them somewhere else.")
            .arg(why, QCoreApplication::applicationName()));
    alert->addButton(QObject::tr("OK"));
    alert->addButton(QObject::tr("Save As\u2026"));
    std::weak_ptr<void> alive = livenessToken();
    auto answered = [this, alive](int code) {
        if (!alive.expired() && code == kAlertSecondButtonReturn)
            runSavePanel(SaveOperation::SaveAs);
    };
    presentAlert(alert, answered);
}

void Document::scheduleAutosave()
{
    if (!QCoreApplication::instance() || m_autosavingEnded)
        return;
    if (!m_autosaveTimer) {
        m_autosaveTimer = new QTimer();
        m_autosaveTimer->setSingleShot(true);
        std::weak_ptr<void> alive = livenessToken();
        QObject::connect(m_autosaveTimer, &QTimer::timeout, m_autosaveTimer, [this, alive] {
            if (alive.expired() || m_saving)
                return;
            autosaveWithImplicitCancellability(true, [](bool ok, const Error& error) {
                if (!ok)
                    log(QStringLiteral("autosave failed: ") + error.description());
            });
        });
    }
    m_autosaveTimer->start(int(autosaveDelay() * 1000));
}

} // namespace pf
