#include "frameworks/penwork/svg/PWSVGEntityExpander.h"

#include <QByteArrayView>
#include <QHash>
#include <QList>

#include <limits>

namespace {

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool isNameChar(char c)
{
    const auto u = static_cast<unsigned char>(c);
    return u >= 0x80 || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'
        || c == '-' || c == '.' || c == ':';
}

class Scanner {
public:
    explicit Scanner(QByteArrayView text) : m_text(text) { }

    bool atEnd() const { return m_pos >= m_text.size(); }
    qsizetype pos() const { return m_pos; }
    char peek() const { return atEnd() ? '\0' : m_text[m_pos]; }
    bool startsWith(QByteArrayView prefix) const { return m_text.sliced(m_pos).startsWith(prefix); }
    void skip(qsizetype n) { m_pos = std::min(m_pos + n, m_text.size()); }
    void skipSpace()
    {
        while (!atEnd() && isSpace(m_text[m_pos]))
            ++m_pos;
    }
    // Moves past the next `end`, or to the end of the text.
    void skipPast(QByteArrayView end)
    {
        const qsizetype found = m_text.indexOf(end, m_pos);
        m_pos = found < 0 ? m_text.size() : found + end.size();
    }
    // Moves past the '>' that closes a declaration or tag, stepping over quoted text in it.
    void skipDeclaration()
    {
        char quote = '\0';
        while (!atEnd()) {
            const char c = m_text[m_pos++];
            if (quote) {
                if (c == quote)
                    quote = '\0';
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '>') {
                return;
            }
        }
    }
    QByteArrayView text() const { return m_text; }
    QByteArrayView name()
    {
        const qsizetype start = m_pos;
        while (!atEnd() && isNameChar(m_text[m_pos]))
            ++m_pos;
        return m_text.sliced(start, m_pos - start);
    }

private:
    QByteArrayView m_text;
    qsizetype m_pos = 0;
};

using Entities = QHash<QByteArray, QByteArray>;

// Reads the internal subset of a DOCTYPE (the scanner just past its '['), keeping the general
// entities declared with a value; the first declaration of a name binds. An external entity
// binds its name with no value.
void readInternalSubset(Scanner& scanner, Entities& entities)
{
    while (!scanner.atEnd()) {
        scanner.skipSpace();
        if (scanner.peek() == ']') {
            scanner.skip(1);
            return;
        }
        if (scanner.startsWith("<!--")) {
            scanner.skipPast("-->");
        } else if (scanner.startsWith("<?")) {
            scanner.skipPast("?>");
        } else if (scanner.startsWith("<!ENTITY")) {
            scanner.skip(8);
            scanner.skipSpace();
            if (scanner.peek() == '%') { // a parameter entity: only the subset uses it
                scanner.skipDeclaration();
                continue;
            }
            const QByteArray name = scanner.name().toByteArray();
            scanner.skipSpace();
            const char quote = scanner.peek();
            // An external entity (SYSTEM or PUBLIC) binds its name too, with nothing to write out.
            QByteArray value;
            if (quote == '"' || quote == '\'') {
                scanner.skip(1);
                const qsizetype start = scanner.pos();
                scanner.skipPast(QByteArrayView(&quote, 1));
                // Past the closing quote; an unclosed value is left to the XML reader to refuse.
                value = scanner.text().sliced(start, std::max<qsizetype>(0, scanner.pos() - 1 - start)).toByteArray();
            }
            if (!name.isEmpty() && !entities.contains(name))
                entities.insert(name, value);
            scanner.skipDeclaration();
        } else if (scanner.peek() == '%') {
            scanner.skipPast(";");
        } else if (scanner.peek() == '<') {
            scanner.skipDeclaration();
        } else {
            scanner.skip(1);
        }
    }
}

class Expansion {
public:
    Expansion(const Entities& entities, qsizetype budget) : m_entities(entities), m_budget(budget) { }

    // Appends `content` to `out`, writing out the references to markup entities in its
    // character data (not in tags, comments, CDATA sections or processing instructions). The
    // references to entities of plain text stay for the XML reader to expand, in character
    // data and in attribute values alike; what they will add is taken from the same budget.
    bool append(QByteArrayView content, QByteArray& out, QList<QByteArray>& open)
    {
        Scanner scanner(content);
        while (!scanner.atEnd()) {
            const qsizetype from = scanner.pos();
            if (scanner.startsWith("<!--")) {
                scanner.skipPast("-->");
            } else if (scanner.startsWith("<![CDATA[")) {
                scanner.skipPast("]]>");
            } else if (scanner.startsWith("<?")) {
                scanner.skipPast("?>");
            } else if (scanner.peek() == '<') {
                scanner.skipDeclaration();
                if (!spendReferencesIn(content.sliced(from, scanner.pos() - from), open))
                    return false;
            } else if (scanner.peek() == '&') {
                if (expandReference(scanner, out, open))
                    continue;
                if (m_failed)
                    return false;
                scanner.skip(1);
            } else {
                scanner.skip(nextSpecial(content, from) - from);
            }
            out.append(content.sliced(from, scanner.pos() - from));
        }
        return !m_failed;
    }

private:
    static qsizetype nextSpecial(QByteArrayView content, qsizetype from)
    {
        qsizetype i = from;
        while (i < content.size() && content[i] != '<' && content[i] != '&')
            ++i;
        return i;
    }

