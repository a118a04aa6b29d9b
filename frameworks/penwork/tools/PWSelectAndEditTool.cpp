/*
 * Implements the select-and-edit tool. A press chooses one gesture (Handle, Move, Marquee, Guide
 * or none) in m_drag, later drags dispatch on it, and mouse up finishes it, names the undo action
 * and calls reset. Moves can span other visible, unlocked owner layers when the user default says
 * so. Layers that mark selection by frames only get a frame offset during the drag and the real
 * move at release. A double click enters a group, after which presses go to mouseDownInGroup and
 * work in that group's coordinates through m_toLocal until Escape, a click outside the group or
 * unsetting the tool.
 */
#include "frameworks/penwork/tools/PWSelectAndEditTool.h"

#include "frameworks/penwork/drawables/PWConnectableLine.h"
#include "frameworks/penwork/drawables/PWDrawablePath.h"
#include "frameworks/penwork/drawables/PWDrawableShape.h"
#include "frameworks/penwork/drawables/PWKnob.h"
#include "frameworks/penwork/drawables/PWShapeGroup.h"
#include "frameworks/penwork/drawables/PWTextPath.h"
#include "frameworks/penwork/drawables/PWTextShape.h"
#include "frameworks/penwork/geometry/Geometry.h"
#include "frameworks/penwork/layers/PWDrawing.h"
#include "frameworks/penwork/layers/PWGuideLayer.h"
#include "frameworks/penwork/layers/PWObjectOwnerLayer.h"
#include "frameworks/penwork/support/RVInfoFloater.h"
#include "frameworks/penwork/support/RVUndoManager.h"
#include "frameworks/penwork/tools/PWSnapping.h"
#include "frameworks/penwork/tools/PWToolView.h"
#include "platform/foundation/ClassBuilder.h"
#include "platform/foundation/UserDefaults.h"

#include <QPainter>
#include <QSet>

#include <cmath>

namespace {

const QString kMoveOnAllLayersDefault = QStringLiteral("PWSelectAndEditToolMoveOperatesOnAllLayers");

double safeScale(const PWToolEvent& event)
{
    const double scale = event.view ? event.view->scale() : 1.0;
    // Falls back to 1 when there is no view or the scale is zero, negative, infinite or NaN, so
    // tolerances divided by it stay finite.
    return std::isfinite(scale) && scale > 0.0 ? scale : 1.0;
}

QString lengthText(PWDrawing* drawing, double points)
{
    // Without a drawing the value is bare points with one decimal. With a drawing it is converted
    // to the drawing's units, with two decimals and the units' abbreviation.
    if (!drawing)
        return QString::number(points, 'f', 1);
    return QStringLiteral("%1 %2")
        .arg(drawing->convertLength(points), 0, 'f', 2)
        .arg(drawing->abbreviatedDrawingUnits());
}

// The control flag that leaves a point unsnapped (it turns the drawing's snapping round): a
// member of a group works in the group's coordinates, where the drawing's grid does not lie.
bool unsnappedFlag(const PWDrawableObject& object)
{
    PWDrawing* drawing = object.drawing();
    // Without a drawing the flag is false.
    return drawing && drawing->snapsToGrid();
}

} // namespace

// A dimension-guide data source over the rectangle being dragged.
class PWSelectAndEditTool::RectSource : public PWDimensionGuideDataSource {
public:
    // Carries the drawing for unit text and the class handed to the guides.
    RectSource(PWDrawing* drawing, const QRectF& rect, const pf::Class* cls)
        : m_drawing(drawing), rect(rect), m_class(cls)
    {
    }

    // In position mode a vertical guide runs from (left, 0) to the top left, measuring top. For
    // rect (10, 20, 30 × 40) that is 20. Other modes span the rect itself: a vertical guide gives
    // height 40 and a horizontal one width 30.
    QPair<QPointF, QPointF> dimensionPointsForMode(int mode, bool isVertical, const QVariant&) const override
    {
        if (mode == PWDimensionGuide::kPositionMode) {
            // From the drawing's left (top) edge to the rectangle.
            return isVertical ? qMakePair(QPointF(rect.left(), 0.0), rect.topLeft())
                              : qMakePair(QPointF(0.0, rect.top()), rect.topLeft());
        }
        return isVertical ? qMakePair(rect.topLeft(), rect.bottomLeft()) : qMakePair(rect.topLeft(), rect.topRight());
    }
    QString dimensionStringForLength(double length) const override { return lengthText(m_drawing, length); }
    const pf::Class* dimensionGuideClass() const override { return m_class; }

