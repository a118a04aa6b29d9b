/*
 * Fills a path with a linear or radial gradient, and keeps, validates and archives the settings
 * that shape it. Setters and key-value validators refuse or clamp bad values, while initWithCoder
 * repairs them, so decoded fills stay in the same ranges. render and renderPath go through
 * renderWithAngle, which derives a linear angle and a radial turn from the object's angle. It then
 * either clips to the path and calls paintArea, or, for a pixel-aligned rectangle, calls
 * paintThroughEdges, which paints paintArea into an image and fills the path with it. paintArea
 * holds the geometry: locations scale with the area, radii with its larger side, and the radial
 * transform acts about the area's centre.
 */
#include "frameworks/penwork/renderers/PWGradientFill.h"

#include "frameworks/penwork/renderers/PWRendererGeometry.h"
#include "frameworks/penwork/styles/PWRendererSupport.h"

#include "platform/foundation/Exception.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"
#include "platform/foundation/Log.h"
#include "platform/graphics/GraphicsContext.h"

#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QRadialGradient>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

// Used when decoding, where a non-finite coordinate resets the location instead of being clamped.
bool finitePoint(const QPointF& point)
{
    return std::isfinite(point.x()) && std::isfinite(point.y());
}

QPointF clampedLocation(const QPointF& location)
{
    // std::clamp keeps NaN as NaN, so callers refuse NaN before calling this. Infinities clamp to
    // ±0.5.
    return QPointF(std::clamp(location.x(), -0.5, 0.5), std::clamp(location.y(), -0.5, 0.5));
}

bool validateLocation(QVariant* value, pf::Error* error)
{
    // A plain number is refused outright, whatever canConvert reports, so only point values get
    // through.
    if (!value->canConvert<QPointF>() || pf::isNumber(*value))
        return pf::fail(error,
                        pf::Error::make(pf::kPFFoundationErrorDomain, pf::kErrorCoderInvalidValue,
                                        QStringLiteral("A gradient location must be a point.")));
    const QPointF point = value->toPointF();
    // Only NaN is refused here. Infinite coordinates go on to be clamped to the edge, so (inf,
    // 0.2) becomes (0.5, 0.2).
    if (std::isnan(point.x()) || std::isnan(point.y()))
        return pf::fail(error,
                        pf::Error::make(pf::kPFFoundationErrorDomain, pf::kErrorCoderInvalidValue,
                                        QStringLiteral("A gradient location must be a number.")));
    *value = clampedLocation(point);
    return true;
}

const QString kGradientArchiveKey = QStringLiteral("pw_gradientFill_gradient");
const QString kTypeArchiveKey = QStringLiteral("pw_gradientFill_type");
const QString kAngleArchiveKey = QStringLiteral("pw_gradientFill_angle");
const QString kStartArchiveKey = QStringLiteral("pw_gradientFill_startingLocation");
const QString kEndArchiveKey = QStringLiteral("pw_gradientFill_endingLocation");
const QString kStartRadiusArchiveKey = QStringLiteral("pw_gradientFill_startingRadius");
const QString kEndRadiusArchiveKey = QStringLiteral("pw_gradientFill_endingRadius");
const QString kAngleRelativeArchiveKey = QStringLiteral("pw_gradientFill_angleIsRelative");
const QString kRadialRelativeArchiveKey = QStringLiteral("pw_gradientFill_radialParametersAreRelative");
// Absent from documents written before gradients kept a spread: those open as pad.
const QString kSpreadArchiveKey = QStringLiteral("pw_gradientFill_spreadMethod");

// Six numbers (m11, m12, m21, m22, dx, dy); absent from older documents, which draw circles.
const QString kRadialTransformArchiveKey = QStringLiteral("pw_gradientFill_radialTransform");

