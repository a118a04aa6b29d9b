// The rows of the Layers tab: layer cells bound to their layers, the summary strings, the
// cells' menus, and the object and slice cells' renaming.
#include "drawing/PWXSlice.h"
#include "drawing/VNQLSlicesLayer.h"
#include "frameworks/measurement/RVUnitLength.h"
#include "frameworks/penwork/drawables/PWDrawableShape.h"
#include "frameworks/penwork/layers/PWDrawing.h"
#include "frameworks/penwork/layers/PWGridLayer.h"
#include "frameworks/penwork/layers/PWGuideLayer.h"
#include "frameworks/penwork/layers/PWLayerGroup.h"
#include "frameworks/penwork/layers/PWObjectDrawingLayer.h"
#include "frameworks/penwork/support/RVUndoManager.h"
#include "inspectors/PWLayer+VNQLAuxiliaryInfoString.h"
#include "inspectors/VNQLGraphicObjectCellView.h"
#include "inspectors/VNQLLayerCellView.h"
#include "inspectors/VNQLLayerOpacityPopoverController.h"
#include "inspectors/VNQLLayersController.h"
#include "inspectors/VNQLSliceCellView.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Button.h"
#include "platform/ui/ColorWell.h"
#include "platform/ui/Menu.h"
#include "platform/ui/MenuItem.h"
#include "platform/ui/Popover.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Stepper.h"
#include "platform/ui/TextField.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"
#include "widgets/RVAugmentedButton.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

namespace {

QStringList titles(const pf::Menu& menu)
{
    QStringList out;
    for (const auto& item : menu.items())
        out << (item->isSeparatorItem() ? QStringLiteral("-") : item->title());
    return out;
}

} // namespace

TEST(LayerSummaries, CountsTakeTheSingularForOneAndTheDrawingShowsItsSizeInItsUnits)
{
    auto drawing = std::make_shared<PWDrawing>();
    drawing->setUnits(RVUnitLength::inches());
    // The expected "8.3 x 11.7 in" implies 72 drawing units per inch, rounded to one decimal:
    // 595.28 / 72 ≈ 8.27 and 841.89 / 72 ≈ 11.69.
    drawing->setDrawingSize(QSizeF(595.28, 841.89));
    auto layer = std::make_shared<PWObjectDrawingLayer>();
    drawing->addLayer(layer);
    drawing->setActiveLayer(layer); // only the active layer's selection is shown, and counted
    layer->addObject(PWDrawableShape::drawableShapeWithRect(QRectF(0, 0, 10, 10)));
    auto group = std::make_shared<PWLayerGroup>();
    for (int i = 0; i < 3; ++i)
        group->addLayer(std::make_shared<PWLayer>());
    auto guides = std::make_shared<PWGuideLayer>();

    // Only the object layer is added to the drawing, so the drawing counts one layer and takes the
    // singular; the guide layer stays outside the drawing.
    EXPECT_EQ(PWLayerVNQLAuxiliaryInfoString::auxiliaryInfoString(*drawing), "8.3 x 11.7 in, 1 Layer");
    EXPECT_EQ(PWLayerVNQLAuxiliaryInfoString::auxiliaryInfoString(*layer), "1 Object, 0 Selected");
    // selectAll picks the single object present; the shape added next is not selected, which gives
    // "2 Objects, 1 Selected".
    layer->selectAll();
    layer->addObject(PWDrawableShape::drawableShapeWithRect(QRectF(0, 0, 10, 10)));
    EXPECT_EQ(PWLayerVNQLAuxiliaryInfoString::auxiliaryInfoString(*layer), "2 Objects, 1 Selected");
    EXPECT_EQ(PWLayerVNQLAuxiliaryInfoString::auxiliaryInfoString(*group), "3 Layers");
    EXPECT_EQ(PWLayerVNQLAuxiliaryInfoString::auxiliaryInfoString(*guides), "0 Guides");
    // A plain PWLayer is none of the summarised kinds and gets an empty string.
    EXPECT_TRUE(PWLayerVNQLAuxiliaryInfoString::auxiliaryInfoString(PWLayer()).isEmpty());
    // Reachable by key for the cells' observation.
    PWLayerVNQLAuxiliaryInfoString::install();
    EXPECT_EQ(group->valueForKey(QStringLiteral("auxiliaryInfoString")).toString(), "3 Layers");
}

