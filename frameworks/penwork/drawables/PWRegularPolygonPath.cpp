/*
 * Builds a regular polygon or star outline from a few parameters: side count, radius, inner-radius
 * ratio, tip and valley spread, star flag, angle and centre. Each geometric setter first clamps or
 * rejects its input. It then passes its key, undo selector and old value to changeParameter.
 * rebuildPath turns the current parameters into a closed Bezier path in m_path. Class registration
 * declares that "path" depends on those keys. Archiving writes every parameter under its own key;
 * decoding validates each value, falls back to defaults for missing ones, and rebuilds the path.
 */
#include "frameworks/penwork/drawables/PWRegularPolygonPath.h"

#include "frameworks/penwork/styles/PWStyle.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"

#include <QCoreApplication>
#include <QLineF>

#include <cmath>

namespace {

const QString kCentreKey = QStringLiteral("pw_polygon_centre");
const QString kSidesKey = QStringLiteral("pw_polygon_sides");
const QString kRadiusKey = QStringLiteral("pw_polygon_radius");
const QString kInnerRadiusKey = QStringLiteral("pw_polygon_innerRadius");
const QString kTipSpreadKey = QStringLiteral("pw_polygon_tipSpread");
const QString kValleySpreadKey = QStringLiteral("pw_polygon_valleySpread");
const QString kStarKey = QStringLiteral("pw_polygon_star");
const QString kShowsSpreadControlsKey = QStringLiteral("pw_polygon_showsSpreadControls");
const QString kCreationModeKey = QStringLiteral("pw_polygon_creationMode");

double unitClamped(double value)
{
    return std::clamp(value, 0.0, 1.0);
}

} // namespace

PF_DEFINE_CLASS(PWRegularPolygonPath, PWCentredPath)
{
    b.protocol(pf::kCodingProtocol);
    b.property("numberOfSides", &PWRegularPolygonPath::numberOfSides, &PWRegularPolygonPath::setNumberOfSides);
    b.property("innerRadius", &PWRegularPolygonPath::innerRadius, &PWRegularPolygonPath::setInnerRadius);
    b.property("tipSpread", &PWRegularPolygonPath::tipSpread, &PWRegularPolygonPath::setTipSpread);
    b.property("valleySpread", &PWRegularPolygonPath::valleySpread, &PWRegularPolygonPath::setValleySpread);
    b.property("isStar", &PWRegularPolygonPath::isStar, &PWRegularPolygonPath::setStar);
    b.property("showsSpreadControls", &PWRegularPolygonPath::showsSpreadControls,
               &PWRegularPolygonPath::setShowsSpreadControls);
    b.property("pathCreationMode", &PWRegularPolygonPath::pathCreationMode, &PWRegularPolygonPath::setPathCreationMode);
    // A change to any listed key also counts as a change of "path" for observers.
    b.keyPathsAffecting(
        "path", {"numberOfSides", "radius", "innerRadius", "tipSpread", "valleySpread", "isStar", "location", "angle"});
    b.classMethod("displayName", [](const pf::Class&, const QVariantList&) {
        return QVariant(QCoreApplication::translate("PWRegularPolygonPath", "Regular Polygon"));
    });
    b.classMethod("observableKeyPaths", [](const pf::Class&, const QVariantList&) {
        // The observable list is the superclass's list with this class's own parameters added.
        QStringList keys =
            PWDrawableObject::observableKeyPathsForClass(*PWRegularPolygonPath::staticClass().superclass());
        keys << "numberOfSides"
             << "radius"
             << "showsSpreadControls"
             << "innerRadius"
             << "tipSpread"
             << "valleySpread"
             << "isStar";
        return QVariant(keys);
    });
}

PWRegularPolygonPath::PWRegularPolygonPath()
{
    // Builds the outline at once from the default member values, so a new polygon has a path
    // before any setter runs.
    rebuildPath();
}

PWRegularPolygonPath::PWRegularPolygonPath(const PWRegularPolygonPath& other)
    : PWCentredPath(other), m_sides(other.m_sides), m_innerRadius(other.m_innerRadius), m_tipSpread(other.m_tipSpread),
      m_valleySpread(other.m_valleySpread), m_star(other.m_star), m_showsSpreadControls(other.m_showsSpreadControls),
      m_creationMode(other.m_creationMode)
{
}