// `transform` as an affine one, or nothing when it is not finite, flattens the plane or moves
// beyond the bound.
std::optional<QTransform> usableRadialTransform(const QTransform& transform)
{
    // Rebuilding the transform from its six affine terms drops any perspective terms of the one
    // given.
    const QTransform affine(transform.m11(), transform.m12(), transform.m21(), transform.m22(), transform.dx(),
                            transform.dy());
    const double determinant = affine.determinant();
    for (double v : {affine.m11(), affine.m12(), affine.m21(), affine.m22(), determinant})
        if (!std::isfinite(v))
            return std::nullopt;
    // The negated comparisons also refuse a NaN offset, which the loop above does not check,
    // because every comparison with NaN is false. A determinant within 1e-9 of zero counts as
    // flattening the plane.
    if (!(std::abs(determinant) > 1e-9) || !(std::abs(affine.dx()) <= PWGradientFill::kMaxRadialOffset)
        || !(std::abs(affine.dy()) <= PWGradientFill::kMaxRadialOffset))
        return std::nullopt;
    return affine;
}

bool isSpreadMethod(int spread)
{
    return spread == PWGradientFill::Pad || spread == PWGradientFill::Reflect || spread == PWGradientFill::Repeat;
}

constexpr double kDegreesPerRadian = 180.0 / M_PI;

// Whether Qt's raster engine would take `area` as a clip of whole pixels: it does so for a
// rectangle drawn without turning or shearing, which then loses its edges' partial pixels.
bool clipsToWholePixels(const QPainter& painter, const QPainterPath& area)
{
    // Only the raster engine qualifies, and only with a device transform that at most scales and
    // translates. A rotation, a shear or another engine keeps the ordinary path clip.
    if (!painter.paintEngine() || painter.paintEngine()->type() != QPaintEngine::Raster
        || painter.deviceTransform().type() > QTransform::TxScale)
        return false;
    const int count = area.elementCount();
    // A rectangle here is a move and three lines, optionally followed by a fourth line back to the
    // start.
    if (count != 4 && count != 5)
        return false;
    if (count == 5 && (!area.elementAt(4).isLineTo() || QPointF(area.elementAt(4)) != QPointF(area.elementAt(0))))
        return false;
    const QRectF box = area.boundingRect();
    for (int i = 0; i < 4; ++i) {
        const QPainterPath::Element e = area.elementAt(i);
        const QPainterPath::Element next = area.elementAt((i + 1) % 4);
        // True when exactly one coordinate matches the next corner's, meaning the edge is
        // horizontal or vertical and has nonzero length. A diagonal edge or a repeated point
        // fails.
        const bool alongOneAxis = (e.x == next.x) != (e.y == next.y);
        // Each corner must also be a corner of the bounding box. For example, moveTo(0,0),
        // lineTo(10,0), lineTo(10,5), lineTo(0,5) passes, while a rectangle turned by 45° fails
        // the axis test.
        if ((i == 0) != e.isMoveTo() || (i > 0 && !e.isLineTo()) || !alongOneAxis
            || (e.x != box.left() && e.x != box.right()) || (e.y != box.top() && e.y != box.bottom()))
            return false;
    }
    return true;
}

} // namespace

