// Text being typed in a view of a drawing document: the document counts as edited from the
// first key, and whatever reads or writes the document commits the typing first, so that the
// text is part of what is saved; the typing goes on in the same text afterwards.

#include "frameworks/penwork/archiving/PWDrawingArchiving.h"
#include "frameworks/penwork/document/PWDrawingDocument.h"
#include "frameworks/penwork/drawables/PWTextShape.h"
#include "frameworks/penwork/layers/PWObjectDrawingLayer.h"
#include "frameworks/penwork/support/RVUndoManager.h"
#include "frameworks/penwork/view/PWDrawingView.h"
#include "platform/foundation/UndoManager.h"
#include "platform/ui/PresentationHook.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextEdit>

#include <gtest/gtest.h>

namespace {

// A new untitled document holding one text shape, Fair, on its active layer, shown in a view that
// does not create a drawing of its own.
class DrawingDocumentTextEditing : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The setting is static, so TearDown turns it back on once the test ends.
        PWDrawingView::setShouldCreateAutomaticDrawing(false);
        document = std::make_shared<PWDrawingDocument>();
        pf::Error error;
        ASSERT_TRUE(document->initWithType(kPWDrawingDocumentType, &error));
        layer = std::dynamic_pointer_cast<PWObjectDrawingLayer>(document->drawing()->activeLayer());
        ASSERT_TRUE(layer);
        text = PWTextShape::textShapeWithRect(QRectF(100, 100, 200, 50), QStringLiteral("Fair"));
        {
            // The text is added without undo registration, so setup does not count as an edit; the
            // edited check below relies on that.
            pf::UndoRegistrationDisabled noUndo(document->drawingUndoManager());
            layer->addObject(text);
        }
        view = std::make_unique<PWDrawingView>();
        view->setDrawing(document->drawing());
        // Lets the view finish any deferred setup before the document's edited state is checked.
        settle();
        ASSERT_FALSE(document->isDocumentEdited());
    }
    void TearDown() override
    {
        view.reset();
        PWDrawingView::setShouldCreateAutomaticDrawing(true);
    }
    // Runs the event loop twice, so deferred updates, and any further work they post, are done
    // before the test checks state.
    static void settle()
    {
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
    // Sends one key press per character to the view's text editor. A backspace character becomes
    // Key_Backspace with no text, and every other character becomes a key carrying that character.
    // No release events are sent.
    void type(const QString& keys)
    {
        for (const QChar key : keys) {
            QKeyEvent press(QEvent::KeyPress, key == QLatin1Char('\b') ? Qt::Key_Backspace : 0, Qt::NoModifier,
                            key == QLatin1Char('\b') ? QString() : QString(key));
            QApplication::sendEvent(view->textEditor(), &press);
        }
    }
    // The texts of the drawing the file at `path` holds.
    static QStringList textsInFile(const QString& path)
    {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        pf::Error error;
        pf::Ref<PWDrawing> drawing = PWDrawingArchiving::drawingWithData(file.readAll(), &error);
        EXPECT_TRUE(drawing) << error.description().toStdString();
        QStringList texts;
        if (auto read = drawing ? std::dynamic_pointer_cast<PWObjectDrawingLayer>(drawing->activeLayer()) : nullptr)
            for (const auto& object : read->objects())
                if (auto shape = std::dynamic_pointer_cast<PWTextShape>(object))
                    texts << shape->text();
        return texts;
    }

    pf::Ref<PWDrawingDocument> document;
    pf::Ref<PWObjectDrawingLayer> layer;
    pf::Ref<PWTextShape> text;
    std::unique_ptr<PWDrawingView> view;
    // Removed together with the fixture, so each test saves into a new folder.
    QTemporaryDir folder;
};

