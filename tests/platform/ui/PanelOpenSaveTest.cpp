#include "platform/foundation/FileManager.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/DocumentController.h"
#include "platform/ui/FileKinds.h"
#include "platform/ui/OpenPanel.h"
#include "platform/ui/PresentationHook.h"
#include "platform/ui/SavePanel.h"
#include "platform/ui/Sheet.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>

namespace {

using pf::OpenPanel;
using pf::PresentationHook;
using pf::SavePanel;

struct WindowsPanelTest : ::testing::Test {
    QTemporaryDir folder;
    void TearDown() override { PresentationHook::clear(); }

    QString touch(const QString& name)
    {
        QFile file(folder.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        return file.fileName();
    }

    // Types `name` into the dialog's name field and confirms, as a person would.
    static void typeAndConfirm(const QString& name)
    {
        PresentationHook::set([name](QWidget* widget) {
            auto* dialog = qobject_cast<QFileDialog*>(widget);
            ASSERT_NE(dialog, nullptr);
            auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            ASSERT_NE(field, nullptr);
            field->setText(name);
            static_cast<QDialog*>(dialog)->accept();
            if (dialog->isVisible())
                dialog->reject(); // refused: give up so the run ends
        });
    }
};

TEST_F(WindowsPanelTest, WindowsPanelSaveSettlesTheExtension)
{
    struct Case {
        const char* typed;
        bool allowsOther;
        const char* expected;
    };
    const Case cases[] = {
        {"drawing", false, "drawing.qdraw"},
        {"drawing.qdraw", false, "drawing.qdraw"},
        {"drawing.svg", false, "drawing.svg.qdraw"},
        {"drawing.svg", true, "drawing.svg"},
    };
    for (const Case& c : cases) {
        auto panel = std::make_shared<SavePanel>();
        panel->setAllowedFileTypes({QStringLiteral(".qdraw")});
        panel->setAllowsOtherFileTypes(c.allowsOther);
        panel->setDirectoryURL(QUrl::fromLocalFile(folder.path()));
        typeAndConfirm(QString::fromLatin1(c.typed));
        ASSERT_EQ(panel->runModal(), pf::kModalResponseOK) << c.typed;
        EXPECT_EQ(panel->URL().toLocalFile(), folder.filePath(QString::fromLatin1(c.expected))) << c.typed;
    }
}

// Saving onto an existing document (a file or a package, which is a folder) asks first, under
// the name that will really be written; a plain folder is opened, never replaced.
TEST_F(WindowsPanelTest, WindowsPanelSaveAsksBeforeReplacingAnExistingDocument)
{
    pf::FileManager::registerPackageExtension(QStringLiteral("qlry"));
    QDir(folder.path()).mkpath(QStringLiteral("other.qlry/Contents"));
    QDir(folder.path()).mkpath(QStringLiteral("Plain"));
    touch(QStringLiteral("logo.svg.qlry"));
    // A link to nothing is still a name taken: what is written goes in its place.
    ASSERT_TRUE(QFile::link(folder.filePath(QStringLiteral("nowhere")), folder.filePath(QStringLiteral("ghost.qlry"))));

    struct Case {
        const char* typed;
        const char* answer; // the button pressed on the question, or null when none is asked
        int result;
        const char* asked; // the name the question names
    };
    const Case cases[] = {
        {"other", "Cancel", pf::kModalResponseCancel, "other.qlry"},
        {"other", "Replace", pf::kModalResponseOK, "other.qlry"},
        {"other.qlry", "Replace", pf::kModalResponseOK, "other.qlry"},
        // The panel writes "logo.svg.qlry" for "logo.svg": that file is the one asked about.
        {"logo.svg", "Cancel", pf::kModalResponseCancel, "logo.svg.qlry"},
        {"logo.svg", "Replace", pf::kModalResponseOK, "logo.svg.qlry"},
        {"ghost", "Cancel", pf::kModalResponseCancel, "ghost.qlry"},
        {"fresh", nullptr, pf::kModalResponseOK, nullptr},
    };
    for (const Case& c : cases) {
        auto panel = std::make_shared<SavePanel>();
        panel->setAllowedFileTypes({QStringLiteral("qlry")});
        panel->setDirectoryURL(QUrl::fromLocalFile(folder.path()));
        QStringList asked;
        const QString typed = QString::fromLatin1(c.typed);
        const QString answer = QString::fromLatin1(c.answer);
        PresentationHook::set([&](QWidget* widget) {
            if (auto* box = qobject_cast<QMessageBox*>(widget)) {
                asked << box->text();
                for (QAbstractButton* button : box->buttons())
                    if (button->text() == answer)
                        button->click();
                return;
            }
            auto* dialog = qobject_cast<QFileDialog*>(widget);
            ASSERT_NE(dialog, nullptr);
            dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(typed);
            static_cast<QDialog*>(dialog)->accept();
            if (dialog->isVisible())
                dialog->reject(); // the user gives up after Cancel
        });
        EXPECT_EQ(panel->runModal(), c.result) << c.typed << " " << c.answer;
        if (c.asked) {
            ASSERT_EQ(asked.size(), 1) << c.typed;
            EXPECT_EQ(asked.first(),
                      QStringLiteral("\u201c%1\u201d already exists. Do you want to replace it?").arg(c.asked));
        } else {
            EXPECT_TRUE(asked.isEmpty()) << c.typed;
        }
        if (c.result == pf::kModalResponseOK)
            EXPECT_EQ(panel->URL().toLocalFile(),
                      folder.filePath(QFileInfo(QString::fromLatin1(c.asked ? c.asked : "fresh.qlry")).fileName()));
    }

    // A plain folder where the document would go is never replaced: the panel says so and
    // stays up.
    QDir(folder.path()).mkpath(QStringLiteral("Notes.svg.txt"));
    SavePanel panel;
    panel.setAllowedFileTypes({QStringLiteral("txt")});
    panel.setDirectoryURL(QUrl::fromLocalFile(folder.path()));
    QStringList told;
    PresentationHook::set([&](QWidget* widget) {
        if (auto* box = qobject_cast<QMessageBox*>(widget)) {
            told << box->text();
            box->buttons().first()->click();
            return;
        }
        auto* dialog = qobject_cast<QFileDialog*>(widget);
        dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(QStringLiteral("Notes.svg"));
        static_cast<QDialog*>(dialog)->accept();
        EXPECT_TRUE(dialog->isVisible());
        dialog->reject();
    });
    EXPECT_EQ(panel.runModal(), pf::kModalResponseCancel);
    EXPECT_EQ(told, QStringList{QStringLiteral("\u201cNotes.svg.txt\u201d is a folder.")});
    EXPECT_TRUE(QFileInfo(folder.filePath(QStringLiteral("Notes.svg.txt"))).isDir());
}

// The button that confirms says what it does: a package chosen or typed is saved onto, not
// opened; a plain folder is still opened.
TEST_F(WindowsPanelTest, WindowsPanelSaveButtonSaysSaveForAPackage)
{
    pf::FileManager::registerPackageExtension(QStringLiteral("qlry"));
    QDir(folder.path()).mkpath(QStringLiteral("other.qlry/Contents"));
    QDir(folder.path()).mkpath(QStringLiteral("Plain.qlry.d"));
    SavePanel panel;
    panel.setAllowedFileTypes({QStringLiteral("qlry")});
    panel.setDirectoryURL(QUrl::fromLocalFile(folder.path()));
    QFileDialog* dialog = panel.dialog();
    auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(field, nullptr);
    auto* save = dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Save);
    ASSERT_NE(save, nullptr);
    // Qt tells folders once its file list has read the folder: a plain one is opened.
    auto* list = dialog->findChild<QListView*>(QStringLiteral("listView"));
    ASSERT_NE(list, nullptr);
    auto says = [&](const QString& typed) {
        // Typing into the focused field drops what was picked in the list before.
        list->selectionModel()->clearSelection();
        field->setText(typed);
        return save->text();
    };
    EXPECT_TRUE(quillory::test::waitUntil(
        [&] { return says(QStringLiteral("Plain.qlry.d")) == QFileDialog::tr("&Open"); }, 5000))
        << "a plain folder is opened";
    for (const char* typed : {"other", "other.qlry"})
        EXPECT_EQ(says(QString::fromLatin1(typed)), QFileDialog::tr("&Save")) << typed;

