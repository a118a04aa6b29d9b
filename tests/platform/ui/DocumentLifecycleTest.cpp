// Documents through save, reopen, revert and autosave in a temporary folder, untitled names,
// the change count and what the document controller does with bad files.
#include "platform/foundation/FileWrapper.h"
#include "platform/foundation/UndoManager.h"
#include "platform/ui/Alert.h"
#include "platform/ui/AutosaveSession.h"
#include "platform/ui/Document.h"
#include "platform/ui/DocumentController.h"
#include "platform/ui/MenuItem.h"
#include "platform/ui/PresentationHook.h"
#include "platform/ui/WindowController.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMainWindow>
#include <QMessageBox>
#include <QProcess>
#include <QStandardPaths>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QThread>

namespace {

// A document whose contents are a line of text. "BAD" files do not read; contents "FAIL" do
// not write.
class TextDocument : public pf::Document {
    PF_CLASS(TextDocument)
public:
    // The whole contents, read from and written as UTF-8.
    QString text;
    // Every change passed to updateChangeCount, in order, for tests to compare against.
    QList<pf::DocumentChangeType> changes;
    // Returned from autosavesInPlace; tests flip it to choose between autosaving into the
    // document's file and into a side file.
    bool inPlace = false;
    // Returned from canAsynchronouslyWriteToURL, so a save may write off the main thread when
    // true.
    bool asynchronous = false;
    // Milliseconds to sleep inside writeFileWrapper, keeping an asynchronous save running while
    // the test edits.
    int writeDelayMs = 0;

    bool autosavesInPlace() const override { return inPlace; }
    bool canAsynchronouslyWriteToURL(const QUrl&, const QString&, pf::SaveOperation) const override
    {
        return asynchronous;
    }
    // Data starting with BAD fails with a read-corrupt error and leaves text unchanged; anything
    // else replaces text.
    bool readFromData(const QByteArray& data, const QString& type, pf::Error* error) override
    {
        if (data.startsWith("BAD"))
            return pf::fail(
                error,
                pf::Error::make(pf::kPFFoundationErrorDomain, pf::kErrorFileReadCorrupt, QStringLiteral("unreadable")));
        text = QString::fromUtf8(data);
        return true;
    }
    // Returns empty data with a write error when text is FAIL, so a save fails before any file is
    // touched.
    QByteArray dataOfType(const QString& type, pf::Error* error) override
    {
        if (text == QStringLiteral("FAIL")) {
            pf::fail(error,
                     pf::Error::make(pf::kPFFoundationErrorDomain, pf::kErrorFileWrite, QStringLiteral("refused")));
            return {};
        }
        return text.toUtf8();
    }
    // Interaction is unblocked before the delay, so during an asynchronous save the test can edit
    // while this write sleeps and then writes.
    bool writeFileWrapper(const pf::FileWrapperRef& wrapper, const QUrl& url, const QString& type,
                          pf::SaveOperation operation, pf::Error* error) override
    {
        unblockUserInteraction();
        if (writeDelayMs)
            QThread::msleep(writeDelayMs);
        return wrapper->writeToPath(url.toLocalFile(), 0, error);
    }
    // Records the change before the base class applies it.
    void updateChangeCount(pf::DocumentChangeType change) override
    {
        changes.append(change);
        Document::updateChangeCount(change);
    }
    // Names the window factory registered in SetUp.
    QString windowNibName() const override { return QStringLiteral("TextDocumentWindow"); }
};

// Reads on a worker thread.
class ConcurrentTextDocument : public TextDocument {
    PF_CLASS(ConcurrentTextDocument)
public:
    bool canConcurrentlyReadDocumentsOfType(const QString&) const override { return true; }
};

} // namespace

// Registers the class by name so document types can name TextDocument as their class; no methods
// are added.
PF_DEFINE_CLASS(TextDocument, pf::Document)
{
}
PF_DEFINE_CLASS(ConcurrentTextDocument, TextDocument)
{
}

namespace {

// Returns the file's bytes, or the marker (missing) when it cannot be opened, so a deleted file
// compares unequal to any expected contents.
QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

// ASSERT inside a void helper returns only from this helper, not from the calling test.
void write(const QString& path, const QByteArray& data)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(data);
}

// Presses the alert button titled `title` whenever an alert comes up.
void answerAlertsWith(const QString& title)
{
    // The hook runs for each dialog presented; a dialog without a matching button is closed
    // instead, so nothing waits for input.
    pf::PresentationHook::set([title](QWidget* dialog) {
        for (auto* button : dialog->findChildren<QAbstractButton*>()) {
            if (button->text() == title) {
                button->click();
                return;
            }
        }
        dialog->close();
    });
}

