/*
 * Runs the document's editing commands against a real new document and checks their effect on the
 * drawing's layers, selection, active layer and undo manager. The fixture keeps the document, its
 * drawing and its active object layer; helpers add selected shapes or paths and further object
 * layers, and settle() lets queued events run so set-up changes register before an undo step count
 * is taken. Menu validation and actions are driven by built menu items whose action, tag and
 * represented object are what the document reads from a sender. A FakeLayersPanel registered by
 * selector name records which layer commands the document passes on, and TearDown closes every
 * open document.
 */
#include "DocumentTestSupport.h"

#include "app/QuilloryDocumentMenus.h"
#include "app/VNQLUndoHistoryController.h"
#include "drawing/VNQLDrawingExtensions.h"
#include "frameworks/measurement/RVUnitLength.h"
#include "frameworks/penwork/archiving/PWDrawingArchiving.h"
#include "frameworks/penwork/drawables/PWDrawablePath.h"
#include "frameworks/penwork/drawables/PWDrawableShape.h"
#include "frameworks/penwork/drawables/PWShapeGroup.h"
#include "frameworks/penwork/layers/PWGridLayer.h"
#include "frameworks/penwork/layers/PWLayerGroup.h"
#include "frameworks/penwork/layers/PWObjectDrawingLayer.h"
#include "frameworks/penwork/layers/PWObjectStorage.h"
#include "frameworks/penwork/output/PWRenderingOutput.h"
#include "frameworks/penwork/styles/PWFill.h"
#include "frameworks/penwork/styles/PWStyle.h"
#include "frameworks/penwork/support/RVUndoManager.h"
#include "inspectors/VNQLLayersController.h"
#include "library/PWXLibrary.h"
#include "library/PWXLibraryCategory.h"
#include "library/PWXLibraryManagerWindowController.h"
#include "platform/foundation/ClassBuilder.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/Variant.h"
#include "platform/graphics/BezierPath.h"
#include "platform/ui/MainMenu.h"
#include "platform/ui/MenuItem.h"
#include "platform/ui/PresentationHook.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QMessageBox>
#include <QPointer>

#include <functional>

namespace {

using namespace quillory::test;
using pf::Ref;
using ObjectList = PWObjectOwnerLayer::ObjectList;

// A stand-in for the layers panel: answers the three queries as told and counts the actions.
class FakeLayersPanel : public pf::Object {
    // Declares the class to the pf object runtime, so PF_DEFINE_CLASS below can attach its methods
    // by selector name.
    PF_CLASS(FakeLayersPanel)
public:
    // Each action appends one word, so a test sees which commands reached the panel and in which
    // order.
    void addLayerAction(const QVariant&) { performed.append(QStringLiteral("add")); }
    void addlayerGroupAction(const QVariant&) { performed.append(QStringLiteral("group")); }
    void deleteLayerAction(const QVariant&) { performed.append(QStringLiteral("delete")); }
    void duplicateLayerAction(const QVariant&) { performed.append(QStringLiteral("duplicate")); }

    // Read by the three query methods at call time; all start false, so a panel that has been told
    // nothing reports every layer command unavailable.
    bool canAdd = false;
    bool canDuplicate = false;
    bool canDelete = false;
    QStringList performed;
};

} // namespace

// The document has only a pf::Object here, so these selector names are how it asks the panel and
// calls its actions; the queries return the flags as they stand when called.
PF_DEFINE_CLASS(FakeLayersPanel, pf::Object)
{
    b.method("canAddLayerOrGroup", [](FakeLayersPanel& p, const QVariantList&) { return QVariant(p.canAdd); });
    b.method("canDuplicateLayerOrGroup",
             [](FakeLayersPanel& p, const QVariantList&) { return QVariant(p.canDuplicate); });
    b.method("canDeleteLayerOrGroup", [](FakeLayersPanel& p, const QVariantList&) { return QVariant(p.canDelete); });
    b.method("addLayerAction:", &FakeLayersPanel::addLayerAction);
    b.method("addlayerGroupAction:", &FakeLayersPanel::addlayerGroupAction);
    b.method("deleteLayerAction:", &FakeLayersPanel::deleteLayerAction);
    b.method("duplicateLayerAction:", &FakeLayersPanel::duplicateLayerAction);
}

namespace {

class DocumentCommandsTest : public ::testing::Test {
protected:
    // Events are processed last so work queued while the document was created has run before a
    // test begins.
    void SetUp() override
    {
        document = newDocument();
        ASSERT_TRUE(document);
        drawing = document->drawing();
        layer = document->activeObjectLayer();
        ASSERT_TRUE(layer);
        QCoreApplication::processEvents();
    }
    // The list is copied before the loop, so closing a document cannot disturb the iteration even
    // if it changes the controller's list.
    void TearDown() override
    {
        for (const auto& open : QList<pf::Ref<pf::Document>>(documentController().documents()))
            open->close();
    }

