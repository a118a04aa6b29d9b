/*
 * Tests the symbol placing tool. A click places either an instance of the tool's master or a plain
 * drawable as one undo step, and a gesture cut short leaves nothing pending with undo registration
 * back on. The fixture makes a rectangle master, registers a tool for it under the tool's name and
 * makes that tool current in a ToolFixture, whose layer, controller and undo manager the tests
 * drive. PrescaleOwner serves as a drawing owner with a prescale property, and the last tests
 * cover saving the tool's master by key and loading a master from a picked-up instance.
 */
#include "SymbolsTestSupport.h"

#include "drawing/PWXSymbolTool.h"
#include "tests/frameworks/penwork/tools/ToolsTestSupport.h"

using namespace symbols_test;

namespace {

// Stands for the document that owns a drawing and tells its prescale.
class PrescaleOwner : public pf::Object {
    PF_CLASS(PrescaleOwner)
public:
    // This is exposed as a property in the class definition below, which is how the drawing's
    // owner is read here.
    double prescale() const { return value; }
    // A prescale of 2.0 is what the instance's scale factor is checked against.
    double value = 2.0;
};

class SymbolTool : public SymbolsTest {
protected:
    void SetUp() override
    {
        SymbolsTest::SetUp();
        master = rectMaster("Tree");
        tool = std::make_shared<PWXSymbolTool>(master);
        // The tool is registered before use so that the fixture can select it by name.
        PWDrawingTool::registerDrawingTool(tool, PWXSymbolTool::kToolName);
        f.settle();
        f.use(PWXSymbolTool::kToolName);
    }

    QList<pf::Ref<PWDrawableObject>> objects() const { return f.layer->objectList(); }

    tools_test::ToolFixture f;
    pf::Ref<PWXSymbolMaster> master;
    pf::Ref<PWXSymbolTool> tool;
};

} // namespace

PF_DEFINE_CLASS(PrescaleOwner, pf::Object)
{
    b.property("prescale", &PrescaleOwner::prescale);
}

TEST_F(SymbolTool, PlacesInstancesOrPlainDrawablesAsOneUndoStep)
{
    struct Case {
        bool autoDetach;
        Qt::KeyboardModifiers modifiers;
        bool instance;
    };
    // Auto-detach places a plain drawable; otherwise an instance is placed, unless Alt is held,
    // which also gives a plain drawable.
    for (const Case c :
         {Case{true, Qt::NoModifier, false}, Case{false, Qt::NoModifier, true}, Case{false, Qt::AltModifier, false}}) {
        SCOPED_TRACE(testing::Message() << c.autoDetach << " " << int(c.modifiers));
        master->setAutoDetachesInstances(c.autoDetach);
        f.settle();
        f.click(QPointF(120, 80), c.modifiers);
        // Processing events closes the undo group, so the placement counts as a single action.
        QCoreApplication::processEvents();
        ASSERT_EQ(objects().size(), 1);
        pf::Ref<PWDrawableObject> placed = objects().first();
        EXPECT_EQ(bool(std::dynamic_pointer_cast<PWXSymbol>(placed)), c.instance);
        EXPECT_EQ(placed->location(), QPointF(120, 80));
        // Either kind is expected at 20 by 10, at the click point.
        EXPECT_EQ(placed->size(), QSizeF(20, 10));
        EXPECT_EQ(f.layer->selection(), QList<pf::Ref<PWDrawableObject>>{placed});
        EXPECT_FALSE(f.layer->pendingObject());
        EXPECT_EQ(f.undo()->undoActionName(), "Place Clip-Art");
        EXPECT_EQ(f.undo()->numberOfUndoActions(), 1);
        f.undo()->undo();
        // Undo removes the object, so each case starts on an empty layer.
        EXPECT_TRUE(objects().isEmpty());
    }
}

TEST_F(SymbolTool, TheDocumentPrescaleAppliesToInstancesOnly)
{
    auto owner = std::make_shared<PrescaleOwner>();
    f.drawing->setOwner(owner);
    master->setAutoDetachesInstances(false);
    f.click(QPointF(50, 50));
    auto instance = std::dynamic_pointer_cast<PWXSymbol>(objects().value(0));
    ASSERT_TRUE(instance);
    // The owner's prescale of 2.0 becomes the instance's scale factor.
    EXPECT_DOUBLE_EQ(instance->scaleFactor(), 2.0);
    master->setAutoDetachesInstances(true);
    f.click(QPointF(90, 50));
    ASSERT_EQ(objects().size(), 2);
    // The detached drawable stays at 20 by 10, not scaled by the prescale.
    EXPECT_EQ(objects().at(1)->size(), QSizeF(20, 10));
}