// Each test gets a fresh controller with three types: Text (qtxt, editor), Import (qimp, viewer)
// and Slow (qslow, read by ConcurrentTextDocument).
class DocumentLifecycleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        controller = std::make_shared<pf::DocumentController>();
        // The newly made controller is expected to become the shared one.
        ASSERT_EQ(pf::DocumentController::shared(), controller.get());
        controller->registerDocumentType({QStringLiteral("Text"),
                                          {QStringLiteral("qtxt")},
                                          pf::DocumentTypeRole::Editor,
                                          QStringLiteral("TextDocument"),
                                          false});
        controller->registerDocumentType({QStringLiteral("Import"),
                                          {QStringLiteral("qimp")},
                                          pf::DocumentTypeRole::Viewer,
                                          QStringLiteral("TextDocument"),
                                          false});
        controller->registerDocumentType({QStringLiteral("Slow"),
                                          {QStringLiteral("qslow")},
                                          pf::DocumentTypeRole::Editor,
                                          QStringLiteral("ConcurrentTextDocument"),
                                          false});
        // The window factory only makes an empty main window.
        pf::WindowController::registerWindowNib(QStringLiteral("TextDocumentWindow"),
                                                [](pf::WindowController&) { return new QMainWindow; });
        // Any alert nobody expected is dismissed, so no test waits for a person.
        answerAlertsWith(QStringLiteral("OK"));
    }
    void TearDown() override
    {
        pf::PresentationHook::clear();
        // Passing nullptr unregisters the factory.
        pf::WindowController::registerWindowNib(QStringLiteral("TextDocumentWindow"), nullptr);
    }

    QString path(const QString& name) const { return folder.filePath(name); }
    QUrl url(const QString& name) const { return QUrl::fromLocalFile(path(name)); }

    // Makes an untitled Text document and adds it to the controller so it counts among
    // documents().
    pf::Ref<TextDocument> untitled()
    {
        pf::Error error;
        auto document = std::dynamic_pointer_cast<TextDocument>(
            controller->makeUntitledDocumentOfType(QStringLiteral("Text"), &error));
        EXPECT_TRUE(document) << qPrintable(error.description());
        controller->addDocument(document);
        return document;
    }

    // Saves and waits for the answer.
    bool save(pf::Document& document, const QUrl& to, const QString& type, pf::SaveOperation operation,
              pf::Error* error = nullptr)
    {
        // The callback may run later, so waitUntil holds this frame until finished is set.
        bool finished = false, ok = false;
        document.saveToURL(to, type, operation, [&](bool result, const pf::Error& e) {
            finished = true;
            ok = result;
            if (error)
                *error = e;
        });
        EXPECT_TRUE(quillory::test::waitUntil([&] { return finished; }));
        return ok;
    }

    struct Opened {
        pf::Ref<pf::Document> document;
        bool wasOpen = false;
        pf::Error error;
    };
    // display asks the controller to show windows too; the result carries the document, whether it
    // was already open, and any error.
    Opened open(const QUrl& url, bool display = false)
    {
        Opened result;
        bool finished = false;
        controller->openDocumentWithContentsOfURL(
            url, display, [&](const pf::Ref<pf::Document>& d, bool wasOpen, const pf::Error& e) {
                result = {d, wasOpen, e};
                finished = true;
            });
        EXPECT_TRUE(quillory::test::waitUntil([&] { return finished; }));
        return result;
    }

    QTemporaryDir folder;
    pf::Ref<pf::DocumentController> controller;
};

// After the save, the display name drops the extension (note.qtxt shows as note) and the last
// change recorded is Cleared.
TEST_F(DocumentLifecycleTest, SaveReopenRevertRoundTrip)
{
    auto document = untitled();
    document->text = QStringLiteral("first");
    document->updateChangeCount(pf::DocumentChangeType::Done);
    ASSERT_TRUE(document->isDocumentEdited());

    ASSERT_TRUE(save(*document, url("note.qtxt"), QStringLiteral("Text"), pf::SaveOperation::Save));
    EXPECT_EQ(contents(path("note.qtxt")), QByteArray("first"));
    EXPECT_FALSE(document->isDocumentEdited());
    EXPECT_EQ(document->fileURL(), url("note.qtxt"));
    EXPECT_EQ(document->displayName(), QStringLiteral("note"));
    EXPECT_EQ(document->changes.last(), pf::DocumentChangeType::Cleared);

    // Opening the same file again brings up the open document.
    Opened again = open(url("note.qtxt"));
    EXPECT_TRUE(again.wasOpen);
    EXPECT_EQ(again.document.get(), document.get());

    // A fresh document reads what was written.
    ASSERT_TRUE(QFile::copy(path("note.qtxt"), path("copy.qtxt")));
    Opened copy = open(url("copy.qtxt"));
    ASSERT_TRUE(copy.document) << qPrintable(copy.error.description());
    EXPECT_FALSE(copy.wasOpen);
    EXPECT_EQ(std::static_pointer_cast<TextDocument>(copy.document)->text, QStringLiteral("first"));
    EXPECT_EQ(copy.document->fileType(), QStringLiteral("Text"));
    EXPECT_TRUE(controller->documents().contains(copy.document));

    // Revert brings back the file's contents and clears the edits.
    document->text = QStringLiteral("edited");
    document->updateChangeCount(pf::DocumentChangeType::Done);
    pf::Error error;
    ASSERT_TRUE(document->revertToContentsOfURL(document->fileURL(), document->fileType(), &error));
    EXPECT_EQ(document->text, QStringLiteral("first"));
    EXPECT_FALSE(document->isDocumentEdited());
}

