/*
 * An image built from one or more representations (bitmaps, PDF data, vector drawings), whose size
 * in points is either set or taken from its first representation. The loaders tell data apart by a
 * PDF header, an SVG tag near the start, or else a bitmap reader. Named images go through one
 * registry for the process, guarded by a mutex: names set with setName are held weakly, and images
 * found through the source or the standard set are held strongly by base name. Drawing picks the
 * representation that best fits the device pixels. lockFocus and unlockFocus let callers draw into
 * a canvas at two pixels a point, which then replaces every representation; output encodes to
 * bitmap formats or PDF.
 */
#include "platform/graphics/Image.h"

#include "platform/foundation/Error.h"
#include "platform/graphics/BitmapImageRep.h"
#include "platform/graphics/ImageReader.h"
#include "platform/graphics/PdfImageRep.h"
#include "platform/graphics/StandardImages.h"
#include "platform/graphics/VectorImageRep.h"

#include <QBuffer>
#include <QFileInfo>
#include <QHash>
#include <QImageReader>
#include <QPageSize>
#include <QPdfWriter>

#include <cmath>
#include <mutex>

// Size can be read and set; name and valid are read-only.
PF_DEFINE_CLASS_NAMED(pf::Image, pf::Object, "pf::Image")
{
    b.property("size", &pf::Image::size, &pf::Image::setSize);
    b.property("name", &pf::Image::name);
    b.property("template", &pf::Image::isTemplate, &pf::Image::setTemplate);
    b.property("valid", &pf::Image::isValid);
}

namespace pf {

namespace {

// Images drawn into with lockFocus are this many pixels a point.
constexpr double kFocusScale = 2.0;

// registered holds images weakly, so a name given with setName lasts only while something else
// keeps the image; loaded holds them strongly until the source changes.
struct NamedImages {
    std::mutex mutex;
    QHash<QString, Weak<Image>> registered;
    QHash<QString, Ref<Image>> loaded;
    Image::NamedImageSource source;
};

NamedImages& namedImages()
{
    // A function-local static, built on first use; C++ makes that first construction happen once
    // even across threads.
    static NamedImages images;
    return images;
}

// "CTBadge_1.pdf" and "CTBadge_1" name the same image.
QString baseName(const QString& name)
{
    static const QStringList extensions{QStringLiteral("pdf"),  QStringLiteral("png"), QStringLiteral("svg"),
                                        QStringLiteral("tiff"), QStringLiteral("tif"), QStringLiteral("jpg"),
                                        QStringLiteral("jpeg"), QStringLiteral("gif"), QStringLiteral("bmp")};
    // dot > 0 keeps a name that starts with a dot whole. Only the listed extensions are dropped,
    // case-insensitively: "a.PNG" gives "a", while "a.b" stays "a.b".
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot > 0 && extensions.contains(name.mid(dot + 1).toLower()))
        return name.left(dot);
    return name;
}

bool isPdf(const QByteArray& data)
{
    return data.startsWith("%PDF");
}

bool looksLikeSvg(const QByteArray& data)
{
    // Only the first 1024 bytes are searched; a tag further in sends the data on to the bitmap
    // reader.
    const QByteArray head = data.left(1024);
    return head.contains("<svg");
}

} // namespace

// Members are destroyed in reverse order, so the scope (whose context uses the painter) goes
// before the painter, and the painter before the canvas it paints.
struct Image::Focus {
    QImage canvas;
    std::unique_ptr<QPainter> painter;
    std::unique_ptr<GraphicsContextScope> scope;
};

Ref<Image> Image::make(QSizeF size)
{
    return std::make_shared<Image>(size);
}

Ref<Image> Image::fromQImage(const QImage& image, QSizeF pointSize)
{
    if (image.isNull())
        return {};
    auto rep = pointSize.isEmpty() ? std::make_shared<BitmapImageRep>(image)
                                   : std::make_shared<BitmapImageRep>(image, pointSize);
    auto result = make();
    result->addRepresentation(rep);
    return result;
}

Ref<Image> Image::fromPdfData(const QByteArray& data, Error* error)
{
    auto rep = PdfImageRep::fromData(data, error);
    if (!rep)
        return {};
    auto result = make();
    result->addRepresentation(rep);
    return result;
}

Ref<Image> Image::fromData(const QByteArray& data, Error* error)
{
    if (data.isEmpty()) {
        // Empty data fails before any sniffing.
        fail(error, ImageReader::unreadableError(QString(), QStringLiteral("The image data is empty.")));
        return {};
    }
    if (isPdf(data))
        return fromPdfData(data, error);
    if (looksLikeSvg(data)) {
        // SVG that does not parse falls through to the bitmap reader below.
        if (auto rep = VectorImageRep::fromSvg(data)) {
            auto result = make();
            result->addRepresentation(rep);
            return result;
        }
    }
    QImage image = ImageReader::read(data, error);
    if (image.isNull())
        return {};
    return fromQImage(image);
}

