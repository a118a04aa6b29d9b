/*
 * Wraps one Bezier path as an editable, archivable drawable: the object keeps a private path,
 * hands out copies of it, and sends most edits through setPath, transformPath or setAngle. Those
 * three register an undo step and swap the path inside performGeometryChange("path"). The class
 * definition declares which keys depend on "path", so that one announcement also covers location,
 * size, bounds and the rest. Point edits copy the element list, change it, rebuild a path with
 * pathFromElements and pass it to setPath. Handles are addressed by part codes that
 * elementAndPointForPart decodes into an element index and a point slot. Class-wide options are
 * read from and written to PWClassSettings under user-default keys.
 */
#include "frameworks/penwork/drawables/PWDrawablePath.h"
#include "frameworks/penwork/support/RVUndoManager.h"

#include "frameworks/penwork/support/PWClassSettings.h"

#include "frameworks/penwork/drawables/PWDrawableShape.h"
#include "frameworks/penwork/drawables/PWKnob.h"
#include "frameworks/penwork/geometry/BezierPath+Length.h"
#include "frameworks/penwork/geometry/BezierPath+Offset.h"
#include "frameworks/penwork/geometry/BezierPath+Smoothing.h"
#include "frameworks/penwork/geometry/BezierPath+Trimming.h"
#include "frameworks/penwork/styles/PWStyle.h"

#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"
#include "platform/graphics/GraphicsContext.h"

#include <QCoreApplication>

#include <cmath>

using Element = pf::BezierPath::Element;
using ElementType = pf::BezierPath::ElementType;

namespace {

// Archive key for the path; encodeWithCoder writes under it and initWithCoder reads it back, so an
// archive written under another key reads as an empty path.
const QString kPathKey = QStringLiteral("pw_path_path");

// The user-defaults keys of the class settings; the variables are their defaults.
const QString kOnPathHitPriorityKey = QStringLiteral("PWDrawablePathDefaultOnPathHitDetectionPriority");
const QString kAutoClosesPathKey = QStringLiteral("PWDrawablePathAutoClosesPath");
const QString kFreehandEpsilonKey = QStringLiteral("PWDrawablePathDefaultFreehandEpsilon");
const QString kCombinesEndPointsKey = QStringLiteral("PWDrawablePathCombinesEndPointsOfClosedPath");
const bool s_onPathHitPriority = true;
const bool s_autoClosesPath = false;
// Also the fallback when the stored epsilon is zero or negative.
const double s_freehandEpsilon = 2.0;
const bool s_combinesEndPoints = true;

bool finitePoint(const QPointF& p)
{
    return std::isfinite(p.x()) && std::isfinite(p.y());
}

// Checks every point of every element, control points included; only the first pointCount() slots
// of an element are read, so unused slots never count.
bool pathIsFinite(const pf::BezierPath& path)
{
    for (const auto& element : path.elements())
        for (int i = 0; i < element.pointCount(); ++i)
            if (!finitePoint(element.points[size_t(i)]))
                return false;
    return true;
}

pf::Ref<pf::BezierPath> copyPath(const pf::BezierPath& path)
{
    // The cast relies on copy() of a BezierPath returning a BezierPath.
    return std::static_pointer_cast<pf::BezierPath>(path.copy());
}

// A path with the same settings as `like` built from `elements`.
pf::Ref<pf::BezierPath> pathFromElements(const pf::BezierPath& like, const QList<Element>& elements)
{
    // Copying `like` and then clearing it keeps the path's own settings, such as flatness, which
    // building a fresh path would lose.
    auto path = copyPath(like);
    path->removeAllPoints();
    for (const Element& e : elements) {
        switch (e.type) {
        case ElementType::MoveTo: path->moveTo(e.points[0]); break;
        case ElementType::LineTo: path->lineTo(e.points[0]); break;
        // Elements store a curve as control 1, control 2, end in points[0..2], while curveTo takes
        // the end first; for points {c1, c2, e} this calls curveTo(e, c1, c2).
        case ElementType::CurveTo: path->curveTo(e.points[2], e.points[0], e.points[1]); break;
        case ElementType::ClosePath: path->closePath(); break;
        }
    }
    return path;
}

// The on-curve end point of an element (a close has none of its own).
QPointF endPoint(const Element& e)
{
    // The last used slot holds the on-curve point: points[2] for a curve, points[0] for a move or
    // line; the max keeps an element with no points at index 0.
    return e.points[size_t(std::max(0, e.pointCount() - 1))];
}

// Moves, lines and curves each add one on-curve point and closes add none, so move, line, line,
// close gives 3.
int onCurveCount(const pf::BezierPath& path)
{
    int count = 0;
    for (const Element& e : path.elements())
        if (e.type != ElementType::ClosePath)
            ++count;
    return count;
}

// The index of the move that starts the sub-path holding element `index`.
int subpathStartIndex(const QList<Element>& elements, int index)
{
    // Walks backwards from `index` itself, so a move's own index is returned; with no move before
    // it the result falls back to 0.
    for (int i = index; i >= 0; --i)
        if (elements[i].type == ElementType::MoveTo)
            return i;
    return 0;
}

// Perpendicular distance to the infinite line through a and b: the cross-product magnitude divided
// by the line's length. For a=(0,0), b=(4,0), p=(1,3) that is |4·(0−3)| / 4 = 3; if a equals b it
// is the plain distance to a.
double distanceToLine(const QPointF& p, const QPointF& a, const QPointF& b)
{
    const QPointF d = b - a;
    const double len = std::hypot(d.x(), d.y());
    if (len == 0)
        return std::hypot(p.x() - a.x(), p.y() - a.y());
    return std::abs(d.x() * (a.y() - p.y()) - d.y() * (a.x() - p.x())) / len;
}

} // namespace

