// Gradients: the href chain of a linear or radial gradient resolved, and the gradient fill (or
// the one colour) it gives an object.
#include "frameworks/penwork/svg/PWSVGDrawingBuilder.h"

#include "frameworks/penwork/drawables/PWDrawablePath.h"
#include "frameworks/penwork/drawables/PWDrawableShape.h"
#include "frameworks/penwork/renderers/PWGradientFill.h"
#include "frameworks/penwork/styles/PWFill.h"
#include "frameworks/penwork/svg/PWSVGElement.h"
#include "frameworks/penwork/svg/PWSVGStyle.h"
#include "frameworks/penwork/svg/PWSVGValueParsing.h"

#include "platform/graphics/BezierPath.h"
#include "platform/graphics/Gradient.h"

#include <QSet>

#include <cmath>
#include <functional>

using pwsvg::Length;
using pwsvg::LengthAxis;
using pwsvg::opacityValue;
using pwsvg::Paint;
using pwsvg::withAlpha;

namespace {

struct GradientSpec {
    bool radial = false;
    bool userSpace = false;
    QTransform transform;
    QHash<QString, QString> attributes;
    QList<pf::ColorStop> stops;
    int spread = PWGradientFill::Pad;
};

} // namespace

namespace {

constexpr int kX = int(LengthAxis::Horizontal);
constexpr int kY = int(LengthAxis::Vertical);
constexpr int kOther = int(LengthAxis::Other);

// The value `element` declares for a property that is not inherited: "inherit" takes the
// parent's, as far up as it goes on saying so; with the element that gives it.
std::pair<QString, const PWSVGElement*>
explicitlyInherited(const PWSVGElement& element, PWSVGProperty property,
                    const std::function<PWSVGProperties(const PWSVGElement&)>& declared)
{
    const PWSVGElement* holder = &element;
    for (int depth = 0; holder && depth < 256; holder = holder->parent, ++depth) {
        const QString value = declared(*holder).value(property).trimmed();
        if (value.compare(u"inherit", Qt::CaseInsensitive) != 0)
            return {value, holder};
    }
    return {QString(), &element};
}

// Follows the href chain of a gradient (bounded, cycles cut) and merges what each link leaves
// unsaid from the next.
std::optional<GradientSpec> resolveGradient(const QString& id, const QHash<QString, const PWSVGElement*>& ids,
                                            const std::function<PWSVGProperties(const PWSVGElement&)>& declared,
                                            const std::function<QColor(const PWSVGElement&)>& currentColour,
                                            const QSizeF& viewport)
{
    const PWSVGElement* element = ids.value(id);
    if (!element || (element->name != u"linearGradient" && element->name != u"radialGradient"))
        return std::nullopt;
    GradientSpec spec;
    spec.radial = element->name == u"radialGradient";
    // What a link of each kind lends: the attributes every gradient has, and its own kind's.
    static const QStringList linearAttributes = {
        "gradientUnits", "gradientTransform", "spreadMethod", "x1", "y1", "x2", "y2"};
    static const QStringList radialAttributes = {
        "gradientUnits", "gradientTransform", "spreadMethod", "cx", "cy", "r", "fx", "fy", "fr"};
    bool haveStops = false;
    QSet<const PWSVGElement*> seen;
    for (const PWSVGElement* link = element; link && !seen.contains(link) && seen.size() < 64;
         link = ids.value(pwsvg::localHrefId(link->href()))) {
        seen.insert(link);
        if (link->name != u"linearGradient" && link->name != u"radialGradient")
            break;
        for (const QString& key : link->name == u"radialGradient" ? radialAttributes : linearAttributes)
            if (!spec.attributes.contains(key) && link->hasAttribute(key))
                spec.attributes.insert(key, link->attribute(key));
        if (haveStops)
            continue;
        double last = 0.0;
        for (const auto& child : link->children) {
            if (child->name != u"stop")
                continue;
            haveStops = true;
            QStringView offsetText = QStringView(child->attribute(QStringLiteral("offset"))).trimmed();
            const bool percent = offsetText.endsWith(u'%');
            auto offset = pwsvg::parseNumber(percent ? offsetText.chopped(1) : offsetText);
            double location = offset ? std::clamp(percent ? *offset / 100.0 : *offset, 0.0, 1.0) : 0.0;
            location = std::max(location, last);
            last = location;
            QColor colour = Qt::black;
            const auto [stopColour, colourHolder] = explicitlyInherited(*child, PWSVGProperty::StopColor, declared);
            // currentColor is the color property where stop-color is given, which inherits from
            // where the gradient stands in the document.
            if (stopColour.compare(u"currentColor", Qt::CaseInsensitive) == 0)
                colour = currentColour(*colourHolder);
            else if (auto parsed = pwsvg::parseColour(stopColour))
                colour = *parsed;
            const QString stopOpacity = explicitlyInherited(*child, PWSVGProperty::StopOpacity, declared).first;
            colour = withAlpha(colour, opacityValue(stopOpacity, 1.0));
            spec.stops.append(pf::ColorStop{pf::Color(colour), location});
        }
    }
    spec.userSpace = spec.attributes.value(QStringLiteral("gradientUnits")).trimmed() == u"userSpaceOnUse";
    const QString spread = spec.attributes.value(QStringLiteral("spreadMethod")).trimmed();
    spec.spread = spread == u"reflect" ? PWGradientFill::Reflect
        : spread == u"repeat"          ? PWGradientFill::Repeat
                                       : PWGradientFill::Pad;
    if (auto transform = pwsvg::parseTransform(spec.attributes.value(QStringLiteral("gradientTransform"))))
        spec.transform =
            pwsvg::aboutOrigin(*transform, declared(*element).value(PWSVGProperty::TransformOrigin), viewport);
    return spec;
}

// Spread runs longer than this many vector lengths over the area paint their average colour:
// the bands would be finer than anything shown.
constexpr double kMaxSpreadRuns = 512.0;

// The colours of `stops` (locations 0...1 along the gradient vector) from `from` to `to` along
// the vector, spread beyond it as `spread` says, as stops of a gradient spanning that run.
QList<pf::ColorStop> spreadStops(const QList<pf::ColorStop>& stops, int spread, double from, double to)
{
    QList<pf::ColorStop> run;
    if (spread == PWGradientFill::Pad) {
        run.append({stops.first().color, std::min(from, 0.0)});
        run.append(stops);
        run.append({stops.last().color, std::max(to, 1.0)});
    } else if (to - from > kMaxSpreadRuns) {
        const pf::Color average = pf::Gradient(stops).interpolatedColorAtLocation(0.5);
        return {{average, 0.0}, {average, 1.0}};
    } else {
        for (double k = std::floor(from); k < to; k += 1.0) {
            const bool back = spread == PWGradientFill::Reflect && std::fmod(std::abs(k), 2.0) == 1.0;
            // Within each run the first and last colours pad out to its ends.
            QList<pf::ColorStop> period;
            period.append({stops.first().color, 0.0});
            period.append(stops);
            period.append({stops.last().color, 1.0});
            if (back)
                for (auto it = period.crbegin(); it != period.crend(); ++it)
                    run.append({it->color, k + 1.0 - it->location});
            else
                for (const auto& stop : period)
                    run.append({stop.color, k + stop.location});
        }
    }
    // The run as a gradient of its own, read at the ends of the span and cut to it.
    const double start = run.first().location;
    const double length = run.last().location - start;
    if (!(length > 0.0) || !(to > from))
        return {{stops.last().color, 0.0}, {stops.last().color, 1.0}};
    QList<pf::ColorStop> unit;
    for (const auto& stop : run)
        unit.append({stop.color, (stop.location - start) / length});
    const pf::Gradient whole(unit);
    QList<pf::ColorStop> mapped;
    // Just inside each end, so that a step exactly at an end shows the colour within.
    const double inside = 1e-9 * (to - from);
    mapped.append({whole.interpolatedColorAtLocation((from + inside - start) / length), 0.0});
    for (const auto& stop : run) {
        const double location = (stop.location - from) / (to - from);
        if (location > 0.0 && location < 1.0)
            mapped.append({stop.color, location});
    }
    mapped.append({whole.interpolatedColorAtLocation((to - inside - start) / length), 1.0});
    return mapped;
}

} // namespace

