/*
 * Answers two questions the symbol code asks of any drawable: whether it may become a symbol, and
 * whether it lies within a distance of a point. `install` must run first, or only groups can ever
 * answer yes. It puts a class method answering yes on the base drawable class. Groups get their
 * answer from the group support, which asks this code again for each member, so nested groups are
 * checked at any depth. Paths are measured segment by segment on a flattened copy, after a quick
 * bounds test; other objects are measured from their location alone.
 */
#include "drawing/PWDrawableObject+CartavelExtensions.h"

#include "drawing/PWShapeGroup+SymbolsSupport.h"
#include "frameworks/penwork/drawables/PWDrawablePath.h"
#include "frameworks/penwork/drawables/PWShapeGroup.h"
#include "platform/foundation/Class.h"
#include "platform/graphics/BezierPath.h"

#include <QLineF>

#include <algorithm>
#include <cmath>

namespace {

// Projects `point` onto the segment and clamps the parameter t to 0..1, so the nearest point is on
// the segment or at one of its ends. Example: from (0,0) to (10,0) with point (15,3) gives t =
// 150/100 = 1.5, clamped to 1, so the distance is from (10,0): sqrt(25 + 9) ≈ 5.83.
double distanceToSegment(const QPointF& point, const QPointF& from, const QPointF& to)
{
    const QPointF along = to - from;
    const double lengthSquared = QPointF::dotProduct(along, along);
    // A segment of zero length would divide by zero below, so it is measured as the single point
    // `from`.
    if (lengthSquared <= 0.0)
        return QLineF(point, from).length();
    const double t = std::clamp(QPointF::dotProduct(point - from, along) / lengthSquared, 0.0, 1.0);
    return QLineF(point, from + t * along).length();
}

} // namespace

void PWDrawableObjectCartavelExtensions::install()
{
    // Asked of the class, so that a kind (the symbol instances) may refuse for all its objects.
    PWDrawableObject::staticClass().addClassMethod(
        QStringLiteral("canBeConvertedToSymbol"), [](const pf::Class&, const QVariantList&) { return QVariant(true); });
}

bool PWDrawableObjectCartavelExtensions::canBeConvertedToSymbol(const PWDrawableObject& object)
{
    // Groups are tested first because they answer from their members, not from their class.
    if (const auto* group = dynamic_cast<const PWShapeGroup*>(&object))
        return PWShapeGroupSymbolsSupport::canBeConvertedToSymbol(*group);
    const pf::Class& cls = object.objClass();
    return cls.respondsToClassMethod(QStringLiteral("canBeConvertedToSymbol"))
        && cls.performClassMethod(QStringLiteral("canBeConvertedToSymbol")).toBool();
}

bool PWDrawableObjectCartavelExtensions::isWithinDistance(const PWDrawableObject& object, double distance,
                                                          const QPointF& point)
{
    if (const auto* path = dynamic_cast<const PWDrawablePath*>(&object))
        return isWithinDistance(*path, distance, point);
    // Only the location counts here, so a large non-path object whose edge passes near the point,
    // but whose location is far away, answers no.
    return QLineF(object.location(), point).length() <= distance;
}

bool PWDrawableObjectCartavelExtensions::isWithinDistance(const PWDrawablePath& path, double distance,
                                                          const QPointF& point)
{
    // A NaN or negative distance is refused before any work, since every comparison against NaN
    // below would be false anyway.
    if (!std::isfinite(distance) || distance < 0.0)
        return false;
    const pf::Ref<pf::BezierPath> shape = path.path();
    // The square of side 2 × distance centred on the point; for point (0,0) and distance 5 it is
    // (-5,-5) to (5,5). A path whose bounds miss this square cannot come within the distance.
    const QRectF near(point.x() - distance, point.y() - distance, 2 * distance, 2 * distance);
    const QRectF bounds = shape->bounds();
    // A straight path has bounds without area: widen by nothing, compare edges inclusively.
    if (bounds.right() < near.left() || bounds.left() > near.right() || bounds.bottom() < near.top()
        || bounds.top() > near.bottom())
        return false;
    // The model's path stays as it is: the flattening is done on a copy.
    const pf::Ref<pf::BezierPath> flat = shape->flattened(kDistanceFlatness);
    // `start` remembers the first point of the current subpath so that ClosePath can measure the
    // closing segment back to it.
    QPointF start;
    QPointF current;
    bool hasCurrent = false;
    for (const pf::BezierPath::Element& element : flat->elements()) {
        switch (element.type) {
        case pf::BezierPath::ElementType::MoveTo:
            start = current = element.points[0];
            hasCurrent = true;
            // The MoveTo point is tested on its own, so a subpath that is only a single point
            // still counts.
            if (QLineF(point, current).length() <= distance)
                return true;
            break;
        case pf::BezierPath::ElementType::LineTo:
        case pf::BezierPath::ElementType::CurveTo: {
            // An element with three points takes its last point as the end, so its chord from the
            // current point is what gets measured.
            const QPointF end = element.pointCount() == 3 ? element.points[2] : element.points[0];
            // Without a current point there is no segment to measure, only a new current point.
            if (hasCurrent && distanceToSegment(point, current, end) <= distance)
                return true;
            current = end;
            hasCurrent = true;
            break;
        }
        case pf::BezierPath::ElementType::ClosePath:
            if (hasCurrent && distanceToSegment(point, current, start) <= distance)
                return true;
            // After closing, drawing goes on from the subpath's start.
            current = start;
            break;
        }
    }
    return false;
}
