/*
 * Runs thumbnail and pixel-size reads on a shared thread pool and posts the results to the main
 * run loop. There they reach the RVImagePath item only if it still exists. fetchImageAtURL creates
 * a loader that the queued task keeps alive. loadImage makes the thumbnail, and setImage stores it
 * under the lock before posting it.
 */
#include "browsers/RVAsynchronousImageLoader.h"

#include "browsers/RVImagePath.h"
#include "platform/foundation/ClassBuilder.h"
#include "platform/foundation/OperationQueue.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/ImageReader.h"

#include <QThreadPool>

PF_DEFINE_CLASS(RVAsynchronousImageLoader, pf::Object)
{
}

RVAsynchronousImageLoader::RVAsynchronousImageLoader(const QUrl& url, const pf::Ref<RVImagePath>& delegate)
    : m_url(url), m_delegate(delegate)
{
}

QThreadPool& RVAsynchronousImageLoader::imageLoaderQueue()
{
    static QThreadPool* queue = [] {
        auto* pool = new QThreadPool;
        // Half the ideal thread count, but at least one thread. For example, 8 gives 4 and 1 gives
        // 1.
        pool->setMaxThreadCount(std::max(1, QThread::idealThreadCount() / 2));
        pf::finishBeforeExit(*pool);
        return pool;
    }();
    return *queue;
}

void RVAsynchronousImageLoader::fetchImageAtURL(const QUrl& url, const pf::Ref<RVImagePath>& delegate)
{
    auto loader = std::make_shared<RVAsynchronousImageLoader>(url, delegate);
    // The queued work keeps the loader alive until it has run.
    imageLoaderQueue().start([loader] { loader->loadImage(); });
}

void RVAsynchronousImageLoader::fetchPixelSizeAtURL(const QUrl& url, const pf::Ref<RVImagePath>& delegate)
{
    // Holding the item weakly means the task does not keep it alive. If the item is gone when the
    // size arrives on the main thread, the size is dropped.
    pf::Weak<RVImagePath> item = delegate;
    const QString path = url.toLocalFile();
    imageLoaderQueue().start([item, path] {
        const QSize size = pf::ImageReader::pixelSize(path);
        pf::RunLoop::main().perform(
            [item, size] {
                if (pf::Ref<RVImagePath> known = item.lock())
                    known->imageLoaderDidReadPixelSize(size);
            },
            0);
    });
}

QImage RVAsynchronousImageLoader::image() const
{
    QMutexLocker locker(&m_lock);
    return m_image;
}

void RVAsynchronousImageLoader::loadImage()
{
    setImage(RVImagePath::thumbnailForPath(m_url.toLocalFile()));
}

void RVAsynchronousImageLoader::setImage(const QImage& image)
{
    QMutexLocker locker(&m_lock);
    m_image = image;
    // A weak copy of the delegate is captured rather than this, so the posted call does not depend
    // on the loader still existing.
    pf::Weak<RVImagePath> delegate = m_delegate;
    pf::RunLoop::main().perform(
        [delegate, image] {
            if (pf::Ref<RVImagePath> item = delegate.lock())
                item->imageLoaderDidLoadImage(image);
        },
        0);
}