// Writing BAD after the save makes the revert's read fail; the document must keep its edited text
// and its edited mark.
TEST_F(DocumentLifecycleTest, RevertThatCannotReadKeepsTheContents)
{
    auto document = untitled();
    document->text = QStringLiteral("kept");
    ASSERT_TRUE(save(*document, url("r.qtxt"), QStringLiteral("Text"), pf::SaveOperation::Save));
    document->text = QStringLiteral("edited");
    document->updateChangeCount(pf::DocumentChangeType::Done);
    write(path("r.qtxt"), "BAD data");

    pf::Error error;
    EXPECT_FALSE(document->revertToContentsOfURL(document->fileURL(), document->fileType(), &error));
    EXPECT_FALSE(error.isNull());
    EXPECT_EQ(document->text, QStringLiteral("edited"));
    EXPECT_TRUE(document->isDocumentEdited());
}

// The first failing save fails in dataOfType because the text is FAIL; the old file must keep its
// bytes.
TEST_F(DocumentLifecycleTest, FailedSavesKeepTheOldFileAndTheEditedState)
{
    auto document = untitled();
    document->text = QStringLiteral("original");
    ASSERT_TRUE(save(*document, url("s.qtxt"), QStringLiteral("Text"), pf::SaveOperation::Save));

    document->text = QStringLiteral("FAIL");
    document->updateChangeCount(pf::DocumentChangeType::Done);
    pf::Error error;
    EXPECT_FALSE(save(*document, url("s.qtxt"), QStringLiteral("Text"), pf::SaveOperation::Save, &error));
    EXPECT_FALSE(error.isNull());
    EXPECT_EQ(contents(path("s.qtxt")), QByteArray("original"));
    EXPECT_TRUE(document->isDocumentEdited());

    // With text fine, dataOfType succeeds, so this failure comes from writing into a folder that
    // does not exist.
    document->text = QStringLiteral("fine");
    EXPECT_FALSE(save(*document, QUrl::fromLocalFile(path("no/such/folder/s.qtxt")), QStringLiteral("Text"),
                      pf::SaveOperation::SaveAs, &error));
    EXPECT_EQ(document->fileURL(), url("s.qtxt")) << "a failed Save As keeps the document's file";
    EXPECT_TRUE(document->isDocumentEdited());
}

// SaveTo writes the file but neither gives the document a URL nor clears its edits.
TEST_F(DocumentLifecycleTest, SaveToWritesACopyAndChangesNothing)
{
    auto document = untitled();
    document->text = QStringLiteral("copy me");
    document->updateChangeCount(pf::DocumentChangeType::Done);
    ASSERT_TRUE(save(*document, url("export.qtxt"), QStringLiteral("Text"), pf::SaveOperation::SaveTo));
    EXPECT_EQ(contents(path("export.qtxt")), QByteArray("copy me"));
    EXPECT_TRUE(document->isUntitled());
    EXPECT_TRUE(document->isDocumentEdited());
}

// Autosaving in place writes the edits into the file, yet the document stays edited until the
// user saves, and the version the user saved is kept for Revert to Saved.
TEST_F(DocumentLifecycleTest, AutosaveInPlaceKeepsTheUsersVersionUntilTheUserSaves)
{
    auto document = untitled();
    document->inPlace = true;
    document->text = QStringLiteral("v1");
    ASSERT_TRUE(save(*document, url("a.qtxt"), QStringLiteral("Text"), pf::SaveOperation::Save));
    // Each autosave is implicitly cancellable and reports true only if it completed successfully
    // within the wait.
    auto autosave = [&] {
        bool done = false;
        document->autosaveWithImplicitCancellability(true, [&](bool ok, const pf::Error&) { done = ok; });
        return quillory::test::waitUntil([&] { return done; });
    };
    document->text = QStringLiteral("v2");
    document->updateChangeCount(pf::DocumentChangeType::Done);
    ASSERT_TRUE(document->hasUnautosavedChanges());
    // Clearing here lets the check below see only the autosave's change.
    document->changes.clear();

    ASSERT_TRUE(autosave());
    EXPECT_EQ(contents(path("a.qtxt")), QByteArray("v2"));
    EXPECT_EQ(document->changes, QList<pf::DocumentChangeType>{pf::DocumentChangeType::Autosaved});
    EXPECT_TRUE(document->isDocumentEdited()) << "only the user's save clears the edited mark";
    EXPECT_FALSE(document->hasUnautosavedChanges());
    // The saved version is a copy of v1 kept elsewhere when the first autosave overwrote the file.
    const QString kept = document->savedVersionURL().toLocalFile();
    EXPECT_EQ(contents(kept), QByteArray("v1"));
    auto revert = pf::MenuItem::make(QStringLiteral("Revert"), QStringLiteral("revertDocumentToSaved:"));
    // Revert to Saved is enabled while a saved version is kept, and disabled once the revert has
    // given it up.
    EXPECT_TRUE(document->validateMenuItem(*revert));

    // A later autosave keeps the user's version, not the first autosave's.
    document->text = QStringLiteral("v3");
    document->updateChangeCount(pf::DocumentChangeType::Done);
    ASSERT_TRUE(autosave());
    EXPECT_EQ(contents(path("a.qtxt")), QByteArray("v3"));
    EXPECT_EQ(contents(document->savedVersionURL().toLocalFile()), QByteArray("v1"));

    // Revert to Saved brings the user's version back, in memory and in the file.
    pf::Error error;
    ASSERT_TRUE(document->revertToSavedVersion(&error)) << qPrintable(error.description());
    EXPECT_EQ(document->text, QStringLiteral("v1"));
    EXPECT_EQ(contents(path("a.qtxt")), QByteArray("v1"));
    EXPECT_FALSE(document->isDocumentEdited());
    EXPECT_TRUE(document->savedVersionURL().isEmpty());
    EXPECT_FALSE(QFile::exists(kept));
    EXPECT_FALSE(document->validateMenuItem(*revert));

    // The user's save makes the file the saved version: nothing is kept any more.
    document->text = QStringLiteral("v4");
    document->updateChangeCount(pf::DocumentChangeType::Done);
    ASSERT_TRUE(autosave());
    // Autosaving again after the revert keeps v1 afresh, which the user's save then drops.
    const QString keptAgain = document->savedVersionURL().toLocalFile();
    EXPECT_EQ(contents(keptAgain), QByteArray("v1"));
    ASSERT_TRUE(save(*document, url("a.qtxt"), QStringLiteral("Text"), pf::SaveOperation::Save));
    EXPECT_FALSE(document->isDocumentEdited());
    EXPECT_TRUE(document->savedVersionURL().isEmpty());
    EXPECT_FALSE(QFile::exists(keptAgain));
}

