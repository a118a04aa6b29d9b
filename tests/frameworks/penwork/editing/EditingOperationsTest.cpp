/*
 * Tests the edit operations of PWLayerEditing, called here as E, on an object drawing layer: copy,
 * cut and paste through a pasteboard, duplicate, delete and select all, grouping, ungrouping and
 * flipping, conversion among shapes, paths, text and shape groups, stacking order, linear, polar
 * and parallel duplication, and splitting and joining paths. Each test builds objects through
 * EditingFixture, runs an operation through f.run, and checks the objects bottom first, the
 * selection and the undo stack, most of them undoing and redoing too. Several tests count how
 * often a group tells observers of a visual change, and require that count to stay fixed as the
 * number of members grows.
 */
#include "EditingTestSupport.h"

#include "frameworks/penwork/drawables/PWImageShape.h"
#include "frameworks/penwork/drawables/PWShapeGroup.h"
#include "frameworks/penwork/drawables/PWTextPath.h"
#include "frameworks/penwork/drawables/PWTextShape.h"
#include "frameworks/penwork/editing/PWLayerEditing.h"
#include "frameworks/penwork/styles/PWStyle.h"
#include "platform/ui/Pasteboard.h"
#include "tests/support/NotificationRecorder.h"

#include <QImage>

#include <tuple>

using editing_test::EditingFixture;
using editing_test::expectRect;
using editing_test::ObjectList;

