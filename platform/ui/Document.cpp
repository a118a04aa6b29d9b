/*
 * Implements the base document: its identity (file URL, type, display name, untitled number),
 * reading through a URL, file wrapper and data chain, and saving, change counting, undo
 * observation, window controllers, printing and error display. Every save enters through
 * saveToURL, which queues it while m_saving is set. startSave checks the target, snapshots the
 * change counts and writes the contents synchronously, on a pool thread, or in a forked child.
 * Every path ends in finishSave, which updates file state and counts, calls the completion and
 * runs what waits in m_pendingSaves. Undo manager notifications drive updateChangeCount, which in
 * turn drives autosave scheduling and window titles.
 */
#include "platform/ui/Document.h"

#include "platform/foundation/AutoreleasePool.h"

#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/Exception.h"
#include "platform/foundation/ForkedTask.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UndoManager.h"
#include "platform/foundation/Variant.h"
#include "platform/ui/Alert.h"
#include "platform/ui/Application.h"
#include "platform/ui/AutosaveSession.h"
#include "platform/ui/DocumentController.h"
#include "platform/ui/FieldEditor.h"
#include "platform/ui/MenuItem.h"
#include "platform/ui/OpenDocumentLock.h"
#include "platform/ui/PageLayout.h"
#include "platform/ui/PrintInfo.h"
#include "platform/ui/PrintOperation.h"
#include "platform/ui/SavePanel.h"
#include "platform/ui/Sheet.h"
#include "platform/ui/WindowController.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QPushButton>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <atomic>

// Registers the action and property names that reach this class by name; undo: and redo: go to the
// document's own undo manager and do nothing when it has none.
PF_DEFINE_CLASS_NAMED(pf::Document, pf::Object, "pf::Document")
{
    b.method("saveDocument:", &pf::Document::saveDocument);
    b.method("saveDocumentAs:", &pf::Document::saveDocumentAs);
    b.method("saveDocumentTo:", &pf::Document::saveDocumentTo);
    b.method("revertDocumentToSaved:", &pf::Document::revertDocumentToSaved);
    b.method("printDocument:", &pf::Document::printDocument);
    b.method("runPageLayout:", &pf::Document::runPageLayout);
    b.method(
        "undo:",
        std::function<QVariant(pf::Document&, const QVariantList&)>([](pf::Document& document, const QVariantList&) {
            // ownUndoManager may create the manager here, so the first undo: can be what makes it.
            if (pf::UndoManager* manager = document.ownUndoManager())
                manager->undo();
            return QVariant();
        }));
    b.method(
        "redo:",
        std::function<QVariant(pf::Document&, const QVariantList&)>([](pf::Document& document, const QVariantList&) {
            if (pf::UndoManager* manager = document.ownUndoManager())
                manager->redo();
            return QVariant();
        }));
    b.property("displayName", &pf::Document::displayName, &pf::Document::setDisplayName);
    b.property("fileType", &pf::Document::fileType, &pf::Document::setFileType);
    b.property("fileURL", &pf::Document::fileURL, &pf::Document::setFileURL);
    b.property("documentEdited", &pf::Document::isDocumentEdited);
}

