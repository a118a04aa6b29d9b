// Undo restores exactly: long random runs of the program's editing operations over drawings that
// hold every kind of object, layer, style and renderer, slices and symbols, then undone step by
// step to the drawing's very bytes, and redone to the bytes the run ended with. A failing seed is
// printed; keep it in the table of seeds below once its fault is mended.
#include <gtest/gtest.h>

#include "drawing/PWDrawing+SlicesLayer.h"
#include "drawing/PWXSlice.h"
#include "drawing/PWXSymbol.h"
#include "drawing/PWXSymbolMaster.h"
#include "drawing/VNQLSlicesLayer.h"
#include "frameworks/penwork/archiving/PWDrawingArchiving.h"
#include "frameworks/penwork/drawables/PWDrawableShape.h"
#include "frameworks/penwork/editing/PWLayerEditing.h"
#include "frameworks/penwork/layers/PWDrawing.h"
#include "frameworks/penwork/layers/PWObjectDrawingLayer.h"
#include "frameworks/penwork/styles/PWStyle.h"
#include "frameworks/penwork/support/RVUndoManager.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QFile>

#include <functional>
#include <random>

namespace {

using E = PWLayerEditing;

// This loads a fixture document, returning null for a file that will not open so the caller's
// ASSERT fails; on a parse failure the archiver's error text is reported.
pf::Ref<PWDrawing> fixtureDrawing(const QString& name)
{
    QFile file(quillory::test::fixturePath(name));
    if (!file.open(QIODevice::ReadOnly))
        return nullptr;
    pf::Error error;
    pf::Ref<PWDrawing> drawing = PWDrawingArchiving::drawingWithData(file.readAll(), &error);
    EXPECT_TRUE(drawing) << qPrintable(error.description());
    return drawing;
}

// Closes the undo step of what was just done, as the end of an event does.
void endEvent()
{
    // Each edit, undo and redo is followed by this, so every random step becomes its own undo
    // group.
    QCoreApplication::processEvents();
}

// Applies random edits to a drawing from a seeded generator, so a seed replays the same edit kinds
// and parameters for as long as the fixture and the operation table stay unchanged.
class RandomEditor {
public:
    // With `only`, every edit is of that kind.
    RandomEditor(pf::Ref<PWDrawing> drawing, unsigned seed, QString only = {})
        : m_drawing(std::move(drawing)), m_random(seed), m_only(std::move(only))
    {
    }

    // One edit of a random kind; its name for the log.
    QString step()
    {
        const auto& ops = operations();
        // Up to 20 tries per step, because an operation may decline (no layer, no objects, or a
        // failed can-check). With `only`, each try still picks among all 21 kinds and skips the
        // others, and after 20 misses the step is logged as (nothing).
        for (int attempt = 0; attempt < 20; ++attempt) {
            const auto& [name, op] = ops.at(int(pick(ops.size())));
            if (!m_only.isEmpty() && m_only != QLatin1String(name))
                continue;
            if (op(*this))
                return QString::fromLatin1(name);
        }
        return QStringLiteral("(nothing)");
    }

    static QStringList operationNames()
    {
        QStringList names;
        for (const auto& op : operations())
            names.append(QString::fromLatin1(op.first));
        return names;
    }

private:
    using Operation = std::pair<const char*, std::function<bool(RandomEditor&)>>;

    // The range is 0 to count - 1 inclusive; for count 0 it returns 0 without drawing from the
    // generator.
    size_t pick(size_t count) { return count ? std::uniform_int_distribution<size_t>(0, count - 1)(m_random) : 0; }
    // The values lie in [low, high).
    double between(double low, double high) { return std::uniform_real_distribution<double>(low, high)(m_random); }

