/*
 * Tests a layer that holds drawable objects: adding, inserting, removing and reordering them, the
 * selection kept over them, objects pending creation, duplication, snapping to objects, and the
 * storages that index objects for point and rectangle queries. Most tests start from Fixture, a
 * drawing whose active layer holds boxes A to E with an empty undo stack. Each applies one edit,
 * usually inside step, and checks the order string, the posted notifications, and undo and redo.
 * replayMoves applies posted reorder notifications to a list of letters to check that they
 * describe the change move by move. The storage tests compare the linear and BSP storages, or a
 * batch insert with one-by-one inserts, on the same objects and queries.
 */
#include "LayersTestSupport.h"

#include "frameworks/penwork/drawables/PWDrawableObject.h"
#include "frameworks/penwork/drawables/PWDrawableShape.h"
#include "frameworks/penwork/drawables/PWShapeGroup.h"
#include "frameworks/penwork/layers/PWBSPDirectObjectStorage.h"
#include "frameworks/penwork/layers/PWGridLayer.h"
#include "frameworks/penwork/layers/PWLinearObjectStorage.h"
#include "frameworks/penwork/layers/PWObjectDrawingLayer.h"
#include "frameworks/penwork/styles/PWStyle.h"
#include "platform/foundation/Exception.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>

#include <cmath>
#include <functional>

using layers_test::makeDrawing;

using layers_test::step;

namespace {

using ObjectList = PWObjectOwnerLayer::ObjectList;

// Makes a plain object with the rect's size, placed by its centre: the default rect gives a 10 by
// 10 box whose location is (5, 5).
pf::Ref<PWDrawableObject> box(const QString& name, const QRectF& rect = QRectF(0, 0, 10, 10))
{
    auto object = std::make_shared<PWDrawableObject>();
    object->setName(name);
    object->setSize(rect.size());
    object->setLocation(rect.center());
    return object;
}

// Joins the layer's object names from bottom to top, so the fixture reads "ABCDE".
QString order(const PWObjectOwnerLayer& layer)
{
    QString out;
    for (const auto& object : layer.objects())
        out += object->name();
    return out;
}

QString names(const ObjectList& objects)
{
    QString out;
    for (const auto& object : objects)
        out += object->name();
    return out;
}

// Each entry of selectionAsObjects is cast to PWDrawableObject to read its name.
QString names(const QList<pf::Ref<pf::Object>>& objects)
{
    QString out;
    for (const auto& object : objects)
        out += std::dynamic_pointer_cast<PWDrawableObject>(object)->name();
    return out;
}

// A drawing with one object layer holding A..E (A at the bottom).
struct Fixture {
    pf::Ref<PWDrawing> drawing = makeDrawing();
    pf::Ref<PWObjectDrawingLayer> layer = std::make_shared<PWObjectDrawingLayer>();
    QHash<QString, pf::Ref<PWDrawableObject>> byName;

    // Box n has its left edge at x 20n, so A spans 0..10, B spans 20..30 and none overlap.
    // Clearing the undo stack leaves only the test's own edits undoable.
    explicit Fixture(const QString& initial = "ABCDE")
    {
        drawing->addLayer(layer);
        drawing->setActiveLayer(layer);
        for (QChar c : initial) {
            auto object = box(c, QRectF(20 * byName.size(), 0, 10, 10));
            byName.insert(c, object);
            layer->addObject(object);
        }
        drawing->undoManager()->removeAllActions();
    }
    // Looks up boxes by letter in the order given, not in stacking order.
    ObjectList objects(const QString& list) const
    {
        ObjectList out;
        for (QChar c : list)
            out.append(byName.value(c));
        return out;
    }
    pf::Ref<PWDrawableObject> operator[](const char* name) const { return byName.value(QString::fromLatin1(name)); }
};

// Applies posted reorder notifications, one by one, to a copy of the list.
QString replayMoves(QString list, const NotificationRecorder& recorder)
{
    // Only reorder notifications count. Each one moves a single letter from old_index to
    // new_index, both taken in the list as it stands at that moment.
    for (qsizetype i = 0; i < recorder.names.size(); ++i) {
        if (recorder.names[i] != kPWLayerDidReorderObjects)
            continue;
        const int from = recorder.infos[i].value("old_index").toInt();
        const int to = recorder.infos[i].value("new_index").toInt();
        const QChar moved = list[from];
        list.remove(from, 1);
        list.insert(to, moved);
    }
    return list;
}

} // namespace

