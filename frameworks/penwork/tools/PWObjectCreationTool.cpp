/*
 * Implements the object-creation tool. A mouse down copies the prototype, styles it and parks it
 * in the owner layer's pending slot; drags reshape it with undo registration off. On mouse up the
 * object is either committed as one named undo step and selected, or removed from the pending
 * slot. m_creating and the weak m_creatingLayer track the gesture; abandonCreation clears both and
 * runs before each new gesture, on failure and when the tool is unset. The shared creation style
 * lives in a function-local static, changes to it or to a tool's own style post a notification,
 * and the tool's own style is saved and restored with its settings.
 */
#include "frameworks/penwork/tools/PWObjectCreationTool.h"

#include "frameworks/penwork/drawables/PWCentredPath.h"
#include "frameworks/penwork/drawables/PWRegularPolygonPath.h"
#include "frameworks/penwork/layers/PWDrawing.h"
#include "frameworks/penwork/layers/PWObjectOwnerLayer.h"
#include "frameworks/penwork/styles/PWStyle.h"
#include "frameworks/penwork/support/RVInfoFloater.h"
#include "frameworks/penwork/tools/PWToolView.h"
#include "platform/foundation/ClassBuilder.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"
#include "platform/foundation/NotificationCenter.h"

#include <QLineF>

#include <cmath>

namespace {

const QString kStyleSettingKey = QStringLiteral("style");

// Process-wide style used by every creation tool that has none of its own; it starts null and is
// created on first use.
pf::Ref<PWStyle>& sharedCreationStyle()
{
    static pf::Ref<PWStyle> style;
    return style;
}

// With a null style the info holds no "style" key, so observers read its absence as none.
void postStyleChange(pf::Reflective* object, const pf::Ref<PWStyle>& style)
{
    QVariantMap info;
    if (style)
        info.insert(QStringLiteral("style"), pf::toVariant(style));
    pf::NotificationCenter::defaultCenter().post(kPWDrawingToolCreatedObjectsStyleDidChange, object, info);
}

double viewScale(const PWToolEvent& event)
{
    const double scale = event.view ? event.view->scale() : 1.0;
    // Falls back to 1 for a missing view or a zero, negative, NaN or infinite scale, so the
    // drag-distance test always gets a usable factor.
    return std::isfinite(scale) && scale > 0.0 ? scale : 1.0;
}

// The angle of `d` rounded to 15 degree steps when `constrain`.
double dragAngle(const QPointF& d, bool constrain)
{
    double angle = std::atan2(d.y(), d.x());
    if (constrain) {
        // M_PI / 12 is 15 degrees; e.g. a drag at 50 degrees gives 50 / 15 = 3.33, rounded to 3,
        // so 45 degrees.
        const double step = M_PI / 12.0;
        angle = std::round(angle / step) * step;
    }
    return angle;
}

} // namespace

// Registers the properties and methods with the reflective class system; the two class methods
// wrap the static shared style, and the setter takes its style from the first argument.
PF_DEFINE_CLASS(PWObjectCreationTool, PWDrawingTool)
{
    b.property("style", &PWObjectCreationTool::style, &PWObjectCreationTool::setStyle);
    b.property("prototype", &PWObjectCreationTool::prototype, &PWObjectCreationTool::setPrototype);
    b.property("stylePickupEnabled", &PWObjectCreationTool::stylePickupEnabled,
               &PWObjectCreationTool::setStylePickupEnabled);
    b.method("objectFromPrototype", &PWObjectCreationTool::objectFromPrototype);
    b.classMethod("styleForCreatedObjects", [](const pf::Class&, const QVariantList&) {
        return pf::toVariant(PWObjectCreationTool::styleForCreatedObjects());
    });
    b.classMethod("setStyleForCreatedObjects:", [](const pf::Class&, const QVariantList& arguments) {
        PWObjectCreationTool::setStyleForCreatedObjects(pf::fromVariant<pf::Ref<PWStyle>>(arguments.value(0)));
        return QVariant();
    });
}

