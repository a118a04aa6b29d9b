/*
 * Makes preview images of SVG files on a small background pool and keeps them as PNG files in a
 * cache folder. svgPreviewWithSVGURL holds each new preview in a main-thread list and defers start
 * to the event loop. start asks the delegate, then hands the path, the cache folder and the shared
 * cancel flag to renderPreview on the pool, and the Result is posted back to the main thread for
 * finish to deliver. The folder setting is shared between threads under a mutex, and each preview
 * copies it when made. end removes the preview from the list, leaving only callers' pointers to
 * keep it alive.
 */
#include "frameworks/penwork/svg/PWSVGPreview.h"

#include "platform/foundation/OperationQueue.h"
#include "platform/foundation/OutsideFile.h"
#include "platform/graphics/ImageReader.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QPainter>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSvgRenderer>
#include <QThreadPool>

#include <algorithm>
#include <vector>

struct PWSVGPreview::Result {
    bool ok = false;
    QImage image;
    QString cachePath;
    bool fromCache = false;
};

namespace {

QMutex& folderMutex()
{
    static QMutex mutex;
    return mutex;
}

QString& folderSetting()
{
    static QString folder;
    return folder;
}

// Previews that have not ended; the framework holds them so that callers need not. Touched on
// the main thread only.
std::vector<std::shared_ptr<PWSVGPreview>>& activePreviews()
{
    static std::vector<std::shared_ptr<PWSVGPreview>> previews;
    return previews;
}

QThreadPool& renderPool()
{
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool;
        // Between one and two threads: an ideal count of 8 gives 2, and a count of 1 or less gives
        // 1.
        p->setMaxThreadCount(std::max(1, std::min(2, QThread::idealThreadCount())));
        pf::finishBeforeExit(*p);
        return p;
    }();
    return *pool;
}

const QRegularExpression& cacheFileNamePattern()
{
    // Matches only names cacheFilePath makes (40 hex digits, a dash, 16 hex digits, .png), so
    // removing cache files never touches anything else in the folder.
    static const QRegularExpression pattern(QStringLiteral("^[0-9a-f]{40}-[0-9a-f]{16}\\.png$"));
    return pattern;
}

QString pathPrefix(const QString& absolutePath)
{
    // Every prefix has the same length and ends in the dash, so a name starts with one path's
    // prefix only when its first 40 digits are exactly that path's hash.
    return QString::fromLatin1(QCryptographicHash::hash(absolutePath.toUtf8(), QCryptographicHash::Sha1).toHex())
        + u'-';
}

// <hash of the path>-<hash of path, size and modification time>.png: a changed file gets a new
// name, and all the names of one file share their start so that they can be removed together.
QString cacheFilePath(const QString& folder, const QFileInfo& file)
{
    if (folder.isEmpty() || !file.isFile())
        return {};
    const QString path = file.absoluteFilePath();
    // Size and modification time in milliseconds enter the second hash, so editing or replacing
    // the file changes the name's second half while its prefix stays.
    const QByteArray state = path.toUtf8() + '\n' + QByteArray::number(file.size()) + '\n'
        + QByteArray::number(file.lastModified().toMSecsSinceEpoch());
    const QString stateHash =
        QString::fromLatin1(QCryptographicHash::hash(state, QCryptographicHash::Sha1).toHex().left(16));
    return QDir(folder).filePath(pathPrefix(path) + stateHash + QStringLiteral(".png"));
}

void removeCacheFiles(const QString& folder, const QString& prefix, const QString& except = {})
{
    if (folder.isEmpty())
        return;
    const QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::Files)) {
        // With the empty prefix used by emptyCache, every name that fits the pattern is removed.
        if (!cacheFileNamePattern().match(name).hasMatch() || !name.startsWith(prefix))
            continue;
        const QString path = dir.filePath(name);
        // `except` spares the file just written; its default, the empty string, equals no path.
        if (path != except)
            QFile::remove(path);
    }
}

