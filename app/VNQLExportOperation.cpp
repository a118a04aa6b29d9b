/*
 * Implements the settings of one export and the writing of its files: source kind, format,
 * resolution, scale, quality, colour space, naming and folder. writeToFiles is the entry point. It
 * checks the settings, briefly shows exactly the included sources, and for each one builds a base
 * name, makes the data and writes it under a name not yet taken. Bitmap formats are rasterised
 * from the source's PDF. Which sources are included comes from explicit choices held by weak
 * reference, falling back to each source's visibility. The folder is kept in user defaults as a
 * bookmark, not in the archive, and is restored both on construction and on decoding.
 */
#include "app/VNQLExportOperation.h"

#include "drawing/PWDrawing+SlicesLayer.h"
#include "drawing/PWXSlice.h"
#include "drawing/VNQLSlicesLayer.h"
#include "frameworks/penwork/drawables/PWDrawableObject.h"
#include "frameworks/penwork/layers/PWDrawing.h"
#include "frameworks/penwork/layers/PWLayer.h"
#include "frameworks/penwork/output/PWRenderingOutput.h"
#include "frameworks/penwork/support/RVLog.h"
#include "frameworks/penwork/support/RVUndoManager.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/Bookmark.h"
#include "platform/foundation/ClassBuilder.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"
#include "platform/foundation/UndoManager.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/Variant.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <atomic>
#include <cmath>

#include <unistd.h>

// Registers the coding protocol and the key-value properties. fileExtension, canExport and
// colorspaceName have getters only, so they are read-only.
PF_DEFINE_CLASS(VNQLExportOperation, pf::Object)
{
    b.protocol(pf::kCodingProtocol);
    b.property("sourceType", &VNQLExportOperation::sourceType, &VNQLExportOperation::setSourceType);
    b.property("folderURL", &VNQLExportOperation::folderURL, &VNQLExportOperation::setFolderURL);
    b.property("format", &VNQLExportOperation::format, &VNQLExportOperation::setFormat);
    b.property("quality", &VNQLExportOperation::quality, &VNQLExportOperation::setQuality);
    b.property("dpi", &VNQLExportOperation::dpi, &VNQLExportOperation::setDpi);
    b.property("scale", &VNQLExportOperation::scale, &VNQLExportOperation::setScale);
    b.property("transparent", &VNQLExportOperation::transparent, &VNQLExportOperation::setTransparent);
    b.property("fileNameRoot", &VNQLExportOperation::fileNameRoot, &VNQLExportOperation::setFileNameRoot);
    b.property("fileNamingOption", &VNQLExportOperation::fileNamingOption, &VNQLExportOperation::setFileNamingOption);
    b.property("firstIndex", &VNQLExportOperation::firstIndex, &VNQLExportOperation::setFirstIndex);
    b.property("showInFinder", &VNQLExportOperation::showInFinder, &VNQLExportOperation::setShowInFinder);
    b.property("overwriteExisting", &VNQLExportOperation::overwriteExisting,
               &VNQLExportOperation::setOverwriteExisting);
    b.property("fileExtension", &VNQLExportOperation::fileExtension);
    b.property("canExport", &VNQLExportOperation::canExport);
    b.property("colorspaceName", &VNQLExportOperation::colorspaceName);
    b.property("colorspace", &VNQLExportOperation::colorspace, &VNQLExportOperation::setColorspace);
    // The sources property crosses the variant boundary as a QVariantList. On the way in, items
    // that do not convert to an object are dropped instead of stored as nulls.
    b.property("sources", std::function<QVariant(const VNQLExportOperation&)>([](const VNQLExportOperation& self) {
                   QVariantList list;
                   for (const auto& source : self.sources())
                       list.append(pf::toVariant(source));
                   return QVariant(list);
               }),
               std::function<void(VNQLExportOperation&, const QVariant&)>(
                   [](VNQLExportOperation& self, const QVariant& value) {
                       QList<pf::Ref<pf::Object>> sources;
                       for (const QVariant& item : value.toList())
                           if (pf::Ref<pf::Object> object = pf::objectFromVariant(item))
                               sources.append(object);
                       self.setSources(sources);
                   }));
}