// Registers the scripting surface: properties, the keys that change when "path" or "style" change,
// instance methods and class methods for the settings below.
PF_DEFINE_CLASS(PWDrawablePath, PWDrawableObject)
{
    b.protocol(pf::kCodingProtocol);
    b.property("path", &PWDrawablePath::path, &PWDrawablePath::setPath);
    b.property("length", &PWDrawablePath::length, &PWDrawablePath::setLength);
    b.property("flatness", &PWDrawablePath::flatness, &PWDrawablePath::setFlatness);
    b.property("isSimpleStraightLine", &PWDrawablePath::isSimpleStraightLine);
    b.property("isPathClosed", &PWDrawablePath::isPathClosed);
    // Each dependency here lets performGeometryChange("path") in the setters announce the derived
    // key as well; bounds also follows style.
    b.keyPathsAffecting("length", {"path"});
    b.keyPathsAffecting("location", {"path"});
    b.keyPathsAffecting("size", {"path"});
    b.keyPathsAffecting("flatness", {"path"});
    b.keyPathsAffecting("isSimpleStraightLine", {"path"});
    b.keyPathsAffecting("isPathClosed", {"path"});
    b.keyPathsAffecting("renderingPath", {"path"});
    b.keyPathsAffecting("logicalBounds", {"path"});
    b.keyPathsAffecting("bounds", {"path", "style"});
    b.keyPathsAffecting("geometryChecksum", {"path"});
    b.method("dividePathAtLength:", &PWDrawablePath::dividePathAtLength);
    // Only the first argument is read; a missing argument converts to the point (0,0), and the
    // tolerance takes the method's default.
    b.method("lengthForPoint:", [](PWDrawablePath& self, const QVariantList& args) {
        return QVariant(self.lengthForPoint(args.value(0).toPointF()));
    });
    b.method("closePath", &PWDrawablePath::closePath);
    b.method("openPath", &PWDrawablePath::openPath);
    b.method("reversePath", &PWDrawablePath::reversePath);
    b.method("flattenPath", &PWDrawablePath::flattenPath);
    b.classMethod("observableKeyPaths", [](const pf::Class&, const QVariantList&) {
        // The superclass's list plus the two keys this class adds.
        return QVariant(PWDrawableObject::observableKeyPathsForClass(*PWDrawablePath::staticClass().superclass())
                        + QStringList{"path", "length"});
    });
    b.classMethod("displayName", [](const pf::Class&, const QVariantList&) {
        return QVariant(QCoreApplication::translate("PWDrawablePath", "Path"));
    });
    b.classMethod("classForAutomaticDoubleClickConversion",
                  [](const pf::Class&, const QVariantList&) { return QVariant(QStringLiteral("PWDrawableShape")); });
    b.classMethod("defaultOnPathHitDetectionPriority", [](const pf::Class&, const QVariantList&) {
        return QVariant(PWDrawablePath::defaultOnPathHitDetectionPriority());
    });
    b.classMethod("setDefaultOnPathHitDetectionPriority:", [](const pf::Class&, const QVariantList& args) {
        PWDrawablePath::setDefaultOnPathHitDetectionPriority(pf::variantToBool(args.value(0)));
        return QVariant();
    });
    b.classMethod("autoClosesPath",
                  [](const pf::Class&, const QVariantList&) { return QVariant(PWDrawablePath::autoClosesPath()); });
    b.classMethod("setAutoClosesPath:", [](const pf::Class&, const QVariantList& args) {
        PWDrawablePath::setAutoClosesPath(pf::variantToBool(args.value(0)));
        return QVariant();
    });
    b.classMethod("defaultFreehandEpsilon", [](const pf::Class&, const QVariantList&) {
        return QVariant(PWDrawablePath::defaultFreehandEpsilon());
    });
    b.classMethod("setDefaultFreehandEpsilon:", [](const pf::Class&, const QVariantList& args) {
        PWDrawablePath::setDefaultFreehandEpsilon(args.value(0).toDouble());
        return QVariant();
    });
    b.classMethod("combinesEndPointsOfClosedPath", [](const pf::Class&, const QVariantList&) {
        return QVariant(PWDrawablePath::combinesEndPointsOfClosedPath());
    });
    b.classMethod("setCombinesEndPointsOfClosedPath:", [](const pf::Class&, const QVariantList& args) {
        PWDrawablePath::setCombinesEndPointsOfClosedPath(pf::variantToBool(args.value(0)));
        return QVariant();
    });
    // Paths archived under the class they replaced read as plain paths.
    pf::KeyedUnarchiver::setClassForClassName(&b.cls(), QStringLiteral("PWXTrack"));
}

