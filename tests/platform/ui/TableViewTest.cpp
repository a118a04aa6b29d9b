// Cell-based tables: rows from the data source, selection by the user through the delegate,
// reloading chosen cells, cells prepared by the delegate and drawn, editing in place with the
// field editor, check boxes clicked in any row, sorting by header, geometry, context clicks,
// tool tips, drag images, row splices and destruction.
#include "platform/ui/TableView.h"
#include "platform/foundation/SortDescriptor.h"
#include "platform/graphics/Image.h"
#include "platform/ui/ButtonCell.h"
#include "platform/ui/FieldEditor.h"
#include "platform/ui/Menu.h"
#include "platform/ui/Pasteboard.h"
#include "platform/ui/TableHeaderView.h"
#include "platform/ui/TableItemModel.h"
#include "platform/ui/TableTreeWidget.h"
#include "platform/ui/TableViewDelegate.h"
#include "tests/platform/ui/ControlTestSupport.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDrag>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>

using namespace pf;

namespace {

// A text cell that notes what it drew: the text, whether its font was italic, and where.
class RecordingCell : public TextFieldCell {
public:
    // A record of one draw call, taken from the prepared cell at the time it draws.
    struct Drawn {
        QString text;
        bool italic;
        QRectF frame;
    };
    // This is held by shared pointer, so copies made by copyCell append to the same list and the
    // test can read every draw through the column's own cell.
    std::shared_ptr<QList<Drawn>> drawn = std::make_shared<QList<Drawn>>();

