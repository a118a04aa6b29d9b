/*
 * Reads and updates the desktop's shared recently-used list, an XBEL file, on behalf of one
 * application. The file is parsed into a tree of Node elements and text runs, keeping qualified
 * names and every attribute, so bookmarks and metadata written by other programs are written back.
 * urls lists this application's local files that still exist, newest first. note adds or refreshes
 * a bookmark and this application's record in it, and clear removes this application's records and
 * drops bookmarks left with no other application. Each change rereads the file, edits the tree and
 * writes the whole file atomically.
 */
#include "platform/ui/RecentDocuments.h"

#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/OutsideFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QStandardPaths>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <algorithm>
#include <memory>

namespace pf {

namespace {

// A list larger than this is not something the desktop wrote; it is left alone.
constexpr qint64 kMaximumListSize = 32 * 1024 * 1024;
// A start element nested deeper than this stops parsing with an error, which bounds both the
// reader's stack and the recursion in writeNode.
constexpr int kMaximumDepth = 64;

const QString kBookmarkNamespace = QStringLiteral("http://www.freedesktop.org/standards/desktop-bookmarks");
const QString kMimeNamespace = QStringLiteral("http://www.freedesktop.org/standards/shared-mime-info");

// The XBEL file as a plain element tree, so that everything another program wrote goes back
// out unchanged.
struct Node {
    QString name; // qualified, as written
    QList<QPair<QString, QString>> attributes;
    // Elements and text runs in document order; text runs come only from non-whitespace character
    // data.
    QList<std::shared_ptr<Node>> children;
    QString text; // character data of leaf elements
    // A text node uses only text; an element node uses name, attributes and children.
    bool isText = false;

    // Exact match on the qualified name; the first match wins, and a missing attribute gives an
    // empty string.
    QString attribute(const QString& key) const
    {
        for (const auto& a : attributes) {
            if (a.first == key)
                return a.second;
        }
        return {};
    }
    // Replaces the first attribute with that key in place, keeping the attribute order, or appends
    // a new one.
    void setAttribute(const QString& key, const QString& value)
    {
        for (auto& a : attributes) {
            if (a.first == key) {
                a.second = value;
                return;
            }
        }
        attributes.append({key, value});
    }
    // The first element child with that qualified name; text nodes are skipped.
    std::shared_ptr<Node> child(const QString& childName) const
    {
        for (const auto& c : children) {
            if (!c->isText && c->name == childName)
                return c;
        }
        return nullptr;
    }
    // Returns the existing child or appends an empty one, so repeated calls never create
    // duplicates.
    std::shared_ptr<Node> ensureChild(const QString& childName)
    {
        if (auto c = child(childName))
            return c;
        auto c = std::make_shared<Node>();
        c->name = childName;
        children.append(c);
        return c;
    }
};
using NodeRef = std::shared_ptr<Node>;

// A fresh list: an xbel root with version 1.0 that declares the bookmark and mime prefixes which
// note writes.
NodeRef emptyList()
{
    auto root = std::make_shared<Node>();
    root->name = QStringLiteral("xbel");
    root->attributes = {{QStringLiteral("version"), QStringLiteral("1.0")},
                        {QStringLiteral("xmlns:bookmark"), kBookmarkNamespace},
                        {QStringLiteral("xmlns:mime"), kMimeNamespace}};
    return root;
}

// Reads the list; a missing file is an empty list, a damaged one an error.
NodeRef readList(const QString& path, Error* error)
{
    // A list that does not exist yet is not an error; note then creates the file.
    if (!QFileInfo::exists(path))
        return emptyList();
    Error openError;
    // The open is limited to kMaximumListSize; its error code and failure reason are carried into
    // the reported error.
    const std::unique_ptr<QFile> file = OutsideFile::open(path, kMaximumListSize, &openError);
    if (!file) {
        fail(error,
             Error::make(kPFFoundationErrorDomain, openError.code(),
                         QObject::tr("The recently used files list could not be read."),
                         openError.localizedFailureReason()));
        return nullptr;
    }
    QXmlStreamReader reader(file.get());
    // With namespace processing off, elements are matched by their literal prefixed names, such as
    // bookmark:application.
    reader.setNamespaceProcessing(false);
    NodeRef root;
    QList<NodeRef> stack;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement()) {
            // The stack holds the open elements, so a 65th nested start element raises the error.
            if (stack.size() >= kMaximumDepth) {
                reader.raiseError(QStringLiteral("elements nested too deeply"));
                break;
            }
            auto node = std::make_shared<Node>();
            node->name = reader.qualifiedName().toString();
            for (const auto& a : reader.attributes())
                node->attributes.append({a.qualifiedName().toString(), a.value().toString()});
            if (stack.isEmpty())
                root = node;
            else
                stack.last()->children.append(node);
            stack.append(node);
        } else if (reader.isEndElement()) {
            if (!stack.isEmpty())
                stack.removeLast();
        } else if (reader.isCharacters() && !reader.isWhitespace() && !stack.isEmpty()) {
            // Whitespace-only character data is dropped; auto-formatting on write lays the file
            // out again.
            auto text = std::make_shared<Node>();
            text->isText = true;
            text->text = reader.text().toString();
            stack.last()->children.append(text);
        }
    }
    // A parse error, an empty document or a root other than xbel makes the list unusable, and note
    // and clear then leave the file untouched.
    if (reader.hasError() || !root || root->name != QStringLiteral("xbel")) {
        fail(error,
             Error::make(kPFFoundationErrorDomain, kErrorFileReadCorrupt,
                         QObject::tr("The recently used files list is damaged."),
                         reader.hasError() ? reader.errorString() : QObject::tr("It is not a bookmark list.")));
        return nullptr;
    }
    return root;
}

