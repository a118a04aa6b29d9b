/*
 * Implements the drawing document's editing commands and answers the menus and controls that
 * invoke them. registerCommandActions exposes action and property names, so menu items, toolbar
 * controls and the layers panel can reach these methods by string. Layer add, delete and duplicate
 * commands are forwarded to the layers controller once it agrees. The duplication commands open
 * dialog controllers, and those controllers call back into the do* methods, which convert grid
 * units to points before calling PWLayerEditing. Moving a selection between layers is recorded as
 * one undo group. Notification observers refresh the snapping controls and the published geometry
 * selection. validateCommand sets the enabled and check state for each action it knows and leaves
 * every other action to the base document.
 */
#include "app/RVCartavelDocument.h"

#include "app/VNQLUndoHistoryController.h"
#include "drawing/PWXSymbolMaster.h"
#include "frameworks/penwork/editing/PWLayerEditing.h"
#include "frameworks/penwork/layers/PWDrawing.h"
#include "frameworks/penwork/layers/PWGridLayer.h"
#include "frameworks/penwork/layers/PWLayerGroup.h"
#include "frameworks/penwork/layers/PWObjectDrawingLayer.h"
#include "frameworks/penwork/styles/PWStyle.h"
#include "frameworks/penwork/support/RVLog.h"
#include "frameworks/penwork/support/RVUndoManager.h"
#include "frameworks/penwork/view/PWDrawingView.h"
#include "inspectors/CVLParallelDuplicateController.h"
#include "inspectors/RVLinearDuplicateController.h"
#include "inspectors/RVPolarDuplicateController.h"
#include "library/PWXLibraryManagerWindowController.h"
#include "platform/foundation/ClassBuilder.h"
#include "platform/foundation/Notification.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UndoManager.h"
#include "platform/foundation/Variant.h"
#include "platform/ui/Alert.h"
#include "platform/ui/Application.h"
#include "platform/ui/ColorWell.h"
#include "platform/ui/MenuItem.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/WindowController.h"

#include <QCoreApplication>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <functional>

// The dialogs' limit and the layer's limit must be the same number, because acceptedCopies clamps
// to the document's constant before the layer ever sees the count.
static_assert(RVCartavelDocument::kMaxDuplicateCopies == PWObjectDrawingLayer::kMaxCopies);

namespace {

// Translates in the RVCartavelDocument context, so these strings share one translation context
// with the class.
QString tr(const char* text)
{
    return QCoreApplication::translate("RVCartavelDocument", text);
}

// The copy count a duplication takes: none below 1, at most the layer's maximum.
std::optional<int> acceptedCopies(int copies)
{
    // Example: 0 or -3 is refused, 5 stays 5, and any count above kMaxDuplicateCopies is cut down
    // to that maximum rather than refused.
    if (copies < 1)
        return std::nullopt;
    return std::min(copies, RVCartavelDocument::kMaxDuplicateCopies);
}

// Used to turn away NaN or infinite dialog values before any conversion to points or call into the
// layer.
bool isFinite(const QPointF& point)
{
    return std::isfinite(point.x()) && std::isfinite(point.y());
}

bool isFinite(const QSizeF& size)
{
    return std::isfinite(size.width()) && std::isfinite(size.height());
}

// The object a sender carries: the sender itself when it is an object (a menu item, a control
// wrapped as an object), else nothing.
pf::Ref<pf::Object> senderObject(const QVariant& sender)
{
    return pf::objectFromVariant(sender);
}

// A menu item in the layer submenus carries its layer as its represented object. Any other sender
// is tried as a layer itself. Null comes back when neither is a layer.
pf::Ref<PWLayer> representedLayer(const QVariant& sender)
{
    if (auto item = std::dynamic_pointer_cast<pf::MenuItem>(senderObject(sender)))
        return std::dynamic_pointer_cast<PWLayer>(pf::objectFromVariant(item->representedObject()));
    return std::dynamic_pointer_cast<PWLayer>(senderObject(sender));
}

// The segment a segmented control sends, or a menu item's tag; -1 for other senders.
int senderSegment(const QVariant& sender)
{
    // A menu item's tag is read first, so an item stands for the segment with the same number. A
    // plain number passed as the sender is used as the segment too.
    if (auto item = std::dynamic_pointer_cast<pf::MenuItem>(senderObject(sender)))
        return item->tag();
    if (sender.canConvert<QObject*>())
        if (auto* control = qobject_cast<pf::SegmentedControl*>(sender.value<QObject*>()))
            return control->selectedSegment();
    if (pf::isNumber(sender))
        return sender.toInt();
    return -1;
}

// Unlike senderSegment, this does not read a segmented control's selected segment. Such a sender
// falls through to the number test.
int senderTag(const QVariant& sender)
{
    if (auto item = std::dynamic_pointer_cast<pf::MenuItem>(senderObject(sender)))
        return item->tag();
    if (pf::isNumber(sender))
        return sender.toInt();
    return -1;
}

// Switches undo coalescing off for its lifetime and puts back whatever setting there was.
class CoalescingOff {
public:
    // With a null manager nothing is changed, either here or in the destructor. m_was is read only
    // when a manager is present.
    explicit CoalescingOff(pf::UndoManager* manager) : m_manager(manager)
    {
        if (m_manager) {
            m_was = m_manager->isCoalescing();
            m_manager->setCoalescing(false);
        }
    }
    ~CoalescingOff()
    {
        if (m_manager)
            m_manager->setCoalescing(m_was);
    }
    CoalescingOff(const CoalescingOff&) = delete;
    CoalescingOff& operator=(const CoalescingOff&) = delete;

private:
    pf::UndoManager* m_manager;
    bool m_was = true;
};

// The query is sent only when the controller responds to it, and its answer is read as a boolean.
// A null controller counts as no.
bool layersControllerAnswers(const pf::Ref<pf::Object>& controller, const QString& query)
{
    return controller && controller->respondsTo(query) && pf::variantToBool(controller->perform(query));
}

} // namespace

