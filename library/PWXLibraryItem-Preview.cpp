/*
 * Produces, caches and refreshes an item's preview image. previewImageLoadingAsynchronously tries
 * the cache first, then renders from a loaded object, or else reads the package's preview file,
 * either on the shared queue or inline. File results pass through deliverLoadedImage, which falls
 * back to rendering from the object when the file held no image. setPreviewImage stores into the
 * cache and posts kPWXLibraryObjectImageUpdated. The per-item m_imageLoading flag stops
 * overlapping loads of the same item.
 */
#include "library/PWXLibraryItem.h"

#include "frameworks/penwork/support/RVLog.h"
#include "library/PWXLibrary.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/OperationQueue.h"
#include "platform/foundation/OutsideFile.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/ImageReader.h"

#include <QCache>
#include <QDir>
#include <QFile>
#include <QFileInfo>

// Previews: one process-wide cache by unique key, filled on the main thread; package previews
// are decoded on one shared queue.

namespace {

// Upper bound on the bytes read from one preview file: 64 × 1024 × 1024.
constexpr qint64 kMaxPreviewBytes = qint64(64) * 1024 * 1024;
// Edge length of the square that PDF previews are fitted into.
constexpr int kPreviewPixels = 128;

QCache<QString, QImage>& iconCache()
{
    // Created once on the first call, with kIconCacheLimit as its maximum total cost. Each insert
    // uses QCache's default cost of 1, so the limit is a count of images. The cache owns the
    // images and deletes any it evicts.
    static QCache<QString, QImage>* cache = [] {
        auto* made = new QCache<QString, QImage>(PWXLibraryItem::kIconCacheLimit);
        RVLog(kInfoEvent, QStringLiteral("icon cache allocated: %1 entries").arg(PWXLibraryItem::kIconCacheLimit));
        return made;
    }();
    return *cache;
}

std::atomic<bool> g_loadsImagesUsingThread{true};
// Counts every call to loadImageWithPath from any thread; read by previewDecodeCount.
std::atomic<qint64> g_previewDecodes{0};

bool readFile(const QString& path, QByteArray* data)
{
    *data = pf::OutsideFile::read(path, kMaxPreviewBytes);
    // Success means the read returned a non-null array; callers then move on to the fallback file
    // or give up.
    return !data->isNull();
}

} // namespace

QImage PWXLibraryItem::iconForItem(const PWXLibraryItem& item)
{
    // Off the main thread this returns a null image rather than touching the cache.
    if (!pf::RunLoop::isMainThread())
        return QImage();
    // The cached pointer stays valid only until the cache next changes, so the image is copied
    // out.
    const QImage* image = iconCache().object(item.uniqueKey());
    return image ? *image : QImage();
}

void PWXLibraryItem::setIconForItem(const QImage& image, const PWXLibraryItem& item)
{
    // An empty key is ignored. A null image removes the entry, which is how a later request is
    // made to load the preview again.
    if (!pf::RunLoop::isMainThread() || item.uniqueKey().isEmpty())
        return;
    if (image.isNull())
        iconCache().remove(item.uniqueKey());
    else
        iconCache().insert(item.uniqueKey(), new QImage(image));
}

qint64 PWXLibraryItem::previewDecodeCount()
{
    return g_previewDecodes.load();
}

void PWXLibraryItem::clearIconCache()
{
    iconCache().clear();
}

pf::OperationQueue& PWXLibraryItem::iconFetchQueue()
{
    static pf::OperationQueue queue;
    return queue;
}

bool PWXLibraryItem::loadsImagesUsingThread()
{
    return g_loadsImagesUsingThread.load();
}

void PWXLibraryItem::setLoadsImagesUsingThread(bool threaded)
{
    g_loadsImagesUsingThread.store(threaded);
}

QImage PWXLibraryItem::previewImageLoadingAsynchronously(bool asynchronously)
{
    const QImage cached = iconForItem(*this);
    if (!cached.isNull())
        return cached;
    // While a load is in flight for this item, further requests get a null image instead of
    // starting a second load.
    if (m_imageLoading.load())
        return QImage();
    m_imageLoading.store(true);
    // A loaded object is rendered at once, on this thread, whatever `asynchronously` asks for.
    if (m_object) {
        const QImage made = makePreviewImage();
        setPreviewImage(made);
        m_imageLoading.store(false);
        return made;
    }
    if (!hasValidPath()) {
        // Nothing is loading: a later request, once the package exists, must not be refused.
        m_imageLoading.store(false);
        return QImage();
    }
    const QString source = QDir(path()).filePath(kQuickLookEntry + QLatin1Char('/') + kPreviewEntry);
    if (asynchronously && loadsImagesUsingThread()) {
        // A weak reference, so the queued work does not keep the item alive; if the item is gone,
        // the result is dropped.
        pf::Weak<PWXLibraryItem> self = ref<PWXLibraryItem>();
        iconFetchQueue().addOperation([self, source] {
            QImage image = loadImageWithPath(source);
            // The result is delivered only when an image decoded or a preview or TIFF file exists.
            // If neither holds, the loading flag stays set and the item does not try again this
            // run.
            const bool readable = !image.isNull() || QFileInfo::exists(source)
                || QFileInfo::exists(QFileInfo(source).path() + QStringLiteral("/Preview.tif"));
            pf::performOnMainThread(
                [self, image, readable] {
                    pf::Ref<PWXLibraryItem> item = self.lock();
                    if (item && readable)
                        item->deliverLoadedImage(image);
                },
                false);
        });
        return QImage();
    }
    // The inline path makes the same check, without testing for the TIFF sibling. It returns what
    // the cache holds afterwards, which is null if delivery failed.
    const QImage image = loadImageWithPath(source);
    const bool readable = !image.isNull() || QFileInfo::exists(source);
    if (readable)
        deliverLoadedImage(image);
    return iconForItem(*this);
}

