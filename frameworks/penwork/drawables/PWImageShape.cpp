/*
 * Implements a drawable shape that paints an encoded picture inside its box, either stretched to
 * fill the box or shown through a crop window at a chosen scale, with opacity, compositing,
 * smoothing and above-or-below-style settings. New data always passes through adoptImageData,
 * which keys and decodes the bytes and flags data that gives no picture as damaged. Each setter
 * checks its input, then goes through changeImageProperty for undo and change notices. While its
 * container offers an image manager, the shape counts one use of its data's key there, moves that
 * count when the container or the data changes, and gives it back on destruction. visibleImageRect
 * and imageRectInBox drive drawing, cropping, resampling and tracing alike, and reading an archive
 * restores every setting with fallbacks for missing or out-of-range values.
 */
#include "frameworks/penwork/drawables/PWImageShape.h"

#include "frameworks/penwork/archiving/PWUnarchivingHelper.h"
#include "frameworks/penwork/drawables/PWDrawablePath.h"
#include "frameworks/penwork/drawables/PWImageDataManager.h"
#include "frameworks/penwork/drawables/PWShapeGroup.h"
#include "frameworks/penwork/layers/PWObjectOwnerLayer.h"
#include "frameworks/penwork/styles/PWStyle.h"
#include "frameworks/penwork/support/RVUndoManager.h"
#include "frameworks/penwork/tracing/ImageVectorizing.h"
#include "platform/foundation/Exception.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"
#include "platform/foundation/Log.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/ImageReader.h"
#include "platform/ui/UserInterfaceItem.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QMutex>
#include <QMutexLocker>
#include <QTemporaryFile>
#include <QUrl>

#include <cmath>

namespace {

// Archive keys for each stored setting; drawings saved under one spelling are read back only by
// that same spelling.
const QString kDataKey = QStringLiteral("pw_imageShape_data");
const QString kOpacityKey = QStringLiteral("pw_imageShape_opacity");
const QString kScaleKey = QStringLiteral("pw_imageShape_scale");
const QString kOnTopKey = QStringLiteral("pw_imageShape_drawsOnTop");
const QString kCompositingKey = QStringLiteral("pw_imageShape_compositingOperation");
const QString kPresentationKey = QStringLiteral("pw_imageShape_presentationMode");
const QString kCropRectKey = QStringLiteral("pw_imageShape_cropRect");
const QString kSmoothingKey = QStringLiteral("pw_imageShape_smoothing");

// The most pixels a side that resampling makes.
constexpr int kMaxResampledSide = 10000;

// Guards the class-wide tracing settings that tracingParameters and setTracingParameters read and
// replace. The store is a function-local static, built from the defaults on first use.
QMutex s_tracingMutex;
QVariantMap& tracingStore()
{
    static QVariantMap parameters = pw::defaultTracingParameters();
    return parameters;
}

// True only when all four numbers are finite; a NaN or an infinity in any of them rejects the
// rect.
bool finiteRect(const QRectF& r)
{
    return std::isfinite(r.x()) && std::isfinite(r.y()) && std::isfinite(r.width()) && std::isfinite(r.height());
}

// Gives the undo action name for vectorize. A string sender is used as it is. An object sender
// gives its title with the mnemonic marker removed. Anything else, or an object whose title lookup
// throws pf::Exception, gives an empty name.
QString senderTitle(const QVariant& sender)
{
    if (sender.typeId() == QMetaType::QString)
        return sender.toString();
    if (auto object = pf::objectFromVariant(sender)) {
        try {
            return pf::UserInterfaceItem::withoutMnemonic(object->valueForKey(QStringLiteral("title")).toString());
        } catch (const pf::Exception&) {
        }
    }
    return {};
}

} // namespace

