/*
 * Keeps the program's registered document types (name, extensions, role, class), maps files to
 * types and types to document classes, and makes, opens and lists the open documents. Opening runs
 * typeForContentsOfURL, then documentClassForType, then the document's readFromURL (on a pool
 * thread when the document allows it), then finishOpening, which adds the document, shows it,
 * notes it as recent and answers every completion waiting in m_opening. m_documents is the list
 * that addDocument and removeDocument keep, and that autosaveAll, reviewUnsavedDocuments,
 * endAutosaving and keepChangesAsideNow walk. At start, reopenAutosavedDocuments offers the copies
 * that ended runs left behind. At the end, endAutosaving or keepChangesAsideNow sets
 * m_autosavingEnded, after which autosaveAll does nothing.
 */
#include "platform/ui/DocumentController.h"

#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/Class.h"
#include "platform/foundation/Exception.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/FileWrapper.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Variant.h"
#include "platform/ui/Alert.h"
#include "platform/ui/Application.h"
#include "platform/ui/AutosaveSession.h"
#include "platform/ui/Document.h"
#include "platform/ui/FileKinds.h"
#include "platform/ui/MenuItem.h"
#include "platform/ui/OpenDocumentLock.h"
#include "platform/ui/OpenPanel.h"
#include "platform/ui/RecentDocuments.h"
#include "platform/ui/Sheet.h"
#include "platform/ui/WindowController.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMultiHash>
#include <QPointer>
#include <QSet>
#include <QThreadPool>
#include <QWidget>

#include <algorithm>
#include <optional>

// Binds each action name, such as "newDocument:", to the member function of the same name, so that
// a menu item sending that action reaches the controller with its sender.
PF_DEFINE_CLASS_NAMED(pf::DocumentController, pf::Object, "pf::DocumentController")
{
    b.method("newDocument:", &pf::DocumentController::newDocument);
    b.method("openDocument:", &pf::DocumentController::openDocument);
    b.method("openRecentDocument:", &pf::DocumentController::openRecentDocument);
    b.method("clearRecentDocuments:", &pf::DocumentController::clearRecentDocuments);
}

namespace pf {

namespace {

// The controller that shared() answers. It is not owned here, so g_sharedLiveness is checked
// before the pointer is used.
DocumentController* g_shared = nullptr;
// Once this token has expired, the raw pointer above counts as gone, even if no destructor cleared
// it.
std::weak_ptr<void> g_sharedLiveness;

// Holds the controller that shared() makes when none exists, and keeps it alive from then on.
// Being a function-local static, it is made on first call.
Ref<DocumentController>& defaultController()
{
    static Ref<DocumentController> controller;
    return controller;
}

// Brings extensions to one form for comparison: " .PNG " becomes "png". Empty input stays empty,
// which callers treat as no extension.
QString cleanExtension(const QString& extension)
{
    QString e = extension.trimmed().toLower();
    if (e.startsWith(QLatin1Char('.')))
        e.remove(0, 1);
    return e;
}

// Builds the "could not be opened" error naming the file, then rebuilds the Error from its domain,
// its code and a user-info map that also holds the file's local path under NSFilePathErrorKey.
Error openError(const QUrl& url, int code, const QString& reason)
{
    Error error = Error::make(
        kPFFoundationErrorDomain, code,
        QObject::tr("The document \u201c%1\u201d could not be opened.").arg(QFileInfo(url.toLocalFile()).fileName()),
        reason);
    QVariantMap info = error.userInfo();
    info.insert(NSFilePathErrorKey, url.toLocalFile());
    return Error(error.domain(), error.code(), info);
}

} // namespace

// The first controller made becomes the shared one. A later one takes over only when the earlier
// one has gone, meaning its pointer was cleared or its token expired.
DocumentController::DocumentController()
{
    if (!g_shared || g_sharedLiveness.expired()) {
        g_shared = this;
        g_sharedLiveness = livenessToken();
    }
    // Only a GUI application reports application states. Without one, nothing here autosaves when
    // the program loses focus.
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        // Documents autosave when the program stops being the active one.
        m_stateConnection =
            QObject::connect(app, &QGuiApplication::applicationStateChanged, app, [this](Qt::ApplicationState state) {
                // Any state but active (inactive, hidden, suspended) autosaves every document that
                // has changes.
                if (state != Qt::ApplicationActive)
                    autosaveAll();
            });
    }
}

DocumentController::~DocumentController()
{
    // The lambda captures this and the application outlives the controller, so the connection has
    // to go before the controller does.
    QObject::disconnect(m_stateConnection);
    // Clears the shared pointer only when it points here, so a different shared controller stays
    // registered.
    if (g_shared == this)
        g_shared = nullptr;
}

DocumentController* DocumentController::shared()
{
    // Makes a controller only when no live shared one exists. Its constructor then registers it as
    // the shared one, because g_shared is null or expired at that point.
    if (DocumentController* existing = sharedIfMade())
        return existing;
    defaultController() = std::make_shared<DocumentController>();
    return defaultController().get();
}

DocumentController* DocumentController::sharedIfMade()
{
    // Never makes a controller: null when none was made or the shared one has gone.
    return g_shared && !g_sharedLiveness.expired() ? g_shared : nullptr;
}

// --- Types