pf::Ref<PWRegularPolygonPath> PWRegularPolygonPath::polygonWithCentre(const QPointF& centre, double radius, int sides,
                                                                      pf::Ref<PWStyle> style)
{
    // Location and radius are set before the side count. A null style falls back to the shared
    // default style.
    auto polygon = std::make_shared<PWRegularPolygonPath>();
    polygon->setLocation(centre);
    polygon->setRadius(radius);
    polygon->setNumberOfSides(sides);
    polygon->setStyle(style ? style : PWStyle::defaultStyle());
    return polygon;
}

void PWRegularPolygonPath::rebuildPath()
{
    struct Corner {
        QPointF point;
        QPointF tangent; // unit, in the direction of travel
        double spread;
    };
    // A star alternates tips and valleys, so it has twice as many corners. Five sides as a star
    // give 10 corners: even k are tips at m_radius and odd k are valleys at m_radius *
    // m_innerRadius.
    const int count = m_star ? 2 * m_sides : m_sides;
    QList<Corner> corners;
    corners.reserve(count);
    for (int k = 0; k < count; ++k) {
        // Corners are spaced evenly from m_angle. With count 4 and angle 0 they sit at 0, π/2, π
        // and 3π/2.
        const double phi = m_angle + 2.0 * M_PI * k / count;
        const bool valley = m_star && (k % 2 == 1);
        const double r = valley ? m_radius * m_innerRadius : m_radius;
        // The tangent (-sin φ, cos φ) is the unit vector perpendicular to the radius, pointing the
        // way φ increases, which is the direction the path travels.
        corners.append({m_centre + r * QPointF(std::cos(phi), std::sin(phi)), QPointF(-std::sin(phi), std::cos(phi)),
                        valley ? m_valleySpread : m_tipSpread});
    }

    auto path = pf::BezierPath::path();
    path->moveTo(corners.first().point);
    for (int k = 0; k < count; ++k) {
        const Corner& a = corners.at(k);
        const Corner& b = corners.at((k + 1) % count);
        const bool last = k == count - 1;
        // When both ends have zero spread the side is straight. For the last side no line is
        // added, because closePath draws the straight segment back to the first corner.
        if (a.spread == 0.0 && b.spread == 0.0) {
            // The close draws the last side.
            if (!last)
                path->lineTo(b.point);
            continue;
        }
        // Each handle lies along its corner's tangent, with length spread times half the chord. A
        // chord of 10 with spread 1 gives a handle of 5, and spread 0.5 gives 2.5. A corner with
        // zero spread keeps its handle on the corner itself, so it stays sharp.
        const double reach = QLineF(a.point, b.point).length() / 2.0;
        // A curved last side ends exactly on the first corner, so closePath adds no visible
        // segment.
        path->curveTo(b.point, a.point + a.tangent * (a.spread * reach), b.point - b.tangent * (b.spread * reach));
    }
    path->closePath();
    // Only m_path is replaced here; no change notice is sent.
    m_path = path;
}

void PWRegularPolygonPath::setNumberOfSides(int sides)
{
    // Counts out of range are clamped rather than refused. The comparison is made after clamping,
    // so a value that clamps to the current count does nothing.
    sides = std::clamp(sides, kMinimumSides, kMaximumSides);
    if (sides == m_sides)
        return;
    changeParameter("numberOfSides", "setNumberOfSides:", m_sides, [&] { m_sides = sides; });
}

void PWRegularPolygonPath::setInnerRadius(double ratio)
{
    if (!std::isfinite(ratio))
        return;
    // NaN and infinities are ignored; finite values are clamped, so 1.4 becomes 1 and -0.2 becomes
    // 0. The same rule holds for both spread setters.
    ratio = unitClamped(ratio);
    if (ratio == m_innerRadius)
        return;
    changeParameter("innerRadius", "setInnerRadius:", m_innerRadius, [&] { m_innerRadius = ratio; });
}

void PWRegularPolygonPath::setTipSpread(double spread)
{
    if (!std::isfinite(spread))
        return;
    spread = unitClamped(spread);
    if (spread == m_tipSpread)
        return;
    changeParameter("tipSpread", "setTipSpread:", m_tipSpread, [&] { m_tipSpread = spread; });
}

void PWRegularPolygonPath::setValleySpread(double spread)
{
    if (!std::isfinite(spread))
        return;
    spread = unitClamped(spread);
    if (spread == m_valleySpread)
        return;
    changeParameter("valleySpread", "setValleySpread:", m_valleySpread, [&] { m_valleySpread = spread; });
}

