/*
 * Places instances of a symbol master on an object-owner layer with a press, drag and release
 * gesture. A press creates an instance scaled by the document's prescale, adds it as the layer's
 * pending object and turns undo registration off. Dragging moves that instance to the snapped
 * mouse point. Release can swap in a detached copy, turns undo back on and commits the result as
 * one named undoable placement. The gesture layer, the object being created and the undo flag are
 * state shared by these handlers; endGesture resets all three when a gesture is abandoned or the
 * tool is unset.
 */
#include "drawing/PWXSymbolTool.h"

#include "drawing/PWXSymbol.h"
#include "drawing/PWXSymbolManager.h"
#include "drawing/PWXSymbolMaster.h"
#include "frameworks/penwork/drawables/PWDrawablePath.h"
#include "frameworks/penwork/layers/PWDrawing.h"
#include "frameworks/penwork/layers/PWObjectOwnerLayer.h"
#include "frameworks/penwork/support/RVUndoManager.h"

#include "platform/foundation/Exception.h"
#include "platform/ui/Application.h"
#include "platform/ui/Bundle.h"

#include <QCoreApplication>
#include <QPixmap>

// Exposes the master to scripting by selector name: the setter casts its first argument to a
// master, and the getter returns an empty variant when no master is set.
PF_DEFINE_CLASS(PWXSymbolTool, PWObjectCreationTool)
{
    b.method(
        "setSymbolMaster:",
        std::function<QVariant(PWXSymbolTool&, const QVariantList&)>([](PWXSymbolTool& tool, const QVariantList& args) {
            tool.setSymbolMaster(pf::objectCast<PWXSymbolMaster>(args.value(0)));
            return QVariant();
        }));
    b.method("symbolMaster",
             std::function<QVariant(PWXSymbolTool&, const QVariantList&)>([](PWXSymbolTool& tool, const QVariantList&) {
                 return tool.symbolMaster() ? pf::toVariant(std::static_pointer_cast<pf::Object>(tool.symbolMaster()))
                                            : QVariant();
             }));
}

PWXSymbolTool::PWXSymbolTool()
{
    setStylePickupEnabled(false);
}

PWXSymbolTool::PWXSymbolTool(const pf::Ref<PWXSymbolMaster>& master) : PWXSymbolTool()
{
    // Delegates to the default constructor first, so the master is set on a tool whose style
    // pickup is already off.
    setSymbolMaster(master);
}

void PWXSymbolTool::setSymbolMaster(const pf::Ref<PWXSymbolMaster>& master)
{
    m_symbolMaster = master;
}

pf::Ref<PWDrawableObject> PWXSymbolTool::prototype() const
{
    // The tool works from m_symbolMaster, not a drawable prototype; reaching here trips the
    // assertion, and if execution continues the result is null.
    PF_ASSERT(false, "-prototype method is not used in PWXSymbolTool = use symbolMaster property instead");
    return nullptr;
}

void PWXSymbolTool::setPrototype(pf::Ref<PWDrawableObject> prototype)
{
    // Routes the inherited prototype setter to the master, so only a PWXSymbolMaster is accepted.
    setPrototypeMaster(prototype);
}

void PWXSymbolTool::setPrototypeMaster(const pf::Ref<pf::Object>& prototype)
{
    // A null prototype leaves the current master in place; a non-master trips the assertion and is
    // otherwise ignored.
    if (!prototype)
        return;
    auto master = std::dynamic_pointer_cast<PWXSymbolMaster>(prototype);
    PF_ASSERT(master, "PWXSymbolTool requires prototype to be a PWXSymbolMaster");
    if (master)
        setSymbolMaster(master);
}

pf::Ref<PWDrawableObject> PWXSymbolTool::objectFromPrototype()
{
    // An instance at the origin with the master's default scaling, or null without a master.
    return m_symbolMaster ? m_symbolMaster->symbolWithLocation(QPointF()) : nullptr;
}