// A kept version that no longer reads leaves the autosaved file and the contents alone.
TEST_F(DocumentLifecycleTest, RevertToAnUnreadableSavedVersionChangesNothing)
{
    auto document = untitled();
    document->inPlace = true;
    document->text = QStringLiteral("v1");
    ASSERT_TRUE(save(*document, url("b.qtxt"), QStringLiteral("Text"), pf::SaveOperation::Save));
    document->text = QStringLiteral("v2");
    document->updateChangeCount(pf::DocumentChangeType::Done);
    bool done = false;
    document->autosaveWithImplicitCancellability(true, [&](bool ok, const pf::Error&) { done = ok; });
    ASSERT_TRUE(quillory::test::waitUntil([&] { return done; }));
    // Only the kept copy is corrupted, so the revert reads BAD and fails while the file still
    // holds v2.
    write(document->savedVersionURL().toLocalFile(), "BAD version");

    pf::Error error;
    EXPECT_FALSE(document->revertToSavedVersion(&error));
    EXPECT_FALSE(error.isNull());
    EXPECT_EQ(document->text, QStringLiteral("v2"));
    EXPECT_EQ(contents(path("b.qtxt")), QByteArray("v2"));
    EXPECT_TRUE(document->isDocumentEdited());

    // Closing gives the kept version up.
    const QString kept = document->savedVersionURL().toLocalFile();
    document->close();
    EXPECT_FALSE(QFile::exists(kept));
}

// Import is a viewer type, so the autosave goes to a side file under Autosave Information carrying
// the Text type's qtxt extension, and picture.qimp keeps its bytes.
TEST_F(DocumentLifecycleTest, AutosaveNeverOverwritesAFileOfAnotherFormat)
{
    write(path("picture.qimp"), "imported");
    Opened opened = open(url("picture.qimp"));
    ASSERT_TRUE(opened.document) << qPrintable(opened.error.description());
    auto document = std::static_pointer_cast<TextDocument>(opened.document);
    document->inPlace = true;
    document->text = QStringLiteral("changed");
    document->updateChangeCount(pf::DocumentChangeType::Done);

    bool done = false;
    document->autosaveWithImplicitCancellability(true, [&](bool ok, const pf::Error&) { done = ok; });
    ASSERT_TRUE(quillory::test::waitUntil([&] { return done; }));
    EXPECT_EQ(contents(path("picture.qimp")), QByteArray("imported"));
    const QString side = document->autosavedContentsFileURL().toLocalFile();
    EXPECT_TRUE(side.contains(QStringLiteral("Autosave Information"))) << qPrintable(side);
    EXPECT_TRUE(side.endsWith(QStringLiteral(".qtxt")));
    EXPECT_EQ(contents(side), QByteArray("changed"));
    EXPECT_TRUE(document->isDocumentEdited()) << "the real file still lacks the changes";
    EXPECT_FALSE(document->hasUnautosavedChanges());

    // Closing gives the side file up.
    document->close();
    EXPECT_FALSE(QFile::exists(side));
}

// The 150 ms write delay keeps the save going after interaction is unblocked, so the edit to later
// lands mid-save. The file holds the snapshot, and the count ends at 1: the snapshot's edit is
// cleared, the one made during the write remains.
TEST_F(DocumentLifecycleTest, AsynchronousSaveKeepsEditsMadeDuringTheWrite)
{
    auto document = untitled();
    document->asynchronous = true;
    document->writeDelayMs = 150;
    document->text = QStringLiteral("snapshot");
    document->updateChangeCount(pf::DocumentChangeType::Done);

    bool finished = false;
    document->saveToURL(url("async.qtxt"), QStringLiteral("Text"), pf::SaveOperation::Save,
                        [&](bool ok, const pf::Error&) { finished = ok; });
    // Interaction is back before the write ends; an edit made now stays unsaved.
    EXPECT_TRUE(document->isSaving());
    document->text = QStringLiteral("later");
    document->updateChangeCount(pf::DocumentChangeType::Done);
    ASSERT_TRUE(quillory::test::waitUntil([&] { return finished; }));
    EXPECT_EQ(contents(path("async.qtxt")), QByteArray("snapshot"));
    EXPECT_TRUE(document->isDocumentEdited());
    EXPECT_EQ(document->changeCount(), 1);
}