QSize previewSize(const QSizeF& natural)
{
    const int side = PWSVGPreview::kMaxPreviewSide;
    // Written as !(x > 0.0) so that NaN, like zero, negative and infinite sizes, gives a full
    // square.
    if (!(natural.width() > 0.0) || !(natural.height() > 0.0) || !std::isfinite(natural.width())
        || !std::isfinite(natural.height()))
        return QSize(side, side);
    // For 1000×250 the scale is 0.512, giving 512×128. For 1×10000 the width rounds to 0 and is
    // clamped to 1.
    const double scale = side / std::max(natural.width(), natural.height());
    return QSize(std::clamp(int(std::lround(natural.width() * scale)), 1, side),
                 std::clamp(int(std::lround(natural.height() * scale)), 1, side));
}

// Runs on a pool thread: the cached preview when it is current, else a new rendering, written
// to the cache.
PWSVGPreview::Result renderPreview(const QString& path, const QString& folder,
                                   const std::shared_ptr<std::atomic<bool>>& cancelled)
{
    PWSVGPreview::Result result;
    const QFileInfo info(path);
    // The size limit is checked before the cache, so an oversized file fails even when a cached
    // preview exists.
    if (!info.isFile() || info.size() > PWSVGPreview::kMaxFileBytes)
        return result;
    const QString cachePath = cacheFilePath(folder, info);
    if (!cachePath.isEmpty() && QFileInfo::exists(cachePath)) {
        // The cache lies in the user's folders: read as any outside file, within the bounds of
        // a picture.
        const QImage cached =
            pf::ImageReader::read(pf::OutsideFile::read(cachePath, pf::ImageReader::kDecodeLimitBytes));
        // A cached file that does not decode falls through to a fresh rendering, which then writes
        // over it at the same name.
        if (!cached.isNull()) {
            result.ok = true;
            result.image = cached;
            result.cachePath = cachePath;
            result.fromCache = true;
            return result;
        }
    }
    // Checked here so that a preview cancelled during the cache lookup skips the costly read and
    // render.
    if (cancelled->load())
        return result;
    const QByteArray data = pf::OutsideFile::read(path, PWSVGPreview::kMaxFileBytes);
    if (data.isNull())
        return result;
    QSvgRenderer renderer(data);
    if (!renderer.isValid())
        return result;
    QSizeF natural = renderer.defaultSize();
    // If the view box is empty too, previewSize gives the full square.
    if (natural.isEmpty())
        natural = renderer.viewBoxF().size();
    QImage image(previewSize(natural), QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return result;
    // A new QImage's pixels are uninitialised, so they must be cleared before painting.
    image.fill(Qt::transparent);
    {
        // The painter is scoped so that painting has ended before the image is copied and saved.
        QPainter painter(&image);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
        renderer.render(&painter);
    }
    result.ok = true;
    result.image = image;
    // The result stays ok when caching fails; it just carries no cachePath. mkpath makes the
    // folder on the first write.
    if (!cachePath.isEmpty() && !cancelled->load() && QDir().mkpath(folder)) {
        QSaveFile out(cachePath);
        // QSaveFile replaces the target only on commit, so a half-written PNG never appears under
        // a cache name.
        if (out.open(QIODevice::WriteOnly) && image.save(&out, "PNG") && out.commit()) {
            result.cachePath = cachePath;
            // Older previews of the same file are stale now.
            removeCacheFiles(folder, pathPrefix(info.absoluteFilePath()), cachePath);
        }
    }
    return result;
}

void postToMainThread(std::function<void()> work)
{
    // Nobody is left to hand a result to once the application object has gone.
    if (auto* application = QCoreApplication::instance())
        QMetaObject::invokeMethod(application, std::move(work), Qt::QueuedConnection);
}

} // namespace

void PWSVGPreview::setSVGThumbnailsCacheFolder(const QString& path)
{
    QMutexLocker lock(&folderMutex());
    folderSetting() = path;
}

QString PWSVGPreview::svgThumbnailsCacheFolder()
{
    QMutexLocker lock(&folderMutex());
    return folderSetting();
}

void PWSVGPreview::emptyCache()
{
    removeCacheFiles(svgThumbnailsCacheFolder(), QString());
}

void PWSVGPreview::cancelAllPreviews()
{
    // Copied because cancel calls end, which erases entries from the list being walked.
    const auto previews = activePreviews();
    for (const auto& preview : previews)
        preview->cancel();
}

