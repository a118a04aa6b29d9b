#include "frameworks/penwork/svg/PWSVGElement.h"

#include "frameworks/penwork/svg/PWSVGEntityExpander.h"
#include "frameworks/penwork/svg/PWSVGErrors.h"
#include "frameworks/penwork/svg/PWSVGPlainXmlReader.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QXmlStreamReader>

#include <zlib.h>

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
    return name == u"text" || name == u"tspan" || name == u"style" || name == u"textPath";
}

// Element and attribute names repeat throughout a document: each is kept once and shared by
// every element that uses it, rather than copied for each. The table is small and bounded, so
// that a document of made-up names costs no more than it would without it.
class NameTable {
public:
    QString intern(QStringView name)
    {
        for (const QString& known : m_names)
            if (known == name)
                return known;
        QString copy = name.toString();
        if (m_names.size() < kCapacity)
            m_names.append(copy);
        return copy;
    }

private:
    static constexpr qsizetype kCapacity = 128;
    QList<QString> m_names;
};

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
            for (const auto& attribute : attributes) {
                const QStringView attributeNs = attribute.namespaceUri();
                QString key;
                if (attributeNs.isEmpty() || attributeNs == kSVGNamespace)
                    key = names.intern(attribute.name());
                else if (attributeNs == kXLinkNamespace)
                    key = QStringLiteral("xlink:") + attribute.name().toString();
                else
                    key = attribute.qualifiedName().toString();
                element->attributes.insert(key, attribute.value().toString());
            }
            element->classes = element->attribute(QStringLiteral("class")).split(u' ', Qt::SkipEmptyParts);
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
                       || (current->name == u"a" && current->parent && keepsText(current->parent->name)))) {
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