void DocumentController::registerDocumentType(const DocumentType& type)
{
    // documentType finds types by name, so a type without a name could never be found again.
    PF_PARAMETER_ASSERT(!type.name.isEmpty());
    DocumentType clean = type;
    clean.extensions.clear();
    // Cleans and dedupes the extensions: {".TXT", "txt", ""} becomes {"txt"}.
    for (const QString& e : type.extensions) {
        const QString c = cleanExtension(e);
        if (!c.isEmpty() && !clean.extensions.contains(c))
            clean.extensions.append(c);
    }
    if (!clean.kindName.isEmpty())
        FileKinds::setKindName(clean.extensions, clean.kindName);
    // Registering a name again replaces its entry in place and keeps its position. Order matters,
    // because defaultType and typeFromFileExtension both take the first match.
    for (auto& existing : m_types) {
        if (existing.name == type.name) {
            existing = clean;
            return;
        }
    }
    m_types.append(clean);
}

// Reads the "CFBundleDocumentTypes" list of a bundle-style info map, one type per entry with a
// name; entries without a name are skipped.
void DocumentController::registerDocumentTypes(const QVariantMap& info)
{
    for (const QVariant& entry : info.value(QStringLiteral("CFBundleDocumentTypes")).toList()) {
        const QVariantMap map = entry.toMap();
        DocumentType type;
        type.name = map.value(QStringLiteral("CFBundleTypeName")).toString();
        if (type.name.isEmpty())
            continue;
        type.extensions = map.value(QStringLiteral("CFBundleTypeExtensions")).toStringList();
        const QString role = map.value(QStringLiteral("CFBundleTypeRole")).toString();
        // "Viewer" and "None" are taken as given; any other role string, or none at all, means
        // Editor.
        type.role = role == QStringLiteral("Viewer") ? DocumentTypeRole::Viewer
            : role == QStringLiteral("None")         ? DocumentTypeRole::None
                                                     : DocumentTypeRole::Editor;
        type.documentClassName = map.value(QStringLiteral("NSDocumentClass")).toString();
        type.isPackage = map.value(QStringLiteral("LSTypeIsPackage")).toBool();
        registerDocumentType(type);
    }
}

// Exact-name linear search. The pointer points into m_types and should not be kept across a later
// registration, which can grow the list.
const DocumentType* DocumentController::documentType(const QString& name) const
{
    for (const auto& type : m_types) {
        if (type.name == name)
            return &type;
    }
    return nullptr;
}

QString DocumentController::defaultType() const
{
    // The first Editor type in registration order. Empty when there is none, which disables New
    // (see validateMenuItem) and makes openUntitledDocumentAndDisplay fail.
    for (const auto& type : m_types) {
        if (type.role == DocumentTypeRole::Editor)
            return type.name;
    }
    return {};
}

QStringList DocumentController::readableTypes(const QString& documentClassName) const
{
    QStringList result;
    for (const auto& type : m_types) {
        // Every role but None can be opened. An empty class name means types of all classes.
        if (type.role != DocumentTypeRole::None
            && (documentClassName.isEmpty() || type.documentClassName == documentClassName))
            result.append(type.name);
    }
    return result;
}

QStringList DocumentController::writableTypes(const QString& documentClassName) const
{
    QStringList result;
    for (const auto& type : m_types) {
        // Only Editor types can be written.
        if (type.role == DocumentTypeRole::Editor
            && (documentClassName.isEmpty() || type.documentClassName == documentClassName))
            result.append(type.name);
    }
    return result;
}

QStringList DocumentController::fileExtensionsFromType(const QString& type) const
{
    const DocumentType* t = documentType(type);
    return t ? t->extensions : QStringList();
}

QString DocumentController::typeFromFileExtension(const QString& extension) const
{
    const QString e = cleanExtension(extension);
    if (e.isEmpty())
        return {};
    // When two types share an extension, the one registered first wins.
    for (const auto& type : m_types) {
        if (type.extensions.contains(e))
            return type.name;
    }
    return {};
}

// Chooses the type from the file's extension alone, without reading the contents. It fails for
// non-local URLs, missing files, unknown or None-role extensions, and for a folder whose type is
// not a package. Example: a folder "b.txt", with txt registered but not as a package, fails as "a
// folder, not a document".
QString DocumentController::typeForContentsOfURL(const QUrl& url, Error* error) const
{
    if (!url.isLocalFile()) {
        fail(error,
             openError(url, kErrorFileReadInvalidFileName, QObject::tr("Only files on this computer can be opened.")));
        return {};
    }
    const QFileInfo info(url.toLocalFile());
    if (!info.exists()) {
        fail(error, openError(url, kErrorFileNotFound, QObject::tr("The file does not exist.")));
        return {};
    }
    // suffix() is the text after the last dot: "x.tar.gz" gives "gz".
    const QString type = typeFromFileExtension(info.suffix());
    const DocumentType* t = documentType(type);
    if (!t || t->role == DocumentTypeRole::None) {
        fail(error,
             openError(url, kErrorFileReadCorrupt,
                       QObject::tr("%1 cannot open files of this type.").arg(QCoreApplication::applicationName())));
        return {};
    }
    if (info.isDir() && !t->isPackage) {
        fail(error, openError(url, kErrorFileReadCorrupt, QObject::tr("It is a folder, not a document.")));
        return {};
    }
    return type;
}