namespace pf {

namespace {

// Gives a comparable absolute path, so URLs are compared by their file path rather than by URL
// text; symbolic links are not resolved, so two links to one file still differ.
QString pathOf(const QUrl& url)
{
    return QFileInfo(url.toLocalFile()).absoluteFilePath();
}

bool isAutosave(SaveOperation operation)
{
    return operation == SaveOperation::AutosaveInPlace || operation == SaveOperation::AutosaveElsewhere;
}

} // namespace

// Builds the error with a message naming only the file's name and the given reason, then builds a
// new Error from the same domain and code whose info also carries the full path.
Error Document::saveError(const QUrl& url, int code, const QString& reason)
{
    Error error = Error::make(
        kPFFoundationErrorDomain, code,
        QObject::tr("The document \u201c%1\u201d could not be saved.").arg(QFileInfo(url.toLocalFile()).fileName()),
        reason);
    QVariantMap info = error.userInfo();
    info.insert(NSFilePathErrorKey, url.toLocalFile());
    return Error(error.domain(), error.code(), info);
}

// The blocking part of an asynchronous save: the main thread takes no user input until the
// writer unblocks it or the write ends.
struct Document::BlockState {
    // Set by unblockUserInteraction or by the writer when it ends; the waiting loop in startSave
    // reads it from the main thread.
    std::atomic<bool> unblocked{false};
};

// One save as queued or running; the snapshot counts are compared in finishSave to find edits made
// while it ran.
struct Document::SaveRequest {
    QUrl url;
    QString type;
    SaveOperation operation = SaveOperation::Save;
    Completion completion;
    // Taken in startSave after commitEditing, so text being typed counts as part of what is saved.
    int changeCountAtSnapshot = 0;
    int autosaveCountAtSnapshot = 0;
    // The user's version was kept aside for this write; a write that fails leaves the file as
    // it was, so the kept copy goes again.
    bool keptSavedVersion = false;
};

Document::Document() = default;

// Undo observations are removed first, so that no notification reaches a destroyed document.
Document::~Document()
{
    auto& center = NotificationCenter::defaultCenter();
    for (quint64 token : m_undoObservations)
        center.removeObserver(token);
    delete m_autosaveTimer;
}

// Always succeeds; error is never set here.
bool Document::initWithType(const QString& type, Error* error)
{
    setFileType(type);
    return true;
}

// Empty while no controller has been made, in which case runSavePanel reports there is no type and
// saveDocument always goes to the panel.
QStringList Document::writableTypes() const
{
    DocumentController* controller = DocumentController::sharedIfMade();
    return controller ? controller->writableTypes(className()) : QStringList();
}

// --- Identity

void Document::setFileURL(const QUrl& url)
{
    // A document given a file drops its untitled number; 0 means none, so untitledNumber asks the
    // controller again if the URL is later emptied.
    m_fileURL = url;
    if (!url.isEmpty())
        m_untitledNumber = 0;
    // Another open document of the old or the new name may need its folder shown, or no more.
    // (A document being read on a worker thread is no open document yet.)
    DocumentController* controller = DocumentController::sharedIfMade();
    // Counts as open only on the application's thread and only when the controller lists this very
    // document.
    const bool open = controller && QCoreApplication::instance()
        && QThread::currentThread() == QCoreApplication::instance()->thread()
        && std::any_of(controller->documents().cbegin(), controller->documents().cend(),
                       [this](const Ref<Document>& document) { return document.get() == this; });
    if (open) {
        // The lock follows the new path before titles change.
        holdOpenDocumentLock();
        // All titles are synchronized, since a namesake's distinguished name depends on this
        // document's path too.
        controller->synchronizeWindowTitles();
    } else {
        synchronizeWindowTitles();
    }
}

// Keeps at most one lock, on the current path: the same path keeps the lock held, a new path
// releases the old lock before taking the new one, and an untitled document holds none.
void Document::holdOpenDocumentLock()
{
    const QString path = isUntitled() ? QString() : m_fileURL.toLocalFile();
    if (m_openLock && m_openLock->filePath() == path)
        return;
    m_openLock.reset();
    if (!path.isEmpty())
        m_openLock = OpenDocumentLock::take(path);
}

void Document::setFileType(const QString& type)
{
    m_fileType = type;
}

int Document::untitledNumber() const
{
    // Assigned once by the controller and cached; shared() is used here, unlike the sharedIfMade
    // calls elsewhere.
    if (m_untitledNumber == 0)
        m_untitledNumber = DocumentController::shared()->untitledNumberFor(this);
    return m_untitledNumber;
}

// Precedence is an explicit name, then the file's complete base name ("Report.final.txt" gives
// "Report.final"), then the untitled number: 0 or 1 gives "Untitled", 3 gives "Untitled 3".
QString Document::displayName() const
{
    if (!m_displayName.isEmpty())
        return m_displayName;
    if (!m_fileURL.isEmpty())
        return QFileInfo(m_fileURL.toLocalFile()).completeBaseName();
    const int number = untitledNumber();
    return number <= 1 ? QObject::tr("Untitled") : QObject::tr("Untitled %1").arg(number);
}

// Untitled documents and a missing controller give the plain name; otherwise the URLs of other
// titled documents with the same name go to the controller, and any folder it returns is appended
// after a dash, as in "Notes — Work".
QString Document::distinguishedDisplayName() const
{
    const QString name = displayName();
    const DocumentController* controller = DocumentController::sharedIfMade();
    if (isUntitled() || !controller)
        return name;
    QList<QUrl> namesakes;
    for (const auto& other : controller->documents())
        if (other.get() != this && !other->isUntitled() && other->displayName() == name)
            namesakes.append(other->fileURL());
    const QString folder = DocumentController::folderTellingApart(m_fileURL, namesakes);
    return folder.isEmpty() ? name : QStringLiteral("%1 \u2014 %2").arg(name, folder);
}

void Document::setDisplayName(const QString& name)
{
    m_displayName = name;
    synchronizeWindowTitles();
}

// --- Reading and writing

FileWrapper::ReadingOptions Document::readingOptionsForType(const QString&) const
{
    // No options by default; readFromURL adds link following to whatever a subclass returns.
    return {};
}

// Only local files are read; if reading the wrapper fails, false is returned with whatever error
// readFromPath gave.
bool Document::readFromURL(const QUrl& url, const QString& type, Error* error)
{
    if (!url.isLocalFile())
        return fail(error,
                    Error::make(kPFFoundationErrorDomain, kErrorFileReadInvalidFileName,
                                QObject::tr("Only files on this computer can be opened.")));
    FileWrapper::ReadingOptions options = readingOptionsForType(type);
    options.followsLinkAtPath = true;
    FileWrapperRef wrapper = FileWrapper::readFromPath(url.toLocalFile(), options, error);
    if (!wrapper)
        return false;
    return readFromFileWrapper(*wrapper, type, error);
}

// A folder or anything else that is not a single regular file is refused before readFromData is
// tried.
bool Document::readFromFileWrapper(const FileWrapper& wrapper, const QString& type, Error* error)
{
    if (!wrapper.isRegularFile())
        return fail(error,
                    Error::make(kPFFoundationErrorDomain, kErrorFileReadCorrupt,
                                QObject::tr("The document could not be opened."),
                                QObject::tr("It is not a single file.")));
    return readFromData(wrapper.regularFileContents(), type, error);
}

// Always fails; a subclass that reads documents overrides this or one of the two steps above it.
bool Document::readFromData(const QByteArray& data, const QString& type, Error* error)
{
    return fail(error,
                Error::make(kPFFoundationErrorDomain, kErrorFileReadCorrupt,
                            QObject::tr("The document could not be opened."),
                            QObject::tr("Documents of type \u201c%1\u201d cannot be read.").arg(type)));
}

// Errors come back through a local Error so a null result from dataOfType can be told apart from
// an empty file.
FileWrapperRef Document::fileWrapperOfType(const QString& type, Error* error)
{
    Error failure;
    QByteArray data = dataOfType(type, &failure);
    // Null data is a failure only with an error; without one it is an empty file.
    if (data.isNull() && !failure.isNull()) {
        fail(error, failure);
        return nullptr;
    }
    // QByteArray("") is empty but not null, so the wrapper always gets contents.
    return FileWrapper::regularFile(data.isNull() ? QByteArray("") : std::move(data));
}

// Always fails with a null array and an error, so fileWrapperOfType fails unless this is
// overridden.
QByteArray Document::dataOfType(const QString& type, Error* error)
{
    fail(error,
         Error::make(kPFFoundationErrorDomain, kErrorFileWrite, QObject::tr("The document could not be saved."),
                     QObject::tr("Documents of type \u201c%1\u201d cannot be written.").arg(type)));
    return {};
}

// Runs on the main thread, on a pool thread when canAsynchronouslyWriteToURL allows it, or in a
// forked child; releasing the wait at once lets the blocking loop in startSave end before the
// write does.
bool Document::writeFileWrapper(const FileWrapperRef& wrapper, const QUrl& url, const QString& type,
                                SaveOperation operation, Error* error)
{
    // The wrapper is a finished snapshot: nothing here needs the user to wait.
    unblockUserInteraction();
    return wrapper->writeToPath(url.toLocalFile(), 0, error);
}

// --- Saving

bool Document::canAsynchronouslyWriteToURL(const QUrl& url, const QString& type, SaveOperation operation) const
{
    // False here, so every save takes the synchronous path unless a subclass allows more.
    return false;
}

void Document::unblockUserInteraction()
{
    // Loaded atomically because the writer thread calls this while finishSave may store a null
    // pointer; with no asynchronous save running there is nothing to release.
    if (auto block = std::atomic_load(&m_block))
        block->unblocked = true;
}

bool Document::prepareSavePanel(SavePanel& panel)
{
    // Accepting by default lets the panel run; returning false ends runSavePanel with done(false).
    return true;
}

void Document::saveToURL(const QUrl& url, const QString& type, SaveOperation operation, Completion completion)
{
    SaveRequest request;
    request.url = url;
    request.type = type;
    request.operation = operation;
    request.completion = std::move(completion);
    // The queued closure is dropped silently if the document is gone, and its completion is then
    // never called.
    if (m_saving) {
        // One write at a time; the next starts from the contents as they are then.
        std::weak_ptr<void> alive = livenessToken();
        m_pendingSaves.append([this, alive, request]() mutable {
            if (!alive.expired())
                startSave(std::move(request));
        });
        return;
    }
    startSave(std::move(request));
}

void Document::commitEditing()
{
    // Field editing ends only in windows that have been loaded, so unloaded controllers are never
    // forced to load.
    for (const auto& controller : m_windowControllers)
        if (controller && controller->isWindowLoaded())
            FieldEditor::endEditingInWindow(controller->window());
}

void Document::startSave(SaveRequest request)
{
    // What is being typed is part of what is saved (and may change the counts taken below).
    commitEditing();
    // Set before any check, since each early return goes through finishSave, which clears it and
    // drains the queue.
    m_saving = true;
    // Whatever this write takes has its copy, unless it fails; later changes wait for the next.
    if (isAutosave(request.operation))
        m_autosaveSchedule.copyStarted();
    request.changeCountAtSnapshot = m_changeCount;
    request.autosaveCountAtSnapshot = m_autosaveChangeCount;

    // Rejects remote and empty-path URLs; the folder check below then needs only a local path.
    if (!request.url.isLocalFile() || request.url.toLocalFile().isEmpty()) {
        finishSave(request, false,
                   saveError(request.url, kErrorFileWriteInvalidFileName,
                             QObject::tr("Only files on this computer can be written.")));
        return;
    }
    const QFileInfo target(request.url.toLocalFile());
    if (!target.absoluteDir().exists()) {
        finishSave(request, false,
                   saveError(request.url, kErrorFileNotFound, QObject::tr("The folder does not exist.")));
        return;
    }

    // Only Save As and Save To can name another document's file; a plain Save and autosaves write
    // to this document's own URL.
    if (request.operation == SaveOperation::SaveAs || request.operation == SaveOperation::SaveTo) {
        // Two windows on one file would each write over the other's saves unseen.
        const DocumentController* controller = DocumentController::sharedIfMade();
        const Document* other = controller ? controller->documentForURL(request.url) : nullptr;
        if (other && other != this) {
            finishSave(request, false,
                       saveError(request.url, kErrorFileWriteExists,
                                 QObject::tr("\u201c%1\u201d is open in another window. Close it there first, or "
                                             "choose another name.")
                                     .arg(target.fileName())));
            return;
        }
    }
    // Checked before fileChangedElsewhere, because a file that is gone also fails that check in
    // its own way: an empty stamp there reads as unchanged.
    if (request.operation == SaveOperation::AutosaveInPlace && fileMovedOrDeleted()) {
        // Written anew at the old path, the file would be a second copy beside the moved one.
        finishSave(request, false, fileGoneError(request.url));
        return;
    }
    if (request.operation == SaveOperation::AutosaveInPlace && fileChangedElsewhere()) {
        // Never written over unasked: the user's Save asks, and closing offers Save As.
        finishSave(
            request, false,
            saveError(request.url, kErrorFileWrite,
                      QObject::tr("The file has been changed by another program since it was opened or saved.")));
        return;
    }

    Error error;
    // The user's own version of the file is kept before the first autosave overwrites it.
    if (request.operation == SaveOperation::AutosaveInPlace && m_savedVersionURL.isEmpty()
        && QFileInfo::exists(request.url.toLocalFile())) {
        if (!keepSavedVersion(&error)) {
            finishSave(request, false, error);
            return;
        }
        request.keptSavedVersion = true;
    }
    // When the child starts, its result arrives through the callback and nothing more happens
    // here; when it cannot start, the copy is made in this process below.
    if (request.operation == SaveOperation::AutosaveElsewhere && canWriteAutosaveCopiesInChildProcess()
        && writeCopyInChildProcess(request))
        return;
    // The contents are prepared on the main thread in every case; only the write itself may move
    // to another thread.
    FileWrapperRef wrapper = preparedContents(request.type, request.operation, request.url, &error);
    if (!wrapper) {
        finishSave(request, false, error);
        return;
    }

    // On the synchronous path an exception from the write becomes a save error carrying the
    // exception's text.
    if (!canAsynchronouslyWriteToURL(request.url, request.type, request.operation)) {
        bool ok = false;
        try {
            ok = writeFileWrapper(wrapper, request.url, request.type, request.operation, &error);
        } catch (const std::exception& e) {
            error = saveError(request.url, kErrorFileWrite, QString::fromLocal8Bit(e.what()));
        }
        finishSave(request, ok, error);
        return;
    }

    // A fresh state for each write, stored atomically so unblockUserInteraction on the writer
    // thread finds it.
    auto block = std::make_shared<BlockState>();
    std::atomic_store(&m_block, block);
    std::weak_ptr<void> alive = livenessToken();
    QPointer<QObject> app = QCoreApplication::instance();
    // Set when the writer ends, so the loop below also stops for a writer that never calls
    // unblockUserInteraction.
    auto done = std::make_shared<std::atomic<bool>>(false);
    // The writer runs on the document; a document held by a Ref stays alive until it ends.
    // It is released on the main thread, where the document lives.
    Ref<Object> keepAlive = weak_from_this().lock();
    // The lambda captures the request, wrapper, block and flags by value, so the thread works only
    // on its own copies and on the document kept alive above.
    QThreadPool::globalInstance()->start([=, this, keepAlive = std::move(keepAlive)]() mutable {
        Error writeError;
        bool ok = false;
        try {
            ok = writeFileWrapper(wrapper, request.url, request.type, request.operation, &writeError);
        } catch (const std::exception& e) {
            writeError = saveError(request.url, kErrorFileWrite, QString::fromLocal8Bit(e.what()));
        }
        block->unblocked = true;
        done->store(true);
        // The result goes back to the application's thread as a queued call, so finishSave always
        // runs there, and only while the document lives.
        QMetaObject::invokeMethod(
            app,
            [=, this, keepAlive = std::move(keepAlive)] {
                if (!alive.expired())
                    finishSave(request, ok, writeError);
            },
            Qt::QueuedConnection);
    });
    // The modal part: events go on but input waits until the writer has what it needs.
    while (!block->unblocked && !done->load())
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::WaitForMoreEvents, 10);
}

