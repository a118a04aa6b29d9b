/*
 * Runs the layers tab. It builds an outline view with a main column and a narrow active-layer
 * column and acts as its data source, delegate and action target over a drawing's tree: the
 * drawing itself (when the top level is shown), layer groups, layers, and, when the objects
 * preference is on, each layer's objects or slices, listed top-most first. setDrawing removes the
 * old notification observers and adds new ones whose handlers keep the outline in step row by row.
 * A reentrancy flag, mIsRespondingToSelectionChange, keeps selection copying between outline rows
 * and an object layer's selection from going in circles. Adding, duplicating, deleting and moving
 * layers, and dragging layers or objects, go through the same query and move methods and name the
 * undo action afterwards.
 */
#include "inspectors/VNQLLayersController.h"

#include "drawing/PWDrawing+SlicesLayer.h"
#include "drawing/PWXSlice.h"
#include "drawing/VNQLSlicesLayer.h"
#include "frameworks/penwork/drawables/PWDrawableObject.h"
#include "frameworks/penwork/layers/PWDrawing.h"
#include "frameworks/penwork/layers/PWGridLayer.h"
#include "frameworks/penwork/layers/PWGuideLayer.h"
#include "frameworks/penwork/layers/PWLayerGroup.h"
#include "frameworks/penwork/layers/PWObjectDrawingLayer.h"
#include "frameworks/penwork/support/RVLog.h"
#include "frameworks/penwork/support/RVUndoManager.h"
#include "inspectors/PWLayer+VNQLAuxiliaryInfoString.h"
#include "inspectors/VNQLActiveLayerCellView.h"
#include "inspectors/VNQLGraphicObjectCellView.h"
#include "inspectors/VNQLLayerCellView.h"
#include "inspectors/VNQLLayerOpacityPopoverController.h"
#include "inspectors/VNQLLayerRowView.h"
#include "inspectors/VNQLLayersRowCell.h"
#include "inspectors/VNQLSliceCellView.h"
#include "platform/foundation/ClassBuilder.h"
#include "platform/foundation/Exception.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/PlatformNotifications.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Alert.h"
#include "platform/ui/AnimationContext.h"
#include "platform/ui/Application.h"
#include "platform/ui/ApplicationDelegate.h"
#include "platform/ui/Button.h"
#include "platform/ui/Document.h"
#include "platform/ui/HelpManager.h"
#include "platform/ui/MenuItem.h"
#include "platform/ui/Pasteboard.h"
#include "platform/ui/Popover.h"
#include "platform/ui/TableColumn.h"
#include "platform/ui/UserInterfaceItem.h"
#include "widgets/Color+VNQLApplicationColors.h"
#include "widgets/VNQLCustomHighlightOutlineView.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QPalette>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>

namespace {

// All user-visible strings in this controller are translated under the "VNQLLayersController"
// context.
QString tr(const char* text)
{
    return QCoreApplication::translate("VNQLLayersController", text);
}

// Turns an outline item back into a typed reference. Callers test the result to tell which kind of
// item a row holds.
template <class T>
pf::Ref<T> as(const QVariant& item)
{
    return pf::fromVariant<pf::Ref<T>>(item);
}

// Every outline item is made through this helper, so variants built here and in the outline-view
// calls such as rowForItem are made the same way for the same object.
template <class T>
QVariant itemOf(const pf::Ref<T>& object)
{
    return pf::toVariant(object);
}

// Keeps the name column as wide as the outline leaves beside the active-layer column.
class ColumnFitter : public QObject {
public:
    ColumnFitter(pf::TableView* table, pf::TableColumn* fill, pf::TableColumn* fixed)
        : QObject(table), m_table(table), m_fill(fill), m_fixed(fixed)
    {
        table->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_table && event->type() == QEvent::Resize) {
            // For example, a visible row width of 300 and an active column of 24 give 300 − 24 − 4
            // = 272. The width never goes below 60.
            const double width = std::max(60.0, m_table->visibleRowWidth() - m_fixed->width() - 4);
            // Changes under half a point are ignored, so rounding never causes another resize.
            if (std::abs(width - m_fill->width()) > 0.5)
                m_fill->setWidth(width);
        }
        // Returning false lets the resize event still reach the table.
        return false;
    }

private:
    pf::TableView* m_table;
    pf::TableColumn* m_fill;
    pf::TableColumn* m_fixed;
};

// A single function-local list shared by every controller. writeItems fills it and acceptDrop
// reads and clears it, because the pasteboard carries only the type.
QVariantList& sharedDraggedItems()
{
    static QVariantList items;
    return items;
}

// Whether `layer` is `ancestor` or lies inside it.
bool isSelfOrInside(const PWLayer* layer, const PWLayer* ancestor)
{
    // Walks up the layerGroup chain starting from the layer itself, so a layer counts as inside
    // itself.
    for (const PWLayer* l = layer; l; l = l->layerGroup().get())
        if (l == ancestor)
            return true;
    return false;
}

} // namespace

// These two identifiers name the real columns. The next two name only view factories that replace
// the main column's view for object and slice rows.
const QString VNQLLayersController::kMainColumn = QStringLiteral("Layers_Main");
const QString VNQLLayersController::kActiveColumn = QStringLiteral("Layer_Active");
const QString VNQLLayersController::kGraphicsViewIdentifier = QStringLiteral("VNQL_Graphics_View");
const QString VNQLLayersController::kSliceViewIdentifier = QStringLiteral("VNQL_Slice_View");

// Registers the methods and properties that menu items, buttons, cells and the delegate reach by
// selector name through respondsTo and perform.
PF_DEFINE_CLASS(VNQLLayersController, VNQLTabContentViewController)
{
    b.method("setDrawing:",
             std::function<QVariant(VNQLLayersController&, const QVariantList&)>(
                 [](VNQLLayersController& self, const QVariantList& arguments) {
                     // The first argument is converted back to a drawing. A missing or wrong-typed
                     // argument becomes a null drawing, which clears the outline.
                     self.setDrawing(as<PWDrawing>(arguments.value(0)));
                     return QVariant();
                 }));
    b.method("drawing",
             std::function<QVariant(VNQLLayersController&, const QVariantList&)>(
                 [](VNQLLayersController& self, const QVariantList&) { return itemOf(self.drawing()); }));
    b.method("setDelegate:",
             std::function<QVariant(VNQLLayersController&, const QVariantList&)>(
                 [](VNQLLayersController& self, const QVariantList& arguments) {
                     self.setDelegate(pf::objectFromVariant(arguments.value(0)));
                     return QVariant();
                 }));
    b.method("canAddLayerOrGroup", &VNQLLayersController::canAddLayerOrGroup);
    b.method("canDeleteLayerOrGroup", &VNQLLayersController::canDeleteLayerOrGroup);
    b.method("canDuplicateLayerOrGroup", &VNQLLayersController::canDuplicateLayerOrGroup);
    b.method("addLayerAction:", &VNQLLayersController::addLayerAction);
    b.method("addlayerGroupAction:", &VNQLLayersController::addlayerGroupAction);
    b.method("duplicateLayerAction:", &VNQLLayersController::duplicateLayerAction);
    b.method("deleteLayerAction:", &VNQLLayersController::deleteLayerAction);
    b.method("toggleShowsRootAction:", &VNQLLayersController::toggleShowsRootAction);
    b.method("toggleActiveFollowsSelectionAction:", &VNQLLayersController::toggleActiveFollowsSelectionAction);
    b.method("toggleCompactRowsAction:", &VNQLLayersController::toggleCompactRowsAction);
    b.method("toggleShowsGraphicObjectsAction:", &VNQLLayersController::toggleShowsGraphicObjectsAction);
    b.method("collapseAllAction:", &VNQLLayersController::collapseAllAction);
    b.method("expandAllAction:", &VNQLLayersController::expandAllAction);
    b.method("doubleClickAction:", &VNQLLayersController::doubleClickAction);
    b.method("layersEditorHelpAction:", &VNQLLayersController::layersEditorHelpAction);
    b.method("showPanelMenuAction:", &VNQLLayersController::showPanelMenuAction);
    // showsRoot has no setter here; it changes only through toggleShowsRootAction.
    b.property("showsRoot", &VNQLLayersController::showsRoot);
    b.property("activeFollowsSelection", &VNQLLayersController::activeFollowsSelection,
               &VNQLLayersController::setActiveFollowsSelection);
    b.property("compactRows", &VNQLLayersController::compactRows, &VNQLLayersController::setCompactRows);
    b.property("showsGraphicObjects", &VNQLLayersController::showsGraphicObjects,
               &VNQLLayersController::setShowsGraphicObjects);
}

// The three preferences are read once here. From then on the toggles change the member and write
// the default together.
VNQLLayersController::VNQLLayersController(const QString& nibName) : VNQLTabContentViewController(nibName)
{
    PWLayerVNQLAuxiliaryInfoString::install();
    mShowRootLevel = showsTopLevelDefault();
    mCompactRows = compactRowsDefault();
    mActiveFollowsSel = activeFollowsSelectionDefault();
    setTitle(tr("Layers"));
    setTabIcon(QStringLiteral("VN_Layer_Group-Template"));
    setTabTooltip(tr("Layers"));
}

VNQLLayersController::~VNQLLayersController()
{
    // Observers are removed first, so no notification handler runs while the controller is being
    // torn down.
    stopObservingDrawing();
    // Cancels any delayed requests that were registered with this controller as the target.
    pf::RunLoop::main().cancelPreviousPerformRequests(this);
    if (mOutlineView) {
        // The outline is detached from the controller so it makes no further data-source or
        // delegate calls into it.
        mOutlineView->setDataSource(nullptr);
        mOutlineView->setDelegate(nullptr);
    }
}