const Class* DocumentController::documentClassForType(const QString& type) const
{
    const DocumentType* t = documentType(type);
    if (!t)
        return nullptr;
    const Class* cls = Class::named(t->documentClassName);
    // Null unless the registered class name names a creatable subclass of Document. Callers treat
    // null as "no kind of document reads it".
    return cls && cls->isSubclassOf(Document::staticClass()) && cls->canCreate() ? cls : nullptr;
}

// --- Documents

void DocumentController::addDocument(const Ref<Document>& document)
{
    // Null documents and ones already in the list are ignored, so adding twice neither lists nor
    // locks a document twice.
    if (!document || m_documents.contains(document))
        return;
    m_documents.append(document);
    // The lock is taken as the document joins the list, so every listed document has asked for its
    // lock.
    document->holdOpenDocumentLock();
    // Titles are synced again because the new document may share a name with an open one and need
    // its folder shown.
    synchronizeWindowTitles();
    documentsDidChange();
}

// Matches by pointer. A document that is not in the list is ignored.
void DocumentController::removeDocument(Document* document)
{
    for (int i = 0; i < m_documents.size(); ++i) {
        if (m_documents[i].get() == document) {
            // Released after this call returns: the caller may be the document itself.
            Ref<Document> keep = m_documents.takeAt(i);
            // The queued empty lambda holds the last reference until the event loop runs it. A
            // document that removes itself from its own close() therefore is not destroyed while
            // that call is still running.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [keep] {}, Qt::QueuedConnection);
            synchronizeWindowTitles();
            documentsDidChange();
            return;
        }
    }
}

// Compares canonical paths, so a link or a ".." path finds the document already open. A path with
// nothing at it has an empty canonical path and falls back to the absolute path. Untitled
// documents never match.
Document* DocumentController::documentForURL(const QUrl& url) const
{
    // One file reached through a link or a "..": the same document.
    auto identity = [](const QUrl& fileURL) {
        const QFileInfo info(fileURL.toLocalFile());
        const QString canonical = info.canonicalFilePath();
        return canonical.isEmpty() ? info.absoluteFilePath() : canonical;
    };
    const QString path = identity(url);
    for (const auto& document : m_documents) {
        if (!document->fileURL().isEmpty() && identity(document->fileURL()) == path)
            return document.get();
    }
    return nullptr;
}

void DocumentController::synchronizeWindowTitles()
{
    // Loops over a copy, so that changes to m_documents during an update do not disturb the loop.
    for (const auto& document : QList<Ref<Document>>(m_documents))
        document->synchronizeWindowTitles();
}

// Answers the shortest trailing run of the file's folders that no namesake's folders end with.
// Example: own /u/a/one and namesake /u/b/one: at depth 1 "one" matches; at depth 2 "a/one"
// differs from "b/one", so the answer is "a/one". Empty when there are no namesakes.
QString DocumentController::folderTellingApart(const QUrl& file, const QList<QUrl>& namesakes)
{
    if (namesakes.isEmpty())
        return {};
    auto foldersOf = [](const QUrl& url) {
        return QFileInfo(url.toLocalFile()).absolutePath().split(QLatin1Char('/'), Qt::SkipEmptyParts);
    };
    const QStringList own = foldersOf(file);
    QList<QStringList> others;
    for (const QUrl& other : namesakes)
        others.append(foldersOf(other));
    for (qsizetype depth = 1; depth <= own.size(); ++depth) {
        const QStringList tail = own.mid(own.size() - depth);
        const bool apart = std::none_of(others.cbegin(), others.cend(), [&](const QStringList& other) {
            // A namesake with fewer folders than `depth` cannot end with the same tail.
            return other.size() >= depth && other.mid(other.size() - depth) == tail;
        });
        if (apart)
            return tail.join(QLatin1Char('/'));
    }
    // Reached when every tail of the file's folders matches some namesake, e.g. own /x/y against
    // /w/x/y; the full folder path is answered instead.
    return QFileInfo(file.toLocalFile()).absolutePath();
}

Document* DocumentController::documentForWindow(const QWidget* window) const
{
    // Goes through the window's controller, so a window that belongs to no document answers null.
    WindowController* controller = WindowController::forWindow(window);
    return controller ? controller->document() : nullptr;
}

Document* DocumentController::currentDocument() const
{
    Application* application = Application::shared();
    // The main window first, then the key window. Null when neither belongs to a document.
    if (Document* document = documentForWindow(application->mainWindow()))
        return document;
    return documentForWindow(application->keyWindow());
}

Ref<Document> DocumentController::makeUntitledDocumentOfType(const QString& type, Error* error)
{
    const Class* cls = documentClassForType(type);
    if (!cls) {
        fail(error,
             Error::make(kPFFoundationErrorDomain, kErrorFileWriteInvalidFileName,
                         QObject::tr("A new document could not be made."),
                         QObject::tr("No kind of document is registered as \u201c%1\u201d.").arg(type)));
        return nullptr;
    }
    // initWithType fills `error` itself when it refuses the type.
    auto document = std::dynamic_pointer_cast<Document>(cls->create());
    if (!document || !document->initWithType(type, error))
        return nullptr;
    return document;
}