// The first lambda runs in the child and the second in this process once the child ends or passes
// the two-minute limit; the return value says whether the child was started.
bool Document::writeCopyInChildProcess(const SaveRequest& request)
{
    // The child has the contents as they are now, and the parent goes on at once: the window
    // waits for the fork, not for the copy to be prepared and written.
    constexpr std::chrono::minutes kLimit{2};
    std::weak_ptr<void> alive = livenessToken();
    return ForkedTask::start(
        [this, request](Error* error) {
            FileWrapperRef wrapper = preparedContents(request.type, request.operation, request.url, error);
            return wrapper && writeFileWrapper(wrapper, request.url, request.type, request.operation, error);
        },
        [this, alive, request](bool ran, bool ok, const Error& error) {
            if (alive.expired())
                return;
            // The same request goes through startSave again, so editing is committed and the
            // counts are taken anew before the copy is made here.
            if (!ran) {
                // A child that ended without an answer is not tried again: the copy is made
                // here, from the contents as they are now.
                ForkedTask::disable();
                startSave(request);
                return;
            }
            finishSave(request, ok, error);
        },
        kLimit);
}

// m_writingAutosaveCopy is true only while fileWrapperOfType runs for an AutosaveElsewhere write,
// and is reset even when it throws, since the exception is caught first.
FileWrapperRef Document::preparedContents(const QString& type, SaveOperation operation, const QUrl& url, Error* error)
{
    Error failure;
    FileWrapperRef wrapper;
    m_writingAutosaveCopy = operation == SaveOperation::AutosaveElsewhere;
    try {
        wrapper = fileWrapperOfType(type, &failure);
    } catch (const std::exception& e) {
        wrapper = nullptr;
        failure = saveError(url, kErrorFileWrite, QString::fromLocal8Bit(e.what()));
    }
    m_writingAutosaveCopy = false;
    if (!wrapper) {
        // A preparer that fails without saying why still gives the caller an error to show.
        if (failure.isNull())
            failure = saveError(url, kErrorFileWrite, QObject::tr("The contents could not be prepared."));
        fail(error, failure);
    }
    return wrapper;
}