namespace {

// Archive keys. Changing any of them makes earlier archived settings decode to the coder's
// defaults.
const QString kDrawingKey = QStringLiteral("Exp_drawing");
const QString kSourceTypeKey = QStringLiteral("Exp_sourceType");
const QString kDpiKey = QStringLiteral("Exp_dpi");
const QString kScaleKey = QStringLiteral("Exp_scale");
const QString kQualityKey = QStringLiteral("Exp_quality");
const QString kColorspaceKey = QStringLiteral("Exp_colorspace");
const QString kTransparentKey = QStringLiteral("Exp_transparent");
const QString kFilenameRootKey = QStringLiteral("Exp_filenameRoot");
const QString kFirstIndexKey = QStringLiteral("Exp_firstIndex");
const QString kIndexIncrementKey = QStringLiteral("Exp_indexIncrement");
const QString kIndexPadLengthKey = QStringLiteral("Exp_indexPadLength");
const QString kNamingOptionKey = QStringLiteral("Exp_fnOption");
const QString kFormatKey = QStringLiteral("Exp_format");
const QString kShowInFinderKey = QStringLiteral("Exp_showInFinder");
const QString kOverwriteKey = QStringLiteral("Exp_overwrite");
const QString kGroupInFolderKey = QStringLiteral("Exp_groupInFolder");
const QString kBookmarkVersionKey = QStringLiteral("Exp_bookmarkVersion");

// The longest base name: room for "-999" and the extension within 255 bytes.
constexpr int kMaximumBaseBytes = 240;

// Translates in the "VNQLExportOperation" context, so every string passed here must appear under
// that context in the translation files.
QString tr(const char* text)
{
    return QCoreApplication::translate("VNQLExportOperation", text);
}

// Every export error carries the same generic description, with the specific reason as the failure
// reason. The file path is attached only when one is given.
pf::Error exportError(int code, const QString& reason, const QString& path = {})
{
    QVariantMap info{{pf::NSLocalizedDescriptionKey, tr("The export could not be completed.")},
                     {pf::NSLocalizedFailureReasonErrorKey, reason}};
    if (!path.isEmpty())
        info.insert(pf::NSFilePathErrorKey, path);
    return pf::Error(pf::kPFFoundationErrorDomain, code, info);
}

// Why the image could not be written at `path`: the description names the file and its folder,
// and the system's reason goes along as the underlying error, which the export alert shows.
pf::Error imageWriteError(const QString& path, int posixError, const QString& reason = {})
{
    const QFileInfo info(path);
    const QString description = tr("The image \u201c%1\u201d could not be written in the folder \u201c%2\u201d.")
                                    .arg(info.fileName(), QDir::toNativeSeparators(info.absolutePath()));
    return pf::fileSystemError(pf::writeErrorCode(posixError), description, path, posixError, reason);
}

// A missing drawing gives an empty rect, which pixelSizeForRect turns into an empty size, and
// rasterising then fails with an error.
QRectF drawingRect(const PWDrawing* drawing)
{
    return drawing ? QRectF(QPointF(), drawing->drawingSize()) : QRectF();
}

// Replaces every "token" (any letter case) in `text`.
QString replacingToken(QString text, const QString& token, const QString& part)
{
    return text.replace(token, part, Qt::CaseInsensitive);
}

} // namespace

// The show-in-Finder flag is taken from defaults only when the key exists, so the member's own
// initial value stands otherwise. The folder always comes from the saved bookmark, or from the
// fallback location.
VNQLExportOperation::VNQLExportOperation()
{
    pf::UserDefaults& defaults = pf::UserDefaults::standard();
    if (defaults.objectForKey(kShowInFinderDefault).isValid())
        m_showInFinder = defaults.boolForKey(kShowInFinderDefault);
    restoreFolderURLFromBookmarkData(defaults.dataForKey(kFolderURLDefault));
}

VNQLExportOperation::~VNQLExportOperation() = default;

// Builds Documents/<application name>/Exported Files, creating the Documents folder and then this
// folder if needed. Either failure is logged and yields an empty URL, never a partial path.
QUrl VNQLExportOperation::defaultExportLocation()
{
    pf::Error error;
    const QString documents =
        pf::FileManager::defaultManager().URLForDirectory(pf::FileManager::SearchPath::Documents, {}, true, &error);
    if (documents.isEmpty()) {
        RVLog(kFileEvent,
              QStringLiteral("The Exported Files folder couldn't be created, error = %1").arg(error.description()));
        return {};
    }
    const QString path =
        QDir(documents).filePath(QCoreApplication::applicationName() + QStringLiteral("/Exported Files"));
    if (!QFileInfo(path).isDir() && !pf::FileManager::defaultManager().createDirectory(path, true, &error)) {
        RVLog(kFileEvent,
              QStringLiteral("The Exported Files folder couldn't be created, error = %1").arg(error.description()));
        return {};
    }
    return QUrl::fromLocalFile(path);
}

QString VNQLExportOperation::colorspaceName() const
{
    return m_colorspace->localizedName();
}

// A null space is replaced by sRGB, so colorspaceName and the image-data calls can dereference
// m_colorspace without a check.
void VNQLExportOperation::setColorspace(const pf::Ref<pf::ColorSpace>& space)
{
    m_colorspace = space ? space : pf::ColorSpace::sRGB();
}