Ref<Image> Image::fromFile(const QString& path, Error* error)
{
    Error readError;
    const QByteArray data = ImageReader::fileData(path, &readError);
    // A read error is passed on as it is; a decoding error is rewrapped below with the path.
    if (!readError.isNull()) {
        fail(error, readError);
        return {};
    }
    Error decodeError;
    Ref<Image> image = fromData(data, &decodeError);
    if (!image)
        fail(error, ImageReader::unreadableError(path, decodeError.localizedFailureReason()));
    return image;
}

Ref<Image> Image::withDrawing(QSizeF size, std::function<void(QPainter&, const QSizeF&)> drawing)
{
    auto result = make(size);
    result->addRepresentation(std::make_shared<VectorImageRep>(size, std::move(drawing)));
    return result;
}

// --- Named images

Ref<Image> Image::imageNamed(const QString& name)
{
    if (name.isEmpty())
        return {};
    const QString base = baseName(name);
    NamedImages& images = namedImages();
    NamedImageSource source;
    {
        std::lock_guard lock(images.mutex);
        // Both the name as given and its base name are tried, so a name registered with its
        // extension is still found; loaded is keyed by base name only.
        for (const QString& key : {name, base}) {
            if (Ref<Image> image = images.registered.value(key).lock())
                return image;
        }
        if (Ref<Image> image = images.loaded.value(base))
            return image;
        source = images.source;
    }
    // Loaded outside the lock: a source may itself look names up.
    Ref<Image> image = source ? source(base) : Ref<Image>();
    if (!image)
        image = StandardImages::image(base);
    if (!image)
        return {};
    std::lock_guard lock(images.mutex);
    // Another thread may have loaded the same base name meanwhile; its image wins, so callers
    // share one image and this one is dropped.
    if (Ref<Image> raced = images.loaded.value(base))
        return raced;
    // Set directly, without registering it, so the checks in setName do not apply to loaded
    // images.
    image->m_name = base;
    images.loaded.insert(base, image);
    return image;
}

void Image::setNamedImageSource(NamedImageSource source)
{
    NamedImages& images = namedImages();
    std::lock_guard lock(images.mutex);
    images.source = std::move(source);
    // The next lookup goes to the new source; images already handed out stay with their holders.
    images.loaded.clear();
}

bool Image::setName(const QString& name)
{
    NamedImages& images = namedImages();
    std::lock_guard lock(images.mutex);
    if (!name.isEmpty()) {
        // A name held by another live image is refused and both images keep their names; an entry
        // whose image has gone counts as free.
        Ref<Image> holder = images.registered.value(name).lock();
        if (holder && holder.get() != this)
            return false;
    }
    if (!m_name.isEmpty()) {
        auto it = images.registered.find(m_name);
        // The old entry is removed only while it still refers to this image.
        if (it != images.registered.end() && it->lock().get() == this)
            images.registered.erase(it);
    }
    m_name = name;
    if (!name.isEmpty())
        images.registered.insert(name, weak<Image>());
    return true;
}

// --- Size and content

QSizeF Image::size() const
{
    // A set size wins; otherwise the first representation's; an empty size when there are none.
    if (!m_size.isEmpty() || m_reps.isEmpty())
        return m_size;
    return m_reps.first()->size();
}

bool Image::isValid() const
{
    return !size().isEmpty() && !m_reps.isEmpty();
}

void Image::addRepresentation(const ImageRepRef& rep)
{
    // Null and repeated representations are ignored.
    if (rep && !m_reps.contains(rep))
        m_reps.append(rep);
}

// The first vector representation wins outright. Otherwise the narrowest bitmap covering the
// device size both ways, else the bitmap with the most pixels. With 100x100, 200x200 and 400x400
// and a device size of 150x150 this gives 200x200; at 500x500 none covers, giving 400x400. No
// representations gives null.
ImageRepRef Image::bestRepresentation(QSizeF devicePixels) const
{
    ImageRepRef largest;
    ImageRepRef fitting;
    for (const ImageRepRef& rep : m_reps) {
        if (rep->isVector())
            return rep;
        if (!largest || rep->pixelsWide() * rep->pixelsHigh() > largest->pixelsWide() * largest->pixelsHigh())
            largest = rep;
        const bool covers = rep->pixelsWide() >= devicePixels.width() && rep->pixelsHigh() >= devicePixels.height();
        if (covers && (!fitting || rep->pixelsWide() < fitting->pixelsWide()))
            fitting = rep;
    }
    return fitting ? fitting : largest;
}

