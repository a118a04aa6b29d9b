// Autosaved copies kept apart per document however their writes interleave, what a later start
// makes of the copies a run left, and closing when the changes cannot go where they belong.
#include "tests/platform/ui/AutosaveFixture.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFileDialog>
#include <QMessageBox>

// Two open documents of one name ("x") each keep a copy and a record entry of their own, in
// whatever order their autosaves start and end; saving one leaves the other's copy alone.
// Steps: a/b starts an autosave of A/B (its writer then waits), A/B lets that writer finish.
TEST_F(AutosaveRecoveryTest, SameNamedDocumentsKeepCopiesOfTheirOwnHoweverTheirWritesInterleave)
{
    const char* interleavings[] = {"aAbB", "abAB", "abBA", "baAB", "aAbBaA", "abBbAB"};
    int round = 0;
    for (const char* steps : interleavings) {
        SCOPED_TRACE(steps);
        const QString folderA = QStringLiteral("A%1/x.qnote").arg(round),
                      folderB = QStringLiteral("B%1/x.qnote").arg(round);
        ++round;
        auto a = opened(folderA, "a saved");
        auto b = opened(folderB, "b saved");
        ASSERT_TRUE(a && b);
        a->gate = std::make_shared<QSemaphore>();
        b->gate = std::make_shared<QSemaphore>();
        auto aDone = std::make_shared<bool>(false), bDone = std::make_shared<bool>(false);
        int edits = 0;
        for (const char* step = steps; *step; ++step) {
            NoteDocument& document = std::tolower(*step) == 'a' ? *a : *b;
            const auto& done = std::tolower(*step) == 'a' ? aDone : bDone;
            if (std::islower(*step)) {
                edit(document, QStringLiteral("%1 edit %2").arg(QChar(*step)).arg(++edits));
                startAutosave(document, done);
            } else {
                document.gate->release();
                ASSERT_TRUE(quillory::test::waitUntil([&] { return *done; }));
            }
        }
        const QString copyA = a->autosavedContentsFileURL().toLocalFile();
        const QString copyB = b->autosavedContentsFileURL().toLocalFile();
        ASSERT_FALSE(copyA.isEmpty());
        ASSERT_NE(copyA, copyB);
        EXPECT_EQ(contents(copyA), a->text.toUtf8());
        EXPECT_EQ(contents(copyB), b->text.toUtf8());
        QMap<QString, QString> recorded;
        for (const auto& entry : pf::AutosaveSession::current().entries())
            recorded.insert(ownFileName(entry), entry.fileURL.toLocalFile());
        EXPECT_EQ(recorded.value(QFileInfo(copyA).absoluteFilePath()), path(folderA));
        EXPECT_EQ(recorded.value(QFileInfo(copyB).absoluteFilePath()), path(folderB));

        // Saving one drops its copy only; the other's is still there, recorded.
        a->gate.reset();
        bool saved = false;
        a->saveToURL(a->fileURL(), a->fileType(), pf::SaveOperation::Save,
                     [&](bool ok, const pf::Error&) { saved = ok; });
        ASSERT_TRUE(quillory::test::waitUntil([&] { return saved; }));
        EXPECT_FALSE(QFileInfo::exists(copyA));
        EXPECT_EQ(contents(copyB), b->text.toUtf8());
        QStringList left;
        for (const auto& entry : pf::AutosaveSession::current().entries())
            left.append(ownFileName(entry));
        EXPECT_EQ(left, QStringList{QFileInfo(copyB).absoluteFilePath()});
        // A document of the name that comes later never takes the copy of the one still open.
        auto c = opened(QStringLiteral("C%1/x.qnote").arg(round), "c saved");
        edit(*c, QStringLiteral("c edit"));
        ASSERT_TRUE(autosaved(*c));
        EXPECT_NE(c->autosavedContentsFileURL().toLocalFile(), copyB);
        EXPECT_EQ(contents(copyB), b->text.toUtf8());
        b->gate.reset();
        a->close();
        b->close();
        c->close();
    }
}