pf::Ref<PWStyle> PWXSymbolTool::style() const
{
    // A style set for created objects wins over the master's own style; with neither, the result
    // is null.
    if (pf::Ref<PWStyle> shared = styleForCreatedObjects())
        return shared;
    return m_symbolMaster ? m_symbolMaster->style() : nullptr;
}

QCursor PWXSymbolTool::symbolToolCursor()
{
    // Built once on first use and shared by every tool; a missing stamp image falls back to the
    // crosshair, otherwise the hot spot is pixel (6, 23) of the image.
    static const QCursor cursor = [] {
        const QImage image = pf::Bundle::main().imageForResource(QStringLiteral("VNCR_Stamp"));
        return image.isNull() ? QCursor(Qt::CrossCursor) : QCursor(QPixmap::fromImage(image), 6, 23);
    }();
    return cursor;
}

QCursor PWXSymbolTool::cursor() const
{
    return symbolToolCursor();
}

int PWXSymbolTool::mouseDownAtPoint(const QPointF& point, PWDrawableObject*, PWLayer* layer, const PWToolEvent& event,
                                    PWToolUndoDelegate*)
{
    PF_ASSERT(layer, "layer in symbol creation tool mouse down was nil");
    auto* owner = dynamic_cast<PWObjectOwnerLayer*>(layer);
    PF_ASSERT(owner, "unexpected layer class passed to PWXSymbolTool, expected PWObjectOwnerLayer, got %s",
              layer ? qPrintable(layer->objClass().name()) : "nil");
    // Cleans up any pending instance and disabled undo left by an earlier unfinished press before
    // starting again.
    endGesture();
    if (!owner)
        return 0;
    // Nothing to place: say so rather than fail.
    if (!m_symbolMaster) {
        pf::Application::beep();
        return 0;
    }
    // The gesture layer is held weakly, so the drag and release handlers can check they arrive on
    // the layer where the press began.
    m_targetPath.reset();
    m_gestureLayer = owner->ref<PWLayer>();
    RVUndoManager* undo = owner->undoManager();
    // Undo stays off while the instance is pending, so adding and moving it registers nothing; the
    // flag records that this tool must turn it back on.
    if (undo) {
        undo->disableUndoRegistration();
        m_undoDisabledByGesture = true;
    }
    try {
        // Prescale comes from the drawing's owner when that object answers "prescale"; a zero,
        // negative, NaN or infinite value becomes 1, e.g. a document prescale of 0 gives 1.0.
        double prescale = 1.0;
        if (PWDrawing* drawing = owner->drawing())
            if (pf::Ref<pf::Object> document = drawing->owner(); document && document->respondsTo("prescale"))
                prescale = document->valueForKey("prescale").toDouble();
        if (!std::isfinite(prescale) || prescale <= 0.0)
            prescale = 1.0;
        pf::Ref<PWXSymbol> symbol = m_symbolMaster->symbolWithLocation(QPointF(), prescale);
        PF_ASSERT(symbol, "could not create a symbol instance, master = %s", qPrintable(m_symbolMaster->description()));
        setObjectBeingCreated(symbol);
        owner->addObjectPendingCreation(symbol);
        owner->deselectAll();
        symbol->setLocation(owner->snappedMousePoint(point, symbol.get(), false));
        Q_UNUSED(event);
    } catch (...) {
        pf::Application::beep();
        endGesture();
        throw;
    }
    return 0;
}

void PWXSymbolTool::mouseDraggedToPoint(const QPointF& point, int, PWLayer* layer, const PWToolEvent&,
                                        PWToolUndoDelegate*)
{
    auto* owner = dynamic_cast<PWObjectOwnerLayer*>(layer);
    pf::Ref<PWDrawableObject> pending = objectBeingCreated();
    // A drag only acts on the press's layer while an instance is pending; otherwise it is ignored.
    // The angle is reset to 0 on each move.
    if (!owner || !pending || owner != m_gestureLayer.lock().get())
        return;
    owner->deselectAll();
    pending->setAngle(0.0);
    pending->setLocation(owner->snappedMousePoint(point, pending.get(), false));
}