void Document::finishSave(const SaveRequest& request, bool ok, const Error& error)
{
    // Cleared first, so an unblock call after the write ends finds no state to touch.
    std::atomic_store(&m_block, std::shared_ptr<BlockState>());
    Error failure = error;
    if (!ok && failure.isNull())
        failure = saveError(request.url, kErrorFileWrite, QObject::tr("The file could not be written."));
    // An error that says nothing the user can read names only its domain and code: the user is
    // told which document, and whatever reason it gives.
    if (!ok && !failure.userInfo().contains(NSLocalizedDescriptionKey)) {
        const QString reason = failure.localizedFailureReason();
        failure = saveError(request.url, failure.code(),
                            reason.isEmpty() ? QObject::tr("Its contents could not be prepared for saving.") : reason);
    }

    if (ok) {
        // Edits made while an asynchronous write ran stay unsaved.
        auto settle = [this, &request](DocumentChangeType change) {
            const bool editedSince = m_changeCount != request.changeCountAtSnapshot
                || m_autosaveChangeCount != request.autosaveCountAtSnapshot;
            if (!editedSince) {
                updateChangeCount(change);
            } else {
                // An autosave leaves the document edited: only the user's save clears it.
                if (change != DocumentChangeType::Autosaved)
                    m_changeCount -= request.changeCountAtSnapshot;
                // The autosave count is reduced for every kind of save, so the edits that were
                // written are no longer due for autosave.
                m_autosaveChangeCount -= request.autosaveCountAtSnapshot;
                synchronizeWindowTitles();
            }
        };
        switch (request.operation) {
        case SaveOperation::Save:
        case SaveOperation::SaveAs: {
            // Computed before setFileURL replaces m_fileURL, so it compares the old file with the
            // new one.
            const bool movedElsewhere = pathOf(request.url) != pathOf(m_fileURL);
            setFileType(request.type);
            setFileURL(request.url);
            // Recorded after the new URL is set, since recordFileStamp reads m_fileURL; this also
            // keeps the document's own write from looking like a change made elsewhere.
            recordFileStamp();
            settle(DocumentChangeType::Cleared);
            // The real file now holds everything the side file did, and is the user's version.
            discardSideAutosave();
            discardSavedVersion();
            m_toldCannotSaveInPlace = false;
            m_toldChangesNotProtected = false;
            // A plain Save to the same path is not a new recent document; Save As always is.
            if (movedElsewhere || request.operation == SaveOperation::SaveAs)
                DocumentController::shared()->noteNewRecentDocument(this);
            break;
        }
        // Save To leaves the document's URL, type and counts as they were.
        case SaveOperation::SaveTo:
            // A copy written over the document's own file leaves it this document's.
            if (pathOf(request.url) == pathOf(m_fileURL))
                recordFileStamp();
            break;
        case SaveOperation::AutosaveInPlace:
            // The new stamp is what later fileChangedElsewhere checks compare against.
            recordFileStamp();
            settle(DocumentChangeType::Autosaved);
            recordSavedVersion();
            // The file holds everything a side copy written while it refused the changes did.
            discardSideAutosave();
            m_toldCannotSaveInPlace = false;
            break;
        case SaveOperation::AutosaveElsewhere:
            // The copy's URL is recorded, but the document's own URL and stamp stay as they were.
            setAutosavedContentsFileURL(request.url);
            // Recorded, so that a start after a crash can offer the changes back.
            AutosaveSession::current().record({request.url, m_fileURL, m_fileType, displayName(), false, {}});
            settle(DocumentChangeType::Autosaved);
            break;
        }
    }

    // A failed write left the user's file as it was, so the copy kept for this write is dropped.
    if (!ok && request.keptSavedVersion)
        discardSavedVersion();
    if (isAutosave(request.operation)) {
        // Changes still unwritten after a failed autosave make the schedule note the failure; in
        // every case the timer is armed again.
        if (!ok && hasUnautosavedChanges())
            m_autosaveSchedule.copyFailed();
        armAutosaveTimer();
    }

    // Cleared before the completion runs, so a completion may start a save of its own at once.
    m_saving = false;
    if (request.completion)
        request.completion(ok, ok ? Error() : failure);
    // What waits runs in order; a save among it holds the rest until it ends.
    while (!m_saving && !m_pendingSaves.isEmpty()) {
        auto next = m_pendingSaves.takeFirst();
        next();
    }
}

