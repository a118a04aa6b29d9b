/*
 * Caches album icons per bundle identifier and type for the whole process. iconForType looks in
 * the cache under m_lock. On a miss it asks loadIconForType and stores whatever loads, sized to 16
 * x 16. loadIconForType walks a mapping table's entries for the type: first the application and
 * fallback resource names, then an alternate file. When none of these gives an image, it uses the
 * table's entry for unknown types. albumIconMapping supplies the table used for photo albums.
 */
#include "browsers/IMBIconCache.h"

#include "browsers/Image+MediaInfo.h"
#include "platform/foundation/ClassBuilder.h"
#include "platform/graphics/Image.h"

PF_DEFINE_CLASS(IMBIconCache, pf::Object)
{
}

IMBIconCache& IMBIconCache::sharedIconCache()
{
    static QMutex lock;
    QMutexLocker locker(&lock);
    // Made on the first call, under the lock, and never freed.
    static IMBIconCache* cache = new IMBIconCache;
    return *cache;
}

const IMBIconTypeMapping& IMBIconCache::albumIconMapping()
{
    // Built once by the lambda on first use. Every entry has "folder" as its fallback name and no
    // alternate file.
    static const IMBIconTypeMapping table = [] {
        auto entry = [](const char* type, const char* icon) {
            return IMBIconTypeMappingEntry{QString::fromLatin1(type), QString::fromLatin1(icon),
                                           QStringLiteral("folder"), QString(), QString()};
        };
        IMBIconTypeMapping made;
        made.entries = {
            entry("Events", "VN_iPhoto_Events.pdf"),       entry("Event", "VN_iPhoto_Albums.pdf"),
            entry("Photos", "VN_iPhoto_Photos.pdf"),       entry("Shelf", "VN_iPhoto_Albums.pdf"),
            entry("Flagged", "VN_iPhoto_Flagged.pdf"),     entry("Special Month", "VN_iPhoto_Last12mos.pdf"),
            entry("Special Roll", "VN_iPhoto_Latest.pdf"), entry("Selected Event Album", "VN_iPhoto_Events.pdf"),
            entry("Published", "VN_iPhoto_Albums.pdf"),    entry("Favorites", "VN_iPhoto_Favorites.pdf")};
        made.unknownTypeEntry = entry("Regular", "VN_iPhoto_Photos.pdf");
        return made;
    }();
    return table;
}

pf::Ref<pf::Image> IMBIconCache::iconForType(const QString& type, const QString& bundleID,
                                             const IMBIconTypeMapping& table)
{
    if (type.isEmpty())
        return nullptr;
    QMutexLocker locker(&m_lock);
    // operator[] inserts an empty inner hash for an unseen bundle, so even a miss leaves an entry
    // for that bundle.
    QHash<QString, pf::Ref<pf::Image>>& icons = m_icons[bundleID];
    if (pf::Ref<pf::Image> cached = icons.value(type))
        return cached;
    pf::Ref<pf::Image> loaded = loadIconForType(type, bundleID, table);
    // The folder icon is returned without being inserted, so the next call for this type tries to
    // load again.
    if (!loaded)
        return ImageMediaInfo::sharedGenericFolderIcon();
    loaded->setSize(QSizeF(16, 16));
    icons.insert(type, loaded);
    return loaded;
}

pf::Ref<pf::Image> IMBIconCache::loadIconForType(const QString& type, const QString& bundleID,
                                                 const IMBIconTypeMapping& table)
{
    // An empty bundle gives null here, and iconForType then returns the folder icon.
    if (type.isEmpty() || bundleID.isEmpty())
        return nullptr;
    // Entries are tried in table order. If the images of an earlier entry with the same type fail
    // to load, a later entry with that type still gets its turn.
    for (const IMBIconTypeMappingEntry& entry : table.entries) {
        if (entry.iconType != type)
            continue;
        if (pf::Ref<pf::Image> image =
                ImageMediaInfo::imageResourceNamed(entry.applicationIconName, bundleID, entry.fallbackIconName))
            return image;
        if (!entry.alternateBundlePath.isEmpty()) {
            if (pf::Ref<pf::Image> image =
                    pf::Image::fromFile(entry.alternateBundlePath + QLatin1Char('/') + entry.alternateIconName)) {
                image->setSize(QSizeF(16, 16));
                return image;
            }
        }
    }
    // Reached when no entry matches the type, or when none of the matching entries loaded an
    // image.
    return ImageMediaInfo::imageResourceNamed(table.unknownTypeEntry.applicationIconName, bundleID,
                                              table.unknownTypeEntry.fallbackIconName);
}
