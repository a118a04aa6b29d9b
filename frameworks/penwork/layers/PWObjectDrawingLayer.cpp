/*
 * Extends the object-holding layer with arranging, duplicating, boolean path operations, style and
 * symbol application, edit-menu dispatch, drops and a contextual menu. Each edit runs inside
 * asUndoStep, which makes it a single undo group named by the caller. Edits that replace objects
 * also go through performSelectionStep, so undo restores the earlier selection along with the
 * objects. Selectors are registered in the class definition, and senderAction turns the sender
 * into the undo name. Edit-menu selectors are looked up in one table that pairs each with a
 * PWLayerEditing function and its validator.
 */
#include "frameworks/penwork/layers/PWObjectDrawingLayer.h"

#include "frameworks/penwork/archiving/PWDrawableObjectPasteboard.h"
#include "frameworks/penwork/archiving/PWDrawingArchiving.h"
#include "frameworks/penwork/drawables/PWDrawablePath.h"
#include "frameworks/penwork/drawables/PWImageShape.h"
#include "frameworks/penwork/editing/PWLayerEditing.h"
#include "frameworks/penwork/geometry/BezierPath+Boolean.h"
#include "frameworks/penwork/layers/PWDrawing.h"
#include "frameworks/penwork/styles/PWStyle.h"
#include "frameworks/penwork/support/RVLog.h"
#include "frameworks/penwork/view/PWDrawingView.h"
#include "platform/foundation/ClassBuilder.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/ImageReader.h"
#include "platform/ui/DraggingInfo.h"
#include "platform/ui/Menu.h"
#include "platform/ui/MenuItem.h"
#include "platform/ui/Pasteboard.h"

#include <QCoreApplication>
#include <QMimeData>
#include <QtMath>

#include <algorithm>

#include <cmath>
#include <optional>

namespace {

// A user-defaults key, so the setting is shared by every layer of every drawing in the process.
const QString kSelectionShownDefault = QStringLiteral("kPWObjectDrawingLayerSelectionIsShownWhenInactive");

// Answers null both for a null object and for a copy that is not a drawable; callers skip nulls.
pf::Ref<PWDrawableObject> copyOf(const pf::Ref<PWDrawableObject>& object)
{
    return object ? std::dynamic_pointer_cast<PWDrawableObject>(object->copy()) : nullptr;
}

// Example: centre (0,0), point (1,0) and π/2 give (0,1), which lies below the centre on a y-down
// page, a clockwise quarter turn.
QPointF rotatedAbout(const QPointF& point, const QPointF& centre, double radians)
{
    // Clockwise on screen: the drawing is y-down.
    const double c = std::cos(radians), s = std::sin(radians);
    const QPointF d = point - centre;
    return centre + QPointF(d.x() * c - d.y() * s, d.x() * s + d.y() * c);
}

using ObjectList = PWObjectOwnerLayer::ObjectList;

// An action taking the sender's title as its undo action name: perform() passes either the
// name itself or an object answering "title".
template <typename Result>
std::function<QVariant(PWObjectDrawingLayer&, const QVariantList&)>
senderAction(Result (PWObjectDrawingLayer::*action)(const QString&))
{
    // A sender that is neither a plain string nor an object answering "title" gives an empty name,
    // and asUndoStep then leaves the action name unset. The object check comes first so that an
    // object convertible to a string is not taken as a name.
    return [action](PWObjectDrawingLayer& layer, const QVariantList& arguments) {
        const QVariant sender = arguments.value(0);
        QString name;
        if (sender.canConvert<QString>() && !pf::objectCast<pf::Object>(sender))
            name = sender.toString();
        else if (auto object = pf::objectCast<pf::Object>(sender); object && object->respondsTo("title"))
            name = object->valueForKey("title").toString();
        return QVariant::fromValue((layer.*action)(name));
    };
}

// Also rejects paths whose bounds are empty, such as degenerate results of a boolean operation, so
// no zero-area object is created.
bool nonEmpty(const pf::Ref<pf::BezierPath>& path)
{
    return path && !path->isEmpty() && !path->bounds().isEmpty();
}

} // namespace