void PWRegularPolygonPath::setStar(bool star)
{
    if (star == m_star)
        return;
    changeParameter("isStar", "setIsStar:", m_star, [&] { m_star = star; });
}

void PWRegularPolygonPath::setShowsSpreadControls(bool shows)
{
    // This flag does not change the geometry, so it skips changeParameter. It checks canEdit,
    // registers undo and sets the observed value itself, then only asks for a redraw.
    if (shows == m_showsSpreadControls || !canEdit())
        return;
    registerUndo("setShowsSpreadControls:", m_showsSpreadControls);
    setObservedValue(m_showsSpreadControls, shows, "showsSpreadControls");
    notifyVisualChange();
}

void PWRegularPolygonPath::setPathCreationMode(int mode)
{
    // Values outside the creation-mode range are refused rather than clamped. A change neither
    // rebuilds the path nor requests a redraw.
    if (mode < kCreateFromCentre || mode > kCreateFromCorner || mode == m_creationMode || !canEdit())
        return;
    registerUndo("setPathCreationMode:", m_creationMode);
    setObservedValue(m_creationMode, mode, "pathCreationMode");
}

void PWRegularPolygonPath::setAngle(double angle)
{
    // Any finite angle is accepted unclamped. This setter checks canEdit itself before handing the
    // change on.
    if (!std::isfinite(angle) || angle == m_angle || !canEdit())
        return;
    changeParameter("angle", "setAngle:", m_angle, [&] { m_angle = angle; });
}

pf::Ref<pf::Object> PWRegularPolygonPath::copy() const
{
    return std::make_shared<PWRegularPolygonPath>(*this);
}

void PWRegularPolygonPath::encodeWithCoder(pf::KeyedArchiver& coder) const
{
    // The base class writes its keys first; this class's keys all differ from them.
    PWCentredPath::encodeWithCoder(coder);
    coder.encodePoint(m_centre, kCentreKey);
    coder.encodeInt32(m_sides, kSidesKey);
    coder.encodeDouble(m_radius, kRadiusKey);
    coder.encodeDouble(m_innerRadius, kInnerRadiusKey);
    coder.encodeDouble(m_tipSpread, kTipSpreadKey);
    coder.encodeDouble(m_valleySpread, kValleySpreadKey);
    coder.encodeBool(m_star, kStarKey);
    coder.encodeBool(m_showsSpreadControls, kShowsSpreadControlsKey);
    coder.encodeInt32(m_creationMode, kCreationModeKey);
}

void PWRegularPolygonPath::initWithCoder(pf::KeyedUnarchiver& coder)
{
    PWCentredPath::initWithCoder(coder);
    auto unitOr = [&](const QString& key, double fallback) {
        const double value = coder.decodeDouble(key);
        // A missing or non-finite value yields the fallback; a present value is clamped, so a
        // stored inner radius of 2.0 reads back as 1.
        return coder.containsValueForKey(key) && std::isfinite(value) ? unitClamped(value) : fallback;
    };
    // A missing side count gives 5; a stored count is clamped into the allowed range.
    m_sides = coder.containsValueForKey(kSidesKey)
        ? std::clamp(coder.decodeInt32(kSidesKey), kMinimumSides, kMaximumSides)
        : 5;
    // Centre and radius go through setDecodedCentreAndRadius rather than being written to the
    // fields directly.
    setDecodedCentreAndRadius(coder.decodePoint(kCentreKey), coder.decodeDouble(kRadiusKey));
    m_innerRadius = unitOr(kInnerRadiusKey, 0.5);
    m_tipSpread = unitOr(kTipSpreadKey, 0.0);
    m_valleySpread = unitOr(kValleySpreadKey, 0.0);
    m_star = coder.decodeBool(kStarKey);
    m_showsSpreadControls = coder.decodeBool(kShowsSpreadControlsKey);
    const int mode = coder.decodeInt32(kCreationModeKey);
    // Any decoded value other than kCreateFromCorner becomes kCreateFromCentre.
    m_creationMode = mode == kCreateFromCorner ? kCreateFromCorner : kCreateFromCentre;
    // The path is rebuilt only once every parameter is decoded, and the bounds cache is then
    // cleared so bounds come from the new path.
    rebuildPath();
    clearBoundsCache();
}