TEST_F(SymbolTool, AClickWithoutAMasterPlacesNothing)
{
    tool->setSymbolMaster(nullptr);
    f.click(QPointF(50, 50));
    QCoreApplication::processEvents();
    EXPECT_TRUE(objects().isEmpty());
    EXPECT_FALSE(f.undo()->canUndo());
    // No undo action is recorded and registration is still enabled, so the tool did not leave undo
    // switched off.
    EXPECT_TRUE(f.undo()->isUndoRegistrationEnabled());
}

TEST_F(SymbolTool, AGestureCutShortByAToolSwitchLeavesUndoOnAndNothingPending)
{
    // Through the controller the gesture ends as its mouse up would.
    f.controller.mouseDown(f.view, QPointF(50, 50), Qt::NoModifier, 1);
    f.controller.mouseDragged(f.view, QPointF(60, 50), Qt::NoModifier);
    ASSERT_TRUE(f.layer->pendingObject());
    // While the gesture is in progress, undo registration is off.
    EXPECT_FALSE(f.undo()->isUndoRegistrationEnabled());
    // Switching tools ends the gesture as a mouse up would, keeping the one object.
    f.controller.setCurrentTool(PWDrawingTool::selectionTool());
    EXPECT_TRUE(f.undo()->isUndoRegistrationEnabled());
    EXPECT_FALSE(f.layer->pendingObject());
    EXPECT_EQ(objects().size(), 1);
    // Unset with no mouse up at all: nothing is placed and undo is back on.
    PWToolEvent event;
    // The tool is called directly with null view and controller arguments, so no mouse up follows.
    tool->mouseDownAtPoint(QPointF(80, 80), nullptr, f.layer.get(), event, nullptr);
    ASSERT_TRUE(f.layer->pendingObject());
    // Unsetting mid-gesture drops the pending object without placing it and turns registration
    // back on.
    tool->toolControllerWillUnsetTool(f.controller);
    EXPECT_TRUE(f.undo()->isUndoRegistrationEnabled());
    EXPECT_FALSE(f.layer->pendingObject());
    EXPECT_FALSE(tool->objectBeingCreated());
    EXPECT_EQ(objects().size(), 1);
}

TEST_F(SymbolTool, PersistentDataRestoresARegisteredMasterAndKeepsTheCurrentOtherwise)
{
    PWXSymbolManager::registerSymbol(master);
    const QByteArray data = tool->persistentData().value();
    // The persistent data is the master's unique key in UTF-8.
    EXPECT_EQ(data, master->uniqueKey().toUtf8());
    auto fresh = std::make_shared<PWXSymbolTool>(PWXSymbolMaster::defaultSymbolMaster());
    // A fresh tool finds the master by that key in the registry.
    fresh->shouldLoadPersistentData(data);
    EXPECT_EQ(fresh->symbolMaster(), master);
    PWXSymbolManager::unregisterSymbol(master);
    auto restored = std::make_shared<PWXSymbolTool>(PWXSymbolMaster::defaultSymbolMaster());
    restored->shouldLoadPersistentData(data);
    // Once the master is unregistered, the key matches nothing and the tool keeps the master it
    // already had.
    EXPECT_EQ(restored->symbolMaster(), PWXSymbolMaster::defaultSymbolMaster());
}

TEST_F(SymbolTool, PickingUpAnInstanceLoadsItsMasterIntoTheStamp)
{
    auto other = rectMaster("Bush");
    // With keep true the instance stays on the layer; with false it is removed.
    for (const bool keep : {false, true}) {
        SCOPED_TRACE(keep);
        tool->setSymbolMaster(master);
        auto instance = f.add(other->symbolWithLocation(QPointF(30, 30)));
        instance->setMetadata({{"kind", "box"}});
        EXPECT_TRUE(instance->pickUpSymbol(keep));
        QCoreApplication::processEvents();
        EXPECT_EQ(tool->symbolMaster(), other);
        // Picking up copies the instance's metadata into the master's attributes template.
        EXPECT_EQ(other->attributesTemplate().value("kind").toString(), "box");
        EXPECT_EQ(f.layer->objectList().contains(instance), keep);
        // The layer is cleared with undo off so the removal adds no undo action before the next
        // round.
        f.undo()->disableUndoRegistration();
        f.layer->removeObjectsInArray(f.layer->objectList());
        f.undo()->enableUndoRegistration();
    }
}
