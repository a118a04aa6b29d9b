/*
 * Measures the size a string takes when laid out with QTextLayout, either on one line or wrapped
 * to a width. Both entry points first turn every kind of line break into one character, then
 * layOut counts the lines and keeps the widest natural line width. Height is the line count times
 * the font's line spacing.
 */
#include "platform/graphics/TextMeasurement.h"

#include <QFontMetricsF>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace pf {

namespace {

// Accepts LF, CR, NEL, line separator and paragraph separator.
bool isBreak(QChar c)
{
    return c == u'\n' || c == u'\r' || c == QChar(0x0085) || c == QChar::LineSeparator
        || c == QChar::ParagraphSeparator;
}

// QTextLayout breaks lines only at U+2028, so every kind of break is turned into that (or into a
// space for one-line text). A CR LF pair is one break.
QString withBreaksAs(const QString& text, QChar replacement)
{
    QString result = text;
    // Collapses CR LF first, so the pair becomes one break; otherwise the loop would turn it into
    // two and add an empty line.
    result.replace(QStringLiteral("\r\n"), QString(replacement));
    for (QChar& c : result) {
        if (isBreak(c))
            c = replacement;
    }
    return result;
}

TextMeasurement::Extent layOut(const QString& text, const QFont& font, QTextOption::WrapMode wrapMode, qreal lineWidth)
{
    if (text.isEmpty())
        return {};
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(wrapMode);
    layout.setTextOption(option);
    qreal widest = 0;
    int lines = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(lineWidth);
        // Keeps the width the text on the line needs, not the width the line was given.
        widest = std::max(widest, line.naturalTextWidth());
        ++lines;
    }
    layout.endLayout();
    // For example, three lines at a line spacing of 15 give a height of 45.
    return {QSizeF(widest, lines * QFontMetricsF(font).lineSpacing()), lines};
}

} // namespace

TextMeasurement::Extent TextMeasurement::singleLine(const QString& text, const QFont& font)
{
    return layOut(withBreaksAs(text, u' '), font, QTextOption::NoWrap, 0);
}

TextMeasurement::Extent TextMeasurement::wrapped(const QString& text, const QFont& font, qreal maxWidth)
{
    const QString lines = withBreaksAs(text, QChar::LineSeparator);
    // A NaN, infinite, zero or negative width means no wrapping, so lines end only at the text's
    // own breaks.
    if (!(std::isfinite(maxWidth) && maxWidth > 0))
        return layOut(lines, font, QTextOption::NoWrap, 0);
    return layOut(lines, font, QTextOption::WrapAtWordBoundaryOrAnywhere, maxWidth);
}

} // namespace pf