// Each test gets a drawing holding the guide layer, with the object layer "Roads" stacked above
// it, and a layer cell bound to "Roads" through a controller that watches the drawing.
class LayerCellFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        drawing->addLayer(guides);
        drawing->addLayer(layer);
        layer->setLayerName(QStringLiteral("Roads"));
        controller = std::make_shared<VNQLLayersController>();
        controller->setDrawing(drawing);
        // The cell's popover lookup is checked later against this controller's opacity popover.
        cell.setLayersController(controller.get());
        cell.setObjectValue(pf::toVariant(layer));
    }

    pf::Ref<PWDrawing> drawing = std::make_shared<PWDrawing>();
    pf::Ref<PWObjectDrawingLayer> layer = std::make_shared<PWObjectDrawingLayer>();
    pf::Ref<PWGuideLayer> guides = std::make_shared<PWGuideLayer>();
    pf::Ref<VNQLLayersController> controller;
    VNQLLayerCellView cell;
};

TEST_F(LayerCellFixture, TheCellFollowsItsLayerAndWritesBackWhatTheUserChanges)
{
    EXPECT_EQ(cell.nameField()->stringValue(), "Roads");
    layer->setLayerName(QStringLiteral("Rivers"));
    EXPECT_EQ(cell.nameField()->stringValue(), "Rivers");
    // Locking must reach the cell's checkbox and also make the name field read-only and hide the
    // delete button.
    layer->setLocked(true);
    EXPECT_EQ(cell.lockCheckbox()->state(), pf::ControlState::On);
    EXPECT_FALSE(cell.nameField()->isEditable());
    EXPECT_TRUE(cell.deleteButton()->isHidden());
    layer->setLocked(false);
    // The summary field updates from the layer's own change, without any call on the cell.
    layer->addObject(PWDrawableShape::drawableShapeWithRect(QRectF(0, 0, 10, 10)));
    EXPECT_EQ(cell.auxInfoField()->stringValue(), "1 Object, 0 Selected");

    // An empty name leaves the name as it was.
    cell.nameField()->setStringValue(QString());
    // The empty name is refused, and the field is put back to the layer's name rather than left
    // blank.
    cell.nameAction({});
    EXPECT_EQ(layer->layerName(), "Rivers");
    EXPECT_EQ(cell.nameField()->stringValue(), "Rivers");
    cell.nameField()->setStringValue(QStringLiteral("Lakes"));
    cell.nameAction({});
    EXPECT_EQ(layer->layerName(), "Lakes");
    // The rename goes through the drawing's undo manager as one named step.
    ASSERT_TRUE(drawing->undoManager());
    EXPECT_EQ(drawing->undoManager()->undoActionName(), "Rename Layer");

    // Half opacity shows the opacity image on the visibility checkbox.
    layer->setAlpha(0.5);
    EXPECT_EQ(cell.visibleCheckbox()->alternateImage(),
              pf::Image::imageNamed(QStringLiteral("VN_Layer_Opacity3-Template")));
    layer->setAlpha(1.0);
    EXPECT_EQ(cell.visibleCheckbox()->alternateImage(),
              pf::Image::imageNamed(QStringLiteral("VN_Layer_Show-Template")));
    // Drawing layers have the opacity popover; others have none.
    EXPECT_EQ(cell.popoverForAugmentedButton(*cell.visibleCheckbox()), controller->opacityPopover());
    // Rebinding to the guide layer both removes the popover and stops the cell from observing
    // "Roads", which the rename below checks.
    cell.setObjectValue(pf::toVariant(guides));
    EXPECT_EQ(cell.popoverForAugmentedButton(*cell.visibleCheckbox()), nullptr);
    // Unbound, the old layer's changes reach the cell no more.
    layer->setLayerName(QStringLiteral("Gone"));
    EXPECT_NE(cell.nameField()->stringValue(), "Gone");
}

TEST_F(LayerCellFixture, TheDrawingRowHasNoLockVisibilityOrDeleteAndItsOwnMenu)
{
    cell.setObjectValue(pf::toVariant(drawing));
    EXPECT_TRUE(cell.lockCheckbox()->isHidden());
    EXPECT_TRUE(cell.visibleCheckbox()->isHidden());
    EXPECT_TRUE(cell.deleteButton()->isHidden());
    pf::Menu menu;
    // An item already in the menu stays after the cell's own items, with a separator inserted
    // between them.
    menu.addItem(QStringLiteral("Panel Item"), QStringLiteral("toggleCompactRowsAction:"));
    cell.updateRowContextualMenu(menu);
    EXPECT_EQ(titles(menu), (QStringList{"Drawing Size & Units...", "-", "Panel Item"}));

    pf::Menu layerMenu;
    cell.setObjectValue(pf::toVariant(layer));
    cell.updateRowContextualMenu(layerMenu);
    // A layer row's menu starts with its activation item and ends with a separator, ready for
    // panel items to follow.
    EXPECT_EQ(titles(layerMenu),
              (QStringList{"Activate Layer", "-", "Rename...", "Delete Layer...", "Duplicate", "Hide", "Lock", "-"}));
}

