/*
 * Checks the dash editor sheet and its drawing view: how the pair count reshapes the pattern,
 * where drag handles are laid out, how drags set lengths and phase, how OK, Cancel and
 * registration act on the stroke and on the saved dashes, and how the sheet works from the
 * keyboard with undo. Registered dashes are held by PWStrokeDash itself, so the fixture clears
 * them before and after each test. Pane tests show a style with one stroke, take the stroke pane
 * as the first subcontroller and open the editor from it.
 */
#include "tests/styleeditor/StyleEditorTestSupport.h"
#include "tests/support/TestSupport.h"

#include "styleeditor/RVDashEditView.h"
#include "styleeditor/RVDashEditor.h"
#include "styleeditor/VNQLStyleEditSub_PWStroke.h"

#include "frameworks/penwork/styles/PWStroke.h"
#include "platform/ui/MenuItem.h"

#include "platform/foundation/NotificationCenter.h"

#include <QApplication>
#include <QFileInfo>
#include <QKeyEvent>
#include <QTest>

using namespace style_test;
using pf::Ref;

namespace {

// Counts every change the editor reports and keeps the dash it last reported, and counts
// registrations, so a test can tell which actions reached the delegate.
struct RecordingDelegate : RVDashEditorDelegate {
    void dashDidChange(RVDashEditor& editor) override
    {
        ++changes;
        last = editor.dash();
    }
    void dashEditorDidRegisterDash(RVDashEditor&, const Ref<PWStrokeDash>&) override { ++registered; }
    int changes = 0;
    int registered = 0;
    Ref<PWStrokeDash> last;
};

class DashEditorTest : public StyleEditorTest {
protected:
    void SetUp() override
    {
        StyleEditorTest::SetUp();
        // Cleared on both sides so each test's registered-dash counts start from none and leave
        // none behind.
        PWStrokeDash::removeAllRegisteredDashes();
    }
    void TearDown() override
    {
        PWStrokeDash::removeAllRegisteredDashes();
        StyleEditorTest::TearDown();
    }
};

} // namespace

TEST_F(DashEditorTest, PairCountKeepsTheFirstPairAndFillsNewElementsWithOne)
{
    RVDashEditor editor;
    editor.setDash(PWStrokeDash::dashWithPattern({4, 2}, 2));
    // Pattern 4, 2 is one pair; six elements keep 4, 2 and fill the four new ones with 1, and
    // three pairs show as column 2, counting from 0.
    editor.setDashCount(6);
    EXPECT_EQ(editor.dash()->pattern(), (QList<double>{4, 2, 1, 1, 1, 1}));
    EXPECT_EQ(editor.countMatrix()->selectedColumn(), 2);
    EXPECT_TRUE(editor.patternField(5)->isEnabled());
    // Back to one pair, fields 2 to 7 are disabled and emptied.
    editor.setDashCount(2);
    EXPECT_EQ(editor.dash()->pattern(), (QList<double>{4, 2}));
    for (int i = 2; i < 8; ++i) {
        EXPECT_FALSE(editor.patternField(i)->isEnabled()) << i;
        EXPECT_TRUE(editor.patternField(i)->stringValue().isEmpty()) << i;
    }
    // 6 is 4 + 2, the length of one repeat of the pattern.
    EXPECT_DOUBLE_EQ(editor.phaseSlider()->maxValue(), 6);
}