PWObjectCreationTool::PWObjectCreationTool() = default;
PWObjectCreationTool::~PWObjectCreationTool() = default;

pf::Ref<PWStyle> PWObjectCreationTool::styleForCreatedObjects()
{
    return sharedCreationStyle();
}

void PWObjectCreationTool::setStyleForCreatedObjects(const pf::Ref<PWStyle>& style)
{
    // Setting the same style again posts nothing.
    if (sharedCreationStyle() == style)
        return;
    sharedCreationStyle() = style;
    // A null sender marks a change of the shared style, as opposed to a tool's own.
    postStyleChange(nullptr, style);
}

void PWObjectCreationTool::setPrototype(pf::Ref<PWDrawableObject> prototype)
{
    m_prototype = std::move(prototype);
}

pf::Ref<PWDrawableObject> PWObjectCreationTool::objectFromPrototype()
{
    pf::Ref<PWDrawableObject> proto = prototype();
    // copy() answers a broader type; the cast yields null if the copy is not a drawable object.
    return proto ? std::dynamic_pointer_cast<PWDrawableObject>(proto->copy()) : nullptr;
}

pf::Ref<PWStyle> PWObjectCreationTool::style() const
{
    // With no style of its own the tool follows the shared one, including later changes to it.
    return m_style ? m_style : styleForCreatedObjects();
}

void PWObjectCreationTool::setStyle(const pf::Ref<PWStyle>& style)
{
    if (m_style == style)
        return;
    m_style = style;
    postStyleChange(this, style);
}

QString PWObjectCreationTool::defaultActionName() const
{
    // E.g. a prototype whose displayName is "Rectangle" gives "New Rectangle".
    if (pf::Ref<PWDrawableObject> proto = prototype())
        return QStringLiteral("New %1").arg(proto->displayName());
    return QStringLiteral("New Object");
}

QCursor PWObjectCreationTool::cursor() const
{
    return QCursor(Qt::CrossCursor);
}

QPointF PWObjectCreationTool::snappedPoint(PWObjectOwnerLayer& layer, const QPointF& point,
                                           const PWToolEvent& event) const
{
    return layer.snappedMousePoint(point, m_creating.get(), event.controlKey());
}

void PWObjectCreationTool::withoutUndo(PWLayer& layer, const std::function<void()>& edit)
{
    RVUndoManager* manager = layer.undoManager();
    // Without an undo manager there is no registration to switch off.
    if (!manager) {
        edit();
        return;
    }
    manager->disableUndoRegistration();
    // Registration is turned back on even when edit throws, so a failed edit cannot leave the
    // layer's undo off.
    try {
        edit();
    } catch (...) {
        manager->enableUndoRegistration();
        throw;
    }
    manager->enableUndoRegistration();
}

void PWObjectCreationTool::abandonCreation()
{
    auto* layer = dynamic_cast<PWObjectOwnerLayer*>(m_creatingLayer.lock().get());
    // Removes the pending object only while it is still this tool's object; another object in the
    // slot is left alone.
    if (layer && m_creating && layer->pendingObject() == m_creating)
        layer->removePendingObject();
    // The references are dropped even when the layer is gone or its slot holds something else.
    m_creating.reset();
    m_creatingLayer.reset();
}

void PWObjectCreationTool::pickUpStyle(PWDrawableObject& target)
{
    pf::Ref<PWStyle> picked = target.style();
    if (!picked)
        return;
    // The picked style replaces whichever style is in force: the tool's own if set, else the
    // shared one seen by all tools.
    if (m_style)
        setStyle(picked);
    else
        setStyleForCreatedObjects(picked);
}

