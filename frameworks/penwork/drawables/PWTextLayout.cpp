/*
 * Turns a string and its PWTextFormat into filled glyph outlines, either wrapped inside a box or
 * set one glyph at a time along a Bezier path, and paints them. PWTextFormat comes from attribute
 * maps. A layOut method clears the layout's state and fills m_glyphs with every outline and
 * m_coloured with one path per colour segment plus decorations. After that, transform maps both
 * together, and draw paints halo, fills and outline in that order. Outlines are loaded through a
 * per-thread cache. The pwtext helpers choose the layout for an object, place box text with
 * boxTransform, clip, draw, measure bounds, archive attributes and runs, and build a QTextDocument
 * for editing.
 */
#include "frameworks/penwork/drawables/PWTextLayout.h"

#include "frameworks/penwork/drawables/PWDrawableObject.h"
#include "frameworks/penwork/geometry/BezierPath+Length.h"
#include "frameworks/penwork/renderers/PWTextAdornment.h"
#include "frameworks/penwork/styles/PWRastGroup.h"
#include "frameworks/penwork/styles/PWRendererSupport.h"
#include "frameworks/penwork/styles/PWStyle.h"

#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/Variant.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/MeasurableFont.h"
#include "platform/graphics/StrokeOutliner.h"

#include <QFontInfo>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QPainter>
#include <QRawFont>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// Tags of attribute values that are not property-list values of their own.
const QString kFontTag = QStringLiteral("pw_font");
const QString kColourTag = QStringLiteral("pw_colour");

// The largest point size any font here is given. It also caps the layout magnification, so that
// magnifying never pushes the largest run past it.
constexpr double kMaxFontSize = 10000.0;
// Sizes are kept above nothing: a text too small to see still lays out, its glyphs scaled down.
constexpr double kLeastFontSize = 1e-12;
// The thickest outline, either sign, in percent of the font size (a text adornment's bound).
constexpr double kMaxOutlinePercent = 100.0;
// A single line along a path is laid out this wide, so that it never wraps.
constexpr double kUnboundedWidth = 1.0e7;

// Maps the format's alignment to Qt flags. AlignAbsolute keeps left and right meaning the box's
// sides even in right-to-left text, and any unknown value falls to left.
Qt::Alignment qtAlignment(int alignment)
{
    switch (alignment) {
    case PWTextFormat::AlignRight: return Qt::AlignRight | Qt::AlignAbsolute;
    case PWTextFormat::AlignCentre: return Qt::AlignHCenter;
    case PWTextFormat::AlignJustified: return Qt::AlignJustify;
    case PWTextFormat::AlignNatural:
        // Follows the writing direction: right-to-left text starts at the right.
        return Qt::AlignLeading;
    default: return Qt::AlignLeft | Qt::AlignAbsolute;
    }
}

// Glyph outlines kept per thread across layouts: a document repeats its letters in many texts,
// and loading an outline runs the font's hinting program every time. The key names the font
// by what sets its outlines, so that no font is kept alive past the application.
struct GlyphKey {
    QString family;
    QString styleName;
    double pixelSize = 0.0;
    int weight = 0;
    int style = 0;
    int hinting = 0;
    quint32 glyph = 0;
    // The defaulted equality compares all seven fields, the same ones qHash mixes below, so a
    // field added here must be hashed there as well.
    bool operator==(const GlyphKey&) const = default;
};

size_t qHash(const GlyphKey& key, size_t seed = 0)
{
    // Mixes the same fields operator== compares, so equal keys always hash alike.
    return qHashMulti(seed, key.family, key.styleName, key.pixelSize, key.weight, key.style, key.hinting, key.glyph);
}

// Outlines a thread keeps at most; past it the store starts again.
constexpr qsizetype kMaxKeptGlyphOutlines = 4096;

// thread_local gives each thread its own store, so lookups and inserts need no lock, and outlines
// loaded on one thread are never found by another.
QHash<GlyphKey, QPainterPath>& keptGlyphOutlines()
{
    thread_local QHash<GlyphKey, QPainterPath> outlines;
    return outlines;
}

// The outlines of one glyph run's glyphs, each loaded once per thread.
class GlyphOutlines {
public:
    // The key's font fields are filled once per run. Only the glyph index changes per lookup. For
    // an unusable font the key stays default and of() never consults it.
    explicit GlyphOutlines(const QGlyphRun& run) : m_font(run.rawFont())
    {
        if (!usable())
            return;
        m_key.family = m_font.familyName();
        m_key.styleName = m_font.styleName();
        m_key.pixelSize = m_font.pixelSize();
        m_key.weight = m_font.weight();
        m_key.style = int(m_font.style());
        m_key.hinting = int(m_font.hintingPreference());
    }
    // Qt's stand-in for a font it could not load (a size under half a pixel, a fallback font that
    // failed) has no size and no family, and crashes when asked for one: its glyphs are left out.
    bool usable() const { return m_font.isValid() && m_font.pixelSize() > 0.0; }
    // Returns the cached outline when the key is known. Otherwise it loads the outline from the
    // raw font and keeps it. The outline is in the font's pixel units with its origin on the
    // baseline, and callers translate it into place.
    QPainterPath of(quint32 index)
    {
        if (!usable())
            return {};
        QHash<GlyphKey, QPainterPath>& kept = keptGlyphOutlines();
        m_key.glyph = index;
        auto found = kept.constFind(m_key);
        if (found != kept.constEnd())
            return *found;
        // The whole store is dropped at the cap rather than single entries: with 4096 kept, the
        // next new glyph empties it and leaves just that one.
        if (kept.size() >= kMaxKeptGlyphOutlines)
            kept.clear();
        const QPainterPath outline = m_font.pathForGlyph(index);
        kept.insert(m_key, outline);
        return outline;
    }
    const QRawFont& font() const { return m_font; }

private:
    QRawFont m_font;
    GlyphKey m_key;
};