// Registers properties, selectors and class methods with the runtime. image has no setter and is
// declared to change whenever imageData does.
PF_DEFINE_CLASS(PWImageShape, PWDrawableShape)
{
    b.protocol(pf::kCodingProtocol);
    b.property("imageData", &PWImageShape::imageData, &PWImageShape::setImageData);
    b.property("imageKey", &PWImageShape::imageKey);
    b.property("image", &PWImageShape::image);
    b.property("imageOpacity", &PWImageShape::imageOpacity, &PWImageShape::setImageOpacity);
    b.property("imageScale", &PWImageShape::imageScale, &PWImageShape::setImageScale);
    b.property("imageDrawsOnTop", &PWImageShape::imageDrawsOnTop, &PWImageShape::setImageDrawsOnTop);
    b.property("imageSmoothing", &PWImageShape::imageSmoothing, &PWImageShape::setImageSmoothing);
    b.property("compositingOperation", &PWImageShape::compositingOperation, &PWImageShape::setCompositingOperation);
    b.property("imagePresentationMode", &PWImageShape::imagePresentationMode, &PWImageShape::setImagePresentationMode);
    b.property("cropRect", &PWImageShape::cropRect, &PWImageShape::setCropRect);
    b.property("resampledAndCroppedImage", &PWImageShape::resampledAndCroppedImage);
    b.keyPathsAffecting("image", {"imageData"});
    b.method("fitToImage:", [](PWImageShape& self, const QVariantList&) {
        self.fitToImage();
        return QVariant();
    });
    b.method("cropImage:", [](PWImageShape& self, const QVariantList&) {
        self.cropImage();
        return QVariant();
    });
    b.method("editImage:", [](PWImageShape& self, const QVariantList&) { return QVariant(self.editImage()); });
    // The first argument, if any, is the sender whose title names the undo step.
    b.method("vectorize:", [](PWImageShape& self, const QVariantList& args) {
        return QVariant(self.vectorize(senderTitle(args.value(0))));
    });
    b.classMethod("tracingParameters",
                  [](const pf::Class&, const QVariantList&) { return QVariant(PWImageShape::tracingParameters()); });
    b.classMethod("setTracingParameters:", [](const pf::Class&, const QVariantList& args) {
        PWImageShape::setTracingParameters(args.value(0).toMap());
        return QVariant();
    });
    b.classMethod("displayName", [](const pf::Class&, const QVariantList&) {
        return QVariant(QCoreApplication::translate("PWImageShape", "Image Shape"));
    });
    b.classMethod("observableKeyPaths", [](const pf::Class&, const QVariantList&) {
        // Starts from the superclass's list so inherited observations still apply. Of the image
        // settings, only these four are added.
        QStringList keys = PWDrawableObject::observableKeyPathsForClass(*PWImageShape::staticClass().superclass());
        keys << "imageOpacity"
             << "compositingOperation"
             << "imageDrawsOnTop"
             << "imageScale";
        return QVariant(keys);
    });
}

// Class settings ----------------------------------------------------------------------------

QVariantMap PWImageShape::tracingParameters()
{
    // Answers a copy of the map taken under the lock, so a caller never sees a map that is half
    // replaced.
    QMutexLocker lock(&s_tracingMutex);
    return tracingStore();
}

void PWImageShape::setTracingParameters(const QVariantMap& parameters)
{
    // Stored as the tracer will use them, so the sheet never shows a value that is not used.
    const QVariantMap normalized = normalizedTracingParameters(parameters);
    // Normalizing runs before the lock is taken, so the lock covers only the assignment.
    QMutexLocker lock(&s_tracingMutex);
    tracingStore() = normalized;
}

// Maps a compositing operation number to the QPainter mode used to draw it. The table is indexed
// by operation number, and any number outside 0..kLastCompositingOperation draws as source-over.
QPainter::CompositionMode PWImageShape::compositionModeForOperation(int operation)
{
    using M = QPainter::CompositionMode;
    static const M modes[] = {
        M::CompositionMode_Clear,
        M::CompositionMode_Source,
        M::CompositionMode_SourceOver,
        M::CompositionMode_SourceIn,
        M::CompositionMode_SourceOut,
        M::CompositionMode_SourceAtop,
        M::CompositionMode_DestinationOver,
        M::CompositionMode_DestinationIn,
        M::CompositionMode_DestinationOut,
        M::CompositionMode_DestinationAtop,
        M::CompositionMode_Xor,
        M::CompositionMode_Darken, // plus darker: the nearest QPainter has
        M::CompositionMode_SourceOver, // highlight, drawn as source-over
        M::CompositionMode_Plus,
        M::CompositionMode_Multiply,
        M::CompositionMode_Screen,
        M::CompositionMode_Overlay,
        M::CompositionMode_Darken,
        M::CompositionMode_Lighten,
        M::CompositionMode_ColorDodge,
        M::CompositionMode_ColorBurn,
        M::CompositionMode_SoftLight,
        M::CompositionMode_HardLight,
        M::CompositionMode_Difference,
        M::CompositionMode_Exclusion,
        // hue, saturation, colour and luminosity have no QPainter mode
        M::CompositionMode_SourceOver,
        M::CompositionMode_SourceOver,
        M::CompositionMode_SourceOver,
        M::CompositionMode_SourceOver,
    };
    // Ties the table length to the operation range, so adding an operation without a table entry
    // fails to compile.
    static_assert(std::size(modes) == kLastCompositingOperation + 1);
    if (operation < 0 || operation > kLastCompositingOperation)
        return M::CompositionMode_SourceOver;
    return modes[operation];
}