// What a later start does with each kind of copy a run left: the question asked (if any), the
// file afterwards and the document that comes back.
TEST_F(AutosaveRecoveryTest, LeftCopiesAreOfferedOnlyWithChangesAndNeverWrittenOverANewerFile)
{
    using Record = std::optional<QVariantList>;
    auto entry = [&](const QString& copy, const QString& file, bool savedVersion, const QString& stamp) {
        QVariantMap map{{QStringLiteral("autosave"), copy},
                        {QStringLiteral("fileURL"), QUrl::fromLocalFile(path(file)).toString()},
                        {QStringLiteral("fileType"), QStringLiteral("Note")},
                        {QStringLiteral("displayName"), QFileInfo(file).completeBaseName()},
                        {QStringLiteral("savedVersion"), savedVersion}};
        if (!stamp.isEmpty())
            map.insert(QStringLiteral("fileStamp"), stamp);
        return QVariant(map);
    };
    struct Case {
        const char* name;
        // Lays out the run's folder and the user's file ("doc.qnote"); answers the folder.
        std::function<QString()> leave;
        const char* button;
        const char* offered; // a piece of the question, or "" when none is asked
        const char* fileAfter;
        const char* restoredText; // the document that came back, or "" when none
        int restoredCount = 0;
    };
    const QString stampLater = QStringLiteral("file as the run left it");
    // Changes the file refused, kept as a side copy beside the version kept aside when the
    // first autosave wrote into the file.
    auto sideCopyWithKeptVersion = [&] {
        write(path("doc.qnote"), "autosaved in place");
        const QString stamp = pf::AutosaveSession::fileStampOf(path("doc.qnote"));
        const QString left = leftFolder(QVariantList{entry("doc (Saved Version).qnote", "doc.qnote", true, stamp),
                                                     entry("doc (Autosaved).qnote", "doc.qnote", false, {})});
        write(left + "/doc (Saved Version).qnote", "saved");
        write(left + "/doc (Autosaved).qnote", "latest");
        return left;
    };
    const Case cases[] = {
        {"unreadable record: the copy is offered by its contents",
         [&] {
             write(path("doc.qnote"), "saved");
             const QString left = leftFolder(Record());
             write(left + "/Documents.plist", "<plist><array><dict><key>aut");
             write(left + "/doc (Autosaved).qnote", "autosaved");
             return left;
         },
         "Restore", "\u201cdoc (Autosaved)\u201d", "saved", "autosaved", 1},
        {"no record: Discard removes the copy only once it is offered",
         [&] {
             write(path("doc.qnote"), "saved");
             const QString left = leftFolder(Record());
             write(left + "/doc (Autosaved).qnote", "autosaved");
             return left;
         },
         "Discard", "\u201cdoc (Autosaved)\u201d", "saved", ""},
        {"a copy next to the record's own is offered too",
         [&] {
             write(path("doc.qnote"), "saved");
             const QString left = leftFolder(QVariantList{entry("doc (Autosaved).qnote", "doc.qnote", false, {})});
             write(left + "/doc (Autosaved).qnote", "recorded copy");
             write(left + "/Untitled (Autosaved).qnote", "unrecorded copy");
             return left;
         },
         "Restore", "\u201cUntitled (Autosaved)\u201d", "saved", "unrecorded copy", 2},
        {"saved version over the file the run left: Discard puts it back",
         [&] {
             write(path("doc.qnote"), "autosaved in place");
             const QString stamp = pf::AutosaveSession::fileStampOf(path("doc.qnote"));
             const QString left =
                 leftFolder(QVariantList{entry("doc (Saved Version).qnote", "doc.qnote", true, stamp)});
             write(left + "/doc (Saved Version).qnote", "saved");
             return left;
         },
         "Discard", "unsaved changes to \u201cdoc\u201d", "saved", ""},
        {"saved version, file saved since: Discard writes nothing",
         [&] {
             write(path("doc.qnote"), "saved later");
             const QString left =
                 leftFolder(QVariantList{entry("doc (Saved Version).qnote", "doc.qnote", true, stampLater)});
             write(left + "/doc (Saved Version).qnote", "saved");
             return left;
         },
         "Discard", "version of \u201cdoc\u201d saved before", "saved later", ""},
        {"saved version, file saved since: Restore opens the old version as a new document",
         [&] {
             write(path("doc.qnote"), "saved later");
             const QString left =
                 leftFolder(QVariantList{entry("doc (Saved Version).qnote", "doc.qnote", true, stampLater)});
             write(left + "/doc (Saved Version).qnote", "saved");
             return left;
         },
         "Restore", "version of \u201cdoc\u201d saved before", "saved later", "saved", 1},
        {"saved version recorded without a stamp is never written back",
         [&] {
             write(path("doc.qnote"), "saved later");
             const QString left = leftFolder(QVariantList{entry("doc (Saved Version).qnote", "doc.qnote", true, {})});
             write(left + "/doc (Saved Version).qnote", "saved");
             return left;
         },
         "Discard", "version of \u201cdoc\u201d saved before", "saved later", ""},
        {"a copy that holds what the file does is not offered",
         [&] {
             write(path("doc.qnote"), "saved");
             const QString left = leftFolder(QVariantList{entry("doc (Autosaved).qnote", "doc.qnote", false, {})});
             write(left + "/doc (Autosaved).qnote", "saved");
             return left;
         },
         "Restore", "", "saved", ""},
        {"a saved version the file still matches is not offered",
         [&] {
             write(path("doc.qnote"), "saved");
             const QString stamp = pf::AutosaveSession::fileStampOf(path("doc.qnote"));
             const QString left =
                 leftFolder(QVariantList{entry("doc (Saved Version).qnote", "doc.qnote", true, stamp)});
             write(left + "/doc (Saved Version).qnote", "saved");
             return left;
         },
         "Restore", "", "saved", ""},
        {"a side copy of changes the file refused comes back with the version kept aside", sideCopyWithKeptVersion,
         "Restore", "unsaved changes to \u201cdoc\u201d", "autosaved in place", "latest", 1},
        {"Discard of such a side copy puts the version kept aside back", sideCopyWithKeptVersion, "Discard",
         "unsaved changes to \u201cdoc\u201d", "saved", ""},
        {"a record of an older version (no stamp key) still restores",
         [&] {
             write(path("doc.qnote"), "saved");
             const QString left = leftFolder(QVariantList{entry("doc (Autosaved).qnote", "doc.qnote", false, {})});
             write(left + "/doc (Autosaved).qnote", "autosaved");
             return left;
         },
         "Restore", "unsaved changes to \u201cdoc\u201d", "saved", "autosaved", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString left = c.leave();
        QStringList shown;
        answerWith(QString::fromUtf8(c.button), &shown);
        const int restored = controller->reopenAutosavedDocuments();
        const QString offered = QString::fromUtf8(c.offered);
        if (offered.isEmpty())
            EXPECT_TRUE(shown.isEmpty()) << qPrintable(shown.join('\n'));
        else
            EXPECT_TRUE(shown.size() >= 1 && shown.join('\n').contains(offered)) << qPrintable(shown.join('\n'));
        EXPECT_EQ(contents(path("doc.qnote")), QByteArray(c.fileAfter));
        EXPECT_EQ(restored, c.restoredCount);
        const QString text = QString::fromUtf8(c.restoredText);
        QStringList texts;
        for (const auto& document : controller->documents()) {
            const QString restoredText = static_cast<NoteDocument*>(document.get())->text;
            texts.append(restoredText);
            // A version older than the file comes back as a new document, never as the file.
            if (restoredText == text && offered.contains(QStringLiteral("saved before")))
                EXPECT_TRUE(document->isUntitled());
        }
        if (!text.isEmpty())
            EXPECT_TRUE(texts.contains(text)) << qPrintable(texts.join('|'));
        // One question for each document, however many copies it left.
        if (!offered.isEmpty())
            EXPECT_EQ(shown.size(), std::max(1, c.restoredCount)) << qPrintable(shown.join('\n'));
        // Every copy was either restored or answered for: the folder went.
        EXPECT_FALSE(QDir(left).exists()) << qPrintable(QDir(left).entryList().join('|'));
        for (const auto& document : QList<pf::Ref<pf::Document>>(controller->documents()))
            document->close();
        QDir(pf::AutosaveSession::rootFolder()).removeRecursively();
        pf::AutosaveSession::current().release();
    }
}

// Edits undone back to what the file holds leave nothing to offer after a crash: the side copy
// goes, and a file autosaved in place gets the user's version back.
TEST_F(AutosaveRecoveryTest, EditsUndoneToTheSavedStateLeaveNoCopy)
{
    for (bool inPlace : {false, true}) {
        SCOPED_TRACE(inPlace);
        auto document = opened(QStringLiteral("undone.qnote"), "saved");
        document->inPlace = inPlace;
        edit(*document, QStringLiteral("edited"));
        ASSERT_TRUE(autosaved(*document));
        ASSERT_FALSE(pf::AutosaveSession::current().entries().isEmpty());
        document->text = QStringLiteral("saved");
        document->updateChangeCount(pf::DocumentChangeType::Undone);
        ASSERT_TRUE(autosaved(*document));
        EXPECT_TRUE(pf::AutosaveSession::current().entries().isEmpty());
        EXPECT_EQ(contents(path("undone.qnote")), QByteArray("saved"));
        EXPECT_TRUE(document->autosavedContentsFileURL().isEmpty());
        EXPECT_TRUE(document->savedVersionURL().isEmpty());
        document->close();
    }
}

// Don't Save while an autosave in place is still writing waits for it, then puts the user's
// version back: the declined edits never land after it.
TEST_F(AutosaveRecoveryTest, DontSaveWaitsForAnAutosaveStillWriting)
{
    auto document = opened(QStringLiteral("busy.qnote"), "saved");
    document->inPlace = true;
    document->gate = std::make_shared<QSemaphore>();
    edit(*document, QStringLiteral("declined"));
    auto done = std::make_shared<bool>(false);
    startAutosave(*document, done);
    ASSERT_TRUE(document->isSaving());
    // Saving automatically is turned off, so closing asks.
    document->inPlace = false;
    answerWith(QStringLiteral("Don't Save"));
    std::optional<bool> answer;
    document->canCloseDocument([&](bool shouldClose) { answer = shouldClose; });
    EXPECT_FALSE(answer.has_value()) << "answered before the write ended";
    document->gate->release();
    ASSERT_TRUE(quillory::test::waitUntil([&] { return answer.has_value(); }));
    EXPECT_TRUE(*answer);
    EXPECT_EQ(contents(path("busy.qnote")), QByteArray("saved"));
    EXPECT_TRUE(pf::AutosaveSession::current().entries().isEmpty());
}

// Revert to Saved while an autosave in place is still writing waits for it too: the edits it
// writes never land over the version put back.
TEST_F(AutosaveRecoveryTest, RevertWaitsForAnAutosaveStillWriting)
{
    auto document = opened(QStringLiteral("reverted.qnote"), "saved");
    document->inPlace = true;
    document->gate = std::make_shared<QSemaphore>();
    edit(*document, QStringLiteral("reverted away"));
    auto done = std::make_shared<bool>(false);
    startAutosave(*document, done);
    ASSERT_TRUE(document->isSaving());
    answerWith(QStringLiteral("Revert"));
    document->revertDocumentToSaved(QVariant());
    EXPECT_EQ(document->text, QStringLiteral("reverted away")) << "reverted before the write ended";
    document->gate->release();
    ASSERT_TRUE(quillory::test::waitUntil([&] { return *done && !document->isSaving(); }));
    EXPECT_EQ(contents(path("reverted.qnote")), QByteArray("saved"));
    EXPECT_FALSE(document->isDocumentEdited());
    EXPECT_TRUE(document->savedVersionURL().isEmpty());
    document->close();
}

// Saving automatically, a file that refuses the changes (read-only) does not keep the document
// open for good: closing asks, offering Save As, Don't Save and Cancel.
TEST_F(AutosaveRecoveryTest, ClosingWhenTheFileRefusesTheChangesAsks)
{
    for (const QString button :
         {QStringLiteral("Cancel"), QStringLiteral("Don't Save"), QStringLiteral("Save As\u2026")}) {
        SCOPED_TRACE(qPrintable(button));
        auto document = opened(QStringLiteral("locked.qnote"), "saved");
        document->inPlace = true;
        edit(*document, QStringLiteral("edited"));
        const QString locked = path("locked.qnote");
        pf::FileWrapper::setFailureInjectionForTesting([locked](const QString& target) { return target == locked; });
        QStringList shown;
        pf::PresentationHook::set([&](QWidget* dialog) {
            if (auto* panel = qobject_cast<QFileDialog*>(dialog)) {
                panel->selectFile(path(QStringLiteral("elsewhere.qnote")));
                static_cast<QDialog*>(panel)->accept();
                return;
            }
            if (auto* box = qobject_cast<QMessageBox*>(dialog))
                shown.append(box->text());
            QStringList titles;
            for (auto* b : dialog->findChildren<QAbstractButton*>())
                titles.append(b->text());
            EXPECT_TRUE(titles.contains(QStringLiteral("Save As\u2026"))
                        && titles.contains(QStringLiteral("Don't Save")) && titles.contains(QStringLiteral("Cancel")))
                << qPrintable(titles.join('|'));
            for (auto* b : dialog->findChildren<QAbstractButton*>())
                if (b->text() == button)
                    return b->click();
            dialog->close();
        });
        const std::optional<bool> answer = closeAnswer(*document);
        ASSERT_TRUE(answer.has_value());
        EXPECT_EQ(shown.size(), 1) << qPrintable(shown.join('|'));
        EXPECT_EQ(*answer, button != QStringLiteral("Cancel"));
        EXPECT_EQ(contents(locked), QByteArray("saved"));
        if (button == QStringLiteral("Save As\u2026")) {
            EXPECT_EQ(contents(path("elsewhere.qnote")), QByteArray("edited"));
            EXPECT_FALSE(document->isDocumentEdited());
        }
        // Nothing kept aside for a write that never happened.
        EXPECT_TRUE(document->savedVersionURL().isEmpty());
        pf::FileWrapper::setFailureInjectionForTesting(nullptr);
        document->close();
        QFile::remove(path("elsewhere.qnote"));
    }
}

// A file made read-only after changes were saved into it holds only this program's write of
// them: giving them up (Don't Save, Revert to Saved) puts the user's version back all the same,
// and the file stays read-only. Writes are refused here as they are for anyone but root, so that
// the test means the same run as root.
TEST_F(AutosaveRecoveryTest, AFileMadeReadOnlyAfterAnAutosaveTakesTheSavedVersionBack)
{
    const QString file = path("frozen.qnote");
    pf::FileWrapper::setFailureInjectionForTesting([file](const QString& target) {
        return target == file && !(QFile::permissions(target) & QFileDevice::WriteOwner);
    });
    const QFileDevice::Permissions readOnly = QFileDevice::ReadOwner | QFileDevice::ReadGroup;
    for (const bool revert : {false, true}) {
        SCOPED_TRACE(revert ? "Revert to Saved" : "Don't Save");
        auto document = opened(QStringLiteral("frozen.qnote"), "saved");
        document->inPlace = true;
        edit(*document, QStringLiteral("autosaved"));
        ASSERT_TRUE(autosaved(*document));
        ASSERT_EQ(contents(file), QByteArray("autosaved"));
        ASSERT_TRUE(QFile::setPermissions(file, readOnly));
        edit(*document, QStringLiteral("given up"));
        QStringList shown;
        if (revert) {
            answerWith(QStringLiteral("Revert"), &shown);
            document->revertDocumentToSaved(QVariant());
            ASSERT_TRUE(quillory::test::waitUntil([&] { return !document->isDocumentEdited(); }))
                << qPrintable(shown.join('|'));
            EXPECT_EQ(document->text, QStringLiteral("saved"));
        } else {
            // The changes cannot be saved in place now: closing asks, and they are given up.
            answerWith(QStringLiteral("Don't Save"), &shown);
            const std::optional<bool> answer = closeAnswer(*document);
            ASSERT_TRUE(answer.has_value());
            EXPECT_TRUE(*answer) << qPrintable(shown.join('|'));
        }
        EXPECT_EQ(contents(file), QByteArray("saved"));
        EXPECT_EQ(QFile::permissions(file) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser), readOnly);
        EXPECT_TRUE(document->savedVersionURL().isEmpty());
        document->close();
        QFile::setPermissions(file, readOnly | QFileDevice::WriteOwner);
        QFile::remove(file);
    }
}