namespace {

using E = PWLayerEditing;

// Each call names a new pasteboard from a counter and clears it, so no test reads what an earlier
// one copied. The static counter keeps the names distinct for the whole process.
pf::Ref<pf::Pasteboard> freshPasteboard()
{
    static int counter = 0;
    auto pasteboard = pf::Pasteboard::withName(QStringLiteral("editing-test-%1").arg(++counter));
    pasteboard->clearContents();
    return pasteboard;
}

// The logical bounds of the objects, in list order, so whole lists of placements can be compared
// at once.
QList<QRectF> boundsOf(const ObjectList& objects)
{
    QList<QRectF> out;
    for (const auto& object : objects)
        out.append(object->logicalBounds());
    return out;
}

// Pasteboard ----------------------------------------------------------------------------------------

TEST(EditingPasteboard, PasteOffsetsCopiesOverTheirOriginalsSelectsThemAndUndoes)
{
    EditingFixture f;
    auto a = f.shape(QRectF(0, 0, 10, 10));
    auto b = f.shape(QRectF(50, 0, 10, 10));
    auto pasteboard = freshPasteboard();
    // With nothing copied to the pasteboard, paste is neither offered nor done.
    EXPECT_FALSE(E::canPaste(*f.layer, pasteboard.get()));
    EXPECT_FALSE(f.run([&] { return E::paste(*f.layer, {}, std::nullopt, pasteboard.get()); }));

    // A default name copies the current selection, here a and b.
    ASSERT_TRUE(E::copy(*f.layer, {}, pasteboard.get()));
    EXPECT_TRUE(E::canPaste(*f.layer, pasteboard.get()));
    ASSERT_TRUE(f.run([&] { return E::paste(*f.layer, {}, std::nullopt, pasteboard.get()); }));
    ASSERT_EQ(f.objects().size(), 4);
    // Pasted over their originals, the copies step by (10, 10): a at (0, 0) gives (10, 10) and b
    // at (50, 0) gives (60, 10). They go on top and become the selection in their stacking order.
    expectRect(f.objects()[2]->logicalBounds(), QRectF(10, 10, 10, 10));
    expectRect(f.objects()[3]->logicalBounds(), QRectF(60, 10, 10, 10));
    EXPECT_EQ(f.selection(), (ObjectList{f.objects()[2], f.objects()[3]}));
    EXPECT_EQ(f.undo().undoActionName(), "Paste");

    // A second paste steps on past the first.
    ASSERT_TRUE(f.run([&] { return E::paste(*f.layer, {}, std::nullopt, pasteboard.get()); }));
    // The second paste would land on the first copies, so it steps once more, to (20, 20).
    expectRect(f.objects()[4]->logicalBounds(), QRectF(20, 20, 10, 10));

    // Two undos remove both pastes and give back the selection a and b. One redo brings back the
    // first paste with its two copies selected and the originals not.
    f.undo().undo();
    f.undo().undo();
    EXPECT_EQ(f.objects(), (ObjectList{a, b}));
    EXPECT_EQ(f.selection(), (ObjectList{a, b}));
    f.undo().redo();
    EXPECT_EQ(f.objects().size(), 4);
    EXPECT_EQ(f.selection().size(), 2);
    EXPECT_FALSE(f.layer->isSelectedObject(a.get()));
}

// A copy of a regular row pasted over it steps on only while all of it lies on what is there: one
// step puts the first copy on the second original, which is no reason to step again (a dense
// grid would be carried off the page).
TEST(EditingPasteboard, PasteStepsOnOnlyWhileAllCopiesLieOnOriginals)
{
    // The originals sit at (0, 0) and (10, 10). One 10-unit step puts the first copy on the second
    // original, but the second copy, at (20, 20), lies on nothing, so stepping stops there.
    EditingFixture f;
    f.shape(QRectF(0, 0, 10, 10));
    f.shape(QRectF(10, 10, 10, 10));
    auto pasteboard = freshPasteboard();
    ASSERT_TRUE(E::copy(*f.layer, {}, pasteboard.get()));
    ASSERT_TRUE(f.run([&] { return E::paste(*f.layer, {}, std::nullopt, pasteboard.get()); }));
    ASSERT_EQ(f.objects().size(), 4);
    expectRect(f.objects()[2]->logicalBounds(), QRectF(10, 10, 10, 10));
    expectRect(f.objects()[3]->logicalBounds(), QRectF(20, 20, 10, 10));
}

// Only a copy that would hide an object of the same outline steps on: a rectangle pasted over an
// ellipse of the same bounds stays where it was copied, an ellipse over its original steps on.
TEST(EditingPasteboard, PasteStepsOnOnlyOverTheSameOutline)
{
    const QRectF place(0, 0, 40, 20);
    // In the rectangle case the rectangle is copied and then deleted, so its copy lands over the
    // ellipse alone, whose outline differs, and stays at place. In the ellipse case the copy lands
    // on its own original and steps by 10.
    for (const bool copyTheEllipse : {false, true}) {
        SCOPED_TRACE(copyTheEllipse ? "ellipse over its original" : "rectangle over an ellipse");
        EditingFixture f;
        auto ellipse = PWDrawableShape::drawableShapeWithOvalInRect(place);
        f.layer->addObject(ellipse);
        auto rectangle = f.shape(place, false);
        // Exchanging the selection leaves only the chosen object selected. The rectangle was added
        // unselected.
        f.layer->exchangeSelectionWithObjectsFromArray({copyTheEllipse ? ellipse : rectangle});
        auto pasteboard = freshPasteboard();
        ASSERT_TRUE(E::copy(*f.layer, {}, pasteboard.get()));
        if (!copyTheEllipse)
            ASSERT_TRUE(f.run([&] { return E::deleteSelection(*f.layer, {}); }));
        ASSERT_TRUE(f.run([&] { return E::paste(*f.layer, {}, std::nullopt, pasteboard.get()); }));
        const auto pasted = f.objects().back();
        ASSERT_NE(pasted, ellipse);
        ASSERT_NE(pasted, rectangle);
        expectRect(pasted->logicalBounds(), copyTheEllipse ? QRectF(10, 10, 40, 20) : place);
    }
}

TEST(EditingPasteboard, PasteAtAPointCentresTheObjectsThere)
{
    EditingFixture f;
    f.shape(QRectF(0, 0, 10, 10));
    f.shape(QRectF(30, 0, 10, 20));
    auto pasteboard = freshPasteboard();
    ASSERT_TRUE(E::copy(*f.layer, {}, pasteboard.get()));
    // The two objects together span (0, 0) to (40, 20), centred at (20, 10); centred on (100, 100)
    // they span (80, 90, 40, 20). The given name becomes the undo action name.
    ASSERT_TRUE(f.run([&] { return E::paste(*f.layer, "Paste Here", QPointF(100, 100), pasteboard.get()); }));
    QRectF pasted = f.objects()[2]->logicalBounds().united(f.objects()[3]->logicalBounds());
    expectRect(pasted, QRectF(80, 90, 40, 20));
    EXPECT_EQ(f.undo().undoActionName(), "Paste Here");
}

TEST(EditingPasteboard, CutRemovesTheSelectionAndUndoBringsItBackSelected)
{
    EditingFixture f;
    auto keep = f.shape(QRectF(0, 0, 10, 10), false);
    auto cut = f.shape(QRectF(20, 0, 10, 10));
    auto pasteboard = freshPasteboard();
    // Only the selected object is cut, and the selection is left empty. One undo puts it back in
    // its place above keep, selected again.
    ASSERT_TRUE(f.run([&] { return E::cut(*f.layer, {}, pasteboard.get()); }));
    EXPECT_EQ(f.objects(), ObjectList{keep});
    EXPECT_TRUE(f.selection().isEmpty());
    EXPECT_EQ(f.undo().undoActionName(), "Cut");
    f.undo().undo();
    EXPECT_EQ(f.objects(), (ObjectList{keep, cut}));
    EXPECT_EQ(f.selection(), ObjectList{cut});
    // What was cut can be pasted back.
    ASSERT_TRUE(f.run([&] { return E::paste(*f.layer, {}, std::nullopt, pasteboard.get()); }));
    EXPECT_EQ(f.objects().size(), 3);
}

// Selection -----------------------------------------------------------------------------------------

TEST(EditingSelection, DuplicateDeleteAndSelectAll)
{
    EditingFixture f;
    auto a = f.shape(QRectF(0, 0, 10, 10));
    auto top = f.shape(QRectF(100, 0, 10, 10), false);
    auto hidden = f.shape(QRectF(200, 0, 10, 10), false);
    // The hidden shape is skipped by select all and so survives the delete below.
    hidden->setVisible(false);

    // The copy goes directly above its original, at index 1 below top and hidden, offset by (10,
    // 10), and becomes the whole selection.
    ASSERT_TRUE(f.run([&] { return E::duplicate(*f.layer, {}); }));
    ASSERT_EQ(f.objects().size(), 4);
    // Just above the original, offset, selected.
    auto copy = f.objects()[1];
    expectRect(copy->logicalBounds(), QRectF(10, 10, 10, 10));
    EXPECT_EQ(f.selection(), ObjectList{copy});
    f.undo().undo();
    EXPECT_EQ(f.objects(), (ObjectList{a, top, hidden}));
    EXPECT_EQ(f.selection(), ObjectList{a});

    const int steps = f.undo().numberOfUndoActions();
    ASSERT_TRUE(f.run([&] { return E::selectAll(*f.layer, {}); }));
    EXPECT_EQ(f.selection(), (ObjectList{a, top}));
    EXPECT_EQ(f.undo().numberOfUndoActions(), steps) << "selecting makes no undo step";
    // With every visible object already selected, select all has nothing to add.
    EXPECT_FALSE(E::canSelectAll(*f.layer));
    // Deleting removes a and top and leaves hidden. Undo puts both back in their places and
    // selects them again.
    ASSERT_TRUE(f.run([&] { return E::deleteSelection(*f.layer, {}); }));
    EXPECT_EQ(f.objects(), ObjectList{hidden});
    f.undo().undo();
    EXPECT_EQ(f.objects(), (ObjectList{a, top, hidden}));
    EXPECT_EQ(f.selection(), (ObjectList{a, top}));
}

TEST(EditingSelection, NothingSelectedRefusesEveryOperation)
{
    EditingFixture f;
    f.shape(QRectF(0, 0, 10, 10), false);
    auto locked = f.shape(QRectF(20, 0, 10, 10));
    locked->setLocked(true); // selected but not available
    // Each operation runs with only a locked object selected and must return false and leave both
    // objects. The name is streamed into each failure, and each copy gets its own fresh
    // pasteboard.
    const std::pair<const char*, std::function<bool()>> ops[] = {
        {"copy", [&] { return E::copy(*f.layer, {}, freshPasteboard().get()); }},
        {"duplicate", [&] { return E::duplicate(*f.layer, {}); }},
        {"delete", [&] { return E::deleteSelection(*f.layer, {}); }},
        {"group", [&] { return E::group(*f.layer, {}); }},
        {"ungroup", [&] { return E::ungroup(*f.layer, {}); }},
        {"flip", [&] { return E::flipHorizontal(*f.layer, {}); }},
        {"toPath", [&] { return E::convertToPath(*f.layer, {}); }},
        {"toShapeGroup", [&] { return E::convertToShapeGroup(*f.layer, {}); }},
        {"forward", [&] { return E::bringForward(*f.layer, {}); }},
        {"back", [&] { return E::sendToBack(*f.layer, {}); }},
        {"linear", [&] { return E::linearDuplicate(*f.layer, QSizeF(5, 5), 3, {}); }},
        {"autoPolar", [&] { return E::autoPolarDuplicate(*f.layer, QPointF(), {}); }},
        {"parallel", [&] { return E::makeParallelCopy(*f.layer, 5, 1, false, {}); }},
        {"split", [&] { return E::splitAtLength(*f.layer, 1, {}); }},
        {"join", [&] { return E::join(*f.layer, {}); }},
    };
    for (const auto& [name, op] : ops) {
        EXPECT_FALSE(f.run(op)) << name;
        EXPECT_EQ(f.objects().size(), 2) << name;
    }
    // The availability checks agree with the refusals above.
    EXPECT_FALSE(E::canCopy(*f.layer));
    EXPECT_FALSE(E::canDuplicate(*f.layer));
    EXPECT_FALSE(E::canDeleteSelection(*f.layer));
}

// Grouping and flipping -----------------------------------------------------------------------------

TEST(EditingGroup, GroupKeepsPlaceAndLookAndUngroupRestoresTheMembers)
{
    EditingFixture f;
    auto a = f.shape(QRectF(0, 0, 10, 10));
    auto between = f.shape(QRectF(100, 100, 5, 5), false);
    auto b = f.shape(QRectF(20, 30, 10, 20));
    auto top = f.shape(QRectF(200, 0, 5, 5), false);
    // The rotation is done before bBounds is taken, so the group's bounds are checked against the
    // rotated outline, within 1e-3.
    b->rotateByAngle(0.3);
    const QRectF bBounds = b->bounds();

    ASSERT_TRUE(E::canGroup(*f.layer));
    // The stack is a, between, b, top. The group takes the place of its top member b, so between
    // falls to index 0 and top stays above the group.
    ASSERT_TRUE(f.run([&] { return E::group(*f.layer, {}); }));
    ASSERT_EQ(f.objects().size(), 3);
    auto group = std::dynamic_pointer_cast<PWShapeGroup>(f.objects()[1]);
    ASSERT_TRUE(group);
    EXPECT_EQ(f.objects()[0], between);
    EXPECT_EQ(f.objects()[2], top);
    EXPECT_EQ(f.selection(), ObjectList{group});
    expectRect(group->bounds(), QRectF(a->bounds()).united(bBounds), 1e-3);

    // Ungrouping puts the members back in the group's place, in their own order and selected, and
    // b keeps its rotated bounds.
    ASSERT_TRUE(f.run([&] { return E::ungroup(*f.layer, {}); }));
    ASSERT_EQ(f.objects().size(), 4);
    EXPECT_EQ(f.objects()[1], a);
    EXPECT_EQ(f.objects()[2], b);
    EXPECT_EQ(f.selection(), (ObjectList{a, b}));
    expectRect(b->bounds(), bBounds, 1e-3);

    f.undo().undo(); // ungroup
    EXPECT_EQ(f.objects(), (ObjectList{between, group, top}));
    // Undoing the ungroup refills the same group object with both members.
    EXPECT_EQ(group->countOfMembers(), 2);
    EXPECT_EQ(f.selection(), ObjectList{group});
    f.undo().undo(); // group
    EXPECT_EQ(f.objects(), (ObjectList{a, between, b, top}));
    EXPECT_EQ(f.selection(), (ObjectList{a, b}));
    // Redo makes the grouping again, and the one selected object is a shape group.
    f.undo().redo();
    EXPECT_EQ(f.objects().size(), 3);
    EXPECT_EQ(f.selection().size(), 1);
    EXPECT_TRUE(f.selection().front()->isKindOf(PWShapeGroup::staticClass()));
}

namespace {
// Counts the changes it is told of.
class ChangeCounter : public pf::Object {
public:
    // Counts every call, whatever the key path, object, change or context.
    void observeValueForKeyPath(const QString&, pf::Reflective*, const QVariantMap&, void*) override { ++changes; }
    int changes = 0;
};
} // namespace

// Ungrouping a moved group of many members moves each member once and tells the group's
// container of the change once, not once a member (each telling measured the whole group).
TEST(EditingGroup, UngroupingAMovedGroupTellsOfItsChangeOnce)
{
    EditingFixture f;
    // A hundred 10-unit squares, 12 units apart along x, all selected.
    const int members = 100;
    for (int i = 0; i < members; ++i)
        f.shape(QRectF(i * 12, 0, 10, 10));
    ASSERT_TRUE(f.run([&] { return E::group(*f.layer, {}); }));
    auto group = std::dynamic_pointer_cast<PWShapeGroup>(f.objects().front());
    ASSERT_TRUE(group);
    // Moving the group after it was made means ungrouping must carry each member by (5, 7).
    group->moveBy(5, 7);
    ChangeCounter counter;
    // The counter observes only visual changes, and only while the ungroup runs.
    group->addObserver(&counter, PWDrawableObject::kVisualChangeKey);
    ASSERT_TRUE(f.run([&] { return E::ungroup(*f.layer, {}); }));
    group->removeObserver(&counter, PWDrawableObject::kVisualChangeKey);
    // At most two tellings for a hundred members.
    EXPECT_LE(counter.changes, 2);
    ASSERT_EQ(f.objects().size(), members);
    // The first member moves from (0, 0) to (5, 7), and the last from x = 99 × 12 = 1188 to 1193.
    expectRect(f.objects().front()->logicalBounds(), QRectF(5, 7, 10, 10), 1e-6);
    expectRect(f.objects().back()->logicalBounds(), QRectF((members - 1) * 12 + 5, 7, 10, 10), 1e-6);
}

// Undoing and redoing a grouping or an ungrouping tells of the group's change a fixed number of
// times, however many members come and go: told once a member (as each member's own edit was
// undone), each telling measured the whole group again, and 100,000 members took minutes.
TEST(EditingGroup, UndoAndRedoOfGroupingTellOfTheGroupsChangeAFixedNumberOfTimes)
{
    // How many visual changes the group tells of during each step, filled in by tell.
    struct Told {
        int group = 0;
        int ungroup = 0;
        int undoUngroup = 0;
        int redoUngroup = 0;
        int undoUngroupAgain = 0;
        int undoGroup = 0;
        int redoGroup = 0;
    };
    // Builds members alternating between lines (even i) and rotated shapes (odd i), records their
    // bounds, groups them and observes the group. It then counts the tellings for ungroup, its
    // undo, redo and undo again, and for undoing and redoing the grouping, checking the geometry
    // at each stage.
    const auto tell = [](int members, bool moved) {
        EditingFixture f;
        for (int i = 0; i < members; ++i) {
            if (i % 2)
                f.shape(QRectF(i * 12, 0, 10, 10))->rotateByAngle(0.25);
            else
                f.line(QPointF(i * 12, 0), QPointF(i * 12 + 10, 8));
        }
        const QList<QRectF> before = boundsOf(f.objects());
        Told told;
        ChangeCounter counter;
        pf::Ref<PWShapeGroup> group;
        // Zeroes the counter, runs the edit, and processes pending events so queued notifications
        // arrive before the count is stored.
        const auto count = [&](int& into, const std::function<void()>& edit) {
            counter.changes = 0;
            edit();
            QCoreApplication::processEvents();
            into = counter.changes;
        };
        EXPECT_TRUE(f.run([&] { return E::group(*f.layer, {}); }));
        group = std::dynamic_pointer_cast<PWShapeGroup>(f.objects().front());
        group->addObserver(&counter, PWDrawableObject::kVisualChangeKey);
        // Running the move through f.run makes it its own undo step, which is why a moved group
        // needs the extra, uncounted undo further down.
        if (moved)
            f.run([&] {
                group->moveBy(5, 7);
                return true;
            });
        count(told.ungroup, [&] { E::ungroup(*f.layer, {}); });
        const QPointF shift = moved ? QPointF(5, 7) : QPointF();
        expectRect(boundsOf(f.objects()).front(), before.front().translated(shift));
        // After undoing the ungroup, only the group is left on the layer.
        count(told.undoUngroup, [&] { f.undo().undo(); });
        EXPECT_EQ(f.objects(), ObjectList{group});
        // The members' own geometry is back, shown through the group's placement.
        const QList<QRectF> shown = boundsOf(group->members());
        EXPECT_EQ(shown.size(), before.size());
        // Stops at the shorter list so a size mismatch, already reported above, cannot index out
        // of range.
        for (qsizetype i = 0; i < std::min(shown.size(), before.size()); ++i)
            expectRect(shown[i], before[i].translated(shift), 1e-6);
        count(told.redoUngroup, [&] { f.undo().redo(); });
        expectRect(boundsOf(f.objects()).back(), before.back().translated(shift));
        count(told.undoUngroupAgain, [&] { f.undo().undo(); });
        if (moved)
            f.undo().undo();
        count(told.undoGroup, [&] { f.undo().undo(); });
        // With the grouping undone, the members are back at their first bounds with no shift, even
        // for a group that was moved.
        EXPECT_EQ(boundsOf(f.objects()), before);
        count(told.redoGroup, [&] { f.undo().redo(); });
        EXPECT_EQ(f.objects(), ObjectList{group});
        EXPECT_EQ(group->countOfMembers(), members);
        group->removeObserver(&counter, PWDrawableObject::kVisualChangeKey);
        return told;
    };
    // Each case is run for 40 and for 80 members. Every step must tell at most three times, and
    // equally often for both sizes, so the count does not grow with the number of members.
    for (const bool moved : {false, true}) {
        SCOPED_TRACE(moved ? "a moved group" : "a group where it was made");
        const Told some = tell(40, moved);
        const Told twice = tell(80, moved);
        for (const auto& [name, a, b] : {std::tuple{"ungroup", some.ungroup, twice.ungroup},
                                         {"undo ungroup", some.undoUngroup, twice.undoUngroup},
                                         {"redo ungroup", some.redoUngroup, twice.redoUngroup},
                                         {"undo ungroup again", some.undoUngroupAgain, twice.undoUngroupAgain},
                                         {"undo group", some.undoGroup, twice.undoGroup},
                                         {"redo group", some.redoGroup, twice.redoGroup}}) {
            EXPECT_LE(a, 3) << name;
            EXPECT_EQ(a, b) << name << ": told as often for twice the members";
        }
    }
}

// Several groups ungrouped at once: each group's members take its place, in their order, all
// are selected, and one undo brings every group back where it was.
TEST(EditingGroup, UngroupingSeveralGroupsPutsEachOnesMembersInItsPlace)
{
    EditingFixture f;
    QList<pf::Ref<PWDrawableShape>> shapes;
    for (int i = 0; i < 8; ++i)
        shapes << f.shape(QRectF(i * 20, 0, 10, 10), false);
    // Clears the selection, selects the shapes at the given indexes, and groups them. It returns
    // the new group, which grouping leaves as the only selected object.
    auto groupOf = [&](QList<int> indexes) {
        f.layer->exchangeSelectionWithObjectsFromArray({});
        ObjectList chosen;
        for (int i : indexes)
            chosen << shapes[i];
        f.layer->exchangeSelectionWithObjectsFromArray(chosen);
        EXPECT_TRUE(f.run([&] { return E::group(*f.layer, {}); }));
        return f.selection().front();
    };
    // Grouping 1 and 2, then 4, 5 and 6, leaves shapes 0, the first group, shape 3, the second
    // group and shape 7, as the next assertion checks.
    auto first = groupOf({1, 2});
    auto second = groupOf({4, 5, 6});
    const ObjectList grouped = f.objects();
    ASSERT_EQ(grouped, (ObjectList{shapes[0], first, shapes[3], second, shapes[7]}));
    // Both groups and the loose shape 3 between them are selected. Each group's members take its
    // place, and shape 3 stays selected between them.
    f.layer->exchangeSelectionWithObjectsFromArray({first, shapes[3], second});
    ASSERT_TRUE(f.run([&] { return E::ungroup(*f.layer, {}); }));
    EXPECT_EQ(f.objects(),
              (ObjectList{shapes[0], shapes[1], shapes[2], shapes[3], shapes[4], shapes[5], shapes[6], shapes[7]}));
    EXPECT_EQ(f.selection(), (ObjectList{shapes[1], shapes[2], shapes[3], shapes[4], shapes[5], shapes[6]}));
    // One undo brings both groups back where they were and gives back the earlier selection of
    // three.
    f.undo().undo();
    EXPECT_EQ(f.objects(), grouped);
    EXPECT_EQ(f.selection(), (ObjectList{first, shapes[3], second}));
}

TEST(EditingGroup, FlipMirrorsShapesPathsAndGroupsAboutTheSelectionCentre)
{
    EditingFixture f;
    auto left = f.shape(QRectF(0, 0, 10, 10));
    // Each point maps to x' = 100 - x. The square at 0..10 goes to 90..100, and the path's start
    // at x 90 goes to 10 and its end at x 100 goes to 0, with y still 20.
    auto path = f.line(QPointF(90, 0), QPointF(100, 20));
    // The selection spans x 0..100: its centre line is x = 50.
    ASSERT_TRUE(f.run([&] { return E::flipHorizontal(*f.layer, {}); }));
    expectRect(left->logicalBounds(), QRectF(90, 0, 10, 10));
    auto points = path->path();
    EXPECT_NEAR(points->firstPoint().x(), 10.0, 1e-9);
    EXPECT_NEAR(points->currentPoint().x(), 0.0, 1e-9);
    EXPECT_NEAR(points->currentPoint().y(), 20.0, 1e-9);
    // The flip is one undo step under its own name, and undoing it restores both objects.
    EXPECT_EQ(f.undo().undoActionName(), "Flip Horizontally");
    f.undo().undo();
    expectRect(left->logicalBounds(), QRectF(0, 0, 10, 10));
    EXPECT_NEAR(path->path()->firstPoint().x(), 90.0, 1e-9);

    // A rotated shape and a group mirror as a whole: a triangle-ish path inside a group.
    EditingFixture g;
    auto tri = g.line(QPointF(0, 0), QPointF(40, 10));
    auto box = g.shape(QRectF(0, 30, 10, 10));
    // A vertical flip mirrors the rotated box's angle from 0.4 to -0.4.
    box->rotateByAngle(0.4);
    const QRectF boxBefore = box->bounds();
    ASSERT_TRUE(g.run([&] { return E::group(*g.layer, {}); }));
    auto group = g.selection().front();
    const QRectF groupBefore = group->logicalBounds();
    ASSERT_TRUE(g.run([&] { return E::flipVertical(*g.layer, {}); }));
    // A group mirrored about its own centre line keeps the same bounds, within 1e-6.
    expectRect(group->logicalBounds(), groupBefore, 1e-6);
    ASSERT_TRUE(g.run([&] { return E::ungroup(*g.layer, {}); }));
    // Mirrored about the group's centre line y = c: the line's end goes from y 10 to 2c - 10.
    const double c = groupBefore.center().y();
    EXPECT_NEAR(tri->path()->currentPoint().y(), 2 * c - 10.0, 1e-6);
    // The box's centre is mirrored about the same line, from y to 2c - y.
    EXPECT_NEAR(box->bounds().center().y(), 2 * c - boxBefore.center().y(), 1e-3);
    EXPECT_NEAR(box->angle(), -0.4, 1e-9);
}

// Conversion ----------------------------------------------------------------------------------------

TEST(EditingConvert, ConversionsKeepPlaceStyleAndOutline)
{
    EditingFixture f;
    // A red fill; the style must survive each conversion.
    auto style = PWStyle::styleWithFillColour(pf::Color(1, 0, 0), pf::Color());
    auto below = f.shape(QRectF(-50, -50, 5, 5), false);
    // The oval sits between below and a third shape, so each conversion is checked to keep index
    // 1.
    auto shape = PWDrawableShape::drawableShapeWithOvalInRect(QRectF(0, 0, 40, 20), style);
    f.layer->addObject(shape);
    f.layer->addObjectToSelection(shape);
    f.shape(QRectF(100, 100, 5, 5), false);
    shape->setName("oval");

    ASSERT_TRUE(E::canConvertToPath(*f.layer));
    // The path keeps the oval's style, name, bounds and stacking place, and becomes the selection.
    ASSERT_TRUE(f.run([&] { return E::convertToPath(*f.layer, {}); }));
    auto path = f.objects()[1];
    EXPECT_EQ(&path->objClass(), &PWDrawablePath::staticClass());
    EXPECT_EQ(path->style(), style);
    EXPECT_EQ(path->name(), "oval");
    expectRect(path->logicalBounds(), QRectF(0, 0, 40, 20), 1e-3);
    EXPECT_EQ(f.selection(), ObjectList{path});
    EXPECT_FALSE(E::canConvertToPath(*f.layer)); // already a plain path

    // Converting back gives a plain shape with the same bounds in the same place.
    ASSERT_TRUE(f.run([&] { return E::convertToShape(*f.layer, {}); }));
    EXPECT_EQ(&f.objects()[1]->objClass(), &PWDrawableShape::staticClass());
    expectRect(f.objects()[1]->logicalBounds(), QRectF(0, 0, 40, 20), 1e-3);
    EXPECT_EQ(f.objects()[0], below);

    // Two undos give back the very same oval object, selected.
    f.undo().undo();
    f.undo().undo();
    EXPECT_EQ(f.objects()[1], shape);
    EXPECT_EQ(f.selection(), ObjectList{shape});
}

TEST(EditingConvert, SeparateRegionsBecomeAGroupOfShapesWithHolesKept)
{
    EditingFixture f;
    pf::BezierPath outline;
    // Three rectangles: a 30-unit square, a 10-unit square inside it, and a separate 10-unit
    // square at x 50.
    outline.appendRect(QRectF(0, 0, 30, 30));
    outline.appendRect(QRectF(10, 10, 10, 10)); // a hole of the first
    outline.appendRect(QRectF(50, 0, 10, 10));
    auto path = PWDrawablePath::drawablePathWithPath(outline);
    f.layer->addObject(path);
    f.layer->addObjectToSelection(path);
    auto single = f.shape(QRectF(100, 0, 10, 10), false);

    // The group takes the path's place, at index 0 below single.
    ASSERT_TRUE(f.run([&] { return E::convertToShapeGroup(*f.layer, {}); }));
    auto group = std::dynamic_pointer_cast<PWShapeGroup>(f.objects()[0]);
    ASSERT_TRUE(group);
    // The two regions are the square with its hole and the far square.
    ASSERT_EQ(group->countOfMembers(), 2);
    // The hole stays with its region: the region's centre is not filled.
    EXPECT_FALSE(group->members()[0]->renderingPath()->containsPoint(QPointF(15, 15)));
    EXPECT_TRUE(group->members()[0]->renderingPath()->containsPoint(QPointF(5, 5)));
    // Together the regions span x 0..60 and y 0..30.
    expectRect(group->logicalBounds(), QRectF(0, 0, 60, 30), 1e-3);

    // One region is not worth a group.
    f.layer->exchangeSelectionWithObjectsFromArray({single});
    // A single plain rectangle is one region, so conversion to a shape group is refused.
    EXPECT_FALSE(E::canConvertToShapeGroup(*f.layer));
}

TEST(EditingConvert, TextConvertsBetweenShapeAndPathAndToGlyphs)
{
    EditingFixture f;
    auto text = PWTextShape::textShapeWithRect(QRectF(0, 0, 120, 30), "Hello");
    f.layer->addObject(text);
    f.layer->addObjectToSelection(text);
    // An object that is already a text shape is not offered conversion to one.
    EXPECT_FALSE(E::canConvertToTextShape(*f.layer));
    ASSERT_TRUE(f.run([&] { return E::convertToTextPath(*f.layer, {}); }));
    auto textPath = std::dynamic_pointer_cast<PWTextPath>(f.objects()[0]);
    ASSERT_TRUE(textPath);
    EXPECT_EQ(textPath->text(), "Hello");
    // The text path's length equals the 120-unit width of the text shape's box.
    EXPECT_NEAR(textPath->length(), 120.0, 1e-6);

    ASSERT_TRUE(f.run([&] { return E::convertToTextShape(*f.layer, {}); }));
    auto back = std::dynamic_pointer_cast<PWTextShape>(f.objects()[0]);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->text(), "Hello");