// Layout units to drawing units: fonts are laid out at the platform's resolution, enlarged by
// `magnification`, while the drawing measures a font's size in its own units.
double unitScale(const QFont& font, double magnification)
{
    // k converts layout pixels back to drawing units. Example: a 12-point font magnified 2 times
    // is laid out at 24 points, the raw font reports 32 pixels, and k = 24 / 32 / 2 = 0.375, so a
    // 32-pixel glyph is 12 drawing units tall. With no usable raw font the ratio is taken as 1 and
    // only the magnification is undone.
    const QRawFont raw = QRawFont::fromFont(font);
    const double pixels = raw.isValid() ? raw.pixelSize() : 0.0;
    return (pixels > 0.0 ? font.pointSizeF() / pixels : 1.0) / magnification;
}

// A font of the text as it is laid out: enlarged by the layout's magnification, within what Qt
// lays out faithfully.
QFont layoutFont(QFont font, double magnification)
{
    // The clamp bounds the magnified size from below by pf::MeasurableFont::kLeastSize and from
    // above by kMaxFontSize.
    font.setPointSizeF(std::clamp(font.pointSizeF() * magnification, pf::MeasurableFont::kLeastSize, kMaxFontSize));
    return font;
}

// Lower-cases everything, then upper-cases the first character at each word start the boundary
// finder reports, so "hELLO world" becomes "Hello World". The starts are collected first and
// changed afterwards. A start at the very end of the string is skipped by the size check.
QString titleCased(const QString& text)
{
    QString result = text.toLower();
    QList<qsizetype> starts;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Word, result);
    for (qsizetype at = 0; at != -1; at = finder.toNextBoundary())
        if (finder.boundaryReasons() & QTextBoundaryFinder::StartOfItem)
            starts.append(at);
    for (qsizetype at : starts)
        if (at < result.size())
            result[at] = result.at(at).toUpper();
    return result;
}

// Lines break between words. A word wider than the line is broken inside only when the text
// offers no break between words at all (one long word); otherwise it runs past the line
// rather than being cut into pieces.
QTextOption::WrapMode wrapModeFor(const QString& text, bool wraps)
{
    // Example: "Supercalifragilistic" has no space once trimmed, so it may break anywhere. "a b"
    // is word-wrapped. QChar::isSpace also counts the line separators layOutInBox puts in place of
    // newlines, so several one-word lines are word-wrapped too.
    if (!wraps)
        return QTextOption::NoWrap;
    const QString words = text.trimmed();
    for (const QChar c : words)
        if (c.isSpace())
            return QTextOption::WordWrap;
    return QTextOption::WrapAtWordBoundaryOrAnywhere;
}

} // namespace

// PWTextFormat ---------------------------------------------------------------------------------

QFont PWTextFormat::defaultFont()
{
    // The SansSerif hint lets Qt pick a sans-serif substitute when the named family is not
    // installed.
    QFont font(QStringLiteral("Helvetica"));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(12.0);
    return font;
}

// Font and colour come from the shared pwtext helpers, so a format and a plain attribute map read
// them the same way.
PWTextFormat PWTextFormat::fromAttributes(const QVariantMap& attributes)
{
    PWTextFormat format;
    format.font = pwtext::fontFromAttributes(attributes);
    format.colour = pwtext::colourFromAttributes(attributes);
    // The outline as attributed strings give it: a percentage of the size, negative to fill
    // as well, in its own colour or the text's.
    const QVariant width = attributes.value(kPWTextStrokeWidthAttribute);
    // Only a finite number is taken, clamped to ±100: 150 becomes 100, while -3 stays -3 and means
    // fill plus a 3 percent outline.
    if (pf::isNumber(width) && std::isfinite(width.toDouble()))
        format.outlineWidth = std::clamp(width.toDouble(), -kMaxOutlinePercent, kMaxOutlinePercent);
    const QVariant outline = attributes.value(kPWTextStrokeColourAttribute);
    // The outline colour may be stored as a QColor or as a pf::Color object. An invalid one of
    // either kind leaves the format's default untouched.
    if (outline.typeId() == QMetaType::QColor && outline.value<QColor>().isValid())
        format.outlineColour = outline.value<QColor>();
    else if (auto colour = pf::objectCast<pf::Color>(outline); colour && colour->qColor().isValid())
        format.outlineColour = colour->qColor();
    return format;
}

// PWTextLayout ---------------------------------------------------------------------------------

PWTextLayout::PWTextLayout(const QString& text, const PWTextFormat& format) : m_text(text), m_format(format)
{
    // Winding fill makes overlapping contours, such as touching glyphs or a glyph crossed by an
    // underline, fill solid instead of cancelling into holes as odd-even filling would.
    m_glyphs.setFillRule(Qt::WindingFill);
}

QString PWTextLayout::displayedText() const
{
    QString text = m_text;
    // CRLF is replaced before lone CR, so "\r\n" becomes one newline and not two.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    // Small caps are not handled here. displayedFont sets them on the font, so the default case
    // returns the text unchanged.
    switch (m_format.capitalization) {
    case PWTextFormat::CapsUpper: return text.toUpper();
    case PWTextFormat::CapsLower: return text.toLower();
    case PWTextFormat::CapsTitle: return titleCased(text);
    default: return text;
    }
}

QFont PWTextLayout::displayedFont() const
{
    return displayedFont(m_format.font);
}