// toggle registers itself as its own undo, so each undo registers a redo and each redo an undo.
// The grouped registration counts as Done (count 1), undo as Undone (0), redo as Redone (1).
TEST_F(DocumentLifecycleTest, ChangeCountFollowsUndoAndRedo)
{
    auto document = untitled();
    pf::UndoManager* undo = document->undoManager();
    ASSERT_NE(undo, nullptr);
    // An edit whose undo registers its own redo, and so on.
    std::function<void()> toggle = [&] { undo->registerUndo(document.get(), toggle); };
    undo->beginUndoGrouping();
    toggle();
    undo->endUndoGrouping();
    EXPECT_EQ(document->changeCount(), 1);
    undo->undo();
    EXPECT_EQ(document->changeCount(), 0);
    EXPECT_FALSE(document->isDocumentEdited());
    undo->redo();
    EXPECT_EQ(document->changeCount(), 1);
    EXPECT_EQ(document->changes,
              (QList<pf::DocumentChangeType>{pf::DocumentChangeType::Done, pf::DocumentChangeType::Undone,
                                             pf::DocumentChangeType::Redone}));
    // Undoing past the saved state is an edit too.
    document->updateChangeCount(pf::DocumentChangeType::Cleared);
    undo->undo();
    EXPECT_TRUE(document->isDocumentEdited());
}

// Numbers go Untitled, 2, 3; closing Untitled 2 frees that number for the next document and also
// removes b from documents().
TEST_F(DocumentLifecycleTest, UntitledDocumentsAreNumberedWithTheLowestFreeNumber)
{
    auto a = untitled(), b = untitled(), c = untitled();
    EXPECT_EQ(a->displayName(), QStringLiteral("Untitled"));
    EXPECT_EQ(b->displayName(), QStringLiteral("Untitled 2"));
    EXPECT_EQ(c->displayName(), QStringLiteral("Untitled 3"));
    b->close();
    auto d = untitled();
    EXPECT_EQ(d->displayName(), QStringLiteral("Untitled 2"));
    EXPECT_FALSE(controller->documents().contains(b));
}

// An unknown extension reads as corrupt, a missing file as not found and a BAD file as corrupt.
// Each case gives a localized description, and even with display asked no document or top-level
// window is left over.
TEST_F(DocumentLifecycleTest, OpeningFailuresMakeNoDocumentAndNoWindow)
{
    write(path("unknown.xyz"), "data");
    write(path("broken.qtxt"), "BAD");
    const struct {
        const char* name;
        int code;
    } cases[] = {
        {"unknown.xyz", pf::kErrorFileReadCorrupt},
        {"vanished.qtxt", pf::kErrorFileNotFound},
        {"broken.qtxt", pf::kErrorFileReadCorrupt},
    };
    const int windowsBefore = QApplication::topLevelWidgets().size();
    for (const auto& c : cases) {
        Opened opened = open(url(QString::fromLatin1(c.name)), true);
        EXPECT_FALSE(opened.document) << c.name;
        EXPECT_EQ(opened.error.code(), c.code) << c.name;
        EXPECT_FALSE(opened.error.localizedDescription().isEmpty());
    }
    EXPECT_TRUE(controller->documents().isEmpty());
    EXPECT_EQ(QApplication::topLevelWidgets().size(), windowsBefore);
}

// With display, one window controller shows a visible window titled with the name and the [*]
// placeholder Qt replaces with the modified mark, and the URL joins the recent list.
TEST_F(DocumentLifecycleTest, ConcurrentReadingAndDisplay)
{
    write(path("slow.qslow"), "from a worker");
    Opened opened = open(url("slow.qslow"), true);
    ASSERT_TRUE(opened.document) << qPrintable(opened.error.description());
    EXPECT_EQ(std::static_pointer_cast<TextDocument>(opened.document)->text, QStringLiteral("from a worker"));
    ASSERT_EQ(opened.document->windowControllers().size(), 1);
    QWidget* window = opened.document->windowForSheet();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("slow[*]"));
    EXPECT_EQ(controller->documentForWindow(window), opened.document.get());
    EXPECT_TRUE(controller->recentDocumentURLs().contains(url("slow.qslow")));

    // The title marks edits.
    opened.document->updateChangeCount(pf::DocumentChangeType::Done);
    EXPECT_TRUE(window->isWindowModified());
    opened.document->updateChangeCount(pf::DocumentChangeType::Cleared);
    EXPECT_FALSE(window->isWindowModified());
    opened.document->close();
}

// The same edited untitled document is asked twice: Cancel must answer false, Don't Save true.
TEST_F(DocumentLifecycleTest, ClosingAnEditedUntitledDocumentAsks)
{
    auto document = untitled();
    document->updateChangeCount(pf::DocumentChangeType::Done);
    const struct {
        const char* button;
        bool closes;
    } cases[] = {{"Cancel", false}, {"Don't Save", true}};
    for (const auto& c : cases) {
        answerAlertsWith(QString::fromLatin1(c.button));
        std::optional<bool> answer;
        document->canCloseDocument([&](bool shouldClose) { answer = shouldClose; });
        ASSERT_TRUE(quillory::test::waitUntil([&] { return answer.has_value(); })) << c.button;
        EXPECT_EQ(*answer, c.closes) << c.button;
    }
}

