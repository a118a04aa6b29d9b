/*
 * Parses CSS style sheets into rules and, for each element, works out which declarations apply.
 * addSheet strips comments, cuts the text into blocks, reads each comma-separated selector into
 * compounds joined by combinators with a specificity, then appends the rule and files it under one
 * key of its subject compound. declarationsFor gathers candidate rules from those keys, sorts them
 * by specificity and then by order, and matches each from the subject leftward through matchesAt
 * and matchesAlong. Matched rules, per-compound answers and sibling links are cached by element
 * address until forgetElements clears them, and step caps all matching work.
 */
#include "frameworks/penwork/svg/PWSVGStyleSheet.h"

#include "frameworks/penwork/svg/PWSVGElement.h"
#include "frameworks/penwork/svg/PWSVGValueParsing.h"

#include "platform/foundation/Log.h"

#include <QRegularExpression>
#include <QVarLengthArray>

#include <algorithm>

namespace {

QString withoutComments(const QString& css)
{
    QString out;
    out.reserve(css.size());
    qsizetype i = 0;
    while (i < css.size()) {
        if (css[i] == u'/' && i + 1 < css.size() && css[i + 1] == u'*') {
            const qsizetype end = css.indexOf(QStringLiteral("*/"), i + 2);
            if (end < 0)
                break;
            i = end + 2;
            continue;
        }
        out.append(css[i++]);
    }
    return out;
}

// Name characters for tags, classes, ids and pseudo-classes; escapes are not read.
bool isNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'-' || c == u'_';
}

} // namespace

// Reads one complex selector into compounds and combinators, adding to `specificity` as it goes: 1
// per tag, 100 per class, attribute test or :first-child, 10000 per id. For example, "g.a > #b"
// gives 1 + 100 + 10000 = 10101. Returns false on anything it cannot read.
bool PWSVGStyleSheet::parseSelector(const QString& text, Selector* selector)
{
    const QString s = text.trimmed();
    if (s.isEmpty())
        return false;
    qsizetype i = 0;
    auto readName = [&]() {
        const qsizetype start = i;
        while (i < s.size() && isNameChar(s[i]))
            ++i;
        return s.mid(start, i - start);
    };
    auto skipSpace = [&]() {
        bool skipped = false;
        while (i < s.size() && s[i].isSpace()) {
            ++i;
            skipped = true;
        }
        return skipped;
    };
    Compound compound;
    bool empty = true;
    while (i < s.size()) {
        const QChar c = s[i];
        // A '*' or tag is accepted only at the start of a compound, so ".x g" without a space is
        // rejected.
        if (c == u'*' && empty) {
            ++i;
            empty = false;
        } else if (isNameChar(c) && empty) {
            compound.tag = readName();
            selector->specificity += 1;
            empty = false;
        } else if (c == u'.' || c == u'#') {
            ++i;
            const QString name = readName();
            if (name.isEmpty())
                return false;
            if (c == u'.') {
                compound.classes.append(name);
                selector->specificity += 100;
            } else {
                // A second id in one compound rejects the whole selector.
                if (!compound.id.isEmpty())
                    return false;
                compound.id = name;
                selector->specificity += 10000;
            }
            empty = false;
        } else if (c == u'[') {
            // The test runs to the first ']' after '['. Without '=' only the attribute's presence
            // is tested, since op keeps its default.
            const qsizetype close = s.indexOf(u']', i);
            if (close < 0)
                return false;
            const QString inside = s.mid(i + 1, close - i - 1).trimmed();
            i = close + 1;
            AttributeTest test;
            const qsizetype equals = inside.indexOf(u'=');
            if (equals < 0) {
                test.name = inside;
            } else {
                test.op = u'=';
                qsizetype nameEnd = equals;
                // The character before '=' picks the operator, so "[a~=b]" gives op '~', name "a"
                // and value "b".
                if (equals > 0 && QStringLiteral("~|^$*").contains(inside[equals - 1])) {
                    test.op = inside[equals - 1];
                    nameEnd = equals - 1;
                }
                test.name = inside.left(nameEnd).trimmed();
                test.value = inside.mid(equals + 1).trimmed();
                if (test.value.size() >= 2 && (test.value.front() == u'"' || test.value.front() == u'\'')
                    && test.value.back() == test.value.front())
                    test.value = test.value.mid(1, test.value.size() - 2);
            }
            if (test.name.isEmpty())
                return false;
            compound.attributes.append(test);
            selector->specificity += 100;
            empty = false;
        } else if (c == u':') {
            ++i;
            if (readName() != u"first-child")
                return false; // other pseudo-classes depend on state the import has not
            compound.firstChild = true;
            selector->specificity += 100;
            empty = false;
        } else if (c.isSpace() || c == u'>' || c == u'+' || c == u'~') {
            skipSpace();
            QChar combinator = u' ';
            if (i < s.size() && (s[i] == u'>' || s[i] == u'+' || s[i] == u'~')) {
                combinator = s[i++];
                skipSpace();
            }
            if (empty || i >= s.size())
                return false;
            selector->compounds.append(compound);
            selector->combinators.append(combinator);
            compound = Compound();
            empty = true;
        } else {
            return false;
        }
    }
    // The subject is appended here, so at most 32 compounds are accepted.
    if (empty || selector->compounds.size() >= 32)
        return false;
    selector->compounds.append(compound);
    return true;
}