// Life --------------------------------------------------------------------------------------

// An image needs no style to show: a new image shape has none, so the default fill does not
// cover the picture.
PWImageShape::PWImageShape()
{
    setStyle(nullptr);
}

// Sizes the box to the picture's pixel size and puts its location at half that size. For example,
// a 200×100 picture gives size 200×100 and location 100,50. Data that does not decode gives an
// empty size and location 0,0.
PWImageShape::PWImageShape(const QByteArray& imageData)
{
    setStyle(nullptr);
    adoptImageData(imageData);
    const QSizeF natural = m_image.isNull() ? QSizeF() : QSizeF(m_image.size());
    m_size = natural;
    m_location = QPointF(natural.width() / 2.0, natural.height() / 2.0);
    // Size and location were set directly rather than through setters, so the cached bounds are
    // dropped here.
    clearBoundsCache();
}

// The manager counting fields are not copied. The copy keeps their default values, and
// setContainer counts it in on its own.
PWImageShape::PWImageShape(const PWImageShape& other)
    : PWDrawableShape(other), m_imageData(other.m_imageData), m_imageKey(other.m_imageKey), m_image(other.m_image),
      m_damaged(other.m_damaged), m_imageOpacity(other.m_imageOpacity), m_imageScale(other.m_imageScale),
      m_imageDrawsOnTop(other.m_imageDrawsOnTop), m_imageSmoothing(other.m_imageSmoothing),
      m_compositingOperation(other.m_compositingOperation), m_presentationMode(other.m_presentationMode),
      m_cropRect(other.m_cropRect)
{
}

PWImageShape::~PWImageShape()
{
    // Gives back this shape's use of its key, unless the manager has already gone.
    countOutOfManager();
}

pf::Ref<PWImageShape> PWImageShape::imageShapeWithImageData(const QByteArray& imageData)
{
    return std::make_shared<PWImageShape>(imageData);
}