    // Adds a rectangle shape to the given layer and, by default, adds it to that layer's existing
    // selection rather than replacing it.
    Ref<PWDrawableShape> shape(const Ref<PWObjectDrawingLayer>& into, const QRectF& rect, bool select = true)
    {
        auto object = PWDrawableShape::drawableShapeWithRect(rect);
        into->addObject(object);
        if (select)
            into->addObjectToSelection(object);
        return object;
    }
    // Always adds to the fixture's active layer and adds the path to its selection; a two-point
    // path is what the path-only commands accept.
    Ref<PWDrawablePath> line(const QPointF& from, const QPointF& to)
    {
        pf::BezierPath path;
        path.moveTo(from);
        path.lineTo(to);
        auto object = PWDrawablePath::drawablePathWithPath(path);
        layer->addObject(object);
        layer->addObjectToSelection(object);
        return object;
    }
    // Adds a named object layer to the drawing without making it active; the fixture's layer stays
    // active, as the later checks of activeLayer() rely on.
    Ref<PWObjectDrawingLayer> secondLayer(const QString& name)
    {
        auto other = std::make_shared<PWObjectDrawingLayer>();
        other->setLayerName(name);
        drawing->addLayer(other);
        return other;
    }
    // Closes what set-up registered, so the command's step stands alone.
    void settle() { QCoreApplication::processEvents(); }
    // The drawing's undo manager, where every document command records its step.
    RVUndoManager& undo() const { return *drawing->undoManager(); }

    // The document reads action, tag and represented object from a sender; senderValue() turns the
    // item into the argument an action method takes.
    static Ref<pf::MenuItem> menuItem(const char* action, int tag = 0, const QVariant& represented = {})
    {
        Ref<pf::MenuItem> item = pf::MenuItem::make(QStringLiteral("item"), QString::fromLatin1(action));
        item->setTag(tag);
        item->setRepresentedObject(represented);
        return item;
    }