PF_DEFINE_CLASS(PWGradientFill, PWFill)
{
    b.protocol(pf::kCodingProtocol);
    b.property(PWGradientFill::kGradientKey, &PWGradientFill::gradient, &PWGradientFill::setGradient);
    b.property(PWGradientFill::kGradientTypeKey, &PWGradientFill::gradientType, &PWGradientFill::setGradientType);
    b.validator(PWGradientFill::kGradientTypeKey, [](PWGradientFill&, QVariant* value, pf::Error* error) {
        const int type = value->toInt();
        // Only Linear and Radial, given as a number, pass.
        if (!pf::isNumber(*value) || type < PWGradientFill::Linear || type > PWGradientFill::Radial)
            return pf::fail(error,
                            pf::Error::make(pf::kPFFoundationErrorDomain, pf::kErrorCoderInvalidValue,
                                            QStringLiteral("Unknown gradient type.")));
        return true;
    });
    b.property(PWGradientFill::kGradientAngleKey, &PWGradientFill::gradientAngle, &PWGradientFill::setGradientAngle);
    b.validator(PWGradientFill::kGradientAngleKey, [](PWGradientFill&, QVariant* value, pf::Error* error) {
        return pw::renderers::validateNumber(value, -1e9, 1e9, QStringLiteral("The gradient angle"), error);
    });
    b.property(PWGradientFill::kStartingLocationKey, &PWGradientFill::startingLocation,
               &PWGradientFill::setStartingLocation);
    b.validator(PWGradientFill::kStartingLocationKey,
                [](PWGradientFill&, QVariant* value, pf::Error* error) { return validateLocation(value, error); });
    b.property(PWGradientFill::kEndingLocationKey, &PWGradientFill::endingLocation, &PWGradientFill::setEndingLocation);
    b.validator(PWGradientFill::kEndingLocationKey,
                [](PWGradientFill&, QVariant* value, pf::Error* error) { return validateLocation(value, error); });
    // One radius validator is registered for both radius keys, ahead of the properties themselves.
    for (const QString& key : {PWGradientFill::kStartingRadiusKey, PWGradientFill::kEndingRadiusKey}) {
        b.validator(key, [](PWGradientFill&, QVariant* value, pf::Error* error) {
            return pw::renderers::validateNumber(value, 0.0, PWGradientFill::kMaxRadius, QStringLiteral("A radius"),
                                                 error);
        });
    }
    b.property(PWGradientFill::kStartingRadiusKey, &PWGradientFill::startingRadius, &PWGradientFill::setStartingRadius);
    b.property(PWGradientFill::kEndingRadiusKey, &PWGradientFill::endingRadius, &PWGradientFill::setEndingRadius);
    b.property(PWGradientFill::kAngleIsRelativeKey, &PWGradientFill::angleIsRelative,
               &PWGradientFill::setAngleIsRelative);
    b.property(PWGradientFill::kRadialParametersAreRelativeKey, &PWGradientFill::radialParametersAreRelative,
               &PWGradientFill::setRadialParametersAreRelative);
    b.property(PWGradientFill::kSpreadMethodKey, &PWGradientFill::spreadMethod, &PWGradientFill::setSpreadMethod);
    b.validator(PWGradientFill::kSpreadMethodKey, [](PWGradientFill&, QVariant* value, pf::Error* error) {
        if (!pf::isNumber(*value) || !isSpreadMethod(value->toInt()))
            return pf::fail(error,
                            pf::Error::make(pf::kPFFoundationErrorDomain, pf::kErrorCoderInvalidValue,
                                            QStringLiteral("Unknown gradient spread method.")));
        return true;
    });
    b.property(PWGradientFill::kRadialTransformKey, &PWGradientFill::radialTransform,
               &PWGradientFill::setRadialTransform);
    b.validator(PWGradientFill::kRadialTransformKey, [](PWGradientFill&, QVariant* value, pf::Error* error) {
        // The value must hold a QTransform itself, not merely something convertible to one, and
        // must pass the same test setRadialTransform applies.
        if (value->typeId() != QMetaType::QTransform || !usableRadialTransform(value->value<QTransform>()))
            return pf::fail(error,
                            pf::Error::make(pf::kPFFoundationErrorDomain, pf::kErrorCoderInvalidValue,
                                            QStringLiteral("A radial transform must be finite, "
                                                           "invertible and within reach.")));
        return true;
    });
    // These are registered with a getter only, so key-value coding can read them but not set them.
    b.property("numberOfColours", &PWGradientFill::numberOfColours);
    b.method("colourAtStopIndex:", &PWGradientFill::colourAtStopIndex);
    b.classMethod("pdfTransparencyWorkaround", [](const pf::Class&, const QVariantList&) {
        return QVariant(PWGradientFill::pdfTransparencyWorkaround());
    });
    // Documents written before the class took its present name.
    pf::KeyedUnarchiver::setClassForClassName(&b.cls(), PWGradientFill::kRetiredClassName);
}