// Maps the space names stored by earlier archives. Only the exact strings "Generic Gray" and
// "Generic CMYK" match; any other name, including an empty one, gives sRGB.
pf::Ref<pf::ColorSpace> VNQLExportOperation::colorspaceForArchivedName(const QString& name)
{
    if (name == QLatin1String("Generic Gray"))
        return pf::ColorSpace::genericGray();
    if (name == QLatin1String("Generic CMYK"))
        return pf::ColorSpace::genericCMYK();
    return pf::ColorSpace::sRGB();
}

QString VNQLExportOperation::fileExtension() const
{
    switch (m_format) {
    case kTIFFFormat: return QStringLiteral("tiff");
    case kBMPFormat: return QStringLiteral("BMP");
    case kGIFFormat: return QStringLiteral("gif");
    case kJPEGFormat: return QStringLiteral("jpg");
    case kPNGFormat: return QStringLiteral("png");
    default: return QStringLiteral("pdf");
    }
}

bool VNQLExportOperation::isBitmapFormat() const
{
    // Only the five bitmap kinds make bitmaps; every other value is named and written as PDF.
    return m_format <= kPNGFormat;
}

// Only layers, slices and drawable objects have a visibility; any other object, the drawing
// included, counts as hidden.
bool VNQLExportOperation::isSourceVisible(const pf::Ref<pf::Object>& source)
{
    if (auto* layer = dynamic_cast<PWLayer*>(source.get()))
        return layer->visible();
    if (auto* slice = dynamic_cast<PWXSlice*>(source.get()))
        return slice->isVisible();
    if (auto* object = dynamic_cast<PWDrawableObject*>(source.get()))
        return object->visible();
    return false;
}

// Objects of any other kind are left untouched, matching the false that isSourceVisible answers
// for them.
void VNQLExportOperation::setSourceVisible(const pf::Ref<pf::Object>& source, bool visible)
{
    if (auto* layer = dynamic_cast<PWLayer*>(source.get()))
        layer->setVisible(visible);
    else if (auto* slice = dynamic_cast<PWXSlice*>(source.get()))
        slice->setVisible(visible);
    else if (auto* object = dynamic_cast<PWDrawableObject*>(source.get()))
        object->setVisible(visible);
}

// An explicit choice for the source wins. Without one, the source is included exactly when it is
// visible. Choices whose sources were destroyed lock to null and cannot match a live source.
bool VNQLExportOperation::isSourceIncluded(const pf::Ref<pf::Object>& source) const
{
    for (const auto& [chosen, included] : m_sourceChoices)
        if (chosen.lock() == source)
            return included;
    return isSourceVisible(source);
}

// A null source is ignored. Pruning before appending keeps at most one choice per live source, so
// the lookup in isSourceIncluded finds the latest one.
void VNQLExportOperation::setSourceIncluded(const pf::Ref<pf::Object>& source, bool included)
{
    if (!source)
        return;
    // Forget the choices whose sources are gone, and any earlier choice for this one.
    m_sourceChoices.removeIf([&](const auto& choice) {
        const pf::Ref<pf::Object> chosen = choice.first.lock();
        return !chosen || chosen == source;
    });
    m_sourceChoices.append({source, included});
}

// With no sources, or with every source switched off, there is nothing to export and the answer is
// false.
bool VNQLExportOperation::canExport() const
{
    for (const auto& source : m_sources)
        if (isSourceIncluded(source))
            return true;
    return false;
}

// The name is chosen by the operation's source type, not by the object's class. An object that
// does not match the current type, or the drawing type, gives a null string, and
// baseNameWithSource tests for that null.
QString VNQLExportOperation::nameOfSource(const pf::Ref<pf::Object>& source) const
{
    switch (m_sourceType) {
    case kSlicesSource:
        if (auto* slice = dynamic_cast<PWXSlice*>(source.get()))
            return slice->name();
        return {};
    case kSelectionSource:
        if (auto* object = dynamic_cast<PWDrawableObject*>(source.get()))
            return object->name();
        return {};
    case kLayersSource:
        if (auto* layer = dynamic_cast<PWLayer*>(source.get()))
            return layer->layerName();
        return {};
    default: return {};
    }
}

// Makes a name usable as one path component. Slashes, backslashes and control characters become
// "_"; "a/b" gives "a_b". An empty name gives "_", "." gives "_." and ".." gives "_..". ".hidden"
// gives "_hidden".
QString VNQLExportOperation::safeFileNameComponent(const QString& name)
{
    QString safe;
    safe.reserve(name.size());
    for (const QChar c : name)
        safe.append(c == QLatin1Char('/') || c == QLatin1Char('\\') || c.category() == QChar::Other_Control
                        ? QLatin1Char('_')
                        : c);
    if (safe.isEmpty() || safe == QStringLiteral(".") || safe == QStringLiteral(".."))
        safe = QStringLiteral("_") + safe;
    // A leading dot would hide the file.
    if (safe.startsWith(QLatin1Char('.')))
        safe.replace(0, 1, QLatin1Char('_'));
    // Characters are chopped one at a time until the UTF-8 form fits kMaximumBaseBytes, so a long
    // non-ASCII name loses as many characters as its byte count requires.
    while (safe.toUtf8().size() > kMaximumBaseBytes)
        safe.chop(1);
    return safe;
}