// Names follow the selector form, with a trailing colon for each argument, because senders and
// perform() look these methods up by string. geometrySelection is read-only: its setter is an
// empty function, and its getter turns the selection into a list of variants.
void RVCartavelDocument::registerCommandActions(pf::ClassBuilder<RVCartavelDocument>& b)
{
    b.method("newDrawingLayer:", &RVCartavelDocument::newDrawingLayer);
    b.method("addLayerGroupAction:", &RVCartavelDocument::addLayerGroupAction);
    b.method("deleteLayerAction:", &RVCartavelDocument::deleteLayerAction);
    b.method("duplicateLayer:", &RVCartavelDocument::duplicateLayer);
    b.method("linearDuplicate:", &RVCartavelDocument::linearDuplicate);
    b.method("polarDuplicate:", &RVCartavelDocument::polarDuplicate);
    b.method("parallelDuplicate:", &RVCartavelDocument::parallelDuplicate);
    b.method("createSymbol:", &RVCartavelDocument::createSymbol);
    b.method("doLinearDuplicateCopies:offset:", &RVCartavelDocument::doLinearDuplicateCopies);
    b.method("doPolarDuplicateCopies:centre:incAngle:rotateCopies:", &RVCartavelDocument::doPolarDuplicateCopies);
    b.method("doAutoPolarDuplicateWithCentre:", &RVCartavelDocument::doAutoPolarDuplicateWithCentre);
    b.method("parallelCopyWithOffset:numberOfCopies:smooth:", &RVCartavelDocument::parallelCopyWithOffset);
    b.method("gridPointForGlobalPoint:snapToGrid:", &RVCartavelDocument::gridPointForGlobalPoint);
    b.method("activateLayerByName:", &RVCartavelDocument::activateLayerByName);
    b.method("moveSelectionToLayerByName:", &RVCartavelDocument::moveSelectionToLayerByName);
    b.method("moveSelectionToNewLayer:", &RVCartavelDocument::moveSelectionToNewLayer);
    b.method("toggleLayerClipping:", &RVCartavelDocument::toggleLayerClipping);
    b.method("toggleDisplayAntiAliasing:", &RVCartavelDocument::toggleDisplayAntiAliasing);
    b.method("toggleDisplayShadows:", &RVCartavelDocument::toggleDisplayShadows);
    b.method("toggleDisplayStyleSubstitution:", &RVCartavelDocument::toggleDisplayStyleSubstitution);
    b.method("togglePaperMarginsVisible:", &RVCartavelDocument::togglePaperMarginsVisible);
    b.method("setUnitsOptionsWithTagOfSender:", &RVCartavelDocument::setUnitsOptionsWithTagOfSender);
    b.method("snappingOptionsAction:", &RVCartavelDocument::snappingOptionsAction);
    b.method("undoRedoCombinedAction:", &RVCartavelDocument::undoRedoCombinedAction);
    b.method("debugExplodeUndoAction:", &RVCartavelDocument::debugExplodeUndoAction);
    b.method("test:", &RVCartavelDocument::test);
    b.method("showUndoHistoryAction:", &RVCartavelDocument::showUndoHistoryAction);
    b.method("layersControllerNeedsClassForDrawingLayers:",
             &RVCartavelDocument::layersControllerNeedsClassForDrawingLayers);
    b.method("layersControllerNeedsClassForLayerGroup:", &RVCartavelDocument::layersControllerNeedsClassForLayerGroup);
    b.method("layersController:showGridOptionsForLayer:", &RVCartavelDocument::layersControllerShowGridOptionsForLayer);
    b.method("layersController:showDrawingOptionsForDrawing:",
             &RVCartavelDocument::layersControllerShowDrawingOptionsForDrawing);
    b.method("layersController:showExportOptionsForLayer:",
             &RVCartavelDocument::layersControllerShowExportOptionsForLayer);
    b.property("hasValidSelection", &RVCartavelDocument::hasValidSelection);
    b.property("countOfItemsInSelection", &RVCartavelDocument::countOfItemsInSelection);
    b.property("activeLayer", &RVCartavelDocument::activeLayer);
    b.property("geometrySelection",
               std::function<QVariant(const RVCartavelDocument&)>([](const RVCartavelDocument& document) {
                   QVariantList objects;
                   for (const auto& object : document.geometrySelection())
                       objects.append(pf::toVariant(object));
                   return QVariant(objects);
               }),
               std::function<void(RVCartavelDocument&, const QVariant&)>());
}

// --- Queries ----------------------------------------------------------------------------------------

pf::Ref<PWObjectDrawingLayer> RVCartavelDocument::activeObjectLayer() const
{
    // Returns null when there is no drawing or when the active layer is not a
    // PWObjectDrawingLayer.
    pf::Ref<PWDrawing> drawing = this->drawing();
    if (!drawing)
        return nullptr;
    return std::dynamic_pointer_cast<PWObjectDrawingLayer>(
        drawing->activeLayerOfClass(PWObjectDrawingLayer::staticClass()));
}

qint64 RVCartavelDocument::countOfItemsInSelection() const
{
    pf::Ref<PWObjectDrawingLayer> layer = activeObjectLayer();
    // With no object layer active, the count is 0, which disables the duplication items in
    // validation.
    return layer ? layer->countOfSelectedAvailableObjects() : 0;
}

QList<pf::Ref<PWLayer>> RVCartavelDocument::flattenedListOfLayers() const
{
    pf::Ref<PWDrawing> drawing = this->drawing();
    return drawing ? drawing->flattenedLayers() : QList<pf::Ref<PWLayer>>();
}

QList<pf::Ref<PWLayer>> RVCartavelDocument::flattenedListOfLayersAndGroups() const
{
    pf::Ref<PWDrawing> drawing = this->drawing();
    return drawing ? drawing->flattenedLayersIncludingGroups(true) : QList<pf::Ref<PWLayer>>();
}