// A new drawable starts with an empty path.
PWDrawablePath::PWDrawablePath() : m_path(pf::BezierPath::path())
{
}

PWDrawablePath::PWDrawablePath(const pf::BezierPath& path, pf::Ref<PWStyle> style)
    : PWDrawableObject(style), m_path(pathIsFinite(path) ? copyPath(path) : pf::BezierPath::path())
{
}

// Deep-copies the path so the two drawables never share one mutable path.
PWDrawablePath::PWDrawablePath(const PWDrawablePath& other) : PWDrawableObject(other), m_path(copyPath(*other.m_path))
{
}

PWDrawablePath::~PWDrawablePath() = default;

pf::Ref<pf::Object> PWDrawablePath::copy() const
{
    // dividePathAtLength and makeParallelWithOffset build their results from this copy and then
    // replace its path.
    return std::make_shared<PWDrawablePath>(*this);
}

pf::Ref<PWDrawablePath> PWDrawablePath::drawablePathWithPath(const pf::BezierPath& path, pf::Ref<PWStyle> style)
{
    return std::make_shared<PWDrawablePath>(path, style);
}

// Class settings ----------------------------------------------------------------------------

bool PWDrawablePath::defaultOnPathHitDetectionPriority()
{
    return PWClassSettings::flag(kOnPathHitPriorityKey, s_onPathHitPriority);
}
void PWDrawablePath::setDefaultOnPathHitDetectionPriority(bool priority)
{
    PWClassSettings::setFlag(kOnPathHitPriorityKey, priority);
}
bool PWDrawablePath::autoClosesPath()
{
    return PWClassSettings::flag(kAutoClosesPathKey, s_autoClosesPath);
}
void PWDrawablePath::setAutoClosesPath(bool autoCloses)
{
    PWClassSettings::setFlag(kAutoClosesPathKey, autoCloses);
}
double PWDrawablePath::defaultFreehandEpsilon()
{
    const double epsilon = PWClassSettings::number(kFreehandEpsilonKey, s_freehandEpsilon);
    // A stored value of zero or less reads as the default, so callers always get a positive
    // epsilon.
    return epsilon > 0 ? epsilon : s_freehandEpsilon;
}

void PWDrawablePath::setDefaultFreehandEpsilon(double epsilon)
{
    // Non-finite or non-positive values are ignored and leave the stored setting as it was.
    if (std::isfinite(epsilon) && epsilon > 0)
        PWClassSettings::setNumber(kFreehandEpsilonKey, epsilon);
}

bool PWDrawablePath::combinesEndPointsOfClosedPath()
{
    return PWClassSettings::flag(kCombinesEndPointsKey, s_combinesEndPoints);
}
void PWDrawablePath::setCombinesEndPointsOfClosedPath(bool combines)
{
    PWClassSettings::setFlag(kCombinesEndPointsKey, combines);
}

// Part codes start at 1 and give each element four slots: element (part−1)/4, point (part−1)%4.
// For example, part 7 gives element 1, point 2, valid only if element 1 has three points (a
// curve). Zero or negative parts name no point and return false; a null out pointer is skipped.
bool PWDrawablePath::elementAndPointForPart(int part, int* element, int* point) const
{
    if (part <= 0)
        return false;
    const int e = (part - 1) / 4;
    const int p = (part - 1) % 4;
    if (e >= m_path->elementCount() || p >= m_path->elementAt(e).pointCount())
        return false;
    if (element)
        *element = e;
    if (point)
        *point = p;
    return true;
}

// The path ----------------------------------------------------------------------------------

pf::Ref<pf::BezierPath> PWDrawablePath::path() const
{
    // Returns a copy so a caller can't change the stored path without undo or change notification.
    return copyPath(*m_path);
}

void PWDrawablePath::setPath(const pf::Ref<pf::BezierPath>& path)
{
    // Null, non-finite and locked cases do nothing, and so does an equal path, so no empty undo
    // step is recorded.
    if (!path || !pathIsFinite(*path) || !canEdit() || path->isEqual(m_path.get()))
        return;
    // Undo calls setPath: with the old copy, which records the current path in turn and so makes
    // the undo redoable.
    registerUndo("setPath:", pf::toVariant(copyPath(*m_path)));
    // Stored as a copy so later edits by the caller don't reach this object.
    pf::Ref<pf::BezierPath> stored = copyPath(*path);
    performGeometryChange("path", [&] { m_path = stored; });
}

// Unlike setPath, this checks neither canEdit nor equality; setLocation and setSize check canEdit
// before calling it.
void PWDrawablePath::transformPath(const QTransform& transform)
{
    pf::Ref<pf::BezierPath> moved = m_path->transformed(transform);
    if (!pathIsFinite(*moved))
        return;
    registerUndo("setPath:", pf::toVariant(copyPath(*m_path)));
    // Location, size and the rest depend on "path", so announcing it announces them.
    performGeometryChange("path", [&] { m_path = moved; });
}

// Length --------------------------------------------------------------------------------------