// Builds the file name without its extension. The root is extended or has its token replaced,
// according to the naming option. The index part is firstIndex + index × indexIncrement,
// zero-padded to four digits. For example, root "Export", first index 1, increment 1 and index 2
// give "Export0003".
QString VNQLExportOperation::baseNameWithSource(const pf::Ref<pf::Object>& source, quint64 index) const
{
    QString part;
    bool hasPart = false;
    switch (m_fileNamingOption) {
    case kRootAndIndex:
    case kIndexToken:
        // The padding width is fixed at four; a value over 9999 simply gets longer, for example
        // "12345".
        part = QStringLiteral("%1").arg(m_firstIndex + index * m_indexIncrement, 4, 10, QLatin1Char('0'));
        hasPart = true;
        break;
    case kRootAndName:
    case kNameToken:
        part = nameOfSource(source);
        // The token always goes: a source without a name puts nothing in its place.
        hasPart = !part.isNull() || m_fileNamingOption == kNameToken;
        break;
    default: break;
    }
    // Without a part, for example root-and-name with an unnamed source or the root-only option,
    // the name is the root alone.
    QString base = m_fileNameRoot;
    if (hasPart) {
        if (m_fileNamingOption == kNameToken)
            base = replacingToken(base, kNameTokenText, part);
        else if (m_fileNamingOption == kIndexToken)
            base = replacingToken(base, kIndexTokenText, part);
        else
            base += part;
    }
    return safeFileNameComponent(base);
}

// Gives the name the file would get, for display through fileWrapperWithSource. When overwriting,
// or when no folder is set, the plain name is returned. Otherwise numbered names are tried until
// one is free: if "Slice.png" exists, "Slice-1.png", then "Slice-2.png".
QString VNQLExportOperation::filenameWithSource(const pf::Ref<pf::Object>& source, quint64 index) const
{
    const QString base = baseNameWithSource(source, index);
    const QString extension = QLatin1Char('.') + fileExtension();
    if (m_overwriteExisting || m_folderURL.isEmpty())
        return base + extension;
    const QDir folder(m_folderURL.toLocalFile());
    QString name = base + extension;
    // A dangling symbolic link fails exists(), so it is also tested as a link; the name is treated
    // as taken either way.
    for (long n = 1; QFileInfo::exists(folder.filePath(name)) || QFileInfo(folder.filePath(name)).isSymLink(); ++n)
        name = QStringLiteral("%1-%2").arg(base).arg(n) + extension;
    return name;
}

// Checked before any file is touched. The folder must be a local URL naming an existing directory,
// and dpi and scale must be finite and above zero. Otherwise the error gets a matching reason and
// the answer is false.
bool VNQLExportOperation::settingsAreUsable(pf::Error* error) const
{
    const QString folder = m_folderURL.isLocalFile() ? m_folderURL.toLocalFile() : QString();
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return pf::fail(error, exportError(pf::kErrorFileNotFound, tr("The export folder does not exist."), folder));
    if (!(std::isfinite(m_dpi) && m_dpi > 0.0) || !(std::isfinite(m_scale) && m_scale > 0.0))
        return pf::fail(error,
                        exportError(pf::kErrorFileWrite, tr("The resolution and the scale must be positive numbers.")));
    return true;
}

// Converts points to pixels with factor dpi × scale / 72, rounding each side. For example, 200 ×
// 100 points at 300 dpi and scale 1 give factor about 4.17 and 833 × 417 pixels. An empty size
// means an invalid factor, a side under one pixel, or a result over the per-side or total pixel
// limit.
QSize VNQLExportOperation::pixelSizeForRect(const QRectF& rect) const
{
    if (!(std::isfinite(m_dpi) && m_dpi > 0.0) || !(std::isfinite(m_scale) && m_scale > 0.0))
        return {};
    const double factor = m_dpi * m_scale / 72.0;
    const double width = std::round(rect.width() * factor);
    const double height = std::round(rect.height() * factor);
    // The negated form also rejects NaN, which fails every comparison.
    if (!(width >= 1.0 && height >= 1.0) || width > kMaximumPixelsPerSide || height > kMaximumPixelsPerSide
        || width * height > double(kMaximumPixels))
        return {};
    return QSize(int(width), int(height));
}

