/*
 * Tests the layer model of a drawing: layer properties set by key, layer groups kept as a tree,
 * the drawing's active layer, page size, units and metadata, redraw requests sent to registered
 * views, and the plain, isometric and guide layers that snap points. Each test builds a fresh
 * drawing with makeDrawing, adds layers and checks three things: the results, the notifications
 * caught by NotificationRecorder or KeyObserver, and the drawing's undo stack. Edits meant to be
 * undone run inside step, and undo and redo are then driven directly on the drawing's undo
 * manager. The static list of selection colours is saved and put back so other tests see it
 * unchanged.
 */
#include "LayersTestSupport.h"

#include "frameworks/measurement/RVUnitLength.h"
#include "frameworks/penwork/drawables/PWDrawableShape.h"
#include "frameworks/penwork/layers/PWGridLayer.h"
#include "frameworks/penwork/layers/PWGuideLayer.h"
#include "frameworks/penwork/layers/PWIsometricGridLayer.h"
#include "frameworks/penwork/layers/PWObjectDrawingLayer.h"
#include "platform/foundation/Exception.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>

using layers_test::makeDrawing;

using layers_test::step;

namespace {

// Builds an object layer that is not yet in any drawing, named as given; callers add it
// themselves.
pf::Ref<PWObjectDrawingLayer> objectLayer(const QString& name)
{
    auto layer = std::make_shared<PWObjectDrawingLayer>();
    layer->setLayerName(name);
    return layer;
}

// Lists the names of a group's direct children in the group's own order, index 0 first; the
// children of nested groups are not entered.
QStringList names(const PWLayerGroup& group)
{
    QStringList out;
    for (const auto& layer : group.layers())
        out.append(layer->layerName());
    return out;
}

// Records every key path it is told has changed, in order, so a test can check that one edit
// produced exactly one notification for its key.
class KeyObserver : public pf::Object {
public:
    void observeValueForKeyPath(const QString& keyPath, pf::Reflective*, const QVariantMap&, void*) override
    {
        keys.append(keyPath);
    }
    QStringList keys;
};

// A view of a drawing that records the areas it is asked to redraw.
struct RedrawRecorder : PWDrawingViewTarget {
    // No widget is needed, since only the redraw rectangles are checked.
    QWidget* view() const override { return nullptr; }
    void drawingNeedsDisplayInRect(const QRectF& rect) override { rects.append(rect); }
    // True when the point lies in any recorded rectangle, so several partial redraws can cover it
    // together.
    bool covered(QPointF point) const
    {
        return std::any_of(rects.begin(), rects.end(), [&](const QRectF& r) { return r.contains(point); });
    }
    QList<QRectF> rects;
};

} // namespace

