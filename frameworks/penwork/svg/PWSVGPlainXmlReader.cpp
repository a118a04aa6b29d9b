#include "frameworks/penwork/svg/PWSVGPlainXmlReader.h"

#include <array>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

const QString kXmlNamespace = QStringLiteral("http://www.w3.org/XML/1998/namespace");
constexpr size_t kMaxAttributes = 64;
constexpr size_t kMaxBindings = 32;

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// What each byte may be in a name: the start of one (an ASCII letter or '_'), or a character
// after the start (those, digits, '-' and '.').
constexpr unsigned char kNameStart = 1;
constexpr unsigned char kNameChar = 2;
constexpr auto kNameClasses = [] {
    std::array<unsigned char, 256> classes{};
    for (int c = 0; c < 256; ++c) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_')
            classes[size_t(c)] = kNameStart | kNameChar;
        else if ((c >= '0' && c <= '9') || c == '-' || c == '.')
            classes[size_t(c)] = kNameChar;
    }
    return classes;
}();

bool isNameStart(char c)
{
    return kNameClasses[static_cast<unsigned char>(c)] & kNameStart;
}

bool isNameChar(char c)
{
    return kNameClasses[static_cast<unsigned char>(c)] & kNameChar;
}

// Widens `length` ASCII bytes into `out`.
void widen(const char* begin, qsizetype length, QChar* out)
{
    qsizetype i = 0;
#ifdef __SSE2__
    const __m128i zero = _mm_setzero_si128();
    for (; i + 16 <= length; i += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(begin + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_unpacklo_epi8(bytes, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + 8), _mm_unpackhi_epi8(bytes, zero));
    }
#endif
    for (; i < length; ++i)
        out[i] = QChar(char16_t(static_cast<unsigned char>(begin[i])));
}

// Whether `data` is UTF-8 of characters this reader takes: the printable ones of the Basic
// Multilingual Plane, tab, line feed and carriage return. Control characters, surrogates,
// non-characters and characters beyond the plane are left to QXmlStreamReader.
bool hasPlainCharacters(const char* data, qsizetype size)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(data);
    for (qsizetype i = 0; i < size;) {
#ifdef __SSE2__
        // Sixteen bytes at a time while they are printable ASCII, tabs and line ends: none has
        // its top bit set, none below a space is other than those three, and none is DEL.
        const __m128i space = _mm_set1_epi8(0x20);
        const __m128i tab = _mm_set1_epi8('\t');
        const __m128i feed = _mm_set1_epi8('\n');
        const __m128i carriageReturn = _mm_set1_epi8('\r');
        const __m128i del = _mm_set1_epi8(0x7f);
        while (i + 16 <= size) {
            const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
            const __m128i allowedControls =
                _mm_or_si128(_mm_cmpeq_epi8(block, tab),
                             _mm_or_si128(_mm_cmpeq_epi8(block, feed), _mm_cmpeq_epi8(block, carriageReturn)));
            // Bytes with the top bit set compare below a space too, as signed bytes.
            const __m128i below = _mm_andnot_si128(allowedControls, _mm_cmplt_epi8(block, space));
            if (_mm_movemask_epi8(_mm_or_si128(below, _mm_cmpeq_epi8(block, del))) != 0)
                break;
            i += 16;
        }
#endif
        // Eight bytes at a time while they are plain printable ASCII; any other byte is looked
        // at on its own below. With no high bit set, a byte below a space borrows into its high
        // bit when 0x20 is taken from it, and DEL carries into it when 1 is added.
        while (i + 8 <= size) {
            constexpr quint64 kOnes = 0x0101010101010101ULL;
            constexpr quint64 kHighBits = 0x8080808080808080ULL;
            quint64 word;
            std::memcpy(&word, bytes + i, 8);
            if ((word & kHighBits) || ((word - 0x20 * kOnes) & ~word & kHighBits) || ((word + kOnes) & kHighBits))
                break;
            i += 8;
        }
        if (i >= size)
            break;
        const unsigned char c = bytes[i];
        if (c < 0x80) {
            if ((c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0x7f)
                return false;
            ++i;
            continue;
        }
        char32_t code = 0;
        int length = 0;
        if ((c & 0xe0) == 0xc0) {
            code = c & 0x1f;
            length = 2;
        } else if ((c & 0xf0) == 0xe0) {
            code = c & 0x0f;
            length = 3;
        } else {
            return false;
        }
        if (i + length > size)
            return false;
        for (int k = 1; k < length; ++k) {
            if ((bytes[i + k] & 0xc0) != 0x80)
                return false;
            code = (code << 6) | (bytes[i + k] & 0x3f);
        }
        const bool overlong = (length == 2 && code < 0x80) || (length == 3 && code < 0x800);
        if (overlong || code < 0xa0 || (code >= 0xd800 && code <= 0xdfff) || (code >= 0xfdd0 && code <= 0xfdef)
            || code >= 0xfffe)
            return false;
        i += length;
    }
    return true;
}

} // namespace