// The default gradient runs from white to black; the other fields take their defaults from the
// class body.
PWGradientFill::PWGradientFill() : m_gradient(std::make_shared<pf::Gradient>(pf::Color::white(), pf::Color::black()))
{
}

void PWGradientFill::setGradient(const pf::Ref<pf::Gradient>& gradient)
{
    changeProperty(m_gradient, gradient, kGradientKey);
}

void PWGradientFill::setGradientType(int type)
{
    if (type != Linear && type != Radial)
        return PF_LOG("PWGradientFill: gradient type %d refused", type);
    changeProperty(m_type, type, kGradientTypeKey);
}

void PWGradientFill::setGradientAngle(double radians)
{
    // Infinities are refused here, unlike the locations and radii, whose setters clamp them.
    if (!std::isfinite(radians))
        return PF_LOG("PWGradientFill: gradient angle %f refused", radians);
    changeProperty(m_angle, radians, kGradientAngleKey);
}

void PWGradientFill::setStartingLocation(const QPointF& location)
{
    if (std::isnan(location.x()) || std::isnan(location.y()))
        return PF_LOG("PWGradientFill: starting location NaN refused");
    // A location of (0.8, -0.2) is stored as (0.5, -0.2).
    changeProperty(m_startingLocation, clampedLocation(location), kStartingLocationKey);
}

void PWGradientFill::setEndingLocation(const QPointF& location)
{
    if (std::isnan(location.x()) || std::isnan(location.y()))
        return PF_LOG("PWGradientFill: ending location NaN refused");
    changeProperty(m_endingLocation, clampedLocation(location), kEndingLocationKey);
}

void PWGradientFill::setStartingRadius(double radius)
{
    if (std::isnan(radius))
        return PF_LOG("PWGradientFill: starting radius NaN refused");
    // A negative radius is stored as 0, and one above kMaxRadius is stored as kMaxRadius.
    changeProperty(m_startingRadius, std::clamp(radius, 0.0, kMaxRadius), kStartingRadiusKey);
}

void PWGradientFill::setEndingRadius(double radius)
{
    if (std::isnan(radius))
        return PF_LOG("PWGradientFill: ending radius NaN refused");
    changeProperty(m_endingRadius, std::clamp(radius, 0.0, kMaxRadius), kEndingRadiusKey);
}

void PWGradientFill::setAngleIsRelative(bool relative)
{
    changeProperty(m_angleIsRelative, relative, kAngleIsRelativeKey);
}

void PWGradientFill::setRadialParametersAreRelative(bool relative)
{
    changeProperty(m_radialRelative, relative, kRadialParametersAreRelativeKey);
}

void PWGradientFill::setSpreadMethod(int spread)
{
    if (!isSpreadMethod(spread))
        return PF_LOG("PWGradientFill: spread method %d refused", spread);
    changeProperty(m_spread, spread, kSpreadMethodKey);
}

void PWGradientFill::setRadialTransform(const QTransform& transform)
{
    // Only the affine part is stored, so a transform with perspective terms loses them.
    const std::optional<QTransform> affine = usableRadialTransform(transform);
    if (!affine)
        return PF_LOG("PWGradientFill: radial transform refused");
    changeProperty(m_radialTransform, *affine, kRadialTransformKey);
}

bool PWGradientFill::pdfTransparencyWorkaround()
{
    return false;
}

int PWGradientFill::numberOfColours() const
{
    // Without a gradient the count is 0, while colourAtStopIndex raises in the same state.
    return m_gradient ? m_gradient->numberOfColorStops() : 0;
}

pf::Color PWGradientFill::colourAtStopIndex(int index) const
{
    if (!m_gradient)
        pf::raise(pf::NSRangeException,
                  QStringLiteral("-[PWGradientFill colourAtStopIndex:]: the fill has no gradient"));
    return m_gradient->colorStopAt(index).color;
}