namespace {

// The fill (or colour, for strokes and text) a paint gives an object.
class PaintResolver {
public:
    PaintResolver(const QHash<QString, const PWSVGElement*>& ids,
                  std::function<PWSVGProperties(const PWSVGElement&)> declared,
                  std::function<QColor(const PWSVGElement&)> currentColour, QSizeF viewport)
        : m_ids(ids), m_declared(std::move(declared)), m_currentColour(std::move(currentColour)), m_viewport(viewport)
    {
    }

    // A colour for paints that cannot carry a gradient: the colour itself, a gradient's middle,
    // or the fallback. Invalid for none.
    QColor colourFor(const Paint& paint, double opacity) const
    {
        if (paint.kind == Paint::Colour)
            return withAlpha(paint.colour, opacity);
        if (paint.kind != Paint::Server)
            return {};
        if (auto spec = resolveGradient(paint.serverId, m_ids, m_declared, m_currentColour, m_viewport);
            spec && !spec->stops.isEmpty())
            return withAlpha(pf::Gradient(spec->stops).interpolatedColorAtLocation(0.5).qColor(), opacity);
        if (paint.fallback)
            return withAlpha(*paint.fallback, opacity);
        return {};
    }

    // A fill for an object whose user-space bounds are `bbox`, drawn through `ctm` with
    // drawing-space bounds `area`; null for none.
    pf::Ref<PWFill> fillFor(const Paint& paint, double opacity, const QRectF& bbox, const QTransform& ctm,
                            const QRectF& area) const
    {
        if (paint.kind == Paint::Colour)
            return PWFill::fillWithColour(pf::Color(withAlpha(paint.colour, opacity)));
        if (paint.kind != Paint::Server)
            return nullptr;
        auto spec = resolveGradient(paint.serverId, m_ids, m_declared, m_currentColour, m_viewport);
        if (!spec) {
            if (paint.fallback)
                return PWFill::fillWithColour(pf::Color(withAlpha(*paint.fallback, opacity)));
            return nullptr;
        }
        // A gradient without stops paints as none, or as the fallback colour given with it.
        if (spec->stops.isEmpty())
            return paint.fallback ? PWFill::fillWithColour(pf::Color(withAlpha(*paint.fallback, opacity))) : nullptr;
        QList<pf::ColorStop> stops = spec->stops;
        for (auto& stop : stops)
            stop.color = pf::Color(withAlpha(stop.color.qColor(), opacity));
        if (stops.size() == 1)
            return PWFill::fillWithColour(stops.first().color);
        // A box without width or height cannot place the gradient: the fallback colour paints.
        if (!spec->userSpace && (bbox.width() <= 0.0 || bbox.height() <= 0.0))
            return paint.fallback ? PWFill::fillWithColour(pf::Color(withAlpha(*paint.fallback, opacity))) : nullptr;
        if (area.isEmpty())
            return nullptr;

        QTransform units;
        if (!spec->userSpace)
            units = QTransform(bbox.width(), 0, 0, bbox.height(), bbox.x(), bbox.y());
        const QTransform toDrawing = spec->transform * units * ctm;
        if (!pwsvg::isFinite(toDrawing) || !toDrawing.isInvertible())
            return nullptr;
        auto fill = std::make_shared<PWGradientFill>();
        if (!spec->radial) {
            const QPointF g1(coordinate(*spec, "x1", kX, 0.0), coordinate(*spec, "y1", kY, 0.0));
            const QPointF g2(coordinate(*spec, "x2", kX, 1.0), coordinate(*spec, "y2", kY, 0.0));
            const QPointF vg = g2 - g1;
            const double vv = vg.x() * vg.x() + vg.y() * vg.y();
            const double det = toDrawing.determinant();
            // A gradient vector of no length paints the last colour.
            if (!(vv > 1e-18) || !(std::abs(det) > 1e-18))
                return PWFill::fillWithColour(stops.last().color);
            // The colours run along the vector in the gradient's own space, in bands square to
            // it there; a slanted or unevenly stretched space (a box that is not square) slants
            // the bands in the drawing. Across them the gradient changes fastest along `n`, the
            // change in the vector's fraction per drawing unit.
            const QPointF n((toDrawing.m22() * vg.x() - toDrawing.m12() * vg.y()) / (det * vv),
                            (toDrawing.m11() * vg.y() - toDrawing.m21() * vg.x()) / (det * vv));
            const double rate = std::hypot(n.x(), n.y());
            if (!(rate > 1e-12) || !std::isfinite(rate))
                return PWFill::fillWithColour(stops.last().color);
            const QPointF p1 = toDrawing.map(g1);
            const double length = 1.0 / rate;
            const QPointF d = n / rate;
            // The fill's own gradient runs across the whole area at the bands' angle; the stops
            // are moved so that the colours fall where the SVG vector puts them.
            const double half = area.width() / 2.0 * std::abs(d.x()) + area.height() / 2.0 * std::abs(d.y());
            if (!(half > 1e-9))
                return PWFill::fillWithColour(stops.last().color);
            const QPointF c = area.center() - p1;
            const double centreAlong = c.x() * d.x() + c.y() * d.y();
            // Where the area's ends fall along the vector, 0 and 1 at its ends.
            const double from = (centreAlong - half) / length;
            const double to = (centreAlong + half) / length;
            const QList<pf::ColorStop> mapped = spreadStops(stops, spec->spread, from, to);
            fill->setGradient(std::make_shared<pf::Gradient>(mapped));
            fill->setGradientType(PWGradientFill::Linear);
            fill->setGradientAngle(std::atan2(-d.y(), d.x()));
            return fill;
        }
        double cx = coordinate(*spec, "cx", kX, 0.5);
        double cy = coordinate(*spec, "cy", kY, 0.5);
        double r = coordinate(*spec, "r", kOther, 0.5);
        // A focal point outside the end circle makes a cone, painted only where it reaches.
        double fx = spec->attributes.contains("fx") ? coordinate(*spec, "fx", kX, cx) : cx;
        double fy = spec->attributes.contains("fy") ? coordinate(*spec, "fy", kY, cy) : cy;
        double fr = std::max(0.0, coordinate(*spec, "fr", kOther, 0.0));
        if (!(r > 0.0))
            return PWFill::fillWithColour(stops.last().color);
        // A focal circle larger than the end circle runs the gradient inwards: the same colours
        // as from the end circle out to the focal circle with the stops turned round.
        if (fr > r) {
            std::swap(fx, cx);
            std::swap(fy, cy);
            std::swap(fr, r);
            QList<pf::ColorStop> reversed;
            for (auto it = stops.crbegin(); it != stops.crend(); ++it)
                reversed.append({it->color, 1.0 - it->location});
            stops = reversed;
        }
        const double scale = pwsvg::lengthScale(toDrawing);
        const double side = std::max(area.width(), area.height());
        if (!(scale > 0.0) || !(side > 0.0))
            return PWFill::fillWithColour(stops.last().color);
        // An end circle larger than the fill draws (a gradient across a whole picture over one
        // small shape in it) is brought in to the circle of the largest radius drawn between
        // the focal and the end circle; the stops follow, so that every circle keeps its
        // colour.
        const double maxRadius = PWGradientFill::kMaxRadius * side / scale;
        if (r > maxRadius && fr < maxRadius) {
            const double k = (maxRadius - fr) / (r - fr);
            cx = fx + k * (cx - fx);
            cy = fy + k * (cy - fy);
            r = maxRadius;
            stops = spreadStops(stops, spec->spread, 0.0, k);
        }
        // The gradient's circles as the fill draws them: circles of the gradient's own space,
        // turned, stretched or slanted as that space is in the drawing (ellipses over a box
        // that is not square). Centres beyond the area (a gradient across a whole picture lies
        // so over each shape in it) are reached by moving the circles from the area's middle to
        // between the two centres.
        const QPointF endCentre = toDrawing.map(QPointF(cx, cy));
        const QPointF focalCentre = toDrawing.map(QPointF(fx, fy));
        const QTransform linear(toDrawing.m11() / scale, toDrawing.m12() / scale, toDrawing.m21() / scale,
                                toDrawing.m22() / scale, 0.0, 0.0);
        const QTransform unshaping = linear.inverted();
        auto within = [&](const QPointF& p, const QPointF& anchor) {
            const QPointF offset = unshaping.map(p - anchor);
            return QPointF(area.width() > 0 ? offset.x() / area.width() : 0.0,
                           area.height() > 0 ? offset.y() / area.height() : 0.0);
        };
        auto fits = [](const QPointF& location) {
            return std::abs(location.x()) <= 0.5 && std::abs(location.y()) <= 0.5;
        };
        const QPointF anchor = fits(within(endCentre, area.center())) && fits(within(focalCentre, area.center()))
            ? area.center()
            : (endCentre + focalCentre) / 2.0;
        const QPointF moved = (anchor - area.center()) / side;
        const QTransform shaping(linear.m11(), linear.m12(), linear.m21(), linear.m22(), moved.x(), moved.y());
        const bool circular = std::abs(shaping.m11() - 1.0) < 1e-9 && std::abs(shaping.m22() - 1.0) < 1e-9
            && std::abs(shaping.m12()) < 1e-9 && std::abs(shaping.m21()) < 1e-9 && std::abs(moved.x()) < 1e-9
            && std::abs(moved.y()) < 1e-9;
        auto relative = [&](const QPointF& p) { return within(toDrawing.map(p), anchor); };
        if (!(std::abs(moved.x()) <= PWGradientFill::kMaxRadialOffset)
            || !(std::abs(moved.y()) <= PWGradientFill::kMaxRadialOffset))
            return PWFill::fillWithColour(stops.last().color);
        fill->setGradient(std::make_shared<pf::Gradient>(stops));
        fill->setGradientType(PWGradientFill::Radial);
        fill->setSpreadMethod(spec->spread);
        if (!circular)
            fill->setRadialTransform(shaping);
        fill->setStartingLocation(relative(QPointF(fx, fy)));
        fill->setEndingLocation(relative(QPointF(cx, cy)));
        fill->setStartingRadius(fr * scale / side);
        fill->setEndingRadius(r * scale / side);
        return fill;
    }

private:
    // A gradient coordinate: a fraction of the box under objectBoundingBox units (numbers or
    // percentages), a length in user space otherwise.
    double coordinate(const GradientSpec& spec, const char* key, int axis, double fallback) const
    {
        const QString text = spec.attributes.value(QLatin1String(key)).trimmed();
        if (text.isEmpty())
            return spec.userSpace ? fallbackInUserSpace(axis, fallback) : fallback;
        auto parsed = pwsvg::parseLength(text);
        if (!parsed)
            return spec.userSpace ? fallbackInUserSpace(axis, fallback) : fallback;
        if (!spec.userSpace)
            return parsed->unit == Length::Percent ? parsed->value / 100.0 : parsed->value;
        return pwsvg::resolveLength(*parsed, LengthAxis(axis), m_viewport, 16.0);
    }
    double fallbackInUserSpace(int axis, double fraction) const
    {
        return pwsvg::resolveLength(Length{fraction * 100.0, Length::Percent}, LengthAxis(axis), m_viewport, 16.0);
    }

