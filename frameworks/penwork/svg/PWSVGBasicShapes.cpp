// CSS basic shapes for clip-path (circle(), ellipse(), inset(), polygon(), path()) read into paths
// against the reference box the value names.
#include "frameworks/penwork/svg/PWSVGValueParsing.h"

#include "frameworks/penwork/svg/PWSVGStyle.h"
#include "platform/graphics/BezierPath.h"
#include "platform/graphics/BezierPathGeom.h"

#include <QPolygonF>

#include <array>
#include <cmath>

namespace pwsvg {

namespace {

// A length or percentage of `reference` ("50%", "10", "2mm"); nothing for anything else.
std::optional<double> shapeLength(QStringView text, double reference)
{
    // Percentages are scaled by `reference`. Any parsed unit other than user units gives nothing,
    // which makes the calling shape fail.
    const std::optional<Length> length = parseLength(text);
    if (!length)
        return std::nullopt;
    // "50%" with a reference of 200 gives 100.
    if (length->unit == Length::Percent)
        return length->value / 100.0 * reference;
    if (length->unit != Length::User)
        return std::nullopt;
    return length->value;
}

// A position ("at" already read) within `box`: one or two keywords or lengths; the centre
// where nothing is given.
std::optional<QPointF> shapePosition(const QList<QStringView>& words, const QRectF& box)
{
    // No words after "at", or no "at" at all, places the shape at the box's centre.
    if (words.isEmpty())
        return box.center();
    if (words.size() > 2)
        return std::nullopt;
    std::optional<double> x;
    std::optional<double> y;
    QList<QStringView> rest;
    // Keywords set their own axis whatever their order, so "top left" and "left top" give the same
    // point.
    for (QStringView word : words) {
        if (word == u"left")
            x = box.left();
        else if (word == u"right")
            x = box.right();
        else if (word == u"top")
            y = box.top();
        else if (word == u"bottom")
            y = box.bottom();
        else
            rest.append(word);
    }
    // Lengths and "center" fill in x first, then y.
    for (QStringView word : rest) {
        // Each remaining word fills x while x is unset, and y otherwise. In a box at (0,0) sized
        // 200×100, "left 25%" gets x 0 from the keyword, then 25% of the height for y, which is
        // 25.
        const bool forX = !x;
        const double reference = forX ? box.width() : box.height();
        std::optional<double> value =
            word == u"center" ? std::optional<double>(reference / 2.0) : shapeLength(word, reference);
        if (!value || (!forX && y))
            return std::nullopt;
        (forX ? x : y) = (forX ? box.left() : box.top()) + *value;
    }
    // An axis still unset takes the centre, so "right" alone gives the middle of the right edge.
    return QPointF(x.value_or(box.center().x()), y.value_or(box.center().y()));
}

// A circle's or ellipse's radius: a length, a percentage of `reference`, or a keyword
// measuring from `centre` to the sides of `box` along `axis` (0 x, 1 y, 2 both).
std::optional<double> shapeRadius(QStringView word, double reference, const QPointF& centre, const QRectF& box,
                                  int axis)
{
    // These are the distances from the centre to the left and right sides, then to the top and
    // bottom.
    const double dx[2] = {std::abs(centre.x() - box.left()), std::abs(box.right() - centre.x())};
    const double dy[2] = {std::abs(centre.y() - box.top()), std::abs(box.bottom() - centre.y())};
    if (word == u"closest-side" || word == u"farthest-side") {
        const bool closest = word == u"closest-side";
        auto pick = [&](const double* d) { return closest ? std::min(d[0], d[1]) : std::max(d[0], d[1]); };
        if (axis == 0)
            return pick(dx);
        if (axis == 1)
            return pick(dy);
        // For both axes the two picks combine again. closest-side for a centre at (30,50) in a
        // 200×100 box gives min(min(30,170), min(50,50)) = 30.
        return closest ? std::min(pick(dx), pick(dy)) : std::max(pick(dx), pick(dy));
    }
    const std::optional<double> value = shapeLength(word, reference);
    // Negative radii are refused.
    if (!value || *value < 0.0)
        return std::nullopt;
    return value;
}

} // namespace

namespace {

// The radii of a rounded inset's corners, top left, top right, bottom right, bottom left, as
// CSS's border-radius gives them: one to four horizontal radii, then optionally "/" and one to
// four vertical ones (else the same); percentages of the box's width and height.
std::optional<std::array<QSizeF, 4>> cornerRadii(const QList<QStringView>& words, const QRectF& box)
{
    // "10px/20px" may stand without spaces round the slash.
    QString text;
    // Slashes get spaces around them so that "10/20" splits into three tokens, the same as "10 /
    // 20".
    for (QStringView word : words)
        text += word.toString().replace(u'/', QStringLiteral(" / ")) + u' ';
    QStringList horizontal;
    QStringList vertical;
    bool afterSlash = false;
    for (const QString& token : text.split(u' ', Qt::SkipEmptyParts)) {
        if (token == u"/") {
            // A second slash fails the value.
            if (afterSlash)
                return std::nullopt;
            afterSlash = true;
            continue;
        }
        (afterSlash ? vertical : horizontal).append(token);
    }
    // The value fails if either side has more than four radii, if there is no horizontal radius,
    // or if a slash has nothing after it.
    if (horizontal.isEmpty() || horizontal.size() > 4 || vertical.size() > 4 || (afterSlash && vertical.isEmpty()))
        return std::nullopt;
    if (vertical.isEmpty())
        vertical = horizontal;
    auto expand = [](const QStringList& values, int corner) -> QStringView {
        // top-left, top-right, bottom-right, bottom-left; missing ones from the opposite corner.
        static const int from[4][4] = {{0, 0, 0, 0}, {0, 1, 0, 1}, {0, 1, 2, 1}, {0, 1, 2, 3}};
        return values[from[values.size() - 1][corner]];
    };
    std::array<QSizeF, 4> radii;
    for (int corner = 0; corner < 4; ++corner) {
        // Horizontal radii are percentages of the box's width, vertical ones of its height.
        const auto rx = shapeLength(expand(horizontal, corner), box.width());
        const auto ry = shapeLength(expand(vertical, corner), box.height());
        if (!rx || !ry || *rx < 0.0 || *ry < 0.0)
            return std::nullopt;
        radii[corner] = QSizeF(*rx, *ry);
    }
    return radii;
}

// `rect` with its corners rounded by `radii` (as cornerRadii gives them), scaled down together
// where two on one side would overlap.
void addRoundedRect(QPainterPath& path, const QRectF& rect, std::array<QSizeF, 4> radii)
{
    // A single scale shrinks every radius alike, using the smallest ratio any side needs. On a
    // side 100 wide with radii 80 and 40 it becomes 100/120, so all radii shrink to five sixths.
    double scale = 1.0;
    auto fit = [&scale](double side, double a, double b) {
        // The scale changes only when a side's two radii overrun it and their sum is positive, so
        // there is no division by zero.
        if (a + b > side && a + b > 0.0)
            scale = std::min(scale, side / (a + b));
    };
    fit(rect.width(), radii[0].width(), radii[1].width());
    fit(rect.width(), radii[3].width(), radii[2].width());
    fit(rect.height(), radii[0].height(), radii[3].height());
    fit(rect.height(), radii[1].height(), radii[2].height());
    for (QSizeF& radius : radii)
        radius *= scale;
    const QSizeF& tl = radii[0];
    const QSizeF& tr = radii[1];
    const QSizeF& br = radii[2];
    const QSizeF& bl = radii[3];
    // The outline runs from the top edge after the top-left corner. Each arcTo uses a rectangle
    // twice the corner's radii set in that corner and turns 90 degrees onto the next side. A zero
    // radius gives a zero-size arc at the corner point.
    path.moveTo(rect.left() + tl.width(), rect.top());
    path.lineTo(rect.right() - tr.width(), rect.top());
    path.arcTo(QRectF(rect.right() - 2 * tr.width(), rect.top(), 2 * tr.width(), 2 * tr.height()), 90, -90);
    path.lineTo(rect.right(), rect.bottom() - br.height());
    path.arcTo(QRectF(rect.right() - 2 * br.width(), rect.bottom() - 2 * br.height(), 2 * br.width(), 2 * br.height()),
               0, -90);
    path.lineTo(rect.left() + bl.width(), rect.bottom());
    path.arcTo(QRectF(rect.left(), rect.bottom() - 2 * bl.height(), 2 * bl.width(), 2 * bl.height()), 270, -90);
    path.lineTo(rect.left(), rect.top() + tl.height());
    path.arcTo(QRectF(rect.left(), rect.top(), 2 * tl.width(), 2 * tl.height()), 180, -90);
    path.closeSubpath();
}

} // namespace

std::optional<QPainterPath> basicShapePath(QStringView text, const QRectF& fillBox, const QRectF& strokeBox,
                                           const QRectF& viewBox)
{
    text = text.trimmed();
    const qsizetype open = text.indexOf(u'(');
    const qsizetype close = text.lastIndexOf(u')');
    // A function name must come before "(" and a ")" must follow it. Text outside these holds the
    // reference box.
    if (open <= 0 || close < open)
        return std::nullopt;
    // The reference box may stand before or after the function.
    const QString function = text.first(open).trimmed().toString().toLower();
    // The box word may follow the ")" or stand before the name. In "fill-box circle(10)" the
    // function text is "fill-box circle", and every word but its last becomes the box.
    QString boxWord = (text.sliced(close + 1).trimmed().toString() + u' ' + function.section(u' ', 0, -2)).trimmed();
    const QString name = function.section(u' ', -1);
    // The stroke box is the default, and border-box and margin-box map to it. content-box and
    // padding-box map to the fill box. Any other word fails the value.
    QRectF box = strokeBox;
    if (boxWord == u"fill-box" || boxWord == u"content-box" || boxWord == u"padding-box")
        box = fillBox;
    else if (boxWord == u"view-box")
        box = viewBox;
    else if (!boxWord.isEmpty() && boxWord != u"stroke-box" && boxWord != u"border-box" && boxWord != u"margin-box")
        return std::nullopt;
    const QString arguments = text.sliced(open + 1, close - open - 1).toString();
    // Arguments split on spaces only.
    QList<QStringView> words = QStringView(arguments).split(u' ', Qt::SkipEmptyParts);
    // The words before "at" and the position after it.
    const qsizetype at = words.indexOf(u"at");
    // Only the first "at" divides the size words from the position words.
    const QList<QStringView> before = at < 0 ? words : words.first(at);
    const QList<QStringView> after = at < 0 ? QList<QStringView>() : words.sliced(at + 1);
    QPainterPath path;
    if (name == u"circle" || name == u"ellipse") {
        const std::optional<QPointF> centre = shapePosition(after, box);
        if (!centre)
            return std::nullopt;
        const bool circle = name == u"circle";
        // A circle takes at most one radius. An ellipse takes none or exactly two.
        if (before.size() > (circle ? 1 : 2) || (!circle && before.size() == 1))
            return std::nullopt;
        double rx = 0.0;
        double ry = 0.0;
        if (circle) {
            // A circle's percentage refers to the box's diagonal over √2. A 300×400 box gives
            // 500/1.414 ≈ 353.6, so "50%" is about 176.8.
            const double reference = std::hypot(box.width(), box.height()) / std::sqrt(2.0);
            const auto r = shapeRadius(before.isEmpty() ? u"closest-side" : before[0], reference, *centre, box, 2);
            if (!r)
                return std::nullopt;
            rx = ry = *r;
        } else {
            // With no radii each axis uses closest-side. Otherwise the x radius takes percentages
            // of the width and the y radius of the height.
            const auto x = shapeRadius(before.isEmpty() ? u"closest-side" : before[0], box.width(), *centre, box, 0);
            const auto y = shapeRadius(before.isEmpty() ? u"closest-side" : before[1], box.height(), *centre, box, 1);
            if (!x || !y)
                return std::nullopt;
            rx = *x;
            ry = *y;
        }
        path.addEllipse(*centre, rx, ry);
        return path;
    }
    if (name == u"inset") {
        // Words before "round" are the insets, and words after it are corner radii.
        const qsizetype round = words.indexOf(u"round");
        const QList<QStringView> sides = round < 0 ? words : words.first(round);
        if (sides.isEmpty() || sides.size() > 4)
            return std::nullopt;
        double offsets[4] = {};
        for (int i = 0; i < 4; ++i) {
            // CSS's shorthand: top, right, bottom, left, each missing one from its opposite.
            const qsizetype from = i < sides.size() ? i : sides.size() == 1 ? 0 : i - 2;
            // Top and bottom insets are percentages of the box's height, left and right of its
            // width.
            const auto value = shapeLength(sides[from], (i % 2 == 0) ? box.height() : box.width());
            if (!value)
                return std::nullopt;
            offsets[i] = *value;
        }
        const QRectF inner = box.adjusted(offsets[3], offsets[0], -offsets[1], -offsets[2]);
        // Insets that meet or cross give an empty path rather than a failure. The negated tests
        // also catch NaN sizes.
        if (!(inner.width() > 0.0) || !(inner.height() > 0.0))
            return path;
        if (round < 0) {
            path.addRect(inner);
            return path;
        }
        // Radius percentages refer to the reference box, not to the inset rectangle.
        const auto radii = cornerRadii(words.mid(round + 1), box);
        if (!radii)
            return std::nullopt;
        addRoundedRect(path, inner, *radii);
        return path;
    }
    if (name == u"path") {
        // path([fill-rule,] "path data"), placed at the reference box's corner.
        QStringView rest = QStringView(arguments).trimmed();
        Qt::FillRule rule = Qt::WindingFill;
        const qsizetype comma = rest.indexOf(u',');
        if (comma >= 0) {
            // Text before the first comma must be nonzero or evenodd.
            const QStringView word = rest.first(comma).trimmed();
            if (word == u"evenodd")
                rule = Qt::OddEvenFill;
            else if (word != u"nonzero")
                return std::nullopt;
            rest = rest.sliced(comma + 1).trimmed();
        }
        // The path data must be wrapped in a matching pair of double or single quotes.
        if (rest.size() < 2 || (rest.front() != u'"' && rest.front() != u'\'') || rest.back() != rest.front())
            return std::nullopt;
        const Geom::PathVector segments = readPathData(rest.sliced(1, rest.size() - 2).toString());
        // Path coordinates are offsets from the box's top-left corner. Data yielding no segments
        // leaves an empty path that still carries the fill rule.
        if (!segments.empty())
            path = pf::bezierPathFromGeomPathVector(segments)->toQPainterPath().translated(box.topLeft());
        path.setFillRule(rule);
        return path;
    }
    if (name == u"polygon") {
        // Points are separated by commas. The first item may instead be a fill rule.
        QList<QStringView> points = QStringView(arguments).split(u',');
        if (!points.isEmpty()) {
            const QStringView first = points.first().trimmed();
            if (first == u"evenodd" || first == u"nonzero") {
                path.setFillRule(first == u"evenodd" ? Qt::OddEvenFill : Qt::WindingFill);
                points.removeFirst();
            } else {
                path.setFillRule(Qt::WindingFill);
            }
        }
        QPolygonF polygon;
        for (QStringView point : points) {
            // Each point must be exactly two words. x is a percentage of the width and y of the
            // height, and both are offsets from the box's top-left corner.
            const QList<QStringView> xy = point.trimmed().split(u' ', Qt::SkipEmptyParts);
            if (xy.size() != 2)
                return std::nullopt;
            const auto x = shapeLength(xy[0], box.width());
            const auto y = shapeLength(xy[1], box.height());
            if (!x || !y)
                return std::nullopt;
            polygon.append(box.topLeft() + QPointF(*x, *y));
        }
        // Fewer than three points add no polygon, so the result is an empty path rather than a
        // failure.
        if (polygon.size() >= 3)
            path.addPolygon(polygon);
        path.closeSubpath();
        return path;
    }
    // Any other function name is not a shape.
    return std::nullopt;
}

} // namespace pwsvg