    PWDrawing* m_drawing;
    // Public, because dragMove and dragHandle overwrite it before each updateDimensionGuides.
    QRectF rect;
    const pf::Class* m_class;
};

PF_DEFINE_CLASS(PWSelectAndEditTool, PWDrawingTool)
{
    // Registers class methods that read and write the all-layers move preference by name. The
    // setter takes its first argument as a bool.
    b.classMethod("moveOperatesOnAllLayers", [](const pf::Class&, const QVariantList&) {
        return QVariant(PWSelectAndEditTool::moveOperatesOnAllLayers());
    });
    b.classMethod("setMoveOperatesOnAllLayers:", [](const pf::Class&, const QVariantList& arguments) {
        PWSelectAndEditTool::setMoveOperatesOnAllLayers(pf::variantToBool(arguments.value(0)));
        return QVariant();
    });
}

PWSelectAndEditTool::PWSelectAndEditTool() = default;
PWSelectAndEditTool::~PWSelectAndEditTool()
{
    // The guides point at m_dimensionSource, so they are ended before the tool and its source are
    // destroyed.
    endGuides();
}

bool PWSelectAndEditTool::moveOperatesOnAllLayers()
{
    // Read from the standard user defaults on every call, so a change applies to the next move.
    return pf::UserDefaults::standard().boolForKey(kMoveOnAllLayersDefault);
}

void PWSelectAndEditTool::setMoveOperatesOnAllLayers(bool allLayers)
{
    pf::UserDefaults::standard().setBool(allLayers, kMoveOnAllLayersDefault);
}

void PWSelectAndEditTool::reset()
{
    // Clears per-gesture state only. endFramesMove(false) drops frame offsets without placing
    // anything, so an abandoned move leaves objects where they were. The entered group, outer
    // group and chosen member survive, keeping a group entered across gestures.
    endGuides();
    endFramesMove(false);
    m_drag = Drag::None;
    m_changed = false;
    m_moving.clear();
    m_movingSet.clear();
    m_framesDelta = QPointF();
    m_copyOnMove = false;
    m_copied = false;
    m_handleObject.reset();
    m_handlePart = 0;
    m_marquee = QRectF();
    m_marqueeBase.clear();
    m_toLocal = QTransform();
    m_draggingMember = false;
}

int PWSelectAndEditTool::mouseDownAtPoint(const QPointF& point, PWDrawableObject* target, PWLayer* layer,
                                          const PWToolEvent& event, PWToolUndoDelegate*)
{
    // Clears the previous gesture even when this press lands outside an owner layer.
    reset();
    m_start = point;
    auto* owner = dynamic_cast<PWObjectOwnerLayer*>(layer);
    // A layer that owns no objects gives no gesture: m_drag stays None.
    if (!owner)
        return 0;
    if (m_enteredGroup) {
        // mouseDownInGroup may exit the group. In that case the same click falls through and is
        // handled as an ordinary one.
        const int part = mouseDownInGroup(*owner, point, event);
        if (m_enteredGroup)
            return part;
        // The click left the group: it goes on as any other.
    }

    // Handles of selected objects come before the objects themselves, topmost first. A
    // selection too large to show its handles has none to grab.
    PWObjectOwnerLayer::ObjectList selected;
    if (!owner->marksSelectionByFrames())
        selected = owner->selectedAvailableObjects();
    for (auto it = selected.crbegin(); it != selected.crend(); ++it) {
        const int part = (*it)->hitPart(point);
        // Only a part above 0 is a handle.
        if (part > 0) {
            m_drag = Drag::Handle;
            m_handleObject = *it;
            m_handlePart = part;
            // The handle press is forwarded with the Control flag, and the size guides start from
            // the object's current bounds.
            m_handleObject->mouseDownAtPoint(point, part, event.controlKey());
            startGuides(owner->drawing(), m_handleObject->logicalBounds(), &m_handleObject->objClass(),
                        PWDimensionGuide::kSizeMode);
            return part;
        }
    }

    if (target && target->visible()) {
        // Obtains an owning reference to the raw target so the selection can hold it.
        pf::Ref<PWDrawableObject> hit = std::static_pointer_cast<PWDrawableObject>(target->shared_from_this());
        const bool isText = dynamic_cast<PWTextShape*>(target) || dynamic_cast<PWTextPath*>(target);
        // A double click on unlocked text starts text editing, but only when a view exists to edit
        // in.
        if (event.clickCount >= 2 && isText && !target->locked() && event.view) {
            owner->replaceSelectionWithObject(hit);
            event.view->beginTextEditing(target);
            return PWDrawableObject::kEntireObjectPart;
        }
        if (event.clickCount >= 2 && !event.shiftKey() && !target->locked()) {
            // An empty group is not entered. m_outerGroup remembers the group entered from the
            // layer, so later presses can check it is still there.
            if (auto group = std::dynamic_pointer_cast<PWShapeGroup>(hit); group && group->countOfMembers() > 0) {
                m_outerGroup = group;
                enterGroup(*owner, group, point);
                return PWDrawableObject::kEntireObjectPart;
            }
        }
        if (event.shiftKey()) {
            // Shift toggles. A selected target is removed and no move starts; otherwise it is
            // added and the move begins.
            if (owner->isSelectedObject(target)) {
                owner->removeObjectFromSelection(hit);
                return PWDrawableObject::kEntireObjectPart;
            }
            owner->addObjectToSelection(hit);
        } else if (!owner->isSelectedObject(target)) {
            owner->replaceSelectionWithObject(hit);
        }
        // Locked objects can be selected but not moved.
        if (!target->locked())
            beginMove(*owner, event);
        return PWDrawableObject::kEntireObjectPart;
    }

    // On empty space, a nearby guide is grabbed before any marquee starts.
    if (beginGuideDrag(*owner, point, event))
        return 0;

    m_drag = Drag::Marquee;
    if (!event.shiftKey())
        owner->deselectAll();
    // The selection at the start of the band, already empty without Shift, is the base each drag
    // step rebuilds from.
    m_marqueeBase = owner->selection();
    return 0;
}