// A file another program (or window) changed since the document read or wrote it is never written
// over unasked: Save asks, autosave goes to a side copy, and closing offers Save As; giving the
// changes up leaves the other program's file, not the version this document kept of it.
TEST_F(AutosaveRecoveryTest, AFileChangedElsewhereIsNeverWrittenOverUnasked)
{
    const QString file = path("shared.qnote");
    const QString theirs = QStringLiteral("their longer text");
    enum class Step { SaveCancelled, SaveAnyway, Autosave, CloseDontSave };
    for (const Step step : {Step::SaveCancelled, Step::SaveAnyway, Step::Autosave, Step::CloseDontSave}) {
        SCOPED_TRACE(int(step));
        auto document = opened(QStringLiteral("shared.qnote"), "saved");
        document->inPlace = step == Step::Autosave || step == Step::CloseDontSave;
        if (step == Step::CloseDontSave) {
            // A version of the user's is kept aside by the first write in place.
            edit(*document, QStringLiteral("autosaved"));
            ASSERT_TRUE(autosaved(*document));
            ASSERT_FALSE(document->savedVersionURL().isEmpty());
        }
        EXPECT_FALSE(document->fileChangedElsewhere());
        write(file, theirs.toUtf8());
        EXPECT_TRUE(document->fileChangedElsewhere());
        edit(*document, QStringLiteral("mine"));
        QStringList shown;
        switch (step) {
        case Step::SaveCancelled:
        case Step::SaveAnyway: {
            answerWith(step == Step::SaveAnyway ? QStringLiteral("Save Anyway") : QStringLiteral("Cancel"), &shown);
            document->saveDocument(QVariant());
            ASSERT_EQ(shown.size(), 1);
            EXPECT_TRUE(shown.first().contains(QStringLiteral("\u201cshared.qnote\u201d has been changed by another "
                                                              "program")))
                << qPrintable(shown.first());
            const bool saved = step == Step::SaveAnyway;
            ASSERT_TRUE(quillory::test::waitUntil([&] { return document->isDocumentEdited() != saved; }));
            EXPECT_EQ(contents(file), saved ? QByteArray("mine") : theirs.toUtf8());
            if (saved) {
                // The file is this document's again: the next save asks nothing.
                edit(*document, QStringLiteral("mine again"));
                document->saveDocument(QVariant());
                ASSERT_TRUE(quillory::test::waitUntil([&] { return !document->isDocumentEdited(); }));
                EXPECT_EQ(shown.size(), 1) << qPrintable(shown.join('|'));
            }
            break;
        }
        case Step::Autosave: {
            ASSERT_TRUE(autosaved(*document));
            EXPECT_EQ(contents(file), theirs.toUtf8());
            ASSERT_FALSE(document->autosavedContentsFileURL().isEmpty());
            EXPECT_EQ(contents(document->autosavedContentsFileURL().toLocalFile()), QByteArray("mine"));
            EXPECT_TRUE(document->isDocumentEdited());
            break;
        }
        case Step::CloseDontSave: {
            answerWith(QStringLiteral("Don't Save"), &shown);
            const std::optional<bool> answer = closeAnswer(*document);
            ASSERT_TRUE(answer.has_value());
            EXPECT_TRUE(*answer);
            ASSERT_EQ(shown.size(), 1);
            EXPECT_TRUE(shown.first().contains(QStringLiteral("changed by another program")))
                << qPrintable(shown.first());
            EXPECT_EQ(contents(file), theirs.toUtf8());
            EXPECT_TRUE(document->savedVersionURL().isEmpty());
            break;
        }
        }
        answerWith(QStringLiteral("OK"));
        document->close();
        QFile::remove(file);
    }
}

