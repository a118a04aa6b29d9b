/*
 * Stands for one image file of the media browser. The name comes from the path and follows the
 * show-extensions default. The pixel size and the thumbnail are fetched off the painting path: SVG
 * files go to PWSVGPreview with the item as its delegate, other files go to
 * RVAsynchronousImageLoader, and the item passes itself as the receiver in both cases. image() and
 * the callbacks share m_requestInProgress, m_previewFailed and m_fetchAnnounced, which decide
 * whether another request may start. Each arriving result is stored and announced as
 * kRVImagePathItemImageUpdated on the default notification center.
 */
#include "browsers/RVImagePath.h"

#include "browsers/RVAsynchronousImageLoader.h"
#include "browsers/RVMediaBrowserController.h"
#include "frameworks/penwork/support/RVLog.h"
#include "platform/foundation/ClassBuilder.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/ImageReader.h"
#include "platform/graphics/ImageSource.h"
#include "platform/ui/Workspace.h"

#include <QFileInfo>
#include <QPainter>

// Exposes name and imageUID as reflective properties, the latter being the local path kept in
// m_identifier.
PF_DEFINE_CLASS(RVImagePath, pf::Object)
{
    b.property("name", &RVImagePath::name);
    b.property("imageUID", &RVImagePath::imageUID);
}

RVImagePath::RVImagePath(const QUrl& url, const pf::Ref<pf::Object>& mediaBrowser, const QUrl& thumbnailURL)
    : m_mediaBrowser(mediaBrowser), m_url(url), m_thumbnailURL(thumbnailURL), m_identifier(url.toLocalFile())
{
}

RVImagePath::~RVImagePath() = default;

bool RVImagePath::showsFileExtensions()
{
    return pf::UserDefaults::standard().boolForKey(kRVMediaBrowserShowFileExtensions);
}

bool RVImagePath::isSVGExtension(const QString& extension)
{
    return RVMediaBrowserController::svgFileTypes().contains(extension, Qt::CaseSensitive);
}

QString RVImagePath::name() const
{
    const QFileInfo info(path());
    // The extension is dropped only when the default says to hide it and there is one.
    // completeBaseName drops just the last suffix, so "a.b.png" shows as "a.b", and "README" keeps
    // its full name either way.
    return showsFileExtensions() || info.suffix().isEmpty() ? info.fileName() : info.completeBaseName();
}

QString RVImagePath::fileExtension() const
{
    return QFileInfo(path()).suffix();
}

QVariantMap RVImagePath::imageAttributes()
{
    // The optional tells "never read" from "read and empty", so a file with no properties is not
    // read again on each call.
    if (!m_attributes)
        m_attributes = pf::ImageSource::properties(path());
    return *m_attributes;
}

QString RVImagePath::imageSubtitle()
{
    // The size is read from the file's header on the loaders' queue: nothing of the file is
    // read while the grid paints.
    if (!m_pixelSize) {
        // The request flag keeps this to one fetch per item, since m_pixelSize stays unset until
        // imageLoaderDidReadPixelSize runs.
        if (!m_pixelSizeRequested) {
            m_pixelSizeRequested = true;
            RVAsynchronousImageLoader::fetchPixelSizeAtURL(m_url, ref<RVImagePath>());
        }
        return QString();
    }
    // A size that arrived with a zero side still sets m_pixelSize, so the subtitle stays empty
    // without asking again.
    if (m_pixelSize->width() >= 1 && m_pixelSize->height() >= 1)
        return QStringLiteral("%1 x %2").arg(m_pixelSize->width()).arg(m_pixelSize->height());
    return QString();
}

void RVImagePath::imageLoaderDidReadPixelSize(const QSize& size)
{
    m_pixelSize = size;
    // Observers learn that imageSubtitle now has something to show; the same name serves for
    // subtitle and image updates.
    post(kRVImagePathItemImageUpdated);
}

QImage RVImagePath::thumbnailFromImage(const QImage& image)
{
    if (image.isNull() || image.width() < 1 || image.height() < 1)
        return QImage();
    QSize size = image.size();
    // Only shrinks: 300x200 becomes 150x100, while 100x40 is drawn at its own size.
    if (size.width() > kThumbnailSide || size.height() > kThumbnailSide)
        size.scale(int(kThumbnailSide), int(kThumbnailSide), Qt::KeepAspectRatio);
    // Guards extreme shapes: 1000x1 scales to 150x0, which this raises to 150x1 so the QImage is
    // not null.
    size = size.expandedTo(QSize(1, 1));
    QImage thumbnail(size, QImage::Format_ARGB32_Premultiplied);
    // The image is composited onto white, so transparent areas end up white rather than undefined.
    thumbnail.fill(Qt::white);
    QPainter painter(&thumbnail);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRect(QPoint(), size), image);
    return thumbnail;
}

QImage RVImagePath::thumbnailForPath(const QString& path)
{
    // Scaled as it is decoded where the format allows it, within the bounds every picture is
    // read to: a few kilobytes claiming a huge picture cost this thread, never the window.
    pf::Error refused;
    // First try: the reader scales while decoding, to at most 150 on a side. A null result falls
    // through to pf::Image.
    const QImage read = pf::ImageReader::readThumbnail(path, int(kThumbnailSide), &refused);
    if (!read.isNull())
        return thumbnailFromImage(read);
    // PDF, and the formats only our own readers know; a PDF's drawing is bounded too.
    pf::Ref<pf::Image> image = pf::Image::fromFile(path);
    if (!image || !image->isValid())
        return QImage();
    QSizeF size = image->size();
    if (size.width() > kThumbnailSide || size.height() > kThumbnailSide)
        size.scale(kThumbnailSide, kThumbnailSide, Qt::KeepAspectRatio);
    return thumbnailFromImage(image->bitmap(size.toSize().expandedTo(QSize(1, 1))));
}