    ASSERT_TRUE(f.run([&] { return E::convertToShapeGroup(*f.layer, {}); }));
    auto glyphs = std::dynamic_pointer_cast<PWShapeGroup>(f.objects()[0]);
    ASSERT_TRUE(glyphs);
    EXPECT_GE(glyphs->countOfMembers(), 5); // H, e, l, l, o
}

TEST(EditingConvert, AGroupConvertsItsMembersAndKeepsTheRest)
{
    EditingFixture f;
    // A group of a text shape and a box, named so the test can check that conversion keeps the
    // name.
    auto text = PWTextShape::textShapeWithRect(QRectF(0, 0, 120, 30), "Hello");
    auto box = PWDrawableShape::drawableShapeWithRect(QRectF(200, 0, 20, 20));
    auto group = PWShapeGroup::groupWithObjects({text, box});
    group->setName("Sign");
    f.layer->addObject(group);
    f.layer->addObjectToSelection(group);

    // The group allows conversion to a path or to a text path because one of its members converts.
    EXPECT_TRUE(E::canConvertToPath(*f.layer));
    EXPECT_TRUE(E::canConvertToTextPath(*f.layer));
    EXPECT_FALSE(E::canConvertToTextShape(*f.layer)); // no member is a text path
    EXPECT_FALSE(E::canConvertToShapeGroup(*f.layer)); // it is one already

    // Conversion makes a new group that keeps the name "Sign". The text member becomes a text
    // path, the box stays a shape at the same bounds, and the new group is selected.
    ASSERT_TRUE(f.run([&] { return E::convertToTextPath(*f.layer, "Convert To Text Path"); }));
    auto converted = std::dynamic_pointer_cast<PWShapeGroup>(f.objects()[0]);
    ASSERT_TRUE(converted);
    EXPECT_EQ(converted->name(), "Sign");
    ASSERT_EQ(converted->countOfMembers(), 2);
    EXPECT_TRUE(std::dynamic_pointer_cast<PWTextPath>(converted->members()[0]));
    EXPECT_TRUE(std::dynamic_pointer_cast<PWDrawableShape>(converted->members()[1]));
    expectRect(converted->members()[1]->logicalBounds(), QRectF(200, 0, 20, 20), 1e-3);
    EXPECT_EQ(f.selection(), ObjectList{converted});

    // Undo puts the original group back, and its text member is still a text shape.
    f.undo().undo();
    EXPECT_EQ(f.objects(), ObjectList{group});
    EXPECT_TRUE(std::dynamic_pointer_cast<PWTextShape>(group->members()[0]));

    // A group of nothing convertible offers nothing.
    auto image = QImage(4, 4, QImage::Format_ARGB32);
    image.fill(Qt::red);
    // A group holding only an image has no member that converts.
    auto pictures = PWShapeGroup::groupWithObjects({PWImageShape::imageShapeWithImage(image)});
    f.layer->addObject(pictures);
    f.layer->exchangeSelectionWithObjectsFromArray({pictures});
    EXPECT_FALSE(E::canConvertToPath(*f.layer));
}