QList<pf::Ref<PWLayer>> RVCartavelDocument::flattenedListOfDrawingLayers() const
{
    QList<pf::Ref<PWLayer>> layers;
    // Keeps only object drawing layers, in the drawing's flattened order.
    for (const auto& layer : flattenedListOfLayers())
        if (layer->isKindOf<PWObjectDrawingLayer>())
            layers.append(layer);
    return layers;
}

QList<pf::Ref<PWLayer>> RVCartavelDocument::flattenedListOfDrawingLayersAndGroups() const
{
    QList<pf::Ref<PWLayer>> layers;
    for (const auto& layer : flattenedListOfLayersAndGroups())
        if (layer->isKindOf<PWObjectDrawingLayer>() || layer->isKindOf<PWLayerGroup>())
            layers.append(layer);
    return layers;
}

QList<pf::Ref<PWLayer>> RVCartavelDocument::flattenedListOfActivateableLayersAndGroups() const
{
    QList<pf::Ref<PWLayer>> layers;
    // Groups are always kept. Other layers are kept only when layerMayBecomeActive allows them.
    for (const auto& layer : flattenedListOfLayersAndGroups())
        if (layer->isKindOf<PWLayerGroup>() || layer->layerMayBecomeActive())
            layers.append(layer);
    return layers;
}

QList<pf::Ref<pf::Object>> RVCartavelDocument::availableDonorObjectsForCreatingSymbols() const
{
    pf::Ref<PWObjectDrawingLayer> layer = activeObjectLayer();
    if (!layer)
        return {};
    QList<pf::Ref<pf::Object>> selection;
    for (const auto& object : layer->selectedAvailableObjects())
        selection.append(object);
    // The symbol master filters the active layer's selected available objects down to valid
    // donors. The count and index queries below rebuild this list on every call.
    return PWXSymbolMaster::validSymbolDonorObjectsFromArray(selection);
}

qint64 RVCartavelDocument::numberOfSymbolsInSelection() const
{
    return availableDonorObjectsForCreatingSymbols().size();
}

pf::Ref<pf::Object> RVCartavelDocument::symbolAtIndex(qint64 index) const
{
    const QList<pf::Ref<pf::Object>> donors = availableDonorObjectsForCreatingSymbols();
    // An index outside the current list gives null rather than failing.
    return index >= 0 && index < donors.size() ? donors[index] : nullptr;
}

void RVCartavelDocument::createSymbol(const QVariant&)
{
    const QList<pf::Ref<pf::Object>> donors = availableDonorObjectsForCreatingSymbols();
    if (donors.isEmpty()) {
        pf::Application::beep();
        return;
    }
    // Six or more donors first beep and ask for confirmation, and any answer but the first button
    // (OK) cancels. Five or fewer go straight to the library.
    if (donors.size() >= 6) {
        pf::Application::beep();
        pf::Alert alert;
        alert.setMessageText(tr("Add Clip Art To Library"));
        alert.addButton(tr("OK"));
        alert.addButton(tr("Cancel"));
        alert.setInformativeText(
            tr("You have selected %1 objects. Are you sure you want add them all as clip art?").arg(donors.size()));
        if (alert.runModal() != pf::kAlertFirstButtonReturn)
            return;
    }
    // Shows the shared library window first, then imports the donors into it as symbols.
    pf::Ref<PWXLibraryManagerWindowController> manager = PWXLibraryManagerWindowController::sharedLibraryManager();
    manager->showWindow({});
    manager->importItemsAsSymbols(donors);
}

// --- Layer commands ----------------------------------------------------------------------------------

bool RVCartavelDocument::couldAddNewLayerOrLayerGroup(const QVariant&) const
{
    // Each of these asks the same query that forwardToLayersController checks before acting, so an
    // enabled item is one the controller has agreed to.
    return layersControllerAnswers(layersController(), QStringLiteral("canAddLayerOrGroup"));
}

bool RVCartavelDocument::couldDuplicateLayer(const QVariant&) const
{
    return layersControllerAnswers(layersController(), QStringLiteral("canDuplicateLayerOrGroup"));
}

bool RVCartavelDocument::couldDeleteLayer(const QVariant&) const
{
    return layersControllerAnswers(layersController(), QStringLiteral("canDeleteLayerOrGroup"));
}

namespace {

bool controllerTakes(const pf::Ref<pf::Object>& controller, const QString& query, const QString& action)
{
    // Needs both the controller's permission and a controller that responds to the action. If
    // either is missing, the forwarded command does nothing.
    return layersControllerAnswers(controller, query) && controller->respondsTo(action);
}

} // namespace

void RVCartavelDocument::forwardToLayersController(const QString& query, const QString& action, const QVariant& sender)
{
    pf::Ref<pf::Object> controller = layersController();
    if (!controllerTakes(controller, query, action))
        return;
    // The panel shows what the command does.
    selectTabWithIdentifier(kLayersTabIdentifier);
    // The original sender is passed through, so the controller sees which item invoked it.
    controller->perform(action, {sender});
}

QString RVCartavelDocument::layersControllerNeedsClassForDrawingLayers(const QVariant&) const
{
    // Gives the layers panel the class name to use for new drawing layers.
    // moveSelectionIntoNewLayer uses the same answer, so both create layers of the same class.
    return classOfDefaultDrawingLayer().name();
}

QString RVCartavelDocument::layersControllerNeedsClassForLayerGroup(const QVariant&) const
{
    return PWLayerGroup::staticClass().name();
}

void RVCartavelDocument::layersControllerShowGridOptionsForLayer(const QVariant&, const QVariant&)
{
    // These panels are asked for by selector, so a document that lacks one logs the fact and does
    // nothing instead of failing.
    performIfAnswered(QStringLiteral("openGridSettingsPanel:"), {});
}

void RVCartavelDocument::layersControllerShowDrawingOptionsForDrawing(const QVariant&, const QVariant&)
{
    performIfAnswered(QStringLiteral("openDrawingSizePanel:"), {});
}

void RVCartavelDocument::layersControllerShowExportOptionsForLayer(const QVariant&, const QVariant&)
{
    // The argument is passed through unchanged to the export dialog's selector.
    performIfAnswered(QStringLiteral("showExportDialogWithPreferredSource:"), {3});
}