QFont PWTextLayout::displayedFont(const QFont& base) const
{
    QFont font = base;
    // A zero or negative point size, as QFont reports for pixel-sized fonts, is treated as 12.
    double size = font.pointSizeF() > 0.0 ? font.pointSizeF() : 12.0;
    // Each superscript or subscript level shrinks the size by 0.7, for at most three levels of
    // either sign: level 2 at 12 points gives 12 × 0.49 = 5.88.
    if (m_format.superscript != 0)
        size *= std::pow(0.7, std::min(std::abs(m_format.superscript), 3));
    font.setPointSizeF(std::clamp(size, kLeastFontSize, kMaxFontSize));
    // Underline and strike-out are drawn by addDecorations from the format, so Qt's own are turned
    // off to avoid drawing them twice.
    font.setUnderline(false);
    font.setStrikeOut(false);
    font.setCapitalization(m_format.capitalization == PWTextFormat::CapsSmall ? QFont::SmallCaps : QFont::MixedCase);
    return font;
}

// Finds the smallest and largest displayed size among the base font and the runs, then picks a
// factor that raises the smallest to at least kLeastSize without lifting the largest past
// kMaxFontSize. Example: if the smallest is a quarter of kLeastSize, the factor is 4, unless the
// largest is 5000, in which case it drops to 2. The result is never below 1.
double PWTextLayout::layoutMagnification(int length) const
{
    double smallest = displayedFont().pointSizeF();
    double largest = smallest;
    for (const PWTextRun& run : pwtext::runsFittingLength(m_format.runs, length)) {
        const double size = displayedFont(run.font).pointSizeF();
        smallest = std::min(smallest, size);
        largest = std::max(largest, size);
    }
    const double magnification = std::max(1.0, pf::MeasurableFont::kLeastSize / smallest);
    return std::max(1.0, std::min(magnification, kMaxFontSize / largest));
}

// Each run gets its own font, shrunk and magnified like the base font. FontPropertiesAll makes the
// run's font replace the layout's default rather than merge with it.
QList<QTextLayout::FormatRange> PWTextLayout::formatRanges(int length, double k, double magnification) const
{
    QList<QTextLayout::FormatRange> ranges;
    for (const PWTextRun& run : pwtext::runsFittingLength(m_format.runs, length)) {
        QFont font = layoutFont(displayedFont(run.font), magnification);
        if (m_format.kerning != 0.0)
            font.setLetterSpacing(QFont::AbsoluteSpacing, m_format.kerning / k);
        QTextLayout::FormatRange range;
        range.start = run.start;
        range.length = run.length;
        range.format.setFont(font, QTextCharFormat::FontPropertiesAll);
        ranges.append(range);
    }
    return ranges;
}

// Splits 0..length into consecutive segments, where an invalid colour means the format's colour.
// Runs without a colour are skipped and fall into the gaps. Example: length 10 with a red run at 3
// of length 4 gives (0,3,none), (3,4,red), (7,3,none). The segments are only consecutive when the
// runs arrive in order and without overlap.
QList<std::pair<std::pair<int, int>, QColor>> PWTextLayout::colourSegments(int length) const
{
    QList<std::pair<std::pair<int, int>, QColor>> segments;
    int at = 0;
    for (const PWTextRun& run : pwtext::runsFittingLength(m_format.runs, length)) {
        if (!run.colour.isValid())
            continue;
        if (run.start > at)
            segments.append({{at, run.start - at}, QColor()});
        segments.append({{run.start, run.length}, run.colour});
        at = run.start + run.length;
    }
    if (at < length)
        segments.append({{at, length - at}, QColor()});
    return segments;
}

// The outline is a percentage of the format's own size, not the superscript-shrunk size: -3 at 12
// points gives a pen 0.36 wide.
double PWTextLayout::outlinePenWidth() const
{
    const double size = m_format.font.pointSizeF() > 0.0 ? m_format.font.pointSizeF() : 12.0;
    return std::abs(m_format.outlineWidth) * size / 100.0;
}

// Adds underline and strikethrough as filled rectangles to the given path, in layout units. The
// underline sits below the baseline by the font's underline position, and the strike-out sits
// above it by the strike-out position.
void PWTextLayout::addDecorations(QPainterPath& path, const QFontMetricsF& metrics, double x, double width,
                                  double baseline) const
{
    if (width <= 0.0)
        return;
    // The stroke thickness never drops below half a unit, so decorations stay visible on fonts
    // that report a hairline.
    const double thickness = std::max(metrics.lineWidth(), 0.5);
    auto addLine = [&](int style, double y) {
        // A style of zero or less means no line.
        if (style <= 0)
            return;
        const double weight = style == PWTextFormat::LineThick ? thickness * 2.0 : thickness;
        path.addRect(QRectF(x, y, width, weight));
        // A double line adds a second rectangle one line-weight below the first, leaving a gap as
        // thick as a line.
        if (style == PWTextFormat::LineDouble)
            path.addRect(QRectF(x, y + weight * 2.0, width, weight));
    };
    addLine(m_format.underlines, baseline + metrics.underlinePos());
    addLine(m_format.strikethroughs, baseline - metrics.strikeOutPos());
}

