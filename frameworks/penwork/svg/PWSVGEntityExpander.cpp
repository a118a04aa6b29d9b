#include "frameworks/penwork/svg/PWSVGEntityExpander.h"

#include <QByteArrayView>
#include <QHash>
#include <QList>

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
// entities declared with a value that holds markup; the first declaration of a name binds.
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
            QByteArray markup;
            if (quote == '"' || quote == '\'') {
                scanner.skip(1);
                const qsizetype start = scanner.pos();
                scanner.skipPast(QByteArrayView(&quote, 1));
                // Past the closing quote; an unclosed value is left to the XML reader to refuse.
                const QByteArrayView value =
                    scanner.text().sliced(start, std::max<qsizetype>(0, scanner.pos() - 1 - start));
                if (value.contains('<'))
                    markup = value.toByteArray();
            }
            if (!name.isEmpty() && !entities.contains(name))
                entities.insert(name, markup);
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
    // character data (not in tags, comments, CDATA sections or processing instructions).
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

    // At '&': writes out a markup entity's value and moves past the reference; false (the
    // scanner where it was) for any other reference.
    bool expandReference(Scanner& scanner, QByteArray& out, QList<QByteArray>& open)
    {
        Scanner probe = scanner;
        probe.skip(1);
        const QByteArray name = probe.name().toByteArray();
        if (name.isEmpty() || probe.peek() != ';')
            return false;
        const auto found = m_entities.constFind(name);
        if (found == m_entities.constEnd() || found->isEmpty())
            return false;
        if (open.contains(name) || open.size() >= PWSVGEntityExpander::kMaxDepth) {
            m_failed = true;
            return false;
        }
        m_budget -= found->size();
        if (m_budget < 0) {
            m_failed = true;
            return false;
        }
        open.append(name);
        const bool ok = append(*found, out, open);
        open.removeLast();
        if (!ok) {
            m_failed = true;
            return false;
        }
        probe.skip(1);
        scanner = probe;
        return true;
    }

    const Entities& m_entities;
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
    return out;
}
