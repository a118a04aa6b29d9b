#pragma once

#include "platform/foundation/Error.h"
#include "platform/foundation/FileIdentity.h"
#include "platform/foundation/FileWrapper.h"
#include "platform/foundation/Object.h"
#include "platform/ui/AutosaveSchedule.h"
#include "platform/ui/Responder.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

class QTimer;
class QWidget;

namespace pf {

class Alert;
class OpenDocumentLock;
class PrintInfo;
class PrintOperation;
class SavePanel;
class UndoManager;
class WindowController;

// Kinds of change reported to updateChangeCount, numbered as the rest of the system expects.
enum class DocumentChangeType : int {
    Done = 0,
    Undone = 1,
    Cleared = 2,
    ReadOtherContents = 3,
    Autosaved = 4,
    Redone = 5,
};

enum class SaveOperation : int {
    Save = 0,
    SaveAs = 1,
    SaveTo = 2,
    AutosaveElsewhere = 3,
    AutosaveInPlace = 4,
};

// A document: its contents in memory, the file they came from, its windows and its undo
// history. Subclasses read and write their contents (readFromData / dataOfType, or the file
// wrapper forms for packages) and make their windows; the rest (saving, reverting,
// autosaving, the edited state, closing) is done here.
class Document
    : public Object
    , public Responder {
    PF_CLASS(Document)
public:
    using Completion = std::function<void(bool ok, const Error& error)>;

    Document();
    ~Document() override;

    // A new, empty document of `type`; the default accepts every type. Fails with an error
    // for a type the document cannot be made as.
    virtual bool initWithType(const QString& type, Error* error);

    // Class-wide answers, asked of an instance.
    virtual bool autosavesInPlace() const { return false; }
    virtual bool canConcurrentlyReadDocumentsOfType(const QString& type) const { return false; }
    // Types this document can be written as (the controller's editor types for this class).
    virtual QStringList writableTypes() const;

    // --- Identity
    QUrl fileURL() const { return m_fileURL; }
    virtual void setFileURL(const QUrl& url);
    QString fileType() const { return m_fileType; }
    virtual void setFileType(const QString& type);
    // Notes the file as it is on disk now (sizes and modification times), as this document
    // read or wrote it; a file that no longer matches has been changed by another program or
    // window since, and saving over it asks first.
    void recordFileStamp();
    bool fileChangedElsewhere() const;
    // The file this document read or last wrote is no longer at its path: it has been moved,
    // renamed or deleted since. Saving asks before writing it anew there.
    bool fileMovedOrDeleted() const;
    // Where the document's file is now: its own path while something is there, else the name
    // the file was given in the same folder since; empty when it is gone.
    QString currentPathOfFile() const;
    // An open document tells other copies of the program that it has its file open; the
    // document controller calls this as the document opens, and it follows the file's URL.
    void holdOpenDocumentLock();
    // The file name without its extension; "Untitled", "Untitled 2", ... for an untitled
    // document; the name set with setDisplayName wins over both.
    virtual QString displayName() const;
    virtual void setDisplayName(const QString& name);
    // The display name as window titles and the Window menu show it: followed by as much of
    // the file's folder as tells it from another open document of the same name ("x — one").
    QString distinguishedDisplayName() const;
    bool isUntitled() const { return m_fileURL.isEmpty(); }

    // --- Reading and writing (subclasses override the data or the file wrapper forms)
    // readFromURL reads the file (a link at the URL followed) into a file wrapper as these
    // options say: a kind of document bounds its files and leaves out entries it never uses.
    virtual FileWrapper::ReadingOptions readingOptionsForType(const QString& type) const;
    virtual bool readFromURL(const QUrl& url, const QString& type, Error* error);
    virtual bool readFromFileWrapper(const FileWrapper& wrapper, const QString& type, Error* error);
    virtual bool readFromData(const QByteArray& data, const QString& type, Error* error);
    // The default wraps dataOfType in a regular file; dataOfType fails by answering null data
    // with the error filled in.
    virtual FileWrapperRef fileWrapperOfType(const QString& type, Error* error);
    virtual QByteArray dataOfType(const QString& type, Error* error);
    // Writes `wrapper` atomically to `url`; runs on a worker thread when the write is
    // asynchronous, so it must touch nothing but its arguments.
    virtual bool writeFileWrapper(const FileWrapperRef& wrapper, const QUrl& url, const QString& type,
                                  SaveOperation operation, Error* error);

    // --- Editing in progress
    // Ends the editing going on in the document's windows (a field being typed in), so that
    // what was typed is in the contents. Every path that reads or writes the contents (saving
    // of every kind and autosaving, closing, printing, reverting) calls it first; subclasses
    // whose views edit in place end theirs too.
    virtual void commitEditing();

    // --- Saving
    // Saves to `url` as `type`. Save and SaveAs make `url` the document's file and clear the
    // edited state; SaveTo writes a copy and changes neither; the autosave kinds report
    // DocumentChangeType::Autosaved. A failed save leaves the file on disk as it was. The
    // completion runs on the main thread once the file is written or the save failed.
    void saveToURL(const QUrl& url, const QString& type, SaveOperation operation, Completion completion = {});
    virtual bool canAsynchronouslyWriteToURL(const QUrl& url, const QString& type, SaveOperation operation) const;
    // Ends the blocking part of an asynchronous save; callable from the writing thread.
    void unblockUserInteraction();
    // Whether autosaved copies aside may be made and written in a child process forked for
    // it, so that the window does not wait for them; the default is no.
    virtual bool canWriteAutosaveCopiesInChildProcess() const { return false; }
    // True while the contents are being prepared for an autosaved copy aside, which only a
    // later start reads: what is there only to be shown (previews) may be left out.
    bool isWritingAutosaveCopy() const { return m_writingAutosaveCopy; }
    bool isSaving() const { return m_saving; }
    // Prepares the save panel of Save As and Save To; false cancels the panel.
    virtual bool prepareSavePanel(SavePanel& panel);

    // Actions.
    virtual void saveDocument(const QVariant& sender);
    virtual void saveDocumentAs(const QVariant& sender);
    virtual void saveDocumentTo(const QVariant& sender);
    virtual void revertDocumentToSaved(const QVariant& sender);
    virtual void printDocument(const QVariant& sender);
    virtual void runPageLayout(const QVariant& sender);

    // Save and revert are enabled as the document's state allows; undo and redo follow the
    // undo manager and take its titles.
    bool validateMenuItem(MenuItem& item) override;

    // Re-reads the file at `url` as `type`, replacing the contents; clears the change count.
    // On failure the contents in memory stay as they were.
    virtual bool revertToContentsOfURL(const QUrl& url, const QString& type, Error* error);

    // --- Autosaving
    // Autosaves when there are changes not yet autosaved: in place to the document's own
    // file when that file is of a type this document writes, else to a side file in the
    // "Autosave Information" folder, so that a file the program cannot write back in its own
    // format is never overwritten. When writing in place fails (the file refuses the changes,
    // the disk is full, the file is gone), the changes go to the side file all the same, and
    // the user is told once, with the reason, that the document cannot be saved in place.
    virtual void autosaveWithImplicitCancellability(bool cancellable, Completion completion = {});
    bool hasUnautosavedChanges() const { return m_autosaveChangeCount != 0; }
    QUrl autosavedContentsFileURL() const { return m_autosavedContentsFileURL; }
    void setAutosavedContentsFileURL(const QUrl& url) { m_autosavedContentsFileURL = url; }
    // Seconds from the oldest change without a copy until an autosave runs: edits made
    // meanwhile never put it off.
    static double autosaveDelay() { return 30.0; }
    // Milliseconds until the next autosave runs, on AutosaveSchedule's clock; -1 when none
    // waits.
    qint64 msecsUntilAutosave() const;
    // Autosaving in place writes the edits into the document's own file while the document
    // stays edited until the user saves. Before the first such write after the user's save,
    // the file as the user saved it is kept aside here (null when nothing is kept), so that
    // Revert to Saved brings it back. A save by the user or closing the document drops it.
    QUrl savedVersionURL() const { return m_savedVersionURL; }
    // Brings back the version the user last saved: the kept one, put back in place of the
    // autosaved file, or else the file itself. On failure the contents in memory and the
    // file stay as they were.
    virtual bool revertToSavedVersion(Error* error);
    // The user gives up the changes not saved (Don't Save): the side file goes, and a file
    // autosaved in place gets the kept version back, so that it is as the user last saved
    // it, wherever it has been renamed to since. The contents in memory stay. When the kept
    // version cannot be put back (the file refuses it, or is gone), nothing is written and
    // the kept version stays, recorded, to be offered at the next start.
    bool discardAutosavedChanges(Error* error);
    // The program ends normally: every question has been answered, so the side file and the
    // kept version go and nothing is autosaved any more.
    void endAutosaving();
    // The program is being ended without a question (a logout, a signal, the display gone):
    // the changes not yet autosaved are written aside now, on this thread, and recorded for
    // the next start to offer; nothing is written into the document's own file and nothing
    // is shown. Nothing is autosaved after it.
    bool keepChangesAsideNow(Error* error);

    // --- Change count
    virtual void updateChangeCount(DocumentChangeType change);
    virtual bool isDocumentEdited() const { return m_changeCount != 0; }
    int changeCount() const { return m_changeCount; }

    // --- Undo
    // Made on first use unless the document has none.
    UndoManager* ownUndoManager() const override;
    // Replaces the undo manager (null removes it); the document follows its undo, redo and
    // group notifications to keep the change count.
    void setUndoManager(const Ref<UndoManager>& manager);

    // --- Windows
    virtual QString windowNibName() const { return {}; }
    // Makes the document's window controllers; the default makes one for windowNibName().
    virtual void makeWindowControllers();
    const QList<Ref<WindowController>>& windowControllers() const { return m_windowControllers; }
    void addWindowController(const Ref<WindowController>& controller);
    void removeWindowController(WindowController* controller);
    virtual void windowControllerWillLoadNib(WindowController* controller) { }
    virtual void windowControllerDidLoadNib(WindowController* controller) { }
    virtual void showWindows();
    // The window sheets of this document attach to: its first window controller's window.
    virtual QWidget* windowForSheet() const;
    // Shows `alert` as a sheet on windowForSheet(), or as a dialog of its own without one, and
    // hands the button pressed to `answered`.
    void presentAlert(const Ref<Alert>& alert, const std::function<void(int)>& answered);

    // --- Closing
    // Asks whether the document may close: an edited document that autosaves in place and
    // has a file is saved silently; an edited one otherwise, or one whose file refuses the
    // changes, asks "Do you want to save" (Save, or Save As when the file refused them; Don't
    // Save, which waits for a save still writing and discards the autosaved changes; Cancel).
    // `done` runs with the answer.
    virtual void canCloseDocument(std::function<void(bool shouldClose)> done);
    // Closes every window and leaves the document controller.
    virtual void close();

    // --- Printing
    Ref<PrintInfo> printInfo() const;
    void setPrintInfo(const Ref<PrintInfo>& info);
    // The print operation for the document; the default fails, since only a subclass knows
    // what to print.
    virtual Ref<PrintOperation> printOperationWithSettings(const QVariantMap& settings, Error* error);
    virtual void runModalPrintOperation(const Ref<PrintOperation>& operation, std::function<void(bool printed)> done);

    // --- Errors
    // Presents the error in an alert through the document controller; answers whether the
    // user recovered from it.
    virtual bool presentError(const Error& error);
    virtual Error willPresentError(const Error& error) { return error; }

protected:
    // The undo manager's notifications become change counts.
    void observeUndoManager();
    // Notes a change not yet autosaved and sets the timer for its copy.
    void scheduleAutosave();
    // Sets the timer to the time the schedule says the next copy is due, or stops it.
    void armAutosaveTimer();

private:
    friend class DocumentController;
    struct SaveRequest;
    void startSave(SaveRequest request);
    void finishSave(const SaveRequest& request, bool ok, const Error& error);
    // Prepares and writes an autosaved copy aside in a child process; false when none could be
    // started.
    bool writeCopyInChildProcess(const SaveRequest& request);
    // The contents as a file wrapper of `type` for a write of `operation` to `url`: what
    // fileWrapperOfType gives, with an exception or a failure that says nothing turned into an
    // error naming `url`. A copy aside is prepared without what is only shown (previews).
    FileWrapperRef preparedContents(const QString& type, SaveOperation operation, const QUrl& url, Error* error);
    // The type a copy aside is written as: the document's own where it writes it, else the first
    // it writes; empty for a document that writes none.
    QString typeForCopyAside() const;
    // Runs the save panel for Save As or Save To, then saves; `done` tells whether it saved.
    void runSavePanel(SaveOperation operation, std::function<void(bool saved)> done = {});
    void synchronizeWindowTitles();
    QUrl sideAutosaveURL();
    void discardSideAutosave();
    bool keepSavedVersion(Error* error);
    // Writes the kept version back over the file at `path`; the kept copy stays.
    bool putBackSavedVersion(const QString& path, Error* error);
    void discardSavedVersion();
    // Removes both copies and lets go of the side copy's name: the document closes, or the
    // program ends normally.
    void releaseAutosaves();
    // The kept version could not be put back: it is no longer this document's to remove, and
    // stays recorded for the next start to offer.
    void leaveSavedVersionForNextStart();
    // Says once why the kept version was not put back; `then` runs when the user has read it.
    void tellSavedVersionNotPutBack(const Error& failure, std::function<void()> then);
    // Notes the kept version with the file as it is now, so that a later start knows whether
    // the file is still the one it was kept for.
    void recordSavedVersion();
    // Runs `then` once no save of this document is running or waiting.
    void whenSavesEnd(std::function<void()> then);
    // The close question; `failure` tells why the changes could not be saved in place, and
    // then the answer to save is Save As.
    void askToSaveBeforeClosing(const Error& failure, std::function<void(bool shouldClose)> done);
    // The user's Save into the document's own file: asks first when the file has been changed
    // elsewhere since; a declined save completes unsaved with no error to show.
    void saveToOwnFile(Completion completion);
    // Tells the user that the changes cannot go into the document's own file and are kept
    // aside; once, until a write into the file works again.
    void tellCannotSaveInPlace(const Error& failure);
    void autosaveAside(Completion completion);
    // Tells the user that no copy of the changes can be kept aside, so that a crash would lose
    // them; once, until a copy is kept again or the user saves.
    void tellChangesNotProtected(const Error& failure);
    // The reason an error gives, as a sentence.
    static QString reasonOf(const Error& failure);
    // Tells of changes that cannot go where they belong: OK, or Save As to put them elsewhere.
    void tellWithSaveAs(const QString& message, const QString& informative);
    // The user's Save into a file that has gone: asks whether to write it anew there or
    // choose another place.
    void askWhereToSaveGoneFile(Completion completion);
    static Error fileGoneError(const QUrl& url);
    int untitledNumber() const;
    // "The document “name” could not be saved." with `reason` as the failure reason.
    static Error saveError(const QUrl& url, int code, const QString& reason);

    QUrl m_fileURL;
    QString m_fileType;
    QString m_fileStamp;
    FileIdentity m_fileIdentity;
    std::unique_ptr<OpenDocumentLock> m_openLock;
    QString m_displayName;
    mutable int m_untitledNumber = 0;
    QUrl m_autosavedContentsFileURL;
    // The name of this document's side copy, held for it while it is open, so that no other
    // document (of the same name, say) writes its copy there.
    QUrl m_sideAutosaveReservation;
    QUrl m_savedVersionURL;

    int m_changeCount = 0;
    int m_autosaveChangeCount = 0;

    mutable Ref<UndoManager> m_undoManager;
    bool m_hasUndoManager = true;
    QList<quint64> m_undoObservations;

    QList<Ref<WindowController>> m_windowControllers;
    Ref<PrintInfo> m_printInfo;
    QTimer* m_autosaveTimer = nullptr;
    AutosaveSchedule m_autosaveSchedule;

    bool m_saving = false;
    bool m_writingAutosaveCopy = false;
    bool m_autosavingEnded = false;
    bool m_toldCannotSaveInPlace = false;
    bool m_toldChangesNotProtected = false;
    // The program is ending without a word to the user (a logout, a signal): autosaves go on
    // but show nothing.
    bool m_quietAutosaves = false;
    // The changes were kept aside for the next start: closing leaves every copy in place.
    bool m_keptForNextStart = false;
    // The user answered Don't Save to the close question: the document is on its way out and
    // asks nothing more, until it is edited again.
    bool m_closeAnswered = false;
    QList<std::function<void()>> m_pendingSaves;
    struct BlockState;
    std::shared_ptr<BlockState> m_block;
};

} // namespace pf
