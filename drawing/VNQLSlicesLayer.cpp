/*
 * Keeps an ordered list of slices and a separate selection, and lets the user draw new slices or
 * select, move and resize existing ones with the mouse, plus copy, paste, delete, select-all and
 * extract-drawing actions. Changes to the list or the selection go through insertSlice,
 * removeSlice, setSlices and the select/deselect methods, which bracket the change in key-change
 * scopes, post will/did notifications and register the inverse operation with the undo manager. A
 * gesture runs mouseDown, then mouseDragged, then mouseUp; finishGesture turns it into at most one
 * undo step and resetDragState clears the tracking fields. finishGesture also runs when the mode
 * changes, when the layer resigns, or when a mouse down arrives while a gesture is still tracking.
 * Draw gestures switch undo registration off, so only a slice that survives mouse up is recorded,
 * and the class builder publishes properties and methods by name for menus and observers.
 */
#include "drawing/VNQLSlicesLayer.h"

#include "drawing/VNQLSlicesLayerHost.h"
#include "frameworks/penwork/layers/PWDrawing.h"
#include "frameworks/penwork/support/RVUndoManager.h"
#include "frameworks/penwork/view/PWDrawingView.h"

#include "platform/foundation/ClassBuilder.h"
#include "platform/foundation/Exception.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/ui/Bundle.h"
#include "platform/ui/HelpManager.h"
#include "platform/ui/Menu.h"
#include "platform/ui/MenuItem.h"
#include "platform/ui/Pasteboard.h"

#include <QApplication>
#include <QCoreApplication>
#include <QSet>

#include <cmath>

namespace {

// Archive keys used by encodeWithCoder for the slice list and the tool mode.
const QString kSlicesKey = QStringLiteral("VNQLSlicesLayer_slices");
const QString kToolModeKey = QStringLiteral("VNQLSlicesLayer_toolMode");

// Selector names shared by the menu items built in menuForEvent, validateUserInterfaceItem and
// handlesAction; kSetToolModeAction and kExtractDrawingAction are also registered by name in the
// class definition below.
const QString kSetToolModeAction = QStringLiteral("setToolModeAction:");
const QString kExtractDrawingAction = QStringLiteral("extractDrawingAction:");
const QString kExportAction = QStringLiteral("exportAction:");

// Translates with the fixed context "VNQLSlicesLayer", so every user-visible string in this file
// shares one translation context.
QString tr(const char* text)
{
    return QCoreApplication::translate("VNQLSlicesLayer", text);
}

// Floors both coordinates so hit tests and new bounds land on whole units; for example (3.7, -0.2)
// becomes (3, -1).
QPointF flooredPoint(const QPointF& point)
{
    return QPointF(std::floor(point.x()), std::floor(point.y()));
}

bool shiftKey(Qt::KeyboardModifiers modifiers)
{
    return modifiers.testFlag(Qt::ShiftModifier);
}

// Qt's Control stands for the platform's Command key, Qt's Meta for its Control key.
bool commandKey(Qt::KeyboardModifiers modifiers)
{
    return modifiers.testFlag(Qt::ControlModifier);
}

bool controlKey(Qt::KeyboardModifiers modifiers)
{
    return modifiers.testFlag(Qt::MetaModifier);
}

// Wraps each slice in a QVariant, keeping list order; used for property values, notification
// payloads and the archive.
QVariantList variantList(const QList<pf::Ref<PWXSlice>>& slices)
{
    QVariantList list;
    for (const pf::Ref<PWXSlice>& slice : slices)
        list.append(pf::toVariant(slice));
    return list;
}

// The tag of an action's sender: a menu item, or a bare number.
std::optional<int> senderTag(const QVariant& sender)
{
    // A menu item is checked first; a bare number gives its integer, and anything else yields
    // nullopt, so setToolModeAction does nothing.
    if (pf::Ref<pf::MenuItem> item = pf::objectCast<pf::MenuItem>(sender))
        return item->tag();
    if (pf::isNumber(sender))
        return sender.toInt();
    return std::nullopt;
}

} // namespace