// Saving as (or to) the file of another open document is refused, however the path reaches it:
// the two would each write over the other's saves unseen.
TEST_F(AutosaveRecoveryTest, SavingOntoTheFileOfAnotherOpenDocumentIsRefused)
{
    auto first = opened(QStringLiteral("first.qnote"), "first");
    auto second = opened(QStringLiteral("second.qnote"), "second");
    ASSERT_TRUE(QFile::link(path("first.qnote"), path("link.qnote")));
    const struct {
        QString target;
        pf::SaveOperation operation;
    } cases[] = {
        {path("first.qnote"), pf::SaveOperation::SaveAs},
        {path("first.qnote"), pf::SaveOperation::SaveTo},
        {path("link.qnote"), pf::SaveOperation::SaveAs},
        {folder.path() + QStringLiteral("/sub/../first.qnote"), pf::SaveOperation::SaveAs},
    };
    QDir().mkpath(path("sub"));
    for (const auto& c : cases) {
        SCOPED_TRACE(qPrintable(c.target));
        std::optional<pf::Error> failure;
        second->saveToURL(QUrl::fromLocalFile(c.target), QStringLiteral("Note"), c.operation,
                          [&](bool ok, const pf::Error& error) { failure = ok ? pf::Error() : error; });
        ASSERT_TRUE(quillory::test::waitUntil([&] { return failure.has_value(); }));
        EXPECT_EQ(failure->code(), pf::kErrorFileWriteExists);
        EXPECT_TRUE(failure->localizedFailureReason().contains(QStringLiteral("open in another window")))
            << qPrintable(failure->description());
        EXPECT_EQ(contents(path("first.qnote")), QByteArray("first"));
        EXPECT_EQ(second->fileURL(), url(QStringLiteral("second.qnote")));
    }
    // Its own file, and a name nobody holds, are saved as usual.
    for (const QString& name : {QStringLiteral("second.qnote"), QStringLiteral("third.qnote")}) {
        bool saved = false;
        second->saveToURL(url(name), QStringLiteral("Note"), pf::SaveOperation::SaveAs,
                          [&](bool ok, const pf::Error&) { saved = ok; });
        EXPECT_TRUE(quillory::test::waitUntil([&] { return saved; })) << qPrintable(name);
        EXPECT_EQ(contents(path(name)), QByteArray("second"));
    }
}

