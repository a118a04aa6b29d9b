// Editing a selection of many objects in the document window: the inspectors read their values
// once for each change, never once for each object the change touches.
#include "DocumentTestSupport.h"

#include "frameworks/penwork/drawables/PWDrawablePath.h"
#include "frameworks/penwork/drawables/PWDrawableShape.h"
#include "frameworks/penwork/layers/PWObjectDrawingLayer.h"
#include "frameworks/penwork/styles/PWStyle.h"
#include "frameworks/penwork/support/RVUndoManager.h"
#include "frameworks/penwork/tools/PWToolController.h"
#include "frameworks/penwork/view/PWDrawingView.h"
#include "inspectors/VNQLGenericObjectController.h"
#include "inspectors/VNQLGeometryController.h"
#include "inspectors/VNQLTabContentView.h"
#include "inspectors/VNQL_ZArrangerViewController.h"
#include "platform/foundation/Variant.h"
#include "platform/graphics/BezierPath.h"
#include "platform/graphics/Color.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowController.h"
#include "styleeditor/VNQLStyleComponentController.h"
#include "styleeditor/VNQLStyleEditorController.h"

#include <QCoreApplication>

#include <functional>

namespace {

using namespace quillory::test;

// More objects than an inspector shows one by one.
constexpr int kObjects = 10 * int(VNQLGenericObjectController::kImmediateReloadLimit);

// Four passes let events posted while earlier events are handled also run before anything is
// counted.
void settle()
{
    for (int pass = 0; pass < 4; ++pass)
        QCoreApplication::processEvents();
}

class SelectionEditingInspectors : public ::testing::Test {
protected:
    // Builds kObjects objects that all share one style, alternating rectangles and three-point
    // paths on a grid 40 wide with a 12 px pitch. For example, i = 41 gives an 8×8 rect at (32,
    // 32).
    void SetUp() override
    {
        document = newDocument();
        drawing = document->drawing();
        layer = std::dynamic_pointer_cast<PWObjectDrawingLayer>(
            drawing->activeLayerOfClass(PWObjectDrawingLayer::staticClass()));
        ASSERT_TRUE(layer);
        auto style = PWStyle::styleWithFillColour(pf::Color(0.2, 0.5, 0.3), pf::Color::black());
        PWObjectOwnerLayer::ObjectList objects;
        for (int i = 0; i < kObjects; ++i) {
            const QRectF rect(20 + (i % 40) * 12, 20 + (i / 40) * 12, 8, 8);
            if (i % 2) {
                objects.append(PWDrawableShape::drawableShapeWithRect(rect, style));
            } else {
                pf::BezierPath path;
                path.moveTo(rect.topLeft());
                path.lineTo(rect.bottomRight());
                path.lineTo(rect.bottomLeft());
                objects.append(PWDrawablePath::drawablePathWithPath(path, style));
            }
        }
        // Adds all objects in a single call.
        layer->addObjectsFromArray(objects);
        document->makeWindowControllers();
        document->windowControllers().first()->window()->show();
        view = document->mainView();
        ASSERT_TRUE(view);
        settle();
        // Undo history is cleared after settling, so the later "undo" case reverts the test's own
        // delete and not the setup's additions.
        drawing->undoManager()->removeAllActions();
    }
    void TearDown() override { document->close(); }

    // Returns nullptr if the tab is missing or its controller is not a T.
    template <class T>
    T* tab(const QString& identifier) const
    {
        VNQLTabContentView* content = document->tabWithIdentifier(identifier);
        return content ? dynamic_cast<T*>(content->viewController().get()) : nullptr;
    }
    VNQLGeometryController* geometry() const
    {
        return tab<VNQLGeometryController>(RVCartavelDocument::kGeometryTabIdentifier);
    }
    // Every pane of the Geometry and Style tabs.
    QList<VNQLGenericObjectController*> panes() const
    {
        QList<VNQLGenericObjectController*> all;
        // Collects the Geometry tab's installed generic panes plus every Style component pane, if
        // that tab exists.
        for (pf::ViewController* controller : geometry()->installedSubcontrollers())
            if (auto* pane = dynamic_cast<VNQLGenericObjectController*>(controller))
                all.append(pane);
        if (auto* style = tab<VNQLStyleEditorController>(RVCartavelDocument::kStyleTabIdentifier))
            for (VNQLStyleComponentController* pane : style->subcontrollers())
                all.append(pane);
        return all;
    }
    // Sums the key paths of all panes; this sum sets the reload bound for each case.
    qsizetype keyPaths() const
    {
        qsizetype total = 0;
        for (VNQLGenericObjectController* pane : panes())
            total += pane->keyPathsOfInterest().size();
        return total;
    }
    // Returns the first pane whose managed class has the given name, or nullptr if there is none.
    VNQLGenericObjectController* stylePane(const char* name) const
    {
        for (VNQLGenericObjectController* pane : panes())
            if (pane->managedObjectClass().name() == QLatin1String(name))
                return pane;
        return nullptr;
    }
    // Performs the action on the view with a single null argument in place of a sender.
    void send(const char* action) { view->perform(QString::fromLatin1(action), {QVariant()}); }
    // Feeds the tool controller directly, with no real mouse events: a press, a drag through the
    // midpoint, a drag to the end, then a release.
    void drag(QPointF from, QPointF to)
    {
        view->toolController()->mouseDown(*view, from, Qt::NoModifier, 1);
        view->toolController()->mouseDragged(*view, (from + to) / 2, Qt::NoModifier);
        view->toolController()->mouseDragged(*view, to, Qt::NoModifier);
        view->toolController()->mouseUp(*view, to, Qt::NoModifier);
    }
    void selectEverything()
    {
        // Selects through the layer and settles, so the reloads caused by the selection change
        // happen before the counter is read.
        layer->selectAll();
        settle();
    }

