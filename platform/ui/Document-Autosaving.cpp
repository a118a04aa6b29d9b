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

#include <algorithm>
#include <limits>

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
    if (!putBackSavedVersion(m_fileURL.toLocalFile(), error))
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

bool Document::putBackSavedVersion(const QString& path, Error* error)
{
    FileWrapperRef kept = FileWrapper::readFromPath(m_savedVersionURL.toLocalFile(), error);
    if (!kept)
        return false;
    // A file made read-only since it was saved in place holds nothing of the user's but this
    // program's own write of the changes being given up: the version the user saved goes back
    // all the same. Its owner's write permission is lifted for the write alone and the file keeps
    // its mode, so it stays read-only. (A file of another owner's keeps refusing, as before.)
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

QString Document::typeForCopyAside() const
{
    const QStringList writable = writableTypes();
    return writable.contains(m_fileType) ? m_fileType : writable.value(0);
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
    const QString type = typeForCopyAside();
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
    // where the file is now, unless the file has been changed elsewhere since, and holds
    // nothing of this document's. A file that is gone gets nothing written in its place.
    if (!m_savedVersionURL.isEmpty() && !isUntitled()) {
        const QString path = currentPathOfFile();
        if (path.isEmpty())
            return fail(error,
                        saveError(m_fileURL, kErrorFileNotFound,
                                  QObject::tr("The file \u201c%1\u201d has been moved or deleted since it "
                                              "was saved, and can\u2019t be found.")
                                      .arg(QFileInfo(m_fileURL.toLocalFile()).fileName())));
        if (m_fileStamp.isEmpty() || AutosaveSession::fileStampOf(path) == m_fileStamp) {
            if (!putBackSavedVersion(path, error))
                return false;
            if (path != m_fileURL.toLocalFile())
                setFileURL(QUrl::fromLocalFile(path));
            recordFileStamp();
        }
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

bool Document::keepChangesAsideNow(Error* error)
{
    if (m_autosavingEnded)
        return true;
    m_quietAutosaves = true;
    m_autosavingEnded = true;
    // Whatever closes the document from now on (its windows going as the program ends) leaves
    // its copies for the next start.
    m_keptForNextStart = true;
    if (m_autosaveTimer)
        m_autosaveTimer->stop();
    commitEditing();
    if (!hasUnautosavedChanges() || !isDocumentEdited())
        return true;
    const QString type = typeForCopyAside();
    const QUrl side = sideAutosaveURL();
    if (type.isEmpty() || side.isEmpty())
        return fail(error, saveError(m_fileURL, kErrorFileWrite, QObject::tr("No copy of the changes can be kept.")));
    // A save still writing on a worker is left to finish or not: this copy is whole either way,
    // and written after it.
    FileWrapperRef wrapper = preparedContents(type, SaveOperation::AutosaveElsewhere, side, error);
    if (!wrapper || !writeFileWrapper(wrapper, side, type, SaveOperation::AutosaveElsewhere, error))
        return false;
    setAutosavedContentsFileURL(side);
    AutosaveSession::current().record({side, m_fileURL, m_fileType, displayName(), false, {}});
    m_autosaveChangeCount = 0;
    return true;
}

void Document::releaseAutosaves()
{
    if (m_keptForNextStart)
        return;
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
        // Never written anew at the old path: the changes go aside and the user chooses where
        // they go.
        std::weak_ptr<void> alive = livenessToken();
        autosaveAside([this, alive, completion](bool keptAside, const Error& asideError) {
            if (keptAside && !alive.expired())
                tellCannotSaveInPlace(fileGoneError(m_fileURL));
            if (completion)
                completion(keptAside, asideError);
        });
        return;
    }
    if (inPlace && !fileChangedElsewhere()) {
        std::weak_ptr<void> alive = livenessToken();
        saveToURL(m_fileURL, m_fileType, SaveOperation::AutosaveInPlace,
                  [this, alive, completion](bool ok, const Error& error) {
                      if (ok || alive.expired()) {
                          if (completion)
                              completion(ok, error);
                          return;
                      }
                      // The file refuses the changes (no space, no permission): they are kept
                      // aside, to be offered back after a crash, and the user learns why. When
                      // no copy can be kept either, that is what the user is told.
                      if (!hasUnautosavedChanges()) {
                          tellCannotSaveInPlace(error);
                          if (completion)
                              completion(true, {});
                          return;
                      }
                      autosaveAside([this, alive, error, completion](bool keptAside, const Error& asideError) {
                          if (keptAside && !alive.expired())
                              tellCannotSaveInPlace(error);
                          if (completion)
                              completion(keptAside, asideError);
                      });
                  });
        return;
    }
    autosaveAside(std::move(completion));
}

void Document::autosaveAside(Completion completion)
{
    const QString type = typeForCopyAside();
    if (type.isEmpty()) {
        if (completion)
            completion(
                false,
                saveError(m_fileURL, kErrorFileWrite, QObject::tr("The document has no type it can be saved as.")));
        return;
    }
    // A copy that cannot be kept leaves the changes without protection: the user learns why,
    // once, until a copy is kept again.
    std::weak_ptr<void> alive = livenessToken();
    Completion told = [this, alive, completion = std::move(completion)](bool ok, const Error& error) {
        if (!alive.expired()) {
            if (ok)
                m_toldChangesNotProtected = false;
            else
                tellChangesNotProtected(error);
        }
        if (completion)
            completion(ok, error);
    };
    const QUrl side = sideAutosaveURL();
    if (side.isEmpty()) {
        told(false,
             saveError(m_fileURL, kErrorFileWrite,
                       QObject::tr("The folder \u201c%1\u201d could not be made.").arg(AutosaveSession::rootFolder())));
        return;
    }
    saveToURL(side, type, SaveOperation::AutosaveElsewhere, std::move(told));
}

QString Document::reasonOf(const Error& failure)
{
    QString why = failure.localizedFailureReason();
    if (why.isEmpty())
        why = failure.localizedDescription();
    if (!why.endsWith(QLatin1Char('.')))
        why += QLatin1Char('.');
    return why;
}

void Document::tellWithSaveAs(const QString& message, const QString& informative)
{
    auto alert = std::make_shared<Alert>();
    alert->setMessageText(message);
    alert->setInformativeText(informative);
    alert->addButton(QObject::tr("OK"));
    alert->addButton(QObject::tr("Save As\u2026"));
    std::weak_ptr<void> alive = livenessToken();
    presentAlert(alert, [this, alive](int code) {
        if (!alive.expired() && code == kAlertSecondButtonReturn)
            runSavePanel(SaveOperation::SaveAs);
    });
}

void Document::tellChangesNotProtected(const Error& failure)
{
    if (m_toldChangesNotProtected || m_autosavingEnded || m_quietAutosaves)
        return;
    m_toldChangesNotProtected = true;
    tellWithSaveAs(
        QObject::tr("Your changes to the document \u201c%1\u201d are not protected.").arg(distinguishedDisplayName()),
        QObject::tr("%1\n\nNo copy of them can be kept aside, so they can\u2019t be offered back if %2 ends "
                    "unexpectedly. Save the document to keep them.")
            .arg(reasonOf(failure), QCoreApplication::applicationName()));
}

void Document::tellCannotSaveInPlace(const Error& failure)
{
    if (m_toldCannotSaveInPlace || m_autosavingEnded || m_quietAutosaves)
        return;
    m_toldCannotSaveInPlace = true;
    tellWithSaveAs(
        QObject::tr("The document \u201c%1\u201d can\u2019t be saved in place.").arg(distinguishedDisplayName()),
        QObject::tr("%1\n\nYour changes are kept aside until you save them, and are offered back if %2 ends "
                    "unexpectedly. Choose Save As to save them somewhere else.")
            .arg(reasonOf(failure), QCoreApplication::applicationName()));
}

void Document::scheduleAutosave()
{
    if (m_autosavingEnded)
        return;
    m_autosaveSchedule.noteChange();
    armAutosaveTimer();
}

qint64 Document::msecsUntilAutosave() const
{
    return m_autosavingEnded ? -1 : m_autosaveSchedule.msecsUntilDue(qint64(autosaveDelay() * 1000));
}

void Document::armAutosaveTimer()
{
    if (!QCoreApplication::instance())
        return;
    const qint64 due = msecsUntilAutosave();
    if (due < 0) {
        if (m_autosaveTimer)
            m_autosaveTimer->stop();
        return;
    }
    if (!m_autosaveTimer) {
        m_autosaveTimer = new QTimer();
        m_autosaveTimer->setSingleShot(true);
        std::weak_ptr<void> alive = livenessToken();
        QObject::connect(m_autosaveTimer, &QTimer::timeout, m_autosaveTimer, [this, alive] {
            if (alive.expired())
                return;
            // A save still writing first ends; the copy then takes whatever it left.
            whenSavesEnd([this] {
                autosaveWithImplicitCancellability(true, [](bool ok, const Error& error) {
                    if (!ok)
                        log(QStringLiteral("autosave failed: ") + error.description());
                });
            });
        });
    }
    // The due time stays where the oldest change put it: a later edit re-arms to the same time.
    m_autosaveTimer->start(int(std::min<qint64>(due, std::numeric_limits<int>::max())));
}

} // namespace pf