TEST(EditingConvert, UnconvertibleObjectsAreRefused)
{
    EditingFixture f;
    QImage image(4, 4, QImage::Format_ARGB32);
    image.fill(Qt::red);
    // An image shape is refused by every conversion, and a refused run leaves the objects
    // unchanged.
    auto picture = PWImageShape::imageShapeWithImage(image);
    f.layer->addObject(picture);
    f.layer->addObjectToSelection(picture);
    EXPECT_FALSE(E::canConvertToPath(*f.layer));
    EXPECT_FALSE(E::canConvertToShape(*f.layer));
    EXPECT_FALSE(E::canConvertToShapeGroup(*f.layer));
    EXPECT_FALSE(E::canConvertToTextPath(*f.layer));
    EXPECT_FALSE(f.run([&] { return E::convertToPath(*f.layer, {}); }));
    EXPECT_EQ(f.objects(), ObjectList{picture});
    // Text made only of spaces gives no glyphs, so it converts neither to a shape group nor to a
    // shape.
    auto empty = PWTextShape::textShapeWithRect(QRectF(0, 0, 50, 20), "  ");
    f.layer->addObject(empty);
    f.layer->exchangeSelectionWithObjectsFromArray({empty});
    EXPECT_FALSE(E::canConvertToShapeGroup(*f.layer)); // no glyphs
    EXPECT_FALSE(E::canConvertToShape(*f.layer));
}