// Publishes methods and properties by name so menu items, key-value observers and scripted callers
// can reach them without knowing the C++ type.
PF_DEFINE_CLASS(VNQLSlicesLayer, PWLayer)
{
    b.method("slicesHelpAction:", &VNQLSlicesLayer::slicesHelpAction);
    b.protocol(pf::kCodingProtocol);
    // The slices and selectedSlices properties pass an empty setter, so they can be read by name
    // but never assigned that way.
    b.property("slices", std::function<QVariant(const VNQLSlicesLayer&)>([](const VNQLSlicesLayer& layer) {
                   return QVariant(variantList(layer.slices()));
               }),
               {});
    b.property("selectedSlices", std::function<QVariant(const VNQLSlicesLayer&)>([](const VNQLSlicesLayer& layer) {
                   return QVariant(variantList(layer.selectedSlices()));
               }),
               {});
    b.property("countOfSlices", &VNQLSlicesLayer::countOfSlices);
    // Observers of countOfSlices are told it changed whenever a "slices" key change is announced,
    // since the count has no change scope of its own.
    b.keyPathsAffecting("countOfSlices", {QStringLiteral("slices")});
    b.property("toolMode", &VNQLSlicesLayer::toolMode, &VNQLSlicesLayer::setToolMode);
    b.property("useDrawingUnits", &VNQLSlicesLayer::useDrawingUnits, &VNQLSlicesLayer::setUseDrawingUnits);
    b.property("auxiliaryInfoString", &VNQLSlicesLayer::auxiliaryInfoString);
    // The info string reads both counts, so it is invalidated by either the list or the selection
    // changing.
    b.keyPathsAffecting("auxiliaryInfoString", {QStringLiteral("slices"), QStringLiteral("selectedSlices")});
    b.property("icon", &VNQLSlicesLayer::icon);
    b.property("mouseMoved", &VNQLSlicesLayer::mouseMoved);
    b.property("partCode", &VNQLSlicesLayer::partCode);
    b.property("dragAnchor", &VNQLSlicesLayer::dragAnchor);
    b.property("dragOffset", &VNQLSlicesLayer::dragOffset);
    b.property("savedUndoInfo", &VNQLSlicesLayer::savedUndoInfo);
    b.method("addNewSlice", &VNQLSlicesLayer::addNewSlice);
    // The mode is the second argument; the first, the palette controller, is ignored. A missing
    // argument reads as 0.
    b.method("slicesToolPaletteController:didSelectMode:", [](VNQLSlicesLayer& layer, const QVariantList& args) {
        layer.slicesToolPaletteControllerDidSelectMode(args.value(1).toInt());
        return QVariant();
    });
    b.method("showToolPalette:", [](VNQLSlicesLayer& layer, const QVariantList& args) {
        layer.showToolPalette(args.value(0).toBool());
        return QVariant();
    });
    b.method("addSlice:", &VNQLSlicesLayer::addSlice);
    b.method("removeSlice:", &VNQLSlicesLayer::removeSlice);
    b.method("removeAllSlices", &VNQLSlicesLayer::removeAllSlices);
    b.method("selectAll", &VNQLSlicesLayer::selectAll);
    b.method("deselectAll", &VNQLSlicesLayer::deselectAll);
    b.method("restoreSlicesWithUndoInfo:", &VNQLSlicesLayer::restoreSlicesWithUndoInfo);
    b.method(kSetToolModeAction, &VNQLSlicesLayer::setToolModeAction);
    b.method(kPWCopyAction, static_cast<void (VNQLSlicesLayer::*)(const QVariant&)>(&VNQLSlicesLayer::copy));
    b.method(kPWPasteAction, &VNQLSlicesLayer::paste);
    b.method(kPWDeleteAction, &VNQLSlicesLayer::deleteAction);
    b.method(kPWSelectAllAction, &VNQLSlicesLayer::selectAllAction);
    b.method(kExtractDrawingAction, &VNQLSlicesLayer::extractDrawingAction);
    // Anything other than a menu item as the first argument validates as disabled.
    b.method("validateMenuItem:",
             std::function<QVariant(VNQLSlicesLayer&, const QVariantList&)>(
                 [](VNQLSlicesLayer& layer, const QVariantList& arguments) {
                     pf::Ref<pf::MenuItem> item = pf::objectCast<pf::MenuItem>(arguments.value(0));
                     return QVariant(item ? layer.validateUserInterfaceItem(*item) : false);
                 }));
    // The slices draw their own size guides: the framework's would only duplicate them.
    b.initializer([] { PWDimensionGuide::setDimensionGuidesDisabled(true, PWXSlice::staticClass()); });
}

VNQLSlicesLayer::VNQLSlicesLayer()
{
    // Makes sure the class description built above is initialized before this instance is used.
    staticClass().ensureInitialized();
    // addNewSlice takes this colour for every new slice.
    setSelectionColour(Qt::black);
}

VNQLSlicesLayer::~VNQLSlicesLayer()
{
    // A layer destroyed mid-draw would otherwise leave undo registration switched off on its
    // manager.
    endDragGuides();
    endDrawingGesture();
    // Only slices still pointing back at this layer are detached, so a slice already handed to
    // another layer keeps its new owner.
    for (const pf::Ref<PWXSlice>& slice : std::as_const(m_slices))
        if (slice->slicesLayer() == this)
            slice->setSlicesLayer(nullptr);
}

// Properties -----------------------------------------------------------------------------------------

QList<pf::Ref<PWXSlice>> VNQLSlicesLayer::selectedSlices() const
{
    // Walks the list rather than the selection, so the result is in list (drawing) order, not in
    // the order slices were selected.
    QList<pf::Ref<PWXSlice>> selected;
    for (const pf::Ref<PWXSlice>& slice : m_slices)
        if (m_selectedSlices.contains(slice))
            selected.append(slice);
    return selected;
}

bool VNQLSlicesLayer::isSliceSelected(const PWXSlice* slice) const
{
    // Compares raw pointers, for callers that hold only a PWXSlice pointer.
    for (const pf::Ref<PWXSlice>& selected : m_selectedSlices)
        if (selected.get() == slice)
            return true;
    return false;
}

void VNQLSlicesLayer::setToolMode(int mode)
{
    // Unknown modes and the current mode are dropped before anything is posted, so observers and
    // the host only hear of real changes.
    if (mode == m_toolMode || (mode != SelectMode && mode != DrawMode))
        return;
    // Left running, a draw gesture would keep undo registration off and its slice unchecked.
    if (m_tracking)
        finishGesture();
    setObservedValue(m_toolMode, mode, QStringLiteral("toolMode"));
    pf::NotificationCenter::defaultCenter().post(kVNQLSlicesLayerToolModeDidChange, this);
    if (VNQLSlicesLayerHost* host = VNQLSlicesLayerHost::shared())
        host->toolModeDidChange(mode);
    // The cursor depends on the mode (cross in draw mode, arrow in select mode), so the drawing's
    // cursor rectangles must be rebuilt.
    if (PWDrawing* drawing = this->drawing())
        drawing->invalidateCursors();
}

void VNQLSlicesLayer::setUseDrawingUnits(bool use)
{
    if (use == m_useDrawingUnits)
        return;
    setObservedValue(m_useDrawingUnits, use, QStringLiteral("useDrawingUnits"));
    // Dimension strings depend on this flag, so every slice is redrawn.
    setNeedsDisplay(true);
}

// Undo helpers --------------------------------------------------------------------------------------

pf::UndoManager* VNQLSlicesLayer::undoManagerOrNull() const
{
    return undoManager();
}

void VNQLSlicesLayer::setActionName(const QString& name) const
{
    // Replayed steps keep the name of the step they undo; a gesture with registration off
    // must not rename whatever group happens to be open.
    pf::UndoManager* manager = undoManagerOrNull();
    if (!manager || manager->isUndoing() || manager->isRedoing() || !manager->isUndoRegistrationEnabled())
        return;
    manager->setActionName(name);
}

void VNQLSlicesLayer::beginDrawingGesture()
{
    pf::UndoManager* manager = undoManagerOrNull();
    // At most one disable per gesture: while a manager is still held, a second call does nothing,
    // so the later enable stays balanced. The weak reference lets a manager that is destroyed
    // mid-gesture go untouched.
    if (!manager || !m_disabledUndoManager.expired())
        return;
    manager->disableUndoRegistration();
    m_disabledUndoManager = manager->ref<pf::Object>();
}