TEST_F(DashEditorTest, HandlesSitAtElementEndsAndStackWhenTheyMeet)
{
    RVDashEditView view;
    view.setFrame(QRectF(0, 0, 300, 40));
    auto dash = PWStrokeDash::dashWithPattern({10, 5, 30, 2}, 4);
    // Not scaled to line width, so each length is drawn in points as it stands.
    dash->setScalesToLineWidth(false);
    view.setDash(dash);
    view.calcHandles();
    const double b = view.baseline();
    EXPECT_DOUBLE_EQ(b, 10);
    const QList<QRectF> handles = view.handles();
    ASSERT_EQ(handles.size(), 4);
    // The line starts 8 in: element 0 ends at 8 + 10 = 18, and an 8-wide handle centred there
    // begins at 14, its top 15 below the baseline.
    EXPECT_EQ(handles[0], QRectF(14, b + 15, 8, 8));
    // 5 points on, it would overlap the first: it moves away from the line by 8 + 1, which
    // would take it past the bottom edge (40), so it stops at the edge.
    EXPECT_EQ(handles[1], QRectF(19, 32, 8, 8));
    // Element 2 ends at 8 + 10 + 5 + 30 = 53, so its handle starts at 49; element 3 ends 2 later
    // at 55, meets it and is stacked the same way as handle 1, at 51.
    EXPECT_EQ(handles[2], QRectF(49, b + 15, 8, 8));
    EXPECT_EQ(handles[3], QRectF(51, 32, 8, 8));
    // The phase handle is 5 × 10, at the line's start of 8 and 2 below the baseline.
    EXPECT_EQ(view.phaseHandle(), QRectF(8, b + 2, 5, 10));

    // Hit testing gives a handle's index, kPhaseHandle on the phase handle, or kNoHandle away from
    // them all.
    EXPECT_EQ(view.mouseInHandle(handles[2].center()), 2);
    EXPECT_EQ(view.mouseInHandle(view.phaseHandle().center()), RVDashEditView::kPhaseHandle);
    EXPECT_EQ(view.mouseInHandle(QPointF(200, 5)), RVDashEditView::kNoHandle);

    // With room below, the moved handle keeps one point clear of the one it met.
    view.setFrame(QRectF(0, 0, 300, 80));
    view.calcHandles();
    EXPECT_EQ(view.handles()[1], QRectF(19, view.baseline() + 15 + 8 + 1, 8, 8));
}

TEST_F(DashEditorTest, DraggingClampsLengthsAndPhaseAtZero)
{
    RVDashEditView view;
    view.setFrame(QRectF(0, 0, 300, 60));
    auto dash = PWStrokeDash::dashWithPattern({10, 5}, 2);
    // Scaled to a width of 2, each length is drawn twice as long, so element 0 spans 8 to 28.
    dash->setScalesToLineWidth(true);
    view.setLineWidth(2);
    view.setDash(dash);
    view.setSelectedHandle(1);
    view.calcDashForPoint(QPointF(8 + 20 + 12, 0)); // start of element 1 is 8 + 10 x 2
    // The point is 40 − 28 = 12 past the start of element 1, which at width 2 is a length of 6.
    EXPECT_DOUBLE_EQ(dash->lengthAtIndex(1), 6);
    view.calcDashForPoint(QPointF(0, 0));
    // A point before the element's start gives 0, not a negative length.
    EXPECT_DOUBLE_EQ(dash->lengthAtIndex(1), 0);
    view.setSelectedHandle(RVDashEditView::kPhaseHandle);
    // Phase is measured from the line's start at 8 and halved for the width: x 2 would be −3 and
    // is clamped to 0, while x 18 gives (18 − 8) / 2 = 5.
    view.calcDashForPoint(QPointF(2, 0));
    EXPECT_DOUBLE_EQ(dash->phase(), 0);
    view.calcDashForPoint(QPointF(18, 0));
    EXPECT_DOUBLE_EQ(dash->phase(), 5);
    // An invalid dash is drawn in red.
    dash->setDashPattern({0, 0}, 2);
    QImage image(300, 60, QImage::Format_ARGB32_Premultiplied);
    view.render(&image);
    EXPECT_EQ(view.lastStrokeColour().qColor(), QColor(Qt::red));
}

TEST_F(DashEditorTest, CancelGivesBackTheDashTheLineHadEvenNone)
{
    auto stroke = PWStroke::strokeWithWidth(2, pf::Color::black());
    // The stroke starts with no dash, so Cancel must give back none rather than an empty one.
    showStyle({stroke});
    auto* pane = dynamic_cast<VNQLStyleEditSub_PWStroke*>(editor->subcontrollers().value(0));
    ASSERT_TRUE(pane);

    pane->openDashEditor();
    RVDashEditor* dashes = pane->dashEditor();
    ASSERT_TRUE(dashes && dashes->isOpen());
    EXPECT_TRUE(dashes->dash()->isEqualToDash(PWStrokeDash::defaultDash().get())) << "edits start from the default";
    dashes->setDashCount(4);
    // dashValueAction pushes the sheet's dash to the stroke, which then has one.
    dashes->dashValueAction({});
    ASSERT_TRUE(stroke->dash());
    dashes->cancel({});
    EXPECT_EQ(stroke->dash(), nullptr) << "a line without a dash keeps none";

    auto original = PWStrokeDash::dashWithPattern({3, 3}, 2);
    stroke->setDash(original);
    pane->openDashEditor();
    // Every edit gives the stroke a new dash, so the drawing follows each one.
    int redraws = 0;
    // Counts style-change notifications for the shown style; the observer is removed again before
    // Cancel, while redraws still exists.
    const quint64 token = pf::NotificationCenter::defaultCenter().addObserver(
        kPWStyleDidChangeNotification, editor->style().get(), [&redraws](const pf::Notification&) { ++redraws; });
    for (double mark : {7.0, 9.0}) {
        const int before = redraws;
        dashes->patternField(0)->setDoubleValue(mark);
        dashes->dashValueAction({});
        ASSERT_TRUE(stroke->dash());
        EXPECT_DOUBLE_EQ(stroke->dash()->lengthAtIndex(0), mark);
        EXPECT_NE(stroke->dash(), dashes->dash());
        EXPECT_GT(redraws, before) << "the drawing is told of the edit to " << mark;
    }
    pf::NotificationCenter::defaultCenter().removeObserver(token);
    dashes->cancel({});
    // Cancel gives back a dash equal to the original, compared by value rather than by identity.
    EXPECT_TRUE(stroke->dash()->isEqualToDash(original.get()));

    pane->openDashEditor();
    dashes->patternField(0)->setDoubleValue(11);
    dashes->dashValueAction({});
    dashes->ok({});
    EXPECT_DOUBLE_EQ(stroke->dash()->lengthAtIndex(0), 11);
    // OK keeps the last value and leaves the stroke's dash no longer marked as being edited.
    EXPECT_FALSE(stroke->dash()->isBeingEdited());
}