// Stacking order ------------------------------------------------------------------------------------

TEST(EditingArrange, StackingMovesAsTheArrangePaneMovesThem)
{
    // One stacking case: the operation, the selected and locked indexes among a..e, the order
    // expected afterwards, and whether the order changes.
    struct Case {
        const char* name;
        std::function<bool(PWObjectDrawingLayer&)> op;
        QList<int> selected; // indexes into a b c d e
        QString expected; // the order afterwards, bottom first
        bool changes;
        QList<int> locked = {}; // selected but held in place
    };
    // Objects a..e sit at indexes 0..4, bottom first. For example, in "forward apart" a steps
    // above b and d above e, giving "baced"; in "forward below a locked one" c is locked, so b
    // cannot pass it and nothing changes.
    const Case cases[] = {
        {"forward one", [](auto& l) { return E::bringForward(l, {}); }, {1}, "acbde", true},
        {"forward block", [](auto& l) { return E::bringForward(l, {}); }, {0, 1}, "cabde", true},
        {"forward at top", [](auto& l) { return E::bringForward(l, {}); }, {3, 4}, "abcde", false},
        {"forward apart", [](auto& l) { return E::bringForward(l, {}); }, {0, 3}, "baced", true},
        {"backward block", [](auto& l) { return E::sendBackward(l, {}); }, {2, 3}, "acdbe", true},
        {"backward at bottom", [](auto& l) { return E::sendBackward(l, {}); }, {0}, "abcde", false},
        {"to back", [](auto& l) { return E::sendToBack(l, {}); }, {1, 3, 4}, "bdeac", true},
        {"to back already", [](auto& l) { return E::sendToBack(l, {}); }, {0, 1}, "abcde", false},
        {"to front", [](auto& l) { return E::bringToFront(l, {}); }, {0, 2}, "bdeac", true},
        {"to front already", [](auto& l) { return E::bringToFront(l, {}); }, {4}, "abcde", false},
        // Everything selected: only what is locked stays, and blocks its neighbours' steps.
        {"to front all", [](auto& l) { return E::bringToFront(l, {}); }, {0, 1, 2, 3, 4}, "abcde", false},
        {"to front all but locked",
         [](auto& l) { return E::bringToFront(l, {}); },
         {0, 1, 2, 3, 4},
         "bacde",
         true,
         {1}},
        {"to back all but locked", [](auto& l) { return E::sendToBack(l, {}); }, {0, 1, 2, 3, 4}, "abced", true, {3}},
        {"backward all but locked",
         [](auto& l) { return E::sendBackward(l, {}); },
         {0, 1, 2, 3, 4},
         "abcde",
         false,
         {0}},
        {"backward beside a locked one", [](auto& l) { return E::sendBackward(l, {}); }, {2, 3}, "acbde", true, {3}},
        // A locked selected object is a wall: the one just below it stays below it.
        {"forward below a locked one", [](auto& l) { return E::bringForward(l, {}); }, {1, 2}, "abcde", false, {2}},
        {"forward below a locked one, others step",
         [](auto& l) { return E::bringForward(l, {}); },
         {0, 2, 3},
         "bacde",
         true,
         {3}},
    };
    // Each case gets a fresh fixture. Shape i is selected and locked as the case lists and is
    // named by the letter 'a' + i.
    for (const Case& c : cases) {
        EditingFixture f;
        QHash<const PWDrawableObject*, QChar> names;
        for (int i = 0; i < 5; ++i) {
            auto object = f.shape(QRectF(i * 20, 0, 10, 10), c.selected.contains(i));
            if (c.locked.contains(i))
                object->setLocked(true);
            names.insert(object.get(), QChar('a' + i));
        }
        // Reads the letters of the objects bottom first.
        const auto order = [&] {
            QString s;
            for (const auto& object : f.objects())
                s += names.value(object.get());
            return s;
        };
        // The same objects stay selected (listed in their new stacking order).
        const auto selected = [&] {
            QSet<const PWDrawableObject*> set;
            for (const auto& object : f.selection())
                set.insert(object.get());
            return set;
        };
        const auto selectedBefore = selected();
        // Records the layer's notifications during the operation, so a reorder can be counted.
        NotificationRecorder recorder(f.layer.get());
        EXPECT_EQ(f.run([&] { return c.op(*f.layer); }), c.changes) << c.name;
        EXPECT_EQ(order(), c.expected) << c.name;
        // However many objects move, the new order is one change.
        EXPECT_EQ(recorder.count(kPWLayerDidReorderObjects), c.changes ? 1 : 0) << c.name;
        EXPECT_EQ(selected(), selectedBefore) << c.name;
        // A changed order is one undo step: undo gives back "abcde" and redo gives the expected
        // order again.
        if (c.changes) {
            f.undo().undo();
            EXPECT_EQ(order(), "abcde") << c.name;
            f.undo().redo();
            EXPECT_EQ(order(), c.expected) << c.name;
        }
    }
}