void writeNode(QXmlStreamWriter& writer, const Node& node)
{
    if (node.isText) {
        writer.writeCharacters(node.text);
        return;
    }
    writer.writeStartElement(node.name);
    for (const auto& a : node.attributes)
        writer.writeAttribute(a.first, a.second);
    for (const auto& c : node.children)
        writeNode(writer, *c);
    writer.writeEndElement();
}

bool writeList(const Node& root, const QString& path, Error* error)
{
    QByteArray data;
    QXmlStreamWriter writer(&data);
    // The whole file is re-indented on every write.
    writer.setAutoFormatting(true);
    writer.writeStartDocument();
    writeNode(writer, root);
    writer.writeEndDocument();
    // Creates the list's directory on first use.
    QDir().mkpath(QFileInfo(path).absolutePath());
    return writeDataAtomically(data, path, error);
}

QString timestamp(const QDateTime& time)
{
    // UTC ISO-8601 with milliseconds, the same form urls parses back.
    return time.toUTC().toString(Qt::ISODateWithMs);
}

// Searches every metadata element of the bookmark's info for an application record with a matching
// name attribute; null when there is no info or no such record.
NodeRef applicationNode(const Node& bookmark, const QString& application)
{
    NodeRef info = bookmark.child(QStringLiteral("info"));
    if (!info)
        return nullptr;
    for (const auto& metadata : info->children) {
        if (metadata->isText || metadata->name != QStringLiteral("metadata"))
            continue;
        if (NodeRef apps = metadata->child(QStringLiteral("bookmark:applications"))) {
            for (const auto& app : apps->children) {
                if (!app->isText && app->name == QStringLiteral("bookmark:application")
                    && app->attribute(QStringLiteral("name")) == application)
                    return app;
            }
        }
    }
    return nullptr;
}

} // namespace

// An empty path selects defaultPath.
RecentDocuments::RecentDocuments(QString applicationName, QString path)
    : m_application(std::move(applicationName)), m_path(path.isEmpty() ? defaultPath() : std::move(path))
{
}

QString RecentDocuments::defaultPath()
{
    // The shared list in the generic data location, so other programs see the same file.
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
        + QStringLiteral("/recently-used.xbel");
}

QList<QUrl> RecentDocuments::urls(int maximum) const
{
    // Errors are dropped here: an unreadable or damaged list gives no URLs.
    NodeRef root = readList(m_path, nullptr);
    if (!root)
        return {};
    QList<QPair<QDateTime, QUrl>> found;
    for (const auto& bookmark : root->children) {
        if (bookmark->isText || bookmark->name != QStringLiteral("bookmark"))
            continue;
        NodeRef app = applicationNode(*bookmark, m_application);
        if (!app)
            continue;
        const QUrl url(bookmark->attribute(QStringLiteral("href")));
        // Only local files that still exist are listed.
        if (!url.isLocalFile() || !QFileInfo::exists(url.toLocalFile()))
            continue;
        QDateTime when = QDateTime::fromString(app->attribute(QStringLiteral("modified")), Qt::ISODateWithMs);
        found.append({when, url});
    }
    // Newest first by this application's own modified time; stable_sort keeps file order among
    // equal times.
    std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    QList<QUrl> result;
    for (const auto& entry : found) {
        // A maximum of 0 or less means no limit; a maximum of 3 returns the three newest.
        if (maximum > 0 && result.size() >= maximum)
            break;
        result.append(entry.second);
    }
    return result;
}

