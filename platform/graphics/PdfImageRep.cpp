/*
 * Turns PDF bytes into a vector image rep that is drawn by rasterising its first page. fromData
 * first bounds the page's drawing work through PdfPageWork, then loads the data with poppler,
 * checks for a first page with a size, and sets transparent, antialiased rendering on the
 * document. draw maps its target to device pixels and asks rasterize for an image of that size.
 * rasterize renders page 0 at the resolution those pixels need and keeps the result in m_cache, so
 * drawing again at the same pixel size reuses it.
 */
#include "platform/graphics/PdfImageRep.h"

#include "platform/foundation/Error.h"
#include "platform/graphics/ImageReader.h"
#include "platform/graphics/PdfPageWork.h"

#include <poppler-qt6.h>

#include <cmath>

namespace pf {

namespace {

// Every failure here is ImageReader's unreadable error with an empty file name and a reason.
Error unreadable(const QString& reason)
{
    return ImageReader::unreadableError(QString(), reason);
}

} // namespace

PdfImageRep::PdfImageRep(QSizeF size, QByteArray data, std::unique_ptr<Poppler::Document> document)
    : ImageRep(size), m_data(std::move(data)), m_document(std::move(document))
{
}

PdfImageRep::~PdfImageRep() = default;

std::shared_ptr<PdfImageRep> PdfImageRep::fromData(const QByteArray& data, Error* error)
{
    // Counted before poppler is given the page: it cannot be stopped once it draws.
    if (PdfPageWork::operationsOfFirstPage(data, kMaxPageOperations) < 0) {
        fail(error,
             unreadable(QStringLiteral("The PDF page asks for more than %1 drawing operations, or its drawing "
                                       "cannot be counted.")
                            .arg(kMaxPageOperations)));
        return {};
    }
    std::unique_ptr<Poppler::Document> document = Poppler::Document::loadFromData(data);
    if (!document || document->isLocked()) {
        fail(error, unreadable(QStringLiteral("The PDF data couldn't be read.")));
        return {};
    }
    if (document->numPages() < 1) {
        fail(error, unreadable(QStringLiteral("The PDF document has no pages.")));
        return {};
    }
    std::unique_ptr<Poppler::Page> page = document->page(0);
    // A page that can't be had gives an empty size, so the check below catches both cases.
    const QSizeF size = page ? page->pageSizeF() : QSizeF();
    if (size.isEmpty()) {
        fail(error, unreadable(QStringLiteral("The PDF page has no size.")));
        return {};
    }
    // Transparent where the page draws nothing, as an image should be.
    document->setPaperColor(Qt::transparent);
    document->setRenderHint(Poppler::Document::IgnorePaperColor);
    document->setRenderHint(Poppler::Document::Antialiasing);
    document->setRenderHint(Poppler::Document::TextAntialiasing);
    // The constructor is private, which std::make_shared cannot reach, so the object is made with
    // new.
    return std::shared_ptr<PdfImageRep>(new PdfImageRep(size, data, std::move(document)));
}

QImage PdfImageRep::rasterize(QSize pixels) const
{
    if (pixels.isEmpty() || !ImageReader::fitsDecodeLimit(pixels))
        return {};
    // `pixels` is not empty here, so the default-constructed cache, of size 0 by 0, never matches.
    if (m_cache.size() == pixels)
        return m_cache;
    std::unique_ptr<Poppler::Page> page = m_document->page(0);
    if (!page)
        return {};
    // PDF sizes are in points, 72 to the inch: a page 612 points wide drawn 1224 pixels wide
    // renders at 144 dpi.
    const double xres = 72.0 * pixels.width() / size().width();
    const double yres = 72.0 * pixels.height() / size().height();
    QImage image = page->renderToImage(xres, yres, 0, 0, pixels.width(), pixels.height());
    if (image.isNull())
        return {};
    m_cache = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    return m_cache;
}

void PdfImageRep::draw(QPainter& painter, const QRectF& target) const
{
    // Render at the device resolution so the page stays sharp at any scale.
    const QRectF device = painter.deviceTransform().mapRect(target);
    // Rounded up to whole pixels, at least one each way: a device rect 10.2 by 0.3 asks for 11 by
    // 1.
    const QSize pixels(std::max(1, int(std::ceil(device.width()))), std::max(1, int(std::ceil(device.height()))));
    const QImage image = rasterize(pixels);
    if (!image.isNull())
        painter.drawImage(target, image, QRectF(image.rect()));
}

} // namespace pf
