// Text: the runs of a text element and its tspans, laid out in chunks and made text shapes.
#include "frameworks/penwork/svg/PWSVGDrawingBuilder.h"

#include "frameworks/penwork/drawables/PWClippingGroup.h"
#include "frameworks/penwork/drawables/PWDrawableShape.h"
#include "frameworks/penwork/drawables/PWTextShape.h"
#include "frameworks/penwork/renderers/PWGradientFill.h"
#include "frameworks/penwork/renderers/PWObjectPatternFill.h"
#include "frameworks/penwork/styles/PWFill.h"
#include "frameworks/penwork/styles/PWStyle.h"
#include "frameworks/penwork/svg/PWSVGElement.h"
#include "frameworks/penwork/svg/PWSVGStyle.h"
#include "frameworks/penwork/svg/PWSVGValueParsing.h"

#include "platform/graphics/BezierPath.h"

#include <QFontMetricsF>
#include <QImage>
#include <QRegularExpression>

#include <cmath>
#include <functional>
#include <limits>

using pwsvg::LengthAxis;
using pwsvg::Paint;
using pwsvg::Style;
using pwsvg::withAlpha;

namespace {

// The axes are held as ints so that the position lambda can take them as plain numbers.
constexpr int kX = int(LengthAxis::Horizontal);
constexpr int kY = int(LengthAxis::Vertical);

// The font an SVG text run asks for; the size is in user units and becomes points one to one.
QFont fontForStyle(const Style& style, double size)
{
    QFont font;
    // Only the first family in a comma-separated list is used. One pair of matching quotes around
    // it is removed.
    QString family = style.fontFamily.split(u',').value(0).trimmed();
    if (family.size() >= 2 && (family.front() == u'"' || family.front() == u'\'') && family.back() == family.front())
        family = family.mid(1, family.size() - 2);
    if (!family.isEmpty())
        font.setFamily(family);
    // The generic CSS names set a style hint, which lets Qt choose a matching face when no family
    // has that name.
    if (family == u"serif")
        font.setStyleHint(QFont::Serif);
    else if (family == u"sans-serif")
        font.setStyleHint(QFont::SansSerif);
    else if (family == u"monospace")
        font.setStyleHint(QFont::Monospace);
    // Size and weight are clamped first. The weight range 100 to 900 is the same numeric scale CSS
    // and QFont::Weight use.
    font.setPointSizeF(std::clamp(size, 0.01, 10000.0));
    font.setWeight(QFont::Weight(std::clamp(style.fontWeight, 100, 900)));
    font.setItalic(style.italic);
    return font;
}

// Font metrics at 72 dots per inch, where a point of font size is one unit of the drawing.
QFontMetricsF drawingFontMetrics(const QFont& font)
{
    // One shared 1×1 image sets the metrics' resolution. 72/0.0254 is about 2835 dots per metre,
    // which is 72 dots per inch.
    static QImage device = [] {
        QImage image(1, 1, QImage::Format_ARGB32_Premultiplied);
        image.setDotsPerMeterX(qRound(72.0 / 0.0254));
        image.setDotsPerMeterY(qRound(72.0 / 0.0254));
        return image;
    }();
    return QFontMetricsF(font, &device);
}


// x and y are set only where an element gave them and start a new chunk. dx and dy are offsets
// added to the pen before the run.
struct TextRun {
    QString text;
    Style style;
    std::optional<double> x;
    std::optional<double> y;
    double dx = 0.0;
    double dy = 0.0;
};

} // namespace