std::shared_ptr<PWSVGPreview> PWSVGPreview::svgPreviewWithSVGURL(const QUrl& url, PWSVGPreviewDelegate* delegate)
{
    std::shared_ptr<PWSVGPreview> preview(new PWSVGPreview(url, delegate));
    activePreviews().push_back(preview);
    std::weak_ptr<PWSVGPreview> weak = preview;
    // Deferred so that the caller holds the pointer before any message. The weak capture means a
    // preview cancelled and released first never starts.
    postToMainThread([weak] {
        if (auto self = weak.lock())
            self->start();
    });
    return preview;
}

void PWSVGPreview::removeCachedSVGPreviewForURL(const QUrl& url)
{
    if (!url.isLocalFile())
        return;
    removeCacheFiles(svgThumbnailsCacheFolder(), pathPrefix(QFileInfo(url.toLocalFile()).absoluteFilePath()));
}

PWSVGPreview::PWSVGPreview(const QUrl& url, PWSVGPreviewDelegate* delegate)
    : m_url(url), m_delegate(delegate),
      m_delegateAlive(delegate ? delegate->svgPreviewDelegateLiveness() : std::weak_ptr<void>()),
      m_cacheFolder(svgThumbnailsCacheFolder())
{
}

PWSVGPreview::~PWSVGPreview()
{
    // Pool work still holding the flag then skips rendering and the cache write.
    m_cancelled->store(true);
}

PWSVGPreviewDelegate* PWSVGPreview::liveDelegate() const
{
    // Rechecked before every message, so a delegate that cancels or is destroyed inside one
    // callback gets no later ones.
    if (m_cancelled->load() || !m_delegate || m_delegateAlive.expired())
        return nullptr;
    return m_delegate;
}

void PWSVGPreview::cancel()
{
    m_cancelled->store(true);
    end();
}

void PWSVGPreview::end()
{
    auto& previews = activePreviews();
    previews.erase(std::remove_if(previews.begin(), previews.end(),
                                  [this](const std::shared_ptr<PWSVGPreview>& p) { return p.get() == this; }),
                   previews.end());
}

void PWSVGPreview::start()
{
    const auto self = shared_from_this(); // the delegate may drop its last hold on us
    PWSVGPreviewDelegate* delegate = liveDelegate();
    if (!delegate || !delegate->svgPreviewShouldStart(*this)) {
        end();
        return;
    }
    if (PWSVGPreviewDelegate* d = liveDelegate())
        d->svgPreviewDidStart(*this);
    // The delegate may have cancelled or been destroyed inside svgPreviewDidStart.
    if (!liveDelegate()) {
        end();
        return;
    }
    if (!m_url.isLocalFile()) {
        // A default Result has ok false, so the delegate gets svgPreviewFailed and then
        // svgPreviewDidEnd.
        finish(Result());
        return;
    }
    std::weak_ptr<PWSVGPreview> weak = self;
    const QString path = m_url.toLocalFile();
    const QString folder = m_cacheFolder;
    const auto cancelled = m_cancelled;
    // Only copies and the shared flag cross to the pool thread. If the preview is gone when work
    // finishes, weak.lock fails and the result is dropped.
    renderPool().start([weak, path, folder, cancelled] {
        if (cancelled->load())
            return;
        const Result result = renderPreview(path, folder, cancelled);
        postToMainThread([weak, result] {
            if (auto preview = weak.lock())
                preview->finish(result);
        });
    });
}

void PWSVGPreview::finish(const Result& result)
{
    const auto self = shared_from_this();
    // cancel has already called end, so there is nothing to remove here.
    if (m_cancelled->load())
        return;
    // On failure m_image stays null and the cache URL stays empty.
    if (result.ok) {
        m_image = result.image;
        m_wasCached = result.fromCache;
        m_cachedURL = result.cachePath.isEmpty() ? QUrl() : QUrl::fromLocalFile(result.cachePath);
    }
    if (PWSVGPreviewDelegate* d = liveDelegate()) {
        if (result.ok)
            d->svgPreviewImageAvailable(*this);
        else
            d->svgPreviewFailed(*this);
    }
    // liveDelegate is checked again because the previous callback may have cancelled.
    if (PWSVGPreviewDelegate* d = liveDelegate())
        d->svgPreviewDidEnd(*this);
    end();
}
