/*
 * Makes one item per template package and reads each package's parts lazily. The class operations
 * look items up in a static cache keyed by the cleaned local path and make and store the missing
 * ones; the filtered variant then swaps in objects from a previous list that have the same URL.
 * The first call to image() starts a thread-pool task that reads the package's thumbnail entry and
 * hands the result back to the main thread through a queued call on the application object.
 * imageArrived then clears the busy flag, remembers a failure and publishes the image through
 * setImage's key-value change and notification. The size text, the page size and the map scale are
 * each read once and kept in optionals.
 */
#include "app/CVLTemplateItem.h"

#include "app/PWXMapScale.h"
#include "app/RVCartavelDocument.h"
#include "frameworks/measurement/RVUnitLength.h"
#include "frameworks/penwork/layers/PWDrawing.h"
#include "frameworks/penwork/support/RVLog.h"
#include "platform/foundation/ClassBuilder.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/OutsideFile.h"
#include "platform/foundation/PropertyList.h"
#include "platform/graphics/ImageReader.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMetaObject>
#include <QThreadPool>

#include <algorithm>

// Registers the properties for key-value access. The image and dimensionsAndScaleInfo getters are
// computed, with no setter given, and cast away const because both fill their caches on the first
// read.
PF_DEFINE_CLASS(CVLTemplateItem, pf::Object)
{
    b.property("name", &CVLTemplateItem::name);
    b.property("url", &CVLTemplateItem::url);
    b.property("path", &CVLTemplateItem::path);
    // Read lazily (and the image made in the background) on first use.
    b.property("image", std::function<QVariant(const CVLTemplateItem&)>([](const CVLTemplateItem& item) {
                   return QVariant(const_cast<CVLTemplateItem&>(item).image());
               }),
               {});
    b.property("dimensionsAndScaleInfo",
               std::function<QVariant(const CVLTemplateItem&)>([](const CVLTemplateItem& item) {
                   return QVariant(const_cast<CVLTemplateItem&>(item).dimensionsAndScaleInfo());
               }),
               {});
}

namespace {

// Packages larger than this are not templates we show anything of.
constexpr qint64 kMaxEntrySize = 16 * 1024 * 1024;

// A function-local static, made on the first call. It holds strong references, so a cached item
// lives until invalidateCache clears the hash, even when no list shows it.
QHash<QString, pf::Ref<CVLTemplateItem>>& itemCache()
{
    static QHash<QString, pf::Ref<CVLTemplateItem>> cache;
    return cache;
}

// Keys on the cleaned local path, so "a/./b.cvl" and "a/b.cvl" find the same item.
QString cacheKey(const QUrl& url)
{
    return QDir::cleanPath(url.toLocalFile());
}

// Reads one entry inside the package directory, capped at kMaxEntrySize. Callers treat an empty
// result as an absent entry.
QByteArray readEntry(const QString& package, const QString& entry)
{
    return pf::OutsideFile::read(QDir(package).filePath(entry), kMaxEntrySize);
}

} // namespace

// The name is the file name up to its last dot, so "City Map.v2.cvl" gives "City Map.v2".
CVLTemplateItem::CVLTemplateItem(const QUrl& url) : m_url(url), m_name(QFileInfo(url.toLocalFile()).completeBaseName())
{
}

QList<pf::Ref<CVLTemplateItem>> CVLTemplateItem::cache()
{
    return itemCache().values();
}

void CVLTemplateItem::cacheObject(const pf::Ref<CVLTemplateItem>& item)
{
    if (item)
        itemCache().insert(cacheKey(item->url()), item);
}

void CVLTemplateItem::invalidateCache()
{
    itemCache().clear();
}

pf::Ref<CVLTemplateItem> CVLTemplateItem::cachedObjectForURL(const QUrl& url)
{
    return itemCache().value(cacheKey(url));
}

