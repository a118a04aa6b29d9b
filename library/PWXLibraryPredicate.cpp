/*
 * Decides whether a library item meets a list of comparisons joined as any, all or none of them,
 * and turns such a predicate into readable text and into and out of a keyed archive. The factory
 * functions build one-comparison predicates. evaluateWithItem asks the item for each compared
 * key's value and passes it to matches, which folds text for the substring and wildcard operators
 * and uses order for equality and ranges. encodeWithCoder stores the compound as a number and each
 * comparison as a map under short keys. initWithCoder rebuilds them and drops any entry whose key
 * is empty or whose operator is out of range.
 */
#include "library/PWXLibraryPredicate.h"

#include "library/PWXLibraryItem.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"
#include "platform/foundation/Variant.h"

#include <QDateTime>

namespace {

// These strings are the names under which archives store their data, so renaming any of them
// leaves predicates already saved under the old name unreadable.
const QString kCompoundKey = QStringLiteral("PWXPredicate_compound");
const QString kComparisonsKey = QStringLiteral("PWXPredicate_comparisons");
const QString kKeyKey = QStringLiteral("key");
const QString kOperatorKey = QStringLiteral("op");
const QString kValueKey = QStringLiteral("value");
const QString kDiacriticKey = QStringLiteral("cd");

} // namespace

// The class registers the coding protocol, which encodeWithCoder and initWithCoder below carry
// out, so keyed archives can hold it.
PF_DEFINE_CLASS(PWXLibraryPredicate, pf::Object)
{
    b.protocol(pf::kCodingProtocol);
}

pf::Ref<PWXLibraryPredicate> PWXLibraryPredicate::comparison(const QString& key, Operator op, const QVariant& value)
{
    // With a single comparison, Or and And give the same result, so Or is only the neutral choice.
    return std::make_shared<PWXLibraryPredicate>(Compound::Or, QList<Comparison>{{key, op, value}});
}

pf::Ref<PWXLibraryPredicate> PWXLibraryPredicate::nameSearch(const QString& text, Operator op)
{
    if (text.isEmpty())
        return nullptr;
    // Any other operator is turned into Contains; for example, Equal or Greater becomes a
    // substring search of the name.
    if (op != Operator::BeginsWith && op != Operator::EndsWith && op != Operator::Like)
        op = Operator::Contains;
    Comparison comparison{QStringLiteral("name"), op, text};
    comparison.diacriticInsensitive = true;
    return std::make_shared<PWXLibraryPredicate>(Compound::Or, QList<Comparison>{comparison});
}

QString PWXLibraryPredicate::foldedText(const QString& text, bool diacriticInsensitive)
{
    if (!diacriticInsensitive)
        return text.toCaseFolded();
    // Decomposed, a letter with an accent is the letter followed by its combining marks: drop
    // the marks and what is left compares as the plain letter.
    const QString decomposed = text.normalized(QString::NormalizationForm_KD);
    QString folded;
    folded.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        const QChar::Category category = c.category();
        if (category == QChar::Mark_NonSpacing || category == QChar::Mark_SpacingCombining
            || category == QChar::Mark_Enclosing)
            continue;
        folded.append(c);
    }
    return folded.toCaseFolded();
}

bool PWXLibraryPredicate::matchesWildcardPattern(const QString& text, const QString& pattern)
{
    // Iterative matching with one remembered star: linear in practice, never recursive, so a
    // hostile pattern of many stars cannot exhaust the stack.
    qsizetype t = 0, p = 0, starP = -1, starT = 0;
    // starP is the last star seen and starT is the text position that star is currently taken to
    // cover up to. On a mismatch, the star absorbs one more text character and matching resumes
    // just after the star. Trace for "abc" against "a*c": "a" matches; the star sets starP to 1
    // and starT to 1; "c" fails against "b", so t becomes 2; "c" matches "c"; the pattern is then
    // used up, so the result is true.
    const qsizetype tn = text.size(), pn = pattern.size();
    while (t < tn) {
        if (p < pn) {
            QChar pc = pattern[p];
            if (pc == QLatin1Char('*')) {
                starP = p++;
                starT = t;
                continue;
            }
            qsizetype step = 1;
            bool any = pc == QLatin1Char('?');
            // A backslash escapes the next pattern character, which then compares literally even
            // if it is "*" or "?". A backslash at the very end of the pattern has nothing to
            // escape and is compared as a plain backslash.
            if (pc == QLatin1Char('\\') && p + 1 < pn) {
                pc = pattern[p + 1];
                step = 2;
                any = false;
            }
            if (any || pc == text[t]) {
                p += step;
                ++t;
                continue;
            }
        }
        if (starP < 0)
            return false;
        p = starP + 1;
        t = ++starT;
    }
    // Once the text is used up, only trailing stars can still match the empty rest, so "ab*"
    // matches "ab" but "ab?" does not.
    while (p < pn && pattern[p] == QLatin1Char('*'))
        ++p;
    return p == pn;
}