bool RecentDocuments::note(const QUrl& url, Error* error)
{
    // Only file URLs are accepted.
    if (!url.isLocalFile())
        return fail(error,
                    Error::make(kPFFoundationErrorDomain, kErrorFileWriteInvalidFileName,
                                QObject::tr("Only files can be recently used documents.")));
    // A damaged list is not overwritten: the read error is returned and nothing is written.
    NodeRef root = readList(m_path, error);
    if (!root)
        return false;
    // The href is the file's absolute path as a file URL, so relative and absolute forms of one
    // file match the same bookmark.
    const QUrl href = QUrl::fromLocalFile(QFileInfo(url.toLocalFile()).absoluteFilePath());
    const QString now = timestamp(QDateTime::currentDateTimeUtc());
    NodeRef bookmark;
    // If several bookmarks share the href, the loop keeps going and the last one is updated.
    for (const auto& node : root->children) {
        if (!node->isText && node->name == QStringLiteral("bookmark")
            && QUrl(node->attribute(QStringLiteral("href"))) == href)
            bookmark = node;
    }
    if (!bookmark) {
        bookmark = std::make_shared<Node>();
        bookmark->name = QStringLiteral("bookmark");
        bookmark->setAttribute(QStringLiteral("href"), QString::fromUtf8(href.toEncoded()));
        bookmark->setAttribute(QStringLiteral("added"), now);
        root->children.append(bookmark);
    }
    bookmark->setAttribute(QStringLiteral("modified"), now);
    bookmark->setAttribute(QStringLiteral("visited"), now);

    // A record for this application is built only when none exists; it goes into the info's
    // metadata owned by freedesktop.org, which is created if needed.
    NodeRef app = applicationNode(*bookmark, m_application);
    if (!app) {
        NodeRef metadata;
        NodeRef info = bookmark->ensureChild(QStringLiteral("info"));
        for (const auto& m : info->children) {
            if (!m->isText && m->name == QStringLiteral("metadata")
                && m->attribute(QStringLiteral("owner")) == QStringLiteral("http://freedesktop.org"))
                metadata = m;
        }
        if (!metadata) {
            metadata = std::make_shared<Node>();
            metadata->name = QStringLiteral("metadata");
            metadata->setAttribute(QStringLiteral("owner"), QStringLiteral("http://freedesktop.org"));
            info->children.append(metadata);
        }
        // A MIME type is added only when the metadata has none, so one set by another program is
        // kept.
        if (!metadata->child(QStringLiteral("mime:mime-type"))) {
            NodeRef mime = metadata->ensureChild(QStringLiteral("mime:mime-type"));
            mime->setAttribute(QStringLiteral("type"), QMimeDatabase().mimeTypeForFile(href.toLocalFile()).name());
        }
        NodeRef apps = metadata->ensureChild(QStringLiteral("bookmark:applications"));
        app = std::make_shared<Node>();
        app->name = QStringLiteral("bookmark:application");
        app->setAttribute(QStringLiteral("name"), m_application);
        const QString program = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
        // exec is the program's file name followed by the %u field code, in single quotes.
        app->setAttribute(QStringLiteral("exec"), QStringLiteral("'%1 %u'").arg(program));
        // Starts at 0 so the increment below gives a new record a count of 1.
        app->setAttribute(QStringLiteral("count"), QStringLiteral("0"));
        apps->children.append(app);
    }
    app->setAttribute(QStringLiteral("modified"), now);
    // Each note adds one to the count; a missing or non-numeric count reads as 0 and becomes 1.
    app->setAttribute(QStringLiteral("count"), QString::number(app->attribute(QStringLiteral("count")).toInt() + 1));
    return writeList(*root, m_path, error);
}

bool RecentDocuments::clear(Error* error)
{
    // No list means nothing to clear, and no file is created.
    if (!QFile::exists(m_path))
        return true;
    NodeRef root = readList(m_path, error);
    if (!root)
        return false;
    QList<NodeRef> kept;
    for (const auto& node : root->children) {
        // Text and non-bookmark elements are kept as they are.
        if (node->isText || node->name != QStringLiteral("bookmark")) {
            kept.append(node);
            continue;
        }
        int others = 0;
        bool ours = false;
        if (NodeRef info = node->child(QStringLiteral("info"))) {
            for (const auto& metadata : info->children) {
                // This application's records are removed from the applications list of every
                // metadata element.
                NodeRef apps = metadata->isText ? nullptr : metadata->child(QStringLiteral("bookmark:applications"));
                if (!apps)
                    continue;
                QList<NodeRef> remaining;
                for (const auto& app : apps->children) {
                    // Text nodes and other records stay; others counts only the remaining element
                    // records.
                    if (!app->isText && app->attribute(QStringLiteral("name")) == m_application)
                        ours = true;
                    else
                        remaining.append(app);
                }
                apps->children = remaining;
                for (const auto& app : remaining)
                    others += app->isText ? 0 : 1;
            }
        }
        // A bookmark is dropped only when it had a record for this application and no other
        // records remain; bookmarks without such a record are kept unchanged.
        if (!ours || others > 0)
            kept.append(node);
    }
    root->children = kept;
    // The file is rewritten even when no bookmark was removed.
    return writeList(*root, m_path, error);
}

} // namespace pf