TEST_F(DrawingDocumentTextEditing, TheFirstKeyMarksTheDocumentEditedAndEndingLeavesOneChange)
{
    ASSERT_TRUE(view->beginTextEditing(text.get()));
    EXPECT_FALSE(document->isDocumentEdited()) << "opening the editor changes nothing";
    // Changing the zoom makes the editor reload its text, and that reload must not count as
    // typing.
    view->setScale(2.0);
    EXPECT_FALSE(document->isDocumentEdited()) << "the editor reloading its text at a new zoom changes nothing";
    type(QStringLiteral(" "));
    EXPECT_TRUE(document->isDocumentEdited());
    EXPECT_TRUE(document->hasUnautosavedChanges());
    type(QStringLiteral("Day"));
    // The four keys typed so far count as one change in all, not one per key.
    EXPECT_EQ(document->changeCount(), 1);

    // Committing turns the pending typing into a single undoable step on the text, and the count
    // stays at 1.
    document->commitEditing();
    EXPECT_EQ(text->text(), QStringLiteral("Fair Day"));
    EXPECT_EQ(document->changeCount(), 1) << "the typing step takes the place of the typing";
    settle();
    EXPECT_EQ(document->changeCount(), 1);
    view->endTextEditing();
    // Undoing that step restores Fair and brings the count back to zero, so the document is no
    // longer edited.
    document->drawingUndoManager()->undo();
    EXPECT_EQ(text->text(), QStringLiteral("Fair"));
    EXPECT_FALSE(document->isDocumentEdited());

    // Typing that comes back to the text as it was leaves nothing to save.
    ASSERT_TRUE(view->beginTextEditing(text.get()));
    // Typing s and then a backspace leaves the text as it was. It still counts as an edit until
    // the commit finds nothing changed.
    type(QStringLiteral("s\b"));
    EXPECT_TRUE(document->isDocumentEdited());
    document->commitEditing();
    settle();
    EXPECT_FALSE(document->isDocumentEdited());
}

TEST_F(DrawingDocumentTextEditing, SavingWhileTypingSavesTheTypedText)
{
    const QString path = folder.filePath(QStringLiteral("fair.drawing"));
    struct Case {
        const char* name;
        pf::SaveOperation operation;
        bool editedAfter;
    };
    // Save clears the edited state. Save to and autosave write the file but leave the document
    // edited, and editedAfter holds that answer for each case.
    const Case cases[] = {
        {"save", pf::SaveOperation::Save, false},
        {"save to", pf::SaveOperation::SaveTo, true},
        {"autosave", pf::SaveOperation::AutosaveInPlace, true},
    };
    // Each case keeps what the one before typed, so the expected text grows: Fair! is saved in the
    // first case and Fair!?! in the second.
    QString typed = QStringLiteral("Fair");
    for (const Case& c : cases) {
        ASSERT_TRUE(view->beginTextEditing(text.get()));
        type(QStringLiteral("!"));
        typed += QLatin1Char('!');
        bool saved = false;
        // Saving commits the typing first, so the file holds the new ! while the editor stays
        // open.
        document->saveToURL(QUrl::fromLocalFile(path), kPWDrawingDocumentType, c.operation,
                            [&](bool ok, const pf::Error&) { saved = ok; });
        ASSERT_TRUE(saved) << c.name;
        EXPECT_EQ(textsInFile(path), QStringList{typed}) << c.name;
        settle();
        EXPECT_EQ(document->isDocumentEdited(), c.editedAfter) << c.name;
        // The typing goes on in the same text, where the cursor was.
        ASSERT_TRUE(view->isEditingText()) << c.name;
        EXPECT_EQ(view->editedTextObject(), text.get()) << c.name;
        // The cursor is at the end of the text, where the last key left it: position 5 in Fair!
        // for the first case.
        EXPECT_EQ(view->textEditor()->textCursor().position(), typed.size()) << c.name;
        type(QStringLiteral("?"));
        view->endTextEditing();
        EXPECT_EQ(text->text(), typed + QLatin1Char('?')) << c.name;
        typed += QLatin1Char('?');
    }
}