TEST_F(LayerCellFixture, MenuItemsAreValidatedByTheLayersState)
{
    cell.setObjectValue(pf::toVariant(guides));
    auto clear = pf::MenuItem::make(QStringLiteral("Clear Guides..."), QStringLiteral("clearGuidesAction:"));
    // With no guides there is nothing to clear, so the item is disabled; one guide at 100 enables
    // it.
    EXPECT_FALSE(cell.validateUserInterfaceItem(*clear));
    guides->addHorizontalGuide(100);
    EXPECT_TRUE(cell.validateUserInterfaceItem(*clear));

    auto slices = std::make_shared<VNQLSlicesLayer>();
    drawing->addLayer(slices);
    cell.setObjectValue(pf::toVariant(slices));
    auto exportItem = pf::MenuItem::make(QStringLiteral("Export Slices..."), QStringLiteral("exportSlicesAction:"));
    // A slices layer with no slices has nothing to export.
    EXPECT_FALSE(cell.validateUserInterfaceItem(*exportItem));
    slices->addNewSlice();
    EXPECT_TRUE(cell.validateUserInterfaceItem(*exportItem));

    cell.setObjectValue(pf::toVariant(layer));
    auto lock = pf::MenuItem::make(QStringLiteral("Lock"), QStringLiteral("toggleLockAction:"));
    layer->setLocked(true);
    // The return value is ignored here; the call matters because validation retitles the lock item
    // to match the layer's current state.
    cell.validateUserInterfaceItem(*lock);
    EXPECT_EQ(lock->title(), "Unlock");
    cell.toggleLockAction({});
    EXPECT_FALSE(layer->locked());
}