void RVCartavelDocument::performIfAnswered(const QString& selector, const QVariantList& arguments)
{
    if (respondsTo(selector))
        perform(selector, arguments);
    else
        RVLog(kInfoEvent, QStringLiteral("%1: no such panel in this document").arg(selector));
}

void RVCartavelDocument::newDrawingLayer(const QVariant& sender)
{
    // Adding a layer and adding a group are both gated by canAddLayerOrGroup.
    forwardToLayersController(QStringLiteral("canAddLayerOrGroup"), QStringLiteral("addLayerAction:"), sender);
}

void RVCartavelDocument::addLayerGroupAction(const QVariant& sender)
{
    forwardToLayersController(QStringLiteral("canAddLayerOrGroup"), QStringLiteral("addlayerGroupAction:"), sender);
}

void RVCartavelDocument::deleteLayerAction(const QVariant& sender)
{
    forwardToLayersController(QStringLiteral("canDeleteLayerOrGroup"), QStringLiteral("deleteLayerAction:"), sender);
}

void RVCartavelDocument::duplicateLayer(const QVariant& sender)
{
    forwardToLayersController(QStringLiteral("canDuplicateLayerOrGroup"), QStringLiteral("duplicateLayerAction:"),
                              sender);
}

// --- Grid points -------------------------------------------------------------------------------------

QPointF RVCartavelDocument::gridPointForGlobalPoint(const QPointF& global, bool snapToGrid) const
{
    // Maps a screen point into the view, then into drawing coordinates, and snaps it when asked.
    // It gives the default (0, 0) for a missing drawing or view, for non-finite input, and for a
    // point outside the drawing's interior.
    pf::Ref<PWDrawing> drawing = this->drawing();
    PWDrawingView* view = mainView();
    if (!drawing || !view || !std::isfinite(global.x()) || !std::isfinite(global.y()))
        return {};
    const QPointF inView = view->mapFromGlobal(global);
    const QPointF snapped = drawing->snapToGrid(view->convertToDrawing(inView), snapToGrid);
    if (!drawing->interior().contains(snapped))
        return {};
    // The same units the duplication takes its centre in.
    if (pf::Ref<PWGridLayer> grid = drawing->gridLayer())
        return grid->gridLocationForPoint(snapped);
    // Without a grid layer, points are divided by the unit factor. Example: a factor of 2 and a
    // snapped point of (20, 8) give (10, 4). A factor of zero or less returns the points
    // unconverted.
    const double factor = drawing->unitToPointsConversionFactor();
    return factor > 0 ? snapped / factor : snapped;
}

QPointF RVCartavelDocument::gridPointForPoint(const QPointF& point, QWidget* window, bool snapToGrid) const
{
    if (!window || !std::isfinite(point.x()) || !std::isfinite(point.y()))
        return {};
    // The point is taken in the given window's coordinates, and mapToGlobal turns it into screen
    // coordinates.
    return gridPointForGlobalPoint(window->mapToGlobal(point), snapToGrid);
}

// --- Duplication ---------------------------------------------------------------------------------------

bool RVCartavelDocument::doLinearDuplicateCopies(int copies, const QSizeF& offset)
{
    pf::Ref<PWObjectDrawingLayer> layer = activeObjectLayer();
    const std::optional<int> count = acceptedCopies(copies);
    // Returns false without changing anything when there is no object layer, the count is refused,
    // the offset is not finite, or nothing is selected.
    if (!layer || !count || !isFinite(offset) || layer->countOfSelectedAvailableObjects() == 0)
        return false;
    pf::Ref<PWGridLayer> grid = drawing()->gridLayer();
    // The offset arrives in grid or document units. A grid layer converts it; otherwise it is
    // multiplied by the unit factor. Example: an offset of (3, 0) with factor 2 and no grid
    // becomes (6, 0) points.
    const QSizeF points =
        grid ? grid->quartzDistanceForGridDistance(offset) : offset * drawing()->unitToPointsConversionFactor();
    const bool made = PWLayerEditing::linearDuplicate(*layer, points, *count, tr("Linear Duplication"));
    // Logs the layer's selected count after the duplication, and only when copies were made.
    if (made)
        RVLog(kInfoEvent, QStringLiteral("copies: %1").arg(layer->countOfSelectedAvailableObjects()));
    return made;
}

bool RVCartavelDocument::doPolarDuplicateCopies(int copies, const QPointF& centre, double incrementDegrees,
                                                bool rotateCopies)
{
    pf::Ref<PWObjectDrawingLayer> layer = activeObjectLayer();
    const std::optional<int> count = acceptedCopies(copies);
    if (!layer || !count || !isFinite(centre) || !std::isfinite(incrementDegrees)
        || layer->countOfSelectedAvailableObjects() == 0)
        return false;
    pf::Ref<PWGridLayer> grid = drawing()->gridLayer();
    // The centre converts the opposite way to gridPointForGlobalPoint, from grid location or units
    // back to points.
    const QPointF point =
        grid ? grid->pointForGridLocation(centre) : centre * drawing()->unitToPointsConversionFactor();
    return PWLayerEditing::polarDuplicate(*layer, point, *count, incrementDegrees, rotateCopies,
                                          tr("Polar Duplication"));
}

bool RVCartavelDocument::doAutoPolarDuplicateWithCentre(const QPointF& centre)
{
    pf::Ref<PWObjectDrawingLayer> layer = activeObjectLayer();
    // Needs the layer's single selection. The copy count and angle are not passed here;
    // autoPolarDuplicate is given only the layer, the centre and the undo name.
    if (!layer || !layer->singleSelection() || !isFinite(centre))
        return false;
    pf::Ref<PWGridLayer> grid = drawing()->gridLayer();
    const QPointF point =
        grid ? grid->pointForGridLocation(centre) : centre * drawing()->unitToPointsConversionFactor();
    return PWLayerEditing::autoPolarDuplicate(*layer, point, tr("Auto Polar Duplication"));
}

