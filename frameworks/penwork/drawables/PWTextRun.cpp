/*
 * Turns a rich-text document into runs, which are stretches of text whose font or colour differs
 * from a base format. It also trims runs to a text length, stores them as variant lists and reads
 * them back. runsFromDocument walks every block and fragment, resolves each fragment's font
 * against the document's default, divides out the scale and keeps only fragments that differ,
 * merging neighbours that touch and look alike. archivableRuns and runsFromArchive form a round
 * trip through maps keyed start, length, font and colour; the reader drops malformed entries and
 * bounds sizes. convertedRuns applies a caller's font mapping to each run.
 */
#include "frameworks/penwork/drawables/PWTextRun.h"

#include "frameworks/penwork/drawables/PWTextLayout.h"

#include "platform/graphics/MeasurableFont.h"

#include <QFontInfo>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <climits>
#include <cmath>

namespace pwtext {

namespace {

// Upper bound on a point size read from an archive; runsFromArchive clamps larger sizes down to
// it.
constexpr double kMaxFontSize = 10000.0;

// Whether two fonts draw alike: the fonts they resolve to here (a family that stands for
// another draws as that one), their sizes within a rounding of each other.
bool sameFont(const QFont& a, const QFont& b)
{
    // Sizes 0.01 points or more apart never match, whatever the family: 12.0 against 12.005 passes
    // on, 12.0 against 12.02 fails here.
    if (std::abs(a.pointSizeF() - b.pointSizeF()) >= 0.01)
        return false;
    if (a.family() == b.family() && a.styleName() == b.styleName() && a.weight() == b.weight()
        && a.italic() == b.italic())
        return true;
    // Resolved at a size Qt loads: fonts too small for it all resolve to no family, alike.
    const QFontInfo ia(pf::MeasurableFont(a).font());
    // QFontInfo reports the font actually matched, so two differently named families that land on
    // the same installed font compare equal.
    const QFontInfo ib(pf::MeasurableFont(b).font());
    return ia.family() == ib.family() && ia.styleName() == ib.styleName() && ia.weight() == ib.weight()
        && ia.italic() == ib.italic();
}

// Divides the size by a positive, finite scale: 24 points at scale 2 gives 12. A zero, negative or
// non-finite scale, or a font without a point size, keeps the size. Underline and strike-out are
// cleared in every case.
QFont unscaledFont(QFont font, double scale)
{
    if (scale > 0.0 && std::isfinite(scale) && font.pointSizeF() > 0.0)
        font.setPointSizeF(font.pointSizeF() / scale);
    font.setUnderline(false);
    font.setStrikeOut(false);
    return font;
}

} // namespace

QFont resolvedFont(const QTextCharFormat& format, const QTextDocument& document)
{
    // What the format does not name (family, size ...) is the document's.
    QFont font = format.font().resolve(document.defaultFont());
    // A format that names no size takes the document default's size explicitly rather than
    // whatever the format's own font carries.
    if (!format.hasProperty(QTextFormat::FontPointSize))
        font.setPointSizeF(document.defaultFont().pointSizeF());
    return font;
}

PWTextRuns runsFromDocument(const QTextDocument& document, const PWTextFormat& format, double scale)
{
    PWTextRuns runs;
    const QFont base = format.font;
    // With no valid base colour the base counts as black, so a fragment coloured black against it
    // gets no run of its own.
    const QColor baseColour = format.colour.isValid() ? format.colour : QColor(Qt::black);
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid())
                continue;
            const QTextCharFormat charFormat = fragment.charFormat();
            const QFont font = unscaledFont(resolvedFont(charFormat, document), scale);
            const QColor colour =
                charFormat.hasProperty(QTextFormat::ForegroundBrush) ? charFormat.foreground().color() : QColor();
            const bool ownFont = !sameFont(font, base);
            const bool ownColour = colour.isValid() && colour != baseColour;
            // A fragment matching the base in both font and colour makes no run, so text in the
            // base look leaves a gap between runs.
            if (!ownFont && !ownColour)
                continue;
            // A run that differs only in colour carries the base font, and one that differs only
            // in font carries an invalid colour.
            PWTextRun run{fragment.position(), fragment.length(), ownFont ? font : base, ownColour ? colour : QColor()};
            if (!runs.isEmpty()) {
                PWTextRun& last = runs.last();
                // A run that starts where the last ends, with the same font and colour, extends
                // it: fragments (0, 5) and (5, 4) alike become one run (0, 9).
                if (last.start + last.length == run.start && sameFont(last.font, run.font)
                    && last.colour == run.colour) {
                    last.length += run.length;
                    continue;
                }
            }
            runs.append(run);
        }
    }
    return runs;
}