// Reads synchronously on the calling thread. The file's stamp is recorded only after a successful
// read, so that a later save can tell whether another program changed the file. The document is
// neither listed nor shown here.
Ref<Document> DocumentController::makeDocumentWithContentsOfURL(const QUrl& url, const QString& type, Error* error)
{
    const Class* cls = documentClassForType(type);
    auto document = cls ? std::dynamic_pointer_cast<Document>(cls->create()) : nullptr;
    if (!document) {
        fail(error,
             openError(url, kErrorFileReadCorrupt, QObject::tr("No kind of document reads \u201c%1\u201d.").arg(type)));
        return nullptr;
    }
    // As the platform does: the document knows where it comes from while it reads.
    document->setFileURL(url);
    document->setFileType(type);
    Error readError;
    if (!document->readFromURL(url, type, &readError)) {
        // A reader that refuses without saying why still gets the user an error to show.
        if (readError.isNull())
            readError =
                openError(url, kErrorFileReadCorrupt, QObject::tr("The document is not in the correct format."));
        fail(error, readError);
        return nullptr;
    }
    document->recordFileStamp();
    return document;
}

Ref<Document> DocumentController::openUntitledDocumentAndDisplay(bool display, Error* error)
{
    // With no Editor type the type is empty, and makeUntitledDocumentOfType fails with its error.
    const QString type = defaultType();
    Ref<Document> document = makeUntitledDocumentOfType(type, error);
    if (!document)
        return nullptr;
    addDocument(document);
    // A document made without display still joins the list; windows are made only when asked for.
    if (display) {
        document->makeWindowControllers();
        document->showWindows();
    }
    return document;
}

// A document already open is shown and reported with wasOpen true. A request for a file still
// being read queues its completion. A file locked by another copy of the program asks the user
// first. Otherwise the type and class are found and the file is read, here or on a pool thread,
// and both paths end in finishOpening.
void DocumentController::openDocumentWithContentsOfURL(const QUrl& url, bool display, OpenCompletion completion)
{
    auto finish = [completion](const Ref<Document>& document, bool wasOpen, const Error& error) {
        if (completion)
            completion(document, wasOpen, error);
    };
    // Makes a local URL absolute, so that relative and absolute requests for one file share one
    // m_opening key.
    const QUrl fileUrl = url.isLocalFile() ? QUrl::fromLocalFile(QFileInfo(url.toLocalFile()).absoluteFilePath()) : url;
    if (Document* open = documentForURL(fileUrl)) {
        if (display)
            open->showWindows();
        finish(open->ref<Document>(), true, {});
        return;
    }
    // A second request for a file being read waits for the first.
    if (m_opening.contains(fileUrl)) {
        // finishOpening answers this completion with the same result as the first request.
        m_opening[fileUrl].append(finish);
        return;
    }
    // Two copies of the program saving one file would each write over the other's changes.
    if (fileUrl.isLocalFile() && OpenDocumentLock::isHeldElsewhere(fileUrl.toLocalFile())
        && !askToOpenFileOpenElsewhere(fileUrl)) {
        // Declining gives kErrorCancelled, which presentError shows nothing for.
        finish(nullptr, false, Error::make(kPFFoundationErrorDomain, kErrorCancelled, QString()));
        return;
    }
    Error error;
    const QString type = typeForContentsOfURL(fileUrl, &error);
    if (type.isEmpty()) {
        finish(nullptr, false, error);
        return;
    }
    const Class* cls = documentClassForType(type);
    auto document = cls ? std::dynamic_pointer_cast<Document>(cls->create()) : nullptr;
    if (!document) {
        finish(nullptr, false,
               openError(fileUrl, kErrorFileReadCorrupt,
                         QObject::tr("No kind of document reads \u201c%1\u201d.").arg(type)));
        return;
    }
    // Registered before reading, so requests arriving during the read wait for it. Every path
    // after this line reaches finishOpening, which takes the entry out again.
    m_opening.insert(fileUrl, {finish});
    // Set before reading; the reader may change them (a copy drops the URL).
    document->setFileURL(fileUrl);
    document->setFileType(type);
    // An exception from a reader becomes an error naming the file, instead of unwinding through
    // the thread pool or the event loop.
    auto read = [document, fileUrl, type](Error* readError) {
        try {
            return document->readFromURL(fileUrl, type, readError);
        } catch (const std::exception& e) {
            return fail(readError, openError(fileUrl, kErrorFileReadCorrupt, QString::fromLocal8Bit(e.what())));
        }
    };
    if (document->canConcurrentlyReadDocumentsOfType(type)) {
        // Lets the queued result be dropped if the controller is gone by the time the read ends.
        std::weak_ptr<void> alive = livenessToken();
        QPointer<QObject> app = QCoreApplication::instance();
        // Only the read runs on the worker. The result is queued to the application object, so
        // finishOpening runs on the main thread.
        QThreadPool::globalInstance()->start([=, this] {
            Error readError;
            const bool ok = read(&readError);
            QMetaObject::invokeMethod(
                app,
                [=, this] {
                    // The controller has gone: the document and the completions that waited in its
                    // m_opening go unanswered.
                    if (alive.expired())
                        return;
                    finishOpening(fileUrl, ok ? document : nullptr, display, readError);
                },
                Qt::QueuedConnection);
        });
        return;
    }
    Error readError;
    const bool ok = read(&readError);
    finishOpening(fileUrl, ok ? document : nullptr, display, readError);
}