// Each layer property set by key: readable back, observed, undone and redone.
TEST(LayersLayer, PropertiesByKeyAreObservedAndUndoable)
{
    struct Case {
        const char* key;
        QVariant value;
    };
    // The colour case is passed through PWLayer::colourValue, the form in which the key is
    // compared when read back.
    const Case cases[] = {
        {"layerName", QStringLiteral("Roads")},
        {"locked", true},
        {"visible", false},
        {"alpha", 0.25},
        {"selectionColour", PWLayer::colourValue(QColor(Qt::red))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        auto drawing = makeDrawing();
        auto layer = objectLayer("Layer");
        // A known blue start makes setting red a real change, one that notifies and records an
        // undo step.
        layer->setSelectionColour(QColor(Qt::blue));
        drawing->addLayer(layer);
        // Adding the layer was undoable too; clearing the stack leaves the set as the only step,
        // so one undo returns to the value read before it.
        drawing->undoManager()->removeAllActions();
        const QVariant before = layer->valueForKey(c.key);
        auto observer = std::make_shared<KeyObserver>();
        layer->addObserver(observer.get(), c.key);
        step(*drawing, [&] { layer->setValueForKey(c.value, c.key); });
        EXPECT_TRUE(pf::isEqual(layer->valueForKey(c.key), c.value));
        // Exactly one notification, and only for the key that was set.
        EXPECT_EQ(observer->keys, QStringList{c.key});
        drawing->undoManager()->undo();
        EXPECT_TRUE(pf::isEqual(layer->valueForKey(c.key), before));
        drawing->undoManager()->redo();
        EXPECT_TRUE(pf::isEqual(layer->valueForKey(c.key), c.value));
        // An equal value changes nothing and records nothing.
        const int steps = drawing->undoManager()->numberOfUndoActions();
        step(*drawing, [&] { layer->setValueForKey(c.value, c.key); });
        EXPECT_EQ(drawing->undoManager()->numberOfUndoActions(), steps);
        // Detached before the observer is destroyed at the end of this loop turn.
        layer->removeObserver(observer.get());
    }
}

TEST(LayersLayer, AlphaIsClampedAndNaNRefused)
{
    // A layer outside any drawing: setAlpha clamps into 0..1, so 3.0 reads back as 1.0 and -1.0 as
    // 0.0.
    PWLayer layer;
    layer.setAlpha(3.0);
    EXPECT_EQ(layer.alpha(), 1.0);
    layer.setAlpha(-1.0);
    EXPECT_EQ(layer.alpha(), 0.0);
    // NaN is refused outright, leaving the 0.0 set just before rather than clamping to either end.
    layer.setAlpha(std::nan(""));
    EXPECT_EQ(layer.alpha(), 0.0);
}

TEST(LayersLayer, SelectionColoursAreHandedOutInTurn)
{
    // The colour list is static and shared by every layer made afterwards, so it is saved here and
    // restored at the end.
    const QList<QColor> saved = PWLayer::selectionColours();
    PWLayer::setSelectionColours({QColor(Qt::red), QColor(Qt::green)});
    PWLayer a, b, c;
    EXPECT_EQ(a.selectionColour(), QColor(Qt::red));
    EXPECT_EQ(b.selectionColour(), QColor(Qt::green));
    // Three layers and two colours: the third wraps round to the first colour, red.
    EXPECT_EQ(c.selectionColour(), QColor(Qt::red));
    PWLayer::setSelectionColours(saved);
}

TEST(LayersGroup, EditsPostNotificationsAndUndo)
{
    auto drawing = makeDrawing();
    auto a = objectLayer("A"), b = objectLayer("B"), c = objectLayer("C");
    NotificationRecorder recorder(drawing.get());

    // addLayer puts the new layer at index 0, so after A then B the order is B, A; inserting C at
    // 2 then places it last: B, A, C.
    step(*drawing, [&] { drawing->addLayer(a); });
    step(*drawing, [&] { drawing->addLayer(b); });
    step(*drawing, [&] { drawing->insertLayer(c, 2); });
    EXPECT_EQ(names(*drawing), (QStringList{"B", "A", "C"}));
    EXPECT_EQ(recorder.count(kPWLayerGroupDidAddLayer), 3);
    EXPECT_EQ(recorder.count(kPWLayerGroupNumberOfLayersDidChange), 3);
    // The first add notification carries A under kPWLayerKey.
    EXPECT_EQ(pf::objectCast<PWLayer>(recorder.infos.at(0).value(kPWLayerKey)), a);
    // A top-level layer's group is the drawing itself, and drawing() returns that same drawing as
    // a raw pointer.
    EXPECT_EQ(a->layerGroup(), drawing);
    EXPECT_EQ(a->drawing(), drawing.get());

    recorder.clear();
    // Moving C to index 0 posts a single reorder notification, with no add, remove or count
    // change.
    step(*drawing, [&] { drawing->moveLayer(c, 0); });
    EXPECT_EQ(names(*drawing), (QStringList{"C", "B", "A"}));
    EXPECT_EQ(recorder.names, QStringList{kPWLayerGroupDidReorderLayers});

    recorder.clear();
    step(*drawing, [&] { EXPECT_TRUE(drawing->removeLayer(b)); });
    EXPECT_EQ(names(*drawing), (QStringList{"C", "A"}));
    EXPECT_EQ(recorder.names, (QStringList{kPWLayerGroupDidRemoveLayer, kPWLayerGroupNumberOfLayersDidChange}));
    // The removed layer is detached from its group at once.
    EXPECT_FALSE(b->layerGroup());
    // Removing a layer the group no longer holds is not an error; it only returns false.
    EXPECT_FALSE(drawing->removeLayer(b));

    auto* undo = drawing->undoManager();
    // Undos run newest first: the removal of B, then C's move back to index 2, then the three
    // adds.
    undo->undo();
    EXPECT_EQ(names(*drawing), (QStringList{"C", "B", "A"}));
    EXPECT_EQ(b->layerGroup(), drawing);
    undo->undo();
    EXPECT_EQ(names(*drawing), (QStringList{"B", "A", "C"}));
    undo->undo();
    undo->undo();
    undo->undo();
    EXPECT_EQ(drawing->countOfLayers(), 0);
    // Redoing all five steps replays the adds, the move and the removal, ending at C, A.
    for (int i = 0; i < 5; ++i)
        undo->redo();
    EXPECT_EQ(names(*drawing), (QStringList{"C", "A"}));
}

TEST(LayersGroup, ToManyLayersKeyIsObserved)
{
    // Observers of the to-many key "layers" hear of an add even outside step.
    auto drawing = makeDrawing();
    auto observer = std::make_shared<KeyObserver>();
    drawing->addObserver(observer.get(), "layers");
    drawing->addLayer(objectLayer("A"));
    EXPECT_EQ(observer->keys, QStringList{"layers"});
    drawing->removeObserver(observer.get());
}

TEST(LayersGroup, RefusesWhatWouldBreakTheTree)
{
    auto drawing = makeDrawing();
    auto group = std::make_shared<PWLayerGroup>();
    auto inner = std::make_shared<PWLayerGroup>();
    drawing->addLayer(group);
    group->addLayer(inner);
    // Each call would give the tree a null child, a cycle, a layer with two parents, a drawing
    // inside a drawing, or an out-of-range index, and each throws pf::Exception. The group holds
    // one layer here, so index 5 and position 3 are past its end.
    EXPECT_THROW(group->addLayer(nullptr), pf::Exception);
    EXPECT_THROW(inner->addLayer(group), pf::Exception); // an ancestor
    EXPECT_THROW(inner->addLayer(inner), pf::Exception); // itself
    EXPECT_THROW(drawing->addLayer(inner), pf::Exception); // already in a group
    EXPECT_THROW(group->addLayer(makeDrawing()), pf::Exception); // a drawing
    EXPECT_THROW(group->insertLayer(objectLayer("X"), 5), pf::Exception);
    EXPECT_THROW(group->moveLayer(inner, 3), pf::Exception);
    // The refused calls left inner's place in the tree, and so its level, unchanged.
    EXPECT_EQ(inner->level(), 1);

    // Adding to a locked group is not an error: addLayer returns false and the layer stays
    // unattached.
    group->setLocked(true);
    auto refused = objectLayer("Refused");
    EXPECT_FALSE(group->addLayer(refused));
    EXPECT_EQ(group->countOfLayers(), 1);
    EXPECT_FALSE(refused->layerGroup());
}

TEST(LayersDrawing, ActiveLayerRules)
{
    auto drawing = makeDrawing();
    auto a = objectLayer("A"), b = objectLayer("B");
    auto group = std::make_shared<PWLayerGroup>();
    auto grid = std::make_shared<PWGridLayer>();
    drawing->addLayer(grid);
    drawing->addLayer(group);
    group->addLayer(a);
    drawing->addLayer(b);
    NotificationRecorder recorder(drawing.get());

    // A sits inside the group, can still become active, and doing so posts one change
    // notification.
    EXPECT_TRUE(a->attemptToMakeActive());
    EXPECT_EQ(drawing->activeLayer(), a);
    EXPECT_TRUE(a->isActiveLayer());
    EXPECT_EQ(recorder.count(kPWDrawingActiveLayerDidChange), 1);

    // Layers that may not become active are ignored; foreign layers are an error.
    drawing->setActiveLayer(grid);
    // The grid and the group cannot become active, so these calls are ignored and A stays active;
    // only a layer from outside the drawing throws.
    drawing->setActiveLayer(group);
    EXPECT_EQ(drawing->activeLayer(), a);
    EXPECT_THROW(drawing->setActiveLayer(objectLayer("Foreign")), pf::Exception);
    b->setLocked(true);
    // A locked layer refuses to become active.
    EXPECT_FALSE(b->attemptToMakeActive());
    // The drawing itself heads the layers panel's rows: a click on its row makes nothing active.
    EXPECT_FALSE(drawing->attemptToMakeActive());
    EXPECT_FALSE(group->attemptToMakeActive());
    EXPECT_EQ(drawing->activeLayer(), a);

    // activeLayerOfClass answers only when the active layer is of that class; the active layer is
    // not a grid, so the grid query gives null.
    EXPECT_EQ(drawing->activeLayerOfClass(PWObjectDrawingLayer::staticClass()), a);
    EXPECT_FALSE(drawing->activeLayerOfClass(PWGridLayer::staticClass()));
    // Top-level order is B, group, grid, since each add goes to index 0. Without the flag the
    // search sees only top-level layers and finds B even though it is locked; with the flag it
    // still meets B first.
    EXPECT_EQ(drawing->firstLayerOfClass(PWObjectDrawingLayer::staticClass()), b);
    EXPECT_EQ(drawing->firstLayerOfClass(PWObjectDrawingLayer::staticClass(), true), b);
    b->setLocked(false);
    drawing->removeLayer(b);
    // With B gone, A is reached only when the flag lets the search go into the group.
    EXPECT_FALSE(drawing->firstLayerOfClass(PWObjectDrawingLayer::staticClass()));
    EXPECT_EQ(drawing->firstLayerOfClass(PWObjectDrawingLayer::staticClass(), true), a);
    // The grid and the group cannot become active and are passed over; A, inside the group, is
    // found.
    EXPECT_EQ(drawing->firstActivateableLayerOfClass(PWLayer::staticClass()), a);

    // Removing the group that holds the active layer leaves no active layer; undo restores both.
    step(*drawing, [&] { drawing->removeLayer(group); });
    // The active layer was inside the removed group, so no layer is active.
    EXPECT_FALSE(drawing->activeLayer());
    drawing->undoManager()->undo();
    EXPECT_EQ(group->layerGroup(), drawing);
    EXPECT_EQ(drawing->activeLayer(), a);

    // Clearing with nullptr and true is an undoable step: one undo makes A active again.
    step(*drawing, [&] { drawing->setActiveLayer(nullptr, true); });
    EXPECT_FALSE(drawing->activeLayer());
    drawing->undoManager()->undo();
    EXPECT_EQ(drawing->activeLayer(), a);
}

TEST(LayersDrawing, FlattenedLayersNamesAndVisibility)
{
    auto drawing = makeDrawing();
    auto group = std::make_shared<PWLayerGroup>();
    group->setLayerName("Group");
    auto a = objectLayer("Layer"), b = objectLayer("Layer 2"), c = objectLayer("C");
    // Top-level order ends as group, C, and inside the group B sits above A. Flattened, that gives
    // B, A, C, with the group itself listed first only when groups are included.
    drawing->addLayer(c);
    drawing->addLayer(group);
    group->addLayer(a);
    group->addLayer(b);
    ASSERT_EQ(drawing->flattenedLayers().size(), 3);
    EXPECT_EQ(drawing->flattenedLayersIncludingGroups(true).first(), group);
    EXPECT_EQ(drawing->flattenedLayers().first(), b);
    // "Layer" and "Layer 2" are taken, so the next free name is "Layer 3". A blank name gets the
    // same answer as "Layer", while an unused name comes back unchanged.
    EXPECT_EQ(drawing->uniqueLayerNameForName("Layer"), "Layer 3");
    EXPECT_EQ(drawing->uniqueLayerNameForName("  "), "Layer 3");
    EXPECT_EQ(drawing->uniqueLayerNameForName("Roads"), "Roads");

    // Every other leaf layer is hidden, but the group holding A stays visible.
    drawing->hideAllExcept(a);
    EXPECT_TRUE(a->visible());
    EXPECT_TRUE(group->visible()); // or the kept layer would vanish with it
    EXPECT_FALSE(b->visible());
    EXPECT_FALSE(c->visible());
    drawing->showAll();
    EXPECT_TRUE(b->visible() && c->visible());
}

TEST(LayersDrawing, PageUnitsAndMetadata)
{
    auto drawing = makeDrawing();
    NotificationRecorder recorder(drawing.get());
    // In inches one unit is 72 points, so 144 points convert to 2.
    step(*drawing, [&] { drawing->setUnits(RVUnitLength::inches()); });
    EXPECT_EQ(recorder.count(kPWDrawingUnitsDidChangeNotification), 1);
    EXPECT_DOUBLE_EQ(drawing->unitToPointsConversionFactor(), 72.0);
    EXPECT_EQ(drawing->abbreviatedDrawingUnits(), RVUnitLength::inches()->symbol());
    EXPECT_DOUBLE_EQ(drawing->convertLength(144.0), 2.0);
    EXPECT_EQ(PWDrawing::abbreviationForDrawingUnits(drawing->drawingUnits()), RVUnitLength::inches()->symbol());
    // A null unit is ignored, and inches stay.
    drawing->setUnits(nullptr);
    EXPECT_EQ(drawing->units(), RVUnitLength::inches());

    // Margins are left, top, right and bottom. On a 200 by 100 page the interior starts at (10,
    // 20), is 200 - 10 - 30 = 160 wide and 100 - 20 - 40 = 40 high.
    step(*drawing, [&] {
        drawing->setDrawingSize(QSizeF(200, 100));
        drawing->setMargins(10, 20, 30, 40);
    });
    EXPECT_EQ(drawing->interior(), QRectF(10, 20, 160, 40));
    // A negative margin and a NaN size are refused and change nothing.
    drawing->setMargins(-1, 0, 0, 0);
    drawing->setDrawingSize(QSizeF(NAN, 10));
    EXPECT_EQ(drawing->leftMargin(), 10);
    EXPECT_EQ(drawing->drawingSize(), QSizeF(200, 100));
    // Margins of 150 on each side exceed the 200 width; the interior width is held at 0 rather
    // than going negative.
    drawing->setMargins(150, 0, 150, 0);
    EXPECT_EQ(drawing->interior().width(), 0.0);

    // A string set by key is undoable; after undo the key reads back empty.
    step(*drawing, [&] { drawing->setStringForKey("oak", "kCVLPaperColourImageNameValue"); });
    EXPECT_EQ(drawing->stringForKey("kCVLPaperColourImageNameValue"), "oak");
    drawing->undoManager()->undo();
    EXPECT_TRUE(drawing->stringForKey("kCVLPaperColourImageNameValue").isEmpty());

    // drawingInfo exports the page as a flat map of keys; applying it to another drawing copies
    // the size and the units.
    const QVariantMap info = drawing->drawingInfo();
    EXPECT_EQ(info.value("pwdrawingdimensions.size_width").toDouble(), 200.0);
    auto other = makeDrawing();
    other->setDrawingInfo(info);
    EXPECT_EQ(other->drawingSize(), drawing->drawingSize());
    EXPECT_EQ(other->units(), RVUnitLength::inches());
    // Malformed entries, a text width and a number for the units, leave the size as it was.
    other->setDrawingInfo({{"pwdrawingdimensions.size_width", "wide"}, {kPWDrawingDimensionsUnitsInfoKey, 7}});
    EXPECT_EQ(other->drawingSize(), drawing->drawingSize());
}

TEST(LayersDrawing, DefaultDrawingHasGridObjectsAndGuides)
{
    // The default drawing comes with three layers, among them a grid, a guide layer and an active
    // object layer. It uses centimetres and starts with an empty undo stack, while a plain
    // PWDrawing starts with no layers.
    auto drawing = PWDrawing::defaultDrawing();
    ASSERT_TRUE(drawing->gridLayer());
    ASSERT_TRUE(drawing->guideLayer());
    EXPECT_EQ(drawing->countOfLayers(), 3);
    EXPECT_TRUE(drawing->activeLayerOfClass(PWObjectDrawingLayer::staticClass()));
    EXPECT_EQ(drawing->units(), RVUnitLength::centimeters());
    EXPECT_FALSE(drawing->undoManager()->canUndo());
    EXPECT_EQ(PWDrawing().countOfLayers(), 0);
}

TEST(LayersDrawing, ControllersAreToldToRedisplayAndAreHeldWeakly)
{
    auto drawing = makeDrawing();
    auto layer = objectLayer("A");
    drawing->addLayer(layer);
    RedrawRecorder target;
    drawing->addController(&target);
    // The same target added twice is kept only once.
    drawing->addController(&target);
    ASSERT_EQ(drawing->controllers().size(), 1);
    // A rect of negative width is normalised before it is passed on: x 10 with width -5 becomes x
    // 5 with width 5.
    layer->setNeedsDisplayInRect(QRectF(10, 10, -5, 5));
    ASSERT_EQ(target.rects.size(), 1);
    EXPECT_EQ(target.rects.first(), QRectF(5, 10, 5, 5));
    // Once removed, the target receives no further redraws, so the count stays at 1.
    drawing->removeController(&target);
    layer->setNeedsDisplay(true);
    EXPECT_EQ(target.rects.size(), 1);
}

// Selecting or deselecting redraws the handles too, the rotation knob above the top edge with
// them; and a redraw that reaches only the knob draws it again.
TEST(LayersDrawing, SelectionChangesRedrawTheHandlesBeyondTheBounds)
{
    auto drawing = makeDrawing();
    auto layer = objectLayer("A");
    drawing->addLayer(layer);
    // The shape's top edge is at y 100, so the knob must lie above y 90, more than 10 points over
    // that edge.
    auto shape = PWDrawableShape::drawableShapeWithRect(QRectF(100, 100, 40, 30));
    layer->addObject(shape);
    // Far enough above the top edge that no padding of the bounds reaches it.
    const QPointF knob = shape->knobPoint(PWDrawableShape::kRotationHandle);
    ASSERT_LT(knob.y(), 100 - 8 - 2);
    RedrawRecorder target;
    drawing->addController(&target);
    // Selecting must send a redraw that reaches the knob, not just the shape's bounds.
    layer->addObjectToSelection(shape);
    EXPECT_TRUE(target.covered(knob)) << "selecting";
    target.rects.clear();
    // Deselecting must redraw the knob's area as well, to erase it.
    layer->deselectAll();
    EXPECT_TRUE(target.covered(knob)) << "deselecting";
    drawing->removeController(&target);
}

// Moving a selected object redraws its rotation knob where it was and where it is; among more
// selected objects than get handles (each shows the frame of its bounds), only the bounds are
// redrawn, however many move.
TEST(LayersDrawing, MovingASelectedObjectRedrawsItsHandlesOnlyWhereTheyShow)
{
    auto drawing = makeDrawing();
    auto layer = objectLayer("A");
    drawing->addLayer(layer);
    auto shape = PWDrawableShape::drawableShapeWithRect(QRectF(100, 100, 40, 30));
    layer->addObject(shape);
    RedrawRecorder target;
    drawing->addController(&target);

    layer->addObjectToSelection(shape);
    // The knob is read after selecting, while handles are shown.
    const QPointF knobBefore = shape->knobPoint(PWDrawableShape::kRotationHandle);
    ASSERT_LT(knobBefore.y(), 100 - 8 - 2);
    target.rects.clear();
    // A 50-point move to the right, whose redraw must reach both the old and the new knob.
    step(*drawing, [&] { shape->moveBy(50, 0); });
    EXPECT_TRUE(target.covered(knobBefore)) << "where the knob was";
    EXPECT_TRUE(target.covered(shape->knobPoint(PWDrawableShape::kRotationHandle))) << "where it is";

    // Small shapes on a 50-column lattice of 5-point steps from (400, 400), clear of the first
    // shape. With the first shape they take the selection past the handled limit.
    PWObjectOwnerLayer::ObjectList others;
    for (qsizetype i = 0; i < PWObjectOwnerLayer::kHandledSelectionLimit; ++i)
        others.append(PWDrawableShape::drawableShapeWithRect(QRectF(400 + (i % 50) * 5, 400 + (i / 50) * 5, 4, 4)));
    layer->addObjectsFromArray(others);
    layer->selectAll();
    ASSERT_GT(layer->countOfSelection(), PWObjectOwnerLayer::kHandledSelectionLimit);
    // Read before the second move: with this many selected objects the knob is not drawn.
    const QPointF knobAmongMany = shape->knobPoint(PWDrawableShape::kRotationHandle);
    const QRectF boundsBefore = shape->bounds();
    target.rects.clear();
    step(*drawing, [&] { shape->moveBy(50, 0); });
    EXPECT_TRUE(target.covered(boundsBefore.center())) << "where the frame was";
    EXPECT_TRUE(target.covered(shape->bounds().center())) << "where it is";
    // The old knob lies above both the old and the new bounds, so a redraw of bounds alone leaves
    // it uncovered.
    EXPECT_FALSE(target.covered(knobAmongMany)) << "a knob that was not shown";
    drawing->removeController(&target);
}

// Crossing the limit of handled objects changes how every selected object is marked: deselecting
// one of 2,001 redraws the handles the other 2,000 now show, selecting the 2,001st takes them away.
TEST(LayersDrawing, CrossingTheHandledSelectionLimitRedrawsEveryObjectsHandles)
{
    auto drawing = makeDrawing();
    auto layer = objectLayer("A");
    drawing->addLayer(layer);
    auto shape = PWDrawableShape::drawableShapeWithRect(QRectF(100, 100, 40, 30));
    // The shape first, then limit-many small shapes, so that selectAll selects one object more
    // than the limit.
    PWObjectOwnerLayer::ObjectList objects{shape};
    for (qsizetype i = 0; i < PWObjectOwnerLayer::kHandledSelectionLimit; ++i)
        objects.append(PWDrawableShape::drawableShapeWithRect(QRectF(400 + (i % 50) * 5, 400 + (i / 50) * 5, 4, 4)));
    layer->addObjectsFromArray(objects);
    layer->selectAll();
    ASSERT_EQ(layer->countOfSelection(), PWObjectOwnerLayer::kHandledSelectionLimit + 1);
    const QPointF knob = shape->knobPoint(PWDrawableShape::kRotationHandle);
    RedrawRecorder target;
    drawing->addController(&target);
    // Dropping one small shape brings the count down to the limit. Every selected object switches
    // from frame to handles, and the first shape's knob is redrawn.
    layer->removeObjectFromSelection(objects.last());
    ASSERT_FALSE(layer->marksSelectionByFrames());
    EXPECT_TRUE(target.covered(knob)) << "the knob now shown";
    target.rects.clear();
    // Adding it back crosses the limit again, and the knob, now hidden, is redrawn to erase it.
    layer->addObjectToSelection(objects.last());
    ASSERT_TRUE(layer->marksSelectionByFrames());
    EXPECT_TRUE(target.covered(knob)) << "the knob no longer shown";
    drawing->removeController(&target);
}

TEST(LayersGrid, SpanSettingsSnappingAndLocations)
{
    auto drawing = makeDrawing();
    // Centimetres, with margins of 10 left and right and 20 top and bottom; the grid's origin is
    // the interior's top-left corner, (10, 20).
    drawing->setUnits(RVUnitLength::centimeters());
    drawing->setMargins(10, 20, 10, 20);
    auto grid = std::make_shared<PWGridLayer>();
    drawing->addLayer(grid);
    const double cm = RVUnitLength::centimeters()->conversionFactorForPoints();

    // A span of 2 cm split into 4 divisions makes each division 0.5 cm.
    step(*drawing, [&] { grid->setSpan(2.0, 4, 5, 1); });
    EXPECT_DOUBLE_EQ(grid->spanDistance(), 2 * cm);
    EXPECT_DOUBLE_EQ(grid->divisionDistance(), cm / 2);
    grid->setSpan(0.0, 4, 5, 1);
    // Negative divisions and zero majors clamp to 1, and an oversized ruler step count clamps to
    // kMaxCount.
    grid->setSpan(2.0, -3, 0, 100000);
    EXPECT_EQ(grid->divisions(), 1);
    EXPECT_EQ(grid->majors(), 1);
    EXPECT_EQ(grid->rulerSteps(), PWGridLayer::kMaxCount);
    // Clearing the stack leaves only the later steps to undo.
    drawing->undoManager()->removeAllActions();
    step(*drawing, [&] { grid->setSpan(2.0, 4, 5, 1); });

    // Snapping is off until switched on; Control reverses the setting.
    const QPointF p(10 + 0.7 * cm, 20 + 1.2 * cm);
    // p lies 0.7 cm right of the origin and 1.2 cm below it. With snapping on, it goes to the
    // nearest half centimetre, 0.5 and 1.0.
    EXPECT_EQ(drawing->snapToGrid(p, false), p);
    drawing->setSnapsToGrid(true);
    const QPointF snapped = drawing->snapToGrid(p, false);
    EXPECT_NEAR(snapped.x(), 10 + 0.5 * cm, 1e-9);
    EXPECT_NEAR(snapped.y(), 20 + 1.0 * cm, 1e-9);
    // With the second argument true, standing for Control held, snapping is reversed and p is left
    // alone.
    EXPECT_EQ(drawing->snapToGrid(p, true), p);

    // Grid locations are in drawing units from the origin, not in spans: (1, 2) lies 1 cm and 2 cm
    // away.
    EXPECT_EQ(grid->pointForGridLocation(QPointF(1, 2)), QPointF(10 + cm, 20 + 2 * cm));
    const QPointF back = grid->gridLocationForPoint(QPointF(10 + cm, 20 + 2 * cm));
    EXPECT_NEAR(back.x(), 1, 1e-12);
    EXPECT_NEAR(back.y(), 2, 1e-12);
    EXPECT_EQ(grid->quartzDistanceForGridDistance(QSizeF(1, 3)), QSizeF(cm, 3 * cm));

    // Margins are widened so a whole number of spans fits.
    drawing->setDrawingSize(QSizeF(10 + 10 + 5 * cm, 100));
    // The interior is 5 cm wide, room for two 2 cm spans. The spare 1 cm is split between the two
    // margins, so the left one grows to 10 + 0.5 cm and the interior shrinks to 4 cm.
    grid->tweakDrawingMargins();
    EXPECT_NEAR(drawing->interior().width(), 4 * cm, 1e-9);
    EXPECT_NEAR(drawing->leftMargin(), 10 + cm / 2, 1e-9);

    // Undoing back past the span set after the stack was cleared leaves the clamped division count
    // of 1.
    drawing->undoManager()->undo();
    drawing->undoManager()->undo();
    EXPECT_EQ(grid->divisions(), 1);
}

TEST(LayersGrid, SnapToVisibleGridOnly)
{
    auto drawing = makeDrawing();
    auto grid = std::make_shared<PWGridLayer>();
    drawing->addLayer(grid);
    grid->setSpan(1.0, 1, 1, 1); // one point: the drawing is in points
    drawing->setSnapsToGrid(true);
    grid->setVisible(false);
    const QPointF p(3.3, 4.4);
    // With this static switch on, a hidden grid does not snap, even though snapping itself is on.
    PWDrawing::setSnapToGridOnGridVisible(true);
    EXPECT_EQ(drawing->snapToGrid(p, false), p);
    grid->setVisible(true);
    EXPECT_EQ(drawing->snapToGrid(p, false), QPointF(3, 4));
    grid->setVisible(false);
    // With the switch off, a hidden grid snaps again, to the whole points 3 and 4; the switch is
    // left off.
    PWDrawing::setSnapToGridOnGridVisible(false);
    EXPECT_EQ(drawing->snapToGrid(p, false), QPointF(3, 4));
}

TEST(LayersGrid, IsometricSnapsToTheTriangleLattice)
{
    PWIsometricGridLayer grid;
    grid.setSpan(10.0, 1, 1, 1); // no drawing: points, division 10
    // Lattice columns lie one triangle height apart: 10 times sqrt(3)/2, about 8.66.
    const double column = 10.0 * std::sqrt(3.0) / 2.0;
    struct Case {
        QPointF point, expected;
    };
    // Even columns hold points at multiples of 10 in y, odd ones at 5 plus multiples of 10. Each
    // point goes to the nearest lattice point; for example (column + 0.2, 4) lands in column 1 at
    // y 5.
    const Case cases[] = {
        {{0.5, 0.4}, {0, 0}},
        {{column + 0.2, 4.0}, {column, 5.0}}, // odd columns are shifted by half a division
        {{2 * column - 0.3, 19.0}, {2 * column, 20.0}},
        {{column * 0.9, -4.6}, {column, -5.0}},
    };
    for (const Case& c : cases) {
        const QPointF s = grid.snapPointToGrid(c.point);
        EXPECT_NEAR(s.x(), c.expected.x(), 1e-9) << c.point.x() << "," << c.point.y();
        EXPECT_NEAR(s.y(), c.expected.y(), 1e-9) << c.point.x() << "," << c.point.y();
    }
}

TEST(LayersGrid, GridTypeSwapsTheGridLayerWithUndo)
{
    auto drawing = makeDrawing();
    auto grid = std::make_shared<PWGridLayer>();
    grid->setLayerName("Graph Paper");
    grid->setSpan(3.0, 6, 2, 1);
    drawing->addLayer(grid);
    drawing->addLayer(objectLayer("A"));
    // Grid type 1 swaps the plain grid for an isometric one at the same index and keeps its name
    // and divisions; the index is 1 because the later object layer sits at 0.
    step(*drawing, [&] { drawing->setGridType(1); });
    auto iso = std::dynamic_pointer_cast<PWIsometricGridLayer>(drawing->gridLayer());
    ASSERT_TRUE(iso);
    EXPECT_EQ(drawing->indexOfLayer(iso.get()), 1);
    EXPECT_EQ(iso->layerName(), "Graph Paper");
    EXPECT_EQ(iso->divisions(), 6);
    // Undo puts back the very same grid object, not a copy.
    drawing->undoManager()->undo();
    EXPECT_EQ(drawing->gridType(), 0);
    EXPECT_EQ(drawing->gridLayer(), grid);
    drawing->undoManager()->redo();
    EXPECT_EQ(drawing->gridType(), 1);
    EXPECT_TRUE(std::dynamic_pointer_cast<PWIsometricGridLayer>(drawing->gridLayer()));
}

TEST(LayersGuides, EditsUndoAndSnapping)
{
    auto drawing = makeDrawing();
    auto guides = std::make_shared<PWGuideLayer>();
    drawing->addLayer(guides);
    // A guide dragged outside this 500 by 500 rectangle is deleted.
    guides->setGuideDeletionRect(QRectF(0, 0, 500, 500));
    NotificationRecorder recorder(guides.get());

    step(*drawing, [&] { guides->addVerticalGuide(100); });
    step(*drawing, [&] { guides->addHorizontalGuide(50); });
    EXPECT_EQ(recorder.count(kPWGuideLayerDidAddGuide), 2);
    // A guide is moved by naming its current position.
    step(*drawing, [&] { EXPECT_TRUE(guides->moveVerticalGuide(100, 120)); });
    EXPECT_EQ(guides->verticalGuides(), QList<double>{120});
    // Dragged outside the deletion rectangle: removed.
    step(*drawing, [&] { EXPECT_TRUE(guides->moveHorizontalGuide(50, 600)); });
    // The move to 600 deleted the guide and posted one removal.
    EXPECT_TRUE(guides->horizontalGuides().isEmpty());
    EXPECT_EQ(recorder.count(kPWGuideLayerDidRemoveGuide), 1);
    // Each undo reverses one step: first the deletion, then the vertical guide's move back to 100.
    drawing->undoManager()->undo();
    EXPECT_EQ(guides->horizontalGuides(), QList<double>{50});
    drawing->undoManager()->undo();
    EXPECT_EQ(guides->verticalGuides(), QList<double>{100});
    // A NaN guide is refused, leaving one vertical and one horizontal guide.
    guides->addVerticalGuide(NAN);
    EXPECT_EQ(guides->countOfGuides(), 2);

    // Snapping needs the drawing's switch, and only reaches guides within the tolerance.
    EXPECT_EQ(drawing->snapToGuides(QPointF(103, 47)), QPointF(103, 47));
    drawing->setSnapsToGuides(true);
    // 103 is 3 from the guide at 100 and snaps to it; 110 is 10 away and keeps its x, while y 47
    // still snaps to 50.
    EXPECT_EQ(drawing->snapToGuides(QPointF(103, 47)), QPointF(100, 50));
    EXPECT_EQ(drawing->snapToGuides(QPointF(110, 47)), QPointF(110, 50));
    // A set of points gets one offset: 96 needs +4 to reach 100 and 52 needs -2 to reach 50, while
    // (300, 300) is near no guide.
    EXPECT_EQ(drawing->snapPointsToGuide({QPointF(96, 0), QPointF(198, 52), QPointF(300, 300)}), QSizeF(4, -2));
    // Hidden guides do not snap.
    guides->setVisible(false);
    EXPECT_EQ(drawing->snapToGuides(QPointF(103, 47)), QPointF(103, 47));

    guides->clearGuides();
    EXPECT_FALSE(guides->hasGuides());
}