PWSVGPlainXmlReader::PWSVGPlainXmlReader(const QByteArray& data) : m_data(data.constData()), m_size(data.size())
{
    if (m_size >= 3 && std::memcmp(m_data, "\xef\xbb\xbf", 3) == 0)
        m_pos = 3;
    if (!hasPlainCharacters(m_data + m_pos, m_size - m_pos) || !readDeclaration())
        fail();
}

QXmlStreamReader::TokenType PWSVGPlainXmlReader::fail()
{
    m_failed = true;
    m_atEnd = true;
    return QXmlStreamReader::Invalid;
}

bool PWSVGPlainXmlReader::readDeclaration()
{
    auto startsWith = [&](const char* text) {
        const auto length = qsizetype(std::strlen(text));
        return m_size - m_pos >= length && std::memcmp(m_data + m_pos, text, size_t(length)) == 0;
    };
    if (!startsWith("<?xml") || m_pos + 5 >= m_size || !isSpace(m_data[m_pos + 5]))
        return true; // none
    m_pos += 5;
    // version, then encoding and standalone if given, each a pseudo-attribute with its value.
    auto pseudoAttribute = [&](const char* name, std::initializer_list<const char*> values, bool caseless) {
        const qsizetype start = m_pos;
        if (!skipSpace() || !startsWith(name)) {
            m_pos = start;
            return false;
        }
        m_pos += qsizetype(std::strlen(name));
        skipSpace();
        if (m_pos >= m_size || m_data[m_pos] != '=')
            return false;
        ++m_pos;
        skipSpace();
        if (m_pos >= m_size || (m_data[m_pos] != '"' && m_data[m_pos] != '\''))
            return false;
        const char quote = m_data[m_pos++];
        const qsizetype begin = m_pos;
        while (m_pos < m_size && m_data[m_pos] != quote)
            ++m_pos;
        if (m_pos >= m_size)
            return false;
        const QByteArrayView value(m_data + begin, m_pos - begin);
        ++m_pos;
        for (const char* allowed : values)
            if (caseless ? value.compare(allowed, Qt::CaseInsensitive) == 0 : value == allowed)
                return true;
        return false;
    };
    if (!pseudoAttribute("version", {"1.0"}, false))
        return false;
    const qsizetype afterVersion = m_pos;
    if (!pseudoAttribute("encoding", {"utf-8"}, true)) {
        if (m_pos != afterVersion)
            return false; // an encoding this reader does not take
    }
    const qsizetype afterEncoding = m_pos;
    if (!pseudoAttribute("standalone", {"yes", "no"}, false)) {
        if (m_pos != afterEncoding)
            return false;
    }
    skipSpace();
    if (!startsWith("?>"))
        return false;
    m_pos += 2;
    return true;
}

bool PWSVGPlainXmlReader::skipSpace()
{
    const qsizetype start = m_pos;
    while (m_pos < m_size && isSpace(m_data[m_pos]))
        ++m_pos;
    return m_pos > start;
}