int PWObjectCreationTool::mouseDownAtPoint(const QPointF& point, PWDrawableObject* target, PWLayer* layer,
                                           const PWToolEvent& event, PWToolUndoDelegate*)
{
    // Both flags are reset at every press so the previous gesture's state does not carry over.
    m_pickingUp = false;
    m_dragged = false;
    auto* owner = dynamic_cast<PWObjectOwnerLayer*>(layer);
    // An object left pending from an earlier gesture is dropped first, also when the press is
    // outside an owner layer.
    abandonCreation();
    if (!owner)
        return 0;
    // With pick-up enabled, a Command-click on an object only takes its style; m_pickingUp makes
    // the matching mouse up do nothing.
    if (m_stylePickupEnabled && event.commandKey() && target) {
        m_pickingUp = true;
        pickUpStyle(*target);
        return 0;
    }
    m_anchor = snappedPoint(*owner, point, event);
    // Null without a prototype; then the press creates nothing.
    pf::Ref<PWDrawableObject> object = beginPendingObject(*owner);
    if (!object)
        return 0;
    try {
        // Shaping from the anchor to itself places the object at the press point; if shaping
        // throws, the pending object is removed before the exception goes on.
        withoutUndo(*owner, [&] { shapeObject(*object, m_anchor, m_anchor, event); });
    } catch (...) {
        abandonCreation();
        throw;
    }
    return 0;
}

void PWObjectCreationTool::mouseDraggedToPoint(const QPointF& point, int, PWLayer* layer, const PWToolEvent& event,
                                               PWToolUndoDelegate*)
{
    auto* owner = dynamic_cast<PWObjectOwnerLayer*>(layer);
    if (!owner || !isCreatingIn(layer))
        return;
    const QPointF p = snappedPoint(*owner, point, event);
    // Measured in screen units: e.g. 1.5 drawing units at view scale 2 give 3, at least 2, so it
    // is a drag. Once set, m_dragged stays true even if the mouse returns near the anchor.
    if (QLineF(p, m_anchor).length() * viewScale(event) >= kMinimumDragDistance)
        m_dragged = true;
    // Reshaped on every drag event, also below the threshold, so the object follows the mouse from
    // the start.
    withoutUndo(*owner, [&] { shapeObject(*m_creating, m_anchor, p, event); });
    // The size read-out next to the mouse.
    if (PWDrawableObject::displaysSizeInfoWhenDragging() && event.view && event.view->widget()) {
        const QSizeF size = m_creating->logicalBounds().size();
        PWDrawing* drawing = owner->drawing();
        // With a drawing, a length is converted to its units with two decimals and followed by its
        // unit abbreviation; without one it is shown in points with one decimal, e.g. "72.0".
        auto length = [&](double points) {
            return drawing ? QStringLiteral("%1 %2")
                                 .arg(drawing->convertLength(points), 0, 'f', 2)
                                 .arg(drawing->abbreviatedDrawingUnits())
                           : QString::number(points, 'f', 1);
        };
        RVInfoFloater* floater = RVInfoFloater::infoFloater();
        floater->setStringValue(QStringLiteral("%1 × %2").arg(length(size.width()), length(size.height())));
        // The floater is placed by the raw mouse point, not the snapped one, converted from
        // drawing to view coordinates.
        floater->positionNearPoint(event.view->convertFromDrawing(point), event.view->widget());
        floater->show();
    }
}