void VNQLSlicesLayer::endDrawingGesture()
{
    // Re-enables only the manager this layer disabled; with none held it just resets, which is why
    // the destructor can call it unconditionally.
    if (pf::Ref<pf::Object> object = m_disabledUndoManager.lock())
        static_cast<pf::UndoManager*>(object.get())->enableUndoRegistration();
    m_disabledUndoManager.reset();
}

// The slice list -----------------------------------------------------------------------------------

pf::Ref<PWXSlice> VNQLSlicesLayer::addNewSlice()
{
    auto slice = std::make_shared<PWXSlice>();
    slice->setTitle(tr("Slice"));
    // An invalid selection colour falls back to black.
    slice->setColour(selectionColour().isValid() ? selectionColour() : QColor(Qt::black));
    // addSlice appends the slice, registers its undo and names the step "Add Slice".
    addSlice(slice);
    return slice;
}

pf::Ref<PWXSlice> VNQLSlicesLayer::makeSliceAtPoint(const QPointF& point)
{
    pf::Ref<PWXSlice> slice = addNewSlice();
    // Starts as a zero-size rectangle at the point; mouseDragged grows it from the anchor.
    slice->setBounds(QRectF(point, QSizeF(0, 0)));
    return slice;
}

void VNQLSlicesLayer::addSlice(const pf::Ref<PWXSlice>& slice)
{
    PF_ASSERT(slice, "cannot pass nil to -addSlice:");
    // Raises when the slice's owner still lists it, including this layer, so no slice sits in two
    // lists or twice in one. A slice whose back pointer names a layer that no longer lists it is
    // accepted.
    if (VNQLSlicesLayer* owner = slice->slicesLayer(); owner && owner->indexOfSlice(slice.get()) >= 0)
        pf::raise(pf::NSInvalidArgumentException,
                  QStringLiteral("%1 already belongs to a slices layer").arg(slice->description()));
    insertSlice(slice, m_slices.size());
    setActionName(tr("Add Slice"));
}

void VNQLSlicesLayer::insertSlice(const pf::Ref<PWXSlice>& slice, qsizetype index)
{
    // The key-change scope lives to the end of the method, so observers see the finished
    // insertion.
    pf::KeyChange change(this, QStringLiteral("slices"));
    pf::NotificationCenter& centre = pf::NotificationCenter::defaultCenter();
    const QVariantMap info{{kVNQLSliceKey, pf::toVariant(slice)}};
    centre.post(kVNQLSlicesLayerWillAddSlice, this, info);
    if (pf::UndoManager* manager = undoManagerOrNull())
        manager->registerUndo(this, [this, slice] { removeSlice(slice); });
    slice->setSlicesLayer(this);
    // The index is clamped into range: undoing a removal at index 5 after the list shrank to 3
    // inserts at 3, that is, appends.
    m_slices.insert(std::clamp<qsizetype>(index, 0, m_slices.size()), slice);
    slice->setNeedsDisplay();
    centre.post(kVNQLSlicesLayerDidAddSlice, this, info);
}

void VNQLSlicesLayer::removeSlice(const pf::Ref<PWXSlice>& slice)
{
    // A null slice is ignored without posting anything.
    if (!slice)
        return;
    pf::KeyChange change(this, QStringLiteral("slices"));
    pf::NotificationCenter& centre = pf::NotificationCenter::defaultCenter();
    const QVariantMap info{{kVNQLSliceKey, pf::toVariant(slice)}};
    centre.post(kVNQLSlicesLayerWillRemoveSlice, this, info);
    // A slice not in the list still gets both notifications, is detached if it points here and is
    // deselected, but registers no undo and removes nothing.
    const qsizetype index = m_slices.indexOf(slice);
    if (index >= 0) {
        if (pf::UndoManager* manager = undoManagerOrNull())
            manager->registerUndo(this, [this, slice, index] { insertSlice(slice, index); });
        slice->setNeedsDisplay();
    }
    if (slice->slicesLayer() == this)
        slice->setSlicesLayer(nullptr);
    // Deselecting before removal keeps the selection a subset of the list and hides the ruler
    // markers for the removed slice.
    deselectSlice(slice);
    if (index >= 0)
        m_slices.removeAt(index);
    setNeedsDisplay(true);
    centre.post(kVNQLSlicesLayerDidRemoveSlice, this, info);
    setActionName(tr("Delete Slice"));
}

void VNQLSlicesLayer::removeAllSlices()
{
    pf::KeyChange slicesChange(this, QStringLiteral("slices"));
    pf::KeyChange selectionChange(this, QStringLiteral("selectedSlices"));
    pf::NotificationCenter& centre = pf::NotificationCenter::defaultCenter();
    // The will/did notifications carry no slice info, unlike single removals.
    centre.post(kVNQLSlicesLayerWillRemoveSlice, this);
    const QList<pf::Ref<PWXSlice>> removed = m_slices;
    if (!removed.isEmpty()) {
        if (pf::UndoManager* manager = undoManagerOrNull())
            manager->registerUndo(this, [this, removed] { restoreRemovedSlices(removed); });
    }
    for (const pf::Ref<PWXSlice>& slice : removed) {
        slice->setNeedsDisplay();
        if (slice->slicesLayer() == this)
            slice->setSlicesLayer(nullptr);
    }
    m_slices.clear();
    m_selectedSlices.clear();
    hideRulerMarkers();
    setNeedsDisplay(true);
    centre.post(kVNQLSlicesLayerDidRemoveSlice, this);
    setActionName(tr("Delete Slices"));
}

void VNQLSlicesLayer::restoreRemovedSlices(const QList<pf::Ref<PWXSlice>>& slices)
{
    // setSlices registers no undo itself, so the redo step is added here: undoing the restore
    // removes everything again.
    setSlices(slices);
    if (pf::UndoManager* manager = undoManagerOrNull())
        manager->registerUndo(this, [this] { removeAllSlices(); });
}