// Duplication ---------------------------------------------------------------------------------------

TEST(EditingDuplicate, LinearPolarAndAutoPolarCopiesGoAboveTheOriginalsSelected)
{
    EditingFixture f;
    auto original = f.shape(QRectF(0, 0, 10, 10));
    auto top = f.shape(QRectF(300, 300, 10, 10), false);
    // Three copies stepped by (20, 0) from (0, 0) land at x 20, 40 and 60. They go above the
    // original and below top, and they are the selection.
    ASSERT_TRUE(f.run([&] { return E::linearDuplicate(*f.layer, QSizeF(20, 0), 3, {}); }));
    ASSERT_EQ(f.objects().size(), 5);
    EXPECT_EQ(f.objects()[0], original);
    EXPECT_EQ(f.objects()[4], top);
    EXPECT_EQ(boundsOf(f.selection()),
              (QList<QRectF>{QRectF(20, 0, 10, 10), QRectF(40, 0, 10, 10), QRectF(60, 0, 10, 10)}));
    EXPECT_EQ(f.undo().undoActionName(), "Linear Duplication");
    f.undo().undo();
    EXPECT_EQ(f.objects(), (ObjectList{original, top}));
    EXPECT_EQ(f.selection(), ObjectList{original});
    // A count of zero makes no copies and is refused.
    EXPECT_FALSE(f.run([&] { return E::linearDuplicate(*f.layer, QSizeF(20, 0), 0, {}); }));

    // Makes three copies about (5, 50), all selected; one undo removes them.
    ASSERT_TRUE(f.run([&] { return E::polarDuplicate(*f.layer, QPointF(5, 50), 3, 90, true, {}); }));
    EXPECT_EQ(f.selection().size(), 3);
    f.undo().undo();

    // Auto polar needs one object off the centre.
    f.layer->addObjectToSelection(top);
    // Auto polar duplication needs exactly one selected object; with top also selected, it is
    // refused.
    EXPECT_FALSE(E::canAutoPolarDuplicate(*f.layer));
    f.layer->removeObjectFromSelection(top);
    // With the original alone about (5, 100), it makes more than two copies, selects them, and
    // leaves the original unselected.
    ASSERT_TRUE(f.run([&] { return E::autoPolarDuplicate(*f.layer, QPointF(5, 100), {}); }));
    EXPECT_GT(f.selection().size(), 2);
    EXPECT_FALSE(f.layer->isSelectedObject(original.get()));
}