pf::Ref<PWImageShape> PWImageShape::imageShapeWithImage(const QImage& image)
{
    // Encodes the picture as PNG. A null image, or an encoding that fails, leaves empty data,
    // which gives a shape with no picture and an empty size.
    QByteArray png;
    QBuffer buffer(&png);
    if (image.isNull() || !buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG"))
        png.clear();
    return std::make_shared<PWImageShape>(png);
}

// Image data --------------------------------------------------------------------------------

void PWImageShape::adoptImageData(const QByteArray& data, PWImageDataManager* pictures)
{
    // Data, key and decoded picture are replaced together. With a manager, the decoding is shared
    // with every shape showing the same bytes, and the manager's memory bound may refuse it.
    // Without one, the bytes are decoded just for this shape.
    m_imageData = data;
    m_imageKey = PWImageDataManager::keyForImageData(data);
    m_image = data.isEmpty() ? QImage() : pictures ? pictures->sharedImageForData(data) : pf::ImageReader::read(data);
    // Damaged means bytes were given but no picture came out; empty data is not damaged.
    m_damaged = !data.isEmpty() && m_image.isNull();
    if (m_damaged)
        PF_LOG("image shape: image data (%lld bytes) does not decode; showing a clear image", qlonglong(data.size()));
    // The crop resets to the whole new picture, for example 0,0 640×480. A picture that did not
    // decode gets an empty crop.
    m_cropRect = QRectF(QPointF(), QSizeF(m_image.size()));
    // If this shape already counts a use, the count moves to the new key in the same manager. If
    // that manager has died, the old count is only cleared and no new one is made.
    if (m_countedManager) {
        PWImageDataManager* manager = m_countedManagerAlive.expired() ? nullptr : m_countedManager;
        countOutOfManager();
        countInManager(manager);
    }
}

void PWImageShape::setImageData(const QByteArray& data)
{
    // Does nothing for identical bytes, or when editing is not allowed.
    if (data == m_imageData || !canEdit())
        return;
    // The crop goes back with the data: registered first, so undone after it.
    registerUndo("setCropRect:", m_cropRect);
    registerUndo("setImageData:", m_imageData);
    // The swap runs inside performGeometryChange under the imageData key. The scoped KeyChange
    // also announces cropRect, because adoptImageData resets the crop.
    performGeometryChange("imageData", [&] {
        pf::KeyChange crop(this, "cropRect");
        adoptImageData(data);
    });
}

QImage PWImageShape::image() const
{
    // A shape that is empty or damaged answers a 1×1 transparent image instead of a null one, so
    // callers always get an image they can draw.
    if (!m_image.isNull())
        return m_image;
    QImage clear(1, 1, QImage::Format_ARGB32_Premultiplied);
    clear.fill(Qt::transparent);
    return clear;
}

bool PWImageShape::imageIsDamaged() const
{
    return m_damaged;
}

// Properties --------------------------------------------------------------------------------

void PWImageShape::changeImageProperty(const QString& key, const QString& setter, const QVariant& oldValue,
                                       const std::function<void()>& change)
{
    // The shared path of every image setting. It refuses when editing is not allowed and records
    // the old value for undo under the setter's selector. It sends a visual-change notice both
    // before and after the change, so the old look and the new look are both reported, and wraps
    // the change itself in key-value notices.
    if (!canEdit())
        return;
    registerUndo(setter, oldValue);
    notifyVisualChange();
    willChangeValueForKey(key);
    change();
    didChangeValueForKey(key);
    notifyVisualChange();
}

void PWImageShape::setImageOpacity(double opacity)
{
    // A NaN or infinite opacity is ignored. Other values are clamped to 0..1, so 1.5 stores 1 and
    // -0.2 stores 0. A value that clamps to the current one records no undo.
    if (!std::isfinite(opacity))
        return;
    opacity = std::clamp(opacity, 0.0, 1.0);
    if (opacity == m_imageOpacity)
        return;
    changeImageProperty("imageOpacity", "setImageOpacity:", m_imageOpacity, [&] { m_imageOpacity = opacity; });
}

void PWImageShape::setImageScale(double scale)
{
    // visibleImageRect divides the box size by the scale, so a NaN, infinite, zero or negative
    // scale is refused.
    if (!std::isfinite(scale) || scale <= 0.0 || scale == m_imageScale)
        return;
    changeImageProperty("imageScale", "setImageScale:", m_imageScale, [&] { m_imageScale = scale; });
}

void PWImageShape::setImageSmoothing(bool smoothing)
{
    if (smoothing == m_imageSmoothing)
        return;
    changeImageProperty("imageSmoothing", "setImageSmoothing:", m_imageSmoothing,
                        [&] { m_imageSmoothing = smoothing; });
}

void PWImageShape::setImageDrawsOnTop(bool onTop)
{
    if (onTop == m_imageDrawsOnTop)
        return;
    changeImageProperty("imageDrawsOnTop", "setImageDrawsOnTop:", m_imageDrawsOnTop,
                        [&] { m_imageDrawsOnTop = onTop; });
}

void PWImageShape::setCompositingOperation(int operation)
{
    // Numbers outside the compositionModeForOperation table are ignored, not clamped.
    if (operation < 0 || operation > kLastCompositingOperation || operation == m_compositingOperation)
        return;
    changeImageProperty("compositingOperation", "setCompositingOperation:", m_compositingOperation,
                        [&] { m_compositingOperation = operation; });
}

void PWImageShape::setImagePresentationMode(int mode)
{
    // Only the two presentation modes are accepted; any other number changes nothing.
    if ((mode != kStretchPresentation && mode != kCropPresentation) || mode == m_presentationMode)
        return;
    changeImageProperty("imagePresentationMode", "setImagePresentationMode:", m_presentationMode,
                        [&] { m_presentationMode = mode; });
}

void PWImageShape::setCropRect(const QRectF& rect)
{
    // The rect is normalized and trimmed to the picture. A rect that misses the picture entirely
    // falls back to the whole picture. With a 100×80 picture, -10,-10 50×50 becomes 0,0 40×40, and
    // 200,200 10×10 becomes 0,0 100×80.
    if (!finiteRect(rect))
        return;
    const QRectF whole(QPointF(), QSizeF(m_image.size()));
    QRectF clamped = rect.normalized().intersected(whole);
    if (clamped.isEmpty())
        clamped = whole;
    if (clamped == m_cropRect)
        return;
    changeImageProperty("cropRect", "setCropRect:", m_cropRect, [&] { m_cropRect = clamped; });
}

// Geometry of the picture --------------------------------------------------------------------

QRectF PWImageShape::visibleImageRect() const
{
    // Stretch mode shows exactly the crop rect. Crop mode shows a window that starts at the crop's
    // top-left, has the box size divided by the scale, and is trimmed to the picture. A 300×200
    // box at scale 2, starting from 10,10, shows 10,10 150×100 when the picture is large enough.
    if (m_presentationMode != kCropPresentation)
        return m_cropRect;
    const QRectF whole(QPointF(), QSizeF(m_image.size()));
    const QRectF shown(m_cropRect.topLeft(), size() / m_imageScale);
    return shown.intersected(whole);
}

// Gives the picture's place in the box's own coordinates, where the box is centred on the origin.
// Stretch mode fills the whole box. Crop mode starts at the box's top-left and is only as large as
// the visible part times the scale, so a window trimmed at the picture's edge leaves the rest of
// the box empty.
QRectF PWImageShape::imageRectInBox() const
{
    const QSizeF box = size();
    const QPointF corner(-box.width() / 2.0, -box.height() / 2.0);
    if (m_presentationMode != kCropPresentation)
        return QRectF(corner, box);
    const QRectF visible = visibleImageRect();
    return QRectF(corner, visible.size() * m_imageScale);
}

// Maps box coordinates to the drawing. It first scales by the inverse box size, then applies the
// shape's transform, then the container's. A zero side scales by 1 rather than dividing by zero.
QTransform PWImageShape::boxTransform() const
{
    const QSizeF box = size();
    const double sx = box.width() > 0.0 ? 1.0 / box.width() : 1.0;
    const double sy = box.height() > 0.0 ? 1.0 / box.height() : 1.0;
    return QTransform::fromScale(sx, sy) * transform() * containerTransform();
}

void PWImageShape::fitToImage()
{
    // Sizes the box to the crop times the scale; for example, a 120×90 crop at scale 2 gives
    // 240×180. An empty crop, as with no picture, changes nothing.
    if (m_cropRect.isEmpty())
        return;
    setSize(m_cropRect.size() * m_imageScale);
}

QImage PWImageShape::resampledAndCroppedImage() const
{
    // Renders what drawImage shows as a standalone picture. The visible pixels are rescaled to the
    // target size, which is in box units rounded to whole pixels with at least 1 per side. Each
    // side is capped at kMaxResampledSide with the aspect ratio kept, so a 25000×5000 target
    // becomes 10000×2000. The result is empty when nothing is visible.
    const QRectF visible = visibleImageRect();
    const QRectF target = imageRectInBox();
    if (m_image.isNull() || visible.isEmpty() || target.isEmpty())
        return {};
    QSize pixels(std::max(1, int(std::lround(target.width()))), std::max(1, int(std::lround(target.height()))));
    if (pixels.width() > kMaxResampledSide || pixels.height() > kMaxResampledSide)
        pixels = pixels.scaled(kMaxResampledSide, kMaxResampledSide, Qt::KeepAspectRatio);
    // toAlignedRect rounds the visible rect outward to whole pixels. When that already matches the
    // target size, the copy is returned without scaling.
    const QImage part = m_image.copy(visible.toAlignedRect());
    if (part.size() == pixels)
        return part;
    // Proportions are not kept, because in stretch mode the box can have a different shape from
    // the visible part. The smoothing setting picks the filter.
    return part.scaled(pixels, Qt::IgnoreAspectRatio,
                       m_imageSmoothing ? Qt::SmoothTransformation : Qt::FastTransformation);
}

void PWImageShape::cropImage()
{
    // Bakes the current crop, scale and presentation into new PNG data, so the shape shows the
    // same picture in stretch mode at scale 1.
    if (!canEdit())
        return;
    const QImage shown = resampledAndCroppedImage();
    if (shown.isNull())
        return;
    QByteArray png;
    QBuffer buffer(&png);
    if (!buffer.open(QIODevice::WriteOnly) || !shown.save(&buffer, "PNG"))
        return;
    const QRectF inBox = imageRectInBox();
    const QSizeF box = size();
    const QTransform boxToPlace =
        QTransform::fromScale(box.width() > 0 ? 1.0 / box.width() : 1.0, box.height() > 0 ? 1.0 / box.height() : 1.0)
        * transform();
    // The centre of the picture's place in the box is taken before anything changes and mapped
    // through the shape's own transform. It becomes the new location, so a crop-mode picture that
    // filled only part of the box stays where it was drawn.
    const QPointF centre = boxToPlace.map(inBox.center());
    // Each step records its own undo.
    setImageData(png);
    // This must come after setImageData, which has already reset the crop to the whole new picture
    // that stretch mode will show.
    setImagePresentationMode(kStretchPresentation);
    setImageScale(1.0);
    setSize(inBox.size());
    setLocation(centre);
}

bool PWImageShape::editImage()
{
    // Writes the stored bytes to a temporary file named by their own format, or png when the
    // format is unknown, and opens it with the system's handler. Answers false when there is no
    // data, the write fails or the file cannot be opened.
    if (m_imageData.isEmpty())
        return false;
    QByteArray format = pf::ImageReader::formatOf(m_imageData);
    if (format.isEmpty())
        format = "png";
    QTemporaryFile file(QDir::temp().filePath(QStringLiteral("quillory-image-XXXXXX.") + QString::fromLatin1(format)));
    // The image application reads the file after we are done here.
    file.setAutoRemove(false);
    // A failed or short write removes the file by hand, since auto-removal is off.
    if (!file.open() || file.write(m_imageData) != m_imageData.size()) {
        file.remove();
        return false;
    }
    file.close();
    return QDesktopServices::openUrl(QUrl::fromLocalFile(file.fileName()));
}

// Tracing -----------------------------------------------------------------------------------

pf::Ref<PWDrawableObject> PWImageShape::tracedObject() const
{
    // Traces the picture as it is drawn, not the source pixels, so crop, scale and smoothing all
    // shape the result. Colour mode 0 traces in colour and any other mode in greyscale. Mode and
    // levels fall back to the defaults when the store lacks them.
    const QImage shown = resampledAndCroppedImage();
    if (shown.isNull())
        return nullptr;
    const QVariantMap parameters = tracingParameters();
    const QVariantMap defaults = pw::defaultTracingParameters();
    const int colourMode =
        parameters.value(pw::kPWTracingParam_colourmode, defaults.value(pw::kPWTracingParam_colourmode)).toInt();
    const int levels = parameters.value(pw::kPWTracingParam_levels, defaults.value(pw::kPWTracingParam_levels)).toInt();
    const QList<pf::Ref<PWTracedVectorObject>> traced = colourMode == 0
        ? pw::vectorizeToColourWithPrecision(shown, levels, 3, parameters)
        : pw::vectorizeToGrayscaleWithPrecision(shown, levels, parameters);

    // Pixels of the traced image -> the part of the box it shows -> the shape's placement.
    const QRectF inBox = imageRectInBox();
    const QSizeF box = size();
    // QTransform products apply left to right. Traced pixels are scaled to box units and moved to
    // the picture's corner in the box; for example, 200 pixels in a 400-unit target scale by 2.
    // The result is then scaled by the inverse box size and mapped through the shape's transform.
    // Unlike boxTransform, the container's transform is not applied here.
    QTransform toDrawing = QTransform::fromScale(inBox.width() / shown.width(), inBox.height() / shown.height())
        * QTransform::fromTranslate(inBox.left(), inBox.top())
        * QTransform::fromScale(box.width() > 0 ? 1.0 / box.width() : 1.0, box.height() > 0 ? 1.0 / box.height() : 1.0)
        * transform();
    QList<pf::Ref<PWDrawableObject>> paths;
    for (const auto& layer : traced) {
        // Missing or empty layers are skipped. Each remaining path is filled with its layer's
        // colour.
        if (!layer || layer->vectorPath()->isEmpty())
            continue;
        auto path = layer->vectorPath()->transformed(toDrawing);
        paths.append(
            PWDrawablePath::drawablePathWithPath(*path, PWStyle::styleWithFillColour(layer->colour(), pf::Color())));
    }
    // No paths gives nothing, a single path is returned on its own, and several paths are grouped.
    if (paths.isEmpty())
        return nullptr;
    if (paths.size() == 1)
        return paths.first();
    return PWShapeGroup::groupWithObjects(paths);
}

bool PWImageShape::vectorize(const QString& actionName)
{
    // Works only inside an owner layer that lists this shape, and only when editing is allowed.
    // Tracing happens before the layer is touched, so a failed trace changes nothing.
    auto* layer = dynamic_cast<PWObjectOwnerLayer*>(container());
    if (!layer || !canEdit())
        return false;
    pf::Ref<PWDrawableObject> traced = tracedObject();
    if (!traced)
        return false;
    const qint64 index = layer->indexOfObject(this);
    if (index == pf::kNotFound)
        return false;
    // A strong reference is held so this shape stays alive after the layer removes it, for the
    // rest of the call.
    const pf::Ref<PWDrawableObject> self = ref<PWDrawableObject>();
    RVUndoManager* manager = undoManager();
    // The selection is recorded, the traced object is inserted right after the picture, the
    // picture is removed and the traced object selected. All of this is committed as one undo step
    // named by the sender.
    layer->recordSelectionForUndo();
    layer->insertObject(traced, index + 1);
    layer->removeObject(self);
    layer->replaceSelectionWithObject(traced);
    layer->commitSelectionUndoWithActionName(actionName);
    // An empty name leaves the undo manager's action name as it was.
    if (manager && !actionName.isEmpty())
        manager->setActionName(actionName);
    return true;
}

// Container and drawing ---------------------------------------------------------------------

void PWImageShape::countInManager(PWImageDataManager* manager)
{
    // Empty data counts nothing. Otherwise the manager stores the bytes once per content and
    // counts a use. The key, the manager and its liveness token are kept, so a later release can
    // tell whether the manager still exists.
    if (!manager || m_imageData.isEmpty())
        return;
    m_countedKey = manager->addImageData(m_imageData);
    m_countedManager = manager;
    m_countedManagerAlive = manager->livenessToken();
}

void PWImageShape::countOutOfManager()
{
    // An expired token means the manager is gone, so the pointer is only cleared and never
    // followed.
    if (m_countedManager && !m_countedManagerAlive.expired())
        m_countedManager->releaseKey(m_countedKey);
    m_countedManager = nullptr;
    m_countedManagerAlive.reset();
    m_countedKey.clear();
}

void PWImageShape::setContainer(PWDrawableContainer* container)
{
    PWDrawableShape::setContainer(container);
    PWDrawableContainer* current = this->container();
    PWImageDataManager* manager = current ? current->imageManager() : nullptr;
    // The count moves only when the manager changes. Moving between containers that share one live
    // manager keeps it. Leaving for no container, or for one without a manager, gives it back.
    const bool sameManager = manager && manager == m_countedManager && !m_countedManagerAlive.expired();
    if (!sameManager) {
        countOutOfManager();
        countInManager(manager);
    }
}

void PWImageShape::drawContentWithStyle(PWStyle* style)
{
    // A hidden shape draws nothing, and a ghosted shape draws only its style without the picture.
    // Otherwise imageDrawsOnTop decides whether the picture goes over or under the style's
    // drawing.
    if (!visible())
        return;
    if (ghosted()) {
        PWDrawableShape::drawContentWithStyle(style);
        return;
    }
    if (m_imageDrawsOnTop) {
        PWDrawableShape::drawContentWithStyle(style);
        drawImage();
    } else {
        drawImage();
        PWDrawableShape::drawContentWithStyle(style);
    }
}

void PWImageShape::drawImage()
{
    pf::GraphicsContext* context = pf::GraphicsContext::current();
    const QSizeF box = size();
    // Nothing is drawn without a current context, a picture, a box with positive sides and some
    // opacity.
    if (!context || m_image.isNull() || box.width() <= 0.0 || box.height() <= 0.0 || m_imageOpacity <= 0.0)
        return;
    const QRectF source = visibleImageRect();
    const QRectF target = imageRectInBox();
    if (source.isEmpty() || target.isEmpty())
        return;
    // The saver restores the painter's state afterwards, so the clip, transform, opacity,
    // composition and hint set below affect only this picture.
    pf::GraphicsStateSaver saver(context);
    QPainter& painter = context->painter();
    // The picture is clipped to the shape's outline, so an outline that is not rectangular masks
    // it.
    painter.setClipPath(renderingPath()->toQPainterPath(), Qt::IntersectClip);
    // Box coordinates are mapped into the drawing ahead of the painter's existing transform.
    painter.setTransform(boxTransform() * painter.transform());
    // This multiplies the current opacity rather than replacing it, so 0.5 inside a 0.5 context
    // draws at 0.25.
    painter.setOpacity(painter.opacity() * m_imageOpacity);
    painter.setCompositionMode(compositionModeForOperation(m_compositingOperation));
    // Smoothing is also off while low-quality drawing is in use.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, m_imageSmoothing && !useLowQualityDrawing());
    painter.drawImage(target, m_image, source);
}

bool PWImageShape::hitTest(const QPointF& point) const
{
    // The picture counts as drawn wherever the outline is, style or no style.
    if (renderingPath()->containsPoint(point))
        return true;
    return PWDrawableShape::hitTest(point);
}

QString PWImageShape::displayName() const
{
    // Uses the class-level name, which the displayName class method above translates.
    return displayNameForClass(objClass());
}

// Copying and archiving ---------------------------------------------------------------------

pf::Ref<pf::Object> PWImageShape::copy() const
{
    // Goes through the copy constructor, so the copy does not share this shape's manager count.
    return std::make_shared<PWImageShape>(*this);
}

void PWImageShape::encodeWithCoder(pf::KeyedArchiver& coder) const
{
    PWDrawableShape::encodeWithCoder(coder);
    // The raw bytes are archived with each shape, not a manager key.
    coder.encodeData(m_imageData, kDataKey);
    coder.encodeDouble(m_imageOpacity, kOpacityKey);
    coder.encodeDouble(m_imageScale, kScaleKey);
    coder.encodeBool(m_imageDrawsOnTop, kOnTopKey);
    // Written only where it is off, so that a drawing of smoothed pictures saves to the same
    // bytes as before the setting existed.
    if (!m_imageSmoothing)
        coder.encodeBool(false, kSmoothingKey);
    // Compositing, presentation and crop are written on every save.
    coder.encodeInt32(m_compositingOperation, kCompositingKey);
    coder.encodeInt32(m_presentationMode, kPresentationKey);
    coder.encodeRect(m_cropRect, kCropRectKey);
}

void PWImageShape::initWithCoder(pf::KeyedUnarchiver& coder)
{
    PWDrawableShape::initWithCoder(coder);
    // Read as part of a drawing, the shapes of one picture share its decoding.
    auto* helper = dynamic_cast<PWUnarchivingHelper*>(coder.delegate());
    // adoptImageData resets the crop to the whole picture, so the archived crop is read after it.
    adoptImageData(coder.decodeData(kDataKey), helper ? &helper->picturesOfRead() : nullptr);
    const double opacity = coder.decodeDouble(kOpacityKey);
    // A missing or non-finite opacity reads as 1; a finite one is clamped to 0..1.
    m_imageOpacity =
        coder.containsValueForKey(kOpacityKey) && std::isfinite(opacity) ? std::clamp(opacity, 0.0, 1.0) : 1.0;
    const double scale = coder.decodeDouble(kScaleKey);
    // A non-finite, zero or negative scale reads as 1, keeping visibleImageRect's division sound.
    m_imageScale = std::isfinite(scale) && scale > 0.0 ? scale : 1.0;
    m_imageDrawsOnTop = coder.decodeBool(kOnTopKey);
    // Pictures saved before the setting existed were smoothed.
    m_imageSmoothing = !coder.containsValueForKey(kSmoothingKey) || coder.decodeBool(kSmoothingKey);
    // A missing operation, or one outside the table's range, reads as source-over.
    const int operation =
        coder.containsValueForKey(kCompositingKey) ? coder.decodeInt32(kCompositingKey) : kCompositeSourceOver;
    m_compositingOperation =
        operation >= 0 && operation <= kLastCompositingOperation ? operation : kCompositeSourceOver;
    const int mode = coder.decodeInt32(kPresentationKey);
    // Any value other than crop, including an unknown number, reads as stretch.
    m_presentationMode = mode == kCropPresentation ? kCropPresentation : kStretchPresentation;
    const QRectF crop = coder.decodeRect(kCropRectKey);
    const QRectF whole(QPointF(), QSizeF(m_image.size()));
    // An archived crop that is not finite, or that misses the picture, keeps the whole-picture
    // crop set by adoptImageData. Otherwise it is normalized and trimmed to the picture, as
    // setCropRect does.
    if (finiteRect(crop) && !crop.normalized().intersected(whole).isEmpty())
        m_cropRect = crop.normalized().intersected(whole);
    // Fields were set directly, without the setters and their notices, so the cached bounds are
    // cleared here.
    clearBoundsCache();
}
