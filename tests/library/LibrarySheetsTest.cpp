/*
 * Exercises the library's modal panels against a real parent window: the Get Info panel, the rule
 * editor, the smart-category edit sheet and the sharing sheet. Each test fills the "Park"
 * collection and drives a controller through its fields and action methods as a user would. It
 * then checks both the widgets and the model objects behind them. A sheet opened with a begin call
 * on the shared parent is detached again by its OK, Cancel or Submit action. Several tests reuse
 * one controller across such cycles to show that the fields are refilled every time.
 */
#include "LibraryTestSupport.h"

#include "library/PWXLibraryCategory.h"
#include "library/PWXLibraryGetInfoController.h"
#include "library/PWXLibraryPredicateEditor.h"
#include "library/PWXLibrarySharingController.h"
#include "library/PWXLibrarySharingDelegate.h"
#include "library/PWXLibrarySmartCategory.h"
#include "library/PWXLibrarySmartCategoryEditController.h"
#include "library/PWXLibrarySmartCategoryEditDelegate.h"
#include "platform/ui/Sheet.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>

using namespace library_test;
using Op = PWXLibraryPredicate::Operator;

namespace {

// Adds a registered user collection and a visible parent window for sheets on top of the
// library-wide reset that LibraryTest does before and after each test.
class LibrarySheets : public LibraryTest {
protected:
    void SetUp() override
    {
        // The base SetUp runs first because it empties the registry and the user library folder;
        // initializing the registry after it starts from nothing.
        LibraryTest::SetUp();
        PWXLibrary::initializeRegistry();
        library = makeLibrary("Park");
        PWXLibrary::addLibraryToGroup(library, PWXLibraryGroup::kUserGroupName, false);
        // A shown, sized parent gives the sheets a real window to attach to;
        // pf::Sheet::attachedSheet is checked against it in several tests.
        parent = new QWidget;
        parent->resize(600, 400);
        parent->show();
    }
    void TearDown() override
    {
        // The parent goes before the base TearDown, so the window is destroyed while the registry
        // and user folder still hold this test's collection.
        delete parent;
        LibraryTest::TearDown();
    }
    // The collection every test adds its items and categories to, kept alive for the whole test.
    pf::Ref<PWXLibrary> library;
    // Owned by the fixture: created in SetUp, deleted in TearDown, nullptr outside them.
    QWidget* parent = nullptr;
};

// The three category names are added out of order. The expected text lists them with their digit
// runs compared as numbers, so "trees2" comes before "trees10", which plain string order would
// reverse. The names are joined by a comma and a line break.
TEST_F(LibrarySheets, GetInfoShowsOneItemAndListsItsOwnCategoriesInNaturalOrder)
{
    // namedMaster wraps a shape 20 wide and 10 high, which is where the "20.00 x 10.00 pt" size
    // below comes from.
    pf::Ref<PWXLibraryItem> oak = addObject(*library, namedMaster("Oak"));
    oak->setUserDescription("a broad tree");
    for (const char* name : {"trees10", "Trees", "trees2"})
        library->addCategoryWithName(name)->addItem(oak);
    // A panel with no content yet shows placeholders: "No Selection" for the name and "N/A" for
    // the size.
    auto info = std::make_shared<PWXLibraryGetInfoController>();
    EXPECT_EQ(info->nameField()->text(), "No Selection");
    EXPECT_EQ(info->fieldNamed("size")->text(), "N/A");

    info->setContent({oak});
    EXPECT_EQ(info->nameField()->text(), "Oak");
    EXPECT_EQ(info->descriptionField()->text(), "a broad tree");
    EXPECT_EQ(info->fieldNamed("kind")->text(), "Clip Art");
    EXPECT_EQ(info->fieldNamed("uid")->text(), oak->uniqueKey());
    EXPECT_EQ(info->fieldNamed("where")->text(), "Park");
    EXPECT_EQ(info->fieldNamed("size")->text(), "20.00 x 10.00 pt");
    // Only the three named categories appear; the collection's built-in ones are left out of the
    // list.
    EXPECT_EQ(info->fieldNamed("categories")->text(), "Trees,\ntrees2,\ntrees10") << "without All Items and the like";

    // The panel follows changes to the item it shows.
    oak->setName("Old Oak");
    // There is no setContent call between the rename and this check, so the name field updates
    // from the item's change alone.
    EXPECT_EQ(info->nameField()->text(), "Old Oak");

    // A second item of another kind switches the panel to multiple selection, where per-item
    // fields go blank: uid is empty and categories reads "N/A".
    pf::Ref<PWXLibraryItem> red = addObject(*library, namedStyle("Red"));
    info->setContent({oak, red});
    EXPECT_EQ(info->nameField()->text(), "<Multiple Selection>");
    EXPECT_EQ(info->fieldNamed("uid")->text(), "");
    EXPECT_EQ(info->fieldNamed("categories")->text(), "N/A");

    // Only the zero size is unknown: a flat item still shows its width.
    ASSERT_TRUE(oak->unload());
    // Each pair is a stored size and the text expected for it. A zero in one dimension still
    // prints, so "{20, 0}" gives "20.00 x 0.00 pt"; only "{0, 0}" turns into "N/A".
    const std::pair<const char*, const char*> sizes[] = {
        {"{20, 0}", "20.00 x 0.00 pt"}, {"{0, 7.5}", "0.00 x 7.50 pt"}, {"{0, 0}", "N/A"}};
    for (const auto& [stored, shown] : sizes) {
        oak->setInfoValue("original_size", QString::fromLatin1(stored));
        // setContent is called again for every value so the panel rereads the stored size.
        info->setContent({oak});
        EXPECT_EQ(info->fieldNamed("size")->text(), shown) << stored;
    }
}

// With three items in the panel, one description action writes the typed text to every one of
// them. A single item from a collection that refuses content changes makes the field read-only and
// the action do nothing.
TEST_F(LibrarySheets, GetInfoSetsTheDescriptionOfEveryItemButNeverInAFactoryCollection)
{
    QList<pf::Ref<PWXLibraryItem>> items;
    for (const char* name : {"One", "Two", "Three"})
        items.append(addObject(*library, namedStyle(name)));
    auto info = std::make_shared<PWXLibraryGetInfoController>();
    info->setContent(items);
    EXPECT_FALSE(info->descriptionField()->isReadOnly());
    info->descriptionField()->setText("shared words");
    // Typing alone changes only the field; the action is what writes the text to all three items.
    info->descriptionAction();
    for (const auto& item : items)
        EXPECT_EQ(item->userDescription(), "shared words");

    pf::Ref<PWXLibrary> factory = makeLibrary("Factory");
    pf::Ref<PWXLibraryItem> fixed = addObject(*factory, namedStyle("Fixed"));
    // Changes are turned off after the item was added, so the item exists but its collection no
    // longer allows edits.
    factory->setAllowsContentChanges(false);
    info->setContent({fixed});
    EXPECT_TRUE(info->descriptionField()->isReadOnly());
    info->descriptionField()->setText("typed anyway");
    // The action is called directly, going past the read-only field, and still leaves the
    // description empty.
    info->descriptionAction();
    EXPECT_EQ(fixed->userDescription(), "");
    // Mixing a writable item with the factory one is enough to make the field read-only again.
    info->setContent({items.first(), fixed});
    EXPECT_TRUE(info->descriptionField()->isReadOnly()) << "one factory item among them is enough";
}

// The four rules carry values of four types: a string (with the extra true flag), an integer, a
// boolean and a date. The editor must show all of them and rebuild an equal predicate.
TEST_F(LibrarySheets, PredicateEditorShowsAndBuildsEachKindOfRule)
{
    PWXLibraryPredicateEditor editor;
    const QDateTime when(QDate(2024, 5, 1), QTime(12, 0));
    auto predicate = std::make_shared<PWXLibraryPredicate>(
        PWXLibraryPredicate::Compound::And,
        QList<PWXLibraryPredicate::Comparison>{{"name", Op::Like, QString("Oak*"), true},
                                               {"classCode", Op::NotEqual, 2},
                                               {"locked", Op::Equal, false},
                                               {"creationDate", Op::Greater, when}});
    editor.setPredicate(predicate);
    EXPECT_EQ(editor.ruleCount(), 4);
    // Four rules give five rows, so the editor keeps one row beyond its rules.
    EXPECT_EQ(editor.numberOfRows(), 5);
    // If the rebuilt predicate differs, its format string is printed to show how.
    EXPECT_TRUE(editor.predicate()->isEqualToPredicate(*predicate))
        << editor.predicate()->predicateFormat().toStdString();

    // Changing a rule's property offers that property's comparisons and values.
    editor.keyPopUp(0)->setCurrentIndex(editor.keyPopUp(0)->findData("classCode"));
    EXPECT_NE(qobject_cast<QComboBox*>(editor.valueControl(0)), nullptr);
    EXPECT_EQ(editor.predicate()->comparisons().first().value, 1);

    // The last rule stays.
    for (int i = 0; i < 6; ++i)
        editor.removeRow(0);
    EXPECT_EQ(editor.ruleCount(), 1);
    // Setting no predicate still leaves one default rule, keyed on "name".
    editor.setPredicate(nullptr);
    EXPECT_EQ(editor.predicate()->comparisons().size(), 1);
    EXPECT_EQ(editor.predicate()->comparisons().first().key, "name");
}

// Rules that the editor builds from typed text match names with * and ? wildcards, ignoring case
// and accents, and keep that behaviour after being archived and read back.
TEST_F(LibrarySheets, TextRulesTakeWildcardsAndIgnoreCaseAndAccents)
{
    // The name mixes an accented é, capital letters and a two-digit number, so each case can test
    // one of these on its own.
    pf::Ref<PWXLibraryItem> item = addObject(*library, namedStyle("Café Road 12"));
    struct Case {
        Op op;
        const char* value;
        bool expected;
    };
    const Case cases[] = {
        {Op::Like, "cafe*", true},        {Op::Like, "*road ??", true}, {Op::Like, "*road ?", false},
        {Op::Like, "café road 12", true}, {Op::Like, "[c]afe*", false}, {Op::Contains, "CAFE", true},
        {Op::BeginsWith, "cafe", true},   {Op::EndsWith, "12", true},   {Op::Equal, "café road 12", false},
    };
    // The rules as the editor makes them from what the user chose and typed.
    PWXLibraryPredicateEditor editor;
    for (const Case& c : cases) {
        // Each case starts from a fresh one-rule predicate with an empty value, so only the typed
        // text shapes the rule.
        editor.setPredicate(PWXLibraryPredicate::comparison("name", c.op, QString()));
        // The value reaches the rule only through the line edit; editor.predicate() is read
        // afterwards.
        qobject_cast<QLineEdit*>(editor.valueControl(0))->setText(QString::fromUtf8(c.value));
        pf::Ref<PWXLibraryPredicate> rule = editor.predicate();
        ASSERT_EQ(rule->comparisons().size(), 1);
        EXPECT_EQ(rule->comparisons().first().op, c.op) << c.value;
        EXPECT_EQ(rule->evaluateWithItem(*item), c.expected) << c.value;
        // Kept with the category and read back, the rule still ignores accents.
        pf::Ref<PWXLibraryPredicate> read = PWXLibraryPredicate::predicateWithArchivedData(rule->archivedData());
        ASSERT_TRUE(read);
        EXPECT_EQ(read->evaluateWithItem(*item), c.expected) << c.value;
    }
    // A comparison not marked so (as older category files hold) tells accents apart.
    EXPECT_FALSE(PWXLibraryPredicate::comparison("name", Op::BeginsWith, "cafe")->evaluateWithItem(*item));
    EXPECT_TRUE(PWXLibraryPredicate::comparison("name", Op::BeginsWith, "CAFÉ")->evaluateWithItem(*item));
}

// Records, in order, each category the edit sheet reports as finished. Tests use it to check that
// OK reports once and Cancel never does.
struct RecordingEditDelegate : PWXLibrarySmartCategoryEditDelegate {
    QList<PWXLibrarySmartCategory*> finished;
    void smartCategoryEditorDidFinishEditingCategory(PWXLibrarySmartCategoryEditController*,
                                                     PWXLibrarySmartCategory* category) override
    {
        finished.append(category);
    }
};

// Ticking the limit box applies a limit of 10 to the category at once. Cancel puts back both the
// limit and the rule. OK keeps the typed limit and rule and tells the delegate.
TEST_F(LibrarySheets, SmartCategorySheetLimitsAtOnceAndCancelPutsTheLimitBack)
{
    // There are 14 matching items, so the default limit visibly cuts the category from 14 to 10.
    for (int i = 0; i < 14; ++i)
        addObject(*library, namedStyle(QStringLiteral("Path %1").arg(i)));
    auto smart = std::make_shared<PWXLibrarySmartCategory>("Paths");
    library->addCategory(smart);
    smart->setPredicate(PWXLibraryPredicate::comparison("name", Op::BeginsWith, "Path"));
    ASSERT_EQ(smart->allElements().size(), 14);

    auto sheet = std::make_shared<PWXLibrarySmartCategoryEditController>();
    RecordingEditDelegate delegate;
    sheet->beginSmartCategoryEdit(smart, parent, &delegate);
    // While the sheet is open, its window is the one attached to the parent.
    EXPECT_EQ(pf::Sheet::attachedSheet(parent), sheet->window());
    EXPECT_FALSE(sheet->limitCheckbox()->isChecked());
    sheet->limitCheckbox()->click();
    // The limit lands on the category itself before OK, which is why the element count already
    // drops.
    EXPECT_EQ(smart->countLimit(), 10u);
    EXPECT_EQ(smart->allElements().size(), 10) << "the category updates while the sheet is open";
    // A rule changed in the editor is not kept by Cancel.
    qobject_cast<QLineEdit*>(sheet->predicateEditor()->valueControl(0))->setText("Nothing");
    sheet->cancelAction();
    EXPECT_EQ(pf::Sheet::attachedSheet(parent), nullptr);
    // Cancel undoes the live limit back to 0 and leaves the stored rule value "Path" in place.
    EXPECT_EQ(smart->countLimit(), 0u);
    EXPECT_EQ(smart->predicate()->comparisons().first().value, "Path");
    EXPECT_TRUE(delegate.finished.isEmpty());

    // OK keeps the limit typed and the rules.
    sheet->beginSmartCategoryEdit(smart, parent, &delegate);
    sheet->limitCheckbox()->click();
    // Items "Path 0" to "Path 13" exist, so "Path 1" matches five of them (1, 10, 11, 12, 13), and
    // a limit of 3 cuts that to 3.
    sheet->limitField()->setValue(3);
    qobject_cast<QLineEdit*>(sheet->predicateEditor()->valueControl(0))->setText("Path 1");
    sheet->okAction();
    EXPECT_EQ(smart->countLimit(), 3u);
    EXPECT_EQ(smart->predicate()->comparisons().first().value, "Path 1");
    // Only OK reports, and exactly once, naming the edited category.
    EXPECT_EQ(delegate.finished, QList<PWXLibrarySmartCategory*>{smart.get()});
    EXPECT_EQ(smart->allElements().size(), 3);
    // Unticking takes the limit off.
    sheet->beginSmartCategoryEdit(smart, parent, &delegate);
    // Reopening fills the checkbox and field from the category's stored limit of 3.
    EXPECT_TRUE(sheet->limitCheckbox()->isChecked());
    EXPECT_EQ(sheet->limitField()->value(), 3);
    sheet->limitCheckbox()->click();
    sheet->okAction();
    EXPECT_EQ(smart->countLimit(), 0u);
}

// The sheet height follows the editor's row count: 4 rows give 150 and 3 rows give 125, a step of
// 25 per row.
TEST_F(LibrarySheets, SmartCategorySheetHeightFollowsTheRules)
{
    auto smart = std::make_shared<PWXLibrarySmartCategory>("Any");
    library->addCategory(smart);
    smart->setPredicate(std::make_shared<PWXLibraryPredicate>(
        PWXLibraryPredicate::Compound::Or,
        QList<PWXLibraryPredicate::Comparison>{{"name", Op::Contains, QString("a")},
                                               {"name", Op::Contains, QString("b")},
                                               {"name", Op::Contains, QString("c")}}));
    auto sheet = std::make_shared<PWXLibrarySmartCategoryEditController>();
    // No delegate is given here; the sheet still opens and resizes.
    sheet->beginSmartCategoryEdit(smart, parent, nullptr);
    // Three OR rules give four rows, one beyond the rules.
    EXPECT_EQ(sheet->predicateEditor()->numberOfRows(), 4);
    EXPECT_EQ(sheet->sheetHeightForRows(), 150);
    EXPECT_EQ(sheet->window()->height(), 150);
    // Adding rule "d" makes five rows; the two removals bring it back to three, which gives a
    // height of 125.
    sheet->predicateEditor()->addRowAfter(0, {"name", Op::Contains, QString("d")});
    sheet->predicateEditor()->removeRow(3); // tells the sheet
    sheet->predicateEditor()->removeRow(2);
    EXPECT_EQ(sheet->window()->height(), 125);
    // Cancel detaches the sheet before TearDown deletes the parent.
    sheet->cancelAction();
}

// A sharing delegate that always offers the one library it holds.
struct OneLibrary : PWXLibrarySharingDelegate {
    pf::Ref<PWXLibrary> library;
    pf::Ref<PWXLibrary> libraryToUpload() const override { return library; }
};

// The sharing sheet is filled from the library each time it opens. Cancel leaves the library
// untouched, while Submit writes the credit and description back and detaches the sheet.
TEST_F(LibrarySheets, SharingSheetKeepsCreditAndDescriptionOnlyWithOK)
{
    // Sharing is reported as unavailable here, yet the dialog can still be opened and driven.
    EXPECT_FALSE(PWXLibrarySharingController::sharingAvailable());
    library->setCreator("Ann");
    OneLibrary delegate;
    delegate.library = library;
    auto sheet = std::make_shared<PWXLibrarySharingController>();
    sheet->beginShareLibraryDialogWithParent(parent, &delegate);
    EXPECT_EQ(sheet->nameField()->text(), "Park");
    EXPECT_EQ(sheet->creditField()->text(), "Ann");
    sheet->creditField()->setText("Bea");
    sheet->descriptionField()->setText("Parks and paths");
    sheet->cancelAction();
    EXPECT_EQ(library->creator(), "Ann");
    EXPECT_EQ(library->userDescription(), "");

    // Opening the sheet again refills the credit from the library, so "Bea", typed before Cancel,
    // is gone.
    sheet->beginShareLibraryDialogWithParent(parent, &delegate);
    EXPECT_EQ(sheet->creditField()->text(), "Ann") << "filled afresh";
    sheet->creditField()->setText("Bea");
    sheet->descriptionField()->setText("Parks and paths");
    sheet->submitAction();
    EXPECT_EQ(library->creator(), "Bea");
    EXPECT_EQ(library->userDescription(), "Parks and paths");
    EXPECT_EQ(pf::Sheet::attachedSheet(parent), nullptr);
}

} // namespace