Ref<Image> Image::copyImage() const
{
    auto result = make(m_size);
    // The list of references is copied, so the copy shares representations; the name and any focus
    // are not carried over.
    result->m_reps = m_reps;
    result->m_template = m_template;
    result->m_cacheMode = m_cacheMode;
    return result;
}

Ref<Image> Image::resized(QSizeF newSize) const
{
    auto result = copyImage();
    result->setSize(newSize);
    return result;
}

Ref<Image> Image::tinted(const QColor& colour) const
{
    const QSizeF points = size();
    if (points.isEmpty())
        return copyImage();
    QImage pixels =
        bitmap(QSize(int(std::ceil(points.width() * kFocusScale)), int(std::ceil(points.height() * kFocusScale))));
    if (pixels.isNull())
        return copyImage();
    QPainter painter(&pixels);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(pixels.rect(), colour);
    painter.end();
    auto result = make(points);
    result->addRepresentation(std::make_shared<BitmapImageRep>(pixels, points));
    return result;
}

// --- Drawing

void Image::drawRep(QPainter& painter, const ImageRep& rep, QSizeF imageSize, const QRectF& target, const QRectF& from)
{
    // Example: a 100x50 image and `from` (10,0,40,20) y-up give sourceDown (10,30,40,20). A target
    // of (0,0,80,40) gives sx = sy = 2 and full (-20,-60,200,100), so drawing the whole image into
    // full puts the chosen part on the target.
    const QRectF whole(QPointF(0, 0), imageSize);
    const QRectF source = from.isEmpty() ? whole : from.intersected(whole);
    if (source.isEmpty() || target.isEmpty())
        return;
    // `from` is y-up in the image; the painter here is y-down with the image's top at 0.
    const QRectF sourceDown(source.x(), imageSize.height() - source.bottom(), source.width(), source.height());
    const double sx = target.width() / sourceDown.width();
    const double sy = target.height() / sourceDown.height();
    const QRectF full(target.x() - sourceDown.x() * sx, target.y() - sourceDown.y() * sy, imageSize.width() * sx,
                      imageSize.height() * sy);
    painter.save();
    // Only a partial source needs the clip to hide the rest of the enlarged image.
    if (source != whole)
        painter.setClipRect(target, Qt::IntersectClip);
    rep.draw(painter, full);
    painter.restore();
}

void Image::draw(const QRectF& in, const QRectF& from, CompositingOperation operation, double fraction,
                 bool respectFlipped) const
{
    if (GraphicsContext* context = GraphicsContext::current())
        draw(*context, in, from, operation, fraction, respectFlipped);
}

void Image::draw(GraphicsContext& context, const QRectF& in, const QRectF& from, CompositingOperation operation,
                 double fraction, bool respectFlipped) const
{
    const QSizeF points = size();
    // A fraction of 0 or less draws nothing; more than 1 is clamped to 1 below.
    if (points.isEmpty() || in.isEmpty() || fraction <= 0.0)
        return;
    QPainter& painter = context.painter();
    // The representation is chosen by the size the rect takes in device pixels.
    const QRectF device = painter.deviceTransform().mapRect(in);
    ImageRepRef rep = bestRepresentation(device.size());
    if (!rep)
        return;
    painter.save();
    painter.setCompositionMode(GraphicsContext::compositionMode(operation));
    painter.setOpacity(painter.opacity() * std::min(fraction, 1.0));
    // Default and High draw smoothly, as setImageInterpolation treats them.
    if (context.imageInterpolation() != ImageInterpolation::None
        && context.imageInterpolation() != ImageInterpolation::Low)
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Upright needs the y axis turned over unless the context is flipped and we honour it.
    const bool turnOver = !(context.isFlipped() && respectFlipped);
    // Through the context, so that its shadow is cast under the image.
    context.draw([&](QPainter& p) {
        p.save();
        QRectF target = in;
        // Moves the origin to the rect's bottom-left corner and turns y over, so the image is
        // drawn from the origin at the rect's size.
        if (turnOver) {
            p.translate(in.x(), in.y() + in.height());
            p.scale(1, -1);
            target = QRectF(0, 0, in.width(), in.height());
        }
        drawRep(p, *rep, points, target, from);
        p.restore();
    });
    painter.restore();
}

void Image::drawAtPoint(QPointF point, const QRectF& from, CompositingOperation operation, double fraction) const
{
    // An empty `from` draws the whole image at its own size.
    const QSizeF drawn = from.isEmpty() ? size() : from.size();
    draw(QRectF(point, drawn), from, operation, fraction);
}

QImage Image::bitmap(QSize pixels) const
{
    const QSizeF points = size();
    if (pixels.isEmpty())
        pixels = QSize(int(std::ceil(points.width())), int(std::ceil(points.height())));
    if (pixels.isEmpty())
        return {};
    ImageRepRef rep = bestRepresentation(QSizeF(pixels));
    return rep ? rep->rasterize(pixels) : QImage();
}