void VNQLSlicesLayer::setSlices(const QList<pf::Ref<PWXSlice>>& slices)
{
    pf::KeyChange slicesChange(this, QStringLiteral("slices"));
    pf::KeyChange selectionChange(this, QStringLiteral("selectedSlices"));
    setNeedsDisplay(true);

    QList<pf::Ref<PWXSlice>> kept;
    QSet<const PWXSlice*> seen;
    // Null slices, repeats and slices listed by another layer are dropped. For example [A, A, B],
    // with B held by another layer, keeps [A].
    for (const pf::Ref<PWXSlice>& slice : slices) {
        if (!slice || seen.contains(slice.get()))
            continue;
        // A slice another layer holds stays there.
        VNQLSlicesLayer* owner = slice->slicesLayer();
        if (owner && owner != this && owner->indexOfSlice(slice.get()) >= 0)
            continue;
        seen.insert(slice.get());
        kept.append(slice);
    }
    // Slices leaving the list lose their back pointer only if it still names this layer.
    for (const pf::Ref<PWXSlice>& slice : std::as_const(m_slices))
        if (!seen.contains(slice.get()) && slice->slicesLayer() == this)
            slice->setSlicesLayer(nullptr);
    for (const pf::Ref<PWXSlice>& slice : std::as_const(kept))
        slice->setSlicesLayer(this);
    m_slices = kept;
    // Prunes the selection to the kept slices so it never names a slice outside the list.
    m_selectedSlices.removeIf([&](const pf::Ref<PWXSlice>& slice) { return !seen.contains(slice.get()); });

    setNeedsDisplay(true);
}

qint64 VNQLSlicesLayer::indexOfSlice(const PWXSlice* slice) const
{
    // Pointer comparison; returns -1 when the slice is not listed.
    for (qsizetype i = 0; i < m_slices.size(); ++i)
        if (m_slices.at(i).get() == slice)
            return i;
    return -1;
}

pf::Ref<PWXSlice> VNQLSlicesLayer::sliceAtPoint(const QPointF& point, int* part) const
{
    // Searches from the end of the list, which drawInContext draws last, so the topmost of
    // overlapping slices wins.
    for (qsizetype i = m_slices.size() - 1; i >= 0; --i) {
        const int hit = m_slices.at(i)->hitTest(point);
        if (hit != PWXSlice::kNoPart) {
            if (part)
                *part = hit;
            return m_slices.at(i);
        }
    }
    // On a miss, the part is reset to kNoPart so callers never read a stale value; part may be
    // null.
    if (part)
        *part = PWXSlice::kNoPart;
    return nullptr;
}

// Selection ------------------------------------------------------------------------------------------

void VNQLSlicesLayer::postSelectionChange(const QString& name, const QVariantMap& info)
{
    pf::NotificationCenter::defaultCenter().post(name, this, info);
}

void VNQLSlicesLayer::selectSlicesInArray(const QList<pf::Ref<PWXSlice>>& slices, bool extendingSelection)
{
    pf::KeyChange change(this, QStringLiteral("selectedSlices"));
    // The single-slice key carries the first slice, or an empty reference when the list is empty.
    const QVariantMap info{{kVNQLSliceKey, pf::toVariant(slices.value(0))}, {kVNQLSlicesKey, variantList(slices)}};
    postSelectionChange(kVNQLSliceLayerWillChangeSelection, info);
    for (const pf::Ref<PWXSlice>& slice : slices)
        if (slice)
            slice->setNeedsDisplay();
    // Old and new selections are both marked for redisplay so the highlight moves.
    if (!extendingSelection) {
        for (const pf::Ref<PWXSlice>& slice : std::as_const(m_selectedSlices))
            slice->setNeedsDisplay();
        m_selectedSlices.clear();
    }
    // Unlisted, null and already selected slices are skipped, so the selection holds only listed
    // slices and no duplicates.
    for (const pf::Ref<PWXSlice>& slice : slices)
        if (slice && indexOfSlice(slice.get()) >= 0 && !m_selectedSlices.contains(slice))
            m_selectedSlices.append(slice);
    postSelectionChange(kVNQLSlicesLayerDidChangeSelection, info);
}

void VNQLSlicesLayer::selectSlice(const pf::Ref<PWXSlice>& slice, bool extendingSelection)
{
    if (!slice)
        return;
    selectSlicesInArray({slice}, extendingSelection);
    // Ruler markers follow the slice only when it is actually in the list.
    if (indexOfSlice(slice.get()) >= 0)
        updateRulerMarkersForRect(slice->bounds());
}

void VNQLSlicesLayer::deselectSlice(const pf::Ref<PWXSlice>& slice)
{
    if (!slice)
        return;
    pf::KeyChange change(this, QStringLiteral("selectedSlices"));
    const QVariantMap info{{kVNQLSliceKey, pf::toVariant(slice)}};
    // Notifications are posted, and ruler markers hidden, even when the slice was not selected.
    postSelectionChange(kVNQLSliceLayerWillChangeSelection, info);
    slice->setNeedsDisplay();
    m_selectedSlices.removeAll(slice);
    hideRulerMarkers();
    postSelectionChange(kVNQLSlicesLayerDidChangeSelection, info);
}

void VNQLSlicesLayer::selectAll()
{
    pf::KeyChange change(this, QStringLiteral("selectedSlices"));
    postSelectionChange(kVNQLSliceLayerWillChangeSelection, {});
    // The selection becomes a copy of the list, in list order; ruler markers are not updated.
    m_selectedSlices = m_slices;
    for (const pf::Ref<PWXSlice>& slice : std::as_const(m_selectedSlices))
        slice->setNeedsDisplay();
    postSelectionChange(kVNQLSlicesLayerDidChangeSelection, {});
}

void VNQLSlicesLayer::deselectAll()
{
    pf::KeyChange change(this, QStringLiteral("selectedSlices"));
    postSelectionChange(kVNQLSliceLayerWillChangeSelection, {});
    for (const pf::Ref<PWXSlice>& slice : std::as_const(m_selectedSlices))
        slice->setNeedsDisplay();
    m_selectedSlices.clear();
    hideRulerMarkers();
    postSelectionChange(kVNQLSlicesLayerDidChangeSelection, {});
}

// Geometry -------------------------------------------------------------------------------------------

QPointF VNQLSlicesLayer::snapPointToGuides(const QPointF& point) const
{
    PWDrawing* drawing = this->drawing();
    // Without a drawing the point is returned unsnapped.
    return drawing ? drawing->snapToGuides(point) : point;
}