// Slices compute their own size. Layers and the drawing use the whole drawing's area, and objects
// use their bounds. Anything else gives an empty size.
QSize VNQLExportOperation::pixelSizeOfSource(const pf::Ref<pf::Object>& source) const
{
    if (auto* slice = dynamic_cast<PWXSlice*>(source.get()))
        return slice->imagePixelSize(m_dpi, m_scale);
    if (auto* object = dynamic_cast<PWDrawableObject*>(source.get()))
        return pixelSizeForRect(object->bounds());
    if (auto* drawing = dynamic_cast<PWDrawing*>(source.get()))
        return pixelSizeForRect(drawingRect(drawing));
    if (auto* layer = dynamic_cast<PWLayer*>(source.get()))
        return pixelSizeForRect(drawingRect(layer->drawing()));
    return {};
}

// Rasterises an already rendered PDF of the drawing. A missing drawing or empty PDF returns empty
// data without an error. That is the case writeToFiles logs and skips instead of failing.
QByteArray VNQLExportOperation::rasterImageDataFromPDF(const QByteArray& pdf, const QRectF& rect, pf::Error* error)
{
    if (!m_drawing || pdf.isEmpty())
        return {};
    const QSize size = pixelSizeForRect(rect);
    if (size.isEmpty()) {
        pf::fail(error,
                 exportError(pf::kErrorFileWrite,
                             tr("An image of %1 x %2 points cannot be made at %3 dpi and scale %4.")
                                 .arg(rect.width())
                                 .arg(rect.height())
                                 .arg(m_dpi)
                                 .arg(m_scale)));
        return {};
    }
    const QVariantMap options{{kPWImageCompressionFactor, m_quality}};
    // The size, not the origin, of the area is scaled.
    const QRectF source(rect.x(), rect.y(), rect.width() * m_scale, rect.height() * m_scale);
    // Without transparency, the paper colour fills the background. With it, a default-constructed
    // colour is passed.
    const pf::Color background = m_transparent ? pf::Color() : m_drawing->paperColour();
    return m_drawing->imageDataWithFormat(int(m_format), options, pdf, m_colorspace->imageColorModel(), source, size,
                                          background, error);
}

// The index is not used here; only the source and the operation's settings shape the data. Vector
// output is the source's own PDF. Bitmap output is rasterised over the whole drawing for layers,
// and over the object's bounds for selections.
QByteArray VNQLExportOperation::imageDataWithSource(const pf::Ref<pf::Object>& source, quint64, pf::Error* error)
{
    switch (m_sourceType) {
    case kDrawingSource: {
        if (!m_drawing)
            return {};
        const QByteArray pdf = m_drawing->pdf();
        return isBitmapFormat() ? rasterImageDataFromPDF(pdf, drawingRect(m_drawing.get()), error) : pdf;
    }
    case kLayersSource: {
        auto* layer = dynamic_cast<PWLayer*>(source.get());
        if (!layer)
            return {};
        const QByteArray pdf = layer->pdf();
        return isBitmapFormat() ? rasterImageDataFromPDF(pdf, drawingRect(m_drawing.get()), error) : pdf;
    }
    case kSlicesSource: {
        auto* slice = dynamic_cast<PWXSlice*>(source.get());
        if (!slice)
            return {};
        // Slices write their own PDF for vector formats. For bitmap formats they render through
        // the slice's own imageData, after the same size checks that pixelSizeForRect applies.
        if (!isBitmapFormat())
            return slice->pdfData();
        if (!(std::isfinite(m_dpi) && m_dpi > 0.0) || !(std::isfinite(m_scale) && m_scale > 0.0)
            || pixelSizeForRect(slice->bounds()).isEmpty()) {
            pf::fail(
                error,
                exportError(pf::kErrorFileWrite,
                            tr("The slice \u201c%1\u201d is too large to export at this size.").arg(slice->name())));
            return {};
        }
        // The last argument asks for an opaque image exactly when transparency is off.
        return slice->imageData(int(m_format), {{kPWImageCompressionFactor, m_quality}}, m_dpi, m_scale,
                                m_colorspace->imageColorModel(), !m_transparent, error);
    }
    case kSelectionSource: {
        auto* object = dynamic_cast<PWDrawableObject*>(source.get());
        if (!object)
            return {};
        const QByteArray pdf = object->pdf();
        return isBitmapFormat() ? rasterImageDataFromPDF(pdf, object->bounds(), error) : pdf;
    }
    default: return {};
    }
}

// No error pointer is passed, so a failure here yields an empty file with the preferred name. That
// name may change if files are added to the folder later.
pf::FileWrapperRef VNQLExportOperation::fileWrapperWithSource(const pf::Ref<pf::Object>& source, quint64 index)
{
    QByteArray data = imageDataWithSource(source, index);
    pf::FileWrapperRef wrapper = pf::FileWrapper::regularFile(std::move(data));
    wrapper->setPreferredFilename(filenameWithSource(source, index));
    return wrapper;
}

