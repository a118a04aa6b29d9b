// Text fields edited through the window's field editor: the delegate's begin, change and end
// messages, committing the focused field, formatters refusing text, and the action.
#include "platform/ui/TextField.h"
#include "platform/foundation/NumberFormatter.h"
#include "platform/ui/FieldEditor.h"
#include "tests/platform/ui/ControlTestSupport.h"

#include <gtest/gtest.h>

#include <QKeyEvent>

namespace {

// Each delegate message becomes one string in log, so a test checks the whole sequence with a
// single comparison. The change entry reads the editor's live text and the end entry reads the
// field's committed value, so the two together show when the text was committed.
class RecordingDelegate : public pf::TextFieldDelegate {
public:
    void controlTextDidBeginEditing(pf::TextField&) override { log.append(QStringLiteral("begin")); }
    void controlTextDidChange(pf::TextField& field) override
    {
        // Reads the editor's text rather than stringValue(), because the field's own value stays
        // unchanged until editing ends.
        log.append(QStringLiteral("change ") + field.currentEditor()->text());
    }
    void controlTextDidEndEditing(pf::TextField& field, pf::TextMovement movement) override
    {
        // The movement is logged as its integer so the log can be compared with plain strings. By
        // this point stringValue() already holds the committed text.
        log.append(QStringLiteral("end %1 %2").arg(int(movement)).arg(field.stringValue()));
    }
    QStringList log;
};

class TextFieldTest : public ::testing::Test {
protected:
    // Builds two fields in the test window. field has a frame, action, target and delegate; other
    // is only the place that Tab moves to and that the formatter test tries to move focus to.
    void SetUp() override
    {
        field = new pf::TextField(active.window.get());
        field->setFrame(QRectF(10, 10, 120, 22));
        field->setAction(QStringLiteral("takeValue:"));
        // The field itself is first responder while it edits, so the recorder is its target.
        field->setTarget(active.recorder);
        field->setDelegate(&delegate);
        field->show();
        other = new pf::TextField(active.window.get());
        other->setFrame(QRectF(10, 40, 120, 22));
        other->show();
        // Only the fields take part in tabbing.
        active.recorder->setFocusPolicy(Qt::ClickFocus);
    }

    // Members are destroyed in reverse order, so delegate goes before active, whose window is the
    // parent of field. Clearing the pointer first keeps the field from holding a dead delegate.
    void TearDown() override { field->setDelegate(nullptr); }

    // Sends one key press per character, with key code 0 and the character as text, so the editor
    // sees typed text and not a command key. ASSERT_TRUE in a void helper returns only from the
    // helper, not from the test.
    void type(const QString& text)
    {
        pf::FieldEditor* editor = field->currentEditor();
        ASSERT_TRUE(editor);
        for (QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(editor, &press);
        }
    }

    // Sends a key code with no text, as a command key such as Return, Tab or Backspace. The editor
    // is not checked, so callers must first make the field first responder.
    void key(Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QKeyEvent press(QEvent::KeyPress, k, modifiers);
        QApplication::sendEvent(field->currentEditor(), &press);
    }

    QWidget* window() { return active.window.get(); }