// --- Class defaults ---------------------------------------------------------------------------------

namespace {

// Returns fallback when the key was never stored. Otherwise the stored value is converted to a
// bool.
bool boolDefault(const QString& key, bool fallback)
{
    const QVariant value = pf::UserDefaults::standard().objectForKey(key);
    return value.isValid() ? pf::variantToBool(value) : fallback;
}

} // namespace

bool VNQLLayersController::compactRowsDefault()
{
    // Compact rows are off until chosen; showing the top level and letting the active layer follow
    // the selection are both on by default.
    return boolDefault(kVNQLLayersControllerCompactView, false);
}

void VNQLLayersController::setCompactRowsDefault(bool compact)
{
    pf::UserDefaults::standard().setBool(compact, kVNQLLayersControllerCompactView);
}

bool VNQLLayersController::showsTopLevelDefault()
{
    return boolDefault(kVNQLLayersControllerShowsTopLevel, true);
}

void VNQLLayersController::setShowsTopLevelDefault(bool shows)
{
    pf::UserDefaults::standard().setBool(shows, kVNQLLayersControllerShowsTopLevel);
}

bool VNQLLayersController::activeFollowsSelectionDefault()
{
    return boolDefault(kVNQLLayersControllerActiveFollowsSelection, true);
}

void VNQLLayersController::setActiveFollowsSelectionDefault(bool follows)
{
    pf::UserDefaults::standard().setBool(follows, kVNQLLayersControllerActiveFollowsSelection);
}

// Static accessors over the shared list, so a drag begun in one controller is seen by whichever
// controller gets the drop.
QVariantList VNQLLayersController::draggedItems()
{
    return sharedDraggedItems();
}

void VNQLLayersController::setDraggedItems(const QVariantList& items)
{
    sharedDraggedItems() = items;
}

bool VNQLLayersController::showsGraphicObjects() const
{
    // Read from user defaults on every call, not cached. Every controller therefore follows the
    // same preference, and the data-source methods always see its current value.
    return boolDefault(kVNQLLayersControllerShowsGraphicObjects, true);
}

void VNQLLayersController::setShowsGraphicObjects(bool shows)
{
    pf::UserDefaults::standard().setBool(shows, kVNQLLayersControllerShowsGraphicObjects);
    // Only this controller's outline is reloaded; other controllers pick up the change at their
    // next reload.
    if (mOutlineView)
        mOutlineView->reloadData();
}

// --- View -------------------------------------------------------------------------------------------

void VNQLLayersController::loadView()
{
    buildView();
}

VNQLCustomHighlightOutlineView* VNQLLayersController::outlineView()
{
    // view() is called for its side effect: the first call loads the view, and buildView sets
    // mOutlineView.
    view();
    return mOutlineView;
}

void VNQLLayersController::buildView()
{
    auto* root = new QWidget;
    auto* layout = new QVBoxLayout(root);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // The outline is owned by the root widget, and mOutlineView is only a pointer into it.
    auto* outline = new VNQLCustomHighlightOutlineView(root);
    mOutlineView = outline;
    outline->setViewBased(true);
    outline->setHeaderVisible(false);
    // The main column starts at 200 points and the active column is fixed at 24. ColumnFitter then
    // keeps the main column filling whatever width is left.
    auto main = pf::TableColumn::make(kMainColumn);
    main->setWidth(200);
    outline->addTableColumn(main);
    auto active = pf::TableColumn::make(kActiveColumn);
    active->setWidth(24);
    outline->addTableColumn(active);
    // Disclosure triangles and indentation of 12 points per level go in the main column.
    outline->setOutlineTableColumn(main.get());
    new ColumnFitter(outline, main.get(), active.get());
    outline->setIndentationPerLevel(12);

    // Each identifier gets its own cell class. viewForTableColumn asks for the graphics or slice
    // identifier instead of the main one for object and slice rows.
    outline->registerViewFactory(kMainColumn, [] { return new VNQLLayerCellView; });
    outline->registerViewFactory(kActiveColumn, [] { return new VNQLActiveLayerCellView; });
    outline->registerViewFactory(kGraphicsViewIdentifier, [] { return new VNQLGraphicObjectCellView; });
    outline->registerViewFactory(kSliceViewIdentifier, [] { return new VNQLSliceCellView; });

    // Vertical mouse motion may begin a drag; only the two drag types are taken.
    outline->setVerticalMotionCanBeginDrag(true);
    outline->registerForDraggedTypes({kVNQLLayerDragPasteboardType, kVNQLDrawableRowPasteboardType});
    outline->setDraggingSourceOperationMask(pf::DragOperationEvery, true);
    // The delegate is set before the data source, and the double action is a selector that is
    // resolved on this controller.
    outline->setDelegate(this);
    outline->setTarget(this);
    outline->setDoubleAction(QStringLiteral("doubleClickAction:"));
    QPalette palette = outline->palette();
    palette.setColor(QPalette::Window, VNQLWindowBackgroundColour().qColor());
    outline->setPalette(palette);
    outline->setDataSource(this);
    layout->addWidget(outline, 1);

    // The panel's menu: the cells add their own items above these for the clicked row.
    mRowMenu = pf::Menu::make(tr("Layers"));
    mRowMenu->setDelegate(this);
    // Every menu item targets this controller. validateUserInterfaceItem later retitles the toggle
    // items and sets their check state.
    auto add = [this](const char* title, const QString& action) {
        pf::Ref<pf::MenuItem> item = mRowMenu->addItem(tr(title), action);
        item->setTarget(this);
    };
    add("New Layer", QStringLiteral("addLayerAction:"));
    add("New Layer Group", QStringLiteral("addlayerGroupAction:"));
    add("Duplicate Layer", QStringLiteral("duplicateLayerAction:"));
    add("Delete Layer...", QStringLiteral("deleteLayerAction:"));
    mRowMenu->addItem(pf::MenuItem::separator());
    add("Hide Top Level", QStringLiteral("toggleShowsRootAction:"));
    add("Active Layer Follows Selection", QStringLiteral("toggleActiveFollowsSelectionAction:"));
    add("Compact View", QStringLiteral("toggleCompactRowsAction:"));
    add("Show Objects", QStringLiteral("toggleShowsGraphicObjectsAction:"));
    mRowMenu->addItem(pf::MenuItem::separator());
    add("Collapse All", QStringLiteral("collapseAllAction:"));
    add("Expand All", QStringLiteral("expandAllAction:"));
    mRowMenu->addItem(pf::MenuItem::separator());
    add("Layers Help", QStringLiteral("layersEditorHelpAction:"));
    outline->setMenu(mRowMenu);

    // The button bar: add layer, add group, delete, and the panel's menu.
    auto* bar = new QWidget(root);
    auto* barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(4, 2, 4, 2);
    barLayout->setSpacing(2);
    // Makes a 28×22 small-square button that targets this controller, adds it to the bar, and
    // returns it so a caller can keep it.
    auto button = [this, bar, barLayout](const QString& title, const QString& action, const char* tip) {
        pf::Button* b = pf::Button::pushButton(title, bar);
        b->setBezelStyle(pf::BezelStyle::SmallSquare);
        b->setTarget(this);
        b->setAction(action);
        b->setToolTip(tr(tip));
        b->setFixedSize(28, 22);
        barLayout->addWidget(b);
        return b;
    };
    button(QStringLiteral("+"), QStringLiteral("addLayerAction:"), "New Layer");
    button(QStringLiteral("\u229E"), QStringLiteral("addlayerGroupAction:"), "New Layer Group");
    // Only the delete button and the menu button are kept: one is enabled by selection, the other
    // anchors the pop-up menu.
    mDeleteButton = button(QStringLiteral("\u2212"), QStringLiteral("deleteLayerAction:"), "Delete Layer");
    barLayout->addStretch(1);
    // A click shows the panel's menu at once (a held press would, too, with a delay).
    mPanelMenuButton = button(QStringLiteral("\u2026"), QStringLiteral("showPanelMenuAction:"), "Layers panel options");
    layout->addWidget(bar);

    setView(root);
    // Sets the delete button's starting state. With no drawing yet, selectedLayer is null and the
    // button is disabled.
    updateDeleteButton();
}

pf::Ref<pf::Popover> VNQLLayersController::opacityPopover()
{
    // Made on first use and reused afterwards, so every opacity edit shares one popover and one
    // content controller.
    if (!mLayerOpacityPopover) {
        mLayerOpacityPopover = std::make_shared<pf::Popover>();
        mLayerOpacityPopover->setContentViewController(std::make_shared<VNQLLayerOpacityPopoverController>());
        mLayerOpacityPopover->setBehavior(1); // transient
    }
    return mLayerOpacityPopover;
}

// --- Drawing ----------------------------------------------------------------------------------------

void VNQLLayersController::setDrawing(const pf::Ref<PWDrawing>& drawing)
{
    // Old observers are removed before the drawing is replaced, so handlers never run for two
    // drawings at once.
    stopObservingDrawing();
    mDrawing = drawing;
    // With no drawing, numberOfChildrenOfItem returns 0, so the reload empties the outline and
    // nothing is observed.
    if (!drawing) {
        if (mOutlineView)
            mOutlineView->reloadData();
        return;
    }
    // Makes sure the view is loaded, because mOutlineView is used directly after this.
    outlineView();
    mOutlineView->reloadData();
    // The single root row, the drawing, is expanded so its layers show at once.
    if (mShowRootLevel)
        mOutlineView->expandItem(itemOf(drawing));
    observeDrawing(drawing);
    updateDeleteButton();
}