bool PWSVGDrawingBuilder::buildText(const PWSVGElement& element, const Style& style, const QTransform& ctm,
                                    double opacity, Objects& out)
{
    // Gather the runs of character data in order, each with the style and position of the
    // element it sits in (a tspan's position applies to its first run).
    QList<TextRun> runs;
    // A position read from an element waits here until the next piece of character data takes it,
    // and is then reset. A tspan's position therefore moves only its first run.
    struct Pending {
        std::optional<double> x, y;
        double dx = 0.0, dy = 0.0;
    } pending;
    auto takePosition = [&](const PWSVGElement& e, const Style& s) {
        auto first = [&](const char* key, int axis) -> std::optional<double> {
            const QString text = e.attribute(QLatin1String(key));
            // Only the first item of a list such as x="10 20 30" is read.
            const QStringView item = QStringView(text).trimmed().split(QRegularExpression(QStringLiteral("[\\s,]+"))).value(0);
            auto parsed = pwsvg::parseLength(item);
            if (!parsed)
                return std::nullopt;
            return pwsvg::resolveLength(*parsed, LengthAxis(axis), m_viewport, s.fontSize);
        };
        // x and y replace earlier values. dx and dy add up, so offsets from nested tspans with no
        // text of their own carry into the next run.
        if (auto x = first("x", kX))
            pending.x = x;
        if (auto y = first("y", kY))
            pending.y = y;
        pending.dx += first("dx", kX).value_or(0.0);
        pending.dy += first("dy", kY).value_or(0.0);
    };
    std::function<void(const PWSVGElement&, const Style&, int)> gather = [&](const PWSVGElement& e, const Style& s,
                                                                               int depth) {
        for (const auto& child : e.children) {
            if (child->isText()) {
                TextRun run{child->text, s, pending.x, pending.y, pending.dx, pending.dy};
                pending = Pending();
                runs.append(run);
            } else if (child->name == u"tspan" && depth < 32) {
                const Style childStyle = computeStyle(*child, s);
                if (childStyle.displayNone)
                    continue;
                takePosition(*child, childStyle);
                gather(*child, childStyle, depth + 1);
            }
        }
    };
    // The text element's own position defaults to (0,0) on each axis it leaves out.
    takePosition(element, style);
    if (!pending.x)
        pending.x = 0.0;
    if (!pending.y)
        pending.y = 0.0;
    gather(element, style, 0);

    // White space as xml:space="default" treats it: newlines go, tabs become spaces, runs of
    // spaces become one, and the text loses its leading and trailing spaces.
    bool lastEndedWithSpace = true;
    for (TextRun& run : runs) {
        QString text = run.text;
        text.remove(u'\n').remove(u'\r').replace(u'\t', u' ');
        QString collapsed;
        for (QChar c : text) {
            if (c == u' ' && (lastEndedWithSpace || (!collapsed.isEmpty() && collapsed.back() == u' ')))
                continue;
            collapsed.append(c);
            lastEndedWithSpace = false;
        }
        if (!collapsed.isEmpty())
            lastEndedWithSpace = collapsed.back() == u' ';
        run.text = collapsed;
    }
    // Only the last run that has text loses a trailing space.
    for (auto it = runs.rbegin(); it != runs.rend(); ++it) {
        if (it->text.isEmpty())
            continue;
        if (it->text.endsWith(u' '))
            it->text.chop(1);
        break;
    }

    struct Piece {
        QString text;
        Style style;
        QFont font;
        QPointF origin; // the baseline's start, in user space
        double advance = 0.0;
        int chunk = 0;
    };
    QList<Piece> pieces;
    QPointF pen;
    int chunk = -1;
    QList<int> chunkAnchors;
    for (const TextRun& run : runs) {
        // The first run, and any run with its own x or y, starts a new chunk and records that
        // run's anchor. The pen moves there and keeps its other coordinate.
        if (run.x || run.y || chunk < 0) {
            pen = QPointF(run.x.value_or(pen.x()), run.y.value_or(pen.y()));
            ++chunk;
            chunkAnchors.append(run.style.anchor);
        }
        // dx and dy move the pen even for an empty run, so the offset reaches the next run with
        // text.
        pen += QPointF(run.dx, run.dy);
        if (run.text.isEmpty())
            continue;
        const QFont font = fontForStyle(run.style, run.style.fontSize);
        const double advance = drawingFontMetrics(font).horizontalAdvance(run.text);
        pieces.append(Piece{run.text, run.style, font, pen, advance, chunk});
        pen.rx() += advance;
    }
    // Each chunk's width runs from its first piece's start to its last piece's end.
    QList<double> chunkStart(chunkAnchors.size(), std::numeric_limits<double>::quiet_NaN());
    QList<double> chunkEnd(chunkAnchors.size(), 0.0);
    for (const Piece& piece : pieces) {
        if (std::isnan(chunkStart[piece.chunk]))
            chunkStart[piece.chunk] = piece.origin.x();
        chunkEnd[piece.chunk] = piece.origin.x() + piece.advance;
    }

    // The transform's scale goes into the point size, so the text shape's font matches its size
    // after placement.
    const double fontScale = pwsvg::lengthScale(ctm);
    Objects shapes;
    for (const Piece& piece : pieces) {
        if (!piece.style.visible)
            continue;
        // Text painted with a gradient or a pattern shows that paint through its glyphs.
        const bool paintedFill = piece.style.fill.kind == Paint::Server && m_clipContent == 0;
        QColor colour = paintedFill ? QColor(Qt::black)
                                    : colourForPaint(piece.style.fill, piece.style.fillOpacity * opacity);
        // A piece whose paint gives no valid colour is not drawn.
        if (!colour.isValid())
            continue;
        const double chunkWidth = chunkEnd[piece.chunk] - chunkStart[piece.chunk];
        const int anchor = chunkAnchors.value(piece.chunk);
        // Anchor 1 shifts every piece of the chunk left by half its width, and anchor 2 by all of
        // it. A centred chunk 80 wide moves each piece 40 left.
        const double shift = anchor == 1 ? -chunkWidth / 2.0 : anchor == 2 ? -chunkWidth : 0.0;
        const QFontMetricsF metrics = drawingFontMetrics(piece.font);
        // A little room to the right and below, so that the box never wraps or clips the run.
        const QRectF box(piece.origin.x() + shift, piece.origin.y() - metrics.ascent(),
                         piece.advance + piece.style.fontSize * 0.25 + 1.0, metrics.height() + 1.0);
        // placeBox below gives the shape its real position and size.
        auto shape = PWTextShape::textShapeWithRect(QRectF(0, 0, 1, 1), piece.text, std::make_shared<PWStyle>());
        QFont drawingFont = piece.font;
        const double size = std::clamp(piece.style.fontSize * fontScale, 0.01, 10000.0);
        drawingFont.setPointSizeF(size);
        shape->setTextAttributes({{kPWTextFontAttribute, drawingFont},
                                  {kPWTextFontSizeAttribute, size},
                                  {kPWTextColourAttribute, colour}});
        pwsvg::placeBox(*shape, box, ctm);
        if (paintedFill) {
            const QRectF area = shape->bounds();
            // The run's box in user space stands for the text's bounding box.
            const QRectF textBox(box.x(), box.y(), piece.advance, metrics.height());
            pf::Ref<PWFill> paint = isPatternPaint(piece.style.fill)
                                        ? patternFill(piece.style.fill, piece.style.fillOpacity, textBox, ctm, area)
                                        : gradientFill(piece.style.fill, piece.style.fillOpacity, textBox, ctm, area);
            if (!paint || area.isEmpty())
                continue;
            // A fill that is neither a gradient nor a pattern object adds only its colour, with
            // the element's opacity applied.
            if (!std::dynamic_pointer_cast<PWGradientFill>(paint) && !std::dynamic_pointer_cast<PWObjectPatternFill>(paint)) {
                shape->setTextAttributes({{kPWTextFontAttribute, drawingFont},
                                          {kPWTextFontSizeAttribute, size},
                                          {kPWTextColourAttribute, withAlpha(paint->colour().qColor(), opacity)}});
            } else {
                // A rectangle over the shape's bounds carries the paint, clipped by the text
                // shape, so the paint shows only through the glyphs. The element's opacity moves
                // to the group.
                auto paintStyle = std::make_shared<PWStyle>();
                paintStyle->addRenderer(paint);
                auto painted = PWDrawableShape::drawableShapeWithPath(*pf::BezierPath::pathWithRect(area), paintStyle);
                auto group = PWClippingGroup::clippingGroupWithObjects({painted}, shape, PWClippingGroup::ClipCoverage);
                group->setGroupOpacity(opacity);
                // If any shape cannot be added, the whole text element fails.
                if (!addObject(group, shapes))
                    return false;
                continue;
            }
        }
        if (!addObject(shape, shapes))
            return false;
    }
    // The text shapes are handed on together through appendGrouped.
    appendGrouped(shapes, out);
    return true;
}