// Non-local URLs are dropped. A URL listed twice yields the same cached object twice. The stable
// sort keeps equal names in input order, and QString's operator< compares code units, so "Zeta"
// sorts before "alpha".
QList<pf::Ref<CVLTemplateItem>> CVLTemplateItem::templateItemsWithURLs(const QList<QUrl>& urls)
{
    QList<pf::Ref<CVLTemplateItem>> items;
    for (const QUrl& url : urls) {
        if (!url.isLocalFile())
            continue;
        pf::Ref<CVLTemplateItem> item = cachedObjectForURL(url);
        if (!item) {
            item = std::make_shared<CVLTemplateItem>(url);
            cacheObject(item);
        }
        items.append(item);
    }
    std::stable_sort(items.begin(), items.end(), [](const auto& a, const auto& b) { return a->name() < b->name(); });
    return items;
}

// Every URL goes through the cache before the filter is applied, so a filtered-out file still gets
// a cached item. Each kept item is matched against previous by a linear scan.
QList<pf::Ref<CVLTemplateItem>> CVLTemplateItem::templateItemsWithURLs(const QList<QUrl>& urls,
                                                                       const QList<pf::Ref<CVLTemplateItem>>& previous,
                                                                       const QString& filter)
{
    QList<pf::Ref<CVLTemplateItem>> kept;
    for (const pf::Ref<CVLTemplateItem>& item : templateItemsWithURLs(urls)) {
        if (!filter.isEmpty() && !item->name().contains(filter, Qt::CaseInsensitive))
            continue;
        // The object from previous is preferred, so the list keeps the object identity that the
        // view already shows, together with its thumbnail state.
        pf::Ref<CVLTemplateItem> shown = item;
        for (const pf::Ref<CVLTemplateItem>& old : previous)
            if (old && old->url() == item->url()) {
                shown = old;
                break;
            }
        kept.append(shown);
    }
    return kept;
}

// Returns at once in every case. Only a call that finds no image, no fetch under way and no
// earlier failure starts a task, and it returns the null image. The flags stop a second task while
// the first one runs.
QImage CVLTemplateItem::image()
{
    if (!m_image.isNull() || m_isFetchingImage || m_imageFailed)
        return m_image;
    m_isFetchingImage = true;
    // The task holds the item, so the item outlives it even when the cache lets go of it.
    pf::Ref<CVLTemplateItem> self = ref<CVLTemplateItem>();
    // The path is copied by value so that the worker reads no member of the item from its own
    // thread.
    const QString path = this->path();
    QThreadPool::globalInstance()->start([self, path] {
        RVLog(kFileEvent, QStringLiteral("creating image thumbnail for: %1").arg(path));
        const QImage made = generateImage(path);
        if (made.isNull())
            RVLog(kFileEvent, QStringLiteral("unable to create thumbnail for '%1'").arg(path));
        // Queued onto the application object, so imageArrived, and the notification it leads to,
        // run in the main thread's event loop and not on the worker.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [self, made] { self->imageArrived(made); }, Qt::QueuedConnection);
    });
    return m_image;
}

void CVLTemplateItem::imageArrived(const QImage& image)
{
    // The busy flag is cleared before setImage, so observers that react to the notification
    // already see isFetchingImage as false.
    m_isFetchingImage = false;
    // A failure is remembered: asking again would only fail again.
    m_imageFailed = image.isNull();
    setImage(image);
}

// The will/did pair brackets the assignment for key-value observers of "image". The notification
// follows with the item as its object, which the picker uses to find the row to repaint. A direct
// call leaves the fetch flags as they are.
void CVLTemplateItem::setImage(const QImage& image)
{
    willChangeValueForKey(QStringLiteral("image"));
    m_image = image;
    didChangeValueForKey(QStringLiteral("image"));
    pf::NotificationCenter::defaultCenter().post(kImageDidChangeNotification, this);
}

