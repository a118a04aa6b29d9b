// Copies kept while the user keeps working, what is said when they cannot be kept, the end of
// the program without a question, giving changes up when the file refuses them or has moved,
// and files open in another copy of the program.
#include "platform/ui/OpenDocumentLock.h"
#include "tests/platform/ui/AutosaveFixture.h"

#include <gtest/gtest.h>

#include <QFileDialog>
#include <QMessageBox>

namespace {

// The program's clock, set by the test for as long as it lives.
class TestClock {
public:
    TestClock()
    {
        pf::AutosaveSchedule::setClock([this] { return now; });
    }
    ~TestClock() { pf::AutosaveSchedule::setClock(nullptr); }
    qint64 now = 1000;
};

constexpr qint64 kDelay = 30000;

// Refuses every write under `prefix` while it is not empty.
void refuseWritesUnder(const QString* prefix)
{
    pf::FileWrapper::setFailureInjectionForTesting(
        [prefix](const QString& target) { return !prefix->isEmpty() && target.startsWith(*prefix); });
}

} // namespace

// The copy is due a delay after the oldest change without one, however often the user edits
// meanwhile: a user who edits every few seconds for an hour never has more than a delay's
// work without a copy. A copy that fails is tried again a whole delay later, not at once.
TEST_F(AutosaveRecoveryTest, ACopyIsDueADelayAfterTheOldestChangeWhateverFollows)
{
    TestClock clock;
    auto document = opened(QStringLiteral("busy.qnote"), "saved");
    EXPECT_EQ(document->msecsUntilAutosave(), -1);
    edit(*document, QStringLiteral("one"));
    EXPECT_EQ(document->msecsUntilAutosave(), kDelay);
    clock.now += 15000;
    edit(*document, QStringLiteral("two"));
    EXPECT_EQ(document->msecsUntilAutosave(), kDelay - 15000);
    clock.now += 14000;
    edit(*document, QStringLiteral("three"));
    EXPECT_EQ(document->msecsUntilAutosave(), 1000);
    clock.now += 2000;
    EXPECT_EQ(document->msecsUntilAutosave(), 0);

    // An hour of edits 7 s apart, each copy written when it is due.
    qint64 oldestWithoutCopy = clock.now - 31000;
    qint64 longestWait = 0;
    for (int minute = 0; clock.now < 3600 * 1000; clock.now += 7000) {
        if (document->msecsUntilAutosave() == 0) {
            ASSERT_TRUE(autosaved(*document));
            EXPECT_EQ(contents(document->autosavedContentsFileURL().toLocalFile()), document->text.toUtf8());
            oldestWithoutCopy = -1;
        }
        if (oldestWithoutCopy >= 0)
            longestWait = std::max(longestWait, clock.now - oldestWithoutCopy);
        edit(*document, QStringLiteral("edit %1").arg(++minute));
        if (oldestWithoutCopy < 0)
            oldestWithoutCopy = clock.now;
    }
    EXPECT_LE(longestWait, kDelay + 7000);

    // Written, nothing waits; a copy that cannot be written waits a whole delay.
    ASSERT_TRUE(autosaved(*document));
    EXPECT_EQ(document->msecsUntilAutosave(), -1);
    const QString root = pf::AutosaveSession::rootFolder();
    refuseWritesUnder(&root);
    edit(*document, QStringLiteral("refused"));
    clock.now += kDelay;
    document->autosaveWithImplicitCancellability(true);
    ASSERT_TRUE(quillory::test::waitUntil([&] { return !document->isSaving(); }));
    EXPECT_TRUE(document->hasUnautosavedChanges());
    EXPECT_EQ(document->msecsUntilAutosave(), kDelay);
}

