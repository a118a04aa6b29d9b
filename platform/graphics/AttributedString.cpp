/*
 * Pairs a string with runs, each a length and an attribute map for that many consecutive
 * characters in order. The edits keep the run lengths summing to the string's length. Each
 * attribute edit clips its range, splits runs so both ends fall on run boundaries, changes the
 * runs in between, then coalesces. Coalescing drops empty runs and merges neighbours with equal
 * attributes.
 */
#include "platform/graphics/AttributedString.h"

#include "platform/foundation/Variant.h"

#include <algorithm>

namespace pf {

namespace {

// Equal only with the same keys and, for each key, values that isEqual accepts.
bool sameAttributes(const QVariantMap& a, const QVariantMap& b)
{
    if (a.size() != b.size())
        return false;
    for (auto it = a.constBegin(); it != a.constEnd(); ++it) {
        auto other = b.constFind(it.key());
        if (other == b.constEnd() || !isEqual(it.value(), other.value()))
            return false;
    }
    return true;
}

} // namespace

AttributedString::AttributedString(const QString& string, const QVariantMap& attributes) : m_string(string)
{
    if (!string.isEmpty())
        m_runs.append(Run{string.size(), attributes});
}

TextRange AttributedString::clipped(TextRange range) const
{
    // Clamps both ends into the string. For example, with length 10, {8, 5} becomes {8, 2}; a
    // negative length gives an empty range at the clamped start.
    const qsizetype start = std::clamp<qsizetype>(range.location, 0, length());
    const qsizetype end =
        std::clamp<qsizetype>(range.length < 0 ? start : range.location + range.length, start, length());
    return TextRange{start, end - start};
}

QVariantMap AttributedString::attributesAtIndex(qsizetype index, TextRange* effectiveRange) const
{
    qsizetype start = 0;
    for (const Run& run : m_runs) {
        if (index >= start && index < start + run.length) {
            if (effectiveRange)
                *effectiveRange = TextRange{start, run.length};
            return run.attributes;
        }
        start += run.length;
    }
    // An index outside every run, such as one in an empty string, gets no attributes and a
    // zero-length range at the clamped index.
    if (effectiveRange)
        *effectiveRange = TextRange{std::clamp<qsizetype>(index, 0, length()), 0};
    return {};
}

QVariant AttributedString::attributeAtIndex(const QString& name, qsizetype index) const
{
    return attributesAtIndex(index).value(name);
}

// Returns the index of the run that starts at `index`, splitting the run containing it if needed,
// or the run count when `index` is at or past the end. For example, with runs [5, 5] and index 7,
// run 1 becomes length 2, a run of 3 is inserted after it, and the call returns 2.
qsizetype AttributedString::splitAt(qsizetype index)
{
    qsizetype start = 0;
    for (qsizetype i = 0; i < m_runs.size(); ++i) {
        if (start == index)
            return i;
        const qsizetype length = m_runs[i].length;
        if (index < start + length) {
            Run tail{start + length - index, m_runs[i].attributes};
            m_runs[i].length = index - start;
            m_runs.insert(i + 1, tail);
            return i + 1;
        }
        start += length;
    }
    return m_runs.size();
}

void AttributedString::coalesce()
{
    QList<Run> merged;
    for (const Run& run : std::as_const(m_runs)) {
        if (run.length <= 0)
            continue;
        if (!merged.isEmpty() && sameAttributes(merged.last().attributes, run.attributes))
            merged.last().length += run.length;
        else
            merged.append(run);
    }
    m_runs = merged;
}

void AttributedString::setAttributes(const QVariantMap& attributes, TextRange range)
{
    range = clipped(range);
    if (range.length == 0)
        return;
    // Splitting at the start first is safe: the later split at the end only inserts after `first`,
    // so `first` keeps pointing at the same run.
    const qsizetype first = splitAt(range.location);
    const qsizetype last = splitAt(range.end());
    for (qsizetype i = first; i < last; ++i)
        m_runs[i].attributes = attributes;
    coalesce();
}

void AttributedString::addAttribute(const QString& name, const QVariant& value, TextRange range)
{
    addAttributes(QVariantMap{{name, value}}, range);
}

void AttributedString::addAttributes(const QVariantMap& attributes, TextRange range)
{
    range = clipped(range);
    if (range.length == 0)
        return;
    const qsizetype first = splitAt(range.location);
    const qsizetype last = splitAt(range.end());
    for (qsizetype i = first; i < last; ++i) {
        for (auto it = attributes.constBegin(); it != attributes.constEnd(); ++it)
            m_runs[i].attributes.insert(it.key(), it.value());
    }
    coalesce();
}

void AttributedString::removeAttribute(const QString& name, TextRange range)
{
    range = clipped(range);
    if (range.length == 0)
        return;
    const qsizetype first = splitAt(range.location);
    const qsizetype last = splitAt(range.end());
    for (qsizetype i = first; i < last; ++i)
        m_runs[i].attributes.remove(name);
    coalesce();
}

void AttributedString::replaceCharacters(TextRange range, const QString& string)
{
    range = clipped(range);
    // An insertion at a point past the start takes the attributes of the character before it. A
    // replacement, or an insertion at 0, takes those of the first character replaced.
    const QVariantMap inherited = range.length > 0 || range.location == 0 ? attributesAtIndex(range.location)
                                                                          : attributesAtIndex(range.location - 1);
    const qsizetype first = splitAt(range.location);
    const qsizetype last = splitAt(range.end());
    // An empty range gives first == last and removes nothing.
    m_runs.remove(first, last - first);
    if (!string.isEmpty())
        m_runs.insert(first, Run{string.size(), inherited});
    m_string.replace(range.location, range.length, string);
    coalesce();
}

void AttributedString::append(const AttributedString& other)
{
    m_string += other.m_string;
    // Coalescing merges the two runs meeting at the join when their attributes match.
    m_runs += other.m_runs;
    coalesce();
}

AttributedString AttributedString::substring(TextRange range) const
{
    range = clipped(range);
    AttributedString copy = *this;
    // Cuts the tail first, so that the head's offsets still hold. For example, length 10 and {2,
    // 3} removes {5, 5}, then {0, 2}.
    copy.replaceCharacters(TextRange{range.end(), length() - range.end()}, QString());
    copy.replaceCharacters(TextRange{0, range.location}, QString());
    return copy;
}

bool AttributedString::operator==(const AttributedString& other) const
{
    // Compares run by run. Since every edit coalesces, the same text and attributes give the same
    // runs.
    if (m_string != other.m_string || m_runs.size() != other.m_runs.size())
        return false;
    for (qsizetype i = 0; i < m_runs.size(); ++i) {
        if (m_runs[i].length != other.m_runs[i].length
            || !sameAttributes(m_runs[i].attributes, other.m_runs[i].attributes))
            return false;
    }
    return true;
}

} // namespace pf