    const QHash<QString, const PWSVGElement*>& m_ids;
    std::function<PWSVGProperties(const PWSVGElement&)> m_declared;
    std::function<QColor(const PWSVGElement&)> m_currentColour;
    QSizeF m_viewport;
};

} // namespace

QColor PWSVGDrawingBuilder::colourForPaint(const Paint& paint, double opacity) const
{
    // Most paints are plain colours: they need no look-up.
    if (paint.kind != Paint::Server)
        return paint.kind == Paint::Colour ? withAlpha(paint.colour, opacity) : QColor();
    const PaintResolver paints(
        m_ids, [this](const PWSVGElement& e) { return declaredProperties(e); },
        [this](const PWSVGElement& e) { return inheritedStyle(e).colour; }, m_viewport);
    return paints.colourFor(paint, opacity);
}

pf::Ref<PWFill> PWSVGDrawingBuilder::gradientFill(const Paint& paint, double opacity, const QRectF& bbox,
                                                  const QTransform& ctm, const QRectF& area) const
{
    if (paint.kind != Paint::Server)
        return paint.kind == Paint::Colour ? PWFill::fillWithColour(pf::Color(withAlpha(paint.colour, opacity)))
                                           : nullptr;
    const PaintResolver paints(
        m_ids, [this](const PWSVGElement& e) { return declaredProperties(e); },
        [this](const PWSVGElement& e) { return inheritedStyle(e).colour; }, m_viewport);
    // A gradient taken from a context element lies over that element.
    if (paint.context)
        return paints.fillFor(paint, opacity, paint.context->bbox, paint.context->ctm, area);
    return paints.fillFor(paint, opacity, bbox, ctm, area);
}

std::optional<pwsvg::ContextSpace> PWSVGDrawingBuilder::contextSpaceOf(const Objects& objects, const QTransform& ctm)
{
    // Outlines are measured in user space, so that a turned element has the box its own
    // geometry has; other objects by their drawn bounds.
    bool invertible = false;
    const QTransform toUser = ctm.inverted(&invertible);
    if (!invertible)
        return std::nullopt;
    QRectF bbox;
    for (qsizetype i = 0; i < objects.size(); ++i) {
        const pf::Ref<PWDrawableObject>& object = objects.objects[i];
        QRectF box;
        if (std::dynamic_pointer_cast<PWDrawableShape>(object) || std::dynamic_pointer_cast<PWDrawablePath>(object))
            if (auto path = object->renderingPath(); path && !path->isEmpty())
                box = path->transformed(toUser)->bounds();
        if (box.isNull())
            box = toUser.mapRect(objects.boundsAt(i));
        bbox = bbox.isNull() ? box : bbox.united(box);
    }
    if (bbox.isNull())
        return std::nullopt;
    return pwsvg::ContextSpace{bbox, ctm};
}