QList<QPointF> VNQLSlicesLayer::selectionSnappingPointsWithOffset(const QSizeF& offset) const
{
    QList<QPointF> points;
    // Gathers every selected slice's snapping points as they would be after moving by the offset,
    // so guides can snap the group as a whole.
    for (const pf::Ref<PWXSlice>& slice : selectedSlices())
        points.append(slice->snappingPointsWithOffset(offset));
    return points;
}

QSizeF VNQLSlicesLayer::snapPointsToGuidesWithControlFlag(const QList<QPointF>& points, bool controlFlag) const
{
    PWDrawing* drawing = this->drawing();
    // Holding Control turns snapping off: the correction is zero and the raw motion is kept.
    if (controlFlag || !drawing)
        return QSizeF(0, 0);
    return drawing->snapPointsToGuide(points);
}

void VNQLSlicesLayer::moveSelectedSlicesBy(double dx, double dy)
{
    // Zero motion skips every setBounds call and the redraws they cause.
    if (dx == 0.0 && dy == 0.0)
        return;
    for (const pf::Ref<PWXSlice>& slice : selectedSlices())
        slice->setBounds(slice->bounds().translated(dx, dy));
}

QString VNQLSlicesLayer::dimensionStringForLength(double length) const
{
    PWDrawing* drawing = this->drawing();
    // With drawing units, a length is converted and shown with two decimals and the unit
    // abbreviation; otherwise 72.4 shows as "72 pt".
    if (m_useDrawingUnits && drawing)
        return QStringLiteral("%1 %2")
            .arg(drawing->convertLength(length), 0, 'f', 2)
            .arg(drawing->abbreviatedDrawingUnits());
    return QStringLiteral("%1 pt").arg(length, 0, 'f', 0);
}

void VNQLSlicesLayer::zoomToRect(const QRectF& rect)
{
    // An empty rectangle, or a layer outside any drawing, leaves the views as they are.
    if (rect.isEmpty())
        return;
    PWDrawing* drawing = this->drawing();
    if (!drawing)
        return;
    // The focused view when it shows this drawing, else the first view of the drawing.
    auto* focused = dynamic_cast<PWDrawingView*>(QApplication::focusWidget());
    if (focused && focused->drawing().get() == drawing) {
        focused->zoomViewToRect(rect);
        return;
    }
    // If no controller of the drawing has a PWDrawingView, nothing is zoomed.
    for (PWDrawingViewTarget* controller : drawing->controllers()) {
        if (auto* view = dynamic_cast<PWDrawingView*>(controller->view())) {
            view->zoomViewToRect(rect);
            return;
        }
    }
}

// Undo snapshots ---------------------------------------------------------------------------------

QVariantList VNQLSlicesLayer::slicesUndoInfo() const
{
    QVariantList info;
    // One map per listed slice, in list order: the slice, its bounds and whether it is selected.
    // Drags store this before moving; restoreSlicesWithUndoInfo reads it back.
    for (const pf::Ref<PWXSlice>& slice : m_slices)
        info.append(QVariantMap{{kVNQLSnapshotSliceKey, pf::toVariant(slice)},
                                {kVNQLSnapshotBoundsKey, slice->bounds()},
                                {kVNQLSnapshotSelectedKey, m_selectedSlices.contains(slice)}});
    return info;
}

void VNQLSlicesLayer::restoreSlicesWithUndoInfo(const QVariantList& info)
{
    // The current state is captured before anything changes, so undo and redo alternate between
    // the two snapshots.
    if (pf::UndoManager* manager = undoManagerOrNull())
        manager->registerUndo(this, [this, fresh = slicesUndoInfo()] { restoreSlicesWithUndoInfo(fresh); });
    // The selection is cleared first and rebuilt only from the snapshot's flags.
    deselectAll();
    {
        pf::KeyChange change(this, QStringLiteral("selectedSlices"));
        for (const QVariant& value : info) {
            const QVariantMap entry = value.toMap();
            pf::Ref<PWXSlice> slice = pf::objectCast<PWXSlice>(entry.value(kVNQLSnapshotSliceKey));
            // Slices removed since the snapshot are skipped, not re-added; list membership is left
            // to the insert and remove steps.
            if (!slice || indexOfSlice(slice.get()) < 0)
                continue;
            slice->setBounds(entry.value(kVNQLSnapshotBoundsKey).toRectF());
            if (pf::variantToBool(entry.value(kVNQLSnapshotSelectedKey)) && !m_selectedSlices.contains(slice)) {
                m_selectedSlices.append(slice);
                slice->setNeedsDisplay();
            }
        }
    }
    // deselectAll already posted its own notifications; another is posted only when something was
    // reselected.
    if (!m_selectedSlices.isEmpty())
        postSelectionChange(kVNQLSlicesLayerDidChangeSelection, {});
    // Drops any drag snapshot, since it no longer describes the current state.
    m_savedUndoInfo.clear();
}

// Pasteboard -----------------------------------------------------------------------------------------

bool VNQLSlicesLayer::copySelectionToPasteboard(pf::Pasteboard& pasteboard) const
{
    const QList<pf::Ref<PWXSlice>> selected = selectedSlices();
    // Nothing selected leaves the pasteboard untouched.
    if (selected.isEmpty())
        return false;
    QList<pf::Ref<pf::Object>> objects;
    for (const pf::Ref<PWXSlice>& slice : selected)
        objects.append(slice);
    // Clears the pasteboard first, then writes the selected slices in list order.
    pasteboard.clearContents();
    return pasteboard.writeObjects(objects);
}

bool VNQLSlicesLayer::pasteFromPasteboard(pf::Pasteboard& pasteboard, const QString& actionName)
{
    const QList<pf::Ref<PWXSlice>> pasted = PWXSlice::slicesFromPasteboard(pasteboard);
    if (pasted.isEmpty())
        return false;
    for (const pf::Ref<PWXSlice>& slice : pasted)
        addSlice(slice);
    selectSlicesInArray(pasted, false);
    // Set last so it replaces the "Add Slice" names the individual adds just set.
    setActionName(actionName.isEmpty() ? tr("Paste Slices") : actionName);
    return true;
}