void PWSelectAndEditTool::beginMove(PWObjectOwnerLayer& layer, const PWToolEvent& event)
{
    // The active layer always comes first. Others are added only when the preference is on.
    QList<PWObjectOwnerLayer*> layers{&layer};
    if (moveOperatesOnAllLayers()) {
        if (PWDrawing* drawing = layer.drawing()) {
            for (const auto& other : drawing->flattenedLayers()) {
                auto* otherOwner = dynamic_cast<PWObjectOwnerLayer*>(other.get());
                // Other layers must own objects and be visible and unlocked. The active layer is
                // not checked again.
                if (otherOwner && otherOwner != &layer && otherOwner->visible() && !otherOwner->locked())
                    layers.append(otherOwner);
            }
        }
    }
    QRectF bounds;
    const pf::Class* cls = nullptr;
    for (PWObjectOwnerLayer* l : layers) {
        const bool byFrames = l->marksSelectionByFrames();
        // Frame-marking layers are remembered so dragMove can set their frame offset and
        // endFramesMove can clear it.
        if (byFrames)
            m_framesLayers.append(l->ref<PWObjectOwnerLayer>());
        for (const auto& object : l->selectedAvailableObjects()) {
            // Location-locked objects are neither moved nor counted in the bounds.
            if (object->locationLocked())
                continue;
            m_moving.push_back({object, object->location(), byFrames});
            // Starts from the first object's own bounds rather than uniting with an empty
            // rectangle.
            bounds = bounds.isNull() ? object->logicalBounds() : bounds.united(object->logicalBounds());
            cls = cls ? cls : &object->objClass();
        }
    }
    // With nothing movable m_drag stays as reset left it, and later drags do nothing.
    if (m_moving.empty())
        return;
    m_drag = Drag::Move;
    m_startBounds = bounds;
    // Option at the press decides copying, but the copies are only made on the first real drag
    // step.
    m_copyOnMove = event.optionKey();
    // The guides get an object class only when exactly one object moves.
    startGuides(layer.drawing(), bounds, m_moving.size() == 1 ? cls : nullptr, PWDimensionGuide::kPositionMode);
}

void PWSelectAndEditTool::mouseDraggedToPoint(const QPointF& point, int, PWLayer* layer, const PWToolEvent& event,
                                              PWToolUndoDelegate*)
{
    auto* owner = dynamic_cast<PWObjectOwnerLayer*>(layer);
    if (!owner)
        return;
    switch (m_drag) {
    case Drag::Move: dragMove(*owner, point, event); break;
    case Drag::Handle: dragHandle(point, event); break;
    case Drag::Marquee: dragMarquee(*owner, point, event); break;
    case Drag::Guide: dragGuide(*owner, point, event); break;
    case Drag::None: break;
    }
}