void VNQLLayersController::observeDrawing(const pf::Ref<PWDrawing>& drawing)
{
    auto& centre = pf::NotificationCenter::defaultCenter();
    // Each handler holds only a weak reference, so a notification that arrives after the
    // controller is gone does nothing. The tokens go into mObservations for stopObservingDrawing.
    pf::Weak<VNQLLayersController> weak = std::static_pointer_cast<VNQLLayersController>(shared_from_this());
    auto on = [&](const QString& name, const pf::Reflective* object,
                  std::function<void(VNQLLayersController&, const pf::Notification&)> fn) {
        mObservations.append(centre.addObserver(name, object, [weak, fn](const pf::Notification& n) {
            if (auto self = weak.lock())
                fn(*self, n);
        }));
    };
    // Active-layer changes are heard only from this drawing. Most layer and group notifications
    // below are heard from any sender and filtered by isShownLayer.
    on(kPWDrawingActiveLayerDidChange, drawing.get(),
       [](VNQLLayersController& self, const pf::Notification&) { self.activeLayerChanged(); });
    // Whether inactive layers show their selection is a preference.
    on(pf::NSUserDefaultsDidChangeNotification, nullptr,
       [](VNQLLayersController& self, const pf::Notification&) { self.refreshLayerSummaries(); });
    // Slice notifications are heard only from the slices layer the drawing has at the time
    // setDrawing runs.
    if (pf::Ref<VNQLSlicesLayer> slices = slicesLayer(*drawing)) {
        for (const QString& name : {kVNQLSlicesLayerDidAddSlice, kVNQLSlicesLayerDidRemoveSlice})
            on(name, slices.get(), [](VNQLLayersController& self, const pf::Notification& n) {
                self.objectsChangedInSlicesLayer(dynamic_cast<PWLayer*>(n.object));
            });
    }
    // Every layer of the drawing is heard, whether or not its row is in sight, so the outline
    // never goes stale for rows scrolled away.
    auto layerOf = [](const pf::Notification& n) { return dynamic_cast<PWLayer*>(n.object); };
    // Selection changes are heard from every layer, and isShownLayer keeps only layers that belong
    // to the current drawing.
    on(kPWLayerSelectionDidChange, nullptr, [layerOf](VNQLLayersController& self, const pf::Notification& n) {
        if (PWLayer* layer = layerOf(n); layer && self.isShownLayer(layer))
            self.selectionChangedInDrawingLayer(layer);
    });
    for (const QString& name : {kPWLayerDidAddObject, kPWLayerDidRemoveObject})
        on(name, nullptr, [layerOf](VNQLLayersController& self, const pf::Notification& n) {
            if (PWLayer* layer = layerOf(n); layer && self.isShownLayer(layer))
                self.objectsChangedInDrawinglayer(layer, n.name);
        });
    on(kPWLayerDidReorderObjects, nullptr, [layerOf](VNQLLayersController& self, const pf::Notification& n) {
        if (PWLayer* layer = layerOf(n); layer && self.isShownLayer(layer))
            self.objectOrderChangedInDrawingLayer(layer, n.userInfo);
    });
    // Group membership and order changes are passed on with the notification name and userInfo,
    // which carries the affected layer under kPWLayerKey.
    for (const QString& name : {kPWLayerGroupDidAddLayer, kPWLayerGroupDidRemoveLayer})
        on(name, nullptr, [](VNQLLayersController& self, const pf::Notification& n) {
            auto* group = dynamic_cast<PWLayerGroup*>(n.object);
            if (group && self.isShownLayer(group))
                self.layersAddedOrRemovedInLayerGroup(group, n.name, n.userInfo);
        });
    on(kPWLayerGroupDidReorderLayers, nullptr, [](VNQLLayersController& self, const pf::Notification& n) {
        auto* group = dynamic_cast<PWLayerGroup*>(n.object);
        if (group && self.isShownLayer(group))
            self.layersReordered(group);
    });
}

void VNQLLayersController::stopObservingDrawing()
{
    auto& centre = pf::NotificationCenter::defaultCenter();
    for (quint64 token : std::as_const(mObservations))
        centre.removeObserver(token);
    mObservations.clear();
}

bool VNQLLayersController::isShownLayer(const PWLayer* layer) const
{
    // True only when a drawing is set and the layer reports that same drawing as its own.
    pf::Ref<PWDrawing> drawing = this->drawing();
    return drawing && layer && layer->drawing() == drawing.get();
}

// --- Outline data source ----------------------------------------------------------------------------

int VNQLLayersController::numberOfChildrenOfItem(pf::OutlineView&, const QVariant& item)
{
    // No drawing means an empty outline.
    pf::Ref<PWDrawing> drawing = this->drawing();
    if (!drawing)
        return 0;
    if (!item.isValid())
        return mShowRootLevel ? 1 : int(drawing->countOfLayers());
    // Groups are tested before object or slice layers and list their layers whatever the objects
    // preference says. Objects and slices appear only when that preference is on.
    if (auto group = as<PWLayerGroup>(item))
        return int(group->countOfLayers());
    if (!showsGraphicObjects())
        return 0;
    if (auto layer = as<PWObjectDrawingLayer>(item))
        return int(layer->countOfObjects());
    if (auto slices = as<VNQLSlicesLayer>(item))
        return int(slices->countOfSlices());
    return 0;
}

QVariant VNQLLayersController::child(pf::OutlineView& outline, int index, const QVariant& item)
{
    pf::Ref<PWDrawing> drawing = this->drawing();
    // Out-of-range indexes give an empty item, with the same count rules as
    // numberOfChildrenOfItem.
    if (!drawing || index < 0 || index >= numberOfChildrenOfItem(outline, item))
        return {};
    if (!item.isValid())
        return mShowRootLevel ? itemOf(drawing) : itemOf(drawing->objectInLayersAtIndex(index));
    if (auto group = as<PWLayerGroup>(item))
        return itemOf(group->objectInLayersAtIndex(index));
    // Objects are listed top-most first. Child index 0 is the last object in the layer's array:
    // with 5 objects, child 0 is object 4 and child 4 is object 0. Slices are reversed the same
    // way; layers in a group are not.
    if (auto layer = as<PWObjectDrawingLayer>(item))
        return itemOf(layer->objectInObjectsAtIndex(layer->countOfObjects() - 1 - index));
    if (auto slices = as<VNQLSlicesLayer>(item))
        return itemOf(slices->slices().at(slices->countOfSlices() - 1 - index));
    return {};
}

bool VNQLLayersController::isItemExpandable(pf::OutlineView& outline, const QVariant& item)
{
    // A group is always expandable, even when it has no layers.
    if (as<PWLayerGroup>(item))
        return true;
    return numberOfChildrenOfItem(outline, item) > 0;
}

QVariant VNQLLayersController::objectValueForTableColumn(pf::OutlineView&, pf::TableColumn*, const QVariant& item)
{
    // The invisible root stands for the drawing when the top level is shown, and for nothing when
    // it is hidden.
    if (!item.isValid())
        return mShowRootLevel ? itemOf(drawing()) : QVariant();
    return item;
}

// --- Outline delegate -------------------------------------------------------------------------------

pf::View* VNQLLayersController::viewForTableColumn(pf::OutlineView& outline, pf::TableColumn* column,
                                                   const QVariant& item)
{
    if (!column)
        return nullptr;
    QString identifier = column->identifier();
    // In the main column, object and slice rows switch to their own view identifiers. The active
    // column always uses its own cell.
    if (identifier == kMainColumn) {
        if (as<PWDrawableObject>(item))
            identifier = kGraphicsViewIdentifier;
        else if (as<PWXSlice>(item))
            identifier = kSliceViewIdentifier;
    }
    pf::View* view = outline.makeViewWithIdentifier(identifier, this);
    if (!view)
        return nullptr;
    if (auto* cell = qobject_cast<pf::TableCellView*>(view))
        cell->setObjectValue(item.isValid() ? item : objectValueForTableColumn(outline, column, item));
    // Layer and active cells get a pointer back to this controller so their buttons can call
    // activateLayerWithRowView and similar methods.
    if (auto* layerCell = qobject_cast<VNQLLayerCellView*>(view))
        layerCell->setLayersController(this);
    else if (auto* activeCell = qobject_cast<VNQLActiveLayerCellView*>(view))
        activeCell->setLayersController(this);
    return view;
}

pf::TableRowView* VNQLLayersController::rowViewForItem(pf::OutlineView& outline, const QVariant&)
{
    // A new row view is made for each request. Giving it the outline lets it find its own row and
    // layer for the colour bar.
    auto* rowView = new VNQLLayerRowView(QRectF(0, 0, 100, 100));
    rowView->setOutlineView(&outline);
    return rowView;
}

double VNQLLayersController::heightOfRowByItem(pf::OutlineView&, const QVariant& item)
{
    // In compact mode every row is compact. Otherwise only layer rows, which include groups and
    // the drawing, are tall, and object and slice rows stay compact.
    if (mCompactRows)
        return kCompactRowHeight;
    return as<PWLayer>(item) ? kLayerRowHeight : kCompactRowHeight;
}

pf::IndexSet VNQLLayersController::selectionIndexesForProposedSelection(pf::OutlineView& outline,
                                                                        const pf::IndexSet& proposed)
{
    // Empty and single-row selections always pass.
    if (proposed.count() < 2)
        return proposed;
    // Several rows only when they are all objects of one layer.
    const PWLayer* layer = nullptr;
    bool acceptable = true;
    proposed.forEach([&](qint64 row) {
        auto object = as<PWDrawableObject>(outline.itemAtRow(int(row)));
        if (!object || !object->layer() || (layer && object->layer() != layer))
            acceptable = false;
        else
            layer = object->layer();
    });
    if (acceptable)
        return proposed;
    return outline.selectedRowIndexes();
}