void PWTextLayout::layOutInBox(const QSizeF& box)
{
    // Every result is reset first, so empty text or a layout with no lines leaves nothing to draw
    // and no overflow.
    m_glyphs = QPainterPath();
    m_glyphs.setFillRule(Qt::WindingFill);
    m_coloured.clear();
    m_textHeight = 0.0;
    m_textWidth = 0.0;
    m_lineCount = 0;
    m_overflows = false;
    m_mode = PWTextFormat::LayoutInBox;
    QString text = displayedText();
    if (text.isEmpty())
        return;
    // Line separators break lines within one layout, as newlines do in the text.
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);

    // Magnification, font and k are computed in this order because k depends on the already
    // magnified font, and the kerning on k.
    const double magnification = layoutMagnification(int(text.size()));
    QFont font = layoutFont(displayedFont(), magnification);
    const double k = unitScale(font, magnification);
    if (m_format.kerning != 0.0)
        font.setLetterSpacing(QFont::AbsoluteSpacing, m_format.kerning / k);
    QTextLayout layout(text, font);
    layout.setFormats(formatRanges(int(text.size()), k, magnification));
    QTextOption option(qtAlignment(m_format.alignment));
    option.setWrapMode(wrapModeFor(text, m_format.wrapsLines));
    layout.setTextOption(option);
    // The box width is converted into layout units, and a negative width is treated as zero.
    const double width = std::max(0.0, box.width()) / k;
    double y = 0.0;
    double widest = 0.0;
    layout.beginLayout();
    // Lines are stacked from y = 0, each as tall as Qt measures it. The widest natural line width
    // is kept to measure overflow.
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        line.setPosition(QPointF(0.0, y));
        y += line.height();
        widest = std::max(widest, line.naturalTextWidth());
    }
    layout.endLayout();
    // With no lines the reset state from the top is kept.
    if (layout.lineCount() == 0)
        return;

    QPainterPath glyphs;
    glyphs.setFillRule(Qt::WindingFill);
    QList<std::pair<QPainterPath, QColor>> coloured;
    for (const auto& [range, colour] : colourSegments(int(text.size()))) {
        QPainterPath part;
        part.setFillRule(Qt::WindingFill);
        // glyphRuns for a character range yields only those characters' glyphs, already positioned
        // in layout coordinates, so each outline is just translated to its glyph's position.
        for (const QGlyphRun& run : layout.glyphRuns(range.first, range.second)) {
            GlyphOutlines outlines(run);
            const QList<quint32> indexes = run.glyphIndexes();
            const QList<QPointF> positions = run.positions();
            for (qsizetype i = 0; i < indexes.size() && i < positions.size(); ++i)
                part.addPath(outlines.of(indexes.at(i)).translated(positions.at(i)));
        }
        // Text of one colour holds its outlines once, in both lists.
        if (glyphs.isEmpty())
            glyphs = part;
        else
            glyphs.addPath(part);
        coloured.append({part, colour});
    }
    // Decorations use the metrics of the base font for every line, even where runs use other
    // fonts, and span each line's natural text rect.
    const QFontMetricsF metrics(font);
    QPainterPath decorations;
    decorations.setFillRule(Qt::WindingFill);
    for (int i = 0; i < layout.lineCount(); ++i) {
        const QTextLine line = layout.lineAt(i);
        const QRectF natural = line.naturalTextRect();
        addDecorations(decorations, metrics, natural.x(), natural.width(), line.y() + line.ascent());
    }
    if (!decorations.isEmpty()) {
        glyphs.addPath(decorations);
        // Decorations get their own entry with an invalid colour, so they are filled in the
        // format's colour.
        coloured.append({decorations, QColor()});
    }

    // From here on sizes are in drawing units, while the outlines are still in layout units until
    // transform scales them by k.
    m_textHeight = y * k;
    m_textWidth = widest * k;
    m_lineCount = layout.lineCount();
    double top = 0.0;
    // Top is the shift down from the box's top. Example with a box 100 high and text 40 high:
    // middle gives 30 and bottom gives 60. Baseline puts the first line's baseline at
    // baselineProportion of the height, so 0.5 with an ascent of 10 gives 40.
    switch (m_format.verticalAlignment) {
    case PWTextFormat::AlignMiddle: top = (box.height() - m_textHeight) / 2.0; break;
    case PWTextFormat::AlignBottom: top = box.height() - m_textHeight; break;
    case PWTextFormat::AlignBaseline:
        top = m_format.baselineProportion * box.height() - layout.lineAt(0).ascent() * k;
        break;
    default: break;
    }
    const double size = m_format.font.pointSizeF() > 0.0 ? m_format.font.pointSizeF() : 12.0;
    // Raise lifts the text by the baseline offset plus 0.35 of the size per superscript level:
    // level 1 at 12 points lifts it by 4.2. It is subtracted because y grows downward.
    const double raise = m_format.baselineOffset + m_format.superscript * size * 0.35;
    m_glyphs = glyphs;
    m_coloured = coloured;
    // The scale applies first and then the translation, so top and raise are in drawing units.
    // transform also keeps the shared whole-and-part entry shared.
    transform(QTransform::fromScale(k, k) * QTransform::fromTranslate(0.0, top - raise));
    // Overflow means the text is taller than the box, or unwrapped text is wider than it. Wrapped
    // text is never judged by width. The 1e-6 margin absorbs rounding.
    m_overflows = m_textHeight > box.height() + 1e-6 || (!m_format.wrapsLines && widest * k > box.width() + 1e-6);
}

