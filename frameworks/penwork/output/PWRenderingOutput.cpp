/*
 * Turns a drawing, one of its layers or one object into one-page PDF data, bitmap images, encoded
 * image files and JPEG thumbnails, and builds a new drawing around an imported picture. Each
 * output is a Draw callback paired with a natural area. writePdf and renderImage set up a painter
 * so the callback paints in drawing coordinates, clipped to the area it is given. PDF data made
 * here is remembered by its SHA-256 digest in a small table of weak references, so
 * imageDataWithFormat can trace PDF bytes back to the drawing, layer or object that made them and
 * draw that source again as pixels.
 */
#include "frameworks/penwork/output/PWRenderingOutput.h"

#include "frameworks/penwork/archiving/PWErrors.h"
#include "frameworks/penwork/drawables/PWDrawableObject.h"
#include "frameworks/penwork/drawables/PWImageShape.h"
#include "frameworks/penwork/layers/PWBandedDrawing.h"
#include "frameworks/penwork/layers/PWDrawing.h"
#include "frameworks/penwork/layers/PWGuideLayer.h"
#include "frameworks/penwork/layers/PWObjectDrawingLayer.h"
#include "platform/foundation/UndoManager.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/ImageReader.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QMutex>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <algorithm>
#include <cmath>
#include <deque>
#include <functional>
#include <limits>

namespace {

using Draw = std::function<void(QPainter&, const QRectF&)>;

// The underlying error, when given, is attached so its own reason stays available beside the
// general one.
pf::Error outputError(const QString& reason, const pf::Error& underlying = {})
{
    QVariantMap info{{pf::NSLocalizedDescriptionKey,
                      QCoreApplication::translate("PWRenderingOutput", "The image could not be made.")},
                     {pf::NSLocalizedFailureReasonErrorKey, reason}};
    if (!underlying.isNull())
        info.insert(pf::NSUnderlyingErrorKey, QVariant::fromValue(underlying));
    return pf::Error(kPWErrorDomain, kPWErrorOutputFailed, info);
}

// Refuses NaN or infinite coordinates and zero or negative sizes, so no painter or page is ever
// set up for them.
bool isUsableRect(const QRectF& rect)
{
    return std::isfinite(rect.x()) && std::isfinite(rect.y()) && std::isfinite(rect.width())
        && std::isfinite(rect.height()) && rect.width() > 0 && rect.height() > 0;
}

QRectF drawingRect(const PWDrawing& drawing)
{
    return QRectF(QPointF(0, 0), drawing.drawingSize());
}

// The sources of the PDF data made here, by the digest of the data. Held weakly and only the
// most recent few, so the table never keeps a drawing alive nor grows without bound.
class PdfSources {
public:
    static PdfSources& shared()
    {
        static PdfSources table;
        return table;
    }

    // Empty data or a source with no shared owner is not recorded. Re-recording the same bytes
    // replaces the older entry, and dead sources are dropped on the way.
    void remember(const QByteArray& pdf, const pf::Ref<pf::Object>& source)
    {
        if (pdf.isEmpty() || !source)
            return;
        const QByteArray digest = digestOf(pdf);
        QMutexLocker lock(&m_mutex);
        std::erase_if(m_entries, [&](const Entry& e) { return e.digest == digest || e.source.expired(); });
        m_entries.push_back({digest, source});
        // Oldest first: past 64 entries, the earliest remembered PDFs are forgotten.
        while (m_entries.size() > kCapacity)
            m_entries.pop_front();
    }

    pf::Ref<pf::Object> sourceOf(const QByteArray& pdf) const
    {
        const QByteArray digest = digestOf(pdf);
        QMutexLocker lock(&m_mutex);
        for (const Entry& entry : m_entries)
            if (entry.digest == digest)
                return entry.source.lock();
        return nullptr;
    }

private:
    static constexpr size_t kCapacity = 64;
    struct Entry {
        QByteArray digest;
        pf::Weak<pf::Object> source;
    };
    static QByteArray digestOf(const QByteArray& pdf)
    {
        return QCryptographicHash::hash(pdf, QCryptographicHash::Sha256);
    }