void VNQLLayersController::selectionDidChange(pf::OutlineView& outline)
{
    const pf::IndexSet rows = outline.selectedRowIndexes();
    // The custom highlight of the newly selected rows is marked for redraw.
    if (auto* custom = qobject_cast<VNQLCustomHighlightOutlineView*>(&outline))
        custom->invalidateCustomRowsAtIndexes(rows);
    if (rows.count() > 0) {
        // Only the first selected row's item decides what happens next.
        const QVariant item = outline.itemAtRow(int(rows.firstIndex()));
        auto object = as<PWDrawableObject>(item);
        // The active layer follows only selections the user makes. The flag is set while
        // synchroniseSelectionFromLayer selects rows, and those changes are skipped here.
        if (mActiveFollowsSel && !mIsRespondingToSelectionChange) {
            if (auto layer = as<PWLayer>(item))
                layer->attemptToMakeActive();
            else if (object && object->layer())
                object->layer()->attemptToMakeActive();
        }
        // Object rows push their selection into the owning layer. A layer that is not an object
        // layer becomes null, and the sync then does nothing.
        if (object)
            synchroniseSelectionToLayer(rows, dynamic_cast<PWObjectDrawingLayer*>(object->layer()));
    }
    updateDeleteButton();
}

void VNQLLayersController::synchroniseSelectionToLayer(const pf::IndexSet& rows, PWObjectDrawingLayer* layer)
{
    if (mIsRespondingToSelectionChange || !layer || !mOutlineView)
        return;
    // Object rows sit right below their layer's row, top-most first, which gives index = count +
    // layerRow − row. For example, with layerRow 3 and 4 objects, row 4 is index 3 and row 7 is
    // index 0.
    const int layerRow = mOutlineView->rowForItem(itemOf(layer->ref<PWObjectDrawingLayer>()));
    if (layerRow < 0)
        return;
    const qint64 count = layer->countOfObjects();
    PWObjectOwnerLayer::ObjectList objects;
    rows.forEach([&](qint64 row) {
        const qint64 index = count + layerRow - row;
        // Rows outside the layer's objects are skipped: the layer row itself would give index
        // count.
        if (index >= 0 && index < count)
            objects.append(layer->objectInObjectsAtIndex(index));
    });
    // The layer's selection becomes exactly these objects, and an empty list clears it.
    layer->exchangeSelectionWithObjectsFromArray(objects);
    if (!objects.isEmpty())
        layer->scrollToSelectionInView(nullptr);
}

void VNQLLayersController::itemDidExpand(pf::OutlineView&, const QVariant& item)
{
    // When an object layer is expanded, its new object rows show the layer's current selection.
    if (auto layer = as<PWObjectDrawingLayer>(item))
        synchroniseSelectionFromLayer(layer.get());
}

// --- Selection, drawing to outline ----------------------------------------------------------------

void VNQLLayersController::selectionChangedInDrawingLayer(PWLayer* layer)
{
    auto* objectLayer = dynamic_cast<PWObjectDrawingLayer*>(layer);
    // Only the active object layer's selection is mirrored, and only while objects are shown and
    // the layer is expanded.
    if (!objectLayer || !objectLayer->isActiveLayer() || !showsGraphicObjects() || !mOutlineView)
        return;
    if (!isItemExpandedInOutline(itemOf(objectLayer->ref<PWObjectDrawingLayer>())))
        return;
    // Multiple selection is turned on so that several selected objects can all be shown as
    // selected rows.
    mOutlineView->setAllowsMultipleSelection(true);
    synchroniseSelectionFromLayer(objectLayer);
}

void VNQLLayersController::synchroniseSelectionFromLayer(PWObjectDrawingLayer* layer)
{
    if (mIsRespondingToSelectionChange || !layer || !mOutlineView)
        return;
    const int layerRow = mOutlineView->rowForItem(itemOf(layer->ref<PWObjectDrawingLayer>()));
    // A collapsed or hidden layer has no object rows to select.
    if (layerRow < 0 || !mOutlineView->isItemExpanded(itemOf(layer->ref<PWObjectDrawingLayer>())))
        return;
    // The flag stops the selection change this causes from being pushed back into the layer or
    // changing the active layer in selectionDidChange.
    mIsRespondingToSelectionChange = true;
    pf::IndexSet rows;
    const qint64 count = layer->countOfObjects();
    // Object index count − k maps to row layerRow + k: with 3 objects, index 2 is row layerRow + 1
    // and index 0 is row layerRow + 3.
    for (qint64 k = 1; k <= count; ++k) {
        if (layer->isSelectedObject(layer->objectInObjectsAtIndex(count - k).get()))
            rows.add(layerRow + k);
    }
    mOutlineView->selectRowIndexes(rows, false);
    if (rows.count() > 0) {
        const int first = int(rows.firstIndex());
        // Scrolls only when the first selected row is not already fully in view.
        if (!mOutlineView->visibleRect().contains(mOutlineView->rectOfRow(first)))
            mOutlineView->scrollRowToVisible(first);
    }
    mIsRespondingToSelectionChange = false;
}

// --- Keeping the outline in step ----------------------------------------------------------------------

bool VNQLLayersController::itemHasRow(const QVariant& item)
{
    // An item has a row only when all of its ancestors are expanded.
    return mOutlineView && mOutlineView->rowForItem(item) >= 0;
}

bool VNQLLayersController::isItemExpandedInOutline(const QVariant& item)
{
    return itemHasRow(item) && mOutlineView->isItemExpanded(item);
}

QVariant VNQLLayersController::outlineItemForGroup(const PWLayerGroup* group) const
{
    if (!group)
        return {};
    // With the top level hidden, the drawing has no row. An empty variant then stands for the
    // outline's invisible root, which is the form the outline calls take for top-level children.
    if (dynamic_cast<const PWDrawing*>(group) && !mShowRootLevel)
        return {};
    return itemOf(const_cast<PWLayerGroup*>(group)->ref<PWLayerGroup>());
}

void VNQLLayersController::objectsChangedInDrawinglayer(PWLayer* layer, const QString&)
{
    if (!showsGraphicObjects() || !layer || !mOutlineView)
        return;
    const QVariant item = itemOf(layer->ref<PWLayer>());
    if (!itemHasRow(item))
        return;
    // The layer's children are reloaded, which rebuilds its object rows.
    mOutlineView->reloadItem(item, true);
    // The layer's selection is copied onto the rebuilt rows when they are visible.
    if (auto* objectLayer = dynamic_cast<PWObjectDrawingLayer*>(layer);
        objectLayer && mOutlineView->isItemExpanded(item))
        synchroniseSelectionFromLayer(objectLayer);
}

void VNQLLayersController::objectsChangedInSlicesLayer(PWLayer* slicesLayer)
{
    if (!showsGraphicObjects() || !slicesLayer || !mOutlineView)
        return;
    const QVariant item = itemOf(slicesLayer->ref<PWLayer>());
    // Slice rows are reloaded only when the slices layer has a row to reload.
    if (itemHasRow(item))
        mOutlineView->reloadItem(item, true);
}

void VNQLLayersController::objectOrderChangedInDrawingLayer(PWLayer* layer, const QVariantMap& changeInfo)
{
    auto* objectLayer = dynamic_cast<PWObjectDrawingLayer*>(layer);
    if (!showsGraphicObjects() || !objectLayer || !mOutlineView)
        return;
    const QVariant item = itemOf(objectLayer->ref<PWObjectDrawingLayer>());
    if (!itemHasRow(item))
        return;
    const qint64 count = objectLayer->countOfObjects();
    bool okOld = false, okNew = false;
    // userInfo gives the old and new positions as model indexes.
    const qint64 oldIndex = changeInfo.value(QStringLiteral("old_index")).toLongLong(&okOld);
    const qint64 newIndex = changeInfo.value(QStringLiteral("new_index")).toLongLong(&okNew);
    // A collapsed layer, missing or non-numeric indexes, or indexes outside 0..count−1 reload the
    // layer's rows instead of moving one.
    if (!mOutlineView->isItemExpanded(item) || !okOld || !okNew || oldIndex < 0 || newIndex < 0 || oldIndex >= count
        || newIndex >= count) {
        mOutlineView->reloadItem(item, true);
        return;
    }
    // Model indexes turn into child indexes top-most first: with 5 objects, moving index 0 to 4
    // moves child 4 to child 0.
    mOutlineView->moveItemAtIndex(int(count - 1 - oldIndex), item, int(count - 1 - newIndex), item);
}