double PWDrawablePath::length() const
{
    // Computed from the path on each call; nothing is cached here.
    return pw::length(*m_path);
}

void PWDrawablePath::setLength(double newLength)
{
    // A length that is not finite or not positive, or a locked object, is ignored.
    if (!std::isfinite(newLength) || newLength <= 0.0 || !canEdit())
        return;
    const double current = length();
    // A zero-length path has no direction to grow along or length to trim, so it is left alone.
    if (current <= 0.0 || newLength == current)
        return;
    if (newLength < current) {
        // Shorter: the path is cut back to the new length and replaced through setPath, so the
        // change is undoable.
        setPath(pw::bezierPathByTrimmingToLength(*m_path, newLength));
        return;
    }
    // Longer: the path carries on straight in the direction it ends in. A closed path has no
    // end to carry on from.
    if (isPathClosed())
        return;
    // The slope is the angle in radians of the path's direction at its end. With slope 0 and 5
    // units to add, delta is (5,0).
    double slope = 0.0;
    const QPointF end = pw::pointOnPathAtLength(*m_path, current, &slope);
    const double extra = newLength - current;
    const QPointF delta(std::cos(slope) * extra, std::sin(slope) * extra);
    QList<Element> elements = m_path->elements();
    Element& last = elements.last();
    // A final line already points along the slope, so moving its end by delta makes it exactly
    // `extra` longer without adding an element; after a curve a new line is appended from the end
    // point.
    if (last.type == ElementType::LineTo)
        last.points[0] += delta;
    else
        elements.append(Element{ElementType::LineTo, {end + delta, {}, {}}});
    setPath(pathFromElements(*m_path, elements));
}

double PWDrawablePath::lengthForPoint(const QPointF& point, double tolerance) const
{
    // -1 marks a point that is not finite; otherwise the result is what nearestLengthToPoint gives
    // for the tolerance.
    if (!finitePoint(point))
        return -1.0;
    return pw::nearestLengthToPoint(*m_path, point, tolerance);
}

pf::Ref<PWDrawablePath> PWDrawablePath::dividePathAtLength(double atLength)
{
    // Null for a cut at or before the start, at or past the end, or on a locked object; so is a
    // split that gives an empty piece.
    if (!std::isfinite(atLength) || atLength <= 0.0 || !canEdit())
        return nullptr;
    if (atLength >= length())
        return nullptr;
    auto [first, rest] = pw::splitPathAtLength(*m_path, atLength);
    if (!first || !rest || first->isEmpty() || rest->isEmpty())
        return nullptr;
    // The remainder keeps this object's style and other attributes through copy(). Its path is
    // assigned directly, so no undo or change notice is made for it, and clearBoundsCache drops
    // bounds computed for the copied path.
    auto remainder = std::static_pointer_cast<PWDrawablePath>(copy());
    remainder->m_path = rest;
    // The remainder starts at angle zero; this object keeps its own angle.
    remainder->m_angle = 0.0;
    remainder->clearBoundsCache();
    // This object keeps the first piece through setPath, so the cut is undoable on this side.
    setPath(first);
    return remainder;
}

// Point editing -------------------------------------------------------------------------------

bool PWDrawablePath::movePathPart(int part, const QPointF& point)
{
    int index = 0;
    int which = 0;
    if (!finitePoint(point) || !canEdit() || !elementAndPointForPart(part, &index, &which))
        return false;
    QList<Element> elements = m_path->elements();
    Element& e = elements[index];
    // The last slot of an element is its on-curve point; earlier slots are controls.
    const bool onCurve = which == e.pointCount() - 1;
    const QPointF delta = point - e.points[size_t(which)];
    e.points[size_t(which)] = point;
    // Moving a control moves it alone; moving an on-curve point drags the handles attached to it.
    // For example, moving a curve's end from (10,0) to (12,1) adds (2,1) to its second control and
    // to the next curve's first control.
    if (onCurve) {
        // The control points on either side travel with their on-curve point.
        if (e.type == ElementType::CurveTo)
            e.points[1] += delta;
        if (index + 1 < elements.size() && elements[index + 1].type == ElementType::CurveTo)
            elements[index + 1].points[0] += delta;
        // A closed sub-path whose last point sits on its start keeps the two together.
        if (combinesEndPointsOfClosedPath()) {
            const int start = subpathStartIndex(elements, index);
            int closeIndex = -1;
            for (int i = start + 1; i < elements.size() && elements[i].type != ElementType::MoveTo; ++i)
                if (elements[i].type == ElementType::ClosePath) {
                    closeIndex = i;
                    break;
                }
            if (closeIndex > start + 1) {
                const int lastIndex = closeIndex - 1;
                // The element's slot is already overwritten, so the position before the move is
                // rebuilt from the delta.
                const QPointF oldPoint = point - delta;
                // Moves the sub-path's last on-curve point onto the new position, with the control
                // that leads into it.
                auto follow = [&](int i) {
                    Element& other = elements[i];
                    other.points[size_t(other.pointCount() - 1)] = point;
                    if (other.type == ElementType::CurveTo)
                        other.points[1] += delta;
                };
                // The two points are kept together only if they coincided exactly before the move;
                // points that merely lie close are left apart.
                if (index == start && endPoint(elements[lastIndex]) == oldPoint)
                    follow(lastIndex);
                else if (index == lastIndex && elements[start].points[0] == oldPoint) {
                    // Moving the last point moves the start as well, together with the first
                    // curve's outgoing control.
                    elements[start].points[0] = point;
                    if (start + 1 < elements.size() && elements[start + 1].type == ElementType::CurveTo)
                        elements[start + 1].points[0] += delta;
                }
            }
        }
    }
    setPath(pathFromElements(*m_path, elements));
    return true;
}