void PWSelectAndEditTool::makeCopies(PWObjectOwnerLayer& activeLayer)
{
    QList<pf::Ref<PWDrawableObject>> activeCopies;
    QList<pf::Ref<PWDrawableObject>> originals;
    QList<pf::Ref<PWDrawableObject>> copies;
    for (Moving& moving : m_moving) {
        auto* home = dynamic_cast<PWObjectOwnerLayer*>(moving.object->layer());
        // Each copy joins its original's layer, and moving.object becomes the copy. The rest of
        // the drag then moves the copies while the originals, not yet moved, stay put.
        auto copy = std::dynamic_pointer_cast<PWDrawableObject>(moving.object->copy());
        // An entry that fails either cast is left as it is, so the original itself moves.
        if (!home || !copy)
            continue;
        originals.append(moving.object);
        copies.append(copy);
        home->addObject(copy);
        if (home == &activeLayer)
            activeCopies.append(copy);
        else
            home->exchangeSelectionWithObjectsFromArray({copy});
        moving.object = copy;
    }
    // Connectors copied with the objects they join join the copies.
    PWConnectableLine::reattachCopies(originals, copies);
    // The copies in the active layer become its selection all at once.
    activeLayer.exchangeSelectionWithObjectsFromArray(activeCopies);
    m_copied = true;
}

void PWSelectAndEditTool::dragMove(PWObjectOwnerLayer& layer, const QPointF& point, const PWToolEvent& event)
{
    QPointF delta = point - m_start;
    // A press with no motion and no earlier change makes no copy and records no change.
    if (delta.isNull() && !m_changed)
        return;
    if (m_draggingMember) {
        // A member lives in its group's coordinates.
        const QPointF localDelta = m_toLocal.map(point) - m_toLocal.map(m_start);
        for (const Moving& moving : m_moving)
            moving.object->setLocation(moving.startLocation + localDelta);
        m_changed = true;
        if (m_dimensionSource) {
            m_dimensionSource->rect = m_startBounds.translated(delta);
            PWDimensionGuide::updateDimensionGuides(m_dimensionGuides);
        }
        redisplayGroupFeedback();
        return;
    }
    if (m_copyOnMove && !m_copied)
        makeCopies(layer);
    // Built once per gesture, after any copies, so snapping ignores exactly the objects being
    // moved.
    if (m_movingSet.isEmpty()) {
        m_movingSet.reserve(qsizetype(m_moving.size()));
        for (const Moving& moving : m_moving)
            m_movingSet.insert(moving.object.get());
    }
    // snapMovedRect returns a correction for the moved bounds, which is added to the raw delta.
    delta += PWSnapping::snapMovedRect(m_startBounds.translated(delta), layer, m_movingSet, event.controlKey(),
                                       safeScale(event));
    for (const Moving& moving : m_moving)
        if (!moving.byFrames)
            moving.object->setLocation(moving.startLocation + delta);
    // Kept so endFramesMove can apply the final delta at release.
    m_framesDelta = delta;
    for (const auto& framesLayer : std::as_const(m_framesLayers))
        framesLayer->setSelectionFramesOffset(delta);
    m_changed = true;
    const QRectF moved = m_startBounds.translated(delta);
    if (m_dimensionSource) {
        m_dimensionSource->rect = moved;
        PWDimensionGuide::updateDimensionGuides(m_dimensionGuides);
    }
    PWDrawing* drawing = layer.drawing();
    // The readout shows the moved bounds' top left in drawing units.
    showReadout(event, point,
                QStringLiteral("%1, %2").arg(lengthText(drawing, moved.left()), lengthText(drawing, moved.top())));
}

void PWSelectAndEditTool::endFramesMove(bool placed)
{
    for (const auto& framesLayer : std::as_const(m_framesLayers))
        framesLayer->setSelectionFramesOffset({});
    m_framesLayers.clear();
    // Only a placed move with a non-zero delta moves the frame-marked objects, each from its start
    // location.
    if (placed && !m_framesDelta.isNull())
        for (const Moving& moving : m_moving)
            if (moving.byFrames)
                moving.object->setLocation(moving.startLocation + m_framesDelta);
}