// Static and touches only its argument, so it can run on a worker. The entry path is the
// quick-look folder and the thumbnail file joined by '/'.
QImage CVLTemplateItem::generateImage(const QString& path)
{
    const QByteArray data =
        readEntry(path, RVCartavelDocument::kQuickLookEntry + QLatin1Char('/') + RVCartavelDocument::kThumbnailEntry);
    if (data.isEmpty())
        return {};
    // Scaled as it is decoded: a few kilobytes may claim a picture of gigabytes.
    return pf::ImageReader::readThumbnail(data, kThumbnailSize);
}

QString CVLTemplateItem::dimensionsAndScaleInfo()
{
    // readInfo always leaves m_info set, if only to an empty string, so the dereference below has
    // a value.
    readInfo();
    return *m_info;
}

QSizeF CVLTemplateItem::pageSize()
{
    readInfo();
    return m_pageSize;
}

void CVLTemplateItem::readInfo()
{
    if (m_info)
        return;
    // Marking the read as done before any early return means that a package without info, or with
    // non-numeric sizes, is not read again.
    m_info = QString();
    const QByteArray data = readEntry(path(), RVCartavelDocument::kInfoEntry);
    if (data.isEmpty())
        return;
    const QVariantMap info = pf::PropertyList::value(data).toMap();
    RVLog(kFileEvent, QStringLiteral("meta info: %1").arg(info.size()));
    const QString dimensions = kPWDrawingDimensionsInfoKey.toLower();
    // The keys are the lowercased dimensions key followed by ".size_width" and ".size_height".
    const QVariant width = info.value(dimensions + QStringLiteral(".size_width"));
    const QVariant height = info.value(dimensions + QStringLiteral(".size_height"));
    if (!pf::isNumber(width) || !pf::isNumber(height))
        return;
    // Sizes that are not positive leave the page size empty, but they still produce the text
    // below.
    if (width.toDouble() > 0 && height.toDouble() > 0)
        m_pageSize = QSizeF(width.toDouble(), height.toDouble());
    pf::Ref<RVUnitLength> unit =
        RVUnitLength::unitWithName(info.value(kPWDrawingDimensionsUnitsInfoKey).toString().toLower());
    // The sizes are stored in points; they are shown in the drawing's unit.
    const double factor = unit && unit->conversionFactorForPoints() > 0 ? unit->conversionFactorForPoints() : 1.0;
    // Example: a width of 595.276 and a height of 841.89 with a conversion factor of 2.834646 give
    // "210.0 x 297.0 " followed by the unit's symbol. With no unit found the values stay as they
    // are and the label is "pt"; a found unit whose factor is not positive keeps its own symbol
    // and divides by 1.
    m_info = QString::asprintf("%.1f x %.1f ", width.toDouble() / factor, height.toDouble() / factor)
        + (unit ? unit->symbol() : QStringLiteral("pt"));
}

// Kept like readInfo's result. m_scale holds an empty Ref before anything is read, so every
// failure path leaves a cached null and the entry is read at most once.
pf::Ref<PWXMapScale> CVLTemplateItem::scale()
{
    if (m_scale)
        return *m_scale;
    m_scale = pf::Ref<PWXMapScale>();
    const QByteArray data = readEntry(path(), RVCartavelDocument::kAuxiliaryEntry);
    if (data.isEmpty())
        return nullptr;
    try {
        pf::KeyedUnarchiver unarchiver(data);
        if (!unarchiver.isValid())
            return nullptr;
        // Expects the root to be a map that holds the scale under kMapScaleKey.
        const QVariant root = unarchiver.decodePropertyListValue(pf::KeyedArchiver::kRootKey);
        unarchiver.finishDecoding();
        // A decode that failed anywhere hands nothing out.
        if (!unarchiver.error().isNull() || root.typeId() != QMetaType::QVariantMap)
            return nullptr;
        m_scale = pf::fromVariant<pf::Ref<PWXMapScale>>(root.toMap().value(RVCartavelDocument::kMapScaleKey));
    } catch (const std::exception& error) {
        RVLog(kFileEvent,
              QStringLiteral("template auxiliary info could not be read: %1").arg(QString::fromUtf8(error.what())));
        m_scale = pf::Ref<PWXMapScale>();
    }
    return *m_scale;
}
