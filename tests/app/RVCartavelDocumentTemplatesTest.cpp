/*
 * Tests saving a document as a user template through four routes: the save panel's check box, the
 * name dialog, the replace alert, and the File menu item. The fixture creates a fresh document for
 * each test. Its TearDown clears the presentation hook, removes the default save folder setting,
 * closes the document and deletes the user templates folder, so templates written by one test are
 * not found by the next. Tests that open windows install a PresentationHook that drives whatever
 * panel or alert appears, then poll for the result with waitUntil.
 */
#include "DocumentTestSupport.h"

#include "app/QuilloryFileMenu.h"
#include "browsers/RVLimitedSavePanel.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Button.h"
#include "platform/ui/MainMenu.h"
#include "platform/ui/Menu.h"
#include "platform/ui/MenuItem.h"
#include "platform/ui/PresentationHook.h"
#include "platform/ui/SavePanel.h"
#include "platform/ui/Sheet.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Window.h"
#include "widgets/RVBasicDialogController.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDateTime>
#include <QFileDialog>
#include <QTimer>

namespace {

using namespace quillory::test;
using pf::Ref;

// Builds a path inside the user templates folder without checking that anything exists there.
QString userTemplate(const QString& fileName)
{
    return QDir(RVCartavelDocument::userTemplatesURL().toLocalFile()).filePath(fileName);
}

// A template is a directory holding the content entry as a regular file, so an empty directory or
// a plain file with the template's name returns false.
bool isTemplatePackage(const QString& path)
{
    return QFileInfo(QDir(path).filePath(RVCartavelDocument::kContentEntry)).isFile();
}

class DocumentTemplatesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        documentController();
        document = newDocument();
        ASSERT_TRUE(document);
    }
    void TearDown() override
    {
        // The hook is cleared first because hook lambdas capture test locals by reference, and
        // those locals are gone once the test body ends.
        pf::PresentationHook::clear();
        pf::UserDefaults::standard().removeObjectForKey(RVCartavelDocument::kDefaultDocumentSavingURLDefault);
        document->close();
        // Deleting the folder means a template such as "Kept" never already exists when a test
        // starts.
        QDir(RVCartavelDocument::userTemplatesURL().toLocalFile()).removeRecursively();
    }
    Ref<RVCartavelDocument> document;
};

TEST_F(DocumentTemplatesTest, SaveAsTemplateCheckBoxPointsTheSavePanelAtTheTemplatesOrTheDocumentsFolder)
{
    QTemporaryDir documents;
    // Pins the documents folder to a temporary directory so unchecking the box has a known folder
    // to compare against.
    RVCartavelDocument::setDefaultDocumentSaveURL(QUrl::fromLocalFile(documents.path()));
    auto panel = std::make_shared<pf::SavePanel>();
    ASSERT_TRUE(document->prepareSavePanel(*panel));
    ASSERT_TRUE(panel->accessoryView());
    auto* asTemplate = panel->accessoryView()->findChild<QCheckBox*>(QStringLiteral("saveAsTemplate"));
    ASSERT_TRUE(asTemplate);
    EXPECT_FALSE(asTemplate->isChecked());

    // Toggling the box moves the panel's directory each way, first to the templates folder and
    // then back to the documents folder.
    asTemplate->setChecked(true);
    EXPECT_EQ(QDir(panel->directoryURL().toLocalFile()), QDir(RVCartavelDocument::userTemplatesURL().toLocalFile()));
    asTemplate->setChecked(false);
    EXPECT_EQ(QDir(panel->directoryURL().toLocalFile()), QDir(documents.path()));

    // Once the panel is gone the check box has nothing to point, and says so by doing nothing.
    panel.reset();
    document->saveTemplateAction(true);
}

TEST_F(DocumentTemplatesTest, NameDialogStartsWithTheDisplayNameNeedsANameAndSavesTheTemplate)
{
    auto* window = new pf::Window;
    auto* ok = new pf::Button(window);
    auto* cancel = new pf::Button(window);
    auto* field = new pf::TextField(window);
    field->setEditable(true);
    auto dialog = std::make_shared<RVBasicDialogController>(window);
    dialog->setOKButton(ok);
    dialog->setCancelButton(cancel);
    dialog->setPrimaryItem(field);
    pf::Window parent;
    parent.show();

    // Running the dialog seeds the field with the document's display name, which is what the next
    // check reads.
    dialog->runModalInParentWindow(&parent, document);
    EXPECT_EQ(field->stringValue(), document->displayName());
    EXPECT_TRUE(ok->isEnabled());
    // controlTextDidChange is called after each setStringValue so the OK button's state is
    // recomputed from the new text.
    field->setStringValue(QString());
    dialog->controlTextDidChange(*field);
    EXPECT_FALSE(ok->isEnabled()) << "no template without a name";

    // The typed ".txt" does not survive: the template is written as "Site Plan.qlry".
    field->setStringValue(QStringLiteral("Site Plan.txt"));
    dialog->controlTextDidChange(*field);
    EXPECT_TRUE(ok->isEnabled());
    dialog->ok();
    EXPECT_TRUE(isTemplatePackage(userTemplate(QStringLiteral("Site Plan.qlry"))));
    // Saving a template writes a copy, and the document itself stays untitled.
    EXPECT_TRUE(document->isUntitled());

    // Cancel writes nothing.
    dialog->runModalInParentWindow(&parent, document);
    field->setStringValue(QStringLiteral("Not Wanted"));
    dialog->cancel();
    EXPECT_FALSE(QFileInfo::exists(userTemplate(QStringLiteral("Not Wanted.qlry"))));
    pf::Sheet::endSheet(window, 0);
}