    Ref<RVCartavelDocument> document;
    Ref<PWDrawing> drawing;
    Ref<PWObjectDrawingLayer> layer;
};

// Hidden objects are selectable but do not count: with one visible and one hidden shape selected
// the count is 1. Locked layers are listed as drawing layers but cannot be activated, and the grid
// is in neither list.
TEST_F(DocumentCommandsTest, SelectionQueries)
{
    EXPECT_FALSE(document->hasValidSelection());
    EXPECT_EQ(document->countOfItemsInSelection(), 0);
    shape(layer, QRectF(0, 0, 10, 10));
    auto hidden = shape(layer, QRectF(20, 0, 10, 10));
    hidden->setVisible(false);
    EXPECT_TRUE(document->hasValidSelection());
    EXPECT_EQ(document->countOfItemsInSelection(), 1) << "only available objects count";

    auto locked = secondLayer(QStringLiteral("Locked"));
    locked->setLocked(true);
    const auto activateable = document->flattenedListOfActivateableLayersAndGroups();
    EXPECT_FALSE(activateable.contains(locked));
    EXPECT_TRUE(activateable.contains(layer));
    EXPECT_FALSE(activateable.contains(drawing->gridLayer())) << "the grid never becomes active";
    EXPECT_TRUE(document->flattenedListOfDrawingLayers().contains(locked));
    EXPECT_FALSE(document->flattenedListOfDrawingLayers().contains(drawing->gridLayer()));

    // With no active layer there is no selection to count and no objects to offer for symbols.
    drawing->setActiveLayer(nullptr);
    EXPECT_EQ(document->countOfItemsInSelection(), 0) << "no active object layer, no selection";
    EXPECT_TRUE(document->availableDonorObjectsForCreatingSymbols().isEmpty());
}

// The geometry selection is the active layer's selection only; a shape selected in another layer
// leaves it empty, as does deselecting the active layer.
TEST_F(DocumentCommandsTest, TheGeometrySelectionFollowsTheActiveLayer)
{
    auto square = shape(layer, QRectF(0, 0, 10, 10));
    EXPECT_EQ(document->geometrySelection(), ObjectList{square});
    EXPECT_EQ(document->valueForKey(QStringLiteral("geometrySelection")).toList().size(), 1);
    auto other = secondLayer(QStringLiteral("Other"));
    shape(other, QRectF(0, 0, 5, 5));
    EXPECT_TRUE(document->geometrySelection().isEmpty()) << "a change on an inactive layer shows nothing";
    layer->deselectAll();
    EXPECT_TRUE(document->geometrySelection().isEmpty());
}

TEST_F(DocumentCommandsTest, LinearDuplicationConvertsGridUnitsAndIsOneStep)
{
    // Centimetres: an offset of 1 grid unit is 28.35 points.
    ASSERT_TRUE(drawing->units()->isEqualToUnit(RVUnitLength::centimeters()));
    auto original = shape(layer, QRectF(0, 0, 10, 10));
    // Lets the undo step for adding the original register first, so steps counts only what the
    // duplication adds.
    settle();
    const int steps = undo().numberOfUndoActions();
    // Two copies at 1 grid unit to the right: with a centimetre grid the copies land 28.35 and
    // 56.69 points from the original's left edge.
    ASSERT_TRUE(document->doLinearDuplicateCopies(2, QSizeF(1, 0)));
    settle();
    ASSERT_EQ(layer->countOfObjects(), 3);
    const double cm = RVUnitLength::centimeters()->conversionFactorForPoints();
    const ObjectList copies = layer->selection();
    ASSERT_EQ(copies.size(), 2);
    EXPECT_FALSE(copies.contains(original)) << "the copies become the selection";
    QList<double> lefts;
    for (const auto& copy : copies)
        lefts.append(copy->logicalBounds().left() - original->logicalBounds().left());
    std::sort(lefts.begin(), lefts.end());
    EXPECT_NEAR(lefts[0], cm, 1e-6);
    EXPECT_NEAR(lefts[1], 2 * cm, 1e-6);
    // Two copies, one undo step.
    EXPECT_EQ(undo().numberOfUndoActions(), steps + 1);
    EXPECT_EQ(undo().undoActionName(), QStringLiteral("Linear Duplication"));
    // Undoing removes both copies and gives the selection back to the original.
    undo().undo();
    EXPECT_EQ(layer->countOfObjects(), 1);
    EXPECT_EQ(layer->selection(), ObjectList{original});
}

// Counts of 0 or below are refused by all three duplication commands and add nothing, leaving the
// square and the line.
TEST_F(DocumentCommandsTest, CopyCountsBelowOneAreRefusedAndLargeOnesCapped)
{
    auto square = shape(layer, QRectF(0, 0, 1, 1));
    line(QPointF(0, 20), QPointF(50, 20));
    settle();
    for (int copies : {0, -3}) {
        EXPECT_FALSE(document->doLinearDuplicateCopies(copies, QSizeF(1, 1))) << copies;
        EXPECT_FALSE(document->doPolarDuplicateCopies(copies, QPointF(5, 5), 30, true)) << copies;
        EXPECT_FALSE(document->parallelCopyWithOffset(5, copies, false)) << copies;
    }
    EXPECT_EQ(layer->countOfObjects(), 2);
    // Only the square is selected, so one object is copied; asking for kMaxDuplicateCopies + 5
    // copies makes exactly kMaxDuplicateCopies.
    layer->exchangeSelectionWithObjectsFromArray({square});
    ASSERT_TRUE(document->doLinearDuplicateCopies(RVCartavelDocument::kMaxDuplicateCopies + 5, QSizeF(0.01, 0)));
    EXPECT_EQ(layer->countOfObjects(), 2 + RVCartavelDocument::kMaxDuplicateCopies);
}

// Duplication needs a selection, auto polar duplication needs exactly one selected object, and
// polar duplication needs an active object layer; none of the refusals adds an object.
TEST_F(DocumentCommandsTest, DuplicationNeedsASelectionOnTheActiveObjectLayer)
{
    EXPECT_FALSE(document->doLinearDuplicateCopies(1, QSizeF(1, 1)));
    EXPECT_FALSE(document->doAutoPolarDuplicateWithCentre(QPointF(1, 1)));
    shape(layer, QRectF(0, 0, 10, 10));
    shape(layer, QRectF(30, 0, 10, 10));
    EXPECT_FALSE(document->doAutoPolarDuplicateWithCentre(QPointF(10, 10))) << "needs a single object";
    drawing->setActiveLayer(nullptr);
    EXPECT_FALSE(document->doPolarDuplicateCopies(2, QPointF(1, 1), 45, false));
    EXPECT_EQ(layer->countOfObjects(), 2);
}

TEST_F(DocumentCommandsTest, PolarDuplicationTakesItsCentreInGridUnits)
{
    // A square turned half round a centre 2 cm right of the grid's origin lands mirrored there.
    pf::Ref<PWGridLayer> grid = drawing->gridLayer();
    ASSERT_TRUE(grid);
    // The grid location (2, 0) converted to points, used to place the square; the command itself
    // is given the grid location.
    const QPointF centre = grid->pointForGridLocation(QPointF(2, 0));
    // The square's centre is 25 points left of that centre and level with it; half a turn about
    // the centre puts the copy's centre 25 points to the right.
    auto original = shape(layer, QRectF(centre.x() - 30, centre.y() - 5, 10, 10));
    settle();
    ASSERT_TRUE(document->doPolarDuplicateCopies(1, QPointF(2, 0), 180, false));
    const ObjectList copies = layer->selection();
    ASSERT_EQ(copies.size(), 1);
    EXPECT_NEAR(copies.front()->logicalBounds().center().x(), centre.x() + 25, 1e-6);
    EXPECT_NEAR(copies.front()->logicalBounds().center().y(), centre.y(), 1e-6);
    EXPECT_EQ(undo().undoActionName(), QStringLiteral("Polar Duplication"));
}

// The command runs once with coalescing on and once with it off, and must leave the undo manager
// as it found it each time.
TEST_F(DocumentCommandsTest, ParallelCopiesRestoreCoalescing)
{
    auto path = line(QPointF(0, 0), QPointF(100, 0));
    settle();
    for (bool coalescing : {true, false}) {
        undo().setCoalescing(coalescing);
        // Offset 5, two copies of the selected path; afterwards the copies are selected, so the
        // selection is set back to the original path before the next pass.
        ASSERT_TRUE(document->parallelCopyWithOffset(5, 2, false));
        settle();
        EXPECT_EQ(undo().isCoalescing(), coalescing);
        EXPECT_EQ(undo().undoActionName(), QStringLiteral("Offset Copy"));
        layer->exchangeSelectionWithObjectsFromArray({path});
        settle();
    }
    // The last pass leaves coalescing off; it is switched back on before the remaining checks.
    undo().setCoalescing(true);
    // The original path plus two copies from each of the two passes: 1 + 2 + 2 = 5.
    EXPECT_EQ(layer->countOfObjects(), 5);
    layer->exchangeSelectionWithObjectsFromArray({});
    EXPECT_FALSE(document->parallelCopyWithOffset(5, 1, false)) << "nothing selected";
}

TEST_F(DocumentCommandsTest, MovingTheSelectionToAnotherLayerIsOneStep)
{
    auto a = shape(layer, QRectF(0, 0, 10, 10));
    auto b = shape(layer, QRectF(20, 0, 10, 10));
    auto stays = shape(layer, QRectF(40, 0, 10, 10), false);
    auto target = secondLayer(QStringLiteral("Roads"));
    settle();
    const int steps = undo().numberOfUndoActions();
    // The represented object carries the target layer, as a Move Selection to Layer menu item
    // would.
    document->moveSelectionToLayerByName(
        menuItem("moveSelectionToLayerByName:", 0, pf::toVariant(target))->senderValue());
    settle();
    // The moved objects keep their order and stay selected in the target, which becomes the active
    // layer; the unselected shape stays behind.
    EXPECT_EQ(target->objectList(), (ObjectList{a, b}));
    EXPECT_EQ(target->selection(), (ObjectList{a, b}));
    EXPECT_EQ(layer->objectList(), ObjectList{stays});
    EXPECT_EQ(drawing->activeLayer(), target);
    ASSERT_EQ(undo().numberOfUndoActions(), steps + 1);
    // The step is named after the target layer.
    EXPECT_EQ(undo().undoActionName(), QStringLiteral("Move To Roads"));
    EXPECT_TRUE(undo().isCoalescing()) << "coalescing is back on";

    undo().undo();
    // Undo puts the moved objects back in their original places around the one that stayed,
    // reselects them and makes the old layer active again.
    EXPECT_EQ(layer->objectList(), (ObjectList{a, b, stays}));
    EXPECT_EQ(target->countOfObjects(), 0);
    EXPECT_EQ(drawing->activeLayer(), layer);
    EXPECT_EQ(layer->selection(), (ObjectList{a, b}));
    undo().redo();
    EXPECT_EQ(target->objectList(), (ObjectList{a, b}));
    EXPECT_EQ(drawing->activeLayer(), target);
}

// A map's group of labels moved to a layer of its own: only that layer holds it, finds it in
// its spatial index and draws it, through undo and redo, and the archived drawing lists it
// once, in that layer; hiding the layer hides the labels.
TEST_F(DocumentCommandsTest, AMovedGroupIsHeldIndexedAndDrawnByItsNewLayerAlone)
{
    // Roads over 3000 x 2000 points, and labels over all of it: a group covering more cells of
    // the index than a small object does.
    for (int i = 0; i < 400; ++i)
        shape(layer, QRectF(150.0 * (i % 20), 100.0 * (i / 20), 40, 8), false);
    // Thirty 30 x 20 labels stepping 97 right and 66 down, from (20, 30) to (2833, 1944), so the
    // group's bounds cover most of the map.
    QList<pf::Ref<PWDrawableObject>> members;
    for (int i = 0; i < 30; ++i) {
        auto label = PWDrawableShape::drawableShapeWithRect(QRectF(97.0 * i + 20, 66.0 * i + 30, 30, 20));
        label->setStyle(PWStyle::styleWithFillColour(pf::Color(QColor(0, 0, 255)), pf::Color(QColor(0, 0, 255))));
        members.append(label);
    }
    auto labels = PWShapeGroup::groupWithObjects(members);
    labels->setName(QStringLiteral("labels"));
    layer->addObject(labels);
    // An unselected shape in the far corner stays in the map layer with the 400 roads.
    shape(layer, QRectF(2900, 1900, 50, 50), false);
    layer->replaceSelectionWithObject(labels);
    auto target = secondLayer(QStringLiteral("Labels"));
    settle();
    // Centre of label 10, whose rectangle starts at (990, 690): the point (1005, 700).
    const QPointF onLabel = members[10]->bounds().center();

    // Where the group is found: in the layer's objects, its index by rectangle and by point.
    auto heldBy = [&] {
        QStringList found;
        for (const auto& [name, owner] : {std::pair{"map", layer}, std::pair{"Labels", target}}) {
            const auto inRect = owner->storage().objectsIntersectingRect(QRectF(onLabel, QSizeF(1, 1)));
            const auto atPoint = owner->storage().objectsAtPoint(onLabel);
            found << QStringLiteral("%1:%2%3%4%5")
                         .arg(QLatin1String(name))
                         .arg(int(owner->objectList().count(labels)))
                         .arg(int(inRect.count(labels)))
                         .arg(int(atPoint.count(labels)))
                         .arg(owner->hitObject(onLabel) == labels ? 1 : 0);
        }
        return found.join(QLatin1Char(' '));
    };
    // The layers the archived drawing lists the group in, once per listing.
    auto archivedIn = [&] {
        pf::Error error;
        auto copy = PWDrawingArchiving::drawingWithData(PWDrawingArchiving::dataWithDrawing(drawing), &error);
        EXPECT_TRUE(copy) << error.description().toStdString();
        QStringList found;
        for (const auto& each : copy ? copy->flattenedLayers() : QList<pf::Ref<PWLayer>>())
            if (auto objects = std::dynamic_pointer_cast<PWObjectDrawingLayer>(each))
                for (const auto& object : objects->objects())
                    if (object->name() == QLatin1String("labels"))
                        found << objects->layerName();
        return found.join(QLatin1Char(' '));
    };
    auto labelDrawn = [&] {
        // Renders a 4 x 4 point area around the label's centre into a 4 x 4 image on white, one
        // pixel per point; the pixel at (2, 2) falls on the label and must be its pure blue fill.
        const QImage image = PWRenderingOutput::image(*drawing, QRectF(onLabel - QPointF(2, 2), QSizeF(4, 4)),
                                                      QSize(4, 4), pf::Color::white())
                                 .convertToFormat(QImage::Format_RGB32);
        return image.pixel(2, 2) == qRgb(0, 0, 255);
    };
    const QString mapName = layer->layerName();
    ASSERT_EQ(heldBy(), QStringLiteral("map:1111 Labels:0000"));

    ASSERT_TRUE(document->moveSelectionToLayer(target));
    EXPECT_EQ(heldBy(), QStringLiteral("map:0000 Labels:1111"));
    EXPECT_EQ(archivedIn(), QStringLiteral("Labels"));
    // The 400 roads and the corner shape stay; only the group left.
    EXPECT_EQ(layer->countOfObjects(), 401);
    undo().undo();
    EXPECT_EQ(heldBy(), QStringLiteral("map:1111 Labels:0000"));
    EXPECT_EQ(archivedIn(), mapName);
    undo().redo();
    EXPECT_EQ(heldBy(), QStringLiteral("map:0000 Labels:1111"));
    EXPECT_EQ(archivedIn(), QStringLiteral("Labels"));

    EXPECT_TRUE(labelDrawn());
    target->setVisible(false);
    EXPECT_FALSE(labelDrawn()) << "a hidden layer draws nothing";
    target->setVisible(true);
    layer->setVisible(false);
    // With the map layer hidden the label still draws, since only the Labels layer holds it.
    EXPECT_TRUE(labelDrawn()) << "the map's layer does not hold the labels";
}

// Move Selection to Layer > New Layer: a new layer just above the active one takes the
// selection, as one step; undone, the objects are back in place, selected, and the layer gone.
TEST_F(DocumentCommandsTest, MovingTheSelectionToANewLayerMakesTheLayerAndMovesItAsOneStep)
{
    auto above = secondLayer(QStringLiteral("Above"));
    drawing->setActiveLayer(layer);
    auto a = shape(layer, QRectF(0, 0, 10, 10));
    auto stays = shape(layer, QRectF(20, 0, 10, 10), false);
    auto b = shape(layer, QRectF(40, 0, 10, 10));
    settle();
    const qint64 layers = drawing->countOfLayers();
    // Index 0 is the top of the stack: Above, added last, has a lower index than the fixture's
    // layer.
    const qint64 at = drawing->indexOfLayer(layer.get());
    const qint64 aboveAt = drawing->indexOfLayer(above.get());
    ASSERT_LT(aboveAt, at);
    const int steps = undo().numberOfUndoActions();
    auto item = menuItem("moveSelectionToNewLayer:");
    EXPECT_TRUE(document->validateMenuItem(*item));

    // The new layer takes the fixture layer's index at, pushing that layer to at + 1, while layers
    // higher up keep their indexes.
    document->moveSelectionToNewLayer(item->senderValue());
    settle();
    ASSERT_EQ(drawing->countOfLayers(), layers + 1);
    auto made = std::dynamic_pointer_cast<PWObjectDrawingLayer>(drawing->layers()[size_t(at)]);
    ASSERT_TRUE(made);
    EXPECT_EQ(drawing->indexOfLayer(layer.get()), at + 1) << "just above the layer the objects left";
    EXPECT_EQ(drawing->indexOfLayer(above.get()), aboveAt);
    EXPECT_EQ(made->objectList(), (ObjectList{a, b}));
    EXPECT_EQ(made->selection(), (ObjectList{a, b}));
    EXPECT_EQ(layer->objectList(), ObjectList{stays});
    EXPECT_EQ(drawing->activeLayer(), made);
    EXPECT_FALSE(made->layerName().isEmpty());
    EXPECT_NE(made->layerName(), layer->layerName());
    ASSERT_EQ(undo().numberOfUndoActions(), steps + 1);
    EXPECT_EQ(undo().undoActionName(), QStringLiteral("Move To ") + made->layerName());

    undo().undo();
    EXPECT_EQ(drawing->countOfLayers(), layers);
    EXPECT_EQ(drawing->indexOfLayer(made.get()), pf::kNotFound);
    // Undo puts the two moved objects back in their original positions around the one that stayed,
    // not at the end of the list.
    EXPECT_EQ(layer->objectList(), (ObjectList{a, stays, b}));
    EXPECT_EQ(layer->selection(), (ObjectList{a, b}));
    EXPECT_EQ(drawing->activeLayer(), layer);
    // Redo puts the same layer object back at the same index.
    undo().redo();
    EXPECT_EQ(drawing->layers()[size_t(at)], made);
    EXPECT_EQ(made->objectList(), (ObjectList{a, b}));

    // Nothing selected: no layer is made.
    made->deselectAll();
    EXPECT_FALSE(document->validateMenuItem(*item));
    EXPECT_FALSE(document->moveSelectionIntoNewLayer());
    EXPECT_EQ(drawing->countOfLayers(), layers + 1);
}

// Each refusal must leave objects, active layer and undo history untouched.
TEST_F(DocumentCommandsTest, MovesThatCannotHappenChangeNothing)
{
    shape(layer, QRectF(0, 0, 10, 10));
    auto locked = secondLayer(QStringLiteral("Locked"));
    locked->setLocked(true);
    auto group = std::make_shared<PWLayerGroup>();
    drawing->addLayer(group);
    auto empty = secondLayer(QStringLiteral("Empty"));
    settle();
    const int steps = undo().numberOfUndoActions();
    // Moving to the layer the selection is already in is refused.
    EXPECT_FALSE(document->moveSelectionToLayer(layer)) << "the active layer itself";
    EXPECT_FALSE(document->moveSelectionToLayer(drawing->gridLayer())) << "not a drawing layer";
    EXPECT_FALSE(document->moveSelectionToLayer(group));
    EXPECT_FALSE(document->moveSelectionToLayer(locked));
    EXPECT_FALSE(document->moveSelectionToLayer(nullptr));
    layer->deselectAll();
    EXPECT_FALSE(document->moveSelectionToLayer(empty)) << "nothing selected";
    settle();
    EXPECT_EQ(layer->countOfObjects(), 1);
    EXPECT_EQ(empty->countOfObjects(), 0);
    EXPECT_EQ(drawing->activeLayer(), layer);
    EXPECT_EQ(undo().numberOfUndoActions(), steps);
}

// A locked layer is not activated from the menu; once unlocked the same item activates it, and an
// item with no represented layer changes nothing.
TEST_F(DocumentCommandsTest, ActivatingALayerByNameAsksWhetherItMay)
{
    auto other = secondLayer(QStringLiteral("Other"));
    other->setLocked(true);
    document->activateLayerByName(menuItem("activateLayerByName:", 0, pf::toVariant(other))->senderValue());
    EXPECT_EQ(drawing->activeLayer(), layer);
    other->setLocked(false);
    document->activateLayerByName(menuItem("activateLayerByName:", 0, pf::toVariant(other))->senderValue());
    EXPECT_EQ(drawing->activeLayer(), other);
    document->activateLayerByName(menuItem("activateLayerByName:")->senderValue());
    EXPECT_EQ(drawing->activeLayer(), other) << "no represented layer";
}

// Layer commands are disabled without a panel and follow the panel's answers once one is set; when
// the panel says no, the action is not passed on.
TEST_F(DocumentCommandsTest, LayerCommandsGoToTheLayersPanel)
{
    auto panel = std::make_shared<FakeLayersPanel>();
    Ref<pf::MenuItem> add = menuItem("newDrawingLayer:");
    EXPECT_FALSE(document->validateMenuItem(*add)) << "no panel, no layer commands";
    document->setLayersController(panel);
    EXPECT_FALSE(document->validateMenuItem(*add));
    document->newDrawingLayer({});
    EXPECT_TRUE(panel->performed.isEmpty());
    panel->canAdd = true;
    panel->canDelete = true;
    EXPECT_TRUE(document->validateMenuItem(*add));
    // Duplication stays disabled because canDuplicate is still false.
    EXPECT_FALSE(document->validateMenuItem(*menuItem("duplicateLayer:")));
    document->newDrawingLayer({});
    document->addLayerGroupAction({});
    document->duplicateLayer({});
    document->deleteLayerAction({});
    // Add and group go through with canAdd, delete with canDelete; the duplicate request is not
    // passed on, so three of the four calls arrive.
    EXPECT_EQ(panel->performed, (QStringList{"add", "group", "delete"}));
}

// With the program's own layers panel wired to the drawing and the document, the document's
// commands make one new drawing layer and one layer group.
TEST_F(DocumentCommandsTest, TheLayersPanelMakesLayersOfTheClassesTheDocumentNames)
{
    auto panel = std::make_shared<VNQLLayersController>();
    panel->setDrawing(drawing);
    panel->setDelegate(document);
    document->setLayersController(panel);
    const qint64 before = drawing->countOfLayers();
    document->newDrawingLayer({});
    document->addLayerGroupAction({});
    settle();
    ASSERT_EQ(drawing->countOfLayers(), before + 2);
    // The group went on top of the drawing; the new layer below it.
    auto group = std::dynamic_pointer_cast<PWLayerGroup>(drawing->objectInLayersAtIndex(0));
    ASSERT_TRUE(group);
    EXPECT_EQ(group->layerName(), "Layer Group");
    auto added = drawing->objectInLayersAtIndex(1);
    // The layer is of the class the document names as its default drawing layer class.
    EXPECT_TRUE(added->isMemberOf(document->classOfDefaultDrawingLayer()));
    EXPECT_EQ(added->layerName(), "Drawing Layer");
    // Both additions are undone under the name Add Layer.
    EXPECT_EQ(undo().undoActionName(), "Add Layer");
}

TEST_F(DocumentCommandsTest, ValidationBySelectionState)
{
    // The program's drawing extensions say which objects can become clip art.
    VNQLDrawingExtensions::install();
    auto other = secondLayer(QStringLiteral("Other"));
    auto hiddenLayer = secondLayer(QStringLiteral("Hidden"));
    hiddenLayer->setVisible(false);
    const QVariant otherLayer = pf::toVariant(other);
    // One row per menu item: the action, its represented object, and whether it should be enabled
    // with nothing, a shape, or a path selected.
    struct Case {
        const char* action;
        QVariant represented;
        bool empty; // enabled with nothing selected
        bool shape; // with a shape selected
        bool path; // with a path selected
    };
    // The parallel copy is enabled only for a path; moving to the active layer or to a hidden
    // layer is never enabled; activating a layer and the two display switches are enabled whatever
    // is selected.
    const Case cases[] = {
        {"linearDuplicate:", {}, false, true, true},
        {"polarDuplicate:", {}, false, true, true},
        {"parallelDuplicate:", {}, false, false, true},
        {"createSymbol:", {}, false, true, true},
        {"moveSelectionToLayerByName:", otherLayer, false, true, true},
        {"moveSelectionToLayerByName:", pf::toVariant(layer), false, false, false},
        {"moveSelectionToLayerByName:", pf::toVariant(hiddenLayer), false, false, false},
        {"activateLayerByName:", otherLayer, true, true, true},
        {"toggleDisplayShadows:", {}, true, true, true},
        {"togglePaperMarginsVisible:", {}, true, true, true},
    };
    // The member pointer picks which column of the table is expected for the current selection
    // state.
    auto check = [&](const char* state, bool Case::*expected) {
        for (const Case& c : cases) {
            Ref<pf::MenuItem> item = menuItem(c.action, 0, c.represented);
            EXPECT_EQ(document->validateMenuItem(*item), c.*expected) << c.action << " with " << state;
        }
    };
    check("nothing selected", &Case::empty);
    shape(layer, QRectF(0, 0, 10, 10));
    check("a shape", &Case::shape);
    layer->deselectAll();
    // The shape is deselected first, so only the path is selected for the third pass.
    line(QPointF(0, 0), QPointF(10, 10));
    check("a path", &Case::path);

    // Validation also sets the item's state: moving to the active layer shows Mixed, activating
    // the active layer shows On.
    Ref<pf::MenuItem> onActive = menuItem("moveSelectionToLayerByName:", 0, pf::toVariant(layer));
    document->validateMenuItem(*onActive);
    EXPECT_EQ(onActive->state(), pf::ControlState::Mixed) << "the active layer shows mixed";
    Ref<pf::MenuItem> activeItem = menuItem("activateLayerByName:", 0, pf::toVariant(layer));
    document->validateMenuItem(*activeItem);
    EXPECT_EQ(activeItem->state(), pf::ControlState::On);
}

TEST_F(DocumentCommandsTest, SwitchesShowTheirStateAndTitles)
{
    // Shadow drawing is a PWStyle-wide setting, so it is toggled twice to leave it as it was for
    // later tests.
    const bool shadows = PWStyle::willDrawShadows();
    Ref<pf::MenuItem> item = menuItem("toggleDisplayShadows:");
    document->validateMenuItem(*item);
    EXPECT_EQ(item->state() == pf::ControlState::On, shadows);
    document->toggleDisplayShadows({});
    document->validateMenuItem(*item);
    EXPECT_EQ(item->state() == pf::ControlState::On, !shadows);
    document->toggleDisplayShadows({});
    EXPECT_EQ(PWStyle::willDrawShadows(), shadows);

    Ref<pf::MenuItem> margins = menuItem("togglePaperMarginsVisible:");
    const bool shown = document->paperMarginsVisible();
    // Toggling the margins also stores the new value as the class default, kept in user defaults;
    // the key is removed at the end.
    document->togglePaperMarginsVisible({});
    EXPECT_EQ(document->paperMarginsVisible(), !shown);
    EXPECT_EQ(RVCartavelDocument::defaultPaperMarginsVisible(), !shown) << "kept as the class default";
    document->validateMenuItem(*margins);
    // The title offers the opposite of the current state: margins that were shown and are now
    // hidden give Show Paper Margins.
    EXPECT_EQ(margins->title(), shown ? QStringLiteral("Show Paper Margins") : QStringLiteral("Hide Paper Margins"));
    pf::UserDefaults::standard().removeObjectForKey(RVCartavelDocument::kDefaultPaperMarginsVisibleDefault);
}

TEST_F(DocumentCommandsTest, UnitAndSnappingMenuItems)
{
    // Tag 2 is stored both on the document and as the class default; tag 7 is ignored.
    document->setUnitsOptionsWithTagOfSender(menuItem("setUnitsOptionsWithTagOfSender:", 2)->senderValue());
    EXPECT_EQ(document->unitDisplayOption(), 2);
    EXPECT_EQ(RVCartavelDocument::defaultUnitDisplayOption(), 2);
    document->setUnitsOptionsWithTagOfSender(menuItem("setUnitsOptionsWithTagOfSender:", 7)->senderValue());
    EXPECT_EQ(document->unitDisplayOption(), 2) << "an unknown tag changes nothing";
    // Validation marks only the item whose tag matches the current option.
    for (int tag : {0, 1, 2}) {
        Ref<pf::MenuItem> item = menuItem("setUnitsOptionsWithTagOfSender:", tag);
        document->validateMenuItem(*item);
        EXPECT_EQ(item->state() == pf::ControlState::On, tag == 2) << tag;
    }
    pf::UserDefaults::standard().removeObjectForKey(RVCartavelDocument::kDefaultUnitDisplayOptionDefault);

    const bool grid = drawing->snapsToGrid();
    const bool guides = drawing->snapsToGuides();
    // Tag 0 toggles grid snapping, tag 1 guide snapping, and tag 2 snapping to objects on the
    // active layer; each leaves the others as they were.
    document->snappingOptionsAction(menuItem("snappingOptionsAction:", 0)->senderValue());
    EXPECT_EQ(drawing->snapsToGrid(), !grid);
    EXPECT_EQ(drawing->snapsToGuides(), guides);
    document->snappingOptionsAction(menuItem("snappingOptionsAction:", 1)->senderValue());
    EXPECT_EQ(drawing->snapsToGuides(), !guides);
    const bool objects = layer->allowsSnapToObjects();
    document->snappingOptionsAction(menuItem("snappingOptionsAction:", 2)->senderValue());
    EXPECT_EQ(layer->allowsSnapToObjects(), !objects);
    Ref<pf::MenuItem> objectsItem = menuItem("snappingOptionsAction:", 2);
    EXPECT_TRUE(document->validateMenuItem(*objectsItem));
    EXPECT_EQ(objectsItem->state() == pf::ControlState::On, !objects);
    // With no active layer the objects item is disabled, since the setting belongs to a layer.
    drawing->setActiveLayer(nullptr);
    EXPECT_FALSE(document->validateMenuItem(*objectsItem)) << "no active layer to snap to objects in";
}

} // namespace

