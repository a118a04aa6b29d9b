// Closing a document: the question asked before an edited document closes, and the close itself.

#include "platform/ui/Document.h"

#include "platform/foundation/AutoreleasePool.h"
#include "platform/foundation/Log.h"
#include "platform/ui/Alert.h"
#include "platform/ui/DocumentController.h"
#include "platform/ui/OpenDocumentLock.h"
#include "platform/ui/WindowController.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace pf {

namespace {

// Answers of the close alert.
constexpr int kCloseSave = 0;
constexpr int kCloseDontSave = 1;
constexpr int kCloseCancel = 2;

} // namespace

void Document::canCloseDocument(std::function<void(bool shouldClose)> done)
{
    commitEditing();
    // Don't Save ended the questions: a second review on the way out (the program quitting as
    // the window goes) asks nothing more.
    if (m_closeAnswered) {
        done(true);
        return;
    }
    const bool inPlace = autosavesInPlace() && !isUntitled() && writableTypes().contains(m_fileType);
    // Edits undone after an autosave leave the file behind the contents: write it once more.
    if (!isDocumentEdited() && !(inPlace && hasUnautosavedChanges())) {
        done(true);
        return;
    }
    // Every change is in the file already: there is nothing to write, and nothing to ask.
    if (inPlace && !hasUnautosavedChanges() && !m_savedVersionURL.isEmpty() && !fileChangedElsewhere()) {
        done(true);
        return;
    }
    if (!inPlace) {
        askToSaveBeforeClosing({}, std::move(done));
        return;
    }
    std::weak_ptr<void> alive = livenessToken();
    saveToURL(m_fileURL, m_fileType, SaveOperation::AutosaveInPlace, [this, alive, done](bool ok, const Error& error) {
        if (alive.expired())
            done(false);
        else if (ok)
            done(true);
        else
            // The file does not take the changes (it is read-only, say): the user chooses.
            askToSaveBeforeClosing(error, done);
    });
}

void Document::askToSaveBeforeClosing(const Error& failure, std::function<void(bool shouldClose)> done)
{
    std::weak_ptr<void> alive = livenessToken();
    const bool saveAs = !failure.isNull();
    auto answered = [this, alive, done, saveAs](int answer) {
        if (alive.expired()) {
            done(false);
            return;
        }
        switch (answer) {
        case kCloseSave:
            if (saveAs || isUntitled() || !writableTypes().contains(m_fileType)) {
                runSavePanel(SaveOperation::SaveAs, [done](bool saved) { done(saved); });
            } else {
                saveToOwnFile([this, done](bool ok, const Error& error) {
                    if (!ok)
                        presentError(error);
                    done(ok);
                });
            }
            break;
        case kCloseDontSave:
            if (m_autosaveTimer)
                m_autosaveTimer->stop();
            // An autosave still writing would land after the kept version is put back.
            whenSavesEnd([this, done] {
                Error error;
                m_closeAnswered = true;
                if (!discardAutosavedChanges(&error)) {
                    // Nothing more can be done for the file, and the user is never kept from
                    // closing: the version the user saved waits for the next start.
                    discardSideAutosave();
                    leaveSavedVersionForNextStart();
                    tellSavedVersionNotPutBack(error, [done] { done(true); });
                    return;
                }
                done(true);
            });
            break;
        default: done(false); break;
        }
    };
    auto alert = std::make_shared<Alert>();
    alert->setMessageText(QObject::tr("Do you want to save the changes made to the document \u201c%1\u201d?")
                              .arg(distinguishedDisplayName()));
    if (saveAs) {
        QString why = failure.localizedDescription();
        if (const QString reason = failure.localizedFailureReason(); !reason.isEmpty() && !why.contains(reason))
            why += QLatin1Char(' ') + reason;
        if (!why.endsWith(QLatin1Char('.')))
            why += QLatin1Char('.');
        // A file saved automatically before it refused holds the changes made until then.
        alert->setInformativeText(
            m_savedVersionURL.isEmpty()
                ? QObject::tr("%1\n\nSave it under another name, or your changes will be lost.").arg(why)
                : QObject::tr("%1\n\nSave it under another name, or the changes made since it was last saved "
                              "automatically will be lost.")
                      .arg(why));
    } else {
        alert->setInformativeText(QObject::tr("Your changes will be lost if you don't save them."));
    }
    alert->addButton(saveAs ? QObject::tr("Save As\u2026") : QObject::tr("Save"));
    alert->addButton(QObject::tr("Don't Save"));
    alert->addButton(QObject::tr("Cancel"));
    auto fromCode = [answered](int code) {
        answered(code == kAlertFirstButtonReturn        ? kCloseSave
                     : code == kAlertSecondButtonReturn ? kCloseDontSave
                                                        : kCloseCancel);
    };
    presentAlert(alert, fromCode);
}

void Document::leaveSavedVersionForNextStart()
{
    if (m_savedVersionURL.isEmpty())
        return;
    recordSavedVersion();
    m_savedVersionURL.clear();
}

void Document::tellSavedVersionNotPutBack(const Error& failure, std::function<void()> then)
{
    const QString why = reasonOf(failure);
    auto alert = std::make_shared<Alert>();
    alert->setMessageText(QObject::tr("The version of the document \u201c%1\u201d that you saved couldn\u2019t be "
                                      "put back.")
                              .arg(distinguishedDisplayName()));
    alert->setInformativeText(QObject::tr("%1\n\nIt is kept, and is offered back the next time %2 starts.")
                                  .arg(why, QCoreApplication::applicationName()));
    alert->addButton(QObject::tr("OK"));
    presentAlert(alert, [then = std::move(then)](int) { then(); });
}

void Document::close()
{
    Ref<Document> keep = std::static_pointer_cast<Document>(weak_from_this().lock());
    if (m_autosaveTimer)
        m_autosaveTimer->stop();
    const QList<Ref<WindowController>> controllers = m_windowControllers;
    m_windowControllers.clear();
    for (const auto& controller : controllers) {
        controller->setDocument(nullptr);
        controller->close();
    }
    // What the side file held is either saved or given up now; the document's file holds
    // what the user closed it with.
    releaseAutosaves();
    m_openLock.reset();
    if (DocumentController* controller = DocumentController::sharedIfMade())
        controller->removeDocument(this);
    // Alive until the event that closed it has been handled. A queued call holding it would be
    // destroyed inside Qt's event-list lock at exit, and the document's widgets ask that lock.
    autorelease(keep);
}

} // namespace pf