TEST_F(DocumentTemplatesTest, DecliningToReplaceATemplateOpensTheSavePanelOnTheTemplatesFolder)
{
    // Writing "Kept" first makes the second save with the same name reach the replace alert.
    document->saveTemplateNamed(QStringLiteral("Kept"));
    const QString kept = userTemplate(QStringLiteral("Kept.qlry"));
    ASSERT_TRUE(isTemplatePackage(kept));
    // The content entry's modification time is recorded so the test can later show that declining
    // did not rewrite it.
    const QDateTime written = QFileInfo(QDir(kept).filePath(RVCartavelDocument::kContentEntry)).lastModified();

    QStringList presented;
    QString panelFolder;
    // Any RVLimitedSavePanel shown is recorded with its folder and then cancelled; any other
    // QDialog is taken to be the replace alert.
    pf::PresentationHook::set([&](QWidget* shown) {
        if (auto* panel = dynamic_cast<RVLimitedSavePanel*>(pf::WindowController::forWindow(shown))) {
            presented.append(QStringLiteral("panel"));
            panelFolder = panel->currentFolder().toLocalFile();
            panel->cancel();
        } else if (auto* alert = qobject_cast<QDialog*>(shown)) {
            presented.append(QStringLiteral("alert"));
            // The second button is "Cancel".
            const QList<QAbstractButton*> buttons = alert->findChildren<QAbstractButton*>();
            for (QAbstractButton* button : buttons)
                if (button->text().remove(QLatin1Char('&')) == QStringLiteral("Cancel"))
                    QTimer::singleShot(0, button, &QAbstractButton::click);
        }
    });
    document->saveTemplateNamed(QStringLiteral("Kept"));
    // Waits up to 5000 ms for both windows; on failure the message lists what was actually shown.
    ASSERT_TRUE(waitUntil([&] { return presented.size() >= 2; }, 5000)) << presented.join(',').toStdString();
    EXPECT_EQ(presented, (QStringList{QStringLiteral("alert"), QStringLiteral("panel")}));
    EXPECT_EQ(QDir(panelFolder), QDir(RVCartavelDocument::userTemplatesURL().toLocalFile()));
    EXPECT_EQ(QFileInfo(QDir(kept).filePath(RVCartavelDocument::kContentEntry)).lastModified(), written);
}

TEST_F(DocumentTemplatesTest, FileMenuItemSavesACopyAsTemplateThroughThePanel)
{
    Ref<pf::MainMenu> menu = pf::MainMenu::makeStandard();
    // The item is found by its action name rather than its title, then checked to sit directly
    // after Export….
    QuilloryFileMenu::addDocumentItems(*menu);
    pf::Menu* file = menu->menuWithTitle(QObject::tr("File"));
    ASSERT_TRUE(file);
    pf::MenuItem* item = nullptr;
    for (const Ref<pf::MenuItem>& candidate : file->items())
        if (candidate->action() == QLatin1String(QuilloryFileMenu::kSaveAsTemplateAction))
            item = candidate.get();
    ASSERT_TRUE(item);
    const int exportAt = file->indexOfItemWithTitle(QObject::tr("&Export\u2026"));
    ASSERT_GE(exportAt, 0);
    EXPECT_EQ(file->indexOfItem(item), exportAt + 1);

    pf::PresentationHook::set([](QWidget* shown) {
        if (auto* panel = dynamic_cast<RVLimitedSavePanel*>(pf::WindowController::forWindow(shown))) {
            EXPECT_EQ(QDir(panel->rootFolder().toLocalFile()),
                      QDir(RVCartavelDocument::userTemplatesURL().toLocalFile()));
            panel->setNameFieldStringValue(QStringLiteral("From Menu"));
            // Names the copy and presses Save with an empty sender, as a user would.
            panel->saveButtonAction({});
        }
    });
    // Targeting this document makes performAction save a copy of it.
    item->setTarget(document.get());
    EXPECT_TRUE(item->performAction());
    EXPECT_TRUE(waitUntil([] { return isTemplatePackage(userTemplate(QStringLiteral("From Menu.qlry"))); }, 5000));
    EXPECT_TRUE(document->isUntitled());
}

} // namespace