PF_DEFINE_CLASS(PWObjectDrawingLayer, PWObjectOwnerLayer)
{
    b.protocol(pf::kCodingProtocol);
    b.classMethod("selectionIsShownWhenInactive", [](const pf::Class&, const QVariantList&) {
        return QVariant(PWObjectDrawingLayer::selectionIsShownWhenInactive());
    });
    b.classMethod("setSelectionIsShownWhenInactive:", [](const pf::Class&, const QVariantList& arguments) {
        PWObjectDrawingLayer::setSelectionIsShownWhenInactive(pf::variantToBool(arguments.value(0)));
        return QVariant();
    });
    using L = PWObjectDrawingLayer;
    // Every entry is bound through senderAction, so each action added here needs the signature
    // bool(const QString&).
    const std::pair<const char*, bool (L::*)(const QString&)> actions[] = {
        {"alignTopEdges:", &L::alignTopEdges},
        {"alignVerticalCentres:", &L::alignVerticalCentres},
        {"alignBottomEdges:", &L::alignBottomEdges},
        {"alignLeftEdges:", &L::alignLeftEdges},
        {"alignHorizontalCentres:", &L::alignHorizontalCentres},
        {"alignRightEdges:", &L::alignRightEdges},
        {"distributeVerticalCentres:", &L::distributeVerticalCentres},
        {"distributeVerticalSpace:", &L::distributeVerticalSpace},
        {"distributeHorizontalCentres:", &L::distributeHorizontalCentres},
        {"distributeHorizontalSpace:", &L::distributeHorizontalSpace},
        {"unionSelectedObjects:", &L::unionSelectedObjects},
        {"diffSelectedObjects:", &L::diffSelectedObjects},
        {"intersectionSelectedObjects:", &L::intersectionSelectedObjects},
        {"combineSelectedObjects:", &L::combineSelectedObjects},
        {"cookieCutterSelectedObjects:", &L::cookieCutterSelectedObjects},
    };
    for (const auto& [selector, action] : actions)
        b.method(selector, senderAction(action));
    b.method("applyStyle:", std::function<QVariant(L&, const QVariantList&)>([](L& layer, const QVariantList& args) {
                 return QVariant(layer.applyStyle(pf::objectCast<PWStyle>(args.value(0))));
             }));
    b.method("applySymbol:", std::function<QVariant(L&, const QVariantList&)>([](L& layer, const QVariantList& args) {
                 return QVariant(layer.applySymbol(pf::objectCast<pf::Object>(args.value(0))));
             }));
    b.method("setAuxiliaryStyle:",
             std::function<QVariant(L&, const QVariantList&)>([](L& layer, const QVariantList& args) {
                 return QVariant(layer.setAuxiliaryStyle(pf::objectCast<PWStyle>(args.value(0))));
             }));
}

PWObjectDrawingLayer::PWObjectDrawingLayer() = default;

bool PWObjectDrawingLayer::selectionIsShownWhenInactive()
{
    return pf::UserDefaults::standard().boolForKey(kSelectionShownDefault);
}

void PWObjectDrawingLayer::setSelectionIsShownWhenInactive(bool shown)
{
    pf::UserDefaults::standard().setBool(shown, kSelectionShownDefault);
}

// Active layers always show their selection; inactive ones show it only when the process-wide
// default is on.
bool PWObjectDrawingLayer::selectionIsShown() const
{
    return isActiveLayer() || selectionIsShownWhenInactive();
}

qint64 PWObjectDrawingLayer::countOfShownSelection() const
{
    return selectionIsShown() ? countOfSelection() : 0;
}

// Copy i is offset by i times `offset`, and the whole group is copied at each step. For example, A
// and B with offset (10,0) and 2 copies give A+10, B+10, A+20, B+20. The result is returned, not
// added to the layer. Out-of-range counts or non-finite offsets yield an empty list.
PWObjectOwnerLayer::ObjectList PWObjectDrawingLayer::linearDuplicate(const ObjectList& objects, const QSizeF& offset,
                                                                     int copies) const
{
    ObjectList out;
    if (copies < 1 || copies > kMaxCopies || !std::isfinite(offset.width()) || !std::isfinite(offset.height()))
        return out;
    for (int i = 1; i <= copies; ++i)
        for (const auto& object : objects)
            if (auto copy = copyOf(object)) {
                copy->moveBy(offset.width() * i, offset.height() * i);
                out.append(copy);
            }
    return out;
}

// Copy i has its location rotated by i × increment about `centre` and, with rotateCopies, is also
// turned by that angle about itself. With increment 90 and 3 copies, the copies sit at 90°, 180°
// and 270°.
PWObjectOwnerLayer::ObjectList PWObjectDrawingLayer::polarDuplicate(const ObjectList& objects, const QPointF& centre,
                                                                    int copies, double incrementDegrees,
                                                                    bool rotateCopies) const
{
    ObjectList out;
    if (copies < 1 || copies > kMaxCopies || !std::isfinite(incrementDegrees) || !std::isfinite(centre.x())
        || !std::isfinite(centre.y()))
        return out;
    for (int i = 1; i <= copies; ++i) {
        const double radians = qDegreesToRadians(incrementDegrees * i);
        for (const auto& object : objects)
            if (auto copy = copyOf(object)) {
                copy->setLocation(rotatedAbout(copy->location(), centre, radians));
                if (rotateCopies)
                    copy->rotateByAngle(radians);
                out.append(copy);
            }
    }
    return out;
}