bool VNQLSlicesLayer::deleteSelectedSlices(const QString& actionName)
{
    const QList<pf::Ref<PWXSlice>> selected = selectedSlices();
    if (selected.isEmpty())
        return false;
    pf::UndoManager* manager = undoManagerOrNull();
    // Coalescing is switched off while deleting and switched back on only if it was on before.
    const bool wasCoalescing = manager && manager->isCoalescing();
    if (manager)
        manager->disableUndoTaskCoalescing();
    for (const pf::Ref<PWXSlice>& slice : selected)
        removeSlice(slice);
    // Each removeSlice names the step "Delete Slice"; that name stands for a single slice unless
    // the caller supplied one.
    if (!actionName.isEmpty())
        setActionName(actionName);
    else if (selected.size() >= 2)
        setActionName(tr("Delete Slices"));
    if (manager && wasCoalescing)
        manager->enableUndoTaskCoalescing();
    return true;
}

pf::Ref<PWDrawing> VNQLSlicesLayer::extractDrawingFromSelection() const
{
    // Only a selection of exactly one slice can be extracted, matching validateUserInterfaceItem.
    if (m_selectedSlices.size() != 1)
        return nullptr;
    return m_selectedSlices.first()->extractDrawing();
}

// Actions ------------------------------------------------------------------------------------------

void VNQLSlicesLayer::setToolModeAction(const QVariant& sender)
{
    // A sender without a tag does nothing; unknown tags are dropped by setToolMode.
    if (std::optional<int> tag = senderTag(sender))
        setToolMode(*tag);
}

void VNQLSlicesLayer::copy(const QVariant&)
{
    editCopy();
}

void VNQLSlicesLayer::paste(const QVariant&)
{
    editPaste({});
}

void VNQLSlicesLayer::deleteAction(const QVariant&)
{
    editDelete({});
}

void VNQLSlicesLayer::selectAllAction(const QVariant&)
{
    selectAll();
}

pf::Ref<PWDrawing> VNQLSlicesLayer::extractDrawingAction(const QVariant&)
{
    pf::Ref<PWDrawing> extracted = extractDrawingFromSelection();
    if (!extracted)
        return nullptr;
    VNQLSlicesLayerHost* host = VNQLSlicesLayerHost::shared();
    // The extracted drawing is returned only when the host opened it; without a host the result is
    // null.
    const bool opened = host && host->openExtractedDrawing(extracted, drawing(), m_selectedSlices.first()->bounds());
    return opened ? extracted : nullptr;
}

bool VNQLSlicesLayer::validateUserInterfaceItem(pf::UserInterfaceItem& item) const
{
    const QString action = item.action();
    if (action == kSetToolModeAction) {
        // Tool-mode items are always enabled; the one whose tag matches the current mode is
        // checked.
        item.setState(item.tag() == m_toolMode ? pf::ControlState::On : pf::ControlState::Off);
        return true;
    }
    // Paste is enabled only when the general pasteboard holds something slices can be made from.
    if (action == kPWPasteAction)
        return PWXSlice::canInitWithPasteboard(*pf::Pasteboard::general());
    if (action == kExtractDrawingAction)
        return m_selectedSlices.size() == 1;
    // Any other action is enabled exactly when this object answers it.
    return respondsTo(action);
}

// PWLayer ------------------------------------------------------------------------------------------

QString VNQLSlicesLayer::layerName() const
{
    return tr("Slices");
}

QImage VNQLSlicesLayer::icon() const
{
    // Function-local static: the image is loaded once and shared by every layer.
    static const QImage image = pf::Bundle::main().imageForResource(QStringLiteral("VN_Layer_Slices-Template"));
    return image;
}

QString VNQLSlicesLayer::auxiliaryInfoString() const
{
    // For example "3 slices, 1 selected".
    return tr("%1 slices, %2 selected").arg(countOfSlices()).arg(m_selectedSlices.size());
}

QCursor VNQLSlicesLayer::cursor() const
{
    return QCursor(m_toolMode == DrawMode ? Qt::CrossCursor : Qt::ArrowCursor);
}

bool VNQLSlicesLayer::hitLayer(const QPointF& point) const
{
    // In draw mode the whole layer takes the click so a slice can start anywhere; in select mode
    // only clicks on a slice count.
    return m_toolMode == DrawMode || sliceAtPoint(point) != nullptr;
}

void VNQLSlicesLayer::layerDidBecomeActiveLayer()
{
    PWLayer::layerDidBecomeActiveLayer();
    // Showing the layer goes with activating it; it is no edit of its own to undo.
    pf::UndoRegistrationDisabled off(undoManagerOrNull());
    setVisible(true);
    showToolPalette(true);
}

void VNQLSlicesLayer::showToolPalette(bool show)
{
    VNQLSlicesLayerHost* host = VNQLSlicesLayerHost::shared();
    if (!host)
        return;
    if (show)
        host->showToolPalette(*this);
    else
        host->closeToolPalette();
}

void VNQLSlicesLayer::layerDidResignActiveLayer()
{
    // Mouse events go to the active layer: this gesture's mouse up will not come here.
    if (m_tracking)
        finishGesture();
    PWLayer::layerDidResignActiveLayer();
    // Same guard as when becoming active: hiding the layer records no step.
    pf::UndoRegistrationDisabled off(undoManagerOrNull());
    setVisible(false);
    showToolPalette(false);
}

void VNQLSlicesLayer::setNeedsDisplay(bool needsDisplay)
{
    // False is ignored; a true request is passed on to every slice rather than to the layer as a
    // whole.
    if (!needsDisplay)
        return;
    for (const pf::Ref<PWXSlice>& slice : std::as_const(m_slices))
        slice->setNeedsDisplay();
}

void VNQLSlicesLayer::drawInContext(pf::GraphicsContext& context, const QRectF& rect, bool)
{
    // Slices are drawn only on screen, so printing or export of the drawing shows none.
    if (!context.isDrawingToScreen())
        return;
    for (const pf::Ref<PWXSlice>& slice : std::as_const(m_slices)) {
        // A null rectangle means draw everything; otherwise only visible slices whose extent meets
        // the rectangle are drawn.
        if (!slice->isVisible() || (!rect.isNull() && !slice->extent().intersects(rect)))
            continue;
        slice->drawInContext(context, m_selectedSlices.contains(slice));
    }
}