void PWGradientFill::paintArea(QPainter& painter, const QRectF& area, double linearAngle, double radialTurn,
                               const QRectF& cover) const
{
    // With no gradient, no stops or an empty area, nothing is painted and whatever lies underneath
    // shows through.
    if (!m_gradient || m_gradient->numberOfColorStops() == 0 || area.isEmpty())
        return;
    // cover lets a caller paint beyond `area` while the gradient stays laid out on `area`.
    // paintThroughEdges uses this to fill whole pixels.
    const QRectF painted = cover.isNull() ? area : cover;
    if (m_type == Linear) {
        // Angles are kept in radians and converted to degrees for linearGradientInRect.
        painter.fillRect(painted, QBrush(m_gradient->linearGradientInRect(area, linearAngle * kDegreesPerRadian)));
        return;
    }
    const QPointF centre = area.center();
    // Radii are fractions of the larger side, so in a 200×100 area an ending radius of 0.5 is 100
    // points.
    const double side = std::max(area.width(), area.height());
    // The circles below are turned or stretched about the centre by the radial transform.
    const QTransform& radial = m_radialTransform;
    // Translating to the origin, applying the transform and translating back makes it act about
    // the area's centre. Its offset is scaled by the side, so dx 0.25 in a 200×100 area moves the
    // circles 50 points right.
    const QTransform shaping = radial.isIdentity() ? QTransform()
                                                   : QTransform::fromTranslate(-centre.x(), -centre.y())
            * QTransform(radial.m11(), radial.m12(), radial.m21(), radial.m22(), radial.dx() * side, radial.dy() * side)
            * QTransform::fromTranslate(centre.x(), centre.y());
    QTransform turn;
    turn.rotateRadians(radialTurn);
    auto centreOf = [&](const QPointF& location) {
        // Locations scale by width and height separately, then turn by radialTurn. Without a turn,
        // (0.5, 0) in a 200×100 area lies at centre + (100, 0), the middle of the right edge.
        return centre + turn.map(QPointF(location.x() * area.width(), location.y() * area.height()));
    };
    if (m_spread != Pad) {
        // The gradient runs on over the whole area, reflected or repeated. The focal circle is
        // where it starts, the centre circle where its first run ends.
        QRadialGradient gradient(centreOf(m_endingLocation), m_endingRadius * side, centreOf(m_startingLocation),
                                 m_startingRadius * side);
        gradient.setStops(m_gradient->qGradientStops());
        gradient.setInterpolationMode(QGradient::ComponentInterpolation);
        gradient.setSpread(m_spread == Reflect ? QGradient::ReflectSpread : QGradient::RepeatSpread);
        QBrush brush(gradient);
        // The shaping goes on the brush, not the painter, so the circles are shaped while the
        // painted rectangle stays covered as given.
        brush.setTransform(shaping);
        painter.fillRect(painted, brush);
        return;
    }
    const QPointF start = centreOf(m_startingLocation);
    const QPointF end = centreOf(m_endingLocation);
    const double startRadius = m_startingRadius * side;
    const double endRadius = m_endingRadius * side;
    // Beyond the outer circle the last colour carries on, as a linear gradient's does. Where
    // the start circle reaches out of the end circle the circles sweep a cone, and nothing is
    // painted beside it.
    const QPointF apart = end - start;
    // The start circle lies inside the end circle when the distance between the centres plus the
    // start radius is at most the end radius. For example, two circles at the centre with radii 0
    // and 0.5 give 0 + 0 ≤ 0.5 × side, so the area is first filled with the last stop's colour.
    // The 1e-9 × side margin lets touching circles count despite rounding. An affine shaping keeps
    // one circle inside the other, so the test is made before shaping.
    if (std::hypot(apart.x(), apart.y()) + startRadius <= endRadius + 1e-9 * side) {
        const pf::Color outside = m_gradient->colorStopAt(m_gradient->numberOfColorStops() - 1).color;
        painter.fillRect(painted, outside.qColor());
    }
    painter.save();
    // Passing true combines the shaping with the painter's present transform instead of replacing
    // it. The save and restore around it drop the shaping again.
    painter.setTransform(shaping, true);
    m_gradient->drawRadial(painter, start, startRadius, end, endRadius);
    painter.restore();
}