bool PWXSymbolTool::mouseUpAtPoint(const QPointF& point, int, PWLayer* layer, const PWToolEvent& event,
                                   PWToolUndoDelegate*)
{
    auto* owner = dynamic_cast<PWObjectOwnerLayer*>(layer);
    auto pending = std::dynamic_pointer_cast<PWXSymbol>(objectBeingCreated());
    // A release on another layer or with nothing pending abandons the gesture and reports false.
    if (!owner || !pending || owner != m_gestureLayer.lock().get()) {
        endGesture();
        return false;
    }
    // The master can ask for detached instances and the option key forces one; the detached object
    // is a mutable copy made from the pending symbol.
    const bool detached = (m_symbolMaster && m_symbolMaster->autoDetachesInstances()) || event.optionKey();
    pf::Ref<PWDrawableObject> placed = detached ? pending->mutableCopyOfMasterObject() : pending;
    if (!placed) {
        endGesture();
        return false;
    }
    // Undo is re-enabled before the commit so that the placement itself is registered as one
    // undoable action.
    if (RVUndoManager* undo = owner->undoManager(); undo && m_undoDisabledByGesture) {
        undo->enableUndoRegistration();
        m_undoDisabledByGesture = false;
    }
    placed->setLocation(owner->snappedMousePoint(point, placed.get(), false));
    // A detached copy replaces the pending instance on the layer, so only the copy is committed.
    if (detached) {
        owner->removePendingObject();
        owner->addObjectPendingCreation(placed);
    }
    // Committed without a name; the translated action name is set on the undo manager afterwards.
    owner->commitPendingObjectWithUndoActionName(QString());
    owner->replaceSelectionWithObject(placed);
    if (RVUndoManager* undo = owner->undoManager())
        undo->setActionName(QCoreApplication::translate("PWXSymbolTool", "Place Clip-Art"));
    if (placed->respondsTo("symbolInstanceWasPlaced:"))
        placed->perform("symbolInstanceWasPlaced:", {});
    // Ends the gesture without endGesture, since the committed object must not be removed as
    // pending.
    setObjectBeingCreated(nullptr);
    m_gestureLayer.reset();
    return true;
}

void PWXSymbolTool::toolControllerWillUnsetTool(PWToolController&)
{
    endGesture();
}

void PWXSymbolTool::endGesture()
{
    // Removes the pending object only if it is still the one this tool created, and re-enables
    // undo only if this tool turned it off; if the layer is gone, the flag is cleared without
    // re-enabling.
    pf::Ref<PWLayer> layer = m_gestureLayer.lock();
    auto* owner = dynamic_cast<PWObjectOwnerLayer*>(layer.get());
    pf::Ref<PWDrawableObject> pending = objectBeingCreated();
    if (owner && pending && owner->pendingObject() == pending)
        owner->removePendingObject();
    if (m_undoDisabledByGesture) {
        if (RVUndoManager* undo = owner ? owner->undoManager() : nullptr)
            undo->enableUndoRegistration();
        m_undoDisabledByGesture = false;
    }
    setObjectBeingCreated(nullptr);
    m_gestureLayer.reset();
}

std::optional<QByteArray> PWXSymbolTool::persistentData() const
{
    if (!m_symbolMaster)
        return std::nullopt;
    // The persisted form is the master's unique key encoded as UTF-8.
    return m_symbolMaster->uniqueKey().toUtf8();
}

bool PWXSymbolTool::shouldLoadPersistentData(const QByteArray& data)
{
    PF_ASSERT(!data.isNull(), "data was nil");
    // The key is read up to the first zero byte. The method returns true whether or not the key is
    // found.
    const QString key = QString::fromUtf8(data.constData());
    // A master no longer registered keeps the one the tool has (the default master), so the
    // stamp still places something.
    if (pf::Ref<PWXSymbolMaster> master = PWXSymbolManager::registeredSymbolForKey(key))
        setSymbolMaster(master);
    return true;
}