QIcon Image::icon() const
{
    QIcon result;
    const QSizeF points = size();
    // A 1x and a 2x pixmap, each with its pixel ratio, so the icon stays sharp on high-density
    // screens.
    for (double scale : {1.0, 2.0}) {
        QImage pixels = bitmap(QSize(int(std::ceil(points.width() * scale)), int(std::ceil(points.height() * scale))));
        if (pixels.isNull())
            continue;
        QPixmap pixmap = QPixmap::fromImage(pixels);
        pixmap.setDevicePixelRatio(scale);
        result.addPixmap(pixmap);
    }
    return result;
}

void Image::lockFocusFlipped(bool flipped)
{
    // Locking again while locked does nothing; locks are not counted, so one unlockFocus ends it.
    if (m_focus)
        return;
    const QSizeF points = size();
    auto focus = std::make_shared<Focus>();
    // At least one pixel each way, even for an empty size.
    focus->canvas =
        QImage(std::max(1, int(std::ceil(points.width() * kFocusScale))),
               std::max(1, int(std::ceil(points.height() * kFocusScale))), QImage::Format_ARGB32_Premultiplied);
    if (focus->canvas.isNull())
        return;
    focus->canvas.fill(Qt::transparent);
    // What the image already shows is drawn into the canvas first.
    if (!m_reps.isEmpty()) {
        // The current content is rasterised at the canvas size.
        const QImage current = bitmap(focus->canvas.size());
        QPainter copy(&focus->canvas);
        copy.drawImage(0, 0, current);
    }
    focus->painter = std::make_unique<QPainter>(&focus->canvas);
    focus->painter->setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    // Callers draw in points; unflipped, the origin is at the bottom-left with y up.
    focus->painter->scale(kFocusScale, kFocusScale);
    if (!flipped) {
        focus->painter->translate(0, points.height());
        focus->painter->scale(1, -1);
    }
    focus->scope = std::make_unique<GraphicsContextScope>(*focus->painter, flipped);
    m_focus = focus;
}

void Image::unlockFocus()
{
    if (!m_focus)
        return;
    const QSizeF points = size();
    // The scope goes first, popping its context and restoring states it left saved, while the
    // painter is still active; the painter is ended before the canvas is copied.
    m_focus->scope.reset();
    m_focus->painter->end();
    QImage canvas = m_focus->canvas;
    m_focus.reset();
    // The canvas replaces every representation, and the size is fixed, so it no longer comes from
    // the representations.
    m_reps.clear();
    m_reps.append(std::make_shared<BitmapImageRep>(canvas, points));
    m_size = points;
}

// --- Output

QByteArray Image::TIFFRepresentation(Error* error) const
{
    return representationUsingType(BitmapFileType::TIFF, {}, error);
}

QByteArray Image::representationUsingType(BitmapFileType type, const ImageWriteOptions& options, Error* error) const
{
    // A bitmap representation is encoded at its own pixel size; a vector one, or none, goes
    // through bitmap() at one pixel a point.
    ImageRepRef rep = bestRepresentation(size());
    QImage pixels;
    if (rep && !rep->isVector())
        pixels = rep->rasterize(QSize(rep->pixelsWide(), rep->pixelsHigh()));
    else
        pixels = bitmap();
    if (pixels.isNull()) {
        fail(error, ImageWriter::encodingError(type, QStringLiteral("The image has nothing to draw.")));
        return {};
    }
    return ImageWriter::encode(pixels, type, options, error);
}

QByteArray Image::PDFRepresentation() const
{
    // PDF data the image already holds is returned as it is.
    for (const ImageRepRef& rep : m_reps) {
        if (auto pdf = std::dynamic_pointer_cast<const PdfImageRep>(rep))
            return pdf->pdfData();
    }
    const QSizeF points = size();
    if (points.isEmpty() || m_reps.isEmpty())
        return {};
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        // At 72 dots an inch a unit is a point, so the page is exactly the image's size.
        writer.setResolution(72);
        writer.setPageSize(QPageSize(points, QPageSize::Point));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        QPainter painter(&writer);
        ImageRepRef rep = bestRepresentation(points);
        // Non-null, since there is at least one representation. The painter is destroyed before
        // the writer at the end of the block, finishing the page before the data is returned.
        drawRep(painter, *rep, points, QRectF(QPointF(0, 0), points), {});
    }
    return data;
}

QStringList Image::imageFileTypes()
{
    // pdf and svg come first, then the reader's formats in lower case, each listed once.
    QStringList types{QStringLiteral("pdf"), QStringLiteral("svg")};
    for (const QByteArray& format : QImageReader::supportedImageFormats()) {
        const QString type = QString::fromLatin1(format).toLower();
        if (!types.contains(type))
            types.append(type);
    }
    return types;
}

} // namespace pf
