/*
 * Tests the vertically centred text field cell, its contextual menu lookup through a table
 * delegate, and RVControlledView's hold on its controller. The geometry tests measure the cell's
 * one line of text by asking cellSizeForBounds for a very tall frame. They then build frames
 * around that height and compare rectangles exactly. The menu tests use a fixture table with one
 * 150-wide column and a delegate that records what it is asked. The last test drops the only
 * strong reference to a controller and checks that the view stops returning it.
 */
#include "widgets/RSVerticallyCenteredTextFieldCell.h"
#include "widgets/RSContextualMenuTableDelegate.h"
#include "widgets/RVControlledView.h"

#include "platform/ui/Event.h"
#include "platform/ui/FieldEditor.h"
#include "platform/ui/Menu.h"
#include "platform/ui/TableColumn.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewDelegate.h"

#include <gtest/gtest.h>

namespace {

using pf::Ref;

Ref<RSVerticallyCenteredTextFieldCell> makeCell()
{
    auto cell = std::make_shared<RSVerticallyCenteredTextFieldCell>(QStringLiteral("Layer 1"));
    return cell;
}

TEST(RSVerticallyCenteredTextFieldCell, CentresTheLineInTallerFramesOnly)
{
    auto cell = makeCell();
    // A bounds 1000 high leaves room for the whole line, so this height is the line's natural
    // height and frames below can be made exactly textHeight plus some extra.
    const double textHeight = cell->cellSizeForBounds(QRectF(0, 0, 200, 1000)).height();
    struct Case {
        double extra;
        double expectedOffset;
    };
    // Half of the extra height goes above the line and none of it is rounded: extra 10 moves y
    // from 30 to 35, extra 7 moves it to 33.5, and extra 0 leaves it at 30.
    for (const Case c : {Case{0, 0}, Case{10, 5}, Case{7, 3.5}}) {
        const QRectF frame(4, 30, 200, textHeight + c.extra);
        const QRectF rect = cell->drawingRectForBounds(frame);
        EXPECT_DOUBLE_EQ(rect.y(), 30 + c.expectedOffset) << c.extra;
        EXPECT_DOUBLE_EQ(rect.height(), textHeight) << c.extra;
        EXPECT_DOUBLE_EQ(rect.x(), 4);
    }
    // A frame lower than the text is not stretched or moved.
    const QRectF low(0, 0, 200, textHeight - 4);
    // A rectangle lower than the text is expected back exactly as given.
    EXPECT_EQ(cell->drawingRectForBounds(low), low);
}

// Records the frame the field editor is placed over.
class EditFrameRecorder : public RSVerticallyCenteredTextFieldCell {
public:
    using RSVerticallyCenteredTextFieldCell::RSVerticallyCenteredTextFieldCell;
    // Records the bounds the editor is laid over and what drawingRectForBounds makes of them at
    // that same moment, then returns the base result unchanged.
    QRectF titleRectForBounds(const QRectF& bounds) const override
    {
        editedFrames.append(bounds);
        drawingRects.append(drawingRectForBounds(bounds));
        return RSVerticallyCenteredTextFieldCell::titleRectForBounds(bounds);
    }
    // These are mutable because the override that fills them is const.
    mutable QList<QRectF> editedFrames;
    mutable QList<QRectF> drawingRects;
};

TEST(RSVerticallyCenteredTextFieldCell, EditingAndSelectingOpenOnTheCentredLineOnce)
{
    auto cell = std::make_shared<EditFrameRecorder>(QStringLiteral("Layer 1"));
    cell->setEditable(true);
    pf::View view(QRectF(0, 0, 200, 60));
    pf::FieldEditor editor(&view);
    const double textHeight = cell->cellSizeForBounds(QRectF(0, 0, 200, 1000)).height();
    // The frame is 20 taller than the text, so the centred line starts at y 10.
    const QRectF frame(0, 0, 200, textHeight + 20);
    const QRectF centred(0, 10, 200, textHeight);
    // The calls run in this order: edit, end the edit, then select characters 0 to 3, so both ways
    // of opening the editor are recorded.
    cell->editWithFrame(frame, &view, &editor, nullptr, nullptr);
    cell->endEditing(editor);
    cell->selectWithFrame(frame, &view, &editor, nullptr, 0, 3);
    // The loop below would pass without checking anything if no frame had been recorded.
    ASSERT_FALSE(cell->editedFrames.isEmpty());
    for (int i = 0; i < cell->editedFrames.size(); ++i) {
        // The bounds handed to titleRectForBounds are expected to be centred already.
        EXPECT_EQ(cell->editedFrames[i], centred) << i;
        // While the editor opens, the rectangle is not centred a second time.
        EXPECT_EQ(cell->drawingRects[i], centred) << i;
    }
    // Outside editing the frame is centred as usual.
    EXPECT_EQ(cell->drawingRectForBounds(frame), centred);
}

class MenuDelegate
    : public pf::TableViewDelegate
    , public RSContextualMenuTableDelegate {
public:
    Ref<pf::Menu> contextualMenuForTableView(pf::TableView&, pf::TableColumn* column, int row) override
    {
        askedColumn = column;
        askedRow = row;
        ++calls;
        return menu;
    }
    Ref<pf::Menu> menu = std::make_shared<pf::Menu>(QStringLiteral("Row"));
    // Both fields start at values a call would overwrite, so a test can tell a null column that
    // was really passed from one that was never set.
    pf::TableColumn* askedColumn = reinterpret_cast<pf::TableColumn*>(1);
    int askedRow = -2;
    int calls = 0;
};

// The table is 300 wide but its only column is 150 wide, so part of the table lies outside every
// column.
class ContextualMenu : public ::testing::Test {
protected:
    void SetUp() override
    {
        table.setFrame(QRectF(0, 0, 300, 200));
        column = std::make_shared<pf::TableColumn>(QStringLiteral("name"));
        column->setWidth(150);
        table.addTableColumn(column);
    }
    pf::TableView table;
    Ref<pf::TableColumn> column;
    MenuDelegate delegate;
    pf::Event click;
};

TEST_F(ContextualMenu, AsksTheDelegateForTheRowAndColumnUnderTheCellsCentre)
{
    table.setDelegate(&delegate);
    auto cell = makeCell();
    // The delegate is expected to get the row found at the centre of this cell frame.
    const QRectF frame = table.frameOfCellAtColumn(0, 0);
    EXPECT_EQ(cell->menuForEvent(click, frame, &table), delegate.menu);
    EXPECT_EQ(delegate.askedColumn, column.get());
    EXPECT_EQ(delegate.askedRow, table.rowAtPoint(frame.center()));
}

TEST_F(ContextualMenu, OutsideEveryColumnPassesNoColumn)
{
    table.setDelegate(&delegate);
    auto cell = makeCell();
    // x 400 is past the 150-wide column and the 300-wide table, so no column is passed, yet the
    // delegate's menu still comes back.
    EXPECT_EQ(cell->menuForEvent(click, QRectF(400, 0, 80, 17), &table), delegate.menu);
    EXPECT_EQ(delegate.askedColumn, nullptr);
}

TEST_F(ContextualMenu, NoMenuWithoutSuchADelegateOrOutsideATable)
{
    // A plain delegate lacks the contextual-menu interface and a plain View is no table; in
    // neither case is a menu returned.
    pf::TableViewDelegate plain;
    table.setDelegate(&plain);
    auto cell = makeCell();
    EXPECT_EQ(cell->menuForEvent(click, QRectF(0, 0, 100, 17), &table), nullptr);
    pf::View view;
    EXPECT_EQ(cell->menuForEvent(click, QRectF(0, 0, 100, 17), &view), nullptr);
    // A count of zero shows the recording delegate was never consulted in either case.
    EXPECT_EQ(delegate.calls, 0);
}

TEST(RVControlledView, ForgetsAControllerThatWentAway)
{
    RVControlledView view;
    auto controller = std::make_shared<pf::Object>();
    // After the only shared pointer is reset, controller() is expected to return null, so the view
    // keeps no strong reference.
    view.setController(controller);
    EXPECT_EQ(view.controller(), controller);
    controller.reset();
    EXPECT_EQ(view.controller(), nullptr);
}

} // namespace