bool PWXLibraryPredicate::isEqualToPredicate(const PWXLibraryPredicate& other) const
{
    // Comparison's defaulted == compares key, operator, value and the diacritic flag, and the
    // comparisons must also be in the same order.
    return m_compound == other.m_compound && m_comparisons == other.m_comparisons;
}

QStringList PWXLibraryPredicate::keys()
{
    // The editor offers keys in this order in each row's key pop-up, and it replaces any key not
    // in this list with "name".
    return {QStringLiteral("name"),
            QStringLiteral("classCode"),
            QStringLiteral("kind"),
            QStringLiteral("uniqueKey"),
            QStringLiteral("userDescription"),
            QStringLiteral("locked"),
            QStringLiteral("creationDate"),
            QStringLiteral("lastModificationDate"),
            QStringLiteral("createdBy")};
}

namespace {

// Negative, zero or positive; dates and numbers by value, anything else as text.
int order(const QVariant& actual, const QVariant& wanted)
{
    // Dates come first, and when the wanted value is not a date it is parsed from ISO text.
    if (actual.typeId() == QMetaType::QDateTime) {
        const QDateTime left = actual.toDateTime();
        const QDateTime right = wanted.typeId() == QMetaType::QDateTime
            ? wanted.toDateTime()
            : QDateTime::fromString(wanted.toString(), Qt::ISODate);
        return left < right ? -1 : (right < left ? 1 : 0);
    }
    // A numeric actual value compares by number only when the wanted value converts to a double.
    // For example, 10 against "9" gives 1, whereas as text "10" sorts before "9". If the wanted
    // value does not convert, both sides are compared as case-sensitive text.
    if (pf::isNumber(actual)) {
        bool ok = false;
        const double right = wanted.toDouble(&ok);
        const double left = actual.toDouble();
        if (ok)
            return left < right ? -1 : (left > right ? 1 : 0);
    }
    return actual.toString().compare(wanted.toString(), Qt::CaseSensitive);
}

bool matches(const PWXLibraryPredicate::Comparison& comparison, const QVariant& actual)
{
    using Op = PWXLibraryPredicate::Operator;
    // Only the four text operators fold both sides, so for them case is ignored, and accents too
    // when the comparison is marked. Equal and the ordering operators go through order on the raw
    // values, which stays case-sensitive even when the diacritic flag is set.
    const bool folding = comparison.op == Op::Contains || comparison.op == Op::BeginsWith
        || comparison.op == Op::EndsWith || comparison.op == Op::Like;
    const QString text =
        folding ? PWXLibraryPredicate::foldedText(actual.toString(), comparison.diacriticInsensitive) : QString();
    const QString wanted = folding
        ? PWXLibraryPredicate::foldedText(comparison.value.toString(), comparison.diacriticInsensitive)
        : QString();
    switch (comparison.op) {
    case Op::Contains: return text.contains(wanted);
    case Op::BeginsWith: return text.startsWith(wanted);
    case Op::EndsWith: return text.endsWith(wanted);
    case Op::Like: return PWXLibraryPredicate::matchesWildcardPattern(text, wanted);
    case Op::Equal: return order(actual, comparison.value) == 0;
    case Op::NotEqual: return order(actual, comparison.value) != 0;
    case Op::Less: return order(actual, comparison.value) < 0;
    case Op::LessOrEqual: return order(actual, comparison.value) <= 0;
    case Op::Greater: return order(actual, comparison.value) > 0;
    case Op::GreaterOrEqual: return order(actual, comparison.value) >= 0;
    }
    return false;
}

QString operatorText(PWXLibraryPredicate::Operator op)
{
    using Op = PWXLibraryPredicate::Operator;
    switch (op) {
    case Op::Equal: return QStringLiteral("==");
    case Op::Contains: return QStringLiteral("CONTAINS");
    case Op::NotEqual: return QStringLiteral("!=");
    case Op::BeginsWith: return QStringLiteral("BEGINSWITH");
    case Op::EndsWith: return QStringLiteral("ENDSWITH");
    case Op::Less: return QStringLiteral("<");
    case Op::LessOrEqual: return QStringLiteral("<=");
    case Op::Greater: return QStringLiteral(">");
    case Op::GreaterOrEqual: return QStringLiteral(">=");
    case Op::Like: return QStringLiteral("LIKE");
    }
    return QString();
}

} // namespace