    // Picked in the list, with a prompt of the caller's.
    panel.setPrompt(QStringLiteral("Replace Drawing"));
    field->clear();
    dialog->selectFile(QStringLiteral("other.qlry"));
    EXPECT_EQ(save->text(), QStringLiteral("Replace Drawing"));
}

TEST_F(WindowsPanelTest, WindowsPanelSaveNameFieldAndAccessory)
{
    SavePanel panel;
    panel.setNameFieldLabel(QStringLiteral("Export As:"));
    panel.setAllowedFileTypes({QStringLiteral("png")});
    panel.setExtensionHidden(true);
    panel.setNameFieldStringValue(QStringLiteral("Slice.png"));
    EXPECT_EQ(panel.nameFieldLabel(), QStringLiteral("Export As:"));
    EXPECT_EQ(panel.nameFieldStringValue(), QStringLiteral("Slice"));
    panel.setExtensionHidden(false);
    EXPECT_EQ(panel.nameFieldStringValue(), QStringLiteral("Slice"));

    panel.setMessage(QStringLiteral("Choose where to export the slices."));
    QCheckBox accessory(QStringLiteral("Save as template"));
    panel.setAccessoryView(&accessory);
    EXPECT_TRUE(panel.dialog()->isAncestorOf(&accessory));
    bool sawMessage = false;
    for (QLabel* label : panel.dialog()->findChildren<QLabel*>())
        sawMessage = sawMessage || label->text() == panel.message();
    EXPECT_TRUE(sawMessage);

    // The folder can change while the panel is up; the typed name stays.
    PresentationHook::set([&](QWidget*) {
        panel.dialog()->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(QStringLiteral("Logo"));
        panel.setDirectoryURL(QUrl::fromLocalFile(folder.path()));
        EXPECT_EQ(panel.nameFieldStringValue(), QStringLiteral("Logo"));
        static_cast<QDialog*>(panel.dialog())->accept();
    });
    ASSERT_EQ(panel.runModal(), pf::kModalResponseOK);
    EXPECT_EQ(panel.URL().toLocalFile(), folder.filePath(QStringLiteral("Logo.png")));
}

// A document keeps one accessory view and hands it to each save panel it makes.
TEST_F(WindowsPanelTest, WindowsPanelAccessoryViewStaysWithItsOwner)
{
    // Owned here; deleted at the end only if no panel deleted it.
    QPointer<QCheckBox> accessory = new QCheckBox(QStringLiteral("Save as template"));
    const auto cleanup = qScopeGuard([&] { delete accessory.data(); });
    auto runShowing = [&](SavePanel& panel) {
        bool shown = false;
        PresentationHook::set([&](QWidget* dialog) {
            shown = dialog->isAncestorOf(accessory) && accessory->isVisibleTo(dialog);
            static_cast<QDialog*>(dialog)->reject();
        });
        panel.runModal();
        return shown;
    };

    {
        SavePanel unused;
        unused.setAccessoryView(accessory);
    }
    ASSERT_TRUE(accessory) << "a panel that goes holding it gives it back";
    EXPECT_EQ(accessory->parentWidget(), nullptr);
    {
        SavePanel first;
        first.setAccessoryView(accessory);
        EXPECT_TRUE(runShowing(first));
        ASSERT_TRUE(accessory) << "the run's end must not delete it";
        EXPECT_EQ(accessory->parentWidget(), nullptr) << "given back when the run ends";
        EXPECT_TRUE(runShowing(first)) << "a second run shows it again";
        EXPECT_EQ(first.accessoryView(), accessory.data());
    }
    ASSERT_TRUE(accessory) << "the panel's end must not delete it";

    SavePanel second;
    second.setAccessoryView(accessory);
    EXPECT_TRUE(runShowing(second));
    {
        // Borrowed by a panel that goes while another holds it: the holder keeps it.
        SavePanel third;
        third.setAccessoryView(accessory);
        second.setAccessoryView(accessory);
        EXPECT_TRUE(second.dialog()->isAncestorOf(accessory));
    }
    EXPECT_TRUE(second.dialog()->isAncestorOf(accessory));
    QCheckBox other(QStringLiteral("Other"));
    second.setAccessoryView(&other);
    ASSERT_TRUE(accessory) << "replacing it must not delete it";
    EXPECT_EQ(accessory->parentWidget(), nullptr);
    EXPECT_TRUE(second.dialog()->isAncestorOf(&other));
    second.setAccessoryView(nullptr);
    EXPECT_EQ(other.parentWidget(), nullptr);
}

TEST_F(WindowsPanelTest, WindowsPanelOpenTakesOnlyAllowedTypes)
{
    touch(QStringLiteral("a.svg"));
    touch(QStringLiteral("b.svg"));
    touch(QStringLiteral("notes.txt"));
    OpenPanel panel;
    panel.setAllowedFileTypes({QStringLiteral("svg")});
    panel.setAllowsMultipleSelection(true);
    panel.setDirectoryURL(QUrl::fromLocalFile(folder.path()));

    typeAndConfirm(QStringLiteral("\"a.svg\" \"b.svg\""));
    ASSERT_EQ(panel.runModal(), pf::kModalResponseOK);
    QStringList chosen;
    for (const QUrl& url : panel.URLs())
        chosen << QFileInfo(url.toLocalFile()).fileName();
    chosen.sort();
    EXPECT_EQ(chosen, QStringList({"a.svg", "b.svg"}));

    // A typed name of another type is refused; the panel stays up until cancelled.
    typeAndConfirm(QStringLiteral("notes.txt"));
    EXPECT_EQ(panel.runModal(), pf::kModalResponseCancel);
    EXPECT_TRUE(panel.URLs().isEmpty());
}

TEST_F(WindowsPanelTest, WindowsPanelFiltersNameTheKindsOfFiles)
{
    pf::FileKinds::setKindName({QStringLiteral("qlrytest")}, QStringLiteral("Test drawings"));
    pf::FileKinds::setKindName({QStringLiteral("svgtest"), QStringLiteral("svgztest")}, QStringLiteral("Test images"));
    const auto cleanUp = qScopeGuard([] {
        pf::FileKinds::setKindName({QStringLiteral("qlrytest"), QStringLiteral("svgtest"), QStringLiteral("svgztest")},
                                   QString());
    });
    OpenPanel panel;
    panel.setAllowedFileTypes(
        {QStringLiteral("qlrytest"), QStringLiteral("SVGTEST"), QStringLiteral(".svgztest"), QStringLiteral("qqq")});
    EXPECT_EQ(panel.dialog()->nameFilters(),
              QStringList({"All supported files (*.qlrytest *.SVGTEST *.svgztest *.qqq)", "Test drawings (*.qlrytest)",
                           "Test images (*.SVGTEST *.svgztest)", "QQQ files (*.qqq)"}));
    // One kind: no "all supported" line; others allowed: every file last.
    SavePanel save;
    save.setAllowedFileTypes({QStringLiteral("qlrytest")});
    save.setAllowsOtherFileTypes(true);
    EXPECT_EQ(save.dialog()->nameFilters(), QStringList({"Test drawings (*.qlrytest)", "All files (*)"}));
}

TEST_F(WindowsPanelTest, WindowsPanelOpenChoosesPackagesAndFolders)
{
    pf::FileManager::registerPackageExtension(QStringLiteral("symlibrary"));
    QDir(folder.path()).mkpath(QStringLiteral("Shapes.symlibrary/Contents"));
    QDir(folder.path()).mkpath(QStringLiteral("Plain"));

    OpenPanel files;
    files.setAllowedFileTypes({QStringLiteral("symlibrary")});
    files.setDirectoryURL(QUrl::fromLocalFile(folder.path()));
    typeAndConfirm(QStringLiteral("Shapes.symlibrary"));
    ASSERT_EQ(files.runModal(), pf::kModalResponseOK);
    EXPECT_EQ(files.URL().toLocalFile(), folder.filePath(QStringLiteral("Shapes.symlibrary")));

    // Entering a package steps back out and selects it.
    files.dialog()->setDirectory(folder.filePath(QStringLiteral("Shapes.symlibrary")));
    emit files.dialog()->directoryEntered(folder.filePath(QStringLiteral("Shapes.symlibrary")));
    EXPECT_EQ(QDir(files.dialog()->directory()).absolutePath(), QDir(folder.path()).absolutePath());

    OpenPanel folders;
    folders.setCanChooseFiles(false);
    folders.setCanChooseDirectories(true);
    folders.setDirectoryURL(QUrl::fromLocalFile(folder.path()));
    typeAndConfirm(QStringLiteral("Plain"));
    ASSERT_EQ(folders.runModal(), pf::kModalResponseOK);
    EXPECT_EQ(folders.URL().toLocalFile(), folder.filePath(QStringLiteral("Plain")));
}

TEST_F(WindowsPanelTest, WindowsPanelAsSheetCompletesWithTheResult)
{
    QWidget window;
    window.resize(600, 400);
    window.show();
    touch(QStringLiteral("art.svg"));
    auto panel = std::make_shared<OpenPanel>();
    panel->setDirectoryURL(QUrl::fromLocalFile(folder.path()));
    int result = -99;
    QUrl chosen;
    panel->beginSheetModal(&window, [&](int code) {
        result = code;
        chosen = panel->URL();
    });
    ASSERT_EQ(pf::Sheet::attachedSheet(&window), panel->dialog());
    panel->dialog()->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(QStringLiteral("art.svg"));
    static_cast<QDialog*>(panel->dialog())->accept();
    EXPECT_EQ(result, pf::kModalResponseOK);
    EXPECT_EQ(chosen.toLocalFile(), folder.filePath(QStringLiteral("art.svg")));

    panel->beginSheetModal(&window, [&](int code) { result = code; });
    panel->dialog()->reject();
    EXPECT_EQ(result, pf::kModalResponseCancel);
    EXPECT_TRUE(panel->URL().isEmpty());
}

// A document keeps its save panel alive only through the completion it hands the sheet, so
// the panel ends while the name field is still handling the Return key that chose the name:
// the field must outlive that key press.
TEST_F(WindowsPanelTest, WindowsPanelHeldOnlyByItsCompletionOutlivesTheReturnKey)
{
    QWidget window;
    window.resize(600, 400);
    window.show();
    QUrl chosen;
    QPointer<QWidget> dialog;
    {
        auto panel = std::make_shared<SavePanel>();
        panel->setDirectoryURL(QUrl::fromLocalFile(folder.path()));
        panel->beginSheetModal(&window, [panel, &chosen](int) { chosen = panel->URL(); });
        dialog = panel->dialog();
    }
    ASSERT_TRUE(dialog);
    auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(field, nullptr);
    field->setText(QStringLiteral("picture.svg"));
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QApplication::sendEvent(field, &press);
    EXPECT_EQ(chosen.toLocalFile(), folder.filePath(QStringLiteral("picture.svg")));
    EXPECT_TRUE(quillory::test::waitUntil([&] { return dialog.isNull(); }, 2000))
        << "the panel's dialog is never deleted";
}

} // namespace