int PWDrawablePath::insertPointAtPoint(const QPointF& point, double tolerance)
{
    // Returns 0 when nothing is inserted: a point that is not finite, a locked object, or no
    // segment with the point strictly inside it.
    if (!finitePoint(point) || !canEdit())
        return 0;
    const QList<Element> elements = m_path->elements();
    // Find the segment nearest the point, each measured on its own.
    int best = -1;
    double bestDistance = std::numeric_limits<double>::infinity();
    double bestLength = 0.0;
    QPointF current;
    QPointF subpathStart;
    for (int i = 0; i < elements.size(); ++i) {
        const Element& e = elements[i];
        // A move only sets the pen; it has no segment to test.
        if (e.type == ElementType::MoveTo) {
            current = subpathStart = e.points[0];
            continue;
        }
        // Each segment is rebuilt as a path of its own, from the pen's position, so the length
        // found is measured along that segment only; a close is tested as the line back to the
        // sub-path's start.
        auto segment = pf::BezierPath::path();
        segment->moveTo(current);
        if (e.type == ElementType::LineTo)
            segment->lineTo(e.points[0]);
        else if (e.type == ElementType::CurveTo)
            segment->curveTo(e.points[2], e.points[0], e.points[1]);
        else
            segment->lineTo(subpathStart);
        double distance = 0.0;
        const double along = pw::nearestLengthToPoint(*segment, point, tolerance, &distance);
        // Only positions strictly inside a segment count, so a point nearest an existing end point
        // inserts nothing.
        if (along > 0.0 && along < pw::length(*segment) && distance < bestDistance) {
            best = i;
            bestDistance = distance;
            bestLength = along;
        }
        // After a close the pen is back at the sub-path's start.
        current = e.type == ElementType::ClosePath ? subpathStart : endPoint(e);
    }
    if (best < 0)
        return 0;
    // Split that one segment where the point is nearest.
    QPointF from;
    // The segment starts at the end of the last element before it that is not a close.
    for (int i = best - 1; i >= 0; --i)
        if (elements[i].type != ElementType::ClosePath) {
            from = endPoint(elements[i]);
            break;
        }
    const Element& target = elements[best];
    QList<Element> result = elements.mid(0, best);
    if (target.type == ElementType::CurveTo) {
        auto segment = pf::BezierPath::path();
        segment->moveTo(from);
        segment->curveTo(target.points[2], target.points[0], target.points[1]);
        // Splitting a move-plus-curve path gives two move-plus-curve paths; element 1 of each is
        // one half of the curve, and the two halves replace the original.
        auto [first, second] = pw::splitPathAtLength(*segment, bestLength);
        if (!first || !second || first->elementCount() < 2 || second->elementCount() < 2)
            return 0;
        result.append(first->elementAt(1));
        result.append(second->elementAt(1));
        result.append(elements.mid(best + 1));
    } else {
        // A close runs back to its sub-path's start, so that is its end.
        const QPointF end = target.type == ElementType::LineTo ? target.points[0]
                                                               : elements[subpathStartIndex(elements, best)].points[0];
        const QPointF d = end - from;
        const double segLength = std::hypot(d.x(), d.y());
        // Linear interpolation: from (0,0) to (10,0) with bestLength 4 inserts (4,0). For a close,
        // the new line is placed before the close, which still runs back to the start.
        const QPointF inserted = from + d * (bestLength / segLength);
        result.append(Element{ElementType::LineTo, {inserted, {}, {}}});
        result.append(elements.mid(best));
    }
    setPath(pathFromElements(*m_path, result));
    // The inserted element sits at index `best`, and its last slot is the new on-curve point.
    const Element& added = result[best];
    return partCode(best, added.pointCount() - 1);
}

bool PWDrawablePath::deletePointAtPart(int part)
{
    int index = 0;
    int which = 0;
    // The whole element holding the part is removed, so deleting a curve's control point also
    // deletes that curve's on-curve point.
    if (!canEdit() || !elementAndPointForPart(part, &index, &which))
        return false;
    // A path keeps at least two points.
    if (onCurveCount(*m_path) <= 2)
        return false;
    QList<Element> elements = m_path->elements();
    if (elements[index].type == ElementType::MoveTo) {
        // The next point starts the sub-path.
        if (index + 1 < elements.size() && elements[index + 1].type != ElementType::MoveTo
            && elements[index + 1].type != ElementType::ClosePath) {
            // The following segment's end becomes the new move, so the rest of the sub-path stays
            // in place; the old move is then removed.
            elements[index + 1] = Element{ElementType::MoveTo, {endPoint(elements[index + 1]), {}, {}}};
        }
        elements.removeAt(index);
    } else {
        elements.removeAt(index);
    }
    // Drop sub-paths left with no segment.
    QList<Element> cleaned;
    for (int i = 0; i < elements.size(); ++i) {
        if (elements[i].type == ElementType::MoveTo) {
            const bool hasSegment = i + 1 < elements.size() && elements[i + 1].type != ElementType::MoveTo
                && elements[i + 1].type != ElementType::ClosePath;
            if (!hasSegment) {
                if (i + 1 < elements.size() && elements[i + 1].type == ElementType::ClosePath)
                    ++i;
                continue;
            }
        }
        cleaned.append(elements[i]);
    }
    if (cleaned.isEmpty())
        return false;
    setPath(pathFromElements(*m_path, cleaned));
    return true;
}

