#include "frameworks/penwork/svg/PWSVGElement.h"

#include "frameworks/penwork/svg/PWSVGEntityExpander.h"
#include "frameworks/penwork/svg/PWSVGErrors.h"
#include "frameworks/penwork/svg/PWSVGPlainXmlReader.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QXmlStreamReader>

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstring>

namespace {

const QString kSVGNamespace = QStringLiteral("http://www.w3.org/2000/svg");
const QString kXLinkNamespace = QStringLiteral("http://www.w3.org/1999/xlink");

pf::Error svgError(int code, const QString& reason)
{
    return pf::Error::make(kPWSVGErrorDomain, code,
                           QCoreApplication::translate("PWSVGImporter", "The SVG document could not be read."), reason);
}

// Elements whose character data matters; elsewhere text is layout white space.
bool keepsText(const QString& name)
{
    return name == QLatin1StringView("text") || name == QLatin1StringView("tspan") || name == QLatin1StringView("style")
        || name == QLatin1StringView("textPath");
}

// Element and attribute names repeat throughout a document: each is kept once and shared by
// every element that uses it, rather than copied for each. The table is small and bounded, so
// that a document of made-up names costs no more than it would without it.
class NameTable {
public:
    QString intern(QStringView name)
    {
        // A name is looked for from a slot picked by its length and a few of its characters, so
        // that most are found at the first slot looked at.
        size_t slot = slotFor(name);
        for (; !m_slots[slot].isNull(); slot = (slot + 1) % kSlots)
            if (m_slots[slot].size() == name.size()
                && std::memcmp(m_slots[slot].constData(), name.data(), size_t(name.size()) * sizeof(QChar)) == 0)
                return m_slots[slot];
        QString copy = name.toString();
        if (m_count < kCapacity && !copy.isNull()) {
            m_slots[slot] = copy;
            ++m_count;
        }
        return copy;
    }

private:
    static constexpr size_t kCapacity = 128;
    // Twice the names kept, so that a free slot always ends a search.
    static constexpr size_t kSlots = 2 * kCapacity;

    static size_t slotFor(QStringView name)
    {
        if (name.isEmpty())
            return 0;
        const size_t size = size_t(name.size());
        const size_t mixed =
            size * 131 + name.front().unicode() * 31 + name[name.size() / 2].unicode() * 7 + name.back().unicode();
        return mixed % kSlots;
    }

    std::array<QString, kSlots> m_slots;
    size_t m_count = 0;
};

// The values of one element's attributes in a single block that each value shares, so that an
// element costs one allocation for its values instead of one for each. Every value is a string
// of its own to those that use it: copied, changed or kept, it behaves as any other, and the
// block goes when the last value in it does. A null character follows each value, as one
// follows the text of every string.
class ValueBlock {
public:
    static_assert(QT_VERSION_MAJOR == 6, "shares a block as Qt 6 strings are laid out");

    // A block of room for `characters`, values copied into it one after another.
    explicit ValueBlock(qsizetype characters)
        : m_block(characters, Qt::Uninitialized), m_next(characters > 0 ? m_block.data() : nullptr)
    {
    }
    // A block the values already lie in, each followed by a null, as the plain reader leaves them.
    static ValueBlock holding(const QString& block)
    {
        ValueBlock values(0);
        values.m_block = block;
        return values;
    }

    // The room values take: each its characters and a null after them.
    static qsizetype roomFor(QStringView value) { return value.isEmpty() ? 0 : value.size() + 1; }