void PWSelectAndEditTool::dragHandle(const QPointF& point, const PWToolEvent& event)
{
    if (!m_handleObject)
        return;
    PWDrawableObject& object = *m_handleObject;
    // These snapshots let a handle press that changes nothing produce no undo action.
    const double angleBefore = object.angle();
    const QRectF boundsBefore = object.logicalBounds();
    // A member of an entered group takes the point in the group's coordinates, unsnapped.
    object.mouseDraggedAtPoint(m_toLocal.map(point), m_handlePart,
                               m_draggingMember ? unsnappedFlag(object) : event.controlKey());
    const bool rotating = dynamic_cast<PWDrawableShape*>(&object) && m_handlePart == PWDrawableShape::kRotationHandle;
    if (rotating && event.shiftKey()) {
        // The angle is in radians, and the step is 15°. An angle of 0.3 rounds to 1 step, 0.2618.
        const double step = M_PI / 12.0;
        object.setAngle(std::round(object.angle() / step) * step);
    }
    if (object.angle() != angleBefore || object.logicalBounds() != boundsBefore)
        m_changed = true;
    if (m_dimensionSource) {
        m_dimensionSource->rect = object.logicalBounds();
        PWDimensionGuide::updateDimensionGuides(m_dimensionGuides);
    }
    if (m_draggingMember)
        redisplayGroupFeedback();
    PWDrawing* drawing = object.drawing();
    if (rotating) {
        // Normalised into 0 to 360: −30 shows as 330.
        double degrees = std::fmod(object.angleInDegrees(), 360.0);
        if (degrees < 0)
            degrees += 360.0;
        showReadout(event, point, RVInfoFloater::formatValue(QStringLiteral("0.0°"), degrees));
    } else if (dynamic_cast<PWDrawableShape*>(&object)) {
        showReadout(
            event, point,
            QStringLiteral("%1 × %2").arg(lengthText(drawing, object.width()), lengthText(drawing, object.height())));
    } else {
        showReadout(event, point,
                    QStringLiteral("%1, %2").arg(lengthText(drawing, point.x()), lengthText(drawing, point.y())));
    }
}

void PWSelectAndEditTool::dragMarquee(PWObjectOwnerLayer& layer, const QPointF& point, const PWToolEvent& event)
{
    const QRectF old = m_marquee;
    m_marquee = pw::NSRectFromTwoPoints(m_start, point);
    // The same band again (the button released where the last drag ended) chooses the same.
    if (m_marquee == old && !old.isNull())
        return;
    // Rebuilt from the base every time, so objects that leave the band drop out of the selection
    // again.
    QList<pf::Ref<PWDrawableObject>> chosen = m_marqueeBase;
    // The objects already chosen (with Shift), looked up in a set: a list search made a band
    // over thousands of objects cost the square of them. The layer answers each object once.
    QSet<const PWDrawableObject*> taken;
    taken.reserve(chosen.size());
    for (const auto& object : std::as_const(chosen))
        taken.insert(object.get());
    // Only unlocked objects whose bounds meet the band are added. Those already in the base are
    // skipped, so none appears twice.
    for (const auto& object : layer.objectsInRect(m_marquee))
        if (!object->locked() && object->logicalBounds().intersects(m_marquee)
            && (taken.isEmpty() || !taken.contains(object.get())))
            chosen.append(object);
    layer.exchangeSelectionWithObjectsFromArray(chosen);
    if (event.view) {
        const double margin = 2.0 / safeScale(event);
        // Repaints the old band together with the new one, plus 2 screen pixels, so the old edges
        // are erased.
        event.view->setNeedsDisplayInDrawingRect(old.united(m_marquee).adjusted(-margin, -margin, margin, margin));
    }
}

bool PWSelectAndEditTool::beginGuideDrag(PWObjectOwnerLayer& layer, const QPointF& point, const PWToolEvent& event)
{
    PWDrawing* drawing = layer.drawing();
    pf::Ref<PWGuideLayer> guides = drawing ? drawing->guideLayer() : nullptr;
    // No guide can be grabbed when the guide layer is missing, hidden or locked.
    if (!guides || !guides->visible() || guides->locked())
        return false;
    // kGuideHitTolerance is in screen pixels, turned into drawing units.
    const double tolerance = kGuideHitTolerance / safeScale(event);
    // The nearest guide within tolerance wins. Because the test uses <=, a later equal distance
    // wins, so a vertical guide beats a horizontal one at the same distance.
    double best = tolerance;
    bool found = false;
    for (double y : guides->horizontalGuides()) {
        if (std::abs(y - point.y()) <= best) {
            best = std::abs(y - point.y());
            m_guideIsHorizontal = true;
            m_guidePosition = y;
            found = true;
        }
    }
    for (double x : guides->verticalGuides()) {
        if (std::abs(x - point.x()) <= best) {
            best = std::abs(x - point.x());
            m_guideIsHorizontal = false;
            m_guidePosition = x;
            found = true;
        }
    }
    if (found)
        m_drag = Drag::Guide;
    return found;
}