    mutable QMutex m_mutex;
    std::deque<Entry> m_entries;
};

pf::Ref<pf::Object> sharedRef(pf::Object& object)
{
    // Null when the object is not owned by a shared reference; remember then records nothing.
    return object.weak_from_this().lock();
}

// The title of the PDF data this thread writes (PdfTitleScope).
thread_local QString pdfTitle;

// One page of `area` (drawing coordinates) in points.
QByteArray writePdf(const QRectF& area, const Draw& draw)
{
    // An unusable area yields empty data, which callers pass on as it is.
    if (!isUsableRect(area))
        return {};
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        // At 72 dots per inch, one drawing unit is one PDF point, so the page is exactly the
        // area's size.
        writer.setResolution(72);
        writer.setPageSize(QPageSize(area.size(), QPageSize::Point, QString(), QPageSize::ExactMatch));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        writer.setTitle(pdfTitle);
        writer.setCreator(QCoreApplication::applicationName());
        QPainter painter;
        // Empty data if the painter cannot start on the writer.
        if (!painter.begin(&writer))
            return {};
        painter.setRenderHint(QPainter::Antialiasing);
        // Shifts the area's top-left to the page origin, so a media box anywhere in the drawing
        // still fills the page.
        painter.translate(-area.topLeft());
        painter.setClipRect(area);
        draw(painter, area);
        painter.end();
    }
    return data;
}

// A transparent image of `size`; null when its pixels cannot be had.
QImage transparentImage(const QSize& size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    if (!image.isNull())
        image.fill(Qt::transparent);
    return image;
}

QImage renderImage(const Draw& draw, const QRectF& sourceRect, const QSize& destSize, const pf::Color& background,
                   pf::Error* error)
{
    if (!isUsableRect(sourceRect)) {
        pf::fail(error, outputError(QCoreApplication::translate("PWRenderingOutput", "The area to show is empty.")));
        return {};
    }
    // Both sides must be positive and within kMaxPixelsPerSide, and their product within
    // kMaxPixels; the product is taken in 64 bits so it cannot overflow int.
    if (destSize.width() <= 0 || destSize.height() <= 0 || destSize.width() > PWRenderingOutput::kMaxPixelsPerSide
        || destSize.height() > PWRenderingOutput::kMaxPixelsPerSide
        || qint64(destSize.width()) * destSize.height() > PWRenderingOutput::kMaxPixels) {
        pf::fail(error,
                 outputError(QCoreApplication::translate("PWRenderingOutput",
                                                         "%1 by %2 pixels is not a size "
                                                         "an image can be made at.")
                                 .arg(destSize.width())
                                 .arg(destSize.height())));
        return {};
    }
    QImage image = transparentImage(destSize);
    if (image.isNull()) {
        pf::fail(error, outputError(QCoreApplication::translate("PWRenderingOutput", "There is not enough memory.")));
        return {};
    }
    // The two axes scale separately, so a destination of a different aspect ratio stretches the
    // area.
    const double scaleX = destSize.width() / sourceRect.width();
    const double scaleY = destSize.height() / sourceRect.height();
    // Points are 1/72 inch: the scale gives the resolution, as far as an image can note it (a
    // tiny area shown large asks for more).
    auto dotsPerMeter = [](double scale) {
        // Example: a scale of 1 gives 72 / 0.0254 ≈ 2835 dots per metre, that is 72 dpi; the clamp
        // keeps extreme scales within int.
        return int(std::clamp(std::round(scale * 72.0 / 0.0254), 1.0, double(std::numeric_limits<int>::max())));
    };
    image.setDotsPerMeterX(dotsPerMeter(scaleX));
    image.setDotsPerMeterY(dotsPerMeter(scaleY));

    QPainter painter(&image);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    painter.scale(scaleX, scaleY);
    painter.translate(-sourceRect.topLeft());
    painter.setClipRect(sourceRect);
    // An invalid colour leaves the image transparent behind the drawing.
    if (background.isValid())
        painter.fillRect(sourceRect, background.brush());
    draw(painter, sourceRect);
    painter.end();
    return image;
}

struct Source {
    Draw draw;
    QRectF naturalRect;
};

// Draws the drawing through a painter clipped to `clip` (null for none): a large image draws in
// bands on several threads.
void drawDrawing(PWDrawing& drawing, QPainter& painter, const QRectF& rect, const QRectF& clip)
{
    // The drawing is drawn through a graphics context wrapped around the painter, between a save
    // and a restore of its state.
    pf::GraphicsContextScope scope(painter, true, false);
    scope.context().saveGraphicsState();
    PWBandedDrawing::drawInContext(drawing, scope.context(), rect, false, clip);
    scope.context().restoreGraphicsState();
}

// The painters the sources draw with are clipped to the area they are given.
Source sourceForDrawing(PWDrawing& drawing)
{
    // The drawing is captured by reference, so the callback must not outlive it.
    return {[&drawing](QPainter& p, const QRectF& r) { drawDrawing(drawing, p, r, r); }, drawingRect(drawing)};
}

} // namespace