bool PWSVGPlainXmlReader::skipComment()
{
    // At "<!--"; a comment may not hold "--" nor end in "-".
    for (qsizetype i = m_pos + 4; i + 1 < m_size; ++i) {
        if (m_data[i] == '-' && m_data[i + 1] == '-') {
            if (i + 2 >= m_size || m_data[i + 2] != '>')
                return false;
            m_pos = i + 3;
            return true;
        }
    }
    return false;
}

bool PWSVGPlainXmlReader::readName(Span* name, qsizetype* prefixLength)
{
    const qsizetype begin = m_pos;
    *prefixLength = -1;
    if (m_pos >= m_size || !isNameStart(m_data[m_pos]))
        return false;
    ++m_pos;
    for (;;) {
        while (m_pos < m_size && isNameChar(m_data[m_pos]))
            ++m_pos;
        if (m_pos >= m_size || m_data[m_pos] != ':')
            break;
        if (*prefixLength >= 0 || m_pos + 1 >= m_size || !isNameStart(m_data[m_pos + 1]))
            return false;
        *prefixLength = m_pos - begin;
        ++m_pos;
    }
    // A name runs into what follows only where that cannot belong to it.
    if (m_pos < m_size && static_cast<unsigned char>(m_data[m_pos]) >= 0x80)
        return false;
    *name = Span{begin, m_pos - begin};
    return true;
}

bool PWSVGPlainXmlReader::readValue(char quote, Span* value, bool* plain)
{
    const qsizetype begin = m_pos;
    qsizetype i = m_pos;
    // Whether a byte before the end changes in decoding: one of a longer character, a line end
    // or a tab.
    bool changing = false;
    auto changes = [](char c) { return static_cast<unsigned char>(c) >= 0x80 || c == '\r' || c == '\n' || c == '\t'; };
#ifdef __SSE2__
    // Sixteen bytes at a time while they lie within the data: where the first quote, '<' or '&'
    // stands, and whether a changing byte comes before it.
    const __m128i quoteByte = _mm_set1_epi8(quote);
    const __m128i lessByte = _mm_set1_epi8('<');
    const __m128i ampersandByte = _mm_set1_epi8('&');
    const __m128i returnByte = _mm_set1_epi8('\r');
    const __m128i tabByte = _mm_set1_epi8('\t');
    const __m128i feedByte = _mm_set1_epi8('\n');
    for (; i + 16 <= m_size; i += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(m_data + i));
        const int stops = _mm_movemask_epi8(
            _mm_or_si128(_mm_cmpeq_epi8(bytes, quoteByte),
                         _mm_or_si128(_mm_cmpeq_epi8(bytes, lessByte), _mm_cmpeq_epi8(bytes, ampersandByte))));
        const int changes16 = _mm_movemask_epi8(bytes)
            | _mm_movemask_epi8(_mm_or_si128(
                _mm_cmpeq_epi8(bytes, returnByte),
                _mm_or_si128(_mm_cmpeq_epi8(bytes, tabByte), _mm_cmpeq_epi8(bytes, feedByte))));
        if (stops != 0) {
            const int first = __builtin_ctz(unsigned(stops));
            changing = changing || (changes16 & ((1 << first) - 1)) != 0;
            i += first;
            break;
        }
        changing = changing || changes16 != 0;
    }
#endif
    for (; i < m_size; ++i) {
        const char c = m_data[i];
        if (c == quote || c == '<' || c == '&')
            break;
        changing = changing || changes(c);
    }
    // Unclosed, or holding what plain reading leaves to QXmlStreamReader.
    if (i >= m_size || m_data[i] != quote)
        return false;
    *value = Span{begin, i - begin};
    *plain = !changing;
    m_pos = i + 1;
    return true;
}