void VNQLLayersController::layersAddedOrRemovedInLayerGroup(PWLayerGroup* group, const QString& name,
                                                            const QVariantMap& changeInfo)
{
    // While moveLayer runs it updates the outline itself, so group notifications are ignored.
    // Without this the same move would be applied twice.
    if (mIsMovingLayer || !group || !mOutlineView || !changeInfo.contains(kPWLayerKey))
        return;
    auto layer = as<PWLayer>(changeInfo.value(kPWLayerKey));
    const QVariant parent = outlineItemForGroup(group);
    // A parent group that has no visible row needs no change. An empty parent means the outline
    // root, which always has rows.
    if (!layer || (parent.isValid() && !itemHasRow(parent)))
        return;
    const QVariant layerItem = itemOf(layer);
    if (name == kPWLayerGroupDidRemoveLayer) {
        const int layerRow = mOutlineView->rowForItem(layerItem);
        // A removed layer without a row, for example inside a collapsed group, is handled by
        // reloading the parent.
        if (layerRow < 0) {
            mOutlineView->reloadItem(parent, true);
            return;
        }
        const int parentRow = parent.isValid() ? mOutlineView->rowForItem(parent) : -1;
        // A child's row must come after its parent's. With the top level hidden, parentRow is −1
        // and the check always passes. A failure raises NSInternalInconsistencyException, which
        // acceptDrop catches and logs.
        if (layerRow <= parentRow)
            pf::raise(pf::NSInternalInconsistencyException,
                      QStringLiteral("bad index; cannot be negative (%1) itemRow=%2,parentRow=%3")
                          .arg(layerRow - parentRow - 1)
                          .arg(layerRow)
                          .arg(parentRow));
        const int childIndex = mOutlineView->childIndexForItem(layerItem);
        mOutlineView->removeItemsAtIndexes(pf::IndexSet(childIndex), parent);
    } else if (name == kPWLayerGroupDidAddLayer) {
        // Layers are not reversed, so the group's index is also the outline child index. An index
        // outside the group's range reloads the parent instead.
        const qint64 index = group->indexOfLayer(layer.get());
        if (index < 0 || index >= group->countOfLayers())
            mOutlineView->reloadItem(parent, true);
        else
            mOutlineView->insertItemsAtIndexes(pf::IndexSet(index), parent);
    }
}

void VNQLLayersController::layersReordered(PWLayerGroup* group)
{
    if (mIsMovingLayer || !mOutlineView)
        return;
    const QVariant parent = outlineItemForGroup(group);
    // A reorder at the hidden top level has no parent row to reload, so the whole outline is
    // reloaded. A parent that is out of sight is left alone.
    if (!parent.isValid())
        mOutlineView->reloadData();
    else if (itemHasRow(parent))
        mOutlineView->reloadItem(parent, true);
}

void VNQLLayersController::activeLayerChanged()
{
    // A new active layer changes both the active marks and the layer summaries.
    refreshActiveColumn();
    refreshLayerSummaries();
}

void VNQLLayersController::forEachShownCell(const QString& identifier, const std::function<void(QWidget*)>& visit)
{
    if (!mOutlineView)
        return;
    // The column index is looked up once. Only row views that currently exist are visited, so
    // cells that are scrolled away are rebuilt fresh later.
    const int column = mOutlineView->columnWithIdentifier(identifier);
    if (column < 0)
        return;
    mOutlineView->enumerateAvailableRowViews(
        [column, &visit](pf::TableRowView* rowView, int) { visit(rowView->viewAtColumn(column)); });
}

// A layer's summary counts only the selection the user sees, which follows the active layer.
void VNQLLayersController::refreshLayerSummaries()
{
    // qobject_cast skips cells of other kinds and any null view.
    forEachShownCell(kMainColumn, [](QWidget* view) {
        if (auto* cell = qobject_cast<VNQLLayerCellView*>(view))
            cell->updateAuxiliaryInfoView();
    });
}

void VNQLLayersController::refreshActiveColumn()
{
    forEachShownCell(kActiveColumn, [](QWidget* view) {
        if (auto* cell = qobject_cast<VNQLActiveLayerCellView*>(view))
            cell->setObjectValue(cell->objectValue());
    });
}

void VNQLLayersController::selectionColourChangedForLayer(PWLayer* layer)
{
    if (!layer || !mOutlineView)
        return;
    const QVariant item = itemOf(layer->ref<PWLayer>());
    const int row = mOutlineView->rowForItem(item);
    if (row < 0)
        return;
    // The layer's own colour bar is redrawn first, then the active cell's colour if this is the
    // active layer.
    if (auto* rowView = qobject_cast<VNQLLayerRowView*>(mOutlineView->rowViewAtRow(row, false)))
        rowView->updateColourBar();
    if (layer->isActiveLayer()) {
        const int column = mOutlineView->columnWithIdentifier(kActiveColumn);
        if (auto* cell = qobject_cast<VNQLActiveLayerCellView*>(mOutlineView->viewAtColumn(column, row, false)))
            cell->setActiveColour(layer->selectionColour());
    }
    // An expanded object layer's object rows are rows row+1 to row+count, and each of their bars
    // uses this layer's colour too.
    if (showsGraphicObjects() && dynamic_cast<PWObjectDrawingLayer*>(layer) && mOutlineView->isItemExpanded(item)) {
        const qint64 count = layer->countOfObjects();
        for (qint64 k = 1; k <= count; ++k)
            if (auto* rowView = qobject_cast<VNQLLayerRowView*>(mOutlineView->rowViewAtRow(int(row + k), false)))
                rowView->updateColourBar();
    }
}

// --- Rows and cells ----------------------------------------------------------------------------------------

pf::Ref<PWLayer> VNQLLayersController::layerForCellView(const pf::View* view)
{
    // Maps any view in a row to that row's layer. Returns null when there is no outline, the view
    // has no row, or the row's item is not a layer.
    if (!mOutlineView || !view)
        return nullptr;
    const int row = mOutlineView->rowForView(view);
    return row < 0 ? nullptr : as<PWLayer>(mOutlineView->itemAtRow(row));
}

void VNQLLayersController::activateLayerWithRowView(pf::View* view)
{
    pf::Ref<PWLayer> layer = layerForCellView(view);
    if (!layer)
        return;
    layer->attemptToMakeActive();
    refreshActiveColumn();
}

void VNQLLayersController::reloadOutlineViewForView(pf::View* layerCellView)
{
    // Reloads the row and its children, so a cell can make its layer's rows redraw.
    if (pf::Ref<PWLayer> layer = layerForCellView(layerCellView))
        mOutlineView->reloadItem(itemOf(layer), true);
}

pf::View* VNQLLayersController::layerCellViewForItem(const QVariant& item)
{
    if (!mOutlineView)
        return nullptr;
    const int row = mOutlineView->rowForItem(item);
    if (row < 0)
        return nullptr;
    // Returns the main-column view for the item's row, or null when the item has no row.
    return mOutlineView->viewAtColumn(mOutlineView->columnWithIdentifier(kMainColumn), row, true);
}

void VNQLLayersController::selectItemAlone(const QVariant& item)
{
    if (!mOutlineView)
        return;
    const int row = mOutlineView->rowForItem(item);
    if (row < 0)
        return;
    // The row becomes the only selection and is scrolled into view.
    mOutlineView->selectRowIndexes(pf::IndexSet(row), false);
    mOutlineView->scrollRowToVisible(row);
}

void VNQLLayersController::updateDeleteButton()
{
    if (mDeleteButton)
        mDeleteButton->setEnabled(canDeleteLayerOrGroup());
}

void VNQLLayersController::setUndoActionName(const QString& name) const
{
    pf::Ref<PWDrawing> drawing = this->drawing();
    // Names the most recent undo action. Callers run this after the model change, once the change
    // has been recorded.
    if (RVUndoManager* undo = drawing ? drawing->undoManager() : nullptr)
        undo->setActionName(name);
}

// --- Queries -------------------------------------------------------------------------------------------------

pf::Ref<PWLayerGroup> VNQLLayersController::selectedParentGroup()
{
    pf::Ref<PWDrawing> drawing = this->drawing();
    const int row = mOutlineView ? mOutlineView->selectedRow() : -1;
    // No selection means new layers go at the top of the drawing.
    if (row < 0)
        return drawing;
    const QVariant item = mOutlineView->itemAtRow(row);
    pf::Ref<PWLayerGroup> group;
    // Groups are tested first because a group is also a layer. A selected group becomes the
    // parent, so new layers go inside it.
    if (auto selected = as<PWLayerGroup>(item))
        group = selected;
    else if (auto object = as<PWDrawableObject>(item))
        group = object->layer() ? object->layer()->layerGroup() : nullptr;
    else if (auto slice = as<PWXSlice>(item))
        group = slice->slicesLayer() ? slice->slicesLayer()->layerGroup() : nullptr;
    else if (auto layer = as<PWLayer>(item))
        group = layer->layerGroup();
    return group ? group : drawing;
}

pf::Ref<PWLayer> VNQLLayersController::selectedLayer()
{
    pf::Ref<PWDrawing> drawing = this->drawing();
    const int row = mOutlineView ? mOutlineView->selectedRow() : -1;
    // No selection gives the drawing. canDuplicateLayerOrGroup then refuses it, and
    // canDeleteLayerOrGroup leaves it to layerMayBeDeleted.
    if (row < 0)
        return drawing;
    const QVariant item = mOutlineView->itemAtRow(row);
    // An object or slice row stands for its owning layer, so delete and duplicate act on that
    // layer.
    if (auto object = as<PWDrawableObject>(item))
        return object->layer() ? object->layer()->ref<PWLayer>() : nullptr;
    if (auto slice = as<PWXSlice>(item))
        return slice->slicesLayer() ? slice->slicesLayer()->ref<PWLayer>() : nullptr;
    return as<PWLayer>(item);
}

bool VNQLLayersController::canAddLayerOrGroup()
{
    // Adding needs a parent group that exists and is not locked.
    pf::Ref<PWLayerGroup> group = selectedParentGroup();
    return group && !group->locked();
}

bool VNQLLayersController::canDeleteLayerOrGroup()
{
    pf::Ref<PWLayer> layer = selectedLayer();
    return layer && layer->layerMayBeDeleted();
}