bool RVImagePath::isVisible() const
{
    // Looked up through the weak reference. If the browser is gone or is not an RVImagePathHost,
    // the item counts as hidden and asks for nothing.
    auto* host = dynamic_cast<RVImagePathHost*>(m_mediaBrowser.lock().get());
    return host && host->itemVisibleInView(*this);
}

QImage RVImagePath::image()
{
    // Returns the stored image, or null without a new request while one is in flight or after a
    // failure, so a broken file is not fetched again on every paint.
    if (!m_image.isNull() || m_requestInProgress || m_previewFailed)
        return m_image;
    // An off-screen item returns null and stays free to ask on a later call.
    if (!isVisible())
        return QImage();
    // Set before dispatching: svgPreviewShouldStart or a completion callback may clear it, and
    // setting it afterwards would then leave it stuck true.
    m_requestInProgress = true;
    if (isSVG())
        PWSVGPreview::svgPreviewWithSVGURL(m_url, this);
    else
        RVAsynchronousImageLoader::fetchImageAtURL(m_url, ref<RVImagePath>());
    return QImage();
}

void RVImagePath::setImage(const QImage& image)
{
    m_image = image;
    post(kRVImagePathItemImageUpdated);
}

void RVImagePath::remakeThumbnail()
{
    // Only SVG items without a running request are redone. Clearing the failure flag and the image
    // makes the next image() call request again.
    if (!isSVG() || m_requestInProgress)
        return;
    PWSVGPreview::removeCachedSVGPreviewForURL(m_url);
    m_previewFailed = false;
    setImage(QImage());
}

void RVImagePath::revealInFinder() const
{
    pf::Workspace::shared().activateFileViewerSelectingURLs({m_url});
}

void RVImagePath::previewCancelled()
{
    // Clears the announcement too, so a later svgPreviewDidEnd posts no completion without a
    // matching start.
    m_requestInProgress = false;
    m_fetchAnnounced = false;
}

RVImagePath::RepresentationType RVImagePath::imageRepresentationType() const
{
    // The quick-look preference wins over the SVG check.
    if (RVMediaBrowserController::prefersQuickLookPreview())
        return RepresentationType::QuickLookPath;
    return isSVG() ? RepresentationType::ImageObject : RepresentationType::Path;
}

QVariant RVImagePath::imageRepresentation()
{
    if (imageRepresentationType() == RepresentationType::ImageObject)
        return image();
    // Path types draw the separate thumbnail file when one was given, else the image file itself.
    return m_thumbnailURL.isEmpty() ? path() : m_thumbnailURL.toLocalFile();
}

bool RVImagePath::isEqual(const pf::Reflective* other) const
{
    if (other == this)
        return true;
    const auto* item = dynamic_cast<const RVImagePath*>(other);
    // Equality by local path, matching hash(), so two items for the same file count as one.
    return item && item->m_identifier == m_identifier;
}

QString RVImagePath::description() const
{
    return QStringLiteral("%1 %2 image=%3, waiting=%4, failed=%5")
        .arg(pf::Object::description(), m_url.toString(),
             m_image.isNull() ? QStringLiteral("(null)")
                              : QStringLiteral("%1x%2").arg(m_image.width()).arg(m_image.height()),
             m_requestInProgress ? QStringLiteral("YES") : QStringLiteral("NO"),
             m_previewFailed ? QStringLiteral("YES") : QStringLiteral("NO"));
}

void RVImagePath::post(const QString& name)
{
    // A strong reference is held across the post, so an observer that drops the last reference
    // cannot destroy the item mid-notification.
    pf::Ref<RVImagePath> keep = ref<RVImagePath>();
    pf::NotificationCenter::defaultCenter().post(name, this);
}

bool RVImagePath::svgPreviewShouldStart(PWSVGPreview&)
{
    const bool visible = isVisible();
    // Refused: nothing more will come, so the item may ask again once it is on screen.
    if (!visible)
        m_requestInProgress = false;
    return visible;
}

void RVImagePath::svgPreviewDidStart(PWSVGPreview&)
{
    // Remembered so that svgPreviewDidEnd posts the completion only for fetches whose start was
    // announced.
    m_fetchAnnounced = true;
    post(kRVImagePathWillStartAsynchronousFetch);
}

void RVImagePath::svgPreviewDidEnd(PWSVGPreview& preview)
{
    // previewItemURL prefers this cached preview URL over the source file once it is set.
    m_svgPreviewURL = preview.cachedPreviewURL();
    m_requestInProgress = false;
    if (m_fetchAnnounced) {
        m_fetchAnnounced = false;
        post(kCGImagePathDidCompleteAsynchronousFetch);
    }
}

void RVImagePath::svgPreviewImageAvailable(PWSVGPreview& preview)
{
    m_requestInProgress = false;
    setImage(preview.image());
}

void RVImagePath::svgPreviewFailed(PWSVGPreview&)
{
    RVLog(kFileEvent, QStringLiteral("the preview of '%1' could not be made").arg(path()));
    // The failure flag stops image() from asking again until remakeThumbnail clears it.
    m_previewFailed = true;
    m_requestInProgress = false;
}

void RVImagePath::imageLoaderDidLoadImage(const QImage& image)
{
    m_requestInProgress = false;
    // A file that gives no thumbnail is not read again on every display.
    m_previewFailed = image.isNull();
    setImage(image);
}