namespace {

// Every command is in the program's menus.
TEST(DocumentMenus, TheCommandsAreInTheMenuBar)
{
    // The standard menu bar with the document menus added, as the program builds it.
    Ref<pf::MainMenu> main = pf::MainMenu::makeStandard();
    QuilloryDocumentMenus::addDocumentMenus(*main);
    QStringList actions;
    // Gathers action names from every item of a menu and, recursively, of its submenus.
    std::function<void(pf::Menu&)> collect = [&](pf::Menu& menu) {
        for (const auto& item : menu.items()) {
            actions.append(item->action());
            if (item->submenu())
                collect(*item->submenu());
        }
    };
    for (const char* title : {"Edit", "Object", "Arrange", "View"}) {
        pf::Menu* menu = main->menuWithTitle(QString::fromLatin1(title));
        ASSERT_TRUE(menu) << title;
        collect(*menu);
    }
    for (const char* action : {"showUndoHistoryAction:",
                               "linearDuplicate:",
                               "polarDuplicate:",
                               "parallelDuplicate:",
                               "newDrawingLayer:",
                               "addLayerGroupAction:",
                               "duplicateLayer:",
                               "deleteLayerAction:",
                               "toggleDisplayAntiAliasing:",
                               "toggleDisplayShadows:",
                               "toggleDisplayStyleSubstitution:",
                               "togglePaperMarginsVisible:",
                               "setUnitsOptionsWithTagOfSender:",
                               "snappingOptionsAction:",
                               "group:",
                               "ungroup:",
                               "zoomIn:",
                               "zoomOut:",
                               "zoomToActualSize:",
                               "zoomFitInWindow:"})
        EXPECT_TRUE(actions.contains(QString::fromLatin1(action))) << action;
    // The application delegate fills the two layer submenus as they open.
    pf::Menu* arrange = main->menuWithTitle(QStringLiteral("Arrange"));
    // The submenus exist even though they are filled only when they open.
    EXPECT_TRUE(arrange->itemWithTitle(QuilloryDocumentMenus::kMoveToLayerMenuTitle)->submenu());
    EXPECT_TRUE(arrange->itemWithTitle(QuilloryDocumentMenus::kActivateLayerMenuTitle)->submenu());
    // The first item under Move Selection to Layer moves the selection into a new layer.
    pf::Menu* moveTo = arrange->itemWithTitle(QuilloryDocumentMenus::kMoveToLayerMenuTitle)->submenu();
    EXPECT_EQ(moveTo->items().first()->action(), QStringLiteral("moveSelectionToNewLayer:"));
}

TEST_F(DocumentCommandsTest, TheUndoHistoryPanelShowsTheDocumentsHistory)
{
    shape(layer, QRectF(0, 0, 10, 10));
    settle();
    ASSERT_TRUE(document->doLinearDuplicateCopies(1, QSizeF(1, 1)));
    settle();
    // The panel is found by looking through top-level widgets for a visible one that contains the
    // history controller.
    document->showUndoHistoryAction({});
    VNQLUndoHistoryController* history = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* found = widget->findChild<VNQLUndoHistoryController*>(); found && widget->isVisible())
            history = found;
    ASSERT_TRUE(history);
    EXPECT_EQ(history->undoManager(), drawing->undoManager());
    EXPECT_EQ(history->orderedUndoAndRedoTaskNames().last(), QStringLiteral("Linear Duplication"));
    // QPointer becomes null if the panel is deleted.
    QPointer<QWidget> panel = history->window();
    document->close();
    // Deletions scheduled with deleteLater run here; afterwards the panel must be gone or hidden.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(!panel || !panel->isVisible()) << "the panel goes with its document";
}

} // namespace