bool PWDrawablePath::isPathClosed() const
{
    // Only the last element is checked, so with several sub-paths only the final one decides.
    return !m_path->isEmpty() && m_path->elements().last().type == ElementType::ClosePath;
}

void PWDrawablePath::closePath()
{
    if (isPathClosed() || m_path->isEmpty() || !canEdit())
        return;
    QList<Element> elements = m_path->elements();
    // Only the last sub-path is closed, and only if it has at least one element after its move.
    const int start = subpathStartIndex(elements, int(elements.size()) - 1);
    if (int(elements.size()) - start < 2)
        return;
    // A last point on the start would leave a segment of no length before the close.
    if (combinesEndPointsOfClosedPath() && int(elements.size()) - start > 2
        && elements.last().type == ElementType::LineTo && elements.last().points[0] == elements[start].points[0])
        elements.removeLast();
    elements.append(Element{ElementType::ClosePath, {}});
    setPath(pathFromElements(*m_path, elements));
}

void PWDrawablePath::openPath()
{
    if (!isPathClosed() || !canEdit())
        return;
    QList<Element> elements = m_path->elements();
    // The close is the last element here, so removing it drops the segment that the close drew.
    elements.removeLast();
    setPath(pathFromElements(*m_path, elements));
}

void PWDrawablePath::reversePath()
{
    // Goes through setPath, which makes the undo entry and checks canEdit.
    if (!m_path->isEmpty())
        setPath(m_path->reversed());
}

bool PWDrawablePath::isSimpleStraightLine() const
{
    const QList<Element>& elements = m_path->elements();
    // Only a single segment, move plus one line or curve, can qualify.
    if (elements.size() != 2 || elements[0].type != ElementType::MoveTo)
        return false;
    const QPointF a = elements[0].points[0];
    const Element& e = elements[1];
    if (e.type == ElementType::LineTo)
        return e.points[0] != a;
    if (e.type != ElementType::CurveTo)
        return false;
    const QPointF b = e.points[2];
    const double span = std::hypot(b.x() - a.x(), b.y() - a.y());
    if (span == 0)
        return false;
    // The tolerance scales with the chord, so a span of 100 allows 1e-4. The distance is to the
    // infinite line, so controls lying on it past either end still count as straight.
    const double tolerance = span * 1e-6;
    return distanceToLine(e.points[0], a, b) <= tolerance && distanceToLine(e.points[1], a, b) <= tolerance;
}

double PWDrawablePath::flatness() const
{
    return m_path->flatness();
}

void PWDrawablePath::setFlatness(double flatness)
{
    // Values that are not finite, not positive or unchanged are ignored; the change goes through
    // setPath, so it is undoable and obeys canEdit.
    if (!std::isfinite(flatness) || flatness <= 0.0 || flatness == m_path->flatness())
        return;
    auto changed = copyPath(*m_path);
    changed->setFlatness(flatness);
    setPath(changed);
}

pf::Ref<pf::BezierPath> PWDrawablePath::flattenedPath() const
{
    // Returns a flattened copy and leaves the stored path unchanged; flattenPath stores it
    // instead.
    return m_path->flattened();
}

void PWDrawablePath::flattenPath()
{
    setPath(m_path->flattened());
}

pf::Ref<PWDrawablePath> PWDrawablePath::makeParallelWithOffset(double distance, bool smooth) const
{
    if (!std::isfinite(distance))
        return nullptr;
    // The offset uses the path's own flatness; a non-finite distance returns null before any work.
    pf::Ref<pf::BezierPath> parallel = pw::paralleloidPathWithOffset2(*m_path, distance, m_path->flatness());
    if (parallel && smooth)
        parallel = pw::bezierPathByInterpolatingPath(*parallel->flattened(), 0.5);
    if (!parallel || parallel->isEmpty())
        return nullptr;
    // The result copies this object's attributes but gets the new path directly, with angle zero,
    // and makes no undo step.
    auto result = std::static_pointer_cast<PWDrawablePath>(copy());
    result->m_path = parallel;
    result->m_angle = 0.0;
    result->clearBoundsCache();
    return result;
}

pf::Ref<PWDrawableShape> PWDrawablePath::makeShape() const
{
    if (m_path->isEmpty())
        return nullptr;
    // The shape copies the geometry, style, name, metadata, user info and visibility; an empty
    // path gives null.
    auto shape = PWDrawableShape::drawableShapeWithPath(*m_path, style());
    shape->setName(name());
    shape->setMetadata(metadata());
    shape->setUserInfo(userInfo());
    shape->setVisible(visible());
    return shape;
}