// A lock is held only while its run lives, whatever process id its file names.
TEST_F(AutosaveRecoveryTest, ALockIsHeldByItsRunAlone)
{
    pf::AutosaveSession running;
    const QString copy = running.folder() + QStringLiteral("/busy.qnote");
    write(copy, "busy");
    ASSERT_TRUE(running.record({QUrl::fromLocalFile(copy), {}, QStringLiteral("Note"), QStringLiteral("busy")}));
    EXPECT_TRUE(pf::AutosaveSession::claimLeftSessions().isEmpty());
    running.release();
    // Released with a copy: the folder stays, with no lock, for a later start.
    ASSERT_TRUE(QFileInfo::exists(copy));
    const auto left = pf::AutosaveSession::claimLeftSessions();
    ASSERT_EQ(left.size(), 1);
    EXPECT_EQ(left.first()->entries().size(), 1);
    // Claimed: nobody else takes it while it is held.
    EXPECT_TRUE(pf::AutosaveSession::claimLeftSessions().isEmpty());
    left.first()->discard(QUrl::fromLocalFile(copy));
    left.first()->release();
}

// Saving automatically into a file that refuses the changes (unwritable, a full disk): the edits
// go aside as they do with the setting off, recorded so that a start after a crash offers them,
// and the user is told once, with the reason. Once the file takes the changes again, they go
// into it, the side copy goes, and a later refusal is told again.
TEST_F(AutosaveRecoveryTest, AnAutosaveTheFileRefusesGoesAsideAndIsToldOnce)
{
    const QString file = path("refusing.qnote");
    auto document = opened(QStringLiteral("refusing.qnote"), "saved");
    document->inPlace = true;
    auto refuse = [file](bool on) {
        pf::FileWrapper::setFailureInjectionForTesting(
            on ? std::function<bool(const QString&)>([file](const QString& target) { return target == file; })
               : nullptr);
    };
    refuse(true);
    QStringList shown;
    answerWith(QStringLiteral("OK"), &shown);
    for (const char* text : {"first", "second"}) {
        SCOPED_TRACE(text);
        edit(*document, QString::fromLatin1(text));
        ASSERT_TRUE(autosaved(*document));
        EXPECT_EQ(contents(file), QByteArray("saved"));
        const QString side = document->autosavedContentsFileURL().toLocalFile();
        ASSERT_FALSE(side.isEmpty());
        EXPECT_EQ(contents(side), QByteArray(text));
        EXPECT_TRUE(document->isDocumentEdited());
        EXPECT_TRUE(document->savedVersionURL().isEmpty()) << "nothing kept for a write that never happened";
        const auto entries = pf::AutosaveSession::current().entries();
        ASSERT_EQ(entries.size(), 1);
        EXPECT_EQ(entries.first().fileURL, url(QStringLiteral("refusing.qnote")));
        EXPECT_FALSE(entries.first().savedVersion);
        ASSERT_EQ(shown.size(), 1) << qPrintable(shown.join('\n'));
        EXPECT_TRUE(shown.first().startsWith(QStringLiteral(
            "The document \u201crefusing\u201d can\u2019t be saved in place.|The write was interrupted.")))
            << qPrintable(shown.first());
    }
    refuse(false);
    edit(*document, QStringLiteral("third"));
    ASSERT_TRUE(autosaved(*document));
    EXPECT_EQ(contents(file), QByteArray("third"));
    EXPECT_TRUE(document->autosavedContentsFileURL().isEmpty());
    ASSERT_EQ(pf::AutosaveSession::current().entries().size(), 1);
    EXPECT_TRUE(pf::AutosaveSession::current().entries().first().savedVersion);
    refuse(true);
    edit(*document, QStringLiteral("fourth"));
    ASSERT_TRUE(autosaved(*document));
    EXPECT_EQ(shown.size(), 2) << "a new refusal is told again";
    EXPECT_EQ(contents(file), QByteArray("third"));
    refuse(false);
    document->close();
}