TEST(EditingDuplicate, ParallelCopiesStackByTheSignOfTheOffset)
{
    EditingFixture f;
    auto below = f.shape(QRectF(0, 100, 5, 5), false);
    auto path = f.line(QPointF(0, 0), QPointF(100, 0));
    auto above = f.shape(QRectF(0, 200, 5, 5), false);
    // The path runs along y = 0, so each copy's centre y is its distance from the path. With a
    // positive offset, the copies go above the path, the first at 10 and the second at 20.
    ASSERT_TRUE(f.run([&] { return E::makeParallelCopy(*f.layer, 10, 2, false, {}); }));
    ASSERT_EQ(f.objects().size(), 5);
    EXPECT_EQ(f.objects()[1], path);
    EXPECT_EQ(f.objects()[4], above);
    // The first copy nearest the original, at one offset; the second at two.
    const double first = std::abs(f.objects()[2]->logicalBounds().center().y());
    const double second = std::abs(f.objects()[3]->logicalBounds().center().y());
    EXPECT_NEAR(first, 10.0, 1e-6);
    EXPECT_NEAR(second, 20.0, 1e-6);
    EXPECT_EQ(f.selection(), (ObjectList{f.objects()[2], f.objects()[3]}));
    EXPECT_EQ(f.undo().undoActionName(), "Offset Copy");
    f.undo().undo();
    EXPECT_EQ(f.objects(), (ObjectList{below, path, above}));

    f.layer->exchangeSelectionWithObjectsFromArray({path});
    // With a negative offset, the copies go below the path, the last one lowest: index 1 lies at
    // 20 and index 2 at 10, with the path above them at index 3.
    ASSERT_TRUE(f.run([&] { return E::makeParallelCopy(*f.layer, -10, 2, false, {}); }));
    // Below the original, the last copy lowest.
    EXPECT_EQ(f.objects()[0], below);
    EXPECT_EQ(f.objects()[3], path);
    EXPECT_NEAR(std::abs(f.objects()[1]->logicalBounds().center().y()), 20.0, 1e-6);
    EXPECT_NEAR(std::abs(f.objects()[2]->logicalBounds().center().y()), 10.0, 1e-6);
}