    pf::Ref<RVCartavelDocument> document;
    pf::Ref<PWDrawing> drawing;
    pf::Ref<PWObjectDrawingLayer> layer;
    PWDrawingView* view = nullptr;
};

} // namespace

TEST_F(SelectionEditingInspectors, EachKindOfEditReadsTheValuesOncePerChangeNotOncePerObject)
{
    struct Case {
        const char* name;
        bool selectFirst;
        std::function<void()> run;
    };
    // Looked up on each call, not captured once.
    auto arranger = [this] {
        return dynamic_cast<VNQL_ZArrangerViewController*>(
            geometry()->subcontrollerForClass(QStringLiteral("VNQL_Arranger")).get());
    };
    // Cases run in order on one document and build on each other: "undo" restores the deleted
    // objects, "redo" deletes them again and "undo again" brings them back for "duplicate". Cases
    // with selectFirst select everything before running.
    const QList<Case> cases = {
        {"select all", false, [&] { send("selectAll:"); }},
        {"select none", true,
         [&] {
             drag({900, 900}, {901, 901});
         }},
        {"rubber band", false,
         [&] {
             drag({900, 900}, {1, 1});
         }},
        {"delete", true, [&] { send("delete:"); }},
        {"undo", false, [&] { drawing->undoManager()->undo(); }},
        {"redo", false, [&] { drawing->undoManager()->redo(); }},
        {"undo again", false, [&] { drawing->undoManager()->undo(); }},
        {"duplicate", true, [&] { send("duplicate:"); }},
        // The copies have styles of their own: back to the one shared style.
        {"undo duplicate", false, [&] { drawing->undoManager()->undo(); }},
        {"group", true, [&] { send("group:"); }},
        {"ungroup", false, [&] { send("ungroup:"); }},
        {"nudge", true, [&] { view->toolController()->keyDown(*view, Qt::Key_Right, Qt::NoModifier); }},
        {"drag", true,
         [&] {
             drag({24, 24}, {44, 34});
         }},
        {"fill colour", true,
         [&] {
             ASSERT_TRUE(stylePane("PWFill"));
             stylePane("PWFill")->takeCommonValueFromValue(
                 pf::toVariant(pf::Ref<pf::Object>(std::make_shared<pf::Color>(0.9, 0.1, 0.2))), "colour");
         }},
        {"send backward", true, [&] { arranger()->moveBackwardsAction({}); }},
        {"align left", true, [&] { layer->alignLeftEdges(QStringLiteral("Align Left Edges")); }},
        {"distribute", true, [&] { layer->distributeVerticalCentres(QStringLiteral("Distribute Vertical Centres")); }},
        {"geometry x", true,
         [&] {
             auto* pane = dynamic_cast<VNQLGenericObjectController*>(
                 geometry()->subcontrollerForClass(QStringLiteral("PWDrawableObject")).get());
             ASSERT_TRUE(pane);
             // Sets x to 100 on every selected object through the pane's common value.
             pane->takeCommonValueFromValue(100.0, "xLocation");
         }},
        {"convert to path", true, [&] { send("convertToPath:"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.selectFirst)
            selectEverything();
        const int undoSteps = drawing->undoManager()->numberOfUndoActions();
        const qsizetype keyPathsBefore = keyPaths();
        // Reads the shared reload counter before the action so that only this case's reloads are
        // counted.
        const quint64 before = VNQLGenericObjectController::totalReloadCount();
        c.run();
        settle();
        // A change shows the new selection (one reading of each key path of each pane) and the
        // objects' new values (one more); reading per object would make thousands.
        const quint64 bound = 2 * quint64(keyPathsBefore + keyPaths());
        EXPECT_LE(VNQLGenericObjectController::totalReloadCount() - before, bound)
            << "for " << layer->countOfObjects() << " objects";
        // Each action may add at most one entry to the undo history.
        EXPECT_LE(drawing->undoManager()->numberOfUndoActions(), undoSteps + 1) << "one undo step";
    }
}