// Reads prelude{body} blocks until kMaxRules rules are held. For example, "a, b{fill:red}" gives
// two rules that share one set of declarations and have consecutive orders.
void PWSVGStyleSheet::addSheet(const QString& sheet)
{
    const QString css = withoutComments(sheet);
    qsizetype i = 0;
    while (i < css.size() && m_rules.size() < kMaxRules) {
        const qsizetype open = css.indexOf(u'{', i);
        if (open < 0)
            break;
        const QString prelude = css.mid(i, open - i).trimmed();
        // The block ends at its matching brace; at-rules may nest blocks.
        int level = 1;
        qsizetype j = open + 1;
        while (j < css.size() && level > 0) {
            if (css[j] == u'{')
                ++level;
            else if (css[j] == u'}')
                --level;
            ++j;
        }
        // j is one past the matching '}', so the body excludes both braces. The max keeps the
        // length from going negative when '{' is the last character.
        const QString body = css.mid(open + 1, std::max<qsizetype>(0, j - open - 2));
        i = j;
        QString selectors = prelude;
        if (prelude.startsWith(u'@')) {
            // Statement at-rules (@import, @charset) end with ';' before the block; what follows
            // the semicolon is a rule of its own. Block at-rules (@media) are left out whole.
            const qsizetype semicolon = prelude.lastIndexOf(u';');
            // "@import url(x.css); rect" leaves "rect" as the selector list, while "@media screen"
            // has no ';' and leaves nothing, so its block is skipped.
            selectors = semicolon < 0 ? QString() : prelude.mid(semicolon + 1).trimmed();
            if (selectors.startsWith(u'@'))
                selectors.clear();
        }
        QHash<QString, QString> important;
        const QHash<QString, QString> declarations = pwsvg::parseDeclarations(body, &important);
        if (selectors.isEmpty() || (declarations.isEmpty() && important.isEmpty()))
            continue;
        // Only selectors that parse count toward kMaxSelectorsPerRule; an unreadable one in the
        // list is dropped and the rest are kept.
        int kept = 0;
        for (const QString& part : selectors.split(u',')) {
            if (kept >= kMaxSelectorsPerRule || m_rules.size() >= kMaxRules)
                break;
            Rule rule;
            if (parseSelector(part, &rule.selector)) {
                ++kept;
                rule.declarations = declarations;
                rule.important = important;
                // Position in m_rules breaks specificity ties in declarationsFor, so the later
                // rule wins.
                rule.order = int(m_rules.size());
                // Records whether any rule needs sibling information, through :first-child, '+' or
                // '~'.
                for (const Compound& compound : rule.selector.compounds)
                    m_looksAtSiblings = m_looksAtSiblings || compound.firstChild;
                for (QChar combinator : rule.selector.combinators)
                    m_looksAtSiblings = m_looksAtSiblings || combinator == u'+' || combinator == u'~';
                m_rules.append(rule);
                index(int(m_rules.size()) - 1);
            }
        }
    }
}