void DocumentController::finishOpening(const QUrl& url, const Ref<Document>& document, bool display, const Error& error)
{
    // Takes the waiting completions out first, so a completion that opens the same URL again
    // starts a new read instead of joining a finished list.
    const QList<OpenCompletion> waiting = m_opening.take(url);
    Error failure = error;
    if (document) {
        document->recordFileStamp();
        // What a save killed part way left beside the file goes now that the file has read.
        if (!document->isUntitled())
            FileWrapper::removeLeftoverWrites(document->fileURL().toLocalFile());
        addDocument(document);
        if (display) {
            try {
                document->makeWindowControllers();
                document->showWindows();
            } catch (const std::exception& e) {
                // A document whose window cannot be made is not left open without one.
                document->close();
                failure = openError(url, kErrorFileReadCorrupt, QString::fromLocal8Bit(e.what()));
            }
        }
        if (failure.isNull()) {
            noteNewRecentDocument(document.get());
            // A file read into a new, untitled drawing (a picture or an SVG file) is no recent
            // document, but the next panel still starts beside it.
            if (document->fileURL().isEmpty() && url.isLocalFile())
                SavePanel::setLastDirectory(QFileInfo(url.toLocalFile()).absolutePath());
        }
    }
    // A read that failed without saying why still reports an error.
    if (failure.isNull() && !document)
        failure = openError(url, kErrorFileReadCorrupt, QObject::tr("The document is not in the correct format."));
    // Every waiter, including the first requester, gets the same outcome with wasOpen false.
    for (const auto& completion : waiting)
        completion(failure.isNull() ? document : nullptr, false, failure);
    documentsDidChange();
}

// Asks the edited documents one by one whether they may close. The first refusal ends the walk
// with done(false); done(true) comes once all have agreed. Nothing is closed here, and unedited
// documents are skipped.
void DocumentController::reviewUnsavedDocuments(std::function<void(bool allClosed)> done)
{
    reviewNext(m_documents, std::move(done), false);
}

// `remaining` is passed by value, so each step walks its own copy, and documents added or removed
// meanwhile do not change the walk.
void DocumentController::reviewNext(QList<Ref<Document>> remaining, std::function<void(bool)> done, bool closeAll)
{
    // Unedited documents are skipped unless closeAll is set, in which case every document is asked
    // and then closed.
    while (!remaining.isEmpty() && !remaining.first()->isDocumentEdited() && !closeAll)
        remaining.removeFirst();
    if (remaining.isEmpty()) {
        if (done)
            done(true);
        return;
    }
    Ref<Document> document = remaining.takeFirst();
    Weak<DocumentController> weakSelf = std::static_pointer_cast<DocumentController>(weak_from_this().lock());
    DocumentController* self = this;
    // The answer can come later, from a sheet. If the controller is gone by then, the walk stops
    // without calling done.
    std::weak_ptr<void> alive = livenessToken();
    document->canCloseDocument([=](bool shouldClose) {
        if (alive.expired())
            return;
        if (!shouldClose) {
            if (done)
                done(false);
            return;
        }
        if (closeAll)
            document->close();
        // The next question is started only from inside this answer, so only one document is asked
        // at a time.
        self->reviewNext(remaining, done, closeAll);
    });
}

// --- Actions

void DocumentController::newDocument(const QVariant& sender)
{
    Error error;
    if (!openUntitledDocumentAndDisplay(true, &error))
        presentError(error);
}

void DocumentController::openDocument(const QVariant& sender)
{
    // Allows the union of the extensions of every readable type. Each chosen file is opened
    // separately, and its error, if any, is shown on its own.
    auto panel = std::make_shared<OpenPanel>();
    panel->setAllowsMultipleSelection(true);
    QStringList extensions;
    for (const QString& type : readableTypes())
        extensions += fileExtensionsFromType(type);
    panel->setAllowedFileTypes(extensions);
    if (panel->runModal() != kModalResponseOK)
        return;
    for (const QUrl& url : panel->URLs()) {
        openDocumentWithContentsOfURL(url, true, [this](const Ref<Document>&, bool, const Error& error) {
            if (!error.isNull())
                presentError(error);
        });
    }
}

void DocumentController::openRecentDocument(const QVariant& sender)
{
    Ref<MenuItem> item = objectCast<MenuItem>(sender);
    // The sender is either a menu item carrying the URL as its represented object, or the URL
    // itself.
    const QUrl url = item ? item->representedObject().toUrl() : sender.toUrl();
    if (url.isEmpty())
        return;
    openDocumentWithContentsOfURL(url, true, [this](const Ref<Document>&, bool, const Error& error) {
        if (!error.isNull())
            presentError(error);
    });
}

void DocumentController::clearRecentDocuments(const QVariant& sender)
{
    Error error;
    if (!recentDocuments().clear(&error))
        presentError(error);
}

