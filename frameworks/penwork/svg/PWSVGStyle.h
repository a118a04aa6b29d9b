#pragma once

#include "frameworks/penwork/svg/PWSVGValueParsing.h"
#include "platform/graphics/BezierPath.h"
#include "platform/graphics/Color.h"

#include <QColor>
#include <QHash>
#include <QList>
#include <QString>

#include <algorithm>
#include <memory>

struct PWSVGElement;
class PWDrawableObject;

namespace Geom {
class PathVector;
}

namespace pwsvg {

// The computed properties of an element. Everything above `opacity` inherits.
struct Style {
    Paint fill{Paint::Colour, QColor(Qt::black), {}, {}, false, false, {}};
    double fillOpacity = 1.0;
    bool evenOdd = false;
    Paint stroke;
    double strokeOpacity = 1.0;
    double strokeWidth = 1.0;
    pf::BezierPath::LineCap cap = pf::BezierPath::LineCap::Butt;
    pf::BezierPath::LineJoin join = pf::BezierPath::LineJoin::Miter;
    double miterLimit = 4.0;
    QList<double> dashes;
    double dashOffset = 0.0;
    QColor colour = Qt::black;
    QString fontFamily;
    double fontSize = 16.0;
    int fontWeight = 400;
    bool italic = false;
    int anchor = 0; // 0 start, 1 middle, 2 end
    bool visible = true;
    // image-rendering: false where pictures are to keep their pixels sharp.
    bool smoothImages = true;
    bool clipEvenOdd = false;
    // paint-order: the order fill (f), stroke (s) and markers (m) are painted in.
    QString paintOrder = QStringLiteral("fsm");
    QString markerStart;
    QString markerMid;
    QString markerEnd;

    double opacity = 1.0;
    bool displayNone = false;
    // The `filter` property as written (url(#id) references and filter functions).
    QString filter;
    QString clipId;
    // A CSS basic shape (circle(), inset(), ...) given for clip-path in place of a reference.
    QString clipShape;
    QString maskId;
    // From style sheets and style attributes, which override the transform attribute.
    QString cssTransform;
    QString transformOrigin;
    int blendMode = 2; // source over: kNormalBlend
    bool isolated = false;
};

// The compositing value of mix-blend-mode: normal.
inline constexpr int kNormalBlend = 2;

// An opacity value: a number or a percentage, clamped to 0...1; `fallback` when unreadable.
inline double opacityValue(const QString& text, double fallback)
{
    QStringView view = QStringView(text).trimmed();
    const bool percent = view.endsWith(u'%');
    auto value = pwsvg::parseNumber(percent ? view.chopped(1) : view);
    if (!value)
        return fallback;
    return std::clamp(percent ? *value / 100.0 : *value, 0.0, 1.0);
}

// `colour` with its alpha multiplied by `factor`.
inline QColor withAlpha(QColor colour, double factor)
{
    colour.setAlphaF(float(std::clamp(colour.alphaF() * factor, 0.0, 1.0)));
    return colour;
}

// Whether the element's conditional attributes (requiredExtensions, systemLanguage) hold
// for this program and its user's language.
bool passesConditions(const PWSVGElement& element);
// `transform` applied about the point transform-origin `origin` names; percentages and
// keywords refer to `viewport`.
QTransform aboutOrigin(const QTransform& transform, const QString& origin, const QSizeF& viewport);
// A transform list as CSS writes it ("rotate(45deg) translate(10px, 0)"), or nothing.
std::optional<QTransform> parseCSSTransform(const QString& text);
// Places a box-shaped object (text, image) on `rect` of user space seen through `ctm`: its
// centre, its sides scaled as the transform scales them, and the transform's rotation.
void placeBox(PWDrawableObject& object, const QRectF& rect, const QTransform& ctm);
// The paths SVG draws a rect and an ellipse as, for their markers: a rect from the end of its
// top left corner clockwise, each rounded corner an arc; an ellipse from its rightmost point
// clockwise in four quarter arcs.
Geom::PathVector rectMarkerPath(const QRectF& rect, double rx, double ry);
Geom::PathVector ellipseMarkerPath(const QPointF& centre, double rx, double ry);
// Path data ("M 0 0 L 10 10 ...") as lib2geom's paths, drawn up to its first error (see
// PWSVGPathDataReader): what lib2geom's own parser makes of the data before the error, with
// degenerate arcs drawn as SVG draws them.
Geom::PathVector readPathData(const QString& data);
// The same data read straight into a path: the one bezierPathFromGeomPathVector makes of
// readPathData's paths, point for point, without making them. Null where it draws nothing.
std::shared_ptr<pf::BezierPath> readPathDataAsBezierPath(const QString& data);
// Whether lines drawn through `ctm` keep one width all round: it stretches no way more than
// another (within a hundredth) and does not skew.
bool keepsLineWidths(const QTransform& ctm);
// The outline of the stroke `style` gives `userPath` (user space), drawn through `ctm`, as a
// path filled with `colour`; null where the stroke covers nothing.
std::shared_ptr<PWDrawableObject> strokeOutline(const pf::BezierPath& userPath, const Style& style,
                                                const QTransform& ctm, const pf::Color& colour, double opacity);
// path, rect, circle, ellipse, line, polyline or polygon.
bool isShapeElement(const QString& name);

} // namespace pwsvg