// Shares the save queue, so the callback runs after every save queued before it and before those
// queued after.
void Document::whenSavesEnd(std::function<void()> then)
{
    if (!m_saving) {
        then();
        return;
    }
    std::weak_ptr<void> alive = livenessToken();
    m_pendingSaves.append([alive, then = std::move(then)] {
        if (!alive.expired())
            then();
    });
}

void Document::saveDocument(const QVariant& sender)
{
    // An untitled document, or one whose type cannot be written, goes to Save As; errors from a
    // direct save are presented here.
    if (isUntitled() || !writableTypes().contains(m_fileType)) {
        runSavePanel(SaveOperation::SaveAs);
        return;
    }
    saveToOwnFile([this](bool ok, const Error& error) {
        if (!ok)
            presentError(error);
    });
}

void Document::saveToOwnFile(Completion completion)
{
    // Three cases: a moved or deleted file asks where to save, an unchanged file is saved at once,
    // and a file changed elsewhere asks first.
    if (fileMovedOrDeleted()) {
        askWhereToSaveGoneFile(std::move(completion));
        return;
    }
    if (!fileChangedElsewhere()) {
        saveToURL(m_fileURL, m_fileType, SaveOperation::Save, std::move(completion));
        return;
    }
    auto alert = std::make_shared<Alert>();
    alert->setMessageText(
        QObject::tr("The file \u201c%1\u201d has been changed by another program since you opened or saved it.")
            .arg(QFileInfo(m_fileURL.toLocalFile()).fileName()));
    alert->setInformativeText(QObject::tr("If you save, the changes made there are replaced by yours."));
    alert->addButton(QObject::tr("Save Anyway"));
    alert->addButton(QObject::tr("Cancel"));
    std::weak_ptr<void> alive = livenessToken();
    auto answered = [this, alive, completion](int code) {
        // Cancelling, or a document gone by the time of the answer, calls the completion with
        // false and an empty error.
        if (alive.expired() || code != kAlertFirstButtonReturn) {
            if (completion)
                completion(false, {});
            return;
        }
        saveToURL(m_fileURL, m_fileType, SaveOperation::Save, completion);
    };
    presentAlert(alert, answered);
}