    // Copies keep the RecordingCell type, so prepared cells are still RecordingCells and still
    // record what they draw.
    Ref<Cell> copyCell() const override { return std::make_shared<RecordingCell>(*this); }
    void drawInteriorWithFrame(const QRectF& frame, View* view) override
    {
        // The font is read here, after willDisplayCell has changed the prepared copy, so the
        // italic flag shows that copy's font.
        drawn->append({stringValue(), font().italic(), frame});
        TextFieldCell::drawInteriorWithFrame(frame, view);
    }
};

// Rows serves as both data source and delegate, with counters that show which callbacks the table
// made.
class Rows
    : public TableViewDataSource
    , public TableViewDelegate {
public:
    QStringList names{"alpha", "beta", "gamma", "delta"};
    QList<bool> done{false, true, false, false};
    // -1 refuses no row, because row numbers start at 0.
    int refused = -1;
    int asked = 0;
    bool gone = false; // set once the table should no longer ask
    // Each callback adds gone, which counts as 0 or 1, so this counts only the calls made after
    // gone was set.
    int askedWhenGone = 0;
    int selectionChanges = 0;
    // Each sort change appends the descriptors that were in force before it.
    QList<QList<SortDescriptor>> sortChanges;
    Ref<Image> dragImage;

    // Counts the row count queries, so the test can show that row splices do not ask again.
    int countsAsked = 0;

    int numberOfRowsInTableView(TableView&) override
    {
        ++countsAsked;
        askedWhenGone += gone;
        return int(names.size());
    }
    // The "done" column gets 1 or 0 and "name" gets the name; any other column gets the name's
    // length, so "gamma" shows 5 under "size".
    QVariant objectValueForTableColumn(TableView&, TableColumn* column, int row) override
    {
        ++asked;
        askedWhenGone += gone;
        if (column->identifier() == "done")
            return done[row] ? 1 : 0;
        return column->identifier() == "name" ? QVariant(names[row]) : QVariant(int(names[row].size()));
    }
    // Only the "name" and "done" columns are written back; done becomes true only for the value 1.
    void setObjectValue(TableView&, const QVariant& value, TableColumn* column, int row) override
    {
        askedWhenGone += gone;
        if (column->identifier() == "name")
            names[row] = value.toString();
        if (column->identifier() == "done")
            done[row] = value.toInt() == 1;
    }
    // Only the name column has a tip, such as "gamma at 2"; every other column gets an empty
    // string.
    QString toolTipForCell(TableView&, Cell& cell, QRectF&, TableColumn* column, int row, QPointF) override
    {
        return column->identifier() == "name" ? QStringLiteral("%1 at %2").arg(cell.stringValue()).arg(row) : QString();
    }
    Ref<Image> customDragImage(TableView&, const IndexSet&) override { return dragImage; }
    // Each name is wrapped in a map under the key "name" so that pf::sort can apply the table's
    // descriptors by key; the names are then rebuilt in sorted order and the table is reloaded to
    // show them.
    void sortDescriptorsDidChange(TableView& table, const QList<SortDescriptor>& old) override
    {
        sortChanges << old;
        QVariantList list(names.begin(), names.end());
        QVariantList maps;
        for (const QVariant& name : list)
            maps << QVariantMap{{"name", name}};
        pf::sort(maps, table.sortDescriptors());
        names.clear();
        for (const QVariant& map : maps)
            names << map.toMap().value("name").toString();
        table.reloadData();
    }
    // A row equal to refused is rejected; every other row may be selected.
    bool shouldSelectRow(TableView&, int row) override { return row != refused; }
    void selectionDidChange(TableView&) override { ++selectionChanges; }
    // Only row 0's prepared cell is made italic; the test checks that the change stays with that
    // row.
    void willDisplayCell(TableView&, Cell& cell, TableColumn*, int row) override
    {
        askedWhenGone += gone;
        if (row == 0) {
            QFont font = cell.font();
            font.setItalic(true);
            cell.setFont(font);
        }
    }
};

// Each test gets a 300 by 200 window holding a table with a 120-wide sortable "name" column and a
// "size" column that takes the rest.
class TableFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        window.resize(300, 200);
        table = new TableView(&window);
        table->setFrame(QRectF(0, 0, 300, 200));
        auto name = TableColumn::make("name");
        name->setTitle("Name");
        name->setWidth(120);
        // Only "name" has a prototype, so sortByColumn on "size" does nothing.
        name->setSortDescriptorPrototype(SortDescriptor("name", true));
        table->addTableColumn(name);
        table->addTableColumn(TableColumn::make("size"));
        table->setAllowsMultipleSelection(true);
        table->setDataSource(&rows);
        table->setDelegate(&rows);
        window.show();
    }

    // Mouse events are sent to the rows widget's viewport, where Qt item views take them.
    QWidget* viewport() { return table->rowWidget()->viewport(); }
    // Where a row's first cell sits in the rows widget.
    QPoint pointInRow(int row)
    {
        // The centre of the row's first cell, in viewport coordinates.
        return table->rowWidget()->visualRect(table->rowWidget()->itemModel().indexForRow(row, 0)).center();
    }
    // The release reports NoButton as held, because the button is up by then.
    void click(int row, Qt::MouseButton button = Qt::LeftButton, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        const QPoint at = pointInRow(row);
        QMouseEvent press(QEvent::MouseButtonPress, at, viewport()->mapToGlobal(at), button, button, modifiers);
        QApplication::sendEvent(viewport(), &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, viewport()->mapToGlobal(at), button, Qt::NoButton,
                            modifiers);
        QApplication::sendEvent(viewport(), &release);
    }
    // Reads what the item model shows, not what the data source holds, so it shows whether a
    // reload reached the display.
    QString shownText(int row, int column)
    {
        return table->rowWidget()->itemModel().index(row, column).data().toString();
    }
    // A check box column whose cells send "takeValue:" to `target`.
    void addCheckBoxColumn(Reflective* target)
    {
        auto column = TableColumn::make("done");
        auto box = std::make_shared<ButtonCell>();
        box->setButtonType(ButtonType::Switch);
        box->setAction("takeValue:");
        box->setTarget(target);
        column->setDataCell(box);
        column->setWidth(40);
        table->addTableColumn(column);
    }
    // Table bounds are first mapped into the table widget's pixels through its transform, then
    // into the viewport.
    QPoint rowWidgetPoint(QPointF tablePoint)
    {
        return table->rowWidget()->viewport()->mapFrom(table,
                                                       table->boundsToWidgetTransform().map(tablePoint).toPoint());
    }

    // Declared first, so it is destroyed last, after the window has already deleted the table that
    // is its child.
    Rows rows; // outlives the table, which asks it until it goes
    QWidget window;
    TableView* table = nullptr;
};

} // namespace