TEST_F(DashEditorTest, SavingADashWritesTheFileAndReportsOnlyWhatWasSaved)
{
    RecordingDelegate delegate;
    RVDashEditor editor;
    editor.setDash(PWStrokeDash::dashWithPattern({8, 4}, 2));
    // Opened with no parent window, the sheet still reports to the delegate given here.
    editor.openDashEditorInParentWindow(nullptr, &delegate);
    editor.registerDashAction({});
    EXPECT_EQ(delegate.registered, 1);
    ASSERT_EQ(PWStrokeDash::registeredDashes().size(), 1);
    EXPECT_EQ(QFileInfo(RVDashEditor::savedDashesPath()).fileName(), QStringLiteral("Saved Dashes.dashes"));
    EXPECT_TRUE(QFileInfo::exists(RVDashEditor::savedDashesPath()));

    editor.registerDashAction({}); // equal to a saved one: nothing
    EXPECT_EQ(delegate.registered, 1);
    editor.dash()->setDashPattern({0, 0}, 2); // refused by the framework
    editor.registerDashAction({});
    EXPECT_EQ(delegate.registered, 1);
    EXPECT_EQ(PWStrokeDash::registeredDashes().size(), 1);
    editor.cancel({});

    PWStrokeDash::removeAllRegisteredDashes();
    // With the registry cleared, reading the file back gives the one dash saved before; neither
    // the repeat nor the invalid dash added to it.
    ASSERT_TRUE(RVDashEditor::restoreSavedDashes());
    EXPECT_EQ(PWStrokeDash::registeredDashes().size(), 1);
}

TEST_F(DashEditorTest, RegisteringFromAPaneSelectsTheNewMenuItem)
{
    auto stroke = PWStroke::strokeWithWidth(2, pf::Color::black());
    stroke->setDash(PWStrokeDash::dashWithPattern({5, 1}, 2));
    showStyle({stroke});
    auto* pane = dynamic_cast<VNQLStyleEditSub_PWStroke*>(editor->subcontrollers().value(0));
    ASSERT_TRUE(pane);
    // A dash not among the registered ones shows as the custom item; once registered from the open
    // sheet, the pop-up moves to the registered item.
    EXPECT_EQ(pane->dashPopUp()->selectedItem()->tag(), VNQLStyleEditSub_PWStroke::kCustomDashTag);
    pane->openDashEditor();
    pane->dashEditor()->registerDashAction({});
    EXPECT_EQ(pane->dashPopUp()->selectedItem()->tag(), VNQLStyleEditSub_PWStroke::kRegisteredDashTag);
    pane->dashEditor()->ok({});
}

namespace {
// Types into the field being edited, as the keyboard does.
void typeKeys(pf::TextField* field, const QString& text)
{
    // Sends one key press per character to the field's editor; when the field is not being edited,
    // the ASSERT ends only this helper, not the calling test.
    pf::FieldEditor* editor = field ? field->currentEditor() : nullptr;
    ASSERT_TRUE(editor);
    for (QChar c : text) {
        // Key code 0 with the character as text, so only the text says what was typed.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(editor, &press);
    }
}
// One press of a key such as Tab, sent to the field's editor while the field is being edited.
void pressKey(pf::TextField* field, Qt::Key key)
{
    pf::FieldEditor* editor = field ? field->currentEditor() : nullptr;
    ASSERT_TRUE(editor);
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(editor, &press);
}
} // namespace

