/*
 * System tests that drive a document through the calls the File menu makes: making one through the
 * shared controller, saving, exporting through the export sheet, reopening, checking where the
 * Open panel starts, and checking that text being typed is committed before an export or a
 * template write. Each test installs a presentation hook that closes, or counts and closes, every
 * dialog shown, so nothing waits on a user, and clears the hook at the end. The helpers of
 * DocumentTestSupport.h wait for the asynchronous saves and opens.
 */
#include "DocumentTestSupport.h"

#include "app/VNQLDrawingWindowController.h"
#include "app/VNQLExportController.h"
#include "app/VNQLExportOperation.h"
#include "frameworks/penwork/drawables/PWTextShape.h"
#include "frameworks/penwork/layers/PWObjectDrawingLayer.h"
#include "frameworks/penwork/view/PWDrawingView.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/OpenPanel.h"
#include "platform/ui/PresentationHook.h"
#include "platform/ui/Workspace.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMainWindow>
#include <QScopeGuard>
#include <QTextEdit>

namespace {

using namespace quillory::test;

// New, Save, Open and Export as the menu items run them, on the offscreen platform.
TEST(DocumentProgram, NewSaveOpenAndExportThroughTheActions)
{
    // The controller is the shared one, so documents from earlier tests may still be listed; the
    // count is taken before and compared after rather than expected to be one.
    pf::DocumentController& controller = documentController();
    // Every sheet or alert is closed as soon as it is presented, so neither the export sheet nor
    // any alert can block the test.
    pf::PresentationHook::set([](QWidget* dialog) { dialog->close(); });
    const int before = int(controller.documents().size());
    controller.newDocument({});
    ASSERT_EQ(int(controller.documents().size()), before + 1);
    // The test takes the last document listed as the one just made.
    auto document = std::dynamic_pointer_cast<RVCartavelDocument>(controller.documents().last());
    ASSERT_TRUE(document);
    ASSERT_EQ(document->windowControllers().size(), 1);
    auto* windowController = dynamic_cast<VNQLDrawingWindowController*>(document->windowControllers().first().get());
    ASSERT_TRUE(windowController);
    auto* window = qobject_cast<QMainWindow*>(windowController->window());
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->isVisible());
    ASSERT_TRUE(windowController->drawingView());
    EXPECT_EQ(windowController->drawingView()->drawing(), document->drawing());

    QTemporaryDir folder;
    const QString file = QDir(folder.path()).filePath(QStringLiteral("From the menu.qlry"));
    ASSERT_TRUE(saveDocument(*document, file));
    // The title may carry Qt's "[*]" placeholder for the modified mark; it is removed so that only
    // the name of the saved file, without its extension, is compared.
    EXPECT_EQ(window->windowTitle().remove(QStringLiteral("[*]")), QStringLiteral("From the menu"));

    // The operation is set up before the sheet is shown, so the export writes into the temporary
    // folder and does not show the written file afterwards.
    pf::Ref<VNQLExportOperation> operation = document->exportOperationForExport();
    operation->setFolderURL(QUrl::fromLocalFile(folder.path()));
    operation->setShowInFinder(false);
    document->exportAction({}); // File > Export... shows the sheet; Export writes
    ASSERT_TRUE(document->exportController());
    document->exportController()->exportAction();
    // Named after the saved document.
    EXPECT_TRUE(QFileInfo(QDir(folder.path()).filePath(QStringLiteral("From the menu.png"))).isFile())
        << qPrintable(QDir(folder.path()).entryList().join(u' '));

    // The first document is closed before the file is opened again, and the reopened document must
    // carry the same file URL.
    document->close();
    pf::Ref<RVCartavelDocument> reopened = openDocument(file);
    ASSERT_TRUE(reopened);
    EXPECT_EQ(reopened->fileURL(), QUrl::fromLocalFile(file));
    reopened->close();
    pf::PresentationHook::clear();
}