// A copy aside that cannot be written is told once, with the system's reason, until a copy is
// kept again or the user saves (here with Save As): a refusal after that is told again. The
// same holds for a file that refuses the changes in place.
TEST_F(AutosaveRecoveryTest, ChangesWithoutACopyAreToldOnceUntilACopyOrASave)
{
    const struct {
        const char* what;
        bool inPlace;
        const char* message;
    } cases[] = {
        {"no copy aside", false, "Your changes to the document \u201crefusing\u201d are not protected."},
        {"not in place", true, "The document \u201crefusing\u201d can\u2019t be saved in place."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto document = opened(QStringLiteral("refusing.qnote"), "saved");
        document->inPlace = c.inPlace;
        QString refused = c.inPlace ? path("refusing.qnote") : pf::AutosaveSession::rootFolder();
        refuseWritesUnder(&refused);
        QStringList shown;
        pf::PresentationHook::set([&](QWidget* dialog) {
            if (auto* panel = qobject_cast<QFileDialog*>(dialog)) {
                panel->selectFile(path(QStringLiteral("elsewhere/refusing.qnote")));
                static_cast<QDialog*>(panel)->accept();
                return;
            }
            if (auto* box = qobject_cast<QMessageBox*>(dialog))
                shown.append(box->text() + QLatin1Char('|') + box->informativeText());
            for (auto* b : dialog->findChildren<QAbstractButton*>())
                if (b->text() == QStringLiteral("OK"))
                    return b->click();
            dialog->close();
        });
        for (const char* text : {"first", "second"}) {
            edit(*document, QString::fromLatin1(text));
            document->autosaveWithImplicitCancellability(true);
            ASSERT_TRUE(quillory::test::waitUntil([&] { return !document->isSaving(); }));
        }
        ASSERT_EQ(shown.size(), 1) << qPrintable(shown.join('\n'));
        EXPECT_TRUE(shown.first().startsWith(QString::fromUtf8(c.message))) << qPrintable(shown.first());
        EXPECT_TRUE(shown.first().contains(QStringLiteral("The write was interrupted."))) << qPrintable(shown.first());

        QDir().mkpath(path(QStringLiteral("elsewhere")));
        const QString before = refused;
        refused.clear();
        document->saveDocumentAs(QVariant());
        ASSERT_TRUE(quillory::test::waitUntil([&] { return !document->isDocumentEdited(); }));
        refused = c.inPlace ? path(QStringLiteral("elsewhere/refusing.qnote")) : before;
        edit(*document, QStringLiteral("third"));
        document->autosaveWithImplicitCancellability(true);
        ASSERT_TRUE(quillory::test::waitUntil([&] { return !document->isSaving(); }));
        EXPECT_EQ(shown.size(), 2) << "told again after the save: " << qPrintable(shown.join('\n'));
        refused.clear();
        document->close();
        QDir(path(QStringLiteral("elsewhere"))).removeRecursively();
        QFile::remove(path("refusing.qnote"));
    }
}

// Ended without a question (a logout, a signal, the display gone), the program keeps every
// edited document's newest changes aside, writes nothing into their files, and leaves the
// copies when the documents close; the next start offers each back.
TEST_F(AutosaveRecoveryTest, AnEndWithoutAQuestionKeepsEveryEditForTheNextStart)
{
    auto inPlace = opened(QStringLiteral("in place.qnote"), "saved");
    inPlace->inPlace = true;
    edit(*inPlace, QStringLiteral("autosaved"));
    ASSERT_TRUE(autosaved(*inPlace));
    edit(*inPlace, QStringLiteral("newest"));
    auto aside = opened(QStringLiteral("aside.qnote"), "saved");
    edit(*aside, QStringLiteral("mine"));
    auto untouched = opened(QStringLiteral("untouched.qnote"), "saved");
    pf::Error error;
    auto untitled =
        std::dynamic_pointer_cast<NoteDocument>(controller->makeUntitledDocumentOfType(QStringLiteral("Note"), &error));
    ASSERT_TRUE(untitled);
    controller->addDocument(untitled);
    edit(*untitled, QStringLiteral("never saved"));

    EXPECT_EQ(controller->keepChangesAsideNow(), 0);
    EXPECT_EQ(contents(path("in place.qnote")), QByteArray("autosaved"));
    EXPECT_EQ(contents(path("aside.qnote")), QByteArray("saved"));
    QMap<QString, QByteArray> copies;
    for (const auto& entry : pf::AutosaveSession::current().entries())
        if (!entry.savedVersion)
            copies.insert(entry.displayName, contents(entry.autosaveURL.toLocalFile()));
    EXPECT_EQ(copies,
              (QMap<QString, QByteArray>{{QStringLiteral("in place"), "newest"},
                                         {QStringLiteral("aside"), "mine"},
                                         {untitled->displayName(), "never saved"}}));
    // Nothing is autosaved after it, and closing removes nothing.
    edit(*aside, QStringLiteral("after the end"));
    EXPECT_EQ(aside->msecsUntilAutosave(), -1);
    for (const auto& document : QList<pf::Ref<pf::Document>>(controller->documents()))
        document->close();
    const auto left = pf::AutosaveSession::current().entries();
    EXPECT_EQ(left.size(), 4) << "three copies and the version kept of the file saved in place";
    for (const auto& entry : left)
        EXPECT_TRUE(QFileInfo::exists(entry.autosaveURL.toLocalFile())) << qPrintable(entry.displayName);

    // The next start: the run's lock goes with its process.
    pf::AutosaveSession::current().release();
    controller.reset();
    controller = std::make_shared<pf::DocumentController>();
    ASSERT_EQ(pf::DocumentController::shared(), controller.get());
    controller->registerDocumentType({QStringLiteral("Note"),
                                      {QStringLiteral("qnote")},
                                      pf::DocumentTypeRole::Editor,
                                      QStringLiteral("NoteDocument"),
                                      false});
    answerWith(QStringLiteral("Restore"));
    EXPECT_EQ(controller->reopenAutosavedDocuments(), 3);
    QStringList texts;
    for (const auto& document : controller->documents())
        texts.append(std::dynamic_pointer_cast<NoteDocument>(document)->text);
    texts.sort();
    EXPECT_EQ(texts, (QStringList{QStringLiteral("mine"), QStringLiteral("never saved"), QStringLiteral("newest")}));
}

// With every change saved into the file already, closing asks nothing, even when the file
// refuses writes now. With later changes, the question says what the file holds; Don't Save
// then closes even though the saved version cannot be put back: the user is told once, and
// the version stays for the next start.
TEST_F(AutosaveRecoveryTest, DontSaveClosesWhenTheSavedVersionCannotBePutBack)
{
    const QString file = path("frozen.qnote");
    auto document = opened(QStringLiteral("frozen.qnote"), "saved");
    document->inPlace = true;
    edit(*document, QStringLiteral("autosaved"));
    ASSERT_TRUE(autosaved(*document));
    QString refused = file;
    refuseWritesUnder(&refused);
    QStringList shown;
    answerWith(QStringLiteral("Don't Save"), &shown);
    EXPECT_EQ(closeAnswer(*document), true);
    EXPECT_TRUE(shown.isEmpty()) << qPrintable(shown.join('\n'));

    edit(*document, QStringLiteral("later"));
    pf::PresentationHook::set([&](QWidget* dialog) {
        auto* box = qobject_cast<QMessageBox*>(dialog);
        shown.append(box ? box->text() + QLatin1Char('|') + box->informativeText() : QString());
        const QString answer = shown.size() == 1 ? QStringLiteral("Don't Save") : QStringLiteral("OK");
        for (auto* b : dialog->findChildren<QAbstractButton*>())
            if (b->text() == answer)
                return b->click();
        ADD_FAILURE() << "no button " << qPrintable(answer);
        dialog->close();
    });
    EXPECT_EQ(closeAnswer(*document), true);
    ASSERT_EQ(shown.size(), 2) << qPrintable(shown.join('\n'));
    EXPECT_TRUE(
        shown[0].contains(QStringLiteral("the changes made since it was last saved automatically will be lost")))
        << qPrintable(shown[0]);
    EXPECT_TRUE(shown[1].startsWith(
        QStringLiteral("The version of the document \u201cfrozen\u201d that you saved couldn\u2019t be put back.")))
        << qPrintable(shown[1]);
    EXPECT_EQ(contents(file), QByteArray("autosaved"));
    document->close();
    const auto entries = pf::AutosaveSession::current().entries();
    ASSERT_EQ(entries.size(), 1);
    EXPECT_TRUE(entries.first().savedVersion);
    EXPECT_EQ(contents(entries.first().autosaveURL.toLocalFile()), QByteArray("saved"));
    refused.clear();
}

// Don't Save after the file was renamed puts the saved version back under its new name and
// makes nothing at the old one; after it was deleted, it writes nothing and says so.
TEST_F(AutosaveRecoveryTest, DontSaveFollowsAFileRenamedSinceAndWritesNothingForOneGone)
{
    for (const bool deleted : {false, true}) {
        SCOPED_TRACE(deleted ? "deleted" : "renamed");
        const QString file = path("x.qnote"), renamed = path("y.qnote");
        auto document = opened(QStringLiteral("x.qnote"), "saved");
        document->inPlace = true;
        edit(*document, QStringLiteral("autosaved"));
        ASSERT_TRUE(autosaved(*document));
        ASSERT_TRUE(QFile::rename(file, renamed));
        if (deleted)
            ASSERT_TRUE(QFile::remove(renamed));
        edit(*document, QStringLiteral("given up"));
        QStringList shown;
        pf::PresentationHook::set([&](QWidget* dialog) {
            auto* box = qobject_cast<QMessageBox*>(dialog);
            shown.append(box ? box->text() : QString());
            const QString answer = shown.size() == 1 ? QStringLiteral("Don't Save") : QStringLiteral("OK");
            for (auto* b : dialog->findChildren<QAbstractButton*>())
                if (b->text() == answer)
                    return b->click();
            dialog->close();
        });
        EXPECT_EQ(closeAnswer(*document), true);
        EXPECT_EQ(contents(file), QByteArray("(missing)"));
        EXPECT_EQ(contents(renamed), deleted ? QByteArray("(missing)") : QByteArray("saved"));
        EXPECT_EQ(shown.size(), deleted ? 2 : 1) << qPrintable(shown.join('\n'));
        document->close();
        QFile::remove(renamed);
        pf::AutosaveSession::current().release();
    }
}

// What a save killed part way left beside a file goes when the file opens.
TEST_F(AutosaveRecoveryTest, OpeningRemovesWhatAKilledSaveLeft)
{
    const QString leftover = path("left.qnote.tmp-Q1w2E3");
    ASSERT_TRUE(QDir().mkpath(leftover));
    write(leftover + QStringLiteral("/part"), "part of a write");
    auto document = opened(QStringLiteral("left.qnote"), "saved");
    ASSERT_TRUE(document);
    EXPECT_FALSE(QFileInfo::exists(leftover));
}

// A file another copy of the program has open is opened only when the user says so.
TEST_F(AutosaveRecoveryTest, AFileOpenInAnotherCopyOfTheProgramAsksFirst)
{
    write(path("shared.qnote"), "shared");
    EXPECT_FALSE(pf::OpenDocumentLock::isHeldElsewhere(path("shared.qnote")));
    // Another copy's lock, as its open document holds it.
    auto other = pf::OpenDocumentLock::take(path("shared.qnote"));
    ASSERT_TRUE(other);
    EXPECT_TRUE(pf::OpenDocumentLock::isHeldElsewhere(path("shared.qnote")));
    for (const QString button : {QStringLiteral("Cancel"), QStringLiteral("Open Anyway")}) {
        SCOPED_TRACE(qPrintable(button));
        QStringList shown;
        answerWith(button, &shown);
        pf::Ref<pf::Document> result;
        pf::Error error;
        controller->openDocumentWithContentsOfURL(url(QStringLiteral("shared.qnote")), false,
                                                  [&](const pf::Ref<pf::Document>& d, bool, const pf::Error& e) {
                                                      result = d;
                                                      error = e;
                                                  });
        ASSERT_EQ(shown.size(), 1);
        EXPECT_TRUE(
            shown.first().startsWith(QStringLiteral("\u201cshared.qnote\u201d is already open in another copy")))
            << qPrintable(shown.first());
        EXPECT_EQ(bool(result), button == QStringLiteral("Open Anyway"));
        if (!result)
            EXPECT_EQ(error.code(), pf::kErrorCancelled);
    }
    // A document of this copy holds the lock while it is open, and lets go as it closes.
    other.reset();
    auto document = opened(QStringLiteral("mine.qnote"), "mine");
    EXPECT_TRUE(pf::OpenDocumentLock::isHeldElsewhere(path("mine.qnote")));
    document->close();
    EXPECT_FALSE(pf::OpenDocumentLock::isHeldElsewhere(path("mine.qnote")));
}

// A copy aside made in a child process holds the contents as they were when it started: an edit
// made while the child writes waits for the next copy, and the copy is recorded as any other.
TEST_F(AutosaveRecoveryTest, ACopyMadeInAChildProcessHoldsTheContentsOfItsStart)
{
    auto document = opened(QStringLiteral("forked.qnote"), "saved");
    document->forks = true;
    edit(*document, QStringLiteral("when the copy started"));
    bool finished = false, ok = false;
    document->autosaveWithImplicitCancellability(true, [&](bool result, const pf::Error&) {
        finished = true;
        ok = result;
    });
    edit(*document, QStringLiteral("while it was written"));
    ASSERT_TRUE(quillory::test::waitUntil([&] { return finished; }));
    EXPECT_TRUE(ok);
    const QString side = document->autosavedContentsFileURL().toLocalFile();
    EXPECT_EQ(contents(side), QByteArray("when the copy started"));
    EXPECT_TRUE(document->hasUnautosavedChanges());
    ASSERT_EQ(pf::AutosaveSession::current().entries().size(), 1);
    EXPECT_EQ(pf::AutosaveSession::current().entries().first().autosaveURL.toLocalFile(), side);
    EXPECT_EQ(contents(path("forked.qnote")), QByteArray("saved"));
}
