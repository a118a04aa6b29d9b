#pragma once

#include "frameworks/penwork/drawables/PWImageDataManager.h"
#include "frameworks/penwork/svg/PWSVGElement.h"

#include "platform/foundation/Object.h"

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class PWImageShape;

// What the pictures of one import share, the SVG pictures nested in it included: each linked
// file is read once, through a hard limit on the bytes actually read, and each picture written
// into the document decoded from its data: URI once; each SVG picture is parsed once however
// often it is shown; each bitmap an image element or an feImage shows is decoded once; and
// the pictures kept for feImages count against one budget of memory and drawing.
class PWSVGLinkedPictures {
public:
    // Bytes read from one linked file, and from all of them in one import.
    static constexpr qint64 kMaxFileBytes = qint64(256) * 1024 * 1024;
    static constexpr qint64 kMaxLinkedBytes = qint64(512) * 1024 * 1024;
    // Pictures kept for feImages (decoded files and drawn elements), in bytes; pixels drawn
    // for elements feImages show, and how many such pictures are drawn.
    static constexpr qint64 kMaxPictureBytes = qint64(256) * 1024 * 1024;
    static constexpr qint64 kMaxPixelsDrawn = qint64(64) * 1024 * 1024;
    static constexpr int kMaxPicturesDrawn = 4096;
    // A bitmap an feImage shows is kept no larger than this a side (a filter never shows more).
    static constexpr int kMaxBitmapSide = 4096;

    // `maxLinkedBytes`: what all linked files of the import may take together; `maxDecodedBytes`:
    // what its bitmaps may take (kMaxDecodedBytes).
    explicit PWSVGLinkedPictures(qint64 maxLinkedBytes = kMaxLinkedBytes, qint64 maxDecodedBytes = kMaxDecodedBytes)
        : m_maxLinkedBytes(maxLinkedBytes), m_maxDecodedBytes(maxDecodedBytes)
    {
    }

    // The bytes of the regular file at `path`, read no further than `limit` bytes; empty for a
    // file that is longer, is no regular file, or lies in /proc, /sys or /dev or on a file
    // system of the kernel's own (whose files say they are empty and never end).
    static QByteArray readLinkedFile(const QString& path, qint64 limit);
    // The key a picture written into the document (a data: URI) is found again by.
    static QString dataKey(const QByteArray& data);
    // Whether `path` (canonical) lies where pictures are never read from.
    static bool isSystemPath(const QString& path);

    // The file's bytes, read once in this import; empty when refused or beyond the bounds.
    QByteArray fileData(const QString& path);
    // The bytes of a picture written into the document, decoded from `uri` (a data: URI whole)
    // by `decode` once in this import.
    QByteArray inlineData(const QString& uri, const std::function<QByteArray()>& decode);
    // An image shape of the bitmap `data`, found again by `key` (its file, or its data: URI):
    // the bitmap is decoded once in this import and every shape of it shares its pixels. Null
    // where it does not decode, or where its size (read from its header before anything is
    // decoded) would take the import's bitmaps past their bound.
    pf::Ref<PWImageShape> imageShape(const QString& key, const QByteArray& data);
    // The pixels an import's bitmaps may take together, at four bytes a pixel: the bound every
    // drawing's pictures have.
    static constexpr qint64 kMaxDecodedBytes = PWImageDataManager::kMaxDecodedBytes;
    // The SVG picture `data` parsed once, found again by `key` (its file, or its data); null
    // when it does not parse.
    std::shared_ptr<PWSVGElement> document(const QString& key, const QByteArray& data);
    // The bitmap `data` decoded once for feImages, found again by `key`, premultiplied and no
    // larger than kMaxBitmapSide; null when it does not decode or passes the budget.
    QImage bitmap(const QString& key, const QByteArray& data);
    // Takes `pixels` of drawing and `bytes` of memory for an element's picture from the budget;
    // false (and nothing taken) when they are beyond it.
    bool takeElementPicture(qint64 pixels, qint64 bytes);

    // SVG pictures made so far (each showing of one counts).
    int documentsMade = 0;

private:
    // Says once per import that feImage pictures were left out.
    void warnBudget();

    QHash<QString, QByteArray> m_files;
    qint64 m_maxLinkedBytes = kMaxLinkedBytes;
    qint64 m_bytesRead = 0;
    QHash<QString, QByteArray> m_inlineData;
    QHash<QString, pf::Ref<PWImageShape>> m_imageShapes;
    qint64 m_maxDecodedBytes = kMaxDecodedBytes;
    qint64 m_decodedBytes = 0;
    bool m_warnedDecoded = false;
    QHash<QString, std::shared_ptr<PWSVGElement>> m_documents;
    QHash<QString, QImage> m_bitmaps;
    qint64 m_pictureBytes = 0;
    qint64 m_pixelsDrawn = 0;
    int m_picturesDrawn = 0;
    bool m_warned = false;
};