bool DocumentController::validateMenuItem(MenuItem& item)
{
    // New is enabled only when a default Editor type exists, and Clear Recent only when there are
    // recent documents.
    if (item.action() == QStringLiteral("newDocument:"))
        return !defaultType().isEmpty();
    if (item.action() == QStringLiteral("clearRecentDocuments:"))
        return !recentDocumentURLs().isEmpty();
    return Responder::validateMenuItem(item);
}

// --- Recent documents

RecentDocuments& DocumentController::recentDocuments() const
{
    // Made on first use and named after the application. The member is mutable, so const getters
    // can make it.
    if (!m_recent)
        m_recent = std::make_unique<RecentDocuments>(QCoreApplication::applicationName());
    return *m_recent;
}

void DocumentController::noteNewRecentDocument(Document* document)
{
    // Untitled documents never enter the recent list.
    if (document && !document->fileURL().isEmpty())
        noteNewRecentDocumentURL(document->fileURL());
}

void DocumentController::noteNewRecentDocumentURL(const QUrl& url)
{
    // The next open or save panel starts beside the drawing last opened or saved.
    if (url.isLocalFile())
        SavePanel::setLastDirectory(QFileInfo(url.toLocalFile()).absolutePath());
    Error error;
    // A failure to note the file is logged and not shown to the user.
    if (!recentDocuments().note(url, &error))
        log(QStringLiteral("could not note a recent document: ") + error.description());
}

QList<QUrl> DocumentController::recentDocumentURLs() const
{
    return recentDocuments().urls(maximumRecentDocumentCount());
}

// --- Errors

bool DocumentController::presentError(const Error& error)
{
    // Subclasses may rewrite or drop the error in willPresentError. A null or cancelled error
    // shows nothing. The answer is false on every path, since no recovery is offered.
    const Error shown = willPresentError(error);
    if (shown.isNull())
        return false;
    if (shown.domain() == kPFFoundationErrorDomain && shown.code() == kErrorCancelled)
        return false;
    auto alert = std::make_shared<Alert>();
    alert->setAlertStyle(AlertStyle::Warning);
    alert->setMessageText(shown.localizedDescription());
    alert->setInformativeText(shown.localizedFailureReason());
    alert->runModal();
    return false;
}

// Answers the lowest positive number not held by another untitled document: with 1 and 3 taken, 2.
// The asking document is left out of the taken list, and 0 counts as not yet numbered.
int DocumentController::untitledNumberFor(const Document* document) const
{
    QList<int> taken;
    for (const auto& other : m_documents) {
        if (other.get() != document && other->isUntitled() && other->m_untitledNumber > 0)
            taken.append(other->m_untitledNumber);
    }
    int number = 1;
    while (taken.contains(number))
        ++number;
    return number;
}

void DocumentController::autosaveAll()
{
    // Stays off once endAutosaving or keepChangesAsideNow has set the flag.
    if (m_autosavingEnded)
        return;
    // Loops over a copy, so that changes to m_documents during an autosave do not disturb the
    // loop.
    const QList<Ref<Document>> documents = m_documents;
    for (const auto& document : documents) {
        // A document already saving is skipped, and a failed autosave is only logged.
        if (document->hasUnautosavedChanges() && !document->isSaving())
            document->autosaveWithImplicitCancellability(true, [document](bool ok, const Error& error) {
                if (!ok)
                    log(QStringLiteral("autosave failed: ") + error.description());
            });
    }
}

// --- Autosaves left behind

DocumentController::AutosaveAnswer DocumentController::askAboutAutosave(const QString& displayName, const QUrl& fileURL,
                                                                        bool earlierVersion)
{
    // The wording depends on whether an earlier version of a changed file is offered or unsaved
    // changes are, and on whether a file exists at all. The first button means Restore, the second
    // Discard, and any other answer (the alert dismissed) Later.
    const QString program = QCoreApplication::applicationName();
    auto alert = std::make_shared<Alert>();
    if (earlierVersion) {
        alert->setMessageText(QObject::tr("Do you want to restore the version of \u201c%1\u201d saved before %2 ended?")
                                  .arg(displayName, program));
        alert->setInformativeText(
            QObject::tr("\u201c%1\u201d has changed since, and stays as it is. The earlier version opens as a new "
                        "document; if you discard it, it is lost.")
                .arg(QFileInfo(fileURL.toLocalFile()).fileName()));
    } else {
        alert->setMessageText(
            QObject::tr("Do you want to restore the unsaved changes to \u201c%1\u201d?").arg(displayName));
        if (fileURL.isEmpty())
            alert->setInformativeText(
                QObject::tr("%1 ended before the document was saved. If you discard it, it is lost.").arg(program));
        else
            alert->setInformativeText(QObject::tr("%1 ended before the changes were saved. If you discard them, "
                                                  "\u201c%2\u201d stays as it was last saved.")
                                          .arg(program, QFileInfo(fileURL.toLocalFile()).fileName()));
    }
    alert->addButton(QObject::tr("Restore"));
    alert->addButton(QObject::tr("Discard"));
    const int answer = alert->runModal();
    return answer == kAlertFirstButtonReturn ? AutosaveAnswer::Restore
        : answer == kAlertSecondButtonReturn ? AutosaveAnswer::Discard
                                             : AutosaveAnswer::Later;
}