void PWTextLayout::layOutAlongPath(const pf::BezierPath& path, int mode)
{
    m_glyphs = QPainterPath();
    m_glyphs.setFillRule(Qt::WindingFill);
    m_coloured.clear();
    m_textHeight = 0.0;
    m_textWidth = 0.0;
    m_lineCount = 0;
    m_overflows = false;
    // Any mode other than centred-on-path is treated as plain on-path.
    m_mode = mode == PWTextFormat::LayoutCentredOnPath ? mode : PWTextFormat::LayoutOnPath;
    QString text = displayedText();
    // Newlines become spaces, because the path carries a single line.
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    const double total = pw::length(path);
    // A path of zero, negative, NaN or infinite length leaves the layout empty.
    if (text.isEmpty() || !(total > 0.0) || !std::isfinite(total))
        return;

    const double magnification = layoutMagnification(int(text.size()));
    QFont font = layoutFont(displayedFont(), magnification);
    const double k = unitScale(font, magnification);
    if (m_format.kerning != 0.0)
        font.setLetterSpacing(QFont::AbsoluteSpacing, m_format.kerning / k);
    QTextLayout layout(text, font);
    layout.setFormats(formatRanges(int(text.size()), k, magnification));
    QTextOption option(Qt::AlignLeft | Qt::AlignAbsolute);
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (line.isValid()) {
        line.setLineWidth(kUnboundedWidth);
        line.setPosition(QPointF());
    }
    layout.endLayout();
    if (!line.isValid())
        return;

    // Only one line exists, so its natural width, converted to drawing units, is the text's length
    // along the path.
    const double width = line.naturalTextWidth() * k;
    const double ascent = line.ascent() * k;
    m_textHeight = line.height() * k;
    // Example with a path 200 long and text 80 long: centred starts at 60, right starts at 120,
    // and left starts at 0. The centred mode overrides the alignment.
    double start = 0.0;
    if (mode == PWTextFormat::LayoutCentredOnPath || m_format.alignment == PWTextFormat::AlignCentre)
        start = (total - width) / 2.0;
    else if (m_format.alignment == PWTextFormat::AlignRight)
        start = total - width;
    const double size = m_format.font.pointSizeF() > 0.0 ? m_format.font.pointSizeF() : 12.0;
    // Lower is how far the baseline sits below the path. With a proportion of 1 and an ascent of
    // 10, the baseline is 10 below, so the text hangs from the path. The offset and superscript
    // lift it back up.
    const double lower =
        m_format.baselineProportion * ascent - m_format.baselineOffset - m_format.superscript * size * 0.35;
    // Longer text still lays out, but glyphs whose centres fall past either end are dropped below.
    m_overflows = width > total + 1e-6;

    const QFontMetricsF metrics(font);
    for (const auto& [range, colour] : colourSegments(int(text.size()))) {
        QPainterPath part;
        part.setFillRule(Qt::WindingFill);
        for (const QGlyphRun& run : layout.glyphRuns(range.first, range.second)) {
            GlyphOutlines outlines(run);
            const QList<quint32> indexes = run.glyphIndexes();
            const QList<QPointF> positions = run.positions();
            // The font's own advances are needed only for a run's last glyph, which has no next
            // position to measure to.
            const QList<QPointF> advances = outlines.font().advancesForGlyphIndexes(indexes);
            for (qsizetype i = 0; i < indexes.size() && i < positions.size(); ++i) {
                // The glyph's share of the line runs to the next glyph (letter spacing included).
                const double advance =
                    i + 1 < positions.size() ? positions.at(i + 1).x() - positions.at(i).x() : advances.value(i).x();
                // Middle is the distance along the path to the glyph's centre. With start -20, a
                // glyph centred at 10 in layout is at -10 and is skipped.
                const double middle = start + (positions.at(i).x() + advance / 2.0) * k;
                if (middle < 0.0 || middle > total)
                    continue;
                QPainterPath glyph = outlines.of(indexes.at(i));
                // Decorations are added to each glyph across its own advance, so underlines bend
                // with the path piece by piece.
                addDecorations(glyph, metrics, 0.0, advance, 0.0);
                double slope = 0.0;
                const QPointF at = pw::pointOnPathAtLength(path, middle, &slope);
                QTransform turn;
                turn.rotateRadians(slope);
                // Read left to right: centre the glyph on x = 0, scale to drawing units, drop it
                // to the baseline, turn it by the path's slope at that point, then move it onto
                // the point.
                const QTransform place = QTransform::fromTranslate(-advance / 2.0, 0.0) * QTransform::fromScale(k, k)
                    * QTransform::fromTranslate(0.0, lower) * turn * QTransform::fromTranslate(at.x(), at.y());
                part.addPath(place.map(glyph));
            }
        }
        m_glyphs.addPath(part);
        m_coloured.append({part, colour});
    }
}

void PWTextLayout::transform(const QTransform& transform)
{
    // An identity transform or an empty layout changes nothing, so both are skipped.
    if (transform.isIdentity() || m_glyphs.isEmpty())
        return;
    // A copy of the whole is kept so that entries equal to it can take the mapped whole instead of
    // being mapped again.
    const QPainterPath before = m_glyphs;
    m_glyphs = transform.map(m_glyphs);
    m_glyphs.setFillRule(Qt::WindingFill);
    for (auto& [path, colour] : m_coloured) {
        // Outlines held once stay held once.
        if (path == before) {
            path = m_glyphs;
            continue;
        }
        path = transform.map(path);
        // Winding fill is set again on each mapped path, so overlapping contours keep filling.
        path.setFillRule(Qt::WindingFill);
    }
}

QRectF PWTextLayout::inkBounds(bool withShadow) const
{
    if (m_glyphs.isEmpty())
        return QRectF();
    // The glyph bounds grow by the larger of the outline pen width and the knockout distance, plus
    // one unit. With an outline of 0.36 and a knockout of 2, each side grows by 3.
    const double grow = std::max(outlinePenWidth(), m_format.knockoutDistance) + 1.0;
    const QRectF ink = m_glyphs.boundingRect().adjusted(-grow, -grow, grow, grow);
    return withShadow ? pw::renderers::boundsWithShadow(ink, m_format.shadow.get()) : ink;
}

namespace {

// A path of its own, sharing nothing: the painter keeps its own copy of a filled path's points
// in the path's shared data, which a kept layout would otherwise carry as long as it is kept.
QPainterPath freshCopy(const QPainterPath& path)
{
    // addPath copies the elements into a new path, so the result shares no data with the argument.
    QPainterPath fresh;
    fresh.setFillRule(path.fillRule());
    fresh.addPath(path);
    return fresh;
}

} // namespace

