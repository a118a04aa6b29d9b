#pragma once

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

struct PWSVGElement;

// The rules of the document's <style> elements (text/css). Selectors: an element name,
// ".class", "#id", "*", attribute tests ("[x]", "[fill=red]", "~=", "|=", "^=", "$=", "*="),
// ":first-child", compounds of them such as "rect.warning", and compounds joined by the
// descendant, child (">"), next-sibling ("+") and sibling ("~") combinators. Rules with other
// pseudo-classes are left out, as are at-rules (an @import is never followed).
class PWSVGStyleSheet {
public:
    // Selectors kept in all, and of one rule's list: a rule of many thousand selectors keeps
    // a share, and the rules after it still apply.
    static constexpr int kMaxRules = 10000;
    static constexpr int kMaxSelectorsPerRule = 1000;
    // The compounds all selectors together may test to match the document's elements. Each
    // answer (does this part of a selector match here, at an ancestor, at an earlier sibling)
    // is worked out once per element; past the bound no further rule matches, and that is
    // said once.
    static constexpr qint64 kMaxMatchSteps = 4'000'000;

    // Adds the rules of one sheet, after those added before.
    void addSheet(const QString& css);
    bool isEmpty() const { return m_rules.isEmpty(); }
    // Whether a rule looks at an element's siblings (":first-child", "+", "~"): the elements
    // before one must then stay to be matched.
    bool looksAtSiblings() const { return m_looksAtSiblings; }

    // The declarations that apply to `element`, in cascade order: a later or more specific rule
    // overrides. Those marked "!important" go into `important` (they win over the style
    // attribute's ordinary ones).
    QHash<QString, QString> declarationsFor(const PWSVGElement& element, QHash<QString, QString>* important) const;

    // Forgets what was worked out for elements, before elements are let go.
    void forgetElements() const;
    // The compounds tested so far.
    qint64 matchSteps() const { return m_steps; }

private:
    struct AttributeTest {
        QString name;
        QChar op; // 0 for presence, '=' or the first character of ~= |= ^= $= *=
        QString value;
    };
    // One compound: what a single element must be.
    struct Compound {
        QString tag; // empty for any
        QString id;
        QStringList classes;
        QList<AttributeTest> attributes;
        bool firstChild = false;
    };
    // Compounds left to right; combinators[i] joins compounds[i] and compounds[i + 1].
    struct Selector {
        QList<Compound> compounds;
        QList<QChar> combinators;
        int specificity = 0;
    };
    struct Rule {
        Selector selector;
        QHash<QString, QString> declarations;
        QHash<QString, QString> important;
        int order = 0;
    };
    // What is asked of an element for one compound of one rule: whether it matches there
    // (with the compounds before it), or at the element or one of its ancestors, or at the
    // element or one of the siblings before it.
    enum Question : quint32 { MatchesHere = 0, MatchesAtOrAbove = 1, MatchesAtOrBefore = 2 };
    struct Answer {
        const PWSVGElement* element;
        quint32 question;
        bool operator==(const Answer& other) const { return element == other.element && question == other.question; }
        friend size_t qHash(const Answer& key, size_t seed = 0) { return qHashMulti(seed, key.element, key.question); }
    };
    static Answer answerKey(const PWSVGElement& element, int rule, qsizetype compound, Question question)
    {
        return Answer{&element, (quint32(rule) << 7) | (quint32(compound) << 2) | question};
    }
    static bool parseSelector(const QString& text, Selector* selector);
    bool matchesAt(int rule, qsizetype compound, const PWSVGElement& element) const;
    bool matchesAlong(int rule, qsizetype compound, const PWSVGElement& start, Question question) const;
    bool matchesCompound(const Compound& compound, const PWSVGElement& element) const;
    const PWSVGElement* previousElementSibling(const PWSVGElement& element) const;
    // Takes one step from the bound; false once it is spent.
    bool step() const;
    void index(int ruleIndex);

    QList<Rule> m_rules;
    // Rules by the part of their selector every match must have, so that matching an element
    // looks only at rules that can apply.
    QHash<QString, QList<int>> m_byId;
    QHash<QString, QList<int>> m_byClass;
    QHash<QString, QList<int>> m_byTag;
    QList<int> m_universal;
    bool m_looksAtSiblings = false;

    // Answers worked out, the rules that match each element in cascade order, and each
    // element's previous element sibling (found for all children of a parent at once).
    mutable QHash<Answer, bool> m_answers;
    mutable QHash<const PWSVGElement*, QList<int>> m_matched;
    mutable QHash<const PWSVGElement*, const PWSVGElement*> m_previous;
    mutable QSet<const PWSVGElement*> m_siblingsIndexed;
    mutable qint64 m_steps = 0;
};