// Mouse -------------------------------------------------------------------------------------------------

void VNQLSlicesLayer::endDragGuides()
{
    // Clearing the list lets this run repeatedly, as mouseDown, mouseDragged, resetDragState and
    // the destructor do.
    if (!m_dimensionGuides.isEmpty())
        PWDimensionGuide::endDimensionGuides(m_dimensionGuides);
    m_dimensionGuides.clear();
}

void VNQLSlicesLayer::resetDragState()
{
    // The anchor and offset are left as they are; the next mouseDown overwrites them.
    m_draggingSlice.reset();
    m_mouseMoved = false;
    m_savedUndoInfo.clear();
    m_partCode = PWXSlice::kNoPart;
    endDragGuides();
    m_tracking = false;
}

void VNQLSlicesLayer::mouseDown(const QPointF& rawPoint, Qt::KeyboardModifiers modifiers, QWidget*)
{
    const QPointF point = flooredPoint(rawPoint);
    // A mouse up that never came: the gesture before ends as it would have.
    if (m_tracking)
        finishGesture();
    m_tracking = true;
    // The anchor is snapped, so drawn slices start on a guide; select-mode hit testing uses the
    // unsnapped point.
    m_dragAnchor = snapPointToGuides(point);
    m_mouseMoved = false;
    m_partCode = PWXSlice::kNoPart;

    if (m_toolMode == DrawMode) {
        // The new slice is kept, and its undo registered, only if it is still big enough at
        // mouse up: a click must leave no step behind.
        beginDrawingGesture();
        m_draggingSlice = makeSliceAtPoint(m_dragAnchor);
        selectSlice(m_draggingSlice, false);
    } else {
        // Shift or Command adds to the selection instead of replacing it.
        const bool extending = shiftKey(modifiers) || commandKey(modifiers);
        int part = PWXSlice::kNoPart;
        m_draggingSlice = sliceAtPoint(point, &part);
        if (m_draggingSlice) {
            m_partCode = part;
            const QPointF origin = m_draggingSlice->bounds().topLeft();
            // The grab offset from the slice's top-left; clicking (15, 12) on a slice at (10, 10)
            // gives (5, 2), which keeps the slice under the same spot of the cursor while moving.
            m_dragOffset = QSizeF(point.x() - origin.x(), point.y() - origin.y());
            if (part == PWXSlice::kResizePart) {
                // Resizing pins the top-left corner: mouseDragged spans the bounds from this
                // anchor to the cursor.
                m_dragAnchor = origin;
            } else if (!isSliceSelected(m_draggingSlice.get())) {
                selectSlice(m_draggingSlice, extending);
            } else if (commandKey(modifiers)) {
                deselectSlice(m_draggingSlice);
            }
        } else if (!extending) {
            deselectAll();
        }
    }

    // Guides from any earlier gesture end before size guides start for the new target.
    endDragGuides();
    if (m_draggingSlice)
        m_dimensionGuides =
            PWDimensionGuide::beginDimensionGuidesForObject(m_draggingSlice.get(), PWDimensionGuide::kSizeMode);
}

void VNQLSlicesLayer::mouseDragged(const QPointF& rawPoint, Qt::KeyboardModifiers modifiers, QWidget*)
{
    if (!m_tracking)
        return;
    const QPointF point = flooredPoint(rawPoint);
    // The first drag event calls saveSlicesUndoInfo before anything moves; finishGesture compares
    // m_savedUndoInfo with the bounds at mouse up.
    if (!m_mouseMoved) {
        saveSlicesUndoInfo();
        m_mouseMoved = true;
    }
    PWXSlice* slice = m_draggingSlice.get();

    if (m_toolMode == DrawMode || m_partCode == PWXSlice::kResizePart) {
        if (slice) {
            const QPointF snapped = snapPointToGuides(point);
            // Normalized so dragging up or left works: anchor (10, 10) with the cursor at (4, 20)
            // gives a rectangle at (4, 10), 6 by 10.
            slice->setBounds(QRectF(m_dragAnchor, snapped).normalized());
            PWDimensionGuide::updateDimensionGuides(m_dimensionGuides);
        }
    } else if (m_partCode == PWXSlice::kBodyPart && slice && isSliceSelected(slice)) {
        // A slice Command-clicked out of the selection stays put, so the drag has nothing to
        // measure the others' motion by: they stay put too.
        const QPointF origin = slice->bounds().topLeft();
        // The motion needed to put the top-left where the grab offset says it belongs: offset (5,
        // 2), top-left (10, 10) and cursor (30, 20) give dx 15, dy 8. It is measured from the
        // slice's current position, so each event applies only the remaining difference to every
        // selected slice.
        double dx = point.x() - m_dragOffset.width() - origin.x();
        double dy = point.y() - m_dragOffset.height() - origin.y();
        const QSizeF correction =
            snapPointsToGuidesWithControlFlag(selectionSnappingPointsWithOffset(QSizeF(dx, dy)), controlKey(modifiers));
        dx += correction.width();
        dy += correction.height();
        moveSelectedSlicesBy(dx, dy);
        // Size guides are not shown while moving.
        endDragGuides();
    }

    if (slice)
        updateRulerMarkersForRect(slice->bounds());
}

void VNQLSlicesLayer::mouseUp(const QPointF&, Qt::KeyboardModifiers, QWidget*)
{
    // A mouse up after the gesture was already finished, for example by a mode change, does
    // nothing.
    if (m_tracking)
        finishGesture();
}