// Modal on the document's first loaded window when there is one; otherwise the alert runs modally
// and answered is called at once.
void Document::presentAlert(const Ref<Alert>& alert, const std::function<void(int)>& answered)
{
    // A sheet on the document's window, or on its own while the document has none.
    if (QWidget* window = windowForSheet())
        alert->beginSheetModal(window, answered);
    else
        answered(alert->runModal());
}

// Untitled documents get an empty stamp and identity, which turns off the moved and changed
// checks.
void Document::recordFileStamp()
{
    m_fileStamp = isUntitled() ? QString() : AutosaveSession::fileStampOf(m_fileURL.toLocalFile());
    m_fileIdentity = isUntitled() ? FileIdentity() : FileIdentity::of(m_fileURL.toLocalFile());
}

// The path is returned while a file identity can still be taken from it; otherwise the recorded
// identity is looked for in the old folder, which can find a renamed file.
QString Document::currentPathOfFile() const
{
    if (isUntitled())
        return {};
    const QString path = m_fileURL.toLocalFile();
    if (FileIdentity::of(path).isValid())
        return path;
    return m_fileIdentity.findIn(QFileInfo(path).absolutePath());
}

// Needs a recorded stamp: a file never saved or read through recordFileStamp is never reported
// gone.
bool Document::fileMovedOrDeleted() const
{
    if (isUntitled() || m_fileStamp.isEmpty())
        return false;
    return AutosaveSession::fileStampOf(m_fileURL.toLocalFile()).isEmpty();
}

Error Document::fileGoneError(const QUrl& url)
{
    return saveError(url, kErrorFileNotFound,
                     QObject::tr("The file \u201c%1\u201d has been moved, renamed or deleted since it was opened or "
                                 "saved.")
                         .arg(QFileInfo(url.toLocalFile()).fileName()));
}

// The first button opens Save As, the second writes the file again at its old path, and anything
// else cancels.
void Document::askWhereToSaveGoneFile(Completion completion)
{
    auto alert = std::make_shared<Alert>();
    alert->setMessageText(
        QObject::tr("The file \u201c%1\u201d can\u2019t be found.").arg(QFileInfo(m_fileURL.toLocalFile()).fileName()));
    alert->setInformativeText(
        QObject::tr("It has been moved, renamed or deleted since you opened or saved it. Choose where to save the "
                    "document, or save it again in the folder \u201c%1\u201d.")
            .arg(QFileInfo(m_fileURL.toLocalFile()).absolutePath()));
    alert->addButton(QObject::tr("Save As\u2026"));
    alert->addButton(QObject::tr("Save"));
    alert->addButton(QObject::tr("Cancel"));
    std::weak_ptr<void> alive = livenessToken();
    auto answered = [this, alive, completion](int code) {
        if (alive.expired() || (code != kAlertFirstButtonReturn && code != kAlertSecondButtonReturn)) {
            if (completion)
                completion(false, {});
            return;
        }
        if (code == kAlertFirstButtonReturn) {
            // Saved elsewhere or not at all: nothing further to show either way.
            runSavePanel(SaveOperation::SaveAs, [completion](bool saved) {
                if (completion)
                    completion(saved, {});
            });
            return;
        }
        saveToURL(m_fileURL, m_fileType, SaveOperation::Save, completion);
    };
    presentAlert(alert, answered);
}

bool Document::fileChangedElsewhere() const
{
    // False when there is no stamp to compare against.
    if (isUntitled() || m_fileStamp.isEmpty())
        return false;
    // A file removed since is written anew: nothing of anyone's is replaced.
    const QString now = AutosaveSession::fileStampOf(m_fileURL.toLocalFile());
    return !now.isEmpty() && now != m_fileStamp;
}

void Document::saveDocumentAs(const QVariant& sender)
{
    runSavePanel(SaveOperation::SaveAs);
}

void Document::saveDocumentTo(const QVariant& sender)
{
    runSavePanel(SaveOperation::SaveTo);
}

bool Document::validateMenuItem(MenuItem& item)
{
    // Revert needs a titled document that is edited or has a kept version; the three save actions
    // are off while a save runs.
    const QString action = item.action();
    if (action == QStringLiteral("revertDocumentToSaved:"))
        return !isUntitled() && (isDocumentEdited() || !m_savedVersionURL.isEmpty());
    if (action == QStringLiteral("saveDocument:") || action == QStringLiteral("saveDocumentAs:")
        || action == QStringLiteral("saveDocumentTo:"))
        return !m_saving;
    if (action == QStringLiteral("undo:") || action == QStringLiteral("redo:")) {
        const bool undo = action == QStringLiteral("undo:");
        UndoManager* manager = ownUndoManager();
        if (!manager) {
            // Without an undo manager the titles are reset to the plain words and the items are
            // disabled.
            item.setTitle(undo ? QObject::tr("Undo") : QObject::tr("Redo"));
            return false;
        }
        item.setTitle(undo ? manager->undoMenuItemTitle() : manager->redoMenuItemTitle());
        return undo ? manager->canUndo() : manager->canRedo();
    }
    return Responder::validateMenuItem(item);
}