void PWGradientFill::drawInRect(const QRectF& rect, double angle) const
{
    pf::GraphicsContext* context = pf::GraphicsContext::current();
    if (!context)
        return;
    QPainter& painter = context->painter();
    painter.save();
    // Any clip already set stays in force, and the rectangle narrows it further.
    painter.setClipRect(rect, painter.hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
    // A turn of 0 means drawInRect never turns the radial centres.
    paintArea(painter, rect, angle, 0.0);
    painter.restore();
}

void PWGradientFill::paintThroughEdges(QPainter& painter, const QPainterPath& area, const QRectF& bounds,
                                       double linearAngle, double radialTurn) const
{
    // The gradient is painted into the device pixels the shape touches and then filled into the
    // shape as a brush, so that its edges are smoothed as a colour's are.
    const QTransform toDevice = painter.deviceTransform();
    // The device's width and height are in device-independent units, and multiplying by the ratio
    // gives pixels. A 400×300 device at ratio 2 is 800×600 pixels.
    const double ratio = painter.device()->devicePixelRatio();
    // The bounds' device rectangle is rounded out to whole pixels and cut to the device, and below
    // to the clip, so the image covers no more than can be seen.
    QRect pixels = toDevice.mapRect(bounds).toAlignedRect()
        & QRect(0, 0, int(std::ceil(painter.device()->width() * ratio)),
                int(std::ceil(painter.device()->height() * ratio)));
    if (painter.hasClipping())
        pixels &= toDevice.mapRect(painter.clipBoundingRect()).toAlignedRect();
    // Bounds that are offscreen or fully clipped paint nothing.
    if (pixels.isEmpty())
        return;
    QImage layer(pixels.size(), QImage::Format_ARGB32_Premultiplied);
    // The image starts transparent, so pixels that paintArea does not reach add nothing to the
    // fill.
    layer.fill(Qt::transparent);
    {
        QPainter layerPainter(&layer);
        layerPainter.setRenderHints(painter.renderHints());
        // The device transform followed by a shift of the pixel rectangle's corner to the origin
        // maps user coordinates straight into the image.
        const QTransform toLayer = toDevice * QTransform::fromTranslate(-pixels.x(), -pixels.y());
        layerPainter.setTransform(toLayer);
        // Every pixel of the layer is painted whole: the shape's fill alone smooths the edges.
        const QRectF cover = toLayer.inverted().mapRect(QRectF(layer.rect()));
        paintArea(layerPainter, bounds, linearAngle, radialTurn, cover);
    }
    QBrush brush(layer);
    // The brush is shifted back by the same corner, so each image pixel lands on the device pixel
    // it was painted for.
    brush.setTransform(QTransform::fromTranslate(pixels.x(), pixels.y()));
    painter.save();
    // Resetting and then scaling by 1/ratio cancels the device pixel ratio, leaving the painter
    // drawing in device pixels. Both the mapped area and the brush are in those pixels.
    painter.resetTransform();
    painter.scale(1.0 / ratio, 1.0 / ratio);
    painter.fillPath(toDevice.map(area), brush);
    painter.restore();
}

void PWGradientFill::renderWithAngle(const pf::BezierPath& path, double objectAngle)
{
    pf::GraphicsContext* context = pf::GraphicsContext::current();
    // Nothing is drawn without a context, with an empty path, or with a gradient that is missing
    // or has no stops.
    if (!context || path.isEmpty() || !m_gradient || m_gradient->numberOfColorStops() == 0)
        return;
    // The saver restores the context afterwards, including the shadow set next.
    pf::GraphicsStateSaver saver(context);
    pw::renderers::setShadow(*context, shadow().get());
    const QPainterPath area = path.toQPainterPath();
    const QRectF bounds = path.bounds();
    // The object turns clockwise as seen while gradient angles run counter-clockwise.
    const double linearAngle = m_angle - (m_angleIsRelative ? objectAngle : 0.0);
    const double radialTurn = m_radialRelative ? objectAngle : 0.0;
    context->draw([&](QPainter& painter) {
        // Pixel-aligned rectangles go through an image so their edges stay smooth; other shapes
        // are clipped to the path directly.
        if (clipsToWholePixels(painter, area))
            return paintThroughEdges(painter, area, bounds, linearAngle, radialTurn);
        painter.save();
        painter.setClipPath(area, painter.hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
        // paintArea receives the path's bounds, so the gradient spans the whole path and the clip
        // cuts it to shape.
        paintArea(painter, bounds, linearAngle, radialTurn);
        painter.restore();
    });
}

void PWGradientFill::render(const PWRenderable& object)
{
    if (!pf::GraphicsContext::current())
        return;
    // A null path draws nothing.
    const pf::Ref<pf::BezierPath> path = pathForObject(object);
    if (path)
        renderWithAngle(*path, object.angle());
}

void PWGradientFill::renderPath(const pf::BezierPath& path)
{
    // With an angle of 0, relative angles and relative centres have no effect on a bare path.
    renderWithAngle(path, 0.0);
}

QString PWGradientFill::displayName() const
{
    return QStringLiteral("Gradient Fill");
}

QStringList PWGradientFill::observableKeyPaths() const
{
    return PWFill::observableKeyPaths() << kGradientKey << kGradientAngleKey << kStartingLocationKey
                                        << kEndingLocationKey << kGradientTypeKey << kStartingRadiusKey
                                        << kEndingRadiusKey << kAngleIsRelativeKey << kRadialParametersAreRelativeKey
                                        << kSpreadMethodKey << kRadialTransformKey;
}

void PWGradientFill::registerActionNames() const
{
    PWFill::registerActionNames();
    setActionName(QStringLiteral("#kind# Colours"), kGradientKey);
    setActionName(QStringLiteral("#kind# Type"), kGradientTypeKey);
    setActionName(QStringLiteral("#kind# Angle"), kGradientAngleKey);
    setActionName(QStringLiteral("#kind# Start"), kStartingLocationKey);
    setActionName(QStringLiteral("#kind# End"), kEndingLocationKey);
    setActionName(QStringLiteral("#kind# Start Radius"), kStartingRadiusKey);
    setActionName(QStringLiteral("#kind# End Radius"), kEndingRadiusKey);
    setActionName(QStringLiteral("#kind# Relative Angle"), kAngleIsRelativeKey);
    setActionName(QStringLiteral("#kind# Relative Centres"), kRadialParametersAreRelativeKey);
    setActionName(QStringLiteral("#kind# Spread"), kSpreadMethodKey);
    setActionName(QStringLiteral("#kind# Shape"), kRadialTransformKey);
}

pf::Ref<pf::Object> PWGradientFill::copy() const
{
    return std::make_shared<PWGradientFill>(*this);
}

bool PWGradientFill::isEqual(const pf::Reflective* other) const
{
    if (!PWFill::isEqual(other))
        return false;
    const auto* fill = static_cast<const PWGradientFill*>(other);
    // Doubles and points are compared exactly, so values that differ only by rounding count as
    // different.
    return sameValue(fill->m_gradient, m_gradient) && fill->m_type == m_type && fill->m_angle == m_angle
        && fill->m_startingLocation == m_startingLocation && fill->m_endingLocation == m_endingLocation
        && fill->m_startingRadius == m_startingRadius && fill->m_endingRadius == m_endingRadius
        && fill->m_angleIsRelative == m_angleIsRelative && fill->m_radialRelative == m_radialRelative
        && fill->m_spread == m_spread && fill->m_radialTransform == m_radialTransform;
}

void PWGradientFill::encodeWithCoder(pf::KeyedArchiver& coder) const
{
    PWFill::encodeWithCoder(coder);
    coder.encodeObject(m_gradient, kGradientArchiveKey);
    coder.encodeInt32(m_type, kTypeArchiveKey);
    coder.encodeDouble(m_angle, kAngleArchiveKey);
    coder.encodePoint(m_startingLocation, kStartArchiveKey);
    coder.encodePoint(m_endingLocation, kEndArchiveKey);
    coder.encodeDouble(m_startingRadius, kStartRadiusArchiveKey);
    coder.encodeDouble(m_endingRadius, kEndRadiusArchiveKey);
    coder.encodeBool(m_angleIsRelative, kAngleRelativeArchiveKey);
    coder.encodeBool(m_radialRelative, kRadialRelativeArchiveKey);
    coder.encodeInt32(m_spread, kSpreadArchiveKey);
    // Only a non-identity transform is written. initWithCoder falls back to identity when the key
    // is absent, so identity round-trips without it.
    if (!m_radialTransform.isIdentity())
        coder.encodePropertyListValue(QVariantList{m_radialTransform.m11(), m_radialTransform.m12(),
                                                   m_radialTransform.m21(), m_radialTransform.m22(),
                                                   m_radialTransform.dx(), m_radialTransform.dy()},
                                      kRadialTransformArchiveKey);
}

void PWGradientFill::initWithCoder(pf::KeyedUnarchiver& coder)
{
    using pw::renderers::clampedValue;
    PWFill::initWithCoder(coder);
    // When this yields null, the fill paints nothing and numberOfColours returns 0.
    m_gradient = coder.decodeObjectOfClass<pf::Gradient>(kGradientArchiveKey);
    const int type = coder.decodeInt32(kTypeArchiveKey);
    // Any type other than Radial, including an unknown one, decodes as Linear.
    m_type = type == Radial ? Radial : Linear;
    const double angle = coder.decodeDouble(kAngleArchiveKey);
    m_angle = std::isfinite(angle) ? angle : 0.0;
    const QPointF start = coder.decodePoint(kStartArchiveKey);
    // Unlike the setter, a non-finite coordinate here resets the location to the centre, (0, 0),
    // instead of clamping it.
    m_startingLocation = finitePoint(start) ? clampedLocation(start) : QPointF();
    const QPointF end = coder.decodePoint(kEndArchiveKey);
    m_endingLocation = finitePoint(end) ? clampedLocation(end) : QPointF();
    m_startingRadius = clampedValue(coder.decodeDouble(kStartRadiusArchiveKey), 0.0, kMaxRadius, 0.0);
    // Archives without an ending radius take 0.5, the same as a new fill.
    m_endingRadius = coder.containsValueForKey(kEndRadiusArchiveKey)
        ? clampedValue(coder.decodeDouble(kEndRadiusArchiveKey), 0.0, kMaxRadius, 0.5)
        : 0.5;
    m_angleIsRelative = coder.decodeBool(kAngleRelativeArchiveKey);
    m_radialRelative = coder.decodeBool(kRadialRelativeArchiveKey);
    const int spread = coder.decodeInt32(kSpreadArchiveKey);
    m_spread = isSpreadMethod(spread) ? spread : Pad;
    // The transform is reset first, so an absent, malformed or unusable list leaves the identity.
    m_radialTransform = QTransform();
    const QVariantList shaping = coder.decodePropertyListValue(kRadialTransformArchiveKey).toList();
    // Exactly six numbers are required, in the order encodeWithCoder writes them, and they must
    // pass usableRadialTransform; anything else is ignored.
    if (shaping.size() == 6
        && std::all_of(shaping.cbegin(), shaping.cend(), [](const QVariant& v) { return pf::isNumber(v); }))
        if (auto affine =
                usableRadialTransform(QTransform(shaping[0].toDouble(), shaping[1].toDouble(), shaping[2].toDouble(),
                                                 shaping[3].toDouble(), shaping[4].toDouble(), shaping[5].toDouble())))
            m_radialTransform = *affine;
}