// Geometry ----------------------------------------------------------------------------------

QPointF PWDrawablePath::location() const
{
    // The centre of the path's bounds; an empty path reports the origin.
    return m_path->isEmpty() ? QPointF() : m_path->bounds().center();
}

void PWDrawablePath::setLocation(const QPointF& location)
{
    // Also blocked by locationLocked; an empty path has no centre to move.
    if (!finitePoint(location) || !canEdit() || locationLocked() || m_path->isEmpty())
        return;
    // Moved by translation: changing the centre from (5,5) to (8,5) translates the path by (3,0).
    const QPointF delta = location - this->location();
    if (delta.isNull())
        return;
    transformPath(QTransform::fromTranslate(delta.x(), delta.y()));
}

QSizeF PWDrawablePath::size() const
{
    return m_path->isEmpty() ? QSizeF() : m_path->bounds().size();
}

void PWDrawablePath::setSize(const QSizeF& size)
{
    if (!std::isfinite(size.width()) || !std::isfinite(size.height()) || !canEdit() || m_path->isEmpty())
        return;
    const QSizeF current = this->size();
    // Negative sizes clamp to zero, and the check below then refuses a scale of zero, so a path is
    // never collapsed.
    const QSizeF wanted(std::max(0.0, size.width()), std::max(0.0, size.height()));
    // An extent of nothing cannot be scaled: that axis keeps its size.
    const double sx = current.width() > 0 ? wanted.width() / current.width() : 1.0;
    // For example, a horizontal line with width 10 and height 0 set to 20×5 scales by 2
    // horizontally and 1 vertically; the flat axis stays flat.
    const double sy = current.height() > 0 ? wanted.height() / current.height() : 1.0;
    if ((sx == 1.0 && sy == 1.0) || sx <= 0 || sy <= 0)
        return;
    // Scaling about the centre keeps location unchanged.
    const QPointF c = location();
    QTransform t;
    t.translate(c.x(), c.y());
    t.scale(sx, sy);
    t.translate(-c.x(), -c.y());
    transformPath(t);
}

void PWDrawablePath::setAngle(double angle)
{
    if (!std::isfinite(angle) || angle == m_angle || !canEdit())
        return;
    // m_angle records the rotation applied so far, so only the difference is applied: going from
    // 0.5 to 0.8 rotates the path by 0.3 radians about its centre.
    const double delta = angle - m_angle;
    const QPointF c = location();
    QTransform t;
    t.translate(c.x(), c.y());
    t.rotateRadians(delta);
    t.translate(-c.x(), -c.y());
    pf::Ref<pf::BezierPath> turned = m_path->transformed(t);
    if (!pathIsFinite(*turned))
        return;
    // Undo restores path and angle together; undo through setPath alone would leave m_angle at the
    // new value.
    registerUndoOfTurn();
    // Announces "angle" around the change, while performGeometryChange announces the path and its
    // dependent keys.
    pf::KeyChange change(this, "angle");
    performGeometryChange("path", [&] {
        m_path = turned;
        m_angle = angle;
    });
}

// Records the current path and angle as one undo step; without an undo manager nothing is
// recorded.
void PWDrawablePath::registerUndoOfTurn()
{
    RVUndoManager* manager = undoManager();
    if (!manager)
        return;
    const pf::Ref<pf::BezierPath> path = copyPath(*m_path);
    const double angle = m_angle;
    manager->registerUndo(this, [this, path, angle] { restorePathAndAngle(path, angle); });
}

void PWDrawablePath::restorePathAndAngle(const pf::Ref<pf::BezierPath>& path, double angle)
{
    // Registers the reverse step first, so an undone turn can be redone; the path is copied again
    // so each redo gets its own copy.
    registerUndoOfTurn();
    pf::KeyChange change(this, "angle");
    performGeometryChange("path", [&] {
        m_path = copyPath(*path);
        m_angle = angle;
    });
}

QTransform PWDrawablePath::transform() const
{
    // The unit square onto the path's bounds.
    const QRectF b = m_path->isEmpty() ? QRectF() : m_path->bounds();
    QTransform t;
    t.translate(b.center().x(), b.center().y());
    t.scale(b.width(), b.height());
    return t;
}

pf::Ref<pf::BezierPath> PWDrawablePath::renderingPath() const
{
    const QTransform t = containerTransform();
    // The path in the container's coordinates; with no container transform it is still a copy, so
    // callers can't change m_path.
    return t.isIdentity() ? copyPath(*m_path) : m_path->transformed(t);
}

QRectF PWDrawablePath::logicalBounds() const
{
    if (m_path->isEmpty())
        return QRectF();
    const QTransform t = containerTransform();
    // The bounds come from the transformed path, not from transformed bounds, so the box is tight
    // after a rotation.
    return t.isIdentity() ? m_path->bounds() : m_path->transformed(t)->bounds();
}