void PWSelectAndEditTool::dragGuide(PWObjectOwnerLayer& layer, const QPointF& point, const PWToolEvent& event)
{
    PWDrawing* drawing = layer.drawing();
    pf::Ref<PWGuideLayer> guides = drawing ? drawing->guideLayer() : nullptr;
    if (!guides)
        return;
    // Guides land on the grid when snapping to it.
    const QPointF p = drawing->snapToGrid(point, event.controlKey());
    const double to = m_guideIsHorizontal ? p.y() : p.x();
    if (to == m_guidePosition)
        return;
    // Guides are identified by position, so the current position picks the guide to move.
    const bool moved = m_guideIsHorizontal ? guides->moveHorizontalGuide(m_guidePosition, to)
                                           : guides->moveVerticalGuide(m_guidePosition, to);
    if (!moved)
        return;
    m_changed = true;
    const QList<double> remaining = m_guideIsHorizontal ? guides->horizontalGuides() : guides->verticalGuides();
    if (!remaining.contains(to)) {
        // Dragged out of the deletion rectangle: the guide is gone and the gesture ends.
        m_drag = Drag::None;
        return;
    }
    // Keeps the new position so the next drag step finds this guide.
    m_guidePosition = to;
    showReadout(event, point, lengthText(drawing, to));
}

bool PWSelectAndEditTool::mouseUpAtPoint(const QPointF& point, int, PWLayer* layer, const PWToolEvent& event,
                                         PWToolUndoDelegate*)
{
    auto* owner = dynamic_cast<PWObjectOwnerLayer*>(layer);
    // Plays a last drag step at the release point, except for handles, which get their own
    // mouseUpAtPoint, and for a release at the start point.
    if (owner && m_drag != Drag::None && m_drag != Drag::Handle && point != m_start)
        mouseDraggedToPoint(point, 0, layer, event, nullptr);
    // Frame-marked objects are placed only after that last drag step has set m_framesDelta.
    if (m_drag == Drag::Move)
        endFramesMove(true);
    if (m_drag == Drag::Handle && m_handleObject)
        m_handleObject->mouseUpAtPoint(m_toLocal.map(point), m_handlePart,
                                       m_draggingMember ? unsnappedFlag(*m_handleObject) : event.controlKey());
    if (m_drag == Drag::Marquee && event.view && !m_marquee.isNull()) {
        const double margin = 2.0 / safeScale(event);
        event.view->setNeedsDisplayInDrawingRect(m_marquee.adjusted(-margin, -margin, margin, margin));
    }
    // Read before reset clears it. The action name is also set before reset, because
    // nameForGesture reads m_drag, m_copied and m_handleObject.
    const bool changed = m_changed;
    if (changed && owner) {
        if (RVUndoManager* manager = owner->undoManager())
            manager->setActionName(nameForGesture());
    }
    RVInfoFloater::hideInfoFloater();
    reset();
    return changed;
}

QString PWSelectAndEditTool::nameForGesture() const
{
    // A non-default action name set on the tool wins over the gesture's own.
    if (const QString name = actionName(); name != defaultActionName())
        return name;
    switch (m_drag) {
    // A Marquee gesture or no gesture falls to the default name.
    case Drag::Move: return m_copied ? QStringLiteral("Duplicate") : QStringLiteral("Move");
    case Drag::Guide: return QStringLiteral("Move Guide");
    case Drag::Handle:
        if (dynamic_cast<PWDrawableShape*>(m_handleObject.get()))
            return m_handlePart == PWDrawableShape::kRotationHandle ? QStringLiteral("Rotate")
                                                                    : QStringLiteral("Resize");
        if (dynamic_cast<PWDrawablePath*>(m_handleObject.get()))
            return QStringLiteral("Edit Path");
        return defaultActionName();
    default: return defaultActionName();
    }
}

void PWSelectAndEditTool::showReadout(const PWToolEvent& event, const QPointF& point, const QString& text) const
{
    // A readout appears only when size info while dragging is enabled and the view has a widget to
    // float beside.
    if (!PWDrawableObject::displaysSizeInfoWhenDragging() || !event.view || !event.view->widget())
        return;
    RVInfoFloater* floater = RVInfoFloater::infoFloater();
    floater->setStringValue(text);
    // The floater is placed in view coordinates.
    floater->positionNearPoint(event.view->convertFromDrawing(point), event.view->widget());
    floater->show();
}