// A file moved, renamed or deleted while its document is open is never written anew at its old
// path unasked: Save asks (Save As, Save there again, or Cancel), saving automatically goes aside
// and tells once, and closing offers Save As. Written anew on the user's word, it asks nothing
// about another program's changes: nothing of anyone's is replaced.
TEST_F(AutosaveRecoveryTest, AFileMovedOrDeletedIsNeverWrittenAnewUnasked)
{
    enum class Step { SaveAgainThere, SaveAsElsewhere, Cancel, Autosave, Close };
    const QString file = path("gone.qnote"), moved = path("moved.qnote"), elsewhere = path("elsewhere.qnote");
    for (const Step step : {Step::SaveAgainThere, Step::SaveAsElsewhere, Step::Cancel, Step::Autosave, Step::Close}) {
        SCOPED_TRACE(int(step));
        auto document = opened(QStringLiteral("gone.qnote"), "saved");
        document->inPlace = step == Step::Autosave || step == Step::Close;
        const bool deleted = step == Step::SaveAgainThere;
        ASSERT_TRUE(deleted ? QFile::remove(file) : QFile::rename(file, moved));
        EXPECT_TRUE(document->fileMovedOrDeleted());
        EXPECT_FALSE(document->fileChangedElsewhere());
        edit(*document, QStringLiteral("mine"));
        QStringList shown;
        const QString button = step == Step::SaveAgainThere ? QStringLiteral("Save")
            : step == Step::Cancel                          ? QStringLiteral("Cancel")
            : step == Step::Autosave                        ? QStringLiteral("OK")
                                                            : QStringLiteral("Save As\u2026");
        pf::PresentationHook::set([&](QWidget* dialog) {
            if (auto* panel = qobject_cast<QFileDialog*>(dialog)) {
                panel->selectFile(elsewhere);
                static_cast<QDialog*>(panel)->accept();
                return;
            }
            if (auto* box = qobject_cast<QMessageBox*>(dialog))
                shown.append(box->text() + QLatin1Char('|') + box->informativeText());
            for (auto* b : dialog->findChildren<QAbstractButton*>())
                if (b->text() == button)
                    return b->click();
            ADD_FAILURE() << "no button " << qPrintable(button);
            dialog->close();
        });
        switch (step) {
        case Step::SaveAgainThere:
        case Step::SaveAsElsewhere:
        case Step::Cancel:
            document->saveDocument(QVariant());
            ASSERT_EQ(shown.size(), 1) << qPrintable(shown.join('\n'));
            EXPECT_TRUE(
                shown.first().startsWith(QStringLiteral("The file \u201cgone.qnote\u201d can\u2019t be found.")))
                << qPrintable(shown.first());
            ASSERT_TRUE(
                quillory::test::waitUntil([&] { return document->isDocumentEdited() == (step == Step::Cancel); }));
            EXPECT_EQ(contents(file), step == Step::SaveAgainThere ? QByteArray("mine") : QByteArray("(missing)"));
            EXPECT_EQ(contents(elsewhere),
                      step == Step::SaveAsElsewhere ? QByteArray("mine") : QByteArray("(missing)"));
            break;
        case Step::Autosave:
            for (int round = 0; round < 2; ++round) {
                ASSERT_TRUE(autosaved(*document));
                EXPECT_EQ(contents(file), QByteArray("(missing)"));
                EXPECT_EQ(contents(document->autosavedContentsFileURL().toLocalFile()), document->text.toUtf8());
                edit(*document, QStringLiteral("mine again"));
            }
            ASSERT_EQ(shown.size(), 1) << qPrintable(shown.join('\n'));
            EXPECT_TRUE(shown.first().contains(QStringLiteral("moved, renamed or deleted")))
                << qPrintable(shown.first());
            break;
        case Step::Close: {
            const std::optional<bool> answer = closeAnswer(*document);
            ASSERT_TRUE(answer.has_value());
            EXPECT_TRUE(*answer);
            ASSERT_EQ(shown.size(), 1) << qPrintable(shown.join('\n'));
            EXPECT_TRUE(shown.first().contains(QStringLiteral("moved, renamed or deleted")))
                << qPrintable(shown.first());
            EXPECT_EQ(contents(file), QByteArray("(missing)"));
            EXPECT_EQ(contents(elsewhere), QByteArray("mine"));
            break;
        }
        }
        if (!deleted)
            EXPECT_EQ(contents(moved), QByteArray("saved")) << "the moved file is left alone";
        answerWith(QStringLiteral("OK"));
        document->close();
        for (const QString& name : {file, moved, elsewhere})
            QFile::remove(name);
    }
}