// Writes one file into the folder and returns its URL through written. Candidate names are base,
// then base-1, base-2 and so on. Names already written in this export are always skipped, so two
// sources with the same base name never replace each other even when overwriting.
bool VNQLExportOperation::writeFile(const QByteArray& data, const QString& base, QSet<QString>& namesWritten,
                                    QUrl* written, pf::Error* error)
{
    const QDir folder(m_folderURL.toLocalFile());
    const QString extension = QLatin1Char('.') + fileExtension();
    for (long n = 0;; ++n) {
        const QString name = n == 0 ? base + extension : QStringLiteral("%1-%2").arg(base).arg(n) + extension;
        // A name this export already used is never written again.
        if (namesWritten.contains(name))
            continue;
        const QString path = folder.filePath(name);
        const bool exists = QFileInfo::exists(path) || QFileInfo(path).isSymLink();
        // An existing file is replaced only when overwriting is on, through an atomic write. A
        // POSIX code is taken from the underlying error only when that error is in the POSIX
        // domain; otherwise it is 0.
        if (exists && m_overwriteExisting) {
            pf::Error replaceError;
            if (!pf::writeDataAtomically(data, path, &replaceError)) {
                const pf::Error underlying = replaceError.underlyingError();
                const int posix = underlying.domain() == pf::kPFPosixErrorDomain ? underlying.code() : 0;
                return pf::fail(error, imageWriteError(path, posix, replaceError.localizedFailureReason()));
            }
        } else if (exists) {
            continue;
        } else {
            // Written whole beside the target, then linked into place: link() refuses a name
            // that exists, so the file is created exclusively and never seen half written.
            // The temporary file is private; the exported file is the user's and takes the
            // umask's mode.
            QTemporaryFile temporary(folder.filePath(QStringLiteral(".export-XXXXXX")));
            // Cleared so that a failure which sets no errno reports 0 instead of a stale code.
            errno = 0;
            if (!temporary.open() || !pf::giveUserFileMode(temporary.handle()) || temporary.write(data) != data.size()
                || !temporary.flush()) {
                const int posix = errno;
                return pf::fail(error, imageWriteError(path, posix, temporary.errorString()));
            }
            ::fsync(temporary.handle());
            // If another writer took the name after the existence check, link() fails with EEXIST
            // and the next number is tried. When the temporary file object is destroyed it removes
            // the temporary name, leaving only the linked one.
            if (::link(QFile::encodeName(temporary.fileName()).constData(), QFile::encodeName(path).constData()) != 0) {
                if (errno == EEXIST)
                    continue;
                return pf::fail(error, imageWriteError(path, errno));
            }
        }
        namesWritten.insert(name);
        *written = QUrl::fromLocalFile(path);
        return true;
    }
}

