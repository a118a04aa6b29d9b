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
#include "platform/graphics/MeasurableFont.h"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QImage>
#include <QRegularExpression>

#include <cmath>
#include <functional>
#include <limits>
#include <optional>

using pwsvg::LengthAxis;
using pwsvg::Paint;
using pwsvg::Style;
using pwsvg::withAlpha;

namespace {

constexpr int kX = int(LengthAxis::Horizontal);
constexpr int kY = int(LengthAxis::Vertical);
// The thickest text outline the framework draws, in percent of the font size.
constexpr double kMaxOutlinePercent = 100.0;
// Font sizes are kept within these, in user units and in the drawing: a label of a map drawn in
// kilometres or degrees is a small fraction of a unit.
constexpr double kLeastFontSize = 1e-12;
constexpr double kMaxFontSize = 10000.0;

// The font an SVG text run asks for; the size is in user units and becomes points one to one.
QFont fontForStyle(const Style& style, double size)
{
    QFont font;
    QString family = style.fontFamily.split(u',').value(0).trimmed();
    if (family.size() >= 2 && (family.front() == u'"' || family.front() == u'\'') && family.back() == family.front())
        family = family.mid(1, family.size() - 2);
    if (!family.isEmpty())
        font.setFamily(family);
    if (family == u"serif")
        font.setStyleHint(QFont::Serif);
    else if (family == u"sans-serif")
        font.setStyleHint(QFont::SansSerif);
    else if (family == u"monospace")
        font.setStyleHint(QFont::Monospace);
    font.setPointSizeF(std::clamp(size, kLeastFontSize, kMaxFontSize));
    font.setWeight(QFont::Weight(std::clamp(style.fontWeight, 100, 900)));
    font.setItalic(style.italic);
    return font;
}

// Font metrics at 72 dots per inch, where a point of font size is one unit of the drawing. A
// small font is measured enlarged (see pf::MeasurableFont) and its measures scaled back down.
class DrawingFontMetrics {
public:
    explicit DrawingFontMetrics(const QFont& font)
        : m_measured(font), m_metrics(m_measured.font(), &device()), m_scale(1.0 / m_measured.magnification())
    {
    }
    double ascent() const { return m_metrics.ascent() * m_scale; }
    double height() const { return m_metrics.height() * m_scale; }
    double horizontalAdvance(const QString& text) const { return m_metrics.horizontalAdvance(text) * m_scale; }

private:
    static QImage& device()
    {
        static QImage image = [] {
            QImage made(1, 1, QImage::Format_ARGB32_Premultiplied);
            made.setDotsPerMeterX(qRound(72.0 / 0.0254));
            made.setDotsPerMeterY(qRound(72.0 / 0.0254));
            return made;
        }();
        return image;
    }