// Edits undone to the saved state and autosaved give up the side copy but not its name: while
// the document is open, a namesake never takes it, and the document's next copy is written there.
TEST_F(AutosaveRecoveryTest, ASideCopysNameStaysTheDocumentsWhileItIsOpen)
{
    auto first = opened(QStringLiteral("one/x.qnote"), "saved");
    edit(*first, QStringLiteral("edited"));
    ASSERT_TRUE(autosaved(*first));
    const QString name = first->autosavedContentsFileURL().toLocalFile();
    ASSERT_FALSE(name.isEmpty());
    first->text = QStringLiteral("saved");
    first->updateChangeCount(pf::DocumentChangeType::Undone);
    ASSERT_TRUE(autosaved(*first));
    ASSERT_FALSE(QFileInfo::exists(name));
    auto second = opened(QStringLiteral("two/x.qnote"), "saved");
    edit(*second, QStringLiteral("namesake"));
    ASSERT_TRUE(autosaved(*second));
    EXPECT_NE(second->autosavedContentsFileURL().toLocalFile(), name);
    edit(*first, QStringLiteral("edited again"));
    ASSERT_TRUE(autosaved(*first));
    EXPECT_EQ(first->autosavedContentsFileURL().toLocalFile(), name);
    EXPECT_EQ(contents(name), QByteArray("edited again"));
}

// Changes undone after an autosave in place put the user's version back: the file is then as this
// document left it, so the next autosave writes in place again rather than aside.
TEST_F(AutosaveRecoveryTest, AfterTheSavedVersionIsPutBackTheNextAutosaveWritesInPlace)
{
    auto document = opened(QStringLiteral("back.qnote"), "saved");
    document->inPlace = true;
    edit(*document, QStringLiteral("longer edit"));
    ASSERT_TRUE(autosaved(*document));
    ASSERT_EQ(contents(path("back.qnote")), QByteArray("longer edit"));
    document->text = QStringLiteral("saved");
    document->updateChangeCount(pf::DocumentChangeType::Undone);
    ASSERT_TRUE(autosaved(*document));
    ASSERT_EQ(contents(path("back.qnote")), QByteArray("saved"));
    EXPECT_FALSE(document->fileChangedElsewhere());
    edit(*document, QStringLiteral("again"));
    ASSERT_TRUE(autosaved(*document));
    EXPECT_EQ(contents(path("back.qnote")), QByteArray("again"));
    EXPECT_TRUE(document->autosavedContentsFileURL().isEmpty());
}