// The hook fails the test if any dialog shows; closing must save the unsaved text into the file
// without asking.
TEST_F(DocumentLifecycleTest, ClosingAnEditedDocumentThatAutosavesInPlaceSavesSilently)
{
    auto document = untitled();
    document->inPlace = true;
    ASSERT_TRUE(save(*document, url("quiet.qtxt"), QStringLiteral("Text"), pf::SaveOperation::Save));
    document->text = QStringLiteral("unsaved");
    document->updateChangeCount(pf::DocumentChangeType::Done);
    pf::PresentationHook::set([](QWidget*) { ADD_FAILURE() << "no alert expected"; });
    std::optional<bool> answer;
    document->canCloseDocument([&](bool shouldClose) { answer = shouldClose; });
    ASSERT_TRUE(quillory::test::waitUntil([&] { return answer.has_value(); }));
    EXPECT_TRUE(*answer);
    EXPECT_EQ(contents(path("quiet.qtxt")), QByteArray("unsaved"));
}

// Don't Save leaves the file as the user last saved it and keeps no autosaved copy, whether
// the changes were autosaved aside or, while saving automatically was on, into the file.
TEST_F(DocumentLifecycleTest, DontSaveLeavesTheSavedFileAndNoAutosave)
{
    // The first pass autosaves to a side file; the second autosaves into kept.qtxt and keeps the
    // saved text aside.
    for (bool inPlace : {false, true}) {
        auto document = untitled();
        document->text = QStringLiteral("saved");
        ASSERT_TRUE(save(*document, url("kept.qtxt"), QStringLiteral("Text"), pf::SaveOperation::Save));
        document->inPlace = inPlace;
        document->text = QStringLiteral("edited");
        document->updateChangeCount(pf::DocumentChangeType::Done);
        bool done = false;
        document->autosaveWithImplicitCancellability(true, [&](bool ok, const pf::Error&) { done = ok; });
        ASSERT_TRUE(quillory::test::waitUntil([&] { return done; })) << inPlace;
        const QString side = document->autosavedContentsFileURL().toLocalFile();
        const QString kept = document->savedVersionURL().toLocalFile();
        EXPECT_EQ(contents(inPlace ? path("kept.qtxt") : side), QByteArray("edited")) << inPlace;
        // Saving automatically is turned off before the document closes: it asks.
        document->inPlace = false;
        answerAlertsWith(QStringLiteral("Don't Save"));
        std::optional<bool> answer;
        document->canCloseDocument([&](bool shouldClose) { answer = shouldClose; });
        ASSERT_TRUE(quillory::test::waitUntil([&] { return answer.has_value(); }));
        EXPECT_TRUE(*answer);
        EXPECT_EQ(contents(path("kept.qtxt")), QByteArray("saved")) << inPlace;
        EXPECT_FALSE(QFileInfo::exists(side)) << qPrintable(side);
        EXPECT_FALSE(QFileInfo::exists(kept)) << qPrintable(kept);
        EXPECT_TRUE(document->autosavedContentsFileURL().isEmpty());
        // The session's record must no longer list the side file either.
        for (const auto& entry : pf::AutosaveSession::current().entries())
            EXPECT_NE(entry.autosaveURL.toLocalFile(), side);
        document->close();
    }
}

// A normal end of the program leaves no autosaved copy behind, and none is made after it.
TEST_F(DocumentLifecycleTest, EndingNormallyRemovesEveryAutosave)
{
    auto document = untitled();
    document->text = QStringLiteral("draft");
    document->updateChangeCount(pf::DocumentChangeType::Done);
    bool done = false;
    document->autosaveWithImplicitCancellability(true, [&](bool ok, const pf::Error&) { done = ok; });
    ASSERT_TRUE(quillory::test::waitUntil([&] { return done; }));
    const QString side = document->autosavedContentsFileURL().toLocalFile();
    ASSERT_TRUE(QFileInfo::exists(side));

    // After endAutosaving the side file is deleted, and a further autosave calls back at once
    // without writing a new copy.
    controller->endAutosaving();
    EXPECT_FALSE(QFileInfo::exists(side));
    document->updateChangeCount(pf::DocumentChangeType::Done);
    done = false;
    document->autosaveWithImplicitCancellability(true, [&](bool, const pf::Error&) { done = true; });
    ASSERT_TRUE(done);
    EXPECT_TRUE(document->autosavedContentsFileURL().isEmpty());
    document->close();
}