bool VNQLLayersController::canDuplicateLayerOrGroup()
{
    pf::Ref<PWLayer> layer = selectedLayer();
    if (!layer || !layerCanBeDuplicated(*layer))
        return false;
    // The copy goes into the same group as the original, so that group must exist and not be
    // locked.
    pf::Ref<PWLayerGroup> group = layer->layerGroup();
    return group && !group->locked();
}

bool VNQLLayersController::layerCanBeDuplicated(const PWLayer& layer)
{
    // The drawing itself, grid, guide and slices layers are never duplicated.
    return !dynamic_cast<const PWDrawing*>(&layer) && !dynamic_cast<const PWGridLayer*>(&layer)
        && !dynamic_cast<const PWGuideLayer*>(&layer) && !dynamic_cast<const VNQLSlicesLayer*>(&layer);
}

// --- Delegate forwarding -----------------------------------------------------------------------------------------

namespace {

void tellDelegate(const pf::Ref<pf::Object>& delegate, const QString& selector, VNQLLayersController& controller,
                  const QVariant& argument)
{
    // Delegate selectors take the controller first and then the argument. A delegate that does not
    // answer the selector is skipped.
    if (delegate && delegate->respondsTo(selector))
        delegate->perform(selector, {pf::toVariant(controller.ref<VNQLLayersController>()), argument});
}

} // namespace

void VNQLLayersController::delegateShowGridOptionsForLayer(const pf::Ref<PWLayer>& layer)
{
    tellDelegate(delegate(), QStringLiteral("layersController:showGridOptionsForLayer:"), *this, itemOf(layer));
}

void VNQLLayersController::delegateShowDrawingOptionsForDrawing(const pf::Ref<PWDrawing>& drawing)
{
    tellDelegate(delegate(), QStringLiteral("layersController:showDrawingOptionsForDrawing:"), *this, itemOf(drawing));
}

void VNQLLayersController::delegateShowExportOptionsForLayer(const pf::Ref<PWLayer>& layer)
{
    tellDelegate(delegate(), QStringLiteral("layersController:showExportOptionsForLayer:"), *this, itemOf(layer));
}

pf::Ref<PWLayer> VNQLLayersController::newLayerForDelegateQuery(const QString& selector, const pf::Class& fallback)
{
    // The delegate may name a layer class. The name is used only when it resolves to a subclass of
    // the fallback; otherwise the fallback class is used.
    const pf::Class* cls = &fallback;
    pf::Ref<pf::Object> delegate = this->delegate();
    if (delegate && delegate->respondsTo(selector)) {
        const QString name = delegate->perform(selector, {pf::toVariant(ref<VNQLLayersController>())}).toString();
        if (const pf::Class* named = pf::Class::named(name); named && named->isSubclassOf(fallback))
            cls = named;
    }
    // A class whose instance is not a PWLayer gives null, and callers then do nothing.
    return std::dynamic_pointer_cast<PWLayer>(cls->create());
}

// --- Adding, deleting, moving ---------------------------------------------------------------------------------------

bool VNQLLayersController::addLayer(const pf::Ref<PWLayer>& layer)
{
    PF_ASSERT(layer != nullptr, "invalid layer (nil)");
    pf::Ref<PWDrawing> drawing = this->drawing();
    QString name;
    // Groups always start as "Layer Group". Other layers keep their own name or become "Drawing
    // Layer", and the drawing then makes the name unique.
    if (std::dynamic_pointer_cast<PWLayerGroup>(layer))
        name = tr("Layer Group");
    else
        name = layer->layerName().isEmpty() ? tr("Drawing Layer") : layer->layerName();
    if (drawing)
        name = drawing->uniqueLayerNameForName(name);
    layer->setLayerName(name);
    pf::Ref<PWLayerGroup> parent = selectedParentGroup();
    // A missing or locked parent returns false without inserting the layer.
    if (!parent || parent->locked())
        return false;
    addLayerToGroup(layer, parent, true);
    return true;
}

void VNQLLayersController::addLayerToGroup(const pf::Ref<PWLayer>& layer, const pf::Ref<PWLayerGroup>& group, bool)
{
    PF_ASSERT(layer != nullptr, "invalid layer (nil)");
    // A null group means the drawing.
    pf::Ref<PWLayerGroup> destination = group ? group : std::static_pointer_cast<PWLayerGroup>(drawing());
    PF_ASSERT(destination != nullptr, "invalid destination group (nil)");
    const QVariant parent = outlineItemForGroup(destination.get());
    // The parent is expanded before the insert, so the new layer gets a visible row that can be
    // selected.
    if (mOutlineView && parent.isValid())
        mOutlineView->expandItem(parent);
    // Index 0 is the top row of the group. A failed insert returns before the layer is made active
    // or selected.
    if (!destination->insertLayer(layer, 0))
        return;
    layer->attemptToMakeActive();
    // A top-level insert while the drawing row is hidden reloads the whole outline.
    if (mOutlineView && dynamic_cast<PWDrawing*>(destination.get()) && !mShowRootLevel)
        mOutlineView->reloadData();
    selectItemAlone(itemOf(layer));
    // The name is opened for typing once the row has settled.
    pf::Weak<PWLayer> weakLayer = layer;
    pf::Weak<VNQLLayersController> weak = std::static_pointer_cast<VNQLLayersController>(shared_from_this());
    // After 0.3 s the new row's name field opens for typing. The weak references make this do
    // nothing if the controller or the layer is gone by then.
    pf::RunLoop::main().perform(
        [weak, weakLayer] {
            auto self = weak.lock();
            auto added = weakLayer.lock();
            if (!self || !added)
                return;
            if (auto* cell = qobject_cast<VNQLLayerCellView*>(self->layerCellViewForItem(itemOf(added))))
                cell->selectNameForEditing();
        },
        0.3);
    setUndoActionName(tr("Add Layer"));
}

void VNQLLayersController::confirmDeleteLayer(const pf::Ref<PWLayer>& layer)
{
    if (!layer || !layer->layerMayBeDeleted())
        return;
    QString message;
    QString information;
    if (auto group = std::dynamic_pointer_cast<PWLayerGroup>(layer)) {
        // The message names the layer; for a group, the information counts its layers, and for an
        // object-owning layer, its objects.
        message = tr("Really delete the Layer Group \u201C%1\u201D?").arg(layer->layerName());
        information = tr("The group contains %1 layers.").arg(group->countOfLayers());
    } else {
        message = tr("Really delete the Layer \u201C%1\u201D?").arg(layer->layerName());
        if (dynamic_cast<PWObjectOwnerLayer*>(layer.get()))
            information = tr("The layer contains %1 objects.").arg(layer->countOfObjects());
    }
    // "No" is the default button and "Delete" the alternate one; only the alternate return
    // deletes.
    pf::Ref<pf::Alert> alert = pf::Alert::legacy(message, tr("No"), tr("Delete"), QString(), information);
    QWidget* window = nullptr;
    // The sheet goes on the document's window when the delegate is a document, otherwise on this
    // view's window.
    if (auto* document = dynamic_cast<pf::Document*>(delegate().get()))
        window = document->windowForSheet();
    if (!window && isViewLoaded())
        window = view()->window();
    pf::Weak<VNQLLayersController> weak = std::static_pointer_cast<VNQLLayersController>(shared_from_this());
    pf::Weak<PWLayer> weakLayer = layer;
    // Weak captures let the sheet close safely if the controller or layer is freed first.
    alert->beginSheetModal(window, [weak, weakLayer](int returnCode) {
        auto self = weak.lock();
        auto doomed = weakLayer.lock();
        if (self && doomed && returnCode == pf::kAlertAlternateReturn)
            self->deleteLayer(doomed, true);
    });
}

void VNQLLayersController::deleteLayer(const pf::Ref<PWLayer>& layer, bool animated)
{
    PF_ASSERT(layer != nullptr, "invalid layer (nil)");
    pf::Ref<PWDrawing> drawing = this->drawing();
    // A layer with no group is removed from the drawing.
    pf::Ref<PWLayerGroup> group = layer->layerGroup();
    if (!group)
        group = drawing;
    PF_ASSERT(group != nullptr, "invalid layer group (nil)");
    // Whether the layer was active is read before removal, because afterwards it no longer belongs
    // to the drawing.
    const bool wasActive = layer->isActiveLayer();
    group->removeLayer(layer);
    if (wasActive && drawing)
        drawing->setActiveLayer(nullptr);
    // An animated delete makes no outline call here and leaves the row to the group-change
    // observers; a non-animated one reloads the whole outline.
    if (!animated && mOutlineView)
        mOutlineView->reloadData();
    updateDeleteButton();
    setUndoActionName(tr("Delete Layer"));
}