// Each change made in the cell is one undo step named after what it did.
TEST_F(LayerCellFixture, VisibilityAndLockChangesAreNamedUndoSteps)
{
    RVUndoManager* undo = drawing->undoManager();
    ASSERT_TRUE(undo);
    // Clicks on the cell's checkboxes (the box has its new state when the action comes) and the
    // menu's toggles.
    auto clickVisible = [&](bool on) {
        cell.visibleCheckbox()->setState(on ? pf::ControlState::On : pf::ControlState::Off);
        cell.visibleAction({});
    };
    auto clickLock = [&](bool on) {
        cell.lockCheckbox()->setState(on ? pf::ControlState::On : pf::ControlState::Off);
        cell.lockAction({});
    };
    struct Case {
        const char* label;
        std::function<void()> act;
        const char* name;
        bool visible;
        bool locked;
    };
    // The cases run in order and each starts from the state the previous one left, ending visible
    // and unlocked; the expected flags are cumulative.
    const Case cases[] = {
        {"menu hide", [&] { cell.toggleVisibleAction({}); }, "Hide Layer", false, false},
        {"checkbox show", [&] { clickVisible(true); }, "Show Layer", true, false},
        {"checkbox hide", [&] { clickVisible(false); }, "Hide Layer", false, false},
        {"menu show", [&] { cell.toggleVisibleAction({}); }, "Show Layer", true, false},
        {"menu lock", [&] { cell.toggleLockAction({}); }, "Lock Layer", true, true},
        {"checkbox unlock", [&] { clickLock(false); }, "Unlock Layer", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The undo stack is cleared so the count covers only this case's action.
        undo->removeAllActions();
        c.act();
        // Pending events are run, as the end of a user event would, before the undo steps are
        // counted.
        QCoreApplication::processEvents();
        EXPECT_EQ(layer->visible(), c.visible);
        EXPECT_EQ(layer->locked(), c.locked);
        // An ASSERT stops the loop on a wrong count and prints the manager's state, since the name
        // check would be meaningless after it.
        ASSERT_EQ(undo->numberOfUndoActions(), 1) << qPrintable(undo->dumpState());
        EXPECT_EQ(undo->undoActionName(), QString::fromLatin1(c.name));
    }
    // A click that changes nothing leaves no step.
    undo->removeAllActions();
    // The layer is already visible after the last case, so this click changes nothing.
    clickVisible(true);
    QCoreApplication::processEvents();
    EXPECT_FALSE(undo->canUndo());
}

TEST(SliceCell, RenamingKeepsTheDigitsTheUserTyped)
{
    struct Case {
        const char* typed;
        qint64 position;
        const char* title;
    };
    // The typed name is trimmed, and a trailing number equal to the slice's position is dropped.
    // "Area 51 3" at position 3 becomes "Area 51". "Header 2x" ends in no plain number and is
    // kept. "7" at 7 would leave nothing, so it stays.
    const std::vector<Case> cases = {
        {"Area 51", 3, "Area 51"}, // digits of the name stay
        {"Area 51 3", 3, "Area 51"}, // the shown position number is dropped
        {"Header 2x", 2, "Header 2x"}, // only a trailing position counts
        {"  Logo 1  ", 1, "Logo"},     {"7", 7, "7"}, // the whole name is never dropped
    };
    for (const Case& c : cases)
        EXPECT_EQ(VNQLSliceCellView::titleForTypedName(QString::fromUtf8(c.typed), c.position),
                  QString::fromUtf8(c.title))
            << c.typed;

    auto layer = std::make_shared<VNQLSlicesLayer>();
    auto slice = layer->addNewSlice();
    VNQLSliceCellView cell;
    cell.setObjectValue(pf::toVariant(slice));
    // The field shows the title followed by the slice's position: a new slice at position 1 reads
    // "Slice 1".
    EXPECT_EQ(cell.nameField()->stringValue(), "Slice 1");
    // Typed "Page 2 of 10 1" at position 1 drops the trailing " 1" from the stored title, while
    // the field again shows title plus position.
    cell.nameField()->setStringValue(QStringLiteral("Page 2 of 10 1"));
    cell.nameAction({});
    EXPECT_EQ(slice->title(), "Page 2 of 10");
    EXPECT_EQ(cell.nameField()->stringValue(), "Page 2 of 10 1");
    // An empty entry leaves the previous title in place.
    cell.nameField()->setStringValue(QString());
    cell.nameAction({});
    EXPECT_EQ(slice->title(), "Page 2 of 10");
}

TEST(GraphicObjectCell, FollowsTheObjectAndRenamesIt)
{
    auto layer = std::make_shared<PWObjectDrawingLayer>();
    auto object = PWDrawableShape::drawableShapeWithRect(QRectF(0, 0, 10, 10));
    layer->addObject(object);
    VNQLGraphicObjectCellView cell;
    cell.setObjectValue(pf::toVariant(object));
    object->setLocked(true);
    EXPECT_EQ(cell.lockButton()->state(), pf::ControlState::On);
    // A locked object's visibility button is disabled, not only its lock button switched on.
    EXPECT_FALSE(cell.visibleButton()->isEnabled());
    object->setLocked(false);
    // Object cells edit the name in their summary field; nameAction writes it to the object and
    // the field then follows the object's name.
    cell.auxInfoField()->setStringValue(QStringLiteral("Harbour wall"));
    cell.nameAction({});
    EXPECT_EQ(object->name(), "Harbour wall");
    EXPECT_EQ(cell.auxInfoField()->stringValue(), "Harbour wall");
    object->setVisible(false);
    EXPECT_EQ(cell.visibleButton()->state(), pf::ControlState::Off);
}

TEST(LayerOpacityPopover, ShowsItsLabelSliderAndStepperWholeAtItsOwnSize)
{
    auto popover = std::make_shared<pf::Popover>();
    auto content = std::make_shared<VNQLLayerOpacityPopoverController>();
    popover->setContentViewController(content);
    // Animations are turned off so the popover's layout is checked as soon as showRelativeToRect
    // returns.
    popover->setAnimates(false);
    pf::Window window;
    auto* root = new pf::View(QRectF(0, 0, 300, 200));
    window.setContentView(root);
    window.setFrame(QRectF(200, 300, 300, 200));
    window.show();
    // The popover is anchored to a 20 x 20 rect inside the shown window's root view, so it has a
    // real window to lay out against.
    popover->showRelativeToRect(QRectF(10, 10, 20, 20), root, pf::MinYEdge);
    // Controls that give a layout no size of their own were laid out with none (and the
    // popover was made Qt's 640 x 480 for an unsized widget, the slider stretched across it).
    const QWidget* view = content->view();
    EXPECT_LT(view->width(), 400);
    EXPECT_LT(view->height(), 60);
    // The label is found as the first text field under the content view; the slider and stepper
    // come from the controller.
    const QList<QWidget*> controls = {view->findChild<pf::TextField*>(), content->slider(), content->stepper()};
    for (const QWidget* control : controls) {
        ASSERT_NE(control, nullptr);
        // Each control needs a visible size of its own, at least 8 x 12; the class name tells
        // which one failed.
        EXPECT_GE(control->width(), 8) << control->metaObject()->className();
        EXPECT_GE(control->height(), 12) << control->metaObject()->className();
    }
    // The slider must keep a usable width within a popover that is under 400 wide.
    EXPECT_GE(content->slider()->width(), 120);
    popover->close();
}