    // `value` as a string sharing the block.
    QString take(QStringView value)
    {
        if (value.isEmpty())
            return value.toString();
        const qsizetype size = value.size();
        const QChar* begin = m_block.constData();
        const QChar* at = value.data();
        if (!m_next) {
            // In the block already, with its null after it; anything else is copied.
            if (at < begin || at + size >= begin + m_block.size() || at[size] != QChar(u'\0'))
                return value.toString();
        } else {
            std::copy_n(at, size, m_next);
            m_next[size] = QChar(u'\0');
            at = m_next;
            m_next += size + 1;
        }
        auto* header = m_block.data_ptr().d_ptr();
        header->ref();
        auto* data = const_cast<char16_t*>(reinterpret_cast<const char16_t*>(at));
        return QString(QString::DataPointer(header, data, size));
    }

private:
    QString m_block;
    QChar* m_next;
};

// The block for the values of the element `reader` stands at.
template <typename Reader>
ValueBlock valueBlockFor(const Reader& reader)
{
    qsizetype room = 0;
    for (const auto& attribute : reader.attributes())
        room += ValueBlock::roomFor(attribute.value());
    return ValueBlock(room);
}

ValueBlock valueBlockFor(const PWSVGPlainXmlReader& reader)
{
    return ValueBlock::holding(reader.valueBlock());
}

// The text of gzip-compressed `data` (an .svgz file), inflated no further than `limit` bytes;
// nothing when it is damaged or would be larger (`tooLarge` says which).
std::optional<QByteArray> gunzipped(const QByteArray& data, qint64 limit, bool* tooLarge)
{
    *tooLarge = false;
    z_stream stream{};
    // 16 added to the window size asks for the gzip wrapper.
    if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK)
        return std::nullopt;
    QByteArray text;
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    stream.avail_in = uInt(data.size());
    int status = Z_OK;
    char chunk[64 * 1024];
    while (status == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef*>(chunk);
        stream.avail_out = sizeof chunk;
        status = inflate(&stream, Z_NO_FLUSH);
        if (status != Z_OK && status != Z_STREAM_END)
            break;
        text.append(chunk, qsizetype(sizeof chunk - stream.avail_out));
        if (text.size() > limit)
            break;
        if (status == Z_OK && stream.avail_in == 0 && stream.avail_out != 0)
            status = Z_DATA_ERROR; // cut short
    }
    inflateEnd(&stream);
    *tooLarge = text.size() > limit;
    if (status != Z_STREAM_END || *tooLarge)
        return std::nullopt;
    return text;
}

bool isGzip(const QByteArray& data)
{
    return data.size() >= 2 && quint8(data[0]) == 0x1f && quint8(data[1]) == 0x8b;
}

// Builds the tree of elements `reader` reads into `root`; false (and `error`) where the document
// goes beyond the bounds or is no SVG document.
template <typename Reader>
bool readElements(Reader& reader, std::unique_ptr<PWSVGElement>& root, pf::Error* error)
{
    PWSVGElement* current = nullptr;
    int depth = 0;
    int nodes = 0;
    NameTable names;
    auto tooComplex = [&](const QString& reason) { return pf::fail(error, svgError(kPWSVGErrorTooComplex, reason)); };

    while (!reader.atEnd()) {
        const auto token = reader.readNext();
        if (token == QXmlStreamReader::StartElement) {
            if (++depth > PWSVGDocumentReader::kMaxDepth)
                return tooComplex(QCoreApplication::translate("PWSVGImporter", "Elements are nested more than %1 deep.")
                                      .arg(PWSVGDocumentReader::kMaxDepth));
            if (++nodes > PWSVGDocumentReader::kMaxNodes)
                return tooComplex(
                    QCoreApplication::translate("PWSVGImporter", "The document holds more than %1 elements.")
                        .arg(PWSVGDocumentReader::kMaxNodes));
            auto element = std::make_unique<PWSVGElement>();
            const QStringView ns = reader.namespaceUri();
            // An element of another namespace is named so that no SVG name can match it, even
            // when that namespace is the default one and the element carries no prefix.
            if (ns.isEmpty() || ns == kSVGNamespace)
                element->name = names.intern(reader.name());
            else if (reader.prefix().isEmpty())
                element->name = QStringLiteral(":") + reader.name().toString();
            else
                element->name = reader.qualifiedName().toString();
            if (element->name.isEmpty())
                element->name = QStringLiteral("?");
            decltype(auto) attributes = reader.attributes();
            element->attributes.reserve(qsizetype(attributes.size()));
            ValueBlock values = valueBlockFor(reader);
            for (const auto& attribute : attributes) {
                const QStringView attributeNs = attribute.namespaceUri();
                QString key;
                if (attributeNs.isEmpty() || attributeNs == kSVGNamespace)
                    key = names.intern(attribute.name());
                else if (attributeNs == kXLinkNamespace)
                    key = QStringLiteral("xlink:") + attribute.name().toString();
                else
                    key = attribute.qualifiedName().toString();
                element->attributes.insert(key, values.take(attribute.value()));
            }
            if (const QString* classes = element->attributes.find(QLatin1StringView("class")))
                element->classes = classes->split(u' ', Qt::SkipEmptyParts);
            PWSVGElement* raw = element.get();
            if (!root) {
                if (element->name != u"svg") {
                    return pf::fail(error,
                                    svgError(kPWSVGErrorNotSVG,
                                             QCoreApplication::translate("PWSVGImporter",
                                                                         "The document is not an SVG "
                                                                         "image.")));
                }
                root = std::move(element);
            } else {
                raw->parent = current;
                current->children.push_back(std::move(element));
            }
            current = raw;
        } else if (token == QXmlStreamReader::EndElement) {
            --depth;
            if (current)
                current = current->parent;
        } else if (token == QXmlStreamReader::Characters && current
                   && (keepsText(current->name)
                       // A link within text holds text too.
                       || (current->name == QLatin1StringView("a") && current->parent
                           && keepsText(current->parent->name)))) {
            if (++nodes > PWSVGDocumentReader::kMaxNodes)
                return tooComplex(
                    QCoreApplication::translate("PWSVGImporter", "The document holds more than %1 elements.")
                        .arg(PWSVGDocumentReader::kMaxNodes));
            auto text = std::make_unique<PWSVGElement>();
            text->text = reader.text().toString();
            text->parent = current;
            current->children.push_back(std::move(text));
        }
    }
    return true;
}

} // namespace