    quillory::test::ActiveWindow active;
    RecordingDelegate delegate;
    pf::TextField* field = nullptr;
    pf::TextField* other = nullptr;
};

TEST_F(TextFieldTest, DelegateHearsBeginChangeAndEnd)
{
    field->setStringValue(QStringLiteral("ab"));
    // Becoming first responder gives the field an editor, and the window's first responder is then
    // that editor, not the field.
    ASSERT_TRUE(pf::makeFirstResponder(window(), field));
    ASSERT_TRUE(field->currentEditor());
    // Becoming first responder selects all the text: typing replaces it.
    EXPECT_EQ(field->currentEditor()->selectedText(), QStringLiteral("ab"));
    EXPECT_EQ(pf::firstResponder(window()), field->currentEditor());
    EXPECT_TRUE(delegate.log.isEmpty()); // editing begins with the first change
    // The first character replaces the selected "ab", so the changes read "x" and then "xy".
    // "begin" is logged just before the first change.
    type(QStringLiteral("xy"));
    // Return commits "xy" into the field, and the field's editor goes away.
    key(Qt::Key_Return);
    EXPECT_EQ(delegate.log,
              (QStringList{QStringLiteral("begin"), QStringLiteral("change x"), QStringLiteral("change xy"),
                           QStringLiteral("end 16 xy")}));
    EXPECT_EQ(field->stringValue(), QStringLiteral("xy"));
    EXPECT_EQ(field->currentEditor(), nullptr);
    // Return sends the action and leaves the field first responder.
    EXPECT_EQ(active.recorder->actions, QStringList{QStringLiteral("takeValue:")});
    EXPECT_EQ(pf::firstResponder(window()), field);
}

TEST_F(TextFieldTest, MakingTheWindowFirstResponderCommitsTheFocusedField)
{
    ASSERT_TRUE(pf::makeFirstResponder(window(), field));
    type(QStringLiteral("42"));
    // Empty because the field had no value when editing started.
    EXPECT_EQ(field->stringValue(), QString()); // not yet committed
    // Passing nullptr makes the window itself first responder, which ends editing. The end message
    // then carries movement 0, unlike Return or Tab.
    ASSERT_TRUE(pf::makeFirstResponder(window(), nullptr));
    EXPECT_EQ(field->stringValue(), QStringLiteral("42"));
    EXPECT_EQ(pf::firstResponder(window()), window());
    EXPECT_EQ(delegate.log.last(), QStringLiteral("end 0 42"));
    // Ending without Return sends no action unless asked to.
    EXPECT_TRUE(active.recorder->actions.isEmpty());

    field->setSendsActionOnEndEditing(true);
    ASSERT_TRUE(pf::makeFirstResponder(window(), field));
    type(QStringLiteral("7"));
    // With sendsActionOnEndEditing set, ending editing commits the text and also sends the action
    // once. intValue() parses the committed "7".
    EXPECT_TRUE(pf::FieldEditor::endEditingInWindow(window()));
    EXPECT_EQ(field->intValue(), 7);
    EXPECT_EQ(active.recorder->actions.size(), 1);
}

TEST_F(TextFieldTest, TextTheFormatterRejectsKeepsTheFieldEditing)
{
    auto formatter = std::make_shared<pf::NumberFormatter>();
    // With a maximum of 10, "99" fails validation. Both endEditingInWindow and the move to other
    // are refused, the editor keeps its text, and the field keeps 5. After Backspace the text is
    // "9", which is within range, so the commit succeeds.
    formatter->setMaximum(10.0);
    field->setFormatter(formatter);
    field->setDoubleValue(5);
    ASSERT_TRUE(pf::makeFirstResponder(window(), field));
    type(QStringLiteral("99"));
    EXPECT_FALSE(pf::FieldEditor::endEditingInWindow(window()));
    EXPECT_FALSE(pf::makeFirstResponder(window(), other));
    ASSERT_TRUE(field->currentEditor());
    EXPECT_EQ(field->currentEditor()->text(), QStringLiteral("99")); // nothing typed is lost
    EXPECT_DOUBLE_EQ(field->doubleValue(), 5);
    key(Qt::Key_Backspace);
    EXPECT_TRUE(pf::FieldEditor::endEditingInWindow(window()));
    EXPECT_DOUBLE_EQ(field->doubleValue(), 9);
}

TEST_F(TextFieldTest, TabCommitsAndMovesToTheNextField)
{
    ASSERT_TRUE(pf::makeFirstResponder(window(), field));
    type(QStringLiteral("a"));
    // Tab commits the text and logs its own movement value. Editing then passes to other, and
    // forWindow shows that other now holds the window's one editor.
    key(Qt::Key_Tab);
    EXPECT_EQ(field->stringValue(), QStringLiteral("a"));
    EXPECT_EQ(delegate.log.last(), QStringLiteral("end 17 a"));
    EXPECT_TRUE(other->currentEditor());
    EXPECT_EQ(pf::FieldEditor::forWindow(window()), other->currentEditor()); // one editor per window
}

TEST_F(TextFieldTest, LabelsAreNeitherEditedNorSelected)
{
    // A label refuses first responder and has no editor. After setEditable(true) and show(),
    // selectText() starts editing on it.
    auto* label = pf::TextField::label(QStringLiteral("Name:"), window());
    EXPECT_FALSE(label->acceptsFirstResponder());
    EXPECT_FALSE(pf::makeFirstResponder(window(), label));
    EXPECT_EQ(label->currentEditor(), nullptr);
    // Made editable at run time it edits.
    label->setEditable(true);
    label->show();
    label->selectText();
    EXPECT_TRUE(label->currentEditor());
}

} // namespace