bool RVCartavelDocument::parallelCopyWithOffset(double offset, int copies, bool smooth)
{
    pf::Ref<PWObjectDrawingLayer> layer = activeObjectLayer();
    const std::optional<int> count = acceptedCopies(copies);
    // Unlike the other duplications, this does not check the selection count before the call.
    if (!layer || !count || !std::isfinite(offset))
        return false;
    // Each copy is its own registration; none may be merged into another.
    CoalescingOff coalescingOff(layer->undoManager());
    return PWLayerEditing::makeParallelCopy(*layer, offset, *count, smooth, tr("Offset Copy"));
}

void RVCartavelDocument::linearDuplicate(const QVariant&)
{
    // The dialog controller is made on first use and reused after that. weak_from_this().lock()
    // hands over a shared reference to the document, which is null unless the document is owned by
    // a shared_ptr.
    if (!hasValidSelection())
        return;
    if (!m_linearDuplicateController)
        m_linearDuplicateController = std::make_shared<RVLinearDuplicateController>();
    m_linearDuplicateController->beginLinearDuplicationDialog(windowForSheet(), weak_from_this().lock());
}

void RVCartavelDocument::polarDuplicate(const QVariant&)
{
    if (!hasValidSelection())
        return;
    if (!m_polarDuplicateController)
        m_polarDuplicateController = std::make_shared<RVPolarDuplicateController>();
    m_polarDuplicateController->beginPolarDuplicationDialog(windowForSheet(), weak_from_this().lock());
}

void RVCartavelDocument::parallelDuplicate(const QVariant&)
{
    pf::Ref<PWObjectDrawingLayer> layer = activeObjectLayer();
    // The dialog opens only when the layer reports it can make a parallel copy, the same test that
    // validation uses.
    if (!layer || !PWLayerEditing::canMakeParallelCopy(*layer))
        return;
    if (!m_parallelDuplicateController)
        m_parallelDuplicateController = std::make_shared<CVLParallelDuplicateController>();
    m_parallelDuplicateController->beginParallelDuplicateDialogOnParent(windowForSheet(), weak_from_this().lock());
}

// --- Layers ------------------------------------------------------------------------------------------------

void RVCartavelDocument::activateLayerByName(const QVariant& sender)
{
    pf::Ref<PWLayer> layer = representedLayer(sender);
    pf::Ref<PWDrawing> drawing = this->drawing();
    // The layer must belong to this document's drawing, so an item built for another document's
    // submenu does nothing here.
    if (!layer || !drawing || layer->drawing() != drawing.get() || !layer->layerMayBecomeActive())
        return;
    drawing->setActiveLayer(layer);
}

void RVCartavelDocument::toggleLayerClipping(const QVariant&)
{
    pf::Ref<PWDrawing> drawing = this->drawing();
    pf::Ref<PWLayer> layer = drawing ? drawing->activeLayer() : nullptr;
    if (!layer)
        return;
    // The flag is flipped and the undo step is named after the new state: turning clipping on
    // gives Clip Layer to Margins.
    const bool clips = !layer->clipsDrawingToInterior();
    layer->setClipsDrawingToInterior(clips);
    if (pf::UndoManager* manager = layer->undoManager())
        manager->setActionName(clips ? tr("Clip Layer to Margins") : tr("Stop Clipping Layer"));
}

void RVCartavelDocument::moveSelectionToLayerByName(const QVariant& sender)
{
    // A refused move only beeps; nothing is changed.
    if (!moveSelectionToLayer(representedLayer(sender)))
        pf::Application::beep();
}

bool RVCartavelDocument::moveSelectionToLayer(const pf::Ref<PWLayer>& targetLayer)
{
    pf::Ref<PWDrawing> drawing = this->drawing();
    pf::Ref<PWObjectDrawingLayer> source = activeObjectLayer();
    auto target = std::dynamic_pointer_cast<PWObjectDrawingLayer>(targetLayer);
    // Refused when the target is not an object layer, is the source itself, belongs to another
    // drawing, or is locked. Visibility is checked only in validation, not here.
    if (!drawing || !source || !target || target == source || target->drawing() != drawing.get() || target->locked())
        return false;
    const PWObjectOwnerLayer::ObjectList objects = source->selectedAvailableObjects();
    if (objects.isEmpty())
        return false;

    RVUndoManager* manager = drawing->undoManager();
    // Turns coalescing off so these steps are not merged into an earlier action. The guard
    // restores the old setting on every return path.
    CoalescingOff coalescingOff(manager);
    // Both layers' changes and the change of active layer are one step.
    if (manager)
        manager->beginUndoGrouping();
    // The source's selection is given up before the objects leave, so that undo selects
    // them again only once they are back.
    source->recordSelectionForUndo();
    source->removeObjectsFromSelection(objects);
    source->commitSelectionUndoWithActionName(QString());
    // The objects leave the source and join the target in the same list order, and then become the
    // target's whole selection.
    source->removeObjectsInArray(objects);
    target->recordSelectionForUndo();
    target->addObjectsFromArray(objects);
    target->exchangeSelectionWithObjectsFromArray(objects);
    target->commitSelectionUndoWithActionName(QString());
    drawing->setActiveLayer(target, true);
    if (manager) {
        // Example: moving the selection to a layer named Ink names the step Move To Ink.
        manager->setActionName(QStringLiteral("%1 %2").arg(tr("Move To"), target->layerName()));
        manager->endUndoGrouping();
    }
    return true;
}

void RVCartavelDocument::moveSelectionToNewLayer(const QVariant&)
{
    if (!moveSelectionIntoNewLayer())
        pf::Application::beep();
}

