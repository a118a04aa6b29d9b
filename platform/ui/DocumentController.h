#pragma once

#include "platform/foundation/Error.h"
#include "platform/foundation/Object.h"
#include "platform/ui/Responder.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

class QWidget;

namespace pf {

class Class;
class Document;
class RecentDocuments;

enum class DocumentTypeRole { None, Viewer, Editor };

// One kind of document the program opens: its name ("Quil"), file extensions without the
// dot, role (editors also write the type), the Document subclass that handles it, whether its
// files are folders (packages), and what people call such files ("Quillory drawings"), which
// the open and save panels show.
struct DocumentType {
    QString name;
    QStringList extensions;
    DocumentTypeRole role = DocumentTypeRole::Editor;
    QString documentClassName;
    bool isPackage = false;
    QString kindName;
};

// Keeps the open documents, the document types, the recent documents list and the
// presentation of document errors. The first controller made becomes the shared one.
class DocumentController
    : public Object
    , public Responder {
    PF_CLASS(DocumentController)
public:
    using OpenCompletion = std::function<void(const Ref<Document>& document, bool wasAlreadyOpen, const Error& error)>;

    DocumentController();
    ~DocumentController() override;

    // The first controller made that is still alive; a plain one is made when there is none.
    static DocumentController* shared();
    static DocumentController* sharedIfMade();

    // --- Types
    // Adds a type, replacing one of the same name.
    void registerDocumentType(const DocumentType& type);
    // The types of an information dictionary's "CFBundleDocumentTypes" (CFBundleTypeName,
    // CFBundleTypeExtensions, CFBundleTypeRole, NSDocumentClass, LSTypeIsPackage). Entries
    // without a name are skipped.
    void registerDocumentTypes(const QVariantMap& info);
    const QList<DocumentType>& documentTypes() const { return m_types; }
    const DocumentType* documentType(const QString& name) const;
    // The first editor type; empty when there is none.
    QString defaultType() const;
    // Editor and viewer types handled by `documentClassName` (every class when empty).
    QStringList readableTypes(const QString& documentClassName = {}) const;
    QStringList writableTypes(const QString& documentClassName = {}) const;
    QStringList fileExtensionsFromType(const QString& type) const;
    QString typeFromFileExtension(const QString& extension) const;
    // The type of the file or package at `url` from its extension; fails for a missing
    // file, a folder that is no package and an extension no type claims. A plain file of a
    // package type is the document's to judge, so it is not refused here.
    virtual QString typeForContentsOfURL(const QUrl& url, Error* error) const;
    const Class* documentClassForType(const QString& type) const;

    // --- Documents
    const QList<Ref<Document>>& documents() const { return m_documents; }
    virtual void addDocument(const Ref<Document>& document);
    virtual void removeDocument(Document* document);
    Document* documentForURL(const QUrl& url) const;
    Document* documentForWindow(const QWidget* window) const;
    // The document of the main window, else of the last active document window.
    Document* currentDocument() const;
    // A document is being read, to be added when it has been.
    bool isOpeningDocuments() const { return !m_opening.isEmpty(); }
    // Brings every document's window titles up to date (a name now shared, or no more).
    void synchronizeWindowTitles();
    // As much of the end of `file`'s folder as no file of `namesakes` shares ("one",
    // "a/same"): what tells documents of the same name apart. Empty when there are none.
    static QString folderTellingApart(const QUrl& file, const QList<QUrl>& namesakes);

    virtual Ref<Document> makeUntitledDocumentOfType(const QString& type, Error* error);
    virtual Ref<Document> makeDocumentWithContentsOfURL(const QUrl& url, const QString& type, Error* error);
    // A new untitled document of the default type, added and, with `display`, shown.
    Ref<Document> openUntitledDocumentAndDisplay(bool display, Error* error);
    // Opens the document at `url`, or brings up the one already open. The document gets its
    // URL and type before it reads, and may change both while reading (a reader that takes
    // the file as a copy drops the URL). Reads on a worker thread when the document class
    // allows it for the type: such a class must change nothing outside the new document there.
    // The completion runs on the main thread; on failure it gets the error and no document,
    // and nothing is shown.
    void openDocumentWithContentsOfURL(const QUrl& url, bool display, OpenCompletion completion);

    // Asks every edited document in turn whether it may close, then closes them all;
    // `done` gets false as soon as one refuses.
    void reviewUnsavedDocuments(std::function<void(bool allClosed)> done);

    // --- Autosaves left by a run that ended without closing its documents
    // Offers each one back, one alert each: Restore opens the document with the changes (its
    // file is left as it is), Discard removes the autosave (and puts the version the user saved
    // back over a file autosaved in place, when the file is still as the run left it), and an
    // alert closed without an answer keeps it for the next start. A copy the file matches has
    // nothing unsaved and goes unasked; a copy without a record, or a kept version of a file
    // saved since, is offered as a new document. A side copy of changes the file refused and the
    // version kept of that file are one question: the kept version goes with the side copy's
    // answer. Documents of one name are named with their folders. Answers how many documents
    // came back.
    int reopenAutosavedDocuments();
    // The program ends normally: every autosave of this run goes, and nothing autosaves again.
    void endAutosaving();
    // The program is being ended without a question: every open document keeps its changes
    // aside now (Document::keepChangesAsideNow), for the next start to offer, and nothing is
    // autosaved after it. Answers how many documents could not keep theirs.
    int keepChangesAsideNow();

    // Actions.
    virtual void newDocument(const QVariant& sender);
    virtual void openDocument(const QVariant& sender);
    virtual void openRecentDocument(const QVariant& sender);
    virtual void clearRecentDocuments(const QVariant& sender);
    bool validateMenuItem(MenuItem& item) override;

    // --- Recent documents (the desktop's recently used list)
    virtual void noteNewRecentDocument(Document* document);
    virtual void noteNewRecentDocumentURL(const QUrl& url);
    QList<QUrl> recentDocumentURLs() const;
    int maximumRecentDocumentCount() const { return 10; }
    RecentDocuments& recentDocuments() const;

    // --- Errors
    // Shows the error's description and failure reason in an alert; answers whether the
    // user recovered (never: there are no recovery options yet). A cancel the user asked for
    // (kErrorCancelled in the foundation domain) is not shown.
    virtual bool presentError(const Error& error);
    virtual Error willPresentError(const Error& error) { return error; }

    // The number an untitled document shows: the lowest not taken by another open one.
    int untitledNumberFor(const Document* document) const;

protected:
    // The open documents changed: one was added or removed, or an opening ended (well or not).
    virtual void documentsDidChange() { }

private:
    void finishOpening(const QUrl& url, const Ref<Document>& document, bool display, const Error& error);
    void reviewNext(QList<Ref<Document>> remaining, std::function<void(bool)> done, bool closeAll);
    void autosaveAll();
    enum class AutosaveAnswer { Restore, Discard, Later };
    // Asks whether to open a file another copy of the program has open; true opens it.
    bool askToOpenFileOpenElsewhere(const QUrl& url);
    // `earlierVersion`: the copy is the user's version of a file saved since.
    AutosaveAnswer askAboutAutosave(const QString& displayName, const QUrl& fileURL, bool earlierVersion);

    QList<DocumentType> m_types;
    QList<Ref<Document>> m_documents;
    QHash<QUrl, QList<OpenCompletion>> m_opening;
    mutable std::unique_ptr<RecentDocuments> m_recent;
    QMetaObject::Connection m_stateConnection;
    bool m_autosavingEnded = false;
};

} // namespace pf