qsizetype PWSVGPlainXmlReader::decode(Span span, bool attributeValue, QChar* out) const
{
    const char* begin = m_data + span.begin;
    // The common case, ASCII with nothing to change, is widened straight into `out`; from the
    // first byte that is not, the rest is decoded one character at a time below.
    qsizetype i = 0;
#ifdef __SSE2__
    // Sixteen bytes at a time while none is to change (none has its top bit set, and none is a
    // character that becomes another); the bytes from the first such block are taken one by one.
    const __m128i returnByte = _mm_set1_epi8('\r');
    const __m128i tabByte = _mm_set1_epi8('\t');
    const __m128i feedByte = _mm_set1_epi8('\n');
    const __m128i zero = _mm_setzero_si128();
    for (; i + 16 <= span.length; i += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(begin + i));
        int changing = _mm_movemask_epi8(bytes) | _mm_movemask_epi8(_mm_cmpeq_epi8(bytes, returnByte));
        if (attributeValue)
            changing |=
                _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(bytes, tabByte), _mm_cmpeq_epi8(bytes, feedByte)));
        if (changing != 0)
            break;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_unpacklo_epi8(bytes, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + 8), _mm_unpackhi_epi8(bytes, zero));
    }
#endif
    for (; i < span.length; ++i) {
        const char c = begin[i];
        if (static_cast<unsigned char>(c) >= 0x80 || c == '\r' || (attributeValue && (c == '\t' || c == '\n')))
            break;
        out[i] = QChar(char16_t(c));
    }
    // The constructor made sure the data is UTF-8 of the Basic Multilingual Plane, so every
    // character is one to three bytes and one UTF-16 unit. Line ends become line feeds ("\r\n"
    // one of them); in an attribute value every white space character becomes a space.
    const auto* bytes = reinterpret_cast<const unsigned char*>(begin);
    qsizetype written = i;
    while (i < span.length) {
        const unsigned char c = bytes[i];
        char16_t unit = c;
        if (c < 0x80) {
            ++i;
        } else if ((c & 0xe0) == 0xc0) {
            unit = char16_t(((c & 0x1f) << 6) | (bytes[i + 1] & 0x3f));
            i += 2;
        } else {
            unit = char16_t(((c & 0x0f) << 12) | ((bytes[i + 1] & 0x3f) << 6) | (bytes[i + 2] & 0x3f));
            i += 3;
        }
        if (unit == u'\r') {
            unit = u'\n';
            if (i < span.length && bytes[i] == '\n')
                ++i;
        }
        if (attributeValue && (unit == u'\n' || unit == u'\t'))
            unit = u' ';
        out[written++] = QChar(unit);
    }
    return written;
}

QString PWSVGPlainXmlReader::decoded(Span span, bool attributeValue) const
{
    QString text(span.length, Qt::Uninitialized);
    text.truncate(decode(span, attributeValue, text.data()));
    return text;
}

const QString* PWSVGPlainXmlReader::namespaceFor(QStringView prefix) const
{
    for (auto it = m_bindings.rbegin(); it != m_bindings.rend(); ++it)
        if (it->prefix == prefix)
            return &it->uri;
    if (prefix == u"xml")
        return &kXmlNamespace;
    return nullptr;
}

QXmlStreamReader::TokenType PWSVGPlainXmlReader::readNext()
{
    if (m_atEnd)
        return m_failed ? QXmlStreamReader::Invalid : QXmlStreamReader::EndDocument;
    if (m_pendingEnd) {
        m_pendingEnd = false;
        closeElement();
        return QXmlStreamReader::EndElement;
    }
    for (;;) {
        if (m_open.empty()) {
            // Before and after the root: white space and comments only.
            skipSpace();
            if (m_pos >= m_size) {
                if (!m_rootClosed)
                    return fail();
                m_atEnd = true;
                return QXmlStreamReader::EndDocument;
            }
            if (m_size - m_pos >= 4 && std::memcmp(m_data + m_pos, "<!--", 4) == 0) {
                if (!skipComment())
                    return fail();
                continue;
            }
            if (m_rootClosed || m_data[m_pos] != '<')
                return fail();
            return readStartElement();
        }
        if (m_pos >= m_size)
            return fail();
        if (m_data[m_pos] != '<')
            return readCharacters();
        if (m_pos + 1 < m_size && m_data[m_pos + 1] == '/')
            return readEndElement();
        if (m_size - m_pos >= 4 && std::memcmp(m_data + m_pos, "<!--", 4) == 0) {
            if (!skipComment())
                return fail();
            continue;
        }
        return readStartElement();
    }
}