void PWRenderingOutput::renderLayer(PWLayer& layer, QPainter& painter, const QRectF& rect)
{
    // Layers kept off printed output, and fully transparent ones, draw nothing at all.
    if (!layer.shouldDrawToPrinter() || layer.alpha() <= 0.0)
        return;
    pf::GraphicsContextScope scope(painter, true, false);
    scope.context().saveGraphicsState();
    // Multiplies rather than replaces, so an opacity already on the painter is kept.
    painter.setOpacity(painter.opacity() * layer.alpha());
    layer.drawInContext(scope.context(), rect, false);
    scope.context().restoreGraphicsState();
}

void PWRenderingOutput::renderObject(PWDrawableObject& object, QPainter& painter, const QRectF& rect)
{
    pf::GraphicsContextScope scope(painter, true, false);
    scope.context().saveGraphicsState();
    object.drawContent();
    scope.context().restoreGraphicsState();
}

PWRenderingOutput::PdfTitleScope::PdfTitleScope(const QString& title) : m_previous(pdfTitle)
{
    // Saves the current title so nested scopes restore the one around them.
    pdfTitle = title;
}

PWRenderingOutput::PdfTitleScope::~PdfTitleScope()
{
    pdfTitle = m_previous;
}

QByteArray PWRenderingOutput::pdf(PWDrawing& drawing)
{
    return pdfDataWithMediaBox(drawing, QRectF());
}

QByteArray PWRenderingOutput::pdfDataWithMediaBox(PWDrawing& drawing, const QRectF& mediaBox)
{
    // A null media box means the whole drawing; a given one is normalized, so negative sizes still
    // give a page.
    const QRectF area = mediaBox.isNull() ? drawingRect(drawing) : mediaBox.normalized();
    QByteArray data = writePdf(area, sourceForDrawing(drawing).draw);
    PdfSources::shared().remember(data, sharedRef(drawing));
    return data;
}

QByteArray PWRenderingOutput::pdf(PWLayer& layer)
{
    PWDrawing* drawing = layer.drawing();
    if (!drawing || !layer.shouldDrawToPrinter())
        return {};
    QByteArray data =
        writePdf(drawingRect(*drawing), [&layer](QPainter& p, const QRectF& r) { renderLayer(layer, p, r); });
    PdfSources::shared().remember(data, sharedRef(layer));
    return data;
}

QByteArray PWRenderingOutput::pdf(PWDrawableObject& object)
{
    QByteArray data =
        writePdf(object.bounds(), [&object](QPainter& p, const QRectF& r) { renderObject(object, p, r); });
    PdfSources::shared().remember(data, sharedRef(object));
    return data;
}

QImage PWRenderingOutput::image(PWDrawing& drawing, const QRectF& sourceRect, const QSize& destSize,
                                const pf::Color& background, pf::Error* error)
{
    return renderImage(sourceForDrawing(drawing).draw, sourceRect, destSize, background, error);
}

QByteArray PWRenderingOutput::imageDataWithFormat(PWDrawing& drawing, int format, const QVariantMap& options,
                                                  const QByteArray& pdfData, pf::ImageColorModel colourSpace,
                                                  const QRectF& sourceRect, const QSize& destSize,
                                                  const pf::Color& background, pf::Error* error)
{
    // Format numbers outside the enum range from TIFF to PNG are refused before anything is drawn.
    if (format < int(pf::BitmapFileType::TIFF) || format > int(pf::BitmapFileType::PNG)) {
        pf::fail(
            error,
            outputError(QCoreApplication::translate("PWRenderingOutput", "%1 is not a bitmap file type.").arg(format)));
        return {};
    }

    Source source = sourceForDrawing(drawing);
    // With PDF data given, the pixels come from the drawing, layer or object that made it, not
    // from `drawing`; PDF bytes not found in the table, or whose source has gone, fail.
    if (!pdfData.isEmpty()) {
        const pf::Ref<pf::Object> origin = PdfSources::shared().sourceOf(pdfData);
        if (auto* other = dynamic_cast<PWDrawing*>(origin.get())) {
            source = sourceForDrawing(*other);
        } else if (auto* layer = dynamic_cast<PWLayer*>(origin.get())) {
            const PWDrawing* owner = layer->drawing();
            source = {[layer](QPainter& p, const QRectF& r) { renderLayer(*layer, p, r); },
                      drawingRect(owner ? *owner : drawing)};
        } else if (auto* object = dynamic_cast<PWDrawableObject*>(origin.get())) {
            source = {[object](QPainter& p, const QRectF& r) { renderObject(*object, p, r); }, object->bounds()};
        } else {
            pf::fail(error,
                     outputError(QCoreApplication::translate(
                         "PWRenderingOutput", "The PDF data was not made from a drawing that is still open.")));
            return {};
        }
    }

    const QRectF area = sourceRect.isEmpty() ? source.naturalRect : sourceRect.normalized();
    QSize size = destSize;
    // With no size given, one pixel per unit, capped at kMaxPixelsPerSide per side and at least 1.
    // Example: an area of 300.4 by 0.2 gives 300 by 1 pixels.
    if ((size == QSize() || size == QSize(0, 0)) && isUsableRect(area))
        size = QSize(qMax(1, qRound(std::min(area.width(), double(kMaxPixelsPerSide)))),
                     qMax(1, qRound(std::min(area.height(), double(kMaxPixelsPerSide)))));
    const QImage image = renderImage(source.draw, area, size, background, error);
    if (image.isNull())
        return {};

    pf::ImageWriteOptions writeOptions;
    writeOptions.colorModel = colourSpace;
    bool hasFactor = false;
    const double factor = options.value(kPWImageCompressionFactor).toDouble(&hasFactor);
    // A factor that is missing, not a number or not finite is ignored; any other is clamped to
    // 0..1.
    if (hasFactor && std::isfinite(factor))
        writeOptions.compressionFactor = std::clamp(factor, 0.0, 1.0);
    pf::Error encodeError;
    QByteArray data = pf::ImageWriter::encode(image, pf::BitmapFileType(format), writeOptions, &encodeError);
    if (data.isEmpty())
        pf::fail(error, outputError(encodeError.localizedFailureReason(), encodeError));
    return data;
}