// Copies a run left behind (its process is gone) are offered back one by one at the next
// start: Restore opens the document edited, with its file untouched; Discard removes the
// copy.
TEST_F(DocumentLifecycleTest, AutosavesLeftByAnEndedRunAreOfferedBack)
{
    write(path("report.qtxt"), "as saved");
    // Writes a copy into a separate session's folder and records it with its file URL, type and
    // display name (draft.qtxt gives draft). It then releases the session and forges the folder's
    // lock, with three lines of pid, a program name and this host's name, so the next start sees a
    // run that has ended.
    auto leave = [&](const QString& name, const QByteArray& text, const QUrl& file) {
        pf::AutosaveSession left;
        const QString copy = left.folder() + QLatin1Char('/') + name;
        write(copy, text);
        EXPECT_TRUE(
            left.record({QUrl::fromLocalFile(copy), file, QStringLiteral("Text"), QFileInfo(name).completeBaseName()}));
        const QString folder = left.folder();
        left.release();
        // As a killed process leaves it: the lock names a process that is gone.
        QProcess gone;
        // true exits at once; its pid, taken after start and before the wait, names a process that
        // no longer runs.
        gone.start(QStringLiteral("true"), {});
        EXPECT_TRUE(gone.waitForStarted());
        const qint64 pid = gone.processId();
        gone.waitForFinished();
        QFile lock(folder + QStringLiteral(".lock"));
        EXPECT_TRUE(lock.open(QIODevice::WriteOnly));
        lock.write(QByteArray::number(pid) + "\nquillory\n" + QSysInfo::machineHostName().toUtf8() + "\n");
        return copy;
    };

    // Answers offers naming `name` with `button`, and discards any other (left by other tests).
    QStringList offered;
    auto answer = [&](const QString& name, const QString& button) {
        pf::PresentationHook::set([&offered, name, button](QWidget* dialog) {
            auto* box = qobject_cast<QMessageBox*>(dialog);
            const QString text = box ? box->text() : QString();
            offered.append(text);
            // Offers quote the display name in curly quotes, so for draft the text contains
            // “draft”.
            const bool named = text.contains(QStringLiteral("\u201c%1\u201d").arg(name));
            for (auto* b : dialog->findChildren<QAbstractButton*>()) {
                if (b->text() == (named ? button : QStringLiteral("Discard"))) {
                    b->click();
                    return;
                }
            }
            ADD_FAILURE() << "no button " << qPrintable(button);
            dialog->close();
        });
    };
    // An untitled copy, with an empty file URL, answered with Discard: nothing reopens and the
    // copy is deleted.
    const QString untitled = leave(QStringLiteral("draft.qtxt"), "draft", QUrl());
    answer(QStringLiteral("draft"), QStringLiteral("Discard"));
    EXPECT_EQ(controller->reopenAutosavedDocuments(), 0);
    EXPECT_TRUE(offered.contains(QStringLiteral("Do you want to restore the unsaved changes to \u201cdraft\u201d?")))
        << qPrintable(offered.join('|'));
    EXPECT_FALSE(QFileInfo::exists(untitled));

    // A copy of a saved file answered with Restore opens one document with the copy's text,
    // edited, while report.qtxt stays as saved and the copy moves into this run's folder.
    const QString changed = leave(QStringLiteral("report.qtxt"), "changed", url("report.qtxt"));
    answer(QStringLiteral("report"), QStringLiteral("Restore"));
    ASSERT_EQ(controller->reopenAutosavedDocuments(), 1);
    pf::Document* restored = controller->documentForURL(url("report.qtxt"));
    ASSERT_TRUE(restored);
    EXPECT_EQ(static_cast<TextDocument*>(restored)->text, QStringLiteral("changed"));
    EXPECT_TRUE(restored->isDocumentEdited());
    EXPECT_FALSE(restored->hasUnautosavedChanges()) << "its copy moved over to this run";
    EXPECT_EQ(contents(path("report.qtxt")), QByteArray("as saved"));
    EXPECT_FALSE(QFileInfo::exists(changed));
    EXPECT_EQ(contents(restored->autosavedContentsFileURL().toLocalFile()), QByteArray("changed"));
    // Nothing is offered twice.
    offered.clear();
    EXPECT_EQ(controller->reopenAutosavedDocuments(), 0);
    EXPECT_FALSE(offered.join('|').contains(QStringLiteral("report"))) << qPrintable(offered.join('|'));
    const QString moved = restored->autosavedContentsFileURL().toLocalFile();
    restored->close();
    EXPECT_FALSE(QFileInfo::exists(moved));
}

// Saving in place, a run that ends without closing a document leaves the changes in its file
// and the user's version aside. The next start offers them: Discard puts the saved version
// back; Restore opens the document edited, with Revert to Saved at hand.
TEST_F(DocumentLifecycleTest, ChangesSavedInPlaceByAnEndedRunAreOfferedBack)
{
    for (const QString button : {QStringLiteral("Discard"), QStringLiteral("Restore")}) {
        auto document = untitled();
        document->inPlace = true;
        document->text = QStringLiteral("saved");
        ASSERT_TRUE(save(*document, url("inplace.qtxt"), QStringLiteral("Text"), pf::SaveOperation::Save));
        document->text = QStringLiteral("autosaved");
        document->updateChangeCount(pf::DocumentChangeType::Done);
        bool done = false;
        document->autosaveWithImplicitCancellability(true, [&](bool ok, const pf::Error&) { done = ok; });
        ASSERT_TRUE(quillory::test::waitUntil([&] { return done; }));
        const QString kept = document->savedVersionURL().toLocalFile();
        ASSERT_EQ(contents(kept), QByteArray("saved"));
        // The run ends here, leaving its folder behind.
        controller->removeDocument(document.get());
        pf::AutosaveSession::current().release();

        pf::PresentationHook::set([button](QWidget* dialog) {
            auto* box = qobject_cast<QMessageBox*>(dialog);
            const bool ours = box && box->text().contains(QStringLiteral("\u201cinplace\u201d"));
            for (auto* b : dialog->findChildren<QAbstractButton*>())
                if (b->text() == (ours ? button : QStringLiteral("Discard")))
                    return b->click();
        });
        const int restored = controller->reopenAutosavedDocuments();
        // Either answer takes the kept copy from its old place: Discard leaves the file as saved,
        // Restore gives the reopened document a new kept version.
        EXPECT_FALSE(QFileInfo::exists(kept)) << qPrintable(button);
        if (button == QStringLiteral("Discard")) {
            EXPECT_EQ(restored, 0);
            EXPECT_EQ(contents(path("inplace.qtxt")), QByteArray("saved"));
            continue;
        }
        ASSERT_EQ(restored, 1);
        auto* back = static_cast<TextDocument*>(controller->documentForURL(url("inplace.qtxt")));
        ASSERT_TRUE(back);
        EXPECT_EQ(back->text, QStringLiteral("autosaved"));
        EXPECT_TRUE(back->isDocumentEdited());
        EXPECT_EQ(contents(back->savedVersionURL().toLocalFile()), QByteArray("saved"));
        // The restored document starts with inPlace false, so it is set again before the revert.
        back->inPlace = true;
        pf::Error error;
        ASSERT_TRUE(back->revertToSavedVersion(&error)) << qPrintable(error.description());
        EXPECT_EQ(contents(path("inplace.qtxt")), QByteArray("saved"));
        back->close();
    }
}

