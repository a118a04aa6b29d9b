/*
 * Image helpers for the browsers. They resolve named resources for a bundle identifier, read a
 * file's image properties into a small metadata map, and turn that map into text. They also
 * provide a 16 x 16 folder icon that is made once and copied on request, and crop an image by
 * drawing it at an offset. metadataFromImageAtPath writes the keys width, height, depth, model,
 * dateTime and filetype, and imageMetadataDescriptionForMetadata reads those keys back.
 */
#include "browsers/Image+MediaInfo.h"

#include "platform/graphics/Image.h"
#include "platform/graphics/ImageSource.h"

#include <QCoreApplication>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QPainter>

namespace ImageMediaInfo {

QString mainBundleIdentifier()
{
    const QString domain = QCoreApplication::organizationDomain();
    // With no organization domain set, this falls back to a fixed identifier, so the comparison in
    // imageResourceNamed always has a value to compare.
    return domain.isEmpty() ? QStringLiteral("org.quillory.Quillory") : domain;
}

pf::Ref<pf::Image> imageWithData(const QByteArray& data, const QString&)
{
    // The second argument is ignored.
    return pf::Image::fromData(data);
}

pf::Ref<pf::Image> imageResourceNamed(const QString& name, const QString& bundleID, const QString& fallbackName)
{
    pf::Ref<pf::Image> image;
    // Other applications' bundles do not exist here: only our own resources are looked in.
    if (bundleID == mainBundleIdentifier() && !name.isEmpty())
        image = pf::Image::imageNamed(name);
    // The fallback name is used for every other bundle, and also when the first lookup finds
    // nothing. So album icons asked for by a different bundle resolve through the "folder"
    // fallback.
    if (!image && !fallbackName.isEmpty())
        image = pf::Image::imageNamed(fallbackName);
    return image;
}

QVariantMap metadataFromImageAtPath(const QString& path)
{
    const QVariantMap properties = pf::ImageSource::properties(path);
    // When a file's properties cannot be read, the result is an empty map, with no filetype
    // either.
    if (properties.isEmpty())
        return {};
    QVariantMap metadata;
    // Only properties that are present are copied. Absent ones stay missing, and the describer
    // detects them through isValid.
    auto copy = [&](const QString& from, const QString& to) {
        if (properties.contains(from))
            metadata.insert(to, properties.value(from));
    };
    copy(pf::kImagePropertyPixelWidth, QStringLiteral("width"));
    copy(pf::kImagePropertyPixelHeight, QStringLiteral("height"));
    copy(pf::kImagePropertyDepth, QStringLiteral("depth"));
    copy(pf::kImagePropertyColorModel, QStringLiteral("model"));
    copy(pf::kImagePropertyCaptureDate, QStringLiteral("dateTime"));
    // The suffix is upper-cased, so "photo.jpeg" gives "JPEG".
    const QString extension = QFileInfo(path).suffix();
    if (!extension.isEmpty())
        metadata.insert(QStringLiteral("filetype"), extension.toUpper());
    return metadata;
}

QString imageMetadataDescriptionForMetadata(const QVariantMap& metadata)
{
    QString text;
    const QVariant width = metadata.value(QStringLiteral("width"));
    const QVariant height = metadata.value(QStringLiteral("height"));
    // A size line is written only when both the width and the height are present.
    if (width.isValid() && height.isValid())
        text += QStringLiteral("%1: %2x%3\n")
                    .arg(QCoreApplication::translate("IMBConfig", "Size"), width.toString(), height.toString());
    const QVariant depth = metadata.value(QStringLiteral("depth"));
    const QVariant model = metadata.value(QStringLiteral("model"));
    // ImageType takes precedence over filetype. For example, depth 8, model "RGB" and filetype
    // "PNG" with no ImageType give "Type: 8bit RGB PNG" followed by a newline.
    QVariant type = metadata.value(QStringLiteral("ImageType"));
    if (depth.isValid() || model.isValid() || type.isValid()) {
        text += QStringLiteral("%1: ").arg(QCoreApplication::translate("IMBConfig", "Type"));
        if (depth.isValid())
            text += QStringLiteral("%1bit ").arg(depth.toString());
        if (model.isValid())
            text += QStringLiteral("%1 ").arg(model.toString());
        if (!type.isValid())
            type = metadata.value(QStringLiteral("filetype"));
        if (type.isValid())
            text += type.toString();
        text += QLatin1Char('\n');
    }
    return text;
}

pf::Ref<pf::Image> sharedGenericFolderIcon()
{
    // Built once. It tries the system folder icon first, then a resource named "folder", and if
    // both fail it draws a simple folder shape.
    static const pf::Ref<pf::Image> icon = [] {
        const QImage folder = QFileIconProvider().icon(QFileIconProvider::Folder).pixmap(16, 16).toImage();
        pf::Ref<pf::Image> made = folder.isNull() ? pf::Image::imageNamed(QStringLiteral("folder"))
                                                  : pf::Image::fromQImage(folder, QSizeF(16, 16));
        if (!made)
            made = pf::Image::withDrawing(QSizeF(16, 16), [](QPainter& painter, const QSizeF&) {
                painter.setBrush(QColor(0x7f, 0xa8, 0xd8));
                painter.setPen(QColor(0x4a, 0x6f, 0x9c));
                painter.drawRoundedRect(QRectF(1, 4, 14, 10), 2, 2);
                painter.drawRect(QRectF(1, 2.5, 6, 2));
            });
        // Sized to 16 x 16 whichever of the three ways made it.
        made->setSize(QSizeF(16, 16));
        return made;
    }();
    return icon;
}

pf::Ref<pf::Image> genericFolderIcon()
{
    // Returns a new image built from the shared icon's bitmap, so a caller can change it without
    // touching the shared icon.
    return pf::Image::fromQImage(sharedGenericFolderIcon()->bitmap(), QSizeF(16, 16));
}

pf::Ref<pf::Image> imageCroppedToRect(const pf::Image& image, const QRectF& rect)
{
    // An empty rectangle gives null.
    if (rect.isEmpty())
        return nullptr;
    return pf::Image::withDrawing(rect.size(), [&image, rect](QPainter& painter, const QSizeF&) {
        // Source composition copies pixels, transparency included, instead of blending them over
        // the canvas. Drawing at minus the rectangle's origin moves the wanted part to the canvas
        // origin. For example, the rectangle (10, 20, 50, 50) draws the image from (-10, -20), so
        // only the pixels from (10, 20) to (60, 70) land on the 50 x 50 canvas.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        const QSizeF size = image.size();
        painter.drawImage(QRectF(-rect.topLeft(), size), image.bitmap(size.toSize()));
    });
}

} // namespace ImageMediaInfo