bool PWObjectCreationTool::mouseUpAtPoint(const QPointF& point, int, PWLayer* layer, const PWToolEvent& event,
                                          PWToolUndoDelegate* delegate)
{
    auto* owner = dynamic_cast<PWObjectOwnerLayer*>(layer);
    // Hidden at every mouse up, whatever the outcome.
    RVInfoFloater::hideInfoFloater();
    if (m_pickingUp) {
        m_pickingUp = false;
        return false;
    }
    // A release outside the layer the gesture began in drops the object.
    if (!owner || !isCreatingIn(layer)) {
        abandonCreation();
        return false;
    }
    pf::Ref<PWDrawableObject> object = m_creating;
    const QPointF p = snappedPoint(*owner, point, event);
    // The same screen-distance test as while dragging, so a press and release far enough apart
    // counts as a drag even with no drag events between.
    if (QLineF(p, m_anchor).length() * viewScale(event) >= kMinimumDragDistance)
        m_dragged = true;
    bool keep = false;
    withoutUndo(*owner, [&] {
        // A click keeps the shape given at mouse down; only a drag is reshaped to the release
        // point.
        if (m_dragged)
            shapeObject(*object, m_anchor, p, event);
        // Runs with undo off, so whatever finishObject changes counts as part of the creation. The
        // object is kept only if both the subclass test and its own validity test pass.
        keep = finishObject(*object, m_dragged, event) && object->objectIsValid();
    });
    if (!keep) {
        abandonCreation();
        return false;
    }
    // For objects typed into at once, the commit runs with undo off, so no step is recorded here;
    // PWNewTextCreation::recordCreation records it later.
    if (typesIntoNewObject(event))
        // No delegate: it names the step, and there is none yet.
        withoutUndo(*owner, [&] { commitObjectBeingCreated(*owner, nullptr); });
    else
        commitObjectBeingCreated(*owner, delegate);
    didCreateObject(*object, event);
    return true;
}

pf::Ref<PWDrawableObject> PWObjectCreationTool::beginPendingObject(PWObjectOwnerLayer& layer)
{
    // Clears any earlier pending object, so a tool has at most one pending at a time.
    abandonCreation();
    pf::Ref<PWDrawableObject> object = objectFromPrototype();
    if (!object)
        return nullptr;
    // A new object holds the creation style itself only when that style is meant to be shared
    // (marked so, or a registered library style); otherwise it gets its own copy, so editing one
    // object never restyles another.
    if (pf::Ref<PWStyle> s = style())
        object->setStyle(s->styleSharable() || s->isStyleRegistered() ? s : s->clone());
    // The object waits in the layer's pending slot until it is committed or removed.
    layer.addObjectPendingCreation(object);
    m_creating = object;
    // Held weakly, so the tool does not keep a layer alive; once the layer is gone isCreatingIn
    // fails.
    m_creatingLayer = std::static_pointer_cast<PWLayer>(layer.shared_from_this());
    return object;
}

bool PWObjectCreationTool::isCreatingIn(const PWLayer* layer) const
{
    // Compares by identity; locking an expired layer yields null, which never equals a live layer.
    return m_creating && layer && m_creatingLayer.lock().get() == layer;
}

bool PWObjectCreationTool::commitObjectBeingCreated(PWObjectOwnerLayer& layer, PWToolUndoDelegate* delegate)
{
    // Both must hold: the tool tracks an object in this layer, and the layer still has that same
    // object pending; otherwise nothing is added and the tracking is cleared.
    if (!isCreatingIn(&layer) || layer.pendingObject() != m_creating) {
        abandonCreation();
        return false;
    }
    pf::Ref<PWDrawableObject> object = m_creating;
    // The delegate brackets the commit; with a null delegate, as for objects typed into at once,
    // there is no bracket.
    if (delegate)
        delegate->toolWillPerformUndoableAction(*this);
    layer.commitPendingObjectWithUndoActionName(actionName());
    layer.replaceSelectionWithObject(object);
    // Once committed the object is no longer pending, so the tool stops tracking it.
    m_creating.reset();
    m_creatingLayer.reset();
    if (delegate)
        delegate->toolDidPerformUndoableAction(*this);
    return true;
}

void PWObjectCreationTool::toolControllerWillUnsetTool(PWToolController&)
{
    // Switching tools mid-gesture removes the pending object instead of committing it.
    abandonCreation();
}