    QList<pf::Ref<PWObjectDrawingLayer>> objectLayers() const
    {
        QList<pf::Ref<PWObjectDrawingLayer>> layers;
        // Only unlocked object layers, nested ones included through flattenedLayers, are edit
        // targets.
        for (const pf::Ref<PWLayer>& layer : m_drawing->flattenedLayers())
            if (auto objects = std::dynamic_pointer_cast<PWObjectDrawingLayer>(layer); objects && !objects->locked())
                layers.append(objects);
        return layers;
    }
    pf::Ref<PWObjectDrawingLayer> layer()
    {
        const auto layers = objectLayers();
        if (layers.isEmpty())
            return nullptr;
        auto active = std::dynamic_pointer_cast<PWObjectDrawingLayer>(m_drawing->activeLayer());
        // The active layer is preferred when it is one of those layers; otherwise the first one
        // found is used.
        return active && layers.contains(active) ? active : layers.first();
    }
    // Selects one to three objects of the active layer; false when it has none.
    bool selectSome(PWObjectDrawingLayer& layer)
    {
        const auto objects = layer.objectList();
        if (objects.empty())
            return false;
        layer.deselectAll();
        // count is 1 to 3 and never more than the number of objects, but picks may repeat, so
        // fewer distinct objects can be selected; with two objects, count is 1 or 2.
        const size_t count = 1 + pick(std::min<size_t>(3, objects.size()));
        for (size_t i = 0; i < count; ++i)
            layer.addObjectToSelection(objects.at(pick(objects.size())));
        return true;
    }
    template <typename Edit>
    bool onSelection(Edit edit)
    {
        auto target = layer();
        if (!target || !selectSome(*target))
            return false;
        // The event for the selection change ends before the edit runs.
        endEvent();
        return edit(*target);
    }

