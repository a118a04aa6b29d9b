/*
 * Keeps a path defined by a centre, a radius and an angle, and rebuilds its points whenever one of
 * these changes. Each setter checks its value first, then goes through changeParameter, which
 * records the old value for undo under the setter's name and runs the change and rebuildPath
 * inside one geometry change. Resizing becomes a single uniform scale of the radius, and only
 * whole-object drags are let through, so the points follow the parameters instead of being edited
 * one by one.
 */
#include "frameworks/penwork/drawables/PWCentredPath.h"

#include "platform/foundation/ClassBuilder.h"

#include <cmath>
#include <limits>

namespace {

// The smaller of the factors that take `from` to `to`, over the axes that have extent.
double uniformFactor(const QSizeF& from, const QSizeF& to)
{
    // Infinity means neither axis had extent, and setSize then leaves the radius alone. From
    // 100×50 to 200×200 the factors are 2 and 4, giving 2.
    double factor = std::numeric_limits<double>::infinity();
    if (from.width() > 0.0)
        factor = std::min(factor, to.width() / from.width());
    if (from.height() > 0.0)
        factor = std::min(factor, to.height() / from.height());
    return factor;
}

} // namespace

PF_DEFINE_CLASS(PWCentredPath, PWDrawablePath)
{
    b.property("radius", &PWCentredPath::radius, &PWCentredPath::setRadius);
    b.method("makePlainPath", &PWCentredPath::makePlainPath);
}

void PWCentredPath::changeParameter(const QString& key, const QString& setter, const QVariant& oldValue,
                                    const std::function<void()>& change)
{
    // A refused edit registers no undo step and rebuilds nothing.
    if (!canEdit())
        return;
    registerUndo(setter, oldValue);
    performGeometryChange(key, [&] {
        change();
        rebuildPath();
    });
}

void PWCentredPath::setRadius(double radius)
{
    // Non-finite, zero, negative and unchanged radii are refused before any undo step exists.
    if (!std::isfinite(radius) || radius <= 0.0 || radius == m_radius)
        return;
    changeParameter("radius", "setRadius:", m_radius, [&] { m_radius = radius; });
}

void PWCentredPath::setLocation(const QPointF& location)
{
    if (!finitePoint(location) || location == m_centre || !canEdit() || locationLocked())
        return;
    changeParameter("location", "setLocation:", pf::toVariant(m_centre), [&] { m_centre = location; });
}

void PWCentredPath::setSize(const QSizeF& size)
{
    const double factor = uniformFactor(this->size(), size);
    if (std::isfinite(factor) && factor > 0.0)
        setRadius(m_radius * factor);
}

pf::Ref<PWDrawablePath> PWCentredPath::makePlainPath() const
{
    // Copy-constructs only the PWDrawablePath part, so the result has the current points but none
    // of the centre or radius parameters.
    auto plain = std::make_shared<PWDrawablePath>(static_cast<const PWDrawablePath&>(*this));
    // The plain path takes this one's place: it keeps the very style, private or not.
    plain->setStyle(style());
    return plain;
}

void PWCentredPath::mouseDraggedAtPoint(const QPointF& point, int part, bool controlFlag)
{
    if (part == kEntireObjectPart)
        PWDrawablePath::mouseDraggedAtPoint(point, part, controlFlag);
}

void PWCentredPath::group(PWShapeGroup* group, const QTransform& transform)
{
    // Through the parameters (centre, radius, angles), not the path's points.
    PWDrawableObject::group(group, transform);
}

QString PWCentredPath::displayName() const
{
    return displayNameForClass(objClass());
}

void PWCentredPath::setDecodedCentreAndRadius(const QPointF& centre, double radius)
{
    // Unusable decoded values fall back to the origin, a radius of 50 and an angle of 0, so the
    // path can still be rebuilt from them.
    m_centre = finitePoint(centre) ? centre : QPointF();
    m_radius = std::isfinite(radius) && radius > 0.0 ? radius : 50.0;
    if (!std::isfinite(m_angle))
        m_angle = 0.0;
}
