/*
 * Shares the caches and byte budgets of one import, so that pictures its documents link to or
 * embed cost work only once. fileData reads a linked file within a per-file and per-import limit;
 * inlineData, document, imageShape and bitmap each keep their result under a key, a canonical path
 * or dataKey of the bytes. A refused or failed result is cached too, so it is never tried again.
 * imageShape and bitmap charge separate budgets; each warns only the first time it refuses
 * something.
 */
#include "frameworks/penwork/svg/PWSVGLinkedPictures.h"

#include "frameworks/penwork/drawables/PWImageShape.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/OutsideFile.h"
#include "platform/graphics/ImageReader.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

// SHA-256 of the bytes in hex, so the same embedded bytes always give the same key.
QString PWSVGLinkedPictures::dataKey(const QByteArray& data)
{
    // Never a path: paths begin with a slash.
    return QStringLiteral("data:")
        + QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex());
}

bool PWSVGLinkedPictures::isSystemPath(const QString& path)
{
    // Matches the folder itself or anything below it, so "/process" does not match "/proc".
    for (const QLatin1StringView folder :
         {QLatin1StringView("/proc"), QLatin1StringView("/sys"), QLatin1StringView("/dev")})
        if (path == folder || path.startsWith(folder + u'/'))
            return true;
    return false;
}

QByteArray PWSVGLinkedPictures::readLinkedFile(const QString& path, qint64 limit)
{
    if (isSystemPath(path))
        return {};
    return pf::OutsideFile::read(path, limit);
}

QByteArray PWSVGLinkedPictures::fileData(const QString& path)
{
    if (auto known = m_files.constFind(path); known != m_files.constEnd())
        return *known;
    // With 400 MiB already read this import, left = min(256 MiB, 512 − 400) = 112 MiB; once the
    // import limit is used up, nothing more is read.
    const qint64 left = std::min(kMaxFileBytes, m_maxLinkedBytes - m_bytesRead);
    QByteArray data = left > 0 ? readLinkedFile(path, left) : QByteArray();
    // Warns only when the file really is too big, not when it is empty or unreadable; the empty
    // result is still cached below, so the file is neither read nor warned about again.
    if (data.isEmpty() && left > 0 && !isSystemPath(path) && QFileInfo(path).size() > left)
        pf::logWarning(QStringLiteral("SVG import: the linked file \"%1\" is larger than the %2 MiB read for "
                                      "pictures; it is left out")
                           .arg(QFileInfo(path).fileName())
                           .arg(left / (1024 * 1024)));
    // Only bytes actually read count against the import limit.
    m_bytesRead += data.size();
    m_files.insert(path, data);
    return data;
}

std::shared_ptr<PWSVGElement> PWSVGLinkedPictures::document(const QString& key, const QByteArray& data)
{
    if (auto known = m_documents.constFind(key); known != m_documents.constEnd())
        return *known;
    // A parse failure is cached as null, so a broken picture is parsed only once.
    std::shared_ptr<PWSVGElement> root = PWSVGDocumentReader::read(data, nullptr);
    m_documents.insert(key, root);
    return root;
}

QByteArray PWSVGLinkedPictures::inlineData(const QString& uri, const std::function<QByteArray()>& decode)
{
    if (auto known = m_inlineData.constFind(uri); known != m_inlineData.constEnd())
        return *known;
    const QByteArray data = decode();
    m_inlineData.insert(uri, data);
    return data;
}

pf::Ref<PWImageShape> PWSVGLinkedPictures::imageShape(const QString& key, const QByteArray& data)
{
    auto known = m_imageShapes.constFind(key);
    if (known == m_imageShapes.constEnd()) {
        pf::Ref<PWImageShape> shape;
        // The size its header gives, before a pixel is decoded.
        QBuffer buffer;
        buffer.setData(data);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        // Read from the header only; a 1000×500 bitmap counts 2,000,000 bytes, and an unreadable
        // size counts 0.
        const QSize size = reader.size();
        const qint64 bytes = size.isValid() ? qint64(size.width()) * size.height() * 4 : 0;
        // Beyond the bound, a null shape is cached under the key and the warning is given once.
        if (m_decodedBytes + bytes > m_maxDecodedBytes) {
            if (!std::exchange(m_warnedDecoded, true))
                pf::logWarning(QStringLiteral("SVG import: the bitmaps of one import pass %1 MiB; the rest are "
                                              "left out")
                                   .arg(m_maxDecodedBytes / (1024 * 1024)));
        } else {
            m_decodedBytes += bytes;
            shape = PWImageShape::imageShapeWithImageData(data);
            // A bitmap that does not decode is cached as null as well.
            if (shape->imageIsDamaged())
                shape = nullptr;
        }
        known = m_imageShapes.insert(key, shape);
    }
    if (!*known)
        return nullptr;
    // Each caller gets its own copy, so changes to one shape never reach the cached one.
    return std::static_pointer_cast<PWImageShape>((*known)->copy());
}

QImage PWSVGLinkedPictures::bitmap(const QString& key, const QByteArray& data)
{
    if (auto known = m_bitmaps.constFind(key); known != m_bitmaps.constEnd())
        return *known;
    QImage image;
    // Data whose format is svg is not decoded here.
    const QByteArray format = data.isEmpty() ? QByteArray() : pf::ImageReader::formatOf(data);
    if (!format.isEmpty() && format != "svg")
        image = pf::ImageReader::decodeBitmap(data, format, QString(), true);
    // An 8192×2048 bitmap becomes 4096×1024, keeping its aspect ratio.
    if (!image.isNull() && std::max(image.width(), image.height()) > kMaxBitmapSide)
        image = image.scaled(kMaxBitmapSide, kMaxBitmapSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    if (!image.isNull())
        image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // The budget is checked against the converted image's bytes; a refused image becomes null, and
    // a null image adds zero bytes below.
    if (!image.isNull() && m_pictureBytes + image.sizeInBytes() > kMaxPictureBytes) {
        warnBudget();
        image = QImage();
    }
    m_pictureBytes += image.sizeInBytes();
    m_bitmaps.insert(key, image);
    return image;
}

bool PWSVGLinkedPictures::takeElementPicture(qint64 pixels, qint64 bytes)
{
    // All three bounds are checked before anything is taken, so a refusal leaves the counters
    // unchanged.
    if (m_picturesDrawn >= kMaxPicturesDrawn || m_pixelsDrawn + pixels > kMaxPixelsDrawn
        || m_pictureBytes + bytes > kMaxPictureBytes) {
        warnBudget();
        return false;
    }
    ++m_picturesDrawn;
    m_pixelsDrawn += pixels;
    m_pictureBytes += bytes;
    return true;
}

void PWSVGLinkedPictures::warnBudget()
{
    // std::exchange returns the earlier flag, so only the first call logs.
    if (std::exchange(m_warned, true))
        return;
    pf::logWarning(QStringLiteral("SVG import: the pictures of feImage elements pass the bounds of one import "
                                  "(%1 MiB, %2 pictures drawn); the rest are left out")
                       .arg(kMaxPictureBytes / (1024 * 1024))
                       .arg(kMaxPicturesDrawn));
}