void VNQLSlicesLayer::finishGesture()
{
    pf::UndoManager* manager = undoManagerOrNull();

    if (m_toolMode == DrawMode) {
        const pf::Ref<PWXSlice> slice = m_draggingSlice;
        // Checked while registration is still off, so removing a click-sized slice leaves no step
        // behind.
        const bool tooSmall = slice && (slice->width() <= kMinimumSliceSide || slice->height() <= kMinimumSliceSide);
        if (tooSmall)
            removeSlice(slice);
        endDrawingGesture();
        // A single removeSlice step is registered after registration is back on, and only for a
        // slice that survived and is still listed.
        if (slice && !tooSmall && manager && indexOfSlice(slice.get()) >= 0) {
            manager->registerUndo(this, [this, slice] { removeSlice(slice); });
            setActionName(tr("Add Slice"));
        }
    } else if (m_mouseMoved && manager) {
        // Only a drag that changed something is worth a step.
        bool changed = false;
        // A step is registered only if a snapshot entry's bounds differ from the slice's bounds
        // now; undoing it restores the snapshot.
        for (const QVariant& value : std::as_const(m_savedUndoInfo)) {
            const QVariantMap entry = value.toMap();
            pf::Ref<PWXSlice> slice = pf::objectCast<PWXSlice>(entry.value(kVNQLSnapshotSliceKey));
            if (slice && slice->bounds() != entry.value(kVNQLSnapshotBoundsKey).toRectF())
                changed = true;
        }
        if (changed) {
            manager->registerUndo(this, [this, info = m_savedUndoInfo] { restoreSlicesWithUndoInfo(info); });
            // The name depends on the part grabbed and how many slices were selected.
            if (m_partCode == PWXSlice::kResizePart)
                setActionName(tr("Resize Slice"));
            else
                setActionName(m_selectedSlices.size() < 2 ? tr("Move Slice") : tr("Move Slices"));
        }
    }

    resetDragState();
}

// Menus and edit actions -----------------------------------------------------------------------------

pf::Ref<pf::Menu> VNQLSlicesLayer::menuForEvent(const QPointF& point, QWidget* view)
{
    // A click on a slice gets that slice's own menu instead of the layer's.
    if (pf::Ref<PWXSlice> slice = sliceAtPoint(flooredPoint(point)))
        return slice->menuForEvent(point, view);

    pf::Ref<pf::Menu> menu = pf::Menu::make();
    // Targeted items go straight to this layer; untargeted ones are left to the responder chain.
    // The tag carries the mode for setToolModeAction.
    const auto add = [&](const QString& title, const QString& action, int tag, bool targeted) {
        pf::Ref<pf::MenuItem> item = pf::MenuItem::make(title, action);
        item->setTag(tag);
        if (targeted)
            item->setTarget(this);
        menu->addItem(item);
    };
    add(tr("Draw Slices"), kSetToolModeAction, DrawMode, true);
    add(tr("Select Slices"), kSetToolModeAction, SelectMode, true);
    // The document answers the export.
    add(tr("Export Slices..."), kExportAction, 0, false);
    // Copy appears only with a selection, and Paste only when the pasteboard can yield slices.
    if (!m_selectedSlices.isEmpty())
        add(tr("Copy Slices"), kPWCopyAction, 0, true);
    if (PWXSlice::canInitWithPasteboard(*pf::Pasteboard::general()))
        add(tr("Paste Slices"), kPWPasteAction, 0, true);
    menu->addItem(pf::MenuItem::separator());
    add(tr("Slices Help..."), QStringLiteral("slicesHelpAction:"), 0, true);
    return menu;
}

void VNQLSlicesLayer::slicesHelpAction(const QVariant&)
{
    pf::HelpManager::showHelpForIdentifier(QStringLiteral("slices-layer"));
}

bool VNQLSlicesLayer::editCopy()
{
    return copySelectionToPasteboard(*pf::Pasteboard::general());
}

bool VNQLSlicesLayer::editPaste(const QString& actionName, std::optional<QPointF>)
{
    // Slices come back exactly where they were copied from.
    return pasteFromPasteboard(*pf::Pasteboard::general(), actionName);
}

bool VNQLSlicesLayer::editDelete(const QString& actionName)
{
    return deleteSelectedSlices(actionName);
}

bool VNQLSlicesLayer::editSelectAll(const QString&)
{
    // An empty list reports failure and posts nothing.
    if (m_slices.isEmpty())
        return false;
    selectAll();
    return true;
}

bool VNQLSlicesLayer::validateMenuItem(pf::UserInterfaceItem& item) const
{
    return validateUserInterfaceItem(item);
}

bool VNQLSlicesLayer::handlesAction(const QString& selector) const
{
    // The selectors performAction accepts; anything else is refused there.
    return selector == kPWCopyAction || selector == kPWPasteAction || selector == kPWDeleteAction
        || selector == kPWSelectAllAction || selector == kSetToolModeAction || selector == kExtractDrawingAction;
}

bool VNQLSlicesLayer::performAction(const QString& selector, const QString& actionName)
{
    // The standard edit actions reach this layer's edit hooks through the base class.
    if (selector == kExtractDrawingAction)
        return extractDrawingAction({}) != nullptr;
    // Unlisted selectors return false without reaching the base class.
    return handlesAction(selector) && PWLayer::performAction(selector, actionName);
}

// Archiving ----------------------------------------------------------------------------------------

void VNQLSlicesLayer::encodeWithCoder(pf::KeyedArchiver& coder) const
{
    PWLayer::encodeWithCoder(coder);
    // The slice list is stored as a property list of slice variants, in list order.
    coder.encodePropertyListValue(variantList(m_slices), kSlicesKey);
    coder.encodeInt32(m_toolMode, kToolModeKey);
}

void VNQLSlicesLayer::initWithCoder(pf::KeyedUnarchiver& coder)
{
    PWLayer::initWithCoder(coder);
    // Any slices already held are dropped without detaching them.
    m_slices.clear();
    QSet<const PWXSlice*> seen;
    // Non-slice entries and repeats are skipped; unlike setSlices, there is no check against
    // another layer owning a slice.
    for (const QVariant& value : coder.decodePropertyListValue(kSlicesKey).toList()) {
        pf::Ref<PWXSlice> slice = pf::objectCast<PWXSlice>(value);
        if (!slice || seen.contains(slice.get()))
            continue;
        seen.insert(slice.get());
        slice->setSlicesLayer(this);
        m_slices.append(slice);
    }
    // A loaded layer starts with nothing selected.
    m_selectedSlices.clear();
    // The stored mode is not read: a layer that has slices opens ready to select them.
    m_toolMode = m_slices.isEmpty() ? DrawMode : SelectMode;
    // Matches the constructor, so new slices drawn after loading are black.
    setSelectionColour(Qt::black);
}