void Document::runSavePanel(SaveOperation operation, std::function<void(bool saved)> done)
{
    auto panel = std::make_shared<SavePanel>();
    QStringList types = writableTypes();
    // Keeps the current type if writable, else the first writable one: current "x" with writable
    // ["a", "b"] offers "a"; no writable type ends here with an error.
    QString type = types.contains(m_fileType) ? m_fileType : types.value(0);
    if (type.isEmpty()) {
        presentError(
            saveError(m_fileURL, kErrorFileWrite, QObject::tr("The document has no type it can be saved as.")));
        if (done)
            done(false);
        return;
    }
    DocumentController* controller = DocumentController::shared();
    // Only the first extension of the type is offered to the panel.
    panel->setAllowedFileTypes(controller->fileExtensionsFromType(type).mid(0, 1));
    panel->setCanCreateDirectories(true);
    if (!isUntitled()) {
        const QFileInfo info(m_fileURL.toLocalFile());
        panel->setDirectoryURL(QUrl::fromLocalFile(info.absolutePath()));
    }
    panel->setNameFieldStringValue(displayName());
    // prepareSavePanel runs after the defaults are set, so a subclass can change any of them or
    // stop the save.
    if (!prepareSavePanel(*panel)) {
        if (done)
            done(false);
        return;
    }
    std::weak_ptr<void> alive = livenessToken();
    auto answered = [this, alive, panel, operation, type, done](int result) {
        if (alive.expired() || result != kModalResponseOK || panel->URL().isEmpty()) {
            if (done)
                done(false);
            return;
        }
        // A type whose extension the chosen name carries wins over the one offered.
        QString chosenType = type;
        // Example: offered type "a", the user names the file with an extension that maps to
        // writable type "b", so it is saved as "b".
        const QString byExtension =
            DocumentController::shared()->typeFromFileExtension(QFileInfo(panel->URL().toLocalFile()).suffix());
        if (writableTypes().contains(byExtension))
            chosenType = byExtension;
        // Errors are shown only while the document lives; done is always called with the result.
        saveToURL(panel->URL(), chosenType, operation, [this, alive, done](bool ok, const Error& error) {
            if (!ok && !alive.expired())
                presentError(error);
            if (done)
                done(ok);
        });
    };
    if (QWidget* window = windowForSheet())
        panel->beginSheetModal(window, answered);
    else
        answered(panel->runModal());
}

// --- Change count

void Document::updateChangeCount(DocumentChangeType change)
{
    // Example: Done twice gives counts 2 and 2, Undone gives 1 and 3; Autosaved then zeroes only
    // the second, so the document still shows as edited.
    switch (change) {
    case DocumentChangeType::Done:
    case DocumentChangeType::Redone:
        // Any edit, undo or redo clears the recorded close answer.
        m_closeAnswered = false;
        ++m_changeCount;
        ++m_autosaveChangeCount;
        scheduleAutosave();
        break;
    case DocumentChangeType::Undone:
        m_closeAnswered = false;
        --m_changeCount;
        ++m_autosaveChangeCount;
        scheduleAutosave();
        break;
    case DocumentChangeType::Cleared:
    case DocumentChangeType::ReadOtherContents:
        m_changeCount = 0;
        m_autosaveChangeCount = 0;
        break;
    case DocumentChangeType::Autosaved:
        // Written somewhere, but not saved by the user: the document stays edited.
        m_autosaveChangeCount = 0;
        break;
    }
    // With nothing left to autosave, the schedule is cleared and the timer stopped, whichever case
    // led here.
    if (m_autosaveChangeCount == 0) {
        m_autosaveSchedule.clear();
        if (m_autosaveTimer)
            m_autosaveTimer->stop();
    }
    synchronizeWindowTitles();
}

// --- Undo

UndoManager* Document::ownUndoManager() const
{
    // Created lazily unless setUndoManager was given null, which clears m_hasUndoManager and turns
    // this off.
    if (!m_undoManager && m_hasUndoManager) {
        auto* self = const_cast<Document*>(this);
        self->m_undoManager = std::make_shared<UndoManager>();
        // Observation starts with creation, so counts follow the manager from its first change.
        self->observeUndoManager();
    }
    return m_undoManager.get();
}

void Document::setUndoManager(const Ref<UndoManager>& manager)
{
    m_undoManager = manager;
    // A null manager also removes the old observations, through observeUndoManager below.
    m_hasUndoManager = manager != nullptr;
    observeUndoManager();
}