// Fills the full turn with as many copies as fit without overlap. An object 100 from the centre
// with 30×40 bounds has halfWidth 25 and a span of 2·asin(0.25), about 0.505 rad. That gives
// floor(12.43) = 12 positions, so 11 copies 30° apart. The negated comparisons also reject NaN,
// and an object covering the centre gets nothing.
PWObjectOwnerLayer::ObjectList PWObjectDrawingLayer::autoPolarDuplicate(const pf::Ref<PWDrawableObject>& object,
                                                                        const QPointF& centre) const
{
    if (!object)
        return {};
    const QPointF d = object->location() - centre;
    const double radius = std::hypot(d.x(), d.y());
    const QRectF bounds = object->logicalBounds();
    const double halfWidth = std::hypot(bounds.width(), bounds.height()) / 2.0;
    if (!(radius > halfWidth) || !(halfWidth > 0.0))
        return {};
    // The angle one copy takes up seen from the centre; as many as fit in the full turn.
    const double span = 2.0 * std::asin(std::min(1.0, halfWidth / radius));
    const int fit = int(std::floor(2.0 * M_PI / span));
    const int copies = std::min(fit - 1, kMaxCopies);
    if (copies < 1)
        return {};
    return polarDuplicate({object}, centre, copies, 360.0 / (copies + 1), true);
}

void PWObjectDrawingLayer::drawInContext(pf::GraphicsContext& context, const QRectF& rect, bool showingHighlighting)
{
    PWObjectOwnerLayer::drawInContext(context, rect, showingHighlighting);
    // Drawn after the objects so that the selection marks lie on top of them.
    drawSelectionInContext(context, rect, showingHighlighting);
}

void PWObjectDrawingLayer::drawSelectionInContext(pf::GraphicsContext& context, const QRectF& rect,
                                                  bool showingHighlighting) const
{
    // The selection is drawn only on screen and with highlighting on, so it never reaches print or
    // PDF output.
    if (!showingHighlighting || countOfSelection() == 0 || !context.isDrawingToScreen())
        return;
    if (!selectionIsShown())
        return;
    std::optional<pf::GraphicsContextScope> scope;
    // drawSelection is handed no context, so a scope on this context's painter is opened only when
    // some other context is current.
    if (pf::GraphicsContext::current() != &context)
        scope.emplace(context.painter(), context.isFlipped(), context.isDrawingToScreen());
    drawSelection(rect);
}

// Arranging ----------------------------------------------------------------------------------------

void PWObjectDrawingLayer::asUndoStep(const QString& actionName, const std::function<void()>& edit)
{
    // Without an undo manager the edit simply runs. With one, the group is closed even when the
    // edit throws, which keeps begin and end calls balanced. The name is set only when non-empty
    // and before the group closes.
    RVUndoManager* manager = undoManager();
    if (!manager) {
        edit();
        return;
    }
    manager->beginUndoGrouping();
    try {
        edit();
    } catch (...) {
        manager->endUndoGrouping();
        throw;
    }
    if (!actionName.isEmpty())
        manager->setActionName(actionName);
    manager->endUndoGrouping();
}

bool PWObjectDrawingLayer::alignTopEdges(const QString& name)
{
    return align(Edge::Top, name);
}
bool PWObjectDrawingLayer::alignVerticalCentres(const QString& name)
{
    return align(Edge::VerticalCentre, name);
}
bool PWObjectDrawingLayer::alignBottomEdges(const QString& name)
{
    return align(Edge::Bottom, name);
}
bool PWObjectDrawingLayer::alignLeftEdges(const QString& name)
{
    return align(Edge::Left, name);
}
bool PWObjectDrawingLayer::alignHorizontalCentres(const QString& name)
{
    return align(Edge::HorizontalCentre, name);
}
bool PWObjectDrawingLayer::alignRightEdges(const QString& name)
{
    return align(Edge::Right, name);
}
// distribute takes (vertical, bySpace). The "Centres" variants space the centres evenly; the
// "Space" variants make the gaps between edges equal.
bool PWObjectDrawingLayer::distributeVerticalCentres(const QString& name)
{
    return distribute(true, false, name);
}
bool PWObjectDrawingLayer::distributeVerticalSpace(const QString& name)
{
    return distribute(true, true, name);
}
bool PWObjectDrawingLayer::distributeHorizontalCentres(const QString& name)
{
    return distribute(false, false, name);
}
bool PWObjectDrawingLayer::distributeHorizontalSpace(const QString& name)
{
    return distribute(false, true, name);
}

