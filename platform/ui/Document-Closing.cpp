// Closing a document: the question asked before an edited document closes, and the close itself.

#include "platform/ui/Document.h"

#include "platform/foundation/AutoreleasePool.h"
#include "platform/foundation/Log.h"
#include "platform/ui/Alert.h"
#include "platform/ui/DocumentController.h"
#include "platform/ui/WindowController.h"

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
                if (!discardAutosavedChanges(&error)) {
                    presentError(error);
                    done(false);
                    return;
                }
                m_closeAnswered = true;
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
        alert->setInformativeText(
            QObject::tr("%1\n\nSave it under another name, or your changes will be lost.").arg(why));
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
    if (DocumentController* controller = DocumentController::sharedIfMade())
        controller->removeDocument(this);
    // Alive until the event that closed it has been handled. A queued call holding it would be
    // destroyed inside Qt's event-list lock at exit, and the document's widgets ask that lock.
    autorelease(keep);
}

} // namespace pf