TEST_F(TableFixture, ShowsTheDataSourceRowsAndReloadsAllOfThem)
{
    EXPECT_EQ(table->numberOfRows(), 4);
    EXPECT_EQ(shownText(2, 0), "gamma");
    EXPECT_EQ(shownText(2, 1), "5");
    rows.names << "epsilon";
    // The count stays at 4 after the data source grows, because the table asks again only on
    // reload.
    EXPECT_EQ(table->numberOfRows(), 4); // the rows stay as answered until reloaded
    table->reloadData();
    EXPECT_EQ(table->numberOfRows(), 5);
    EXPECT_EQ(shownText(4, 0), "epsilon");
}

TEST_F(TableFixture, UserSelectionAsksTheDelegateAndCodeSelectionDoesNot)
{
    click(1);
    EXPECT_EQ(table->selectedRowIndexes(), IndexSet(1));
    EXPECT_EQ(rows.selectionChanges, 1);

    rows.refused = 2;
    click(2);
    // shouldSelectRow returned false, so both the table and the rows widget keep the old selection
    // and no change is reported.
    EXPECT_EQ(table->selectedRowIndexes(), IndexSet(1)); // refused: the old selection stays
    EXPECT_EQ(rows.selectionChanges, 1);
    EXPECT_FALSE(table->rowWidget()->selectionModel()->isRowSelected(2, {}));

    // Multiple selection is on, so the control-click adds row 3 to the selection.
    click(3, Qt::LeftButton, Qt::ControlModifier);
    IndexSet both(1);
    both.add(3);
    EXPECT_EQ(table->selectedRowIndexes(), both);

    // Selecting from code does not ask shouldSelectRow, so the refused row 2 is selected; false
    // replaces the selection, as the result {2} shows.
    table->selectRowIndexes(IndexSet(2), false);
    EXPECT_EQ(table->selectedRowIndexes(), IndexSet(2));
    EXPECT_TRUE(table->rowWidget()->selectionModel()->isRowSelected(2, {}));
}

TEST_F(TableFixture, SelectionSurvivesReloadOnlyForRowsThatRemain)
{
    table->selectRowIndexes(IndexSet(3), false);
    // Row 3 no longer exists after the reload, so its selection is dropped; row 1 survives the
    // next reload.
    rows.names.removeLast();
    table->reloadData();
    EXPECT_TRUE(table->selectedRowIndexes().isEmpty());
    table->selectRowIndexes(IndexSet(1), false);
    table->reloadData();
    EXPECT_EQ(table->selectedRow(), 1);
}

TEST_F(TableFixture, ReloadingChosenRowsShowsTheirNewValuesOnly)
{
    rows.names[1] = "BETA";
    rows.names[2] = "GAMMA";
    int changedRow = -1;
    QObject::connect(&table->rowWidget()->itemModel(), &QAbstractItemModel::dataChanged,
                     [&](const QModelIndex& from, const QModelIndex&) { changedRow = from.row(); });
    // Only row 1, column 0 is reloaded, so the change to row 2 is not shown yet.
    table->reloadDataForRowIndexes(IndexSet(1), IndexSet(0));
    EXPECT_EQ(changedRow, 1);
    EXPECT_EQ(shownText(1, 0), "BETA");
}