// Needs at least two selected, available objects. Each is moved so that the chosen edge or centre
// matches that of their combined logical bounds. Tops at 10 and 30 give a union top of 10, so the
// second moves by −20. If no object needs to move, the answer is false and no undo step is
// recorded.
bool PWObjectDrawingLayer::align(Edge edge, const QString& actionName)
{
    const ObjectList objects = selectedAvailableObjects();
    if (objects.size() < 2)
        return false;
    QRectF all;
    for (const auto& object : objects)
        all = all.united(object->logicalBounds());
    std::vector<std::pair<pf::Ref<PWDrawableObject>, QPointF>> moves;
    for (const auto& object : objects) {
        const QRectF r = object->logicalBounds();
        QPointF d;
        switch (edge) {
        case Edge::Top: d.setY(all.top() - r.top()); break;
        case Edge::VerticalCentre: d.setY(all.center().y() - r.center().y()); break;
        case Edge::Bottom: d.setY(all.bottom() - r.bottom()); break;
        case Edge::Left: d.setX(all.left() - r.left()); break;
        case Edge::HorizontalCentre: d.setX(all.center().x() - r.center().x()); break;
        case Edge::Right: d.setX(all.right() - r.right()); break;
        }
        if (!d.isNull())
            moves.emplace_back(object, d);
    }
    if (moves.empty())
        return false;
    asUndoStep(actionName, [&] {
        for (const auto& [object, d] : moves)
            object->moveBy(d.x(), d.y());
    });
    return true;
}

// Needs three objects, since the first and last by centre stay put and only those between move,
// along one axis. By centres, centres 0, 10 and 40 give a step of 20, so the middle moves by +10.
// By space, leads 0, 5 and 40, each extent 10, give a gap of (50−30)/2 = 10. The middle's lead
// goes to 20, a shift of +15.
bool PWObjectDrawingLayer::distribute(bool vertical, bool bySpace, const QString& actionName)
{
    ObjectList objects = selectedAvailableObjects();
    if (objects.size() < 3)
        return false;
    const auto lead = [vertical](const QRectF& r) { return vertical ? r.top() : r.left(); };
    const auto extent = [vertical](const QRectF& r) { return vertical ? r.height() : r.width(); };
    const auto centre = [vertical](const QRectF& r) { return vertical ? r.center().y() : r.center().x(); };
    std::vector<std::pair<pf::Ref<PWDrawableObject>, QRectF>> items;
    for (const auto& object : objects)
        items.emplace_back(object, object->logicalBounds());
    // Ordered by centre, ties by stacking order (the selection comes bottom first).
    std::stable_sort(items.begin(), items.end(),
                     [&](const auto& a, const auto& b) { return centre(a.second) < centre(b.second); });
    const int n = int(items.size());
    std::vector<double> shifts(n, 0.0);
    if (bySpace) {
        const QRectF& first = items.front().second;
        const QRectF& last = items.back().second;
        double used = 0.0;
        for (const auto& item : items)
            used += extent(item.second);
        const double gap = ((lead(last) + extent(last)) - lead(first) - used) / (n - 1);
        double position = lead(first) + extent(first) + gap;
        for (int i = 1; i < n - 1; ++i) {
            shifts[i] = position - lead(items[i].second);
            position += extent(items[i].second) + gap;
        }
    } else {
        const double from = centre(items.front().second);
        const double step = (centre(items.back().second) - from) / (n - 1);
        for (int i = 1; i < n - 1; ++i)
            shifts[i] = from + step * i - centre(items[i].second);
    }
    // Shifts below 1e-9 count as none, so an arrangement that is already even records no undo
    // step.
    if (std::all_of(shifts.begin(), shifts.end(), [](double s) { return std::abs(s) < 1e-9; }))
        return false;
    asUndoStep(actionName, [&] {
        for (int i = 1; i < n - 1; ++i)
            if (std::abs(shifts[i]) >= 1e-9)
                items[i].first->moveBy(vertical ? 0.0 : shifts[i], vertical ? shifts[i] : 0.0);
    });
    return true;
}

// Boolean operations -------------------------------------------------------------------------------

ObjectList PWObjectDrawingLayer::booleanOperands() const
{
    ObjectList operands;
    for (const auto& object : selectedAvailableObjects())
        if (object->canPerformBooleanOperation(true) && object->renderingPath())
            operands.append(object);
    return operands;
}

// The lists are shared so that a list filled after registration is seen when undo runs. The layer
// is held weakly, so a pending undo does not keep it alive. Each undo registers the swapped pair
// before restoring the selection, so undo and its inverse alternate.
void PWObjectDrawingLayer::registerSelectionUndo(const SharedObjectList& objects, const SharedObjectList& opposite)
{
    RVUndoManager* manager = undoManager();
    if (!manager)
        return;
    pf::Weak<PWObjectDrawingLayer> weak = ref<PWObjectDrawingLayer>();
    manager->registerUndo(this, [weak, objects, opposite] {
        if (auto target = weak.lock()) {
            target->registerSelectionUndo(opposite, objects);
            target->exchangeSelectionWithObjectsFromArray(*objects);
        }
    });
}