// Text selected in the text being typed (anchor and position apart, in either direction) stays
// selected across a save, so that the next key replaces it as it would have.
TEST_F(DrawingDocumentTextEditing, ASelectionInTheTypedTextSurvivesASave)
{
    const QString path = folder.filePath(QStringLiteral("selected.drawing"));
    // A forward and a backward selection over the same span, characters 1 to 3 of Fair!, which
    // cover a and i.
    const struct {
        int anchor;
        int position;
    } selections[] = {{1, 3}, {3, 1}};
    for (const auto& selection : selections) {
        SCOPED_TRACE(testing::Message() << selection.anchor << " to " << selection.position);
        ASSERT_TRUE(view->beginTextEditing(text.get()));
        type(QStringLiteral("!"));
        // The selection is set by hand after the typing, so the save meets both a pending edit and
        // a selection.
        QTextCursor cursor = view->textEditor()->textCursor();
        cursor.setPosition(selection.anchor);
        cursor.setPosition(selection.position, QTextCursor::KeepAnchor);
        view->textEditor()->setTextCursor(cursor);
        bool saved = false;
        document->saveToURL(QUrl::fromLocalFile(path), kPWDrawingDocumentType, pf::SaveOperation::Save,
                            [&](bool ok, const pf::Error&) { saved = ok; });
        ASSERT_TRUE(saved);
        ASSERT_TRUE(view->isEditingText());
        EXPECT_EQ(view->textEditor()->textCursor().anchor(), selection.anchor);
        EXPECT_EQ(view->textEditor()->textCursor().position(), selection.position);
        type(QStringLiteral("X"));
        view->endTextEditing();
        // Replacing characters 1 to 3 of Fair! with X gives FXr!, whichever way the selection ran.
        EXPECT_EQ(text->text(), QStringLiteral("FXr!"));
        // The text is reset without recording undo, so the next selection starts again from Fair.
        pf::UndoRegistrationDisabled noUndo(document->drawingUndoManager());
        text->setText(QStringLiteral("Fair"));
    }
}

// A window that comes back to the front (after a save panel) gives its view the focus: while a
// text is edited the view hands it to the editor, so that the next keys still type.
TEST_F(DrawingDocumentTextEditing, TheViewHandsTheFocusToTheTextBeingEdited)
{
    // The view is shown and made the active window so that focus can move at all.
    view->show();
    QApplication::setActiveWindow(view.get());
    ASSERT_TRUE(view->beginTextEditing(text.get()));
    type(QStringLiteral("!"));
    document->commitEditing();
    ASSERT_TRUE(view->isEditingText());
    // Focusing the view with the active-window reason acts as the window coming back to the front.
    view->setFocus(Qt::ActiveWindowFocusReason);
    settle();
    EXPECT_TRUE(view->textEditor()->hasFocus());
    EXPECT_EQ(QApplication::focusWidget(), view->textEditor());
    view->endTextEditing();
    EXPECT_EQ(text->text(), QStringLiteral("Fair!"));
}

// A text made with the text tool joins the drawing when its typing ends; saving ends it.
TEST_F(DrawingDocumentTextEditing, SavingANewTextWhileTypingKeepsItWithItsText)
{
    // An empty text shape, added without undo and then edited as a new object, as the text tool
    // would do.
    auto fresh = PWTextShape::textShapeWithRect(QRectF(100, 200, 200, 50), QString());
    {
        pf::UndoRegistrationDisabled noUndo(document->drawingUndoManager());
        layer->addObject(fresh);
    }
    ASSERT_TRUE(view->beginTextEditingOfNewObject(*fresh, QStringLiteral("New Text")));
    // Opening the editor on a new object is not yet an edit.
    EXPECT_FALSE(document->isDocumentEdited());
    type(QStringLiteral("SUMMER FAIR"));
    EXPECT_TRUE(document->isDocumentEdited());

    const QString path = folder.filePath(QStringLiteral("new.drawing"));
    bool saved = false;
    document->saveToURL(QUrl::fromLocalFile(path), kPWDrawingDocumentType, pf::SaveOperation::Save,
                        [&](bool ok, const pf::Error&) { saved = ok; });
    ASSERT_TRUE(saved);
    QStringList texts = textsInFile(path);
    // Sorted because the order in which objects come out of the file is not what this test checks.
    texts.sort();
    EXPECT_EQ(texts, (QStringList{"Fair", "SUMMER FAIR"}));
    settle();
    EXPECT_FALSE(document->isDocumentEdited());

    // A new text left empty leaves the document as it was.
    auto empty = PWTextShape::textShapeWithRect(QRectF(100, 300, 200, 50), QString());
    {
        pf::UndoRegistrationDisabled noUndo(document->drawingUndoManager());
        layer->addObject(empty);
    }
    ASSERT_TRUE(view->beginTextEditingOfNewObject(*empty, QStringLiteral("New Text")));
    // Typing one character and erasing it leaves the new text empty.
    type(QStringLiteral("x\b"));
    EXPECT_TRUE(document->isDocumentEdited());
    document->commitEditing();
    settle();
    EXPECT_FALSE(document->isDocumentEdited());
    // On commit an empty new text is taken out of its layer, so the drawing is as it was.
    EXPECT_EQ(empty->layer(), nullptr);
}