void PWTextLayout::draw(pf::GraphicsContext& context) const
{
    if (m_glyphs.isEmpty())
        return;
    // The saver restores the context's state on return, including after the early return when
    // nothing fills or outlines.
    pf::GraphicsStateSaver saver(&context);
    QPainter& painter = context.painter();

    // The halo is a round-capped stroke twice the knockout distance wide, so it reaches that far
    // from every edge. The glyphs are added to cover their inside. It is drawn before the shadow
    // is set, so it casts none.
    if (m_format.knockoutDistance > 0.0) {
        const QPen reach(Qt::black, m_format.knockoutDistance * 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        QPainterPath halo =
            pf::StrokeOutliner::outline(m_glyphs, reach, pf::StrokeOutliner::scaleOf(painter.deviceTransform()));
        halo.addPath(m_glyphs);
        halo.setFillRule(Qt::WindingFill);
        painter.save();
        if (m_format.knockoutColour.isValid()) {
            painter.fillPath(halo, m_format.knockoutColour);
        } else {
            // No colour: the halo clears what was drawn beneath, so the text stands free of it.
            painter.setCompositionMode(QPainter::CompositionMode_DestinationOut);
            painter.fillPath(halo, Qt::black);
        }
        painter.restore();
    }

    // A segment with no colour of its own uses the format's colour.
    auto fillColour = [&](const QColor& own) { return own.isValid() ? own : m_format.colour; };
    bool fills = false;
    // Fills are considered only for an outline width of zero or less: a positive width means
    // outline only, and a negative width means fill plus outline.
    if (m_format.outlineWidth <= 0.0)
        for (const auto& [path, colour] : m_coloured)
            fills = fills || (fillColour(colour).isValid() && fillColour(colour).alpha() > 0);
    const double penWidth = outlinePenWidth();
    const QColor outline = m_format.outlineColour.isValid() ? m_format.outlineColour : m_format.colour;
    // The outline uses its own colour, or the text's if it has none, and is skipped when that
    // colour is transparent or the pen is zero wide.
    const bool outlines = m_format.outlineWidth != 0.0 && penWidth > 0.0 && outline.isValid() && outline.alpha() > 0;
    // Neither a fill nor an outline means nothing visible, so no shadow is set.
    if (!fills && !outlines)
        return;
    pw::renderers::setShadow(context, m_format.shadow.get());
    // Fills and the outline are issued together inside one context.draw call after the shadow is
    // set. The outline strokes all glyphs at once with miter joins.
    context.draw([&](QPainter& p) {
        if (fills)
            for (const auto& [path, colour] : m_coloured)
                if (fillColour(colour).isValid() && fillColour(colour).alpha() > 0)
                    p.fillPath(freshCopy(path), fillColour(colour));
        if (outlines) {
            QPen pen(outline, penWidth);
            pen.setJoinStyle(Qt::MiterJoin);
            pf::StrokeOutliner::strokePath(p, m_glyphs, pen);
        }
    });
}

// PWTextContent --------------------------------------------------------------------------------

void PWTextContent::encode(pf::KeyedArchiver& coder, const QString& prefix) const
{
    // Each key takes the caller's prefix, so several texts can share one archive.
    coder.encodeString(text, prefix + QStringLiteral("_text"));
    // Attributes pass through archivableAttributes, which keeps only property-list values and
    // tagged fonts and colours.
    coder.encodePropertyListValue(pwtext::archivableAttributes(attributes), prefix + QStringLiteral("_attributes"));
    coder.encodeBool(clipsToPath, prefix + QStringLiteral("_clipsToPath"));
    coder.encodeInt32(layoutMode, prefix + QStringLiteral("_layoutMode"));
    // Text without runs is written as it always was, so older readers see nothing new.
    if (!runs.isEmpty())
        coder.encodePropertyListValue(pwtext::archivableRuns(runs), prefix + QStringLiteral("_runs"));
}

// A missing mode key, or a mode the caller's accepts function rejects, falls back to defaultMode.
void PWTextContent::decode(pf::KeyedUnarchiver& coder, const QString& prefix, bool (*accepts)(int), int defaultMode)
{
    text = coder.decodeString(prefix + QStringLiteral("_text"));
    attributes =
        pwtext::attributesFromArchive(coder.decodePropertyListValue(prefix + QStringLiteral("_attributes")).toMap());
    clipsToPath = coder.decodeBool(prefix + QStringLiteral("_clipsToPath"));
    const QString modeKey = prefix + QStringLiteral("_layoutMode");
    const int mode = coder.containsValueForKey(modeKey) ? coder.decodeInt32(modeKey) : defaultMode;
    layoutMode = accepts(mode) ? mode : defaultMode;
    // Decoded runs are passed through runsFittingLength with the decoded text's length before they
    // are kept.
    runs = pwtext::runsFittingLength(
        pwtext::runsFromArchive(coder.decodePropertyListValue(prefix + QStringLiteral("_runs")).toList()),
        int(text.size()));
}

// Shared text support --------------------------------------------------------------------------

namespace pwtext {

// Returns the style's first text adornment. For an empty list, value(0) yields a default Ref, as
// it does for a null style.
pf::Ref<PWTextAdornment> textAdornmentInStyle(const PWStyle* style)
{
    if (!style)
        return nullptr;
    return style->renderersOfClass<PWTextAdornment>().value(0);
}

// True when the style has at least one rasterizer that is neither a group nor a text adornment.
bool styleHasGraphics(const PWStyle* style)
{
    if (!style)
        return false;
    for (const pf::Ref<PWRasterizer>& renderer : style->renderersOfClass(PWRasterizer::staticClass())) {
        if (renderer->isKindOf(PWRastGroup::staticClass()) || renderer->isKindOf(PWTextAdornment::staticClass()))
            continue;
        return true;
    }
    return false;
}

// A stored QFont replaces the default completely, while a non-empty string sets only the family.
QFont fontFromAttributes(const QVariantMap& attributes)
{
    QFont font = PWTextFormat::defaultFont();
    const QVariant stored = attributes.value(kPWTextFontAttribute);
    if (stored.typeId() == QMetaType::QFont)
        font = stored.value<QFont>();
    else if (stored.typeId() == QMetaType::QString && !stored.toString().isEmpty())
        font.setFamily(stored.toString());
    // A size attribute overrides the font's size and is capped at kMaxFontSize: 20000 becomes
    // 10000. A missing, zero, negative or NaN size keeps the font's own size, unless that is not
    // positive, in which case 12 is used.
    const double size = attributes.value(kPWTextFontSizeAttribute).toDouble();
    if (std::isfinite(size) && size > 0.0)
        font.setPointSizeF(std::min(size, kMaxFontSize));
    else if (!(font.pointSizeF() > 0.0))
        font.setPointSizeF(12.0);
    return font;
}

// The colour may be a QColor or a pf::Color object. Anything else, or an invalid colour, gives
// black.
QColor colourFromAttributes(const QVariantMap& attributes)
{
    const QVariant stored = attributes.value(kPWTextColourAttribute);
    if (stored.typeId() == QMetaType::QColor && stored.value<QColor>().isValid())
        return stored.value<QColor>();
    if (auto colour = pf::objectCast<pf::Color>(stored); colour && colour->qColor().isValid())
        return colour->qColor();
    return QColor(Qt::black);
}

// Fonts and colours are not property-list values, so each is wrapped in a one-entry map under its
// tag. Colours use hex ARGB, which keeps their alpha. Any other value that is not a property list
// is dropped.
QVariantMap archivableAttributes(const QVariantMap& attributes)
{
    QVariantMap stored;
    for (auto it = attributes.constBegin(); it != attributes.constEnd(); ++it) {
        const QVariant& value = it.value();
        if (value.typeId() == QMetaType::QFont)
            stored.insert(it.key(), QVariantMap{{kFontTag, value.value<QFont>().toString()}});
        else if (value.typeId() == QMetaType::QColor)
            stored.insert(it.key(), QVariantMap{{kColourTag, value.value<QColor>().name(QColor::HexArgb)}});
        else if (pf::PropertyList::isValidPropertyList(value))
            stored.insert(it.key(), value);
    }
    return stored;
}

// Reverses archivableAttributes. Any stored map of exactly one entry keyed by a tag is read as
// that tagged value, and an entry that fails to parse is dropped rather than kept as a map.
// Everything else is copied as it is.
QVariantMap attributesFromArchive(const QVariantMap& stored)
{
    QVariantMap attributes;
    for (auto it = stored.constBegin(); it != stored.constEnd(); ++it) {
        const QVariantMap tagged = it.value().toMap();
        const bool isTagged = it.value().typeId() == QMetaType::QVariantMap && tagged.size() == 1;
        if (isTagged && tagged.contains(kFontTag)) {
            QFont font;
            if (font.fromString(tagged.value(kFontTag).toString()))
                attributes.insert(it.key(), font);
        } else if (isTagged && tagged.contains(kColourTag)) {
            const QColor colour = QColor::fromString(tagged.value(kColourTag).toString());
            if (colour.isValid())
                attributes.insert(it.key(), colour);
        } else {
            attributes.insert(it.key(), it.value());
        }
    }
    return attributes;
}

// Maps the layout's box coordinates, from (0,0) to the object's size, into the container.
QTransform boxTransform(const PWRenderable& object)
{
    const QSizeF size = object.size();
    const auto* drawable = dynamic_cast<const PWDrawableObject*>(&object);
    // For a drawable, the box is scaled to a unit square centred on the origin, and the drawable's
    // own transform then places that square. Example with size 200×100: the corner (200,100)
    // becomes (1,1) and then (0.5,0.5).
    if (drawable && size.width() > 0.0 && size.height() > 0.0) {
        // The unit square's corner (-0.5, -0.5) is the box's top-left, wherever the offset puts
        // the object's location.
        return QTransform::fromScale(1.0 / size.width(), 1.0 / size.height()) * QTransform::fromTranslate(-0.5, -0.5)
            * drawable->transform() * drawable->containerTransform();
    }
    // Other objects centre the box on the origin, turn it by the object's angle and move it to its
    // location.
    QTransform turn;
    turn.rotateRadians(object.angle());
    const QPointF at = object.location();
    return QTransform::fromTranslate(-size.width() / 2.0, -size.height() / 2.0) * turn
        * QTransform::fromTranslate(at.x(), at.y()) * object.containerTransform();
}

// Box text is laid out in box coordinates and then moved by boxTransform. Path text is laid out
// directly on the rendering path, so it needs no transform. With no path, the layout is left
// empty.
PWTextLayout layoutForObject(const QString& text, const PWTextFormat& format, const PWRenderable& object)
{
    PWTextLayout layout(text, format);
    if (format.layoutMode == PWTextFormat::LayoutInBox) {
        layout.layOutInBox(object.size());
        layout.transform(boxTransform(object));
    } else if (const pf::Ref<pf::BezierPath> path = object.renderingPath()) {
        layout.layOutAlongPath(*path, format.layoutMode);
    }
    return layout;
}

namespace {

// Only box text is clipped: text along an open path would lose everything.
pf::Ref<pf::BezierPath> clipOutline(const PWTextLayout& layout, const PWRenderable& object, bool clips)
{
    if (!clips || layout.layoutMode() != PWTextFormat::LayoutInBox)
        return nullptr;
    pf::Ref<pf::BezierPath> outline = object.renderingPath();
    return outline && !outline->isEmpty() ? outline : nullptr;
}

} // namespace

void drawLayout(const PWTextLayout& layout, const PWRenderable& object, bool clips)
{
    // There may be no current context outside drawing, and then nothing is drawn.
    pf::GraphicsContext* context = pf::GraphicsContext::current();
    if (!context || layout.glyphs().isEmpty())
        return;
    // The saver removes the clip again once the layout is drawn.
    pf::GraphicsStateSaver saver(context);
    if (const pf::Ref<pf::BezierPath> outline = clipOutline(layout, object, clips))
        context->addClip(*outline);
    layout.draw(*context);
}

void drawPlainLayout(const PWTextLayout& layout, const PWRenderable& object, bool clips)
{
    pf::GraphicsContext* context = pf::GraphicsContext::current();
    if (!context)
        return;
    // Outside a style's renderers the painter is the screen's, which is not smoothed: glyphs a
    // few pixels high would fall apart into stray pixels.
    pf::GraphicsStateSaver saver(context);
    // The outer saver undoes this antialiasing setting after drawLayout returns.
    context->painter().setRenderHint(QPainter::Antialiasing, PWStyle::shouldAntialias());
    drawLayout(layout, object, clips);
}

// Ink bounds include the shadow. When the layout is clipped, they are cut to the clip outline's
// bounds, and empty text gives a null rectangle.
QRectF layoutBounds(const PWTextLayout& layout, const PWRenderable& object, bool clips)
{
    QRectF ink = layout.inkBounds(true);
    if (ink.isNull())
        return ink;
    if (const pf::Ref<pf::BezierPath> outline = clipOutline(layout, object, clips))
        ink &= outline->bounds();
    return ink;
}

QRectF withPlainTextBounds(const QRectF& styleBounds, const QString& text, const PWTextFormat& format,
                           const PWRenderable& object, bool clips)
{
    // Empty text keeps the style's bounds without laying anything out.
    if (text.isEmpty())
        return styleBounds;
    return withPlainTextBounds(styleBounds, layoutForObject(text, format, object), object, clips);
}

QRectF withPlainTextBounds(const QRectF& styleBounds, const PWTextLayout& layout, const PWRenderable& object,
                           bool clips)
{
    const QRectF shown = layoutBounds(layout, object, clips);
    if (shown.isNull())
        return styleBounds;
    // A null style bound means the text alone sets the bounds.
    return styleBounds.isNull() ? shown : styleBounds.united(shown);
}

// Draws a small white square with a red plus in the box's bottom-right corner, in box coordinates.
void drawOverflowIndicator(QPainter& painter, const QSizeF& box)
{
    // The side is at most 8 but never more than the box: a 5×20 box gets a square of 5. An empty
    // or negative box draws nothing.
    const double side = std::min({8.0, box.width(), box.height()});
    if (!(side > 0.0))
        return;
    painter.save();
    const QRectF mark(box.width() - side, box.height() - side, side, side);
    QPen pen(Qt::red);
    // A cosmetic pen stays one device pixel wide whatever the painter's transform.
    pen.setCosmetic(true);
    painter.setPen(pen);
    painter.setBrush(Qt::white);
    painter.drawRect(mark);
    const double inset = side * 0.2;
    painter.drawLine(QPointF(mark.center().x(), mark.top() + inset), QPointF(mark.center().x(), mark.bottom() - inset));
    painter.drawLine(QPointF(mark.left() + inset, mark.center().y()), QPointF(mark.right() - inset, mark.center().y()));
    painter.restore();
}

std::unique_ptr<QTextDocument> editingDocument(const QString& text, const PWTextFormat& format, double width)
{
    auto document = std::make_unique<QTextDocument>();
    // A zero margin keeps the document's text positions aligned with the layout box's origin.
    document->setDocumentMargin(0.0);
    // The format's font is used as it is, without the superscript shrink, the small caps or the
    // magnification that displayedFont and layoutFont apply.
    document->setDefaultFont(format.font);
    QTextOption option = document->defaultTextOption();
    option.setAlignment(qtAlignment(format.alignment));
    // While the text is typed, words are never cut: the user may still type the space.
    option.setWrapMode(format.wrapsLines ? QTextOption::WordWrap : QTextOption::NoWrap);
    document->setDefaultTextOption(option);
    document->setPlainText(text);
    // Only a positive, finite width is set. Otherwise the document keeps its default text width.
    if (width > 0.0 && std::isfinite(width))
        document->setTextWidth(width);
    // The colour goes on the text and on the block, so that text typed later takes it too.
    QTextCharFormat colour;
    colour.setForeground(format.colour.isValid() ? format.colour : QColor(Qt::black));
    QTextCursor cursor(document.get());
    cursor.select(QTextCursor::Document);
    cursor.mergeCharFormat(colour);
    cursor.mergeBlockCharFormat(colour);
    // characterCount counts the closing paragraph separator every document holds, so one is taken
    // off. Runs are merged after the overall colour, so a run's own colour overrides it, while a
    // run without one keeps it.
    for (const PWTextRun& run : runsFittingLength(format.runs, int(document->characterCount() - 1))) {
        QTextCharFormat own;
        own.setFont(run.font, QTextCharFormat::FontPropertiesAll);
        if (run.colour.isValid())
            own.setForeground(run.colour);
        QTextCursor stretch(document.get());
        stretch.setPosition(run.start);
        stretch.setPosition(run.start + run.length, QTextCursor::KeepAnchor);
        stretch.mergeCharFormat(own);
    }
    return document;
}

} // namespace pwtext