// Results go where the sources were. With sources at indices 2 and 5 among 8 objects, the highest
// is 5, minus (2−1), giving 4. The index is clamped to the count after removal, and the results
// are inserted from there in order and become the new selection.
void PWObjectDrawingLayer::replaceObjects(const ObjectList& sources, const ObjectList& results,
                                          const QString& actionName)
{
    performSelectionStep(actionName, [&] {
        qint64 index = 0;
        for (const auto& source : sources)
            index = std::max(index, indexOfObject(source.get()));
        index -= sources.size() - 1;
        removeObjectsInArray(sources);
        index = std::clamp<qint64>(index, 0, countOfObjects());
        for (const auto& result : results)
            insertObject(result, index++);
        return results;
    });
}

// The same pair is registered on both sides of the edit's own undo registrations. `after` is still
// empty at the first registration and is filled once edit returns, so both registrations see the
// result.
void PWObjectDrawingLayer::performSelectionStep(const QString& actionName, const std::function<ObjectList()>& edit)
{
    asUndoStep(actionName, [&] {
        const auto before = std::make_shared<ObjectList>(selection());
        const auto after = std::make_shared<ObjectList>();
        registerSelectionUndo(before, after);
        *after = edit();
        exchangeSelectionWithObjectsFromArray(*after);
        registerSelectionUndo(before, after);
    });
}

bool PWObjectDrawingLayer::unionSelectedObjects(const QString& actionName)
{
    const ObjectList operands = booleanOperands();
    if (operands.size() < 2)
        return false;
    // The paths are folded from the bottom up. The result takes the top operand's style, and
    // nothing changes if the union comes out empty.
    pf::Ref<pf::BezierPath> result = operands.front()->renderingPath();
    for (qsizetype i = 1; i < operands.size() && result; ++i)
        result = pw::unionPath(*result, *operands[i]->renderingPath());
    if (!nonEmpty(result))
        return false;
    replaceObjects(operands, {PWDrawablePath::drawablePathWithPath(*result, operands.back()->style())}, actionName);
    return true;
}

bool PWObjectDrawingLayer::diffSelectedObjects(const QString& actionName)
{
    const ObjectList operands = booleanOperands();
    if (operands.size() < 2)
        return false;
    // Subtracts each higher operand from the bottom one and keeps the bottom one's style. The loop
    // stops early once nothing is left.
    pf::Ref<pf::BezierPath> result = operands.front()->renderingPath();
    for (qsizetype i = 1; i < operands.size() && nonEmpty(result); ++i)
        result = pw::differencePath(*result, *operands[i]->renderingPath());
    if (!nonEmpty(result))
        return false;
    replaceObjects(operands, {PWDrawablePath::drawablePathWithPath(*result, operands.front()->style())}, actionName);
    return true;
}

bool PWObjectDrawingLayer::intersectionSelectedObjects(const QString& actionName)
{
    const ObjectList operands = booleanOperands();
    if (operands.size() < 2)
        return false;
    pf::Ref<pf::BezierPath> result = operands.front()->renderingPath();
    for (qsizetype i = 1; i < operands.size() && nonEmpty(result); ++i)
        result = pw::intersectionPath(*result, *operands[i]->renderingPath());
    if (!nonEmpty(result))
        return false;
    replaceObjects(operands, {PWDrawablePath::drawablePathWithPath(*result, operands.back()->style())}, actionName);
    return true;
}

bool PWObjectDrawingLayer::combineSelectedObjects(const QString& actionName)
{
    const ObjectList operands = booleanOperands();
    if (operands.size() < 2)
        return false;
    pf::BezierPath combined;
    for (const auto& operand : operands)
        combined.appendPath(*operand->renderingPath());
    // Combining adds the outlines without computing any geometry. Even-odd filling makes
    // overlapping areas into holes.
    combined.setWindingRule(pf::BezierPath::WindingRule::EvenOdd);
    if (combined.isEmpty())
        return false;
    replaceObjects(operands, {PWDrawablePath::drawablePathWithPath(combined, operands.back()->style())}, actionName);
    return true;
}