void PWSelectAndEditTool::startGuides(PWDrawing* drawing, const QRectF& rect, const pf::Class* cls, int modes)
{
    // Any previous guides end first, so only one set is active at a time.
    endGuides();
    m_dimensionSource = std::make_unique<RectSource>(drawing, rect, cls);
    // The guides keep a raw pointer to the source, which is why endGuides ends them before
    // resetting it.
    m_dimensionGuides = PWDimensionGuide::beginDimensionGuidesForObject(m_dimensionSource.get(), modes);
}

void PWSelectAndEditTool::endGuides()
{
    if (!m_dimensionGuides.isEmpty())
        PWDimensionGuide::endDimensionGuides(m_dimensionGuides);
    m_dimensionGuides.clear();
    m_dimensionSource.reset();
}

void PWSelectAndEditTool::toolControllerWillUnsetTool(PWToolController&)
{
    // Unsetting also leaves an entered group, which reselects the outer group if it is still in
    // its layer.
    RVInfoFloater::hideInfoFloater();
    reset();
    exitGroup();
}

bool PWSelectAndEditTool::keyDown(int qtKey, const PWToolEvent&, PWLayer*)
{
    // Only Escape inside a group is consumed; other keys return false.
    if (qtKey != Qt::Key_Escape || !m_enteredGroup)
        return false;
    exitGroup();
    return true;
}

// Entering groups --------------------------------------------------------------------------------

void PWSelectAndEditTool::enterGroup(PWObjectOwnerLayer& layer, const pf::Ref<PWShapeGroup>& group,
                                     const QPointF& point)
{
    // Redisplaying before and after the change repaints both the old feedback area and the new
    // one.
    redisplayGroupFeedback();
    m_enteredGroup = group;
    m_member.reset();
    // The group's own handles give way to its members'.
    layer.deselectAll();
    // The member under the click, if any, is chosen at once.
    if (pf::Ref<PWDrawableObject> member = group->objectAtPoint(point))
        chooseMember(member);
    redisplayGroupFeedback();
}

void PWSelectAndEditTool::exitGroup()
{
    if (!m_enteredGroup)
        return;
    // Called while the group is still set, so the shown feedback area is repainted away.
    redisplayGroupFeedback();
    pf::Ref<PWShapeGroup> outer = m_outerGroup;
    m_enteredGroup.reset();
    m_outerGroup.reset();
    m_member.reset();
    m_shownGroupFeedback = QRectF();
    auto* layer = outer ? dynamic_cast<PWObjectOwnerLayer*>(outer->layer()) : nullptr;
    // The outer group is reselected only if it is still in its layer.
    if (layer && layer->indexOfObject(outer.get()) != pf::kNotFound)
        layer->replaceSelectionWithObject(outer);
}

void PWSelectAndEditTool::chooseMember(const pf::Ref<PWDrawableObject>& member)
{
    m_member = member;
    redisplayGroupFeedback();
}

int PWSelectAndEditTool::mouseDownInGroup(PWObjectOwnerLayer& layer, const QPointF& point, const PWToolEvent& event)
{
    // The group must still be in the layer (an undo may have taken it away), editable, and
    // the entered group still inside it.
    bool present = m_outerGroup && layer.indexOfObject(m_outerGroup.get()) != pf::kNotFound && !m_outerGroup->locked()
        && m_outerGroup->visible();
    // Up from the entered group, group by group, to the one the entering began from.
    const PWDrawableObject* node = m_enteredGroup.get();
    // Walks up the containers. Entered C inside B inside outer A gives C, B, A. If C has left the
    // chain, the walk ends at null and the group is exited.
    while (present && node && node != m_outerGroup.get())
        node = dynamic_cast<const PWShapeGroup*>(node->container());
    present = present && node == m_outerGroup.get();
    // A chosen member that has left the entered group also ends the group editing. After exitGroup
    // the click is handled as an ordinary one.
    if (!present || (m_member && m_member->container() != m_enteredGroup.get())) {
        exitGroup();
        return 0;
    }
    // Maps drawing points into the entered group's coordinates, where its members live.
    m_toLocal = m_enteredGroup->renderingTransform().inverted();

    // The chosen member's handles first.
    if (m_member && !m_member->locked() && m_member->visible()) {
        PWKnob* knobs = PWKnob::defaultKnobs();
        const QTransform toView = m_member->containerTransform();
        for (int part : m_member->knobParts()) {
            // Knob points are mapped out of the member's container so they are hit-tested against
            // the drawing-space click.
            if (!knobs->hitTestKnob(point, toView.map(m_member->knobPoint(part)), PWKnob::kControlKnobType,
                                    m_member->angle()))
                continue;
            m_drag = Drag::Handle;
            m_draggingMember = true;
            m_handleObject = m_member;
            m_handlePart = part;
            // The member gets the point in group coordinates, with the flag that cancels grid
            // snapping.
            m_member->mouseDownAtPoint(m_toLocal.map(point), part, unsnappedFlag(*m_member));
            startGuides(layer.drawing(), m_member->logicalBounds(), &m_member->objClass(), PWDimensionGuide::kSizeMode);
            return part;
        }
    }

    pf::Ref<PWDrawableObject> hit = m_enteredGroup->objectAtPoint(point);
    // A click on no member leaves the group, and mouseDownAtPoint handles the same click as an
    // ordinary one.
    if (!hit) {
        exitGroup();
        return 0;
    }
    // A group inside is entered the same way.
    if (event.clickCount >= 2 && !hit->locked()) {
        if (auto inner = std::dynamic_pointer_cast<PWShapeGroup>(hit); inner && inner->countOfMembers() > 0) {
            enterGroup(layer, inner, point);
            return PWDrawableObject::kEntireObjectPart;
        }
    }
    if (hit != m_member)
        chooseMember(hit);
    // Locked or location-locked members are chosen but not moved.
    if (!hit->locked() && !hit->locationLocked()) {
        m_moving.push_back({hit, hit->location()});
        m_drag = Drag::Move;
        m_draggingMember = true;
        m_startBounds = hit->logicalBounds();
        startGuides(layer.drawing(), m_startBounds, &hit->objClass(), PWDimensionGuide::kPositionMode);
    }
    return PWDrawableObject::kEntireObjectPart;
}