bool PWXLibraryPredicate::evaluateWithItem(const PWXLibraryItem& item) const
{
    // A predicate with no comparisons matches no item, whatever its compound.
    if (m_comparisons.isEmpty())
        return false;
    for (const Comparison& comparison : m_comparisons) {
        const bool match = matches(comparison, item.predicateValueForKey(comparison.key));
        // Each compound stops at the first comparison that settles it: Or at the first match, Not
        // (none) at the first match, And at the first miss. When the loop runs to the end, Or has
        // found no match and fails, while And and Not succeed.
        if (match && m_compound == Compound::Or)
            return true;
        if (match && m_compound == Compound::Not)
            return false;
        if (!match && m_compound == Compound::And)
            return false;
    }
    return m_compound != Compound::Or;
}

QString PWXLibraryPredicate::predicateFormat() const
{
    QStringList parts;
    for (const Comparison& comparison : m_comparisons) {
        QString value = comparison.value.toString();
        // Only string values are quoted. Backslashes are doubled before quotes are escaped,
        // because the backslashes added for quotes would otherwise be doubled as well; for
        // example, a"b becomes "a\"b". Numbers, dates and flags are written unquoted through
        // toString.
        if (comparison.value.typeId() == QMetaType::QString) {
            value.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
            value.replace(QLatin1Char('"'), QStringLiteral("\\\""));
            value = QLatin1Char('"') + value + QLatin1Char('"');
        }
        QString op = operatorText(comparison.op);
        if (comparison.diacriticInsensitive)
            op += QStringLiteral("[cd]");
        parts.append(QStringLiteral("%1 %2 %3").arg(comparison.key, op, value));
    }
    // For Not, the comparisons are written as a negated OR group, for example NOT (name CONTAINS
    // "a" OR locked == true), which matches what evaluateWithItem treats as none.
    if (m_compound == Compound::Not)
        return QStringLiteral("NOT (%1)").arg(parts.join(QStringLiteral(" OR ")));
    return parts.join(m_compound == Compound::Or ? QStringLiteral(" OR ") : QStringLiteral(" AND "));
}

QByteArray PWXLibraryPredicate::archivedData() const
{
    // The const method gets a pointer to a const object from ref, and the cast removes const for
    // the archiver's parameter.
    return pf::KeyedArchiver::archivedData(std::const_pointer_cast<PWXLibraryPredicate>(ref<PWXLibraryPredicate>()));
}

pf::Ref<PWXLibraryPredicate> PWXLibraryPredicate::predicateWithArchivedData(const QByteArray& data)
{
    // Empty data gives null without reaching the unarchiver.
    if (data.isEmpty())
        return nullptr;
    return pf::KeyedUnarchiver::unarchiveObjectOfClass<PWXLibraryPredicate>(data);
}

void PWXLibraryPredicate::encodeWithCoder(pf::KeyedArchiver& coder) const
{
    coder.encodeInt32(int(m_compound), kCompoundKey);
    QVariantList list;
    for (const Comparison& comparison : m_comparisons) {
        QVariantMap entry{{kKeyKey, comparison.key}, {kOperatorKey, int(comparison.op)}, {kValueKey, comparison.value}};
        // The diacritic entry is written only when it is true; on reading, an absent entry
        // converts to false, so both forms decode the same way.
        if (comparison.diacriticInsensitive)
            entry.insert(kDiacriticKey, true);
        list.append(entry);
    }
    coder.encodePropertyListValue(list, kComparisonsKey);
}

void PWXLibraryPredicate::initWithCoder(pf::KeyedUnarchiver& coder)
{
    const int compound = coder.decodeInt32(kCompoundKey);
    // Any stored number other than 1 or 2, including a missing one, decodes as Or.
    m_compound = compound == 1 ? Compound::And : (compound == 2 ? Compound::Not : Compound::Or);
    // Clearing first makes decoding replace any existing comparisons rather than add to them.
    m_comparisons.clear();
    for (const QVariant& entry : coder.decodePropertyListValue(kComparisonsKey).toList()) {
        const QVariantMap map = entry.toMap();
        const QString key = map.value(kKeyKey).toString();
        // Entries without a key are skipped, so a damaged entry cannot produce a comparison
        // against an empty key.
        if (key.isEmpty())
            continue;
        const int op = map.value(kOperatorKey).toInt();
        if (op < int(Operator::Equal) || op > int(Operator::Like))
            continue; // an operator this program does not know matches nothing rather than anything
        Comparison comparison{key, Operator(op), map.value(kValueKey)};
        comparison.diacriticInsensitive = map.value(kDiacriticKey).toBool();
        m_comparisons.append(comparison);
    }
}