QByteArray PWRenderingOutput::thumbnailData(PWDrawing& drawing)
{
    const QRectF area = drawingRect(drawing);
    if (!isUsableRect(area))
        return {};
    // The smaller scale fits the longer side. Example: an 800 by 400 drawing with a thumbnail side
    // S gives S by S/2.
    const double scale = std::min(kThumbnailSide / area.width(), kThumbnailSide / area.height());
    const QSize size(std::clamp(qRound(area.width() * scale), 1, kThumbnailSide),
                     std::clamp(qRound(area.height() * scale), 1, kThumbnailSide));
    // Without a valid paper colour, the thumbnail is drawn on white rather than left transparent,
    // since JPEG has no alpha.
    const pf::Color paper = drawing.paperColour().isValid() ? drawing.paperColour() : pf::Color::white();
    const QImage image = renderImage(sourceForDrawing(drawing).draw, area, size, paper, nullptr);
    if (image.isNull())
        return {};
    return pf::ImageWriter::encode(image, pf::BitmapFileType::JPEG);
}

pf::Ref<PWDrawing> PWRenderingOutput::drawingWithImageData(const QByteArray& data, const QString& nameForContentLayer,
                                                           pf::Error* error)
{
    static const QList<QByteArray> bitmapFormats{"png", "jpeg", "tiff", "gif", "bmp"};
    // The format is found from the data itself, not from any name, and only the five listed kinds
    // are taken.
    const QByteArray format = pf::ImageReader::formatOf(data);
    if (!bitmapFormats.contains(format)) {
        pf::fail(error,
                 pf::ImageReader::unreadableError(
                     QString(), QStringLiteral("The data is not a JPEG, PNG, TIFF, GIF or BMP image.")));
        return nullptr;
    }
    // Checked from its headers: the picture is decoded once, by its shape.
    if (!pf::ImageReader::canDecode(data, error))
        return nullptr;

    pf::Ref<PWDrawing> drawing = PWDrawing::defaultDrawing();
    // Building the drawing leaves nothing on its undo stack.
    pf::UndoRegistrationDisabled noUndo(drawing->undoManager());
    auto layer =
        std::dynamic_pointer_cast<PWObjectOwnerLayer>(drawing->activeLayerOfClass(PWObjectOwnerLayer::staticClass()));
    // Without an active object layer, a new drawing layer is added and made active, so the picture
    // always has a home.
    if (!layer) {
        layer = std::make_shared<PWObjectDrawingLayer>();
        drawing->addLayer(layer);
        drawing->setActiveLayer(layer);
    }
    if (!nameForContentLayer.isEmpty())
        layer->setLayerName(nameForContentLayer);

    pf::Ref<PWImageShape> shape = PWImageShape::imageShapeWithImageData(data);
    if (!shape || shape->imageIsDamaged()) {
        pf::fail(error, pf::ImageReader::unreadableError(QString(), QStringLiteral("The image data is damaged.")));
        return nullptr;
    }
    // An imported picture shows as it is: no fill or outline over it.
    shape->setStyle(nullptr);
    // The drawing takes the picture's size, so the picture fills it exactly.
    drawing->setDrawingSize(shape->size());
    layer->addObject(shape);
    if (pf::Ref<PWGuideLayer> guides = drawing->guideLayer())
        guides->setGuideDeletionRect(drawing->interior());
    return drawing;
}
