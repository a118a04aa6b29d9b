/*
 * A rectangle with optionally rounded corners, built on the reshapable-shape machinery. Its two
 * parameters are a corner radius and a bit mask choosing which corners are rounded. Setters hand
 * changes to changeParameter, which rebuilds through outlineForSize. That draws the rounded
 * rectangle at the shape's current size, and the base class then scales it to the unit square.
 * Archiving adds the two parameters to the base class's keys; decoding validates them and rebuilds
 * the outline.
 */
#include "frameworks/penwork/drawables/PWRoundRectShape.h"

#include "frameworks/penwork/styles/PWStyle.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"

#include <QCoreApplication>

#include <cmath>

namespace {
const QString kCornerRadiusKey = QStringLiteral("pw_roundRect_cornerRadius");
const QString kCornerFlagsKey = QStringLiteral("pw_roundRect_cornerFlags");
} // namespace

PF_DEFINE_CLASS(PWRoundRectShape, PWReshapableShape)
{
    b.protocol(pf::kCodingProtocol);
    b.property("cornerRadius", &PWRoundRectShape::cornerRadius, &PWRoundRectShape::setCornerRadius);
    b.property("cornerFlags", &PWRoundRectShape::cornerFlags, &PWRoundRectShape::setCornerFlags);
    // Changing either the corner radius or the corner flags counts as a change of "path".
    b.keyPathsAffecting("path", {"cornerRadius", "cornerFlags"});
    b.classMethod("displayName", [](const pf::Class&, const QVariantList&) {
        return QVariant(QCoreApplication::translate("PWRoundRectShape", "Round-Cornered Rectangle"));
    });
    b.classMethod("observableKeyPaths", [](const pf::Class&, const QVariantList&) {
        QStringList keys = PWDrawableObject::observableKeyPathsForClass(*PWRoundRectShape::staticClass().superclass());
        keys << "cornerRadius";
        return QVariant(keys);
    });
}

PWRoundRectShape::PWRoundRectShape()
{
    // While the base constructor ran, the virtual call resolved to the plain rectangle outline.
    // Rebuilding here gives the rounded one.
    rebuildPath();
}

PWRoundRectShape::PWRoundRectShape(const PWRoundRectShape& other)
    : PWReshapableShape(other), m_cornerRadius(other.m_cornerRadius), m_cornerFlags(other.m_cornerFlags)
{
}

pf::Ref<PWRoundRectShape> PWRoundRectShape::roundRectShapeWithRect(const QRectF& rect, double cornerRadius,
                                                                   pf::Ref<PWStyle> style)
{
    auto shape = std::make_shared<PWRoundRectShape>();
    // Normalizing gives a positive size whichever way the rectangle was dragged: (10, 10, -20,
    // -10) becomes (-10, 0, 20, 10), with centre (0, 5).
    const QRectF r = rect.normalized();
    shape->setLocation(r.center());
    shape->setSize(r.size());
    shape->setCornerRadius(cornerRadius);
    shape->setStyle(style ? style : PWStyle::defaultStyle());
    return shape;
}

void PWRoundRectShape::setCornerRadius(double radius)
{
    // A negative or non-finite radius is ignored rather than clamped, and the current radius
    // stays.
    if (!std::isfinite(radius) || radius < 0.0 || radius == m_cornerRadius)
        return;
    changeParameter("cornerRadius", "setCornerRadius:", m_cornerRadius, [&] { m_cornerRadius = radius; });
}

void PWRoundRectShape::setCornerFlags(int flags)
{
    // Bits outside kAllCorners are dropped before the comparison, so stray bits never count as a
    // change.
    flags &= kAllCorners;
    if (flags == m_cornerFlags)
        return;
    changeParameter("cornerFlags", "setCornerFlags:", m_cornerFlags, [&] { m_cornerFlags = flags; });
}

pf::Ref<pf::BezierPath> PWRoundRectShape::outlineForSize(const QSizeF& size) const
{
    const QRectF rect(-size.width() / 2, -size.height() / 2, size.width(), size.height());
    // A corner whose flag is clear gets radius 0 and stays square.
    auto radiusFor = [this](int corner) { return (m_cornerFlags & corner) ? m_cornerRadius : 0.0; };
    // The outline is built at the real size and only then scaled to the unit square, so corners
    // come back as true circular arcs rather than being stretched. setSize triggers a rebuild to
    // keep them round.
    return pf::BezierPath::pathWithRoundedRect(rect, radiusFor(kTopLeftCorner), radiusFor(kTopRightCorner),
                                               radiusFor(kBottomLeftCorner), radiusFor(kBottomRightCorner));
}

QString PWRoundRectShape::displayName() const
{
    return displayNameForClass(objClass());
}

pf::Ref<pf::Object> PWRoundRectShape::copy() const
{
    return std::make_shared<PWRoundRectShape>(*this);
}

void PWRoundRectShape::encodeWithCoder(pf::KeyedArchiver& coder) const
{
    PWReshapableShape::encodeWithCoder(coder);
    coder.encodeDouble(m_cornerRadius, kCornerRadiusKey);
    coder.encodeInt32(m_cornerFlags, kCornerFlagsKey);
}

void PWRoundRectShape::initWithCoder(pf::KeyedUnarchiver& coder)
{
    // The base class already rebuilt the outline using the member defaults. The outline is rebuilt
    // again once the radius and flags have been read.
    PWReshapableShape::initWithCoder(coder);
    if (coder.containsValueForKey(kCornerRadiusKey)) {
        const double radius = coder.decodeDouble(kCornerRadiusKey);
        // A stored negative or non-finite radius becomes 10; a missing key leaves the current
        // radius as it is.
        m_cornerRadius = std::isfinite(radius) && radius >= 0.0 ? radius : 10.0;
    }
    if (coder.containsValueForKey(kCornerFlagsKey))
        m_cornerFlags = coder.decodeInt32(kCornerFlagsKey) & kAllCorners;
    rebuildPath();
}