// A text being typed is part of what Export and Save As Template write: they commit it first.
// The Open panel starts beside the drawing last opened or saved: an SVG file read into an
// untitled drawing too, and not a template opened as a new drawing.
TEST(DocumentProgram, TheOpenPanelStartsBesideTheLastDrawingOpenedOrSaved)
{
    // The Open panel's start folder comes from the shared last-directory default; the guard
    // removes that key when the test ends, so later tests start with no remembered folder.
    pf::UserDefaults& defaults = pf::UserDefaults::standard();
    const auto restore = qScopeGuard([&] { defaults.removeObjectForKey(pf::SavePanel::kLastDirectoryDefault); });
    // Each call makes a fresh panel, so the directory is read from the default as it stands at
    // that moment.
    auto startsIn = [] { return std::make_shared<pf::OpenPanel>()->directoryURL().toLocalFile(); };
    QTemporaryDir pictures, drawings;
    const QString svg = QDir(pictures.path()).filePath(QStringLiteral("map.svg"));
    ASSERT_TRUE(QFile::copy(fixturePath(QStringLiteral("svg/gradients.svg")), svg));
    pf::Ref<RVCartavelDocument> imported = openDocument(svg);
    ASSERT_TRUE(imported);
    // Reading an SVG gives an untitled drawing with no file URL, yet the panel still moves to the
    // SVG's folder.
    EXPECT_TRUE(imported->fileURL().isEmpty());
    // Both sides are compared in absolute form.
    EXPECT_EQ(startsIn(), QFileInfo(pictures.path()).absoluteFilePath());

    const QString file = QDir(drawings.path()).filePath(QStringLiteral("Map.qlry"));
    ASSERT_TRUE(saveDocument(*imported, file));
    // After Save As into another folder, that folder replaces the SVG's folder as the start.
    EXPECT_EQ(startsIn(), QFileInfo(drawings.path()).absoluteFilePath());
    imported->close();
}

TEST(DocumentProgram, ExportAndTemplatesCommitTheTextBeingTyped)
{
    // presented counts the dialogs shown; the export sheet is reached through the event loop, so
    // the test waits for the count instead of reading it right after the call.
    int presented = 0;
    pf::PresentationHook::set([&](QWidget* dialog) {
        ++presented;
        dialog->close();
    });
    const auto clear = qScopeGuard([] { pf::PresentationHook::clear(); });
    pf::Ref<RVCartavelDocument> document = newDocument();
    ASSERT_TRUE(document);
    // The window is built and shown so that the document has a main view to edit text in.
    document->makeWindowControllers();
    document->showWindows();
    PWDrawingView* view = document->mainView();
    ASSERT_TRUE(view);
    auto layer = std::dynamic_pointer_cast<PWObjectDrawingLayer>(document->drawing()->activeLayer());
    ASSERT_TRUE(layer);
    // The shape starts as "Fair", and each pass types one "!", so the expected text is "Fair!"
    // after the export pass and "Fair!!" after the template pass.
    auto text = PWTextShape::textShapeWithRect(QRectF(10, 10, 200, 40), QStringLiteral("Fair"));
    layer->addObject(text);
    QTemporaryDir folder;
    // Each entry is a path that must commit the typing; its name labels any expectation that
    // fails.
    const std::pair<const char*, std::function<void()>> paths[] = {
        // The export sheet comes up from the event loop; it is closed here, not in a later test.
        {"export",
         [&] {
             document->exportAction({});
             EXPECT_TRUE(waitUntil([&] { return presented > 0; }, 5000));
         }},
        {"template", [&] { document->writeTemplateToURL(QUrl::fromLocalFile(folder.filePath("t.qlry"))); }},
    };
    QString typed = QStringLiteral("Fair");
    for (const auto& [name, run] : paths) {
        // Editing begins afresh on each pass, because the previous pass ended it.
        ASSERT_TRUE(view->beginTextEditing(text.get())) << name;
        // Key code 0 with the text "!" delivers only the character to the editor.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QStringLiteral("!"));
        QApplication::sendEvent(view->textEditor(), &press);
        typed += QLatin1Char('!');
        // The keystroke alone already marks the document edited.
        EXPECT_TRUE(document->isDocumentEdited()) << name;
        run();
        // After the run the shape holds everything typed so far, which shows that the path
        // committed the editor's contents.
        EXPECT_EQ(text->text(), typed) << name;
        // Committing leaves the editor open; the pass ends the editing itself.
        EXPECT_TRUE(view->isEditingText()) << name << ": the typing goes on";
        view->endTextEditing();
    }
    closeDocument(document);
}

} // namespace