    // The entity a reference at `scanner` ('&') names, with the scanner moved past its ';';
    // empty (the scanner where it was) for no reference to a declared entity.
    QByteArray referenceAt(Scanner& scanner) const
    {
        Scanner probe = scanner;
        probe.skip(1);
        const QByteArray name = probe.name().toByteArray();
        if (name.isEmpty() || probe.peek() != ';' || !m_entities.contains(name))
            return {};
        probe.skip(1);
        scanner = probe;
        return name;
    }

    // Takes from the budget what the references in `text` (a tag or an entity's value) add.
    bool spendReferencesIn(QByteArrayView text, QList<QByteArray>& open)
    {
        for (qsizetype at = text.indexOf('&'); at >= 0; at = text.indexOf('&', at + 1)) {
            Scanner scanner(text.sliced(at));
            const QByteArray name = referenceAt(scanner);
            if (!name.isEmpty() && !spend(expandedSize(name, open)))
                return false;
        }
        return !m_failed;
    }

    bool spend(qsizetype characters)
    {
        m_budget -= characters;
        if (m_budget < 0)
            m_failed = true;
        return !m_failed;
    }

    // The characters the reader makes of the entity `name`, its own references expanded;
    // fails the expansion for one that refers to itself or nests too deep.
    qsizetype expandedSize(const QByteArray& name, QList<QByteArray>& open)
    {
        if (const auto known = m_sizes.constFind(name); known != m_sizes.constEnd())
            return *known;
        if (open.contains(name) || open.size() >= PWSVGEntityExpander::kMaxDepth) {
            m_failed = true;
            return 0;
        }
        const QByteArray& value = m_entities[name];
        qsizetype size = value.size();
        open.append(name);
        for (qsizetype at = value.indexOf('&'); at >= 0 && !m_failed; at = value.indexOf('&', at + 1)) {
            Scanner scanner(QByteArrayView(value).sliced(at));
            const QByteArray inner = referenceAt(scanner);
            if (!inner.isEmpty())
                size = std::min<qsizetype>(size - (inner.size() + 2) + expandedSize(inner, open),
                                           std::numeric_limits<int>::max());
        }
        open.removeLast();
        m_sizes.insert(name, size);
        return size;
    }

    // At '&': writes out a markup entity's value and moves past the reference; false (the
    // scanner where it was) for any other reference, whose expansion is taken from the budget.
    bool expandReference(Scanner& scanner, QByteArray& out, QList<QByteArray>& open)
    {
        Scanner probe = scanner;
        const QByteArray name = referenceAt(probe);
        if (name.isEmpty())
            return false;
        const QByteArray& value = m_entities[name];
        if (!value.contains('<')) {
            spend(expandedSize(name, open));
            return false;
        }
        if (open.contains(name) || open.size() >= PWSVGEntityExpander::kMaxDepth) {
            m_failed = true;
            return false;
        }
        if (!spend(value.size()))
            return false;
        open.append(name);
        const bool ok = append(value, out, open);
        open.removeLast();
        if (!ok) {
            m_failed = true;
            return false;
        }
        scanner = probe;
        return true;
    }

    const Entities& m_entities;
    QHash<QByteArray, qsizetype> m_sizes;
    qsizetype m_budget;
    bool m_failed = false;
};

} // namespace

std::optional<QByteArray> PWSVGEntityExpander::expand(const QByteArray& data)
{
    // Only encodings that write markup in ASCII bytes are looked into; UTF-16 and UTF-32 begin
    // with a byte order mark or a zero byte.
    if (data.size() < 4 || data[0] == '\0' || data[1] == '\0' || data.startsWith("\xFE\xFF")
        || data.startsWith("\xFF\xFE"))
        return data;
    Scanner scanner(data);
    if (scanner.startsWith("\xEF\xBB\xBF"))
        scanner.skip(3);
    // The prolog: the XML declaration, comments and processing instructions, then the DOCTYPE.
    while (!scanner.atEnd()) {
        scanner.skipSpace();
        if (scanner.startsWith("<?"))
            scanner.skipPast("?>");
        else if (scanner.startsWith("<!--"))
            scanner.skipPast("-->");
        else
            break;
    }
    if (!scanner.startsWith("<!DOCTYPE"))
        return data;
    scanner.skip(9);
    char quote = '\0';
    while (!scanner.atEnd() && (quote || (scanner.peek() != '[' && scanner.peek() != '>'))) {
        const char c = scanner.peek();
        if (quote && c == quote)
            quote = '\0';
        else if (!quote && (c == '"' || c == '\''))
            quote = c;
        scanner.skip(1);
    }
    if (scanner.peek() != '[')
        return data;
    scanner.skip(1);
    Entities entities;
    readInternalSubset(scanner, entities);
    const bool writesMarkup =
        std::any_of(entities.cbegin(), entities.cend(), [](const QByteArray& value) { return value.contains('<'); });
    if (std::none_of(entities.cbegin(), entities.cend(), [](const QByteArray& value) { return !value.isEmpty(); }))
        return data;
    scanner.skipDeclaration();
    const qsizetype bodyStart = scanner.pos();

    QByteArray out;
    out.reserve(data.size());
    out.append(QByteArrayView(data).first(bodyStart));
    Expansion expansion(entities, kMaxAddedBytes);
    QList<QByteArray> open;
    if (!expansion.append(QByteArrayView(data).sliced(bodyStart), out, open))
        return std::nullopt;
    return writesMarkup ? out : data;
}