quint64 PWDrawablePath::geometryChecksum() const
{
    const QTransform ct = containerTransform();
    // The path hash and the six affine entries of the container transform, so moving the container
    // changes the checksum even when the path is unchanged.
    return qHashMulti(m_path->hash(), ct.m11(), ct.m12(), ct.m21(), ct.m22(), ct.dx(), ct.dy());
}

// Handles -----------------------------------------------------------------------------------

QList<int> PWDrawablePath::knobParts() const
{
    // On-path points first when they take priority, so they win where handles overlap.
    QList<int> onPath;
    QList<int> control;
    const QList<Element>& elements = m_path->elements();
    // The last point of each element is on the path and earlier ones are controls; closes have no
    // points and add nothing.
    for (int i = 0; i < elements.size(); ++i) {
        const Element& e = elements[i];
        const int count = e.pointCount();
        for (int j = 0; j < count; ++j)
            (j == count - 1 ? onPath : control).append(partCode(i, j));
    }
    return defaultOnPathHitDetectionPriority() ? onPath + control : control + onPath;
}

QPointF PWDrawablePath::knobPoint(int part) const
{
    int index = 0;
    int which = 0;
    // An invalid part reports the object's location instead.
    if (!elementAndPointForPart(part, &index, &which))
        return location();
    return m_path->elementAt(index).points[size_t(which)];
}

int PWDrawablePath::hitPart(const QPointF& point) const
{
    return PWDrawableObject::hitPart(point);
}

void PWDrawablePath::mouseDraggedAtPoint(const QPointF& point, int part, bool controlFlag)
{
    // A positive part drags one point, snapped, through movePathPart; other parts go to the
    // superclass.
    if (part > 0)
        movePathPart(part, snappedMousePoint(point, controlFlag));
    else
        PWDrawableObject::mouseDraggedAtPoint(point, part, controlFlag);
}

void PWDrawablePath::drawSelectedState()
{
    pf::GraphicsContext* context = pf::GraphicsContext::current();
    // Nothing is drawn without a current context or while the object is still being created.
    if (!context || isPendingCreation())
        return;
    const QColor colour = selectionMarkColour();
    // The saver restores the painter's state when the method returns.
    pf::GraphicsStateSaver saver(context);
    QPainter& painter = context->painter();
    strokeSelectionOutline(painter, colour);
    // Path points are mapped by the container transform, the same one renderingPath uses.
    const QTransform toView = containerTransform();
    PWKnob* knobs = knobsToDraw();
    const QList<Element>& elements = m_path->elements();
    QPointF previous;
    for (int i = 0; i < elements.size(); ++i) {
        const Element& e = elements[i];
        if (e.type == ElementType::ClosePath)
            continue;
        // Handle lines run from the previous on-curve point to the first control and from the end
        // to the second; locked paths hide controls.
        if (e.type == ElementType::CurveTo && !locked()) {
            // Control points hang off the on-curve points they steer.
            painter.drawLine(toView.map(previous), toView.map(e.points[0]));
            painter.drawLine(toView.map(e.points[2]), toView.map(e.points[1]));
            knobs->drawKnob(toView.map(e.points[0]), PWKnob::kOffPathKnobType, 0.0, QColor());
            knobs->drawKnob(toView.map(e.points[1]), PWKnob::kOffPathKnobType, 0.0, QColor());
        }
        // Locked objects draw their on-curve points as locked knobs.
        const int type = locked() ? PWKnob::kLockedKnobType : PWKnob::kOnPathKnobType;
        knobs->drawKnob(toView.map(endPoint(e)), type, 0.0, colour);
        previous = endPoint(e);
    }
}

// Hooks -------------------------------------------------------------------------------------

void PWDrawablePath::group(PWShapeGroup*, const QTransform& transform)
{
    // The group transform is applied straight to the path; an empty path has nothing to move.
    if (!m_path->isEmpty())
        transformPath(transform);
}

bool PWDrawablePath::objectIsValid() const
{
    // Needs two on-curve points and a positive length, so a move and a line to the same point
    // fails.
    return onCurveCount(*m_path) >= 2 && length() > 0.0;
}

QString PWDrawablePath::displayName() const
{
    return displayNameForClass(objClass());
}

QString PWDrawablePath::description() const
{
    // The superclass's description, then the element count and the length.
    return QStringLiteral("%1 %2 elements, length %3")
        .arg(PWDrawableObject::description())
        .arg(m_path->elementCount())
        .arg(length());
}

// Archiving ---------------------------------------------------------------------------------

void PWDrawablePath::encodeWithCoder(pf::KeyedArchiver& coder) const
{
    // The superclass's fields are written first, then the path under kPathKey; initWithCoder reads
    // them in the same order.
    PWDrawableObject::encodeWithCoder(coder);
    coder.encodeObject(m_path, kPathKey);
}

void PWDrawablePath::initWithCoder(pf::KeyedUnarchiver& coder)
{
    PWDrawableObject::initWithCoder(coder);
    pf::Ref<pf::BezierPath> path = coder.decodeObjectOfClass<pf::BezierPath>(kPathKey);
    // A missing or damaged path reads as an empty one.
    m_path = (path && pathIsFinite(*path)) ? path : pf::BezierPath::path();
    clearBoundsCache();
}