    pf::MeasurableFont m_measured;
    QFontMetricsF m_metrics;
    double m_scale;
};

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
    struct Pending {
        std::optional<double> x, y;
        double dx = 0.0, dy = 0.0;
    } pending;
    auto takePosition = [&](const PWSVGElement& e, const Style& s) {
        auto first = [&](const char* key, int axis) -> std::optional<double> {
            const QString text = e.attribute(QLatin1String(key));
            static const QRegularExpression separators(QStringLiteral("[\\s,]+"));
            const QStringView item = QStringView(text).trimmed().split(separators).value(0);
            auto parsed = pwsvg::parseLength(item);
            if (!parsed)
                return std::nullopt;
            return pwsvg::resolveLength(*parsed, LengthAxis(axis), m_viewport, s.fontSize);
        };
        if (auto x = first("x", kX))
            pending.x = x;
        if (auto y = first("y", kY))
            pending.y = y;
        pending.dx += first("dx", kX).value_or(0.0);
        pending.dy += first("dy", kY).value_or(0.0);
    };
    // Text referred to by trefs, bounded: many trefs to one long text would otherwise copy it
    // again for each.
    constexpr qsizetype kMaxReferencedChars = 1 << 20;
    qsizetype referencedChars = 0;
    std::function<void(const PWSVGElement&, const Style&, int)> gather = [&](const PWSVGElement& e, const Style& s,
                                                                             int depth) {
        for (const auto& child : e.children) {
            if (child->isText()) {
                TextRun run{child->text, s, pending.x, pending.y, pending.dx, pending.dy};
                pending = Pending();
                runs.append(run);
            } else if ((child->name == u"tspan" || child->name == u"a") && depth < 32) {
                // A link within text is text in its own style, as a tspan is.
                const Style childStyle = computeStyle(*child, s);
                if (childStyle.displayNone)
                    continue;
                takePosition(*child, childStyle);
                gather(*child, childStyle, depth + 1);
            } else if (child->name == u"tref") {
                // The character data of the element referred to, in the tref's own style.
                const Style childStyle = computeStyle(*child, s);
                const PWSVGElement* source = m_ids.value(pwsvg::localHrefId(child->href()));
                if (childStyle.displayNone || !source)
                    continue;
                QString text;
                std::function<void(const PWSVGElement&, int)> collectText = [&](const PWSVGElement& from, int level) {
                    for (const auto& node : from.children) {
                        if (referencedChars + text.size() >= kMaxReferencedChars)
                            return;
                        if (node->isText())
                            text += node->text.left(kMaxReferencedChars - referencedChars - text.size());
                        else if (level < 32)
                            collectText(*node, level + 1);
                    }
                };
                collectText(*source, 0);
                referencedChars += text.size();
                takePosition(*child, childStyle);
                runs.append(TextRun{text, childStyle, pending.x, pending.y, pending.dx, pending.dy});
                pending = Pending();
            }
        }
    };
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
    for (auto it = runs.rbegin(); it != runs.rend(); ++it) {
        if (it->text.isEmpty())
            continue;
        if (it->text.endsWith(u' '))
            it->text.chop(1);
        break;
    }
    // One text holds at most kMaxTextCharacters: what comes after is left out.
    qint64 characters = 0;
    for (TextRun& run : runs) {
        const qint64 room = kMaxTextCharacters - characters;
        if (run.text.size() > room) {
            qsizetype kept = qsizetype(std::max<qint64>(room, 0));
            if (kept > 0 && run.text[kept - 1].isHighSurrogate())
                --kept;
            run.text.truncate(kept);
            warnOnce(QCoreApplication::translate("PWSVGImporter",
                                                 "SVG import: a text of more than %1 characters is cut off there")
                         .arg(kMaxTextCharacters));
        }
        characters += run.text.size();
    }
    if (!spendPieces(characters * kPiecesPerCharacterOfText))
        return false;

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
        if (run.x || run.y || chunk < 0) {
            pen = QPointF(run.x.value_or(pen.x()), run.y.value_or(pen.y()));
            ++chunk;
            chunkAnchors.append(run.style.anchor);
        }
        pen += QPointF(run.dx, run.dy);
        // Text of no size draws nothing and takes no room.
        if (run.text.isEmpty() || !(run.style.fontSize > 0.0))
            continue;
        const QFont font = fontForStyle(run.style, run.style.fontSize);
        const DrawingFontMetrics metrics(font);
        // A long run is laid out in stretches of its own, so that drawing a part of it lays out
        // that part and not the whole line.
        for (qsizetype from = 0; from < run.text.size();) {
            qsizetype count = std::min(kMaxCharactersPerTextShape, run.text.size() - from);
            if (from + count < run.text.size() && run.text[from + count - 1].isHighSurrogate())
                --count;
            const QString text = run.text.mid(from, count);
            const double advance = metrics.horizontalAdvance(text);
            pieces.append(Piece{text, run.style, font, pen, advance, chunk});
            pen.rx() += advance;
            from += count;
        }
    }
    // Each chunk's width runs from its first piece's start to its last piece's end.
    QList<double> chunkStart(chunkAnchors.size(), std::numeric_limits<double>::quiet_NaN());
    QList<double> chunkEnd(chunkAnchors.size(), 0.0);
    for (const Piece& piece : pieces) {
        if (std::isnan(chunkStart[piece.chunk]))
            chunkStart[piece.chunk] = piece.origin.x();
        chunkEnd[piece.chunk] = piece.origin.x() + piece.advance;
    }

    // Where a piece starts along its chunk's anchor.
    auto anchorShift = [&](const Piece& piece) {
        const double chunkWidth = chunkEnd[piece.chunk] - chunkStart[piece.chunk];
        const int anchor = chunkAnchors.value(piece.chunk);
        return anchor == 1 ? -chunkWidth / 2.0 : anchor == 2 ? -chunkWidth : 0.0;
    };
    // The text's bounding box, which gradients and patterns of all its pieces lie over: the
    // cells of all its glyphs, each piece's advance by its font's ascent and descent.
    QRectF textBounds;
    for (const Piece& piece : pieces) {
        const DrawingFontMetrics metrics(piece.font);
        const QRectF cells(piece.origin.x() + anchorShift(piece), piece.origin.y() - metrics.ascent(), piece.advance,
                           metrics.height());
        if (cells.width() > 0.0 && cells.height() > 0.0)
            textBounds = textBounds.isNull() ? cells : textBounds.united(cells);
    }

    const double fontScale = pwsvg::lengthScale(ctm);
    Objects shapes;
    for (const Piece& piece : pieces) {
        const Style& s = piece.style;
        if (!s.visible)
            continue;
        const double shift = anchorShift(piece);
        const DrawingFontMetrics metrics(piece.font);
        // A little room to the right and below, so that the box never wraps or clips the run:
        // the layout rounds each advance to a 64th of a point, which adds up along a long run.
        const double rounding = piece.text.size() > 256 && fontScale > 0.0 ? piece.text.size() / 64.0 / fontScale : 0.0;
        const QRectF box(piece.origin.x() + shift, piece.origin.y() - metrics.ascent(),
                         piece.advance + s.fontSize * 0.25 + 1.0 + rounding, metrics.height() + 1.0);
        const QRectF textBox = textBounds;
        QFont drawingFont = piece.font;
        const double size = std::clamp(s.fontSize * fontScale, kLeastFontSize, kMaxFontSize);
        drawingFont.setPointSizeF(size);
        // The run as a text shape filled with `fill` (clear for none) and outlined `outline`
        // percent of its size wide (negative: filled too) in `stroke`.
        auto textShape = [&](const QColor& fill, double outline, const QColor& stroke) {
            auto shape = PWTextShape::textShapeWithRect(QRectF(0, 0, 1, 1), piece.text, std::make_shared<PWStyle>());
            QVariantMap attributes{
                {kPWTextFontAttribute, drawingFont}, {kPWTextFontSizeAttribute, size}, {kPWTextColourAttribute, fill}};
            if (outline != 0.0) {
                attributes.insert(kPWTextStrokeWidthAttribute, outline);
                attributes.insert(kPWTextStrokeColourAttribute, stroke);
            }
            shape->setTextAttributes(attributes);
            pwsvg::placeBox(*shape, box, ctm);
            return shape;
        };
        // Clip paths take the glyphs' shapes only, without their strokes.
        const double strokeWidth = s.strokeWidth * fontScale;
        const double outline = m_clipContent == 0 && std::isfinite(strokeWidth) && strokeWidth > 0.0
            ? std::min(strokeWidth / size * 100.0, kMaxOutlinePercent)
            : 0.0;
        // Where fill and stroke overlap, the text's opacity applies to the two as one picture;
        // else it goes into the one paint's colour.
        const bool groupOpacity =
            opacity < 1.0 && outline != 0.0 && s.fill.kind != Paint::None && s.stroke.kind != Paint::None;
        const double alpha = groupOpacity ? 1.0 : opacity;
        // A paint: one colour, or a gradient or pattern shown through the glyphs (or their
        // outline).
        struct Layer {
            bool stroke = false;
            QColor colour;
            pf::Ref<PWFill> paint;
        };
        auto layerFor = [&](const Paint& paint, double paintOpacity, bool stroke) -> std::optional<Layer> {
            if (stroke && outline == 0.0)
                return std::nullopt;
            if (paint.kind == Paint::Server && m_clipContent == 0) {
                const QRectF area = textShape(Qt::black, stroke ? outline : 0.0, Qt::black)->bounds();
                if (area.isEmpty())
                    return std::nullopt;
                pf::Ref<PWFill> fill = isPatternPaint(paint) ? patternFill(paint, paintOpacity, textBox, ctm, area)
                                                             : gradientFill(paint, paintOpacity, textBox, ctm, area);
                if (!fill)
                    return std::nullopt;
                if (std::dynamic_pointer_cast<PWGradientFill>(fill)
                    || std::dynamic_pointer_cast<PWObjectPatternFill>(fill))
                    return Layer{stroke, QColor(), fill};
                return Layer{stroke, withAlpha(fill->colour().qColor(), alpha), nullptr};
            }
            const QColor colour = colourForPaint(paint, paintOpacity * alpha);
            if (!colour.isValid() || colour.alpha() == 0)
                return std::nullopt;
            return Layer{stroke, colour, nullptr};
        };
        const std::optional<Layer> fillLayer = layerFor(s.fill, s.fillOpacity, false);
        const std::optional<Layer> strokeLayer = layerFor(s.stroke, s.strokeOpacity, true);
        const bool strokeFirst = s.paintOrder.indexOf(u's') < s.paintOrder.indexOf(u'f');
        Objects run;
        // Colours painted in the usual order make one shape, filled and then outlined.
        if (fillLayer && strokeLayer && !fillLayer->paint && !strokeLayer->paint && !strokeFirst) {
            if (!addObject(textShape(fillLayer->colour, -outline, strokeLayer->colour), run))
                return false;
        }
        QList<Layer> layers;
        if (run.size() == 0)
            for (const auto& layer : strokeFirst ? QList{strokeLayer, fillLayer} : QList{fillLayer, strokeLayer})
                if (layer)
                    layers.append(*layer);
        for (const Layer& layer : layers) {
            const QColor clear(0, 0, 0, 0);
            if (!layer.paint) {
                auto shape = layer.stroke ? textShape(clear, outline, layer.colour) : textShape(layer.colour, 0.0, {});
                if (!addObject(shape, run))
                    return false;
                continue;
            }
            auto clip = layer.stroke ? textShape(clear, outline, Qt::black) : textShape(Qt::black, 0.0, {});
            const QRectF area = clip->bounds();
            auto paintStyle = std::make_shared<PWStyle>();
            paintStyle->addRenderer(layer.paint);
            auto painted = PWDrawableShape::drawableShapeWithPath(*pf::BezierPath::pathWithRect(area), paintStyle);
            auto group = PWClippingGroup::clippingGroupWithObjects({painted}, clip, PWClippingGroup::ClipCoverage);
            group->setGroupOpacity(alpha);
            if (!addObject(group, run))
                return false;
        }
        if (groupOpacity && run.size() > 0) {
            auto group = PWClippingGroup::clippingGroupWithObjects(run.objects, nullptr, PWClippingGroup::ClipCoverage);
            group->setGroupOpacity(opacity);
            if (!addObject(group, shapes))
                return false;
            continue;
        }
        for (qsizetype i = 0; i < run.size(); ++i)
            shapes.append(run.objects[i], run.logicalBounds[i]);
    }
    appendGrouped(shapes, out);
    if (!textBounds.isNull())
        out.elementBox = textBounds;
    return true;
}