void PWObjectCreationTool::shapeObject(PWDrawableObject& object, const QPointF& anchor, const QPointF& point,
                                       const PWToolEvent& event) const
{
    auto* centred = dynamic_cast<PWCentredPath*>(&object);
    const auto* polygon = dynamic_cast<PWRegularPolygonPath*>(&object);
    // Regular polygons set to be created from a corner take the box path even in centre mode.
    const bool fromCorner = polygon && polygon->pathCreationMode() == PWRegularPolygonPath::kCreateFromCorner;

    if (m_mode == CreationMode::kCentreCreation && !fromCorner) {
        const QPointF d = point - anchor;
        // In centre mode the distance from anchor to pointer is the radius, its direction the
        // angle.
        const double radius = std::hypot(d.x(), d.y());
        // At zero radius the object keeps its current angle, since a zero vector has no direction.
        const double angle = radius > 0.0 ? dragAngle(d, event.shiftKey()) : object.angle();
        if (centred) {
            centred->setLocation(anchor);
            // A zero radius is not applied, leaving the current radius, e.g. at mouse down where
            // anchor equals point.
            if (radius > 0.0)
                centred->setRadius(radius);
            centred->setAngle(angle);
        } else {
            // Other objects get a square of side 2r centred on the anchor; e.g. a pointer 30 right
            // and 40 down gives r = 50 and a 100 by 100 square.
            object.setSize(QSizeF(2.0 * radius, 2.0 * radius));
            object.setAngle(angle);
            object.setLocation(anchor);
        }
        return;
    }

    QPointF d = point - anchor;
    if (event.shiftKey()) {
        // Shift squares the box with the larger side and keeps the drag's direction: e.g. d = (30,
        // -10) becomes (30, -30).
        const double side = std::max(std::abs(d.x()), std::abs(d.y()));
        d = QPointF(std::copysign(side, d.x()), std::copysign(side, d.y()));
    }
    // Option grows the box both ways from the anchor: e.g. anchor (10, 10) with d = (5, 5) gives
    // (5, 5) to (15, 15). normalized keeps width and height positive for drags up or left.
    const QRectF box =
        event.optionKey() ? QRectF(anchor - d, anchor + d).normalized() : QRectF(anchor, anchor + d).normalized();
    if (centred) {
        centred->setLocation(box.center());
        // A centred path fits a circle in the box, its radius half the shorter side; e.g. a 40 by
        // 20 box gives 10.
        const double radius = std::min(box.width(), box.height()) / 2.0;
        if (radius > 0.0)
            centred->setRadius(radius);
        return;
    }
    // Box-shaped objects are always upright; any angle from the prototype copy is reset.
    object.setAngle(0.0);
    object.setSize(box.size());
    // The location is the point the object is placed by: the box's centre moved by the offset.
    const QPointF offset = object.offset();
    // E.g. a 100 by 50 box centred at (0, 0) with offset (-0.5, -0.5) gives location (-50, -25),
    // the box's top-left corner.
    object.setLocation(box.center() + QPointF(offset.x() * box.width(), offset.y() * box.height()));
}

bool PWObjectCreationTool::finishObject(PWDrawableObject&, bool dragged, const PWToolEvent&)
{
    // The base drops clicks; subclasses override this to keep or adjust objects made by a click.
    return dragged;
}

QVariantMap PWObjectCreationTool::toolSettings() const
{
    QVariantMap settings = PWDrawingTool::toolSettings();
    // Only a style of the tool's own is saved; the shared style is not.
    if (m_style) {
        const QByteArray data = pf::KeyedArchiver::archivedData(m_style);
        // An empty archive is left out of the settings.
        if (!data.isEmpty())
            settings.insert(kStyleSettingKey, data);
    }
    return settings;
}

void PWObjectCreationTool::applyToolSettings(const QVariantMap& settings)
{
    PWDrawingTool::applyToolSettings(settings);
    const QVariant stored = settings.value(kStyleSettingKey);
    // A missing value or one that is not a byte array leaves the current style.
    if (stored.typeId() != QMetaType::QByteArray)
        return;
    pf::Error error;
    // A failed unarchive leaves m_style as it was; a success sets it directly, not through
    // setStyle, so no notification is posted.
    if (pf::Ref<PWStyle> restored = pf::KeyedUnarchiver::unarchiveObjectOfClass<PWStyle>(stored.toByteArray(), &error))
        m_style = restored;
}