TEST(LayersObjects, EditsPostOneNotificationEach)
{
    struct Case {
        const char* name;
        std::function<void(Fixture&)> edit;
        QStringList expected;
    };
    const QString added = kPWLayerDidAddObject, removed = kPWLayerDidRemoveObject,
                  selection = kPWLayerSelectionDidChange;
    // However many objects an edit touches, it posts one notification per kind of change; edits
    // that change nothing post none.
    const Case cases[] = {
        {"add one", [](Fixture& f) { f.layer->addObject(box("F")); }, {added}},
        {"add several",
         [](Fixture& f) {
             f.layer->addObjectsFromArray({box("F"), box("G")});
         },
         {added}},
        {"insert at indexes",
         [](Fixture& f) {
             // Two new objects at indexes 1 and 2 still make a single add notification.
             f.layer->insertObjects({box("F"), box("G")}, pf::IndexSet::range(1, 2));
         },
         {added}},
        {"remove unselected", [](Fixture& f) { f.layer->removeObjectsInArray(f.objects("AC")); }, {removed}},
        {"remove selected",
         [](Fixture& f) {
             // Selecting B posts one selection change; removing it posts a second as B leaves the
             // selection, before the removal notice.
             f.layer->exchangeSelectionWithObjectsFromArray(f.objects("B"));
             f.layer->removeObject(f["B"]);
         },
         {selection, selection, removed}},
        {"remove a stranger", [](Fixture& f) { f.layer->removeObject(box("X")); }, {}},
        {"select several",
         [](Fixture& f) { f.layer->exchangeSelectionWithObjectsFromArray(f.objects("ABCD")); },
         {selection}},
        {"select all", [](Fixture& f) { f.layer->selectAll(); }, {selection}},
        {"same selection again",
         [](Fixture& f) {
             // Replacing the selection with A changes it once; adding A, which is already
             // selected, posts nothing.
             f.layer->replaceSelectionWithObject(f["A"]);
             f.layer->addObjectToSelection(f["A"]);
         },
         {selection}},
        {"deselect nothing", [](Fixture& f) { f.layer->deselectAll(); }, {}},
        {"select a stranger", [](Fixture& f) { f.layer->replaceSelectionWithObject(box("X")); }, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        NotificationRecorder recorder(f.layer.get());
        c.edit(f);
        EXPECT_EQ(recorder.names, c.expected);
    }
}

TEST(LayersObjects, EachEditKindUndoesAndRedoes)
{
    struct Case {
        const char* name;
        std::function<void(Fixture&)> edit;
        QString after;
    };
    // Remove lists may be unordered, may name an object twice or may include one from elsewhere;
    // only the layer's own objects go, each once.
    const Case cases[] = {
        {"add", [](Fixture& f) { f.layer->addObject(box("F")); }, "ABCDEF"},
        {"insert", [](Fixture& f) { f.layer->insertObject(box("F"), 0); }, "FABCDE"},
        {"insert at indexes",
         [](Fixture& f) {
             // The indexes are positions in the resulting list: F lands at 1 and G at 4, giving A
             // F B C G D E.
             f.layer->insertObjects({box("F"), box("G")}, [] {
                 pf::IndexSet s;
                 s.add(1);
                 s.add(4);
                 return s;
             }());
         },
         "AFBCGDE"},
        {"remove", [](Fixture& f) { f.layer->removeObjectsInArray(f.objects("DB")); }, "ACE"},
        {"remove in stacking order", [](Fixture& f) { f.layer->removeObjectsInArray(f.objects("BDE")); }, "AC"},
        {"remove one listed twice", [](Fixture& f) { f.layer->removeObjectsInArray(f.objects("BDD")); }, "ACE"},
        {"remove with one of another layer",
         [](Fixture& f) { f.layer->removeObjectsInArray(f.objects("AD") + ObjectList{box("X")}); }, "BCE"},
        {"remove at indexes", [](Fixture& f) { f.layer->removeObjectsAtIndexes(pf::IndexSet::range(0, 4)); }, "E"},
        {"move one up", [](Fixture& f) { f.layer->moveObject(f["A"], 3); }, "BCDAE"},
        {"move several to the top", [](Fixture& f) { f.layer->moveObjectsInArray(f.objects("DA"), 5); }, "BCEAD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        // moveObject counts its index in the list without the moved object, so A taken from BCDE
        // and put at 3 gives BCDAE. moveObjectsInArray keeps A below D and puts both at the top.
        step(*f.drawing, [&] { c.edit(f); });
        EXPECT_EQ(order(*f.layer), c.after);
        f.drawing->undoManager()->undo();
        EXPECT_EQ(order(*f.layer), "ABCDE");
        // Undo must also give each restored object back its container.
        for (const auto& object : f.layer->objects())
            EXPECT_EQ(object->container(), f.layer.get());
        f.drawing->undoManager()->redo();
        EXPECT_EQ(order(*f.layer), c.after);
    }
}

TEST(LayersObjects, RemovedObjectsLeaveTheContainerAndTheSelection)
{
    Fixture f;
    f.layer->exchangeSelectionWithObjectsFromArray(f.objects("BC"));
    step(*f.drawing, [&] { f.layer->removeObject(f["B"]); });
    EXPECT_EQ(f["B"]->container(), nullptr);
    EXPECT_EQ(names(f.layer->selection()), "C");
    // A removed object is no longer found by index, and kNotFound is returned.
    EXPECT_EQ(f.layer->indexOfObject(f["B"].get()), pf::kNotFound);
}

TEST(LayersObjects, MovingObjectsKeepsThemTogetherAndAnnouncesEachStep)
{
    struct Case {
        const char* objects;
        qint64 index;
        const char* expected;
    };
    // The moved objects stay together in stacking order and land just before the object that stood
    // at the index before the move; for example EA at 2 lands before C, giving B A E C D. Index 99
    // goes to the top, X is skipped, and D at 4 already sits before E, so nothing moves.
    const Case cases[] = {
        {"A", 5, "BCDEA"},  {"E", 0, "EABCD"},   {"BD", 1, "ABDCE"}, {"EA", 2, "BAECD"},
        {"CB", 0, "BCADE"}, {"ACE", 5, "BDACE"}, {"D", 4, "ABCDE"},  {"BX", 99, "ACDEB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.objects);
        Fixture f;
        // X is dropped from the letters and then appended as an object of no layer.
        ObjectList objects = f.objects(QString::fromLatin1(c.objects).remove('X'));
        if (QString::fromLatin1(c.objects).contains('X'))
            objects.append(box("X"));
        NotificationRecorder recorder(f.layer.get());
        step(*f.drawing, [&] { f.layer->moveObjectsInArray(objects, c.index); });
        EXPECT_EQ(order(*f.layer), c.expected);
        // The panel mirrors the change move by move.
        EXPECT_EQ(replayMoves("ABCDE", recorder), c.expected);
        recorder.clear();
        // Nothing moved, so there is no undo step and nothing to replay.
        if (!f.drawing->undoManager()->canUndo())
            continue; // nothing moved
        f.drawing->undoManager()->undo();
        EXPECT_EQ(order(*f.layer), "ABCDE");
        // The undo's notifications, replayed on the moved order, must lead back to ABCDE.
        EXPECT_EQ(replayMoves(c.expected, recorder), "ABCDE");
    }
}

TEST(LayersObjects, BadInsertionsRaise)
{
    Fixture f;
    Fixture other("Z");
    // Each bad call throws and leaves the layer as it was. The calls pass a null, an object
    // already here, another layer's object, one object twice in a batch, and indexes past the five
    // objects.
    EXPECT_THROW(f.layer->addObject(nullptr), pf::Exception);
    EXPECT_THROW(f.layer->addObject(f["A"]), pf::Exception);
    EXPECT_THROW(f.layer->addObject(other["Z"]), pf::Exception);
    auto twice = box("T");
    EXPECT_THROW(f.layer->addObjectsFromArray({twice, twice}), pf::Exception);
    EXPECT_THROW(f.layer->insertObject(box("F"), 7), pf::Exception);
    EXPECT_THROW(f.layer->removeObjectsAtIndexes(pf::IndexSet(5)), pf::Exception);
    EXPECT_EQ(order(*f.layer), "ABCDE");
    // The batch is refused whole: the object listed twice never got a container.
    EXPECT_EQ(twice->container(), nullptr);
}

// A new order must name each of the layer's objects exactly once; any other list is refused
// and changes nothing: no order, no notification, no undo step.
TEST(LayersObjects, AnOrderThatIsNotOfTheLayersObjectsOnceEachIsRefused)
{
    const struct Case {
        const char* name;
        const char* order; // X: an object of no layer
    } cases[] = {
        {"one named twice", "EDCBB"},  {"one named twice, one left out", "AACDE"},
        {"one missing", "EDCB"},       {"one too many", "EDCBAA"},
        {"another's object", "EDCBX"}, {"the same order", "ABCDE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        std::vector<pf::Ref<PWDrawableObject>> list;
        for (QChar name : QString::fromLatin1(c.order))
            list.push_back(name == 'X' ? box("X") : f.byName.value(name));
        NotificationRecorder recorder(f.layer.get());
        bool changed = true;
        // changed starts true so that a false return is seen.
        step(*f.drawing, [&] { changed = f.layer->reorderObjects(list); });
        EXPECT_FALSE(changed);
        EXPECT_EQ(order(*f.layer), "ABCDE");
        EXPECT_EQ(recorder.count(kPWLayerDidReorderObjects), 0);
        EXPECT_FALSE(f.drawing->undoManager()->canUndo());
    }
}

TEST(LayersSelection, QueriesAndSelectionUndo)
{
    Fixture f;
    // D is locked and B hidden; both can still be selected by name, but they do not count as
    // available.
    f["D"]->setLocked(true);
    f["B"]->setVisible(false);
    f.layer->exchangeSelectionWithObjectsFromArray(f.objects("DBA"));
    EXPECT_EQ(names(f.layer->selection()), "ABD"); // stacking order
    EXPECT_EQ(names(f.layer->selectedAvailableObjects()), "A");
    EXPECT_EQ(f.layer->countOfSelectedAvailableObjects(), 1);
    EXPECT_EQ(f.layer->countOfSelection(), 3);
    EXPECT_FALSE(f.layer->singleSelection());
    EXPECT_TRUE(f.layer->isSelectedObject(f["B"].get()));
    // All three selected objects answer to the selector, while an unknown selector gives an empty
    // list.
    EXPECT_EQ(f.layer->selectedObjectsRespondingToSelector("setName:").size(), 3);
    EXPECT_TRUE(f.layer->selectedObjectsRespondingToSelector("noSuchThing:").isEmpty());
    // selectAll skips the locked D and the hidden B.
    f.layer->selectAll();
    EXPECT_EQ(names(f.layer->selection()), "ACE");

    f.layer->replaceSelectionWithObject(f["A"]);
    EXPECT_EQ(f.layer->singleSelection(), f["A"]);
    // Recording the selection first makes the change one named undo step; undoing it restores A
    // and posts one selection change.
    step(*f.drawing, [&] {
        f.layer->recordSelectionForUndo();
        f.layer->exchangeSelectionWithObjectsFromArray(f.objects("CE"));
        f.layer->commitSelectionUndoWithActionName("Select Things");
    });
    EXPECT_EQ(f.drawing->undoManager()->undoActionName(), "Select Things");
    NotificationRecorder recorder(f.layer.get());
    f.drawing->undoManager()->undo();
    EXPECT_EQ(names(f.layer->selection()), "A");
    EXPECT_EQ(recorder.count(kPWLayerSelectionDidChange), 1);
    f.drawing->undoManager()->redo();
    EXPECT_EQ(names(f.layer->selection()), "CE");

    // Duplicating and selecting the copies undoes as one step: selection back, copies gone.
    step(*f.drawing, [&] {
        f.layer->recordSelectionForUndo();
        // Two copies of C at 5-point steps, which join the layer only when added; the add and the
        // new selection then undo together.
        const ObjectList copies = f.layer->linearDuplicate(f.objects("C"), QSizeF(5, 0), 2);
        f.layer->addObjectsFromArray(copies);
        f.layer->exchangeSelectionWithObjectsFromArray(copies);
        f.layer->commitSelectionUndoWithActionName("Linear Duplication");
    });
    EXPECT_EQ(f.layer->countOfObjects(), 7);
    EXPECT_EQ(f.layer->countOfSelection(), 2);
    f.drawing->undoManager()->undo();
    EXPECT_EQ(f.layer->countOfObjects(), 5);
    EXPECT_EQ(names(f.layer->selection()), "CE");
    f.drawing->undoManager()->redo();
    EXPECT_EQ(f.layer->countOfObjects(), 7);
    EXPECT_EQ(f.layer->countOfSelection(), 2);
}

// The selection, listed once, is listed again after any edit of the objects or their order;
// so is its list of plain objects, which those who ask while nothing changed share.
TEST(LayersSelection, TheListingFollowsEveryEditOfTheOrder)
{
    struct Case {
        const char* name;
        std::function<void(Fixture&)> edit;
        QString selection; // in stacking order afterwards
    };
    // Moving D to the bottom, or B to the top, or reversing the order puts D below B; inserting or
    // removing other objects keeps B below D.
    const Case cases[] = {
        {"move one", [](Fixture& f) { f.layer->moveObject(f["D"], 0); }, "DB"},
        {"move several", [](Fixture& f) { f.layer->moveObjectsInArray(f.objects("B"), 5); }, "DB"},
        {"reorder",
         [](Fixture& f) {
             f.layer->reorderObjects({f["E"], f["D"], f["C"], f["B"], f["A"]});
         },
         "DB"},
        {"insert below", [](Fixture& f) { f.layer->insertObject(box("X"), 0); }, "BD"},
        {"remove another", [](Fixture& f) { f.layer->removeObject(f["C"]); }, "BD"},
        {"remove a selected one", [](Fixture& f) { f.layer->removeObject(f["B"]); }, "D"},
        {"select another", [](Fixture& f) { f.layer->addObjectToSelection(f["A"]); }, "ABD"},
    };
    for (const Case& c : cases) {
        Fixture f;
        f.layer->exchangeSelectionWithObjectsFromArray(f.objects("DB"));
        ASSERT_EQ(names(f.layer->selection()), "BD") << c.name;
        // With no edit in between, a second call returns the same list data, as the constData
        // check shows.
        const QList<pf::Ref<pf::Object>> before = f.layer->selectionAsObjects();
        EXPECT_EQ(names(before), "BD") << c.name;
        EXPECT_EQ(f.layer->selectionAsObjects().constData(), before.constData()) << c.name;
        c.edit(f);
        EXPECT_EQ(names(f.layer->selectionAsObjects()), c.selection) << c.name;
        EXPECT_EQ(names(f.layer->selection()), c.selection) << c.name;
    }
}

// Only the layer's own objects can be selected: not one pending creation, another layer's or
// one that has left.
TEST(LayersSelection, OnlyTheLayersOwnObjectsAreSelected)
{
    Fixture f;
    auto pending = box("P");
    // P is pending creation: held apart from the layer's objects.
    f.layer->addObjectPendingCreation(pending);
    Fixture other;
    auto gone = f["E"];
    f.layer->removeObject(gone);
    // Of the four, only C is the layer's own; the pending P, another fixture's A and the removed E
    // are dropped.
    f.layer->exchangeSelectionWithObjectsFromArray({pending, other["A"], gone, f["C"]});
    EXPECT_EQ(names(f.layer->selection()), "C");
    EXPECT_EQ(f.layer->countOfSelection(), 1);
    // Adding to the selection filters the same way and adds only A.
    f.layer->addObjectsToSelection({pending, other["B"], gone, f["A"]});
    EXPECT_EQ(names(f.layer->selection()), "AC");
    EXPECT_EQ(f.layer->countOfSelection(), 2);
    EXPECT_FALSE(f.layer->isSelectedObject(pending.get()));
}

TEST(LayersObjects, PendingCreationIsDrawnButNotHeldUntilCommitted)
{
    Fixture f;
    auto pending = box("P");
    f.layer->addObjectPendingCreation(pending);
    // The pending object is not counted, yet it already names the layer as its container.
    EXPECT_EQ(f.layer->countOfObjects(), 5);
    EXPECT_TRUE(pending->isPendingCreation());
    EXPECT_EQ(pending->container(), f.layer.get());
    // Taking the pending object back clears its container.
    f.layer->removePendingObject();
    EXPECT_EQ(pending->container(), nullptr);

    f.layer->addObjectPendingCreation(pending);
    // Commit adds P at the top as one named undo step, and undo takes it out again.
    step(*f.drawing, [&] { f.layer->commitPendingObjectWithUndoActionName("Create Box"); });
    EXPECT_EQ(order(*f.layer), "ABCDEP");
    EXPECT_FALSE(f.layer->pendingObject());
    EXPECT_FALSE(pending->isPendingCreation());
    EXPECT_EQ(f.drawing->undoManager()->undoActionName(), "Create Box");
    f.drawing->undoManager()->undo();
    EXPECT_EQ(order(*f.layer), "ABCDE");
}

TEST(LayersObjects, DuplicatesInARowAndRoundACentre)
{
    Fixture f("A");
    auto a = f["A"]; // centred on (5, 5)
    // Three copies stepped by (10, -2) from (5, 5), so the third sits at (5 + 30, 5 - 6) = (35,
    // -1). The copies are returned, not added to the layer.
    const ObjectList row = f.layer->linearDuplicate({a}, QSizeF(10, -2), 3);
    ASSERT_EQ(row.size(), 3);
    EXPECT_EQ(row[2]->location(), QPointF(35, -1));
    EXPECT_EQ(row[0]->container(), nullptr);
    EXPECT_TRUE(f.layer->linearDuplicate({a}, QSizeF(1, 1), 0).isEmpty());

    // Two copies round (5, 25), 90 degrees apart. A starts 20 above the centre, so the first copy
    // lands 20 to its right at (25, 25), turned by pi/2, and the second lands 20 below it, at y
    // 45.
    const ObjectList ring = f.layer->polarDuplicate({a}, QPointF(5, 25), 2, 90.0, true);
    ASSERT_EQ(ring.size(), 2);
    // A quarter turn clockwise on screen (y-down) takes "above the centre" to "right of it".
    EXPECT_NEAR(ring[0]->location().x(), 25, 1e-9);
    EXPECT_NEAR(ring[0]->location().y(), 25, 1e-9);
    EXPECT_NEAR(ring[0]->angle(), M_PI / 2, 1e-9);
    EXPECT_NEAR(ring[1]->location().y(), 45, 1e-9);

    // Round a centre 100 away, the copies fill the whole turn, more than ten of them.
    const ObjectList around = f.layer->autoPolarDuplicate(a, QPointF(5, 105));
    EXPECT_GT(around.size(), 10);
    // Copies lie side by side round the full turn: neighbours at least a diagonal apart.
    const double diagonal = std::hypot(10.0, 10.0);
    QPointF previous = a->location();
    for (const auto& copy : around) {
        EXPECT_GE(std::hypot(copy->location().x() - previous.x(), copy->location().y() - previous.y()),
                  diagonal - 1e-9);
        previous = copy->location();
    }
    EXPECT_GE(std::hypot(previous.x() - a->location().x(), previous.y() - a->location().y()), diagonal - 1e-9);
    // A centre on the object itself means radius 0 and no copies.
    EXPECT_TRUE(f.layer->autoPolarDuplicate(a, QPointF(5, 5)).isEmpty());
}

TEST(LayersObjects, SnapsToNearbyObjectsWhenAllowed)
{
    Fixture f("AB"); // A spans 0..10, B spans 20..30
    NotificationRecorder recorder(f.layer.get());
    // Near B's bottom-left corner (20, 10): 1.5 to its right and 1 below it.
    const QPointF near(21.5, 11);
    // Snapping to objects starts off, so the point comes back as given.
    EXPECT_EQ(f.layer->snappedMousePoint(near, nullptr, false), near);
    f.layer->setAllowsSnapToObjects(true);
    EXPECT_EQ(recorder.count(kPWLayerDidChangeSnapToObjects), 1);
    const QRectF b = f["B"]->logicalBounds();
    EXPECT_EQ(f.layer->snappedMousePoint(near, nullptr, false), b.bottomLeft());
    EXPECT_EQ(f.layer->snappedMousePoint(near, f["B"].get(), false), near); // not onto itself
    // With the last argument true the point is left unsnapped.
    EXPECT_EQ(f.layer->snappedMousePoint(near, nullptr, true), near);
}

// The two storages answer every query alike, also after objects moved.
// A rectangle over most of the indexed area is answered by walking the objects in order; it
// must still leave out every object it does not meet, and keep the stacking order.
TEST(LayersStorage, AQueryOverMostOfTheDrawingLeavesOutWhatItDoesNotMeet)
{
    PWBSPDirectObjectStorage storage;
    QList<pf::Ref<PWDrawableObject>> objects;
    // One object in each cell of a 10 x 10 block, stacked from the bottom right up.
    for (int i = 99; i >= 0; --i) {
        // Object i sits at column i % 10 and row i / 10, its corner 20 into the cell and 30 wide.
        // i counts down, so object 99 is at the bottom of the stack.
        const QPointF corner((i % 10) * PWBSPDirectObjectStorage::kCellSize + 20,
                             (i / 10) * PWBSPDirectObjectStorage::kCellSize + 20);
        objects.append(box(QString::number(i), QRectF(corner, QSizeF(30, 30))));
    }
    storage.insertObjects(objects, pf::IndexSet::range(0, objects.size()));
    const double cell = PWBSPDirectObjectStorage::kCellSize;
    struct Query {
        QRectF rect;
        int expected;
    };
    // A query 9 cells wide from 0 meets columns 0 to 8, since column 9 starts 20 past its edge.
    // One starting at cell + 49 misses column 0, whose objects end at 50, and meets column 1 over
    // a single point. A query 2 cells by 1 meets the first two objects of row 0.
    for (const Query& query :
         {Query{QRectF(0, 0, 9 * cell, 9 * cell), 81}, Query{QRectF(0, 0, 10 * cell, 8 * cell), 80},
          Query{QRectF(cell + 49, cell + 49, 9 * cell, 9 * cell), 81}, Query{QRectF(0, 0, 10 * cell, 10 * cell), 100},
          Query{QRectF(0, 0, 2 * cell, cell), 2}}) {
        SCOPED_TRACE(qPrintable(QStringLiteral("%1 %2 %3 %4")
                                    .arg(query.rect.x())
                                    .arg(query.rect.y())
                                    .arg(query.rect.width())
                                    .arg(query.rect.height())));
        const QList<pf::Ref<PWDrawableObject>> found = storage.objectsIntersectingRect(query.rect);
        EXPECT_EQ(found.size(), query.expected);
        qint64 previous = -1;
        for (const auto& object : found) {
            // Each result must really meet the rect by the storage's own test, and indexes must
            // rise from bottom to top.
            EXPECT_TRUE(PWObjectStorage::meets(object->bounds(), query.rect)) << qPrintable(object->name());
            const qint64 index = storage.indexOfObject(object.get());
            EXPECT_GT(index, previous) << "out of stacking order";
            previous = index;
        }
    }
}

// An object may be in two indexes for a moment (on its way from one layer to another), and a
// copy of an indexed object, or an object whose index has gone, is in none: each index finds
// its own objects, follows their moves and lets go of them.
TEST(LayersStorage, AnObjectInTwoIndexesOrACopyOfOneIsFoundByEach)
{
    // Kept on the heap so it can be destroyed partway through.
    auto first = std::make_unique<PWBSPDirectObjectStorage>();
    PWBSPDirectObjectStorage second;
    auto a = box("A", QRectF(10, 10, 20, 20));
    auto b = box("B", QRectF(300, 10, 20, 20));
    first->insertObjects({a, b}, pf::IndexSet::range(0, 2));
    second.insertObjects({a}, pf::IndexSet::range(0, 1)); // before the first lets go of it
    auto at = [](const PWBSPDirectObjectStorage& storage, QPointF point) {
        return names(storage.objectsAtPoint(point));
    };
    EXPECT_EQ(at(*first, {20, 20}), "A");
    EXPECT_EQ(at(second, {20, 20}), "A");

    a->setLocation(QPointF(520, 520));
    // Each index is told of the move separately; afterwards second finds A at its new place and no
    // longer at the old one.
    first->objectDidChangeBounds(a.get());
    second.objectDidChangeBounds(a.get());
    EXPECT_EQ(at(*first, {520, 520}), "A");
    EXPECT_EQ(at(second, {520, 520}), "A");
    EXPECT_EQ(at(second, {20, 20}), "");

    first->removeObjectsAtIndexes(pf::IndexSet::range(0, 1));
    // Once first lets go, A's recorded index must no longer be first, while second still holds it.
    EXPECT_NE(a->indexPlace().index, first.get()) << "a place kept in an index that let go of it";
    EXPECT_EQ(at(*first, {520, 520}), "");
    EXPECT_EQ(at(second, {520, 520}), "A");
    a->setLocation(QPointF(20, 520));
    second.objectDidChangeBounds(a.get());
    EXPECT_EQ(at(second, {20, 520}), "A");

    // A copy starts in no index, even though B is in first.
    auto copy = std::dynamic_pointer_cast<PWDrawableObject>(b->copy());
    copy->setName("C");
    EXPECT_EQ(copy->indexPlace().index, nullptr);
    first->insertObjects({copy}, pf::IndexSet::range(first->count(), 1));
    // C went in above B at the same place, so the topmost, C, comes first.
    EXPECT_EQ(at(*first, {310, 20}), "CB"); // topmost first
    b->setLocation(QPointF(310, 300));
    first->objectDidChangeBounds(b.get());
    EXPECT_EQ(at(*first, {310, 20}), "C");
    EXPECT_EQ(at(*first, {310, 300}), "B");

    // Destroying the index clears the recorded index of every object it held.
    first.reset(); // its objects live on, in no index
    EXPECT_EQ(b->indexPlace().index, nullptr);
    EXPECT_EQ(copy->indexPlace().index, nullptr);
    // B can then join second, at index 1 above A.
    second.insertObjects({b}, pf::IndexSet::range(1, 1));
    EXPECT_EQ(b->indexPlace().index, &second);
    EXPECT_EQ(at(second, {310, 300}), "B");
}

TEST(LayersStorage, BothStoragesAnswerAlikeOnRandomDrawings)
{
    // storageClass is static and decides the storage of layers made while it is set, so it is
    // saved and restored around the two constructions.
    const pf::Class& saved = PWObjectOwnerLayer::storageClass();
    PWObjectOwnerLayer::setStorageClass(PWLinearObjectStorage::staticClass());
    auto linear = std::make_shared<PWObjectDrawingLayer>();
    PWObjectOwnerLayer::setStorageClass(PWBSPDirectObjectStorage::staticClass());
    auto indexed = std::make_shared<PWObjectDrawingLayer>();
    PWObjectOwnerLayer::setStorageClass(saved);
    ASSERT_TRUE(linear->storage().isKindOf<PWLinearObjectStorage>());
    ASSERT_TRUE(indexed->storage().isKindOf<PWBSPDirectObjectStorage>());

    // A fixed seed makes every run draw the same objects and queries.
    QRandomGenerator random(20240611);
    auto randomRect = [&random](double extent, double maxSize) {
        return QRectF(random.bounded(extent) - 200, random.bounded(extent) - 200, random.bounded(maxSize),
                      random.bounded(maxSize));
    };
    std::vector<std::pair<pf::Ref<PWDrawableObject>, pf::Ref<PWDrawableObject>>> pairs;
    for (int i = 0; i < 1000; ++i) {
        // Mostly small objects, a few that span much of the drawing.
        const QRectF rect = randomRect(3000, i % 50 == 0 ? 2500 : 60);
        // Each pair shares a name and a rect, one object in each layer; every 97th pair is hidden
        // in both.
        auto a = box(QString::number(i), rect), b = box(QString::number(i), rect);
        if (i % 97 == 0) {
            a->setVisible(false);
            b->setVisible(false);
        }
        linear->addObject(a);
        indexed->addObject(b);
        pairs.emplace_back(a, b);
    }
    // Rectangle queries, point queries and, for every tenth point, hit tests must name the same
    // objects in the same order.
    auto compare = [&](const char* phase) {
        SCOPED_TRACE(phase);
        for (int q = 0; q < 300; ++q) {
            const QRectF query = randomRect(3200, q % 10 == 0 ? 3000 : 300);
            EXPECT_EQ(names(linear->objectsInRect(query)), names(indexed->objectsInRect(query)));
        }
        for (int q = 0; q < 300; ++q) {
            const QPointF point(random.bounded(3000.0) - 200, random.bounded(3000.0) - 200);
            EXPECT_EQ(names(linear->storage().objectsAtPoint(point)), names(indexed->storage().objectsAtPoint(point)));
            if (q % 10 == 0) {
                auto hitA = linear->hitObject(point), hitB = indexed->hitObject(point);
                EXPECT_EQ(hitA ? hitA->name() : QString(), hitB ? hitB->name() : QString());
            }
        }
    };
    compare("as made");
    // Both objects of a chosen pair get the same new size and place; some are large.
    for (int i = 0; i < 400; ++i) {
        auto& [a, b] = pairs[size_t(random.bounded(int(pairs.size())))];
        const QRectF rect = randomRect(3000, i % 40 == 0 ? 2000 : 60);
        for (const auto& object : {a, b}) {
            object->setSize(rect.size());
            object->setLocation(rect.center());
        }
    }
    // Small steps, which mostly keep each object within the cells it covered.
    for (int step = 0; step < 4; ++step)
        for (auto& [a, b] : pairs)
            for (const auto& object : {a, b})
                object->moveBy(1.5, -0.5);
    for (int i = 0; i < 50; ++i) {
        // The range shrinks by one each turn because one object is removed per turn, and the same
        // move and removal are applied to both layers.
        const qint64 from = random.bounded(int(pairs.size()) - i), to = random.bounded(int(pairs.size()) - i);
        linear->moveObject(linear->objectInObjectsAtIndex(from), to);
        indexed->moveObject(indexed->objectInObjectsAtIndex(from), to);
        linear->removeObjectsAtIndexes(pf::IndexSet(to));
        indexed->removeObjectsAtIndexes(pf::IndexSet(to));
    }
    compare("after moves and removals");
    // Many at once (large objects among them), then all of them, then a few again.
    pf::IndexSet many;
    // Every third index, more than 64 in all, is removed in one call.
    for (qint64 i = 0; i < linear->countOfObjects(); i += 3)
        many.add(i);
    ASSERT_GT(many.count(), 64);
    linear->removeObjectsAtIndexes(many);
    indexed->removeObjectsAtIndexes(many);
    compare("after removing a third at once");
    linear->removeObjectsAtIndexes(pf::IndexSet::range(0, linear->countOfObjects()));
    indexed->removeObjectsAtIndexes(pf::IndexSet::range(0, indexed->countOfObjects()));
    // Once emptied, even a huge rectangle finds nothing.
    EXPECT_TRUE(indexed->objectsInRect(QRectF(-1e6, -1e6, 2e6, 2e6)).isEmpty());
    for (int i = 0; i < 30; ++i) {
        const QRectF rect = randomRect(3000, i % 10 == 0 ? 2500 : 60);
        linear->addObject(box(QString::number(i), rect));
        indexed->addObject(box(QString::number(i), rect));
    }
    compare("after emptying and filling again");
}

// A batch as large as a drawing being opened is measured on several threads before it is
// indexed: the index must come out as for objects added one at a time, whatever kinds the batch
// mixes (plain shapes, shapes sharing a style, groups, objects measured on this thread only).
TEST(LayersStorage, ALargeBatchIsIndexedAsObjectsAddedOneByOne)
{
    // byBatch must use the BSP storage by default for this to test the indexed path.
    auto byBatch = std::make_shared<PWObjectDrawingLayer>();
    auto oneByOne = std::make_shared<PWObjectDrawingLayer>();
    ASSERT_TRUE(byBatch->storage().isKindOf<PWBSPDirectObjectStorage>());
    const pf::Ref<PWStyle> shared = PWStyle::styleWithFillColour(pf::Color(0.2, 0.4, 0.6), pf::Color::black());
    QRandomGenerator random(20261212);
    // Four kinds by i % 4: a rect with its own style, an oval sharing one style, a group of two
    // shapes, and a plain box. Every hundredth is up to 900 wide.
    auto make = [&](int i) -> pf::Ref<PWDrawableObject> {
        const QRectF rect(random.bounded(3000.0), random.bounded(2000.0),
                          1 + random.bounded(i % 100 == 0 ? 900.0 : 40.0), 1 + random.bounded(40.0));
        switch (i % 4) {
        case 0:
            return PWDrawableShape::drawableShapeWithRect(
                rect, PWStyle::styleWithFillColour(pf::Color(0.5, 0.5, 0.5), pf::Color::black()));
        case 1: return PWDrawableShape::drawableShapeWithOvalInRect(rect, shared);
        case 2:
            return PWShapeGroup::groupWithObjects(
                {PWDrawableShape::drawableShapeWithRect(rect, shared),
                 PWDrawableShape::drawableShapeWithOvalInRect(rect.translated(30, 5))});
        default: return box(QString::number(i), rect);
        }
    };
    ObjectList batch;
    for (int i = 0; i < 6000; ++i) {
        const pf::Ref<PWDrawableObject> object = make(i);
        object->setName(QString::number(i));
        batch.append(object);
        // oneByOne gets a copy of each object, added singly, while byBatch gets the originals in
        // one call.
        oneByOne->addObject(std::static_pointer_cast<PWDrawableObject>(object->copy()));
    }
    byBatch->addObjectsFromArray(batch);
    ASSERT_EQ(byBatch->objects().size(), oneByOne->objects().size());
    // Bounds must agree index by index before any query is compared.
    for (qsizetype i = 0; i < batch.size(); ++i)
        ASSERT_EQ(byBatch->objects()[i]->bounds(), oneByOne->objects()[i]->bounds()) << i;
    for (int q = 0; q < 200; ++q) {
        const QRectF query(random.bounded(3200.0) - 100, random.bounded(2200.0) - 100,
                           random.bounded(q % 10 == 0 ? 2000.0 : 200.0), random.bounded(200.0));
        EXPECT_EQ(names(byBatch->objectsInRect(query)), names(oneByOne->objectsInRect(query)));
        const QPointF point(random.bounded(3000.0), random.bounded(2000.0));
        EXPECT_EQ(names(byBatch->storage().objectsAtPoint(point)), names(oneByOne->storage().objectsAtPoint(point)));
    }
}

TEST(LayersStorage, ObjectsAtAPointCoveredByMostOfTheLayerComeTopmostFirst)
{
    // Most of the layer under one point, and a few objects elsewhere.
    const pf::Class& saved = PWObjectOwnerLayer::storageClass();
    PWObjectOwnerLayer::setStorageClass(PWBSPDirectObjectStorage::staticClass());
    auto layer = std::make_shared<PWObjectDrawingLayer>();
    PWObjectOwnerLayer::setStorageClass(saved);
    // d, h and l (i % 4 == 3) go far away, at (500 + i, 500); the rest are 50 by 50 from (i, i),
    // so all of them cover (30, 30).
    for (const char* name : {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l"}) {
        const int i = int(name[0] - 'a');
        const bool under = i % 4 != 3;
        layer->addObject(box(QString::fromLatin1(name), under ? QRectF(i, i, 50, 50) : QRectF(500 + i, 500, 5, 5)));
    }
    // Topmost first: k down to a, leaving out d and h.
    EXPECT_EQ(names(layer->storage().objectsAtPoint({30, 30})), QStringLiteral("kjigfecba"));
}