QRectF PWSelectAndEditTool::groupFeedbackRect() const
{
    // Without an entered group there is no feedback area.
    if (!m_enteredGroup)
        return {};
    QRectF rect = m_enteredGroup->bounds();
    if (m_member) {
        rect = rect.united(m_member->bounds());
        const QTransform toView = m_member->containerTransform();
        for (int part : m_member->knobParts()) {
            const QPointF at = toView.map(m_member->knobPoint(part));
            // Each knob adds a 2 × 2 square. Non-finite points are skipped so they cannot spoil
            // the union.
            if (std::isfinite(at.x()) && std::isfinite(at.y()))
                rect = rect.united(QRectF(at - QPointF(1, 1), QSizeF(2, 2)));
        }
    }
    return rect;
}

void PWSelectAndEditTool::redisplayGroupFeedback()
{
    // What was shown and what is shown now; the views grow the area by their handles' size.
    const QRectF now = groupFeedbackRect();
    // The union of what was shown and what is shown now, or whichever of the two is non-null.
    const QRectF area = m_shownGroupFeedback.isNull() ? now
        : now.isNull()                                ? m_shownGroupFeedback
                                                      : m_shownGroupFeedback.united(now);
    m_shownGroupFeedback = now;
    // Falls back to the outer group's layer when no group is entered yet, as in enterGroup's first
    // redisplay.
    PWShapeGroup* group = m_enteredGroup ? m_enteredGroup.get() : m_outerGroup.get();
    if (PWLayer* layer = group ? group->layer() : nullptr; layer && !area.isNull())
        layer->setNeedsDisplayInRect(area.adjusted(-4, -4, 4, 4));
}

void PWSelectAndEditTool::drawToolFeedback(QPainter& painter, const QRectF&, double) const
{
    if (m_enteredGroup) {
        // The entered group's extent, and its chosen member with its handles.
        painter.save();
        QPen pen(QColor(90, 90, 90));
        // Cosmetic pens keep one pixel at any zoom.
        pen.setCosmetic(true);
        pen.setStyle(Qt::DashLine);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(m_enteredGroup->bounds());
        painter.restore();
        if (m_member && m_member->visible()) {
            painter.save();
            // The member draws its own selected state. Save and restore keep any painter changes
            // from leaking out.
            m_member->drawSelectedState();
            painter.restore();
        }
    }
    // The band is drawn only during a marquee drag that has a size.
    if (m_drag != Drag::Marquee || m_marquee.isNull())
        return;
    painter.save();
    QPen pen(QColor(60, 60, 60));
    pen.setCosmetic(true);
    pen.setStyle(Qt::DashLine);
    painter.setPen(pen);
    // A translucent fill with alpha 40 keeps the objects under the band visible.
    painter.setBrush(QColor(120, 150, 220, 40));
    painter.drawRect(m_marquee);
    painter.restore();
}