QString PWSVGElement::href() const
{
    const QString* own = attributes.find(QStringView(u"href"));
    return own ? *own : attributes.value(QStringView(u"xlink:href"));
}

std::unique_ptr<PWSVGElement> PWSVGDocumentReader::read(const QByteArray& data, pf::Error* error)
{
    if (data.size() > kMaxDataBytes) {
        pf::fail(error,
                 svgError(kPWSVGErrorTooComplex,
                          QCoreApplication::translate("PWSVGImporter", "The file is larger than %1 MB.")
                              .arg(kMaxDataBytes / (1024 * 1024))));
        return nullptr;
    }
    std::optional<QByteArray> inflated;
    if (isGzip(data)) {
        bool tooLarge = false;
        inflated = gunzipped(data, kMaxDataBytes, &tooLarge);
        if (tooLarge) {
            pf::fail(error,
                     svgError(kPWSVGErrorTooComplex,
                              QCoreApplication::translate("PWSVGImporter",
                                                          "The document is larger than %1 MB "
                                                          "uncompressed.")
                                  .arg(kMaxDataBytes / (1024 * 1024))));
            return nullptr;
        }
        if (!inflated) {
            pf::fail(error,
                     svgError(kPWSVGErrorMalformed,
                              QCoreApplication::translate("PWSVGImporter",
                                                          "The compressed "
                                                          "document is "
                                                          "damaged.")));
            return nullptr;
        }
    }
    const std::optional<QByteArray> expanded = PWSVGEntityExpander::expand(inflated ? *inflated : data);
    if (!expanded) {
        pf::fail(error,
                 svgError(kPWSVGErrorTooComplex,
                          QCoreApplication::translate("PWSVGImporter",
                                                      "The document's entities refer to "
                                                      "themselves or expand too far.")));
        return nullptr;
    }
    // Most documents are plain XML in UTF-8, read straight from their bytes; any other, and any
    // that plain reading stops at, is read again by QXmlStreamReader, which answers for it.
    {
        PWSVGPlainXmlReader plain(*expanded);
        std::unique_ptr<PWSVGElement> root;
        if (readElements(plain, root, nullptr) && !plain.hasError() && root)
            return root;
    }
    // Read through a device, the reader decodes the text a block at a time; given the bytes
    // whole, it would first decode all of them into one string twice their size.
    QBuffer source;
    source.setData(*expanded);
    source.open(QIODevice::ReadOnly);
    QXmlStreamReader reader(&source);
    // Entities declared in the document expand, but only so far: a few nested declarations
    // cannot blow up into gigabytes. Entities outside the document are never fetched.
    reader.setEntityExpansionLimit(64 * 1024);
    std::unique_ptr<PWSVGElement> root;
    if (!readElements(reader, root, error))
        return nullptr;
    if (reader.hasError()) {
        pf::fail(error,
                 svgError(kPWSVGErrorMalformed,
                          QCoreApplication::translate("PWSVGImporter",
                                                      "The XML is damaged at line %1, column %2: "
                                                      "%3.")
                              .arg(reader.lineNumber())
                              .arg(reader.columnNumber())
                              .arg(reader.errorString())));
        return nullptr;
    }
    if (!root) {
        pf::fail(error,
                 svgError(kPWSVGErrorNotSVG,
                          QCoreApplication::translate("PWSVGImporter", "The document is not an SVG image.")));
        return nullptr;
    }
    return root;
}