QXmlStreamReader::TokenType PWSVGPlainXmlReader::readStartElement()
{
    ++m_pos; // '<'
    Span elementName;
    qsizetype elementPrefix = -1;
    if (!readName(&elementName, &elementPrefix))
        return fail();
    m_rawAttributes.clear();
    bool selfClosing = false;
    for (;;) {
        const bool spaced = skipSpace();
        if (m_pos >= m_size)
            return fail();
        const char c = m_data[m_pos];
        if (c == '/') {
            if (m_pos + 1 >= m_size || m_data[m_pos + 1] != '>')
                return fail();
            m_pos += 2;
            selfClosing = true;
            break;
        }
        if (c == '>') {
            ++m_pos;
            break;
        }
        RawAttribute attribute;
        if (!spaced || !readName(&attribute.name, &attribute.prefixLength))
            return fail();
        skipSpace();
        if (m_pos >= m_size || m_data[m_pos] != '=')
            return fail();
        ++m_pos;
        skipSpace();
        if (m_pos >= m_size || (m_data[m_pos] != '"' && m_data[m_pos] != '\''))
            return fail();
        const char quote = m_data[m_pos++];
        if (!readValue(quote, &attribute.value, &attribute.plainValue))
            return fail();
        const QByteArrayView name(m_data + attribute.name.begin, attribute.name.length);
        attribute.declaresNamespace =
            name == QByteArrayView("xmlns") || (attribute.prefixLength == 5 && name.startsWith("xmlns:"));
        // Attributes are compared with each other, and names looked up among the bindings, one
        // by one: more than a plain document has are left to QXmlStreamReader.
        if (m_rawAttributes.size() == kMaxAttributes)
            return fail();
        m_rawAttributes.push_back(attribute);
    }

    auto bytes = [&](Span span) { return QByteArrayView(m_data + span.begin, span.length); };
    for (size_t i = 0; i < m_rawAttributes.size(); ++i) {
        const Span name = m_rawAttributes[i].name;
        for (size_t k = 0; k < i; ++k) {
            const Span other = m_rawAttributes[k].name;
            if (name.length == other.length && m_data[name.begin] == m_data[other.begin]
                && std::memcmp(m_data + name.begin, m_data + other.begin, size_t(name.length)) == 0)
                return fail();
        }
    }

    // Namespace declarations first: they hold for the element's own names too.
    m_open.emplace_back(elementName, m_bindings.size());
    for (const RawAttribute& raw : m_rawAttributes) {
        if (!raw.declaresNamespace)
            continue;
        const QByteArrayView name = bytes(raw.name);
        const bool isDefault = raw.prefixLength < 0;
        const bool isPrefixed = !isDefault;
        QString uri = decoded(raw.value, true);
        const QString prefix = isDefault ? QString() : QString::fromLatin1(name.sliced(6));
        if (prefix == u"xml" || prefix == u"xmlns" || (isPrefixed && uri.isEmpty()))
            return fail();
        if (m_bindings.size() == kMaxBindings)
            return fail();
        m_bindings.push_back(Binding{prefix, std::move(uri)});
    }
    if (elementPrefix == 5 && bytes(elementName).startsWith("xmlns"))
        return fail();

    // Decoding never makes more characters than there are bytes, so each buffer is sized once;
    // the views into them are taken only after that. The values go to a new block: those of
    // the element before may still be shared by strings made of them.
    qsizetype bound = elementName.length;
    qsizetype valueRoom = 0;
    for (const RawAttribute& raw : m_rawAttributes) {
        bound += raw.name.length;
        if (!raw.declaresNamespace)
            valueRoom += raw.value.length + 1;
    }
    m_chars.resize(bound);
    QChar* const chars = m_chars.data();
    m_values = valueRoom > 0 ? QString(valueRoom, Qt::Uninitialized) : QString();
    QChar* const valueChars = valueRoom > 0 ? m_values.data() : nullptr;
    qsizetype valuesUsed = 0;
    // Names are ASCII, as readName() takes them.
    widen(m_data + elementName.begin, elementName.length, chars);
    qsizetype used = elementName.length;
    m_qualifiedName = QStringView(chars, used);
    m_localStart = elementPrefix < 0 ? 0 : elementPrefix + 1;
    const QString* elementNamespace = namespaceFor(prefix());
    if (elementPrefix >= 0 && !elementNamespace)
        return fail();
    m_namespaceUri = elementNamespace ? QStringView(*elementNamespace) : QStringView();

    m_attributeCount = 0;
    int prefixedAttributes = 0;
    for (const RawAttribute& raw : m_rawAttributes) {
        if (raw.declaresNamespace)
            continue;
        if (m_attributeCount == m_attributes.size())
            m_attributes.emplace_back();
        Attribute& attribute = m_attributes[m_attributeCount++];
        widen(m_data + raw.name.begin, raw.name.length, chars + used);
        attribute.m_qualifiedName = QStringView(chars + used, raw.name.length);
        used += raw.name.length;
        attribute.m_localStart = raw.prefixLength < 0 ? 0 : raw.prefixLength + 1;
        attribute.m_namespaceUri = QStringView();
        if (raw.prefixLength >= 0) {
            ++prefixedAttributes;
            const QString* uri = namespaceFor(attribute.qualifiedName().first(raw.prefixLength));
            if (!uri)
                return fail();
            attribute.m_namespaceUri = *uri;
        }
        QChar* const value = valueChars + valuesUsed;
        qsizetype valueLength = raw.value.length;
        if (raw.plainValue)
            widen(m_data + raw.value.begin, valueLength, value);
        else
            valueLength = decode(raw.value, true, value);
        value[valueLength] = QChar(u'\0');
        attribute.m_value = QStringView(value, valueLength);
        valuesUsed += valueLength + 1;
    }
    // The same attribute under two prefixes of one namespace (only prefixed ones have one).
    for (size_t i = 0; i < m_attributeCount && prefixedAttributes > 1; ++i)
        for (size_t k = 0; k < i; ++k)
            if (!m_attributes[i].m_namespaceUri.isEmpty()
                && m_attributes[i].m_namespaceUri == m_attributes[k].m_namespaceUri
                && m_attributes[i].name() == m_attributes[k].name())
                return fail();
    m_pendingEnd = selfClosing;
    return QXmlStreamReader::StartElement;
}