TEST_F(WindowsPanelTest, WindowsPanelOpensWhereTheUserLastChoseNotInTheWorkingFolder)
{
    // The program may be started from any folder; a panel never opens there by chance.
    QTemporaryDir started;
    const QString before = QDir::currentPath();
    QDir::setCurrent(started.path());
    const auto restore = qScopeGuard([&] { QDir::setCurrent(before); });
    EXPECT_NE(std::make_shared<SavePanel>()->directoryURL().toLocalFile(), started.path());

    auto panel = std::make_shared<SavePanel>();
    panel->setDirectoryURL(QUrl::fromLocalFile(folder.path()));
    typeAndConfirm(QStringLiteral("chosen"));
    ASSERT_EQ(panel->runModal(), pf::kModalResponseOK);
    EXPECT_EQ(std::make_shared<SavePanel>()->directoryURL().toLocalFile(), QFileInfo(folder.path()).absoluteFilePath());
}

// The folder of the drawing last opened or saved is where the next panel starts, in this
// session and the next (the user defaults keep it); a folder that has gone since is not.
TEST_F(WindowsPanelTest, WindowsPanelOpensBesideTheLastDrawingOpenedOrSaved)
{
    pf::UserDefaults& defaults = pf::UserDefaults::standard();
    const auto restore = qScopeGuard([&] { defaults.removeObjectForKey(SavePanel::kLastDirectoryDefault); });
    QTemporaryDir other;
    const QString inside = QFileInfo(folder.path()).absoluteFilePath();
    // A controller of its own, gone with the test: the shared one is the first made.
    auto documents = std::make_shared<pf::DocumentController>();
    documents->noteNewRecentDocumentURL(QUrl::fromLocalFile(touch(QStringLiteral("map.qlry"))));
    EXPECT_EQ(std::make_shared<OpenPanel>()->directoryURL().toLocalFile(), inside);
    EXPECT_EQ(std::make_shared<SavePanel>()->directoryURL().toLocalFile(), inside);
    EXPECT_EQ(defaults.stringForKey(SavePanel::kLastDirectoryDefault), inside);

    defaults.setObject(QFileInfo(other.path()).absoluteFilePath(), SavePanel::kLastDirectoryDefault);
    EXPECT_EQ(std::make_shared<OpenPanel>()->directoryURL().toLocalFile(), QFileInfo(other.path()).absoluteFilePath())
        << "as a new session finds it";
    other.remove();
    EXPECT_NE(std::make_shared<OpenPanel>()->directoryURL().toLocalFile(), QFileInfo(other.path()).absoluteFilePath());
}