pf::Ref<PWObjectDrawingLayer> RVCartavelDocument::moveSelectionIntoNewLayer()
{
    pf::Ref<PWDrawing> drawing = this->drawing();
    pf::Ref<PWObjectDrawingLayer> source = activeObjectLayer();
    pf::Ref<PWLayerGroup> group = source ? source->layerGroup() : nullptr;
    // Needs an active object layer that sits in an unlocked group and has a selection. The new
    // layer goes into that same group.
    if (!drawing || !group || group->locked() || source->selectedAvailableObjects().isEmpty())
        return nullptr;
    // The class comes from the answer given to the layers panel. A name that is unknown, or that
    // names a class that is not an object drawing layer, falls back to PWObjectDrawingLayer.
    const pf::Class* cls = pf::Class::named(layersControllerNeedsClassForDrawingLayers({}));
    auto layer = std::dynamic_pointer_cast<PWObjectDrawingLayer>(
        cls && cls->isSubclassOf(PWObjectDrawingLayer::staticClass()) ? cls->create()
                                                                      : PWObjectDrawingLayer::staticClass().create());
    if (!layer)
        return nullptr;
    layer->setLayerName(drawing->uniqueLayerNameForName(tr("Drawing Layer")));

    RVUndoManager* manager = drawing->undoManager();
    CoalescingOff coalescingOff(manager);
    // The new layer and the move are one step: undone, the objects are back and the layer gone.
    if (manager)
        manager->beginUndoGrouping();
    // Just above the layer the objects leave (index 0 is the top), so they stay over what they
    // were drawn over.
    bool moved = group->insertLayer(layer, std::max<qint64>(0, group->indexOfLayer(source.get())));
    // When the source's index is not found, max turns -1 into 0, so the layer goes to the top. If
    // the move then fails, the layer is removed again and null is returned, and the undo group is
    // still closed.
    if (moved && !moveSelectionToLayer(layer)) {
        group->removeLayer(layer); // cannot happen: what the move needs was checked above
        moved = false;
    }
    if (manager) {
        // The step is named again here, after the nested move has named it, so that this name is
        // the one the group keeps.
        manager->setActionName(QStringLiteral("%1 %2").arg(tr("Move To"), layer->layerName()));
        manager->endUndoGrouping();
    }
    return moved ? layer : nullptr;
}

// --- Display --------------------------------------------------------------------------------------------

void RVCartavelDocument::toggleDisplayAntiAliasing(const QVariant&)
{
    // These display switches are static on PWStyle and so affect every document, but only this
    // document's drawing is marked for redisplay here.
    PWStyle::setShouldAntialias(!PWStyle::shouldAntialias());
    if (pf::Ref<PWDrawing> drawing = this->drawing())
        drawing->setNeedsDisplay(true);
}

void RVCartavelDocument::toggleDisplayShadows(const QVariant&)
{
    PWStyle::setWillDrawShadows(!PWStyle::willDrawShadows());
    if (pf::Ref<PWDrawing> drawing = this->drawing())
        drawing->setNeedsDisplay(true);
}

void RVCartavelDocument::toggleDisplayStyleSubstitution(const QVariant&)
{
    PWStyle::setShouldSubstitutePlaceholderStyle(!PWStyle::shouldSubstitutePlaceholderStyle());
    if (pf::Ref<PWDrawing> drawing = this->drawing())
        drawing->setNeedsDisplay(true);
}

void RVCartavelDocument::togglePaperMarginsVisible(const QVariant&)
{
    // Applies the same new state to this document and to the default for later documents.
    const bool visible = !paperMarginsVisible();
    setPaperMarginsVisible(visible);
    setDefaultPaperMarginsVisible(visible);
}

void RVCartavelDocument::setUnitsOptionsWithTagOfSender(const QVariant& sender)
{
    // Only tags 0 to 2 are accepted. A sender with neither a tag nor a number gives -1 and is
    // ignored.
    const int option = senderTag(sender);
    if (option < 0 || option > 2)
        return;
    setUnitDisplayOption(option);
    setDefaultUnitDisplayOption(option);
}

void RVCartavelDocument::snappingOptionsAction(const QVariant& sender)
{
    pf::Ref<PWDrawing> drawing = this->drawing();
    if (!drawing)
        return;
    // Example: a menu item tagged 1, or segment 1 of the toolbar control, flips snapping to
    // guides. Case 2 needs an active layer that owns objects and otherwise does nothing.
    switch (senderSegment(sender)) {
    case 0: drawing->setSnapsToGrid(!drawing->snapsToGrid()); break;
    case 1: drawing->setSnapsToGuides(!drawing->snapsToGuides()); break;
    case 2:
        if (auto layer = std::dynamic_pointer_cast<PWObjectOwnerLayer>(drawing->activeLayer()))
            layer->setAllowsSnapToObjects(!layer->allowsSnapToObjects());
        break;
    default: break;
    }
}

void RVCartavelDocument::observeCommandNotifications()
{
    auto& center = pf::NotificationCenter::defaultCenter();
    // The handlers capture this together with a weak liveness token. Once the token expires,
    // notifications still arrive but are ignored.
    std::weak_ptr<void> alive = livenessToken();
    const auto handler = [this, alive](const pf::Notification& notification) {
        if (!alive.expired())
            gridOrGuidesSnappingChanged(notification);
    };
    for (const QString& name :
         {kPWDrawingDidChangeSnapToGrid, kPWDrawingDidChangeSnapToGuides, kPWLayerDidChangeSnapToObjects})
        m_drawingObservations.append(center.addObserver(name, nullptr, handler));
    m_drawingObservations.append(
        center.addObserver(kPWLayerSelectionDidChange, nullptr, [this, alive](const pf::Notification& notification) {
            if (!alive.expired())
                selectionChanged(notification);
        }));
    // Text editing in one of this document's views leaves no colour well active.
    m_drawingObservations.append(center.addObserver(
        kPWDrawingViewDidBeginTextEditing, nullptr, [this, alive](const pf::Notification& notification) {
            // mainView() is tested first so that a notification with a null object is not taken as
            // a match when there is no view.
            if (!alive.expired() && mainView() && notification.object == mainView())
                textBeganEditing(notification);
        }));
}