bool VNQLLayersController::moveLayer(const pf::Ref<PWLayer>& layer, const pf::Ref<PWLayerGroup>& fromGroup,
                                     const pf::Ref<PWLayer>& toGroup, qint64 index, bool animated)
{
    PF_ASSERT(layer != nullptr, "invalid layer (nil)");
    pf::Ref<PWLayerGroup> source = fromGroup ? fromGroup : layer->layerGroup();
    // A null target means the drawing. The target must turn out to be an unlocked group.
    pf::Ref<PWLayer> target = toGroup ? toGroup : std::static_pointer_cast<PWLayer>(drawing());
    auto destination = std::dynamic_pointer_cast<PWLayerGroup>(target);
    if (!destination || !source || destination->locked())
        return false;
    const qint64 oldIndex = source->indexOfLayer(layer.get());
    // The layer must really be in the source group.
    if (oldIndex < 0 || oldIndex >= source->countOfLayers())
        return false;
    // A group never goes inside itself: that would make a cycle and lose the group.
    if (isSelfOrInside(destination.get(), layer.get()))
        return false;
    const bool sameGroup = source == destination;
    // index is an insertion point in the destination taken before removal, so 0..count is allowed.
    if (index < 0 || index > destination->countOfLayers())
        return false;
    // Moving down within one group shifts the position by one. For example, in [A,B,C,D], moving A
    // (old 0) to index 3 gives newIndex 2 and the order [B,C,A,D]. Index 4 gives newIndex 3, which
    // is allowed because A is then moved to the last position.
    const qint64 newIndex = sameGroup && oldIndex < index ? index - 1 : index;
    if (sameGroup && newIndex >= destination->countOfLayers())
        return false;
    RVLog(kInfoEvent,
          QStringLiteral("moving layer '%1' from group '%2' (index %3) to group '%4' (index %5)")
              .arg(layer->layerName(), source->layerName())
              .arg(oldIndex)
              .arg(destination->layerName())
              .arg(newIndex));
    {
        // The flag makes the group notification handlers ignore this move. The guard's destructor
        // clears it even if the model throws.
        mIsMovingLayer = true;
        struct Clear {
            bool& flag;
            ~Clear() { flag = false; }
        } clear{mIsMovingLayer};
        if (sameGroup) {
            destination->moveLayer(layer, newIndex);
        } else {
            // The extra reference keeps the layer alive between its removal and its insertion.
            const pf::Ref<PWLayer> held = layer;
            source->removeLayer(held);
            destination->insertLayer(held, newIndex);
        }
    }
    if (mOutlineView) {
        const QVariant from = outlineItemForGroup(source.get());
        const QVariant to = outlineItemForGroup(destination.get());
        // A single row move is animated only when both parents are the root or visible; otherwise
        // the outline is reloaded. Layers are not reversed, so model indexes are also child
        // indexes.
        if (animated && (!from.isValid() || itemHasRow(from)) && (!to.isValid() || itemHasRow(to))) {
            mOutlineView->moveItemAtIndex(int(oldIndex), from, int(newIndex), to);
        } else {
            mOutlineView->reloadData();
        }
        // The destination is expanded and the moved layer selected, so the result stays in view.
        if (to.isValid())
            mOutlineView->expandItem(to);
        selectItemAlone(itemOf(layer));
    }
    setUndoActionName(tr("Move Layer"));
    return true;
}

bool VNQLLayersController::moveDrawables(const QList<pf::Ref<PWDrawableObject>>& objects,
                                         const pf::Ref<PWObjectDrawingLayer>& fromLayer,
                                         const pf::Ref<PWObjectDrawingLayer>& toLayer, qint64 index, bool animated)
{
    PF_ASSERT(!objects.isEmpty(), "invalid array of objects - array is empty");
    for (const auto& object : objects)
        PF_ASSERT(object != nullptr, "invalid objects array - must be a list of PWDrawableObjects");
    pf::Ref<PWObjectDrawingLayer> source = fromLayer;
    // With no source given, the first object's layer is used, and every object must belong to it.
    if (!source && objects.first()->layer())
        source = std::dynamic_pointer_cast<PWObjectDrawingLayer>(objects.first()->layer()->ref<PWLayer>());
    pf::Ref<PWObjectDrawingLayer> destination = toLayer ? toLayer : source;
    if (!source || !destination || destination->locked())
        return false;
    for (const auto& object : objects)
        if (object->layer() != source.get())
            return false;
    // index is a top-most-first child index. The model index is count − index: with 5 objects,
    // dropping at child 0 gives model index 5, the top of the stack.
    const qint64 count = destination->countOfObjects();
    if (index < 0 || index > count)
        return false;
    if (source != destination) {
        pf::IndexSet indexes;
        // The dropped objects take consecutive model indexes starting at count − index, counted in
        // the destination before insertion.
        for (qint64 i = 0; i < objects.size(); ++i)
            indexes.add(count - index + i);
        source->removeObjectsAtIndexes(source->indexesOfObjectsInArray(objects));
        // The list is reversed, so its last object takes the lowest index.
        PWObjectOwnerLayer::ObjectList bottomFirst(objects.rbegin(), objects.rend());
        destination->insertObjects(bottomFirst, indexes);
        // The destination becomes active only when the preference says so, and then selects
        // exactly the moved objects.
        if (mActiveFollowsSel)
            destination->attemptToMakeActive();
        destination->exchangeSelectionWithObjectsFromArray(objects);
        if (RVUndoManager* undo = destination->undoManager())
            undo->setActionName(tr("Move Objects To Layer"));
    } else {
        // Same-layer reorders are grouped as one outline update when animated.
        if (animated && mOutlineView)
            mOutlineView->beginUpdates();
        source->moveObjectsInArray(objects, count - index);
        if (animated && mOutlineView)
            mOutlineView->endUpdates();
        if (RVUndoManager* undo = source->undoManager())
            undo->setActionName(tr("Change Object Order"));
    }
    if (!animated && mOutlineView)
        mOutlineView->reloadData();
    return true;
}

// --- Dragging -----------------------------------------------------------------------------------------------------

bool VNQLLayersController::writeItems(pf::OutlineView&, const QVariantList& items, pf::Pasteboard& pasteboard)
{
    if (items.isEmpty())
        return false;
    const QVariant first = items.first();
    // The drawing row cannot be dragged.
    if (as<PWDrawing>(first))
        return false;
    // Only the first item decides the drag type and the locked check.
    QString type;
    if (auto layer = as<PWLayer>(first)) {
        if (layer->locked())
            return false;
        type = kVNQLLayerDragPasteboardType;
    } else if (auto object = as<PWDrawableObject>(first)) {
        if (object->locked())
            return false;
        type = kVNQLDrawableRowPasteboardType;
    } else {
        // Slices stay in the slices layer; they are not moved by dragging rows.
        return false;
    }
    pasteboard.declareTypes({type});
    // The items travel through the shared list, because the pasteboard carries only the type.
    setDraggedItems(items);
    return true;
}

unsigned VNQLLayersController::validateDrop(pf::OutlineView& outline, const pf::DraggingInfo& info,
                                            const QVariant& item, int childIndex)
{
    RVLog(kReactiveEvent,
          QStringLiteral("proposed item: %1, proposed index %2").arg(pf::describe(item)).arg(childIndex));
    const QString type = info.draggingPasteboard()->availableTypeFromArray(
        {kVNQLLayerDragPasteboardType, kVNQLDrawableRowPasteboardType});
    const QVariantList dragged = draggedItems();
    if (type == kVNQLLayerDragPasteboardType) {
        // A layer drag needs a layer first in the shared list.
        auto layer = dragged.isEmpty() ? nullptr : as<PWLayer>(dragged.first());
        if (!layer)
            return pf::DragOperationNone;
        // Layers can be dropped only into a group or at the outline root.
        if (item.isValid() && !as<PWLayerGroup>(item))
            return pf::DragOperationNone;
        // childIndex −1 means a drop onto the item itself. This is refused on the root and on the
        // layer's current group, where nothing would change.
        if (childIndex == -1 && (!item.isValid() || as<PWLayerGroup>(item) == layer->layerGroup()))
            return pf::DragOperationNone;
        // With the drawing row shown, the root holds only the drawing, so drops between root rows
        // are refused.
        if (childIndex != -1 && !item.isValid() && mShowRootLevel)
            return pf::DragOperationNone;
        pf::Ref<PWLayerGroup> target =
            item.isValid() ? as<PWLayerGroup>(item) : std::static_pointer_cast<PWLayerGroup>(drawing());
        // A locked target is refused, and so is a drop of a group into itself or one of its own
        // groups.
        if (!target || target->locked() || isSelfOrInside(target.get(), layer.get()))
            return pf::DragOperationNone;
        // A position past the last layer is refused.
        if (childIndex > target->countOfLayers())
            return pf::DragOperationNone;
        return pf::DragOperationGeneric;
    }
    if (type == kVNQLDrawableRowPasteboardType) {
        auto layer = as<PWObjectDrawingLayer>(item);
        if (!layer || layer->locked() || dragged.isEmpty())
            return pf::DragOperationNone;
        if (childIndex > layer->countOfObjects())
            return pf::DragOperationNone;
        // A drop onto an object layer is turned into a drop at child 0, the top of its objects.
        if (childIndex == -1)
            outline.setDropItem(item, 0);
        return pf::DragOperationGeneric;
    }
    return pf::DragOperationNone;
}

bool VNQLLayersController::acceptDrop(pf::OutlineView&, const pf::DraggingInfo& info, const QVariant& item,
                                      int childIndex)
{
    // An onto-item drop (−1) means the top position.
    const int index = childIndex == -1 ? 0 : childIndex;
    const QString type = info.draggingPasteboard()->availableTypeFromArray(
        {kVNQLLayerDragPasteboardType, kVNQLDrawableRowPasteboardType});
    const QVariantList dragged = draggedItems();
    // The shared list is cleared before acting, so a later drop never reuses stale items.
    setDraggedItems({});
    if (dragged.isEmpty())
        return false;
    // Exceptions raised during the move, such as the inconsistency check in the group handler, are
    // logged and the drop is refused.
    try {
        if (type == kVNQLLayerDragPasteboardType) {
            auto layer = as<PWLayer>(dragged.first());
            // An empty item gives a null target, which moveLayer treats as the drawing.
            return layer && moveLayer(layer, nullptr, as<PWLayer>(item), index, true);
        }
        if (type == kVNQLDrawableRowPasteboardType) {
            QList<pf::Ref<PWDrawableObject>> objects;
            for (const QVariant& d : dragged) {
                auto object = as<PWDrawableObject>(d);
                // Any dragged item that is not an object refuses the whole drop.
                if (!object)
                    return false;
                objects.append(object);
            }
            auto layer = as<PWObjectDrawingLayer>(item);
            return layer && moveDrawables(objects, nullptr, layer, index, true);
        }
    } catch (const pf::Exception& exception) {
        RVLog(kInfoEvent, QStringLiteral("drop refused: %1").arg(exception.reason()));
    }
    return false;
}

