#pragma once

// A document whose contents are a line of text, and the fixture of the autosave tests: documents
// opened, edited and autosaved in a temporary folder, with the copies other tests left removed.
#include "platform/foundation/FileWrapper.h"
#include "platform/foundation/PropertyList.h"
#include "platform/ui/AutosaveSession.h"
#include "platform/ui/Document.h"
#include "platform/ui/DocumentController.h"
#include "platform/ui/PresentationHook.h"
#include "platform/ui/WindowController.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMainWindow>
#include <QMessageBox>
#include <QProcess>
#include <QSemaphore>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QUuid>

#include <optional>

// A document whose contents are a line of text. With a gate, each write waits on the writing
// thread until the test opens the gate, so that writes can be made to overlap at will.
class NoteDocument : public pf::Document {
    PF_CLASS(NoteDocument)
public:
    QString text;
    bool inPlace = false;
    std::shared_ptr<QSemaphore> gate;

    bool forks = false;

    bool autosavesInPlace() const override { return inPlace; }
    bool canWriteAutosaveCopiesInChildProcess() const override { return forks; }
    bool canAsynchronouslyWriteToURL(const QUrl&, const QString&, pf::SaveOperation) const override
    {
        return gate != nullptr;
    }
    bool readFromData(const QByteArray& data, const QString&, pf::Error*) override
    {
        text = QString::fromUtf8(data);
        return true;
    }
    QByteArray dataOfType(const QString&, pf::Error*) override { return text.toUtf8(); }
    bool writeFileWrapper(const pf::FileWrapperRef& wrapper, const QUrl& url, const QString&, pf::SaveOperation,
                          pf::Error* error) override
    {
        unblockUserInteraction();
        if (auto g = gate)
            g->acquire();
        return wrapper->writeToPath(url.toLocalFile(), 0, error);
    }
    QString windowNibName() const override { return QStringLiteral("NoteDocumentWindow"); }
};

inline QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

inline void write(const QString& path, const QByteArray& data)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << qPrintable(path);
    file.write(data);
}

inline QString ownFileName(const pf::AutosaveSession::Entry& entry)
{
    return QFileInfo(entry.autosaveURL.toLocalFile()).absoluteFilePath();
}

// Clicks the button titled `title` of every alert, and records each alert's text.
inline void answerWith(const QString& title, QStringList* shown = nullptr)
{
    pf::PresentationHook::set([title, shown](QWidget* dialog) {
        if (auto* box = qobject_cast<QMessageBox*>(dialog); box && shown)
            shown->append(box->text() + QLatin1Char('|') + box->informativeText());
        for (auto* button : dialog->findChildren<QAbstractButton*>())
            if (button->text() == title)
                return button->click();
        ADD_FAILURE() << "no button " << qPrintable(title);
        dialog->close();
    });
}

class AutosaveRecoveryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        controller = std::make_shared<pf::DocumentController>();
        controller->registerDocumentType({QStringLiteral("Note"),
                                          {QStringLiteral("qnote")},
                                          pf::DocumentTypeRole::Editor,
                                          QStringLiteral("NoteDocument"),
                                          false});
        pf::WindowController::registerWindowNib(QStringLiteral("NoteDocumentWindow"),
                                                [](pf::WindowController&) { return new QMainWindow; });
        // Copies other tests left are no part of these.
        pf::AutosaveSession::current().release();
        QDir(pf::AutosaveSession::rootFolder()).removeRecursively();
        answerWith(QStringLiteral("OK"));
    }
    void TearDown() override
    {
        pf::PresentationHook::clear();
        pf::FileWrapper::setFailureInjectionForTesting(nullptr);
        for (const auto& document : QList<pf::Ref<pf::Document>>(controller->documents()))
            document->close();
        pf::WindowController::registerWindowNib(QStringLiteral("NoteDocumentWindow"), nullptr);
    }

    QString path(const QString& name) const { return folder.filePath(name); }
    QUrl url(const QString& name) const { return QUrl::fromLocalFile(path(name)); }

    pf::Ref<NoteDocument> opened(const QString& name, const QByteArray& text)
    {
        QDir().mkpath(QFileInfo(path(name)).absolutePath());
        write(path(name), text);
        pf::Ref<pf::Document> result;
        controller->openDocumentWithContentsOfURL(
            url(name), false, [&](const pf::Ref<pf::Document>& d, bool, const pf::Error&) { result = d; });
        EXPECT_TRUE(result) << qPrintable(name);
        return std::dynamic_pointer_cast<NoteDocument>(result);
    }

    static void edit(NoteDocument& document, const QString& text)
    {
        document.text = text;
        document.updateChangeCount(pf::DocumentChangeType::Done);
    }

    // Starts an autosave; `finished` turns true when it has ended well.
    static void startAutosave(NoteDocument& document, const std::shared_ptr<bool>& finished)
    {
        *finished = false;
        document.autosaveWithImplicitCancellability(true, [finished](bool ok, const pf::Error& error) {
            EXPECT_TRUE(ok) << qPrintable(error.description());
            *finished = ok;
        });
    }
    // Autosaves and waits: whether it ended well.
    static bool autosaved(NoteDocument& document)
    {
        auto done = std::make_shared<bool>(false);
        startAutosave(document, done);
        return quillory::test::waitUntil([&] { return *done; });
    }

    static std::optional<bool> closeAnswer(pf::Document& document)
    {
        std::optional<bool> answer;
        document.canCloseDocument([&](bool shouldClose) { answer = shouldClose; });
        EXPECT_TRUE(quillory::test::waitUntil([&] { return answer.has_value(); }));
        return answer;
    }

    // A folder as a run killed in a container leaves it: its copies, its record (unless
    // `record` is null), and a lock file naming a process of the same id as this one.
    QString leftFolder(const std::optional<QVariantList>& record)
    {
        const QString left =
            pf::AutosaveSession::rootFolder() + QLatin1Char('/') + QUuid::createUuid().toString(QUuid::WithoutBraces);
        EXPECT_TRUE(QDir().mkpath(left));
        write(left + QStringLiteral(".lock"),
              QByteArray::number(QCoreApplication::applicationPid()) + '\n'
                  + QCoreApplication::applicationName().toUtf8() + '\n' + QSysInfo::machineHostName().toUtf8() + '\n');
        if (record) {
            pf::Error error;
            EXPECT_TRUE(pf::PropertyList::write(*record, left + QStringLiteral("/Documents.plist"),
                                                pf::PropertyListFormat::XML, &error));
        }
        return left;
    }

    QTemporaryDir folder;
    pf::Ref<pf::DocumentController> controller;
};