// Paths ---------------------------------------------------------------------------------------------

TEST(EditingPaths, SplitCutsThePathInTwoInItsPlace)
{
    EditingFixture f;
    f.shape(QRectF(0, 100, 5, 5), false);
    auto path = f.line(QPointF(0, 0), QPointF(100, 0));
    // The path's two ends, a length past its end, a negative length and NaN are all refused, and
    // the path is left whole.
    for (double bad : {0.0, 100.0, 150.0, -1.0, std::nan("")})
        EXPECT_FALSE(f.run([&] { return E::splitAtLength(*f.layer, bad, {}); })) << bad;
    EXPECT_NEAR(path->length(), 100.0, 1e-9);
    EXPECT_EQ(f.objects().size(), 2);

    // Splitting at 40 gives paths of 40 and 60 in the original's place, both selected; undo gives
    // back the one 100-unit path, selected.
    ASSERT_TRUE(f.run([&] { return E::splitAtLength(*f.layer, 40, {}); }));
    ASSERT_EQ(f.objects().size(), 3);
    auto first = std::dynamic_pointer_cast<PWDrawablePath>(f.objects()[1]);
    auto second = std::dynamic_pointer_cast<PWDrawablePath>(f.objects()[2]);
    ASSERT_TRUE(first && second);
    EXPECT_NEAR(first->length(), 40.0, 1e-6);
    EXPECT_NEAR(second->length(), 60.0, 1e-6);
    EXPECT_EQ(f.selection(), (ObjectList{first, second}));
    f.undo().undo();
    EXPECT_EQ(f.objects()[1], path);
    EXPECT_NEAR(path->length(), 100.0, 1e-9);
    EXPECT_EQ(f.selection(), ObjectList{path});
}

TEST(EditingPaths, JoinMeetsTheNearestEndsWithinTheTolerance)
{
    EditingFixture f;
    auto style = PWStyle::styleWithFillColour(pf::Color(), pf::Color(0, 0, 1));
    // The lower path ends at (50, 0), and the upper one, drawn from (100, 0), ends at (53, 0): the
    // ends are 3 units apart.
    auto lower = f.line(QPointF(0, 0), QPointF(50, 0));
    lower->setStyle(style);
    // Drawn the other way: its end meets the lower path's end.
    auto upper = f.line(QPointF(100, 0), QPointF(53, 0));
    ASSERT_TRUE(E::canJoin(*f.layer));
    // A tolerance of 2 is less than the 3-unit gap, so the join is refused and both paths remain.
    EXPECT_FALSE(f.run([&] { return E::join(*f.layer, {}, 2.0); }));
    EXPECT_EQ(f.objects().size(), 2);

    // With the default tolerance the ends meet: the joined path keeps the lower path's style, runs
    // from (0, 0) to (100, 0), and is selected. Undo gives back both paths, selected.
    ASSERT_TRUE(f.run([&] { return E::join(*f.layer, {}); }));
    ASSERT_EQ(f.objects().size(), 1);
    auto joined = std::dynamic_pointer_cast<PWDrawablePath>(f.objects()[0]);
    ASSERT_TRUE(joined);
    EXPECT_EQ(joined->style(), style);
    EXPECT_NEAR(joined->length(), 100.0, 1e-6);
    EXPECT_EQ(joined->path()->firstPoint(), QPointF(0, 0));
    EXPECT_EQ(joined->path()->currentPoint(), QPointF(100, 0));
    EXPECT_EQ(f.selection(), ObjectList{joined});
    f.undo().undo();
    EXPECT_EQ(f.objects(), (ObjectList{lower, upper}));
    EXPECT_EQ(f.selection(), (ObjectList{lower, upper}));

    // Closed paths and a third object are refused.
    f.shape(QRectF(0, 0, 5, 5));
    // f.shape selects the new rectangle, so the selection now holds three objects, one of them
    // closed.
    EXPECT_FALSE(E::canJoin(*f.layer));
}

} // namespace