TEST_F(TableFixture, EditingInPlaceUsesTheFieldEditorAndWritesBackThroughTheDataSource)
{
    table->editColumn(0, 2, true);
    FieldEditor* editor = table->currentEditor();
    ASSERT_NE(editor, nullptr);
    // The editor is the window's shared field editor, not one made for the table.
    EXPECT_EQ(editor, FieldEditor::forWindow(&window, false));
    EXPECT_EQ(editor->text(), "gamma");
    EXPECT_EQ(editor->selectedText(), "gamma") << "selecting edits the whole name, so typing replaces it";
    EXPECT_EQ(table->editedRow(), 2);
    // Over the cell's frame, in the table's coordinates.
    const QRectF shown = table->boundsToWidgetTransform().inverted().mapRect(QRectF(editor->geometry()));
    EXPECT_TRUE(table->frameOfCellAtColumn(0, 2).adjusted(-1, -1, 1, 1).contains(shown));
    editor->setText("renamed");
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    // Return commits the edit through setObjectValue, refreshes the shown text and closes the
    // editor.
    QApplication::sendEvent(editor, &enter);
    EXPECT_EQ(rows.names[2], "renamed");
    EXPECT_EQ(shownText(2, 0), "renamed");
    EXPECT_EQ(table->editedRow(), -1);
    EXPECT_EQ(table->currentEditor(), nullptr);

    // Escape drops what was typed.
    table->editColumn(0, 1, false);
    ASSERT_NE(table->currentEditor(), nullptr);
    table->currentEditor()->setText("dropped");
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // Escape closes the editor without calling setObjectValue, so the name stays "beta".
    QApplication::sendEvent(table->currentEditor(), &escape);
    EXPECT_EQ(rows.names[1], "beta");
    EXPECT_EQ(table->currentEditor(), nullptr);

    // A double click opens the editor on the clicked cell; editing another cell commits it.
    const QPoint at = pointInRow(3);
    // A press comes before the double click, in the order Qt sends them.
    QMouseEvent press(QEvent::MouseButtonPress, at, viewport()->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(viewport(), &press);
    QMouseEvent twice(QEvent::MouseButtonDblClick, at, viewport()->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(viewport(), &twice);
    ASSERT_NE(table->currentEditor(), nullptr);
    EXPECT_EQ(table->editedRow(), 3);
    table->currentEditor()->setText("last");
    // Starting an edit on another cell first commits "last" to row 3, then opens row 0.
    table->editColumn(0, 0, false);
    EXPECT_EQ(rows.names[3], "last");
    EXPECT_EQ(table->editedRow(), 0);
    // Ends the row 0 edit, so the next step starts with no editor open.
    table->abortEditing();

    // A column that is not editable opens no editor.
    table->tableColumnWithIdentifier("name")->setEditable(false);
    table->editColumn(0, 1, true);
    EXPECT_EQ(table->editedRow(), -1);
    EXPECT_EQ(table->currentEditor(), nullptr);
}

TEST_F(TableFixture, HeaderClicksSortByThePrototypeAndReverseOnTheSecondClick)
{
    TableColumn* name = table->tableColumnWithIdentifier("name");
    // The first sort has no earlier descriptors and sorts the names ascending, so gamma moves to
    // the last row.
    table->sortByColumn(name);
    ASSERT_EQ(rows.sortChanges.size(), 1);
    EXPECT_TRUE(rows.sortChanges[0].isEmpty());
    EXPECT_EQ(table->highlightedTableColumn(), name);
    EXPECT_EQ(rows.names, (QStringList{"alpha", "beta", "delta", "gamma"}));
    EXPECT_EQ(shownText(3, 0), "gamma");

    // A click on the header view's first header.
    TableHeaderView* header = table->headerView();
    ASSERT_NE(header, nullptr);
    // A second click on the same column reverses the order: the old descriptor was ascending, the
    // new one is descending, and gamma comes first.
    quillory::test::click(header, header->boundsToWidgetTransform().map(header->headerRectOfColumn(0).center()));
    ASSERT_EQ(rows.sortChanges.size(), 2);
    EXPECT_EQ(rows.sortChanges[1], (QList<SortDescriptor>{SortDescriptor("name", true)}));
    EXPECT_EQ(table->sortDescriptors(), (QList<SortDescriptor>{SortDescriptor("name", false)}));
    EXPECT_EQ(rows.names.first(), "gamma");

    // A column with no prototype does not sort.
    table->sortByColumn(table->tableColumnWithIdentifier("size"));
    EXPECT_EQ(rows.sortChanges.size(), 2);
}

TEST_F(TableFixture, DataCellsArePreparedByWillDisplayCellAndDrawnInTheirFrames)
{
    // The prepared cells are copies of this cell, and they share its record of draws.
    auto recording = std::make_shared<RecordingCell>();
    table->tableColumnWithIdentifier("name")->setDataCell(recording);
    Ref<Cell> first = table->preparedCellAtColumn(0, 0);
    ASSERT_NE(std::dynamic_pointer_cast<RecordingCell>(first), nullptr);
    EXPECT_EQ(first->stringValue(), "alpha");
    // willDisplayCell made the prepared copy for row 0 italic, while the column's own cell stays
    // plain.
    EXPECT_TRUE(first->font().italic());
    EXPECT_FALSE(recording->font().italic()); // the column's own cell is not changed

    // grab forces a paint, so every visible cell draws into the shared record.
    viewport()->grab();
    QList<RecordingCell::Drawn> drawn = *recording->drawn;
    // Returns the first draw of the given text, or an empty record if there was none.
    const auto find = [&](const QString& text) {
        for (const RecordingCell::Drawn& d : drawn) {
            if (d.text == text)
                return d;
        }
        return RecordingCell::Drawn{};
    };
    EXPECT_TRUE(find("alpha").italic);
    EXPECT_FALSE(find("beta").italic); // the change for row 0 stays with row 0
    EXPECT_EQ(find("gamma").frame, table->frameOfCellAtColumn(0, 2));
}

TEST_F(TableFixture, ToolTipsComeFromTheDelegatePerCell)
{
    EXPECT_EQ(table->toolTipForCellAt(table->frameOfCellAtColumn(0, 2).center()), "gamma at 2");
    EXPECT_EQ(table->toolTipForCellAt(table->frameOfCellAtColumn(1, 2).center()), "");
    // A point 5 below the last row hits no cell, so there is no tip.
    EXPECT_EQ(table->toolTipForCellAt(QPointF(10, table->rectOfRow(3).bottom() + 5)), "");
}

TEST_F(TableFixture, CheckBoxesToggleInAnyRowWithoutSelecting)
{
    // The check box cells send their action to this view, which records it.
    quillory::test::ActionRecorderView target;
    addCheckBoxColumn(&target);
    table->selectRowIndexes(IndexSet(0), false);
    // Reset to zero so that only the box click could count a selection change.
    rows.selectionChanges = 0;
    const QRectF box = table->frameOfCellAtColumn(2, 2);
    // Column 2 is the check box column added above; row 2's done starts false, and the click
    // writes 1 through setObjectValue.
    quillory::test::click(viewport(), rowWidgetPoint(box.center()));
    EXPECT_TRUE(rows.done[2]);
    EXPECT_EQ(table->selectedRowIndexes(), IndexSet(0));
    EXPECT_EQ(rows.selectionChanges, 0);
    EXPECT_EQ(target.actions, QStringList{"takeValue:"});
    // The prepared cell reads the stored 1 back as the On state.
    EXPECT_EQ(table->preparedCellAtColumn(2, 2)->state(), ControlState::On);

    // Released outside the box: nothing is written or sent.
    quillory::test::pressDragRelease(viewport(), rowWidgetPoint(box.center()),
                                     rowWidgetPoint(table->frameOfCellAtColumn(0, 3).center()));
    EXPECT_TRUE(rows.done[2]);
    EXPECT_EQ(target.actions.size(), 1);
    EXPECT_FALSE(table->isTrackingCell());
    // Nor when the release comes elsewhere with no move reported between.
    const QPoint outside = rowWidgetPoint(table->frameOfCellAtColumn(0, 2).center());
    // A press and a release with no move between them, checking that the release point is still
    // tested against the box.
    QMouseEvent press(QEvent::MouseButtonPress, rowWidgetPoint(box.center()), QPointF(), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(viewport(), &press);
    QMouseEvent release(QEvent::MouseButtonRelease, outside, QPointF(), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(viewport(), &release);
    EXPECT_TRUE(rows.done[2]);
    EXPECT_EQ(target.actions.size(), 1);

    // A disabled box is no box to click: the row is selected as usual.
    struct Disabling : Rows {
        void willDisplayCell(TableView&, Cell& cell, TableColumn* column, int) override
        {
            if (column->identifier() == "done")
                cell.setEnabled(false);
        }
    } disabling;
    table->setDelegate(&disabling);
    quillory::test::click(viewport(), rowWidgetPoint(table->frameOfCellAtColumn(2, 1).center()));
    // done[1] started true and stays true, so the disabled box was not toggled.
    EXPECT_TRUE(rows.done[1]);
    EXPECT_EQ(table->selectedRowIndexes(), IndexSet(1));
    // The fixture's delegate is put back, because disabling is destroyed at the end of this test
    // while the table lives on.
    table->setDelegate(&rows);
}

TEST_F(TableFixture, TheDelegatesDragImageIsDraggedCentredUnderThePointer)
{
    // Its destructor clears the hook even if an ASSERT leaves the test early, because the hook
    // refers to locals of this test.
    struct HookReset {
        ~HookReset() { DraggingSession::setExecHookForTesting({}); }
    } reset;
    // This data source declares one type on the pasteboard and reports success for the dragged
    // rows.
    struct Writing : Rows {
        bool writeRowsWithIndexes(TableView&, const IndexSet&, Pasteboard& pasteboard) override
        {
            pasteboard.declareTypes({"rows"});
            return true;
        }
    } writing;
    writing.dragImage = Image::withDrawing(
        QSizeF(30, 10), [](QPainter& p, const QSizeF& size) { p.fillRect(QRectF(QPointF(), size), Qt::red); });
    table->setDataSource(&writing);
    table->setDelegate(&writing);
    QSize dragged;
    QPoint hotSpot;
    // The hook is run in place of the real drag; it records the pixmap size and hot spot and
    // reports that nothing was dropped.
    DraggingSession::setExecHookForTesting([&](QDrag& drag, Qt::DropActions) {
        dragged = drag.pixmap().deviceIndependentSize().toSize();
        hotSpot = drag.hotSpot();
        return Qt::IgnoreAction;
    });
    table->setDraggingSourceOperationMask(DragOperationCopy, true);
    table->dragRows(IndexSet(1), Event());
    EXPECT_EQ(dragged, QSize(30, 10));
    // The hot spot (15, 5) is half of 30 by 10, so the image is centred under the pointer.
    EXPECT_EQ(hotSpot, QPoint(15, 5));
    table->setDataSource(&rows);
    table->setDelegate(&rows);
}

TEST_F(TableFixture, InsertedRemovedAndMovedRowsKeepTheSelectionOnTheSameRows)
{
    // range(1, 2) starts at row 1 and holds two rows, 1 and 2.
    table->selectRowIndexes(IndexSet::range(1, 2), false); // beta, gamma
    const int countsBefore = rows.countsAsked;
    // The data source changes first and the table is then told of the splice, so the two stay in
    // step.
    rows.names.insert(0, "zeta");
    table->insertRowsAtIndexes(IndexSet(0));
    // The insert at 0 pushes both selected rows down one, to 2 and 3.
    EXPECT_EQ(table->selectedRowIndexes(), IndexSet::range(2, 2));
    EXPECT_EQ(shownText(0, 0), "zeta");
    EXPECT_EQ(shownText(2, 0), "beta");

    rows.names.removeAt(2); // beta goes
    // Removing beta at row 2 drops its selection; gamma moves from 3 to 2 and stays selected.
    table->removeRowsAtIndexes(IndexSet(2));
    EXPECT_EQ(table->selectedRowIndexes(), IndexSet(2)); // gamma, one up
    EXPECT_EQ(shownText(2, 0), "gamma");

    rows.names.move(2, 0); // gamma first
    table->moveRowAtIndex(2, 0);
    EXPECT_EQ(table->selectedRowIndexes(), IndexSet(0));
    EXPECT_EQ(shownText(0, 0), "gamma");
    EXPECT_EQ(table->numberOfRows(), 4);
    // The cached rows were spliced, not asked for again.
    EXPECT_EQ(rows.countsAsked, countsBefore);
}

TEST_F(TableFixture, ATableBeingDestroyedAsksItsDataSourceNothing)
{
    // The window has to be active for the field editor to take focus.
    window.activateWindow();
    ASSERT_TRUE(quillory::test::waitUntil([this] { return QApplication::activeWindow() == &window; }));
    table->editColumn(0, 1, true);
    ASSERT_TRUE(table->currentEditor()->hasFocus());
    ASSERT_NE(table->currentEditor(), nullptr);
    table->currentEditor()->setText("typed");
    // Set before the delete, so any callback made during destruction is counted.
    rows.gone = true;
    delete table;
    // Cleared so the fixture holds no pointer to the deleted table.
    table = nullptr;
    EXPECT_EQ(rows.askedWhenGone, 0);
    // The typed text was not committed during destruction.
    EXPECT_EQ(rows.names[1], "beta");
}

TEST_F(TableFixture, RowGeometryFollowsTheRowHeightsAndColumns)
{
    table->setRowHeight(20);
    // With 20 per row, row 2 starts at y 40; column 1 starts at x 120 and is 180 wide.
    EXPECT_EQ(table->rectOfRow(2), QRectF(0, 40, 300, 20));
    EXPECT_EQ(table->frameOfCellAtColumn(1, 2), QRectF(120, 40, 180, 20));
    struct Case {
        QPointF point;
        int row;
        int column;
    };
    // Row 1 covers y 20 up to 40, so 39.9 is row 1 and 40 is row 2; the four rows end at 80, so y
    // 80 and y -1 hit no row, while the column is still found from x alone.
    const Case cases[] = {
        {{0, 0}, 0, 0},     {{119, 39.9}, 1, 0}, {{120, 40}, 2, 1},
        {{10, 79.9}, 3, 0}, {{10, 80}, -1, 0},   {{10, -1}, -1, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(table->rowAtPoint(c.point), c.row) << c.point.x() << "," << c.point.y();
        EXPECT_EQ(table->columnAtPoint(c.point), c.column) << c.point.x() << "," << c.point.y();
    }
    // The rows widget lays the rows out where the table says they are.
    const QRect shown = table->rowWidget()->visualRect(table->rowWidget()->itemModel().indexForRow(2, 0));
    EXPECT_EQ(shown.top(), 40);
    EXPECT_EQ(shown.height(), 20);
}

TEST_F(TableFixture, RightClickShowsTheMenuWithoutSelecting)
{
    table->selectRowIndexes(IndexSet(0), false);
    auto menu = Menu::make();
    menu->addItem("Do", "doIt:");
    table->setMenu(menu);
    click(2, Qt::RightButton);
    // A right click does not change the selection, but it sets clickedRow.
    EXPECT_EQ(table->selectedRowIndexes(), IndexSet(0));
    EXPECT_EQ(table->clickedRow(), 2);

    // The centre of row 3 is converted to window coordinates, which the event carries.
    const Event event =
        Event::mouseEvent(RightMouseDown, table->convertPointToView(table->rectOfRow(3).center(), nullptr), 0,
                          Event::now(), 0, 0, 1, 1.0);
    // menuForEvent returns the table's menu and records row 3 as clicked, again without selecting
    // it.
    EXPECT_EQ(table->menuForEvent(event), menu->qMenu());
    EXPECT_EQ(table->clickedRow(), 3);
    EXPECT_EQ(table->selectedRowIndexes(), IndexSet(0));
}

TEST_F(TableFixture, TheHeaderViewCanBeReplacedAndResizesColumnsByTheirEdges)
{
    TableHeaderView* header = table->headerView();
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(table->headerHeight(), TableHeaderView::kDefaultHeight);
    EXPECT_EQ(header->headerRectOfColumn(1), QRectF(120, 0, 180, TableHeaderView::kDefaultHeight));
    // Dragging the edge between the first two headers widens the first column.
    const QPointF edge(120, 8);
    quillory::test::pressDragRelease(header, header->boundsToWidgetTransform().map(edge),
                                     header->boundsToWidgetTransform().map(edge + QPointF(30, 0)));
    EXPECT_EQ(table->tableColumnWithIdentifier("name")->width(), 150);
    EXPECT_EQ(table->frameOfCellAtColumn(1, 0).left(), 150);
    EXPECT_TRUE(rows.sortChanges.isEmpty()); // resizing is no click

    // The QPointer becomes null when the old header is deleted, which shows that replacing the
    // header deletes it.
    QPointer<TableHeaderView> old = header;
    auto* tall = new TableHeaderView(QRectF(0, 0, 300, 40));
    table->setHeaderView(tall);
    EXPECT_TRUE(old.isNull());
    EXPECT_EQ(table->headerHeight(), 40);
    EXPECT_EQ(table->rowWidget()->geometry().top(), 40);
    // With the 40-high header, the rows widget and row 0 both start at y 40.
    EXPECT_EQ(table->boundsToWidgetTransform().map(table->rectOfRow(0).topLeft()).y(), 40); // rows start below it
    EXPECT_EQ(tall->tableView(), table);
    // With no header, the header height is 0 and the rows start at the top.
    table->setHeaderView(nullptr);
    EXPECT_EQ(table->headerHeight(), 0);
    EXPECT_EQ(table->rowWidget()->geometry().top(), 0);
}
