#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <QXmlStreamReader>

#include <span>
#include <utility>
#include <vector>

// Reads the plain XML most SVG files are written in straight from its UTF-8 bytes, token by
// token as QXmlStreamReader reads it and with the same answers: elements, attributes, character
// data and comments, namespaces, and an XML declaration of version 1.0 in UTF-8. It stops with an
// error at anything beyond that (entity and character references, CDATA, a document type,
// processing instructions, names outside ASCII, characters that are rarely written) as at
// anything that is not well-formed; the document is then read by QXmlStreamReader, which reads
// all of XML and words the errors. So this reader never has to tell one fault from another.
class PWSVGPlainXmlReader {
public:
    // Views into the reader's own buffers, valid until it reads on.
    class Attribute {
    public:
        QStringView namespaceUri() const { return m_namespaceUri; }
        QStringView name() const { return m_qualifiedName.sliced(m_localStart); }
        QStringView qualifiedName() const { return m_qualifiedName; }
        QStringView value() const { return m_value; }

    private:
        friend class PWSVGPlainXmlReader;
        QStringView m_qualifiedName;
        qsizetype m_localStart = 0;
        QStringView m_namespaceUri;
        QStringView m_value;
    };

    // `data` must outlive the reader.
    explicit PWSVGPlainXmlReader(const QByteArray& data);

    bool atEnd() const { return m_atEnd; }
    // True once it stopped before the end of a well-formed document it reads.
    bool hasError() const { return m_failed; }
    // StartElement, EndElement, Characters, EndDocument, or Invalid when it stops.
    QXmlStreamReader::TokenType readNext();

    // The current start element's names and attributes.
    QStringView namespaceUri() const { return m_namespaceUri; }
    QStringView name() const { return m_qualifiedName.sliced(m_localStart); }
    QStringView prefix() const { return m_qualifiedName.first(std::max<qsizetype>(m_localStart - 1, 0)); }
    QStringView qualifiedName() const { return m_qualifiedName; }
    std::span<const Attribute> attributes() const { return {m_attributes.data(), m_attributeCount}; }
    // The block the current element's attribute values lie in, one after another and each
    // followed by a null character. Each element has a block of its own, so that strings may
    // share one past the element it was made for.
    const QString& valueBlock() const { return m_values; }
    // The current character data.
    QStringView text() const;

private:
    struct Binding {
        QString prefix;
        QString uri;
    };
    // A stretch of the data.
    struct Span {
        qsizetype begin = 0;
        qsizetype length = 0;
    };
    struct RawAttribute {
        Span name;
        qsizetype prefixLength = -1;
        Span value;
        // Nothing in the value changes in decoding but its width.
        bool plainValue = false;
        // xmlns or xmlns:prefix.
        bool declaresNamespace = false;
    };

    QXmlStreamReader::TokenType fail();
    bool readDeclaration();
    bool skipComment();
    Q_ALWAYS_INLINE bool skipSpace();
    // A name with at most one prefix, ASCII only; its prefix's length, or -1 for none.
    bool readName(Span* name, qsizetype* prefixLength);
    // An attribute value from just after its opening `quote` to the closing one, where m_pos is
    // left; false where it is not closed or holds what plain reading does not take ('<', '&').
    // `plain` tells whether decoding has only to widen it.
    bool readValue(char quote, Span* value, bool* plain);
    QXmlStreamReader::TokenType readStartElement();
    QXmlStreamReader::TokenType readEndElement();
    QXmlStreamReader::TokenType readCharacters();
    void closeElement();
    // The namespace a prefix is bound to where the reader stands; null when it is bound to none.
    const QString* namespaceFor(QStringView prefix) const;
    // `span` as text, the ends of lines and (for attribute values) white space made as XML makes
    // them, written to `out`; how many characters it wrote, never more than the span's bytes.
    qsizetype decode(Span span, bool attributeValue, QChar* out) const;
    QString decoded(Span span, bool attributeValue) const;

    const char* m_data;
    qsizetype m_size;
    qsizetype m_pos = 0;
    bool m_atEnd = false;
    bool m_failed = false;
    bool m_rootClosed = false;
    bool m_pendingEnd = false;

    QStringView m_qualifiedName;
    qsizetype m_localStart = 0;
    QStringView m_namespaceUri;
    // The current element's name and its attributes' names, decoded one after another into one
    // buffer that is kept from element to element.
    QString m_chars;
    QString m_values;
    std::vector<Attribute> m_attributes;
    size_t m_attributeCount = 0;
    std::vector<RawAttribute> m_rawAttributes;
    Span m_textSpan;
    mutable QString m_text;
    mutable bool m_textDecoded = false;

    // The qualified names of the open elements, and how many bindings were made before each.
    std::vector<std::pair<Span, size_t>> m_open;
    std::vector<Binding> m_bindings;
};