// Closing ends the editing before it asks; a view of another drawing is left alone.
TEST_F(DrawingDocumentTextEditing, ClosingEndsTheEditingOnlyInTheDocumentsOwnViews)
{
    auto other = std::make_shared<PWDrawingDocument>();
    pf::Error error;
    ASSERT_TRUE(other->initWithType(kPWDrawingDocumentType, &error));
    auto otherText = PWTextShape::textShapeWithRect(QRectF(10, 10, 100, 40), QStringLiteral("Other"));
    // A second document with its own view editing its own text. Its change count is read after
    // this setup, so only later changes would show.
    std::dynamic_pointer_cast<PWObjectDrawingLayer>(other->drawing()->activeLayer())->addObject(otherText);
    PWDrawingView otherView;
    otherView.setDrawing(other->drawing());
    settle();
    ASSERT_TRUE(otherView.beginTextEditing(otherText.get()));
    ASSERT_TRUE(view->beginTextEditing(text.get()));
    type(QStringLiteral("!"));
    const int otherChanges = other->changeCount();

    QStringList asked;
    // Records each presented dialog by its title and answers it with Cancel, or closes it when it
    // has no Cancel button.
    pf::PresentationHook::set([&](QWidget* dialog) {
        asked << dialog->windowTitle();
        for (auto* button : dialog->findChildren<QAbstractButton*>())
            if (button->text() == QStringLiteral("Cancel")) {
                button->click();
                return;
            }
        dialog->close();
    });
    // Clears the hook when the test leaves this scope, so later tests present dialogs normally.
    const auto clear = qScopeGuard([] { pf::PresentationHook::clear(); });
    bool closes = true;
    // Closing commits the typing before it asks, so the text already reads Fair!. Cancel then
    // answers that the document should not close.
    document->canCloseDocument([&](bool shouldClose) { closes = shouldClose; });
    EXPECT_EQ(asked.size(), 1) << "an edited document asks before it closes";
    EXPECT_FALSE(closes);
    EXPECT_EQ(text->text(), QStringLiteral("Fair!"));
    EXPECT_TRUE(view->isEditingText()) << "after Cancel the typing goes on";
    EXPECT_TRUE(document->isDocumentEdited());
    // The other document's view is still editing and its change count is untouched.
    EXPECT_TRUE(otherView.isEditingText());
    EXPECT_EQ(other->changeCount(), otherChanges);
}

// Reverting and printing read the document: they end the editing before they ask anything.
TEST_F(DrawingDocumentTextEditing, RevertingAndPrintingEndTheEditingFirst)
{
    const QString path = folder.filePath(QStringLiteral("fair.drawing"));
    // Saving first gives revert a file to go back to.
    bool saved = false;
    document->saveToURL(QUrl::fromLocalFile(path), kPWDrawingDocumentType, pf::SaveOperation::Save,
                        [&](bool ok, const pf::Error&) { saved = ok; });
    ASSERT_TRUE(saved);
    // Every question (the revert alert, the print dialog) is cancelled.
    pf::PresentationHook::set([](QWidget* dialog) {
        for (auto* button : dialog->findChildren<QAbstractButton*>())
            if (button->text().remove(QLatin1Char('&')) == QStringLiteral("Cancel")) {
                button->click();
                return;
            }
        dialog->close();
    });
    const auto clear = qScopeGuard([] { pf::PresentationHook::clear(); });
    // Both paths run in turn on the same text, and each adds one ! before it runs.
    const std::pair<const char*, std::function<void()>> paths[] = {
        {"revert", [&] { document->revertDocumentToSaved({}); }},
        {"print", [&] { document->printDocument({}); }},
    };
    QString typed = QStringLiteral("Fair");
    for (const auto& [name, run] : paths) {
        ASSERT_TRUE(view->beginTextEditing(text.get())) << name;
        type(QStringLiteral("!"));
        typed += QLatin1Char('!');
        run();
        // The text already holds the new ! after the cancelled dialog returns, so the editing was
        // ended before the question.
        EXPECT_EQ(text->text(), typed) << name;
        view->endTextEditing();
        // With revert and print cancelled, the committed typing remains a change, so the document
        // stays edited.
        EXPECT_TRUE(document->isDocumentEdited()) << name;
    }
}

} // namespace