// Adding six or more objects to the clip art library asks first; fewer are added at once.
TEST_F(DocumentCommandsTest, AddClipArtAsksFirstForSixOrMoreObjects)
{
    // Releases the library manager, resets the registry and deletes the user library folder, so
    // the clip art count starts at zero and nothing stays behind.
    auto forgetLibraries = [] {
        PWXLibraryManagerWindowController::releaseSharedLibraryManager();
        PWXLibrary::resetRegistryForTesting();
        QDir(PWXLibrary::userLibraryFolder()).removeRecursively();
    };
    forgetLibraries();
    VNQLDrawingExtensions::install();
    for (int i = 0; i < 6; ++i)
        shape(layer, QRectF(i * 20, 0, 10, 10));
    int asked = 0;
    QString answer = QStringLiteral("Cancel");
    // Every dialog the program presents comes here instead of showing; the hook clicks the button
    // whose text equals answer.
    pf::PresentationHook::set([&](QWidget* dialog) {
        auto* box = qobject_cast<QMessageBox*>(dialog);
        ASSERT_NE(box, nullptr);
        ++asked;
        EXPECT_EQ(box->text(), "Add Clip Art To Library");
        EXPECT_TRUE(box->informativeText().contains("6 objects"));
        for (QAbstractButton* button : box->buttons())
            if (button->text() == answer)
                button->click();
    });
    // 0 when no user library exists yet.
    auto clipArtCount = [] {
        pf::Ref<PWXLibrary> library = PWXLibrary::userLibraryForImpliedOperation();
        return library ? library->allItemsCategory()->items().size() : 0;
    };

    document->perform("createSymbol:", {QVariant()});
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(clipArtCount(), 0) << "cancelled: nothing added";

    answer = QStringLiteral("OK");
    document->perform("createSymbol:", {QVariant()});
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(clipArtCount(), 6);
    // Adding clip art leaves the six objects in the drawing.
    EXPECT_EQ(layer->objects().size(), 6u) << "the drawing keeps its objects";
    pf::PresentationHook::clear();

    // Five objects are added without asking.
    layer->deselectAll();
    for (int i = 0; i < 5; ++i)
        shape(layer, QRectF(i * 20, 40, 10, 10));
    document->perform("createSymbol:", {QVariant()});
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(clipArtCount(), 11);
    forgetLibraries();
}