bool PWObjectDrawingLayer::cookieCutterSelectedObjects(const QString& actionName)
{
    const ObjectList operands = booleanOperands();
    if (operands.size() < 2)
        return false;
    // Regions so far, each with the style of the topmost object covering it. Each further
    // (higher) object splits every region into the part inside it, which takes its style, and
    // the part outside; what of it lies outside every region so far is a region of its own.
    std::vector<std::pair<pf::Ref<pf::BezierPath>, pf::Ref<PWStyle>>> regions;
    // For example, bottom square A under an overlapping square B yields A−B in A's style, plus A∩B
    // and B−A in B's style: three paths.
    regions.emplace_back(operands.front()->renderingPath(), operands.front()->style());
    for (qsizetype i = 1; i < operands.size(); ++i) {
        const pf::Ref<pf::BezierPath> cutter = operands[i]->renderingPath();
        const pf::Ref<PWStyle> style = operands[i]->style();
        std::vector<std::pair<pf::Ref<pf::BezierPath>, pf::Ref<PWStyle>>> next;
        pf::Ref<pf::BezierPath> remainder = cutter;
        for (const auto& [region, regionStyle] : regions) {
            if (auto outside = pw::differencePath(*region, *cutter); nonEmpty(outside))
                next.emplace_back(outside, regionStyle);
            if (auto inside = pw::intersectionPath(*region, *cutter); nonEmpty(inside))
                next.emplace_back(inside, style);
            // Whatever part of the cutter falls in no earlier region is tracked here and becomes
            // its own region in the cutter's style.
            if (nonEmpty(remainder))
                remainder = pw::differencePath(*remainder, *region);
        }
        if (nonEmpty(remainder))
            next.emplace_back(remainder, style);
        regions = std::move(next);
    }
    ObjectList results;
    for (const auto& [region, style] : regions)
        if (nonEmpty(region))
            results.append(PWDrawablePath::drawablePathWithPath(*region, style));
    if (results.isEmpty())
        return false;
    replaceObjects(operands, results, actionName);
    return true;
}

// Styles -------------------------------------------------------------------------------------------

int PWObjectDrawingLayer::applyStyle(const pf::Ref<PWStyle>& style)
{
    if (!style)
        return 0;
    // validateStyle may hand back a style of its own in place of the one offered.
    std::vector<std::pair<pf::Ref<PWDrawableObject>, pf::Ref<PWStyle>>> takers;
    for (const auto& object : selectedAvailableObjects()) {
        QVariant value = pf::toVariant(std::static_pointer_cast<pf::Object>(style));
        if (!object->validateStyle(&value, nullptr))
            continue;
        if (auto accepted = pf::objectCast<PWStyle>(value))
            takers.emplace_back(object, accepted);
    }
    if (takers.empty())
        return 0;
    asUndoStep(QCoreApplication::translate("PWObjectDrawingLayer", "Apply Style"), [&] {
        for (const auto& [object, accepted] : takers)
            object->setStyle(accepted);
    });
    return int(takers.size());
}

int PWObjectDrawingLayer::applySymbol(const pf::Ref<pf::Object>& master)
{
    return sendToSelection(QStringLiteral("setMaster:"), master,
                           QCoreApplication::translate("PWObjectDrawingLayer", "Apply Symbol"));
}

int PWObjectDrawingLayer::setAuxiliaryStyle(const pf::Ref<PWStyle>& style)
{
    return sendToSelection(QStringLiteral("setAuxiliaryStyle:"), style,
                           QCoreApplication::translate("PWObjectDrawingLayer", "Set Auxiliary Style"));
}

// Only objects responding to `selector` receive it. A null argument or no takers gives 0 and
// records no undo step.
int PWObjectDrawingLayer::sendToSelection(const QString& selector, const pf::Ref<pf::Object>& argument,
                                          const QString& actionName)
{
    if (!argument)
        return 0;
    ObjectList takers;
    for (const auto& object : selectedAvailableObjects())
        if (object->respondsTo(selector))
            takers.append(object);
    if (takers.isEmpty())
        return 0;
    asUndoStep(actionName, [&] {
        for (const auto& object : takers)
            object->perform(selector, {pf::toVariant(argument)});
    });
    return int(takers.size());
}

// Editing through the view -------------------------------------------------------------------------