TEST_F(DashEditorTest, TypedValuesCountOnTabAndOnOKAndOnlyNumbersAreTaken)
{
    auto stroke = PWStroke::strokeWithWidth(2, pf::Color::black());
    stroke->setDash(PWStrokeDash::dashWithPattern({5, 5}, 2));
    showStyle({stroke});
    auto* pane = dynamic_cast<VNQLStyleEditSub_PWStroke*>(editor->subcontrollers().value(0));
    ASSERT_TRUE(pane);

    // Mark 12, Tab, Space 4, Tab, OK.
    pane->openDashEditor();
    RVDashEditor* dashes = pane->dashEditor();
    ASSERT_TRUE(dashes && dashes->isOpen());
    // The text is selected first, so the typed 12 replaces the old 5.
    dashes->patternField(0)->selectText();
    typeKeys(dashes->patternField(0), QStringLiteral("12"));
    pressKey(dashes->patternField(0), Qt::Key_Tab);
    ASSERT_TRUE(dashes->patternField(1)->currentEditor()) << "Tab goes from the mark to its space";
    typeKeys(dashes->patternField(1), QStringLiteral("4"));
    pressKey(dashes->patternField(1), Qt::Key_Tab);
    dashes->ok({});
    ASSERT_TRUE(stroke->dash());
    EXPECT_EQ(stroke->dash()->pattern(), (QList<double>{12, 4}));

    // OK while a field is still being edited takes what it holds.
    pane->openDashEditor();
    dashes->patternField(1)->selectText();
    typeKeys(dashes->patternField(1), QStringLiteral("7.5"));
    // OK with 7.5 still in the field's editor takes it without a Tab.
    dashes->ok({});
    EXPECT_EQ(stroke->dash()->pattern(), (QList<double>{12, 7.5}));

    // Words and negative lengths are refused: the field goes back and the dash keeps its value.
    pane->openDashEditor();
    // After each refused entry and a Tab, field 0 is back at 12, and OK then keeps 12, 7.5.
    for (const char* typed : {"abc", "-3", "4mm5"}) {
        dashes->patternField(0)->selectText();
        typeKeys(dashes->patternField(0), QString::fromLatin1(typed));
        pressKey(dashes->patternField(0), Qt::Key_Tab);
        EXPECT_DOUBLE_EQ(dashes->patternField(0)->doubleValue(), 12) << typed;
    }
    dashes->ok({});
    EXPECT_EQ(stroke->dash()->pattern(), (QList<double>{12, 7.5}));
}

TEST_F(DashEditorTest, ThePairButtonsShowTheirWholeNumbers)
{
    RVDashEditor editor;
    editor.window()->show();
    // processEvents lets the shown sheet lay out before the cell frames are read; each of the four
    // cells must lie between 0 and the matrix's width.
    QCoreApplication::processEvents();
    pf::Matrix* pairs = editor.countMatrix();
    ASSERT_EQ(pairs->numberOfColumns(), 4);
    for (int column = 0; column < 4; ++column) {
        const QRectF cell = pairs->cellFrameAtRow(0, column);
        EXPECT_LE(cell.right(), pairs->width()) << "pair button " << column + 1 << " ends past the control";
        EXPECT_GE(cell.left(), 0.0);
    }
    editor.window()->hide();
}