void RVCartavelDocument::gridOrGuidesSnappingChanged(const pf::Notification&)
{
    // The snapping control of each window shows the new settings.
    for (const auto& controller : windowControllers()) {
        QWidget* window = controller ? controller->window() : nullptr;
        if (!window)
            continue;
        // Only segmented controls whose action is snappingOptionsAction: are revalidated, in every
        // window of this document. A change in any drawing triggers this, because the observers
        // accept every sender.
        for (auto* control : window->findChildren<pf::SegmentedControl*>())
            if (control->action() == QLatin1String("snappingOptionsAction:"))
                control->validateSegments();
    }
}

void RVCartavelDocument::undoRedoCombinedAction(const QVariant& sender)
{
    pf::UndoManager* manager = undoManagerOrNull();
    if (!manager)
        return;
    const int segment = senderSegment(sender);
    // Segment 0 undoes and segment 1 redoes, each only when possible. Any other segment, including
    // -1 from an unknown sender, does nothing.
    if (segment == 0 && manager->canUndo())
        manager->undo();
    else if (segment == 1 && manager->canRedo())
        manager->redo();
}

void RVCartavelDocument::selectionChanged(const pf::Notification& notification)
{
    auto* layer = dynamic_cast<PWObjectOwnerLayer*>(notification.object);
    pf::Ref<PWDrawing> drawing = this->drawing();
    // Changes in another document's layers are ignored.
    if (!layer || !drawing || layer->drawing() != drawing.get())
        return;
    RVLog(kStateEvent, QStringLiteral("%1 got selection change").arg(displayName()));
    const bool active = drawing->activeLayer().get() == layer;
    // A change in a layer that is not active publishes an empty selection rather than that layer's
    // selection. The value is published under the property name registered above.
    setObservedValue(m_geometrySelection, active ? layer->selection() : PWObjectOwnerLayer::ObjectList(),
                     QStringLiteral("geometrySelection"));
}

void RVCartavelDocument::textBeganEditing(const pf::Notification&)
{
    // Deactivates every colour well, not only this document's.
    pf::ColorWell::deactivateAll();
}

void RVCartavelDocument::debugExplodeUndoAction(const QVariant&)
{
    // Breaks apart the top undo action of the drawing's undo manager; validation enables this only
    // while there are undo actions.
    if (RVUndoManager* manager = drawingUndoManager())
        manager->explodeTopUndoAction();
}

void RVCartavelDocument::test(const QVariant&)
{
    RVLog(kInfoEvent, QStringLiteral("test method invoked"));
}