namespace {

// One row per edit-menu selector, pairing the action with its validator so that menu enabling and
// performing always agree.
struct EditAction {
    const char* selector;
    bool (*perform)(PWObjectDrawingLayer&, const QString&);
    bool (*validate)(const PWObjectDrawingLayer&);
};

using E = PWLayerEditing;

// The lambdas adapt calls that do not match the fixed function-pointer signatures directly.
const EditAction kEditActions[] = {
    {"cut:", [](PWObjectDrawingLayer& l, const QString& n) { return E::cut(l, n); }, &E::canCut},
    {"copy:", [](PWObjectDrawingLayer& l, const QString& n) { return E::copy(l, n); }, &E::canCopy},
    {"paste:", [](PWObjectDrawingLayer& l, const QString& n) { return E::paste(l, n); },
     [](const PWObjectDrawingLayer& l) { return E::canPaste(l); }},
    {"delete:", &E::deleteSelection, &E::canDeleteSelection},
    {"selectAll:", &E::selectAll, &E::canSelectAll},
    {"duplicate:", &E::duplicate, &E::canDuplicate},
    {"group:", &E::group, &E::canGroup},
    {"ungroup:", &E::ungroup, &E::canUngroup},
    {"toggleHorizontalFlip:", &E::flipHorizontal, &E::canFlipHorizontal},
    {"toggleVerticalFlip:", &E::flipVertical, &E::canFlipVertical},
    {"convertToPath:", &E::convertToPath, &E::canConvertToPath},
    {"convertToShape:", &E::convertToShape, &E::canConvertToShape},
    {"convertToShapeGroup:", &E::convertToShapeGroup, &E::canConvertToShapeGroup},
    {"convertToTextShape:", &E::convertToTextShape, &E::canConvertToTextShape},
    {"convertToTextPath:", &E::convertToTextPath, &E::canConvertToTextPath},
    {"bringForward:", &E::bringForward, &E::canBringForward},
    {"sendBackward:", &E::sendBackward, &E::canSendBackward},
    {"bringToFront:", &E::bringToFront, &E::canBringToFront},
    {"sendToBack:", &E::sendToBack, &E::canSendToBack},
    {"join:", [](PWObjectDrawingLayer& l, const QString& n) { return E::join(l, n); }, &E::canJoin},
};

// An exact, case-sensitive match; unknown selectors give null, so validation and performing both
// answer false.
const EditAction* editAction(const QString& selector)
{
    for (const EditAction& action : kEditActions)
        if (selector == QLatin1String(action.selector))
            return &action;
    return nullptr;
}

// The objects a dropped file holds, or nothing (with the reason logged) when it cannot be read.
ObjectList objectsFromFile(const QString& path)
{
    pf::Error error;
    const QByteArray data = pf::ImageReader::fileData(path, &error);
    if (data.isEmpty()) {
        RVLog(kFileEvent, QStringLiteral("dropped file unreadable: %1 (%2)").arg(path, error.localizedDescription()));
        return {};
    }
    // Data in a recognised image format becomes a single image shape, but only if it also decodes.
    // Anything else is tried as an archived drawing.
    if (!pf::ImageReader::formatOf(data).isEmpty()) {
        if (!pf::ImageReader::read(data, &error).isNull())
            return {PWImageShape::imageShapeWithImageData(data)};
        RVLog(kFileEvent, QStringLiteral("dropped image damaged: %1 (%2)").arg(path, error.localizedDescription()));
        return {};
    }
    const pf::Ref<PWDrawing> drawing = PWDrawingArchiving::drawingWithData(data, &error);
    if (!drawing) {
        RVLog(kFileEvent,
              QStringLiteral("dropped file not a drawing: %1 (%2)").arg(path, error.localizedDescription()));
        return {};
    }
    ObjectList objects;
    // Copies the objects of every object layer found among the drawing's flattened layers, so a
    // readable drawing with no such objects yields an empty list.
    for (const auto& layer : drawing->flattenedLayers())
        if (auto objectLayer = std::dynamic_pointer_cast<PWObjectDrawingLayer>(layer))
            for (const auto& object : objectLayer->objects())
                objects.append(std::static_pointer_cast<PWDrawableObject>(object->copy()));
    return objects;
}

} // namespace

bool PWObjectDrawingLayer::scrollToSelectionInView(QWidget* view)
{
    // When a view is passed but is not a drawing view, the cast gives null and the method answers
    // false rather than falling back to currentView.
    auto drawingView = view ? dynamic_cast<PWDrawingView*>(view) : currentView();
    if (!drawingView || countOfSelection() == 0)
        return false;
    QRectF rect;
    for (const auto& object : selection())
        rect = rect.united(object->bounds());
    drawingView->scrollToDrawingRect(rect);
    return true;
}

// All or nothing: a non-local URL or an unreadable file aborts before any object is added. With
// files at offset k, the first is centred on the point, the second on point+(k,k), the third on
// point+(2k,2k).
bool PWObjectDrawingLayer::performFileDropOperation(const QList<QUrl>& urls, const QPointF& point)
{
    if (urls.isEmpty() || locked() || !std::isfinite(point.x()) || !std::isfinite(point.y()))
        return false;
    ObjectList added;
    int files = 0;
    for (const QUrl& url : urls) {
        if (!url.isLocalFile())
            return false;
        ObjectList objects = objectsFromFile(url.toLocalFile());
        if (objects.isEmpty())
            return false;
        // Each file's objects are centred on the drop point, later files stepped on from it.
        QRectF bounds;
        for (const auto& object : objects)
            bounds = bounds.united(object->logicalBounds());
        const double step = PWLayerEditing::kPasteOffset * files++;
        const QPointF shift = point + QPointF(step, step) - bounds.center();
        for (const auto& object : objects)
            object->moveBy(shift.x(), shift.y());
        added.append(objects);
    }
    // The selection is recorded before the group opens and committed inside it, so one "Drop" undo
    // removes the objects and restores the old selection.
    recordSelectionForUndo();
    asUndoStep(QCoreApplication::translate("PWObjectDrawingLayer", "Drop"), [&] {
        addObjectsFromArray(added);
        exchangeSelectionWithObjectsFromArray(added);
        commitSelectionUndoWithActionName(QCoreApplication::translate("PWObjectDrawingLayer", "Drop"));
    });
    return true;
}