bool DocumentController::askToOpenFileOpenElsewhere(const QUrl& url)
{
    // Opens only on Open Anyway, the second button; Cancel or dismissing the alert answers false.
    const QString program = QCoreApplication::applicationName();
    auto alert = std::make_shared<Alert>();
    alert->setAlertStyle(AlertStyle::Warning);
    alert->setMessageText(QObject::tr("\u201c%1\u201d is already open in another copy of %2.")
                              .arg(QFileInfo(url.toLocalFile()).fileName(), program));
    alert->setInformativeText(QObject::tr("If both copies change it, each one saves over the other\u2019s changes. "
                                          "Switch to the other copy to work on it, or open it here anyway."));
    alert->addButton(QObject::tr("Cancel"));
    alert->addButton(QObject::tr("Open Anyway"));
    return alert->runModal() == kAlertSecondButtonReturn;
}

int DocumentController::reopenAutosavedDocuments()
{
    // Claims the sessions that ended runs left behind and settles each entry: it is discarded,
    // skipped for a later start, or restored as an open, edited document whose copy moves to this
    // run's session. Answers how many documents were restored.
    const QList<std::shared_ptr<AutosaveSession>> sessions = AutosaveSession::claimLeftSessions();
    // The files of every copy offered and every open document, by name: two of one name are
    // told apart in the question by their folders.
    QMultiHash<QString, QString> filesByName;
    for (const auto& session : sessions)
        for (const AutosaveSession::Entry& entry : session->entries())
            if (!entry.fileURL.isEmpty())
                filesByName.insert(entry.displayName, QFileInfo(entry.fileURL.toLocalFile()).absoluteFilePath());
    for (const auto& document : m_documents)
        if (!document->isUntitled())
            filesByName.insert(document->displayName(),
                               QFileInfo(document->fileURL().toLocalFile()).absoluteFilePath());
    // Answers the name alone for an untitled copy or one with no namesake, else "name — folder".
    // Example: two "Notes" files in /a/x and /b/x give "Notes — a/x" for the first.
    auto shownName = [&filesByName](const QString& name, const QUrl& file) {
        if (file.isEmpty())
            return name;
        const QString own = QFileInfo(file.toLocalFile()).absoluteFilePath();
        QList<QUrl> namesakes;
        for (const QString& other : filesByName.values(name))
            if (other != own && !namesakes.contains(QUrl::fromLocalFile(other)))
                namesakes.append(QUrl::fromLocalFile(other));
        const QString folder = folderTellingApart(file, namesakes);
        return folder.isEmpty() ? name : QStringLiteral("%1 \u2014 %2").arg(name, folder);
    };

    int restored = 0;
    for (const auto& session : sessions) {
        // Side copies first: the version of a file kept aside before changes were saved into it
        // goes with a side copy of later changes (written while the file refused them), and is
        // settled with it.
        QList<AutosaveSession::Entry> entries = session->entries();
        // Side copies come before kept versions, each in its original order, so that a kept
        // version paired with a side copy is settled before its own turn.
        std::stable_partition(entries.begin(), entries.end(),
                              [](const AutosaveSession::Entry& entry) { return !entry.savedVersion; });
        QSet<QUrl> settled;
        // Finds the kept version of the same file whose recorded stamp still matches the file on
        // disk; only side copies of files have one.
        auto keptVersionFor = [&entries](const AutosaveSession::Entry& copy) -> std::optional<AutosaveSession::Entry> {
            if (copy.savedVersion || copy.fileURL.isEmpty())
                return std::nullopt;
            const QString file = copy.fileURL.toLocalFile();
            for (const AutosaveSession::Entry& other : entries)
                if (other.savedVersion && other.fileURL == copy.fileURL && !other.fileStamp.isEmpty()
                    && AutosaveSession::fileStampOf(file) == other.fileStamp)
                    return other;
            return std::nullopt;
        };
        for (const AutosaveSession::Entry& entry : entries) {
            // A kept version already settled with its side copy is skipped.
            if (settled.contains(entry.autosaveURL))
                continue;
            // A document already open keeps its copy for a later start.
            if (!entry.fileURL.isEmpty() && documentForURL(entry.fileURL))
                continue;
            const QString copy = entry.autosaveURL.toLocalFile();
            const QString file = entry.fileURL.toLocalFile();
            // Nothing unsaved: the file holds what the copy does (edits undone back to it).
            if (!entry.fileURL.isEmpty() && FileManager::defaultManager().contentsEqual(copy, file)) {
                session->discard(entry.autosaveURL);
                continue;
            }
            AutosaveSession::Entry offer = entry;
            // A copy without a record is offered by what it holds, as a new document.
            if (offer.fileType.isEmpty())
                offer.fileType = typeFromFileExtension(QFileInfo(copy).suffix());
            // The version kept aside goes back only over the file as the ended run left it; a
            // file saved since keeps what it has, and the old version is offered as a document.
            const bool earlierVersion = entry.savedVersion
                && (entry.fileStamp.isEmpty() || AutosaveSession::fileStampOf(file) != entry.fileStamp);
            if (earlierVersion) {
                offer.fileURL.clear();
                offer.savedVersion = false;
                offer.fileStamp.clear();
            }
            const Class* cls = documentClassForType(offer.fileType);
            // Kept for a later start: no kind of document here reads it.
            if (!cls)
                continue;
            const std::optional<AutosaveSession::Entry> kept = keptVersionFor(entry);
            if (kept)
                settled.insert(kept->autosaveURL);
            // Without a recorded name, the copy's file name without its extension is shown.
            const QString name = entry.displayName.isEmpty() ? QFileInfo(copy).completeBaseName() : entry.displayName;
            const AutosaveAnswer answer =
                askAboutAutosave(shownName(name, entry.fileURL), entry.fileURL, earlierVersion);
            if (answer == AutosaveAnswer::Discard) {
                // A file autosaved in place gets the version the user saved back first.
                Error error;
                // The user's version is the offer itself when it is a kept version, or the kept
                // version paired with a side copy. It is written back over the file before the
                // copies go. If reading or writing it fails, the error is shown and nothing is
                // discarded.
                const QString userVersion = offer.savedVersion ? copy
                    : kept                                     ? kept->autosaveURL.toLocalFile()
                                                               : QString();
                FileWrapperRef saved;
                if (!userVersion.isEmpty()
                    && (!(saved = FileWrapper::readFromPath(userVersion, &error))
                        || !saved->writeToPath(file, 0, &error))) {
                    presentError(error);
                    continue;
                }
                if (kept)
                    session->discard(kept->autosaveURL);
                session->discard(entry.autosaveURL);
                continue;
            }
            // Later leaves the entry in its session for the next start.
            if (answer == AutosaveAnswer::Later)
                continue;
            auto document = std::dynamic_pointer_cast<Document>(cls->create());
            Error error;
            bool ok = document != nullptr;
            if (document) {
                document->setFileURL(offer.fileURL);
                document->setFileType(offer.fileType);
                try {
                    // A saved version's changes are in the file itself.
                    ok = document->readFromURL(offer.savedVersion ? offer.fileURL : offer.autosaveURL, offer.fileType,
                                               &error);
                } catch (const std::exception& e) {
                    ok = fail(&error,
                              openError(entry.autosaveURL, kErrorFileReadCorrupt, QString::fromLocal8Bit(e.what())));
                }
            }
            if (!ok) {
                // Kept where it is: nothing the user may want is thrown away.
                if (error.isNull())
                    error = openError(entry.autosaveURL, kErrorFileReadCorrupt,
                                      QObject::tr("The autosaved changes could not be read."));
                presentError(error);
                continue;
            }
            document->recordFileStamp();
            // Edited, as it was when the run ended.
            document->updateChangeCount(DocumentChangeType::Done);
            addDocument(document);
            try {
                document->makeWindowControllers();
                document->showWindows();
            } catch (const std::exception& e) {
                // Not left open without a window; its copy stays where it is for the next start.
                log(QStringLiteral("a restored document could not show its window: ")
                    + QString::fromLocal8Bit(e.what()));
                // Taken out of the list without close(), so its copy is left alone.
                removeDocument(document.get());
                continue;
            }
            // The copy moves over to this run's autosaves.
            const AutosaveSession::Entry moved = AutosaveSession::current().adopt(*session, offer);
            // An empty URL means the copy was not moved, and the document then keeps no autosave
            // of its own. A kept version becomes the saved version; a side copy becomes both the
            // autosaved contents and the document's reserved side name.
            if (!moved.autosaveURL.isEmpty()) {
                if (offer.savedVersion) {
                    document->m_savedVersionURL = moved.autosaveURL;
                } else {
                    document->setAutosavedContentsFileURL(moved.autosaveURL);
                    document->m_sideAutosaveReservation = moved.autosaveURL;
                }
                // Reported as autosaved, since a copy of these contents already exists at the
                // moved URL.
                document->updateChangeCount(DocumentChangeType::Autosaved);
            }
            // The user's version goes along, for Revert to Saved and Don't Save.
            if (kept) {
                const AutosaveSession::Entry movedVersion = AutosaveSession::current().adopt(*session, *kept);
                if (!movedVersion.autosaveURL.isEmpty())
                    document->m_savedVersionURL = movedVersion.autosaveURL;
            }
            ++restored;
        }
        // Released after every entry of the session has been gone through.
        session->release();
    }
    return restored;
}

void DocumentController::endAutosaving()
{
    // Set first, so an autosaveAll arriving during the shutdown does nothing. Each document then
    // drops its own copies, after which every entry left in this run's session is discarded.
    m_autosavingEnded = true;
    for (const auto& document : QList<Ref<Document>>(m_documents))
        document->endAutosaving();
    // Every copy of this run belonged to a document whose question has been answered.
    AutosaveSession& session = AutosaveSession::current();
    for (const AutosaveSession::Entry& entry : session.entries())
        session.discard(entry.autosaveURL);
    session.release();
}

int DocumentController::keepChangesAsideNow()
{
    // Every document is tried even after one fails; each failure is warned about. The count
    // answered is 0 when all changes were kept.
    m_autosavingEnded = true;
    int failed = 0;
    for (const auto& document : QList<Ref<Document>>(m_documents)) {
        Error error;
        if (!document->keepChangesAsideNow(&error)) {
            ++failed;
            PF_WARN("The changes to \"%s\" could not be kept: %s", qUtf8Printable(document->displayName()),
                    qUtf8Printable(error.description()));
        }
    }
    return failed;
}

} // namespace pf