// A copy belonging to a running program (its lock held) is never offered.
TEST_F(DocumentLifecycleTest, AutosavesOfARunningProgramAreNotOffered)
{
    // This session holds its lock, so its recorded copy belongs to a running program: no offer may
    // name busy, other offers are discarded, and the copy must survive. discard and release clean
    // it up afterwards.
    pf::AutosaveSession running;
    const QString copy = running.folder() + QStringLiteral("/busy.qtxt");
    write(copy, "busy");
    ASSERT_TRUE(running.record({QUrl::fromLocalFile(copy), {}, QStringLiteral("Text"), QStringLiteral("busy")}));
    pf::PresentationHook::set([](QWidget* dialog) {
        auto* box = qobject_cast<QMessageBox*>(dialog);
        EXPECT_FALSE(box && box->text().contains(QStringLiteral("busy"))) << "no offer expected";
        for (auto* b : dialog->findChildren<QAbstractButton*>())
            if (b->text() == QStringLiteral("Discard"))
                return b->click();
    });
    EXPECT_EQ(controller->reopenAutosavedDocuments(), 0);
    EXPECT_TRUE(QFileInfo::exists(copy));
    running.discard(QUrl::fromLocalFile(copy));
    running.release();
}

// Closing the only window removes the document from the controller at once, while the window is
// deleted later, so the QPointer is polled until it becomes null.
TEST_F(DocumentLifecycleTest, ClosingTheLastWindowClosesTheDocument)
{
    auto document = untitled();
    document->makeWindowControllers();
    document->showWindows();
    QPointer<QWidget> window = document->windowForSheet();
    ASSERT_TRUE(window);
    window->close();
    EXPECT_TRUE(controller->documents().isEmpty());
    EXPECT_TRUE(quillory::test::waitUntil([&] { return window.isNull(); }));
}

// Types come from an information dictionary; the entry without a type name is skipped, leaving
// two. The extension loses its dot and matches without regard to case, so .QLRY answers to qlry;
// the editor type is the default and the only writable one, and both types are readable.
TEST_F(DocumentLifecycleTest, TypesFromInformationDictionary)
{
    pf::DocumentController other;
    other.registerDocumentTypes(
        {{QStringLiteral("CFBundleDocumentTypes"),
          QVariantList{
              QVariantMap{{QStringLiteral("CFBundleTypeName"), QStringLiteral("Quil")},
                          {QStringLiteral("CFBundleTypeExtensions"), QStringList{QStringLiteral(".QLRY")}},
                          {QStringLiteral("CFBundleTypeRole"), QStringLiteral("Editor")},
                          {QStringLiteral("NSDocumentClass"), QStringLiteral("TextDocument")},
                          {QStringLiteral("LSTypeIsPackage"), true}},
              QVariantMap{{QStringLiteral("CFBundleTypeName"), QStringLiteral("Image")},
                          {QStringLiteral("CFBundleTypeExtensions"), QStringList{QStringLiteral("png")}},
                          {QStringLiteral("CFBundleTypeRole"), QStringLiteral("Viewer")}},
              QVariantMap{{QStringLiteral("CFBundleTypeExtensions"), QStringList{QStringLiteral("nameless")}}}}}});
    ASSERT_EQ(other.documentTypes().size(), 2);
    EXPECT_EQ(other.typeFromFileExtension(QStringLiteral("qlry")), QStringLiteral("Quil"));
    EXPECT_TRUE(other.documentType(QStringLiteral("Quil"))->isPackage);
    EXPECT_EQ(other.defaultType(), QStringLiteral("Quil"));
    EXPECT_EQ(other.writableTypes(), QStringList{QStringLiteral("Quil")});
    EXPECT_EQ(other.readableTypes().size(), 2);

    // A plain file with a package type's extension is that type: its reader judges it.
    QDir().mkpath(path("pkg.qlry"));
    write(path("flat.qlry"), "x");
    pf::Error error;
    EXPECT_EQ(other.typeForContentsOfURL(url("pkg.qlry"), &error), QStringLiteral("Quil"));
    EXPECT_EQ(other.typeForContentsOfURL(url("flat.qlry"), &error), QStringLiteral("Quil"));
    EXPECT_NE(pf::DocumentController::shared(), &other) << "the first controller stays the shared one";
}

} // namespace