// --- Actions
// -----------------------------------------------------------------------------------------------------------

void VNQLLayersController::addLayerAction(const QVariant&)
{
    if (!canAddLayerOrGroup())
        return;
    // The delegate may supply a subclass of PWObjectDrawingLayer; addLayer names and places the
    // new layer.
    if (pf::Ref<PWLayer> layer = newLayerForDelegateQuery(QStringLiteral("layersControllerNeedsClassForDrawingLayers:"),
                                                          PWObjectDrawingLayer::staticClass()))
        addLayer(layer);
}

void VNQLLayersController::addlayerGroupAction(const QVariant&)
{
    if (!canAddLayerOrGroup())
        return;
    if (pf::Ref<PWLayer> group = newLayerForDelegateQuery(QStringLiteral("layersControllerNeedsClassForLayerGroup:"),
                                                          PWLayerGroup::staticClass()))
        addLayer(group);
}

void VNQLLayersController::duplicateLayerAction(const QVariant&)
{
    if (!canDuplicateLayerOrGroup())
        return;
    pf::Ref<PWLayer> layer = selectedLayer();
    // The copy is placed like a new layer, under selectedParentGroup for the current selection.
    pf::Ref<PWLayer> copy = layer ? layer->duplicateLayer() : nullptr;
    if (!copy)
        return;
    addLayer(copy);
    // Runs after addLayer so this name replaces "Add Layer".
    setUndoActionName(tr("Duplicate Layer"));
}

void VNQLLayersController::deleteLayerAction(const QVariant&)
{
    if (canDeleteLayerOrGroup())
        confirmDeleteLayer(selectedLayer());
}

void VNQLLayersController::toggleShowsRootAction(const QVariant&)
{
    mShowRootLevel = !mShowRootLevel;
    // The choice is stored as the default, so new controllers start the same way.
    setShowsTopLevelDefault(mShowRootLevel);
    if (!mOutlineView)
        return;
    mOutlineView->reloadData();
    // The drawing row is expanded again after the reload so its layers stay visible.
    if (mShowRootLevel)
        mOutlineView->expandItem(itemOf(drawing()));
    updateDeleteButton();
}

void VNQLLayersController::toggleActiveFollowsSelectionAction(const QVariant&)
{
    mActiveFollowsSel = !mActiveFollowsSel;
    setActiveFollowsSelectionDefault(mActiveFollowsSel);
}

void VNQLLayersController::toggleCompactRowsAction(const QVariant&)
{
    setCompactRows(!mCompactRows);
}

void VNQLLayersController::setCompactRows(bool compact)
{
    mCompactRows = compact;
    setCompactRowsDefault(compact);
    if (!mOutlineView)
        return;
    // Only layer rows change height, because object and slice rows are compact in both modes.
    pf::IndexSet layerRows;
    for (int row = 0; row < mOutlineView->numberOfRows(); ++row)
        if (as<PWLayer>(mOutlineView->itemAtRow(row)))
            layerRows.add(row);
    // Over 0.5 s, each existing cell lays itself out for the new height while the outline animates
    // the layer rows' heights.
    pf::AnimationContext::runAnimationGroup(0.5, [this, compact, layerRows] {
        mOutlineView->enumerateAvailableRowViews([compact](pf::TableRowView* rowView, int) {
            for (int column = 0; column < rowView->numberOfColumns(); ++column)
                if (auto* cell = dynamic_cast<VNQLLayersRowCell*>(rowView->viewAtColumn(column)))
                    cell->layoutViewsForSmallRowHeight(compact, true);
        });
        mOutlineView->noteHeightOfRowsWithIndexesChanged(layerRows);
    });
}

void VNQLLayersController::toggleShowsGraphicObjectsAction(const QVariant&)
{
    setShowsGraphicObjects(!showsGraphicObjects());
}

void VNQLLayersController::collapseAllAction(const QVariant&)
{
    pf::Ref<PWDrawing> drawing = this->drawing();
    if (!drawing || !mOutlineView)
        return;
    // Only the drawing's top-level layers that have rows and can expand are collapsed.
    for (const auto& layer : drawing->layers()) {
        const QVariant item = itemOf(layer);
        if (itemHasRow(item) && mOutlineView->isExpandable(item))
            mOutlineView->collapseItem(item, true);
    }
}

void VNQLLayersController::expandAllAction(const QVariant&)
{
    pf::Ref<PWDrawing> drawing = this->drawing();
    if (!drawing || !mOutlineView)
        return;
    // Only the drawing's top-level layers that have rows and can expand are expanded.
    for (const auto& layer : drawing->layers()) {
        const QVariant item = itemOf(layer);
        if (itemHasRow(item) && mOutlineView->isExpandable(item))
            mOutlineView->expandItem(item, true);
    }
}

void VNQLLayersController::doubleClickAction(const QVariant&)
{
    if (!mOutlineView)
        return;
    const int row = mOutlineView->clickedRow();
    if (row < 0)
        return;
    // The double-clicked row's main cell starts name editing when it answers the editing selector.
    pf::View* view = mOutlineView->viewAtColumn(mOutlineView->columnWithIdentifier(kMainColumn), row, true);
    if (view && view->respondsTo(QStringLiteral("selectNameForEditingAction:")))
        view->perform(QStringLiteral("selectNameForEditingAction:"), {QVariant()});
}

pf::Button* VNQLLayersController::panelMenuButton() const
{
    return mPanelMenuButton;
}

void VNQLLayersController::showPanelMenuAction(const QVariant&)
{
    if (!mRowMenu || !mPanelMenuButton)
        return;
    // The menu pops up at the button's bottom-left corner in global coordinates.
    mRowMenu->popUp(mPanelMenuButton->mapToGlobal(QPoint(0, mPanelMenuButton->height())));
}

void VNQLLayersController::layersEditorHelpAction(const QVariant&)
{
    pf::HelpManager::showHelpItemNamedByApplicationDelegate(QStringLiteral("the-layers-tab"));
}

bool VNQLLayersController::validateUserInterfaceItem(pf::UserInterfaceItem& item)
{
    const QString action = item.action();
    // Command items are enabled by the same queries the buttons use. The toggle items are always
    // enabled and get their titles or check state here.
    if (action == QLatin1String("addLayerAction:") || action == QLatin1String("addlayerGroupAction:"))
        return canAddLayerOrGroup();
    if (action == QLatin1String("duplicateLayerAction:"))
        return canDuplicateLayerOrGroup();
    if (action == QLatin1String("deleteLayerAction:"))
        return canDeleteLayerOrGroup();
    if (action == QLatin1String("toggleShowsRootAction:")) {
        item.setTitle(mShowRootLevel ? tr("Hide Top Level") : tr("Show Top Level"));
        return true;
    }
    if (action == QLatin1String("toggleActiveFollowsSelectionAction:")) {
        item.setState(mActiveFollowsSel ? pf::ControlState::On : pf::ControlState::Off);
        return true;
    }
    if (action == QLatin1String("toggleCompactRowsAction:")) {
        item.setTitle(mCompactRows ? tr("Expanded View") : tr("Compact View"));
        return true;
    }
    if (action == QLatin1String("toggleShowsGraphicObjectsAction:")) {
        item.setState(showsGraphicObjects() ? pf::ControlState::On : pf::ControlState::Off);
        return true;
    }
    // Any other action is enabled when this controller answers its selector.
    return respondsTo(action);
}

// --- Contextual menu
// -----------------------------------------------------------------------------------------------------

void VNQLLayersController::menuNeedsUpdate(pf::Menu& menu)
{
    // Items a cell added last time are removed first, so they never pile up.
    for (const auto& item : std::as_const(mCellMenuItems))
        menu.removeItem(item.get());
    mCellMenuItems.clear();
    // The panel's own duplicate and delete act on the selected layer; a clicked row offers
    // its own for the layer clicked, and the menu names each command once.
    auto showPanelLayerCommands = [&menu](bool shown) {
        for (const auto& item : menu.items()) {
            if (item->action() == QLatin1String("duplicateLayerAction:")
                || item->action() == QLatin1String("deleteLayerAction:"))
                item->setHidden(!shown);
        }
    };
    // The panel's duplicate and delete items start shown, so an empty-space click or a click on a
    // row without a layer cell still offers them.
    showPanelLayerCommands(true);
    if (!mOutlineView)
        return;
    const int row = mOutlineView->clickedRow();
    if (row < 0)
        return;
    pf::View* view = mOutlineView->viewAtColumn(mOutlineView->columnWithIdentifier(kMainColumn), row, false);
    auto* cell = dynamic_cast<VNQLLayersRowCell*>(view);
    if (!cell)
        return;
    // Items the cell adds are found by comparing against the list taken before, and kept for
    // removal next time.
    const QList<pf::Ref<pf::MenuItem>> before = menu.items();
    cell->updateRowContextualMenu(menu);
    for (const auto& item : menu.items())
        if (!before.contains(item))
            mCellMenuItems.append(item);
    // When the clicked cell added its own items, the panel's duplicate and delete are hidden.
    showPanelLayerCommands(mCellMenuItems.isEmpty());
}