bool PWObjectDrawingLayer::performFileDropOperation(const QMimeData& data, const QPointF& point)
{
    // URLs take precedence, then image data, then objects on a native pasteboard. Everything
    // dropped is centred on the point without stepping.
    if (data.hasUrls())
        return performFileDropOperation(data.urls(), point);
    if (locked() || !std::isfinite(point.x()) || !std::isfinite(point.y()))
        return false;
    ObjectList objects;
    if (data.hasImage()) {
        const QImage image = qvariant_cast<QImage>(data.imageData());
        if (image.isNull())
            return false;
        objects.append(PWImageShape::imageShapeWithImage(image));
    } else {
        objects = PWDrawableObjectPasteboard::nativeObjectsFromPasteboard(*pf::Pasteboard::fromMimeData(&data));
    }
    if (objects.isEmpty())
        return false;
    QRectF bounds;
    for (const auto& object : objects)
        bounds = bounds.united(object->logicalBounds());
    const QPointF shift = point - bounds.center();
    for (const auto& object : objects)
        object->moveBy(shift.x(), shift.y());
    recordSelectionForUndo();
    asUndoStep(QCoreApplication::translate("PWObjectDrawingLayer", "Drop"), [&] {
        addObjectsFromArray(objects);
        exchangeSelectionWithObjectsFromArray(objects);
        commitSelectionUndoWithActionName(QCoreApplication::translate("PWObjectDrawingLayer", "Drop"));
    });
    return true;
}

namespace {

PWObjectDrawingLayer::FileDropHandler& fileDropHandler()
{
    // A function-local static, so one handler serves every layer in the process and replaces any
    // handler set earlier.
    static PWObjectDrawingLayer::FileDropHandler handler;
    return handler;
}

} // namespace

void PWObjectDrawingLayer::setFileDropHandler(FileDropHandler handler)
{
    fileDropHandler() = std::move(handler);
}

bool PWObjectDrawingLayer::performFileDrop(const pf::DraggingInfo& info, const QPointF& point)
{
    // The handler is consulted first, and the default handling runs only when it is unset or
    // answers false.
    if (const FileDropHandler& handler = fileDropHandler(); handler && handler(*this, info))
        return true;
    pf::Ref<pf::Pasteboard> pasteboard = info.draggingPasteboard();
    if (!pasteboard)
        return false;
    // The MIME data is owned here and freed on return.
    std::unique_ptr<QMimeData> data(pasteboard->makeMimeData());
    return data && performFileDropOperation(*data, point);
}

bool PWObjectDrawingLayer::editCut(const QString& actionName)
{
    return PWLayerEditing::cut(*this, actionName);
}
bool PWObjectDrawingLayer::editCopy()
{
    return PWLayerEditing::copy(*this);
}
bool PWObjectDrawingLayer::editPaste(const QString& actionName, std::optional<QPointF> point)
{
    return PWLayerEditing::paste(*this, actionName, point);
}
bool PWObjectDrawingLayer::editDelete(const QString& actionName)
{
    return PWLayerEditing::deleteSelection(*this, actionName);
}
bool PWObjectDrawingLayer::editSelectAll(const QString& actionName)
{
    return PWLayerEditing::selectAll(*this, actionName);
}

bool PWObjectDrawingLayer::validateMenuItem(pf::UserInterfaceItem& item) const
{
    // validateMenuItem and performAction share the same table, so an item the layer enables is
    // always one it can perform.
    const EditAction* action = editAction(item.action());
    return action && action->validate(*this);
}

bool PWObjectDrawingLayer::handlesAction(const QString& selector) const
{
    return editAction(selector) != nullptr;
}

bool PWObjectDrawingLayer::performAction(const QString& selector, const QString& actionName)
{
    const EditAction* action = editAction(selector);
    return action && action->perform(*this, actionName);
}

// The hit object's own items come first, then a separator when both parts exist, then the base
// layer's edit items. Each edit item is taken out of the base menu before being added here. An
// empty menu gives null.
pf::Ref<pf::Menu> PWObjectDrawingLayer::menuForEvent(const QPointF& point, QWidget* view)
{
    auto menu = pf::Menu::make();
    if (auto object = hitObject(point))
        object->populateContextualMenu(*menu, point);
    if (auto editItems = PWLayer::menuForEvent(point, view)) {
        if (menu->numberOfItems() > 0)
            menu->addItem(pf::MenuItem::separator());
        const QList<pf::Ref<pf::MenuItem>> items = editItems->items();
        for (const auto& item : items) {
            editItems->removeItem(item.get());
            menu->addItem(item);
        }
    }
    return menu->numberOfItems() > 0 ? menu : nullptr;
}