QImage PWXLibraryItem::loadImageWithPath(const QString& path)
{
    // Counted before reading, so reads that fail are counted too.
    g_previewDecodes.fetch_add(1);
    QByteArray data;
    if (!readFile(path, &data)) {
        pf::log(QStringLiteral("PDF not found at '%1', trying TIFF").arg(path));
        // "dir/Preview.pdf" becomes "dir/Preview.tif".
        const QString tiff =
            QFileInfo(path).path() + QLatin1Char('/') + QFileInfo(path).completeBaseName() + QStringLiteral(".tif");
        if (!readFile(tiff, &data)) {
            pf::logWarning(QStringLiteral("an error occurred: %1 could not be read").arg(tiff));
            return QImage();
        }
    }
    // "Preview.pdf" holds PDF data or, for bitmap previews, TIFF (or PNG) data.
    if (data.startsWith("%PDF")) {
        // Data that starts with "%PDF" but fails to load as PDF falls through to the general image
        // reader.
        pf::Ref<pf::Image> pdf = pf::Image::fromPdfData(data);
        if (pdf) {
            QSizeF size = pdf->size();
            // A PDF with an empty page size is treated as a 128-pixel square.
            if (size.isEmpty())
                size = QSizeF(kPreviewPixels, kPreviewPixels);
            // A 200×100 page is fitted to 128×64.
            return pdf->bitmap(size.scaled(QSizeF(kPreviewPixels, kPreviewPixels), Qt::KeepAspectRatio).toSize());
        }
    }
    // Within the decoding bounds of every picture the program reads.
    QImage image = pf::ImageReader::read(data);
    if (image.isNull())
        pf::log(
            QStringLiteral("image data (%1 bytes) was read but not a valid image for '%2' - will try making new image")
                .arg(data.size())
                .arg(path));
    return image;
}

void PWXLibraryItem::deliverLoadedImage(const QImage& image)
{
    // A real image is stored and clears the loading flag.
    if (!image.isNull()) {
        setPreviewImage(image);
        m_imageLoading.store(false);
        return;
    }
    // The file was there but held no image: the object makes one, here on the main thread,
    // where the object lives.
    if (!representedObject()) {
        pf::logWarning(QStringLiteral("could not create preview image for '%1'. Giving up").arg(name()));
        return; // stays marked: the run does not try again
    }
    // Renders from the object as a fallback; a null result leaves the loading flag set, as above.
    const QImage made = makePreviewImage();
    if (made.isNull()) {
        pf::logWarning(QStringLiteral("could not create preview image for '%1'. Giving up").arg(name()));
        return;
    }
    setPreviewImage(made);
    m_imageLoading.store(false);
}

void PWXLibraryItem::setPreviewImage(const QImage& image)
{
    // A null image clears this item's cache entry, and the notification is still posted.
    setIconForItem(image, *this);
    pf::NotificationCenter::defaultCenter().post(kPWXLibraryObjectImageUpdated, this);
}

bool PWXLibraryItem::remakeIconOnDisk()
{
    // Renders from the object. The cache is updated even when the render is null.
    const QImage image = makePreviewImage();
    setPreviewImage(image);
    // writeToFile renders the preview again for the package's preview files.
    const bool written = !image.isNull() && writeToFile();
    if (written)
        RVLog(kFileEvent, QStringLiteral("updated icon for '%1' at %2").arg(name(), path()));
    else
        RVLog(kFileEvent, QStringLiteral("FAILED to update icon for '%1'").arg(name()));
    return written;
}

QByteArray PWXLibraryItem::previewData() const
{
    QByteArray data;
    // Empty when there is no package or the read fails.
    if (hasValidPath())
        readFile(QDir(path()).filePath(kQuickLookEntry + QLatin1Char('/') + kPreviewEntry), &data);
    return data;
}

QImage PWXLibraryItem::previewThumbnail() const
{
    QByteArray data;
    if (!hasValidPath()
        || !readFile(QDir(path()).filePath(kQuickLookEntry + QLatin1Char('/') + kThumbnailEntry), &data))
        return QImage();
    // Decodes the small thumbnail that writeToFile stores as JPEG.
    return pf::ImageReader::read(data);
}
