#pragma once

#include <QColor>
#include <QHash>
#include <QList>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QStringView>
#include <QTransform>

#include <memory>
#include <optional>

// Readers for the small value grammars of SVG attributes and properties: numbers and lengths,
// number lists, transform lists, colours, paints, declaration blocks, viewBox and
// preserveAspectRatio. Each answers nothing (std::nullopt or an empty list) for text it cannot
// read, and never a value that is not finite, so that damaged values are ignored rather than
// spoiling the geometry.
namespace pwsvg {

// A length with its unit, before it is resolved against a font size or a viewport.
struct Length {
    // Viewport units are hundredths of the viewport's width, height, shorter or longer side.
    enum Unit { User, Percent, Em, Ex, ViewportWidth, ViewportHeight, ViewportMin, ViewportMax };
    double value = 0.0;
    Unit unit = User;
};

// What a percentage is a percentage of.
enum class LengthAxis { Horizontal, Vertical, Other };

// Absolute units are converted at CSS's 96 user units (px) to the inch.
std::optional<double> parseNumber(QStringView text);
std::optional<Length> parseLength(QStringView text);
// `viewport` is the size percentages refer to; `fontSize` the size ems refer to.
double resolveLength(const Length& length, LengthAxis axis, const QSizeF& viewport, double fontSize);
// Numbers separated by white space and/or commas; empty when any item does not read.
QList<double> parseNumberList(QStringView text);
// Pairs of numbers; a lone number at the end is dropped, as SVG renderers do.
QList<QPointF> parsePointList(QStringView text);

// A transform list ("translate(10) rotate(30 5 5) ..."), applied right to left as SVG says.
std::optional<QTransform> parseTransform(QStringView text);

// Colour keywords, #rgb, #rrggbb, rgb()/rgba() with numbers or percentages, "transparent".
std::optional<QColor> parseColour(QStringView text);

// A paint: none, a colour, currentColor, the fill or stroke of the context element (the
// element a marker is drawn for, or the use instancing the content), or a reference to a
// paint server with an optional fallback.
// Where a paint server taken from a context element (context-fill, context-stroke) is laid
// out: that element's bounding box in its user space, and the space's transform to the drawing.
struct ContextSpace {
    QRectF bbox;
    QTransform ctm;
};

struct Paint {
    enum Kind { None, Colour, CurrentColour, Server, ContextFill, ContextStroke };
    Kind kind = None;
    QColor colour;
    QString serverId;
    std::optional<QColor> fallback;
    bool fallbackIsNone = false;
    // The fallback is currentColor: the style sets `fallback` to the colour where it is given.
    bool fallbackIsCurrentColour = false;
    // Set for a server paint taken from a context element whose space is known.
    std::shared_ptr<const ContextSpace> context;
};
std::optional<Paint> parsePaint(QStringView text);

// The id named by "url(#id)" (quotes allowed), or empty.
QString urlReference(QStringView text);
// The id named by a local href "#id", or empty (external references answer empty).
QString localHrefId(QStringView text);

// "name: value; name: value" into lower-cased names and trimmed values. A declaration whose
// value cannot be read for its property is dropped, as CSS drops it, so that one before it
// stays. Those marked "!important" go into `important` (without the mark) instead, when given.
QHash<QString, QString> parseDeclarations(QStringView text, QHash<QString, QString>* important = nullptr);
// Whether `value` can be read for the property `name`: paints and colours are checked, other
// properties taken as they come.
bool isReadableValue(QStringView name, QStringView value);

// min-x, min-y, width, height; nothing unless there are four finite numbers.
std::optional<QRectF> parseViewBox(QStringView text);

// The transform that shows `viewBox` in `viewport` as preserveAspectRatio `text` says (default
// "xMidYMid meet").
QTransform viewBoxTransform(const QRectF& viewBox, const QRectF& viewport, QStringView preserveAspectRatio);
// Where a picture of `contentSize` lands in `viewport` under preserveAspectRatio (the part that
// shows under "slice" is not cut here; it is the whole placed picture).
QRectF placedRect(const QSizeF& contentSize, const QRectF& viewport, QStringView preserveAspectRatio);

// The part of `viewport` the clip property "rect(top, right, bottom, left)" shows: each side
// moved in by its offset ("auto" for none); nothing for "auto" or what cannot be read.
std::optional<QRectF> clipRect(QStringView text, const QRectF& viewport);

// A CSS basic shape for clip-path ("circle(40% at 50% 50%) stroke-box", ellipse(), inset()
// with rounded corners, polygon(), path()) as a path in user space. Lengths and percentages
// refer to the reference box the value names: `fillBox` (fill-box), `strokeBox` (stroke-box and the default) or
// `viewBox` (view-box). Nothing for a value that is no basic shape or cannot be read.
std::optional<QPainterPath> basicShapePath(QStringView text, const QRectF& fillBox, const QRectF& strokeBox,
                                           const QRectF& viewBox);

// Whether every coordinate of the transform is finite.
bool isFinite(const QTransform& transform);
// The factor by which the transform scales lengths on average (the root of its determinant).
double lengthScale(const QTransform& transform);

} // namespace pwsvg