// A token in the root overrides the chosen naming option. The index token is checked first, so a
// root containing both tokens numbers its files. The drawing source always exports just the
// drawing, named by the root alone.
bool VNQLExportOperation::writeToFiles(pf::Error* error)
{
    if (m_fileNameRoot.contains(kIndexTokenText, Qt::CaseInsensitive))
        m_fileNamingOption = kIndexToken;
    else if (m_fileNameRoot.contains(kNameTokenText, Qt::CaseInsensitive))
        m_fileNamingOption = kNameToken;

    QList<pf::Ref<pf::Object>> list;
    if (m_sourceType == kDrawingSource) {
        if (m_drawing)
            list.append(m_drawing);
        m_fileNamingOption = kRootOnly;
    } else {
        list = m_sources;
    }

    QList<QUrl> written;
    // The file list is cleared even on this early failure, so filesWritten never reports files
    // from an earlier run.
    if (!settingsAreUsable(error)) {
        m_filesWritten = written;
        return false;
    }
    const QString folder = m_folderURL.toLocalFile();
    // Access is stopped only if it was granted. A refusal is logged, and the export still goes
    // ahead.
    const bool access = pf::Bookmark::startAccessingSecurityScopedResource(folder);
    if (!access)
        RVLog(kFileEvent, "access to security-scoped URL was denied by the stupid sandboxing! Export may fail.");

    // The drawing is drawn with exactly the chosen sources showing, and put back as it was
    // before anyone sees it: no undo step, no change to save.
    struct ChosenSourcesShown {
        // Undo registration stays disabled for the whole life of this guard, so both the flips
        // made here and the flips undone in the destructor leave no undo step.
        explicit ChosenSourcesShown(VNQLExportOperation& operation) : noUndo(undoManagerOf(operation.drawing()))
        {
            for (const auto& source : operation.sources()) {
                const bool included = operation.isSourceIncluded(source);
                if (isSourceVisible(source) != included) {
                    setSourceVisible(source, included);
                    flipped.append(source);
                }
            }
        }
        // Each flipped source is toggled back. The guard is destroyed when the function returns,
        // after every file has been written or the loop has stopped.
        ~ChosenSourcesShown()
        {
            for (const auto& source : std::as_const(flipped))
                setSourceVisible(source, !isSourceVisible(source));
        }
        static pf::UndoManager* undoManagerOf(const pf::Ref<PWDrawing>& drawing)
        {
            return drawing ? drawing->undoManager() : nullptr;
        }
        pf::UndoRegistrationDisabled noUndo;
        QList<pf::Ref<pf::Object>> flipped;
    } shown(*this);

    bool ok = true;
    QSet<QString> namesWritten;
    // The index counts only the sources actually processed. Excluded sources do not advance it, so
    // the numbers stay consecutive.
    quint64 index = 0;
    for (const auto& source : list) {
        if (!isSourceIncluded(source))
            continue;
        pf::Error dataError;
        const QString base = baseNameWithSource(source, index);
        QByteArray data;
        {
            // A PDF is titled with the name it is exported under.
            PWRenderingOutput::PdfTitleScope title(base);
            data = imageDataWithSource(source, index, &dataError);
        }
        // Data is written when it exists. Empty data with an error stops the export with that
        // error. Empty data without an error is logged and skipped, and the index still advances.
        if (!data.isEmpty()) {
            QUrl url;
            // The first write failure ends the loop. Files already written stay on disk and are
            // listed in filesWritten.
            if (!writeFile(data, base, namesWritten, &url, error)) {
                RVLog(kFileEvent,
                      QStringLiteral("the image could not be written, error = %1")
                          .arg(error ? error->description() : QString()));
                ok = false;
                break;
            }
            written.append(url);
        } else if (!dataError.isNull()) {
            // Settings that cannot make this file are a failure, not an empty success.
            pf::fail(error, dataError);
            ok = false;
            break;
        } else {
            RVLog(kFileEvent,
                  QStringLiteral("image data could not be created for index %1 in %2").arg(index).arg(description()));
        }
        ++index;
    }
    if (access)
        pf::Bookmark::stopAccessingSecurityScopedResource(folder);
    m_filesWritten = written;
    return ok;
}

// Answers true only when the saved bookmark resolves. A stale bookmark is recreated and saved. A
// failure, logged once per process, falls back to the default location and saves a bookmark for
// it. In every case a missing folder is then created, if it can be.
bool VNQLExportOperation::restoreFolderURLFromBookmarkData(const QByteArray& data)
{
    pf::UserDefaults& defaults = pf::UserDefaults::standard();
    bool stale = false;
    pf::Error error;
    const QString resolved = data.isEmpty() ? QString() : pf::Bookmark::resolve(data, 0, &stale, &error);
    bool result = false;
    QString path;
    if (!resolved.isEmpty()) {
        if (stale) {
            const QByteArray fresh = pf::Bookmark::create(resolved, 0);
            if (!fresh.isEmpty())
                defaults.setObject(fresh, kFolderURLDefault);
        }
        path = resolved;
        result = true;
    } else {
        static std::atomic<bool> logged{false};
        if (!logged.exchange(true))
            RVLog(
                kFileEvent,
                QStringLiteral(
                    "the bookmark data could not be resolved - will fall back to ~/Documents/%1/Exported Files/ error=%2")
                    .arg(QCoreApplication::applicationName(), error.description()));
        const QUrl fallback = defaultExportLocation();
        path = fallback.toLocalFile();
        if (!path.isEmpty()) {
            const QByteArray bookmark = pf::Bookmark::create(path, 0);
            if (!bookmark.isEmpty())
                defaults.setObject(bookmark, kFolderURLDefault);
        }
    }
    m_folderURL = path.isEmpty() ? QUrl() : QUrl::fromLocalFile(path);
    if (!path.isEmpty() && !QFileInfo(path).isDir()) {
        pf::Error mkdirError;
        if (!pf::FileManager::defaultManager().createDirectory(path, true, &mkdirError))
            RVLog(kFileEvent,
                  QStringLiteral("the folder '%1' doesn't exist and could not be created. Error=%2")
                      .arg(path, mkdirError.description()));
    }
    return result;
}

// Archives the whole operation as a binary property list under the restorable-state key. An
// archiving failure gives an empty map.
QVariantMap VNQLExportOperation::restorableStateInfo() const
{
    pf::Error error;
    const QByteArray archive = pf::KeyedArchiver::archivedData(std::const_pointer_cast<pf::Object>(ref<pf::Object>()),
                                                               pf::PropertyListFormat::Binary, &error);
    if (archive.isEmpty())
        return {};
    return {{kRestorableStateKey, archive}};
}