// The sheet from the keyboard: Tab and Shift+Tab walk every field in use, in pattern order
// and round again; the first value typed counts; Escape is Cancel and leaves the line and the
// undo history as they were; Return is OK and makes one undo step of the whole edit.
TEST_F(DashEditorTest, TheSheetWorksFromTheKeyboardAndIsOneUndoStep)
{
    auto stroke = PWStroke::strokeWithWidth(2, pf::Color::black());
    // Four elements, so the fields in use are 0 to 3 and Tab wraps from 3 to 0.
    stroke->setDash(PWStrokeDash::dashWithPattern({5, 5, 2, 3}, 4));
    showStyle({stroke});
    auto* pane = dynamic_cast<VNQLStyleEditSub_PWStroke*>(editor->subcontrollers().value(0));
    ASSERT_TRUE(pane);
    settle();
    // The history is emptied after settle, so the counts below measure only what the sheet does.
    undo().removeAllActions();

    pane->openDashEditor();
    RVDashEditor* dashes = pane->dashEditor();
    ASSERT_TRUE(dashes && dashes->isOpen());
    QWidget* sheet = dashes->window();
    // The sheet must be the active window for focusWidget to lie inside it, which is where the key
    // clicks go.
    QApplication::setActiveWindow(sheet);
    ASSERT_TRUE(quillory::test::waitUntil([&] { return QApplication::activeWindow() == sheet; }));

    // The sheet opens in the first field, its text selected: what is typed replaces it.
    ASSERT_TRUE(quillory::test::waitUntil([&] { return dashes->patternField(0)->currentEditor() != nullptr; }));
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("8"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_DOUBLE_EQ(dashes->patternField(0)->doubleValue(), 8.0) << "the first value typed stays";
    // Tab takes the value, and the stroke shows it at once, before OK.
    EXPECT_EQ(stroke->dash()->pattern(), (QList<double>{8, 5, 2, 3}));
    EXPECT_TRUE(dashes->patternField(1)->currentEditor());

    // On round the fields in use, one key after the other.
    struct Step {
        Qt::Key key;
        int to;
    };
    // From field 1: Tab to 2, to 3 and round to 0, then Shift+Tab back to 3, 2 and 1.
    for (const Step& step : {Step{Qt::Key_Tab, 2}, Step{Qt::Key_Tab, 3}, Step{Qt::Key_Tab, 0}, Step{Qt::Key_Backtab, 3},
                             Step{Qt::Key_Backtab, 2}, Step{Qt::Key_Backtab, 1}}) {
        SCOPED_TRACE(testing::Message() << "key " << step.key << " to " << step.to);
        QTest::keyClick(QApplication::focusWidget(), step.key);
        ASSERT_TRUE(dashes->patternField(step.to)->currentEditor());
    }
    // One more Shift+Tab from field 1 lands on field 0 for the next part.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);

    // Mark 9, Tab: the line shows it at once; Escape puts everything back.
    ASSERT_TRUE(dashes->patternField(0)->currentEditor());
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("9"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_DOUBLE_EQ(dashes->patternField(0)->doubleValue(), 9.0);
    ASSERT_TRUE(stroke->dash());
    EXPECT_EQ(stroke->dash()->pattern(), (QList<double>{9, 5, 2, 3}));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(dashes->isOpen()) << "Escape is Cancel";
    // Escape gives back the pattern from before the sheet opened: 5 first, not even the 8 taken
    // earlier.
    EXPECT_EQ(stroke->dash()->pattern(), (QList<double>{5, 5, 2, 3}));
    settle();
    // settle first, so that any undo step still queued would be counted.
    EXPECT_EQ(undo().numberOfUndoActions(), 0) << qPrintable(undo().dumpState());

    // Words typed and not yet taken, then Escape: no refusal, and nothing changed.
    pane->openDashEditor();
    QApplication::setActiveWindow(sheet);
    ASSERT_TRUE(quillory::test::waitUntil([&] { return QApplication::activeWindow() == sheet; }));
    ASSERT_TRUE(quillory::test::waitUntil([&] { return dashes->patternField(0)->currentEditor() != nullptr; }));
    // abc stays in the editor, never taken by a Tab.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("abc"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(dashes->isOpen()) << "Escape is Cancel, whatever the field holds";
    // Cancel does not check the field's text, so no refusal is set.
    EXPECT_TRUE(dashes->patternField(0)->refusal().isEmpty()) << qPrintable(dashes->patternField(0)->refusal());
    EXPECT_EQ(stroke->dash()->pattern(), (QList<double>{5, 5, 2, 3}));
    settle();
    EXPECT_EQ(undo().numberOfUndoActions(), 0) << qPrintable(undo().dumpState());

    // Space 7 and Return, still in the field: OK with the 7.
    pane->openDashEditor();
    QApplication::setActiveWindow(sheet);
    ASSERT_TRUE(quillory::test::waitUntil([&] { return QApplication::activeWindow() == sheet; }));
    // Tab from field 0, its value untouched, to field 1.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_TRUE(dashes->patternField(1)->currentEditor());
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("7"));
    // Return with 7 still in the editor is OK and takes it.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_FALSE(dashes->isOpen()) << "Return is OK";
    EXPECT_EQ(stroke->dash()->pattern(), (QList<double>{5, 7, 2, 3}));
    settle();
    // The whole edit is a single named undo step; undoing it puts field 1 back to 5.
    ASSERT_EQ(undo().numberOfUndoActions(), 1) << qPrintable(undo().dumpState());
    EXPECT_FALSE(undo().undoActionName().isEmpty());
    undo().undo();
    EXPECT_EQ(stroke->dash()->pattern(), (QList<double>{5, 5, 2, 3}));
}