void Document::observeUndoManager()
{
    auto& center = NotificationCenter::defaultCenter();
    // Old observations go first so a replaced manager no longer changes this document's counts.
    for (quint64 token : m_undoObservations)
        center.removeObserver(token);
    m_undoObservations.clear();
    UndoManager* manager = m_undoManager.get();
    if (!manager)
        return;
    std::weak_ptr<void> alive = livenessToken();
    // The helper captures by reference and is used only inside this call; the observers it
    // registers hold only the liveness token, the manager pointer and their handler.
    auto on = [&](const QString& name, std::function<void(UndoManager&)> handle) {
        m_undoObservations.append(center.addObserver(name, manager, [alive, manager, handle](const Notification&) {
            if (!alive.expired())
                handle(*manager);
        }));
    };
    on(RVUndoManagerDidCloseTopLevelGroup, [this](UndoManager& m) {
        // Steps closed while replaying belong to the undo or redo being counted.
        if (!m.isUndoing() && !m.isRedoing())
            updateChangeCount(DocumentChangeType::Done);
    });
    on(NSUndoManagerDidUndoChangeNotification, [this](UndoManager&) { updateChangeCount(DocumentChangeType::Undone); });
    on(NSUndoManagerDidRedoChangeNotification, [this](UndoManager&) { updateChangeCount(DocumentChangeType::Redone); });
}

// --- Windows

void Document::makeWindowControllers()
{
    // Raises when there is no window nib name; a subclass that makes its own controllers overrides
    // this.
    const QString nib = windowNibName();
    if (nib.isEmpty())
        raise(NSInternalInconsistencyException,
              QStringLiteral("%1 names no window nib and makes no window controllers").arg(className()));
    addWindowController(std::make_shared<WindowController>(nib));
}

void Document::addWindowController(const Ref<WindowController>& controller)
{
    // Null and already-held controllers are ignored, so adding twice has no effect.
    if (!controller || m_windowControllers.contains(controller))
        return;
    // A controller belongs to one document: it is taken from any other document before being added
    // here.
    if (Document* old = controller->document(); old && old != this)
        old->removeWindowController(controller.get());
    m_windowControllers.append(controller);
    controller->setDocument(this);
}

void Document::removeWindowController(WindowController* controller)
{
    for (int i = 0; i < m_windowControllers.size(); ++i) {
        if (m_windowControllers[i].get() == controller) {
            Ref<WindowController> removed = m_windowControllers.takeAt(i);
            // The controller's document is cleared only if it still points here, so one already
            // moved to another document keeps it.
            if (removed->document() == this)
                removed->setDocument(nullptr);
            // Released after the caller is done with it.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [removed] {}, Qt::QueuedConnection);
            return;
        }
    }
}

void Document::showWindows()
{
    // Iterates over a copy, so showing a window may add or remove controllers without disturbing
    // the loop.
    for (const auto& controller : QList<Ref<WindowController>>(m_windowControllers))
        controller->showWindow(QVariant());
}

QWidget* Document::windowForSheet() const
{
    // The first loaded window serves as the sheet's window; controllers whose windows are not
    // loaded are skipped.
    for (const auto& controller : m_windowControllers) {
        if (controller->isWindowLoaded())
            return controller->window();
    }
    return nullptr;
}

void Document::synchronizeWindowTitles()
{
    for (const auto& controller : m_windowControllers)
        controller->synchronizeWindowTitleWithDocumentName();
}

// --- Printing

Ref<PrintInfo> Document::printInfo() const
{
    // The first call copies the shared print info, so later changes to either one do not affect
    // the other.
    if (!m_printInfo)
        const_cast<Document*>(this)->m_printInfo =
            std::static_pointer_cast<PrintInfo>(PrintInfo::sharedPrintInfo()->copy());
    return m_printInfo;
}

void Document::setPrintInfo(const Ref<PrintInfo>& info)
{
    m_printInfo = info;
}

Ref<PrintOperation> Document::printOperationWithSettings(const QVariantMap& settings, Error* error)
{
    // Always fails; a document that prints overrides this.
    fail(error,
         Error::make(kPFPrintErrorDomain, kErrorFileWrite, QObject::tr("The document could not be printed."),
                     QObject::tr("This kind of document has nothing to print.")));
    return nullptr;
}

void Document::runModalPrintOperation(const Ref<PrintOperation>& operation, std::function<void(bool printed)> done)
{
    std::weak_ptr<void> alive = livenessToken();
    auto finished = [this, alive, operation, done](bool printed) {
        // Cancelling shows nothing; other errors are shown only while the document lives, and done
        // is called in every case.
        if (!printed && !alive.expired() && !operation->error().isNull()
            && operation->error().code() != kErrorCancelled)
            presentError(operation->error());
        if (done)
            done(printed);
    };
    if (QWidget* window = windowForSheet())
        operation->runOperationModalForWindow(window, finished);
    else
        finished(operation->runOperation());
}

void Document::printDocument(const QVariant& sender)
{
    // Text being typed is committed before the print operation is made.
    commitEditing();
    Error error;
    Ref<PrintOperation> operation = printOperationWithSettings({}, &error);
    if (!operation) {
        presentError(error);
        return;
    }
    runModalPrintOperation(operation, {});
}

void Document::runPageLayout(const QVariant& sender)
{
    // The dialog edits a copy, so cancelling leaves the document's print info untouched.
    Ref<PrintInfo> info = std::static_pointer_cast<PrintInfo>(printInfo()->copy());
    std::weak_ptr<void> alive = livenessToken();
    auto answered = [this, alive, info](int result) {
        // The document's print info changes only when the user confirms.
        if (!alive.expired() && result == kModalResponseOK)
            setPrintInfo(info);
    };
    if (QWidget* window = windowForSheet())
        PageLayout::beginSheet(info, window, answered);
    else
        answered(PageLayout::runModal(info));
}

// --- Errors

bool Document::presentError(const Error& error)
{
    // willPresentError may replace the error; a null result means nothing is shown and false is
    // returned.
    const Error shown = willPresentError(error);
    if (shown.isNull())
        return false;
    return DocumentController::shared()->presentError(shown);
}

} // namespace pf