// Each rule is filed under one key only: its subject's id if any, else its first class, else its
// tag, else the universal list. declarationsFor looks under every key an element has, so for
// example ".a.b" filed under "a" is still found for any element it can match.
void PWSVGStyleSheet::index(int ruleIndex)
{
    // By the subject (the last compound): every element it matches has what is indexed.
    const Compound& subject = m_rules[ruleIndex].selector.compounds.last();
    if (!subject.id.isEmpty())
        m_byId[subject.id].append(ruleIndex);
    else if (!subject.classes.isEmpty())
        m_byClass[subject.classes.first()].append(ruleIndex);
    else if (!subject.tag.isEmpty())
        m_byTag[subject.tag].append(ruleIndex);
    else
        m_universal.append(ruleIndex);
}

// Builds, once per parent, a map from each non-text child to the non-text child before it.
// m_siblingsIndexed marks the parent as done, so even a parent with one child is scanned only
// once. A first child has no entry and gets null.
const PWSVGElement* PWSVGStyleSheet::previousElementSibling(const PWSVGElement& element) const
{
    const PWSVGElement* parent = element.parent;
    if (!parent)
        return nullptr;
    if (!m_siblingsIndexed.contains(parent)) {
        m_siblingsIndexed.insert(parent);
        const PWSVGElement* previous = nullptr;
        for (const auto& child : parent->children) {
            if (!child || child->isText())
                continue;
            if (previous)
                m_previous.insert(child.get(), previous);
            previous = child.get();
        }
    }
    return m_previous.value(&element);
}

// m_steps is never reset by forgetElements, so the budget covers every match made over the sheet's
// life. Once it is spent, every step fails and no further rule matches, and the warning is logged
// only on the first failed step.
bool PWSVGStyleSheet::step() const
{
    if (++m_steps <= kMaxMatchSteps)
        return true;
    if (m_steps == kMaxMatchSteps + 1)
        pf::logWarning(QStringLiteral("SVG import: the style sheet's selectors take more than %1 steps to match; "
                                      "no further rule applies")
                           .arg(kMaxMatchSteps));
    return false;
}

// :first-child is tested last because it may build the parent's sibling map. Tags, ids, classes
// and values are compared case-sensitively.
bool PWSVGStyleSheet::matchesCompound(const Compound& compound, const PWSVGElement& element) const
{
    if (element.isText())
        return false;
    if (!compound.tag.isEmpty() && compound.tag != element.name)
        return false;
    if (!compound.id.isEmpty() && compound.id != element.attribute(QStringLiteral("id")))
        return false;
    for (const QString& cls : compound.classes)
        if (!element.classes.contains(cls))
            return false;
    for (const AttributeTest& test : compound.attributes) {
        const QString* value = element.attributes.find(test.name);
        if (!value)
            return false;
        bool ok = true;
        // The '~' test splits on spaces only. An empty value never matches '^', '$' or '*', while
        // '|' matches an exact value or that value followed by '-'.
        switch (test.op.unicode()) {
        case 0: break;
        case u'=': ok = *value == test.value; break;
        case u'~': ok = value->split(u' ', Qt::SkipEmptyParts).contains(test.value); break;
        case u'|': ok = *value == test.value || value->startsWith(test.value + u'-'); break;
        case u'^': ok = !test.value.isEmpty() && value->startsWith(test.value); break;
        case u'$': ok = !test.value.isEmpty() && value->endsWith(test.value); break;
        case u'*': ok = !test.value.isEmpty() && value->contains(test.value); break;
        default: ok = false;
        }
        if (!ok)
            return false;
    }
    if (compound.firstChild && previousElementSibling(element))
        return false;
    return true;
}

// Whether compound `index` matches `element` and every compound to its left matches along the
// combinators, walking leftward by recursion.
bool PWSVGStyleSheet::matchesAt(int rule, qsizetype index, const PWSVGElement& element) const
{
    const Selector& selector = m_rules[rule].selector;
    // The subject's answer is kept with the element's matched rules; the answers below it are
    // asked again by the element's descendants and later siblings.
    const bool kept = index < selector.compounds.size() - 1;
    const Answer key = answerKey(element, rule, index, MatchesHere);
    if (kept)
        if (const auto known = m_answers.constFind(key); known != m_answers.constEnd())
            return *known;
    // step() comes first, so once the budget is spent the answer is false without any matching.
    bool result = step() && matchesCompound(selector.compounds[index], element);
    if (result && index > 0) {
        const QChar combinator = selector.combinators[index - 1];
        // '>' needs the parent to match, '+' the immediately preceding sibling, '~' any earlier
        // sibling, and the descendant combinator any ancestor.
        if (combinator == u'>') {
            result = element.parent && matchesAt(rule, index - 1, *element.parent);
        } else if (combinator == u'+' || combinator == u'~') {
            const PWSVGElement* previous = previousElementSibling(element);
            result = previous
                && (combinator == u'+' ? matchesAt(rule, index - 1, *previous)
                                       : matchesAlong(rule, index - 1, *previous, MatchesAtOrBefore));
        } else {
            result = element.parent && matchesAlong(rule, index - 1, *element.parent, MatchesAtOrAbove);
        }
    }
    if (kept)
        m_answers.insert(key, result);
    return result;
}