// Clips runs to `length` and keeps them from overlapping; each kept run starts no earlier than the
// previous one's end. Example with length 6: runs (0, 5) and (3, 4) give (0, 5) and then (5, 1). A
// negative length counts as zero, and runs left empty are dropped.
PWTextRuns runsFittingLength(const PWTextRuns& runs, int length)
{
    PWTextRuns fitting;
    int at = 0;
    for (PWTextRun run : runs) {
        run.start = std::max(run.start, at);
        const int end = std::min(run.start + std::max(run.length, 0), length);
        if (end <= run.start)
            continue;
        run.length = end - run.start;
        fitting.append(run);
        at = end;
    }
    return fitting;
}

namespace {
const QString kRunStartKey = QStringLiteral("start");
const QString kRunLengthKey = QStringLiteral("length");
const QString kRunFontKey = QStringLiteral("font");
const QString kRunColourKey = QStringLiteral("colour");
} // namespace

// Each run becomes a map with its font as QFont::toString. The colour is written as #AARRGGBB only
// when it is valid, so an invalid colour is simply absent.
QVariantList archivableRuns(const PWTextRuns& runs)
{
    QVariantList stored;
    for (const PWTextRun& run : runs) {
        QVariantMap entry{{kRunStartKey, run.start}, {kRunLengthKey, run.length}, {kRunFontKey, run.font.toString()}};
        if (run.colour.isValid())
            entry.insert(kRunColourKey, run.colour.name(QColor::HexArgb));
        stored.append(entry);
    }
    return stored;
}

// Entries are skipped when start or length is not an integer, when start is negative, when length
// is zero or negative, or when either exceeds INT_MAX. They are also skipped when the font is not
// a comma-holding string that QFont::fromString accepts. A size that is not positive and finite
// becomes 12 points.
PWTextRuns runsFromArchive(const QVariantList& stored)
{
    PWTextRuns runs;
    for (const QVariant& value : stored) {
        const QVariantMap entry = value.toMap();
        bool startOk = false;
        bool lengthOk = false;
        const qint64 start = entry.value(kRunStartKey).toLongLong(&startOk);
        const qint64 length = entry.value(kRunLengthKey).toLongLong(&lengthOk);
        // A font is stored as its description, a comma-separated list that begins with the family.
        const QVariant described = entry.value(kRunFontKey);
        QFont font;
        if (!startOk || !lengthOk || start < 0 || length <= 0 || start > INT_MAX || length > INT_MAX
            || described.typeId() != QMetaType::QString || !described.toString().contains(u',')
            || !font.fromString(described.toString()))
            continue;
        if (!(font.pointSizeF() > 0.0) || !std::isfinite(font.pointSizeF()))
            font.setPointSizeF(12.0);
        font.setPointSizeF(std::min(font.pointSizeF(), kMaxFontSize));
        QColor colour;
        if (entry.contains(kRunColourKey))
            colour = QColor::fromString(entry.value(kRunColourKey).toString());
        runs.append(PWTextRun{int(start), int(length), font, colour});
    }
    return runs;
}

// Works on a copy: start, length and colour stay, and each font is replaced by what `convert`
// answers.
PWTextRuns convertedRuns(const PWTextRuns& runs, const std::function<QFont(const QFont&)>& convert)
{
    PWTextRuns converted = runs;
    for (PWTextRun& run : converted)
        run.font = convert(run.font);
    return converted;
}

} // namespace pwtext