// Anything other than a byte array under the key, including a missing key, gives null before any
// unarchiving is tried.
pf::Ref<VNQLExportOperation> VNQLExportOperation::exportOperationWithRestorableStateInfo(const QVariantMap& info)
{
    const QVariant state = info.value(kRestorableStateKey);
    if (state.typeId() != QMetaType::QByteArray)
        return nullptr;
    return pf::KeyedUnarchiver::unarchiveObjectOfClass<VNQLExportOperation>(state.toByteArray());
}

// A member-wise copy. Only the list of written files is reset, so the copy starts with no export
// results.
pf::Ref<pf::Object> VNQLExportOperation::copy() const
{
    auto other = std::make_shared<VNQLExportOperation>(*this);
    other->m_filesWritten.clear();
    return other;
}

// The folder, the sources and the include choices are not archived. The folder comes back from the
// bookmark in user defaults when the operation is decoded.
void VNQLExportOperation::encodeWithCoder(pf::KeyedArchiver& coder) const
{
    coder.encodeConditionalObject(m_drawing, kDrawingKey);
    coder.encodeInt32(m_sourceType, kSourceTypeKey);
    coder.encodeDouble(m_dpi, kDpiKey);
    coder.encodeDouble(m_scale, kScaleKey);
    coder.encodeDouble(m_quality, kQualityKey);
    coder.encodeObject(m_colorspace, kColorspaceKey);
    coder.encodeBool(m_transparent, kTransparentKey);
    coder.encodeString(m_fileNameRoot, kFilenameRootKey);
    coder.encodeInt64(qint64(m_firstIndex), kFirstIndexKey);
    coder.encodeInt64(qint64(m_indexIncrement), kIndexIncrementKey);
    coder.encodeInt64(qint64(m_indexPadLength), kIndexPadLengthKey);
    coder.encodeInt32(m_fileNamingOption, kNamingOptionKey);
    coder.encodeInt64(qint64(m_format), kFormatKey);
    coder.encodeBool(m_showInFinder, kShowInFinderKey);
    coder.encodeBool(m_overwriteExisting, kOverwriteKey);
    coder.encodeBool(m_groupInFolder, kGroupInFolderKey);
    coder.encodeInt32(2, kBookmarkVersionKey);
}

// Decodes in the same keys the encoder writes. The colour space is tried first as an archived
// name, then as an object; a missing value becomes sRGB through setColorspace.
void VNQLExportOperation::initWithCoder(pf::KeyedUnarchiver& coder)
{
    m_drawing = coder.decodeObjectOfClass<PWDrawing>(kDrawingKey);
    m_sourceType = coder.decodeInt32(kSourceTypeKey);
    m_dpi = coder.decodeDouble(kDpiKey);
    m_scale = coder.decodeDouble(kScaleKey);
    m_quality = coder.decodeDouble(kQualityKey);
    // Earlier settings hold the space's name; a missing or foreign value is sRGB.
    const QString archivedName = coder.decodeString(kColorspaceKey);
    setColorspace(archivedName.isNull() ? coder.decodeObjectOfClass<pf::ColorSpace>(kColorspaceKey)
                                        : colorspaceForArchivedName(archivedName));
    m_transparent = coder.decodeBool(kTransparentKey);
    m_fileNameRoot = coder.decodeString(kFilenameRootKey);
    m_firstIndex = quint64(coder.decodeInt64(kFirstIndexKey));
    m_indexIncrement = quint64(coder.decodeInt64(kIndexIncrementKey));
    m_indexPadLength = quint64(coder.decodeInt64(kIndexPadLengthKey));
    m_fileNamingOption = coder.decodeInt32(kNamingOptionKey);
    m_format = quint64(coder.decodeInt64(kFormatKey));
    m_showInFinder = coder.decodeBool(kShowInFinderKey);
    m_overwriteExisting = coder.decodeBool(kOverwriteKey);
    m_groupInFolder = coder.decodeBool(kGroupInFolderKey);
    restoreFolderURLFromBookmarkData(pf::UserDefaults::standard().dataForKey(kFolderURLDefault));
}

// Used in log lines, such as the one for a source that gave no image data. Dpi and quality are
// printed with six decimals.
QString VNQLExportOperation::description() const
{
    return QStringLiteral("%1 URL=%2, filename='%3', format=%4, dpi=%5, quality=%6, cspace=%7, source=%8")
        .arg(pf::Object::description(), m_folderURL.toString(), m_fileNameRoot)
        .arg(qint64(m_format))
        .arg(m_dpi, 0, 'f', 6)
        .arg(m_quality, 0, 'f', 6)
        .arg(colorspaceName())
        .arg(m_sourceType);
}