    static const QList<Operation>& operations()
    {
        // The table is built once, and its order fixes which kind each random index picks, so
        // inserting or reordering entries changes what every listed seed does.
        static const QList<Operation> ops = {
            {"move",
             [](RandomEditor& e) {
                 return e.onSelection([&](PWObjectDrawingLayer& l) {
                     for (const auto& object : l.selection())
                         object->moveBy(e.between(-50, 50), e.between(-50, 50));
                     return true;
                 });
             }},
            {"resize",
             [](RandomEditor& e) {
                 return e.onSelection([&](PWObjectDrawingLayer& l) {
                     for (const auto& object : l.selection())
                         object->resizeWidthBy(e.between(0.5, 2), e.between(0.5, 2));
                     return true;
                 });
             }},
            {"rotate",
             [](RandomEditor& e) {
                 return e.onSelection([&](PWObjectDrawingLayer& l) {
                     for (const auto& object : l.selection())
                         object->rotateByAngle(e.between(-3, 3));
                     return true;
                 });
             }},
            {"restyle",
             [](RandomEditor& e) {
                 return e.onSelection([&](PWObjectDrawingLayer& l) {
                     // A random hue at fixed saturation and value, with black as the second
                     // colour; one style object is shared by every selected object.
                     const auto style = PWStyle::styleWithFillColour(
                         pf::Color(QColor::fromHsv(int(e.pick(360)), 200, 200)), pf::Color(QColor(Qt::black)));
                     for (const auto& object : l.selection())
                         object->setStyle(style);
                     return true;
                 });
             }},
            {"group",
             [](RandomEditor& e) { return e.onSelection([](auto& l) { return E::canGroup(l) && E::group(l); }); }},
            {"ungroup",
             [](RandomEditor& e) { return e.onSelection([](auto& l) { return E::canUngroup(l) && E::ungroup(l); }); }},
            {"forward",
             [](RandomEditor& e) {
                 // Each edit is guarded by its can-check, so an inapplicable edit returns false
                 // and the step tries another kind; the same holds for the entries around this
                 // one.
                 return e.onSelection([](auto& l) { return E::canBringForward(l) && E::bringForward(l); });
             }},
            {"backward",
             [](RandomEditor& e) {
                 return e.onSelection([](auto& l) { return E::canSendBackward(l) && E::sendBackward(l); });
             }},
            {"to front",
             [](RandomEditor& e) {
                 return e.onSelection([](auto& l) { return E::canBringToFront(l) && E::bringToFront(l); });
             }},
            {"to back",
             [](RandomEditor& e) {
                 return e.onSelection([](auto& l) { return E::canSendToBack(l) && E::sendToBack(l); });
             }},
            {"duplicate",
             [](RandomEditor& e) {
                 return e.onSelection([](auto& l) { return E::canDuplicate(l) && E::duplicate(l); });
             }},
            {"delete",
             [](RandomEditor& e) {
                 return e.onSelection([](auto& l) { return E::canDeleteSelection(l) && E::deleteSelection(l); });
             }},
            {"flip",
             [](RandomEditor& e) {
                 return e.onSelection([](auto& l) { return E::canFlipHorizontal(l) && E::flipHorizontal(l); });
             }},
            {"to path",
             [](RandomEditor& e) {
                 return e.onSelection([](auto& l) { return E::canConvertToPath(l) && E::convertToPath(l); });
             }},
            {"union",
             [](RandomEditor& e) {
                 return e.onSelection([](PWObjectDrawingLayer& l) {
                     // Union and intersection need at least two selected objects, and since
                     // selectSome can pick one object twice, the size is checked here.
                     return l.selection().size() > 1 && l.unionSelectedObjects(QStringLiteral("Union"));
                 });
             }},
            {"intersection",
             [](RandomEditor& e) {
                 return e.onSelection([](PWObjectDrawingLayer& l) {
                     return l.selection().size() > 1 && l.intersectionSelectedObjects(QStringLiteral("Intersection"));
                 });
             }},
            {"add layer",
             [](RandomEditor& e) {
                 auto added = std::make_shared<PWObjectDrawingLayer>();
                 added->setLayerName(QStringLiteral("Added %1").arg(e.pick(1000)));
                 // The shape is added only if the layer was accepted, so a refused layer leaves
                 // the drawing unchanged.
                 const bool done = e.m_drawing->addLayer(added);
                 if (done)
                     added->addObject(
                         PWDrawableShape::drawableShapeWithRect(QRectF(e.between(0, 300), e.between(0, 300), 40, 30)));
                 return done;
             }},
            {"delete layer",
             [](RandomEditor& e) {
                 const auto layers = e.objectLayers();
                 // Two candidates are required, so deleting never removes the last unlocked object
                 // layer.
                 if (layers.size() < 2)
                     return false;
                 const auto doomed = layers.at(int(e.pick(size_t(layers.size()))));
                 auto group = doomed->layerGroup();
                 // Deletion needs a parent group and the layer's own permission.
                 return group && doomed->layerMayBeDeleted() && group->removeLayer(doomed);
             }},
            {"add slice",
             [](RandomEditor& e) {
                 auto slices = slicesLayer(*e.m_drawing);
                 // expectExactUndo adds a slices layer before running, so this false case arises
                 // only if that layer cannot be found.
                 if (!slices)
                     return false;
                 auto slice = std::make_shared<PWXSlice>();
                 slice->setBounds(QRectF(e.between(0, 400), e.between(0, 400), e.between(10, 100), e.between(10, 100)));
                 slices->addSlice(slice);
                 return true;
             }},
            {"edit slice",
             [](RandomEditor& e) {
                 auto slices = slicesLayer(*e.m_drawing);
                 if (!slices || slices->slices().isEmpty())
                     return false;
                 const auto slice = slices->slices().at(int(e.pick(size_t(slices->slices().size()))));
                 // One chance in three removes the slice; otherwise it moves by up to 20 in each
                 // direction.
                 if (e.pick(3) == 0) {
                     slices->removeSlice(slice);
                     return true;
                 }
                 slice->setBounds(slice->bounds().translated(e.between(-20, 20), e.between(-20, 20)));
                 return true;
             }},
            {"place symbol",
             [](RandomEditor& e) {
                 auto target = e.layer();
                 if (!target)
                     return false;
                 // Every placed symbol uses the default master, so all of them share one master
                 // across the run.
                 target->addObject(PWXSymbolMaster::defaultSymbolMaster()->symbolWithLocation(
                     QPointF(e.between(0, 400), e.between(0, 400))));
                 return true;
             }},
        };
        return ops;
    }