// Whether compound `index` matches `start` or any element above it (ancestors) or before it
// (siblings). The question is part of the cache key, so these answers stay apart from MatchesHere
// ones. For example, from e3 up through e2 to e1 answered true, the walk collects e3 and e2; going
// back, both get true without calling matchesAt.
bool PWSVGStyleSheet::matchesAlong(int rule, qsizetype index, const PWSVGElement& start, Question question) const
{
    // Up the ancestors or back along the siblings to the first element answered already, then
    // each answered on the way back from there: every element is answered once per compound.
    QVarLengthArray<const PWSVGElement*, 64> unanswered;
    bool found = false;
    for (const PWSVGElement* e = &start; e; e = question == MatchesAtOrAbove ? e->parent : previousElementSibling(*e)) {
        if (const auto known = m_answers.constFind(answerKey(*e, rule, index, question));
            known != m_answers.constEnd()) {
            found = *known;
            break;
        }
        // An exhausted budget returns false and caches nothing for the elements still unanswered.
        if (!step())
            return false;
        unanswered.append(e);
    }
    // Farthest first: once one element matches, every nearer one also has a match at or beyond it.
    for (auto it = unanswered.rbegin(); it != unanswered.rend(); ++it) {
        found = found || matchesAt(rule, index, **it);
        m_answers.insert(answerKey(**it, rule, index, question), found);
    }
    return found;
}

// Clears the caches keyed by element address; the rules and the step count stay.
void PWSVGStyleSheet::forgetElements() const
{
    m_answers.clear();
    m_matched.clear();
    m_previous.clear();
    m_siblingsIndexed.clear();
}

// Merges the declarations of every matching rule in sort order, so for each property the highest
// specificity wins and, between equals, the latest rule. Important declarations are merged the
// same way into the caller's `important`, which is not cleared first.
QHash<QString, QString> PWSVGStyleSheet::declarationsFor(const PWSVGElement& element,
                                                         QHash<QString, QString>* important) const
{
    if (m_rules.isEmpty() || element.isText())
        return {};
    auto matched = m_matched.constFind(&element);
    if (matched == m_matched.constEnd()) {
        QList<int> candidates = m_universal;
        const QString id = element.attribute(QStringLiteral("id"));
        if (!id.isEmpty())
            candidates += m_byId.value(id);
        for (const QString& cls : element.classes)
            candidates += m_byClass.value(cls);
        candidates += m_byTag.value(element.name);
        std::sort(candidates.begin(), candidates.end(), [this](int a, int b) {
            const Rule& ra = m_rules[a];
            const Rule& rb = m_rules[b];
            if (ra.selector.specificity != rb.selector.specificity)
                return ra.selector.specificity < rb.selector.specificity;
            return ra.order < rb.order;
        });
        // Sorting by specificity and then by order, which is unique per rule, puts any duplicate
        // indices side by side for unique to remove, for example when an element lists the same
        // class twice.
        candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
        QList<int> rules;
        for (int index : candidates)
            if (matchesAt(index, m_rules[index].selector.compounds.size() - 1, element))
                rules.append(index);
        // Cached by element address until forgetElements.
        matched = m_matched.insert(&element, rules);
    }
    QHash<QString, QString> result;
    for (int index : *matched) {
        const Rule& rule = m_rules[index];
        for (auto it = rule.declarations.constBegin(); it != rule.declarations.constEnd(); ++it)
            result.insert(it.key(), it.value());
        if (important)
            for (auto it = rule.important.constBegin(); it != rule.important.constEnd(); ++it)
                important->insert(it.key(), it.value());
    }
    return result;
}