void RVCartavelDocument::showUndoHistoryAction(const QVariant&)
{
    // Built on first use as a tool window over the document's window, with the drawing's undo
    // manager, and deleted when it is closed. Later calls show, raise and focus the existing
    // window.
    if (!m_undoHistoryWindow) {
        auto* window = new QWidget(windowForSheet(), Qt::Tool);
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->setWindowTitle(tr("Undo History"));
        auto* history = new VNQLUndoHistoryController(window);
        history->setUndoManager(drawingUndoManager());
        auto* layout = new QVBoxLayout(window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(history);
        window->resize(260, 360);
        m_undoHistoryWindow = window;
    }
    m_undoHistoryWindow->show();
    m_undoHistoryWindow->raise();
    m_undoHistoryWindow->activateWindow();
}

// --- Validation -------------------------------------------------------------------------------------------

bool RVCartavelDocument::validateMenuItem(pf::MenuItem& item)
{
    bool handled = false;
    bool enabled = false;
    validateCommand(item, true, &handled, &enabled);
    // validateCommand reports whether it knows the action. Unknown actions go to
    // PWDrawingDocument.
    return handled ? enabled : PWDrawingDocument::validateMenuItem(item);
}

bool RVCartavelDocument::validateUserInterfaceItem(pf::UserInterfaceItem& item)
{
    bool handled = false;
    bool enabled = false;
    validateCommand(item, false, &handled, &enabled);
    // Uses the same table with isMenuItem false, so the check helper leaves the control's state
    // alone.
    return handled ? enabled : PWDrawingDocument::validateUserInterfaceItem(item);
}

void RVCartavelDocument::validateCommand(pf::UserInterfaceItem& item, bool isMenuItem, bool* handled, bool* enabled)
{
    using pf::ControlState;
    const QString action = item.action();
    const QVariant sender = item.senderValue();
    pf::Ref<PWDrawing> drawing = this->drawing();
    pf::Ref<PWObjectDrawingLayer> objectLayer = activeObjectLayer();
    // check sets states on menu items only. Controls keep their own state unless a case sets it
    // directly.
    auto check = [&](bool on) {
        if (isMenuItem)
            item.setState(on ? ControlState::On : ControlState::Off);
    };
    *handled = true;
    *enabled = true;

    // handled and enabled both start true, so a listed action without its own test, such as
    // togglePaperMarginsVisible:, stays enabled.
    if (action == QLatin1String("newDrawingLayer:") || action == QLatin1String("addLayerGroupAction:")
        || action == QLatin1String("addBorderLayerAction:")) {
        *enabled = couldAddNewLayerOrLayerGroup(sender);
    } else if (action == QLatin1String("duplicateLayer:")) {
        *enabled = couldDuplicateLayer(sender);
    } else if (action == QLatin1String("deleteLayerAction:")) {
        *enabled = couldDeleteLayer(sender);
    } else if (action == QLatin1String("linearDuplicate:") || action == QLatin1String("polarDuplicate:")) {
        *enabled = countOfItemsInSelection() > 0;
    } else if (action == QLatin1String("createSymbol:")) {
        *enabled = numberOfSymbolsInSelection() > 0;
        // Menu items with this action always get this title, whatever they were created with.
        if (isMenuItem)
            item.setTitle(tr("Add Clip Art To Library"));
    } else if (action == QLatin1String("parallelDuplicate:")) {
        *enabled = objectLayer && PWLayerEditing::canMakeParallelCopy(*objectLayer);
    } else if (action == QLatin1String("zoomIn:") || action == QLatin1String("zoomOut:")
               || action == QLatin1String("zoomToActualSize:") || action == QLatin1String("zoomFitInWindow:")) {
        // The zoom limits come from RVZoomView, and zoomFitInWindow: is enabled whenever a view
        // and a drawing exist. Example: at a scale of 1.0, Actual Size is disabled.
        PWDrawingView* view = mainView();
        if (!view || !drawing)
            *enabled = false;
        else if (action == QLatin1String("zoomIn:"))
            *enabled = view->scale() < RVZoomView::kMaximumScale;
        else if (action == QLatin1String("zoomOut:"))
            *enabled = view->scale() > RVZoomView::kMinimumScale;
        else if (action == QLatin1String("zoomToActualSize:"))
            *enabled = view->scale() != 1.0;
    } else if (action == QLatin1String("group:") || action == QLatin1String("ungroup:")) {
        PWDrawingView* view = mainView();
        // Grouping is decided by the main view, which judges menu items only. A control with these
        // actions is therefore disabled.
        auto* menuItem = dynamic_cast<pf::MenuItem*>(&item);
        *enabled = view && menuItem && view->validateMenuItem(*menuItem);
    } else if (action == QLatin1String("toggleDisplayAntiAliasing:")) {
        check(PWStyle::shouldAntialias());
    } else if (action == QLatin1String("toggleDisplayShadows:")) {
        check(PWStyle::willDrawShadows());
    } else if (action == QLatin1String("toggleDisplayStyleSubstitution:")) {
        check(PWStyle::shouldSubstitutePlaceholderStyle());
    } else if (action == QLatin1String("activateLayerByName:")) {
        // Enabled for layers that may become active. The menu item of the currently active layer
        // is checked.
        pf::Ref<PWLayer> layer = representedLayer(sender);
        *enabled = layer && layer->layerMayBecomeActive();
        check(layer && drawing && layer == drawing->activeLayer());
    } else if (action == QLatin1String("moveSelectionToLayerByName:")) {
        // In a menu, the active layer's own item shows Mixed and is disabled, as are the items of
        // locked, hidden and non-object layers. A control needs only a selection.
        const bool selection = countOfItemsInSelection() > 0;
        if (isMenuItem) {
            pf::Ref<PWLayer> layer = representedLayer(sender);
            const bool active = layer && drawing && layer == drawing->activeLayer();
            *enabled = layer && !active && !layer->locked() && layer->visible() && selection
                && layer->isKindOf<PWObjectDrawingLayer>();
            item.setState(active ? ControlState::Mixed : ControlState::Off);
        } else {
            *enabled = selection;
        }
    } else if (action == QLatin1String("moveSelectionToNewLayer:")) {
        pf::Ref<PWLayerGroup> group = objectLayer ? objectLayer->layerGroup() : nullptr;
        *enabled = group && !group->locked() && objectLayer->countOfSelectedAvailableObjects() > 0;
    } else if (action == QLatin1String("toggleLayerClipping:")) {
        pf::Ref<PWLayer> layer = drawing ? drawing->activeLayer() : nullptr;
        *enabled = bool(layer);
        check(layer && layer->clipsDrawingToInterior());
    } else if (action == QLatin1String("togglePaperMarginsVisible:")) {
        if (isMenuItem)
            item.setTitle(paperMarginsVisible() ? tr("Hide Paper Margins") : tr("Show Paper Margins"));
    } else if (action == QLatin1String("setUnitsOptionsWithTagOfSender:")) {
        // Example: with unitDisplayOption 1, only the item tagged 1 is checked.
        check(item.tag() == unitDisplayOption());
    } else if (action == QLatin1String("undoRedoCombinedAction:")) {
        // Validated segment by segment: the tag is the segment.
        pf::UndoManager* manager = undoManagerOrNull();
        // Each segment is validated as its own item whose tag is the segment. The tooltip takes
        // the undo or redo title for that segment. Menu items with this action stay enabled.
        if (!isMenuItem && (item.tag() == 0 || item.tag() == 1)) {
            const bool undo = item.tag() == 0;
            *enabled = manager && (undo ? manager->canUndo() : manager->canRedo());
            if (auto* control = qobject_cast<pf::SegmentedControl*>(sender.value<QObject*>()); control && manager)
                control->setToolTip(undo ? manager->undoMenuItemTitle() : manager->redoMenuItemTitle(), item.tag());
        }
    } else if (action == QLatin1String("snappingOptionsAction:")) {
        // 0 grid, 1 guides, 2 objects: the segments of the toolbar control, or menu items by tag.
        auto owner = drawing ? std::dynamic_pointer_cast<PWObjectOwnerLayer>(drawing->activeLayer()) : nullptr;
        // With no drawing, all three states read off. Snapping to objects follows the active layer
        // and is off when that layer owns no objects.
        const bool states[3] = {drawing && drawing->snapsToGrid(), drawing && drawing->snapsToGuides(),
                                owner && owner->allowsSnapToObjects()};
        if (auto* control = qobject_cast<pf::SegmentedControl*>(sender.value<QObject*>())) {
            // A control with fewer than three segments sets only the segments it has, and the
            // control itself stays enabled.
            for (int segment = 0; segment < std::min(3, control->segmentCount()); ++segment)
                control->setSelected(states[segment], segment);
        } else if (item.tag() >= 0 && item.tag() < 3) {
            // Menu items tagged 0 or 1 need a drawing, and tag 2 needs an object-owning active
            // layer. Any other tag keeps the default, enabled.
            item.setState(states[item.tag()] ? ControlState::On : ControlState::Off);
            *enabled = item.tag() == 2 ? bool(owner) : bool(drawing);
        }
    } else if (action == QLatin1String("toggleLayersListVisible:")) {
        // This item's title follows the layers sidebar rather than a check mark.
        if (isMenuItem)
            item.setTitle(layersSidebarVisible() ? tr("Hide Sidebar") : tr("Show Sidebar"));
    } else if (action == QLatin1String("debugExplodeUndoAction:")) {
        *enabled = drawingUndoManager() && drawingUndoManager()->numberOfUndoActions() > 0;
    } else if (action == QLatin1String("showUndoHistoryAction:") || action == QLatin1String("test:")) {
        *enabled = true;
    } else {
        *handled = false;
    }
}
