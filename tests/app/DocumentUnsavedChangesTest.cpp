// What happens to a saved drawing's edits at Close and Quit: by default they are autosaved
// aside and the user is asked; with "Save documents automatically" on they go into the file.
#include "DocumentTestSupport.h"

#include "frameworks/penwork/drawables/PWDrawableShape.h"
#include "frameworks/penwork/editing/PWLayerEditing.h"
#include "frameworks/penwork/layers/PWObjectDrawingLayer.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/AutosaveSession.h"
#include "platform/ui/PresentationHook.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDirIterator>
#include <QFile>
#include <QMessageBox>

#include <optional>

namespace {

using namespace quillory::test;

int objectsInPackage(const QString& path)
{
    pf::Error error;
    auto document = std::dynamic_pointer_cast<RVCartavelDocument>(documentController().makeDocumentWithContentsOfURL(
        QUrl::fromLocalFile(path), RVCartavelDocument::kNativeType, &error));
    return document && document->drawing() ? int(document->drawing()->countOfObjects()) : -1;
}

void addShape(RVCartavelDocument& document)
{
    auto layer = std::dynamic_pointer_cast<PWObjectDrawingLayer>(
        document.drawing()->activeLayerOfClass(PWObjectDrawingLayer::staticClass()));
    ASSERT_TRUE(layer);
    layer->addObject(PWDrawableShape::drawableShapeWithRect(QRectF(10, 10, 20, 20)));
    // The edit's undo step closes at the end of the event, as in the program.
    QCoreApplication::processEvents();
}

class DocumentUnsavedChanges : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        documentController();
        pf::UserDefaults::standard().removeObjectForKey(RVCartavelDocument::kAutosavesInPlaceDefault);
        // Each alert is recorded and answered with `answer`.
        pf::PresentationHook::set([this](QWidget* dialog) {
            auto* box = qobject_cast<QMessageBox*>(dialog);
            asked.append(box ? box->text() : QString());
            for (auto* button : dialog->findChildren<QAbstractButton*>()) {
                if (button->text() == answer)
                    return button->click();
            }
            ADD_FAILURE() << "no button " << qPrintable(answer);
        });
    }
    void TearDown() override
    {
        pf::PresentationHook::clear();
        pf::UserDefaults::standard().removeObjectForKey(RVCartavelDocument::kAutosavesInPlaceDefault);
        for (const auto& document : QList<pf::Ref<pf::Document>>(documentController().documents()))
            document->close();
    }

    // A drawing of one shape saved as "shapes.qlry".
    pf::Ref<RVCartavelDocument> savedDrawing()
    {
        pf::Ref<RVCartavelDocument> document = newDocument();
        addShape(*document);
        pf::Error error;
        EXPECT_TRUE(saveDocument(*document, file(), &error)) << qPrintable(error.description());
        documentController().addDocument(document);
        return document;
    }
    bool autosave(RVCartavelDocument& document)
    {
        std::optional<bool> saved;
        document.autosaveWithImplicitCancellability(true, [&](bool ok, const pf::Error&) { saved = ok; });
        return waitUntil([&] { return saved.has_value(); }, 20000) && *saved;
    }
    std::optional<bool> closeAnswer(RVCartavelDocument& document)
    {
        std::optional<bool> result;
        document.canCloseDocument([&](bool shouldClose) { result = shouldClose; });
        waitUntil([&] { return result.has_value(); }, 20000);
        return result;
    }
    QString file() const { return QDir(folder.path()).filePath(QStringLiteral("shapes.qlry")); }

    QTemporaryDir folder;
    QString answer;
    QStringList asked;
};

// Saving automatically is off unless the user turns it on: edits are autosaved aside, the
// title keeps its mark, and closing asks. Don't Save leaves the file as it was saved, byte
// for byte, and no copy behind; Save writes the edits.
TEST_F(DocumentUnsavedChanges, ByDefaultClosingAsksAndDontSaveKeepsTheFile)
{
    pf::Ref<RVCartavelDocument> document = savedDrawing();
    EXPECT_FALSE(document->autosavesInPlace());
    const QMap<QString, QByteArray> saved = packageFiles(file());
    ASSERT_TRUE(saved.contains(RVCartavelDocument::kContentEntry));

    addShape(*document);
    ASSERT_TRUE(document->isDocumentEdited());
    ASSERT_TRUE(autosave(*document));
    EXPECT_TRUE(document->isDocumentEdited());
    const QString side = document->autosavedContentsFileURL().toLocalFile();
    EXPECT_TRUE(side.startsWith(pf::AutosaveSession::rootFolder())) << qPrintable(side);
    EXPECT_EQ(packageFiles(file()), saved) << "an autosave leaves the saved file alone";

    answer = QStringLiteral("Don't Save");
    EXPECT_EQ(closeAnswer(*document), true);
    EXPECT_EQ(asked,
              QStringList{QStringLiteral("Do you want to save the changes made to the document \u201cshapes\u201d?")});
    EXPECT_EQ(packageFiles(file()), saved);
    EXPECT_FALSE(QFileInfo::exists(side)) << "Don't Save keeps no copy: " << qPrintable(side);

    addShape(*document);
    answer = QStringLiteral("Save");
    asked.clear();
    EXPECT_EQ(closeAnswer(*document), true);
    EXPECT_EQ(asked.size(), 1);
    EXPECT_FALSE(document->isDocumentEdited());
    EXPECT_EQ(objectsInPackage(file()), 3);
}

// With "Save documents automatically" on, edits go into the file without a question, and
// Revert to Saved still has the user's own version.
TEST_F(DocumentUnsavedChanges, SavingAutomaticallyWritesTheFileWithoutAsking)
{
    pf::UserDefaults::standard().setBool(true, RVCartavelDocument::kAutosavesInPlaceDefault);
    pf::Ref<RVCartavelDocument> document = savedDrawing();
    EXPECT_TRUE(document->autosavesInPlace());
    addShape(*document);
    ASSERT_TRUE(autosave(*document));
    EXPECT_EQ(objectsInPackage(file()), 2);
    EXPECT_EQ(objectsInPackage(document->savedVersionURL().toLocalFile()), 1);

    addShape(*document);
    EXPECT_EQ(closeAnswer(*document), true);
    EXPECT_TRUE(asked.isEmpty()) << qPrintable(asked.join('|'));
    EXPECT_EQ(objectsInPackage(file()), 3);
}

} // namespace

// Selecting changes no drawing: Select All marks nothing edited, makes no undo step, and
// closing asks nothing.
TEST_F(DocumentUnsavedChanges, SelectingIsNoEdit)
{
    pf::Ref<RVCartavelDocument> document = savedDrawing();
    auto layer = std::dynamic_pointer_cast<PWObjectDrawingLayer>(
        document->drawing()->activeLayerOfClass(PWObjectDrawingLayer::staticClass()));
    ASSERT_TRUE(layer);
    ASSERT_TRUE(PWLayerEditing::selectAll(*layer));
    QCoreApplication::processEvents();
    EXPECT_EQ(layer->countOfSelection(), 1);
    layer->deselectAll();
    QCoreApplication::processEvents();
    EXPECT_FALSE(document->isDocumentEdited());
    EXPECT_FALSE(document->undoManager()->canUndo());
    EXPECT_EQ(closeAnswer(*document), true);
    EXPECT_TRUE(asked.isEmpty()) << qPrintable(asked.join('\n'));
}