QXmlStreamReader::TokenType PWSVGPlainXmlReader::readEndElement()
{
    m_pos += 2; // "</"
    Span name;
    qsizetype prefixLength = -1;
    if (!readName(&name, &prefixLength))
        return fail();
    skipSpace();
    if (m_pos >= m_size || m_data[m_pos] != '>')
        return fail();
    ++m_pos;
    const Span open = m_open.back().first;
    if (QByteArrayView(m_data + name.begin, name.length) != QByteArrayView(m_data + open.begin, open.length))
        return fail();
    closeElement();
    return QXmlStreamReader::EndElement;
}

void PWSVGPlainXmlReader::closeElement()
{
    m_bindings.resize(m_open.back().second);
    m_open.pop_back();
    if (m_open.empty())
        m_rootClosed = true;
}

QXmlStreamReader::TokenType PWSVGPlainXmlReader::readCharacters()
{
    const qsizetype begin = m_pos;
    const void* next = std::memchr(m_data + m_pos, '<', size_t(m_size - m_pos));
    m_pos = next ? static_cast<const char*>(next) - m_data : m_size;
    for (qsizetype i = begin; i < m_pos; ++i) {
        if (m_data[i] == '&')
            return fail();
        if (m_data[i] == '>' && i - begin >= 2 && m_data[i - 1] == ']' && m_data[i - 2] == ']')
            return fail();
    }
    m_textSpan = Span{begin, m_pos - begin};
    m_textDecoded = false;
    return QXmlStreamReader::Characters;
}

QStringView PWSVGPlainXmlReader::text() const
{
    if (!m_textDecoded) {
        m_text.resize(m_textSpan.length);
        m_text.truncate(decode(m_textSpan, false, m_text.data()));
        m_textDecoded = true;
    }
    return m_text;
}
