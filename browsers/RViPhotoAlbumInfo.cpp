/*
 * Builds a browsable folder tree from a photo library's album data file. Roots come from the
 * database paths in the shared preferences file; each root reads and caches the file's property
 * list in libraryInfo, and every other node reaches that data through its parent chain. subFolders
 * builds a node's children once: a root first gets an Events node of rolls, then each album whose
 * "Parent" id matches the node's id. fileURLsOfTypes maps a node's key list through the master
 * image list and caches the result per type list, while rebuildAndNotify drops these caches
 * depth-first on the main thread and posts a change notification.
 */
#include "browsers/RViPhotoAlbumInfo.h"

#include "browsers/IMBIconCache.h"
#include "browsers/Image+MediaInfo.h"
#include "frameworks/penwork/support/RVLog.h"
#include "platform/foundation/ClassBuilder.h"
#include "platform/foundation/Notification.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/OutsideFile.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Image.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

PF_DEFINE_CLASS(RViPhotoAlbumInfo, RVFolderInfo)
{
}

namespace {

// Both the root's plain name and the prefix of its labelled name.
const QString kAppName = QStringLiteral("iPhoto");

// A missing or non-numeric value gives 0, so callers cannot tell it from an explicit 0.
qint64 idOf(const QVariant& value)
{
    bool ok = false;
    const qint64 id = value.toLongLong(&ok);
    return ok ? id : 0;
}

// XML that is not well formed, made readable: characters XML forbids are dropped and a bare
// "&" that starts no entity is escaped.
QByteArray tidyXML(QByteArray data)
{
    QByteArray out;
    out.reserve(data.size());
    for (char c : data) {
        const auto byte = static_cast<unsigned char>(c);
        // XML 1.0 forbids bytes below 0x20 other than tab, newline and carriage return. UTF-8
        // multibyte sequences use only bytes of 0x80 and above, so they pass through.
        if (byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r')
            continue;
        out.append(c);
    }
    QString text = QString::fromUtf8(out);
    // The lookahead spares the five predefined entities and decimal or hex character references:
    // "A & B" becomes "A &amp; B" while "&lt;" stays. Any other named entity, such as "&nbsp;", is
    // escaped too.
    static const QRegularExpression bareAmpersand(QStringLiteral("&(?!(amp|lt|gt|quot|apos|#[0-9]+|#x[0-9a-fA-F]+);)"));
    text.replace(bareAmpersand, QStringLiteral("&amp;"));
    return text.toUtf8();
}

} // namespace

// The node's folder is the directory that holds the library file: a library at /a/b/data.xml gives
// the folder /a/b.
RViPhotoAlbumInfo::RViPhotoAlbumInfo(const QUrl& libraryURL)
    : RVFolderInfo(QUrl::fromLocalFile(QFileInfo(libraryURL.toLocalFile()).absolutePath())), m_libraryURL(libraryURL),
      m_albumType(kRootType)
{
    setName(kAppName);
}

QString RViPhotoAlbumInfo::pathToiPhoto()
{
    // The photo application does not exist on this platform.
    return QString();
}

QUrl RViPhotoAlbumInfo::urlForiAppsPreferences()
{
    const QString home = QDir::homePath();
    // With no home directory there is no preference file to find; the empty URL makes
    // iAppsPreferencesDictionary return an empty map rather than read a relative path.
    if (home.isEmpty())
        return QUrl();
    return QUrl::fromLocalFile(home + QStringLiteral("/Library/Preferences/com.apple.iApps.plist"));
}

QVariantMap RViPhotoAlbumInfo::iAppsPreferencesDictionary()
{
    const QUrl url = urlForiAppsPreferences();
    return url.isEmpty() ? QVariantMap() : pf::PropertyList::read(url.toLocalFile()).toMap();
}

QStringList RViPhotoAlbumInfo::iPhotoDatabases()
{
    if (!isiPhotoInstalled())
        return {};
    const QVariant recent = iAppsPreferencesDictionary().value(QStringLiteral("iPhotoRecentDatabases"));
    if (!recent.isValid()) {
        RVLog(kFileEvent, "Image Browser: no iPhoto databases were found");
        return {};
    }
    return recent.toStringList();
}

QList<pf::Ref<RViPhotoAlbumInfo>> RViPhotoAlbumInfo::iPhotoAlbums()
{
    return albumsForDatabases(iPhotoDatabases());
}

QList<pf::Ref<RViPhotoAlbumInfo>> RViPhotoAlbumInfo::albumsForDatabases(const QStringList& databases)
{
    QList<pf::Ref<RViPhotoAlbumInfo>> roots;
    for (const QString& database : databases) {
        // Entries that contain a scheme are parsed as URLs, and bare entries are taken as local
        // paths. Only an existing regular file becomes a root, so remote URLs and missing files
        // are dropped without a log.
        const QUrl url = database.contains(QStringLiteral("://")) ? QUrl(database) : QUrl::fromLocalFile(database);
        if (url.isLocalFile() && QFileInfo(url.toLocalFile()).isFile())
            roots.append(std::make_shared<RViPhotoAlbumInfo>(url));
    }
    for (const auto& root : roots)
        root->setAppendLibraryName(databases.size() >= 2);
    return roots;
}

void RViPhotoAlbumInfo::setAppendLibraryName(bool append)
{
    m_appendLibraryName = append;
    // The flag is stored on every node, but only a root's name depends on it.
    if (!isRoot())
        return;
    // The library is named after the folder that holds its album data file.
    const QString label = QFileInfo(QFileInfo(m_libraryURL.toLocalFile()).absolutePath()).completeBaseName();
    setName(append ? QStringLiteral("%1 (%2)").arg(kAppName, label) : kAppName);
}

bool RViPhotoAlbumInfo::includeAlbumOfType(const QString& type)
{
    // Slideshows and books are left out of the tree; every other type is kept, including an empty
    // one.
    return type != QLatin1String("Slideshow") && type != QLatin1String("Book");
}

pf::Ref<pf::Image> RViPhotoAlbumInfo::iconForAlbumType(const QString& type)
{
    // An empty type gets the same icon as the root.
    return IMBIconCache::sharedIconCache().iconForType(type.isEmpty() ? QStringLiteral("Photos") : type,
                                                       ImageMediaInfo::mainBundleIdentifier(),
                                                       IMBIconCache::albumIconMapping());
}

QVariantMap RViPhotoAlbumInfo::readLibraryFile(const QString& path)
{
    pf::Error error;
    QVariant value = pf::PropertyList::read(path, nullptr, &error);
    // A map that parses but is empty counts as a failure too, so the tidied retry still gets its
    // chance.
    if (value.typeId() == QMetaType::QVariantMap && !value.toMap().isEmpty())
        return value.toMap();
    // Raw bytes are read up to the parser's size limit. Null data means the read failed, and the
    // first parse error is the one logged.
    const QByteArray data = pf::OutsideFile::read(path, pf::PropertyList::kMaxFileBytes);
    if (!data.isNull()) {
        pf::Error tidyError;
        value = pf::PropertyList::value(tidyXML(data), nullptr, &tidyError);
        if (value.typeId() == QMetaType::QVariantMap)
            return value.toMap();
        // When both parses fail, the error from the tidied attempt is the one logged.
        error = tidyError;
    }
    RVLog(kFileEvent,
          QStringLiteral("%1 %2").arg(QStringLiteral("-[RViPhotoAlbumInfo libraryInfo]"), error.description()));
    // libraryInfo caches this empty map, so a broken file is not read again until rebuildAndNotify
    // resets the cache.
    return {};
}

pf::Ref<RViPhotoAlbumInfo> RViPhotoAlbumInfo::albumWithDictionary(const QVariantMap& album)
{
    const QString type = album.value(QStringLiteral("Album Type")).toString();
    if (!includeAlbumOfType(type))
        return nullptr;
    // Nodes built from dictionaries have no library URL of their own and reach the file's data
    // through libraryInfo's parent walk.
    auto node = std::make_shared<RViPhotoAlbumInfo>();
    node->setName(album.value(QStringLiteral("AlbumName")).toString());
    node->m_albumType = type;
    node->m_keyList = album.value(QStringLiteral("KeyList")).toList();
    // subnodesWithAlbumInfo matches this id against the "Parent" entries of other albums.
    node->m_albumID = idOf(album.value(QStringLiteral("AlbumId")));
    return node;
}

pf::Ref<RViPhotoAlbumInfo> RViPhotoAlbumInfo::rollWithDictionary(const QVariantMap& roll)
{
    auto node = std::make_shared<RViPhotoAlbumInfo>();
    node->setName(roll.value(QStringLiteral("RollName")).toString());
    node->m_albumType = kEventType;
    node->m_keyList = roll.value(QStringLiteral("KeyList")).toList();
    node->m_albumID = idOf(roll.value(QStringLiteral("RollID")));
    return node;
}

pf::Ref<RViPhotoAlbumInfo> RViPhotoAlbumInfo::rollNodeWithRolls(const QVariantList& rolls)
{
    // The rolls are attached directly as children, so subFolders returns them from the cache
    // without reading the library file.
    auto node = std::make_shared<RViPhotoAlbumInfo>();
    node->setName(QStringLiteral("Events"));
    node->m_albumType = kEventsType;
    QList<pf::Ref<RVFolderInfo>> events;
    for (const QVariant& roll : rolls) {
        pf::Ref<RViPhotoAlbumInfo> event = rollWithDictionary(roll.toMap());
        event->setParent(node);
        events.append(event);
    }
    node->m_subfolders = events;
    return node;
}

QVariantMap RViPhotoAlbumInfo::libraryInfo()
{
    // Only a root reads the file. Other nodes walk up until a root answers, and a node with no
    // root above it gets an empty map.
    if (!isRoot()) {
        auto up = std::dynamic_pointer_cast<RViPhotoAlbumInfo>(parent());
        return up ? up->libraryInfo() : QVariantMap();
    }
    QMutexLocker locker(&m_lock);
    // The file is read once under the lock, and later calls return the cached map.
    if (!m_libraryInfo)
        m_libraryInfo = readLibraryFile(m_libraryURL.toLocalFile());
    return *m_libraryInfo;
}

QList<pf::Ref<RVFolderInfo>> RViPhotoAlbumInfo::subnodesWithAlbumInfo(const QVariantList& albums)
{
    // An album that stands for this node or one above it (by id) would make the tree endless:
    // a parent chain that loops, or two albums sharing an id.
    QSet<qint64> above;
    // Collects the id of this node and of each album above it. For root 0 with child album 5,
    // asking album 5 for its subnodes refuses any album listing parent 5 whose own id is 5 or 0.
    for (pf::Ref<RVFolderInfo> node = ref<RVFolderInfo>(); node; node = node->parent())
        if (auto album = std::dynamic_pointer_cast<RViPhotoAlbumInfo>(node))
            above.insert(album->m_albumID);
    const pf::Ref<RViPhotoAlbumInfo> self = ref<RViPhotoAlbumInfo>();
    QList<pf::Ref<RVFolderInfo>> nodes;
    for (const QVariant& value : albums) {
        const QVariantMap album = value.toMap();
        // Only albums whose "Parent" equals this node's id become its children. A missing parent
        // reads as 0, so such albums attach to a node whose id is 0.
        if (idOf(album.value(QStringLiteral("Parent"))) != m_albumID)
            continue;
        const qint64 id = idOf(album.value(QStringLiteral("AlbumId")));
        const QString name = album.value(QStringLiteral("AlbumName")).toString();
        if (id == 0) {
            RVLog(kFileEvent, QStringLiteral("album '%1' refused: its id is 0, the library's own").arg(name));
            continue;
        }
        if (above.contains(id)) {
            RVLog(kFileEvent, QStringLiteral("album '%1' (%2) refused: its chain of parents loops").arg(name).arg(id));
            continue;
        }
        // albumWithDictionary returns null for excluded types, and those albums are skipped.
        if (pf::Ref<RViPhotoAlbumInfo> node = albumWithDictionary(album)) {
            node->setParent(self);
            nodes.append(node);
        }
    }
    return nodes;
}

QList<pf::Ref<RVFolderInfo>> RViPhotoAlbumInfo::subFolders()
{
    QMutexLocker locker(&m_lock);
    if (m_subfolders)
        return *m_subfolders;
    // The empty list is cached first, so a node that is not a parent item keeps answering an empty
    // list without reading the file.
    m_subfolders.emplace();
    if (!isParentItem())
        return *m_subfolders;
    const QVariantMap info = libraryInfo();
    // Only a root gets the Events node, and it comes before the albums.
    if (isRoot()) {
        const QVariantList rolls = info.value(QStringLiteral("List of Rolls")).toList();
        if (!rolls.isEmpty()) {
            pf::Ref<RViPhotoAlbumInfo> events = rollNodeWithRolls(rolls);
            events->setParent(ref<RViPhotoAlbumInfo>());
            m_subfolders->append(events);
        }
    }
    if (info.contains(QStringLiteral("List of Albums")))
        m_subfolders->append(subnodesWithAlbumInfo(info.value(QStringLiteral("List of Albums")).toList()));
    return *m_subfolders;
}

pf::Ref<RViPhotoAlbumInfo> RViPhotoAlbumInfo::findNodeWithAlbumID(qint64 albumID)
{
    // A depth-first search. Each node it visits builds and caches its subfolders, so an id that is
    // not found makes the whole tree get built.
    if (m_albumID == albumID)
        return ref<RViPhotoAlbumInfo>();
    for (const pf::Ref<RVFolderInfo>& child : subFolders())
        if (auto album = std::dynamic_pointer_cast<RViPhotoAlbumInfo>(child))
            if (pf::Ref<RViPhotoAlbumInfo> found = album->findNodeWithAlbumID(albumID))
                return found;
    return nullptr;
}

QString RViPhotoAlbumInfo::identifier() const
{
    const pf::Ref<RVFolderInfo> up = parent();
    // The identifier is the chain of own parts from the top, joined by "/".
    return up ? QStringLiteral("%1/%2").arg(up->identifier(), ownIdentifierPart()) : ownIdentifierPart();
}

pf::Ref<RVFolderInfo> RViPhotoAlbumInfo::nodeWithIdentifier(const QString& identifier)
{
    // Matched part by part from the front, not split at "/": an album type read from the file
    // may hold the separator itself.
    const QString own = ownIdentifierPart();
    if (identifier.isEmpty())
        return nullptr;
    if (identifier == own)
        return ref<RVFolderInfo>();
    // With own part "A", "A/B/C" hands "B/C" to each child in turn. Requiring the separator keeps
    // "AB" from matching "A".
    if (!identifier.startsWith(own + QLatin1Char('/')))
        return nullptr;
    const QString rest = identifier.mid(own.size() + 1);
    for (const pf::Ref<RVFolderInfo>& child : subFolders())
        if (pf::Ref<RVFolderInfo> found = child->nodeWithIdentifier(rest))
            return found;
    return nullptr;
}

pf::Ref<pf::Image> RViPhotoAlbumInfo::icon() const
{
    // A root always uses the default icon, whatever its m_albumType holds.
    return iconForAlbumType(isRoot() ? QStringLiteral("Photos") : m_albumType);
}

QSet<QUrl> RViPhotoAlbumInfo::fileURLsOfTypes(const QStringList& types)
{
    // The NUL separator keeps ["a","b"] and ["ab"] apart. Order matters too: ["jpg","png"] and
    // ["png","jpg"] are cached separately.
    const QString key = types.join(QChar(0));
    {
        QMutexLocker locker(&m_lock);
        if (auto found = m_albumFiles.constFind(key); found != m_albumFiles.constEnd())
            return *found;
    }
    // The lock is not held while the set is computed, so concurrent callers may each compute it,
    // and the last insert is the one kept.
    QSet<QUrl> files;
    const QVariantMap info = libraryInfo();
    const QVariant master = info.value(QStringLiteral("Master Image List"));
    // Nothing is cached on this path, so every call logs and returns an empty set until the file
    // changes.
    if (master.typeId() != QMetaType::QVariantMap) {
        RVLog(kFileEvent,
              QStringLiteral("no master image list - unable to continue (%1)").arg(m_libraryURL.toString()));
        return files;
    }
    const QVariantMap images = master.toMap();
    for (const QVariant& key : m_keyList) {
        const QVariantMap image = images.value(key.toString()).toMap();
        // Entries whose MediaType is something other than "Image" are skipped; entries with no
        // MediaType are kept.
        if (image.contains(QStringLiteral("MediaType"))
            && image.value(QStringLiteral("MediaType")).toString() != QLatin1String("Image"))
            continue;
        const QString path = image.value(QStringLiteral("ImagePath")).toString();
        if (path.isEmpty()) {
            RVLog(kFileEvent,
                  QStringLiteral("image %1 of album '%2' has no path: left out").arg(key.toString(), name()));
            continue;
        }
        // The suffix match is case sensitive, so "JPG" does not match "jpg". An empty type list
        // accepts every path.
        if (!types.isEmpty() && !types.contains(QFileInfo(path).suffix(), Qt::CaseSensitive))
            continue;
        files.insert(QUrl::fromLocalFile(path));
    }
    if (returnsAllEnclosedFiles())
        for (const pf::Ref<RVFolderInfo>& child : subFolders())
            files.unite(child->fileURLsOfTypes(types));
    QMutexLocker locker(&m_lock);
    m_albumFiles.insert(key, files);
    return files;
}

void RViPhotoAlbumInfo::clear()
{
    QMutexLocker locker(&m_lock);
    m_albumFiles.clear();
    RVFolderInfo::clear();
}

void RViPhotoAlbumInfo::rebuildAndNotify()
{
    // Work done off the main thread is re-posted there. The weak pointer skips a node that is
    // freed before the posted work runs.
    if (!pf::RunLoop::isMainThread()) {
        pf::Weak<RViPhotoAlbumInfo> weakSelf = weak<RViPhotoAlbumInfo>();
        pf::RunLoop::main().perform(
            [weakSelf] {
                if (auto self = weakSelf.lock())
                    self->rebuildAndNotify();
            },
            0);
        return;
    }
    // The children are copied under the lock and rebuilt outside it, depth-first, so their caches
    // are already empty when the parent posts.
    QList<pf::Ref<RVFolderInfo>> children;
    {
        QMutexLocker locker(&m_lock);
        if (m_subfolders)
            children = *m_subfolders;
    }
    for (const pf::Ref<RVFolderInfo>& child : children)
        if (auto album = std::dynamic_pointer_cast<RViPhotoAlbumInfo>(child))
            album->rebuildAndNotify();
    {
        QMutexLocker locker(&m_lock);
        dropChildren();
        // Resetting the cached library data makes the next libraryInfo on a root read the file
        // again.
        m_libraryInfo.reset();
        clear();
    }
    // The post comes after every cache is dropped, so an observer that reads during the
    // notification sees fresh data.
    pf::NotificationCenter::defaultCenter().post(kRVFolderInfoDidChangeOnDisk, this);
    notifyRefreshDelegate();
}
