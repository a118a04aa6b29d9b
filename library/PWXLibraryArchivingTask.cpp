/*
 * Writes a library's folder into a zip archive on a detached thread and reports the end to a
 * delegate on the main thread. newArchivingTaskWithLibrary saves the category file, picks the
 * destination, tells the delegate the archive is about to start, then calls start. start hands a
 * strong reference to the task to the worker and then to the main-thread callback, so the task
 * outlives its caller's reference. taskCompleted reports the result and drops the library and
 * delegate.
 */
#include "library/PWXLibraryArchivingTask.h"

#include "frameworks/penwork/support/RVLog.h"
#include "library/PWXLibrary.h"
#include "library/PWXLibraryArchivingDelegate.h"
#include "library/PWXLibraryZipArchive.h"
#include "platform/foundation/OperationQueue.h"
#include "platform/foundation/RunLoop.h"

#include <QDir>

#include <atomic>

PF_DEFINE_CLASS(PWXLibraryArchivingTask, pf::Object)
{
}

qint64 PWXLibraryArchivingTask::taskID()
{
    // The atomic counter lets tasks started from several threads get distinct numbers; the
    // pre-increment makes the first answer kFirstTaskID + 1.
    static std::atomic<qint64> counter{kFirstTaskID};
    return ++counter;
}

pf::Ref<PWXLibraryArchivingTask>
PWXLibraryArchivingTask::newArchivingTaskWithLibrary(const pf::Ref<PWXLibrary>& library,
                                                     const pf::Ref<PWXLibraryArchivingDelegate>& delegate,
                                                     const QUrl& destinationURL)
{
    // Without a library nothing is written and the delegate is never told.
    if (!library)
        return nullptr;
    auto task = std::make_shared<PWXLibraryArchivingTask>();
    task->m_library = library;
    task->m_delegate = delegate;
    // The archive holds the category file as it is now.
    library->writeCategoryFile();
    if (destinationURL.isEmpty()) {
        // For example, a library named "Notes" whose task number is 1890 gets
        // "Notes_LIBZ_1890.zip" in the user library folder.
        task->m_destinationPath = QDir(PWXLibrary::userLibraryFolder())
                                      .filePath(QStringLiteral("%1_LIBZ_%2.zip").arg(library->name()).arg(taskID()));
        task->m_destinationURL = QUrl::fromLocalFile(task->m_destinationPath);
    } else {
        task->m_destinationURL = destinationURL;
        task->m_destinationPath = destinationURL.toLocalFile();
    }
    if (delegate)
        delegate->libraryWillCreateZipArchiveAtURL(library.get(), task->m_destinationURL);
    task->start();
    return task;
}

pf::Ref<PWXLibraryArchivingTask>
PWXLibraryArchivingTask::newArchivingTaskWithLibrary(const pf::Ref<PWXLibrary>&,
                                                     const pf::Ref<PWXLibraryArchivingDelegate>&, const QString&)
{
    RVLog(kInfoEvent, "this method is deprecated - use URL based method instead");
    // No task is made and no delegate is called.
    return nullptr;
}

void PWXLibraryArchivingTask::start()
{
    // The folder and destination are copied to locals, so the worker thread reads none of the
    // task's members.
    const QString folder = m_library->path();
    const QString destination = m_destinationPath;
    pf::Ref<PWXLibraryArchivingTask> self = ref<PWXLibraryArchivingTask>();
    // The failure is queued rather than reported at once, so the delegate never hears of the end
    // before newArchivingTaskWithLibrary has returned.
    if (folder.isEmpty() || destination.isEmpty()) {
        // Reported like any other end: on a later turn of the main loop, never from here.
        pf::OperationQueue::mainQueue().addOperation(
            [self] { self->taskCompleted(1, QStringLiteral("nothing to archive")); });
        return;
    }
    pf::detachThread([self, folder, destination] {
        QString error;
        // Any failure of writeFolder becomes exit status 1, with its message kept for the log.
        const int status = PWXLibraryZipArchive::writeFolder(folder, destination, &error) ? 0 : 1;
        pf::performOnMainThread([self, status, error] { self->taskCompleted(status, error); }, false);
    });
}

void PWXLibraryArchivingTask::taskCompleted(int exitStatus, const QString& error)
{
    RVLog(kFileEvent,
          QStringLiteral("task completed, exit status = %1, dest file = %2").arg(exitStatus).arg(m_destinationPath));
    if (!error.isEmpty())
        RVLog(kFileEvent,
              QStringLiteral("archive of '%1' failed: %2").arg(m_library ? m_library->name() : QString(), error));
    // After the first report the delegate is reset, so a second call logs but tells no one.
    if (m_delegate)
        m_delegate->libraryAvailableAsZipArchiveURL(m_library.get(), exitStatus == 0 ? m_destinationURL : QUrl());
    // Reported: the task lets go of what it held.
    m_delegate.reset();
    m_library.reset();
}