    pf::Ref<PWDrawing> m_drawing;
    std::mt19937 m_random;
    QString m_only;
};

struct PropertyCase {
    // A fixture path relative to the fixtures folder, the generator seed, and how many steps to
    // run.
    const char* fixture;
    unsigned seed;
    int steps;
};

// Runs `steps` edits (of the kind `only`, or any), undoes them all and redoes them all; the
// drawing's bytes must come back each time. Failures name the seed and the edits made.
void expectExactUndo(const char* fixture, unsigned seed, int steps, const QString& only = {})
{
    pf::Ref<PWDrawing> drawing = fixtureDrawing(QString::fromLatin1(fixture));
    ASSERT_TRUE(drawing);
    // This is done before the baseline snapshot, so the added slices layer is part of what undo
    // must restore.
    if (!slicesLayer(*drawing))
        drawing->addLayer(std::make_shared<VNQLSlicesLayer>());
    RVUndoManager* undo = drawing->undoManager();
    ASSERT_TRUE(undo);
    endEvent();
    // Clearing the history after setup keeps undo from going back past the baseline snapshot.
    undo->removeAllActions();
    const QByteArray before = PWDrawingArchiving::dataWithDrawing(drawing);

    RandomEditor editor(drawing, seed, only);
    QStringList log;
    for (int i = 0; i < steps; ++i) {
        log.append(editor.step());
        endEvent();
    }
    // The redo target is taken once every step has ended.
    const QByteArray after = PWDrawingArchiving::dataWithDrawing(drawing);
    const QString trace =
        QStringLiteral("seed %1 on %2: %3").arg(seed).arg(QString::fromLatin1(fixture), log.join(QStringLiteral(", ")));

    int undone = 0;
    // The cap of ten undo actions per step bounds the loop: with 60 steps, at most 600 undos run.
    while (undo->canUndo() && undone < 10 * steps) {
        undo->undo();
        endEvent();
        ++undone;
    }
    // The re-archived bytes are compared, so any difference in stored state fails the test, not
    // just visible geometry.
    EXPECT_TRUE(PWDrawingArchiving::dataWithDrawing(drawing) == before)
        << "undo did not restore: " << qPrintable(trace);

    // Redo runs at most as many times as undo did, with undone counting down.
    while (undo->canRedo() && undone-- > 0) {
        undo->redo();
        endEvent();
    }
    EXPECT_TRUE(PWDrawingArchiving::dataWithDrawing(drawing) == after) << "redo did not restore: " << qPrintable(trace);
}

} // namespace

TEST(UndoProperty, EachKindOfEditAloneUndoesExactly)
{
    for (const QString& name : RandomEditor::operationNames()) {
        SCOPED_TRACE(qPrintable(name));
        // Each kind runs alone on the rich fixture with seed 11 for 8 steps; a kind that never
        // applies logs only (nothing) and changes nothing.
        expectExactUndo("fuzz/drawing_document/rich.binary.drawing", 11, 8, name);
    }
}

class UndoProperty : public ::testing::TestWithParam<PropertyCase> { };

TEST_P(UndoProperty, UndoingEverythingGivesBackTheDrawingByteForByte)
{
    const PropertyCase& c = GetParam();
    expectExactUndo(c.fixture, c.seed, c.steps);
}

// Each case becomes a test named seed_ followed by its seed, so the listed seeds must stay
// distinct.
INSTANTIATE_TEST_SUITE_P(Seeds, UndoProperty,
                         // Seeds 1 to 5 first found the undo of a turn, of grouping and of deleting images
                         // off by rounding or by the shared image data.
                         ::testing::Values(PropertyCase{"fuzz/drawing_document/rich.binary.drawing", 1, 60},
                                           PropertyCase{"fuzz/drawing_document/rich.binary.drawing", 2, 60},
                                           PropertyCase{"fuzz/drawing_document/rich.binary.drawing", 3, 60},
                                           PropertyCase{"fuzz/drawing_document/renderers-groups.binary.drawing", 4, 60},
                                           PropertyCase{"fuzz/drawing_document/renderers-groups.binary.drawing", 5, 60},
                                           PropertyCase{"fuzz/drawing_document/default.binary.drawing", 6, 60},
                                           PropertyCase{"fuzz/drawing_document/rich.binary.drawing", 7, 200},
                                           PropertyCase{"fuzz/drawing_document/renderers-groups.binary.drawing", 8,
                                                        200}),
                         [](const auto& info) { return "seed_" + std::to_string(info.param.seed); });