// Don't Save ends a document's questions: the review that may follow as its window goes (the
// program quitting) asks nothing more, and shows no error. Even after a Save that the
// "changed by another program" question cancelled.
TEST_F(AutosaveRecoveryTest, DontSaveEndsTheDocumentsQuestions)
{
    auto document = opened(QStringLiteral("touched.qnote"), "saved");
    write(path("touched.qnote"), "touched elsewhere");
    edit(*document, QStringLiteral("mine"));
    QStringList shown;
    pf::PresentationHook::set([&](QWidget* dialog) {
        auto* box = qobject_cast<QMessageBox*>(dialog);
        shown.append(box ? box->text() : QString());
        const QString answer = shown.size() == 1 ? QStringLiteral("Save")
            : shown.size() == 2                  ? QStringLiteral("Cancel")
                                                 : QStringLiteral("Don't Save");
        for (auto* b : dialog->findChildren<QAbstractButton*>())
            if (b->text() == answer)
                return b->click();
        ADD_FAILURE() << "no button " << qPrintable(answer) << " on " << qPrintable(shown.last());
        dialog->close();
    });
    EXPECT_EQ(closeAnswer(*document), false);
    EXPECT_EQ(closeAnswer(*document), true);
    ASSERT_EQ(shown.size(), 3) << qPrintable(shown.join('\n'));
    std::optional<bool> allClosed;
    controller->reviewUnsavedDocuments([&](bool closed) { allClosed = closed; });
    ASSERT_TRUE(allClosed.has_value());
    EXPECT_TRUE(*allClosed);
    EXPECT_EQ(shown.size(), 3) << qPrintable(shown.join('\n'));
    EXPECT_EQ(contents(path("touched.qnote")), QByteArray("touched elsewhere"));
    // Edited again, it asks again.
    edit(*document, QStringLiteral("more"));
    EXPECT_EQ(closeAnswer(*document), true);
    EXPECT_EQ(shown.size(), 4);
}

// Two open documents of one name are told apart by their folders, in their window titles (which
// the Window menu lists) and in the question that offers their changes back after a crash.
TEST_F(AutosaveRecoveryTest, DocumentsOfOneNameAreToldApartByTheirFolders)
{
    const struct {
        const char* file;
        const char* shown;
    } cases[] = {{"one/x.qnote", "x \u2014 one"},
                 {"two/x.qnote", "x \u2014 two"},
                 {"a/same/y.qnote", "y \u2014 a/same"},
                 {"b/same/y.qnote", "y \u2014 b/same"},
                 {"z.qnote", "z"}};
    QList<pf::Ref<NoteDocument>> documents;
    for (const auto& c : cases)
        documents.append(opened(QString::fromLatin1(c.file), "saved"));
    for (int i = 0; i < documents.size(); ++i)
        EXPECT_EQ(documents[i]->distinguishedDisplayName(), QString::fromUtf8(cases[i].shown)) << cases[i].file;
    // The title follows: alone again, a document shows its name alone.
    documents[0]->makeWindowControllers();
    QWidget* window = documents[0]->windowControllers().first()->window();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("x \u2014 one[*]"));
    documents[1]->close();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("x[*]"));
    for (const auto& document : documents)
        document->close();

    auto entry = [&](const QString& copy, const QString& file) {
        return QVariant(QVariantMap{{QStringLiteral("autosave"), copy},
                                    {QStringLiteral("fileURL"), url(file).toString()},
                                    {QStringLiteral("fileType"), QStringLiteral("Note")},
                                    {QStringLiteral("displayName"), QStringLiteral("x")},
                                    {QStringLiteral("savedVersion"), false}});
    };
    const QString left =
        leftFolder(QVariantList{entry(QStringLiteral("x (Autosaved).qnote"), QStringLiteral("one/x.qnote")),
                                entry(QStringLiteral("x (Autosaved 2).qnote"), QStringLiteral("two/x.qnote"))});
    write(left + QStringLiteral("/x (Autosaved).qnote"), "one's changes");
    write(left + QStringLiteral("/x (Autosaved 2).qnote"), "two's changes");
    QStringList shown;
    answerWith(QStringLiteral("Discard"), &shown);
    controller->reopenAutosavedDocuments();
    ASSERT_EQ(shown.size(), 2);
    EXPECT_TRUE(shown[0].contains(QStringLiteral("\u201cx \u2014 one\u201d"))) << qPrintable(shown[0]);
    EXPECT_TRUE(shown[1].contains(QStringLiteral("\u201cx \u2014 two\u201d"))) << qPrintable(shown[1]);
}

// A run's lock is not handed to the programs it starts: a child still running after the run
// died does not keep the run's copies from being offered.
TEST_F(AutosaveRecoveryTest, ALockIsNotInheritedByAChildProcess)
{
    QProcess child;
    QString copy;
    {
        pf::AutosaveSession crashed;
        copy = crashed.folder() + QStringLiteral("/orphan.qnote");
        write(copy, "orphan");
        ASSERT_TRUE(crashed.record({QUrl::fromLocalFile(copy), {}, QStringLiteral("Note"), QStringLiteral("orphan")}));
        child.start(QStringLiteral("sleep"), {QStringLiteral("30")});
        ASSERT_TRUE(child.waitForStarted());
        // Gone without letting go, as a killed run is.
    }
    const auto left = pf::AutosaveSession::claimLeftSessions();
    child.kill();
    child.waitForFinished();
    ASSERT_EQ(left.size(), 1);
    ASSERT_EQ(left.first()->entries().size(), 1);
    left.first()->discard(QUrl::fromLocalFile(copy));
    left.first()->release();
}
